/*
 * Checks that the graphics device and the resources built on it can be torn down and rebuilt in a
 * fixed order without losing the global shader state. The fixture starts a device, fills a fake
 * shader state with known values and installs hooks that append a step name to one shared list.
 * The hooks capture nothing and share their data through FakeEngine's static members. One test
 * compares the full step list and the restored state, then runs the two halves of a recreation
 * separately. The other checks that recreating skinned mesh resources triggers none of these
 * steps.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceRecreate.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <string>
#include <vector>

namespace
{
// The shader system's shared state as the hooks see it, and every step in order.
struct FakeEngine
{
    // Static data outlives a test, so SetUp clears the steps and sets the state values again.
    static std::vector<std::string> s_Steps;
    static UInt32 s_StateWord;
    static ShaderKeywordSet s_Keywords;
    static std::vector<std::pair<int, int>> s_GlobalTextures; // name, texture instance ID (0 = null)

    static void Step(const char* name) { s_Steps.push_back(name); }
};
std::vector<std::string> FakeEngine::s_Steps;
UInt32 FakeEngine::s_StateWord;
ShaderKeywordSet FakeEngine::s_Keywords;
std::vector<std::pair<int, int>> FakeEngine::s_GlobalTextures;

class GfxDeviceRecreateTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up before the device is created and torn down after it is
        // destroyed, so the device lives inside the GL test environment.
        GLTestFixture::SetUp();
        static const char* kArgs[] = {"player", "-batchmode", "-force-gfx-direct"};
        // The arguments must be in place before ParseGfxDeviceArgs runs, and parsing must come
        // before the device is created.
        SetupArgv(3, kArgs);
        ParseGfxDeviceArgs();
        ASSERT_TRUE(InitializeGfxDevice());
        FakeEngine::s_Steps.clear();
        // Nonzero on purpose: the destroy hook sets the word to 0, so reading 0x55 after a
        // recreation proves that it was saved and written back. The keyword bit works the same
        // way.
        FakeEngine::s_StateWord = 0x55;
        FakeEngine::s_Keywords.bits[1] = 0x80;
        FakeEngine::s_GlobalTextures = {{3, 900001}, {7, 900002}};

        GfxDeviceRecreationHooks hooks = {};
        hooks.getSharedPassState = [](UInt32& word, ShaderKeywordSet& keywords) {
            word = FakeEngine::s_StateWord;
            keywords = FakeEngine::s_Keywords;
        };
        hooks.setSharedPassState = [](UInt32 word, const ShaderKeywordSet& keywords) {
            FakeEngine::s_StateWord = word;
            FakeEngine::s_Keywords = keywords;
        };
        hooks.collectGlobalTextures = [](dynamic_array<SavedGlobalTexture>& out) {
            for (auto& t : FakeEngine::s_GlobalTextures)
            {
                SavedGlobalTexture saved;
                saved.name.index = t.first;
                saved.textureInstanceID = t.second;
                out.push_back(saved);
            }
        };
        hooks.setGlobalTexture = [](Glintwork::FastPropertyName name, Object* texture) {
            // Stores whether an object arrived, not its ID. An entry {3, 900001} whose ID finds no
            // object therefore comes back as {3, 0}.
            FakeEngine::s_GlobalTextures.push_back({name.index, texture != nullptr ? 1 : 0});
        };
        // Wipes the fake state, so what is there afterwards must come from the saved copy. The old
        // device must already be gone at this point.
        hooks.shaderPassContextStaticDestroy = [] {
            FakeEngine::Step("destroyPassContext");
            FakeEngine::s_StateWord = 0;
            FakeEngine::s_Keywords = ShaderKeywordSet();
            FakeEngine::s_GlobalTextures.clear();
            EXPECT_FALSE(IsGfxDevice());
        };
        hooks.shaderPassContextStaticInitialize = [] {
            FakeEngine::Step("initPassContext");
            // Together with the check in the destroy hook, this places the creation of the new
            // device between the two steps.
            EXPECT_TRUE(IsGfxDevice());
        };
        hooks.deleteAllShaders = [](std::vector<int>& list) {
            FakeEngine::Step("deleteShaders");
            // This list must come back unchanged in recreateAllShaders; a different one is logged
            // as "(?)" and fails the step comparison.
            list = {11, 12};
        };
        hooks.unloadDefaultShader = [] { FakeEngine::Step("unloadDefaultShader"); };
        hooks.loadDefaultShader = [] { FakeEngine::Step("loadDefaultShader"); };
        hooks.recreateAllShaders = [](const std::vector<int>& list) {
            FakeEngine::Step(list == std::vector<int>{11, 12} ? "recreateShaders(11,12)" : "recreateShaders(?)");
        };
        hooks.releaseAllMaterialsPropertySheets = [] { FakeEngine::Step("releaseSheets"); };
        hooks.unloadAllComputeBuffers = [] { FakeEngine::Step("unloadComputeBuffers"); };
        hooks.reloadAllComputeBuffers = [] { FakeEngine::Step("reloadComputeBuffers"); };
        hooks.releaseAllVertexFormats = [] { FakeEngine::Step("releaseVertexFormats"); };
        hooks.releaseSkyboxVertexBuffers = [] { FakeEngine::Step("releaseSkybox"); };
        hooks.reinitBuiltinTextures = [] { FakeEngine::Step("reinitBuiltinTextures"); };
        hooks.awakeRenderSettings = [] { FakeEngine::Step("awakeRenderSettings"); };
        SetGfxDeviceRecreationHooks(&hooks);

        GfxDeviceServiceHooks services = {};
        services.releaseAllRenderTextures = [] { FakeEngine::Step("releaseRenderTextures"); };
        services.reloadAllTextures = [](bool unload, bool load, bool force, bool) {
            // Turns the flags into a step name: unload with force and no load is "unloadTextures",
            // load without unload is "loadTextures". Other mixes give "?", which matches no
            // expected step. The fourth flag is ignored.
            FakeEngine::Step(unload && !load && force ? "unloadTextures" : !unload && load ? "loadTextures" : "?");
        };
        SetGfxDeviceServiceHooks(&services);

        // Two callbacks per list, so the test can tell that they run in the order of registration.
        GfxDevice::CleanupGfxDeviceResourcesCallbacks.Register(Cleanup1);
        GfxDevice::CleanupGfxDeviceResourcesCallbacks.Register(Cleanup2);
        GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register(Init1);
        GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register(Init2);
    }
    void TearDown() override
    {
        // Callbacks and hooks are removed before the device is destroyed, so this last destruction
        // does not run the fakes.
        GfxDevice::CleanupGfxDeviceResourcesCallbacks.Unregister(Cleanup1);
        GfxDevice::CleanupGfxDeviceResourcesCallbacks.Unregister(Cleanup2);
        GfxDevice::InitializeGfxDeviceResourcesCallbacks.Unregister(Init1);
        GfxDevice::InitializeGfxDeviceResourcesCallbacks.Unregister(Init2);
        SetGfxDeviceRecreationHooks(nullptr);
        SetGfxDeviceServiceHooks(nullptr);
        DestroyGfxDevice();
        GLTestFixture::TearDown();
        // The command line and threading mode are process-wide, so they are overwritten here to
        // keep later tests from inheriting the values set in SetUp.
        static const char* kNone[] = {"player"};
        SetupArgv(1, kNone);
        g_ForcedGfxThreadingMode = 3;
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    // Named functions rather than lambdas, because Unregister needs the same pointer that was
    // given to Register.
    static void Cleanup1() { FakeEngine::Step("cleanup1"); }
    static void Cleanup2() { FakeEngine::Step("cleanup2"); }
    static void Init1() { FakeEngine::Step("init1"); }
    static void Init2() { FakeEngine::Step("init2"); }
};

TEST_F(GfxDeviceRecreateTest, RecreationRunsEveryStepInOrderAndKeepsTheGlobalShaderState)
{
    RecreateGfxDevice();

    // Ten release steps come first, then the pass context is destroyed and set up again around the
    // new device, then eight steps rebuild. Textures load before the shaders are recreated, and
    // the registered init callbacks run last.
    const std::vector<std::string> expected = {
        "releaseRenderTextures", "unloadComputeBuffers", "deleteShaders", "unloadDefaultShader",
        "unloadTextures", "releaseVertexFormats", "releaseSkybox", "releaseSheets", "cleanup1", "cleanup2",
        "destroyPassContext", "initPassContext", "loadTextures", "loadDefaultShader", "recreateShaders(11,12)",
        "reloadComputeBuffers", "reinitBuiltinTextures", "awakeRenderSettings", "init1", "init2"};
    EXPECT_EQ(FakeEngine::s_Steps, expected);
    ASSERT_TRUE(IsGfxDevice());
    EXPECT_NE(gGraphicsCaps.maxTextureSize, 0) << "the capability record was filled again";
    EXPECT_EQ(FakeEngine::s_StateWord, 0x55u);
    EXPECT_EQ(FakeEngine::s_Keywords.bits[1], 0x80u);
    // Both names are set again, each with its texture (null here: the IDs name no live object).
    EXPECT_EQ(FakeEngine::s_GlobalTextures, (std::vector<std::pair<int, int>>{{3, 0}, {7, 0}}));
    // The saved list is emptied once restored, so the next recreation does not bring back old
    // names.
    EXPECT_TRUE(GetSavedGlobalProperties().textures.empty());

    // A second recreation saves afresh.
    FakeEngine::s_GlobalTextures = {{5, 900003}};
    // Calling the two halves separately lets the test look at the saved data in between. It holds
    // one entry, name 5, with nothing left of 3 and 7.
    CleanupAllGfxDeviceResources();
    EXPECT_EQ(GetSavedGlobalProperties().textures.size(), 1u);
    EXPECT_EQ(GetSavedGlobalProperties().textures[0].name.index, 5);
    EXPECT_TRUE(RecreateAllGfxDeviceResources());
    EXPECT_TRUE(GetSavedGlobalProperties().textures.empty());
}

TEST_F(GfxDeviceRecreateTest, SkinnedMeshRecreationLeavesEverythingElseAlone)
{
    // The address is kept to show that the same device object is still in use afterwards.
    GfxDevice* before = &GetGfxDevice();
    RecreateSkinnedMeshResources();
    EXPECT_TRUE(FakeEngine::s_Steps.empty());
    EXPECT_EQ(&GetGfxDevice(), before);
}
} // namespace
