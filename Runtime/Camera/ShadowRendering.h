#pragma once

// Shadow maps: the map of one shadow-casting light for the camera being rendered (size, format,
// the casters and their passes, the light's projection: cascades, cube faces or a spot frustum),
// and the drawing of the casters into it.

#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Types.h"

#include <vector>

class RenderTexture;
struct ActiveLight;
namespace Glintwork
{
class ShaderPassContext;
}

struct ShadowCameraData : ShadowCullData
{
    int cascadeCount; // 1, 2 or 4
    float splitDistances[kMaxShadowCascades + 1];
    float splitPercentages[kMaxShadowCascades + 1];
    Vector4f splitSphereCentersAndSquaredRadii[kMaxShadowCascades];
    int shadowResolutionShift; // 3 - the light's final resolution

    explicit ShadowCameraData(const ShadowCullData& cullData);
};

// One sub-mesh of a caster in the sort: 16 bytes.
struct CompactCasterSortData
{
    UInt32 key0; // (mesh ID << 16) | depth, 14 bits
    UInt32 key1; // shadow-caster pass hash; top bit for two-sided
    int casterIndex;
    int partIndex;
};
static_assert(sizeof(CompactCasterSortData) == 16, "caster sort entries are 16 bytes");

struct CompactShadowCasterKeySorter
{
    bool operator()(const CompactCasterSortData& a, const CompactCasterSortData& b) const
    {
        if (a.key1 != b.key1)
            return a.key1 < b.key1;
        return a.key0 < b.key0;
    }
};

// The 14-bit depth of a caster's bounds centre through the culling clip matrix.
UInt32 CalculateShadowCasterSortDepth(const Matrix4x4f& cullingClipMatrix, const Vector3f& centre);

// The shadow map of light for the camera, or null (nothing to receive, no casters, no memory).
// outMatrices has room for four world-to-shadow matrices. The caller releases the map.
RenderTexture* RenderShadowMaps(ShadowCameraData& data, const ActiveLight& light, const MinMaxAABB& receiverBounds,
                                Glintwork::ShaderPassContext& context, Matrix4x4f* outMatrices);

// The map's size before the memory fit, from the light type, its screen rectangle (viewport
// fractions), the camera's pixel size, the cascade count and the resolution shift; false for a
// light kind that gets a fixed size (128).
void CalculateShadowMapSize(int lightType, float rectWidth, float rectHeight, float cameraWidth,
                            float cameraHeight, int cascadeCount, int resolutionShift, int& width, int& height);
// Halves the size while it does not fit 30 % of the free video memory; false when below 5 texels.
bool FitShadowMapToMemory(int& width, int& height, int format, bool cube);

// Draws the casters of cascade (or face) cascadeIndex into the active map.
void RenderCasters(int cascadeIndex, const Light& light, const Vector3f& lightPosition,
                   const Vector3f& lightDirection, std::vector<ShadowCasterData>& casters,
                   std::vector<ShadowCasterPartData>& parts, const ShadowCameraData& cameraData,
                   Glintwork::ShaderPassContext& context);
// The sort entries of the casters visible in the cascade, unsorted, into out (room for one per
// part); returns their count.
int BuildCasterSortData(int cascadeIndex, const std::vector<ShadowCasterData>& casters,
                        const std::vector<ShadowCasterPartData>& parts, const ShadowCullData& cullData,
                        CompactCasterSortData* out);
