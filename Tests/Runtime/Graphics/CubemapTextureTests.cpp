/*
 * Tests cubemap creation, upload, mip building, edge fixing, convolution and storage through the
 * class's own calls. The fixture registers Texture2D and Cubemap, pins the graphics caps for each
 * test and undoes both afterwards. Most tests make a cube with NewCubemap, give it pixels with
 * InitTexture, then read each face's bytes back through GetRawImageData. The upload test alone
 * installs a recording device and the convolution test alone starts a job queue; each takes down
 * what it started. The storage tests write a cube to bytes and read them into a fresh cube.
 */
#include "Runtime/Graphics/CubemapTexture.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/JobQueue.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Keeps the ID, byte counts, size, level count and flags of each cube upload.
class CubemapUploadDevice : public RecordingGfxDevice
{
  public:
    // The format and colour space parameters are unnamed and not recorded, so a wrong value in
    // either would not fail a test here.
    void UploadTextureCube(TextureID texture, const unsigned char* data, int dataSize, int faceDataSize,
                           int size, TextureFormat, int mipCount, unsigned flags, TextureColorSpace) override
    {
        // Reads every byte it is told about: a short buffer shows under the address sanitizer.
        unsigned sum = 0;
        for (int i = 0; i < dataSize; ++i)
            sum += data[i];
        (void)sum;
        uploads.push_back(
            {texture.m_ID, (UInt32)dataSize, (UInt32)faceDataSize, (UInt32)size, (UInt32)mipCount, flags});
    }
    // One entry per call, in call order: ID, total bytes, bytes per face, edge length, levels,
    // flags. Tests compare whole entries, so reordering the fields breaks their expected lists.
    std::vector<std::vector<UInt32>> uploads;
};

// Gives each test registered Texture2D and Cubemap classes and fixed caps, so results don't depend
// on the machine's own limits.
class CubemapTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // Both installs come ahead of the base SetUp; TearDown clears the two registration
        // pointers only after the base TearDown has run.
        InstallTexture2DClass();
        InstallCubemapClass();
        RegisteredClassesTest::SetUp();
        // Saved as a whole before two fields are overwritten, so TearDown can restore all of the
        // global in one assignment.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.npot = 2;
        gGraphicsCaps.maxTextureSize = 4096;
    }
    void TearDown() override
    {
        gGraphicsCaps = m_SavedCaps;
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
        g_RegisterClassCubemap = nullptr;
    }
    // Returns a cube that has an instance ID and has been through Reset and AwakeFromLoad, but
    // holds no pixels: a test must call InitTexture before it reads or fills faces.
    static Cubemap* NewCubemap()
    {
        Cubemap* cube = ORVEX_NEW(Cubemap, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(cube);
        cube->Reset();
        cube->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return cube;
    }
    // Face f's pixels of every level all (r, g, b, a).
    static void FillFaces(Cubemap* cube, const UInt8 (*colors)[4])
    {
        // GetImageSize is the byte count of one face with all its levels, so a 4 x 4 face with
        // mips has 64 + 16 + 4 = 84 bytes, or 21 pixels. The step of 4 bytes makes this helper fit
        // for 32-bit formats only.
        const SharedTextureData* data = cube->GetSharedTextureData();
        for (int face = 0; face < 6; ++face)
        {
            UInt8* p = cube->GetRawImageData(face);
            for (int i = 0; i < data->GetImageSize(); i += 4)
                memcpy(p + i, colors[face], 4);
        }
    }

  private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(CubemapTest, RegistersOnTexture2DWithSixSquareFaces)
{
    // Class ID 89 must produce a Cubemap and name 28 as its parent class.
    Object* produced = ProduceNew(89);
    ASSERT_NE(dynamic_cast<Cubemap*>(produced), nullptr);
    EXPECT_EQ(28, Object::GetSuperClassID(89));
    EXPECT_EQ("Cubemap", Object::ClassIDToString(89));

    Cubemap* cube = NewCubemap();
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());
    {
        LogCapture log;
        // Each refusal isolates one rule: 128 x 64 has power of two sides but is not square, while
        // 100 x 100 is square but not a power of two.
        EXPECT_FALSE(cube->InitTexture(128, 64, kTexFormatRGBA32, 0, 6, 0));
        EXPECT_TRUE(log.Contains("Cubemap faces must be square"));
        EXPECT_FALSE(cube->InitTexture(100, 100, kTexFormatRGBA32, 0, 6, 0));
        EXPECT_TRUE(log.Contains("Texture has non-power of two size"));
    }
    // A refused InitTexture leaves the cube without image data.
    EXPECT_EQ(nullptr, cube->GetSharedTextureData());
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 1, 1, 0)); // the count is always 6
    EXPECT_EQ(6, cube->GetImageCount());
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());
    // Faces start with no source texture, which reads back as instance ID 0.
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(cube->GetSourceTexture((CubemapFace)face).GetInstanceID() == 0);
}

TEST_F(CubemapTest, UploadsOneCubeAndDropsPixelsUnlessReadable)
{
    // The device has to be in place before the cube is created and uploaded. The raw pointer is
    // read until DestroyGfxDevice at the end, so checks on uploads belong before that call.
    CubemapUploadDevice* device = ORVEX_NEW(CubemapUploadDevice, kMemGfxDevice)();
    SetGfxDevice(device);
    Cubemap* cube = NewCubemap();
    // With mips, 8 x 8 has 4 levels: 256 + 64 + 16 + 4 = 340 bytes per face and 2040 for the cube,
    // sent in a single call.
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, 1, 6, 0));
    const UInt32 id = cube->GetTextureID().m_ID;
    const UInt32 face = (UInt32)cube->GetSharedTextureData()->GetImageSize();
    cube->UploadTexture(false);
    cube->UploadTexture(false);
    cube->UploadTexture(true);
    // Only the flag bit of value 2 varies: it is set on the first upload and when the argument is
    // true, and clear on a repeat with false.
    const std::vector<std::vector<UInt32>> expected = {
        {id, face * 6, face, 8, 4, 3}, {id, face * 6, face, 8, 4, 1}, {id, face * 6, face, 8, 4, 3}};
    EXPECT_EQ(expected, device->uploads);
    EXPECT_EQ(kTexWrapClamp, cube->GetWrapMode());
    EXPECT_EQ(cube, Texture::LookupByTextureID(cube->GetTextureID()));
    EXPECT_NE(nullptr, cube->GetSharedTextureData()); // readable: kept

    // The upload after the switch still reaches the device, as the fourth entry, and only then are
    // the pixels gone.
    cube->SetIsReadable(false);
    cube->UploadTexture(false);
    EXPECT_EQ(nullptr, cube->GetSharedTextureData());
    EXPECT_EQ(4u, device->uploads.size());
    // Nothing left to work on: each level of both operations says so (and the read once more).
    s_Errors.clear();
    cube->FixupEdges(2);
    cube->Convolve(true, 0, 0, 4, 1.0f, 1.0f, nullptr, nullptr);
    // An 8 x 8 cube has 4 levels, so the two operations give 8 messages and the extra read makes
    // 9. The list was cleared just before, so earlier errors don't count.
    EXPECT_EQ(4 + 1 + 4,
              std::count(s_Errors.begin(), s_Errors.end(), std::string("Can't draw into cubemap")));

    // Five images: refused before any face is read.
    Cubemap* five = NewCubemap();
    // The qualified call goes past Cubemap's own InitTexture, which would force the count to 6;
    // this is how a cube with five images can exist at all.
    ASSERT_TRUE(five->Texture2D::InitTexture(8, 8, kTexFormatRGBA32, 0, 5, 0));
    {
        LogCapture log;
        five->UploadTexture(false);
        EXPECT_TRUE(log.Contains("GetGLWidth() != GetGLHeight() || GetImageCount() != 6"));
        // Without mips the rebuild returns before its face check. This has to be tested before the
        // rebuild with mips below, because both write to the same log.
        five->RebuildMipMap();
        EXPECT_FALSE(log.Contains("Cubemap must have 6 faces")); // no mip maps: nothing to do
        ASSERT_TRUE(five->Texture2D::InitTexture(8, 8, kTexFormatRGBA32, 1, 5, 0));
        five->RebuildMipMap();
        EXPECT_TRUE(log.Contains("Cubemap must have 6 faces"));
    }
    // Still the four uploads of the first cube: the refused one never reached the device.
    EXPECT_EQ(4u, device->uploads.size());
    EXPECT_FALSE(five->IsTextureUploaded());
    DestroyGfxDevice();
}

// Covers the averaging of uncompressed faces and the refusal of compressed ones.
TEST_F(CubemapTest, RebuildMipMapAveragesEachFace)
{
    Cubemap* cube = NewCubemap();
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 1, 6, 0));
    for (int face = 0; face < 6; ++face)
    {
        UInt8* p = cube->GetRawImageData(face);
        const UInt8 top[16] = {0, 0, 0, 0, 40, 40, 40, 40, 80, 80, 80, 80, 120, 120, 120, 120};
        memcpy(p, top, 16);
    }
    cube->RebuildMipMap();
    // Level 0 takes 2 * 2 * 4 = 16 bytes, so byte 16 is the first of the 1 x 1 level: (0 + 40 + 80
    // + 120) / 4 = 60. Checking all six faces shows that none is skipped.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(60, cube->GetRawImageData(face)[16]) << face;
    Cubemap* compressed = NewCubemap();
    ASSERT_TRUE(compressed->InitTexture(4, 4, kTexFormatDXT1, 1, 6, 0));
    LogCapture log;
    compressed->RebuildMipMap();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported"));
}

TEST_F(CubemapTest, FixupEdgesAveragesTheSmallestLevel)
{
    // The six colours have channel sums 120, 180 and 120, so the means are whole numbers and the
    // check needs no tolerance for rounding.
    const UInt8 colors[6][4] = {{0, 0, 0, 255},  {60, 0, 0, 255},  {0, 60, 0, 255},
                                {0, 0, 60, 255}, {60, 60, 0, 255}, {0, 60, 60, 255}};
    Cubemap* cube = NewCubemap();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 1, 6, 0));
    FillFaces(cube, colors);
    const SharedTextureData* data = cube->GetSharedTextureData();
    // A copy, not a pointer, since FixupEdges works on the cube's own pixels. A width of 0 must
    // leave every byte of all faces and levels as it was.
    const std::vector<UInt8> before(data->GetData(), data->GetData() + data->GetImageSize() * 6);
    cube->FixupEdges(0);
    data = cube->GetSharedTextureData();
    EXPECT_EQ(before, std::vector<UInt8>(data->GetData(), data->GetData() + data->GetImageSize() * 6));

    cube->FixupEdges(1);
    // Level 2 (1 x 1) of every face: the mean (20, 30, 20).
    const int lastLevel = 16 * 4 + 4 * 4;
    for (int face = 0; face < 6; ++face)
    {
        // Levels 0 and 1 take 64 + 16 = 80 bytes, so the single texel of level 2 starts at byte 80
        // of each face.
        const UInt8* p = cube->GetRawImageData(face) + lastLevel;
        EXPECT_EQ(20, p[0]) << face;
        EXPECT_EQ(30, p[1]) << face;
        EXPECT_EQ(20, p[2]) << face;
        EXPECT_EQ(255, p[3]) << face;
    }
    // Level 0's face centres stay; its seam texels meet.
    EXPECT_EQ(60, cube->GetRawImageData(1)[(1 * 4 + 1) * 4]);
}

TEST_F(CubemapTest, ConvolveConeAnglesAndAConstantCube)
{
    float angles[16];
    // The expected angles fit 180 * (i / (levels - 1)) ^ exponent: with 3 levels and exponent 1,
    // level 1 gets 180 / 2 = 90. The entry after the last level reads 0.
    GetCubemapConvolveConeAngles(true, 3, 1.0f, angles);
    EXPECT_EQ(0.0f, angles[0]);
    EXPECT_EQ(90.0f, angles[1]);
    EXPECT_EQ(180.0f, angles[2]);
    EXPECT_EQ(0.0f, angles[3]);
    // The array holds 16 floats, so the clamp also keeps the call inside it. Level 1 is then 180 *
    // (1 / 15) ^ 2 = 180 / 225 = 0.8 degrees.
    GetCubemapConvolveConeAngles(true, 40, 2.0f, angles); // clamped to 16 levels
    EXPECT_FLOAT_EQ(180.0f, angles[15]);
    EXPECT_FLOAT_EQ(180.0f / 225.0f, angles[1]);
    GetCubemapConvolveConeAngles(false, 3, 1.0f, angles);
    EXPECT_EQ(0.0f, angles[2]);

    // A constant cube stays constant through the sRGB conversions and every level's blur.
    systeminfo::OverrideNumberOfCores(2);
    // The core count is overridden before the queue is created and reset only after it is
    // destroyed, so the queue lives entirely under the fixed count.
    CreateJobQueue();
    const UInt8 grey[6][4] = {{90, 140, 200, 255}, {90, 140, 200, 255}, {90, 140, 200, 255},
                              {90, 140, 200, 255}, {90, 140, 200, 255}, {90, 140, 200, 255}};
    Cubemap* cube = NewCubemap();
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, 1, 6, 0));
    cube->SetStoredColorSpace(kTexColorSpaceSRGB);
    FillFaces(cube, grey);
    std::vector<float> progress;
    // A lambda without captures converts to a plain function pointer, so the vector reaches it
    // through the void pointer instead.
    cube->Convolve(
        true, 1, 2, 4, 1.0f, 1.0f,
        [](float value, void* data) { static_cast<std::vector<float>*>(data)->push_back(value); }, &progress);
    DestroyJobQueue();
    systeminfo::OverrideNumberOfCores(0);
    const SharedTextureData* data = cube->GetSharedTextureData();
    for (int face = 0; face < 6; ++face)
    {
        const UInt8* p = cube->GetRawImageData(face);
        // Walks every level of the face. A tolerance of 1 allows for rounding on the way through
        // linear space and back.
        for (int i = 0; i < data->GetImageSize(); i += 4)
        {
            EXPECT_NEAR(90, p[i], 1) << face << " " << i;
            EXPECT_NEAR(140, p[i + 1], 1) << face << " " << i;
            EXPECT_NEAR(200, p[i + 2], 1) << face << " " << i;
        }
    }
    EXPECT_EQ(18u, progress.size()); // six per filtered level, levels 1 to 3
    EXPECT_FLOAT_EQ(1.0f, progress.back());
}

TEST_F(CubemapTest, ConversionsBothWays)
{
    struct Case
    {
        float gamma, linear; // Xenon curve pairs
    };
    // One pair for each straight piece of the curve: 0.2 * 0.25 = 0.05, 0.0625 + 0.05 * 0.5 =
    // 0.0875, 0.125 + 0.125 = 0.25 and 0.5 + 0.125 * 2 = 0.75. The last pair shows that input
    // above 1 is held at 1. Alpha must pass through unchanged.
    const Case cases[] = {{0.2f, 0.05f}, {0.3f, 0.0875f}, {0.5f, 0.25f}, {0.875f, 0.75f}, {1.5f, 1.0f}};
    for (const Case& c : cases)
    {
        const ColorRGBAf decoded = GammaToLinearSpaceXenon(ColorRGBAf(c.gamma, c.gamma, c.gamma, 0.3f));
        EXPECT_FLOAT_EQ(c.linear, decoded.r) << c.gamma;
        EXPECT_FLOAT_EQ(0.3f, decoded.a);
    }
}

TEST_F(CubemapTest, SourceTexturesAreStored)
{
    Cubemap* cube = NewCubemap();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 0));
    Texture2D* source = CreateTexture2DFromCode(kMemBaseObject);
    // Only one face gets a source, so the empty opposite face shows that entries are not shifted
    // or shared on reading.
    cube->SetSourceTexture(kCubeFacePZ, PPtr<Texture2D>(source->GetInstanceID()));
    dynamic_array<UInt8, 16> bytes(kMemTempAlloc);
    WriteObjectToVector(*cube, &bytes);
    Cubemap* copy = NewCubemap();
    ReadObjectFromVector(copy, bytes);
    EXPECT_EQ(source->GetInstanceID(), copy->GetSourceTexture(kCubeFacePZ).GetInstanceID());
    EXPECT_TRUE(copy->GetSourceTexture(kCubeFaceNZ).GetInstanceID() == 0);
    EXPECT_EQ(6, copy->GetImageCount());
    // The six entries close the stream: a count and two words each, then nothing.
    SInt32 count = 0;
    // The list takes 4 + 6 * 12 = 76 bytes, so the count sits 76 bytes before the end. memcpy is
    // used because that address need not be aligned for an SInt32.
    memcpy(&count, bytes.data() + bytes.size() - 6 * 12 - 4, 4);
    EXPECT_EQ(6, count);
}

// Rebuilds a written stream with a source list of 2, 8 or 0 entries and checks that the cube read
// from it still has six faces.
TEST_F(CubemapTest, AStoredListOfAnotherLengthKeepsSixFaces)
{
    Cubemap* cube = NewCubemap();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 0));
    int sources[6];
    for (int face = 0; face < 6; ++face)
    {
        sources[face] = CreateTexture2DFromCode(kMemBaseObject)->GetInstanceID();
        cube->SetSourceTexture((CubemapFace)face, PPtr<Texture2D>(sources[face]));
    }
    dynamic_array<UInt8, 16> six(kMemTempAlloc);
    WriteObjectToVector(*cube, &six);
    // The list closes the stream: a count, then 12 bytes per entry.
    const size_t listAt = six.size() - 6 * 12 - 4;
    struct Case
    {
        int stored;    // entries in the file; those past six repeat faces 0 and 1
        int keptFaces; // faces that read back their source
    };
    const Case cases[] = {{2, 2}, {8, 6}, {0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        dynamic_array<UInt8, 16> bytes(kMemTempAlloc);
        // Everything before the list is kept byte for byte, so the list's length is the only thing
        // that differs between cases.
        bytes.assign(six.data(), six.data() + listAt);
        const SInt32 count = c.stored;
        bytes.insert(bytes.end(), reinterpret_cast<const UInt8*>(&count),
                     reinterpret_cast<const UInt8*>(&count) + 4);
        for (int i = 0; i < c.stored; ++i)
        {
            const UInt8* entry = six.data() + listAt + 4 + (size_t)(i % 6) * 12;
            bytes.insert(bytes.end(), entry, entry + 12);
        }
        Cubemap* read = NewCubemap();
        LogCapture log;
        ReadObjectFromVector(read, bytes);
        EXPECT_EQ(6, read->GetImageCount());
        // With 2 stored entries, faces 0 and 1 keep their sources and faces 2 to 5 read as 0. With
        // 8, the two extra entries change nothing.
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(face < c.keptFaces ? sources[face] : 0,
                      read->GetSourceTexture((CubemapFace)face).GetInstanceID())
                << face;
        // Checked before the bad face numbers below, which put that very text into the same log.
        EXPECT_FALSE(log.Contains("out of range"));
        // Faces outside 0 to 5 are refused both ways, and the setter writes nothing.
        for (int face : {6, -1})
        {
            read->SetSourceTexture((CubemapFace)face, PPtr<Texture2D>(sources[0]));
            EXPECT_EQ(0, read->GetSourceTexture((CubemapFace)face).GetInstanceID());
        }
        EXPECT_TRUE(log.Contains("Cubemap face 6 is out of range (0 to 5)"));
        EXPECT_TRUE(log.Contains("Cubemap face -1 is out of range (0 to 5)"));
        // Written again, the list holds six entries.
        dynamic_array<UInt8, 16> again(kMemTempAlloc);
        WriteObjectToVector(*read, &again);
        // Equal sizes also mean that listAt is a valid position in the new stream, so this must
        // stop the test before the copy below reads there.
        ASSERT_EQ(six.size(), again.size());
        SInt32 written = 0;
        memcpy(&written, again.data() + listAt, 4);
        EXPECT_EQ(6, written);
    }
}
} // namespace
