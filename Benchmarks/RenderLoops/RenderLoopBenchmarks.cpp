// RenderObjectLists: the render loop's object lists built from 10,000 visible nodes of two
// materials each (the material references resolved through the instance IDs, half the materials
// opaque and half transparent), beside the same records made from material pointers kept in a
// std::vector. Goal: at most 1.5 times the plain loop.
//
// BatchedDraws: 2,000 batchable meshes of 24 positions (tiny boxes) handed to the batch renderer
// and flushed, which draws them as dynamic batches, beside the same meshes drawn one by one (object
// matrix, then the renderer's draw) on the OpenGL device. Goal: at most half the one-by-one time.
//
// ForwardFrame: a camera's whole frame into a 16 x 16 viewport (cull, light culling, per-object
// lights, the forward loop) of 500 lit meshes under a sun and 4 point lights with 4 pixel
// lights, so each mesh draws one base pass and four scissored additive passes, beside the same
// base and additive draws made by hand in OpenGL with the same programs. Goal: at most 1.5 times
// the hand-made frame.
//
// VertexLitFrame: a vertex-lit camera's whole frame into a 16 x 16 viewport of 500 meshes under a
// sun and 3 point lights (the fixed-function lights the loop loads once for the shared light set),
// beside the same lights set with glLightfv and the same draws made with glDrawElements and the
// same program. Goal: at most 1.5 times the hand-made frame.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"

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

void EnsureGLDevice()
{
    static GfxDeviceGL* device = nullptr;
    if (device != nullptr)
        return;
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
const int kLitMeshes = 500;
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

GLuint CompileByHand(const char* source)
{
    const std::string text = source;
    const size_t lineEnd = text.find('\n') + 1;
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const char* defines[2] = {"#define VERTEX\n", "#define FRAGMENT\n"};
    const GLuint program = glCreateProgram();
    for (int s = 0; s < 2; ++s)
    {
        const std::string head = text.substr(0, lineEnd) + defines[s];
        const std::string body = text.substr(lineEnd);
        const char* parts[2] = {head.c_str(), body.c_str()};
        const GLuint stage = glCreateShader(kinds[s]);
        glShaderSource(stage, 2, parts, nullptr);
        glCompileShader(stage);
        glAttachShader(program, stage);
    }
    glLinkProgram(program);
    return program;
}

template <class T> T& ProduceObject()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

struct ForwardFixture
{
    Camera* camera = nullptr;
    std::vector<Matrix4x4f> worlds;
    std::vector<Vector3f> lightPositions;
    // The hand-made side.
    GLuint base = 0, add = 0, vertexBuffer = 0, indexBuffer = 0, attenuation = 0;
    GLint baseWorld = -1, baseLightPos = -1, baseLightColor = -1, baseSH[3] = {-1, -1, -1}, base4Light[4] = {},
          baseVertexColor = -1;
    GLint addWorld = -1, addLightPos = -1, addLightColor = -1, addLightMatrix = -1, addTexture = -1;
    Matrix4x4f viewProjection;
};

Light& NewBenchLight(int type, const Vector3f& position, const Quaternionf& rotation, float intensity, float range)
{
    Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
    Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
    transform.SetLocalPosition(position);
    transform.SetLocalRotation(rotation);
    Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
    light.Reset();
    light.SetType(type);
    light.SetIntensity(intensity);
    light.SetRange(range);
    light.AwakeFromLoad(kAwakeFromLoadDefault);
    light.TransformChanged();
    return light;
}

ForwardFixture& GetForwardFixture()
{
    static ForwardFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    EnsureGLDevice();
    RegisterClasses();
    InstallVertexUtilities();
    Glintwork::InstallShaderDeviceHooks();
    if (Glintwork::g_SharedPassContext == nullptr)
        Glintwork::ShaderPassContextStaticInitialize();
    Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
    builtintex::GenerateBuiltinTextures();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 16.0f, 16.0f));
    fixture = new ForwardFixture;

    RenderSettings& settings = ProduceObject<RenderSettings>();
    settings.Reset();
    settings.SetAmbientMode(RenderSettings::kAmbientFlat);
    settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    settings.UpdateFinalAmbientProbe();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
    QualitySettings& quality = ProduceObject<QualitySettings>();
    quality.Reset();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
    quality.SetPixelLightCount(4);

    // Looking down on a 25 x 20 grid of small up-facing squares.
    Orvex::GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Transform& cameraTransform = static_cast<Transform&>(cameraObject.GetComponentAtIndex(0));
    cameraTransform.SetLocalPosition(Vector3f(0.0f, 10.0f, 0.0f));
    cameraTransform.SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    Camera& camera = static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    camera.SetFar(30.0f);
    camera.SetClearFlags(Camera::kSolidColor);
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
    if (!shader.SetScript(ForwardShaderText()))
        abort();
    Orvex::Material& material = ProduceObject<Orvex::Material>();
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    for (int i = 0; i < kLitMeshes; ++i)
    {
        Orvex::GameObject& go = CreateGameObject("Lit", "Transform", "MeshFilter", "MeshRenderer", nullptr);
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
    // Layer 10 belongs to the vertex-lit frame's scene.
    camera.SetCullingMask(~(1u << 10));
    NewBenchLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0.4242641f, 0.5656854f, 0.0f, 0.70710677f), 1.0f,
                  10.0f)
        .SetCullingMask(~(1u << 10));
    for (int l = 0; l < kPointLights; ++l)
    {
        const Vector3f at(l % 2 == 0 ? -2.0f : 2.0f, 1.0f, l < 2 ? -2.0f : 2.0f);
        NewBenchLight(kLightPoint, at, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0.5f, 30.0f).SetCullingMask(~(1u << 10));
        fixture->lightPositions.push_back(at);
    }
    camera.Render();

    // The peer's programs, mesh and attenuation lookup.
    fixture->base = CompileByHand(kForwardBaseGlsl);
    fixture->add = CompileByHand(kForwardAddGlsl);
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
    std::vector<unsigned char> lookup(1024);
    for (int x = 0; x < 1024; ++x)
        lookup[(size_t)x] = (unsigned char)(Light::AttenuateNormalized((float)x / 1024.0f) * 255.0f + 0.5f);
    glGenTextures(1, &fixture->attenuation);
    glBindTexture(GL_TEXTURE_2D, fixture->attenuation);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 1024, 1, 0, GL_ALPHA, GL_UNSIGNED_BYTE, lookup.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    Matrix4x4f projection;
    projection.SetOrtho(-5.0f, 5.0f, -5.0f, 5.0f, 0.3f, 30.0f);
    Matrix4x4f view = camera.GetWorldToCameraMatrix();
    fixture->viewProjection = projection * view;
    return *fixture;
}

void RenderForwardFrameByHand(ForwardFixture& f)
{
    glViewport(0, 0, 16, 16);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBindBuffer(GL_ARRAY_BUFFER, f.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.indexBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 24, (const void*)0);
    glNormalPointer(GL_FLOAT, 24, (const void*)12);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    for (const Matrix4x4f& world : f.worlds)
    {
        const Matrix4x4f mvp = f.viewProjection * world;
        glLoadMatrixf(mvp.GetPtr());
        // The base pass: the sun, SH and the vertex-light slots.
        glDisable(GL_BLEND);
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

struct VertexLitFixture
{
    Camera* camera = nullptr;
    std::vector<Matrix4x4f> worlds;
    std::vector<Vector3f> lightPositions;
    GLuint program = 0, vertexBuffer = 0, indexBuffer = 0;
    Matrix4x4f view, projection;
};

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
    for (int l = 0; l < 3; ++l)
    {
        const Vector3f at(l % 2 == 0 ? -2.0f : 2.0f, 1.0f, l < 2 ? -2.0f : 2.0f);
        NewBenchLight(kLightPoint, at, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0.5f, 30.0f).SetCullingMask(1u << kLayer);
        fixture->lightPositions.push_back(at);
    }
    camera.Render();

    fixture->program = CompileByHand(kVertexLitGlsl);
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
    fixture->view = camera.GetWorldToCameraMatrix();
    return *fixture;
}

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
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    const float pointColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    for (int l = 0; l < 3; ++l)
    {
        const float at[4] = {l % 2 == 0 ? -2.0f : 2.0f, 1.0f, l < 2 ? -2.0f : 2.0f, 1.0f};
        glEnable(GL_LIGHT1 + l);
        glLightfv(GL_LIGHT1 + l, GL_POSITION, at);
        glLightfv(GL_LIGHT1 + l, GL_DIFFUSE, pointColor);
        glLightf(GL_LIGHT1 + l, GL_QUADRATIC_ATTENUATION, 25.0f / 900.0f);
    }
    const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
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
