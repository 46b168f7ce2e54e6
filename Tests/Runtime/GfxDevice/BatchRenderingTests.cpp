/*
 * Runs RenderMultipleMeshes against a recording device and checks which draws come out: one
 * transformed chunk, a static multi-range draw, or one DrawBuffers call per instance. A test adds
 * meshes and instances to the fixture, Render hands the collected instances over with a channel
 * binding, and the test then reads the device's log, chunk and statistics. Render clears the log,
 * but the instance list and the chunk's draw counter carry on from call to call, so tests that
 * render more than once reset what they need. The last tests cover custom renderer types and the
 * joining of strip indices.
 */
#include "Runtime/GfxDevice/BatchRendering.h"

#include "Runtime/GfxDevice/BatchTransforms.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/BatchTestRenderer.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
const UInt32 kPosition = 1u << kShaderChannelVertex;
const UInt32 kNormal = 1u << kShaderChannelNormal;
const UInt32 kColor = 1u << kShaderChannelColor;
const UInt32 kUV = 1u << kShaderChannelTexCoord0;

// Meshes of float positions (x = vertex number), optional float normals, colour words and float
// uvs, drawn as triangles of consecutive vertices.
TestMeshPtr MakeMesh(int vertexCount, UInt32 channels, int indexCount = -1,
                     GfxPrimitiveType topology = kPrimitiveTriangles, int subMeshes = 1)
{
    const int stride = CalculateVertexSize(channels, VertexLayouts::kVertexChannelsDefault);
    std::vector<UInt8> bytes((size_t)stride * vertexCount, 0);
    for (int v = 0; v < vertexCount; ++v)
    {
        const float x = (float)v;
        // Only x is written, at the start of the vertex, so the position has to be the first
        // channel; y, z and the other channels stay zero.
        memcpy(&bytes[(size_t)v * stride], &x, sizeof(x));
    }
    TestMeshPtr mesh = NewTestMesh();
    SetTestMeshVertices(*mesh, channels, bytes.data(), vertexCount);
    // Rounds up to whole triangles: 301 vertices give 303 / 3 * 3 = 303 indices, and the modulo
    // below turns the last two into vertices 0 and 1.
    if (indexCount < 0)
        indexCount = (vertexCount + 2) / 3 * 3; // every vertex used
    std::vector<UInt16> indices((size_t)indexCount);
    for (int i = 0; i < indexCount; ++i)
        indices[(size_t)i] = (UInt16)(i % vertexCount);
    // Equal consecutive parts of the indices, one per sub-mesh.
    mesh->SetSubMeshCount((unsigned)subMeshes);
    // Whole division, so indexCount should be a multiple of subMeshes: 24 indices in two
    // sub-meshes give 12 each, the second starting at index 12.
    const int part = indexCount / subMeshes;
    for (int s = 0; s < subMeshes; ++s)
        EXPECT_TRUE(mesh->SetIndices(indices.data() + s * part, (unsigned)part, (unsigned)s, topology));
    return mesh;
}

ChannelAssigns Binding(UInt32 channels)
{
    ChannelAssigns binding;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channels & (1u << c))
            binding.Bind((ShaderChannel)c, c);
    return binding;
}

class BatchRenderingTest : public ErrorRecordingTest
{
  protected:
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        InstallVertexUtilities();
        m_Device = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // Renderers point at meshes, and meshes can hold buffers of the device, so they are
        // released in that order before the device is destroyed.
        m_Renderers.clear();
        m_Meshes.clear();
        DestroyGfxDevice();
        gGraphicsCaps = GraphicsCaps();
        ErrorRecordingTest::TearDown();
    }

    Mesh& AddMesh(TestMeshPtr mesh)
    {
        m_Meshes.push_back(std::move(mesh));
        return *m_Meshes.back();
    }
    // One instance of the mesh at x offset, with the renderer's static batch index.
    void AddInstance(Mesh& mesh, float x, int xformType = 0, int staticBatchIndex = 0, int subMesh = 0)
    {
        // Allocated separately so that the address stored in the instance survives growth of
        // m_Renderers. Clearing m_Instances leaves the renderers alive until TearDown.
        m_Renderers.emplace_back(new BatchTestRenderer());
        BatchTestRenderer& renderer = *m_Renderers.back();
        renderer.m_Mesh = &mesh;
        renderer.m_StaticBatchIndex = staticBatchIndex;
        BatchInstanceData instance;
        instance.xform.SetTranslate(Vector3f(x, 0.0f, 0.0f));
        instance.renderer = &renderer;
        instance.subsetIndex = subMesh;
        instance.xformType = xformType;
        m_Instances.push_back(instance);
    }
    void Render(UInt32 channels, bool allowDynamic = true)
    {
        RenderMultipleMeshData data = {m_Instances.data(), (int)m_Instances.size(), allowDynamic};
        m_Device->log.clear();
        RenderMultipleMeshes(data, Binding(channels));
    }
    int Count(const char* name) const
    {
        int count = 0;
        for (const std::string& entry : m_Device->log)
            count += entry == name;
        return count;
    }
    // One recorder serves the whole test: draws adds up over Render calls until a test sets it to
    // zero.
    TestDynamicVBO& Chunk() { return m_Device->GetTestDynamicVBO(); }

    RecordingGfxDevice* m_Device = nullptr;
    std::vector<TestMeshPtr> m_Meshes;
    std::vector<std::unique_ptr<BatchTestRenderer>> m_Renderers;
    std::vector<BatchInstanceData> m_Instances;
};

TEST_F(BatchRenderingTest, TwoSmallMeshesMakeOneTransformedBatch)
{
    Mesh& mesh = AddMesh(MakeMesh(24, kPosition | kUV));
    AddInstance(mesh, 100.0f);
    AddInstance(mesh, 200.0f);
    Render(kPosition | kUV);
    EXPECT_EQ(0, Count("DrawBuffers"));
    EXPECT_EQ(1, Chunk().draws);
    EXPECT_EQ(20u, Chunk().stride); // position and uv
    EXPECT_EQ(48u, Chunk().releasedVertices);
    EXPECT_EQ(48u, Chunk().releasedIndices);
    // The second mesh starts after 24 vertices of 20 bytes, at byte 480. Its vertex 0 has x = 0,
    // so 200 is the instance's translation applied to the vertex data.
    const float* second = reinterpret_cast<const float*>(Chunk().vertices.data() + 24 * 20);
    EXPECT_EQ(200.0f, second[0]);
    EXPECT_EQ(24, Chunk().indices[24]); // rebased to the second mesh's vertices
}

TEST_F(BatchRenderingTest, MeshesWithoutTheirCpuCopyAreDrawnFromTheirBuffers)
{
    // Uploaded and then left without indices (vertices kept), or without either.
    for (bool keepVertices : {true, false})
    {
        Mesh& mesh = AddMesh(MakeMesh(24, kPosition));
        // Both settings are made before AwakeFromLoad, which uploads the mesh and then drops the
        // copies it need not keep. At 24 vertices the mesh is small enough to batch, so the lack
        // of CPU data alone decides here.
        mesh.m_KeepVertices = keepVertices;
        mesh.SetIsReadable(false);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        m_Instances.clear();
        AddInstance(mesh, 100.0f);
        AddInstance(mesh, 200.0f);
        Render(kPosition);
        EXPECT_EQ(2, Count("DrawBuffers")) << keepVertices;
        EXPECT_EQ(0, Chunk().draws) << keepVertices;
    }
}

TEST_F(BatchRenderingTest, MeshLimitsDecideWhetherARunIsBatched)
{
    struct Case
    {
        int vertices;    // per mesh
        UInt32 channels; // of the mesh and the pass
        bool batched;
    };
    // 300 vertices and 900 components still pass. With one channel the vertex count decides, since
    // 300 vertices are just 300 components; with four channels 225 * 4 = 900 passes and 226 * 4 =
    // 904 does not, well below 300 vertices.
    const Case cases[] = {
        {300, kPosition, true},
        {301, kPosition, false},                          // over 300 vertices
        {225, kPosition | kNormal | kColor | kUV, true},  // 900 components
        {226, kPosition | kNormal | kColor | kUV, false}, // 904 components
    };
    for (const Case& c : cases)
    {
        m_Instances.clear();
        // Without this the draw of the first case would still be counted in the second, which
        // expects none.
        Chunk().draws = 0;
        Mesh& mesh = AddMesh(MakeMesh(c.vertices, c.channels));
        AddInstance(mesh, 0.0f);
        AddInstance(mesh, 1.0f);
        Render(c.channels);
        EXPECT_EQ(c.batched ? 1 : 0, Chunk().draws) << c.vertices;
        EXPECT_EQ(c.batched ? 0 : 2, Count("DrawBuffers")) << c.vertices;
    }
}

TEST_F(BatchRenderingTest, LoneMirroredLineStripAndUnbatchedRunsAreDrawnOneByOne)
{
    Mesh& mesh = AddMesh(MakeMesh(24, kPosition));
    Mesh& strip = AddMesh(MakeMesh(24, kPosition, 24, kPrimitiveLineStrip));
    AddInstance(mesh, 0.0f); // a run of one
    Render(kPosition);
    EXPECT_EQ(1, Count("DrawBuffers"));

    m_Instances.clear();
    // Two pairs, each long enough for a batch: the first is held back by its mirrored transform,
    // the second by its line strip topology.
    AddInstance(mesh, 0.0f, kTransformTypeMirrored);
    AddInstance(mesh, 1.0f, kTransformTypeMirrored);
    AddInstance(strip, 2.0f);
    AddInstance(strip, 3.0f);
    Render(kPosition);
    EXPECT_EQ(4, Count("DrawBuffers"));
    EXPECT_EQ(0, Chunk().draws);
    EXPECT_EQ(4, Count("SetBackfaceMode")); // each object matrix sets the winding

    m_Instances.clear();
    AddInstance(mesh, 0.0f);
    AddInstance(mesh, 1.0f);
    Render(kPosition, false); // dynamic batching off for this run
    EXPECT_EQ(2, Count("DrawBuffers"));
}

TEST_F(BatchRenderingTest, BatchEndsBeforeAMeshThatWouldPassTheIndexLimit)
{
    Mesh& mesh = AddMesh(MakeMesh(300, kPosition, 9000));
    for (int i = 0; i < 4; ++i)
        AddInstance(mesh, (float)i);
    Render(kPosition);
    // Adding the fourth mesh would bring the batch to 36000 indices, so it is closed at three and
    // the rest starts a new run.
    EXPECT_EQ(1, Chunk().draws);
    EXPECT_EQ(900u, Chunk().releasedVertices); // three meshes: 27000 indices
    EXPECT_EQ(27000u, Chunk().releasedIndices);
    EXPECT_EQ(1, Count("DrawBuffers")); // the fourth, a run of one
}

TEST_F(BatchRenderingTest, StaticBatchesDrawOneMultiRangeCallPerVertexBuffer)
{
    // Two sub-meshes of 12 indices, 4 triangles each; the other mesh has 8 triangles, which gives
    // the 4 + 4 + 8 = 16 counted below.
    Mesh& mesh = AddMesh(MakeMesh(24, kPosition, 24, kPrimitiveTriangles, 2));
    Mesh& other = AddMesh(MakeMesh(24, kPosition));
    AddInstance(mesh, 0.0f, 0, 77, 0);
    AddInstance(mesh, 0.0f, 0, 77, 5);  // clamps to the last sub-mesh
    AddInstance(other, 0.0f, 0, 77, 0); // same combined mesh, other vertex buffer
    m_Device->GetFrameStats().BeginFrameStats();
    Render(kPosition);
    EXPECT_EQ(2, Count("DrawBuffers"));
    // The first draw held both ranges (sub-meshes 0 and 1), the second the other buffer's one.
    const GfxDeviceStats::DrawStats& stats = m_Device->GetFrameStats().GetDrawStats();
    EXPECT_EQ(2u, stats.staticBatches);
    EXPECT_EQ(3u, stats.staticBatchedCalls);
    EXPECT_EQ(8u + 8u, stats.staticBatchedTris);
    // drawnRanges holds the ranges of the latest draw, here the single one of the other mesh.
    ASSERT_EQ(1u, m_Device->drawnRanges.size());
    EXPECT_EQ(24u, m_Device->drawnRanges[0].indexCount);
}

// A renderer that is not a mesh renderer; of type 10 or above it gives its mesh.
class CustomRenderer : public BaseRenderer
{
  public:
    CustomRenderer(UInt8 type, Mesh* mesh)
        : m_Mesh(mesh)
    {
        m_RendererType = type;
    }
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
    Mesh* GetMeshForRendering() const override { return m_Mesh; }
    Mesh* m_Mesh;
};

TEST_F(BatchRenderingTest, CustomRenderersJoinBatchesAndOtherTypesAreSkipped)
{
    Mesh& mesh = AddMesh(MakeMesh(24, kPosition));
    AddInstance(mesh, 0.0f);
    // Both renderers return the same mesh, so the skipping of type 5 below comes from its type and
    // not from a null mesh.
    CustomRenderer custom(10, &mesh), other(5, &mesh);
    BatchInstanceData instance = m_Instances[0];
    instance.renderer = &custom;
    m_Instances.push_back(instance);
    Render(kPosition);
    EXPECT_EQ(1, Chunk().draws);
    EXPECT_EQ(48u, Chunk().releasedVertices);

    m_Instances[0].renderer = &other; // types 2 to 9 have no mesh here
    m_Instances[1].renderer = &other;
    Chunk().draws = 0;
    Render(kPosition);
    EXPECT_EQ(0, Chunk().draws);
    EXPECT_EQ(0, Count("DrawBuffers"));
}

TEST(BatchTransforms, AppendedStripIndicesAreBridgedAndEvened)
{
    UInt16 out[16] = {4, 5, 6};
    unsigned count = 3;
    const UInt16 source[] = {10, 11, 12};
    // The gap is bridged by repeating 6 and 10, then 10, 11, 12 follow, and 12 is repeated because
    // the source count 3 is odd. That appends 2 + 3 + 1 = 6 indices and raises count from 3 to 9.
    AppendMeshIndices(out, count, source, 3, true);
    EXPECT_EQ(std::vector<UInt16>(out, out + count), (std::vector<UInt16>{4, 5, 6, 6, 10, 10, 11, 12, 12}));
    unsigned listCount = 0;
    AppendMeshIndices(out, listCount, source, 3, false);
    EXPECT_EQ(3u, listCount);
}
} // namespace
