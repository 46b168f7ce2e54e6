#pragma once

#include "Runtime/Utilities/Types.h"

// Colour as four 32-bit floats r, g, b, a.
struct ColorRGBAf
{
    float r, g, b, a;

    constexpr ColorRGBAf()
        : r(0.0f)
        , g(0.0f)
        , b(0.0f)
        , a(0.0f)
    {
    }
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f)
        : r(inR)
        , g(inG)
        , b(inB)
        , a(inA)
    {
    }

    void Set(float inR, float inG, float inB, float inA)
    {
        r = inR;
        g = inG;
        b = inB;
        a = inA;
    }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }

    ColorRGBAf& operator+=(const ColorRGBAf& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    ColorRGBAf& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
inline ColorRGBAf operator*(float s, const ColorRGBAf& c)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
inline ColorRGBAf Lerp(const ColorRGBAf& x, const ColorRGBAf& y, float t)
{
    return x + (y - x) * t;
}

// Colour as four bytes r, g, b, a in that memory order. Read as one little-endian 32-bit word
// (GetUInt32), r is bits 0 to 7 and a is bits 24 to 31 whatever the host byte order.
struct ColorRGBA32
{
    UInt8 r, g, b, a;

    constexpr ColorRGBA32()
        : r(0)
        , g(0)
        , b(0)
        , a(0)
    {
    }
    constexpr ColorRGBA32(UInt8 inR, UInt8 inG, UInt8 inB, UInt8 inA)
        : r(inR)
        , g(inG)
        , b(inB)
        , a(inA)
    {
    }
    explicit ColorRGBA32(UInt32 word) { SetUInt32(word); }
    // Rounds each channel, clamped to [0, 1], to the nearest byte.
    explicit ColorRGBA32(const ColorRGBAf& c) { Set(c); }

    void Set(const ColorRGBAf& c)
    {
        r = ToByte(c.r);
        g = ToByte(c.g);
        b = ToByte(c.b);
        a = ToByte(c.a);
    }

    UInt32 GetUInt32() const { return (UInt32)r | ((UInt32)g << 8) | ((UInt32)b << 16) | ((UInt32)a << 24); }
    void SetUInt32(UInt32 word)
    {
        r = (UInt8)(word & 0xFF);
        g = (UInt8)((word >> 8) & 0xFF);
        b = (UInt8)((word >> 16) & 0xFF);
        a = (UInt8)(word >> 24);
    }

    // Version 2: one "unsigned int" field "rgba" whose bytes are r, g, b, a in that order whatever
    // the file's byte order, so a byte-swapping transfer is handed the word already swapped.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        const bool swap = transfer.ConvertEndianess();
        UInt32 word = swap ? __builtin_bswap32(GetUInt32()) : GetUInt32();
        transfer.Transfer(word, "rgba");
        if (transfer.IsReading())
            SetUInt32(swap ? __builtin_bswap32(word) : word);
    }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    operator ColorRGBAf() const { return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

  private:
    static UInt8 ToByte(float v)
    {
        // Written so that NaN takes the low branch.
        if (!(v > 0.0f))
            return 0;
        if (v >= 1.0f)
            return 255;
        return (UInt8)(v * 255.0f + 0.5f);
    }
};
