#pragma once

// Keeping a radiosity system's albedo and emissive texels current: a full render from the scene's
// renderers of the system, or one instance's emissive colour painted through the kit. Main
// thread; the kit reads the texels only when the runtime hands them over afterwards.

#include "PlatformDependent/Linux/GIKit/GeoCore.h"
#include "Runtime/Math/Vector4.h"

struct ColorRGBAf;
struct SystemCoreData;

// True when the albedo texels, and the emissive ones (zeroed when updateEmissive is false) were
// rewritten; a failed render leaves what it would have written unchanged.
bool UpdateAlbedo(const Geo::GeoGuid& system, bool updateEmissive, bool includeBakedEmissive);
// True when the kit painted the instance's emissive texels in the record.
bool FastUpdateEmissive(const Geo::GeoGuid& instance, SystemCoreData* record, const ColorRGBAf& colour);
// A terrain chunk's lightmap scale-offset st within its system, placed by the terrain's chunk
// scale-offset: (x·T.x, y·T.y, x·T.z + z, y·T.w + w).
Vector4f ComposeTerrainChunkLightmapST(const Vector4f& st, const Vector4f& terrain);
