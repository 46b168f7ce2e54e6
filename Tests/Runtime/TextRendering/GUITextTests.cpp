// Screen-space text: its stored form, its font and material rules, its screen rectangle and its
// placement when drawn on the OpenGL device.
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Tests/Runtime/Camera/RenderLayers/GUIElementsGLFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cstring>

namespace
{
using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;

// A stored GUI text of the fields before m_TabSize and after, m_TabSize itself left out.
struct StoredGUITextWithoutTabSize
{
    PPtr<Object> gameObject;
    UInt8 enabled = 1;
    std::string text = "Hi";
    SInt16 anchor = 4, alignment = 2;
    Vector2f pixelOffset = Vector2f(3, 4);
    float lineSpacing = 2.0f;
    static const char* GetTypeString() { return "GUIText"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.SetVersion(3);
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(anchor, "m_Anchor");
        transfer.Transfer(alignment, "m_Alignment");
        transfer.Transfer(pixelOffset, "m_PixelOffset");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
    }
};

class GUITextTest : public GUIElementsGLTest
{
  protected:
    void SetUp() override
    {
        InstallFontClass();
        GUIElementsGLTest::SetUp();
    }
    void TearDown() override
    {
        TextRenderingPrivate::TextMeshGenerator::Flush();
        GUIElementsGLTest::TearDown();
    }
    // A static font with fixed metrics: every printable glyph advances 10 and covers 10 x 16 below
    // the pen; lines 20 apart. Drawn with the GUI texture shader over a white texture.
    static Font& NewFixedFont()
    {
        Font& font = Produce<Font>();
        font.Reset();
        font.SetFontSize(16);
        font.SetLineSpacing(20.0f);
        for (unsigned code = 32; code < 127; ++code)
        {
            CharacterInfo info;
            info.index = code;
            info.vert = Rectf(0.0f, 0.0f, 10.0f, -16.0f);
            info.uv = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
            info.width = 10.0f;
            font.GetCharacterRects().push_back(info);
        }
        font.CacheRects();
        return font;
    }
    Orvex::Material& NewWhiteMaterial()
    {
        Orvex::Material& material = *Orvex::Material::CreateMaterial(*GetGUI2DMaterial()->GetShader(), 0);
        Glintwork::FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        material.SetTexture(mainTex, &NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255)));
        return material;
    }
    static GUIText& NewGUIText(const Vector3f& position, const std::string& text)
    {
        Orvex::GameObject& go = CreateGameObject("Text", "Transform", "GUIText", nullptr);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(position);
        GUIText& element = static_cast<GUIText&>(go.GetComponentAtIndex(1));
        element.SetText(text);
        return element;
    }
    // The lit columns' and rows' bounds (rows from the bottom), one past the last.
    Rectf LitBounds()
    {
        std::vector<unsigned char> pixels = gltest::ReadPixels(m_Width, m_Height);
        int x0 = m_Width, y0 = m_Height, x1 = -1, y1 = -1;
        for (int y = 0; y < m_Height; ++y)
            for (int x = 0; x < m_Width; ++x)
                if (pixels[((size_t)y * m_Width + x) * 4] != 0)
                {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1);
                    y1 = std::max(y1, y + 1);
                }
        return x1 < 0 ? Rectf() : Rectf((float)x0, (float)y0, (float)(x1 - x0), (float)(y1 - y0));
    }
};

TEST_F(GUITextTest, ADefaultTextStoresItsThirteenFieldsWithoutPaddingAfterTheBools)
{
    GUIText& text = NewGUIText(Vector3f(0, 0, 0), "");
    text.Reset();
    dynamic_array<UInt8, 16> bytes;
    WriteObjectToVector(text, &bytes);
    // The behaviour's 16 bytes, then 62: text 4, anchor and alignment 4, offset 8, two floats 8,
    // two references 24, size and style 8, colour 4, two bools 2.
    ASSERT_EQ(16u + 62u, bytes.size());
    const UInt8 tail[6] = {0xff, 0xff, 0xff, 0xff, 0x01, 0x01};
    EXPECT_EQ(0, memcmp(tail, bytes.data() + bytes.size() - 6, 6));
    float tabSize = 0;
    memcpy(&tabSize, bytes.data() + 16 + 16 + 4, 4);
    EXPECT_EQ(4.0f, tabSize);

    // A stored form without m_TabSize keeps the current 4.
    StoredGUITextWithoutTabSize stored;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const dynamic_array<UInt8> storedBytes = WriteStreamed<false>(stored);
    GUIText& read = NewGUIText(Vector3f(0, 0, 0), "");
    ASSERT_TRUE(ReadSafe(read, tree, storedBytes.data(), storedBytes.size()));
    EXPECT_EQ("Hi", read.GetText());
    EXPECT_EQ(4, read.GetAnchor());
    EXPECT_EQ(2, read.GetAlignment());
    EXPECT_EQ(3.0f, read.GetPixelOffset().x);
    EXPECT_EQ(2.0f, read.GetLineSpacing());
    EXPECT_EQ(4.0f, read.GetTabSize());
}

TEST_F(GUITextTest, WithoutTheBuiltInFontNothingIsDrawnOrMeasured)
{
    MakeTarget(64, 64);
    ConsoleCapture console;
    GUIText& text = NewGUIText(Vector3f(0.5f, 0.5f, 0), "A");
    EXPECT_EQ(Rectf(0, 0, 0, 0), text.GetScreenRect(Rectf(0, 0, 64, 64)));
    EXPECT_NE(std::string::npos, console.Text().find("Couldn't load default font!"));
    text.RenderGUIElement(Rectf(0, 0, 64, 64));
    EXPECT_EQ(Rectf(), LitBounds());
    // An empty text measures nothing whatever its font.
    text.SetFont(PPtr<Font>(&NewFixedFont()));
    text.SetText("");
    EXPECT_EQ(Rectf(0, 0, 0, 0), text.GetScreenRect(Rectf(0, 0, 64, 64)));
}

TEST_F(GUITextTest, APixelCorrectTextSitsOnWholePixelsOfTheCamera)
{
    MakeTarget(101, 51);
    Font& font = NewFixedFont();
    GUIText& text = NewGUIText(Vector3f(0.5f, 0.5f, 0), "A");
    text.SetFont(PPtr<Font>(&font));
    text.SetMaterial(PPtr<Orvex::Material>(&NewWhiteMaterial()));
    // (51, 26): the glyph's 10 x 16 cell hangs down from the pen there.
    text.RenderGUIElement(Rectf(0, 0, 101, 51));
    EXPECT_EQ(Rectf(51, 10, 10, 16), LitBounds());
    // The block (one line, 20 high) measured against the window, whatever the camera rectangle.
    EXPECT_EQ(Rectf(51, 6, 10, 20), text.GetScreenRect(Rectf(0, 0, 101, 51)));
    EXPECT_EQ(Rectf(51, 6, 10, 20), text.GetScreenRect(Rectf(7, 9, 300, 20)));
    // Centring shifts by half the block what the layout centred about the pen: one line stays.
    glClear(GL_COLOR_BUFFER_BIT);
    text.SetText("AAAAA");
    text.SetAlignment(1);
    text.RenderGUIElement(Rectf(0, 0, 101, 51));
    EXPECT_EQ(Rectf(51, 10, 50, 16), LitBounds());
}

TEST_F(GUITextTest, AFontWithoutMaterialLooksToTheBuiltInFont)
{
    MakeTarget(101, 51);
    Font& font = NewFixedFont();
    GUIText& text = NewGUIText(Vector3f(0.5f, 0.5f, 0), "A");
    text.SetFont(PPtr<Font>(&font));
    ConsoleCapture console;
    // Without the built-in font to borrow from, nothing is drawn or measured.
    EXPECT_EQ(nullptr, text.GetMaterial());
    EXPECT_NE(std::string::npos, console.Text().find("Couldn't load default font!"));
    text.RenderGUIElement(Rectf(0, 0, 101, 51));
    EXPECT_EQ(Rectf(), LitBounds());
    EXPECT_EQ(Rectf(0, 0, 0, 0), text.GetScreenRect(Rectf(0, 0, 101, 51)));
    // Its own material once the font has one.
    Orvex::Material& material = NewWhiteMaterial();
    font.SetMaterial(PPtr<Orvex::Material>(&material));
    EXPECT_EQ(&material, text.GetMaterial());
}
} // namespace
