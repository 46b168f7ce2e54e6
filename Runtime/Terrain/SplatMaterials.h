#pragma once

// The materials a terrain's patches are drawn with: one pass material per four texture layers
// (the first pass, then additive passes) and one base-map material for distant patches, made
// from the terrain's material template or from the terrain shaders found by name. Owned by a
// registered terrain and refreshed every cull. Main thread only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
class TerrainData;
namespace Orvex
{
class Material;
}

class SplatMaterials
{
  public:
    static Glintwork::FastPropertyName kSLPropMainTex;

    SplatMaterials(PPtr<TerrainData> data, PPtr<Orvex::Material> materialTemplate);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void UpdateMaterials(PPtr<Orvex::Material> materialTemplate);
    void SetTerrainData(PPtr<TerrainData> data);
    // The pass materials from slot 0 up to the first empty one, at most eight.
    void GetMaterials(dynamic_array<Orvex::Material*>& out) const;
    Orvex::Material* GetSplatBaseMaterial() const { return m_AllocatedMaterials[8]; }

    void LoadSplatShaders();
    // Fills the three shaders for a template (may be null) as the terrain would.
    static void LoadSplatShadersStatic(Orvex::Material* materialTemplate, Shader*& baseMapShader,
                                       Shader*& firstPassShader, Shader*& addPassShader);
    void DestroyMaterials();

    Shader* GetFirstPassShader() const { return m_FirstPassShader; }
    Shader* GetAddPassShader() const { return m_AddPassShader; }
    Shader* GetBaseMapShader() const { return m_BaseMapShader; }

  private:
    void UpdateSplatMaterials();
    void UpdateBaseMapMaterials();
    void DestroyMaterial(int slot);

    PPtr<TerrainData> m_TerrainData;
    PPtr<Orvex::Material> m_MaterialTemplate;
    Shader* m_BaseMapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    Orvex::Material* m_AllocatedMaterials[9] = {};
};

// "_Control", "_Splat0".."_Splat3" and "_Normal0".."_Normal3", interned with "_MainTex".
namespace SplatMaterials_Static
{
extern Glintwork::FastPropertyName kSLPropControl;
extern Glintwork::FastPropertyName kSLSplat[4];
extern Glintwork::FastPropertyName kSLSplatNormal[4];
} // namespace SplatMaterials_Static

void InitializeSplatMaterialNames();
