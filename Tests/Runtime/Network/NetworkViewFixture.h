#pragma once

// Network managers and views over real game objects and the managed runtime, on 127.0.0.1.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "Tests/Runtime/Network/NetworkManagerFixture.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace nettest
{
// A server and a client on 127.0.0.1 over real game objects; views join the manager in the slot
// when they are made, so each side's views are made with its manager in the slot.
class NetworkViewTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        SetNetworkBindAddress("127.0.0.1");
        Logged().clear();
        RegisterLogCallback(nettest::CaptureNetworkLog, true);
    }
    void TearDown() override
    {
        RegisterLogCallback(nullptr, true);
        SetNetworkBindAddress("");
        ScriptComponentTest::TearDown();
    }

    static NetworkManager& NewManager()
    {
        NetworkManager& manager = *static_cast<NetworkManager*>(ProduceNew(NetworkManager::GetClassIDStatic()));
        manager.SetDebugLevel(2);
        return manager;
    }

    static NetworkView& NewView(NetworkManager& manager, uint32_t sceneID, int mode, bool observeTransform)
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager);
        Orvex::GameObject& gameObject = NewGameObject();
        std::string error;
        NetworkView& view = *static_cast<NetworkView*>(
            AddComponent(gameObject, NetworkView::GetClassIDStatic(), nullptr, &error));
        view.SetStateSynchronization(mode);
        view.SetObserved(observeTransform ? gameObject.QueryComponent<Transform>() : nullptr);
        // The mode is read when the view joins the lists.
        view.SetEnabled(false);
        view.SetEnabled(true);
        NetworkViewID id;
        id.SetSceneID(sceneID);
        view.SetViewID(id);
        return view;
    }

    static Transform& TransformOf(NetworkView& view) { return *view.GetGameObject().QueryComponent<Transform>(); }

    static bool Pump(std::initializer_list<NetworkManager*> managers, const std::function<bool()>& done,
                     unsigned timeoutMs = 5000)
    {
        return nettest::PumpManagers(managers, done, timeoutMs);
    }

    void Connect(NetworkManager& server, NetworkManager& client)
    {
        ASSERT_EQ(0, server.InitializeServer(4, 0, false));
        ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPort(), 0, ""));
        ASSERT_TRUE(Pump({&server, &client}, [&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
    }
};
} // namespace nettest
