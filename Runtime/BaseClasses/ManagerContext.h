#pragma once

#include <cstddef>

class Object;
template <class T, size_t Align> class dynamic_array;

// The fixed table through which the engine reaches its managers: 17 global slots, then 5 level
// slots. Each slot's class is looked up by name at engine start; a class this player does not
// register leaves the slot's class ID at -1 and its pointer null. Main thread only.
struct ManagerContext
{
    enum
    {
        kPlayerSettings = 0,
        kInputManager = 1,
        kTagManager = 2,
        kAudioManager = 3,
        kScriptMapper = 4,
        kMonoManager = 5,
        kGraphicsSettings = 6,
        kTimeManager = 7,
        kDelayedCallManager = 8,
        kPhysicsManager = 9,
        kBuildSettings = 10,
        kQualitySettings = 11,
        kResourceManager = 12,
        kNetworkManager = 13,
        kMasterServerInterface = 14,
        kNavMeshAreas = 15,
        kPhysics2DSettings = 16,
        kGlobalManagerCount = 17,
        kSceneSettings = 17,
        kRenderSettings = 18,
        kHaloManager = 19,
        kLightmapSettings = 20,
        kNavMeshSettings = 21,
        kManagerCount = 22
    };

    Object* m_Managers[kManagerCount]; // null when absent
    int m_ManagerClassIDs[kManagerCount];

    // Sets every class ID to -1, then resolves each slot's class name through the class registry.
    void InitializeClasses();
    // The class name a slot is resolved by ("PlayerSettings" ... "NavMeshSettings").
    static const char* GetSlotClassName(int slot);
};

// Runs InitializeClasses on the context; once, at engine start, after the classes are registered.
void ManagerContextInitializeClasses();
ManagerContext& GetManagerContext();

// Slots are indexed without a range check; callers pass the slot constants. The first form is for
// managers that must exist, the second for those that may be missing; both return the slot.
Object* GetManagerFromContext(int slot);
Object* GetManagerPtrFromContext(int slot);
Object* GetGameManagerIfExists(int slot);
void SetManagerPtrInContext(int slot, Object* manager);
bool IsManagerContextAvailable(int slot);

// Appends, in slot order, the instance IDs of the managers in the context that derive from
// LevelGameManager; with onlyThoseWrittenForBuild, only those whose ShouldWriteForBuild is true.
void CollectLevelGameManagers(dynamic_array<int, 16>& out, bool onlyThoseWrittenForBuild);
// Destroys every level manager in the context (each clears its own slots while it goes).
void DestroyLevelManagers();

// The typed accessors of the slots. Each manager's own source file defines its pair with
// ORVEX_DEFINE_MANAGER_ACCESSORS, where the class is complete.
class PlayerSettings;
class InputManager;
class TagManager;
class AudioManager;
class ScriptMapper;
class MonoManager;
class GraphicsSettings;
class TimeManager;
class DelayedCallManager;
class PhysicsManager;
class BuildSettings;
class QualitySettings;
class ResourceManager;
class NetworkManager;
class MasterServerInterface;
class NavMeshAreas;
class Physics2DSettings;
class SceneSettings;
class RenderSettings;
class HaloManager;
class LightmapSettings;
class NavMeshSettings;

#define ORVEX_DECLARE_MANAGER_ACCESSORS(ClassName)                                                           \
    ClassName& Get##ClassName();                                                                             \
    ClassName* Get##ClassName##Ptr();
ORVEX_DECLARE_MANAGER_ACCESSORS(PlayerSettings)
ORVEX_DECLARE_MANAGER_ACCESSORS(InputManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(TagManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(AudioManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(ScriptMapper)
ORVEX_DECLARE_MANAGER_ACCESSORS(MonoManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(GraphicsSettings)
ORVEX_DECLARE_MANAGER_ACCESSORS(TimeManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(DelayedCallManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(PhysicsManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(BuildSettings)
ORVEX_DECLARE_MANAGER_ACCESSORS(QualitySettings)
ORVEX_DECLARE_MANAGER_ACCESSORS(ResourceManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(NetworkManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(MasterServerInterface)
ORVEX_DECLARE_MANAGER_ACCESSORS(NavMeshAreas)
ORVEX_DECLARE_MANAGER_ACCESSORS(Physics2DSettings)
ORVEX_DECLARE_MANAGER_ACCESSORS(SceneSettings)
ORVEX_DECLARE_MANAGER_ACCESSORS(RenderSettings)
ORVEX_DECLARE_MANAGER_ACCESSORS(HaloManager)
ORVEX_DECLARE_MANAGER_ACCESSORS(LightmapSettings)
ORVEX_DECLARE_MANAGER_ACCESSORS(NavMeshSettings)
#undef ORVEX_DECLARE_MANAGER_ACCESSORS

// In the manager's source file, e.g. ORVEX_DEFINE_MANAGER_ACCESSORS(TimeManager, kTimeManager):
// GetTimeManager() returns slot 7 cast to its class, GetTimeManagerPtr() the same or null.
#define ORVEX_DEFINE_MANAGER_ACCESSORS(ClassName, slot)                                                      \
    ClassName& Get##ClassName()                                                                              \
    {                                                                                                        \
        return *static_cast<ClassName*>(GetManagerFromContext(ManagerContext::slot));                        \
    }                                                                                                        \
    ClassName* Get##ClassName##Ptr()                                                                         \
    {                                                                                                        \
        return static_cast<ClassName*>(GetManagerPtrFromContext(ManagerContext::slot));                      \
    }
