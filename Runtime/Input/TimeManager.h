#pragma once

// Stand-in for the player runtime's time manager: only the values the object model reads, set by
// the frame loop (and by tests). The player runtime's TimeManager replaces it here.
class TimeManager
{
  public:
    TimeManager()
        : m_FixedTime(0.0)
        , m_FrameTime(0.0)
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
    // Incremented at the start of each frame's time update.
    int GetFrameCount() const { return m_FrameCount; }
    bool IsInFixedStep() const { return m_InFixedStep; }

    void SetFixedTime(double time) { m_FixedTime = time; }
    void SetFrameTime(double time) { m_FrameTime = time; }
    void SetFrameCount(int frame) { m_FrameCount = frame; }
    void SetInFixedStep(bool inFixedStep) { m_InFixedStep = inFixedStep; }
    // Both times set to time, frame count 0, outside the fixed steps.
    void ResetTime(double time = 0.0)
    {
        m_FixedTime = m_FrameTime = time;
        m_FrameCount = 0;
        m_InFixedStep = false;
    }

  private:
    double m_FixedTime;
    double m_FrameTime;
    int m_FrameCount;
    bool m_InFixedStep;
};

// Never null in the stand-in.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
