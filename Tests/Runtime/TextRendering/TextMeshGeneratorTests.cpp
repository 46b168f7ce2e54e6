// The text mesh cache: keys, collection by frame, the mesh it builds and its caret queries.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Tests/Runtime/TextRendering/TextLayoutFixture.h"

namespace
{
using TextRenderingPrivate::TextMeshGenerator;

// The generator cache is static and outlives a test, so the fixture resets the clock and gives
// each test a fresh font on the way in, and empties the cache on the way out. The base SetUp runs
// before the font is made.
class TextMeshGeneratorTests : public FixedFontTest
{
  protected:
    void SetUp() override
    {
        FixedFontTest::SetUp();
        GetManualGameTime().ResetTime();
        m_Font = NewFixedFont();
    }
    void TearDown() override
    {
        // Flushed before the base tears down, so that no generator is left to be counted by the
        // next test.
        TextMeshGenerator::Flush();
        GetManualGameTime().ResetTime();
        FixedFontTest::TearDown();
    }
    // Text, colour, anchor, alignment and size vary; the other settings are held constant, so two
    // calls differ in nothing else. The cache keeps ownership: a pointer from here is dead after
    // Flush or a collection.
    TextMeshGenerator* Get(const char* text, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255),
                           int anchor = 0, int alignment = 0, int fontSize = 0)
    {
        UTF16String string(text);
        return TextMeshGenerator::Get(string, m_Font, anchor, alignment, 0.0f, 4.0f, 1.0f, true, false, color,
                                      fontSize, 0);
    }
    Font* m_Font = nullptr;
};

TEST_F(TextMeshGeneratorTests, EqualKeysShareOneGeneratorAndAnyColourChangeMakesAnother)
{
    TextMeshGenerator* first = Get("hello");
    EXPECT_EQ(first, Get("hello"));
    EXPECT_EQ(1u, TextMeshGenerator::GetGeneratorCount());
    TextMeshGenerator* red = Get("hello", ColorRGBA32(255, 0, 0, 255));
    EXPECT_NE(first, red);
    EXPECT_NE(first, Get("hellO"));
    // Anchor 9 matches any anchor and alignment; a new one stores anchor 0.
    EXPECT_EQ(first, Get("hello", ColorRGBA32(255, 255, 255, 255), 9, 2));
    // Three: the white "hello", the red one and "hellO". The lookup with anchor 9 found the first
    // and added none.
    EXPECT_EQ(3u, TextMeshGenerator::GetGeneratorCount());
    // Alignment 3 takes the anchor's column: middle right is right.
    EXPECT_EQ(2, Get("x", ColorRGBA32(255, 255, 255, 255), 5, 3)->GetAlignment());
}

TEST_F(TextMeshGeneratorTests, GeneratorsLiveFiveFramesPastTheirLastUse)
{
    // The clock is set before Get so that the last use falls on frame 10.
    GetManualGameTime().SetFrameCount(10);
    TextMeshGenerator* generator = Get("kept");
    Mesh* mesh = generator->GetMesh();
    ASSERT_NE(nullptr, mesh);
    // The ID is taken while the mesh lives; after the collection the pointer must not be followed,
    // but the ID can still be looked up.
    const int meshID = mesh->GetInstanceID();
    // Ages 1 to 5 survive. The loop must not call Get, which would count as a use and restart the
    // age; frame 16 is age 6 and collects.
    for (int frame = 11; frame <= 15; ++frame)
    {
        GetManualGameTime().SetFrameCount(frame);
        TextMeshGenerator::GarbageCollect();
        EXPECT_EQ(1u, TextMeshGenerator::GetGeneratorCount()) << frame;
    }
    GetManualGameTime().SetFrameCount(16);
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(0u, TextMeshGenerator::GetGeneratorCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(meshID));
    TextMeshGenerator::Flush();
}

TEST_F(TextMeshGeneratorTests, StaticFontsIgnoreSizeOverridesWarningOnCreationOnly)
{
    TextMeshGenerator* sized = Get("abc", ColorRGBA32(255, 255, 255, 255), 0, 0, 20);
    EXPECT_EQ(sized, Get("abc"));
    EXPECT_EQ(sized, Get("abc", ColorRGBA32(255, 255, 255, 255), 0, 0, 20));
    // Three glyphs of 10 at the font's own size 16; had the override to 20 applied, the width
    // would be 37.5.
    EXPECT_EQ(30.0f, sized->GetRect().width);
}

TEST_F(TextMeshGeneratorTests, TheMeshHoldsPositionsColoursAndUvsWithOneSubmeshPerMaterial)
{
    TextMeshGenerator* generator = Get("a<material=1>b</material>");
    Mesh* mesh = generator->GetMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(61, mesh->GetHideFlags());
    EXPECT_EQ(1, mesh->m_BufferLabel);
    EXPECT_EQ(13u, mesh->GetAvailableChannels());
    // The text has 1 + 12 + 1 + 11 = 25 code units, tags included, and one closing quad makes 26.
    EXPECT_EQ(26u * 4, mesh->GetVertexCount());
    EXPECT_EQ(24u, mesh->GetVertexData().GetVertexSize());
    ASSERT_EQ(2, mesh->GetSubMeshCount());
    EXPECT_EQ(6u, mesh->GetSubMesh(0).indexCount);
    EXPECT_EQ(6u, mesh->GetSubMesh(1).indexCount);
    std::vector<Vector3f> positions(mesh->GetVertexCount());
    mesh->ExtractVertexArray(positions.data());
    // "b" is code unit 13, and corner 3 of its quad is the bottom left: x 10 after "a", y 16 below
    // the pen.
    EXPECT_EQ(Vector3f(10, 16, 0), positions[13 * 4 + 3]);
    // The bounds span the block and the origin.
    const AABB& bounds = mesh->GetBounds();
    // The block is 20 wide and 20 high: its height is the line's 20, not the glyph's 16, hence
    // center and extent of 10.
    EXPECT_EQ(Vector3f(10, 10, 0), bounds.GetCenter());
    EXPECT_EQ(Vector3f(10, 10, 0), bounds.GetExtent());
}

TEST_F(TextMeshGeneratorTests, OffsetsAndCursors)
{
    TextMeshGenerator* generator = Get("ab\ncd", ColorRGBA32(255, 255, 255, 255), 4);
    // Middle center in (10, 20, 100, 50) of a block 40 high.
    const Vector2f offset = generator->GetTextOffset(RectT<float>(10, 20, 100, 50));
    // x is the rectangle's middle, 10 + 100 / 2, with no half block width taken off; y is 20 + (50
    // - 40) / 2 = 25. One line of 20 gives 20 + (50 - 20) / 2 = 35.
    EXPECT_EQ(Vector2f(60, 25), offset);
    TextMeshGenerator* single = Get("ab", ColorRGBA32(255, 255, 255, 255), 4);
    EXPECT_EQ(Vector2f(60, 35), single->GetTextOffset(RectT<float>(10, 20, 100, 50)));

    const RectT<float> origin(0, 0, 0, 0);
    TextMeshGenerator* upperLeft = Get("ab\ncd");
    // Positions out of range are clamped: -5 to the start, 99 to the caret after "d" on the second
    // line.
    EXPECT_EQ(Vector2f(0, 0), upperLeft->GetCursorPosition(origin, -5));
    EXPECT_EQ(Vector2f(20, 20), upperLeft->GetCursorPosition(origin, 99));
    // Left of a line's first character: that character; right of its last: its line end.
    EXPECT_EQ(3, upperLeft->GetCursorIndexAtPosition(origin, Vector2f(-5, 25)));
    // Index 2 is the line feed itself, so the caret stays at the end of the first line; 3 would
    // put it on the second.
    EXPECT_EQ(2, upperLeft->GetCursorIndexAtPosition(origin, Vector2f(50, 5)));
    EXPECT_EQ(1, upperLeft->GetCursorIndexAtPosition(origin, Vector2f(12, 5)));
}
} // namespace
