#pragma once

// Every camera's render loop: the visible nodes of its cull become an opaque and a transparent
// list of (node, material) records, the opaque list goes to the loop of the camera's rendering
// path, then the skybox, the opaque image effects, the transparent list and the depth-texture
// top-up. The loop also lends the path loops up to 15 temporary textures for one camera's render
// and holds the camera's image-effect chain. Main thread only.

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

class Camera;
class RenderLoop;
class RenderTexture;
class Shader;
struct CullResults;
struct ShadowCullData;
struct VisibleNode;
namespace Orvex
{
class Material;
}

// What every path loop receives.
struct RenderLoopContext
{
    Camera* camera;
    CullResults* cullResults;       // null outside DoRenderLoop
    ShadowCullData* shadowCullData; // null outside DoRenderLoop
    Matrix4x4f worldToCamera;
    Rectf renderRect;
    Vector3f cameraPosition;
    bool sortOrthographic; // distance is view z, not the negated squared distance
    bool skipRenderables;
    bool hasReplacementShader;
    int queueStart, queueEnd; // [0, 2501) opaque, [2501, 5000) transparent
    RenderLoop* renderLoop;
};

// One (visible node, material) pair of a list.
struct RenderObjectData
{
    Orvex::Material* material; // the default material for an empty or unresolvable slot
    SInt16 queueIndex;
    SInt16 subsetIndex;
    SInt16 subShaderIndex; // -1 without replacement; the forward loop caches its choice here
    UInt16 sourceMaterialIndex;
    UInt32 lightmapIndex; // static index in the low half, dynamic in the high half
    SInt16 distanceSortPriority;
    SInt32 staticBatchIndex;
    float distance; // larger is nearer
    float depth;    // in front of the camera
    VisibleNode* visibleNode;
    Shader* shader; // the replacement shader when one is active, else the material's
    UInt32 sortingKey;
};
typedef dynamic_array<RenderObjectData> RenderObjectDataContainer;

enum
{
    kOpaqueQueueEnd = 2501, // queues up to 2500 are opaque
    kTransparentQueueEnd = 5000,
};

class RenderLoop
{
  public:
    explicit RenderLoop(Camera& camera);
    // Fills the camera part of the context, stores the flags, empties both lists and the slots.
    void PrepareFrame(bool skipRenderables, bool hasReplacementShader);

    RenderLoopContext m_Context;
    RenderObjectDataContainer m_Objects[2]; // opaque, transparent
    ImageFilters m_ImageFilters;
    RenderTexture* m_TempBuffers[kBuiltinRenderTextureTypeCount];
};

RenderLoop* CreateRenderLoop(Camera& camera);
// Null is ignored.
void DeleteRenderLoop(RenderLoop* loop);
ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop);
void DoRenderLoop(RenderLoop& loop, int renderingPath, CullResults& results, bool skipRenderables);
// The lists of DoRenderLoop's second step: one record per visible node and material slot, in the
// opaque list or the transparent one by its queue. The context's camera part must be prepared.
void BuildRenderObjectLists(RenderLoop& loop, CullResults& results);
// One half of the image-effect chain, between its command-buffer events.
void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool opaqueOnly);
// The slots' textures back to the pool, then the frame's grab textures.
void CleanupAfterRenderLoop(RenderLoop& loop);
// Overwrites without releasing.
void AddRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type, RenderTexture* texture);
// Type 1 is always the active render texture.
RenderTexture* GetRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type);

// The camera's depth textures topped up with objects drawn outside the depth passes.
struct ShaderReplaceData;
void UpdateCameraDepthTextures(Camera& camera, RenderTexture* depthRT, RenderTexture* depthNormalsRT,
                               RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                               bool depthResolved, bool skipDepth, bool opaque);

// Whether two LOD fades share a set-up: the same sign and the same 16th for cross-fades, within
// 1e-6 for percentage fades.
bool SameLODFadeBucket(float a, float b);

// Fills the camera's render-loop slot and the skybox's class registration.
void InstallRenderLoops();
