#pragma once

// The least of the render manager and the cameras that script components use until the camera
// subsystem exists: the list of components that get OnRenderObject, and the image effects that
// components put on a camera.

#include "Runtime/GameCode/BehaviourListNode.h"

#include <vector>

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

class RenderManager
{
  public:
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
};
RenderManager& GetRenderManager();

// A camera's image effects: those after opaque geometry, then the others, each in the order added.
void AddImageFilter(Orvex::Component& camera, const ImageFilter& filter);
// Removes every entry of the same component and callback; the flags are not compared.
void RemoveImageFilter(Orvex::Component& camera, const ImageFilter& filter);
std::vector<ImageFilter> GetImageFilters(const Orvex::Component& camera);
