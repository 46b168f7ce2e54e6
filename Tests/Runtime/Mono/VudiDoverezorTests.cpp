/*
 * Drives script components through their life and checks, step by step, the log that their managed
 * scripts write. Tests attach a script with AddScript, change its state or run a frame, and then
 * call Take(), which returns the log since the previous call, so a forgotten Take() would spill
 * into the next check. Exceptions and refused calls are caught by a ConsoleRecording instead.
 * Components made with ProduceNew have no game object and need SetScript before they have a
 * managed instance. Later tests cover message arguments, the order of execution and the animated
 * enabled flag.
 */
#include "Runtime/Mono/VudiDoverezor.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Mono/VudiDoverezorAnimationBinding.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <thread>

using Orvex::GameObject;

namespace
{
class VudiDoverezorTest : public ScriptComponentTest
{
};

// The whole life of a component, as the script saw it.
TEST_F(VudiDoverezorTest, LifecycleTable)
{
    // The actions a case can string together. The table stays plain data, and the switch below
    // turns each step into calls.
    enum Step
    {
        kAdd,        // attach the script enabled, or disabled with `disabled`
        kFrame,      // one frame of the loop
        kEnable,     // SetEnabled(true)
        kDisable,    // SetEnabled(false)
        kActivate,   // activate the game object
        kDestroy,    // DestroyObjectHighLevel on the component
        kDeactivate, // deactivate the game object
    };
    struct Case
    {
        const char* name;
        const char* script;
        bool active;                                     // the game object when the script is added
        bool disabled;                                   // the component when it is added
        // An empty string is a check as well: the step must leave no trace in the log.
        std::vector<std::pair<Step, const char*>> steps; // each step and the log it leaves
    };
    // Main and Start come once, in the first frame in which the component is enabled, and a later
    // deactivation and activation brings back OnEnable but neither Awake nor Start. A throwing
    // Awake leaves the component disabled: OnDisable is logged without an OnEnable before it, the
    // next frame is silent, and the script starts normally once it is enabled. On an inactive game
    // object only the constructor runs until activation. A component that was never enabled gets
    // OnDestroy without OnDisable.
    const Case cases[] = {
        {"enabled",
         "Lifecycle",
         true,
         false,
         {{kAdd, "ctor Awake OnEnable"},
          {kFrame, "Main Start FixedUpdate Update LateUpdate"},
          {kFrame, "FixedUpdate Update LateUpdate"},
          {kDeactivate, "OnDisable OnDisableINTERNAL"},
          {kFrame, ""},
          {kActivate, "OnEnable"},
          {kFrame, "FixedUpdate Update LateUpdate"}}},
        {"disabled, enabled later",
         "Lifecycle",
         true,
         true,
         {{kAdd, "ctor Awake"},
          {kFrame, ""},
          {kEnable, "OnEnable"},
          {kFrame, "Main Start FixedUpdate Update LateUpdate"}}},
        {"throwing Awake",
         "ThrowingAwake",
         true,
         false,
         {{kAdd, "ctor Awake OnDisable OnDisableINTERNAL"},
          {kFrame, ""},
          {kEnable, "OnEnable"},
          {kFrame, "Main Start FixedUpdate Update LateUpdate"}}},
        {"inactive game object",
         "Lifecycle",
         false,
         false,
         {{kAdd, "ctor"},
          {kFrame, ""},
          {kActivate, "Awake OnEnable"},
          {kFrame, "Main Start FixedUpdate Update LateUpdate"}}},
        {"destroy",
         "Lifecycle",
         true,
         false,
         {{kAdd, "ctor Awake OnEnable"}, {kDestroy, "OnDisable OnDisableINTERNAL OnDestroy"}, {kFrame, ""}}},
        {"destroy before any frame",
         "Lifecycle",
         true,
         true,
         {{kAdd, "ctor Awake"}, {kDestroy, "OnDestroy"}, {kFrame, ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = NewGameObject(c.active);
        // Set by kAdd, which therefore has to be the first step of every case.
        VudiDoverezor* behaviour = nullptr;
        ConsoleRecording console;
        for (const auto& step : c.steps)
        {
            switch (step.first)
            {
            case kAdd:
                behaviour = &AddScript(gameObject, c.script, !c.disabled);
                break;
            case kFrame:
                RunFrame();
                break;
            case kEnable:
                behaviour->SetEnabled(true);
                break;
            case kDisable:
                behaviour->SetEnabled(false);
                break;
            case kActivate:
                gameObject.Activate();
                break;
            case kDestroy:
                // The pointer is stale after this step, so a case may only run frames from here
                // on.
                DestroyObjectHighLevel(behaviour);
                break;
            case kDeactivate:
                gameObject.Deactivate(Orvex::kDeactivateSetInactive);
                break;
            }
            // step refers to the element inside the vector, so the pointer difference is its
            // index: 0 for the attach step, 1 for the one after it.
            EXPECT_EQ(step.second, Take()) << "after step " << (&step - c.steps.data());
        }
        const bool throws = std::string(c.script) == "ThrowingAwake";
        // One entry is expected for the throwing script and none for the others, so an unexpected
        // console message fails the case too.
        EXPECT_EQ(throws ? 1u : 0u, console.s_Entries.size());
        // The check above does not stop the test, so an empty list must not be indexed here.
        if (throws && !console.s_Entries.empty())
        {
            EXPECT_NE(std::string::npos, console.s_Entries[0].text.find("awake failed"));
            EXPECT_EQ(0x20104, console.s_Entries[0].mode);
        }
        // Clears up the game object together with a component that may still be on it. The log
        // this leaves is thrown away, so the next case begins with an empty one.
        DestroyObjectHighLevel(&gameObject);
        Take();
    }
}

TEST_F(VudiDoverezorTest, AnUpdateBeforeTheDelayedPassRunsMainStartAndUpdateInOneCall)
{
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = AddScript(gameObject, "Lifecycle");
    EXPECT_EQ("ctor Awake OnEnable", Take());
    // Called directly, before any frame has given the component its delayed start. Update then has
    // to make up for Main and Start first, so that no script sees an Update before its Start.
    behaviour.Update();
    EXPECT_EQ("Main Start Update", Take());
    RunFrame();
    // The frame that follows must not start the script a second time, although the start did not
    // come from the frame loop.
    EXPECT_EQ("FixedUpdate Update LateUpdate", Take());
    EXPECT_TRUE(behaviour.IsStarted());
}

TEST_F(VudiDoverezorTest, AStartThatIsACoroutineRunsAsOne)
{
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = AddScript(gameObject, "CoroutineStartScript");
    RunFrame();
    // Start runs up to its first yield and counts as done, so Update follows in the same frame
    // while the rest of Start is still waiting.
    EXPECT_EQ("Start Update", Take());
    EXPECT_EQ(1u, behaviour.GetActiveCoroutines().size_slow());
    RunFrame();
    // The resumed part comes after Update in the second frame. With nothing left to run, the
    // coroutine then leaves the list.
    EXPECT_EQ("Update Start-resumed", Take());
    EXPECT_TRUE(behaviour.GetActiveCoroutines().empty());
}

TEST_F(VudiDoverezorTest, ActivationWakesScriptsInExecutionOrderWhateverTheirInstanceIDs)
{
    // The order belongs to the script and not to the component, so it is set before any component
    // uses it.
    Script("OrderedEarly")->SetExecutionOrder(-100);
    Script("OrderedLate")->SetExecutionOrder(0);
    // Both orders of adding are tried. If waking followed the order of adding, the second round
    // would log OrderedLate first.
    for (bool earlyFirst : {true, false})
    {
        SCOPED_TRACE(earlyFirst ? "early added first" : "late added first");
        GameObject& gameObject = NewGameObject(false);
        AddScript(gameObject, earlyFirst ? "OrderedEarly" : "OrderedLate");
        AddScript(gameObject, earlyFirst ? "OrderedLate" : "OrderedEarly");
        // Adding to an inactive game object wakes nothing, so both scripts are still waiting when
        // Activate() runs and can be sorted.
        EXPECT_EQ("", Take());
        gameObject.Activate();
        EXPECT_EQ("OrderedEarly OrderedLate", Take());
        DestroyObjectHighLevel(&gameObject);
    }
}

TEST_F(VudiDoverezorTest, UpdateManagersListScriptsUnderTheirExecutionOrder)
{
    // Set before the component is added, as the order decides which list it is entered in.
    Script("Lifecycle")->SetExecutionOrder(3);
    GameObject& gameObject = NewGameObject();
    AddScript(gameObject, "Lifecycle");
    RunFrame();
    const BaseBehaviourManager::ListsMap& lists = GetBehaviourManager()->GetLists();
    // The lists are keyed by execution order, so key 3 must exist before at(3) is used below. An
    // ASSERT stops the test otherwise.
    ASSERT_EQ(1u, lists.count(3));
    EXPECT_EQ(1u, lists.at(3).first->size_slow());
    // Lifecycle has all three update methods, so it must be listed under the same order in the
    // fixed and late managers as well.
    EXPECT_EQ(1u, GetFixedBehaviourManager()->GetLists().count(3));
    EXPECT_EQ(1u, GetLateBehaviourManager()->GetLists().count(3));
}

TEST_F(VudiDoverezorTest, ComponentsAddedThroughTheObjectModelGetTheirScriptAndInstance)
{
    // Makes the script known before AddComponent has to find it by the bare class name.
    Script("Lifecycle");
    GameObject& gameObject = NewGameObject();
    std::string error;
    Orvex::Component* added = AddComponent(gameObject, "Lifecycle", &error);
    ASSERT_NE(nullptr, added) << error;
    // AddComponent returns the base type. The cast holds because the name belongs to a script.
    VudiDoverezor& behaviour = *static_cast<VudiDoverezor*>(added);
    EXPECT_EQ("ctor Awake OnEnable", Take());
    EXPECT_EQ(TestClass("Lifecycle"), behaviour.GetClass());
    EXPECT_EQ("Lifecycle", behaviour.GetScriptClassName());
    EXPECT_EQ("OrvexTests.Lifecycle", behaviour.GetScriptFullClassName());
    EXPECT_EQ("Lifecycle (Script)", GetComponentOrScriptName(behaviour));
    // Checked in both directions: from the component to its managed instance, and from the
    // instance back to the component's ID.
    EXPECT_EQ(behaviour.GetInstance(), Scripting::ScriptingWrapperFor(&behaviour));
    EXPECT_EQ(behaviour.GetInstanceID(),
              Scripting::GetInstanceIDFromScriptingWrapper(behaviour.GetInstance()));
    EXPECT_EQ(Format("id:%d, script:Lifecycle", behaviour.GetInstanceID()), behaviour.GetDebugDescription());

    // The same script again keeps the instance; a clone gets a fresh one of its own.
    MonoObject* instance = behaviour.GetInstance();
    behaviour.SetScript(behaviour.GetScriptPPtr());
    EXPECT_EQ(instance, behaviour.GetInstance());
    VudiDoverezor& clone = *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
    g_ScriptingHostHooks.setScriptingDataFrom(clone, behaviour);
    // Covers the repeated SetScript as well as the clone. A single "ctor" means that the first
    // made no new instance and the clone made exactly one.
    EXPECT_EQ("ctor", Take());
    EXPECT_NE(nullptr, clone.GetInstance());
    EXPECT_NE(instance, clone.GetInstance());

    // Destroying the component leaves the managed instance reading as destroyed.
    DestroyObjectHighLevel(&behaviour);
    EXPECT_FALSE(VudiDoverezor::IsInstanceValid(instance));
    // The clone was never woken and is not touched by this destruction, so all three entries come
    // from the original component.
    EXPECT_EQ("OnDisable OnDisableINTERNAL OnDestroy", Take());
}

TEST_F(VudiDoverezorTest, MissingAndInvalidScriptsLeaveNoInstance)
{
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
    // Attached while it still has no script, which is how a component with a missing script ends
    // up on a game object.
    Orvex::GameObject::AddComponentInternal(gameObject, behaviour);
    ConsoleRecording console;
    // Three attempts, each of which leaves one console message in this order: an empty script
    // reference, a null class, and a class that cannot be instantiated because it is abstract.
    behaviour.SetScript(PPtr<MonoScript>());
    behaviour.SetClass(nullptr);
    behaviour.SetClass(TestClass("AbstractScript"));
    // Waking the component and running a frame must neither crash nor add further messages, as the
    // complete list below shows.
    behaviour.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    RunFrame();
    EXPECT_EQ(nullptr, behaviour.GetInstance());
    // The type stems from the last attempt, the abstract class.
    EXPECT_EQ(kScriptTypeClassIsAbstract, behaviour.GetScriptType());
    const std::vector<std::string> expected = {
        "The referenced script on this Behaviour is missing!",
        "The referenced script on this Behaviour is missing!",
        FormatScriptTypeError(kScriptTypeClassIsAbstract, "OrvexTests.AbstractScript"),
    };
    EXPECT_EQ(expected, console.Texts());
}

TEST_F(VudiDoverezorTest, TheManagedInstanceIsMadeOnAnAttachedLoadingThread)
{
    MonoScript* script = Script("Lifecycle");
    VudiDoverezor& behaviour = *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
    MonoDomain* domain = scripting_domain_get(); // unknown to a thread the runtime has not seen
    std::thread loading(
        [&]
        {
            // Mono requires a thread to be attached before it touches managed objects. Here that
            // must come before SetScript, which runs the managed constructor.
            MonoThread* thread = scripting_thread_attach(domain);
            behaviour.SetScript(PPtr<MonoScript>(script));
            scripting_thread_detach(thread);
        });
    // The lambda captures by reference, so the thread has to be finished before the results are
    // read and before the locals go out of scope.
    loading.join();
    EXPECT_TRUE(VudiDoverezor::IsInstanceValid(behaviour.GetInstance()));
    EXPECT_EQ("ctor", Take());
    // The count must be back at 0 once the constructor is done, or later code would believe that
    // it still runs inside one.
    EXPECT_EQ(0, VudiDoverezor::GetVudiDoverezorInConstructor());
}

TEST_F(VudiDoverezorTest, PersistentStateMachineBehavioursThatAreNotSharedNeverRun)
{
    for (bool persistent : {false, true})
    {
        SCOPED_TRACE(persistent ? "persistent" : "made at run time");
        VudiDoverezor& state = *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
        // Set before AwakeFromLoad, since whether the behaviour runs at all depends on it.
        state.SetIsPersistent(persistent);
        state.SetScript(PPtr<MonoScript>(Script("StateScript")));
        EXPECT_TRUE(state.IsStateMachineBehaviour());
        EXPECT_EQ(persistent, state.IsPersistentStateMachineBehaviour());
        // The exact opposite of the persistent flag: a state made at run time runs, the stored one
        // does not.
        EXPECT_EQ(!persistent, state.ShouldRunBehaviour());
        state.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        // The persistent one has its script too, yet waking it must stay silent.
        EXPECT_EQ(persistent ? "" : "Awake OnEnable", Take());
    }
}

// ---------------------------------------------------------------------------------------------
// Messages and calls with one argument

MonoObject* Box(MonoClass* klass, const void* value)
{
    // The const_cast only satisfies the signature. The table below passes addresses of const
    // locals.
    return scripting_value_box(klass, const_cast<void*>(value));
}

TEST_F(VudiDoverezorTest, OneArgumentCallsConvertOrGoThroughTheManagedInvoke)
{
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = AddScript(gameObject, "MessageTaker");
    // Drops whatever attaching the script has logged, so that the first case sees its own entry
    // alone.
    Take();
    const CommonScriptingClasses& common = GetScriptingManagerPtr()->GetCommonClasses();
    const double d29 = 2.9, dm29 = -2.9, d15 = 1.5;
    const float f25 = 2.5f, fm29 = -2.9f;
    const int i3 = 3, i7 = 7;
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* expected; // the script's log
    };
    // Floating values are cut towards zero when an int is wanted: 2.9 gives 2 and -2.9 gives -2,
    // where rounding would give -3. In the other direction 3 becomes 3.0, logged as "float 3". A
    // method without parameters is still called, and the argument is dropped.
    const Case cases[] = {
        {"TakeInt", Box(common.floatDouble, &d29), "int 2"},
        {"TakeInt", Box(common.floatDouble, &dm29), "int -2"},
        {"TakeInt", Box(common.floatSingle, &fm29), "int -2"},
        {"TakeInt", Box(common.int32, &i7), "int 7"},
        {"TakeFloat", Box(common.int32, &i3), "float 3"},
        {"TakeFloat", Box(common.floatDouble, &d15), "float 1.5"},
        {"TakeFloat", Box(common.floatSingle, &f25), "float 2.5"},
        {"TakeDouble", Box(common.floatSingle, &f25), "double 2.5"},
        {"TakeDouble", Box(common.int32, &i7), "double 7"},
        // No native conversion: the managed side converts.
        {"TakeFloat", (MonoObject*)MonoStringNew("2.5"), "float 2.5"},
        {"TakeString", Box(common.int32, &i7), "string 7"},
        {"TakeString", (MonoObject*)MonoStringNew("text"), "string text"},
        {"TakeObject", Box(common.int32, &i3), "object 3"},
        {"NoParameters", Box(common.int32, &i3), "none"},
    };
    ConsoleRecording console;
    for (const Case& c : cases)
    {
        behaviour.InvokeMethodOrCoroutineChecked(behaviour.FindMethod(c.method), c.argument);
        EXPECT_EQ(c.expected, Take()) << c.method;
    }
    EXPECT_TRUE(console.s_Entries.empty());

    // Neither of these two calls reaches the script. One argument cannot fill two parameters, and
    // a null argument counts as no argument at all, so TakeInt is refused instead of getting a
    // default value.
    behaviour.InvokeMethodOrCoroutineChecked(behaviour.FindMethod("TwoParameters"), Box(common.int32, &i3));
    behaviour.InvokeMethodOrCoroutineChecked(behaviour.FindMethod("TakeInt"), nullptr);
    const std::vector<std::string> errors = {
        "Failed to call function TwoParameters of class MessageTaker\nCalling function TwoParameters with 1 "
        "parameter but the function requires 2.",
        "Failed to call function TakeInt of class MessageTaker\nCalling function TakeInt with no parameters "
        "but "
        "the function requires 1.",
    };
    EXPECT_EQ(errors, console.Texts());
    // Confirms that the refused calls ran no part of either method.
    EXPECT_EQ("", Take());

    // A managed double sent by the script itself.
    behaviour.CallMethodInactive("SendFromScript");
    // A value sent from the managed side is cut towards zero in the same way as the boxed ones
    // above.
    EXPECT_EQ("int -2", Take());
}

TEST_F(VudiDoverezorTest, MessagesCarryTheirParametersAndSkipDisabledScriptsWhereMarked)
{
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = AddScript(gameObject, "MessageTaker");
    Take();
    MessageData force;
    // The value is stored together with its type tag, and the log shows that it reaches the method
    // unchanged: 2.75 here, then True and 4 for the other two types.
    force.SetData(2.75f, kMessageParameterFloat);
    gameObject.SendMessageAny(kJointBreak, force);
    EXPECT_EQ("OnJointBreak 2.75", Take());
    MessageData paused;
    paused.SetData(true, kMessageParameterBool);
    gameObject.SendMessageAny(kPlayerPause, paused);
    EXPECT_EQ("OnApplicationPause True", Take());
    MessageData layer;
    layer.SetData(4, kMessageParameterInt);
    gameObject.SendMessageAny(kAnimatorIK, layer);
    EXPECT_EQ("OnAnimatorIK 4", Take());

    behaviour.SetEnabled(false);
    gameObject.SendMessageAny(kAnimatorIK, layer);
    gameObject.SendMessageAny(kJointBreak, force);
    // Two messages were sent but only one arrived. OnAnimatorIK is held back while the script is
    // disabled, whereas OnJointBreak is still delivered.
    EXPECT_EQ("OnJointBreak 2.75", Take());

    // A message method that returns an enumerator runs as a coroutine.
    behaviour.SetEnabled(true);
    MessageData none;
    gameObject.SendMessageAny(kBecameVisible, none);
    // Only the part before the first yield runs during the send. The remainder waits for the next
    // frame.
    EXPECT_EQ("visible", Take());
    RunFrame();
    EXPECT_EQ("visible later", Take());

    MessageData other;
    EXPECT_TRUE(VudiDoverezor::CanHandleNotifications(&behaviour, kJointBreak.messageID, other));
    // The script has no method for this message, so the query answers false although the component
    // is enabled.
    EXPECT_FALSE(VudiDoverezor::CanHandleNotifications(&behaviour, kPlayerQuit.messageID, other));
    EXPECT_EQ(Orvex::kSupportsAnimatorIK | Orvex::kSupportsAnimatorMove | Orvex::kSupportsCollision2D,
              behaviour.CalculateSupportedMessages());
    // The script is the only one on the game object, so the combined mask of the object must equal
    // its own.
    EXPECT_EQ(behaviour.CalculateSupportedMessages(), gameObject.GetSupportedMessages());
}

// ---------------------------------------------------------------------------------------------
// Animated enabled state

TEST_F(VudiDoverezorTest, AnimatedEnabledStateHasItsThreshold)
{
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = AddScript(gameObject, "Lifecycle");
    VudiDoverezorPropertyBinding binding;
    // Built by hand with the component as the target, so the binding can be used without going
    // through BindValue first.
    BoundCurve bound = {&behaviour, nullptr, 0, nullptr};
    struct Case
    {
        float value;
        bool enabled;
    };
    // The magnitude decides and the limit itself does not count: 0.001 stays disabled while 0.0011
    // enables, and the same holds for the negative values. Each case flips the state left by the
    // one before, starting from an enabled component, so a call without effect cannot pass.
    const Case cases[] = {{0.001f, false},  {0.0011f, true}, {-0.001f, false},
                          {-0.0011f, true}, {0.0f, false},   {1.0f, true}};
    for (const Case& c : cases)
    {
        binding.SetFloatValue(bound, c.value);
        EXPECT_EQ(c.enabled, behaviour.GetEnabled()) << c.value;
        // Reading gives the state and not the value that was written: after 0.0011 the result is
        // 1.
        EXPECT_EQ(c.enabled ? 1.0f : 0.0f, binding.GetFloatValue(bound));
    }
    GenericBinding generic = {};
    // The property name has to match in full. A longer name such as m_EnabledState and a shorter
    // one such as m_Enable are both turned down, and so is the right name when the second argument
    // is true.
    EXPECT_TRUE(binding.GenerateBinding("m_Enabled", false, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", true, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_EnabledState", false, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_Enable", false, generic));
    EXPECT_EQ(100001, binding.BindValue(behaviour, generic, bound));
    // The bound property is a flag and holds no object reference, so the reference value reads as
    // 0.
    EXPECT_EQ(0, binding.GetPPtrValue(bound));
    // The tests run without an animation module: nothing was registered.
    EXPECT_EQ(nullptr, GetVudiDoverezorAnimationBinding());
}
} // namespace
