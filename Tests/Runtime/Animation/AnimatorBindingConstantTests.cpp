/*
 * Checks how a merged set of clips is bound to a real hierarchy and how values are then written to
 * it. The fixture builds a root with "a" and "a/b" below it, Set merges clips, and Bind resolves
 * the result against the scene into a record. The binding tests inspect that record; the write
 * tests fill a value array laid out by the record, write it, and look at the objects and their
 * pending change bits. In those bits position is 1, rotation 2 and scale 8. A record is destroyed
 * by its test, before TearDown destroys the sets.
 */
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Tests/Runtime/Animation/AnimationSetTestClips.h"
#include "Tests/Runtime/Animation/AnimatorFixture.h"
#include "Tests/Runtime/Animation/ControllerTestConstant.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using namespace OrvexEngine::Animation;
using namespace settest;

// Bindings name a transform by the CRC-32 of its path below the root, such as "a/b", without the
// terminating zero. Property names such as "m_IsActive" are hashed the same way.
UInt32 Hash(const char* path)
{
    return (UInt32)crc32(0L, (const Bytef*)path, (uInt)std::strlen(path));
}

// An Animator root with the child "a" and its child "b"; a controller of two layers whose clips
// the tests give.
class AnimatorBindingConstantTests : public AnimatorFixture
{
  protected:
    // The binding cache is set up before a test can bind anything, and TearDown cleans it up only
    // after the sets are gone.
    void SetUp() override
    {
        AnimatorFixture::SetUp();
        InitializeGenericAnimationBindingCache();
        m_Controller = controllertest::MakeFixtureConstant(m_Allocator);
        m_Root = CreateGameObject("Root", "Transform", nullptr).QueryComponentTransform();
        m_A = &Child("a", *m_Root);
        m_B = &Child("b", *m_A);
    }
    void TearDown() override
    {
        for (AnimationSetBindings* set : m_Sets)
            DestroyAnimationSetBindings(set, m_Allocator);
        CleanupGenericAnimationBindingCache();
        AnimatorFixture::TearDown();
    }
    // Keeping local values means that parenting does not alter the child's own position, rotation
    // or scale, which the tests compare directly.
    Transform& Child(const char* name, Transform& parent)
    {
        Transform& child = *CreateGameObject(name, "Transform", nullptr).QueryComponentTransform();
        child.SetParent(&parent, kParentKeepLocalValues);
        return child;
    }
    // The set stays in m_Sets until TearDown. The reference is to the set itself and not to the
    // vector's element, so it remains valid when a later call makes the vector grow.
    const AnimationSetBindings& Set(std::initializer_list<AnimationClip*> list)
    {
        dynamic_array<PPtr<AnimationClip>> clips;
        for (AnimationClip* clip : list)
            clips.push_back(PPtr<AnimationClip>(clip));
        m_Sets.push_back(CreateAnimationSetBindings(m_Controller, clips, m_Allocator));
        return *m_Sets.back();
    }
    // With skipConstants on, constant curves at the end that already match the scene may be left
    // out of the record. Tests that need every curve bound pass false.
    AnimatorGenericBindingConstant* Bind(const AnimationSetBindings& set, bool skipConstants = true)
    {
        return CreateAnimatorGenericBindings(set, *m_Root, nullptr, m_Controller, skipConstants, m_Allocator);
    }

    kinetra::memory::ChainedAllocator m_Allocator{4096};
    kinetra::animation::ControllerConstant* m_Controller = nullptr;
    std::vector<AnimationSetBindings*> m_Sets;
    Transform* m_Root = nullptr;
    Transform* m_A = nullptr;
    Transform* m_B = nullptr;
};

TEST_F(AnimatorBindingConstantTests, AFinalConstantThatHoldsInTheSceneIsTrimmed)
{
    const AnimationSetBindings& set =
        Set({MakeSetTestClip("Grow", 3, {1, 1, 1}, {TransformCurve(Hash("a"), 1), TransformCurve(Hash("a/b"), 3)})});
    ASSERT_EQ(set.animatedTransformBindingCount, 1u);
    ASSERT_EQ(set.transformBindingCount, 2u);
    struct Case
    {
        float currentScale;
        bool skipping;
        UInt32 bound;
        bool skipped;
    };
    // A current scale equal to the constant drops the curve and leaves one bound. At 1.00002 the
    // scene differs from the clip, so the curve must stay or the constant would never be applied.
    // With skipping off it stays even when equal.
    const Case cases[] = {{1.0f, true, 1, true}, {1.00002f, true, 2, false}, {1.0f, false, 2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.currentScale);
        m_B->SetLocalScale(Vector3f(c.currentScale, 1, 1));
        AnimatorGenericBindingConstant* record = Bind(set, c.skipping);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->boundTransformCount, c.bound);
        EXPECT_EQ(record->constantCurvesSkipped, c.skipped);
        // The value layout shrinks together with the bindings, so their indices still agree after
        // trimming.
        EXPECT_EQ(record->controllerBindingConstant->m_DynamicValuesConstant->m_Count, c.bound);
        // The mask is 3 with the position of "a" alone, so the rotation bit is set along with the
        // position bit. Keeping the scale adds 8, which gives 11.
        EXPECT_EQ(record->transformChangedMask, c.bound == 2 ? 11u : 3u);
        DestroyAnimatorGenericBindings(record, m_Allocator);
    }
}

TEST_F(AnimatorBindingConstantTests, DefaultsComeFromTheSceneAndTheControllerParameters)
{
    // Set before Bind, which reads the scene for the defaults.
    m_A->SetLocalPosition(Vector3f(1, 2, 3));
    m_Root->SetLocalScale(Vector3f(2, 2, 2));
    const UInt32 speed = 0x5eed; // the fixture's float parameter, default 1.5
    const AnimationSetBindings& set =
        Set({MakeSetTestClip("Move", 8, {}, {TransformCurve(Hash("a"), 1), TransformCurve(0, 3),
                                             TransformCurve(Hash("missing"), 1), Value(95, speed), Value(23, 7)})});
    AnimatorGenericBindingConstant* record = Bind(set);
    ASSERT_NE(record, nullptr);
    const kinetra::ValueArray& defaults = *record->controllerBindingConstant->m_DynamicValuesDefault;
    ASSERT_EQ(defaults.m_PositionCount, 2u);
    // Positions sort by path: "a" before "missing".
    const UInt32 a = Hash("a") < Hash("missing") ? 0 : 1;
    EXPECT_EQ(defaults.m_PositionValues[a].x, 1);
    EXPECT_EQ(defaults.m_PositionValues[a].z, 3);
    EXPECT_EQ(defaults.m_PositionValues[a].w, 0);
    EXPECT_EQ(defaults.m_PositionValues[1 - a].x, 0); // unbound
    EXPECT_EQ(defaults.m_ScaleValues[0].x, 2);
    EXPECT_EQ(defaults.m_ScaleValues[0].w, 1);
    // The scale on path 0 is the root's and the only scale, hence index 0. No clip curve moves the
    // root's position, hence -1.
    EXPECT_EQ(record->rootScaleIndex, 0);
    EXPECT_EQ(record->rootPositionIndex, -1);
    ASSERT_EQ(defaults.m_FloatCount, 2u);
    // Values sort by class, so class 23 has slot 0 and the parameter slot 1, the reverse of their
    // order in the clip. The parameter's default comes from the controller.
    EXPECT_EQ(defaults.m_FloatValues[0], 0.0f); // no class-23 component: unbound
    EXPECT_EQ(defaults.m_FloatValues[1], 1.5f);
    // Layer 0 has no skeleton mask; layer 1's mask leaves the root (path 0) out.
    EXPECT_TRUE(record->controllerBindingConstant->m_RootMotionLayerMask[0]);
    EXPECT_FALSE(record->controllerBindingConstant->m_RootMotionLayerMask[1]);
    DestroyAnimatorGenericBindings(record, m_Allocator);
}

TEST_F(AnimatorBindingConstantTests, TwoSiblingsOfOneNameBindTheFirstInDepthFirstOrder)
{
    // The twin has the same path and therefore the same hash as m_A, so the binding alone cannot
    // tell them apart. m_A was added to the root first, in SetUp.
    Transform& twin = Child("a", *m_Root);
    const AnimationSetBindings& set = Set({MakeSetTestClip("Twins", 3, {}, {TransformCurve(Hash("a"), 1)})});
    AnimatorGenericBindingConstant* record = Bind(set);
    ASSERT_EQ(record->boundTransformCount, 1u);
    EXPECT_EQ(record->boundTransforms[0].targetObject, m_A);
    EXPECT_NE(record->boundTransforms[0].targetObject, &twin);
    DestroyAnimatorGenericBindings(record, m_Allocator);
}

// Writers: transform writes leave only pending change bits; messages go out on the main thread.
class AnimatorValueWriteTests : public AnimatorBindingConstantTests
{
};

TEST_F(AnimatorValueWriteTests, TransformValuesWaitForTheMainThreadToNotify)
{
    const AnimationSetBindings& set = Set({MakeSetTestClip(
        "Pose", 10, {}, {TransformCurve(Hash("a"), 1), TransformCurve(Hash("a"), 2), TransformCurve(Hash("a/b"), 3)})});
    AnimatorGenericBindingConstant* record = Bind(set);
    // The array is created from the record's own layout, so slot numbers in the values match those
    // of the bound curves.
    kinetra::ValueArray* values = kinetra::CreateValueArray(record->controllerBindingConstant->m_DynamicValuesConstant,
                                                            m_Allocator);
    values->m_PositionValues[0] = math::float4(4, 5, 6, 0);
    values->m_QuaternionValues[0] = math::float4(0, 0, 2, 0); // normalized when written
    values->m_ScaleValues[0] = math::float4(3, 3, 3, 1);
    SetGenericTransformPropertyValues(*record, *values, nullptr);
    EXPECT_EQ(m_A->GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(m_A->GetLocalRotation().z, 1.0f);
    EXPECT_EQ(m_B->GetLocalScale(), Vector3f(3, 3, 3));
    // Position and rotation give 1 + 2 = 3 on "a", and the scale gives 8 on "b". The local values
    // are already in place; only the notice is outstanding.
    EXPECT_EQ(m_A->GetPendingChanges(), 3);
    EXPECT_EQ(m_B->GetPendingChanges(), 8);
    // Sends the notices for the pending changes and clears the bits, which the writer itself must
    // leave to the main thread.
    SetTransformPropertyApplyMainThread(*m_Root, record, nullptr);
    EXPECT_EQ(m_A->GetPendingChanges(), 0);
    EXPECT_EQ(m_B->GetPendingChanges(), 0);

    // The transform to skip (the Animator's own) keeps its values.
    values->m_PositionValues[0] = math::float4(7, 7, 7, 0);
    SetGenericTransformPropertyValues(*record, *values, m_A);
    EXPECT_EQ(m_A->GetLocalPosition(), Vector3f(4, 5, 6));
    kinetra::DestroyValueArray(values, m_Allocator);
    DestroyAnimatorGenericBindings(record, m_Allocator);
}

// With a notice root the write marks the leaves below it as the notice would; a transform with
// children, or one outside that root, is left pending for the notice itself.
TEST_F(AnimatorValueWriteTests, AWriteWithANoticeRootMarksOnlyTheLeavesBelowIt)
{
    const AnimationSetBindings& set =
        Set({MakeSetTestClip("Pose", 10, {}, {TransformCurve(Hash("a"), 1), TransformCurve(Hash("a/b"), 1)})});
    AnimatorGenericBindingConstant* record = Bind(set);
    ASSERT_NE(record->transformWrites, nullptr);
    kinetra::ValueArray* values = kinetra::CreateValueArray(record->controllerBindingConstant->m_DynamicValuesConstant,
                                                            m_Allocator);
    // Cleared first, so that a set flag afterwards can only come from the write.
    m_B->SetChangedFlag(false);
    SetGenericTransformPropertyValues(*record, *values, nullptr, m_Root);
    // "a" has a child, so its position bit stays pending. "b" is a leaf below the notice root, so
    // it is marked as changed at once and keeps no pending bit.
    EXPECT_EQ(m_A->GetPendingChanges(), 1);
    EXPECT_EQ(m_B->GetPendingChanges(), 0);
    EXPECT_TRUE(m_B->GetChangedFlag());
    // b below a but not below itself: a root that is not an ancestor marks nothing.
    SetGenericTransformPropertyValues(*record, *values, nullptr, m_B);
    EXPECT_EQ(m_B->GetPendingChanges(), 1);
    // Clears the bits of both writes, so the next check starts from nothing pending.
    SetTransformPropertyApplyMainThread(*m_Root, record, nullptr);
    EXPECT_EQ(m_A->GetPendingChanges(), 0);
    EXPECT_EQ(m_B->GetPendingChanges(), 0);
    // A write with no value for b leaves it unchanged and unmarked.
    const UInt32 positions = values->m_PositionCount;
    values->m_PositionCount = 0;
    m_B->SetChangedFlag(false);
    SetGenericTransformPropertyValues(*record, *values, nullptr, m_Root);
    EXPECT_FALSE(m_B->GetChangedFlag());
    values->m_PositionCount = positions;
    kinetra::DestroyValueArray(values, m_Allocator);
    DestroyAnimatorGenericBindings(record, m_Allocator);
}

TEST_F(AnimatorValueWriteTests, ADestroyedRendererIsForgottenAndNotWritten)
{
    AddComponent(m_B->GetGameObject(), "MeshRenderer", nullptr);
    // Both values sort by class: the active flag of "a" has class 1 and gets float slot 0, the
    // renderer on "b" has class 25 and gets slot 1, although the clip lists them the other way
    // round.
    GenericBinding enabled = Value(25, Hash("m_Enabled"));
    enabled.path = Hash("a/b");
    GenericBinding rootEnabled = Value(1, Hash("m_IsActive"));
    rootEnabled.path = Hash("a");
    const AnimationSetBindings& set =
        Set({MakeSetTestClip("Fade", 5, {}, {TransformCurve(Hash("a/b"), 1), enabled, rootEnabled})});
    ASSERT_EQ(set.floatBindingCount, 2u);
    AnimatorGenericBindingConstant* record = Bind(set);
    ASSERT_NE(record->floatCurves[1].targetObject, nullptr);
    ASSERT_EQ(record->floatCurves[1].targetType, kBindFloatToBool);
    ASSERT_EQ(record->boundTransforms[0].targetObject, m_B);
    // Destroying the object must clear the record's pointers to its transform and its renderer at
    // once, or the next write would go to freed memory. The curve on "a" has to keep its target.
    DestroyObjectHighLevel(&m_B->GetGameObject());
    EXPECT_EQ(record->boundTransforms[0].targetObject, nullptr);
    EXPECT_EQ(record->floatCurves[1].targetObject, nullptr);
    EXPECT_EQ(record->floatCurves[1].targetType, kUnbound);
    EXPECT_EQ(record->floatCurves[0].targetObject, &m_A->GetGameObject());
    kinetra::ValueArray* values = kinetra::CreateValueArray(record->controllerBindingConstant->m_DynamicValuesConstant,
                                                            m_Allocator);
    values->m_FloatValues[0] = 0;
    // This value belongs to the renderer that is gone and must be passed over, while the 0 in slot
    // 0 still has to switch "a" off.
    values->m_FloatValues[1] = 1;
    SetGenericTransformPropertyValues(*record, *values, nullptr);
    SetGenericFloatPropertyValues(*record, *values);
    EXPECT_FALSE(m_A->GetGameObject().IsSelfActive());
    kinetra::DestroyValueArray(values, m_Allocator);
    DestroyAnimatorGenericBindings(record, m_Allocator);
}
// The writer has two ways to store transforms: grouped by transform when the record has
// transformWrites, and curve by curve when that pointer is null. The test runs both on the same
// input and requires the same result, so a change to one has to be carried over to the other.
TEST_F(AnimatorValueWriteTests, TheWriteByTransformLeavesWhatTheWriteByCurveLeaves)
{
    // Fields of one transform spread over the kinds' runs, a transform with one field, the root.
    const AnimationSetBindings& set = Set({MakeSetTestClip(
        "Mixed", 20, {},
        {TransformCurve(Hash("a"), 1), TransformCurve(Hash("a/b"), 1), TransformCurve(0, 2),
         TransformCurve(Hash("a"), 2), TransformCurve(Hash("a/b"), 3), TransformCurve(Hash("a"), 3)})});
    // Skipping is off, so all six curves stay bound. They belong to three transforms, "a" with
    // three fields, "b" with two and the root with one, which makes three grouped writes.
    AnimatorGenericBindingConstant* record = Bind(set, false);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->boundTransformCount, 6u);
    ASSERT_NE(record->transformWrites, nullptr);
    EXPECT_EQ(record->transformWriteCount, 3u);
    kinetra::ValueArray* values = kinetra::CreateValueArray(record->controllerBindingConstant->m_DynamicValuesConstant,
                                                            m_Allocator);
    // Each slot gets its own values, so a write from the wrong slot shows up. The quaternions are
    // not of unit length, which makes both ways normalize them.
    for (UInt32 i = 0; i < values->m_PositionCount; ++i)
        values->m_PositionValues[i] = math::float4(1.5f + i, -2.25f, 3.0f * i, 0);
    for (UInt32 i = 0; i < values->m_QuaternionCount; ++i)
        values->m_QuaternionValues[i] = math::float4(0.3f, -0.1f * i, 0.7f, 1.3f);
    // Slot 0 is a uniform scale of 2 and slot 1 is (-1, 2, 0.5), so the scale type compared below
    // is tested with both a uniform and a mixed, negative scale.
    for (UInt32 i = 0; i < values->m_ScaleCount; ++i)
        values->m_ScaleValues[i] = math::float4(i == 0 ? 2.0f : -1.0f, 2.0f, i == 0 ? 2.0f : 0.5f, 1);
    Transform* const transforms[] = {m_Root, m_A, m_B};
    struct Case
    {
        const char* name;
        UInt32 positions, rotations, scales; // a value array shorter than the bindings writes its prefix
        const Transform* skip;
    };
    // There are two values of each kind, so a limit of 9 cuts nothing. The short case keeps one
    // position and one scale and no rotation; curves beyond those counts must leave their
    // transforms as they were.
    const Case cases[] = {{"all", 9, 9, 9, nullptr}, {"short", 1, 0, 1, nullptr}, {"skip a", 9, 9, 9, m_A}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the counts of the copy are lowered, so the next case starts from the full array
        // again.
        kinetra::ValueArray cut = *values;
        cut.m_PositionCount = std::min(cut.m_PositionCount, c.positions);
        cut.m_QuaternionCount = std::min(cut.m_QuaternionCount, c.rotations);
        cut.m_ScaleCount = std::min(cut.m_ScaleCount, c.scales);
        std::vector<std::vector<UInt8>> left;
        for (int pass = 0; pass < 2; ++pass)
        {
            // Both passes have to start from the same state. Applying the notices after the reset
            // clears the pending bits, so those compared later come from the write under test.
            for (Transform* t : transforms)
            {
                t->SetLocalPosition(Vector3f(9, 9, 9));
                t->SetLocalRotation(Quaternionf(0, 0, 0, 1));
                t->SetLocalScale(Vector3f(1, 1, 1));
                SetTransformPropertyApplyMainThread(*m_Root, record, nullptr);
            }
            // The pointer is taken out only for the second pass and put back right after the
            // write, because the record still needs it for the next case and when it is destroyed.
            TransformWrite* const grouped = record->transformWrites;
            if (pass == 1)
                record->transformWrites = nullptr;
            SetGenericTransformPropertyValues(*record, cut, c.skip);
            record->transformWrites = grouped;
            std::vector<UInt8> bytes;
            // Values are gathered as raw bytes, so even a difference that == would hide, such as 0
            // against -0, makes the comparison fail.
            auto add = [&bytes](const void* p, size_t n)
            { bytes.insert(bytes.end(), (const UInt8*)p, (const UInt8*)p + n); };
            for (Transform* t : transforms)
            {
                const Vector3f position = t->GetLocalPosition(), scale = t->GetLocalScale();
                const Quaternionf rotation = t->GetLocalRotation();
                // Pending bits and scale type are compared too, since two writes could store equal
                // values and still report different changes.
                const int pending = t->GetPendingChanges(), type = t->GetLocalScaleType();
                add(&position, sizeof position);
                add(&rotation, sizeof rotation);
                add(&scale, sizeof scale);
                add(&pending, sizeof pending);
                add(&type, sizeof type);
            }
            left.push_back(bytes);
        }
        EXPECT_EQ(left[0], left[1]);
    }
    EXPECT_EQ(m_A->GetLocalPosition(), Vector3f(9, 9, 9)); // the last case skipped it

    // A destroyed transform leaves the grouped write too.
    const Transform* destroyed = m_B;
    DestroyObjectHighLevel(&m_B->GetGameObject());
    m_B = nullptr;
    UInt32 left = 0;
    // The number of grouped writes stays at three; the destroyed transform's entry is emptied in
    // place, which leaves two with a target.
    for (UInt32 i = 0; i < record->transformWriteCount; ++i)
    {
        EXPECT_NE(record->transformWrites[i].transform, destroyed);
        left += record->transformWrites[i].transform != nullptr;
    }
    EXPECT_EQ(left, 2u);
    SetGenericTransformPropertyValues(*record, *values, nullptr);
    // "a" receives all three kinds: 1 + 2 + 8 = 11.
    EXPECT_EQ(m_A->GetPendingChanges(), 11);
    // The per-curve write agrees after the destroy too: the destroyed transform's curves keep
    // their kinds, so the curves after them keep their own value slots.
    std::vector<float> written[2];
    // Pass 0 writes by transform and pass 1 by curve, as before, but only for the two transforms
    // that still exist.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (Transform* t : {m_Root, m_A})
        {
            t->SetLocalPosition(Vector3f(9, 9, 9));
            t->SetLocalRotation(Quaternionf(0, 0, 0, 1));
            t->SetLocalScale(Vector3f(1, 1, 1));
        }
        TransformWrite* const grouped = record->transformWrites;
        if (pass == 1)
            record->transformWrites = nullptr;
        SetGenericTransformPropertyValues(*record, *values, nullptr);
        record->transformWrites = grouped;
        for (Transform* t : {m_Root, m_A})
        {
            const Vector3f position = t->GetLocalPosition(), scale = t->GetLocalScale();
            const Quaternionf rotation = t->GetLocalRotation();
            // Ten floats for each transform, so twenty for each pass. This comparison covers the
            // values alone, without pending bits or scale type.
            written[pass].insert(written[pass].end(), {position.x, position.y, position.z, rotation.x, rotation.y,
                                                       rotation.z, rotation.w, scale.x, scale.y, scale.z});
        }
    }
    EXPECT_EQ(written[0], written[1]);
    kinetra::DestroyValueArray(values, m_Allocator);
    DestroyAnimatorGenericBindings(record, m_Allocator);
}

// Records the wake-ups a writer gives it.
class Woken : public Object
{
  public:
    Woken()
        : Object(kMemBaseObject, kObjectCreationNormal)
    {
    }
    int GetClassIDVirtualInternal() const override { return 289; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { modes.push_back(mode); }
    std::vector<int> modes;
    // Plain floats for the curves to point at, so a write lands here directly and the test can
    // read it back.
    float fields[2] = {0, 0};
};

TEST_F(AnimatorValueWriteTests, EachRunOfChangedValuesOnOneObjectWakesItOnce)
{
    Woken first, second;
    // Each entry names the object to wake and the field to write. The order matters: first, first,
    // second, first, second, so the objects alternate after the opening pair.
    BoundCurve curves[] = {{&first, &first.fields[0], kBindFloat, nullptr},
                           {&first, &first.fields[1], kBindFloat, nullptr},
                           {&second, &second.fields[0], kBindFloat, nullptr},
                           {&first, &first.fields[0], kBindFloat, nullptr},
                           {&second, &second.fields[1], kBindFloat, nullptr}};
    // The record is filled by hand and points at arrays on the stack, so it must not go to
    // DestroyAnimatorGenericBindings.
    AnimatorGenericBindingConstant record = {};
    record.floatCurveCount = 5;
    record.floatCurves = curves;
    // All fields start at 0. Curves 0 to 3 therefore change something, and curve 4 writes the 0
    // that is already there.
    float floats[5] = {1, 2, 3, 4, 0};
    kinetra::ValueArray values;
    values.m_FloatCount = 5;
    values.m_FloatValues = floats;
    // Curves 0 and 1 form one run on first, curve 2 a run on second and curve 3 a new run on
    // first, which makes two wake-ups for first and one for second.
    SetGenericFloatPropertyValues(record, values);
    // first (two fields), second, first again; second's unchanged field wakes nothing.
    EXPECT_EQ(first.modes, std::vector<int>({16, 16}));
    EXPECT_EQ(second.modes, std::vector<int>({16}));
    EXPECT_EQ(first.fields[0], 4.0f);

    first.modes.clear();
    second.modes.clear();
    // Curve 2 writes the 3 that second already holds, so it does not split the changes: curves 0
    // and 3 form a single run on first.
    SetGenericFloatPropertyValues(record, values);
    // Only curve 0 changes (4 → 1, curve 3 then writes 4 again): first wakes once per run.
    EXPECT_EQ(first.modes, std::vector<int>({16}));
    EXPECT_TRUE(second.modes.empty());
}
} // namespace
