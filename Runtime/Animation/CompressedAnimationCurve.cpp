/*
 * Packs a rotation curve into bit streams and rebuilds it. Compression turns times into steps
 * between whole hundredths, then packs values and slopes. Decompression first checks that the
 * stored counts agree, then restores the times, which also sizes the curve, and then fills in each
 * key. The round trip is lossy: times are cut to hundredths, and values and slopes are quantised.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <cstring>

void CompressedAnimationCurve::CompressTimeKeys(const AnimationCurveTpl<Quaternionf>& curve)
{
    const int count = curve.GetKeyCount();
    // Starts at 0 and only goes down, so no key time minus earliest is negative, as the unsigned
    // steps need.
    float earliest = 0.0f;
    for (int i = 0; i < count; ++i)
        earliest = curve.GetKey(i).time < earliest ? curve.GetKey(i).time : earliest;
    dynamic_array<UInt32> steps((size_t)count, kMemTempAlloc);
    UInt32 previous = 0;
    for (int i = 0; i < count; ++i)
    {
        // Times beyond the 32-bit range of hundredths (or NaN) saturate rather than overflow.
        const float hundredths = (curve.GetKey(i).time - earliest) * 100.0f;
        // Cuts to whole hundredths: keys at 0, 0.5 and 1.25 s give 0, 50 and 125, stored as steps
        // 0, 50 and 75. NaN fails the first comparison and becomes 0.
        const UInt32 q = hundredths > 0.0f ? (hundredths < 4294967040.0f ? (UInt32)hundredths : 0xFFFFFF00u) : 0;
        steps[i] = q - previous;
        previous = q;
    }
    m_Times.PackInts(steps.data(), count);
}

void CompressedAnimationCurve::DecompressTimeKeys(AnimationCurveTpl<Quaternionf>& curve) const
{
    curve.ResizeUninitialized((int)m_Times.m_NumItems);
    PackedBitReader reader(m_Times.m_Data.data(), 0);
    UInt32 sum = 0;
    for (UInt32 i = 0; i < m_Times.m_NumItems; ++i)
    {
        sum += reader.Read(m_Times.m_BitSize);
        // Computed in double, because a float cannot hold every sum above 2^24 exactly; rounding
        // to float comes only at the end.
        curve.GetKey((int)i).time = (float)((double)sum * 0.01);
    }
}

void CompressedAnimationCurve::CompressQuatCurve(const AnimationClipQuaternionCurve& source)
{
    const AnimationCurveTpl<Quaternionf>& curve = source.curve;
    const int k = curve.GetKeyCount();
    CompressTimeKeys(curve);

    dynamic_array<Quaternionf> values((size_t)k, kMemTempAlloc);
    // All in-slopes come first, then all out-slopes, so the second half can be dropped when both
    // match. With 3 keys, floats 0 to 11 are in-slopes and 12 to 23 out-slopes.
    dynamic_array<float> slopes((size_t)k * 8, kMemTempAlloc);
    bool sameSlopes = true;
    for (int i = 0; i < k; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
        values[i] = key.value;
        const float in[4] = {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w};
        const float out[4] = {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w};
        memcpy(&slopes[4 * i], in, sizeof(in));
        memcpy(&slopes[4 * (k + i)], out, sizeof(out));
        for (int c = 0; c < 4; ++c)
            sameSlopes &= in[c] == out[c];
    }
    m_Values.PackQuats(values.data(), k);
    m_Slopes.PackFloats(slopes.data(), 1, 4, sameSlopes ? 4 * k : 8 * k, 6, false);
    m_PreInfinity = ToInternalInfinity(curve.GetPreInfinity());
    m_PostInfinity = ToInternalInfinity(curve.GetPostInfinity());
    m_Path = source.path;
}

bool CompressedAnimationCurve::IsConsistent() const
{
    // Widened to 64 bits so that 8 * n cannot wrap for a large stored count.
    const UInt64 n = m_Values.m_NumItems;
    return m_Times.IsConsistent() && m_Values.IsConsistent() && m_Slopes.IsConsistent() &&
           m_Times.m_NumItems == n && (m_Slopes.m_NumItems == 4 * n || m_Slopes.m_NumItems == 8 * n);
}

bool CompressedAnimationCurve::DecompressQuatCurve(AnimationClipQuaternionCurve& destination) const
{
    // Stored data: a record whose counts disagree would be read past its streams.
    if (!IsConsistent())
        return false;
    AnimationCurveTpl<Quaternionf>& curve = destination.curve;
    const UInt32 n = m_Values.m_NumItems;
    // Must come before the loop: this sizes the curve that GetKey indexes.
    DecompressTimeKeys(curve);

    dynamic_array<Quaternionf> values((size_t)n, kMemTempAlloc);
    m_Values.UnpackQuats(values.data());
    dynamic_array<float> slopes((size_t)m_Slopes.m_NumItems, kMemTempAlloc);
    m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, (int)m_Slopes.m_NumItems);
    // The count alone tells whether out-slopes were stored; with 4 floats per key the in-slopes
    // serve for both.
    const bool separate = m_Slopes.m_NumItems == 8 * (UInt64)n;
    for (UInt32 i = 0; i < n; ++i)
    {
        KeyframeTpl<Quaternionf>& key = curve.GetKey((int)i);
        key.value = values[i];
        const float* in = &slopes[4 * (size_t)i];
        const float* out = separate ? &slopes[4 * ((size_t)n + i)] : in;
        key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }
    curve.SetPreInfinity(FromInternalInfinity(m_PreInfinity));
    curve.InvalidateCache();
    curve.SetPostInfinity(FromInternalInfinity(m_PostInfinity));
    curve.InvalidateCache();
    destination.path = m_Path;
    return true;
}
