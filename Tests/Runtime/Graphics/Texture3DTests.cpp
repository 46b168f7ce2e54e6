/*
 * Checks the volume texture without a real graphics API: its size checks, mip chain layout, pixel
 * access, stored form and traffic to the device. A recording device notes uploads and deletions,
 * and the fixture installs it only in the tests that ask for it; the others work on the CPU buffer
 * alone. Most tests fill a volume with counting bytes, run one operation and compare buffer,
 * stored bytes or recorded uploads with values worked out by hand. Errors are collected in
 * s_Errors, which tests clear before a step whose messages they check.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Keeps the arguments of each volume upload, and reads every byte it is told about (a short
// buffer shows under the address sanitizer).
class VolumeUploadDevice : public RecordingGfxDevice
{
  public:
    // One recorded call. The pixel pointer is left out, so two uploads compare equal when size,
    // format, chain length and flags agree, even if the pixels differ.
    struct Upload
    {
        UInt32 texture;
        int dataSize, width, height, depth, format, mipCount;
        unsigned flags;
        bool operator==(const Upload& o) const
        {
            return texture == o.texture && dataSize == o.dataSize && width == o.width && height == o.height &&
                   depth == o.depth && format == o.format && mipCount == o.mipCount && flags == o.flags;
        }
    };
    void UploadTexture3D(TextureID texture, const unsigned char* data, int dataSize, int width, int height,
                         int depth, TextureFormat format, int mipCount, unsigned flags) override
    {
        unsigned sum = 0;
        for (int i = 0; i < dataSize; ++i)
            sum += data[i];
        (void)sum;
        uploads.push_back({texture.m_ID, dataSize, width, height, depth, (int)format, mipCount, flags});
    }
    // Counts calls only; a test tells from the count whether a volume gave up its device texture
    // or had none to give up.
    void DeleteTexture(TextureID) override { ++deletes; }
    std::vector<Upload> uploads;
    int deletes = 0;
};

class Texture3DTest : public RegisteredClassesTest
{
  protected:
    // The class is installed before the base fixture sets up its registered classes. The graphics
    // caps are global, so they are saved here and volume support is forced on, which makes the
    // results independent of the machine.
    void SetUp() override
    {
        InstallTexture3DClass();
        RegisteredClassesTest::SetUp();
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.has3DTexture = true;
    }
    // The base fixture is torn down while the device and the forced caps are still in place; only
    // then is the device destroyed and the saved caps put back.
    void TearDown() override
    {
        RegisteredClassesTest::TearDown();
        DestroyGfxDevice();
        gGraphicsCaps = m_SavedCaps;
        g_RegisterClassTexture3D = nullptr;
    }
    static Texture3D* NewVolume()
    {
        // Produced with an instance ID of its own.
        Texture3D* volume = static_cast<Texture3D*>(ProduceNew(117));
        volume->Reset();
        return volume;
    }
    // A volume whose bytes count up from 1.
    static Texture3D* NewCountingVolume(int w, int h, int d, TextureFormat format, bool mipMap)
    {
        // Byte i holds (i + 1) modulo 256, so byte 0 is 1 and byte 255 wraps to 0. Neighbouring
        // bytes always differ, which makes a shifted or swapped copy visible.
        Texture3D* volume = NewVolume();
        EXPECT_TRUE(volume->InitTexture(w, h, d, format, mipMap));
        for (size_t i = 0; i < volume->GetImageDataSize(); ++i)
            volume->GetImageDataPointer()[i] = (UInt8)(i + 1);
        return volume;
    }
    // Returns a copy, so a snapshot taken before an operation stays valid when the volume changes
    // or frees its buffer. A volume without data gives an empty vector.
    static std::vector<UInt8> Pixels(const Texture3D& volume)
    {
        const UInt8* data = volume.GetImageDataPointer();
        return data == nullptr ? std::vector<UInt8>()
                               : std::vector<UInt8>(data, data + volume.GetImageDataSize());
    }
    // The device is handed to SetGfxDevice and destroyed by DestroyGfxDevice in TearDown, so a
    // test must not delete the returned pointer or keep it beyond its own end.
    VolumeUploadDevice* InstallDevice()
    {
        VolumeUploadDevice* device = ORVEX_NEW(VolumeUploadDevice, kMemGfxDevice)();
        SetGfxDevice(device);
        return device;
    }

  private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(Texture3DTest, RegistersAndSizesItsChain)
{
    ASSERT_NE(nullptr, dynamic_cast<Texture3D*>(ProduceNew(117)));
    EXPECT_EQ(27, Object::GetSuperClassID(117));
    EXPECT_EQ("Texture3D", Object::ClassIDToString(117));

    Texture3D* volume = NewVolume();
    EXPECT_EQ(kTexFormatARGB32, volume->GetTextureFormat());
    EXPECT_EQ(kTexDim3D, volume->GetDimension());
    ASSERT_TRUE(volume->InitTexture(16, 16, 16, kTexFormatARGB32, true));
    EXPECT_EQ(5, volume->CountMipmaps());
    // Levels of 16, 8, 4, 2 and 1 a side hold 4096 + 512 + 64 + 8 + 1 = 4681 pixels, times 4 bytes
    // is 18724. The spare pixel makes the allocation 18728 but is not part of the reported size.
    EXPECT_EQ(18724u, volume->GetImageDataSize());
    EXPECT_EQ(18724, volume->GetRuntimeMemorySize());
    // The whole buffer, the spare pixel included, is filled.
    const UInt8* data = volume->GetImageDataPointer();
    EXPECT_EQ(18728, std::count(data, data + 18728, 0xCD));
    EXPECT_EQ(0u, (uintptr_t)data % 32);
    EXPECT_FLOAT_EQ(1.0f / 16, volume->GetTexelSizeX());

    // 16x8x2, 8x4x1, 4x2x1, 2x1x1, 1x1x1 pixels of 4 bytes.
    ASSERT_TRUE(volume->InitTexture(16, 8, 2, kTexFormatRGBA32, true));
    // The longest side sets the number of levels: 16 halves four times to reach 1, while the
    // shorter sides stop at 1 on the way.
    EXPECT_EQ(5, volume->CountMipmaps());
    EXPECT_EQ(4u * (256 + 32 + 8 + 2 + 1), volume->GetImageDataSize());
    EXPECT_FLOAT_EQ(1.0f / 8, volume->GetTexelSizeY());
    ASSERT_TRUE(volume->InitTexture(4, 2, 8, kTexFormatAlpha8, false));
    EXPECT_EQ(1, volume->CountMipmaps());
    EXPECT_FALSE(volume->HasMipMap());
    EXPECT_EQ(64u, volume->GetImageDataSize());
    EXPECT_EQ(64u, CalculateTexture3DSize(4, 2, 8, kTexFormatAlpha8, 1));
    // 2^30 pixels of 16 bytes are 2^34 bytes, so the size must be computed and returned in 64
    // bits; a 32-bit product would wrap to 0.
    EXPECT_EQ(16ull << 30, CalculateTexture3DSize(1024, 1024, 1024, kTexFormatARGBFloat, 1));
    EXPECT_TRUE(s_Errors.empty());
}

// A refused InitTexture must leave the volume as it was, so each check has to run before the old
// buffer or any field is touched.
TEST_F(Texture3DTest, RefusedSizesAndFormatsChangeNothing)
{
    struct Case
    {
        int width, height, depth, format;
        const char* error; // in the order the checks run
    };
    // Rows that break two rules fix the order of the checks: power of two, then format, then
    // range. So 12 with format 10 reports the size, and 2048 with format 12 reports the format. 0
    // and 0x80000000 get past the power-of-two check and are caught by the range check.
    const Case cases[] = {
        {12, 16, 16, 5, "Texture3D has non-power of two size"},
        {12, 16, 16, 10, "Texture3D has non-power of two size"},
        {16, 16, 16, 10, "Invalid texture format for Texture3D"},
        {16, 16, 16, 15, "Invalid texture format for Texture3D"},
        {16, 16, 16, 0, "Invalid texture format for Texture3D"},
        {2048, 1, 1, 5, "Texture3D has out of range width / height / depth"},
        {2048, 1, 1, 12, "Invalid texture format for Texture3D"},
        {0, 16, 16, 5, "Texture3D has out of range width / height / depth"},
        {16, 16, (int)0x80000000u, 5, "Texture3D has out of range width / height / depth"},
    };
    Texture3D* volume = NewCountingVolume(4, 4, 4, kTexFormatRGBA32, false);
    const UInt8* before = volume->GetImageDataPointer();
    const std::vector<UInt8> pixels = Pixels(*volume);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.depth) + " " +
                     std::to_string(c.format));
        s_Errors.clear();
        EXPECT_FALSE(volume->InitTexture(c.width, c.height, c.depth, (TextureFormat)c.format, true));
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_EQ(c.error, s_Errors[0]);
    }
    // The same address shows that the buffer was not reallocated, and the equal bytes that it was
    // not refilled with 0xCD.
    EXPECT_EQ(before, volume->GetImageDataPointer());
    EXPECT_EQ(pixels, Pixels(*volume));
    EXPECT_EQ(4, volume->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, volume->GetTextureFormat());
    EXPECT_FALSE(volume->HasMipMap());
}

TEST_F(Texture3DTest, PixelsPerLevelAsOneBlock)
{
    Texture3D* empty = NewVolume();
    // 256 opaque red colours are exactly level 0 of the 16 x 8 x 2 volume used below.
    std::vector<ColorRGBAf> colors(256, ColorRGBAf(1, 0, 0, 1));
    empty->SetPixels(256, colors.data(), 0);
    EXPECT_FALSE(empty->GetPixels(colors.data(), 0));
    EXPECT_EQ((std::vector<std::string>{"Texture has no data", "Texture has no data"}), s_Errors);

    Texture3D* volume = NewVolume();
    ASSERT_TRUE(volume->InitTexture(16, 8, 2, kTexFormatRGBA32, true));
    s_Errors.clear();
    // Once there is data, a null buffer or a count of 0 is silently accepted, and GetPixels still
    // answers true.
    EXPECT_TRUE(volume->GetPixels(nullptr, 0));
    volume->SetPixels(0, colors.data(), 0);
    volume->SetPixels(256, nullptr, 0);
    EXPECT_TRUE(s_Errors.empty());
    // The chain has levels 0 to 4, so these are the nearest invalid ones on either side. One read
    // and one write for each gives the four errors counted below.
    for (int level : {-1, 5})
    {
        EXPECT_FALSE(volume->GetPixels(colors.data(), level));
        volume->SetPixels(256, colors.data(), level);
    }
    EXPECT_EQ(4, std::count(s_Errors.begin(), s_Errors.end(), std::string("Invalid mip level")));

    // Level 2 is 4 x 2 x 1 at 4 x (256 + 32) bytes; its 8 pixels count up.
    std::vector<ColorRGBAf> level2;
    for (int i = 0; i < 8; ++i)
        level2.push_back(ColorRGBAf(i / 255.0f, (2 * i) / 255.0f, 1.0f, 0.5f));
    const std::vector<UInt8> before = Pixels(*volume);
    volume->SetPixels(8, level2.data(), 2);
    const std::vector<UInt8> after = Pixels(*volume);
    // Level 2 starts at byte 1152 and its 8 pixels take 32 bytes. The bytes before 1152 and from
    // 1184 on must be unchanged, which catches a wrong level offset or a write that runs over.
    const size_t at = 4 * (256 + 32);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + at, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + at + 32, before.end(), after.begin() + at + 32));
    for (int i = 0; i < 8; ++i)
    {
        // The alpha of 0.5 is 127.5 in byte terms and is rounded up to 128, not cut to 127.
        const UInt8 expected[4] = {(UInt8)i, (UInt8)(2 * i), 255, 128};
        EXPECT_EQ(0, memcmp(expected, &after[at + 4 * i], 4)) << i;
    }
    std::vector<ColorRGBAf> read(8);
    EXPECT_TRUE(volume->GetPixels(read.data(), 2));
    EXPECT_FLOAT_EQ(7 / 255.0f, read[7].r);
    EXPECT_FLOAT_EQ(1.0f, read[7].b);

    // Level 0 is one block of 16 x 16 (8 rows per slice, 2 slices): too few colours are refused.
    s_Errors.clear();
    volume->SetPixels(255, colors.data(), 0);
    EXPECT_EQ(after, Pixels(*volume));
    EXPECT_TRUE(LoggedErrorContaining("Array size must be at least width*height"));
    volume->SetPixels(256, colors.data(), 0);
    // Pixel 255 is the last of level 0, in the second slice. Red 255 and green 0 there show that
    // the write covered both slices, since the bytes were 0xCD before.
    EXPECT_EQ(255, Pixels(*volume)[4 * 255]);
    EXPECT_EQ(0, Pixels(*volume)[4 * 255 + 1]);
}

TEST_F(Texture3DTest, RebuildsTheChainFromLevelZero)
{
    Texture3D* volume = NewVolume();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatAlpha8, true));
    UInt8* data = volume->GetImageDataPointer();
    const UInt8 level0[8] = {0, 16, 32, 48, 64, 80, 96, 112};
    memcpy(data, level0, 8);
    volume->UpdateImageData(true); // no device: only the chain
    // Level 1 is a single pixel right behind the 8 bytes of level 0. It is the mean of all eight:
    // 448 / 8 = 56, so both slices are averaged.
    EXPECT_EQ(56, data[8]);

    // Without a chain the data stays.
    Texture3D* flat = NewVolume();
    ASSERT_TRUE(flat->InitTexture(2, 2, 2, kTexFormatAlpha8, false));
    memcpy(flat->GetImageDataPointer(), level0, 8);
    flat->RebuildMipMap();
    // Without a chain, byte 8 is the spare pixel behind level 0. It must keep its fill, because a
    // rebuild that ignored the missing chain would write its first smaller level there.
    EXPECT_EQ(0xCD, flat->GetImageDataPointer()[8]);
}

TEST_F(Texture3DTest, UploadsFlagsAndTheDeviceTexture)
{
    VolumeUploadDevice* device = InstallDevice();
    Texture3D* volume = NewVolume();
    // Created empty from code: nothing to upload, in either of the quiet modes.
    volume->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    volume->AwakeFromLoad(kAwakeFromLoadDefault);
    volume->UploadTexture(false);
    EXPECT_TRUE(device->uploads.empty());

    ASSERT_TRUE(volume->InitTexture(8, 4, 2, kTexFormatARGB32, true));
    const UInt32 id = volume->GetTextureID().m_ID;
    const int bytes = (int)volume->GetImageDataSize();
    volume->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    volume->UpdateImageData(false);
    volume->UploadToGfxDevice();
    // The first upload and the explicit UploadToGfxDevice carry flags 2, while refreshing a
    // texture already on the device carries 0. The longest side of 8 gives 4 levels.
    const std::vector<VolumeUploadDevice::Upload> expected = {
        {id, bytes, 8, 4, 2, kTexFormatARGB32, 4, 2},
        {id, bytes, 8, 4, 2, kTexFormatARGB32, 4, 0},
        {id, bytes, 8, 4, 2, kTexFormatARGB32, 4, 2},
    };
    EXPECT_TRUE(expected == device->uploads);
    EXPECT_EQ(volume, Texture::LookupByTextureID(volume->GetTextureID()));
    EXPECT_TRUE(volume->IsTextureUploaded());

    // Unloading and a new size delete the device texture; the next upload is a first one again.
    volume->UnloadFromGfxDevice(false);
    EXPECT_EQ(1, device->deletes);
    EXPECT_FALSE(volume->IsTextureUploaded());
    // With nothing left on the device, a second unload must not delete again.
    volume->UnloadFromGfxDevice(false);
    EXPECT_EQ(1, device->deletes);
    // Puts a texture back on the device, so that the InitTexture that follows has one to delete
    // and the count goes to 2.
    volume->UploadTexture(false);
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatAlpha8, false));
    EXPECT_EQ(2, device->deletes);
    volume->AwakeFromLoad((AwakeFromLoadMode)1);
    EXPECT_EQ(2u, device->uploads.back().flags);
    EXPECT_EQ(1, device->uploads.back().mipCount);

    // Without volume support the pixels stay and nothing goes to the device.
    gGraphicsCaps.has3DTexture = false;
    const size_t count = device->uploads.size();
    volume->UpdateImageData(false);
    EXPECT_EQ(count, device->uploads.size());
    EXPECT_NE(nullptr, volume->GetImageDataPointer());
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture3DTest, ExtractsTheFirstSliceFiltered)
{
    Texture3D* empty = NewVolume();
    Image image(2, 2, kTexFormatRGBA32);
    EXPECT_FALSE(empty->ExtractImage(&image));

    Texture3D* volume = NewCountingVolume(4, 2, 2, kTexFormatRGBA32, false);
    Image same(4, 2, kTexFormatRGBA32);
    EXPECT_TRUE(volume->ExtractImage(&same, 3)); // the index is ignored
    // A slice is 4 x 2 pixels of 4 bytes, so the first 32 bytes of the volume are slice 0.
    EXPECT_EQ(0, memcmp(volume->GetImageDataPointer(), same.GetImageData(), 32));
    // Half the size, filtered: pixel 0 blends pixels of slice 0 only (bytes below 33).
    Image half(2, 1, kTexFormatRGBA32);
    EXPECT_TRUE(volume->ExtractImage(&half));
    EXPECT_LT(half.GetImageData()[0], 33);
}

// The name "Volume" takes 4 + 6 bytes, aligned to 12.
const size_t kTexture3DFields = 12;

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The value is
// read in the machine's own byte order, which suits records written with WriteStreamed<false>.
SInt32 Texture3DRead32(const dynamic_array<UInt8>& bytes, size_t at)
{
    SInt32 value = 0;
    memcpy(&value, &bytes[at], 4);
    return value;
}

TEST_F(Texture3DTest, TheStoredRecordAndARoundTrip)
{
    Texture3D* source = NewCountingVolume(4, 2, 2, kTexFormatRGBA32, true);
    source->SetName("Volume");
    // Three different values, so that settings stored in the wrong order would not pass.
    source->GetSettings().m_FilterMode = 0;
    source->GetSettings().m_Aniso = 3;
    source->GetSettings().m_WrapMode = 1;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
    const size_t f = kTexture3DFields;
    const int chain = 4 * (16 + 2 + 1);
    // The 44 bytes are four ints (16), the mip flag with its padding (4), the data size (4), the
    // settings (16) and the typeless count (4). With the name (12) and the chain of 4 * 19 = 76
    // the record has 132 bytes.
    ASSERT_EQ(f + 44 + chain, bytes.size());
    const SInt32 fields[] = {4, 2, 2, kTexFormatRGBA32};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fields[i], Texture3DRead32(bytes, f + 4 * i)) << i;
    EXPECT_EQ(1, bytes[f + 16]); // the mip flag, then 3 pad bytes
    EXPECT_EQ(0, bytes[f + 17]);
    EXPECT_EQ(chain, Texture3DRead32(bytes, f + 20)); // m_DataSize
    EXPECT_EQ(0, Texture3DRead32(bytes, f + 24));     // m_FilterMode
    EXPECT_EQ(3, Texture3DRead32(bytes, f + 28));     // m_Aniso
    EXPECT_EQ(1, Texture3DRead32(bytes, f + 36));     // m_WrapMode
    EXPECT_EQ(chain, Texture3DRead32(bytes, f + 40)); // the typeless count
    EXPECT_EQ(0, memcmp(&bytes[f + 44], Pixels(*source).data(), chain));

    Texture3D* read = NewVolume();
    // The target starts with another size, format and buffer, so a field that the read fails to
    // replace shows up.
    ASSERT_TRUE(read->InitTexture(8, 8, 8, kTexFormatAlpha8, false));
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    EXPECT_STREQ("Volume", read->GetName());
    EXPECT_EQ(4, read->GetDataWidth());
    EXPECT_EQ(2, read->GetDataHeight());
    EXPECT_EQ(2, read->GetDepth());
    EXPECT_EQ(3, read->CountMipmaps());
    EXPECT_EQ(kTexFormatRGBA32, read->GetTextureFormat());
    EXPECT_EQ(3, read->GetAnisoLevel());
    EXPECT_EQ(Pixels(*source), Pixels(*read));
    EXPECT_FLOAT_EQ(0.5f, read->GetTexelSizeY());

    // The type tree, and the type-checked reader over it.
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    EXPECT_STREQ("Texture3D", tree.Root().Type());
    struct Field
    {
        const char* path;
        const char* type;
        UInt32 flags;
    };
    const Field nodes[] = {
        {"m_Width", "int", 0x10},
        {"m_Depth", "int", 0x10},
        {"m_Format", "int", 0},
        {"m_MipMap", "bool", 0x10 | kMetaAlignBytes},
        {"m_DataSize", "unsigned int", 0x10},
        {"m_TextureSettings", "GLTextureSettings", 0},
        {"image data", "TypelessData", kMetaAlignBytes},
    };
    for (const Field& node : nodes)
    {
        SCOPED_TRACE(node.path);
        const TypeTreeIterator it = FindAttributeInTypeTreeNoArrays(tree.Root(), node.path);
        ASSERT_FALSE(it.IsNull());
        EXPECT_STREQ(node.type, it.Type());
        // The bit for aligned children is masked out, so only the flags set on the node itself are
        // compared.
        EXPECT_EQ(node.flags, it->m_MetaFlag & ~(UInt32)kMetaAnyChildAligns);
    }
    const TypeTreeIterator data = FindAttributeInTypeTreeNoArrays(tree.Root(), "image data");
    EXPECT_EQ(1u, data.Children().Next()->m_MetaFlag & 1);
    Texture3D* safe = NewVolume();
    EXPECT_TRUE(ReadSafe(*safe, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(Pixels(*source), Pixels(*safe));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture3DTest, PixelsOfTheOtherByteOrderSwapBack)
{
    struct Case
    {
        TextureFormat format;
        int unit; // bytes swapped as one value; 1 where the pixels stay as they are
    };
    const Case cases[] = {
        {kTexFormatRGB565, 2},
        {kTexFormatARGB4444, 2},
        {kTexFormatARGBFloat, 4},
        {kTexFormatRGBA32, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        Texture3D* source = NewCountingVolume(2, 2, 2, c.format, false);
        const std::vector<UInt8> pixels = Pixels(*source);
        const dynamic_array<UInt8> bytes = WriteStreamed<true>(*source);
        ASSERT_GE(bytes.size(), pixels.size());
        // The stored pixels end the record, each value with its bytes reversed.
        const UInt8* stored = bytes.data() + bytes.size() - pixels.size();
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            // Finds the mirrored byte within the same value. With a unit of 4, i = 5 gives value 4
            // and offset 1, so stored byte 5 must be pixel byte 4 + 3 - 1 = 6. With a unit of 1
            // each byte maps to itself.
            const size_t value = i / c.unit * c.unit, offset = i % c.unit;
            ASSERT_EQ(pixels[value + c.unit - 1 - offset], stored[i]) << i;
        }
        Texture3D* read = NewVolume();
        EXPECT_FALSE(ReadStreamed<true>(*read, bytes).failed);
        EXPECT_EQ(pixels, Pixels(*read));
    }
    EXPECT_TRUE(s_Errors.empty());
}

// A rejected record must leave an empty volume: no buffer, zero width, no device texture, and
// nothing for later uploads to send.
TEST_F(Texture3DTest, ARecordThatDisagreesWithItsBytesLeavesNoData)
{
    VolumeUploadDevice* device = InstallDevice();
    Texture3D* source = NewCountingVolume(4, 2, 2, kTexFormatRGBA32, true);
    source->SetName("Volume");
    const dynamic_array<UInt8> good = WriteStreamed<false>(*source);
    const size_t f = kTexture3DFields;
    const int chain = 4 * (16 + 2 + 1);
    struct Case
    {
        const char* what;
        size_t at;    // a 32-bit field patched, or -1
        SInt32 value; // its new value
        size_t cut;   // bytes dropped from the end
    };
    // Each row breaks the match between header, count and stream. Clearing the mip flag calls for
    // 64 bytes where 76 are stored, the float format calls for 304, and a count of 80 runs past
    // the 76 bytes that remain.
    const Case cases[] = {
        {"one byte short", f + 40, chain - 1, 0},
        {"no mip chain", f + 16, 0, 0},
        {"a wider format", f + 12, kTexFormatARGBFloat, 0},
        {"a compressed format", f + 12, 12, 0},
        {"a side not a power of two", f, 3, 0},
        {"a side of 0", f + 8, 0, 0},
        {"a side beyond the range", f, 2048, 0},
        {"a count beyond the stream", f + 40, chain + 4, 0},
        {"a negative count", f + 40, -4, 0},
        {"the stream cut short", (size_t)-1, 0, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<UInt8> bytes(good);
        if (c.at != (size_t)-1)
            memcpy(&bytes[c.at], &c.value, 4);
        bytes.resize_uninitialized(bytes.size() - c.cut);
        // The target already has pixels and a device texture, so the checks below prove that the
        // failed read discarded both.
        Texture3D* read = NewCountingVolume(2, 2, 2, kTexFormatRGBA32, false);
        read->UploadTexture(false);
        // Counted after the volume's own upload, so any further one must come from the calls after
        // the failed read.
        const size_t uploads = device->uploads.size();
        s_Errors.clear();
        ReadStreamed<false>(*read, bytes);
        EXPECT_TRUE(LoggedErrorContaining("Texture3D data does not match its size and format"));
        EXPECT_EQ(nullptr, read->GetImageDataPointer());
        EXPECT_EQ(0u, read->GetImageDataSize());
        EXPECT_EQ(0, read->GetDataWidth());
        EXPECT_FALSE(read->IsTextureUploaded());
        read->AwakeFromLoad((AwakeFromLoadMode)1);
        read->UploadToGfxDevice();
        EXPECT_EQ(uploads, device->uploads.size());
    }
}
} // namespace
