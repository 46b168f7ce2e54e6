#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Misc/LoadLevelOperation.h"

#include <string>

class AwakeFromLoadQueue;
struct IndexList;
struct RendererCullData;

// Engine-wide events decoupled from their listeners: code that raises an event invokes its array;
// any module registers with it. Main thread only.
struct GlobalCallbacks
{
    typedef void (*LoadCallback)(const std::string& path, AwakeFromLoadQueue& queue,
                                 LoadLevelOperation::LoadingMode mode);
    typedef void (*CullingOutputReadyCallback)(const IndexList* visible, const RendererCullData* cullData);

    // End of a level load, after global illumination learns of the new scene and before the time
    // manager is told the load finished.
    CallbackArray didLoadLevel;
    CallbackArray didReloadMonoDomain; // not raised in the player
    // The world objects of a scene were destroyed; the game scene was unloaded.
    CallbackArray didUnloadScene;
    // Global data, level and additive level loads: after the managers are loaded and before the
    // loaded objects are woken...
    CallbackArrayBase<LoadCallback> afterLoadBeforeAwake;
    // ...and after they are woken.
    CallbackArrayBase<LoadCallback> afterLoadAfterAwake;
    CallbackArray cleanupAfterLoad;
    // Engine start without graphics, after the settings and input managers are loaded.
    CallbackArray initializedPreloadedPlugins;
    CallbackArray initializedEngineGraphics; // end of the graphics start-up
    CallbackArray playerQuit;                // first thing of the player's clean-up
    CallbackArray enterPlayModePostStart;    // not raised in the player
    CallbackArray exitPlayMode;              // not raised in the player
    // Scene culling once its output is ready, and shadow-caster culling.
    CallbackArrayBase<CullingOutputReadyCallback> afterCullingOutputReady;

    // The one instance, zero-filled before any static constructor runs.
    static GlobalCallbacks& Get();
};
