// One frame of a legacy emitter holding 16,250 particles: its emission step, its animator (ageing,
// the five colour keys, damping, force and random force, growth, bounds) and its renderer's quad
// build into a vertex buffer; beside a plain loop doing the same arithmetic over plain arrays.

#include "Benchmarks/ParticleSystem/ParticleEngineStart.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Both benchmarks run frames of kFrame seconds over kCount particles that start from the same Seed
// values. The component version builds one game object on first use, then updates its emitter and
// builds quads from the emitter's particle array. The plain version copies the seeds into parallel
// arrays and runs one loop for colour and motion and another for the quads. Neither resets its
// particles between iterations, so each frame continues from the one before.
const size_t kCount = kMaxLegacyParticleCount;
const float kFrame = 0.02f;

// Lays the particles out in rows of 128, 20 units down the negative z axis: i = 300 lands at x =
// 44, y = 2. The huge energy keeps them alive for the whole run.
Particle Seed(size_t i)
{
    Particle p = {};
    p.position = Vector3f((float)(i % 128), (float)(i / 128), -20.0f);
    p.velocity = Vector3f(0.1f, 0.2f, 0.3f);
    p.size = 0.5f;
    p.energy = p.startEnergy = 1e6f;
    p.color = ColorRGBA32(255, 255, 255, 255);
    return p;
}

LegacyParticleView View()
{
    LegacyParticleView view;
    view.toView.SetIdentity();
    view.velocity = Vector3f::zero;
    view.forward = Vector3f(0, 0, -1);
    view.farPlaneWidth = 1000.0f;
    view.farClip = 1000.0f;
    return view;
}

// The pointers refer to components of the game object made in GetScene(); only the vertex buffer
// belongs to this struct.
struct Scene
{
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleRenderer* renderer = nullptr;
    std::vector<LegacyParticleVertex> vertices;
};

// Starts the engine and builds the object on the first call only; later calls return the same
// scene with its particles as the last frame left them. It is never deleted.
Scene& GetScene()
{
    static Scene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    scene = new Scene;
    // Must run before CreateGameObject, which looks to the classes registered here.
    benchsupport::StartParticleEngine();
    Orvex::GameObject& go = CreateGameObject("Legacy", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                             "ParticleRenderer", nullptr);
    scene->emitter = go.QueryComponent<EllipsoidParticleEmitter>();
    scene->renderer = go.QueryComponent<ParticleRenderer>();
    ParticleAnimator& animator = *go.QueryComponent<ParticleAnimator>();
    animator.SetDamping(0.9f);
    animator.SetForce(Vector3f(0, -1, 0));
    animator.SetRndForce(Vector3f(0.1f, 0.1f, 0.1f));
    animator.SetSizeGrow(0.01f);
    scene->emitter->SetMaxEmission(20000.0f);
    scene->emitter->SetMaxEnergy(1.0f);
    ParticleArray& particles = scene->emitter->GetParticles();
    particles.reserve(kCount + 1);
    for (size_t i = 0; i < kCount; ++i)
        particles.push_back(Seed(i));
    // Four corners per particle: 16,250 particles need 65,000 vertices.
    scene->vertices.resize(4 * kCount);
    return *scene;
}

void BM_LegacyParticlesOrvex(benchmark::State& state)
{
    Scene& scene = GetScene();
    const LegacyParticleView view = View();
    for (auto _ : state)
    {
        scene.emitter->UpdateParticleSystem(kFrame);
        scene.renderer->BuildQuads(scene.emitter->GetParticles(), view, scene.vertices.data());
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kCount);
}
BENCHMARK(BM_LegacyParticlesOrvex)->Name("LegacyParticles/Orvex")->Unit(benchmark::kMicrosecond);

// The same frame written out: plain arrays, the keys blended per channel, one xorshift stream.
struct Plain
{
    std::vector<Vector3f> position, velocity;
    std::vector<float> size, rotation, angularVelocity, energy, startEnergy;
    std::vector<ColorRGBA32> color;
    std::vector<LegacyParticleVertex> vertices;
    // The xorshift state must not be all zero, or each later value would be zero too. Fixed
    // starting words make the sequence repeatable.
    UInt32 x = 2, y = 3, z = 5, w = 7;

    // Steps the four-word state, then scales the low 23 bits of the new word to between 0 and 1.
    // The first call sets w to 4117 and returns about 0.00049.
    float Next()
    {
        const UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return (float)(w & 0x7FFFFFu) * 1.1920930e-7f;
    }
    // The random weight sits on a, so 0 gives b and 1 gives a. The stream advances even when both
    // ends are equal.
    float Between(float a, float b)
    {
        const float t = Next();
        return a * t + (1.0f - t) * b;
    }
};

void BM_LegacyParticlesPlainLoop(benchmark::State& state)
{
    Plain p;
    for (size_t i = 0; i < kCount; ++i)
    {
        const Particle seed = Seed(i);
        p.position.push_back(seed.position);
        p.velocity.push_back(seed.velocity);
        p.size.push_back(seed.size);
        p.rotation.push_back(0.0f);
        p.angularVelocity.push_back(0.0f);
        p.energy.push_back(seed.energy);
        p.startEnergy.push_back(seed.startEnergy);
        p.color.push_back(seed.color);
    }
    p.vertices.resize(4 * kCount);
    // The default keys, death first.
    const UInt8 alphas[5] = {10, 180, 255, 180, 10};
    // Keys stay packed so that the blend below can treat two channels per multiply.
    UInt32 keys[5];
    for (int k = 0; k < 5; ++k)
        keys[k] = ColorRGBA32(255, 255, 255, alphas[k]).GetUInt32();
    // Per-second factors become per-frame ones by raising them to the frame time: 0.9^0.02 is
    // about 0.9979, and fifty such frames multiply back to 0.9.
    const float damping = std::pow(0.9f, kFrame), grow = std::pow(1.01f, kFrame);
    const Vector3f force = Vector3f(0, -1, 0) * kFrame, extent = Vector3f(0.1f, 0.1f, 0.1f) * kFrame;
    // Comes to -0.25. Points ahead have negative z, so the product with z is a positive size
    // limit: 5 at z = -20, well above the seeded size of 0.5.
    const float limitScale = -1000.0f * 0.25f / 1000.0f;
    const Vector3f axis = Vector3f::zero;
    const Matrix4x4f toView = View().toView;
    float emissionRemainder = 0.0f;
    for (auto _ : state)
    {
        emissionRemainder += p.Between(50.0f, 50.0f) * kFrame;
        MinMaxAABB bounds;
        for (size_t i = 0; i < kCount; ++i)
        {
            // Near 1e6 neighbouring floats are 0.0625 apart, so subtracting 0.02 rounds back to
            // the same value and no particle here ages or dies.
            p.energy[i] -= kFrame;
            // Maps remaining energy to the four spans between five keys. Full energy would give
            // exactly 4, so the cap keeps k at 3 or below; half energy gives t = 2, which is key 2
            // with weight 0.
            const float t = std::min(4.0f * p.energy[i] / p.startEnergy[i], 4.0f - 0.00001f);
            const int k = (int)t;
            const int weight = (int)((t - (float)k) * 255.0f + 0.5f);
            const UInt32 c0 = keys[k], c1 = keys[std::min(k + 1, 4)], rest = 256u - (UInt32)weight;
            // Masking leaves eight spare bits above each of two channels. The weights add up to
            // 256, so a channel reaches at most 255 * 256 = 65280 and cannot carry into its
            // neighbour.
            const UInt32 lo = (((c0 & 0x00FF00FFu) * rest + (c1 & 0x00FF00FFu) * (UInt32)weight) >> 8) & 0x00FF00FFu;
            // The other two channels are moved down for the multiply; their products already end
            // up in the right bytes, so a mask replaces the shift.
            const UInt32 hi = (((c0 >> 8) & 0x00FF00FFu) * rest + ((c1 >> 8) & 0x00FF00FFu) * (UInt32)weight) & 0xFF00FF00u;
            p.color[i].SetUInt32(lo | hi);
            Vector3f v = p.velocity[i] * damping + force;
            v.x += p.Between(-extent.x, extent.x);
            v.y += p.Between(-extent.y, extent.y);
            v.z += p.Between(-extent.z, extent.z);
            v = v + Cross(axis, v);
            p.velocity[i] = v;
            // Uses the velocity just updated, so this frame's damping and forces already affect
            // the move.
            p.position[i] += v * kFrame;
            p.size[i] *= grow;
            bounds.Encapsulate(p.position[i]);
            p.rotation[i] += p.angularVelocity[i] * kFrame;
        }
        for (size_t i = 0; i < kCount; ++i)
        {
            const Vector3f c = toView.MultiplyPoint3(p.position[i]);
            // h is half the edge length, after the size has been capped by the distance limit.
            const float h = std::min(limitScale * c.z, p.size[i]) * 0.5f;
            const Vector2f offsets[4] = {Vector2f(-h, h), Vector2f(h, h), Vector2f(h, -h), Vector2f(-h, -h)};
            const Vector2f uvs[4] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
            for (int corner = 0; corner < 4; ++corner)
            {
                LegacyParticleVertex& out = p.vertices[4 * i + (size_t)corner];
                out.position = Vector3f(c.x + offsets[corner].x, c.y + offsets[corner].y, c.z);
                out.normal = Vector3f(0, 0, 1);
                out.color = p.color[i];
                out.uv = uvs[corner];
            }
        }
        benchmark::DoNotOptimize(p.vertices.data());
        benchmark::DoNotOptimize(bounds);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kCount);
}
BENCHMARK(BM_LegacyParticlesPlainLoop)->Name("LegacyParticles/PlainLoop")->Unit(benchmark::kMicrosecond);
} // namespace
