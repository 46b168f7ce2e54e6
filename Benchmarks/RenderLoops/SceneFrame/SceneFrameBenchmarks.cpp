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

#include "Benchmarks/RenderLoops/SceneFrame/SceneFrameEngine.h"
#include "Benchmarks/RenderLoops/SceneFrame/SceneFrameScene.h"
#include "Benchmarks/Serialization/LevelFilePair.h"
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

namespace
{
using namespace sceneframe;

const int kSceneSizes[3] = {1000, 10000, 100000};
const int kWorkers = 7;
const int kViewport = 64;

std::string s_SceneFrameFolder;

// The level file of count renderers, the camera and the light; the meshes, shaders and materials
// in its shared-assets file.
bool WriteSceneFrameLevel(int count, const std::string& level, const std::string& sharedAssets)
{
    std::vector<Object*> assets, scene;
    SceneFrameAssets made;
    if (!MakeSceneFrameAssets(made))
        return false;
    assets = {made.box, made.sphere};
    assets.insert(assets.end(), made.shaders, made.shaders + kShaders);
    assets.insert(assets.end(), made.materials, made.materials + kMaterials);

    Camera& camera = MakeSceneFrameCamera();
    Orvex::GameObject& cameraObject = camera.GetGameObject();
    scene = {&cameraObject, &cameraObject.GetComponentAtIndex(0), &camera};
    Light& light = MakeSceneFrameSun(kShadowNone);
    Orvex::GameObject& lightObject = light.GetGameObject();
    scene.insert(scene.end(), {&lightObject, &lightObject.GetComponentAtIndex(0), &light});

    std::mt19937 random((unsigned)count);
    for (int i = 0; i < count; ++i)
    {
        Orvex::GameObject& go = MakeSceneFrameRenderer(i, random, made);
        for (int c = -1; c < 3; ++c)
            scene.push_back(c < 0 ? (Object*)&go : (Object*)&go.GetComponentAtIndex(c));
    }

    const bool ok = WriteLevelFilePair(s_SceneFrameFolder, level, sharedAssets, assets, scene);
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
    state.counters["covered"] = CoveredPixels(kViewport, kViewport);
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
    DrawRawGLScene(*raw, kViewport, kViewport);
    for (auto _ : state)
        DrawRawGLScene(*raw, kViewport, kViewport);
    state.counters["covered"] = CoveredPixels(kViewport, kViewport);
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
    DrawRawGLScene(*raw, kViewport, kViewport);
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
            DrawRawGLScene(*raw, kViewport, kViewport);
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

SceneFramePlayerDevice s_SceneFramePlayerDevice;
SceneFramePlayerDisplay s_SceneFramePlayerDisplay(kViewport, kViewport);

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
    StartSceneFrameClasses(nullptr, nullptr);
    if (!StartSceneFrameGraphics(kViewport, kViewport, kWorkers))
        return false;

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
