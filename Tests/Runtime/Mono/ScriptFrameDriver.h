#pragma once

// Drives the script-facing steps of one frame in the frame loop's order over the settable game
// time, for tests and benchmarks below the player runtime: the start-of-frame delayed calls, each
// fixed step with FixedUpdate and its delayed calls, Update and its delayed calls, LateUpdate and
// its delayed calls, and the end of the frame. Main thread.

#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/GameTime.h"

struct ScriptFrameTiming
{
    double frameTime;      // the new frame's time, in seconds
    int fixedSteps;        // fixed steps this frame; the last ends at frameTime
    double fixedDeltaTime; // seconds between fixed steps
};

namespace ScriptFrameDriverDetail
{
inline void DelayedCalls(int mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(mask);
}

template <class Manager> void RunManager(Manager* manager)
{
    if (manager != nullptr)
        manager->Update();
}
} // namespace ScriptFrameDriverDetail

inline void RunScriptFrame(const ScriptFrameTiming& timing)
{
    using namespace ScriptFrameDriverDetail;
    ManualGameTime& time = GetManualGameTime();
    time.SetFrameCount(time.GetFrameCount() + 1);
    time.SetFrameTime(timing.frameTime);
    DelayedCalls(DelayedCallManager::kDelayedCallFrameStartPass);

    for (int step = 0; step < timing.fixedSteps; ++step)
    {
        time.SetInFixedStep(true);
        time.SetFixedTime(timing.frameTime - (timing.fixedSteps - 1 - step) * timing.fixedDeltaTime);
        RunManager(GetFixedBehaviourManager());
        DelayedCalls(DelayedCallManager::kDelayedCallFixedPass);
        time.SetInFixedStep(false);
    }

    RunManager(GetBehaviourManager());
    DelayedCalls(DelayedCallManager::kDelayedCallFramePass);
    RunManager(GetLateBehaviourManager());
    DelayedCalls(DelayedCallManager::kDelayedCallFramePass);
    DelayedCalls(DelayedCallManager::kDelayedCallEndOfFramePass);
}

// One frame at frameTime with one fixed step ending there.
inline void RunScriptFrame(double frameTime)
{
    RunScriptFrame(ScriptFrameTiming{frameTime, 1, 0.02});
}
