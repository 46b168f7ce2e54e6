#include "Runtime/Dynamics/Dynamics3/MeshCollider.h"

#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/CubeMesh.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace physx;
using Orvex::GameObject;

void InitializeModule_Physics();
void CleanupModule_Physics();
void RegisterClass_MeshCollider();

namespace
{
class MeshColliderTests : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InitializeModule_Physics();
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        CleanupModule_Physics();
    }
    void BeforeStartUp() override
    {
        RegisterInitializeClassCallback(Mesh::GetClassIDStatic(), Mesh::RegisterClass, nullptr, nullptr, nullptr);
        InstallPhysicsClasses();
        RegisterClass_MeshCollider();
    }

    static Mesh& NewCube()
    {
        Mesh& mesh = *static_cast<Mesh*>(Produce(Mesh::GetClassIDStatic()));
        FillCubeMesh(mesh);
        return mesh;
    }
    static MeshCollider& AddMeshCollider(GameObject& gameObject, Mesh& mesh, bool convex = false)
    {
        MeshCollider& collider = AddComponent<MeshCollider>(gameObject);
        collider.SetConvex(convex);
        collider.SetSharedMesh(&mesh);
        return collider;
    }
    static PxMeshScale ScaleOf(const MeshCollider& collider)
    {
        const PxGeometryHolder geometry = collider.GetShape()->getGeometry();
        return geometry.getType() == PxGeometryType::eCONVEXMESH ? geometry.convexMesh().scale
                                                                  : geometry.triangleMesh().scale;
    }
    static PxU32 LiveTriangleMeshes() { return GetDynamicsSDK()->getNbTriangleMeshes(); }
};

const char kRefusal[] = "Non-convex MeshColliders with non-kinematic Rigidbodies are no longer supported in Orvex 5.0.";

// Triangles go on a static actor or a kinematic body; a moving body refuses them, said once at the
// next fixed step; the hull goes anywhere.
TEST_F(MeshColliderTests, TrianglesOnlyWithoutAMovingBodyAndTheRefusalIsSaidAtTheNextStep)
{
    Mesh& cube = NewCube();
    GameObject& still = NewGameObject("Still");
    MeshCollider& onStatic = AddMeshCollider(still, cube);
    ASSERT_NE(nullptr, onStatic.GetShape());
    EXPECT_EQ(PxGeometryType::eTRIANGLEMESH, onStatic.GetShape()->getGeometryType());
    EXPECT_EQ(nullptr, onStatic.GetRigidbody());

    GameObject& kinematic = NewGameObject("Kinematic", Vector3f(5, 0, 0));
    AddComponent<Rigidbody>(kinematic).SetIsKinematic(true);
    MeshCollider& onKinematic = AddMeshCollider(kinematic, cube);
    ASSERT_NE(nullptr, onKinematic.GetShape());
    EXPECT_NE(nullptr, onKinematic.GetRigidbody());

    GameObject& moving = NewGameObject("Moving", Vector3f(10, 0, 0));
    AddComponent<Rigidbody>(moving);
    MeshCollider& onBody = AddMeshCollider(moving, cube);
    EXPECT_EQ(nullptr, onBody.GetShape());
    EXPECT_EQ(0, CountLogsContaining(kRefusal));
    m_Manager->FixedUpdateStep(0.02f);
    m_Manager->FixedUpdateStep(0.02f);
    EXPECT_EQ(1, CountLogsContaining(kRefusal));

    onBody.SetConvex(true);
    ASSERT_NE(nullptr, onBody.GetShape());
    EXPECT_EQ(PxGeometryType::eCONVEXMESH, onBody.GetShape()->getGeometryType());
    m_Manager->FixedUpdateStep(0.02f);
    EXPECT_EQ(1, CountLogsContaining(kRefusal));
}

// Axis-aligned positive scales ride on the mesh's own cooked mesh; a mirror or a shear cooks a
// private one, which goes when the scale comes back and when the collider goes.
TEST_F(MeshColliderTests, MirroredOrShearedScalesCookAPrivateMeshAndGiveItBack)
{
    Mesh& cube = NewCube();
    GameObject& gameObject = NewGameObject("Scaled");
    MeshCollider& collider = AddMeshCollider(gameObject, cube);
    ASSERT_NE(nullptr, collider.GetShape());
    const PxU32 shared = LiveTriangleMeshes();

    struct Case
    {
        Vector3f scale;
        bool sharedMesh;
        PxVec3 kitScale;
    };
    const Case cases[] = {
        {Vector3f(2, 3, 4), true, PxVec3(2, 3, 4)},
        {Vector3f(2, 2, 2), true, PxVec3(2, 2, 2)},
        {Vector3f(-1, 1, 1), false, PxVec3(1, 1, 1)},
        {Vector3f(1, 1, 1), true, PxVec3(1, 1, 1)},
        {Vector3f(1, -2, 1), false, PxVec3(1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        TransformOf(gameObject).SetLocalScale(c.scale);
        ASSERT_NE(nullptr, collider.GetShape());
        EXPECT_EQ(c.sharedMesh, collider.UsesSharedPhysicsMesh()) << c.scale.x << " " << c.scale.y;
        EXPECT_EQ(c.kitScale, ScaleOf(collider).scale) << c.scale.x << " " << c.scale.y;
        EXPECT_EQ(shared + (c.sharedMesh ? 0 : 1), LiveTriangleMeshes());
    }

    // A rotated child under a non-uniformly scaled parent shears once its scale changes.
    GameObject& parent = NewGameObject("Parent");
    TransformOf(parent).SetLocalScale(Vector3f(1, 3, 1));
    TransformOf(gameObject).SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(collider.UsesSharedPhysicsMesh());
    TransformOf(gameObject).SetLocalRotation(Quaternionf(0, 0, 0.38268343f, 0.92387953f));
    TransformOf(gameObject).SetParent(&TransformOf(parent), kParentKeepLocalValues);
    TransformOf(gameObject).SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_TRUE(collider.IsScaleBakingRequired());
    EXPECT_FALSE(collider.UsesSharedPhysicsMesh());
    EXPECT_EQ(shared + 1, LiveTriangleMeshes());

    DestroyObjectHighLevel(&parent, true);
    EXPECT_EQ(shared, LiveTriangleMeshes());
}

// A missing or triangle-less mesh makes no shape and says nothing; deleting the mesh takes the
// shape away; setting the built mesh again changes nothing; an inactive object builds on activation.
TEST_F(MeshColliderTests, MeshChangesAndActivation)
{
    GameObject& gameObject = NewGameObject("Mesh");
    MeshCollider& collider = AddComponent<MeshCollider>(gameObject);
    EXPECT_EQ(nullptr, collider.GetShape());
    Mesh& points = *static_cast<Mesh*>(Produce(Mesh::GetClassIDStatic()));
    const Vector3f three[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    points.SetVertices(three, 3);
    collider.SetSharedMesh(&points);
    EXPECT_EQ(nullptr, collider.GetShape());
    EXPECT_TRUE(s_Logs.empty());

    Mesh& cube = NewCube();
    collider.SetSharedMesh(&cube);
    PxShape* shape = collider.GetShape();
    ASSERT_NE(nullptr, shape);
    collider.SetSharedMesh(&cube);
    EXPECT_EQ(shape, collider.GetShape());
    DestroyObjectHighLevel(&cube, true);
    EXPECT_EQ(nullptr, collider.GetShape());

    Mesh& other = NewCube();
    gameObject.Deactivate(Orvex::kDeactivateSetInactive);
    collider.SetSharedMesh(&other);
    EXPECT_EQ(nullptr, collider.GetShape());
    gameObject.Activate();
    EXPECT_NE(nullptr, collider.GetShape());
    EXPECT_EQ(other.GetInstanceID(), GetIPhysics()->GetColliderSharedMeshInstanceID(collider));
}

// A ray reports the triangle it hit, and the triangle's corners give the texture coordinate.
TEST_F(MeshColliderTests, RaysReportTheTriangleAndItsTextureCoordinate)
{
    Mesh& cube = NewCube();
    GameObject& gameObject = NewGameObject("Target", Vector3f(0, 0, 5));
    MeshCollider& collider = AddMeshCollider(gameObject, cube);
    ASSERT_NE(nullptr, collider.GetShape());
    RaycastHit hit;
    ASSERT_TRUE(GetRaycastInterface()->Raycast(Ray(Vector3f(0.5f, -0.5f, 0), Vector3f(0, 0, 1)), 100, ~0, hit));
    EXPECT_NEAR(4, hit.point.z, 1e-5f);
    EXPECT_NEAR(-1, hit.normal.z, 1e-5f);
    ASSERT_NE(0xFFFFFFFFu, hit.faceID);
    UInt32 corners[3];
    ASSERT_TRUE(cube.ExtractTriangle(hit.faceID, corners));
    // The hit triangle is one of the face at z = -1 (vertices 16-19).
    for (UInt32 corner : corners)
        EXPECT_TRUE(corner >= 16 && corner < 20) << corner;
    // The face at z = -1 spans x and y over uv (0..1): (0.5, -0.5) sits at uv (0.25, 0.75) or its
    // mirror by the face's corner order; both components come from the corners' weights.
    const Vector2f uv = CalculateRaycastTexcoord(&collider, hit.uv, hit.point, hit.faceID, 0);
    const bool xFirst = (std::abs(uv.x - 0.75f) < 1e-5f && std::abs(uv.y - 0.25f) < 1e-5f) ||
                        (std::abs(uv.x - 0.25f) < 1e-5f && std::abs(uv.y - 0.75f) < 1e-5f);
    EXPECT_TRUE(xFirst) << uv.x << " " << uv.y;
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexcoord(&collider, hit.uv, hit.point, 1000, 0));
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexcoord(nullptr, hit.uv, hit.point, hit.faceID, 0));

    // From inside, the cube's faces look away: no hit from its centre.
    EXPECT_FALSE(GetRaycastInterface()->Raycast(Ray(Vector3f(0, 0, 5), Vector3f(0, 0, 1)), 0.5f, ~0, hit));
}

// A cooked hull falls and rests where a box of its size does, upright and in place even with its
// side a little past the floor's edge: no margin around it, its whole face in contact.
TEST_F(MeshColliderTests, AHullRestsOnItsOwnSurface)
{
    Mesh& cube = NewCube();
    GameObject& floor = NewGameObject("Floor", Vector3f(0, -0.5f, 0));
    AddComponent<BoxCollider>(floor).SetSize(Vector3f(3, 1, 3));
    GameObject& crate = NewGameObject("Crate", Vector3f(1.1f, 3, 0));
    TransformOf(crate).SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
    AddComponent<Rigidbody>(crate);
    MeshCollider& collider = AddMeshCollider(crate, cube, true);
    ASSERT_NE(nullptr, collider.GetShape());
    for (int step = 0; step < 150; ++step)
        m_Manager->FixedUpdateStep(0.02f);
    const Vector3f at = TransformOf(crate).GetPosition();
    EXPECT_NEAR(0.5f, at.y, 0.005f);
    EXPECT_NEAR(1.1f, at.x, 0.005f);
    EXPECT_NEAR(1, TransformOf(crate).GetRotation().w, 1e-4f);
}
// Version 2: the collider's fields, "m_Convex", aligned, "m_Mesh"; read back as written.
TEST_F(MeshColliderTests, StoresConvexAndMesh)
{
    Mesh& cube = NewCube();
    GameObject& gameObject = NewGameObject("Stored");
    MeshCollider& collider = AddMeshCollider(gameObject, cube, true);
    TypeTree tree;
    BuildTypeTree(collider, tree);
    EXPECT_EQ(2, tree.GetNode(0).m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled", "m_Convex", "m_Mesh"}),
              names);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(collider);
    MeshCollider& read = *static_cast<MeshCollider*>(Produce(MeshCollider::GetClassIDStatic()));
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    EXPECT_TRUE(read.GetConvex());
    EXPECT_EQ(cube.GetInstanceID(), read.GetSharedMesh().GetInstanceID());
}
} // namespace
