#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameTime.h"
#include "Tests/Runtime/Input/TimeManagerFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
class TimeManagerTest : public TimeManagerFixture
{
  protected:
    // One frame that took seconds of real time.
    void Frame(double seconds)
    {
        s_Now += seconds;
        m_Time->Update();
    }
};

TEST_F(TimeManagerTest, FrameClockCases)
{
    struct Case
    {
        const char* name;
        int capture;
        float scale;
        double frame; // real seconds of the measured frame
        double step;  // game-time advance
    };
    const Case cases[] = {
        {"capture 25 ignores real time", 25, 1.0f, 3.0, 0.04},
        {"capture 25 at scale 2", 25, 2.0f, 0.001, 0.08},
        {"real step", 0, 1.0f, 0.05, 0.05},
        {"scaled step", 0, 0.5f, 0.05, 0.025},
        {"2 s clamps to the maximum step", 0, 1.0f, 2.0, 1.0 / 3.0},
        {"tiny step", 0, 1.0f, 0.0, 0.00001},
    };
    for (const Case& c : cases)
    {
        m_Time->ResetTime(true);
        m_Time->SetTimeScale(c.scale);
        m_Time->SetCaptureFramerate(c.capture);
        // A capture rate steps every frame, even the two first ones.
        Frame(0.1); // first after reset: holds
        EXPECT_NEAR(c.capture > 0 ? c.step : 0.0, m_Time->GetCurTime(), 1e-6) << c.name;
        Frame(0.1); // first after pause: nominal step
        EXPECT_NEAR(c.capture > 0 ? 2 * c.step : 0.02 * c.scale, m_Time->GetCurTime(), 1e-6) << c.name;
        const double before = m_Time->GetCurTime();
        Frame(c.frame);
        EXPECT_NEAR(c.step, m_Time->GetCurTime() - before, 1e-5) << c.name;
        EXPECT_EQ(3, m_Time->GetFrameCount()) << c.name;
    }
    // After a clamped frame, the next one measures from there.
    m_Time->ResetTime(true);
    Frame(0.0);
    Frame(0.0);
    Frame(2.0);
    const double clamped = m_Time->GetCurTime();
    Frame(0.05);
    EXPECT_NEAR(0.05, m_Time->GetCurTime() - clamped, 1e-6);
}

TEST_F(TimeManagerTest, HoldsAfterALevelLoadThenAdvancesTheNominalStep)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.5);
    const double before = m_Time->GetCurTime();
    m_Time->DidFinishLoadingLevel();
    Frame(3.0);
    EXPECT_EQ(before, m_Time->GetCurTime());
    EXPECT_NEAR(0.0, m_Time->GetTimeSinceLevelLoad(), 1e-9);
    Frame(3.0);
    EXPECT_NEAR(0.02, m_Time->GetCurTime() - before, 1e-6);
    // A pause alone advances by the nominal step at once.
    m_Time->SetPause(true);
    const double paused = m_Time->GetCurTime();
    Frame(10.0);
    EXPECT_NEAR(0.02, m_Time->GetCurTime() - paused, 1e-6);
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameClock)
{
    // The first fixed step after a reset runs at 0 without advancing.
    Frame(0.0);
    EXPECT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(0.0, m_Time->GetFixedTime());
    EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());

    // Fixed time 0.04, step 0.02, frame time 0.09: steps at 0.06 and 0.08.
    m_Time->SetTime(0.04);
    while (m_Time->StepFixedTime())
    {
    }
    EXPECT_NEAR(0.04, m_Time->GetFixedTime(), 1e-9);
    m_Time->SetTime(0.09);
    std::vector<double> steps;
    while (m_Time->StepFixedTime())
    {
        steps.push_back(m_Time->GetCurTime());
        EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime());
    }
    ASSERT_EQ(2u, steps.size());
    // The step is a float: 0.02f is a little below 0.02.
    EXPECT_NEAR(0.06, steps[0], 1e-6);
    EXPECT_NEAR(0.08, steps[1], 1e-6);
    EXPECT_NEAR(0.09, m_Time->GetCurTime(), 1e-9); // the frame clock is active again
    // The lower libraries read the same values.
    EXPECT_NEAR(0.09, GetGameTime().curTime, 1e-9);
    EXPECT_NEAR(0.08, GetGameTime().fixedTime, 1e-6);
}

TEST_F(TimeManagerTest, SettersClampAndScaleIsRangeChecked)
{
    m_Time->SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(0.0001f, m_Time->GetFixedDeltaTime());
    m_Time->SetFixedDeltaTime(20.0f);
    EXPECT_FLOAT_EQ(10.0f, m_Time->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(10.0f, m_Time->GetMaximumDeltaTime());
    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(0.001f);
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetMaximumDeltaTime());

    for (float bad : {-1.0f, 101.0f})
    {
        s_Errors.clear();
        m_Time->SetTimeScale(bad);
        EXPECT_FLOAT_EQ(1.0f, m_Time->GetTimeScale());
        EXPECT_TRUE(LoggedErrorContaining("Time.timeScale is out of range. Needs to be between 0 and 100."));
    }
    m_Time->SetTimeScale(100.0f);
    EXPECT_FLOAT_EQ(100.0f, m_Time->GetTimeScale());

    m_Time->SetDeltaTimeHack(0.0f);
    EXPECT_FLOAT_EQ(0.00001f, m_Time->GetDeltaTime());
    EXPECT_FLOAT_EQ(1.0f, TimeManager::CalcInvDeltaTime(0.00001f));
    EXPECT_FLOAT_EQ(50.0f, TimeManager::CalcInvDeltaTime(0.02f));
}

TEST_F(TimeManagerTest, SmoothedDeltaStartsAtTheStep)
{
    m_Time->SetTime(0.1);
    EXPECT_FLOAT_EQ(0.1f, m_Time->GetSmoothDeltaTime());
    m_Time->SetTime(0.3); // w = 0.2 / 0.36
    const float w = 0.2f / 0.36f;
    EXPECT_NEAR((1.0f - w) * 0.1f + w * 0.2f, m_Time->GetSmoothDeltaTime(), 1e-6);
}

TEST_F(TimeManagerTest, SyncWaitsOutThePeriodOnlyForAPositiveRate)
{
    // Non-positive rates never wait: one clock read each.
    for (float rate : {0.0f, -1.0f})
    {
        s_Reads = 0;
        m_Time->Sync(rate);
        EXPECT_EQ(1, s_Reads) << rate;
    }
    // 100 fps right after the last frame's end: the clock is read until the period has passed.
    s_StepPerRead = 0.0001;
    const double lastEnd = s_Now;
    m_Time->Sync(100.0f);
    EXPECT_GE(s_Now - lastEnd, 0.01 - 0.0001 - 1e-9);
    EXPECT_LT(s_Now - lastEnd, 0.011);
    // The next period counts from the end of this one, not from when the spin noticed it.
    m_Time->Sync(100.0f);
    EXPECT_GE(s_Now - lastEnd, 2 * (0.01 - 0.0001) - 1e-9);
    // A clock that stops moving ends the spin after a thousand reads.
    s_StepPerRead = 0.0;
    s_Now += 0.001;
    s_Reads = 0;
    m_Time->Sync(100.0f);
    EXPECT_LE(s_Reads, 2002);
}

TEST_F(TimeManagerTest, StoredFormRoundTrips)
{
    m_Time->SetFixedDeltaTime(0.05f);
    m_Time->SetMaximumDeltaTime(0.5f);
    m_Time->SetTimeScale(2.0f);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*m_Time);
    ASSERT_EQ(12u, bytes.size());
    TimeManager* copy = static_cast<TimeManager*>(ProduceNew(TimeManager::GetClassIDStatic()));
    EXPECT_FALSE(ReadStreamed<false>(*copy, bytes).failed);
    // The other byte order swaps each value.
    TimeManager* swapped = static_cast<TimeManager*>(ProduceNew(TimeManager::GetClassIDStatic()));
    EXPECT_FALSE(ReadStreamed<true>(*swapped, WriteStreamed<true>(*m_Time)).failed);
    EXPECT_FLOAT_EQ(2.0f, swapped->GetTimeScale());
    copy->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FLOAT_EQ(0.05f, copy->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(0.5f, copy->GetMaximumDeltaTime());
    EXPECT_FLOAT_EQ(2.0f, copy->GetTimeScale());
    EXPECT_FLOAT_EQ(20.0f, copy->GetFixedClock().m_InvDeltaTime);
}

// Stored settings under which the frame loop's fixed steps would never catch up with a frame are
// brought into range by the consistency check a load runs before AwakeFromLoad.
TEST_F(TimeManagerTest, TheConsistencyCheckBoundsStoredSettingsThatWouldStallTheFixedSteps)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float stored[3];  // fixed step, maximum step, time scale as the file holds them
        float checked[3]; // the same after the check
    };
    const Case cases[] = {
        {{0.0f, 0.25f, 1.0f}, {0.0001f, 0.25f, 1.0f}},   {{-1.0f, 0.25f, 1.0f}, {0.0001f, 0.25f, 1.0f}},
        {{1e-30f, 0.25f, 1.0f}, {0.0001f, 0.25f, 1.0f}}, {{nan, 0.25f, 1.0f}, {0.02f, 0.25f, 1.0f}},
        {{20.0f, 0.25f, 1.0f}, {10.0f, 10.0f, 1.0f}},    {{0.02f, nan, 1.0f}, {0.02f, 0.02f, 1.0f}},
        {{0.02f, 0.25f, 1e30f}, {0.02f, 0.25f, 100.0f}}, {{0.02f, 0.25f, inf}, {0.02f, 0.25f, 100.0f}},
        {{0.02f, 0.25f, -3.0f}, {0.02f, 0.25f, 0.0f}},   {{0.02f, 0.25f, nan}, {0.02f, 0.25f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stored[0] << " " << c.stored[1] << " " << c.stored[2]);
        dynamic_array<UInt8> bytes(sizeof(c.stored), kMemTempAlloc);
        memcpy(bytes.data(), c.stored, sizeof(c.stored));
        TimeManager* loaded = static_cast<TimeManager*>(ProduceNew(TimeManager::GetClassIDStatic()));
        ASSERT_FALSE(ReadStreamed<false>(*loaded, bytes).failed);
        loaded->CheckConsistency();
        loaded->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
        EXPECT_FLOAT_EQ(c.checked[0], loaded->GetFixedDeltaTime());
        EXPECT_FLOAT_EQ(c.checked[1], loaded->GetMaximumDeltaTime());
        EXPECT_FLOAT_EQ(c.checked[2], loaded->GetTimeScale());

        // A slow frame then ends after a bounded number of fixed steps.
        loaded->ResetTime(true);
        for (int frame = 0; frame < 3; ++frame)
        {
            s_Now += 1.0;
            loaded->Update();
            int steps = 0;
            while (loaded->StepFixedTime() && steps <= 1000000)
                ++steps;
            EXPECT_LE(steps, 1000000);
        }
    }
}
} // namespace
