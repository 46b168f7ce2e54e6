/*
 * Exercises the Animator component in three areas: its serialized layout, the data set it builds
 * for evaluation, and its visibility under culling. The serialization tests write an object to
 * bytes and then either check fixed offsets or read the bytes back into a second Animator, so they
 * depend on field order and padding. The data set test runs creation, a Transform change and
 * clearing in that order on one Animator. The culling tests report visibility on child renderers
 * by hand and check what the Animator concludes after each report.
 */
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Tests/Runtime/Animation/AnimatorFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <string>
#include <vector>

namespace
{
class AnimatorComponentTest : public AnimatorFixture
{
};

// Animator data of version 2: the update mode and, when given, the animate-physics flag.
struct OldAnimator
{
    static const char* GetTypeString() { return "Animator"; }
    // Differs from all the results expected below (1, 0, 0), so a stored mode that was simply
    // copied through would fail the test.
    int m_UpdateMode = 2;
    bool m_AnimatePhysics = false;
    // Not serialized itself: it only decides whether the flag exists in the data at all, which is
    // different from the flag being stored as false.
    bool withAnimatePhysics = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(m_UpdateMode);
        // The type tree and the bytes are both produced through this branch, so they agree on
        // whether the field is there.
        if (withAnimatePhysics)
            TRANSFER(m_AnimatePhysics);
    }
};

TEST_F(AnimatorComponentTest, VersionTwoDataTakesTheUpdateModeFromAnimatePhysics)
{
    struct Case
    {
        bool present;
        bool animatePhysics;
        int updateMode;
    };
    // With the flag set the mode becomes 1; with it cleared or absent the mode becomes 0, although
    // 2 was stored in all three cases.
    const Case cases[] = {{true, true, 1}, {true, false, 0}, {false, false, 0}};
    for (const Case& c : cases)
    {
        OldAnimator old;
        old.withAnimatePhysics = c.present;
        old.m_AnimatePhysics = c.animatePhysics;
        TypeTree tree;
        // The tree has to come from the same object, after its flags are set, because the safe
        // read uses it to interpret the bytes.
        BuildTypeTree(old, tree);
        dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
        Animator& animator = MakeAnimator("Old");
        ASSERT_TRUE(ReadSafe(animator, tree, bytes.data(), bytes.size()));
        EXPECT_EQ(animator.GetUpdateMode(), c.updateMode) << c.present << c.animatePhysics;
    }
}

TEST_F(AnimatorComponentTest, TheTypeTreeListsTheStoredFieldsInOrder)
{
    Animator& animator = MakeAnimator("Hero");
    TypeTree tree;
    BuildTypeTree(animator, tree);
    std::vector<std::string> fields;
    // Walks only the root's direct children, so the fields inside a PPtr are not listed.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + " " + child.Type());
    const std::vector<std::string> expected = {"m_GameObject PPtr<GameObject>",
                                               "m_Enabled UInt8",
                                               "m_Avatar PPtr<Avatar>",
                                               "m_Controller PPtr<RuntimeAnimatorController>",
                                               "m_CullingMode int",
                                               "m_UpdateMode int",
                                               "m_ApplyRootMotion bool",
                                               "m_LinearVelocityBlending bool",
                                               "m_HasTransformHierarchy bool",
                                               "m_AllowConstantClipSamplingOptimization bool"};
    EXPECT_EQ(fields, expected);
    EXPECT_STREQ(tree.Root().Type(), "Animator");
}

TEST_F(AnimatorComponentTest, ANewAnimatorWritesItsDefaultsAfterTheBehaviour)
{
    Animator& animator = MakeAnimator("Hero");
    dynamic_array<UInt8> bytes = WriteStreamed<false>(animator);
    // Behaviour: the game object reference (4 + 8) and m_Enabled with its padding.
    const size_t base = 16;
    // After the base come two 12-byte references (24), two 4-byte modes (8) and two pairs of
    // bools, each pair padded to 4 bytes (8): 16 + 24 + 16 = 56.
    ASSERT_EQ(bytes.size(), base + 24 + 16);
    for (size_t i = base; i < base + 24 + 8; ++i)
        EXPECT_EQ(bytes[i], 0) << i; // the two references, then culling and update mode
    EXPECT_EQ(bytes[base + 32], 0); // apply root motion
    EXPECT_EQ(bytes[base + 33], 0); // linear velocity blending
    // Offset 36 rather than 34, because the first pair of bools is followed by two bytes of
    // padding.
    EXPECT_EQ(bytes[base + 36], 1); // has transform hierarchy
    EXPECT_EQ(bytes[base + 37], 1); // constant clip sampling allowed
}

TEST_F(AnimatorComponentTest, AStoredModeOutsideItsEnumLoadsAsZeroWithAWarning)
{
    Animator& animator = MakeAnimator("Hero");
    dynamic_array<UInt8> bytes = WriteStreamed<false>(animator);
    // Patches the low byte of the int; its other bytes are zero in a new Animator, so the stored
    // value becomes exactly 7.
    bytes[16 + 24] = 7;  // culling mode
    bytes[16 + 28] = 2;  // update mode: unscaled time, kept
    Animator& other = MakeAnimator("Other");
    ReadStreamed<false>(other, bytes);
    EXPECT_EQ(other.GetCullingMode(), 0);
    EXPECT_EQ(other.GetUpdateMode(), 2);
}

TEST_F(AnimatorComponentTest, WithoutAvatarTheDataSetUsesAnOwnedEmptyConstantAndClearsIt)
{
    Animator& animator = MakeAnimator("Hero");
    Transform& transform = *animator.GetGameObjectPtr()->QueryComponentTransform();
    // Set before CreateObject, so the first check shows the root being taken from the Transform at
    // creation and the later one shows it following a change.
    transform.SetPosition(Vector3f(1, 2, 3));
    animator.CreateObject();
    // Held by reference, so the checks after ClearObject see the pointers it has reset and not an
    // earlier copy.
    const Animator::KinetraDataSet& set = animator.GetEvaluationDataSet();
    ASSERT_NE(set.m_AvatarMemory, nullptr);
    EXPECT_EQ(set.m_AvatarMemory->m_AvatarX.t.y, 2.0f);
    // The avatar root follows the Transform's change messages.
    transform.SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(set.m_AvatarMemory->m_AvatarX.t.x, 4.0f);
    EXPECT_NE(set.m_AvatarInput, nullptr);
    EXPECT_NE(set.m_AvatarOutput, nullptr);
    EXPECT_NE(set.m_AvatarWorkspace, nullptr);
    // With no Avatar to supply a constant, the data set owns the one it uses; clearing must drop
    // the pointer and the ownership flag together.
    EXPECT_TRUE(set.m_OwnsAvatarConstant);
    EXPECT_TRUE(set.m_AvatarConstant->m_AvatarSkeleton.IsNull());
    EXPECT_FALSE(animator.IsInitialize()); // no controller memory
    animator.ClearObject();
    EXPECT_EQ(set.m_AvatarMemory, nullptr);
    EXPECT_EQ(set.m_AvatarConstant, nullptr);
    EXPECT_FALSE(set.m_OwnsAvatarConstant);
}

TEST_F(AnimatorComponentTest, CullingModeZeroIsVisibleAndTheOthersWithoutRenderersAreNot)
{
    Animator& animator = MakeAnimator("Hero");
    animator.SetCullingMode(1);
    EXPECT_FALSE(animator.IsVisible());
    animator.SetCullingMode(0);
    EXPECT_TRUE(animator.IsVisible());
}
} // namespace

namespace
{
class AnimatorCullingTest : public AnimatorFixture
{
  protected:
    // Parents the child before adding its renderer, so the renderer is already below the Animator
    // when it is created.
    Renderer& AddRenderedChild(const char* name, Animator& animator)
    {
        Orvex::GameObject& child = CreateGameObject(name, "Transform", nullptr);
        child.QueryComponentTransform()->SetParent(animator.GetGameObjectPtr()->QueryComponentTransform());
        AddComponent(child, "MeshRenderer", nullptr);
        return *child.QueryComponent<Renderer>();
    }
};

TEST_F(AnimatorCullingTest, ContainedRenderersDriveVisibility)
{
    Animator& animator = MakeAnimator("Hero");
    Renderer& body = AddRenderedChild("Body", animator);
    Renderer& hat = AddRenderedChild("Hat", animator);
    // Both children exist by now, and leaving mode 0 with them in place yields a list of two.
    animator.SetCullingMode(Animator::kCullUpdateTransforms);
    ASSERT_EQ(animator.GetContainedRenderers().size(), 2u);
    EXPECT_EQ(animator.GetContainedRenderers()[0], &body); // depth first, children in order
    // Visible from culling mode 0 until a renderer reports.
    EXPECT_TRUE(animator.IsVisible());
    // One report is enough to replace the initial visible state: the body has not reported being
    // visible, so nothing keeps the Animator visible.
    hat.RendererBecameInvisible();
    EXPECT_FALSE(animator.IsVisible());

    body.RendererBecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    hat.RendererBecameInvisible(); // the body is still seen
    EXPECT_TRUE(animator.IsVisible());
    body.RendererBecameInvisible();
    EXPECT_FALSE(animator.IsVisible());

    // A destroyed renderer leaves the list; the other decides.
    hat.RendererBecameVisible();
    // The hat is made visible first, so the false result below shows that its visibility went with
    // it. The hat reference is dangling from here on and must not be used.
    DestroyObjectHighLevel(hat.GetGameObjectPtr(), true);
    ASSERT_EQ(animator.GetContainedRenderers().size(), 1u);
    EXPECT_EQ(animator.GetContainedRenderers()[0], &body);
    EXPECT_FALSE(animator.IsVisible());

    // A renderer added later joins; culling mode 0 lets go of them all.
    AddComponent(*animator.GetGameObjectPtr(), "MeshRenderer", nullptr);
    // The body plus the new renderer on the Animator's own object: the root counts as well as its
    // children.
    EXPECT_EQ(animator.GetContainedRenderers().size(), 2u);
    animator.SetCullingMode(Animator::kCullNone);
    // True even though the body last reported itself invisible, since mode 0 does not depend on
    // renderers.
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
}
} // namespace
