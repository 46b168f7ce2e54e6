#pragma once

// Shadow-caster culling: the inner loops that keep, among a renderer list's nodes, those that can
// throw a shadow of one light into the view, and the jobs light culling starts for every
// shadowed light. Each light's jobs write its own culling output under its own fence.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Geometry/Sphere.h"

struct DirectionalCullContext
{
    const ShadowCullData* shadowCullData;
    bool excludeLightmapped;
    UInt32 casterCullingMask;
};

struct PointCullContext : DirectionalCullContext
{
    Sphere lightSphere;
};

struct SpotCullContext : DirectionalCullContext
{
    Matrix4x4f lightViewMatrix;
    Matrix4x4f lightProjectionMatrix;
    Plane lightFrustum[6];
};

// Writes into list, in order, every index of begin..end-1 whose bounds pass the parameters'
// culling planes, and sets its size.
void CullShadowCastersWithoutUmbra(IndexList& list, const SceneCullingParameters& parameters, const AABB* bounds,
                                   int begin, int end);
void CullDirectionalShadows(IndexList& list, const Orvex::SceneNode* nodes, const AABB* bounds,
                            const DirectionalCullContext& context);
void CullPointShadows(IndexList& list, const Orvex::SceneNode* nodes, const AABB* bounds,
                      const PointCullContext& context);
void CullSpotShadows(IndexList& list, const Orvex::SceneNode* nodes, const AABB* bounds,
                     const SpotCullContext& context);
// Whether the bounds can receive or cast shadows in the view.
bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& bounds);

// The first count shadowed lights of the results are directional.
void CullDirectionalShadowCasters(int count, const SceneCullingParameters& cameraParameters, CullResults& results);
// Shadowed lights begin..end-1 are spot or point lights.
void CullLocalLightShadowCasters(int begin, int end, bool unused, CullResults& results);

void CullDirectionalShadowCastersJob(void* data, unsigned jobIndex);
void CullLocalShadowCastersJob(void* data, unsigned jobIndex);
void CombineDirectionalShadowCasterCullignIndexListsAndDestroyJob(void* data);
void CombineLocalShadowCasterCullignIndexListsAndDestroyJob(void* data);
void GenerateCombinedDynamicVisibleListJob(void* data);
void CreateShadowCullerJob(void* data);

// A renderer list's caster slices: one without workers, else min(count / 4096 + 1, 2W + 2, 16).
int CalculateShadowCasterJobCount(int nodeCount);
