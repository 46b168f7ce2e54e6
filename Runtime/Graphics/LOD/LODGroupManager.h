#pragma once

// The numbers that pick a LOD group's level, one record per active and enabled group, and the
// per-camera selection over them: one mask byte and one fade value per record. Record 0 is
// reserved (a group registered without a record points at it). The global manager serves the LOD
// group components; the tree renderer owns more managers of this class, each with a pool ID the
// camera keys its arrays by.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CullingParameters;
class LODGroup;
class UniqueIDGenerator;

struct LODSelectionData
{
    enum
    {
        kMaxLODLevels = 8
    };
    // What every selection reads comes first, so that a hidden or near group touches one line.
    Vector3f worldReferencePoint;
    float maxDistanceSqr;
    UInt32 forceLODMask; // 0 = choose by distance
    int lodCount;
    float lodDistances[kMaxLODLevels];  // world-space size / screen-relative height
    float fadeDistances[kMaxLODLevels]; // -1 percentage, > 0 cross-fade band width, 0 none
    LODGroup* lodGroup;                 // null in the reserved record
};

// What the perspective selection reads of four consecutive records, lane j for record 4n + j, kept
// beside the records: 32 bytes a group, laid out so that four groups are selected at once and the
// groups of a large scene stay in a core's own cache. Derived from the records alone; every writer
// of a record refreshes its lane.
struct LODSelectionKeys
{
    float x[4], y[4], z[4];  // worldReferencePoint
    float distanceSqr[4][4]; // [level][lane]: the first four lodDistances squared; 0 past lodCount
    UInt32 flags[4];         // bits 0-7 levels present, 8-15 levels that fade, 16 forced, 24-31 forced mask
};

class LODGroupManager
{
  public:
    explicit LODGroupManager(MemLabelId label);
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // One more than the largest pool ID handed out; the camera sizes its per-manager arrays by it.
    static int GetIDPoolSize();
    UInt32 GetPoolID() const { return m_PoolID; }
    // The records, the reserved one included.
    int GetLODGroupCount() const { return (int)m_SelectionData.size(); }
    const LODSelectionData& GetLODSelectionData(int index) const { return m_SelectionData[(size_t)index]; }
    // The two fields that change without a refill: a moved group, a forced level.
    void SetWorldReferencePoint(int index, const Vector3f& worldReferencePoint);
    void SetForceLODMask(int index, UInt32 forceLODMask);

    // Appends and fills a record for the group; returns its index.
    int AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint);
    // Refills the record from the group; a forced mask stays.
    void UpdateLODGroupParameters(int index, LODGroup& group, const Vector3f& worldReferencePoint,
                                  float worldSpaceSize);
    // Moves the last record into the gap and tells its group the new index.
    void RemoveLODGroup(int index);
    void ReserveInternalArray(int count);
    // Back to the reserved record alone.
    void ClearInternalArray();
    void ClearAllForceLODMask();

    // One mask and one fade per record; record 0's mask is left as the caller set it.
    void CalculateLODMasks(const CullingParameters& parameters, UInt8* lodMasks, float* lodFades) const;
    static void CalculatePerspectiveLODMask(const LODSelectionData& data, const Vector3f& cameraPosition,
                                            int firstLevel, int firstBit, float scaleSqr, UInt8* mask,
                                            float* fade);
    static void CalculateOrthoLODMask(const LODSelectionData& data, int firstLevel, int firstBit, float scale,
                                      UInt8* mask, float* fade);
    // The fade value of one renderer of group groupIndex with the level mask rendererLODMask:
    // negative for a percentage fade, positive for a cross-fade, 0 for none.
    static float CalculateLODFade(UInt32 groupIndex, UInt32 rendererLODMask, const UInt8* lodMasks,
                                  const float* lodFades);

    float lodBias = 1.0f;
    int maximumLODLevel = 0;

  private:
    void RefreshKey(size_t index);
    void ResizeKeys();

    UInt32 m_PoolID; // never 0
    dynamic_array<LODSelectionData> m_SelectionData;
    dynamic_array<LODSelectionKeys> m_Keys; // a lane per record, in step with m_SelectionData
};

extern LODGroupManager* gLODGroupManager;
UniqueIDGenerator& GetLODGroupManagerIDPool();

void InitializeLODGroupManager();
void CleanupLODGroupManager();
LODGroupManager& GetLODGroupManager();
LODGroupManager* GetLODGroupManagerPtr();
