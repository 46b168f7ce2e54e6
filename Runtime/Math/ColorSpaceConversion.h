#pragma once

struct ColorRGBAf;

enum ColorSpace
{
    kUninitializedColorSpace = -1, // no player settings exist yet
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// sRGB transfer curve; values above 1 follow the plain power law.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
// r, g and b are converted, alpha is copied.
ColorRGBAf GammaToLinearSpace(const ColorRGBAf& color);
ColorRGBAf LinearToGammaSpace(const ColorRGBAf& color);

// The colour space the player renders in. The player settings live above the foundation, so
// the player runtime installs the query: it answers kUninitializedColorSpace while no player
// settings exist, else the settings' validated colour space (gamma when the device cannot do
// linear). Without an installed query the answer is kUninitializedColorSpace.
typedef ColorSpace (*ActiveColorSpaceQuery)();
void SetActiveColorSpaceQuery(ActiveColorSpaceQuery query);
ColorSpace GetActiveColorSpace();
