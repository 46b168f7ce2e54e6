/*
 * Runs small generated meshes through the combine functions into one destination mesh and compares
 * its vertex channels, indices, bounds, skinning data and logged messages with values worked out
 * by hand or by the math library. MakeMesh and Instance build the input; Channel and Indices read
 * the result back. Messages gather in a static list that SetUp clears before it installs the log
 * handlers, and TearDown removes the handlers again. The destination is new for each test, but
 * several tests combine into it repeatedly, so a later combine must fully replace the earlier
 * contents.
 */
#include "Runtime/Graphics/Mesh/MeshCombiner.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

namespace
{
// One bit per shader channel, or-ed together into the mask that MakeMesh takes.
const UInt32 kNormals = 1u << kShaderChannelNormal;
const UInt32 kTangents = 1u << kShaderChannelTangent;
const UInt32 kColors = 1u << kShaderChannelColor;
const UInt32 kUv0 = 1u << kShaderChannelTexCoord0;

struct LoggedMessage
{
    int type; // LogType
    std::string text;
};

// Records errors and warnings, in order, and keeps them off the console.
class MeshCombinerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The list is static and outlives the fixture object, so messages of an earlier test have
        // to be dropped here.
        Logged().clear();
        RegisterLogCallback(Record, false);
        SetLogEntryHandler(Silence);
    }
    void TearDown() override
    {
        // The handlers are registered globally. Left in place, they would go on collecting and
        // silencing messages for tests outside this fixture.
        RegisterLogCallback(nullptr, false);
        SetLogEntryHandler(nullptr);
    }
    // Static so that Record, a plain callback without a fixture instance, can reach the list.
    static std::vector<LoggedMessage>& Logged()
    {
        static std::vector<LoggedMessage> s_Logged;
        return s_Logged;
    }

    // count vertices with positions (i, i / 2, -i) and the mask's channels, and the strip-like
    // triangles (i, i + 1, i + 2) as one submesh.
    static TestMeshPtr MakeMesh(unsigned count, UInt32 channels, int uvDimension = 2,
                                const char* name = "source")
    {
        TestMeshPtr mesh = NewTestMesh();
        mesh->SetName(name);
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<float> uv;
        std::vector<ColorRGBA32> colors;
        for (unsigned i = 0; i < count; ++i)
        {
            positions.push_back(Vector3f((float)i, (float)i * 0.5f, -(float)i));
            normals.push_back(Vector3f(0.0f, 0.0f, 1.0f));
            tangents.push_back(Vector4f(1.0f, 0.0f, 0.0f, -1.0f));
            // Component d of vertex i is (i + 1) / count + d: vertex 0 of 4 gets (0.25, 1.25). No
            // component is ever zero, so a copied value can't be mistaken for a zero default.
            for (int d = 0; d < uvDimension; ++d)
                uv.push_back((float)(i + 1) / (float)count + (float)d);
            // The casts wrap at 256: at i = 100 the third component is 300 - 256 = 44.
            colors.push_back(ColorRGBA32((UInt8)i, (UInt8)(2 * i), (UInt8)(3 * i), 200));
        }
        mesh->SetVertices(positions.data(), count);
        if (channels & kNormals)
            mesh->SetNormals(normals.data(), count);
        if (channels & kTangents)
            mesh->SetTangents(tangents.data(), count);
        if (channels & kUv0)
            mesh->SetUv(0, uv.data(), uvDimension, count);
        if (channels & kColors)
            mesh->SetColors(colors.data(), count);
        std::vector<UInt32> triangles;
        // Writing the bound as i + 2 < count avoids the unsigned wrap that count - 2 would have
        // below two vertices. Five vertices give three triangles, nine indices; two vertices give
        // an empty index list.
        for (unsigned i = 0; i + 2 < count; ++i)
            triangles.insert(triangles.end(), {i, i + 1, i + 2});
        mesh->SetIndices(triangles.data(), (unsigned)triangles.size(), 0, kPrimitiveTriangles);
        return mesh;
    }
    // Submesh index, vertex offset, lightmap scale offsets and additional streams keep the
    // defaults of CombineInstance; tests that need them set them afterwards.
    static CombineInstance Instance(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f::identity)
    {
        CombineInstance instance;
        instance.mesh = mesh;
        instance.transform = transform;
        return instance;
    }
    static Matrix4x4f Scale(float x, float y, float z)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        m.Get(0, 0) = x;
        m.Get(1, 1) = y;
        m.Get(2, 2) = z;
        return m;
    }
    static std::vector<UInt32> Indices(const Mesh& mesh, unsigned submesh)
    {
        std::vector<UInt32> list;
        mesh.GetIndices(list, submesh);
        return list;
    }
    // Copies sizeof(T) bytes per vertex, stepping by the channel's stride. Neither format nor
    // dimension is checked, so T has to match what the destination stores: a three-component set
    // must be read as Vector3f, and a channel that is absent must not be read at all.
    template <class T> static std::vector<T> Channel(const Mesh& mesh, int channel)
    {
        const VertexData& data = mesh.GetVertexData();
        std::vector<T> values(mesh.GetVertexCount());
        for (unsigned i = 0; i < values.size(); ++i)
            memcpy(&values[i], data.GetChannelDataPtr(channel) + (size_t)i * data.GetChannelStride(channel),
                   sizeof(T));
        return values;
    }

    TestMeshPtr m_Destination = NewTestMesh();

  private:
    static void Record(const std::string& message, const std::string&, int type)
    {
        if (type == kLogTypeError || type == kLogTypeWarning)
            Logged().push_back({type, message});
    }
    static bool Silence(LogType, const char*, va_list) { return false; }
};

TEST_F(MeshCombinerTest, TwoMeshesMergedOrOnePerSubmesh)
{
    TestMeshPtr a = MakeMesh(24, kNormals | kUv0), b = MakeMesh(24, kNormals | kUv0);
    // The second transform is a unit scale, equal to the identity, so both copies should come out
    // unchanged.
    const CombineInstances in = {Instance(a.get()), Instance(b.get(), Scale(1.0f, 1.0f, 1.0f))};
    const std::vector<UInt32> cube = Indices(*a, 0);

    CombineMeshes(in, *m_Destination, true, true);
    EXPECT_TRUE(Logged().empty());
    ASSERT_EQ(48u, m_Destination->GetVertexCount());
    ASSERT_EQ(1, m_Destination->GetSubMeshCount());
    const std::vector<UInt32> merged = Indices(*m_Destination, 0);
    ASSERT_EQ(cube.size() * 2, merged.size());
    for (size_t i = 0; i < cube.size(); ++i)
    {
        EXPECT_EQ(cube[i], merged[i]);
        // Indices of the second mesh are raised by the 24 vertices before it: its first triangle
        // (0, 1, 2) becomes (24, 25, 26).
        EXPECT_EQ(cube[i] + 24, merged[cube.size() + i]);
    }
    // Vertex 47 is vertex 23 of the second mesh.
    EXPECT_EQ(Vector3f(23.0f, 11.5f, -23.0f), Channel<Vector3f>(*m_Destination, kShaderChannelVertex)[47]);
    // Bounds cover both instances' vertices.
    EXPECT_EQ(Vector3f(11.5f, 5.75f, -11.5f), m_Destination->GetBounds().GetCenter());

    // Without merging, each instance gets its own submesh over the same shared vertices. The
    // second list therefore keeps its raised indices and ends in 23 + 24 = 47, like the merged
    // list.
    CombineMeshes(in, *m_Destination, false, true);
    ASSERT_EQ(2, m_Destination->GetSubMeshCount());
    EXPECT_EQ(cube, Indices(*m_Destination, 0));
    EXPECT_EQ(merged.back(), Indices(*m_Destination, 1).back());
}

TEST_F(MeshCombinerTest, BoundsCoverTheMeshAndEachSubmesh)
{
    // Nine indices each: the odd tail of the bounds loop is taken too.
    TestMeshPtr a = MakeMesh(5, 0), b = MakeMesh(5, 0);
    Matrix4x4f moved = Matrix4x4f::identity;
    moved.SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    CombineMeshes({Instance(a.get()), Instance(b.get(), moved)}, *m_Destination, false, true);
    ASSERT_EQ(2, m_Destination->GetSubMeshCount());
    // Each source spans (0, 0, 0) to (4, 2, -4), so its centre is (2, 1, -2) and its extent (2, 1,
    // 2). Moving the second by 10 makes the whole run from x = 0 to 14: centre 7, extent 7. The
    // submesh boxes stay 2 wide to each side, around x = 2 and x = 12.
    EXPECT_EQ(Vector3f(7.0f, 1.0f, -2.0f), m_Destination->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(7.0f, 1.0f, 2.0f), m_Destination->GetBounds().GetExtent());
    EXPECT_EQ(Vector3f(2.0f, 1.0f, -2.0f), m_Destination->GetSubMesh(0).localAABB.GetCenter());
    EXPECT_EQ(Vector3f(12.0f, 1.0f, -2.0f), m_Destination->GetSubMesh(1).localAABB.GetCenter());
    EXPECT_EQ(Vector3f(2.0f, 1.0f, 2.0f), m_Destination->GetSubMesh(1).localAABB.GetExtent());
}

TEST_F(MeshCombinerTest, MirroringTransformsReverseTheWinding)
{
    struct Case
    {
        Vector3f scale;
        bool useMatrices;
        bool reversed; // the second instance's indices in reverse order
    };
    // An odd number of negative axes mirrors and must reverse the winding; two negative axes
    // amount to a rotation and must not. A NaN scale is expected to reverse as well. In the last
    // case matrices are off, so the mirroring scale is ignored and the order stays.
    const Case cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), true, false},   {Vector3f(-1.0f, 1.0f, 1.0f), true, true},
        {Vector3f(-1.0f, -1.0f, -1.0f), true, true}, {Vector3f(-1.0f, -1.0f, 1.0f), true, false},
        {Vector3f(NAN, 1.0f, 1.0f), true, true},     {Vector3f(-1.0f, 1.0f, 1.0f), false, false},
    };
    TestMeshPtr a = MakeMesh(5, 0), b = MakeMesh(5, 0);
    const std::vector<UInt32> source = Indices(*b, 0);
    for (const Case& c : cases)
    {
        CombineMeshes({Instance(a.get()), Instance(b.get(), Scale(c.scale.x, c.scale.y, c.scale.z))},
                      *m_Destination, true, c.useMatrices);
        const std::vector<UInt32> merged = Indices(*m_Destination, 0);
        ASSERT_EQ(source.size() * 2, merged.size());
        // The index list is reversed as a whole, which flips each triangle and also their order.
        // The source (0,1,2, 1,2,3, 2,3,4) reads (4,3,2, 3,2,1, 2,1,0) backwards, and with 5 added
        // starts 9, 8, 7.
        for (size_t i = 0; i < source.size(); ++i)
            EXPECT_EQ(5 + (c.reversed ? source[source.size() - 1 - i] : source[i]), merged[source.size() + i])
                << c.scale.x << " " << c.scale.y << " " << c.scale.z << " matrices " << c.useMatrices;
        if (!c.useMatrices)
        {
            // Vertex 9 is vertex 4 of the second mesh. Had the scale been applied, x would be -4.
            EXPECT_EQ(Vector3f(4.0f, 2.0f, -4.0f),
                      Channel<Vector3f>(*m_Destination, kShaderChannelVertex)[9]);
        }
    }
}

TEST_F(MeshCombinerTest, NormalsAndTangentsFollowTheScaleClass)
{
    const float r = 1.0f / std::sqrt(2.0f), r5 = 1.0f / std::sqrt(5.0f);
    struct Case
    {
        Vector3f scale;
        Vector3f normal, tangent; // expected for normal (r, r, 0) and tangent (r, r, 0, -1)
    };
    // With scale (1, 2, 1) the normal (r, r, 0) becomes (r, r / 2, 0), normalized (2, 1, 0) /
    // sqrt(5), while the tangent becomes (r, 2r, 0), normalized (1, 2, 0) / sqrt(5). The last two
    // scales have no inverse, so the normals are expected to be zero. A tangent survives while one
    // of its axes does: (r, 0, 0) normalizes to (1, 0, 0). Once it collapses entirely, the result
    // must be zero and not NaN.
    const Case cases[] = {
        {Vector3f(2.0f, 2.0f, 2.0f), Vector3f(r, r, 0.0f), Vector3f(r, r, 0.0f)},
        // Normals through the inverse transpose diag(1, 0.5, 1), tangents through the matrix itself.
        {Vector3f(1.0f, 2.0f, 1.0f), Vector3f(2.0f * r5, r5, 0.0f), Vector3f(r5, 2.0f * r5, 0.0f)},
        {Vector3f(1.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},
        {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
    };
    TestMeshPtr mesh = MakeMesh(3, 0);
    const Vector3f normals[3] = {Vector3f(r, r, 0.0f), Vector3f(r, r, 0.0f), Vector3f(r, r, 0.0f)};
    const Vector4f tangents[3] = {Vector4f(r, r, 0.0f, -1.0f), Vector4f(r, r, 0.0f, -1.0f),
                                  Vector4f(r, r, 0.0f, -1.0f)};
    mesh->SetNormals(normals, 3);
    mesh->SetTangents(tangents, 3);
    for (const Case& c : cases)
    {
        CombineMeshes({Instance(mesh.get(), Scale(c.scale.x, c.scale.y, c.scale.z))}, *m_Destination, true,
                      true);
        // Vertex 2 has source position (2, 1, -2), non-zero on all axes, so the position check
        // below covers each scale factor.
        const Vector3f n = Channel<Vector3f>(*m_Destination, kShaderChannelNormal)[2];
        const Vector4f t = Channel<Vector4f>(*m_Destination, kShaderChannelTangent)[2];
        const Vector3f p = Channel<Vector3f>(*m_Destination, kShaderChannelVertex)[2];
        const std::string label = std::to_string(c.scale.x) + " " + std::to_string(c.scale.y);
        EXPECT_NEAR(c.normal.x, n.x, 1e-6f) << label;
        EXPECT_NEAR(c.normal.y, n.y, 1e-6f) << label;
        EXPECT_NEAR(c.normal.z, n.z, 1e-6f) << label;
        EXPECT_NEAR(c.tangent.x, t.x, 1e-6f) << label;
        EXPECT_NEAR(c.tangent.y, t.y, 1e-6f) << label;
        // The tangent's w holds a sign and no direction, so it must come through exactly whatever
        // the scale.
        EXPECT_EQ(-1.0f, t.w) << label;
        EXPECT_EQ(Vector3f(2.0f * c.scale.x, 1.0f * c.scale.y, -2.0f * c.scale.z), p) << label;
    }
    // Without matrices everything is copied.
    CombineMeshes({Instance(mesh.get(), Scale(1.0f, 2.0f, 1.0f))}, *m_Destination, true, false);
    EXPECT_EQ(normals[0], Channel<Vector3f>(*m_Destination, kShaderChannelNormal)[0]);
    // Vertex 1 keeps y = 0.5; the scale of 2 would have made it 1.
    EXPECT_EQ(Vector3f(1.0f, 0.5f, -1.0f), Channel<Vector3f>(*m_Destination, kShaderChannelVertex)[1]);
}

// The combining loops against the math library's own forms, to the bit.
TEST_F(MeshCombinerTest, TransformsMatchTheMatrixFunctionsExactly)
{
    // 37 is not a multiple of 2, 4 or 8, so a loop working in blocks of such a size must also get
    // its remainder right.
    const unsigned count = 37;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    for (unsigned i = 0; i < count; ++i)
    {
        const float a = 0.37f * (float)i;
        positions.push_back(Vector3f(std::sin(a) * 3.0f, std::cos(a), (float)i * 0.1f));
        normals.push_back(Normalize(Vector3f(std::sin(a), 0.3f, std::cos(a))));
        // These tangents are not unit length, which makes it visible whether a path normalizes
        // them. The sign in w alternates, so a w taken from the wrong vertex shows up too.
        tangents.push_back(Vector4f(std::cos(a), -std::sin(a) * 0.5f, 0.2f, (i & 1) ? 1.0f : -1.0f));
    }
    TestMeshPtr mesh = MakeMesh(count, 0);
    mesh->SetVertices(positions.data(), count);
    mesh->SetNormals(normals.data(), count);
    mesh->SetTangents(tangents.data(), count);
    Matrix3x3f rotation;
    rotation.SetAxisAngle(Normalize(Vector3f(1.0f, 2.0f, 3.0f)), 0.7f);
    // The first scale takes the non-uniform path, the second the uniform one.
    for (const Vector3f scale : {Vector3f(1.5f, 2.0f, 0.25f), Vector3f(3.0f, 3.0f, 3.0f)})
    {
        Matrix3x3f m = rotation;
        m.Scale(scale);
        Matrix4x4f transform(m);
        transform.SetPosition(Vector3f(4.0f, -2.0f, 0.5f));
        CombineMeshes({Instance(mesh.get(), transform)}, *m_Destination, true, true);

        std::vector<Vector3f> expectedPositions(count);
        TransformPoints3x4(transform, positions.data(), expectedPositions.data(), (int)count);
        Matrix3x3f normalMatrix = m, tangentMatrix = m;
        // Comparing x and y is enough for the two scales listed: one differs there, the other is
        // equal on all axes.
        const bool uniform = scale.x == scale.y;
        if (uniform)
        {
            // For a uniform scale of 3 the matrix is multiplied by 1/3, which leaves the rotation.
            // Normals and tangents then share that matrix. The expected values have to be computed
            // by these same steps, since a mathematically equal formula could round differently
            // and fail the exact comparison.
            const float inverse = 1.0f / ComputeUniformScale(transform);
            normalMatrix.Scale(Vector3f(inverse, inverse, inverse));
            tangentMatrix = normalMatrix;
        }
        else
            normalMatrix.InvertTranspose();
        const std::vector<Vector3f> p = Channel<Vector3f>(*m_Destination, kShaderChannelVertex);
        const std::vector<Vector3f> n = Channel<Vector3f>(*m_Destination, kShaderChannelNormal);
        const std::vector<Vector4f> t = Channel<Vector4f>(*m_Destination, kShaderChannelTangent);
        for (unsigned i = 0; i < count; ++i)
        {
            const Vector3f tangent(tangents[i].x, tangents[i].y, tangents[i].z);
            const Vector3f en = normalMatrix.MultiplyVector3(normals[i]);
            const Vector3f et = tangentMatrix.MultiplyVector3(tangent);
            EXPECT_EQ(expectedPositions[i], p[i]) << i;
            // Only the non-uniform path normalizes. Normalizing the uniform results here would
            // change the tangents' length and might alter the last bits of the normals.
            EXPECT_EQ(uniform ? en : NormalizeSafe(en), n[i]) << i;
            EXPECT_EQ(uniform ? et : NormalizeSafe(et), Vector3f(t[i].x, t[i].y, t[i].z)) << i;
            EXPECT_EQ(tangents[i].w, t[i].w) << i;
        }
    }
}

TEST_F(MeshCombinerTest, MissingChannelsGetDefaultsAndSetsWidenTogether)
{
    // In the destination these three take vertices 0 to 3, 4 to 6 and 7 to 9; the element numbers
    // below follow from that.
    TestMeshPtr full = MakeMesh(4, kNormals | kTangents | kColors | kUv0, 2);
    TestMeshPtr bare = MakeMesh(3, 0);
    TestMeshPtr wide = MakeMesh(3, kUv0, 3);
    // Two components for three vertices make six floats. The temporary vector lives until the end
    // of the statement, so its pointer is valid during the call.
    wide->SetUv(2, std::vector<float>(6, 7.0f).data(), 2, 3);
    CombineMeshes({Instance(full.get()), Instance(bare.get()), Instance(wide.get())}, *m_Destination, true,
                  true);
    ASSERT_EQ(10u, m_Destination->GetVertexCount());
    const VertexData& data = m_Destination->GetVertexData();
    // Set 0 takes the widest source's 3 components; set 2 is raised to match; set 1 stays absent.
    EXPECT_EQ(3, data.GetChannel(kShaderChannelTexCoord0).dimension);
    EXPECT_EQ(0, data.GetChannel(kShaderChannelTexCoord1).dimension);
    EXPECT_EQ(3, data.GetChannel(kShaderChannelTexCoord2).dimension);

    const std::vector<Vector3f> normals = Channel<Vector3f>(*m_Destination, kShaderChannelNormal);
    const std::vector<Vector4f> tangents = Channel<Vector4f>(*m_Destination, kShaderChannelTangent);
    const std::vector<ColorRGBA32> colors = Channel<ColorRGBA32>(*m_Destination, kShaderChannelColor);
    const std::vector<Vector3f> uv0 = Channel<Vector3f>(*m_Destination, kShaderChannelTexCoord0);
    const std::vector<Vector3f> uv2 = Channel<Vector3f>(*m_Destination, kShaderChannelTexCoord2);
    // Vertex 3 is the last one with source data. From vertex 4 on the channels are missing and
    // take defaults: normal (0, 1, 0), tangent (1, 0, 0, 1) and all colour bits set.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), normals[3]);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), normals[4]);
    EXPECT_EQ(Vector4f(1.0f, 0.0f, 0.0f, -1.0f), tangents[3]);
    EXPECT_EQ(Vector4f(1.0f, 0.0f, 0.0f, 1.0f), tangents[6]);
    EXPECT_EQ(ColorRGBA32(3, 6, 9, 200).GetUInt32(), colors[3].GetUInt32());
    EXPECT_EQ(0xFFFFFFFFu, colors[5].GetUInt32());
    EXPECT_EQ(0xFFFFFFFFu, colors[9].GetUInt32());
    // A two-component source fills the widened set with a zero third component; the mesh without
    // any set gets zeros throughout.
    EXPECT_EQ(Vector3f(0.25f, 1.25f, 0.0f), uv0[0]);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), uv0[4]);
    // Vertex 7 is vertex 0 of the three-component mesh: 1/3 plus 0, 1 and 2.
    EXPECT_EQ(Vector3f(1.0f / 3.0f, 1.0f + 1.0f / 3.0f, 2.0f + 1.0f / 3.0f), uv0[7]);
    // Set 2 comes from set 0 where a mesh lacks it.
    EXPECT_EQ(Vector3f(0.25f, 1.25f, 0.0f), uv2[0]);
    EXPECT_EQ(Vector3f(7.0f, 7.0f, 0.0f), uv2[7]);
}

TEST_F(MeshCombinerTest, LightmapScaleOffsetsAreBakedIntoTheirSets)
{
    // With two vertices, set 0 holds (0.5, 1.5) and (1, 2).
    TestMeshPtr mesh = MakeMesh(2, kUv0);
    CombineInstance instance = Instance(mesh.get());
    instance.lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    CombineInstance plain = Instance(mesh.get());
    CombineMeshes({instance, plain}, *m_Destination, true, true);
    const std::vector<Vector2f> uv0 = Channel<Vector2f>(*m_Destination, kShaderChannelTexCoord0);
    const std::vector<Vector2f> uv1 = Channel<Vector2f>(*m_Destination, kShaderChannelTexCoord1);
    // No instance has a realtime scale offset yet, so set 2 must not be created.
    EXPECT_FALSE(m_Destination->IsAvailable(kShaderChannelTexCoord2));
    EXPECT_EQ(Vector2f(0.5f, 1.5f), uv0[0]);
    // The mesh has no set 1, so set 0 is the source: x and y of the vector scale, z and w offset.
    // Vertex 0 gives 0.5 * 0.5 + 0.25 = 0.5 and 1.5 * 0.5 + 0 = 0.75. Set 0 itself stays unscaled.
    EXPECT_EQ(Vector2f(0.5f, 0.75f), uv1[0]);
    EXPECT_EQ(Vector2f(0.75f, 1.0f), uv1[1]);
    // The instance at (1, 1, 0, 0) keeps its set 0 values.
    EXPECT_EQ(Vector2f(0.5f, 1.5f), uv1[2]);

    instance.realtimeLightmapScaleOffset = Vector4f(2.0f, 1.0f, 0.0f, 1.0f);
    CombineMeshes({instance}, *m_Destination, true, true);
    // Setting the realtime offset is enough to bring set 2 into being, again from set 0: 0.5 * 2 +
    // 0 = 1 and 1.5 * 1 + 1 = 2.5.
    EXPECT_EQ(Vector2f(1.0f, 2.5f), Channel<Vector2f>(*m_Destination, kShaderChannelTexCoord2)[0]);
}

TEST_F(MeshCombinerTest, SkinningDataIsConcatenatedWithRaisedBoneIndices)
{
    TestMeshPtr a = MakeMesh(3, 0), b = MakeMesh(2, 0), plain = MakeMesh(2, 0);
    // Tags everything with its origin. Vertex i is bound to bone i % bones at 0.75 and to the last
    // bone at 0.25, and pose i carries hashBase + i as its x translation, so a combined entry
    // shows which mesh and bone it came from.
    auto skin = [](Mesh& mesh, int bones, UInt32 hashBase)
    {
        std::vector<BoneInfluence> influences(mesh.GetVertexCount());
        for (size_t i = 0; i < influences.size(); ++i)
            influences[i] = BoneInfluence{{0.75f, 0.25f, 0.0f, 0.0f}, {(SInt32)(i % bones), bones - 1, 0, 0}};
        mesh.SetBoneWeights(influences.data(), influences.size());
        std::vector<Matrix4x4f> poses(bones, Matrix4x4f::identity);
        for (int i = 0; i < bones; ++i)
            poses[i].Get(0, 3) = (float)(hashBase + i);
        mesh.SetBindposes(poses.data(), poses.size());
        for (int i = 0; i < bones; ++i)
            mesh.m_BoneNameHashes.push_back(hashBase + i);
        mesh.m_RootBoneNameHash = hashBase;
    };
    skin(*a, 2, 100);
    skin(*b, 3, 200);
    b->m_BoneNameHashes.pop_back(); // fewer hashes than bind poses: zeros instead
    // Vertices land as 0 to 2 from a, 3 and 4 from the unskinned mesh, 5 and 6 from b. The poses
    // are a's two followed by b's three.
    CombineMeshes({Instance(a.get()), Instance(plain.get()), Instance(b.get())}, *m_Destination, true, true);

    const MeshSkinningData& combined = m_Destination->GetSharedMeshData().m_Skin;
    ASSERT_EQ(7u, combined.m_Skin.size());
    ASSERT_EQ(5u, combined.m_BindPose.size());
    EXPECT_EQ(1, combined.m_Skin[1].boneIndex[0]);
    EXPECT_EQ(0.0f, combined.m_Skin[3].weight[0]); // the mesh without weights
    // Bone indices of b are raised by a's two poses, not by a vertex count: vertex 5 goes from 0
    // to 2, vertex 6 from 1 and 2 to 3 and 4.
    EXPECT_EQ(2, combined.m_Skin[5].boneIndex[0]);
    EXPECT_EQ(3, combined.m_Skin[6].boneIndex[0]);
    EXPECT_EQ(4, combined.m_Skin[6].boneIndex[1]);
    EXPECT_EQ(0.75f, combined.m_Skin[6].weight[0]);
    EXPECT_EQ(202.0f, combined.m_BindPose[4].Get(0, 3));
    // The count mismatch discards all of b's hashes, including the two that were present, yet
    // three slots remain so that hashes and poses stay the same length.
    EXPECT_EQ(
        (std::vector<UInt32>{100, 101, 0, 0, 0}),
        std::vector<UInt32>(m_Destination->m_BoneNameHashes.begin(), m_Destination->m_BoneNameHashes.end()));
    // The root bone comes from a, the first skinned mesh; b's 200 is not used.
    EXPECT_EQ(100u, m_Destination->m_RootBoneNameHash);
}

TEST_F(MeshCombinerTest, RejectedInstancesAreReportedAndTheRestCombined)
{
    TestMeshPtr mesh = MakeMesh(3, 0, 2, "rock"), locked = MakeMesh(3, 0, 2, "locked"), empty = NewTestMesh();
    TestMeshPtr shortStreams = MakeMesh(2, kColors, 2, "short");
    locked->SetIsReadable(false);
    CombineInstance badSubmesh = Instance(mesh.get());
    badSubmesh.subMeshIndex = 1;
    CombineInstance otherCount = Instance(mesh.get());
    otherCount.additionalVertexStreams = shortStreams.get();
    // Only the first instance contributes. The empty mesh at index 1 is passed over without a
    // message, and the other four each cause one warning, in input order. The last is refused
    // because its streams have two vertices against the mesh's three.
    const CombineInstances in = {Instance(mesh.get()), Instance(empty.get()),  Instance(nullptr),
                                 badSubmesh,           Instance(locked.get()), otherCount};
    CombineMeshes(in, *m_Destination, true, true);
    struct Expected
    {
        int type;
        const char* text;
    };
    const Expected expected[] = {
        {kLogTypeWarning, "Combine mesh instance 2 is null."},
        {kLogTypeWarning, "Submesh index 1 is invalid for mesh rock."},
        {kLogTypeWarning, "Cannot combine mesh that does not allow access: locked"},
        {kLogTypeWarning, "Cannot combine mesh: rock"},
    };
    // An assertion rather than an expectation, since the loop below indexes four entries.
    ASSERT_EQ(4u, Logged().size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i].type, Logged()[i].type);
        EXPECT_EQ(expected[i].text, Logged()[i].text);
    }
    EXPECT_EQ(3u, m_Destination->GetVertexCount());
    EXPECT_EQ(3u, m_Destination->GetTotalIndexCount());
}

TEST_F(MeshCombinerTest, RefusalsLeaveTheDestinationAsItWas)
{
    m_Destination->SetName("target");
    TestMeshPtr mesh = MakeMesh(3, 0), big = MakeMesh(40000, 0);
    // Gives the destination known contents, three vertices and one triangle, against which each
    // refusal is checked.
    CombineMeshes({Instance(mesh.get())}, *m_Destination, true, true);
    struct Case
    {
        CombineInstances in;
        bool lockDestination;
        const char* error;
    };
    // Here the destination is only a source of extra streams, which has to count as being part of
    // the input too.
    CombineInstance asStreams = Instance(mesh.get());
    asStreams.additionalVertexStreams = m_Destination.get();
    const Case cases[] = {
        {{Instance(mesh.get()), Instance(m_Destination.get())},
         false,
         "Cannot combine into a mesh that is also in the CombineInstances input: target"},
        {{asStreams}, false, "Cannot combine into a mesh that is also in the CombineInstances input: target"},
        {{Instance(big.get()), Instance(big.get())},
         false,
         "Cannot combine meshes into more than 65535 vertices: 80000"},
        {{Instance(big.get())}, true, "Cannot combine into mesh that does not allow access: target"},
    };
    for (const Case& c : cases)
    {
        Logged().clear();
        // Sets the flag both ways, so no case depends on the one before it.
        m_Destination->SetIsReadable(!c.lockDestination);
        CombineMeshes(c.in, *m_Destination, true, true);
        ASSERT_EQ(1u, Logged().size());
        EXPECT_EQ(kLogTypeError, Logged()[0].type);
        EXPECT_EQ(c.error, Logged()[0].text);
        EXPECT_EQ(3u, m_Destination->GetVertexCount());
        EXPECT_EQ(Indices(*mesh, 0), Indices(*m_Destination, 0));
    }
    // The static batching entry points refuse alike.
    Logged().clear();
    // The last case left the destination locked; the calls below should fail for their vertex
    // counts and not for that.
    m_Destination->SetIsReadable(true);
    EXPECT_FALSE(CombineMeshVerticesForStaticBatching({Instance(big.get()), Instance(big.get())}, "batch",
                                                      *m_Destination, true));
    CombineInstance far = Instance(mesh.get());
    // The mesh's three vertices would end at 65533 + 3 = 65536, one above the limit. The offset
    // alone still fits, so the check has to include the vertex count.
    far.vertexOffset = 65533;
    EXPECT_FALSE(CombineMeshIndicesForStaticBatching({far}, *m_Destination, false, true));
    ASSERT_EQ(2u, Logged().size());
    EXPECT_EQ("Cannot combine meshes into more than 65535 vertices: 65536", Logged()[1].text);
    EXPECT_EQ(3u, m_Destination->GetVertexCount());
    EXPECT_EQ(Indices(*mesh, 0), Indices(*m_Destination, 0));
}

TEST_F(MeshCombinerTest, EmptyInputAndCallerSuppliedOffsets)
{
    CombineMeshes({}, *m_Destination, true, true);
    EXPECT_EQ(0u, m_Destination->GetVertexCount());
    // Merging yields one submesh even from no instances. Without merging there is one per
    // instance, hence none.
    EXPECT_EQ(1, m_Destination->GetSubMeshCount());
    CombineMeshes({}, *m_Destination, false, true);
    EXPECT_EQ(0, m_Destination->GetSubMeshCount());

    // Static batching: one shared vertex buffer first, then the index buffers with offsets.
    TestMeshPtr a = MakeMesh(3, 0), b = MakeMesh(200, kColors);
    // The null instance adds no vertices, which leaves 200 + 3 = 203, but it keeps its place:
    // submesh 1 exists and is empty, so submesh numbers still match instance numbers.
    CombineInstances in = {Instance(b.get()), Instance(nullptr), Instance(a.get())};
    ASSERT_TRUE(CombineMeshVerticesForStaticBatching(in, "Combined Mesh", *m_Destination, true));
    EXPECT_STREQ("Combined Mesh", m_Destination->GetName());
    EXPECT_EQ(203u, m_Destination->GetVertexCount());
    // The vertices of a were written at 200 to 202, but the index step takes the offset as given
    // and does not work it out again: (0, 1, 2) becomes (100, 101, 102).
    in[2].vertexOffset = 100; // whatever comes before it
    ASSERT_TRUE(CombineMeshIndicesForStaticBatching(in, *m_Destination, false, true));
    ASSERT_EQ(3, m_Destination->GetSubMeshCount());
    EXPECT_TRUE(Indices(*m_Destination, 1).empty());
    EXPECT_EQ((std::vector<UInt32>{100, 101, 102}), Indices(*m_Destination, 2));
    // Unlike CombineMeshes, neither static batching call warns about the null instance.
    EXPECT_TRUE(Logged().empty());
}

TEST_F(MeshCombinerTest, QuadSubmeshesAndNonFloatChannels)
{
    // A quad submesh turns into more triangle indices than it holds: the index buffer grows for them.
    TestMeshPtr quads = MakeMesh(4, 0), triangles = MakeMesh(3, 0);
    const UInt32 quad[4] = {0, 1, 2, 3};
    // Replaces the triangles that MakeMesh put in submesh 0.
    quads->SetIndices(quad, 4, 0, kPrimitiveQuads);
    // Normals stored as halves are not read: zeros rather than whatever the new buffer held.
    triangles->CreateCustomFormatChannel(kShaderChannelNormal, kChannelFormatFloat16, 3);
    const std::vector<UInt16> ones(9, 0x3C00);
    // Six bytes are three halves, the normal of vertex 0. That vertex becomes vertex 4 of the
    // result, where a converted or copied value would show.
    memcpy(triangles->GetVertexDataForEdit().GetChannelDataPtr(kShaderChannelNormal), ones.data(), 6);
    // If the channel had been turned into floats on the way, the zeros expected below would test
    // nothing.
    ASSERT_EQ(kChannelFormatFloat16, triangles->GetVertexData().GetChannel(kShaderChannelNormal).format);
    CombineMeshes({Instance(quads.get()), Instance(triangles.get())}, *m_Destination, true, false);
    // The quad splits into (0, 1, 2) and (0, 2, 3), six indices from four. The triangle follows,
    // raised by the quad mesh's four vertices.
    EXPECT_EQ((std::vector<UInt32>{0, 1, 2, 0, 2, 3, 4, 5, 6}), Indices(*m_Destination, 0));
    const std::vector<Vector3f> normals = Channel<Vector3f>(*m_Destination, kShaderChannelNormal);
    // A missing channel and an unreadable one differ: the quad mesh has no normals and gets the
    // default, while the half-float normals become zeros.
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), normals[3]);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), normals[4]);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), normals[6]);
}

TEST_F(MeshCombinerTest, AdditionalStreamsReplaceTheChannelsTheyHave)
{
    // The streams must have as many vertices as the mesh, three here, or the instance would be
    // rejected.
    TestMeshPtr mesh = MakeMesh(3, kNormals | kUv0), streams = NewTestMesh();
    std::vector<Vector3f> positions(3, Vector3f(9.0f, 9.0f, 9.0f));
    const ColorRGBA32 red[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255),
                                ColorRGBA32(255, 0, 0, 255)};
    streams->SetVertices(positions.data(), 3);
    streams->SetColors(red, 3);
    CombineInstance instance = Instance(mesh.get());
    instance.additionalVertexStreams = streams.get();
    CombineMeshes({instance}, *m_Destination, true, false);
    // Colours come from the streams although the mesh has none, and positions from the streams
    // although the mesh has its own. The streams lack normals, so those still come from the mesh
    // instead of falling back to the default.
    EXPECT_EQ(red[0].GetUInt32(), Channel<ColorRGBA32>(*m_Destination, kShaderChannelColor)[1].GetUInt32());
    EXPECT_EQ(Vector3f(9.0f, 9.0f, 9.0f), Channel<Vector3f>(*m_Destination, kShaderChannelVertex)[1]);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), Channel<Vector3f>(*m_Destination, kShaderChannelNormal)[1]);
}
} // namespace
