/*
 * Samples clips made of a streamed, a dense and a constant part, and manages the memory of clips,
 * cursors and outputs. Streamed curves are cubic pieces in a stream of frames that is walked
 * forwards; a StreamedClipMemory keeps the last time, the offset of the next frame and where the
 * current keys are: in the frame just passed, in the cache or nowhere yet. EvaluateClip moves this
 * cursor, then writes the three parts one after another, and EvaluateClipAtIndex numbers curves in
 * the same order. A memory belongs to the clip it was created for, and sampling changes it, so
 * concurrent samplers need one each.
 */
#include "Runtime/kinetra/animation/Clip.h"

#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kinetra
{
namespace animation
{
namespace clipcache
{
const float kNoKey[kGroupFloats] = {};
}

namespace
{
using clipcache::CacheOf;
using clipcache::Cubic;
using clipcache::kGroupCurves;
using clipcache::kGroupFloats;
using clipcache::kKeyWords;
using clipcache::WordAsFloat;
const UInt32 kFrameHeaderBytes = 4 * clipcache::kFrameHeaderWords;

#if defined(__SSE__)
// Four lanes of Cubic, rounding as it does, operation by operation.
inline __m128 CubicLanes(__m128 u, __m128 c0, __m128 c1, __m128 c2, __m128 c3)
{
    // Evaluates ((c0 * u + c1) * u + c2) * u + c3. With u = 2 and coefficients 1, 0, 3, 4 that is
    // 2, 7, then 18. A fused multiply-add would round once where this rounds twice, and the lanes
    // would drift from the scalar code that handles leftover curves.
    __m128 v = _mm_add_ps(_mm_mul_ps(c0, u), c1);
    v = _mm_add_ps(_mm_mul_ps(v, u), c2);
    return _mm_add_ps(_mm_mul_ps(v, u), c3);
}
#endif

UInt32 CacheFloats(UInt32 curveCount)
{
    // Rounds up to whole groups, so the last group can be loaded and stored as full lanes. Six
    // curves take (6 + 3) / 4 = 2 groups, and no curves take none.
    return (curveCount + kGroupCurves - 1) / kGroupCurves * kGroupFloats;
}

// The cache is filled only when a frame keys some curves alone (or a sample comes before the first
// frame), so a clip keyed on a common grid never writes it.
void RestartCursor(StreamedClipMemory& memory)
{
    // Minus infinity lies before any finite time, so the next seek walks from the first frame. The
    // cache is not cleared: kStreamedKeysNone marks its contents as void, and FillCache zeroes it
    // if it is needed.
    memory.time = -std::numeric_limits<float>::infinity();
    memory.readByteOffset = 0;
    memory.keys = kStreamedKeysNone;
}

// Copies the keys of one frame into the cache.
void CacheFrame(StreamedClipMemory& memory, const UInt32* frame)
{
    // A group holds a row of four key times followed by four rows of coefficients. Curve 6 is lane
    // 2 of group 1: its time is float 2 of that group and its coefficients are floats 6, 10, 14
    // and 18.
    const float frameTime = WordAsFloat(frame[0]);
    const UInt32 keys = frame[1];
    const UInt32* key = frame + clipcache::kFrameHeaderWords;
    UInt32 k = 0;
#if defined(__SSE__)
    // Four keys of one group in curve order (how frames that key every curve are written) go
    // in as one transpose.
    const __m128 times = _mm_set1_ps(frameTime);
    for (; k + kGroupCurves <= keys; k += kGroupCurves, key += kGroupCurves * kKeyWords)
    {
        const UInt32 c = key[0];
        // The first four keys that do not fit end the fast path for good. k and key have not moved
        // past them, so the scalar loop takes over at exactly that key.
        if (c % kGroupCurves != 0 || key[kKeyWords] != c + 1 || key[2 * kKeyWords] != c + 2 ||
            key[3 * kKeyWords] != c + 3)
            break;
        // The coefficients follow the curve index, so they are not 16-byte aligned and need
        // unaligned loads. The cache side is aligned by AllocateFloats and may use aligned stores.
        __m128 a = _mm_loadu_ps((const float*)key + 1);
        __m128 b = _mm_loadu_ps((const float*)key + kKeyWords + 1);
        __m128 d = _mm_loadu_ps((const float*)key + 2 * kKeyWords + 1);
        __m128 e = _mm_loadu_ps((const float*)key + 3 * kKeyWords + 1);
        // Before this each register holds one curve's four coefficients, afterwards one
        // coefficient of four curves, which is the row layout of the cache.
        _MM_TRANSPOSE4_PS(a, b, d, e);
        float* cache = CacheOf(memory.caches, c);
        _mm_store_ps(cache, times);
        _mm_store_ps(cache + 4, a);
        _mm_store_ps(cache + 8, b);
        _mm_store_ps(cache + 12, d);
        _mm_store_ps(cache + 16, e);
    }
#endif
    // Takes the keys left over, such as the last two of six, or all of them without SSE. If a
    // curve is keyed twice in a frame, the later key stays.
    for (; k < keys; ++k, key += kKeyWords)
    {
        float* cache = CacheOf(memory.caches, key[0]);
        cache[0] = frameTime;
        for (UInt32 f = 1; f <= 4; ++f)
            cache[f * kGroupCurves] = WordAsFloat(key[f]);
    }
}

// Makes the cache hold every curve's latest key, with the cursor's walk standing at byteOffset.
void FillCache(const StreamedClip& clip, StreamedClipMemory& memory, UInt32 byteOffset)
{
    // The cache is already current, and filling it again would overwrite keys that partial frames
    // have added.
    if (memory.keys == kStreamedKeysCache)
        return;
    if (memory.caches != nullptr)
    {
        // In this state byteOffset must be the end of the whole frame last crossed, because the
        // frame is found by counting back from there.
        if (memory.keys == kStreamedKeysFrame)
            CacheFrame(memory, clipcache::WholeFrameEndingAt(clip.data.Get(), byteOffset, memory.curveCount));
        else
            std::memset(memory.caches, 0, (size_t)CacheFloats(memory.curveCount) * sizeof(float));
    }
    memory.keys = kStreamedKeysCache;
}

// A frame that keys every curve once in curve order leaves nothing of the earlier frames.
bool KeysEveryCurve(const UInt32* frame, UInt32 curveCount)
{
    // Comparing the counts first also keeps the reads below inside the frame. A frame for no
    // curves is refused and goes through the cache path, where it copies nothing.
    if (frame[1] != curveCount || curveCount == 0)
        return false;
    const UInt32* key = frame + clipcache::kFrameHeaderWords;
    // Collects differing bits instead of branching on each key. Order matters as well as presence,
    // since a whole frame is later read by position: keys for curves 0, 2, 1 give a non-zero
    // mismatch and go to the cache.
    UInt32 mismatch = 0;
    UInt32 c = 0;
    // Four keys a round: the test runs on every frame the cursor crosses.
    for (; c + 4 <= curveCount; c += 4, key += 4 * kKeyWords)
        mismatch |= (key[0] ^ c) | (key[kKeyWords] ^ (c + 1)) | (key[2 * kKeyWords] ^ (c + 2)) |
                    (key[3 * kKeyWords] ^ (c + 3));
    for (; c < curveCount; ++c, key += kKeyWords)
        mismatch |= key[0] ^ c;
    return mismatch == 0;
}

float* AllocateFloats(memory::Allocator& allocator, UInt32 count)
{
    // The 16-byte alignment is required by the aligned loads and stores on the cache. Null also
    // stands for a count of 0, so callers test the count before taking null as a failure.
    return count != 0 ? (float*)allocator.Allocate((size_t)count * sizeof(float), 16) : nullptr;
}

ClipMemory* MakeClipMemory(const Clip* clip, SInt32 constantCount, memory::Allocator& allocator)
{
    ClipMemory* memory = memory::Construct<ClipMemory>(allocator, 4);
    if (memory == nullptr)
        return nullptr;
    // On failure the half-built memory is released here, so the caller gets either a complete
    // object or null.
    if (!CreateStreamedClipMemory(clip->m_StreamedClip, memory->m_StreamedClipCache, allocator))
    {
        allocator.Deallocate(memory);
        return nullptr;
    }
    memory->m_ConstantClipValueCount = constantCount;
    return memory;
}
} // namespace

Clip* CreateClipSimple(UInt32, memory::Allocator& allocator)
{
    return memory::Construct<Clip>(allocator, 4);
}

// Frees the array only; the part itself is a member of Clip and goes with it.
void DestroyStreamedClip(StreamedClip& clip, memory::Allocator& allocator)
{
    memory::DeallocateArray(allocator, clip.data);
}
void DestroyDenseClip(DenseClip& clip, memory::Allocator& allocator)
{
    memory::DeallocateArray(allocator, clip.m_SampleArray);
}
void DestroyConstantClip(ConstantClip& clip, memory::Allocator& allocator)
{
    memory::DeallocateArray(allocator, clip.data);
}

void DestroyClip(Clip* clip, memory::Allocator& allocator)
{
    if (clip == nullptr)
        return;
    // The parts go first, since their pointers are stored inside the clip that is freed last.
    DestroyStreamedClip(clip->m_StreamedClip, allocator);
    DestroyDenseClip(clip->m_DenseClip, allocator);
    DestroyConstantClip(clip->m_ConstantClip, allocator);
    allocator.Deallocate(clip);
}

bool CreateConstantClip(ConstantClip& clip, UInt32 curveCount, memory::Allocator& allocator)
{
    // The size is raised only after the array exists, so a failure leaves a clip that reads as
    // empty.
    clip.dataSize = 0;
    if (!memory::ConstructArray(allocator, curveCount, 4, clip.data))
        return false;
    clip.dataSize = curveCount;
    return true;
}

bool CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory,
                              memory::Allocator& allocator)
{
    // The seek and sample code takes its curve count from the memory, not from the clip, which
    // ties the two together.
    memory.curveCount = clip.curveCount;
    memory.caches = AllocateFloats(allocator, CacheFloats(clip.curveCount));
    if (clip.curveCount != 0 && memory.caches == nullptr)
    {
        // Keeps the count in step with the null cache.
        memory.curveCount = 0;
        return false;
    }
    RestartCursor(memory);
    return true;
}

void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& allocator)
{
    if (memory.caches != nullptr)
        allocator.Deallocate(memory.caches);
    // With the pointer cleared, a second call frees nothing.
    memory.caches = nullptr;
}

ClipMemory* CreateClipMemory(const Clip* clip, memory::Allocator& allocator)
{
    return MakeClipMemory(clip, (SInt32)clip->m_ConstantClip.dataSize, allocator);
}

ClipMemory* CreateClipMemory(const Clip* clip, SInt32 valueCount, memory::Allocator& allocator)
{
    // valueCount is the total wanted; what streamed and dense curves leave over is the number of
    // constants copied. With 4 streamed and 3 dense curves, 10 gives 3 constants, while 5 gives
    // -2, which EvaluateClip treats as none. It does not shorten the other two parts, and it must
    // not exceed GetClipCurveCount, as the constants are copied without a bounds test.
    return MakeClipMemory(
        clip, valueCount - (SInt32)clip->m_StreamedClip.curveCount - (SInt32)clip->m_DenseClip.m_CurveCount,
        allocator);
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    DestroyStreamedClipMemory(memory->m_StreamedClipCache, allocator);
    allocator.Deallocate(memory);
}

UInt32 GetClipCurveCount(const Clip* clip)
{
    return clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.dataSize;
}

ClipOutput* CreateClipOutput(const Clip* clip, memory::Allocator& allocator)
{
    return CreateClipOutput(GetClipCurveCount(clip), allocator);
}

bool CreateClipOutputValues(ClipOutput& output, UInt32 valueCount, memory::Allocator& allocator)
{
    // Replaces m_Values without freeing it, so the output must not own an array yet. On failure
    // m_Count is left as it was.
    output.m_Values = AllocateFloats(allocator, valueCount);
    if (valueCount != 0 && output.m_Values == nullptr)
        return false;
    for (UInt32 i = 0; i < valueCount; ++i)
        output.m_Values[i] = 0;
    output.m_Count = valueCount;
    return true;
}

ClipOutput* CreateClipOutput(UInt32 valueCount, memory::Allocator& allocator)
{
    ClipOutput* output = memory::Construct<ClipOutput>(allocator, 4);
    if (output == nullptr)
        return nullptr;
    if (!CreateClipOutputValues(*output, valueCount, allocator))
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Values != nullptr)
        allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

bool ClipIsValid(const Clip& clip, const char** error)
{
    const char* failure = nullptr;
    const StreamedClip& streamed = clip.m_StreamedClip;
    if (streamed.dataSize != 0 || streamed.curveCount != 0)
    {
        const UInt32* words = streamed.data.Get();
        const UInt32 size = streamed.dataSize;
        UInt32 at = 0;
        bool ended = false;
        while (failure == nullptr && !ended)
        {
            // size < 2 is tested first because size - 2 would wrap around. The shortest stream
            // that passes is the two-word sentinel alone.
            if (words == nullptr || size < 2 || at > size - 2)
            {
                failure = "the key stream ends without its sentinel frame";
                break;
            }
            const float time = WordAsFloat(words[at]);
            const UInt32 keys = words[at + 1];
            // Widened to 64 bits because a huge key count would wrap in 32 and appear to fit. Once
            // this holds, the 32-bit index sums below stay within size.
            if ((UInt64)keys * kKeyWords > (UInt64)(size - at - 2))
            {
                failure = "a frame of the key stream runs past its end";
                break;
            }
            for (UInt32 k = 0; k < keys; ++k)
                if (words[at + 2 + k * kKeyWords] >= streamed.curveCount)
                {
                    failure = "a key names a curve beyond the streamed curve count";
                    break;
                }
            // Byte offsets into the stream are 32-bit; the walk's cursor must not wrap.
            if ((UInt64)(at + 2 + keys * kKeyWords) * 4 > 0xffffffffull)
                failure = "the key stream is too long";
            at += 2 + keys * kKeyWords;
            // Plus infinity marks the sentinel, the frame at which SeekCursor stops. Words after
            // it are not looked at.
            ended = std::isinf(time) && time > 0;
            if (ended && keys != 0)
                failure = "the sentinel frame carries keys";
        }
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (failure == nullptr && dense.m_CurveCount != 0)
    {
        // The frame count is signed, so this comes before the cast to 64 bits. At least one frame
        // also keeps LocateDense's last index from falling to -1.
        if (dense.m_FrameCount < 1)
            failure = "a dense part with curves has no frame";
        else if ((UInt64)dense.m_SampleArraySize < (UInt64)dense.m_FrameCount * dense.m_CurveCount ||
                 dense.m_SampleArray.IsNull())
            failure = "the dense samples do not cover every frame and curve";
    }
    if (failure == nullptr && clip.m_ConstantClip.dataSize != 0 && clip.m_ConstantClip.data.IsNull())
        failure = "the constant values are missing";
    // Written on success too, as null, so the caller need not clear it.
    if (error != nullptr)
        *error = failure;
    return failure == nullptr;
}

namespace
{
// SeekClip's and SampleClip's bodies, inlined into the clip's sampling: a step samples each clip
// once, and the calls cost more than the cursor's usual walk of one frame header.
__attribute__((always_inline)) inline void SeekCursor(const StreamedClip& clip, StreamedClipMemory& memory,
                                                      float time)
{
    // Repeated samples at one time, as when curves are read singly, cost nothing here.
    if (time == memory.time)
        return;
    // Frames vary in length and the walk has only their forward sizes, so going back means
    // starting over. Times that mostly rise keep this rare.
    if (time < memory.time)
        RestartCursor(memory);
    const UInt8* stream = (const UInt8*)clip.data.Get();
    UInt32 offset = memory.readByteOffset;
    // Crosses each frame whose time is not after the wanted one, which relies on frame times
    // ascending. With frames at 0, 1 and 2, time 1.5 crosses two and stops at the start of the
    // third; a following 1.7 reads that one header and stays.
    for (;;)
    {
        const UInt32* frame = (const UInt32*)(stream + offset);
        const float frameTime = WordAsFloat(frame[0]);
        // The sentinel stops the walk even for a time of +infinity.
        if (!(frameTime <= time) || std::isinf(frameTime))
            break;
        const UInt32 keys = frame[1];
        // Each frame crossed sets where the keys are read, so a frame source is the frame just passed.
        if (KeysEveryCurve(frame, memory.curveCount))
            memory.keys = kStreamedKeysFrame;
        else
        {
            // Must precede CacheFrame: it brings in the keys of curves that this frame leaves out.
            // offset still points at the start of this frame, which is the end of the one before,
            // as FillCache expects.
            FillCache(clip, memory, offset);
            CacheFrame(memory, frame);
        }
        offset += kFrameHeaderBytes + keys * kKeyWords * 4;
    }
    // Stored together after the walk, as the early return above trusts that time and offset match.
    memory.time = time;
    memory.readByteOffset = offset;
}

__attribute__((always_inline)) inline void
SampleStreamed(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* values)
{
    SeekCursor(clip, memory, time);
    const UInt32 count = memory.curveCount;
    UInt32 c = 0;
    if (memory.keys == kStreamedKeysFrame)
    {
        // The cursor stands at the end of the whole frame, so its keys are read straight from the
        // stream and the cache stays untouched.
        const UInt32* frame =
            clipcache::WholeFrameEndingAt(clip.data.Get(), memory.readByteOffset, memory.curveCount);
#if defined(__SSE__)
        // The frame's keys transposed into the cache's lanes: the same cubic, operation by operation.
        const float* key = (const float*)(frame + clipcache::kFrameHeaderWords) + 1;
        const __m128 t = _mm_set1_ps(time);
        // All keys of one frame share its time, so a single u serves every lane.
        const __m128 u = _mm_sub_ps(t, _mm_set1_ps(WordAsFloat(frame[0])));
        for (; c + kGroupCurves <= count; c += kGroupCurves, key += kGroupCurves * kKeyWords)
        {
            __m128 a = _mm_loadu_ps(key);
            __m128 b = _mm_loadu_ps(key + kKeyWords);
            __m128 d = _mm_loadu_ps(key + 2 * kKeyWords);
            __m128 e = _mm_loadu_ps(key + 3 * kKeyWords);
            _MM_TRANSPOSE4_PS(a, b, d, e);
            _mm_storeu_ps(values + c, CubicLanes(u, a, b, d, e));
        }
#endif
        // Curves beyond the last full group, such as 4 and 5 of six, or all of them without SSE.
        for (; c < count; ++c)
            values[c] = clipcache::CubicInFrame(frame, c, time);
        return;
    }
    // Reached when no frame has been crossed, for instance at a time before the first one; the
    // zeroed cache then yields 0 for each curve.
    if (memory.keys == kStreamedKeysNone)
        FillCache(clip, memory, memory.readByteOffset);
    float* cache = memory.caches;
#if defined(__SSE__)
    const __m128 t = _mm_set1_ps(time);
    // Here curves may have been keyed in different frames, so u is computed per lane from the
    // cached times. The output may have any alignment, hence the unaligned store.
    for (; c + kGroupCurves <= count; c += kGroupCurves, cache += kGroupFloats)
        _mm_storeu_ps(values + c,
                      CubicLanes(_mm_sub_ps(t, _mm_load_ps(cache)), _mm_load_ps(cache + 4),
                                 _mm_load_ps(cache + 8), _mm_load_ps(cache + 12), _mm_load_ps(cache + 16)));
#endif
    for (; c < count; ++c)
        values[c] = Cubic(CacheOf(memory.caches, c), time);
}
} // namespace

void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time)
{
    SeekCursor(clip, memory, time);
}

void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* values)
{
    SampleStreamed(clip, memory, time, values);
}

float SampleClipAtIndex(const StreamedClip& clip, StreamedClipMemory& memory, UInt32 index, float time)
{
    // The curves of one transform are read one by one at one time: the cursor stands there.
    if (time != memory.time)
        SeekClip(clip, memory, time);
    return SampleClipAtCursor(clip, memory, index, time);
}

namespace
{
// The two neighbouring frames and the position between them. a and b point into the clip's samples
// and own nothing.
struct DenseFrames
{
    const float* a;
    const float* b;
    float fraction;
};

DenseFrames LocateDense(const DenseClip& clip, float time)
{
    float whole;
    // Splits the position in frames. From a begin time of 0 at 30 samples a second, time 0.05
    // gives 1.5: frames 1 and 2 with fraction 0.5.
    const float fraction = std::modf((time - clip.m_BeginTime) * clip.m_SampleRate, &whole);
    const int last = clip.m_FrameCount - 1;
    const int w = (int)whole;
    const int a = w < 0 ? 0 : w > last ? last : w;
    // Past the end both indices are clamped to the last frame, so the fraction has no effect and
    // that frame is held. With three frames, position 2.5 gives 2 and 2.
    const int b = w + 1 < 0 ? 0 : w + 1 > last ? last : w + 1;
    const float* samples = clip.m_SampleArray.Get();
    // Samples are stored frame by frame, one value per curve. The cast keeps the product from
    // wrapping in 32 bits.
    return DenseFrames{samples + (size_t)a * clip.m_CurveCount, samples + (size_t)b * clip.m_CurveCount,
                       fraction};
}
} // namespace

void SampleClip(const DenseClip& clip, float time, float* values)
{
    // A dense part without curves may have no frames or samples, so it must not reach LocateDense.
    if (clip.m_CurveCount == 0)
        return;
    const DenseFrames frames = LocateDense(clip, time);
    for (UInt32 c = 0; c < clip.m_CurveCount; ++c)
        values[c] = frames.a[c] + (frames.b[c] - frames.a[c]) * frames.fraction;
}

float SampleClipAtIndex(const DenseClip& clip, UInt32 index, float time)
{
    // index counts from the first dense curve, not from the first curve of the clip.
    const DenseFrames frames = LocateDense(clip, time);
    return frames.a[index] + (frames.b[index] - frames.a[index]) * frames.fraction;
}

void SampleClip(const ConstantClip& clip, UInt32 count, float* values)
{
    // count is the caller's and is not compared with dataSize, so it must not be larger.
    const float* data = clip.data.Get();
    for (UInt32 i = 0; i < count; ++i)
        values[i] = data[i];
}

float SampleClipAtIndex(const ConstantClip& clip, UInt32 index)
{
    return clip.data[index];
}

void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output)
{
    // values moves on by each part's curve count. With 4 streamed and 3 dense curves, the dense
    // values start at 4 and the constants at 7. m_Count is not consulted, so the output must be
    // large enough for all parts.
    float* values = output.m_Values;
    if (clip.m_StreamedClip.curveCount != 0)
    {
        SampleStreamed(clip.m_StreamedClip, memory.m_StreamedClipCache, input.m_Time, values);
        values += clip.m_StreamedClip.curveCount;
    }
    if (clip.m_DenseClip.m_CurveCount != 0)
    {
        SampleClip(clip.m_DenseClip, input.m_Time, values);
        values += clip.m_DenseClip.m_CurveCount;
    }
    if (memory.m_ConstantClipValueCount > 0)
        SampleClip(clip.m_ConstantClip, (UInt32)memory.m_ConstantClipValueCount, values);
}

float EvaluateClipAtIndex(const Clip& clip, const ClipInput& input, ClipMemory& memory, UInt32 index)
{
    // Each subtraction follows a failed range test, so the unsigned index cannot wrap. With 4
    // streamed and 3 dense curves, index 8 becomes 4, then 1: the second constant. The limit in
    // m_ConstantClipValueCount is not applied here, so index must be below GetClipCurveCount.
    if (index < clip.m_StreamedClip.curveCount)
        return SampleClipAtIndex(clip.m_StreamedClip, memory.m_StreamedClipCache, index, input.m_Time);
    index -= clip.m_StreamedClip.curveCount;
    if (index < clip.m_DenseClip.m_CurveCount)
        return SampleClipAtIndex(clip.m_DenseClip, index, input.m_Time);
    index -= clip.m_DenseClip.m_CurveCount;
    return SampleClipAtIndex(clip.m_ConstantClip, index);
}
} // namespace animation
} // namespace kinetra
