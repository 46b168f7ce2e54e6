/*
 * Particle systems are drawn into a recording device, and the vertices, chunks and draw counts
 * that result are compared with values worked out by hand. Some tests go through the renderer's
 * Render or RenderMultiple and read what the device's dynamic buffer kept. Others build the
 * constant input themselves and call DrawParticlesInternal for a single particle, which leaves out
 * camera, device and chunking. The fixture replaces two globals, the graphics device and the
 * render manager's camera hook, and puts the hook back afterwards. Camera settings must be changed
 * before the Render call that is meant to see them.
 */
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The camera the render manager would be rendering with: perspective or orthographic, its far
// plane's world width given.
class ParticleTestCamera final : public RenderManagerCamera
{
  public:
    const Matrix4x4f& GetWorldToCameraMatrix() const override { return view; }
    // Stays identity whatever the view member holds, so the two matrices are inverses of each
    // other only while view keeps its default.
    Matrix4x4f GetCameraToWorldMatrix() const override { return Matrix4x4f::CreateIdentity(); }
    void Render() override {}
    bool GetOrthographic() const override { return orthographic; }
    float GetFar() const override { return farClip; }
    float CalculateFarPlaneWorldSpaceLength() const override { return farWidth; }
    const Vector3f& GetVelocity() const override { return velocity; }

    Matrix4x4f view = Matrix4x4f::CreateIdentity();
    bool orthographic = false;
    float farClip = 100.0f;
    float farWidth = 100.0f;
    Vector3f velocity = Vector3f::zero;
};
ParticleTestCamera s_ParticleCamera;
// The hook is a plain function pointer and can carry no object, which is why the camera it returns
// has static storage.
RenderManagerCamera* CurrentParticleTestCamera()
{
    return &s_ParticleCamera;
}

// Particle renderers drawn into the recording device, whose dynamic buffer keeps every chunk's
// size and the last chunk's vertices.
class ParticleGeometryTests : public ParticleSystemFixture
{
  protected:
    // The base fixture is set up first and torn down last. The device has to be installed before
    // anything is rendered, and the old hook has to be saved before it is overwritten.
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        m_Device = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        GetMeshVertexFormatManager().ReleaseAll();
        m_OldCamera = GetRenderManagerHooks().getCurrentCamera;
        GetRenderManagerHooks().getCurrentCamera = &CurrentParticleTestCamera;
        // The camera outlives each test, so changes such as orthographic or farWidth would leak
        // into the next one without this reset.
        s_ParticleCamera = ParticleTestCamera();
        // Position and colour are the two channels bound here. The mesh test depends on it: its
        // stride of 16 is 12 bytes of position plus 4 of colour.
        m_Channels.Bind(kShaderChannelVertex, 0);
        m_Channels.Bind(kShaderChannelColor, 2);
    }
    void TearDown() override
    {
        // Undoes SetUp: the hook goes back first, then the vertex formats are released while the
        // device still exists, then the device goes. m_Device dangles after DestroyGfxDevice and
        // is not deleted here.
        GetRenderManagerHooks().getCurrentCamera = m_OldCamera;
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        ParticleSystemFixture::TearDown();
    }

    // A system with a renderer and n particles of size 1 at (0, 0, -5).
    static ParticleSystem& SystemOf(size_t n)
    {
        ParticleSystem& system = NewSystem(true);
        ParticleSystemParticle p = {};
        p.position = Vector3f(0.0f, 0.0f, -5.0f);
        p.size = 1.0f;
        p.color = ColorRGBA32(255, 255, 255, 255);
        p.lifetime = p.startLifetime = 1.0f;
        // Particles go straight into the store, with no emission or update in between, so the
        // count is exactly n. They all lie on the same spot, which does not matter to tests that
        // count vertices.
        for (size_t i = 0; i < n; ++i)
            system.GetParticles().AddParticle(&p);
        return system;
    }
    // Returns the vertices of the last chunk, since the buffer keeps no earlier ones. The bytes
    // are read as ParticleSystemVertex, so this fits the billboard modes but not mesh particles,
    // whose stride differs.
    std::vector<ParticleSystemVertex> Vertices() const
    {
        const TestDynamicVBO& vbo = m_Device->GetTestDynamicVBO();
        std::vector<ParticleSystemVertex> out(vbo.vertices.size() / sizeof(ParticleSystemVertex));
        // An empty vector's data() may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (!out.empty())
            memcpy(out.data(), vbo.vertices.data(), out.size() * sizeof(ParticleSystemVertex));
        return out;
    }
    // Identity view, no sheet, no size limit, flat-free normals.
    static ParticleSystemGeomConstInputData PlainInput()
    {
        ParticleSystemGeomConstInputData input = {};
        input.m_ViewMatrix = Matrix4x4f::CreateIdentity();
        input.m_TilesX = input.m_TilesY = 1;
        input.m_TileCount = input.m_TileWidth = input.m_TileHeight = 1.0f;
        // A negative limit means none. A test that wants one sets this to 0 or more, or adds a
        // depth scale.
        input.m_FixedSizeLimit = -1.0f;
        input.m_SideAxis = Vector3f(-1.0f, 0.0f, 0.0f);
        input.m_UpAxis = Vector3f(0.0f, 0.0f, 1.0f);
        input.m_CornerNormalWeight = 1.0f;
        return input;
    }
    // The four corners of particle 0 of a one-particle store.
    struct Quad
    {
        ParticleSystemVertex v[4];
    };
    // Builds one quad without a renderer. A negative sheetIndex passes a null sheet array; with a
    // real index the caller must also set m_HasSheetIndex and the tile fields in input. When
    // settings is given it replaces the plain data entirely, so its m_RenderMode has to be filled
    // in to match mode.
    static Quad Generate(int mode, const ParticleSystemGeomConstInputData& input, ParticleSystemParticles& particles,
                         float size, float sheetIndex = -1.0f, const ParticleSystemRendererData* settings = nullptr)
    {
        ColorRGBA32 color(255, 255, 255, 255);
        // The size used is this temporary one, not the size of 1 stored in the particle, so one
        // store can be drawn at several sizes.
        float sizes[1] = {size};
        float sheet[1] = {sheetIndex};
        ParticleSystemParticlesTempData temp;
        temp.color = &color;
        temp.size = sizes;
        temp.sheetIndex = sheetIndex >= 0.0f ? sheet : nullptr;
        ParticleSystemRendererData plain = {};
        plain.m_RenderMode = mode;
        Quad quad;
        const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
        DrawParticlesInternal(input, settings != nullptr ? *settings : plain, identity, identity, particles, temp,
                              quad.v, 0, 1, mode);
        return quad;
    }
    static ParticleSystemParticles OneParticle(const Vector3f& position, float rotation = 0.0f,
                                               const Vector3f& velocity = Vector3f::zero)
    {
        ParticleSystemParticles particles;
        ParticleSystemParticle p = {};
        p.position = position;
        p.velocity = velocity;
        p.rotation = rotation;
        p.size = 1.0f;
        p.lifetime = p.startLifetime = 1.0f;
        particles.AddParticle(&p);
        return particles;
    }
    static void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
    {
        EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
        EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
        EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
    }

    RecordingGfxDevice* m_Device = nullptr;
    // The hook found at SetUp, kept so that TearDown can restore it.
    RenderManagerCamera* (*m_OldCamera)() = nullptr;
    ChannelAssigns m_Channels;
};

TEST_F(ParticleGeometryTests, BillboardsAreDrawnInChunksOfAtMost5333Particles)
{
    ParticleSystem& system = SystemOf(12000);
    system.GetRenderer()->Render(0, m_Channels);
    const TestDynamicVBO& vbo = m_Device->GetTestDynamicVBO();
    // 12000 particles split as 5333 + 5333 + 1334, with four vertices each. The remainder gets a
    // chunk of its own.
    EXPECT_EQ((std::vector<unsigned>{4 * 5333, 4 * 5333, 4 * 1334}), vbo.releasedVertexCounts);
    EXPECT_EQ(3, vbo.draws);
    EXPECT_EQ(52u, vbo.stride);
    EXPECT_EQ(kPrimitiveQuads, vbo.chunkPrimitive);
    // The quads are drawn without index data.
    EXPECT_EQ(0u, vbo.releasedIndices);

    // A buffer that has no chunk to give draws nothing and writes nowhere.
    m_Device->GetTestDynamicVBO().refuseChunks = true;
    system.GetRenderer()->Render(0, m_Channels);
    // The draw count adds up over the whole test, so an unchanged 3 means that this Render added
    // no draw. The same holds for the unknown mode below.
    EXPECT_EQ(3, vbo.draws);
    m_Device->GetTestDynamicVBO().refuseChunks = false;

    // A render mode no geometry exists for draws none of its (unwritten) vertices, alone or batched.
    system.GetRenderer()->SetRenderMode(9);
    system.GetRenderer()->Render(0, m_Channels);
    EXPECT_EQ(3, vbo.draws);
    ParticleSystem& other = SystemOf(10);
    BatchInstanceData instances[2] = {};
    instances[0].renderer = system.GetRenderer();
    instances[1].renderer = other.GetRenderer();
    // Cut from 12000 to 100, the pair comes to 110 particles, so size alone would not keep them
    // out of one chunk. The last chunk must still hold only the 40 vertices of the second system,
    // with no room left for the 100 that have no geometry.
    system.GetParticles().array_resize(100);
    const RenderMultipleMeshData data = {instances, 2, true};
    system.GetRenderer()->RenderMultiple(data, m_Channels);
    EXPECT_EQ(4u * 10u, vbo.releasedVertexCounts.back());
    system.Clear();
    other.Clear();
}

TEST_F(ParticleGeometryTests, BatchesHoldOneChunkAndBreakWhereTheBlocksDiffer)
{
    struct Case
    {
        size_t first, second;
        bool ownBlock; // the second renderer has a property block of its own
        // Vertex count of each released chunk in drawing order, four per particle.
        std::vector<unsigned> chunks;
        // Number of source draws counted as batched: 2 when both renderers share a chunk, 0 when
        // each is drawn by itself.
        int batchedCalls;
    };
    const Case cases[] = {
        {3000, 2400, false, {4 * 3000, 4 * 2400}, 0}, // 5400 > 5333: two draws
        {3000, 2333, false, {4 * 5333}, 2},           // one chunk for both
        {3000, 2333, true, {4 * 3000, 4 * 2333}, 0},  // the batch would draw the first one's block
        {6000, 10, false, {4 * 5333, 4 * 667, 4 * 10}, 0}, // alone above a chunk: in chunks
    };
    for (const Case& c : cases)
    {
        ParticleSystem& a = SystemOf(c.first);
        ParticleSystem& b = SystemOf(c.second);
        MaterialPropertyBlock block;
        Glintwork::FastPropertyName tint;
        tint.Init("_ParticleTint");
        block.AddPropertyFloat(tint, 1.0f);
        if (c.ownBlock)
            b.GetRenderer()->SetPropertyBlock(block);
        BatchInstanceData instances[2] = {};
        instances[0].renderer = a.GetRenderer();
        instances[1].renderer = b.GetRenderer();
        instances[0].xform = instances[1].xform = Matrix4x4f::CreateIdentity();
        // The device lives through all the cases, so chunks recorded by the previous one have to
        // be dropped before comparing.
        m_Device->GetTestDynamicVBO().releasedVertexCounts.clear();
        m_Device->GetFrameStats().BeginFrameStats();
        const RenderMultipleMeshData data = {instances, 2, true};
        a.GetRenderer()->RenderMultiple(data, m_Channels);
        EXPECT_EQ(c.chunks, m_Device->GetTestDynamicVBO().releasedVertexCounts) << c.first << "+" << c.second;
        const auto& stats = m_Device->GetFrameStats().GetDrawStats();
        EXPECT_EQ(c.batchedCalls, (int)stats.dynamicBatchedCalls) << c.first << "+" << c.second;
        if (c.batchedCalls != 0)
        {
            // One full chunk of 5333 quads: two triangles each make 10666, four vertices each make
            // 21332.
            EXPECT_EQ(10666, (int)stats.dynamicBatchedTris);
            EXPECT_EQ(21332, (int)stats.dynamicBatchedVerts);
        }
        m_Device->GetFrameStats().ResetFrame();
        a.Clear();
        b.Clear();
    }
}

TEST_F(ParticleGeometryTests, BillboardCornersUvsAndSheetFrames)
{
    ParticleSystemGeomConstInputData input = PlainInput();
    ParticleSystemParticles particles = OneParticle(Vector3f(0.0f, 0.0f, -5.0f));
    const Quad quad = Generate(kParticleRenderBillboard, input, particles, 2.0f);
    // The corners run clockwise from the top left. Size 2 puts each one 1 away from the centre on
    // both axes, and v is 1 along the top edge.
    const Vector3f corners[4] = {{-1, 1, -5}, {1, 1, -5}, {1, -1, -5}, {-1, -1, -5}};
    const Vector2f uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int j = 0; j < 4; ++j)
    {
        ExpectNear(corners[j], quad.v[j].position, "corner");
        EXPECT_EQ(uvs[j].x, quad.v[j].uv.x) << j;
        EXPECT_EQ(uvs[j].y, quad.v[j].uv.y) << j;
        EXPECT_EQ(0.0f, quad.v[j].tangent.z) << j; // no blend without a sheet
    }
    // Corner normals point outward from the centre, weighted for the diagonal in this mode.
    ExpectNear(Vector3f(-1, 1, 0), quad.v[0].normal, "outward normal");

    // A 4 x 2 sheet at 0.3: frame 2 (u 0.5-0.75, v 0.5-1), next frame 3, blend 0.4.
    input.m_TilesX = 4;
    input.m_TilesY = 2;
    input.m_TileCount = 8.0f;
    input.m_TileWidth = 0.25f;
    input.m_TileHeight = 0.5f;
    input.m_HasSheetIndex = true;
    // 0.3 of 8 tiles is 2.4: the whole part picks frame 2 and the fraction 0.4 is the blend. Frame
    // 2 is the third column of the top row, so u starts at 2 * 0.25 = 0.5 and v ends at 1.
    const Quad sheet = Generate(kParticleRenderBillboard, input, particles, 2.0f, 0.3f);
    EXPECT_FLOAT_EQ(0.5f, sheet.v[0].uv.x);
    EXPECT_FLOAT_EQ(1.0f, sheet.v[0].uv.y);
    EXPECT_FLOAT_EQ(0.75f, sheet.v[2].uv.x);
    EXPECT_FLOAT_EQ(0.5f, sheet.v[2].uv.y);
    // The tangent's x and y carry the next frame's uv and its z the blend. Frame 3 spans u 0.75 to
    // 1, which gives the values for the left corner here and the right corner below.
    EXPECT_FLOAT_EQ(0.75f, sheet.v[0].tangent.x); // frame 3's corner
    EXPECT_FLOAT_EQ(1.0f, sheet.v[2].tangent.x);
    EXPECT_NEAR(0.4f, sheet.v[0].tangent.z, 1e-5f);
}

TEST_F(ParticleGeometryTests, StretchedAndFlatModesAndTheSizeLimit)
{
    ParticleSystemGeomConstInputData input = PlainInput();
    // Stretched without velocity: head and tail coincide.
    ParticleSystemParticles still = OneParticle(Vector3f(1.0f, 2.0f, -5.0f));
    const Quad stretched = Generate(kParticleRenderStretched, input, still, 1.0f);
    // Corners 0 and 3 are the head, 1 and 2 the tail. With no velocity there is no direction to
    // stretch in, so each pair falls together.
    ExpectNear(stretched.v[0].position, stretched.v[1].position, "head = tail");
    ExpectNear(stretched.v[3].position, stretched.v[2].position, "head = tail");
    // Moving along x at 2 units/s with length scale 1: a tail one size behind.
    ParticleSystemParticles moving = OneParticle(Vector3f(0.0f, 0.0f, -5.0f), 0.0f, Vector3f(2.0f, 0.0f, 0.0f));
    ParticleSystemRendererData settings = {};
    settings.m_RenderMode = kParticleRenderStretched;
    settings.m_LengthScale = 1.0f;
    // The settings are passed in because the plain ones have a length scale of 0. The head stays
    // at the particle and the tail lies 1 behind it, not 2: the length comes from scale times size
    // here, and the velocity gives the direction.
    const Quad along = Generate(kParticleRenderStretched, input, moving, 1.0f, -1.0f, &settings);
    EXPECT_NEAR(0.0f, along.v[0].position.x, 1e-5f);
    EXPECT_NEAR(-1.0f, along.v[1].position.x, 1e-5f);
    // Half of size 1. The absolute value leaves open which side of the path corner 0 lies on.
    EXPECT_NEAR(0.5f, std::fabs(along.v[0].position.y), 1e-5f);

    // Horizontal, rotation 0, size 2: corners at distance 1 along the diagonals of the x-z square.
    ParticleSystemParticles flat = OneParticle(Vector3f::zero);
    const Quad horizontal = Generate(kParticleRenderHorizontal, input, flat, 2.0f);
    // 1 / sqrt(2), the x and z of a point at distance 1 on a diagonal. A billboard of the same
    // size has its corners at distance sqrt(2), so the two modes must not share expected values.
    const float d = 0.70710677f;
    ExpectNear(Vector3f(-d, 0, d), horizontal.v[0].position, "corner 0");
    ExpectNear(Vector3f(d, 0, d), horizontal.v[1].position, "corner 1");
    ExpectNear(Vector3f(d, 0, -d), horizontal.v[2].position, "corner 2");

    // The size limit grows with depth in front of a perspective camera; behind it none applies.
    input.m_FixedSizeLimit = 0.0f;
    input.m_DepthSizeLimitScale = -0.25f;
    ParticleSystemParticles ahead = OneParticle(Vector3f(0.0f, 0.0f, -10.0f));
    // The limit is -0.25 * -10 = 2.5, so size 1000 shrinks to 2.5 and the left corner sits at
    // -1.25. At z = 10 the product is -2.5, which is negative and so no limit: half of 1000
    // remains.
    EXPECT_NEAR(-1.25f, Generate(kParticleRenderBillboard, input, ahead, 1000.0f).v[0].position.x, 1e-5f);
    ParticleSystemParticles behind = OneParticle(Vector3f(0.0f, 0.0f, 10.0f));
    EXPECT_NEAR(-500.0f, Generate(kParticleRenderBillboard, input, behind, 1000.0f).v[0].position.x, 1e-3f);
}

TEST_F(ParticleGeometryTests, TheCameraSetsTheLimitAndTheVerticalAxesTurnOnce)
{
    // Orthographic: a fixed limit of the far plane's width times the largest size.
    s_ParticleCamera.orthographic = true;
    s_ParticleCamera.farWidth = 20.0f;
    ParticleSystem& system = SystemOf(1);
    system.GetParticles().size[0] = 50.0f;
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    renderer.SetMaxParticleSize(0.1f);
    renderer.Render(0, m_Channels);
    std::vector<ParticleSystemVertex> v = Vertices();
    ASSERT_EQ(4u, v.size());
    // The distance between corners 0 and 1 is the quad's width.
    EXPECT_NEAR(2.0f, v[1].position.x - v[0].position.x, 1e-5f); // 0.1 of 20, not 50

    // A camera turned a quarter about y: a vertical billboard stays upright and faces it, its
    // side along the view's x (the axis turned into view space once).
    s_ParticleCamera.orthographic = false;
    // Raised far enough that the limit does not shrink the quad, since the checks below are about
    // orientation.
    renderer.SetMaxParticleSize(100.0f);
    system.GetParticles().size[0] = 2.0f;
    system.GetParticles().position[0] = Vector3f(5.0f, 0.0f, 0.0f); // 5 ahead of the turned camera
    Matrix4x4f view;
    // A quarter turn about y takes +x to -z, so the particle at (5, 0, 0) lands at (0, 0, -5) in
    // view space, in front of the camera.
    view.SetTR(Vector3f::zero, Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    // The turn goes into the device's matrix, while the test camera's own view stays identity. It
    // is set back at the end of the test.
    m_Device->world = view;
    renderer.SetRenderMode(kParticleRenderVertical);
    renderer.Render(0, m_Channels);
    v = Vertices();
    ASSERT_EQ(4u, v.size());
    const Vector3f centre = view.MultiplyPoint3(Vector3f(5.0f, 0.0f, 0.0f));
    ASSERT_NEAR(-5.0f, centre.z, 1e-5f);
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(centre.z, v[j].position.z, 1e-4f) << j; // in the plane facing the camera
    // Half width equals half height, so the quad is still square and is seen face on.
    EXPECT_NEAR(std::fabs(v[0].position.x - centre.x), std::fabs(v[0].position.y - centre.y), 1e-4f);
    m_Device->world = Matrix4x4f::CreateIdentity();
    system.Clear();
}

TEST_F(ParticleGeometryTests, MeshParticlesCopyTheirMeshPerParticle)
{
    Mesh& mesh = *static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
    const Vector3f triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.SetVertices(triangle, 3);
    const UInt32 indices[3] = {0, 1, 2};
    mesh.SetIndices(indices, 3, 0, kPrimitiveTriangles);
    ParticleSystem& system = SystemOf(2);
    // Particle 0 keeps size 1 at (0, 0, -5). Particle 1 differs in both place and size, so a copy
    // made with the wrong particle's values would show.
    system.GetParticles().position[1] = Vector3f(10.0f, 0.0f, 0.0f);
    system.GetParticles().size[1] = 2.0f;
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    renderer.SetRenderMode(kParticleRenderMesh);
    renderer.SetMesh(&mesh);
    renderer.Render(0, m_Channels);
    const TestDynamicVBO& vbo = m_Device->GetTestDynamicVBO();
    EXPECT_EQ(1, vbo.draws);
    EXPECT_EQ(6u, vbo.releasedVertices);
    // Each copy's indices are shifted by the vertices before it: the second triangle's 0, 1, 2
    // become 3, 4, 5.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 3, 4, 5}), vbo.indices);
    // An assertion that stops the test, because the byte offset below is only right for this
    // stride.
    ASSERT_EQ(16u, vbo.stride); // position and colour
    Vector3f corner;
    // Vertex 4 is the second one after particle 0's three. Its mesh position (1, 0, 0) times size
    // 2, plus 10, gives x = 12.
    memcpy(&corner, vbo.vertices.data() + 16 * 4, sizeof(corner)); // particle 1's second vertex
    ExpectNear(Vector3f(12.0f, 0.0f, 0.0f), corner, "scaled and moved");
    system.Clear();
    // Detaches the mesh so that the renderer no longer refers to it when the fixture is torn down.
    renderer.SetMesh(nullptr);
}
} // namespace
