#pragma once

// Game Center for scripts: requests go to the platform's social-service kit, whose completions
// run on its own threads; the notice that a request finished is queued and delivered on the main
// thread, one per frame, by ExecuteGameCenterCallbacks.

#include <string>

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
    // Tests: the kit's class appears or goes.
    void SetGameCenterSupported(bool supported) { m_GameCenterSupported = supported; }
    bool IsGameCenterSupported() const { return m_GameCenterSupported; }

  private:
    GcLocalUser();
    bool m_GameCenterSupported;
};
} // namespace GameCenter
