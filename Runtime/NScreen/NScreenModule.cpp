/*
 * Ties one NScreenBridge to the engine's life cycle. Registration hands four functions to the
 * module manager. Initialization creates the bridge only when the command line has the option,
 * then hooks its update into the player loop and its shutdown into quit. The hooks are plain
 * functions that reach the bridge through s_Bridge, so cleanup clears that pointer before it tears
 * the object down.
 */
#include "Runtime/NScreen/NScreenModule.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/NScreen/NScreenBridge.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kNScreenBridgeHideFlags = 61;

NScreenBridge* s_Bridge = nullptr; // main thread

void UpdateBridge()
{
    if (s_Bridge != nullptr)
        s_Bridge->Update();
}

void ShutdownBridge()
{
    if (s_Bridge != nullptr)
        s_Bridge->Shutdown();
}
} // namespace

void RegisterModuleClasses_NScreen(ClassRegistrationContext&)
{
    RegisterClass_NScreenBridge();
}

void RegisterModuleICalls_NScreen() {}

void InitializeModule_NScreen()
{
    // Without the option nothing is created or hooked, and cleanup finds a null s_Bridge and
    // returns at once.
    if (!HasARGV("nscreenid"))
        return;
    const int n = StringToInt(GetFirstValueForARGV("nscreenid").c_str());
    NScreenBridge* bridge = ORVEX_NEW(NScreenBridge, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    // The object is built by hand, so it needs its instance id, defaults and awake call in this
    // order before it is used.
    Object::AllocateAndAssignInstanceID(bridge);
    bridge->Reset();
    bridge->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    bridge->SetHideFlags(kNScreenBridgeHideFlags);
    s_Bridge = bridge;
    // The result is not needed: a bridge without a block stays registered, and its Update does
    // nothing.
    bridge->InitClient(n);
    gPlayerLoopCallbacks.NScreenUpdate = UpdateBridge;
    GlobalCallbacks::Get().playerQuit.Register(ShutdownBridge);
}

void CleanupModule_NScreen()
{
    if (s_Bridge == nullptr)
        return;
    NScreenBridge* bridge = s_Bridge;
    // Cleared first, so a forwarder or GetNScreenBridge sees no bridge while it is being taken
    // down.
    s_Bridge = nullptr;
    bridge->Shutdown();
    // The frame and quit forwarders stay harmless without a bridge; the frame slot is given back.
    if (gPlayerLoopCallbacks.NScreenUpdate == UpdateBridge)
        gPlayerLoopCallbacks.NScreenUpdate = nullptr;
    GlobalCallbacks::Get().playerQuit.Unregister(ShutdownBridge);
    DestroySingleObject(bridge);
}

void RegisterModule_NScreen()
{
    ModuleManager& manager = ModuleManager::Get();
    manager.m_ModuleRegisterClasses.Register(RegisterModuleClasses_NScreen);
    manager.m_ModuleRegisterICalls.Register(RegisterModuleICalls_NScreen);
    manager.m_ModuleInitialize.Register(InitializeModule_NScreen);
    manager.m_ModuleCleanup.Register(CleanupModule_NScreen);
}

void InstallModule_NScreen()
{
    g_NScreenModuleRegistration = RegisterModule_NScreen;
}

NScreenBridge* GetNScreenBridge()
{
    return s_Bridge;
}
