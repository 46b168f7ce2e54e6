#pragma once

// The sampled curves of one animation clip: a streamed part (keyed cubic segments read forward
// through a per-instance cursor), a dense part (uniform samples, linear between them) and a
// constant part. Curves are numbered streamed first, then dense, then constant.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/ReadAhead.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/Allocator.h"

namespace kinetra
{
namespace animation
{
// Frames of (time, key count, keys of (curve index, c0, c1, c2, c3)) in 32-bit words, ending with
// a frame of time +infinity and no keys.
struct StreamedClip
{
    UInt32 dataSize; // words
    OffsetPtr<UInt32> data;
    UInt32 curveCount;

    StreamedClip()
        : dataSize(0)
        , curveCount(0)
    {
    }
    static const char* GetTypeString() { return "StreamedClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(dataSize);
        OffsetPtrArrayTransfer<UInt32> words(data, dataSize);
        transfer.Transfer(words, "data");
        TRANSFER(curveCount);
    }
};

// Frame-major samples: curve c at frame f is m_SampleArray[f * m_CurveCount + c].
struct DenseClip
{
    SInt32 m_FrameCount;
    UInt32 m_CurveCount;
    float m_SampleRate;
    float m_BeginTime;
    UInt32 m_SampleArraySize;
    OffsetPtr<float> m_SampleArray;

    DenseClip()
        : m_FrameCount(0)
        , m_CurveCount(0)
        , m_SampleRate(0)
        , m_BeginTime(0)
        , m_SampleArraySize(0)
    {
    }
    static const char* GetTypeString() { return "DenseClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_FrameCount);
        TRANSFER(m_CurveCount);
        TRANSFER(m_SampleRate);
        TRANSFER(m_BeginTime);
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_SampleArraySize);
        OffsetPtrArrayTransfer<float> samples(m_SampleArray, m_SampleArraySize);
        transfer.Transfer(samples, "m_SampleArray");
    }
};

struct ConstantClip
{
    UInt32 dataSize;
    OffsetPtr<float> data;

    ConstantClip()
        : dataSize(0)
    {
    }
    static const char* GetTypeString() { return "ConstantClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(dataSize);
        OffsetPtrArrayTransfer<float> values(data, dataSize);
        transfer.Transfer(values, "data");
    }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding; // kept with the clip for its builders; never read here

    static const char* GetTypeString() { return "Clip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StreamedClip);
        TRANSFER(m_DenseClip);
        TRANSFER(m_ConstantClip);
        TRANSFER(m_Binding);
    }
};

static_assert(sizeof(StreamedClip) == 16 && sizeof(DenseClip) == 28 && sizeof(ConstantClip) == 12 &&
                  sizeof(Clip) == 64,
              "the stored clip layout");

// Where each curve's latest key is. While the cursor's last frame keys every curve in curve order
// (how clips keyed on a common grid are written), sampling reads that frame in the stream itself:
// crossing such a frame writes nothing per curve, and a crowd playing one clip shares its reads.
// Otherwise each curve's key is copied into the key cache: the time of the frame of its latest key,
// then that key's four coefficients (laid out in groups of four curves, field by field).
enum StreamedClipKeys : UInt32
{
    kStreamedKeysNone,  // no frame yet: every curve reads 0 (the cache is not filled until needed)
    kStreamedKeysFrame, // every curve's key is in the frame just before readByteOffset
    kStreamedKeysCache, // the key cache holds them
};

struct StreamedClipMemory
{
    float* caches;
    UInt32 curveCount;
    float time;
    UInt32 readByteOffset;
    UInt32 keys; // StreamedClipKeys

    StreamedClipMemory()
        : caches(nullptr)
        , curveCount(0)
        , time(0)
        , readByteOffset(0)
        , keys(kStreamedKeysNone)
    {
    }
};

struct ClipMemory
{
    StreamedClipMemory m_StreamedClipCache;
    SInt32 m_ConstantClipValueCount;

    ClipMemory()
        : m_ConstantClipValueCount(0)
    {
    }
};

struct ClipInput
{
    float m_Time;

    ClipInput()
        : m_Time(0)
    {
    }
};

struct ClipOutput
{
    float* m_Values;
    UInt32 m_Count;

    ClipOutput()
        : m_Values(nullptr)
        , m_Count(0)
    {
    }
};

Clip* CreateClipSimple(UInt32 curveCount, memory::Allocator& allocator);
void DestroyClip(Clip* clip, memory::Allocator& allocator);
// The values are left for the builder; false when the allocator had no room.
bool CreateConstantClip(ConstantClip& clip, UInt32 curveCount, memory::Allocator& allocator);
void DestroyConstantClip(ConstantClip& clip, memory::Allocator& allocator);
void DestroyDenseClip(DenseClip& clip, memory::Allocator& allocator);
void DestroyStreamedClip(StreamedClip& clip, memory::Allocator& allocator);

// A curve sampled before its first key reads 0: the key cache is zeroed when it is first needed.
bool CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory,
                              memory::Allocator& allocator);
void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& allocator);
ClipMemory* CreateClipMemory(const Clip* clip, memory::Allocator& allocator);
// Only the first valueCount curves are evaluated; valueCount covers the streamed and dense ones.
ClipMemory* CreateClipMemory(const Clip* clip, SInt32 valueCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip* clip, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(UInt32 valueCount, memory::Allocator& allocator);
// The zeroed values of an output whose record the caller placed; false when the allocator had no room.
bool CreateClipOutputValues(ClipOutput& output, UInt32 valueCount, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

UInt32 GetClipCurveCount(const Clip* clip);

// Clip data comes from asset files; their readers call this once per clip and refuse a clip that
// fails, so that sampling can trust it: the stream ends with its sentinel inside the data, every
// frame fits, every key's curve is below curveCount, the dense samples cover frames x curves and a
// dense part with curves has a frame. error, when given, receives what failed.
bool ClipIsValid(const Clip& clip, const char** error = nullptr);

void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output);
float EvaluateClipAtIndex(const Clip& clip, const ClipInput& input, ClipMemory& memory, UInt32 index);

void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time);

// A streamed clip's key cache holds curves in groups of four, field by field: the four frame times,
// then the four cubic coefficients of each power. Sampling a group is then four lanes of one
// vector cubic.
namespace clipcache
{
const UInt32 kGroupCurves = 4;
const UInt32 kGroupFloats = 5 * kGroupCurves;
const UInt32 kKeyWords = 5; // a key in the stream: curve index, then c0 to c3
const UInt32 kFrameHeaderWords = 2;
// Where curve c's frame time lies; its coefficients follow kGroupCurves floats apart.
inline float* CacheOf(float* caches, UInt32 c)
{
    return caches + c / kGroupCurves * kGroupFloats + c % kGroupCurves;
}
inline const float* CacheOf(const float* caches, UInt32 c)
{
    return caches + c / kGroupCurves * kGroupFloats + c % kGroupCurves;
}
inline float Cubic(float u, float c0, float c1, float c2, float c3)
{
    return ((c0 * u + c1) * u + c2) * u + c3;
}
inline float Cubic(const float* cache, float time)
{
    return Cubic(time - cache[0], cache[kGroupCurves], cache[2 * kGroupCurves], cache[3 * kGroupCurves],
                 cache[4 * kGroupCurves]);
}
inline float WordAsFloat(UInt32 word)
{
    float value;
    __builtin_memcpy(&value, &word, sizeof(value));
    return value;
}
// The frame that keys every curve and ends at byteOffset: where the cursor stands just after
// reading one, so the cursor's offset locates it.
inline const UInt32* WholeFrameEndingAt(const UInt32* stream, UInt32 byteOffset, UInt32 curveCount)
{
    return stream + (byteOffset / 4 - kFrameHeaderWords - curveCount * kKeyWords);
}
// Curve c's key in a frame that keys every curve in curve order.
inline float CubicInFrame(const UInt32* frame, UInt32 c, float time)
{
    const UInt32* key = frame + kFrameHeaderWords + c * kKeyWords;
    return Cubic(time - WordAsFloat(frame[0]), WordAsFloat(key[1]), WordAsFloat(key[2]), WordAsFloat(key[3]),
                 WordAsFloat(key[4]));
}
extern const float kNoKey[kGroupFloats];
} // namespace clipcache

// Asks the caches for a clip's key cache ahead of a step's reads of it: the first of them read a few
// curves here and there, which in a crowd's step otherwise wait on memory one after another. A
// frame read in the stream is not asked for: the crowd shares it, so it is mostly cached already,
// and asking costs more than it saves. Always inlined, as FetchBytes must be.
__attribute__((always_inline)) inline void PrefetchClipMemory(const StreamedClipMemory& memory)
{
    if (memory.keys == kStreamedKeysCache)
        FetchBytes(memory.caches, (memory.curveCount + clipcache::kGroupCurves - 1) / clipcache::kGroupCurves *
                                      clipcache::kGroupFloats * sizeof(float));
}

// Curve index's cubic at time, which must equal the time the cursor stands at (memory.time): read
// from the cursor's keys without seeking.
inline float SampleClipAtCursor(const StreamedClip& clip, const StreamedClipMemory& memory, UInt32 index,
                                float time)
{
    if (memory.keys == kStreamedKeysFrame)
        return clipcache::CubicInFrame(
            clipcache::WholeFrameEndingAt(clip.data.Get(), memory.readByteOffset, memory.curveCount), index,
            time);
    return clipcache::Cubic(memory.keys == kStreamedKeysCache ? clipcache::CacheOf(memory.caches, index)
                                                              : clipcache::kNoKey,
                            time);
}
void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* values);
float SampleClipAtIndex(const StreamedClip& clip, StreamedClipMemory& memory, UInt32 index, float time);
void SampleClip(const DenseClip& clip, float time, float* values);
float SampleClipAtIndex(const DenseClip& clip, UInt32 index, float time);
void SampleClip(const ConstantClip& clip, UInt32 count, float* values);
float SampleClipAtIndex(const ConstantClip& clip, UInt32 index);
} // namespace animation
} // namespace kinetra
