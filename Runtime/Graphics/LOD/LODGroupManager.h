#pragma once

// The least of the LOD group manager: the global manager with its pool ID and the reserved
// record 0, and the per-camera selection over its records. LOD group components do not register
// records yet, so the global manager selects nothing beyond record 0.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/Types.h"

struct CullingParameters;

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
    int GetLODGroupCount() const { return m_RecordCount; }

    // One mask and one fade per record; record 0's mask is left as the caller set it.
    void CalculateLODMasks(const CullingParameters& parameters, UInt8* lodMasks, float* lodFades) const;
    // The fade value of one renderer of group groupIndex with the level mask rendererLODMask:
    // negative for a percentage fade, positive for a cross-fade, 0 for none.
    static float CalculateLODFade(UInt32 groupIndex, UInt32 rendererLODMask, const UInt8* lodMasks,
                                  const float* lodFades);

    float lodBias = 1.0f;
    int maximumLODLevel = 0;

  private:
    UInt32 m_PoolID; // never 0
    int m_RecordCount;
};

void InitializeLODGroupManager();
void CleanupLODGroupManager();
LODGroupManager& GetLODGroupManager();
LODGroupManager* GetLODGroupManagerPtr();
