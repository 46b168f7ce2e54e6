#pragma once

// Stand-in for the player runtime's time manager: only the values the object model reads, set by
// the frame loop (and by tests). The player runtime's TimeManager replaces it here.
class TimeManager
{
  public:
    TimeManager()
        : m_FixedTime(0.0)
        , m_FrameTime(0.0)
        , m_DeltaTime(0.0f)
        , m_FrameCount(0)
        , m_InFixedStep(false)
    {
    }

    // The time of the current fixed step, in seconds.
    double GetFixedTime() const { return m_FixedTime; }
    // The time of the current frame, in seconds.
    double GetFrameTime() const { return m_FrameTime; }
    // The active time: the fixed-step time while fixed steps run, the frame time otherwise.
    double GetCurTime() const { return m_InFixedStep ? m_FixedTime : m_FrameTime; }
    // The scaled delta of the running step; the input axes move by it.
    float GetDeltaTime() const { return m_DeltaTime; }
    // Incremented at the start of each frame's time update.
    int GetFrameCount() const { return m_FrameCount; }
    bool IsInFixedStep() const { return m_InFixedStep; }

    void SetFixedTime(double time) { m_FixedTime = time; }
    void SetFrameTime(double time) { m_FrameTime = time; }
    void SetDeltaTime(float deltaTime) { m_DeltaTime = deltaTime; }
    void SetFrameCount(int frame) { m_FrameCount = frame; }
    void SetInFixedStep(bool inFixedStep) { m_InFixedStep = inFixedStep; }
    // Both times set to time, frame count 0, outside the fixed steps.
    void ResetTime(double time = 0.0)
    {
        m_FixedTime = m_FrameTime = time;
        m_DeltaTime = 0.0f;
        m_FrameCount = 0;
        m_InFixedStep = false;
    }

  private:
    double m_FixedTime;
    double m_FrameTime;
    float m_DeltaTime;
    int m_FrameCount;
    bool m_InFixedStep;
};

// Never null in the stand-in.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
