#pragma once

// The kit's types by name only, for headers that hold pointers to them.

namespace Geo
{
class IGeoStream;
struct GeoGuid;
struct Matrix;
} // namespace Geo

namespace Enlighten
{
struct KitBlock;
struct RadSystemCore;
struct InputWorkspace;
struct RadProbeSetCore;
struct RadCubeMapCore;
struct TextureAlbedoWorkspaceMaterialData;
struct PrecomputedVisibilityData;
} // namespace Enlighten
