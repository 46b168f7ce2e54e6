#pragma once

// Stands for the platform's social-service kit: the local player and its asynchronous requests,
// the pictures it hands out and its own views. This machine has no such service, so by default
// the local-player class is absent and Game Center answers every request at once; a service
// installed here (tests install a fake one) makes it present. Completions may run on any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct NSWindow;

// A picture of the service's. The platform's own image class draws itself into a bitmap and
// encodes that; on this platform the kit hands the picture over already encoded.
struct GKImage
{
    int width, height;            // in pixels, as the service reports them
    std::vector<uint8_t> encoded; // PNG bytes
};

// The image drawn into a bitmap of its full rectangle and encoded as PNG.
std::vector<uint8_t> GKImagePNGRepresentation(const GKImage& image);

enum
{
    kGKPhotoSizeSmall = 0,
    kGKPhotoSizeNormal = 1,
};

class GKViewController;

// Told when the player has done with a view.
class GKViewControllerDelegate
{
  public:
    virtual ~GKViewControllerDelegate() {}
    virtual void viewControllerDidFinish(GKViewController* controller) = 0;
};

// One of the service's views: the achievements, or a leaderboard (of one category and time
// scope when a category is set).
class GKViewController
{
  public:
    enum Kind
    {
        kAchievements,
        kLeaderboard,
    };
    explicit GKViewController(Kind kind)
        : kind(kind)
    {
    }
    Kind kind;
    bool hasCategory = false;
    std::string category;
    int timeScope = 2; // all time
    GKViewControllerDelegate* delegate = nullptr;
};

// Presents the service's views over a parent window, one at a time.
class GKDialogController
{
  public:
    static GKDialogController& sharedDialogController();
    void setParentWindow(NSWindow* window) { m_ParentWindow = window; }
    NSWindow* parentWindow() const { return m_ParentWindow; }
    // Shows the view. When the service shows no views the player is done with it at once: its
    // delegate hears so before this returns.
    void presentViewController(GKViewController* controller);
    void dismiss();
    // The view shown now; null when none is.
    GKViewController* presentedViewController() const { return m_Presented.load(); }

  private:
    NSWindow* m_ParentWindow = nullptr;                  // main thread
    std::atomic<GKViewController*> m_Presented{nullptr}; // presented on the main thread, dismissed on any
};

struct GKPlayerRecord
{
    std::string alias;
    std::string playerID;
    bool isFriend;
};

struct GKAchievementDescriptionRecord
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden;
    int maximumPoints;
};

struct GKAchievementRecord
{
    std::string identifier;
    double percentComplete;
    bool completed;
    bool hidden;
    int64_t lastReportedDate; // seconds since 1970
};

struct GKScoreRecord
{
    std::string category;
    int64_t value;
    int64_t date; // seconds since 1970
    std::string formattedValue;
    std::string playerID;
    int rank;
};

// What a leaderboard asks for: a category, scopes and the range of ranks (from 1).
struct GKLeaderboardQuery
{
    std::string category;
    int timeScope;   // 2: all time
    int playerScope; // 0: everyone
    int rangeLocation;
    int rangeLength;
    std::vector<std::string> playerIDs; // empty: no player filter
};

struct GKLeaderboardResult
{
    std::vector<GKScoreRecord> scores;
    bool hasLocalPlayerScore;
    GKScoreRecord localPlayerScore;
    uint32_t maxRange;
    std::string title;
};

class GKLocalPlayerService
{
  public:
    virtual ~GKLocalPlayerService() {}
    virtual bool IsAuthenticated() = 0;
    virtual std::string GetAlias() = 0;
    virtual std::string GetPlayerID() = 0;
    virtual bool IsUnderage() = 0;
    // Signs the player in; completion(signedIn).
    virtual void Authenticate(std::function<void(bool)> completion) = 0;
    // The friends' player identifiers; completion(ids, error).
    virtual void LoadFriends(std::function<void(const std::vector<std::string>&, bool)> completion) = 0;

    // The requests below answer with an error unless the service provides them.
    // Players for identifiers; completion(players, error).
    virtual void LoadPlayers(const std::vector<std::string>& ids,
                             std::function<void(const std::vector<GKPlayerRecord>&, bool)> completion)
    {
        completion({}, true);
    }
    virtual void LoadAchievementDescriptions(
        std::function<void(const std::vector<GKAchievementDescriptionRecord>&, bool)> completion)
    {
        completion({}, true);
    }
    virtual void
    LoadAchievements(std::function<void(const std::vector<GKAchievementRecord>&, bool)> completion)
    {
        completion({}, true);
    }
    // completion(error)
    virtual void ReportAchievement(const std::string& identifier, double percent, bool showsCompletionBanner,
                                   std::function<void(bool)> completion)
    {
        completion(true);
    }
    virtual void ResetAchievements(std::function<void(bool)> completion) { completion(true); }
    virtual void ReportScore(const std::string& category, int64_t value, std::function<void(bool)> completion)
    {
        completion(true);
    }
    // completion(result, error)
    virtual void LoadScores(const GKLeaderboardQuery& query,
                            std::function<void(const GKLeaderboardResult&, bool)> completion)
    {
        completion(GKLeaderboardResult(), true);
    }
    // A player's photo (kGKPhotoSize*); completion(image or null, error).
    virtual void LoadPhoto(const std::string& playerID, int size,
                           std::function<void(const GKImage*, bool)> completion)
    {
        completion(nullptr, true);
    }
    // An achievement description's image; completion(image or null, error).
    virtual void LoadAchievementImage(const std::string& identifier,
                                      std::function<void(const GKImage*, bool)> completion)
    {
        completion(nullptr, true);
    }
    // Shows the view over the window and calls closed (on any thread) once the player closed it;
    // false when the service shows no views.
    virtual bool PresentView(const GKViewController& view, NSWindow* parentWindow,
                             std::function<void()> closed)
    {
        return false;
    }
    // The view shown last is taken away.
    virtual void DismissView() {}
};

// Null: the local-player class does not exist at run time.
GKLocalPlayerService* GKGetLocalPlayerService();
void GKSetLocalPlayerService(GKLocalPlayerService* service);
