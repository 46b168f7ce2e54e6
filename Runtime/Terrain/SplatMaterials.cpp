/*
 * Builds and refreshes the materials a terrain is drawn with: slots 0 to 7 each hold one splat
 * pass covering four layers, and slot 8 holds the base map material. Shaders are resolved first,
 * then materials are created from them on demand and refilled from the splat database on each
 * update. An existing material is reused, so a new template has to destroy them all before its
 * shaders take effect. The property names are static and must be interned before an update runs.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

Glintwork::FastPropertyName SplatMaterials::kSLPropMainTex;

namespace SplatMaterials_Static
{
// The array index is the layer's place within its pass, 0 to 3, not its index in the terrain's
// layer list.
Glintwork::FastPropertyName kSLPropControl;
Glintwork::FastPropertyName kSLSplat[4];
Glintwork::FastPropertyName kSLSplatNormal[4];
} // namespace SplatMaterials_Static

// Interned again on every call (a lookup once interned): a name table rebuilt since (the shader
// system started anew) must not leave stale indices here.
void InitializeSplatMaterialNames()
{
    using namespace SplatMaterials_Static;
    SplatMaterials::kSLPropMainTex.Init("_MainTex");
    kSLPropControl.Init("_Control");
    const char* const splats[4] = {"_Splat0", "_Splat1", "_Splat2", "_Splat3"};
    const char* const normals[4] = {"_Normal0", "_Normal1", "_Normal2", "_Normal3"};
    for (int j = 0; j < 4; ++j)
    {
        kSLSplat[j].Init(splats[j]);
        kSLSplatNormal[j].Init(normals[j]);
    }
}

namespace
{
void SetTextureIfPresent(Orvex::Material& material, Glintwork::FastPropertyName name, Texture* texture)
{
    if (material.HasProperty(name))
        material.SetTexture(name, texture);
}

// Whether any subshader of the material's shader has "SplatCount" = "4".
bool BindsFourLayers(const Orvex::Material& material)
{
    // A result of -1 means that no subshader carries the tag.
    const Shader* shader = material.GetShader();
    return shader != nullptr && shader->GetSubShaderWithTagValue(Glintwork::GetShaderTagID("SplatCount"),
                                                                 Glintwork::GetShaderTagID("4")) != -1;
}
} // namespace

// The template is stored before UpdateMaterials compares ids, so that call sees no change and
// loads no shaders; they must be loaded here first.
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

// Resolves each role separately: the template's shader and its declared dependencies come first,
// then a lookup by name. A template shader without an "AddPassShader" dependency therefore still
// serves as the first pass, beside the built-in add pass.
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
    // Roles still empty get "Diffuse", and one error is logged however many fell back. If that
    // lookup fails too the pointer stays null, so users of these shaders must check it.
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
    // The slot must read null afterwards, because the update methods create a material only for an
    // empty slot.
    m_AllocatedMaterials[slot] = nullptr;
}

void SplatMaterials::DestroyMaterials()
{
    for (int slot = 0; slot < 9; ++slot)
        DestroyMaterial(slot);
}

// Templates are compared by instance id. Changed properties or keywords on the same template are
// copied again by the updates below, but shaders are resolved anew only for a different id.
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
    // Passing the current template keeps shaders and materials; only their contents are refilled
    // from the new data.
    UpdateMaterials(m_MaterialTemplate);
}

void SplatMaterials::UpdateSplatMaterials()
{
    using namespace SplatMaterials_Static;
    TerrainData* data = m_TerrainData;
    Orvex::Material* materialTemplate = m_MaterialTemplate;
    // At least one pass is kept, so a terrain without data or alphamaps still has a first-pass
    // material.
    int passes = 1;
    if (data != nullptr)
        passes = std::max(1, data->GetSplatDatabase().GetAlphamapCount());
    for (int d = 0; d < 8; ++d)
    {
        if (d >= passes)
        {
            // Frees passes left over from a time with more alphamaps: with two alphamaps, slots 2
            // to 7 are emptied.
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
            // Each pass is queued by its index beyond its shader's own queue, so add passes sort
            // in order: a queue of 2000 becomes 2003 for slot 3.
            material->SetCustomRenderQueue(d + material->GetActualRenderQueue());
        }
        if (materialTemplate != nullptr)
        {
            // Copying comes before the terrain's textures are set, so that those override the
            // template's.
            material->CopyPropertiesFromMaterial(*materialTemplate);
            material->SetShaderKeywords(materialTemplate->GetShaderKeywords());
        }
        if (data == nullptr)
        {
            // Clears the bindings so the material stops referring to textures of the previous
            // terrain.
            SetTextureIfPresent(*material, kSLPropMainTex, nullptr);
            SetTextureIfPresent(*material, kSLPropControl, nullptr);
            for (int j = 0; j < 4; ++j)
            {
                SetTextureIfPresent(*material, kSLSplat[j], nullptr);
                SetTextureIfPresent(*material, kSLSplatNormal[j], nullptr);
            }
            continue;
        }
        SplatDatabase& splats = data->GetSplatDatabase();
        SetTextureIfPresent(*material, kSLPropMainTex, splats.GetBasemap());
        if (!BindsFourLayers(*material))
            continue;
        // The count check matters for slot 0, which exists even when there are no alphamaps.
        if (material->HasProperty(kSLPropControl))
            material->SetTexture(kSLPropControl, d < splats.GetAlphamapCount() ? splats.GetAlphaTexture(d) : nullptr);
        const Vector3f size = data->GetHeightmap().GetSize();
        const std::vector<SplatPrototype>& layers = splats.GetSplatPrototypes();
        for (int j = 0; j < 4; ++j)
        {
            // Pass 1, place 2 is layer 6. With six layers that is past the end, so the place is
            // cleared rather than left with a removed layer's textures.
            const size_t i = (size_t)(4 * d + j);
            if (i >= layers.size())
            {
                SetTextureIfPresent(*material, kSLSplat[j], nullptr);
                SetTextureIfPresent(*material, kSLSplatNormal[j], nullptr);
                continue;
            }
            const SplatPrototype& layer = layers[i];
            if (material->HasProperty(kSLSplat[j]))
            {
                material->SetTexture(kSLSplat[j], (Texture2D*)layer.texture);
                // Scale is the number of repeats across the terrain, with the tile's y running
                // along world z. A size of 600 and a tile of 15 give 40 repeats; an offset of 7.5
                // becomes 7.5 / 600 × 40 = 0.5, half a tile.
                const Vector2f scale(size.x / layer.tileSize.x, size.z / layer.tileSize.y);
                material->SetTextureScale(kSLSplat[j], scale);
                material->SetTextureOffset(kSLSplat[j], Vector2f(layer.tileOffset.x / size.x * scale.x,
                                                                 layer.tileOffset.y / size.z * scale.y));
            }
            SetTextureIfPresent(*material, kSLSplatNormal[j], (Texture2D*)layer.normalMap);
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
        // The result is discarded: indexing is done for its side effect of adding a main texture
        // entry when the copied properties have none.
        material->GetWritableSavedProperties().m_TexEnvs[kSLPropMainTex];
        material->SetShaderKeywords(materialTemplate->GetShaderKeywords());
    }
    material->SetTexture(kSLPropMainTex, static_cast<TerrainData*>(m_TerrainData)->GetSplatDatabase().GetBasemap());
}

// Appends the splat passes in drawing order without clearing the list, and stops at the first
// empty slot. The base map material is not included, and the pointers remain owned by this object.
void SplatMaterials::GetMaterials(dynamic_array<Orvex::Material*>& out) const
{
    for (int d = 0; d < 8 && m_AllocatedMaterials[d] != nullptr; ++d)
        out.push_back(m_AllocatedMaterials[d]);
}
