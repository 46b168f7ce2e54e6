/*
 * Stores colour and alpha keys as quantised bytes and 16-bit times, and blends them in integer
 * arithmetic. Both key sets share the same entries but have their own times and counts, so
 * setting, sorting and evaluating treat them separately. Setters quantise, sort and then validate,
 * which gives evaluation at least two keys in time order. InitializeOptimized samples Evaluate at
 * each distinct key time to fill a table that can be read without division.
 */
#include "Runtime/Math/Gradient.h"

#include <algorithm>

namespace
{
UInt8 QuantizeChannel(float c)
{
    if (!(c > 0.0f)) // NaN included
        return 0;
    if (c > 1.0f)
        c = 1.0f;
    // Adding 0.5 before the cast rounds to nearest: 0.5 gives 128.0, stored as 128.
    return (UInt8)(c * 255.0f + 0.5f);
}

// Segment of the sorted times[0..count) containing q (already clamped into their range): the
// first i with times[i + 1] >= q, and the weight 0 to 256 of q within it.
UInt32 FindSegment(const UInt16* times, int count, UInt32 q, int& index)
{
    // Needs count of at least 2, since times[i + 1] is read even when the loop does not run.
    // Stopping at count - 2 keeps that read inside the array.
    int i = 0;
    while (i + 2 < count && times[i + 1] < q)
        ++i;
    index = i;
    // Two keys at the same time give a span of 0, raised to 1 to avoid dividing by zero. The
    // product below peaks at 65535 * 65536, which still fits in 32 bits. With times 0, 32768,
    // 65535 and q 49152, i is 1, the quotient is 32769 and the weight 128.
    UInt32 span = std::max((int)times[i + 1] - (int)times[i], 1);
    return (((q - times[i]) * 65536u) / span) >> 8;
}

UInt32 ClampToRange(UInt32 q, UInt32 lo, UInt32 hi)
{
    return q < lo ? lo : (q > hi ? hi : q);
}

// Sorts by time keeping equal times in their order (gnome sort, as small as the key count).
template <class Times, class Swap> void GnomeSort(Times times, int count, Swap swap)
{
    int j = 0;
    while (j + 1 < count)
    {
        // The strict comparison leaves equal times unswapped, which makes the sort stable. After a
        // swap j steps back to test the moved key against its new neighbour.
        if (times(j + 1) < times(j))
        {
            swap(j, j + 1);
            if (j > 0)
                --j;
            else
                ++j;
        }
        else
            ++j;
    }
}
} // namespace

GradientNEW::GradientNEW()
    : m_NumColorKeys(2)
    , m_NumAlphaKeys(2)
{
    for (int i = 0; i < kMaxNumKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = m_AlphaTimes[1] = 65535;
}

void GradientNEW::SetKeys(const ColorKey* colorKeys, unsigned colorCount, const AlphaKey* alphaKeys,
                          unsigned alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void GradientNEW::SetColorKeys(const ColorKey* keys, unsigned count)
{
    // A count of 0 reads nothing from keys; validation then spreads the colour that entry 0
    // already holds over the whole range.
    unsigned n = std::min(count, (unsigned)kMaxNumKeys);
    for (unsigned i = 0; i < n; ++i)
    {
        m_Keys[i].r = QuantizeChannel(keys[i].m_Color.r);
        m_Keys[i].g = QuantizeChannel(keys[i].m_Color.g);
        m_Keys[i].b = QuantizeChannel(keys[i].m_Color.b);
        m_ColorTimes[i] = (UInt16)QuantizeGradientTime(keys[i].m_Time);
    }
    m_NumColorKeys = (UInt8)n;
    if (n > 1)
        GnomeSort([this](int i) { return m_ColorTimes[i]; }, (int)n,
                  [this](int i, int j) { SwapColorKeys(i, j); });
    ValidateColorKeys();
}

void GradientNEW::SetAlphaKeys(const AlphaKey* keys, unsigned count)
{
    unsigned n = std::min(count, (unsigned)kMaxNumKeys);
    for (unsigned i = 0; i < n; ++i)
    {
        m_Keys[i].a = QuantizeChannel(keys[i].m_Alpha);
        m_AlphaTimes[i] = (UInt16)QuantizeGradientTime(keys[i].m_Time);
    }
    m_NumAlphaKeys = (UInt8)n;
    if (n > 1)
        GnomeSort([this](int i) { return m_AlphaTimes[i]; }, (int)n,
                  [this](int i, int j) { SwapAlphaKeys(i, j); });
    ValidateAlphaKeys();
}

// Leaves the alpha byte in place, because it belongs to the alpha key with the same index and has
// its own time.
void GradientNEW::SwapColorKeys(int i, int j)
{
    std::swap(m_Keys[i].r, m_Keys[j].r);
    std::swap(m_Keys[i].g, m_Keys[j].g);
    std::swap(m_Keys[i].b, m_Keys[j].b);
    std::swap(m_ColorTimes[i], m_ColorTimes[j]);
}

void GradientNEW::SwapAlphaKeys(int i, int j)
{
    std::swap(m_Keys[i].a, m_Keys[j].a);
    std::swap(m_AlphaTimes[i], m_AlphaTimes[j]);
}

void GradientNEW::ValidateColorKeys()
{
    // Counts come from files too; evaluation reads keys up to the count.
    if (m_NumColorKeys > kMaxNumKeys)
        m_NumColorKeys = kMaxNumKeys;
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
}

void GradientNEW::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxNumKeys)
        m_NumAlphaKeys = kMaxNumKeys;
    // A lone key loses its own time: its value is copied to entry 1 and the pair spans 0 to 65535,
    // so evaluation is constant.
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

void GradientNEW::SetConstantColor(ColorRGBA32 color)
{
    m_Keys[0] = color;
    m_NumColorKeys = 1;
    m_NumAlphaKeys = 1;
}

ColorRGBA32 GradientNEW::Evaluate(float t) const
{
    UInt32 q = QuantizeGradientTime(t);
    // White stands in for a set with fewer than two keys, so colour and alpha each fall back on
    // their own.
    UInt32 result = 0xFFFFFFFFu;
    if (m_NumColorKeys >= 2)
    {
        int n = std::min((int)m_NumColorKeys, (int)kMaxNumKeys);
        // Holds the end colours outside the key range, and keeps the unsigned q - times[i] in
        // FindSegment from wrapping.
        UInt32 qc = ClampToRange(q, m_ColorTimes[0], m_ColorTimes[n - 1]);
        int i;
        UInt32 weight = FindSegment(m_ColorTimes, n, qc, i);
        // The alpha blended here comes from colour key positions and is replaced below when there
        // are alpha keys.
        result = BlendPackedColors(m_Keys[i].GetUInt32(), m_Keys[i + 1].GetUInt32(), weight);
    }
    if (m_NumAlphaKeys >= 2)
    {
        int n = std::min((int)m_NumAlphaKeys, (int)kMaxNumKeys);
        UInt32 qa = ClampToRange(q, m_AlphaTimes[0], m_AlphaTimes[n - 1]);
        int i;
        UInt32 weight = FindSegment(m_AlphaTimes, n, qa, i);
        UInt32 a0 = m_Keys[i].a;
        UInt32 a1 = m_Keys[i + 1].a;
        // From 200 to 100 at weight 128, the wrapped product shifts to 2^24 - 50, and the sum
        // masked to a byte is 150.
        UInt32 alpha = (a0 + ((weight * (a1 - a0)) >> 8)) & 0xFF; // unsigned wrap gives the floor
        result = (result & 0x00FFFFFFu) | (alpha << 24);
    }
    return ColorRGBA32(result);
}

void GradientNEW::InitializeOptimized(OptimizedGradient& out) const
{
    int colorCount = std::min((int)m_NumColorKeys, (int)kMaxNumKeys);
    int alphaCount = std::min((int)m_NumAlphaKeys, (int)kMaxNumKeys);
    int count = 0;
    // Two sets of at most eight keys fit the sixteen entries of the output arrays.
    for (int i = 0; i < colorCount; ++i)
        out.times[count++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        out.times[count++] = m_AlphaTimes[i];

    // Remove duplicates: a later equal time is replaced by the last element.
    for (int i = 0; i < count; ++i)
    {
        // j stays put after a replacement, since the element moved in must be tested too. Times 0,
        // 65535, 0, 65535 shrink to 0, 65535. Moving the last element breaks the order, hence the
        // sort afterwards.
        int j = i + 1;
        while (j < count)
        {
            if (out.times[j] == out.times[i])
                out.times[j] = out.times[--count];
            else
                ++j;
        }
    }
    GnomeSort([&out](int i) { return out.times[i]; }, count,
              [&out](int i, int j) { std::swap(out.times[i], out.times[j]); });

    // Needs the final sorted times; dividing by 65535 quantises back to the same time inside
    // Evaluate.
    for (int k = 0; k < count; ++k)
        out.colors[k] = Evaluate((float)out.times[k] / 65535.0f).GetUInt32();
    out.count = (UInt32)count;
    out.rcp[0] = 0;
    // The added 1 makes up for the truncated division. For a span of 65535 it gives 257, and 65535
    // * 257 >> 16 is the full weight 256; with 256 the weight would stop at 255 and miss the end
    // key.
    for (int k = 1; k < count; ++k)
        out.rcp[k] = 0x01000000u / std::max(out.times[k] - out.times[k - 1], 1u) + 1;
}
