/*
 * Checks the sparse texture's own logic, from creation and tile checks to colour conversion and
 * its stored form, against a device that only records what it is asked. Calls run from the texture
 * through the global device into two lists, one of creations and one of tile uploads, and the
 * tests read the last entries. Errors the texture reports are collected in s_Errors, and their
 * exact text and order are compared. The graphics capabilities and the project's colour space are
 * process-wide, so the fixture sets them before each test and puts them back afterwards.
 */
#include "Runtime/Graphics/SparseTexture.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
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
// A device with sparse textures of 128 x 128 tiles that keeps what it is asked to create and
// every tile upload with a copy of the bytes it is told about.
class SparseRecordingDevice : public RecordingGfxDevice
{
  public:
    struct Create
    {
        int width, height, format, mipCount, colorSpace;
    };
    struct Tile
    {
        int tileX, tileY, mip;
        bool released;
        int dataSize, rowPitch;
        // The address as passed, kept only for comparison. It may point into a buffer that is gone
        // once the upload returns, so contents must be read from the copied bytes.
        const unsigned char* data;
        std::vector<UInt8> bytes;
    };
    RectT<int> CreateSparseTexture(TextureID, int width, int height, TextureFormat format, int mipCount,
                                   TextureColorSpace colorSpace) override
    {
        creates.push_back({width, height, (int)format, mipCount, (int)colorSpace});
        // Fixes the tile size for the whole suite: a side of 1000 pixels needs 8 tiles, as 7 x 128
        // is only 896.
        return RectT<int>(0, 0, 128, 128);
    }
    void UploadSparseTextureTile(TextureID, int tileX, int tileY, int mip, const unsigned char* data,
                                 int dataSize, int rowPitch) override
    {
        // Null data is how a release reaches the device, so it is noted as a flag and the byte
        // copy stays empty.
        Tile tile = {tileX, tileY, mip, data == nullptr, dataSize, rowPitch, data, {}};
        if (data != nullptr)
            tile.bytes.assign(data, data + dataSize);
        tiles.push_back(tile);
    }
    void DeleteTexture(TextureID) override { ++deletes; }
    std::vector<Create> creates;
    std::vector<Tile> tiles;
    int deletes = 0;
};

// Outside the fixture because the colour space query is a plain function, which cannot reach a
// test's members.
ColorSpace s_ColorSpace = kGammaColorSpace;
ColorSpace QueryColorSpace()
{
    return s_ColorSpace;
}

class SparseTextureTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // A full copy, since tests switch single capabilities off and never put them back
        // themselves.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.hasSparseTextures = 1;
        // All formats count as supported at first, so a refusal comes from the one thing a test
        // turns off.
        std::fill(std::begin(gGraphicsCaps.supportsTextureFormat),
                  std::end(gGraphicsCaps.supportsTextureFormat), true);
        s_ColorSpace = kGammaColorSpace;
        SetActiveColorSpaceQuery(QueryColorSpace);
        m_Device = ORVEX_NEW(SparseRecordingDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The base goes first here: the textures it clears away may still call the device, which
        // must not be destroyed before them.
        RegisteredClassesTest::TearDown();
        DestroyGfxDevice();
        SetActiveColorSpaceQuery(nullptr);
        // Put back last, after the objects and the device that may read the capabilities are gone.
        gGraphicsCaps = m_SavedCaps;
    }
    static SparseTexture* NewSparse()
    {
        // Produced with an instance ID of its own.
        SparseTexture* texture = static_cast<SparseTexture*>(ProduceNew(171));
        texture->Reset();
        return texture;
    }
    // A created 1000 x 1000 texture with its full chain.
    SparseTexture* NewCreated(TextureFormat format)
    {
        SparseTexture* texture = NewSparse();
        // An EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one. The -1 asks for the full chain: 1000, 500, 250, 125, 62, 31, 15, 7, 3, 1,
        // which is 10 levels.
        EXPECT_TRUE(texture->InitTexture(1000, 1000, format, -1, false));
        return texture;
    }

    SparseRecordingDevice* m_Device = nullptr;

  private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(SparseTextureTest, RegistersAndCreatesOnTheDevice)
{
    ASSERT_NE(nullptr, dynamic_cast<SparseTexture*>(ProduceNew(171)));
    EXPECT_EQ(27, Object::GetSuperClassID(171));
    EXPECT_EQ("SparseTexture", Object::ClassIDToString(171));

    struct Case
    {
        int width, height, mipCount;
        bool linear;
        ColorSpace project;
        int levels;      // asked of the device and kept
        int storedSpace; // the texture's own colour space
        int deviceSpace; // the one the device gets
    };
    // A count of -1 means the full chain, 15 levels for 16384. Zero and other negative counts give
    // one level, and too large a count is cut to the chain, so 20 becomes 11 for 1024. The linear
    // flag stores colour space 0, otherwise 1. The device gets 1 only if the texture stores 1 and
    // the project is linear too.
    const Case cases[] = {
        {16384, 16384, -1, false, kGammaColorSpace, 15, 1, 0},
        {1000, 200, 0, true, kLinearColorSpace, 1, 0, 0},
        {1000, 200, -5, false, kLinearColorSpace, 1, 1, 1},
        {1024, 1024, 20, false, kGammaColorSpace, 11, 1, 0},
        {1024, 16, 3, false, kGammaColorSpace, 3, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                     std::to_string(c.mipCount));
        // Set before InitTexture, since the space passed to the device depends on the project's
        // space at that moment.
        s_ColorSpace = c.project;
        SparseTexture* texture = NewSparse();
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, kTexFormatRGBA32, c.mipCount, c.linear));
        const SparseRecordingDevice::Create& create = m_Device->creates.back();
        EXPECT_EQ(c.width, create.width);
        EXPECT_EQ(c.height, create.height);
        EXPECT_EQ(c.levels, create.mipCount);
        EXPECT_EQ(c.deviceSpace, create.colorSpace);
        EXPECT_EQ(c.levels, texture->CountMipmaps());
        EXPECT_EQ(c.levels > 1, texture->HasMipMap());
        EXPECT_EQ(c.storedSpace, (int)texture->GetStoredColorSpace());
        EXPECT_TRUE(texture->IsCreated());
        EXPECT_EQ(128, texture->GetTileWidth());
        EXPECT_EQ(128, texture->GetTileHeight());
        // The texture can be found by its ID once it has been created.
        EXPECT_EQ(texture, Texture::LookupByTextureID(texture->GetTextureID()));
    }
    // Not initialized on purpose: the dimension and the refusal to extract an image do not depend
    // on a device texture.
    SparseTexture* texture = NewSparse();
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    EXPECT_FALSE(texture->ExtractImage(nullptr));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(SparseTextureTest, RefusalsInTheirOrderLeaveTheTextureUncreated)
{
    struct Case
    {
        int width, height, format;
        bool sparse, formatSupported; // the device's capabilities
        const char* error;
    };
    // The rows show the order of the checks. The first has both a bad format and no device
    // support, and the format is reported. The sizes step just outside the range of 1 to 16384,
    // and the last row passes everything except the platform's format support.
    const Case cases[] = {
        {64, 64, 23, false, true, "Invalid texture format for SparseTexture"},
        {64, 64, 4, false, true, "Sparse textures are not supported"},
        {16385, 16, 4, true, true, "SparseTexture has out of range width / height"},
        {0, 16, 4, true, true, "SparseTexture has out of range width / height"},
        {16, -1, 4, true, true, "SparseTexture has out of range width / height"},
        {16, 16, 4, true, false, "SparseTexture format is not supported on this platform"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        gGraphicsCaps.hasSparseTextures = c.sparse ? 1 : 0;
        // Only the entry for format 4 changes, as this is the format in all rows but the first,
        // which fails before support is looked at.
        gGraphicsCaps.supportsTextureFormat[4] = c.formatSupported;
        SparseTexture* texture = NewSparse();
        s_Errors.clear();
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, (TextureFormat)c.format, -1, false));
        // Compares the whole list, so a refusal must report one error and stop there.
        EXPECT_EQ(std::vector<std::string>{c.error}, s_Errors);
        EXPECT_FALSE(texture->IsCreated());
        // A refused texture keeps its empty state: no width and a single level.
        EXPECT_EQ(0, texture->GetDataWidth());
        EXPECT_EQ(1, texture->CountMipmaps());
    }
    EXPECT_TRUE(m_Device->creates.empty());
}

TEST_F(SparseTextureTest, TileChecksCountTilesFromLevelZero)
{
    // Reset but never initialized, which must be reported before any index is looked at.
    SparseTexture* early = NewSparse();
    early->UploadTile(0, 0, 0, nullptr, 0);
    EXPECT_EQ(std::vector<std::string>{"Uploading sparse texture tile before the texture is initialized!"},
              s_Errors);

    SparseTexture* texture = NewCreated(kTexFormatRGBA32);
    ASSERT_EQ(10, texture->CountMipmaps());
    struct Case
    {
        int tileX, tileY, mip;
        const char* error; // null: passes
    };
    // With 8 columns and 8 rows, 7 is the last valid index, and 10 levels make 9 the last mip. The
    // last row is wrong in all three values and reports the mip, so the level is checked first.
    const Case cases[] = {
        {7, 7, 0, nullptr},
        {7, 7, 9, nullptr}, // every level has the columns and rows of level 0
        {8, 0, 0, "Invalid tile X index for sparse texture tile upload"},
        {8, 0, 9, "Invalid tile X index for sparse texture tile upload"},
        {-1, 0, 0, "Invalid tile X index for sparse texture tile upload"},
        {0, 8, 3, "Invalid tile Y index for sparse texture tile upload"},
        {0, -1, 0, "Invalid tile Y index for sparse texture tile upload"},
        {0, 0, -1, "Invalid mip level for sparse texture tile upload"},
        {0, 0, 10, "Invalid mip level for sparse texture tile upload"},
        {8, 8, 10, "Invalid mip level for sparse texture tile upload"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.tileX) + ", " + std::to_string(c.tileY) + " @ " +
                     std::to_string(c.mip));
        s_Errors.clear();
        EXPECT_EQ(c.error == nullptr, texture->TileUploadErrorCheck(c.tileX, c.tileY, c.mip));
        EXPECT_EQ(c.error == nullptr ? std::vector<std::string>() : std::vector<std::string>{c.error},
                  s_Errors);
    }

    // Without device support the check fails quietly.
    gGraphicsCaps.hasSparseTextures = 0;
    s_Errors.clear();
    EXPECT_FALSE(texture->TileUploadErrorCheck(0, 0, 0));
    texture->UploadTile(0, 0, 0, nullptr, 0);
    // This texture was never initialized, yet nothing is reported: missing device support is
    // noticed before that check.
    early->UploadTileColor32(0, 0, 0, nullptr, 0);
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_TRUE(m_Device->tiles.empty());
}

TEST_F(SparseTextureTest, RawTilesWithTheirPitch)
{
    SparseTexture* texture = NewCreated(kTexFormatRGBA32);
    int tw = 0, th = 0;
    // Level 5 of 1000 is 31 pixels wide, less than a tile, so an upload there covers 31 x 31. At
    // level 0 a full tile of 128 applies.
    texture->GetUploadTileSize(5, tw, th);
    EXPECT_EQ(31, tw);
    EXPECT_EQ(31, th);
    texture->GetUploadTileSize(0, tw, th);
    EXPECT_EQ(128, tw);

    std::vector<UInt8> bytes(31 * 31 * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (UInt8)i;
    // One byte short of 31 x 31 x 4 = 3844, so it is refused and nothing reaches the device.
    texture->UploadTile(1, 2, 5, bytes.data(), (int)bytes.size() - 1);
    EXPECT_EQ(std::vector<std::string>{"Not enough data passed for sparse texture tile upload"}, s_Errors);
    EXPECT_TRUE(m_Device->tiles.empty());
    texture->UploadTile(1, 2, 5, bytes.data(), (int)bytes.size());
    // Null data releases the tile without a size check.
    texture->UploadTile(3, 4, 0, nullptr, 0);
    ASSERT_EQ(2u, m_Device->tiles.size());
    const SparseRecordingDevice::Tile& filled = m_Device->tiles[0];
    EXPECT_EQ(1, filled.tileX);
    EXPECT_EQ(2, filled.tileY);
    EXPECT_EQ(5, filled.mip);
    // The row pitch follows the level's real tile width: 31 x 4 = 124 bytes, against 128 x 4 = 512
    // for the release at level 0.
    EXPECT_EQ(124, filled.rowPitch);
    EXPECT_EQ(bytes, filled.bytes);
    const SparseRecordingDevice::Tile& released = m_Device->tiles[1];
    EXPECT_TRUE(released.released);
    // A release carries no bytes but still gets the pitch of a full tile.
    EXPECT_EQ(0, released.dataSize);
    EXPECT_EQ(512, released.rowPitch);

    // Block formats count whole blocks: 31 x 31 DXT5 pixels are 8 x 8 blocks of 16 bytes.
    SparseTexture* dxt = NewCreated(kTexFormatDXT5);
    // 31 pixels need 8 blocks of 4, the last one partly used, so this is exactly the least amount
    // accepted: 1024 bytes.
    std::vector<UInt8> blocks(8 * 8 * 16);
    dxt->UploadTile(0, 0, 5, blocks.data(), (int)blocks.size());
    // The pitch expected is the tile's bytes divided by its 31 pixel rows, which is 33 in whole
    // numbers.
    EXPECT_EQ(1024 / 31, m_Device->tiles.back().rowPitch);
}

TEST_F(SparseTextureTest, ColorTilesConvertedToTheFormat)
{
    // Red and green hold the low and high byte of the index, so each of the 16384 colours is
    // different and a misplaced pixel can be noticed.
    std::vector<ColorRGBA32> colors(128 * 128);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = ColorRGBA32((UInt8)i, (UInt8)(i >> 8), 0x5A, 0xF0);

    // RGBA32 goes as it is.
    SparseTexture* rgba = NewCreated(kTexFormatRGBA32);
    rgba->UploadTileColor32(0, 0, 0, colors.data(), (int)colors.size());
    ASSERT_EQ(1u, m_Device->tiles.size());
    // The same address shows that no converted copy was made for a format that already has this
    // layout.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(colors.data()), m_Device->tiles[0].data);
    EXPECT_EQ(128 * 128 * 4, m_Device->tiles[0].dataSize);
    EXPECT_EQ(512, m_Device->tiles[0].rowPitch);

    // ARGB32: the bytes A, R, G, B of each colour, at level 5 (31 x 31).
    SparseTexture* argb = NewCreated(kTexFormatARGB32);
    argb->UploadTileColor32(2, 1, 5, colors.data(), 31 * 31);
    // Refers into the device's list, so it may be used only until the next upload, which can move
    // the entries.
    const SparseRecordingDevice::Tile& tile = m_Device->tiles.back();
    ASSERT_EQ((size_t)(31 * 31 * 4), tile.bytes.size());
    EXPECT_EQ(124, tile.rowPitch);
    // The two ends of the first row, the start of the second and the very last pixel. Index 31
    // would be wrong if rows were padded.
    for (int i : {0, 30, 31, 31 * 31 - 1})
    {
        const UInt8 expected[4] = {colors[i].a, colors[i].r, colors[i].g, colors[i].b};
        EXPECT_EQ(0, memcmp(expected, &tile.bytes[4 * i], 4)) << i;
    }
    // RGB24 keeps three bytes a pixel.
    SparseTexture* rgb = NewCreated(kTexFormatRGB24);
    // Level 9 is 1 x 1, so a single colour is enough and the pitch is 3 bytes.
    rgb->UploadTileColor32(0, 0, 9, colors.data(), 1);
    EXPECT_EQ((std::vector<UInt8>{colors[0].r, colors[0].g, colors[0].b}), m_Device->tiles.back().bytes);
    EXPECT_EQ(3, m_Device->tiles.back().rowPitch);
    EXPECT_TRUE(s_Errors.empty());

    // Too few colours, then a compressed format even for a release.
    const size_t uploads = m_Device->tiles.size();
    // A full tile at level 0 needs 16384 colours, so 100 are too few.
    argb->UploadTileColor32(0, 0, 0, colors.data(), 100);
    SparseTexture* dxt = NewCreated(kTexFormatDXT5);
    // With null colours this would be a release, but the compressed format is checked first and
    // reported all the same.
    dxt->UploadTileColor32(0, 0, 0, nullptr, 0);
    dxt->UploadTileColor32(0, 0, 0, colors.data(), (int)colors.size());
    EXPECT_EQ((std::vector<std::string>{"Not enough data passed for sparse texture tile upload",
                                        "Can't upload color data into a compressed sparse texture",
                                        "Can't upload color data into a compressed sparse texture"}),
              s_Errors);
    EXPECT_EQ(uploads, m_Device->tiles.size());
    // Null colours release the tile.
    argb->UploadTileColor32(7, 7, 0, nullptr, 0);
    EXPECT_TRUE(m_Device->tiles.back().released);
    // The pitch is again 128 x 4 = 512, as for a filled tile.
    EXPECT_EQ(512, m_Device->tiles.back().rowPitch);
}

TEST_F(SparseTextureTest, UnloadingAndLoadingLeaveItUncreated)
{
    SparseTexture* texture = NewCreated(kTexFormatRGBA32);
    // Does not disturb a texture that already exists on the device.
    texture->UploadToGfxDevice();
    EXPECT_TRUE(texture->IsCreated());
    texture->UnloadFromGfxDevice(false);
    EXPECT_FALSE(texture->IsCreated());
    texture->UnloadFromGfxDevice(true);
    // Two unloads gave one delete, so a texture that is not on the device is not deleted again.
    EXPECT_EQ(1, m_Device->deletes);
    texture->UploadToGfxDevice();
    // Uploading does not bring the texture back; only InitTexture creates it.
    EXPECT_FALSE(texture->IsCreated());

    // The stored record: sides, level count, format, colour space and settings, nothing more.
    ASSERT_TRUE(texture->InitTexture(512, 256, kTexFormatARGB32, 4, true));
    // A value of its own, so that the setting can be recognized in the stored bytes and after
    // reading.
    texture->GetSettings().m_Aniso = 5;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*texture);
    const SInt32 expected[] = {512, 256, 4, kTexFormatARGB32, 0, 1, 5};
    // 4 bytes for the empty name, 28 for the seven values and 8 more at the end, 40 in all. The
    // last 8 are counted but not compared.
    ASSERT_EQ(4 + sizeof(expected) + 8, bytes.size()); // an empty name, then the fields
    EXPECT_EQ(0, memcmp(expected, &bytes[4], sizeof(expected)));
    // Starts as a created texture of another size and format, so loading has old values to replace
    // and a device texture to let go.
    SparseTexture* read = NewCreated(kTexFormatRGBA32);
    // Taken after the set-up, so the difference of 1 below belongs to the load alone.
    const int deletes = m_Device->deletes;
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    EXPECT_EQ(512, read->GetDataWidth());
    EXPECT_EQ(256, read->GetDataHeight());
    EXPECT_EQ(4, read->CountMipmaps());
    EXPECT_EQ(kTexFormatARGB32, read->GetTextureFormat());
    EXPECT_EQ(5, read->GetAnisoLevel());
    EXPECT_EQ(0, (int)read->GetStoredColorSpace());
    // The stored record brings back the sizes and settings but no tiles, so the texture has to be
    // initialized again before use.
    EXPECT_FALSE(read->IsCreated());
    EXPECT_EQ(deletes + 1, m_Device->deletes);
    EXPECT_TRUE(s_Errors.empty());
}
} // namespace
