/*
 * Drives a TimeManager from a fake clock, so that tests choose how much real time passes without
 * sleeping. SetUp rewinds the clock and installs it before the manager is created and reset;
 * TearDown removes it after the base class has torn down.
 */
#pragma once

// A time manager in slot 7 over a clock the test moves: s_Now, advanced by s_StepPerRead on every
// read, which s_Reads counts.
#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

class TimeManagerFixture : public RegisteredClassesTest
{
  protected:
    void RecordExtraClasses() override { g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks; }
    void SetUp() override
    {
        // These fields are static and outlive a test, so each SetUp must overwrite what the last
        // one left.
        s_Now = 100.0;
        s_StepPerRead = 0.0;
        s_Reads = 0;
        SetTimeSinceStartupClock(FakeClock);
        RegisteredClassesTest::SetUp();
        m_Time = static_cast<TimeManager*>(ProduceNew(TimeManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Time->ResetTime(true);
    }
    void TearDown() override
    {
        RegisteredClassesTest::TearDown();
        SetTimeSinceStartupClock(nullptr);
    }
    static double FakeClock()
    {
        ++s_Reads;
        // Moves before returning: from 100.0 with a step of 0.0001, the first read gives 100.0001.
        s_Now += s_StepPerRead;
        return s_Now;
    }

    static inline double s_Now = 0.0;
    static inline double s_StepPerRead = 0.0;
    static inline int s_Reads = 0;
    TimeManager* m_Time = nullptr;
};
