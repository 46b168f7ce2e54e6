/*
 * Gives each test a fresh object registry, log list and navigation manager, and builds mesh assets
 * in memory from generated tiles. Objects put in m_Objects belong to the fixture, which destroys
 * them while the manager and the registry still exist. The log list is shared by the whole
 * process, so it is emptied at the start of each test.
 */
#pragma once

// Navigation assets made of the core's quad tiles, the log's errors, and a live navigation manager,
// for the manager's, the settings' and the crowd's tests.
#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/NavMesh/NavMeshData.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/External/Recast/Detour/Source/NavMeshQuadTiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace navtest
{
inline std::vector<std::string>& LoggedErrors()
{
    // A static local of an inline function is one object for every source file that includes this
    // header.
    static std::vector<std::string> errors;
    return errors;
}

inline void CaptureNavigationLog(const std::string& message, const std::string&, int)
{
    LoggedErrors().push_back(message);
}

inline NavMeshParams AssetParams()
{
    // The first value has to match the tiles built below, 4 quads to a side.
    return NavMeshParams{TileSize(4), 2.0f, 0.5f, 0.4f, kCellSize};
}

// w x h tiles of 4 x 4 unit quads starting at tile (x0, y0).
inline void FillQuadTiles(NavMeshData& asset, int w, int h, int x0 = 0, int y0 = 0)
{
    // The parameters are replaced but the tiles are appended, so a second call with another start
    // adds to the same asset.
    asset.m_NavMeshParams = AssetParams();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            QuadTile t;
            t.tx = x0 + x;
            t.ty = y0 + y;
            int size = 0;
            unsigned char* data = BuildQuadTile(t, &size);
            // A failed assertion leaves only this function; the calling test goes on with the
            // tiles added so far.
            ASSERT_NE(nullptr, data);
            asset.m_NavMeshTiles.emplace_back();
            asset.m_NavMeshTiles.back().m_MeshData.assign(data, data + size);
            // The asset holds its own copy by now, and the block came from Detour's allocator, so
            // it goes back there.
            dtFree(data);
        }
}

class NavigationTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        NavMeshData::RegisterClass();
        LoggedErrors().clear();
        RegisterLogCallback(CaptureNavigationLog, true);
        InitializeNavMeshManager();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        CleanupNavMeshManager();
        RegisterLogCallback(nullptr, false);
        BaseObjectManager::StaticDestroy();
    }

    NavMeshData& NewAsset(int w = 0, int h = 0, int x0 = 0, int y0 = 0)
    {
        Object* object = Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
        m_Objects.push_back(object);
        NavMeshData& asset = *static_cast<NavMeshData*>(object);
        // With no width given the asset stays without tiles and keeps the parameters it was
        // constructed with.
        if (w > 0)
            FillQuadTiles(asset, w, h, x0, y0);
        return asset;
    }

    NavMeshManager& Manager() { return *GetNavMeshManager(); }

    std::vector<Object*> m_Objects;
};
} // namespace navtest
