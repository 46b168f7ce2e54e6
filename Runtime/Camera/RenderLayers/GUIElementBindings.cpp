// The script calls of the screen-space GUI elements: hit tests and screen rectangles of any
// element, a GUI texture's colour, texture, pixel inset and border, and a GUI layer's hit test.
// Registered through the core registrar's slot, which InstallGUILayerClasses fills.
#include "Runtime/Camera/RenderLayers/GUIElementBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
// Only x and y of the position count. The camera pointer is passed on unchecked, which leaves the
// choice of rectangle for a missing camera to GetCameraOrWindowRect.
bool GUIElement_CUSTOM_INTERNAL_CALL_HitTest(ReadOnlyScriptingObjectOfType<GUIElement> self,
                                            const Vector3f& screenPosition, ReadOnlyScriptingObjectOfType<Camera> camera)
{
    return self->HitTest(Vector2f(screenPosition.x, screenPosition.y), GetCameraOrWindowRect(camera.GetPtr()));
}
void GUIElement_CUSTOM_GetScreenRect(ReadOnlyScriptingObjectOfType<GUIElement> self,
                                     ReadOnlyScriptingObjectOfType<Camera> camera, Rectf* result)
{
    *result = self->GetScreenRect(GetCameraOrWindowRect(camera.GetPtr()));
}
void GUITexture_CUSTOM_INTERNAL_get_color(ReadOnlyScriptingObjectOfType<GUITexture> self, ColorRGBAf* value)
{
    *value = self->GetColor();
}
// Colours and rectangles cross the script boundary by address: getters fill storage the caller
// supplies, and setters read through a reference.
void GUITexture_CUSTOM_INTERNAL_set_color(ReadOnlyScriptingObjectOfType<GUITexture> self, const ColorRGBAf& value)
{
    self->SetColor(value);
}
// Objects, unlike the struct values, are returned directly, as the managed wrapper of the native
// texture.
MonoObject* GUITexture_Get_Custom_PropTexture(ReadOnlyScriptingObjectOfType<GUITexture> self)
{
    return Scripting::ScriptingWrapperFor(self->GetTexture());
}
void GUITexture_Set_Custom_PropTexture(ReadOnlyScriptingObjectOfType<GUITexture> self,
                                       ReadOnlyScriptingObjectOfType<Texture> texture)
{
    // GetPtr hands the pointer on as it is, whereas the border setter insists on its argument
    // through GetReference.
    self->SetTexture(texture.GetPtr());
}
void GUITexture_CUSTOM_INTERNAL_get_pixelInset(ReadOnlyScriptingObjectOfType<GUITexture> self, Rectf* value)
{
    *value = self->GetPixelInset();
}
void GUITexture_CUSTOM_INTERNAL_set_pixelInset(ReadOnlyScriptingObjectOfType<GUITexture> self, const Rectf& value)
{
    self->SetPixelInset(value);
}
// A new managed offset owning a new native record of the four borders.
MonoObject* GUITexture_Get_Custom_PropBorder(ReadOnlyScriptingObjectOfType<GUITexture> self)
{
    // The element is resolved before the managed offset or the native record is created.
    GUITexture& element = self.GetReference();
    // A failure at any of these steps is carried along as null: no Mono manager means no class,
    // and no class means no offset. NativeWrapperPointerSlot is therefore called with a null
    // offset too, and the slot test below ends all these cases.
    MonoManager* manager = dynamic_cast<MonoManager*>(&GetScriptingManager());
    MonoClass* klass = manager != nullptr ? manager->GetBuiltinMonoClass("RectOffset", true) : nullptr;
    MonoObject* offset = klass != nullptr ? scripting_object_new(klass) : nullptr;
    void** slot = NativeWrapperPointerSlot(offset);
    if (slot == nullptr)
        return nullptr;
    // Allocated only once there is a slot to hold it, so the early return leaves no record behind
    // without an owner.
    RectOffset* record = ORVEX_NEW(RectOffset, kMemDefault)();
    // The borders are copied. A script that edits the returned offset does not change the element
    // until it assigns the offset back through set_border.
    record->m_Left = element.GetLeftBorder();
    record->m_Right = element.GetRightBorder();
    record->m_Top = element.GetTopBorder();
    record->m_Bottom = element.GetBottomBorder();
    *slot = record;
    return offset;
}
// The offset is examined first: a missing one raises "GetRef" whatever the element.
void GUITexture_Set_Custom_PropBorder(ReadOnlyScriptingObjectOfType<GUITexture> self,
                                      ScriptingObjectWithIntPtrField<RectOffset> offset)
{
    const RectOffset& value = offset.GetReference();
    // The values are passed on as left, right, top, bottom, and the element keeps no link to the
    // offset.
    self->SetBorders(value.m_Left, value.m_Right, value.m_Top, value.m_Bottom);
}
// HitTest gives null when no element lies under the point, and that null goes to
// ScriptingWrapperFor like any other result.
MonoObject* GUILayer_CUSTOM_INTERNAL_CALL_HitTest(ReadOnlyScriptingObjectOfType<GUILayer> self,
                                                  const Vector3f& screenPosition)
{
    return Scripting::ScriptingWrapperFor(self->HitTest(Vector2f(screenPosition.x, screenPosition.y)));
}

// Each name belongs to the function at the same index in the table below, so an entry has to be
// added, moved or removed in both tables at once.
const char* const s_GUIElement_IcallNames[] = {
    "OrvexEngine.GUIElement::INTERNAL_CALL_HitTest",
    "OrvexEngine.GUIElement::GetScreenRect",
    "OrvexEngine.GUITexture::INTERNAL_get_color",
    "OrvexEngine.GUITexture::INTERNAL_set_color",
    "OrvexEngine.GUITexture::get_texture",
    "OrvexEngine.GUITexture::set_texture",
    "OrvexEngine.GUITexture::INTERNAL_get_pixelInset",
    "OrvexEngine.GUITexture::INTERNAL_set_pixelInset",
    "OrvexEngine.GUITexture::get_border",
    "OrvexEngine.GUITexture::set_border",
    "OrvexEngine.GUILayer::INTERNAL_CALL_HitTest",
};
// The casts drop the signatures, so the compiler cannot compare a function's parameters with the
// managed declaration; changing either side means changing the other by hand.
const void* const s_GUIElement_IcallFuncs[] = {
    (const void*)&GUIElement_CUSTOM_INTERNAL_CALL_HitTest,
    (const void*)&GUIElement_CUSTOM_GetScreenRect,
    (const void*)&GUITexture_CUSTOM_INTERNAL_get_color,
    (const void*)&GUITexture_CUSTOM_INTERNAL_set_color,
    (const void*)&GUITexture_Get_Custom_PropTexture,
    (const void*)&GUITexture_Set_Custom_PropTexture,
    (const void*)&GUITexture_CUSTOM_INTERNAL_get_pixelInset,
    (const void*)&GUITexture_CUSTOM_INTERNAL_set_pixelInset,
    (const void*)&GUITexture_Get_Custom_PropBorder,
    (const void*)&GUITexture_Set_Custom_PropBorder,
    (const void*)&GUILayer_CUSTOM_INTERNAL_CALL_HitTest,
};
// Compares the lengths only: a forgotten entry stops the build, but two swapped entries would
// still compile and bind calls to the wrong functions.
static_assert(sizeof(s_GUIElement_IcallNames) / sizeof(s_GUIElement_IcallNames[0]) ==
                  sizeof(s_GUIElement_IcallFuncs) / sizeof(s_GUIElement_IcallFuncs[0]),
              "one function per name");
} // namespace

// Walks both tables with one index, which stays in range for the names because of the assertion
// above.
void RegisterGUIElementBindings()
{
    for (size_t i = 0; i < sizeof(s_GUIElement_IcallFuncs) / sizeof(s_GUIElement_IcallFuncs[0]); ++i)
        RegisterInternalCall(s_GUIElement_IcallNames[i], s_GUIElement_IcallFuncs[i]);
}
