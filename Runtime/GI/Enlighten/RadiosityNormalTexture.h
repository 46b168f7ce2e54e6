#pragma once

// The engine's own normal texture of a system, stored as "rnt": width, height (int32 each, native
// order), then width × height texels of 4 bytes. In memory one 16-byte-aligned allocation: this
// header, then the texels, which data points at.

#include "PlatformDependent/Linux/GIKit/GeoCore.h"

struct RadiosityNormalTexture
{
    SInt32 width;
    SInt32 height;
    UInt8* data;

    UInt64 GetTexelCount() const { return (UInt64)width * (UInt64)height; }
};
static_assert(sizeof(RadiosityNormalTexture) == 16, "the texels follow a 16-byte header");

// Null when the stream is cut or the sides are negative, with nothing left allocated.
RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& stream);
bool WriteRadiosityNormalTexture(const RadiosityNormalTexture* texture, Geo::IGeoStream& stream);
// Null is ignored.
void DeleteRadiosityNormalTexture(RadiosityNormalTexture* texture);
// A texture of the given sides with zeroed texels, for writers; null when too large.
RadiosityNormalTexture* CreateRadiosityNormalTexture(SInt32 width, SInt32 height);
