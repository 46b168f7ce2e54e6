// The canvas manager: the draw list's order, the dirty-renderer sets, the global z-test mode of
// each step, and the six frame slots it fills while the canvas class lives.
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Tests/Runtime/Graphics/ModeTakingScreenManager.h"
#include "Tests/Runtime/UI/CanvasTestFixture.h"

namespace
{
class CanvasManagerTest : public CanvasGLTest
{
  protected:
    void SetUp() override
    {
        CanvasGLTest::SetUp();
        InitModeTakingScreenManager();
        GetScreenManager().SetResolutionImmediate(64, 64, false, 0);
    }
    void TearDown() override
    {
        CanvasGLTest::TearDown();
        ReleaseScreenManager();
    }
    static UI::Canvas& NewOverlay(const char* name, int order)
    {
        UI::Canvas& canvas = NewCanvas(name);
        canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        canvas.SetSortingOrder((SInt16)order);
        return canvas;
    }
    static float ZTestMode()
    {
        Glintwork::FastPropertyName name;
        name.Init("orvex_GUIZTestMode");
        const float* value = Glintwork::g_SharedPassContext->m_Properties.FindFloat(name);
        return value != nullptr ? *value : -1.0f;
    }
};

// Each canvas enters at its place: -3 first, the second 5 after the first; an unlisted canvas's
// render order is the list's size. The sort keeps render modes apart (a strict weak order).
TEST_F(CanvasManagerTest, OverlaysEnterBeforeTheFirstGreaterOrderAndTheSortGroupsRenderModes)
{
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    ASSERT_TRUE(manager.GetCanvases().empty());
    UI::Canvas& first = NewCanvas("First");
    first.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    first.SetSortingOrder(5);
    // Re-entering puts it at its sorted place.
    manager.RemoveCanvas(&first);
    manager.AddCanvas(&first);
    UI::Canvas& minus = NewOverlay("Minus", -3);
    manager.RemoveCanvas(&minus);
    manager.AddCanvas(&minus);
    UI::Canvas& second = NewOverlay("Second", 5);
    manager.RemoveCanvas(&second);
    manager.AddCanvas(&second);
    const std::vector<UI::Canvas*> expected = {&minus, &first, &second};
    EXPECT_EQ(expected, manager.GetCanvases());
    EXPECT_EQ(1, manager.GetRenderOrder(&first));

    UI::Canvas& world = NewCanvas("World");
    manager.RemoveCanvas(&world);
    EXPECT_EQ(3, manager.GetRenderOrder(&world));
    manager.AddCanvas(&world);
    manager.RemoveCanvas(&minus);
    manager.AddCanvas(&minus);
    manager.SortList();
    const std::vector<UI::Canvas*> sorted = {&minus, &first, &second, &world};
    EXPECT_EQ(sorted, manager.GetCanvases());
    EXPECT_FALSE(UI::CompareFunc(&world, &world));
    EXPECT_TRUE(UI::CompareFunc(&second, &world));
    EXPECT_FALSE(UI::CompareFunc(&world, &second));
}

// Removing a canvas drops its pending set: its renderers synchronise again only when flagged anew.
TEST_F(CanvasManagerTest, RemovingACanvasDropsItsDirtyRenderers)
{
    UI::Canvas& canvas = NewOverlay("Canvas", 0);
    UI::CanvasRenderer& renderer = NewElement("Element", TransformOf(canvas));
    canvas.UpdateBatch();
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    manager.RemoveCanvas(&canvas);
    manager.UpdateDirtyRenderers(&canvas);
    EXPECT_EQ(0x040, renderer.GetDirtyBits());
    renderer.DirtySyncTypeFlag(0x040);
    manager.UpdateDirtyRenderers(&canvas);
    EXPECT_EQ(0, renderer.GetDirtyBits());
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), canvas.GetCanvasData().instructions[0].color);
}

// The six slots forward to the manager: 0x3c and 0x40 queue with the z-test mode 4, 0x44 draws the
// overlays with 8, 0x48 fits the roots to the screen, 0x50 finds no managed hook here and does
// nothing; the class's cleanup clears them.
TEST_F(CanvasManagerTest, TheFrameSlotsForwardToTheManagerWhileTheCanvasClassLives)
{
    PlayerLookCallbacks::Callback* slots = &gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry;
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(nullptr, slots[i]) << i;
    gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry();
    EXPECT_EQ(4.0f, ZTestMode());
    gPlayerLoopCallbacks.CanvasManagerRenderOverlays();
    EXPECT_EQ(8.0f, ZTestMode());
    gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry();
    EXPECT_EQ(4.0f, ZTestMode());

    UI::Canvas& canvas = NewOverlay("Canvas", 0);
    UI::RectTransform& rect = *canvas.GetGameObject().QueryComponent<UI::RectTransform>();
    GetScreenManager().SetResolutionImmediate(100, 50, false, 0);
    gPlayerLoopCallbacks.UpdateCanvasRectTransform();
    EXPECT_EQ(Vector2f(100, 50), rect.GetSizeDelta());
    gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera();
    gPlayerLoopCallbacks.WillRenderCanvases();

    UI::CleanupCanvasManager();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nullptr, slots[i]) << i;
    EXPECT_EQ(nullptr, UI::GetCanvasManager());
    UI::InitializeCanvasManager();
    EXPECT_NE(nullptr, UI::GetCanvasManager());
}
} // namespace
