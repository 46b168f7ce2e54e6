/*
 * Checks which shape pairs collide, first by calling the simulation filter shader with hand-built
 * filter words, then by letting a sphere fall in the fixture's scene. A shape's words carry its
 * layer, its collider's address and its kind bits, and the shader turns two such sets into a
 * result and pair flags. Ignore rules live in two places, by layer in the manager and by collider
 * in each collider's own set. The scene tests also count filtering resets, since a rule changed
 * between steps must reach pairs the scene already knows.
 */
#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace physx;

namespace
{
using CollisionFilteringTests = PhysicsTest;

const char* kLayerMessage = "layer numbers must be between 0 and 31";

TEST_F(CollisionFilteringTests, TheShaderDecidesSuppressionPairFlagsAndContinuousContacts)
{
    enum
    {
        S = 1,      // word2: static actor
        D = 2,      // dynamic actor
        C = 1 << 2, // continuous
        CD = 3 << 2, // continuous dynamic
        OFF = 1 << 4,
        T = PxFilterObjectFlag::eTRIGGER,
        SOLVE = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT, // 0x401
        TOUCH = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST,   // 0x14
        CCD = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT,        // 0x801
        SUPPRESS = PxFilterFlag::eSUPPRESS,
    };
    struct Case
    {
        const char* name;
        PxFilterObjectAttributes attributes0, attributes1;
        // Word 0 holds the layer in its low bits and the requested report flags from bit 8 up:
        // 0x21C00 | 1 is layer 1 with flags 0x21C.
        PxU32 word0a, word2a, word0b, word2b; // filter words 0 and 2 of each shape
        PxFilterFlags result;
        PxPairFlags flags; // left as they were (0xBEEF) when suppressed
        int layerErrors;
    };
    // The second row shows that the report flags of both shapes are joined: 0x21C and 0x214 give
    // 0x21C, and with SOLVE (0x401) the pair gets 0x61D. Continuous contacts need C against a
    // static shape but both bits of CD against a dynamic one. Two bad layers in one call still log
    // a single message.
    const Case cases[] = {
        {"two bodies", 0, 0, 3, D, 3, D, 0, SOLVE, 0},
        {"report flags of both", 0, 0, 0x21C00 | 1, D, 0x21400 | 2, S, 0, (PxPairFlags)(0x21C | SOLVE), 0},
        {"collisions off, first", 0, 0, 0, D | OFF, 0, S, SUPPRESS, 0xBEEF, 0},
        {"collisions off, second", 0, 0, 0, D, 0, S | OFF, SUPPRESS, 0xBEEF, 0},
        {"trigger", T, 0, 0x21400, S, 0, D, 0, (PxPairFlags)(0x214 | TOUCH), 0},
        {"trigger second", 0, T, 0, D, 0, D, 0, TOUCH, 0},
        {"continuous against static", 0, 0, 0, D | C, 0, S, 0, SOLVE | CCD, 0},
        {"continuous against dynamic", 0, 0, 0, D | C, 0, D, 0, SOLVE, 0},
        {"continuous dynamic against dynamic", 0, 0, 0, D, 0, D | CD, 0, SOLVE | CCD, 0},
        {"continuous trigger against static", T, 0, 0, D | C, 0, S, 0, TOUCH | CCD, 0},
        {"layer 40 collides and says so", 0, 0, 40, D, 0, S, 0, SOLVE, 1},
        {"both layers out of range", 0, 0, 200, D, 33, S, 0, SOLVE, 1},
    };
    for (const Case& c : cases)
    {
        s_Logs.clear();
        // Set anew for each case, so a suppressed pair shows the marker and not the flags of the
        // case before.
        PxPairFlags flags = 0xBEEF;
        // Words 1 and 3 are zero, a null collider address, so no collider's ignore set takes part
        // here.
        const PxFilterFlags result = PhysicsManager::_SimulationFilterShader(
            c.attributes0, PxFilterData(c.word0a, 0, c.word2a, 0), c.attributes1, PxFilterData(c.word0b, 0, c.word2b, 0),
            flags, nullptr, 0);
        EXPECT_EQ(c.result, result) << c.name;
        EXPECT_EQ(c.flags, flags) << c.name;
        EXPECT_EQ(c.layerErrors, CountLogsContaining(kLayerMessage)) << c.name;
    }

    // Ignored layers and ignoring colliders are suppressed; both refer to the first shape's view.
    m_Manager->IgnoreCollision(5, 7, true);
    PxPairFlags flags = 0xBEEF;
    EXPECT_EQ(SUPPRESS, PhysicsManager::_SimulationFilterShader(0, PxFilterData(5, 0, D, 0), 0, PxFilterData(7, 0, S, 0),
                                                                flags, nullptr, 0));
    TestCollider& a = NewCollider();
    TestCollider& b = NewCollider();
    PxU32 a1, a3, b1, b3;
    Collider::SelfPointerToWords(&a, a1, a3);
    Collider::SelfPointerToWords(&b, b1, b3);
    a.IgnoreCollision(b, true);
    EXPECT_EQ(SUPPRESS, PhysicsManager::_SimulationFilterShader(0, PxFilterData(0, a1, D, a3), 0,
                                                                PxFilterData(0, b1, S, b3), flags, nullptr, 0));
    // This has to come before the next call, which lets the pair through and so writes the flags.
    EXPECT_EQ(0xBEEF, flags);
    EXPECT_EQ(0, PhysicsManager::_SimulationFilterShader(0, PxFilterData(0, b1, D, b3), 0, PxFilterData(0, a1, S, a3),
                                                         flags, nullptr, 0))
        << "only the first collider's set is asked";
}

TEST_F(CollisionFilteringTests, ColliderWordsHoldTheWholeAddress)
{
    struct Case
    {
        uintptr_t address;
        PxU32 word1, word3;
    };
    // Word 1 takes the low 32 bits and word 3 the high ones, so 0x00007F12DEADBEF0 splits into
    // 0xDEADBEF0 and 0x7F12. No collider lives at these addresses, so the conversion must not read
    // through the pointer.
    const Case cases[] = {
        {0, 0, 0},
        {0x12345678u, 0x12345678u, 0},
        {(uintptr_t)0x00007F12DEADBEF0ull, 0xDEADBEF0u, 0x7F12u},
    };
    for (const Case& c : cases)
    {
        // Starting from 1 shows that a null address writes both words as zero.
        PxU32 word1 = 1, word3 = 1;
        Collider::SelfPointerToWords((const Collider*)c.address, word1, word3);
        EXPECT_EQ(c.word1, word1) << c.address;
        EXPECT_EQ(c.word3, word3) << c.address;
        EXPECT_EQ((Collider*)c.address, Collider::WordsToPointer(word1, word3)) << c.address;
    }
    // The sorted ignore set: nothing for the collider itself, no duplicates, removal.
    TestCollider& a = NewCollider();
    TestCollider& b = NewCollider();
    a.IgnoreCollision(a, true);
    EXPECT_FALSE(a.ShouldIgnoreCollision(a));
    a.IgnoreCollision(b, true);
    // Were the second add stored as a duplicate, the single removal below would leave one behind.
    a.IgnoreCollision(b, true);
    EXPECT_TRUE(a.ShouldIgnoreCollision(b));
    EXPECT_FALSE(b.ShouldIgnoreCollision(a));
    a.IgnoreCollision(b, false);
    EXPECT_FALSE(a.ShouldIgnoreCollision(b));
    PxFilterData da, db;
    Collider::SelfPointerToWords(&a, da.word1, da.word3);
    Collider::SelfPointerToWords(&b, db.word1, db.word3);
    b.IgnoreCollision(a, true);
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(&db, &da));
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(&da, &db));
    // A default PxFilterData is all zeros, which stands for no collider and must match nothing.
    const PxFilterData none;
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(&db, &none));
}

TEST_F(CollisionFilteringTests, IgnoringLayersIsSymmetricAndRefiltersOnlyOnAChange)
{
    s_Logs.clear();
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(3, 32));
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(-1, 3));
    m_Manager->IgnoreCollision(3, 40, true);
    // One message for each of the three calls above, two queries and one change, covering both
    // ends of the range.
    EXPECT_EQ(3, CountLogsContaining(kLayerMessage));

    PxRigidActor& falling = AddSphere(true, PxVec3(0, 2, 0), 5);
    AddSphere(false, PxVec3(0, 0, 0), 7);
    AddSphere(true, PxVec3(5, 2, 0), 1); // a body on neither layer is left alone
    PxScene& scene = *GetDynamicsScene();
    m_Manager->IgnoreCollision(5, 7, true);
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(5, 7));
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(7, 5));
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(5, 5));
    EXPECT_EQ(1u, scene.getFilteringResetCount()) << "the static sphere is not refiltered";
    m_Manager->IgnoreCollision(7, 5, true);
    EXPECT_EQ(1u, scene.getFilteringResetCount()) << "no change, no refiltering";

    // The two spheres pass through each other...
    Step(60);
    // At 9.81 and 0.02 seconds a step, 60 steps drop a free body by about 7, far past the static
    // sphere.
    EXPECT_LT(falling.getGlobalPose().p.y, -2.0f);
    // ...and meet again once the layers collide.
    falling.setGlobalPose(PxTransform(PxVec3(0, 2, 0)));
    // A moved actor keeps its velocity, so without this the sphere would start again at the speed
    // it fell with.
    static_cast<PxRigidDynamic&>(falling).setLinearVelocity(PxVec3(0, 0, 0));
    m_Manager->IgnoreCollision(5, 7, false);
    EXPECT_EQ(2u, scene.getFilteringResetCount());
    Step(60);
    EXPECT_GT(falling.getGlobalPose().p.y, 0.9f) << "resting on the static sphere";
}

TEST_F(CollisionFilteringTests, IgnoringAColliderPairNeedsBothShapesAndTakesEffectNextStep)
{
    TestCollider& falling = NewCollider();
    TestCollider& ground = NewCollider();
    TestCollider& inactive = NewCollider();
    PxRigidActor& body = AddSphere(true, PxVec3(0, 2, 0), 0, &falling);
    AddSphere(false, PxVec3(0, 0, 0), 0, &ground);
    s_Logs.clear();
    m_Manager->IgnoreCollision(falling, inactive, true);
    EXPECT_EQ(1, CountLogsContaining(
                     "Ignore collision failed. Both colliders need to be activated when calling IgnoreCollision"));
    EXPECT_FALSE(falling.ShouldIgnoreCollision(inactive));

    PxScene& scene = *GetDynamicsScene();
    m_Manager->IgnoreCollision(falling, ground, true);
    // The manager enters the pair in both colliders' sets, because the shader asks only the first
    // one and either may come first.
    EXPECT_TRUE(falling.ShouldIgnoreCollision(ground));
    EXPECT_TRUE(ground.ShouldIgnoreCollision(falling));
    EXPECT_EQ(2u, scene.getFilteringResetCount());
    // Swapping the arguments names the same pair, so nothing changes and no actor is refiltered.
    m_Manager->IgnoreCollision(ground, falling, true);
    EXPECT_EQ(2u, scene.getFilteringResetCount());
    Step(60);
    EXPECT_LT(body.getGlobalPose().p.y, -2.0f);

    body.setGlobalPose(PxTransform(PxVec3(0, 2, 0)));
    static_cast<PxRigidDynamic&>(body).setLinearVelocity(PxVec3(0, 0, 0));
    m_Manager->IgnoreCollision(falling, ground, false);
    Step(60);
    EXPECT_GT(body.getGlobalPose().p.y, 0.9f);
}
} // namespace
