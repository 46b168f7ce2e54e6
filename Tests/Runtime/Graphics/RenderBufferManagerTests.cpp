/*
 * Tests the pool of temporary render textures, then the grab passes that draw their textures from
 * it. The pool tests request and release textures through one helper and judge reuse by comparing
 * pointers, creation counts and instance IDs. The grab tests extend the same fixture with a shader
 * pass context and a fake camera, then compare the copies recorded by the device with what the
 * pool has handed out. Settings that live in globals, such as the colour space query and the
 * camera hooks, are put back in teardown.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/Graphics/RenderTextureTestDevice.h"

#include <climits>
#include <string>

namespace
{
// The pool is created after the base fixture has a device and registered classes, and is removed
// before they go.
class RenderBufferManagerTest : public RenderTextureTestBase
{
  protected:
    void SetUp() override
    {
        RenderTextureTestBase::SetUp();
        RenderBufferManager::InitRenderBufferManager();
        m_Pool = GetRenderBufferManagerPtr();
    }
    void TearDown() override
    {
        // Cleanup also takes textures still handed out, so a test may end without releasing what
        // it got.
        m_Pool->Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        SetActiveColorSpaceQuery(nullptr);
        RenderTextureTestBase::TearDown();
    }
    // Depth is fixed at kDepthFormat24, so depth never causes a mismatch between two requests made
    // here. The colour format is a plain int to let tests pass format numbers directly.
    RenderTexture* Get(int width, int height, UInt32 flags = 0, int colorFormat = 0,
                       RenderTextureReadWrite readWrite = kRTReadWriteDefault, int samples = 1)
    {
        return m_Pool->GetTempBuffer(width, height, kDepthFormat24, (RenderTextureFormat)colorFormat, flags,
                                     readWrite, samples);
    }
    // Looks the texture up by ID because a pointer to a destroyed texture could not be examined.
    static bool IsAlive(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    RenderBufferManager* m_Pool = nullptr;
};

TEST_F(RenderBufferManagerTest, RequestsMakeNamedHiddenTexturesAndReuseTheLongestWaiting)
{
    RenderTexture* first = Get(256, 256);
    RenderTexture* second = Get(256, 256);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("TempBuffer 1 256x256", first->GetName());
    EXPECT_STREQ("TempBuffer 2 256x256", second->GetName());
    EXPECT_EQ(61, first->GetHideFlags());
    EXPECT_FALSE(first->IsCreated()); // surfaces come on first use
    // Released in the opposite order to creation, so the reuse below shows that waiting time
    // decides and not age or name.
    m_Pool->ReleaseTempBuffer(second);
    m_Pool->ReleaseTempBuffer(first);
    // Changed while the texture waits in the pool, to show that handing it out again restores the
    // sampling settings.
    first->SetWrapMode(kTexWrapRepeat);
    first->SetAnisoLevel(4);
    RenderTexture* again = Get(256, 256, kRTDisposableContents);
    EXPECT_EQ(second, again); // released first
    EXPECT_TRUE(again->m_DisposableContents);
    EXPECT_EQ(first, Get(256, 256));
    EXPECT_EQ(kTexWrapClamp, first->GetWrapMode());
    EXPECT_EQ(0, first->GetAnisoLevel());
    EXPECT_EQ(kTexFilterBilinear, first->GetFilterMode());
    // Four requests so far, but the last two were served by reuse.
    EXPECT_EQ(2, m_Pool->GetCreationCount());

    // Formats 7 and 9 are the device's defaults, 0 and 2 here.
    EXPECT_EQ(0, Get(64, 64, 0, 7)->GetColorFormat());
    EXPECT_EQ(2, Get(64, 64, 0, 9)->GetColorFormat());
}

// Each failed match differs from the released texture in one respect: height, flags, colour format
// or sample count. Those requests make new textures and leave rt waiting, so the exact request at
// the end still finds it.
TEST_F(RenderBufferManagerTest, ParametersMustMatchForReuse)
{
    RenderTexture* rt = Get(128, 128);
    m_Pool->ReleaseTempBuffer(rt);
    EXPECT_NE(rt, Get(128, 64));
    EXPECT_NE(rt, Get(128, 128, kRTDepthResolveTarget));
    EXPECT_NE(rt, Get(128, 128, 0, 2));
    EXPECT_NE(rt, Get(128, 128, 0, 0, kRTReadWriteDefault, 2));
    EXPECT_EQ(rt, Get(128, 128));
}

TEST_F(RenderBufferManagerTest, InvalidRequestsGiveNullAndViewportSidesFollowTheCamera)
{
    // Refused in turn: a sample count of 3, a cubemap with unequal sides, and a cubemap with a
    // side of 0.
    EXPECT_EQ(nullptr, Get(128, 128, 0, 0, kRTReadWriteDefault, 3));
    EXPECT_EQ(nullptr, Get(128, 64, kRTCubemap));
    EXPECT_EQ(nullptr, Get(0, 128, kRTCubemap));
    EXPECT_EQ(nullptr, Get(-2, -2)); // no current camera
    // A side of 0 means the whole viewport side and a negative one divides it: -2 turns 1024x768
    // into 512x384. Each side is worked out separately, so (0, 100) gives 1024x100. The base
    // fixture resets this hook in teardown.
    GetRenderTextureCameraHooks().getCurrentCameraViewport = [](RectT<int>& viewport)
    {
        viewport = RectT<int>(0, 0, 1024, 768);
        return true;
    };
    RenderTexture* half = Get(-2, -2);
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(512, half->GetWidth());
    EXPECT_EQ(384, half->GetHeight());
    RenderTexture* full = Get(0, 100);
    EXPECT_EQ(1024, full->GetWidth());
    EXPECT_EQ(100, full->GetHeight());
    // INT_MIN has no magnitude to divide by (UBSan reports the negation).
    EXPECT_EQ(nullptr, Get(INT_MIN, 64));
    EXPECT_EQ(nullptr, Get(64, INT_MIN));
    RenderTexture* cube = Get(64, 64, kRTCubemap);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());
}

TEST_F(RenderBufferManagerTest, ReleasedTexturesDieOnceOlderThanTheAge)
{
    RenderTexture* rt = Get(64, 64);
    const int id = rt->GetInstanceID();
    m_Pool->ReleaseTempBuffer(rt);
    // Each call ages a waiting texture by one. After 15 calls its age is 15, which is not over the
    // limit of 15, so it survives.
    for (int frame = 1; frame <= 15; ++frame)
        m_Pool->GarbageCollect(15);
    EXPECT_TRUE(IsAlive(id));
    m_Pool->GarbageCollect(15); // the 16th: age 16
    EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(0u, m_Pool->GetFreeCount());

    RenderTexture* waiting = Get(64, 64);
    RenderTexture* taken = Get(64, 64);
    const int waitingID = waiting->GetInstanceID();
    m_Pool->ReleaseTempBuffer(waiting);
    // With a limit of 0 a single collection is enough: the age becomes 1, which is already over.
    m_Pool->GarbageCollect(0);
    EXPECT_FALSE(IsAlive(waitingID));
    EXPECT_TRUE(IsAlive(taken->GetInstanceID())); // handed out: only Cleanup takes it
    m_Pool->Cleanup();
    EXPECT_EQ(0u, m_Pool->GetTakenCount());
}

TEST_F(RenderBufferManagerTest, ForeignOrTwiceReleasedTexturesAreReported)
{
    // Made directly and not through the pool, so the pool has no record of it.
    RenderTexture* own = NewRT(64, 64);
    s_Errors.clear();
    m_Pool->ReleaseTempBuffer(own);
    EXPECT_TRUE(
        LoggedErrorContaining("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    RenderTexture* rt = Get(64, 64);
    m_Pool->ReleaseTempBuffer(rt);
    s_Errors.clear();
    m_Pool->ReleaseTempBuffer(rt);
    // The repeated release logs one error and adds no second free entry; with two entries, two
    // later requests could be given the same texture.
    EXPECT_EQ(1u, s_Errors.size());
    EXPECT_EQ(1u, m_Pool->GetFreeCount());
    m_Pool->ReleaseTempBuffer(nullptr);
}

ColorSpace RBMLinearSpace()
{
    return kLinearColorSpace;
}
ColorSpace RBMGammaSpace()
{
    return kGammaColorSpace;
}

// In linear space a default request asks for sRGB, so a texture requested as kRTReadWriteLinear
// does not serve it. In gamma space an sRGB request yields a texture without sRGB, and the next
// identical request does not match that texture either.
TEST_F(RenderBufferManagerTest, ColourSpaceDecidesSRGBAndGammaSRGBRequestsNeverMatch)
{
    SetActiveColorSpaceQuery(RBMLinearSpace);
    RenderTexture* linear = Get(32, 32);
    EXPECT_TRUE(linear->GetSRGBReadWrite());
    RenderTexture* plain = Get(32, 32, 0, 0, kRTReadWriteLinear);
    m_Pool->ReleaseTempBuffer(plain);
    EXPECT_NE(plain, Get(32, 32));                       // wants sRGB
    EXPECT_FALSE(Get(32, 32, 0, 9)->GetSRGBReadWrite()); // never for the HDR format

    SetActiveColorSpaceQuery(RBMGammaSpace);
    RenderTexture* gamma = Get(16, 16, 0, 0, kRTReadWriteSRGB);
    EXPECT_FALSE(gamma->GetSRGBReadWrite());
    m_Pool->ReleaseTempBuffer(gamma);
    EXPECT_NE(gamma, Get(16, 16, 0, 0, kRTReadWriteSRGB)); // kept as the pool's rules give it
}

// Grab passes over the pool, with a camera standing in through the slots.
Rectf s_GrabCameraRect(0, 0, 320, 200);
bool s_GrabHDR = false;
// Only the size of the camera rectangle carries over to renderRect, whose origin stays at 0, 0.
// Returning true reports that there is a camera.
bool GrabTestCamera(Rectf& cameraRect, Rectf& renderRect, bool& hdr)
{
    cameraRect = s_GrabCameraRect;
    renderRect = Rectf(0, 0, s_GrabCameraRect.width, s_GrabCameraRect.height);
    hdr = s_GrabHDR;
    return true;
}

// The statics behind the fake camera are reset in SetUp, since one test switches HDR on and would
// otherwise affect the next.
class GrabPassTest : public RenderBufferManagerTest
{
  protected:
    void SetUp() override
    {
        RenderBufferManagerTest::SetUp();
        Glintwork::ShaderPassContextStaticInitialize();
        s_GrabCameraRect = Rectf(0, 0, 320, 200);
        s_GrabHDR = false;
        InstallGrabPasses();
    }
    void TearDown() override
    {
        // Must precede the base TearDown: the grab state returns its textures to the pool, which
        // has to exist still.
        ClearGrabPassFrameState();
        Glintwork::ShaderPassContextStaticDestroy();
        Glintwork::Pass::s_ApplyGrabPass = nullptr;
        RenderBufferManagerTest::TearDown();
    }
    static Glintwork::FastPropertyName Name(const char* text)
    {
        Glintwork::FastPropertyName name;
        name.Init(text);
        return name;
    }
    // Gives null both when the name has no entry and when the entry has no texture.
    static Texture* GlobalTexture(const char* name)
    {
        Glintwork::TexEnv* texEnv = Glintwork::g_SharedPassContext->m_Properties.FindTexEnv(Name(name));
        return texEnv != nullptr ? texEnv->GetTexture() : nullptr;
    }
    // A default-constructed name makes an unnamed grab, whose result is found under _GrabTexture.
    // The pass is expected to return null whether or not anything was grabbed.
    static void ApplyGrab(const Glintwork::FastPropertyName& name)
    {
        Glintwork::Pass pass(Glintwork::kPassGrab);
        pass.m_GrabTextureName = name;
        EXPECT_EQ(nullptr, pass.ApplyPass(0, nullptr, *Glintwork::g_SharedPassContext, nullptr, 0));
    }
};

// No getGrabCamera hook is set here, so the pass must stop before it takes a texture from the
// pool.
TEST_F(GrabPassTest, WithoutACameraNothingIsGrabbed)
{
    ApplyGrab(Glintwork::FastPropertyName());
    EXPECT_TRUE(m_Device->grabs.empty());
    EXPECT_EQ(0, m_Pool->GetCreationCount());
}

TEST_F(GrabPassTest, NamedGrabsCopyOncePerFrameAndUnnamedOnesEveryTime)
{
    GetRenderTextureCameraHooks().getGrabCamera = GrabTestCamera;
    const Glintwork::FastPropertyName background = Name("_Background");
    ApplyGrab(background);
    // The second grab under the same name finds this frame's copy, so the device still has one
    // grab recorded.
    ApplyGrab(background);
    ASSERT_EQ(1u, m_Device->grabs.size());
    RenderTexture* named = dynamic_cast<RenderTexture*>(GlobalTexture("_Background"));
    ASSERT_NE(nullptr, named);
    EXPECT_STREQ("GrabPass Temp", named->GetName());
    EXPECT_EQ(320, named->GetWidth());
    EXPECT_EQ(kTexFilterBilinear, named->GetFilterMode());
    EXPECT_EQ(kDepthFormat24, named->GetDepthFormat());
    EXPECT_EQ(0, named->GetColorFormat());

    ApplyGrab(Glintwork::FastPropertyName());
    ApplyGrab(Glintwork::FastPropertyName());
    // One named copy plus two unnamed ones.
    EXPECT_EQ(3u, m_Device->grabs.size());
    EXPECT_NE(nullptr, dynamic_cast<RenderTexture*>(GlobalTexture("_GrabTexture")));
    // The first unnamed texture went back before the second was taken: the same one came back.
    EXPECT_EQ(2, m_Pool->GetCreationCount());

    // Ends the frame: the named and the shared texture both return to the pool, hence none taken
    // and two free, and the name no longer counts as grabbed.
    ClearGrabPassFrameState();
    EXPECT_EQ(0u, m_Pool->GetTakenCount());
    EXPECT_EQ(2u, m_Pool->GetFreeCount());
    ApplyGrab(background);
    EXPECT_EQ(4u, m_Device->grabs.size()); // a new frame copies again
}

// The active texture is 512x256 and the camera 320x200, so the expected size can only have come
// from the active texture.
TEST_F(GrabPassTest, SizeFollowsTheActiveTextureAndFormatTheCamerasHDR)
{
    GetRenderTextureCameraHooks().getGrabCamera = GrabTestCamera;
    s_GrabHDR = true;
    RenderTexture* target = NewRT(512, 256);
    RenderTexture::SetActive(target);
    ApplyGrab(Glintwork::FastPropertyName());
    RenderTexture* grab = GetGrabPassState().sharedTexture;
    ASSERT_NE(nullptr, grab);
    EXPECT_EQ(512, grab->GetWidth());
    EXPECT_EQ(256, grab->GetHeight());
    EXPECT_EQ(2, grab->GetColorFormat()); // the device's HDR format
    RenderTexture::SetActive(nullptr);

    // The pool emptied as a whole: the grab state forgets its textures without returning them.
    m_Pool->Cleanup();
    // Has to follow Cleanup, which has just destroyed the textures the grab state points to. If
    // those pointers were kept, ClearGrabPassFrameState would try to release them to a pool that
    // no longer knows them, and the empty error list checks that it does not.
    Glintwork::Pass::DidClearAllTempRenderTextures();
    EXPECT_EQ(nullptr, GetGrabPassState().sharedTexture);
    s_Errors.clear();
    ClearGrabPassFrameState();
    EXPECT_TRUE(s_Errors.empty());
}
} // namespace
