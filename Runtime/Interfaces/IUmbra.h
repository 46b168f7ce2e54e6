#pragma once

#include <cstddef>

struct MemLabelId;
struct BlockRange;
struct IndexList;
struct CullingParameters;
struct SceneCullingParameters;
struct RendererCullData;
struct Vector3f;
struct Vector4f;
class AABB;
namespace Umbra
{
class Tome;
class Visibility;
class OcclusionBuffer;
class ShadowCuller;
} // namespace Umbra

// What the occlusion filter of local lights reads (OcclusionCullLocalLights): the range's part of
// the visible light list starts at range.startIndex and holds *count candidates; the filter
// rewrites it and the count.
struct UmbraLocalLightJobData
{
    const SceneCullingParameters* parameters; // the cull: its output, occlusion data and gate states
    const Vector4f* spheres;                  // per candidate: centre, radius
    const unsigned char* shadowFlags;         // per candidate: non-zero when it casts shadows
    int* visible;
    int* count;
};

// What the occlusion cull of shadow casters reads (CullShadowCastersWithUmbraThreaded): the range's
// kept indices are written from output + range.startIndex on.
struct UmbraShadowCasterJobData
{
    const SceneCullingParameters* parameters; // the camera's cull: occlusion data and gate states
    int listIndex;                            // 0 the occlusion objects, 1 to 4 the other lists
    const RendererCullData* renderers;        // the list's nodes and bounds
    const Umbra::ShadowCuller* culler;
    int* output;
};

// The occlusion-culling module's operations. The kit types stay opaque to the engine. Null while
// the module is absent.
class IUmbra
{
  public:
    // Null when the block holds no usable data.
    virtual const Umbra::Tome* LoadUmbraTome(const unsigned char* data, size_t size) = 0;
    // Nothing for null.
    virtual void CleanupUmbraTomeData(const Umbra::Tome* tome) = 0;
    virtual int GetTomeSize(const Umbra::Tome* tome) = 0;
    virtual int GetUmbraObjectCount(const Umbra::Tome* tome) = 0;
    virtual int GetObjectUserID(const Umbra::Tome* tome, int index) = 0;
    virtual Umbra::ShadowCuller* CreateShadowCuller() = 0;
    virtual void DeleteShadowCuller(Umbra::ShadowCuller* culler) = 0;
    virtual Umbra::OcclusionBuffer* GetUmbraVisibilityOutputBuffer(Umbra::Visibility* visibility) = 0;
    virtual Umbra::Visibility* AllocateVisibility(const Umbra::Tome* tome, int* objectBuffer,
                                                  MemLabelId label) = 0;
    virtual void FreeVisibility(Umbra::Visibility* visibility, bool freeObjectBuffer, MemLabelId label) = 0;
    virtual void SetOcclusionPortalEnabled(const Umbra::Tome* tome, void* gateStates, int portalIndex,
                                           bool enabled) = 0;
    // The gate-state buffer for the current scene's data, or null.
    virtual void* SetupPortals() = 0;
    virtual void OcclusionCullLocalLights(void* jobData, const BlockRange& range) = 0;
    // The number of casters of the range that were kept.
    virtual int CullShadowCastersWithUmbraThreaded(void* jobData, const BlockRange& range,
                                                   unsigned int jobIndex) = 0;
    virtual void RemoveDuplicatesFromMultipleIndexLists(IndexList& output, const Umbra::Tome* tome,
                                                        Umbra::Visibility* const* visibilities,
                                                        int count) = 0;
    // True on failure.
    virtual bool QueryPortalVisibility(Umbra::Visibility* visibility, const CullingParameters& parameters,
                                       int flags, int jobIndex, int jobCount) = 0;
    // The kit's result code.
    virtual int BuildMaskShadowCuller(Umbra::ShadowCuller* culler, const Umbra::Visibility* visibility,
                                      const CullingParameters& parameters, const Vector3f& vectorA,
                                      const void* vectorB, int count) = 0;
    virtual void CullDynamicObjectsUmbra(const AABB* bounds, const Umbra::OcclusionBuffer* occlusionBuffer,
                                         IndexList& list) = 0;

  protected:
    ~IUmbra() {}
};

IUmbra* GetIUmbra();
void SetIUmbra(IUmbra* umbra);
