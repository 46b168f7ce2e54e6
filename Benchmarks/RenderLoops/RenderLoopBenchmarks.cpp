// RenderObjectLists: the render loop's object lists built from 10,000 visible nodes of two
// materials each (the material references resolved through the instance IDs, half the materials
// opaque and half transparent), beside the same records made from material pointers kept in a
// std::vector. Goal: at most 1.5 times the plain loop.
//
// BatchedDraws: 2,000 batchable meshes of 24 positions (tiny boxes) handed to the batch renderer
// and flushed, which draws them as dynamic batches, beside the same meshes drawn one by one (object
// matrix, then the renderer's draw) on the OpenGL device, and the same positions transformed once
// and drawn in the batches' calls through the device (the driver's share alone) and by plain OpenGL
// calls (RawGL, the fair peer). Goals: at most half the one-by-one time; at most 1.2 times RawGL.
//
// ForwardFrame: a camera's whole frame into a 16 x 16 viewport (cull, light culling, per-object
// lights, the forward loop) of 500 lit meshes under a sun and 4 point lights with 4 pixel
// lights, so each mesh draws one base pass and four scissored additive passes, beside the same
// base and additive draws made by hand in OpenGL with the same programs. Goal: at most 1.5 times
// the hand-made frame.
//
// CommandBufferReplay: a command buffer of 1,000 set-global-vector and 100 draw-mesh commands (a
// small quad with a one-pass unlit material) replayed, beside the same sets and draws made
// directly (sheet values, object matrix, pass, property block, raw mesh draw). Goal: at most 1.2
// times the direct calls.
//
// ImageEffectChain: a 256 x 256 camera that clears and runs three final effects, each a blit with
// a GLSL invert material, beside the same clear and three passes ping-ponging two framebuffers by
// hand in OpenGL with the same program. Goal: at most 1.3 times the hand-made chain.
//
// VertexLitFrame: a vertex-lit camera's whole frame into a 16 x 16 viewport of 500 meshes under a
// sun and 3 point lights (the fixed-function lights the loop loads once for the shared light set),
// beside the same lights set with glLightfv and the same draws made with glDrawElements and the
// same program. Goal: at most 1.5 times the hand-made frame.
//
// DeferredLights: a deferred-shading camera's frame into a 256 x 256 target: the G-buffer pass of
// 500 meshes, 64 point lights each tagged in the stencil and drawn as a volume, the final pass and
// the copy of the intermediate target into the camera's, beside the same draws made by hand
// (glStencilFuncSeparate, glDrawElements, glBlitFramebuffer) with programs of the same work. Both
// frames are read back before the peer is timed: it reports an error unless they are the same
// image. Goal: at most 1.3 times the hand-made frame.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"

#include "Benchmarks/GfxDeviceGL/PretransformedBatches.h"
#include "Benchmarks/RenderLoops/GlslByHand.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

void InstallMeshClass();
void InstallShaderClasses();

namespace
{
// Laid out as 100 columns by 100 rows in GetListsFixture. With two material slots per node, one
// build makes 20,000 records.
const int kVisibleNodes = 10000;
// Laid out 50 to a row in GetDrawFixture, which gives 40 rows.
const int kBatchedMeshes = 2000;

// Brings up the object system once per process; the fixtures call it freely because the static
// flag turns later calls into nothing. The order matters: the object manager comes first, the
// Install calls precede RegisterAllClasses, and class and message initialization follow. The
// window rectangle set last is a default that GetForwardFixture replaces with 16 x 16.
void RegisterClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    BaseObjectManager::StaticInitialize();
    InstallMeshClass();
    InstallCameraClass();
    InstallRenderLoops();
    InstallShaderClasses();
    InstallRenderTextureClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
}

// Creates the one OpenGL device that the drawing benchmarks share. It is kept for the life of the
// process, and a failure aborts because none of them could run without it.
void EnsureGLDevice()
{
    static GfxDeviceGL* device = nullptr;
    if (device != nullptr)
        return;
    // The final 0 leaves a value already in the environment alone, so a run can choose another
    // driver by exporting the variable. Mesa reads these settings while the context is created, so
    // they have to be in place before CreateGLGfxDevice.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    device = CreateGLGfxDevice();
    if (device == nullptr)
        abort();
    SetGfxDevice(device);
}

// A renderer of two material slots, as the culled scene hands it over.
class TwoMaterialRenderer : public BaseRenderer
{
  public:
    TwoMaterialRenderer()
        : BaseRenderer(kRendererMesh)
    {
    }
    // Empty because this benchmark only builds object lists; the records are not drawn.
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 2; }
    // Returns a reference by instance ID, not a pointer. Resolving it is part of what the engine
    // side is timed for. The index is not checked and must be 0 or 1.
    PPtr<Orvex::Material> GetMaterial(int index) const override { return m_Materials[index]; }

    PPtr<Orvex::Material> m_Materials[2];
};

// The nodes in results point into renderers, so that vector must keep its size and place once the
// nodes exist.
struct ListsFixture
{
    Camera* camera = nullptr;
    RenderLoop* loop = nullptr;
    CullResults results;
    std::vector<TwoMaterialRenderer> renderers;
    // Stored in the order node 0 slot 0, node 0 slot 1, node 1 slot 0 and so on. The plain loop
    // walks it with a running index and depends on that order.
    std::vector<Orvex::Material*> materials; // two per node, for the plain loop
};

// Builds the scene at the first call and returns the same one afterwards. It needs the classes but
// no OpenGL device, since nothing is drawn.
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
        // Even materials get queue 2000 and odd ones 3000, on either side of the 2500 at which the
        // plain loop splits its lists.
        material->SetCustomRenderQueue(m % 2 == 0 ? 2000 : 3000);
        shared.push_back(material);
    }
    // Sized before the loop because the nodes take the addresses of its elements; growing it
    // meanwhile would leave them dangling.
    fixture->renderers.resize(kVisibleNodes);
    for (int i = 0; i < kVisibleNodes; ++i)
    {
        TwoMaterialRenderer& renderer = fixture->renderers[(size_t)i];
        for (int slot = 0; slot < 2; ++slot)
        {
            // Since i * 2 is even, slot 0 always gets an opaque material and slot 1 a transparent
            // one. Node 9, for example, uses materials 2 and 3. Both lists thus receive 10,000
            // records.
            Orvex::Material* material = shared[(size_t)((i * 2 + slot) % 16)];
            renderer.m_Materials[slot] = PPtr<Orvex::Material>(material);
            fixture->materials.push_back(material);
        }
        VisibleNode node;
        // Node 1234 lands at x = 34 - 50 = -16 and y = 12 - 50 = -38. All nodes share z = 20, in a
        // plane 30 units from the camera's position.
        node.worldMatrix.SetTranslate(Vector3f((float)(i % 100) - 50.0f, (float)(i / 100) - 50.0f, 20.0f));
        node.worldAABB = AABB(node.worldMatrix.GetPosition(), Vector3f(0.5f, 0.5f, 0.5f));
        node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.transformType = 0;
        node.renderer = &renderer;
        node.lodFade = 0.0f;
        node.reachedByOffscreenLights = false;
        fixture->results.nodes.push_back(node);
    }
    // No shader replacement: the lists are built from the materials' own shaders.
    fixture->results.replacementShader = nullptr;
    fixture->results.replacementTag = -1;
    return *fixture;
}

// PrepareFrame runs inside the loop because the lists are rebuilt from a fresh frame each time; it
// is the counterpart of the two clear calls in the plain loop.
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
    // Declared outside the timed loop, so that clearing keeps the capacity and later iterations
    // append without reallocating.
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
            // Only the third row of the view matrix is multiplied out, as the record needs the
            // view depth and not the other two coordinates.
            const float viewZ =
                view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
            const Vector3f offset = center - context.cameraPosition;
            // The squared distance is negated and no root is taken, which is enough for ordering:
            // an offset of (3, 4, 0) gives -25, and farther objects have smaller values.
            const float distance = -(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
            for (int slot = 0; slot < 2; ++slot)
            {
                // Reads a ready pointer where the engine resolves an instance ID; this is the
                // difference the comparison is meant to show.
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
                // Queue 2000 goes to list 0 and queue 3000 to list 1.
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
    // Draws submesh 0 whatever index is passed, from the buffers that GetDrawFixture fetched
    // beforehand. The caller must have set the object matrix first, as DrawOneByOne does.
    void Render(int, const ChannelAssigns& channels) override
    {
        const DrawBuffersRange range = m_Mesh->GetSubMeshDrawBuffersRange(0, false);
        GetGfxDevice().DrawBuffers(m_Buffers.indexBuffer, m_Buffers.vertexStreams, m_Buffers.vertexStreamCount,
                                   &range, 1, m_Buffers.vertexDecl, channels);
    }
    // Lets the batch renderer merge this object with others; the whole batched side depends on it.
    bool AllowsBatching() const override { return true; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override
    {
        RenderMultipleMeshes(data, channels);
    }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    // No materials are reported, since the draws here are issued directly and no pass is chosen
    // from a renderer's material.
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
    Mesh* GetMeshForRendering() const override { return m_Mesh; }

    Mesh* m_Mesh = nullptr;
    // Filled once with the position channel only. The fetch has to use the same channel mask as
    // the mesh and the same bindings as DrawFixture::channels.
    MeshBuffers m_Buffers;
};

// One set of renderers and one channel binding, shared by the batched, one-by-one, pretransformed
// and RawGL variants, so that they all draw the same geometry.
struct DrawFixture
{
    std::vector<BoxRenderer*> renderers;
    ChannelAssigns channels;
};

// The device is created before any mesh, because fetching the mesh buffers below goes through it.
// As with the other fixtures, the result is built once and kept until the process ends.
DrawFixture& GetDrawFixture()
{
    static DrawFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    EnsureGLDevice();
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
        // Four corners for each of six faces. Vertex 6 is corner 2 of face 1 and becomes (0,
        // 0.001, 0.001). The faces are six stacked squares a thousandth of a unit wide, so hardly
        // any pixels are filled and the cost of the calls dominates.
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
        // The literal has to remain the class ID of Mesh, because the result is cast without a
        // check.
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kObjectCreationNormal));
        mesh->ResizeVertices(24, channels);
        mesh->SetVertexData(vertices.data(), mesh->GetVertexData().GetStream(0).stride, 24, 0, 0);
        mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        BoxRenderer* renderer = new BoxRenderer();
        renderer->m_Mesh = mesh;
        mesh->GetMeshBuffers(renderer->m_Buffers, channels);
        // Steps of 0.04 from -1 keep the meshes within -1..1: the last one, 1999, is at (0.96,
        // 0.56). Each has its own matrix, so the batcher really has to transform its vertices.
        renderer->m_TransformInfo.worldMatrix.SetTranslate(
            Vector3f((float)(m % 50) * 0.04f - 1.0f, (float)(m / 50) * 0.04f - 1.0f, 0.0f));
        renderer->m_TransformInfo.transformType = 0;
        fixture->renderers.push_back(renderer);
    }
    return *fixture;
}

// Adds the renderers in turn with the same subset and the same channel pointer, which leaves
// nothing to split a batch for between neighbours. The flush must come before glFinish, since
// batches still pending would otherwise escape the wait.
void DrawThroughTheBatchRenderer(DrawFixture& f)
{
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    for (BoxRenderer* renderer : f.renderers)
        batch.Add(*renderer, renderer->GetTransformInfo(), 0, &f.channels);
    batch.Flush();
    // Waits until the driver has done the work. Without it the timing would cover only the queuing
    // of commands, and the rest would fall into a later iteration.
    glFinish();
}

// The unbatched reference: one matrix set-up and one draw for each of the 2,000 meshes, with a
// single wait at the end, like the batched side.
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
    // One untimed pass first, so that buffers created on first use do not count. The other
    // variants of this family do the same.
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

// The driver's share of the batched side (PretransformedBatches.h): over OneByOne, the lowest ratio
// the batch renderer can reach on this driver.
PretransformedBatches& GetPretransformedDraws(DrawFixture& f)
{
    static PretransformedBatches* draws = nullptr;
    if (draws != nullptr)
        return *draws;
    draws = new PretransformedBatches;
    std::vector<Mesh*> meshes;
    std::vector<Matrix4x4f> matrices;
    for (BoxRenderer* renderer : f.renderers)
    {
        meshes.push_back(renderer->m_Mesh);
        matrices.push_back(renderer->GetTransformInfo().worldMatrix);
    }
    // The mask and the 12-byte stride both say positions alone, matching how the fixture's meshes
    // were made.
    MakePretransformedBatches(*draws, meshes, matrices, 1u << kShaderChannelVertex, sizeof(Vector3f));
    return *draws;
}

void DrawPretransformed(DrawFixture& f, const PretransformedBatches& draws)
{
    // The vertex declaration of the first renderer serves for all, because the meshes were created
    // with the same channels.
    DrawPretransformedBatches(draws, f.renderers[0]->m_Buffers.vertexDecl, f.channels);
    glFinish();
}

void BM_BatchedDrawsPretransformed(benchmark::State& state)
{
    DrawFixture& f = GetDrawFixture();
    const PretransformedBatches& draws = GetPretransformedDraws(f);
    DrawPretransformed(f, draws);
    for (auto _ : state)
        DrawPretransformed(f, draws);
    state.SetItemsProcessed(state.iterations() * kBatchedMeshes);
}
BENCHMARK(BM_BatchedDrawsPretransformed)->Name("BatchedDraws/Pretransformed")->Unit(benchmark::kMicrosecond);

// The fair peer: the same pretransformed batches drawn by plain OpenGL calls from system memory.
void BM_BatchedDrawsRawGL(benchmark::State& state)
{
    DrawFixture& f = GetDrawFixture();
    const PretransformedBatches& draws = GetPretransformedDraws(f);
    DrawPretransformedBatchesRawGL(draws, false);
    glFinish();
    for (auto _ : state)
    {
        DrawPretransformedBatchesRawGL(draws, false);
        glFinish();
    }
    // Plain OpenGL calls change state that the device keeps a cached copy of. The cache is dropped
    // so that later engine draws set their state again and do not skip calls on stale knowledge.
    GetGfxDevice().InvalidateState();
    state.SetItemsProcessed(state.iterations() * kBatchedMeshes);
}
BENCHMARK(BM_BatchedDrawsRawGL)->Name("BatchedDraws/RawGL")->Unit(benchmark::kMicrosecond);
const int kLitMeshes = 500;
// Equal to the pixel light count set in GetForwardFixture, so that each point light gets its own
// additive pass.
const int kPointLights = 4;

// The programs of both sides: a base pass (main light, SH, four vertex lights) and an additive
// pass (one light through its attenuation texture).
const char kForwardBaseGlsl[] =
    "#version 120\n"
    "varying vec3 n;\nvarying vec3 wp;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " wp = (_Object2World * gl_Vertex).xyz; n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _WorldSpaceLightPos0; uniform vec4 _LightColor0;\n"
    "uniform vec4 orvex_SHAr; uniform vec4 orvex_SHAg; uniform vec4 orvex_SHAb;\n"
    "uniform vec4 orvex_4LightPosX0; uniform vec4 orvex_4LightPosY0; uniform vec4 orvex_4LightPosZ0;\n"
    "uniform vec4 orvex_4LightAtten0; uniform vec4 orvex_LightColor0;\n"
    "void main() { vec3 N = normalize(n); vec4 N1 = vec4(N, 1.0);\n"
    "  vec3 light = _LightColor0.rgb * max(0.0, dot(N, _WorldSpaceLightPos0.xyz))"
    " + vec3(dot(orvex_SHAr, N1), dot(orvex_SHAg, N1), dot(orvex_SHAb, N1));\n"
    "  vec4 tx = orvex_4LightPosX0 - wp.x; vec4 ty = orvex_4LightPosY0 - wp.y; vec4 tz = orvex_4LightPosZ0 - wp.z;\n"
    "  vec4 lenSq = max(tx * tx + ty * ty + tz * tz, vec4(1e-6));\n"
    "  light += orvex_LightColor0.rgb * (1.0 / (1.0 + lenSq.x * orvex_4LightAtten0.x));\n"
    "  gl_FragColor = vec4(light, 1.0); }\n"
    "#endif\n";
// The squared length of the light-space position is the lookup coordinate itself, which saves a
// square root. Multiplying wp by the light position's w lets one expression serve both kinds: w =
// 0 leaves a direction, w = 1 gives the vector from the surface to the light. The alpha written is
// 0, so additive blending leaves the target's alpha as it was.
const char kForwardAddGlsl[] =
    "#version 120\n"
    "varying vec3 n;\nvarying vec3 wp;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " wp = (_Object2World * gl_Vertex).xyz; n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _WorldSpaceLightPos0; uniform vec4 _LightColor0; uniform mat4 _LightMatrix0;\n"
    "uniform sampler2D _LightTexture0;\n"
    "void main() { vec3 lc = (_LightMatrix0 * vec4(wp, 1.0)).xyz;"
    " float atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;\n"
    "  vec3 L = normalize(_WorldSpaceLightPos0.xyz - wp * _WorldSpaceLightPos0.w);\n"
    "  gl_FragColor = vec4(_LightColor0.rgb * atten * max(0.0, dot(normalize(n), L)), 0.0); }\n"
    "#endif\n";

// Embeds the two GLSL texts unchanged, so the engine and the hand-made frame run the same
// programs. The additive pass turns depth writes off and adds to the target, which
// RenderForwardFrameByHand repeats with glDepthMask and glBlendFunc.
std::string ForwardShaderText()
{
    return std::string("Shader \"Bench/Forward Lit\" { SubShader {\n"
                       " Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { \"!!GLSL") +
           kForwardBaseGlsl +
           "\" } } }\n"
           " Pass { Tags { \"LightMode\"=\"ForwardAdd\" } ZWrite Off Blend One One Program \"vp\" { SubProgram { "
           "\"!!GLSL" +
           kForwardAddGlsl + "\" } } }\n} }";
}


// The light attenuation lookup by hand: 1024 texels over the squared distance / range squared,
// the last kept beyond the range, as the engine's.
GLuint MakeAttenuationByHand()
{
    std::vector<unsigned char> lookup(1024);
    // Entry x stands for squared distance over squared range of x / 1024, so entry 512 is at half
    // the squared range, about 0.71 of the range itself. Adding 0.5 rounds to the nearest byte.
    for (int x = 0; x < 1024; ++x)
        lookup[(size_t)x] = (unsigned char)(Light::AttenuateNormalized((float)x / 1024.0f) * 255.0f + 0.5f);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 1024, 1, 0, GL_ALPHA, GL_UNSIGNED_BYTE, lookup.data());
    // The default minification filter expects mipmaps. Only level 0 exists, so without this call
    // the texture would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Coordinates above 1, beyond the light's range, read the last texel; repeating would light
    // distant surfaces again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Makes an engine object of the type's own class ID, which is what makes the downcast valid. The
// callers do not delete the result; the scenes last as long as the process.
template <class T> T& ProduceObject()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

// Keeps the engine's camera beside everything the hand-made frame needs. The matrices and light
// positions are recorded while the scene is built, so both sides draw the same objects.
struct ForwardFixture
{
    Camera* camera = nullptr;
    std::vector<Matrix4x4f> worlds;
    std::vector<Vector3f> lightPositions;
    // The hand-made side.
    GLuint base = 0, add = 0, vertexBuffer = 0, indexBuffer = 0, attenuation = 0;
    // A location of -1 is what OpenGL reports for a uniform the linker removed, and setting it is
    // silently ignored, so the frame code need not test for it.
    GLint baseWorld = -1, baseLightPos = -1, baseLightColor = -1, baseSH[3] = {-1, -1, -1}, base4Light[4] = {},
          baseVertexColor = -1;
    GLint addWorld = -1, addLightPos = -1, addLightColor = -1, addLightMatrix = -1, addTexture = -1;
    Matrix4x4f viewProjection;
};

// Creates a light and applies its settings in a fixed order: Reset first, because it would undo
// the setters, then the values, then AwakeFromLoad and TransformChanged so that the light takes up
// both settings and position. The reference returned lets callers chain the culling mask.
Light& NewBenchLight(int type, const Vector3f& position, const Quaternionf& rotation, float intensity, float range)
{
    Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
    Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
    transform.SetLocalPosition(position);
    transform.SetLocalRotation(rotation);
    // Component 0 is the Transform and 1 the Light, following the order of the names given to
    // CreateGameObject.
    Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
    light.Reset();
    light.SetType(type);
    light.SetIntensity(intensity);
    light.SetRange(range);
    light.AwakeFromLoad(kAwakeFromLoadDefault);
    light.TransformChanged();
    return light;
}

// Sets up the device, the classes, the scene settings and the peer's OpenGL objects. The
// vertex-lit and deferred fixtures call it first and rely on those shared parts, so its render and
// quality settings apply to their frames too.
ForwardFixture& GetForwardFixture()
{
    static ForwardFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    EnsureGLDevice();
    RegisterClasses();
    InstallVertexUtilities();
    Glintwork::InstallShaderDeviceHooks();
    // EnsureShaderRuntime makes the same test, so the shared context is created once whichever
    // fixture runs first.
    if (Glintwork::g_SharedPassContext == nullptr)
        Glintwork::ShaderPassContextStaticInitialize();
    Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
    builtintex::GenerateBuiltinTextures();
    // The camera has no target texture and fills the window, so this rectangle is what must match
    // the 16 x 16 viewport set by hand. So small a picture keeps pixel work low against the cost
    // of the draws.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 16.0f, 16.0f));
    fixture = new ForwardFixture;

    RenderSettings& settings = ProduceObject<RenderSettings>();
    settings.Reset();
    settings.SetAmbientMode(RenderSettings::kAmbientFlat);
    // The flat ambient of 0.2 returns in the hand-made frame as the constant 0.2 in the last
    // component of the three SH vectors.
    settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    settings.UpdateFinalAmbientProbe();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
    QualitySettings& quality = ProduceObject<QualitySettings>();
    quality.Reset();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
    // Four pixel lights beside the sun let all four point lights be drawn as additive passes. A
    // lower number would move some of them out of those passes, and the peer would then draw more
    // than the engine.
    quality.SetPixelLightCount(4);

    // Looking down on a 25 x 20 grid of small up-facing squares.
    Orvex::GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Transform& cameraTransform = static_cast<Transform&>(cameraObject.GetComponentAtIndex(0));
    cameraTransform.SetLocalPosition(Vector3f(0.0f, 10.0f, 0.0f));
    // A quarter turn about the x axis, since 0.7071 is both the sine and the cosine of 45 degrees,
    // half the angle. It points the camera straight down.
    cameraTransform.SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    Camera& camera = static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    camera.SetOrthographic(true);
    // Half the height of the view. The hand-made projection repeats it as -5 to 5 in both
    // directions, which fits because the viewport is square.
    camera.SetOrthographicSize(5.0f);
    camera.SetFar(30.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    fixture->camera = &camera;

    // A square of side 0.3 in the ground plane. With a spacing of 0.4 between meshes, neighbours
    // do not overlap and no mesh hides another.
    const float positions[4][3] = {{-0.15f, 0, -0.15f}, {-0.15f, 0, 0.15f}, {0.15f, 0, 0.15f}, {0.15f, 0, -0.15f}};
    Mesh& mesh = ProduceObject<Mesh>();
    Vector3f vertices[4], normals[4];
    for (int v = 0; v < 4; ++v)
    {
        vertices[v] = Vector3f(positions[v][0], positions[v][1], positions[v][2]);
        normals[v] = Vector3f(0.0f, 1.0f, 0.0f);
    }
    mesh.SetVertices(vertices, 4);
    mesh.SetNormals(normals, 4);
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    Shader& shader = ProduceObject<Shader>();
    // Failing here stops the run, because a frame without the intended shader would still be timed
    // and give a meaningless figure.
    if (!shader.SetScript(ForwardShaderText()))
        abort();
    Orvex::Material& material = ProduceObject<Orvex::Material>();
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    for (int i = 0; i < kLitMeshes; ++i)
    {
        Orvex::GameObject& go = CreateGameObject("Lit", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // Mesh 0 is at (-4.8, 0, -3.8) and mesh 499 at (4.8, 0, 3.8), so the grid is centred under
        // the camera and inside its view of 10 x 10 units.
        const Vector3f at((float)(i % 25) * 0.4f - 4.8f, 0.0f, (float)(i / 25) * 0.4f - 3.8f);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(at);
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        // The slot has to exist before a material can be put in it.
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        Matrix4x4f world;
        world.SetTranslate(at);
        fixture->worlds.push_back(world);
    }
    // Layers 10 and 11 belong to the vertex-lit and deferred frames' scenes.
    const UInt32 kOwnLayers = ~((1u << 10) | (1u << 11));
    // The scenes of several fixtures live together in one process. The mask is given to the
    // camera, so that it skips the other scenes' meshes, and to the lights, so that they do not
    // light them.
    camera.SetCullingMask(kOwnLayers);
    NewBenchLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0.4242641f, 0.5656854f, 0.0f, 0.70710677f), 1.0f,
                  10.0f)
        .SetCullingMask(kOwnLayers);
    for (int l = 0; l < kPointLights; ++l)
    {
        // The lights stand at the corners (-2, -2), (2, -2), (-2, 2) and (2, 2), one unit above
        // the ground. The farthest mesh is about 9 units from a light, well within the range of
        // 30, so every light reaches every mesh.
        const Vector3f at(l % 2 == 0 ? -2.0f : 2.0f, 1.0f, l < 2 ? -2.0f : 2.0f);
        NewBenchLight(kLightPoint, at, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0.5f, 30.0f).SetCullingMask(kOwnLayers);
        fixture->lightPositions.push_back(at);
    }
    // An untimed first frame, so that work done only once is over before either benchmark starts
    // its loop.
    camera.Render();

    // The peer's programs, mesh and attenuation lookup.
    fixture->base = CompileGlslByHand(kForwardBaseGlsl);
    fixture->add = CompileGlslByHand(kForwardAddGlsl);
    const GLuint base = fixture->base, add = fixture->add;
    fixture->baseWorld = glGetUniformLocation(base, "_Object2World");
    fixture->baseLightPos = glGetUniformLocation(base, "_WorldSpaceLightPos0");
    fixture->baseLightColor = glGetUniformLocation(base, "_LightColor0");
    const char* shNames[3] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb"};
    for (int c = 0; c < 3; ++c)
        fixture->baseSH[c] = glGetUniformLocation(base, shNames[c]);
    const char* fourNames[4] = {"orvex_4LightPosX0", "orvex_4LightPosY0", "orvex_4LightPosZ0", "orvex_4LightAtten0"};
    for (int c = 0; c < 4; ++c)
        fixture->base4Light[c] = glGetUniformLocation(base, fourNames[c]);
    fixture->baseVertexColor = glGetUniformLocation(base, "orvex_LightColor0");
    fixture->addWorld = glGetUniformLocation(add, "_Object2World");
    fixture->addLightPos = glGetUniformLocation(add, "_WorldSpaceLightPos0");
    fixture->addLightColor = glGetUniformLocation(add, "_LightColor0");
    fixture->addLightMatrix = glGetUniformLocation(add, "_LightMatrix0");
    fixture->addTexture = glGetUniformLocation(add, "_LightTexture0");
    // Six floats per vertex, position then normal. This fixes the stride of 24 bytes and the
    // normal's offset of 12 used by the pointer calls in RenderForwardFrameByHand.
    float interleaved[4 * 6];
    for (int v = 0; v < 4; ++v)
    {
        for (int c = 0; c < 3; ++c)
            interleaved[v * 6 + c] = positions[v][c];
        interleaved[v * 6 + 3] = 0.0f;
        interleaved[v * 6 + 4] = 1.0f;
        interleaved[v * 6 + 5] = 0.0f;
    }
    const GLushort shortIndices[6] = {0, 1, 2, 0, 2, 3};
    glGenBuffers(1, &fixture->vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, fixture->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(interleaved), interleaved, GL_STATIC_DRAW);
    glGenBuffers(1, &fixture->indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fixture->indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(shortIndices), shortIndices, GL_STATIC_DRAW);
    // Left unbound so that later calls taking client-memory pointers are not read as offsets into
    // these buffers.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    fixture->attenuation = MakeAttenuationByHand();
    Matrix4x4f projection;
    projection.SetOrtho(-5.0f, 5.0f, -5.0f, 5.0f, 0.3f, 30.0f);
    Matrix4x4f view = camera.GetWorldToCameraMatrix();
    // Multiplied once here, which leaves the hand-made frame one matrix product per mesh.
    fixture->viewProjection = projection * view;
    return *fixture;
}

// The engine's frame without the engine: one clear, then for each mesh a base draw followed by
// four additive draws. That is 2,500 draw calls for 500 meshes, in the same per-object order, with
// the state changes between base and additive passes included.
void RenderForwardFrameByHand(ForwardFixture& f)
{
    glViewport(0, 0, 16, 16);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // glClear obeys the depth mask, so writes must be on for the depth buffer to be cleared.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The additive draws repeat the base draw's geometry at the same depth, so equality has to
    // pass; GL_LESS would reject them all.
    glDepthFunc(GL_LEQUAL);
    glBindBuffer(GL_ARRAY_BUFFER, f.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.indexBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 24, (const void*)0);
    glNormalPointer(GL_FLOAT, 24, (const void*)12);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection stays the identity and the modelview matrix carries the whole product. The
    // program reads only gl_ModelViewProjectionMatrix and gets its world-space values from
    // _Object2World, so it sees no difference.
    glMatrixMode(GL_MODELVIEW);
    for (const Matrix4x4f& world : f.worlds)
    {
        const Matrix4x4f mvp = f.viewProjection * world;
        glLoadMatrixf(mvp.GetPtr());
        // The base pass: the sun, SH and the vertex-light slots.
        glDisable(GL_BLEND);
        // Switched back on for each mesh, because the additive passes of the previous one turned
        // depth writes off.
        glDepthMask(GL_TRUE);
        glUseProgram(f.base);
        glUniformMatrix4fv(f.baseWorld, 1, GL_FALSE, world.GetPtr());
        glUniform4f(f.baseLightPos, -0.6f, 0.8f, 0.0f, 0.0f);
        glUniform4f(f.baseLightColor, 1.0f, 1.0f, 1.0f, 1.0f);
        for (int c = 0; c < 3; ++c)
            glUniform4f(f.baseSH[c], 0.0f, 0.0f, 0.0f, 0.2f);
        for (int c = 0; c < 3; ++c)
            glUniform4f(f.base4Light[c], 0.0f, 0.0f, 0.0f, 0.0f);
        glUniform4f(f.base4Light[3], 1.0f, 1.0f, 1.0f, 1.0f);
        // A black colour cancels the vertex-light term, but the shader still computes it, so the
        // fragment cost is that of the full program.
        glUniform4f(f.baseVertexColor, 0.0f, 0.0f, 0.0f, 0.0f);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, (const void*)0);
        // One additive pass per point light, within its rectangle.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDepthMask(GL_FALSE);
        glUseProgram(f.add);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, f.attenuation);
        glUniform1i(f.addTexture, 0);
        glUniformMatrix4fv(f.addWorld, 1, GL_FALSE, world.GetPtr());
        for (const Vector3f& light : f.lightPositions)
        {
            Matrix4x4f lightMatrix;
            lightMatrix.SetTranslate(Vector3f(-light.x / 30.0f, -light.y / 30.0f, -light.z / 30.0f));
            glEnable(GL_SCISSOR_TEST);
            // The rectangle is the whole viewport and cuts nothing off. What it contributes is the
            // cost of setting a scissor for each light.
            glScissor(0, 0, 16, 16);
            glUniform4f(f.addLightPos, light.x, light.y, light.z, 1.0f);
            glUniform4f(f.addLightColor, 0.5f, 0.5f, 0.5f, 1.0f);
            glUniformMatrix4fv(f.addLightMatrix, 1, GL_FALSE, lightMatrix.GetPtr());
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, (const void*)0);
            glDisable(GL_SCISSOR_TEST);
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFinish();
}

// No extra warm-up is needed, as the fixture has already rendered one frame. Rendering covers
// culling and light sorting as well as the draws, and glFinish puts the driver's work inside the
// iteration.
void BM_ForwardFrameOrvex(benchmark::State& state)
{
    ForwardFixture& f = GetForwardFixture();
    for (auto _ : state)
    {
        f.camera->Render();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kLitMeshes);
}
BENCHMARK(BM_ForwardFrameOrvex)->Name("ForwardFrame/Orvex")->Unit(benchmark::kMicrosecond);

void BM_ForwardFrameRawGL(benchmark::State& state)
{
    ForwardFixture& f = GetForwardFixture();
    // The engine's device caches state it set; the peer leaves nothing it changed behind.
    RenderForwardFrameByHand(f);
    for (auto _ : state)
        RenderForwardFrameByHand(f);
    state.SetItemsProcessed(state.iterations() * kLitMeshes);
}
BENCHMARK(BM_ForwardFrameRawGL)->Name("ForwardFrame/RawGL")->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Command buffers and image effects

const int kReplayVectors = 1000;
const int kReplayDraws = 100;
const int kEffectSide = 256;

// The shader and device side both benchmarks need, set up once.
void EnsureShaderRuntime()
{
    static bool ready = false;
    if (ready)
        return;
    // Set before the work, so the function runs once. The steps it shares with GetForwardFixture
    // are guarded themselves or are repeated there.
    ready = true;
    EnsureGLDevice();
    RegisterClasses();
    Glintwork::InstallShaderDeviceHooks();
    if (Glintwork::g_SharedPassContext == nullptr)
        Glintwork::ShaderPassContextStaticInitialize();
    Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
    // Created only if absent, since GetDeferredFixture makes the same check and may have come
    // first.
    if (GetRenderBufferManagerPtr() == nullptr)
        RenderBufferManager::InitRenderBufferManager();
}

// Holds the recorded commands and, beside them, the same names, matrices, mesh and material for
// issuing the calls directly.
struct ReplayFixture
{
    RenderingCommandBuffer* buffer = nullptr;
    Mesh* mesh = nullptr;
    Orvex::Material* material = nullptr;
    Glintwork::FastPropertyName names[16];
    Matrix4x4f matrices[kReplayDraws];
};

ReplayFixture& GetReplayFixture()
{
    static ReplayFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    EnsureShaderRuntime();
    fixture = new ReplayFixture;
    Mesh& mesh = ProduceObject<Mesh>();
    const Vector3f positions[4] = {Vector3f(-0.01f, -0.01f, 0), Vector3f(-0.01f, 0.01f, 0),
                                   Vector3f(0.01f, 0.01f, 0), Vector3f(0.01f, -0.01f, 0)};
    mesh.SetVertices(positions, 4);
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    Shader& shader = ProduceObject<Shader>();
    shader.SetScript("Shader \"Bench/Unlit\" { SubShader { Pass { Color (1,1,1,1) } } }");
    Orvex::Material& material = ProduceObject<Orvex::Material>();
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    fixture->mesh = &mesh;
    fixture->material = &material;
    // The names are turned into property indices here, so that neither side spends time on strings
    // in the loop.
    for (int n = 0; n < 16; ++n)
        fixture->names[n].Init(("_BenchVector" + std::to_string(n)).c_str());
    fixture->buffer = new RenderingCommandBuffer();
    // A thousand sets cycle through 16 names, so the same entries are overwritten about 62 times
    // each and the sheet stays small. The first component changes with i, which keeps the values
    // from being all alike.
    for (int i = 0; i < kReplayVectors; ++i)
        fixture->buffer->AddSetGlobalVector(fixture->names[i % 16].index, Vector4f((float)i, 1, 2, 3));
    for (int d = 0; d < kReplayDraws; ++d)
    {
        // Ten draws to a row with a step of 0.1: draw 37 is at (0.2, -0.2).
        fixture->matrices[d].SetTranslate(Vector3f((float)(d % 10) * 0.1f - 0.5f, (float)(d / 10) * 0.1f - 0.5f, 0));
        // The command stores instance IDs, so the replay has to find the mesh and material again,
        // while ReplayDirectly already holds pointers. That lookup is part of the allowed factor.
        fixture->buffer->AddDrawMesh(fixture->matrices[d], mesh.GetInstanceID(), material.GetInstanceID(), 0, 0,
                                     nullptr);
    }
    return *fixture;
}

// Issues what the buffer recorded, in the same order: first all the vectors, then the draws. It
// writes to the same shared context, so both sides leave the same property values behind.
void ReplayDirectly(ReplayFixture& f)
{
    Glintwork::ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    for (int i = 0; i < kReplayVectors; ++i)
        context.m_Properties.SetVector(f.names[i % 16], Vector4f((float)i, 1, 2, 3));
    for (int d = 0; d < kReplayDraws; ++d)
    {
        // A new, empty block for each draw stands for the command's null property block.
        MaterialPropertyBlock block;
        SetupObjectMatrix(f.matrices[d], 1);
        // SetPass returns the channels the pass needs, or null when it cannot be used; in that
        // case the draw is left out.
        if (const ChannelAssigns* channels = f.material->SetPass(0, context, 0, true))
        {
            device.SetMaterialProperties(block);
            DrawUtil::DrawMeshRaw(*channels, *f.mesh, 0, 0);
        }
    }
    glFinish();
}

void BM_CommandBufferReplayOrvex(benchmark::State& state)
{
    ReplayFixture& f = GetReplayFixture();
    // Replays once untimed. The buffer is not consumed by execution, which is what allows the loop
    // to run it again and again.
    f.buffer->ExecuteCommandBuffer(*Glintwork::g_SharedPassContext);
    for (auto _ : state)
    {
        f.buffer->ExecuteCommandBuffer(*Glintwork::g_SharedPassContext);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * (kReplayVectors + kReplayDraws));
}
BENCHMARK(BM_CommandBufferReplayOrvex)->Name("CommandBufferReplay/Orvex")->Unit(benchmark::kMicrosecond);

void BM_CommandBufferReplayDirectCalls(benchmark::State& state)
{
    ReplayFixture& f = GetReplayFixture();
    ReplayDirectly(f);
    for (auto _ : state)
        ReplayDirectly(f);
    state.SetItemsProcessed(state.iterations() * (kReplayVectors + kReplayDraws));
}
BENCHMARK(BM_CommandBufferReplayDirectCalls)->Name("CommandBufferReplay/DirectCalls")->Unit(benchmark::kMicrosecond);

const char kInvertGlsl[] = "#version 120\n"
                           "varying vec2 uv;\n"
                           "#ifdef VERTEX\n"
                           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "uniform sampler2D _MainTex;\n"
                           "void main() { gl_FragColor = vec4(1.0 - texture2D(_MainTex, uv).rgb, 1.0); }\n"
                           "#endif\n";

struct EffectFixture
{
    Camera* camera = nullptr;
    // The hand-made side: the scene, the spare and the target.
    GLuint textures[3] = {}, framebuffers[3] = {}, depth = 0, program = 0;
};
// Global because the effect callback receives only the component and the two textures. It must be
// set before the camera renders, which GetEffectFixture sees to.
Orvex::Material* s_BenchInvert = nullptr;

// Called by the camera once for each registered filter. The arguments arrive as plain Objects, and
// the casts rely on the camera passing render textures.
void BenchInvertEffect(Orvex::Component*, Object* source, Object* destination)
{
    ImageFilters::Blit(static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination), s_BenchInvert,
                       0, true);
}

// Builds a camera that draws no objects, with three filters, and the three framebuffers the peer
// moves the picture between.
EffectFixture& GetEffectFixture()
{
    static EffectFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    EnsureShaderRuntime();
    fixture = new EffectFixture;
    Shader& shader = ProduceObject<Shader>();
    shader.SetScript(std::string("Shader \"Bench/Invert\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
                                 " SubShader { Pass { ZTest Always Cull Off ZWrite Off Program \"vp\" { SubProgram { "
                                 "\"!!GLSL") +
                     kInvertGlsl + "\" } } } } }");
    s_BenchInvert = &ProduceObject<Orvex::Material>();
    s_BenchInvert->SetShaderPPtr(PPtr<Shader>(&shader));
    RenderTexture& target = ProduceObject<RenderTexture>();
    target.SetWidth(kEffectSide);
    target.SetHeight(kEffectSide);
    target.Create();
    Orvex::GameObject& go = CreateGameObject("Effect Camera", "Transform", "Camera", nullptr);
    Camera& camera = static_cast<Camera&>(go.GetComponentAtIndex(1));
    camera.SetClearFlags(Camera::kSolidColor);
    // An empty mask leaves only the clear and the effects to be measured.
    camera.SetCullingMask(0);
    camera.SetTargetTexture(&target);
    for (int i = 0; i < 3; ++i)
        camera.AddImageFilter(ImageFilter{&camera, BenchInvertEffect, false, false});
    fixture->camera = &camera;

    glGenTextures(3, fixture->textures);
    glGenFramebuffers(3, fixture->framebuffers);
    glGenRenderbuffers(1, &fixture->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, fixture->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kEffectSide, kEffectSide);
    for (int i = 0; i < 3; ++i)
    {
        glBindTexture(GL_TEXTURE_2D, fixture->textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kEffectSide, kEffectSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, fixture->framebuffers[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fixture->textures[i], 0);
        if (i == 0)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fixture->depth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    fixture->program = CompileGlslByHand(kInvertGlsl);
    return *fixture;
}

// Clears the scene framebuffer and runs the three passes over it, then restores the matrices, the
// depth state and the bindings it touched, so that it can be called repeatedly.
void RunEffectChainByHand(EffectFixture& f)
{
    glBindFramebuffer(GL_FRAMEBUFFER, f.framebuffers[0]);
    glViewport(0, 0, kEffectSide, kEffectSide);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    // The depth part of the clear needs depth writes enabled. The end of this function turns them
    // back on, so a repeated call finds them so.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // These three settings are the counterparts of ZTest Always, ZWrite Off and Cull Off in the
    // engine's shader.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps the unit square to the whole viewport; the quad's depth of 0.1 lies inside the range -1
    // to 100.
    glOrtho(0, 1, 0, 1, -1, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glUseProgram(f.program);
    glUniform1i(glGetUniformLocation(f.program, "_MainTex"), 0);
    // Each pair is source and destination: scene to spare, spare to scene, scene to target. A
    // texture is thus not read while it is being drawn into, and the last result ends in
    // framebuffer 2.
    const int passes[3][2] = {{0, 1}, {1, 0}, {0, 2}};
    for (const auto& pass : passes)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, f.framebuffers[pass[1]]);
        glBindTexture(GL_TEXTURE_2D, f.textures[pass[0]]);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(0, 0, 0.1f);
        glTexCoord2f(0, 1);
        glVertex3f(0, 1, 0.1f);
        glTexCoord2f(1, 1);
        glVertex3f(1, 1, 0.1f);
        glTexCoord2f(1, 0);
        glVertex3f(1, 0, 0.1f);
        glEnd();
    }
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
}

void BM_ImageEffectChainOrvex(benchmark::State& state)
{
    EffectFixture& f = GetEffectFixture();
    f.camera->Render();
    glFinish();
    for (auto _ : state)
    {
        f.camera->Render();
        glFinish();
    }
    // Items are effects, three per frame, so the rate reads as passes per second.
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_ImageEffectChainOrvex)->Name("ImageEffectChain/Orvex")->Unit(benchmark::kMicrosecond);

void BM_ImageEffectChainRawGL(benchmark::State& state)
{
    EffectFixture& f = GetEffectFixture();
    // The engine's device caches state it set; the peer leaves nothing it changed behind.
    RunEffectChainByHand(f);
    for (auto _ : state)
        RunEffectChainByHand(f);
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_ImageEffectChainRawGL)->Name("ImageEffectChain/RawGL")->Unit(benchmark::kMicrosecond);

// The vertex-lit program of both sides: four fixed-function lights, directional or point.
const char kVertexLitGlsl[] =
    "#version 120\n"
    "varying vec3 n;\nvarying vec3 vp;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " n = gl_NormalMatrix * gl_Normal; vp = (gl_ModelViewMatrix * gl_Vertex).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { vec3 N = normalize(n); vec3 light = 2.0 * gl_LightModel.ambient.rgb;\n"
    "  for (int i = 0; i < 4; ++i) {\n"
    "    vec4 p = gl_LightSource[i].position;\n"
    "    vec3 L = normalize(p.xyz - vp * p.w);\n"
    "    light += gl_LightSource[i].diffuse.rgb * max(0.0, dot(N, L)); }\n"
    "  gl_FragColor = vec4(light, 1.0); }\n"
    "#endif\n";

// The view and projection are kept apart here, unlike in ForwardFixture, because the program
// lights in view space and needs the modelview matrix by itself.
struct VertexLitFixture
{
    Camera* camera = nullptr;
    std::vector<Matrix4x4f> worlds;
    std::vector<Vector3f> lightPositions;
    GLuint program = 0, vertexBuffer = 0, indexBuffer = 0;
    Matrix4x4f view, projection;
};

// Builds a second scene of the same grid on its own layer. It takes the window size and ambient
// settings from GetForwardFixture, which therefore has to run first.
VertexLitFixture& GetVertexLitFixture()
{
    static VertexLitFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    GetForwardFixture(); // the device, the classes and the scene's settings
    fixture = new VertexLitFixture;
    const int kLayer = 10; // apart from the forward frame's scene
    Orvex::GameObject& cameraObject = CreateGameObject("Vertex Lit Camera", "Transform", "Camera", nullptr);
    Transform& cameraTransform = static_cast<Transform&>(cameraObject.GetComponentAtIndex(0));
    cameraTransform.SetLocalPosition(Vector3f(0.0f, 10.0f, 0.0f));
    cameraTransform.SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    Camera& camera = static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    camera.SetFar(30.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetRenderingPath(0);
    camera.SetCullingMask(1u << kLayer);
    fixture->camera = &camera;

    const float positions[4][3] = {{-0.15f, 0, -0.15f}, {-0.15f, 0, 0.15f}, {0.15f, 0, 0.15f}, {0.15f, 0, -0.15f}};
    Mesh& mesh = ProduceObject<Mesh>();
    Vector3f vertices[4], normals[4];
    for (int v = 0; v < 4; ++v)
    {
        vertices[v] = Vector3f(positions[v][0], positions[v][1], positions[v][2]);
        normals[v] = Vector3f(0.0f, 1.0f, 0.0f);
    }
    mesh.SetVertices(vertices, 4);
    mesh.SetNormals(normals, 4);
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    Shader& shader = ProduceObject<Shader>();
    if (!shader.SetScript(std::string("Shader \"Bench/Vertex Lit\" { SubShader {\n"
                                      " Pass { Tags { \"LightMode\"=\"Vertex\" } Program \"vp\" { SubProgram { \"!!GLSL") +
                          kVertexLitGlsl + "\" } } }\n} }"))
        abort();
    Orvex::Material& material = ProduceObject<Orvex::Material>();
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    for (int i = 0; i < kLitMeshes; ++i)
    {
        Orvex::GameObject& go = CreateGameObject("Vertex Lit", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // The layer must agree with the culling masks of this camera and its lights; on another
        // layer the mesh would be neither drawn here nor kept out of the forward frame.
        go.SetLayer(kLayer);
        const Vector3f at((float)(i % 25) * 0.4f - 4.8f, 0.0f, (float)(i / 25) * 0.4f - 3.8f);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(at);
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        Matrix4x4f world;
        world.SetTranslate(at);
        fixture->worlds.push_back(world);
    }
    NewBenchLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0.4242641f, 0.5656854f, 0.0f, 0.70710677f), 1.0f,
                  10.0f)
        .SetCullingMask(1u << kLayer);
    // Three point lights and the sun make four, the number the program's loop reads from
    // gl_LightSource.
    for (int l = 0; l < 3; ++l)
    {
        const Vector3f at(l % 2 == 0 ? -2.0f : 2.0f, 1.0f, l < 2 ? -2.0f : 2.0f);
        NewBenchLight(kLightPoint, at, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0.5f, 30.0f).SetCullingMask(1u << kLayer);
        fixture->lightPositions.push_back(at);
    }
    camera.Render();

    fixture->program = CompileGlslByHand(kVertexLitGlsl);
    float interleaved[4 * 6];
    for (int v = 0; v < 4; ++v)
    {
        for (int c = 0; c < 3; ++c)
            interleaved[v * 6 + c] = positions[v][c];
        interleaved[v * 6 + 3] = 0.0f;
        interleaved[v * 6 + 4] = 1.0f;
        interleaved[v * 6 + 5] = 0.0f;
    }
    const GLushort shortIndices[6] = {0, 1, 2, 0, 2, 3};
    glGenBuffers(1, &fixture->vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, fixture->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(interleaved), interleaved, GL_STATIC_DRAW);
    glGenBuffers(1, &fixture->indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fixture->indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(shortIndices), shortIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    fixture->projection.SetOrtho(-5.0f, 5.0f, -5.0f, 5.0f, 0.3f, 30.0f);
    // Read after the camera has rendered once, so it describes the view that was actually used.
    fixture->view = camera.GetWorldToCameraMatrix();
    return *fixture;
}

// Loads the four lights once, then spends one matrix product, one matrix load and one draw on each
// mesh. There are no uniforms to set, because the program reads its matrices and lights from
// fixed-function state.
void RenderVertexLitFrameByHand(VertexLitFixture& f)
{
    glViewport(0, 0, 16, 16);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(f.projection.GetPtr());
    glMatrixMode(GL_MODELVIEW);
    // The lights in view space, loaded once for the frame as the shared light set is.
    glLoadMatrixf(f.view.GetPtr());
    const float sun[4] = {0.6f, 0.8f, 0.0f, 0.0f}, white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glEnable(GL_LIGHT0);
    // OpenGL multiplies a light position by the modelview matrix at the moment of the call. The
    // view matrix must therefore be current here; the per-mesh matrices loaded later do not move
    // the lights. The w of 0 marks a direction.
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    const float pointColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    for (int l = 0; l < 3; ++l)
    {
        const float at[4] = {l % 2 == 0 ? -2.0f : 2.0f, 1.0f, l < 2 ? -2.0f : 2.0f, 1.0f};
        glEnable(GL_LIGHT1 + l);
        glLightfv(GL_LIGHT1 + l, GL_POSITION, at);
        glLightfv(GL_LIGHT1 + l, GL_DIFFUSE, pointColor);
        // 25 over the squared range of 30. The program does not read the attenuation, so this adds
        // a call to the frame but does not change the picture.
        glLightf(GL_LIGHT1 + l, GL_QUADRATIC_ATTENUATION, 25.0f / 900.0f);
    }
    const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    // The program doubles the ambient value, so 0.1 yields the 0.2 of the scene settings.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glUseProgram(f.program);
    glBindBuffer(GL_ARRAY_BUFFER, f.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.indexBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 24, (const void*)0);
    glNormalPointer(GL_FLOAT, 24, (const void*)12);
    for (const Matrix4x4f& world : f.worlds)
    {
        const Matrix4x4f modelView = f.view * world;
        glLoadMatrixf(modelView.GetPtr());
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, (const void*)0);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    // Lights left enabled would remain part of the context's state for whatever draws next.
    for (int l = 0; l < 4; ++l)
        glDisable(GL_LIGHT0 + l);
    glFinish();
}

void BM_VertexLitFrameOrvex(benchmark::State& state)
{
    VertexLitFixture& f = GetVertexLitFixture();
    for (auto _ : state)
    {
        f.camera->Render();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kLitMeshes);
}
BENCHMARK(BM_VertexLitFrameOrvex)->Name("VertexLitFrame/Orvex")->Unit(benchmark::kMicrosecond);

void BM_VertexLitFrameRawGL(benchmark::State& state)
{
    VertexLitFixture& f = GetVertexLitFixture();
    RenderVertexLitFrameByHand(f);
    for (auto _ : state)
        RenderVertexLitFrameByHand(f);
    state.SetItemsProcessed(state.iterations() * kLitMeshes);
}
BENCHMARK(BM_VertexLitFrameRawGL)->Name("VertexLitFrame/RawGL")->Unit(benchmark::kMicrosecond);

// Placed as 8 x 8 by GetDeferredFixture.
const int kDeferredLights = 64;
const int kDeferredSize = 256;

// The G-buffer pass of both sides: albedo, normal and the ambient part.
const char kGBufferGlsl[] =
    "#version 120\n"
    "varying vec3 n;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 orvex_SHAr;\n"
    "void main() { vec3 N = normalize(n);\n"
    "  gl_FragData[0] = vec4(0.8, 0.8, 0.8, 1.0); gl_FragData[1] = vec4(0.0);\n"
    "  gl_FragData[2] = vec4(N * 0.5 + 0.5, 1.0); gl_FragData[3] = vec4(exp2(-0.8 * orvex_SHAr.www), 1.0); }\n"
    "#endif\n";
// The hand-made light: a point light read back from the depth, normals and albedo.
const char kPointLightGlsl[] =
    "#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D depthTex; uniform sampler2D normalTex; uniform sampler2D albedoTex; uniform sampler2D attenTex;\n"
    "uniform vec4 screen; uniform vec4 lightPos; uniform vec4 lightColor; uniform mat4 invProjection;\n"
    "uniform mat4 cameraToWorld;\n"
    "void main() { vec2 uv = gl_FragCoord.xy / screen.xy;\n"
    "  vec4 eye = invProjection * vec4(uv * 2.0 - 1.0, texture2D(depthTex, uv).r * 2.0 - 1.0, 1.0);\n"
    "  vec3 wpos = (cameraToWorld * vec4(eye.xyz / eye.w, 1.0)).xyz;\n"
    "  vec3 nrm = normalize(texture2D(normalTex, uv).xyz * 2.0 - 1.0);\n"
    "  vec3 toLight = lightPos.xyz - wpos;\n"
    "  float atten = texture2D(attenTex, vec2(dot(toLight, toLight) * lightPos.w)).a;\n"
    "  vec3 lit = texture2D(albedoTex, uv).rgb * lightColor.rgb * 0.5 * max(0.0, dot(nrm, normalize(toLight))) * atten;\n"
    "  gl_FragColor = vec4(exp2(-lit), 1.0); }\n"
    "#endif\n";
// Decodes the light buffer, which holds exp2(-light). In that form multiplying adds light: parts
// of 1 and 2 are stored as 0.5 and 0.25, their product is 0.125, and -log2 of it is 3. The lower
// bound of 1e-6 avoids the logarithm of 0.
const char kFinalGlsl[] =
    "#version 120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D lightBuffer;\n"
    "void main() { gl_FragColor = vec4(-log2(max(texture2D(lightBuffer, uv).rgb, vec3(1e-6))), 1.0); }\n"
    "#endif\n";

// Pairs the engine's camera and target with the hand-made targets, programs and meshes. Since the
// two images are compared, the light range, positions and matrices kept here have to be the ones
// the engine uses.
struct DeferredFixture
{
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    std::vector<Matrix4x4f> worlds;
    std::vector<Vector3f> lightPositions;
    float lightRange = 0.6f;
    // The hand-made side.
    GLuint gbufferProgram = 0, lightProgram = 0, finalProgram = 0;
    // colors: the four G-buffer targets, then the frame's image, which is copied into the
    // camera's target as the engine copies its intermediate target.
    GLuint fbo = 0, colors[5] = {}, depthStencil = 0, depthCopyFbo = 0, depthCopy = 0, targetFbo = 0,
           targetColor = 0;
    GLuint boxVertices = 0, boxIndices = 0, sphereVertices = 0, sphereIndices = 0, attenuation = 0;
    int sphereIndexCount = 0;
    GLint gbufferWorld = -1, gbufferSH = -1;
    // In the order of the names array in GetDeferredFixture: 0 to 3 are the samplers, 4 the screen
    // size, 5 the light position, 6 its colour, 7 the inverse projection and 8 the camera-to-world
    // matrix. RenderDeferredFrameByHand uses the bare indices.
    GLint lightUniforms[9] = {};
    Matrix4x4f view, projection;
};

// Installs the shaders and managers a deferred camera looks up, builds the scene on its own layer,
// and renders once before copying the camera's matrices. The peer's targets follow, with the same
// size as the engine's.
DeferredFixture& GetDeferredFixture()
{
    static DeferredFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    GetForwardFixture(); // the device, the classes and the scene's settings
    fixture = new DeferredFixture;
    gGraphicsCaps.SharedCapsPostInitialize();
    if (GetRenderBufferManagerPtr() == nullptr)
        RenderBufferManager::InitRenderBufferManager();
    const int kLayer = 11; // apart from the other frames' scenes
    GraphicsSettings& graphics = ProduceObject<GraphicsSettings>();
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, &graphics);
    Shader& lights = ProduceObject<Shader>();
    if (!lights.SetScript(DeferredLightsShaderText(false)))
        abort();
    // The light shader has to be in the graphics settings before the camera's first Render below.
    graphics.m_Deferred.m_Shader = PPtr<Shader>(&lights);
    // A deferred camera draws into an intermediate target and copies it into its own.
    ScriptMapper& mapper = ProduceObject<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, &mapper);
    Shader& blit = ProduceObject<Shader>();
    if (!blit.SetScript(kBuiltinBlitCopyShaderText))
        abort();
    // Registered under the name by which the engine asks for its copy shader.
    mapper.AddBuiltinShader("Hidden/BlitCopy", PPtr<Shader>(&blit));

    RenderTexture& target = ProduceObject<RenderTexture>();
    target.SetWidth(kDeferredSize);
    target.SetHeight(kDeferredSize);
    target.SetDepthFormat(kDepthFormat24);
    if (!target.Create())
        abort();
    fixture->target = &target;
    Orvex::GameObject& cameraObject = CreateGameObject("Deferred Camera", "Transform", "Camera", nullptr);
    Transform& cameraTransform = static_cast<Transform&>(cameraObject.GetComponentAtIndex(0));
    cameraTransform.SetLocalPosition(Vector3f(0.0f, 8.0f, 0.0f));
    cameraTransform.SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    Camera& camera = static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    camera.SetFov(60.0f);
    camera.SetFar(30.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetRenderingPath(3);
    camera.SetCullingMask(1u << kLayer);
    camera.SetTargetTexture(&target);
    fixture->camera = &camera;

    const float h = 0.15f;
    Mesh& mesh = ProduceObject<Mesh>();
    const Vector3f vertices[4] = {Vector3f(-h, 0, -h), Vector3f(-h, 0, h), Vector3f(h, 0, h), Vector3f(h, 0, -h)};
    const Vector3f normals[4] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    mesh.SetVertices(vertices, 4);
    mesh.SetNormals(normals, 4);
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    Shader& shader = ProduceObject<Shader>();
    if (!shader.SetScript(std::string("Shader \"Bench/Deferred\" { SubShader {\n"
                                      " Pass { Tags { \"LightMode\"=\"Deferred\" } Program \"vp\" { SubProgram { \"!!GLSL") +
                          kGBufferGlsl + "\" } } }\n} }"))
        abort();
    Orvex::Material& material = ProduceObject<Orvex::Material>();
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    for (int i = 0; i < kLitMeshes; ++i)
    {
        Orvex::GameObject& go = CreateGameObject("Deferred", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        go.SetLayer(kLayer);
        const Vector3f at((float)(i % 25) * 0.4f - 4.8f, 0.0f, (float)(i / 25) * 0.4f - 3.8f);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(at);
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        Matrix4x4f world;
        world.SetTranslate(at);
        fixture->worlds.push_back(world);
    }
    for (int l = 0; l < kDeferredLights; ++l)
    {
        // A grid from (-3.85, -3.5) to (3.85, 3.5), 0.3 above the ground. A sphere of range 0.6 at
        // that height cuts the ground in a circle of radius 0.52, so neighbours 1.0 apart in z
        // just overlap and the blending of lights is exercised.
        const Vector3f at((float)(l % 8) * 1.1f - 3.85f, 0.3f, (float)(l / 8) * 1.0f - 3.5f);
        NewBenchLight(kLightPoint, at, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0.5f, fixture->lightRange)
            .SetCullingMask(1u << kLayer);
        fixture->lightPositions.push_back(at);
    }
    // The matrices are read after this frame, so the hand-made side repeats the exact view that
    // the engine rendered with.
    camera.Render();
    fixture->view = camera.GetWorldToCameraMatrix();
    fixture->projection = camera.GetProjectionMatrix();

    // The hand-made side: the same targets, programs and meshes.
    fixture->gbufferProgram = CompileGlslByHand(kGBufferGlsl);
    fixture->lightProgram = CompileGlslByHand(kPointLightGlsl);
    fixture->finalProgram = CompileGlslByHand(kFinalGlsl);
    fixture->gbufferWorld = glGetUniformLocation(fixture->gbufferProgram, "_Object2World");
    fixture->gbufferSH = glGetUniformLocation(fixture->gbufferProgram, "orvex_SHAr");
    const char* names[9] = {"depthTex", "normalTex", "albedoTex", "attenTex", "screen",
                            "lightPos", "lightColor", "invProjection", "cameraToWorld"};
    for (int u = 0; u < 9; ++u)
        fixture->lightUniforms[u] = glGetUniformLocation(fixture->lightProgram, names[u]);
    glGenFramebuffers(1, &fixture->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fixture->fbo);
    glGenTextures(5, fixture->colors);
    // Five colour attachments on one framebuffer. The final image, number 4, shares it so that its
    // pass can still test the stencil written by the G-buffer pass. Targets 2 and 3, normals and
    // light, have ten bits per channel; the others have eight.
    for (int c = 0; c < 5; ++c)
    {
        glBindTexture(GL_TEXTURE_2D, fixture->colors[c]);
        glTexImage2D(GL_TEXTURE_2D, 0, c == 2 || c == 3 ? GL_RGB10_A2 : GL_RGBA8, kDeferredSize,
                     kDeferredSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Each pixel is read back at its own position, so filtering would only mix neighbours.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + c, GL_TEXTURE_2D, fixture->colors[c], 0);
    }
    glGenRenderbuffers(1, &fixture->depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, fixture->depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kDeferredSize, kDeferredSize);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fixture->depthStencil);
    glGenTextures(1, &fixture->depthCopy);
    glBindTexture(GL_TEXTURE_2D, fixture->depthCopy);
    // The same format as the depth-stencil renderbuffer, because glBlitFramebuffer copies depth
    // only between matching formats. A separate texture is needed since the light pass samples the
    // depth while the original stays attached for testing.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, kDeferredSize, kDeferredSize, 0, GL_DEPTH_STENCIL,
                 GL_UNSIGNED_INT_24_8, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenTextures(1, &fixture->targetColor);
    glBindTexture(GL_TEXTURE_2D, fixture->targetColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kDeferredSize, kDeferredSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glGenFramebuffers(1, &fixture->targetFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fixture->targetFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fixture->targetColor, 0);
    glGenFramebuffers(1, &fixture->depthCopyFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fixture->depthCopyFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, fixture->depthCopy, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);

    // A flat upward-facing square, in spite of its name: four vertices of position and normal,
    // built from the engine mesh's own vertices.
    float box[4 * 6];
    for (int v = 0; v < 4; ++v)
    {
        box[v * 6 + 0] = vertices[v].x;
        box[v * 6 + 1] = vertices[v].y;
        box[v * 6 + 2] = vertices[v].z;
        box[v * 6 + 3] = 0.0f;
        box[v * 6 + 4] = 1.0f;
        box[v * 6 + 5] = 0.0f;
    }
    const GLushort boxIndices[6] = {0, 1, 2, 0, 2, 3};
    glGenBuffers(1, &fixture->boxVertices);
    glBindBuffer(GL_ARRAY_BUFFER, fixture->boxVertices);
    glBufferData(GL_ARRAY_BUFFER, sizeof(box), box, GL_STATIC_DRAW);
    glGenBuffers(1, &fixture->boxIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fixture->boxIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(boxIndices), boxIndices, GL_STATIC_DRAW);
    // The engine's own light volume.
    Mesh* sphere = MakeLightMesh(kLightMeshIcosahedron);
    if (sphere == nullptr)
        abort();
    std::vector<Vector3f> sphereVertices(sphere->GetVertexCount());
    sphere->ExtractVertexArray(sphereVertices.data());
    std::vector<UInt32> sphereIndices32;
    sphere->GetIndices(sphereIndices32, 0);
    // Narrowed to 16 bits to suit GL_UNSIGNED_SHORT, which holds as long as the mesh has no more
    // than 65,536 vertices.
    std::vector<GLushort> sphereIndices(sphereIndices32.begin(), sphereIndices32.end());
    fixture->sphereIndexCount = (int)sphereIndices.size();
    glGenBuffers(1, &fixture->sphereVertices);
    glBindBuffer(GL_ARRAY_BUFFER, fixture->sphereVertices);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(sphereVertices.size() * sizeof(Vector3f)), sphereVertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &fixture->sphereIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fixture->sphereIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(sphereIndices.size() * sizeof(GLushort)), sphereIndices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    fixture->attenuation = MakeAttenuationByHand();
    return *fixture;
}

// Draws the whole deferred frame in a strict order: G-buffer, depth copy, two draws per light,
// final pass, copy to the target. Later steps read what earlier ones left: the lights need the
// depth copy and the stencil tags, and the final pass needs the finished light buffer.
void RenderDeferredFrameByHand(DeferredFixture& f)
{
    glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
    const GLenum all[4] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};
    glDrawBuffers(4, all);
    glViewport(0, 0, kDeferredSize, kDeferredSize);
    glDisable(GL_SCISSOR_TEST);
    // Clearing respects the colour, depth and stencil masks, so all of them are opened first.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The G-buffer pass, each object tagging its pixels.
    glEnable(GL_STENCIL_TEST);
    // Bit 0x10 is kept out of the mask because the light passes use it as their own tag. Objects
    // write 0xC0 wherever they pass the depth test, and the tag stays 0 from the clear.
    glStencilMask(0xEF);
    glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0xC0, 0xFF);
    glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_REPLACE);
    glUseProgram(f.gbufferProgram);
    // The shader stores this ambient part encoded: exp2(-0.8 * 0.2) is about 0.9, the starting
    // value that the lights then multiply.
    glUniform4f(f.gbufferSH, 0.0f, 0.0f, 0.0f, 0.2f);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(f.projection.GetPtr());
    glMatrixMode(GL_MODELVIEW);
    glBindBuffer(GL_ARRAY_BUFFER, f.boxVertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.boxIndices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 24, (const void*)0);
    glNormalPointer(GL_FLOAT, 24, (const void*)12);
    for (const Matrix4x4f& world : f.worlds)
    {
        const Matrix4x4f modelView = f.view * world;
        glLoadMatrixf(modelView.GetPtr());
        glUniformMatrix4fv(f.gbufferWorld, 1, GL_FALSE, world.GetPtr());
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, (const void*)0);
    }
    // The light volumes have positions only, so the normal array must be off before they are
    // drawn.
    glDisableClientState(GL_NORMAL_ARRAY);
    // The scene depth as a texture.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, f.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f.depthCopyFbo);
    // Same size on both sides and GL_NEAREST, the only filter allowed for depth.
    glBlitFramebuffer(0, 0, kDeferredSize, kDeferredSize, 0, 0, kDeferredSize, kDeferredSize,
                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
    // From here on only the light buffer is written; the albedo and normal targets are now read as
    // textures.
    glDrawBuffer(GL_COLOR_ATTACHMENT3);
    // The lights: tag the volume, then light the tagged pixels.
    Matrix4x4f inverseProjection, cameraToWorld;
    Matrix4x4f::Invert_Full(f.projection, inverseProjection);
    Matrix4x4f::Invert_Full(f.view, cameraToWorld);
    glUseProgram(f.lightProgram);
    // The order follows the first four entries of lightUniforms: depth, normals, albedo,
    // attenuation. Entry t is bound to texture unit t.
    const GLuint textures[4] = {f.depthCopy, f.colors[2], f.colors[0], f.attenuation};
    for (int t = 0; t < 4; ++t)
    {
        glActiveTexture(GL_TEXTURE0 + t);
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glUniform1i(f.lightUniforms[t], t);
    }
    glUniform4f(f.lightUniforms[4], (float)kDeferredSize, (float)kDeferredSize, 0.0f, 0.0f);
    glUniform4f(f.lightUniforms[6], 1.0f, 1.0f, 1.0f, 1.0f);
    glUniformMatrix4fv(f.lightUniforms[7], 1, GL_FALSE, inverseProjection.GetPtr());
    glUniformMatrix4fv(f.lightUniforms[8], 1, GL_FALSE, cameraToWorld.GetPtr());
    glBindBuffer(GL_ARRAY_BUFFER, f.sphereVertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.sphereIndices);
    glVertexPointer(3, GL_FLOAT, 12, (const void*)0);
    // The volumes are tested against the scene's depth but must not change it, or one light would
    // hide the next.
    glDepthMask(GL_FALSE);
    for (const Vector3f& light : f.lightPositions)
    {
        Matrix4x4f world;
        world.SetTranslate(light);
        // Scales the volume by the light's range and leaves the translation in place.
        world.Get(0, 0) = world.Get(1, 1) = world.Get(2, 2) = f.lightRange;
        const Matrix4x4f modelView = f.view * world;
        glLoadMatrixf(modelView.GetPtr());
        // First draw of a light: stencil only, with no colour and both faces of the volume.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDepthFunc(GL_LEQUAL);
        glStencilMask(0x10);
        glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0xC0, 0xFF);
        // The tag flips where a face lies behind the scene. A surface inside the volume has only
        // the back face behind it, so one flip turns 0xC0 into 0xD0. If the volume is wholly
        // behind the surface both faces flip and cancel out; if wholly in front, none does.
        glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_INVERT, GL_KEEP);
        glDrawElements(GL_TRIANGLES, f.sphereIndexCount, GL_UNSIGNED_SHORT, (const void*)0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        // Multiplies the light buffer by the shader's output, which adds the light in the encoded
        // form. GL_ONE, GL_ONE would not work with these values.
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Passes only pixels with both the object bit 0x80 and the light tag 0x10: 0xD0 & 0x90
        // equals 0x90, while an untagged 0xC0 gives 0x80 and is rejected.
        glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_EQUAL, 0x90, 0x90);
        // Zeroes the tag whatever the outcome. The mask is still 0x10, so the object bits survive
        // and the next light starts with a clear tag.
        glStencilOpSeparate(GL_FRONT_AND_BACK, GL_ZERO, GL_ZERO, GL_ZERO);
        // The w component is the inverse squared range, here 1 / 0.36 or about 2.78. A point 0.3
        // away gets the lookup coordinate 0.09 * 2.78 = 0.25.
        glUniform4f(f.lightUniforms[5], light.x, light.y, light.z, 1.0f / (f.lightRange * f.lightRange));
        glDrawElements(GL_TRIANGLES, f.sphereIndexCount, GL_UNSIGNED_SHORT, (const void*)0);
        glDisable(GL_BLEND);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The final pass: the camera's target cleared to its background, then the lighting target
    // back into colour over the drawn pixels.
    glDrawBuffer(GL_COLOR_ATTACHMENT4);
    const ColorRGBAf& background = f.camera->GetBackgroundColor();
    glClearColor(background.r, background.g, background.b, background.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    // Bit 0x80 marks pixels covered by an object, so the background colour just cleared remains
    // everywhere else.
    glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_EQUAL, 0x80, 0x80);
    glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
    glUseProgram(f.finalProgram);
    glActiveTexture(GL_TEXTURE0);
    // The sampler of this program is not assigned anywhere; it keeps its initial value 0, so the
    // light buffer has to be on unit 0.
    glBindTexture(GL_TEXTURE_2D, f.colors[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0.1f);
    glTexCoord2f(0, 1);
    glVertex3f(0, 1, 0.1f);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, 0.1f);
    glTexCoord2f(1, 0);
    glVertex3f(1, 0, 0.1f);
    glEnd();
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // Counting down unbinds all four textures and ends with unit 0 active, the state other code
    // expects.
    for (int t = 3; t >= 0; --t)
    {
        glActiveTexture(GL_TEXTURE0 + t);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glUseProgram(0);
    glReadBuffer(GL_COLOR_ATTACHMENT4);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f.targetFbo);
    glBlitFramebuffer(0, 0, kDeferredSize, kDeferredSize, 0, 0, kDeferredSize, kDeferredSize,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The read buffer belongs to the framebuffer object, and f.fbo is still the one bound for
    // reading, so its setting returns to attachment 0 here before the unbinding.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
}

// The frame's image read back: the engine's camera target, or the hand-made one.
std::vector<unsigned char> ReadDeferredImage(DeferredFixture& f, bool byHand)
{
    std::vector<unsigned char> pixels((size_t)kDeferredSize * kDeferredSize * 4);
    if (byHand)
        glBindFramebuffer(GL_FRAMEBUFFER, f.targetFbo);
    else
        RenderTexture::SetActive(f.target);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kDeferredSize, kDeferredSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (byHand)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GetGfxDevice().InvalidateState();
    }
    else
        RenderTexture::SetActive(nullptr);
    return pixels;
}

// Pixels whose colour differs by more than 2 in a channel between the two sides' frames: the
// ratio holds only when both draw the same image.
int DeferredImagesDiffer(DeferredFixture& f)
{
    f.camera->Render();
    const std::vector<unsigned char> engine = ReadDeferredImage(f, false);
    RenderDeferredFrameByHand(f);
    GetGfxDevice().InvalidateState();
    const std::vector<unsigned char> byHand = ReadDeferredImage(f, true);
    int differing = 0;
    for (size_t p = 0; p < engine.size(); p += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs((int)engine[p + c] - (int)byHand[p + c]) > 2)
            {
                ++differing;
                break;
            }
    return differing;
}

void BM_DeferredLightsOrvex(benchmark::State& state)
{
    DeferredFixture& f = GetDeferredFixture();
    for (auto _ : state)
    {
        f.camera->Render();
        glFinish();
    }
    // Items are lights, 64 per frame, though the time also covers the G-buffer pass of the 500
    // meshes.
    state.SetItemsProcessed(state.iterations() * kDeferredLights);
}
BENCHMARK(BM_DeferredLightsOrvex)->Name("DeferredLights/Orvex")->Unit(benchmark::kMicrosecond);

void BM_DeferredLightsRawGL(benchmark::State& state)
{
    DeferredFixture& f = GetDeferredFixture();
    // No counter for the count: the csv report needs every row of a family to carry the same ones.
    const int differing = DeferredImagesDiffer(f);
    if (differing != 0)
    {
        const std::string message =
            "the hand-made frame draws another image than the engine's (" + std::to_string(differing) + " pixels)";
        // Returning before the timed loop reports the row as an error with no time, so a ratio
        // cannot be formed from two different pictures.
        state.SkipWithError(message.c_str());
        return;
    }
    // The engine's device caches the state it set: it is told that the peer changed it.
    RenderDeferredFrameByHand(f);
    for (auto _ : state)
        RenderDeferredFrameByHand(f);
    GetGfxDevice().InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDeferredLights);
}
BENCHMARK(BM_DeferredLightsRawGL)->Name("DeferredLights/RawGL")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The driver takes and frees large blocks per draw from the C heap; with the heap's top
    // trimmed every frame, each frame faults its pages in again. Kept as the device benchmarks
    // keep it (ORVEX_BENCH_DEFAULT_MALLOC=1 leaves the C library's defaults).
    if (getenv("ORVEX_BENCH_DEFAULT_MALLOC") == nullptr)
    {
        // A single arena keeps all threads on the main heap, so the trim threshold below governs
        // the blocks concerned. Both calls come before any benchmark creates the device.
        mallopt(M_ARENA_MAX, 1);
        // 256 << 20 is 268,435,456 bytes: free memory at the top of the heap is given back to the
        // system only above 256 MiB.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
