/*
 * Tests the character controller component against the physics kit's capsule controller beneath
 * it. Scenes are built from static boxes on a floor whose top is at y = 0, the controller is moved
 * in small or single steps, and its position and collision flags are compared with worked-out
 * distances. A native listener component receives hit messages in the middle of a move, and one
 * test drives the kit directly with a recording report. Clamping, old saved data, teleports and
 * root motion are covered as well. Many expected values rest on a standing height of 1.08: half
 * the capsule's height of 2 plus the skin width of 0.08.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitCharacter.h"
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/RootMotionData.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace physx;
using Orvex::GameObject;

namespace
{
// Listens for the controller's hit message natively; optionally deactivates its game object.
class HitListener : public Orvex::Component
{
  public:
    HitListener(MemLabelId label, ObjectCreationMode mode)
        : Orvex::Component(label, mode)
    {
    }
    static int GetClassIDStatic() { return 288; }
    int GetClassIDVirtualInternal() const override { return GetClassIDStatic(); }
    // The factory handed to RegisterClass, through which objects of this class id can be created.
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(HitListener, label)(label, mode);
    }
    static void Register()
    {
        Object::RegisterClass(GetClassIDStatic(), 2, "HitListener", (int)sizeof(HitListener), PRODUCE, false, false);
    }
    // Binds the hit message to this class id. A hit message sent to a game object can then reach
    // OnHit on its listener.
    static void Initialize()
    {
        GameObject::RegisterMessageHandler(GetClassIDStatic(), kControllerColliderHit, OnHit,
                                           kMessageParameterScriptObject);
    }
    static void OnHit(void* receiver, int, MessageData&)
    {
        // The pointer is read as a Component first and then narrowed. A direct cast from void to
        // HitListener would be right only if both types share the same address.
        HitListener& self = *static_cast<HitListener*>(static_cast<Orvex::Component*>(receiver));
        ++self.hits;
        // The height is taken while the move is still running, which lets a test tell whether the
        // transform was written before or after the message.
        self.seenY = self.GetGameObject().QueryComponentTransform()->GetPosition().y;
        // Deactivating here happens inside Move, so the controller has to cope with losing its kit
        // object before the call returns.
        if (self.deactivate)
            self.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    }
    int hits = 0;
    float seenY = 0;
    bool deactivate = false;
};

class CharacterControllerTests : public PhysicsTest
{
  protected:
    // The listener's class is registered in this hook and not in SetUp, as its message handler has
    // to be in place before a test adds the component.
    void BeforeStartUp() override
    {
        RegisterInitializeClassCallback(HitListener::GetClassIDStatic(), HitListener::Register, HitListener::Initialize,
                                        nullptr, nullptr);
    }
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Centred at -0.5 with a height of 1, so the top lies at y = 0. The heights in the tests
        // are measured from there.
        NewBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(60, 1, 60));
    }

    // A static box of the given size; rotated by degrees about z.
    static BoxCollider& NewBox(const char* name, const Vector3f& centre, const Vector3f& size, float degrees = 0)
    {
        GameObject& gameObject = NewGameObject(name, centre);
        // Degrees to radians; the default of 0 gives no rotation.
        Quaternionf rotation = AxisAngleToQuaternionSafe(Vector3f(0, 0, 1), degrees / 180.0f * 3.14159265f);
        TransformOf(gameObject).SetRotation(rotation);
        BoxCollider& box = AddComponent<BoxCollider>(gameObject);
        box.SetSize(size);
        return box;
    }
    // A slope rising along +x from the floor at x = 1, in the lane at z.
    static void NewSlope(float degrees, float z)
    {
        const float a = degrees / 180.0f * 3.14159265f;
        // Places the box by the lower end of its top face. That corner is 5 back and 0.1 up from
        // the centre, and after rotation the sine and cosine terms cancel, leaving x = 1, y = 0.
        // At 40 degrees the centre is near (4.89, 3.14). With a depth of 3, lanes at z = 0 and z =
        // 5 do not overlap.
        NewBox("Slope", Vector3f(1 + 5 * std::cos(a) + 0.1f * std::sin(a), 5 * std::sin(a) - 0.1f * std::cos(a), z),
               Vector3f(10, 0.2f, 3), degrees);
    }
    // The position is the capsule's centre. At y = 1.1 its lowest point is 0.1 above the floor,
    // just outside the skin of 0.08, so it starts free of contact.
    static CharacterController& NewController(const Vector3f& position)
    {
        GameObject& gameObject = NewGameObject("Player", position);
        return AddComponent<CharacterController>(gameObject);
    }
    static float Y(CharacterController& controller) { return TransformOf(controller.GetGameObject()).GetPosition().y; }
    static float X(CharacterController& controller) { return TransformOf(controller.GetGameObject()).GetPosition().x; }
    // Walks along +x with a little gravity; each move's flags are printed in a line.
    static std::string Walk(CharacterController& controller, int moves, float stride = 0.05f)
    {
        // Side is 1, above is 2 and below is 4, so the sum is at most 7 and each move adds exactly
        // one character.
        std::string flags;
        for (int i = 0; i < moves; ++i)
            flags += std::to_string(controller.Move(Vector3f(stride, -0.02f, 0)));
        std::printf("%s\n", flags.c_str());
        return flags;
    }
};

TEST_F(CharacterControllerTests, DefaultsAndTheKitCapsuleFollowTheScale)
{
    CharacterController& controller = NewController(Vector3f(0, 1.1f, 0));
    EXPECT_EQ(0.001f, controller.GetMinMoveDistance());
    EXPECT_EQ(0.08f, controller.GetSkinWidth());
    EXPECT_EQ(45.0f, controller.GetSlopeLimit());
    EXPECT_EQ(0.3f, controller.GetStepOffset());
    EXPECT_EQ(2.0f, controller.GetHeight());
    EXPECT_EQ(0.3f, controller.GetRadius());
    ASSERT_NE(nullptr, controller.GetController());
    // The component keeps degrees, the kit the cosine: 45 becomes about 0.707.
    EXPECT_NEAR(std::cos(45.0f / 180 * 3.14159265f), controller.GetController()->getSlopeLimit(), 1e-6f);
    EXPECT_NEAR(0.3f, controller.GetController()->getRadius(), 1e-6f);
    // The kit's height is only the straight part between the two half spheres: 2 - 2 * 0.3 = 1.4.
    EXPECT_NEAR(1.4f, controller.GetController()->getHeight(), 1e-6f);
    // The way back from a kit shape to its component.
    EXPECT_EQ(&controller, controller.GetShape()->userData);
    EXPECT_EQ(nullptr, controller.GetRigidbody());

    Transform& transform = TransformOf(controller.GetGameObject());
    // The width scales the radius and y scales the full height: the radius is 0.3 * 2 = 0.6 and
    // the straight part 2 - 2 * 0.6 = 0.8.
    transform.SetLocalScale(Vector3f(2, 1, 2));
    EXPECT_NEAR(0.6f, controller.GetController()->getRadius(), 1e-6f);
    EXPECT_NEAR(0.8f, controller.GetController()->getHeight(), 1e-6f);
    transform.SetLocalScale(Vector3f(1, 3, 1));
    // Full height 2 * 3 = 6, less two radii of 0.3. The bounds below are half of the full size and
    // leave out the skin width.
    EXPECT_NEAR(5.4f, controller.GetController()->getHeight(), 1e-5f);
    const AABB bounds = controller.GetBounds();
    EXPECT_NEAR(0.3f, bounds.GetExtent().x, 1e-6f);
    EXPECT_NEAR(3.0f, bounds.GetExtent().y, 1e-5f);
}

TEST_F(CharacterControllerTests, ClimbsLowStepsAndStopsAtHighOnes)
{
    // The tops are at 0.25 and 0.35, on either side of the default step offset of 0.3. Both boxes
    // begin at x = 1, and the z lanes keep the two walks apart.
    NewBox("Low", Vector3f(2, 0.125f, 0), Vector3f(2, 0.25f, 3));
    NewBox("High", Vector3f(2, 0.175f, 5), Vector3f(2, 0.35f, 3));
    CharacterController& low = NewController(Vector3f(0, 1.1f, 0));
    CharacterController& high = NewController(Vector3f(0, 1.1f, 5));

    const std::string lowFlags = Walk(low, 40);
    // Forty moves of 0.05 ask for 2.0, so at most 0.2 may be lost on the step.
    EXPECT_GT(X(low), 1.8f);
    EXPECT_NEAR(0.25f + 1.08f, Y(low), 0.01f);
    EXPECT_TRUE(low.IsGrounded());
    // Below throughout; the side once, where the step's edge was met.
    EXPECT_EQ(std::string::npos, lowFlags.find_first_not_of("45"));
    EXPECT_EQ('4', lowFlags.back());

    const std::string highFlags = Walk(high, 40);
    // The centre stops one radius and one skin width before the face at x = 1: 0.3 + 0.08 = 0.38,
    // giving 0.62.
    EXPECT_NEAR(1 - 0.38f, X(high), 0.01f);
    EXPECT_NEAR(1.08f, Y(high), 0.01f);
    EXPECT_EQ('5', highFlags.back()); // against the step's side, on the floor
}

TEST_F(CharacterControllerTests, WalksGentleSlopesButNotSteepOnes)
{
    // The default limit of 45 degrees lies between the two slopes.
    NewSlope(40, 0);
    NewSlope(50, 5);
    CharacterController& gentle = NewController(Vector3f(0, 1.1f, 0));
    CharacterController& steep = NewController(Vector3f(0, 1.1f, 5));
    Walk(gentle, 60);
    Walk(steep, 60);
    // Sixty moves of 0.05 ask for 3 along x. The gentle slope must raise the capsule by more than
    // 1, while the steep one must hold its centre before x = 1, where the slope begins.
    EXPECT_GT(Y(gentle), 1.08f + 1.0f);
    EXPECT_TRUE(gentle.IsGrounded());
    EXPECT_LT(Y(steep), 1.08f + 0.35f);
    EXPECT_LT(X(steep), 1.0f);
}

// Records the kit's hit reports.
struct RecordingReport : PxUserControllerHitReport
{
    // The hit is copied, so it can be examined after the move has returned.
    void onShapeHit(const PxControllerShapeHit& hit) override { shapeHits.push_back(hit); }
    void onControllerHit(const PxControllersHit&) override { ++controllerHits; }
    void onObstacleHit(const PxControllerObstacleHit&) override {}
    std::vector<PxControllerShapeHit> shapeHits;
    int controllerHits = 0;
};

TEST_F(CharacterControllerTests, TheKitReportsEachTouchedShapeOncePerMove)
{
    RecordingReport report;
    PxCapsuleControllerDesc desc;
    desc.position = PxExtendedVec3(0, 2, 0);
    desc.radius = 0.3f;
    desc.height = 1.4f;
    desc.contactOffset = 0.08f;
    desc.stepOffset = 0.3f;
    desc.material = PhysicsManager::GetDefaultPxMaterial();
    desc.reportCallback = &report;
    // Made straight from the manager with no component around it, so the test itself has to
    // release it at the end.
    PxController* kit = CharacterController::GetControllerManager()->createController(desc);
    ASSERT_NE(nullptr, kit);
    PxControllerFilters filters;
    // The centre starts at 2, so the lowest point is at 1. Contact comes after 0.92, where the
    // skin meets the floor, and the rest of the 1.5 is not travelled.
    const PxControllerCollisionFlags flags = kit->move(PxVec3(0, -1.5f, 0), 0.001f, 0, filters);
    EXPECT_EQ(PxControllerCollisionFlag::eCOLLISION_DOWN, flags);
    ASSERT_EQ(1u, report.shapeHits.size());
    const PxControllerShapeHit& hit = report.shapeHits[0];
    EXPECT_NEAR(0.0, hit.worldPos.y, 1e-3);
    EXPECT_NEAR(1.0f, hit.worldNormal.y, 1e-3f);
    // The reported length is that of the requested move, not the 0.92 covered.
    EXPECT_NEAR(1.5f, hit.length, 1e-3f);
    EXPECT_NEAR(-1.0f, hit.dir.y, 1e-6f);
    EXPECT_NEAR(1.08, kit->getPosition().y, 2e-3);

    // Shorter than the minimum distance: nothing happens.
    report.shapeHits.clear();
    EXPECT_EQ(0, kit->move(PxVec3(0, -0.0005f, 0), 0.001f, 0, filters));
    EXPECT_TRUE(report.shapeHits.empty());

    PxCapsuleControllerDesc invalid = desc;
    invalid.contactOffset = 0;
    EXPECT_FALSE(invalid.isValid());
    // Starts again from the valid description, so that only the step offset is at fault. 2.1 is
    // more than the whole capsule, 1.4 + 2 * 0.3 = 2.0.
    invalid = desc;
    invalid.stepOffset = 2.1f;
    EXPECT_FALSE(invalid.isValid());
    kit->release();
}

TEST_F(CharacterControllerTests, HitMessagesSeeTheTransformBeforeTheMove)
{
    CharacterController& controller = NewController(Vector3f(0, 2, 0));
    HitListener& listener = AddComponent<HitListener>(controller.GetGameObject());
    // Asks for y = 0.5 but lands at 1.08. The listener still sees 2, because the transform is
    // written only after the hits have been reported.
    controller.Move(Vector3f(0, -1.5f, 0));
    EXPECT_EQ(1, listener.hits);
    EXPECT_NEAR(2.0f, listener.seenY, 1e-5f);
    EXPECT_NEAR(1.08f, Y(controller), 2e-3f);
    EXPECT_TRUE(controller.IsGrounded());

    // A handler deactivating the controller: neither flags nor transform of that move are written.
    NewBox("Wall", Vector3f(1.5f, 1, 0), Vector3f(1, 2, 3));
    listener.deactivate = true;
    // Taken before the move, as the interrupted move must leave this value unchanged.
    const int flagsBefore = controller.GetCollisionFlags();
    // The wall's face is at x = 1, so an undisturbed move would end near 0.62. The handler's
    // deactivation removes the kit controller, and the transform stays at 0.
    controller.Move(Vector3f(2, 0, 0));
    EXPECT_EQ(nullptr, controller.GetController());
    EXPECT_NEAR(0.0f, X(controller), 1e-5f);
    EXPECT_EQ(flagsBefore, controller.GetCollisionFlags());
}

TEST_F(CharacterControllerTests, SettingsAreClampedWithTheirMessages)
{
    CharacterController& controller = NewController(Vector3f(0, 1.1f, 0));
    controller.SetStepOffset(-1);
    EXPECT_EQ(0.0f, controller.GetStepOffset());
    EXPECT_EQ(1, CountLogsContaining("Step offset can't be negative"));
    controller.SetStepOffset(5);
    // Clamped to the full height of 2, and the same value is passed on to the kit.
    EXPECT_EQ(2.0f, controller.GetStepOffset());
    EXPECT_EQ(1, CountLogsContaining("Step offset can't be greater than the height of the character controller"));
    EXPECT_EQ(2.0f, controller.GetController()->getStepOffset());

    controller.SetIsTrigger(true);
    EXPECT_FALSE(controller.GetIsTrigger());
    EXPECT_EQ(1, CountLogsContaining("A Character Controller cannot be a trigger."));

    // A skin width of 0 is refused by the kit: no controller, and moves do nothing.
    CharacterController& broken = NewController(Vector3f(5, 1.1f, 0));
    // The zero scale is what spoils the settings, since 30 is an ordinary slope limit. The message
    // is expected once for the two calls together.
    TransformOf(broken.GetGameObject()).SetLocalScale(Vector3f(0, 0, 0));
    broken.SetSlopeLimit(30);
    EXPECT_EQ(nullptr, broken.GetController());
    EXPECT_EQ(1, CountLogsContaining("CharacterController settings are invalid."));
    EXPECT_EQ(0, broken.Move(Vector3f(1, 0, 0)));
}

TEST_F(CharacterControllerTests, VersionOneSlopeLimitsReadAtMostFortyFive)
{
    CharacterController& saved = NewController(Vector3f(0, 1.1f, 0));
    saved.SetSlopeLimit(60);
    // The bytes hold a limit of 60 and are read twice below. Only the version in the type tree
    // changes between the reads, so the difference in result comes from the version alone.
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(saved);
    TypeTree tree;
    BuildTypeTree(saved, tree);
    ASSERT_EQ(2, tree.GetNode(0).m_Version);
    // The three controllers stand at heights 1.1, 5 and 9, so their capsules of height 2 do not
    // touch.
    CharacterController& current = NewController(Vector3f(0, 5, 0));
    ASSERT_TRUE(ReadSafe(current, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(60.0f, current.GetSlopeLimit());
    tree.GetNode(0).m_Version = 1;
    CharacterController& old = NewController(Vector3f(0, 9, 0));
    ASSERT_TRUE(ReadSafe(old, tree, bytes.data(), bytes.size()));
    // The older version takes the smaller of the saved value and 45.
    EXPECT_EQ(45.0f, old.GetSlopeLimit());
}

TEST_F(CharacterControllerTests, TeleportsRootMotionAndOwnChildrenIgnored)
{
    CharacterController& controller = NewController(Vector3f(0, 1.1f, 0));
    // A box on the controller's own child is not in the way.
    GameObject& child = NewGameObject("Shield", Vector3f(0.6f, 1.1f, 0), &TransformOf(controller.GetGameObject()));
    AddComponent<BoxCollider>(child);
    // Closes the gap of 0.02 between the start height and the resting height, so the sideways move
    // begins on the ground.
    controller.Move(Vector3f(0, -0.1f, 0));
    EXPECT_TRUE(controller.IsGrounded());
    controller.Move(Vector3f(0.5f, 0, 0));
    EXPECT_NEAR(0.5f, X(controller), 1e-3f);
    // Bit 1 is the side flag, which the child's box would set if it counted as an obstacle.
    EXPECT_FALSE(controller.GetCollisionFlags() & 1);

    // Setting the position moves the kit capsule along; rotation changes nothing.
    Transform& transform = TransformOf(controller.GetGameObject());
    transform.SetPosition(Vector3f(10, 3, 0));
    EXPECT_NEAR(3.0, controller.GetController()->getPosition().y, 1e-5);
    // One radian about z, left in place so that the root motion below has a rotation to replace.
    transform.SetRotation(AxisAngleToQuaternionSafe(Vector3f(0, 0, 1), 1.0f));
    EXPECT_NEAR(10.0, controller.GetController()->getPosition().x, 1e-5);

    // Root motion with weight 0 moves exactly by the delta and applies the rotation.
    RootMotionData data{Vector3f(0.25f, 0, 0), Quaternionf::identity(), 0, false};
    MessageData message;
    // The message carries a pointer to data, which is how didApply can be read here after the
    // call.
    message.SetData(&data, kMessageParameterRootMotion);
    controller.SendMessageAny(kAnimatorMoveBuiltin, message);
    EXPECT_TRUE(data.didApply);
    EXPECT_NEAR(10.25f, X(controller), 1e-3f);
    // The earlier rotation had w = cos(0.5), about 0.88. A value of 1 shows that the identity from
    // the root motion has replaced it.
    EXPECT_NEAR(1.0f, transform.GetRotation().w, 1e-6f);
}
} // namespace
