/*
 * Exercises render textures against a test device that records what it is asked to do: memory
 * estimates, creation and refusal, multisample resolve, activation, serialization, sRGB writes and
 * the script entry points. A test sets up a texture through NewRT and its setters, since a created
 * texture refuses changes, then calls Create or lets SetActive do it, and compares what reached
 * m_Device. Device abilities come from gGraphicsCaps and have to be set before Create. Errors are
 * looked up in s_Errors, cleared beforehand so that an older message cannot satisfy a check. Tests
 * that switch SetEnabled or the colour space query put them back, because both are global.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/GraphicsScriptBindings.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Graphics/RenderTextureTestDevice.h"

#include <cstring>
#include <vector>

namespace
{
class RenderTextureTest : public RenderTextureTestBase
{
};

// The estimate needs no Create: it follows from the requested size, formats, dimension and
// samples. For 256 x 256 at 4 bytes, colour takes 262144 and depth format 2 the same, giving
// 524288; four samples multiply both parts to 2097152.
TEST_F(RenderTextureTest, MemoryEstimatesCountSamplesFacesAndDepthIn64Bits)
{
    struct Case
    {
        int side, colorFormat, depthFormat, dimension, samples; // request
        SInt64 bytes;                                           // GetRuntimeMemorySize64
    };
    // The last row is 67108864 pixels x 16 bytes x 8 samples = 8589934592, which a 32-bit product
    // would lose. Its first factor carries the LL suffix so that the expected value is itself
    // computed in 64 bits.
    const Case cases[] = {
        {256, 0, 2, kTexDim2D, 1, 524288},
        {256, 0, 2, kTexDim2D, 4, 2097152},
        {256, 0, 2, kTexDimCUBE, 1, 1835008},                // 6 x 262144 + 262144: depth not per face
        {8192, 11, 0, kTexDim2D, 8, 8192LL * 8192 * 16 * 8}, // beyond int
    };
    for (const Case& c : cases)
    {
        RenderTexture* rt = NewRT(c.side, c.side, c.colorFormat, c.depthFormat);
        rt->SetDimension((TextureDimension)c.dimension);
        rt->SetAntiAliasing(c.samples);
        EXPECT_EQ(c.bytes, rt->GetRuntimeMemorySize64()) << c.side << " " << c.samples;
        // The int version saturates at 0x7FFFFFFF instead of wrapping, so a huge texture never
        // reports a small or negative size.
        EXPECT_EQ(c.bytes > 0x7FFFFFFF ? 0x7FFFFFFF : (int)c.bytes, rt->GetRuntimeMemorySize());
    }
    // Spot checks of the table behind the estimates; index 21 is the last valid colour format, as
    // 22 is refused by SetColorFormat.
    EXPECT_EQ(4, kRenderTextureFormatBPP[0]);
    EXPECT_EQ(16, kRenderTextureFormatBPP[17]);
    EXPECT_EQ(4, kRenderTextureFormatBPP[21]);
}

TEST_F(RenderTextureTest, CreateMakesSurfacesAndRegistersTheirMemory)
{
    RenderTexture* rt = NewRT(256, 256);
    ASSERT_TRUE(rt->Create());
    // One colour and one depth surface: with a single sample there is no separate resolve surface,
    // and the colour surface carries the texture ID itself.
    ASSERT_EQ(2u, m_Device->surfaces.size());
    RTTestSurface* color = Surface(rt->GetColorSurfaceHandle());
    RTTestSurface* depth = Surface(rt->GetDepthSurfaceHandle());
    EXPECT_EQ(rt->GetTextureID(), color->textureID);
    EXPECT_EQ(1, color->samples);
    EXPECT_EQ(0x80u, color->flags);           // mips generated, nothing else
    EXPECT_FALSE(depth->textureID.IsValid()); // no FBO depth textures on this device
    EXPECT_EQ(0u, depth->flags);
    // The registered memory equals the estimate for the same 256 x 256 request, 262144 for each
    // surface. Release has to take the same amount off again, hence the check for 0 further down.
    EXPECT_EQ(524288, m_Device->GetRenderTextureMemory());
    EXPECT_TRUE(rt->Create()); // already created: nothing new
    EXPECT_EQ(2u, m_Device->surfaces.size());
    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_EQ(0, m_Device->GetRenderTextureMemory());
    EXPECT_EQ(2, m_Device->destroyed);

    // The released texture can be created again and reads the capabilities anew, so the same
    // object now gets a depth surface backed by its secondary texture ID.
    gGraphicsCaps.hasRenderTargetDepthTexture = true;
    ASSERT_TRUE(rt->Create());
    EXPECT_EQ(rt->GetSecondaryTextureID(), Surface(rt->GetDepthSurfaceHandle())->textureID);
    EXPECT_TRUE(rt->IsSecondaryTextureIDUsed());
    EXPECT_EQ(0, rt->GetAnisoLevel()); // a readable depth surface samples without anisotropy
}

TEST_F(RenderTextureTest, CreateRefusesWithTheDevicesReasons)
{
    // Each row breaks one requirement and names the message expected for it.
    struct Case
    {
        int width, height, dimension, colorFormat; // request
        const char* caps;                          // what the device lacks
        const char* message;
    };
    // The fourth row asks for a cube map in colour format 1, a depth format, and is refused with
    // the same message as a device without cube maps, although the capability is on. The 256 x 128
    // cube has two power of two sides and fails only because they differ.
    const Case cases[] = {
        {0, 256, kTexDim2D, 0, "", "RenderTexture.Create failed: width & height must be larger than 0"},
        {256, 128, kTexDimCUBE, 0, "",
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {256, 256, kTexDimCUBE, 0, "cube", "RenderTexture.Create failed: cubemap not supported."},
        {256, 256, kTexDimCUBE, 1, "", "RenderTexture.Create failed: cubemap not supported."},
        {3000, 3000, kTexDim2D, 0, "", "RenderTexture.Create failed: requested size is too large."},
        {100, 100, kTexDim2D, 0, "npot",
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {64, 64, kTexDim2D, 5, "format", "RenderTexture.Create failed: format unsupported."},
        {64, 64, kTexDim3D, 0, "", "RenderTexture.Create failed: volume texture not supported."},
    };
    for (const Case& c : cases)
    {
        // Every capability is written again in each pass, so what one row switches off cannot leak
        // into the next. An empty caps string matches none of the names and leaves all of them on.
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.hasRenderToCubemap = strcmp(c.caps, "cube") != 0;
        gGraphicsCaps.npotRT = strcmp(c.caps, "npot") != 0 ? 2 : 0;
        gGraphicsCaps.supportsRenderTextureFormat[5] = strcmp(c.caps, "format") != 0;
        RenderTexture* rt = NewRT(256, 256, c.colorFormat);
        // The size is set after NewRT so that bad values such as a width of 0 pass through the
        // setters, which accept them; it is Create that refuses.
        rt->SetWidth(c.width);
        rt->SetHeight(c.height);
        rt->SetDimension((TextureDimension)c.dimension);
        s_Errors.clear();
        EXPECT_FALSE(rt->Create()) << c.message;
        EXPECT_FALSE(rt->IsCreated());
        EXPECT_TRUE(LoggedErrorContaining(c.message)) << c.message;
    }
    // A refused Create must leave no surface behind, not even a colour surface without its depth.
    EXPECT_TRUE(m_Device->surfaces.empty());
}

// When the device finds a size too large, Create halves both sides and tries again, writing the
// reduced size back into the texture. 4096 x 4096 becomes 2048 x 2048 under a limit of 2048, so
// callers have to read the size again after Create.
TEST_F(RenderTextureTest, OversizedTexturesHalveUntilTheDeviceTakesThemAndARefusingDeviceFails)
{
    gGraphicsCaps.maxRenderTextureSize = 2048;
    RenderTexture* big = NewRT(4096, 4096);
    ASSERT_TRUE(big->Create());
    EXPECT_EQ(2048, big->GetWidth());
    EXPECT_EQ(2048, big->GetHeight());

    m_Device->refuseAll = true; // refuses every size, whatever the reason
    RenderTexture* rt = NewRT(256, 256);
    s_Errors.clear();
    EXPECT_FALSE(rt->Create());
    EXPECT_TRUE(LoggedErrorContaining("RenderTexture.Create failed: requested size is too large."));
    // The halving ends at 4: 256, 128, 64, 32, 16, 8, 4. The texture keeps that last size after
    // the failure, not the 256 it was asked for.
    EXPECT_EQ(4, rt->GetWidth());
}

// With several samples and no automatic resolve, rendering goes to a multisampled colour surface
// that cannot be sampled, and the texture ID belongs to a second surface with one sample. Depth
// has to match the colour surface's four samples, not the resolved one.
TEST_F(RenderTextureTest, MultisamplingWithoutAutoResolveRendersIntoASurfaceOfItsOwn)
{
    gGraphicsCaps.hasMultiSample = true;
    RenderTexture* rt = NewRT(256, 256);
    rt->SetAntiAliasing(4);
    ASSERT_TRUE(rt->Create());
    RTTestSurface* color = Surface(rt->GetColorSurfaceHandle());
    RTTestSurface* resolved = Surface(rt->GetResolvedColorSurfaceHandle());
    ASSERT_NE(nullptr, resolved);
    EXPECT_FALSE(color->textureID.IsValid());
    EXPECT_EQ(4, color->samples);
    EXPECT_EQ(rt->GetTextureID(), resolved->textureID);
    EXPECT_EQ(1, resolved->samples);
    EXPECT_EQ(4, Surface(rt->GetDepthSurfaceHandle())->samples);

    // Grabbing writes to the resolved surface, the one that backs the texture. The negative x is
    // cut off the width as well: from -10 with width 100, the part inside starts at 0 and is 90
    // wide.
    rt->GrabPixels(-10, 0, 100, 50);
    ASSERT_EQ(1u, m_Device->grabs.size());
    EXPECT_EQ(resolved, m_Device->grabs[0].color);
    EXPECT_EQ(0, m_Device->grabs[0].x);
    EXPECT_EQ(90, m_Device->grabs[0].width);
    EXPECT_EQ(50, m_Device->grabs[0].height);
    rt->GrabPixels(0, -5, 1000, 1000); // clamped to the texture
    EXPECT_EQ(256, m_Device->grabs[1].width);
    EXPECT_EQ(256, m_Device->grabs[1].height);
}

TEST_F(RenderTextureTest, NonPowerOfTwoSizesHaveNoMipChain)
{
    gGraphicsCaps.hasAutoMipMapGeneration = true;
    RenderTexture* npot = NewRT(100, 100);
    npot->SetMipMap(true);
    // The request for mips stays stored on the texture; only the surface is made without them.
    // Code that needs to know whether a chain exists cannot rely on GetMipMap alone.
    EXPECT_TRUE(npot->GetMipMap());
    ASSERT_TRUE(npot->Create());
    EXPECT_EQ(0u, Surface(npot->GetColorSurfaceHandle())->flags & 2u);
    RenderTexture* pot = NewRT(128, 128);
    pot->SetMipMap(true);
    ASSERT_TRUE(pot->Create());
    EXPECT_EQ(2u, Surface(pot->GetColorSurfaceHandle())->flags & 2u);
    // 128, 64, 32, 16, 8, 4, 2 and 1 make eight levels.
    EXPECT_EQ(8, pot->CountMipmaps());
}

// First the value checks on a texture not yet created, then the setters on a created one. In both
// parts a refused call logs its reason and leaves the stored value as it was.
TEST_F(RenderTextureTest, SettersRefuseCreatedTexturesAndInvalidValues)
{
    RenderTexture* rt = NewRT(64, 64);
    rt->SetColorFormat((RenderTextureFormat)7);
    EXPECT_EQ(0, rt->GetColorFormat()); // the device's default
    s_Errors.clear();
    // 22 is one past the last colour format and 3 one past the last depth format, so these are the
    // nearest invalid values.
    rt->SetColorFormat((RenderTextureFormat)22);
    rt->SetDepthFormat((DepthBufferFormat)3);
    EXPECT_TRUE(LoggedErrorContaining("Invalid RenderTextureFormat!"));
    EXPECT_TRUE(LoggedErrorContaining("Invalid DepthBufferFormat!"));
    EXPECT_EQ(0, rt->GetColorFormat());
    EXPECT_EQ(2, rt->GetDepthFormat());

    ASSERT_TRUE(rt->Create());
    struct Case
    {
        void (*set)(RenderTexture&);
        const char* message;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    // For SetAntiAliasing the value is judged before the created state: 3 is reported as invalid
    // even though the texture exists, while the valid 2 is refused for being too late.
    const Case cases[] = {
        {[](RenderTexture& t) { t.SetWidth(32); }, "Can't resize already created RenderTexture"},
        {[](RenderTexture& t) { t.SetAntiAliasing(3); }, "Invalid antiAliasing value (must be 1, 2, 4 or 8)"},
        {[](RenderTexture& t) { t.SetAntiAliasing(2); },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDepthFormat(kDepthFormatNone); },
         "Can't change depth format of already created RenderTexture"},
        {[](RenderTexture& t) { t.SetColorFormat((RenderTextureFormat)2); },
         "Can't change color format of already created RenderTexture"},
        {[](RenderTexture& t) { t.SetDimension(kTexDimCUBE); },
         "Setting dimension of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetSRGBReadWrite(false); },
         "Can't change sRGB mode of already created RenderTexture"},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        c.set(*rt);
        EXPECT_TRUE(LoggedErrorContaining(c.message)) << c.message;
    }
    // Had a setter logged its error and still stored the value, the texture would no longer
    // describe its surfaces; these checks rule that out.
    EXPECT_EQ(64, rt->GetWidth());
    EXPECT_EQ(1, rt->GetAntiAliasing());
    EXPECT_EQ(2, rt->GetDepthFormat());
    EXPECT_EQ(kTexDim2D, rt->GetDimension());
}

// SetActive translates its flags into a GfxRenderTargetSetup, and the texture is created on the
// way, as Create is not called here.
TEST_F(RenderTextureTest, SetActiveBuildsTheSetupFromItsFlags)
{
    m_Device->SetGLTextureCoords(true);
    RenderTexture* rt = NewRT(256, 128);
    struct Case
    {
        UInt32 flags;      // SetActive flags
        UInt32 setupFlags; // passed on
        UInt8 colorLoad, depthLoad;
        bool viewport;
    };
    // Flag 1 only suppresses the viewport. Flag 2 becomes setup flag 8. Flag 4 becomes setup flag
    // 1 with colour load action 2, and flag 8 becomes setup flag 2 with depth load action 2. The
    // two sets of bits differ, so one must not be passed on as the other.
    const Case cases[] = {
        {0, 0, 0, 0, true}, {1, 0, 0, 0, false}, {2, 8, 0, 0, true}, {4, 1, 2, 0, true}, {8, 2, 0, 2, true},
    };
    for (const Case& c : cases)
    {
        // Cleared in each pass so that an empty list means this call set no viewport.
        m_Device->viewports.clear();
        RenderTexture::SetActive(rt, 0, kCubeFaceUnknown, c.flags);
        const GfxRenderTargetSetup& setup = m_Device->targets.back();
        EXPECT_EQ(c.setupFlags, setup.flags) << c.flags;
        EXPECT_EQ(c.colorLoad, setup.colorLoadAction[0]) << c.flags;
        EXPECT_EQ(c.depthLoad, setup.depthLoadAction) << c.flags;
        EXPECT_EQ(c.viewport, !m_Device->viewports.empty()) << c.flags;
    }
    EXPECT_EQ(rt->GetColorSurfaceHandle(), m_Device->targets.back().color[0]);
    EXPECT_EQ(rt, RenderTexture::GetActive());
    EXPECT_EQ(RectT<int>(0, 0, 256, 128), m_Device->viewports.back());
    EXPECT_FALSE(m_Device->GetInvertProjectionMatrix()); // the OpenGL way: never flipped

    // The back buffer takes the rendering camera's rectangle, rounded.
    GetRenderTextureCameraHooks().getRenderingCameraPixelRect = [](Rectf& rect)
    {
        rect = Rectf(10.4f, 0.0f, 320.6f, 200.0f);
        return true;
    };
    // Without OpenGL texture coordinates, rendering into a texture flips the projection, and going
    // back to the back buffer has to undo that, or the screen would be drawn upside down.
    m_Device->SetGLTextureCoords(false);
    RenderTexture::SetActive(rt);
    EXPECT_TRUE(m_Device->GetInvertProjectionMatrix());
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(&m_BackColor, m_Device->targets.back().color[0].object);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    // From the hook's rectangle, 10.4 rounds to 10 and 320.6 to 321.
    EXPECT_EQ(RectT<int>(10, 0, 321, 200), m_Device->viewports.back());
    EXPECT_FALSE(m_Device->GetInvertProjectionMatrix());
}

// The resolve happens when a multisampled target is left, not when it is entered, which is why the
// count is still 0 after the first SetActive. Until then the texture that gets sampled lacks what
// was just rendered.
TEST_F(RenderTextureTest, AntiAliasedTargetsResolveWhenLeft)
{
    gGraphicsCaps.hasMultiSample = true;
    RenderTexture* msaa = NewRT(64, 64);
    msaa->SetAntiAliasing(2);
    RenderTexture::SetActive(msaa);
    EXPECT_EQ(0, m_Device->resolves);
    RenderTexture::SetActive(msaa, 0, kCubeFaceUnknown, 8); // same target, flag 8: resolves anyway
    EXPECT_EQ(1, m_Device->resolves);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(2, m_Device->resolves);
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureIsReportedAndReleaseAllReachesEveryListedTexture)
{
    RenderTexture* a = NewRT(64, 64);
    RenderTexture* b = NewRT(64, 64);
    EXPECT_EQ(2, RenderTexture::GetLiveRenderTextureCount());
    RenderTexture::SetActive(a);
    s_Errors.clear();
    // Releasing the active texture is an error, but it is carried out: the active texture falls
    // back to null, so no pointer to released surfaces remains.
    a->Release();
    EXPECT_TRUE(LoggedErrorContaining("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());

    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    RenderTexture::SetActive(b);
    s_Errors.clear();
    // The device's reset releases them through its slot, with the back buffer made current first.
    m_Device->CommonReloadResources(1);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_EQ(&m_BackColor, m_Device->targets.back().color[0].object);

    ASSERT_TRUE(a->Create());
    // Switching render textures off releases the existing ones, and SetActive then goes to the
    // back buffer instead of creating the texture again.
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(a->IsCreated());
    RenderTexture::SetActive(a);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_EQ(&m_BackColor, m_Device->targets.back().color[0].object);
    RenderTexture::SetEnabled(true);
    DestroySingleObject(b);
    EXPECT_EQ(1, RenderTexture::GetLiveRenderTextureCount());
}

// Pins the stored byte layout, then reads it back into a second texture. Reordering or resizing a
// field fails here even if writing and reading still agree with each other.
TEST_F(RenderTextureTest, SerializedFormRoundTripsWithItsLayout)
{
    RenderTexture* rt = NewRT(512, 128, 2, 1);
    rt->SetName("Target");
    rt->SetAntiAliasing(4);
    rt->SetGenerateMips(false);
    rt->SetFilterMode(2);
    dynamic_array<UInt8, 16> bytes(kMemTempAlloc);
    WriteObjectToVector(*rt, &bytes);
    // Name (4 + 6, aligned to 12), five ints, three bools aligned to 4, four settings words.
    ASSERT_EQ(12u + 20u + 4u + 16u, bytes.size());
    SInt32 words[5];
    memcpy(words, bytes.data() + 12, sizeof(words));
    EXPECT_EQ(512, words[0]);
    EXPECT_EQ(128, words[1]);
    EXPECT_EQ(4, words[2]);
    EXPECT_EQ(1, words[3]); // depth format before colour format
    EXPECT_EQ(2, words[4]);
    EXPECT_EQ(0, bytes[32]); // m_MipMap
    EXPECT_EQ(0, bytes[33]); // m_GenerateMips
    SInt32 filter;
    memcpy(&filter, bytes.data() + 36, 4);
    EXPECT_EQ(2, filter);

    RenderTexture* copy = CreateRenderTextureFromCode(kMemBaseObject);
    ReadObjectFromVector(copy, bytes);
    // The read only fills in the fields; the texture is used after this completing step.
    CompletedReadObjectFromVector(*copy);
    EXPECT_STREQ("Target", copy->GetName());
    EXPECT_EQ(512, copy->GetWidth());
    EXPECT_EQ(4, copy->GetAntiAliasing());
    EXPECT_EQ(2, copy->GetColorFormat());
    EXPECT_EQ(2, copy->GetFilterMode());

    // A stored colour format outside the table is refused, not used as an index.
    memset(bytes.data() + 28, 0x7F, 4);
    // The bytes from 28 to 31 are the fifth int, the colour format, now 0x7F7F7F7F. After the
    // refusal the copy holds format 0, not the 2 it had read before.
    s_Errors.clear();
    ReadObjectFromVector(copy, bytes);
    CompletedReadObjectFromVector(*copy);
    EXPECT_TRUE(LoggedErrorContaining("Invalid RenderTextureFormat!"));
    EXPECT_EQ(0, copy->GetColorFormat());
}

// Awakening repairs stored values that setters never saw. The height of 0 becomes 1, and repeat
// wrapping is written straight into the settings to stand for loaded data. The horizontal texel
// size is 1 / 100 = 0.01.
TEST_F(RenderTextureTest, AwakeningClampsTheStoredParameters)
{
    RenderTexture* rt = NewRT(100, 0, 1);
    rt->SetAntiAliasing(8);
    rt->GetSettings().m_WrapMode = kTexWrapRepeat;
    rt->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1, rt->GetHeight());
    EXPECT_EQ(kTexWrapClamp, rt->GetWrapMode()); // not a power of two, and a depth format
    EXPECT_FLOAT_EQ(0.01f, rt->GetTexelSizeX());
    m_Device->SetGLTextureCoords(true);
    rt->CorrectVerticalTexelSize(false);
    EXPECT_GT(rt->GetTexelSizeY(), 0.0f); // OpenGL texture coordinates: left alone
    // The sign of the vertical texel size tells a shader which way is up. The argument picks the
    // sign, true for positive, so calling with false and then true restores the value.
    m_Device->SetGLTextureCoords(false);
    rt->CorrectVerticalTexelSize(false);
    EXPECT_LT(rt->GetTexelSizeY(), 0.0f);
    rt->CorrectVerticalTexelSize(true);
    EXPECT_GT(rt->GetTexelSizeY(), 0.0f);
}

// Discards go in the order colour, resolve, depth, restore marks in the order colour, depth,
// resolve. The device's lists are compared element by element, so a change of order fails.
TEST_F(RenderTextureTest, DiscardsAndRestoreMarksReachEachSurfaceInOrder)
{
    gGraphicsCaps.hasMultiSample = true;
    RenderTexture* rt = NewRT(64, 64);
    rt->SetAntiAliasing(4);
    // Both overloads have to cope with a texture that has no surfaces yet.
    rt->DiscardContents();
    rt->DiscardContents(true, true);
    EXPECT_TRUE(m_Device->discarded.empty()) << "not created: nothing to discard";
    ASSERT_TRUE(rt->Create());
    RenderTexture* plain = NewRT(64, 64); // one sample: no resolve surface
    ASSERT_TRUE(plain->Create());
    // Taken after Create, since that is what makes the surfaces; a Release would leave these
    // pointers dangling.
    RenderSurfaceBase* color = rt->GetColorSurfaceHandle().object;
    RenderSurfaceBase* resolved = rt->GetResolvedColorSurfaceHandle().object;
    RenderSurfaceBase* depth = rt->GetDepthSurfaceHandle().object;
    ASSERT_NE(nullptr, resolved);

    typedef std::vector<RenderSurfaceBase*> Surfaces;
    typedef void (*Call)(RenderTexture * multisampled, RenderTexture * plain);
    struct Case
    {
        const char* what;
        Call call;
        bool restore;      // the restore marks, else the discards
        Surfaces expected; // in call order
    };
    // The callbacks take both textures as parameters because a lambda that captured them could not
    // convert to the function pointer type Call. In the last row the missing resolve surface is
    // still passed to the device, as null, so the expected list has three entries.
    const Case cases[] = {
        {"all",
         [](RenderTexture* t, RenderTexture*) { t->DiscardContents(); },
         false,
         {color, resolved, depth}},
        {"colour",
         [](RenderTexture* t, RenderTexture*) { t->DiscardContents(true, false); },
         false,
         {color, resolved}},
        {"depth", [](RenderTexture* t, RenderTexture*) { t->DiscardContents(false, true); }, false, {depth}},
        {"back buffer",
         [](RenderTexture*, RenderTexture*) { RenderTextureDiscardContents(nullptr, true, true); },
         false,
         {&m_BackColor, &m_BackDepth}},
        {"restore",
         [](RenderTexture* t, RenderTexture*) { t->MarkRestoreExpected(); },
         true,
         {color, depth, resolved}},
        {"restore without resolve",
         [](RenderTexture*, RenderTexture* p) { p->MarkRestoreExpected(); },
         true,
         {plain->GetColorSurfaceHandle().object, plain->GetDepthSurfaceHandle().object, nullptr}},
    };
    for (const Case& c : cases)
    {
        m_Device->discarded.clear();
        m_Device->restoreExpected.clear();
        c.call(rt, plain);
        EXPECT_EQ(c.expected, c.restore ? m_Device->restoreExpected : m_Device->discarded) << c.what;
        // The other list must stay empty: a discard must not mark a restore, nor a restore mark
        // drop contents.
        EXPECT_TRUE((c.restore ? m_Device->discarded : m_Device->restoreExpected).empty()) << c.what;
    }
}

// Stencil needs both the device's support and a 24-bit depth format; 16 bits or no depth buffer
// have none. A null texture stands for the back buffer.
TEST_F(RenderTextureTest, StencilFollowsTheDepthFormatOfTheTextureOrTheBackBuffer)
{
    struct Case
    {
        bool hasStencil;
        int depthFormat; // the texture's, or the back buffer's for a null texture
        bool texture;
        bool expected;
    };
    const Case cases[] = {
        {true, kDepthFormat24, true, true},    {true, kDepthFormat16, true, false},
        {true, kDepthFormatNone, true, false}, {false, kDepthFormat24, true, false},
        {true, kDepthFormat24, false, true},   {true, kDepthFormat16, false, false},
        {false, kDepthFormat24, false, false},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasStencil = c.hasStencil;
        // While a texture is tested the back buffer gets no depth, so a true answer can only come
        // from the texture's own format.
        m_Device->SetFramebufferDepth(c.texture ? kDepthFormatNone : (DepthBufferFormat)c.depthFormat);
        RenderTexture* rt = c.texture ? NewRT(16, 16, 0, c.depthFormat) : nullptr;
        EXPECT_EQ(c.expected, RenderTextureSupportsStencil(rt))
            << c.hasStencil << " " << c.depthFormat << " " << c.texture;
    }
}

ColorSpace s_RTColorSpace = kGammaColorSpace;
// The value sits outside the fixture because the query is a plain function without access to a
// test object.
ColorSpace QueryRTColorSpace()
{
    return s_RTColorSpace;
}

// The colour space counts twice: SetSRGBReadWrite keeps the request only in linear space and for a
// format other than the HDR one, and FindAndSetSRGBWrite sends what was kept. The back buffer has
// no setting of its own and writes sRGB whenever the space is linear.
TEST_F(RenderTextureTest, SRGBWritesOnlyInLinearSpaceAndForSRGBTargets)
{
    SetActiveColorSpaceQuery(QueryRTColorSpace);
    struct Case
    {
        ColorSpace space;
        bool requestSRGB; // SetSRGBReadWrite(true) on the texture
        int colorFormat;  // the device's default HDR format keeps linear writes
        bool texture;     // else the back buffer
        bool storedSRGB;  // what the texture keeps
        bool write;       // what FindAndSetSRGBWrite sends
    };
    const RenderTextureFormat hdr = m_Device->GetDefaultHDRRTFormat();
    const Case cases[] = {
        {kLinearColorSpace, true, 0, true, true, true},     {kLinearColorSpace, false, 0, true, false, false},
        {kLinearColorSpace, true, hdr, true, false, false}, {kGammaColorSpace, true, 0, true, false, false},
        {kLinearColorSpace, false, 0, false, false, true},  {kGammaColorSpace, false, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.space << " " << c.requestSRGB << " " << c.colorFormat << " " << c.texture);
        // Has to come before SetSRGBReadWrite, which asks for the colour space when it is called.
        s_RTColorSpace = c.space;
        RenderTexture* rt = nullptr;
        if (c.texture)
        {
            rt = NewRT(16, 16, c.colorFormat);
            rt->SetSRGBReadWrite(c.requestSRGB);
            EXPECT_EQ(c.storedSRGB, rt->GetSRGBReadWrite());
        }
        m_Device->srgbWrites.clear();
        RenderTexture::FindAndSetSRGBWrite(rt);
        // Comparing whole vectors also proves that exactly one write state was sent.
        EXPECT_EQ(std::vector<bool>{c.write}, m_Device->srgbWrites);
        if (rt != nullptr && c.storedSRGB)
        {
            // A created sRGB texture samples as sRGB and its surface is made with the sRGB flag.
            ASSERT_TRUE(rt->Create());
            EXPECT_EQ(kTexColorSpaceSRGB, rt->GetStoredColorSpace());
            EXPECT_NE(0u, Surface(rt->GetColorSurfaceHandle())->flags & 4u);
        }
    }
    SetActiveColorSpaceQuery(nullptr);
}

// Callers may use the answer without checking further: it is null for a null texture, for one that
// cannot be created and while render textures are switched off.
TEST_F(RenderTextureTest, EnsureCreatedAnswersOnlyATextureThatIsCreated)
{
    RenderTexture* good = NewRT(32, 32);
    RenderTexture* bad = NewRT(0, 32);
    EXPECT_EQ(nullptr, EnsureRenderTextureIsCreated(nullptr));
    EXPECT_EQ(good, EnsureRenderTextureIsCreated(good));
    EXPECT_TRUE(good->IsCreated());
    {
        LogCapture log;
        EXPECT_EQ(nullptr, EnsureRenderTextureIsCreated(bad));
        EXPECT_TRUE(log.Contains("width & height must be larger than 0"));
    }
    EXPECT_FALSE(bad->IsCreated());
    // Switched off, nothing is created and nothing answered.
    RenderTexture* later = NewRT(32, 32);
    RenderTexture::SetEnabled(false);
    EXPECT_EQ(nullptr, EnsureRenderTextureIsCreated(later));
    EXPECT_FALSE(later->IsCreated());
    RenderTexture::SetEnabled(true);
    EXPECT_EQ(later, EnsureRenderTextureIsCreated(later));
}

// The scripting API's render targets: the first colour buffer's texture becomes the active one.
class RTScriptTargetTest : public RenderTextureTestBase
{
  protected:
    // A surface with load and store actions waiting to be taken; all other fields are zero.
    RenderSurfaceBase MakeSurface(UInt8 load, UInt8 store, bool backBuffer = false)
    {
        RenderSurfaceBase surface = {};
        surface.loadAction = load;
        surface.storeAction = store;
        surface.backBuffer = backBuffer;
        return surface;
    }
};

TEST_F(RTScriptTargetTest, SimpleFormsTakePendingActionsOnce)
{
    RenderTexture* texture = NewRT(64, 64);
    const int id = texture->GetInstanceID();
    RenderSurfaceBase color = MakeSurface(1, 2), depth = MakeSurface(3, 4);
    // The buffers only point at the local surfaces, which therefore have to outlive the calls.
    const ScriptingRenderBuffer colorBuffer = {id, &color}, depthBuffer = {id, &depth};
    SetRenderTargetScript(colorBuffer, depthBuffer, 2, kCubeFacePY);
    ASSERT_EQ(1u, m_Device->targets.size());
    // This reference is good only until the next target is recorded, as the vector may then
    // reallocate; the checks after the second call use back() instead.
    const GfxRenderTargetSetup& setup = m_Device->targets[0];
    EXPECT_EQ(&color, setup.color[0].object);
    EXPECT_EQ(&depth, setup.depth.object);
    EXPECT_EQ(1, setup.colorLoadAction[0]);
    EXPECT_EQ(2, setup.colorStoreAction[0]);
    EXPECT_EQ(3, setup.depthLoadAction);
    EXPECT_EQ(4, setup.depthStoreAction);
    EXPECT_EQ(2, setup.mipLevel);
    EXPECT_EQ(kCubeFacePY, setup.cubemapFace);
    EXPECT_EQ(texture, RenderTexture::GetActive());
    // Taking the actions resets them to 0, so the next use of these surfaces does not repeat them.
    EXPECT_EQ(0, color.loadAction + color.storeAction + depth.loadAction + depth.storeAction);
    // The full form takes the low byte of its arguments.
    SetRenderTargetScript(colorBuffer, depthBuffer, 0, kCubeFaceUnknown, 0x105, 6, 7, 8);
    EXPECT_EQ(5, m_Device->targets.back().colorLoadAction[0]);
    EXPECT_EQ(8, m_Device->targets.back().depthStoreAction);
}

TEST_F(RTScriptTargetTest, TenColourBuffersSetEightTargets)
{
    const int id = NewRT(64, 64)->GetInstanceID();
    RenderSurfaceBase surfaces[10];
    ScriptingRenderBuffer buffers[10];
    for (int i = 0; i < 10; ++i)
    {
        surfaces[i] = MakeSurface((UInt8)(i + 1), 0);
        buffers[i] = {id, &surfaces[i]};
    }
    const ScriptingRenderBuffer depth = {id, nullptr};
    // Ten buffers are given and the setup takes eight. Slot 7 holds load action 8, and surface 8
    // keeps its pending 9 because it was never reached.
    SetRenderTargetScript(buffers, 10, depth, 0, kCubeFaceUnknown);
    ASSERT_EQ(1u, m_Device->targets.size());
    EXPECT_EQ(8, m_Device->targets[0].colorCount);
    EXPECT_EQ(8, m_Device->targets[0].colorLoadAction[7]);
    EXPECT_EQ(9, surfaces[8].loadAction); // beyond the eight: left alone
}

TEST_F(RTScriptTargetTest, MissingTextureBackBufferSurfaceAndDisabledTexturesUseTheBackBuffer)
{
    RenderSurfaceBase color = MakeSurface(0, 0);
    RenderTexture* destroyed = NewRT(64, 64);
    // The ID is read before the object goes away, giving a buffer that names a texture no longer
    // there.
    const int goneID = destroyed->GetInstanceID();
    DestroySingleObject(destroyed);
    const ScriptingRenderBuffer none = {0, nullptr};
    const ScriptingRenderBuffer gone = {goneID, &color};
    SetRenderTargetScript(gone, none, 3, kCubeFacePX);
    const int id = NewRT(64, 64)->GetInstanceID();
    const ScriptingRenderBuffer onBack = {id, &m_BackColor};
    SetRenderTargetScript(onBack, none, 3, kCubeFacePX);
    ASSERT_EQ(2u, m_Device->targets.size());
    // The mip level and face asked for a texture, so they are dropped along with it: level 3 and
    // the face become 0 and unknown.
    for (const GfxRenderTargetSetup& setup : m_Device->targets)
    {
        EXPECT_EQ(&m_BackColor, setup.color[0].object);
        EXPECT_EQ(&m_BackDepth, setup.depth.object);
        EXPECT_EQ(0, setup.mipLevel);
        EXPECT_EQ(kCubeFaceUnknown, setup.cubemapFace);
    }
    EXPECT_EQ(nullptr, RenderTexture::GetActive());

    RenderTexture::SetEnabled(false);
    GfxRenderTargetSetup setup;
    const int loads[1] = {1}, stores[1] = {2};
    const ScriptingRenderBuffer own = {id, &color};
    // Here the load and store actions passed in are dropped as well, since they were meant for the
    // texture's surfaces, but the requested face stays in the setup.
    CreateRenderTargetSetup(1, setup, &own, none, 1, kCubeFaceNZ, loads, stores, 3, 4);
    // Switched back on before the checks, as the setting is shared with the other tests.
    RenderTexture::SetEnabled(true);
    EXPECT_EQ(&m_BackColor, setup.color[0].object);
    EXPECT_EQ(0, setup.colorLoadAction[0] + setup.depthStoreAction);
    EXPECT_EQ(kCubeFaceNZ, setup.cubemapFace);
}
} // namespace
