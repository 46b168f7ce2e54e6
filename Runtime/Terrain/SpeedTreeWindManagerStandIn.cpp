// TEMPORARY STAND-IN, to be deleted when the real SpeedTreeWindManager.cpp lands: just enough of
// the wind manager's interface for the tree renderer to link and for its tests to run. No zone
// ever blows here: TickWind finds no simulation and zeroes the tree's clocks, and the property
// sets hold "_WindEnabled" alone.

#include "Runtime/Terrain/SpeedTreeWindManager.h"

#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
SpeedTreeWindManager* s_StandInManager = nullptr;

Glintwork::FastPropertyName StandInWindEnabledName()
{
    Glintwork::FastPropertyName name;
    name.Init("_WindEnabled");
    return name;
}
} // namespace

SpeedTreeWindManager::SpeedTreeWindManager()
    : m_Global(kMemTerrain)
    , m_Local(kMemTerrain)
    , m_CachedGlobalWind(0, 0, 0)
    , m_CachedGlobalWindTime(-1.0f)
    , m_CachedGlobalWindValid(false)
    , m_Time(0.0f)
{
}

SpeedTreeWindManager::~SpeedTreeWindManager() {}

SpeedTreeWindManager& SpeedTreeWindManager::GetInstance()
{
    if (s_StandInManager == nullptr)
        s_StandInManager = new SpeedTreeWindManager();
    return *s_StandInManager;
}

void InitializeSpeedTreeWindManager()
{
    SpeedTreeWindManager::GetInstance();
}

void DestroySpeedTreeWindManager()
{
    delete s_StandInManager;
    s_StandInManager = nullptr;
}

SpeedTreeWindManager::WindData* SpeedTreeWindManager::TickWind(LightweightSTWindInstance& instance,
                                                               const AABB&, const SpeedTreeWindAsset&)
{
    instance = LightweightSTWindInstance();
    return nullptr;
}

void SpeedTreeWindManager::PrepareWindProperties(MaterialPropertyBlock& block, bool)
{
    block.Clear();
    block.AddPropertyFloat(StandInWindEnabledName(), 0.0f);
    block.ComputeHash();
}

void SpeedTreeWindManager::FillWindProperties(MaterialPropertyBlock& block, bool prepared, bool billboard,
                                              const WindData* data, const LightweightSTWindInstance&)
{
    if (!prepared)
        PrepareWindProperties(block, billboard);
    block.Clear();
    block.AddPropertyFloat(StandInWindEnabledName(), data != nullptr ? 1.0f : 0.0f);
    block.ComputeHash();
}
