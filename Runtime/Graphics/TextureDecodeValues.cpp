/*
 * Chooses the decode vector by usage mode; modes 0, 2 and 5 also depend on the colour space, and 4
 * and the default ignore the intensity.
 */
#include "Runtime/Graphics/TextureDecodeValues.h"

#include "Runtime/Math/ColorSpaceConversion.h"

Vector4f GetTextureDecodeValues(TextureUsageMode usage, TextureColorSpace colorSpace, float intensity)
{
    const bool linearArgument = colorSpace != 0;
    switch ((int)usage)
    {
    case 0:
        return Vector4f(linearArgument ? intensity : LinearToGammaSpace(intensity), 0.01f, 0.0f, 0.0f);
    case 1:
    case 7:
        return Vector4f(2.0f * LinearToGammaSpace(intensity), 0.01f, 0.0f, 0.0f);
    case 2:
    case 5:
        // At intensity 1 the linear factor is 8^2.2, about 97.
        if (linearArgument)
            return Vector4f(intensity * powf(8.0f, 2.2f), 2.2f, 0.0f, 0.0f);
        return Vector4f(8.0f * LinearToGammaSpace(intensity), 1.0f, 0.0f, 0.0f);
    case 4:
        return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}
