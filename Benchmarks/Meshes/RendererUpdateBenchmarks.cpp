// 10,000 renderers on active game objects, all scheduled, brought into the scene by
// Renderer::UpdateAllRenderersInternal, beside the same UpdateRenderer calls made from a plain
// vector. Scheduling is not timed on either side; both sides refresh nodes already in the scene.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <vector>

// Times a refresh of a fixed set of mesh renderers in two ways, through the engine's scheduled
// update and through a direct loop. UpdatedRenderers builds the shared set on first use, and both
// benchmarks then work on those same objects. Each iteration prepares its input with the clock
// paused, then resumes it for the update alone.
void InstallMeshClass();

namespace
{
const int kUpdatedRenderers = 10000;

// The pointer is set once and never freed, so the benchmark that runs first pays for engine
// start-up and object creation before its loop begins. Later calls return at the check.
std::vector<Renderer*>& UpdatedRenderers()
{
    static std::vector<Renderer*>* renderers = nullptr;
    if (renderers != nullptr)
        return *renderers;
    renderers = new std::vector<Renderer*>;
    BaseObjectManager::StaticInitialize();
    InstallMeshClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    for (int i = 0; i < kUpdatedRenderers; ++i)
    {
        Orvex::GameObject& go = CreateGameObject("Updated", "Transform", "MeshRenderer", nullptr);
        renderers->push_back(
            static_cast<Renderer*>(go.QueryComponentImplementation(MeshRenderer::GetClassIDStatic())));
    }
    // The first update runs here, outside either timed loop, so that neither benchmark measures
    // the first insertion into the scene.
    Renderer::UpdateAllRenderersInternal();
    return *renderers;
}

void BM_RendererUpdateOrvex(benchmark::State& state)
{
    std::vector<Renderer*>& renderers = UpdatedRenderers();
    for (auto _ : state)
    {
        // Scheduling is repeated for every iteration, so each timed update starts with the full
        // set scheduled again.
        state.PauseTiming();
        for (Renderer* renderer : renderers)
            renderer->UpdateManagerState(true);
        state.ResumeTiming();
        Renderer::UpdateAllRenderersInternal();
    }
    // Makes the reported rate per renderer: 100 iterations count as 1,000,000 items.
    state.SetItemsProcessed(state.iterations() * kUpdatedRenderers);
}
BENCHMARK(BM_RendererUpdateOrvex)
    ->Name("RendererUpdate/OrvexUpdateAllRenderersInternal")
    ->Unit(benchmark::kMicrosecond);

void BM_RendererUpdatePlain(benchmark::State& state)
{
    std::vector<Renderer*>& renderers = UpdatedRenderers();
    std::vector<Renderer*> scheduled;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The list's order: last scheduled first.
        scheduled.assign(renderers.rbegin(), renderers.rend());
        state.ResumeTiming();
        for (Renderer* renderer : scheduled)
            renderer->UpdateRenderer();
    }
    state.SetItemsProcessed(state.iterations() * kUpdatedRenderers);
}
BENCHMARK(BM_RendererUpdatePlain)->Name("RendererUpdate/PlainVectorLoop")->Unit(benchmark::kMicrosecond);
} // namespace
