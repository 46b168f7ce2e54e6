/*
 * Checks how box and capsule colliders turn their stored sizes and the transform's scale into
 * PhysX geometry, and how those fields survive serialization. The geometry tests build a collider
 * on a game object, change it through its setters, then read the live shape back from the kit and
 * compare it with worked-out numbers. The table-driven tests use a new object per case, so no
 * shape or scale carries over. The storage tests write a collider to bytes and read them into a
 * second, freshly produced one.
 */
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/CapsuleCollider.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <string>

using namespace physx;
using Orvex::GameObject;

namespace
{
using BoxCapsuleColliderTests = PhysicsTest;

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Half extents take the lossy scale's size without its sign and never reach zero.
TEST_F(BoxCapsuleColliderTests, BoxHalfExtentsFromSizeAndScale)
{
    struct Case
    {
        Vector3f scale;
        Vector3f size;
        Vector3f half;
    };
    // Half extent is 0.5 × |scale × size| on each axis: in the second case x gives 0.5 × |−2 × 1|
    // = 1. In the third, size 0 ends at the floor of about 1.19e-7 and size −4 gives 2.
    const Case cases[] = {
        {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(0.5f, 0.5f, 0.5f)},
        {Vector3f(-2, 1, 1), Vector3f(1, 2, 3), Vector3f(1, 1, 1.5f)},
        {Vector3f(1, 1, 1), Vector3f(0, 1, -4), Vector3f(1.1920929e-7f, 0.5f, 2)},
    };
    for (const Case& c : cases)
    {
        GameObject& gameObject = NewGameObject("Box");
        TransformOf(gameObject).SetLocalScale(c.scale);
        BoxCollider& box = AddComponent<BoxCollider>(gameObject);
        box.SetSize(c.size);
        // The zeros are only a placeholder that getBoxGeometry overwrites; it returns false if the
        // shape is not a box.
        PxBoxGeometry geometry(0, 0, 0);
        ASSERT_TRUE(box.GetShape()->getBoxGeometry(geometry));
        // The tolerance has to be far below 1.19e-7, or a half extent of exactly 0 would pass for
        // the floor.
        ExpectNear(c.half, Vector3f(geometry.halfExtents.x, geometry.halfExtents.y, geometry.halfExtents.z), 1e-9f);
        ExpectNear(c.half, box.GetGlobalExtents(Vector3f::one), 1e-9f);
        DestroyObjectHighLevel(&gameObject, true);
    }
}

// The centre moves the shape; a scale change resizes it and, on a body, its mass distribution.
TEST_F(BoxCapsuleColliderTests, BoxCentreAndScaleReachTheLiveShape)
{
    GameObject& gameObject = NewGameObject("Box", Vector3f(0, 3, 0));
    Rigidbody& body = AddComponent<Rigidbody>(gameObject);
    BoxCollider& box = AddComponent<BoxCollider>(gameObject);
    box.SetCenter(Vector3f(1, 0, 0));
    EXPECT_NEAR(1.0f, box.GetShape()->getLocalPose().p.x, 1e-6f);
    // The box is the body's only shape, so the centre of mass must follow its centre.
    EXPECT_NEAR(1.0f, body.GetActor()->getCMassLocalPose().p.x, 1e-6f);
    // Kept from before the scale change, as the later check is a ratio and not a fixed value.
    const float inertiaBefore = body.GetActor()->getMassSpaceInertiaTensor().y;
    TransformOf(gameObject).SetLocalScale(Vector3f(2, 2, 2));
    PxBoxGeometry geometry(0, 0, 0);
    box.GetShape()->getBoxGeometry(geometry);
    EXPECT_NEAR(1.0f, geometry.halfExtents.x, 1e-6f);
    // The scaled centre, and the larger box's inertia.
    EXPECT_NEAR(2.0f, box.GetShape()->getLocalPose().p.x, 1e-6f);
    // At an unchanged mass, inertia grows with the square of the size, so doubling the box gives
    // four times the value; a factor of 3 leaves room and still fails if the inertia was not
    // recomputed.
    EXPECT_GT(body.GetActor()->getMassSpaceInertiaTensor().y, inertiaBefore * 3);
}

TEST_F(BoxCapsuleColliderTests, BoxStoresSizeAndCentreAndReadsTheOldHalfSize)
{
    GameObject& gameObject = NewGameObject("Box");
    BoxCollider& box = AddComponent<BoxCollider>(gameObject);
    box.SetSize(Vector3f(0.5f, 1, 2));
    box.SetCenter(Vector3f(7, 8, 9));
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(box);
    TypeTree tree;
    BuildTypeTree(box, tree);
    EXPECT_EQ(2, tree.GetNode(0).m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // The comparison covers order as well as names, since the streamed bytes carry the fields in
    // this order.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled", "m_Size", "m_Center"}),
              names);

    // Version 1 held half the size under another name.
    TypeTreeIterator size = tree.Root().Children().Next().Next().Next().Next();
    // Stops the test if the four steps above no longer land on the size, because renaming another
    // field would make the rest meaningless.
    ASSERT_EQ(std::string("m_Size"), size.Name());
    // Only the description changes, not the bytes: the same data now claims to be version 1 with a
    // half size, which sends ReadSafe through the conversion.
    tree.AssignNameString(size, "m_Extents");
    tree.GetNode(0).m_Version = 1;
    BoxCollider& old = *static_cast<BoxCollider*>(Produce(BoxCollider::GetClassIDStatic()));
    ASSERT_TRUE(ReadSafe(old, tree, bytes.data(), bytes.size()));
    // The stored (0.5, 1, 2) is taken as half the size and doubled, while the centre comes through
    // unchanged.
    EXPECT_EQ(Vector3f(1, 2, 4), old.GetSize());
    EXPECT_EQ(Vector3f(7, 8, 9), old.GetCenter());
}

// Radius from the larger scale across the axis, length a − 2r from the radius before its floor.
TEST_F(BoxCapsuleColliderTests, CapsuleExtentsFromRadiusHeightDirectionAndScale)
{
    // The expected length is that of the straight part between the cap centres, without the caps.
    struct Case
    {
        Vector3f scale;
        int direction;
        float radius;
        float height;
        float expectedRadius;
        float expectedLength;
    };
    // In the first case the length is 2 − 2 × 0.5 = 1. In the second the radius is 0.5 × 3 = 1.5,
    // so 2 − 3 = −1 is raised to the 1e-5 floor. In the fifth the radius −0.5 ends at its floor,
    // but the length still uses it: 1 + 1 = 2. In the last the scale's sign is dropped: 2 × 3 − 1
    // = 5.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 1, 0.5f, 2, 0.5f, 1},
        {Vector3f(1, 3, 1), 2, 0.5f, 2, 1.5f, 1e-5f},  // along Z: the Y scale widens it
        {Vector3f(1, 3, 1), 1, 0.5f, 2, 0.5f, 5},      // along Y: 3 × 2 − 2 × 0.5
        {Vector3f(1, 1, 1), 0, 0.5f, 0.5f, 0.5f, 1e-5f}, // shorter than its caps
        {Vector3f(1, 1, 1), 1, -0.5f, 1, 1e-5f, 2},    // a negative radius lengthens it
        {Vector3f(-2, 1, 1), 0, 0.5f, 3, 0.5f, 5},
    };
    for (const Case& c : cases)
    {
        GameObject& gameObject = NewGameObject("Capsule");
        TransformOf(gameObject).SetLocalScale(c.scale);
        CapsuleCollider& capsule = AddComponent<CapsuleCollider>(gameObject);
        capsule.SetDirection(c.direction);
        capsule.SetRadius(c.radius);
        capsule.SetHeight(c.height);
        const Vector2f extents = capsule.GetGlobalExtents(Vector3f::one);
        SCOPED_TRACE(c.expectedLength);
        EXPECT_NEAR(c.expectedRadius, extents.x, 1e-6f);
        EXPECT_NEAR(c.expectedLength, extents.y, 1e-6f);
        // Setters on a live capsule each update only their own part of the geometry, so the shape
        // is rebuilt to get radius and length from the final values together.
        capsule.ReCreate();
        PxCapsuleGeometry geometry(0, 0);
        ASSERT_TRUE(capsule.GetShape()->getCapsuleGeometry(geometry));
        EXPECT_NEAR(c.expectedRadius, geometry.radius, 1e-6f);
        // The kit keeps half the straight length, hence the factor.
        EXPECT_NEAR(0.5f * c.expectedLength, geometry.halfHeight, 1e-6f);
        DestroyObjectHighLevel(&gameObject, true);
    }
}

// A live capsule's setters change only their own value of the geometry; the direction turns the
// shape at once and keeps the sizes.
TEST_F(BoxCapsuleColliderTests, CapsuleSettersChangeOnlyTheirPartOfTheLiveShape)
{
    GameObject& gameObject = NewGameObject("Capsule");
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(gameObject);
    capsule.SetHeight(4);
    PxCapsuleGeometry geometry(0, 0);
    capsule.GetShape()->getCapsuleGeometry(geometry);
    EXPECT_NEAR(0.5f, geometry.radius, 1e-6f);
    // (4 − 2 × 0.5) / 2 = 1.5.
    EXPECT_NEAR(1.5f, geometry.halfHeight, 1e-6f);
    // Worked out afresh, the half height would now be (4 − 2 × 1) / 2 = 1, but the radius setter
    // leaves the kit's old value in place.
    capsule.SetRadius(1);
    capsule.GetShape()->getCapsuleGeometry(geometry);
    EXPECT_NEAR(1.0f, geometry.radius, 1e-6f);
    EXPECT_NEAR(1.5f, geometry.halfHeight, 1e-6f); // not yet 1

    // Along Y the kit's X axis is turned −90° about Z.
    PxTransform pose = capsule.GetShape()->getActor()->getGlobalPose();
    // sin(−45°), the z part of a quaternion for a −90° turn.
    EXPECT_NEAR(-0.70710677f, pose.q.z, 1e-6f);
    capsule.SetDirection(2);
    pose = capsule.GetShape()->getActor()->getGlobalPose();
    // Direction 2 is a +90° turn about Y, which lays the kit's X axis along Z; sin(45°) is now in
    // y and the earlier z part is gone.
    EXPECT_NEAR(0.70710677f, pose.q.y, 1e-6f);
    EXPECT_NEAR(0.0f, pose.q.z, 1e-6f);
    capsule.GetShape()->getCapsuleGeometry(geometry);
    EXPECT_NEAR(1.5f, geometry.halfHeight, 1e-6f);

    // Bounds: radius plus the half length along the axis, wherever the axis points.
    TransformOf(gameObject).SetRotation(AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), 3.14159265f));
    const AABB bounds = capsule.GetBounds();
    // Along Z the extent is 1 + (4 − 2 × 1) / 2 = 2, so it follows the stored radius and height
    // and not the half height of 1.5 seen above. The half turn about Y leaves the capsule's axis
    // on Z.
    ExpectNear(Vector3f(1, 1, 2), bounds.GetExtent(), 1e-5f);
}

TEST_F(BoxCapsuleColliderTests, CapsuleStoresItsFields)
{
    GameObject& gameObject = NewGameObject("Capsule");
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(gameObject);
    capsule.SetRadius(0.25f);
    capsule.SetHeight(3);
    capsule.SetDirection(0);
    capsule.SetCenter(Vector3f(1, 2, 3));
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(capsule);
    CapsuleCollider& read = *static_cast<CapsuleCollider*>(Produce(CapsuleCollider::GetClassIDStatic()));
    const StreamedReadResult result = ReadStreamed<false>(read, bytes);
    EXPECT_FALSE(result.failed);
    // The reader must stop exactly where the writer did, which catches a field that only one of
    // them handles.
    EXPECT_EQ(bytes.size(), result.end);
    // Exact comparison is right here, as the values are stored as floats without any arithmetic.
    EXPECT_EQ(0.25f, read.GetRadius());
    EXPECT_EQ(3.0f, read.GetHeight());
    EXPECT_EQ(0, read.GetDirection());
    EXPECT_EQ(Vector3f(1, 2, 3), read.GetCenter());
}
} // namespace
