/*
 * Checks how Texture2D and its sibling texture classes size, convert, upload, reload and release
 * their pixels, with a recording device standing in for the graphics hardware. A fixture installs
 * the real classes before the base fixture sets up; a test then sets fields of the global
 * gGraphicsCaps, creates textures, uploads them, and compares the rows the device recorded with
 * hand-worked ones. Capabilities, class registration hooks, the current device and the master
 * texture limit are process-wide state, so tests that change them put them back. The order inside
 * a test matters too, because recorded uploads are read by index and later steps often build on
 * earlier ones.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SparseTexture.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Shaders/TexEnv.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
typedef std::vector<UInt8> Bytes;

class Texture2DTest : public RegisteredClassesTest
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
    // Makes a texture with one image and no mip maps (options 0). The check is EXPECT because
    // gtest's ASSERT macros need a function returning void, so a failed init is reported but the
    // texture is still returned to the caller.
    static Texture2D* NewTexture(int width, int height, TextureFormat format)
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        EXPECT_TRUE(texture->InitTexture(width, height, format, 0, 1, 0));
        return texture;
    }
};

TEST_F(Texture2DTest, TheRealClassRegistersUnderTextureWhenInstalled)
{
    Object* produced = ProduceNew(28);
    // The ASSERT also guards the static_cast at the end of this test, which would be undefined on
    // an object of another class.
    ASSERT_NE(dynamic_cast<Texture2D*>(produced), nullptr);
    EXPECT_EQ(produced->GetClassID(), 28);
    EXPECT_EQ(Object::GetSuperClassID(28), 27);
    EXPECT_EQ(Object::ClassIDToString(27), "Texture");
    // The base is the real class, not its stand-in row.
    ASSERT_NE(Object::ClassIDToRTTI(27), nullptr);
    EXPECT_EQ(Object::ClassIDToRTTI(27)->size, (int)sizeof(Texture));
    EXPECT_TRUE(Object::IsDerivedFromClassID(89, 28)); // the cube map's stand-in still derives from it
    // A stand-in of a derived class is found by class ID but is no Texture2D.
    Object* cubemap = ProduceNew(89);
    ASSERT_NE(cubemap, nullptr);
    EXPECT_EQ(Texture2D::FindLive(cubemap->GetInstanceID()), nullptr);
    EXPECT_EQ(Texture2D::FindLive(produced->GetInstanceID()), produced);
    // Each texture has a device texture ID of its own.
    Texture2D* other = CreateTexture2DFromCode(kMemBaseObject);
    EXPECT_TRUE(other->GetTextureID().IsValid());
    EXPECT_NE(other->GetTextureID(), static_cast<Texture2D*>(produced)->GetTextureID());
}

TEST_F(Texture2DTest, LightmapCountDestroysOnTheLastReleaseAndReloadsSkipStandIns)
{
    EXPECT_NE(GetGfxDeviceServiceHooks().reloadAllTextures, nullptr);
    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    // The ID is taken while the texture is alive: the last Release destroys it, after which the
    // pointer must not be touched and only FindLive with the ID can tell what happened.
    const int id = texture->GetInstanceID();
    texture->Retain();
    texture->Retain();
    texture->Release();
    EXPECT_EQ(1, texture->GetLightmapRefCount());
    EXPECT_EQ(Texture2D::FindLive(id), texture);
    // The cube map's stand-in is found under the texture classes but is no texture.
    ASSERT_NE(ProduceNew(89), nullptr);
    // Nothing is expected of the result here. The reload has to get past an object that is listed
    // under a texture class yet cannot be cast to one, while the real texture is still alive.
    GetGfxDeviceServiceHooks().reloadAllTextures(true, true, false, false);
    // The limit goes to 1 and back to 0 because setting the limit it already has reloads nothing;
    // this way both calls walk the textures, and the shared limit ends at 0 for the tests that
    // follow.
    Texture::SetMasterTextureLimit(1, true);
    Texture::SetMasterTextureLimit(0, true);
    texture->Release();
    EXPECT_EQ(Texture2D::FindLive(id), nullptr);
}

TEST(Texture2DFormatTest, ByteSwapsOfTheSixteenBitAndFloatFormats)
{
    struct Case
    {
        int format, byteCount;
        Bytes expected;
    };
    // Sixteen-bit formats swap bytes in pairs and float formats reverse groups of four. Bytes that
    // do not fill a group stay put: five bytes of ARGB4444 give 2 1 4 3 and an untouched 5, and
    // three bytes of ARGBFloat do not change at all. RGBA32 is a sequence of single bytes, so
    // there is nothing to swap.
    const Case cases[] = {
        {kTexFormatARGB4444, 5, {2, 1, 4, 3, 5}},
        {kTexFormatRGB565, 4, {2, 1, 4, 3}},
        {kTexFormatRGBA4444, 1, {1}},
        {kTexFormatARGBFloat, 5, {4, 3, 2, 1, 5}},
        {kTexFormatARGBFloat, 3, {1, 2, 3}},
        {kTexFormatRGBA32, 4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        Bytes data = {1, 2, 3, 4, 5};
        // Trims the five source bytes to the length of the expected result, since vectors of
        // different length never compare equal.
        data.resize(c.expected.size());
        ConvertTextureEndianessRead(c.format, data.data(), c.byteCount);
        EXPECT_EQ(c.expected, data) << c.format << " " << c.byteCount;
    }
    // A block-compressed format has no size for a single pixel, so the answer is 0 and callers
    // must not use it as a divisor or a stride.
    EXPECT_EQ(0, GetBytesForOnePixel(kTexFormatDXT5));
    EXPECT_EQ(4, GetBytesForOnePixel(kTexFormatRGBA32));
}

TEST_F(Texture2DTest, NPOTRulesFollowTheDevice)
{
    // The capabilities are a global read by other tests as well, so they are copied here and
    // written back at the end.
    const GraphicsCaps saved = gGraphicsCaps;
    Texture2D* dxt = NewTexture(100, 100, kTexFormatDXT1);
    Texture2D* rgba = NewTexture(100, 100, kTexFormatRGBA32);
    // The same two textures give different answers as the fields change, so the rule is evaluated
    // at each call and not stored at InitTexture. With npot at 1, the compressed texture is
    // refused only while compressedTexturesNeedPOT is set; with npot at 0, the uncompressed one is
    // refused as well.
    gGraphicsCaps.npot = 1;
    gGraphicsCaps.compressedTexturesNeedPOT = true;
    EXPECT_FALSE(dxt->IsNPOTAllowed());
    EXPECT_TRUE(rgba->IsNPOTAllowed());
    EXPECT_FALSE(IsNPOTTextureAllowed(true));
    gGraphicsCaps.compressedTexturesNeedPOT = false;
    EXPECT_TRUE(dxt->IsNPOTAllowed());
    gGraphicsCaps.npot = 0;
    EXPECT_FALSE(rgba->IsNPOTAllowed());
    gGraphicsCaps.npot = 2;
    EXPECT_TRUE(IsNPOTTextureAllowed(true));
    gGraphicsCaps = saved;
}

// Keeps the ID, size, level count and flags of each 2D upload, its format and its first bytes.
class Texture2DUploadDevice : public RecordingGfxDevice
{
  public:
    void UploadTexture2D(TextureID texture, TextureDimension, const unsigned char* data, int dataSize,
                         int width, int height, TextureFormat format, int mipCount, unsigned flags,
                         TextureUsageMode, TextureColorSpace) override
    {
        // Tests address these columns by number: 0 is the ID, 1 and 2 the sides, 3 the level count
        // and 4 the flags. The three upload vectors grow together, so one index names the same
        // upload in each, as long as a test clears the ones it is going to read together.
        uploads.push_back({texture.m_ID, (UInt32)width, (UInt32)height, (UInt32)mipCount, flags});
        formats.push_back(format);
        // The bytes are copied because the caller's buffer may be a temporary one. Sixteen bytes
        // are enough for a whole 4 x 1 RGBA32 image, the largest the tests compare; smaller
        // uploads keep just what they have.
        firstBytes.push_back(Bytes(data, data + std::min(dataSize, 16)));
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture.m_ID); }
    std::vector<std::vector<UInt32>> uploads;
    std::vector<int> formats;
    std::vector<Bytes> firstBytes;
    std::vector<UInt32> deleted;
};

TEST_F(Texture2DTest, UploadFlagsGLSizesAndTheUnscaledID)
{
    const GraphicsCaps saved = gGraphicsCaps;
    Texture2DUploadDevice* device = ORVEX_NEW(Texture2DUploadDevice, kMemGfxDevice)();
    SetGfxDevice(device);
    gGraphicsCaps.maxTextureSize = 4096;
    gGraphicsCaps.npot = 2;

    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    // Option 1 asks for mip maps, which gives 64 x 64 seven levels (64, 32, 16, 8, 4, 2, 1).
    // Option 8 shows up as bit 4 in the upload flags below; textures made without it upload
    // without that bit.
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 1 | 8, 1, 0));
    const UInt32 id = texture->GetTextureID().m_ID;
    texture->UploadTexture(false);
    texture->UploadTexture(false);
    texture->UploadTexture(true);
    // Bit 2 marks an upload that creates the device texture: it is set the first time, absent when
    // the existing texture is updated, and set again when UploadTexture is passed true.
    const std::vector<std::vector<UInt32>> expected = {
        {id, 64, 64, 7, 1 + 2 + 4 + 16}, {id, 64, 64, 7, 1 + 4 + 16}, {id, 64, 64, 7, 1 + 2 + 4 + 16}};
    EXPECT_EQ(expected, device->uploads);
    // These sides need no padded copy, so both IDs are the same one. That is also why unloading
    // deletes a single ID below.
    EXPECT_EQ(texture->GetTextureID(), texture->GetUnscaledTextureID());
    EXPECT_EQ(texture, Texture::LookupByTextureID(texture->GetTextureID()));
    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(std::vector<UInt32>{id}, device->deleted);
    EXPECT_FALSE(texture->IsTextureUploaded());

    // GL sizes: blocks round up to 4, restricted support pads compressed data to powers of two
    // and clamps NPOT textures without mip maps.
    Texture2D* dxt5 = CreateTexture2DFromCode(kMemBaseObject);
    ASSERT_TRUE(dxt5->InitTexture(6, 6, kTexFormatDXT5, 0, 1, 0));
    EXPECT_EQ(8, dxt5->GetGLWidth());
    EXPECT_EQ(8, dxt5->GetGLHeight());
    // The capabilities change before the next textures are made because InitTexture itself reacts
    // to them: the clamped wrap mode is already there without any upload.
    gGraphicsCaps.npot = 1;
    gGraphicsCaps.compressedTexturesNeedPOT = true;
    Texture2D* dxt1 = CreateTexture2DFromCode(kMemBaseObject);
    ASSERT_TRUE(dxt1->InitTexture(100, 100, kTexFormatDXT1, 0, 1, 0));
    EXPECT_EQ(128, dxt1->GetGLWidth());
    EXPECT_EQ(kTexWrapClamp, dxt1->GetWrapMode());
    Texture2D* rgba = CreateTexture2DFromCode(kMemBaseObject);
    ASSERT_TRUE(rgba->InitTexture(100, 60, kTexFormatRGBA32, 0, 1, 0));
    EXPECT_EQ(100, rgba->GetGLWidth());
    EXPECT_EQ(60, rgba->GetGLHeight());

    {
        LogCapture log;
        // A side may be at most 16384, that value included: 16385 fails and 16384 passes. This
        // bound is separate from the device's maxTextureSize, which is 4096 here and does not make
        // InitTexture refuse the wider texture.
        EXPECT_FALSE(rgba->InitTexture(16385, 1, kTexFormatRGBA32, 0, 1, 0));
        EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
        EXPECT_TRUE(rgba->InitTexture(16384, 1, kTexFormatRGBA32, 0, 1, 0));
        EXPECT_FALSE(rgba->InitTexture(4, 4, (TextureFormat)200, 0, 1, 0));
        EXPECT_TRUE(log.Contains("TextureFormat is invalid!"));
    }
    DestroyGfxDevice();
    gGraphicsCaps = saved;
}

// Every texture class the engine has, reached through the base's slots.
class TextureKindsTest : public Texture2DTest
{
  protected:
    void SetUp() override
    {
        // The further classes are installed ahead of the parent's SetUp for the same reason as
        // Texture2D itself, and their hooks are cleared last in TearDown.
        InstallCubemapClass();
        InstallTexture3DClass();
        InstallSparseTextureClass();
        InstallRenderTextureClass();
        Texture2DTest::SetUp();
        m_SavedCaps = gGraphicsCaps;
        // Switches on what the various kinds need, so that volume, sparse and render textures can
        // be initialised whatever the capabilities were before.
        gGraphicsCaps.npot = 2;
        gGraphicsCaps.maxTextureSize = 4096;
        gGraphicsCaps.has3DTexture = true;
        gGraphicsCaps.hasSparseTextures = 1;
        gGraphicsCaps.supportsTextureFormat[kTexFormatRGBA32] = true;
        gGraphicsCaps.hasAutoMipMapGeneration = true;
        m_Device = ORVEX_NEW(Texture2DUploadDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The parent is torn down while the recording device and the changed capabilities are
        // still there, so a texture destroyed at this point can still release its device texture.
        Texture2DTest::TearDown();
        DestroyGfxDevice();
        gGraphicsCaps = m_SavedCaps;
        g_RegisterClassCubemap = g_RegisterClassTexture3D = g_RegisterClassSparseTexture = nullptr;
        g_RegisterClassRenderTexture = nullptr;
    }
    // Does by hand, for a class of choice, the steps of creating an object from code. The instance
    // ID is assigned and Reset fills in the defaults before AwakeFromLoad runs, so that the awake
    // step sees a registered object with defined values.
    template <class T> static T* Make()
    {
        T* texture = ORVEX_NEW(T, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(texture);
        texture->Reset();
        texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return texture;
    }
    Texture2DUploadDevice* m_Device = nullptr;

  private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(TextureKindsTest, EachClassAnswersTheBaseSlotsItself)
{
    Texture2D* plain = Make<Texture2D>();
    ASSERT_TRUE(plain->InitTexture(8, 4, kTexFormatRGBA32, 1, 1, 0));
    Texture2D* blocks = Make<Texture2D>(); // rounded up to whole blocks on the device
    ASSERT_TRUE(blocks->InitTexture(6, 6, kTexFormatDXT5, 0, 1, 0));
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 1, 6, 0));
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 2, 2, kTexFormatRGBA32, true));
    SparseTexture* sparse = Make<SparseTexture>();
    ASSERT_TRUE(sparse->InitTexture(64, 32, kTexFormatRGBA32, -1, true));
    RenderTexture* target = Make<RenderTexture>();
    target->SetWidth(32);
    target->SetHeight(16);
    target->SetMipMap(true);

    struct Case
    {
        Texture* texture;
        int dataWidth, dataHeight, glWidth, glHeight, mipCount;
        bool extracts; // keeps pixels in main memory
    };
    // Level counts follow the longer side down to 1: 8 x 4 has 4 levels (8, 4, 2, 1), 64 x 32 has
    // 7 and 32 x 16 has 6. The sparse texture was given -1 as its level count and still reports
    // the full chain. Only the DXT5 texture has device sides that differ from its data sides, 6
    // becoming 8.
    const Case cases[] = {
        {plain, 8, 4, 8, 4, 4, true},  {blocks, 6, 6, 8, 8, 1, true},      {cube, 4, 4, 4, 4, 3, true},
        {volume, 4, 2, 4, 2, 3, true}, {sparse, 64, 32, 64, 32, 7, false}, {target, 32, 16, 32, 16, 6, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texture->GetClassName());
        EXPECT_EQ(c.dataWidth, c.texture->GetDataWidth());
        EXPECT_EQ(c.dataHeight, c.texture->GetDataHeight());
        EXPECT_EQ(c.glWidth, c.texture->GetGLWidth());
        EXPECT_EQ(c.glHeight, c.texture->GetGLHeight());
        EXPECT_EQ(c.mipCount, c.texture->CountMipmaps());
        Image image(4, 4, kTexFormatRGBA32);
        // Clears the whole image, 4 x 4 pixels of 4 bytes, so extraction starts from defined
        // contents.
        memset(image.GetImageData(), 0, 64);
        EXPECT_EQ(c.extracts, c.texture->ExtractImage(&image, 0));
    }
}

TEST_F(TextureKindsTest, ReloadAllUnloadsLoadsForcesAndKeepsSlotUsersAsAsked)
{
    struct Case
    {
        bool unload, load, force, keep; // the four arguments
        int plainDeletes, plainUploads; // a texture with its pixels
        int lockedDeletes;              // one whose CPU copy went for good: never uploaded again
        bool usersKept;
    };
    // The locked texture is deleted only in the forced row: its pixels could not be uploaded
    // again, so an ordinary reload leaves it on the device. Slot users survive when keep is set,
    // and also in the row that only loads, since nothing is unloaded there.
    const Case cases[] = {
        {true, true, false, false, 1, 1, 0, false}, // resource reload
        {true, false, true, false, 1, 0, 1, false}, // before the device is made again
        {false, true, false, false, 0, 1, 0, true}, // after it
        {true, true, false, true, 1, 1, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.unload << c.load << c.force << c.keep);
        // Made from code (run-time instance IDs), as the built-in textures are.
        Texture2D* plain = NewTexture(16, 16, kTexFormatRGBA32);
        Texture2D* locked = NewTexture(16, 16, kTexFormatRGBA32);
        plain->UploadTexture(false);
        locked->UploadTexture(false);
        // Set after the first upload, so the texture is on the device and a deletion of it can be
        // observed.
        locked->SetIsUnreloadable(true);
        Glintwork::TexEnv user;
        plain->AddTexEnvUser(&user);
        // Drops the records of the two setup uploads, so that the counts below come from ReloadAll
        // alone.
        m_Device->uploads.clear();
        m_Device->deleted.clear();

        Texture::ReloadAll(c.unload, c.load, c.force, c.keep);
        // Read after the reload, yet deletions and uploads are both counted under this ID: a
        // texture keeps its ID when it is unloaded and loaded again.
        const UInt32 plainID = plain->GetTextureID().m_ID, lockedID = locked->GetTextureID().m_ID;
        const auto count = [](const std::vector<UInt32>& ids, UInt32 id)
        { return (int)std::count(ids.begin(), ids.end(), id); };
        std::vector<UInt32> uploaded;
        for (const std::vector<UInt32>& upload : m_Device->uploads)
            uploaded.push_back(upload[0]);
        EXPECT_EQ(c.plainDeletes, count(m_Device->deleted, plainID));
        EXPECT_EQ(c.plainUploads, count(uploaded, plainID));
        EXPECT_EQ(c.lockedDeletes, count(m_Device->deleted, lockedID));
        EXPECT_EQ(0, count(uploaded, lockedID));
        EXPECT_EQ(c.usersKept, user.GetTexture() == plain);
        EXPECT_EQ(c.usersKept ? 1u : 0u, plain->GetTexEnvUserCount());
        if (c.plainUploads > 0)
        {
            // The last upload must be the plain texture's, because the locked one is never
            // uploaded. Bits 1 and 2 are expected even in the row without an unload, where the
            // device is taken to be new and holds no texture to update.
            EXPECT_EQ(3u, m_Device->uploads.back()[4] & 3u) << "made anew";
        }
        // The user lives on the stack of this loop pass, so it is detached before it goes out of
        // scope. Destroying both textures then keeps them out of the next row's ReloadAll.
        plain->ClearTexEnvUsers();
        DestroySingleObject(plain);
        DestroySingleObject(locked);
    }
}

TEST_F(TextureKindsTest, AMasterLimitWithReloadUploadsEveryTextureAgainWithoutItsTopLevels)
{
    Texture2D* texture = NewTexture(32, 32, kTexFormatRGBA32);
    // Initialised a second time with option 1, because NewTexture makes no mip maps and a limit
    // needs lower levels to fall back on.
    ASSERT_TRUE(texture->InitTexture(32, 32, kTexFormatRGBA32, 1, 1, 0));
    texture->UploadTexture(false);
    const UInt32 id = texture->GetTextureID().m_ID;
    struct Case
    {
        int limit;
        bool reload;
        std::vector<std::vector<UInt32>> uploads; // ID, width, height, levels, flags
        int deletes;
    };
    // The rows run in order and each starts from the limit the one before it left. Limit 2 skips
    // the 32 and 16 levels, so the upload starts at 8 x 8 with 4 of the 6 levels. The third row
    // stores 1 silently, which makes the return to 0 a real change that uploads the full chain.
    const Case cases[] = {
        {2, true, {{id, 8, 8, 4, 1 + 2 + 16}}, 1},
        {2, true, {}, 0},  // the same limit: nothing
        {1, false, {}, 0}, // stored for later uploads only
        {0, true, {{id, 32, 32, 6, 1 + 2 + 16}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.limit << " " << c.reload);
        m_Device->uploads.clear();
        m_Device->deleted.clear();
        Texture::SetMasterTextureLimit(c.limit, c.reload);
        EXPECT_EQ(c.limit, Texture::GetMasterTextureLimit());
        EXPECT_EQ(c.uploads, m_Device->uploads);
        EXPECT_EQ(c.deletes, (int)std::count(m_Device->deleted.begin(), m_Device->deleted.end(), id));
    }
    Texture::SetMasterTextureLimit(0, false);
}

TEST_F(Texture2DTest, SidesTheDeviceRefusesGoAsScaledAndPaddedCopies)
{
    const GraphicsCaps saved = gGraphicsCaps;
    Texture2DUploadDevice* device = ORVEX_NEW(Texture2DUploadDevice, kMemGfxDevice)();
    SetGfxDevice(device);
    gGraphicsCaps.maxTextureSize = 4096;

    // Restricted support with power-of-two compressed sides: the decompressed data under the
    // main ID, the padded blocks under the unscaled one.
    gGraphicsCaps.npot = 1;
    gGraphicsCaps.compressedTexturesNeedPOT = true;
    Texture2D* dxt1 = NewTexture(100, 100, kTexFormatDXT1);
    EXPECT_EQ(128, dxt1->GetGLWidth());
    dxt1->UploadTexture(false);
    const UInt32 main = dxt1->GetTextureID().m_ID, unscaled = dxt1->GetUnscaledTextureID().m_ID;
    EXPECT_NE(main, unscaled);
    EXPECT_EQ(
        (std::vector<std::vector<UInt32>>{{main, 100, 100, 1, 1 + 2 + 16}, {unscaled, 128, 128, 1, 1 + 2}}),
        device->uploads);
    EXPECT_EQ((std::vector<int>{kTexFormatRGBA32, kTexFormatDXT1}), device->formats);
    EXPECT_EQ(dxt1, Texture::LookupByTextureID(dxt1->GetUnscaledTextureID()));
    // Each call adds a pair of uploads, so the second call fills rows 2 and 3. Both copies are now
    // updates, hence no bit 2 in either.
    dxt1->UploadTexture(false);
    EXPECT_EQ(1u + 16u, device->uploads[2][4]);
    EXPECT_EQ(1u, device->uploads[3][4]);

    // Full support: blocks that do not fill the sides.
    gGraphicsCaps.npot = 2;
    gGraphicsCaps.compressedTexturesNeedPOT = false;
    device->uploads.clear();
    device->formats.clear();
    Texture2D* dxt5 = NewTexture(6, 6, kTexFormatDXT5);
    dxt5->UploadTexture(false);
    ASSERT_EQ(2u, device->uploads.size());
    // Elements 1 and 2 of a row are width and height: the decompressed copy keeps 6 x 6, while the
    // DXT5 data goes up as the 8 x 8 its whole blocks cover.
    EXPECT_EQ((std::vector<UInt32>{6, 6}),
              std::vector<UInt32>(device->uploads[0].begin() + 1, device->uploads[0].begin() + 3));
    EXPECT_EQ((std::vector<UInt32>{8, 8}),
              std::vector<UInt32>(device->uploads[1].begin() + 1, device->uploads[1].begin() + 3));
    EXPECT_EQ((std::vector<int>{kTexFormatRGBA32, kTexFormatDXT5}), device->formats);

    // No NPOT support: 3 x 1 becomes 4 x 1, rescaled under the main ID, its last column repeated
    // under the unscaled one.
    gGraphicsCaps.npot = 0;
    device->uploads.clear();
    device->firstBytes.clear();
    Texture2D* row = NewTexture(3, 1, kTexFormatRGBA32);
    const UInt8 pixels[12] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
    memcpy(row->GetRawImageData(), pixels, sizeof(pixels));
    row->UploadTexture(false);
    ASSERT_EQ(2u, device->uploads.size());
    EXPECT_EQ(4u, device->uploads[0][1]);
    EXPECT_EQ(4u, device->uploads[1][1]);
    EXPECT_EQ((Bytes{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 70, 80, 90, 255}),
              device->firstBytes[1]);
    // Scaling keeps the ends of the row: byte 0 is the first pixel's red and byte 14 the blue of
    // the fourth pixel (12 + 2), which comes from the source's last pixel, 90. The tolerance of 2
    // leaves room for rounding in the filter.
    EXPECT_EQ(10, device->firstBytes[0][0]);
    EXPECT_NEAR(90, device->firstBytes[0][14], 2);
    EXPECT_EQ(0.25f, row->GetTexelSizeX()) << "texels of the copies' size";

    // Usage mode 6 uploads only the padded copy, under the main ID, at its own size.
    device->uploads.clear();
    device->firstBytes.clear();
    Texture2D* paddedOnly = NewTexture(3, 1, kTexFormatRGBA32);
    memcpy(paddedOnly->GetRawImageData(), pixels, sizeof(pixels));
    // The mode is set before the first upload because it decides which copies are sent and whether
    // a separate unscaled ID is used.
    paddedOnly->SetUsageModeNoDirtyNoApply((TextureUsageMode)6);
    paddedOnly->UploadTexture(false);
    ASSERT_EQ(1u, device->uploads.size());
    EXPECT_EQ((std::vector<UInt32>{paddedOnly->GetTextureID().m_ID, 4, 1, 1, 1 + 2 + 16}),
              device->uploads[0]);
    EXPECT_EQ((Bytes{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 70, 80, 90, 255}),
              device->firstBytes[0]);
    EXPECT_EQ(paddedOnly->GetTextureID(), paddedOnly->GetUnscaledTextureID());
    EXPECT_EQ(4, paddedOnly->GetGLWidth());

    // A texture scripts may not read drops its pixels once they are uploaded.
    Texture2D* unreadable = NewTexture(4, 4, kTexFormatRGBA32);
    unreadable->SetIsReadable(false);
    unreadable->UploadTexture(false);
    EXPECT_EQ(nullptr, unreadable->GetSharedTextureData());
    EXPECT_EQ(1u + 2u, device->uploads.back()[4]);
    {
        // Errors gathered so far are dropped, so the message must come from this second upload,
        // which finds no pixels left to send.
        s_Errors.clear();
        unreadable->UploadTexture(false);
        EXPECT_TRUE(LoggedErrorContaining("No texture data available to upload"));
    }
    DestroyGfxDevice();
    gGraphicsCaps = saved;
}

TEST_F(Texture2DTest, RebuildingTheChainAndTheUpdateCalls)
{
    const GraphicsCaps saved = gGraphicsCaps;
    Texture2DUploadDevice* device = ORVEX_NEW(Texture2DUploadDevice, kMemGfxDevice)();
    SetGfxDevice(device);
    gGraphicsCaps.maxTextureSize = 4096;
    gGraphicsCaps.npot = 2;
    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatAlpha8, 1, 1, 0));
    // Only the first level is written. The 1 x 1 level is the fifth byte, at offset 4, and still
    // has the 0xCD that InitTexture fills new pixels with.
    const UInt8 level0[4] = {0, 100, 200, 100};
    memcpy(texture->GetRawImageData(), level0, 4);
    texture->UpdateImageDataDontTouchMipmap();
    ASSERT_EQ(1u, device->uploads.size());
    EXPECT_EQ(0xCD, device->firstBytes[0][4]) << "the chain as it was";
    // The chain is rebuilt on a private copy: data held elsewhere keeps its bytes.
    SharedTextureData* held = texture->AcquireSharedTextureData();
    texture->UpdateImageData();
    EXPECT_EQ(100, device->firstBytes[1][4]);
    EXPECT_EQ(0xCD, held->GetData()[4]);
    held->Release();

    Texture2D* compressed = CreateTexture2DFromCode(kMemBaseObject);
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT1, 1, 1, 0));
    s_Errors.clear();
    compressed->RebuildMipMap();
    EXPECT_TRUE(LoggedErrorContaining("Rebuilding mipmaps of compressed textures is not supported"));
    DestroyGfxDevice();
    gGraphicsCaps = saved;
}

TEST_F(Texture2DTest, InitTextureTakesOnlySizesAndFormatsItCanHold)
{
    Texture2D* texture = NewTexture(76, 76, kTexFormatARGB32);
    EXPECT_EQ(texture->GetDataWidth(), 76);
    EXPECT_EQ(texture->GetRowBytes(), 76 * 4);
    const UInt8* pixels = texture->GetRawImageData();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(std::vector<UInt8>(pixels, pixels + 76 * 76 * 4), std::vector<UInt8>(76 * 76 * 4, 0xCD));

    struct Case
    {
        int width, height;
        int format;
        int imageCount;
    };
    // The last row is refused for its total size although both sides are allowed: 16384 x 16384
    // pixels of 16 bytes are 4294967296 bytes, one more than an unsigned 32-bit count can express.
    const Case refused[] = {
        {0, 4, kTexFormatRGBA32, 1},            // empty
        {4, -1, kTexFormatRGBA32, 1},           // negative
        {16385, 1, kTexFormatRGBA32, 1},        // wider than the largest texture
        {4, 4, 25, 1},                          // a format without a known size
        {4, 4, kTexFormatRGBA32, 0},            // no image
        {16384, 16384, kTexFormatRGBAFloat, 1}, // more bytes than one texture holds
    };
    for (const Case& c : refused)
    {
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, (TextureFormat)c.format, 0, c.imageCount, 0))
            << c.width << "x" << c.height << " format " << c.format;
        // A refused call must leave the texture as it was, so the size and format of the first
        // successful init are checked after each row.
        EXPECT_EQ(texture->GetDataWidth(), 76);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    }
    // Compressed formats count whole blocks; several images lie one after another.
    ASSERT_TRUE(texture->InitTexture(5, 5, kTexFormatDXT1, 0, 6, 0));
    // A 5 x 5 DXT1 image takes 2 x 2 blocks of 8 bytes, so the images lie 32 bytes apart. Six
    // images have indices 0 to 5, and index 6 gives null instead of a pointer past the end.
    EXPECT_EQ(texture->GetRawImageData(1) - texture->GetRawImageData(0), 4 * 8);
    EXPECT_EQ(texture->GetRawImageData(6), nullptr);
}

TEST_F(Texture2DTest, ExtractImageConvertsAndKeepsTheBottomRowFirst)
{
    Texture2D* texture = NewTexture(2, 2, kTexFormatARGB32);
    const UInt8 argb[] = {255, 1, 2, 3, 128, 4,  5,  6,   // bottom row
                          0,   7, 8, 9, 64,  10, 11, 12}; // top row
    memcpy(texture->GetRawImageData(), argb, sizeof(argb));
    Image rgba(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(&rgba, 0));
    // Alpha moves from the first byte of each pixel to the last, so 255 1 2 3 becomes 1 2 3 255,
    // and the rows stay in the order they were in.
    const UInt8 expected[] = {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12, 64};
    EXPECT_EQ(0, memcmp(rgba.GetImageData(), expected, sizeof(expected)));
    Image same(2, 2, kTexFormatARGB32);
    ASSERT_TRUE(texture->ExtractImage(&same, 0));
    EXPECT_EQ(0, memcmp(same.GetImageData(), argb, sizeof(argb)));

    EXPECT_FALSE(texture->ExtractImage(&rgba, 1)) << "a 2D texture has one image";
    // Another size is rescaled; without a scale the level is copied and its border repeated.
    Image larger(4, 2, kTexFormatRGBA32);
    EXPECT_TRUE(texture->ExtractImage(&larger, 0));
    ASSERT_TRUE(texture->ExtractImageInternal(&larger, false, 0));
    // The bottom row of the 4 x 2 result: the two source pixels, then the second one repeated for
    // columns 2 and 3. Only these 16 bytes are compared.
    const UInt8 padded[] = {1, 2, 3, 255, 4, 5, 6, 128, 4, 5, 6, 128, 4, 5, 6, 128};
    EXPECT_EQ(0, memcmp(larger.GetImageData(), padded, sizeof(padded)));

    // InitTexture is not called on this texture, so it holds no pixels. Both ways of extracting
    // must return false and log their own error.
    Texture2D* empty = CreateTexture2DFromCode(kMemBaseObject);
    EXPECT_FALSE(empty->ExtractImage(&rgba, 0));
    UInt8 block[8];
    EXPECT_FALSE(empty->ExtractCompressedImageInternal(block, 4, 4, 0));
    EXPECT_TRUE(LoggedErrorContaining("Texture is not accessible."));
    EXPECT_TRUE(LoggedErrorContaining("Texture data can not be accessed"));
}

} // namespace
