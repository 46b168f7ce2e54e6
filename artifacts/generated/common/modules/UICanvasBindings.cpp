// The canvas's internal calls: render mode, camera, scaling, pixel snapping and sorting, and the
// two shared default materials. Root-only settings read and write the root canvas.
#include "artifacts/generated/common/modules/UIModuleBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIModule.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <string>

namespace
{
// The camera getter names the root canvas itself, while the other calls hand the request straight
// to the canvas they are given, so any redirection to the root happens inside UI::Canvas. Scripts
// reach these functions through two parallel tables further down, one of names and one of
// addresses, which ExportUICanvasBindings walks together. InstallUIModuleBindings passes that
// function on with the module's other registrars, so nothing here is callable from script until
// the registration has run.
typedef ReadOnlyScriptingObjectOfType<UI::Canvas> CanvasArgument;

// The mode crosses as a plain int in both directions, so the numbers of the managed enum and of
// the engine's render modes must agree.
int Canvas_Get_Custom_PropRenderMode(CanvasArgument self)
{
    return self->GetRenderMode();
}
void Canvas_Set_Custom_PropRenderMode(CanvasArgument self, int value)
{
    self->SetRenderMode(value);
}
bool Canvas_Get_Custom_PropIsRootCanvas(CanvasArgument self)
{
    // Derived on each call from the parent canvas rather than kept as a flag: a canvas with no
    // canvas above it is a root.
    return self->GetParentCanvas() == nullptr;
}
MonoObject* Canvas_Get_Custom_PropWorldCamera(CanvasArgument self)
{
    // A nested canvas answers with its root's camera, whatever its own reference holds. Only the
    // instance ID is taken here, so an unset camera is recognised before any object is looked up.
    const int id = self->GetRootCanvas()->GetCameraPPtr().GetInstanceID();
    if (id == 0)
        return nullptr;
    // Resolved as a plain Object, which is all the wrapper lookup needs.
    Object* camera = PPtr<Object>(id);
    return Scripting::ScriptingWrapperFor(camera);
}
void Canvas_Set_Custom_PropWorldCamera(CanvasArgument self, ReadOnlyScriptingObjectOfType<Camera> value)
{
    UI::Canvas& canvas = self.GetReference();
    // The reference is built from the camera's instance ID, not from a resolved pointer. An ID of
    // 0 is the empty reference, which the getter reports as null.
    canvas.SetCamera(PPtr<Camera>(value.GetInstanceID()));
}
// The rectangle goes back through the caller's storage and not as a return value, so the managed
// side must declare this call with a by-reference argument.
void Canvas_CUSTOM_INTERNAL_get_pixelRect(CanvasArgument self, Rectf* value)
{
    *value = self->GetPixelRect();
}
float Canvas_Get_Custom_PropScaleFactor(CanvasArgument self)
{
    return self->GetScaleFactor();
}
void Canvas_Set_Custom_PropScaleFactor(CanvasArgument self, float value)
{
    self->SetScaleFactor(value);
}
float Canvas_Get_Custom_PropReferencePixelsPerUnit(CanvasArgument self)
{
    return self->GetReferencePixelsPerUnit();
}
void Canvas_Set_Custom_PropReferencePixelsPerUnit(CanvasArgument self, float value)
{
    self->SetReferencePixelsPerUnit(value);
}
bool Canvas_Get_Custom_PropOverridePixelPerfect(CanvasArgument self)
{
    return self->GetOverridePixelPerfect();
}
void Canvas_Set_Custom_PropOverridePixelPerfect(CanvasArgument self, bool value)
{
    self->SetOverridePixelPerfect(value);
}
bool Canvas_Get_Custom_PropPixelPerfect(CanvasArgument self)
{
    return self->GetPixelPerfect();
}
void Canvas_Set_Custom_PropPixelPerfect(CanvasArgument self, bool value)
{
    self->SetPixelPerfect(value);
}
float Canvas_Get_Custom_PropPlaneDistance(CanvasArgument self)
{
    return self->GetPlaneDistance();
}
void Canvas_Set_Custom_PropPlaneDistance(CanvasArgument self, float value)
{
    self->SetPlaneDistance(value);
}
int Canvas_Get_Custom_PropRenderOrder(CanvasArgument self)
{
    // The canvas is resolved before the manager is looked up, so the receiver is handled the same
    // way whether or not a manager exists.
    UI::Canvas& canvas = self.GetReference();
    UI::CanvasManager* manager = UI::GetCanvasManager();
    // Without a manager the order is 0. A caller can't tell that from a canvas whose real order is
    // 0.
    return manager != nullptr ? manager->GetRenderOrder(&canvas) : 0;
}
bool Canvas_Get_Custom_PropOverrideSorting(CanvasArgument self)
{
    return self->GetOverrideSorting();
}
void Canvas_Set_Custom_PropOverrideSorting(CanvasArgument self, bool value)
{
    self->SetOverrideSorting(value);
}
int Canvas_Get_Custom_PropSortingOrder(CanvasArgument self)
{
    return self->GetSortingOrder();
}
// The order is 16 bits: the low half of the script's value, read back sign-extended.
void Canvas_Set_Custom_PropSortingOrder(CanvasArgument self, int value)
{
    // Masking before the casts makes the wrap explicit: 70000 becomes 4464, 40000 becomes -25536,
    // 65536 becomes 0, and -1 stays -1. Values from -32768 to 32767 pass unchanged.
    self->SetSortingOrder((SInt16)(UInt16)(value & 0xFFFF));
}
int Canvas_Get_Custom_PropSortingLayerID(CanvasArgument self)
{
    return self->GetSortingLayerID();
}
void Canvas_Set_Custom_PropSortingLayerID(CanvasArgument self, int value)
{
    self->SetSortingLayerID(value);
}
MonoString* Canvas_Get_Custom_PropSortingLayerName(CanvasArgument self)
{
    const std::string name = self->GetSortingLayerName();
    // The length is the string's size in bytes, not in characters. The local copy must live until
    // the managed string has been made, since c_str() points into it.
    return scripting_string_new(name.c_str(), (int)name.size());
}
void Canvas_Set_Custom_PropSortingLayerName(CanvasArgument self, ICallString value)
{
    UI::Canvas& canvas = self.GetReference();
    canvas.SetSortingLayerName(value.AsUTF8());
}
MonoObject* Canvas_CUSTOM_GetDefaultCanvasMaterial()
{
    // Hands out the wrapper of the shared material itself. No copy is made here, so a script's
    // change to it is a change to the shared default.
    return Scripting::ScriptingWrapperFor(UI::GetDefaultUIMaterial());
}
MonoObject* Canvas_CUSTOM_GetDefaultCanvasTextMaterial()
{
    return Scripting::ScriptingWrapperFor(UI::GetDefaultUITextMaterial());
}

// Each name is the full managed type, two colons and the method, and must match the managed
// declaration exactly. The position in this list picks the function in the next one, so entries
// are added, moved or removed in both at the same index. The closing nullptr ends the registration
// loop.
const char* const s_UICanvasBindings_IcallNames[] = {
    "OrvexEngine.Canvas::get_renderMode",
    "OrvexEngine.Canvas::set_renderMode",
    "OrvexEngine.Canvas::get_isRootCanvas",
    "OrvexEngine.Canvas::get_worldCamera",
    "OrvexEngine.Canvas::set_worldCamera",
    "OrvexEngine.Canvas::INTERNAL_get_pixelRect",
    "OrvexEngine.Canvas::get_scaleFactor",
    "OrvexEngine.Canvas::set_scaleFactor",
    "OrvexEngine.Canvas::get_referencePixelsPerUnit",
    "OrvexEngine.Canvas::set_referencePixelsPerUnit",
    "OrvexEngine.Canvas::get_overridePixelPerfect",
    "OrvexEngine.Canvas::set_overridePixelPerfect",
    "OrvexEngine.Canvas::get_pixelPerfect",
    "OrvexEngine.Canvas::set_pixelPerfect",
    "OrvexEngine.Canvas::get_planeDistance",
    "OrvexEngine.Canvas::set_planeDistance",
    "OrvexEngine.Canvas::get_renderOrder",
    "OrvexEngine.Canvas::get_overrideSorting",
    "OrvexEngine.Canvas::set_overrideSorting",
    "OrvexEngine.Canvas::get_sortingOrder",
    "OrvexEngine.Canvas::set_sortingOrder",
    "OrvexEngine.Canvas::get_sortingLayerID",
    "OrvexEngine.Canvas::set_sortingLayerID",
    "OrvexEngine.Canvas::get_sortingLayerName",
    "OrvexEngine.Canvas::set_sortingLayerName",
    "OrvexEngine.Canvas::GetDefaultCanvasMaterial",
    "OrvexEngine.Canvas::GetDefaultCanvasTextMaterial",
    nullptr,
};

// The casts to const void* drop the signatures, so the compiler can't check a function's
// parameters or return type against the managed declaration. Changing either means changing the
// managed side by hand too.
const void* const s_UICanvasBindings_IcallFuncs[] = {
    (const void*)&Canvas_Get_Custom_PropRenderMode,
    (const void*)&Canvas_Set_Custom_PropRenderMode,
    (const void*)&Canvas_Get_Custom_PropIsRootCanvas,
    (const void*)&Canvas_Get_Custom_PropWorldCamera,
    (const void*)&Canvas_Set_Custom_PropWorldCamera,
    (const void*)&Canvas_CUSTOM_INTERNAL_get_pixelRect,
    (const void*)&Canvas_Get_Custom_PropScaleFactor,
    (const void*)&Canvas_Set_Custom_PropScaleFactor,
    (const void*)&Canvas_Get_Custom_PropReferencePixelsPerUnit,
    (const void*)&Canvas_Set_Custom_PropReferencePixelsPerUnit,
    (const void*)&Canvas_Get_Custom_PropOverridePixelPerfect,
    (const void*)&Canvas_Set_Custom_PropOverridePixelPerfect,
    (const void*)&Canvas_Get_Custom_PropPixelPerfect,
    (const void*)&Canvas_Set_Custom_PropPixelPerfect,
    (const void*)&Canvas_Get_Custom_PropPlaneDistance,
    (const void*)&Canvas_Set_Custom_PropPlaneDistance,
    (const void*)&Canvas_Get_Custom_PropRenderOrder,
    (const void*)&Canvas_Get_Custom_PropOverrideSorting,
    (const void*)&Canvas_Set_Custom_PropOverrideSorting,
    (const void*)&Canvas_Get_Custom_PropSortingOrder,
    (const void*)&Canvas_Set_Custom_PropSortingOrder,
    (const void*)&Canvas_Get_Custom_PropSortingLayerID,
    (const void*)&Canvas_Set_Custom_PropSortingLayerID,
    (const void*)&Canvas_Get_Custom_PropSortingLayerName,
    (const void*)&Canvas_Set_Custom_PropSortingLayerName,
    (const void*)&Canvas_CUSTOM_GetDefaultCanvasMaterial,
    (const void*)&Canvas_CUSTOM_GetDefaultCanvasTextMaterial,
    nullptr,
};
// Both counts include the closing nullptr: 27 calls make 28 entries. A missing or extra entry
// stops the build, but two swapped functions would still compile.
static_assert(sizeof(s_UICanvasBindings_IcallNames) / sizeof(s_UICanvasBindings_IcallNames[0]) ==
                  sizeof(s_UICanvasBindings_IcallFuncs) / sizeof(s_UICanvasBindings_IcallFuncs[0]),
              "one function per name");
} // namespace

void ExportUICanvasBindings()
{
    // Only the name table is tested for the end; equal table lengths keep the function index in
    // range.
    for (int i = 0; s_UICanvasBindings_IcallNames[i] != nullptr; ++i)
        RegisterInternalCall(s_UICanvasBindings_IcallNames[i], s_UICanvasBindings_IcallFuncs[i]);
}

void InstallUIModuleBindings()
{
    // Only function addresses are handed over here; the calls themselves are registered later,
    // when the module runs its registrars.
    SetUIBindingRegistrars({ExportCanvasGroupBindings, ExportCanvasRendererBindings, ExportUICanvasBindings,
                            ExportRectTransformUtilBindings});
    // The sprite calls go through a separate slot because a core registrar runs them, not the UI
    // module. Both the slot and the list above are filled before the module is installed.
    g_RegisterSpritesBindings = RegisterSpritesBindings;
    InstallUIModule();
}
