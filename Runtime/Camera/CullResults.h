#pragma once

// What one camera's cull reads and writes. The camera fills the parameters, scene culling the
// visible index lists of the five renderer lists and the visible nodes; the render reads them.
// A CullResults lives on its caller's stack for one camera render; every buffer it owns is
// temporary memory. Jobs write its lists until the fences below complete; the destructor waits.

#include "Runtime/BaseClasses/TagManager.h" // kNumLayers
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Utilities/dynamic_array.h"

class Light;
class Shader;
struct ShadowCullData;
struct ShadowedLight;
namespace Umbra
{
class Tome;
class Visibility;
} // namespace Umbra

// The renderer lists, always in this order.
enum CullingListType
{
    kStaticRenderers = 0,    // the occlusion objects; empty without occlusion data
    kDynamicRenderers = 1,   // the scene's other renderers
    kSceneIntermediate = 2,  // the scene's one-frame renderers
    kCameraIntermediate = 3, // the culling camera's own one-frame renderers
    kTreeRenderers = 4,      // the terrains' tree renderers
    kVisibleListCount = 5,
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,    // the far plane moved to each layer's distance
    kLayerCullSpherical = 2, // distance from the camera to the bounds centre; 0 is unlimited
};

enum
{
    kMaxCullingPlanes = 10,
    kOptimizedPlaneGroups = 3, // groups of four planes
};

// Node indices into one renderer list; filters move the survivors, in order, to the front.
struct IndexList
{
    int* indices;
    int size;
    int reservedSize;
};

struct RendererCullData
{
    const AABB* bounds;
    const Orvex::SceneNode* nodes;
    UInt32 rendererCount;
};

struct CullingParameters
{
    bool isOrthographic;
    Vector3f lodPosition;
    float lodFieldOfView;
    float lodOrthographicSize;
    int cameraPixelHeight;
    Plane cullingPlanes[kMaxCullingPlanes]; // 0..5 the frustum, 5 the far plane; then clip planes
    int cullingPlaneCount;
    UInt32 cullingMask;
    float layerCullDistances[kNumLayers]; // meaning set by layerCullMode
    int layerCullMode;
    Vector3f lightDirection;
    // Per group of four planes: their x components, then y, z and distances.
    alignas(16) float optimizedPlanes[kOptimizedPlaneGroups * 4 * 4];
    Matrix4x4f worldToClipMatrix;
    Vector3f position;
};

// One LOD group manager's selection for the camera: a level mask and a fade per group.
struct LODCullArrays
{
    const UInt8* lodMasks;
    const float* lodFades;
    int count;
};

struct CullingOutput;

typedef void (*CustomCullCallback)(const Orvex::SceneNode* nodes, const AABB* bounds, IndexList& list,
                                   void* userData);

struct SceneCullingParameters : CullingParameters
{
    RendererCullData renderers[kVisibleListCount];
    const LODCullArrays* lodData; // indexed by a node's lodDataIndex
    bool excludeLightmappedShadowCasters;
    bool cullLights;
    int renderPath;
    CullingOutput* cullingOutput;
    Umbra::Tome* occlusionTome; // null: no occlusion culling in this cull
    UInt8* gateStates;
    UInt32 occlusionQueryFlags;
    CustomCullCallback customCullCallback; // may shorten each job's surviving list
    void* customCullUserData;
    UInt32 lodDataCount; // entries behind lodData; a node naming one beyond is not LOD-culled
};

struct CullingOutput
{
    IndexList visible[kVisibleListCount];
    bool useOcclusionCulling;
    Umbra::Visibility* visibility; // null without occlusion data
};

struct VisibleNode : BaseRenderer::TransformInfo
{
    BaseRenderer* renderer;
    float lodFade;                 // 0 outside LOD groups
    bool reachedByOffscreenLights; // set by per-object light culling
};

// One light that can affect what the camera sees (light culling fills it).
struct ActiveLight
{
    Light* light;
    ShadowedLight* shadowedLight; // its entry in the cull results' shadowed lights, or null
    bool insideShadowRange;       // always true for directional lights
    bool onScreen;                // always true for directional lights
    int lightmappingState;        // 0 not baked, 1 baked in mode 1, 2 baked otherwise
    UInt32 cullingMask;
    bool intersectsNear; // local lights: the volume reaches the near plane
    bool intersectsFar;
    AABB bounds;      // directional: centre zero, infinite extent
    Rectf screenRect; // viewport fractions; (0, 0, 1, 1) for directional lights, zero off screen
    bool hasCookie;
    int renderMode;
    int lightType;
    int localLightIndex;     // local lights: index into the candidate arrays
    Vector4f boundingSphere; // local lights: position and range
    float luminance;         // (0.3 r + 0.59 g + 0.11 b) of the colour times the intensity
    bool isOffscreen;
    float visibilityFade; // 1 on screen; the fade of a light kept outside the frustum
};

// The culled lights in kind order: directional (the main one first), spot on screen, point on
// screen, spot off screen, point off screen; the counts give each run's length.
struct ActiveLights
{
    ActiveLights()
        : lights(kMemTempAlloc)
    {
        Clear();
    }
    void Clear()
    {
        lights.clear();
        hasMainLight = false;
        numDirLights = numSpotLights = numPointLights = 0;
        numOffScreenSpotLights = numOffScreenPointLights = 0;
        hasShadowedDirectionalLight = false;
    }

    dynamic_array<ActiveLight> lights;
    bool hasMainLight;
    int numDirLights;
    int numSpotLights;
    int numPointLights;
    int numOffScreenSpotLights;
    int numOffScreenPointLights;
    bool hasShadowedDirectionalLight;
};

// One per-object light entry: an index into the active lights and its sort key.
struct CulledLight
{
    int lightIndex;
    float importance;
};

// A light that casts shadows in this view: its casters, culled by jobs under its fence, one index
// list per renderer list, and its copy of the camera's parameters with the caster planes.
struct ShadowedLight
{
    int lightIndex; // into the active lights
    CullingOutput cullingOutput;
    JobFence cullJobFence;
    SceneCullingParameters cullingParameters;
    void* occlusionShadowCuller; // null without occlusion data
};

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // The visible-list buffers for the five renderer lists; the occlusion visibility with a tome.
    void Init(Umbra::Tome* tome, const RendererCullData* renderers);

    JobFence occlusionQueryFence;
    JobFence sceneCullingFence;
    CullingOutput sceneCullingOutput;
    JobFence prepareNodesFence;
    dynamic_array<VisibleNode> nodes; // list 0 first, then 1 to 4
    dynamic_array<BaseRenderer*> willRenderCallbackRenderers;
    ActiveLights activeLights;
    dynamic_array<Vector4f> localLightSpheres;
    JobFence perObjectLightsFence;
    dynamic_array<CulledLight> perObjectLights;  // every visible node's entries, one run after another
    dynamic_array<UInt32> perObjectLightOffsets; // per visible node, plus the total
    // Appended only within the reservation light culling makes, so pointers into it stay valid.
    dynamic_array<ShadowedLight, 16> shadowedLights;
    SceneCullingParameters sceneCullParameters;
    dynamic_array<dynamic_array<UInt8>> lodMasks; // one array per LOD group manager
    dynamic_array<dynamic_array<float>> lodFades;
    dynamic_array<LODCullArrays> lodDataArrays; // what sceneCullParameters.lodData points at
    dynamic_array<Orvex::SceneNode, 16> terrainNodes;
    dynamic_array<AABB, 16> terrainBounds;
    ShadowCullData* shadowCullData; // owned (kMemTempAlloc); null unless lights are culled
    JobFence combinedDynamicListFence;
    dynamic_array<int> combinedDynamicIndices;
    dynamic_array<Vector3f> combinedDynamicBounds; // minimum and maximum corner per index
    Shader* replacementShader;
    int replacementTag; // -1: none
    bool isValid;       // the cull finished
};

void CreateCullingOutput(const RendererCullData* renderers, CullingOutput& output);
void DestroyCullingOutput(CullingOutput& output);
void InitIndexList(IndexList& list, int capacity);
void DestroyIndexList(IndexList& list);
// Copies the planes and regroups them four at a time; a last group is padded with the last plane.
void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int count);
// Waits for every fence a render reads through.
void SyncFenceCullResults(CullResults& results);
// Completes every shadowed light's caster culling.
void SyncShadowCasterCulling(CullResults& results);
// Completes their culling and frees their lists.
void DestroyShadowedLights(CullResults& results);
