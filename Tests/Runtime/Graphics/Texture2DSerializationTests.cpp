/*
 * Checks how Texture2D is stored and read back: the byte layout, the type tree, the byte-swapped
 * form, damaged input and the sharing of pixel data. The tests fill a texture with counting bytes,
 * write it to an array, and then either read it back and compare the pixels or patch one stored
 * field first. Patching relies on fixed offsets counted from the end of the stored name, so the
 * texture has to keep the name "Checker". Fields that contradict each other must leave a texture
 * without pixels, while a wrong byte count alone leaves the buffer at its proper size.
 */
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
class Texture2DSerializationTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
    }
    void TearDown() override
    {
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    // A named texture whose bytes count up from 1.
    static Texture2D* NewCountingTexture(int width, int height, TextureFormat format, int options, int images)
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        texture->SetName("Checker");
        EXPECT_TRUE(texture->InitTexture(width, height, format, options, images, 0));
        // GetImageSize covers one image with its mip chain, so it is multiplied by the number of
        // images.
        const size_t bytes = (size_t)texture->GetSharedTextureData()->GetImageSize() * images;
        UInt8* data = texture->GetRawImageData();
        // The count wraps at 256: byte 254 holds 255 and byte 255 holds 0.
        for (size_t i = 0; i < bytes; ++i)
            data[i] = (UInt8)(i + 1);
        return texture;
    }
    // Copies the bytes of all images, chains included. A texture without pixel data gives an empty
    // vector, so two textures can be compared without a null check.
    static std::vector<UInt8> Pixels(const Texture2D& texture)
    {
        const SharedTextureData* data = texture.GetSharedTextureData();
        if (data == nullptr)
            return std::vector<UInt8>();
        return std::vector<UInt8>(data->GetData(),
                                  data->GetData() + (size_t)data->GetImageSize() * data->GetImageCount());
    }
};

// Copies the bytes because an offset into a byte array need not be aligned for an int. The value
// is taken in the machine's own byte order.
SInt32 Texture2DSerializationRead32(const dynamic_array<UInt8>& bytes, size_t at)
{
    SInt32 value = 0;
    memcpy(&value, &bytes[at], 4);
    return value;
}

void Texture2DSerializationPut32(dynamic_array<UInt8>& bytes, size_t at, SInt32 value)
{
    memcpy(&bytes[at], &value, 4);
}

// The name "Checker" takes 4 + 7 bytes, aligned to 12.
const size_t kTexture2DSerializationFields = 12;

TEST_F(Texture2DSerializationTest, TheStoredTableAndARoundTrip)
{
    Texture2D* source = NewCountingTexture(4, 4, kTexFormatRGBA32, 1, 1);
    // Readability is one of the stored flags; the pixels are still written when it is off.
    source->SetIsReadable(false);
    source->SetReadAllowed(true);
    source->GetSettings().m_FilterMode = 0;
    source->GetSettings().m_Aniso = 3;
    source->GetSettings().m_MipBias = 0.5f;
    source->GetSettings().m_WrapMode = 1;
    source->SetUsageModeNoDirtyNoApply((TextureUsageMode)2);
    source->SetStoredColorSpaceNoDirtyNoApply((TextureColorSpace)1);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);

    const size_t f = kTexture2DSerializationFields;
    // The levels 4 x 4, 2 x 2 and 1 x 1 take 64, 16 and 4 bytes, 84 in all.
    const int chain = 64 + 16 + 4;
    ASSERT_EQ(bytes.size(), f + 56 + chain);
    struct Field
    {
        size_t at;
        SInt32 value;
    };
    // The gaps in the offsets are checked separately below: 16 to 19 hold the bools and 36 the
    // float. Offset 52 is the byte count of the pixels, which start at 56.
    const Field fields[] = {
        {0, 4},  {4, 4},  {8, chain}, {12, kTexFormatRGBA32}, {20, 1}, {24, 2},
        {28, 0}, {32, 3}, {40, 1},    {44, 2},                {48, 1}, {52, chain},
    };
    for (const Field& field : fields)
        EXPECT_EQ(field.value, Texture2DSerializationRead32(bytes, f + field.at)) << "offset " << field.at;
    // The three bools, then a pad byte.
    EXPECT_EQ(1, bytes[f + 16]);
    EXPECT_EQ(0, bytes[f + 17]);
    EXPECT_EQ(1, bytes[f + 18]);
    EXPECT_EQ(0, bytes[f + 19]);
    float bias = 0;
    memcpy(&bias, &bytes[f + 36], 4);
    EXPECT_EQ(0.5f, bias);
    EXPECT_EQ(0, memcmp(&bytes[f + 56], Pixels(*source).data(), chain));

    Texture2D* read = CreateTexture2DFromCode(kMemBaseObject);
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    EXPECT_STREQ("Checker", read->GetName());
    EXPECT_EQ(4, read->GetDataWidth());
    EXPECT_EQ(4, read->GetDataHeight());
    EXPECT_EQ(kTexFormatRGBA32, read->GetTextureFormat());
    EXPECT_TRUE(read->HasMipMap());
    EXPECT_EQ(3, read->CountMipmaps());
    EXPECT_EQ(1, read->GetImageCount());
    EXPECT_FALSE(read->IsReadable());
    EXPECT_EQ(0, read->GetFilterMode());
    EXPECT_EQ(3, read->GetAnisoLevel());
    EXPECT_EQ(0.5f, read->GetMipMapBias());
    EXPECT_EQ(1, read->GetWrapMode());
    EXPECT_EQ(2, (int)read->GetUsageMode());
    EXPECT_EQ(1, (int)read->GetStoredColorSpace());
    EXPECT_EQ(Pixels(*source), Pixels(*read));
    EXPECT_EQ(kTexDim2D, read->GetDimension());
    EXPECT_TRUE(s_Errors.empty());

    // A texture without pixels writes zeros and reads back empty, without a complaint.
    Texture2D* empty = CreateTexture2DFromCode(kMemBaseObject);
    const dynamic_array<UInt8> emptyBytes = WriteStreamed<false>(*empty);
    // The target still holds the pixels of the round trip, so this also shows that reading an
    // empty texture drops them.
    EXPECT_FALSE(ReadStreamed<false>(*read, emptyBytes).failed);
    EXPECT_EQ(nullptr, read->GetSharedTextureData());
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture2DSerializationTest, TheTypeTreeAndTheTypeCheckedReader)
{
    Texture2D* source = NewCountingTexture(8, 4, kTexFormatARGB32, 0, 2);
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    EXPECT_STREQ("Texture2D", tree.Root().Type());
    struct Case
    {
        const char* path;
        const char* type;
        UInt32 flags;
    };
    const Case cases[] = {
        {"m_Width", "int", 0x10},
        {"m_CompleteImageSize", "int", 0x10},
        {"m_TextureFormat", "int", 0x1},
        {"m_ReadAllowed", "bool", 0x10 | kMetaAlignBytes},
        {"m_ImageCount", "int", 0x10},
        {"m_TextureDimension", "int", 0x1},
        {"m_TextureSettings", "GLTextureSettings", 0},
        {"m_TextureSettings.m_MipBias", "float", 0},
        {"m_LightmapFormat", "int", 0},
        {"m_ColorSpace", "int", 0},
        // The typeless field's flags go on its byte element; the field itself aligns.
        {"image data", "TypelessData", kMetaAlignBytes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeIterator node = FindAttributeInTypeTreeNoArrays(tree.Root(), c.path);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(c.type, node.Type());
        // The kMetaAnyChildAligns bit is masked out, so the cases list just the remaining flags.
        EXPECT_EQ(c.flags, node->m_MetaFlag & ~(UInt32)kMetaAnyChildAligns);
    }

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
    Texture2D* read = CreateTexture2DFromCode(kMemBaseObject);
    EXPECT_TRUE(ReadSafe(*read, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(8, read->GetDataWidth());
    EXPECT_EQ(2, read->GetImageCount());
    EXPECT_EQ(Pixels(*source), Pixels(*read));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture2DSerializationTest, TheSwappedReaderSwapsTheSixteenBitAndFloatPixels)
{
    struct Case
    {
        TextureFormat format;
        int unit; // bytes swapped together; 1: none
    };
    // Formats that pack a pixel into 16 bits swap in pairs and float channels in fours. RGBA32 has
    // one byte for each channel and keeps its order.
    const Case cases[] = {{kTexFormatARGB4444, 2}, {kTexFormatRGB565, 2}, {kTexFormatRGBA4444, 2},
                          {kTexFormatARGBFloat, 4}, {kTexFormatRGBA32, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        Texture2D* source = NewCountingTexture(2, 2, c.format, 0, 1);
        const std::vector<UInt8> pixels = Pixels(*source);
        const dynamic_array<UInt8> swapped = WriteStreamed<true>(*source);
        // The pixels are the last thing written, so they start their own size before the end.
        const size_t at = swapped.size() - pixels.size();
        std::vector<UInt8> expected = pixels;
        // The counting bytes 1, 2, 3, 4 become 2, 1, 4, 3 for a unit of 2 and 4, 3, 2, 1 for a
        // unit of 4. A unit of 1 changes nothing.
        for (size_t i = 0; i + c.unit <= expected.size(); i += c.unit)
            std::reverse(expected.begin() + i, expected.begin() + i + c.unit);
        EXPECT_EQ(expected, std::vector<UInt8>(swapped.begin() + at, swapped.end()));
        Texture2D* read = CreateTexture2DFromCode(kMemBaseObject);
        EXPECT_FALSE(ReadStreamed<true>(*read, swapped).failed);
        EXPECT_EQ(c.format, read->GetTextureFormat());
        EXPECT_EQ(pixels, Pixels(*read));
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture2DSerializationTest, StoredSizesThatDisagreeAreRefusedAndKeepNoPixels)
{
    Texture2D* source = NewCountingTexture(4, 4, kTexFormatRGBA32, 0, 1);
    const dynamic_array<UInt8> good = WriteStreamed<false>(*source);
    const size_t f = kTexture2DSerializationFields;
    struct Case
    {
        const char* what;
        size_t at;
        SInt32 value;
    };
    // The good file has 64 bytes of pixels. With the mip flag set, the sizes would ask for 84.
    // With 2^28 images the total is 2^34, which cut to 32 bits would be 0, so the check must not
    // wrap.
    const Case cases[] = {
        {"complete size one pixel short", f + 8, 60},
        {"complete size too large", f + 8, 0x7FFFFFF0},
        {"wider than the largest texture", f + 0, 16385},
        {"negative height", f + 4, -4},
        {"unknown format", f + 12, 200},
        {"mip flag without the chain's bytes", f + 16, 1},
        {"no image", f + 20, 0},
        {"2^28 images", f + 20, 1 << 28},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Errors.clear();
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        bytes.assign(good.begin(), good.end());
        Texture2DSerializationPut32(bytes, c.at, c.value);
        // The target starts with pixels of its own, so the null below shows that a refused read
        // also drops what was there before.
        Texture2D* read = NewCountingTexture(2, 2, kTexFormatRGBA32, 0, 1);
        ReadStreamed<false>(*read, bytes);
        EXPECT_EQ(nullptr, read->GetSharedTextureData());
        EXPECT_EQ(0, read->GetDataWidth());
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_NE(s_Errors[0].find("Texture 'Checker' has corrupt data"), std::string::npos) << s_Errors[0];
    }

    // A byte count other than the sizes' reads only what the buffer holds.
    struct CountCase
    {
        const char* what;
        SInt32 count;
        size_t keep; // bytes of the file that land in the buffer
    };
    // A count of 40 fills 40 of the 64 bytes and leaves 24 at 0xCD. A count of 104 offers more
    // than the buffer takes, and 2^30 promises more than the file has.
    const CountCase counts[] = {{"short count", 40, 40}, {"long count", 64 + 40, 64}, {"count past the end", 1 << 30, 64}};
    for (const CountCase& c : counts)
    {
        SCOPED_TRACE(c.what);
        s_Errors.clear();
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        bytes.assign(good.begin(), good.end());
        Texture2DSerializationPut32(bytes, f + 52, c.count);
        // The long count gets the 40 bytes it promises, filled with 0xEE, so any that reached the
        // buffer would show. The count past the end gets none.
        if (c.count > 64 && c.count < (1 << 20))
            bytes.resize_initialized(bytes.size() + (size_t)(c.count - 64), 0xEE);
        Texture2D* read = CreateTexture2DFromCode(kMemBaseObject);
        ReadStreamed<false>(*read, bytes);
        const std::vector<UInt8> pixels = Pixels(*read);
        ASSERT_EQ(64u, pixels.size());
        EXPECT_EQ(0, memcmp(pixels.data(), &good[f + 56], c.keep));
        for (size_t i = c.keep; i < pixels.size(); ++i)
            EXPECT_EQ(0xCD, pixels[i]) << i;
    }
}

TEST_F(Texture2DSerializationTest, WritersTakeAPrivateCopyOfSharedPixels)
{
    Texture2D* texture = NewCountingTexture(2, 2, kTexFormatRGBA32, 0, 1);
    // Acquiring adds a reference to the same data and makes no copy, so the count is 2.
    SharedTextureData* held = texture->AcquireSharedTextureData();
    ASSERT_EQ(held, texture->GetSharedTextureData());
    EXPECT_EQ(2, held->GetRefCount());
    // Asking for the writable bytes while the data is shared moves the texture to a copy first.
    // The write lands there, and the held data keeps its 1.
    texture->GetRawImageData()[0] = 99;
    EXPECT_NE(held, texture->GetSharedTextureData());
    EXPECT_EQ(1, held->GetData()[0]);
    EXPECT_EQ(99, texture->GetSharedTextureData()->GetData()[0]);
    EXPECT_EQ(0, memcmp(held->GetData() + 1, texture->GetSharedTextureData()->GetData() + 1, 15));
    // The texture gave up its reference when it moved to the copy. The one left belongs to this
    // test, which must release it.
    EXPECT_EQ(1, held->GetRefCount());
    held->Release();
}
} // namespace
