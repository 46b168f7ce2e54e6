// The renderer's calls built so far: the lens flare's properties, the renderer's enabled flag, its
// material list, its sorting layer and order, and the line renderer's widths, colours, points and
// space. A wrapper ID is the instance ID
// a managed wrapper keeps (readable after its object is gone); an object ID is that of the live
// object it points at (0 once destroyed).
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <algorithm>

namespace
{
typedef ReadOnlyScriptingObjectOfType<Renderer> RendererArgument;
typedef ReadOnlyScriptingObjectOfType<LineRenderer> LineArgument;
typedef ReadOnlyScriptingObjectOfType<LensFlare> LensFlareArgument;

MonoArray* NewMaterialArray(size_t count)
{
    return scripting_array_new(Scripting::ClassIDToScriptingType(Orvex::Material::GetClassIDStatic()),
                               sizeof(MonoObject*), count);
}

// Each setter goes through the component's, which refreshes its flare slot.
MonoObject* LensFlare_Get_Custom_PropFlare(LensFlareArgument self)
{
    return Scripting::ScriptingWrapperFor(self->GetFlare());
}
void LensFlare_Set_Custom_PropFlare(LensFlareArgument self, ReadOnlyScriptingObjectOfType<Flare> flare)
{
    self->SetFlare(flare.GetPtr());
}
float LensFlare_Get_Custom_PropBrightness(LensFlareArgument self)
{
    return self->GetBrightness();
}
void LensFlare_Set_Custom_PropBrightness(LensFlareArgument self, float value)
{
    self->SetBrightness(value);
}
float LensFlare_Get_Custom_PropFadeSpeed(LensFlareArgument self)
{
    return self->GetFadeSpeed();
}
void LensFlare_Set_Custom_PropFadeSpeed(LensFlareArgument self, float value)
{
    self->SetFadeSpeed(value);
}
void LensFlare_CUSTOM_INTERNAL_get_color(LensFlareArgument self, ColorRGBAf* value)
{
    *value = self->GetColor();
}
void LensFlare_CUSTOM_INTERNAL_set_color(LensFlareArgument self, const ColorRGBAf& value)
{
    self->SetColor(value);
}

bool Renderer_Get_Custom_PropEnabled(RendererArgument self)
{
    return self->GetEnabled();
}
void Renderer_Set_Custom_PropEnabled(RendererArgument self, bool value)
{
    self->SetEnabled(value);
}
MonoObject* Renderer_Get_Custom_PropMaterial(RendererArgument self)
{
    return Scripting::ScriptingWrapperFor(self->GetAndAssignInstantiatedMaterial(0, false));
}
// Both setters of the first material store the wrapper ID, so a destroyed material keeps its ID.
void Renderer_Set_Custom_PropMaterial(RendererArgument self, MonoObject* material)
{
    Renderer& renderer = self.GetReference();
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), 1));
    renderer.SetMaterial(PPtr<Orvex::Material>(Scripting::GetInstanceIDFromScriptingWrapper(material)), 0);
}
MonoObject* Renderer_Get_Custom_PropSharedMaterial(RendererArgument self)
{
    Renderer& renderer = self.GetReference();
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    const int id = renderer.GetMaterial(0).GetInstanceID();
    return id != 0 ? Scripting::GetScriptingWrapperForInstanceID(id) : nullptr;
}
MonoArray* Renderer_Get_Custom_PropMaterials(RendererArgument self)
{
    Renderer& renderer = self.GetReference();
    const int count = renderer.GetMaterialCount();
    MonoArray* array = NewMaterialArray((size_t)count);
    for (int i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(
            array, i, Scripting::ScriptingWrapperFor(renderer.GetAndAssignInstantiatedMaterial(i, false)));
    return array;
}
// Each element by object ID: null and destroyed materials store 0.
void Renderer_Set_Custom_PropMaterials(RendererArgument self, MonoArray* materials)
{
    Renderer& renderer = self.GetReference();
    if (materials == nullptr)
        Scripting::RaiseNullException("material array is null");
    const int count = (int)ScriptingArrayLength(materials);
    MonoObject** elements = ScriptingArrayElements<MonoObject*>(materials);
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        Object* material = static_cast<Object*>(ScriptingWrapperCachedPtr(elements[i]));
        renderer.SetMaterial(PPtr<Orvex::Material>(material != nullptr ? material->GetInstanceID() : 0), i);
    }
}
MonoArray* Renderer_Get_Custom_PropSharedMaterials(RendererArgument self)
{
    const dynamic_array<PPtr<Orvex::Material>>& list = self->GetMaterialArray();
    MonoArray* array = NewMaterialArray(list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int id = list[i].GetInstanceID();
        Scripting::SetScriptingArrayObjectElementImpl(
            array, (int)i, id != 0 ? Scripting::GetScriptingWrapperForInstanceID(id) : nullptr);
    }
    return array;
}

int Renderer_Get_Custom_PropSortingLayerID(RendererArgument self)
{
    return self->GetSortingLayerID();
}
void Renderer_Set_Custom_PropSortingLayerID(RendererArgument self, int value)
{
    self->SetSortingLayerID(value);
}
int Renderer_Get_Custom_PropSortingOrder(RendererArgument self)
{
    return self->GetSortingOrder();
}
// The order is stored in 16 bits.
void Renderer_Set_Custom_PropSortingOrder(RendererArgument self, int value)
{
    self->SetSortingOrder((SInt16)value);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(LineArgument self, float start, float end)
{
    self->SetWidth(start, end);
}
// Each component clamped to 0..1, times 255, plus 0.5, truncated.
void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(LineArgument self, const ColorRGBAf& start, const ColorRGBAf& end)
{
    self->SetColors(start, end);
}
void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(LineArgument self, int count)
{
    self->SetVertexCount(count);
}
void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(LineArgument self, int index, const Vector3f& position)
{
    self->SetPosition(index, position);
}
bool LineRenderer_Get_Custom_PropUseWorldSpace(LineArgument self)
{
    return self->GetUseWorldSpace();
}
void LineRenderer_Set_Custom_PropUseWorldSpace(LineArgument self, bool value)
{
    self->SetUseWorldSpace(value);
}

const char* const s_Renderer_IcallNames[] = {
    "OrvexEngine.LensFlare::get_flare",
    "OrvexEngine.LensFlare::set_flare",
    "OrvexEngine.LensFlare::get_brightness",
    "OrvexEngine.LensFlare::set_brightness",
    "OrvexEngine.LensFlare::get_fadeSpeed",
    "OrvexEngine.LensFlare::set_fadeSpeed",
    "OrvexEngine.LensFlare::INTERNAL_get_color",
    "OrvexEngine.LensFlare::INTERNAL_set_color",
    "OrvexEngine.Renderer::get_enabled",
    "OrvexEngine.Renderer::set_enabled",
    "OrvexEngine.Renderer::get_material",
    "OrvexEngine.Renderer::set_material",
    "OrvexEngine.Renderer::get_sharedMaterial",
    "OrvexEngine.Renderer::set_sharedMaterial",
    "OrvexEngine.Renderer::get_materials",
    "OrvexEngine.Renderer::set_materials",
    "OrvexEngine.Renderer::get_sharedMaterials",
    "OrvexEngine.Renderer::set_sharedMaterials",
    "OrvexEngine.Renderer::get_sortingLayerID",
    "OrvexEngine.Renderer::set_sortingLayerID",
    "OrvexEngine.Renderer::get_sortingOrder",
    "OrvexEngine.Renderer::set_sortingOrder",
    "OrvexEngine.LineRenderer::INTERNAL_CALL_SetWidth",
    "OrvexEngine.LineRenderer::INTERNAL_CALL_SetColors",
    "OrvexEngine.LineRenderer::INTERNAL_CALL_SetVertexCount",
    "OrvexEngine.LineRenderer::INTERNAL_CALL_SetPosition",
    "OrvexEngine.LineRenderer::get_useWorldSpace",
    "OrvexEngine.LineRenderer::set_useWorldSpace",
    nullptr,
};
const void* const s_Renderer_IcallFuncs[] = {
    (const void*)&LensFlare_Get_Custom_PropFlare,
    (const void*)&LensFlare_Set_Custom_PropFlare,
    (const void*)&LensFlare_Get_Custom_PropBrightness,
    (const void*)&LensFlare_Set_Custom_PropBrightness,
    (const void*)&LensFlare_Get_Custom_PropFadeSpeed,
    (const void*)&LensFlare_Set_Custom_PropFadeSpeed,
    (const void*)&LensFlare_CUSTOM_INTERNAL_get_color,
    (const void*)&LensFlare_CUSTOM_INTERNAL_set_color,
    (const void*)&Renderer_Get_Custom_PropEnabled,
    (const void*)&Renderer_Set_Custom_PropEnabled,
    (const void*)&Renderer_Get_Custom_PropMaterial,
    (const void*)&Renderer_Set_Custom_PropMaterial,
    (const void*)&Renderer_Get_Custom_PropSharedMaterial,
    (const void*)&Renderer_Set_Custom_PropMaterial,
    (const void*)&Renderer_Get_Custom_PropMaterials,
    (const void*)&Renderer_Set_Custom_PropMaterials,
    (const void*)&Renderer_Get_Custom_PropSharedMaterials,
    (const void*)&Renderer_Set_Custom_PropMaterials,
    (const void*)&Renderer_Get_Custom_PropSortingLayerID,
    (const void*)&Renderer_Set_Custom_PropSortingLayerID,
    (const void*)&Renderer_Get_Custom_PropSortingOrder,
    (const void*)&Renderer_Set_Custom_PropSortingOrder,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetColors,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition,
    (const void*)&LineRenderer_Get_Custom_PropUseWorldSpace,
    (const void*)&LineRenderer_Set_Custom_PropUseWorldSpace,
};
static_assert(sizeof(s_Renderer_IcallNames) / sizeof(s_Renderer_IcallNames[0]) ==
                  sizeof(s_Renderer_IcallFuncs) / sizeof(s_Renderer_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

void RegisterRendererCalls()
{
    RegisterInternalCalls(s_Renderer_IcallNames, s_Renderer_IcallFuncs,
                          sizeof(s_Renderer_IcallFuncs) / sizeof(s_Renderer_IcallFuncs[0]));
}
