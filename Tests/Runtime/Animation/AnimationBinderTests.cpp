/*
 * Checks how legacy animation curves are tied to their targets and how values are written through
 * the result. An attribute string becomes a target value and a packed bindType; curve ids are
 * hashed, collected without duplicates in a lookup, and then resolved against a transform
 * hierarchy. The position of an id in the lookup is also the position of its bound curve, so the
 * tests index the results by insertion order.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/Animation/LegacyAnimationFixture.h"

#include <gtest/gtest.h>

namespace
{
class LegacyCurveBinderTests : public LegacyAnimationFixture
{
};

// Gives the index that Init assigns to the name, for comparison with the index packed into
// bindType.
int NameID(const char* name)
{
    Glintwork::FastPropertyName property;
    property.Init(name);
    return property.index;
}

TEST_F(LegacyCurveBinderTests, MaterialAttributesGiveKindComponentAndMaterialIndex)
{
    Orvex::GameObject& go = MakeObject("Crate");
    Object* renderer = AddComponent(go, "MeshRenderer", nullptr);
    struct Case
    {
        const char* attribute;
        bool bound;
        int kind;
        int component;
        uintptr_t material;
        const char* property;
    };
    const Case cases[] = {
        {"[1]._Color.a", true, 12, 3, 1, "_Color"},
        {"_MainTex_ST.offset.x", true, 13, 2, 0, "_MainTex_ST"},
        {"_MainTex_ST.scale.y", true, 13, 1, 0, "_MainTex_ST"},
        {"_Glossiness", true, 11, 0, 0, "_Glossiness"},
        {"_Color.r", true, 12, 0, 0, "_Color"},
        {"_Color.rgb", false, 0, 0, 0, nullptr},
        {"_Color.q", false, 0, 0, 0, nullptr},
        {"[2]", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // Neither start value matches a row that binds, so a call that reports success without
        // filling in its outputs fails the checks below.
        uintptr_t target = 99;
        int bindType = -1;
        EXPECT_EQ(AnimationBinder::CalculateTargetPtr(21, renderer, c.attribute, target, bindType), c.bound)
            << c.attribute;
        // These rows have a null property, so they must be skipped before NameID is called.
        if (!c.bound)
            continue;
        EXPECT_EQ(bindType & 0xF, c.kind) << c.attribute;
        // bindType keeps the kind in bits 0 to 3, the property index in bits 4 to 27 and the
        // component in bits 28 and 29. The alpha of _Color is therefore 3 << 28 | index << 4 | 12.
        EXPECT_EQ((bindType >> 28) & 3, c.component) << c.attribute;
        EXPECT_EQ((bindType >> 4) & 0xFFFFFF, NameID(c.property)) << c.attribute;
        EXPECT_EQ(target, c.material) << c.attribute;
    }
    // A material index at the renderer's material count writes nothing.
    BoundCurveDeprecated bound;
    bound.targetObject = renderer;
    bound.targetPtr = (uintptr_t)static_cast<Renderer*>(renderer)->GetMaterialCount();
    // Multiplying by 16 shifts the index past the four kind bits; the component stays 0.
    bound.bindType = 11 + NameID("_Glossiness") * 16;
    EXPECT_FALSE(AnimationBinder::SetFloatValue(bound, 0.5f));
}

TEST_F(LegacyCurveBinderTests, HashesIgnoreClassAndScriptAndTheLookupCountsFirstInsertions)
{
    CurveID position("Arm", 4, nullptr, "m_LocalPosition", 0);
    CurveID sameText("Arm", 5, nullptr, "m_LocalPosition", 0);
    position.CalculateHash();
    sameText.CalculateHash();
    // The ids differ only in class, 4 against 5, and share a hash. The lookup must therefore
    // compare more than hashes, as the separate indices below show.
    EXPECT_EQ(position.hash, sameText.hash);
    EXPECT_GE(position.hash, 2u);
    CurveID empty("", 4, nullptr, "", 0);
    empty.CalculateHash();
    EXPECT_EQ(empty.hash, 4u);

    CurveIDLookup lookup;
    EXPECT_EQ(lookup.Insert(position), 0u);
    EXPECT_EQ(lookup.Insert(sameText), 1u);
    EXPECT_EQ(lookup.Insert(position), 0u);
    EXPECT_EQ(lookup.size(), 2u);
    EXPECT_EQ(lookup.Find(sameText), 1);
}

TEST_F(LegacyCurveBinderTests, BindCurvesFindsTransformsByPathAndTheTopMostAnimatedRoots)
{
    Orvex::GameObject& root = MakeObject("Root");
    Orvex::GameObject& arm = MakeObject("Arm");
    Orvex::GameObject& hand = MakeObject("Hand");
    arm.QueryComponentTransform()->SetParent(root.QueryComponentTransform());
    hand.QueryComponentTransform()->SetParent(arm.QueryComponentTransform());
    CurveIDLookup lookup;
    const CurveID ids[] = {{"Arm", 4, nullptr, "m_LocalRotation", 0},
                           {"Arm/Hand", 4, nullptr, "m_LocalScale", 0},
                           {"Arm/Missing", 4, nullptr, "m_LocalPosition", 0},
                           {"Arm/Hand", 1, nullptr, "m_IsActive", 0}};
    for (CurveID id : ids)
    {
        // The hash has to be filled in before Insert. The loop works on a copy because the array
        // is const.
        id.CalculateHash();
        lookup.Insert(id);
    }
    std::vector<BoundCurveDeprecated> bound;
    std::vector<Transform*> roots;
    int mask = 0;
    GetAnimationBinder().BindCurves(lookup, *root.QueryComponentTransform(), bound, roots, mask);
    ASSERT_EQ(bound.size(), 4u);
    EXPECT_EQ(bound[0].GetKind(), 2);
    // The target is the address of the rotation inside the transform, so a bound curve must not
    // outlive that transform.
    EXPECT_EQ(bound[0].targetPtr, (uintptr_t)&arm.QueryComponentTransform()->GetLocalRotation());
    EXPECT_EQ(bound[1].GetKind(), 3);
    EXPECT_EQ(bound[2].GetKind(), 0); // unbound entries keep their index
    EXPECT_EQ(bound[3].GetKind(), 8);
    EXPECT_EQ(mask, 2 | 8);
    // Both arm and hand are animated, but hand lies below arm and adds no root of its own.
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], arm.QueryComponentTransform());

    // The active flag takes values above 0.001 in magnitude as true.
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound[3], 0.0005f));
    EXPECT_FALSE(hand.IsSelfActive());
    // The sign does not matter: 0.002 exceeds the limit and switches the object on, while 0.0005
    // left it off. The true returned above reports that the write took place, not the value
    // written.
    AnimationBinder::SetFloatValue(bound[3], -0.002f);
    EXPECT_TRUE(hand.IsSelfActive());
}
} // namespace
