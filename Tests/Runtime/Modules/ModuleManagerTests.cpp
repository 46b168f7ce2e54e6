/*
 * Checks that ModuleManager::Load() stores the functions of twelve modules in a fixed slot order,
 * and that it runs the init callbacks once. One macro list supplies both the function declarations
 * and the table of expected rows, so position in the list means slot number. Both tests use the
 * same process-wide manager, which loads once, so the callback test needs a process in which no
 * other test has loaded it.
 */
#include "Runtime/Modules/ModuleManager.h"

#include "Runtime/Modules/ModuleRegistration.h"

#include <gtest/gtest.h>

// The order of this list is the expected slot order: UI is slot 0, Terrain slot 4 and Umbra slot
// 11. Moving a name changes what the first test demands, and adding one also means changing the
// counts of 12 below.
#define ORVEX_TEST_MODULES(X)                                                                                \
    X(UI)                                                                                                    \
    X(Animation) X(ParticleSystem) X(ParticlesLegacy) X(Terrain) X(NavMesh) X(TerrainPhysics)     \
        X(Physics) X(Physics2D) X(Audio) X(TextRendering) X(Umbra)

// The ## pastes the module's name onto each prefix, so UI yields RegisterModuleClasses_UI and its
// three companions.
#define ORVEX_DECLARE_MODULE_FUNCTIONS(Module)                                                               \
    void RegisterModuleClasses_##Module(ClassRegistrationContext&);                                          \
    void RegisterModuleICalls_##Module();                                                                    \
    void InitializeModule_##Module();                                                                        \
    void CleanupModule_##Module();
// Expanded outside the unnamed namespace, because the names must refer to the modules' own global
// functions; inside it, they would declare different, local ones.
ORVEX_TEST_MODULES(ORVEX_DECLARE_MODULE_FUNCTIONS)
void RegisterModule_UI();
void RegisterModule_Animation();
void RegisterModule_ParticleSystem();
void RegisterModule_ParticlesLegacy();
void RegisterModule_TextRendering();
void RegisterModule_Physics();
void RegisterModule_Physics2D();
void RegisterModule_NavMesh();
void RegisterModule_Terrain();
void RegisterModule_TerrainPhysics();
void RegisterModule_Umbra();
void RegisterModule_Audio();

namespace
{
// One module's four functions, as RegisterModule_ stores them.
struct ModuleFunctions
{
    const char* name;
    ModuleManager::ClassRegistrationFunc registerClasses;
    void (*registerICalls)();
    void (*initialize)();
    void (*cleanup)();
};
// #Module turns the name into the text shown when a comparison fails. The trailing comma separates
// the rows of the table below.
#define ORVEX_MODULE_ROW(Module)                                                                             \
    {#Module, RegisterModuleClasses_##Module, RegisterModuleICalls_##Module, InitializeModule_##Module,      \
     CleanupModule_##Module},
// The index of a row is the slot in which its four functions are expected.
const ModuleFunctions kModulesInOrder[] = {ORVEX_TEST_MODULES(ORVEX_MODULE_ROW)};

// Goes through all slots up to kMaxCallback instead of stopping at the first empty one, so an
// entry stored behind a gap is counted as well. Each comparison adds 0 or 1.
template <class F> int CountSet(const CallbackArrayBase<F>& array)
{
    int count = 0;
    for (int slot = 0; slot < CallbackArrayBase<F>::kMaxCallback; ++slot)
        count += array.GetCallback(slot) != nullptr;
    return count;
}

TEST(ModuleManagerTest, LoadRegistersEveryModuleOnceInModuleOrder)
{
    // The canvas, animator, particle, physics (with terrain physics), 2D physics, audio, text and
    // cameras libraries fill their slots before the manager loads, as the player does.
    g_UIModuleRegistration = RegisterModule_UI;
    // The pointers are assigned in a different order from the slots: audio is set fifth here but
    // belongs in slot 9. The order checked below must therefore come from the manager and not from
    // the order of assignment.
    g_AnimationModuleRegistration = RegisterModule_Animation;
    g_ParticleSystemModuleRegistration = RegisterModule_ParticleSystem;
    g_ParticlesLegacyModuleRegistration = RegisterModule_ParticlesLegacy;
    g_AudioModuleRegistration = RegisterModule_Audio;
    g_TextRenderingModuleRegistration = RegisterModule_TextRendering;
    g_PhysicsModuleRegistration = RegisterModule_Physics;
    g_TerrainPhysicsModuleRegistration = RegisterModule_TerrainPhysics;
    g_Physics2DModuleRegistration = RegisterModule_Physics2D;
    g_NavMeshModuleRegistration = RegisterModule_NavMesh;
    g_TerrainModuleRegistration = RegisterModule_Terrain;
    g_UmbraModuleRegistration = RegisterModule_Umbra;
    ModuleManager& manager = ModuleManager::Get();
    // The second call must not append anything; if it registered the modules again, the counts
    // below would be above 12.
    manager.Load();
    manager.Load();
    ASSERT_TRUE(manager.IsLoaded());
    EXPECT_EQ(&ModuleManager::Get(), &manager);

    // NScreen's slot is empty in this library's tests, so its module is left out.
    ASSERT_EQ(g_NScreenModuleRegistration, nullptr);
    // Twelve filled slots match the twelve names in the list. If NScreen's pointer were set, its
    // module would be expected here too, which is why the line above insists on null.
    EXPECT_EQ(CountSet(manager.m_ModuleRegisterClasses), 12);
    EXPECT_EQ(CountSet(manager.m_ModuleRegisterICalls), 12);
    EXPECT_EQ(CountSet(manager.m_ModuleInitialize), 12);
    EXPECT_EQ(CountSet(manager.m_ModuleCleanup), 12);
    // The counts alone would miss swapped modules, so each slot is compared with its row. In slot
    // 4, for example, all four arrays must hold Terrain's functions.
    for (int slot = 0; slot < 12; ++slot)
    {
        const ModuleFunctions& module = kModulesInOrder[slot];
        EXPECT_EQ(manager.m_ModuleRegisterClasses.GetCallback(slot), module.registerClasses) << module.name;
        EXPECT_EQ(manager.m_ModuleRegisterICalls.GetCallback(slot), module.registerICalls) << module.name;
        EXPECT_EQ(manager.m_ModuleInitialize.GetCallback(slot), module.initialize) << module.name;
        EXPECT_EQ(manager.m_ModuleCleanup.GetCallback(slot), module.cleanup) << module.name;
    }

    // Loading again changes nothing.
    manager.Load();
    EXPECT_EQ(CountSet(manager.m_ModuleRegisterICalls), 12);
}

// There is room for all 17 indices, so a seventeenth callback that did run would still be recorded
// within the array and then fail the count.
int s_InitCallbackOrder[17];
int s_InitCallbackCalls = 0;
ModuleManager* s_InitCallbackManager = nullptr;
// A callback receives nothing but the manager, so the index is built into the function as a
// template argument. Each instance is a separate function that notes its own place in the order of
// calls.
template <int kIndex> void RecordInitCallback(ModuleManager& manager)
{
    s_InitCallbackOrder[s_InitCallbackCalls++] = kIndex;
    s_InitCallbackManager = &manager;
}

TEST(ModuleManagerTest, InitCallbacksRunOnceInSlotOrderAndTheSeventeenthIsDropped)
{
    ModuleManager& manager = ModuleManager::Get();
    // The callbacks must be added before the first Load(). If the test above has already loaded
    // the manager in this process, they would come too late.
    if (manager.IsLoaded())
        GTEST_SKIP() << "needs a process in which the modules are not loaded yet";

    ModuleManager::InitCallback callbacks[17] = {
        RecordInitCallback<0>,  RecordInitCallback<1>,  RecordInitCallback<2>,  RecordInitCallback<3>,
        RecordInitCallback<4>,  RecordInitCallback<5>,  RecordInitCallback<6>,  RecordInitCallback<7>,
        RecordInitCallback<8>,  RecordInitCallback<9>,  RecordInitCallback<10>, RecordInitCallback<11>,
        RecordInitCallback<12>, RecordInitCallback<13>, RecordInitCallback<14>, RecordInitCallback<15>,
        RecordInitCallback<16>};
    // All 17 are offered, but 16 fit. Index 16 is the one to be dropped, which leaves 0 to 15 in
    // the record.
    for (ModuleManager::InitCallback callback : callbacks)
        manager.AddInitCallback(callback);

    // Two loads must still give 16 calls in total, because callbacks belong to the first load
    // alone.
    manager.Load();
    manager.Load();
    ASSERT_EQ(s_InitCallbackCalls, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s_InitCallbackOrder[i], i);
    EXPECT_EQ(s_InitCallbackManager, &manager);
    // The modules were registered before the callbacks ran.
    EXPECT_EQ(CountSet(manager.m_ModuleRegisterClasses), 12);
}
} // namespace
