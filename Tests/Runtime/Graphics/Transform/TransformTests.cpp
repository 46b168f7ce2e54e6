#include "Runtime/Graphics/Transform/Transform.h"

#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Graphics/Transform/TransformTestFixture.h"
#include "Tests/Runtime/Serialize/RemapRecorder.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Math/VectorTestUtility.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>
#include <limits>

namespace TransformTest
{
namespace
{
class TransformHierarchyTest : public ObjectModelFixture
{
  protected:
    // root "a" with children "b" (with child "c") and "d".
    void MakeTree()
    {
        a = NewGameObject("a");
        b = NewGameObject("b", &TransformOf(*a));
        c = NewGameObject("c", &TransformOf(*b));
        d = NewGameObject("d", &TransformOf(*a));
    }
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    GameObject* c = nullptr;
    GameObject* d = nullptr;
};

Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    return AxisAngleToQuaternionSafe(axis, degrees * kDeg2Rad);
}

// The world matrix as the product of every local TRS from the root down.
Matrix4x4f NaiveWorldMatrix(const Transform& t)
{
    Matrix4x4f local;
    local.SetTRS(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    if (t.GetParent() == nullptr)
        return local;
    return NaiveWorldMatrix(*t.GetParent()) * local;
}
} // namespace

TEST_F(TransformHierarchyTest, SetParentKeepingWorldPoseKeepsPositionRotationScaleAndMatrix)
{
    struct Case
    {
        Vector3f oldPosition, newPosition; // of the two parents
        Quaternionf oldRotation, newRotation;
        Vector3f oldScale, newScale;
        float childDegrees; // about z; non-uniform parents need axis-aligned children (no shear)
    };
    const Case cases[] = {
        // rotated and uniformly scaled parents
        {{1, 2, 3},
         {-4, 0.5f, 7},
         AxisAngle({0, 1, 0}, 90),
         AxisAngle({1, 1, 0}, 33),
         {2, 2, 2},
         {0.5f, 0.5f, 0.5f},
         30},
        // non-uniform scale on an unrotated parent
        {{0, 0, 0},
         {3, 3, 3},
         Quaternionf::identity(),
         Quaternionf::identity(),
         {1, 2, 3},
         {3, 1, 0.25f},
         90},
        // a mirrored parent
        {{5, -1, 2},
         {0, 0, 0},
         AxisAngle({0, 0, 1}, 45),
         AxisAngle({0, 1, 0}, -120),
         {-2, -2, -2},
         {1, 1, 1},
         30},
    };
    for (const Case& test : cases)
    {
        GameObject* oldParent = NewGameObject("old");
        GameObject* newParent = NewGameObject("new");
        GameObject* child = NewGameObject("child", &TransformOf(*oldParent));
        TransformOf(*oldParent).SetLocalTRS(test.oldPosition, test.oldRotation, test.oldScale);
        TransformOf(*newParent).SetLocalTRS(test.newPosition, test.newRotation, test.newScale);
        Transform& t = TransformOf(*child);
        t.SetLocalTRS({0.5f, -1, 2}, AxisAngle({0, 0, 1}, test.childDegrees), {1, 1, 1});

        const Vector3f position = t.GetPosition();
        const Quaternionf rotation = t.GetRotation();
        const Vector3f lossyScale = t.GetWorldScaleLossy();
        const Matrix4x4f matrix = t.GetLocalToWorldMatrix();

        ASSERT_TRUE(t.SetParent(&TransformOf(*newParent), kParentKeepWorldPose));
        EXPECT_EQ(&TransformOf(*newParent), t.GetParent());
        ExpectNear(position, t.GetPosition(), 1e-5f);
        EXPECT_NEAR(1.0f, Abs(Dot(rotation, t.GetRotation())), 1e-5f);
        ExpectNear(lossyScale, t.GetWorldScaleLossy(), 1e-5f);
        EXPECT_TRUE(CompareApproximately(matrix, t.GetLocalToWorldMatrix(), 1e-5f));
        EXPECT_TRUE(CompareApproximately(NaiveWorldMatrix(t), t.GetLocalToWorldMatrix(), 1e-5f));
    }
}

TEST_F(TransformHierarchyTest, SetParentKeepingWorldPoseKeepsARectTransformsWorldCorners)
{
    // Two canvas-like parents of different sizes and places; the child's world corners stay.
    GameObject* parents[2];
    for (int i = 0; i < 2; ++i)
    {
        parents[i] = NewObject<GameObject>();
        parents[i]->Reset();
        UI::RectTransform* rect = NewObject<UI::RectTransform>();
        rect->Reset();
        parents[i]->AddComponentInternal(rect);
        parents[i]->Activate();
        rect->SetSizeDelta(Vector2f(200.0f + 100.0f * i, 100.0f));
        rect->SetLocalPosition(Vector3f(10.0f * i, -5.0f * i, 0.0f));
    }
    GameObject* child = NewObject<GameObject>();
    child->Reset();
    UI::RectTransform* rect = NewObject<UI::RectTransform>();
    rect->Reset();
    child->AddComponentInternal(rect);
    child->Activate();
    ASSERT_TRUE(rect->SetParent(&TransformOf(*parents[0]), kParentKeepLocalValues));
    rect->SetAnchorMinWithoutNotification(Vector2f(0.1f, 0.2f));
    rect->SetAnchorMaxWithoutNotification(Vector2f(0.6f, 0.9f));
    rect->SetSizeDelta(Vector2f(20.0f, 30.0f));

    Vector3f before[4], after[4];
    rect->GetWorldCorners(before);
    ASSERT_TRUE(rect->SetParent(&TransformOf(*parents[1]), kParentKeepWorldPose));
    rect->GetWorldCorners(after);
    for (int i = 0; i < 4; ++i)
        ExpectNear(before[i], after[i], 1e-4f);
}

TEST_F(TransformHierarchyTest, SetParentMessagesReachSubtreeAndEachParentOnce)
{
    MakeTree();
    GameObject* target = NewGameObject("target");
    for (GameObject* go : {a, b, c, d, target})
        AddNew<Listener>(*go);
    gEvents.clear();

    ASSERT_TRUE(TransformOf(*b).SetParent(&TransformOf(*target), kParentKeepLocalValues));

    // The moved subtree hears the coming change first, in depth-first order.
    const std::vector<Event> before = EventsNamed("OnBeforeTransformParentChanged");
    ASSERT_EQ(2u, before.size());
    EXPECT_EQ("b", before[0].object);
    EXPECT_EQ("c", before[1].object);
    EXPECT_EQ("OnBeforeTransformParentChanged", gEvents.front().what);

    const std::vector<Event> children = EventsNamed("OnTransformChildrenChanged");
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ("a", children[0].object);
    EXPECT_EQ("target", children[1].object);

    // Local values kept: position, rotation, scale and hierarchy bits; descendants add position.
    const std::vector<Event> changed = EventsNamed("OnTransformChanged");
    ASSERT_EQ(2u, changed.size());
    EXPECT_EQ("b", changed[0].object);
    EXPECT_EQ(43, changed[0].value);
    EXPECT_EQ("c", changed[1].object);
    EXPECT_EQ(43, changed[1].value);
    EXPECT_EQ(2u, EventsNamed("OnTransformParentChanged").size());

    // The same parent again: true and silent.
    gEvents.clear();
    EXPECT_TRUE(TransformOf(*b).SetParent(&TransformOf(*target)));
    EXPECT_TRUE(gEvents.empty());

    // Keeping the world pose sends only the hierarchy bit (plus position below).
    TransformOf(*b).SetParent(nullptr, kParentKeepWorldPose);
    EXPECT_EQ(32, EventsNamed("OnTransformChanged")[0].value);
    EXPECT_EQ(33, EventsNamed("OnTransformChanged")[1].value);

    // Silent: nothing at all.
    gEvents.clear();
    EXPECT_TRUE(
        TransformOf(*b).SetParent(&TransformOf(*a), (SetParentOption)(kParentSilent | kParentKeepWorldPose)));
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(&TransformOf(*a), TransformOf(*b).GetParent());
}

TEST_F(TransformHierarchyTest, SetParentRefusals)
{
    MakeTree();
    Transform& ta = TransformOf(*a);
    Transform& tb = TransformOf(*b);
    Transform& tc = TransformOf(*c);

    // Under itself or a descendant: refused silently, nothing changes.
    EXPECT_FALSE(ta.SetParent(&tc));
    EXPECT_FALSE(tb.SetParent(&tb));
    EXPECT_EQ(nullptr, ta.GetParent());
    EXPECT_EQ(&tb, tc.GetParent());
    EXPECT_EQ(2, ta.GetChildrenCount());

    // A game object being destroyed.
    GameObject* doomed = NewGameObject("doomed");
    doomed->WillDestroyGameObject();
    EXPECT_FALSE(tc.SetParent(&TransformOf(*doomed)));
    EXPECT_EQ(&tb, tc.GetParent());
    EXPECT_TRUE(gErrors.empty());

    // During activation of the old parent: refused with the message.
    Recorder* recorder = AddNew<Recorder>(*c);
    bool result = true;
    recorder->onDeactivate = [&] { result = tc.SetParent(nullptr); };
    b->SetSelfActive(false);
    EXPECT_FALSE(result);
    EXPECT_EQ(&tb, tc.GetParent());
    ASSERT_EQ(1u, gErrors.size());
    EXPECT_EQ("Cannot change GameObject hierarchy while activating or deactivating the parent.", gErrors[0]);
}

TEST_F(TransformHierarchyTest, SiblingIndex)
{
    struct Case
    {
        int index;    // passed for child 0 of (0, 1, 2)
        int expected; // its order afterwards
        bool notifies;
    };
    const Case cases[] = {{0, 0, false}, {1, 1, true}, {-1, 2, true}, {0x7FFFFFFF, 2, true}, {2, 2, true}};
    for (const Case& test : cases)
    {
        GameObject* root = NewGameObject("root");
        GameObject* first = NewGameObject("first", &TransformOf(*root));
        NewGameObject("second", &TransformOf(*root));
        NewGameObject("third", &TransformOf(*root));
        AddNew<Listener>(*first);
        gEvents.clear();
        TransformOf(*first).SetSiblingIndexInternal(test.index, true);
        EXPECT_EQ(test.expected, TransformOf(*first).GetOrder()) << test.index;
        EXPECT_EQ(3, TransformOf(*root).GetChildrenCount());
        const std::vector<Event> changed = EventsNamed("OnTransformChanged");
        EXPECT_EQ(test.notifies ? 1u : 0u, changed.size()) << test.index;
        if (test.notifies)
        {
            EXPECT_EQ(128, changed[0].value);
            // A listening game object also hears the parent-changed message on a sibling move.
            EXPECT_EQ(1u, EventsNamed("OnTransformParentChanged").size());
        }
    }
}

TEST_F(TransformHierarchyTest, ChangeNotificationReachesSubtreeSynchronously)
{
    MakeTree();
    AddNew<Listener>(*a);
    AddNew<Listener>(*c);
    // d has no listener: its transform sends nothing, but its children's would still be reached.
    gEvents.clear();

    TransformOf(*a).SetLocalRotation(AxisAngle({0, 1, 0}, 10));
    const std::vector<Event> changed = EventsNamed("OnTransformChanged");
    ASSERT_EQ(2u, changed.size());
    EXPECT_EQ("a", changed[0].object);
    EXPECT_EQ(kChangedRotation, changed[0].value);
    EXPECT_EQ("c", changed[1].object);
    EXPECT_EQ(kChangedRotation | kChangedPosition, changed[1].value);
    EXPECT_TRUE(EventsNamed("OnTransformParentChanged").empty());

    // Unchanged values send nothing and leave the changed flag alone.
    Transform& tc = TransformOf(*c);
    tc.SetChangedFlag(false);
    gEvents.clear();
    tc.SetLocalPosition(tc.GetLocalPosition());
    EXPECT_TRUE(gEvents.empty());
    EXPECT_FALSE(tc.GetChangedFlag());

    // Pending bits recorded without notification are merged into the next notification.
    tc.SetLocalPositionOnCompareWithoutNotification(Vector3f(0.000001f, 0, 0));
    EXPECT_EQ(0, tc.GetPendingChanges());
    tc.SetLocalScaleOnCompareWithoutNotification(Vector3f(2, 2, 2));
    EXPECT_TRUE(gEvents.empty());
    TransformOf(*a).SendTransformChangedToModifiedTransforms();
    ASSERT_EQ(1u, gEvents.size());
    EXPECT_EQ("c", gEvents[0].object);
    EXPECT_EQ(kChangedScale, gEvents[0].value);
}

// The worker-side notice goes only where no message would: a leaf nothing listens to.
TEST_F(TransformHierarchyTest, ANoticeWithoutMessagesGoesOnlyWhereNoneWouldBeSent)
{
    MakeTree();
    AddNew<Listener>(*d);
    Transform& tb = TransformOf(*b);
    Transform& tc = TransformOf(*c);
    Transform& td = TransformOf(*d);
    const Vector3f moved(1, 2, 3);
    tc.GetLocalToWorldMatrix();
    // b keeps its value, so that c's world matrix is right while b's notice waits.
    const Vector3f kept = tb.GetLocalPosition();
    for (Transform* t : {&tb, &tc, &td})
    {
        t->SetChangedFlag(false);
        t->SetLocalTRSWithoutNotification(t == &tb ? &kept : &moved, nullptr, nullptr);
    }
    gEvents.clear();
    tc.SendTransformChangedWithoutMessages();
    EXPECT_EQ(0, tc.GetPendingChanges());
    EXPECT_TRUE(tc.GetChangedFlag());
    // Its cached world matrix went with the change.
    ExpectNear(tc.GetPosition(), tc.GetLocalToWorldMatrix().GetPosition(), 1e-5f);
    // A parent and a listened-to leaf keep their change for the notice, which still sends it.
    tb.SendTransformChangedWithoutMessages();
    td.SendTransformChangedWithoutMessages();
    EXPECT_EQ(kChangedPosition, tb.GetPendingChanges());
    EXPECT_EQ(kChangedPosition, td.GetPendingChanges());
    EXPECT_FALSE(tb.GetChangedFlag());
    EXPECT_FALSE(td.GetChangedFlag());
    EXPECT_TRUE(gEvents.empty());
    TransformOf(*a).SendTransformChangedToModifiedTransforms();
    const std::vector<Event> changed = EventsNamed("OnTransformChanged");
    ASSERT_EQ(1u, changed.size());
    EXPECT_EQ("d", changed[0].object);
    EXPECT_EQ(kChangedPosition, changed[0].value);
}

TEST_F(TransformHierarchyTest, WorldMatrixCacheMatchesNaiveProductAndIsInvalidated)
{
    // A chain deeper than the cached chain, with varied scales so the type bits show.
    std::vector<GameObject*> chain;
    chain.push_back(NewGameObject("0"));
    for (int i = 1; i < 70; ++i)
    {
        chain.push_back(NewGameObject("n", &TransformOf(*chain.back())));
        const float s = (i % 7 == 0) ? -1.0f : 1.0f;
        TransformOf(*chain.back())
            .SetLocalTRS({0.01f * i, 0.05f, -0.02f * i}, AxisAngle({1, (float)i, 0.5f}, 3.0f * i),
                         {s, 1.0f + 0.001f * (i % 3), 1.0f});
    }
    Transform& leaf = TransformOf(*chain.back());
    Transform& middle = TransformOf(*chain[20]);
    EXPECT_TRUE(CompareApproximately(NaiveWorldMatrix(middle), middle.GetLocalToWorldMatrix(), 1e-4f));
    EXPECT_TRUE(CompareApproximately(NaiveWorldMatrix(leaf), leaf.GetLocalToWorldMatrix(), 1e-4f));
    ExpectNear(leaf.GetPosition(), leaf.GetLocalToWorldMatrix().GetPosition(), 1e-4f);

    // A change high up invalidates the caches below.
    TransformOf(*chain[3]).SetLocalPosition({10, 0, 0});
    EXPECT_TRUE(CompareApproximately(NaiveWorldMatrix(leaf), leaf.GetLocalToWorldMatrix(), 1e-4f));

    // Without notification the caller notifies before reading.
    Transform& t = TransformOf(*chain[1]);
    t.GetLocalToWorldMatrix();
    t.SetPositionWithoutNotification({7, 8, 9});
    t.SendTransformChanged(kChangedPosition);
    ExpectNear(Vector3f(7, 8, 9), t.GetLocalToWorldMatrix().GetPosition(), 1e-5f);
}

TEST_F(TransformHierarchyTest, TransformTypes)
{
    struct Case
    {
        Vector3f scale;
        int localType;
    };
    const Case cases[] = {
        {{-2, -2, -2}, 6}, {{1, 1, 1.00005f}, 0}, {{2, 2, 2}, 1},
        {{1, 2, 3}, 2},    {{-1, 2, 3}, 6},       {{1, 1, 1}, 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.localType, (int)CalculateLocalScaleType(test.scale)) << test.scale.x << test.scale.z;

    GameObject* parent = NewGameObject("parent");
    GameObject* child = NewGameObject("child", &TransformOf(*parent));
    TransformOf(*parent).SetLocalScale({-1, 2, 3});
    TransformOf(*child).SetLocalScale({-2, -2, -2});
    Matrix4x4f m;
    // Two mirrorings cancel; non-uniform stays.
    EXPECT_EQ(2, (int)TransformOf(*child).CalculateTransformMatrix(m));
    EXPECT_EQ(6, (int)TransformOf(*parent).CalculateTransformMatrix(m));
    TransformOf(*parent).SetLocalScale({3, 3, 3});
    TransformOf(*child).SetLocalScale({1, 1, 1});
    EXPECT_EQ(1, (int)TransformOf(*child).CalculateTransformMatrix(m));
}

TEST_F(TransformHierarchyTest, WorldQueriesAndSetters)
{
    GameObject* parent = NewGameObject("parent");
    GameObject* child = NewGameObject("child", &TransformOf(*parent));
    Transform& p = TransformOf(*parent);
    Transform& t = TransformOf(*child);
    p.SetLocalTRS({1, 2, 3}, AxisAngle({0, 1, 0}, 90), {2, 0, 2});

    // A zero-scale axis maps to 0 instead of infinity.
    const Vector3f local = p.InverseTransformPoint({5, 5, 5});
    EXPECT_EQ(0.0f, local.y);
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.z));

    p.SetLocalScale({2, 2, 2});
    t.SetPosition({4, -1, 0.5f});
    ExpectNear(Vector3f(4, -1, 0.5f), t.GetPosition(), 1e-5f);
    ExpectNear(Vector3f(4, -1, 0.5f), p.TransformPoint(p.InverseTransformPoint({4, -1, 0.5f})), 1e-5f);
    const Quaternionf world = AxisAngle({1, 0, 0}, 20);
    t.SetRotation(world);
    EXPECT_NEAR(1.0f, Abs(Dot(world, t.GetRotation())), 1e-6f);
    ExpectNear(Vector3f(0, 0, 1), t.InverseTransformDirection(t.TransformDirection({0, 0, 1})), 1e-5f);

    // A tiny axis (squared length below 0.00001) does nothing.
    t.SetLocalRotation(Quaternionf::identity());
    const Quaternionf before = t.GetLocalRotation();
    t.RotateAroundSafe({0.001f, 0, 0}, 1.0f);
    EXPECT_TRUE(before == t.GetLocalRotation());
    t.RotateAroundLocalSafe({0, 2, 0}, kPI);
    EXPECT_NEAR(1.0f, Abs(Dot(AxisAngle({0, 1, 0}, 180) * before, t.GetLocalRotation())), 1e-5f);
    t.SetLocalRotation(Quaternionf::identity());

    Matrix3x3f rs = p.GetWorldRotationAndScale();
    t.SetWorldRotationAndScale(rs * Matrix3x3f(3, 0, 0, 0, 1, 0, 0, 0, 0.5f));
    ExpectNear(Vector3f(3 * 1, 1, 0.5f), t.GetLocalScale(), 1e-5f);
}

TEST_F(TransformHierarchyTest, LossyScaleIsTheWorldScalesDiagonal)
{
    // Roots with no rotation answer from their own scale: the same bits as the full product.
    GameObject* root = NewGameObject("root");
    GameObject* child = NewGameObject("child", &TransformOf(*root));
    Transform& r = TransformOf(*root);
    Transform& c = TransformOf(*child);
    const Quaternionf rotations[] = {Quaternionf::identity(), AxisAngle({0, 0, 1}, 30)};
    const Vector3f scales[] = {{2, 0.5f, 3}, {-1, 0, -0.0f}, {1e-20f, 7, 1e20f}};
    for (const Quaternionf& rotation : rotations)
        for (const Vector3f& scale : scales)
            for (Transform* t : {&r, &c})
            {
                r.SetLocalTRS({1, 2, 3}, rotation, scale);
                c.SetLocalTRS({0, 1, 0}, Quaternionf::identity(), {1, 2, 1});
                const Matrix3x3f full = t->GetWorldScale();
                const Vector3f lossy = t->GetWorldScaleLossy();
                for (int i = 0; i < 3; ++i)
                {
                    const float expected = full.Get(i, i);
                    EXPECT_EQ(0, memcmp(&expected, &lossy[i], sizeof(float))) << i << " " << lossy[i];
                }
            }
}

TEST_F(TransformHierarchyTest, PathLookup)
{
    MakeTree();
    GameObject* ab = NewGameObject("ab");
    (void)ab;
    struct Case
    {
        GameObject* from; // null: from a root of an active game object
        const char* path;
        GameObject* expected;
    };
    const Case cases[] = {
        {nullptr, "a", a},    {nullptr, "a/b/c", c},
        {nullptr, "/a/d", d}, {nullptr, "/b", nullptr},
        {nullptr, "b/c", c},  {nullptr, "", nullptr},
        {nullptr, "ab", ab},  {nullptr, "abc", nullptr},
        {a, "b", b},          {a, "b/c", c},
        {c, "../../d", d},    {a, "..", nullptr},
        {c, "..", b},         {a, "", a},
        {a, "bc", nullptr},   {b, "/a/b", b},
        {a, "bb", nullptr},   {a, "c", nullptr},
        {a, ".", nullptr},
    };
    for (const Case& test : cases)
    {
        Transform* found = test.from
                               ? FindRelativeTransformWithPath(TransformOf(*test.from), test.path, false)
                               : FindActiveTransformWithPath(test.path);
        Transform* expected = test.expected ? &TransformOf(*test.expected) : nullptr;
        EXPECT_EQ(expected, found) << (test.from ? test.from->GetName() : "-") << " " << test.path;
    }

    // A name that is only a prefix of the path's first component does not match: "ab" must not
    // reach the child "b" of "a".
    ab->SetSelfActive(false);
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("ab"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("ab/c"));

    // Active only: the relative search below the root skips inactive children.
    b->SetSelfActive(false);
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("a/b/c"));
    EXPECT_EQ(&TransformOf(*c), FindRelativeTransformWithPath(TransformOf(*a), "b/c", false));

    EXPECT_EQ(&TransformOf(*c), FindTransformWithName(&TransformOf(*a), "c"));
    EXPECT_EQ("b/c", CalculateTransformPath(TransformOf(*c), &TransformOf(*a)));
    EXPECT_EQ("a/b/c", CalculateTransformPath(TransformOf(*c), nullptr));
    EXPECT_EQ("", CalculateTransformPath(TransformOf(*a), &TransformOf(*a)));
    std::string path;
    AppendTransformPath(path, "x");
    AppendTransformPath(path, "y");
    EXPECT_EQ("x/y", path);
}

TEST_F(TransformHierarchyTest, CheckConsistencyRepairsLinks)
{
    MakeTree();
    Transform& ta = TransformOf(*a);
    Transform& tb = TransformOf(*b);
    Transform& td = TransformOf(*d);
    Transform& tc = TransformOf(*c);
    Transform::TransformComList& children = ta.GetChildrenInternal();
    children.push_back(&tb);     // linked twice
    children.push_back(nullptr); // could not be loaded
    children.push_back(&tc);     // has another parent
    children.push_back(&tb);     // three times
    ta.CheckConsistency();
    ASSERT_EQ(2, ta.GetChildrenCount());
    EXPECT_EQ(&tb, &ta.GetChild(0));
    EXPECT_EQ(&td, &ta.GetChild(1));
    const std::vector<std::string> expected = {
        "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from "
        "parent",
        "CheckConsistency: Transform child can't be loaded",
        "CheckConsistency: Transform child has another parent",
    };
    EXPECT_EQ(expected, gErrors);

    // The child side: a missing link in the parent is added; bad numbers are zeroed.
    tb.GetChildrenInternal().clear();
    tc.CheckConsistency();
    EXPECT_EQ(0, tc.GetOrder());
    EXPECT_EQ(1, tb.GetChildrenCount());
    tc.SetLocalTRS({std::numeric_limits<float>::quiet_NaN(), 1, 2}, Quaternionf::identity(),
                   {std::numeric_limits<float>::infinity(), 1, 1});
    tc.SetLocalRotation(Quaternionf(0, 0, 0, 0));
    tc.CheckConsistency();
    EXPECT_TRUE(Vector3f(0, 1, 2) == tc.GetLocalPosition());
    EXPECT_TRUE(Vector3f(0, 1, 1) == tc.GetLocalScale());
    EXPECT_TRUE(Quaternionf::identity() == tc.GetLocalRotation());
}

// Loaded links that make a transform its own ancestor (through others or directly) would make
// every walk of the hierarchy endless: the check cuts the transform from its father.
TEST_F(TransformHierarchyTest, CheckConsistencyBreaksAFatherCycle)
{
    MakeTree(); // a > b > c, a > d
    Transform& ta = TransformOf(*a);
    Transform& tb = TransformOf(*b);
    Transform& tc = TransformOf(*c);
    Transform& td = TransformOf(*d);
    ta.SetParentInternal(&tc); // a > b > c > a
    tb.CheckConsistency();
    EXPECT_EQ(nullptr, tb.GetParent());
    EXPECT_EQ(&tb, tb.GetRoot());
    ASSERT_EQ(1, ta.GetChildrenCount());
    EXPECT_EQ(&td, &ta.GetChild(0));
    EXPECT_EQ(&tc, ta.GetParent());

    gErrors.clear();
    td.SetParentInternal(&td); // its own father and child
    td.CheckConsistency();
    EXPECT_EQ(nullptr, td.GetParent());
    EXPECT_EQ(0, td.GetChildrenCount());
    EXPECT_EQ(0, ta.GetChildrenCount()); // d left a when it took itself as father
    EXPECT_EQ((std::vector<std::string>{
                  "CheckConsistency: Transform is its own ancestor; detached from its parent"}),
              gErrors);
}

// A transform below a cycle, not on it, would walk into it as well: its check cuts the cycle where
// its own walk up enters it, before the component repairs (whose messages walk up from here) run.
TEST_F(TransformHierarchyTest, CheckConsistencyCutsACycleAboveTheTransformWhereItsWalkEntersIt)
{
    MakeTree(); // a > b > c, a > d
    Transform& ta = TransformOf(*a);
    Transform& tc = TransformOf(*c);
    Transform& td = TransformOf(*d);
    ta.SetParentInternal(&tc); // a > b > c > a, with d hanging from a
    gErrors.clear();
    td.CheckConsistency();
    EXPECT_EQ(nullptr, ta.GetParent());
    EXPECT_EQ(&ta, td.GetRoot());
    EXPECT_EQ(&ta, tc.GetRoot());
    EXPECT_EQ(0, tc.GetChildrenCount());
    EXPECT_EQ((std::vector<std::string>{
                  "CheckConsistency: Transform is its own ancestor; detached from its parent"}),
              gErrors);
}

TEST_F(TransformHierarchyTest, SerializedLayoutRoundTripsInBothByteOrders)
{
    MakeTree();
    Transform& tb = TransformOf(*b);
    tb.SetLocalTRS({1, 2, 3}, Quaternionf(0, 0.6f, 0, 0.8f), {4, 5, 6});

    // Component part (12), rotation (16), position and scale (24), one child (4 + 12), father (12).
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(tb);
    ASSERT_EQ(12u + 40u + 16u + 12u, bytes.size());
    float rotationY;
    memcpy(&rotationY, bytes.data() + 12 + 4, 4);
    EXPECT_EQ(0.6f, rotationY);
    SInt32 childCount, childID, fatherID;
    memcpy(&childCount, bytes.data() + 52, 4);
    memcpy(&childID, bytes.data() + 56, 4);
    memcpy(&fatherID, bytes.data() + 68, 4);
    EXPECT_EQ(1, childCount);
    EXPECT_EQ(TransformOf(*c).GetInstanceID(), childID);
    EXPECT_EQ(TransformOf(*a).GetInstanceID(), fatherID);

    const dynamic_array<UInt8> swapped = WriteStreamed<true>(tb);
    ASSERT_EQ(bytes.size(), swapped.size());
    EXPECT_EQ(bytes[12 + 4], swapped[12 + 7]);

    Transform* copy = NewObject<Transform>();
    const StreamedReadResult read = ReadStreamed<true>(*copy, swapped);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(swapped.size(), read.end);
    EXPECT_TRUE(tb.GetLocalPosition() == copy->GetLocalPosition());
    EXPECT_TRUE(tb.GetLocalRotation() == copy->GetLocalRotation());
    EXPECT_TRUE(tb.GetLocalScale() == copy->GetLocalScale());
    EXPECT_EQ(2, (int)copy->GetLocalScaleType());
    EXPECT_EQ(&TransformOf(*a), copy->GetParent());
    ASSERT_EQ(1, copy->GetChildrenCount());
    EXPECT_EQ(&TransformOf(*c), &copy->GetChild(0));

    // Copying state: no hierarchy links are written or read.
    EXPECT_EQ(40u, WriteStreamed<false>(tb, kTransferSkipObjectLinks).size());

    // Truncated data fails the read with an error and leaves the links alone.
    Transform* truncated = NewObject<Transform>();
    EXPECT_TRUE(ReadStreamed<false>(*truncated, bytes, 60).failed);
    EXPECT_EQ(nullptr, truncated->GetParent());
    EXPECT_EQ(0, truncated->GetChildrenCount());
    EXPECT_FALSE(gErrors.empty());
}

TEST_F(TransformHierarchyTest, RemappingVisitsChildrenAndFatherAndRewritesThemWhenAsked)
{
    MakeTree();
    GameObject* e = NewGameObject("e");
    GameObject* f = NewGameObject("f");
    Transform& tb = TransformOf(*b);
    Transform& ta = TransformOf(*a);
    Transform& tc = TransformOf(*c);
    Transform& te = TransformOf(*e);
    Transform& tf = TransformOf(*f);
    const std::map<int, int> away = {{tc.GetInstanceID(), te.GetInstanceID()},
                                     {ta.GetInstanceID(), tf.GetInstanceID()}};
    typedef RemapRecorder::Visit Visit;
    // The game-object link first, then the child list and the father.
    const std::vector<Visit> expected = {
        {b->GetInstanceID(), 0x10041}, {tc.GetInstanceID(), 0x10041}, {ta.GetInstanceID(), 0x10001}};

    EXPECT_EQ(expected, Remap(tb, away, false));
    EXPECT_EQ(&ta, tb.GetParent());
    ASSERT_EQ(1, tb.GetChildrenCount());
    EXPECT_EQ(&tc, &tb.GetChild(0));

    EXPECT_EQ(expected, Remap(tb, away, true));
    EXPECT_EQ(&tf, tb.GetParent());
    ASSERT_EQ(1, tb.GetChildrenCount());
    EXPECT_EQ(&te, &tb.GetChild(0));

    // Copying state leaves the links alone; mapping back restores the hierarchy.
    EXPECT_TRUE(Remap(tb, away, true, kTransferSkipObjectLinks).empty());
    EXPECT_EQ(&tf, tb.GetParent());
    const std::map<int, int> back = {{te.GetInstanceID(), tc.GetInstanceID()},
                                     {tf.GetInstanceID(), ta.GetInstanceID()}};
    Remap(tb, back, true);
    EXPECT_EQ(&ta, tb.GetParent());
    EXPECT_EQ(&tc, &tb.GetChild(0));

    // A root has a null father, visited as 0.
    const std::vector<Visit> rootVisits = {{a->GetInstanceID(), 0x10041},
                                           {tb.GetInstanceID(), 0x10041},
                                           {TransformOf(*d).GetInstanceID(), 0x10041},
                                           {0, 0x10001}};
    EXPECT_EQ(rootVisits, Remap(ta, {}, true));
    EXPECT_EQ(nullptr, ta.GetParent());
    EXPECT_EQ(2, ta.GetChildrenCount());
    EXPECT_TRUE(gErrors.empty());
}

TEST(TransformMakeNice, SnapsNearlyWholeValues)
{
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {{1.000001f, 1.0f}, {-2.999995f, -3.0f},        {0.5f, 0.5f},  {1e-30f, 0.0f},
                          {-1e-30f, -0.0f},  {16777217.0f, 16777217.0f}, {3.25f, 3.25f}};
    for (const Case& test : cases)
        EXPECT_EQ(test.out, MakeNice(Vector3f(test.in, 0, 0)).x) << test.in;
}
} // namespace TransformTest

namespace TransformTest
{
namespace
{
// One level of a chain, as data the test hands to both the transform and glm.
struct Level
{
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
};

glm::quat GlmAxisAngle(float degrees, glm::vec3 axis)
{
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Vector3f FromGlm(const glm::vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf FromGlm(const glm::quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Matrix4x4f FromGlm(const glm::mat4& m)
{
    return Matrix4x4f(glm::value_ptr(m));
}

glm::quat ToGlm(const Quaternionf& q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}

glm::mat4 GlmTRS(const Level& level)
{
    return glm::translate(glm::mat4(1.0f), level.position) * glm::mat4_cast(level.rotation) *
           glm::scale(glm::mat4(1.0f), level.scale);
}

void ExpectSameRotation(const glm::quat& expected, const Quaternionf& actual, float eps)
{
    EXPECT_NEAR(1.0f, std::fabs(glm::dot(expected, ToGlm(actual))), eps);
}

class TransformScriptCallsTest : public ObjectModelFixture
{
  protected:
    // Builds root, middle and leaf from the levels; the glm world matrices and rotations of
    // each level go to world[] and worldRotation[].
    Transform* BuildChain(const Level (&levels)[3])
    {
        Transform* parent = nullptr;
        glm::mat4 parentWorld(1.0f);
        glm::quat parentRotation(1, 0, 0, 0);
        for (int i = 0; i < 3; ++i)
        {
            GameObject* go = NewGameObject("level", parent);
            Transform& t = TransformOf(*go);
            t.SetLocalTRS(FromGlm(levels[i].position), FromGlm(levels[i].rotation), FromGlm(levels[i].scale));
            world[i] = parentWorld * GlmTRS(levels[i]);
            worldRotation[i] = parentRotation * levels[i].rotation;
            parentWorld = world[i];
            parentRotation = worldRotation[i];
            parent = &t;
        }
        return parent;
    }
    glm::mat4 world[3];
    glm::quat worldRotation[3];
};

const Level kChains[][3] = {
    // rotated levels with non-uniform scales (the leaf's world matrix is sheared)
    {{{1, 2, 3}, GlmAxisAngle(30, {1, 2, 0}), {2, 1, 0.5f}},
     {{-1, 0.5f, 4}, GlmAxisAngle(-70, {0, 0, 1}), {1, 3, 1}},
     {{0.25f, -2, 1}, GlmAxisAngle(45, {1, 1, 1}), {1.5f, 1.5f, 1.5f}}},
    // a mirrored middle level and a uniformly scaled root
    {{{0, -3, 0}, GlmAxisAngle(120, {0, 1, 0}), {0.5f, 0.5f, 0.5f}},
     {{2, 2, -2}, GlmAxisAngle(10, {1, 0, 0}), {-1, 2, 1}},
     {{1, 0, 0}, GlmAxisAngle(-35, {0, 1, 1}), {1, 1, 2}}},
};
} // namespace

TEST_F(TransformScriptCallsTest, VectorsAndMatricesMatchGlm)
{
    for (const auto& levels : kChains)
    {
        Transform& leaf = *BuildChain(levels);
        const glm::mat4& m = world[2];
        const glm::mat4 inverse = glm::inverse(m);
        const glm::vec3 worldPosition(m[3]);
        const glm::mat4 noScale =
            glm::translate(glm::mat4(1.0f), worldPosition) * glm::mat4_cast(worldRotation[2]);

        for (const glm::vec3 v : {glm::vec3(1, 0, 0), glm::vec3(-2, 0.5f, 3), glm::vec3(0.1f, -4, 0.7f)})
        {
            ExpectNear(FromGlm(glm::vec3(m * glm::vec4(v, 0))), leaf.TransformVector(FromGlm(v)), 1e-4f);
            ExpectNear(FromGlm(glm::vec3(inverse * glm::vec4(v, 0))), leaf.InverseTransformVector(FromGlm(v)),
                       1e-4f);
        }
        ExpectSameRotation(worldRotation[2], leaf.GetRotation(), 1e-5f);
        EXPECT_TRUE(CompareApproximately(FromGlm(inverse), leaf.GetWorldToLocalMatrix(), 1e-4f));
        EXPECT_TRUE(CompareApproximately(FromGlm(noScale), leaf.GetLocalToWorldMatrixNoScale(), 1e-4f));
        EXPECT_TRUE(
            CompareApproximately(FromGlm(glm::inverse(noScale)), leaf.GetWorldToLocalMatrixNoScale(), 1e-4f));

        // The world position that puts the local point offset at p.
        const glm::vec3 p(5, 5, 5), offset(1, 2, -1);
        const glm::vec3 expected = p - glm::vec3(m * glm::vec4(offset, 1)) + worldPosition;
        ExpectNear(FromGlm(expected), leaf.TransformPointWithLocalOffset(FromGlm(p), FromGlm(offset)), 1e-4f);
        leaf.SetPositionWithLocalOffset(FromGlm(p), FromGlm(offset));
        ExpectNear(FromGlm(p), leaf.TransformPoint(FromGlm(offset)), 1e-4f);
    }
}

TEST_F(TransformScriptCallsTest, WorldSettersAndRotateAroundMatchGlm)
{
    for (const auto& levels : kChains)
    {
        Transform& leaf = *BuildChain(levels);
        AddNew<Listener>(*leaf.GetGameObjectPtr());

        // Both world values at once: one notification with position and rotation.
        const glm::vec3 position(3, -1, 2);
        const glm::quat rotation = GlmAxisAngle(50, {1, 0, 0});
        gEvents.clear();
        leaf.SetPositionAndRotation(FromGlm(position), FromGlm(rotation));
        const std::vector<Event> changed = EventsNamed("OnTransformChanged");
        ASSERT_EQ(1u, changed.size());
        EXPECT_EQ(3, changed[0].value);
        const glm::vec3 expectedLocal(glm::inverse(world[1]) * glm::vec4(position, 1));
        ExpectNear(FromGlm(expectedLocal), leaf.GetLocalPosition(), 1e-4f);
        ExpectSameRotation(glm::inverse(worldRotation[1]) * rotation, leaf.GetLocalRotation(), 1e-5f);
        ExpectNear(FromGlm(position), leaf.GetPosition(), 1e-4f);
        ExpectSameRotation(rotation, leaf.GetRotation(), 1e-5f);

        // Rotating about a world axis turns the world rotation about that axis.
        const glm::vec3 axis(0, 0.6f, 0.8f);
        const float radians = 0.7f;
        const glm::quat before = ToGlm(leaf.GetRotation());
        leaf.RotateAround(FromGlm(axis), radians);
        ExpectSameRotation(glm::angleAxis(radians, axis) * before, leaf.GetRotation(), 1e-5f);
        ExpectNear(FromGlm(position), leaf.GetPosition(), 1e-4f); // turns in place
    }
}

TEST_F(TransformScriptCallsTest, LocalEulerAnglesAreDegreesAppliedZThenXThenY)
{
    const Vector3f cases[] = {{10, 20, 30}, {0, 0, 0}, {80, -45, 170}, {-30, 400, 5}, {90, 0, 0}};
    Transform& t = TransformOf(*NewGameObject("t"));
    for (const Vector3f& degrees : cases)
    {
        const glm::quat expected = glm::angleAxis(glm::radians(degrees.y), glm::vec3(0, 1, 0)) *
                                   glm::angleAxis(glm::radians(degrees.x), glm::vec3(1, 0, 0)) *
                                   glm::angleAxis(glm::radians(degrees.z), glm::vec3(0, 0, 1));
        t.SetLocalEulerAngles(degrees);
        ExpectSameRotation(expected, t.GetLocalRotation(), 1e-5f);
        // Read back: some triple that gives the same rotation.
        const Vector3f back = t.GetLocalEulerAngles();
        const glm::quat rebuilt = glm::angleAxis(glm::radians(back.y), glm::vec3(0, 1, 0)) *
                                  glm::angleAxis(glm::radians(back.x), glm::vec3(1, 0, 0)) *
                                  glm::angleAxis(glm::radians(back.z), glm::vec3(0, 0, 1));
        EXPECT_NEAR(1.0f, std::fabs(glm::dot(expected, rebuilt)), 1e-5f)
            << degrees.x << " " << degrees.y << " " << degrees.z;
    }
    t.SetLocalEulerAngles({10, 20, 30});
    ExpectNear(Vector3f(10, 20, 30), t.GetLocalEulerAngles(), 1e-3f);
}

TEST_F(TransformHierarchyTest, RootDepthAndAncestry)
{
    MakeTree();
    Transform* ta = &TransformOf(*a);
    Transform* tb = &TransformOf(*b);
    Transform* tc = &TransformOf(*c);
    Transform* td = &TransformOf(*d);
    struct Case
    {
        Transform* t;
        int depth;       // GetTransformDepth(t)
        Transform* also; // IsChildOrSameTransform(t, also) is true
        Transform* not_; // and with this one false
    };
    const Case cases[] = {{ta, 0, ta, tb}, {tb, 1, ta, td}, {tc, 2, tb, td}, {td, 1, ta, tc}};
    for (const Case& test : cases)
    {
        EXPECT_EQ(ta, test.t->GetRoot());
        EXPECT_EQ(test.depth, GetTransformDepth(*test.t));
        EXPECT_TRUE(IsChildOrSameTransform(*test.t, *test.t));
        EXPECT_TRUE(IsChildOrSameTransform(*test.t, *test.also));
        EXPECT_FALSE(IsChildOrSameTransform(*test.t, *test.not_));
    }
    EXPECT_EQ(ta, a->QueryComponentTransform());
}

TEST_F(TransformHierarchyTest, MoveAfter)
{
    struct Case
    {
        const char* mover;
        const char* sibling;  // null for the front; "qq" is q's child, "y" another root's child
        const char* expected; // r's children afterwards
        bool notifies;
    };
    const Case cases[] = {
        {"p", "s", "qspt", true},  {"t", nullptr, "tpqs", true}, {"p", nullptr, "pqst", false},
        {"p", "t", "qstp", true},  {"q", "qq", "pqst", false},   {"q", "q", "pqst", false},
        {"p", "y", "qstp", true},  {"y", "p", "pqst", false}, // y is an only child
        {"r", "p", "pqst", false},                            // a root has no siblings
    };
    for (const Case& test : cases)
    {
        GameObject* r = NewGameObject("r");
        std::vector<GameObject*> all = {r};
        for (const char* name : {"p", "q", "s", "t"})
            all.push_back(NewGameObject(name, &TransformOf(*r)));
        all.push_back(NewGameObject("qq", &TransformOf(*all[2])));
        all.push_back(NewGameObject("y", &TransformOf(*NewGameObject("x"))));
        auto find = [&](const char* name) -> Transform*
        {
            for (GameObject* go : all)
                if (name != nullptr && std::strcmp(go->GetName(), name) == 0)
                    return &TransformOf(*go);
            return nullptr;
        };
        Transform* mover = find(test.mover);
        AddNew<Listener>(*mover->GetGameObjectPtr());
        gEvents.clear();

        mover->MoveAfter(find(test.sibling));
        std::string order;
        for (int i = 0; i < TransformOf(*r).GetChildrenCount(); ++i)
            order += TransformOf(*r).GetChild(i).GetGameObjectPtr()->GetName();
        const std::string label =
            std::string(test.mover) + " after " + (test.sibling ? test.sibling : "null");
        EXPECT_EQ(test.expected, order) << label;
        const std::vector<Event> changed = EventsNamed("OnTransformChanged");
        ASSERT_EQ(test.notifies ? 1u : 0u, changed.size()) << label;
        if (test.notifies)
        {
            EXPECT_EQ(128, changed[0].value) << label;
        }
    }
}
} // namespace TransformTest
