/*
 * Finds, views and fills single mip levels inside one shared pixel buffer. Every access to a level
 * goes through GetLevelData, which turns an image index and a level into a checked pointer.
 * ExtractMipLevel locates the destination level, then hands it to ExtractCompressedImage for a
 * block copy or to ExtractImage for decompression, conversion and scaling. Both of those choose
 * their own source level with SourceMipLevelForBlit, by size, so source and destination levels
 * need not have the same number.
 */
#include "Runtime/Graphics/SharedTextureData.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"

#include <algorithm>
#include <cstring>

namespace
{
int LevelSide(int side, int level)
{
    // A side never drops below 1: 100 is 12 at level 3 and 1 at level 7, where the shift alone
    // gives 0. The test on 31 keeps the shift count below the width of an int, past which the
    // result is undefined.
    return level >= 31 ? 1 : std::max(side >> level, 1);
}

// log2 of the smallest power of two not below n.
int CeilLog2(int n)
{
    // 5 gives 3 and 8 gives 3; 1 or less gives 0. The bound of 31 ends the loop before 1 << 31
    // would overflow an int.
    int log = 0;
    while (log < 31 && (1 << log) < n)
        ++log;
    return log;
}
} // namespace

SharedTextureData::SharedTextureData(MemLabelId dataLabel, int width, int height, TextureFormat format,
                                     int imageSize, int imageCount, bool hasMipMap, bool initialize)
    : ThreadSharedObject(kMemTexture)
    , m_Data(dataLabel)
    , m_Width(width)
    , m_Height(height)
    , m_Format(format)
    , m_ImageSize(imageSize)
    , m_ImageCount(imageCount)
    , m_HasMipMap(hasMipMap)
{
    const size_t slack = IsAnyCompressedTextureFormat(format) ? 0 : (size_t)GetBytesFromTextureFormat(format);
    // Negative sizes count as zero, and the product is taken in size_t so that large images do not
    // overflow an int. Six images of 64 bytes with 4-byte pixels give 6 * 64 + 4 = 388.
    const size_t size = (size_t)std::max(imageSize, 0) * (size_t)std::max(imageCount, 0) + slack;
    m_Data.resize_uninitialized(size);
    // One fill of the whole buffer: textures of several megabytes are made per upload.
    if (initialize && m_Data.size() == size && size > 0)
        memset(m_Data.data(), 0xCD, size);
}

int SharedTextureData::CalculateMipMapCount() const
{
    return m_HasMipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

// Returns null for a request outside the buffer, and sets levelBytes only on success. The pointer
// aims into m_Data, so it lasts no longer than the buffer.
const UInt8* SharedTextureData::GetLevelData(int imageIndex, int mipLevel, size_t* levelBytes) const
{
    if (m_Data.empty() || imageIndex < 0 || imageIndex >= m_ImageCount || mipLevel < 0 ||
        mipLevel >= CalculateMipMapCount())
        return nullptr;
    // Images lie one after another, each with its own chain, so the image stride comes first and
    // the level's offset within the chain second.
    const size_t offset = (size_t)imageIndex * (size_t)m_ImageSize +
                          CalculateMipMapOffset(m_Width, m_Height, m_Format, mipLevel);
    const size_t bytes = CalculateImageMipLevelSize(m_Width, m_Height, m_Format, (unsigned)mipLevel);
    // The image size is the creator's: a level it does not cover is not read.
    if (offset + bytes > m_Data.size())
        return nullptr;
    *levelBytes = bytes;
    return m_Data.data() + offset;
}

bool SharedTextureData::GetImageReference(ImageReference* out, int imageIndex, int mipLevel)
{
    // Compressed formats are refused because the view is described by bytes per pixel row, which
    // block data does not have. On failure out is left untouched.
    size_t bytes = 0;
    const UInt8* level =
        IsAnyCompressedTextureFormat(m_Format) ? nullptr : GetLevelData(imageIndex, mipLevel, &bytes);
    if (level == nullptr)
        return false;
    const int width = LevelSide(m_Width, mipLevel), height = LevelSide(m_Height, mipLevel);
    *out = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format,
                          const_cast<UInt8*>(level));
    return true;
}

ImageReference SharedTextureData::GetImageReference(int imageIndex, int mipLevel)
{
    ImageReference image;
    // The result is ignored: a failed lookup returns the default-constructed reference.
    GetImageReference(&image, imageIndex, mipLevel);
    return image;
}

void SharedTextureData::ExtractMipLevel(SharedTextureData* dst, int imageIndex, int mipLevel,
                                        bool compressedCopy, bool scale)
{
    if (m_Width == 0 || m_Height == 0 || dst == nullptr)
        return;
    if (compressedCopy && IsAnyCompressedTextureFormat(dst->m_Format))
    {
        size_t bytes = 0;
        // The size of dst's level decides what is copied; mipLevel is not used to index this
        // object's own chain.
        UInt8* level = const_cast<UInt8*>(dst->GetLevelData(imageIndex, mipLevel, &bytes));
        if (level != nullptr)
            ExtractCompressedImage(level, LevelSide(dst->m_Width, mipLevel),
                                   LevelSide(dst->m_Height, mipLevel), imageIndex);
        return;
    }
    ImageReference image;
    // A compressed dst reached without compressedCopy fails here, so nothing is written and no
    // error is raised.
    if (dst->GetImageReference(&image, imageIndex, mipLevel))
        ExtractImage(&image, scale, imageIndex);
}

void SharedTextureData::ExtractCompressedImage(UInt8* dst, int dstWidth, int dstHeight, int imageIndex) const
{
    // Without a chain the count is 1, so the source stays at level 0 however small the destination
    // is. With one, 256 x 256 into 64 x 64 uses level 2.
    const int level =
        std::min(SourceMipLevelForBlit(m_Width, m_Height, dstWidth, dstHeight), CalculateMipMapCount() - 1);
    size_t bytes = 0;
    const UInt8* source = GetLevelData(imageIndex, level, &bytes);
    if (source == nullptr || dst == nullptr)
        return;
    BlitCopyCompressedImage(m_Format, source, LevelSide(m_Width, level), LevelSide(m_Height, level), dst,
                            dstWidth, dstHeight, true);
}

bool SharedTextureData::ExtractImage(ImageReference* dst, bool scale, int imageIndex) const
{
    if (dst == nullptr)
        return false;
    const int level = std::min(SourceMipLevelForBlit(m_Width, m_Height, dst->GetWidth(), dst->GetHeight()),
                               CalculateMipMapCount() - 1);
    size_t bytes = 0;
    const UInt8* data = GetLevelData(imageIndex, level, &bytes);
    if (data == nullptr)
        return false;
    const int width = LevelSide(m_Width, level), height = LevelSide(m_Height, level);

    // Declared outside the branch so that the decompressed pixels live until the blit has read
    // them.
    Image decompressed;
    ImageReference source;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        // Blocks decode to whole 4 x 4 groups, so the target is rounded up: a 5 x 5 level needs 8
        // x 8. ClipImage below then cuts the view back to 5 x 5, keeping the padding out of the
        // blit.
        const int paddedWidth = (width + 3) & ~3, paddedHeight = (height + 3) & ~3;
        decompressed.SetImage(paddedWidth, paddedHeight, kTexFormatRGBA32, true);
        if (decompressed.GetImageData() == nullptr ||
            !DecompressNativeTextureFormatWithMipLevel(
                m_Format, width, height, level, data, paddedWidth, paddedHeight,
                reinterpret_cast<UInt32*>(decompressed.GetImageData())))
            return false;
        source = decompressed.ClipImage(0, 0, width, height);
    }
    else
        source = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format,
                                const_cast<UInt8*>(data));

    if (scale)
        dst->BlitImage(source, ImageReference::kBlitBilinear);
    else
    {
        dst->BlitImage(source, ImageReference::kBlitCopy);
        // A 5 x 5 level copied into an 8 x 8 destination leaves columns and rows 5 to 7 unfilled
        // until this step.
        PadImageBorder(*dst, width, height);
    }
    return true;
}

int SourceMipLevelForBlit(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    // For 100 x 50 into 32 x 32 the axes give 7 - 5 = 2 and 6 - 5 = 1, so level 2 (25 x 12) is
    // chosen. The outer max keeps an enlargement at level 0.
    return std::max(
        0, std::max(CeilLog2(srcWidth) - CeilLog2(dstWidth), CeilLog2(srcHeight) - CeilLog2(dstHeight)));
}
