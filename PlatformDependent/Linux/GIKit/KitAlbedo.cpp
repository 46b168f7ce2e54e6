/*
 * Paints one instance's flat colours straight into albedo and emissive texel buffers. The instance
 * GUIDs are sorted into the caller's workspace, the requested one is found by binary search, and
 * its listed texels receive colours that were encoded once beforehand. The workspace is rebuilt by
 * each call that passes the argument checks, so nothing has to be kept in it between calls, but
 * two calls running at once need separate ones.
 */
#include "PlatformDependent/Linux/GIKit/KitAlbedo.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "PlatformDependent/Linux/GIKit/KitSolve.h"
#include "PlatformDependent/Linux/GIKit/KitSystems.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace Enlighten
{
// What the runtime hands a system: the material data, the two texel buffers, then the range.
static_assert(offsetof(SystemAlbedoData, m_EmissiveRange) == 3 * sizeof(void*), "three pointers, then the range");

namespace
{
// The lookup workspace: one entry per instance of the material data, sorted by GUID.
struct KitAlbedoLookupEntry
{
    Geo::GeoGuid guid;
    UInt64 index;
};
static_assert(sizeof(KitAlbedoLookupEntry) == sizeof(Geo::GeoGuid) + 8, "the workspace's entry");

// Plain byte order, unlike GeoGuid's operator<. Both the sort and the search below use it, as
// lower_bound needs.
bool KitAlbedoGuidLess(const KitAlbedoLookupEntry& a, const KitAlbedoLookupEntry& b)
{
    return std::memcmp(a.guid.bytes, b.guid.bytes, sizeof(a.guid.bytes)) < 0;
}

bool KitAlbedoIsInvalid(const Geo::GeoGuid& guid)
{
    return guid == Geo::GeoGuid::Invalid();
}
} // namespace

bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* materialData, UInt8* albedoTexels,
                                    UInt8* emissiveTexels, const Geo::v128& emissiveRange, int width, int height,
                                    const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh,
                                    const Geo::GeoGuid& material, const Geo::v128& albedoColour,
                                    const Geo::v128& emissiveColour, const Geo::v128&, const Geo::v128&,
                                    void* workspace)
{
    if (materialData == nullptr || workspace == nullptr || width <= 0 || height <= 0 ||
        (albedoTexels == nullptr && emissiveTexels == nullptr) || !KitAlbedoIsInvalid(mesh) ||
        !KitAlbedoIsInvalid(material) || materialData->instances.empty())
        return false;
    const float range = emissiveRange[0];
    // The range is a divisor for emission only, so an unusable one, NaN included, does not matter
    // when just albedo is painted.
    if (emissiveTexels != nullptr && !(range > 0.0f && std::isfinite(range)))
        return false;

    KitAlbedoLookupEntry* entries = static_cast<KitAlbedoLookupEntry*>(workspace);
    const size_t count = materialData->instances.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Sorting moves the entries, so each keeps the index of its instance in the material data.
        entries[i].guid = materialData->instances[i].guid;
        entries[i].index = i;
    }
    std::sort(entries, entries + count, KitAlbedoGuidLess);
    KitAlbedoLookupEntry key;
    key.guid = instance;
    key.index = 0;
    const KitAlbedoLookupEntry* found = std::lower_bound(entries, entries + count, key, KitAlbedoGuidLess);
    // lower_bound gives the first entry not less than the key, which may be another GUID; equality
    // has to be tested.
    if (found == entries + count || !(found->guid == instance))
        return false;

    UInt8 albedo[4] = {KitUnitToByte(albedoColour[0]), KitUnitToByte(albedoColour[1]),
                       KitUnitToByte(albedoColour[2]), KitUnitToByte(albedoColour[3])};
    UInt8 emission[4] = {0, 0, 0, 0};
    if (emissiveTexels != nullptr)
    {
        // EncodeRGBM divides by 8: scaling by 8 / range leaves c / range.
        const float toKit = 8.0f / range;
        // With range 4 and a colour of 2, toKit is 2 and the scaled value 4; the division by 8
        // gives 0.5, which is 2 / 4.
        Geo::v128 scaled = emissiveColour * toKit;
        EncodeRGBM(scaled, emission);
    }
    bool written = false;
    // Lists of equal GUIDs are all painted: each names a chart of the instance.
    for (const KitAlbedoLookupEntry* entry = found; entry != entries + count && entry->guid == instance; ++entry)
    {
        for (const AlbedoTexel& texel : materialData->instances[entry->index].texels)
        {
            if (texel.x >= width || texel.y >= height)
                continue;
            // Rows are tightly packed at four bytes a texel: at width 64, texel (3, 2) starts at
            // (2 * 64 + 3) * 4 = 524.
            const size_t offset = ((size_t)texel.y * (size_t)width + texel.x) * 4;
            if (albedoTexels != nullptr)
                std::memcpy(albedoTexels + offset, albedo, 4);
            if (emissiveTexels != nullptr)
                std::memcpy(emissiveTexels + offset, emission, 4);
            written = true;
        }
    }
    // Stays false when the instance was found but none of its texels lies inside the buffers.
    return written;
}
} // namespace Enlighten
