/*
 * Queues an element's enabling and disabling, as instance IDs, for the GUI layers' shared set, and
 * tests points against its screen rectangle.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include "Runtime/Camera/RenderLayers/GUILayer.h"

GUIElement::GUIElement(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
{
}

GUIElement::~GUIElement() {}

void GUIElement::AddToManager()
{
    if (GUILayer::ms_GUIElements != nullptr)
        GUILayer::ms_GUIElements->pending.emplace_back(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (GUILayer::ms_GUIElements != nullptr)
        GUILayer::ms_GUIElements->pending.emplace_back(false, GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // With x 5 and width 10, 5 is inside and 15 is not, so adjoining elements do not both claim
    // their shared edge.
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(GUIElement, "GUIElement")
