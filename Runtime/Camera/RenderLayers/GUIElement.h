#pragma once

// A component drawn in screen space by every camera with an enabled GUI layer: its transform's x
// and y are fractions of the camera's pixel rectangle, the scale a fraction of its size and z the
// draw order. Enabled elements join the layers' shared set, which takes the change at the next draw.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class GUIElement : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(GUIElement, Behaviour, 133)
    GUIElement(MemLabelId label, ObjectCreationMode mode);
    ~GUIElement() override;

    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element for a camera whose pixel rectangle is cameraRect.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in pixels, relative to cameraRect's origin.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Half-open: a point on the right or top edge is outside.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    static void InitializeClass() {}
    static void CleanupClass() {}
};
