#include "Runtime/Network/NetworkView.h"

#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/RakSleep.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "Tests/Runtime/Network/NetworkManagerFixture.h"
#include "Tests/Runtime/Network/NetworkViewFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

namespace
{
using nettest::Logged;
using nettest::WasLogged;

int CountLogged(const std::string& text)
{
    return (int)std::count_if(Logged().begin(), Logged().end(),
                              [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class NetworkViewTests : public nettest::NetworkViewTest
{
};

TEST_F(NetworkViewTests, TheStoredFieldsRoundTripAndTheViewJoinsItsManagersLists)
{
    NetworkManager& manager = NewManager();
    NetworkView& view = NewView(manager, 7, 2, true);
    EXPECT_EQ(&manager, view.GetManager());
    ASSERT_EQ(1u, manager.GetSyncViews().size());
    EXPECT_EQ(&view, manager.GetSyncViews()[0]);
    EXPECT_EQ(1u, manager.GetAllViews().size());
    EXPECT_EQ(&view, manager.ViewIDToNetworkView(view.GetViewID()));

    dynamic_array<UInt8> bytes = WriteStreamed<false>(view);
    NetworkView& copy = *static_cast<NetworkView*>(ProduceNew(NetworkView::GetClassIDStatic()));
    const StreamedReadResult read = ReadStreamed<false>(copy, bytes);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(bytes.size(), read.end);
    EXPECT_EQ(2, copy.GetStateSynchronization());
    EXPECT_EQ(&TransformOf(view), copy.GetObserved());
    EXPECT_TRUE(copy.GetViewID() == view.GetViewID());

    // Disabled, it leaves the sync list but stays among all views; switched off, it joins the other.
    view.SetEnabled(false);
    EXPECT_TRUE(manager.GetSyncViews().empty());
    EXPECT_EQ(nullptr, manager.ViewIDToNetworkView(view.GetViewID()));
    EXPECT_TRUE(WasLogged("View ID SceneID: 7 Level Prefix: 0 not found during lookup"));
    view.SetStateSynchronization(0);
    view.SetEnabled(true);
    EXPECT_EQ(1u, manager.GetNonSyncViews().size());
    DestroySingleObject(&view);
    EXPECT_TRUE(manager.GetNonSyncViews().empty());
    EXPECT_EQ(0u, std::count(manager.GetAllViews().begin(), manager.GetAllViews().end(), &view));
}

TEST_F(NetworkViewTests, ScopeInitStateAndGroups)
{
    NetworkManager& manager = NewManager();
    NetworkView& view = NewView(manager, 3, 1, true);
    view.SetGroup(5);
    view.SetGroup(32);
    EXPECT_EQ(5, view.GetGroup());
    EXPECT_TRUE(WasLogged("Groups must be between 0 and 31."));
    // An index past the set is put in scope.
    EXPECT_TRUE(view.CheckScope(4));
    view.SetScope(4, false);
    EXPECT_FALSE(view.CheckScope(4));
    EXPECT_TRUE(view.CheckScope(2));
    EXPECT_FALSE(view.SetPlayerScope(9, false));
    EXPECT_TRUE(WasLogged("Player index 9 not found when setting scope in network view"));
    EXPECT_FALSE(view.GetInitStateStatus(3));
    view.SetInitState(3, false);
    EXPECT_FALSE(view.GetInitStateStatus(3));
    view.SetInitState(3, true);
    EXPECT_TRUE(view.GetInitStateStatus(3));
    view.ClearInitStateAndOwner();
    EXPECT_FALSE(view.GetInitStateStatus(3));
    EXPECT_EQ(0u, view.GetOwnerAddress().binaryAddress);
}

TEST_F(NetworkViewTests, AMovedTransformReachesTheClientAndAStillOneSendsNothing)
{
    NetworkManager& server = NewManager();
    NetworkManager& client = NewManager();
    Connect(server, client);
    NetworkView& sent = NewView(server, 2, 1, true);
    NetworkView& empty = NewView(server, 4, 1, false);
    NetworkView& received = NewView(client, 2, 1, true);
    EXPECT_EQ(server.GetPlayerAddress(), sent.GetOwnerAddress());
    EXPECT_EQ(0u, received.GetOwnerAddress().binaryAddress);

    ASSERT_TRUE(Pump({&server, &client}, [&] { return received.HasReceivedInitialState(); }));
    // The view observing nothing sent nothing, yet counts the player as served.
    EXPECT_TRUE(empty.GetInitStateStatus(0));
    EXPECT_FALSE(WasLogged("SceneID: 4 Level Prefix: 0 not found during lookup"));

    const int before = CountLogged("Sending generic state update");
    const Vector3f target(1.5f, 2.0f, -3.0f);
    TransformOf(sent).SetLocalPosition(target);
    ASSERT_TRUE(Pump({&server, &client}, [&] {
        const Vector3f at = TransformOf(received).GetLocalPosition();
        return std::fabs(at.x - target.x) < 1e-5f && std::fabs(at.y - target.y) < 1e-5f &&
               std::fabs(at.z - target.z) < 1e-5f;
    }));
    const int moved = CountLogged("Sending generic state update") - before;
    EXPECT_GE(moved, 1);
    EXPECT_LE(moved, 3);

    // Still: four send periods pass without a state update.
    const RakNet::Time until = RakNet::GetTime() + 300;
    Pump({&server, &client}, [&] { return RakNet::GetTime() > until; }, 1000);
    EXPECT_EQ(before + moved, CountLogged("Sending generic state update"));

    // A client may not drive a view the server owns.
    received.Send(client.GetServerAddress(), false);
    ASSERT_TRUE(Pump({&server, &client}, [&] { return WasLogged("which does not own it"); }));
    EXPECT_NEAR(1.5f, TransformOf(sent).GetLocalPosition().x, 1e-6f);

    // A new player in a reused slot gets the initial state again.
    client.Disconnect(200);
    ASSERT_TRUE(Pump({&server}, [&] { return server.GetConnectionCount() == 0; }));
    EXPECT_FALSE(received.GetInitStateStatus(0));
}
} // namespace
