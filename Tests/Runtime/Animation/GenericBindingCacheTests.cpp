/*
 * Checks how animated attributes are turned into bindings and how these are bound to live objects.
 * A binding is first created from path, class and attribute name; the cache then resolves it
 * against a transform into a bound curve, through which values are read and written. The result
 * code tells the kind of value and the target type how it is stored. A provider registered with
 * the cache can claim attributes before they are treated as plain fields.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Tests/Runtime/Animation/AnimatorFixture.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// An independent reference for the hashes that the bindings store.
UInt32 ZlibCrc(const char* text)
{
    return (UInt32)crc32(0L, (const Bytef*)text, (uInt)std::strlen(text));
}

class GenericBindingCacheTests : public AnimatorFixture
{
  protected:
    void SetUp() override
    {
        // The base fixture must be up before objects are made, and the cache must exist before a
        // test binds. TearDown goes the other way round.
        AnimatorFixture::SetUp();
        InitializeGenericAnimationBindingCache();
        m_Cache = GetGenericAnimationBindingCache();
        ASSERT_NE(m_Cache, nullptr);
        m_Root = &MakeAnimator("Root");
        m_Child = CreateGameObject("a", "Transform", nullptr).QueryComponentTransform();
        // The child sits directly under the animated root, so its path is its own name.
        m_Child->SetParent(m_Root->GetGameObject().QueryComponentTransform(), kParentKeepLocalValues);
    }
    void TearDown() override
    {
        CleanupGenericAnimationBindingCache();
        AnimatorFixture::TearDown();
    }
    Transform& RootTransform() { return *m_Root->GetGameObject().QueryComponentTransform(); }

    GenericAnimationBindingCache* m_Cache = nullptr;
    Animator* m_Root = nullptr;
    Transform* m_Child = nullptr;
};

TEST_F(GenericBindingCacheTests, PathsAndAttributesHashLikeZlib)
{
    GenericBinding binding = {};
    CreateGenericBinding("Hips/Spine", 23, 0, "m_Color.r", false, binding);
    EXPECT_EQ(binding.path, ZlibCrc("Hips/Spine"));
    EXPECT_EQ(binding.attribute, ZlibCrc("m_Color.r"));
    // A transform binding keeps the attribute number as given, where the generic one above stores
    // a hash of the name.
    CreateTransformBinding("", 2, binding);
    EXPECT_EQ(binding.path, 0u);
    EXPECT_EQ(binding.attribute, 2u);
    EXPECT_EQ(binding.classID, 4);
    EXPECT_EQ(m_Cache->GetIsActiveHash(), ZlibCrc("m_IsActive"));
}

// Each row binds a float curve on the root (path "") or the child "a".
TEST_F(GenericBindingCacheTests, TheBindTableGivesCodesAndTargetTypes)
{
    struct Case
    {
        int classID;
        const char* path;
        const char* attribute;
        int customType;
        int code;
        int targetType;
    };
    // The active flag binds on the child but not on the root, and a position binds by component
    // but not as a whole vector. The class must be one the cache finds on the target. In the last
    // row custom type 30 stops the binding, although the same field binds without it in the next
    // test.
    const Case cases[] = {
        {1, "", "m_IsActive", 0, kNotBound, kUnbound},
        {1, "a", "m_IsActive", 0, kBoundAsBool, kBindGameObjectActive},
        {1, "a", "m_Name", 0, kNotBound, kUnbound},
        {4, "a", "m_LocalPosition.y", 0, kBoundAsFloat, kBindFloat},
        {4, "a", "m_LocalPosition", 0, kNotBound, kUnbound},
        {95, "", "m_Speed", 0, kBoundAsFloat, kUnbound}, // a parameter curve: nothing is bound
        {300, "", "m_Enabled", 0, kNotBound, kUnbound},
        {95, "", "m_Enabled", 30, kNotBound, kUnbound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " " + c.attribute + " of " + std::to_string(c.classID));
        GenericBinding binding = {};
        CreateGenericBinding(c.path, c.classID, 0, c.attribute, false, binding);
        // Set after the binding is created, because creation writes the custom type itself.
        binding.customType = (UInt8)c.customType;
        // The path is only hashed into the binding; the cache gets the object already resolved.
        Transform& target = c.path[0] != 0 ? *m_Child : RootTransform();
        BoundCurve bound = {};
        EXPECT_EQ(m_Cache->BindGeneric(binding, target, bound), c.code);
        EXPECT_EQ(bound.targetType, c.targetType);
    }
}

TEST_F(GenericBindingCacheTests, BuiltInFieldsBindByTheirTypeTreeFlags)
{
    struct Case
    {
        const char* attribute;
        int code;
        int targetType;
    };
    // m_Enabled is a UInt8 shown as a boolean; root motion is a bool kept from animation.
    const Case cases[] = {
        {"m_Enabled", kBoundAsBool, kBindFloatToBool},
        {"m_AllowConstantClipSamplingOptimization", kBoundAsBool, kBindFloatToBool},
        {"m_ApplyRootMotion", kNotBound, kUnbound},
        {"m_CullingMode", kNotBound, kUnbound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        GenericBinding binding = {};
        CreateGenericBinding("", 95, 0, c.attribute, false, binding);
        BoundCurve bound = {};
        // This entry point looks up component fields directly, without the special cases of
        // BindGeneric.
        EXPECT_EQ(m_Cache->BindGenericComponent(binding, RootTransform(), bound), c.code);
        EXPECT_EQ(bound.targetType, c.targetType);
    }
}

TEST_F(GenericBindingCacheTests, BoundValuesAreReadAndWrittenInPlace)
{
    GenericBinding binding = {};
    CreateGenericBinding("a", 4, 0, "m_LocalPosition.y", false, binding);
    BoundCurve position = {};
    ASSERT_EQ(m_Cache->BindGeneric(binding, *m_Child, position), kBoundAsFloat);
    // The result tells whether the value changed, so writing 2.5 again gives false. NaN never
    // equals itself and is reported as changed each time.
    EXPECT_TRUE(SetBoundCurveFloatValue(position, 2.5f));
    EXPECT_EQ(m_Child->GetLocalPosition().y, 2.5f);
    EXPECT_FALSE(SetBoundCurveFloatValue(position, 2.5f));
    EXPECT_TRUE(SetBoundCurveFloatValue(position, NAN));
    EXPECT_TRUE(SetBoundCurveFloatValue(position, NAN));

    CreateGenericBinding("", 95, 0, "m_Enabled", false, binding);
    BoundCurve enabled = {};
    ASSERT_EQ(m_Cache->BindGenericComponent(binding, RootTransform(), enabled), kBoundAsBool);
    // A float counts as true only if its magnitude exceeds 0.001: exactly 0.001 switches off,
    // -0.0011 switches on again.
    EXPECT_TRUE(SetBoundCurveFloatValue(enabled, 0.001f));
    EXPECT_FALSE(m_Root->GetEnabled());
    EXPECT_TRUE(SetBoundCurveFloatValue(enabled, -0.0011f));
    EXPECT_EQ(GetBoundCurveFloatValue(enabled), 1.0f);

    CreateGenericBinding("a", 1, 0, "m_IsActive", false, binding);
    BoundCurve active = {};
    ASSERT_EQ(m_Cache->BindGeneric(binding, *m_Child, active), kBoundAsBool);
    // The active flag goes through the game object and reports false even though the object is
    // switched off, so the result must not be used here to detect a change.
    EXPECT_FALSE(SetBoundCurveFloatValue(active, 0.0f));
    EXPECT_FALSE(m_Child->GetGameObject().IsSelfActive());
    EXPECT_EQ(GetBoundCurveFloatValue(active), 0.0f);
}

// Claims one attribute name by giving it the number 7, and later binds only bindings with that
// number. Set and get share one value, so a write through the cache can be seen coming back.
class CountingProvider : public IAnimationBinding
{
  public:
    float GetFloatValue(const BoundCurve&) const override { return value; }
    void SetFloatValue(const BoundCurve&, float v) const override { value = v; }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool, GenericBinding& out) const override
    {
        if (attribute != "speedUp")
            return false;
        out.attribute = 7;
        return true;
    }
    int BindValue(Object&, const GenericBinding& binding, BoundCurve&) const override
    {
        return binding.attribute == 7 ? kBoundAsFloat : kNotBound;
    }
    // Mutable because the interface declares the setter const.
    mutable float value = 0;
};

TEST_F(GenericBindingCacheTests, CustomProvidersClaimAttributesOfTheirClassesAndBindThroughTheCache)
{
    CountingProvider provider;
    // The registration names a base class and a slot. The Animator, class 95, derives from class
    // 8, so the provider is asked about its attributes too. The cache keeps the pointer it is
    // given, so the provider must live as long as anything bound through it is used.
    m_Cache->RegisterIAnimationBinding(8, 12, &provider); // Behaviour and everything deriving from it
    m_Cache->RegisterIAnimationBinding(8, 40, &provider); // beyond the slots: refused
    GenericBinding binding = {};
    CreateGenericBinding("", 95, 0, "speedUp", false, binding);
    EXPECT_EQ(binding.customType, 12);
    EXPECT_EQ(binding.attribute, 7u);
    BoundCurve bound = {};
    EXPECT_EQ(m_Cache->BindGeneric(binding, RootTransform(), bound), kBoundAsFloat);
    EXPECT_EQ(bound.customBinding, &provider);
    EXPECT_EQ(bound.targetObject, m_Root);
    // For a custom binding the target type is the provider's slot, and reads and writes are passed
    // on to the provider.
    EXPECT_EQ(bound.targetType, 12);
    SetBoundCurveFloatValue(bound, 3.0f);
    EXPECT_EQ(GetBoundCurveFloatValue(bound), 3.0f);

    // Transforms are no behaviours; a declined bind leaves the curve as it was.
    CreateGenericBinding("", 4, 0, "speedUp", false, binding);
    EXPECT_EQ(binding.customType, 0);
    // With the slot forced, the provider is reached after all. The attribute is now the hash of
    // the name instead of 7, so BindValue declines.
    binding.customType = 12;
    BoundCurve untouched = {};
    EXPECT_EQ(m_Cache->BindGeneric(binding, RootTransform(), untouched), kNotBound);
    EXPECT_EQ(untouched.customBinding, nullptr);
}

TEST_F(GenericBindingCacheTests, TheMusclesOfTheAnimatorAreMuscleBindings)
{
    GenericBinding binding = {};
    const std::string muscle = kinetra::animation::GetMuscleCurveName(40);
    // A muscle name of the Animator becomes the muscle's index instead of a hash, but only for a
    // float curve; the same name on an object reference curve below is no muscle.
    CreateGenericBinding("", 95, 0, muscle, false, binding);
    EXPECT_TRUE(IsMuscleBinding(binding));
    EXPECT_EQ(binding.attribute, 40u);
    CreateGenericBinding("", 95, 0, muscle, true, binding);
    EXPECT_FALSE(IsMuscleBinding(binding));
}
} // namespace
