/*
 * Converts colours between gamma and linear space one channel at a time, the colour overloads
 * passing r, g and b through the scalar curves. Separately, it keeps one process-wide query
 * pointer that answers for the active colour space, so the answer depends on a query having been
 * installed first.
 */
#include "Runtime/Math/ColorSpaceConversion.h"

#include "Runtime/Math/Color.h"

#include <cmath>

float GammaToLinearSpace(float value)
{
    // The straight piece also takes zero and negative values, which keep their sign and never
    // reach powf.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return powf((value + 0.055f) / 1.055f, 2.4f);
    return powf(value, 2.4f);
}

float LinearToGammaSpace(float value)
{
    // The exponent is 0.41666, slightly below 1 / 2.4, as the engine has always used.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value <= 1.0f)
        return 1.055f * powf(value, 0.41666f) - 0.055f;
    // Meets the piece below it at 1, where both give 1.
    return powf(value, 0.41666f);
}

ColorRGBAf GammaToLinearSpace(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

ColorRGBAf LinearToGammaSpace(const ColorRGBAf& c)
{
    return ColorRGBAf(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
}

static ActiveColorSpaceQuery s_ActiveColorSpaceQuery = nullptr; // set once by the player runtime, main thread

void SetActiveColorSpaceQuery(ActiveColorSpaceQuery query)
{
    s_ActiveColorSpaceQuery = query;
}

ColorSpace GetActiveColorSpace()
{
    if (s_ActiveColorSpaceQuery == nullptr)
        return kUninitializedColorSpace;
    return s_ActiveColorSpaceQuery();
}
