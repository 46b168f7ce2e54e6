// The rect transform utilities' internal calls: a screen point against a rect transform, and pixel
// snapping of a point or a rect. Object arguments may be null and are passed on as null.
#include "artifacts/generated/common/modules/UIModuleBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtil.h"

namespace
{
// Answers three script calls by unwrapping the managed arguments to native pointers and handing
// them to the UI:: helpers, which do the geometry. No state is kept between calls. The containment
// test and the adjusted rect come back as return values, while the adjusted point is written
// through an out pointer. Scripts can reach the functions once ExportRectTransformUtilBindings has
// bound each one to its managed name.
bool RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint(
    ReadOnlyScriptingObjectOfType<UI::RectTransform> rect, const Vector2f& screenPoint,
    ReadOnlyScriptingObjectOfType<Camera> camera)
{
    const Vector2f point = screenPoint;
    return UI::PointInRectangle(point, rect.GetPtr(), camera.GetPtr());
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint(const Vector2f& point,
                                                                ReadOnlyScriptingObjectOfType<Transform> transform,
                                                                ReadOnlyScriptingObjectOfType<UI::Canvas> canvas,
                                                                Vector2f* result)
{
    // The input is taken by value before *result is written, so the call still works if both refer
    // to the same vector.
    const Vector2f copied = point;
    *result = UI::PixelAdjustPoint(copied, transform.GetPtr(), canvas.GetPtr());
}

Rectf RectTransformUtility_CUSTOM_PixelAdjustRect(ReadOnlyScriptingObjectOfType<UI::RectTransform> rect,
                                                  ReadOnlyScriptingObjectOfType<UI::Canvas> canvas)
{
    return UI::PixelAdjustRect(rect.GetPtr(), canvas.GetPtr());
}
} // namespace

void ExportRectTransformUtilBindings()
{
    // The cast to const void* drops the signature, so the compiler can't compare a function with
    // its managed declaration; parameter order and types have to be kept in step by hand.
    RegisterInternalCall("OrvexEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                         (const void*)&RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint);
    RegisterInternalCall("OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
                         (const void*)&RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint);
    RegisterInternalCall("OrvexEngine.RectTransformUtility::PixelAdjustRect",
                         (const void*)&RectTransformUtility_CUSTOM_PixelAdjustRect);
}
