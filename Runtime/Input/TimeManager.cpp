/*
 * Turns the real-time clock into game time. Update moves the frame clock, and StepFixedTime is
 * then called until it returns false, which lets the fixed clock catch up. Queries read
 * m_ActiveTime, a copy, so code that moves a clock must also refresh that copy. m_ZeroTime is the
 * real-clock reading at which frame time would be 0; shifting it is how clamped, scaled or paused
 * time is kept from returning in the next frame.
 */
#include "Runtime/Input/TimeManager.h"

#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
const int kTimeFieldMetaFlags = 0x800;
// In seconds. It is the floor for a measured frame before scaling and for SetDeltaTimeHack, and
// the limit at or below which no real inverse is formed.
const float kMinimumDeltaTime = 0.00001f;
const float kNominalPauseStep = 0.02f;

void AnswerGameTime(GameTimeValues& values)
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
    {
        values = GameTimeValues();
        return;
    }
    values.fixedTime = time->GetFixedTime();
    values.frameTime = time->GetDynamicTime();
    values.curTime = time->GetCurTime();
    values.timeSinceLevelLoad = time->GetTimeSinceLevelLoad();
    values.deltaTime = time->GetDeltaTime();
    values.fixedDeltaTime = time->GetFixedDeltaTime();
    values.frameCount = time->GetFrameCount();
    values.renderFrameCount = time->GetRenderFrameCount();
}

void RegisterTimeManagerClass()
{
    SetGameTimeQuery(AnswerGameTime);
    TimeManager::RegisterClass();
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(TimeManager, "TimeManager", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(TimeManager, kTimeManager)

void RegisterClass_TimeManagerCallbacks()
{
    RegisterInitializeClassCallback(TimeManager::GetClassIDStatic(), RegisterTimeManagerClass, nullptr,
                                    nullptr, nullptr);
}

float TimeManager::CalcInvDeltaTime(float dt)
{
    // A step of 0, as a time scale of 0 produces, gives 1 instead of infinity; 0.02 gives 50.
    return dt > kMinimumDeltaTime ? 1.0f / dt : 1.0f;
}

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_FirstFrameAfterReset(true)
    , m_FirstFrameAfterPause(true)
    , m_FirstFixedFrameAfterReset(true)
    , m_FrameCount(0)
    , m_RenderFrameCount(0)
    , m_CaptureFramerate(0)
    , m_LevelLoadOffset(0.0)
    , m_RealtimeStartOfFrame(0.0)
    , m_UnscaledDeltaTime(0.0)
    , m_ActiveTimeIsFixed(false)
    , m_TimeScale(1.0f)
    , m_MaximumTimestep(1.0f / 3.0f)
    , m_LastSyncEnd(0.0)
{
    m_FixedTime.m_DeltaTime = 0.02f;
    m_FixedTime.m_InvDeltaTime = 50.0f;
    if (IsWorldPlaying())
    {
        m_DynamicTime.m_DeltaTime = 0.02f;
        m_DynamicTime.m_InvDeltaTime = 50.0f;
    }
    m_ActiveTime = m_DynamicTime;
    // Both start equal, but m_ZeroTime moves with later steps while m_RealZeroTime changes only in
    // ResetTime, so real time stays unscaled.
    m_ZeroTime = m_RealZeroTime = GetTimeSinceStartup();
}

TimeManager::~TimeManager() {}

template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    // The global-game-manager part has no fields.
    transfer.SetVersion(1);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kTimeFieldMetaFlags);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kTimeFieldMetaFlags);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kTimeFieldMetaFlags);
}

#define ORVEX_TIMEMANAGER_REDIRECT(TransferType)                                                             \
    void TimeManager::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_TIMEMANAGER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TIMEMANAGER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TIMEMANAGER_REDIRECT(RemapPPtrTransfer)
ORVEX_TIMEMANAGER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TIMEMANAGER_REDIRECT(SafeBinaryRead)
ORVEX_TIMEMANAGER_REDIRECT(ProxyTransfer)
ORVEX_TIMEMANAGER_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_TIMEMANAGER_REDIRECT

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The inverse and the smoothed step are not transferred, so they are rebuilt here; otherwise a
    // loaded step of 0.01 would keep the constructor's inverse of 50.
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // A step of 0 (or NaN, which no comparison bounds) would keep the frame loop's fixed steps
    // from ever catching up; so would a scale that makes each frame last for ages.
    float& step = m_FixedTime.m_DeltaTime;
    step = std::isnan(step) ? 0.02f : std::clamp(step, 0.0001f, 10.0f);
    m_TimeScale = std::isnan(m_TimeScale) ? 1.0f : std::clamp(m_TimeScale, 0.0f, 100.0f);
    // The negated comparison also catches NaN. With a step of 0.5, a loaded maximum of 0.1 becomes
    // 0.5.
    if (!(m_MaximumTimestep >= step))
        m_MaximumTimestep = step;
}

void TimeManager::AdvanceDynamicTime(double time)
{
    TimeHolder& clock = m_DynamicTime;
    const double previous = clock.m_CurFrameTime;
    clock.m_LastFrameTime = previous;
    clock.m_CurFrameTime = time;
    // Subtracted as doubles and narrowed afterwards; float times would lose small steps once the
    // clock is large.
    clock.m_DeltaTime = (float)(time - previous);
    clock.m_InvDeltaTime = CalcInvDeltaTime(clock.m_DeltaTime);
    // The weight starts at 0, so the first average is the step itself; w then falls towards 0.2.
    clock.m_SmoothingWeight = clock.m_SmoothingWeight * 0.8f + 0.2f;
    // The weight runs 0.2, 0.36, 0.488, so w runs 1, 0.556, 0.41. Steps of 0.02 and then 0.04
    // average to 0.444 * 0.02 + 0.556 * 0.04 = 0.031.
    const float w = 0.2f / clock.m_SmoothingWeight;
    clock.m_SmoothDeltaTime = (1.0f - w) * clock.m_SmoothDeltaTime + w * clock.m_DeltaTime;
    m_ActiveTime = m_DynamicTime;
}

void TimeManager::AdvanceByStep(double step)
{
    AdvanceDynamicTime(m_DynamicTime.m_CurFrameTime + step);
    // The real time lost beyond the step is dropped.
    m_ZeroTime = GetTimeSinceStartup() - m_DynamicTime.m_CurFrameTime;
}

void TimeManager::Update()
{
    // Counted before the early returns, so a frame in which time stands still has a number too.
    ++m_FrameCount;
    ++m_RenderFrameCount;

    if (m_CaptureFramerate > 0)
    {
        // Ignores the real clock: a rate of 25 at scale 1 advances 0.04 s however long the frame
        // took. A pending first-frame flag waits until capturing ends.
        AdvanceByStep((1.0 / m_CaptureFramerate) * m_TimeScale);
        return;
    }
    if (m_FirstFrameAfterReset)
    {
        // Time stands still for this frame. Where the pause flag was set as well, as after a reset
        // or level load, the next frame takes the nominal step and moves m_ZeroTime past the
        // loading time.
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        AdvanceByStep(kNominalPauseStep * m_TimeScale);
        // Restarts the average at the next step. AdvanceByStep has already made the active copy,
        // so that needs the same change.
        m_DynamicTime.m_SmoothingWeight = 0.0f;
        m_ActiveTime.m_SmoothingWeight = 0.0f;
        return;
    }

    const double now = GetTimeSinceStartup();
    const double elapsed = now - m_ZeroTime;
    const double real = now - m_RealZeroTime;
    // Measured from m_RealZeroTime, so it includes time that the clamp below cuts off.
    m_UnscaledDeltaTime = real - m_RealtimeStartOfFrame;
    m_RealtimeStartOfFrame = real;
    const double d = elapsed - m_DynamicTime.m_CurFrameTime;

    // The limits apply before the scale: with a maximum of 0.333 and a scale of 2, a 1 s frame
    // advances 0.667 s. A real clock that went backwards falls under the minimum. At scale 1 the
    // clock is set straight from elapsed, so rounding does not add up.
    if (d > m_MaximumTimestep)
        AdvanceByStep(m_MaximumTimestep * m_TimeScale);
    else if (d < kMinimumDeltaTime)
        AdvanceByStep(kMinimumDeltaTime * m_TimeScale);
    else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
        AdvanceDynamicTime(elapsed);
    else
        AdvanceByStep((float)d * m_TimeScale);
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime;
    if (next <= m_DynamicTime.m_CurFrameTime)
    {
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
        // The first step after a reset runs at time 0. With a step of 0.02 and the frame clock at
        // 0.05, calls give 0, 0.02 and 0.04, then false.
        if (!m_FirstFixedFrameAfterReset)
            m_FixedTime.m_CurFrameTime = next;
    }
    else if (m_FirstFixedFrameAfterReset)
    {
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    }
    else
    {
        // Only this path hands queries back to the frame clock, so a caller that stops before
        // false leaves them on fixed time.
        m_ActiveTime = m_DynamicTime;
        m_ActiveTimeIsFixed = false;
        return false;
    }
    m_ActiveTime = m_FixedTime;
    m_ActiveTimeIsFixed = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::Sync(float fps)
{
    const double now = GetTimeSinceStartup();
    if (fps <= 0.0f)
    {
        m_LastSyncEnd = now;
        return;
    }
    if (std::fabs((float)now - (float)m_LastSyncEnd) <= 0.000001f && IsHumanControllingUs())
    {
        m_LastSyncEnd = now;
        return;
    }
    // Aims 0.1 ms short of the full period: 0.01657 s for 60 fps.
    const double period = 1.0 / fps - 0.0001;
    if (now - m_LastSyncEnd >= period)
    {
        // A late frame starts a new period from now, so no run of shortened frames follows to make
        // up for it.
        m_LastSyncEnd = now;
        return;
    }

    Thread::Sleep(period - (now - m_LastSyncEnd));
    // The spin meets the period exactly; a clock that stops moving ends it.
    double earlier = GetTimeSinceStartup();
    for (int reads = 1;; ++reads)
    {
        const double clock = GetTimeSinceStartup();
        if (clock - m_LastSyncEnd >= period)
        {
            // Adding the period instead of taking the clock lets an overshoot shorten the next
            // wait.
            m_LastSyncEnd += period;
            return;
        }
        // Neighbouring reads may be equal on a coarse clock, so only readings 1000 apart are
        // compared.
        if (reads % 1000 == 0)
        {
            if (clock == earlier)
            {
                m_LastSyncEnd = now;
                return;
            }
            earlier = clock;
        }
    }
}

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime = TimeHolder();
    if (playing)
    {
        m_DynamicTime.m_DeltaTime = 0.02f;
        m_DynamicTime.m_InvDeltaTime = 50.0f;
    }
    // The fixed step itself is a setting and survives the reset, as do the time scale and the
    // maximum.
    m_FixedTime.m_CurFrameTime = m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_ActiveTime = m_DynamicTime;
    m_ActiveTimeIsFixed = false;
    m_FirstFrameAfterReset = m_FirstFrameAfterPause = m_FirstFixedFrameAfterReset = true;
    m_FrameCount = m_RenderFrameCount = 0;
    m_ZeroTime = m_RealZeroTime = GetTimeSinceStartup();
    m_CaptureFramerate = 0;
    m_LevelLoadOffset = 0.0;
    m_RealtimeStartOfFrame = 0.0;
    m_UnscaledDeltaTime = 0.0;
}

void TimeManager::SetPause(bool)
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::SetTime(double time)
{
    AdvanceDynamicTime(time);
    // Re-anchors the clock so that the next Update continues from the new time instead of jumping
    // back.
    m_ZeroTime = GetTimeSinceStartup() - time;
}

void TimeManager::SetDeltaTimeHack(float dt)
{
    dt = std::max(dt, kMinimumDeltaTime);
    // Changes the active copy only, so it lasts until a clock is next copied over it.
    m_ActiveTime.m_DeltaTime = dt;
    m_ActiveTime.m_InvDeltaTime = CalcInvDeltaTime(dt);
}

void TimeManager::SetFixedDeltaTime(float dt)
{
    dt = std::clamp(dt, 0.0001f, 10.0f);
    m_FixedTime.m_DeltaTime = dt;
    m_FixedTime.m_SmoothDeltaTime = dt;
    m_FixedTime.m_InvDeltaTime = 1.0f / dt;
    // Keeps the maximum at or above the step: a step of 0.5 raises a maximum of 0.333 to 0.5.
    m_MaximumTimestep = std::max(m_MaximumTimestep, dt);
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    m_MaximumTimestep = std::max(maximum, m_FixedTime.m_DeltaTime);
}

void TimeManager::SetTimeScale(float scale)
{
    // NaN fails both comparisons and is refused, leaving the old scale. 0 is valid and stops the
    // frame clock.
    if (scale >= 0.0f && scale <= 100.0f)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

double TimeManager::GetRealtime() const
{
    return GetTimeSinceStartup() - m_RealZeroTime;
}

void TimeManager::DidFinishLoadingLevel()
{
    // Added to the active time by GetTimeSinceLevelLoad: a level loaded at 42 stores -42, so time
    // 45 reads as 3.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}
