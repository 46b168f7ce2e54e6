/*
 * Checks pixel format masks, rectangle clipping, blits between surfaces and bitmap ownership,
 * using buffers small enough to verify byte by byte. Surfaces here are laid over arrays on the
 * stack, while bitmaps get image memory of their own. Refused input is checked through LogCapture,
 * which looks for the text of the failed condition in the log.
 */
#include "prcore/bitmap.h"
#include "prcore/rect.h"
#include "prcore/surface.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using prcore::Bitmap;
using prcore::PixelFormat;
using prcore::Rect;
using prcore::Surface;

namespace
{
const PixelFormat kSurfaceRgb888(0x90000018, 0xff0000, 0xff00, 0xff, 0);
const PixelFormat kSurfaceI8(0x88000008, 0, 0, 0xff, 0);

TEST(PixelFormat, MasksGiveSizesAndTopBits)
{
    struct Case
    {
        unsigned mask;
        int size, position;
    };
    // 0x7e0 sets bits 5 to 10, so its size is 6 and its top bit is 10. An empty mask has no top
    // bit and reports 255, the largest unsigned char.
    const Case cases[] = {{0, 0, 255}, {0x7e0, 6, 10}, {0xff000000, 8, 31}, {1, 1, 0}, {8, 1, 3}};
    for (const Case& c : cases)
    {
        unsigned char size = 1, position = 1;
        PixelFormat().ComputeMask(c.mask, size, position);
        EXPECT_EQ(c.size, size) << c.mask;
        EXPECT_EQ(c.position, position) << c.mask;
    }
    // Sameness is the type and the masks; sizes and positions are not compared.
    PixelFormat a(0x90000010, 0xf800, 0x07e0, 0x001f, 0), b = a;
    b.positions[prcore::kChannelAlpha] = 0;
    EXPECT_TRUE(a == b);
    b.alphaMask = 1;
    EXPECT_FALSE(a == b);
    EXPECT_EQ(2u, a.GetBytes());
}

TEST(Rect, IntersectionHasInclusiveEdges)
{
    Rect out(0, 0, 0, 0);
    // Across, 0..4 and 2..7 share 2..4, a width of 2; down, 0..4 and -1..1 share 0..1, a height of
    // 1.
    EXPECT_TRUE(out.Intersect(Rect(0, 0, 4, 4), Rect(2, -1, 5, 2)));
    EXPECT_EQ(2, out.x);
    EXPECT_EQ(0, out.y);
    EXPECT_EQ(2, out.width);
    EXPECT_EQ(1, out.height);
    // Touching at an edge is empty.
    EXPECT_FALSE(out.Intersect(Rect(0, 0, 4, 4), Rect(4, 0, 2, 2)));
    EXPECT_TRUE(Rect(1, 1, 2, 2).PointInside(2, 2));
    // The far edge is outside: x = 1 with width 2 covers 1 and 2, but not 3.
    EXPECT_FALSE(Rect(1, 1, 2, 2).PointInside(3, 1));
    EXPECT_FLOAT_EQ(2.0f, Rect(0, 0, 4, 2).GetAspect());
}

TEST(Surface, PositionedCopyIsClipped)
{
    uint8_t source[16], dest[16];
    for (int i = 0; i < 16; ++i)
        source[i] = (uint8_t)(100 + i);
    memset(dest, 0, sizeof(dest));
    Surface from(4, 4, 4, kSurfaceI8, source);
    Surface to(4, 4, 4, kSurfaceI8, dest);
    to.BlitImage(-2, -3, from);
    // Source pixels (2, 3) and (3, 3) land at the top left.
    EXPECT_EQ(source[14], dest[0]);
    EXPECT_EQ(source[15], dest[1]);
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(0, dest[i]) << i;
    // Column 4 is the first one past a width of 4, so nothing may be written.
    to.BlitImage(4, 0, from);
    EXPECT_EQ(0, dest[2]);
    // Converting formats on the way: i8 grey into rgb888 at (1, 2).
    uint8_t rgb[4 * 4 * 3] = {};
    Surface colour(4, 4, 12, kSurfaceRgb888, rgb);
    colour.BlitImage(1, 2, from);
    // Row 2 starts at byte 24 and pixel 1 is 3 bytes further. Below, source[5] is pixel (1, 1),
    // which lands at (2, 3).
    EXPECT_EQ(source[0], rgb[2 * 12 + 3]);
    EXPECT_EQ(source[5], rgb[3 * 12 + 6 + 2]);

    LogCapture log;
    Surface empty;
    to.BlitImage(0, 0, empty);
    EXPECT_TRUE(log.Contains("image && source.image"));
}

TEST(Bitmap, SizesCopiesAndAssignment)
{
    Bitmap bitmap(3, 2, kSurfaceRgb888);
    EXPECT_EQ(9u, bitmap.pitch);
    ASSERT_NE(nullptr, bitmap.image);
    memset(bitmap.image, 0, 21); // one spare pixel after the rows
    // Each row holds one 3-byte pixel and two bytes of padding; the copy must drop the 9s and pack
    // the rows at pitch 3.
    uint8_t rows[2 * 5] = {1, 2, 3, 9, 9, 4, 5, 6, 9, 9};
    Surface padded(1, 2, 5, kSurfaceRgb888, rows);
    Bitmap copy(padded);
    EXPECT_EQ(3u, copy.pitch);
    EXPECT_EQ(0, memcmp(copy.image, "\x01\x02\x03\x04\x05\x06", 6));
    Bitmap assigned(bitmap);
    EXPECT_EQ(9u, assigned.pitch);
    EXPECT_EQ(0, memcmp(assigned.image, bitmap.image, 18));

    // Taking over a bitmap without an image frees this one's.
    Bitmap none;
    none.width = 5;
    none.height = 6;
    none.pitch = 15;
    none.format = kSurfaceRgb888;
    assigned = none;
    EXPECT_EQ(nullptr, assigned.image);
    EXPECT_EQ(5u, assigned.width);
    EXPECT_EQ(15u, assigned.pitch);
    // And back to one with an image, though the pitches agree.
    assigned.pitch = 9;
    // Pitch and height now equal the source's, so comparing sizes alone would not reveal that an
    // image must be allocated.
    assigned.height = 2;
    assigned = bitmap;
    ASSERT_NE(nullptr, assigned.image);
    EXPECT_EQ(0, memcmp(assigned.image, bitmap.image, 18));

    LogCapture log;
    Surface zero(0, 1, 0, kSurfaceI8, nullptr);
    EXPECT_TRUE(log.Contains("width > 0 && height > 0"));
}
} // namespace
