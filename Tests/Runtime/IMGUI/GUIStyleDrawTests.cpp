/*
 * Draws GUI styles with the real GL device into a 64 by 64 off-screen target and reads pixels back
 * to check buttons, clipping, text, selections and the cursor. The fixture serves the built-in
 * shaders from source texts, creates the GUI and screen managers, and makes the target the
 * device's default framebuffer. Button events go through Send to the GUI manager and on to a
 * native script. The later checks call the style or the texture drawing hook directly, each
 * between BeginOnGUI and EndOnGUI of the clip state.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUITextureDrawingHook.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/Misc/ResourceTestFiles.h"
#include "tools/SampleGame/GUIShaders.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

void InstallFontClass();

namespace
{
// The built-in GUI shaders by name, read as their texts.
class GUIClipShaderResources : public ResourceTestFiles
{
  public:
    // Becomes the persistent manager before the resources are set up, so that later loads of the
    // shaders arrive at ReadObject below. Each shader's instance ID is then tied to its class and
    // its source text.
    void Install()
    {
        SetPersistentManager(this);
        BuiltinResourceManager::StaticInitialize();
        InitializeAllResources();
        const int shader = Shader::GetClassIDStatic();
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        const std::pair<const char*, const char*> shaders[] = {
            {"Internal-GUITextureClip.shader", kGUITextureClipShader},
            {"Internal-GUITextureClipText.shader", kGUITextureClipTextShader},
            {"Internal-GUITextureBlit.shader", kGUITextureBlitShader},
            {"Internal-GUITexture.shader", kBuiltinGUITextureShaderText},
            {"Internal-ErrorShader.shader", kBuiltinErrorShaderText},
        };
        for (const auto& entry : shaders)
        {
            const int id = resources.GetResourceInstanceID(shader, entry.first);
            classes[id] = shader;
            m_Texts[id] = entry.second;
        }
    }
    // A fresh manager without resources stays behind, as the other GUI tests find it.
    void Uninstall()
    {
        BuiltinResourceManager::StaticDestroy();
        BuiltinResourceManager::StaticInitialize();
        SetPersistentManager(nullptr);
    }
    // The base class makes the object, and a shader then gets the text stored under its ID. A
    // shader therefore needs an entry in Install before it is first loaded.
    Object* ReadObject(int instanceID, AwakeFromLoadMode mode) override
    {
        Object* object = ResourceTestFiles::ReadObject(instanceID, mode);
        if (object != nullptr && object->GetClassID() == Shader::GetClassIDStatic())
            static_cast<Shader*>(object)->SetScript(m_Texts[instanceID]);
        return object;
    }

  private:
    // Holds plain pointers and owns nothing; the texts are constants that outlast the map.
    std::map<int, const char*> m_Texts;
};

// A native script whose GUI pass is one button, counting its clicks.
class ButtonScript : public VudiDoverezor
{
  public:
    ButtonScript(GUIStyle& style, const Rectf& rect)
        : VudiDoverezor(kMemBaseObject, kObjectCreationNormal)
        , m_Style(style)
        , m_Rect(rect)
    {
        // With layout off the button runs once per event, with no Layout pass before it.
        SetUseGUILayout(false);
        GetGUIManager().AddGUIScript(GetGUINode());
    }
    bool DoGUI(int, int) override
    {
        GUIState& state = GetGUIState();
        InputEvent& event = *state.m_CurrentEvent;
        state.m_ClipState.BeginOnGUI(event);
        state.BeginOnGUI(*GetObjectGUIState());
        GUIContent content;
        // The button answers true in the one pass that completes a click, so the counter goes up
        // once per click.
        if (IMGUI::GUIButton(state, m_Rect, content, m_Style))
            ++m_Clicks;
        state.EndOnGUI();
        state.m_ClipState.EndOnGUI(event);
        return event.type == InputEvent::kUsed;
    }
    GUIStyle& m_Style;
    Rectf m_Rect;
    int m_Clicks = 0;
};

class GUIStyleDrawTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        InstallFontClass(); // the GUI layer classes with it
        CameraSceneGLTest::SetUp();
        m_Resources.Install();
        InitGUIManager();
        InitGUIEventManager();
        MemoryPool::StaticInitialize();
        // The GUI's pixel space is the screen's.
        struct Screen : ScreenManager
        {
            // Has the same size as the render target, so one GUI unit is one pixel and the
            // expected coordinates can be read off directly.
            Screen()
            {
                m_Width = 64;
                m_Height = 64;
            }
        };
        SetScreenManagerCreator([]() -> ScreenManager* { return new Screen(); });
        InitScreenManager();
        MakeTarget(64, 64);
    }
    void TearDown() override
    {
        // The scripts go before the GUI manager they are registered with. The framebuffer is
        // unbound and deleted before the base fixture's TearDown, and the default goes back to 0
        // so that nothing draws into a deleted object.
        m_Scripts.clear();
        CleanupGUIManager();
        ReleaseScreenManager();
        SetScreenManagerCreator(nullptr);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &m_Framebuffer);
        glDeleteRenderbuffersEXT(1, &m_Colour);
        gDefaultFBOGL = 0;
        CameraSceneGLTest::TearDown();
        m_Resources.Uninstall();
    }
    void MakeTarget(int width, int height)
    {
        glGenRenderbuffersEXT(1, &m_Colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_Colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        glGenFramebuffersEXT(1, &m_Framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_Framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, m_Colour);
        // A failed ASSERT returns from this function alone, so the lines below, which make the
        // target the default and set the viewport, are then skipped.
        ASSERT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE_EXT, glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
        // From here on the device treats this framebuffer as the screen.
        gDefaultFBOGL = m_Framebuffer;
        GetGfxDevice().SetViewport(RectT<int>(0, 0, width, height));
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
        // Kept because Pixel needs the height to turn rows upside down.
        m_Height = height;
    }
    void Clear()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    static Texture2D& NewTexture(ColorRGBA32 colour)
    {
        Texture2D& texture = Produce<Texture2D>();
        texture.Reset();
        texture.InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 0);
        // Nearest filtering and four equal pixels give exactly the chosen colour wherever the
        // texture is sampled, so tests can compare without a tolerance.
        texture.GetSettings().m_FilterMode = kTexFilterNearest;
        UInt8* pixels = texture.GetRawImageData();
        for (int i = 0; i < 4; ++i)
        {
            pixels[i * 4 + 0] = colour.r;
            pixels[i * 4 + 1] = colour.g;
            pixels[i * 4 + 2] = colour.b;
            pixels[i * 4 + 3] = colour.a;
        }
        // The pixels were written to the copy in memory; Apply uploads them to the GPU.
        texture.Apply(false, false);
        return texture;
    }
    // RGB at GUI pixel (x, y), counted from the top.
    std::vector<unsigned char> Pixel(int x, int y)
    {
        std::vector<unsigned char> out(4);
        // GL counts rows from the bottom: with a height of 64, GUI row 8 is GL row 64 - 1 - 8 =
        // 55.
        glReadPixels(x, m_Height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        // Drops the alpha byte, since the tests compare colour alone.
        out.resize(3);
        return out;
    }
    static std::vector<unsigned char> RGB(int r, int g, int b)
    {
        return {(unsigned char)r, (unsigned char)g, (unsigned char)b};
    }
    // Goes straight to DoGUIEvent, past the event queue. The target is cleared for repaints only,
    // so each picture shows a single repaint and the input events between them leave the pixels
    // alone.
    void Send(int type, Vector2f mouse)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = mouse;
        if (type == InputEvent::kRepaint)
            Clear();
        GetGUIManager().DoGUIEvent(event, type != InputEvent::kRepaint);
    }

    GUIClipShaderResources m_Resources;
    GLuint m_Framebuffer = 0, m_Colour = 0;
    int m_Height = 64;
    std::vector<std::unique_ptr<ButtonScript>> m_Scripts;
};

// Through the GUI manager: the button draws its normal, hover and active looks and clicks once
// on a release inside, never after being dragged out.
TEST_F(GUIStyleDrawTest, AButtonShowsItsStatesAndDrawingStaysInsideTheClip)
{
    GUIStyle style;
    style.m_Normal.m_Background = PPtr<Object>(NewTexture(ColorRGBA32(255, 0, 0, 255)).GetInstanceID());
    style.m_Hover.m_Background = PPtr<Object>(NewTexture(ColorRGBA32(0, 255, 0, 255)).GetInstanceID());
    style.m_Active.m_Background = PPtr<Object>(NewTexture(ColorRGBA32(0, 0, 255, 255)).GetInstanceID());
    m_Scripts.emplace_back(new ButtonScript(style, Rectf(16.0f, 16.0f, 32.0f, 32.0f)));
    ButtonScript& button = *m_Scripts.back();
    // The button covers 16 up to 48 in both directions, so (32, 32) is its middle and (2, 2) is
    // well outside it.
    const Vector2f inside(32.0f, 32.0f), outside(2.0f, 2.0f);

    Send(InputEvent::kRepaint, outside);
    EXPECT_EQ(RGB(255, 0, 0), Pixel(32, 32));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(8, 8));
    Send(InputEvent::kRepaint, inside);
    EXPECT_EQ(RGB(0, 255, 0), Pixel(32, 32));
    Send(InputEvent::kMouseDown, inside);
    // The mouse is still down over the button, so the active look has to win over the hover look.
    Send(InputEvent::kRepaint, inside);
    EXPECT_EQ(RGB(0, 0, 255), Pixel(32, 32));
    Send(InputEvent::kMouseUp, inside);
    EXPECT_EQ(1, button.m_Clicks);

    Send(InputEvent::kMouseDown, inside);
    // The press made the button hot. Releasing outside must not count as a click, but it still has
    // to give the hot control back, or later events would go on belonging to this button.
    Send(InputEvent::kMouseDrag, outside);
    Send(InputEvent::kMouseUp, outside);
    EXPECT_EQ(1, button.m_Clicks);
    EXPECT_EQ(0, GetEternalGUIState()->m_HotControl);

    // Disabled, the background is drawn at half alpha over the black target.
    GetGUIState().m_OnGUIState.m_Enabled = 0;
    GUIContent content;
    InputEvent event;
    event.type = InputEvent::kRepaint;
    GetGUIState().SetEvent(event);
    GetGUIState().m_ClipState.BeginOnGUI(*GetGUIState().m_CurrentEvent);
    Clear();
    // Half of 255 is 127.5, hence the expected 128 with a tolerance of 1 for rounding.
    style.Draw(GetGUIState(), RectT<float>(16.0f, 16.0f, 32.0f, 32.0f), content, false, false, false, false);
    GetGUIState().m_ClipState.EndOnGUI(*GetGUIState().m_CurrentEvent);
    EXPECT_NEAR(128, Pixel(32, 32)[0], 1);
    GetGUIState().m_OnGUIState.m_Enabled = 1;

    // The clip rectangle cuts everything drawn with the blend material (one test: the GPU
    // programs are the process's, the device the fixture's); the clip texture is opaque inside a
    // one-texel transparent frame.
    GUIState& state = GetGUIState();
    state.SetEvent(event);
    Clear();
    state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
    Texture2D& white = NewTexture(ColorRGBA32(255, 255, 255, 255));
    ASSERT_NE(nullptr, GetGUIBlendMaterial());
    // The clip covers columns and rows 20 to 29 while the white texture fills the whole target. So
    // 20 and 25 are lit, and 19, 30 and row 40 stay black: the start is included and the end at 30
    // is not.
    GUIStyle::SetGUIClipRect(RectT<float>(20.0f, 20.0f, 10.0f, 10.0f));
    g_GUITextureDrawingHook.draw(Rectf(0.0f, 0.0f, 64.0f, 64.0f), &white, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0,
                                 0, ColorRGBA32(0xffffffff), GetGUIBlendMaterial());
    EXPECT_EQ(RGB(255, 255, 255), Pixel(25, 25));
    EXPECT_EQ(RGB(255, 255, 255), Pixel(20, 20));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(19, 25));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(30, 25));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(25, 40));
    // An empty clip rectangle shows nothing.
    Clear();
    // A width of 0 makes the rectangle empty although its height is 10, so even its corner at (20,
    // 20) stays black.
    GUIStyle::SetGUIClipRect(RectT<float>(20.0f, 20.0f, 0.0f, 10.0f));
    g_GUITextureDrawingHook.draw(Rectf(0.0f, 0.0f, 64.0f, 64.0f), &white, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0,
                                 0, ColorRGBA32(0xffffffff), GetGUIBlendMaterial());
    EXPECT_EQ(RGB(0, 0, 0), Pixel(20, 20));
    state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);

    // Text wider than its rectangle: cut at the content rectangle with kClip, over the edge with
    // kOverflow. Every glyph of the fixed font is a solid 8-pixel cell.
    InitializeTextRenderingModule();
    TextRenderingPrivate::Font& font = Produce<TextRenderingPrivate::Font>();
    font.Reset();
    font.SetFontSize(13);
    font.SetLineSpacing(16.0f);
    // Covers the printable ASCII characters, 32 to 126. All of them share one cell and an advance
    // of 8, so text positions can be worked out by multiplying.
    for (unsigned code = 32; code < 127; ++code)
    {
        TextRenderingPrivate::CharacterInfo info;
        info.index = code;
        info.vert = Rectf(0.0f, 0.0f, 8.0f, -13.0f);
        info.uv = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        info.width = 8.0f;
        font.GetCharacterRects().push_back(info);
    }
    // Has to follow the loop, so that the characters just added are included.
    font.CacheRects();
    GUIStyle label;
    label.m_Font = PPtr<Object>(font.GetInstanceID());
    label.m_Normal.m_TextColor = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    GUIContent text;
    // Ten characters of 8 pixels are 80 wide, but the rectangle runs from 10 to 40. Column 20 is
    // lit either way; column 60 lies past the edge and is lit only when the text may overflow.
    text.m_Text.InitFromCharPointer("MMMMMMMMMM");
    // Scans the whole height, so the check does not depend on the row in which the text is placed.
    const auto blueInColumn = [this](int x) {
        for (int y = 0; y < 64; ++y)
            if (Pixel(x, y)[2] > 128)
                return true;
        return false;
    };
    for (int clipping : {kClip, kOverflow})
    {
        SCOPED_TRACE(clipping);
        label.m_TextClipping = clipping;
        state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
        Clear();
        label.Draw(state, RectT<float>(10.0f, 20.0f, 30.0f, 20.0f), text, false, false, false, false);
        state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);
        EXPECT_TRUE(blueInColumn(20));
        EXPECT_EQ(clipping == kOverflow, blueInColumn(60));
    }
    // A selection backwards covers what it covers forwards; the cursor after the last character of
    // a text that fills its field stays one pixel inside.
    builtintex::GenerateBuiltinTextures(); // the white texture cursors and selections are drawn with
    ASSERT_NE(nullptr, builtintex::GetWhiteTexture());
    GUIContent four;
    four.m_Text.InitFromCharPointer("MMMM");
    const RectT<float> field(10.0f, 20.0f, 32.0f, 20.0f);
    label.m_TextClipping = kOverflow;
    // Lists, from left to right, the columns with at least one bright pixel in the given channel.
    // The rows come bottom up from GL, which makes no difference here because any row counts, and
    // the break enters a column just once.
    const auto columns = [this](int channel) {
        std::vector<unsigned char> frame((size_t)64 * m_Height * 4);
        glReadPixels(0, 0, 64, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        std::vector<int> lit;
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < m_Height; ++y)
                if (frame[((size_t)y * 64 + x) * 4 + channel] > 128)
                {
                    lit.push_back(x);
                    break;
                }
        return lit;
    };
    // The cursor is white and the selection red, so red shows where a selection lies and green
    // picks out the cursor.
    const ColorRGBAf cursor(1.0f, 1.0f, 1.0f, 1.0f), red(1.0f, 0.0f, 0.0f, 1.0f);
    std::vector<int> selections[2];
    const int ends[2][2] = {{1, 3}, {3, 1}};
    for (int i = 0; i < 2; ++i)
    {
        state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
        Clear();
        label.DrawTextSelection(state, field, four, ends[i][0], ends[i][1], cursor, red);
        state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);
        selections[i] = columns(0);
    }
    EXPECT_FALSE(selections[0].empty());
    EXPECT_EQ(selections[0], selections[1]);
    // The field starts at 10 and a character is 8 wide, so a selection from 1 to 3 goes from 10 +
    // 8 = 18 to 10 + 24 = 34, with column 34 itself lit.
    EXPECT_EQ(std::vector<int>({18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}), selections[0]);
    state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
    Clear();
    label.DrawTextSelection(state, field, four, 4, 4, cursor, red);
    state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);
    // Four characters end at 10 + 32 = 42, which is the first column past the field, so the cursor
    // is drawn at 41 instead.
    EXPECT_EQ(std::vector<int>({41}), columns(1));
    CleanupTextRenderingModule();

    Texture2D* clip = static_cast<Texture2D*>(GUIStyle::GetClipTexture());
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ("OrvexGUIClip", std::string(clip->GetName()));
    // The index is row times 16 plus column. Row 0, column 0 and row 15, column 7 belong to the
    // transparent frame, while row 1, column 1 is the first opaque texel.
    const UInt8* texels = clip->GetRawImageData();
    EXPECT_EQ(0, texels[0]);
    EXPECT_EQ(255, texels[1 * 16 + 1]);
    EXPECT_EQ(0, texels[15 * 16 + 7]);
}
} // namespace
