#include "Runtime/Graphics/LOD/LODGroupManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"

#include <cmath>
#include <new>

LODGroupManager* gLODGroupManager = nullptr;

namespace
{
// Built on first use rather than at static initialisation, before the memory manager may be up.
alignas(UniqueIDGenerator) unsigned char s_IDPoolStorage[sizeof(UniqueIDGenerator)];
bool s_IDPoolBuilt = false;
int s_IDPoolSize = 1; // entry 0 is never handed out

RegisterRuntimeInitializeAndCleanup s_LODGroupManagerInitialize(InitializeLODGroupManager,
                                                                CleanupLODGroupManager, 0);

LODSelectionData EmptyRecord()
{
    LODSelectionData record;
    record.worldReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    record.maxDistanceSqr = 0.0f;
    record.lodCount = 0;
    for (int i = 0; i < LODSelectionData::kMaxLODLevels; ++i)
        record.lodDistances[i] = record.fadeDistances[i] = 0.0f;
    record.lodGroup = nullptr;
    record.forceLODMask = 0;
    return record;
}

float ClampLODFade(float v)
{
    if (v == 0.5f)
        return 0.499f;
    if (v < 0.0f)
        return 0.0f;
    return v < 0.999f ? v : 0.999f;
}

// The world-space size a percentage fade of level 0 starts from; a record without a group (the
// tree renderer's) counts as size 0.
float GroupSizeForFade(const LODSelectionData& data)
{
    return data.lodGroup != nullptr ? data.lodGroup->GetWorldSpaceSize() : 0.0f;
}

// Mask and fade of the chosen level k at distance (or scale) x; q is where level k starts.
void FinishLODMask(const LODSelectionData& data, int k, int bit, float x, float q, UInt8* mask, float* fade)
{
    const float distance = data.lodDistances[k];
    const float f = data.fadeDistances[k];
    if (f < 0.0f)
    {
        *mask = (UInt8)bit;
        *fade = (x - q) / (distance - q);
    }
    else if (f > 0.0f && f > distance - x)
    {
        *mask = (UInt8)(bit | (bit << 1));
        *fade = (distance - x) / f;
    }
    else
    {
        *mask = (UInt8)bit;
        *fade = 0.0f;
    }
}
} // namespace

UniqueIDGenerator& GetLODGroupManagerIDPool()
{
    if (!s_IDPoolBuilt)
    {
        new (s_IDPoolStorage) UniqueIDGenerator(kMemRenderer);
        s_IDPoolBuilt = true;
    }
    return *reinterpret_cast<UniqueIDGenerator*>(s_IDPoolStorage);
}

LODGroupManager::LODGroupManager(MemLabelId label)
    : m_PoolID(GetLODGroupManagerIDPool().CreatePureIndex())
    , m_SelectionData(label)
{
    if ((int)m_PoolID + 1 > s_IDPoolSize)
        s_IDPoolSize = (int)m_PoolID + 1;
    m_SelectionData.push_back(EmptyRecord());
}

LODGroupManager::~LODGroupManager()
{
    if (s_IDPoolBuilt && m_PoolID != 0)
        GetLODGroupManagerIDPool().DestroyPureIndex(m_PoolID);
}

int LODGroupManager::GetIDPoolSize()
{
    return s_IDPoolSize;
}

int LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint)
{
    const int index = (int)m_SelectionData.size();
    m_SelectionData.push_back(EmptyRecord());
    UpdateLODGroupParameters(index, group, worldReferencePoint, group.GetWorldSpaceSize());
    m_SelectionData[(size_t)index].forceLODMask = 0;
    return index;
}

void LODGroupManager::UpdateLODGroupParameters(int index, LODGroup& group, const Vector3f& worldReferencePoint,
                                               float worldSpaceSize)
{
    LODSelectionData& data = m_SelectionData[(size_t)index];
    data.worldReferencePoint = worldReferencePoint;
    data.lodGroup = &group;
    int count = group.GetLODCount();
    // The group keeps at most eight levels; a record cannot hold more.
    if (count > LODSelectionData::kMaxLODLevels)
        count = LODSelectionData::kMaxLODLevels;
    data.lodCount = count;
    const float s = worldSpaceSize;
    float maxDistance = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const LODGroup::LOD& lod = group.GetLOD(i);
        const float h = lod.screenRelativeHeight;
        data.lodDistances[i] = s / h;
        float fadeDistance = 0.0f;
        if (lod.fadeMode == LODGroup::kFadeModeCrossFade)
        {
            const float w = lod.fadeTransitionWidth;
            if (w > 1e-5f)
            {
                const float p = i == 0 ? 1.0f : group.GetLOD(i - 1).screenRelativeHeight;
                fadeDistance = s / h - s / ((p - h) * w + h);
            }
        }
        else if (lod.fadeMode == LODGroup::kFadeModePercentage)
            fadeDistance = -1.0f;
        data.fadeDistances[i] = fadeDistance;
        if (data.lodDistances[i] > maxDistance)
            maxDistance = data.lodDistances[i];
    }
    data.maxDistanceSqr = maxDistance * maxDistance;
}

void LODGroupManager::RemoveLODGroup(int index)
{
    const size_t last = m_SelectionData.size() - 1;
    if (LODGroup* moved = m_SelectionData[last].lodGroup)
        moved->NotifyLODGroupManagerIndexChange(index);
    m_SelectionData[(size_t)index] = m_SelectionData[last];
    m_SelectionData.resize_uninitialized(last);
}

void LODGroupManager::ReserveInternalArray(int count)
{
    if (count > 0)
        m_SelectionData.reserve((size_t)count);
}

void LODGroupManager::ClearInternalArray()
{
    if (m_SelectionData.capacity() == 0)
        m_SelectionData.reserve(1);
    m_SelectionData.resize_uninitialized(1);
}

void LODGroupManager::ClearAllForceLODMask()
{
    for (LODSelectionData& data : m_SelectionData)
        data.forceLODMask = 0;
}

void LODGroupManager::CalculatePerspectiveLODMask(const LODSelectionData& data, const Vector3f& cameraPosition,
                                                  int firstLevel, int firstBit, float scaleSqr, UInt8* mask,
                                                  float* fade)
{
    *mask = 0;
    *fade = 0.0f;
    const Vector3f delta = data.worldReferencePoint - cameraPosition;
    const float distanceSqr = (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z) * scaleSqr;
    if (distanceSqr > data.maxDistanceSqr)
        return;
    int bit = firstBit;
    for (int k = firstLevel; k < data.lodCount; ++k, bit <<= 1)
    {
        if (data.lodDistances[k] * data.lodDistances[k] > distanceSqr)
        {
            const float x = std::sqrt(distanceSqr);
            const float q = k > 0 ? data.lodDistances[k - 1] : GroupSizeForFade(data);
            FinishLODMask(data, k, bit, x, q, mask, fade);
            return;
        }
    }
}

void LODGroupManager::CalculateOrthoLODMask(const LODSelectionData& data, int firstLevel, int firstBit, float scale,
                                            UInt8* mask, float* fade)
{
    *mask = 0;
    *fade = 0.0f;
    int bit = firstBit;
    for (int k = firstLevel; k < data.lodCount; ++k, bit <<= 1)
    {
        if (data.lodDistances[k] > scale)
        {
            const float q = k > 0 ? data.lodDistances[k - 1] : 0.0f;
            FinishLODMask(data, k, bit, scale, q, mask, fade);
            return;
        }
    }
}

void LODGroupManager::CalculateLODMasks(const CullingParameters& parameters, UInt8* lodMasks, float* lodFades) const
{
    const float size = parameters.isOrthographic
                           ? parameters.lodOrthographicSize
                           : std::tan(parameters.lodFieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f);
    const float scale = 2.0f * size / lodBias;
    const float scaleSqr = scale * scale;
    lodFades[0] = 0.0f;
    const int firstLevel = maximumLODLevel;
    const int firstBit = (UInt8)(1u << (firstLevel & 31));
    const int count = (int)m_SelectionData.size();
    for (int i = 1; i < count; ++i)
    {
        const LODSelectionData& data = m_SelectionData[(size_t)i];
        if (data.forceLODMask != 0)
        {
            lodMasks[i] = (UInt8)data.forceLODMask;
            lodFades[i] = 0.0f;
            continue;
        }
        if (parameters.isOrthographic)
            CalculateOrthoLODMask(data, firstLevel, firstBit, scale, &lodMasks[i], &lodFades[i]);
        else
            CalculatePerspectiveLODMask(data, parameters.lodPosition, firstLevel, firstBit, scaleSqr, &lodMasks[i],
                                        &lodFades[i]);
    }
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
    if (gLODGroupManager == nullptr)
        gLODGroupManager = ORVEX_NEW(LODGroupManager, kMemRenderer)(kMemRenderer);
}

void CleanupLODGroupManager()
{
    ORVEX_DELETE(gLODGroupManager, kMemRenderer);
    gLODGroupManager = nullptr;
    if (s_IDPoolBuilt)
    {
        UniqueIDGenerator& pool = GetLODGroupManagerIDPool();
        pool.Cleanup();
        pool.~UniqueIDGenerator();
        s_IDPoolBuilt = false;
        s_IDPoolSize = 1;
    }
}

LODGroupManager& GetLODGroupManager()
{
    // Made on first use where the runtime initialisation has not run (tests).
    if (gLODGroupManager == nullptr)
        InitializeLODGroupManager();
    return *gLODGroupManager;
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return gLODGroupManager;
}
