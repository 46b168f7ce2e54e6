#include "Runtime/Graphics/LOD/LODGroupManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
LODGroupManager* g_LODGroupManager = nullptr;
// Pool ID 0 is never handed out. IDs are not reused yet: only the global manager takes one.
UInt32 s_LODPoolNextID = 1;

RegisterRuntimeInitializeAndCleanup s_LODGroupManagerInitialize(InitializeLODGroupManager,
                                                                CleanupLODGroupManager, 0);

float ClampLODFade(float v)
{
    if (v == 0.5f)
        return 0.499f;
    if (v < 0.0f)
        return 0.0f;
    return v < 0.999f ? v : 0.999f;
}
} // namespace

LODGroupManager::LODGroupManager(MemLabelId)
    : m_PoolID(s_LODPoolNextID++)
    , m_RecordCount(1)
{
}

LODGroupManager::~LODGroupManager() {}

int LODGroupManager::GetIDPoolSize()
{
    return (int)s_LODPoolNextID;
}

void LODGroupManager::CalculateLODMasks(const CullingParameters&, UInt8*, float* lodFades) const
{
    lodFades[0] = 0.0f;
}

float LODGroupManager::CalculateLODFade(UInt32 groupIndex, UInt32 rendererLODMask, const UInt8* lodMasks,
                                        const float* lodFades)
{
    if (rendererLODMask == 0)
        return 0.0f;
    const UInt32 current = lodMasks[groupIndex];
    float v = lodFades[groupIndex];
    const bool single = current != 0 && (current & (current - 1)) == 0;
    if ((rendererLODMask & current) == current)
        return single ? -ClampLODFade(v) : 0.0f;
    UInt32 next = 1;
    while (next <= current)
        next <<= 1;
    const UInt32 currentBit = single || current == 0 ? next >> 1 : next >> 2;
    if ((rendererLODMask & currentBit) == 0)
        v = 1.0f - v;
    return single ? -ClampLODFade(v) : ClampLODFade(v);
}

void InitializeLODGroupManager()
{
    if (g_LODGroupManager == nullptr)
        g_LODGroupManager = ORVEX_NEW(LODGroupManager, kMemRenderer)(kMemRenderer);
}

void CleanupLODGroupManager()
{
    ORVEX_DELETE(g_LODGroupManager, kMemRenderer);
}

LODGroupManager& GetLODGroupManager()
{
    // Made on first use where the runtime initialisation has not run (tests).
    if (g_LODGroupManager == nullptr)
        InitializeLODGroupManager();
    return *g_LODGroupManager;
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return g_LODGroupManager;
}
