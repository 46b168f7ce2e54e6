#pragma once

// A terrain's grass and detail objects drawn for one camera: patch meshes cached per render mode,
// built near the camera (or everywhere), culled by distance and frustum, and queued as one-frame
// renderers with the wind and billboard parameters of the detail shaders. Main thread only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Vector3.h"

#include <map>

class Camera;
class Mesh;
class TerrainData;
namespace Orvex
{
class Material;
}

struct DetailPatchRender
{
    Mesh* mesh = nullptr; // owned; null when the patch has nothing of the mode
    bool isVisible = false;
    bool isMeshNull = false;
    bool isInitialized = false;
    int lastUsed = 0;
    int x = 0;
    int z = 0;
};

class DetailRenderer
{
  public:
    enum
    {
        kModeCount = 3
    };
    typedef std::map<unsigned, DetailPatchRender> PatchMap;

    DetailRenderer(PPtr<TerrainData> data, const Vector3f& position, int lightmapIndex);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    void Render(Camera* camera, float viewDistance, int layer, float density, bool collect);
    DetailPatchRender& GrabCachedPatch(int x, int z, int mode, float density);
    // Every cached mesh of every mode (heights or density changed).
    void ReloadAllDetails();
    // The cached patches the database reports dirty, of any mode.
    void ReloadDirtyDetails();
    void Cleanup();

    // -1 for none.
    void SetLightmapIndex(int index) { m_StaticLightmapIndex = index; }
    int GetLightmapIndex() const { return m_StaticLightmapIndex; }
    const Vector3f& GetPosition() const { return m_TerrainPosition; }
    const PatchMap& GetPatchCache(int mode) const { return m_PatchCache[mode]; }
    Orvex::Material* GetModeMaterial(int mode) const { return m_ModeMaterials[mode]; }
    float GetWavingTime() const { return m_WavingTime; }

  private:
    Orvex::Material* m_ModeMaterials[kModeCount];
    PPtr<TerrainData> m_Data;
    Vector3f m_TerrainSize;
    int m_StaticLightmapIndex;
    PatchMap m_PatchCache[kModeCount];
    Vector3f m_TerrainPosition;
    int m_RenderCount = 0;
    float m_WavingTime = 0.0f;
};
