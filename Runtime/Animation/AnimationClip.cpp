#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/MuscleClipTransfer.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/BlobTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/animation/MuscleClip.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
AnimationClip::DidModifyClipCallback* gDidModifyClipCallback = nullptr;

const std::pair<float, float> kStaleRange(std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity());

// Instruction bit of a writer that leaves a compressed clip's packed rotation curves out.
const int kTransferSkipCompressedCurves = 0x02000000;

void Include(std::pair<float, float>& range, float start, float stop)
{
    range.first = std::min(range.first, start);
    range.second = std::max(range.second, stop);
}

template <class Curves> void IncludeCurves(std::pair<float, float>& range, const Curves& curves)
{
    for (const auto& record : curves)
    {
        if (record.curve.GetKeyCount() == 0)
            continue;
        const std::pair<float, float> keys = record.curve.GetRange();
        Include(range, keys.first, keys.second);
    }
}
} // namespace

AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode)
    : Motion(label, mode)
    , m_ClipAllocator(4096)
    , m_SampleRate(60.0f)
    , m_Compressed(false)
    , m_UseHighQualityCurve(true)
    , m_WrapMode(0)
    , m_Legacy(false)
    , m_MuscleClip(nullptr)
    , m_MuscleClipSize(0)
    , m_CachedRange(0.0f, 0.0f)
    , m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
}

AnimationClip::~AnimationClip()
{
    CleanupKinetraData();
    // The states' nodes live in the states; none may keep pointing at this head.
    m_AnimationStates.clear();
}

void AnimationClip::InitializeClass()
{
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback* callback)
{
    gDidModifyClipCallback = callback;
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode)
{
    ClipWasModified(false);
}

void AnimationClip::ClipWasModified(bool cleanupKinetraData)
{
    if (cleanupKinetraData)
        CleanupKinetraData();
    NotifyObjectUsers(kDidModifyMotion);
    m_CachedRange = kStaleRange;
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(this, m_AnimationStates);
}

void AnimationClip::SetName(const char* name)
{
    const std::string previous = GetName();
    Super::SetName(name);
    if (previous != GetName())
        NotifyObjectUsers(kDidModifyMotion);
}

void AnimationClip::CleanupKinetraData()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.ReleaseAll();
    m_ClipBindingConstant.Clear();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ClipWasModified(true);
}

kinetra::animation::ClipMuscleConstant* AnimationClip::GetRuntimeAsset() const
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

void AnimationClip::SetRuntimeAsset(kinetra::animation::ClipMuscleConstant* constant, UInt32 size)
{
    m_MuscleClip = constant;
    m_MuscleClipSize = size;
}

void AnimationClip::MainThreadCleanup()
{
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(nullptr, m_AnimationStates);
    m_AnimationStates.clear();
    NotifyObjectUsers(kDidModifyMotion);
    Super::MainThreadCleanup();
}

void AnimationClip::ThreadedCleanup()
{
    CleanupKinetraData();
}

dynamic_array<PPtr<AnimationClip>> AnimationClip::GetAnimationClips() const
{
    dynamic_array<PPtr<AnimationClip>> clips(kMemDynamicArray);
    clips.push_back(PPtr<AnimationClip>(this));
    return clips;
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange.first <= m_CachedRange.second)
        return m_CachedRange;
    std::pair<float, float> range = kStaleRange;
    IncludeCurves(range, m_RotationCurves);
    IncludeCurves(range, m_PositionCurves);
    IncludeCurves(range, m_ScaleCurves);
    IncludeCurves(range, m_FloatCurves);
    // An object-reference key holds for one frame; a rate of 0 or less adds none.
    const float frame = m_SampleRate > 0 ? 1.0f / m_SampleRate : 0.0f;
    for (const PPtrCurve& record : m_PPtrCurves)
        if (!record.curve.empty())
            Include(range, record.curve.front().time, record.curve.back().time + frame);
    if (!m_Events.empty())
        Include(range, m_Events.front().time, m_Events.back().time);
    if (!(range.first <= range.second))
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

float AnimationClip::GetLength()
{
    if (!m_Legacy && GetRuntimeAsset() != nullptr)
        return m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime;
    return GetRange().second;
}

float AnimationClip::GetAverageDuration()
{
    return GetLength();
}

float AnimationClip::GetAverageAngularSpeed()
{
    return GetRuntimeAsset() != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    if (GetRuntimeAsset() == nullptr)
        return Vector3f(0, 0, 0);
    const math::float4& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

float AnimationClip::GetApparentSpeed()
{
    const Vector3f speed = GetAverageSpeed();
    const float half = 0.5f * GetAverageAngularSpeed();
    return std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z) * (1.0f + half * half);
}

bool AnimationClip::IsLooping()
{
    return GetRuntimeAsset() != nullptr && m_MuscleClip->m_LoopTime;
}

bool AnimationClip::IsHumanMotion()
{
    return false;
}

void AnimationClip::ValidateReadMuscleClip()
{
    if (m_MuscleClip == nullptr)
        return;
    const char* error = "";
    if (MuscleClipIsValid(*m_MuscleClip, &error))
        return;
    ErrorStringObject(Format("The animation clip '%s' holds a muscle clip that cannot be played (%s); it is "
                             "dropped.",
                             GetName(), error),
                      this);
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.ReleaseAll();
}

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", 0x10);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 0x10);
    transfer.Align();

    // In memory the rotation curves are always plain; a compressed clip packs them in the stream.
    const bool skipCompressed = m_Compressed && (transfer.GetFlags() & kTransferSkipCompressedCurves) != 0;
    std::vector<CompressedAnimationCurve> compressed;
    if (transfer.IsWriting() && m_Compressed)
    {
        QuaternionCurves none;
        transfer.Transfer(none, "m_RotationCurves", kHideInEditorMask);
        if (!skipCompressed)
        {
            compressed.resize(m_RotationCurves.size());
            for (size_t i = 0; i < m_RotationCurves.size(); ++i)
                compressed[i].CompressQuatCurve(m_RotationCurves[i]);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        }
    }
    else if (transfer.IsReading() && m_Compressed)
    {
        QuaternionCurves ignored;
        transfer.Transfer(ignored, "m_RotationCurves", kHideInEditorMask);
        if (!skipCompressed)
        {
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
            if (transfer.DidReadLastProperty() && !transfer.HasFailed())
            {
                m_RotationCurves.resize(compressed.size());
                for (size_t i = 0; i < compressed.size(); ++i)
                    compressed[i].DecompressQuatCurve(m_RotationCurves[i]);
            }
        }
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        if (!skipCompressed)
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");

    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_ClipAllocator));
    if constexpr (!std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        TransferBlobSerialize(m_MuscleClip, "m_MuscleClip", m_MuscleClipSize, "m_MuscleClipSize", transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);

    if (transfer.IsReading())
    {
        if (transfer.HasFailed())
        {
            // Whatever was read of a corrupt clip is not trusted: the clip is left empty.
            m_RotationCurves.clear();
            m_PositionCurves.clear();
            m_ScaleCurves.clear();
            m_FloatCurves.clear();
            m_PPtrCurves.clear();
            m_Events.clear();
            CleanupKinetraData();
        }
        else
            ValidateReadMuscleClip();
    }
}

template <> void AnimationClip::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    for (FloatCurve& record : m_FloatCurves)
        transfer.Transfer(record.script, "script");
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves");
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_ClipAllocator));
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events");
}

#define ORVEX_ANIMATIONCLIP_REDIRECT(TransferType)                                                           \
    void AnimationClip::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_ANIMATIONCLIP_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_ANIMATIONCLIP_REDIRECT(StreamedBinaryRead<false>)
ORVEX_ANIMATIONCLIP_REDIRECT(StreamedBinaryRead<true>)
ORVEX_ANIMATIONCLIP_REDIRECT(SafeBinaryRead)
ORVEX_ANIMATIONCLIP_REDIRECT(ProxyTransfer)
ORVEX_ANIMATIONCLIP_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_ANIMATIONCLIP_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(AnimationClip, "AnimationClip", false)
