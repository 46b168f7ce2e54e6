/*
 * Checks that the texture allocator makes cube maps only, and that each is backed by an engine
 * Cubemap whose pixels the updater hands out face by face. The test follows one texture from
 * creation through its updater and instance ID to the Cubemap, then writes, uploads and releases
 * it.
 */
#include "Runtime/GI/Enlighten/GPUTextureAdapters.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <gtest/gtest.h>

void InstallGIClasses();

namespace
{
class GPUTextureAdaptersTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        InstallGIClasses();
        CameraSceneGLTest::SetUp();
    }
};
} // namespace

TEST_F(GPUTextureAdaptersTest, OnlyCubeMapsAreMadeAndReleasingOneDestroysItsTexture)
{
    OrvexGPUTextureAllocator allocator;
    const Enlighten::TextureFormat f = 7;
    EXPECT_EQ(nullptr, allocator.Create(64, 64, f));
    EXPECT_EQ(nullptr, allocator.CreateRenderable(64, 64, f));
    EXPECT_EQ(nullptr, allocator.Create3D(8, 8, 8, f));

    Enlighten::IGpuTexture* texture = allocator.CreateCubeMap(32, f);
    ASSERT_NE(nullptr, texture);
    Enlighten::IGpuTextureUpdater* updater = texture->GetUpdater();
    ASSERT_NE(nullptr, updater);
    // A row is 32 texels of 4 bytes, so 128 bytes; the sides 32, 16, 8, 4, 2 and 1 make six mip
    // levels.
    EXPECT_EQ(128, updater->GetRowPitch());
    EXPECT_EQ(6, updater->GetNumMipLevels());
    EXPECT_EQ(-1, updater->GetSlicePitch());
    EXPECT_TRUE(updater->IsFormat(f));
    EXPECT_FALSE(updater->IsFormat(4));

    // The ID is kept because it can still be looked up after the release, when the cube pointer
    // must no longer be used.
    const int id = static_cast<OrvexGPUCubeMapTextureUpdater*>(updater)->GetCubeMapInstanceID();
    Cubemap* cube = dynamic_cast<Cubemap*>(Object::IDToPointer(id));
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexFormatRGBA32, cube->GetTextureFormat());
    EXPECT_EQ(kTexUsageLightmapRGBM, cube->GetUsageMode());
    // The faces lie this many bytes apart in the cube's own memory, so a write through the
    // updater's pointer changes the Cubemap directly.
    const size_t imageBytes = (size_t)cube->GetSharedTextureData()->GetImageSize();
    UInt8* first = static_cast<UInt8*>(updater->GetCpuAccessiblePointer(0));
    ASSERT_NE(nullptr, first);
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(first + face * imageBytes, updater->GetCpuAccessiblePointer(face));
        EXPECT_EQ(cube->GetRawImageData(face), updater->GetCpuAccessiblePointer(face));
    }
    // The valid face indices are 0 to 5; the first one beyond gives null.
    EXPECT_EQ(nullptr, updater->GetCpuAccessiblePointer(6));

    // The kit writes a face and asks for the upload; the pixels stay readable.
    first[0] = 200;
    updater->Update();
    EXPECT_TRUE(cube->IsReadable());
    EXPECT_EQ(200, cube->GetRawImageData(0)[0]);

    texture->Release();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}
