/*
 * Checks a default GraphicsCaps, the flags that SharedCapsPostInitialize derives, the message of
 * CheckGPUSupported and the word search of FindGLExtension. The memory override and the graphics
 * device are process-wide, so the tests that set them also take them away again.
 */
#include "Runtime/Shaders/GraphicsCaps.h"

#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

namespace
{
TEST(GraphicsCaps, DefaultsAreConservative)
{
    const GraphicsCaps caps;
    EXPECT_EQ(20, caps.shaderCaps);
    EXPECT_EQ(16.0f, caps.videoMemoryMB);
    EXPECT_EQ(256, caps.maxTextureSize);
    EXPECT_EQ(128, caps.maxRenderTextureSize);
    EXPECT_EQ(8, caps.maxLights);
    EXPECT_EQ(4, caps.vertexStreamCapsMask);
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_TRUE(caps.hasNativeDepthTexture);
    EXPECT_FALSE(caps.hasMultiSample);
    for (int i = 0; i < GraphicsCaps::kTextureFormatCount; ++i)
        EXPECT_EQ(i <= 21, caps.supportsTextureFormat[i]) << i;
    for (int i = 0; i < GraphicsCaps::kRenderTextureFormatCount; ++i)
        EXPECT_EQ(i == 7 || i == 9, caps.supportsRenderTextureFormat[i]) << i;

    GraphicsCaps copy;
    GraphicsCaps changed;
    changed.rendererString = "Renderer";
    changed.maxMRTs = 4;
    copy = changed;
    EXPECT_EQ("Renderer", copy.rendererString);
    EXPECT_EQ(4, copy.maxMRTs);
}

// A record able to take the deferred paths, but for the memory.
GraphicsCaps DeferredCapable()
{
    // Starts from the defaults and switches on what the deferred paths need, so a case can take
    // one feature away and know what caused the result.
    GraphicsCaps caps;
    caps.shaderCaps = 30;
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[1] = true;
    caps.hasRenderTargetStencil = true;
    caps.hasTwoSidedStencil = true;
    caps.maxMRTs = 4;
    return caps;
}

TEST(GraphicsCaps, DeferredPathsNeedTheFeaturesAndEnoughMemory)
{
    struct Case
    {
        int memoryMB;  // physical memory reported (0 unknown)
        int maxMRTs;   // render targets at once
        bool prePass;  // expected hasPrePassRenderLoop
        bool deferred; // expected hasDeferredShading
    };
    // 450 MB is the lowest amount accepted, and an unknown amount counts as enough. Three render
    // targets still allow the pre-pass loop, while deferred shading needs four.
    const Case cases[] = {
        {449, 4, false, false},
        {450, 4, true, true},
        {0, 4, true, true},
        {4096, 3, true, false},
    };
    for (const Case& c : cases)
    {
        systeminfo::OverridePhysicalMemoryMB(c.memoryMB);
        GraphicsCaps caps = DeferredCapable();
        caps.maxMRTs = c.maxMRTs;
        caps.SharedCapsPostInitialize();
        EXPECT_EQ(c.prePass, caps.hasPrePassRenderLoop) << c.memoryMB;
        EXPECT_EQ(c.deferred, caps.hasDeferredShading) << c.memoryMB;
    }
    // The last case left 4096 MB in force, so the missing stencil feature alone decides.
    GraphicsCaps noStencil = DeferredCapable();
    noStencil.hasTwoSidedStencil = false;
    noStencil.SharedCapsPostInitialize();
    EXPECT_FALSE(noStencil.hasPrePassRenderLoop);
    // Ends the override, so that later tests do not see the 4096 MB of the last case; 0 is still a
    // valid answer for an unknown amount.
    systeminfo::OverridePhysicalMemoryMB(-1);
    EXPECT_GE(systeminfo::GetPhysicalMemoryMB(), 0);
}

TEST(GraphicsCaps, GPUSupportMessages)
{
    RecordingGfxDevice* device = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
    SetGfxDevice(device);
    struct Case
    {
        const char* renderer;
        int glVersion;
        const char* message;
    };
    // glVersion is ten times the version: 19 prints as 1.9, and 20 is the first accepted. GDI
    // Generic is refused even at 45, while GDIX shows that the leading letters alone do not cause
    // that.
    const Case cases[] = {
        {"GDI Generic", 45, "OpenGL drivers are required to run Orvex with the OpenGL renderer"},
        {"Mesa llvmpipe", 19, "OpenGL 2.0 is required. Your GPU (Mesa llvmpipe) only supports OpenGL 1.9"},
        {"Mesa llvmpipe", 20, ""},
        {"GDIX", 33, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.rendererString = c.renderer;
        caps.glVersion = c.glVersion;
        EXPECT_EQ(c.message, caps.CheckGPUSupported());
    }
    DestroyGfxDevice();
    GraphicsCaps noDevice;
    // Without a device the message is empty, even for a record that holds only defaults.
    EXPECT_EQ("", noDevice.CheckGPUSupported());
}

TEST(GraphicsCaps, ExtensionsMatchWholeWordsOnly)
{
    const char* list = "GL_ARB_a GL_EXT_texture GL_EXT_texture_filter GL_last";
    struct Case
    {
        const char* extensions;
        const char* name;
        bool found;
    };
    // A hit counts only when both of its ends fall on a word boundary. GL_ARB stops inside a word
    // and ARB_a starts inside one. GL_EXT_texture is also the start of a longer word, so finding
    // it there alone is not enough. A name with a space in it is refused although that text occurs
    // in the list.
    const Case cases[] = {
        {list, "GL_ARB_a", true},
        {list, "GL_last", true},
        {list, "GL_EXT_texture_filter", true},
        {list, "GL_EXT_texture", true},
        {"GL_EXT_texture_filter GL_x", "GL_EXT_texture", false},
        {list, "GL_ARB", false},
        {list, "ARB_a", false},
        {list, "", false},
        {list, "GL_ARB_a GL_EXT_texture", false},
        {nullptr, "GL_last", false},
        {list, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, FindGLExtension(c.extensions, c.name)) << (c.name ? c.name : "(null)");
}
} // namespace
