/*
 * Holds the player's pause and focus state and takes the player down at quit. State changes go out
 * as messages to all objects, and the focus message depends on the content's build version.
 * PlayerCleanup drives the quit: it first lets scripts answer through NotifyPlayerQuit, and only
 * an accepted quit goes on to release the loading thread, the input and, on request, the engine.
 * CleanupEngine finishes rendering before CleanupAllObjects destroys the objects in passes, then
 * frees the services those objects relied on. The order of these steps matters, because later
 * steps free what earlier ones still use.
 */
#include "Runtime/Misc/PlayerShutdown.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Interfaces/ITextRendering.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GISceneEvents.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Misc/BatchDeleteObjects.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ReportHardware.h"
#include "Runtime/Utilities/Word.h"

#include <vector>

namespace
{
// Tested as a bit, not a value: hide flags of 6 (4 + 2) match, flags of 3 (2 + 1) do not.
const int kDontSaveOnUnloadHideFlag = 4;

// Written by SetPlayerPause and also directly by PlayerCleanup, which changes it without messages
// or audio changes.
PlayerPause gPlayerPause = kPlayerRunning;
bool s_PlayerFocus = true;
// Kept apart from the result so that a negative answer is cached too and the version is compared
// once.
bool s_FocusEventSupportedComputed = false;
bool s_FocusEventSupported = false;

// The type tag has to describe T, since the receiver learns the payload's type from it; the
// callers here pair a bool with kMessageParameterBool.
template <class T> void SendToEveryone(MessageIdentifier& message, T value, int type)
{
    MessageData data;
    data.SetData(value, type);
    SendMessageToEveryone(message, data);
}

void SetAudioPause(bool pause)
{
    if (IAudio* audio = GetIAudio())
        audio->SetPause(pause);
}

bool IsGameManager(const Object& object)
{
    return Object::IsDerivedFromClassID(object.GetClassID(), GameManager::GetClassIDStatic());
}

bool IsDontSave(const Object& object)
{
    return (object.GetHideFlags() & kDontSaveOnUnloadHideFlag) != 0;
}

// One pass over a fresh list of the live objects: each is looked up again, so objects destroyed
// by an earlier step are skipped.
template <class Action> void ForEachLiveObject(int classID, Action action)
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(classID, &ids, true);
    for (int id : ids)
        if (Object* object = Object::IDToPointer(id))
            action(*object);
}

// Persistent objects are passed over whatever the argument; the flag decides only whether
// don't-save objects are passed over as well.
void DestroyGameObjects(bool sparePersistentAndDontSave)
{
    ForEachLiveObject(Orvex::GameObject::GetClassIDStatic(),
                      [&](Object& object)
                      {
                          if (object.IsPersistent() || (sparePersistentAndDontSave && IsDontSave(object)))
                              return;
                          DestroyObjectHighLevel(&object, true);
                      });
}
} // namespace

// A player that is merely pausing reports false here, since only the fully paused state counts as
// paused for scripts. Focus goes through SetPlayerFocus so that the version check applies to the
// first message too.
void PlayerInitState()
{
    SendToEveryone(kPlayerPause, gPlayerPause == kPlayerPaused, kMessageParameterBool);
    SetPlayerFocus(GetPlayerDisplay().GetFocus());
}

void SetPlayerPause(PlayerPause pause)
{
    // Pausing may become paused, but paused may not fall back to pausing: 1 to 2 passes, 2 to 1
    // returns here, 2 to 0 resumes.
    if (pause == gPlayerPause || (gPlayerPause == kPlayerPaused && pause == kPlayerPausing) ||
        GetBuildSettingsPtr() == nullptr)
        return;
    // Pausing and paused both stop audio and time; they differ in the cursor and the script
    // message below.
    SetAudioPause(pause != kPlayerRunning);
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(pause != kPlayerRunning);
    if (pause == kPlayerPaused)
    {
        GetPlayerDisplay().SetCursorInsideWindow(false);
        GetPlayerDisplay().SetAllowCursorLock(false);
    }
    else if (pause == kPlayerPausing)
    {
        // Stored here because this branch leaves before the message is sent.
        gPlayerPause = pause;
        return;
    }
    else
        GetPlayerInput().ResetInputAfterPause();
    // Stored before the message, so a script handler that leads back to GetPlayerPause reads the
    // new state.
    gPlayerPause = pause;
    SendToEveryone(kPlayerPause, pause == kPlayerPaused, kMessageParameterBool);
}

PlayerPause GetPlayerPause()
{
    return gPlayerPause;
}

void SetPausePlayerAudio(PlayerPause pause)
{
    SetAudioPause(pause != kPlayerRunning);
}

void SetPlayerFocus(bool focused)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return;
    // Recorded even for content too old to receive the focus message, so GetPlayerFocus stays
    // current.
    s_PlayerFocus = focused;
    if (!focused)
        GetPlayerInput().ResetInputAfterPause();
    if (!s_FocusEventSupportedComputed)
    {
        s_FocusEventSupportedComputed = true;
        // The comparison is strict: content built with exactly 2.6.1f3 gets no focus message.
        s_FocusEventSupported = (UInt32)settings->numericVersion > GetNumericVersion("2.6.1f3");
    }
    if (s_FocusEventSupported)
        SendToEveryone(kPlayerFocus, focused, kMessageParameterBool);
}

bool GetPlayerFocus()
{
    return s_PlayerFocus;
}

bool GetPlayerRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetPlayerRunInBackground(bool run)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Setting the value already held does nothing, so it does not resume a paused player either.
    if (settings == nullptr || settings->runInBackground == run)
        return;
    // Stored before resuming, because the resume message runs script code that may read the
    // setting.
    settings->runInBackground = run;
    if (run)
        SetPlayerPause(kPlayerRunning);
}

// The quit request is raised before the message and read after it, so a handler can cancel by
// clearing it in between. With no input manager there is nowhere to record a cancel, and the quit
// goes ahead.
bool NotifyPlayerQuit(bool forced)
{
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->m_ShouldQuit = true;
    SendMessageToEveryone(kPlayerQuit, MessageData());
    // A forced quit ignores the flag: handlers are still told, but clearing it has no effect.
    // Nothing above this point has been shut down, so a cancelled quit can return to normal
    // running.
    if (!forced && input != nullptr && !input->m_ShouldQuit)
        return false;
    if (IAudio* audio = GetIAudio())
        audio->StopVideoTextures();
    // The network managers say goodbye to their peers while the quit still goes ahead.
    for (int slot : {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface})
    {
        // The cast yields null for an empty slot as well as for an object that is not a
        // GameManager, so both are skipped.
        if (GameManager* manager = dynamic_cast<GameManager*>(GetManagerPtrFromContext(slot)))
            manager->NetworkOnApplicationQuit();
    }
    PlayerDisplay& display = GetPlayerDisplay();
    display.SetShowCursor(true);
    display.SetCursorInsideWindow(false);
    display.SetLockCursor(0);
    display.SetAllowCursorLock(false);
    StopPreloadManager();
    return true;
}

bool PlayerCleanup(bool cleanupEngine, bool forced)
{
    // Set directly rather than through SetPlayerPause, so scripts get the quit message without a
    // pause message before it.
    gPlayerPause = kPlayerPaused;
    if (!NotifyPlayerQuit(forced))
    {
        // A cancelled quit ends up running whatever the state was before, including when the
        // player was paused.
        gPlayerPause = kPlayerRunning;
        return false;
    }
    GlobalCallbacks::Get().playerQuit.Invoke();
    // The loading thread holds a managed-runtime attach: it goes before the runtime does.
    ReleasePreloadManager();
    GetPlayerInput().InputShutdown();
    // Without cleanupEngine the objects, device and managed runtime are left for process exit to
    // reclaim; the steps after this block run either way.
    if (cleanupEngine)
    {
        CleanupEngine();
        // The player exits right after: the runtime's own wait for its threads would only delay it.
        CleanupMono(true);
    }
    CleanupPersistentManager();
    GetHardwareInfoReporter().Shutdown();
    return true;
}

void CleanupEngine()
{
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    // Outstanding rendering is completed first, because the objects destroyed next may own
    // resources it still uses.
    if (device.IsCreated())
        device.FinishRendering();
    CleanupAllObjects(false);
    if (GetPlayerShaderServices().cleanupShaders != nullptr)
        GetPlayerShaderServices().cleanupShaders();
    MessageIdentifier::Cleanup();
    // Class data goes after the last object, since destroying an object still needs its class.
    Object::CleanupAllClasses();
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    modules.m_ModuleCleanup.Invoke();
    CleanupBatchDelete();
    if (GetPlayerRenderBufferServices().cleanup != nullptr)
        GetPlayerRenderBufferServices().cleanup();
    // The device outlives objects, shaders and render buffers, whose cleanup may release resources
    // through it.
    device.Destroy();
    DestroyJobQueue();
    PlayerDisplay& display = GetPlayerDisplay();
    display.CleanupCursors();
    display.ReleaseScreenManager();
    if (GetPlayerGUIServices().cleanup != nullptr)
        GetPlayerGUIServices().cleanup();
    // Comes last so that messages logged by the steps above still reach their handlers.
    ReleaseLogHandlers();
}

// Works by narrowing passes, each over a new list of what is still alive. Game objects go before
// loose objects, and managers go late because the destruction of other objects may call on them.
// Managers in slots 1 and up are deleted even when keep is set; the flag affects the other passes.
void CleanupAllObjects(bool keep)
{
    if (GISceneEvents* gi = GISceneEvents::Get())
        gi->Clear();
    // Scene objects first, then every other non-persistent game object.
    DestroyGameObjects(true);
    // The second pass takes the don't-save objects the first one left; persistent ones wait for
    // the unload passes below.
    DestroyGameObjects(false);

    // From here until the matching unlock no new objects may appear, otherwise a destructor could
    // create one behind a pass that has already taken its list.
    LockObjectCreation();
    // The game objects left (persistent ones) go with their components: freed one by one in ID
    // order, a component's cleanup would reach a game object or sibling already freed.
    ForEachLiveObject(Orvex::GameObject::GetClassIDStatic(),
                      [](Object& object)
                      {
                          if (!IsDontSave(object))
                              UnloadGameObjectAndComponents(static_cast<Orvex::GameObject&>(object));
                      });
    // Class ID 0 is the root class, so the list covers every kind of object. Managers and
    // don't-save objects are left for later passes.
    ForEachLiveObject(0,
                      [](Object& object)
                      {
                          if (!IsGameManager(object) && !IsDontSave(object))
                              delete_object_internal(&object);
                      });
    // With keep false this takes the don't-save game objects spared above; with keep true it
    // spares them again.
    ForEachLiveObject(Orvex::GameObject::GetClassIDStatic(),
                      [keep](Object& object)
                      {
                          if (!keep || !IsDontSave(object))
                              UnloadGameObjectAndComponents(static_cast<Orvex::GameObject&>(object));
                      });
    ForEachLiveObject(0,
                      [keep](Object& object)
                      {
                          if (IsGameManager(object))
                              return;
                          const int classID = object.GetClassID();
                          // These classes are deleted even when flagged don't-save and keep is
                          // set. With keep true, a don't-save object of another class survives,
                          // while a MonoScript with the same flag goes.
                          const bool alwaysDeleted = classID == kVudiDoverezorClassID ||
                                                     classID == kMonoScriptClassID ||
                                                     classID == kAssetBundleClassID;
                          if (keep && IsDontSave(object) && !alwaysDeleted)
                              return;
                          delete_object_internal(&object);
                      });
    // The managers in reverse slot order; the player settings in slot 0 go with the last pass.
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        // The tie to the file is cut while the object still exists, as the call needs its instance
        // ID.
        MakeObjectUnpersistent(manager->GetInstanceID(), kDestroyFromFile);
        delete_object_internal(manager);
        // Emptied at once, so managers deleted later in the loop find null here and not a freed
        // pointer.
        SetManagerPtrInContext(slot, nullptr);
    }
    // Read before the pass so that the object can be recognised by address when its turn comes.
    Object* playerSettings = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);
    ForEachLiveObject(0,
                      [keep, playerSettings](Object& object)
                      {
                          if (keep && IsDontSave(object))
                              return;
                          // Slot 0 is cleared with its object, so nothing reads a deleted player settings.
                          if (&object == playerSettings)
                              SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
                          delete_object_internal(&object);
                      });
    if (GetPlayerShaderServices().releaseAllMaterialsPropertySheets != nullptr)
        GetPlayerShaderServices().releaseAllMaterialsPropertySheets();
    FinishAllCaptureScreenshot();
    UnlockObjectCreation();
    // The cached text meshes went with the objects.
    if (TextRendering::ITextRendering* text = TextRendering::GetITextRendering())
        text->TMGenFlush();
    // The pool's own record of its textures; those kept above die here too.
    if (GetPlayerRenderBufferServices().cleanupTextures != nullptr)
        GetPlayerRenderBufferServices().cleanupTextures();
}
