#include "Runtime/Graphics/TextureDecodeValues.h"

#include <cmath>

namespace
{
// Linear to sRGB; above 1 the plain power law.
float GammaEncode(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return 12.92f * v;
    const float p = powf(v, 0.41666f);
    return v <= 1.0f ? 1.055f * p - 0.055f : p;
}
} // namespace

Vector4f GetTextureDecodeValues(TextureUsageMode usage, TextureColorSpace colorSpace, float intensity)
{
    const bool linearArgument = colorSpace != 0;
    switch ((int)usage)
    {
    case 0:
        return Vector4f(linearArgument ? intensity : GammaEncode(intensity), 0.01f, 0.0f, 0.0f);
    case 1:
    case 7:
        return Vector4f(2.0f * GammaEncode(intensity), 0.01f, 0.0f, 0.0f);
    case 2:
    case 5:
        if (linearArgument)
            return Vector4f(intensity * powf(8.0f, 2.2f), 2.2f, 0.0f, 0.0f);
        return Vector4f(8.0f * GammaEncode(intensity), 1.0f, 0.0f, 0.0f);
    case 4:
        return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}
