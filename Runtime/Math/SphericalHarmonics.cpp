/*
 * Accumulates lighting in RGB probes held as spherical harmonic coefficients. Probes are summed
 * with weights, and ambient or directional light is added on top of what sh already holds. The
 * structs have no constructor that clears them, so a probe needs SetZero or Expand before the
 * first add.
 */
#include "Runtime/Math/SphericalHarmonics.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

// The negative entries share their indices (1, 3, 5, 7) with the negative basis factors in
// AddDirectionalLight, so the signs cancel and a light along +y raises coefficient 1.
const float SphericalHarmonicsL2::kNormalizationConstants[kCoeffCount] = {
    0.28209478f,  -0.32573497f, 0.32573497f,  -0.32573497f, 0.27313709f,
    -0.27313709f, 0.07884789f,  -0.27313709f, 0.13656855f};

void SphericalHarmonicsL1::SetZero()
{
    for (float& f : sh)
        f = 0.0f;
}

void SphericalHarmonicsL1::AddWeighted(const SphericalHarmonicsL1& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::SetZero()
{
    for (float& f : sh)
        f = 0.0f;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL1& other, float weight)
{
    // Left uncleared because Expand writes all 27 floats.
    SphericalHarmonicsL2 expanded;
    expanded.Expand(other);
    AddWeighted(expanded, weight);
}

void SphericalHarmonicsL2::Expand(const SphericalHarmonicsL1& l1)
{
    // Order 1 stores (constant, x, y, z); order 2 starts with (constant, y, z, x).
    for (int c = 0; c < 3; ++c)
    {
        float* dst = sh + c * kCoeffCount;
        const float* src = l1.sh + c * SphericalHarmonicsL1::kCoeffCount;
        dst[0] = src[0];
        // Axis order changes here: (1, 2, 3, 4) in order 1 becomes (1, 3, 4, 2) in order 2.
        dst[1] = src[2];
        dst[2] = src[3];
        dst[3] = src[1];
        for (int i = 4; i < kCoeffCount; ++i)
            dst[i] = 0.0f;
    }
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBAf& color)
{
    sh[0] += color.r;
    sh[9] += color.g;
    sh[18] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBAf& color)
{
    // The real basis functions at d; the constant's basis and normalisation are two
    // neighbouring floats on purpose.
    const float basis[kCoeffCount] = {
        0.28209481f,
        -0.48860252f * d.y,
        0.48860252f * d.z,
        -0.48860252f * d.x,
        1.0925485f * d.x * d.y,
        -1.0925485f * d.y * d.z,
        0.9461747f * (d.z * d.z - 0.33333334f),
        -1.0925485f * d.x * d.z,
        0.54627424f * (d.x * d.x - d.y * d.y),
    };
    const float channel[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c)
    {
        // For d = (0, 0, 1) and red 1, the red constant gains about 0.235 and the red z
        // coefficient about 0.471.
        float k = channel[c] * 2.956793f; // 16 pi / 17
        float* dst = sh + c * kCoeffCount;
        for (int i = 0; i < kCoeffCount; ++i)
            dst[i] += k * basis[i] * kNormalizationConstants[i];
    }
}
