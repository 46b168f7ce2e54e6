/*
 * Keeps touches in a fixed slot array and decides what a frame may read by m_FrameCounter: a touch
 * is listed only while its updateFrame equals the counter. Events enter through AddTouchEvent,
 * which converts stamps to microseconds, and DispatchTouchEvent then picks or allocates a slot and
 * sets its phase. PostprocessTouches moves the counter on and restamps touches that are still
 * down. Ended touches keep their slot for a while so that a quick new tap can continue their
 * count. Each used slot owns one bit of m_FingerIdMask, and the two must change together.
 */
#include "Runtime/Input/TouchPhaseEmulation.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <limits>

namespace
{
const SInt64 kMultitapMicroseconds = 149999;
// One microsecond above the multi-tap window, so an ended slot outlives its use for tap counting.
// With an end at 1,000,000, a tap at 1,149,999 still continues the count, and the slot can be
// freed from 1,150,001 on.
const SInt64 kExpireMicroseconds = 150000;

bool IsEnded(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

float SquaredDistance(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

void TouchImpl::Reset()
{
    fingerId = -1;
    position = rawPosition = deltaPosition = Vector2f(0.0f, 0.0f);
    deltaTime = 0.0f;
    tapCount = 0;
    phase = kTouchCanceled;
    timeStamp = 0;
    pointerId = -1;
    updateFrame = 0;
    beganFrame = 0;
    // Zero equals kTouchBegan, which IsEnded rejects, so it marks that no end is pending.
    pendingEndPhase = 0;
}

bool TouchImpl::isMultitap(SInt64 stamp, const Vector2f& pos, float dpi) const
{
    // 0.4 cm in inches; the first DPI seen fixes the radius for the process.
    static const float s_Radius = dpi * 0.4f * 0.393701f;
    return stamp - timeStamp <= kMultitapMicroseconds && SquaredDistance(pos, position) < s_Radius * s_Radius;
}

TouchPhaseEmulation::TouchPhaseEmulation(float screenDPI, bool forceSingleTouch)
    : m_FingerIdMask(0)
    , m_FrameCounter(1)
    , m_ScreenDPI(screenDPI)
    , m_MultiTouchEnabled(!forceSingleTouch)
    , m_MultiTouchForcedOff(forceSingleTouch)
{
    InitTouches();
}

TouchPhaseEmulation::~TouchPhaseEmulation() {}

void TouchPhaseEmulation::InitTouches()
{
    for (int i = 0; i < kMaxTouches; ++i)
        m_Touches[i].Reset();
    m_FingerIdMask = 0;
    m_FrameCounter = 1;
}

SInt64 TouchPhaseEmulation::ConvertToMicroseconds(SInt64 timeStamp, SInt64 timeUnit)
{
    if (timeUnit < 1)
        return -1;
    const SInt64 kMicro = 1000000;
    // A nanosecond unit of 1,000,000,000 divides the stamp by 1000; a millisecond unit of 1000
    // multiplies it by 1000 below.
    if (timeUnit > kMicro)
        return timeStamp / (timeUnit / kMicro);
    // Widened so that a large stamp in coarse ticks cannot overflow.
    const __int128 micro = (__int128)timeStamp * (kMicro / timeUnit);
    if (micro > std::numeric_limits<SInt64>::max())
        return std::numeric_limits<SInt64>::max();
    if (micro < std::numeric_limits<SInt64>::min())
        return std::numeric_limits<SInt64>::min();
    return (SInt64)micro;
}

void TouchPhaseEmulation::AddTouchEvent(int pointerId, float x, float y, int phase, SInt64 timeStamp,
                                        SInt64 timeUnit)
{
    if (!IsMultiTouchEnabled() && pointerId > 0)
        return;
    // The converter answers -1 for such a unit, which would otherwise be dispatched as a real
    // stamp.
    if (timeUnit < 1)
        return;
    DispatchTouchEvent(pointerId, Vector2f(x, y), phase, ConvertToMicroseconds(timeStamp, timeUnit),
                       m_FrameCounter);
}

void TouchPhaseEmulation::DispatchTouchEvent(int pointerId, const Vector2f& position, int phase,
                                             SInt64 timeStamp, int frame)
{
    // Runs before the lookup so that expired touches neither carry taps nor hold a finger id the
    // new touch could take.
    FreeExpiredTouches(m_FrameCounter, timeStamp);
    TouchImpl* collected[kMaxTouches];
    const int count = FindByPointerId(collected, pointerId);

    TouchImpl* slot = nullptr;
    int carriedTaps = 0;
    if (phase == kTouchBegan)
    {
        for (int i = 0; i < count; ++i)
        {
            TouchImpl& t = *collected[i];
            if (!t.IsUsed() || !(IsEnded(t.phase) || IsEnded(t.pendingEndPhase)))
                continue;
            // A slot updated in this frame is still to be read, so it is not reused. The new tap
            // then gets a second slot but may still carry the tap count from this one.
            if (t.updateFrame < m_FrameCounter)
                slot = &t;
            if (t.isMultitap(timeStamp, position, m_ScreenDPI))
                carriedTaps = t.tapCount;
        }
        if (slot != nullptr)
        {
            // The reused slot would otherwise show the previous touch's last movement.
            slot->deltaPosition = Vector2f(0.0f, 0.0f);
            slot->deltaTime = 0.0f;
            slot->pendingEndPhase = 0;
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            TouchImpl& t = *collected[i];
            if (!t.IsUsed() || IsEnded(t.phase) || IsEnded(t.pendingEndPhase))
                continue;
            if (slot != nullptr)
                ExpireOld(*slot);
            slot = &t;
        }
    }
    if (slot == nullptr)
    {
        if (phase != kTouchBegan)
            return;
        slot = AllocateNew();
        if (slot == nullptr)
            return;
    }

    if (phase == kTouchBegan)
    {
        slot->tapCount = carriedTaps;
        slot->pointerId = pointerId;
        slot->position = slot->rawPosition = position;
        slot->phase = kTouchBegan;
        slot->beganFrame = slot->updateFrame = frame;
        slot->timeStamp = timeStamp;
        // Stamp and position were just stored, so the test compares the touch with itself and
        // holds for any nonzero radius: two carried taps give 3, none gives 1.
        slot->tapCount = slot->isMultitap(timeStamp, position, m_ScreenDPI) ? slot->tapCount + 1 : 1;
        slot->fingerId = CompactFingerID(slot->fingerId);
        return;
    }
    if (IsEnded(phase))
    {
        // A touch that begins and ends in frame 7 stays Began there and turns Ended in frame 8;
        // setting the phase at once would hide the Began from readers.
        if (slot->beganFrame == frame)
            slot->pendingEndPhase = phase;
        else
            slot->phase = phase;
        // A cancel ends all other live touches too, but through pendingEndPhase, so they show it
        // only after the next PostprocessTouches.
        if (phase == kTouchCanceled)
            for (int i = 0; i < kMaxTouches; ++i)
            {
                TouchImpl& t = m_Touches[i];
                if (&t != slot && t.IsUsed() && !IsEnded(t.phase) && !IsEnded(t.pendingEndPhase))
                    t.pendingEndPhase = kTouchCanceled;
            }
    }
    else if (phase == kTouchMoved && slot->phase == kTouchStationary &&
             SquaredDistance(position, slot->position) >= 0.25f)
        slot->phase = kTouchMoved;

    // Must precede the position update, as the delta is measured from the previous event: (100,
    // 50) to (103, 54) gives (3, 4). A stored position at the origin leaves the old delta in
    // place.
    if (std::sqrt(slot->position.x * slot->position.x + slot->position.y * slot->position.y) > 0.00001f)
        slot->deltaPosition = Vector2f(position.x - slot->position.x, position.y - slot->position.y);
    slot->position = position;
    if (slot->timeStamp != 0)
        slot->deltaTime = (float)(timeStamp - slot->timeStamp) / 1000000.0f;
    slot->timeStamp = timeStamp;
    slot->updateFrame = frame;
}

void TouchPhaseEmulation::PreprocessTouches()
{
    DiscardRedundantTouches();
}

void TouchPhaseEmulation::PostprocessTouches()
{
    // The counter moves first because UpdateActiveTouches stamps live touches with the new number.
    ++m_FrameCounter;
    UpdateActiveTouches();
}

void TouchPhaseEmulation::UpdateActiveTouches()
{
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchImpl& t = m_Touches[i];
        // Ended touches keep their old frame number, which drops them from GetTouch while the slot
        // remains for tap counting.
        if (!t.IsUsed() || IsEnded(t.phase))
            continue;
        if (IsEnded(t.pendingEndPhase))
        {
            t.phase = t.pendingEndPhase;
            t.pendingEndPhase = 0;
        }
        else
            t.phase = kTouchStationary;
        t.deltaPosition = Vector2f(0.0f, 0.0f);
        t.updateFrame = m_FrameCounter;
    }
}

int TouchPhaseEmulation::GetTouchCount() const
{
    int count = 0;
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].IsUsed() && m_Touches[i].updateFrame == m_FrameCounter)
            ++count;
    return count;
}

int TouchPhaseEmulation::GetActiveTouchCount() const
{
    int count = 0;
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].IsUsed() && !IsEnded(m_Touches[i].phase))
            ++count;
    return count;
}

// index counts the current frame's touches in slot order, from 0 to GetTouchCount() - 1; past that
// range the result is false and touch stays unwritten.
bool TouchPhaseEmulation::GetTouch(int index, Touch& touch) const
{
    for (int i = 0; i < kMaxTouches; ++i)
    {
        const TouchImpl& t = m_Touches[i];
        if (!t.IsUsed() || t.updateFrame != m_FrameCounter)
            continue;
        if (index-- == 0)
        {
            touch.id = t.fingerId;
            touch.pos = t.position;
            touch.rawPos = t.rawPosition;
            touch.deltaPos = t.deltaPosition;
            touch.deltaTime = t.deltaTime;
            touch.tapCount = t.tapCount;
            touch.phase = t.phase;
            return true;
        }
    }
    return false;
}

void TouchPhaseEmulation::SetMultiTouchEnabled(bool on)
{
    if (!m_MultiTouchForcedOff)
        m_MultiTouchEnabled = on;
}

// Sums over all pointers, unlike the per-pointer count carried in DispatchTouchEvent: nearby slots
// with 1 and 2 taps give 3.
int TouchPhaseEmulation::CalculateTapCount(SInt64 timeStamp, const Vector2f& position) const
{
    int taps = 0;
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].IsUsed() && m_Touches[i].isMultitap(timeStamp, position, m_ScreenDPI))
            taps += m_Touches[i].tapCount;
    return taps;
}

bool TouchPhaseEmulation::IsExistingTouch(int pointerId) const
{
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].pointerId == pointerId)
            return true;
    return false;
}

int TouchPhaseEmulation::FindByPointerId(TouchImpl** slots, int pointerId)
{
    int count = 0;
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].pointerId == pointerId)
            slots[count++] = &m_Touches[i];
    return count;
}

int TouchPhaseEmulation::LowestFreeFingerId() const
{
    // With mask 0b1011 the result is 2. The UInt32 mask has just enough bits for 32 ids, so
    // raising kMaxTouches needs a wider mask.
    for (int id = 0; id < kMaxTouches; ++id)
        if ((m_FingerIdMask & (1u << id)) == 0)
            return id;
    return -1;
}

TouchImpl* TouchPhaseEmulation::AllocateNew()
{
    const int id = LowestFreeFingerId();
    if (id < 0)
        return nullptr;
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchImpl& t = m_Touches[i];
        if (t.IsUsed())
            continue;
        t.fingerId = id;
        m_FingerIdMask |= 1u << id;
        t.deltaPosition = Vector2f(0.0f, 0.0f);
        t.deltaTime = 0.0f;
        t.pendingEndPhase = 0;
        return &t;
    }
    return nullptr;
}

void TouchPhaseEmulation::ExpireOld(TouchImpl& slot)
{
    if (!slot.IsUsed())
    {
        ErrorString("Trying to expire empty touch slot!");
        return;
    }
    // The bit goes first: Reset sets fingerId to -1, which would be an invalid shift count.
    m_FingerIdMask &= ~(1u << slot.fingerId);
    slot.Reset();
}

void TouchPhaseEmulation::FreeExpiredTouches(int frame, SInt64 timeStamp)
{
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchImpl& t = m_Touches[i];
        if (t.IsUsed() && t.updateFrame < frame && IsEnded(t.phase) && t.timeStamp < timeStamp - kExpireMicroseconds)
            ExpireOld(t);
    }
}

// Trades id for the lowest free one if that is smaller. The caller must store the result, since
// the mask has already changed: mask 0b101 with id 2 becomes 0b011 and returns 1.
int TouchPhaseEmulation::CompactFingerID(int id)
{
    const int lowest = LowestFreeFingerId();
    if (lowest < 0 || lowest >= id)
        return id;
    m_FingerIdMask |= 1u << lowest;
    m_FingerIdMask &= ~(1u << id);
    return lowest;
}

// Merges quick taps that fell into one frame. If a pointer taps and presses again, slot 0 may hold
// 1 tap with a pending end and slot 1 hold 2 taps; slot 0 is freed and slot 1 takes over finger id
// 0, so readers see one touch.
void TouchPhaseEmulation::DiscardRedundantTouches()
{
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchImpl& a = m_Touches[i];
        if (!a.IsUsed() || a.beganFrame != m_FrameCounter || a.updateFrame != m_FrameCounter ||
            !IsEnded(a.pendingEndPhase) || IsEnded(a.phase))
            continue;
        TouchImpl* later = nullptr;
        for (int j = 0; j < kMaxTouches && later == nullptr; ++j)
        {
            TouchImpl& b = m_Touches[j];
            if (j != i && b.IsUsed() && b.pointerId == a.pointerId && b.beganFrame == m_FrameCounter &&
                b.updateFrame == m_FrameCounter && b.tapCount > a.tapCount && !IsEnded(b.phase) &&
                a.isMultitap(b.timeStamp, b.position, m_ScreenDPI))
                later = &b;
        }
        if (later != nullptr)
        {
            a.pendingEndPhase = 0;
            ExpireOld(a);
            later->fingerId = CompactFingerID(later->fingerId);
        }
        else
            a.fingerId = CompactFingerID(a.fingerId);
    }
}
