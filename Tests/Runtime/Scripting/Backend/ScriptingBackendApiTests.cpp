/*
 * Tests the layer between the engine and the Mono runtime: method lookup, construction, boxing,
 * arrays, class information and the link between native objects and their managed wrappers. Each
 * test first obtains the loaded manager, then works on classes from the test assembly or corlib.
 * Results are often cross-checked through Mono's own API, so a wrapper function is not judged by
 * its counterpart alone. Failed lookups and null inputs are expected to give null, zero or -1
 * rather than throw.
 */
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

namespace
{
class ScriptingBackendTest : public ScriptingRuntimeTest
{
};

TEST_F(ScriptingBackendTest, MethodSearchSkipsOpenGenericsAndFollowsTheFilter)
{
    LoadedMonoManager();
    ScriptingMethodMono pick = scripting_class_get_method_from_name(TestClass("GenericFirst"), "Pick", -1);
    ASSERT_NE(nullptr, pick.method);
    // An open generic method cannot be invoked until its type arguments are supplied, so the
    // search must pass it over.
    EXPECT_FALSE(orvex_mono_method_is_generic(pick.method));
    EXPECT_TRUE(pick.isInstance);

    struct Case
    {
        const char* method;
        int filter; // ScriptingMethodSearchFilter bits
        bool found; // from the derived class
    };
    // The rows pair up: the same name is found or missed depending on the filter bits alone.
    // Filter 0 sets no restriction, so the method with a parameter is found again.
    const Case cases[] = {
        {"Inherited", kSearchInstanceOnly, true},
        {"Inherited", kSearchInstanceOnly | kSearchThisClassOnly, false},
        {"StaticOnly", kSearchInstanceOnly, false},
        {"StaticOnly", kSearchStaticOnly, true},
        {"WithParameter", kSearchNoParameters, false},
        {"WithParameter", 0, true},
    };
    MonoClass* derived = TestClass("SearchDerived");
    for (const Case& c : cases)
        EXPECT_EQ(c.found,
                  Scripting::GetMethodWithSearchOptions(derived, c.method, c.filter).method != nullptr)
            << c.method << " " << c.filter;
    EXPECT_EQ(nullptr, Scripting::GetMethod(derived, "Inherited").method); // own methods only
    EXPECT_EQ(nullptr, Scripting::GetMethodWithSearchOptions(nullptr, "Inherited", 0).method);

    ScriptingMethodMono withParameter = Scripting::GetMethod(TestClass("SearchBase"), "WithParameter");
    EXPECT_EQ(1, scripting_method_get_argument_count(withParameter));
    EXPECT_EQ(MONO_TYPE_I4, scripting_type_get_type(scripting_method_get_nth_argumenttype(withParameter, 0)));
    // The method has one parameter, so index 1 is past the end and gives null.
    EXPECT_EQ(nullptr, scripting_method_get_nth_argumenttype(withParameter, 1));
}

TEST_F(ScriptingBackendTest, DefaultConstructorsRunOnceAndReportWhatTheyThrow)
{
    LoadedMonoManager();
    MonoClass* counts = TestClass("CountsConstruction");
    MonoClassField* constructed = mono_class_get_field_from_name(counts, "s_Constructed");
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), counts);
    // The static counter belongs to the class and may already be above zero, so the test compares
    // the difference, not the total.
    int before = 0;
    mono_field_static_get_value(vtable, constructed, &before);

    // A non-null start value proves that a successful call writes null and does not merely leave
    // the variable alone.
    MonoException* exception = reinterpret_cast<MonoException*>(1);
    // Allocation alone runs no constructor; the count should rise by one, from the explicit call.
    scripting_object_invoke_default_constructor(scripting_object_new(counts), &exception);
    EXPECT_EQ(nullptr, exception);
    int after = 0;
    mono_field_static_get_value(vtable, constructed, &after);
    EXPECT_EQ(before + 1, after);

    scripting_object_invoke_default_constructor(scripting_object_new(TestClass("ThrowsOnConstruction")),
                                                &exception);
    // The managed exception comes back through the out parameter instead of unwinding through
    // native code.
    ASSERT_NE(nullptr, exception);
    EXPECT_NE(std::string::npos, SimpleGetExceptionString(exception).find("NotSupportedException"));
}

TEST_F(ScriptingBackendTest, ValuesArraysAndClassInformation)
{
    LoadedMonoManager();
    float number = 2.5f;
    int integer = 17;
    uint8_t yes = 1;
    // The boxed type is checked, not converted: a float 2.5 gives -1, not 2. As -1 is also a valid
    // int, the result alone cannot tell a mismatch from a real -1.
    EXPECT_EQ(-1, MonoObjectToInt(scripting_value_box(mono_get_single_class(), &number)));
    EXPECT_EQ(17, MonoObjectToInt(scripting_value_box(mono_get_int32_class(), &integer)));
    EXPECT_EQ(-1, MonoObjectToInt(nullptr));
    EXPECT_TRUE(MonoObjectToBool(scripting_value_box(mono_get_boolean_class(), &yes)));
    // A boxed int is not a bool, even when it is non-zero.
    EXPECT_FALSE(MonoObjectToBool(scripting_value_box(mono_get_int32_class(), &integer)));

    EXPECT_EQ(0u, scripting_array_length_safe(nullptr));
    MonoArray* values = scripting_array_new(mono_get_int32_class(), sizeof(int), 3);
    ASSERT_EQ(3u, scripting_array_length(values));
    *static_cast<int*>(scripting_array_element_ptr(values, 2, sizeof(int))) = 99;
    // Written through the raw element pointer and read through Mono's accessor, so both must agree
    // on the element offset.
    EXPECT_EQ(99, mono_array_get(values, int, 2));
    MonoArray* objects = scripting_array_new(mono_get_object_class(), sizeof(void*), 2);
    MonoObject* text = reinterpret_cast<MonoObject*>(MonoStringNew("x"));
    Scripting::SetScriptingArrayObjectElementImpl(objects, 1, text);
    EXPECT_EQ(text, mono_array_get(objects, MonoObject*, 1));
    EXPECT_EQ(text, Scripting::GetScriptingArrayObjectElementNoRefImpl(objects, 1));

    // Class ID 0, sealed: the word is 3 and still reads back as an engine class.
    MonoClass* klass = TestClass("SearchBase");
    // ID 0 is the hard case: the ID alone could not tell a tagged class from an untagged one.
    scripting_class_set_orvexclassinformation(klass, 0, true);
    EXPECT_EQ(3u, mono_class_get_userdata(klass));
    // Both outputs start at values the call must overwrite, so an untouched one fails the checks.
    int classID = -5;
    bool isSealed = false;
    EXPECT_TRUE(scripting_get_orvexclassinformation_from_systemtypeinstance(scripting_class_get_object(klass),
                                                                            classID, isSealed));
    EXPECT_EQ(0, classID);
    EXPECT_TRUE(isSealed);
    // The tag belongs to the exact class: SearchDerived is a subclass of the tagged class and
    // still reads as untagged.
    EXPECT_FALSE(scripting_class_get_orvexclassinformation(TestClass("SearchDerived"), classID, isSealed));
    EXPECT_EQ(klass, scripting_class_from_systemtypeinstance(scripting_class_get_object(klass)));
    EXPECT_FALSE(scripting_class_is_abstract(klass));
    EXPECT_TRUE(
        scripting_class_is_interface(mono_class_from_name(mono_get_corlib(), "System", "IDisposable")));
    EXPECT_TRUE(scripting_class_is_subclass_of(TestClass("SearchDerived"), klass));
    // A class counts as a subclass of itself here, so callers needing a strict subclass must
    // compare first.
    EXPECT_TRUE(scripting_class_is_subclass_of(klass, klass));

    // The backtick and digit are part of the metadata name: this is the open List definition with
    // one type parameter.
    MonoClass* list = mono_class_from_name(mono_get_corlib(), "System.Collections.Generic", "List`1");
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(scripting_class_is_generic(list));
    EXPECT_FALSE(scripting_class_is_generic(klass));
    EXPECT_TRUE(Scripting::IsSystemCollectionsGenericList(list));
    MonoClassField* items = Scripting::BackingArrayFieldForListOfT(list);
    ASSERT_NE(nullptr, items);
    // The backing field must be a one-dimensional, zero-based array, the kind native code can
    // index directly.
    EXPECT_EQ(MONO_TYPE_SZARRAY, scripting_type_get_type(scripting_field_get_type(items)));
    EXPECT_EQ(nullptr, Scripting::BackingArrayFieldForListOfT(klass));
}

TEST_F(ScriptingBackendTest, WrappersFollowTheirObjectsThroughTheObjectModelHooks)
{
    MonoManager& manager = LoadedMonoManager();
    Orvex::GameObject& go = CreateGameObject("Wrapped", "Transform", nullptr);
    MonoObject* wrapper = manager.InstantiateScriptingWrapperForClassID(1);
    ASSERT_NE(nullptr, wrapper);
    // The link has two halves: this gives the wrapper the object's ID and pointer, and the next
    // call gives the object a handle to the wrapper.
    SetReferenceDataOnScriptingWrapper(wrapper, {go.GetInstanceID(), &go});
    go.SetCachedScriptingObject(wrapper);
    EXPECT_EQ(go.GetInstanceID(), Scripting::GetInstanceIDFromScriptingWrapper(wrapper));
    EXPECT_EQ(&go, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    EXPECT_EQ(wrapper, scripting_gchandle_get_target(go.GetScriptingGCHandle()));

    // The managed side sees a destroyed object as gone.
    DestroyObjectHighLevel(&go);
    // The wrapper outlives the native object, so its cached pointer must be cleared. From here on
    // go refers to a destroyed object and only the wrapper may be read.
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    EXPECT_EQ(0, Scripting::GetInstanceIDFromScriptingWrapper(nullptr));
}
} // namespace
