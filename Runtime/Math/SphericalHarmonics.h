#pragma once

struct ColorRGBAf;
struct Vector3f;

namespace SphericalHarmonics
{
enum ColorChannel
{
    kColorChannelRed = 0,
    kColorChannelGreen = 1,
    kColorChannelBlue = 2,
};
}

// Order-1 RGB probe: 12 floats, channel-major (channel c, coefficient i at c * 4 + i), the
// coefficients being constant, x, y, z.
struct SphericalHarmonicsL1
{
    enum
    {
        kCoeffCount = 4,
        kFloatCount = 12
    };

    float sh[kFloatCount];

    void SetZero();
    void AddWeighted(const SphericalHarmonicsL1& other, float weight);
    float GetCoefficient(SphericalHarmonics::ColorChannel channel, int i) const
    {
        return sh[channel * kCoeffCount + i];
    }
};

// Order-2 RGB probe: 27 floats, channel-major (channel c, coefficient i at c * 9 + i), in the
// basis order constant, -y, z, -x, xy, -yz, 3z^2 - 1, -xz, x^2 - y^2.
struct SphericalHarmonicsL2
{
    enum
    {
        kCoeffCount = 9,
        kFloatCount = 27
    };

    // Applied per coefficient when a light is added.
    static const float kNormalizationConstants[kCoeffCount];

    float sh[kFloatCount];

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    void AddWeighted(const SphericalHarmonicsL1& other, float weight);
    // This becomes the order-1 probe widened to order 2 (the order-2 terms zero).
    void Expand(const SphericalHarmonicsL1& l1);

    float* GetPtr(SphericalHarmonics::ColorChannel channel) { return sh + channel * kCoeffCount; }
    const float* GetPtr(SphericalHarmonics::ColorChannel channel) const { return sh + channel * kCoeffCount; }

    // Stored as 27 "float" fields "sh[ 0]" to "sh[26]".
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }

    // A uniform colour: each channel's constant coefficient gains the channel's value.
    void AddAmbientLight(const ColorRGBAf& color);
    // direction: unit vector from the lit point towards the light. Alpha is ignored.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
};
