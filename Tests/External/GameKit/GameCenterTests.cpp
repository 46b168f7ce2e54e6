#include "External/GameKit/GameCenter.h"

#include "PlatformDependent/Linux/GameKit/GameKit.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Managed calls as "name" or "name(arg)", in order.
std::vector<std::string> s_Calls;
std::mutex s_CallsMutex;

void RecordCall(const char* name, const int* argument)
{
    std::lock_guard<std::mutex> lock(s_CallsMutex);
    s_Calls.push_back(argument != nullptr ? std::string(name) + "(" + std::to_string(*argument) + ")" : name);
}

// A service that completes every request on a worker thread, as the platform's kit does.
class FakeLocalPlayer : public GKLocalPlayerService
{
  public:
    bool signedIn = false;
    bool signInSucceeds = true;
    std::vector<std::string> friends;

    bool IsAuthenticated() override { return signedIn; }
    std::string GetAlias() override { return "Ada"; }
    std::string GetPlayerID() override { return "G:1"; }
    bool IsUnderage() override { return false; }
    void Authenticate(std::function<void(bool)> completion) override
    {
        std::thread([this, completion] {
            signedIn = signInSucceeds;
            completion(signedIn);
        }).join();
    }
    void LoadFriends(std::function<void(const std::vector<std::string>&, bool)> completion) override
    {
        std::thread([this, completion] { completion(friends, false); }).join();
    }
};

class GameCenterTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        GameCenter::SetManagedCallFunction(RecordCall);
        Drain();
        s_Calls.clear();
    }
    void TearDown() override
    {
        Drain();
        GameCenter::SetManagedCallFunction(nullptr);
        GKSetLocalPlayerService(nullptr);
        GameCenter::GcLocalUser::GetInstance().SetGameCenterSupported(false);
    }
    static void Drain()
    {
        for (int i = 0; i < 64; ++i)
            GameCenter::ExecuteGameCenterCallbacks();
    }
    void UseService()
    {
        GKSetLocalPlayerService(&m_Player);
        GameCenter::GcLocalUser::GetInstance().SetGameCenterSupported(true);
    }
    std::vector<std::string> Frame()
    {
        s_Calls.clear();
        GameCenter::ExecuteGameCenterCallbacks();
        return s_Calls;
    }

    FakeLocalPlayer m_Player;
};

typedef std::vector<std::string> Calls;

TEST_F(GameCenterTest, OneQueuedNoticeIsDeliveredPerFrame)
{
    std::thread([] {
        GameCenter::TriggerCallbackOnMainThread("A", 1);
        GameCenter::TriggerCallbackOnMainThread("B");
        GameCenter::TriggerCallbackOnMainThread("C", 0);
    }).join();
    EXPECT_EQ(Frame(), Calls{"A(1)"});
    EXPECT_EQ(Frame(), Calls{"B"});
    EXPECT_EQ(Frame(), Calls{"C(0)"});
    EXPECT_EQ(Frame(), Calls{});
}

TEST_F(GameCenterTest, AHandlerThatQueuesFromAnotherThreadDoesNotDeadlock)
{
    GameCenter::SetManagedCallFunction([](const char* name, const int* argument) {
        RecordCall(name, argument);
        // The kit's threads queue while the main thread is inside a handler.
        std::thread([] { GameCenter::TriggerCallbackOnMainThread("Next", 2); }).join();
    });
    GameCenter::TriggerCallbackOnMainThread("First", 1);
    EXPECT_EQ(Frame(), Calls{"First(1)"});
    GameCenter::SetManagedCallFunction(RecordCall);
    EXPECT_EQ(Frame(), Calls{"Next(2)"});
}

TEST_F(GameCenterTest, WithoutTheServiceEveryRequestAnswersAtOnce)
{
    GameCenter::GcLocalUser& user = GameCenter::GcLocalUser::GetInstance();
    EXPECT_FALSE(user.IsGameCenterSupported());
    user.Authenticate();
    user.LoadFriends();
    EXPECT_EQ(s_Calls, (Calls{"AuthenticateCallbackWrapper(0)", "FriendsCallbackWrapper(0)"}));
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
    EXPECT_EQ(s_Calls, Calls{"FriendsCallbackWrapper(0)"});

    s_Calls.clear();
    user.Authenticate();
    EXPECT_EQ(s_Calls, Calls{}) << "the answer is queued";
    EXPECT_EQ(Frame(), Calls{"AuthenticateCallbackWrapper(1)"});
    EXPECT_TRUE(user.GetAuthenticated());
    EXPECT_EQ(user.GetUserName(), "Ada");
    s_Calls.clear();
    user.Authenticate(); // already signed in: at once
    EXPECT_EQ(s_Calls, Calls{"AuthenticateCallbackWrapper(1)"});

    s_Calls.clear();
    m_Player.friends = {"G:2", "G:3"};
    user.LoadFriends();
    EXPECT_EQ(s_Calls, Calls{"ClearFriends(2)"});
    EXPECT_EQ(Frame(), Calls{"TriggerFriendsCallbackWrapper(1)"});
}

TEST_F(GameCenterTest, AFailedSignInIsQueuedWithZero)
{
    UseService();
    m_Player.signInSucceeds = false;
    GameCenter::GcLocalUser::GetInstance().Authenticate();
    EXPECT_EQ(Frame(), Calls{"AuthenticateCallbackWrapper(0)"});
}
} // namespace
