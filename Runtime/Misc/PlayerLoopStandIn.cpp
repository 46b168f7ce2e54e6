#include "Runtime/Misc/PlayerLoopStandIn.h"

#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
void DelayedCalls(int mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(mask);
}

template <class Manager> void RunManager(Manager* manager)
{
    if (manager != nullptr)
        manager->Update();
}
} // namespace

void RunScriptFrameStandIn(const FrameStandInTiming& timing)
{
    TimeManager& time = GetTimeManager();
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

void RunScriptFrameStandIn(double frameTime)
{
    RunScriptFrameStandIn(FrameStandInTiming{frameTime, 1, 0.02});
}
