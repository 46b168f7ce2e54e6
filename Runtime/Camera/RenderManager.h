#pragma once

// The least of the render manager: the enabled cameras in depth order, rendered once per frame
// and by the screenshot capture; the list of components that get OnRenderObject, and the image
// effects that components put on a camera.

#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Math/Rect.h"

#include <vector>

class Matrix4x4f;
class Object;
class VudiDoverezor;
namespace Orvex
{
class Component;
}

typedef void (*RenderImageFilterFunction)(Orvex::Component* component, Object* source, Object* destination);

struct ImageFilter
{
    Orvex::Component* component;
    RenderImageFilterFunction callback;
    bool transformsToLDR;
    bool afterOpaque;
};

// What the render manager asks of a camera. The camera component, in a library above this one,
// implements it; the lists hold instance IDs and reach their cameras through it.
class RenderManagerCamera
{
  public:
    virtual int GetCameraInstanceID() const = 0;
    virtual float GetDepth() const = 0;
    // Enabled and in an active game object.
    virtual bool IsCameraEnabled() const = 0;
    virtual void Render() = 0;
    virtual void WindowSizeHasChanged() = 0;
    // The view matrix and its inverse; renderers that build camera-facing geometry read them from
    // the camera rendering now.
    virtual const Matrix4x4f& GetWorldToCameraMatrix() const = 0;
    virtual Matrix4x4f GetCameraToWorldMatrix() const = 0;

  protected:
    ~RenderManagerCamera() {}
};

class RenderManager
{
  public:
    // The camera of an instance ID, loaded if needed; null when it names none.
    static RenderManagerCamera* ResolveCamera(int instanceID);

    // Inserted after the cameras of lower or equal depth; while rendering, queued for the end.
    void AddCamera(RenderManagerCamera* camera);
    void RemoveCamera(RenderManagerCamera* camera);
    // Renders every enabled on-screen camera in list order; the argument carries nothing.
    void RenderCameras(int unused);
    void AddRemoveCamerasDelayed();
    const std::vector<int>& GetOnScreenCameras() const { return m_OnScreenCameras; }
    int GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCameraID(int instanceID) { m_CurrentCamera = instanceID; }
    // The window in pixels, from the platform's window code; the on-screen cameras are told.
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    void SetWindowRect(const Rectf& rect);

    typedef List<ListNode<VudiDoverezor>> RenderObjectList;

    // Appends the node (unlinking it first) unless it is the list's own head.
    void AddOnRenderObject(ListNode<VudiDoverezor>& node);
    // Calls InvokeOnRenderObject of each listed component in list order; components may link and
    // unlink nodes meanwhile.
    void InvokeOnRenderObjectCallbacks();
    RenderObjectList& GetOnRenderObjectCallbacks() { return m_OnRenderObjectCallbacks; }
    // The particle jobs are waited for, then the scheduled renderers enter or leave the scene.
    // Each frame, before an on-demand camera render and after loading.
    void UpdateAllRenderers();
    // Renderer::UpdateAllRenderersInternal, filled by the renderers' library; empty: no renderers.
    static void SetUpdateAllRenderersInternal(void (*update)());

  private:
    RenderObjectList m_OnRenderObjectCallbacks;
    std::vector<int> m_OnScreenCameras; // instance IDs, ascending depth
    std::vector<int> m_CamerasToAdd;    // requests made while rendering
    std::vector<int> m_CamerasToRemove;
    int m_CurrentCamera = 0;
    bool m_InsideRendering = false;
    Rectf m_WindowRect = Rectf(0.0f, 0.0f, 128.0f, 128.0f);
};
RenderManager& GetRenderManager();

// A camera's image effects: those after opaque geometry, then the others, each in the order added.
void AddImageFilter(Orvex::Component& camera, const ImageFilter& filter);
// Removes every entry of the same component and callback; the flags are not compared.
void RemoveImageFilter(Orvex::Component& camera, const ImageFilter& filter);
std::vector<ImageFilter> GetImageFilters(const Orvex::Component& camera);
