#include "Runtime/Utilities/UniqueIDGenerator.h"

#include <gtest/gtest.h>

TEST(UniqueIDGenerator, FirstIDAndReuseAfterDestroy)
{
    UniqueIDGenerator gen(kMemDefault);
    EXPECT_FALSE(gen.Exists(0));
    EXPECT_FALSE(gen.Exists(0x01000005)); // beyond the table
    UniqueSmallID first = gen.CreateID();
    EXPECT_EQ(0x01000001u, first);
    EXPECT_TRUE(gen.Exists(first));
    gen.DestroyID(first);
    EXPECT_FALSE(gen.Exists(first));
    EXPECT_EQ(0x02000001u, gen.CreateID());
    gen.Cleanup();
}

TEST(UniqueIDGenerator, DestroyedMiddleIndexComesBackWithNewVersion)
{
    UniqueIDGenerator gen(kMemDefault);
    UniqueSmallID a = gen.CreateID(), b = gen.CreateID(), c = gen.CreateID();
    EXPECT_EQ(0x01000001u, a);
    EXPECT_EQ(0x01000002u, b);
    EXPECT_EQ(0x01000003u, c);
    gen.DestroyID(b);
    UniqueSmallID again = gen.CreateID();
    EXPECT_EQ(0x02000002u, again);
    EXPECT_FALSE(gen.Exists(b));
    EXPECT_TRUE(gen.Exists(again));
    EXPECT_EQ(0x01000004u, gen.CreateID()); // the free stack is empty again: a new entry
    gen.Cleanup();
}

TEST(UniqueIDGenerator, DestroyAllIndicesRecyclesHighestFirst)
{
    UniqueIDGenerator gen(kMemDefault);
    UniqueSmallID ids[3];
    for (UniqueSmallID& id : ids)
        id = gen.CreateID();
    gen.DestroyID(ids[1]);
    gen.CreateID(); // index 2 at version 2
    gen.DestroyAllIndices();
    for (UniqueSmallID id : ids)
        EXPECT_FALSE(gen.Exists(id));
    EXPECT_EQ(0x02000003u, gen.CreateID());
    EXPECT_EQ(0x03000002u, gen.CreateID());
    EXPECT_EQ(0x02000001u, gen.CreateID());
    EXPECT_EQ(0x01000004u, gen.CreateID());
    gen.Cleanup();
}

TEST(UniqueIDGenerator, PureIndicesAndVersionWrap)
{
    UniqueIDGenerator gen(kMemDefault);
    EXPECT_EQ(1u, gen.CreatePureIndex());
    gen.DestroyPureIndex(1);
    UniqueSmallID id = 0;
    for (int i = 0; i < 255; ++i) // versions 2 .. 256 (wrapping to 0)
    {
        id = gen.CreateID();
        gen.DestroyID(id);
    }
    EXPECT_EQ(0x00000001u, id);
    EXPECT_EQ(0x01000001u, gen.CreateID());
    gen.Cleanup();
    EXPECT_FALSE(gen.Exists(0x01000001u));
}
