// Caching a text's glyphs in a dynamic font: format changes, rebuilds of a full texture, growth,
// the text meshes regenerated after them and the font's life cycle.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Tests/Runtime/TextRendering/FontTestFixture.h"

#include <string>

namespace
{
using TextRenderingPrivate::TextMesh;
using TextRenderingPrivate::TextMeshGenerator;

// Puts the game clock and the shared text mesh generators into a known state around each test.
// Both are global, and the font stamps glyphs with the frame number when it caches them.
class TextCachingTests : public FontTest
{
  protected:
    void SetUp() override
    {
        FontTest::SetUp();
        GetManualGameTime().ResetTime();
        // Tests that set no frame of their own do all their caching in frame 1, so every glyph
        // they add counts as used in the current frame.
        GetManualGameTime().SetRenderFrameCount(1);
    }
    void TearDown() override
    {
        // Generators are dropped before the base fixture tears down, while the fonts they were
        // made for still exist.
        TextMeshGenerator::Flush();
        GetManualGameTime().ResetTime();
        FontTest::TearDown();
    }
    // Passes the text on as UTF-16 code units; char16_t and UInt16 have the same size. Size 0
    // means the font's own size. The changes are taken by value, so the caller's list stays
    // untouched.
    static bool Cache(Font& font, const std::u16string& text, int size = 0, unsigned style = 0,
                      std::vector<TextFormatChange> changes = {})
    {
        return font.CacheFontForText(reinterpret_cast<const UInt16*>(text.data()), (int)text.size(), size,
                                     style, changes);
    }
};

TEST_F(TextCachingTests, StaticFontsNeedNothing)
{
    Font* font = NewFont();
    EXPECT_TRUE(Cache(*font, u"abc"));
    EXPECT_TRUE(font->GetCharacterRects().empty());
}

TEST_F(TextCachingTests, PresentGlyphsAreStampedAndNothingIsAdded)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_TRUE(Cache(*font, u"abc"));
    EXPECT_EQ(3u, font->GetCharacterRects().size());
    const int uploads = m_Device->subUploads;
    // A later frame tells a fresh stamp from the first one. The same letters in another order must
    // change the stamps and nothing else.
    GetManualGameTime().SetRenderFrameCount(7);
    ASSERT_TRUE(Cache(*font, u"cab"));
    EXPECT_EQ(3u, font->GetCharacterRects().size());
    EXPECT_EQ(uploads, m_Device->subUploads);
    EXPECT_EQ(7, font->GetAsciiCache()['a'].lastUsedInFrame);
}

TEST_F(TextCachingTests, TagsAreSkippedAndTheirChangesApplied)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    const std::u16string text = u"ab<b>cd</b>e";
    // The same text in the parser's string type: the start indices and lengths it yields must
    // match the code units of the text that is cached.
    UTF16String string("ab<b>cd</b>e");
    std::vector<TextFormatChange> changes;
    GetFormatString(string, changes, 1.0f);
    ASSERT_EQ(2u, changes.size());
    ASSERT_TRUE(Cache(*font, text, 0, 0, changes));
    // a, b, e plain; c, d bold; no tag character.
    EXPECT_EQ(5u, font->GetCharacterRects().size());
    EXPECT_TRUE(font->HasCharacterInTexture('c', 0, 1));
    EXPECT_TRUE(font->HasCharacterInTexture('e', 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture('<', 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture('c', 0, 0));
}

TEST_F(TextCachingTests, AFullTextureGrowsForTooManyGlyphsOfThisFrameAndIsRebuiltForFew)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 40);
    // One frame's glyphs fill the texture: all of them are needed again, so it grows one side.
    GetManualGameTime().SetRenderFrameCount(1);
    // One new character per call, so growth shows up right after the glyph that caused it. The
    // upper bound ends the loop if the texture never grows.
    char16_t code = 0x100;
    while (font->GetTexHeight() == 256 && code < 0x400)
        ASSERT_TRUE(Cache(*font, std::u16string(1, code++)));
    EXPECT_EQ(256u, font->GetTexWidth());
    EXPECT_EQ(512u, font->GetTexHeight());
    // The glyph that made the texture grow was still cached in frame 1, so this code is the first
    // that belongs to frame 2.
    const char16_t firstFrame = code;

    // The next frame's glyphs fill it again: few of all are needed, so it is rebuilt at its size
    // with those alone.
    GetManualGameTime().SetRenderFrameCount(2);
    size_t last = font->GetCharacterRects().size();
    bool rebuilt = false;
    while (!rebuilt && code < 0x800)
    {
        ASSERT_TRUE(Cache(*font, std::u16string(1, code++)));
        // Adding a glyph raises the count, so a lower count than after the last call means the
        // texture was rebuilt.
        rebuilt = font->GetCharacterRects().size() < last;
        last = font->GetCharacterRects().size();
    }
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(256u, font->GetTexWidth());
    EXPECT_EQ(512u, font->GetTexHeight());
    // Exactly the glyphs of frame 2 are left. Had they run from 0x140 up to, but not including,
    // 0x150, the count would be 16. The glyph 0x100, last used in frame 1, is gone.
    EXPECT_EQ((size_t)(code - firstFrame), font->GetCharacterRects().size());
    EXPECT_FALSE(font->HasCharacterInTexture(0x100, 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture(firstFrame, 0, 0));
}

TEST_F(TextCachingTests, ARebuildRegeneratesEveryTextMesh)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 40);
    TextMesh* text = static_cast<TextMesh*>(ProduceNew(TextMesh::GetClassIDStatic()));
    text->Reset();
    text->SetFont(PPtr<Font>(font));
    text->SetText("abc");
    Mesh* mesh = text->GetMesh();
    std::vector<Vector2f> before(mesh->GetVertexCount());
    // Reads two floats per vertex straight into the vector. Taking the address of element 0 needs
    // at least one vertex, which the text "abc" provides.
    mesh->ExtractUvArray(0, &before[0].x, 2);
    // Fill until the texture grows; the text mesh's uv follow the new layout.
    for (int round = 0; round < 400 && font->GetTexHeight() == 256; ++round)
        ASSERT_TRUE(Cache(*font, std::u16string(1, (char16_t)(0x400 + round))));
    ASSERT_EQ(512u, font->GetTexHeight());
    std::vector<Vector2f> after(mesh->GetVertexCount());
    mesh->ExtractUvArray(0, &after[0].x, 2);
    ASSERT_EQ(before.size(), after.size());
    // The mesh is the one fetched before the growth, so it was regenerated in place. In a texture
    // twice as high the same row has half the v: row 12 moves from 12/256 to 12/512.
    EXPECT_NE(before[0].y, after[0].y);
    EXPECT_TRUE(font->HasCharacterInTexture('a', 0, 0));
}

TEST_F(TextCachingTests, LoadingCallsBackWithoutRegeneratingAndAPlainWakeRegenerates)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16, {"DejaVu Sans"});
    TextMesh* text = static_cast<TextMesh*>(ProduceNew(TextMesh::GetClassIDStatic()));
    text->Reset();
    text->SetFont(PPtr<Font>(font));
    text->SetText("abc");
    // Starts from zero generators, so the count after each wake shows whether that wake
    // regenerated the text. Just the plain wake brings the one text's generator back.
    TextMeshGenerator::Flush();
    font->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
    EXPECT_EQ(0u, TextMeshGenerator::GetGeneratorCount());
    font->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1u, TextMeshGenerator::GetGeneratorCount());
}

TEST_F(TextCachingTests, ADynamicFontWithoutNamesTakesArial)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    // The wake puts a single default name into the emptied list and logs an error about it.
    font->GetFontNames().clear();
    font->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
    EXPECT_TRUE(LoggedErrorContaining("Font does not contain font names!"));
    ASSERT_EQ(1u, font->GetFontNames().size());
    EXPECT_EQ("Arial", font->GetFontNames()[0]);
}

TEST_F(TextCachingTests, CharactersThatFitWithinAWidth)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    UTF16String empty("");
    // An empty text gives 0, not -1, although no glyph has been cached yet.
    EXPECT_EQ(0, font->GetNumCharactersThatFitWithinWidth(empty, 10.0f, 0, 0));
    UTF16String text("iii");
    // Widths come from glyphs already in the font, so the text has to be cached before it is
    // measured.
    Cache(*font, u"iii");
    const float w = font->GetCharacterWidth('i', 0, 0);
    ASSERT_GT(w, 0.0f);
    // A width that is met exactly still fits: two characters in 2w, but one as soon as 0.01 is
    // missing.
    EXPECT_EQ(2, font->GetNumCharactersThatFitWithinWidth(text, 2.0f * w, 0, 0));
    EXPECT_EQ(1, font->GetNumCharactersThatFitWithinWidth(text, 2.0f * w - 0.01f, 0, 0));
    EXPECT_EQ(3, font->GetNumCharactersThatFitWithinWidth(text, 100.0f, 0, 0));
    // Asked at a size never cached: no glyph.
    EXPECT_EQ(-1, font->GetNumCharactersThatFitWithinWidth(text, 100.0f, 30, 0));
}

TEST_F(TextCachingTests, CreatedDynamicFontsOwnTheirTextureAndMaterial)
{
    // An empty name list is accepted. The texture and the material come with the font; nothing
    // here sets them.
    Font* font = Font::CreateDynamicFont({}, 14);
    ASSERT_NE(nullptr, font);
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(14, font->GetFontSize());
    EXPECT_STREQ("", font->GetName());
    Texture2D* texture = dynamic_cast<Texture2D*>(static_cast<Texture*>(font->GetTexturePPtr()));
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(256, texture->GetDataWidth());
    EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat());
    EXPECT_NE(nullptr, static_cast<Orvex::Material*>(font->GetMaterial()));
}
} // namespace
