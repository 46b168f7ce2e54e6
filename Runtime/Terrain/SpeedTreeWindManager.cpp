/*
 * Keeps wind simulations that trees share, and turns them into shader properties. A tree calls
 * TickWind, which finds or creates a simulation through GetWindData, marks it used and refreshes
 * the tree's clocks; FillWindProperties then writes the result to a property block. Update runs
 * from the player loop, drops what was not marked since the previous step and moves the rest
 * forward. Simulations live in a memory pool, and two arrays sorted by key point to them. The pool
 * has to outlive the manager, whose destructor gives its blocks back.
 */
#include "Runtime/Terrain/SpeedTreeWindManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Twenty simulations per bubble at the least; the pool rounds up to whole pages.
const int kWindDataBubbleSize = std::max(38000, 20 * (int)sizeof(SpeedTreeWindManager::WindData));

MemoryPool* s_WindDataPool = nullptr;
SpeedTreeWindManager* s_SpeedTreeWindManager = nullptr;

RegisterRuntimeInitializeAndCleanup s_SpeedTreeWindManagerCallbacks(InitializeSpeedTreeWindManager,
                                                                    DestroySpeedTreeWindManager);

// The shader properties, interned once. Rows of the full set in the order they are added; the
// billboard set takes rows 0, 1 and 6.
enum
{
    kWindSetVectorCount = 15
};
// These indices address both the name table and the computed rows, so a billboard value keeps the
// row number it has in the full set.
const int kWindBillboardRows[] = {0, 1, 6};

struct WindPropertyNames
{
    Glintwork::FastPropertyName enabled;
    Glintwork::FastPropertyName vectors[kWindSetVectorCount];
    Glintwork::FastPropertyName animation; // interned for the shaders' sake, never written

    WindPropertyNames()
    {
        static const char* const kVectorNames[kWindSetVectorCount] = {
            "_ST_WindVector",      "_ST_WindGlobal",       "_ST_WindBranch",           "_ST_WindBranchTwitch",
            "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
            "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
            "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple"};
        enabled.Init("_WindEnabled");
        for (int i = 0; i < kWindSetVectorCount; ++i)
            vectors[i].Init(kVectorNames[i]);
        animation.Init("_ST_WindAnimation");
    }
};

WindPropertyNames* s_WindPropertyNames = nullptr;

// Interned at start-up; interned again when the name registry was rebuilt since (the shader
// runtime's clean-up forgets every name, and tools and tests run it between sessions).
const WindPropertyNames& WindNames()
{
    // The first and the last interned names serve as probes for a rebuilt registry. The refresh
    // assigns into the existing object, so references handed out earlier stay valid.
    if (s_WindPropertyNames == nullptr)
        s_WindPropertyNames = ORVEX_NEW(WindPropertyNames, kMemTerrain)();
    else if (std::strcmp(s_WindPropertyNames->enabled.GetName(), "_WindEnabled") != 0 ||
             std::strcmp(s_WindPropertyNames->animation.GetName(), "_ST_WindAnimation") != 0)
        *s_WindPropertyNames = WindPropertyNames();
    return *s_WindPropertyNames;
}

// Where each oscillation clock replaces a table component: (row, component).
const struct
{
    // Entry k receives m_afTimes[k]. For example, k = 2 is {2, 2}, so the third clock replaces z
    // of row 2, "_ST_WindBranch".
    int row;
    int component;
} kWindOscillationSlots[kWindOscillationCurves] = {{1, 0},  {2, 0},  {2, 2},  {8, 0},  {9, 0},
                                                   {10, 2}, {11, 0}, {12, 0}, {13, 2}, {14, 0}};

MemoryPool& WindDataPool()
{
    if (s_WindDataPool == nullptr)
        s_WindDataPool = ORVEX_NEW(MemoryPool, kMemPoolAlloc)(true, "SpeedTreeWindManager::WindData",
                                                              (int)sizeof(SpeedTreeWindManager::WindData),
                                                              kWindDataBubbleSize, kMemTerrain, 16);
    return *s_WindDataPool;
}

void ReleaseWindData(SpeedTreeWindManager::WindData* data)
{
    // The object was built by placement new in a pool block, so its destructor is run by hand
    // before the block goes back.
    data->~WindData();
    WindDataPool().Deallocate(data);
}

void WindUpdateCallback()
{
    SpeedTreeWindManager::GetInstance().Update((float)GetGameTime().curTime);
}

bool IsZeroWind(const Vector3f& v)
{
    // The comparison is exact. The zone sums start at 0, so they are exactly zero when no zone
    // contributed.
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Aims a simulation at a wind vector; a vanishing one keeps the direction and calms to 0.
void RetargetWind(SpeedTreeWind& wind, const Vector3f& vector)
{
    // The limit also protects the division below. A vector (3, 0, 4) gives strength 5 and
    // direction (0.6, 0, 0.8).
    const float strength = Magnitude(vector);
    if (strength <= 1e-6f)
    {
        const Vector3f& direction = wind.GetTargetDirection();
        wind.SetDirectionAndStrength(Vector4f(direction.x, direction.y, direction.z, 0.0f));
        return;
    }
    const Vector3f direction = vector / strength;
    wind.SetDirectionAndStrength(Vector4f(direction.x, direction.y, direction.z, strength));
}

// The spherical zones that reach a box, direction times main strength.
Vector3f SphericalWindOn(const AABB& box)
{
    // Contributions add as vectors, so they can cancel: (1, 0, 0) with w = 2 and (-1, 0, 0) with w
    // = 2 sum to zero, which GetWindData treats as no local wind.
    Vector3f sum(0.0f, 0.0f, 0.0f);
    for (const WindZone* zone : WindManager::GetInstance().GetList())
    {
        if (zone->m_Mode != WindZone::kWindSpherical)
            continue;
        Vector4f vector;
        if (zone->ComputeWindVector(box, vector))
            sum += Vector3f(vector.x, vector.y, vector.z) * vector.w;
    }
    return sum;
}

typedef std::pair<UInt32, SpeedTreeWindManager::WindData*> WindEntry;

bool WindKeyLess(const WindEntry& entry, UInt32 key)
{
    return entry.first < key;
}

WindEntry* FindWindEntry(dynamic_array<WindEntry>& entries, UInt32 key)
{
    // The binary search needs the entries in ascending key order, which InsertWindEntry and the
    // erasing in Update keep.
    WindEntry* found = std::lower_bound(entries.begin(), entries.end(), key, WindKeyLess);
    return found != entries.end() && found->first == key ? found : nullptr;
}

void InsertWindEntry(dynamic_array<WindEntry>& entries, UInt32 key, SpeedTreeWindManager::WindData* data)
{
    // Duplicates are not checked for; GetWindData inserts a key just after a lookup has failed to
    // find it.
    WindEntry* at = std::lower_bound(entries.begin(), entries.end(), key, WindKeyLess);
    entries.insert(at, WindEntry(key, data));
}

void ReleaseAllWindData(dynamic_array<WindEntry>& entries)
{
    for (WindEntry& entry : entries)
        ReleaseWindData(entry.second);
    entries.clear();
}

Vector4f WindTableRow(const float* table, int row)
{
    const float* v = table + 4 * row;
    return Vector4f(v[0], v[1], v[2], v[3]);
}

// The values of a set as the shaders get them: the table rows with the tree's clocks in place
// (full set), or rows 0, 1 and 6 with the global oscillation zeroed (billboard set).
void ComputeWindSetValues(bool billboard, const float* table, const LightweightSTWindInstance& instance,
                          Vector4f (&rows)[kWindSetVectorCount])
{
    // All rows are filled even for a billboard; the callers pick the three that belong to its set.
    for (int i = 0; i < kWindSetVectorCount; ++i)
        rows[i] = WindTableRow(table, i);
    if (billboard)
    {
        // In the full set this component holds the tree's first clock. A billboard gets 0 here
        // instead of a time of its own.
        rows[1].x = 0.0f;
        return;
    }
    // The component is reached by stepping from x, which relies on x, y, z and w lying next to
    // each other as floats.
    for (int k = 0; k < kWindOscillationCurves; ++k)
        (&rows[kWindOscillationSlots[k].row].x)[kWindOscillationSlots[k].component] = instance.m_afTimes[k];
}
} // namespace

// The valid flag is needed because the cached time and m_Time both start at 0; the times alone
// would make the first query return the zero vector.
SpeedTreeWindManager::SpeedTreeWindManager()
    : m_Global(kMemTerrain)
    , m_Local(kMemTerrain)
    , m_CachedGlobalWind(0.0f, 0.0f, 0.0f)
    , m_CachedGlobalWindTime(0.0f)
    , m_CachedGlobalWindValid(false)
    , m_Time(0.0f)
{
    gPlayerLoopCallbacks.WindUpdate = WindUpdateCallback;
}

SpeedTreeWindManager::~SpeedTreeWindManager()
{
    // The slot is cleared just when it still holds this callback, so one installed by other code
    // is left alone.
    if (gPlayerLoopCallbacks.WindUpdate == WindUpdateCallback)
        gPlayerLoopCallbacks.WindUpdate = nullptr;
    ReleaseAllWindData(m_Global);
    ReleaseAllWindData(m_Local);
}

SpeedTreeWindManager& SpeedTreeWindManager::GetInstance()
{
    // Made on first use where the run-time start-up did not run (tests, tools).
    if (s_SpeedTreeWindManager == nullptr)
        InitializeSpeedTreeWindManager();
    return *s_SpeedTreeWindManager;
}

UInt32 SpeedTreeWindManager::ComputeLocalKey(const AABB& box, UInt32 assetHash)
{
    // Memory order of the six floats; the hash little-endian whatever the machine.
    UInt8 bytes[28];
    // The key depends on the exact bits of the box. A tree whose box changes gets a new key, and
    // the simulation under the old key is freed once nobody asks for it.
    const float floats[6] = {box.GetCenter().x, box.GetCenter().y, box.GetCenter().z,
                             box.GetExtent().x, box.GetExtent().y, box.GetExtent().z};
    std::memcpy(bytes, floats, sizeof(floats));
    // A hash of 0x11223344 is stored as the bytes 44 33 22 11 in hexadecimal.
    for (int i = 0; i < 4; ++i)
        bytes[24 + i] = (UInt8)(assetHash >> (8 * i));
    return CRCDone(CRCFeed(CRCBegin(), bytes, sizeof(bytes)));
}

Vector3f SpeedTreeWindManager::GetCachedGlobalWindVector()
{
    // The sum is reused for as long as m_Time stands still, so a zone changed between two steps
    // shows up in the first query after the next step.
    if (m_CachedGlobalWindValid && m_CachedGlobalWindTime == m_Time)
        return m_CachedGlobalWind;
    // The global wind belongs to no particular tree, so the directional zones are evaluated for an
    // empty box at the origin.
    const AABB origin(Vector3f::zero, Vector3f::zero);
    Vector3f sum(0.0f, 0.0f, 0.0f);
    for (const WindZone* zone : WindManager::GetInstance().GetList())
    {
        if (zone->m_Mode != WindZone::kWindDirectional)
            continue;
        Vector4f vector;
        if (zone->ComputeWindVector(origin, vector))
            sum += Vector3f(vector.x, vector.y, vector.z) * vector.w;
    }
    m_CachedGlobalWind = sum;
    m_CachedGlobalWindTime = m_Time;
    m_CachedGlobalWindValid = true;
    return sum;
}

SpeedTreeWindManager::WindData* SpeedTreeWindManager::CreateWindData(const AABB& box, const WindData* source,
                                                                     const SpeedTreeWind* settings,
                                                                     const Vector3f& windVector) const
{
    void* block = WindDataPool().Allocate();
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, sizeof(WindData));
    WindData* data = new (block) WindData;
    data->bounds = box;
    data->used = false;
    // A copied simulation carries on from the state of the global one, so a tree that switches
    // over does not start from calm. The settings argument is not needed then, since the source
    // already holds settings.
    if (source != nullptr)
        data->wind = source->wind;
    else
    {
        if (settings != nullptr)
            data->wind.CopySettingsFrom(settings);
        // A fresh simulation is brought to the manager's time before it is aimed. A copied one
        // already stands there.
        data->wind.Advance(true, m_Time);
    }
    RetargetWind(data->wind, windVector);
    // Being marked from birth, a new simulation survives the next Update. That step clears the
    // mark, and the one after it frees the simulation unless a tree has asked again.
    data->used = true;
    return data;
}

// Looks up the global simulation first, then decides whether a local one should serve instead. The
// arrays hold pointers, so an insertion does not move a simulation, and the returned pointer stays
// good until an Update frees it. A null result means neither kind serves this tree.
SpeedTreeWindManager::WindData* SpeedTreeWindManager::GetWindData(const AABB& box,
                                                                  const SpeedTreeWindAsset& asset)
{
    const Vector3f global = GetCachedGlobalWindVector();
    const UInt32 hash = asset.ComputeHash();

    WindData* g = nullptr;
    // An existing simulation is used even when the global wind has dropped to zero, which lets it
    // die down gradually. Creating one takes a non-zero wind.
    if (WindEntry* found = FindWindEntry(m_Global, hash))
        g = found->second;
    else if (!IsZeroWind(global))
    {
        g = CreateWindData(AABB(Vector3f::zero, Vector3f::zero), nullptr, &asset.m_Wind, global);
        if (g != nullptr)
            InsertWindEntry(m_Global, hash, g);
    }
    // A calm global simulation serves nobody; left unused, the next step frees it.
    if (g != nullptr)
    {
        // The mark is set even when a local simulation ends up serving the tree, so the global one
        // stays alive for the tree to return to.
        if (g->wind.GetCurrentStrength() > 0.0f || g->wind.InTransition())
            g->used = true;
        else
            g = nullptr;
    }

    const Vector3f local = SphericalWindOn(box);
    const UInt32 key = ComputeLocalKey(box, hash);
    WindData* l = nullptr;
    // A local simulation that exists is kept in use after the spherical zones have left the box;
    // Update then steers it towards the global wind alone.
    if (WindEntry* found = FindWindEntry(m_Local, key))
        l = found->second;
    else
    {
        if (IsZeroWind(local))
            return g;
        // The target is the sum of both winds, because a local simulation replaces the global one
        // for this tree. If g is null, the new simulation starts from the asset's settings.
        l = CreateWindData(box, g, &asset.m_Wind, local + global);
        if (l == nullptr)
            return g;
        InsertWindEntry(m_Local, key, l);
    }

    // Settled on the global wind: the global simulation serves again and the local one goes.
    if (!l->wind.InTransition() && !IsZeroWind(global))
    {
        const float strength = Magnitude(global);
        const Vector3f direction = global / strength;
        // The squared limit 1e-10 means the directions differ by at most 1e-5. Returning here
        // without marking l is what makes the next Update free it.
        if (SqrMagnitude(l->wind.GetTargetDirection() - direction) <= 1e-10f &&
            std::fabs(l->wind.GetCurrentStrength() - strength) <= 1e-6f)
            return g;
    }
    l->used = true;
    return l;
}

SpeedTreeWindManager::WindData* SpeedTreeWindManager::TickWind(LightweightSTWindInstance& instance,
                                                               const AABB& box,
                                                               const SpeedTreeWindAsset& asset)
{
    // This runs on every call, also on repeated ones within a step, because it is what marks the
    // simulation as used.
    WindData* data = GetWindData(box, asset);
    if (data == nullptr)
    {
        // Nothing blows here, so the clocks restart from their defaults when wind reaches the tree
        // again.
        instance = LightweightSTWindInstance();
        return nullptr;
    }
    if (instance.m_fLastTime != m_Time)
    {
        instance.m_fLastTime = m_Time;
        data->wind.ComputeOscillationTimes(instance.m_afTimes);
    }
    return data;
}

void SpeedTreeWindManager::Update(float time)
{
    // This is read before m_Time moves, so a vector cached during the step now ending is used
    // again.
    const Vector3f global = GetCachedGlobalWindVector();
    for (size_t i = 0; i < m_Global.size();)
    {
        WindData* data = m_Global[i].second;
        if (!data->used)
        {
            ReleaseWindData(data);
            // The index stays put after an erase because the next entry slides into its place.
            // With keys 3, 7, 9 and 7 unused, erasing at i = 1 leaves 3, 9, and i = 1 is now 9.
            // The order survives, as the searches need.
            m_Global.erase(m_Global.begin() + i);
            continue;
        }
        RetargetWind(data->wind, global);
        data->wind.Advance(true, time);
        data->used = false;
        ++i;
    }
    for (size_t i = 0; i < m_Local.size();)
    {
        WindData* data = m_Local[i].second;
        if (!data->used)
        {
            ReleaseWindData(data);
            m_Local.erase(m_Local.begin() + i);
            continue;
        }
        // No tree is at hand during the step, so the box stored at creation tells which spherical
        // zones apply.
        RetargetWind(data->wind, SphericalWindOn(data->bounds) + global);
        data->wind.Advance(true, time);
        data->used = false;
        ++i;
    }
    // Changing the time last makes the next global query sum the zones afresh and the next
    // TickWind refresh each tree's clocks.
    m_Time = time;
}

// Lays out the block with every value 0 and leaves the hash to FillWindProperties, which computes
// it once the real values are in.
void SpeedTreeWindManager::PrepareWindProperties(MaterialPropertyBlock& block, bool billboard)
{
    const WindPropertyNames& names = WindNames();
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    block.Clear();
    block.AddPropertyFloat(names.enabled, 0.0f);
    if (billboard)
        for (int row : kWindBillboardRows)
            block.AddPropertyVector(names.vectors[row], zero);
    else
        for (const Glintwork::FastPropertyName& name : names.vectors)
            block.AddPropertyVector(name, zero);
}

// If prepared is true, billboard must be the value PrepareWindProperties was given, because the
// replacing path addresses the properties of that set. Null data writes zeros with "_WindEnabled"
// at 0, so a tree without wind keeps the same layout.
void SpeedTreeWindManager::FillWindProperties(MaterialPropertyBlock& block, bool prepared, bool billboard,
                                              const WindData* data, const LightweightSTWindInstance& instance)
{
    const WindPropertyNames& names = WindNames();
    Vector4f rows[kWindSetVectorCount];
    if (data != nullptr)
        ComputeWindSetValues(billboard, data->wind.GetShaderTable(), instance, rows);
    else
        for (Vector4f& row : rows)
            row = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const float enabled = data != nullptr ? 1.0f : 0.0f;

    // An unprepared block is built in place: the same layout as preparing it, then filling it.
    if (!prepared)
    {
        block.Clear();
        block.AddPropertyFloat(names.enabled, enabled);
        if (billboard)
            for (int row : kWindBillboardRows)
                block.AddPropertyVector(names.vectors[row], rows[row]);
        else
            for (int row = 0; row < kWindSetVectorCount; ++row)
                block.AddPropertyVector(names.vectors[row], rows[row]);
    }
    else
    {
        block.ReplacePropertyFloat(names.enabled, enabled);
        if (billboard)
            for (int row : kWindBillboardRows)
                block.ReplacePropertyVector(names.vectors[row], rows[row]);
        else
            for (int row = 0; row < kWindSetVectorCount; ++row)
                block.ReplacePropertyVector(names.vectors[row], rows[row]);
    }
    // The hash comes last so that it covers the values just written.
    block.ComputeHash();
}

// The two blocks must be different objects, since the billboard block is cleared before the
// vectors are read from the full one. A property the full block lacks is written as 0.
void SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(MaterialPropertyBlock& billboardBlock,
                                                            const MaterialPropertyBlock& fullBlock)
{
    const WindPropertyNames& names = WindNames();
    const float* enabled = fullBlock.FindFloat(names.enabled);
    billboardBlock.Clear();
    billboardBlock.AddPropertyFloat(names.enabled, enabled != nullptr ? *enabled : 0.0f);
    for (int row : kWindBillboardRows)
    {
        const float* v = fullBlock.FindVector(names.vectors[row]);
        Vector4f value = v != nullptr ? Vector4f(v[0], v[1], v[2], v[3]) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        // In the full set this component carries the tree's first clock; it is zeroed to match
        // what FillWindProperties writes for a billboard.
        if (row == 1)
            value.x = 0.0f;
        billboardBlock.AddPropertyVector(names.vectors[row], value);
    }
    // Hash-keyed caches of the block would otherwise keep the empty block's values.
    billboardBlock.ComputeHash();
}

void InitializeSpeedTreeWindManager()
{
    WindNames();
    WindDataPool();
    if (s_SpeedTreeWindManager == nullptr)
        s_SpeedTreeWindManager = ORVEX_NEW(SpeedTreeWindManager, kMemTerrain)();
}

void DestroySpeedTreeWindManager()
{
    // The manager goes before the pool because its destructor returns simulations through
    // WindDataPool(). With the pool already gone, that call would create a new one and hand it
    // blocks it does not own.
    if (s_SpeedTreeWindManager != nullptr)
        ORVEX_DELETE(s_SpeedTreeWindManager, kMemTerrain);
    if (s_WindDataPool != nullptr)
        ORVEX_DELETE(s_WindDataPool, kMemPoolAlloc);
    if (s_WindPropertyNames != nullptr)
        ORVEX_DELETE(s_WindPropertyNames, kMemTerrain);
}
