#include "RakNet/Sources/Rand.h"
#include "RakNet/Sources/RakSleep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <sstream>

namespace
{
// The library twister loaded with the seeding rule's state (position at the end, so its next draw
// regenerates the block, as ours does).
std::mt19937 ReferenceFor(uint32_t seed)
{
    std::ostringstream text;
    uint32_t x = seed | 1u;
    for (int i = 0; i < 624; ++i)
    {
        text << x << ' ';
        x *= 69069u;
    }
    std::mt19937 reference;
    std::istringstream in(text.str());
    in >> reference;
    return reference;
}
} // namespace

TEST(TransportRandomTests, TheSequenceIsMT19937FromTheSeedingRule)
{
    for (uint32_t seed : {1u, 4u, 5u, 123456789u})
    {
        std::mt19937 reference = ReferenceFor(seed);
        RakNet::RakNetRandom random;
        random.SeedMT(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(random.RandomMT(), reference()) << seed << " draw " << i;
    }
    // 4 and 5 differ only in the lowest bit: one sequence.
    RakNet::RakNetRandom four;
    RakNet::RakNetRandom five;
    four.SeedMT(4);
    five.SeedMT(5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(four.RandomMT(), five.RandomMT());

    // Shared and object generators run apart.
    seedMT(1);
    RakNet::RakNetRandom object;
    object.SeedMT(1);
    const uint32_t sharedFirst = randomMT();
    EXPECT_EQ(object.RandomMT(), sharedFirst);
    EXPECT_NE(object.RandomMT(), sharedFirst);

    // An unseeded object is seeded with the fixed default seed, as the shared one would be.
    RakNet::RakNetRandom unseeded;
    RakNet::RakNetRandom defaulted;
    defaulted.SeedMT(4357);
    EXPECT_EQ(unseeded.RandomMT(), defaulted.RandomMT());
    const float f = object.FrandomMT();
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
}

TEST(TransportRandomTests, FillingAlwaysDrawsOneNumberMore)
{
    RakNet::RakNetRandom a;
    RakNet::RakNetRandom b;
    a.SeedMT(9);
    b.SeedMT(9);
    unsigned char six[6] = {};
    a.FillBufferMT(six, 6);
    const uint32_t first = b.RandomMT();
    const uint32_t second = b.RandomMT();
    EXPECT_EQ(memcmp(six, &first, 4), 0);
    EXPECT_EQ(memcmp(six + 4, &second, 2), 0);
    unsigned char four[4];
    a.FillBufferMT(four, 4);
    const uint32_t third = b.RandomMT();
    b.RandomMT();
    EXPECT_EQ(memcmp(four, &third, 4), 0);
    a.FillBufferMT(nullptr, 0);
    b.RandomMT();
    EXPECT_EQ(a.RandomMT(), b.RandomMT());

    // Sleeps are bounded below by their time; 0 returns at once.
    const auto start = std::chrono::steady_clock::now();
    RakSleep(0);
    RakSleep(20);
    const double waited =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 20.0);
}
