#pragma once

// Cone filtering of cube maps on the CPU and the mip-chain driver: each destination texel is a
// weighted average of the source texels within a cone around its direction, visited through
// per-face boxes around the texel the direction falls into. The rows of one face run as jobs.

#include "Runtime/Graphics/CubemapProcessor.h"

enum
{
    kCubemapMaxConeAngles = 16
};

struct CubemapgenOptions
{
    int filterType; // 0 uniform, 1 linear in angle, 2 cosine, 3 Gaussian in angle, 4 cosine power
    float coneAngles[kCubemapMaxConeAngles]; // per level: degrees, or the specular power for type 4
    int lightingModel;                       // 2 and 3 quarter the power; 1 and 3 add 1 to the exponent
    int fixupType;
    int fixupWidth;
    int firstFixupMip;   // levels below it get no fix-up
    int maxFilterRadius; // in texels; 0 or less: no cap
    float radiusScale;
    bool useSolidAngle;
    void (*progressCallback)(float, void*);
    void* progressUserData;

    CubemapgenOptions();
};

struct ProgressContext
{
    void (*callback)(float, void*);
    void* userData;
    float start;
    float end;
};

void BuildAngleWeightLUT(float* table, int count, int filterType, float angleDegrees);
// min(90, max(texel angle of the source size, coneAngle / 2)), in degrees.
float GetEffectiveFilterAngle(int sourceSize, float coneAngle);
void PrecomputeFilterLookupTables(PrecomputeContext* ctx, int filterType, int sourceSize, float coneAngle,
                                  int fixupType);
void ClearFilterExtents(CBBoxInt32 boxes[6]);
void DetermineFilterExtents(const float dir[3], int sourceSize, int radiusTexels, CBBoxInt32 boxes[6]);
void ProcessFilterExtents(const float dir[3], float dotThreshold, const CBBoxInt32 boxes[6],
                          const CImageSurface normalizer[6], const CImageSurface source[6], float* out,
                          int filterType, bool useSolidAngle, float specularPower, int lightingModel,
                          const PrecomputeContext& ctx);
void FilterRows(const CImageSurface source[6], CImageSurface& destFace, int face, int firstRow, int endRow,
                int radiusTexels, int filterType, float dotThreshold, bool useSolidAngle, float specularPower,
                int lightingModel, int fixupType, const PrecomputeContext& ctx);
// Job function over an array of row jobs.
void CubemapConvolutionJob(void* jobs, unsigned index);
void FilterCubeSurfaces(CImageSurface source[6], CImageSurface dest[6], float coneAngle, int filterType,
                        bool useSolidAngle, float specularPower, int lightingModel, int fixupType,
                        int maxFilterRadius, float radiusScale, PrecomputeContext& ctx,
                        ProgressContext& progress);
// The cone angle and specular power a level of the chain is filtered with.
void GetMipLevelConeAndPower(const CubemapgenOptions& options, int level, float& coneAngle,
                             float& specularPower);
// chain holds six faces per level, level 0 first, each allocated by the caller with 4 channels;
// level 0 becomes a copy of source and every further level is filtered from the one above.
// False, leaving the chain alone, when the surfaces do not fit that.
bool FilterCubeMapMipChain(CImageSurface source[6], CImageSurface* chain, int levels,
                           const CubemapgenOptions& options);
