#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Tests/Runtime/Graphics/RenderTextureTestDevice.h"

#include <string>

namespace
{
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
        m_Pool->Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        SetActiveColorSpaceQuery(nullptr);
        RenderTextureTestBase::TearDown();
    }
    RenderTexture* Get(int width, int height, UInt32 flags = 0, int colorFormat = 0,
                       RenderTextureReadWrite readWrite = kRTReadWriteDefault, int samples = 1)
    {
        return m_Pool->GetTempBuffer(width, height, kDepthFormat24, (RenderTextureFormat)colorFormat, flags,
                                     readWrite, samples);
    }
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
    m_Pool->ReleaseTempBuffer(second);
    m_Pool->ReleaseTempBuffer(first);
    first->SetWrapMode(kTexWrapRepeat);
    first->SetAnisoLevel(4);
    RenderTexture* again = Get(256, 256, kRTDisposableContents);
    EXPECT_EQ(second, again); // released first
    EXPECT_TRUE(again->m_DisposableContents);
    EXPECT_EQ(first, Get(256, 256));
    EXPECT_EQ(kTexWrapClamp, first->GetWrapMode());
    EXPECT_EQ(0, first->GetAnisoLevel());
    EXPECT_EQ(kTexFilterBilinear, first->GetFilterMode());
    EXPECT_EQ(2, m_Pool->GetCreationCount());

    // Formats 7 and 9 are the device's defaults, 0 and 2 here.
    EXPECT_EQ(0, Get(64, 64, 0, 7)->GetColorFormat());
    EXPECT_EQ(2, Get(64, 64, 0, 9)->GetColorFormat());
}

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
    EXPECT_EQ(nullptr, Get(128, 128, 0, 0, kRTReadWriteDefault, 3));
    EXPECT_EQ(nullptr, Get(128, 64, kRTCubemap));
    EXPECT_EQ(nullptr, Get(0, 128, kRTCubemap));
    EXPECT_EQ(nullptr, Get(-2, -2)); // no current camera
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
    RenderTexture* cube = Get(64, 64, kRTCubemap);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());
}

TEST_F(RenderBufferManagerTest, ReleasedTexturesDieOnceOlderThanTheAge)
{
    RenderTexture* rt = Get(64, 64);
    const int id = rt->GetInstanceID();
    m_Pool->ReleaseTempBuffer(rt);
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
    m_Pool->GarbageCollect(0);
    EXPECT_FALSE(IsAlive(waitingID));
    EXPECT_TRUE(IsAlive(taken->GetInstanceID())); // handed out: only Cleanup takes it
    m_Pool->Cleanup();
    EXPECT_EQ(0u, m_Pool->GetTakenCount());
}

TEST_F(RenderBufferManagerTest, ForeignOrTwiceReleasedTexturesAreReported)
{
    RenderTexture* own = NewRT(64, 64);
    s_Errors.clear();
    m_Pool->ReleaseTempBuffer(own);
    EXPECT_TRUE(
        LoggedErrorContaining("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    RenderTexture* rt = Get(64, 64);
    m_Pool->ReleaseTempBuffer(rt);
    s_Errors.clear();
    m_Pool->ReleaseTempBuffer(rt);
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

} // namespace
