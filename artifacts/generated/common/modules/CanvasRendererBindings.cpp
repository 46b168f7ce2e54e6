// The canvas renderer's internal calls: colour, mask flag, material, vertices and depths.
#include "artifacts/generated/common/modules/UIModuleBindings.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/LinearCollectionField.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <algorithm>
#include <cstring>

namespace
{
// Gives managed scripts access to a canvas renderer's colour, mask flag, material, vertices and
// depths. Simple properties are forwarded to UI::CanvasRenderer, while the two vertex calls first
// work out how many elements may be read from managed memory. Vertices are passed as a pointer
// into the managed array plus a count, with no copy made at this layer.
// ExportCanvasRendererBindings ties each function to its managed name.
typedef ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> CanvasRendererArgument;

void CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor(CanvasRendererArgument self, const ColorRGBAf& color)
{
    self->SetColor(color);
}
ColorRGBAf CanvasRenderer_CUSTOM_GetColor(CanvasRendererArgument self)
{
    return self->GetColor();
}
float CanvasRenderer_CUSTOM_GetAlpha(CanvasRendererArgument self)
{
    // Alpha has no separate getter on this path; it is the fourth component of the colour.
    return self->GetColor().a;
}
void CanvasRenderer_CUSTOM_SetAlpha(CanvasRendererArgument self, float alpha)
{
    // The colour is read, changed and written back so that red, green and blue survive: (1, 0.5,
    // 0, 1) with alpha 0.25 becomes (1, 0.5, 0, 0.25).
    ColorRGBAf color = self->GetColor();
    color.a = alpha;
    self->SetColor(color);
}
bool CanvasRenderer_Get_Custom_PropIsMask(CanvasRendererArgument self)
{
    return self->GetIsMask();
}
void CanvasRenderer_Set_Custom_PropIsMask(CanvasRendererArgument self, bool value)
{
    self->SetIsMask(value);
}
void CanvasRenderer_CUSTOM_SetMaterial(CanvasRendererArgument self,
                                       ReadOnlyScriptingObjectOfType<Orvex::Material> material,
                                       ReadOnlyScriptingObjectOfType<Texture> texture)
{
    // Both arguments are passed on as pointers with no test here, unlike the receiver, whose
    // members are used directly.
    self->SetMaterial(material.GetPtr(), texture.GetPtr());
}
MonoObject* CanvasRenderer_CUSTOM_GetMaterial(CanvasRendererArgument self)
{
    return Scripting::ScriptingWrapperFor(self->GetMaterial());
}

// A List<UIVertex>, read in place through the runtime's own list layout: the backing array and
// the count in use, never more than the array holds.
void CanvasRenderer_CUSTOM_SetVerticesInternal(CanvasRendererArgument self, MonoObject* list)
{
    // The receiver is resolved before the list is looked at, so a missing renderer raises even
    // when the list is null.
    UI::CanvasRenderer& renderer = self.GetReference();
    // A null list counts as an empty one: the renderer is told to hold zero vertices instead of
    // keeping its old ones.
    if (list == nullptr)
        return renderer.SetVertices(nullptr, 0);
    // The layout is worked out on first use and shared afterwards. While it stays invalid, each
    // call tries again.
    if (!GetListLayout().valid)
        InitializeListLayout();
    const ListLayout& layout = GetListLayout();
    // Without known offsets the list object cannot be read, so the renderer gets no vertices.
    if (!layout.valid)
        return renderer.SetVertices(nullptr, 0);
    const char* bytes = reinterpret_cast<const char*>(list);
    MonoArray* items = nullptr;
    int32_t size = 0;
    // Both fields are copied out by byte offset, since no native struct describes the managed
    // list.
    memcpy(&items, bytes + layout.itemsOffset, sizeof(items));
    memcpy(&size, bytes + layout.sizeOffset, sizeof(size));
    // A list's backing array usually has spare room, so the count in use decides: size 3 in an
    // array of 8 gives 3. The array length is the upper bound, so size 9 in an array of 8 gives 8.
    const int count = (int)std::min<size_t>((size_t)std::max(size, 0), ScriptingArrayLength(items));
    renderer.SetVertices(ScriptingArrayElements<UI::UIVertex>(items), count);
}

// min(size, length) vertices; a negative size hands none.
void CanvasRenderer_CUSTOM_SetVerticesInternalArray(CanvasRendererArgument self, MonoArray* array, int size)
{
    const size_t length = ScriptingArrayLength(array);
    UI::CanvasRenderer& renderer = self.GetReference();
    // The negative case is removed before the cast. Cast directly, -1 would become a huge size_t
    // and the minimum would pick the whole array.
    const int count = (int)std::min<size_t>((size_t)std::max(size, 0), length);
    // The element pointer is taken only when there is something to read, so an empty array yields
    // null and 0.
    renderer.SetVertices(count > 0 ? ScriptingArrayElements<UI::UIVertex>(array) : nullptr, count);
}
void CanvasRenderer_CUSTOM_Clear(CanvasRendererArgument self)
{
    self->Clear();
}
int CanvasRenderer_Get_Custom_PropRelativeDepth(CanvasRendererArgument self)
{
    return self->GetRelativeDepth();
}
int CanvasRenderer_Get_Custom_PropAbsoluteDepth(CanvasRendererArgument self)
{
    return self->GetAbsoluteDepth();
}
} // namespace

void ExportCanvasRendererBindings()
{
    // The name has to match the managed method exactly, including the INTERNAL_CALL_ prefix used
    // where the colour is passed by reference.
    RegisterInternalCall("OrvexEngine.CanvasRenderer::INTERNAL_CALL_SetColor",
                         (const void*)&CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::GetColor",
                         (const void*)&CanvasRenderer_CUSTOM_GetColor);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::GetAlpha",
                         (const void*)&CanvasRenderer_CUSTOM_GetAlpha);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SetAlpha",
                         (const void*)&CanvasRenderer_CUSTOM_SetAlpha);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::get_isMask",
                         (const void*)&CanvasRenderer_Get_Custom_PropIsMask);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::set_isMask",
                         (const void*)&CanvasRenderer_Set_Custom_PropIsMask);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SetMaterial",
                         (const void*)&CanvasRenderer_CUSTOM_SetMaterial);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::GetMaterial",
                         (const void*)&CanvasRenderer_CUSTOM_GetMaterial);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SetVerticesInternal",
                         (const void*)&CanvasRenderer_CUSTOM_SetVerticesInternal);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SetVerticesInternalArray",
                         (const void*)&CanvasRenderer_CUSTOM_SetVerticesInternalArray);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::Clear", (const void*)&CanvasRenderer_CUSTOM_Clear);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::get_relativeDepth",
                         (const void*)&CanvasRenderer_Get_Custom_PropRelativeDepth);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::get_absoluteDepth",
                         (const void*)&CanvasRenderer_Get_Custom_PropAbsoluteDepth);
}
