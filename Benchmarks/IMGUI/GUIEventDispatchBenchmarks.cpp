// 1,000 queued key downs sent through the GUI manager to 10 native layout scripts, each with 100
// controls that ask for an ID and clip a point in every pass (a Layout pass and the key-down pass
// per event),
// beside the same passes as direct calls over a vector: IDs read from an array, the same clip
// arithmetic. The difference is the manager's state hand-over and pass brackets per event.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
const int kEvents = 1000;
const int kScripts = 10;
const int kControls = 100; // each asks for an ID and clips a point

Vector2f PointOf(int i)
{
    return Vector2f((float)(i * 7 % 640), (float)(i * 13 % 480));
}

// A script whose GUI pass asks for its controls' IDs and clips its points.
class DispatchScript : public VudiDoverezor
{
  public:
    explicit DispatchScript(int depth)
        : VudiDoverezor(kMemBaseObject, kObjectCreationNormal)
        , m_Depth(depth)
    {
        GetGUIManager().AddGUIScript(GetGUINode());
    }
    bool DoGUI(int, int) override
    {
        GUIState& state = GetGUIState();
        InputEvent& event = *state.m_CurrentEvent;
        state.m_ClipState.BeginOnGUI(event);
        state.BeginOnGUI(*GetObjectGUIState());
        state.m_OnGUIState.m_Depth = m_Depth;
        // As controls do: each asks for its ID and clips its point.
        int sum = 0;
        float clipped = 0.0f;
        for (int i = 0; i < kControls; ++i)
        {
            sum += state.GetControlID(i, kPassive);
            const Vector2f p = state.m_ClipState.Clip(PointOf(i));
            clipped += p.x + p.y;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(clipped);
        state.EndOnGUI();
        state.m_ClipState.EndOnGUI(event);
        return event.type == InputEvent::kUsed;
    }

  private:
    int m_Depth;
};

void BM_GUIEventDispatch(benchmark::State& state)
{
    InitGUIEventManager();
    InitGUIManager();
    GUIEventManager& queue = *GetGUIEventManager();
    queue.ClearEvents();
    {
        std::vector<std::unique_ptr<DispatchScript>> scripts;
        for (int i = 0; i < kScripts; ++i)
            scripts.emplace_back(new DispatchScript((i * 3) % 7 - 3));
        InputEvent key;
        key.type = InputEvent::kKeyDown;
        key.character = 'a';
        for (int i = 0; i < kEvents; ++i)
            queue.QueueEvent(key);
        for (auto _ : state)
            GetGUIManager().SendQueuedEvents(); // nobody uses them: they stay queued
        queue.ClearEvents();
    }
    CleanupGUIManager();
}
BENCHMARK(BM_GUIEventDispatch)->Name("GUIEventDispatch/Orvex")->Unit(benchmark::kMillisecond);

// The same passes without the manager: a vector of scripts called directly.
struct PlainScript
{
    int depth;
    std::vector<int> ids;
};

// The clip state's arithmetic at the root: the point through the inverse matrix, minus the top
// clip's scroll offset and physical corner.
Vector2f PlainClip(const Matrix4x4f& m, const Vector2f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (w > -1e-7f && w < 1e-7f)
        return Vector2f(0.0f, 0.0f);
    const Vector2f q((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3)) / w,
                     (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)) / w);
    return Vector2f(q.x - 10000.0f + 10000.0f, q.y - 10000.0f + 10000.0f);
}

void PlainPass(const PlainScript& script, const Matrix4x4f& inverse)
{
    int sum = 0;
    float clipped = 0.0f;
    for (int i = 0; i < kControls; ++i)
    {
        sum += script.ids[(size_t)i];
        const Vector2f p = PlainClip(inverse, PointOf(i));
        clipped += p.x + p.y;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(clipped);
}

void BM_GUIEventDispatchPlainLoop(benchmark::State& state)
{
    std::vector<PlainScript> scripts;
    for (int i = 0; i < kScripts; ++i)
    {
        PlainScript script = {(i * 3) % 7 - 3, std::vector<int>((size_t)kControls)};
        for (int c = 0; c < kControls; ++c)
            script.ids[(size_t)c] = i * kControls + c + 1;
        scripts.push_back(script);
    }
    Matrix4x4f inverse = Matrix4x4f::identity;
    benchmark::DoNotOptimize(inverse);
    std::vector<const PlainScript*> sorted;
    for (auto _ : state)
        for (int e = 0; e < kEvents; ++e)
        {
            sorted.clear();
            for (const PlainScript& script : scripts)
            {
                PlainPass(script, inverse);
                sorted.push_back(&script);
            }
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const PlainScript* a, const PlainScript* b) { return a->depth < b->depth; });
            for (const PlainScript* script : sorted)
                PlainPass(*script, inverse);
        }
}
BENCHMARK(BM_GUIEventDispatchPlainLoop)->Name("GUIEventDispatch/PlainLoop")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    MemoryPool::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
