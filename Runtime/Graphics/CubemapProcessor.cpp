/*
 * Turns cube-map texels into directions and back, weighs texels by the solid angle they cover,
 * averages seams between faces, and convolves a whole cube through spherical harmonics. The
 * orientation table drives both mapping directions, while the neighbour, edge and corner tables
 * let the seam code pair texels across faces; all four describe the same layout and have to change
 * together. The convolution builds a normalizer cube at the source size, sums the source into
 * coefficients, then rebuilds the normalizer at the destination size to evaluate them. Functions
 * that take a cube read size and channel count from face 0, so its six faces must match.
 */
#include "Runtime/Graphics/CubemapProcessor.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A face point is s times the first row plus t times the second plus the third. On face 0, s = 1
// and t = -1 give (1, 1, -1).
const float sgFace2DMapping[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},  // +X
    {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},  // -X
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // +Y
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},  // -Y
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // +Z
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, // -Z
};

// Entries are mutual: face 0's left edge names face 4's right edge, and face 4's right edge names
// face 0's left. An edit to one entry needs the matching edit in its partner.
const CubeNeighbour sg_CubeNgh[6][4] = {
    {{4, 1}, {5, 0}, {2, 1}, {3, 1}}, {{5, 1}, {4, 0}, {2, 0}, {3, 0}}, {{1, 2}, {0, 2}, {5, 2}, {4, 2}},
    {{1, 3}, {0, 3}, {4, 3}, {5, 3}}, {{1, 1}, {0, 0}, {2, 3}, {3, 2}}, {{0, 1}, {1, 0}, {2, 2}, {3, 3}},
};

// Faces 2 and 3 never come first here; their edges are reached as neighbours of the others.
// Listing an edge from both sides would make the seam code process it twice.
const CubeNeighbour sg_CubeEdgeList[12] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1},
                                           {1, 2}, {1, 3}, {4, 2}, {4, 3}, {5, 2}, {5, 3}};

// A corner's number adds 4 for positive x, 2 for positive y and 1 for positive z, so (1, 1, -1) is
// corner 6. Each number appears on exactly three faces, which the corner averaging relies on.
const int sg_CubeCornerList[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7},
                                     {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};

// One factor per coefficient, repeated across its band, in the index order EvalSHBasis writes. The
// leading 1 keeps a constant cube unchanged by the convolution.
const double SHBandFactor[kSHCoefficientCount] = {
    1.0,                                                                             // band 0
    2.0 / 3.0,   2.0 / 3.0,   2.0 / 3.0,                                             // band 1
    0.25,        0.25,        0.25,        0.25,        0.25,                        // band 2
    0,           0,           0,           0,           0,           0,           0, // band 3
    -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0,    // band 4
    -1.0 / 24.0, -1.0 / 24.0, -1.0 / 24.0,
};

void CImageSurface::Init(int w, int h, int c)
{
    // Releasing first means a call with a zero or negative dimension still leaves a valid empty
    // surface with null data.
    Clear();
    if (w <= 0 || h <= 0 || c <= 0)
        return;
    width = w;
    height = h;
    channels = c;
    // The cast comes first so that the whole product is computed in size_t rather than in int.
    data = static_cast<float*>(ORVEX_MALLOC_ALIGNED(kMemDefault, (size_t)w * h * c * sizeof(float), 16));
}

void CImageSurface::Clear()
{
    width = height = channels = 0;
    if (data != nullptr)
        ORVEX_FREE(kMemDefault, data);
    // Nulling the pointer lets Clear run again, as the destructor does, without a second free.
    data = nullptr;
}

void CBBoxInt32::Clear()
{
    // With the extremes reversed, the first Augment sets both ends: adding x = 3 to a cleared box
    // gives minX = maxX = 3.
    minX = minY = minZ = 2147483647;
    maxX = maxY = maxZ = -2147483647 - 1;
}

// Both ends are inclusive, so a box grown by a single point is not empty.
void CBBoxInt32::Augment(int x, int y, int z)
{
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    minZ = std::min(minZ, z);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
    maxZ = std::max(maxZ, z);
}

// Raises the minima only. A box lying wholly below the limit ends with a minimum above its
// maximum, which Empty reports.
void CBBoxInt32::ClampMin(int x, int y, int z)
{
    minX = std::max(minX, x);
    minY = std::max(minY, y);
    minZ = std::max(minZ, z);
}

void CBBoxInt32::ClampMax(int x, int y, int z)
{
    maxX = std::min(maxX, x);
    maxY = std::min(maxY, y);
    maxZ = std::min(maxZ, z);
}

namespace
{
inline float Dot3(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Normalize3(float v[3])
{
    const float length = sqrtf(Dot3(v, v));
    if (length > 0.0f)
    {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// The result is not normalized: its component along the face axis has length 1, so s and t from -1
// to 1 span the face of a cube with half-side 1.
inline void FaceDirection(int face, float s, float t, float out[3])
{
    const float(*m)[3] = sgFace2DMapping[face];
    for (int i = 0; i < 3; ++i)
        out[i] = m[0][i] * s + m[1][i] * t + m[2][i];
}

// acos of a dot product that rounding may have pushed just outside -1 .. 1.
inline double SafeAcos(double d)
{
    return acos(std::max(-1.0, std::min(1.0, d)));
}

// Maps texel centres, not borders: at size 4, x = 0 gives -0.75 and x = 3 gives 0.75.
inline float FaceCoordinate(float x, int size)
{
    return 2.0f * (x + 0.5f) / (float)size - 1.0f;
}

// The texel of a face's edge at position i along its walk, stepped k texels inward.
inline float* EdgeTexel(CImageSurface& face, int edge, int i, int k)
{
    const int last = face.width - 1;
    switch (edge)
    {
    case kCubeEdgeLeft:
        return face.GetSurfaceTexelPtr(k, i);
    case kCubeEdgeRight:
        return face.GetSurfaceTexelPtr(last - k, i);
    case kCubeEdgeTop:
        return face.GetSurfaceTexelPtr(i, k);
    default:
        return face.GetSurfaceTexelPtr(i, last - k);
    }
}

void FixupCorners(CImageSurface cube[6])
{
    const int last = cube[0].width - 1;
    const int cornerU[4] = {0, last, 0, last};
    const int cornerV[4] = {0, 0, last, last};
    const int channels = cube[0].channels;
    for (int corner = 0; corner < 8; ++corner)
    {
        float* texels[3];
        int found = 0;
        // The count is tested only between faces, which suffices because a face holds a given
        // corner at most once; the array of three cannot overrun.
        for (int face = 0; face < 6 && found < 3; ++face)
            for (int k = 0; k < 4; ++k)
                if (sg_CubeCornerList[face][k] == corner)
                    texels[found++] = cube[face].GetSurfaceTexelPtr(cornerU[k], cornerV[k]);
        for (int c = 0; c < channels; ++c)
        {
            const float mean = (texels[0][c] + texels[1][c] + texels[2][c]) * 0.33333334f;
            texels[0][c] = texels[1][c] = texels[2][c] = mean;
        }
    }
}

// Moves an interior texel by the pull or blend of its seam at falloff f.
inline void PullInterior(float& x, float edgeBefore, float mean, float f, int fixupType)
{
    // Types 1 and 2 shift the texel by the change its edge texel took, keeping interior detail;
    // types 3 and 4 blend it towards the seam mean. With x = 10, edgeBefore = 8, mean = 6 and f =
    // 0.25, type 1 gives 9.5 and type 3 gives 9. Types 2 and 4 replace f with a smooth curve, here
    // 0.15625.
    switch (fixupType)
    {
    case 1:
        x -= (edgeBefore - mean) * f;
        break;
    case 2:
        x = (float)(x - (double)(edgeBefore - mean) * ((3.0 - 2.0 * f) * f * f));
        break;
    case 3:
        x = x - (x - mean) * f;
        break;
    default:
        x = x - (x - mean) * ((3.0f - 2.0f * f) * f * f);
        break;
    }
}
} // namespace

void TexelCoordToVect(int face, float u, float v, int size, float out[3], int fixupType)
{
    float s, t;
    // Puts the outermost texel centres exactly on the face border: at size 4, u = 0 gives -1 and u
    // = 3 gives 1. A size of 1 would divide by zero, so it takes the plain mapping.
    if (fixupType == 7 && size >= 2)
    {
        s = 2.0f * u / (float)(size - 1) - 1.0f;
        t = 2.0f * v / (float)(size - 1) - 1.0f;
    }
    else
    {
        s = FaceCoordinate(u, size);
        t = FaceCoordinate(v, size);
    }
    if (fixupType == 6 && size >= 2)
    {
        const float n = (float)size;
        // The factor is chosen so that the outermost centre reaches the border: at size 4, s =
        // 0.75 gains 0.421875 * 16 / 27 = 0.25 and becomes 1. Centres near the middle barely move.
        const float warp = n * n / powf(n - 1.0f, 3.0f);
        s += powf(s, 3.0f) * warp;
        t += powf(t, 3.0f) * warp;
    }
    FaceDirection(face, s, t, out);
    Normalize3(out);

    if (fixupType == 5 && size >= 2)
    {
        const float* faceAxis = sgFace2DMapping[face][2];
        float corner[3], cornerTexel[3];
        FaceDirection(face, s < 0.0f ? -1.0f : 1.0f, t < 0.0f ? -1.0f : 1.0f, corner);
        Normalize3(corner);
        const float c = 1.0f - 1.0f / (float)size;
        FaceDirection(face, s < 0.0f ? -c : c, t < 0.0f ? -c : c, cornerTexel);
        Normalize3(cornerTexel);
        // The angle between the true cube corner and the centre of the corner texel, for the
        // corner in this texel's quadrant; it sets the size of the bend below.
        const float a = (float)SafeAcos(Dot3(corner, cornerTexel));
        const float b = (float)SafeAcos(Dot3(out, faceAxis));
        // The casts truncate towards zero, so k is 1 on the outermost rows and columns and 0
        // inside, where the direction stays as it was.
        const int ku = (int)(2.0f * u / (float)(size - 1) - 1.0f);
        const int kv = (int)(2.0f * v / (float)(size - 1) - 1.0f);
        const int k = std::max(std::abs(kv), std::abs(ku));
        // Falls from 1 at size 2 to 0 at size 128 and stays there for larger faces, so the bend
        // shrinks from a to half of a.
        const float f = 1.0f - (float)(log((double)std::min(size, 128)) / log(2.0) - 1.0) / 6.0f;
        const float direction[3] = {out[0], out[1], out[2]};
        // A parameter above 1 continues the arc past the direction, tilting it further from the
        // face axis by the bend angle. At the centre of an odd-sized face b is 0 and the parameter
        // is not a number; slerp then returns the face axis before using it.
        slerp(out, faceAxis, direction, 1.0f + (float)k * (0.5f * a + f * 0.5f * a) / b);
    }
}

void VectToTexelCoord(const float dir[3], int size, int* face, int* u, int* v)
{
    const float ax = fabsf(dir[0]), ay = fabsf(dir[1]), az = fabsf(dir[2]);
    float major;
    if (ax >= ay && ax >= az)
    {
        *face = dir[0] >= 0.0f ? 0 : 1;
        major = ax;
    }
    else if (ay >= ax && ay >= az)
    {
        *face = dir[1] >= 0.0f ? 2 : 3;
        major = ay;
    }
    else
    {
        *face = dir[2] >= 0.0f ? 4 : 5;
        major = az;
    }
    // Written as a negated comparison so that a major component that is not a number is caught
    // along with zero, before the division.
    if (!(major > 0.0f) || size <= 0)
    {
        *face = 0;
        *u = *v = 0;
        return;
    }
    // Projects the direction onto the cube, so its dot products with the face's u and v axes lie
    // in -1 to 1.
    const float p[3] = {dir[0] / major, dir[1] / major, dir[2] / major};
    const float scale = (float)(size - 1) * 0.5f;
    const float fu = floorf((Dot3(p, sgFace2DMapping[*face][0]) + 1.0f) * scale);
    const float fv = floorf((Dot3(p, sgFace2DMapping[*face][1]) + 1.0f) * scale);
    // Directions are unit vectors in practice; the clamp keeps a stray one on the face.
    *u = (int)std::max(0.0f, std::min(fu, (float)(size - 1)));
    *v = (int)std::max(0.0f, std::min(fv, (float)(size - 1)));
}

// The pointer refers to the surface's own storage and dies with the next Init or Clear of that
// face.
float* GetCubeMapTexelPtr(const float dir[3], CImageSurface cube[6])
{
    int face, u, v;
    VectToTexelCoord(dir, cube[0].width, &face, &u, &v);
    return cube[face].GetSurfaceTexelPtr(u, v);
}

float TexelCoordSolidAngle(int face, float u, float v, int size)
{
    (void)face;
    // In double: the texels' angles are differences of four nearly equal terms, and a cube's
    // texels must add up to the whole sphere.
    const double s = FaceCoordinate(u, size), t = FaceCoordinate(v, size);
    // A texel spans 2 / size in face coordinates, so this is half its width.
    const double h = 1.0 / size;
    const double x0 = s - h, x1 = s + h, y0 = t - h, y1 = t + h;
    struct Area
    {
        static double At(double x, double y) { return atan2(x * y, sqrt(x * x + y * y + 1.0)); }
    };
    // At gives the signed solid angle of the rectangle from the face centre to a point, and the
    // four corners combine to leave the texel's own part. At size 1 each term contributes pi / 6,
    // giving 2 pi / 3, a sixth of the sphere. The fix-up type plays no part: warped mappings keep
    // the plain grid's weights.
    return (float)(Area::At(x0, y0) - Area::At(x0, y1) - Area::At(x1, y0) + Area::At(x1, y1));
}

void BuildNormalizerSolidAngleRows(int size, CImageSurface cube[6], int fixupType, int firstRow, int endRow)
{
    // Rows are the outer loop so that the other faces read only the row of face 0 just filled by
    // this same call; disjoint ranges therefore never depend on each other.
    for (int v = firstRow; v < endRow; ++v)
        for (int face = 0; face < 6; ++face)
            for (int u = 0; u < size; ++u)
            {
                float* texel = cube[face].GetSurfaceTexelPtr(u, v);
                TexelCoordToVect(face, (float)u, (float)v, size, texel, fixupType);
                // A texel's solid angle depends on its place on the face only: the other faces
                // take the first one's, computed once (face 0's row is filled first).
                texel[3] = face == 0 ? TexelCoordSolidAngle(face, (float)u, (float)v, size)
                                     : cube[0].GetSurfaceTexelPtr(u, v)[3];
            }
}

void BuildNormalizerSolidAngleCubemap(int size, CImageSurface cube[6], int fixupType)
{
    // All storage must exist before the row builder runs, since that only writes through the texel
    // pointers.
    for (int face = 0; face < 6; ++face)
        cube[face].Init(size, size, 4);
    BuildNormalizerSolidAngleRows(size, cube, fixupType, 0, size);
}

void slerp(float dst[3], const float a[3], const float b[3], float t)
{
    const double w = SafeAcos(Dot3(a, b));
    // The sine below would be zero here. The dot product is a float, so nearly parallel vectors
    // can round to 1 and also return a.
    if (w == 0.0)
    {
        dst[0] = a[0];
        dst[1] = a[1];
        dst[2] = a[2];
        return;
    }
    if (w == M_PI)
    {
        dst[0] = dst[1] = dst[2] = 0.0f;
        return;
    }
    const double sinW = sin(w);
    // t may lie outside 0 to 1, which extends the arc beyond a or b; the border bending depends on
    // this.
    const double wa = sin((1.0 - t) * w) / sinW, wb = sin(t * w) / sinW;
    for (int i = 0; i < 3; ++i)
        dst[i] = (float)(a[i] * wa + b[i] * wb);
}

void FixupCubeEdges(CImageSurface cube[6], int fixupType, int width)
{
    if (fixupType == 0 || width == 0 || cube[0].data == nullptr)
        return;
    const int size = cube[0].width;
    const int channels = cube[0].channels;
    // A single texel touches every edge of its face, so all six are averaged together. This comes
    // before the type check and so applies to every non-zero type, including those that otherwise
    // only change the mapping.
    if (size == 1)
    {
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (int face = 0; face < 6; ++face)
                sum += cube[face].data[c];
            const float mean = sum / 6.0f;
            for (int face = 0; face < 6; ++face)
                cube[face].data[c] = mean;
        }
        return;
    }
    if (fixupType < 1 || fixupType > 4)
        return;

    // Corners are shared by three faces, while the edge loop averages pairs and skips both ends of
    // each edge. At size 2 that loop has nothing to do and only this step acts.
    FixupCorners(cube);
    // Half the face at most, so pulls from opposite edges never reach the same texel: size 8
    // limits the width to 4, covering texels 0 to 3 and 4 to 7. Texels near a corner can still be
    // moved by two adjacent edges, one after the other.
    const int w = std::min(width, size / 2);
    for (const CubeNeighbour& edge : sg_CubeEdgeList)
    {
        const CubeNeighbour across = sg_CubeNgh[edge.face][edge.edge];
        const bool reversed = CubeEdgeReversed(edge.edge, across.edge);
        for (int i = 1; i <= size - 2; ++i)
        {
            // At size 8 a reversed pair matches texel 1 with texel 6.
            const int j = reversed ? size - 1 - i : i;
            float* a = EdgeTexel(cube[edge.face], edge.edge, i, 0);
            float* b = EdgeTexel(cube[across.face], across.edge, j, 0);
            for (int c = 0; c < channels; ++c)
            {
                // The old edge values are kept because the pulls need the change at the seam after
                // both edge texels have been overwritten.
                const float aBefore = a[c], bBefore = b[c];
                const float mean = (aBefore + bBefore) * 0.5f;
                a[c] = b[c] = mean;
                for (int k = 1; k < w; ++k)
                {
                    // Falls linearly inwards: a width of 4 gives 0.75, 0.5 and 0.25 for k = 1, 2
                    // and 3. The edge itself already holds the mean.
                    const float f = (float)(w - k) / (float)w;
                    PullInterior(EdgeTexel(cube[edge.face], edge.edge, i, k)[c], aBefore, mean, f, fixupType);
                    PullInterior(EdgeTexel(cube[across.face], across.edge, j, k)[c], bBefore, mean, f,
                                 fixupType);
                }
            }
        }
    }
}

// Band l starts at index l * l, so band 4 fills 16 to 24. The polynomials assume a unit direction;
// another length would scale the bands differently.
void EvalSHBasis(const float dir[3], double out[kSHCoefficientCount])
{
    static const double sqrtPi = sqrt(M_PI);
    const double x = dir[0], y = dir[1], z = dir[2];
    const double x2 = x * x, y2 = y * y, z2 = z * z;
    out[0] = 1.0 / (2.0 * sqrtPi);
    out[1] = -0.5 * 0.9772050238058398 * y;
    out[2] = 0.5 * 0.9772050238058398 * z;
    out[3] = -0.5 * 0.9772050238058398 * x;
    out[4] = 0.5 * 2.1850968611841584 * x * y;
    out[5] = -0.5 * 2.1850968611841584 * y * z;
    out[6] = 0.25 * 1.2615662610100802 * (3.0 * z2 - 1.0);
    out[7] = -0.5 * 2.1850968611841584 * x * z;
    out[8] = 0.25 * 2.1850968611841584 * (x2 - y2);
    out[9] = 0.25 * 2.360174359706574 * (y2 * y - 3.0 * x2 * y);
    out[10] = 0.5 * 5.781222885281108 * x * y * z;
    out[11] = -0.25 * 1.828183197857863 * y * (5.0 * z2 - 1.0);
    out[12] = 0.25 * 1.4927053303604616 * z * (5.0 * z2 - 3.0);
    out[13] = -0.25 * 1.828183197857863 * x * (5.0 * z2 - 1.0);
    out[14] = 0.25 * 5.781222885281108 * (x2 - y2) * z;
    out[15] = -0.25 * 2.360174359706574 * (x2 * x - 3.0 * x * y2);
    out[16] = 0.25 * 10.013371767186818 * x * y * (x2 - y2);
    out[17] = -0.25 * 7.080523079119722 * (3.0 * x2 * y - y2 * y) * z;
    out[18] = 0.25 * 3.7846987830302403 * x * y * (7.0 * z2 - 1.0);
    out[19] = -0.25 * 2.676186174229157 * y * z * (7.0 * z2 - 3.0);
    out[20] = 3.0 * (35.0 * z2 * z2 - 30.0 * z2 + 3.0) / (16.0 * sqrtPi);
    out[21] = -0.25 * 2.676186174229157 * x * z * (7.0 * z2 - 3.0);
    out[22] = 0.125 * 3.7846987830302403 * (x2 - y2) * (7.0 * z2 - 1.0);
    out[23] = -0.25 * 7.080523079119722 * (x2 * x - 3.0 * x * y2) * z;
    out[24] = 0.0625 * 10.013371767186818 * (x2 * x2 - 6.0 * x2 * y2 + y2 * y2);
}

PrecomputeContext::PrecomputeContext()
    : angleWeightLUT(static_cast<float*>(ORVEX_MALLOC_ALIGNED(kMemDefault, lutSize * sizeof(float), 16)))
{
    // The allocation is uninitialised, so the table reads as zero weights until it is filled. The
    // normalizer surfaces start out empty.
    memset(angleWeightLUT, 0, lutSize * sizeof(float));
}

PrecomputeContext::~PrecomputeContext()
{
    ORVEX_FREE(kMemDefault, angleWeightLUT);
}

// The source is fully summed before any destination texel is written, so both may be the same
// cube. The destination must already be allocated, as its size and channel count are read from it.
void SHFilterCubeMap(CImageSurface src[6], CImageSurface dst[6], bool useSolidAngle, int fixupType,
                     PrecomputeContext& ctx)
{
    const int srcSize = src[0].width;
    const int srcChannels = std::min(src[0].channels, 4);
    if (src[0].data == nullptr || dst[0].data == nullptr || srcSize <= 0)
        return;
    BuildNormalizerSolidAngleCubemap(srcSize, ctx.normalizer, fixupType);

    // Starts at zero for all four channels, so a fourth destination channel is written as 0 when
    // the source has only three.
    double coefficients[4][kSHCoefficientCount] = {};
    double total = 0.0;
    double basis[kSHCoefficientCount];
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < srcSize; ++v)
            for (int u = 0; u < srcSize; ++u)
            {
                const float* normal = ctx.normalizer[face].GetSurfaceTexelPtr(u, v);
                const float* value = src[face].GetSurfaceTexelPtr(u, v);
                const double weight = useSolidAngle ? normal[3] : 1.0;
                EvalSHBasis(normal, basis);
                for (int c = 0; c < srcChannels; ++c)
                    for (int i = 0; i < kSHCoefficientCount; ++i)
                        coefficients[c][i] += value[c] * basis[i] * weight;
                total += weight;
            }
    // Scales the weights to add up to the sphere's 4 pi, whichever weighting is used: with unit
    // weights at size 4 the total is 96 and the scale about 0.131. A constant cube of 1 then gives
    // a first coefficient of about 3.545, which times the basis value 0.282 returns 1.
    const double scale = 12.566370614359172 / total;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kSHCoefficientCount; ++i)
            coefficients[c][i] *= scale;

    const int dstSize = dst[0].width;
    // Has to wait until the projection is done, because it replaces the source directions. The
    // context is left holding the destination-size normalizer.
    BuildNormalizerSolidAngleCubemap(dstSize, ctx.normalizer, fixupType);
    // Channels beyond the fourth are left untouched.
    const int written = dst[0].channels > 3 ? 4 : std::min(dst[0].channels, 3);
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < dstSize; ++v)
            for (int u = 0; u < dstSize; ++u)
            {
                EvalSHBasis(ctx.normalizer[face].GetSurfaceTexelPtr(u, v), basis);
                float* out = dst[face].GetSurfaceTexelPtr(u, v);
                for (int c = 0; c < written; ++c)
                {
                    float sum = 0.0f;
                    for (int i = 0; i < kSHCoefficientCount; ++i)
                        sum += (float)(coefficients[c][i] * basis[i] * SHBandFactor[i]);
                    out[c] = sum;
                }
            }
}
