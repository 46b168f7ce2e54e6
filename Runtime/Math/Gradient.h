#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Types.h"

// Blends two packed colours per channel: c0 + floor((c1 - c0) * weight / 256), weight 0 to 256,
// two channels at a time (the lane borrows cancel out in the masks).
inline UInt32 BlendPackedColors(UInt32 c0, UInt32 c1, UInt32 weight)
{
    const UInt32 kMaskRB = 0x00FF00FF;
    UInt32 rb = c0 & kMaskRB;
    UInt32 ga = (c0 >> 8) & kMaskRB;
    rb += (((c1 & kMaskRB) - rb) * weight) >> 8;
    ga += ((((c1 >> 8) & kMaskRB) - ga) * weight) >> 8;
    return (rb & kMaskRB) | ((ga << 8) & ~kMaskRB);
}

// Gradient times quantised to 16 bits, 0 to 65535 for 0 to 1.
inline UInt32 QuantizeGradientTime(float t)
{
    if (!(t > 0.0f)) // NaN included
        return 0;
    if (t > 1.0f)
        t = 1.0f;
    return (UInt32)(t * 65535.0f + 0.5f);
}

// The precomputed gradient used per particle: every key time of both sets merged, with the
// reciprocal of each span so that evaluation needs no division.
struct OptimizedGradient
{
    UInt32 colors[16];
    UInt32 times[16];
    UInt32 rcp[16]; // rcp[k] = 0x01000000 / (times[k] - times[k - 1]) + 1; rcp[0] unused
    UInt32 count;

    // Packed colour at time t, blending all four channels of the merged colours.
    UInt32 Evaluate(float t) const
    {
        UInt32 q = QuantizeGradientTime(t);
        if (count < 2)
            return count == 1 ? colors[0] : 0xFFFFFFFFu;
        if (q < times[0])
            q = times[0];
        if (q > times[count - 1])
            q = times[count - 1];
        UInt32 i = 0;
        while (i + 2 < count && times[i + 1] < q)
            ++i;
        UInt32 weight = ((q - times[i]) * rcp[i + 1]) >> 16;
        return BlendPackedColors(colors[i], colors[i + 1], weight);
    }
};

// Colour gradient over 0 to 1: up to eight colour keys (r, g, b of the key entries) and,
// independently, up to eight alpha keys (the a bytes of the same entries).
class GradientNEW
{
  public:
    enum
    {
        kMaxNumKeys = 8
    };

    struct ColorKey
    {
        ColorRGBAf m_Color;
        float m_Time;

        ColorKey()
            : m_Time(0.0f)
        {
        }
        ColorKey(const ColorRGBAf& color, float time)
            : m_Color(color)
            , m_Time(time)
        {
        }
    };

    struct AlphaKey
    {
        float m_Alpha;
        float m_Time;

        AlphaKey()
            : m_Alpha(0.0f)
            , m_Time(0.0f)
        {
        }
        AlphaKey(float alpha, float time)
            : m_Alpha(alpha)
            , m_Time(time)
        {
        }
    };

    // Two opaque white keys of each kind at 0 and 1.
    GradientNEW();

    void SetKeys(const ColorKey* colorKeys, unsigned colorCount, const AlphaKey* alphaKeys,
                 unsigned alphaCount);
    // Keeps the first eight keys and sorts them by time (stable); fewer than two give a constant.
    void SetColorKeys(const ColorKey* keys, unsigned count);
    void SetAlphaKeys(const AlphaKey* keys, unsigned count);

    void SwapColorKeys(int i, int j);
    void SwapAlphaKeys(int i, int j);
    // Make a key set usable after loading: a count above eight is cut to eight, one below two
    // becomes two keys at 0 and 1 holding the first key.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    ColorRGBA32 GetConstantColor() const { return m_Keys[0]; }
    // Both counts become 1: Evaluate then answers white; users of the constant read it back.
    void SetConstantColor(ColorRGBA32 color);

    ColorRGBA32 Evaluate(float t) const;
    void InitializeOptimized(OptimizedGradient& out) const;

    const ColorRGBA32& GetKey(int i) const { return m_Keys[i]; }
    UInt16 GetColorTime(int i) const { return m_ColorTimes[i]; }
    UInt16 GetAlphaTime(int i) const { return m_AlphaTimes[i]; }
    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }

    static const char* GetTypeString() { return "GradientNEW"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxNumKeys] = {"key0", "key1", "key2", "key3",
                                                           "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxNumKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                 "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxNumKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                 "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i]);
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
        if (transfer.IsReading())
        {
            ValidateColorKeys();
            ValidateAlphaKeys();
        }
    }

  private:
    ColorRGBA32 m_Keys[kMaxNumKeys];
    UInt16 m_ColorTimes[kMaxNumKeys];
    UInt16 m_AlphaTimes[kMaxNumKeys];
    UInt8 m_NumColorKeys;
    UInt8 m_NumAlphaKeys;
};
