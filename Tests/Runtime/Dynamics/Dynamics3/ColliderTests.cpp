/*
 * Checks what a collider makes of itself in the physics scene: the actor its shape hangs on, the
 * filter words and flags it carries, its material, bounds and ray hits, and the pairs it ignores.
 * A test arranges game objects, bodies and message masks, then reads the kit shape back. Masks and
 * bodies set up before the collider are picked up when its shape is made; a mask that changes
 * later is passed on through SupportedMessagesDidChange. A disabled or inactive collider has no
 * shape, so such states are checked through the component itself.
 */
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace physx;
using Orvex::GameObject;

namespace
{
class ColliderTests : public PhysicsTest
{
  protected:
    // A unit box collider on its own game object.
    BoxCollider& NewBox(const char* name, const Vector3f& position = Vector3f::zero, Transform* parent = nullptr)
    {
        // The position is in world space even under a parent: a box put at (1, 2) below a body at
        // (0, 1) ends up with the local pose (1, 1).
        return AddComponent<BoxCollider>(NewGameObject(name, position, parent));
    }
    // Gives the game object a chosen message mask through one component, which is reused on a
    // second call. The object must be marked dirty afterwards, because changing the field by
    // itself tells it nothing.
    static void SetMask(GameObject& gameObject, int mask)
    {
        MessageMaskComponent* component = gameObject.QueryComponent<MessageMaskComponent>();
        if (component == nullptr)
            component = &AddComponent<MessageMaskComponent>(gameObject);
        component->mask = mask;
        gameObject.SetSupportedMessagesDirty();
    }
    // The collider must have a shape; a disabled or inactive one has none to ask.
    static PxRigidActor* ActorOf(const Collider& collider) { return collider.GetShape()->getActor(); }
};

// Word 0 is the layer with the contact-report bits of the mask, word 2 the actor's kind and its
// detection mode; the query words carry the same layer and address and no word 2.
TEST_F(ColliderTests, FilterWordsFollowLayerMessagesAndTheBody)
{
    struct Case
    {
        int mask;     // on the collider's game object
        int body;     // -1 none, else the collision detection mode
        // Read just for the rows that have a body.
        bool detect;
        // The layer, 5, plus the contact bits. Enter and exit give 0x21400; stay gives 0x21C00
        // with or without them, so asking for both adds nothing.
        uint32_t word0;
        // 1 for a static collider and 2 for a body. A body adds 4 for mode 1 or 12 for mode 2, and
        // 16 when detection is off: mode 2 without detection is 2 + 12 + 16 = 30.
        uint32_t word2;
    };
    const Case cases[] = {
        {Orvex::kSupportsCollisionEnterExit, -1, true, 0x21405, 1},
        {Orvex::kSupportsCollisionStay, -1, true, 0x21C05, 1},
        {Orvex::kSupportsCollisionStay | Orvex::kSupportsCollisionEnterExit, -1, true, 0x21C05, 1},
        {0, -1, true, 0x05, 1},
        {0, 0, true, 0x05, 2},
        {Orvex::kSupportsCollisionEnterExit, 1, true, 0x21405, 6},
        {0, 2, true, 0x05, 14},
        {0, 0, false, 0x05, 18},
        {0, 1, false, 0x05, 22},
        {0, 2, false, 0x05, 30},
    };
    for (const Case& c : cases)
    {
        GameObject& gameObject = NewGameObject("Filtered");
        // Layer, mask and body are in place before the box is added, so the words tested are those
        // written when the shape is made.
        gameObject.SetLayer(5);
        SetMask(gameObject, c.mask);
        if (c.body >= 0)
        {
            Rigidbody& body = AddComponent<Rigidbody>(gameObject);
            body.SetCollisionDetectionMode(c.body);
            body.SetDetectCollisions(c.detect);
        }
        BoxCollider& box = AddComponent<BoxCollider>(gameObject);
        ASSERT_NE(nullptr, box.GetShape());
        const PxFilterData simulation = box.GetShape()->getSimulationFilterData();
        const PxFilterData query = box.GetShape()->getQueryFilterData();
        SCOPED_TRACE(c.word2);
        EXPECT_EQ(c.word0, simulation.word0);
        EXPECT_EQ(c.word2, simulation.word2);
        // The collider's address is split over words 1 and 3, and joining them must lead back to
        // the same object.
        EXPECT_EQ(&box, Collider::WordsToPointer(simulation.word1, simulation.word3));
        EXPECT_EQ(simulation.word0, query.word0);
        EXPECT_EQ(0u, query.word2);
        EXPECT_EQ(&box, Collider::WordsToPointer(query.word1, query.word3));
        // The actor a collider makes for itself carries no user data; the actor of a body does.
        EXPECT_EQ(c.body < 0, ActorOf(box)->userData == nullptr);
        // Removed at the end of the row so that boxes and bodies don't pile up at the same spot.
        DestroyObjectHighLevel(&gameObject, true);
    }
}

// A static collider follows its game object's new mask; a body's collider takes the body's mask.
TEST_F(ColliderTests, ContactBitsFollowMaskChanges)
{
    GameObject& still = NewGameObject("Still");
    still.SetLayer(5);
    SetMask(still, Orvex::kSupportsCollisionEnterExit);
    BoxCollider& wall = AddComponent<BoxCollider>(still);
    EXPECT_EQ(0x21405u, wall.GetShape()->getSimulationFilterData().word0);
    // The new mask is handed over directly, and the live shape must take it without being made
    // again by the test.
    wall.SupportedMessagesDidChange(Orvex::kSupportsCollisionStay);
    EXPECT_EQ(0x21C05u, wall.GetShape()->getSimulationFilterData().word0);

    GameObject& parent = NewGameObject("Body");
    SetMask(parent, Orvex::kSupportsCollisionStay);
    AddComponent<Rigidbody>(parent);
    BoxCollider& child = NewBox("Child", Vector3f::zero, &TransformOf(parent));
    // The child is on layer 0 and has no mask of its own, so these bits can only have come from
    // the body above it.
    EXPECT_EQ(0x21C00u, child.GetShape()->getSimulationFilterData().word0);
    // The change is told to the body, which has to pass it on to the shapes attached to it.
    parent.QueryComponent<Rigidbody>()->SupportedMessagesDidChange(0);
    EXPECT_EQ(0u, child.GetShape()->getSimulationFilterData().word0);
}

// The body on the own game object wins; an inactive one is passed over for the next one up; with
// none the collider makes a static actor of its own. A body going away moves its colliders on.
TEST_F(ColliderTests, AttachesToTheNearestActiveBodyAndMovesOnWhenItGoes)
{
    // Three bodies nested in each other, so that removing them from the inside out shows the
    // colliders climbing one level at a time.
    GameObject& top = NewGameObject("Top");
    Rigidbody& topBody = AddComponent<Rigidbody>(top);
    GameObject& middle = NewGameObject("Middle", Vector3f(0, 1, 0), &TransformOf(top));
    Rigidbody& middleBody = AddComponent<Rigidbody>(middle);
    GameObject& own = NewGameObject("Own", Vector3f(0, 2, 0), &TransformOf(middle));
    Rigidbody& ownBody = AddComponent<Rigidbody>(own);

    BoxCollider& onOwn = AddComponent<BoxCollider>(own);
    BoxCollider& onChild = NewBox("Child", Vector3f(1, 2, 0), &TransformOf(middle));
    BoxCollider& alone = NewBox("Alone", Vector3f(9, 0, 0));
    EXPECT_EQ(&ownBody, onOwn.GetRigidbody());
    EXPECT_EQ(&middleBody, onChild.GetRigidbody());
    EXPECT_EQ(nullptr, alone.GetRigidbody());
    // The static actor must really be in the scene, or the collider would exist without ever being
    // hit.
    EXPECT_EQ(GetDynamicsScene(), ActorOf(alone)->getScene());
    EXPECT_EQ(PxActorType::eRIGID_STATIC, ActorOf(alone)->getType());
    // The child's pose is relative to the body's transform.
    EXPECT_NEAR(1.0f, onChild.GetShape()->getLocalPose().p.x, 1e-6f);
    EXPECT_NEAR(1.0f, onChild.GetShape()->getLocalPose().p.y, 1e-6f);

    // The body on the own object goes: the next one up takes its collider.
    DestroyObjectHighLevel(&ownBody, true);
    EXPECT_EQ(&middleBody, onOwn.GetRigidbody());
    // An inactive body is skipped for the one above it.
    EXPECT_EQ(&topBody, onChild.FindNewAttachedRigidbody(&middleBody));
    // Two colliders hang on this body by now, the child from the start and the other since its own
    // body went; both must move up.
    DestroyObjectHighLevel(&middleBody, true);
    EXPECT_EQ(&topBody, onChild.GetRigidbody());
    EXPECT_EQ(&topBody, onOwn.GetRigidbody());
    DestroyObjectHighLevel(&topBody, true);
    // With no body left the shape must not be lost with the last one: the collider has to come
    // back on a static actor.
    ASSERT_NE(nullptr, onOwn.GetShape());
    EXPECT_EQ(nullptr, onOwn.GetRigidbody());
    EXPECT_EQ(PxActorType::eRIGID_STATIC, ActorOf(onOwn)->getType());
}

TEST_F(ColliderTests, AnInactiveBodyIsPassedOverAndReparentingChangesTheActorOnlyForAnotherBody)
{
    GameObject& top = NewGameObject("Top");
    Rigidbody& topBody = AddComponent<Rigidbody>(top);
    GameObject& middle = NewGameObject("Middle", Vector3f::zero, &TransformOf(top));
    Rigidbody& middleBody = AddComponent<Rigidbody>(middle);
    BoxCollider& inner = NewBox("Inner", Vector3f::zero, &TransformOf(middle));
    // The argument names a body to leave out of the search. Null leaves out none, so the nearest
    // active one is found.
    EXPECT_EQ(&middleBody, inner.FindNewAttachedRigidbody(nullptr));
    middle.Deactivate(Orvex::kDeactivateSetInactive);
    // The box lies below the deactivated object, so it is inactive too and gives up its shape. The
    // search for a body still works without one.
    EXPECT_EQ(nullptr, inner.GetShape());
    EXPECT_EQ(&topBody, inner.FindNewAttachedRigidbody(nullptr));

    BoxCollider& box = NewBox("Box");
    EXPECT_EQ(nullptr, box.GetRigidbody());
    // Moving under a body changes the actor at once, with no step of the scene in between.
    TransformOf(box.GetGameObject()).SetParent(&TransformOf(top));
    EXPECT_EQ(&topBody, box.GetRigidbody());
    // Remembered to tell a kept shape from one made anew, which the body pointer alone would not
    // show.
    PxShape* shape = box.GetShape();
    GameObject& sibling = NewGameObject("Sibling", Vector3f::zero, &TransformOf(top));
    TransformOf(box.GetGameObject()).SetParent(&TransformOf(sibling));
    EXPECT_EQ(shape, box.GetShape()); // the same body: the shape stays
    TransformOf(box.GetGameObject()).SetParent(nullptr);
    EXPECT_EQ(nullptr, box.GetRigidbody());
}

// Ignore sets hold instance IDs; deactivating or destroying a collider takes it out of its
// partners' sets while its own list stays.
TEST_F(ColliderTests, IgnoreSetsForgetAColliderWhenItGoes)
{
    BoxCollider& a = NewBox("A");
    BoxCollider& b = NewBox("B", Vector3f(3, 0, 0));
    BoxCollider& c = NewBox("C", Vector3f(6, 0, 0));
    // A collider can't ignore itself; the request leaves the set empty.
    a.IgnoreCollision(a, true);
    EXPECT_TRUE(a.GetIgnoredColliders().empty());
    m_Manager->IgnoreCollision(a, b, true);
    m_Manager->IgnoreCollision(a, c, true);
    // The same pair a second time. The set still has two entries, B and C, after three requests.
    a.IgnoreCollision(b, true);
    EXPECT_EQ(2u, a.GetIgnoredColliders().size());
    // Asked from the other side: ignoring through the manager works both ways.
    EXPECT_TRUE(b.ShouldIgnoreCollision(a));

    b.Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_FALSE(a.ShouldIgnoreCollision(b));
    // B keeps its own entry for A, even though A has forgotten B.
    EXPECT_TRUE(b.ShouldIgnoreCollision(a));
    // Taken before the destruction, since the collider can't be asked afterwards.
    const int cID = c.GetInstanceID();
    DestroyObjectHighLevel(&c.GetGameObject(), true);
    EXPECT_EQ(nullptr, Object::IDToPointer(cID));
    // B left the set when it was deactivated and C when it was destroyed, so nothing remains.
    EXPECT_TRUE(a.GetIgnoredColliders().empty());
}

// A unit box on a body falls from 5 m at 50 Hz onto a 10 × 1 × 10 static box and rests on it.
TEST_F(ColliderTests, ABoxFallsOntoAFloorAndRests)
{
    GameObject& floor = NewGameObject("Floor");
    // Centred at height 0 and 1 m thick, the floor has its top at 0.5, so a unit box resting on it
    // has its centre at 1.
    TransformOf(floor).SetLocalScale(Vector3f(10, 1, 10));
    BoxCollider& floorBox = AddComponent<BoxCollider>(floor);
    GameObject& crate = NewGameObject("Crate", Vector3f(0, 5, 0));
    Rigidbody& body = AddComponent<Rigidbody>(crate);
    BoxCollider& box = AddComponent<BoxCollider>(crate);
    ASSERT_EQ(&body, box.GetRigidbody());
    EXPECT_NEAR(5.05f, floorBox.GetBounds().GetExtent().x, 1e-4f); // 5 × 1.01

    // 150 steps at 50 Hz are 3 s. A fall of 4 m takes about 0.9 s at 9.81 m/s², which leaves time
    // to settle.
    Step(150);
    const PxTransform pose = body.GetActor()->getGlobalPose();
    EXPECT_NEAR(1.0f, pose.p.y, 0.01f);
    EXPECT_NEAR(0.0f, pose.p.x, 0.01f);

    const AABB bounds = box.GetBounds();
    // The half size 0.5 grown by one per cent. A box that had come to rest tilted would show
    // larger extents.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(0.505f, bounds.GetExtent()[axis], 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(box.Raycast(Ray(Vector3f(0, 10, 0), Vector3f(0, -1, 0)), std::numeric_limits<float>::infinity(), hit));
    // Checked against the pose first and then as a plain number: the top face is at 1.5, so a ray
    // from 10 travels 8.5. The ray meets the real face, not the slightly larger bounds.
    EXPECT_NEAR(10.0f - (pose.p.y + 0.5f), hit.distance, 1e-4f);
    EXPECT_NEAR(8.5f, hit.distance, 1e-4f);
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-5f);
    EXPECT_EQ(&box, hit.collider);
    // The same ray cut off at 5 m ends at height 5, well above the box.
    EXPECT_FALSE(box.Raycast(Ray(Vector3f(0, 10, 0), Vector3f(0, -1, 0)), 5.0f, hit));
}

TEST_F(ColliderTests, BoundsAndClosestPointWithAndWithoutAShape)
{
    BoxCollider& box = NewBox("Box", Vector3f(2, 0, 0));
    Vector3f point;
    float sqrDistance = 0;
    box.ClosestPointOnBounds(Vector3f(5, 0, 0), point, sqrDistance);
    // The bounds reach 0.505 from the centre at 2, so the nearest point is at 2.505, and 5 - 2.505
    // = 2.495 is the distance that gets squared.
    EXPECT_NEAR(2.505f, point.x, 1e-5f);
    EXPECT_NEAR(2.495f * 2.495f, sqrDistance, 1e-4f);
    // A point inside the bounds has distance 0.
    box.ClosestPointOnBounds(Vector3f(2.1f, 0, 0), point, sqrDistance);
    EXPECT_EQ(0.0f, sqrDistance);

    // Without a shape there are no bounds to ask for. The collider falls back on its transform's
    // position: (5 - 2)² = 9, and a box of no extent.
    box.SetEnabled(false);
    EXPECT_EQ(nullptr, box.GetShape());
    box.ClosestPointOnBounds(Vector3f(5, 0, 0), point, sqrDistance);
    EXPECT_EQ(Vector3f(2, 0, 0), point);
    EXPECT_EQ(9.0f, sqrDistance);
    EXPECT_EQ(Vector3f(2, 0, 0), box.GetBounds().GetCenter());
    EXPECT_EQ(Vector3f::zero, box.GetBounds().GetExtent());
    RaycastHit hit;
    // Aimed straight at where the box stood, so a miss can only be due to the absent shape.
    EXPECT_FALSE(box.Raycast(Ray(Vector3f(2, 10, 0), Vector3f(0, -1, 0)), 100, hit));
    box.SetEnabled(true);
    EXPECT_NE(nullptr, box.GetShape());
}

// Triggers never simulate; a mesh or height field on a moving body is query-only; elsewhere a
// shape simulates. The visualization bit stays.
TEST_F(ColliderTests, ShapeFlagRule)
{
    struct Case
    {
        bool trigger;
        int geometry;
        bool dynamic;
        bool kinematic;
        // The kit's shape flags: 1 simulates, 2 answers queries, 4 is a trigger and 8 is
        // visualization.
        uint16_t flags;
    };
    // The trigger rule is stronger than the one for meshes: a trigger mesh on a moving body still
    // gets flag 4. A kinematic body lets its mesh simulate, unlike a dynamic one.
    const Case cases[] = {
        {true, PxGeometryType::eBOX, false, false, 2 | 4 | 8},
        {true, PxGeometryType::eTRIANGLEMESH, true, false, 2 | 4 | 8},
        {false, PxGeometryType::eTRIANGLEMESH, true, false, 2 | 8},
        {false, PxGeometryType::eHEIGHTFIELD, true, false, 2 | 8},
        {false, PxGeometryType::eTRIANGLEMESH, true, true, 1 | 2 | 8},
        {false, PxGeometryType::eTRIANGLEMESH, false, false, 1 | 2 | 8},
        {false, PxGeometryType::eBOX, true, false, 1 | 2 | 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.flags, Collider::ShapeFlagsFor(1 | 2 | 8, c.trigger, c.geometry, c.dynamic, c.kinematic));

    BoxCollider& box = NewBox("Box");
    // The same rule on a live shape. Switching back must restore simulation and clear the trigger
    // bit.
    box.SetIsTrigger(true);
    EXPECT_EQ(2 | 4 | 8, box.GetShape()->getFlags());
    box.SetIsTrigger(false);
    EXPECT_EQ(1 | 2 | 8, box.GetShape()->getFlags());
}

TEST_F(ColliderTests, LayerChangesReachBothFilterRecords)
{
    BoxCollider& box = NewBox("Box");
    SetMask(box.GetGameObject(), Orvex::kSupportsCollisionStay);
    // The box was there before its mask, so the mask has to be announced to it.
    box.SupportedMessagesDidChange(Orvex::kSupportsCollisionStay);
    // The layer change needs no such call. It must replace the layer bits alone, 0x21C00 + 9, and
    // leave the contact bits in place in both records.
    box.GetGameObject().SetLayer(9);
    EXPECT_EQ(0x21C09u, box.GetShape()->getSimulationFilterData().word0);
    EXPECT_EQ(0x21C09u, box.GetShape()->getQueryFilterData().word0);
}

TEST_F(ColliderTests, AMaterialReachesTheShapeAndTheContactOffsetIsTheManagers)
{
    PhysicMaterial& ice = NewMaterial("Ice");
    BoxCollider& box = NewBox("Box");
    PxMaterial* material = nullptr;
    box.GetShape()->getMaterials(&material, 1);
    // A collider without a material uses the manager's default one, so its shape is never without.
    EXPECT_EQ(PhysicsManager::GetDefaultPxMaterial(), material);
    EXPECT_EQ(m_Manager->GetMinPenetrationForPenalty(), box.GetShape()->getContactOffset());
    EXPECT_EQ(0.0f, box.GetShape()->getRestOffset());
    box.SetMaterial(&ice);
    box.GetShape()->getMaterials(&material, 1);
    EXPECT_EQ(ice.GetPxMaterial(), material);
    box.SetMaterial(PPtr<PhysicMaterial>()); // a null material keeps the live one
    box.GetShape()->getMaterials(&material, 1);
    EXPECT_EQ(ice.GetPxMaterial(), material);
}
// A kind without materials says so by its class name and still keeps the reference.
TEST_F(ColliderTests, SettingAMaterialOnAKindWithoutMaterialsIsAnErrorThatKeepsTheReference)
{
    // Overrides nothing but the answer on materials, so the rest of the collider behaves as the
    // test collider does.
    class NoMaterials : public TestCollider
    {
      public:
        using TestCollider::TestCollider;
        bool SupportsMaterial() const override { return false; }
    };
    // Allocated by hand because this local type is not one that can be produced from a class ID.
    // That is also why the message calls it by the name Collider.
    NoMaterials& collider = *static_cast<NoMaterials*>(Object::AllocateAndAssignInstanceID(
        ORVEX_NEW(NoMaterials, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal)));
    PhysicMaterial& ice = NewMaterial("Ice");
    collider.SetMaterial(&ice);
    EXPECT_EQ(1, CountLogsContaining("Setting the Material property is not supported for Colliders of type Collider."));
    // Compared by instance ID, which shows that the reference was stored even though no shape
    // could use it.
    EXPECT_EQ(ice.GetInstanceID(), collider.GetMaterial().GetInstanceID());
}
} // namespace
