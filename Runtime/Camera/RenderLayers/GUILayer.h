#pragma once

// The camera component that draws every screen-space GUI element after the camera's scene and
// answers which element lies under a screen point. All layers share one element set; enabling and
// disabling elements queues the change, applied when a layer next draws.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Math/Vector2.h"

#include <set>
#include <utility>
#include <vector>

class Camera;
class GUIElement;

class GUILayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(GUILayer, Behaviour, 92)
    GUILayer(MemLabelId label, ObjectCreationMode mode);
    ~GUILayer() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // The elements by ascending instance ID (nodes from the shared pool of their size), and the
    // adds (true) and removes still to apply.
    struct ElementSet
    {
        std::set<int, std::less<int>, delayed_call_pool_allocator<int>> elements;
        std::vector<std::pair<bool, int>> pending;
        void apply_delayed();
    };
    static ElementSet* ms_GUIElements;

    void RenderGUILayer();
    // The front-most element under the screen position, or null.
    GUIElement* HitTest(const Vector2f& screenPosition);

    static void InitializeClass();
    static void CleanupClass();
};

// What the camera's drive calls after its scene: the camera's enabled GUI layer draws.
void RenderGUILayerOfCamera(Camera& camera);
