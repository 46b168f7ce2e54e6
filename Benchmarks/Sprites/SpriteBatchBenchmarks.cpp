// SpriteBatch1000, SpriteBatch10000: that many quad sprite renderers of one texture, each at its
// own place on a grid over a 640 x 480 colour target of the OpenGL device, drawn as one run
// through RenderMultiple (batches of at most 2048 indices, each sprite transformed and coloured by
// the device's dynamic batcher); beside HandBatch: the same quads transformed and coloured in a
// plain loop into 2048-index chunks, one glBufferSubData and one glDrawElements a chunk with one
// program; and OneByOne: the world matrix, then Render, for each sprite.
// Goals: at most 1.3 times the hand-written batches; at most half of one by one at 1,000.
#include "Benchmarks/Sprites/SpriteHandBatch.h"
#include "Benchmarks/UI/UIBenchmarkSupport.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/UIShaders.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace
{
const int kWidth = 640, kHeight = 480;

using UIBenchmark::Produce;

using spritehand::HandBatch;

struct SpriteFixture
{
    Orvex::Material* material = nullptr;
    Sprite* sprite = nullptr;
    // Per sprite count: the renderers as one run.
    std::vector<BatchInstanceData> runs[2];
    HandBatch hand;
};

SpriteFixture& GetSpriteFixture()
{
    static SpriteFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    UIBenchmark::MakeDeviceAndTarget(kWidth, kHeight);
    fixture = new SpriteFixture;
    SpriteFixture& f = *fixture;
    UIBenchmark::InitializeClasses(nullptr);
    Texture2D& texture = UIBenchmark::MakeGreenTexture();
    Shader& shader = Produce<Shader>();
    shader.SetScript(kUIDefaultShaderText);
    f.material = Orvex::Material::CreateMaterial(shader, 0);
    // Two pixels at a quarter of a pixel per unit: an 8 x 8 quad about its centre.
    f.sprite = &Produce<Sprite>();
    f.sprite->Initialize(&texture, Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 0.25f, 0, kSpriteMeshTypeFullRect,
                         Vector4f(0, 0, 0, 0));
    f.sprite->AwakeFromLoad(kAwakeFromLoadDefault);
    const int counts[2] = {1000, 10000};
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < counts[s]; ++i)
        {
            SpriteRenderer& renderer = Produce<SpriteRenderer>();
            renderer.SetSprite(PPtr<Sprite>(f.sprite));
            BatchInstanceData instance;
            const int columns = counts[s] <= 1000 ? 40 : 125;
            instance.xform.SetTranslate(Vector3f(4.0f + (float)(i % columns) * ((float)kWidth / columns),
                                                 4.0f + (float)(i / columns) * 4.0f, 0.0f));
            instance.renderer = &renderer;
            instance.subsetIndex = 0;
            instance.xformType = 0;
            f.runs[s].push_back(instance);
        }
    spritehand::MakeHandBatch(f.hand);
    return f;
}

Matrix4x4f ScreenProjection()
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, (float)kWidth, 0.0f, (float)kHeight, -1000.0f, 1000.0f);
    return projection;
}

// The material's pass on the device with the screen's projection; the channels it binds.
const ChannelAssigns& SetUpPass(SpriteFixture& f)
{
    GfxDevice& device = GetGfxDevice();
    device.InvalidateState();
    device.SetProjectionMatrix(ScreenProjection());
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    const ChannelAssigns* channels = f.material->SetPass(0, *Glintwork::g_SharedPassContext, 0, true);
    if (channels == nullptr)
        abort();
    return *channels;
}

void RunBatched(benchmark::State& state, int run)
{
    SpriteFixture& f = GetSpriteFixture();
    std::vector<BatchInstanceData>& instances = f.runs[run];
    const auto frame = [&]
    {
        const ChannelAssigns& channels = SetUpPass(f);
        RenderMultipleMeshData data = {instances.data(), (int)instances.size(), true};
        static_cast<SpriteRenderer*>(instances[0].renderer)->RenderMultiple(data, channels);
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * (int64_t)instances.size());
}

void RunOneByOne(benchmark::State& state, int run)
{
    SpriteFixture& f = GetSpriteFixture();
    std::vector<BatchInstanceData>& instances = f.runs[run];
    const auto frame = [&]
    {
        const ChannelAssigns& channels = SetUpPass(f);
        GfxDevice& device = GetGfxDevice();
        for (const BatchInstanceData& instance : instances)
        {
            device.SetWorldMatrix(instance.xform);
            instance.renderer->Render(0, channels);
        }
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * (int64_t)instances.size());
}

// The sprite's vertices moved by each instance's matrix and coloured, in 2048-index chunks.
void RunHand(benchmark::State& state, int run)
{
    SpriteFixture& f = GetSpriteFixture();
    std::vector<BatchInstanceData>& instances = f.runs[run];
    const Matrix4x4f projection = ScreenProjection();
    const auto frame = [&]
    {
        spritehand::DrawHandBatch(f.hand, *f.sprite, instances, projection);
        UIBenchmark::EndPeerDraw();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * (int64_t)instances.size());
}

BENCHMARK_CAPTURE(RunBatched, 1000, 0)->Name("SpriteBatch1000/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunHand, 1000, 0)->Name("SpriteBatch1000/HandBatch")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunOneByOne, 1000, 0)->Name("SpriteBatch1000/OneByOne")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunBatched, 10000, 1)->Name("SpriteBatch10000/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunHand, 10000, 1)->Name("SpriteBatch10000/HandBatch")->Unit(benchmark::kMicrosecond);
} // namespace
BENCHMARK_MAIN();
