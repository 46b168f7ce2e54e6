// One step of the modules that change particles over their life, over one store of 100,000
// particles: velocity (three curves), limit velocity (a constant speed), force (constants),
// rotation (a curve), then colour (a gradient) and size (a curve) over lifetime into the per-draw
// arrays; beside a plain structure-of-arrays loop doing the same arithmetic with the curve
// evaluations and the colour multiply written out inline, in one pass and in the engine's passes.

#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Three benchmarks apply the same curves, force, speed limit and gradient to one shared Scene. The
// first calls the modules, the second does all the work for a particle in a single loop, and the
// third makes separate passes in module order. PlainSetUp hands the two plain versions the scene's
// polynomials and raw array pointers. Velocities are written back to the store, so each iteration,
// and each later benchmark, starts from those the previous one left. Colours and sizes go to
// temporary arrays, so their base values do not build up changes.
const size_t kParticles = 100000;
const float kStep = 0.02f;

// Replaces the curve with three keys at times 0, 0.5 and 1. The polynomials are built last,
// because they are derived from the keys, scalar and state set before; the plain loops read only
// these polynomials.
void SetCurve(MinMaxCurve& curve, float a, float b, float c)
{
    curve.curves.max = AnimationCurveTpl<float>();
    curve.curves.max.AddKey(KeyframeTpl<float>(0.0f, a));
    curve.curves.max.AddKey(KeyframeTpl<float>(0.5f, b));
    curve.curves.max.AddKey(KeyframeTpl<float>(1.0f, c));
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    curve.isOptimizedCurve = BuildCurves(curve.polyCurves, curve.curves, curve.scalar, curve.minMaxState);
}

// Holds the modules, the particle store and the per-draw arrays that all three benchmarks use. The
// vectors are sized once for kParticles, and pointers into them are handed out later.
struct Scene
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    ParticleSystemParticles particles;
    VelocityModule velocity;
    ClampVelocityModule clamp;
    ForceModule force;
    RotationModule rotation;
    ColorModule color;
    SizeModule size;
    std::vector<ColorRGBA32> tempColor;
    std::vector<float> tempSize;

    Scene()
        : tempColor(kParticles)
        , tempSize(kParticles)
    {
        settings.moveWithTransform = true;
        SetCurve(velocity.GetXCurve(), 0.0f, 1.0f, 0.5f);
        SetCurve(velocity.GetYCurve(), 1.0f, 2.0f, 0.0f);
        SetCurve(velocity.GetZCurve(), -1.0f, 0.0f, 1.0f);
        // The plain loops repeat this limit and the force below as literals in PlainSetUp, so a
        // change here must be made there as well.
        clamp.GetMagnitude().SetScalar(3.0f);
        force.GetXCurve().SetScalar(0.5f);
        force.GetYCurve().SetScalar(-9.8f);
        force.GetZCurve().SetScalar(0.0f);
        SetCurve(rotation.GetCurve(), 0.0f, 3.0f, 1.0f);
        SetCurve(size.GetCurve(), 0.2f, 1.0f, 0.0f);
        MinMaxGradient& gradient = color.GetGradient();
        gradient.minMaxState = kMMGGradient;
        const GradientNEW::ColorKey keys[3] = {GradientNEW::ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f),
                                               GradientNEW::ColorKey(ColorRGBAf(0, 1, 0, 1), 0.4f),
                                               GradientNEW::ColorKey(ColorRGBAf(0, 0, 1, 1), 1.0f)};
        const GradientNEW::AlphaKey alphas[2] = {GradientNEW::AlphaKey(1.0f, 0.0f),
                                                 GradientNEW::AlphaKey(0.0f, 1.0f)};
        gradient.maxGradient.SetKeys(keys, 3, alphas, 2);

        particles.array_resize(kParticles);
        particles.SetUsesRotationalSpeed();
        for (size_t i = 0; i < kParticles; ++i)
        {
            particles.position[i] = Vector3f((float)i, 0.0f, 0.0f);
            particles.velocity[i] = Vector3f(1.0f, 2.0f, (float)(i % 7));
            particles.animatedVelocity[i] = Vector3f::zero;
            particles.rotation[i] = 0.0f;
            particles.rotationalSpeed[i] = 0.0f;
            particles.size[i] = 1.0f;
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            // Unsigned overflow wraps, and the multiplier is odd, so different indices get
            // different seeds.
            particles.randomSeed[i] = (UInt32)i * 2654435761u;
            particles.startLifetime[i] = 5.0f;
            // Remaining life cycles through 0 to 4.995 of 5, so ages cover the whole curve and
            // both of its segments. For i = 250 the life left is 1.25 and the normalised age is
            // 0.75.
            particles.lifetime[i] = 5.0f * (float)(i % 1000) / 1000.0f;
        }
    }
};

Scene& TheScene()
{
    // Built on the first call and never deleted, so the scene outlives all the benchmarks.
    static Scene* scene = new Scene;
    return *scene;
}

void BM_ParticleModulesOrvex(benchmark::State& state)
{
    Scene& s = TheScene();
    ParticleSystemParticles& p = s.particles;
    ParticleSystemParticlesTempData temp;
    temp.color = s.tempColor.data();
    temp.size = s.tempSize.data();
    for (auto _ : state)
    {
        // What the initial module clears at the start of a step.
        for (size_t i = 0; i < kParticles; ++i)
        {
            p.animatedVelocity[i] = Vector3f::zero;
            p.rotationalSpeed[i] = 0.0f;
        }
        // The limit comes after velocity and force, because it has to act on the speed that both
        // of them have produced.
        s.rotation.Update(s.settings, s.state, p, 0, kParticles);
        s.velocity.Update(s.settings, s.state, p, 0, kParticles);
        s.force.Update(s.settings, s.state, p, 0, kParticles, kStep);
        s.clamp.Update(s.settings, s.state, p, 0, kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            // Fresh copies each step. Multiplying the store's own values would compound the
            // gradient and the size curve from one iteration to the next.
            temp.color[i] = p.color[i];
            temp.size[i] = p.size[i];
        }
        s.color.Update(p, temp.color, 0, kParticles);
        s.size.Update(p, temp.size, 0, kParticles);
        benchmark::DoNotOptimize(temp.color);
        benchmark::DoNotOptimize(temp.size);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleModulesOrvex)->Name("ParticleModules/Orvex")->Unit(benchmark::kMicrosecond);

// The two-segment polynomial written out.
struct Poly
{
    float s0[4], s1[4], split;
    explicit Poly(const OptimizedPolynomialCurve& c)
    {
        for (int k = 0; k < 4; ++k)
        {
            s0[k] = c.segments[0][k];
            s1[k] = c.segments[1][k];
        }
        split = c.timeValue;
    }
    float operator()(float t) const
    {
        const float* s = t <= split ? s0 : s1;
        // The second cubic is measured from the split: with a split of 0.5, t = 0.7 is evaluated
        // at 0.2. A time exactly on the split uses the first cubic. t itself is not clamped.
        const float u = t <= split ? t : t - split;
        return ((s[0] * u + s[1]) * u + s[2]) * u + s[3];
    }
};

// What both plain loops start from: the scene's curves as polynomials, its force and speed limit,
// and the store's arrays.
struct PlainSetUp
{
    Poly vx, vy, vz, spin, grow;
    Vector3f force;
    float limit;
    Vector3f* velocity;
    Vector3f* animated;
    float* rotationalSpeed;
    const float* life;
    const float* start;
    const ColorRGBA32* colors;
    const float* sizes;
    ColorRGBA32* tempColor;
    float* tempSize;

    explicit PlainSetUp(Scene& s)
        : vx(s.velocity.GetXCurve().polyCurves.max)
        , vy(s.velocity.GetYCurve().polyCurves.max)
        , vz(s.velocity.GetZCurve().polyCurves.max)
        , spin(s.rotation.GetCurve().polyCurves.max)
        , grow(s.size.GetCurve().polyCurves.max)
        , force(0.5f, -9.8f, 0.0f)
        , limit(3.0f)
        , velocity(s.particles.velocity.data())
        , animated(s.particles.animatedVelocity.data())
        , rotationalSpeed(s.particles.rotationalSpeed.data())
        , life(s.particles.lifetime.data())
        , start(s.particles.startLifetime.data())
        , colors(s.particles.color.data())
        , sizes(s.particles.size.data())
        , tempColor(s.tempColor.data())
        , tempSize(s.tempSize.data())
    {
    }
};

// A colour times the gradient at t, the table looked up and the product taken written out.
inline ColorRGBA32 MultiplyByGradient(const OptimizedGradient& g, float t, ColorRGBA32 base)
{
    // Turns t into a 16-bit time, rounded to nearest after clamping to 0 and 1: t = 0.4 becomes
    // 26214. A NaN fails both comparisons and becomes 0.
    UInt32 q = (UInt32)((t > 1.0f ? 65535.0f : (t > 0.0f ? t : 0.0f) * 65535.0f) + 0.5f);
    // Keeps q between the first and last key, so the unsigned subtraction below cannot wrap.
    q = q < g.times[0] ? g.times[0] : (q > g.times[g.count - 1] ? g.times[g.count - 1] : q);
    UInt32 k = 0;
    // Finds the first segment whose end is at or after q. It stops at count - 2 at the latest, so
    // k + 1 is a valid key provided the gradient has at least two.
    while (k + 2 < g.count && g.times[k + 1] < q)
        ++k;
    // The distance into the segment times the end key's stored factor, shifted down, gives the
    // blend weight without a division per particle.
    const ColorRGBA32 c(
        BlendPackedColors(g.colors[k], g.colors[k + 1], ((q - g.times[k]) * g.rcp[k + 1]) >> 16));
    // Adding 1 lets a full channel act as exactly one: 255 * 256 >> 8 is 255, so white leaves the
    // base unchanged. A gradient channel of 0 still gives 0, as base * 1 >> 8 is 0.
    return ColorRGBA32((UInt8)((base.r * (c.r + 1)) >> 8), (UInt8)((base.g * (c.g + 1)) >> 8),
                       (UInt8)((base.b * (c.b + 1)) >> 8), (UInt8)((base.a * (c.a + 1)) >> 8));
}

void BM_ParticleModulesPlainLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    const PlainSetUp u(s);
    for (auto _ : state)
    {
        OptimizedGradient g;
        // The lookup table is rebuilt inside the timed loop, so its cost counts towards each step.
        s.color.GetGradient().maxGradient.InitializeOptimized(g);
        for (size_t i = 0; i < kParticles; ++i)
        {
            // lifetime counts down from startLifetime, so this runs from 0 at birth to 1 at death.
            // startLifetime must not be zero.
            const float t = (u.start[i] - u.life[i]) / u.start[i];
            const Vector3f a(u.vx(t), u.vy(t), u.vz(t));
            u.animated[i] = a;
            u.rotationalSpeed[i] = u.spin(t);
            Vector3f v = u.velocity[i] + u.force * kStep;
            const Vector3f total = v + a;
            const float speed = std::sqrt(total.x * total.x + total.y * total.y + total.z * total.z);
            // A near-zero total has no usable direction; zero avoids dividing by almost nothing.
            const Vector3f direction = speed > 1e-5f ? total / speed : Vector3f::zero;
            // The limit applies to own plus animated velocity, but only the own part is stored, so
            // the animated part is taken off again. Along one axis, own 4 and animated 2 total 6;
            // limited to 3, the stored value is 1.
            u.velocity[i] = direction * (speed > u.limit ? u.limit : speed) - a;

            u.tempColor[i] = MultiplyByGradient(g, t, u.colors[i]);
            const float factor = u.grow(t);
            // A cubic can dip below zero between its keys, and the clamp keeps the size from
            // turning negative.
            u.tempSize[i] = u.sizes[i] * (factor > 0.0f ? factor : 0.0f);
        }
        benchmark::DoNotOptimize(s.tempColor.data());
        benchmark::DoNotOptimize(s.tempSize.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleModulesPlainLoop)->Name("ParticleModules/PlainLoop")->Unit(benchmark::kMicrosecond);
// The same arithmetic in the passes the module order requires of the engine: the initial module's
// clear, then one pass over the store per module, each working out the particle's age itself, the
// limit pulling by the dampen fraction, then the per-draw copies and the colour and size passes.
// The fused loop above does the work of every module in one pass over the store.
void BM_ParticleModulesPlainPasses(benchmark::State& state)
{
    Scene& s = TheScene();
    const PlainSetUp u(s);
    const float dampen = 1.0f;
    // Captures u by reference and is evaluated again in each pass that needs an age, where the
    // fused loop computes it once per particle.
    auto age = [&](size_t i) { return (u.start[i] - u.life[i]) / u.start[i]; };
    for (auto _ : state)
    {
        // The passes below add to these arrays, so without the clear the previous step's values
        // would pile up.
        for (size_t i = 0; i < kParticles; ++i)
        {
            u.animated[i] = Vector3f::zero;
            u.rotationalSpeed[i] = 0.0f;
        }
        for (size_t i = 0; i < kParticles; ++i)
            u.rotationalSpeed[i] += u.spin(age(i));
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float t = age(i);
            u.animated[i] += Vector3f(u.vx(t), u.vy(t), u.vz(t));
        }
        // Must finish before the limit pass, which reads the velocities written here.
        for (size_t i = 0; i < kParticles; ++i)
            u.velocity[i] += u.force * kStep;
        for (size_t i = 0; i < kParticles; ++i)
        {
            const Vector3f total = u.velocity[i] + u.animated[i];
            const float speed = std::sqrt(total.x * total.x + total.y * total.y + total.z * total.z);
            const Vector3f direction = speed > 1e-5f ? total / speed : Vector3f::zero;
            // Blends the excess speed towards the limit. At dampen 1 the result is the limit
            // itself; at 0.5 a speed of 5 with limit 3 would become 4.
            const float pulled = speed > u.limit ? speed * (1.0f - dampen) + u.limit * dampen : speed;
            u.velocity[i] = direction * pulled - u.animated[i];
        }
        // Has to come before the two passes below, which multiply the temporary values in place.
        for (size_t i = 0; i < kParticles; ++i)
        {
            u.tempColor[i] = u.colors[i];
            u.tempSize[i] = u.sizes[i];
        }
        OptimizedGradient g;
        s.color.GetGradient().maxGradient.InitializeOptimized(g);
        for (size_t i = 0; i < kParticles; ++i)
            u.tempColor[i] = MultiplyByGradient(g, age(i), u.tempColor[i]);
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float factor = u.grow(age(i));
            u.tempSize[i] *= factor > 0.0f ? factor : 0.0f;
        }
        benchmark::DoNotOptimize(s.tempColor.data());
        benchmark::DoNotOptimize(s.tempSize.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleModulesPlainPasses)->Name("ParticleModules/PlainPasses")->Unit(benchmark::kMicrosecond);
} // namespace
