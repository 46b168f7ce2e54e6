/*
 * Builds small textures in code and binds them to the built-in texture slots.
 * GenerateBuiltinTextures is the entry point: the build helpers create a hidden object, size it,
 * call a per-pixel fill function and upload the result, while the dither masks are written
 * directly. What is kept is an instance or texture ID, not the pointer. ReinitBuiltinTextures
 * resolves the IDs and binds them, so it has to come after the builds. The getters that return a
 * texture resolve the same IDs on each call and give null before generation.
 */
#include "Runtime/Graphics/GeneratedTextures.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace builtintex
{
namespace
{
// Instance IDs, 0 until the texture is made. After an unload they are stale numbers that Resolve
// can turn into null, where a kept pointer would dangle.
int gWhiteTex, gBlackTex, gBlackCube, gAttenuationTex, gHaloTex, gDitherMask2DTex, gDitherMask3DTex;
int s_RandomRotationTex, s_NormalMapTex, s_RedTex, s_GrayTex, s_GrayRampTex, s_NHxRoughnessTex;
bool texturesGenerated = false;

// xorshift128, from the state seed 0 gives; only the random-rotation texture draws from it.
struct Rand
{
    UInt32 x, y, z, w;
    UInt32 Get()
    {
        const UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        return w = w ^ (w >> 19) ^ t ^ (t >> 8);
    }
};
// Never reset, so when the textures are made again the draws go on from where they stopped and the
// random-rotation pixels differ from the first set.
Rand gRandomSeed = {0, 1, 0x6C078966u, 0x714ACB3Fu};

// Goes through memcpy because reading an integer through a float pointer breaks the aliasing
// rules.
inline float FloatFromBits(UInt32 bits)
{
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Made in code, so never loaded; checked by type, since once every object was unloaded (a test
// fixture's end) the ID may name another object.
template <class T> T* Resolve(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return dynamic_cast<T*>(Object::IDToPointer(instanceID));
}

// Created from code as every hidden engine object is.
template <class T> T* CreateHiddenObject()
{
    T* object = ORVEX_NEW(T, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(object);
    object->Reset();
    object->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    object->SetHideFlags(61);
    return object;
}

inline void SetRGBA(UInt8* p, UInt8 r, UInt8 g, UInt8 b, UInt8 a)
{
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// A flat normal: 127 / 255 is just under one half, so x and y decode to about 0. Alpha repeats
// red's 127, so a decoder that takes x from alpha reads the same direction.
void EmptyNormalMap(Texture2D*, UInt8* p, int, int, int, int)
{
    SetRGBA(p, 127, 127, 255, 127);
}
void White(Texture2D*, UInt8* p, int, int, int, int)
{
    SetRGBA(p, 255, 255, 255, 255);
}
void Black(Texture2D*, UInt8* p, int, int, int, int)
{
    SetRGBA(p, 0, 0, 0, 0);
}
void Red(Texture2D*, UInt8* p, int, int, int, int)
{
    SetRGBA(p, 255, 0, 0, 0);
}
void Gray(Texture2D*, UInt8* p, int, int, int, int)
{
    SetRGBA(p, 127, 127, 127, 127);
}
void Empty2D(Texture2D*, UInt8* p, int, int, int, int)
{
    SetRGBA(p, 128, 128, 128, 128);
}
// The multiplication copies the low byte of x into all four channels, so byte order does not
// matter: x = 3 gives 0x03030303.
void GrayscaleRamp(Texture2D*, UInt8* p, int x, int, int, int)
{
    const UInt32 pixel = (UInt32)(x & 0xFF) * 0x01010101u;
    memcpy(p, &pixel, 4);
}

// Maps -1..1 to 0..255: -1 gives 0, 0 gives 128 and 1 gives 255. The tests at both ends keep a
// value that rounds past the range from leaving the byte.
UInt8 RotationByte(float s)
{
    const float v = 0.5f * s + 0.5f;
    return v > 1.0f ? 255 : (UInt8)(std::max(0.0f, v) * 255.0f + 0.5f);
}

// Each pixel is a 2 x 2 rotation matrix, row by row: cos, -sin, sin, cos. Angle 0 gives 255, 128,
// 128, 255. One draw per pixel, so the visiting order of BuildTexture decides which pixel gets
// which angle.
void RandomRotation(Texture2D*, UInt8* p, int, int, int, int)
{
    const float angle =
        (float)(gRandomSeed.Get() & 0x7FFFFF) * FloatFromBits(0x34000001u) * FloatFromBits(0x40C90FDBu);
    const UInt8 r = RotationByte(cosf(angle));
    SetRGBA(p, r, RotationByte(-sinf(angle)), RotationByte(sinf(angle)), r);
}

// Brightness falls with the squared distance from texel (width / 2, height / 2). At 64 x 64, (32,
// 32) gives 255, (0, 32) gives 0 and (63, 32), only 31 texels out, gives 16. Both sides must be at
// least 2, or the halves divide by 0.
void HaloTex(Texture2D*, UInt8* p, int x, int y, int width, int height)
{
    const int h = width / 2, k = height / 2;
    const float dx = (float)(x - h) / (float)h, dy = (float)(y - k) / (float)k;
    const float d = dx * dx + dy * dy;
    *p = (UInt8)floorf((1.0f - std::min(1.0f, d)) * 255.0f + 0.5f);
}

template <class Element> Element FullScale();
template <> UInt8 FullScale<UInt8>()
{
    return 255;
}
template <> UInt16 FullScale<UInt16>()
{
    return 65535;
}

// Depends on x alone. The divisor is 1024, not the width argument, so it has to match the width
// GenerateBuiltinTextures asks for; the last texel then stands for 1023 / 1024.
template <class Element> void LightAttenuation(Texture2D*, Element* p, int x, int, int, int)
{
    const float a = Light::AttenuateNormalized((float)x / 1024.0f);
    *p = (Element)floorf(a * (float)FullScale<Element>() + 0.5f);
}

// Each row is a power curve over x from 0 to 1, scaled by n + 1 so that sharper rows peak higher;
// n falls as y grows. The width must be at least 2, because x is divided by width - 1.
template <class Element> void NHxRoughness(Texture2D*, Element* p, int x, int y, int width, int height)
{
    const float r = (float)y / ((float)height - 0.5f);
    // The small term added to r cubed keeps row 0 finite, at about n = 19998. The lower bound
    // keeps n above 0, so that 0 raised to n is 0 and not 1.
    const float n =
        std::max(FloatFromBits(0x3727C5ACu), 2.0f / (r * r * r + FloatFromBits(0x38D1B717u)) - 2.0f);
    // The factor 0.0625 stores a sixteenth of the value, so peaks up to 16 fit before the clamp.
    // In a 256 x 64 table the last texel of row 0 comes to about 199 and is clamped; that of row
    // 63 is about 0.0104, byte 3.
    float v = (n + 1.0f) / FloatFromBits(0x40C90FD0u) * powf((float)x / (float)(width - 1), n) * 0.0625f;
    v = std::max(0.0f, v);
    *p = v > 1.0f ? FullScale<Element>() : (Element)floorf(v * (float)FullScale<Element>() + 0.5f);
}

void Empty3D(UInt8* p, int, int, int, int, int, int)
{
    SetRGBA(p, 128, 128, 128, 128);
}

void BlackCube(UInt8* p, const Vector3f&)
{
    SetRGBA(p, 0, 0, 0, 0);
}
void EmptyCube(UInt8* p, const Vector3f&)
{
    SetRGBA(p, 128, 128, 128, 128);
}

// For each face, the axis that the columns, the rows and the face's own direction write to. The
// three differ within a face, so each component is set exactly once. Faces run +X, -X, +Y, -Y, +Z,
// -Z.
const int kCubeXRemap[6] = {2, 2, 0, 0, 0, 0};
const int kCubeYRemap[6] = {1, 1, 2, 2, 1, 1};
const int kCubeZRemap[6] = {0, 0, 1, 1, 2, 2};
const float kCubeXSign[6] = {-1, 1, 1, 1, 1, -1};
const float kCubeYSign[6] = {-1, -1, 1, -1, -1, -1};
const float kCubeZSign[6] = {1, -1, 1, -1, 1, -1};

// One texel per face is enough for a single colour. When InitTexture fails, the cube comes back
// nameless and unfilled but not null, so callers use the result without a test.
Cubemap* BuildCube(const char* name, void (*fill)(UInt8*, const Vector3f&))
{
    Cubemap* cube = CreateHiddenObject<Cubemap>();
    if (!cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, 0))
        return cube;
    cube->SetName(name);
    GenerateCubeTexture(cube, fill);
    cube->UpdateImageDataDontTouchMipmap();
    cube->SetWrapMode(kTexWrapClamp);
    cube->ApplySettings();
    return cube;
}

// 16-bit lookups where the device has the format, else bytes.
template <void (*kFill8)(Texture2D*, UInt8*, int, int, int, int),
          void (*kFill16)(Texture2D*, UInt16*, int, int, int, int)>
Texture2D* BuildLookup(const char* name, int width, int height)
{
    Texture2D* texture = gGraphicsCaps.supportsTextureFormat[kTexFormatAlphaLum16]
                             ? BuildTexture<UInt16>(name, width, height, kTexFormatAlphaLum16, kFill16, false)
                             : BuildTexture<UInt8>(name, width, height, kTexFormatAlpha8, kFill8, false);
    texture->SetWrapMode(kTexWrapClamp);
    texture->ApplySettings();
    return texture;
}

int IDOf(Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The 4 x 4 tiles of the dither masks, row-major.
const int kDitherOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    return IsVectorBuiltinParam(name, &index) ? index : -1;
}
} // namespace

// The fill gets one texel at a time, in rows from y = 0. When the texture has no image data the
// fill is skipped, but the texture is still named and updated.
template <class Element>
Texture2D* BuildTexture(const char* name, int width, int height, TextureFormat format,
                        void (*fill)(Texture2D*, Element*, int, int, int, int), bool mipMaps)
{
    Texture2D* texture = CreateHiddenObject<Texture2D>();
    const int flags = mipMaps ? 1 : 0;
    if (!texture->InitTexture(width, height, format, flags, 1, 0))
        return texture;
    // The fill visits the device's size: where the device rounds the sides up, the pixels take
    // that size too, so that no pixel lies past the buffer.
    const int glWidth = texture->GetGLWidth(), glHeight = texture->GetGLHeight();
    if ((glWidth != width || glHeight != height) &&
        !texture->InitTexture(glWidth, glHeight, format, flags, 1, 0))
        return texture;
    if (name != nullptr)
        texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    // Fetched only now, since the second InitTexture, at another size, would leave an earlier
    // pointer stale.
    UInt8* data = texture->GetRawImageData(0);
    int step = GetBytesFromTextureFormat(data != nullptr ? format : kTexFormatARGB32);
    // An even step keeps the UInt16 pointers formed below aligned, given an aligned start.
    if (sizeof(Element) == 2)
        step &= ~1;
    if (data != nullptr)
        for (int y = 0; y < glHeight; ++y)
            for (int x = 0; x < glWidth; ++x)
                fill(texture, reinterpret_cast<Element*>(data + ((size_t)y * glWidth + x) * step), x, y,
                     glWidth, glHeight);
    if (mipMaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}
template Texture2D* BuildTexture<UInt8>(const char*, int, int, TextureFormat,
                                        void (*)(Texture2D*, UInt8*, int, int, int, int), bool);
template Texture2D* BuildTexture<UInt16>(const char*, int, int, TextureFormat,
                                         void (*)(Texture2D*, UInt16*, int, int, int, int), bool);

// Slices follow one another without padding: with 4 x 4 slices, (3, 2, 1) is texel (1 * 4 + 2) * 4
// + 3 = 27.
Texture3D* Build3DTexture(const char* name, int width, int height, int depth, TextureFormat format,
                          void (*fill)(UInt8*, int, int, int, int, int, int))
{
    Texture3D* texture = CreateHiddenObject<Texture3D>();
    if (!texture->InitTexture(width, height, depth, format, false))
        return texture;
    if (name != nullptr)
        texture->SetName(name);
    const int step = GetBytesFromTextureFormat(format);
    UInt8* data = texture->GetImageDataPointer();
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                fill(data + (((size_t)z * height + y) * width + x) * step, x, y, z, width, height, depth);
    texture->UpdateImageData(false);
    return texture;
}

// Gives the fill the direction through each texel's corner, not its centre, and not normalised:
// the face's own axis is always 1 or -1. With 4 x 4 faces, texel (1, 0) of face 0 gives (1, 1,
// 0.5).
void GenerateCubeTexture(Cubemap* cubemap, void (*fill)(UInt8*, const Vector3f&))
{
    const int width = cubemap->GetDataWidth(), height = cubemap->GetDataHeight();
    const int step = GetBytesFromTextureFormat(cubemap->GetTextureFormat());
    for (int face = 0; face < 6; ++face)
    {
        UInt8* pixels = cubemap->GetRawImageData(face);
        // A face without storage ends the whole run, so the faces after it stay unfilled too.
        if (pixels == nullptr)
            return;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float d[3] = {0, 0, 0};
                d[kCubeXRemap[face]] = (2.0f * ((float)x * (1.0f / width)) - 1.0f) * kCubeXSign[face];
                d[kCubeYRemap[face]] = (2.0f * ((float)y * (1.0f / height)) - 1.0f) * kCubeYSign[face];
                d[kCubeZRemap[face]] = kCubeZSign[face];
                fill(pixels + ((size_t)y * width + x) * step, Vector3f(d[0], d[1], d[2]));
            }
    }
}

// Builds 16 patterns, stacked along y in a 4 x 64 texture and, where the device has 3D textures,
// as the slices of a 4 x 4 x 16 volume. Rows are 4 texels wide in both, so the same 256 bytes
// serve each.
void GenerateDitherTextures()
{
    Texture2D* mask = CreateHiddenObject<Texture2D>();
    gDitherMask2DTex = mask->GetInstanceID();
    if (!mask->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, 0))
        return;
    mask->GetSettings().m_Aniso = 0;
    mask->GetSettings().m_FilterMode = kTexFilterNearest;
    mask->ApplySettings();
    UInt8* bytes = mask->GetRawImageData(0);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            // Pattern i lights the i cells whose order is below i: pattern 3 lights orders 0, 1
            // and 2. Cells marked 9 stay dark here, since i ends at 7. Pattern 15 - i is the
            // inverse with 16 - i cells lit, so the counts run 0..7, then 9..16.
            const UInt8 lit = kDitherOrder[j] < i ? 255 : 0;
            bytes[i * 16 + j] = lit;
            bytes[(15 - i) * 16 + j] = (UInt8)(255 - lit);
        }
    if (gGraphicsCaps.has3DTexture)
    {
        Texture3D* volume = CreateHiddenObject<Texture3D>();
        gDitherMask3DTex = volume->GetInstanceID();
        if (volume->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            volume->GetSettings().m_Aniso = 0;
            volume->GetSettings().m_FilterMode = kTexFilterNearest;
            volume->ApplySettings();
            // The source points into the mask's own image, so this copy is taken before the mask's
            // update below.
            memcpy(volume->GetImageDataPointer(), bytes, 256);
            volume->UpdateImageData(false);
        }
    }
    mask->UpdateImageData();
}

// A repeated call returns at once while the white texture is alive: that one texture stands for
// the whole set.
void GenerateBuiltinTextures()
{
    // After every object was unloaded (a test fixture's end) the textures are made again.
    if (texturesGenerated && Resolve<Texture2D>(gWhiteTex) != nullptr)
        return;
    texturesGenerated = true;
    s_NormalMapTex =
        IDOf(BuildTexture<UInt8>("OrvexNormalMap", 4, 4, kTexFormatRGBA32, EmptyNormalMap, false));
    gWhiteTex = IDOf(BuildTexture<UInt8>("OrvexWhite", 4, 4, kTexFormatRGBA32, White, false));
    gBlackTex = IDOf(BuildTexture<UInt8>("OrvexBlack", 4, 4, kTexFormatRGBA32, Black, false));
    s_RandomRotationTex =
        IDOf(BuildTexture<UInt8>("OrvexRandomRotation", 16, 16, kTexFormatRGBA32, RandomRotation, false));
    s_RedTex = IDOf(BuildTexture<UInt8>("OrvexRed", 4, 4, kTexFormatRGBA32, Red, true));
    Texture2D* grey = BuildTexture<UInt8>("OrvexGrey", 4, 4, kTexFormatRGBA32, Gray, false);
    grey->SetStoredColorSpace(kTexColorSpaceSRGB);
    s_GrayTex = IDOf(grey);
    Texture2D* ramp =
        BuildTexture<UInt8>("OrvexGrayscaleRamp", 256, 2, kTexFormatRGBA32, GrayscaleRamp, false);
    ramp->SetWrapMode(kTexWrapClamp);
    ramp->ApplySettings();
    s_GrayRampTex = IDOf(ramp);
    Texture2D* halo = BuildTexture<UInt8>("OrvexHalo", 64, 64, kTexFormatAlpha8, HaloTex, false);
    halo->SetWrapMode(kTexWrapClamp);
    halo->ApplySettings();
    gHaloTex = IDOf(halo);
    gAttenuationTex =
        IDOf(BuildLookup<LightAttenuation<UInt8>, LightAttenuation<UInt16>>("OrvexAttenuation", 1024, 1));
    Cubemap* blackCube = BuildCube("OrvexBlackCube", BlackCube);
    gBlackCube = IDOf(blackCube);
    Texture2D* default2D = BuildTexture<UInt8>("OrvexDefault2D", 16, 16, kTexFormatRGBA32, Empty2D, false);
    gDefaultTextures[kTexDim2D] = default2D->GetTextureID();
    if (gGraphicsCaps.has3DTexture)
        gDefaultTextures[kTexDim3D] =
            Build3DTexture("OrvexDefault3D", 1, 1, 1, kTexFormatRGBA32, Empty3D)->GetTextureID();
    gDefaultTextures[kTexDimCUBE] = BuildCube("OrvexDefaultCube", EmptyCube)->GetTextureID();
    GenerateDitherTextures();
    s_NHxRoughnessTex =
        IDOf(BuildLookup<NHxRoughness<UInt8>, NHxRoughness<UInt16>>("OrvexNHxRoughness", 256, 64));
    // An alias of the 2D default, so it must follow that assignment.
    gDefaultTextures[kTexDimAny] = gDefaultTextures[kTexDim2D];
    ReinitBuiltinTextures();
}

// Makes no texture, so it can run again just to rebind what the IDs resolve to now. Several slots
// share one: 3 and 4 use grey, 5 and 6 the ramp, 8 and 19 the black cube, 1 and 9 to 14 the black
// texture.
void ReinitBuiltinTextures()
{
    struct Slot
    {
        int slot;           // built-in texture number
        const int* texture; // instance ID
        const char* texelSize;
        const char* hdr;
    };
    const Slot slots[] = {
        {0, &gWhiteTex, "white_TexelSize", "white_HDR"},
        {1, &gBlackTex, "black_TexelSize", "black_HDR"},
        {2, &s_RedTex, "red_TexelSize", "red_HDR"},
        {3, &s_GrayTex, "gray_TexelSize", "gray_HDR"},
        {4, &s_GrayTex, "grey_TexelSize", "grey_HDR"},
        {5, &s_GrayRampTex, "grayscaleRamp_TexelSize", "grayscaleRamp_HDR"},
        {6, &s_GrayRampTex, "greyscaleRamp_TexelSize", "greyscaleRamp_HDR"},
        {7, &s_NormalMapTex, "bump_TexelSize", "bump_HDR"},
        {8, &gBlackCube, "blackCube_TexelSize", "blackCube_HDR"},
        {9, &gBlackTex, "lightmap_TexelSize", "lightmap_HDR"},
        {10, &gBlackTex, "orvex_Lightmap_TexelSize", "orvex_Lightmap_HDR"},
        {11, &gBlackTex, "orvex_LightmapInd_TexelSize", "orvex_LightmapInd_HDR"},
        {12, &gBlackTex, "orvex_DynamicLightmap_TexelSize", "orvex_DynamicLightmap_HDR"},
        {13, &gBlackTex, "orvex_DynamicLightmapDirectionality_TexelSize",
         "orvex_DynamicLightmapDirectionality_HDR"},
        // The dynamic normal slot has no vectors of its own: it writes the directionality ones.
        {14, &gBlackTex, "orvex_DynamicLightmapDirectionality_TexelSize",
         "orvex_DynamicLightmapDirectionality_HDR"},
        {15, &gDitherMask3DTex, "_DitherMaskLOD_TexelSize", "_DitherMaskLOD_HDR"},
        {16, &gDitherMask2DTex, "_DitherMaskLOD2D_TexelSize", "_DitherMaskLOD2D_HDR"},
        {17, &s_RandomRotationTex, "orvex_RandomRotation16_TexelSize", "orvex_RandomRotation16_HDR"},
        {18, &s_NHxRoughnessTex, "orvex_NHxRoughness_TexelSize", "orvex_NHxRoughness_HDR"},
        {19, &gBlackCube, "orvex_SpecCube_TexelSize", "orvex_SpecCube_HDR"},
    };
    InitializeBuiltinShaderParamNames();
    // Resolves to the base Texture because the slots mix 2D, 3D and cube textures. An ID of 0,
    // such as slot 15's on a device without 3D textures, passes null.
    for (const Slot& slot : slots)
        Glintwork::GetBuiltinTexEnv(slot.slot).InitFromTexture(Resolve<Texture>(*slot.texture), nullptr,
                                                               BuiltinVectorIndex(slot.texelSize), nullptr,
                                                               BuiltinVectorIndex(slot.hdr));
}

Texture2D* GetWhiteTexture()
{
    return Resolve<Texture2D>(gWhiteTex);
}
Texture2D* GetBlackTexture()
{
    return Resolve<Texture2D>(gBlackTex);
}
Cubemap* GetBlackCube()
{
    return Resolve<Cubemap>(gBlackCube);
}
Texture2D* GetAttenuationTexture()
{
    return Resolve<Texture2D>(gAttenuationTex);
}
Texture2D* GetHaloTexture()
{
    return Resolve<Texture2D>(gHaloTex);
}
Texture2D* GetDitherMaskTexture2D()
{
    return Resolve<Texture2D>(gDitherMask2DTex);
}
Texture3D* GetDitherMaskTexture3D()
{
    return gGraphicsCaps.has3DTexture ? Resolve<Texture3D>(gDitherMask3DTex) : nullptr;
}

// Uses the pointer untested, as the cube version does: GenerateBuiltinTextures must have run and
// the texture must still be alive.
TextureID GetBlackTextureID()
{
    return GetBlackTexture()->GetTextureID();
}
TextureID GetBlackCubeTextureID()
{
    return GetBlackCube()->GetTextureID();
}
} // namespace builtintex

void InstallBuiltinTextures()
{
    InstallCubemapClass();
    InstallTexture3DClass();
}
