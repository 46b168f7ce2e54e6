// The shader module's internal calls: finding shaders, global shader values and keywords, material
// properties, keywords, tags, passes and creation, and shader variant collections. The pass a
// script makes current is remembered for immediate-mode drawing.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Renderqueue.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PropertyNameConversion.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <string>
#include <vector>

using Orvex::Material;

namespace
{
Glintwork::FastPropertyName Property(int nameID)
{
    Glintwork::FastPropertyName name;
    name.index = nameID;
    return name;
}

Glintwork::FastPropertyName Property(ICallString& name)
{
    return Property(ScriptingStringToProperty(name));
}

// The global sheet and keywords; none outside the shader runtime's life.
Glintwork::ShaderPassContext* Globals()
{
    return Glintwork::g_SharedPassContext;
}

// The GPU buffer of a managed compute buffer; none for a missing one.
ComputeBufferID BufferID(MonoObject* buffer)
{
    ComputeBuffer* native = buffer != nullptr ? GetNativeWrapperPointer<ComputeBuffer>(buffer) : nullptr;
    return native != nullptr ? native->GetBufferHandle() : ComputeBufferID();
}

// --- Shader

MonoObject* Shader_CUSTOM_Find(ICallString name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name.AsUTF8()) : nullptr;
    if (shader != nullptr)
        shader->ParseIfNeeded();
    return Scripting::ScriptingWrapperFor(shader);
}
MonoObject* Shader_CUSTOM_FindBuiltin(ICallString name)
{
    return Scripting::ScriptingWrapperFor(
        GetBuiltinResourceManager().GetResource(Shader::GetClassIDStatic(), name.AsUTF8()));
}
bool Shader_Get_Custom_PropIsSupported(ReadOnlyScriptingObjectOfType<Shader> self)
{
    return self->IsSupported();
}
void SetGlobalKeyword(ICallString& name, bool enable)
{
    const int index = keywords::Create(name.AsUTF8().c_str());
    if (Globals() == nullptr)
        return;
    if (enable)
        Globals()->m_Keywords.Enable(index);
    else
        Globals()->m_Keywords.Disable(index);
}
void Shader_CUSTOM_EnableKeyword(ICallString name)
{
    SetGlobalKeyword(name, true);
}
void Shader_CUSTOM_DisableKeyword(ICallString name)
{
    SetGlobalKeyword(name, false);
}
int Shader_Get_Custom_PropMaximumLOD(ReadOnlyScriptingObjectOfType<Shader> self)
{
    return self->GetMaximumShaderLOD();
}
void Shader_Set_Custom_PropMaximumLOD(ReadOnlyScriptingObjectOfType<Shader> self, int lod)
{
    self->SetMaximumShaderLOD(lod);
}
int Shader_Get_Custom_PropGlobalMaximumLOD()
{
    return Shader::GetGlobalMaximumShaderLOD();
}
void Shader_Set_Custom_PropGlobalMaximumLOD(int lod)
{
    Shader::SetGlobalMaximumShaderLOD(lod);
}
int Shader_Get_Custom_PropRenderQueue(ReadOnlyScriptingObjectOfType<Shader> self)
{
    const Glintwork::IntShader* parsed = self->GetGlintworkShader();
    return parsed != nullptr ? parsed->m_RenderQueue : 0;
}
int Shader_Get_Custom_PropDisableBatching(ReadOnlyScriptingObjectOfType<Shader> self)
{
    const Glintwork::IntShader* parsed = self->GetGlintworkShader();
    return parsed != nullptr ? parsed->m_DisableBatching : 0;
}
// Stored as given: no colour-space conversion.
void Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor(int nameID, const ColorRGBAf& color)
{
    if (Globals() != nullptr)
        Globals()->m_Properties.SetVector(Property(nameID), Vector4f(color.r, color.g, color.b, color.a));
}
void Shader_CUSTOM_SetGlobalFloat(int nameID, float value)
{
    if (Globals() != nullptr)
        Globals()->m_Properties.SetFloat(Property(nameID), value);
}
void Shader_CUSTOM_SetGlobalTexture(int nameID, ReadOnlyScriptingObjectOfType<Texture> texture)
{
    if (Globals() != nullptr)
        Globals()->m_Properties.SetTexture(Property(nameID), texture.GetPtr());
}
void Shader_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(int nameID, const Matrix4x4f& matrix)
{
    if (Globals() != nullptr)
        Globals()->m_Properties.SetMatrix(Property(nameID), matrix);
}
void Shader_CUSTOM_SetGlobalTexGenMode(ICallString, int)
{
}
void Shader_CUSTOM_SetGlobalTextureMatrixName(ICallString, ICallString)
{
}
void Shader_CUSTOM_SetGlobalBuffer(ICallString name, MonoObject* buffer)
{
    const Glintwork::FastPropertyName property = Property(name);
    if (Globals() != nullptr)
        Globals()->m_Properties.SetComputeBuffer(property, BufferID(buffer));
}
int Shader_CUSTOM_PropertyToID(ICallString name)
{
    return ScriptingStringToProperty(name);
}
void Shader_CUSTOM_WarmupAllShaders()
{
    WarmupAllShaders();
}

// --- Material

MonoObject* Material_Get_Custom_PropShader(ReadOnlyScriptingObjectOfType<Material> self)
{
    return Scripting::ScriptingWrapperFor(self->GetShader());
}
void Material_Set_Custom_PropShader(ReadOnlyScriptingObjectOfType<Material> self,
                                    ReadOnlyScriptingObjectOfType<Shader> shader)
{
    self->SetShader(shader.GetPtr());
}
void Material_CUSTOM_INTERNAL_CALL_SetColor(ReadOnlyScriptingObjectOfType<Material> self, int nameID,
                                            const ColorRGBAf& color)
{
    self->SetColor(Property(nameID), color);
}
ColorRGBAf Material_CUSTOM_GetColor(ReadOnlyScriptingObjectOfType<Material> self, int nameID)
{
    return self->GetColor(Property(nameID));
}
void Material_CUSTOM_SetTexture(ReadOnlyScriptingObjectOfType<Material> self, int nameID,
                                ReadOnlyScriptingObjectOfType<Texture> texture)
{
    self->SetTexture(Property(nameID), texture.GetPtr());
}
MonoObject* Material_CUSTOM_GetTexture(ReadOnlyScriptingObjectOfType<Material> self, int nameID)
{
    return Scripting::ScriptingWrapperFor(self->GetTexture(Property(nameID)));
}
void Material_CUSTOM_Internal_GetTextureOffset(ReadOnlyScriptingObjectOfType<Material> self, ICallString name,
                                               Vector2f* offset)
{
    Material& material = self.GetReference();
    *offset = material.GetTextureOffset(Property(name));
}
void Material_CUSTOM_Internal_GetTextureScale(ReadOnlyScriptingObjectOfType<Material> self, ICallString name,
                                              Vector2f* scale)
{
    Material& material = self.GetReference();
    *scale = material.GetTextureScale(Property(name));
}
void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(ReadOnlyScriptingObjectOfType<Material> self, ICallString name,
                                                    const Vector2f& offset)
{
    Material& material = self.GetReference();
    material.SetTextureOffset(Property(name), offset);
}
void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(ReadOnlyScriptingObjectOfType<Material> self, ICallString name,
                                                   const Vector2f& scale)
{
    Material& material = self.GetReference();
    material.SetTextureScale(Property(name), scale);
}
void Material_CUSTOM_INTERNAL_CALL_SetMatrix(ReadOnlyScriptingObjectOfType<Material> self, int nameID,
                                             const Matrix4x4f& matrix)
{
    self->SetMatrix(Property(nameID), matrix);
}
Matrix4x4f Material_CUSTOM_GetMatrix(ReadOnlyScriptingObjectOfType<Material> self, int nameID)
{
    return self->GetMatrix(Property(nameID));
}
void Material_CUSTOM_SetFloat(ReadOnlyScriptingObjectOfType<Material> self, int nameID, float value)
{
    self->SetFloat(Property(nameID), value);
}
float Material_CUSTOM_GetFloat(ReadOnlyScriptingObjectOfType<Material> self, int nameID)
{
    return self->GetFloat(Property(nameID));
}
// The name is converted before the material is examined.
void Material_CUSTOM_SetBuffer(ReadOnlyScriptingObjectOfType<Material> self, ICallString name, MonoObject* buffer)
{
    const Glintwork::FastPropertyName property = Property(name);
    self->SetComputeBuffer(property, BufferID(buffer));
}
bool Material_CUSTOM_HasProperty(ReadOnlyScriptingObjectOfType<Material> self, int nameID)
{
    return self->HasProperty(Property(nameID));
}
// The search flag true searches every subshader, false only the active one.
MonoString* Material_CUSTOM_GetTag(ReadOnlyScriptingObjectOfType<Material> self, ICallString tag, bool searchFallbacks,
                                   ICallString defaultValue)
{
    Material& material = self.GetReference();
    return MonoStringNew(material.GetTag(tag.AsUTF8(), !searchFallbacks, defaultValue.AsUTF8()));
}
void Material_CUSTOM_Lerp(ReadOnlyScriptingObjectOfType<Material> self, ReadOnlyScriptingObjectOfType<Material> start,
                          ReadOnlyScriptingObjectOfType<Material> end, float t)
{
    Material& from = start.GetReference();
    Material& to = end.GetReference();
    self->Lerp(from, to, t);
}
int Material_Get_Custom_PropPassCount(ReadOnlyScriptingObjectOfType<Material> self)
{
    return self->GetPassCount();
}

// A pass outside the material's is refused with the error; the quality level may refuse it too.
// Otherwise the pass is current for GL drawing, with its shader and channels remembered.
bool Material_CUSTOM_SetPass(ReadOnlyScriptingObjectOfType<Material> self, int pass)
{
    Material& material = self.GetReference();
    const int passCount = material.GetPassCount();
    if (pass < 0 || pass >= passCount)
    {
        DebugStringToFile(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                                 pass, material.GetName(), passCount),
                          0, "", 0, kLogModeError);
        return false;
    }
    if (!CheckShouldRenderPass(pass, material) || Globals() == nullptr)
        return false;
    Shader* shader = material.GetShader();
    const ChannelAssigns* channels = material.SetPass(pass, *Globals(), 0, true);
    Shader::SetScriptingCurrentPass(shader != nullptr ? shader->GetInstanceID() : 0, channels);
    return channels != nullptr;
}
int Material_Get_Custom_PropRenderQueue(ReadOnlyScriptingObjectOfType<Material> self)
{
    return self->GetActualRenderQueue();
}
void Material_Set_Custom_PropRenderQueue(ReadOnlyScriptingObjectOfType<Material> self, int queue)
{
    self->SetCustomRenderQueue(queue);
}
void ConnectMaterial(MonoObject* self, Material* material)
{
    if (material != nullptr)
        Scripting::ConnectScriptingWrapperToObject(self, material);
}
void Material_CUSTOM_Internal_CreateWithString(ScriptingObjectOfType<Material> self, ICallString contents)
{
    ConnectMaterial(self.GetScriptingObject(), Material::CreateMaterial(contents.AsUTF8().c_str(), 0));
}
void Material_CUSTOM_Internal_CreateWithShader(ScriptingObjectOfType<Material> self,
                                               ReadOnlyScriptingObjectOfType<Shader> shader)
{
    Shader& source = shader.GetReference();
    ConnectMaterial(self.GetScriptingObject(), Material::CreateMaterial(source, 0));
}
void Material_CUSTOM_Internal_CreateWithMaterial(ScriptingObjectOfType<Material> self,
                                                 ReadOnlyScriptingObjectOfType<Material> source)
{
    Material& original = source.GetReference();
    ConnectMaterial(self.GetScriptingObject(), Material::CreateMaterial(original, 0));
}
// The source is checked before the material itself.
void Material_CUSTOM_CopyPropertiesFromMaterial(ReadOnlyScriptingObjectOfType<Material> self,
                                                ReadOnlyScriptingObjectOfType<Material> source)
{
    if (source.IsNull())
    {
        DebugStringToFile("Trying to copy properties from null material.", 0, "", 0, kLogModeError);
        return;
    }
    self->CopyPropertiesFromMaterial(*source.GetPtr());
}
void Material_CUSTOM_EnableKeyword(ReadOnlyScriptingObjectOfType<Material> self, ICallString name)
{
    Material& material = self.GetReference();
    material.EnableKeyword(name.AsUTF8());
}
void Material_CUSTOM_DisableKeyword(ReadOnlyScriptingObjectOfType<Material> self, ICallString name)
{
    Material& material = self.GetReference();
    material.DisableKeyword(name.AsUTF8());
}
bool Material_CUSTOM_IsKeywordEnabled(ReadOnlyScriptingObjectOfType<Material> self, ICallString name)
{
    Material& material = self.GetReference();
    return material.IsKeywordEnabled(name.AsUTF8());
}
MonoArray* KeywordNamesArray(const Material& material)
{
    std::vector<std::string> names;
    material.GetShaderKeywordNames(names);
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), names.size());
    for (size_t i = 0; array != nullptr && i < names.size(); ++i)
        mono_array_setref(array, i, MonoStringNew(names[i]));
    return array;
}
MonoArray* Material_Get_Custom_PropShaderKeywords(ReadOnlyScriptingObjectOfType<Material> self)
{
    return KeywordNamesArray(self.GetReference());
}
// The names are read first (a null array is none); a missing material raises once they are gone.
bool SetKeywordNamesWork(Material* material, MonoArray* names)
{
    std::vector<std::string> list;
    const uintptr_t count = mono_array_length_safe(names);
    list.reserve(count);
    for (uintptr_t i = 0; i < count; ++i)
    {
        MonoString* name = Scripting::GetScriptingArrayStringElementNoRefImpl(names, (int)i);
        list.push_back(name != nullptr ? MonoStringToCpp(name) : std::string());
    }
    if (material == nullptr)
        return false;
    material->SetShaderKeywordNames(list);
    return true;
}
void Material_Set_Custom_PropShaderKeywords(ReadOnlyScriptingObjectOfType<Material> self, MonoArray* names)
{
    if (!SetKeywordNamesWork(self.GetPtr(), names))
        self.GetReference();
}

// --- ShaderVariantCollection

void ShaderVariant_CUSTOM_Internal_CheckVariant(MonoObject*, int, MonoArray*)
{
}
void ShaderVariantCollection_CUSTOM_Internal_Create(ScriptingObjectOfType<ShaderVariantCollection> self)
{
    ShaderVariantCollection* collection =
        ORVEX_NEW(ShaderVariantCollection, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(collection);
    collection->Reset();
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), collection);
    collection->AwakeFromLoad(kAwakeFromLoadDefault);
}
int ShaderVariantCollection_Get_Custom_PropShaderCount(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    return self->GetShaderCount();
}
int ShaderVariantCollection_Get_Custom_PropVariantCount(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    return self->GetVariantCount();
}
bool ShaderVariantCollection_CUSTOM_AddInternal(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self,
                                                ReadOnlyScriptingObjectOfType<Shader> shader, int passType,
                                                MonoArray* keywords)
{
    return self->AddVariant(shader.GetPtr(), (UInt32)passType, keywords);
}
bool ShaderVariantCollection_CUSTOM_RemoveInternal(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self,
                                                   ReadOnlyScriptingObjectOfType<Shader> shader, int passType,
                                                   MonoArray* keywords)
{
    return self->RemoveVariant(shader.GetPtr(), (UInt32)passType, keywords);
}
bool ShaderVariantCollection_CUSTOM_ContainsInternal(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self,
                                                     ReadOnlyScriptingObjectOfType<Shader> shader, int passType,
                                                     MonoArray* keywords)
{
    return self->ContainsVariant(shader.GetPtr(), (UInt32)passType, keywords);
}
void ShaderVariantCollection_CUSTOM_Clear(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    self->ClearVariants();
}
bool ShaderVariantCollection_Get_Custom_PropIsWarmedUp(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    return self->IsWarmedUp();
}
void ShaderVariantCollection_CUSTOM_WarmUp(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    self->WarmupShaders();
}

const char* const s_ShaderBindings_IcallNames[] = {
    "OrvexEngine.Shader::Find",
    "OrvexEngine.Shader::FindBuiltin",
    "OrvexEngine.Shader::get_isSupported",
    "OrvexEngine.Shader::EnableKeyword",
    "OrvexEngine.Shader::DisableKeyword",
    "OrvexEngine.Shader::get_maximumLOD",
    "OrvexEngine.Shader::set_maximumLOD",
    "OrvexEngine.Shader::get_globalMaximumLOD",
    "OrvexEngine.Shader::set_globalMaximumLOD",
    "OrvexEngine.Shader::get_renderQueue",
    "OrvexEngine.Shader::get_disableBatching",
    "OrvexEngine.Shader::INTERNAL_CALL_SetGlobalColor",
    "OrvexEngine.Shader::SetGlobalFloat",
    "OrvexEngine.Shader::SetGlobalTexture",
    "OrvexEngine.Shader::INTERNAL_CALL_SetGlobalMatrix",
    "OrvexEngine.Shader::SetGlobalTexGenMode",
    "OrvexEngine.Shader::SetGlobalTextureMatrixName",
    "OrvexEngine.Shader::SetGlobalBuffer",
    "OrvexEngine.Shader::PropertyToID",
    "OrvexEngine.Shader::WarmupAllShaders",
    "OrvexEngine.Material::get_shader",
    "OrvexEngine.Material::set_shader",
    "OrvexEngine.Material::INTERNAL_CALL_SetColor",
    "OrvexEngine.Material::GetColor",
    "OrvexEngine.Material::SetTexture",
    "OrvexEngine.Material::GetTexture",
    "OrvexEngine.Material::Internal_GetTextureOffset",
    "OrvexEngine.Material::Internal_GetTextureScale",
    "OrvexEngine.Material::INTERNAL_CALL_SetTextureOffset",
    "OrvexEngine.Material::INTERNAL_CALL_SetTextureScale",
    "OrvexEngine.Material::INTERNAL_CALL_SetMatrix",
    "OrvexEngine.Material::GetMatrix",
    "OrvexEngine.Material::SetFloat",
    "OrvexEngine.Material::GetFloat",
    "OrvexEngine.Material::SetBuffer",
    "OrvexEngine.Material::HasProperty",
    "OrvexEngine.Material::GetTag",
    "OrvexEngine.Material::Lerp",
    "OrvexEngine.Material::get_passCount",
    "OrvexEngine.Material::SetPass",
    "OrvexEngine.Material::get_renderQueue",
    "OrvexEngine.Material::set_renderQueue",
    "OrvexEngine.Material::Internal_CreateWithString",
    "OrvexEngine.Material::Internal_CreateWithShader",
    "OrvexEngine.Material::Internal_CreateWithMaterial",
    "OrvexEngine.Material::CopyPropertiesFromMaterial",
    "OrvexEngine.Material::EnableKeyword",
    "OrvexEngine.Material::DisableKeyword",
    "OrvexEngine.Material::IsKeywordEnabled",
    "OrvexEngine.Material::get_shaderKeywords",
    "OrvexEngine.Material::set_shaderKeywords",
    "OrvexEngine.ShaderVariantCollection/ShaderVariant::Internal_CheckVariant",
    "OrvexEngine.ShaderVariantCollection::Internal_Create",
    "OrvexEngine.ShaderVariantCollection::get_shaderCount",
    "OrvexEngine.ShaderVariantCollection::get_variantCount",
    "OrvexEngine.ShaderVariantCollection::AddInternal",
    "OrvexEngine.ShaderVariantCollection::RemoveInternal",
    "OrvexEngine.ShaderVariantCollection::ContainsInternal",
    "OrvexEngine.ShaderVariantCollection::Clear",
    "OrvexEngine.ShaderVariantCollection::get_isWarmedUp",
    "OrvexEngine.ShaderVariantCollection::WarmUp",
    nullptr,
};
const void* const s_ShaderBindings_IcallFuncs[] = {
    (const void*)&Shader_CUSTOM_Find,
    (const void*)&Shader_CUSTOM_FindBuiltin,
    (const void*)&Shader_Get_Custom_PropIsSupported,
    (const void*)&Shader_CUSTOM_EnableKeyword,
    (const void*)&Shader_CUSTOM_DisableKeyword,
    (const void*)&Shader_Get_Custom_PropMaximumLOD,
    (const void*)&Shader_Set_Custom_PropMaximumLOD,
    (const void*)&Shader_Get_Custom_PropGlobalMaximumLOD,
    (const void*)&Shader_Set_Custom_PropGlobalMaximumLOD,
    (const void*)&Shader_Get_Custom_PropRenderQueue,
    (const void*)&Shader_Get_Custom_PropDisableBatching,
    (const void*)&Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor,
    (const void*)&Shader_CUSTOM_SetGlobalFloat,
    (const void*)&Shader_CUSTOM_SetGlobalTexture,
    (const void*)&Shader_CUSTOM_INTERNAL_CALL_SetGlobalMatrix,
    (const void*)&Shader_CUSTOM_SetGlobalTexGenMode,
    (const void*)&Shader_CUSTOM_SetGlobalTextureMatrixName,
    (const void*)&Shader_CUSTOM_SetGlobalBuffer,
    (const void*)&Shader_CUSTOM_PropertyToID,
    (const void*)&Shader_CUSTOM_WarmupAllShaders,
    (const void*)&Material_Get_Custom_PropShader,
    (const void*)&Material_Set_Custom_PropShader,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_SetColor,
    (const void*)&Material_CUSTOM_GetColor,
    (const void*)&Material_CUSTOM_SetTexture,
    (const void*)&Material_CUSTOM_GetTexture,
    (const void*)&Material_CUSTOM_Internal_GetTextureOffset,
    (const void*)&Material_CUSTOM_Internal_GetTextureScale,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_SetTextureOffset,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_SetTextureScale,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_SetMatrix,
    (const void*)&Material_CUSTOM_GetMatrix,
    (const void*)&Material_CUSTOM_SetFloat,
    (const void*)&Material_CUSTOM_GetFloat,
    (const void*)&Material_CUSTOM_SetBuffer,
    (const void*)&Material_CUSTOM_HasProperty,
    (const void*)&Material_CUSTOM_GetTag,
    (const void*)&Material_CUSTOM_Lerp,
    (const void*)&Material_Get_Custom_PropPassCount,
    (const void*)&Material_CUSTOM_SetPass,
    (const void*)&Material_Get_Custom_PropRenderQueue,
    (const void*)&Material_Set_Custom_PropRenderQueue,
    (const void*)&Material_CUSTOM_Internal_CreateWithString,
    (const void*)&Material_CUSTOM_Internal_CreateWithShader,
    (const void*)&Material_CUSTOM_Internal_CreateWithMaterial,
    (const void*)&Material_CUSTOM_CopyPropertiesFromMaterial,
    (const void*)&Material_CUSTOM_EnableKeyword,
    (const void*)&Material_CUSTOM_DisableKeyword,
    (const void*)&Material_CUSTOM_IsKeywordEnabled,
    (const void*)&Material_Get_Custom_PropShaderKeywords,
    (const void*)&Material_Set_Custom_PropShaderKeywords,
    (const void*)&ShaderVariant_CUSTOM_Internal_CheckVariant,
    (const void*)&ShaderVariantCollection_CUSTOM_Internal_Create,
    (const void*)&ShaderVariantCollection_Get_Custom_PropShaderCount,
    (const void*)&ShaderVariantCollection_Get_Custom_PropVariantCount,
    (const void*)&ShaderVariantCollection_CUSTOM_AddInternal,
    (const void*)&ShaderVariantCollection_CUSTOM_RemoveInternal,
    (const void*)&ShaderVariantCollection_CUSTOM_ContainsInternal,
    (const void*)&ShaderVariantCollection_CUSTOM_Clear,
    (const void*)&ShaderVariantCollection_Get_Custom_PropIsWarmedUp,
    (const void*)&ShaderVariantCollection_CUSTOM_WarmUp,
};
const int kShaderBindingsCount = sizeof(s_ShaderBindings_IcallFuncs) / sizeof(s_ShaderBindings_IcallFuncs[0]);
static_assert(sizeof(s_ShaderBindings_IcallNames) / sizeof(s_ShaderBindings_IcallNames[0]) ==
                  kShaderBindingsCount + 1,
              "one function per name, then the null name");
static_assert(kShaderBindingsCount == 61, "the shader module's 61 calls");
} // namespace

void ExportShaderBindings()
{
    RegisterInternalCalls(s_ShaderBindings_IcallNames, s_ShaderBindings_IcallFuncs, kShaderBindingsCount);
}
