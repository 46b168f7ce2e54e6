// GameFrame: a game's whole frame at scale, driven by PlayerLoop. One scene at three sizes s = 1,
// 10 and 100 ("@1", "@10", "@100"): 1,000·s mesh renderers under one directional light with hard
// shadows (the frame-at-scale scene's meshes, materials and layout, a tenth in view), 100·s
// Animators on a 20-curve clip, 100·s rigid bodies settling in a pile on a floor, 10·s 2D bodies
// settling on a ground, s particle systems of 1,000 live particles and 10·s navigation agents
// crossing the crowd benchmarks' 20 x 20-tile mesh (every (1,000 / 10·s)-th of their agents, no
// avoidance, paths found before the first frame), and at every size the mixing benchmarks' 64
// looping voices playing into the null audio back end (its thread mixes a block every block of
// real time, off the main thread), 4·s sprites on a grid 12 in front of the camera, and an overlay
// canvas of 20·s quads (the canvas benchmarks' grid) whose quads are set again every frame. The
// time manager steps 0.02 s per frame (a capture rate of 50), so every frame makes one fixed step.
// A run is 200 frames from a freshly built scene (40 at 100 times, where a frame takes most of a
// second: the boxes land by the 17th frame, so the pile's contacts are in it); the recorded time is
// the mean frame.
//
// GameFrame/Peers@s: the same work done by each subsystem's own peer, one after the other, summed
// per frame: the same boxes in a btDiscreteDynamicsWorld and the same 2D boxes in a b2World stepped
// directly, the plain animation loop writing the same transforms, the plain particle loop over the
// same stores, the crowd benchmarks' plain loop over the same agents, the mixing benchmarks' plain
// mixer over the same voices (a block of 1,024 frames a frame, on the main thread), the sprite
// benchmarks' hand batches over the same sprites, the canvas benchmarks' hand batch over the same
// quads, and the hand-made GL drawing of the same visible set at 640 x 480.
//
// Both sides report each subsystem's milliseconds per frame as counters of the same names; the
// engine's from timing the frame loop's slots and the audio module's steps, its render time being
// the rest of the frame.
// The scene's shaders have a shadow-caster pass: the engine draws the sun's four cascades of
// casters, the camera's depth and the screen-space term; the peer draws the same map of the light's
// culled casters (each cascade fitted around its slice of the view, keeping the casters whose
// shadows can fall in it), the visible set's depth and the same collection, before the scene. The
// forward pass does not sample the term on either side.
// The sprites are drawn within the camera's render on the engine's side, so their time is in
// render_ms on both, as is the terrain's: one 257 x 257 heightmap at every size, under the scene,
// drawn unlit by the engine and, by the peer, as the terrain frame benchmark's hand-made side draws
// its patches (the ones the terrain's cull keeps, each from a vertex buffer of its own). The
// terrain neither casts nor receives shadows on either side.
// Goals: Orvex ÷ Peers at most 1.3 at every size.
//
// GameFrameGrowth: the frame at 100 times ("Orvex") against the frame at 1 time ("Hundredth"): at
// most 110.
//
// A program of its own: it starts every subsystem of the frame in one engine.

#include "Benchmarks/Animator/AnimatorUpdateScene.h"
#include "Benchmarks/Audio/PlainMixer.h"
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Benchmarks/Navigation/CrowdPlainLoop.h"
#include "Benchmarks/ParticleSystem/StillParticles.h"
#include "Benchmarks/Physics/PhysicsPile.h"
#include "Benchmarks/Physics2D/Physics2DPile.h"
#include "Benchmarks/Player/GameFrameShadows.h"
#include "Benchmarks/Player/GameFrameTerrain.h"
#include "Benchmarks/RenderLoops/SceneFrame/SceneFrameEngine.h"
#include "Benchmarks/RenderLoops/SceneFrame/SceneFrameScene.h"
#include "Benchmarks/Sprites/SpriteHandBatch.h"
#include "Benchmarks/UI/CanvasHandBatch.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Modules/ModuleManager.h"
#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshData.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/UI/UIShaders.h"
#include "Tests/Runtime/Graphics/ModeTakingScreenManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace sceneframe;

const int kScales[3] = {1, 10, 100};
const int kWidth = 640, kHeight = 480;
const int kWorkers = 7;
const float kStep = 0.02f;

int FramesAt(int scale)
{
    return scale < 100 ? 200 : 40;
}

// The subsystems a frame's time is split into.
enum Part
{
    kRender,
    kAnimation,
    kPhysics,
    kPhysics2D,
    kParticles,
    kNavigation,
    kAudio,
    kCanvas,
    kPartCount
};
const char* const kPartNames[kPartCount] = {"render_ms", "animation_ms", "physics_ms", "physics2D_ms",
                                            "particles_ms", "navigation_ms", "audio_ms", "canvas_ms"};

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The engine's slots, each timed into its subsystem's total; the rest of the frame is the render.
const int kSlotCount = sizeof(PlayerLookCallbacks) / sizeof(PlayerLookCallbacks::Callback);
PlayerLookCallbacks::Callback s_Slots[kSlotCount];
double s_PartSeconds[kPartCount];
int s_FixedPhysicsSteps = 0;
const int kPhysicsFixedUpdateSlot = 4;

int PartOfSlot(int slot)
{
    if (slot <= 3 || slot == 13 || slot == 14)
        return kAnimation;
    if (slot <= 8)
        return kPhysics;
    if (slot <= 10)
        return kPhysics2D;
    if (slot <= 12)
        return kNavigation;
    if (slot >= 15 && slot <= 20)
        return kCanvas;
    if (slot >= 24 && slot <= 26)
        return kParticles;
    return kRender;
}

template <int kSlot> void TimedSlot()
{
    const double start = Now();
    s_Slots[kSlot]();
    s_PartSeconds[PartOfSlot(kSlot)] += Now() - start;
    if (kSlot == kPhysicsFixedUpdateSlot)
        ++s_FixedPhysicsSteps;
}

// Again after a scene is built: a module may fill its slots when its first component appears.
template <int... kSlot> void TimeSlots(std::integer_sequence<int, kSlot...>)
{
    PlayerLookCallbacks::Callback* slots = reinterpret_cast<PlayerLookCallbacks::Callback*>(&gPlayerLoopCallbacks);
    const PlayerLookCallbacks::Callback timed[] = {&TimedSlot<kSlot>...};
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i] != nullptr && slots[i] != timed[i])
        {
            s_Slots[i] = slots[i];
            slots[i] = timed[i];
        }
}

// The audio module's frame steps, timed; the rest forwards as it is.
class TimedAudio : public IAudio
{
  public:
    IAudio* audio = nullptr;
    void SetPause(bool pause) override { audio->SetPause(pause); }
    void FixedUpdate() override
    {
        const double start = Now();
        audio->FixedUpdate();
        s_PartSeconds[kAudio] += Now() - start;
    }
    void Update() override
    {
        const double start = Now();
        audio->Update();
        s_PartSeconds[kAudio] += Now() - start;
    }
    void StopVideoTextures() override { audio->StopVideoTextures(); }
    void UpdateVideoTextures() override { audio->UpdateVideoTextures(); }
    void PauseVideoTextures() override { audio->PauseVideoTextures(); }
    void SuspendVideoTextures() override { audio->SuspendVideoTextures(); }
    void ResumeVideoTextures() override { audio->ResumeVideoTextures(); }
    MovieTexture* CreateMovieTextureFromWWW(WWW& www) override { return audio->CreateMovieTextureFromWWW(www); }
    AudioClip* CreateAudioClipFromWWW(WWW& www, bool stream, int type) override
    {
        return audio->CreateAudioClipFromWWW(www, stream, type);
    }
    bool IsFormatSupportedByPlatform(const char* type) override { return audio->IsFormatSupportedByPlatform(type); }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override
    {
        return audio->GetOrCreateDSPFromCustomFilter(filter);
    }
    AudioCustomFilter* CreateAudioCustomFilter(VudiDoverezor* behaviour) override
    {
        return audio->CreateAudioCustomFilter(behaviour);
    }
    void DeleteAudioCustomFilter(AudioCustomFilter* filter) override { audio->DeleteAudioCustomFilter(filter); }
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override
    {
        return audio->GetDSPFromAudioCustomFilter(filter);
    }
    void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) override { audio->SetBypassOnDSP(dsp, bypass); }
    void AudioManagerAwakeFromLoad(AwakeFromLoadMode mode) override { audio->AudioManagerAwakeFromLoad(mode); }
};
TimedAudio s_TimedAudio;

void InstallGameModules()
{
    InstallPhysicsClasses();
    InstallPhysics2DModule();
    InstallAnimationClipClasses();
    InstallAnimationModule();
    InstallParticleSystemClasses();
    InstallNavigationClasses();
    InstallAudioModule();
    InstallUIModule();
    InstallTerrainClasses();
}

// The audio manager at the mixer's rate over the null back end (no driver: the output is a thread
// mixing a block every block of real time), its frame steps timed; and the mixing benchmarks'
// voices as clips.
std::vector<AudioClip*> s_VoiceClips;

// The sprites' and the canvas's texture, shader and sprite (2 x 2 pixels at 4 a unit: a quad half
// a unit wide about its centre); the screen the overlay canvas covers.
struct UIAssets
{
    Texture2D* texture = nullptr;
    Shader* shader = nullptr;
    Sprite* sprite = nullptr;
} s_UI;

void StartUI()
{
    InitModeTakingScreenManager();
    GetScreenManager().SetResolutionImmediate(kWidth, kHeight, false, 0);
    s_UI.texture = &UIBenchmark::MakeGreenTexture();
    s_UI.shader = &SceneFrameProduce<Shader>();
    s_UI.shader->SetScript(kUIDefaultShaderText);
    s_UI.sprite = &SceneFrameProduce<Sprite>();
    s_UI.sprite->Initialize(s_UI.texture, Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 4.0f, 0, kSpriteMeshTypeFullRect,
                            Vector4f(0, 0, 0, 0));
    s_UI.sprite->AwakeFromLoad(kAwakeFromLoadDefault);
}

// Sprite i of a scene: on a grid of 25 columns 0.7 apart, 12 in front of the camera.
Vector3f SpritePosition(int i)
{
    return Vector3f(-8.4f + 0.7f * (float)(i % 25), -5.0f + 0.7f * (float)(i / 25), 12.0f);
}
bool StartAudio()
{
    if (GetIAudio() == nullptr)
        return false;
    AudioManager& audio = SceneFrameProduce<AudioManager>();
    audio.m_SampleRate = plainmixer::kRate;
    SetManagerPtrInContext(ManagerContext::kAudioManager, &audio);
    audio.AwakeFromLoad(kAwakeFromLoadDefault);
    int output = -1;
    if (audio.GetFMODSystem() == nullptr || audio.GetFMODSystem()->getOutput(&output) != FMOD::kOK ||
        output != FMOD::kOutputNoSound)
        return false;
    s_TimedAudio.audio = GetIAudio();
    SetIAudio(&s_TimedAudio);
    for (const plainmixer::VoiceData& voice : plainmixer::Voices())
    {
        AudioClip& clip = SceneFrameProduce<AudioClip>();
        if (!clip.CreateUserSound("Voice", plainmixer::kVoiceFrames, 2, plainmixer::kRate, false))
            return false;
        std::vector<float> samples(voice.samples.size());
        for (size_t k = 0; k < samples.size(); ++k)
            samples[k] = (float)voice.samples[k] / 32768.0f;
        if (!clip.SetData(samples.data(), plainmixer::kVoiceFrames, 0))
            return false;
        s_VoiceClips.push_back(&clip);
    }
    return true;
}

// The crowd benchmarks' mesh as the engine loads it: the same tiles and parameters.
bool LoadCrowdMesh()
{
    if (GetNavMeshManager() == nullptr)
        InitializeNavMeshManager();
    NavMeshData& asset = SceneFrameProduce<NavMeshData>();
    asset.m_NavMeshParams = NavMeshParams{navtest::TileSize(4), 2.0f, 0.5f, 0.4f, navtest::kCellSize};
    for (int y = 0; y < crowdplain::kTiles; ++y)
        for (int x = 0; x < crowdplain::kTiles; ++x)
        {
            navtest::QuadTile tile;
            tile.tx = x;
            tile.ty = y;
            int size = 0;
            unsigned char* data = navtest::BuildQuadTile(tile, &size);
            if (data == nullptr)
                return false;
            asset.m_NavMeshTiles.emplace_back();
            asset.m_NavMeshTiles.back().m_MeshData.assign(data, data + size);
            dtFree(data);
        }
    if (GetNavMeshManager()->LoadData(&asset) == 0)
        return false;
    // Paths are found in the frame they are asked for, as the crowd benchmarks find them (after
    // the load, which sets the manager's defaults again).
    GetNavMeshManager()->SetPathfindingIterationsPerFrame(1 << 20);
    return true;
}

// Every (1,000 / count)-th of the crowd benchmarks' agents: their rows and columns spread out.
std::vector<crowdplain::Agent> CrowdAgents(int count)
{
    const std::vector<crowdplain::Agent>& all = crowdplain::GetWorld().m_agents;
    std::vector<crowdplain::Agent> agents;
    for (int i = 0; i < count; ++i)
        agents.push_back(all[(size_t)i * all.size() / (size_t)count]);
    return agents;
}

// The player's device, keeping a frame's draw counts before the loop resets them.
GfxDeviceStats::DrawStats s_LastDraws;
class GameFramePlayerDevice : public SceneFramePlayerDevice
{
  public:
    void ResetFrameStats() override
    {
        const GfxDeviceStats::DrawStats& draws = GetGfxDevice().GetFrameStats().GetDrawStats();
        if (draws.calls > 0)
            s_LastDraws = draws;
        SceneFramePlayerDevice::ResetFrameStats();
    }
};
GameFramePlayerDevice s_Device;
SceneFramePlayerDisplay s_Display(kWidth, kHeight);
SceneFrameAssets s_Assets;

bool StartGameFrameEngine()
{
    StartSceneFrameClasses(InstallGameModules, [] { ModuleManager::Get().m_ModuleInitialize.Invoke(); });
    if (!StartSceneFrameGraphics(kWidth, kHeight, kWorkers))
        return false;
    // The pool of the shadows' screen-space and depth textures.
    RenderBufferManager::InitRenderBufferManager();
    PhysicsManager& physics = SceneFrameProduce<PhysicsManager>();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, &physics);
    physics.AwakeFromLoad(kAwakeFromLoadDefault);
    Physics2DSettings& physics2D = SceneFrameProduce<Physics2DSettings>();
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, &physics2D);
    physics2D.AwakeFromLoad(kAwakeFromLoadDefault);
    GetTimeManager().SetFixedDeltaTime(kStep);
    SetPlayerGfxDevice(&s_Device);
    SetPlayerDisplay(&s_Display);
    if (!MakeSceneFrameAssets(s_Assets))
        return false;
    // The scene's shaders cast shadows; the sun's term is collected in screen space.
    for (int s = 0; s < kShaders; ++s)
        if (!s_Assets.shaders[s]->SetScript(gameshadows::ShaderTextWithCaster(s)))
            return false;
    ScriptMapper& mapper = SceneFrameProduce<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, &mapper);
    Shader& collector = SceneFrameProduce<Shader>();
    if (!collector.SetScript(kBuiltinCollectShadowsShaderText))
        return false;
    mapper.AddBuiltinShader("Hidden/Internal-PrePassCollectShadows", PPtr<Shader>(&collector));
    if (!gameterrain::RegisterTerrainShaders(mapper))
        return false;
    if (GetITerrainManager() == nullptr)
        InitializeModule_Terrain();
    SetIsWorldPlaying(true);
    StartUI();
    return LoadCrowdMesh() && StartAudio();
}

bool Started()
{
    static const bool s_Started = StartGameFrameEngine();
    return s_Started;
}

// The scene at a size; the engine's physics only where the engine steps it.
struct GameScene
{
    Camera* camera = nullptr;
    std::vector<Orvex::GameObject*> objects;
    animatorscene::AnimatorUpdateScene animated;
    std::vector<ParticleSystem*> particles;
    std::unique_ptr<physicspile::EngineStage> bodies;
    std::vector<Orvex::GameObject*> pile; // the 2D ground first
    std::vector<NavMeshAgent*> agents;
    std::vector<AudioSource*> voices;
    std::vector<SpriteRenderer*> sprites;
    UI::Canvas* canvas = nullptr;
    Orvex::Material* uiMaterial = nullptr;
    TerrainData* terrainData = nullptr;
    Terrain* terrain = nullptr;
    std::vector<UI::CanvasRenderer*> canvasRenderers;
    std::vector<std::vector<UI::UIVertex>> quads;
    std::string error;

    GameScene(int scale, bool enginePhysics)
    {
        camera = &MakeSceneFrameCamera();
        objects.push_back(&camera->GetGameObject());
        if (enginePhysics)
            AddComponent(camera->GetGameObject(), "AudioListener", nullptr);
        objects.push_back(&MakeSceneFrameSun(kShadowHard).GetGameObject());
        const int renderers = 1000 * scale;
        std::mt19937 random((unsigned)renderers);
        for (int i = 0; i < renderers; ++i)
            objects.push_back(&MakeSceneFrameRenderer(i, random, s_Assets));
        error = animated.Build(100 * scale);
        objects.insert(objects.end(), animated.roots.begin(), animated.roots.end());
        for (int s = 0; s < scale; ++s)
        {
            particles.push_back(&benchsupport::MakeStillParticleSystem(s, 1000));
            objects.push_back(&particles.back()->GetGameObject());
        }
        const int quadCount = 20 * scale;
        for (int i = 0; i < quadCount; ++i)
            quads.push_back(canvashand::GridQuad(i, quadCount, kWidth, kHeight));
        if (enginePhysics)
        {
            AddTerrain();
            // The UI's material is the scene's own: the peer's side looks the scene's materials up
            // by their order and makes none.
            uiMaterial = Orvex::Material::CreateMaterial(*s_UI.shader, 0);
            AddSprites(scale, uiMaterial);
            Orvex::GameObject& root = CreateGameObject("Canvas", "RectTransform", "Canvas", nullptr);
            canvas = root.QueryComponent<UI::Canvas>();
            canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
            objects.push_back(&root);
            for (int i = 0; i < quadCount; ++i)
            {
                Orvex::GameObject& go = CreateGameObject("Quad", "RectTransform", "CanvasRenderer", nullptr);
                go.QueryComponentTransform()->SetParent(root.QueryComponentTransform(), kParentKeepLocalValues);
                UI::CanvasRenderer& renderer = *go.QueryComponent<UI::CanvasRenderer>();
                renderer.SetVertices(quads[(size_t)i].data(), 4);
                renderer.SetMaterial(uiMaterial, s_UI.texture);
                canvasRenderers.push_back(&renderer);
            }
        }
        if (enginePhysics)
        {
            bodies.reset(new physicspile::EngineStage(100 * scale, true));
            pile = Physics2DPile::MakePile(10 * scale);
            objects.insert(objects.end(), pile.begin(), pile.end());
            // The agents as the crowd benchmarks' plain loop steers them: no avoidance.
            for (const crowdplain::Agent& walker : CrowdAgents(10 * scale))
            {
                Orvex::GameObject& go = CreateGameObject("Agent", "Transform", nullptr);
                go.QueryComponentTransform()->SetPosition(Vector3f(walker.start[0], walker.start[1], walker.start[2]));
                AddComponent(go, "NavMeshAgent", nullptr);
                NavMeshAgent& agent = *go.QueryComponent<NavMeshAgent>();
                agent.SetRadius(crowdplain::kRadius);
                agent.SetObstacleAvoidanceType(0);
                agent.SetAvoidancePriority(49);
                agent.SetDestination(Vector3f(walker.goal[0], walker.goal[1], walker.goal[2]));
                agents.push_back(&agent);
                objects.push_back(&go);
            }
            // The voices, looping in two dimensions at their volumes and pans.
            for (size_t v = 0; v < s_VoiceClips.size(); ++v)
            {
                Orvex::GameObject& go = CreateGameObject("Voice", "Transform", nullptr);
                AudioSource& source = SceneFrameProduce<AudioSource>();
                source.Reset();
                source.SetPlayOnAwake(false);
                Orvex::GameObject::AddComponentInternal(go, source);
                source.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
                source.SetAudioClip(s_VoiceClips[v]);
                source.SetVolume(plainmixer::Voices()[v].volume);
                source.SetPan(plainmixer::Voices()[v].pan);
                source.SetPanLevel(0.0f);
                source.SetLoop(true);
                source.Play();
                voices.push_back(&source);
                objects.push_back(&go);
            }
        }
    }
    ~GameScene()
    {
        bodies.reset();
        for (Orvex::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        if (uiMaterial != nullptr)
            DestroySingleObject(uiMaterial);
        if (terrainData != nullptr)
            DestroySingleObject(terrainData);
    }

    // The terrain and its data, the scene's own.
    void AddTerrain()
    {
        terrainData = &gameterrain::MakeTerrainData();
        Orvex::GameObject& go = gameterrain::MakeTerrain(*terrainData);
        terrain = go.QueryComponent<Terrain>();
        objects.push_back(&go);
    }

    // The sprites, drawn with material where the engine draws them.
    void AddSprites(int scale, Orvex::Material* material)
    {
        for (int i = 0; i < 4 * scale; ++i)
        {
            Orvex::GameObject& go = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
            go.QueryComponentTransform()->SetPosition(SpritePosition(i));
            SpriteRenderer& renderer = *go.QueryComponent<SpriteRenderer>();
            renderer.SetSprite(PPtr<Sprite>(s_UI.sprite));
            if (material != nullptr)
            {
                renderer.SetMaterialCount(1);
                renderer.SetMaterial(PPtr<Orvex::Material>(material), 0);
            }
            sprites.push_back(&renderer);
            objects.push_back(&go);
        }
    }
};

// The 2D boxes below where they started: the pile fell.
int Fallen2D(const std::vector<Orvex::GameObject*>& pile)
{
    int fallen = 0;
    for (size_t i = 1; i < pile.size(); ++i)
    {
        const float start = Physics2DPile::BoxPosition((int)i - 1).y;
        fallen += pile[i]->QueryComponentTransform()->GetPosition().y < start - 0.01f;
    }
    return fallen;
}

int Fallen2D(const Physics2DPile::Box2DPile& pile)
{
    int fallen = 0;
    for (size_t i = 0; i < pile.poses.size(); ++i)
        fallen += pile.poses[i].p.y < Physics2DPile::BoxPosition((int)i).y - 0.01f;
    return fallen;
}

void ReportParts(benchmark::State& state, const double (&seconds)[kPartCount], int frames)
{
    for (int p = 0; p < kPartCount; ++p)
        state.counters[kPartNames[p]] = 1000.0 * seconds[p] / frames;
}

void BM_GameFrameOrvex(benchmark::State& state, int scale)
{
    if (!Started())
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    const int frames = FramesAt(scale);
    for (auto _ : state)
    {
        GameScene scene(scale, true);
        if (!scene.error.empty())
        {
            state.SkipWithError(scene.error.c_str());
            return;
        }
        TimeSlots(std::make_integer_sequence<int, kSlotCount>());
        // The agents' paths, found before the frames as the plain loop finds them.
        GetNavMeshManager()->Update();
        GetTimeManager().ResetTime(true);
        GetTimeManager().SetCaptureFramerate(50);
        benchsupport::WaitForIdleWorkers();
        for (double& part : s_PartSeconds)
            part = 0.0;
        s_FixedPhysicsSteps = 0;
        double total = 0.0;
        for (int f = 0; f < frames; ++f)
        {
            const double start = Now();
            // The canvas's quads set again, as the peer writes its batch every frame.
            for (size_t q = 0; q < scene.canvasRenderers.size(); ++q)
                scene.canvasRenderers[q]->SetVertices(scene.quads[q].data(), 4);
            s_PartSeconds[kCanvas] += Now() - start;
            // The device counts the last frame's draws only.
            if (f == frames - 1)
            {
                s_LastDraws = GfxDeviceStats::DrawStats();
                GetGfxDevice().GetFrameStats().BeginFrameStats();
            }
            PlayerLoop(false, true, nullptr);
            glFinish();
            total += Now() - start;
        }
        state.counters["covered"] = CoveredPixels(kWidth, kHeight);
        state.SetIterationTime(total / frames);
        double parts[kPartCount];
        double slots = 0.0;
        for (int p = 0; p < kPartCount; ++p)
            slots += parts[p] = s_PartSeconds[p];
        parts[kRender] = total - (slots - s_PartSeconds[kRender]);
        ReportParts(state, parts, frames);
        state.counters["fixedSteps"] = s_FixedPhysicsSteps;
        // The last frame's draws and triangles, as the device counted them.
        const GfxDeviceStats::DrawStats& last = GetGfxDevice().GetFrameStats().GetDrawStats();
        if (last.calls > s_LastDraws.calls)
            s_LastDraws = last;
        GetGfxDevice().GetFrameStats().EndClientFrameStats();
        state.counters["drawCalls"] = s_LastDraws.calls;
        state.counters["triangles"] = s_LastDraws.tris;
        int awake = 0;
        for (Rigidbody* body : scene.bodies->bodies)
            awake += body->IsSleeping() ? 0 : 1;
        state.counters["awakeBodies"] = awake;
        state.counters["fallen2D"] = Fallen2D(scene.pile);
        // The agents that walked off their start: the crowd moved them.
        int walked = 0;
        const std::vector<crowdplain::Agent> walkers = CrowdAgents((int)scene.agents.size());
        for (size_t a = 0; a < scene.agents.size(); ++a)
        {
            const Vector3f at = scene.agents[a]->GetGameObject().QueryComponentTransform()->GetPosition();
            walked += Magnitude(at - Vector3f(walkers[a].start[0], walkers[a].start[1], walkers[a].start[2])) > 1.0f;
        }
        state.counters["walked"] = walked;
        int playing = 0;
        for (AudioSource* voice : scene.voices)
            playing += voice->IsPlaying() ? 1 : 0;
        state.counters["voices"] = playing;
        state.counters["sprites"] = (double)scene.sprites.size();
        state.counters["quads"] = (double)scene.canvasRenderers.size();
    }
    state.counters["frames"] = frames;
}

// The materials the engine made for itself (the shadows' collector): the hand-made side looks up
// the scene's by their order, and the engine makes its own again when it next needs them.
void DestroyEngineMaterials()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(Orvex::Material::GetClassIDStatic(), &ids, true);
    for (int id : ids)
    {
        Object* material = Object::IDToPointer(id);
        if (std::find(std::begin(s_Assets.materials), std::end(s_Assets.materials), material) ==
            std::end(s_Assets.materials))
            DestroySingleObject(material);
    }
}

// What the UI peers' draws bound, unbound; the frame's end waits for the GPU once.
void EndHandDraw()
{
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

class SilentListener : public b2ContactListener
{
};

void BM_GameFramePeers(benchmark::State& state, int scale)
{
    if (!Started())
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    const int frames = FramesAt(scale);
    SilentListener listener;
    for (auto _ : state)
    {
        GameScene scene(scale, false);
        RenderManager::UpdateAllRenderers();
        DestroyEngineMaterials();
        std::unique_ptr<RawGLScene> raw(PrepareRawGLScene(*scene.camera));
        std::unique_ptr<gameshadows::RawShadows> shadows(gameshadows::PrepareRawShadows(
            *scene.camera, *scene.objects[1]->QueryComponentTransform(), kWidth, kHeight));
        if (!scene.error.empty() || raw == nullptr)
        {
            state.SkipWithError("the scene did not build");
            return;
        }
        // The sprites and the terrain only after the cull the hand-made side draws from: they are
        // the UI's and the terrain's peers'.
        scene.AddSprites(scale, nullptr);
        scene.AddTerrain();
        std::unique_ptr<gameterrain::RawTerrain> terrain(gameterrain::PrepareRawTerrain(*scene.camera, *scene.terrain));
        physicspile::BulletStage bullet(100 * scale);
        Physics2DPile::Box2DPile box2D(*GetPhysics2DSettingsPtr(), 10 * scale, &listener);
        std::vector<MinMaxAABB> bounds(scene.particles.size());
        // The plain crowd loop over the same agents: the world's list narrowed while it copies them.
        std::vector<crowdplain::Agent>& everyone = crowdplain::GetWorld().m_agents;
        const std::vector<crowdplain::Agent> all = everyone;
        everyone = CrowdAgents(10 * scale);
        crowdplain::PlainRun crowd(false);
        everyone = all;
        // The plain mixer over the same voices, a block a frame.
        std::vector<size_t> voicePositions(plainmixer::Voices().size(), 0);
        std::vector<float> mixed((size_t)plainmixer::kBlock * 2);
        // The sprite benchmarks' hand batches over the same sprites in the camera's view, and the
        // canvas benchmarks' over the same quads on the screen.
        static spritehand::HandBatch s_Sprites;
        static canvashand::HandBatch s_Canvas;
        if (s_Sprites.program == 0)
        {
            spritehand::MakeHandBatch(s_Sprites);
            canvashand::MakeHandBatch(s_Canvas);
        }
        std::vector<BatchInstanceData> spriteRun;
        for (SpriteRenderer* renderer : scene.sprites)
        {
            BatchInstanceData instance;
            instance.xform = renderer->GetGameObject().QueryComponentTransform()->GetLocalToWorldMatrix();
            instance.renderer = renderer;
            instance.subsetIndex = 0;
            instance.xformType = 0;
            spriteRun.push_back(instance);
        }
        const Matrix4x4f viewProjection = scene.camera->GetProjectionMatrix() * scene.camera->GetWorldToCameraMatrix();
        Matrix4x4f canvasTranslate, screenProjection;
        canvasTranslate.SetTranslate(Vector3f(kWidth * 0.5f, kHeight * 0.5f, 0.0f));
        screenProjection.SetOrtho(0.0f, (float)kWidth, 0.0f, (float)kHeight, -1000.0f, 1000.0f);
        // The engine's device caches the state it set; the peer leaves nothing it changed behind.
        gameshadows::DrawRawShadows(*shadows, *raw, kWidth, kHeight);
        DrawRawGLScene(*raw, kWidth, kHeight);
        gameterrain::DrawRawTerrain(*terrain);
        double parts[kPartCount] = {};
        double total = 0.0, time = 0.0;
        for (int f = 0; f < frames; ++f)
        {
            const double start = Now();
            double mark = start;
            // Each part's time since the last one ended.
            const auto lap = [&](Part part)
            {
                const double now = Now();
                parts[part] += now - mark;
                mark = now;
            };
            bullet.world.stepSimulation(kStep, 0);
            lap(kPhysics);
            box2D.Step(kStep);
            benchmark::DoNotOptimize(box2D.poses.data());
            lap(kPhysics2D);
            crowd.Frame(state);
            lap(kNavigation);
            plainmixer::PlainMixBlock(plainmixer::Voices(), voicePositions, mixed);
            benchmark::DoNotOptimize(mixed.data());
            lap(kAudio);
            time += kStep;
            animatorscene::PlainAnimatorStep(scene.animated, (float)(time - (double)(int)time));
            lap(kAnimation);
            for (size_t s = 0; s < scene.particles.size(); ++s)
                bounds[s] = benchsupport::PlainParticleStep(scene.particles[s]->GetParticles(), kStep);
            benchmark::DoNotOptimize(bounds.data());
            lap(kParticles);
            gameshadows::DrawRawShadows(*shadows, *raw, kWidth, kHeight);
            DrawRawGLScene(*raw, kWidth, kHeight);
            gameterrain::DrawRawTerrain(*terrain);
            // The sprites over the scene (in front of nearly all of it: the peer does not test depth).
            spritehand::DrawHandBatch(s_Sprites, *s_UI.sprite, spriteRun, viewProjection);
            EndHandDraw();
            lap(kRender);
            canvashand::DrawHandBatch(s_Canvas, scene.quads, canvasTranslate, screenProjection);
            EndHandDraw();
            lap(kCanvas);
            glFinish();
            lap(kRender);
            total += mark - start;
        }
        state.SetIterationTime(total / frames);
        ReportParts(state, parts, frames);
        state.counters["visible"] = (double)raw->draws.size();
        state.counters["casters"] = shadows->casters;
        int cascadeDraws = 0;
        for (const auto& cell : shadows->cells)
            cascadeDraws += (int)cell.size();
        state.counters["casterDraws"] = cascadeDraws;
        // A frame's draws and triangles: the map's cells, the camera's depth and the scene of the
        // visible set, the collection, the terrain's patches, the sprites' chunks and the canvas.
        const double meshTriangles[2] = {(double)(raw->indexCounts[0] / 3), (double)(raw->indexCounts[1] / 3)};
        double triangles = 2.0 + 2.0 * (double)scene.quads.size() + 2.0 * (double)spriteRun.size();
        for (const auto& cell : shadows->cells)
            for (const auto& draw : cell)
                triangles += meshTriangles[draw.mesh];
        for (const RawGLScene::Draw& draw : raw->draws)
            triangles += 2.0 * meshTriangles[draw.mesh];
        for (const auto& patch : terrain->patches)
            triangles += (double)(terrain->indexCounts[patch.mask] / 3);
        const size_t spriteChunks = (spriteRun.size() * 6 + spritehand::kChunkIndices - 1) / spritehand::kChunkIndices;
        state.counters["drawCalls"] = (double)(cascadeDraws + 2 * raw->draws.size() + 1 + terrain->patches.size() +
                                               spriteChunks + 1);
        state.counters["triangles"] = triangles;
        state.counters["covered"] = CoveredPixels(kWidth, kHeight);
        int awake = 0;
        for (const auto& body : bullet.bodies)
            awake += body->isActive() ? 1 : 0;
        state.counters["awakeBodies"] = awake;
        state.counters["fallen2D"] = Fallen2D(box2D);
        state.counters["voices"] = (double)plainmixer::Voices().size();
        state.counters["sprites"] = (double)spriteRun.size();
        state.counters["quads"] = (double)scene.quads.size();
        state.counters["patches"] = (double)terrain->patches.size();
        // Whatever else the peer changed, the device sets again rather than trusting its cache.
        GetGfxDevice().InvalidateState();
    }
    state.counters["frames"] = frames;
}

// "GameFrame/<subject>@<s>": the record compares subjects of the same size.
const bool s_GameFrameRegistered = []
{
    for (int scale : kScales)
    {
        const std::string at = "@" + std::to_string(scale);
        benchmark::RegisterBenchmark(("GameFrame/Orvex" + at).c_str(), BM_GameFrameOrvex, scale)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("GameFrame/Peers" + at).c_str(), BM_GameFramePeers, scale)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("GameFrameGrowth/Orvex", BM_GameFrameOrvex, 100)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("GameFrameGrowth/Hundredth", BM_GameFrameOrvex, 1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    return true;
}();
} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks(argc, argv);
}
