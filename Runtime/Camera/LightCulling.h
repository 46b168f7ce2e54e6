#pragma once

// Light culling for one camera: the lights that can affect the view, in kind order (directional
// with the main light first, spot and point lights on screen, then those kept off screen), each
// local light with its bounds, screen rectangle and near/far flags, and the lights that cast
// shadows in this view. Runs on the main thread during scene culling; the frustum test of the
// local lights runs in jobs of at least 16 lights.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Geometry/Plane.h"

class Light;

struct LocalLightCullingParameters
{
    Plane eyePlane; // dot(normal, p) + distance is the depth of p along the view
    float farClip;
    bool shadowsPossible; // the shadow distance exceeds the near clip
    UInt32 cullingMask;
};

// Brightness for choosing the main light: luminance × intensity, ×16 with shadows.
float GetLightBrightness(const Light& light);
// The brightest among lights whose render mode is not 2; the first of equals wins; null if none.
Light* FindMainLight(Light* const* lights, int count);
// The scene's brightest directional light; onlyRenderable skips those light culling would.
Light* FindBrightestDirectionalLight(bool onlyRenderable);

// The whole light cull into results.activeLights and results.shadowedLights (main thread).
void CullLights(const SceneCullingParameters& parameters, CullResults& results);

// Whether any part of the light volume projects in front of the camera, and its rectangle in
// viewport fractions. lightMatrix: the light's local-to-world matrix without scale.
bool CalculateLightScreenBounds(const ShadowCullData& shadowCullData, const Light& light,
                                const Matrix4x4f& lightMatrix, Rectf& rect);

// The frustum test of one range of local light candidates: spheres inside go to the visible
// list, those within one more radius to the outside list with their fade, the rest are dropped.
struct LocalLightCullingJob
{
    const Plane* planes;
    int planeCount;
    const Vector4f* spheres; // centre, radius
    int begin;
    int end;
    int* visible; // room for end - begin
    int* outside; // room for end - begin
    float* fades; // parallel to outside

    bool Validate() const;
    // Counts written to the two lists.
    void Run(int& visibleCount, int& outsideCount) const;
};
