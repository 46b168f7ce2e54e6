// BillboardTreeRuns: the 10,000 billboard renderers of a terrain's 10,000 LOD trees (a 100 x 100
// grid, one quad billboard asset) drawn as one batch of the render loop through the billboard
// renderers' own RenderMultiple (runs below 65,535 vertices and 32,000 indices, so two dynamic
// batches of the billboard batch manager), into a 640 x 480 target on the EGL pbuffer's context.
// Beside it BatchManager: the same pass, the batch manager driven directly with the same 10,000
// instances (positions, scales, rotations, phases prepared outside the timing) in one batch:
// BeginBatch, 10,000 AddBatchInstance, EndBatchAndSubmit. Goal: at most 1.2 times the manager.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/BillboardAsset.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TreeIntermediateRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include "Benchmarks/Terrain/TerrainBenchmarkEngine.h"
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

void InstallMeshClass();
void InstallShaderClasses();

namespace
{
const int kWidth = 640, kHeight = 480;
// Trees per side; the square, 10,000, is the number of billboards the fixture insists on.
const int kGrid = 100;

// The outline spread by the instance's scales about its position, in one colour.
const char kBillboardGlsl[] =
    "#version 120\n"
    "#ifdef VERTEX\n"
    "void main() {\n"
    "  vec3 at = gl_Vertex.xyz + vec3((gl_MultiTexCoord0.x - 0.5) * gl_MultiTexCoord1.x * 4.0,"
    " gl_MultiTexCoord0.y * gl_MultiTexCoord1.y * 4.0, 0.0);\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * vec4(at, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(0.2, 0.6, 0.2, 1.0); }\n"
    "#endif\n";

// The static_cast is unchecked and relies on the class ID being T's own. The classes must be
// registered first, which is why GetFixture calls SetUpEngine before producing anything. Nothing
// here destroys the objects; they live as long as the process.
template <class T> T& ProduceObject()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

// What AddBatchInstance takes for one tree, copied out in advance so that the batch manager's
// timed loop touches no renderer.
struct Instance
{
    Vector3f position;
    float width, height, rotation, phase;
};

// Everything both benchmarks share. The items and instances vectors are filled in the same loop,
// so index i is the same tree in both.
struct Fixture
{
    TreeRenderer* renderer = nullptr;
    BillboardAsset* asset = nullptr;
    Orvex::Material* material = nullptr; // the batch manager's batch material for the asset
    std::vector<BatchInstanceData> items;
    std::vector<Instance> instances;
    GLuint framebuffer = 0, colour = 0;
};

// The order matters: the engine starts first, and the shared pass context must be initialized
// before its keyword word count is written through the global pointer.
void SetUpEngine()
{
    StartTerrainRenderingBenchmarkEngine();
    Glintwork::InstallShaderDeviceHooks();
    keywords::Cleanup();
    Glintwork::ShaderPassContextStaticInitialize();
    Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)kWidth, (float)kHeight));
    InitializeModule_Terrain();
}

// Wraps the GLSL in a single-pass shader. The source is delimited by double quotes, so it must
// contain none. Cull Off makes the quads visible whichever way their triangles wind.
Shader& GlslShader(const char* glsl)
{
    Shader& shader = ProduceObject<Shader>();
    if (!shader.SetScript(
            std::string("Shader \"Bench/Billboard Tree\" { SubShader { Pass { Cull Off Program \"vp\" { "
                        "SubProgram { \"!!GLSL") +
            glsl + "\" } } } } }"))
        abort();
    return shader;
}

// Builds the scene once, on the first call, and hands the same one to both benchmarks. The static
// pointer is set before the work is done, but the checks that fail below abort the process, so no
// later call gets a fixture they rejected.
Fixture& GetFixture()
{
    static Fixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    fixture = new Fixture();
    Fixture& f = *fixture;
    SetUpEngine();
    ScriptMapper& mapper = ProduceObject<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, &mapper);
    // Each name gets its own Shader object, though the source is the same.
    for (const char* name : {"Hidden/TerrainEngine/BillboardTree", "Diffuse"})
        mapper.AddBuiltinShader(name, PPtr<Shader>(&GlslShader(kBillboardGlsl)));
    Shader& shader = GlslShader(kBillboardGlsl);

    // The prefab: a quad mesh level, then the billboard level of a one-image quad asset.
    Mesh& mesh = ProduceObject<Mesh>();
    // A unit quad centred on x = 0 and standing on y = 0, in the order bottom left, top left, top
    // right, bottom right. The indices split it along the diagonal from corner 0 to corner 2.
    const Vector3f corners[4] = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0),
                                 Vector3f(0.5f, 0, 0)};
    mesh.SetVertices(corners, 4);
    const UInt32 quad[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(quad, 6, 0, kPrimitiveTriangles);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    Orvex::GameObject& part = CreateGameObject("Part", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    part.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(&mesh));
    MeshRenderer& meshRenderer = *part.QueryComponent<MeshRenderer>();
    meshRenderer.SetMaterialCount(1);
    meshRenderer.SetMaterial(PPtr<Orvex::Material>(Orvex::Material::CreateMaterial(shader, 0)), 0);
    BillboardAsset& asset = ProduceObject<BillboardAsset>();
    Billboard& b = asset.GetBillboardForEdit();
    b.width = 2.0f;
    b.bottom = 0.0f;
    b.height = 4.0f;
    // The image list and the rotated flags run in parallel, so the single image, covering the
    // whole texture, gets a single flag.
    b.imageTexCoords.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    b.rotated.push_back(0);
    // Gives (0,0), (1,0), (0,1), (1,1): v % 2 is the x and v / 2 the y. This order differs from
    // the mesh corners above, so the outline needs its own indices, two triangles sharing the edge
    // from 1 to 2.
    for (int v = 0; v < 4; ++v)
        b.vertices.push_back(Vector2f((float)(v % 2), (float)(v / 2)));
    // Six indices a tree make 60,000 for the grid against only 40,000 vertices, so the index limit
    // is what splits the run: 32,000 / 6 allows 5,333 trees in the first batch and leaves 4,667
    // for the second.
    const UInt16 outline[6] = {0, 1, 2, 2, 1, 3};
    b.indices.assign(outline, outline + 6);
    b.material = PPtr<Orvex::Material>(Orvex::Material::CreateMaterial(shader, 0));
    f.asset = &asset;
    Orvex::GameObject& billboardObject =
        CreateGameObject("Billboard", "Transform", "BillboardRenderer", nullptr);
    billboardObject.QueryComponent<BillboardRenderer>()->SetBillboard(PPtr<BillboardAsset>(&asset));
    Orvex::GameObject& prefab = CreateGameObject("LOD Tree", "Transform", "LODGroup", nullptr);
    prefab.SetIsPersistent(true);
    // The mesh takes the nearer level and the billboard the farther one, with the screen heights
    // falling from 0.5 to 0.1. Only the billboard level is drawn by the benchmarks.
    LODGroup::LODArray lods(2);
    lods[0].screenRelativeHeight = 0.5f;
    lods[0].renderers.push_back(LODGroup::LODRenderer{PPtr<Renderer>(&meshRenderer)});
    lods[1].screenRelativeHeight = 0.1f;
    lods[1].renderers.push_back(
        LODGroup::LODRenderer{PPtr<Renderer>(billboardObject.QueryComponent<BillboardRenderer>())});
    prefab.QueryComponent<LODGroup>()->SetLODArray(lods);

    // 10,000 trees on a grid standing in the picture's plane, scales and rotations varied.
    TerrainData& data = ProduceObject<TerrainData>();
    data.GetHeightmap().SetResolution(33);
    data.GetHeightmap().SetSize(Vector3f(1000.0f, 1000.0f, 1000.0f));
    TreeDatabase& trees = data.GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<Orvex::GameObject>(&prefab);
    trees.SetTreePrototypes({prototype});
    std::vector<TreeInstance> instances((size_t)kGrid * kGrid);
    for (int i = 0; i < kGrid * kGrid; ++i)
    {
        TreeInstance& tree = instances[(size_t)i];
        // Positions are fractions of the terrain's size, taken at cell centres. Tree 205 is column
        // 5, row 2, so it gets (0.055, 0.025, 0.5), which is (55, 25, 500) on this 1000-unit
        // terrain.
        tree.position =
            Vector3f((0.5f + (float)(i % kGrid)) / kGrid, (0.5f + (float)(i / kGrid)) / kGrid, 0.5f);
        // The periods 9, 7 and 60 differ, so neighbours seldom look alike. Widths run from 0.8 to
        // 1.2, heights from 0.9 to 1.08 and rotations from 0 to 5.9; tree 205 gets 1.15, 0.96 and
        // 2.5.
        tree.widthScale = 0.8f + 0.05f * (float)(i % 9);
        tree.heightScale = 0.9f + 0.03f * (float)(i % 7);
        tree.rotation = 0.1f * (float)(i % 60);
    }
    trees.GetInstances() = instances;
    // Built only after the prototype and the instances are in the database, since it is
    // constructed from them.
    f.renderer = new TreeRenderer(trees, Vector3f(0, 0, 0));
    for (const Orvex::SceneNode& node : f.renderer->GetLODTreeNodes())
    {
        // The node list can hold renderers of other kinds, such as those of the mesh level; the
        // cast picks out the billboards and the rest are skipped.
        BillboardTreeInstanceRenderer* billboard =
            dynamic_cast<BillboardTreeInstanceRenderer*>(node.renderer);
        if (billboard == nullptr)
            continue;
        // Called before the wind phase is read for the instance list below.
        billboard->UpdateWind();
        BatchInstanceData item;
        item.xform = billboard->GetTransformInfo().worldMatrix;
        item.renderer = billboard;
        item.subsetIndex = 0;
        item.xformType = 0;
        f.items.push_back(item);
        const TreeInstance& tree = *billboard->GetTree();
        // Elements 12 to 14 of the column-major world matrix are its translation, so the manager
        // gets the same position that the renderer's matrix carries.
        f.instances.push_back(Instance{Vector3f(item.xform[12], item.xform[13], item.xform[14]),
                                       tree.widthScale, tree.heightScale, tree.rotation,
                                       billboard->GetWindPhase()});
    }
    // Exactly one billboard per tree is expected. With any other number the timings would no
    // longer stand for 10,000 trees, so the run stops.
    if (f.items.size() != (size_t)kGrid * kGrid || f.items[0].renderer == nullptr)
    {
        fprintf(stderr, "BillboardTreeRuns: %zu billboard trees, not %d\n", f.items.size(), kGrid * kGrid);
        abort();
    }
    f.material =
        (Orvex::Material*)static_cast<BillboardTreeInstanceRenderer*>(f.items[0].renderer)->GetMaterial(0);
    // The renderers must use the very material the manager keeps for this asset. BeginBatch is
    // given this pointer, so the check ensures that both benchmarks draw with one material and one
    // pass.
    if (f.material == nullptr ||
        f.material != GetBillboardBatchManager().GetMaterialIntermediate(PPtr<BillboardAsset>(&asset)))
    {
        fprintf(stderr, "BillboardTreeRuns: the billboards have no batch material\n");
        abort();
    }
    BillboardCameraView view;
    // Done once with a default view, outside the timed frames; SetUpPass then reads the camera
    // properties from the manager each frame.
    GetBillboardBatchManager().BeforeRender(view);

    // Colour only. With no depth attachment the depth test has nothing to reject, so overlapping
    // trees are all drawn.
    glGenRenderbuffers(1, &f.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, f.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glGenFramebuffers(1, &f.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, f.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f.colour);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        abort();
    // The framebuffer also stays bound from here on, and the frames draw into it without binding
    // it again.
    gDefaultFBOGL = f.framebuffer;
    glViewport(0, 0, kWidth, kHeight);
    return f;
}

// The batch material's pass with the whole grid in the picture; the channels it binds.
const ChannelAssigns& SetUpPass(Fixture& f)
{
    GfxDevice& device = GetGfxDevice();
    // Forgets the cached state, so each frame pays for the full pass set-up and doesn't depend on
    // what the previous frame or benchmark left behind.
    device.InvalidateState();
    Matrix4x4f projection;
    // The top row stands at y = 995 and the shader raises a tree by at most 4 * 1.08 = 4.32, so
    // 1010 leaves headroom. The trees' z of 500 lies well within the depth range.
    projection.SetOrtho(0.0f, 1000.0f, 0.0f, 1010.0f, -2000.0f, 2000.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // Set before SetPass, so the camera's values are in place when the pass is applied.
    device.SetMaterialProperties(GetBillboardBatchManager().GetCameraProperties());
    const ChannelAssigns* channels = f.material->SetPass(0, *Glintwork::g_SharedPassContext, 0, true);
    if (channels == nullptr)
        abort();
    return *channels;
}

void BM_BillboardTreeRunsOrvex(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const auto frame = [&]
    {
        const ChannelAssigns& channels = SetUpPass(f);
        const RenderMultipleMeshData data = {f.items.data(), (int)f.items.size(), true};
        // Called on the first renderer only; the data carries the whole run, so this one call
        // draws all 10,000 trees.
        f.items[0].renderer->RenderMultiple(data, channels);
        // Inside the frame, so the measured time includes the GPU finishing the draws, not just
        // their submission.
        glFinish();
    };
    // One untimed frame takes the first-use costs, such as buffer growth and driver work put off
    // until the first draw.
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * (int64_t)f.items.size());
}
BENCHMARK(BM_BillboardTreeRunsOrvex)->Name("BillboardTreeRuns/Orvex")->Unit(benchmark::kMicrosecond);

void BM_BillboardTreeRunsBatchManager(benchmark::State& state)
{
    Fixture& f = GetFixture();
    BillboardBatchManager& manager = GetBillboardBatchManager();
    // Made once, so that building the pointer isn't part of the timing.
    const PPtr<BillboardAsset> asset(f.asset);
    const auto frame = [&]
    {
        const ChannelAssigns& channels = SetUpPass(f);
        // Instances may only be added to a batch that has begun, so a refusal ends the run instead
        // of timing an empty frame.
        if (!manager.BeginBatch(f.material, channels))
            abort();
        for (const Instance& instance : f.instances)
            manager.AddBatchInstance(asset, instance.position, instance.width, instance.height,
                                     instance.rotation, instance.phase);
        // Closes the one batch that holds the whole grid. It must precede glFinish, or the draws
        // it submits would escape the frame's timing.
        manager.EndBatchAndSubmit();
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
    // Counts trees rather than frames, as the other benchmark does, so the two item rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * (int64_t)f.instances.size());
}
BENCHMARK(BM_BillboardTreeRunsBatchManager)
    ->Name("BillboardTreeRuns/BatchManager")
    ->Unit(benchmark::kMicrosecond);
} // namespace
