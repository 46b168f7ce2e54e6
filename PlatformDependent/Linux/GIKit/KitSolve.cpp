#include "PlatformDependent/Linux/GIKit/KitSolve.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"

#include <cmath>
#include <cstring>

namespace Enlighten
{
namespace
{
typedef Geo::v128 v128;

inline v128 KitSolveVec(float x, float y, float z, float w)
{
    v128 v = {x, y, z, w};
    return v;
}

inline v128 KitSolveVec(const KitVec3& v, float w)
{
    return KitSolveVec(v.x, v.y, v.z, w);
}

inline float KitSolveDot3(const v128& a, const v128& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline v128 KitSolveNormalize3(const v128& v)
{
    const float length = std::sqrt(KitSolveDot3(v, v));
    if (!(length > 0.0f))
        return KitSolveVec(0, 0, 0, 0);
    const float inverse = 1.0f / length;
    return KitSolveVec(v[0] * inverse, v[1] * inverse, v[2] * inverse, 0.0f);
}

// Right, up and forward of each face, forward the face's axis; x runs along right, rows up.
const float kKitCubeFaceFrames[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

// Light arriving at a point from one light, before visibility and albedo.
v128 KitSolveLightAt(const SolveLight& solveLight, const v128& position, const v128& normal)
{
    const InputLight& light = solveLight.light;
    v128 toward;
    float falloff = 1.0f;
    if (light.m_Type == LIGHT_TYPE_DIRECTIONAL_LIGHT)
        toward = solveLight.towardLight;
    else
    {
        const v128 offset = light.m_Position - position;
        const float distance = std::sqrt(KitSolveDot3(offset, offset));
        if (!(light.m_Range > 0.0f) || !(distance > 0.0f))
            return KitSolveVec(0, 0, 0, 0);
        toward = offset * (1.0f / distance);
        const InputLightFalloffTable* table = light.m_FalloffTable;
        static const InputLightFalloffTable s_DefaultTable;
        falloff = (table != nullptr ? table : &s_DefaultTable)->Evaluate(distance / light.m_Range);
        if (light.m_Type == LIGHT_TYPE_SPOT_LIGHT)
        {
            // Angle between the spot's axis and the way to the point.
            const float cosine = -KitSolveDot3(toward, solveLight.towardLight);
            if (cosine < solveLight.cosInner)
            {
                if (cosine <= solveLight.cosOuter)
                    return KitSolveVec(0, 0, 0, 0);
                const float angle = std::acos(cosine < -1.0f ? -1.0f : cosine > 1.0f ? 1.0f : cosine);
                const float span = solveLight.halfOuter - solveLight.halfInner;
                falloff *= span > 0.0f ? (solveLight.halfOuter - angle) / span : 0.0f;
            }
        }
    }
    const float facing = KitSolveDot3(normal, toward);
    if (!(facing > 0.0f))
        return KitSolveVec(0, 0, 0, 0);
    const float scale = facing * falloff;
    return KitSolveVec(light.m_Colour[0] * scale, light.m_Colour[1] * scale, light.m_Colour[2] * scale, 0.0f);
}

void KitSolveSkyTerms(CpuSystemSolveData& data, const EnvironmentLighting* environment)
{
    // Versions start at 1, so version 0 stands for no environment.
    const UInt64 version = environment != nullptr ? environment->version : 0;
    if (data.skyValid && data.skyVersion == version)
        return;
    data.pointSkyLight.assign(data.numPoints, KitSolveVec(0, 0, 0, 0));
    data.texelSkyLight.assign(data.texelSky.size(), KitSolveVec(0, 0, 0, 0));
    if (environment != nullptr)
    {
        for (int i = 0; i < data.numPoints; ++i)
            if (data.pointSky[i] != 0.0f)
                data.pointSkyLight[i] = environment->Irradiance(data.pointNormals[i]) * data.pointSky[i];
        for (size_t t = 0; t < data.texelSky.size(); ++t)
            if (data.texelSky[t] != 0.0f)
                data.texelSkyLight[t] = environment->Irradiance(data.texelNormals[t]) * data.texelSky[t];
    }
    data.skyVersion = version;
    data.skyValid = true;
}
} // namespace

const float InputLightFalloffTable::g_TableSampleIndices[kTableSize] = {
    1.0f,  1.0f,      0.681385f, 0.534522f, 0.443203f, 0.377964f, 0.327327f,  0.285714f,
    0.25f, 0.218218f, 0.188982f, 0.161165f, 0.133631f, 0.104828f, 0.0714286f, 0.0f,
};

InputLightFalloffTable::InputLightFalloffTable()
{
    for (int i = 0; i < kTableSize; ++i)
    {
        const float d = g_TableSampleIndices[i];
        const float inner = 1.0f - d * d;
        m_Table[i] = inner * inner;
    }
    m_Table[kTableSize - 1] = 1.0f;
}

float InputLightFalloffTable::Evaluate(float x) const
{
    if (!(x < 1.0f))
        return m_Table[0];
    if (!(x > 0.0f))
        return m_Table[kTableSize - 1];
    // The samples fall from 1 to 0; entries 0 and 1 share distance 1.
    for (int i = 1; i < kTableSize - 1; ++i)
    {
        const float upper = g_TableSampleIndices[i], lower = g_TableSampleIndices[i + 1];
        if (x >= lower)
        {
            const float t = (upper - x) / (upper - lower);
            return m_Table[i] + (m_Table[i + 1] - m_Table[i]) * t;
        }
    }
    return m_Table[kTableSize - 1];
}

Geo::v128 CubeFaceTexelDirection(int face, int x, int y, int resolution)
{
    const float u = 2.0f * ((float)x + 0.5f) / (float)resolution - 1.0f;
    const float v = 2.0f * ((float)y + 0.5f) / (float)resolution - 1.0f;
    const float(*frame)[3] = kKitCubeFaceFrames[face];
    return KitSolveNormalize3(KitSolveVec(frame[2][0] + u * frame[0][0] + v * frame[1][0],
                                          frame[2][1] + u * frame[0][1] + v * frame[1][1],
                                          frame[2][2] + u * frame[0][2] + v * frame[1][2], 0.0f));
}

bool EnvironmentLighting::Set(const Geo::GeoGuid& guid, int faceResolution, const float* data,
                              UInt64 newVersion)
{
    if (data == nullptr || faceResolution <= 0 || faceResolution > 256)
        return false;
    id = guid;
    resolution = faceResolution;
    version = newVersion;
    const size_t count = (size_t)6 * faceResolution * faceResolution;
    texels.resize(count);
    directions.resize(count);
    double sums[12] = {}, weightSum = 0.0;
    size_t t = 0;
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < faceResolution; ++y)
            for (int x = 0; x < faceResolution; ++x, ++t)
            {
                const float* texel = data + t * 4;
                texels[t] = KitSolveVec(texel[0], texel[1], texel[2], texel[3]);
                // Solid angle of a cube texel: its area over the cubed distance.
                const float u = 2.0f * ((float)x + 0.5f) / (float)faceResolution - 1.0f;
                const float v = 2.0f * ((float)y + 0.5f) / (float)faceResolution - 1.0f;
                const float area = 4.0f / ((float)faceResolution * (float)faceResolution);
                const float r2 = 1.0f + u * u + v * v;
                const float solidAngle = area / (r2 * std::sqrt(r2));
                v128 direction = CubeFaceTexelDirection(face, x, y, faceResolution);
                direction[3] = solidAngle;
                directions[t] = direction;
                weightSum += solidAngle;
                for (int c = 0; c < 3; ++c)
                {
                    const double value = (double)texel[c] * solidAngle;
                    sums[c * 4 + 0] += value;
                    sums[c * 4 + 1] += value * direction[0];
                    sums[c * 4 + 2] += value * direction[1];
                    sums[c * 4 + 3] += value * direction[2];
                }
            }
    // Least-squares fit c0 + c·ω over the sphere: c0 the mean, c = 3 × the mean of f·ω.
    for (int c = 0; c < 3; ++c)
    {
        l1[c * 4 + 0] = (float)(sums[c * 4 + 0] / weightSum);
        for (int k = 1; k < 4; ++k)
            l1[c * 4 + k] = (float)(3.0 * sums[c * 4 + k] / weightSum);
    }
    return true;
}

Geo::v128 EnvironmentLighting::Irradiance(const Geo::v128& normal) const
{
    v128 sum = KitSolveVec(0, 0, 0, 0);
    float weightSum = 0.0f;
    for (size_t t = 0; t < texels.size(); ++t)
    {
        const float facing = KitSolveDot3(normal, directions[t]);
        if (facing > 0.0f)
        {
            const float weight = facing * directions[t][3];
            sum += texels[t] * weight;
            weightSum += weight;
        }
    }
    return weightSum > 0.0f ? sum * (1.0f / weightSum) : KitSolveVec(0, 0, 0, 0);
}

bool CpuSystemSolveData::Build(const RadSystemCore& core, const InputWorkspace& workspace,
                               const PrecomputedVisibilityData* visibility)
{
    const UInt32 n = workspace.GetPointCount();
    const size_t texelCount = (size_t)core.outputWidth * (size_t)core.outputHeight;
    // The readers checked each block alone; here they must describe the same system.
    if (core.pointCount != n || core.outputWidth <= 0 || core.outputHeight <= 0 ||
        core.GetTexelCount() != texelCount || core.texelTransport.GetRowCount() != texelCount ||
        core.albedoWidth <= 0 || core.albedoHeight <= 0)
        return false;
    const bool hasTransport = workspace.HasSection(kInputWorkspaceTransportSection);
    if (hasTransport &&
        (workspace.pointTransport.GetRowCount() != n || workspace.pointSkyVisibility.size() != n))
        return false;
    if (visibility != nullptr && visibility->length != n)
        return false;
    for (UInt32 k = 0; k < core.texelTransport.GetCount(); ++k)
        if (core.texelTransport.sources[k] >= n)
            return false;
    if (hasTransport)
        for (UInt32 k = 0; k < workspace.pointTransport.GetCount(); ++k)
            if (workspace.pointTransport.sources[k] >= n)
                return false;

    numPoints = (int)n;
    outputWidth = core.outputWidth;
    outputHeight = core.outputHeight;
    albedoWidth = core.albedoWidth;
    albedoHeight = core.albedoHeight;
    pointPositions.resize(n);
    pointNormals.resize(n);
    pointAlbedoTexel.resize(n);
    pointSky.assign(n, 0.0f);
    pointVisibility.assign(n, 1.0f);
    for (UInt32 i = 0; i < n; ++i)
    {
        const InputPoint& point = workspace.points[i];
        pointPositions[i] = KitSolveVec(point.position, 1.0f);
        pointNormals[i] = KitSolveNormalize3(KitSolveVec(point.normal, 0.0f));
        const UInt32 x = point.albedoTexel.x, y = point.albedoTexel.y;
        pointAlbedoTexel[i] = x < (UInt32)albedoWidth && y < (UInt32)albedoHeight ? y * albedoWidth + x : 0;
        if (hasTransport)
            pointSky[i] = workspace.pointSkyVisibility[i];
        if (visibility != nullptr)
            pointVisibility[i] = visibility->GetBytes()[i] / 255.0f;
    }
    if (hasTransport)
    {
        pointOffsets = workspace.pointTransport.offsets;
        pointSources = workspace.pointTransport.sources;
        pointWeights = workspace.pointTransport.weights;
    }
    else
    {
        pointOffsets.clear();
        pointSources.clear();
        pointWeights.clear();
    }

    texelNormals.resize(texelCount);
    texelSky.resize(texelCount);
    texelOffsets = core.texelTransport.offsets;
    texelSources = core.texelTransport.sources;
    texelEntries.resize(texelSources.size());
    for (size_t t = 0; t < texelCount; ++t)
    {
        const RadTexel& texel = core.texels[t];
        const v128 normal = KitSolveNormalize3(KitSolveVec(texel.normal, 0.0f));
        const v128 position = KitSolveVec(texel.position, 1.0f);
        texelNormals[t] = normal;
        texelSky[t] = texel.skyVisibility;
        for (UInt32 k = texelOffsets[t]; k < texelOffsets[t + 1]; ++k)
        {
            v128 direction = KitSolveNormalize3(pointPositions[texelSources[k]] - position);
            if (direction[0] == 0.0f && direction[1] == 0.0f && direction[2] == 0.0f)
                direction = normal;
            const float weight = core.texelTransport.weights[k];
            texelEntries[k] =
                KitSolveVec(weight, weight * direction[0], weight * direction[1], weight * direction[2]);
        }
    }

    albedo.assign(n, KitSolveVec(1, 1, 1, 1));
    emission.assign(n, KitSolveVec(0, 0, 0, 0));
    previous.assign(n, KitSolveVec(0, 0, 0, 0));
    luminance.assign(n, 0.0f);
    skyValid = false;
    return true;
}

void CpuSystemSolveData::SetAlbedo(const SystemAlbedoData& data)
{
    const size_t texels = (size_t)albedoWidth * (size_t)albedoHeight;
    for (int i = 0; i < numPoints; ++i)
    {
        const size_t texel = pointAlbedoTexel[i];
        if (texel >= texels)
            continue;
        if (data.m_AlbedoTexels != nullptr)
        {
            const UInt8* a = data.m_AlbedoTexels + texel * 4;
            albedo[i] = KitSolveVec(a[0] / 255.0f, a[1] / 255.0f, a[2] / 255.0f, 1.0f);
        }
        else
            albedo[i] = KitSolveVec(1, 1, 1, 1);
        if (data.m_EmissiveTexels != nullptr)
        {
            const UInt8* e = data.m_EmissiveTexels + texel * 4;
            const float scale = e[3] / 255.0f * data.m_EmissiveRange / 255.0f;
            emission[i] = KitSolveVec(e[0] * scale, e[1] * scale, e[2] * scale, 0.0f);
        }
        else
            emission[i] = KitSolveVec(0, 0, 0, 0);
    }
}

void EncodeRGBM(const Geo::v128& colour, UInt8* out)
{
    float c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = colour[k] > 0.0f ? colour[k] * 0.125f : 0.0f;
    float m = c[1] > c[0] ? c[1] : c[0];
    m = c[2] > m ? c[2] : m;
    m = m > 0.02f ? m : 0.02f;
    m = std::ceil(m * 255.0f) / 255.0f;
    const float inverse = 1.0f / m;
    for (int k = 0; k < 3; ++k)
        out[k] = KitUnitToByte(c[k] * inverse);
    out[3] = KitUnitToByte(m);
}

int SolveSystem(CpuSystemSolveData& data, InputLightingBuffer& lighting, const SolveSettings& settings,
                void* const* outputs, const int* pitches)
{
    const int n = data.numPoints;
    KitSolveSkyTerms(data, settings.environment);
    v128* values = reinterpret_cast<v128*>(lighting.GetValues());
    memcpy(data.previous.data(), values, (size_t)n * sizeof(v128));
    const bool bounce = !data.pointOffsets.empty() && settings.bounceScale != 0.0f;
    float moved = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const v128 position = data.pointPositions[i], normal = data.pointNormals[i];
        v128 direct = KitSolveVec(0, 0, 0, 0);
        for (int l = 0; l < settings.numLights; ++l)
            direct += KitSolveLightAt(settings.lights[l], position, normal);
        v128 gathered = direct * data.pointVisibility[i] + data.pointSkyLight[i];
        if (bounce)
        {
            v128 sum = KitSolveVec(0, 0, 0, 0);
            for (UInt32 k = data.pointOffsets[i]; k < data.pointOffsets[i + 1]; ++k)
                sum += data.previous[data.pointSources[k]] * data.pointWeights[k];
            gathered += sum * settings.bounceScale;
        }
        v128 value = data.albedo[i] * gathered + data.emission[i];
        value[3] = 1.0f;
        values[i] = value;
        const v128 change = value - data.previous[i];
        for (int c = 0; c < 4; ++c)
        {
            const float delta = std::fabs(change[c]);
            moved = delta > moved ? delta : moved;
        }
        const float r = value[0] > 0.0f ? value[0] : 0.0f, g = value[1] > 0.0f ? value[1] : 0.0f,
                    b = value[2] > 0.0f ? value[2] : 0.0f;
        data.luminance[i] = r + g + b;
    }
    lighting.m_IsStatic = moved <= InputLightingBuffer::kStaticThreshold ? 1 : 0;
    ++lighting.m_SolveCount;

    UInt8* irradiance = static_cast<UInt8*>(outputs[ENLIGHTEN_OUTPUT_IRRADIANCE]);
    UInt8* directional = static_cast<UInt8*>(outputs[ENLIGHTEN_OUTPUT_DIRECTIONAL]);
    if (irradiance == nullptr && directional == nullptr)
        return 0;
    const int width = data.outputWidth;
    const v128* entries = data.texelEntries.data();
    const UInt32* sources = data.texelSources.data();
    const float* luminance = data.luminance.data();
    for (int y = 0; y < data.outputHeight; ++y)
    {
        UInt8* irradianceRow = irradiance != nullptr ? irradiance + (ptrdiff_t)y * pitches[0] : nullptr;
        UInt8* directionalRow = directional != nullptr ? directional + (ptrdiff_t)y * pitches[1] : nullptr;
        for (int x = 0; x < width; ++x)
        {
            const int t = y * width + x;
            v128 sum = KitSolveVec(0, 0, 0, 0), arrival = KitSolveVec(0, 0, 0, 0);
            const UInt32 end = data.texelOffsets[t + 1];
            for (UInt32 k = data.texelOffsets[t]; k < end; ++k)
            {
                const UInt32 source = sources[k];
                const v128 entry = entries[k];
                sum += values[source] * entry[0];
                arrival += entry * luminance[source];
            }
            if (irradianceRow != nullptr)
                EncodeRGBM(sum + data.texelSkyLight[t], irradianceRow + 4 * x);
            if (directionalRow != nullptr)
            {
                // The mean of the arrival directions, weighted by the light they bring.
                const float scale = arrival[0] > 0.0f ? 1.0f / arrival[0] : 0.0f;
                UInt8* out = directionalRow + 4 * x;
                for (int c = 0; c < 3; ++c)
                    out[c] = KitUnitToByte(0.5f * arrival[c + 1] * scale + 0.5f);
                out[3] = 255;
            }
        }
    }
    return (irradiance != nullptr ? 1 : 0) | (directional != nullptr ? 2 : 0);
}
} // namespace Enlighten
