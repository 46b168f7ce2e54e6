/*
 * Tests the loading of baked occlusion data, and the gate states and depth buffer that visibility
 * queries work with. The loading tests bake a two-room scene and hand it over whole, with one
 * wrong word, cut short or with random bytes, then read the verdict from the tome's status. Just a
 * tome whose status is OK goes on to be queried. The buffer and gate tests need no tome and set up
 * their own input.
 */
#include "PlatformDependent/Linux/Umbra/UmbraKit.h"

#include "Tests/PlatformDependent/Linux/Umbra/OcclusionTomeBaker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
// Loads a block; the caller frees what it gets.
struct UmbraLoadedTome
{
    // A refused block still gives a tome, whose status says why; the tests expect null for a
    // length of 0.
    explicit UmbraLoadedTome(const std::vector<uint8_t>& block)
        : tome(Umbra::TomeLoader::loadFromBuffer(block.data(), block.size()))
    {
    }
    // Freeing here covers the early exits too: a failed ASSERT that returns, or a continue in the
    // random rounds.
    ~UmbraLoadedTome() { Umbra::TomeLoader::freeTome(tome); }
    const Umbra::Tome* tome;
};

// Overwrites four bytes in the machine's byte order. The offset need not be aligned, but nothing
// checks it, so offset + 4 must not pass the block's end.
void UmbraPutWord(std::vector<uint8_t>& block, size_t offset, uint32_t value)
{
    std::memcpy(block.data() + offset, &value, 4);
}

// Walks every query a loaded tome answers, as the module would.
void UmbraQueryEverything(const Umbra::Tome& tome)
{
    for (int i = 0; i < tome.getObjectCount(); ++i)
        tome.getObjectUserID(i);
    for (int i = 0; i < tome.getGateCount(); ++i)
        tome.getGateUserID(i);
    // The extra element keeps data() from being null when a count is 0; the lists below are still
    // told the true count.
    std::vector<int> objects((size_t)tome.getObjectCount() + 1), clusters((size_t)tome.getClusterCount() + 1);
    std::vector<uint8_t> gates((size_t)tome.getGateStateSize(), 0xFF);
    Umbra::IndexList objectList(objects.data(), tome.getObjectCount());
    Umbra::IndexList clusterList(clusters.data(), tome.getClusterCount());
    // Static, so one buffer serves all rounds and enters each query with whatever the last one
    // left in it.
    static Umbra::OcclusionBuffer buffer;
    Umbra::Visibility visibility(&objectList, &buffer);
    visibility.setOutputClusters(&clusterList);
    Umbra::GateStateVector gateStates(gates.data(), (int)gates.size(), false);
    Umbra::QueryExt query(&tome);
    query.setGateStates(&gateStates);
    Umbra::CameraTransform camera;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // This point lies in room A of the baked scene, which spans x -10 to 0.
    const float eye[3] = {-5, 0, 0};
    camera.set(identity, eye);
    // The result is not looked at: altered data may give any answer, and the call is made for the
    // memory it touches.
    query.queryPortalVisibility(0, visibility, camera, 0, -1, 0, 1);
}

TEST(UmbraKitTest, BakedDataLoadsAndAnswersItsQueries)
{
    // The baked block is a temporary that is gone after this line, so the queries below run
    // without it.
    UmbraLoadedTome loaded(OcclusionTomeBaker::TwoRooms().Bake());
    ASSERT_NE(nullptr, loaded.tome);
    const Umbra::Tome& tome = *loaded.tome;
    EXPECT_EQ(Umbra::kStatusOK, tome.getStatus());
    EXPECT_EQ(2, tome.getObjectCount());
    EXPECT_EQ(2, tome.getClusterCount());
    EXPECT_EQ(1, tome.getGateCount());
    EXPECT_EQ(1, tome.getObjectUserID(1));
    EXPECT_EQ(2, tome.getGateUserID(0));
    // Valid indices are 0 and 1; one past the end answers -1.
    EXPECT_EQ(-1, tome.getObjectUserID(2));
    // A single gate needs one bit but takes a whole 4-byte word.
    EXPECT_EQ(4, tome.getGateStateSize());
    EXPECT_EQ(OcclusionTomeBaker::TwoRooms().Bake().size(), tome.getSize());
}

TEST(UmbraKitTest, EveryBadCountOffsetOrValueIsRefused)
{
    const std::vector<uint8_t> good = OcclusionTomeBaker::TwoRooms().Bake();
    struct Case
    {
        const char* what;
        size_t offset;  // word to overwrite
        uint32_t value; // its new value
        Umbra::TomeStatus status;
    };
    // A quiet NaN. Every ordered comparison with it is false, so a plain test for min > max would
    // let it through.
    const uint32_t nan = 0x7FC00000u;
    // Offsets follow the baked layout: a 64-byte header, two objects of 36 bytes, then two
    // clusters of 24. The cluster box row thus hits 64 + 72 + 12 = 148, the first cluster's
    // maximum x, and the gate row 64 + 72 + 48 = 184, the gate's first cluster index, where 7
    // exceeds the two clusters there are.
    const Case cases[] = {
        {"magic", 0, 0x12345678u, Umbra::kStatusForeignFormat},
        {"version", 4, 2, Umbra::kStatusForeignFormat},
        {"stated size", 8, (uint32_t)good.size() + 4, Umbra::kStatusCorrupt},
        {"object count", 12, 1000000u, Umbra::kStatusCorrupt},
        {"cluster count", 16, 0xFFFFFFFFu, Umbra::kStatusCorrupt},
        {"gate count", 20, 3, Umbra::kStatusCorrupt},
        {"entry count", 24, 0x40000000u, Umbra::kStatusCorrupt},
        {"objects offset", 28, 0xFFFFFFF0u, Umbra::kStatusCorrupt},
        {"unaligned clusters", 32, 65, Umbra::kStatusCorrupt},
        {"gates inside header", 36, 8, Umbra::kStatusCorrupt},
        {"object entry list", 64 + 36 + 28, 2, Umbra::kStatusCorrupt}, // object 1: first 2 + count 1 > 2
        {"object box", 64 + 4, nan, Umbra::kStatusCorrupt},
        {"cluster box", 64 + 72 + 12, 0xC2C80000u /* -100 < min */, Umbra::kStatusCorrupt},
        {"gate cluster", 64 + 72 + 48, 7, Umbra::kStatusCorrupt},
        {"entry cluster", good.size() - 4, 2, Umbra::kStatusCorrupt},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each row, so that exactly one word is wrong and the status can be put
        // down to it.
        std::vector<uint8_t> block = good;
        UmbraPutWord(block, c.offset, c.value);
        UmbraLoadedTome loaded(block);
        ASSERT_NE(nullptr, loaded.tome) << c.what;
        EXPECT_EQ(c.status, loaded.tome->getStatus()) << c.what;
    }
}

TEST(UmbraKitTest, TruncatedAndScrambledBlocksNeverReadOutside)
{
    const std::vector<uint8_t> good = OcclusionTomeBaker::TwoRooms().Bake();
    for (size_t length = 1; length < good.size(); ++length)
    {
        // Copied into a vector of just this length, so that a read past the cut leaves the
        // allocation and a sanitizer can see it.
        const std::vector<uint8_t> block(good.begin(), good.begin() + (long)length);
        UmbraLoadedTome loaded(block);
        ASSERT_NE(nullptr, loaded.tome);
        EXPECT_NE(Umbra::kStatusOK, loaded.tome->getStatus()) << length;
    }
    EXPECT_EQ(nullptr, Umbra::TomeLoader::loadFromBuffer(good.data(), 0));
    // Random bytes over a good block: whatever passes the checks must be safe to query (the
    // sanitizer builds catch any read outside).
    std::mt19937 random(88);
    // Counts the rounds that passed the checks. Were it 0 at the end, no query would have run and
    // the loop would have shown nothing about them.
    int usable = 0;
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<uint8_t> block = good;
        // One to four bytes change in each round, few enough for some blocks to stay loadable. The
        // generator's seed is fixed, so the sequence repeats from run to run.
        const int flips = 1 + (int)(random() % 4);
        for (int f = 0; f < flips; ++f)
            block[random() % block.size()] = (uint8_t)random();
        UmbraLoadedTome loaded(block);
        ASSERT_NE(nullptr, loaded.tome);
        if (loaded.tome->getStatus() != Umbra::kStatusOK)
            continue;
        ++usable;
        UmbraQueryEverything(*loaded.tome);
    }
    EXPECT_GT(usable, 0);
}

TEST(UmbraKitTest, GateStatesAreOneBitEachAndIgnoreGatesOutside)
{
    uint32_t words[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // Eight bytes hold the states of gates 0 to 63. Passing true here leaves the words cleared,
    // although they started with all bits set.
    Umbra::GateStateVector gates(words, 8, true);
    EXPECT_EQ(0u, words[0]);
    gates.setState(33, true);
    gates.setState(64, true); // outside: nothing
    gates.setState(-1, true);
    EXPECT_TRUE(gates.getState(33));
    EXPECT_FALSE(gates.getState(32));
    // Gate 33 is bit 1 of the second word (33 = 32 + 1), so that word reads 2. The two calls with
    // gates outside left no bit behind.
    EXPECT_EQ(2u, words[1]);
    gates.setState(33, false);
    EXPECT_EQ(0u, words[1]);
}

TEST(UmbraKitTest, TheBufferHidesWhatLiesBehindItsFarDepths)
{
    // Looking down -z from the origin, a perspective with w = -z.
    const float n = 0.1f, f = 100.0f;
    // Stored column by column: the -1 at index 11 makes w = -z, and x and y have scale 1, so at 5
    // units ahead the view reaches 5 units to each side.
    const float clip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    Umbra::OcclusionBuffer buffer;
    const float mn[3] = {-1, -1, -1}, mx[3] = {1, 1, 1};
    EXPECT_TRUE(buffer.isAABBVisible(mn, mx)); // no view yet: everything may be seen
    buffer.setView(clip);
    EXPECT_FALSE(buffer.isAABBVisible(mn, mx)); // a view with nothing visible
    // A room around the eye reaching 10 units ahead.
    const float roomMin[3] = {-5, -5, -10}, roomMax[3] = {5, 5, 5};
    // The room contains the eye, so part of it lies behind the view. Its far side at z = -10 sets
    // the depth limit: the box at 5 to 6 units shows, the one at 20 to 30 does not.
    buffer.addVisibleBox(roomMin, roomMax);
    const float nearMin[3] = {-0.5f, -0.5f, -6}, nearMax[3] = {0.5f, 0.5f, -5};
    const float farMin[3] = {-0.5f, -0.5f, -30}, farMax[3] = {0.5f, 0.5f, -20};
    const float behindMin[3] = {-0.5f, -0.5f, 20}, behindMax[3] = {0.5f, 0.5f, 30};
    EXPECT_TRUE(buffer.isAABBVisible(nearMin, nearMax));
    EXPECT_FALSE(buffer.isAABBVisible(farMin, farMax));
    EXPECT_FALSE(buffer.isAABBVisible(behindMin, behindMax));
    // A second buffer that sees the far box: combined, it shows.
    Umbra::OcclusionBuffer other;
    other.setView(clip);
    other.addVisibleBox(farMin, farMax);
    // Both buffers have the same view, so their depths can be compared. The merge keeps what
    // either one sees, and the far box becomes visible here too.
    buffer.combine(other);
    EXPECT_TRUE(buffer.isAABBVisible(farMin, farMax));
}
} // namespace
