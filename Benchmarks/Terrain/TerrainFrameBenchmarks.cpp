// TerrainFrame: a 1025 x 1025 terrain (6 patch levels) seen by a camera moving along a 200-position
// path over it, drawn into a 640 x 480 target; per position the camera's frame, that is the
// terrain manager's cull (levels, transitions, queuing) and the queued patches drawn, buffers
// refilled as patches come and go. Beside it the same visible patches (found beforehand) drawn by
// hand in OpenGL from vertex buffers prebuilt for every patch the path shows and the 16 index
// buffers of the edge masks, with one program of the same work: per patch glBindBuffer,
// glVertexAttribPointer and glDrawElements. Goal: at most 1.3 times the hand-made frames.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Benchmarks/RenderLoops/GlslByHand.h"

#include "Benchmarks/Terrain/TerrainBenchmarkEngine.h"
#include "Benchmarks/Terrain/TerrainHandDrawing.h"
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

void InstallMeshClass();
void InstallShaderClasses();

namespace
{
const int kPositions = 200;
const int kWidth = 640, kHeight = 480;

template <class T> T& ProduceObject()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

using terrainhand::Patch;

struct Fixture
{
    Camera* camera = nullptr;
    std::vector<Vector3f> path;
    // Per position: the projection and view, and the patches drawn.
    std::vector<Matrix4x4f> projections, views;
    std::vector<std::vector<Patch>> patches;
    GLuint indexBuffers[16] = {};
    GLsizei indexCounts[16] = {};
    GLuint framebuffer = 0, color = 0, depth = 0, program = 0;
    size_t patchesDrawn = 0;
};

void SetUpEngine()
{
    StartTerrainRenderingBenchmarkEngine();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)kWidth, (float)kHeight));
    InitializeModule_Terrain();
}

Fixture& GetFixture()
{
    static Fixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    fixture = new Fixture();
    SetUpEngine();
    ScriptMapper& mapper = ProduceObject<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, &mapper);
    if (!terrainhand::RegisterTerrainShaders(mapper))
        abort();

    // Rolling hills over 1000 x 200 x 1000.
    TerrainData& data = ProduceObject<TerrainData>();
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetResolution(1025);
    heightmap.SetSize(Vector3f(1000.0f, 200.0f, 1000.0f));
    std::vector<float> heights((size_t)1025 * 1025);
    for (int z = 0; z < 1025; ++z)
        for (int x = 0; x < 1025; ++x)
            heights[(size_t)z * 1025 + x] =
                0.5f + 0.25f * std::sin(x * 0.021f) * std::cos(z * 0.017f) + 0.1f * std::sin((x + 2 * z) * 0.09f) +
                0.02f * std::sin(x * 0.7f + z * 0.3f);
    heightmap.SetHeights(0, 0, 1025, 1025, heights.data(), false);
    Orvex::GameObject& terrainObject = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    Terrain& terrain = static_cast<Terrain&>(terrainObject.GetComponentAtIndex(1));
    terrain.SetTerrainData(PPtr<TerrainData>(&data));

    RenderTexture& target = ProduceObject<RenderTexture>();
    target.SetWidth(kWidth);
    target.SetHeight(kHeight);
    target.Create();
    Orvex::GameObject& cameraObject = CreateGameObject("Terrain Camera", "Transform", "Camera", nullptr);
    Transform& transform = static_cast<Transform&>(cameraObject.GetComponentAtIndex(0));
    Camera& camera = static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(2000.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetTargetTexture(&target);
    fixture->camera = &camera;
    // Heading along the diagonal, looking 35 degrees down.
    const Quaternionf yaw(0.0f, std::sin(0.3926991f), 0.0f, std::cos(0.3926991f));
    const Quaternionf pitch(std::sin(0.3054326f), 0.0f, 0.0f, std::cos(0.3054326f));
    transform.SetLocalRotation(yaw * pitch);
    for (int p = 0; p < kPositions; ++p)
    {
        const float t = (float)p / (float)(kPositions - 1);
        fixture->path.push_back(Vector3f(100.0f + 700.0f * t, 230.0f, 100.0f + 700.0f * t));
    }

    // Each position once, for the patches the peer draws.
    std::map<int, GLuint> buffers; // by node index
    std::vector<unsigned char> vertices;
    for (const Vector3f& at : fixture->path)
    {
        transform.SetLocalPosition(at);
        camera.Render();
        fixture->projections.push_back(camera.GetProjectionMatrix());
        fixture->views.push_back(camera.GetWorldToCameraMatrix());
        GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
        TerrainRenderer& renderer = *terrain.GetTerrainRendererDontCreate();
        std::vector<Patch> drawn;
        dynamic_array<QuadTreeNode>& nodes = renderer.GetNodes();
        // The patches the camera's culling keeps.
        Plane planes[6];
        ExtractProjectionPlanes(camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix(), planes);
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const QuadTreeNode& node = nodes[i];
            if (node.visibility != kNodeVisible || !IntersectAABBFrustumFull(node.worldBounds, planes))
                continue;
            GLuint& buffer = buffers[(int)i];
            if (buffer == 0)
                buffer = terrainhand::MakePatchVertexBuffer(heightmap, node, &renderer, vertices);
            drawn.push_back(Patch{buffer, node.edgeMask & 15});
            ++fixture->patchesDrawn;
        }
        fixture->patches.push_back(drawn);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The engine's last frame shows the terrain in the middle of the picture, not the clear colour.
    RenderTexture::SetActive(&target);
    unsigned char middle[4] = {};
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle);
    RenderTexture::SetActive(nullptr);
    if (middle[1] < 100 || fixture->patchesDrawn == 0)
    {
        fprintf(stderr, "the terrain frame drew no terrain\n");
        abort();
    }
    terrainhand::MakeEdgeMaskIndexBuffers(fixture->indexBuffers, fixture->indexCounts);

    glGenTextures(1, &fixture->color);
    glBindTexture(GL_TEXTURE_2D, fixture->color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &fixture->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, fixture->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glGenFramebuffers(1, &fixture->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, fixture->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fixture->color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fixture->depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fixture->program = CompileGlslByHand(terrainhand::UnlitGlsl());
    return *fixture;
}

void DrawPathByHand(Fixture& f)
{
    glBindFramebuffer(GL_FRAMEBUFFER, f.framebuffer);
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glUseProgram(f.program);
    glEnableVertexAttribArray(0);
    for (size_t p = 0; p < f.patches.size(); ++p)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(f.projections[p].GetPtr());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(f.views[p].GetPtr());
        terrainhand::DrawPatches(f.patches[p], f.indexBuffers, f.indexCounts);
    }
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
}

void BM_TerrainFrameOrvex(benchmark::State& state)
{
    Fixture& f = GetFixture();
    Transform& transform = static_cast<Transform&>(f.camera->GetGameObject().GetComponentAtIndex(0));
    for (auto _ : state)
    {
        for (const Vector3f& at : f.path)
        {
            transform.SetLocalPosition(at);
            f.camera->Render();
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)f.patchesDrawn);
}
BENCHMARK(BM_TerrainFrameOrvex)->Name("TerrainFrame/Orvex")->Unit(benchmark::kMillisecond);

void BM_TerrainFrameDirectGL(benchmark::State& state)
{
    Fixture& f = GetFixture();
    DrawPathByHand(f);
    for (auto _ : state)
        DrawPathByHand(f);
    state.SetItemsProcessed(state.iterations() * (int64_t)f.patchesDrawn);
    // The peer turns face culling off again behind the device's cache, which would leave the
    // engine's frames drawing back faces: whatever the peer changed, the device sets again.
    GetGfxDevice().InvalidateState();
}
BENCHMARK(BM_TerrainFrameDirectGL)->Name("TerrainFrame/DirectGL")->Unit(benchmark::kMillisecond);
} // namespace
