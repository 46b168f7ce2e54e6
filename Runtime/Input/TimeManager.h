#pragma once

#include "Runtime/BaseClasses/GameManager.h"

// The player's clocks: the frame clock, advanced once per frame by the real time elapsed (scaled,
// clamped and smoothed); the fixed-step clock, stepped in equal increments until it catches up with
// the frame clock; and the copy of one of them that time queries read. It also paces the frame by
// waiting out the rest of the frame period. Class 5 in manager slot 7. Main thread only.
class TimeManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5)

    struct TimeHolder
    {
        double m_CurFrameTime = 0.0;
        double m_LastFrameTime = 0.0;
        float m_DeltaTime = 0.0f;
        float m_SmoothDeltaTime = 0.0f;
        float m_SmoothingWeight = 0.0f;
        float m_InvDeltaTime = 0.0f;
    };

    TimeManager(MemLabelId label, ObjectCreationMode mode);
    ~TimeManager() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 1: "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // Advances the frame clock; once per frame.
    void Update();
    // Waits out the frame period of fps frames per second (sleep, then a short spin).
    void Sync(float fps);
    // One fixed step if one is due; the active clock is then the fixed clock.
    bool StepFixedTime();
    void ResetTime(bool playing);
    // The next frame is the first after a pause (the argument is ignored).
    void SetPause(bool pause);
    void SetTime(double time);
    void SetDeltaTimeHack(float dt);
    void SetFixedDeltaTime(float dt);
    void SetMaximumDeltaTime(float maximum);
    void SetTimeScale(float scale);
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    double GetRealtime() const;
    void DidFinishLoadingLevel();
    static float CalcInvDeltaTime(float dt);

    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    double GetDynamicTime() const { return m_DynamicTime.m_CurFrameTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    double GetRealtimeStartOfFrame() const { return m_RealtimeStartOfFrame; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    bool IsUsingFixedTimeStep() const { return m_ActiveTimeIsFixed; }
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    const TimeHolder& GetFrameClock() const { return m_DynamicTime; }
    const TimeHolder& GetFixedClock() const { return m_FixedTime; }
    double GetZeroTime() const { return m_ZeroTime; }

  private:
    // Moves the frame clock to time and makes it the active clock.
    void AdvanceDynamicTime(double time);
    void AdvanceByStep(double step);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int m_FrameCount;
    int m_RenderFrameCount;
    int m_CaptureFramerate;
    double m_ZeroTime;
    double m_RealZeroTime;
    double m_LevelLoadOffset;
    double m_RealtimeStartOfFrame;
    double m_UnscaledDeltaTime;
    bool m_ActiveTimeIsFixed;
    float m_TimeScale;
    float m_MaximumTimestep;
    double m_LastSyncEnd;
};

TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
// Records the class's callbacks (class 5, base 6); the engine start puts it into
// g_RegisterClassTimeManager. Registering the class installs the time manager's game-time query.
void RegisterClass_TimeManagerCallbacks();
