// The chained blob allocator beside the standard library's monotonic buffer resource: a million
// allocations of 8 to 1728 bytes at alignments 4 and 16, each written as a blob reader would, then
// everything released at once. A legacy clip's 60 smooth float curves evaluated at 600 increasing
// times beside a hand loop of the same cubic; the same at 1/60 s keys over 10 s built into a
// muscle clip's streamed part and sampled by the runtime. And a clip of 60 rotation curves of 300 keys read from its packed
// stream beside its plain one, and its unpacking beside a hand loop over the same bits.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/KinetraClipBuilder.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <cmath>

#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <memory_resource>
#include <vector>

namespace
{
const int kAllocations = 1000000;

struct Request
{
    UInt32 size;
    UInt32 align;
};

// The list is built on the first call and shared afterwards, so both allocators get the same
// requests and neither timed loop pays for building them.
const std::vector<Request>& Requests()
{
    static const std::vector<Request> requests = [] {
        std::vector<Request> out(kAllocations);
        UInt32 state = 12345;
        for (Request& r : out)
        {
            // A linear congruential step in wrapping 32-bit arithmetic, so the list is the same on
            // each run. The size comes from the bits above the lowest eight, because the low bits
            // of such a generator repeat with short periods; the remainder by 1721 gives 8 to
            // 1728.
            state = state * 1664525u + 1013904223u;
            r.size = 8 + (state >> 8) % (1728 - 8 + 1);
            // An odd multiplier with an odd increment flips the low bit at each step, so the
            // alignments alternate: 12345 is odd, the first state is even and asks for 4, the
            // second asks for 16.
            r.align = (state & 1) ? 16 : 4;
        }
        return out;
    }();
    return requests;
}

void BM_Chained(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    kinetra::memory::ChainedAllocator allocator(4096);
    for (auto _ : state)
    {
        for (const Request& r : requests)
        {
            UInt8* memory = (UInt8*)allocator.Allocate(r.size, r.align);
            memory[0] = 1;
        }
        // One allocator serves the whole run, so a later pass works with whatever ReleaseAll
        // leaves in it. Without the release each pass would pile some 870 MB on top of the one
        // before.
        allocator.ReleaseAll();
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}

void BM_Monotonic(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    for (auto _ : state)
    {
        // The resource is new in each iteration and starts with a 4096-byte buffer. Its release
        // returns the buffers to the upstream resource, so fetching them again is part of the
        // measured time.
        std::pmr::monotonic_buffer_resource resource(4096);
        for (const Request& r : requests)
        {
            UInt8* memory = (UInt8*)resource.allocate(r.size, r.align);
            memory[0] = 1;
        }
        resource.release();
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
const int kRotationCurves = 60;
const int kKeys = 300;

// The caller owns the clip and frees it with ORVEX_DELETE. Curve c turns about the y axis and the
// quaternion holds the half angle: key 100 of curve 0 has angle 1, a turn of 2 radians. Keys go in
// with rising times, the last at 299/30 s.
AnimationClip* MakeSpinningClip(bool compressed)
{
    AnimationClip* clip = ORVEX_NEW(AnimationClip, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    clip->SetCompressed(compressed);
    for (int c = 0; c < kRotationCurves; ++c)
    {
        AnimationClip::QuaternionCurve record;
        record.path = "Bone" + std::to_string(c);
        for (int k = 0; k < kKeys; ++k)
        {
            const float angle = 0.01f * (float)(k * (c + 1));
            KeyframeTpl<Quaternionf> key(k / 30.0f, Quaternionf(0, std::sin(angle), 0, std::cos(angle)));
            key.inSlope = key.outSlope = Quaternionf(0, 0.3f * std::cos(angle), 0, -0.3f * std::sin(angle));
            record.curve.AddKey(key);
        }
        clip->GetRotationCurves().push_back(record);
    }
    return clip;
}

dynamic_array<UInt8> WriteClip(AnimationClip& clip)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    clip.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The source is built and written ahead of the loop, so an iteration costs one reader set-up and
// one transfer. The same target clip is read into throughout; from the second iteration on it is
// no longer a new object.
void ReadClip(benchmark::State& state, bool compressed)
{
    AnimationClip* source = MakeSpinningClip(compressed);
    const dynamic_array<UInt8> bytes = WriteClip(*source);
    AnimationClip* clip = ORVEX_NEW(AnimationClip, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    for (auto _ : state)
    {
        MemoryCacheReader reader(bytes);
        StreamedBinaryRead<false> transfer;
        transfer.Init(0, nullptr, kMemTempAlloc).InitRead(reader, 0, bytes.size());
        // Set before each transfer, so that the flag matches the form in which the bytes were
        // written.
        clip->SetCompressed(compressed);
        clip->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(clip->GetRotationCurves().data());
    }
    ORVEX_DELETE(clip, kMemBaseObject);
    ORVEX_DELETE(source, kMemBaseObject);
}
void BM_ReadCompressed(benchmark::State& state)
{
    ReadClip(state, true);
}
void BM_ReadPlain(benchmark::State& state)
{
    ReadClip(state, false);
}

void BM_DecompressCurves(benchmark::State& state)
{
    AnimationClip* source = MakeSpinningClip(true);
    std::vector<CompressedAnimationCurve> packed;
    source->CompressCurves(packed);
    for (auto _ : state)
    {
        source->DecompressCurves(packed);
        benchmark::DoNotOptimize(source->GetRotationCurves().data());
    }
    ORVEX_DELETE(source, kMemBaseObject);
}

// The same bits unpacked by a plain loop: a 64-bit window refilled a byte at a time, times as
// summed hundredths, quaternions as a sign, the largest component's index and three codes, slopes
// as codes scaled into their range.
class PlainBits
{
  public:
    explicit PlainBits(const UInt8* data)
        : m_Data(data)
    {
    }
    // Bits come lowest first: from the byte 0xB5, Read(3) gives 5 and Read(5) then gives 22. At
    // most 7 bits stay behind after a read, so even a 32-bit read needs no more than 39 bits of
    // the window. Read(0) gives 0 and touches no data. The caller must not ask for more bits than
    // the stream holds.
    UInt32 Read(int bits)
    {
        while (m_Count < bits)
        {
            m_Window |= (UInt64)m_Data[m_Next++] << m_Count;
            m_Count += 8;
        }
        const UInt32 value = (UInt32)(m_Window & ((1ull << bits) - 1));
        m_Window >>= bits;
        m_Count -= bits;
        return value;
    }

  private:
    const UInt8* m_Data;
    size_t m_Next = 0;
    UInt64 m_Window = 0;
    int m_Count = 0;
};

void PlainUnpack(const CompressedAnimationCurve& packed, AnimationClip::QuaternionCurve& out)
{
    AnimationCurveTpl<Quaternionf>& curve = out.curve;
    const UInt32 n = packed.m_Values.m_NumItems;
    // The new keys hold no defined values, so the loops below have to write the time, the value
    // and both slopes of each one.
    curve.ResizeUninitialized((int)n);
    PlainBits times(packed.m_Times.m_Data.data());
    UInt32 sum = 0;
    for (UInt32 i = 0; i < n; ++i)
    {
        // The deltas are summed as integers and scaled afterwards, so rounding does not build up
        // along the curve: deltas 3, 3, 4 give 0.03, 0.06 and 0.10 s.
        sum += times.Read(packed.m_Times.m_BitSize);
        curve.GetKey((int)i).time = (float)((double)sum * 0.01);
    }
    PlainBits values(packed.m_Values.m_Data.data());
    for (UInt32 i = 0; i < n; ++i)
    {
        const UInt32 flags = values.Read(3);
        const int largest = (int)(flags & 3);
        float c[4];
        float sum2 = 0;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            // The component after the largest, wrapping from w to x, has 9 bits and the other two
            // have 10, which with the 3 flag bits makes 32 bits a key. Codes span -1 to 1: of 10
            // bits, 0 is -1 and 1023 is 1.
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            c[k] = (float)((double)values.Read(bits) / ((double)((1ull << bits) - 1) * 0.5) - 1.0);
            sum2 += c[k] * c[k];
        }
        // The left-out component follows from the unit length. Being the largest, its square is at
        // least 1/4 in a unit quaternion, which keeps the root's argument above zero despite the
        // rounding of the codes.
        c[largest] = std::sqrt(1.0f - sum2);
        if (flags & 4)
            c[largest] = -c[largest];
        curve.GetKey((int)i).value = Quaternionf(c[0], c[1], c[2], c[3]);
    }
    const PackedFloatVector& slopes = packed.m_Slopes;
    PlainBits codes(slopes.m_Data.data());
    // With a bit size of 0 the divisor would be 0. Read then returns 0, so each slope equals
    // m_Start whatever the step is.
    const double step = slopes.m_BitSize == 0 ? (double)slopes.m_Range
                                              : (double)slopes.m_Range / (double)((1ull << slopes.m_BitSize) - 1);
    // Eight numbers a key mean that the n in-slopes are followed by n out-slopes; otherwise one
    // set of four serves both. For 300 keys that is 2400 numbers against 1200. The first pass
    // fills both slopes and the second overwrites the out-slope.
    const bool separate = slopes.m_NumItems == 8 * n;
    float in[4];
    for (UInt32 i = 0; i < (separate ? 2 * n : n); ++i)
    {
        for (float& v : in)
            v = (float)((double)slopes.m_Start + (double)codes.Read(slopes.m_BitSize) * step);
        KeyframeTpl<Quaternionf>& key = curve.GetKey((int)(i % n));
        if (i < n)
            key.inSlope = key.outSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        else
            key.outSlope = Quaternionf(in[0], in[1], in[2], in[3]);
    }
    // The keys were changed in place through GetKey, so anything the curve cached from earlier
    // keys no longer holds.
    curve.InvalidateCache();
    out.path = packed.m_Path;
}

void BM_PlainBitReader(benchmark::State& state)
{
    AnimationClip* source = MakeSpinningClip(true);
    std::vector<CompressedAnimationCurve> packed;
    source->CompressCurves(packed);
    std::vector<AnimationClip::QuaternionCurve> curves(packed.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < packed.size(); ++i)
            PlainUnpack(packed[i], curves[i]);
        benchmark::DoNotOptimize(curves.data());
    }
    ORVEX_DELETE(source, kMemBaseObject);
}
const int kFloatCurves = 60;
const int kSmoothKeys = 30;
const int kSampleTimes = 600;

// kFloatCurves curves of keys step apart, smooth through sin((k + c) * phase).
std::vector<AnimationCurveTpl<float>> SineCurves(int keys, float step, float phase)
{
    std::vector<AnimationCurveTpl<float>> out(kFloatCurves);
    for (int c = 0; c < kFloatCurves; ++c)
        for (int k = 0; k < keys; ++k)
            AddKeySmoothTangents(out[c], (float)k * step, std::sin((float)(k + c) * phase));
    return out;
}

const std::vector<AnimationCurveTpl<float>>& SmoothCurves()
{
    static const std::vector<AnimationCurveTpl<float>> curves = SineCurves(kSmoothKeys, 0.1f, 0.7f);
    return curves;
}

// The keys end at 2.9 s and the last sample, i = 599, falls at about 2.895 s, so no sample goes
// past the last key. About 20 samples land in each 0.1 s span.
float SampleTime(int i)
{
    return (float)i * ((float)(kSmoothKeys - 1) * 0.1f / (float)kSampleTimes);
}

void BM_CurveEvaluate(benchmark::State& state)
{
    // A copy, because Evaluate is called on non-const curves while the shared table is const.
    std::vector<AnimationCurveTpl<float>> curves = SmoothCurves();
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < kSampleTimes; ++i)
        {
            const float t = SampleTime(i);
            for (AnimationCurveTpl<float>& curve : curves)
                sum += curve.Evaluate(t);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSampleTimes * kFloatCurves);
}

// A cursor per curve and the cubic of the key values and slopes; nothing else cached.
void HandHermite(benchmark::State& state, const std::vector<AnimationCurveTpl<float>>& curves, float (*timeAt)(int))
{
    std::vector<int> cursor(curves.size());
    for (auto _ : state)
    {
        std::fill(cursor.begin(), cursor.end(), 0);
        float sum = 0;
        for (int i = 0; i < kSampleTimes; ++i)
        {
            const float t = timeAt(i);
            for (size_t c = 0; c < curves.size(); ++c)
            {
                const KeyframeTpl<float>* keys = curves[c].begin();
                const int count = curves[c].GetKeyCount();
                int& k = cursor[c];
                // The cursor stops at count - 2 so that keys[k + 1] exists, which needs at least
                // two keys. It moves forward only, so times must not fall within an iteration.
                // With keys 0.1 s apart, t = 0.25 gives k = 2 and s = 0.5, and the four weights
                // are 0.5, 0.125, 0.5 and -0.125.
                while (k + 2 < count && t >= keys[k + 1].time)
                    ++k;
                const KeyframeTpl<float>& a = keys[k];
                const KeyframeTpl<float>& b = keys[k + 1];
                const float dt = b.time - a.time;
                const float s = (t - a.time) / dt;
                const float s2 = s * s, s3 = s2 * s;
                sum += (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * a.outSlope * dt +
                       (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * b.inSlope * dt;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSampleTimes * (int64_t)curves.size());
}

void BM_HandHermite(benchmark::State& state)
{
    HandHermite(state, SmoothCurves(), SampleTime);
}

// 60 float curves keyed every 1/60 s over 10 s, which the muscle clip builder streams.
const int kStreamedKeys = 601;

const std::vector<AnimationCurveTpl<float>>& StreamedCurves()
{
    static const std::vector<AnimationCurveTpl<float>> curves = SineCurves(kStreamedKeys, 1.0f / 60.0f, 0.05f);
    return curves;
}

// Sample i falls at about i/60 s, the spacing of the keys, so the cursor moves on by about one key
// a sample instead of staying in a span for many.
float StreamedSampleTime(int i)
{
    return (float)i * (10.0f / (float)kSampleTimes);
}

// The curves built into a muscle clip, whose streamed part the runtime samples through one clip
// memory, all 60 curves at each time.
void BM_SampleStreamedClip(benchmark::State& state)
{
    std::vector<AnimationCurveTpl<float>> curves = StreamedCurves();
    KinetraClipBuilder builder;
    for (int c = 0; c < kFloatCurves; ++c)
    {
        GenericBinding binding = {};
        binding.attribute = (UInt32)c;
        binding.classID = 114;
        AddGenericCurveToClipBuilder(curves[(size_t)c], binding, builder);
    }
    PrepareClipBuilder(builder);
    // The muscle clip is built from this allocator and is not freed on its own, so the allocator
    // has to outlive the sampling.
    kinetra::memory::ChainedAllocator blob(1 << 16);
    OrvexEngine::Animation::AnimationClipBindingConstant bindings;
    AnimationClipSettings settings;
    settings.m_StopTime = 10;
    kinetra::animation::ClipMuscleConstant* muscle = BuildMuscleClip(builder, settings, false, bindings, blob);
    const kinetra::animation::StreamedClip& streamed = muscle->m_Clip->m_StreamedClip;
    // Without this check a clip whose curves were stored in another part would be timed as if it
    // had been streamed. It returns before the clip memory is made, so nothing is left to destroy.
    if (streamed.curveCount != (UInt32)kFloatCurves)
    {
        state.SkipWithError("the curves were not streamed");
        return;
    }
    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    kinetra::animation::StreamedClipMemory memory;
    kinetra::animation::CreateStreamedClipMemory(streamed, memory, allocator);
    std::vector<float> values((size_t)kFloatCurves);
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < kSampleTimes; ++i)
        {
            kinetra::animation::SampleClip(streamed, memory, StreamedSampleTime(i), values.data());
            for (float v : values)
                sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    kinetra::animation::DestroyStreamedClipMemory(memory, allocator);
    state.SetItemsProcessed(state.iterations() * kSampleTimes * kFloatCurves);
}

void BM_StreamedHandHermite(benchmark::State& state)
{
    HandHermite(state, StreamedCurves(), StreamedSampleTime);
}

} // namespace

BENCHMARK(BM_ReadCompressed)->Name("ClipDecompressRotations/OrvexCompressed")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPlain)->Name("ClipDecompressRotations/OrvexPlain")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecompressCurves)->Name("ClipDecompressRotations/OrvexDecompress")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBitReader)->Name("ClipDecompressRotations/PlainBitReader")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveEvaluate)->Name("CurveEvaluate60/OrvexEvaluate")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandHermite)->Name("CurveEvaluate60/HandHermite")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleStreamedClip)->Name("ClipSample60/OrvexSampleClip")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamedHandHermite)->Name("ClipSample60/HandHermite")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chained)->Name("ChainedAllocatorMixed/OrvexChained")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Monotonic)->Name("ChainedAllocatorMixed/PmrMonotonic")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Comes before the benchmarks, which create engine objects. The shared curve tables are
    // function-local statics for the same reason: they are built on first use, after this call.
    MemoryManager::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
