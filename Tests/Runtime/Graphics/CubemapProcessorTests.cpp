#include "Runtime/Graphics/CubemapProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
const double kCubeProcFourPi = 12.566370614359172;

void CubeProcFill(CImageSurface cube[6], int size, int channels, float value)
{
    for (int face = 0; face < 6; ++face)
    {
        cube[face].Init(size, size, channels);
        std::fill(cube[face].data, cube[face].data + size * size * channels, value);
    }
}

std::vector<float> CubeProcCopy(const CImageSurface cube[6])
{
    std::vector<float> all;
    for (int face = 0; face < 6; ++face)
        all.insert(all.end(), cube[face].data,
                   cube[face].data + cube[face].width * cube[face].height * cube[face].channels);
    return all;
}

// The direction of a point on a face's border, from texel coordinates that may lie half a texel
// outside the face.
void CubeProcBorderPoint(int face, int edge, float i, int size, float out[3])
{
    const float outside = -0.5f, far = (float)size - 0.5f;
    switch (edge)
    {
    case kCubeEdgeLeft:
        TexelCoordToVect(face, outside, i, size, out, 0);
        break;
    case kCubeEdgeRight:
        TexelCoordToVect(face, far, i, size, out, 0);
        break;
    case kCubeEdgeTop:
        TexelCoordToVect(face, i, outside, size, out, 0);
        break;
    default:
        TexelCoordToVect(face, i, far, size, out, 0);
        break;
    }
}

TEST(CubemapProcessorTest, DirectionsFallIntoTheirTexels)
{
    struct Case
    {
        float dir[3];
        int size;
        int face, u, v; // expected texel
    };
    const Case cases[] = {
        {{1, 0, 0}, 4, 0, 1, 1},                                 // floor(1.5): the scale is (size - 1) / 2
        {{0, 0, -1}, 4, 5, 1, 1},       {{1, 1, 0}, 4, 0, 1, 0}, // tie between x and y: x
        {{0, 1, 1}, 4, 2, 1, 3},                                 // tie between y and z: y
        {{-1, 0, 0}, 8, 1, 3, 3},       {{0, -2, 0}, 8, 3, 3, 3},
        {{0.5f, -0.5f, 1}, 8, 4, 5, 5}, {{1, 0, 0}, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        int face = -1, u = -1, v = -1;
        VectToTexelCoord(c.dir, c.size, &face, &u, &v);
        EXPECT_EQ(c.face, face) << c.dir[0] << " " << c.dir[1] << " " << c.dir[2];
        EXPECT_EQ(c.u, u) << c.dir[0] << " " << c.dir[1] << " " << c.dir[2];
        EXPECT_EQ(c.v, v) << c.dir[0] << " " << c.dir[1] << " " << c.dir[2];
    }
    const float none[3] = {0, 0, 0};
    int face = -1, u = -1, v = -1;
    VectToTexelCoord(none, 4, &face, &u, &v);
    EXPECT_EQ(0, face + u + v);
}

// Shared borders of neighbouring faces are the same directions, texel for texel in the pairing
// of the tables; cube corners meet at one direction.
TEST(CubemapProcessorTest, NeighbourAndCornerTablesMatchTheFaces)
{
    const int size = 4;
    for (int face = 0; face < 6; ++face)
        for (int edge = 0; edge < 4; ++edge)
        {
            const CubeNeighbour across = sg_CubeNgh[face][edge];
            EXPECT_EQ(face, sg_CubeNgh[across.face][across.edge].face);
            EXPECT_EQ(edge, sg_CubeNgh[across.face][across.edge].edge);
            for (int i = 0; i < size; ++i)
            {
                const int j = CubeEdgeReversed(edge, across.edge) ? size - 1 - i : i;
                float a[3], b[3];
                CubeProcBorderPoint(face, edge, (float)i, size, a);
                CubeProcBorderPoint(across.face, across.edge, (float)j, size, b);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(a[k], b[k], 1e-6f) << face << " " << edge << " " << i;
            }
        }

    int edgeSeen[6][4] = {};
    for (const CubeNeighbour& e : sg_CubeEdgeList)
    {
        ++edgeSeen[e.face][e.edge];
        ++edgeSeen[sg_CubeNgh[e.face][e.edge].face][sg_CubeNgh[e.face][e.edge].edge];
    }
    for (int face = 0; face < 6; ++face)
        for (int edge = 0; edge < 4; ++edge)
            EXPECT_EQ(1, edgeSeen[face][edge]);

    const float cornerU[4] = {-0.5f, size - 0.5f, -0.5f, size - 0.5f};
    const float cornerV[4] = {-0.5f, -0.5f, size - 0.5f, size - 0.5f};
    float cornerDir[8][3];
    int cornerCount[8] = {};
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 4; ++k)
        {
            const int corner = sg_CubeCornerList[face][k];
            float d[3];
            TexelCoordToVect(face, cornerU[k], cornerV[k], size, d, 0);
            if (cornerCount[corner]++ == 0)
                std::copy(d, d + 3, cornerDir[corner]);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(cornerDir[corner][i], d[i], 1e-6f) << face << " " << k;
        }
    for (int count : cornerCount)
        EXPECT_EQ(3, count);
}

TEST(CubemapProcessorTest, TexelDirectionsAndTheirFixups)
{
    float d[3];
    // Texel (0, 0) of a 2-texel +X face: (1, 0.5, 0.5) normalised.
    TexelCoordToVect(0, 0, 0, 2, d, 0);
    const float n = 1.0f / sqrtf(1.5f);
    EXPECT_NEAR(n, d[0], 1e-6f);
    EXPECT_NEAR(0.5f * n, d[1], 1e-6f);
    EXPECT_NEAR(0.5f * n, d[2], 1e-6f);

    // Type 7 puts border texel centres on the face border: texel (0, 0) is the face corner.
    TexelCoordToVect(4, 0, 0, 4, d, 7);
    const float third = 1.0f / sqrtf(3.0f);
    EXPECT_NEAR(-third, d[0], 1e-6f);
    EXPECT_NEAR(third, d[1], 1e-6f);
    EXPECT_NEAR(third, d[2], 1e-6f);

    // Type 6 warps s by s^3 size^2 / (size - 1)^3: s = -0.75 on a 4-texel face.
    TexelCoordToVect(4, 0, 1.5f, 4, d, 6);
    const float s = -0.75f - 0.421875f * 16.0f / 27.0f;
    EXPECT_NEAR(s / sqrtf(s * s + 1.0f), d[0], 1e-6f);
    EXPECT_NEAR(0.0f, d[1], 1e-6f);

    // Type 5 bends border texels towards the corners and leaves the others.
    const int size = 8;
    float plain[3], bent[3];
    TexelCoordToVect(0, 0, 0, size, plain, 0);
    TexelCoordToVect(0, 0, 0, size, bent, 5);
    EXPECT_LT(bent[0], plain[0]); // farther from the face axis
    EXPECT_NEAR(1.0f, bent[0] * bent[0] + bent[1] * bent[1] + bent[2] * bent[2], 1e-5f);
    TexelCoordToVect(0, 3, 4, size, plain, 0);
    TexelCoordToVect(0, 3, 4, size, bent, 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(plain[i], bent[i], 1e-6f);
}

TEST(CubemapProcessorTest, SolidAnglesCoverTheSphere)
{
    for (int size = 1; size <= 64; ++size)
    {
        double sum = 0.0;
        for (int face = 0; face < 6; ++face)
            for (int v = 0; v < size; ++v)
                for (int u = 0; u < size; ++u)
                    sum += TexelCoordSolidAngle(face, (float)u, (float)v, size);
        EXPECT_NEAR(kCubeProcFourPi, sum, 1e-5) << size;
    }
    // The normalizer holds the same angles beside unit directions, whatever the fix-up.
    CImageSurface normalizer[6];
    BuildNormalizerSolidAngleCubemap(4, normalizer, 5);
    const float* texel = normalizer[3].GetSurfaceTexelPtr(0, 2);
    EXPECT_EQ(TexelCoordSolidAngle(3, 0, 2, 4), texel[3]);
    EXPECT_NEAR(1.0f, texel[0] * texel[0] + texel[1] * texel[1] + texel[2] * texel[2], 1e-6f);
}

TEST(CubemapProcessorTest, SlerpEndsAndMiddle)
{
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, minusX[3] = {-1, 0, 0};
    float d[3];
    slerp(d, x, x, 0.7f);
    EXPECT_EQ(1.0f, d[0]);
    EXPECT_EQ(0.0f, d[1]);
    slerp(d, x, minusX, 0.5f);
    EXPECT_EQ(0.0f, d[0]);
    EXPECT_EQ(0.0f, d[1]);
    EXPECT_EQ(0.0f, d[2]);
    slerp(d, x, y, 0.5f);
    EXPECT_NEAR(sqrtf(0.5f), d[0], 1e-6f);
    EXPECT_NEAR(sqrtf(0.5f), d[1], 1e-6f);
    float b[3] = {0, 1, 0};
    slerp(b, x, b, 2.0f); // into b, past it: 180 degrees from x
    EXPECT_NEAR(-1.0f, b[0], 1e-6f);
    EXPECT_NEAR(0.0f, b[1], 1e-6f);
}

TEST(CubemapProcessorTest, SeamFixupOfSingleTexelFaces)
{
    CImageSurface cube[6];
    CubeProcFill(cube, 1, 2, 0.0f);
    for (int face = 0; face < 6; ++face)
    {
        cube[face].data[0] = (float)face;
        cube[face].data[1] = face == 2 ? 6.0f : 0.0f;
    }
    FixupCubeEdges(cube, 6, 1); // any type
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_FLOAT_EQ(2.5f, cube[face].data[0]);
        EXPECT_FLOAT_EQ(1.0f, cube[face].data[1]);
    }
}

// Face 4 at 1 and the rest at 0: on face 0 only the left seam (against face 4) and its two corners
// differ, so row 3 shows the pull of each type behind that seam.
TEST(CubemapProcessorTest, SeamFixupPullsBehindTheSeam)
{
    struct Case
    {
        int type, width;
        float expected[5]; // face 0, row 3, columns 0 to 4
    };
    const Case cases[] = {
        {2, 4, {0.5f, 0.421875f, 0.25f, 0.078125f, 0}}, // smooth weights (3 - 2f) f^2, f = 3/4, 2/4, 1/4
        {1, 4, {0.5f, 0.375f, 0.25f, 0.125f, 0}},
        // Blends also move these texels towards face 0's top seam (average 0) by its weight at f = 1/4.
        {4, 4, {0.5f, 0.35595703125f, 0.2109375f, 0.06591796875f, 0}},
        {3, 4, {0.5f, 0.28125f, 0.1875f, 0.09375f, 0}},
        {2, 1, {0.5f, 0, 0, 0, 0}},                      // seam only
        {2, 99, {0.5f, 0.421875f, 0.25f, 0.078125f, 0}}, // width capped at size / 2
        {6, 4, {0, 0, 0, 0, 0}},
        {5, 4, {0, 0, 0, 0, 0}},
        {7, 4, {0, 0, 0, 0, 0}},
        {0, 4, {0, 0, 0, 0, 0}},
        {2, 0, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        CImageSurface cube[6];
        CubeProcFill(cube, 8, 1, 0.0f);
        std::fill(cube[4].data, cube[4].data + 64, 1.0f);
        const std::vector<float> before = CubeProcCopy(cube);
        FixupCubeEdges(cube, c.type, c.width);
        for (int u = 0; u < 5; ++u)
            EXPECT_FLOAT_EQ(c.expected[u], *cube[0].GetSurfaceTexelPtr(u, 3))
                << c.type << " " << c.width << " " << u;
        if (c.type >= 1 && c.type <= 4 && c.width > 0)
        {
            EXPECT_FLOAT_EQ(1.0f / 3.0f, *cube[0].GetSurfaceTexelPtr(0, 0));
            EXPECT_FLOAT_EQ(1.0f / 3.0f, *cube[4].GetSurfaceTexelPtr(7, 7));
        }
        else
            EXPECT_EQ(before, CubeProcCopy(cube));
    }
}

// After the fix-up every seam texel equals its partner across the seam, corners included.
TEST(CubemapProcessorTest, SeamFixupMakesNeighboursAgree)
{
    const int size = 8;
    CImageSurface cube[6];
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    CubeProcFill(cube, size, 3, 0.0f);
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < size * size * 3; ++i)
            cube[face].data[i] = value(random);
    FixupCubeEdges(cube, 2, 3);
    for (int face = 0; face < 6; ++face)
        for (int edge = 0; edge < 4; ++edge)
        {
            const CubeNeighbour across = sg_CubeNgh[face][edge];
            for (int i = 0; i < size; ++i)
            {
                const int j = CubeEdgeReversed(edge, across.edge) ? size - 1 - i : i;
                auto at = [&](int f, int e, int k)
                {
                    const int last = size - 1;
                    return e == 0   ? cube[f].GetSurfaceTexelPtr(0, k)
                           : e == 1 ? cube[f].GetSurfaceTexelPtr(last, k)
                           : e == 2 ? cube[f].GetSurfaceTexelPtr(k, 0)
                                    : cube[f].GetSurfaceTexelPtr(k, last);
                };
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(at(face, edge, i)[c], at(across.face, across.edge, j)[c]) << face << edge << i;
            }
        }
}

// The 25 basis functions are orthonormal over the sphere (checked by the solid-angle sum).
TEST(CubemapProcessorTest, SHBasisIsOrthonormal)
{
    const int size = 48;
    CImageSurface normalizer[6];
    BuildNormalizerSolidAngleCubemap(size, normalizer, 0);
    std::vector<double> gram(25 * 25, 0.0);
    double basis[25];
    for (int face = 0; face < 6; ++face)
        for (int t = 0; t < size * size; ++t)
        {
            const float* n = normalizer[face].data + t * 4;
            EvalSHBasis(n, basis);
            for (int i = 0; i < 25; ++i)
                for (int j = 0; j < 25; ++j)
                    gram[i * 25 + j] += basis[i] * basis[j] * n[3];
        }
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j)
            EXPECT_NEAR(i == j ? 1.0 : 0.0, gram[i * 25 + j], 2e-3) << i << " " << j;
    const double factors[5] = {1.0, 2.0 / 3.0, 0.25, 0.0, -1.0 / 24.0};
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(factors[(int)sqrt((double)i)], SHBandFactor[i]) << i;
}

TEST(CubemapProcessorTest, SHFilterReconstructsLowBands)
{
    PrecomputeContext ctx;
    // A constant comes back as itself, alpha included when the destination has it. Band 0 does
    // it exactly; the cube's texel sums of the band-4 functions are not quite 0 (1 / size^2: 5e-4
    // at 8 texels, 9e-6 at 64), nor is anything beyond band 0 when every texel counts alike.
    {
        const int size = 64;
        CImageSurface src[6], dst[6];
        for (int face = 0; face < 6; ++face)
        {
            src[face].Init(size, size, 4);
            for (int t = 0; t < size * size; ++t)
            {
                float* p = src[face].data + t * 4;
                p[0] = 0.25f;
                p[1] = 0.5f;
                p[2] = 0.75f;
                p[3] = 1.0f;
            }
            dst[face].Init(4, 4, 4);
        }
        SHFilterCubeMap(src, dst, true, 0, ctx);
        for (int face = 0; face < 6; ++face)
            for (int t = 0; t < 16; ++t)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(0.25f * (c + 1), dst[face].data[t * 4 + c], 1e-5f * (c + 1))
                        << face << t << c;
    }
    // Cosine convolution scales band 1 by 2/3 and band 2 by 1/4: x -> 2x/3, 3z^2 - 1 -> (3z^2 - 1)/4.
    CImageSurface src[6], dst[6];
    BuildNormalizerSolidAngleCubemap(32, ctx.normalizer, 0);
    for (int face = 0; face < 6; ++face)
    {
        src[face].Init(32, 32, 3);
        for (int t = 0; t < 32 * 32; ++t)
        {
            const float* n = ctx.normalizer[face].data + t * 4;
            src[face].data[t * 3 + 0] = n[0];
            src[face].data[t * 3 + 1] = 3.0f * n[2] * n[2] - 1.0f;
            src[face].data[t * 3 + 2] = 0.0f;
        }
        dst[face].Init(4, 4, 3);
    }
    SHFilterCubeMap(src, dst, true, 0, ctx);
    for (int face = 0; face < 6; ++face)
        for (int t = 0; t < 16; ++t)
        {
            const float* n = ctx.normalizer[face].data + t * 4; // now the destination's
            EXPECT_NEAR(2.0f / 3.0f * n[0], dst[face].data[t * 3], 2e-3f);
            EXPECT_NEAR(0.25f * (3.0f * n[2] * n[2] - 1.0f), dst[face].data[t * 3 + 1], 2e-3f);
        }
}

TEST(CubemapProcessorTest, BoxesStartEmptyAndGrow)
{
    CBBoxInt32 box;
    EXPECT_TRUE(box.Empty());
    box.Augment(3, -2, 0);
    EXPECT_FALSE(box.Empty());
    box.Augment(-5, 9, 0);
    box.ClampMin(0, 0, 0);
    box.ClampMax(7, 7, 0);
    EXPECT_EQ(0, box.minX);
    EXPECT_EQ(3, box.maxX);
    EXPECT_EQ(0, box.minY);
    EXPECT_EQ(7, box.maxY);
    box.ClampMax(-1, 7, 0);
    EXPECT_TRUE(box.Empty());
    box.Clear();
    EXPECT_TRUE(box.Empty());
}
} // namespace
