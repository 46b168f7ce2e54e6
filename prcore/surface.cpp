/*
 * Derives each channel's size and position from its mask when a pixel format is built, wraps
 * caller-owned memory as a surface, and turns a blit at an offset into a plain copy. The
 * positioned blit clips with Rect, lays two temporary surfaces over the same memory so that they
 * cover just the overlap, and hands them to the BlitImage that takes a mode. Surfaces point at
 * pixels and do not free them.
 */
#include "prcore/surface.h"

#include "prcore/rect.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>

namespace prcore
{
PixelFormat::PixelFormat()
    : type(0)
    , redMask(0)
    , greenMask(0)
    , blueMask(0)
    , alphaMask(0)
    , sizes{0, 0, 0, 0}
    , positions{0, 0, 0, 0}
{
}

PixelFormat::PixelFormat(uint32_t type, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                         uint32_t alphaMask)
    : type(type)
    , redMask(redMask)
    , greenMask(greenMask)
    , blueMask(blueMask)
    , alphaMask(alphaMask)
{
    ComputeMask(blueMask, sizes[kChannelBlue], positions[kChannelBlue]);
    ComputeMask(greenMask, sizes[kChannelGreen], positions[kChannelGreen]);
    ComputeMask(redMask, sizes[kChannelRed], positions[kChannelRed]);
    ComputeMask(alphaMask, sizes[kChannelAlpha], positions[kChannelAlpha]);
}

void PixelFormat::ComputeMask(unsigned int mask, unsigned char& size, unsigned char& position) const
{
    if (mask == 0)
    {
        size = 0;
        position = 255;
        return;
    }
    // Lowest and highest set bit by halving the search range.
    int low = 0, high = 0;
    // Mask 0x00FF0000 gives low 16 and high 23 (16 + 4 + 2 + 1), hence size 8 and position 23.
    unsigned int m = mask;
    for (int step = 16; step > 0; step >>= 1)
        if ((m & ((1u << step) - 1)) == 0)
        {
            m >>= step;
            low += step;
        }
    m = mask;
    for (int step = 16; step > 0; step >>= 1)
        if ((m >> step) != 0)
        {
            m >>= step;
            high += step;
        }
    size = (unsigned char)(high - low + 1);
    position = (unsigned char)high;
}

Surface::Surface()
    : width(0)
    , height(0)
    , pitch(0)
    , image(nullptr)
{
}

Surface::Surface(unsigned long width, unsigned long height, unsigned long pitch, const PixelFormat& format,
                 void* image)
    : width((uint32_t)width)
    , height((uint32_t)height)
    , pitch((uint32_t)pitch)
    , format(format)
    , image(image)
{
    // The names here are the parameters, so the check sees the values before they are narrowed to
    // 32 bits.
    Assert(width > 0 && height > 0);
}

void Surface::BlitImage(int x, int y, const Surface& source)
{
    if (image == nullptr || source.image == nullptr)
    {
        AssertString("image && source.image");
        return;
    }
    Rect area(0, 0, 0, 0);
    if (!area.Intersect(Rect(0, 0, (int)width, (int)height),
                        Rect(x, y, (int)source.width, (int)source.height)))
        return;
    Surface target;
    target.width = (uint32_t)area.width;
    target.height = (uint32_t)area.height;
    // The views keep the full pitch, since their rows still lie one whole parent row apart.
    target.pitch = pitch;
    target.format = format;
    target.image = static_cast<uint8_t*>(image) + (size_t)area.y * pitch + (size_t)area.x * format.GetBytes();
    Surface from;
    from.width = target.width;
    from.height = target.height;
    from.pitch = source.pitch;
    from.format = source.format;
    // With x = -3 the overlap starts at 0, so three source pixels are skipped; clipping keeps both
    // differences from going negative.
    from.image = static_cast<uint8_t*>(source.image) + (size_t)(area.y - y) * source.pitch +
                 (size_t)(area.x - x) * source.format.GetBytes();
    target.BlitImage(from, kBlitCopy);
}
} // namespace prcore
