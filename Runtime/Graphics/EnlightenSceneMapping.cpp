/*
 * Answers lookups over four arrays that refer to each other by index: renderers name their system,
 * systems name a run of renderers and an atlas, and terrains name a run of systems.
 * BuildRemapTables derives a table sorted by instance ID from the renderer array, and
 * GetRendererInformation searches it by bisection; searches by hash or terrain walk their array in
 * order. The table must match the renderer array, so it is built after reading and copied along
 * with the arrays. Misses come back as null, -1, false, 0 or a default hash, depending on the
 * return type. Returned pointers point into the arrays and last only while those are unchanged.
 */
#include "Runtime/Graphics/EnlightenSceneMapping.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemDynamicArray)
    , m_Systems(kMemDynamicArray)
    , m_SystemAtlases(kMemDynamicArray)
    , m_TerrainChunks(kMemDynamicArray)
{
}

// The sign is tested before the cast to size_t, so callers may pass -1 straight from a failed
// search and get null.
const EnlightenSystemInformation* EnlightenSceneMapping::GetSystem(SInt64 index) const
{
    return index >= 0 && index < (SInt64)m_Systems.size() ? &m_Systems[(size_t)index] : nullptr;
}

// Stored indices are checked on use as well, so a faulty file answers as a miss, never reads past
// an array.
bool EnlightenSceneMapping::TerrainChunksValid(const EnlightenTerrainChunksInformation& terrain) const
{
    // Multiplied in 64 bits, so two large chunk counts cannot overflow.
    const SInt64 chunks = (SInt64)terrain.numChunksInX * (SInt64)terrain.numChunksInY;
    // At least one system is demanded even for zero chunks, because callers read the first system
    // once this returns true. With firstSystemId 3, a 2 x 2 terrain needs 7 systems in the array
    // and a 0 x 0 terrain needs 4.
    return terrain.firstSystemId >= 0 && terrain.numChunksInX >= 0 && terrain.numChunksInY >= 0 &&
           (SInt64)terrain.firstSystemId + std::max<SInt64>(chunks, 1) <= (SInt64)m_Systems.size();
}

const EnlightenRendererInformation*
EnlightenSceneMapping::GetTerrainRenderer(const EnlightenTerrainChunksInformation& terrain) const
{
    if (!TerrainChunksValid(terrain))
        return nullptr;
    const EnlightenSystemInformation& system = m_Systems[(size_t)terrain.firstSystemId];
    // The system's renderer index is a stored value of its own, which TerrainChunksValid does not
    // cover.
    return system.rendererIndex < m_Renderers.size() ? &m_Renderers[system.rendererIndex] : nullptr;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(int instanceID) const
{
    // Finds the first entry whose ID is not below the key. An entry above the key means the ID is
    // absent, and the stored index is checked against the renderer array before use.
    auto it = std::lower_bound(m_RendererTable.begin(), m_RendererTable.end(), instanceID,
                               [](const std::pair<SInt32, UInt32>& entry, int key) { return entry.first < key; });
    if (it == m_RendererTable.end() || it->first > instanceID || it->second >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[it->second];
}

Hash128 EnlightenSceneMapping::GetInstanceHash(int instanceID) const
{
    const EnlightenRendererInformation* information = GetRendererInformation(instanceID);
    return information != nullptr ? information->instanceHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetInputSystemHash(int instanceID) const
{
    const EnlightenRendererInformation* information = GetRendererInformation(instanceID);
    // Two steps can miss, the renderer or its system; both end in a default hash, which a caller
    // cannot tell apart from a stored one of the same value.
    const EnlightenSystemInformation* system = information != nullptr ? GetSystem(information->systemId) : nullptr;
    return system != nullptr ? system->inputSystemHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetRadiosityHashForRenderer(const Object* renderer) const
{
    // A null renderer is looked up as instance ID 0.
    const EnlightenRendererInformation* information =
        GetRendererInformation(renderer != nullptr ? renderer->GetInstanceID() : 0);
    const EnlightenSystemInformation* system = information != nullptr ? GetSystem(information->systemId) : nullptr;
    return system != nullptr ? system->radiositySystemHash : Hash128();
}

Vector4f EnlightenSceneMapping::GetDynamicLightmapSTInSystem(const BaseRenderer* renderer,
                                                            const EnlightenRendererInformation& information)
{
    const Vector4f& s = information.dynamicLightmapSTInSystem;
    // Static batch index 0 marks a renderer outside a static batch; its stored value is returned
    // as it is.
    if (renderer == nullptr || renderer->GetStaticBatchIndex() == 0)
        return s;
    const Vector4f& r = renderer->GetLightmapST(kDynamicLightmap);
    // Composes s with the inverse of r, for coordinates that already had r applied. In x, with s
    // scale 0.5 and offset 0.25, and r scale 0.25 and offset 0.5, the result is scale 2 and offset
    // 0.25 - 2 * 0.5 = -0.75. A coordinate u becomes 0.25u + 0.5 through r, then 0.5u + 0.25
    // through the result, which is what s alone gives.
    return Vector4f((1.0f / r.x) * s.x, (1.0f / r.y) * s.y, s.z - (r.z / r.x) * s.x, s.w - (r.w / r.y) * s.y);
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRenderersBegin(int systemIndex) const
{
    const EnlightenSystemInformation* system = GetSystem(systemIndex);
    // The sum is taken in 64 bits so that a large index plus size cannot wrap to a small number.
    // The second test refuses an empty run starting at the array's end, where there is no element
    // to point to.
    if (system == nullptr || (UInt64)system->rendererIndex + system->rendererSize > m_Renderers.size() ||
        system->rendererIndex >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[system->rendererIndex];
}

int EnlightenSceneMapping::GetRenderersSize(int systemIndex) const
{
    const EnlightenSystemInformation* system = GetSystem(systemIndex);
    // Uses the same range test as GetRenderersBegin, so a run reaching past the array counts as
    // empty and not as shortened.
    if (system == nullptr || (UInt64)system->rendererIndex + system->rendererSize > m_Renderers.size())
        return 0;
    return (int)system->rendererSize;
}

const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || (size_t)system->atlasIndex >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[(size_t)system->atlasIndex];
}

int EnlightenSceneMapping::GetSystemIdFromInputSystemHash(const Hash128& hash) const
{
    // A linear search over the systems; with duplicate hashes the lowest index wins.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == hash)
            return (int)i;
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetEnlightenSystemForInputSystemHash(const Hash128& hash) const
{
    return GetSystem(GetSystemIdFromInputSystemHash(hash));
}

const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetSystemAtlasForInputSystemHash(const Hash128& hash) const
{
    const EnlightenSystemInformation* system = GetEnlightenSystemForInputSystemHash(hash);
    return system != nullptr ? GetSystemAtlas(system) : nullptr;
}

bool EnlightenSceneMapping::RadiositySystemExists(const Hash128& hash) const
{
    for (const EnlightenSystemInformation& system : m_Systems)
        if (system.radiositySystemHash == hash)
            return true;
    return false;
}

void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    // The elements start uninitialized, which is fine because the loop writes each one. Earlier
    // contents of out are replaced, and equal hashes are kept, so out[i] belongs to system i.
    out.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

bool EnlightenSceneMapping::GetTerrainMainChunkSystemId(int& systemId, int terrainInstanceID, int* numChunksInX,
                                                        int* numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        // A terrain is recognised by the first renderer of its first system. Entries with faulty
        // indices give null here and are passed over, leaving the outputs untouched.
        const EnlightenRendererInformation* first = GetTerrainRenderer(terrain);
        if (first == nullptr || first->renderer.GetInstanceID() != terrainInstanceID)
            continue;
        systemId = terrain.firstSystemId;
        if (numChunksInX != nullptr)
            *numChunksInX = terrain.numChunksInX;
        if (numChunksInY != nullptr)
            *numChunksInY = terrain.numChunksInY;
        return true;
    }
    return false;
}

Hash128 EnlightenSceneMapping::GetTerrainInstanceHash(int terrainInstanceID) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetTerrainRenderer(terrain);
        if (first != nullptr && first->renderer.GetInstanceID() == terrainInstanceID)
            return first->instanceHash;
    }
    // A terrain without a matching chunk entry falls back to the ordinary renderer table.
    return GetInstanceHash(terrainInstanceID);
}

bool EnlightenSceneMapping::GetTerrainChunkUVST(Vector4f& out, int terrainInstanceID, const Hash128& hash) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetTerrainRenderer(terrain);
        if (first == nullptr || first->renderer.GetInstanceID() != terrainInstanceID)
            continue;
        const int x = terrain.numChunksInX;
        const int y = terrain.numChunksInY;
        const SInt64 chunks = (SInt64)x * y;
        // An entry can be valid with zero chunks, and the divisions by x and y below need both to
        // be nonzero.
        if (chunks <= 0)
            continue;
        for (SInt64 j = 0; j < chunks; ++j)
        {
            // No index check is needed in the loop, since GetTerrainRenderer returned non-null
            // only after the whole run of systems was verified.
            if (m_Systems[(size_t)(terrain.firstSystemId + j)].inputSystemHash != hash)
                continue;
            const float sx = 1.0f / (float)x;
            const float sy = 1.0f / (float)y;
            // j runs along x first, so the remainder is the column and the quotient the row. In a
            // 4 x 2 terrain, j = 5 is column 1, row 1, giving scale (0.25, 0.5) and offset (0.25,
            // 0.5).
            out = Vector4f(sx, sy, (float)(j % x) * sx, (float)(j / x) * sy);
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainNumChunks(int& numChunksInX, int& numChunksInY, const Hash128& hash) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        // Only the hash of the first chunk's system identifies the terrain here; the hash of a
        // later chunk finds nothing. The validity test must stay in front, as it guards the array
        // access.
        if (!TerrainChunksValid(terrain) || m_Systems[(size_t)terrain.firstSystemId].inputSystemHash != hash)
            continue;
        numChunksInX = terrain.numChunksInX;
        numChunksInY = terrain.numChunksInY;
        return true;
    }
    return false;
}

void EnlightenSceneMapping::BuildRemapTables()
{
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererTable.push_back(std::make_pair((SInt32)m_Renderers[i].renderer.GetInstanceID(), (UInt32)i));
    // Stability matters: entries are pushed in index order, so equal IDs stay in that order and
    // std::unique keeps the lowest index. IDs 40, 12, 40 sort to (12, 1), (40, 0), (40, 2) and end
    // as (12, 1), (40, 0).
    std::stable_sort(m_RendererTable.begin(), m_RendererTable.end(),
                     [](const std::pair<SInt32, UInt32>& a, const std::pair<SInt32, UInt32>& b)
                     { return a.first < b.first; });
    m_RendererTable.erase(std::unique(m_RendererTable.begin(), m_RendererTable.end(),
                                      [](const std::pair<SInt32, UInt32>& a, const std::pair<SInt32, UInt32>& b)
                                      { return a.first == b.first; }),
                          m_RendererTable.end());

    // Faults are gathered into one flag so that a bad file logs a single message. Nothing is
    // removed or repaired; the lookups repeat the checks themselves.
    bool faulty = false;
    for (const EnlightenRendererInformation& renderer : m_Renderers)
        faulty |= renderer.systemId < 0 || (size_t)renderer.systemId >= m_Systems.size();
    for (const EnlightenSystemInformation& system : m_Systems)
        faulty |= (UInt64)system.rendererIndex + system.rendererSize > m_Renderers.size() ||
                  system.atlasIndex < 0 || (size_t)system.atlasIndex >= m_SystemAtlases.size();
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
        faulty |= !TerrainChunksValid(terrain);
    if (faulty)
        ErrorString("The realtime GI scene mapping holds indices past its arrays; those entries are ignored.");
}

void EnlightenSceneMapping::CopyFrom(const EnlightenSceneMapping& other)
{
    if (&other != this)
    {
        m_Renderers = other.m_Renderers;
        m_Systems = other.m_Systems;
        m_SystemAtlases = other.m_SystemAtlases;
        m_TerrainChunks = other.m_TerrainChunks;
    }
    // Copied and not rebuilt: its entries are indices, not pointers, so they hold equally for the
    // copied renderer array.
    m_RendererTable = other.m_RendererTable;
}
