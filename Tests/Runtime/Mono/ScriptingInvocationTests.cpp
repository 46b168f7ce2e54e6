/*
 * Checks ScriptingInvocation and CallStaticMonoMethod by calling methods of the managed class
 * InvocationSamples. The tests cover refusal of bad targets and arguments, the passing of each
 * argument kind, trimming of surplus arguments, exceptions and static calls by name. Two records
 * serve as evidence: the samples' own note of the last call, read with Last(), and the console
 * entries held by ConsoleRecording. A refused call must leave the note as it was.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class ScriptingInvocationTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        ScriptingRuntimeTest::SetUp();
        LoadedMonoManager();
        // Looked up after the load, because TestClass needs a loaded manager.
        samples = TestClass("InvocationSamples");
    }
    ScriptingMethodMono Method(const char* name) { return Scripting::GetMethod(samples, name); }
    std::string Last() { return CallStaticForString("InvocationSamples", "Last"); }

    MonoClass* samples = nullptr;
};

// A null method or a wrong target is refused with one console entry, while arguments of the wrong
// number or class are refused without any. Each case has its own recording and invocation, so
// neither entries nor arguments carry over to the next.
TEST_F(ScriptingInvocationTest, ChecksMethodTargetAndArgumentsBeforeACheckedCall)
{
    MonoObject* instance = scripting_object_new(samples);
    MonoObject* text = reinterpret_cast<MonoObject*>(MonoStringNew("not a component"));
    struct Case
    {
        const char* method; // null: the null method
        MonoObject* target;
        std::vector<MonoObject*> objects;
        bool passes;
        std::string error; // logged, empty for none
    };
    const Case cases[] = {
        {nullptr, nullptr, {}, false, "Failed to call function because it was null"},
        {"Instance0", nullptr, {}, false, "Failed to call instance function Instance0 because the no object was provided"},
        {"Static0", instance, {}, false, "Failed to call static function Static0 because an object was provided"},
        {"Instance0", instance, {}, true, ""},
        {"TakesComponent", nullptr, {}, false, ""},                 // too few
        {"TakesComponent", nullptr, {nullptr, nullptr}, false, ""}, // too many
        {"TakesComponent", nullptr, {text}, false, ""},             // unrelated class
        {"TakesComponent", nullptr, {nullptr}, true, ""},           // null passes
    };
    for (const Case& c : cases)
    {
        ConsoleRecording console;
        ScriptingInvocation invocation(c.method ? Method(c.method) : ScriptingMethodMono::Null);
        invocation.target = c.target;
        // An arbitrary ID that must come back on the logged entry, tying the message to its
        // context object.
        invocation.logContextInstanceID = 17;
        for (MonoObject* object : c.objects)
            invocation.argumentList.AddObject(object);
        EXPECT_EQ(c.passes, invocation.Check()) << (c.method ? c.method : "null");
        const std::vector<std::string> expected =
            c.error.empty() ? std::vector<std::string>() : std::vector<std::string>{c.error};
        EXPECT_EQ(expected, console.Texts()) << (c.method ? c.method : "null");
        if (!c.error.empty() && c.method != nullptr)
        {
            EXPECT_EQ(17, ConsoleRecording::s_Entries[0].instanceID);
        }
    }

    // Puts a known note in place. Instance0 then lacks its target, so InvokeChecked answers null,
    // and the unchanged note shows that the method never ran.
    CallStatic("InvocationSamples", "StaticByName", {MonoStringNew("reset")});
    ScriptingInvocation unchecked(Method("Instance0"));
    EXPECT_EQ(nullptr, unchecked.InvokeChecked());
    EXPECT_EQ("StaticByName reset", Last());
    // An argument may be of a class derived from the parameter's: the collider gets through where
    // the string in the table did not.
    ScriptingInvocation derived(Method("TakesComponent"));
    derived.argumentList.AddObject(scripting_object_new(GetMonoManager().GetCommonClasses().collider));
    derived.InvokeChecked();
    EXPECT_EQ("TakesComponent object", Last());
}

TEST_F(ScriptingInvocationTest, PassesEveryArgumentKindInItsOwnCell)
{
    ScriptingInvocation invocation(kTestScriptsAssembly, "OrvexTests", "InvocationSamples", "AllKinds");
    ScriptingArguments& arguments = invocation.argumentList;
    arguments.AddBoolean(true);
    arguments.AddInt(7);
    arguments.AddFloat(2.5f);
    arguments.AddString("text");
    // 2 to the power of 40 does not fit in 32 bits; cut to an int it would arrive as 0 and not as
    // 1099511627776.
    arguments.AddInt64(1LL << 40);
    // The enum is read back as a plain int, but its type tag stays distinct. The managed side sees
    // the enum value, so 3 is printed as Wednesday.
    arguments.AddEnum(3);
    EXPECT_TRUE(arguments.GetBooleanAt(0));
    EXPECT_EQ(7, arguments.GetIntAt(1));
    EXPECT_EQ(2.5f, arguments.GetFloatAt(2));
    EXPECT_EQ("text", MonoStringToCpp(reinterpret_cast<MonoString*>(arguments.GetStringAt(3))));
    EXPECT_EQ(1LL << 40, arguments.GetInt64At(4));
    EXPECT_EQ(3, arguments.GetIntAt(5));
    EXPECT_EQ(kScriptingArgumentEnum, arguments.GetTypeAt(5));
    ASSERT_TRUE(invocation.Check());
    MonoObject* result = invocation.Invoke();
    EXPECT_EQ("True 7 2.5 text 1099511627776 Wednesday", MonoStringToCpp(reinterpret_cast<MonoString*>(result)));

    // A surplus is cut from the end; a shorter list stays.
    ScriptingInvocation oneInt(samples, "OneInt");
    oneInt.argumentList.AddInt(5);
    oneInt.argumentList.AddInt(6);
    oneInt.argumentList.AddInt(7);
    // The count drops from 3 to 1 and the 5 survives. Untrimmed, InvokeChecked would refuse the
    // call, as in the "too many" case of the first test.
    oneInt.AdjustArgumentsToMatchMethod();
    EXPECT_EQ(1, oneInt.argumentList.GetCount());
    oneInt.InvokeChecked();
    EXPECT_EQ("OneInt 5", Last());
    // AllKinds takes six arguments and now gets one. The adjustment does not pad the list, so the
    // count stays 1.
    invocation.argumentList = ScriptingArguments();
    invocation.argumentList.AddInt(1);
    invocation.AdjustArgumentsToMatchMethod();
    EXPECT_EQ(1, invocation.argumentList.GetCount());
}

TEST_F(ScriptingInvocationTest, ThrownExceptionsAreKeptLoggedAndAnswerNullOrFalse)
{
    // Shows that a real true comes through Invoke<bool>, so the false further down is the answer
    // to the exception and not a constant.
    ScriptingInvocation truthful(Method("ReturnsTrue"));
    EXPECT_TRUE(truthful.Invoke<bool>());

    {
        ConsoleRecording console;
        ScriptingInvocation thrower(Method("ThrowsInstead"));
        thrower.logContextInstanceID = 23;
        EXPECT_FALSE(thrower.Invoke<bool>());
        EXPECT_NE(nullptr, thrower.lastException);
        ASSERT_EQ(1u, ConsoleRecording::s_Entries.size());
        // Position 0 means the text starts with the exception's class and message; whatever
        // follows is left open.
        EXPECT_EQ(0u, ConsoleRecording::s_Entries[0].text.find("InvalidOperationException: no answer"));
        EXPECT_EQ(kLogModeScriptingException, ConsoleRecording::s_Entries[0].mode);
        EXPECT_EQ(23, ConsoleRecording::s_Entries[0].instanceID);
    }
    {
        ConsoleRecording console;
        ScriptingInvocation quiet(Method("ThrowsInstead"));
        // Switches off the console entry only: the exception is still caught, kept in
        // lastException and answered with null.
        quiet.logsExceptions = false;
        EXPECT_EQ(nullptr, quiet.Invoke<MonoObject*>());
        EXPECT_NE(nullptr, quiet.lastException);
        EXPECT_TRUE(console.Texts().empty());
    }
}

TEST_F(ScriptingInvocationTest, StaticCallsByNameLogTheirFailuresAndRefuseUnattachedThreads)
{
    void* arguments[] = {MonoStringNew("by class")};
    CallStaticMonoMethod(samples, "StaticByName", arguments);
    EXPECT_EQ("StaticByName by class", Last());

    // Starts after the successful call, so the list compared below holds the failures alone, in
    // call order.
    ConsoleRecording console;
    EXPECT_EQ(nullptr, CallStaticMonoMethod(samples, "Missing", nullptr));
    EXPECT_EQ(nullptr, CallStaticMonoMethod("NoSuchClass", "Missing", nullptr));
    MonoException* exception = nullptr;
    // With an exception slot passed, a missing class gets its own wording; the same call without
    // the slot, next, reports "class or method".
    EXPECT_EQ(nullptr, CallStaticMonoMethod("NoSuchClass", "OrvexTests", "Missing", nullptr, &exception));
    EXPECT_EQ(nullptr, CallStaticMonoMethod("NoSuchClass", "OrvexTests", "Missing", nullptr));
    // A new std::thread is not attached to the runtime, so the call is refused although Static0
    // exists. The join makes sure the refusal is recorded before the entries are read.
    std::thread([&] { EXPECT_EQ(nullptr, CallStaticMonoMethod(samples, "Static0", nullptr)); }).join();
    const std::vector<std::string> expected = {
        "Couldn't call method Missing in class InvocationSamples because it wasn't found.",
        "Couldn't call method Missing because the class NoSuchClass or method couldn't be found.",
        "Couldn't call method Missing because the class NoSuchClass couldn't be found.",
        "Couldn't call method Missing because the class NoSuchClass or method couldn't be found.",
        "Thread is not attached to scripting runtime",
    };
    EXPECT_EQ(expected, console.Texts());
    EXPECT_EQ(0x40001, ConsoleRecording::s_Entries.back().mode);
    // Still the note of the first call, so none of the five failing calls reached a managed
    // method.
    EXPECT_EQ("StaticByName by class", Last());
}
} // namespace
