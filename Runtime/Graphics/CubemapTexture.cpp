/*
 * Validates, edits and uploads cube textures whose six faces sit in one shared pixel buffer. The
 * CPU passes share one path: FixupEdges and Convolve unshare the buffer, decode texels to linear
 * floats, filter all six faces together, and encode back in the stored colour space. Neither
 * uploads its result, so UploadTexture has to follow for the device to see it. An upload drops the
 * pixels of a texture that is not readable, so edits must come before it. Serialization carries
 * the six source-texture references after the base class's fields.
 */
#include "Runtime/Graphics/CubemapTexture.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapFilter.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
bool CubemapIsPowerOfTwo(int v)
{
    // v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 6 & 5 is 4. Zero would pass that
    // test, hence v > 0.
    return v > 0 && (v & (v - 1)) == 0;
}

// Inverse of GammaToLinearSpaceXenon: four straight segments that meet at 0.25, 0.375 and 0.75, so
// a change to one curve needs the matching change in the other. Linear 0.3 encodes to 0.55, which
// decodes to 0.3 again. Input outside 0 to 1 is clamped and alpha passes through.
ColorRGBAf LinearToGammaSpaceXenon(const ColorRGBAf& color)
{
    struct Curve
    {
        static float Encode(float c)
        {
            if (c < 0.0f)
                return 0.0f;
            if (c < 0.0625f)
                return 4.0f * c;
            if (c < 0.125f)
                return (c - 0.0625f) * 2.0f + 0.25f;
            if (c < 0.5f)
                return c - 0.125f + 0.375f;
            if (c < 1.0f)
                return (c - 0.5f) * 0.5f + 0.75f;
            return 1.0f;
        }
    };
    return ColorRGBAf(Curve::Encode(color.r), Curve::Encode(color.g), Curve::Encode(color.b), color.a);
}

// Writes four floats per texel, row after row without padding, so dst must hold width * height * 4
// floats. A null convert leaves the values merely scaled: 128 becomes about 0.502.
void ConvertGammaImageToFloatArray(float* dst, const ImageReference& image,
                                   ColorRGBAf (*convert)(const ColorRGBAf&))
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x, dst += 4)
        {
            const ColorRGBA32 c = GetImagePixel(image.GetImageData(), image.GetWidth(), image.GetHeight(),
                                                image.GetFormat(), kTexWrapClamp, x, y);
            ColorRGBAf f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
            if (convert != nullptr)
                f = convert(f);
            dst[0] = f.r;
            dst[1] = f.g;
            dst[2] = f.b;
            dst[3] = f.a;
        }
}

// Filtering has to average linear values. Halfway between sRGB 0 and 255 is linear 0.5, which
// encodes to about 188, while averaging the stored bytes would give a darker 128.
void ConvertImageToFloatArray(float* dst, const ImageReference& image, TextureColorSpace colorSpace)
{
    switch (colorSpace)
    {
    case kTexColorSpaceLinear:
        ConvertGammaImageToFloatArray(dst, image, nullptr);
        break;
    case kTexColorSpaceSRGB:
        ConvertGammaImageToFloatArray(dst, image, GammaToLinearSpace);
        break;
    case kTexColorSpaceSRGBXenon:
        ConvertGammaImageToFloatArray(dst, image, GammaToLinearSpaceXenon);
        break;
    default:
        break;
    }
}

// Must be given the same colour space the texels were read with, or even an unfiltered round trip
// would shift their values.
void ConvertFloatArrayToImage(ImageReference& image, const float* src, TextureColorSpace colorSpace)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x, src += 4)
        {
            ColorRGBAf c(src[0], src[1], src[2], src[3]);
            if (colorSpace == kTexColorSpaceSRGB)
                c = LinearToGammaSpace(c);
            else if (colorSpace == kTexColorSpaceSRGBXenon)
                c = LinearToGammaSpaceXenon(c);
            SetImagePixel(image, x, y, kTexWrapClamp, c);
        }
}

// The stored space counts only while the project renders in linear space; otherwise the device
// gets kTexColorSpaceLinear, the value that means no conversion in the helpers above.
TextureColorSpace CubemapDeviceColorSpace(TextureColorSpace stored)
{
    return GetActiveColorSpace() == kLinearColorSpace ? stored : kTexColorSpaceLinear;
}
} // namespace

// Piecewise-linear decode with slopes 1/4, 1/2, 1 and 2, meeting at 0.0625, 0.125 and 0.5. For
// example 0.8 gives (0.8 - 0.75) * 2 + 0.5 = 0.6. Alpha is not converted.
ColorRGBAf GammaToLinearSpaceXenon(const ColorRGBAf& color)
{
    struct Curve
    {
        static float Decode(float c)
        {
            if (c < 0.0f)
                return 0.0f;
            if (c < 0.25f)
                return 0.25f * c;
            if (c < 0.375f)
                return (c - 0.25f) * 0.5f + 0.0625f;
            if (c < 0.75f)
                return c - 0.375f + 0.125f;
            if (c < 1.0f)
                return (c - 0.75f) * 2.0f + 0.5f;
            return 1.0f;
        }
    };
    return ColorRGBAf(Curve::Decode(color.r), Curve::Decode(color.g), Curve::Decode(color.b), color.a);
}

void GetCubemapConvolveConeAngles(bool useAngleCurve, int angleCount, float anglePower, float angles[16])
{
    // All 16 entries are cleared first, so those past the curve, or all of them without a curve,
    // read as 0.
    std::fill(angles, angles + 16, 0.0f);
    if (!useAngleCurve)
        return;
    const int n = std::max(0, std::min(angleCount, 16));
    // With fewer than two angles n - 1 would be zero or negative, so the step is fixed at 1. Five
    // angles give a step of 0.25: power 1 yields 0, 45, 90, 135 and 180, while power 2 turns the
    // middle one into 45.
    const float step = n < 2 ? 1.0f : 1.0f / (float)(n - 1);
    for (int i = 0; i < n; ++i)
        angles[i] = 180.0f * powf((float)i * step, anglePower);
}

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_SourceTextures(label)
{
    // Six null slots exist from the start, so a face index that passes CheckCubemapFace can be
    // used directly.
    m_SourceTextures.resize_initialized(6, PPtr<Texture2D>());
}

Cubemap::~Cubemap() {}

template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the layout of the binary streams: moving one would make data
    // already written unreadable.
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
    // One slot per face, whatever count the file stored: missing faces have no source.
    if (transfer.IsReading())
        m_SourceTextures.resize_initialized(6, PPtr<Texture2D>());
}

// Defines one override per stream type and instantiates Transfer for it, since the template's body
// is visible only here. A new stream type needs a line below and a declaration in the class.
#define ORVEX_CUBEMAP_REDIRECT(TransferType)                                                                 \
    void Cubemap::VirtualRedirectTransfer(TransferType& transfer)                                            \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Cubemap::Transfer<TransferType>(TransferType&);
ORVEX_CUBEMAP_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_CUBEMAP_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_CUBEMAP_REDIRECT(StreamedBinaryRead<false>)
ORVEX_CUBEMAP_REDIRECT(StreamedBinaryRead<true>)
ORVEX_CUBEMAP_REDIRECT(SafeBinaryRead)
ORVEX_CUBEMAP_REDIRECT(ProxyTransfer)
#undef ORVEX_CUBEMAP_REDIRECT

void Cubemap::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    // This override does not go through the Transfer template, so an object reference added to the
    // class has to be listed here as well.
    Super::VirtualRedirectTransfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
}

namespace
{
bool CheckCubemapFace(CubemapFace face, const Object* context)
{
    // The unsigned cast turns a negative face into a huge number, so one comparison covers both
    // ends of the range.
    if ((unsigned)face < 6u)
        return true;
    ErrorStringObject(Format("Cubemap face %d is out of range (0 to 5)", (int)face), context);
    return false;
}
} // namespace

void Cubemap::SetSourceTexture(CubemapFace face, PPtr<Texture2D> texture)
{
    if (CheckCubemapFace(face, this))
        m_SourceTextures[face] = texture;
}

PPtr<Texture2D> Cubemap::GetSourceTexture(CubemapFace face) const
{
    return CheckCubemapFace(face, this) ? m_SourceTextures[face] : PPtr<Texture2D>();
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                          intptr_t nativeTexture)
{
    (void)imageCount;
    // Zero and negative sizes fail here too. 128 x 64 passes this test and is refused by the next
    // one; either refusal leaves the base class's InitTexture uncalled.
    if (!CubemapIsPowerOfTwo(width) || !CubemapIsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", this);
        return false;
    }
    return Super::InitTexture(width, width, format, flags, 6, nativeTexture);
}

void Cubemap::UploadTexture(bool recreate)
{
    // The reference acquired here must be given back exactly once on every path below.
    SharedTextureData* data = AcquireSharedTextureData();
    if (data == nullptr)
    {
        ErrorStringObject("No texture data available to upload", this);
        return;
    }
    // Six images of the GL size are read below: a shorter buffer is not uploaded at all.
    if (GetGLWidth() != GetGLHeight() || data->GetImageCount() != 6 || data->GetWidth() != GetGLWidth())
    {
        ErrorString("GetGLWidth() != GetGLHeight() || GetImageCount() != 6");
        data->Release();
        return;
    }
    // IsTextureUploaded has to be read before it is set further down: a first upload gets the same
    // flags as an explicit recreate.
    const unsigned flags = (recreate || !IsTextureUploaded()) ? 3u : 1u;
    const TextureColorSpace space = CubemapDeviceColorSpace(GetStoredColorSpace());
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        device->UploadTextureCube(GetTextureID(), data->GetData(), data->GetImageSize() * 6,
                                  data->GetImageSize(), GetGLWidth(), data->GetFormat(), CountMipmaps(),
                                  flags, space);
        device->ReleaseSharedTextureData(data);
    }
    else
        data->Release();
    s_TextureIDMap.insert(std::make_pair(GetTextureID(), static_cast<Texture*>(this)));
    // Overrides any wrap mode set earlier, and has to precede ApplySettings for the clamp to be
    // part of what is applied.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    SetTextureUploaded(true);
    // Comes last because the upload reads these pixels. Afterwards the CPU passes have no pixels
    // left to work on.
    if (!IsReadable())
        ReleaseTextureData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    const TextureFormat format = GetTextureFormat();
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    if (GetSharedTextureData() == nullptr || GetImageCount() != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", this);
        return;
    }
    const int size = GetDataWidth();
    // CreateMipMap sees one face at a time, so it cannot blend across seams; FixupEdges does that.
    for (int face = 0; face < 6; ++face)
        CreateMipMap(GetRawImageData(face), size, size, 1, format);
}

void Cubemap::FixupEdges(int width)
{
    // The pixels are written in place through a const_cast below, so this texture needs its own
    // copy first.
    UnshareTextureData();
    if (width == 0 || !HasMipMap())
        return;
    const int size = GetDataWidth();
    // Allocated once at the top level's size and reused for every smaller level.
    CImageSurface faces[6];
    for (int face = 0; face < 6; ++face)
        faces[face].Init(size, size, 4);
    const TextureColorSpace space = GetStoredColorSpace();
    for (int level = 0; level < CountMipmaps(); ++level)
    {
        SharedTextureData* data = const_cast<SharedTextureData*>(GetSharedTextureData());
        if (data == nullptr || data->GetImageCount() != 6)
        {
            ErrorStringObject("Can't draw into cubemap", this);
            continue;
        }
        const int levelSize = std::max(size >> level, 1);
        ImageReference images[6];
        bool ok = true;
        // Stops at the first face without an image, and the level is then skipped before any of
        // its texels change.
        for (int face = 0; face < 6 && ok; ++face)
            ok = data->GetImageReference(&images[face], face, level);
        if (!ok)
        {
            ErrorStringObject("Can't draw into cubemap", this);
            continue;
        }
        for (int face = 0; face < 6; ++face)
        {
            // Only the recorded size shrinks, not the buffer: a smaller level is packed at its
            // start.
            faces[face].width = faces[face].height = levelSize;
            ConvertImageToFloatArray(faces[face].data, images[face], space);
        }
        // Seam texels depend on neighbouring faces, so all six must be loaded before this call and
        // none written back until it returns.
        FixupCubeEdges(faces, 2, width);
        for (int face = 0; face < 6; ++face)
            ConvertFloatArrayToImage(images[face], faces[face].data, space);
    }
    for (int face = 0; face < 6; ++face)
        faces[face].width = faces[face].height = size; // the buffers' own size, for their release
}

void Cubemap::Convolve(bool useAngleCurve, int fixupWidth, int fixupMipCount, int angleCount,
                       float anglePower, float radiusScale, void (*progress)(float, void*), void* userData)
{
    UnshareTextureData();
    if (!HasMipMap())
        return;
    SharedTextureData* data = const_cast<SharedTextureData*>(GetSharedTextureData());
    const int size = GetDataWidth();
    const int levels = CountMipmaps();
    const TextureColorSpace space = GetStoredColorSpace();

    CImageSurface source[6];
    for (int face = 0; face < 6; ++face)
    {
        ImageReference image;
        // The null test comes first because the later operands dereference data.
        if (data == nullptr || data->GetImageCount() != 6 || !data->GetImageReference(&image, face, 0))
        {
            // Nothing to filter: the read and each level's write say so, and the texture stays.
            ErrorStringObject("Can't draw into cubemap", this);
            for (int level = 0; level < levels; ++level)
                ErrorStringObject("Can't draw into cubemap", this);
            return;
        }
        source[face].Init(size, size, 4);
        ConvertImageToFloatArray(source[face].data, image, space);
    }
    // A flat array indexed by level * 6 + face: level 2, face 3 is entry 15.
    std::vector<CImageSurface> chain((size_t)levels * 6);
    for (int level = 0; level < levels; ++level)
        for (int face = 0; face < 6; ++face)
            chain[level * 6 + face].Init(std::max(size >> level, 1), std::max(size >> level, 1), 4);

    CubemapgenOptions options;
    options.filterType = 3;
    options.fixupType = fixupWidth > 0 ? 6 : 0;
    options.fixupWidth = fixupWidth;
    // Counts back from the smallest level: 9 levels with a fixupMipCount of 3 give 6, leaving
    // levels 6 to 8.
    options.firstFixupMip = levels - fixupMipCount;
    options.maxFilterRadius = 32;
    // The caller's scale is inverted: 2 gives 0.5. The floor of 0.1 prevents division by zero and
    // caps the result at 10.
    options.radiusScale = 1.0f / std::max(0.1f, radiusScale);
    options.useSolidAngle = true;
    options.lightingModel = 0;
    options.progressCallback = progress;
    options.progressUserData = userData;
    GetCubemapConvolveConeAngles(useAngleCurve, angleCount, anglePower, options.coneAngles);
    FilterCubeMapMipChain(source, chain.data(), levels, options);

    // Write-back starts only once the whole chain is filtered, and it replaces level 0 as well.
    for (int level = 0; level < levels; ++level)
        for (int face = 0; face < 6; ++face)
        {
            ImageReference image;
            if (!data->GetImageReference(&image, face, level))
            {
                ErrorStringObject("Can't draw into cubemap", this);
                // Leaves only the face loop: the rest of this level is skipped and the next level
                // is still tried.
                break;
            }
            ConvertFloatArrayToImage(image, chain[level * 6 + face].data, space);
        }
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Cubemap, "Cubemap", false)

namespace
{
void RegisterClass_CubemapReal()
{
    RegisterInitializeClassCallback(Cubemap::GetClassIDStatic(), Cubemap::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
} // namespace

void InstallCubemapClass()
{
    // Only stores the function; the registration itself happens when g_RegisterClassCubemap is
    // called.
    g_RegisterClassCubemap = RegisterClass_CubemapReal;
}
