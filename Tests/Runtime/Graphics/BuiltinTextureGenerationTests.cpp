/*
 * Checks the textures the engine generates for itself: sizes, formats, pixel bytes, and the
 * defaults and shader slots they are bound to. Since generation cannot be repeated within a
 * process, a run under other device caps, or a second run to compare with, goes into a child
 * through EXPECT_EXIT and reports back by its exit code or a file. The fixture sets the caps that
 * steer generation and puts the old ones back. BuildTexture is also tried by itself, with a fill
 * function that records the coordinates it is handed.
 */
#include "Runtime/Graphics/GeneratedTextures.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Generation happens once per process: each test makes the textures in a process of its own (a
// child for the second device configuration).
class BuiltinTexturesTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // The texture classes are installed before the base fixture's SetUp and their registration
        // pointers are cleared after its TearDown, so they are in place for as long as the base
        // fixture is up.
        InstallTexture2DClass();
        InstallBuiltinTextures();
        RegisteredClassesTest::SetUp();
        // The caps are global and the tests alter them, so a full copy is taken before the first
        // change and restored in TearDown.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.npot = 2;
        gGraphicsCaps.maxTextureSize = 4096;
        SetGfxDevice(ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)());
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        gGraphicsCaps = m_SavedCaps;
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
        g_RegisterClassCubemap = nullptr;
        g_RegisterClassTexture3D = nullptr;
    }
    static std::vector<UInt8> Pixels(Texture2D* texture)
    {
        // Reads the texture's shared data, which must exist, as the pointer is not checked. The
        // bytes are copied out, so the result does not depend on the texture afterwards.
        const SharedTextureData* data = texture->GetSharedTextureData();
        return std::vector<UInt8>(data->GetData(), data->GetData() + data->GetImageSize());
    }
    static Texture2D* Named(const char* name)
    {
        std::vector<Object*> all;
        Object::FindObjectsOfType(Texture2D::GetClassIDStatic(), &all);
        for (Object* object : all)
            if (strcmp(object->GetName(), name) == 0 && object->GetClassID() == 28)
                return static_cast<Texture2D*>(object);
        return nullptr;
    }
    static std::string RotationFile()
    {
        // The child that writes the file and the parent that reads it both build the path here,
        // and the child inherits TMPDIR, so they agree.
        return std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/rotation";
    }

  private:
    GraphicsCaps m_SavedCaps;
};

// Without 16-bit lookups or 3D textures (in a child, before this process makes its own).
TEST_F(BuiltinTexturesTest, ByteLookupsWithoutVolumes)
{
    // The block runs in a child, so the caps it switches off and the textures it makes do not
    // reach this process. The results are gathered in ok and turned into the exit code, which is
    // what the parent checks. The pointers are tested first, because && then stops before a null
    // is used. With one byte per pixel, index 255 is the last column of row 0.
    EXPECT_EXIT(
        {
            gGraphicsCaps.supportsTextureFormat[kTexFormatAlphaLum16] = false;
            gGraphicsCaps.has3DTexture = false;
            builtintex::GenerateBuiltinTextures();
            Texture2D* attenuation = builtintex::GetAttenuationTexture();
            Texture2D* nh = Named("OrvexNHxRoughness");
            bool ok = attenuation != nullptr && nh != nullptr &&
                      attenuation->GetTextureFormat() == kTexFormatAlpha8 && Pixels(attenuation)[0] == 255 &&
                      nh->GetTextureFormat() == kTexFormatAlpha8 && Pixels(nh)[255] == 255 &&
                      Pixels(nh)[254] == 0;
            ok = ok && builtintex::GetDitherMaskTexture3D() == nullptr &&
                 builtintex::GetDefaultTexture(kTexDim3D) == TextureID() &&
                 Glintwork::GetBuiltinTexEnv(15).GetResolvedTexture() == TextureID();
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Writes a byte at every pixel it is handed and notes the largest coordinates.
int s_FillMaxX, s_FillMaxY, s_FillWidth, s_FillHeight;
void FillAndNote(Texture2D*, UInt8* p, int x, int y, int width, int height)
{
    // Four bytes are one RGBA32 pixel, although p points at UInt8. The maxima go into file-level
    // variables, since the function has no parameter through which a test could hand it a place
    // for them.
    memset(p, 0x5A, 4);
    s_FillMaxX = std::max(s_FillMaxX, x);
    s_FillMaxY = std::max(s_FillMaxY, y);
    s_FillWidth = width;
    s_FillHeight = height;
}

TEST_F(BuiltinTexturesTest, BuiltTexturesHoldEveryPixelOfTheDevicesSize)
{
    struct Case
    {
        int npot;                      // the device's non-power-of-two support
        int width, height;             // requested
        int deviceWidth, deviceHeight; // what the fill visits and the pixels hold
    };
    // Without non-power-of-two support 100 x 60 is raised to 128 x 64, the next powers of two;
    // with it the size is kept. 16 x 8 already consists of powers of two and stays as it is.
    const Case cases[] = {{0, 100, 60, 128, 64}, {2, 100, 60, 100, 60}, {0, 16, 8, 16, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        gGraphicsCaps.npot = c.npot;
        // Starting at -1 lets column 0 and row 0 count, and it removes the previous case's maxima:
        // 127 left from the first case would hide the 99 of the second.
        s_FillMaxX = s_FillMaxY = -1;
        Texture2D* texture =
            builtintex::BuildTexture<UInt8>("Built", c.width, c.height, kTexFormatRGBA32, FillAndNote, false);
        ASSERT_NE(nullptr, texture->GetSharedTextureData());
        EXPECT_EQ(c.deviceWidth, texture->GetDataWidth());
        EXPECT_EQ(c.deviceHeight, texture->GetDataHeight());
        EXPECT_EQ(c.deviceWidth, s_FillWidth);
        EXPECT_EQ(c.deviceHeight, s_FillHeight);
        EXPECT_EQ(c.deviceWidth - 1, s_FillMaxX);
        EXPECT_EQ(c.deviceHeight - 1, s_FillMaxY);
        const std::vector<UInt8> pixels = Pixels(texture);
        EXPECT_EQ((size_t)c.deviceWidth * c.deviceHeight * 4, pixels.size());
        EXPECT_EQ(pixels.size(), (size_t)std::count(pixels.begin(), pixels.end(), 0x5A));
    }
}

TEST_F(BuiltinTexturesTest, TheTablesTexturesAndSlots)
{
    // Both caps are set before generation because the results expected below depend on them: the
    // 16-bit format of the lookups and the volume form of the dither mask.
    gGraphicsCaps.supportsTextureFormat[kTexFormatAlphaLum16] = true;
    gGraphicsCaps.has3DTexture = true;
    // Nothing has been generated in this process yet. The child below starts from this state, so
    // it makes its own textures instead of inheriting finished ones.
    EXPECT_EQ(TextureID(), builtintex::GetDefaultTexture(kTexDim2D));
    EXPECT_EQ(nullptr, builtintex::GetWhiteTexture());
    // Another run (a child) writes its random rotations for this one to compare.
    EXPECT_EXIT(
        {
            builtintex::GenerateBuiltinTextures();
            std::vector<UInt8> rotation = Pixels(Named("OrvexRandomRotation"));
            FILE* file = fopen(RotationFile().c_str(), "wb");
            const bool ok =
                file != nullptr && fwrite(rotation.data(), 1, rotation.size(), file) == rotation.size();
            if (file != nullptr)
                fclose(file);
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The engine makes them in the render settings' class post-initialisation.
    Object::CallPostInitializeClass();

    struct Case
    {
        const char* name;
        int width, height;
        TextureFormat format;
        UInt8 first[4]; // the first pixel's bytes (as many as the format has)
    };
    const Case cases[] = {
        {"OrvexNormalMap", 4, 4, kTexFormatRGBA32, {127, 127, 255, 127}},
        {"OrvexWhite", 4, 4, kTexFormatRGBA32, {255, 255, 255, 255}},
        {"OrvexBlack", 4, 4, kTexFormatRGBA32, {0, 0, 0, 0}},
        {"OrvexRed", 4, 4, kTexFormatRGBA32, {255, 0, 0, 0}},
        {"OrvexGrey", 4, 4, kTexFormatRGBA32, {127, 127, 127, 127}},
        {"OrvexGrayscaleRamp", 256, 2, kTexFormatRGBA32, {0, 0, 0, 0}},
        {"OrvexHalo", 64, 64, kTexFormatAlpha8, {0}},
        {"OrvexAttenuation", 1024, 1, kTexFormatAlphaLum16, {255, 255}},
        {"OrvexDefault2D", 16, 16, kTexFormatRGBA32, {128, 128, 128, 128}},
        {"OrvexNHxRoughness", 256, 64, kTexFormatAlphaLum16, {0, 0}},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = Named(c.name);
        ASSERT_NE(nullptr, texture) << c.name;
        EXPECT_EQ(c.width, texture->GetDataWidth()) << c.name;
        EXPECT_EQ(c.height, texture->GetDataHeight()) << c.name;
        EXPECT_EQ(c.format, texture->GetTextureFormat()) << c.name;
        EXPECT_EQ(0, texture->GetAnisoLevel()) << c.name;
        EXPECT_EQ(61, texture->GetHideFlags()) << c.name;
        EXPECT_EQ(strcmp(c.name, "OrvexRed") == 0, texture->HasMipMap()) << c.name;
        const std::vector<UInt8> pixels = Pixels(texture);
        EXPECT_EQ(0, memcmp(c.first, pixels.data(), GetBytesFromTextureFormat(c.format))) << c.name;
    }
    EXPECT_EQ(kTexColorSpaceSRGB, Named("OrvexGrey")->GetStoredColorSpace());
    EXPECT_EQ(kTexWrapClamp, Named("OrvexGrayscaleRamp")->GetWrapMode());
    // Pixel 256 + 200 is column 200 of the second row, and + 3 picks its alpha byte. The value
    // there equals the column, so the ramp has to be filled in both rows.
    EXPECT_EQ(200, Pixels(Named("OrvexGrayscaleRamp"))[(256 + 200) * 4 + 3]);

    const std::vector<UInt8> halo = Pixels(builtintex::GetHaloTexture());
    // The centre, pixel 32 * 64 + 32 = 2080, is fully lit, while the four corners checked next
    // have to be 0.
    EXPECT_EQ(255, halo[32 * 64 + 32]);
    for (int corner : {0, 63, 63 * 64, 63 * 64 + 63})
        EXPECT_EQ(0, halo[corner]) << corner;

    const std::vector<UInt8> attenuation = Pixels(builtintex::GetAttenuationTexture());
    UInt16 first;
    memcpy(&first, attenuation.data(), 2);
    EXPECT_EQ(65535, first);

    // Row 0 of the specular lookup: only N.H = 1 (the last column) is lit, at full scale.
    const std::vector<UInt8> nh = Pixels(Named("OrvexNHxRoughness"));
    for (int x = 0; x < 256; ++x)
    {
        UInt16 v;
        // Two bytes per column put the last one at offset 510. memcpy reads the value without
        // needing the byte buffer to be aligned for UInt16.
        memcpy(&v, nh.data() + x * 2, 2);
        EXPECT_EQ(x == 255 ? 65535 : 0, v) << x;
    }

    // Tile i lights i pixels, tile 15 - i the other 16 - i; the volume holds the same bytes.
    const std::vector<UInt8> dither = Pixels(builtintex::GetDitherMaskTexture2D());
    // Eight steps cover the sixteen tiles as pairs of i and 15 - i. For i = 3, tile 3 lights 3
    // pixels and tile 12 lights 13.
    for (int i = 0; i < 8; ++i)
    {
        int lit = 0, litOpposite = 0;
        for (int j = 0; j < 16; ++j)
        {
            lit += dither[i * 16 + j] == 255;
            litOpposite += dither[(15 - i) * 16 + j] == 255;
            // With values of 0 and 255, a sum of 255 means that one pixel of the pair is lit and
            // the other dark, so the opposite tile is the inverse.
            EXPECT_EQ(255, dither[i * 16 + j] + dither[(15 - i) * 16 + j]);
        }
        EXPECT_EQ(i, lit);
        EXPECT_EQ(16 - i, litOpposite);
    }
    Texture3D* volume = builtintex::GetDitherMaskTexture3D();
    ASSERT_NE(nullptr, volume);
    EXPECT_EQ(16, volume->GetDepth());
    EXPECT_EQ(0, memcmp(dither.data(), volume->GetImageDataPointer(), 256));

    // The same random rotations as the other run.
    const std::vector<UInt8> rotation = Pixels(Named("OrvexRandomRotation"));
    FILE* file = fopen(RotationFile().c_str(), "rb");
    ASSERT_NE(nullptr, file);
    std::vector<UInt8> other(rotation.size());
    EXPECT_EQ(other.size(), fread(other.data(), 1, other.size(), file));
    fclose(file);
    EXPECT_EQ(other, rotation);
    EXPECT_EQ(rotation[0], rotation[3]); // alpha repeats red

    // Defaults and slots.
    EXPECT_NE(TextureID(), builtintex::GetDefaultTexture(kTexDim2D));
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDim2D), builtintex::GetDefaultTexture(kTexDimAny));
    EXPECT_EQ(Named("OrvexDefault2D")->GetTextureID(), builtintex::GetDefaultTexture(kTexDim2D));
    EXPECT_EQ(TextureID(), builtintex::GetDefaultTexture(kTexDimNone));
    EXPECT_EQ(TextureID(), builtintex::GetDefaultTexture(kTexDim1D));
    EXPECT_NE(TextureID(), builtintex::GetDefaultTexture(kTexDim3D));
    EXPECT_NE(TextureID(), builtintex::GetDefaultTexture(kTexDimCUBE));
    Cubemap* blackCube = builtintex::GetBlackCube();
    ASSERT_NE(nullptr, blackCube);
    EXPECT_EQ(kTexWrapClamp, blackCube->GetWrapMode());
    EXPECT_EQ(blackCube->GetTextureID(), builtintex::GetBlackCubeTextureID());
    EXPECT_EQ(builtintex::GetBlackTexture()->GetTextureID(), builtintex::GetBlackTextureID());

    EXPECT_EQ(Named("OrvexNormalMap")->GetTextureID(), Glintwork::GetBuiltinTexEnv(7).GetResolvedTexture());
    EXPECT_EQ(blackCube->GetTextureID(), Glintwork::GetBuiltinTexEnv(19).GetResolvedTexture());
    // This slot stays empty in the test without 3D textures, where no volume is made.
    EXPECT_EQ(volume->GetTextureID(), Glintwork::GetBuiltinTexEnv(15).GetResolvedTexture());
    EXPECT_EQ(TextureID(), Glintwork::GetBuiltinTexEnv(20).GetResolvedTexture()); // orvex_SpecCube1 untouched
    int bumpTexelSize = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("bump_TexelSize", &bumpTexelSize));
    const Vector4f texel = Glintwork::GetBuiltinVector(bumpTexelSize);
    // The normal map is 4 pixels wide, so x is 1 / 4 = 0.25 and z is the width itself.
    EXPECT_EQ(0.25f, texel.x);
    EXPECT_EQ(4.0f, texel.z);

    // A second call makes nothing new.
    const int white = builtintex::GetWhiteTexture()->GetInstanceID();
    // The object count shows that nothing was added. The white texture's instance ID shows that it
    // was kept and not swapped for a new one, which the count alone would miss.
    std::vector<Object*> before, after;
    Object::FindObjectsOfType(0, &before);
    builtintex::GenerateBuiltinTextures();
    Object::FindObjectsOfType(0, &after);
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(white, builtintex::GetWhiteTexture()->GetInstanceID());
}
} // namespace
