/*
 * Exercises the velocity sampler on its own, with no crowd or mesh. A test resets a query around
 * an agent at the origin, adds circles, walls, capsules or boxes, and then either lets the query
 * choose a velocity or prepares it and scores single candidates, where a lower score is better.
 * The sampler returns how many candidates it scored, which the tests use to tell a real search
 * from an early way out.
 */
#include "Runtime/NavMesh/Crowd/DetourObstacleAvoidance.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
// The four weights are the same throughout; the entries differ in the last three numbers, the
// directions, rings and depth of the sample pattern. Entries 0 and 4 are equal.
const dtObstacleAvoidanceParams kPresets[5] = {
    {0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3}, {0.7f, 0.2f, 0.1f, 2.0f, 5, 2, 1}, {0.7f, 0.2f, 0.1f, 2.0f, 5, 2, 2},
    {0.7f, 0.2f, 0.1f, 2.0f, 7, 2, 3}, {0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3},
};
const float kZero[3] = {0, 0, 0};

struct Avoidance
{
    Avoidance()
    {
        q = dtAllocObstacleAvoidanceQuery();
        EXPECT_NE(nullptr, q);
        // The agent has radius 0.5 and height 2. This has to come before anything is added,
        // because the radius goes into each shape as it is added and the height decides which
        // boxes count.
        q->reset(kZero, 0.5f, 2.0f);
    }
    ~Avoidance() { dtFreeObstacleAvoidanceQuery(q); }
    dtObstacleAvoidanceQuery* operator->() { return q; }
    dtObstacleAvoidanceQuery* q;
};

TEST(ObstacleAvoidanceTests, NothingToAvoidKeepsTheDesiredVelocity)
{
    Avoidance a;
    const float dvel[3] = {1, 0.25f, 2};
    float nvel[3];
    // Zero candidates scored means the desired velocity was passed through, including its y part,
    // which a search would not give.
    EXPECT_EQ(0, a->sampleVelocityAdaptive(kZero, dvel, 0.5f, 2, 3, nvel, 2, &kPresets[4], nullptr));
    EXPECT_EQ(1, nvel[0]);
    EXPECT_EQ(0.25f, nvel[1]);
    EXPECT_EQ(2, nvel[2]);
    // A vanishing horizon ignores what is there.
    const float far[3] = {10, 0, 10};
    a->addCircle(far, 0.5f, 0.5f, kZero, kZero);
    EXPECT_EQ(0, a->sampleVelocityAdaptive(kZero, dvel, 0.5f, 2, 3, nvel, 0.000001f, &kPresets[4], nullptr));
    EXPECT_EQ(0.25f, nvel[1]);
    // A standing agent stays.
    EXPECT_EQ(0, a->sampleVelocityAdaptive(kZero, dvel, 0.5f, 2, 0, nvel, 2, &kPresets[4], nullptr));
    EXPECT_EQ(0, nvel[0]);
    EXPECT_EQ(0, nvel[1]);
}

TEST(ObstacleAvoidanceTests, EntriesStopAt104)
{
    Avoidance a, capsules;
    const float ext[3] = {0.5f, 1, 0.5f};
    const float alongX[3] = {1, 0, 0};
    // One more than fits. The extra entry is dropped and the earlier ones stay, so the last circle
    // is the one at x = 103.
    for (int i = 0; i < 105; ++i)
    {
        const float p[3] = {(float)i, 0, 5};
        a->addCircle(p, 0.25f, 0.5f, kZero, kZero);
        const float s[3] = {(float)i, 0, 1}, e[3] = {(float)i + 1, 0, 1};
        a->addBoundarySegment(s, e);
        capsules->addCapsule(p, ext, alongX, kZero);
    }
    EXPECT_EQ(104, a->getCircleCount());
    EXPECT_EQ(104, a->getWallCount());
    // Boundary walls and the segments of capsules and boxes are kept in separate lists, each with
    // its own limit.
    EXPECT_EQ(0, a->getSegmentCount());
    EXPECT_EQ(0.75f, a->getCircle(0).rad); // the agent's radius added
    EXPECT_EQ(103, a->getCircle(103).p[0]);
    EXPECT_EQ(0.5f, a->getWall(0).weight);
    EXPECT_EQ(104, capsules->getSegmentCount());
    // The circles are full after 52 capsules, while segments are still accepted up to 104. The
    // later capsules are therefore present without their round ends.
    EXPECT_EQ(104, capsules->getCircleCount()); // two ends per capsule, the later ones dropped
    EXPECT_EQ(1.0f, capsules->getSegment(0).rad); // capsule radius plus the agent's
    // The half height 1 includes the cap of radius 0.5, so the segment starts 0.5 before the
    // centre.
    EXPECT_EQ(103, capsules->getSegment(103).p[0] + 0.5f);
}

TEST(ObstacleAvoidanceTests, WallsFacingAndTouching)
{
    struct Case
    {
        float s[3], e[3];
        bool added;
        bool touch;
    };
    // The order of the two ends decides which side a wall faces. One that faces away is left out
    // unless it is within 0.05 of the agent.
    const Case cases[] = {
        {{-1, 0, 1}, {1, 0, 1}, true, false},      // facing the centre
        {{1, 0, 1}, {-1, 0, 1}, false, false},     // its back to the centre
        {{1, 0, 0.04f}, {-1, 0, 0.04f}, true, true}, // back-facing but within 0.05
        {{-1, 0, 0.04f}, {1, 0, 0.04f}, true, true},
    };
    for (const Case& c : cases)
    {
        Avoidance a;
        a->addBoundarySegment(c.s, c.e);
        ASSERT_EQ(c.added ? 1 : 0, a->getWallCount()) << c.s[0] << " " << c.s[2];
        if (c.added)
        {
            EXPECT_EQ(c.touch ? 1 : 0, a->getWall(0).touch) << c.s[0] << " " << c.s[2];
        }
    }

    // A candidate into a touching wall scores the full impact penalty; away from it none.
    Avoidance a;
    const float s[3] = {-1, 0, 0.04f}, e[3] = {1, 0, 0.04f};
    a->addBoundarySegment(s, e);
    // With both velocity weights at 0 the score is the time to impact alone: 2 / (time / horizon +
    // 0.1).
    const dtObstacleAvoidanceParams impactOnly = {0.7f, 0, 0, 2.0f, 7, 3, 3};
    a->prepare(2.0f, 1.0f, &impactOnly);
    const float pos[2] = {0, 0}, vel[2] = {0, 0};
    const float into[2] = {0, 1}, away[2] = {0, -1};
    // Impact at time 0 gives 2 / 0.1 = 20. Without an impact the time is the whole horizon, giving
    // 2 / 1.1, about 1.82, the least this term can be.
    EXPECT_FLOAT_EQ(2.0f / 0.1f, a->processSample(into, pos, vel, vel));
    EXPECT_FLOAT_EQ(2.0f / 1.1f, a->processSample(away, pos, vel, vel));

    // A far wall ahead: its time doubled. At speed 1 it is reached at 0.5 s -> 1.0 of a 2 s horizon.
    Avoidance b;
    const float fs[3] = {-1, 0, 0.5f}, fe[3] = {1, 0, 0.5f};
    b->addBoundarySegment(fs, fe);
    b->prepare(2.0f, 1.0f, &impactOnly);
    // A time of 1 on a horizon of 2 gives 2 / 0.6, about 3.33.
    EXPECT_FLOAT_EQ(2.0f / (1.0f / 2.0f + 0.1f), b->processSample(into, pos, vel, vel));
}

TEST(ObstacleAvoidanceTests, SamplePatternsAndTheirCentre)
{
    const float behind[3] = {-3, 0, 0};
    struct Case
    {
        int preset;
        float dvel[3];
        float vmax;
        int scored;
    };
    // Scored candidates are (directions * rings + 1 for the centre) * depth: 5 * 2 + 1 = 11, (7 *
    // 3 + 1) * 3 = 66 and (7 * 2 + 1) * 3 = 45.
    const Case cases[] = {
        {1, {0, 0, 0}, 2, 11},
        {4, {0, 0, 0}, 2, 66},
        {3, {0, 0, 0}, 2, 45},
        {1, {5, 0, 0}, 1, 1}, // the raw desired velocity is scored although it is too fast
    };
    for (const Case& c : cases)
    {
        Avoidance a;
        // Something has to be present or the sampler returns early with nothing scored. Behind the
        // agent it does not affect the outcome.
        a->addCircle(behind, 0.5f, 0.5f, kZero, kZero);
        float nvel[3] = {9, 9, 9};
        EXPECT_EQ(c.scored, a->sampleVelocityAdaptive(kZero, c.dvel, 0.5f, 2, c.vmax, nvel, 2, &kPresets[c.preset],
                                                      nullptr))
            << c.preset;
        EXPECT_EQ(0, nvel[1]);
        if (c.dvel[0] == 0)
        {
            // Nothing in the way: stand.
            EXPECT_NEAR(0, nvel[0], 1e-6f) << c.preset;
            EXPECT_NEAR(0, nvel[2], 1e-6f) << c.preset;
        }
        else
        {
            // The result is not cut down to the maximum speed: 5 comes back although vmax is 1.
            EXPECT_EQ(c.dvel[0], nvel[0]);
        }
    }

    // Depth 0: the biased centre, nothing scored.
    Avoidance a;
    a->addCircle(behind, 0.5f, 0.5f, kZero, kZero);
    const dtObstacleAvoidanceParams flat = {0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 0};
    const float dvel[3] = {1, 0, 2};
    float nvel[3];
    EXPECT_EQ(0, a->sampleVelocityAdaptive(kZero, dvel, 0.5f, 2, 3, nvel, 2, &flat, nullptr));
    // The centre is 0.7 of the desired velocity plus 0.04 of its perpendicular (2, -1), which
    // moves it slightly to one side: 0.7 + 0.08 = 0.78 and 1.4 - 0.04 = 1.36.
    EXPECT_FLOAT_EQ(0.7f * 1 + 0.04f * 2, nvel[0]);
    EXPECT_FLOAT_EQ(0.7f * 2 - 0.04f * 1, nvel[2]);
}

TEST(ObstacleAvoidanceTests, SteersAroundWhatIsAhead)
{
    Avoidance a;
    const float ahead[3] = {2, 0, 0};
    a->addCircle(ahead, 0.5f, 1.0f, kZero, kZero);
    const float dvel[3] = {1, 0, 0};
    float nvel[3];
    EXPECT_GT(a->sampleVelocityAdaptive(dvel, dvel, 0.5f, 2, 1, nvel, 2, &kPresets[4], nullptr), 0);
    // Off the straight line and scored better than the desired velocity, still forward.
    EXPECT_GT(fabsf(nvel[2]), 0.01f);
    EXPECT_GT(nvel[0], 0);
    const float pos[2] = {0, 0}, v2[2] = {1, 0}, n2[2] = {nvel[0], nvel[2]};
    // No prepare is called here; the scores rely on what the sampling just before has set up, so
    // the order matters.
    EXPECT_LT(a->processSample(n2, pos, v2, v2), a->processSample(v2, pos, v2, v2));

    // A box ahead: only the side facing the agent and its two ends.
    Avoidance b;
    const float centre[3] = {3, 0, 0}, ext[3] = {1, 1, 1};
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    b->addBox(centre, ext, x, y, z, kZero);
    ASSERT_EQ(1, b->getSegmentCount());
    // The near face is at x = 3 - 1 = 2 and runs from z = -1 to 1. Points in the query are
    // two-dimensional, so index 1 is z.
    EXPECT_FLOAT_EQ(2, b->getSegment(0).p[0]);
    EXPECT_FLOAT_EQ(-1, b->getSegment(0).p[1]);
    EXPECT_FLOAT_EQ(1, b->getSegment(0).q[1]);
    EXPECT_EQ(0.5f, b->getSegment(0).rad);
    ASSERT_EQ(2, b->getCircleCount());
    EXPECT_EQ(0.5f, b->getCircle(0).rad);
    EXPECT_GT(b->sampleVelocityAdaptive(dvel, dvel, 0.5f, 2, 1, nvel, 2, &kPresets[4], nullptr), 0);
    EXPECT_GT(fabsf(nvel[2]), 0.1f);
    // A box above the agent's head adds nothing.
    Avoidance c;
    // The box spans y from 4 to 6, and the agent ends at 2.
    const float high[3] = {3, 5, 0};
    c->addBox(high, ext, x, y, z, kZero);
    EXPECT_EQ(0, c->getSegmentCount());
    EXPECT_EQ(0, c->getCircleCount());
}
} // namespace
