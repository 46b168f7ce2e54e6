#pragma once

// The solver's tables, built once from the precomputed blocks, and the solve kernels. Private to
// the kit: the update manager drives them.

#include "PlatformDependent/Linux/GIKit/KitSystems.h"

#include <vector>

namespace Enlighten
{
// An emissive environment: 6 faces × resolution² RGBA texels, with each texel's direction and
// solid angle and the L1 fit of the whole sky, worked out when it arrives.
struct EnvironmentLighting
{
    Geo::GeoGuid id;
    int resolution = 0;
    UInt64 version = 0; // unique and above 0 for every update, so cached sky terms are worked out again
    std::vector<Geo::v128> texels;
    std::vector<Geo::v128> directions; // unit, w = solid angle
    float l1[12] = {};                 // r0, rx, ry, rz, g0, ...

    bool Set(const Geo::GeoGuid& guid, int faceResolution, const float* data, UInt64 newVersion);
    // The mean of the texels weighted by max(0, n·ω) dω; zero for a zero normal.
    Geo::v128 Irradiance(const Geo::v128& normal) const;
};

// Direction through the centre of texel (x, y) of a cube face, faces in +X, -X, +Y, -Y, +Z, -Z
// order and rows from the face's bottom.
Geo::v128 CubeFaceTexelDirection(int face, int x, int y, int resolution);

struct SolveLight
{
    InputLight light;
    Geo::v128 towardLight; // directional: unit vector toward the light
    float cosInner = 1.0f, cosOuter = 1.0f;
    float halfInner = 0.0f, halfOuter = 0.0f;
};

struct SolveSettings
{
    float bounceScale = 0.9f;
    const SolveLight* lights = nullptr;
    int numLights = 0;
    const EnvironmentLighting* environment = nullptr; // null: no sky light
};

struct CpuSystemSolveData
{
    int numPoints = 0;
    int outputWidth = 0, outputHeight = 0;
    int albedoWidth = 0, albedoHeight = 0;

    std::vector<Geo::v128> pointPositions;
    std::vector<Geo::v128> pointNormals;
    std::vector<float> pointNormalAxes[3]; // the normals' x, y and z apart
    std::vector<UInt32> pointAlbedoTexel;  // index into the albedo texels
    std::vector<float> pointSky;
    std::vector<float> pointVisibility; // v / 255
    std::vector<UInt32> pointOffsets;   // point transport, empty without one
    std::vector<UInt32> pointSources;
    std::vector<float> pointWeights;

    std::vector<Geo::v128> texelNormals;
    std::vector<float> texelSky;
    std::vector<UInt32> texelOffsets;
    std::vector<UInt32> texelSources;
    std::vector<float> texelWeights;
    std::vector<float> texelPositions[3]; // x, y and z apart, as the encoding reads them

    std::vector<Geo::v128> albedo;   // per point, rgb in [0, 1]
    std::vector<Geo::v128> emission; // per point

    // Sky terms s × Env(n), valid for the environment version they were worked out for.
    UInt64 skyVersion = 0;
    bool skyValid = false;
    std::vector<Geo::v128> pointSkyLight;
    std::vector<Geo::v128> texelSkyLight;
    bool texelSkyLit = false; // some texel sky term is not zero: the gather starts from them

    std::vector<Geo::v128> previous; // B′ of the last solve
    // Per point B, then (p·l, l) with l = r + g + b of B: what the texels gather.
    std::vector<Geo::v128> gathered;
    std::vector<Geo::v128> rowSums; // one output row's gathered light and arrival
    std::vector<float> lightFacing; // per light, per point: n·l of the directional lights

    bool Build(const RadSystemCore& core, const InputWorkspace& workspace,
               const PrecomputedVisibilityData* visibility);
    void SetAlbedo(const SystemAlbedoData& data);
};

// One solve: the points into the buffer (static when nothing moved), then the texels into the
// irradiance and directional outputs where they exist. Returns the outputs written, as bits.
int SolveSystem(CpuSystemSolveData& data, InputLightingBuffer& lighting, const SolveSettings& settings,
                void* const* outputs, const int* pitches);

// Float to byte: clamped to [0, 1], × 255 + 0.5, truncated.
inline UInt8 KitUnitToByte(float v)
{
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return (UInt8)(int)(v * 255.0f + 0.5f);
}
// RGBM with multiplier 8 into 4 bytes (r, g, b, m).
void EncodeRGBM(const Geo::v128& colour, UInt8* out);

// A texel's direction d as bytes (0.5d + 0.5, 1), from its gathered arrival (Σ p·l, Σ l) and its position.
void EncodeDirection(const Geo::v128& arrival, const Geo::v128& position, UInt8* out);

// The solve's row kernels, for comparing their vector forms with the plain ones; wide takes the
// 8-wide forms when the machine has them. The encoding of a row of (lighting, arrival) pairs into
// RGBM and direction texels (either output may be null; positions are the texels' x, y and z
// apart), and the gather of a row of texels into such pairs (sky may be null: no sky light).
void EncodeRow(const Geo::v128* rowSums, const float* const* positions, int width, UInt8* irradiance,
               UInt8* directional, bool wide);
void GatherRow(const UInt32* offsets, const UInt32* sources, const float* weights, const Geo::v128* gathered,
               const Geo::v128* sky, Geo::v128* rowSums, int width, bool wide);

struct ProbeSetSolveData
{
    std::vector<Geo::GeoGuid> systems;
};

struct CubeMapSolveData
{
    std::vector<Geo::v128> directions; // per texel, face by face
    std::vector<Geo::v128> pixels;     // last solve
};
} // namespace Enlighten
