/*
 * Checks the terrain collider from heightmap to PhysX shape: scale and pose of the height field,
 * shapes for trees, stored fields, refused descriptions and the module that attaches colliders.
 * The fixture registers the terrain classes and installs a terrain manager around each test. Most
 * tests build a TerrainData, link it to a collider, which makes the shapes, and then inspect those
 * shapes or cast rays straight down at them. Later changes to the data must reach the collider
 * through that link.
 */
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/Dynamics3/TerrainCollider.h"
#include "Runtime/Dynamics/Dynamics3/WheelCollider.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <vector>

using namespace physx;
using Orvex::GameObject;

void RegisterClass_TerrainData();
void RegisterClass_TerrainCollider();
void InstallTerrainClasses();

namespace
{
class TerrainColliderTests : public PhysicsTest
{
  protected:
    void BeforeStartUp() override
    {
        // The terrain classes have to be registered before the helpers and tests ask for them by
        // class ID.
        InstallTerrainClasses();
        RegisterClass_TerrainData();
        RegisterClass_TerrainCollider();
    }
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InitializePhysicsModule();
        // The global points at a member of the fixture, so TearDown must clear it before the
        // fixture goes away.
        SetITerrainManager(&m_Terrains);
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        // The base goes first, while the terrain manager and the physics module are still
        // installed, so whatever it destroys can still reach them.
        PhysicsTest::TearDown();
        SetITerrainManager(nullptr);
        CleanupPhysicsModule();
        g_RegisterClassTerrainData = nullptr;
    }
    // 33 × 33 samples of one height, cells of the scale's x and z.
    TerrainData& NewTerrainData(const Vector3f& scale, SInt16 sample)
    {
        TerrainData& data = *static_cast<TerrainData*>(Produce(TerrainData::GetClassIDStatic()));
        Heightmap& heightmap = data.GetHeightmap();
        heightmap.SetResolution(0);
        // 33 samples span 32 cells, so a scale of 2 gives a side of 64.
        heightmap.SetSize(Vector3f(32 * scale.x, scale.y, 32 * scale.z));
        // Heights are stored as fractions of the full height: sample 16383 becomes 0.5, which at a
        // height of 600 lies at 300.
        const std::vector<float> heights(33 * 33, sample / 32766.0f);
        heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
        return data;
    }
    TerrainCollider& NewTerrain(TerrainData* data, const Vector3f& at = Vector3f::zero)
    {
        GameObject& terrain = NewGameObject("Terrain", at);
        TerrainCollider& collider = AddComponent<TerrainCollider>(terrain);
        if (data != nullptr)
            collider.SetTerrainData(data);
        return collider;
    }
    // Casts straight down through at most 5000 units against all layers. A miss gives -1e9, far
    // below any height used here, so it cannot be taken for ground.
    static float HitHeight(const Vector3f& from)
    {
        RaycastHit hit;
        if (!GetPhysicsManager().Raycast(Ray(from, Vector3f(0, -1, 0)), 5000, hit, -1))
            return -1e9f;
        return hit.point.y;
    }

    TerrainManager m_Terrains;
};

// Height scale scale.y / 32766, rows along x at scale x, columns along z at scale z.
TEST_F(TerrainColliderTests, AHeightFieldAtTheHeightmapsScale)
{
    TerrainCollider& empty = NewTerrain(nullptr);
    EXPECT_EQ(nullptr, empty.GetShape());
    TerrainData& data = NewTerrainData(Vector3f(2, 600, 2), 16383);
    // Linking data to a collider that is already awake must build the shape right away, with no
    // separate Create call.
    empty.SetTerrainData(&data);
    ASSERT_NE(nullptr, empty.GetShape());
    PxHeightFieldGeometry geometry;
    ASSERT_TRUE(empty.GetShape()->getHeightFieldGeometry(geometry));
    EXPECT_EQ(600 / 32766.0f, geometry.heightScale);
    EXPECT_EQ(2.0f, geometry.rowScale);
    EXPECT_EQ(2.0f, geometry.columnScale);
    // Half of 600 is 300. The grid ends at 32 × 2 = 64, so the next ray at x = 65 falls one unit
    // outside it.
    EXPECT_NEAR(600.0f * 16383 / 32766, HitHeight(Vector3f(2, 1000, 2)), 1e-3f);
    EXPECT_EQ(-1e9f, HitHeight(Vector3f(65, 1000, 2))); // past the grid

    // Moving moves it; turning does not turn it.
    Transform& transform = TransformOf(empty.GetGameObject());
    transform.SetPosition(Vector3f(10, 5, 0));
    transform.SetRotation(AxisAngleToQuaternionSafe(Vector3f(0, 0, 1), 0.5f));
    const PxTransform pose = empty.GetShape()->getActor()->getGlobalPose();
    EXPECT_EQ(PxVec3(10, 5, 0), pose.p);
    // A w of exactly 1 is the identity rotation, so none of the half radian about z got through.
    EXPECT_EQ(1.0f, pose.q.w);
    EXPECT_NEAR(305.0f, HitHeight(Vector3f(13, 1000, 1)), 1e-3f);

    // New heights make the linked collider again.
    const std::vector<float> flat(33 * 33, 0.0f);
    data.GetHeightmap().SetHeights(0, 0, 33, 33, flat.data(), false);
    const float top = 1;
    // Raises the single sample (1, 1) to full height. It lies one 2 m cell in from the corner at
    // (10, 5, 0), so its peak is at x = 12, z = 2 and height 5 + 600.
    data.GetHeightmap().SetHeights(1, 1, 1, 1, &top, false);
    ASSERT_NE(nullptr, empty.GetShape());
    EXPECT_NEAR(605.0f, HitHeight(Vector3f(12, 1000, 2)), 1e-3f);
    // 0.01 into a 2 m cell is 0.005 of the way along the diagonal, so the height is 5 + 3 = 8.
    // This also fixes which way the cell is split: with the other diagonal the corner triangle
    // would have three samples at 0 and the ray would hit at 5.
    EXPECT_NEAR(5.0f + 600 * 0.005f, HitHeight(Vector3f(10.01f, 1000, 0.01f)), 0.01f); // up the slope to it

    // The data's destruction takes the shapes.
    GameObject& owner = empty.GetGameObject();
    data.AddUser(&owner);
    data.UpdateUsers(1);
    EXPECT_NE(nullptr, empty.GetShape());
    // The data object stays alive here; only the notice is sent. The value 1 above leaves a shape
    // in place, while 256 must remove it.
    data.UpdateUsers(256);
    EXPECT_EQ(nullptr, empty.GetShape());
}

TEST_F(TerrainColliderTests, TreesSitOnTheTerrainAtTheirScale)
{
    // 1000 × 600 × 500.
    TerrainData& data = NewTerrainData(Vector3f(1000 / 32.0f, 600, 500 / 32.0f), 0);
    // The prefab's own position must not leak into the placed tree: the shape is expected at x =
    // 502, not 509.
    GameObject& prefab = NewGameObject("Tree", Vector3f(7, 7, 7));
    SphereCollider& trunk = AddComponent<SphereCollider>(prefab);
    trunk.SetCenter(Vector3f(1, 0, 0));
    GameObject& odd = NewGameObject("Odd", Vector3f::zero, &TransformOf(prefab));
    // A collider kind that terrain cannot take. It must be skipped with one log while the sphere
    // beside it is still built, which is why one shape is expected below.
    AddComponent<WheelCollider>(odd);
    data.GetTreeDatabase().GetTreePrototypes().push_back(TreePrototype{PPtr<GameObject>(&prefab), 0});
    TreeInstance tree;
    // Positions are fractions of the terrain's size: 0.5 × 1000 = 500 and 0.25 × 500 = 125.
    tree.position = Vector3f(0.5f, 0, 0.25f);
    // Unequal scales show which one is used where: the width scale of 2 moves the sphere's x
    // offset, and the larger height scale of 3 sets its radius.
    tree.widthScale = 2;
    tree.heightScale = 3;
    data.GetTreeDatabase().GetInstances().push_back(tree);

    // The prototype and the instance are already in the data, because linking it here is what
    // builds the tree shapes.
    TerrainCollider& terrain = NewTerrain(&data, Vector3f(0, 0, 0));
    EXPECT_EQ(1, CountLogsContaining("TerrainCollider: WheelCollider is not supported on terrain at the moment."));
    PxRigidStatic* trees = terrain.GetTreeActor();
    ASSERT_NE(nullptr, trees);
    ASSERT_EQ(1u, trees->getNbShapes());
    PxShape* shape = nullptr;
    trees->getShapes(&shape, 1);
    const PxTransform local = shape->getLocalPose();
    // The sphere's own offset of 1 doubled by the width scale, from (500, 0, 125).
    EXPECT_NEAR(502, local.p.x, 1e-3f);
    EXPECT_NEAR(0, local.p.y, 1e-3f);
    EXPECT_NEAR(125, local.p.z, 1e-3f);
    PxSphereGeometry sphere(0);
    ASSERT_TRUE(shape->getSphereGeometry(sphere));
    EXPECT_NEAR(1.5f, sphere.radius, 1e-5f); // 0.5 at the largest of the scales
    // Tree shapes point back to the terrain collider, not to the prefab's sphere, but their filter
    // word carries the prefab's layer in its low byte.
    EXPECT_EQ(&terrain, shape->userData);
    EXPECT_EQ(prefab.GetLayer(), shape->getSimulationFilterData().word0 & 0xFF);

    // Without tree colliders: the height field alone.
    terrain.SetEnableTreeColliders(false);
    terrain.Create(nullptr);
    EXPECT_EQ(nullptr, terrain.GetTreeActor());
    EXPECT_NE(nullptr, terrain.GetShape());
}

TEST_F(TerrainColliderTests, NoTriggersAndTheOldFieldName)
{
    TerrainCollider& terrain = NewTerrain(nullptr);
    terrain.SetIsTrigger(true);
    EXPECT_EQ(1, CountLogsContaining("TerrainColliders can no longer act as triggers since Orvex 5.0"));
    EXPECT_FALSE(terrain.GetIsTrigger());

    // Trees are on by default, as the tree test relies on, so reading false back below proves that
    // the stored value was found.
    terrain.SetEnableTreeColliders(false);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(terrain);
    TypeTree tree;
    BuildTypeTree(terrain, tree);
    TypeTreeIterator last = tree.Root().Children();
    // Stops at the last sibling. The name check after the loop makes sure the right field gets
    // renamed if another is ever added behind it.
    while (!last.Next().IsNull())
        last = last.Next();
    ASSERT_EQ(std::string("m_EnableTreeColliders"), last.Name());
    // Only the name in the tree changes, not the bytes, so the data now looks as if written under
    // the old name. ReadSafe has to map that name to the present field.
    tree.AssignNameString(last, "m_CreateTreeColliders");
    TerrainCollider& old = *static_cast<TerrainCollider*>(Produce(TerrainCollider::GetClassIDStatic()));
    ASSERT_TRUE(ReadSafe(old, tree, bytes.data(), bytes.size()));
    EXPECT_FALSE(old.GetEnableTreeColliders());
}

// A description whose buffer is not rows × columns samples, or with fewer than 2 of either,
// makes no height field and says so.
TEST_F(TerrainColliderTests, BadHeightFieldDescriptionsAreRefused)
{
    std::vector<PxHeightFieldSample> samples(6, PxHeightFieldSample{0, 0x80, 0});
    struct Case
    {
        PxU32 rows, columns, bytes;
        bool made;
    };
    // A sample takes 4 bytes, so 2 × 3 needs 24. The second case is one sample short and the third
    // would need 36. The last two match in size but have a single row or column.
    const Case cases[] = {{2, 3, 24, true}, {2, 3, 20, false}, {3, 3, 24, false}, {1, 6, 24, false}, {6, 1, 24, false}};
    for (const Case& c : cases)
    {
        PxHeightFieldDesc desc;
        desc.nbRows = c.rows;
        desc.nbColumns = c.columns;
        desc.samples.data = samples.data();
        desc.samplesByteSize = c.bytes;
        // The log count adds up over the loop, so each case compares with its own starting count:
        // a refusal adds exactly one.
        const int before = CountLogsContaining("PxCreateHeightField");
        void* field = GetIPhysics()->CreateNxHeightField(&desc);
        EXPECT_EQ(c.made, field != nullptr) << c.rows << " " << c.columns << " " << c.bytes;
        EXPECT_EQ(c.made ? before : before + 1, CountLogsContaining("PxCreateHeightField"));
        // Refused cases pass null here.
        GetIPhysics()->ReleaseHeightField(field);
    }
    // A heightmap without samples gives a collider no shape.
    TerrainData& empty = *static_cast<TerrainData*>(Produce(TerrainData::GetClassIDStatic()));
    EXPECT_EQ(nullptr, NewTerrain(&empty).GetShape());
}

TEST_F(TerrainColliderTests, TheModuleAttachesCollidersWhileInstalled)
{
    SetupTerrainPhysicsModule();
    ASSERT_NE(nullptr, GetITerrainPhysics());
    TerrainData& data = NewTerrainData(Vector3f(1, 10, 1), 100);
    GameObject& terrain = NewGameObject("Terrain");
    // One call has to add the component and link the data, since the test then finds both a
    // collider and a finished shape.
    GetITerrainPhysics()->AttachTerrainCollider(terrain, data);
    TerrainCollider* collider =
        dynamic_cast<TerrainCollider*>(terrain.QueryComponentExactTypeImplementation(TerrainCollider::GetClassIDStatic()));
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(&data, collider->GetTerrainData());
    EXPECT_NE(nullptr, collider->GetShape());
    CleanupTerrainPhysicsModule();
    EXPECT_EQ(nullptr, GetITerrainPhysics());
}
} // namespace
