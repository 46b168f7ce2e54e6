#pragma once

// The asset of one animation: rotation, position, scale, float and object-reference curves, its
// events and, for clips the animator plays, a prebuilt muscle clip, the constant blob the
// runtime samples, kept in the clip's chained allocator. Every change a clip's users must learn
// of ends in one sequence: drop the muscle clip when asked, tell the users, mark the cached range
// stale, call the legacy did-modify callback with the clip's playing legacy states.

#include "Runtime/Animation/AnimationClipBindingConstant.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <utility>
#include <vector>

class AnimationState;
class CompressedAnimationCurve;
struct AnimatorStateInfo;
struct AnimatorClipInfo;
namespace Orvex
{
class Component;
}
namespace kinetra
{
namespace animation
{
struct ClipMuscleConstant;
}
} // namespace kinetra

// What the animator gathers of a clip: its blob size, its bindings by kind, the curves they stand
// for and the curves of each part of its muscle clip. Only class 4 counts as a transform.
struct AnimationClipStats
{
    SInt32 size;
    SInt32 positionCurves;
    SInt32 rotationCurves;
    SInt32 scaleCurves;
    SInt32 muscleCurves;
    SInt32 genericCurves;
    SInt32 pptrCurves;
    SInt32 totalCurves;
    SInt32 constantCurves;
    SInt32 denseCurves;
    SInt32 streamCurves;
};

class AnimationClip : public Motion
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimationClip, Motion, 74)
    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    ~AnimationClip() override;

    typedef AnimationClipQuaternionCurve QuaternionCurve;
    typedef AnimationClipVector3Curve Vector3Curve;
    typedef AnimationClipFloatCurve FloatCurve;
    typedef AnimationClipPPtrCurve PPtrCurve;
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<PPtrCurve> PPtrCurves;
    typedef std::vector<AnimationEvent> Events;
    typedef List<ListNode<AnimationState>> AnimationStateList;
    typedef void DidModifyClipCallback(AnimationClip* clip, AnimationStateList& states);

    static void InitializeClass();
    // Null until the legacy animation installs its handler; cleared by its class clean-up.
    static void SetDidModifyClipCallback(DidModifyClipCallback* callback);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void SetName(const char* name) override;
    void MainThreadCleanup() override;
    void ThreadedCleanup();
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The motion queries: those of its muscle clip when it has one (the pointer alone counts), else 0.
    float GetAverageDuration() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetApparentSpeed() override;
    bool IsLooping() override;
    // A float curve of the animator (class 95) names a muscle-clip curve beyond the motion and
    // root transforms.
    bool IsHumanMotion() override;
    bool IsLegacy() const override { return m_Legacy; }
    virtual dynamic_array<PPtr<AnimationClip>> GetAnimationClips() const;

    // The did-modify sequence; the muscle clip is dropped first when asked.
    void ClipWasModified(bool cleanupKinetraData = false);
    void ClipWasModifiedAndUpdateMuscleRange() { ClipWasModified(true); }
    void UpdateMuscleClipRange() {}
    // The muscle clip and the binding constant go; the curves and events stay.
    void CleanupKinetraData();
    // Every curve goes (the events stay), then the sequence with the muscle clip dropped.
    void ClearCurves();

    // Script edits of legacy clips. A transform component's float curve is merged into, or read
    // out of, the whole curve of its property; a null curve removes (whole transform properties
    // only). Refusals are logged.
    void SetCurve(const std::string& relativePath, int classID, PPtr<MonoScript> script, const std::string& propertyName,
                  const AnimationCurveTpl<float>* curve);
    bool GetCurve(const std::string& relativePath, int classID, PPtr<MonoScript> script, const std::string& propertyName,
                  AnimationCurveTpl<float>* out);
    // Appended as given, without a search, a notification or a range update.
    void AddRotationCurve(const AnimationCurveTpl<Quaternionf>& curve, const std::string& path);
    void AddPositionCurve(const AnimationCurveTpl<Vector3f>& curve, const std::string& path);
    void AddScaleCurve(const AnimationCurveTpl<Vector3f>& curve, const std::string& path);
    void AddFloatCurve(const AnimationCurveTpl<float>& curve, const std::string& path, int classID,
                       const std::string& attribute);
    // Every rotation curve's keys on one side of the double cover, slopes recomputed; then only the
    // legacy callback.
    void EnsureQuaternionContinuity();

    // Null unless the clip holds a muscle clip of non-zero size.
    kinetra::animation::ClipMuscleConstant* GetRuntimeAsset() const;
    void SetRuntimeAsset(kinetra::animation::ClipMuscleConstant* constant, UInt32 size);
    kinetra::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }

    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }

    // (start, stop); (0, 0) for a new clip, (+inf, -inf) while stale.
    std::pair<float, float> GetCachedRange() const { return m_CachedRange; }
    // The keys' and events' range, cached; (0, 1) when there is nothing.
    std::pair<float, float> GetRange();
    // The muscle clip's stop - start for a non-legacy clip with one, else the range's stop.
    float GetLength();
    void GetStats(AnimationClipStats& stats) const;

    // One packed record per rotation curve, for a writer; logs once when a curve starts before 0.
    void CompressCurves(std::vector<CompressedAnimationCurve>& compressed);
    // The rotation curves become exactly the unpacked records.
    void DecompressCurves(std::vector<CompressedAnimationCurve>& compressed);

    // Events stay in time order: a new one goes before those of its time; a replaced list is
    // sorted (not stably). Both tell the users without dropping the muscle clip.
    bool HasAnimationEvents() const { return !m_Events.empty(); }
    void SetRuntimeEvents(const Events& events);
    void AddRuntimeEvent(const AnimationEvent& event);
    // Fires the events the step from lastTime to currentTime crosses: forward lastTime < t <=
    // currentTime (lastTime <= t with firstEvaluation); a step back wrapped round a loop, t >
    // lastTime, then t < currentTime; none for an empty step.
    void FireAnimationEvents(float lastTime, float currentTime, Orvex::Component& component,
                             AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo, bool firstEvaluation);
    // The window of FireAnimationEvents: visit(index) for every event it fires, in firing order. A
    // visit may change the events: every step goes by index against the current count. NaN times
    // fire nothing.
    template <class Visit> void VisitEventWindow(float lastTime, float currentTime, bool firstEvaluation, Visit visit)
    {
        if (lastTime == currentTime)
            return;
        if (currentTime > lastTime)
        {
            for (size_t i = 0; i < m_Events.size(); ++i)
            {
                const float t = m_Events[i].time;
                if ((firstEvaluation ? lastTime <= t : lastTime < t) && t <= currentTime)
                    visit(i);
            }
        }
        else if (currentTime < lastTime)
        {
            for (size_t i = 0; i < m_Events.size(); ++i)
                if (m_Events[i].time > lastTime)
                    visit(i);
            for (size_t i = 0; i < m_Events.size(); ++i)
                if (m_Events[i].time < currentTime)
                    visit(i);
        }
    }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    AnimationStateList& GetAnimationStateList() { return m_AnimationStates; }
    OrvexEngine::Animation::AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }

  private:
    template <class TransferFunction> void TransferRotationCurves(TransferFunction& transfer);
    // Older data: value bindings kept in the muscle clip become generic bindings.
    void UpgradeValueBindings();
    // Older data: root curves were stored as motion curves in clips that are not human.
    void RenameMotionCurvesToRoot();
    // A read muscle clip that does not hold together is dropped, with an error naming the clip.
    void ValidateReadMuscleClip();

    kinetra::memory::ChainedAllocator m_ClipAllocator;
    AnimationStateList m_AnimationStates;
    float m_SampleRate;
    bool m_Compressed;
    bool m_UseHighQualityCurve;
    SInt32 m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy;
    kinetra::animation::ClipMuscleConstant* m_MuscleClip;
    UInt32 m_MuscleClipSize;
    OrvexEngine::Animation::AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
};

// Puts the registrations of Motion and AnimationClip and the clip's script calls into their slots.
void InstallAnimationClipClasses();
