/*
 * Owns the single table of managers and the functions that reach it. InitializeClasses fills in
 * the class ID of each slot by name, while SetManagerPtrInContext separately fills in the
 * pointers. The getters then read a slot directly, and the level manager functions scan the whole
 * table, picking entries by their actual class and not by slot number.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ManagerContextInline.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/dynamic_array.h"

// Zeroed at static construction: every pointer null. Named outside this file only by
// ManagerContextInline.h.
ManagerContext g_ManagerContext;

namespace
{
// The position is the slot number, so the order must match the enum in ManagerContext: entry 7,
// "TimeManager", belongs to kTimeManager. A swapped pair would give both slots the wrong class ID.
const char* const kManagerClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings",   "InputManager",      "TagManager",      "AudioManager",       "ScriptMapper",
    "MonoManager",      "GraphicsSettings",  "TimeManager",     "DelayedCallManager", "PhysicsManager",
    "BuildSettings",    "QualitySettings",   "ResourceManager", "NetworkManager",     "MasterServerInterface",
    "NavMeshAreas",     "Physics2DSettings", "SceneSettings",   "RenderSettings",     "HaloManager",
    "LightmapSettings", "NavMeshSettings",
};
} // namespace

void ManagerContext::InitializeClasses()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        m_ManagerClassIDs[slot] = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        m_ManagerClassIDs[slot] = Object::StringToClassID(kManagerClassNames[slot]);
}

const char* ManagerContext::GetSlotClassName(int slot)
{
    return kManagerClassNames[slot];
}

void ManagerContextInitializeClasses()
{
    g_ManagerContext.InitializeClasses();
}

ManagerContext& GetManagerContext()
{
    return g_ManagerContext;
}

Object* GetManagerFromContext(int slot)
{
    return GetManagerFromContextInline(slot);
}

Object* GetManagerPtrFromContext(int slot)
{
    return g_ManagerContext.m_Managers[slot];
}

Object* GetGameManagerIfExists(int slot)
{
    return g_ManagerContext.m_Managers[slot];
}

void SetManagerPtrInContext(int slot, Object* manager)
{
    g_ManagerContext.m_Managers[slot] = manager;
}

bool IsManagerContextAvailable(int slot)
{
    return g_ManagerContext.m_Managers[slot] != nullptr;
}

void CollectLevelGameManagers(dynamic_array<int, 16>& out, bool onlyThoseWrittenForBuild)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        Object* manager = g_ManagerContext.m_Managers[slot];
        // Empty slots are skipped before the class is asked for. The class test is also what makes
        // the cast to LevelGameManager below valid.
        if (manager == nullptr ||
            !Object::IsDerivedFromClassID(manager->GetClassID(), LevelGameManager::GetClassIDStatic()))
            continue;
        if (onlyThoseWrittenForBuild && !static_cast<LevelGameManager*>(manager)->ShouldWriteForBuild())
            continue;
        out.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelManagers()
{
    // The IDs are collected first because destroying managers clears slots of the table. Each ID
    // is turned into a pointer only at its turn, so no pointer is held across an earlier
    // destruction.
    dynamic_array<int> managers(kMemDynamicArray);
    CollectLevelGameManagers(managers, false);
    for (size_t i = 0; i < managers.size(); ++i)
    {
        // The map only: a manager that is not loaded is not read in to be destroyed.
        DestroyObjectHighLevel(Object::IDToPointer(managers[i]), false);
    }
}
