#pragma once

// The game-time values that code below the player runtime reads (delayed calls, input axes). The
// time manager installs a query that answers them from its clocks; without one (tools, the object
// model's tests) they come from a record that anyone may set. Main thread only.
struct GameTimeValues
{
    double fixedTime = 0.0; // the time of the current fixed step, in seconds
    double frameTime = 0.0; // the time of the current frame, in seconds
    double curTime = 0.0;   // the active time: the fixed-step time while fixed steps run
    double timeSinceLevelLoad = 0.0; // the active time plus the level-load offset (the wind's clock)
    float deltaTime = 0.0f; // the scaled delta of the running step
    float fixedDeltaTime = 0.02f; // the fixed step's length
    int frameCount = 0;     // frames counted so far
    int renderFrameCount = 0; // frames rendered so far
};

typedef void (*GameTimeQuery)(GameTimeValues& values);
// Null goes back to the settable record.
void SetGameTimeQuery(GameTimeQuery query);
GameTimeValues GetGameTime();

// The settable record used while no query is installed.
class ManualGameTime
{
  public:
    double GetFixedTime() const { return m_Values.fixedTime; }
    double GetFrameTime() const { return m_Values.frameTime; }
    int GetFrameCount() const { return m_Values.frameCount; }
    bool IsInFixedStep() const { return m_InFixedStep; }

    void SetFixedTime(double time) { m_Values.fixedTime = time; }
    void SetFrameTime(double time) { m_Values.frameTime = time; }
    void SetDeltaTime(float deltaTime) { m_Values.deltaTime = deltaTime; }
    void SetTimeSinceLevelLoad(double time) { m_Values.timeSinceLevelLoad = time; }
    void SetFixedDeltaTime(float fixedDeltaTime) { m_Values.fixedDeltaTime = fixedDeltaTime; }
    void SetFrameCount(int frame) { m_Values.frameCount = frame; }
    void SetRenderFrameCount(int frame) { m_Values.renderFrameCount = frame; }
    void SetInFixedStep(bool inFixedStep) { m_InFixedStep = inFixedStep; }
    // Both times set to time, frame count 0, outside the fixed steps.
    void ResetTime(double time = 0.0)
    {
        m_Values = GameTimeValues();
        m_Values.fixedTime = m_Values.frameTime = time;
        m_InFixedStep = false;
    }
    GameTimeValues Values() const
    {
        GameTimeValues values = m_Values;
        values.curTime = m_InFixedStep ? values.fixedTime : values.frameTime;
        return values;
    }

  private:
    GameTimeValues m_Values;
    bool m_InFixedStep = false;
};
ManualGameTime& GetManualGameTime();
