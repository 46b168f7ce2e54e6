// Detail patch meshes: dithered counts, the per-sample reseed, the vertex cap, billboard corners
// and bounds, and the channels of each mode.
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
const int kDither[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                           {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                           {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                           {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

class DetailMeshTests : public TerrainGLTest
{
  protected:
    // The sample data with 2 × 2 patches of 8 samples and one prototype of the given mode whose
    // geometry is set directly: a quad, or count vertices of one triangle fan.
    DetailDatabase& Details(int renderMode, size_t vertices = 4)
    {
        TerrainData& data = SampleData();
        DetailDatabase& details = data.GetDetailDatabase();
        details.SetDetailResolution(16, 8);
        DetailPrototype prototype;
        prototype.renderMode = renderMode;
        prototype.minWidth = prototype.maxWidth = 2.0f;
        prototype.minHeight = prototype.maxHeight = 3.0f;
        details.m_DetailPrototypes = {prototype};
        DetailPrototype& built = details.m_DetailPrototypes[0];
        for (size_t i = 0; i < vertices; ++i)
        {
            built.vertices.push_back(Vector3f(i % 2 ? 0.5f : -0.5f, (float)(i / 2 % 2), 0.0f));
            built.normals.push_back(Vector3f(1, 0, 0));
            built.uvs.push_back(Vector2f(0.25f, 0.75f));
            built.colors.push_back(ColorRGBA32(255, 255, 255, 255));
        }
        built.triangles = {0, 1, 2, 2, 3, 0};
        return details;
    }
    static void Fill(DetailDatabase& details, int patchX, int patchY, int value)
    {
        std::vector<int> bytes(64, value);
        details.SetLayer(patchX * 8, patchY * 8, 8, 8, 0, bytes.data());
    }
    static std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        std::vector<Vector3f> out(mesh.GetVertexCount());
        mesh.ExtractVertexArray(out.data());
        return out;
    }
    static std::vector<ColorRGBA32> Colors(const Mesh& mesh)
    {
        std::vector<ColorRGBA32> out(mesh.GetVertexCount());
        mesh.ExtractColorArray(out.data());
        return out;
    }
};

TEST_F(DetailMeshTests, BuildsRepeatByteForByteAndHalfDensityKeepsTheUpperDitherHalf)
{
    DetailDatabase& details = Details(kDetailMeshGrass);
    Fill(details, 1, 0, 1);
    const Vector3f size(32, 3.2766f, 32);
    EXPECT_EQ(nullptr, details.BuildMesh(1, 0, size, kDetailMeshGrass, 0.0f));
    EXPECT_EQ(nullptr, details.BuildMesh(0, 0, size, kDetailMeshGrass, 1.0f));
    EXPECT_EQ(nullptr, details.BuildMesh(1, 0, size, kDetailBillboard, 1.0f));

    Mesh* first = details.BuildMesh(1, 0, size, kDetailMeshGrass, 0.5f);
    Mesh* second = details.BuildMesh(1, 0, size, kDetailMeshGrass, 0.5f);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(61, first->GetHideFlags());
    EXPECT_EQ(31u, first->GetAvailableChannels());
    ASSERT_EQ(32u * 4u, first->GetVertexCount());
    EXPECT_EQ(32u * 6u, first->GetTotalIndexCount());
    EXPECT_EQ(Positions(*first), Positions(*second));
    EXPECT_EQ(Colors(*first), Colors(*second));

    // Every instance stands in a sample whose dither entry is at least 32, once.
    std::vector<float> uv1(first->GetVertexCount() * 2);
    first->ExtractUvArray(1, uv1.data(), 2);
    bool seen[8][8] = {};
    for (size_t i = 0; i < first->GetVertexCount(); i += 4)
    {
        const int x = (int)(uv1[i * 2] * 16.0f) - 8, y = (int)(uv1[i * 2 + 1] * 16.0f);
        ASSERT_TRUE(x >= 0 && x < 8 && y >= 0 && y < 8) << x << " " << y;
        EXPECT_GE(kDither[y][x], 32) << x << " " << y;
        EXPECT_FALSE(seen[y][x]);
        seen[y][x] = true;
        // The four vertices share the root's place on the terrain.
        EXPECT_EQ(uv1[i * 2], uv1[(i + 3) * 2]);
    }
    DestroySingleObject(first);
    DestroySingleObject(second);
}

TEST_F(DetailMeshTests, AMeshStaysWithinFiftyThousandVertices)
{
    DetailDatabase& details = Details(kDetailMeshLit, 10000);
    Fill(details, 0, 1, 255);
    size_t vertices = 0, indices = 0;
    details.ComputeVertexAndTriangleCount(details.GetPatch(0, 1), kDetailMeshLit, 1.0f, vertices, indices);
    EXPECT_EQ(50000u, vertices);
    EXPECT_EQ(30u, indices);
    Mesh* mesh = details.BuildMesh(0, 1, Vector3f(32, 3.2766f, 32), kDetailMeshLit, 1.0f);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(50000u, mesh->GetVertexCount());
    // All five instances come from the first sample.
    std::vector<float> uv1(mesh->GetVertexCount() * 2);
    mesh->ExtractUvArray(1, uv1.data(), 2);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_LT(uv1[i * 10000 * 2], 1.0f / 16.0f);
        EXPECT_GE(uv1[i * 10000 * 2 + 1], 0.5f);
        EXPECT_LT(uv1[i * 10000 * 2 + 1], 0.5f + 1.0f / 16.0f);
    }
    DestroySingleObject(mesh);
}

// Vertices go straight into the mesh's buffer: a fresh mesh, a mesh whose kept layout stored a
// channel in another format and a device that swaps red and blue give the same vertices, also
// when a sample near the cap makes fewer than were counted.
TEST_F(DetailMeshTests, InPlaceWritesMatchTheMeshSettersAndTheSwappedColours)
{
    DetailDatabase& details = Details(kDetailMeshLit, 20000);
    DetailPrototype& prototype = details.m_DetailPrototypes[0];
    for (size_t i = 0; i < prototype.colors.size(); ++i)
        prototype.colors[i] = ColorRGBA32((UInt8)(i * 7), (UInt8)(i * 3), (UInt8)(255 - i), (UInt8)(i * 5));
    // Counted int(5 × 0.5 + 1/128) = 2 instances; made int(1/128 + min(2, 5) × 0.5) = 1.
    std::vector<int> five(1, 5);
    details.SetLayer(0, 0, 1, 1, 0, five.data());
    const Vector3f size(32, 3.2766f, 32);
    size_t vertices = 0, indices = 0;
    details.ComputeVertexAndTriangleCount(details.GetPatch(0, 0), kDetailMeshLit, 0.5f, vertices, indices);
    ASSERT_EQ(40000u, vertices);
    Mesh* built = details.BuildMesh(0, 0, size, kDetailMeshLit, 0.5f);
    ASSERT_NE(nullptr, built);
    ASSERT_EQ(20000u, built->GetVertexCount());
    EXPECT_FALSE(built->GetVertexColorsSwizzled());

    Mesh& kept = Produce<Mesh>();
    kept.ResizeVertices(4, 31);
    kept.CreateCustomFormatChannel(kShaderChannelTexCoord1, kChannelFormatFloat16, 2);
    details.GenerateMesh(kept, 0, 0, size, kDetailMeshLit, 0.5f, vertices, indices);
    ASSERT_EQ(20000u, kept.GetVertexCount());
    // The half-float channel comes out in floats, as the mesh's setters leave it.
    EXPECT_EQ(0, memcmp(built->GetVertexData().GetChannels(), kept.GetVertexData().GetChannels(),
                        sizeof(ChannelInfo) * kShaderChannelCount));
    std::vector<Vector2f> places(20000), keptPlaces(20000);
    built->ExtractUvArray(1, &places[0].x, 2);
    kept.ExtractUvArray(1, &keptPlaces[0].x, 2);
    EXPECT_EQ(places, keptPlaces);
    EXPECT_EQ(Positions(*built), Positions(kept));
    EXPECT_EQ(Colors(*built), Colors(kept));
    std::vector<Vector3f> normals(20000), keptNormals(20000);
    built->ExtractNormalArray(normals.data());
    kept.ExtractNormalArray(keptNormals.data());
    EXPECT_EQ(normals, keptNormals);
    EXPECT_EQ(built->GetBounds().GetCenter(), kept.GetBounds().GetCenter());
    EXPECT_EQ(built->GetBounds().GetExtent(), kept.GetBounds().GetExtent());

    gGraphicsCaps.needsToSwizzleVertexColors = true;
    Mesh* swapped = details.BuildMesh(0, 0, size, kDetailMeshLit, 0.5f);
    gGraphicsCaps.needsToSwizzleVertexColors = false;
    ASSERT_NE(nullptr, swapped);
    EXPECT_TRUE(swapped->GetVertexColorsSwizzled());
    EXPECT_EQ(Colors(*built), Colors(*swapped));
    // The stored bytes are the device's: red and blue exchanged.
    const VertexData& data = swapped->GetVertexData();
    const UInt8* stored = data.GetChannelDataPtr(kShaderChannelColor) + (size_t)data.GetChannelStride(kShaderChannelColor) * 9;
    const ColorRGBA32 plain = Colors(*built)[9];
    EXPECT_EQ(plain.b, stored[0]);
    EXPECT_EQ(plain.g, stored[1]);
    EXPECT_EQ(plain.r, stored[2]);
    EXPECT_EQ(plain.a, stored[3]);
    EXPECT_NE(plain.r, plain.b);
    DestroySingleObject(built);
    DestroySingleObject(swapped);
}

TEST_F(DetailMeshTests, BillboardsSpreadTheirCornersInTheTangentsAndGrowTheirBounds)
{
    DetailDatabase& details = Details(kDetailBillboard);
    std::vector<int> one(1, 1);
    details.SetLayer(3, 3, 1, 1, 0, one.data());
    Mesh* mesh = details.BuildMesh(0, 0, Vector3f(32, 3.2766f, 32), kDetailBillboard, 1.0f);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(159u, mesh->GetAvailableChannels());
    ASSERT_EQ(4u, mesh->GetVertexCount());
    std::vector<Vector4f> tangents(4);
    mesh->ExtractTangentArray(tangents.data());
    // Widths 2 and heights 3 at any noise: half width 1.
    EXPECT_EQ(Vector4f(-1, 0, 0, 0), tangents[0]);
    EXPECT_EQ(Vector4f(-1, 3, 0, 0), tangents[1]);
    EXPECT_EQ(Vector4f(1, 3, 0, 0), tangents[2]);
    EXPECT_EQ(Vector4f(1, 0, 0, 0), tangents[3]);
    const std::vector<Vector3f> positions = Positions(*mesh);
    EXPECT_EQ(positions[0], positions[3]);
    // The bounds of one point, grown by R = max(3, 1) sideways and 1.5 up from a centre 1.5 higher.
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR(3.0f, bounds.GetExtent().x, 1e-5f);
    EXPECT_NEAR(1.5f, bounds.GetExtent().y, 1e-5f);
    EXPECT_NEAR(positions[0].y + 1.5f, bounds.GetCenter().y, 1e-5f);
    DestroySingleObject(mesh);
}

TEST_F(DetailMeshTests, TheNoiseTintsTheInstancesBetweenDryAndHealthy)
{
    DetailDatabase& details = Details(kDetailMeshLit);
    DetailPrototype& prototype = details.m_DetailPrototypes[0];
    prototype.healthyColor = ColorRGBAf(1, 0, 1, 1);
    prototype.dryColor = ColorRGBAf(1, 0, 1, 1);
    std::vector<int> one(1, 1);
    details.SetLayer(2, 13, 1, 1, 0, one.data());
    Mesh* mesh = details.BuildMesh(0, 1, Vector3f(32, 3.2766f, 32), kDetailMeshLit, 1.0f);
    ASSERT_NE(nullptr, mesh);
    // (255 × 256) >> 8 and (255 × 1) >> 8.
    for (const ColorRGBA32& c : Colors(*mesh))
        EXPECT_EQ(ColorRGBA32(255, 0, 255, 255), c);
    // Mode 1 turns the prototype's normals with the instance: they stay horizontal and unit.
    std::vector<Vector3f> normals(mesh->GetVertexCount());
    mesh->ExtractNormalArray(normals.data());
    EXPECT_NEAR(0.0f, normals[0].y, 1e-6f);
    EXPECT_NEAR(1.0f, Magnitude(normals[0]), 1e-5f);
    DestroySingleObject(mesh);
}
} // namespace
