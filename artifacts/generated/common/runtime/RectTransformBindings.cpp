// The rect transform's internal calls: its rectangle, anchors, anchored position, size delta and
// pivot, and the driven-property record an editor keeps (none in the player).
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
// Every call below takes its target through this wrapper, and the arrow operator leads from it to
// the native rect transform.
typedef ReadOnlyScriptingObjectOfType<UI::RectTransform> RectTransformArgument;

// The rectangle is written through a pointer to the caller's storage, which is not tested for
// null, so the caller must supply a valid address. There is no matching setter: scripts change the
// rectangle through the anchors, position, size delta and pivot.
void RectTransform_CUSTOM_INTERNAL_get_rect(RectTransformArgument self, Rectf* value)
{
    *value = self->GetRect();
}

void RectTransform_CUSTOM_INTERNAL_get_anchorMin(RectTransformArgument self, Vector2f* value)
{
    *value = self->GetAnchorMin();
}

// Setters take a const reference where getters take a pointer. Both reach the function as an
// address, so the managed side passes the vector by reference either way.
void RectTransform_CUSTOM_INTERNAL_set_anchorMin(RectTransformArgument self, const Vector2f& value)
{
    // The vector goes on unclamped, and it is not compared here with the maximum anchor; the two
    // corners are set by separate calls.
    self->SetAnchorMin(value);
}

void RectTransform_CUSTOM_INTERNAL_get_anchorMax(RectTransformArgument self, Vector2f* value)
{
    *value = self->GetAnchorMax();
}

void RectTransform_CUSTOM_INTERNAL_set_anchorMax(RectTransformArgument self, const Vector2f& value)
{
    self->SetAnchorMax(value);
}

void RectTransform_CUSTOM_INTERNAL_get_anchoredPosition(RectTransformArgument self, Vector2f* value)
{
    *value = self->GetAnchoredPosition();
}

// The three setters below compare with the same tolerance before they store and lay out.
void RectTransform_CUSTOM_INTERNAL_set_anchoredPosition(RectTransformArgument self, const Vector2f& value)
{
    // The store goes through the native setter rather than to a field, so the comparison and the
    // layout work described above are not bypassed.
    self->SetAnchoredPosition(value);
}

void RectTransform_CUSTOM_INTERNAL_get_sizeDelta(RectTransformArgument self, Vector2f* value)
{
    *value = self->GetSizeDelta();
}

void RectTransform_CUSTOM_INTERNAL_set_sizeDelta(RectTransformArgument self, const Vector2f& value)
{
    self->SetSizeDelta(value);
}

void RectTransform_CUSTOM_INTERNAL_get_pivot(RectTransformArgument self, Vector2f* value)
{
    *value = self->GetPivot();
}

void RectTransform_CUSTOM_INTERNAL_set_pivot(RectTransformArgument self, const Vector2f& value)
{
    self->SetPivot(value);
}

// A managed object is returned here, unlike the struct getters above that fill the caller's
// storage, because a reference fits in a return value.
MonoObject* RectTransform_Get_Custom_PropDrivenByObject(RectTransformArgument self)
{
    // The native driver is turned into its managed wrapper on the way out; a raw native pointer
    // would mean nothing to the script.
    return Scripting::ScriptingWrapperFor(self->GetDrivenByObject());
}

// The value is typed as the base Object, so the driver may be any engine object and not just
// another rect transform.
void RectTransform_Set_Custom_PropDrivenByObject(RectTransformArgument self,
                                                 ReadOnlyScriptingObjectOfType<Object> value)
{
    // The native pointer is handed over, not the wrapper. The driven properties are left alone, so
    // a caller that changes both has to make both calls.
    self->SetDrivenByObject(value.GetPtr());
}

int RectTransform_Get_Custom_PropDrivenProperties(RectTransformArgument self)
{
    return self->GetDrivenProperties();
}

void RectTransform_Set_Custom_PropDrivenProperties(RectTransformArgument self, int value)
{
    // The integer is passed on without a check, and nothing here ties it to the driver object.
    self->SetDrivenProperties(value);
}
} // namespace

void ExportRectTransformBindings()
{
    // The INTERNAL_ names belong to calls that pass a struct by address, while the plain get_ and
    // set_ names at the end pass an object or an integer directly. Name and function are paired by
    // hand, and the cast hides a mismatch from the compiler.
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_get_rect",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_get_rect);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_get_anchorMin",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_get_anchorMin);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_set_anchorMin",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_set_anchorMin);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_get_anchorMax",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_get_anchorMax);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_set_anchorMax",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_set_anchorMax);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_get_anchoredPosition",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_get_anchoredPosition);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_set_anchoredPosition",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_set_anchoredPosition);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_get_sizeDelta",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_get_sizeDelta);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_set_sizeDelta",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_set_sizeDelta);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_get_pivot",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_get_pivot);
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_set_pivot",
                         (const void*)&RectTransform_CUSTOM_INTERNAL_set_pivot);
    RegisterInternalCall("OrvexEngine.RectTransform::get_drivenByObject",
                         (const void*)&RectTransform_Get_Custom_PropDrivenByObject);
    RegisterInternalCall("OrvexEngine.RectTransform::set_drivenByObject",
                         (const void*)&RectTransform_Set_Custom_PropDrivenByObject);
    RegisterInternalCall("OrvexEngine.RectTransform::get_drivenProperties",
                         (const void*)&RectTransform_Get_Custom_PropDrivenProperties);
    RegisterInternalCall("OrvexEngine.RectTransform::set_drivenProperties",
                         (const void*)&RectTransform_Set_Custom_PropDrivenProperties);
}
