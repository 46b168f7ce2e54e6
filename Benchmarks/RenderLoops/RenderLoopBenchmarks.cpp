// RenderObjectLists: the render loop's object lists built from 10,000 visible nodes of two
// materials each (the material references resolved through the instance IDs, half the materials
// opaque and half transparent), beside the same records made from material pointers kept in a
// std::vector. Goal: at most 1.5 times the plain loop.
//
// BatchedDraws: 2,000 batchable meshes of 24 positions (tiny boxes) handed to the batch renderer
// and flushed, which draws them as dynamic batches, beside the same meshes drawn one by one (object
// matrix, then the renderer's draw) on the OpenGL device. Goal: at most half the one-by-one time.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <vector>

void InstallMeshClass();
void InstallShaderClasses();

namespace
{
const int kVisibleNodes = 10000;
const int kBatchedMeshes = 2000;

void RegisterClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    BaseObjectManager::StaticInitialize();
    InstallMeshClass();
    InstallCameraClass();
    InstallShaderClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
}

// A renderer of two material slots, as the culled scene hands it over.
class TwoMaterialRenderer : public BaseRenderer
{
  public:
    TwoMaterialRenderer()
        : BaseRenderer(kRendererMesh)
    {
    }
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 2; }
    PPtr<Orvex::Material> GetMaterial(int index) const override { return m_Materials[index]; }

    PPtr<Orvex::Material> m_Materials[2];
};

struct ListsFixture
{
    Camera* camera = nullptr;
    RenderLoop* loop = nullptr;
    CullResults results;
    std::vector<TwoMaterialRenderer> renderers;
    std::vector<Orvex::Material*> materials; // two per node, for the plain loop
};

ListsFixture& GetListsFixture()
{
    static ListsFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    RegisterClasses();
    fixture = new ListsFixture;
    Orvex::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(Vector3f(0.0f, 0.0f, -10.0f));
    fixture->camera = static_cast<Camera*>(&go.GetComponentAtIndex(1));
    fixture->loop = CreateRenderLoop(*fixture->camera);
    // A few materials shared by many renderers, as scenes share them.
    std::vector<Orvex::Material*> shared;
    for (int m = 0; m < 16; ++m)
    {
        Orvex::Material* material = static_cast<Orvex::Material*>(
            Object::Produce(Orvex::Material::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        material->SetCustomRenderQueue(m % 2 == 0 ? 2000 : 3000);
        shared.push_back(material);
    }
    fixture->renderers.resize(kVisibleNodes);
    for (int i = 0; i < kVisibleNodes; ++i)
    {
        TwoMaterialRenderer& renderer = fixture->renderers[(size_t)i];
        for (int slot = 0; slot < 2; ++slot)
        {
            Orvex::Material* material = shared[(size_t)((i * 2 + slot) % 16)];
            renderer.m_Materials[slot] = PPtr<Orvex::Material>(material);
            fixture->materials.push_back(material);
        }
        VisibleNode node;
        node.worldMatrix.SetTranslate(Vector3f((float)(i % 100) - 50.0f, (float)(i / 100) - 50.0f, 20.0f));
        node.worldAABB = AABB(node.worldMatrix.GetPosition(), Vector3f(0.5f, 0.5f, 0.5f));
        node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.transformType = 0;
        node.renderer = &renderer;
        node.lodFade = 0.0f;
        node.reachedByOffscreenLights = false;
        fixture->results.nodes.push_back(node);
    }
    fixture->results.replacementShader = nullptr;
    fixture->results.replacementTag = -1;
    return *fixture;
}

void BM_RenderObjectListsOrvex(benchmark::State& state)
{
    ListsFixture& f = GetListsFixture();
    for (auto _ : state)
    {
        f.loop->PrepareFrame(false, false);
        BuildRenderObjectLists(*f.loop, f.results);
        benchmark::DoNotOptimize(f.loop->m_Objects[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kVisibleNodes * 2);
}
BENCHMARK(BM_RenderObjectListsOrvex)->Name("RenderObjectLists/Orvex")->Unit(benchmark::kMicrosecond);

void BM_RenderObjectListsPlainLoop(benchmark::State& state)
{
    ListsFixture& f = GetListsFixture();
    std::vector<RenderObjectData> lists[2];
    const RenderLoopContext& context = f.loop->m_Context;
    for (auto _ : state)
    {
        lists[0].clear();
        lists[1].clear();
        const Matrix4x4f& view = context.worldToCamera;
        size_t m = 0;
        for (VisibleNode& node : f.results.nodes)
        {
            const Vector3f center = node.worldAABB.GetCenter();
            const float viewZ =
                view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
            const Vector3f offset = center - context.cameraPosition;
            const float distance = -(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
            for (int slot = 0; slot < 2; ++slot)
            {
                Orvex::Material* material = f.materials[m++];
                const int queue = material->GetCustomRenderQueue();
                RenderObjectData record;
                record.material = material;
                record.queueIndex = (SInt16)queue;
                record.subsetIndex = (SInt16)slot;
                record.subShaderIndex = -1;
                record.sourceMaterialIndex = (UInt16)slot;
                record.lightmapIndex = 0x00FF00FFu;
                record.distanceSortPriority = 0;
                record.staticBatchIndex = 0;
                record.distance = distance;
                record.depth = -viewZ;
                record.visibleNode = &node;
                record.shader = material->GetShader();
                record.sortingKey = 0x80008000u;
                lists[queue > 2500 ? 1 : 0].push_back(record);
            }
        }
        benchmark::DoNotOptimize(lists[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kVisibleNodes * 2);
}
BENCHMARK(BM_RenderObjectListsPlainLoop)->Name("RenderObjectLists/PlainLoop")->Unit(benchmark::kMicrosecond);

// A mesh renderer's drawing without its component: its mesh at its world matrix, or its run of
// instances through the dynamic batcher.
class BoxRenderer : public BaseRenderer
{
  public:
    BoxRenderer()
        : BaseRenderer(kRendererMesh)
    {
    }
    void Render(int, const ChannelAssigns& channels) override
    {
        const DrawBuffersRange range = m_Mesh->GetSubMeshDrawBuffersRange(0, false);
        GetGfxDevice().DrawBuffers(m_Buffers.indexBuffer, m_Buffers.vertexStreams, m_Buffers.vertexStreamCount,
                                   &range, 1, m_Buffers.vertexDecl, channels);
    }
    bool AllowsBatching() const override { return true; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override
    {
        RenderMultipleMeshes(data, channels);
    }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
    Mesh* GetMeshForRendering() const override { return m_Mesh; }

    Mesh* m_Mesh = nullptr;
    MeshBuffers m_Buffers;
};

struct DrawFixture
{
    std::vector<BoxRenderer*> renderers;
    ChannelAssigns channels;
};

DrawFixture& GetDrawFixture()
{
    static DrawFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        abort();
    SetGfxDevice(device);
    RegisterClasses();
    // The dynamic batcher's vertex transform, which the player installs at start-up.
    InstallVertexUtilities();
    fixture = new DrawFixture;
    // Positions alone, as an unlit pass binds them.
    const UInt32 channels = 1u << kShaderChannelVertex;
    fixture->channels.Bind(kShaderChannelVertex, 0);
    std::vector<float> vertices(24 * 3);
    for (int v = 0; v < 24; ++v)
    {
        const int face = v / 4, corner = v % 4;
        float* out = &vertices[(size_t)v * 3];
        out[0] = (float)(corner & 1) * 1e-3f;
        out[1] = (float)(corner >> 1) * 1e-3f;
        out[2] = (float)face * 1e-3f;
    }
    std::vector<UInt16> indices;
    for (int face = 0; face < 6; ++face)
        for (int i : {0, 1, 2, 2, 1, 3})
            indices.push_back((UInt16)(face * 4 + i));
    for (int m = 0; m < kBatchedMeshes; ++m)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kObjectCreationNormal));
        mesh->ResizeVertices(24, channels);
        mesh->SetVertexData(vertices.data(), mesh->GetVertexData().GetStream(0).stride, 24, 0, 0);
        mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        BoxRenderer* renderer = new BoxRenderer();
        renderer->m_Mesh = mesh;
        mesh->GetMeshBuffers(renderer->m_Buffers, channels);
        renderer->m_TransformInfo.worldMatrix.SetTranslate(
            Vector3f((float)(m % 50) * 0.04f - 1.0f, (float)(m / 50) * 0.04f - 1.0f, 0.0f));
        renderer->m_TransformInfo.transformType = 0;
        fixture->renderers.push_back(renderer);
    }
    return *fixture;
}

void DrawThroughTheBatchRenderer(DrawFixture& f)
{
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    for (BoxRenderer* renderer : f.renderers)
        batch.Add(*renderer, renderer->GetTransformInfo(), 0, &f.channels);
    batch.Flush();
    glFinish();
}

void DrawOneByOne(DrawFixture& f)
{
    for (BoxRenderer* renderer : f.renderers)
    {
        const BaseRenderer::TransformInfo& info = renderer->GetTransformInfo();
        SetupObjectMatrix(info.worldMatrix, info.transformType);
        renderer->Render(0, f.channels);
    }
    glFinish();
}

void BM_BatchedDrawsOrvex(benchmark::State& state)
{
    DrawFixture& f = GetDrawFixture();
    DrawThroughTheBatchRenderer(f);
    for (auto _ : state)
        DrawThroughTheBatchRenderer(f);
    state.SetItemsProcessed(state.iterations() * kBatchedMeshes);
}
BENCHMARK(BM_BatchedDrawsOrvex)->Name("BatchedDraws/Orvex")->Unit(benchmark::kMicrosecond);

void BM_BatchedDrawsOneByOne(benchmark::State& state)
{
    DrawFixture& f = GetDrawFixture();
    DrawOneByOne(f);
    for (auto _ : state)
        DrawOneByOne(f);
    state.SetItemsProcessed(state.iterations() * kBatchedMeshes);
}
BENCHMARK(BM_BatchedDrawsOneByOne)->Name("BatchedDraws/OneByOne")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The driver takes and frees large blocks per draw from the C heap; with the heap's top
    // trimmed every frame, each frame faults its pages in again. Kept as the device benchmarks
    // keep it (ORVEX_BENCH_DEFAULT_MALLOC=1 leaves the C library's defaults).
    if (getenv("ORVEX_BENCH_DEFAULT_MALLOC") == nullptr)
    {
        mallopt(M_ARENA_MAX, 1);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
