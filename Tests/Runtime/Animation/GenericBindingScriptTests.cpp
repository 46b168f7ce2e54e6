/*
 * Checks binding animation curves to the fields of a managed script, and reading and writing the
 * instance through them. Each test puts the AnimatedFields script on a new object, creates a
 * binding by field name and lets the cache bind it to the object's transform. Float and bool
 * fields take float curves; object references have an entry point of their own and carry instance
 * IDs. The last test repeats a bind after the domain reload callback.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class GenericBindingCacheScriptTests : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // Must be asked before the cache is initialized. A cache that was there already belongs to
        // someone else, and TearDown leaves it in place.
        m_Owned = GetGenericAnimationBindingCache() == nullptr;
        InitializeGenericAnimationBindingCache();
        m_Cache = GetGenericAnimationBindingCache();
    }
    void TearDown() override
    {
        if (m_Owned)
            CleanupGenericAnimationBindingCache();
        ScriptComponentTest::TearDown();
    }
    // Class 114 alone does not tell one script from another, so the binding also carries the
    // script asset's instance ID. The path is empty because the script sits on the object that is
    // passed to the bind.
    GenericBinding Field(const char* name, bool pptr)
    {
        GenericBinding binding = {};
        CreateGenericBinding("", 114, Script("AnimatedFields")->GetInstanceID(), name, pptr, binding);
        return binding;
    }

    GenericAnimationBindingCache* m_Cache = nullptr;
    bool m_Owned = false;
};

TEST_F(GenericBindingCacheScriptTests, ScriptFieldsBindByNameWithTheirKinds)
{
    Orvex::GameObject& go = NewGameObject();
    VudiDoverezor& script = AddScript(go, "AnimatedFields");
    Transform& transform = *go.QueryComponentTransform();
    struct Case
    {
        const char* field;
        bool pptr;
        int code;
        int targetType;
    };
    // The curve kind must match the field kind in both directions: a reference field refuses a
    // float curve and a float field refuses a reference curve. An unknown name is simply not
    // bound.
    const Case cases[] = {
        {"speed", false, kBoundAsFloat, kBindFloat},
        {"open", false, kBoundAsBool, kBindFloatToBool},
        {"target", true, 4, kBindScriptObjectReference},
        {"target", false, kNotBound, kUnbound}, // a float curve on a reference field
        {"speed", true, kNotBound, kUnbound},
        {"partner", true, kNotBound, kUnbound}, // scripts are no animatable references
        {"missing", false, kNotBound, kUnbound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        BoundCurve bound = {};
        const GenericBinding binding = Field(c.field, c.pptr);
        const int code =
            c.pptr ? m_Cache->BindPPtrGeneric(binding, transform, bound) : m_Cache->BindGeneric(binding, transform, bound);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(bound.targetType, c.targetType);
        // A failed bind must leave no target behind, so the object is checked for null as well as
        // the code.
        EXPECT_EQ(bound.targetObject, c.code != kNotBound ? &script : nullptr);
    }
}

TEST_F(GenericBindingCacheScriptTests, ValuesAreWrittenIntoTheManagedInstance)
{
    Orvex::GameObject& go = NewGameObject();
    AddScript(go, "AnimatedFields");
    Transform& transform = *go.QueryComponentTransform();
    BoundCurve speed = {}, open = {}, target = {};
    ASSERT_EQ(m_Cache->BindGeneric(Field("speed", false), transform, speed), kBoundAsFloat);
    ASSERT_EQ(m_Cache->BindGeneric(Field("open", false), transform, open), kBoundAsBool);
    ASSERT_EQ(m_Cache->BindPPtrGeneric(Field("target", true), transform, target), 4);

    // The field starts at 1.5 in the script, so writing 1.5 reports no change and 4.0 does.
    EXPECT_EQ(GetBoundCurveFloatValue(speed), 1.5f);
    EXPECT_FALSE(SetBoundCurveFloatValue(speed, 1.5f));
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, 4.0f));
    EXPECT_EQ(GetBoundCurveFloatValue(speed), 4.0f);

    // The values lie on both sides of the threshold and of zero: 0.001 itself is still false,
    // 0.0011 is true, and the sign does not matter.
    const struct
    {
        float value;
        float stored;
    } bools[] = {{0.0011f, 1}, {0.001f, 0}, {-0.001f, 0}, {-0.0011f, 1}};
    for (const auto& b : bools)
    {
        // The result is not checked, since two of the rows in a row store 0 and the second changes
        // nothing.
        SetBoundCurveFloatValue(open, b.value);
        EXPECT_EQ(GetBoundCurveFloatValue(open), b.stored) << b.value;
    }

    // A reference is read and written as an instance ID, and 0 means none. As with floats, the
    // result tells whether the stored reference changed, so assigning the same transform twice
    // gives true and then false.
    EXPECT_EQ(GetBoundCurveIntValue(target), 0);
    EXPECT_TRUE(SetBoundCurveIntValue(target, transform.GetInstanceID()));
    EXPECT_FALSE(SetBoundCurveIntValue(target, transform.GetInstanceID()));
    EXPECT_EQ(GetBoundCurveIntValue(target), transform.GetInstanceID());
    EXPECT_TRUE(SetBoundCurveIntValue(target, 0));
    EXPECT_EQ(GetBoundCurveIntValue(target), 0);
}

TEST_F(GenericBindingCacheScriptTests, AReloadedDomainRebuildsTheScriptTables)
{
    Orvex::GameObject& go = NewGameObject();
    AddScript(go, "AnimatedFields");
    Transform& transform = *go.QueryComponentTransform();
    BoundCurve before = {}, after = {};
    ASSERT_EQ(m_Cache->BindGeneric(Field("speed", false), transform, before), kBoundAsFloat);
    // The callback is invoked by hand while the script instance stays where it is. The tables
    // built for the first bind must be built again on demand, and the second bind must find the
    // same field at the same address.
    GlobalCallbacks::Get().didReloadMonoDomain.Invoke();
    ASSERT_EQ(m_Cache->BindGeneric(Field("speed", false), transform, after), kBoundAsFloat);
    EXPECT_EQ(after.targetPtr, before.targetPtr);
}
} // namespace
