#pragma once

// Stands for the platform's social-service kit: the local player and its asynchronous requests.
// This machine has no such service, so by default the local-player class is absent and Game
// Center answers every request at once; a service installed here (tests install a fake one)
// makes it present. Completions may run on any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
};

// Null: the local-player class does not exist at run time.
GKLocalPlayerService* GKGetLocalPlayerService();
void GKSetLocalPlayerService(GKLocalPlayerService* service);
