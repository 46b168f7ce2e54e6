#pragma once

// Shared wind simulations for trees with a wind asset: one global simulation per asset hash,
// driven by the directional zones, and one local simulation per (tree box, asset hash) where
// spherical zones reach a tree. The frame loop's wind slot retargets and advances every
// simulation used since the last step and frees the rest. Trees copy a simulation's shader table
// and their own oscillation times into a property block. Main thread only.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/SpeedTreeWind.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <utility>

class MaterialPropertyBlock;
class SpeedTreeWindAsset;

class SpeedTreeWindManager
{
  public:
    struct WindData
    {
        AABB bounds;  // the tree box of a local simulation; zero for a global one
        SpeedTreeWind wind;
        bool used;  // asked for since the last Update
    };

    static SpeedTreeWindManager& GetInstance();

    // The simulation for a tree this frame (ticking the tree's clocks once per manager step), or
    // null when no wind reaches it; null also zeroes the tree's clocks.
    WindData* TickWind(LightweightSTWindInstance& instance, const AABB& box, const SpeedTreeWindAsset& asset);
    WindData* GetWindData(const AABB& box, const SpeedTreeWindAsset& asset);

    // Empties the block and adds "_WindEnabled" then the full or the billboard set.
    static void PrepareWindProperties(MaterialPropertyBlock& block, bool billboard);
    // Writes a simulation (or zeros for none) and the tree's clocks; recomputes the hash.
    static void FillWindProperties(MaterialPropertyBlock& block, bool prepared, bool billboard, const WindData* data,
                                   const LightweightSTWindInstance& instance);
    // A billboard set in the first block taken from the full set in the second.
    static void FillGlobalWindOnlyPropertiesFrom(MaterialPropertyBlock& billboardBlock,
                                                 const MaterialPropertyBlock& fullBlock);

    // The frame step: frees unused simulations, retargets and advances the others.
    void Update(float time);
    Vector3f GetCachedGlobalWindVector();
    WindData* CreateWindData(const AABB& box, const WindData* source, const SpeedTreeWind* settings,
                             const Vector3f& windVector) const;

    float GetTime() const { return m_Time; }
    size_t GetGlobalSimulationCount() const { return m_Global.size(); }
    size_t GetLocalSimulationCount() const { return m_Local.size(); }

    // The local key: CRC-32 of the box's 24 bytes then the hash's 4, little-endian.
    static UInt32 ComputeLocalKey(const AABB& box, UInt32 assetHash);

    SpeedTreeWindManager();
    ~SpeedTreeWindManager();

  private:
    typedef std::pair<UInt32, WindData*> Entry;
    dynamic_array<Entry> m_Global;
    dynamic_array<Entry> m_Local;
    Vector3f m_CachedGlobalWind;
    float m_CachedGlobalWindTime;
    bool m_CachedGlobalWindValid;
    float m_Time;
};

// The run-time start-up and clean-up pair: the pool, then the manager (which fills the frame
// loop's wind slot); the manager, then the pool.
void InitializeSpeedTreeWindManager();
void DestroySpeedTreeWindManager();
