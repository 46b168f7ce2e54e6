/*
 * Drives delayed method calls on a script component and reads back which methods ran, and in what
 * order, after simulated frames. The fixture adds one "Invoker" script, runs a frame so its start
 * is over, and drains the record, so what Take returns later comes from the test's own requests.
 * Requests go in through InvokeDelayed or the managed entry point, RunFrame steps the frames, and
 * IsInvoking tells what is still queued.
 */
#include "Runtime/Mono/DelayedInvocation.h"

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ICallString.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class DelayedInvocationTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Behaviour = &AddScript(NewGameObject(), "Invoker");
        RunFrame(); // past the start
        Take();
    }
    void Invoke(const char* name, float delay = 0.05f, float rate = 0.0f)
    {
        ICallString text(scripting_string_new(name));
        InvokeDelayed(*m_Behaviour, text, delay, rate);
    }
    bool Pending(const char* name)
    {
        ICallString text(scripting_string_new(name));
        return IsInvoking(*m_Behaviour, text);
    }
    // What the managed request answered for the rate.
    std::string TryRepeating(float rate)
    {
        MonoString* name = scripting_string_new("A");
        // The test that uses this runs no frame afterwards, so an accepted request stays queued
        // for the IsInvoking check.
        float delay = 10.0f;
        return CallStaticForString("InvokeCalls", "TryInvokeRepeating",
                                   {m_Behaviour->GetInstance(), name, &delay, &rate});
    }

    VudiDoverezor* m_Behaviour = nullptr;
};

TEST_F(DelayedInvocationTest, RepeatRateAtAndAroundTheThreshold)
{
    struct Case
    {
        float rate;
        const char* answer; // of the managed request
        bool queued;
    };
    // Zero is accepted as no repeat. Other rates must be strictly above the threshold: 0.00002
    // passes, while 0.00001 itself is refused and queues nothing.
    const Case cases[] = {
        {0.0f, "ok", true},
        {0.00002f, "ok", true},
        {0.00001f, "OrvexException: Invoke repeat rate has to be larger than 0.00001F)", false},
        {0.000005f, "OrvexException: Invoke repeat rate has to be larger than 0.00001F)", false},
        {-1.0f, "OrvexException: Invoke repeat rate has to be larger than 0.00001F)", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.answer, TryRepeating(c.rate)) << c.rate;
        EXPECT_EQ(c.queued, IsInvoking(*m_Behaviour)) << c.rate;
        // Empties the queue, so that an accepted rate cannot make the next, refused one look
        // queued.
        CancelInvoke(*m_Behaviour);
        EXPECT_FALSE(IsInvoking(*m_Behaviour));
    }
}

TEST_F(DelayedInvocationTest, CancelByNameIsExactAndCaseSensitive)
{
    Invoke("A");
    Invoke("AB");
    Invoke("a");
    ICallString a(scripting_string_new("A"));
    CancelInvoke(*m_Behaviour, a);
    EXPECT_FALSE(Pending("A"));
    EXPECT_TRUE(Pending("AB"));
    EXPECT_TRUE(Pending("a"));
    // The default frame reaches the 0.05 delay; the two survivors come due together and run in the
    // order they were requested.
    RunFrame();
    EXPECT_EQ("AB a", Take());
    EXPECT_FALSE(IsInvoking(*m_Behaviour));
}

TEST_F(DelayedInvocationTest, RunsOnDisabledComponentsAndRepeatsOnItsCadence)
{
    m_Behaviour->SetEnabled(false);
    Invoke("A", 0.05f, 0.1f);
    // A negative delay is due before A's 0.05, so AB runs first although it was requested second.
    Invoke("AB", -1.0f);
    RunFrame(0.1); // A at +0.05, AB at once
    EXPECT_EQ("AB A", Take());
    // The clock goes from 0.1 to 0.38, and the next A is due at 0.45, which is why it is still
    // pending below.
    RunFrame(0.28); // A at +0.15, +0.25, +0.35
    EXPECT_EQ("A A A", Take());
    EXPECT_TRUE(Pending("A"));
}

TEST_F(DelayedInvocationTest, OnlyInvocationsCountAndDestructionDropsThem)
{
    VudiDoverezor& fresh = AddScript(NewGameObject(), "Invoker"); // its start is pending
    EXPECT_FALSE(IsInvoking(fresh));

    Invoke("Missing"); // no such method: nothing, silently
    Invoke("Throws");
    Invoke("A");
    ConsoleRecording console;
    RunFrame();
    EXPECT_EQ("Throws A", Take());
    // The one entry comes from Throws, logged against the component; the exception does not stop
    // A, which is due in the same frame.
    ASSERT_EQ(1u, console.s_Entries.size());
    EXPECT_EQ(m_Behaviour->GetInstanceID(), console.s_Entries[0].instanceID);

    Invoke("A");
    DestroyObjectHighLevel(m_Behaviour);
    // This frame would have reached A's delay, so the empty record shows that the request went
    // away with its component.
    RunFrame();
    EXPECT_EQ("", Take());
}
} // namespace
