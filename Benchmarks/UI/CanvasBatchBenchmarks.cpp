// CanvasBatch1000, CanvasBatch10000: an overlay canvas of that many non-overlapping quads of one
// texture, every renderer marked dirty each iteration (its vertices set again), then the canvas
// manager's overlay step (the store synchronised, the shared mesh regenerated, drawn) on a
// 640 x 480 colour target of the OpenGL device; beside HandBatch: the same quads transformed and
// coloured in a plain loop into one buffer, one glBufferData and one glDrawElements with one
// program. The engine's extra work is the dirty-renderer bookkeeping, the depth pass and sort, the
// mesh object and its upload through the device.
// Goal: at most 1.3 times the hand-written batch. HandBatchOwnCopies is the hand batch given new
// vertices as the renderers are: each element's quad first copied into a store of its own, which
// the batch then reads (the renderers keep a copy of the vertices they are given).
#include "Benchmarks/UI/CanvasHandBatch.h"
#include "Benchmarks/UI/UIBenchmarkSupport.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/UI/UIShaders.h"
#include "Tests/Runtime/Graphics/ModeTakingScreenManager.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

void InstallMeshClass();

namespace
{
const int kWidth = 640, kHeight = 480;

using UIBenchmark::Produce;

struct CanvasFixture
{
    Texture2D* texture = nullptr;
    Orvex::Material* material = nullptr;
    // Per element count: the canvas and its renderers with their quads.
    struct Scene
    {
        UI::Canvas* canvas = nullptr;
        std::vector<UI::CanvasRenderer*> renderers;
        std::vector<std::vector<UI::UIVertex>> quads;
    };
    Scene scenes[2];
    canvashand::HandBatch hand;
};

CanvasFixture& GetCanvasFixture()
{
    static CanvasFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    UIBenchmark::MakeDeviceAndTarget(kWidth, kHeight);
    fixture = new CanvasFixture;
    CanvasFixture& f = *fixture;
    UIBenchmark::InitializeClasses([] {
        InstallMeshClass();
        InstallCameraClass();
    });
    InitModeTakingScreenManager();
    GetScreenManager().SetResolutionImmediate(kWidth, kHeight, false, 0);
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)kWidth, (float)kHeight));

    f.texture = &UIBenchmark::MakeGreenTexture();
    Shader& shader = Produce<Shader>();
    shader.SetScript(kUIDefaultShaderText);
    f.material = Orvex::Material::CreateMaterial(shader, 0);
    const int counts[2] = {1000, 10000};
    for (int s = 0; s < 2; ++s)
    {
        CanvasFixture::Scene& scene = f.scenes[s];
        Orvex::GameObject& root = CreateGameObject("Canvas", "RectTransform", "Canvas", nullptr);
        scene.canvas = root.QueryComponent<UI::Canvas>();
        scene.canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        for (int i = 0; i < counts[s]; ++i)
        {
            Orvex::GameObject& go = CreateGameObject("Quad", "RectTransform", "CanvasRenderer", nullptr);
            go.QueryComponentTransform()->SetParent(root.QueryComponentTransform(), kParentKeepLocalValues);
            UI::CanvasRenderer& renderer = *go.QueryComponent<UI::CanvasRenderer>();
            scene.quads.push_back(canvashand::GridQuad(i, counts[s], kWidth, kHeight));
            renderer.SetVertices(scene.quads.back().data(), 4);
            renderer.SetMaterial(f.material, f.texture);
            scene.renderers.push_back(&renderer);
        }
        // Only the scene being measured draws.
        scene.canvas->SetEnabled(false);
    }
    canvashand::MakeHandBatch(f.hand);
    return f;
}

void RunCanvas(benchmark::State& state, int sceneIndex)
{
    CanvasFixture& f = GetCanvasFixture();
    CanvasFixture::Scene& scene = f.scenes[sceneIndex];
    scene.canvas->SetEnabled(true);
    GetGfxDevice().InvalidateState();
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    const auto frame = [&]
    {
        for (size_t i = 0; i < scene.renderers.size(); ++i)
            scene.renderers[i]->SetVertices(scene.quads[i].data(), 4);
        manager.RenderOverlays();
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
    scene.canvas->SetEnabled(false);
    state.SetItemsProcessed(state.iterations() * (int64_t)scene.renderers.size());
}

// The quads transformed by the canvas's matrix and coloured into one buffer, one upload, one draw;
// with ownCopies, each quad first copied into its element's store and batched from there.
void RunHand(benchmark::State& state, int sceneIndex, bool ownCopies = false)
{
    CanvasFixture& f = GetCanvasFixture();
    CanvasFixture::Scene& scene = f.scenes[sceneIndex];
    const size_t count = scene.quads.size();
    std::vector<std::vector<UI::UIVertex>> stores;
    if (ownCopies)
        stores = scene.quads;
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(kWidth * 0.5f, kHeight * 0.5f, 0.0f));
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, (float)kWidth, 0.0f, (float)kHeight, -1000.0f, 1000.0f);
    const auto frame = [&]
    {
        if (ownCopies)
            for (size_t q = 0; q < count; ++q)
                memcpy(static_cast<void*>(stores[q].data()), scene.quads[q].data(),
                       scene.quads[q].size() * sizeof(UI::UIVertex));
        canvashand::DrawHandBatch(f.hand, ownCopies ? stores : scene.quads, translate, projection);
        UIBenchmark::EndPeerDraw();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * (int64_t)count);
}

void BM_CanvasBatch1000Orvex(benchmark::State& state)
{
    RunCanvas(state, 0);
}
BENCHMARK(BM_CanvasBatch1000Orvex)->Name("CanvasBatch1000/Orvex")->Unit(benchmark::kMicrosecond);
void BM_CanvasBatch1000Hand(benchmark::State& state)
{
    RunHand(state, 0);
}
BENCHMARK(BM_CanvasBatch1000Hand)->Name("CanvasBatch1000/HandBatch")->Unit(benchmark::kMicrosecond);
void BM_CanvasBatch10000Orvex(benchmark::State& state)
{
    RunCanvas(state, 1);
}
BENCHMARK(BM_CanvasBatch10000Orvex)->Name("CanvasBatch10000/Orvex")->Unit(benchmark::kMicrosecond);
void BM_CanvasBatch10000Hand(benchmark::State& state)
{
    RunHand(state, 1);
}
BENCHMARK(BM_CanvasBatch10000Hand)->Name("CanvasBatch10000/HandBatch")->Unit(benchmark::kMicrosecond);
void BM_CanvasBatch10000HandOwnCopies(benchmark::State& state)
{
    RunHand(state, 1, true);
}
BENCHMARK(BM_CanvasBatch10000HandOwnCopies)
    ->Name("CanvasBatch10000/HandBatchOwnCopies")
    ->Unit(benchmark::kMicrosecond);
} // namespace
BENCHMARK_MAIN();
