#pragma once

// The precomputed GI blocks in our own container, the least the player needs until the realtime
// solver arrives: a header (magic 0xAD105174, 16-bit version, 16-bit solver type), then sections
// of (32-bit id bit, 32-bit length, bytes). Section id 0 is the core and always present: the
// object's GUID, then for cores its environment resolution and, for systems, the output width and
// height. Other sections load when their bit is in the reader's mask and are skipped otherwise.
// The id 0xFFFFFFFF (length 0) ends the block, so a cut block is told from a short one. Every
// length is checked against the bytes left; a bad block reads as null.

#include "PlatformDependent/Linux/GIKit/GeoCore.h"

#include <vector>

namespace Enlighten
{
enum
{
    kKitBlockMagic = 0xAD105174u,
    kTextureAlbedoWorkspaceVersion = 3,
    kInputWorkspaceVersion = 15,
    kRadSystemCoreVersion = 32,
    kRadProbeSetCoreVersion = 27,
    kRadCubeMapCoreVersion = 7,
};
const UInt32 kKitSectionEnd = 0xFFFFFFFFu;

struct KitSection
{
    UInt32 id = 0;
    std::vector<UInt8> bytes;
};

struct KitBlock
{
    UInt16 version = 0;
    UInt16 solverType = 0;
    Geo::GeoGuid guid;
    SInt32 environmentResolution = 0;
    SInt32 outputWidth = 0;
    SInt32 outputHeight = 0;
    std::vector<KitSection> sections; // the loaded optional sections, in file order

    const KitSection* FindSection(UInt32 id) const;
};

struct RadSystemCore : KitBlock
{
};
struct InputWorkspace : KitBlock
{
};
struct RadProbeSetCore : KitBlock
{
};
struct RadCubeMapCore : KitBlock
{
};
struct TextureAlbedoWorkspaceMaterialData : KitBlock
{
};

// Length-prefixed bytes, 16-byte aligned through the kit's allocator.
struct PrecomputedVisibilityData
{
    void* data = nullptr;
    UInt32 length = 0;
};

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, UInt32 sections);
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, UInt32 sections);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, UInt32 sections);
RadCubeMapCore* ReadRadCubeMapCore(Geo::IGeoStream& stream, UInt32 sections);
TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream,
                                                                           UInt32 sections);
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream);

// The system's albedo texels; false without a core or for sides outside 1..kMaxAlbedoSide.
const int kMaxAlbedoSide = 4096;
bool GetTextureAlbedoSize(const RadSystemCore* core, int& width, int& height);

// Free and null the caller's pointer.
template <class T> void DeleteBlock(T*& block)
{
    delete block;
    block = nullptr;
}
void DeleteVisibilityData(PrecomputedVisibilityData*& data);
} // namespace Enlighten

// Writes blocks in the container above: for fixtures, seeds and tools.
class GIBlockWriter
{
  public:
    GIBlockWriter(UInt16 version, UInt16 solverType);
    // The core: GUID, then the given 32-bit values (environment resolution, width, height).
    void SetCore(const Geo::GeoGuid& guid, const std::vector<SInt32>& values);
    void AddSection(UInt32 id, const void* bytes, size_t length);
    // The header, the core and the sections, in that order.
    std::vector<UInt8> Finish() const;
    bool Write(Geo::IGeoStream& stream) const;

  private:
    UInt16 m_Version;
    UInt16 m_SolverType;
    std::vector<UInt8> m_Core;
    std::vector<Enlighten::KitSection> m_Sections;
};
