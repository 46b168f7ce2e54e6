// SceneFrame: a whole camera frame at scale. A level of N mesh renderers (N = 1,000, 10,000 and
// 100,000; half 24-vertex boxes, half 500-vertex spheres, 64 materials over 4 shaders, one
// directional light without shadows, a tenth of the renderers in view, the rest behind the camera),
// written by the engine's serialized-file builder and loaded as a level through the persistent
// manager. One Camera::Render per iteration on the OpenGL device: culling on the job queue (7
// workers), sorting, batching, drawing. Peers in the same process:
//   SceneFrame/RawGL@N    the same visible set (listed once outside the timing), sorted by material
//                         and drawn with glUseProgram, glUniform*, glBindVertexArray and
//                         glDrawElements from prebuilt buffers, with the same programs;
//   SceneFrame/CullOnly@N the camera's culling of the same scene alone.
// Goals: Orvex ÷ RawGL at most 1.5 at every N.
//
// SceneFrameGrowth: the 100,000-renderer frame ("Orvex") against the 10,000-renderer one
// ("Tenth"), in the main thread's processor time (the recorded time): at most 11 (no step worse
// than linear).
//
// SceneFrameEngineShare: the engine's own part of the frame, its main-thread processor time beyond
// RawGL's over the same visible set, at 100,000 renderers ("Orvex") against 10,000 ("Tenth"): at
// most 11 (the engine's part grows no faster than its renderers).
//
// SceneFrameCull: the culling of the 100,000 nodes with 7 workers against a fixed 2 ms
// ("Budget2ms", a manually timed reference): at most 1.
//
// PlayerFrameTime: the 10,000-renderer level driven by PlayerLoop frame by frame (behaviours,
// renderer updates, PlayerRender of the camera): the mean frame ("Orvex@mean") and its 99th
// percentile ("Orvex@p99"), beside the same frames with rendering off ("RenderingOff@...").
//
// A program of its own: loading a level unloads every scene object of the process, which the
// render-loop benchmarks' fixtures keep.

#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include "Benchmarks/RenderLoops/GlslByHand.h"
#include "Tests/Common/TemporaryFolder.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

void InstallMeshClass();
void InstallShaderClasses();
void InstallTexture2DClass();
void InstallBuiltinTextures();
void InstallRenderTextureClass();

namespace
{
const int kSceneSizes[3] = {1000, 10000, 100000};
const int kMaterials = 64;
const int kShaders = 4;
const int kWorkers = 7;
const int kViewport = 64;
const int kSphereRings = 20, kSphereSegments = 25; // 500 vertices

std::string s_SceneFrameFolder;

// The four programs differ in how they shade, so the frame switches programs as a scene does.
std::string SceneFrameGlsl(int variant)
{
    static const char* const kShading[kShaders] = {
        "  gl_FragColor = vec4(_Color.rgb * light, 1.0);\n",
        "  gl_FragColor = vec4(_Color.rgb * light * light, 1.0);\n",
        "  gl_FragColor = vec4(_Color.rgb * (0.5 + 0.5 * light), 1.0);\n",
        "  gl_FragColor = vec4(mix(_Color.rgb, light, 0.25), 1.0);\n"};
    return std::string("#version 120\n"
                       "varying vec3 n;\n"
                       "#ifdef VERTEX\n"
                       "uniform mat4 _Object2World;\n"
                       "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
                       " n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform vec4 _Color; uniform vec4 _WorldSpaceLightPos0; uniform vec4 _LightColor0;\n"
                       "uniform vec4 orvex_SHAr; uniform vec4 orvex_SHAg; uniform vec4 orvex_SHAb;\n"
                       "void main() { vec3 N = normalize(n); vec4 N1 = vec4(N, 1.0);\n"
                       "  vec3 light = _LightColor0.rgb * max(0.0, dot(N, _WorldSpaceLightPos0.xyz))"
                       " + vec3(dot(orvex_SHAr, N1), dot(orvex_SHAg, N1), dot(orvex_SHAb, N1));\n") +
           kShading[variant] + "}\n#endif\n";
}

std::string SceneFrameShaderText(int variant)
{
    return "Shader \"Bench/Scene " + std::to_string(variant) +
           "\" {\n Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n SubShader {\n"
           " Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { \"!!GLSL" +
           SceneFrameGlsl(variant) + "\" } } }\n} }";
}

template <class T> T& SceneFrameProduce()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

// The two meshes: positions and normals, 16-bit indices.
struct SceneFrameGeometry
{
    std::vector<Vector3f> positions, normals;
    std::vector<UInt16> indices;
};

SceneFrameGeometry SceneFrameBox()
{
    SceneFrameGeometry box;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int face = 0; face < 6; ++face)
    {
        const Vector3f n = axes[face / 2] * (face % 2 == 0 ? 1.0f : -1.0f);
        const Vector3f u = axes[(face / 2 + 1) % 3], v = Cross(n, u);
        const UInt16 first = (UInt16)box.positions.size();
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const float* c : corners)
        {
            box.positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
            box.normals.push_back(n);
        }
        for (int k : {0, 1, 2, 0, 2, 3})
            box.indices.push_back((UInt16)(first + k));
    }
    return box;
}

SceneFrameGeometry SceneFrameSphere()
{
    SceneFrameGeometry sphere;
    for (int r = 0; r < kSphereRings; ++r)
    {
        const float theta = 3.14159265f * (float)r / (float)(kSphereRings - 1);
        for (int s = 0; s < kSphereSegments; ++s)
        {
            const float phi = 6.2831853f * (float)s / (float)kSphereSegments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta),
                             std::sin(theta) * std::sin(phi));
            sphere.positions.push_back(n * 0.5f);
            sphere.normals.push_back(n);
        }
    }
    for (int r = 0; r + 1 < kSphereRings; ++r)
        for (int s = 0; s < kSphereSegments; ++s)
        {
            const int a = r * kSphereSegments + s, b = r * kSphereSegments + (s + 1) % kSphereSegments;
            for (int k : {a, a + kSphereSegments, b, b, a + kSphereSegments, b + kSphereSegments})
                sphere.indices.push_back((UInt16)k);
        }
    return sphere;
}

Mesh& SceneFrameMesh(const SceneFrameGeometry& geometry, const char* name)
{
    Mesh& mesh = SceneFrameProduce<Mesh>();
    mesh.SetName(name);
    mesh.SetVertices(geometry.positions.data(), (int)geometry.positions.size());
    mesh.SetNormals(geometry.normals.data(), (int)geometry.normals.size());
    mesh.SetIndices(geometry.indices.data(), (unsigned)geometry.indices.size(), 0, kPrimitiveTriangles);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    return mesh;
}

// Renderer i: a box when i is even; in view when (i / 2) % 10 == 0, so a tenth of either kind is.
bool SceneFrameInView(int i)
{
    return (i / 2) % 10 == 0;
}

// The level file of count renderers, the camera and the light; the meshes, shaders and materials
// in its shared-assets file.
bool WriteSceneFrameLevel(int count, const std::string& level, const std::string& sharedAssets)
{
    SerializedFileBuildMap map;
    std::vector<Object*> assets, scene;
    Mesh& box = SceneFrameMesh(SceneFrameBox(), "Box");
    Mesh& sphere = SceneFrameMesh(SceneFrameSphere(), "Sphere");
    assets = {&box, &sphere};
    Shader* shaders[kShaders];
    for (int s = 0; s < kShaders; ++s)
    {
        shaders[s] = &SceneFrameProduce<Shader>();
        if (!shaders[s]->SetScript(SceneFrameShaderText(s)))
            return false;
        assets.push_back(shaders[s]);
    }
    Glintwork::FastPropertyName color;
    color.Init("_Color");
    Orvex::Material* materials[kMaterials];
    for (int m = 0; m < kMaterials; ++m)
    {
        materials[m] = &SceneFrameProduce<Orvex::Material>();
        materials[m]->SetShaderPPtr(PPtr<Shader>(shaders[m % kShaders]));
        materials[m]->SetColor(color, ColorRGBAf((float)(m % 4) / 3.0f, (float)(m / 4 % 4) / 3.0f,
                                                 (float)(m / 16) / 3.0f, 1.0f));
        assets.push_back(materials[m]);
    }

    // The camera at the origin looking down +z; the rest of the renderers lie behind it.
    Orvex::GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera& camera = static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(200.0f);
    camera.SetRenderingPath(Glintwork::kRenderPathForward);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    scene = {&cameraObject, &cameraObject.GetComponentAtIndex(0), &camera};
    Orvex::GameObject& lightObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
    static_cast<Transform&>(lightObject.GetComponentAtIndex(0))
        .SetLocalRotation(Quaternionf(0.4242641f, 0.5656854f, 0.0f, 0.70710677f));
    Light& light = static_cast<Light&>(lightObject.GetComponentAtIndex(1));
    light.Reset();
    light.SetType(kLightDirectional);
    light.SetShadows(kShadowNone);
    scene.insert(scene.end(), {&lightObject, &lightObject.GetComponentAtIndex(0), &light});

    std::mt19937 random((unsigned)count);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), depth(20.0f, 120.0f);
    for (int i = 0; i < count; ++i)
    {
        Orvex::GameObject& go =
            CreateGameObject("Renderer", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        const float z = depth(random);
        // Within 0.5 of the frustum's 30-degree half-angle in view, mirrored behind the camera out of it.
        const Vector3f at(unit(random) * z * 0.5f, unit(random) * z * 0.5f, SceneFrameInView(i) ? z : -z);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(at);
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1))
            .SetSharedMesh(PPtr<Mesh>(i % 2 == 0 ? &box : &sphere));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(materials[random() % kMaterials]), 0);
        for (int c = -1; c < 3; ++c)
            scene.push_back(c < 0 ? (Object*)&go : (Object*)&go.GetComponentAtIndex(c));
    }

    SInt64 localID = 0;
    for (Object* object : assets)
        map.Add(object->GetInstanceID(), sharedAssets, ++localID);
    for (Object* object : scene)
        map.Add(object->GetInstanceID(), level, ++localID);
    // The builders take the whole map, so they come after every object is placed.
    const SerializedFileBuildOptions options;
    SerializedFileBuilder sharedFile(sharedAssets, options, &map);
    SerializedFileBuilder levelFile(level, options, &map);
    localID = 0;
    for (Object* object : assets)
        sharedFile.AddObject(*object, ++localID);
    for (Object* object : scene)
        levelFile.AddObject(*object, ++localID);
    const bool ok = sharedFile.WriteToFile(AppendPathName(s_SceneFrameFolder, sharedAssets)) &&
                    levelFile.WriteToFile(AppendPathName(s_SceneFrameFolder, level));
    // A game object takes its components with it: the game objects are picked out first.
    std::vector<Object*> gameObjects;
    for (Object* object : scene)
        if (object->GetClassID() == Orvex::GameObject::GetClassIDStatic())
            gameObjects.push_back(object);
    for (Object* object : gameObjects)
        DestroyObjectHighLevel(object, true);
    for (Object* object : assets)
        DestroySingleObject(object);
    return ok;
}

// The level of kSceneSizes[index] renderers is "level<index>" (build index index + 1).
int s_LoadedLevel = -1;
bool s_WrittenLevels[3] = {};

bool StartSceneFrameEngine();

// The engine starts with the first benchmark that runs, so that listing the benchmarks prints
// nothing but their names.
Camera* LoadSceneFrameLevel(int index)
{
    static const bool s_Started = StartSceneFrameEngine();
    if (!s_Started)
        return nullptr;
    const std::string level = "level" + std::to_string(index);
    const std::string sharedAssets = "sharedassets" + std::to_string(index + 1) + ".assets";
    if (!s_WrittenLevels[index])
    {
        if (!WriteSceneFrameLevel(kSceneSizes[index], level, sharedAssets))
            return nullptr;
        s_WrittenLevels[index] = true;
    }
    if (s_LoadedLevel != index)
    {
        LoadLevelOperation* operation = LoadLevelOperation::LoadLevel(level, sharedAssets, index + 1,
                                                                      LoadLevelOperation::kLoadLevel, true);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        operation->Release();
        s_LoadedLevel = index;
    }
    std::vector<int> cameras;
    Object::FindAllDerivedObjects(Camera::GetClassIDStatic(), &cameras);
    if (cameras.size() != 1)
        return nullptr;
    return static_cast<Camera*>(Object::IDToPointer(cameras[0]));
}

int SceneFrameSizeIndex(int size)
{
    for (int i = 0; i < 3; ++i)
        if (kSceneSizes[i] == size)
            return i;
    return 0;
}

// The frame's drawn pixels: both sides must cover the same ones.
int CoveredPixels()
{
    std::vector<UInt8> pixels(kViewport * kViewport * 4);
    glReadPixels(0, 0, kViewport, kViewport, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int covered = 0;
    for (size_t p = 0; p < pixels.size(); p += 4)
        covered += (pixels[p] | pixels[p + 1] | pixels[p + 2]) != 0 ? 1 : 0;
    return covered;
}

int VisibleCount(Camera& camera)
{
    CullResults results;
    camera.Cull(results);
    SyncFence(results.sceneCullingFence);
    return (int)results.nodes.size();
}

void BM_SceneFrameOrvex(benchmark::State& state, int size)
{
    Camera* camera = LoadSceneFrameLevel(SceneFrameSizeIndex(size));
    if (camera == nullptr)
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    camera->Render();
    glFinish();
    benchsupport::WaitForIdleWorkers();
    for (auto _ : state)
    {
        camera->Render();
        glFinish();
    }
    // One more frame counted: what the device drew.
    GfxDevice& device = GetGfxDevice();
    device.GetFrameStats().ResetFrame();
    device.BeginFrameStats();
    camera->Render();
    device.EndFrameStats();
    const GfxDeviceStats::DrawStats& drawn = device.GetFrameStats().GetDrawStats();
    state.counters["calls"] = drawn.calls;
    state.counters["setPass"] = drawn.setPassCalls;
    state.counters["dynBatches"] = drawn.dynamicBatches;
    state.counters["covered"] = CoveredPixels();
    if (state.counters["covered"] == 0.0)
        state.SkipWithError("the frame drew nothing");
    state.counters["visible"] = VisibleCount(*camera);
    state.SetItemsProcessed(state.iterations() * size);
}

// The frame's processor time on the main thread, which the record takes as the iteration's time.
double SceneFrameThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

void BM_SceneFrameGrowth(benchmark::State& state, int size)
{
    Camera* camera = LoadSceneFrameLevel(SceneFrameSizeIndex(size));
    if (camera == nullptr)
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    camera->Render();
    glFinish();
    benchsupport::WaitForIdleWorkers();
    for (auto _ : state)
    {
        const double start = SceneFrameThreadSeconds();
        camera->Render();
        glFinish();
        state.SetIterationTime(SceneFrameThreadSeconds() - start);
    }
    state.SetItemsProcessed(state.iterations() * size);
}

void BM_SceneFrameCullOnly(benchmark::State& state, int size)
{
    Camera* camera = LoadSceneFrameLevel(SceneFrameSizeIndex(size));
    if (camera == nullptr)
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    VisibleCount(*camera);
    benchsupport::WaitForIdleWorkers();
    int visible = 0;
    for (auto _ : state)
    {
        CullResults results;
        camera->Cull(results);
        SyncFence(results.sceneCullingFence);
        visible = (int)results.nodes.size();
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * size);
}

// The hand-made side: the same programs, one vertex array per mesh, the visible renderers' world
// matrices grouped by material.
struct RawGLScene
{
    GLuint programs[kShaders] = {};
    GLint world[kShaders] = {}, color[kShaders] = {}, lightPos[kShaders] = {}, lightColor[kShaders] = {},
          sh[kShaders][3] = {};
    GLuint arrays[2] = {}, buffers[4] = {};
    GLsizei indexCounts[2] = {};
    struct Draw
    {
        int material, mesh;
        Matrix4x4f world, mvp;
    };
    std::vector<Draw> draws;
    ColorRGBAf colors[kMaterials];
    Vector4f lightDirection, sunColor, ambient;
};


void BuildRawGLArrays(RawGLScene& raw)
{
    const SceneFrameGeometry geometry[2] = {SceneFrameBox(), SceneFrameSphere()};
    glGenVertexArrays(2, raw.arrays);
    glGenBuffers(4, raw.buffers);
    for (int m = 0; m < 2; ++m)
    {
        std::vector<float> interleaved;
        for (size_t v = 0; v < geometry[m].positions.size(); ++v)
        {
            const Vector3f& p = geometry[m].positions[v];
            const Vector3f& n = geometry[m].normals[v];
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        glBindVertexArray(raw.arrays[m]);
        glBindBuffer(GL_ARRAY_BUFFER, raw.buffers[m * 2]);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.buffers[m * 2 + 1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(geometry[m].indices.size() * sizeof(UInt16)),
                     geometry[m].indices.data(), GL_STATIC_DRAW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 24, (const void*)0);
        glNormalPointer(GL_FLOAT, 24, (const void*)12);
        raw.indexCounts[m] = (GLsizei)geometry[m].indices.size();
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

RawGLScene* PrepareRawGLScene(Camera& camera)
{
    RawGLScene* raw = new RawGLScene;
    for (int s = 0; s < kShaders; ++s)
    {
        const GLuint program = raw->programs[s] = CompileGlslByHand(SceneFrameGlsl(s));
        raw->world[s] = glGetUniformLocation(program, "_Object2World");
        raw->color[s] = glGetUniformLocation(program, "_Color");
        raw->lightPos[s] = glGetUniformLocation(program, "_WorldSpaceLightPos0");
        raw->lightColor[s] = glGetUniformLocation(program, "_LightColor0");
        const char* shNames[3] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb"};
        for (int c = 0; c < 3; ++c)
            raw->sh[s][c] = glGetUniformLocation(program, shNames[c]);
    }
    BuildRawGLArrays(*raw);

    // The materials' order by name is their order of creation; the visible set from the cull.
    std::vector<int> ids;
    Object::FindAllDerivedObjects(Orvex::Material::GetClassIDStatic(), &ids, true);
    if (ids.size() != (size_t)kMaterials)
    {
        delete raw;
        return nullptr;
    }
    Glintwork::FastPropertyName color;
    color.Init("_Color");
    std::vector<Orvex::Material*> materials;
    for (int m = 0; m < kMaterials; ++m)
    {
        materials.push_back(static_cast<Orvex::Material*>(Object::IDToPointer(ids[(size_t)m])));
        raw->colors[m] = materials.back()->GetColor(color);
    }
    const Matrix4x4f viewProjection = camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix();
    CullResults results;
    camera.Cull(results);
    SyncFence(results.sceneCullingFence);
    for (const VisibleNode& node : results.nodes)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(node.renderer);
        Orvex::Material* material = renderer->GetMaterial(0);
        RawGLScene::Draw draw;
        draw.material = (int)(std::find(materials.begin(), materials.end(), material) - materials.begin());
        MeshFilter* filter = renderer->GetGameObject().QueryComponent<MeshFilter>();
        Mesh* mesh = filter != nullptr ? (Mesh*)filter->GetSharedMesh() : nullptr;
        draw.mesh = mesh != nullptr && mesh->GetVertexCount() > 24 ? 1 : 0;
        draw.world = node.worldMatrix;
        draw.mvp = viewProjection * draw.world;
        raw->draws.push_back(draw);
    }
    // Programs first, then materials, then meshes: the fewest changes of state.
    std::stable_sort(raw->draws.begin(), raw->draws.end(),
                     [](const RawGLScene::Draw& a, const RawGLScene::Draw& b)
                     {
                         const int ka = (a.material % kShaders) * 256 + a.material * 2 + a.mesh;
                         const int kb = (b.material % kShaders) * 256 + b.material * 2 + b.mesh;
                         return ka < kb;
                     });
    raw->lightDirection = Vector4f(-0.6f, 0.8f, 0.0f, 0.0f);
    raw->sunColor = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    raw->ambient = Vector4f(0.0f, 0.0f, 0.0f, 0.2f);
    return raw;
}

void DrawRawGLScene(const RawGLScene& raw)
{
    glViewport(0, 0, kViewport, kViewport);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // The device keeps the camera's matrices loaded: they come back after the draws.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    int program = -1, material = -1, mesh = -1;
    for (const RawGLScene::Draw& draw : raw.draws)
    {
        const int s = draw.material % kShaders;
        if (s != program)
        {
            program = s;
            glUseProgram(raw.programs[s]);
            glUniform4fv(raw.lightPos[s], 1, raw.lightDirection.GetPtr());
            glUniform4fv(raw.lightColor[s], 1, raw.sunColor.GetPtr());
            for (int c = 0; c < 3; ++c)
                glUniform4fv(raw.sh[s][c], 1, raw.ambient.GetPtr());
            material = -1;
        }
        if (draw.material != material)
        {
            material = draw.material;
            glUniform4fv(raw.color[s], 1, raw.colors[material].GetPtr());
        }
        if (draw.mesh != mesh)
        {
            mesh = draw.mesh;
            glBindVertexArray(raw.arrays[mesh]);
        }
        glLoadMatrixf(draw.mvp.GetPtr());
        glUniformMatrix4fv(raw.world[s], 1, GL_FALSE, draw.world.GetPtr());
        glDrawElements(GL_TRIANGLES, raw.indexCounts[mesh], GL_UNSIGNED_SHORT, (const void*)0);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFinish();
}

void BM_SceneFrameRawGL(benchmark::State& state, int size)
{
    Camera* camera = LoadSceneFrameLevel(SceneFrameSizeIndex(size));
    RawGLScene* raw = camera != nullptr ? PrepareRawGLScene(*camera) : nullptr;
    if (raw == nullptr)
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    // The engine's device caches the state it set; the peer leaves nothing it changed behind.
    DrawRawGLScene(*raw);
    for (auto _ : state)
        DrawRawGLScene(*raw);
    state.counters["covered"] = CoveredPixels();
    state.counters["visible"] = (double)raw->draws.size();
    state.SetItemsProcessed(state.iterations() * size);
    delete raw;
    // Whatever else the peer changed, the device sets again rather than trusting its cache.
    GetGfxDevice().InvalidateState();
}

// The engine's frame less the peer's, the two taking turns in one process, in the main thread's
// processor time (as SceneFrameGrowth): under the machine's load the wall-clock times of two
// 160 ms frames move by more than the share itself. The least time of each side over the pairs of
// a repetition: a slow spell only ever adds to either, so the difference is the engine's own work
// and not whichever side the spell fell on (with 5 pairs a spell once covered every peer frame of a
// repetition, hence 3 s and at least 8). The wall-clock share is reported beside it.
const double kEngineSharePairSeconds = 3.0;
const int kEngineShareMinPairs = 8;

double SceneFrameWallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_SceneFrameEngineShare(benchmark::State& state, int size)
{
    Camera* camera = LoadSceneFrameLevel(SceneFrameSizeIndex(size));
    RawGLScene* raw = camera != nullptr ? PrepareRawGLScene(*camera) : nullptr;
    if (raw == nullptr)
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    camera->Render();
    glFinish();
    DrawRawGLScene(*raw);
    device.InvalidateState();
    benchsupport::WaitForIdleWorkers();
    double engine = 0.0, peer = 0.0, engineWall = 0.0, peerWall = 0.0;
    for (auto _ : state)
    {
        engine = peer = engineWall = peerWall = 1e30;
        const double start = SceneFrameWallSeconds();
        for (int pair = 0; pair < kEngineShareMinPairs || SceneFrameWallSeconds() - start < kEngineSharePairSeconds;
             ++pair)
        {
            const double w0 = SceneFrameWallSeconds(), c0 = SceneFrameThreadSeconds();
            camera->Render();
            glFinish();
            const double w1 = SceneFrameWallSeconds(), c1 = SceneFrameThreadSeconds();
            DrawRawGLScene(*raw);
            const double w2 = SceneFrameWallSeconds(), c2 = SceneFrameThreadSeconds();
            device.InvalidateState();
            engine = std::min(engine, c1 - c0);
            peer = std::min(peer, c2 - c1);
            engineWall = std::min(engineWall, w1 - w0);
            peerWall = std::min(peerWall, w2 - w1);
        }
        // A share at or below nothing is recorded as a microsecond, which fails the growth goal
        // loudly at the tenth size rather than dividing by zero.
        state.SetIterationTime(std::max(engine - peer, 1e-6));
    }
    state.counters["engine_ms"] = 1000.0 * engine;
    state.counters["peer_ms"] = 1000.0 * peer;
    state.counters["wall_share_ms"] = 1000.0 * (engineWall - peerWall);
    state.SetItemsProcessed(state.iterations() * size);
    delete raw;
}

// "SceneFrame/<subject>@<N>": the record compares subjects of the same N.
const bool s_SceneFrameRegistered = []
{
    for (int size : kSceneSizes)
    {
        const std::string at = "@" + std::to_string(size);
        benchmark::RegisterBenchmark(("SceneFrame/Orvex" + at).c_str(), BM_SceneFrameOrvex, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SceneFrame/RawGL" + at).c_str(), BM_SceneFrameRawGL, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SceneFrame/CullOnly" + at).c_str(), BM_SceneFrameCullOnly, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }

    // The frame's processor time at 100,000 renderers against 10,000.
    benchmark::RegisterBenchmark("SceneFrameGrowth/Orvex", BM_SceneFrameGrowth, 100000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("SceneFrameGrowth/Tenth", BM_SceneFrameGrowth, 10000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    // The engine's share at 100,000 renderers against 10,000 (one repetition a set of pairs).
    benchmark::RegisterBenchmark("SceneFrameEngineShare/Orvex", BM_SceneFrameEngineShare, 100000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("SceneFrameEngineShare/Tenth", BM_SceneFrameEngineShare, 10000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    // The cull of 100,000 nodes on 7 workers against its 2 ms budget (wall-clock time: the work
    // is on the workers).
    benchmark::RegisterBenchmark("SceneFrameCull/Orvex", BM_SceneFrameCullOnly, 100000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

void BM_SceneFrameCullBudget(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.002);
}
BENCHMARK(BM_SceneFrameCullBudget)
    ->Name("SceneFrameCull/Budget2ms")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The player's device as the platform layer makes it, over the OpenGL device, with vertical sync
// left to it: the time manager does not pace the frames.
class SceneFramePlayerDevice : public PlayerGfxDevice
{
  public:
    void BeginFrame() override
    {
        GetGfxDevice().BeginFrame();
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        GetGfxDevice().EndFrame();
        m_InsideFrame = false;
    }
    void EndGeometryJobFrame() override { GetGfxDevice().EndGeometryJobFrame(); }
    void PresentFrame(bool) override { GetGfxDevice().PresentFrame(nullptr); }
    void ResetFrameStats() override { GetGfxDevice().ResetFrameStats(); }
    void FinishRendering() override { glFinish(); }
    int GetMaxSupportedVSyncCount() override { return 4; }
    bool IsCreated() override { return true; }
};
class SceneFramePlayerDisplay : public PlayerDisplay
{
  public:
    bool HasQualitySettings() override { return true; }
    int GetVSyncCount() override { return 1; }
    int GetRefreshRate() override { return 60; }
    int GetWidth() override { return kViewport; }
    int GetHeight() override { return kViewport; }
};
SceneFramePlayerDevice s_SceneFramePlayerDevice;
SceneFramePlayerDisplay s_SceneFramePlayerDisplay;

// PlayerFrameTime: whole player frames of the 10,000-renderer level, each timed on its own, in
// batches of 100, one per repetition; a batch's time is its mean ("@mean") or its 99th percentile
// ("@p99").
const int kPlayerFrameBatch = 100;

void RunPlayerFrames(benchmark::State& state, bool performRendering, bool percentile)
{
    if (LoadSceneFrameLevel(1) == nullptr)
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    SetPlayerGfxDevice(&s_SceneFramePlayerDevice);
    SetPlayerDisplay(&s_SceneFramePlayerDisplay);
    for (int warm = 0; warm < 3; ++warm)
        PlayerLoop(false, performRendering, nullptr);
    glFinish();
    std::vector<double> frames(kPlayerFrameBatch), all;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (double& frame : frames)
        {
            const auto start = std::chrono::steady_clock::now();
            PlayerLoop(false, performRendering, nullptr);
            glFinish();
            frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            sum += frame;
        }
        all.insert(all.end(), frames.begin(), frames.end());
        std::sort(frames.begin(), frames.end());
        state.SetIterationTime(percentile ? frames[kPlayerFrameBatch * 99 / 100] : sum / kPlayerFrameBatch);
    }
    if (!all.empty())
    {
        double sum = 0.0;
        for (double f : all)
            sum += f;
        std::sort(all.begin(), all.end());
        state.counters["mean_ms"] = 1000.0 * sum / (double)all.size();
        state.counters["p99_ms"] = 1000.0 * all[all.size() * 99 / 100];
    }
    state.SetItemsProcessed(state.iterations() * kPlayerFrameBatch);
}

const bool s_PlayerFrameTimeRegistered = []
{
    for (bool percentile : {false, true})
    {
        const std::string at = percentile ? "@p99" : "@mean";
        benchmark::RegisterBenchmark(("PlayerFrameTime/Orvex" + at).c_str(), RunPlayerFrames, true,
                                     percentile)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("PlayerFrameTime/RenderingOff" + at).c_str(), RunPlayerFrames, false,
                                     percentile)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    return true;
}();

// The engine as the player starts it for these frames: the classes, the OpenGL device, the job
// queue, the level loading and the frame's managers.
bool StartSceneFrameEngine()
{
    InstallTexture2DClass();
    InstallBuiltinTextures();
    InstallMeshClass();
    InstallCameraClass();
    InstallRenderLoops();
    InstallShaderClasses();
    InstallRenderTextureClass();
    InstallVertexUtilities();
    GetLevelCompletionHooks().updateAllRenderers = RenderManager::UpdateAllRenderers;
    RuntimeInitialize();
    BaseObjectManager::StaticInitialize();
    g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
    g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
    g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();

    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        return false;
    SetGfxDevice(device);
    Glintwork::InstallShaderDeviceHooks();
    if (Glintwork::g_SharedPassContext == nullptr)
        Glintwork::ShaderPassContextStaticInitialize();
    builtintex::GenerateBuiltinTextures();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)kViewport, (float)kViewport));
    CreateJobQueue(kWorkers);

    RenderSettings& settings = SceneFrameProduce<RenderSettings>();
    settings.Reset();
    settings.SetAmbientMode(RenderSettings::kAmbientFlat);
    settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    settings.UpdateFinalAmbientProbe();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
    QualitySettings& quality = SceneFrameProduce<QualitySettings>();
    quality.Reset();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
    TimeManager& time = SceneFrameProduce<TimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, &time);
    time.ResetTime(true);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, &SceneFrameProduce<DelayedCallManager>());

    InitPathNamePersistentManager();
    InitializeAsyncReadManager();
    InstallPlayerLoadingSlots();
    s_SceneFrameFolder = MakeTemporaryFolder("orvex-scene-frame");
    if (s_SceneFrameFolder.empty())
        return false;
    std::atexit([] { RemoveTemporaryFolder(s_SceneFrameFolder); });
    File::SetCurrentDirectory(s_SceneFrameFolder);
    BuildSettings& build = SceneFrameProduce<BuildSettings>();
    build.levels = {"Assets/Scene1000.scene", "Assets/Scene10000.scene", "Assets/Scene100000.scene"};
    build.AwakeFromLoad(kAwakeFromLoadManagersLoaded);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, &build);
    // The loads' console lines stay on standard output rather than in a player log.
    PlayerSettings& player = SceneFrameProduce<PlayerSettings>();
    player.usePlayerLog = false;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, &player);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // The C heap as the player leaves it: with a trim threshold set, glibc stops raising its mapping
    // threshold, and the frame's large per-frame blocks would be mapped and faulted in anew each frame.
    return benchsupport::RunBenchmarks(argc, argv);
}
