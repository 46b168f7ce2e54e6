#pragma once

// Network managers on 127.0.0.1 for the manager's tests: made and destroyed by the fixture, the
// log captured, and a pump that updates managers until a condition holds or a time-out passes.
#include "RakNet/Sources/GetTime.h"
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
