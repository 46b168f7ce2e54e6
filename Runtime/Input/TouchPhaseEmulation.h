#pragma once

// Turns a stream of pointer events into the per-frame touch list scripts read: finger ids reused
// from the lowest free number, per-frame phases, movement deltas and tap counts. A platform layer
// feeds events as they arrive, calls PreprocessTouches before the frame reads touches and
// PostprocessTouches after it. Main thread.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/Types.h"

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

struct Touch
{
    int id;
    Vector2f pos;
    Vector2f rawPos;
    Vector2f deltaPos;
    float deltaTime;
    int tapCount;
    int phase;
};

struct TouchImpl
{
    int fingerId; // -1: empty slot
    Vector2f position;
    Vector2f rawPosition;
    Vector2f deltaPosition;
    float deltaTime;
    int tapCount;
    int phase;
    SInt64 timeStamp; // microseconds of the last event
    int pointerId;
    int updateFrame;
    int beganFrame;
    int pendingEndPhase; // ended or canceled when the touch ended in the frame it began

    void Reset();
    bool IsUsed() const { return fingerId != -1; }
    // Within 149,999 us and the multi-tap radius (fixed by the first DPI ever tested).
    bool isMultitap(SInt64 timeStamp, const Vector2f& position, float dpi) const;
};

class TouchPhaseEmulation
{
  public:
    enum
    {
        kMaxTouches = 32
    };

    TouchPhaseEmulation(float screenDPI, bool forceSingleTouch);
    virtual ~TouchPhaseEmulation();

    void InitTouches();
    // timeUnit is ticks per second; a unit of 0 or below cannot be converted and drops the event.
    void AddTouchEvent(int pointerId, float x, float y, int phase, SInt64 timeStamp, SInt64 timeUnit);
    void DispatchTouchEvent(int pointerId, const Vector2f& position, int phase, SInt64 timeStamp, int frame);
    void PreprocessTouches();
    void PostprocessTouches();
    void UpdateActiveTouches();

    int GetTouchCount() const;
    int GetActiveTouchCount() const;
    bool GetTouch(int index, Touch& touch) const;
    bool IsMultiTouchEnabled() const { return m_MultiTouchEnabled && !m_MultiTouchForcedOff; }
    void SetMultiTouchEnabled(bool on);

    int CalculateTapCount(SInt64 timeStamp, const Vector2f& position) const;
    bool IsExistingTouch(int pointerId) const;
    int FindByPointerId(TouchImpl** slots, int pointerId);
    TouchImpl* AllocateNew();
    void ExpireOld(TouchImpl& slot);
    void FreeExpiredTouches(int frame, SInt64 timeStamp);
    int CompactFingerID(int id);
    void DiscardRedundantTouches();

    // Microseconds of a stamp in ticks of timeUnit per second, saturating; -1 for a unit below 1.
    static SInt64 ConvertToMicroseconds(SInt64 timeStamp, SInt64 timeUnit);

  private:
    int LowestFreeFingerId() const;

    TouchImpl m_Touches[kMaxTouches];
    UInt32 m_FingerIdMask; // bit n set while finger id n is in use
    int m_FrameCounter;
    float m_ScreenDPI;
    bool m_MultiTouchEnabled;
    bool m_MultiTouchForcedOff;
};
