#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <limits>
#include <utility>

struct Vector3f;
struct Quaternionf;

// Wrap modes as the rest of the engine numbers them (2 loop, 4 ping-pong, 8 clamp-forever; any
// other number clamps) and as a curve stores them.
enum
{
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2,
};

inline int ToInternalInfinity(int wrapMode)
{
    if (wrapMode == 2)
        return kInternalRepeat;
    if (wrapMode == 4)
        return kInternalPingPong;
    return kInternalClamp;
}

inline int FromInternalInfinity(int internalMode)
{
    if (internalMode == kInternalRepeat)
        return 2;
    if (internalMode == kInternalPingPong)
        return 4;
    return 8;
}

// One key of a curve. A slope component of +infinity makes the segment it bounds stepped.
template <class T> struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() {}
    // Both slopes zero in every component.
    KeyframeTpl(float t, const T& v);

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

// Keyframed curve of cubic Hermite segments with pre- and post-infinity wrap modes. Evaluation
// keeps the cubic of the last segment in a cache, so one curve object must not be evaluated from
// two threads at once; worker threads use EvaluateWithoutCache or copies.
template <class T> class AnimationCurveTpl
{
  public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;
    typedef Keyframe* iterator;
    typedef const Keyframe* const_iterator;

    // The cubic of one segment, highest power first, valid for time <= t < timeEnd.
    struct Cache
    {
        int index;
        float time;
        float timeEnd;
        T coeff[4];

        Cache();
        void Invalidate()
        {
            index = 0;
            time = std::numeric_limits<float>::infinity(); // the interval test then always fails
        }
    };

    explicit AnimationCurveTpl(MemLabelId label = kMemAnimation);

    T Evaluate(float t) const;
    // Outside the key range holds the first or last value, whatever the wrap modes.
    T EvaluateClamp(float t) const;
    // Reads but never writes the caches: safe on a shared curve.
    void EvaluateWithoutCache(float t, T& output) const;
    float WrapTime(float t) const;

    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    // Segment containing t; -1 when t is at or outside the first or last key time.
    int FindIndex(float t) const;
    // Segment containing t searched near the cached index; never -1.
    int FindIndex(const Cache& cache, float t) const;

    // Inserts in time order; -1 when a key with that time exists (nothing is inserted then).
    int AddKey(const Keyframe& key);
    void RemoveKeys(iterator first, iterator last);
    void InvalidateCache() const
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    int GetKeyCount() const { return (int)m_Curve.size(); }
    // New keys are left unset for the caller to fill.
    void ResizeUninitialized(int count) { m_Curve.resize_uninitialized((size_t)count); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    // Callers that change a key through this call InvalidateCache afterwards.
    Keyframe& GetKey(int index) { return m_Curve[index]; }
    iterator begin() { return m_Curve.begin(); }
    iterator end() { return m_Curve.end(); }
    const_iterator begin() const { return m_Curve.begin(); }
    const_iterator end() const { return m_Curve.end(); }

    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    // Take and answer the engine's wrap-mode numbers; the curve stores the internal ones.
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinity() const { return FromInternalInfinity(m_PreInfinity); }
    int GetPostInfinity() const { return FromInternalInfinity(m_PostInfinity); }

    static int GetSerializedVersion() { return 2; }

    // Serialized form: the keys, then the internal (unconverted) wrap modes.
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
        if (transfer.IsReading())
            InvalidateCache();
    }

  private:
    T EvaluateCache(const Cache& cache, float t) const;
    void SetConstantCache(Cache& cache, float start, float end, int index, const T& value) const;
    float RepeatTime(float t, float begin, float end) const;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache; // used only by EvaluateClamp
    KeyframeContainer m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
};

typedef AnimationCurveTpl<float> AnimationCurve;

// Value and time transforms of float curves; each invalidates the caches.
void ScaleCurveValue(AnimationCurveTpl<float>& curve, float scale);
void OffsetCurveValue(AnimationCurveTpl<float>& curve, float offset);
void ScaleCurveTime(AnimationCurveTpl<float>& curve, float scale);
void OffsetCurveTime(AnimationCurveTpl<float>& curve, float offset);

// The stepped rule, for code that evaluates curve segments by its own means. Vector components
// step one by one; a quaternion holds as a whole when any component steps.
void SetupStepped(float* coeff, const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs);
void HandleSteppedCurve(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& value);
void HandleSteppedTangent(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& tangent);
void SetupStepped(Vector3f* coeff, const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs);
void HandleSteppedCurve(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& value);
void HandleSteppedTangent(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs,
                          Vector3f& tangent);
void SetupStepped(Quaternionf* coeff, const KeyframeTpl<Quaternionf>& lhs,
                  const KeyframeTpl<Quaternionf>& rhs);
void HandleSteppedCurve(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs,
                        Quaternionf& value);
void HandleSteppedTangent(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs,
                          Quaternionf& tangent);
