/*
 * Creates scriptable objects and sends messages to scripts, then checks the outcome through a text
 * log that the test scripts write and Take returns. Creation is tried by name, by type and with a
 * plain managed new, and the link between native object and managed instance is checked in both
 * directions. Messages go to one game object, up its parents or down its children, including the
 * case where a handler destroys its own game object. A final test covers the class check in
 * dynamic_pptr_cast.
 */
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class ScriptObjectsAndMessagesTest : public ScriptComponentTest
{
  protected:
    // The cast is unchecked, so pass only instances whose native side is a VudiDoverezor.
    // Scriptable objects qualify: they use the same native class, without a game object.
    static VudiDoverezor* Native(MonoObject* instance)
    {
        return static_cast<VudiDoverezor*>(Scripting::GetCachedPtrFromScriptingWrapper(instance));
    }
    static MonoObject* TypeOf(const char* className)
    {
        return scripting_class_get_object(TestClass(className));
    }
    // A game object with one Receiver of the given id, under parent when one is given.
    static Orvex::GameObject& Node(int id, Orvex::GameObject* parent = nullptr, bool enabled = true)
    {
        Orvex::GameObject& gameObject = NewGameObject();
        AddReceiver(gameObject, id, enabled);
        if (parent != nullptr)
            gameObject.QueryComponentTransform()->SetParent(parent->QueryComponentTransform());
        return gameObject;
    }
    static VudiDoverezor& AddReceiver(Orvex::GameObject& gameObject, int id, bool enabled = true)
    {
        VudiDoverezor& receiver = AddScript(gameObject, "Receiver", enabled);
        // The id goes straight into the managed field, by address as Mono expects for a value
        // type. The handlers print it, which is how the log tells receivers apart.
        mono_field_set_value(receiver.GetInstance(),
                             mono_class_get_field_from_name(receiver.GetClass(), "id"), &id);
        return receiver;
    }
    // Message arguments are managed objects, so an int has to be boxed first.
    static MonoObject* Int(int value) { return scripting_value_box(mono_get_int32_class(), &value); }
};

TEST_F(ScriptObjectsAndMessagesTest, ScriptableObjectsByNameAndByType)
{
    Script("DataAsset");
    // Registered so that its row fails because of its base class and not because the name is
    // unknown.
    Script("Lifecycle");
    struct Case
    {
        const char* className;
        const char* error; // null: made
    };
    const Case cases[] = {
        {"DataAsset", nullptr},
        {"Missing", "Instance of Missing couldn't be created because there is no script with that name."},
        {"Lifecycle", "Instance of Lifecycle couldn't be created. The the script class needs to derive from "
                      "ScriptableObject."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        ConsoleRecording console;
        MonoObject* instance = Scripting::CreateScriptableObject(c.className);
        if (c.error != nullptr)
        {
            EXPECT_EQ(nullptr, instance);
            ASSERT_EQ(1u, console.s_Entries.size());
            EXPECT_EQ(c.error, console.s_Entries[0].text);
            // The mode is a set of flags, so only the error bit is compared.
            EXPECT_EQ(kLogModeError, console.s_Entries[0].mode & kLogModeError);
            EXPECT_EQ("", Take());
            continue;
        }
        ASSERT_NE(nullptr, instance);
        VudiDoverezor* native = Native(instance);
        ASSERT_NE(nullptr, native);
        // The instance ID and the cached pointer stored in the wrapper must lead to the same
        // native object, and that object must point back to the wrapper.
        EXPECT_EQ(native, Object::IDToPointer(Scripting::GetInstanceIDFromScriptingWrapper(instance)));
        EXPECT_EQ(instance, native->GetInstance());
        EXPECT_EQ(Script("DataAsset"), native->GetScript());
        EXPECT_EQ(nullptr, native->GetGameObjectPtr());
        // Both callbacks have already run by the time the creating call returns.
        EXPECT_EQ("Awake OnEnable", Take());
        EXPECT_TRUE(console.s_Entries.empty());
    }

    MonoObject* byType = Scripting::CreateScriptableObjectWithType(TypeOf("DataAsset"));
    ASSERT_NE(nullptr, byType);
    EXPECT_EQ(TestClass("DataAsset"), scripting_object_get_class(byType));
    EXPECT_EQ(byType, Native(byType)->GetInstance());
    EXPECT_EQ("Awake OnEnable", Take());
    EXPECT_EQ(nullptr, Scripting::CreateScriptableObjectWithType(nullptr));
}

TEST_F(ScriptObjectsAndMessagesTest, NewOfAScriptableObjectClassWarnsAndStillWorks)
{
    struct Case
    {
        const char* maker; // static method of NewedAsset
        const char* warning;
        const char* log;
    };
    // The warning gives the full name first and the bare class name after "new". The second class
    // has no namespace, so there the two are the same.
    const Case cases[] = {
        {"Make",
         "OrvexTests.NewedAsset must be instantiated using the ScriptableObject.CreateInstance method "
         "instead of new "
         "NewedAsset.",
         "Awake"},
        {"MakeGlobal",
         "GlobalNewedAsset must be instantiated using the ScriptableObject.CreateInstance method instead of "
         "new "
         "GlobalNewedAsset.",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maker);
        ConsoleRecording console;
        // The script runs a plain new here, and it is the constructor that has to obtain the
        // native object.
        MonoObject* made = CallStatic("NewedAsset", c.maker);
        ASSERT_NE(nullptr, made);
        ASSERT_EQ(1u, console.s_Entries.size());
        EXPECT_EQ(c.warning, console.s_Entries[0].text);
        EXPECT_EQ(kLogModeWarning, console.s_Entries[0].mode & kLogModeWarning);
        // A nonzero ID shows that the instance was bound to a native object in spite of the
        // warning.
        EXPECT_NE(0, Scripting::GetInstanceIDFromScriptingWrapper(made));
        VudiDoverezor* native = Native(made);
        ASSERT_NE(nullptr, native);
        EXPECT_EQ(made, native->GetInstance());
        EXPECT_EQ(c.log, Take());
    }

    // Made by the engine, the constructor finds its object bound already.
    ConsoleRecording console;
    MonoObject* made = Scripting::CreateScriptableObjectWithType(TypeOf("NewedAsset"));
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(console.s_Entries.empty());
    // Asking again for an instance that is already bound returns it unchanged, without a second
    // native object being reported by a warning.
    EXPECT_EQ(made, Scripting::CreateEngineScriptableObject(made));
    EXPECT_TRUE(console.s_Entries.empty());
    EXPECT_EQ("Awake", Take());
}

TEST_F(ScriptObjectsAndMessagesTest, SendMessageReachesEveryScriptWithTheMethod)
{
    Orvex::GameObject& gameObject = NewGameObject();
    AddReceiver(gameObject, 1);
    AddScript(gameObject, "Lifecycle");
    AddReceiver(gameObject, 2, false); // disabled scripts get messages too
    // Take empties the log as well as returning it. This call throws away what adding the scripts
    // wrote, so the next check sees the message alone.
    Take();

    // Receivers answer in the order they were added. Lifecycle sits between them without a Ping
    // method and is passed over without ending the delivery.
    EXPECT_TRUE(Scripting::SendScriptingMessage(gameObject, "Ping", nullptr));
    EXPECT_EQ("ping 1 ping 2", Take());
    // The log shows the receiver's id, then the argument, so "take 1 7" is receiver 1 being handed
    // 7.
    EXPECT_TRUE(Scripting::SendScriptingMessage(gameObject, "Take", Int(7)));
    EXPECT_EQ("take 1 7 take 2 7", Take());
    // The result is false when no script has the method.
    EXPECT_FALSE(Scripting::SendScriptingMessage(gameObject, "Nobody", nullptr));
    ICallString name(scripting_string_new("Ping"));
    // The overload for names that come from managed code must deliver just as the plain string one
    // does.
    EXPECT_TRUE(Scripting::SendScriptingMessage(gameObject, name, nullptr, 1));
    EXPECT_EQ("ping 1 ping 2", Take());

    gameObject.Deactivate(Orvex::kDeactivateSetInactive);
    Take();
    // An inactive game object gets nothing and the call reports false, unlike a disabled script on
    // an active object, which was reached above.
    EXPECT_FALSE(Scripting::SendScriptingMessage(gameObject, "Ping", nullptr));
    EXPECT_EQ("", Take());

    // A handler that returns an enumerator runs on as a coroutine.
    Orvex::GameObject& other = NewGameObject();
    AddScript(other, "MessageTaker");
    Take();
    EXPECT_TRUE(Scripting::SendScriptingMessage(other, "OnBecameVisible", nullptr));
    // The handler runs up to its first yield inside the send; the rest follows in the next frame.
    EXPECT_EQ("visible", Take());
    RunFrame();
    EXPECT_EQ("visible later", Take());
}

TEST_F(ScriptObjectsAndMessagesTest, AHandlerThatDestroysItsGameObjectEndsTheDelivery)
{
    Orvex::GameObject& gameObject = NewGameObject();
    // Kept because the reference is dead once the handler has run, while the ID can still be
    // looked up.
    const int id = gameObject.GetInstanceID();
    AddReceiver(gameObject, 1);
    AddReceiver(gameObject, 2);
    Take();
    // The first receiver destroys the owner, so the second must not be called: its line, "destroy
    // 2", would show in the log. The message still counts as delivered.
    EXPECT_TRUE(Scripting::SendScriptingMessage(gameObject, "DestroyOwner", nullptr));
    EXPECT_EQ("destroy 1", Take());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));

    // Upwards and broadcast stop at a destroyed game object as well.
    Orvex::GameObject& root = Node(1);
    Orvex::GameObject& child = Node(2, &root);
    Take();
    // Had the climb gone on to the parent, "destroy 1" would follow.
    EXPECT_TRUE(Scripting::SendScriptingMessageUpwards(child, "DestroyOwner", nullptr));
    EXPECT_EQ("destroy 2", Take());
    Orvex::GameObject& other = Node(3);
    Node(4, &other);
    Take();
    // Node 4 hangs below the destroyed object and must not be visited, or "destroy 4" would
    // follow.
    EXPECT_TRUE(Scripting::BroadcastScriptingMessage(other, "DestroyOwner", nullptr));
    EXPECT_EQ("destroy 3", Take());
}

TEST_F(ScriptObjectsAndMessagesTest, UpwardsAndBroadcastFollowTheHierarchy)
{
    // The tree is 1 with children 2 and 4. Node 3 is under 2; under 4 come the inactive 5, then
    // the bare object, then 6.
    Orvex::GameObject& root = Node(1);
    Orvex::GameObject& a = Node(2, &root);
    Node(3, &a);
    Orvex::GameObject& b = Node(4, &root);
    Orvex::GameObject& inactive = Node(5, &b);
    inactive.Deactivate(Orvex::kDeactivateSetInactive);
    Orvex::GameObject& bare = NewGameObject(); // no script: passed through
    bare.QueryComponentTransform()->SetParent(inactive.QueryComponentTransform());
    Node(6, &bare);
    Take();

    // A broadcast goes depth first, a parent before its children. It stops at the inactive 5,
    // which also cuts off 6 below it.
    EXPECT_TRUE(Scripting::BroadcastScriptingMessage(root, "Ping", nullptr));
    EXPECT_EQ("ping 1 ping 2 ping 3 ping 4", Take());
    // The first child of a is node 3, so the climb passes 3, 2 and 1 and leaves out the branch of
    // 4.
    EXPECT_TRUE(Scripting::SendScriptingMessageUpwards(
        *a.QueryComponentTransform()->GetChild(0).GetGameObjectPtr(), "Ping", nullptr));
    EXPECT_EQ("ping 3 ping 2 ping 1", Take());
    // Starting at an inactive object delivers nothing, not even to the objects below it.
    EXPECT_FALSE(Scripting::BroadcastScriptingMessage(inactive, "Ping", nullptr));
    EXPECT_EQ("", Take());
    ICallString name(scripting_string_new("Ping"));
    EXPECT_TRUE(Scripting::SendScriptingMessageUpwards(b, name, nullptr, 0));
    EXPECT_EQ("ping 4 ping 1", Take());
    // The broadcast stays inside the branch it starts from: 2 and 3, neither the root nor 4.
    EXPECT_TRUE(Scripting::BroadcastScriptingMessage(a, name, nullptr, 0));
    EXPECT_EQ("ping 2 ping 3", Take());
}

TEST_F(ScriptObjectsAndMessagesTest, DynamicPPtrCastChecksTheClass)
{
    Orvex::GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = AddReceiver(gameObject, 1);
    Object* transform = gameObject.QueryComponentTransform();
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ(&behaviour, (dynamic_pptr_cast<Behaviour*, Object>(PPtr<Object>(&behaviour))));
    // A transform is a component but not a Behaviour, so the cast gives null instead of a pointer
    // of the wrong type.
    EXPECT_EQ(nullptr, (dynamic_pptr_cast<Behaviour*, Object>(PPtr<Object>(transform))));
    EXPECT_EQ(nullptr, (dynamic_pptr_cast<Behaviour*, Object>(PPtr<Object>(&gameObject))));
    EXPECT_EQ(&gameObject, (dynamic_pptr_cast<Orvex::GameObject*, Object>(PPtr<Object>(&gameObject))));
    EXPECT_EQ(nullptr, (dynamic_pptr_cast<Orvex::GameObject*, Object>(PPtr<Object>(&behaviour))));
    EXPECT_EQ(nullptr, (dynamic_pptr_cast<Orvex::GameObject*, Object>(PPtr<Object>())));
    // An ID that leads to no object gives null, just as the null reference above does.
    EXPECT_EQ(nullptr, (dynamic_pptr_cast<Behaviour*, Object>(PPtr<Object>(-12345))));
}
} // namespace
