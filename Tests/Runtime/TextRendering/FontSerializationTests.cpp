/*
 * Checks how a font is written to and read from bytes. Fonts are written with WriteStreamed and
 * read back through a same-order, a byte-swapping or a type-tree reader. The corruption tests
 * patch a good byte image at fixed offsets before reading it, so those offsets have to follow the
 * field order that the type-tree test pins down. Data of older versions comes from the stand-alone
 * Old structs, whose Transfer both describes and writes the old layout; ReadOld then turns it into
 * a current font.
 */
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/TextRendering/FontTestFixture.h"

#include <cmath>
#include <cstring>

namespace
{
// Stores four floats as a rectangle without owning them: r points into the caller's array, which
// has to hold four elements and outlive the transfer.
struct OldFontRect
{
    float* r;
    static const char* GetTypeString() { return "Rectf"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(r[0], "x");
        t.Transfer(r[1], "y");
        t.Transfer(r[2], "width");
        t.Transfer(r[3], "height");
    }
};

// An old stored font: the fields of versions 1 to 3, written as those versions wrote them.
struct OldFontCharacter
{
    int version;
    UInt32 index;
    float uv[4], vert[4], width;
    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The glyph record carries its own version, separate from the font's, because the width
        // conversion tested below depends on the record's number.
        transfer.SetVersion(version);
        transfer.Transfer(index, "index");
        TransferRect(transfer, uv, "uv");
        TransferRect(transfer, vert, "vert");
        transfer.Transfer(width, "width");
    }
    template <class TransferFunction>
    static void TransferRect(TransferFunction& transfer, float* r, const char* name)
    {
        OldFontRect stored = {r};
        transfer.Transfer(stored, name);
    }
};

// The defaults matter to the tests: 15 becomes the 16 expected of version 1, and 0.5 is the scale
// that must survive when a grid is rejected.
struct OldFont
{
    int version = 1;
    std::string name = "Old";
    float lineSpacing = 15.0f;
    int convertCase = 0;
    std::vector<OldFontCharacter> rects;
    PPtr<Texture> texture;
    bool gridFont = false;
    int countX = 0, countY = 0;
    std::vector<std::pair<int, float>> perCharacterKerning;
    float pixelScale = 0.5f;

    static const char* GetTypeString() { return "Font"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(rects, "m_CharacterRects");
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(pixelScale, "m_PixelScale");
        // The version picks the layout as well as the number written, and since the tree and the
        // bytes both come from this function they cannot disagree.
        if (version <= 3)
        {
            transfer.Transfer(gridFont, "m_GridFont");
            // The bool takes one byte, so the padding puts the counts that follow back on a 4-byte
            // boundary.
            transfer.Align();
            transfer.Transfer(countX, "m_FontCountX");
            transfer.Transfer(countY, "m_FontCountY");
            transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
        }
    }
};

class FontSerializationTests : public FontTest
{
  protected:
    // Reads the old font through its own type tree, as a file of that version is read, and wakes it.
    static Font* ReadOld(OldFont& old)
    {
        // The tree has to be built from the same object in the same state as the bytes, since
        // ReadSafe finds its way through the bytes by this tree.
        TypeTree tree;
        BuildTypeTree(old, tree);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
        Font* font = NewFont();
        // An EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function returning Font*. Callers see the font after both reading and waking, so their
        // checks do not tell which step converted a value.
        EXPECT_TRUE(ReadSafe(*font, tree, bytes.data(), bytes.size()));
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        return font;
    }
    static float FloatAt(const dynamic_array<UInt8>& bytes, size_t at)
    {
        // Copying avoids reading a float through a byte pointer, so the offset needs no alignment.
        // The four bytes from it must lie inside the array; nothing checks this.
        float value = 0;
        memcpy(&value, &bytes[at], 4);
        return value;
    }
    template <class T> static void Put(dynamic_array<UInt8>& bytes, size_t at, T value)
    {
        // The type of the argument decides how many bytes are overwritten, so it must match the
        // stored field: a double passed for a float field would also destroy the next four bytes.
        memcpy(&bytes[at], &value, sizeof(T));
    }
};

// After the empty name (4 bytes): the offsets of the stored fields of a font without arrays.
const size_t kConvertCaseAt = 4 + 20;
// Six 4-byte fields and the 12-byte material reference come first: 24 + 12 = 36. No array precedes
// it but the name, so it holds for a font with glyphs too.
const size_t kRectCountAt = 4 + 36;
// 36, plus the glyph count (4), the texture reference (12) and the kerning count (4), gives 56.
// Any stored glyph or kerning pair moves this field and those after it.
const size_t kPixelScaleAt = 4 + 56;
// The pixel scale and the empty font data's count, 4 bytes each, lie between: 56 + 8 = 64.
const size_t kFontSizeAt = 4 + 64;

TEST_F(FontSerializationTests, AResetFontWritesEightyEightBytesAfterItsName)
{
    Font* font = NewFont();
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*font);
    ASSERT_EQ(4u + 88u, bytes.size());
    // Little-endian values in field order: start offset 0, kerning 1.0 (0x3f800000), line spacing
    // 0.1 (0x3dcccccd) and character spacing 1.
    const UInt8 start[16] = {0, 0, 0, 0, 0, 0, 0x80, 0x3f, 0xcd, 0xcc, 0xcc, 0x3d, 1, 0, 0, 0};
    EXPECT_EQ(0, memcmp(&bytes[4], start, 16));
    EXPECT_EQ(0.1f, FloatAt(bytes, 4 + kPixelScaleAt - 4));

    // The swapped writer stores the same fields byte-reversed, and its reader takes them back.
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(*font);
    ASSERT_EQ(bytes.size(), swapped.size());
    // Kerning starts 4 bytes after the name. Its 1.0 is stored as 00 00 80 3f in the plain form,
    // so the swapped form must begin with 3f.
    EXPECT_EQ(0x3f, swapped[4 + 4]);
    Font* read = NewFont();
    EXPECT_FALSE(ReadStreamed<true>(*read, swapped).failed);
    EXPECT_EQ(1.0f, read->GetKerning());
    EXPECT_EQ(1, read->GetCharacterSpacing());
}

TEST_F(FontSerializationTests, TheTypeTreeNamesEveryFieldWithItsFlagsAndAlignment)
{
    Font* font = NewFont();
    TypeTree tree;
    GenerateTypeTree(*font, tree);
    EXPECT_STREQ("Font", tree.Root().Type());
    EXPECT_EQ(4, tree.Root()->m_Version);
    struct Case
    {
        const char* path;
        const char* type;
        UInt32 flags; // without the any-child-aligns bit
    };
    // The order is part of the test: the loop steps through siblings in parallel with this table,
    // so a field added, dropped or moved in Font's transfer fails here and also shifts the byte
    // offsets above.
    const Case cases[] = {
        {"m_AsciiStartOffset", "int", 0},
        {"m_Kerning", "float", 0},
        {"m_LineSpacing", "float", 0},
        {"m_CharacterSpacing", "int", 0},
        {"m_CharacterPadding", "int", 0},
        {"m_ConvertCase", "int", 0},
        {"m_DefaultMaterial", "PPtr<Material>", 0},
        {"m_CharacterRects", "vector", 0},
        {"m_Texture", "PPtr<Texture>", 1},
        {"m_KerningValues", "map", 1},
        {"m_PixelScale", "float", 1 | kMetaAlignBytes},
        {"m_FontData", "vector", 1 | kMetaAlignBytes},
        {"m_FontSize", "float", 1},
        {"m_Ascent", "float", 1},
        {"m_DefaultStyle", "unsigned int", 1},
        {"m_FontNames", "vector", 1},
        {"m_FallbackFonts", "vector", 1 | kMetaAlignBytes},
        {"m_FontRenderingMode", "int", 0},
    };
    // Starting at this field skips what is stored ahead of it, such as the name.
    TypeTreeIterator child = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_AsciiStartOffset");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(c.path, child.Name());
        EXPECT_STREQ(c.type, child.Type());
        EXPECT_EQ(c.flags, child->m_MetaFlag & ~(UInt32)kMetaAnyChildAligns);
        child = child.Next();
    }
    // Without this check a new field after the last one listed would go unnoticed.
    EXPECT_TRUE(child.IsNull());
}

TEST_F(FontSerializationTests, AStaticFontRoundTripsThroughEveryReader)
{
    Font* fallback = NewFont();
    Font* font = NewFont();
    font->SetName("Pixel");
    font->SetFontSize(11);
    font->SetAscent(9.5f);
    font->SetDefaultStyle(2);
    font->SetFontRenderingMode(2);
    CharacterInfo info;
    info.index = 65;
    info.uv = Rectf(0.25f, 0.5f, 0.125f, -0.125f);
    info.vert = Rectf(1, -2, 7, -9);
    info.width = 8;
    info.flipped = true;
    font->GetCharacterRects().assign(3, info);
    // An index above 255 shows that it is not cut to a byte, and makes the second record differ
    // from its neighbours.
    font->GetCharacterRects()[1].index = 300;
    // Stored out of order, it stays so.
    font->GetKerningValues().insert(std::make_pair(std::make_pair((UInt16)'V', (UInt16)'A'), -1.5f));
    // A container sorted by key would put A before V; the checks on entries 0 and 1 below rely on
    // insertion order instead.
    font->GetKerningValues().insert(std::make_pair(std::make_pair((UInt16)'A', (UInt16)'V'), -1.0f));
    // Three bytes are not a multiple of four, so the font size and all that follows are read
    // correctly only if writer and reader agree on the padding.
    font->GetFontData() = {1, 2, 3};
    font->SetFontNames({"Pixel Sans", "Other"}); // refused: a static font
    font->GetFallbackFonts().push_back(PPtr<Font>(fallback));

    TypeTree tree;
    GenerateTypeTree(*font, tree);
    const dynamic_array<UInt8> plain = WriteStreamed<false>(*font);
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(*font);
    // Reader 0 takes the plain bytes, 1 the byte-swapped ones, and 2 goes through the type tree.
    // Success is reported in opposite ways: the streamed readers return a failed flag, ReadSafe
    // returns true.
    for (int reader = 0; reader < 3; ++reader)
    {
        SCOPED_TRACE(reader);
        Font* read = NewFont();
        if (reader == 0)
            EXPECT_FALSE(ReadStreamed<false>(*read, plain).failed);
        else if (reader == 1)
            EXPECT_FALSE(ReadStreamed<true>(*read, swapped).failed);
        else
            EXPECT_TRUE(ReadSafe(*read, tree, plain.data(), plain.size()));
        EXPECT_STREQ("Pixel", read->GetName());
        EXPECT_EQ(11, read->GetFontSize());
        EXPECT_EQ(9.5f, read->GetAscent());
        EXPECT_EQ(2u, read->GetDefaultStyle());
        EXPECT_EQ(2, read->GetFontRenderingMode());
        ASSERT_EQ(3u, read->GetCharacterRects().size());
        const CharacterInfo& second = read->GetCharacterRects()[1];
        EXPECT_EQ(300u, second.index);
        EXPECT_EQ(info.uv, second.uv);
        EXPECT_EQ(info.vert, second.vert);
        EXPECT_EQ(8.0f, second.width);
        EXPECT_TRUE(second.flipped);
        ASSERT_EQ(2u, read->GetKerningValues().size());
        EXPECT_EQ('V', read->GetKerningValues()[0].first.first);
        EXPECT_EQ(-1.0f, read->GetKerningValues()[1].second);
        EXPECT_EQ((std::vector<UInt8>{1, 2, 3}), read->GetFontData());
        EXPECT_TRUE(read->GetFontNames().empty());
        ASSERT_EQ(1u, read->GetFallbackFonts().size());
        EXPECT_EQ(fallback->GetInstanceID(), read->GetFallbackFonts()[0].GetInstanceID());
    }
    EXPECT_TRUE(LoggedErrorContaining("Font.names can only be set for dynamic fonts."));
}

TEST_F(FontSerializationTests, TheStoredSizeIsTruncatedAndFileSettingsAreKeptInRange)
{
    Font* font = NewFont();
    const dynamic_array<UInt8> good = WriteStreamed<false>(*font);
    struct Case
    {
        float stored;
        int loaded;
    };
    // Truncation goes towards zero, so -3.7 gives -3, not -4. 1e20 does not fit an int and is held
    // at 2147483520, which is 2^31 - 128, the largest float below 2^31.
    const Case cases[] = {{12.9f, 12}, {-3.7f, -3}, {NAN, 0}, {1e20f, 2147483520}};
    for (const Case& c : cases)
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        bytes.assign(good.begin(), good.end());
        Put(bytes, kFontSizeAt, c.stored);
        Font* read = NewFont();
        EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
        EXPECT_EQ(c.loaded, read->GetFontSize()) << c.stored;
    }
    // Spacing and padding outside [0, 64] would let cells overlap or grow without bound.
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    bytes.assign(good.begin(), good.end());
    // Spacing lies 12 bytes after the name and padding 16. The values fall on either side of the
    // range, so -5 must come back as 0 and 1000 as 64.
    Put(bytes, 4 + 12, -5);
    Put(bytes, 4 + 16, 1000);
    Font* read = NewFont();
    ReadStreamed<false>(*read, bytes);
    EXPECT_EQ(0, read->GetCharacterSpacing());
    EXPECT_EQ(64, read->GetCharacterPadding());
}

TEST_F(FontSerializationTests, ADynamicFontDropsItsStoredTableAndStoresNone)
{
    Font* font = NewFont();
    // The table is written while the font is still static, since a dynamic one would store no
    // records.
    font->GetCharacterRects().resize(300);
    dynamic_array<UInt8> bytes = WriteStreamed<false>(*font);
    // The patch turns the bytes into those of a dynamic font that still has 300 records. The field
    // precedes the table, so its offset is unaffected by them.
    Put(bytes, kConvertCaseAt, (SInt32)Font::kConvertCaseDynamic);
    Font* read = NewFont();
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    EXPECT_TRUE(read->IsDynamic());
    EXPECT_TRUE(read->GetCharacterRects().empty());
    // Capacity is checked as well as size, because clearing a vector would keep the memory of the
    // 300 records.
    EXPECT_EQ(0u, read->GetCharacterRects().capacity());
    // A dynamic font holding glyphs stores a count of 0.
    read->GetCharacterRects().resize(5);
    const dynamic_array<UInt8> written = WriteStreamed<false>(*read);
    // Starting from -1 makes sure that the 0 was really read from the bytes.
    SInt32 count = -1;
    memcpy(&count, &written[kRectCountAt], 4);
    EXPECT_EQ(0, count);
}

TEST_F(FontSerializationTests, ACountTheBytesLeftCannotHoldIsCorruptData)
{
    Font* font = NewFont();
    font->GetCharacterRects().resize(2);
    const dynamic_array<UInt8> good = WriteStreamed<false>(*font);
    // 44 bytes a record: 4 claimed with 2 * 44 + 48 bytes left is refused before sizing.
    for (SInt32 count : {4, 0x7FFFFFF0, -1})
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        bytes.assign(good.begin(), good.end());
        Put(bytes, kRectCountAt, count);
        Font* read = NewFont();
        EXPECT_TRUE(ReadStreamed<false>(*read, bytes).failed) << count;
        EXPECT_TRUE(read->GetCharacterRects().empty());
    }
}

TEST_F(FontSerializationTests, OldVersionsAreConvertedOnLoad)
{
    // Version 1: line spacing one more; a version-1 glyph advances by its quad's width.
    OldFont one;
    // The stored width 3 differs from the quad's width 7 on purpose, so the result shows which of
    // the two was used.
    OldFontCharacter glyph = {1, 65, {0, 0, 0.5f, 0.5f}, {0, 0, 7, -9}, 3};
    one.rects.push_back(glyph);
    Font* fromOne = ReadOld(one);
    EXPECT_EQ(16.0f, fromOne->GetLineSpacing());
    ASSERT_EQ(1u, fromOne->GetCharacterRects().size());
    EXPECT_EQ(7.0f, fromOne->GetCharacterRects()[0].width);
    EXPECT_EQ(7.0f, fromOne->GetCharacterWidth(65, 0, 0));

    // Version 3 grid font of 2 x 2 on a 256-wide texture.
    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    ASSERT_TRUE(texture->InitTexture(256, 64, kTexFormatAlpha8, 0, 1, 0));
    OldFont grid;
    grid.version = 3;
    grid.texture = PPtr<Texture>(texture);
    grid.gridFont = true;
    grid.countX = grid.countY = 2;
    grid.lineSpacing = 1.0f;
    Font* fromGrid = ReadOld(grid);
    // Two columns on 256 pixels make cells 128 wide, and the scale is 1 / 128. The stored line
    // spacing of 1 cell therefore becomes 128.
    EXPECT_EQ(0.0078125f, fromGrid->GetPixelScale());
    EXPECT_EQ(128.0f, fromGrid->GetLineSpacing());
    // Cells are numbered from the top left, row by row, while v grows upwards: index 0 has v = 0.5
    // and index 2, the first of the lower row, has v = 0.
    const Rectf uvs[4] = {Rectf(0, 0.5f, 0.5f, 0.5f), Rectf(0.5f, 0.5f, 0.5f, 0.5f), Rectf(0, 0, 0.5f, 0.5f),
                          Rectf(0.5f, 0, 0.5f, 0.5f)};
    ASSERT_EQ(4u, fromGrid->GetCharacterRects().size());
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const CharacterInfo& info = fromGrid->GetCharacterRects()[i];
        EXPECT_EQ((unsigned)i, info.index);
        EXPECT_EQ(uvs[i], info.uv);
        // Both sides are 128, the inverse of the pixel scale; the texture's height of 64 does not
        // enter into it.
        EXPECT_EQ(Rectf(0, 0, 128, -128), info.vert);
        EXPECT_EQ(128.0f, info.width);
    }

    // Per-character kerning replaces the advance (the last entry for an index wins); without a
    // texture the scale is 1.
    grid.texture = PPtr<Texture>();
    grid.perCharacterKerning = {{1, 0.5f}, {1, 0.75f}, {3, 2.0f}};
    Font* noTexture = ReadOld(grid);
    EXPECT_EQ(1.0f, noTexture->GetPixelScale());
    ASSERT_EQ(4u, noTexture->GetCharacterRects().size());
    // Index 0 has no kerning entry and keeps the plain advance of one cell, which is 1 at scale 1.
    EXPECT_EQ(1.0f, noTexture->GetCharacterRects()[0].width);
    EXPECT_EQ(0.75f, noTexture->GetCharacterRects()[1].width);
    EXPECT_EQ(2.0f, noTexture->GetCharacterRects()[3].width);

    // Grids outside 1..256 a side (a division by zero, an overflowing count) read as normal fonts.
    for (int counts : {0, 257, 65536})
    {
        grid.countX = counts;
        grid.countY = counts == 0 ? 4 : counts;
        Font* odd = ReadOld(grid);
        EXPECT_TRUE(odd->GetCharacterRects().empty()) << counts;
        // The texture is still unset here, so a grid conversion would have left a scale of 1; the
        // stored 0.5 shows that none took place.
        EXPECT_EQ(0.5f, odd->GetPixelScale());
    }
}
} // namespace
