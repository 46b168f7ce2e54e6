#include "Runtime/Terrain/PerlinNoise.h"

#include "Runtime/Scripting/TerrainBindingHooks.h"

#include <algorithm>
#include <cmath>

namespace
{
// The reference permutation, twice, so that indices up to 511 need no wrapping.
#define ORVEX_NOISE_PERMUTATION                                                                              \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99,     \
        37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,  \
        57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27,   \
        166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244,     \
        102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130,   \
        116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147,     \
        118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, \
        248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110,   \
        79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, \
        162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176,   \
        115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78,  \
        66, 215, 61, 156, 180
const int p[512] = {ORVEX_NOISE_PERMUTATION, ORVEX_NOISE_PERMUTATION};
#undef ORVEX_NOISE_PERMUTATION

inline float Fade(float a)
{
    return a * a * a * (a * (a * 6.0f - 15.0f) + 10.0f);
}

// The improved noise's gradient at z = 0 as factors of (dx, dy) per hash, so that the selection
// is a lookup rather than branches on a random hash: low 4 bits h, u = dx below 8 else dy, v = dy
// below 4, dx for 12 and 14, else 0; u negated by bit 0, v by bit 1. Multiplying by 1, -1 or 0
// and adding gives the same values as selecting and negating.
const float kGradX[16] = {1, -1, 1, -1, 1, -1, 1, -1, 0, 0, 0, 0, 1, 0, -1, 0};
const float kGradY[16] = {1, 1, -1, -1, 0, 0, 0, 0, 1, -1, 1, -1, 1, -1, 1, -1};

inline float Grad(int hash, float dx, float dy)
{
    const int h = hash & 15;
    return kGradX[h] * dx + kGradY[h] * dy;
}
} // namespace

float PerlinNoise::Noise(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    // Truncating 2^31 or more to int is undefined: such inputs are reduced modulo 256 first
    // (exact, and the lattice repeats every 256); NaN and infinities give 0.
    if (!(x < 2147483648.0f) || !(y < 2147483648.0f))
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return 0.0f;
        x = std::fmod(x, 256.0f);
        y = std::fmod(y, 256.0f);
    }
    const int xi = (int)x, yi = (int)y;
    const float xf = x - (float)xi, yf = y - (float)yi;
    const int X = xi & 255, Y = yi & 255;
    const int A = p[X] + Y, AA = p[A], AB = p[A + 1];
    const int B = p[X + 1] + Y, BA = p[B], BB = p[B + 1];
    const float g00 = Grad(p[AA], xf, yf);
    const float g10 = Grad(p[BA], xf - 1.0f, yf);
    const float g01 = Grad(p[AB], xf, yf - 1.0f);
    const float g11 = Grad(p[BB], xf - 1.0f, yf - 1.0f);
    const float s = Fade(std::min(xf, 1.0f));
    const float t = Fade(std::min(yf, 1.0f));
    const float c0 = g00 + s * (g10 - g00);
    const float c1 = g01 + s * (g11 - g01);
    return c0 + t * (c1 - c0);
}

void InstallTerrainBindingHooks()
{
    g_TerrainBindingHooks.perlinNoise = PerlinNoise::Noise;
}
