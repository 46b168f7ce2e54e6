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
namespace kinetra
{
namespace animation
{
struct ClipMuscleConstant;
}
} // namespace kinetra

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
    static void CleanupClass() {}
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

    // The motion queries. The clip's range and speeds are those of its muscle clip when it has one.
    float GetAverageDuration() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetApparentSpeed() override;
    bool IsLooping() override;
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
    std::pair<float, float> GetRange();
    float GetLength();

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    AnimationStateList& GetAnimationStateList() { return m_AnimationStates; }
    OrvexEngine::Animation::AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }

  private:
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
