#pragma once

// The precomputed GI blocks in our own container: a header (magic 0xAD105174, 16-bit version,
// 16-bit solver type), then sections of (32-bit id bit, 32-bit length, bytes) in rising id order.
// Section id 0 is the core: first, always present, always loaded. Other sections load when their
// bit is in the reader's mask and are skipped otherwise. The id 0xFFFFFFFF (length 0) ends the
// block, so a cut block is told from a short one.
//
// Section layouts, little-endian, every core starting with the object's 16-byte GUID:
//   rsc core   i32 environment resolution, u32 point count n, i32 output W, H, i32 albedo w, h,
//              W×H texels (position 3 f32, normal 3 f32, sky visibility f32), texel transport
//              (W×H rows, sources below n).
//   iws core   u32 n, n points (position 3 f32, normal 3 f32, albedo texel u16 x, u16 y).
//   iws bit 2  point transport (n rows, sources below n), n f32 sky visibilities.
//   vis        (no container) u32 n, n visibility bytes.
//   taw core   i32 albedo w, h.
//   taw bit 0  u32 instances, each GUID, u32 texel count, texels (u16 x, u16 y) inside w×h.
//   rpc core   i32 environment resolution, u32 probes, each position 3 f32 and sky visibility f32.
//   rpc bit 0  u32 systems, their GUIDs.
//   rpc bit 1  probe transport: probe rows, entries (u32 system, u32 point, 4 f32).
//   rcc core   i32 environment resolution, i32 face size f, 6·f·f f32 sky visibilities.
//   rcc bit 0  u32 systems, their GUIDs, texel transport (6·f·f rows, sources below the systems).
// A transport: u32 rows, u32 count, rows + 1 u32 offsets, count × (u32 source, f32 weight).
//
// Every count, size and index read is checked in 64 bits against the bytes left before anything
// is allocated: offsets start at 0, never fall and end at the count; sources lie below their
// bound; texels inside w×h; sizes are 0..65536; each section is used up exactly. A bad block reads
// as null.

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
    kKitSolverType = 1,
};
const UInt32 kKitSectionEnd = 0xFFFFFFFFu;
const int kMaxKitSize = 65536;

// Section bits of each kind.
enum
{
    kInputWorkspaceTransportSection = 4,
    kAlbedoInstancesSection = 1,
    kProbeSetSystemsSection = 1,
    kProbeSetTransportSection = 2,
    kCubeMapTransportSection = 1,
};

struct KitVec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Texel coordinates in a system's albedo texture.
struct AlbedoTexel
{
    UInt16 x = 0, y = 0;
};

// Sparse weighted rows: row r sums weights[k] × value(sources[k]) for k in [offsets[r], offsets[r + 1]).
struct Transport
{
    std::vector<UInt32> offsets; // rows + 1
    std::vector<UInt32> sources;
    std::vector<float> weights;

    UInt32 GetRowCount() const { return offsets.empty() ? 0 : (UInt32)offsets.size() - 1; }
    UInt32 GetCount() const { return (UInt32)sources.size(); }
    UInt32 RowBegin(UInt32 row) const { return offsets[row]; }
    UInt32 RowEnd(UInt32 row) const { return offsets[row + 1]; }
};

// One probe's light from one input point of one of the probe set's systems, as 4 coefficients.
struct ProbeTransportEntry
{
    UInt32 system = 0;
    UInt32 point = 0;
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct ProbeTransport
{
    std::vector<UInt32> offsets; // probes + 1
    std::vector<ProbeTransportEntry> entries;

    UInt32 GetRowCount() const { return offsets.empty() ? 0 : (UInt32)offsets.size() - 1; }
    UInt32 GetCount() const { return (UInt32)entries.size(); }
    UInt32 RowBegin(UInt32 row) const { return offsets[row]; }
    UInt32 RowEnd(UInt32 row) const { return offsets[row + 1]; }
};

struct KitSection
{
    UInt32 id = 0;
    std::vector<UInt8> bytes;
};

struct KitBlock
{
    UInt16 version = 0;
    UInt16 solverType = kKitSolverType;
    Geo::GeoGuid guid;
    SInt32 environmentResolution = 0;
    SInt32 outputWidth = 0;  // systems only
    SInt32 outputHeight = 0; // systems only
    // The bits of the kind's own sections that were read (or are to be written).
    UInt32 loadedSections = 0;
    // Loaded sections of ids the kind does not define, raw, in file order.
    std::vector<KitSection> sections;

    const KitSection* FindSection(UInt32 id) const;
    bool HasSection(UInt32 bit) const { return (loadedSections & bit) != 0; }
};

// A system's output texel: where it is, which way it faces and how much sky it sees.
struct RadTexel
{
    KitVec3 position;
    KitVec3 normal;
    float skyVisibility = 0.0f;
};

struct RadSystemCore : KitBlock
{
    UInt32 pointCount = 0; // input points the texel transport reads
    SInt32 albedoWidth = 0;
    SInt32 albedoHeight = 0;
    std::vector<RadTexel> texels; // outputWidth × outputHeight, row by row
    Transport texelTransport;     // one row per texel, sources are input points

    UInt32 GetTexelCount() const { return (UInt32)texels.size(); }
    // Output and albedo of width × height, texels at rest, a transport of empty rows.
    void SetOutputSize(SInt32 width, SInt32 height);
};

struct InputPoint
{
    KitVec3 position;
    KitVec3 normal;
    AlbedoTexel albedoTexel;
};

struct InputWorkspace : KitBlock
{
    std::vector<InputPoint> points;
    // With kInputWorkspaceTransportSection: the bounce between points and each point's sky.
    Transport pointTransport;
    std::vector<float> pointSkyVisibility;

    UInt32 GetPointCount() const { return (UInt32)points.size(); }
};

struct ProbePoint
{
    KitVec3 position;
    float skyVisibility = 0.0f;
};

struct RadProbeSetCore : KitBlock
{
    std::vector<ProbePoint> probes;
    std::vector<Geo::GeoGuid> systems; // kProbeSetSystemsSection
    ProbeTransport probeTransport;     // kProbeSetTransportSection; needs the systems to check

    UInt32 GetProbeCount() const { return (UInt32)probes.size(); }
};

struct RadCubeMapCore : KitBlock
{
    SInt32 faceSize = 0;
    std::vector<float> skyVisibility;  // 6 faces of faceSize², face by face, row by row
    std::vector<Geo::GeoGuid> systems; // kCubeMapTransportSection
    Transport texelTransport;          // one row per texel, sources are systems

    UInt32 GetTexelCount() const { return (UInt32)skyVisibility.size(); }
};

// The albedo texels each instance covers, for painting one instance's colour.
struct AlbedoInstance
{
    Geo::GeoGuid guid;
    std::vector<AlbedoTexel> texels;
};

struct TextureAlbedoWorkspaceMaterialData : KitBlock
{
    SInt32 albedoWidth = 0;
    SInt32 albedoHeight = 0;
    std::vector<AlbedoInstance> instances; // kAlbedoInstancesSection
};

// Length-prefixed bytes, 16-byte aligned through the kit's allocator.
struct PrecomputedVisibilityData
{
    void* data = nullptr;
    UInt32 length = 0;

    const UInt8* GetBytes() const { return static_cast<const UInt8*>(data); }
};

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, UInt32 sections);
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, UInt32 sections);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, UInt32 sections);
RadCubeMapCore* ReadRadCubeMapCore(Geo::IGeoStream& stream, UInt32 sections);
TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream,
                                                                           UInt32 sections);
// Brought into this machine's byte order once read whole; null when cut or unallocatable.
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream);
// Swaps stored visibility into this machine's byte order; false for null.
bool SwapVisibilityDataBytes(PrecomputedVisibilityData* data);

// The system's albedo texels; false without a core or for sides outside 1..kMaxAlbedoSide.
const int kMaxAlbedoSide = 4096;
bool GetTextureAlbedoSize(const RadSystemCore* core, int& width, int& height);
// 0 for null.
int GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
// The systems whose input a probe set or cube map reads; 0 for null.
int GetInputWorkspaceListLength(const RadProbeSetCore* core);
int GetInputWorkspaceListLength(const RadCubeMapCore* core);
// Bytes of the workspace in which an instance GUID is looked up among the material data's.
size_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* data);

// Free and null the caller's pointer.
template <class T> void DeleteBlock(T*& block)
{
    delete block;
    block = nullptr;
}
inline void DeleteInputWorkspace(InputWorkspace*& workspace)
{
    DeleteBlock(workspace);
}
void DeleteVisibilityData(PrecomputedVisibilityData*& data);
} // namespace Enlighten

// Writes blocks in the container above: for fixtures, seeds and tools. The typed forms write a
// kind's core and the own sections named in its loadedSections, then its raw sections.
class GIBlockWriter
{
  public:
    GIBlockWriter(UInt16 version, UInt16 solverType);
    // The raw core: GUID, then the given 32-bit values.
    void SetCore(const Geo::GeoGuid& guid, const std::vector<SInt32>& values);
    void SetCoreBytes(const Geo::GeoGuid& guid, const std::vector<UInt8>& bytes);
    void AddSection(UInt32 id, const void* bytes, size_t length);
    // The header, the core and the sections, in that order.
    std::vector<UInt8> Finish() const;
    bool Write(Geo::IGeoStream& stream) const;

    static std::vector<UInt8> Encode(const Enlighten::RadSystemCore& block);
    static std::vector<UInt8> Encode(const Enlighten::InputWorkspace& block);
    static std::vector<UInt8> Encode(const Enlighten::RadProbeSetCore& block);
    static std::vector<UInt8> Encode(const Enlighten::RadCubeMapCore& block);
    static std::vector<UInt8> Encode(const Enlighten::TextureAlbedoWorkspaceMaterialData& block);
    static std::vector<UInt8> EncodeVisibilityData(const std::vector<UInt8>& visibility);

  private:
    UInt16 m_Version;
    UInt16 m_SolverType;
    std::vector<UInt8> m_Core;
    std::vector<Enlighten::KitSection> m_Sections;
};
