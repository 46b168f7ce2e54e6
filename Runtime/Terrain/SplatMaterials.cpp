#include "Runtime/Terrain/SplatMaterials.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

Glintwork::FastPropertyName SplatMaterials::kSLPropMainTex;

void InitializeSplatMaterialNames()
{
    if (!SplatMaterials::kSLPropMainTex.IsValid())
        SplatMaterials::kSLPropMainTex.Init("_MainTex");
}

SplatMaterials::SplatMaterials(PPtr<TerrainData> data, PPtr<Orvex::Material> materialTemplate)
    : m_TerrainData(data)
    , m_MaterialTemplate(materialTemplate)
{
    InitializeSplatMaterialNames();
    LoadSplatShaders();
    UpdateMaterials(materialTemplate);
}

SplatMaterials::~SplatMaterials()
{
    m_TerrainData = PPtr<TerrainData>();
    m_MaterialTemplate = PPtr<Orvex::Material>();
    m_BaseMapShader = m_FirstPassShader = m_AddPassShader = nullptr;
    DestroyMaterials();
}

void SplatMaterials::LoadSplatShadersStatic(Orvex::Material* materialTemplate, Shader*& baseMapShader,
                                            Shader*& firstPassShader, Shader*& addPassShader)
{
    baseMapShader = firstPassShader = addPassShader = nullptr;
    if (materialTemplate != nullptr)
    {
        firstPassShader = materialTemplate->GetShader();
        if (firstPassShader != nullptr)
        {
            addPassShader = firstPassShader->GetDependency("AddPassShader");
            baseMapShader = firstPassShader->GetDependency("BaseMapShader");
        }
    }
    // Without a name registry (a player still starting) nothing is found by name.
    ScriptMapper* names = GetScriptMapperPtr();
    auto find = [names](const char* name) { return names != nullptr ? names->FindShader(name) : nullptr; };
    if (baseMapShader == nullptr)
        baseMapShader = find("Diffuse");
    if (firstPassShader == nullptr)
        firstPassShader = find("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    if (addPassShader == nullptr)
        addPassShader = find("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
    bool fellBack = false;
    for (Shader** shader : {&baseMapShader, &firstPassShader, &addPassShader})
    {
        if (*shader == nullptr)
        {
            *shader = find("Diffuse");
            fellBack = true;
        }
    }
    if (fellBack)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                    "shader in Graphics settings.");
}

void SplatMaterials::LoadSplatShaders()
{
    LoadSplatShadersStatic(m_MaterialTemplate, m_BaseMapShader, m_FirstPassShader, m_AddPassShader);
}

void SplatMaterials::DestroyMaterial(int slot)
{
    if (m_AllocatedMaterials[slot] != nullptr)
        DestroySingleObject(m_AllocatedMaterials[slot]);
    m_AllocatedMaterials[slot] = nullptr;
}

void SplatMaterials::DestroyMaterials()
{
    for (int slot = 0; slot < 9; ++slot)
        DestroyMaterial(slot);
}

void SplatMaterials::UpdateMaterials(PPtr<Orvex::Material> materialTemplate)
{
    if (materialTemplate.GetInstanceID() != m_MaterialTemplate.GetInstanceID())
    {
        m_MaterialTemplate = materialTemplate;
        LoadSplatShaders();
        DestroyMaterials();
    }
    UpdateSplatMaterials();
    UpdateBaseMapMaterials();
}

void SplatMaterials::SetTerrainData(PPtr<TerrainData> data)
{
    if (data.GetInstanceID() == m_TerrainData.GetInstanceID())
        return;
    m_TerrainData = data;
    UpdateMaterials(m_MaterialTemplate);
}

// The layer textures are not bound yet: the materials carry the template's properties only.
void SplatMaterials::UpdateSplatMaterials()
{
    TerrainData* data = m_TerrainData;
    Orvex::Material* materialTemplate = m_MaterialTemplate;
    int passes = 1;
    if (data != nullptr)
        passes = std::max(1, (int)data->GetSplatDatabase().m_AlphaTextures.size());
    for (int d = 0; d < 8; ++d)
    {
        if (d >= passes)
        {
            DestroyMaterial(d);
            continue;
        }
        Orvex::Material*& material = m_AllocatedMaterials[d];
        if (material == nullptr)
        {
            Shader* shader = d == 0 ? m_FirstPassShader : m_AddPassShader;
            if (shader == nullptr)
                continue;
            material = Orvex::Material::CreateMaterial(*shader, 61);
            if (material == nullptr)
                continue;
            material->SetCustomRenderQueue(d + material->GetActualRenderQueue());
        }
        if (materialTemplate != nullptr)
        {
            material->CopyPropertiesFromMaterial(*materialTemplate);
            material->SetShaderKeywords(materialTemplate->GetShaderKeywords());
        }
    }
}

void SplatMaterials::UpdateBaseMapMaterials()
{
    if (static_cast<TerrainData*>(m_TerrainData) == nullptr || m_BaseMapShader == nullptr)
    {
        DestroyMaterial(8);
        return;
    }
    Orvex::Material*& material = m_AllocatedMaterials[8];
    if (material == nullptr)
        material = Orvex::Material::CreateMaterial(*m_BaseMapShader, 61);
    if (material == nullptr)
        return;
    if (Orvex::Material* materialTemplate = m_MaterialTemplate)
    {
        material->CopyPropertiesFromMaterial(*materialTemplate);
        material->GetWritableSavedProperties().m_TexEnvs[kSLPropMainTex];
        material->SetShaderKeywords(materialTemplate->GetShaderKeywords());
    }
}

void SplatMaterials::GetMaterials(dynamic_array<Orvex::Material*>& out) const
{
    for (int d = 0; d < 8 && m_AllocatedMaterials[d] != nullptr; ++d)
        out.push_back(m_AllocatedMaterials[d]);
}
