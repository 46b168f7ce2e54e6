// Textured GUI rectangles drawn on the OpenGL device and read back: snapping, borders, source
// rectangles, tints and the GUI texture element.
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/Camera/RenderLayers/GUIElementsGLFixture.h"

namespace
{
// Adds a pixel-space projection for direct DrawGUITexture calls and a way to measure how wide a
// drawn row is.
class GUITextureTest : public GUIElementsGLTest
{
  protected:
    // The GUI's pixel space: y from the top.
    void LoadGUIMatrix()
    {
        GfxDevice& device = GetGfxDevice();
        Matrix4x4f ortho;
        // Bottom is the height and top is 0, which turns y downwards. Needs the target's size, so
        // call it after MakeTarget. Pixel() still counts from the bottom: y in GUI space is row
        // height - 1 - y.
        ortho.SetOrtho(0.0f, (float)m_Width, (float)m_Height, 0.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
    }
    // The first and one-past-last columns of row y (from the bottom) that are not black.
    std::pair<int, int> LitSpan(int y)
    {
        std::vector<unsigned char> row((size_t)m_Width * 4);
        glReadPixels(0, y, m_Width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        int first = -1, last = -1;
        for (int x = 0; x < m_Width; ++x)
            if (row[x * 4] != 0 || row[x * 4 + 1] != 0 || row[x * 4 + 2] != 0)
            {
                if (first < 0)
                    first = x;
                last = x + 1;
            }
        return {first, last};
    }
    // The neutral tint: doubled, 128 comes to about full intensity, so textures keep their own
    // colours.
    const ColorRGBA32 kHalf = ColorRGBA32(128, 128, 128, 128);
};

TEST_F(GUITextureTest, ANullTextureIsReportedAndDrawsNothing)
{
    MakeTarget(64, 64);
    LoadGUIMatrix();
    // Must precede the draw, as the test reads the message from s_Errors.
    CaptureErrors();
    DrawGUITexture(Rectf(0, 0, 64, 64), nullptr, kHalf, nullptr);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("DrawGUITexture: texture is null", s_Errors[0]);
    EXPECT_EQ(RGB(0, 0, 0), Pixel(32, 32));
    EXPECT_NE(nullptr, GetGUI2DMaterial());
}

TEST_F(GUITextureTest, EdgesSnapToWholePixelsAtHalves)
{
    MakeTarget(64, 64);
    LoadGUIMatrix();
    Texture2D& white = NewTexture(4, 4, ColorRGBA32(255, 255, 255, 255));
    // x -0.5 snaps to 0 and x + width 10.4 to 10; from 20.4 (20) to 30.6 (31).
    DrawGUITexture(Rectf(-0.5f, 0, 10.9f, 8), &white, kHalf, nullptr);
    // Each edge is snapped by itself: rounding the width of 10.9 to 11 would light columns 0 to 10
    // instead of 0 to 9. Row 60 from the bottom is y 3, inside the 8-pixel height.
    EXPECT_EQ(std::make_pair(0, 10), LitSpan(60));
    glClear(GL_COLOR_BUFFER_BIT);
    DrawGUITexture(Rectf(20.4f, 0, 10.2f, 8), &white, kHalf, nullptr);
    // Here the snapped edges are 11 apart although the width is 10.2.
    EXPECT_EQ(std::make_pair(20, 31), LitSpan(60));
    // -0.6 snaps to -1: the rectangle one pixel narrower on screen.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawGUITexture(Rectf(-0.6f, 0, 8.6f, 8), &white, kHalf, nullptr);
    // Column -1 is off the target, so this shows the same span as the next draw, whose left edge
    // snaps to 0.
    EXPECT_EQ(std::make_pair(0, 8), LitSpan(60));
    glClear(GL_COLOR_BUFFER_BIT);
    DrawGUITexture(Rectf(-0.4f, 0, 8.4f, 8), &white, kHalf, nullptr);
    EXPECT_EQ(std::make_pair(0, 8), LitSpan(60));
}

TEST_F(GUITextureTest, BordersKeepTheCornersAtTheirPixelSize)
{
    MakeTarget(800, 600);
    LoadGUIMatrix();
    // A 64² texture: its 10-texel frame red, the inside green.
    Texture2D& framed = NewTexture(64, 64,
                                   [](int x, int y)
                                   {
                                       // Texels 0 to 9 and 54 to 63 on both axes make up the
                                       // frame, matching the borders of 10 passed below.
                                       const bool frame = x < 10 || y < 10 || x >= 54 || y >= 54;
                                       return frame ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 255, 0, 255);
                                   });
    DrawGUITexture(Rectf(100, 100, 200, 100), &framed, 10, 10, 10, 10, kHalf, nullptr);
    // Screen y 100..199 from the top is rows 500..401 from the bottom. Corners 10 x 10 red.
    EXPECT_EQ(RGB(255, 0, 0), Pixel(100, 499));
    // The last pixel of the top left corner; one step further in on both axes is already green, so
    // the corner is drawn at one texel per pixel.
    EXPECT_EQ(RGB(255, 0, 0), Pixel(109, 490));
    EXPECT_EQ(RGB(0, 255, 0), Pixel(110, 489));
    EXPECT_EQ(RGB(255, 0, 0), Pixel(290, 401));
    // The right border starts at x 290 and the bottom one at y 190. This pixel is x 289, y 188,
    // just inside both.
    EXPECT_EQ(RGB(0, 255, 0), Pixel(289, 411));
    // The stretched centre and the outside.
    EXPECT_EQ(RGB(0, 255, 0), Pixel(200, 450));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(99, 450));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(300, 450));
    // Without borders the red frame stretches: 10/64 of 200 is 31 pixels.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawGUITexture(Rectf(100, 100, 200, 100), &framed, kHalf, nullptr);
    // Pixel 125 samples texel 25.5 / 200 * 64 = 8, still in the frame; pixel 135 samples texel 11,
    // past it.
    EXPECT_EQ(RGB(255, 0, 0), Pixel(125, 450));
    EXPECT_EQ(RGB(0, 255, 0), Pixel(135, 450));
}

TEST_F(GUITextureTest, ASourceRectangleDrawsItsPartWithTheBottomAtTheBottom)
{
    MakeTarget(64, 64);
    LoadGUIMatrix();
    // Left half red, right half blue; bottom row (v 0) white.
    Texture2D& halves = NewTexture(4, 4,
                                   [](int x, int y)
                                   {
                                       if (y == 0)
                                           return ColorRGBA32(255, 255, 255, 255);
                                       return x < 2 ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 0, 255, 255);
                                   });
    // The source takes u 0.5 to 1, the blue half, over the full height of the texture.
    DrawGUITexture(Rectf(0, 0, 32, 32), &halves, Rectf(0.5f, 0, 0.5f, 1), 0, 0, 0, 0, kHalf, nullptr);
    // Without the source rectangle, x 4 would sample the first texel column and be red.
    EXPECT_EQ(RGB(0, 0, 255), Pixel(4, 60));
    EXPECT_EQ(RGB(0, 0, 255), Pixel(28, 60));
    // The screen rectangle's bottom (rows 32..39 from the bottom) carries v 0.
    EXPECT_EQ(RGB(255, 255, 255), Pixel(16, 33));
}

TEST_F(GUITextureTest, TintsAreDoubledAndSwizzledWhenTheDeviceAsks)
{
    MakeTarget(64, 64);
    LoadGUIMatrix();
    Texture2D& grey = NewTexture(2, 2, ColorRGBA32(128, 128, 128, 255));
    const ColorRGBA32 orange(255, 128, 0, 255);
    DrawGUITexture(Rectf(0, 0, 64, 64), &grey, orange, nullptr);
    const std::vector<unsigned char> plain = Pixel(32, 32);
    // Texture times tint, doubled: red is 128 * 255 * 2 / 255 = 256, held at 255; green is 128 *
    // 128 * 2 / 255, about 128. The tolerances allow for rounding.
    EXPECT_NEAR(255, plain[0], 1);
    EXPECT_NEAR(128, plain[1], 2);
    EXPECT_EQ(0, plain[2]);
    // Red and blue exchanged in the vertex: written 0, 128, 255.
    const bool saved = gGraphicsCaps.needsToSwizzleVertexColors;
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    glClear(GL_COLOR_BUFFER_BIT);
    DrawGUITexture(Rectf(0, 0, 64, 64), &grey, orange, nullptr);
    // The capability is global, so it is put back right after the draw, before any check.
    gGraphicsCaps.needsToSwizzleVertexColors = saved;
    const std::vector<unsigned char> swizzled = Pixel(32, 32);
    EXPECT_EQ(0, swizzled[0]);
    EXPECT_NEAR(128, swizzled[1], 2);
    EXPECT_NEAR(255, swizzled[2], 1);
}

TEST_F(GUITextureTest, AnElementCentresItsInsetAtItsPosition)
{
    MakeTarget(800, 600);
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    Texture2D& white = NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255));
    GUITexture& element = NewGUITexture(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0), &white, Rectf(-32, -32, 64, 64));
    const Rectf rect = element.GetScreenRect(camera.GetCameraRect(true));
    // With a scale of 0 the inset alone gives the size: x is 0.5 * 800 - 32 = 368 and y is 0.5 *
    // 600 - 32 = 268.
    EXPECT_EQ(Rectf(368, 268, 64, 64), rect);
    element.RenderGUIElement(camera.GetCameraRect(true));
    // y up: rows 268..331 from the bottom.
    EXPECT_EQ(RGB(255, 255, 255), Pixel(368, 268));
    // The last lit pixel is 368 + 64 - 1 = 431 across and 268 + 64 - 1 = 331 up; the checks below
    // step just outside.
    EXPECT_EQ(RGB(255, 255, 255), Pixel(431, 331));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(367, 300));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(432, 300));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(400, 332));
}

TEST_F(GUITextureTest, AnElementWithoutATextureDrawsNothingAndKeepsNoSheet)
{
    MakeTarget(64, 64);
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    // A scale of 1 spans the camera's whole rectangle, so the black pixel is due to the missing
    // texture and not to an empty area.
    GUITexture& element = NewGUITexture(Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), nullptr, Rectf(0, 0, 0, 0));
    EXPECT_EQ(nullptr, element.GetPropertySheet());
    element.RenderGUIElement(camera.GetCameraRect(true));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(32, 32));
}

// Pins the byte layout that stored elements rely on: reordering or resizing a field moves the
// offsets below. Nothing is drawn, so no target is made.
TEST_F(GUITextureTest, TheElementsStoredFieldsFollowTheBehaviour)
{
    Orvex::GameObject& go = CreateGameObject("Element", "Transform", "GUITexture", nullptr);
    GUITexture& element = static_cast<GUITexture&>(go.GetComponentAtIndex(1));
    element.Reset();
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), element.GetColor());
    element.SetBorders(1, 2, 3, 4);
    element.SetPixelInset(Rectf(5, 6, 7, 8));
    dynamic_array<UInt8, 16> bytes;
    WriteObjectToVector(element, &bytes);
    // m_GameObject (12), m_Enabled (1, aligned to 4), then 60 bytes of the element's own.
    ASSERT_EQ(16u + 60u, bytes.size());
    // Skips the 16 bytes that come before the element's own fields. From here the colour is at 12,
    // the inset at 28 and the borders at 44, 16 bytes each, which ends at 60.
    const UInt8* own = bytes.data() + 16;
    float color[4];
    // Copied out rather than read through a cast pointer, which keeps the access free of alignment
    // and aliasing rules.
    memcpy(color, own + 12, sizeof(color));
    EXPECT_EQ(0.5f, color[0]);
    EXPECT_EQ(0.5f, color[3]);
    float inset[4];
    memcpy(inset, own + 28, sizeof(inset));
    // The first and last values show that x comes first and height last.
    EXPECT_EQ(5.0f, inset[0]);
    EXPECT_EQ(8.0f, inset[3]);
    int borders[4];
    memcpy(borders, own + 44, sizeof(borders));
    EXPECT_EQ(1, borders[0]);
    EXPECT_EQ(4, borders[3]);
}
} // namespace
