// The sample game's "Sample NavMesh" as the player reads it from level 1's shared assets: it
// writes back to the bytes the sample tool wrote, and its tile gives the path around the block.
#include "Runtime/NavMesh/NavMeshData.h"

#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "tools/SampleGame/SampleNavMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Gives each test its own object table, file system and persistent manager, so that an asset
// loaded by one test cannot be found already in memory by the next.
class SampleNavMeshTests : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Destroying first drops a table that earlier tests in the process may have left behind.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        NavMeshData::RegisterClass();
        FileSystem::Start();
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        // Lets the bare file name, which the lookups below use, lead to the sample's file on disk.
        GetPersistentManager().SetPathRemap("sharedassets1.assets",
                                            ORVEX_SAMPLE_GAME_PATH "/Contents/Data/sharedassets1.assets");
    }
    // Objects go first, while the managers they were loaded through still exist; the services then
    // go down in reverse order of their start.
    void TearDown() override
    {
        // The objects are gathered into a list before the first is destroyed, so the search does
        // not run over a changing table.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            DestroySingleObject(object);
        CleanupPersistentManager();
        FileSystem::Shutdown();
        BaseObjectManager::StaticDestroy();
    }

    // Reads just the objects whose stored class ID matches. The result is null when there are
    // none, and the last one when there are several.
    NavMeshData* LoadSampleNavMesh()
    {
        dynamic_array<SInt64> fileIDs(kMemTempAlloc);
        dynamic_array<int> classIDs(kMemTempAlloc);
        GetPersistentManager().GetAllFileIDsAndClassIDsFromPath("sharedassets1.assets", fileIDs, classIDs);
        NavMeshData* found = nullptr;
        for (size_t i = 0; i < fileIDs.size(); ++i)
            if (classIDs[i] == NavMeshData::GetClassIDStatic())
                found = dynamic_cast<NavMeshData*>(ReadObjectFromPersistentManager(
                    GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets1.assets", fileIDs[i])));
        return found;
    }
};

TEST_F(SampleNavMeshTests, TheSampleNavMeshLoadsAndFindsItsWayAroundTheBlock)
{
    NavMeshData* asset = LoadSampleNavMesh();
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(std::string("Sample NavMesh"), asset->GetName());
    // A second asset is built in memory by the tool's own code; both go through the same writer,
    // so equal bytes mean that loading lost nothing.
    Object* written = MakeSampleNavMesh();
    ASSERT_NE(nullptr, written);
    const dynamic_array<UInt8> loadedBytes = WriteStreamed<false>(*asset);
    const dynamic_array<UInt8> writtenBytes = WriteStreamed<false>(*static_cast<NavMeshData*>(written));
    EXPECT_EQ(std::vector<UInt8>(writtenBytes.begin(), writtenBytes.end()),
              std::vector<UInt8>(loadedBytes.begin(), loadedBytes.end()));
    ASSERT_EQ(1u, asset->m_NavMeshTiles.size());
    EXPECT_EQ(16.0f, asset->m_NavMeshParams.tileSize);

    const NavMeshParams& p = asset->m_NavMeshParams;
    // The initialiser is positional, so the values must stay in the order in which dtNavMeshParams
    // declares its fields.
    const dtNavMeshParams params = {p.tileSize, p.walkableHeight, p.walkableRadius, p.walkableClimb, p.cellSize};
    dtNavMesh* mesh = dtAllocNavMesh();
    ASSERT_EQ(DT_SUCCESS, mesh->init(&params));
    dynamic_array<UInt8, 16>& blob = asset->m_NavMeshTiles[0].m_MeshData;
    dtTileRef tile = 0;
    // Flags of 0 leave the tile memory with the asset: Detour works inside blob, which must
    // neither move nor be freed before removeTile.
    ASSERT_EQ(DT_SUCCESS, mesh->addTile(blob.data(), (int)blob.size(), 0, 1, &tile));
    dtNavMeshQuery* query = dtAllocNavMeshQuery(mesh, 4096);
    dtQueryFilter filter;
    // Both points have z = 5 and lie 6 apart in x; ext is the half size of the box searched around
    // each point.
    const float start[3] = {201, 0, 5}, end[3] = {207, 0, 5}, ext[3] = {0.5f, 1, 0.5f};
    dtPolyRef startRef = 0, endRef = 0;
    query->findNearestPoly(start, ext, &filter, &startRef, nullptr);
    query->findNearestPoly(end, ext, &filter, &endRef, nullptr);
    ASSERT_EQ(DT_IN_PROGRESS, query->initSlicedFindPath(startRef, endRef, start, end, &filter));
    // Each call does at most 16 steps. The loop also ends on failure, which the finalize check
    // below then reports.
    while (dtStatusInProgress(query->updateSlicedFindPath(16, nullptr)))
    {
    }
    int count = 0;
    EXPECT_EQ(DT_SUCCESS, query->finalizeSlicedFindPath(&count));
    dtPolyRef path[8];
    ASSERT_TRUE(dtStatusSucceed(query->getPath(path, &count, 8)));
    std::vector<unsigned int> polys;
    for (int i = 0; i < count; ++i)
        polys.push_back(dtNavMesh::decodePolyIdPoly(path[i]));
    // The path holds whole references; decoding leaves the polygon's index in the tile, so the
    // expected list does not depend on tile or salt bits.
    EXPECT_EQ((std::vector<unsigned int>{1, 0, 2, 3, 4}), polys);

    float corners[3 * 8];
    unsigned char flags[8];
    int n = 0;
    EXPECT_EQ(DT_SUCCESS, query->findStraightPath(start, end, path, count, corners, flags, nullptr, &n, 8));
    // Four points of three floats each: the start, the two corners at z = 2.5 where the path bends
    // round the block, and the end. So n must be 4, giving 12 values.
    const std::vector<float> expected = {201, 0, 5, 202.5f, 0, 2.5f, 205.5f, 0, 2.5f, 207, 0, 5};
    EXPECT_EQ(expected, std::vector<float>(corners, corners + 3 * n));

    // The query refers to the mesh, so it is freed before the mesh is.
    dtFreeNavMeshQuery(query);
    const unsigned char* back = nullptr;
    mesh->removeTile(tile, &back, nullptr);
    EXPECT_EQ(blob.data(), back); // read in place, handed back
    dtFreeNavMesh(mesh);
}
} // namespace
