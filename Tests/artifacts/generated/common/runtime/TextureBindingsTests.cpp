#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/GraphicsBindingHooks.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <vector>

namespace
{
// What the texture layer would answer, recorded.
struct GraphicsCalls
{
    bool readable = true;
    std::vector<int> primitives; // begun, in order
    Object* active = nullptr;
    int width = 0, height = 0, depthFormat = -1;
};
GraphicsCalls s_Calls;

class TextureBindingsTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        ScriptingRuntimeTest::SetUp();
        s_Calls = GraphicsCalls();
        GraphicsBindingHooks& hooks = g_GraphicsBindingHooks;
        // Textures are stand-ins here: any object does as the native side.
        hooks.createTexture2D = [](int width, int, int, bool, bool) -> Object*
        { return width > 0 ? ProduceNew(28) : nullptr; };
        hooks.isTexture2DReadable = [](Object*) { return s_Calls.readable; };
        hooks.encodeToPNG = [](Object*, dynamic_array<UInt8>& bytes)
        {
            bytes.push_back(0x89);
            bytes.push_back('P');
            return true;
        };
        hooks.createRenderTexture = []() -> Object* { return ProduceNew(84); };
        hooks.setRenderTextureWidth = [](Object*, int width) { s_Calls.width = width; };
        hooks.setRenderTextureHeight = [](Object*, int height) { s_Calls.height = height; };
        hooks.setRenderTextureDepthFormat = [](Object*, int format) { s_Calls.depthFormat = format; };
        hooks.getActiveRenderTexture = []() { return s_Calls.active; };
        hooks.setActiveRenderTexture = [](Object* texture) { s_Calls.active = texture; };
        hooks.immediateBegin = [](int primitive) { s_Calls.primitives.push_back(primitive); };
    }
    void TearDown() override
    {
        g_GraphicsBindingHooks = GraphicsBindingHooks();
        ScriptingRuntimeTest::TearDown();
    }
    static std::string Call(const char* method, int argument)
    {
        return CallStaticForString("GraphicsSamples", method, {&argument});
    }
};

TEST_F(TextureBindingsTest, RefusedParametersAndUnreadablePixelsRaise)
{
    LoadedMonoManager();
    EXPECT_EQ("made", Call("Create", 4));
    EXPECT_EQ("Failed to create texture because of invalid parameters.", Call("Create", 0));
    EXPECT_EQ("89-50", CallStaticForString("GraphicsSamples", "Encode"));
    s_Calls.readable = false;
    EXPECT_EQ(
        "Texture '' is not readable, the texture memory can not be accessed from scripts. You can make the "
        "texture readable in the Texture Import Settings.",
        CallStaticForString("GraphicsSamples", "Encode"));
}

TEST_F(TextureBindingsTest, GLModesMapToTheDevicesPrimitivesAndOthersRaise)
{
    LoadedMonoManager();
    struct Case
    {
        int mode;      // the script's
        int primitive; // the device's; -1 raises
    } const cases[] = {{1, 3}, {4, 0}, {5, 1}, {7, 2}, {0, -1}, {3, -1}, {2, -1}};
    for (const Case& c : cases)
    {
        s_Calls.primitives.clear();
        const std::string result = Call("Begin", c.mode);
        if (c.primitive < 0)
        {
            EXPECT_EQ("Invalid mode for GL.Begin", result) << c.mode;
            EXPECT_TRUE(s_Calls.primitives.empty()) << c.mode;
        }
        else
            EXPECT_EQ(std::vector<int>{c.primitive}, s_Calls.primitives) << c.mode;
    }
}

TEST_F(TextureBindingsTest, RenderTexturesTakeTheirSidesAndBecomeTheActiveTarget)
{
    LoadedMonoManager();
    EXPECT_EQ("True True", CallStaticForString("GraphicsSamples", "SwitchTargets"));
    EXPECT_EQ(16, s_Calls.width);
    EXPECT_EQ(8, s_Calls.height);
    EXPECT_EQ(2, s_Calls.depthFormat); // 24 bits with stencil
}
} // namespace
