// The terrain data, terrain, tree and terrain collider calls as scripts make them, on the real
// managed runtime.
#include "Runtime/Dynamics/Dynamics3/TerrainCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tree.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/TerrainModuleBindings.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kTerrainBindingsInstalled = (InstallTerrainModuleBindings(), InstallTerrainModule(), true);

// Each test calls a static method of the TerrainSamples script class with wrapped native objects
// and compares the string it returns, then often checks the native fields behind it. SetUp brings
// up the scripting runtime, the terrain module and a physics manager, and TearDown takes them down
// in the reverse order. Objects a test makes go on m_Made, so that they are gone before the
// managers they work with.
class TerrainBindingsTests : public ScriptComponentTest
{
  protected:
    // The terrain manager the module makes, and a physics manager for the terrain collider.
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        InitializeModule_Terrain();
        m_Physics = static_cast<PhysicsManager*>(
            Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        // The manager is put in its slot before it is woken, so it can already be found there
        // while it wakes.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Physics);
        m_Physics->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        // This comes first, while the physics manager and the terrain module still exist for
        // whatever the objects do on destruction. The order is that of creation, so a terrain data
        // goes before the terrain that uses it.
        for (Object* object : m_Made)
            DestroyObjectHighLevel(object, true);
        // The slot is cleared before the manager is destroyed, so the context never holds a
        // pointer to a dead object.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        DestroyObjectHighLevel(m_Physics, true);
        CleanupModule_Terrain();
        ScriptComponentTest::TearDown();
    }
    static std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("TerrainSamples", method, arguments);
    }
    // A terrain data made by a script, as its constructor makes it.
    TerrainData& NewData()
    {
        MonoObject* managed = CallStatic("TerrainSamples", "Create");
        // The script's constructor makes the native object; the pointer is read back out of the
        // managed wrapper. The native object is destroyed through m_Made.
        TerrainData* data = static_cast<TerrainData*>(ScriptingWrapperCachedPtr(managed));
        m_Made.push_back(data);
        return *data;
    }
    Terrain& NewTerrain(TerrainData& data)
    {
        Orvex::GameObject& go = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
        go.QueryComponentTransform()->SetPosition(Vector3f(5, 0, 0));
        Terrain& terrain = *go.QueryComponent<Terrain>();
        terrain.SetTerrainData(&data);
        // Only the game object is recorded, since its components go with it. Components a test
        // adds to it later need no entry of their own either.
        m_Made.push_back(&go);
        return terrain;
    }
    // Counts the entries whose whole text equals the given one, a longer message that merely
    // contains it being left out. The list is static, so no recording has to be passed in.
    static int Count(const std::string& text)
    {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const ConsoleRecording::Entry& entry : ConsoleRecording::s_Entries)
            count += entry.text == text;
        return count;
    }

    PhysicsManager* m_Physics = nullptr;
    // Destroyed by TearDown. A test that destroys one of these itself must take it off the list
    // first, or it would be destroyed twice.
    std::vector<Object*> m_Made;
};

// Created at 33 samples, woken as made from code; 0.5 reads back 0.5; regions out of bounds raise;
// [height, width]; a short array for the region raises and stores nothing.
TEST_F(TerrainBindingsTests, HeightsOfANewTerrainData)
{
    TerrainData& data = NewData();
    EXPECT_EQ(33, data.GetHeightmap().GetWidth());
    const std::string outOfBounds =
        "ArgumentException: Trying to access out-of-bounds terrain height information.";
    EXPECT_EQ(
        "33 33 33 | 0.5000 0.5000 | " + outOfBounds +
            " | 2 4 | "
            "ArgumentException: The heights array holds 10 values; a region of 4 x 4 needs 16. 0.5000 | " +
            outOfBounds,
        Call("Heights", {Scripting::ScriptingWrapperFor(&data)}));

    // The negative test comes before the instance's; the null array's before it too.
    TerrainData& gone = NewData();
    // Taken before the object is destroyed, as there is nothing to wrap afterwards.
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&gone);
    // Removes the entry NewData has just added for this object. It works only while that entry is
    // the last, so nothing else may be recorded in between.
    m_Made.pop_back();
    DestroyObjectHighLevel(&gone, true);
    EXPECT_EQ(outOfBounds + " | NullReferenceException:  | NullReferenceException: (null)",
              Call("DestroyedHeights", {wrapper}));
}

TEST_F(TerrainBindingsTests, PrototypeListsRoundTrip)
{
    TerrainData& data = NewData();
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    m_Made.push_back(texture);
    Orvex::GameObject& prefab = CreateGameObject("Prefab", "Transform", nullptr);
    m_Made.push_back(&prefab);
    data.GetDetailDatabase().m_DetailPrototypes.resize(1);
    // A value other than the default 1, so the check further down can tell a field that was
    // dropped from one that was kept.
    data.GetDetailDatabase().m_DetailPrototypes[0].lightmapFactor = 0.5f;
    data.GetDetailDatabase().m_DetailPrototypes[0].renderMode = 1;
    EXPECT_EQ(
        "2 True True 8 1 2 2 1 0 0.75 | NullReferenceException: Element 2 is null 2 | True 0.25 | 3 "
        "VertexLit False "
        "0.9765 True",
        Call("Prototypes", {Scripting::ScriptingWrapperFor(&data), Scripting::ScriptingWrapperFor(texture),
                            Scripting::ScriptingWrapperFor(&prefab)}));
    // The splat holds a reference, not a pointer, so the two are compared by instance ID.
    EXPECT_EQ(texture->GetInstanceID(), data.GetSplatDatabase().m_Splats[0].texture.GetInstanceID());
    // The light-map factor does not cross: written back, it is the engine's default.
    EXPECT_EQ(1.0f, data.GetDetailDatabase().m_DetailPrototypes[0].lightmapFactor);
    EXPECT_EQ(3.0f, data.GetDetailDatabase().m_DetailPrototypes[0].minWidth);
    EXPECT_TRUE(CheckTerrainRecordLayouts());
}

TEST_F(TerrainBindingsTests, TreesDetailsAndSplatMaps)
{
    TerrainData& data = NewData();
    NewTerrain(data);
    ConsoleRecording console;
    // The 70000 x 70000 region must be refused by its size: it has 4,900,000,000 cells, more than
    // 32 bits can count, where the product would wrap to 605,032,704.
    EXPECT_EQ("1 0.0000 2 | 0.2500 0.2500 0.5000 | 2 1 0.1000 | 64 64 64 3 5 0 ArgumentException: Invalid "
              "region for "
              "GetDetailLayer: -1 x 3 | 3 255 0 1 | 0 0 0 ArgumentException: Invalid argument for GetAlphaMaps "
              "ArgumentException: Invalid region for GetDetailLayer: 70000 x 70000 | 0.75 1",
              Call("Trees", {Scripting::ScriptingWrapperFor(&data)}));
    // The refused tree is reported exactly once; a repeated message would fail here too.
    EXPECT_EQ(1, Count("Cannot add tree instance: invalid prototype index 5"));
    EXPECT_EQ(16, data.GetDetailDatabase().m_PatchSamples);
    // A detail resolution of 64 with 16 samples to a patch gives 64 / 16 = 4 patches a side, 4 x 4
    // = 16 in all.
    EXPECT_EQ(16u, data.GetDetailDatabase().m_Patches.size());
}

TEST_F(TerrainBindingsTests, TerrainSettingsTreesAndColliders)
{
    // Without a terrain module nothing is active and nothing is made.
    ITerrainManager* manager = GetITerrainManager();
    // The manager is taken out only for this one call and put back before any terrain is made. The
    // check between is an EXPECT, so the manager is restored even when it fails.
    SetITerrainManager(nullptr);
    EXPECT_EQ("0 True True", Call("NoTerrains"));
    SetITerrainManager(manager);
    TerrainData& data = NewData();
    Terrain& terrain = NewTerrain(data);
    Orvex::GameObject& go = terrain.GetGameObject();
    Object* tree = AddComponent(go, "Tree", nullptr);
    // Stops the test here, because the tree is wrapped and cast below without another check.
    ASSERT_NE(nullptr, tree);
    TerrainCollider& collider = *static_cast<TerrainCollider*>(
        AddComponent(go, TerrainCollider::GetClassIDStatic(), nullptr, nullptr));
    EXPECT_EQ(
        "123 7 True 1 9 -1 3 | True 5 1 | True False | True True",
        Call("Settings", {Scripting::ScriptingWrapperFor(&terrain), Scripting::ScriptingWrapperFor(tree),
                          Scripting::ScriptingWrapperFor(&collider), Scripting::ScriptingWrapperFor(&data)}));
    // Read from the static light-map slot of the native terrain, to show that the script's value
    // arrived there.
    EXPECT_EQ(3, terrain.GetStoredLightmapIndex(Terrain::kStaticLightmap));
    EXPECT_EQ(1.0f, terrain.m_DetailObjectDensity);

    // The wind query follows the tree's asset reference while the asset lives.
    SpeedTreeWindAsset* asset = static_cast<SpeedTreeWindAsset*>(
        Object::Produce(SpeedTreeWindAsset::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    static_cast<Tree*>(tree)->SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(asset));
    EXPECT_EQ("True", Call("TreeWind", {Scripting::ScriptingWrapperFor(tree)}));
    // The tree keeps its reference, but it no longer leads to a live object, so the same query now
    // answers False.
    DestroyObjectHighLevel(asset, true);
    EXPECT_EQ("False", Call("TreeWind", {Scripting::ScriptingWrapperFor(tree)}));
}

// The terrain module registers Terrains (Terrain 45, Tree 3) before TerrainData (66); the terrain
// physics module the collider's two.
TEST_F(TerrainBindingsTests, TheUnitsRegisterTheirTablesInOrder)
{
    // Neighbouring calls of one class are folded into a run with a count. A class registered in
    // two separate stretches would give two runs and fail the comparison.
    std::vector<std::pair<std::string, int>> runs;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
    {
        const std::string type = call.name.substr(0, call.name.find("::"));
        // The names are compared whole, so TerrainData is not taken for Terrain. Calls of other
        // classes are skipped and do not break a run.
        if (type != "OrvexEngine.Terrain" && type != "OrvexEngine.Tree" &&
            type != "OrvexEngine.TerrainData" && type != "OrvexEngine.TerrainCollider")
            continue;
        // A new run starts at 0 because the line after it counts the current call.
        if (runs.empty() || runs.back().first != type)
            runs.push_back({type, 0});
        ++runs.back().second;
    }
    const std::vector<std::pair<std::string, int>> expected = {{"OrvexEngine.Terrain", 45},
                                                               {"OrvexEngine.Tree", 3},
                                                               {"OrvexEngine.TerrainData", 66},
                                                               {"OrvexEngine.TerrainCollider", 2}};
    // Order, names and counts are checked at once, so adding or removing a registered call of
    // these classes means changing the number above.
    EXPECT_EQ(expected, runs);
}
} // namespace
