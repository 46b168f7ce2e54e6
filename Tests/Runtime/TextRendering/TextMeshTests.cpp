// The TextMesh component: its stored form, its placement of the laid-out text and its renderer.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/TextRendering/TextLayoutFixture.h"

#include <cmath>
#include <limits>

namespace
{
using TextRenderingPrivate::TextMesh;
using TextRenderingPrivate::TextMeshGenerator;

// Setters on a TextMesh fill the static generator cache, so TearDown flushes it before the base
// cleans up. Tests that count generators rely on starting from an empty cache or flush it
// themselves.
class TextMeshTests : public FixedFontTest
{
  protected:
    void TearDown() override
    {
        TextMeshGenerator::Flush();
        FixedFontTest::TearDown();
    }
    // Reset puts the component in its default state, which the stored-form test compares byte by
    // byte.
    static TextMesh* NewTextMesh()
    {
        TextMesh* mesh = static_cast<TextMesh*>(ProduceNew(TextMesh::GetClassIDStatic()));
        mesh->Reset();
        return mesh;
    }
    // At a pixel scale of 1 a mesh measures its layout size times the character size: 20 wide at
    // 0.1 gives 2.
    static Font* NewScaledFont(float pixelScale)
    {
        Font* font = NewFixedFont();
        font->SetPixelScale(pixelScale);
        return font;
    }
    // The mesh's local bounds: the laid-out block placed, with the origin.
    static MinMaxAABB VertexBox(Mesh& mesh) { return MinMaxAABB(mesh.GetBounds()); }
};

TEST_F(TextMeshTests, ANewTextMeshStoresItsDefaultsInOrder)
{
    TextMesh* text = NewTextMesh();
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*text);
    // The table fixes the order, width and padding of the stored fields, 64 bytes in all. Floats
    // are little-endian, so 1 is 00 00 80 3F. Anchor and alignment take two bytes each and fill
    // one four-byte unit together, while the rich text flag is one byte followed by three of
    // padding.
    const UInt8 expected[] = {
        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // m_GameObject
        0,    0,    0,    0,                            // m_Text: empty
        0,    0,    0,    0,                            // m_OffsetZ 0
        0,    0,    0x80, 0x3F,                         // m_CharacterSize 1
        0,    0,    0x80, 0x3F,                         // m_LineSpacing 1
        0,    0,                                        // m_Anchor 0
        0,    0,                                        // m_Alignment 0
        0,    0,    0x80, 0x40,                         // m_TabSize 4
        0,    0,    0,    0,                            // m_FontSize 0
        0,    0,    0,    0,                            // m_FontStyle 0
        1,    0,    0,    0,                            // m_RichText, aligned
        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // m_Font: none
        0xFF, 0xFF, 0xFF, 0xFF,                         // m_Color: opaque white
    };
    // The sizes must match before the loop, which indexes both arrays by the expected length.
    ASSERT_EQ(sizeof(expected), bytes.size());
    for (size_t i = 0; i < sizeof(expected); ++i)
        EXPECT_EQ(expected[i], bytes[i]) << i;

    text->SetText("hi");
    text->SetAnchor(4);
    const dynamic_array<UInt8> written = WriteStreamed<false>(*text);
    // A second, fresh component is read into, so its values can come from the bytes alone. The
    // anchor lies behind the text, whose length varies, so getting 4 back also shows that the
    // reader steps past the string correctly.
    TextMesh* read = NewTextMesh();
    ReadStreamed<false>(*read, written);
    EXPECT_EQ("hi", read->GetText());
    EXPECT_EQ(4, read->GetAnchor());
}

TEST_F(TextMeshTests, TheAnchorAloneDecidesThePlacement)
{
    Font* font = NewScaledFont(1.0f);
    TextMesh* text = NewTextMesh();
    text->SetFont(PPtr<Font>(font));
    text->SetCharacterSize(0.1f);
    // Anchor 8 is the lower right: the 2 x 2 block ends at x 0 and stands on y 0. Layout y runs
    // downward but the mesh's y runs up, so the box reaches from 0 to 2 and not to -2.
    text->SetAnchor(8);
    text->SetText("ab"); // 20 wide, 20 high
    // Fetched once and read again after later setters: they rebuild at once and into this same
    // mesh.
    Mesh* mesh = text->GetMesh();
    MinMaxAABB box = VertexBox(*mesh);
    EXPECT_NEAR(-2.0f, box.GetMin().x, 1e-5f);
    EXPECT_NEAR(0.0f, box.GetMax().x, 1e-5f);
    EXPECT_NEAR(0.0f, box.GetMin().y, 1e-5f);
    EXPECT_NEAR(2.0f, box.GetMax().y, 1e-5f);

    // Middle center with centred lines puts the block's center at the origin.
    text->SetAnchor(4);
    text->SetAlignment(1);
    box = VertexBox(*mesh);
    EXPECT_NEAR(-1.0f, box.GetMin().x, 1e-5f);
    EXPECT_NEAR(1.0f, box.GetMax().x, 1e-5f);
    EXPECT_NEAR(-1.0f, box.GetMin().y, 1e-5f);
    EXPECT_NEAR(1.0f, box.GetMax().y, 1e-5f);

    // The z offset moves the text along z alone.
    text->SetOffsetZ(3.0f);
    box = VertexBox(*mesh);
    // Both ends are 3, so the origin that the bounds take in moves with the text; left at z 0, it
    // would make the minimum 0.
    EXPECT_FLOAT_EQ(3.0f, box.GetMin().z);
    EXPECT_FLOAT_EQ(3.0f, box.GetMax().z);
    EXPECT_NEAR(-1.0f, box.GetMin().x, 1e-5f);
    // The vertices are read as well, since the bounds alone would not show that the stored
    // positions moved.
    std::vector<Vector3f> positions(mesh->GetVertexCount());
    mesh->ExtractVertexArray(positions.data());
    EXPECT_FLOAT_EQ(3.0f, positions[0].z);
}

TEST_F(TextMeshTests, SettersRebuildOnlyOnAChange)
{
    Font* font = NewScaledFont(1.0f);
    TextMesh* text = NewTextMesh();
    text->SetFont(PPtr<Font>(font));
    text->SetText("same");
    // A rebuild asks the cache, which after a flush makes a new generator.
    TextMeshGenerator::Flush();
    // These three values equal the current ones, white and 1 being the defaults, so no setter asks
    // the cache and the count stays 0.
    text->SetText("same");
    text->SetColor(ColorRGBA32(255, 255, 255, 255));
    text->SetCharacterSize(1.0f);
    EXPECT_EQ(0u, TextMeshGenerator::GetGeneratorCount());
    // NaN compares unequal to everything, itself included, so setting it counts as a change each
    // time: the second call below rebuilds although the value is the same.
    text->SetCharacterSize(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(1u, TextMeshGenerator::GetGeneratorCount());
    TextMeshGenerator::Flush();
    text->SetCharacterSize(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(1u, TextMeshGenerator::GetGeneratorCount());
}

TEST_F(TextMeshTests, TheRendererGetsTheMeshAndAnEmptySlotTheFontsMaterial)
{
    Font* font = NewScaledFont(1.0f);
    Orvex::Material* fontMaterial =
        static_cast<Orvex::Material*>(ProduceNew(Orvex::Material::GetClassIDStatic()));
    font->SetMaterial(PPtr<Orvex::Material>(fontMaterial));

    Orvex::GameObject& go = CreateGameObject("Sign", "Transform", "MeshRenderer", nullptr);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(go.QueryComponentExactTypeImplementation(23));
    ASSERT_NE(nullptr, renderer);
    // Gives the renderer one slot without a material, which is the case where the font's material
    // is filled in.
    renderer->SetMaterialCount(1);
    Orvex::Component* added = AddComponent(go, "TextMesh", nullptr);
    ASSERT_NE(nullptr, added);
    TextMesh* text = static_cast<TextMesh*>(added);
    // Added without a font (and no built-in one here); loading wakes it with its font.
    text->SetFont(PPtr<Font>(font));
    text->SetText("x");
    // Called by hand in place of a load, and after the font and text are set, because the checks
    // below expect it to hand the renderer both the mesh and the font's material. They compare
    // instance IDs, since the renderer holds references by ID.
    text->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(text->GetMesh()->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
    EXPECT_EQ(fontMaterial->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());

    // A live material stays.
    Orvex::Material* own = static_cast<Orvex::Material*>(ProduceNew(Orvex::Material::GetClassIDStatic()));
    renderer->SetMaterial(PPtr<Orvex::Material>(own), 0);
    // Runs the renderer set-up again with the slot occupied: the font's material fills an empty
    // slot but must not replace one that a user assigned.
    text->SetupMeshRenderer();
    EXPECT_EQ(own->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
}
} // namespace
