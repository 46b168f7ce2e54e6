/*
 * Checks the parts a triangle stripper works with: face adjacency, a radix sort that yields ranks,
 * and a growing byte store. Adjacency is computed from an index list, and a list it rejects also
 * makes the striper's Init and Compute fail. The sorter keeps its ranks between calls, so one
 * sort's result can be the starting order of the next. The byte store adds blocks as it fills and
 * joins them when collapsed.
 */
#include "External/Tristripper/OrvexAdjacency.h"
#include "External/Tristripper/OrvexCustomArray.h"
#include "External/Tristripper/OrvexRevisitedRadix.h"
#include "External/Tristripper/Striper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<UInt32> TristripperRanks(const RadixSorter& sorter, UInt32 count)
{
    return std::vector<UInt32>(sorter.GetRanks(), sorter.GetRanks() + count);
}

TEST(TristripperTest, AdjacencyLinksNameTheNeighbourAndItsEdge)
{
    const UInt32 indices[6] = {0, 1, 2, 2, 1, 3};
    Orvex::Adjacencies adjacency(nullptr, indices, 2);
    ASSERT_NE(nullptr, adjacency.m_Faces);
    // A link holds the neighbour's face in its low bits and the neighbour's edge in the top two.
    // Edge 2 of face 0 meets edge 0 of face 1, giving 1; the way back is face 0, edge 2, so 2 <<
    // 30 = 0x80000000.
    EXPECT_EQ(0x00000001u, adjacency.m_Faces[0].aTri[2]);
    EXPECT_EQ(0x80000000u, adjacency.m_Faces[1].aTri[0]);
    for (UInt32 link : {adjacency.m_Faces[0].aTri[0], adjacency.m_Faces[0].aTri[1],
                        adjacency.m_Faces[1].aTri[1], adjacency.m_Faces[1].aTri[2]})
        EXPECT_EQ(0xFFFFFFFFu, link);
    EXPECT_EQ(nullptr, adjacency.m_Edges); // freed once the links exist
    EXPECT_EQ(2u, adjacency.m_Faces[0].OppositeVertex(1, 0));
    EXPECT_EQ(0xFFFFFFFFu, adjacency.m_Faces[0].OppositeVertex(0, 3));
    // The winding 0, 1, 2 closes from 2 to 0, so the edge is found in that direction only.
    EXPECT_EQ(1, adjacency.m_Faces[0].FindEdgeDirectional(2, 0, false));
    EXPECT_EQ(0xFF, adjacency.m_Faces[0].FindEdgeDirectional(0, 2, false));

    // All three triangles use edge 0-1, and a link has room for one neighbour.
    const UInt32 fan[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    Orvex::Adjacencies nonManifold;
    EXPECT_FALSE(nonManifold.Init(nullptr, fan, 3));
    STRIPERCREATE create;
    create.faceCount = 3;
    create.indices32 = fan;
    Striper striper;
    EXPECT_FALSE(striper.Init(create));
    STRIPERRESULT result;
    EXPECT_FALSE(striper.Compute(result));
}

TEST(TristripperTest, RadixRanksAreStableAndSignedOrUnsigned)
{
    const SInt32 keys[4] = {3, -1, 2, -5};
    RadixSorter signedSorter;
    signedSorter.Sort(reinterpret_cast<const UInt32*>(keys), 4, true);
    // Ranks are key indices in ascending key order: -5, -1, 2, 3 sit at 3, 1, 2, 0.
    EXPECT_EQ((std::vector<UInt32>{3, 1, 2, 0}), TristripperRanks(signedSorter, 4));
    RadixSorter unsignedSorter;
    unsignedSorter.Sort(reinterpret_cast<const UInt32*>(keys), 4, false);
    // As unsigned values -5 is 0xFFFFFFFB and -1 is 0xFFFFFFFF, so both come after 2 and 3.
    EXPECT_EQ((std::vector<UInt32>{2, 0, 3, 1}), TristripperRanks(unsignedSorter, 4));

    // Equal keys keep the previous sort's order.
    const UInt32 first[4] = {4, 3, 2, 1};
    const UInt32 equal[4] = {7, 7, 7, 7};
    RadixSorter sorter;
    sorter.Sort(first, 4, false).Sort(equal, 4, false);
    EXPECT_EQ((std::vector<UInt32>{3, 2, 1, 0}), TristripperRanks(sorter, 4));
    // Fewer keys than the last sort start from their own indices, never from ranks beyond them.
    const UInt32 two[2] = {9, 8};
    sorter.Sort(two, 2, false);
    // The kept ranks 3 and 2 would index past these two keys.
    EXPECT_EQ((std::vector<UInt32>{1, 0}), TristripperRanks(sorter, 2));

    const float floats[5] = {1.5f, -2.0f, 0.0f, -0.5f, 3.0f};
    RadixSorter floatSorter;
    floatSorter.Sort(floats, 5);
    EXPECT_EQ((std::vector<UInt32>{1, 3, 2, 0, 4}), TristripperRanks(floatSorter, 5));
    // The bit patterns of negative floats grow with magnitude, so their order has to be reversed,
    // here with no positive key present.
    const float negatives[3] = {-1.0f, -3.0f, -2.0f};
    RadixSorter negativeSorter;
    negativeSorter.Sort(negatives, 3);
    EXPECT_EQ((std::vector<UInt32>{1, 2, 0}), TristripperRanks(negativeSorter, 3));
}

TEST(TristripperTest, CustomArrayGrowsByDoublingBlocksAndCollapsesInOrder)
{
    CustomArray array(4096);
    for (UInt32 v = 0; v < 1025; ++v)
        array.StoreU32(v);
    const CustomArray::CustomCell* block = array.GetFirstBlock();
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(4096u, block->capacity);
    // 1024 values of 4 bytes fill the first 4096 bytes; the 1025th opens a block twice as large,
    // and the offset counts both, 4096 + 4.
    ASSERT_NE(nullptr, block->next);
    EXPECT_EQ(8192u, block->next->capacity);
    EXPECT_EQ(4u, block->next->size);
    EXPECT_EQ(4100u, array.GetOffset());
    const UInt32* all = static_cast<const UInt32*>(array.Collapse());
    ASSERT_NE(nullptr, all);
    // These two values sat on either side of the block border and are now adjacent.
    EXPECT_EQ(1023u, all[1023]);
    EXPECT_EQ(1024u, all[1024]);
    CustomArray empty(16);
    EXPECT_EQ(nullptr, empty.Collapse());
}
} // namespace
