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

GUIElement* ResolveElement(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), GUIElement::GetClassIDStatic())
               ? static_cast<GUIElement*>(object)
               : nullptr;
}

float LocalDepth(GUIElement& element)
{
    Transform* transform = element.GetGameObject().QueryComponentTransform();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

UInt32 LayerBit(GUIElement& element)
{
    return 1u << (element.GetGameObject().GetLayer() & 31);
}

Camera* LayerCamera(GUILayer& layer)
{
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
    ms_GUIElements = nullptr;
}

void GUILayer::RenderGUILayer()
{
    if (ms_GUIElements == nullptr)
        return;
    ms_GUIElements->apply_delayed();
    if (ms_GUIElements->elements.empty())
        return;
    Camera* camera = LayerCamera(*this);
    if (camera == nullptr)
        return;
    // The layer bit is read while the element's game object is at hand for its depth.
    struct Entry
    {
        float depth;
        GUIElement* element;
        UInt32 layerBit;
    };
    std::vector<Entry> ordered;
    ordered.reserve(ms_GUIElements->elements.size());
    for (int id : ms_GUIElements->elements)
        if (GUIElement* element = ResolveElement(id))
            ordered.push_back(Entry{LocalDepth(*element), element, LayerBit(*element)});
    std::sort(ordered.begin(), ordered.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    const Rectf cameraRect = camera->GetCameraRect(true);
    const UInt32 mask = camera->GetCullingMask();
    for (const Entry& entry : ordered)
        if ((mask & entry.layerBit) != 0)
            entry.element->RenderGUIElement(cameraRect);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    Camera* camera = LayerCamera(*this);
    if (camera == nullptr || ms_GUIElements == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    const Rectf& window = GetRenderManager().GetWindowRect();
    const Vector2f point(v.x * window.width, v.y * window.height);
    const Rectf cameraRect = camera->GetCameraRect(true);
    const UInt32 mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerBit;
    GUIElement* best = nullptr;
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
    if (camera.GetGameObjectPtr() == nullptr)
        return;
    GUILayer* layer = camera.GetGameObject().QueryComponent<GUILayer>();
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(GUILayer, "GUILayer", false)
