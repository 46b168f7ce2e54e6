// The canvas component: its stored form, its settings on root and nested canvases, the rect
// transform it drives for the screen and the camera, the store rebuild with masks and nested
// canvases, the sorting key of queued geometry, and overlays drawn on the device.
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Graphics/ModeTakingScreenManager.h"
#include "Tests/Runtime/UI/CanvasTestFixture.h"

#include <cmath>

namespace
{
class CanvasTest : public CanvasScreenTest
{
  protected:
    void SetUp() override
    {
        CanvasScreenTest::SetUp();
        SetScreen(64, 64);
    }
    static UI::RectTransform& RectOf(UI::Canvas& canvas)
    {
        return *canvas.GetGameObject().QueryComponent<UI::RectTransform>();
    }
};

TEST_F(CanvasTest, StoresVersionTwoWithTheCameraReferenceTheBoolsAlignedAndASixteenBitOrder)
{
    UI::Canvas& canvas = NewCanvas("Canvas");
    canvas.SetSortingOrder(-2);
    dynamic_array<UInt8, 16> bytes;
    WriteObjectToVector(canvas, &bytes);
    // The behaviour's 16 bytes, the mode 4, the camera 12, the distance 4, four bools 4, the layer 4
    // and the order 2.
    ASSERT_EQ(16u + 30u, bytes.size());
    SInt16 order = 0;
    memcpy(&order, bytes.data() + 44, 2);
    EXPECT_EQ(-2, order);
    int mode = 0;
    memcpy(&mode, bytes.data() + 16, 4);
    EXPECT_EQ(UI::Canvas::kWorldSpace, mode);
}

TEST_F(CanvasTest, ANewCanvasIsInWorldSpaceAndACameraCanvasWithoutACameraCountsAsAnOverlay)
{
    UI::Canvas& canvas = NewCanvas("Canvas");
    EXPECT_EQ(UI::Canvas::kWorldSpace, canvas.GetRenderMode());
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    EXPECT_EQ(UI::Canvas::kScreenSpaceOverlay, canvas.GetRenderMode());
    canvas.SetCamera(PPtr<Camera>(&NewCamera(Vector3f(0, 0, 0))));
    EXPECT_EQ(UI::Canvas::kScreenSpaceCamera, canvas.GetRenderMode());
}

// Root-only settings set on a nested canvas change the root; pixel perfection follows the
// parent only while the override flag is set.
TEST_F(CanvasTest, ANestedCanvasForwardsRootSettingsAndTakesItsParentsPixelPerfectionWhenOverriding)
{
    UI::Canvas& root = NewCanvas("Root");
    UI::Canvas& nested = NewCanvas("Nested", &TransformOf(root));
    ASSERT_EQ(&root, nested.GetParentCanvas());
    EXPECT_TRUE(root.NestedCanvasListContains(&nested));
    nested.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    nested.SetScaleFactor(3.0f);
    nested.SetReferencePixelsPerUnit(50.0f);
    EXPECT_EQ(UI::Canvas::kScreenSpaceOverlay, root.GetStoredRenderMode());
    EXPECT_EQ(UI::Canvas::kWorldSpace, nested.GetStoredRenderMode());
    EXPECT_EQ(3.0f, root.GetScaleFactor());
    EXPECT_EQ(50.0f, nested.GetReferencePixelsPerUnit());
    root.SetPixelPerfect(true);
    EXPECT_FALSE(nested.GetPixelPerfect());
    nested.SetOverridePixelPerfect(true);
    EXPECT_TRUE(nested.GetPixelPerfect());
    // Overriding the sorting moves it from the parent's list to the manager's.
    nested.SetOverrideSorting(true);
    EXPECT_FALSE(root.NestedCanvasListContains(&nested));
    EXPECT_EQ(1, UI::GetCanvasManager()->GetRenderOrder(&nested));
    EXPECT_EQ(&nested, nested.GetOrderOverrideCanvas());
}

TEST_F(CanvasTest, AnOverlayRootCoversTheScreenInUnitsOfItsScaleFactor)
{
    SetScreen(1024, 768);
    UI::Canvas& canvas = NewCanvas("Canvas");
    UI::RectTransform& rect = RectOf(canvas);
    rect.SetLocalRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.9238795f));
    canvas.SetScaleFactor(2.0f);
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    EXPECT_EQ(Vector2f(0, 0), rect.GetAnchorMin());
    EXPECT_EQ(Vector2f(0, 0), rect.GetAnchorMax());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetPivot());
    EXPECT_EQ(Vector2f(512, 384), rect.GetSizeDelta());
    EXPECT_EQ(Vector3f(2, 2, 2), rect.GetLocalScale());
    EXPECT_EQ(Vector2f(512, 384), rect.GetAnchoredPosition());
    const Quaternionf q = rect.GetRotation();
    EXPECT_EQ(1.0f, q.w);
    EXPECT_EQ(&canvas, rect.GetDrivenByObject());
    EXPECT_EQ(Rectf(0, 0, 1024, 768), canvas.GetPixelRect());
    // Back in the world the canvas lets the rect transform go.
    canvas.SetRenderMode(UI::Canvas::kWorldSpace);
    EXPECT_EQ(nullptr, rect.GetDrivenByObject());
}

// 2 x 100 x tan(30 degrees) / 768 per unit, the canvas 100 in front of the camera.
TEST_F(CanvasTest, ACameraRootStandsItsPlaneDistanceBeforeTheCameraScaledToItsView)
{
    SetScreen(1024, 768);
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    camera.SetFov(60.0f);
    UI::Canvas& canvas = NewCanvas("Canvas");
    canvas.SetCamera(PPtr<Camera>(&camera));
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    UI::RectTransform& rect = RectOf(canvas);
    EXPECT_NEAR(0.1504, rect.GetLocalScale().x, 1e-4);
    EXPECT_FLOAT_EQ(2.0 * 100.0 * std::tan(M_PI / 6.0) / 768.0, rect.GetLocalScale().x);
    EXPECT_EQ(Vector2f(1024, 768), rect.GetSizeDelta());
    const Vector3f position = rect.GetPosition();
    EXPECT_FLOAT_EQ(103.0f, position.z);
    EXPECT_FLOAT_EQ(1.0f, position.x);
}

// Masks enter the store before their contents and leave in reverse order after them; a nested
// canvas gets one placeholder where its first renderer comes.
TEST_F(CanvasTest, TheStoreRebuildNestsMasksAndPlacesNestedCanvases)
{
    UI::Canvas& canvas = NewCanvas("Canvas");
    Orvex::Material& material = NewUIMaterial();
    UI::CanvasRenderer& outer = NewElement("Outer", TransformOf(canvas));
    UI::CanvasRenderer& inner = NewElement("Inner", TransformOf(outer));
    UI::CanvasRenderer& content = NewElement("Content", TransformOf(inner));
    UI::Canvas& nested = NewCanvas("Nested", &TransformOf(canvas));
    UI::CanvasRenderer& nestedElement = NewElement("Nested Element", TransformOf(nested));
    for (UI::CanvasRenderer* r : {&outer, &inner, &content, &nestedElement})
    {
        SetQuad(*r, 0, 0, 10, 10, ColorRGBA32(255, 255, 255, 255));
        r->SetMaterial(&material, nullptr);
    }
    outer.SetIsMask(true);
    inner.SetIsMask(true);
    canvas.UpdateBatch();
    const dynamic_array<UI::UIInstruction>& store = canvas.GetCanvasData().instructions;
    ASSERT_EQ(6u, store.size());
    const int modes[6] = {1, 1, 0, 2, 2, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(modes[i], store[(size_t)i].maskMode) << i;
    EXPECT_TRUE(store[5].nestedCanvas);
    EXPECT_EQ(inner.GetUnmaskHandle().instructionIndex, 3);
    EXPECT_EQ(outer.GetUnmaskHandle().instructionIndex, 4);
    EXPECT_EQ(outer.GetMaskMaterialID(), store[0].materialID);
    EXPECT_EQ(outer.GetUnmaskMaterialID(), store[4].materialID);
    // The nested renderer belongs to its own canvas's store and is numbered after the masks.
    nested.UpdateBatch();
    EXPECT_EQ(0, nestedElement.GetRelativeDepth());
    EXPECT_EQ(5, nestedElement.GetAbsoluteDepth());
    EXPECT_EQ(0.0f, nested.GetNestedOrderIndex());
}

// ((layer value + 32768) << 16) | (order + 32768), for each sub-mesh queued for the cameras.
TEST_F(CanvasTest, QueuedGeometryCarriesTheSortingKeyOfItsOrderCanvas)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    Orvex::Material& material = NewUIMaterial();
    for (int order : {0, -1})
    {
        UI::Canvas& canvas = NewCanvas("World");
        canvas.SetSortingOrder((SInt16)order);
        UI::CanvasRenderer& element = NewElement("Element", TransformOf(canvas));
        SetQuad(element, 0, 0, 1, 1, ColorRGBA32(255, 255, 255, 255));
        element.SetMaterial(&material, &NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255)));
        UInt16 counter = 0;
        canvas.EmitWorldGeometry(&camera, counter, false);
        EXPECT_EQ(1, counter);
        IntermediateRenderers& queued = camera.GetIntermediateRenderers();
        ASSERT_EQ(1, queued.GetRendererCount());
        BaseRenderer* renderer = queued.GetSceneNodes()[0].renderer;
        EXPECT_EQ(0x80008000u + (UInt32)order, renderer->GetSortingKey()) << order;
        EXPECT_EQ(material.GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
        ASSERT_NE(nullptr, renderer->GetCustomProperties());
        queued.Clear(0);
        DestroyObjectHighLevel(&canvas.GetGameObject(), true);
    }
}

// A (green texture), B (over A, red, another texture), C (apart, A's texture): drawn as two runs,
// B over A; a canvas of alpha 0 draws nothing of its own but its nested canvas still draws.
TEST_F(CanvasTest, OverlaysDrawTheirRunsInDepthOrderAndAnInvisibleCanvasStillDrawsItsNestedOnes)
{
    MakeTarget(64, 64);
    UI::Canvas& canvas = NewCanvas("Canvas");
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    Orvex::Material& material = NewUIMaterial();
    Texture2D& green = NewTexture(2, 2, ColorRGBA32(0, 200, 0, 255));
    Texture2D& white = NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255));
    struct Element
    {
        const char* name;
        float x0, y0, x1, y1;
        ColorRGBA32 colour;
        Texture2D* texture;
    };
    const Element elements[] = {{"A", 4, 4, 24, 24, ColorRGBA32(255, 255, 255, 255), &green},
                                {"B", 14, 14, 34, 34, ColorRGBA32(255, 0, 0, 255), &white},
                                {"C", 40, 4, 60, 24, ColorRGBA32(255, 255, 255, 255), &green}};
    for (const Element& e : elements)
    {
        UI::CanvasRenderer& r = NewElement(e.name, TransformOf(canvas));
        // The canvas's centre is the screen's; the quads are given from its lower left.
        SetQuad(r, e.x0 - 32, e.y0 - 32, e.x1 - 32, e.y1 - 32, e.colour);
        r.SetMaterial(&material, e.texture);
    }
    UI::GetCanvasManager()->RenderOverlays();
    ASSERT_EQ(2u, canvas.GetBatchOutputs()[0].materials.size());
    EXPECT_EQ(RGB(0, 200, 0), Pixel(8, 8));
    EXPECT_EQ(RGB(255, 0, 0), Pixel(20, 20));
    EXPECT_EQ(RGB(0, 200, 0), Pixel(50, 10));
    EXPECT_EQ(RGB(0, 0, 0), Pixel(50, 50));

    // The faded canvas draws nothing of its own; its nested canvas, whose group ignores the
    // parents', still draws in its place.
    DestroyObjectHighLevel(&canvas.GetGameObject(), true);
    glClear(GL_COLOR_BUFFER_BIT);
    Orvex::GameObject& faded = CreateGameObject("Faded", "RectTransform", "Canvas", "CanvasGroup", nullptr);
    UI::Canvas& fadedCanvas = *faded.QueryComponent<UI::Canvas>();
    fadedCanvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    faded.QueryComponent<UI::CanvasGroup>()->SetAlpha(0.0f);
    UI::CanvasRenderer& own = NewElement("Own", *faded.QueryComponentTransform());
    SetQuad(own, -28, -28, -8, -8, ColorRGBA32(255, 255, 255, 255));
    own.SetMaterial(&material, nullptr);
    Orvex::GameObject& nestedObject =
        CreateGameObject("Nested", "RectTransform", "Canvas", "CanvasGroup", nullptr);
    nestedObject.QueryComponentTransform()->SetParent(faded.QueryComponentTransform(),
                                                      kParentKeepLocalValues);
    nestedObject.QueryComponent<UI::CanvasGroup>()->SetIgnoreParentGroups(true);
    UI::CanvasRenderer& inNested = NewElement("In Nested", *nestedObject.QueryComponentTransform());
    SetQuad(inNested, 16, 16, 30, 30, ColorRGBA32(0, 0, 255, 255));
    inNested.SetMaterial(&material, &white);
    UI::GetCanvasManager()->RenderOverlays();
    EXPECT_TRUE(fadedCanvas.GetBatchOutputs()[0].materials.empty());
    EXPECT_EQ(RGB(0, 0, 0), Pixel(14, 14));
    EXPECT_EQ(RGB(0, 0, 255), Pixel(55, 55));
}
// Each build is a new mesh which takes over the device buffers of the one it replaces: the next
// frame shows the new contents, at the same size (a buffer written again) and at another (one made
// anew), and the replaced mesh is gone.
TEST_F(CanvasTest, ARebuiltMeshDrawsItsOwnContentsInItsPredecessorsBuffers)
{
    MakeTarget(64, 64);
    UI::Canvas& canvas = NewCanvas("Canvas");
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    Orvex::Material& material = NewUIMaterial();
    Texture2D& white = NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255));
    UI::CanvasRenderer& r = NewElement("Element", TransformOf(canvas));
    r.SetMaterial(&material, &white);
    SetQuad(r, -28, -28, -8, -8, ColorRGBA32(255, 0, 0, 255));
    UI::GetCanvasManager()->RenderOverlays();
    ASSERT_EQ(RGB(255, 0, 0), Pixel(14, 14));
    int meshID = canvas.GetBatchOutputs()[0].mesh->GetInstanceID();

    struct Case
    {
        const char* what;
        int quads; // the element's quads, side by side from the right half on
    };
    const Case cases[] = {{"same size", 1}, {"larger", 3}, {"smaller", 2}};
    for (const Case& c : cases)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<UI::UIVertex> vertices;
        for (int q = 0; q < c.quads; ++q)
        {
            const std::vector<UI::UIVertex> quad =
                Quad(8.0f + q * 8.0f, 8.0f, 14.0f + q * 8.0f, 28.0f, ColorRGBA32(0, 0, 255, 255));
            vertices.insert(vertices.end(), quad.begin(), quad.end());
        }
        r.SetVertices(vertices.data(), (int)vertices.size());
        UI::GetCanvasManager()->RenderOverlays();
        const Mesh* mesh = canvas.GetBatchOutputs()[0].mesh;
        ASSERT_NE(nullptr, mesh) << c.what;
        EXPECT_NE(meshID, mesh->GetInstanceID()) << c.what;
        EXPECT_EQ(nullptr, Object::IDToPointer(meshID)) << c.what;
        meshID = mesh->GetInstanceID();
        EXPECT_EQ(RGB(0, 0, 0), Pixel(14, 14)) << c.what;
        for (int q = 0; q < 3; ++q)
            EXPECT_EQ(q < c.quads ? RGB(0, 0, 255) : RGB(0, 0, 0), Pixel(43 + q * 8, 50)) << c.what << q;
    }
}

} // namespace
