#pragma once

// One clip playing inside a legacy Animation component: its local and wrapped time, speed, weight
// with a fade toward a target, layer, blend and wrap modes, and the mixing transforms that limit
// which bones it drives. It advances itself, fires the clip's events as time passes over them and
// stops when it runs out or fades out.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Types.h"

#include <map>
#include <string>
#include <utility>

class AnimationClip;
class Transform;
template <class Node> class List;
namespace Orvex
{
class Component;
}

// Maps time into [range.first, range.second] by wrap mode: 0 as is, 1 and 8 clamp, 2 loop, 4
// ping-pong; other modes as is. An empty range maps everything to its start.
float WrapTime(float time, const std::pair<float, float>& range, int wrapMode);

// Scripts reach a state through its tracked managed proxy, whose first field holds this address.
class AnimationState : public TrackedReferenceBase
{
  public:
    enum
    {
        kFading = 0x01,
        kEnabled = 0x02,
        kStopWhenFaded = 0x04,
        kAutoDestroy = 0x08,
        kOwnsCurves = 0x10,
        kFadeOut = 0x20,
        kDestroyPending = 0x40,
        kHasEvents = 0x80,
        kIsClone = 0x100,
        kEventStateMask = 0x600,
        kEventInSync = 0x000,
        kEventResync = 0x200,
        kEventNoneAhead = 0x400,
        kEventHeld = 0x600,
    };
    enum
    {
        kRebindDirtyMask = 1,
        kLayersDirtyMask = 2,
    };
    // One pointer per bound curve of the owner; the kind of the bound curve says what it points to
    // (a position, rotation or scale curve, or a float curve).
    typedef void* Curve;
    typedef std::map<PPtr<Transform>, bool> MixingTransforms;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    static void InitializeClass();
    static void CleanupClass();
    // The state's tracked managed proxy, made on first use; null without a scripting runtime.
    static MonoObject* ToScriptingObject(AnimationState* state);
    static void DidModifyAnimationClip(AnimationClip* clip, List<ListNode<AnimationState>>& states);

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);

    void AllocateCurves(int count);
    void CleanupCurves();
    void SetClonedCurves(const AnimationState& other);
    Curve* GetCurves() const { return m_Curves; }

    void SetTime(float time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetupStopTime();
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    // Both speeds at once, without the direction and stop-time bookkeeping of SetSpeed.
    void SetSpeedFields(float speed)
    {
        m_Speed = speed;
        m_SyncedSpeed = speed;
    }
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWeightTarget() const { return m_WeightTarget; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer)
    {
        m_Layer = layer;
        m_DirtyMask |= kLayersDirtyMask;
    }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    float GetLength() const { return m_Range.second; }
    const std::pair<float, float>& GetRange() const { return m_Range; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(int mask) { m_DirtyMask = mask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    bool IsClone() const { return (m_Flags & kIsClone) != 0; }
    bool ShouldAutoDestroy() const { return (m_Flags & kAutoDestroy) != 0; }
    void SetAutoCleanup() { m_Flags |= kAutoDestroy; }
    bool IsDestroyPending() const { return (m_Flags & kDestroyPending) != 0; }
    void ForceAutoCleanup() { m_Flags |= kDestroyPending | kAutoDestroy; }
    int GetFlags() const { return m_Flags; }
    int GetEventIndex() const { return m_EventIndex; }
    float GetFadeOutLength() const { return m_FadeOutLength; }

    void SetWeightTarget(float target, float length, bool stopWhenFaded);
    void SetWeightTargetImmediate(float weight, bool stopWhenFaded);
    void SetupFadeout(float length) { m_FadeOutLength = length; }
    void Stop();

    // Advances by the global time passed since the last update; true when the state stopped here.
    bool UpdateAnimationState(double globalTime, Orvex::Component& component);
    bool UpdateFading(float deltaTime);
    void UpdateBlendingWeight(float deltaTime, bool force);
    // Fires the events up to until; false when a handler moved the state's time.
    bool FireEvents(float until, bool forward, Orvex::Component& component, float refStart, double refTime,
                    bool negate);

    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    bool ShouldMixTransform(Transform& transform) const;
    const MixingTransforms& GetMixingTransforms() const { return m_MixingTransforms; }

    void SetupUnstoppedState();
    void CleanupUnstoppedState();

  private:
    void StartWeightFade(float target, float length, bool stopWhenFaded);
    void StopByFadeOrEnd(bool clearWeight);
    void SetEventState(int state) { m_Flags = (m_Flags & ~kEventStateMask) | state; }
    int GetEventState() const { return m_Flags & kEventStateMask; }

    Curve* m_Curves;
    float m_Weight;
    float m_WrappedTime;
    double m_Time;
    double m_LastGlobalTime;
    int m_Layer;
    float m_Speed;
    float m_SyncedSpeed;
    float m_StopTime;
    float m_FadeOutLength;
    float m_WeightTarget;
    int m_Flags;
    int m_EventIndex;
    int m_DirtyMask;
    int m_WrapMode;
    int m_BlendMode;
    float m_WeightDelta;
    float m_StoppedWrappedTime;
    float m_SavedWeight;
    std::pair<float, float> m_Range;
    AnimationClip* m_Clip;
    ListNode<AnimationState> m_ClipNode;
    std::string m_Name;
    std::string m_ParentName;
    MixingTransforms m_MixingTransforms;
};
