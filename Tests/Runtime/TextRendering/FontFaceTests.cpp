#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/TextRendering/FontTestFixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <set>

namespace
{
class FontFaceTests : public FontTest
{
  protected:
    struct Glyph
    {
        unsigned width = 0, height = 0, pitch = 0;
        Rectf rect;
        float advance = 0;
        const UInt8* pixels = nullptr;
    };
    static Glyph Render(Font& font, unsigned code, int size, unsigned style)
    {
        Glyph glyph;
        glyph.pixels = font.GetCharacterBitmap(glyph.width, glyph.height, glyph.pitch, glyph.rect,
                                               glyph.advance, code, size, style);
        return glyph;
    }
    static std::set<int> Levels(const Glyph& glyph)
    {
        std::set<int> levels;
        for (unsigned y = 0; y < glyph.height; ++y)
            for (unsigned x = 0; x < glyph.width; ++x)
                levels.insert(glyph.pixels[y * glyph.pitch + x]);
        return levels;
    }
};

TEST_F(FontFaceTests, DejaVuSansAtSixteenRendersPlacesAndAdvances)
{
    UseNoInstalledFonts();
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    // The font's own face comes first among its names; its metrics fill the ascent.
    ASSERT_FALSE(font->GetFontNames().empty());
    EXPECT_EQ("DejaVu Sans", font->GetFontNames()[0]);
    EXPECT_NEAR(14.85f, font->GetAscent(), 0.01f);
    EXPECT_NEAR(18.62f, font->GetLineSpacing(), 0.01f);

    const Glyph h = Render(*font, 'H', 16, 0);
    ASSERT_NE(nullptr, h.pixels);
    EXPECT_EQ(10u, h.width);
    EXPECT_EQ(12u, h.height);
    EXPECT_EQ(Rectf(1, 12 - font->GetAscent(), 10, -12), h.rect);
    EXPECT_EQ(12.0f, h.advance);
    EXPECT_GT(Levels(h).size(), 2u); // smooth: gray levels

    // Size 0 is the font's own.
    EXPECT_EQ(10u, Render(*font, 'H', 0, 0).width);

    // Emulated bold stretches the glyph but keeps the regular advance; italic shears it.
    const Glyph bold = Render(*font, 'H', 16, 1);
    EXPECT_NEAR(1.25, (double)bold.width / h.width, 0.15);
    EXPECT_EQ(12.0f, bold.advance);
    EXPECT_GT(Render(*font, 'H', 16, 2).width, h.width);

    // A space has no pixels but its advance.
    const Glyph space = Render(*font, ' ', 16, 0);
    EXPECT_EQ(nullptr, space.pixels);
    EXPECT_EQ(0u, space.width);
    EXPECT_EQ(5.0f, space.advance);

    // Sizes FreeType is not asked for render nothing.
    for (int size : {-3, 4097})
        EXPECT_EQ(nullptr, Render(*font, 'H', size, 0).pixels) << size;
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(FontFaceTests, RenderingModesChooseTheLoadFlags)
{
    struct Case
    {
        int size;
        int mode;
        int flags;
    };
    const Case cases[] = {
        {16, 0, FT_LOAD_NO_HINTING}, {16, 1, FT_LOAD_DEFAULT},   {16, 2, FT_LOAD_TARGET_MONO},
        {4, 3, FT_LOAD_TARGET_MONO}, {5, 3, FT_LOAD_NO_HINTING}, {16, 9, FT_LOAD_NO_HINTING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.flags, TextRenderingPrivate::GetLoadTarget(c.size, c.mode)) << c.size << " " << c.mode;
    EXPECT_TRUE(LoggedErrorContaining("Unknown font rendering mode."));

    // Mode 2 renders monochrome: coverage 0 and 255 only.
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    font->SetFontRenderingMode(2);
    const Glyph mono = Render(*font, 'g', 16, 0);
    ASSERT_NE(nullptr, mono.pixels);
    EXPECT_EQ((std::set<int>{0, 255}), Levels(mono));
    font->SetFontRenderingMode(1);
    EXPECT_GT(Levels(Render(*font, 'g', 16, 0)).size(), 2u);
}

TEST_F(FontFaceTests, FacesComeFromTheNamesTheirStylesAndTheFallbacks)
{
    TextRenderingPrivate::DynamicFontData data;
    const std::vector<PPtr<Font>> none;
    struct Case
    {
        std::vector<std::string> names;
        unsigned style;
        bool bold, italic; // the face's own style
    };
    const Case cases[] = {
        {{"DejaVu Sans"}, 0, false, false},
        {{"DejaVu Sans"}, 1, true, false},
        {{"DejaVu Sans"}, 3, true, true},
        // " Bold" and " Italic" in a name are taken as style.
        {{"DejaVu Sans Bold"}, 0, true, false},
        {{"DejaVu Serif Bold Italic"}, 0, true, true},
        // An unknown family: the fallback list ends in "DejaVu Sans".
        {{"No Such Family"}, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.names[0]);
        FT_Face face = data.GetFaceForCharacter(c.names, none, c.style, 'H');
        ASSERT_NE(nullptr, face);
        EXPECT_EQ(c.bold, (face->style_flags & FT_STYLE_FLAG_BOLD) != 0);
        EXPECT_EQ(c.italic, (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0);
    }
    // A character no installed face has.
    EXPECT_EQ(nullptr, data.GetFaceForCharacter({"DejaVu Sans"}, none, 0, 0xF8FF));
    // Each face was opened once, into this font's map.
    const size_t opened = data.GetFaces().size();
    data.GetFaceForCharacter({"DejaVu Sans"}, none, 0, 'H');
    EXPECT_EQ(opened, data.GetFaces().size());
}

TEST_F(FontFaceTests, AnInstalledFaceThatFailsToOpenIsRememberedAndNotTriedAgain)
{
    const std::string folder = MakeTemporaryFolder("fonts");
    const std::string path = folder + "/Sans.ttf";
    {
        const std::vector<UInt8> bytes = ReadFontFile(std::string(kDejaVuFolder) + "/DejaVuSans.ttf");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    setenv("ORVEX_FONT_DIRS", folder.c_str(), 1);
    ORVEX_DELETE(gOSFontMap, kMemFont);
    ASSERT_NE(nullptr, FindOSFont(FontRef("DejaVu Sans", 0)));
    // The file goes after the scan: opening it fails, and the failure stays in the font's map.
    remove(path.c_str());
    TextRenderingPrivate::DynamicFontData data;
    const std::vector<PPtr<Font>> none;
    EXPECT_EQ(nullptr, data.GetFaceForFontRef(FontRef("DejaVu Sans", 0), none));
    ASSERT_EQ(1u, data.GetFaces().count(FontRef("DejaVu Sans", 0)));
    EXPECT_EQ(nullptr, data.GetFaces().at(FontRef("DejaVu Sans", 0)));
    // A key no installed font has adds nothing.
    EXPECT_EQ(nullptr, data.GetFaceForFontRef(FontRef("Nothing", 0), none));
    EXPECT_EQ(1u, data.GetFaces().size());
    RemoveTemporaryFolder(folder);
}

TEST_F(FontFaceTests, OwnFacesAreOpenedOnceAndFallbackFontsLendTheirs)
{
    Font* font = NewDynamicFont("DejaVuSans-Bold.ttf", 16, {"Mine"});
    // A bold-only file also serves the regular style.
    const TextRenderingPrivate::DynamicFontData::FaceMap faces = font->GetDynamicData()->GetFaces();
    ASSERT_EQ(2u, faces.size());
    EXPECT_EQ(1u, faces.count(FontRef("DejaVu Sans", 0)));
    EXPECT_EQ(1u, faces.count(FontRef("DejaVu Sans", 1)));
    EXPECT_EQ((std::vector<std::string>{"DejaVu Sans", "Mine"}), font->GetFontNames());
    const float ascent = font->GetAscent();
    font->SetAscent(3.0f);
    font->SetupDynamicFont();
    EXPECT_EQ(faces, font->GetDynamicData()->GetFaces());
    EXPECT_EQ((std::vector<std::string>{"DejaVu Sans", "Mine"}), font->GetFontNames());
    EXPECT_EQ(3.0f, font->GetAscent()); // a stored ascent is kept
    EXPECT_NE(3.0f, ascent);

    // A font without data finds the face in its fallback font's map, not among the installed ones.
    Font* user = NewDynamicFont(nullptr, 16, {"DejaVu Sans"});
    user->GetFallbackFonts().push_back(PPtr<Font>(font));
    TextRenderingPrivate::DynamicFontData& data = *user->GetDynamicData();
    EXPECT_EQ(faces.at(FontRef("DejaVu Sans", 1)),
              data.GetFaceForFontRef(FontRef("DejaVu Sans", 1), user->GetFallbackFonts()));

    // Bytes that are no font are said, and the names still serve.
    Font* broken = NewFont();
    broken->SetConvertCase(Font::kConvertCaseDynamic);
    broken->SetFontSize(16);
    broken->GetFontData() = {1, 2, 3, 4};
    broken->SetFontNames({"DejaVu Sans"});
    broken->SetupDynamicFont();
    EXPECT_TRUE(LoggedErrorContaining("Failed to load font from memory"));
    EXPECT_NEAR(14.85f, broken->GetAscent(), 0.01f);
    Glyph glyph = Render(*broken, 'H', 16, 0);
    EXPECT_EQ(10u, glyph.width);
}
} // namespace
