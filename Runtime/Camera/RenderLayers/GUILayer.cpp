/*
 * Draws the shared set of GUI elements for a camera in order of depth, and finds the frontmost
 * element under a point. Elements queue their changes in the set's pending list; RenderGUILayer
 * applies them before drawing, while HitTest reads the set without applying them. InitializeClass
 * creates the set and CleanupClass deletes it, and drawing and hit tests do nothing while it is
 * absent. A layer works with the Camera on its own game object.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <algorithm>
#include <limits>

GUILayer::ElementSet* GUILayer::ms_GUIElements = nullptr;

namespace
{
const int kCameraClassID = 20;
// Layer 2 is drawn but never hit.
const UInt32 kIgnoreRaycastLayerBit = 1u << 2;

// The class ID is checked before the static cast, so an ID that no longer resolves, or resolves to
// another class, gives null.
GUIElement* AsElement(Object* object)
{
    return object != nullptr &&
                   Object::IsDerivedFromClassID(object->GetClassID(), GUIElement::GetClassIDStatic())
               ? static_cast<GUIElement*>(object)
               : nullptr;
}

GUIElement* ResolveElement(int instanceID)
{
    return AsElement(Object::IDToPointer(instanceID));
}

void PrefetchLines(const void* p, int lines)
{
    for (int line = 0; line < lines; ++line)
        __builtin_prefetch(static_cast<const char*>(p) + line * 64);
}

float TransformDepth(const Transform* transform)
{
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

float LocalDepth(GUIElement& element)
{
    return TransformDepth(element.GetGameObject().QueryComponentTransform());
}

// Masking with 31 keeps the shift below the width of the type; layer 5 gives 32, which is tested
// against the camera's culling mask.
UInt32 LayerBit(GUIElement& element)
{
    return 1u << (element.GetGameObject().GetLayer() & 31);
}

Camera* LayerCamera(GUILayer& layer)
{
    // The query matches the exact class ID, which is what makes the unchecked cast to Camera
    // valid.
    Orvex::Component* component = layer.GetGameObject().QueryComponentExactTypeImplementation(kCameraClassID);
    return static_cast<Camera*>(component);
}
} // namespace

GUILayer::GUILayer(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
{
}

GUILayer::~GUILayer() {}

void GUILayer::ElementSet::apply_delayed()
{
    // Changes are applied in the order they were queued, so the last one for an ID wins: enabled
    // and then disabled between two draws leaves the element out.
    for (const std::pair<bool, int>& op : pending)
    {
        if (op.first)
            elements.insert(op.second);
        else
            elements.erase(op.second);
    }
    pending.clear();
}

void GUILayer::InitializeClass()
{
    if (ms_GUIElements == nullptr)
        ms_GUIElements = ORVEX_NEW(ElementSet, kMemRenderer);
}

void GUILayer::CleanupClass()
{
    ORVEX_DELETE(ms_GUIElements, kMemRenderer);
    // GUIElement tests this pointer before queuing, so elements disabled after the cleanup do not
    // touch the deleted set.
    ms_GUIElements = nullptr;
}

void GUILayer::RenderGUILayer()
{
    if (ms_GUIElements == nullptr)
        return;
    // Has to come before the empty test, since the first elements may still be waiting in the
    // pending list.
    ms_GUIElements->apply_delayed();
    if (ms_GUIElements->elements.empty())
        return;
    Camera* camera = LayerCamera(*this);
    if (camera == nullptr)
        return;
    struct Entry
    {
        float depth;
        UInt32 layerBit;
        Object* object;
        Transform* transform;
    };
    std::vector<Entry> ordered;
    ordered.reserve(ms_GUIElements->elements.size());
    // Each pass goes one step further into every element (its object, its game object, its
    // transform). The elements are far apart in memory and seldom still cached from the last frame:
    // in one pass each element's chain of loads would wait for the last element's, in separate
    // passes the loads of all the elements overlap.
    for (int id : ms_GUIElements->elements)
        ordered.push_back(Entry{0.0f, 0, Object::IDToPointer(id), nullptr});
    // The next pass casts every object without a check, so unresolved and foreign entries must be
    // gone by then.
    ordered.erase(std::remove_if(ordered.begin(), ordered.end(),
                                 [](const Entry& entry) { return AsElement(entry.object) == nullptr; }),
                  ordered.end());
    for (Entry& entry : ordered)
    {
        GUIElement& element = *static_cast<GUIElement*>(entry.object);
        entry.layerBit = LayerBit(element);
        entry.transform = element.GetGameObject().QueryComponentTransform();
    }
    for (Entry& entry : ordered)
        entry.depth = TransformDepth(entry.transform);
    // Ascending depth draws higher z later and so on top. Elements of equal depth have no
    // guaranteed order, as std::sort is not stable.
    std::sort(ordered.begin(), ordered.end(),
              [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    const Rectf cameraRect = camera->GetCameraRect(true);
    const UInt32 mask = camera->GetCullingMask();
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        // The device's work for one element pushes the next element out of the cache again.
        if (i + 1 < ordered.size())
        {
            // Prefetches are hints only, so the line counts affect speed and not the result.
            PrefetchLines(ordered[i + 1].object, 4);
            if (ordered[i + 1].transform != nullptr)
                PrefetchLines(ordered[i + 1].transform, 3);
        }
        if ((mask & ordered[i].layerBit) != 0)
            static_cast<GUIElement*>(ordered[i].object)->RenderGUIElement(cameraRect);
    }
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    Camera* camera = LayerCamera(*this);
    if (camera == nullptr || ms_GUIElements == nullptr)
        return nullptr;
    const Vector3f v =
        camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated conjunction so that NaN coordinates are rejected too. Like the element
    // rectangles, the viewport excludes its upper edges.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    const Rectf& window = GetRenderManager().GetWindowRect();
    // Turns the viewport fraction into pixels of the window: 0.5 in a window 800 wide gives 400.
    const Vector2f point(v.x * window.width, v.y * window.height);
    const Rectf cameraRect = camera->GetCameraRect(true);
    const UInt32 mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerBit;
    GUIElement* best = nullptr;
    // Starting at minus infinity lets an element of any finite depth win first, even a negative
    // one. The strict comparison below keeps the earlier element on a tie.
    float bestDepth = -std::numeric_limits<float>::infinity();
    for (int id : ms_GUIElements->elements)
    {
        GUIElement* element = ResolveElement(id);
        if (element == nullptr || (mask & LayerBit(*element)) == 0 || !element->HitTest(point, cameraRect))
            continue;
        const float depth = LocalDepth(*element);
        if (depth > bestDepth)
        {
            bestDepth = depth;
            best = element;
        }
    }
    return best;
}

void RenderGUILayerOfCamera(Camera& camera)
{
    // Tested first because GetGameObject below returns a reference and needs an attached camera.
    if (camera.GetGameObjectPtr() == nullptr)
        return;
    GUILayer* layer = camera.GetGameObject().QueryComponent<GUILayer>();
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(GUILayer, "GUILayer", false)
