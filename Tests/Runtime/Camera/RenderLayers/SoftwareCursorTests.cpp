// The software cursor drawn over the OpenGL device at the mouse position.
#include "PlatformDependent/Common/Cursor.h"
#include "Runtime/Camera/RenderLayers/SoftwareCursor.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerServices.h"

#include <cstring>
#include "Tests/Runtime/Camera/RenderLayers/GUIElementsGLFixture.h"

namespace
{
class SoftwareCursorTest : public GUIElementsGLTest
{
  protected:
    void SetUp() override
    {
        GUIElementsGLTest::SetUp();
        // The size matters to LitBounds, which scans m_Width by m_Height pixels, and every
        // expected rectangle has to fit inside it.
        MakeTarget(200, 100);
        m_Input = &Produce<InputManager>();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
    }
    void TearDown() override
    {
        // A cursor set by one test would stay set for the next, so it is dropped here, while the
        // fixture that made its texture is still up.
        Cursors::CleanupCursors();
        GUIElementsGLTest::TearDown();
    }
    // The lit rectangle's columns and rows (from the bottom), one past the last.
    Rectf LitBounds()
    {
        std::vector<unsigned char> pixels = gltest::ReadPixels(m_Width, m_Height);
        // The bounds start inside out, so the first lit pixel sets all four. Only the red byte is
        // tested, which is enough for a white cursor.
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
        // x1 still at -1 means that no pixel was lit, and the empty rectangle stands for that.
        return x1 < 0 ? Rectf() : Rectf((float)x0, (float)y0, (float)(x1 - x0), (float)(y1 - y0));
    }
    InputManager* m_Input = nullptr;
};

TEST_F(SoftwareCursorTest, TheCursorHangsDownFromTheMouseLessItsHotspot)
{
    Texture2D& white = NewTexture(32, 32, ColorRGBA32(255, 255, 255, 255));
    Cursors::SetCursor(&white, Vector2f(0, 0), kForceSoftwareCursor);
    ASSERT_EQ(&white, Cursors::GetSoftwareCursor());
    // The fractions check the snapping to whole pixels: (100.7, 50.2) draws as (100, 50), so the
    // rows run from 50 - 32 = 18.
    m_Input->SetMousePosition(Vector2f(100.7f, 50.2f));
    const Matrix4x4f projection = GetGfxDevice().GetProjectionMatrix();
    const auto same = [](const Matrix4x4f& a, const Matrix4x4f& b)
    { return memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0; };
    Cursors::RenderSoftwareCursor();
    // x 100..131, the top edge at 50, 32 pixels down.
    EXPECT_EQ(Rectf(100, 18, 32, 32), LitBounds());
    EXPECT_TRUE(same(projection, GetGfxDevice().GetProjectionMatrix()));
    // A hotspot of (16, 16) puts that pixel under the mouse: 16 left and 16 up.
    glClear(GL_COLOR_BUFFER_BIT);
    // The left edge moves to 100 - 16 = 84 and the top edge to 50 + 16 = 66, so the lowest row is
    // 66 - 32 = 34.
    Cursors::SetCursor(&white, Vector2f(16, 16), kForceSoftwareCursor);
    Cursors::RenderSoftwareCursor();
    EXPECT_EQ(Rectf(84, 34, 32, 32), LitBounds());
    // The player's render step draws it through its slot.
    Cursors::InstallSoftwareCursorRendering();
    EXPECT_EQ(&Cursors::RenderSoftwareCursor, g_RenderSoftwareCursor);
}

TEST_F(SoftwareCursorTest, NoSoftwareCursorDrawsNothing)
{
    m_Input->SetMousePosition(Vector2f(100, 50));
    Cursors::RenderSoftwareCursor();
    EXPECT_EQ(Rectf(), LitBounds());
    Texture2D& white = NewTexture(32, 32, ColorRGBA32(255, 255, 255, 255));
    // The same texture that draws in the test above must leave the target dark in this mode.
    Cursors::SetCursor(&white, Vector2f(0, 0), kAutoHardwareCursor);
    Cursors::RenderSoftwareCursor();
    EXPECT_EQ(Rectf(), LitBounds());
}
} // namespace
