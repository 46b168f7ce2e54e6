#pragma once

// The single registry of active cameras: those that draw to the screen and those that draw into
// render textures, each in ascending depth (equal depths in the order added). It renders both
// lists once per frame for the player loop, queues list changes that arrive while it renders,
// tracks the current camera, the window rectangle and the current viewport, keeps the camera
// renderables by render queue and runs the OnRenderObject callbacks. Created by the graphics
// settings' class initialisation. Main thread only.

#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Math/Rect.h"

#include <map>
#include <vector>

class Camera;
struct CullResults;
namespace Glintwork
{
class ShaderPassContext;
}

// Halos and projectors: drawn by the render loop within the list whose range holds their queue.
class Renderable
{
  public:
    virtual void RenderRenderable(const CullResults& cullResults, Glintwork::ShaderPassContext& context) = 0;

  protected:
    ~Renderable() {}
};

class RenderManager
{
  public:
    typedef std::vector<int> CameraContainer; // instance IDs, resolved on every use
    typedef std::multimap<int, Renderable*> Renderables;
    typedef List<ListNode<VudiDoverezor>> RenderObjectList;

    static void InitializeClass();
    static void CleanupClass();

    // The camera of an instance ID, loaded if needed; null when it names none.
    static Camera* ResolveCamera(int instanceID);

    // Into the off-screen list when the target texture resolves, else the on-screen one, after
    // the cameras of lower or equal depth; while rendering, queued for the end.
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void AddRemoveCamerasDelayed();
    void RenderOffscreenCameras();
    // The argument carries nothing.
    void RenderCameras(int unused = 0);
    // Display 0 always; another only while it is active.
    static bool CanRenderCamera(const Camera* camera);

    int GetCurrentCameraID() const { return m_CurrentCamera; }
    Camera* GetCurrentCamera() const { return ResolveCamera(m_CurrentCamera); }
    void SetCurrentCameraID(int instanceID) { m_CurrentCamera = instanceID; }
    void SetCurrentCamera(Camera* camera);
    // The window in pixels, from the platform's window code; the on-screen cameras are told.
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    void SetWindowRect(const Rectf& rect);
    // Changes whenever the window rectangle may have changed (it is set, or the render manager
    // comes or goes): the cameras keep their window rectangles while it stays. Never 0.
    static UInt32 GetWindowRectVersion() { return s_WindowRectVersion; }
    // Of the camera last set up.
    const RectT<int>& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const RectT<int>& viewport) { m_CurrentViewport = viewport; }
    const CameraContainer& GetOnScreenCameras() const { return m_OnScreenCameras; }
    const CameraContainer& GetOffScreenCameras() const { return m_OffScreenCameras; }
    bool IsInsideRendering() const { return m_InsideRendering; }

    // After the renderables of the same queue.
    void AddCameraRenderable(Renderable* renderable, int queue);
    // Every entry of it, whatever its queue.
    void RemoveCameraRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    // Appends the node (unlinking it first) unless it is the list's own head.
    void AddOnRenderObject(ListNode<VudiDoverezor>& node);
    // Calls InvokeOnRenderObject of each listed component in list order; one unlinked meanwhile
    // is not called, one linked meanwhile waits for the next pass.
    void InvokeOnRenderObjectCallbacks();
    RenderObjectList& GetOnRenderObjectCallbacks() { return m_OnRenderObjectCallbacks; }

    // The particle jobs are waited for, then the scheduled renderers enter or leave the scene.
    // Each frame, before an on-demand camera render and after loading.
    static void UpdateAllRenderers();

  private:
    static void WindowRectMayHaveChanged()
    {
        s_WindowRectVersion = s_WindowRectVersion == 0xFFFFFFFFu ? 1 : s_WindowRectVersion + 1;
    }
    static inline UInt32 s_WindowRectVersion = 1; // main thread
    RenderObjectList m_OnRenderObjectCallbacks;
    CameraContainer m_OnScreenCameras;
    CameraContainer m_OffScreenCameras;
    CameraContainer m_CamerasToAdd; // requests made while rendering
    CameraContainer m_CamerasToRemove;
    Renderables m_Renderables;
    int m_CurrentCamera = 0;
    bool m_InsideRendering = false;
    Rectf m_WindowRect = Rectf(0.0f, 0.0f, 128.0f, 128.0f);
    RectT<int> m_CurrentViewport = RectT<int>(0, 0, 128, 128);
};
// Null before InitializeClass and after CleanupClass.
RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();

// A camera's image effects: those after opaque geometry, then the others, in chain order; none
// for a component that is not a camera or without the render loops.
std::vector<ImageFilter> GetImageFilters(Orvex::Component& camera);

// Fills the render manager's slot of the lower libraries.
void InstallRenderManagerHooks();
