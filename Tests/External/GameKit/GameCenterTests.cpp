/*
 * Drives the Game Center layer with a fake local player service and compares the calls it makes
 * towards managed code, written as strings, with the expected lists. The notices and the calls
 * that carry data go into one list, so the order between the two kinds is checked as well. The
 * fake answers on a worker thread and joins it before the request returns, unless the test defers
 * the answer. Calls the layer makes directly are therefore in the list at once, while queued
 * notices appear one by one as Frame runs. The second fixture uses the default routes into the
 * managed runtime and reads the results back from sample scripts.
 */
#include "External/GameKit/GameCenter.h"

#include "PlatformDependent/Linux/GameKit/GameKit.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Tests/Runtime/Graphics/TestPictures.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Managed calls as "name" or "name(arg)", in order.
std::vector<std::string> s_GameCenterCalls;
// Appends lock it because calls arrive on the fake's worker threads as well as on the test's own.
// The tests read the list without it, which relies on those workers having been joined first.
std::mutex s_CallsMutex;

// A null argument means a call without one and leaves the parentheses out, so "B" and "C(0)" stay
// different: zero is a value, not an absence.
void RecordCall(const char* name, const int* argument)
{
    std::lock_guard<std::mutex> lock(s_CallsMutex);
    s_GameCenterCalls.push_back(argument != nullptr ? std::string(name) + "(" + std::to_string(*argument) + ")" : name);
}

// A texture as "WxH:a,r,g,b" of its first pixel (the bottom left one, ARGB32).
std::string DescribeTexture(Texture2D* texture)
{
    // A missing texture gets a text of its own, so a mismatch shows up in the comparison instead
    // of crashing the test.
    if (texture == nullptr)
        return "null";
    std::string text = std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight());
    const UInt8* pixel = texture->GetRawImageData();
    // The four bytes below are read as A, R, G, B, which holds for ARGB32 alone. Another format
    // keeps its size and gets "?", so the loader's 8 x 8 RGB24 mark reads "8x8:?".
    if (pixel == nullptr || texture->GetTextureFormat() != kTexFormatARGB32)
        return text + ":?";
    return text + ":" + std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," +
           std::to_string(pixel[2]) + "," + std::to_string(pixel[3]);
}

// Record calls as "name[index](fields)", in the same list.
void RecordRecordCall(const GameCenter::GcRecordCall& call)
{
    // The text is built from the call's data while the call is running; nothing of the call is
    // kept, so its pointers need to last no longer than this function.
    std::string text = call.name;
    // Calls bound to a registered managed object are told from the static ones by this prefix, as
    // in "self.SetMaxRange(250)".
    if (call.target != nullptr)
        text = "self." + text;
    // The kind says which member of the call to read; each case touches that member and leaves the
    // others alone.
    switch (call.kind)
    {
    case GameCenter::GcRecordCall::kUserProfile:
        // The flag prints as 1 or 0: player G:2 in slot 0 gives "SetFriends[0](PG:2,G:2,1)".
        text += "[" + std::to_string(call.index) + "](" + call.profile->userName + "," +
                call.profile->userID + "," + std::to_string(call.profile->isFriend) + ")";
        break;
    case GameCenter::GcRecordCall::kAchievementDescription:
        text += "[" + std::to_string(call.index) + "](" + call.description->identifier + "," +
                call.description->title + "," + std::to_string(call.description->points) + ")";
        break;
    case GameCenter::GcRecordCall::kAchievements:
        // Every element ends in ";", so an empty array reads "()" and still shows that the call
        // was made. The percent is cut to a whole number: 50.0 gives "half:50:0:1700000000;".
        text += "(";
        for (const GameCenter::GcAchievementData& a : *call.achievements)
            text += a.identifier + ":" + std::to_string((int)a.percentCompleted) + ":" +
                    std::to_string(a.completed) + ":" + std::to_string(a.lastReportedDate) + ";";
        text += ")";
        break;
    case GameCenter::GcRecordCall::kScores:
        // Player, value, rank and date in that order, so player G:2 with 7 at rank 2 gives
        // "G:2:7:2:1700000005;".
        text += "(";
        for (const GameCenter::GcScoreData& sc : *call.scores)
            text += sc.playerID + ":" + std::to_string(sc.value) + ":" + std::to_string(sc.rank) + ":" +
                    std::to_string(sc.date) + ";";
        text += ")";
        break;
    case GameCenter::GcRecordCall::kScore:
        text += "(" + call.score->playerID + ":" + std::to_string(call.score->value) + ")";
        break;
    case GameCenter::GcRecordCall::kUnsigned:
        text += "(" + std::to_string(call.unsignedValue) + ")";
        break;
    case GameCenter::GcRecordCall::kString:
        text += "(" + *call.text + ")";
        break;
    case GameCenter::GcRecordCall::kImage:
        text += "[" + std::to_string(call.index) + "](" + DescribeTexture(call.image) + ")";
        break;
    }
    // Held for the append alone; the text above, including the look at the texture, needs nothing
    // that the mutex guards.
    std::lock_guard<std::mutex> lock(s_CallsMutex);
    s_GameCenterCalls.push_back(text);
}

// RGBA pixels, top row first, as a PNG photo of the service's.
GKImage PhotoOf(int width, int height, const std::vector<UInt8>& topDownRGBA)
{
    // The size is stated beside the encoded bytes and not taken from them, which lets a test pair
    // a size with bytes that do not match it.
    return GKImage{width, height, WriteTestPNG(width, height, topDownRGBA)};
}

// A service that completes every request on a worker thread, as the platform's kit does.
class FakeLocalPlayer : public GKLocalPlayerService
{
  public:
    // Read through IsAuthenticated whenever the layer asks, so a test can sign the player out
    // behind the layer's back by clearing it.
    bool signedIn = false;
    bool signInSucceeds = true;
    std::vector<std::string> friends;

    bool IsAuthenticated() override { return signedIn; }
    std::string GetAlias() override { return "Ada"; }
    std::string GetPlayerID() override { return "G:1"; }
    bool IsUnderage() override { return false; }
    // The flag passed here means success, the opposite of the error flag that the other requests
    // pass.
    void Authenticate(std::function<void(bool)> completion) override
    {
        std::thread(
            [this, completion]
            {
                // Set before the completion runs, so code inside the completion that asks the
                // service already sees the new state.
                signedIn = signInSucceeds;
                completion(signedIn);
            })
            .join();
    }
    void LoadFriends(std::function<void(const std::vector<std::string>&, bool)> completion) override
    {
        // Friends never fail here, whatever the fails flag says; an error for them has to come
        // from the load of their profiles.
        std::thread([this, completion] { completion(friends, false); }).join();
    }

    // Pictures do not look at this flag: they fail when the map below has no entry for them.
    bool fails = false; // every request below answers with an error
    std::vector<GKAchievementDescriptionRecord> descriptions;
    std::vector<GKAchievementRecord> achievements;
    // Score reports go into the same list as "category=value".
    std::vector<std::string> reports; // "id:percent:banner"
    GKLeaderboardResult leaderboard;
    std::vector<GKLeaderboardQuery> queries;
    bool deferScores = false; // keep the score completion for the test to run
    // Holds one completion: a second deferred load replaces it, so a test that wants both must
    // copy the first out in between.
    std::function<void()> pendingScores;

    void LoadPlayers(const std::vector<std::string>& ids,
                     std::function<void(const std::vector<GKPlayerRecord>&, bool)> completion) override
    {
        std::vector<GKPlayerRecord> players;
        // Makes up a profile for any identifier, with "P" before it as the name; G:2 is the one
        // friend. "G:7" becomes PG:7, G:7, not a friend.
        for (const std::string& id : ids)
            players.push_back(GKPlayerRecord{"P" + id, id, id == "G:2"});
        // The profiles are handed over even with the error flag set, so the layer has to look at
        // the flag and not at whether the list is empty.
        Complete([=] { completion(players, fails); });
    }
    void LoadAchievementDescriptions(
        std::function<void(const std::vector<GKAchievementDescriptionRecord>&, bool)> completion) override
    {
        Complete([=] { completion(descriptions, fails); });
    }
    void
    LoadAchievements(std::function<void(const std::vector<GKAchievementRecord>&, bool)> completion) override
    {
        Complete([=] { completion(achievements, fails); });
    }
    void ReportAchievement(const std::string& identifier, double percent, bool banner,
                           std::function<void(bool)> completion) override
    {
        // Noted before the answer, so a report that is then refused is in the list too. The
        // percent is cut to a whole number: 75.0 without a banner gives "half:75:0".
        reports.push_back(identifier + ":" + std::to_string((int)percent) + ":" + std::to_string(banner));
        Complete([=] { completion(fails); });
    }
    void ResetAchievements(std::function<void(bool)> completion) override
    {
        Complete([=] { completion(fails); });
    }
    void ReportScore(const std::string& category, int64_t value,
                     std::function<void(bool)> completion) override
    {
        reports.push_back(category + "=" + std::to_string(value));
        Complete([=] { completion(fails); });
    }
    void LoadScores(const GKLeaderboardQuery& query,
                    std::function<void(const GKLeaderboardResult&, bool)> completion) override
    {
        // Kept even when the answer is deferred or fails, so tests can check what was asked apart
        // from what came back.
        queries.push_back(query);
        // Both branches capture this and not the members, so a deferred answer uses the
        // leaderboard and the fails flag as they are when the test runs it, not as they were at
        // the request.
        if (deferScores)
            pendingScores = [=] { completion(leaderboard, fails); };
        else
            Complete([=] { completion(leaderboard, fails); });
    }

    // Pictures by player or achievement identifier; a missing one fails to load.
    std::map<std::string, GKImage> pictures;
    bool deferPictures = false; // keep the picture completions for the test to run
    // In the order of the requests, so a test picks by index which picture arrives next.
    std::vector<std::function<void()>> pendingPictures;

    // The requested size is not looked at: a picture comes back as stored, and the 76 x 76 images
    // in the tests are the layer's own blank ones.
    void LoadPhoto(const std::string& playerID, int size,
                   std::function<void(const GKImage*, bool)> completion) override
    {
        LoadPicture(playerID, completion);
    }
    void LoadAchievementImage(const std::string& identifier,
                              std::function<void(const GKImage*, bool)> completion) override
    {
        LoadPicture(identifier, completion);
    }

    // Views: "achievements" or "leaderboard[:category:scope]" per view shown.
    bool showsViews = false;
    std::vector<std::string> shown;
    // Replaced by each view shown; it stays callable after use, so a test has to call it once per
    // view.
    std::function<void()> closeView; // the player closing the view shown
    int dismissed = 0;

    // Returning false tells the layer that no view came up; the closed callback is then dropped
    // without being called.
    bool PresentView(const GKViewController& view, NSWindow*, std::function<void()> closed) override
    {
        if (!showsViews)
            return false;
        std::string text = view.kind == GKViewController::kAchievements ? "achievements" : "leaderboard";
        // A leaderboard without a category reads "leaderboard"; category "speed" with scope 0
        // reads "leaderboard:speed:0".
        if (view.hasCategory)
            text += ":" + view.category + ":" + std::to_string(view.timeScope);
        shown.push_back(text);
        closeView = closed;
        return true;
    }
    void DismissView() override { ++dismissed; }

  private:
    // Joining makes the answer complete before the request returns, yet it still runs on another
    // thread. A plain mutex that the layer held across a request and took again in the completion
    // would hang the test here.
    static void Complete(std::function<void()> body) { std::thread(body).join(); }
    void LoadPicture(const std::string& key, std::function<void(const GKImage*, bool)> completion)
    {
        auto found = pictures.find(key);
        const bool present = found != pictures.end();
        // A copy, captured by value below, so a deferred completion still has its picture after
        // the test has changed or cleared the map. The pointer passed on points into that capture
        // and lasts for the call.
        const GKImage picture = present ? found->second : GKImage();
        std::function<void()> body = [=] { completion(present ? &picture : nullptr, !present); };
        if (deferPictures)
            pendingPictures.push_back(body);
        else
            Complete(body);
    }
};

// Records calls through the two hooks. A test starts without the service and turns it on with
// UseService.
class GameCenterTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        GameCenter::SetManagedCallFunction(RecordCall);
        GameCenter::SetManagedRecordCallFunction(RecordRecordCall);
        GameCenter::GcAchievement::ClearAchievementCache();
        // The queue outlives a test. Notices left by an earlier one are delivered to the recorder
        // installed above, and the list is cleared afterwards, so the order of these three steps
        // matters.
        Drain();
        s_GameCenterCalls.clear();
    }
    void TearDown() override
    {
        // Drained while the recorder is still installed, so leftovers do not take the default
        // route into managed code.
        Drain();
        GameCenter::SetManagedCallFunction(nullptr);
        GameCenter::SetManagedRecordCallFunction(nullptr);
        GameCenter::GcAchievement::ClearAchievementCache();
        // The banner flag and the achievement cache belong to the layer, not to the fixture, so a
        // value left set would change the reports of later tests.
        GameCenter::GcAchievement::ShowDefaultAchievementBanner(false);
        // The layer holds a pointer to m_Player, which is destroyed with the fixture after this
        // function; it has to let go of it here.
        GKSetLocalPlayerService(nullptr);
        GameCenter::GcLocalUser::GetInstance().SetGameCenterSupported(false);
        RegisteredClassesTest::TearDown();
    }
    static void Drain()
    {
        // One call delivers one notice, hence the loop. The fixed count also ends it when a
        // handler keeps queueing new ones; more than 64 notices would not all be drained.
        for (int i = 0; i < 64; ++i)
            GameCenter::ExecuteGameCenterCallbacks();
    }
    // Needs both steps: the service pointer and the flag that says Game Center is supported.
    void UseService()
    {
        GKSetLocalPlayerService(&m_Player);
        GameCenter::GcLocalUser::GetInstance().SetGameCenterSupported(true);
    }
    // Clears the list first and returns what a single frame delivered. Calls made directly by a
    // request must therefore be checked before the first Frame that follows it.
    std::vector<std::string> Frame()
    {
        s_GameCenterCalls.clear();
        GameCenter::ExecuteGameCenterCallbacks();
        return s_GameCenterCalls;
    }

    FakeLocalPlayer m_Player;
};

// Inside an assertion macro a list of several calls needs parentheses around it, since the
// preprocessor splits the macro's arguments at the commas between braces.
typedef std::vector<std::string> Calls;

// Queues three notices from one worker before any frame, then checks first in, first out, and that
// a fourth frame finds nothing.
TEST_F(GameCenterTest, OneQueuedNoticeIsDeliveredPerFrame)
{
    std::thread(
        []
        {
            GameCenter::TriggerCallbackOnMainThread("A", 1);
            GameCenter::TriggerCallbackOnMainThread("B");
            GameCenter::TriggerCallbackOnMainThread("C", 0);
        })
        .join();
    EXPECT_EQ(Frame(), Calls{"A(1)"});
    EXPECT_EQ(Frame(), Calls{"B"});
    EXPECT_EQ(Frame(), Calls{"C(0)"});
    EXPECT_EQ(Frame(), Calls{});
}

// The handler joins a thread that queues a notice. If the queue's lock were held while the handler
// runs, that thread would wait for the lock and the handler for the thread.
TEST_F(GameCenterTest, AHandlerThatQueuesFromAnotherThreadDoesNotDeadlock)
{
    GameCenter::SetManagedCallFunction(
        [](const char* name, const int* argument)
        {
            RecordCall(name, argument);
            // The kit's threads queue while the main thread is inside a handler.
            std::thread([] { GameCenter::TriggerCallbackOnMainThread("Next", 2); }).join();
        });
    GameCenter::TriggerCallbackOnMainThread("First", 1);
    EXPECT_EQ(Frame(), Calls{"First(1)"});
    // The recorder goes back in before the next frame; with the handler above still in place,
    // delivering "Next" would queue another one.
    GameCenter::SetManagedCallFunction(RecordCall);
    EXPECT_EQ(Frame(), Calls{"Next(2)"});
}

TEST_F(GameCenterTest, WithoutTheServiceEveryRequestAnswersAtOnce)
{
    GameCenter::GcLocalUser& user = GameCenter::GcLocalUser::GetInstance();
    EXPECT_FALSE(user.IsGameCenterSupported());
    user.Authenticate();
    user.LoadFriends();
    // Checked before any Frame: the refusals are made directly inside the requests. The empty
    // frame at the end shows that they were not queued as well.
    EXPECT_EQ(s_GameCenterCalls, (Calls{"AuthenticateCallbackWrapper(0)", "FriendsCallbackWrapper(0)"}));
    EXPECT_FALSE(user.GetAuthenticated());
    EXPECT_EQ(user.GetUserName(), "");
    EXPECT_EQ(user.GetUserID(), "");
    EXPECT_EQ(Frame(), Calls{});
}

TEST_F(GameCenterTest, SigningInAndLoadingFriendsOverTheService)
{
    UseService();
    GameCenter::GcLocalUser& user = GameCenter::GcLocalUser::GetInstance();
    user.LoadFriends(); // signed out
    // The service is there, but the player is signed out, so the refusal comes directly and not
    // through the queue.
    EXPECT_EQ(s_GameCenterCalls, Calls{"FriendsCallbackWrapper(0)"});

    s_GameCenterCalls.clear();
    user.Authenticate();
    EXPECT_EQ(s_GameCenterCalls, Calls{}) << "the answer is queued";
    EXPECT_EQ(Frame(), Calls{"AuthenticateCallbackWrapper(1)"});
    EXPECT_TRUE(user.GetAuthenticated());
    EXPECT_EQ(user.GetUserName(), "Ada");
    s_GameCenterCalls.clear();
    user.Authenticate(); // already signed in: at once
    EXPECT_EQ(s_GameCenterCalls, Calls{"AuthenticateCallbackWrapper(1)"});

    s_GameCenterCalls.clear();
    m_Player.friends = {"G:2", "G:3"};
    // The count comes first so that the receiver can size its array. Profile and image alternate
    // because the fake finishes each photo before the layer asks for the next; with deferred
    // photos the images may come later and in another order.
    user.LoadFriends();
    // Neither friend has a photo: each gets the blank image.
    EXPECT_EQ(s_GameCenterCalls,
              (Calls{"ClearFriends(2)", "SetFriends[0](PG:2,G:2,1)", "SetFriendImage[0](76x76:0,0,0,0)",
                     "SetFriends[1](PG:3,G:3,0)", "SetFriendImage[1](76x76:0,0,0,0)"}));
    EXPECT_EQ(Frame(), Calls{"TriggerFriendsCallbackWrapper(1)"});
}

TEST_F(GameCenterTest, AFailedSignInIsQueuedWithZero)
{
    UseService();
    m_Player.signInSucceeds = false;
    // Unlike the refusal without a service, a sign-in that the service turns down went through a
    // worker, so its answer waits for a frame.
    GameCenter::GcLocalUser::GetInstance().Authenticate();
    EXPECT_EQ(Frame(), Calls{"AuthenticateCallbackWrapper(0)"});
}

TEST_F(GameCenterTest, UsersAreDeliveredThenTheNoticeIsQueued)
{
    UseService();
    GameCenter::GcLocalUser& user = GameCenter::GcLocalUser::GetInstance();
    // An empty request clears nothing, but its notice must still come, since there is no last
    // photo to trigger it.
    user.LoadUsers({});
    EXPECT_EQ(s_GameCenterCalls, Calls{});
    EXPECT_EQ(Frame(), Calls{"TriggerUsersCallbackWrapper"});

    s_GameCenterCalls.clear();
    user.LoadUsers({"G:7"});
    EXPECT_EQ(s_GameCenterCalls, (Calls{"ClearUsers(1)", "SetUser[0](PG:7,G:7,0)", "SetUserImage[0](76x76:0,0,0,0)"}));
    EXPECT_EQ(Frame(), Calls{"TriggerUsersCallbackWrapper"});

    m_Player.fails = true;
    s_GameCenterCalls.clear();
    // On an error the earlier users are left alone, without a ClearUsers call, and the notice
    // comes all the same. It carries no argument, so it does not tell failure from success.
    user.LoadUsers({"G:7"});
    EXPECT_EQ(s_GameCenterCalls, Calls{});
    EXPECT_EQ(Frame(), Calls{"TriggerUsersCallbackWrapper"});
}

TEST_F(GameCenterTest, PhotosBecomeTexturesAndADamagedOneTheLoadersQuestionMark)
{
    UseService();
    // Bottom row blue then green, top row red then half-transparent white.
    m_Player.pictures["G:2"] =
        PhotoOf(2, 2, {255, 0, 0, 255, 255, 255, 255, 128, 0, 0, 255, 255, 0, 255, 0, 255});
    // Plain text where a PNG should be; the loader has to notice it from the bytes, as the record
    // itself looks complete.
    m_Player.pictures["G:3"] = GKImage{3, 3, {'n', 'o', 't', ' ', 'P', 'N', 'G'}};
    GKImage damaged = PhotoOf(2, 2, std::vector<UInt8>(16, 9));
    // Starts as a valid PNG and loses its second half, so the header can be read but the picture
    // cannot be finished.
    damaged.encoded.resize(damaged.encoded.size() / 2);
    m_Player.pictures["G:4"] = damaged;
    m_Player.pictures["G:5"] =
        GKImage{100000, 100000, m_Player.pictures["G:2"].encoded}; // no texture that size
    // G:6 has none: its load fails.
    GameCenter::GcLocalUser::GetInstance().LoadUsers({"G:2", "G:3", "G:4", "G:5", "G:6"});
    std::vector<std::string> images;
    // Profiles and images are mixed in the list. The prefix keeps the image calls alone:
    // "SetUser[0]" does not begin with "SetUserImage".
    for (const std::string& call : s_GameCenterCalls)
        if (call.find("SetUserImage") == 0)
            images.push_back(call);
    // The first pixel of G:2 is the bottom left one, blue: RGBA 0,0,255,255 in the photo becomes
    // "255,0,0,255" in ARGB. G:5 carries the same bytes and gives the same text, although its
    // record claims 100000 x 100000.
    EXPECT_EQ(images, (Calls{"SetUserImage[0](2x2:255,0,0,255)", // decoded, bottom row first
                             "SetUserImage[1](8x8:?)",           // not a picture: the 8 x 8 RGB24 mark
                             "SetUserImage[2](8x8:?)",           // cut off: the same
                             "SetUserImage[3](2x2:255,0,0,255)", // decoded at the PNG's own size
                             "SetUserImage[4](76x76:0,0,0,0)"}));
    EXPECT_EQ(Frame(), Calls{"TriggerUsersCallbackWrapper"});
}

TEST_F(GameCenterTest, TheUsersNoticeWaitsForTheLastPhotoInWhateverOrderTheyCome)
{
    UseService();
    m_Player.deferPictures = true;
    GameCenter::GcLocalUser::GetInstance().LoadUsers({"G:7", "G:8", "G:9"});
    ASSERT_EQ(m_Player.pendingPictures.size(), 3u);
    // The last and the first photo arrive while the middle one is still out, so a notice tied to
    // the last index instead of the number outstanding would come too early.
    std::thread(m_Player.pendingPictures[2]).join();
    std::thread(m_Player.pendingPictures[0]).join();
    EXPECT_EQ(Frame(), Calls{});
    s_GameCenterCalls.clear();
    std::thread(m_Player.pendingPictures[1]).join();
    EXPECT_EQ(s_GameCenterCalls, Calls{"SetUserImage[1](76x76:0,0,0,0)"});
    EXPECT_EQ(Frame(), Calls{"TriggerUsersCallbackWrapper"});

    // Two requests in flight count apart.
    m_Player.pendingPictures.clear();
    // The pending list was just emptied, so index 0 is G:7 of the first request, and 1 and 2 are
    // G:8 and G:9 of the second.
    GameCenter::GcLocalUser::GetInstance().LoadUsers({"G:7"});
    GameCenter::GcLocalUser::GetInstance().LoadUsers({"G:8", "G:9"});
    std::thread(m_Player.pendingPictures[1]).join();
    std::thread(m_Player.pendingPictures[0]).join();
    // Two of three photos have come, and just the first request is complete. One count shared by
    // both requests would still be waiting for the third.
    EXPECT_EQ(Frame(), Calls{"TriggerUsersCallbackWrapper"}) << "the first request's one photo";
    EXPECT_EQ(Frame(), Calls{});
    std::thread(m_Player.pendingPictures[2]).join();
    EXPECT_EQ(Frame(), Calls{"TriggerUsersCallbackWrapper"});
}

TEST_F(GameCenterTest, SigningInTakesThePhotoAndSignedOutTheImageIsBlank)
{
    GameCenter::GcLocalUser& user = GameCenter::GcLocalUser::GetInstance();
    // Without the service: a blank image, and the same one again.
    Texture2D* blank = user.GetUserImageTexture();
    EXPECT_EQ(DescribeTexture(blank), "76x76:0,0,0,0");
    // The blank image is kept between calls; making one per call would give scripts a different
    // texture each time they ask.
    EXPECT_EQ(user.GetUserImageTexture(), blank);

    UseService();
    m_Player.pictures["G:1"] = PhotoOf(1, 1, {1, 2, 3, 255});
    user.Authenticate();
    EXPECT_EQ(Frame(), Calls{"AuthenticateCallbackWrapper(1)"}) << "queued once the photo arrived";
    Texture2D* photo = user.GetUserImageTexture();
    // The photo's RGBA 1,2,3,255 is read back as ARGB, so the alpha comes first.
    EXPECT_EQ(DescribeTexture(photo), "1x1:255,1,2,3");
    EXPECT_EQ(user.GetUserImageTexture(), photo);

    // Signed out again: not the photo, but a new blank image.
    m_Player.signedIn = false;
    // Only the service's state changed, with no call into the layer, so the layer has to ask again
    // when the image is requested.
    Texture2D* after = user.GetUserImageTexture();
    EXPECT_NE(after, photo);
    EXPECT_EQ(DescribeTexture(after), "76x76:0,0,0,0");

    // A photo that fails to load still signs in, with the blank image.
    m_Player.pictures.clear();
    // Signing in again without a picture must also replace what the layer kept: neither the old
    // photo nor a missing image may come back.
    user.Authenticate();
    EXPECT_EQ(Frame(), Calls{"AuthenticateCallbackWrapper(1)"});
    EXPECT_EQ(DescribeTexture(user.GetUserImageTexture()), "76x76:0,0,0,0");
}

TEST_F(GameCenterTest, ViewsOpenOneAtATimeAndTheWrapperServesTheNext)
{
    GameCenter::AchievementWrapper& achievements = GameCenter::AchievementWrapper::Get();
    GameCenter::LeaderboardWrapper& leaderboards = GameCenter::LeaderboardWrapper::Get();
    // Without the service's views the player is done with each at once.
    GameCenter::GcAchievementDescription::ShowAchievementsUI();
    // UseService has not run yet, so neither request reaches the fake, and both wrappers must be
    // left without a view.
    GameCenter::GcLeaderboard::ShowLeaderboardUI("speed", 1);
    EXPECT_EQ(achievements.GetAchievementsView(), nullptr);
    EXPECT_EQ(leaderboards.GetLeaderboardController(), nullptr);
    EXPECT_EQ(GKDialogController::sharedDialogController().presentedViewController(), nullptr);
    EXPECT_EQ(s_GameCenterCalls, Calls{});
    EXPECT_EQ(Frame(), Calls{});

    UseService();
    m_Player.showsViews = true;
    GameCenter::GcAchievementDescription::ShowAchievementsUI();
    GKViewController* view = achievements.GetAchievementsView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GKDialogController::sharedDialogController().presentedViewController(), view);
    GameCenter::GcAchievementDescription::ShowAchievementsUI(); // while shown: nothing
    EXPECT_EQ(m_Player.shown, Calls{"achievements"});
    // After the close the wrapper has dropped its view and dismissed it once; a view left behind
    // would block the next request, as the repeated one above was.
    std::thread(m_Player.closeView).join(); // the player closes it on the kit's thread
    EXPECT_EQ(achievements.GetAchievementsView(), nullptr);
    EXPECT_EQ(m_Player.dismissed, 1);
    GameCenter::GcAchievementDescription::ShowAchievementsUI();
    m_Player.closeView();
    // The wrapper is the same object after two views, so a reference taken at the start stays
    // usable.
    EXPECT_EQ(&GameCenter::AchievementWrapper::Get(), &achievements);

    GameCenter::GcLeaderboard::ShowLeaderboardUI();
    m_Player.closeView();
    GameCenter::GcLeaderboard::ShowLeaderboardUI("speed", 0);
    EXPECT_NE(leaderboards.GetLeaderboardController(), nullptr);
    m_Player.closeView();
    EXPECT_EQ(leaderboards.GetLeaderboardController(), nullptr);
    // Four entries: the two requests made without the service and the one made while a view was
    // open never reached the fake. The dismissals match, one for each view shown.
    EXPECT_EQ(m_Player.shown, (Calls{"achievements", "achievements", "leaderboard", "leaderboard:speed:0"}));
    EXPECT_EQ(m_Player.dismissed, 4);
    EXPECT_EQ(s_GameCenterCalls, Calls{});
}

TEST_F(GameCenterTest, AchievementDescriptions)
{
    UseService();
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions(); // none
    // An empty answer still clears the managed array with a count of 0, so descriptions from an
    // earlier load do not stay.
    EXPECT_EQ(s_GameCenterCalls, Calls{"ClearAchievementDescriptions(0)"});
    EXPECT_EQ(Frame(), Calls{"TriggerAchievementDescriptionCallback"});

    s_GameCenterCalls.clear();
    m_Player.descriptions = {{"first", "First", "done", "not yet", false, 10},
                             {"second", "Second", "", "", true, 20}};
    // The second image fails to load: it is left out, and the request still finishes.
    m_Player.pictures["first"] = PhotoOf(1, 1, {10, 20, 30, 255});
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions();
    // A description whose picture fails gets no image call, unlike a user, who gets the blank
    // image.
    EXPECT_EQ(s_GameCenterCalls,
              (Calls{"ClearAchievementDescriptions(2)", "SetAchievementDescription[0](first,First,10)",
                     "SetAchievementDescriptionImage[0](1x1:255,10,20,30)",
                     "SetAchievementDescription[1](second,Second,20)"}));
    EXPECT_EQ(Frame(), Calls{"TriggerAchievementDescriptionCallback"});

    // An error clears the descriptions and finishes, both queued.
    s_GameCenterCalls.clear();
    m_Player.fails = true;
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions();
    EXPECT_EQ(s_GameCenterCalls, Calls{});
    // Each frame delivers one notice, so the clearing takes the first and the finishing the
    // second; in the other order a script would be told of the end with the old array still in
    // place.
    EXPECT_EQ(Frame(), Calls{"ClearAchievementDescriptions(0)"});
    EXPECT_EQ(Frame(), Calls{"TriggerAchievementDescriptionCallback"});
}

// The cached percent starts at the loaded value, and a report goes to the service when it is
// higher. The notice is 1 for a report that succeeded and 0 for one that was not sent or failed.
TEST_F(GameCenterTest, ProgressIsReportedOnlyWhenItRaisesTheCachedPercent)
{
    UseService();
    m_Player.achievements = {{"half", 50.0, false, false, 1700000000},
                             {"done", 100.0, true, false, 1700000001}};
    GameCenter::GcAchievement::LoadAchievements();
    EXPECT_EQ(s_GameCenterCalls, Calls{"AchievementCallbackWrapper(half:50:0:1700000000;done:100:1:1700000001;)"});

    struct Case
    {
        const char* identifier;
        double percent;
        const char* reported;     // "" when nothing is reported
        std::vector<int> notices; // the ProgressCallbackWrapper arguments queued, in order
    };
    // With a cache the report runs twice: at once, and again after the achievements reload.
    const Case cases[] = {
        {"half", 40.0, "", {0, 0}},            // lower than stored
        {"done", 100.0, "", {0, 0}},           // already complete
        {"half", 75.0, "half:75:0", {1, 0}},   // raised; the second run finds it equal
        {"fresh", 10.0, "fresh:10:0", {1, 0}}, // unknown: created in the cache
    };
    // The rows depend on their order: "half" must still be at 50 for the first and is raised to 75
    // by the third. The fake never raises its own stored 50, so the second run of that row has to
    // compare with the cached 75.
    for (const Case& c : cases)
    {
        m_Player.reports.clear();
        GameCenter::GcAchievement::ReportProgress(c.identifier, c.percent);
        EXPECT_EQ(m_Player.reports, c.reported[0] ? Calls{c.reported} : Calls{}) << c.identifier;
        // One frame per expected notice, followed by an empty one, so an extra notice fails as
        // well as a missing one.
        for (int notice : c.notices)
            EXPECT_EQ(Frame(), Calls{"ProgressCallbackWrapper(" + std::to_string(notice) + ")"})
                << c.identifier;
        EXPECT_EQ(Frame(), Calls{});
    }

    // Without a cache the first report waits for the load; new achievements take the banner flag.
    GameCenter::GcAchievement::ClearAchievementCache();
    GameCenter::GcAchievement::ShowDefaultAchievementBanner(true);
    m_Player.achievements.clear();
    m_Player.reports.clear();
    GameCenter::GcAchievement::ReportProgress("other", 5.0);
    // A single report and a single notice: with an empty cache the report is not also run at once,
    // so there is no second run. The final 1 is the banner flag set above; the rows before it had
    // 0.
    EXPECT_EQ(m_Player.reports, Calls{"other:5:1"});
    EXPECT_EQ(Frame(), Calls{"ProgressCallbackWrapper(1)"});
    EXPECT_EQ(Frame(), Calls{});

    // A failed report and a reset.
    m_Player.fails = true;
    GameCenter::GcAchievement::ClearAchievementCache();
    GameCenter::GcAchievement::LoadAchievements();
    // Frame empties the list before it runs, so the array already delivered is not seen here; the
    // check is that no notice follows it.
    EXPECT_EQ(Frame(), Calls{}) << "the array is delivered directly";
    GameCenter::GcAchievement::ResetAllAchievements();
    // The notice carries success, so the error flag from the service arrives inverted: fails gives
    // 0, and the reset after it gives 1.
    EXPECT_EQ(Frame(), Calls{"TriggerResetAchievementCallback(0)"});
    m_Player.fails = false;
    GameCenter::GcAchievement::ResetAllAchievements();
    EXPECT_EQ(Frame(), Calls{"TriggerResetAchievementCallback(1)"});
}

TEST_F(GameCenterTest, ScoresAndLeaderboards)
{
    UseService();
    // 4200000000 is above 2147483647, the largest signed 32-bit value, so a narrowed score would
    // show as a different number.
    GameCenter::GcScore::ReportScore(4200000000LL, "speed");
    EXPECT_EQ(m_Player.reports, Calls{"speed=4200000000"});
    EXPECT_EQ(Frame(), Calls{"ScoreCallbackWrapper(1)"});

    m_Player.leaderboard.scores = {{"speed", 4200000000LL, 1700000000, "4.2G", "G:1", 1},
                                   {"speed", 7, 1700000005, "7", "G:2", 2}};
    m_Player.leaderboard.hasLocalPlayerScore = true;
    m_Player.leaderboard.localPlayerScore = m_Player.leaderboard.scores[0];
    m_Player.leaderboard.maxRange = 250;
    m_Player.leaderboard.title = "Fastest";
    s_GameCenterCalls.clear();
    GameCenter::GcScore::LoadScores("speed");
    ASSERT_EQ(m_Player.queries.size(), 1u);
    // A load by category asks for a range of one score. The fake does not apply the range, so both
    // stored scores come back and are passed on.
    EXPECT_EQ(m_Player.queries[0].timeScope, 2);
    EXPECT_EQ(m_Player.queries[0].rangeLocation, 1);
    EXPECT_EQ(m_Player.queries[0].rangeLength, 1);
    EXPECT_EQ(s_GameCenterCalls, Calls{"ScoreLoaderCallbackWrapper(G:1:4200000000:1:1700000000;G:2:7:2:1700000005;)"});
    EXPECT_EQ(Frame(), Calls{});

    // The recorder just tests the target against null, so the address of any local will do as the
    // managed object.
    int managedSelf = 0;
    std::unique_ptr<GameCenter::GcLeaderboard> board(GameCenter::GcLeaderboard::Create({"G:1", "G:2"}));
    board->RegisterManagedSelf(&managedSelf);
    EXPECT_FALSE(board->Loading());
    s_GameCenterCalls.clear();
    board->LoadScores("speed", 1, 10, 0, 1);
    // Already false, because the fake has answered before LoadScores returned; the deferred test
    // below sees it true.
    EXPECT_FALSE(board->Loading());
    ASSERT_EQ(m_Player.queries.size(), 2u);
    EXPECT_EQ(m_Player.queries[1].rangeLength, 10);
    EXPECT_EQ(m_Player.queries[1].timeScope, 1);
    EXPECT_EQ(m_Player.queries[1].playerIDs, (Calls{"G:1", "G:2"}));
    // Everything about the board is delivered directly and before the notice, so a script that
    // reacts to the notice finds the scores, the local score, the range and the title in place.
    EXPECT_EQ(s_GameCenterCalls, (Calls{"self.SetScores(G:1:4200000000:1:1700000000;G:2:7:2:1700000005;)",
                              "self.SetLocalScore(G:1:4200000000)", "self.SetMaxRange(250)",
                              "self.SetTitle(Fastest)"}));
    EXPECT_EQ(Frame(), Calls{"LeaderboardCallbackWrapper(1)"});

    // Errors: the category load still delivers an (empty) array, the leaderboard only the notice.
    m_Player.fails = true;
    s_GameCenterCalls.clear();
    GameCenter::GcScore::LoadScores("speed");
    board->LoadScores("speed", 1, 10, 0, 2);
    // Both loads ran and failed, yet the list has one entry: the board makes no "self." call on an
    // error, so its managed side keeps what it had.
    EXPECT_EQ(s_GameCenterCalls, Calls{"ScoreLoaderCallbackWrapper()"});
    EXPECT_EQ(Frame(), Calls{"LeaderboardCallbackWrapper(0)"});
    GameCenter::GcScore::ReportScore(1, "speed");
    EXPECT_EQ(Frame(), Calls{"ScoreCallbackWrapper(0)"});
}

TEST_F(GameCenterTest, ALeaderboardGoneBeforeItsScoresArriveReceivesNothing)
{
    UseService();
    m_Player.deferScores = true;
    m_Player.leaderboard.scores = {{"speed", 7, 1700000005, "7", "G:2", 2}};
    int managedSelf = 0;
    // A plain pointer, because the board is deleted by hand while its request is still out.
    GameCenter::GcLeaderboard* board = GameCenter::GcLeaderboard::Create();
    board->RegisterManagedSelf(&managedSelf);
    board->LoadScores("speed", 1, 10, 0, 2);
    EXPECT_TRUE(board->Loading());
    delete board;
    s_GameCenterCalls.clear();
    // The completion runs after the board is gone, so it must find that out without touching the
    // board.
    std::thread(m_Player.pendingScores).join();
    EXPECT_EQ(s_GameCenterCalls, Calls{}); // no record call reaches the gone owner
    // The request itself succeeded, so the notice still says 1; what is dropped is the delivery to
    // the board.
    EXPECT_EQ(Frame(), Calls{"LeaderboardCallbackWrapper(1)"});
}

// The default routes on the managed runtime: every record reaches the engine assembly's
// structures with its fields intact.
class GameCenterManagedTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        ScriptingRuntimeTest::SetUp();
        LoadedMonoManager();
        // Null selects the default routes, which also removes a hook that an earlier test left in
        // place.
        GameCenter::SetManagedCallFunction(nullptr);
        GameCenter::SetManagedRecordCallFunction(nullptr);
        GKSetLocalPlayerService(&m_Player);
        GameCenter::GcLocalUser::GetInstance().SetGameCenterSupported(true);
        // Set directly, so the tests can load friends without a sign-in first; signed out, the
        // layer would refuse at once.
        m_Player.signedIn = true;
    }
    void TearDown() override
    {
        // Notices still queued are delivered while the runtime is up; the base TearDown comes
        // after this loop.
        for (int i = 0; i < 64; ++i)
            GameCenter::ExecuteGameCenterCallbacks();
        GameCenter::GcAchievement::ClearAchievementCache();
        GKSetLocalPlayerService(nullptr);
        GameCenter::GcLocalUser::GetInstance().SetGameCenterSupported(false);
        ScriptingRuntimeTest::TearDown();
    }

    FakeLocalPlayer m_Player;
};

const int64_t kNovember2023 = 1700000000; // 2023-11-14T22:13:20

TEST_F(GameCenterManagedTest, ProfilesAndDescriptionsArriveFieldByField)
{
    m_Player.friends = {"G:1", "G:2"};
    m_Player.pictures["G:2"] = PhotoOf(1, 2, {1, 2, 3, 255, 4, 5, 6, 255});
    GameCenter::GcLocalUser::GetInstance().LoadFriends();
    // Count, then name, identifier, friend flag and image for each. G:1 has no photo but still
    // shows "image", since the blank one is a real texture.
    EXPECT_EQ(CallStaticForString("GameCenterSamples", "Friends"), "2:PG:1|G:1|0|image;PG:2|G:2|1|image;");
    // The managed images are the wrappers of the engine's textures: a blank one, and the photo.
    const std::string ids = CallStaticForString("GameCenterSamples", "FriendImageIDs");
    // The script returns the two instance identifiers as "first,second"; they are split here to
    // find the engine's textures behind the managed wrappers.
    const size_t comma = ids.find(',');
    ASSERT_NE(comma, std::string::npos) << ids;
    EXPECT_EQ(DescribeTexture(Texture2D::FindLive(std::stoi(ids.substr(0, comma)))), "76x76:0,0,0,0");
    // The photo is one pixel wide and two high with its top row first, so the bottom pixel 4,5,6
    // is the first in the texture.
    EXPECT_EQ(DescribeTexture(Texture2D::FindLive(std::stoi(ids.substr(comma + 1)))), "1x2:255,4,5,6");

    // The name holds a two-byte UTF-8 letter, which must survive the way into a managed string and
    // back.
    GameCenter::GcLocalUser::GetInstance().LoadUsers({"Zo\xc3\xab"});
    EXPECT_EQ(CallStaticForString("GameCenterSamples", "Users"), "1:PZo\xc3\xab|Zo\xc3\xab|0|image;");

    // The second description's image fails to load and stays null.
    m_Player.descriptions = {{"win", "Winner", "You won", "Win once", true, 25}, {"", "", "", "", false, 0}};
    m_Player.pictures["win"] = PhotoOf(1, 1, {9, 9, 9, 255});
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions();
    // Empty texts stay empty between their separators, and the missing image reads "none", so a
    // field that slipped by one place would show.
    EXPECT_EQ(CallStaticForString("GameCenterSamples", "Descriptions"),
              "2:win|Winner|image|You won|Win once|1|25;||none|||0|0;");
}

TEST_F(GameCenterManagedTest, AchievementsAndScoresKeepNumbersAndDates)
{
    m_Player.achievements = {{"win", 50.25, false, true, kNovember2023}, {"all", 100.0, true, false, 0}};
    GameCenter::GcAchievement::LoadAchievements();
    // The percent keeps its fraction here, which the recorder of the other fixture cuts off. A
    // date of 0 is the start of 1970, not a missing date.
    EXPECT_EQ(CallStaticForString("GameCenterSamples", "Achievements"),
              "2:win|50.25|0|1|2023-11-14T22:13:20;all|100|1|0|1970-01-01T00:00:00;");

    // A value beyond 32 bits keeps its high half.
    const GKScoreRecord best = {"speed", 5000000123LL, kNovember2023, "5,000,000,123", "G:1", 1};
    // Cut to its low 32 bits, 5000000123 would read 705032827.
    m_Player.leaderboard = GKLeaderboardResult{{best}, false, {}, 0, ""};
    GameCenter::GcScore::LoadScores("speed");
    EXPECT_EQ(CallStaticForString("GameCenterSamples", "CategoryScores"),
              "1:speed|5000000123|2023-11-14T22:13:20|5,000,000,123|G:1|1;");

    m_Player.fails = true;
    GameCenter::GcAchievement::LoadAchievements();
    // A failed load replaces the managed array with an empty one, so the two achievements loaded
    // before are gone.
    EXPECT_EQ(CallStaticForString("GameCenterSamples", "Achievements"), "0:");
}

TEST_F(GameCenterManagedTest, LeaderboardReceivesItsScoresLocalScoreRangeAndTitle)
{
    MonoObject* board = CallStatic("GameCenterSamples", "NewLeaderboard");
    ASSERT_NE(board, nullptr);
    // Keeps the managed board alive while only native code refers to it; freed at the end, after
    // the last use.
    const ScriptingGCHandle handle = scripting_gchandle_new(board);
    // A negative value checks that the sign is kept on the way to the managed score.
    const GKScoreRecord first = {"speed", -7, kNovember2023, "-7", "G:2", 1};
    const GKScoreRecord mine = {"speed", 3, 0, "3", "G:1", 4};
    m_Player.leaderboard = GKLeaderboardResult{{first, mine}, true, mine, 40, "Fastest \xe2\x98\x85"};
    std::unique_ptr<GameCenter::GcLeaderboard> native(GameCenter::GcLeaderboard::Create());
    // A real managed object this time: the default route stores the results in its fields, which
    // the sample then reads.
    native->RegisterManagedSelf(board);
    native->LoadScores("speed", 1, 10, 0, 2);
    EXPECT_EQ(CallStaticForString("GameCenterSamples", "Leaderboard", {board}),
              "2:speed|-7|2023-11-14T22:13:20|-7|G:2|1;speed|3|1970-01-01T00:00:00|3|G:1|4; "
              "local speed|3|1970-01-01T00:00:00|3|G:1|4 range 40 title Fastest \xe2\x98\x85");
    scripting_gchandle_free(handle);
}

TEST_F(GameCenterManagedTest, ScriptCallsReachTheServiceAndLeaderboardsBindOnce)
{
    const GKScoreRecord best = {"speed", 9, kNovember2023, "9", "G:1", 1};
    m_Player.leaderboard = GKLeaderboardResult{{best}, false, {}, 1, "Fastest"};
    // The script makes all the calls itself. The first part repeats the fake's answers: alias,
    // identifier, signed in, not underage, image. The users follow, with G:2 as the friend, and
    // then the board with its title.
    EXPECT_EQ(CallStaticForString("GameCenterSamples", "Bindings"),
              "Ada,G:1,True,False,image;2:PG:7|G:7|0|image;PG:2|G:2|1|image;;bound,False,1,Fastest,0,False");
    // With users the range is always 1 to 10 over everyone.
    ASSERT_EQ(m_Player.queries.size(), 1u);
    const GKLeaderboardQuery& query = m_Player.queries[0];
    EXPECT_EQ(query.category, "speed");
    EXPECT_EQ(query.timeScope, 1);
    EXPECT_EQ(query.playerScope, 0);
    EXPECT_EQ(query.rangeLocation, 1);
    EXPECT_EQ(query.rangeLength, 10);
    EXPECT_EQ(query.playerIDs, std::vector<std::string>{"G:1"});
}
// A second load without Dispose frees the first engine leaderboard: only the second delivers.
TEST_F(GameCenterManagedTest, ASecondLoadWithoutDisposeFreesTheFirstLeaderboard)
{
    // Static because the hook is a plain function pointer and its lambda can capture nothing; set
    // to 0 separately, since a static keeps its value when the test is repeated in one process.
    static int s_Delivered;
    s_Delivered = 0;
    // Takes the place of the default route, so no record reaches the managed board in this test.
    // The SetUp of either fixture sets the hook anew, so it is not put back here.
    GameCenter::SetManagedRecordCallFunction(
        [](const GameCenter::GcRecordCall& call)
        {
            if (strcmp(call.name, "SetScores") == 0)
                ++s_Delivered;
        });
    m_Player.deferScores = true;
    m_Player.leaderboard = GKLeaderboardResult{{}, false, {}, 0, ""};
    MonoObject* board = CallStatic("GameCenterSamples", "NewLeaderboard");
    ASSERT_NE(board, nullptr);
    const ScriptingGCHandle handle = scripting_gchandle_new(board);
    CallStatic("GameCenterSamples", "LoadScores", {board});
    // Copied out before the second load, which overwrites the fake's single slot.
    const std::function<void()> first = m_Player.pendingScores;
    CallStatic("GameCenterSamples", "LoadScores", {board});
    const std::function<void()> second = m_Player.pendingScores;
    ASSERT_TRUE(first && second);
    // The first completion belongs to the freed board and must deliver nothing; the second finds
    // its board and counts 1.
    first();
    second();
    EXPECT_EQ(s_Delivered, 1);
    // Disposed while the handle still holds the board, then the handle is freed.
    CallStatic("GameCenterSamples", "Dispose", {board});
    scripting_gchandle_free(handle);
}

TEST_F(GameCenterManagedTest, FinishingNoticesReachTheirReceivers)
{
    GameCenter::GcLocalUser& user = GameCenter::GcLocalUser::GetInstance();
    // Signed out, so that Authenticate goes through the service and queues its answer instead of
    // answering at once.
    m_Player.signedIn = false;
    user.Authenticate();
    user.LoadUsers({});
    // Set after the sign-in and the users load, which have already been answered, so just the
    // score and the reset report 0.
    m_Player.fails = true;
    GameCenter::GcScore::ReportScore(5, "speed");
    GameCenter::GcAchievement::ResetAllAchievements();
    // Earlier tests' users loads have finished already; the outcomes are overwritten.
    const std::string before = CallStaticForString("GameCenterSamples", "Notices");
    // The users count grows over the whole process, so the test compares with its value before the
    // frames. Adding 6 skips the word "users" and its space.
    const int usersBefore = std::stoi(before.substr(before.find("users ") + 6));
    // Four requests queued one notice each, and a frame delivers one.
    for (int frame = 0; frame < 4; ++frame)
        GameCenter::ExecuteGameCenterCallbacks();
    EXPECT_EQ(CallStaticForString("GameCenterSamples", "Notices"),
              "auth 1 score 0 reset 0 users " + std::to_string(usersBefore + 1));
}
} // namespace
