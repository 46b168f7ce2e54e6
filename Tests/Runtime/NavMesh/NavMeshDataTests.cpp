/*
 * Checks how navigation mesh assets are stored and loaded: the exact byte layout, data in the
 * other byte order, broken tile blobs, missing fields and records dropped as invalid. Most tests
 * fill one sample asset, write it to bytes, read those into a fresh asset and compare. Two helper
 * structs write images that the asset class itself would not, one in the other byte order and one
 * with fewer fields. The error log is captured in a list, and several tests count its entries to
 * prove that a fault was reported or that none was.
 */
#include "Runtime/NavMesh/NavMeshData.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourSwapEndian.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/External/Recast/Detour/Source/NavMeshQuadTiles.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Outlives the single test, so SetUp empties it before the callback is registered.
std::vector<std::string> s_Errors;
void CaptureErrors(const std::string& message, const std::string&, int)
{
    s_Errors.push_back(message);
}

std::vector<UInt8> Bytes(const dynamic_array<UInt8, 16>& a)
{
    // A std::vector lets the test framework compare whole blobs and print them when they differ.
    return std::vector<UInt8>(a.begin(), a.end());
}

void SetBlob(NavMeshTileData& tile, const UInt8* data, size_t size)
{
    tile.m_MeshData.assign(data, data + size);
}

// The asset's fields as the other byte order's writer would store them: every record written
// swapped, each tile blob converted to the other order first.
struct OtherOrderImage
{
    std::string m_Name;
    NavMeshData::TileVector m_NavMeshTiles;
    NavMeshParams m_NavMeshParams;
    dynamic_array<HeightmapData> m_Heightmaps;
    NavMeshData::HeightMeshVector m_HeightMeshes;
    NavMeshData::LinkVector m_OffMeshLinks;

    explicit OtherOrderImage(const NavMeshData& asset)
        : m_Name(asset.GetName()), m_NavMeshTiles(asset.m_NavMeshTiles), m_NavMeshParams(asset.m_NavMeshParams),
          m_Heightmaps(asset.m_Heightmaps), m_HeightMeshes(asset.m_HeightMeshes), m_OffMeshLinks(asset.m_OffMeshLinks)
    {
        for (NavMeshTileData& tile : m_NavMeshTiles)
        {
            dynamic_array<UInt8, 16>& blob = tile.m_MeshData;
            // The data has to be swapped before the header, because the data converter reads the
            // counts in the header and needs them in native order. Blobs under 72 bytes, or ones
            // the data converter refuses, keep their bytes as they are.
            if (blob.size() >= 72 && dtNavMeshDataSwapEndian(blob.data(), (int)blob.size()))
                dtNavMeshHeaderSwapEndian(blob.data(), (int)blob.size());
        }
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The streamed format stores no field names, so these calls must keep the order in which
        // the asset transfers its own fields.
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
        transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
        transfer.Transfer(m_Heightmaps, "m_Heightmaps");
        transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
        transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
    }
};

// The data of an asset stored with its tiles and parameters only.
struct TilesAndParams
{
    std::string m_Name;
    NavMeshData::TileVector m_NavMeshTiles;
    NavMeshParams m_NavMeshParams;
    // Gives the type tree's root the same type name as the real asset's.
    static const char* GetTypeString() { return "NavMeshData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
        transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
    }
};

class NavMeshDataTests : public testing::Test
{
  protected:
    void SetUp() override
    {
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        NavMeshData::RegisterClass();
        s_Errors.clear();
        RegisterLogCallback(CaptureErrors, true);
    }
    void TearDown() override
    {
        // The callback goes first, so that nothing logged while objects are destroyed ends up in
        // the list.
        RegisterLogCallback(nullptr, false);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        BaseObjectManager::StaticDestroy();
        for (unsigned char* tile : m_Tiles)
            dtFree(tile);
    }

    NavMeshData& NewAsset()
    {
        Object* object = Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
        m_Objects.push_back(object);
        return *static_cast<NavMeshData*>(object);
    }

    // Tiles {5 bytes, empty, a real 2 x 2 tile}, one heightmap, one height mesh, two links.
    NavMeshData& FilledAsset()
    {
        NavMeshData& asset = NewAsset();
        // Tile 1 is never filled and stays the empty blob of the set.
        asset.m_NavMeshTiles.resize(3);
        // Five bytes are not a multiple of 4, so the writer has to pad this blob.
        const UInt8 five[] = {1, 2, 3, 4, 5};
        SetBlob(asset.m_NavMeshTiles[0], five, 5);
        navtest::QuadTile t;
        t.quadsPerSide = 2;
        int size = 0;
        unsigned char* tile = navtest::BuildQuadTile(t, &size);
        m_Tiles.push_back(tile);
        // The asset takes a copy; the block itself stays with the fixture until TearDown.
        SetBlob(asset.m_NavMeshTiles[2], tile, (size_t)size);
        asset.m_NavMeshParams = {16, 2, 0.5f, 0.4f, 0.25f};
        HeightmapData heightmap;
        heightmap.position = Vector3f(1, 2, 3);
        asset.m_Heightmaps.push_back(heightmap);
        HeightMeshData mesh;
        mesh.m_Vertices.push_back(Vector3f(0, 0, 0));
        mesh.m_Vertices.push_back(Vector3f(0, 0, 1));
        mesh.m_Vertices.push_back(Vector3f(1, 0.5f, 0));
        for (int i : {0, 1, 2})
            mesh.m_Indices.push_back(i);
        // A leaf over the single triangle: the first is 0 and the count 1. The spoiled cases below
        // rely on there being just this one node and one triangle.
        HeightMeshBVNode leaf = {Vector3f(0, 0, 0), Vector3f(1, 0.5f, 1), 0, 1};
        mesh.m_Nodes.push_back(leaf);
        // Given as centre and extent, so this is the box from (0, 0, 0) to (1, 0.5, 1), the same
        // as the leaf's.
        mesh.m_Bounds = AABB(Vector3f(0.5f, 0.25f, 0.5f), Vector3f(0.5f, 0.25f, 0.5f));
        asset.m_HeightMeshes.push_back(mesh);
        // The two bytes of link type 0x0102 differ, so a missed or doubled swap would show.
        AutoOffMeshLinkData link = {Vector3f(1, 0, 1), Vector3f(3, 1, 1), 0.5f, 0x0102, 3, 1};
        asset.m_OffMeshLinks.push_back(link);
        // 31 is the highest area a link may have; 32 is refused in a later test.
        link.m_Area = 31;
        link.m_LinkType = 7;
        asset.m_OffMeshLinks.push_back(link);
        return asset;
    }

    static void ExpectSameAsset(const NavMeshData& a, const NavMeshData& b)
    {
        // Expects assets filled like FilledAsset: the checks below index the first heightmap and
        // height mesh without testing for them. A failed size assertion leaves this helper only,
        // not the test that called it.
        ASSERT_EQ(a.m_NavMeshTiles.size(), b.m_NavMeshTiles.size());
        for (size_t i = 0; i < a.m_NavMeshTiles.size(); ++i)
            EXPECT_EQ(Bytes(a.m_NavMeshTiles[i].m_MeshData), Bytes(b.m_NavMeshTiles[i].m_MeshData)) << i;
        // Comparing raw memory works because the record is five floats with no padding, and it is
        // stricter than comparing values.
        EXPECT_EQ(0, memcmp(&a.m_NavMeshParams, &b.m_NavMeshParams, sizeof(NavMeshParams)));
        ASSERT_EQ(a.m_Heightmaps.size(), b.m_Heightmaps.size());
        EXPECT_EQ(a.m_Heightmaps[0].position.y, b.m_Heightmaps[0].position.y);
        ASSERT_EQ(a.m_HeightMeshes.size(), b.m_HeightMeshes.size());
        EXPECT_EQ(a.m_HeightMeshes[0].m_Indices.size(), b.m_HeightMeshes[0].m_Indices.size());
        EXPECT_EQ(a.m_HeightMeshes[0].m_Vertices[2].y, b.m_HeightMeshes[0].m_Vertices[2].y);
        EXPECT_EQ(a.m_HeightMeshes[0].m_Nodes[0].n, b.m_HeightMeshes[0].m_Nodes[0].n);
        EXPECT_EQ(a.m_HeightMeshes[0].m_Bounds.GetExtent().y, b.m_HeightMeshes[0].m_Bounds.GetExtent().y);
        ASSERT_EQ(a.m_OffMeshLinks.size(), b.m_OffMeshLinks.size());
        for (size_t i = 0; i < a.m_OffMeshLinks.size(); ++i)
            EXPECT_EQ(0, memcmp(&a.m_OffMeshLinks[i], &b.m_OffMeshLinks[i], sizeof(AutoOffMeshLinkData))) << i;
    }

    std::vector<Object*> m_Objects;
    std::vector<unsigned char*> m_Tiles;
};

TEST_F(NavMeshDataTests, StreamedLayoutPadsBlobsAndKeepsRecordsPacked)
{
    // The offsets below are added up by hand from the sample asset, so a change in FilledAsset has
    // to be carried over here.
    NavMeshData& asset = FilledAsset();
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(asset);
    const int realTile = (int)asset.m_NavMeshTiles[2].m_MeshData.size();
    struct Field
    {
        size_t offset;
        std::vector<UInt8> bytes;
    };
    // 24 bytes: the empty name and the tile count take 4 each, the first blob 4 for its size and 8
    // for five bytes plus three of padding, and the empty blob 4 for its size.
    const size_t tile3 = 4 + 4 + 4 + 8 + 4;           // name, count, 5-byte blob padded, empty blob
    const size_t params = tile3 + 4 + (size_t)realTile; // a real tile is a multiple of 4 long
    // The parameters are five floats, stored without a count.
    const size_t heightmaps = params + 20;
    // A count of 4 bytes and one heightmap record of 24.
    const size_t meshes = heightmaps + 4 + 24;
    // The mesh count, then 36 bytes for three vertices, 12 for three indices, 24 for the bounds
    // and 32 for one node, where each of the three arrays has a count in front.
    const size_t links = meshes + 4 + (4 + 36) + (4 + 12) + 24 + (4 + 32);
    // Each entry gives an offset and the bytes expected there. Floats are little-endian, so 16.0f
    // reads 00 00 80 41. In a link, two points and a radius fill 28 bytes, and then come the type
    // in two bytes, the area and the direction. The tile size is checked in its low two bytes, so
    // the sample tile must stay under 65536 bytes.
    const Field fields[] = {
        {0, {0, 0, 0, 0}},                          // empty name
        {4, {3, 0, 0, 0}},                          // three tiles
        {8, {5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}}, // 5 bytes, then 3 zero bytes
        {20, {0, 0, 0, 0}},                         // the empty blob: a count, no padding
        {tile3, {(UInt8)realTile, (UInt8)(realTile >> 8), 0, 0, 'V', 'A', 'N', 'D'}},
        {params, {0, 0, 0x80, 0x41}},               // tileSize 16
        {heightmaps, {1, 0, 0, 0, 0, 0, 0x80, 0x3f}},
        {meshes, {1, 0, 0, 0, 3, 0, 0, 0}},         // one mesh, three vertices
        {links, {2, 0, 0, 0}},
        {links + 4 + 28, {2, 1, 3, 1}}, // link type 0x0102, area 3, direction 1
        {links + 4 + 32 + 28, {7, 0, 31, 1}},
    };
    // Two link records of 32 bytes end the stream; anything left over would show here. It is an
    // assertion because the loop below indexes the bytes by offset.
    ASSERT_EQ(links + 4 + 64, bytes.size());
    for (const Field& f : fields)
        EXPECT_EQ(f.bytes, std::vector<UInt8>(bytes.begin() + f.offset, bytes.begin() + f.offset + f.bytes.size()))
            << f.offset;

    NavMeshData& back = NewAsset();
    ASSERT_FALSE(ReadStreamed<false>(back, bytes).failed);
    ExpectSameAsset(asset, back);
    EXPECT_EQ(0u, (uintptr_t)back.m_NavMeshTiles[2].m_MeshData.data() % 16); // read in place by the mesh
    // Writing the loaded asset again must give the same bytes, padding included, so storing is
    // stable from one round to the next.
    const dynamic_array<UInt8> again = WriteStreamed<false>(back);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.end()), std::vector<UInt8>(again.begin(), again.end()));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(NavMeshDataTests, OtherByteOrderReadsToTheSameAssetThroughBothReaders)
{
    NavMeshData& asset = FilledAsset();
    // The 5-byte blob is no tile: the converters refuse it, so drop it for this image.
    asset.m_NavMeshTiles.erase(asset.m_NavMeshTiles.begin());
    OtherOrderImage image(asset);
    const dynamic_array<UInt8> bytes = WriteStreamed<true>(image);
    // The offset skips the name, the tile count, the empty blob's size and the real blob's size.
    // That leads to the magic's last byte, which is 'V' when the high byte is stored first.
    EXPECT_EQ(0x56, bytes[4 + 4 + 4 + 4 + 3]); // the tile's magic in the other order: "DNAV"

    NavMeshData& streamed = NewAsset();
    ASSERT_FALSE(ReadStreamed<true>(streamed, bytes).failed);
    ExpectSameAsset(asset, streamed);

    TypeTree tree;
    // The tree describes the layout only and is built from the native asset; the flag passed to
    // the read says that the bytes are swapped.
    BuildTypeTree(asset, tree);
    NavMeshData& safe = NewAsset();
    ASSERT_TRUE(ReadSafe(safe, tree, bytes.data(), bytes.size(), kTransferSwapBytes));
    ExpectSameAsset(asset, safe);
    // The streamed text is evaluated only if the check fails, and then the list has a first entry.
    EXPECT_TRUE(s_Errors.empty()) << s_Errors[0];
}

TEST_F(NavMeshDataTests, ShortOrBrokenBlobsAreLoggedAndTheOtherTilesLoad)
{
    NavMeshData& asset = FilledAsset();
    const std::vector<UInt8> real = Bytes(asset.m_NavMeshTiles[2].m_MeshData);
    // 40 bytes: shorter than a header. A real tile whose counts no longer match its size.
    std::vector<UInt8> forty(real.begin(), real.begin() + 40);
    SetBlob(asset.m_NavMeshTiles[0], forty.data(), forty.size());
    OtherOrderImage image(asset);
    std::vector<UInt8> broken = Bytes(image.m_NavMeshTiles[2].m_MeshData);
    // Changed after the conversion, while the header is already in the other order. The header
    // still converts on load, but the poly count is off by one, so the data no longer adds up to
    // the blob's size.
    broken[20 + 3] ^= 1; // polyCount, big-endian low byte
    NavMeshTileData brokenTile;
    SetBlob(brokenTile, broken.data(), broken.size());
    image.m_NavMeshTiles.push_back(brokenTile);
    const dynamic_array<UInt8> bytes = WriteStreamed<true>(image);

    NavMeshData& back = NewAsset();
    ASSERT_FALSE(ReadStreamed<true>(back, bytes).failed);
    // One error for each bad tile, in tile order. The short blob stops at the header step and the
    // altered one at the data step; the empty and the good tile log nothing.
    ASSERT_EQ(2u, s_Errors.size());
    EXPECT_NE(std::string::npos, s_Errors[0].find("!dtNavMeshHeaderSwapEndian (&data[0])"));
    EXPECT_NE(std::string::npos, s_Errors[1].find("!dtNavMeshDataSwapEndian (&data[0], data.size ())"));
    ASSERT_EQ(4u, back.m_NavMeshTiles.size());
    EXPECT_EQ(forty, Bytes(back.m_NavMeshTiles[0].m_MeshData)); // kept as read
    // Matching the native bytes shows that the good tile between the bad ones was converted back
    // in full.
    EXPECT_EQ(real, Bytes(back.m_NavMeshTiles[2].m_MeshData));
    // The links are stored after the tiles, so reading both shows that a bad blob doesn't shift
    // the rest of the stream.
    EXPECT_EQ(2u, back.m_OffMeshLinks.size());
}

TEST_F(NavMeshDataTests, TypeTreeFlagsTheBlobAndSafeReadsKeepMissingFields)
{
    NavMeshData& asset = FilledAsset();
    TypeTree tree;
    BuildTypeTree(asset, tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("NavMeshData", root.Type());
    std::vector<std::string> keys;
    // Next gives a null iterator after the last sibling, which ends the walk.
    for (TypeTreeIterator c = root.Children(); !c.IsNull(); c = c.Next())
        keys.push_back(c.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_NavMeshTiles", "m_NavMeshParams", "m_Heightmaps",
                                        "m_HeightMeshes", "m_OffMeshLinks"}),
              keys);
    // The blob's alignment has to be visible from every node above it, so the flag is checked on
    // the root, the tile array and the blob field. The align flag itself sits on the blob's inner
    // array.
    EXPECT_TRUE(root->m_MetaFlag & kMetaAnyChildAligns);
    const TypeTreeIterator tiles = root.Children().Next();
    const TypeTreeIterator tileData = tiles.Children().Children().Next(); // "Array" > "data"
    EXPECT_STREQ("NavMeshTileData", tileData.Type());
    const TypeTreeIterator meshData = tileData.Children();
    EXPECT_STREQ("m_MeshData", meshData.Name());
    EXPECT_TRUE(meshData->m_MetaFlag & kMetaAnyChildAligns);
    EXPECT_TRUE(tiles->m_MetaFlag & kMetaAnyChildAligns);
    EXPECT_TRUE(meshData.Children()->m_MetaFlag & kMetaAlignBytes);
    const TypeTreeIterator params = tiles.Next();
    EXPECT_EQ(20, params->m_ByteSize);
    // An array field has one inner node whose children are the size and the element, so this steps
    // to the element.
    const TypeTreeIterator heightmap = params.Next().Children().Children().Next();
    EXPECT_EQ(24, heightmap->m_ByteSize);
    const TypeTreeIterator meshes = params.Next().Next();
    std::vector<std::string> meshKeys;
    for (TypeTreeIterator c = meshes.Children().Children().Next().Children(); !c.IsNull(); c = c.Next())
        meshKeys.push_back(c.Name());
    // The bounds come before the nodes, the order the layout test counts its bytes in.
    EXPECT_EQ((std::vector<std::string>{"m_Vertices", "m_Indices", "m_Bounds", "m_Nodes"}), meshKeys);
    EXPECT_EQ(32, meshes.Next().Children().Children().Next()->m_ByteSize);

    // Data of an asset stored with its tiles and parameters only: the rest keeps its values.
    TilesAndParams partial;
    partial.m_NavMeshTiles = asset.m_NavMeshTiles;
    // A tile size of 4 is told apart from the sample asset's 16 when it is read back.
    partial.m_NavMeshParams = {4, 1, 1, 1, 1};
    TypeTree partialTree;
    BuildTypeTree(partial, partialTree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(partial);
    NavMeshData& fresh = NewAsset();
    // The safe reader goes by the stored tree, so fields without a node there are passed over and
    // stay empty in the fresh asset.
    ASSERT_TRUE(ReadSafe(fresh, partialTree, bytes.data(), bytes.size()));
    EXPECT_EQ(3u, fresh.m_NavMeshTiles.size());
    EXPECT_EQ(Bytes(asset.m_NavMeshTiles[2].m_MeshData), Bytes(fresh.m_NavMeshTiles[2].m_MeshData));
    EXPECT_EQ(4.0f, fresh.m_NavMeshParams.tileSize);
    EXPECT_TRUE(fresh.m_OffMeshLinks.empty());
    EXPECT_TRUE(fresh.m_HeightMeshes.empty());
}

TEST_F(NavMeshDataTests, InvalidHeightMeshesAndLinkAreasAreDroppedAtLoad)
{
    // Each case spoils one thing just outside its limit. The sample mesh has three vertices, so
    // index 3 is the first bad one; its one triangle makes a leaf count of 2 too many; its single
    // node leaves nothing for a skip of 5; and a fourth index breaks the groups of three.
    struct Case
    {
        const char* what;
        void (*spoil)(NavMeshData&);
    } cases[] = {
        {"index past the vertices", [](NavMeshData& a) { a.m_HeightMeshes[0].m_Indices[1] = 3; }},
        {"negative index", [](NavMeshData& a) { a.m_HeightMeshes[0].m_Indices[0] = -1; }},
        {"leaf past the triangles", [](NavMeshData& a) { a.m_HeightMeshes[0].m_Nodes[0].n = 2; }},
        {"skip past the nodes", [](NavMeshData& a) { a.m_HeightMeshes[0].m_Nodes[0].i = -5; }},
        {"indices not in threes", [](NavMeshData& a) { a.m_HeightMeshes[0].m_Indices.push_back(0); }},
        {"link area 32", [](NavMeshData& a) { a.m_OffMeshLinks[1].m_Area = 32; }},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        NavMeshData& asset = FilledAsset();
        // Copied to a local first, since appending an element of the array to itself could read it
        // after the storage has moved.
        HeightMeshData good = asset.m_HeightMeshes[0];
        // The second mesh stays good, so the expected count of 1 shows that only the spoiled one
        // is dropped.
        asset.m_HeightMeshes.push_back(good);
        c.spoil(asset);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(asset);
        NavMeshData& back = NewAsset();
        ASSERT_FALSE(ReadStreamed<false>(back, bytes).failed) << c.what;
        EXPECT_EQ(1u, s_Errors.size()) << c.what;
        // The link case is known by its place in the table, so the index has to follow if cases
        // are added or reordered.
        const bool link = c.spoil == cases[5].spoil;
        EXPECT_EQ(link ? 2u : 1u, back.m_HeightMeshes.size()) << c.what;
        EXPECT_EQ(link ? 1u : 2u, back.m_OffMeshLinks.size()) << c.what;
        EXPECT_EQ(3u, back.m_NavMeshTiles.size()) << c.what;
    }
}

TEST_F(NavMeshDataTests, CompareParamsTakesFourFieldsWithAnInclusiveTolerance)
{
    // The fourth field is 0 so that the difference to 1e-5f is exactly that value; next to a
    // larger number it would be rounded and the inclusive limit couldn't be tested.
    const NavMeshParams base = {16, 2, 0.5f, 0, 0.25f};
    struct Case
    {
        const char* what;
        NavMeshParams other;
        bool same;
    } cases[] = {
        {"equal", base, true},
        {"1e-5 apart", {16, 2, 0.5f, 1e-5f, 0.25f}, true},
        {"2e-5 apart", {16, 2, 0.5f, 2e-5f, 0.25f}, false},
        {"a NaN", {16, std::nanf(""), 0.5f, 0, 0.25f}, false},
        {"tile size", {17, 2, 0.5f, 0, 0.25f}, false},
        {"cell size alone", {16, 2, 0.5f, 0, 9}, true},
    };
    // Both argument orders are checked, which matters most for the NaN: it must count as different
    // whichever side it is on.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.same, CompareNavMeshParams(base, c.other)) << c.what;
        EXPECT_EQ(c.same, CompareNavMeshParams(c.other, base)) << c.what;
    }
}

TEST_F(NavMeshDataTests, RemappingVisitsEachTerrainOnly)
{
    NavMeshData& asset = FilledAsset();
    // Three heightmaps, of which two are default ones. The visit is counted for each record
    // although no terrain was set in it here.
    asset.m_Heightmaps.resize(3);
    struct Counter : InstanceIDRemapFunctor
    {
        int visits = 0;
        int GenerateInstanceID(int id, TransferMetaFlags) override
        {
            visits++;
            // Returning the id unchanged makes the pass a pure count that alters nothing in the
            // asset.
            return id;
        }
    } counter;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&counter);
    asset.VirtualRedirectTransfer(remap);
    // Exactly three also shows that the tiles, the height meshes and the links bring no reference
    // of their own to remap.
    EXPECT_EQ(3, counter.visits);
}
} // namespace
