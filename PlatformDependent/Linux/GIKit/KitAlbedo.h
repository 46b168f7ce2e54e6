#pragma once

// Painting one instance's material colours into a system's albedo and emissive texels without
// rendering: the taw block lists which texels each instance covers.

#include "PlatformDependent/Linux/GIKit/GeoCore.h"

namespace Enlighten
{
struct TextureAlbedoWorkspaceMaterialData;

// Writes into every texel the material data lists for instance: albedo (RGBA bytes of
// albedoColour clamped to [0, 1]) when albedoTexels is given, emission (RGBM of emissiveColour,
// range emissiveRange.x: c' = c / range, M = ceil(max(0.02, c') × 255) / 255, rgb = c' / M, each
// clamped to 1) when emissiveTexels is given. Both buffers are width × height RGBA32; listed texels
// outside them are skipped. This kit's taw records instances only, so a mesh or material GUID
// other than Invalid matches nothing; it has no transparency texels, and the colours' own range
// (colourRange) is the caller's. workspace holds CalcMaterialGuidsLookupWorkspaceSize(materialData)
// bytes, 8-byte aligned. True when a texel was written.
bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* materialData, UInt8* albedoTexels,
                                    UInt8* emissiveTexels, const Geo::v128& emissiveRange, int width, int height,
                                    const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh,
                                    const Geo::GeoGuid& material, const Geo::v128& albedoColour,
                                    const Geo::v128& emissiveColour, const Geo::v128& transparency,
                                    const Geo::v128& colourRange, void* workspace);
} // namespace Enlighten
