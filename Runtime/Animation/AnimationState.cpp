/*
 * Turns elapsed global time into a clip position, a weight and fired events for one playing state.
 * UpdateAnimationState adds speed-scaled time to m_Time, derives m_WrappedTime from it by wrap
 * mode, lets FireEvents walk the clip's event list on the way, and ends in UpdateFading, which may
 * stop the state. The event walk is remembered in m_EventIndex together with the event-state bits
 * of m_Flags; setting the time or reversing the speed marks it for a new search. Init has to come
 * before the first update, because it sets the range, the stop time and the link into the clip's
 * state list.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <limits>

namespace
{
// The cycle number of a time in a clip of length L, truncated toward zero after pulling negative
// values just below the next integer down.
int CycleOf(double time, float start, float length)
{
    // An empty range counts as cycle 0, which also avoids the division by zero.
    double cycles = length > 0 ? (time - start) / length : 0.0;
    // The cast alone would put -0.5 into cycle 0 together with 0.5. With length 2 and start 0,
    // time 3 gives 1.5 and cycle 1, while time -1 gives -0.5, then about -1.5, and cycle -1. Time
    // -2 lands just short of -2 and stays in cycle -1.
    if (cycles < 0)
        cycles += -0.99999994;
    return (int)cycles;
}
} // namespace

// The range is half open for the quick return: a time equal to the end goes on to the mode, so a
// loop sends it to the start while a clamp and a ping-pong keep it at the end.
float WrapTime(float x, const std::pair<float, float>& range, int wrapMode)
{
    const float s = range.first;
    const float e = range.second;
    if (s <= x && x < e)
        return x;
    // Only times outside the range get here, so one comparison is enough to pick the end.
    if (wrapMode == 1 || wrapMode == 8)
        return x >= e ? e : s;
    const float length = e - s;
    if (wrapMode == 2)
    {
        // An empty range would divide by 0.
        if (length <= 0)
            return s;
        // floorf rather than a cast keeps times before the start in range. With range (1, 3), time
        // 6 gives 5 - 2 * 2 + 1 = 2, and time 0 gives -1 + 2 + 1 = 2.
        return (x - s) - length * floorf((x - s) / length) + s;
    }
    if (wrapMode == 4)
    {
        if (length <= 0)
            return s;
        // One full period is two lengths, out and back. With range (0, 2), time 3 gives y = 1 and
        // result 1 on the way back; time 5 gives y = -1 and result 1 on the way out again.
        const float y = (x - s) - 2 * length * floorf((x - s) / (2 * length)) - length;
        return length - std::fabs(y) + s;
    }
    return x;
}

MonoObject* AnimationState::ToScriptingObject(AnimationState* state)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (state == nullptr || manager == nullptr)
        return nullptr;
    return Scripting::TrackedReferenceBaseToScriptingObjectImpl(state, manager->GetCommonClasses().animationState);
}

// Hooks the states up to clip changes and publishes the proxy maker through a global function
// pointer; CleanupClass undoes both.
void AnimationState::InitializeClass()
{
    AnimationClip::SetDidModifyClipCallback(DidModifyAnimationClip);
    g_AnimationStateToScriptingObject = ToScriptingObject;
}

void AnimationState::CleanupClass()
{
    AnimationClip::SetDidModifyClipCallback(nullptr);
    g_AnimationStateToScriptingObject = nullptr;
}

// Called with the changed clip, or with null when the states have to let go of it. In both cases
// the owner is told through the dirty mask that its curves need binding again.
void AnimationState::DidModifyAnimationClip(AnimationClip* clip, List<ListNode<AnimationState>>& states)
{
    // The nodes stay linked during the walk, so GetNext remains usable; with a null clip the whole
    // list is emptied once the loop is done.
    for (ListNode<AnimationState>* n = states.begin_node(); n != states.end_node(); n = n->GetNext())
    {
        AnimationState& state = *n->GetData();
        if (clip != nullptr)
        {
            state.m_Range = clip->GetRange();
            state.m_Flags = clip->HasAnimationEvents() ? (state.m_Flags | kHasEvents) : (state.m_Flags & ~kHasEvents);
        }
        else
        {
            state.m_Clip = nullptr;
            state.m_Flags &= ~kHasEvents;
        }
        state.m_DirtyMask |= kRebindDirtyMask;
    }
    if (clip == nullptr)
        states.clear();
}

// The clip node points back at this state but is in no list until Init gets a clip. An event index
// of -1 makes FireEvents return early.
AnimationState::AnimationState()
    : TrackedReferenceBase{0}
    , m_Curves(nullptr)
    , m_Weight(0)
    , m_WrappedTime(0)
    , m_Time(0)
    , m_LastGlobalTime(0)
    , m_Layer(0)
    , m_Speed(1)
    , m_SyncedSpeed(1)
    , m_StopTime(0)
    , m_FadeOutLength(0)
    , m_WeightTarget(0)
    , m_Flags(0)
    , m_EventIndex(-1)
    , m_DirtyMask(0)
    , m_WrapMode(0)
    , m_BlendMode(0)
    , m_WeightDelta(0)
    , m_StoppedWrappedTime(0)
    , m_SavedWeight(0)
    , m_Range(0, 0)
    , m_Clip(nullptr)
    , m_ClipNode(this)
{
}

AnimationState::~AnimationState()
{
    // A proxy that outlives the state raises on every later call instead of reaching freed memory.
    if (monoObjectReference != 0)
    {
        // The proxy may be gone already, so the target is checked, but the handle is freed either
        // way.
        if (MonoObject* proxy = scripting_gchandle_get_target(monoObjectReference))
            if (void** slot = NativeWrapperPointerSlot(proxy))
                *slot = nullptr;
        scripting_gchandle_free(monoObjectReference);
        monoObjectReference = 0;
    }
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    // Frees the curve array only when this state owns it; a clone's borrowed array is left to its
    // source.
    CleanupCurves();
    // Without this the clip's list would keep a node inside a freed state, and the next
    // DidModifyAnimationClip would write through it.
    m_ClipNode.RemoveFromList();
}

// Puts the state back to a stopped start: time 0, weight 0, speed 1, layer 0. Without a clip the
// name and the range keep what they had.
void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode,
                          bool isClone)
{
    m_Clip = clip;
    m_Flags = isClone ? (m_Flags | kIsClone) : (m_Flags & ~kIsClone);
    m_Flags &= ~kHasEvents;
    if (clip != nullptr)
    {
        m_Range = clip->GetRange();
        // Membership in this list is how DidModifyAnimationClip later finds the state.
        clip->GetAnimationStateList().push_back(m_ClipNode);
        m_Name = name;
        if (clip->HasAnimationEvents())
            m_Flags |= kHasEvents;
    }
    m_BlendMode = 0;
    m_Weight = 0;
    m_FadeOutLength = 0;
    m_WrappedTime = 0;
    m_EventIndex = -1;
    m_Time = 0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1;
    m_SyncedSpeed = 1;
    // Curve ownership is left out of this mask on purpose of the rule that only CleanupCurves may
    // drop it; clearing it here would leak the array.
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded | kAutoDestroy | kFadeOut | kDestroyPending | kEventStateMask);
    m_Flags |= kEventResync;
    m_WrapMode = wrapMode;
    // Needs the range read above. A loop over (1, 3) starts at 2 for time 0, a clamp at 1, and
    // mode 0 stays at 0.
    m_WrappedTime = WrapTime(0, m_Range, wrapMode);
    // This is the forward case of SetupStopTime, which fits because the speed was just set to 1.
    m_StopTime = (wrapMode == 0 || wrapMode == 1) ? m_Range.second : std::numeric_limits<float>::infinity();
    m_DirtyMask = kRebindDirtyMask | kLayersDirtyMask;
}

// The new array is value-initialised, so unbound entries are null. The ownership flag has to be
// set after CleanupCurves, which clears it.
void AnimationState::AllocateCurves(int count)
{
    CleanupCurves();
    m_Curves = count > 0 ? new Curve[(size_t)count]() : nullptr;
    m_Flags |= kOwnsCurves;
}

// The flag decides between deleting and merely forgetting the array, so it is read before it is
// cleared.
void AnimationState::CleanupCurves()
{
    if (m_Flags & kOwnsCurves)
        delete[] m_Curves;
    m_Flags &= ~kOwnsCurves;
    m_Curves = nullptr;
}

// Borrows the other state's array without taking ownership. That array must stay alive for as long
// as this state uses it, and must be fetched again when the other state reallocates.
void AnimationState::SetClonedCurves(const AnimationState& other)
{
    CleanupCurves();
    m_Curves = other.m_Curves;
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time, m_Range, m_WrapMode);
    // Makes the next FireEvents search for its index from the new wrapped time. When an event
    // handler calls SetTime, this same mark tells the running FireEvents to give up its walk.
    SetEventState(kEventResync);
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime((float)m_Time, m_Range, mode);
    SetupStopTime();
}

// Modes 0 and 1 end at the far side of the range in the direction of travel; the other modes get
// an infinity and so never reach it. Speed 0 counts as forward. Call it after m_Speed or
// m_WrapMode changes.
void AnimationState::SetupStopTime()
{
    const bool forward = m_Speed >= 0;
    if (m_WrapMode == 0 || m_WrapMode == 1)
        m_StopTime = forward ? m_Range.second : m_Range.first;
    else
        m_StopTime = forward ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

void AnimationState::SetSpeed(float speed)
{
    // A held index still names an event that has already fired, so movement must first step past
    // it.
    if (GetEventState() == kEventHeld && speed != 0)
    {
        int direction = speed > 0 ? 1 : -1;
        // Odd ping-pong cycles run through the clip in reverse. With range (0, 2) and time 3 the
        // cycle is 1, so a positive speed moves the index down by one.
        if (m_WrapMode == 4 && (CycleOf(m_Time, m_Range.first, m_Range.second - m_Range.first) & 1))
            direction = -direction;
        SetEventState(kEventInSync);
        m_EventIndex += direction;
    }
    else
    {
        // The index is only good for one direction. Going from speed 1 to 2 keeps it; going from 1
        // to -1 or to 0 asks for a new search.
        const int oldSign = (m_Speed > 0) - (m_Speed < 0);
        const int newSign = (speed > 0) - (speed < 0);
        if (oldSign != newSign)
            SetEventState(kEventResync);
    }
    m_Speed = speed;
    m_SyncedSpeed = speed;
    // Reads m_Speed, so it has to follow the assignment.
    SetupStopTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // No time passes while a state is paused.
    if (enabled && !GetEnabled())
    {
        TimeManager* timeManager = GetTimeManagerPtr();
        // With the last update at 10 and enabling at 15, an update at 15.1 then measures 0.1
        // instead of 5.1.
        m_LastGlobalTime = timeManager != nullptr ? timeManager->GetCurTime() : 0.0;
    }
    m_Flags = enabled ? (m_Flags | kEnabled) : (m_Flags & ~kEnabled);
}

void AnimationState::StartWeightFade(float target, float length, bool stopWhenFaded)
{
    // The rate is weight per second: from 0 to 1 over 0.5 seconds gives 2. Lengths up to 0.001 use
    // a huge factor instead of a division, so the fade finishes almost at once.
    const float delta = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // A repeated request for the same target may not slow a fade down. If the weight is 0.5 and
    // rises to 1 at 4 per second, a new request over one second would give 0.5 per second, and the
    // 4 is kept.
    const bool keep = (m_Flags & kFading) && std::fabs(m_WeightTarget - target) <= 0.0001f &&
                      std::fabs(m_WeightDelta) > std::fabs(delta);
    if (!keep)
        m_WeightDelta = delta;
    // A target equal to the weight completes at the next fade step.
    if (std::fabs(m_WeightDelta) <= 0.0001f)
        m_WeightDelta = 100000.0f;
    m_WeightTarget = target;
    // This also clears kFadeOut, so UpdateFading has to set that flag after its call here.
    m_Flags &= ~(kFading | kStopWhenFaded | kFadeOut);
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
    m_Flags |= kFading;
}

void AnimationState::SetWeightTarget(float target, float length, bool stopWhenFaded)
{
    StartWeightFade(target, length, stopWhenFaded);
}

// Ends a running fade, so the weight stays as given until another fade starts.
void AnimationState::SetWeightTargetImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags &= ~(kFading | kStopWhenFaded | kFadeOut);
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
}

void AnimationState::Stop()
{
    // Tests kEnabled before SetEnabled clears it, so only a state that was playing becomes due for
    // destruction. The state does not delete itself; it only raises the flag that IsDestroyPending
    // reports.
    if ((m_Flags & kEnabled) && (m_Flags & kAutoDestroy))
        m_Flags |= kDestroyPending;
    SetEnabled(false);
    m_Time = 0;
    m_WrappedTime = WrapTime(0, m_Range, m_WrapMode);
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded);
    SetEventState(kEventResync);
}

void AnimationState::StopByFadeOrEnd(bool clearWeight)
{
    if (clearWeight)
        m_Weight = 0;
    // Saved before Stop rewinds the wrapped time, so that SetupUnstoppedState can bring back the
    // pose position the state ended on.
    m_StoppedWrappedTime = m_WrappedTime;
    Stop();
}

// Starts the automatic fade-out near the end of a clip in modes 0 and 1, then moves a running
// fade. Returns true when either part stopped the state.
bool AnimationState::UpdateFading(float deltaTime)
{
    if (!(m_Flags & kFadeOut) && (m_WrapMode == 0 || m_WrapMode == 1))
    {
        // Overshoot is how far the time has gone into the closing fade window. With stop time 2
        // and fade length 0.5 the window opens at 1.5, so time 1.7 gives 0.2. Playing backward to
        // stop time 0, it opens at 0.5, and time 0.3 also gives 0.2.
        const float overshoot = m_Speed >= 0 ? (float)(m_Time - (m_StopTime - m_FadeOutLength))
                                             : (float)((m_StopTime + m_FadeOutLength) - m_Time);
        if (overshoot > 0)
        {
            StartWeightFade(0, m_FadeOutLength, true);
            // Keeps this block from starting the fade-out again on the following updates.
            m_Flags |= kFadeOut;
            m_Weight += overshoot * m_WeightDelta;
            const bool passed = m_WeightDelta > 0 ? m_Weight > 0 : m_Weight < 0;
            if (m_FadeOutLength == 0 || passed)
            {
                // The extrapolated weight may have gone below zero, hence the request to clear it.
                StopByFadeOrEnd(true);
                return true;
            }
        }
    }
    if (m_Flags & kFading)
    {
        m_Weight += deltaTime * m_WeightDelta;
        // The direction of the fade decides which side counts as past the target, and the weight
        // is then set exactly to the target.
        const bool reached = m_WeightDelta > 0 ? m_Weight > m_WeightTarget : m_Weight < m_WeightTarget;
        if (reached)
        {
            m_Weight = m_WeightTarget;
            m_Flags &= ~(kFading | kFadeOut);
            if (m_Flags & kStopWhenFaded)
            {
                // The weight already equals the target, so it is not cleared.
                StopByFadeOrEnd(false);
                return true;
            }
        }
    }
    return false;
}

// Moves the weight like the second half of UpdateFading, but does not stop the state or look at
// the clip's end. With force the fade jumps to its target.
void AnimationState::UpdateBlendingWeight(float deltaTime, bool force)
{
    if (!(m_Flags & kFading))
        return;
    m_Weight += deltaTime * m_WeightDelta;
    const bool reached = m_WeightDelta > 0 ? m_Weight > m_WeightTarget : m_Weight < m_WeightTarget;
    if (force || reached)
    {
        m_Weight = m_WeightTarget;
        m_Flags &= ~(kFading | kFadeOut);
    }
}

bool AnimationState::UpdateAnimationState(double globalTime, Orvex::Component& component)
{
    // The time stamp is taken even when the speed is 0, so that a later speed change does not make
    // up for the time spent standing still.
    const float dt = (float)(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float step = m_SyncedSpeed * dt;
    if (step != 0)
    {
        m_Time += step;
        const float candidate = m_WrappedTime + step;
        // Kept so that the end of the step can tell whether an event handler moved the wrapped
        // time.
        const float previousWrapped = m_WrappedTime;
        const float s = m_Range.first;
        const float e = m_Range.second;
        const float length = e - s;
        const bool forward = m_SyncedSpeed >= 0;
        const bool events = (m_Flags & kHasEvents) && m_Clip != nullptr;
        float newWrapped = candidate;
        switch (m_WrapMode)
        {
        case 0:
            if (events)
                FireEvents(candidate, forward, component, s, s, false);
            break;
        case 1:
        case 8:
            // The position is clamped but the events get the raw time, so an event exactly at the
            // range's end still fires when the time runs past it.
            newWrapped = (float)(m_Time < s ? s : (m_Time > e ? e : m_Time));
            if (events)
                FireEvents((float)m_Time, forward, component, s, s, false);
            break;
        case 2:
            if (length > 0 && (candidate >= e || candidate < s))
            {
                // Computed from the running time, not from the candidate, so rounding errors of
                // single steps do not pile up in the wrapped time.
                newWrapped = (float)((m_Time - s) - length * std::floor((m_Time - s) / length) + s);
                const int last = m_Clip != nullptr ? (int)m_Clip->GetEvents().size() - 1 : -1;
                if (candidate >= e)
                {
                    // This is the running time at which the cycle being left began. With range (0,
                    // 2), time 4.5 and wrapped time 0.5 it is 2, so an event at 1.5 belongs to
                    // time 3.5, and one at 0.25 in the next cycle to 4 + 0.25.
                    const double c = m_Time - (newWrapped - s) - length;
                    // Crossing the end takes two walks: the rest of the old cycle up to the end,
                    // then the new one from the first event. The second is skipped when a handler
                    // moved the time during the first.
                    if (events && FireEvents(e, forward, component, s, c, false))
                    {
                        m_EventIndex = 0;
                        SetEventState(kEventInSync);
                        FireEvents(newWrapped, forward, component, s, c + length, false);
                    }
                }
                else
                {
                    // The backward mirror: with range (0, 2), time 3.5 and wrapped time 1.5 the
                    // cycle being left began at 4, and the one entered begins at 2.
                    const double c = m_Time + (e - newWrapped);
                    if (events && FireEvents(s, forward, component, s, c, false))
                    {
                        m_EventIndex = last;
                        SetEventState(kEventInSync);
                        FireEvents(newWrapped, forward, component, s, c - length, false);
                    }
                }
            }
            else
            {
                newWrapped = length > 0 ? candidate : s;
                if (events)
                    FireEvents(candidate, forward, component, s, m_Time - (candidate - s), false);
            }
            break;
        case 4:
        {
            if (length <= 0)
            {
                newWrapped = s;
                break;
            }
            newWrapped = length - std::fabs((float)(m_Time - s) - 2 * length * floorf((float)(m_Time - s) / (2 * length)) -
                                            length) +
                         s;
            if (!events)
                break;
            const int before = CycleOf(m_Time - step, s, length);
            const int after = CycleOf(m_Time, s, length);
            // Even cycles run forward through the clip when the speed is positive, and a negative
            // speed reverses that. Time going from 1.5 to 2.5 in a clip of length 2 moves from
            // cycle 0 to 1, so the position now runs backward.
            bool dirForward = (after & 1) == 0;
            if (m_SyncedSpeed < 0)
                dirForward = !dirForward;
            const bool positive = m_SyncedSpeed >= 0;
            const int count = (int)m_Clip->GetEvents().size();
            if (before == after)
                FireEvents(newWrapped, dirForward, component, s, m_Time - (newWrapped - s), false);
            else if (dirForward)
            {
                const double p = positive ? m_Time - (newWrapped - s) : m_Time + (newWrapped - s);
                if (FireEvents(s, false, component, s, p, positive))
                {
                    // The walk down to the start has already fired an event lying exactly there,
                    // so the forward walk begins after it.
                    m_EventIndex = (count > 0 && m_Clip->GetEvents()[0].time == s) ? 1 : 0;
                    SetEventState(kEventInSync);
                    FireEvents(newWrapped, true, component, e, p, !positive);
                }
            }
            else
            {
                const double p = positive ? m_Time - (e - newWrapped) : m_Time + (e - newWrapped);
                if (FireEvents(e, true, component, e, p, !positive))
                {
                    // The same guard at the other turning point: an event exactly at the end fires
                    // once, not on both walks.
                    m_EventIndex = (count > 0 && m_Clip->GetEvents()[(size_t)count - 1].time == e) ? count - 2 : count - 1;
                    SetEventState(kEventInSync);
                    FireEvents(newWrapped, false, component, s, p, positive);
                }
            }
            break;
        }
        default:
            DebugStringToFile("Unknown wrapMode", 0, __FILE__, __LINE__, kLogModeError, 0);
            break;
        }
        // An event handler that set the time keeps it.
        if (m_WrappedTime == previousWrapped)
            m_WrappedTime = newWrapped;
    }
    // Fades take the plain elapsed time, not the speed-scaled step, so doubling the speed does not
    // shorten a fade. This runs even when the position did not move.
    return UpdateFading(dt);
}

// Fires events from m_EventIndex onward until one lies beyond the limit, in either direction.
// refStart and refTime pair a clip time with a running time, and negate mirrors the distance
// between them.
bool AnimationState::FireEvents(float until, bool forward, Orvex::Component& component, float refStart,
                                double refTime, bool negate)
{
    if (m_Clip == nullptr)
        return true;
    AnimationClip::Events& events = m_Clip->GetEvents();
    const int count = (int)events.size();
    if (GetEventState() == kEventResync)
    {
        int found = -1;
        if (forward)
        {
            // Assumes the events are sorted by time: forward takes the first one at or after the
            // wrapped time, backward the last one at or before it.
            for (int i = 0; i < count; ++i)
                if (events[(size_t)i].time >= m_WrappedTime)
                {
                    found = i;
                    break;
                }
        }
        else
        {
            for (int i = count - 1; i >= 0; --i)
                if (events[(size_t)i].time <= m_WrappedTime)
                {
                    found = i;
                    break;
                }
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetEventState(kEventInSync);
        }
        else
            SetEventState(kEventNoneAhead);
    }
    if (m_EventIndex < 0)
        return true;
    const float speedSign = (float)((m_SyncedSpeed > 0) - (m_SyncedSpeed < 0));
    const float enteredWrapped = m_WrappedTime;
    while (m_EventIndex >= 0 && m_EventIndex < count)
    {
        const float eventTime = events[(size_t)m_EventIndex].time;
        // The limit is inclusive. An event exactly on it fires now, and the index then moves past
        // it, so the next step does not fire it again.
        if (forward ? eventTime > until : eventTime < until)
            break;
        // Firing works on a copy: the handler may change the clip's event list.
        const AnimationEvent event = events[(size_t)m_EventIndex];
        FireEvent(event, component, this, nullptr, nullptr);
        if (GetEventState() == kEventResync)
        {
            const float nowSign = (float)((m_SyncedSpeed > 0) - (m_SyncedSpeed < 0));
            if (nowSign == speedSign && m_WrappedTime == enteredWrapped)
            {
                double t = event.time - refStart;
                if (negate)
                    t = -t;
                m_Time = t + refTime;
                m_WrappedTime = event.time;
                if (m_SyncedSpeed != 0)
                {
                    m_EventIndex += forward ? -1 : 1;
                    SetEventState(kEventInSync);
                }
                else
                    SetEventState(kEventHeld);
            }
            // Tells the caller to leave out its second walk, whose limits came from the time
            // before the handler ran.
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
        // A handler can make the clip go away, which sets m_Clip to null through
        // DidModifyAnimationClip. The event list belongs to that clip, so the loop must end before
        // reading it again.
        if (m_Clip == nullptr)
            break;
    }
    return true;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // The insert keeps an existing entry, so adding a transform again does not change its
    // recursive flag; remove it first.
    m_MixingTransforms.insert(std::make_pair(PPtr<Transform>(&transform), recursive));
    m_DirtyMask |= kRebindDirtyMask;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    MixingTransforms::iterator it = m_MixingTransforms.find(PPtr<Transform>(&transform));
    if (it != m_MixingTransforms.end())
        m_MixingTransforms.erase(it);
    else
        DebugStringToFile(Format("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. "
                                 "You can only remove transforms that have been added through AddMixingTransform",
                                 transform.GetName()),
                          0, __FILE__, __LINE__, kLogModeError, 0);
    m_DirtyMask |= kRebindDirtyMask;
}

// An empty list means no limit, so every transform passes. Otherwise one matching entry is enough.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const MixingTransforms::value_type& entry : m_MixingTransforms)
    {
        if (entry.second)
        {
            // A recursive entry has to be resolved to walk the hierarchy, and one whose transform
            // no longer exists matches nothing. The plain entries compare instance IDs only.
            Transform* mixing = entry.first;
            if (mixing != nullptr && IsChildOrSameTransform(transform, *mixing))
                return true;
        }
        else if (entry.first.GetInstanceID() == transform.GetInstanceID())
            return true;
    }
    return false;
}

// Briefly revives a stopped state at the position it ended on, with a tiny weight. Pair each call
// with one CleanupUnstoppedState: a second call in a row would overwrite the saved weight and swap
// the times back.
void AnimationState::SetupUnstoppedState()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001f;
    // Sets the flag directly instead of calling SetEnabled, so the last global time is left alone.
    m_Flags |= kEnabled;
}

void AnimationState::CleanupUnstoppedState()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = m_SavedWeight;
    m_Flags &= ~kEnabled;
}
