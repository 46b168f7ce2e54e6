#include "External/GameKit/GameCenter.h"

#include "PlatformDependent/Linux/GameKit/GameKit.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/Mutex.h"

#include <deque>

namespace GameCenter
{
namespace
{
std::deque<GcCallback> s_callbackQueue; // guarded by s_callbackQueueMutex
Mutex s_callbackQueueMutex;

void CallScriptingHost(const char* name, const int* argument)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || manager->GetCommonClasses().gameCenterPlatform == nullptr)
        return;
    int value = argument != nullptr ? *argument : 0;
    void* arguments[1] = {&value};
    CallStaticMonoMethod(manager->GetCommonClasses().gameCenterPlatform, name,
                         argument != nullptr ? arguments : nullptr);
}

ManagedCallFunction s_ManagedCall = CallScriptingHost;

void TriggerUsersCallback(bool friends)
{
    if (friends)
        TriggerCallbackOnMainThread("TriggerFriendsCallbackWrapper", 1);
    else
        TriggerCallbackOnMainThread("TriggerUsersCallbackWrapper");
}

// The users' profiles and photos go to scripts only once the kit delivers player records; here the
// count is announced and the request finished.
void LoadUsers(const std::vector<std::string>& ids, bool friends)
{
    if (ids.empty())
    {
        TriggerUsersCallback(friends);
        return;
    }
    InvokeGameCenterCallback(friends ? "ClearFriends" : "ClearUsers", (int)ids.size());
    TriggerUsersCallback(friends);
}
} // namespace

void SetManagedCallFunction(ManagedCallFunction function)
{
    s_ManagedCall = function != nullptr ? function : CallScriptingHost;
}

void InvokeGameCenterCallback(const char* name)
{
    s_ManagedCall(name, nullptr);
}

void InvokeGameCenterCallback(const char* name, int argument)
{
    s_ManagedCall(name, &argument);
}

void TriggerCallbackOnMainThread(const char* name)
{
    TriggerCallbackOnMainThread(name, kNoArgument);
}

void TriggerCallbackOnMainThread(const char* name, int argument)
{
    s_callbackQueueMutex.Lock();
    s_callbackQueue.push_back(GcCallback{name, argument});
    s_callbackQueueMutex.Unlock();
}

void ExecuteGameCenterCallbacks()
{
    s_callbackQueueMutex.Lock();
    if (s_callbackQueue.empty())
    {
        s_callbackQueueMutex.Unlock();
        return;
    }
    const GcCallback callback = s_callbackQueue.front();
    s_callbackQueue.pop_front();
    s_callbackQueueMutex.Unlock();
    if (callback.methodName == nullptr)
        return;
    if (callback.argument == kNoArgument)
        InvokeGameCenterCallback(callback.methodName);
    else
        InvokeGameCenterCallback(callback.methodName, callback.argument);
}

GcLocalUser::GcLocalUser()
    : m_GameCenterSupported(GKGetLocalPlayerService() != nullptr)
{
}

GcLocalUser& GcLocalUser::GetInstance()
{
    static GcLocalUser s_Instance;
    return s_Instance;
}

void GcLocalUser::Authenticate()
{
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    if (!m_GameCenterSupported || player == nullptr)
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (player->IsAuthenticated())
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 1);
        return;
    }
    player->Authenticate(
        [](bool signedIn) { TriggerCallbackOnMainThread("AuthenticateCallbackWrapper", signedIn ? 1 : 0); });
}

bool GcLocalUser::GetAuthenticated() const
{
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    return m_GameCenterSupported && player != nullptr && player->IsAuthenticated();
}

std::string GcLocalUser::GetUserName() const
{
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    return m_GameCenterSupported && player != nullptr ? player->GetAlias() : std::string();
}

std::string GcLocalUser::GetUserID() const
{
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    return m_GameCenterSupported && player != nullptr ? player->GetPlayerID() : std::string();
}

bool GcLocalUser::GetIsUnderage() const
{
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    return m_GameCenterSupported && player != nullptr && player->IsUnderage();
}

void GcLocalUser::LoadFriends()
{
    if (!GetAuthenticated())
    {
        InvokeGameCenterCallback("FriendsCallbackWrapper", 0);
        return;
    }
    GKGetLocalPlayerService()->LoadFriends([](const std::vector<std::string>& ids, bool error) {
        if (error)
            TriggerUsersCallback(true);
        else
            LoadUsers(ids, true);
    });
}
} // namespace GameCenter
