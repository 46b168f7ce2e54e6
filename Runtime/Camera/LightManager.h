#pragma once

// The light manager: the list of enabled lights in order of enabling, and, for each object the
// forward loop draws, the choice of its main directional light, its additive per-pixel lights,
// its vertex lights and the lights folded into its SH lighting; then the writing of the chosen
// lights into the built-in shader values before each pass. Main thread only.

#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Light;
struct ActiveLight;
struct ActiveLights;
struct CulledLight;
struct VisibleNode;

// One object's lights, written into the forward loop's byte buffer: this header, then
// addLightCount + vertexLightCount pointers (the additional lights first).
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight;
    int addLightCount;
    int vertexLightCount;
    float lastAddLightFade;
    float lastVertexLightFade;

    const ActiveLight* const* GetLights() const
    {
        return reinterpret_cast<const ActiveLight* const*>(this + 1);
    }
    // The header and its pointers, as the buffer lays them out.
    size_t GetSize() const
    {
        return sizeof(ForwardLightsBlock) + sizeof(ActiveLight*) * (size_t)(addLightCount + vertexLightCount);
    }
};

struct FindForwardLightsParams
{
    enum
    {
        kLightmapped = 1 << 0,
        kDualLightmaps = 1 << 1,
        kVertexLitFallback = 1 << 2,
        kNoAddPass = 1 << 3,
    };
    UInt32 flags;
    int pixelLightCount;
    SphericalHarmonicsL2 ambientSH;
    // The scene's light probes, asked once per render: cells to interpolate in, probes baked.
    bool hasLightProbeTetrahedra = false;
    bool lightProbesBaked = false;
};

// The vertex-lit loop's block: a count, padded to pointer alignment, then that many pointers.
struct alignas(alignof(void*)) VertexLightsBlock
{
    int lightCount;

    const ActiveLight* const* GetLights() const
    {
        return reinterpret_cast<const ActiveLight* const*>(this + 1);
    }
};

class LightManager
{
  public:
    LightManager();
    ~LightManager();

    static void InitializeClass();
    static void CleanupClass();

    // Unlinks the light from any list, then appends it.
    void AddLight(Light* light);
    void RemoveLight(Light* light);
    // The listed lights of that type whose culling mask has bit layer, in list order.
    std::vector<Light*> GetLights(int type, int layer) const;
    // The list in order: the first light, then each one's next (null after the last).
    Light* GetFirstLight() const;
    Light* GetNextLight(const Light* light) const;
    int GetLightCount() const;

    void FindForwardLightsForObject(dynamic_array<UInt8>& buffer, const CulledLight* lights, unsigned count,
                                    const ActiveLights& activeLights, const VisibleNode& node,
                                    const FindForwardLightsParams& params) const;
    void FindVertexLightsForObject(dynamic_array<UInt8>& buffer, const CulledLight* lights, unsigned count,
                                   const ActiveLights& activeLights, const VisibleNode& node) const;

    static void SetupForwardBaseLights(const ForwardLightsBlock& block);
    static void SetupForwardAddLight(Light* light, float fade);
    static void SetupVertexLights(int count, const ActiveLight* const* lights);

  private:
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Ends of the intrusive list through the lights' own links.
    Light* m_Head;
    Light* m_Tail;
    int m_Count;
};

LightManager& GetLightManager();
LightManager* GetLightManagerPtr();

// Folds the light into the block's SH with that weight.
void AddLightToSH(const VisibleNode& node, const Light& light, ForwardLightsBlock* block, float weight);
