/*
 * Checks how a game object's world box, local box and eight corner points are worked out from the
 * placement its renderer has cached. Fake renderers, registered as real engine classes, stand in
 * for mesh and skinned ones, and the hook RendererBoundsOf lets the code under test read them. A
 * test writes the wanted placement into a fake's `next`; a refresh copies that into the cache, and
 * the query then reads the cache. Once a first query has cached a placement, a later change to
 * `next` shows after a dirty flag is set.
 */
#include "Runtime/Misc/GameObjectBounds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <vector>

// Named, not anonymous: its class IDs stay apart from other tests built in the same unit.
namespace GameObjectBoundsTest
{
using Orvex::Component;
using Orvex::GameObject;

enum
{
    kRendererID = 25,
    kMeshRendererID = 23,
    kSkinnedMeshRendererID = 137,
};

// A renderer of the given class whose refresh installs `next`.
template <int kClassID> class FakeRenderer : public Component, public BaseRenderer
{
  public:
    // Starts with an identity matrix and zero boxes, so a fake that a test leaves alone has no
    // extent and counts as having no bounds.
    FakeRenderer(MemLabelId label, ObjectCreationMode mode)
        : Component(label, mode)
    {
        next.worldMatrix.SetIdentity();
        next.worldAABB = AABB::zero;
        next.localAABB = AABB::zero;
    }
    static int GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtualInternal() const override { return kClassID; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(FakeRenderer, label)(label, mode);
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
    void Render(int, const ChannelAssigns&) override {}
    // Replaces the whole cached placement, so values belong in `next` and not in m_TransformInfo.
    // It leaves both dirty flags as they are: the zero flags that the refresh test expects have to
    // come from the code that calls it.
    void UpdateTransformInfo() override
    {
        ++updates;
        m_TransformInfo = next;
    }

    TransformInfo next;
    int updates = 0;
};
typedef FakeRenderer<kMeshRendererID> MeshRendererFake;
typedef FakeRenderer<kSkinnedMeshRendererID> SkinnedRendererFake;

// Returns false and leaves `out` untouched for a component that is no renderer.
bool RendererBoundsOf(Component& component, RendererBounds& out)
{
    // Component and BaseRenderer are separate bases of the fake, so getting from one to the other
    // is a cross cast that needs dynamic_cast; the result is null when the object has no
    // BaseRenderer part.
    BaseRenderer* renderer = dynamic_cast<BaseRenderer*>(&component);
    if (renderer == nullptr)
        return false;
    FillRendererBounds(*renderer, out);
    return true;
}

// Compares with a tolerance because the values have been through matrices. Near 10 a float's steps
// are about 1e-6 wide, so 1e-5 allows for roughly ten steps of rounding.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

// Registers the abstract base first, without a producer, because the two concrete classes name its
// ID as their base.
void RegisterRendererClasses()
{
    Object::RegisterClass(kRendererID, Component::GetClassIDStatic(), "Renderer",
                          (int)sizeof(MeshRendererFake), nullptr, true, false);
    Object::RegisterClass(kMeshRendererID, kRendererID, "MeshRenderer", (int)sizeof(MeshRendererFake),
                          &MeshRendererFake::PRODUCE, false, false);
    Object::RegisterClass(kSkinnedMeshRendererID, kRendererID, "SkinnedMeshRenderer",
                          (int)sizeof(SkinnedRendererFake), &SkinnedRendererFake::PRODUCE, false, false);
}

// Game objects with a real transform and a renderer whose cached placement the test sets.
class GameObjectBoundsTest : public testing::Test
{
  protected:
    // The order matters: leftovers of an earlier test go first, the renderer callback is recorded
    // before InitializeAllClasses, and message identifiers exist before class initialisation while
    // handlers are built after it.
    void SetUp() override
    {
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        CommonStringTable::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterInitializeClassCallback(kRendererID, RegisterRendererClasses, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Object::CallPostInitializeClass();
        GameObject::InitializeMessageHandlers();

        PrimitiveServiceHooks hooks = {};
        hooks.getRendererBounds = RendererBoundsOf;
        SetPrimitiveServiceHooks(&hooks);
    }

    // Undoes SetUp from the objects down: they are unloaded while their classes are still
    // registered, and the object manager goes last.
    void TearDown() override
    {
        SetPrimitiveServiceHooks(nullptr);
        std::vector<Object*> alive;
        // The objects are gathered into a separate list first, so the loop does not walk a
        // container that unloading changes.
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        Object::CleanupAllClasses();
        CommonStringTable::StaticCleanup();
        BaseObjectManager::StaticDestroy();
    }

    // Creates, resets and attaches a component. T must be the very class registered under its
    // static ID, since the static_cast checks nothing.
    template <class T> static T* Add(GameObject& go)
    {
        T* component =
            static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        component->Reset();
        go.AddComponentInternal(component);
        return component;
    }

    // Gives a game object with no components, not even a transform; TearDown unloads it if the
    // test does not.
    static GameObject* NewGameObject()
    {
        GameObject* go = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        go->Reset();
        return go;
    }

    // A game object at (10, 0, 0), turned 90 degrees about y, scaled by 2.
    static Transform* PlacedTransform(GameObject& go)
    {
        Transform* transform = Add<Transform>(go);
        // A local point is scaled, then turned, then moved: (1, 0, 0) becomes (2, 0, 0), then (0,
        // 0, -2), and ends at (10, 0, -2).
        transform->SetLocalTRS(Vector3f(10, 0, 0), AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), kPI / 2),
                               Vector3f(2, 2, 2));
        return transform;
    }
};

TEST_F(GameObjectBoundsTest, WithoutRendererEverythingIsZeroAndFalse)
{
    GameObject& go = *NewGameObject();
    Add<Transform>(go);
    // Starts with a box that is not zero, so the check below proves that a failed query overwrites
    // it. The same values are put back before the local query, because the first one has zeroed
    // them.
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    EXPECT_FALSE(CalculateWorldAABB(go, &box));
    EXPECT_EQ(AABB::zero, box);
    EXPECT_EQ(AABB::zero, CalculateWorldAABB(go));
    box = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    EXPECT_FALSE(CalculateLocalAABB(go, &box));
    EXPECT_EQ(AABB::zero, box);
    Vector3f corners[8];
    EXPECT_FALSE(CalculateAABBCornerVertices(go, corners));
}

TEST_F(GameObjectBoundsTest, WorldBoundsNeedExtentOnSomeAxis)
{
    struct Case
    {
        Vector3f extent; // of the renderer's world box, centred at (5, 6, 7)
        bool expected;
    };
    const Case cases[] = {
        {Vector3f(1, 0, 1), true}, // flat
        {Vector3f(0, 0, 0.5f), true},
        {Vector3f(0, 0, 0), false},
    };
    for (const Case& c : cases)
    {
        // A new game object for each case gives a renderer with nothing cached. No dirty flag is
        // set here, so the test also relies on a new renderer being refreshed at its first query.
        GameObject& go = *NewGameObject();
        Add<Transform>(go);
        MeshRendererFake* renderer = Add<MeshRendererFake>(go);
        renderer->next.worldAABB = AABB(Vector3f(5, 6, 7), c.extent);

        AABB box;
        EXPECT_EQ(c.expected, CalculateWorldAABB(go, &box));
        // On failure the centre is dropped as well: a zero extent at (5, 6, 7) must give the zero
        // box, not a point at that place.
        const AABB expected = c.expected ? renderer->next.worldAABB : AABB::zero;
        EXPECT_EQ(expected, box);
        EXPECT_EQ(expected, CalculateWorldAABB(go));
    }
}

TEST_F(GameObjectBoundsTest, ChangeFlagsRefreshTheCachedPlacementOnce)
{
    GameObject& go = *NewGameObject();
    Add<Transform>(go);
    MeshRendererFake* renderer = Add<MeshRendererFake>(go);
    renderer->next.worldAABB = AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    renderer->next.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

    struct Case
    {
        UInt8 transformDirty; // flags set before the call
        UInt8 boundsDirty;
        int updates; // refreshes the call runs
    };
    // Either flag is enough to cause a refresh, both together still cause a single one, and with
    // neither the cached placement is used as it is.
    const Case cases[] = {{1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        // Form 0 asks for the world box and form 1 for the local box; both must treat the flags
        // alike.
        for (int form = 0; form < 2; ++form)
        {
            renderer->m_TransformDirty = c.transformDirty;
            renderer->m_BoundsDirty = c.boundsDirty;
            renderer->updates = 0;
            AABB box;
            if (form == 0)
                CalculateWorldAABB(go, &box);
            else
                CalculateLocalAABB(go, &box);
            EXPECT_EQ(c.updates, renderer->updates) << "form " << form;
            EXPECT_EQ(0, renderer->m_TransformDirty);
            EXPECT_EQ(0, renderer->m_BoundsDirty);
        }
    }
}

TEST_F(GameObjectBoundsTest, LocalBoundsGoThroughTheRenderersOwnMatrix)
{
    GameObject& go = *NewGameObject();
    Transform* transform = PlacedTransform(go);
    MeshRendererFake* renderer = Add<MeshRendererFake>(go);
    // The renderer sits one unit along the object's own x axis.
    Matrix4x4f offset;
    offset.SetTranslate(Vector3f(1, 0, 0));
    // The offset applies first, so it is measured along the object's own axes. Taking the object's
    // transform out again leaves just the offset: the centre (0, 0.5, 0) moves to (1, 0.5, 0) and
    // the extent keeps its size, without the scale of 2.
    renderer->next.worldMatrix = transform->GetLocalToWorldMatrix() * offset;
    renderer->next.localAABB = AABB(Vector3f(0, 0.5f, 0), Vector3f(1, 2, 3));

    AABB box;
    ASSERT_TRUE(CalculateLocalAABB(go, &box));
    ExpectNear(Vector3f(1, 0.5f, 0), box.m_Center, "centre");
    ExpectNear(Vector3f(1, 2, 3), box.m_Extent, "extent");

    renderer->next.localAABB = AABB(Vector3f(3, 3, 3), Vector3f::zero);
    // The first query has cached the earlier box. Without this flag the second one would still see
    // the extent (1, 2, 3) and succeed.
    renderer->m_BoundsDirty = 1;
    EXPECT_FALSE(CalculateLocalAABB(go, &box));
    EXPECT_EQ(AABB::zero, box);
}

TEST_F(GameObjectBoundsTest, CornersOfMeshRenderersMoveWithTheTransform)
{
    GameObject& go = *NewGameObject();
    Transform* transform = PlacedTransform(go);
    MeshRendererFake* renderer = Add<MeshRendererFake>(go);
    // The renderer's own matrix stays identity here, so correct corners can come only from the
    // game object's transform. The corner (1, 3, 3), for example, is scaled to (2, 6, 6), turned
    // to (6, 6, -2) and moved to (16, 6, -2).
    renderer->next.localAABB = AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 3));
    renderer->next.worldAABB = AABB(Vector3f(100, 100, 100), Vector3f(1, 1, 1)); // not used

    Vector3f local[8];
    renderer->next.localAABB.GetVertices(local);
    Vector3f corners[8];
    ASSERT_TRUE(CalculateAABBCornerVertices(go, corners));
    for (int i = 0; i < 8; ++i)
        ExpectNear(transform->TransformPoint(local[i]), corners[i], "corner");
}

TEST_F(GameObjectBoundsTest, CornersOfSkinnedRenderersAreTheWorldBox)
{
    GameObject& go = *NewGameObject();
    PlacedTransform(go);
    SkinnedRendererFake* renderer = Add<SkinnedRendererFake>(go);
    renderer->next.localAABB = AABB(Vector3f(0, 1, 0), Vector3f(9, 9, 9)); // not used
    renderer->next.worldAABB = AABB(Vector3f(4, 5, 6), Vector3f(1, 2, 3));

    Vector3f expected[8];
    renderer->next.worldAABB.GetVertices(expected);
    Vector3f corners[8];
    ASSERT_TRUE(CalculateAABBCornerVertices(go, corners));
    // Compared exactly and index by index: the world box's corners pass through no matrix, and
    // their order must be that of GetVertices.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], corners[i]) << i;

    // A box without extent still has its corners written.
    renderer->next.worldAABB = AABB(Vector3f(4, 5, 6), Vector3f::zero);
    renderer->m_TransformDirty = 1;
    EXPECT_FALSE(CalculateAABBCornerVertices(go, corners));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Vector3f(4, 5, 6), corners[i]) << i;
}
} // namespace GameObjectBoundsTest
