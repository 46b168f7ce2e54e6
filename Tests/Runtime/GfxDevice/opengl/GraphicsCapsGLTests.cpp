/*
 * Checks how driver strings and limits turn into GraphicsCaps fields. The plain tests pass table
 * rows straight to the version parser, the SiS version adjustment and the driver workarounds,
 * without creating a device. The fixture tests create one and read the global gGraphicsCaps that
 * detection fills, two of them after overriding the strings GL reports. One environment variable
 * switches the workarounds off, so a test that sets it has to unset it again.
 */
#include "Runtime/GfxDevice/opengl/GraphicsCapsGL.h"

#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cstdlib>

namespace
{
// Sets an environment variable for one scope. The destructor unsets it whatever it held before, so
// no earlier value comes back. The name is kept as a bare pointer and must outlive the object, as
// a string literal does.
class ScopedEnv
{
  public:
    ScopedEnv(const char* name, const char* value)
        : m_Name(name)
    {
        setenv(name, value, 1);
    }
    ~ScopedEnv() { unsetenv(m_Name); }

  private:
    const char* m_Name;
};

class GraphicsCapsGLTest : public GLTestFixture
{
};

// A missing or non-numeric minor counts as zero, so "3 Foo" and "3.x" both give 30. A two-digit
// major gives three digits: 10 x 10 + 2 = 102.
TEST(GraphicsCapsGL, ParsesTheLeadingVersion)
{
    struct Case
    {
        const char* text;
        int version; // major x 10 + minor
    } cases[] = {{"2.1 NVIDIA-1.2", 21}, {"4.1 Metal", 41},
                 {"1.4.0", 14},          {"4.5 (Compatibility Profile) Mesa", 45},
                 {"3 Foo", 30},          {"3.x", 30},
                 {"OpenGL 4.1", 0},      {"", 0},
                 {nullptr, 0},           {"10.2", 102}};
    for (const Case& c : cases)
    {
        int major = -1, minor = -1;
        EXPECT_EQ(ParseGLVersion(c.text, &major, &minor), c.version) << (c.text ? c.text : "null");
    }
}

// The vendor has to be exactly SiS: 2.0 and 2.1 then drop to 1.1, while 1.4 stays, and "Intel SiS"
// keeps its 2.0. Setting the variable to "YES" stops the adjustment, but "no" does not.
TEST(GraphicsCapsGL, AdjustsTheVersionOfOldSiSDrivers)
{
    struct Case
    {
        const char* vendor;
        const char* renderer;
        int reported;
        const char* workaroundsOff; // value of the variable, or null for unset
        int expected;
    } cases[] = {
        {"SiS", "SiS 630/730", 20, nullptr, 11}, {"SiS", "Compatible VGA", 21, nullptr, 11},
        {"SiS", "SiS 630/730", 14, nullptr, 14}, {"Intel SiS", "SiS 630/730", 20, nullptr, 20},
        {"SiS", "SiS 630/730", 20, "YES", 20},   {"SiS", "SiS 630/730", 20, "no", 11},
    };
    for (const Case& c : cases)
    {
        if (c.workaroundsOff != nullptr)
            setenv("ORVEX_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS", c.workaroundsOff, 1);
        GraphicsCaps caps;
        caps.vendorString = c.vendor;
        caps.rendererString = c.renderer;
        // Splits 20 into 2 and 0. All three values are adjusted in place, and the parts must still
        // agree with the whole afterwards: 1 x 10 + 1 = 11.
        int version = c.reported, major = c.reported / 10, minor = c.reported % 10;
        caps.AdjustBuggyVersionGL(version, major, minor);
        EXPECT_EQ(version, c.expected) << c.vendor << " " << c.renderer;
        EXPECT_EQ(major * 10 + minor, c.expected);
        unsetenv("ORVEX_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    }
}

// The stencil result follows the reported size, not the reduced one: the GT 650M goes from 16384
// to 4096 and keeps stencil, while the NVIDIA row that reports 4096 loses it. The llvmpipe row
// shows the memory floor, 16 raised to 32.
TEST(GraphicsCapsGL, DriverWorkarounds)
{
    struct Case
    {
        const char* vendor;
        const char* renderer;
        int maxTextureSize;
        float vram;
        bool stencilAfter; // hasRenderTargetStencil
        int maxTextureAfter;
        float vramAfter;
    } cases[] = {
        {"NVIDIA Corporation", "GeForce", 4096, 256, false, 4096, 256},
        {"NVIDIA Corporation", "GeForce", 8192, 256, true, 8192, 256},
        {"NVIDIA Corporation", "NVIDIA GeForce GT 650M OpenGL Engine", 16384, 512, true, 4096, 512},
        {"Intel", "Intel GMA 950 OpenGL Engine", 2048, 64, false, 2048, 64},
        {"Mesa", "llvmpipe", 8192, 16, true, 8192, 32},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.vendorString = c.vendor;
        caps.rendererString = c.renderer;
        caps.isNVIDIA = caps.vendorString.find("NVIDIA") != std::string::npos;
        caps.hasRenderTargetStencil = true;
        caps.maxTextureSize = caps.maxRenderTextureSize = c.maxTextureSize;
        caps.videoMemoryMB = c.vram;
        // A new capture for each row keeps one row's warning from satisfying the check of the
        // next.
        ConsoleCapture console;
        caps.DetectDriverBugsGL(0);
        EXPECT_EQ(caps.hasRenderTargetStencil, c.stencilAfter) << c.renderer;
        EXPECT_EQ(caps.maxTextureSize, c.maxTextureAfter) << c.renderer;
        // The render texture limit keeps the reported value even where maxTextureSize is cut.
        EXPECT_EQ(caps.maxRenderTextureSize, c.maxTextureSize) << c.renderer;
        EXPECT_EQ(caps.videoMemoryMB, c.vramAfter) << c.renderer;
        EXPECT_TRUE(caps.workaroundsApplied);
        EXPECT_EQ(console.Text().find("GL: VRAM amount suspiciously low") != std::string::npos, c.vram < 32);
    }

    // Off: nothing changes, not even the memory floor.
    ScopedEnv off("ORVEX_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS", "Yes");
    GraphicsCaps caps;
    caps.videoMemoryMB = 16;
    ConsoleCapture console;
    caps.DetectDriverBugsGL(0);
    EXPECT_FALSE(caps.workaroundsApplied);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_NE(console.Text().find("GL: disabling graphics workarounds\n"), std::string::npos);
}

TEST_F(GraphicsCapsGLTest, DetectsLlvmpipe)
{
    // The capture has to start before the device is made, because the text checked below is logged
    // during creation.
    ConsoleCapture console;
    ASSERT_NE(MakeDevice(), nullptr);
    EXPECT_NE(console.Text().find("OpenGL:\n"), std::string::npos);
    EXPECT_NE(console.Text().find("    Renderer: llvmpipe"), std::string::npos);
    EXPECT_NE(console.Text().find("    VRAM:     64 MB\n"), std::string::npos);
    EXPECT_EQ(gGraphicsCaps.glVersion, 45);
    // Compares the first 15 characters, up to the driver's own "4.5"; what follows depends on the
    // installed driver.
    EXPECT_EQ(gGraphicsCaps.fixedVersionString.compare(0, 15, "OpenGL 4.5 [4.5"), 0);
    EXPECT_FALSE(gGraphicsCaps.hasAppleFence);
    EXPECT_TRUE(gGraphicsCaps.hasRenderToTexture);
    EXPECT_EQ(gGraphicsCaps.maxSamples, 4);
    EXPECT_EQ(gGraphicsCaps.shaderCaps, 30);
    EXPECT_TRUE(gGraphicsCaps.hasTwoSidedStencil);
    EXPECT_EQ(gGraphicsCaps.videoMemoryMB, 64.0f);
    EXPECT_EQ(gGraphicsCaps.driverLibraryString, gGraphicsCaps.driverVersionString);
    // Both deferred paths run on the software rasteriser: depth textures, packed depth-stencil
    // targets and four colour targets at once.
    gGraphicsCaps.SharedCapsPostInitialize();
    EXPECT_TRUE(gGraphicsCaps.hasRenderTargetStencil);
    EXPECT_GE(gGraphicsCaps.maxMRTs, 4);
    EXPECT_TRUE(gGraphicsCaps.hasPrePassRenderLoop);
    EXPECT_TRUE(gGraphicsCaps.hasDeferredShading);
    EXPECT_TRUE(QueryExtensionGL("GL_EXT_framebuffer_object"));
    // A prefix of a listed extension is not an extension.
    EXPECT_FALSE(QueryExtensionGL("GL_EXT_framebuffer"));
}

TEST_F(GraphicsCapsGLTest, OldVersionStringsEnableTheirCoreFeatures)
{
    // The overrides go in before MakeDevice, since detection reads the strings while the device is
    // created.
    gltest::OverrideString(GL_VERSION, "1.4.0 Test");
    gltest::OverrideString(GL_EXTENSIONS, "GL_ARB_texture_float GL_EXT_framebuffer_object");
    ASSERT_NE(MakeDevice(), nullptr);
    EXPECT_EQ(gGraphicsCaps.glVersion, 14);
    // The extension list above names none of these features, so they have to follow from version
    // 14.
    EXPECT_TRUE(gGraphicsCaps.hasMipLevelBias);
    EXPECT_TRUE(gGraphicsCaps.hasAutoMipMapGeneration);
    EXPECT_TRUE(gGraphicsCaps.has3DTexture);
    EXPECT_EQ(gGraphicsCaps.shaderCaps, 20);
    EXPECT_FALSE(gGraphicsCaps.hasTwoSidedStencil);
    // Float textures without the two-channel extension.
    for (int format : {6, 17, 20})
        EXPECT_TRUE(gGraphicsCaps.supportsTextureFormat[format]) << format;
    for (int format : {15, 16, 18, 19})
        EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[format]) << format;
}

TEST_F(GraphicsCapsGLTest, MissingDriverStringsReadAsEmpty)
{
    gltest::OverrideString(GL_VERSION, "");
    gltest::OverrideString(GL_VENDOR, "");
    gltest::OverrideString(GL_RENDERER, "");
    ASSERT_NE(MakeDevice(), nullptr);
    EXPECT_EQ(gGraphicsCaps.glVersion, 0);
    EXPECT_EQ(gGraphicsCaps.fixedVersionString, "OpenGL 0.0 []");
    EXPECT_EQ(gGraphicsCaps.rendererString, "");
}
} // namespace
