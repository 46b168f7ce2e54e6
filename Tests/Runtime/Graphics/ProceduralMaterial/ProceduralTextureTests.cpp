/*
 * Checks how a procedural texture picks its device format, uploads generated or baked pixels,
 * keeps a readable copy and is cloned. A recording device takes the place of the real one and
 * stores the arguments of each 2D upload, so tests can compare sizes, flags and formats. Generated
 * images come from Generate, which needs the texture's format settled first, and go in through
 * UploadSubstanceTexture. The device has to outlive the textures, which decides the order of the
 * tear-down.
 */
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Graphics/ProceduralMaterial/ProceduralTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Keeps each 2D upload and counts deletions; reads every byte it is told about.
class TextureUploadDevice : public RecordingGfxDevice
{
  public:
    struct Upload
    {
        int dataSize, width, height, format, mipCount;
        unsigned flags;
        std::vector<unsigned char> firstBytes;
        int colorSpace;
    };
    void UploadTexture2D(TextureID, TextureDimension, const unsigned char* data, int dataSize, int width, int height,
                         TextureFormat format, int mipCount, unsigned flags, TextureUsageMode,
                         TextureColorSpace colorSpace) override
    {
        unsigned sum = 0;
        for (int i = 0; i < dataSize; ++i)
            sum += data[i];
        (void)sum;
        // The first bytes are copied because the caller's buffer may be gone when the test looks
        // at them; the minimum keeps the copy inside an upload shorter than four bytes.
        uploads.push_back({dataSize, width, height, (int)format, mipCount, flags,
                           std::vector<unsigned char>(data, data + std::min(dataSize, 4)), (int)colorSpace});
    }
    // Nothing is freed; the count alone shows whether a texture was replaced or updated in place.
    void DeleteTexture(TextureID) override { ++deletes; }
    std::vector<Upload> uploads;
    int deletes = 0;
};

class ProceduralTextureTests : public ProceduralTestFixture
{
  protected:
    void TearDown() override
    {
        // The base class goes first, as destroying the textures may still call the device that the
        // next line destroys.
        ProceduralTestFixture::TearDown();
        DestroyGfxDevice();
    }
    TextureUploadDevice* InstallDevice()
    {
        // The pointer handed back is for looking at the records and must not be used after
        // TearDown has destroyed the device.
        TextureUploadDevice* device = ORVEX_NEW(TextureUploadDevice, kMemGfxDevice)();
        SetGfxDevice(device);
        return device;
    }
    // A generated image of w x h of the texture's device format, every byte its index.
    struct Generated
    {
        std::vector<unsigned char> pixels;
        // Points into the pixels above. Moving a Generated keeps the vector's buffer and so the
        // pointer, but a copy would still refer to the pixels of the object it was copied from.
        SubstanceTexture_ record;
    };
    static Generated Generate(const ProceduralTexture& texture, int w, int h, int mipmaps)
    {
        Generated made;
        // A count of 0 asks for the full chain. The buffer is sized for all its levels while the
        // record keeps the 0, so the upload has to work the count out itself.
        const int levels = mipmaps != 0 ? mipmaps : CalculateMipMapCount3D(w, h, 1);
        // The offset just past the last level is the size of the whole chain. For 4 x 4 in RGBA32
        // one level takes 64 bytes and the full three take 64 + 16 + 4 = 84.
        made.pixels.resize(CalculateMipMapOffset(w, h, texture.GetTextureFormat(), levels));
        // The value wraps after 255, so larger images repeat the pattern every 256 bytes.
        for (size_t i = 0; i < made.pixels.size(); ++i)
            made.pixels[i] = (unsigned char)i;
        made.record = SubstanceTexture_{made.pixels.data(), (unsigned short)w, (unsigned short)h, 0, 0,
                                        (unsigned char)mipmaps, 0};
        return made;
    }
};

TEST_F(ProceduralTextureTests, TheStoredFormatAndUsageChooseTheDeviceFormat)
{
    struct Case
    {
        int stored, usage; // "Format" in the file, "m_LightmapFormat"
        int format;        // read back
        int deviceFormat;
    };
    // Stored formats 0 to 3 are kept, while 7 and -1 fall back to 0. Usage 3 or 4 turns the DXT1
    // of format 2 into DXT5, but leaves RGBA32 as it is.
    const Case cases[] = {
        {0, 0, 0, kTexFormatDXT5}, {1, 0, 1, kTexFormatRGBA32}, {2, 0, 2, kTexFormatDXT1},
        {3, 0, 3, kTexFormatRGBA32}, {7, 0, 0, kTexFormatDXT5},  {-1, 0, 0, kTexFormatDXT5},
        {2, 3, 2, kTexFormatDXT5},   {2, 4, 2, kTexFormatDXT5},  {1, 3, 1, kTexFormatRGBA32},
    };
    for (const Case& c : cases)
    {
        // Packs both numbers into one for the failure message: stored 2 with usage 3 shows as 23.
        SCOPED_TRACE(c.stored * 10 + c.usage);
        // The stored integer is written raw through a texture that holds it before the clamp.
        ProceduralTexture* source = NewTexture();
        source->SetUsageMode((TextureUsageMode)c.usage);
        // Written before the marker is set, so these bytes keep the real mip count. Both writes
        // have the same layout, so an offset found in one is valid in the other.
        dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
        // "Format" follows m_Mipmaps; find it by writing a marker there.
        source->SetMipmapCountRequested(0x5A5A5A5A);
        const dynamic_array<UInt8> marked = WriteStreamed<false>(*source);
        size_t at = 0;
        // Steps of four are enough because the integer sought lies on a four-byte boundary.
        while (at + 4 <= marked.size() && memcmp(marked.data() + at, "\x5A\x5A\x5A\x5A", 4) != 0)
            at += 4;
        // Fails if the marker was not found, and makes sure the four bytes patched next lie inside
        // the buffer.
        ASSERT_LT(at + 8, bytes.size());
        memcpy(bytes.data() + at + 4, &c.stored, 4);
        ProceduralTexture* read = NewTexture();
        EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
        read->AwakeFromLoadThreaded();
        EXPECT_EQ(c.format, read->GetSubstanceFormat());
        EXPECT_EQ(c.deviceFormat, read->GetTextureFormat());
        EXPECT_EQ(c.usage, read->GetUsageMode());
    }
    ProceduralTexture* fresh = NewTexture();
    EXPECT_TRUE(fresh->GetAlphaSourceIsGrayscale());
    EXPECT_EQ(60, fresh->GetBakedParameters().textureFormat);
    EXPECT_FALSE(fresh->IsBaked());
}

TEST_F(ProceduralTextureTests, GeneratedPixelsUploadTheWholeChainAndReuseTheDeviceTexture)
{
    TextureUploadDevice* device = InstallDevice();
    ProceduralTexture* texture = NewTexture();
    texture->SetSubstanceFormat(1); // RGBA32
    // Settles the device format from the stored format and usage. Generate sizes its pixels by
    // that format, so this has to come before it.
    texture->FixNormalUsageAndFormatAtRuntime();

    Generated first = Generate(*texture, 256, 64, 0);
    texture->UploadSubstanceTexture(first.record);
    // The upload writes the count it worked out back into the record: 256 halves down to 1 in nine
    // levels, and the shorter side stays at 1 once it gets there.
    EXPECT_EQ(9, first.record.mipmapCount);
    ASSERT_EQ(1u, device->uploads.size());
    EXPECT_EQ(9, device->uploads[0].mipCount);
    EXPECT_EQ(2u, device->uploads[0].flags);
    EXPECT_EQ((int)first.pixels.size(), device->uploads[0].dataSize);
    EXPECT_EQ(0, device->deletes);
    EXPECT_EQ(256, texture->GetDataWidth());
    EXPECT_EQ(9, texture->CountMipmaps());
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_EQ(ProceduralTexture::kUploadGenerated, texture->GetUploadState());

    // The same size, chain and format: the device texture is updated in place.
    Generated same = Generate(*texture, 256, 64, 9);
    texture->UploadSubstanceTexture(same.record);
    // Flags of 0 mark an update in place; the 2 seen above and below goes with a newly made device
    // texture.
    EXPECT_EQ(0u, device->uploads.back().flags);
    EXPECT_EQ(0, device->deletes);
    // Any change: deleted first, then made anew.
    Generated smaller = Generate(*texture, 128, 64, 1);
    texture->UploadSubstanceTexture(smaller.record);
    EXPECT_EQ(2u, device->uploads.back().flags);
    EXPECT_EQ(1, device->deletes);
    EXPECT_FALSE(texture->HasMipMap());
    // Without a readable owner no copy stays behind.
    EXPECT_TRUE(texture->GetBakedData().empty());

    texture->Invalidate();
    EXPECT_EQ(0, texture->GetDataWidth());
    // Invalidate forgets the recorded size and format, so a later upload cannot take the old
    // device texture for a match.
    EXPECT_EQ(ProceduralTexture::kNoDeviceFormat, texture->GetDataFormat());
    texture->RemoveTexture();
    // One deletion came from the change of size, the second from the removal.
    EXPECT_EQ(2, device->deletes);
    EXPECT_EQ(ProceduralTexture::kUploadNothing, texture->GetUploadState());
}

// The colour space is asked for through a plain function pointer, so the answer has to be a
// function.
ColorSpace LinearSpace()
{
    return kLinearColorSpace;
}

TEST_F(ProceduralTextureTests, TheStoredColourSpaceGoesToTheDeviceOnlyInLinearSpace)
{
    TextureUploadDevice* device = InstallDevice();
    ProceduralTexture* texture = NewTexture();
    texture->SetStoredColorSpace((TextureColorSpace)1);
    texture->SetSubstanceFormat(1);
    texture->FixNormalUsageAndFormatAtRuntime();
    Generated gamma = Generate(*texture, 4, 4, 1);
    texture->UploadSubstanceTexture(gamma.record);
    SetActiveColorSpaceQuery(LinearSpace);
    Generated linear = Generate(*texture, 4, 4, 1);
    texture->UploadSubstanceTexture(linear.record);
    // The query is global and would carry over into later tests. It is reset before the first
    // ASSERT, which could leave the test early.
    SetActiveColorSpaceQuery(nullptr);
    ASSERT_EQ(2u, device->uploads.size());
    EXPECT_EQ(0, device->uploads[0].colorSpace);
    // The same texture and stored value give 0 without the query and 1 with it, so the choice is
    // made at each upload and not when the value is set.
    EXPECT_EQ(1, device->uploads[1].colorSpace);
}

TEST_F(ProceduralTextureTests, AReadableOwnerKeepsLevelZeroForGetPixels32)
{
    InstallDevice();
    ProceduralMaterial* owner = NewMaterial("Rock");
    ProceduralTexture* texture = NewTexture();
    // Listed as loading lists it, so the owner's destruction makes the texture forget it.
    owner->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    texture->SetOwner(owner);
    texture->SetOwner(NewMaterial("Other")); // the first owner stays
    EXPECT_EQ(owner, texture->GetOwner());
    texture->SetSubstanceFormat(0);
    texture->FixNormalUsageAndFormatAtRuntime();
    ColorRGBA32 pixels[16];
    // Format 0 gives a compressed device format, whose blocks cannot be handed out as single
    // pixels, so the call is refused before the readable flag matters.
    EXPECT_FALSE(texture->GetPixels32(0, 0, 4, 4, pixels));
    EXPECT_TRUE(Warned("Substance Rock should be set to RAW in order to use GetPixels32 on its texture outputs."));

    texture->SetSubstanceFormat(1);
    texture->FixNormalUsageAndFormatAtRuntime();
    // The format is now uncompressed, so the refusal comes from the owner, which is not marked
    // readable.
    EXPECT_FALSE(texture->GetPixels32(0, 0, 4, 4, pixels));
    EXPECT_TRUE(Warned("The isReadable property of Substance Rock should be set to true in order to use GetPixels32 on "
                       "its texture outputs."));

    // Has to be set before the upload, because the copy for reading is made from the pixels while
    // they are uploaded.
    owner->EnableFlag(kProcFlagReadable);
    Generated image = Generate(*texture, 4, 4, 0);
    texture->UploadSubstanceTexture(image.record);
    // Level zero alone: 4 * 4 pixels of 4 bytes are 64, although the uploaded chain has 84 bytes
    // and the parameters still give its three levels.
    ASSERT_EQ(64u, texture->GetBakedData().size());
    EXPECT_EQ(4, texture->GetBakedParameters().width);
    EXPECT_EQ(3, texture->GetBakedParameters().mipLevels);
    EXPECT_EQ(kTexFormatRGBA32, texture->GetBakedParameters().textureFormat);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 4, 4, pixels));
    EXPECT_EQ(0, memcmp(pixels, image.pixels.data(), 64));

    // A smaller buffer gets no more than it holds.
    ColorRGBA32 small[5];
    // Fills the buffer with a value the image does not contain, so a write into the fifth pixel
    // would be noticed.
    for (ColorRGBA32& pixel : small)
        pixel = ColorRGBA32(0xEE, 0xEE, 0xEE, 0xEE);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 2, 2, small));
    // A 2 x 2 request fills four pixels, 16 bytes, and they equal the first 16 bytes of the image:
    // its first row of four, not a square cut out of it.
    EXPECT_EQ(0, memcmp(small, image.pixels.data(), 16));
    EXPECT_EQ(0xEE, small[4].r);
}

TEST_F(ProceduralTextureTests, AtLoadTheTextureShowsThePlaceholderOrItsBakedPixelsOnce)
{
    TextureUploadDevice* device = InstallDevice();
    ProceduralTexture* waiting = NewTexture();
    waiting->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(1u, device->uploads.size());
    // A reference into the device's vector, good until the next recorded upload can move the
    // elements. The checks that use it all come before the baked texture is woken.
    const TextureUploadDevice::Upload& placeholder = device->uploads[0];
    EXPECT_EQ(1, placeholder.width);
    EXPECT_EQ(1, placeholder.height);
    EXPECT_EQ(kTexFormatARGB32, placeholder.format);
    EXPECT_EQ(1u, placeholder.flags);
    // In ARGB order this is full alpha, no red, no green and full blue.
    EXPECT_EQ((std::vector<unsigned char>{0xFF, 0x00, 0x00, 0xFF}), placeholder.firstBytes);
    EXPECT_EQ(ProceduralTexture::kUploadPlaceholder, waiting->GetUploadState());
    // Woken again, it keeps what it shows.
    waiting->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1u, device->uploads.size());

    ProceduralTexture* baked = NewTexture();
    baked->GetBakedData().assign(16, 0x7F);
    // 2 x 2 pixels of four bytes make up the 16 bytes assigned above; size and format have to
    // agree with the data, as the upload is described by them.
    baked->GetBakedParameters() = TextureParameters{2, 2, 1, kTexFormatRGBA32};
    EXPECT_TRUE(baked->IsBaked());
    baked->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(2u, device->uploads.size());
    EXPECT_EQ(2u, device->uploads[1].flags);
    EXPECT_EQ(16, device->uploads[1].dataSize);
    EXPECT_EQ(ProceduralTexture::kUploadBaked, baked->GetUploadState());
    // The baked pixels are released once the device has them, so they can be uploaded from memory
    // a single time.
    EXPECT_TRUE(baked->GetBakedData().empty());
    EXPECT_EQ(2, baked->GetDataWidth());
    // The device lost its textures: a texture not from a file has nothing to read back.
    baked->UnloadFromGfxDevice(false);
    baked->UploadToGfxDevice();
    // No third upload is recorded: the pixels are already released.
    EXPECT_EQ(2u, device->uploads.size());
}

TEST_F(ProceduralTextureTests, AClonedTextureSharesTheOutputAndRebindsItsOwner)
{
    ProceduralMaterial* source = NewMaterial("Rock");
    ProceduralTexture* texture = NewTexture();
    texture->SetName("Rock_Diffuse");
    // The two halves differ so that they can be told apart: the upper 32 bits, 7, read back as the
    // base UID and the lower, 9, as the texture's UID.
    texture->SetSubstanceTextureUID(0x0000000700000009ull);
    texture->SetSubstanceAlphaSourceUID(0x0000000800000008ull);
    texture->SetType(2);
    texture->SetAlphaSource(5);
    texture->SetAlphaSourceIsInverted(true);
    texture->SetMipmapCountRequested(4);
    texture->SetSubstanceFormat(2);
    texture->SetUsageMode((TextureUsageMode)3);
    texture->FixNormalUsageAndFormatAtRuntime();
    source->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    texture->SetOwner(source);
    ProceduralMaterial* clone = NewMaterial("Rock (Clone)");
    ProceduralTexture* copy = texture->Clone(clone);
    ASSERT_NE(nullptr, copy);
    // Clone sets the owner but the test lists the copy itself, which ties it to the clone as
    // loading would.
    clone->GetTextures().push_back(PPtr<ProceduralTexture>(copy));
    EXPECT_EQ(clone, copy->GetOwner());
    EXPECT_EQ(clone->GetInstanceID(), copy->GetSubstanceMaterialPPtr().GetInstanceID());
    EXPECT_EQ(7u, copy->GetSubstanceBaseTextureUID());
    EXPECT_EQ(9u, copy->GetSubstanceTextureUID());
    EXPECT_EQ(8u, copy->GetSubstanceAlphaSourceUID());
    EXPECT_EQ(2, copy->GetType());
    EXPECT_EQ(5, copy->GetAlphaSource());
    EXPECT_TRUE(copy->GetAlphaSourceIsInverted());
    EXPECT_EQ(4, copy->GetMipmapCountRequested());
    // Format 2 alone would give DXT1; the DXT5 shows that the copy took over the usage together
    // with the format.
    EXPECT_EQ(kTexFormatDXT5, copy->GetTextureFormat());
    EXPECT_EQ(3, copy->GetUsageMode());
    EXPECT_STREQ("Rock_Diffuse", copy->GetName());
    // The settings are shared, the device texture is not: with a common ID, an upload to one would
    // change the other.
    EXPECT_NE(texture->GetTextureID(), copy->GetTextureID());
    EXPECT_EQ((unsigned)ProceduralTexture::kFlagRebindOwner, copy->GetRuntimeFlags() & ProceduralTexture::kFlagRebindOwner);
    copy->AwakeClone();
    // The flag marks a copy whose tie to its owner is still to be completed; AwakeClone does that
    // and clears it.
    EXPECT_EQ(0u, copy->GetRuntimeFlags() & ProceduralTexture::kFlagRebindOwner);
}
} // namespace
