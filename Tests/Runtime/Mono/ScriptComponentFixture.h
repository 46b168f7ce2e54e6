#pragma once

// Script components on the real managed runtime: every class initialised as at engine start (the
// update managers and the message handler included), the tests' scripts loaded, a delayed-call
// manager in its slot and frame time at 1 second. The samples of ComponentSamples.cs write what
// they did into one log, which Take() reads and clears.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

class MonoScript;

class ScriptComponentTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    static std::string Take() { return CallStaticForString("Calls", "Take"); }
    // The runtime script of the tests' class, created on first request.
    static MonoScript* Script(const char* className);
    static Orvex::GameObject& NewGameObject(bool active = true);
    // Attached, then given the script and woken as made from code; disabled first when asked.
    static VudiDoverezor& AddScript(Orvex::GameObject& gameObject, const char* className,
                                    bool enabled = true);
    // One frame of the stand-in loop, frameTime seconds after the last.
    void RunFrame(double seconds = 0.1);

    DelayedCallManager* m_DelayedCalls = nullptr;
    double m_FrameTime = 1.0;
};

// The tests' internal calls for messages, script objects and resources; registered while the runtime
// starts.
void RegisterScriptComponentTestCalls();
