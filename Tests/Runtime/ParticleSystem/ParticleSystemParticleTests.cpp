#include "Runtime/ParticleSystem/ParticleSystemParticle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A record whose every byte tells its particle and field apart.
ParticleSystemParticle Record(int n)
{
    ParticleSystemParticle p;
    const float f = (float)n;
    p.position = Vector3f(f, f + 0.1f, f + 0.2f);
    p.velocity = Vector3f(f + 1, f + 1.1f, f + 1.2f);
    p.animatedVelocity = Vector3f(f + 2, f + 2.1f, f + 2.2f);
    p.axisOfRotation = Vector3f(f + 3, f + 3.1f, f + 3.2f);
    p.rotation = f + 4;
    p.rotationalSpeed = f + 5;
    p.size = f + 6;
    p.color = ColorRGBA32((UInt8)n, (UInt8)(n + 1), (UInt8)(n + 2), (UInt8)(n + 3));
    p.randomSeed = 0xABCD0000u + (UInt32)n;
    p.lifetime = f + 7;
    p.startLifetime = f + 8;
    p.emitAccumulator[0] = f + 9;
    p.emitAccumulator[1] = f + 10;
    return p;
}

class ParticleStorageTests : public testing::Test
{
  protected:
    // A store of count particles from Record(0..count-1), with every optional array on.
    static void Fill(ParticleSystemParticles& store, int count)
    {
        store.SetUsesAxisOfRotation();
        store.SetUsesRotationalSpeed();
        store.SetUsesEmitAccumulator(2);
        store.array_resize((size_t)count);
        std::vector<ParticleSystemParticle> records;
        for (int i = 0; i < count; ++i)
            records.push_back(Record(i * 20));
        store.CopyFromArrayAOS(records.data(), count);
    }
    static bool SameBytes(const ParticleSystemParticle& a, const ParticleSystemParticle& b)
    {
        return memcmp(&a, &b, sizeof(a)) == 0;
    }
    static ParticleSystemParticle Get(const ParticleSystemParticles& store, int i)
    {
        std::vector<ParticleSystemParticle> records((size_t)i + 1);
        memset(static_cast<void*>(records.data()), 0, records.size() * sizeof(ParticleSystemParticle));
        store.CopyToArrayAOS(records.data(), i + 1);
        return records[(size_t)i];
    }
};

TEST_F(ParticleStorageTests, FourRecordsRoundTripByteExactThroughTheArrays)
{
    EXPECT_EQ(84u, ParticleSystemParticles::GetParticleSize());
    ParticleSystemParticles store;
    Fill(store, 4);
    ParticleSystemParticle out[4];
    memset(static_cast<void*>(out), 0xEE, sizeof(out));
    store.CopyToArrayAOS(out, 4);
    for (int i = 0; i < 4; ++i)
    {
        const ParticleSystemParticle in = Record(i * 20);
        EXPECT_TRUE(SameBytes(in, out[i])) << i;
    }

    // Without rotational speed the record keeps its own; a count past the store copies what exists.
    ParticleSystemParticles plain;
    plain.SetUsesAxisOfRotation();
    plain.SetUsesEmitAccumulator(2);
    plain.array_resize(2);
    ParticleSystemParticle records[3] = {Record(1), Record(2), Record(3)};
    plain.CopyFromArrayAOS(records, 3);
    ParticleSystemParticle back[3] = {Record(7), Record(7), Record(7)};
    plain.CopyToArrayAOS(back, 3);
    EXPECT_EQ(Record(7).rotationalSpeed, back[0].rotationalSpeed);
    EXPECT_EQ(Record(2).size, back[1].size);
    EXPECT_TRUE(SameBytes(Record(7), back[2]));
}

TEST_F(ParticleStorageTests, AddParticleZeroesAnimatedVelocityAndAccumulators)
{
    ParticleSystemParticles store;
    store.SetUsesEmitAccumulator(2);
    store.SetUsesAxisOfRotation();
    const ParticleSystemParticle in = Record(5);
    store.AddParticle(&in);
    ASSERT_EQ(1u, store.array_size());
    ParticleSystemParticle expected = in;
    expected.animatedVelocity = Vector3f(0, 0, 0);
    expected.emitAccumulator[0] = expected.emitAccumulator[1] = 0.0f;
    ParticleSystemParticle out = Record(9);
    store.CopyToArrayAOS(&out, 1);
    expected.rotationalSpeed = out.rotationalSpeed; // absent: the record's own stays
    EXPECT_TRUE(SameBytes(expected, out));
}

TEST_F(ParticleStorageTests, SwitchingOptionalArraysOnGivesLiveParticlesTheirValues)
{
    ParticleSystemParticles store;
    for (int i = 0; i < 3; ++i)
    {
        const ParticleSystemParticle p = Record(i);
        store.AddParticle(&p);
    }
    EXPECT_TRUE(store.axisOfRotation.empty());
    store.SetUsesAxisOfRotation();
    ASSERT_EQ(3u, store.axisOfRotation.size());
    store.axisOfRotation[1] = Vector3f(5, 5, 5);
    store.SetUsesAxisOfRotation();
    for (const Vector3f& axis : store.axisOfRotation)
        EXPECT_EQ(Vector3f(0, 1, 0), axis);

    store.SetUsesRotationalSpeed();
    store.rotationalSpeed[2] = 3.0f;
    store.SetUsesRotationalSpeed();
    EXPECT_EQ(0.0f, store.rotationalSpeed[2]);

    // Two accumulators, then one: the second stops being kept and is zero-filled when it returns.
    store.SetUsesEmitAccumulator(2);
    store.emitAccumulator[0][0] = store.emitAccumulator[1][0] = 4.0f;
    store.SetUsesEmitAccumulator(1);
    EXPECT_EQ(1, store.numEmitAccumulators);
    store.array_resize(4);
    EXPECT_EQ(4u, store.emitAccumulator[0].size());
    EXPECT_EQ(3u, store.emitAccumulator[1].size());
    store.SetUsesEmitAccumulator(2);
    EXPECT_EQ(4.0f, store.emitAccumulator[0][0]);
    ASSERT_EQ(4u, store.emitAccumulator[1].size());
    for (float value : store.emitAccumulator[1])
        EXPECT_EQ(0.0f, value);
    // Growth is to the exact count.
    EXPECT_EQ(4u, store.position.capacity());
    EXPECT_EQ(4u, store.rotationalSpeed.capacity());
}

TEST_F(ParticleStorageTests, SwapAssignAndRemovalByTheLastParticle)
{
    ParticleSystemParticles store;
    Fill(store, 3);
    store.element_swap(0, 2);
    EXPECT_TRUE(SameBytes(Record(40), Get(store, 0)));
    EXPECT_TRUE(SameBytes(Record(0), Get(store, 2)));
    // Removal: the last particle over the dead one, then one fewer.
    store.element_assign(0, 2);
    store.array_resize(2);
    EXPECT_TRUE(SameBytes(Record(0), Get(store, 0)));
    EXPECT_TRUE(SameBytes(Record(20), Get(store, 1)));

    ParticleSystemParticles copy;
    copy.SetUsesAxisOfRotation();
    copy.SetUsesRotationalSpeed();
    copy.SetUsesEmitAccumulator(2);
    copy.array_assign(store);
    EXPECT_EQ(2u, copy.array_size());
    EXPECT_TRUE(SameBytes(Get(store, 1), Get(copy, 1)));
    EXPECT_TRUE(copy.position.owns_data());
}

TEST_F(ParticleStorageTests, ExternalBlockLaysTheArraysOutInOrder)
{
    ParticleSystemParticles store;
    store.SetUsesAxisOfRotation();
    store.SetUsesRotationalSpeed();
    store.SetUsesEmitAccumulator(2);
    std::vector<UInt8> block(3 * ParticleSystemParticles::GetParticleSize());
    store.array_assign_external(block.data(), 3);
    struct Case
    {
        const void* data;
        size_t offset; // bytes from the block's start
    };
    const Case cases[] = {
        {store.position.data(), 0},
        {store.velocity.data(), 36},
        {store.animatedVelocity.data(), 72},
        {store.rotation.data(), 108},
        {store.rotationalSpeed.data(), 120},
        {store.size.data(), 132},
        {store.color.data(), 144},
        {store.randomSeed.data(), 156},
        {store.lifetime.data(), 168},
        {store.startLifetime.data(), 180},
        {store.axisOfRotation.data(), 192},
        {store.emitAccumulator[0].data(), 228},
        {store.emitAccumulator[1].data(), 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ((const void*)(block.data() + c.offset), c.data) << c.offset;
    EXPECT_EQ(3u, store.array_size());
    EXPECT_FALSE(store.lifetime.owns_data());

    // Merging two stores into the block at increasing offsets.
    ParticleSystemParticles first, second;
    Fill(first, 1);
    Fill(second, 2);
    store.array_merge_preallocated(first, 0, true, true);
    store.array_merge_preallocated(second, 1, true, true);
    EXPECT_TRUE(SameBytes(Get(first, 0), Get(store, 0)));
    EXPECT_TRUE(SameBytes(Get(second, 1), Get(store, 2)));
    // An empty source changes nothing; without the axis flag the axes stay.
    store.axisOfRotation[1] = Vector3f(9, 9, 9);
    store.array_merge_preallocated(ParticleSystemParticles(), 0, true, true);
    store.array_merge_preallocated(second, 1, false, true);
    EXPECT_EQ(Vector3f(9, 9, 9), store.axisOfRotation[1]);
    EXPECT_TRUE(SameBytes(Get(first, 0), Get(store, 0)));

    // A block of none leaves every array empty and external; growing moves into owned memory.
    store.array_assign_external(block.data(), 0);
    EXPECT_EQ(0u, store.array_size());
    EXPECT_FALSE(store.emitAccumulator[1].owns_data());
    store.array_resize(5);
    EXPECT_TRUE(store.position.owns_data());
    EXPECT_TRUE(store.emitAccumulator[1].owns_data());
    EXPECT_EQ(5u, store.axisOfRotation.size());
}

TEST_F(ParticleStorageTests, MergingFromAStoreWithoutOptionalArraysReadsNothingPastThem)
{
    ParticleSystemParticles target;
    Fill(target, 3);
    ParticleSystemParticles bare;
    const ParticleSystemParticle p = Record(60);
    bare.AddParticle(&p);
    bare.AddParticle(&p);
    target.array_merge_preallocated(bare, 1, true, true);
    EXPECT_EQ(0.0f, target.rotationalSpeed[1]);
    EXPECT_EQ(0.0f, target.emitAccumulator[1][2]);
    EXPECT_EQ(Record(20).axisOfRotation, target.axisOfRotation[1]);
    EXPECT_EQ(Record(60).size, target.size[2]);
}

TEST_F(ParticleStorageTests, CollisionEventsAreDoubleBufferedAndClearedWhenSwitchedOff)
{
    ParticleSystemParticles store;
    store.SetUsesCollisionEvents(true);
    EXPECT_TRUE(store.GetUsesCollisionEvents());
    CollisionEvents& events = store.collisionEvents;
    events.AddEvent(ParticleCollisionEvent(Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(4, 5, 6), 7, 8));
    EXPECT_EQ(0, events.GetCollisionEventCount());
    events.SwapCollisionEventArrays();
    ASSERT_EQ(1, events.GetCollisionEventCount());
    EXPECT_EQ(8, events.GetCollisionEventScriptArray()[0].bodyInstanceID);
    EXPECT_TRUE(events.GetCollisionEventThreadArray().empty());

    events.AddEvent(ParticleCollisionEvent());
    store.SetUsesCollisionEvents(false);
    EXPECT_EQ(0, events.GetCollisionEventCount());
    EXPECT_EQ(0u, events.GetCollisionEventThreadArray().capacity());
    events.AddEvent(ParticleCollisionEvent());
    store.SetUsesCollisionEvents(false); // no change: nothing happens
    EXPECT_EQ(1u, events.GetCollisionEventThreadArray().size());
}

TEST_F(ParticleStorageTests, LerpAndTempDataSwap)
{
    ParticleSystemParticles a, b, out;
    Fill(a, 2);
    Fill(b, 3);
    out.SetUsesRotationalSpeed();
    ParticleSystemParticles::array_lerp(out, a, b, 0.25f);
    ASSERT_EQ(2u, out.array_size());
    EXPECT_FLOAT_EQ(Record(20).lifetime * 0.75f + Record(20).lifetime * 0.25f, out.lifetime[1]);
    EXPECT_FLOAT_EQ(Record(0).rotationalSpeed, out.rotationalSpeed[0]);

    ColorRGBA32 colors[2] = {ColorRGBA32(1, 1, 1, 1), ColorRGBA32(2, 2, 2, 2)};
    float sizes[2] = {1, 2};
    ParticleSystemParticlesTempData temp;
    EXPECT_EQ(nullptr, temp.sheetIndex);
    temp.color = colors;
    temp.size = sizes;
    temp.element_swap(0, 1);
    EXPECT_EQ(2, colors[0].r);
    EXPECT_EQ(1.0f, sizes[1]);
}
} // namespace
