/*
 * Drives the render manager through whole camera passes and checks what they leave behind: pixels
 * read back, the current viewport and camera, and the camera lists. Many of the cameras clear to a
 * solid colour of their own, so the colour of a pixel tells which one touched it last. Two tests
 * hook the pre-cull message to change cameras while a pass is running. Message handlers and the
 * display slot are global, so the tests that replace them put them back before they end.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/GfxDevice/DisplayDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <vector>

namespace
{
class RenderManagerTest : public CameraSceneGLTest
{
  protected:
    static Camera& ClearingCamera(float depth, const Rectf& viewport, const ColorRGBAf& color)
    {
        Camera& camera = NewCamera(Vector3f(0, 0, -3));
        camera.SetDepth(depth);
        camera.SetNormalizedViewportRect(viewport);
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(color);
        return camera;
    }
    static void ExpectPixel(const std::vector<unsigned char>& read, int x, int y, UInt8 r, UInt8 g, UInt8 b)
    {
        // Rows hold 64 pixels of four bytes: pixel (12, 48) starts at byte (48 * 64 + 12) * 4 =
        // 12336. The buffer must therefore come from a 64 by 64 read. Alpha is not compared.
        const unsigned char* at = &read[((size_t)y * 64 + (size_t)x) * 4];
        EXPECT_EQ(r, at[0]) << x << "," << y;
        EXPECT_EQ(g, at[1]) << x << "," << y;
        EXPECT_EQ(b, at[2]) << x << "," << y;
    }
};

// Equal depths in the order added over a lower depth; each clears only its own rectangle.
TEST_F(RenderManagerTest, CamerasRenderInDepthOrderAndClearOnlyTheirRectangles)
{
    // On 64 pixels A spans x 0 to 38.4 and B x 25.6 to 64, both from y 32 up, so column 32 lies in
    // the overlap and column 12 does not.
    ClearingCamera(0.0f, Rectf(0.0f, 0.5f, 0.6f, 0.5f), ColorRGBAf(0, 1, 0, 1));  // A
    ClearingCamera(0.0f, Rectf(0.4f, 0.5f, 0.6f, 0.5f), ColorRGBAf(0, 0, 1, 1));  // B, after A
    // Added last but lowest in depth. If cameras were drawn in the order added, this full-screen
    // clear would wipe out A and B.
    ClearingCamera(-1.0f, Rectf(0.0f, 0.0f, 1.0f, 1.0f), ColorRGBAf(1, 0, 0, 1)); // C, first
    GetRenderManager().RenderCameras(0);
    const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
    ExpectPixel(read, 12, 48, 0, 255, 0); // x 0.2: A only
    ExpectPixel(read, 32, 48, 0, 0, 255); // x 0.5: B drew over A
    ExpectPixel(read, 32, 16, 255, 0, 0); // C's strip below
    ExpectPixel(read, 60, 16, 255, 0, 0);
}

// Off-screen cameras render into their texture in their own pass, which leaves the viewport the
// on-screen cameras set up as it was.
TEST_F(RenderManagerTest, OffScreenCamerasRenderApartAndRestoreTheViewport)
{
    RenderTexture& texture = *CreateRenderTextureFromCode(kMemBaseObject);
    texture.SetWidth(16);
    texture.SetHeight(16);
    ASSERT_TRUE(texture.Create());
    Camera& offscreen = ClearingCamera(0.0f, Rectf(0, 0, 1, 1), ColorRGBAf(1, 1, 1, 1));
    offscreen.SetTargetTexture(&texture);
    Camera& onscreen = ClearingCamera(0.0f, Rectf(0, 0, 0.5f, 1), ColorRGBAf(0, 0, 1, 1));
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ(std::vector<int>{offscreen.GetInstanceID()}, manager.GetOffScreenCameras());

    // A rectangle that neither camera here would produce, so finding it after the pass shows that
    // it was put back.
    manager.SetCurrentViewport(RectT<int>(1, 2, 3, 4));
    manager.RenderOffscreenCameras();
    EXPECT_EQ(RectT<int>(1, 2, 3, 4), manager.GetCurrentViewport());
    EXPECT_EQ(offscreen.GetInstanceID(), manager.GetCurrentCameraID());
    // Its target stays active: the next camera's set-up binds its own.
    EXPECT_EQ(&texture, RenderTexture::GetActive());
    const std::vector<unsigned char> inside = gltest::ReadPixels(16, 16);
    // The middle pixel (8, 8) of the 16 by 16 texture starts at byte (8 * 16 + 8) * 4 = 544.
    EXPECT_EQ(
        (std::vector<unsigned char>{255, 255, 255}),
        std::vector<unsigned char>(inside.begin() + (8 * 16 + 8) * 4, inside.begin() + (8 * 16 + 8) * 4 + 3));
    // The texture is still active from the off-screen pass, so it is released before the on-screen
    // pass and the 64 by 64 read.
    RenderTexture::SetActive(nullptr);

    manager.RenderCameras(0);
    // This pass does leave the last camera's viewport in place: half of 64 gives the width of 32.
    EXPECT_EQ(RectT<int>(0, 0, 32, 64), manager.GetCurrentViewport());
    EXPECT_EQ(onscreen.GetInstanceID(), manager.GetCurrentCameraID());
    const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
    ExpectPixel(read, 16, 32, 0, 0, 255);
    // Column 48 is to the right of the on-screen camera's 32 columns. Its green byte would be 255
    // if the white clear had landed on the screen.
    EXPECT_NE(255, read[(32 * 64 + 48) * 4 + 1]) << "the off-screen camera stayed off the screen";
}

// A camera that disables itself in OnPreCull is culled but not drawn; one whose display is not
// active is skipped before the scene is told a camera renders.
void RenderManagerTestDisableOnPreCull(void* receiver, int, MessageData&)
{
    static_cast<Camera*>(static_cast<Orvex::Component*>(receiver))->SetEnabled(false);
}

// Kept at file scope because the display slot takes plain function pointers, which carry no state
// of their own.
DisplayDevice s_RenderManagerTestDisplays[2];
int RenderManagerTestDisplayCount()
{
    return 2;
}
DisplayDevice* RenderManagerTestDisplayAt(int index)
{
    return index >= 0 && index < 2 ? &s_RenderManagerTestDisplays[index] : nullptr;
}

TEST_F(RenderManagerTest, CullingCanStopARenderAndInactiveDisplaysAreSkipped)
{
    // Registration is per class, so the handler applies to all cameras until nullptr replaces it
    // below. Each change is followed by InitializeMessageHandlers.
    Orvex::GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), kPreCull,
                                              RenderManagerTestDisableOnPreCull, kMessageParameterNone);
    Orvex::GameObject::InitializeMessageHandlers();
    Camera& camera = ClearingCamera(0.0f, Rectf(0, 0, 1, 1), ColorRGBAf(1, 0, 0, 1));
    GetRenderManager().SetCurrentViewport(RectT<int>(1, 2, 3, 4));
    GetRenderManager().RenderCameras(0);
    EXPECT_FALSE(camera.GetEnabled());
    EXPECT_TRUE(GetRenderManager().GetOnScreenCameras().empty()) << "removed at the end of the pass";
    EXPECT_EQ(RectT<int>(1, 2, 3, 4), GetRenderManager().GetCurrentViewport()) << "culled, never drawn";
    Orvex::GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), kPreCull, nullptr,
                                              kMessageParameterNone);
    Orvex::GameObject::InitializeMessageHandlers();

    // Saved so the global slot can be restored at the end. The checks in between are EXPECT, which
    // carry on after a failure, so the restore is still reached.
    const DisplayManagerSlot saved = GetDisplayManagerSlot();
    s_RenderManagerTestDisplays[0].active = true;
    s_RenderManagerTestDisplays[1].active = false;
    // An inactive display still has a size, so the camera's rectangle can be worked out while
    // rendering is refused.
    s_RenderManagerTestDisplays[1].renderingWidth = 40;
    s_RenderManagerTestDisplays[1].renderingHeight = 20;
    SetDisplayManagerSlot(
        DisplayManagerSlot{RenderManagerTestDisplayCount, RenderManagerTestDisplayAt, nullptr, nullptr});
    Camera& second = ClearingCamera(0.0f, Rectf(0, 0, 1, 1), ColorRGBAf(0, 1, 0, 1));
    second.SetTargetDisplay(1);
    EXPECT_EQ(Rectf(0, 0, 40, 20), second.GetCameraRect(false)) << "placed on its display";
    EXPECT_FALSE(RenderManager::CanRenderCamera(&second));
    GetRenderManager().RenderCameras(0);
    // 0 stands for no current camera. The first camera is already gone from the list, so another
    // value would mean that the second was set up.
    EXPECT_EQ(0, GetRenderManager().GetCurrentCameraID()) << "never set up";
    s_RenderManagerTestDisplays[1].active = true;
    EXPECT_TRUE(RenderManager::CanRenderCamera(&second));
    SetDisplayManagerSlot(saved);
}

// A handler is handed only its receiver, so the second camera reaches it through this pointer,
// which has to be set before the pass.
Camera* s_RenderManagerTestOther = nullptr;
// Inside the pass: the culled camera is removed and added again, the other added and removed.
void RenderManagerTestReRegister(void* receiver, int, MessageData&)
{
    Camera* camera = static_cast<Camera*>(static_cast<Orvex::Component*>(receiver));
    if (camera == s_RenderManagerTestOther)
        return;
    RenderManager& manager = GetRenderManager();
    EXPECT_TRUE(manager.IsInsideRendering());
    // A pass is running, so these calls are queued, and their order decides the outcome: remove
    // then add keeps the culled camera registered, add then remove leaves the other one out.
    manager.RemoveCamera(camera);
    manager.AddCamera(camera);
    manager.AddCamera(s_RenderManagerTestOther);
    manager.RemoveCamera(s_RenderManagerTestOther);
}

TEST_F(RenderManagerTest, QueuedChangesApplyAfterThePassAndRenderablesKeepInsertionOrder)
{
    RenderManager& manager = GetRenderManager();
    Camera& a = NewCamera(Vector3f(0, 0, 0));
    Camera& b = NewCamera(Vector3f(0, 0, 0));
    // Disabled, so only the handler's calls could bring b into the list.
    b.SetEnabled(false);
    s_RenderManagerTestOther = &b;
    Orvex::GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), kPreCull,
                                              RenderManagerTestReRegister, kMessageParameterNone);
    Orvex::GameObject::InitializeMessageHandlers();
    manager.RenderCameras(0);
    Orvex::GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), kPreCull, nullptr,
                                              kMessageParameterNone);
    Orvex::GameObject::InitializeMessageHandlers();
    EXPECT_FALSE(manager.IsInsideRendering());
    EXPECT_EQ(std::vector<int>{a.GetInstanceID()}, manager.GetOnScreenCameras());
    // With the list empty, removing the current camera leaves none current.
    a.SetEnabled(false);
    EXPECT_EQ(0, manager.GetCurrentCameraID());

    struct Recorded : Renderable
    {
        void RenderRenderable(const CullResults&, Glintwork::ShaderPassContext&) override {}
    } halo, first, second;
    // The number is the sort key: lower comes first, and equal keys keep the order of adding. The
    // same renderable may be listed under two keys, so the result is 2000 first, 2501 halo, 3000
    // first, 3000 second.
    manager.AddCameraRenderable(&first, 3000);
    manager.AddCameraRenderable(&halo, 2501);
    manager.AddCameraRenderable(&second, 3000);
    manager.AddCameraRenderable(&first, 2000);
    std::vector<Renderable*> order;
    for (const auto& entry : manager.GetRenderables())
        order.push_back(entry.second);
    EXPECT_EQ((std::vector<Renderable*>{&first, &halo, &first, &second}), order);
    // One call drops both entries of this renderable, those at 2000 and 3000.
    manager.RemoveCameraRenderable(&first);
    order.clear();
    for (const auto& entry : manager.GetRenderables())
        order.push_back(entry.second);
    EXPECT_EQ((std::vector<Renderable*>{&halo, &second}), order);
    // The manager lists plain pointers to these locals, so they have to be taken out before the
    // function returns.
    manager.RemoveCameraRenderable(&halo);
    manager.RemoveCameraRenderable(&second);
}
} // namespace
