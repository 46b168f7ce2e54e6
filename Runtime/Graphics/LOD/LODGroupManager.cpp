#include "Runtime/Graphics/LOD/LODGroupManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"

#include <cmath>
#include <xmmintrin.h>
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

void LODGroupManager::UpdateLODGroupParameters(int index, LODGroup& group,
                                               const Vector3f& worldReferencePoint, float worldSpaceSize)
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

namespace
{
// The levels a record may choose from firstLevel on: its first lodCount levels (a record holds at
// most eight), less those below firstLevel (firstLevelMask has bits 0 .. firstLevel - 1 set).
inline UInt32 ChoosableLevels(const LODSelectionData& data, UInt32 firstLevelMask)
{
    const UInt32 count = (UInt32)data.lodCount;
    const UInt32 countMask = count >= (UInt32)LODSelectionData::kMaxLODLevels ? 0xFFu : (1u << count) - 1u;
    return countMask & ~firstLevelMask;
}

// The selection of one record, kept in locals: a store through the byte array may alias anything,
// so the record is read before anything is written. Every level that still holds the group is
// found at once, without a branch per level; the first of them is chosen. A group beyond its
// largest distance has no such level, as the early test of the largest distance would find.
__attribute__((always_inline)) inline void PerspectiveLODMask(const LODSelectionData& data,
                                                              const Vector3f& cameraPosition,
                                                              UInt32 firstLevelMask, float scaleSqr,
                                                              UInt8& maskOut, float& fadeOut)
{
    const float dx = data.worldReferencePoint.x - cameraPosition.x;
    const float dy = data.worldReferencePoint.y - cameraPosition.y;
    const float dz = data.worldReferencePoint.z - cameraPosition.z;
    const float distanceSqr = (dx * dx + dy * dy + dz * dz) * scaleSqr;
    const __m128 d2 = _mm_set1_ps(distanceSqr);
    const __m128 zero = _mm_setzero_ps();
    const __m128 low = _mm_loadu_ps(data.lodDistances);
    UInt32 holds = (UInt32)_mm_movemask_ps(_mm_cmpgt_ps(_mm_mul_ps(low, low), d2));
    // The levels that fade, found as the holding levels are: a hidden group (no bit) and a level
    // without fading then share one branch, which does not depend on the distance, so a view
    // mixing hidden and shown groups costs no mispredicted branch.
    UInt32 fading = (UInt32)_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(data.fadeDistances), zero));
    // Most groups have at most four levels: the upper four are looked at only when there are more.
    if (data.lodCount > 4)
    {
        const __m128 high = _mm_loadu_ps(data.lodDistances + 4);
        holds |= (UInt32)_mm_movemask_ps(_mm_cmpgt_ps(_mm_mul_ps(high, high), d2)) << 4;
        fading |= (UInt32)_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(data.fadeDistances + 4), zero)) << 4;
    }
    holds &= ChoosableLevels(data, firstLevelMask);
    const UInt32 bit = holds & (0u - holds);
    maskOut = (UInt8)bit;
    fadeOut = 0.0f;
    if ((bit & fading) == 0)
        return;
    const int k = __builtin_ctz(bit);
    const float x = std::sqrt(distanceSqr);
    const float q = k > 0 ? data.lodDistances[k - 1] : GroupSizeForFade(data);
    UInt8 mask;
    float fade;
    FinishLODMask(data, k, (int)bit, x, q, &mask, &fade);
    maskOut = mask;
    fadeOut = fade;
}

inline void OrthoLODMask(const LODSelectionData& data, int firstLevel, int firstBit, float scale,
                         UInt8& maskOut, float& fadeOut)
{
    UInt8 mask = 0;
    float fade = 0.0f;
    int bit = firstBit;
    for (int k = firstLevel; k < data.lodCount; ++k, bit <<= 1)
    {
        if (data.lodDistances[k] > scale)
        {
            const float q = k > 0 ? data.lodDistances[k - 1] : 0.0f;
            FinishLODMask(data, k, bit, scale, q, &mask, &fade);
            break;
        }
    }
    maskOut = mask;
    fadeOut = fade;
}
} // namespace

void LODGroupManager::CalculatePerspectiveLODMask(const LODSelectionData& data,
                                                  const Vector3f& cameraPosition, int firstLevel,
                                                  int firstBit, float scaleSqr, UInt8* mask, float* fade)
{
    const UInt32 firstLevelMask = firstLevel >= 8 ? 0xFFu : firstLevel <= 0 ? 0u : (1u << firstLevel) - 1u;
    PerspectiveLODMask(data, cameraPosition, firstLevelMask, scaleSqr, *mask, *fade);
}

void LODGroupManager::CalculateOrthoLODMask(const LODSelectionData& data, int firstLevel, int firstBit,
                                            float scale, UInt8* mask, float* fade)
{
    OrthoLODMask(data, firstLevel, firstBit, scale, *mask, *fade);
}

void LODGroupManager::CalculateLODMasks(const CullingParameters& parameters, UInt8* lodMasks,
                                        float* lodFades) const
{
    const uintptr_t kPrefetchAhead = 32;
    const float size = parameters.isOrthographic
                           ? parameters.lodOrthographicSize
                           : std::tan(parameters.lodFieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f);
    const float scale = 2.0f * size / lodBias;
    const float scaleSqr = scale * scale;
    lodFades[0] = 0.0f;
    // A level number past the mask byte leaves no level to choose.
    const int firstLevel = maximumLODLevel < 0 ? 0 : maximumLODLevel;
    const int firstBit = firstLevel >= 8 ? 0 : (int)(1u << firstLevel);
    const int count = (int)m_SelectionData.size();
    const LODSelectionData* records = m_SelectionData.data();
    // Bits of the levels below the first choosable one; all eight when none can be chosen.
    const UInt32 firstLevelMask = firstBit == 0 ? 0xFFu : (UInt32)firstBit - 1u;
    const Vector3f position = parameters.lodPosition;
    const bool orthographic = parameters.isOrthographic;
    for (int i = 1; i < count; ++i)
    {
        const LODSelectionData& data = records[i];
        // The records outgrow the core's own cache: ask for the lines a few records ahead.
        // Integer addresses: the lines past the last record are asked for too, harmlessly.
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(&data) + kPrefetchAhead * sizeof(LODSelectionData);
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(ahead + 64), _MM_HINT_T0);
        UInt8 mask;
        float fade;
        if (data.forceLODMask != 0)
        {
            mask = (UInt8)data.forceLODMask;
            fade = 0.0f;
        }
        else if (orthographic)
            OrthoLODMask(data, firstLevel, firstBit, scale, mask, fade);
        else
            PerspectiveLODMask(data, position, firstLevelMask, scaleSqr, mask, fade);
        lodMasks[i] = mask;
        lodFades[i] = fade;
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
