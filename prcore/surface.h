#pragma once

// Pixel layouts and the non-owning pixel block that the blitters copy, convert, scale, clear and
// flip. The engine wraps its own memory in a temporary Surface for one operation at a time.

#include <cstdint>

namespace prcore
{
// Kind bits of PixelFormat::type; bits 0-15 hold the bits per pixel.
enum : uint32_t
{
    kPixelIntensity = 0x08000000u, // one grey channel, in the blue-mask slot
    kPixelColor = 0x10000000u,
    kPixelFloat = 0x20000000u,
    kPixelHalf = 0x40000000u,
    kPixelInteger = 0x80000000u, // packed little-endian pixels of 1 to 4 bytes
};

// Index of a channel in PixelFormat::sizes and ::positions.
enum PixelChannel
{
    kChannelBlue = 0,
    kChannelGreen = 1,
    kChannelRed = 2,
    kChannelAlpha = 3,
};

struct PixelFormat
{
    // All zero: the format of no usable kind.
    PixelFormat();
    // Sizes and positions are derived from the masks.
    PixelFormat(uint32_t type, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask);

    // Contiguous mask: number of set bits and index of the highest one; 0 gives 0 and 255.
    void ComputeMask(unsigned int mask, unsigned char& size, unsigned char& position) const;

    uint32_t GetBits() const { return type & 0xffff; }
    uint32_t GetBytes() const { return (type >> 3) & 0x1fff; }
    bool IsInteger() const { return (type & kPixelInteger) != 0; }
    bool IsFloat() const { return (type & kPixelFloat) != 0; }
    bool IsHalf() const { return (type & kPixelHalf) != 0; }
    bool IsColor() const { return (type & kPixelColor) != 0; }
    bool IsIntensity() const { return (type & kPixelIntensity) != 0; }

    // The blitters' notion of sameness: sizes and positions are not compared.
    bool operator==(const PixelFormat& other) const
    {
        return type == other.type && redMask == other.redMask && greenMask == other.greenMask &&
               blueMask == other.blueMask && alphaMask == other.alphaMask;
    }
    bool operator!=(const PixelFormat& other) const { return !(*this == other); }

    uint32_t type;
    // Integer formats: the channel's bits in the pixel value. Float and half formats: bit k set
    // means the channel is component k.
    uint32_t redMask, greenMask, blueMask, alphaMask;
    unsigned char sizes[4];     // blue, green, red, alpha
    unsigned char positions[4]; // blue, green, red, alpha; 255 when absent
};

// Blue, green, red, alpha bytes: the little-endian value 0xAARRGGBB.
struct color32
{
    uint8_t b, g, r, a;
};

class Surface
{
  public:
    enum BlitMode
    {
        kBlitCopy = 0,     // common area, formats converted
        kBlitScale = 1,    // to the destination's size, nearest sample
        kBlitBilinear = 2, // to the destination's size, filtered
    };
    enum ClearMode
    {
        kClearColor = 1,
        kClearAlpha = 2,
        kClearColorAlpha = 3,
    };

    Surface();
    Surface(unsigned long width, unsigned long height, unsigned long pitch, const PixelFormat& format,
            void* image);

    // This surface is the destination of every operation.
    void BlitImage(const Surface& source, BlitMode mode);
    // Copies source with its top-left pixel at (x, y), clipped, without scaling.
    void BlitImage(int x, int y, const Surface& source);
    void ClearImage(const color32& color, ClearMode mode);
    void FlipImageY();
    // Every blit in which either side is a float or half format and more than a row copy is needed.
    void BlitImageFloat(const Surface& source, BlitMode mode);

    uint32_t width;
    uint32_t height;
    uint32_t pitch; // bytes from one row to the next
    PixelFormat format;
    void* image;
};
} // namespace prcore
