#pragma once

#include "PlatformDependent/Linux/GIKit/GeoCore.h"

// The engine's own normal texture of a system: width, height (int32 each), then 4 bytes a texel.
struct RadiosityNormalTexture
{
    SInt32 width = 0;
    SInt32 height = 0;
    std::vector<UInt8> texels;
};
RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& stream);
