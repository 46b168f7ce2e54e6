#pragma once

// The loaded scene's precomputed GI blocks, read from the cache folder by content hash, and the
// sorted lists of the hashes whose data is present: the sets the runtime wants in the kit. Only
// reads; main thread only. The purges change only the lists, the removes only the records.

#include "PlatformDependent/Linux/GIKit/KitForward.h"
#include "Runtime/GI/Enlighten/GIHashArrays.h"
#include "Runtime/Math/Matrix4x4.h"

#include <map>

struct ChartMask;
struct ColorRGBAf;
struct RadiosityNormalTexture;

// Owned blocks, released by ReleaseData (never by the destructor: records are copied by value).
struct SystemCoreData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* radSystemCore = nullptr;
    Enlighten::TextureAlbedoWorkspaceMaterialData* materialData = nullptr;
    RadiosityNormalTexture* normalTexture = nullptr;
    ChartMask* chartMask = nullptr;
    // Albedo-size RGBA32 texels, allocated together and zeroed on first use.
    UInt8* albedoTextureData = nullptr;
    UInt8* emissiveTextureData = nullptr;

    void ReleaseData();
    void ReleaseTextureData();
    bool GetAlbedoSize(int& width, int& height) const;
    bool AllocateTextureData();
    UInt8* GetAlbedoTextureData();
    UInt8* GetEmissiveTextureData();
    const UInt8* GetAlbedoTextureData() const { return albedoTextureData; }
    const UInt8* GetEmissiveTextureData() const { return emissiveTextureData; }
};

struct ProbeSetCoreData
{
    Enlighten::RadProbeSetCore* probeSetCore = nullptr;
    void ReleaseData();
};

struct CubeMapCoreData
{
    Enlighten::RadCubeMapCore* cubeMapCore = nullptr;
    Matrix4x4f transform;
    void ReleaseData();
};

// count texels of bytes R, G, B, A: each channel × 255 truncated.
void FillAlbedoWithColour(const ColorRGBAf& colour, void* texels, int count);

// Reads the block the hash and the type's extension name ("<hh>/<hash>.<ext>", the kit cores with
// the platform's suffix); false after logging when it is missing or unreadable.
template <class T> bool ReadHashedData(T** out, const Hash128& hash, int platform);

class RadiosityDataManager
{
  public:
    RadiosityDataManager();
    ~RadiosityDataManager();

    bool AddInputWorkspace(const Hash128& hash);
    bool AddVisibilityData(const Hash128& hash);
    bool AddAlbedoData(const Hash128& hash);
    // The system core, its normal texture and chart mask; lists the hash when all three loaded.
    // A failure after the core removes the whole record.
    bool AddRadiosityData(const Hash128& hash);
    void RemoveSystemCoreData(const Hash128& hash);
    bool FindSystemCoreData(const Hash128& hash, SystemCoreData& out) const;
    SystemCoreData* GetSystemData(const Hash128& hash);
    const SystemCoreData* GetSystemData(const Hash128& hash) const;

    bool AddProbeSetData(const Hash128& hash);
    void AppendPendingProbeSets();
    void RemoveProbeSetData(const Hash128& hash);
    const ProbeSetCoreData* GetProbeSetData(const Hash128& hash) const;

    bool AddCubeMapData(const Hash128& hash, int cubeMapId, const Matrix4x4f& transform);
    void RemoveCubeMapData(const Hash128& hash);
    CubeMapCoreData* GetCubeMapData(const Hash128& hash);
    const CubeMapCoreData* GetCubeMapData(const Hash128& hash) const;

    void PurgeSystems(const SortedHashArray<Hash128>& wanted);
    void PurgeProbeSets(const SortedHashArray<Hash128>& wanted);
    void PurgeCubeMaps(const SortedHashArray<Hash128>& wanted);

    void ClearSystemHashes() { m_SystemHashes.clear(); }
    void ClearSystemData();
    void ClearProbeSetData();
    void ClearCubeMapData();
    void Clear();
    void ReleaseTextureData();

    const SortedHashArray<Hash128>& GetSystemHashes() const { return m_SystemHashes; }
    const SortedHashArray<Hash128>& GetProbeSetHashes() const { return m_ProbeSetHashes; }
    const SortedHashArray<Hash128>& GetPendingProbeSetHashes() const { return m_PendingProbeSetHashes; }
    const SortedHashArray<CubeMapHash>& GetCubeMapHashes() const { return m_CubeMapHashes; }

  private:
    RadiosityDataManager(const RadiosityDataManager&) = delete;
    RadiosityDataManager& operator=(const RadiosityDataManager&) = delete;

    SortedHashArray<Hash128> m_SystemHashes;
    std::map<Hash128, SystemCoreData> m_SystemData;
    SortedHashArray<Hash128> m_ProbeSetHashes;
    SortedHashArray<Hash128> m_PendingProbeSetHashes;
    std::map<Hash128, ProbeSetCoreData> m_ProbeSetData;
    SortedHashArray<CubeMapHash> m_CubeMapHashes;
    std::map<Hash128, CubeMapCoreData> m_CubeMapData;
};
