// The GUI layer over the OpenGL device: pending adds and removes, draw order by z, culling-mask
// layers and hit tests.
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Tests/Runtime/Camera/RenderLayers/GUIElementsGLFixture.h"

namespace
{
class GUILayerTest : public GUIElementsGLTest
{
  protected:
    // An 800 x 600 target and a camera over it with a GUI layer.
    void SetUp() override
    {
        GUIElementsGLTest::SetUp();
        MakeTarget(800, 600);
        Orvex::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
        m_Camera = &static_cast<Camera&>(go.GetComponentAtIndex(1));
        m_Layer = &static_cast<GUILayer&>(go.GetComponentAtIndex(2));
    }
    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
};

TEST_F(GUILayerTest, LargerZDrawsLaterAndWinsTheHitTest)
{
    Texture2D& red = NewTexture(2, 2, ColorRGBA32(255, 0, 0, 255));
    Texture2D& blue = NewTexture(2, 2, ColorRGBA32(0, 0, 255, 255));
    // Made in this order, the front one has the lower instance ID: set order is not draw order.
    GUITexture& front =
        NewGUITexture(Vector3f(0.5f, 0.5f, 2), Vector3f(0, 0, 0), &blue, Rectf(-32, -32, 64, 64));
    GUITexture& back =
        NewGUITexture(Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, 0), &red, Rectf(-16, -16, 64, 64));
    m_Layer->RenderGUILayer();
    EXPECT_EQ(RGB(0, 0, 255), Pixel(400, 300));
    EXPECT_EQ(RGB(255, 0, 0), Pixel(440, 340));
    EXPECT_EQ(&front, m_Layer->HitTest(Vector2f(400, 300)));
    EXPECT_EQ(&back, m_Layer->HitTest(Vector2f(440, 340)));
    // Half-open rectangles: the front one spans x 368..431.
    EXPECT_EQ(&front, m_Layer->HitTest(Vector2f(368, 268)));
    EXPECT_EQ(nullptr, m_Layer->HitTest(Vector2f(367.5f, 270)));
    EXPECT_EQ(nullptr, m_Layer->HitTest(Vector2f(460, 330)));
    // Outside the viewport.
    EXPECT_EQ(nullptr, m_Layer->HitTest(Vector2f(-1, 300)));
    EXPECT_EQ(nullptr, m_Layer->HitTest(Vector2f(800, 300)));
}

TEST_F(GUILayerTest, IDsInTheSetThatAreNoElementsAreSkipped)
{
    Texture2D& white = NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255));
    GUITexture& element =
        NewGUITexture(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0), &white, Rectf(-32, -32, 64, 64));
    m_Layer->RenderGUILayer();
    // On both sides of the element in ID order: an object of another class and an ID with no object.
    GUILayer::ms_GUIElements->elements.insert(white.GetInstanceID());
    GUILayer::ms_GUIElements->elements.insert(0x7ffffff0);
    glClear(GL_COLOR_BUFFER_BIT);
    m_Layer->RenderGUILayer();
    EXPECT_EQ(RGB(255, 255, 255), Pixel(400, 300));
    EXPECT_EQ(&element, m_Layer->HitTest(Vector2f(400, 300)));
}

TEST_F(GUILayerTest, AnElementOnLayerTwoIsDrawnButNeverHit)
{
    Texture2D& white = NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255));
    GUITexture& element =
        NewGUITexture(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0), &white, Rectf(-32, -32, 64, 64));
    element.GetGameObject().SetLayer(2);
    m_Layer->RenderGUILayer();
    EXPECT_EQ(RGB(255, 255, 255), Pixel(400, 300));
    EXPECT_EQ(nullptr, m_Layer->HitTest(Vector2f(400, 300)));
    // A layer the camera does not see is neither drawn nor hit.
    element.GetGameObject().SetLayer(5);
    m_Camera->SetCullingMask(~(1u << 5));
    glClear(GL_COLOR_BUFFER_BIT);
    m_Layer->RenderGUILayer();
    EXPECT_EQ(RGB(0, 0, 0), Pixel(400, 300));
    EXPECT_EQ(nullptr, m_Layer->HitTest(Vector2f(400, 300)));
}

TEST_F(GUILayerTest, EnablingAndDisablingTakeEffectWhenALayerNextDraws)
{
    Texture2D& white = NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255));
    GUITexture& element =
        NewGUITexture(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0), &white, Rectf(-32, -32, 64, 64));
    // Not yet applied: the hit test walks the set as it is.
    EXPECT_EQ(nullptr, m_Layer->HitTest(Vector2f(400, 300)));
    m_Layer->RenderGUILayer();
    EXPECT_EQ(&element, m_Layer->HitTest(Vector2f(400, 300)));
    element.SetEnabled(false);
    EXPECT_EQ(&element, m_Layer->HitTest(Vector2f(400, 300)));
    glClear(GL_COLOR_BUFFER_BIT);
    m_Layer->RenderGUILayer();
    EXPECT_EQ(RGB(0, 0, 0), Pixel(400, 300));
    EXPECT_EQ(nullptr, m_Layer->HitTest(Vector2f(400, 300)));
    // Destroyed elements leave the set too.
    element.SetEnabled(true);
    DestroyObjectHighLevel(&element.GetGameObject(), true);
    m_Layer->RenderGUILayer();
    EXPECT_TRUE(GUILayer::ms_GUIElements->elements.empty());
}

TEST_F(GUILayerTest, TheCameraDrawsItsEnabledLayerAfterTheScene)
{
    Texture2D& white = NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255));
    NewGUITexture(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0), &white, Rectf(-32, -32, 64, 64));
    m_Camera->SetClearFlags(Camera::kSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    m_Camera->Render();
    EXPECT_EQ(RGB(255, 255, 255), Pixel(400, 300));
    m_Layer->SetEnabled(false);
    m_Camera->Render();
    EXPECT_EQ(RGB(0, 0, 0), Pixel(400, 300));
}
} // namespace
