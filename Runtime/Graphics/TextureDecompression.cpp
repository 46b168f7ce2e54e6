/*
 * Decodes images stored as 4 x 4 blocks (DXT1, DXT3, DXT5 and ETC2 with its alpha variants) into
 * 32-bit pixels. DecompressNativeTextureFormat picks the decoder, and an image loop walks the
 * blocks row by row, moving the source on by 8 or 16 bytes a block. The DXT loop writes whole
 * blocks straight into the destination, which must have room for them; the ETC2 loop decodes each
 * block into local arrays and copies only the pixels that fit. No state is kept between calls.
 */
#include "Runtime/Graphics/TextureDecompression.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// Repeats the top bits at the bottom so that the full range is reached: 31 gives 248 | 7 = 255,
// and 0 stays 0.
inline UInt32 Expand5(UInt32 v)
{
    return (v << 3) | (v >> 2);
}
// The same for 6 bits: 63 gives 252 | 3 = 255.
inline UInt32 Expand6(UInt32 v)
{
    return (v << 2) | (v >> 4);
}
inline UInt32 PackRGBA(UInt32 r, UInt32 g, UInt32 b, UInt32 a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}
// Modifiers can push a channel out of range, and a bare cast would wrap it: 260 would become 4.
inline UInt8 Clamp255(int v)
{
    return (UInt8)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Pixels are 32-bit words with R in the lowest byte, which on the little-endian hosts the engine
// runs on puts the bytes R, G, B, A in memory order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words are stored in little-endian order");
inline void StorePixel(UInt32* p, UInt32 rgba)
{
    *p = rgba;
}

// The eight alphas of a DXT5 alpha block, each in the alpha byte of a pixel word, and its 48 bits
// of 3-bit indices (pixel 0 lowest: rows 0-1 in the first 24 bits, rows 2-3 in the next 24).
UInt64 DecodeAlphaValues(const UInt8* alphaBlock, UInt32* values)
{
    // With a0 > a1 six values between the ends, (w a0 + (7 - w) a1 + 3) / 7, else four,
    // (w a0 + (5 - w) a1 + 2) / 5, then 0 and 255. The numerators step by a1 - a0 from the first
    // end's, the divisions are exact multiplies and shifts over the numerators that occur (at most
    // 1788), and the mode is a choice of constants rather than a branch.
    const int a0 = alphaBlock[0], a1 = alphaBlock[1];
    // Equal ends count as the mode with four values between them, followed by 0 and 255.
    const bool eight = a0 > a1;
    const int steps = eight ? 7 : 5;
    // Just above 65536 / 7 and 65536 / 5, so that multiplying and shifting by 16 gives the
    // rounded-down quotient.
    const unsigned reciprocal = eight ? 9363u : 13108u;
    const int step = a1 - a0;
    int numerator = steps * a0 + (eight ? 3 : 2);
    values[0] = (UInt32)a0 << 24;
    values[1] = (UInt32)a1 << 24;
    for (int i = 2; i < 6; ++i)
    {
        // With a0 = 200 and a1 = 60 the numerator starts at 1403 and steps by -140: the first pass
        // has 1263, and 1263 / 7 gives 180.
        numerator += step;
        values[i] = (((unsigned)numerator * reciprocal) >> 16) << 24;
    }
    // Worked out in both modes and used only in the first, which avoids a branch. In the example
    // above they come from 703 and 563, giving 100 and 80.
    const UInt32 six = (((unsigned)(numerator + step) * reciprocal) >> 16) << 24;
    const UInt32 seven = (((unsigned)(numerator + 2 * step) * reciprocal) >> 16) << 24;
    values[6] = eight ? six : 0;
    values[7] = eight ? seven : 255u << 24;
    // Two loads straight into registers: six bytes copied into a 64-bit word would go through
    // memory and stall the load that reads them back.
    UInt32 low;
    UInt16 high;
    memcpy(&low, alphaBlock + 2, 4);
    memcpy(&high, alphaBlock + 6, 2);
    return (UInt64)low | ((UInt64)high << 32); // little-endian, as the pixel words
}

// Each row holds 16 bits, 4 a pixel with the leftmost lowest. Multiplying by 17 spreads 0..15 over
// 0..255, so 8 becomes 136. Only the alpha byte is replaced, so the colours must have been written
// before.
void DecodeDXT3Alpha(UInt32* destination, const UInt8* alphaBlock, int pitch)
{
    for (int y = 0; y < 4; ++y)
    {
        const UInt32 row = (UInt32)alphaBlock[2 * y] | ((UInt32)alphaBlock[2 * y + 1] << 8);
        UInt32* out = destination + (size_t)y * pitch;
        for (int x = 0; x < 4; ++x)
            out[x] = (out[x] & 0x00FFFFFFu) | ((((row >> (4 * x)) & 15) * 17) << 24);
    }
}

template <int kFormat>
void DecompressDXT(int blocksX, int blocksY, int pitch, const UInt8* source, UInt32* destination)
{
    if (blocksX < 1 || blocksY < 1)
        return;
    const int blockBytes = kFormat == kTexFormatDXT1 ? 8 : 16;
    for (int by = 0; by < blocksY; ++by)
    {
        // The pitch counts pixels, not bytes, and one row of blocks covers four pixel rows.
        UInt32* row = destination + (size_t)by * 4 * pitch;
        for (int bx = 0; bx < blocksX; ++bx, source += blockBytes)
        {
            UInt32* out = row + bx * 4;
            // DXT3 and DXT5 blocks carry 8 bytes of alpha in front of the colour block.
            const UInt8* colorBlock = kFormat == kTexFormatDXT1 ? source : source + 8;
            UInt32 colors[4];
            GetColorBlockColors(colorBlock, kFormat == kTexFormatDXT1, colors);
            if (kFormat == kTexFormatDXT5)
            {
                // The colours' alpha is 255: the alpha words replace it as the pixels are written.
                UInt32 values[8];
                UInt64 bits = DecodeAlphaValues(source, values);
                for (int i = 0; i < 4; ++i)
                    colors[i] &= 0x00FFFFFFu;
                for (int y = 0; y < 4; ++y)
                {
                    // Colour indices restart with a new byte each row, while the alpha bits run on
                    // through all 16 pixels, so the pixels have to be visited in this order.
                    const UInt32 indices = colorBlock[4 + y];
                    UInt32* rowOut = out + (size_t)y * pitch;
                    for (int x = 0; x < 4; ++x, bits >>= 3)
                        rowOut[x] = colors[(indices >> (2 * x)) & 3] | values[bits & 7];
                }
                continue;
            }
            DecodeColorBlock(out, colorBlock, pitch, colors);
            // Has to follow DecodeColorBlock, which overwrites whole pixels, alpha included.
            if (kFormat == kTexFormatDXT3)
                DecodeDXT3Alpha(out, source, pitch);
        }
    }
}

// The row is a subblock's 3-bit table number, the column the 2-bit pixel index; columns 2 and 3
// are the negatives of 0 and 1.
const int kETCModifiers[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},    {9, 29, -9, -29},
                                 {13, 42, -13, -42},   {18, 60, -18, -60},  {24, 80, -24, -80},
                                 {33, 106, -33, -106}, {47, 183, -47, -183}};
// Offsets between paint colours in the T and H modes.
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// The row is the block's 4-bit selector, the column the 3-bit pixel index. Column i + 4 equals
// minus column i, minus 1: -15 pairs with 14.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// Byte 0 lands in bits 56 to 63, which is the numbering the bit positions below rely on.
inline UInt64 ReadBigEndian64(const UInt8* p)
{
    UInt64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}
// The count must stay below 32 for the mask shift to be defined; the calls here ask for 8 bits at
// most.
inline UInt32 Bits(UInt64 word, int position, int count)
{
    return (UInt32)(word >> position) & ((1u << count) - 1);
}
// Three-bit two's complement: 0 to 3 stay, 4 to 7 become -4 to -1, so 6 gives -2.
inline int SignExtend3(UInt32 v)
{
    return v & 4 ? (int)v - 8 : (int)v;
}

// The 2-bit index of pixel (x, y): the block stores pixels down the columns.
inline int PixelIndex(UInt64 word, int x, int y)
{
    const int i = x * 4 + y;
    // The two bits of an index lie 16 apart: pixel (1, 2) has i = 6 and takes its high bit from 22
    // and its low bit from 6.
    return (int)((Bits(word, 16 + i, 1) << 1) | Bits(word, i, 1));
}

// Holds ints, because sums of base and offset may leave 0..255 until Clamp255 brings them back.
struct RGB
{
    int r, g, b;
};

// Fills a block from four ready colours. With transparentIndex2 set, index 2 gives black with
// alpha 0 instead of its paint. Output runs row by row although the indices are stored by column;
// a null alphaOut drops the alpha.
void WritePaint(UInt64 word, const RGB* paint, bool transparentIndex2, UInt8* rgbOut, UInt8* alphaOut)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(word, x, y);
            UInt8* out = rgbOut + (y * 4 + x) * 3;
            const bool transparent = transparentIndex2 && index == 2;
            out[0] = transparent ? 0 : Clamp255(paint[index].r);
            out[1] = transparent ? 0 : Clamp255(paint[index].g);
            out[2] = transparent ? 0 : Clamp255(paint[index].b);
            if (alphaOut != nullptr)
                alphaOut[y * 4 + x] = transparent ? 0 : 255;
        }
}

// Colours each half of the block as its base plus a per-pixel modifier added to all three
// channels. alphaOut may be null only when nonOpaque is false, since a transparent pixel writes it
// unconditionally.
void DecodeETCSubblocks(UInt64 word, const RGB& base1, const RGB& base2, bool nonOpaque, UInt8* rgbOut,
                        UInt8* alphaOut)
{
    const int table1 = (int)Bits(word, 37, 3), table2 = (int)Bits(word, 34, 3);
    const bool flip = Bits(word, 32, 1) != 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // With flip the halves are the top and bottom two rows, without it the left and right
            // two columns.
            const bool second = flip ? y >= 2 : x >= 2;
            const RGB& base = second ? base2 : base1;
            const int index = PixelIndex(word, x, y);
            UInt8* out = rgbOut + (y * 4 + x) * 3;
            const int pixel = y * 4 + x;
            if (nonOpaque && index == 2)
            {
                out[0] = out[1] = out[2] = 0;
                alphaOut[pixel] = 0;
                continue;
            }
            // In a non-opaque block index 0 means the bare base colour. Otherwise the table
            // applies: a base of 250 with table 1 and index 1 gives 250 + 17 = 267, clamped to
            // 255.
            const int modifier = nonOpaque && index == 0 ? 0 : kETCModifiers[second ? table2 : table1][index];
            out[0] = Clamp255(base.r + modifier);
            out[1] = Clamp255(base.g + modifier);
            out[2] = Clamp255(base.b + modifier);
            if (alphaOut != nullptr)
                alphaOut[pixel] = 255;
        }
}

// Multiplying by 17 repeats the four bits: 10 (0xA) becomes 170 (0xAA).
inline int Extend4(UInt32 v)
{
    return (int)(v * 17);
}

void DecodeTMode(UInt64 word, bool nonOpaque, UInt8* rgbOut, UInt8* alphaOut)
{
    // The first red is split around bit 58. That bit and bits 61 to 63 are passed over: they serve
    // to drive the red sum out of range, which is what selects this mode.
    const RGB c1 = {Extend4((Bits(word, 59, 2) << 2) | Bits(word, 56, 2)), Extend4(Bits(word, 52, 4)),
                    Extend4(Bits(word, 48, 4))};
    const RGB c2 = {Extend4(Bits(word, 44, 4)), Extend4(Bits(word, 40, 4)), Extend4(Bits(word, 36, 4))};
    const int d = kETCDistances[(Bits(word, 34, 2) << 1) | Bits(word, 32, 1)];
    // The first colour stands alone and the other three lie on a line through the second. The
    // order is fixed, as the pixel index picks from it directly and index 2 is the one that can
    // turn transparent.
    const RGB paint[4] = {c1, {c2.r + d, c2.g + d, c2.b + d}, c2, {c2.r - d, c2.g - d, c2.b - d}};
    WritePaint(word, paint, nonOpaque, rgbOut, alphaOut);
}

void DecodeHMode(UInt64 word, bool nonOpaque, UInt8* rgbOut, UInt8* alphaOut)
{
    const UInt32 r1 = Bits(word, 59, 4), g1 = (Bits(word, 56, 3) << 1) | Bits(word, 52, 1);
    const UInt32 b1 = (Bits(word, 51, 1) << 3) | Bits(word, 47, 3);
    const UInt32 r2 = Bits(word, 43, 4), g2 = Bits(word, 39, 4), b2 = Bits(word, 35, 4);
    const UInt32 v1 = (r1 << 8) | (g1 << 4) | b1, v2 = (r2 << 8) | (g2 << 4) | b2;
    // The lowest bit of the distance number is not stored but follows from the order of the two
    // colours. With bit 34 set, bit 32 clear and v1 >= v2 the number is 5 and the distance 32.
    // Swapping the colours would therefore change the distance.
    const int d = kETCDistances[(Bits(word, 34, 1) << 2) | (Bits(word, 32, 1) << 1) | (v1 >= v2 ? 1 : 0)];
    const RGB c1 = {Extend4(r1), Extend4(g1), Extend4(b1)}, c2 = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const RGB paint[4] = {{c1.r + d, c1.g + d, c1.b + d},
                          {c1.r - d, c1.g - d, c1.b - d},
                          {c2.r + d, c2.g + d, c2.b + d},
                          {c2.r - d, c2.g - d, c2.b - d}};
    WritePaint(word, paint, nonOpaque, rgbOut, alphaOut);
}

// Blends three colours across the block: o belongs to pixel (0, 0), h and v to the points x = 4
// and y = 4 just outside it. There is no transparent index, so the alpha is 255 throughout.
void DecodePlanarMode(UInt64 word, UInt8* rgbOut, UInt8* alphaOut)
{
    const int ro = (int)Bits(word, 57, 6), go = (int)((Bits(word, 56, 1) << 6) | Bits(word, 49, 6));
    const int bo = (int)((Bits(word, 48, 1) << 5) | (Bits(word, 43, 2) << 3) | Bits(word, 39, 3));
    const int rh = (int)((Bits(word, 34, 5) << 1) | Bits(word, 32, 1)), gh = (int)Bits(word, 25, 7);
    const int bh = (int)Bits(word, 19, 6), rv = (int)Bits(word, 13, 6), gv = (int)Bits(word, 6, 7);
    const int bv = (int)Bits(word, 0, 6);
    // Bit repetition again: 63 becomes 255 in e6, and 127 becomes 255 in e7.
    const auto e6 = [](int v) { return (v << 2) | (v >> 4); };
    const auto e7 = [](int v) { return (v << 1) | (v >> 6); };
    const RGB o = {e6(ro), e7(go), e6(bo)}, h = {e6(rh), e7(gh), e6(bh)}, v = {e6(rv), e7(gv), e6(bv)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            UInt8* out = rgbOut + (y * 4 + x) * 3;
            // Adding 2 before the shift rounds to nearest. With o.r = 40, h.r = 80 and v.r = 40,
            // pixel (3, 0) gets (120 + 160 + 2) >> 2 = 70. The slopes can lead outside 0..255,
            // hence the clamp.
            out[0] = Clamp255((x * (h.r - o.r) + y * (v.r - o.r) + 4 * o.r + 2) >> 2);
            out[1] = Clamp255((x * (h.g - o.g) + y * (v.g - o.g) + 4 * o.g + 2) >> 2);
            out[2] = Clamp255((x * (h.b - o.b) + y * (v.b - o.b) + 4 * o.b + 2) >> 2);
            if (alphaOut != nullptr)
                alphaOut[y * 4 + x] = 255;
        }
}

// A template argument of the image loop that sets the block size and where the alpha comes from.
enum ETC2Kind
{
    kETC2RGB,
    kETC2PunchThrough,
    kETC2RGBA,
};

template <ETC2Kind kKind>
void DecompressETC2Image(UInt32* destination, const UInt8* source, int width, int height, int dstWidth,
                         int dstHeight)
{
    if (width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const int blockBytes = kKind == kETC2RGBA ? 16 : 8;
    UInt8 rgb[48], alpha[16];
    for (int by = 0; by < blocksY; ++by)
    {
        // Blocks over the edge are cut to the destination: at a height of 10 the third row of
        // blocks, starting at 8, gives 2 rows.
        const int rows = std::min(4, dstHeight - 4 * by);
        for (int bx = 0; bx < blocksX; ++bx, source += blockBytes)
        {
            const int columns = std::min(4, dstWidth - 4 * bx);
            // The loop header still moves the source past a skipped block, so the blocks after it
            // are read from the right place.
            if (rows <= 0 || columns <= 0)
                continue;
            if (kKind == kETC2RGBA)
            {
                // The alpha block comes first, then the colour block. The colour decoder gets a
                // null alpha so that it does not overwrite the decoded values with 255.
                DecompressEAC8Block(source, alpha);
                DecompressETC2Block(source + 8, rgb, nullptr, false);
            }
            else
            {
                DecompressETC2Block(source, rgb, alpha, kKind == kETC2PunchThrough);
                if (kKind == kETC2RGB)
                    memset(alpha, 255, sizeof(alpha));
            }
            for (int y = 0; y < rows; ++y)
            {
                // dstWidth doubles as the row length of the destination; no separate pitch exists
                // on this path.
                UInt32* out = destination + (size_t)(4 * by + y) * dstWidth + 4 * bx;
                for (int x = 0; x < columns; ++x)
                {
                    const UInt8* c = rgb + (y * 4 + x) * 3;
                    StorePixel(out + x, PackRGBA(c[0], c[1], c[2], alpha[y * 4 + x]));
                }
            }
        }
    }
}
} // namespace

void GetColorBlockColors(const UInt8* block, bool dxt1, UInt32* colors)
{
    // The end colours are little-endian 16-bit words with red in the top 5 bits, green in the
    // middle 6 and blue in the low 5.
    const UInt32 c0 = (UInt32)block[0] | ((UInt32)block[1] << 8),
                 c1 = (UInt32)block[2] | ((UInt32)block[3] << 8);
    const UInt32 r0 = Expand5(c0 >> 11), g0 = Expand6((c0 >> 5) & 63), b0 = Expand5(c0 & 31);
    const UInt32 r1 = Expand5(c1 >> 11), g1 = Expand6((c1 >> 5) & 63), b1 = Expand5(c1 & 31);
    colors[0] = PackRGBA(r0, g0, b0, 255);
    colors[1] = PackRGBA(r1, g1, b1, 255);
    // In DXT1 the order of the two raw words selects the mode, and equal words give three colours
    // plus a transparent entry. The other formats use four colours in either order.
    if (!dxt1 || c0 > c1)
    {
        // Ends of 255 and 0 give 170 and 85.
        colors[2] = PackRGBA((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, 255);
        colors[3] = PackRGBA((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, 255);
    }
    else
    {
        colors[2] = PackRGBA((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 255);
        // Transparent black: the alpha is 0 as well as the colour.
        colors[3] = 0;
    }
}

// One byte holds a row, the leftmost pixel in its lowest two bits: 0xE4 picks colours 0, 1, 2, 3.
void DecodeColorBlock(UInt32* destination, const UInt8* block, int pitch, const UInt32* colors)
{
    for (int y = 0; y < 4; ++y)
    {
        const UInt32 bits = block[4 + y];
        UInt32* out = destination + (size_t)y * pitch;
        out[0] = colors[bits & 3];
        out[1] = colors[(bits >> 2) & 3];
        out[2] = colors[(bits >> 4) & 3];
        out[3] = colors[bits >> 6];
    }
}

// colourMask says which old bits survive. The new alpha is ORed in, so the mask has to clear the
// alpha byte: 0x00FFFFFF keeps the colours, 0 leaves the alpha alone.
void DecodeAlpha3BitLinear(UInt32* destination, const UInt8* alphaBlock, int pitch, UInt32 colourMask)
{
    UInt32 values[8];
    UInt64 bits = DecodeAlphaValues(alphaBlock, values);
    for (int y = 0; y < 4; ++y)
    {
        UInt32* out = destination + (size_t)y * pitch;
        for (int x = 0; x < 4; ++x, bits >>= 3)
            out[x] = (out[x] & colourMask) | values[bits & 7];
    }
}

void DecompressDXT1(int blocksX, int blocksY, int pitch, const UInt8* source, UInt32* destination)
{
    DecompressDXT<kTexFormatDXT1>(blocksX, blocksY, pitch, source, destination);
}
void DecompressDXT3(int blocksX, int blocksY, int pitch, const UInt8* source, UInt32* destination)
{
    DecompressDXT<kTexFormatDXT3>(blocksX, blocksY, pitch, source, destination);
}
void DecompressDXT5(int blocksX, int blocksY, int pitch, const UInt8* source, UInt32* destination)
{
    DecompressDXT<kTexFormatDXT5>(blocksX, blocksY, pitch, source, destination);
}

// Reads the mode from the block itself and hands over to the matching decoder, each of which fills
// 16 RGB triples row by row. A null alphaOut is allowed only without punchThrough.
void DecompressETC2Block(const UInt8* block, UInt8* rgbOut, UInt8* alphaOut, bool punchThrough)
{
    const UInt64 word = ReadBigEndian64(block);
    // In punch-through blocks the differential bit is the opaque bit and every block is
    // differential.
    const bool differential = punchThrough || Bits(word, 33, 1) != 0;
    const bool nonOpaque = punchThrough && Bits(word, 33, 1) == 0;
    if (!differential)
    {
        // Individual mode: both bases have their own 4 bits a channel, so no sum can overflow and
        // no further mode hides here.
        const RGB base1 = {Extend4(Bits(word, 60, 4)), Extend4(Bits(word, 52, 4)),
                           Extend4(Bits(word, 44, 4))};
        const RGB base2 = {Extend4(Bits(word, 56, 4)), Extend4(Bits(word, 48, 4)),
                           Extend4(Bits(word, 40, 4))};
        DecodeETCSubblocks(word, base1, base2, false, rgbOut, alphaOut);
        return;
    }
    const int r = (int)Bits(word, 59, 5), g = (int)Bits(word, 51, 5), b = (int)Bits(word, 43, 5);
    // The second base is the first plus a signed 3-bit difference for each channel.
    const int r2 = r + SignExtend3(Bits(word, 56, 3)), g2 = g + SignExtend3(Bits(word, 48, 3));
    const int b2 = b + SignExtend3(Bits(word, 40, 3));
    // A sum outside 0..31 cannot be a colour and marks another mode instead: r = 30 with a
    // difference of 3 gives 33 and selects the T mode. Red is tested before green and green before
    // blue, so the order of these tests is part of the format.
    if (r2 < 0 || r2 > 31)
        DecodeTMode(word, nonOpaque, rgbOut, alphaOut);
    else if (g2 < 0 || g2 > 31)
        DecodeHMode(word, nonOpaque, rgbOut, alphaOut);
    else if (b2 < 0 || b2 > 31)
        DecodePlanarMode(word, rgbOut, alphaOut);
    else
    {
        const RGB base1 = {(int)Expand5((UInt32)r), (int)Expand5((UInt32)g), (int)Expand5((UInt32)b)};
        const RGB base2 = {(int)Expand5((UInt32)r2), (int)Expand5((UInt32)g2), (int)Expand5((UInt32)b2)};
        DecodeETCSubblocks(word, base1, base2, nonOpaque, rgbOut, alphaOut);
    }
}

void DecompressEAC8Block(const UInt8* block, UInt8* alphaOut)
{
    const UInt64 word = ReadBigEndian64(block);
    const int base = (int)Bits(word, 56, 8), multiplier = (int)Bits(word, 52, 4);
    const int* modifiers = kEACModifiers[Bits(word, 48, 4)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            // Indices run down the columns from bit 45 to bit 0. With base 100, multiplier 2,
            // selector 0 and index 3 the alpha is 100 - 15 * 2 = 70; a multiplier of 0 gives the
            // base everywhere.
            alphaOut[y * 4 + x] = Clamp255(base + modifiers[Bits(word, 45 - 3 * i, 3)] * multiplier);
        }
}

void DecompressETC2_RGB8(UInt32* destination, const UInt8* source, int width, int height, int dstWidth,
                         int dstHeight)
{
    DecompressETC2Image<kETC2RGB>(destination, source, width, height, dstWidth, dstHeight);
}
void DecompressETC2_RGB8_A1(UInt32* destination, const UInt8* source, int width, int height, int dstWidth,
                            int dstHeight)
{
    DecompressETC2Image<kETC2PunchThrough>(destination, source, width, height, dstWidth, dstHeight);
}
void DecompressETC2_RGBA8(UInt32* destination, const UInt8* source, int width, int height, int dstWidth,
                          int dstHeight)
{
    DecompressETC2Image<kETC2RGBA>(destination, source, width, height, dstWidth, dstHeight);
}

// Returns false with the destination untouched for a format outside the switch or a DXT
// destination that is too small.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const UInt8* source,
                                   int dstWidth, int dstHeight, UInt32* destination)
{
    // Partial blocks count as whole ones: a width of 5 takes 2 blocks. Non-positive sizes give 0
    // blocks, and then nothing is written.
    const int blocksX = width > 0 ? (width + 3) / 4 : 0, blocksY = height > 0 ? (height + 3) / 4 : 0;
    // DXT writes whole blocks: the destination must hold every one of them.
    if (IsDXTCompressedFormat(format) && blocksX > 0 && blocksY > 0 &&
        ((SInt64)dstWidth < 4 * (SInt64)blocksX || (SInt64)dstHeight < 4 * (SInt64)blocksY))
    {
        ErrorString(
            Format("DXT decompression refused: a %d x %d destination cannot take %d x %d blocks of 4 x 4",
                   dstWidth, dstHeight, blocksX, blocksY));
        return false;
    }
    switch (format)
    {
    case kTexFormatDXT1:
        DecompressDXT1(blocksX, blocksY, dstWidth, source, destination);
        return true;
    case kTexFormatDXT3:
        DecompressDXT3(blocksX, blocksY, dstWidth, source, destination);
        return true;
    case kTexFormatDXT5:
        DecompressDXT5(blocksX, blocksY, dstWidth, source, destination);
        return true;
    case kTexFormatETC2_RGB:
        // The ETC2 calls also get the real image size and clip to the destination, so they need no
        // size check beforehand.
        DecompressETC2_RGB8(destination, source, width, height, dstWidth, dstHeight);
        return true;
    case kTexFormatETC2_RGBA1:
        DecompressETC2_RGB8_A1(destination, source, width, height, dstWidth, dstHeight);
        return true;
    case kTexFormatETC2_RGBA8:
        DecompressETC2_RGBA8(destination, source, width, height, dstWidth, dstHeight);
        return true;
    default:
        return false;
    }
}

bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int mipLevel,
                                               const UInt8* source, int dstWidth, int dstHeight,
                                               UInt32* destination)
{
    // Sizes and source are used as given, without a shift by mipLevel, so they have to describe
    // the level itself.
    return DecompressNativeTextureFormat(format, width, height, source, dstWidth, dstHeight, destination);
}
