#pragma once

// Game Center for scripts: requests go to the platform's social-service kit, whose completions
// run on its own threads; the notice that a request finished is queued and delivered on the main
// thread, one per frame, by ExecuteGameCenterCallbacks.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Texture2D;
class GKViewController;

namespace GameCenter
{
enum
{
    kNoArgument = -1000 // the queued method is called without an argument
};

struct GcCallback
{
    const char* methodName; // lives for the process
    int argument;
};

// Queue a notice for the main thread; name must live for the process.
void TriggerCallbackOnMainThread(const char* name);
void TriggerCallbackOnMainThread(const char* name, int argument);
// Delivers at most one queued notice. The queue lock is released before the managed call, so a
// handler may queue again.
void ExecuteGameCenterCallbacks();

// Direct calls of a static method of the managed GameCenterPlatform.
void InvokeGameCenterCallback(const char* name);
void InvokeGameCenterCallback(const char* name, int argument);

// Where managed calls go: argument is null for a call without one. The default calls the
// scripting host; tests record the calls instead. Null restores the default.
typedef void (*ManagedCallFunction)(const char* name, const int* argument);
void SetManagedCallFunction(ManagedCallFunction function);

// The records scripts receive, in the field order of the managed structures of the same names.
struct GcUserProfileData
{
    std::string userName;
    std::string userID;
    int isFriend;
    // image: null here
};

struct GcAchievementDescriptionData
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    int hidden;
    int points;
};

struct GcAchievementData
{
    std::string identifier;
    double percentCompleted;
    int completed;
    int hidden;
    int lastReportedDate; // whole seconds since 1970
};

struct GcScoreData
{
    std::string category;
    int64_t value;
    int date; // whole seconds since 1970
    std::string formattedValue;
    std::string playerID;
    int rank;
};

// A managed call carrying a record or an array of records; target is the managed object of an
// instance method (a leaderboard), null for the static methods of GameCenterPlatform.
struct GcRecordCall
{
    enum Kind
    {
        kUserProfile,            // profile, index
        kAchievementDescription, // description, index
        kAchievements,           // achievements
        kScores,                 // scores
        kScore,                  // score
        kUnsigned,               // unsignedValue (boxed)
        kString,                 // text
        kImage,                  // image (its managed wrapper), index
    };
    const char* name;
    void* target;
    Kind kind;
    int index;
    const GcUserProfileData* profile;
    const GcAchievementDescriptionData* description;
    const std::vector<GcAchievementData>* achievements;
    const std::vector<GcScoreData>* scores;
    const GcScoreData* score;
    uint32_t unsignedValue;
    const std::string* text;
    Texture2D* image;
};

// Where record calls go. The default hands them to the scripting host; tests record them. Null
// restores the default.
typedef void (*ManagedRecordCallFunction)(const GcRecordCall& call);
void SetManagedRecordCallFunction(ManagedRecordCallFunction function);

class GcLocalUser
{
  public:
    static GcLocalUser& GetInstance();

    void Authenticate();
    bool GetAuthenticated() const;
    std::string GetUserName() const;
    std::string GetUserID() const;
    bool GetIsUnderage() const;
    void LoadFriends();
    // Profiles of the given players and their photos, then "TriggerUsersCallbackWrapper" queued.
    void LoadUsers(const std::vector<std::string>& ids);
    // The signed-in player's photo, taken when signing in; otherwise a blank image (kept, and
    // handed out again while the player stays signed out).
    Texture2D* GetUserImageTexture();
    // Its managed wrapper.
    MonoObject* GetUserImage();
    // Tests: the kit's class appears or goes.
    void SetGameCenterSupported(bool supported) { m_GameCenterSupported = supported; }
    bool IsGameCenterSupported() const { return m_GameCenterSupported; }

  private:
    GcLocalUser();
    bool m_GameCenterSupported;
};

// The service's views. One wrapper of each kind lives for the process and serves every request;
// while its view is shown a further request shows nothing.
class AchievementWrapper
{
  public:
    static AchievementWrapper& Get();
    void showAchievementsUI();
    void achievementViewControllerDidFinish(GKViewController* controller);
    // Tests: the view shown now, else null.
    GKViewController* GetAchievementsView() const;

  private:
    GKViewController* m_AchievementsView = nullptr; // guarded by the wrapper's lock
};

class LeaderboardWrapper
{
  public:
    static LeaderboardWrapper& Get();
    // category null: the leaderboards as the service shows them.
    void showLeaderboardUI(const std::string* category, int timeScope);
    void leaderboardViewControllerDidFinish(GKViewController* controller);
    GKViewController* GetLeaderboardController() const;

  private:
    GKViewController* m_LeaderboardController = nullptr; // guarded by the wrapper's lock
};
namespace GcAchievementDescription
{
void LoadAchievementDescriptions();
void ShowAchievementsUI();
} // namespace GcAchievementDescription

namespace GcAchievement
{
void LoadAchievements();
// Reports percent when it exceeds what the cached achievement holds; "ProgressCallbackWrapper"
// is queued with 1 after a report, 0 when there was nothing to report or it failed.
void ReportProgress(const std::string& identifier, double percent);
void ResetAllAchievements();
void ShowDefaultAchievementBanner(bool show);
// Tests: forget the loaded achievements.
void ClearAchievementCache();
} // namespace GcAchievement

namespace GcScore
{
void ReportScore(int64_t value, const std::string& category);
// The all-time best score of the category, delivered to "ScoreLoaderCallbackWrapper".
void LoadScores(const std::string& category);
} // namespace GcScore

// One per managed GcLeaderboard, which holds the pointer and receives the loaded scores.
class GcLeaderboard
{
  public:
    static GcLeaderboard* Create();
    static GcLeaderboard* Create(const std::vector<std::string>& playerIDs);
    ~GcLeaderboard();

    // All leaderboards, all time; or one category's in a time scope.
    static void ShowLeaderboardUI();
    static void ShowLeaderboardUI(const std::string& category, int timeScope);

    // The managed owner receives the loaded scores.
    void RegisterManagedSelf(void* managedSelf) { m_ManagedSelf = managedSelf; }
    // A strong scripting handle on the owner, which keeps it alive while scores may still arrive;
    // freed with the leaderboard.
    void AdoptManagedHandle(uint32_t handle);
    void LoadScores(const std::string& category, int from, int count, int playerScope, int timeScope);
    bool Loading() const;

  private:
    explicit GcLeaderboard(const std::vector<std::string>& playerIDs);
    struct State;
    std::shared_ptr<State> m_State; // shared with a request in flight, which may outlive us
    void* m_ManagedSelf;
    uint32_t m_ManagedHandle; // a strong scripting handle on the owner; 0 for none
};
} // namespace GameCenter
