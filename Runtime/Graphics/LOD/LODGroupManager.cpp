#include "Runtime/Graphics/LOD/LODGroupManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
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

// One record's key, as the scalar selection reads it; a lane of LODSelectionKeys holds the same.
struct LODSelectionKey
{
    Vector3f worldReferencePoint;
    UInt8 levelMask;          // bit k: level k exists (k < lodCount)
    UInt8 fadingMask;         // bit k: level k fades (fadeDistances[k] != 0)
    UInt8 forced;             // 1 when forceLODMask != 0
    UInt8 forcedMask;         // forceLODMask's low byte
    float lodDistancesSqr[4]; // the first four lodDistances squared; 0 past lodCount
};

void FillKey(const LODSelectionData& data, LODSelectionKey& key)
{
    key.worldReferencePoint = data.worldReferencePoint;
    const int count = data.lodCount < 0 ? 0 : data.lodCount;
    UInt32 levels = 0, fading = 0;
    for (int k = 0; k < count && k < LODSelectionData::kMaxLODLevels; ++k)
    {
        levels |= 1u << k;
        if (data.fadeDistances[k] != 0.0f)
            fading |= 1u << k;
    }
    key.levelMask = (UInt8)levels;
    key.fadingMask = (UInt8)fading;
    key.forced = data.forceLODMask != 0 ? 1 : 0;
    key.forcedMask = (UInt8)data.forceLODMask;
    for (int k = 0; k < 4; ++k)
        key.lodDistancesSqr[k] = k < count ? data.lodDistances[k] * data.lodDistances[k] : 0.0f;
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
    , m_Keys(label)
{
    if ((int)m_PoolID + 1 > s_IDPoolSize)
        s_IDPoolSize = (int)m_PoolID + 1;
    m_SelectionData.push_back(EmptyRecord());
    ResizeKeys();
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
    ResizeKeys();
    // The empty record is already unforced, so the refill's key stands.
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
    RefreshKey((size_t)index);
}

void LODGroupManager::RefreshKey(size_t index)
{
    LODSelectionKey key;
    FillKey(m_SelectionData[index], key);
    LODSelectionKeys& keys = m_Keys[index / 4];
    const size_t lane = index % 4;
    keys.x[lane] = key.worldReferencePoint.x;
    keys.y[lane] = key.worldReferencePoint.y;
    keys.z[lane] = key.worldReferencePoint.z;
    for (int k = 0; k < 4; ++k)
        keys.distanceSqr[k][lane] = key.lodDistancesSqr[k];
    keys.flags[lane] = (UInt32)key.levelMask | (UInt32)key.fadingMask << 8 | (UInt32)key.forced << 16 |
                       (UInt32)key.forcedMask << 24;
}

// One block of four lanes for every four records; the lanes past the last record are empty (no
// level, so nothing is chosen there).
void LODGroupManager::ResizeKeys()
{
    const size_t old = m_Keys.size();
    const size_t blocks = (m_SelectionData.size() + 3) / 4;
    m_Keys.resize_uninitialized(blocks);
    for (size_t b = old; b < blocks; ++b)
        std::memset(static_cast<void*>(&m_Keys[b]), 0, sizeof(LODSelectionKeys));
}

void LODGroupManager::SetWorldReferencePoint(int index, const Vector3f& worldReferencePoint)
{
    m_SelectionData[(size_t)index].worldReferencePoint = worldReferencePoint;
    RefreshKey((size_t)index);
}

void LODGroupManager::SetForceLODMask(int index, UInt32 forceLODMask)
{
    m_SelectionData[(size_t)index].forceLODMask = forceLODMask;
    RefreshKey((size_t)index);
}

void LODGroupManager::RemoveLODGroup(int index)
{
    const size_t last = m_SelectionData.size() - 1;
    if (LODGroup* moved = m_SelectionData[last].lodGroup)
        moved->NotifyLODGroupManagerIndexChange(index);
    m_SelectionData[(size_t)index] = m_SelectionData[last];
    RefreshKey((size_t)index);
    // The last lane is emptied, so a later record there starts from a clean block.
    std::memset(static_cast<void*>(&m_SelectionData[last]), 0, sizeof(LODSelectionData));
    RefreshKey(last);
    m_SelectionData.resize_uninitialized(last);
    ResizeKeys();
}

void LODGroupManager::ReserveInternalArray(int count)
{
    if (count > 0)
    {
        m_SelectionData.reserve((size_t)count);
        m_Keys.reserve(((size_t)count + 3) / 4);
    }
}

void LODGroupManager::ClearInternalArray()
{
    if (m_SelectionData.capacity() == 0)
        m_SelectionData.reserve(1);
    m_SelectionData.resize_uninitialized(1);
    m_Keys.resize_uninitialized(1);
    for (size_t lane = 1; lane < 4; ++lane)
        m_Keys[0].flags[lane] = 0;
}

void LODGroupManager::ClearAllForceLODMask()
{
    for (size_t i = 0; i < m_SelectionData.size(); ++i)
    {
        m_SelectionData[i].forceLODMask = 0;
        RefreshKey(i);
    }
}

namespace
{
// The selection of one record from its key, kept in locals: a store through the byte array may
// alias anything, so the key is read before anything is written. Every level that still holds the
// group is found at once, without a branch per level; the first of them is chosen. A group beyond
// its largest distance has no such level, as the early test of the largest distance would find.
// The record itself is read only for levels past the fourth and for a level that fades.
__attribute__((always_inline)) inline void
PerspectiveLODMask(const LODSelectionKey& key, const LODSelectionData& data, const Vector3f& cameraPosition,
                   UInt32 firstLevelMask, float scaleSqr, UInt8& maskOut, float& fadeOut)
{
    const float dx = key.worldReferencePoint.x - cameraPosition.x;
    const float dy = key.worldReferencePoint.y - cameraPosition.y;
    const float dz = key.worldReferencePoint.z - cameraPosition.z;
    const float distanceSqr = (dx * dx + dy * dy + dz * dz) * scaleSqr;
    const __m128 d2 = _mm_set1_ps(distanceSqr);
    UInt32 holds = (UInt32)_mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(key.lodDistancesSqr), d2));
    const UInt32 levels = key.levelMask;
    // Most groups have at most four levels: the upper four are looked at only when there are more.
    if (levels > 0xFu)
    {
        const __m128 high = _mm_loadu_ps(data.lodDistances + 4);
        holds |= (UInt32)_mm_movemask_ps(_mm_cmpgt_ps(_mm_mul_ps(high, high), d2)) << 4;
    }
    holds &= levels & ~firstLevelMask;
    const UInt32 bit = holds & (0u - holds);
    maskOut = (UInt8)bit;
    fadeOut = 0.0f;
    // A hidden group (no bit) and a level without fading share this branch, which does not depend
    // on the distance, so a view mixing hidden and shown groups costs no mispredicted branch.
    if ((bit & key.fadingMask) == 0)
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
    LODSelectionKey key;
    FillKey(data, key);
    PerspectiveLODMask(key, data, cameraPosition, firstLevelMask, scaleSqr, *mask, *fade);
}

void LODGroupManager::CalculateOrthoLODMask(const LODSelectionData& data, int firstLevel, int firstBit,
                                            float scale, UInt8* mask, float* fade)
{
    OrthoLODMask(data, firstLevel, firstBit, scale, *mask, *fade);
}

void LODGroupManager::CalculateLODMasks(const CullingParameters& parameters, UInt8* lodMasks,
                                        float* lodFades) const
{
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
    if (parameters.isOrthographic)
    {
        for (int i = 1; i < count; ++i)
        {
            const LODSelectionData& data = records[i];
            UInt8 mask = (UInt8)data.forceLODMask;
            float fade = 0.0f;
            if (data.forceLODMask == 0)
                OrthoLODMask(data, firstLevel, firstBit, scale, mask, fade);
            lodMasks[i] = mask;
            lodFades[i] = fade;
        }
        return;
    }
    // Four groups at a time, each lane as the scalar selection would choose; a lane that fades or
    // has more than four levels is finished by the scalar selection from its record.
    const UInt8 reservedMask = lodMasks[0];
    const __m128 cx = _mm_set1_ps(position.x), cy = _mm_set1_ps(position.y), cz = _mm_set1_ps(position.z);
    const __m128 scale2 = _mm_set1_ps(scaleSqr);
    const __m128i choosable = _mm_set1_epi32((int)(~firstLevelMask & 0xFFu));
    const __m128i lowByte = _mm_set1_epi32(0xFF), allOnes = _mm_set1_epi32(-1);
    const __m128i forcedBit = _mm_set1_epi32(1 << 16), zero = _mm_setzero_si128();
    const __m128i level0 = _mm_set1_epi32(1), level1 = _mm_set1_epi32(2), level2 = _mm_set1_epi32(4),
                  level3 = _mm_set1_epi32(8);
    const LODSelectionKeys* blocks = m_Keys.data();
    // A block whose lanes are unforced, without fades and with at most four levels each takes the
    // short road: the four compares packed to bytes (level k of lane j in byte 4k + j), each byte
    // masked with its level's bit if that level is choosable, the four bytes of a lane or-ed and the
    // lowest bit kept. The level bits of the flags are not needed there: a level past the count has
    // a limit of 0, which no squared distance is below.
    const __m128i choosableBits = _mm_and_si128(_mm_setr_epi8(1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 8, 8, 8, 8),
                                                _mm_set1_epi8((char)(~firstLevelMask & 0xFFu)));
    const UInt64 notShort = ~(UInt64)0xF0000000Full;
    // The lanes the scalar selection finishes, a block's first group and its lane bits each, taken
    // after the vector loop: with no call inside it, the loop keeps its constants in registers. Most
    // views have none, so the array is made on the first.
    dynamic_array<UInt32> pending(kMemTempAlloc);
    UInt32* pendingBlocks = nullptr;
    size_t pendingCount = 0;
    for (int first = 0; first < count; first += 4)
    {
        const LODSelectionKeys& keys = blocks[first / 4];
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(keys.x), cx);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(keys.y), cy);
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(keys.z), cz);
        const __m128 d2 = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)), scale2);
        UInt64 flagWords[2];
        std::memcpy(flagWords, keys.flags, sizeof(flagWords));
        const int lanes = count - first < 4 ? count - first : 4;
        if (lanes == 4 && ((flagWords[0] | flagWords[1]) & notShort) == 0)
        {
            const auto within = [&](int k)
            { return _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(keys.distanceSqr[k]), d2)); };
            __m128i holds = _mm_and_si128(
                _mm_packs_epi16(_mm_packs_epi32(within(0), within(1)), _mm_packs_epi32(within(2), within(3))),
                choosableBits);
            holds = _mm_or_si128(holds, _mm_srli_si128(holds, 8));
            holds = _mm_or_si128(holds, _mm_srli_si128(holds, 4));
            const int bytes = _mm_cvtsi128_si32(_mm_and_si128(holds, _mm_sub_epi8(zero, holds)));
            std::memcpy(lodMasks + first, &bytes, 4);
            _mm_storeu_ps(lodFades + first, _mm_setzero_ps());
            continue;
        }
        // The four levels written out: a loop over an array of their bits was neither unrolled nor
        // kept in registers.
        const auto within = [&](int k, __m128i bit)
        { return _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(keys.distanceSqr[k]), d2)), bit); };
        __m128i holds = _mm_or_si128(_mm_or_si128(within(0, level0), within(1, level1)),
                                     _mm_or_si128(within(2, level2), within(3, level3)));
        const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys.flags));
        const __m128i levels = _mm_and_si128(flags, lowByte);
        holds = _mm_and_si128(holds, _mm_and_si128(levels, choosable));
        const __m128i bit = _mm_and_si128(holds, _mm_sub_epi32(zero, holds));
        const __m128i forced = _mm_cmpeq_epi32(_mm_and_si128(flags, forcedBit), forcedBit);
        const __m128i forcedMask = _mm_srli_epi32(flags, 24);
        const __m128i mask = _mm_or_si128(_mm_and_si128(forced, forcedMask), _mm_andnot_si128(forced, bit));
        // Unforced lanes whose chosen level fades, or with levels past the fourth.
        const __m128i fading = _mm_and_si128(_mm_srli_epi32(flags, 8), lowByte);
        const __m128i plain = _mm_cmpeq_epi32(_mm_and_si128(fading, bit), zero);
        const __m128i many = _mm_cmpgt_epi32(levels, _mm_set1_epi32(0xF));
        const __m128i scalar = _mm_andnot_si128(forced, _mm_or_si128(many, _mm_andnot_si128(plain, allOnes)));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(mask, zero), zero);
        if (lanes == 4)
        {
            const int bytes = _mm_cvtsi128_si32(packed);
            std::memcpy(lodMasks + first, &bytes, 4);
            _mm_storeu_ps(lodFades + first, _mm_setzero_ps());
        }
        else
        {
            alignas(16) UInt8 tail[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(tail), packed);
            for (int j = 0; j < lanes; ++j)
            {
                lodMasks[first + j] = tail[j];
                lodFades[first + j] = 0.0f;
            }
        }
        const int rest = _mm_movemask_ps(_mm_castsi128_ps(scalar)) & ((1 << lanes) - 1);
        if (rest != 0)
        {
            if (pendingBlocks == nullptr)
            {
                pending.resize_uninitialized((size_t)count / 4 + 1);
                pendingBlocks = pending.data();
            }
            pendingBlocks[pendingCount++] = (UInt32)first << 4 | (UInt32)rest;
        }
    }
    for (size_t p = 0; p < pendingCount; ++p)
    {
        const int first = (int)(pendingBlocks[p] >> 4);
        for (int rest = (int)(pendingBlocks[p] & 0xFu); rest != 0; rest &= rest - 1)
        {
            const int j = __builtin_ctz((unsigned)rest);
            LODSelectionKey key;
            FillKey(records[first + j], key);
            PerspectiveLODMask(key, records[first + j], position, firstLevelMask, scaleSqr,
                               lodMasks[first + j], lodFades[first + j]);
        }
    }
    lodMasks[0] = reservedMask;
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
