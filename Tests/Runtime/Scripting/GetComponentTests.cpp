/*
 * Runs component lookups on real game objects through the fast path, the general argument-struct
 * call and the lookup by name, and compares the managed wrappers they return. The fixture's
 * helpers build the hierarchy, turn class names into managed type objects and unpack result
 * arrays. Results come back in one of three ways: a single wrapper, a new array, or a list
 * supplied by the caller that is filled in place.
 */
#include "Runtime/Scripting/GetComponent.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

using Orvex::GameObject;

namespace
{
class GetComponentTest : public ScriptComponentTest
{
  protected:
    static MonoObject* TypeOf(const char* testClass)
    {
        return scripting_class_get_object(TestClass(testClass));
    }
    static MonoObject* EngineType(const char* name)
    {
        return scripting_class_get_object(GetBuiltinScriptingClass(name, false));
    }
    static GameObject& Child(GameObject& parent, bool active = true)
    {
        GameObject& child = NewGameObject(active);
        child.QueryComponentTransform()->SetParent(parent.QueryComponentTransform());
        return child;
    }
    // Copies a managed array into a vector, so that a whole result can be compared, order
    // included, in one expectation.
    static std::vector<MonoObject*> Elements(MonoObject* array)
    {
        std::vector<MonoObject*> out;
        MonoArray* a = reinterpret_cast<MonoArray*>(array);
        for (uintptr_t i = 0; i < scripting_array_length_safe(a); ++i)
            out.push_back(Scripting::GetScriptingArrayObjectElementNoRefImpl(a, (int)i));
        return out;
    }
    static MonoObject* Wrapper(Object& object) { return Scripting::ScriptingWrapperFor(&object); }
    // Defaults to this object only, inactive ones included. A direction of 0 walks down to the
    // children and 1 walks up to the parents, once recursive is set.
    static MonoObject* All(GameObject& gameObject, MonoObject* type, bool recursive = false, int direction = 0,
                           bool includeInactive = true, MonoObject* list = nullptr)
    {
        // The fifth value is false to ask for all matches. The single lookups pass true there and
        // get one wrapper back instead of an array.
        ScriptingGetComponentsArgs args = {&gameObject, type, list, recursive, false, includeInactive, direction, true};
        return ScriptingGetComponentsOfTypeFromGameObject(args);
    }
};

TEST_F(GetComponentTest, SingleLookupsByEngineClassScriptClassAndInterface)
{
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& plain = AddScript(gameObject, "Plain");
    VudiDoverezor& marked = AddScript(gameObject, "MarkedChild");
    struct Case
    {
        MonoObject* type;
        MonoObject* expected;
    };
    // Where several components match, the earliest one is expected. Both scripts are VudiDoverezor
    // instances and plain was added first; the transform was there before either script, so it
    // answers for Component.
    const Case cases[] = {
        {EngineType("Transform"), Wrapper(*gameObject.QueryComponentTransform())},
        {EngineType("Component"), Wrapper(*gameObject.QueryComponentTransform())}, // derivation
        {EngineType("VudiDoverezor"), plain.GetInstance()},                         // exact 114
        {TypeOf("Marked"), marked.GetInstance()},                                   // subclass
        {TypeOf("IMarker"), marked.GetInstance()},                                  // interface
        {EngineType("Camera"), nullptr},
    };
    for (const Case& c : cases)
    {
        // Each row goes through both entry points, which must agree.
        EXPECT_EQ(c.expected, ScriptingGetComponentsOfTypeFromGameObjectFastPath(&gameObject, c.type));
        ScriptingGetComponentsArgs args = {&gameObject, c.type, nullptr, false, true, true, 0, true};
        EXPECT_EQ(c.expected, ScriptingGetComponentsOfTypeFromGameObject(args));
    }
}

TEST_F(GetComponentTest, AllMatchesOverChildrenAndParents)
{
    // The tree is root with two children, first and inactive. Below first hangs grandChild, and
    // below inactive hangs underInactive; each of the five objects carries one script.
    GameObject& root = NewGameObject();
    VudiDoverezor& own = AddScript(root, "Plain");
    GameObject& first = Child(root);
    VudiDoverezor& firstScript = AddScript(first, "Marked");
    GameObject& grandChild = Child(first);
    VudiDoverezor& grandScript = AddScript(grandChild, "Plain");
    GameObject& inactive = Child(root, false);
    VudiDoverezor& inactiveScript = AddScript(inactive, "Plain");
    // Active itself but below an inactive parent, so a search for active objects has to leave it
    // out too.
    GameObject& underInactive = Child(inactive);
    VudiDoverezor& underScript = AddScript(underInactive, "Plain");

    MonoObject* type = EngineType("VudiDoverezor");
    // Depth first, a parent before its children: root, first, then grandChild, before the second
    // branch is entered.
    const std::vector<MonoObject*> activeOnly = {own.GetInstance(), firstScript.GetInstance(), grandScript.GetInstance()};
    EXPECT_EQ(activeOnly, Elements(All(root, type, true, 0, false)));
    const std::vector<MonoObject*> every = {own.GetInstance(), firstScript.GetInstance(), grandScript.GetInstance(),
                                            inactiveScript.GetInstance(), underScript.GetInstance()};
    EXPECT_EQ(every, Elements(All(root, type, true, 0, true)));
    // Direction 1 starts at the object itself and climbs, so the order is nearest first.
    const std::vector<MonoObject*> upwards = {grandScript.GetInstance(), firstScript.GetInstance(), own.GetInstance()};
    EXPECT_EQ(upwards, Elements(All(grandChild, type, true, 1)));
    // A direction other than 0 or 1, here 2, finds nothing, not even the start object's own
    // script.
    EXPECT_TRUE(Elements(All(root, type, true, 2)).empty());
    EXPECT_EQ(std::vector<MonoObject*>{own.GetInstance()}, Elements(All(root, type)));
    // The array's element class is the requested class.
    EXPECT_EQ(scripting_array_class_get(GetBuiltinScriptingClass("VudiDoverezor", false), 1),
              scripting_object_get_class(All(root, type)));
}

TEST_F(GetComponentTest, CallersListIsReusedWhenLongEnoughElseReplaced)
{
    struct Case
    {
        int matches;
        bool sameArray;
        int length; // of the list's array afterwards
    };
    // The list starts with room for 16. Three matches fit and keep the array; 20 don't, and the
    // new array is exactly 20 long, with no spare room.
    const Case cases[] = {{3, true, 16}, {20, false, 20}};
    for (const Case& c : cases)
    {
        GameObject& gameObject = NewGameObject();
        std::vector<MonoObject*> expected;
        for (int i = 0; i < c.matches; ++i)
            expected.push_back(AddScript(gameObject, "Plain").GetInstance());
        int capacity = 16;
        MonoObject* list = CallStatic("LookupCalls", "NewList", {&capacity});
        // The list's private fields are read directly, because the lookup writes them from native
        // code without calling the list's own methods.
        Scripting::ListOfTFields fields;
        ASSERT_TRUE(Scripting::GetListOfTFields(scripting_object_get_class(list), fields));
        MonoObject* before = nullptr;
        mono_field_get_value(list, fields.items, &before);
        int version = 0;
        mono_field_get_value(list, fields.version, &version);

        ScriptingGetComponentsArgs args = {&gameObject, EngineType("VudiDoverezor"), list, false, false, true, 0, false};
        // With a list given, the return value is null and the matches arrive through the list
        // alone.
        EXPECT_EQ(nullptr, ScriptingGetComponentsOfTypeFromGameObject(args));
        MonoObject* after = nullptr;
        mono_field_get_value(list, fields.items, &after);
        int count = 0, versionAfter = 0;
        mono_field_get_value(list, fields.size, &count);
        mono_field_get_value(list, fields.version, &versionAfter);
        EXPECT_EQ(c.sameArray, before == after) << c.matches;
        EXPECT_EQ(c.matches, count);
        // The version goes up by one for the whole fill, whether 3 or 20 matches were written.
        // Managed enumerators compare it to notice that the list changed under them.
        EXPECT_EQ(version + 1, versionAfter);
        std::vector<MonoObject*> elements = Elements(after);
        ASSERT_EQ((size_t)c.length, elements.size());
        // Slots past the matches must be null: with 3 matches that is slots 3 to 15, with 20 there
        // are none.
        for (int i = 0; i < c.length; ++i)
            EXPECT_EQ(i < c.matches ? expected[i] : nullptr, elements[i]) << c.matches << " " << i;
        // The request was for VudiDoverezor but the list holds Component, so a replacement array
        // has to take the list's element class, not the requested one.
        EXPECT_EQ(scripting_array_class_get(GetBuiltinScriptingClass("Component", false), 1),
                  scripting_object_get_class(after));
    }
}

TEST_F(GetComponentTest, NullTypeRaisesAnArgumentException)
{
    GameObject& gameObject = NewGameObject();
    // The exception is raised into managed code, so the call goes through a script method that
    // hands the outcome back as a string.
    EXPECT_EQ("ArgumentException: Type cannot be null.",
              CallStaticForString("LookupCalls", "TryNullType", {Wrapper(gameObject)}));
}

TEST_F(GetComponentTest, LookupByName)
{
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& child = AddScript(gameObject, "MarkedChild");
    // No component of exactly this script is added. It is there so that the name Marked can be
    // resolved to a class, which the MarkedChild instance then matches.
    Script("Marked"); // the runtime script of that name exists
    struct Case
    {
        const char* name;
        MonoObject* expected;
    };
    const Case cases[] = {
        {"Transform", Wrapper(*gameObject.QueryComponentTransform())},
        {"Rigidbody", nullptr},
        {"Marked", child.GetInstance()}, // a subclass instance of the named script
        {"OrvexTests.MarkedChild", child.GetInstance()},
        {"Plain", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Scripting::GetScriptingWrapperOfComponentOfGameObject(gameObject, c.name)) << c.name;
}
} // namespace
