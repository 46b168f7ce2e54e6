/*
 * Checks how an AnimationEvent reaches script methods, first through FireEvent directly and then
 * through a clip whose time step crosses events. The test scripts log each call as text, and Take
 * hands over what was logged since the last Take, so each comparison covers just the calls before
 * it. An empty string therefore means that no method ran.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class AnimationEventFiringTests : public ScriptComponentTest
{
};

// Gives each kind of argument its own value, so the logged text shows which one was passed. The
// object reference stays unset, which is why "WithObject" logs null in the table below.
AnimationEvent Named(const char* function)
{
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = function;
    event.data = "half";
    event.intParameter = 3;
    event.floatParameter = 0.25f;
    return event;
}

// The method is found by name, and the type of its parameter selects the field that is passed: a
// float parameter gets 0.25, an int gets 3, a string gets "half".
TEST_F(AnimationEventFiringTests, TheMethodGetsTheArgumentItsParameterAsksFor)
{
    Orvex::GameObject& gameObject = NewGameObject();
    gameObject.SetName("Walker");
    VudiDoverezor& receiver = AddScript(gameObject, "EventReceiver");
    struct Case
    {
        const char* function;
        const char* calls;
    };
    const Case cases[] = {
        {"Plain", "Plain"},
        {"WithFloat", "Float 0.25"},
        {"WithInt", "Int 3"},
        {"WithString", "String half"},
        {"WithEvent", "Event WithEvent half 3 legacy False animator False"},
        {"WithObject", "Object null"},
        {"WithEnum", "Enum Happy"},
        {"Steps", "Steps"},
        {"Hidden", ""}, // static methods never match
        {"Missing", ""},
    };
    for (const Case& c : cases)
    {
        // True is expected even for "Hidden" and "Missing", so the result does not tell whether a
        // method was called.
        EXPECT_TRUE(FireEvent(Named(c.function), receiver, nullptr, nullptr, nullptr)) << c.function;
        EXPECT_EQ(c.calls, Take()) << c.function;
    }
    AnimationEvent withObject = Named("WithObject");
    withObject.objectReferenceParameter = PPtr<Object>(&gameObject);
    FireEvent(withObject, receiver, nullptr, nullptr, nullptr);
    EXPECT_EQ("Object Walker", Take());
}

TEST_F(AnimationEventFiringTests, AnUnsupportedSignatureIsSaidAndNothingIsCalled)
{
    Orvex::GameObject& gameObject = NewGameObject();
    VudiDoverezor& receiver = AddScript(gameObject, "EventReceiver");
    for (const char* function : {"TwoArgs", "WithDouble"})
    {
        // A new recording for each function, so that entry 0 is that function's own message.
        ConsoleRecording console;
        EXPECT_TRUE(FireEvent(Named(function), receiver, nullptr, nullptr, nullptr));
        EXPECT_EQ("", Take()) << function;
        ASSERT_FALSE(ConsoleRecording::s_Entries.empty()) << function;
        EXPECT_EQ(std::string("Failed to call AnimationEvent ") + function +
                      " of class EventReceiver.\nThe function must have either 0 or 1 parameters and the parameter "
                      "can only be: string, float, int, enum, Object and AnimationEvent.",
                  ConsoleRecording::s_Entries[0].text);
        // The message carries the script's instance ID, which ties it to the component that caused
        // it.
        EXPECT_EQ(receiver.GetInstanceID(), ConsoleRecording::s_Entries[0].instanceID);
    }
}

TEST_F(AnimationEventFiringTests, EveryScriptIsCalledInOrderButNotOnAnInactiveObject)
{
    Orvex::GameObject& gameObject = NewGameObject();
    VudiDoverezor& first = AddScript(gameObject, "EventReceiver");
    AddScript(gameObject, "SecondReceiver", false);
    EXPECT_TRUE(FireEvent(Named("Plain"), first, nullptr, nullptr, nullptr));
    // Only the first script was passed in, yet the second on the same object is called too, after
    // it.
    EXPECT_EQ("Plain Second", Take());

    Orvex::GameObject& sleeping = NewGameObject(false);
    VudiDoverezor& asleep = AddScript(sleeping, "EventReceiver");
    // The inactive object is what turns the result to false; a missing method does not.
    EXPECT_FALSE(FireEvent(Named("Plain"), asleep, nullptr, nullptr, nullptr));
    EXPECT_EQ("", Take());
}

TEST_F(AnimationEventFiringTests, AClipFiresTheEventsItsStepCrossesWithTheAnimatorsInfo)
{
    Orvex::GameObject& gameObject = NewGameObject();
    VudiDoverezor& receiver = AddScript(gameObject, "EventReceiver");
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    clip->Reset();
    AnimationEvent early = Named("WithInt");
    early.time = 0.2f;
    AnimationEvent late = Named("WithEvent");
    late.time = 0.9f;
    // Set with the later event first. The step from 0.1 to 1.0 crosses both, and they must fire by
    // time: 0.2, then 0.9.
    clip->SetRuntimeEvents({late, early});
    // Zeroed words are passed as the two info records, with the clip's instance ID in the first
    // word of the second. With them the event logs "animator True"; the later call with null
    // pointers logs False.
    UInt32 stateInfo[7] = {};
    UInt32 clipInfo[2] = {(UInt32)clip->GetInstanceID(), 0};
    clip->FireAnimationEvents(0.1f, 1.0f, receiver, (AnimatorStateInfo*)stateInfo, (AnimatorClipInfo*)clipInfo,
                              false);
    EXPECT_EQ("Int 3 Event WithEvent half 3 legacy False animator True", Take());
    // The time goes back from 0.5 to 0.1, which counts as a wrap past the end: 0.9 lies after 0.5
    // and fires, while 0.2 is not reached.
    clip->FireAnimationEvents(0.5f, 0.1f, receiver, nullptr, nullptr, false);
    EXPECT_EQ("Event WithEvent half 3 legacy False animator False", Take());
    DestroySingleObject(clip);
}
} // namespace
