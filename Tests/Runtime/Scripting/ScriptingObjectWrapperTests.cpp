#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class ScriptingObjectWrapperTest : public ScriptingRuntimeTest
{
  protected:
    bool ManagedIsNull(MonoObject* wrapper)
    {
        return MonoObjectToBool(CallStatic("WrapperChecks", "IsNull", {wrapper}));
    }
    static MonoObject* TypeOf(MonoClass* klass) { return scripting_class_get_object(klass); }
    static MonoClass* EngineClass(const char* name)
    {
        return scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, name);
    }
    static std::vector<int> InstanceIDs(MonoArray* array)
    {
        std::vector<int> ids;
        for (uintptr_t i = 0; i < scripting_array_length_safe(array); ++i)
            ids.push_back(Scripting::GetInstanceIDFromScriptingWrapper(
                Scripting::GetScriptingArrayObjectElementNoRefImpl(array, (int)i)));
        return ids;
    }
};

TEST_F(ScriptingObjectWrapperTest, OneWrapperPerObjectThatTurnsNullWithTheNativeObject)
{
    LoadedMonoManager();
    Orvex::GameObject& gameObject = CreateGameObject("wrapped", nullptr);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&gameObject);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(wrapper, Scripting::ScriptingWrapperFor(&gameObject));
    EXPECT_EQ(wrapper, Scripting::GetScriptingWrapperForInstanceID(gameObject.GetInstanceID()));
    EXPECT_EQ(EngineClass("GameObject"), scripting_object_get_class(wrapper));
    EXPECT_EQ(gameObject.GetInstanceID(), Scripting::GetInstanceIDFromScriptingWrapper(wrapper));
    EXPECT_EQ(&gameObject, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    EXPECT_FALSE(ManagedIsNull(wrapper));

    // A second managed object binds only to an object without a wrapper.
    MonoObject* other = scripting_object_new(EngineClass("GameObject"));
    EXPECT_EQ(wrapper, Scripting::ConnectScriptingWrapperToObject(other, &gameObject));

    DestroyObjectHighLevel(&gameObject);
    EXPECT_TRUE(ManagedIsNull(wrapper));
    EXPECT_EQ(nullptr, Scripting::ScriptingWrapperFor(nullptr));
    EXPECT_EQ(nullptr, Scripting::GetScriptingWrapperForInstanceID(0));
}

TEST_F(ScriptingObjectWrapperTest, ManagedClassesMapToEngineClassIDs)
{
    LoadedMonoManager();
    struct Case
    {
        MonoClass* klass;
        int classID;
    };
    const Case cases[] = {
        {EngineClass("GameObject"), 1},
        {EngineClass("Behaviour"), 8},
        {EngineClass("VudiDoverezor"), 114},
        {EngineClass("ScriptableObject"), 114},
        {TestClass("PlainStart"), 114},
        {TestClass("PlainData"), 114},
        {TestClass("NotAScript"), -1},
        {mono_get_string_class(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.classID, Scripting::GetClassIDFromScriptingClass(c.klass)) << scripting_class_get_name(c.klass);
    EXPECT_EQ(EngineClass("GameObject"), Scripting::ClassIDToScriptingType(1));
}

TEST_F(ScriptingObjectWrapperTest, FindObjectsOfTypeAnswersInInstanceIDOrderWithTheModesFilters)
{
    LoadedMonoManager();
    Orvex::GameObject& first = CreateGameObject("first", nullptr);
    Orvex::GameObject& hidden = CreateGameObjectWithHideFlags("hidden", true, 4, nullptr);
    Orvex::GameObject& inactive = CreateGameObjectWithHideFlags("inactive", false, 0, nullptr);
    std::vector<int> all = {first.GetInstanceID(), hidden.GetInstanceID(), inactive.GetInstanceID()};
    std::sort(all.begin(), all.end());

    MonoObject* gameObjectType = TypeOf(EngineClass("GameObject"));
    EXPECT_EQ(all, InstanceIDs(Scripting::FindObjectsOfType(gameObjectType, Scripting::kFindAnything)));
    std::vector<int> visible = all;
    visible.erase(std::find(visible.begin(), visible.end(), hidden.GetInstanceID()));
    EXPECT_EQ(visible, InstanceIDs(Scripting::FindObjectsOfType(gameObjectType, Scripting::kFindAssets)));
    EXPECT_EQ(std::vector<int>{first.GetInstanceID()},
              InstanceIDs(Scripting::FindObjectsOfType(gameObjectType, Scripting::kFindActiveSceneObjects)));

    MonoArray* none = Scripting::FindObjectsOfType(TypeOf(EngineClass("Camera")), Scripting::kFindAssets);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, scripting_array_length(none));

    ConsoleRecording console;
    EXPECT_EQ(nullptr, Scripting::FindObjectsOfType(TypeOf(mono_get_string_class()), Scripting::kFindAssets));
    EXPECT_EQ(nullptr, Scripting::FindObjectsOfType(nullptr, Scripting::kFindAssets));
    const std::vector<std::string> expected = {
        "FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is String.",
        "FindAllObjectsOfType: Invalid Type",
    };
    EXPECT_EQ(expected, console.Texts());
}

TEST_F(ScriptingObjectWrapperTest, DestroyFromScriptsIsRefusedInEditMode)
{
    LoadedMonoManager();
    Orvex::GameObject& gameObject = CreateGameObject("kept", nullptr);
    SetIsWorldPlaying(false);
    ConsoleRecording console;
    Scripting::DestroyObjectFromScripting(gameObject.GetInstanceID(), 0.0f);
    ASSERT_EQ(1u, console.Texts().size());
    EXPECT_EQ(0u, console.Texts()[0].find("Destroy may not be called from edit mode!"));
    EXPECT_NE(nullptr, Object::IDToPointer(gameObject.GetInstanceID()));
}

TEST_F(ScriptingObjectWrapperTest, RectTransformReachesTheManagedReapplyMethod)
{
    LoadedMonoManager();
    CallStatic("ReapplyListener", "Listen");
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(ProduceNew(UI::RectTransform::GetClassIDStatic()));
    rect->SendReapplyDrivenProperties();
    ASSERT_NE(nullptr, Scripting::ScriptingWrapperFor(rect));
    rect->SendReapplyDrivenProperties();
    EXPECT_EQ("null;rect;", CallStaticForString("ReapplyListener", "Heard"));
}
} // namespace
