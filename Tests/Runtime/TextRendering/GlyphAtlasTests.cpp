/*
 * Checks how a dynamic font packs glyphs into its texture, using a recording device whose image
 * can be compared byte for byte. Most tests render a glyph on its own, add it with
 * AddCharacterToTexture, then compare the stored block, the uv and vertex rectangles and the
 * remaining candidate positions. Others drive the packing state directly: chosen candidates,
 * texture and block sizes, and resets that are refused. The expected numbers belong to DejaVuSans
 * at size 16, where 'H' is a bitmap of 10 x 12, so another font or size changes them.
 */
#include "Runtime/Graphics/Image.h"
#include "Tests/Runtime/TextRendering/FontTestFixture.h"

#include <set>
#include <utility>

namespace TextRenderingPrivate
{
// Packing states that packing itself never reaches.
struct FontPackingState
{
    // Replaces the candidate positions and restarts the search at the first one. The iterator is
    // set after the assignment because one into the old set would no longer be valid.
    static void SetCandidates(Font& font, std::set<TexturePosition> candidates)
    {
        font.m_TexturePositions = std::move(candidates);
        font.m_CurrentPosition = font.m_TexturePositions.begin();
    }
};
} // namespace TextRenderingPrivate

namespace
{
using TextRenderingPrivate::TexturePosition;

class GlyphAtlasTests : public FontTest
{
  protected:
    struct Bitmap
    {
        unsigned width = 0, height = 0;
        std::vector<UInt8> pixels; // tight rows, top first
    };
    // Renders a glyph to have something to compare the atlas with. The rows are copied without the
    // pitch padding; if no pixels come back, the pixel vector stays empty.
    static Bitmap Render(Font& font, unsigned code, int size, unsigned style)
    {
        Bitmap bitmap;
        unsigned pitch = 0;
        Rectf rect;
        float advance = 0;
        const UInt8* pixels =
            font.GetCharacterBitmap(bitmap.width, bitmap.height, pitch, rect, advance, code, size, style);
        for (unsigned y = 0; pixels != nullptr && y < bitmap.height; ++y)
            bitmap.pixels.insert(bitmap.pixels.end(), pixels + y * pitch, pixels + y * pitch + bitmap.width);
        return bitmap;
    }
    // Reduces the candidates to plain (x, y) pairs, so a test can compare the whole set with a
    // literal.
    static std::set<std::pair<int, int>> Candidates(const Font& font)
    {
        std::set<std::pair<int, int>> out;
        for (const TexturePosition& p : font.GetTexturePositions())
            out.insert(std::make_pair(p.x, p.y));
        return out;
    }
    // The glyph added last is at the back, so at least one must have been added. The reference
    // points into the font's own list, and the tests fetch it anew after each added glyph.
    static const CharacterInfo& Last(Font& font) { return font.GetCharacterRects().back(); }
    // The w x h block of the image at (x, y).
    static std::vector<UInt8> Block(const std::vector<UInt8>& image, int imageWidth, int x, int y, int w,
                                    int h)
    {
        std::vector<UInt8> out;
        for (int j = 0; j < h; ++j)
            out.insert(out.end(), image.begin() + (size_t)(y + j) * imageWidth + x,
                       image.begin() + (size_t)(y + j) * imageWidth + x + w);
        return out;
    }
};

TEST_F(GlyphAtlasTests, TheFirstGlyphOfAnEmptyFontGoesToTheCornerOfTheFirstBlock)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    EXPECT_EQ(128u, font->GetPackingBlockSize());
    // Held by reference: the pixels are all zero here, and the same image shows the glyph once it
    // has been added.
    const AtlasRecordingDevice::Image& image = DeviceImage(*font);
    EXPECT_EQ(256, image.width);
    EXPECT_EQ(256, image.height);
    EXPECT_EQ(std::vector<UInt8>(256 * 256, 0), image.pixels);

    const Bitmap h = Render(*font, 'H', 16, 0);
    ASSERT_TRUE(font->AddCharacterToTexture('H', 0, 0));
    const CharacterInfo& info = Last(*font);
    EXPECT_EQ((unsigned)'H', info.index);
    // The uv rectangle starts at the glyph's bottom edge and has a negative height, so y + height
    // is the top edge: 12/256 - 12/256 = 0.
    EXPECT_EQ(Rectf(0, 12.0f / 256, 10.0f / 256, -12.0f / 256), info.uv);
    EXPECT_EQ(Rectf(1, 12 - font->GetAscent(), 10, -12), info.vert);
    EXPECT_EQ(12.0f, info.width);
    EXPECT_FALSE(info.flipped);
    // The used corner is replaced by one candidate to the right and one below, each a texel clear
    // of the 10 x 12 glyph: 10 + 1 = 11 and 12 + 1 = 13.
    EXPECT_EQ((std::set<std::pair<int, int>>{{11, 0}, {0, 13}}), Candidates(*font));
    EXPECT_EQ(h.pixels, Block(image.pixels, 256, 0, 0, 10, 12));

    // The next glyph is tried at (11, 0) first.
    ASSERT_TRUE(font->AddCharacterToTexture('i', 0, 0));
    EXPECT_EQ(11.0f / 256, Last(*font).uv.x);
}

TEST_F(GlyphAtlasTests, WideGlyphsAreStoredTransposed)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    const Bitmap dash = Render(*font, 0x2014, 16, 0); // an em dash: wider than high
    ASSERT_GT(dash.width, dash.height);
    ASSERT_TRUE(font->AddCharacterToTexture(0x2014, 0, 0));
    const CharacterInfo& info = Last(*font);
    EXPECT_TRUE(info.flipped);
    // The quad keeps the upright size while the uv width is the bitmap's height; the flipped flag
    // tells the two apart.
    EXPECT_EQ((float)dash.width, info.vert.width);
    EXPECT_EQ(-(float)dash.height, info.vert.height);
    EXPECT_EQ(dash.height / 256.0f, info.uv.width);
    // Source (i, j) lands at column h - 1 - j, row w - 1 - i.
    const std::vector<UInt8> stored =
        Block(DeviceImage(*font).pixels, 256, 0, 0, (int)dash.height, (int)dash.width);
    // In a 4 x 2 bitmap, source (0, 0) would land in column 1 of row 3, at index 3 * 2 + 1 = 7:
    // the last texel of the stored block.
    for (unsigned j = 0; j < dash.height; ++j)
        for (unsigned i = 0; i < dash.width; ++i)
            ASSERT_EQ(dash.pixels[j * dash.width + i],
                      stored[(dash.width - 1 - i) * dash.height + (dash.height - 1 - j)]);
}

TEST_F(GlyphAtlasTests, PaddingWidensTheQuadAndTheTextureRectangle)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    font->SetCharacterPadding(2);
    const Bitmap h = Render(*font, 'H', 16, 0);
    ASSERT_TRUE(font->AddCharacterToTexture('H', 0, 0));
    const CharacterInfo& info = Last(*font);
    // Padding of 2 counts on both sides: 10 + 4 = 14 wide and 12 + 4 = 16 high, with the left edge
    // moved from 1 to -1. The bitmap itself then starts at (2, 2), and the next candidates are at
    // 14 + 1 = 15 and 16 + 1 = 17.
    EXPECT_EQ(Rectf(-1, 12 - font->GetAscent() + 2, 14, -16), info.vert);
    EXPECT_EQ(Rectf(0, 16.0f / 256, 14.0f / 256, -16.0f / 256), info.uv);
    EXPECT_EQ(h.pixels, Block(DeviceImage(*font).pixels, 256, 2, 2, 10, 12));
    EXPECT_EQ((std::set<std::pair<int, int>>{{15, 0}, {0, 17}}), Candidates(*font));
}

TEST_F(GlyphAtlasTests, CellsSlideTowardsTheCornerButNeverOntoTheEdge)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    // From (5, 0) the cell slides left and stops at x 1, not 0. Its y is already 0 and stays
    // there.
    TextRenderingPrivate::FontPackingState::SetCandidates(*font,
                                                          {TexturePosition{5, 0}, TexturePosition{30, 9}});
    ASSERT_TRUE(font->AddCharacterToTexture('H', 0, 0));
    ASSERT_EQ(1u, font->GetUsedRects().size());
    EXPECT_EQ(1, font->GetUsedRects()[0].x);
    EXPECT_EQ(0, font->GetUsedRects()[0].y);
    // The search goes on after the consumed candidate: the cell chosen at (30, 9) slides left to x
    // 12, where the first cell ends, then up to y 1.
    ASSERT_TRUE(font->AddCharacterToTexture('H', 0, 1));
    // The first cell covers x 1 to 11 and, with its gap, 13 rows, so it still blocks the slide at
    // y 9. Past it the way up is free until y 1.
    EXPECT_EQ(12, font->GetUsedRects()[1].x);
    EXPECT_EQ(1, font->GetUsedRects()[1].y);
}

TEST_F(GlyphAtlasTests, BlocksFillTheTextureRowByRowUntilNoneIsLeft)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_EQ(128u, font->GetPackingBlockSize());
    // One 'W' of size 120 fills a block.
    const float expectedX[4] = {0, 0.5f, 0, 0.5f};
    // Blocks of 128 in a texture of 256 make two columns and two rows; block 3, for example,
    // starts at (0.5, 0.5).
    const float expectedTop[4] = {0, 0, 0.5f, 0.5f};
    for (int block = 0; block < 4; ++block)
    {
        SCOPED_TRACE(block);
        // The same character, size and style is added each time: AddCharacterToTexture doesn't
        // look for an existing copy, so every call takes up new space.
        ASSERT_TRUE(font->AddCharacterToTexture('W', 120, 0));
        EXPECT_EQ((unsigned)block, font->GetPackingBlockIndex());
        const CharacterInfo& info = Last(*font);
        EXPECT_EQ(expectedX[block], info.uv.x);
        EXPECT_EQ(expectedTop[block], info.uv.y + info.uv.height);
    }
    // With all four blocks used the call fails and leaves the list of rectangles as it was.
    EXPECT_FALSE(font->AddCharacterToTexture('W', 120, 0));
    EXPECT_EQ(4u, font->GetCharacterRects().size());

    // Growing doubles the shorter side and enlarges the block for the size.
    struct Case
    {
        unsigned width, height, block;
        int size;
        unsigned grownWidth, grownHeight, grownBlock;
    };
    // When both sides are equal the height doubles. Size 16 keeps a block of 128, size 40 raises
    // it to 256, and size 200 takes a block of 64 to 512 in one call.
    const Case cases[] = {
        {256, 256, 128, 16, 256, 512, 128},
        {512, 256, 128, 16, 512, 512, 128},
        {512, 512, 128, 40, 512, 1024, 256},
        {256, 512, 64, 200, 512, 512, 512},
    };
    for (const Case& c : cases)
    {
        // Each case sets its own starting sizes, so none depends on how the one before it grew.
        font->SetTexSize(c.width, c.height);
        font->SetPackingBlockSize(c.block);
        font->GrowTexture(c.size);
        EXPECT_EQ(c.grownWidth, font->GetTexWidth());
        EXPECT_EQ(c.grownHeight, font->GetTexHeight());
        EXPECT_EQ(c.grownBlock, font->GetPackingBlockSize());
    }
}

TEST_F(GlyphAtlasTests, ResetsRefuseTexturesLargerThanTheDeviceOrTheCapAllows)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_TRUE(font->AddCharacterToTexture('H', 0, 0));
    // The device limit is set above the requested 8192, so the refusal comes from the font's own
    // cap, and the size falls back to 4096. The 'H' added before shows that a refused reset drops
    // the glyphs too.
    gGraphicsCaps.maxTextureSize = 16384;
    font->SetTexSize(8192, 8192);
    EXPECT_FALSE(font->ResetCachedTexture());
    EXPECT_TRUE(
        LoggedErrorContaining("Failed to generate dynamic font texture, because all the needed characters do "
                              "not fit onto a single texture. Try using less text or a smaller font size."));
    EXPECT_EQ(4096u, font->GetTexWidth());
    EXPECT_EQ(4096u, font->GetTexHeight());
    EXPECT_TRUE(font->GetCharacterRects().empty());

    // A grown texture is made anew at its size, cleared.
    font->SetTexSize(256, 512);
    EXPECT_TRUE(font->ResetCachedTexture());
    EXPECT_EQ(512, DeviceImage(*font).height);
    EXPECT_EQ(0u, font->GetPackingBlockIndex());

    // Without a texture there is nothing to reset.
    font->SetTexture(PPtr<Texture>());
    EXPECT_FALSE(font->ResetCachedTexture());
    // A static font has nothing to reset either.
    EXPECT_TRUE(NewFont()->ResetCachedTexture());
}

TEST_F(GlyphAtlasTests, WithoutSubTextureUploadsGlyphsGoIntoTheTexturesPixels)
{
    // Set before the font is made, so its texture is created under this setting and keeps readable
    // pixels.
    gGraphicsCaps.disableSubTextureUpload = true;
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    Texture2D* texture = static_cast<Texture2D*>(static_cast<Texture*>(font->GetTexturePPtr()));
    EXPECT_TRUE(texture->IsReadable());
    // Counted after the font is set up, so an upload made for the glyph would show as a
    // difference.
    const int uploads = m_Device->subUploads;
    const Bitmap h = Render(*font, 'H', 16, 0);
    ASSERT_TRUE(font->AddCharacterToTexture('H', 0, 0));
    EXPECT_EQ(uploads, m_Device->subUploads);
    ImageReference image;
    ASSERT_TRUE(texture->GetImageReferenceInternal(&image, 0, 0));
    std::vector<UInt8> pixels(image.GetImageData(), image.GetImageData() + 256 * 256);
    EXPECT_EQ(h.pixels, Block(pixels, 256, 0, 0, 10, 12));
}
} // namespace
