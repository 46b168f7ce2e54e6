#pragma once

// Network managers on 127.0.0.1 for the manager's tests: made and destroyed by the fixture, the
// log captured, a pump that updates managers until a condition holds or a time-out passes, a
// wall clock tests set, and a bare peer that stands for an outside service.
#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/RakPeer.h"
#include "RakNet/Sources/RakSleep.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace nettest
{
inline std::vector<std::string>& Logged()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void CaptureNetworkLog(const std::string& message, const std::string&, int)
{
    Logged().push_back(message);
}

inline bool WasLogged(const std::string& text)
{
    const std::vector<std::string>& lines = Logged();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The wall clock the services' tests install (ConnectionTester::SetClock), in seconds.
inline int64_t& TestNow()
{
    static int64_t now = 1000;
    return now;
}
inline int64_t TestClock()
{
    return TestNow();
}

// Updates the managers until done() holds; false after timeoutMs.
inline bool PumpManagers(std::initializer_list<NetworkManager*> managers, const std::function<bool()>& done,
                         unsigned timeoutMs = 5000)
{
    const RakNet::Time end = RakNet::GetTime() + timeoutMs;
    while (!done())
    {
        if (RakNet::GetTime() > end)
            return false;
        for (NetworkManager* manager : managers)
            manager->NetworkUpdate();
        RakSleep(2);
    }
    return true;
}

// A double of an outside service: a bare peer on 127.0.0.1 whose packets go to the test's handler.
struct ServiceDouble
{
    ServiceDouble()
    {
        RakNet::SocketDescriptor socket(0, "127.0.0.1");
        started = peer.Startup(8, 0, &socket, 1);
        peer.SetMaximumIncomingConnections(8);
    }
    ~ServiceDouble() { peer.Shutdown(0); }
    RakNet::SystemAddress Address() const
    {
        return RakNet::SystemAddress("127.0.0.1", peer.GetInternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS, 0).port);
    }
    void Poll()
    {
        while (RakNet::Packet* p = peer.Receive())
        {
            if (p->length > 0)
            {
                ids.push_back(p->data[0]);
                if (onPacket)
                    onPacket(*p);
            }
            peer.DeallocatePacket(p);
        }
    }
    bool Saw(unsigned char id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    void Send(RakNet::BitStream& out, const RakNet::SystemAddress& to)
    {
        peer.Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(to), false);
    }

    RakNet::RakPeer peer;
    bool started = false;
    std::vector<unsigned char> ids;
    std::function<void(RakNet::Packet&)> onPacket;
};

class NetworkManagerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        RegisterInitializeClassCallback(NetworkManager::GetClassIDStatic(), NetworkManager::RegisterClass, nullptr,
                                        nullptr, nullptr);
        RegisterClass_MasterServerInterfaceReal();
        Object::InitializeAllClasses();
        SetNetworkBindAddress("127.0.0.1");
        Logged().clear();
        RegisterLogCallback(CaptureNetworkLog, true);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        for (NetworkManager* manager : m_Managers)
            DestroySingleObject(manager);
        RegisterLogCallback(nullptr, true);
        SetNetworkBindAddress("");
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
    }

    // The first one made fills the manager slot (its debug level gates the logging).
    NetworkManager& NewManager()
    {
        Object* object = Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
        NetworkManager& manager = *static_cast<NetworkManager*>(object);
        if (m_Managers.empty())
            SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager);
        m_Managers.push_back(&manager);
        manager.SetDebugLevel(2);
        return manager;
    }

    static bool Pump(std::initializer_list<NetworkManager*> managers, const std::function<bool()>& done,
                     unsigned timeoutMs = 5000)
    {
        return PumpManagers(managers, done, timeoutMs);
    }

    std::vector<NetworkManager*> m_Managers;
};
} // namespace nettest
