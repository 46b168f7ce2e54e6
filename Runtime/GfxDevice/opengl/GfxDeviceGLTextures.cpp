/*
 * Creates, binds, fills and deletes OpenGL textures for the device, translating engine formats,
 * dimensions and sampler settings into OpenGL values. An upload first plans its format and checks
 * its data size, and only then touches OpenGL: it binds the texture on unit 0, sets the unpack
 * state and sends the levels from largest to smallest. Two pieces of shared state tie the code
 * together: TextureIdMap links a TextureID to its OpenGL name, and m_State.textures remembers what
 * each unit has bound so that repeated binds can be skipped. Binding outside SetTexture would make
 * that cache wrong. A texture needs a name in the map before SetTexture will bind it, so the
 * creating paths call TextureIdMapGL_QueryOrCreate first.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengl/SparseTexturesGL.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace
{
// One row of the format table: how OpenGL should store a texture and how it should read the texels
// handed to it.
struct TextureFormatGL
{
    GLint internalFormat;
    // Formats with no sRGB counterpart in the table repeat the linear value, as GL_RGB565 does, so
    // asking for sRGB changes nothing for them.
    GLint internalFormatSRGB;
    GLint pixelFormat; // -1 for compressed formats
    GLint pixelType;
};

const int kTextureFormatTableSize = 22;
// Indexed directly by the TextureFormat value, so the row order must follow that enum. The
// all-zero rows are placeholders that hold no usable format.
const TextureFormatGL kTextureFormatTable[kTextureFormatTableSize] = {
    {0, 0, 0, 0},
    {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_RGBA4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8},
    {GL_RGBA32F, GL_SRGB_ALPHA, GL_RGBA, GL_FLOAT},
    {GL_RGB565, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB8, GL_SRGB8, GL_BGR, GL_UNSIGNED_BYTE},
    {GL_ALPHA16, GL_ALPHA16, GL_ALPHA, GL_UNSIGNED_SHORT},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, -1, -1},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, -1, -1},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, -1, -1},
    {GL_RGBA4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE},
    {GL_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_RG16F, GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_RGBA16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_R32F, GL_R32F, GL_RED, GL_FLOAT},
    {GL_RG32F, GL_RG32F, GL_RG, GL_FLOAT},
    {GL_RGBA32F, GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {0, 0, 0, 0},
};

// Indexed by TextureDimension; 0 marks a dimension that has no OpenGL target.
const unsigned kTexDimTableGL[6] = {0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, 0};
const GLint kWrapModeGL[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
// Indexed by the filter mode, and valid only for textures with mip levels, since these three
// values all read the mip chain.
const GLint kMinFilterGL[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};

// Special bias values that SetTexture compares exactly: this one turns depth comparison off for
// the bound texture and the next one turns it on.
const float kBiasCompareOff = -1337.0f;
const float kBiasCompareOn = 1337.0f;
// Bit in uploadFlags that makes a 2D upload specify each level anew instead of overwriting the
// existing storage.
const unsigned kUploadFlagFullImage = 2;

// The cast to unsigned turns a negative dimension into a huge number, so one comparison rejects
// both ends of the range and gives 0.
GLenum DimensionTarget(TextureDimension dimension)
{
    return (unsigned)dimension < 6 ? kTexDimTableGL[dimension] : 0;
}

bool IsSRGB(TextureColorSpace colorSpace)
{
    return colorSpace == kTexColorSpaceSRGB || colorSpace == kTexColorSpaceSRGBXenon;
}

// PVRTC, ETC, ATC, ETC2 and ASTC: desktop OpenGL cannot sample them.
bool IsDecompressedOnCPU(TextureFormat format)
{
    // Both tests are enum ranges, so they depend on the declaration order: a format inserted
    // between the end points is treated as decompressed too.
    return (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatATC_RGBA8) ||
           (format >= kTexFormatETC2_RGB && format <= kTexFormatASTC_RGBA_12x12);
}

// How one upload turns the source format into what reaches OpenGL; false (after the log line)
// when this device cannot take the format.
struct UploadPlan
{
    // Never true together with compressed. When both are false, the texels go to OpenGL in their
    // own uncompressed format.
    bool decompress;
    bool compressed;
    // The format OpenGL receives: RGBA32 after decompression, otherwise the source format.
    // Stepping through the source data must still use the source format's sizes.
    TextureFormat uploadFormat;
    // Filled only when planning succeeds. Its internalFormat already reflects the colour space, so
    // uploads read that field and not internalFormatSRGB.
    TextureFormatGL row;
};

// Settles the format before any OpenGL call, so a refused upload leaves texture and device state
// alone. Callers that can only send plain texels pass allowCompressed as false. For example, DXT1
// with decompressDXT false keeps its compressed row, with it true becomes RGBA32, and with both
// flags false is refused.
bool PlanUpload(TextureFormat format, bool decompressDXT, TextureColorSpace colorSpace, UploadPlan& plan,
                bool allowCompressed)
{
    plan.decompress = IsDecompressedOnCPU(format) || (IsDXTCompressedFormat(format) && decompressDXT);
    plan.uploadFormat = plan.decompress ? kTexFormatRGBA32 : format;
    plan.compressed = !plan.decompress && IsAnyCompressedTextureFormat(format);
    // Only the DXT formats have a decoder and a row in the format table.
    const bool known =
        (plan.decompress && IsDXTCompressedFormat(format)) ||
        (!plan.decompress && (!plan.compressed || (allowCompressed && IsDXTCompressedFormat(format))));
    int internalFormat = 0, pixelFormat = 0, pixelType = 0;
    // The tests run left to right, so the table is consulted only for a format that is known and
    // in range. This range test also keeps out format 0, whose zero row the lookup itself would
    // accept.
    if (!known || plan.uploadFormat < kTexFormatAlpha8 || plan.uploadFormat > kTexFormatRGBAFloat ||
        !GetUncompressedTextureFormatGL(plan.uploadFormat, IsSRGB(colorSpace), &internalFormat, &pixelFormat,
                                        &pixelType))
    {
        ErrorString(Format("Texture format %d is not supported by the OpenGL device", (int)format));
        return false;
    }
    plan.row = kTextureFormatTable[plan.uploadFormat];
    // The copied row holds the linear internal format; this replaces it with the one chosen for
    // the colour space.
    plan.row.internalFormat = internalFormat;
    return true;
}

// Bytes all levels of an image take in the source format, counted without overflow.
long long MipChainBytes(int width, int height, int depth, TextureFormat format, int mipCount)
{
    long long total = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        total += (long long)depth * CalculateImageSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        depth = std::max(1, depth / 2);
    }
    return total;
}

// Sizes and counts come from asset files: an upload that would read past its data is refused.
bool CheckUploadSize(const unsigned char* data, long long needed, long long available, int width, int height,
                     int mipCount)
{
    // Depth is not among the arguments, so the 3D upload has to reject a bad depth through the
    // needed size.
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0 || mipCount > 32)
    {
        ErrorString(Format("Texture upload refused: %dx%d with %d mip levels", width, height, mipCount));
        return false;
    }
    if (needed > available)
    {
        ErrorString(Format("Texture upload refused: its levels need %lld bytes but only %lld are given",
                           needed, available));
        return false;
    }
    return true;
}

// With an alignment of 1, OpenGL reads rows without padding. A row of three RGB byte texels takes
// 9 bytes, but under OpenGL's default alignment of 4 it would step 12 and skew the image. A row
// length of 0 means that rows are as wide as the upload.
void SetUnpackDefaults()
{
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Uploads bind on unit 0 through the device's SetTexture so its unit cache stays right.
void BindForUploadGL(TextureID texture, TextureDimension dimension)
{
    // An infinite bias is neither finite nor equal to a compare value, so SetTexture leaves the
    // LOD bias and the compare mode untouched. The texture must already have a name, or nothing is
    // bound and the following calls would hit whatever the active unit holds.
    GetRealGfxDevice().SetTexture(kShaderFragment, 0, 0, texture, dimension,
                                  std::numeric_limits<float>::infinity());
}

// Acts on the texture bound to the active unit. OpenGL's default maximum level is far above a real
// chain, and a texture whose chain stops short of its range is incomplete for mipmapped filters.
// Three levels give a range of 0 to 2.
void SetMipRange(GLenum target, int mipCount)
{
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
}

// A level decoded to RGBA 32 bit into a buffer of whole 4 x 4 blocks (the decoder writes whole
// blocks); the row length to unpack it with, 0 when its rows are the level's width.
int ConvertCompressedTextureUpload(int width, int height, TextureFormat format, const UInt8* source,
                                   dynamic_array<UInt32>& buffer, int conversion, int level)
{
    // Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
    const int paddedWidth = (width + 3) & ~3, paddedHeight = (height + 3) & ~3;
    buffer.resize_initialized((size_t)paddedWidth * paddedHeight, 0);
    DecompressNativeTextureFormatWithMipLevel(format, width, height, level, source, paddedWidth, paddedHeight,
                                              buffer.data());
    // Decoding runs in place over the real width and height, stepping by the padded row of four
    // bytes per texel.
    if (conversion == 2)
        DecodeRGBM(width, height, reinterpret_cast<UInt8*>(buffer.data()), paddedWidth * 4,
                   GetBlitterPixelFormat(kTexFormatRGBA32));
    // A 2 x 2 level is decoded into 4 x 4 texels and returns 4, so OpenGL takes two texels of each
    // row and skips two. Extra rows at the bottom need no setting because they are never read.
    return paddedWidth != width ? paddedWidth : 0;
}

// False, doing nothing, when no conversion is asked for or the format cannot be converted; the
// source is then uploaded as it is.
bool ConvertUncompressedTextureUpload(const UInt8* source, int width, int height, TextureFormat format,
                                      int conversion, TextureColorSpace colorSpace,
                                      dynamic_array<UInt8>& buffer)
{
    // The conversions work on 8-bit channels: half and float texels are uploaded as they are.
    if ((conversion == 0 && colorSpace != kTexColorSpaceSRGBXenon) || !CanBlitTextureFormat(format) ||
        IsHalfTextureFormat(format) || IsFloatTextureFormat(format))
        return false;
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // The result has the size and row layout of the source format, so the caller can upload it
    // with the same plan and an unchanged row length.
    buffer.resize_initialized((size_t)CalculateImageSize(width, height, format), 0);
    // The cast removes const only to build the reference; the source serves purely as the input of
    // a blit.
    const ImageReference sourceImage(width, height, rowBytes, format, const_cast<UInt8*>(source));
    ImageReference converted(width, height, rowBytes, format, buffer.data());
    // These two formats can be decoded in their own layout, so one copy is enough. Others go
    // through a temporary RGBA32 image and are blitted back to their own format.
    if (format == kTexFormatRGBA32 || format == kTexFormatARGB32)
    {
        converted.BlitImage(sourceImage);
        if (conversion == 2)
            DecodeRGBM(width, height, buffer.data(), rowBytes, GetBlitterPixelFormat(format));
        return true;
    }
    Image rgba(width, height, kTexFormatRGBA32);
    rgba.BlitImage(sourceImage);
    if (conversion == 2)
        DecodeRGBM(width, height, rgba.GetImageData(), rgba.GetRowBytes(),
                   GetBlitterPixelFormat(kTexFormatRGBA32));
    converted.BlitImage(rgba);
    return true;
}
} // namespace

// Returns 0 when the texture has no OpenGL name yet; OpenGL never hands out 0 as a texture name.
unsigned TextureIdMapGL_Query(TextureID texture)
{
    return (unsigned)TextureIdMap::QueryNativeTexture(texture);
}

unsigned TextureIdMapGL_QueryOrCreate(TextureID texture)
{
    const unsigned existing = TextureIdMapGL_Query(texture);
    if (existing != 0)
        return existing;
    GLuint name = 0;
    // This only reserves a name. The first bind creates the texture object and fixes its target
    // for good, so the dimension given to that first SetTexture matters.
    glGenTextures(1, &name);
    TextureIdMap::UpdateTexture(texture, (intptr_t)name);
    return name;
}

// The returned array is static with six entries and has no bounds check, so callers must keep
// their index within 0 to 5.
const unsigned* GetGLTextureDimensionTable()
{
    return kTexDimTableGL;
}

// Despite its name it also answers for the DXT rows, giving -1 as pixel format and type. On
// failure the three outputs are left unwritten.
bool GetUncompressedTextureFormatGL(TextureFormat format, bool sRGB, int* internalFormat, int* pixelFormat,
                                    int* pixelType)
{
    if ((unsigned)format >= (unsigned)kTextureFormatTableSize)
    {
        ErrorString(Format("Texture format %d has no OpenGL format", (int)format));
        return false;
    }
    const TextureFormatGL& row = kTextureFormatTable[format];
    *internalFormat = sRGB ? row.internalFormatSRGB : row.internalFormat;
    *pixelFormat = row.pixelFormat;
    *pixelType = row.pixelType;
    return true;
}

void* GfxDeviceGL::GetNativeTexturePointer(TextureID texture)
{
    return reinterpret_cast<void*>((uintptr_t)TextureIdMapGL_Query(texture));
}

void GfxDeviceGL::SetTexture(ShaderType, int unit, int, TextureID texture, TextureDimension dimension,
                             float bias)
{
    const unsigned name = TextureIdMapGL_Query(texture);
    // A texture without a name leaves the unit exactly as it was, with its previous binding.
    if (name == 0)
        return;
    const int unitCount = (int)(sizeof(m_State.textures) / sizeof(m_State.textures[0]));
    if (unit < 0 || unit >= unitCount)
    {
        AssertString("texture unit out of range");
        return;
    }
    ActivateTextureUnitGL(unit);
    const GLenum target = DimensionTarget(dimension);
    TextureUnitStateGL& state = m_State.textures[unit];

    // Enabling texture targets matters only to fixed-function rendering. While a fragment shader
    // is active the enables are not maintained, and -1 records that their state is unknown.
    if (IsShaderActive(kShaderFragment))
        state.texDim = -1;
    else if (state.texDim != dimension)
    {
        if (state.texDim == -1)
        {
            // With the enables unknown, each other target has to be switched off, because
            // fixed-function OpenGL prefers cube over 3D over 2D over 1D when several are on.
            // GL_TEXTURE_3D stands last so that a count of 3 leaves it out where 3D textures are
            // missing.
            GLenum others[4] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D};
            const int count = gGraphicsCaps.has3DTexture ? 4 : 3;
            for (int i = 0; i < count; ++i)
                if (others[i] != target)
                    glDisable(others[i]);
        }
        else if (state.texDim != 0 && DimensionTarget((TextureDimension)state.texDim) != 0)
            glDisable(DimensionTarget((TextureDimension)state.texDim));
        if (target != 0)
            glEnable(target);
        state.texDim = dimension;
    }

    // Comparing the name alone is enough, since an OpenGL texture keeps one target for life. This
    // works only if deleted names are cleared from the cache, as DeleteTexture does.
    if ((int)name != state.texID)
    {
        glBindTexture(target, name);
        state.texID = (int)name;
    }
    // The LOD bias set here belongs to the texture unit, so it can be cached per unit. The compare
    // mode below belongs to the texture object and is therefore set after the bind, without a
    // cache.
    if (std::isfinite(bias) && bias != state.bias && gGraphicsCaps.hasMipLevelBias)
    {
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
        state.bias = bias;
    }
    if (bias == kBiasCompareOff)
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    else if (bias == kBiasCompareOn)
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
}

// Safe to call before any upload, since it creates the name if needed. It leaves the texture bound
// on unit 0, and the settings stay with the texture object.
void GfxDeviceGL::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                   TextureWrapMode wrap, int anisoLevel, bool hasMipMap, TextureColorSpace)
{
    TextureIdMapGL_QueryOrCreate(texture);
    SetTexture(kShaderFragment, 0, 0, texture, dimension, std::numeric_limits<float>::infinity());
    const GLenum target = DimensionTarget(dimension);
    if (gGraphicsCaps.hasAnisoFilter && dimension != kTexDim3D)
        glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel));
    // An unknown wrap value falls back to entry 0, GL_REPEAT.
    const GLint wrapGL = kWrapModeGL[(unsigned)wrap < 2 ? wrap : 0];
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapGL);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapGL);
    if (dimension == kTexDim3D || dimension == kTexDimCUBE)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapGL);
    // Keeps the filter inside the three entries of kMinFilterGL; negative values become large
    // unsigned ones and are caught as well.
    if ((unsigned)filter > kTexFilterTrilinear)
        filter = kTexFilterNearest;
    if (filter == kTexFilterTrilinear && !hasMipMap)
        filter = kTexFilterBilinear;
    const GLint magnify = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnify);
    // A mipmapped minify filter on a texture without a full chain would make it incomplete, so
    // such a texture reuses the magnify filter. Trilinear gives GL_LINEAR_MIPMAP_LINEAR with mip
    // levels and GL_LINEAR without.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMap ? kMinFilterGL[filter] : magnify);
}

// Sends a whole mip chain, either allocating storage or overwriting it. Overwriting requires the
// texture to have levels of the same sizes already, so a caller that changes size, format or level
// count must set the full-image flag.
void UploadTexture2DGL(TextureID texture, TextureDimension dimension, const unsigned char* data, int dataSize,
                       int width, int height, TextureFormat format, int mipCount, unsigned int uploadFlags,
                       TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    if (dimension != kTexDim2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    // The value 2 asks the helpers to decode RGBM on the CPU. It is chosen for RGBM lightmaps
    // unless the forward loop flag is set and there are more than two texture units.
    const int conversion = usageMode == kTexUsageLightmapRGBM &&
                                   !(gGraphicsCaps.forwardLoopFlag && gGraphicsCaps.maxTexUnits > 2)
                               ? 2
                               : 0;
    UploadPlan plan;
    // DXT blocks are unpacked when the hardware cannot sample them, and also when the texels
    // themselves have to be processed, which is impossible while they are packed in blocks.
    const bool decompressDXT =
        !gGraphicsCaps.hasS3TCCompression || conversion == 2 || colorSpace == kTexColorSpaceSRGBXenon;
    if (!PlanUpload(format, decompressDXT, colorSpace, plan, true) ||
        !CheckUploadSize(data, MipChainBytes(width, height, 1, format, mipCount), dataSize, width, height,
                         mipCount))
        return;

    // Must be read before the name is created on the next line. Afterwards the query would always
    // find a name, and a new texture would be sent to the SubImage calls, which fail without
    // storage.
    bool fullUpload = (uploadFlags & kUploadFlagFullImage) != 0 || TextureIdMapGL_Query(texture) == 0;
    TextureIdMapGL_QueryOrCreate(texture);
    BindForUploadGL(texture, kTexDim2D);
    SetMipRange(GL_TEXTURE_2D, mipCount);
    SetUnpackDefaults();

    // Both buffers live outside the loop and are reused. Their contents are valid only until the
    // next level is converted, which is enough because OpenGL copies the texels during the upload
    // call.
    dynamic_array<UInt32> decompressed(kMemTempAlloc);
    dynamic_array<UInt8> converted(kMemTempAlloc);
    const UInt8* source = data;
    for (int level = 0; level < mipCount; ++level)
    {
        const void* pixels = source;
        int rowLength = 0;
        if (plan.decompress)
        {
            rowLength = ConvertCompressedTextureUpload(width, height, format, source, decompressed,
                                                       conversion, level);
            pixels = decompressed.data();
        }
        else if (ConvertUncompressedTextureUpload(source, width, height, format, conversion, colorSpace,
                                                  converted))
            pixels = converted.data();
        // Compressed levels smaller than a block are specified whole. Once set, the flag stays
        // set, which suits the remaining levels since they are no larger. A 16 x 16 chain
        // overwrites 16, 8 and 4 but respecifies 2 and 1.
        if (plan.compressed && (width < 4 || height < 4))
            fullUpload = true;
        // Set for each level, because padding comes and goes with size: decompressed 8 x 8 and 4 x
        // 4 levels need 0, while 2 x 2 and 1 x 1 need 4.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);

        const GLsizei uploadSize = CalculateImageSize(width, height, plan.uploadFormat);
        if (fullUpload && plan.compressed)
            glCompressedTexImage2DARB(GL_TEXTURE_2D, level, plan.row.internalFormat, width, height, 0,
                                      uploadSize, pixels);
        else if (fullUpload)
            glTexImage2D(GL_TEXTURE_2D, level, plan.row.internalFormat, width, height, 0,
                         plan.row.pixelFormat, plan.row.pixelType, pixels);
        else if (plan.compressed)
            glCompressedTexSubImage2DARB(GL_TEXTURE_2D, level, 0, 0, width, height, plan.row.internalFormat,
                                         uploadSize, pixels);
        else
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, plan.row.pixelFormat,
                            plan.row.pixelType, pixels);

        // Advances by the source format, not the uploaded one. An 8 x 8 DXT1 level occupies 32
        // bytes here even when 256 bytes of RGBA32 were sent.
        source += CalculateImageSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    // The last small level may have left a row length behind, which would distort later uploads
    // that expect 0.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Overwrites a rectangle of an existing level and never allocates, so a texture without a name is
// skipped silently. The level must have been uploaded before, and the rectangle must fit in it or
// OpenGL rejects the call. Compressed formats are refused and no RGBM decoding takes place.
void UploadTextureSubData2DGL(TextureID texture, const unsigned char* data, int dataSize, int mipLevel, int x,
                              int y, int width, int height, TextureFormat format, TextureColorSpace)
{
    if (TextureIdMapGL_Query(texture) == 0)
        return;
    UploadPlan plan;
    // The colour space is irrelevant here: it affects only the internal format, which
    // glTexSubImage2D does not take.
    if (!PlanUpload(format, false, kTexColorSpaceLinear, plan, false) ||
        !CheckUploadSize(data, CalculateImageSize(width, height, format), dataSize, width, height, 1))
        return;
    BindForUploadGL(texture, kTexDim2D);
    SetUnpackDefaults();
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, plan.row.pixelFormat, plan.row.pixelType,
                    data);
}

// The data holds six faces, each starting faceDataSize bytes after the one before and each with
// its own mip chain. Every level is specified whole, so this serves new and existing textures
// alike.
void UploadTextureCubeGL(TextureID texture, const unsigned char* data, int dataSize, int faceDataSize,
                         int size, TextureFormat format, int mipCount, unsigned int,
                         TextureColorSpace colorSpace)
{
    UploadPlan plan;
    const bool decompressDXT = !gGraphicsCaps.hasS3TCCompression || colorSpace == kTexColorSpaceSRGBXenon;
    if (!PlanUpload(format, decompressDXT, colorSpace, plan, true))
        return;
    // Every face must hold its levels, and the last face must end inside the data.
    const long long faceBytes = MipChainBytes(size, size, 1, format, mipCount);
    // The second check leaves out any padding after the last face. A 4 x 4 RGBA32 face needs 64
    // bytes; with faces 80 bytes apart, 5 * 80 + 64 = 464 bytes are enough. The 5LL keeps the
    // product in 64 bits.
    if (!CheckUploadSize(data, faceBytes, faceDataSize, size, size, mipCount) ||
        !CheckUploadSize(data, 5LL * faceDataSize + faceBytes, dataSize, size, size, mipCount))
        return;

    TextureIdMapGL_QueryOrCreate(texture);
    BindForUploadGL(texture, kTexDimCUBE);
    SetMipRange(GL_TEXTURE_CUBE_MAP, mipCount);
    SetUnpackDefaults();

    // Faces are read from the data in this order, so reordering the list would swap the sides of
    // the cube.
    static const GLenum kFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    dynamic_array<UInt32> decompressed(kMemTempAlloc);
    for (int face = 0; face < 6; ++face)
    {
        // Restarts from the face's own offset, so padding after a face's smallest level is
        // skipped.
        const UInt8* source = data + (size_t)face * faceDataSize;
        int levelSize = size;
        for (int level = 0; level < mipCount; ++level)
        {
            if (plan.decompress)
            {
                glPixelStorei(GL_UNPACK_ROW_LENGTH,
                              ConvertCompressedTextureUpload(levelSize, levelSize, format, source,
                                                             decompressed, 0, level));
                glTexImage2D(kFaces[face], level, plan.row.internalFormat, levelSize, levelSize, 0,
                             plan.row.pixelFormat, plan.row.pixelType, decompressed.data());
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            }
            else if (plan.compressed)
                glCompressedTexImage2DARB(kFaces[face], level, plan.row.internalFormat, levelSize, levelSize,
                                          0, CalculateImageSize(levelSize, levelSize, format), source);
            else
                glTexImage2D(kFaces[face], level, plan.row.internalFormat, levelSize, levelSize, 0,
                             plan.row.pixelFormat, plan.row.pixelType, source);
            source += CalculateImageSize(levelSize, levelSize, format);
            levelSize = std::max(1, levelSize / 2);
        }
    }
}

// Returns without a message where 3D textures are not supported. Compressed formats are refused,
// so the source is always passed on directly.
void UploadTexture3DGL(TextureID texture, const unsigned char* data, int dataSize, int width, int height,
                       int depth, TextureFormat format, int mipCount)
{
    if (!gGraphicsCaps.has3DTexture)
        return;
    UploadPlan plan;
    if (!PlanUpload(format, false, kTexColorSpaceLinear, plan, false) ||
        !CheckUploadSize(data, depth > 0 ? MipChainBytes(width, height, depth, format, mipCount) : LLONG_MAX,
                         dataSize, width, height, mipCount))
        return;
    TextureIdMapGL_QueryOrCreate(texture);
    BindForUploadGL(texture, kTexDim3D);
    SetMipRange(GL_TEXTURE_3D, mipCount);
    SetUnpackDefaults();
    const UInt8* source = data;
    for (int level = 0; level < mipCount; ++level)
    {
        glTexImage3D(GL_TEXTURE_3D, level, plan.row.internalFormat, width, height, depth, 0,
                     plan.row.pixelFormat, plan.row.pixelType, source);
        // A level is depth slices of one image size each, and the depth halves along with the
        // sides: 8 x 8 x 4 is followed by 4 x 4 x 2 and 2 x 2 x 1.
        source += (size_t)depth * CalculateImageSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        depth = std::max(1, depth / 2);
    }
}

void GfxDeviceGL::UploadTexture2D(TextureID texture, TextureDimension dimension, const unsigned char* data,
                                  int dataSize, int width, int height, TextureFormat format, int mipCount,
                                  unsigned int uploadFlags, TextureUsageMode usageMode,
                                  TextureColorSpace colorSpace)
{
    UploadTexture2DGL(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                      usageMode, colorSpace);
}

void GfxDeviceGL::UploadTextureSubData2D(TextureID texture, const unsigned char* data, int dataSize,
                                         int mipLevel, int x, int y, int width, int height,
                                         TextureFormat format, TextureColorSpace colorSpace)
{
    UploadTextureSubData2DGL(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace);
}

void GfxDeviceGL::UploadTextureCube(TextureID texture, const unsigned char* data, int dataSize,
                                    int faceDataSize, int size, TextureFormat format, int mipCount,
                                    unsigned int uploadFlags, TextureColorSpace colorSpace)
{
    UploadTextureCubeGL(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags,
                        colorSpace);
}

void GfxDeviceGL::UploadTexture3D(TextureID texture, const unsigned char* data, int dataSize, int width,
                                  int height, int depth, TextureFormat format, int mipCount, unsigned int)
{
    UploadTexture3DGL(texture, data, dataSize, width, height, depth, format, mipCount);
}

// Without sparse texture support the base class decides the result.
RectT<int> GfxDeviceGL::CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format,
                                            int mipCount, TextureColorSpace colorSpace)
{
    if (!gGraphicsCaps.hasSparseTextures)
        return GfxDevice::CreateSparseTexture(texture, width, height, format, mipCount, colorSpace);
    return CreateSparseTextureGL(texture, width, height, format, mipCount, colorSpace);
}

void GfxDeviceGL::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip,
                                          const unsigned char* data, int, int)
{
    UploadSparseTextureTileGL(texture, tileX, tileY, mip, data);
}

void GfxDeviceGL::DeleteTexture(TextureID texture)
{
    // Runs while the id is still mapped to its name; the mapping is removed only at the end.
    DeleteSparseTextureGL(texture);
    GLuint name = TextureIdMapGL_Query(texture);
    if (name == 0)
        return;
    glDeleteTextures(1, &name);
    // OpenGL may hand a deleted name out again. If a unit still remembered it, SetTexture would
    // take the new texture for the old one and skip the bind.
    for (TextureUnitStateGL& unit : m_State.textures)
        if (unit.texID == (int)name)
            unit.Invalidate();
    TextureIdMap::RemoveTexture(texture);
}
