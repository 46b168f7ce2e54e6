// The math the script calls compute natively (matrix inversion, quaternion slerp, lerp and the
// Euler conversion, with the calls' clamps) beside glm's, over a million inputs per iteration.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstring>
#include <vector>

namespace
{
// Every output array is filled before timing, as glm's value-initialised ones are: our types leave
// their members unset, and the first touch of 64 MB of fresh pages (a page fault each, costly on a
// virtual machine) would otherwise be timed on our side only.
const int kInputs = 1000000;

// Parallel arrays in which index i holds the same rotation, weight or matrix for both libraries.
// The weights in t are shared, as both take plain floats.
struct Inputs
{
    std::vector<Quaternionf> a, b;
    std::vector<float> t;
    std::vector<Matrix4x4f> matrices;
    std::vector<glm::quat> glmA, glmB;
    std::vector<glm::mat4> glmMatrices;
};

// Fills the inputs on the first call and returns them read-only afterwards. A non-empty a marks
// them as built. Each benchmark calls this before its timed loop, so the setup is not measured.
const Inputs& MakeInputs()
{
    static Inputs inputs;
    if (!inputs.a.empty())
        return inputs;
    inputs.a.resize(kInputs);
    inputs.b.resize(kInputs);
    inputs.t.resize(kInputs);
    inputs.matrices.resize(kInputs);
    inputs.glmA.resize(kInputs);
    inputs.glmB.resize(kInputs);
    inputs.glmMatrices.resize(kInputs);
    for (int i = 0; i < kInputs; ++i)
    {
        // The remainders vary axis and angle with different periods, so neighbouring inputs
        // differ. This angle runs from 0 to 3.0 radians, and the one for b from -1.0 to about 2.0.
        const Quaternionf a = AxisAngleToQuaternionSafe(Vector3f(0.3f, 1.0f, 0.1f * (float)(i % 7)), 0.001f * (float)(i % 3001));
        const Quaternionf b = AxisAngleToQuaternionSafe(Vector3f(1.0f, 0.2f, 0.5f), 0.002f * (float)(i % 1499) - 1.0f);
        inputs.a[i] = a;
        inputs.b[i] = b;
        // Runs from 0 to exactly 1 (999 / 999), both ends included. The clamps therefore change no
        // value here, but their cost is still timed.
        inputs.t[i] = (float)(i % 1000) / 999.0f;
        Matrix4x4f m;
        // The scales stay between 0.9 and 1.04, well away from zero, so every matrix can be
        // inverted.
        m.SetTRS(Vector3f(0.1f * (float)(i % 13), 2.0f, -0.5f), a, Vector3f(1.0f + 0.01f * (float)(i % 5), 1.0f, 0.9f));
        inputs.matrices[i] = m;
        // This glm constructor takes w first, unlike the x, y, z, w order of our own type.
        inputs.glmA[i] = glm::quat(a.w, a.x, a.y, a.z);
        inputs.glmB[i] = glm::quat(b.w, b.x, b.y, b.z);
        // Both store columns one after the other.
        memcpy(&inputs.glmMatrices[i][0][0], m.GetPtr(), sizeof(float) * 16);
    }
    return inputs;
}

// Limits t to the range 0 to 1: 1.5 becomes 1 and -0.2 becomes 0. A NaN fails both comparisons and
// is returned as it is.
inline float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// One iteration inverts all the matrices, so the reported time is for a million inversions.
// Results go straight into the output array through a pointer.
void BM_OrvexInverse(benchmark::State& state)
{
    const Inputs& in = MakeInputs();
    std::vector<Matrix4x4f> out(kInputs, Matrix4x4f::identity);
    for (auto _ : state)
    {
        for (int i = 0; i < kInputs; ++i)
            InvertMatrix4x4_Full(in.matrices[i].GetPtr(), out[i].GetPtr());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}
// The glm side returns each inverse by value and assigns it into the array. The input matrices
// hold the same sixteen floats as ours.
void BM_GlmInverse(benchmark::State& state)
{
    const Inputs& in = MakeInputs();
    std::vector<glm::mat4> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kInputs; ++i)
            out[i] = glm::inverse(in.glmMatrices[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}

// The weight is clamped on each call, as part of the measured work; the glm version clamps in the
// same place.
void BM_OrvexSlerp(benchmark::State& state)
{
    const Inputs& in = MakeInputs();
    std::vector<Quaternionf> out(kInputs, Quaternionf::identity());
    for (auto _ : state)
    {
        for (int i = 0; i < kInputs; ++i)
            out[i] = Slerp(in.a[i], in.b[i], Clamp01(in.t[i]));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}
// glm::slerp also takes the shorter arc, negating one end when the dot product is negative, so
// both sides do that extra check.
void BM_GlmSlerp(benchmark::State& state)
{
    const Inputs& in = MakeInputs();
    std::vector<glm::quat> out(kInputs);
    for (auto _ : state)
    {
        // Clamped with glm's own function, so this side does not lean on our helper.
        for (int i = 0; i < kInputs; ++i)
            out[i] = glm::slerp(in.glmA[i], in.glmB[i], glm::clamp(in.t[i], 0.0f, 1.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}

// Our Lerp is timed as one call, while the glm version below has to put the same steps together
// from several.
void BM_OrvexLerp(benchmark::State& state)
{
    const Inputs& in = MakeInputs();
    std::vector<Quaternionf> out(kInputs, Quaternionf::identity());
    for (auto _ : state)
    {
        for (int i = 0; i < kInputs; ++i)
            out[i] = Lerp(in.a[i], in.b[i], Clamp01(in.t[i]));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}
// The same shortest-arc normalised lerp with glm's operations.
void BM_GlmLerp(benchmark::State& state)
{
    const Inputs& in = MakeInputs();
    std::vector<glm::quat> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kInputs; ++i)
        {
            // q and -q are the same rotation, so flipping the target when the dot product is
            // negative picks the shorter way round: a dot of -0.2 becomes 0.2.
            const glm::quat to = glm::dot(in.glmA[i], in.glmB[i]) < 0.0f ? -in.glmB[i] : in.glmB[i];
            // glm::lerp for quaternions expects a weight from 0 to 1 and does not normalise its
            // result, hence the clamp inside and the normalize outside.
            out[i] = glm::normalize(glm::lerp(in.glmA[i], to, glm::clamp(in.t[i], 0.0f, 1.0f)));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}

// Converts the a rotations only. The results of the two libraries are not compared with each
// other, just their times.
void BM_OrvexEuler(benchmark::State& state)
{
    const Inputs& in = MakeInputs();
    std::vector<Vector3f> out(kInputs, Vector3f::zero);
    for (auto _ : state)
    {
        for (int i = 0; i < kInputs; ++i)
            out[i] = QuaternionToEuler(in.a[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}
// glm returns the angles in radians.
void BM_GlmEuler(benchmark::State& state)
{
    const Inputs& in = MakeInputs();
    std::vector<glm::vec3> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kInputs; ++i)
            out[i] = glm::eulerAngles(in.glmA[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}

// Names share the part after the @ between the two libraries, which pairs up the results.
// Milliseconds suit passes of a million operations.
BENCHMARK(BM_OrvexInverse)->Name("MathVsGlm/Orvex@Inverse")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlmInverse)->Name("MathVsGlm/Glm@Inverse")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvexSlerp)->Name("MathVsGlm/Orvex@Slerp")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlmSlerp)->Name("MathVsGlm/Glm@Slerp")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvexLerp)->Name("MathVsGlm/Orvex@Lerp")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlmLerp)->Name("MathVsGlm/Glm@Lerp")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvexEuler)->Name("MathVsGlm/Orvex@Euler")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlmEuler)->Name("MathVsGlm/Glm@Euler")->Unit(benchmark::kMillisecond);
} // namespace
// Defines the program's main, so just one source file linked into the executable may contain it.
// The benchmarks above register during static initialisation, before main runs them.
BENCHMARK_MAIN();
