/*
 * Holds an animation clip: its curves and events, plus the packed muscle clip that is played at
 * run time. Transfer fills both halves, upgrades older layouts and empties the clip when reading
 * fails; AwakeFromLoad then announces the new content. Most edits end in ClipWasModified, which
 * notifies users, marks the cached time range stale and, when the curves changed, frees the packed
 * data that no longer matches them. The packed data read from a stream lives in m_ClipAllocator,
 * so m_MuscleClip must not be kept across a ReleaseAll.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipUtility.h"
#include "Runtime/Animation/AnimationCurveUtility.h"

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
#include "Runtime/kinetra/generic/Keywords.h"
#include "Runtime/kinetra/generic/crc32.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

// The fewest bytes a stored record takes, which the streamed readers check a count against before
// they size an array: counts, wrap codes, string lengths, class and reference.
template <> struct StoredElementMinimumSize<AnimationClipQuaternionCurve>
{
    // This is a floor, not the real size: a record with no keys and an empty path must still pass.
    // With 160 bytes left, a count above 10 cannot be genuine. Setting the value higher than the
    // true minimum would refuse good data, so it has to follow any change to the stored fields.
    static const size_t value = 16;
};
template <> struct StoredElementMinimumSize<AnimationClipVector3Curve>
{
    static const size_t value = 16;
};
template <> struct StoredElementMinimumSize<AnimationClipFloatCurve>
{
    // Larger than the transform records because a float curve also stores an attribute name, a
    // class and a script reference.
    static const size_t value = 36;
};
template <> struct StoredElementMinimumSize<AnimationClipPPtrCurve>
{
    static const size_t value = 28;
};
template <> struct StoredElementMinimumSize<PPtrKeyframe>
{
    static const size_t value = 16;
};
template <> struct StoredElementMinimumSize<CompressedAnimationCurve>
{
    static const size_t value = 52;
};
template <> struct StoredElementMinimumSize<KeyframeTpl<Quaternionf>>
{
    static const size_t value = 52;
};
template <> struct StoredElementMinimumSize<KeyframeTpl<Vector3f>>
{
    static const size_t value = 40;
};

namespace
{
// One callback shared by all clips. It is null until SetDidModifyClipCallback runs, so each call
// site tests it first.
AnimationClip::DidModifyClipCallback* gDidModifyClipCallback = nullptr;

// An inverted range, start above stop, serves two purposes. GetRange recognises it as "not
// computed", and it is a neutral start for Include: widening it with 0.5 to 2 gives exactly 0.5 to
// 2.
const std::pair<float, float> kStaleRange(std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity());

// Instruction bit of a writer that leaves a compressed clip's packed rotation curves out.
const int kTransferSkipCompressedCurves = 0x02000000;

void Include(std::pair<float, float>& range, float start, float stop)
{
    range.first = std::min(range.first, start);
    range.second = std::max(range.second, stop);
}

// Works on records whose curve offers GetKeyCount and GetRange. Object-reference records hold a
// plain key array instead, so GetRange handles those itself. Curves without keys are passed over
// and leave the range untouched.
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

// The cached range starts as 0 to 0, which GetRange accepts as computed. A fresh clip therefore
// reports that range until ClipWasModified marks it stale, as AwakeFromLoad does after loading.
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
    // Clips hash names before the animator's class initialisation may have run.
    kinetra::crc32_table_t<79764919u>::init_table();
    kinetra::animation::InitializeMuscleClipTables();
    // The first name is the one found in older data, the second the one asked for now. Without the
    // pair, a value stored as m_UseCompression would not be matched to m_Compressed.
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback* callback)
{
    gDidModifyClipCallback = callback;
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode)
{
    // Passes false because the packed data has just been read along with the curves; true would
    // free it straight after loading.
    ClipWasModified(false);
}

// Announces a change of content. Pass true when curves changed, since the packed data was built
// from the old ones, and false when it still holds, as after an event edit. The callback comes
// last, so if it asks for the range it gets one computed from the new content.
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
    // The old name is copied before the base class replaces it, so the comparison below has
    // something to compare with. Setting the same name again notifies nobody. Times do not depend
    // on the name, so the cached range is kept.
    const std::string previous = GetName();
    Super::SetName(name);
    if (previous != GetName())
        NotifyObjectUsers(kDidModifyMotion);
}

// Drops the packed clip with its size, memory and bindings together, as the bindings describe the
// values inside it. The curves and events are not touched.
void AnimationClip::CleanupKinetraData()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.ReleaseAll();
    m_ClipBindingConstant.Clear();
}

// Empties all five curve lists but keeps events, sample rate and wrap mode. The packed data goes
// too, since it would otherwise go on playing the removed curves.
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ClipWasModified(true);
}

// Both fields have to agree: a pointer with a size of 0 counts as no clip and gives null.
kinetra::animation::ClipMuscleConstant* AnimationClip::GetRuntimeAsset() const
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

// Sets the two fields and nothing more: the earlier packed data is not freed and nobody is
// notified, so the caller has to see to both.
void AnimationClip::SetRuntimeAsset(kinetra::animation::ClipMuscleConstant* constant, UInt32 size)
{
    m_MuscleClip = constant;
    m_MuscleClipSize = size;
}

void AnimationClip::MainThreadCleanup()
{
    // A null clip tells the callback that this clip is going away. It must run before the list is
    // cleared, because the list is how the callback finds the states concerned.
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(nullptr, m_AnimationStates);
    m_AnimationStates.clear();
    NotifyObjectUsers(kDidModifyMotion);
    Super::MainThreadCleanup();
}

// Releases only the clip's own memory; the callback and the notifications belong to
// MainThreadCleanup.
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

// Returns the span covering all curve keys and events, computed once and cached until
// ClipWasModified marks it stale. With position keys from 0.5 to 2 and events at 0.2 and 3, the
// result is 0.2 to 3.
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
    // Taking the first and last key as the extremes relies on keys being in time order. At 60
    // frames per second, a last key at 1.0 extends the range to about 1.0167, so that its object
    // is shown for a frame.
    for (const PPtrCurve& record : m_PPtrCurves)
        if (!record.curve.empty())
            Include(range, record.curve.front().time, record.curve.back().time + frame);
    // Only the first and last event are looked at, which is right because SetRuntimeEvents and
    // AddRuntimeEvent keep the list sorted by time.
    if (!m_Events.empty())
        Include(range, m_Events.front().time, m_Events.back().time);
    // Still inverted means that nothing with a time was found. The clip then counts as 0 to 1;
    // otherwise the infinities would be returned as its range.
    if (!(range.first <= range.second))
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

// The two branches measure differently. A packed clip gives stop minus start, whereas a legacy
// clip, or one without packed data, gives the end of its range: keys from 1 to 3 make a length of
// 3, not 2.
float AnimationClip::GetLength()
{
    if (!IsLegacy() && m_MuscleClip != nullptr)
        return m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime;
    return GetRange().second;
}

float AnimationClip::GetAverageDuration()
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed()
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0, 0, 0);
    const math::float4& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

float AnimationClip::GetApparentSpeed()
{
    const Vector3f speed = GetAverageSpeed();
    const float half = 0.5f * GetAverageAngularSpeed();
    // Scales the length of the average velocity up with turning: a velocity of (0, 0, 3) and an
    // angular speed of 1 give 3 * (1 + 0.25) = 3.75. Without turning the factor is 1.
    return std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z) * (1.0f + half * half);
}

bool AnimationClip::IsLooping()
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

// Decides from the float curves alone: one curve of class 95 whose hashed attribute finds a muscle
// index above 13 is enough. A clip with packed data but no such curve answers false. The hash
// table has to be ready, which InitializeClass sees to.
bool AnimationClip::IsHumanMotion()
{
    for (const FloatCurve& record : m_FloatCurves)
        if (record.classID == 95 &&
            kinetra::animation::FindMuscleIndex(kinetra::processCRC32(record.attribute.c_str())) > 13)
            return true;
    return false;
}

void AnimationClip::GetStats(AnimationClipStats& stats) const
{
    // Everything starts at zero, so for a clip without packed data the early return below leaves
    // valid, empty figures.
    memset(&stats, 0, sizeof(stats));
    stats.size = (SInt32)m_MuscleClipSize;
    if (m_MuscleClip == nullptr || m_MuscleClipSize == 0)
        return;
    for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
    {
        // totalCurves counts single numbers, not bindings: 3 for a position or scale, 4 for a
        // rotation, 1 for anything else. One position, one rotation and one muscle binding make 8.
        // The continue keeps transform bindings from being counted again at the end of the loop.
        if (binding.classID == 4)
        {
            if (binding.attribute == 1)
                ++stats.positionCurves, stats.totalCurves += 3;
            else if (binding.attribute == 2)
                ++stats.rotationCurves, stats.totalCurves += 4;
            else if (binding.attribute == 3)
                ++stats.scaleCurves, stats.totalCurves += 3;
            continue;
        }
        // The object-reference test comes first, so such a binding is counted there whatever its
        // class is.
        if (binding.isPPtrCurve)
            ++stats.pptrCurves;
        else if (binding.classID == 95 && binding.customType == 8)
            ++stats.muscleCurves;
        else
            ++stats.genericCurves;
        ++stats.totalCurves;
    }
    // These three figures come from the packed clip's own storage, not from the bindings counted
    // above.
    if (const kinetra::animation::Clip* clip = m_MuscleClip->m_Clip.Get())
    {
        stats.constantCurves = (SInt32)clip->m_ConstantClip.dataSize;
        stats.denseCurves = (SInt32)clip->m_DenseClip.m_CurveCount;
        stats.streamCurves = (SInt32)clip->m_StreamedClip.curveCount;
    }
}

void AnimationClip::CompressCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    // Each packed record sits at the index of its rotation curve, and DecompressCurves relies on
    // the same one-to-one order.
    compressed.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        compressed[i].CompressQuatCurve(m_RotationCurves[i]);
        const AnimationCurveTpl<Quaternionf>& curve = m_RotationCurves[i].curve;
        // Only the first key is tested, as it is the earliest. The small margin lets rounding
        // noise pass: -0.000001 is accepted, -0.01 is reported. The warned flag limits this to one
        // message per call, however many curves are affected.
        if (!warned && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            LogStringObject(Format("Animation Clip %s contains negative time keys. This may cause your animation to "
                                   "look wrong, as negative time keys are not supported in compressed animation "
                                   "clips!",
                                   GetName()),
                            this);
            warned = true;
        }
    }
}

void AnimationClip::DecompressCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        // A record whose counts disagree unpacks nothing: its curve is left empty, not as it was.
        if (!compressed[i].DecompressQuatCurve(m_RotationCurves[i]))
            m_RotationCurves[i] = QuaternionCurve();
    }
}

void AnimationClip::SetRuntimeEvents(const Events& events)
{
    m_Events = events;
    // Sorting is what GetRange and the binary search in AddRuntimeEvent depend on. std::sort does
    // not keep the order of equal elements, so events sharing a time may change places.
    std::sort(m_Events.begin(), m_Events.end(),
              [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    // False, because events are kept outside the packed data, which therefore stays usable.
    ClipWasModified(false);
}

void AnimationClip::AddRuntimeEvent(const AnimationEvent& event)
{
    // Finds the first event that is not earlier than the new one, so the new event goes in front
    // of those with the same time. Adding one at 1 to events at 0, 1, 1 and 2 puts it at index 1,
    // and the list stays sorted without a full sort.
    const Events::iterator at = std::lower_bound(
        m_Events.begin(), m_Events.end(), event.time, [](const AnimationEvent& e, float time) { return e.time < time; });
    m_Events.insert(at, event);
    ClipWasModified(false);
}

void AnimationClip::FireAnimationEvents(float lastTime, float currentTime, Orvex::Component& component,
                                        AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo,
                                        bool firstEvaluation)
{
    // VisitEventWindow picks which events fall between the two times and hands over their indices
    // into m_Events; the lambda only fires them.
    VisitEventWindow(lastTime, currentTime, firstEvaluation,
                     [&](size_t i) { FireEvent(m_Events[i], component, nullptr, stateInfo, clipInfo); });
}

void AnimationClip::ValidateReadMuscleClip()
{
    // A blob of size 0 (written for a clip without one, or absent from older data) is never played.
    if (m_MuscleClip == nullptr || m_MuscleClipSize == 0)
        return;
    // Receives the reason from the check, for use in the message below.
    const char* error = "";
    if (MuscleClipIsValid(*m_MuscleClip, &error))
        return;
    ErrorStringObject(Format("The animation clip '%s' holds a muscle clip that cannot be played (%s); it is "
                             "dropped.",
                             GetName(), error),
                      this);
    // Only the packed clip is dropped. The curves and events stay, so GetLength answers from
    // GetRange from here on.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.ReleaseAll();
}

// In memory the rotation curves are always plain; a compressed clip packs them in the stream, and
// a writer with kTransferSkipCompressedCurves leaves the packed ones out.
template <class TransferFunction> void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    const bool skipCompressed = m_Compressed && (transfer.GetFlags() & kTransferSkipCompressedCurves) != 0;
    std::vector<CompressedAnimationCurve> compressed;
    if (!m_Compressed)
    {
        // Both properties are transferred even though the packed list is empty here, so an
        // uncompressed clip has the same sequence of fields as a compressed one.
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        return;
    }
    QuaternionCurves none;
    transfer.Transfer(none, "m_RotationCurves", kHideInEditorMask);
    if (skipCompressed)
        return;
    // Packing is needed only by a writer; a reader fills the list from the stream instead.
    if (transfer.IsWriting())
        CompressCurves(compressed);
    transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    // Unpacking resizes m_RotationCurves to the packed list, so it must not run when the property
    // was absent or reading failed: the empty list would wipe the curves.
    if (transfer.IsReading() && transfer.DidReadLastProperty() && !transfer.HasFailed())
        DecompressCurves(compressed);
}

void AnimationClip::RenameMotionCurvesToRoot()
{
    static const char* const kRenames[][2] = {
        {"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
        {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"}, {"MotionQ.w", "RootQ.w"},
    };
    for (FloatCurve& record : m_FloatCurves)
    {
        // Curves of other classes may use the same attribute names for something else, so they are
        // left alone. Names are compared whole: "MotionT.x" is renamed, "MotionT.x2" is not.
        if (record.classID != 95)
            continue;
        for (const auto& rename : kRenames)
            if (record.attribute == rename[0])
            {
                record.attribute = rename[1];
                break;
            }
    }
}

// Derives bindings from the value list inside the packed clip, and does nothing if that list is
// absent. A transform property takes up several neighbouring values but gives one binding: a
// position, a rotation and one other value are 3 + 4 + 1 = 8 entries and produce 3 bindings.
void AnimationClip::UpgradeValueBindings()
{
    if (m_MuscleClip == nullptr || m_MuscleClip->m_Clip.IsNull() || m_MuscleClip->m_Clip->m_Binding.IsNull())
        return;
    const kinetra::ValueArrayConstant& values = *m_MuscleClip->m_Clip->m_Binding;
    const UInt32 positionX = kinetra::CRCKey(kinetra::ePositionX);
    const UInt32 quaternionX = kinetra::CRCKey(kinetra::eQuaternionX);
    const UInt32 scaleX = kinetra::CRCKey(kinetra::eScaleX);
    for (UInt32 i = 0; i < values.m_Count && !values.m_ValueArray.IsNull();)
    {
        const kinetra::ValueConstant& value = values.m_ValueArray[i];
        GenericBinding binding = {};
        UInt32 advance = 1;
        // Only the x component is recognised, and advance then skips the y, z and, for a rotation,
        // w entries. This needs the components to be stored next to each other with x first.
        if (value.m_TypeID == positionX || value.m_TypeID == quaternionX || value.m_TypeID == scaleX)
        {
            binding.path = value.m_ID;
            binding.classID = 4;
            binding.attribute = value.m_TypeID == positionX ? 1 : value.m_TypeID == quaternionX ? 2 : 3;
            advance = value.m_TypeID == quaternionX ? 4 : 3;
        }
        else
        {
            // Here the value's ID names the attribute, while for a transform it is the path. The
            // path stays 0 from the initialiser.
            binding.attribute = value.m_ID;
            binding.classID = 95;
        }
        m_ClipBindingConstant.genericBindings.push_back(binding);
        i += advance;
    }
}

// The order of these calls is the layout of the streamed forms, which carry no field names.
// Moving, adding or removing a call changes what existing data means, so such a change needs a new
// version and an upgrade step.
template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", 0x10);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 0x10);
    // Three one-byte flags come before this, so padding is needed to bring the next field back to
    // a four-byte boundary.
    transfer.Align();
    // Has to come after m_Compressed, whose value decides which form of the rotation curves is
    // read or written.
    TransferRotationCurves(transfer);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    constexpr bool kSafe = std::is_same<TransferFunction, SafeBinaryRead>::value;
    // The upgrade steps are compiled only for SafeBinaryRead, the reader used here for data of
    // older versions. They stand after the float curves because IsHumanMotion and the renaming
    // both work on them.
    if constexpr (kSafe)
    {
        if (transfer.IsVersionSmallerOrEqual(4) && !IsHumanMotion())
            RenameMotionCurvesToRoot();
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // Clips of older data were legacy unless they said otherwise.
            SInt32 animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            // This overrides the m_Legacy read above. If the old property is missing, the 1 set
            // beforehand remains and the clip becomes legacy; a stored 2 makes it non-legacy.
            m_Legacy = animationType == 1;
        }
    }

    // Must be set before the packed clip is read: it names the allocator the data is placed in,
    // and CleanupKinetraData can release everything at once only because it all lies there.
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_ClipAllocator));
    TransferBlobSerialize(m_MuscleClip, "m_MuscleClip", m_MuscleClipSize, "m_MuscleClipSize", transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    // Runs once both the packed clip and the bindings have been read, as it reads the first and
    // appends to the second.
    if constexpr (kSafe)
        UpgradeValueBindings();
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

// Remapping concerns object references only, so this version visits just the members that can hold
// them and passes over the plain numeric curves. A new member containing a reference has to be
// added here as well as in the general Transfer.
template <> void AnimationClip::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.PushMetaFlag(kHideInEditorMask);
    for (FloatCurve& record : m_FloatCurves)
        transfer.Transfer(record.script, "script");
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves");
    transfer.PopMetaFlag();
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_ClipAllocator));
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.PushMetaFlag(kHideInEditorMask);
    transfer.Transfer(m_Events, "m_Events");
    transfer.PopMetaFlag();
}

#define ORVEX_ANIMATIONCLIP_REDIRECT(TransferType)                                                           \
    void AnimationClip::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
// Each line creates the entry point for one kind of transfer, and so instantiates Transfer for it.
// The RemapPPtrTransfer version has to be defined above this point, since C++ requires a
// specialisation to be declared before its first use.
ORVEX_ANIMATIONCLIP_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_ANIMATIONCLIP_REDIRECT(StreamedBinaryRead<false>)
ORVEX_ANIMATIONCLIP_REDIRECT(StreamedBinaryRead<true>)
ORVEX_ANIMATIONCLIP_REDIRECT(SafeBinaryRead)
ORVEX_ANIMATIONCLIP_REDIRECT(ProxyTransfer)
ORVEX_ANIMATIONCLIP_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_ANIMATIONCLIP_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(AnimationClip, "AnimationClip", false)

namespace
{
// The values double as indices into kPropertyNames, so both must keep the same order.
enum TransformProperty
{
    kNotTransform,
    kRotation,
    kPosition,
    kScale
};

// The first two are the whole-property names that removal accepts. The third is a message with a
// single %s, which receives the name the caller passed.
struct TransformPropertyNames
{
    const char* stored;
    const char* script;
    const char* removal;
};

const TransformPropertyNames kPropertyNames[] = {
    {nullptr, nullptr, nullptr},
    {"m_LocalRotation", "localRotation",
     "Can't remove individual animation rotation curve %s you must remove the entire animation curve with m_LocalRotation."},
    {"m_LocalPosition", "localPosition",
     "Can't remove individual position animation curve %s you must remove the entire animation curve with m_LocalPosition."},
    {"m_LocalScale", "localScale",
     "Can't remove individual scale animation curve %s you must remove the entire animation curve with m_LocalScale."},
};

bool IsTransformType(int classID)
{
    return classID == 4 || classID == 224;
}

// Tests prefixes, so "m_LocalPosition", "m_LocalPosition.x" and "localPosition.x" all count as
// position. Position accepts class 4 alone: for class 224 the same name gives kNotTransform, and
// SetCurve then stores an ordinary float curve.
TransformProperty FindTransformProperty(const std::string& name, int classID)
{
    const char* n = name.c_str();
    if ((BeginsWith(n, "m_LocalRotation") || BeginsWith(n, "localRotation")) && IsTransformType(classID))
        return kRotation;
    if ((BeginsWith(n, "m_LocalPosition") || BeginsWith(n, "localPosition")) && classID == 4)
        return kPosition;
    if ((BeginsWith(n, "m_LocalScale") || BeginsWith(n, "localScale")) && IsTransformType(classID))
        return kScale;
    return kNotTransform;
}

// The component the last character names; -1 for none.
int ComponentOf(const std::string& name, int count)
{
    if (name.empty())
        return -1;
    const char* const letters = "xyzw";
    const char* at = std::strchr(letters, name.back());
    // strchr also matches the terminating zero, which must not count as a letter.
    // "m_LocalPosition.y" gives 1, "m_LocalPosition" ends in n and gives -1, and a final w is
    // turned down below when only three components exist.
    const int c = at != nullptr && *at != '\0' ? (int)(at - letters) : -1;
    return c < count ? c : -1;
}

// Returns the first match. The Add methods append without looking for an existing path, so a later
// record with the same path is not found this way.
template <class Records> typename Records::iterator FindByPath(Records& records, const std::string& path)
{
    return std::find_if(records.begin(), records.end(), [&](const typename Records::value_type& r) { return r.path == path; });
}

AnimationClip::FloatCurves::iterator FindFloatCurve(AnimationClip::FloatCurves& curves, const std::string& path, int classID,
                                                    PPtr<MonoScript> script, const std::string& attribute)
{
    // Class, path, attribute and script together identify a float curve; two scripts may each have
    // an attribute of the same name on one object.
    return std::find_if(curves.begin(), curves.end(), [&](const AnimationClip::FloatCurve& c) {
        return c.classID == classID && c.path == path && c.attribute == attribute && c.script == script;
    });
}

// The merge of one component into the record of the path. False: the name picks no component.
template <class Records>
bool SetTransformComponent(Records& records, const std::string& path, const std::string& propertyName, int count,
                           const AnimationCurveTpl<float>& curve)
{
    typename Records::iterator record = FindByPath(records, path);
    if (record == records.end())
    {
        records.push_back(typename Records::value_type());
        // push_back may move the array and invalidate the old iterator, so it is taken afresh from
        // the end.
        record = records.end() - 1;
        record->path = path;
    }
    const int component = ComponentOf(propertyName, count);
    if (component < 0)
        return false;
    CombineCurve(curve, component, record->curve);
    return true;
}

// Removal of a whole transform property. False: the name is one component's.
template <class Records>
bool RemoveTransformCurve(Records& records, const std::string& path, const std::string& propertyName,
                          const TransformPropertyNames& names, bool& removed)
{
    removed = false;
    // An exact comparison, unlike the prefix test that led here: "m_LocalPosition" may be removed,
    // "m_LocalPosition.x" gives false. The removed flag separately tells whether a record existed,
    // so SetCurve can skip the notification when nothing changed.
    if (propertyName != names.stored && propertyName != names.script)
        return false;
    typename Records::iterator record = FindByPath(records, path);
    if (record != records.end())
    {
        records.erase(record);
        removed = true;
    }
    return true;
}
// One component of the record of the path, the other components expanded into temporaries.
template <class Records>
bool GetTransformComponent(Records& records, const std::string& path, const std::string& propertyName,
                           AnimationCurveTpl<float>* out)
{
    typename Records::iterator record = FindByPath(records, path);
    if (record == records.end())
        return false;
    typedef typename Records::value_type::CurveValue T;
    const int count = TToArray::CoordinateCount<T>();
    const int component = ComponentOf(propertyName, count);
    if (component < 0)
    {
        ErrorString(Format("Can't get curve because %s is not a valid Transform property.", propertyName.c_str()));
        return false;
    }
    // Expansion writes all components at once, so the unwanted ones need somewhere to go. For y of
    // a rotation, the pointers become others[0], out, others[1], others[2]. Three spares suffice
    // because one of at most four components goes to out.
    AnimationCurveTpl<float> others[3];
    AnimationCurveTpl<float>* curves[4];
    for (int c = 0, o = 0; c < count; ++c)
        curves[c] = c == component ? out : &others[o++];
    // The choice is made at compile time because each expander accepts only its own curve type; an
    // ordinary if would have to compile both calls.
    if constexpr (std::is_same<T, Quaternionf>::value)
        ExpandQuaternionCurve(record->curve, curves);
    else
        ExpandVector3Curve(record->curve, curves);
    return true;
}
} // namespace

// Adds, replaces or removes a curve on a legacy clip, where a null curve means removal. Transform
// properties are merged one component at a time into a vector or quaternion curve, but can only be
// removed whole. Anything else is a float curve of its own.
void AnimationClip::SetCurve(const std::string& relativePath, int classID, PPtr<MonoScript> script,
                             const std::string& propertyName, const AnimationCurveTpl<float>* curve)
{
    if (!IsLegacy())
    {
        ErrorString("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips");
        return;
    }
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }

    const TransformProperty property = FindTransformProperty(propertyName, classID);
    if (property != kNotTransform)
    {
        const TransformPropertyNames& names = kPropertyNames[property];
        if (curve == nullptr)
        {
            bool removed = false;
            const bool whole = property == kRotation ? RemoveTransformCurve(m_RotationCurves, relativePath, propertyName, names, removed)
                               : property == kPosition
                                   ? RemoveTransformCurve(m_PositionCurves, relativePath, propertyName, names, removed)
                                   : RemoveTransformCurve(m_ScaleCurves, relativePath, propertyName, names, removed);
            if (!whole)
                ErrorString(Format(names.removal, propertyName.c_str()));
            else if (removed)
                ClipWasModified(true);
            return;
        }
        const bool merged = property == kRotation ? SetTransformComponent(m_RotationCurves, relativePath, propertyName, 4, *curve)
                            : property == kPosition ? SetTransformComponent(m_PositionCurves, relativePath, propertyName, 3, *curve)
                                                    : SetTransformComponent(m_ScaleCurves, relativePath, propertyName, 3, *curve);
        if (!merged)
            ErrorString(Format("Can't assign curve because %s is not a valid Transform property.", propertyName.c_str()));
        ClipWasModified(true);
        return;
    }

    FloatCurves::iterator found = FindFloatCurve(m_FloatCurves, relativePath, classID, script, propertyName);
    if (curve == nullptr)
    {
        if (found != m_FloatCurves.end())
        {
            m_FloatCurves.erase(found);
            ClipWasModified(true);
        }
        return;
    }
    if (found == m_FloatCurves.end())
    {
        m_FloatCurves.push_back(FloatCurve());
        found = m_FloatCurves.end() - 1;
        found->path = relativePath;
        found->attribute = propertyName;
        found->classID = classID;
        found->script = script;
    }
    // Replaces the whole curve of an existing record, whereas a transform component is merged with
    // the others already there.
    found->curve = *curve;
    ClipWasModified(true);
}

// Reads a curve back from a clip of either kind, legacy or not. Whenever it returns false, out has
// not been written. Transform curves are looked up by their stored names, so "localPosition.x"
// goes to the float curve search.
bool AnimationClip::GetCurve(const std::string& relativePath, int classID, PPtr<MonoScript> script,
                             const std::string& propertyName, AnimationCurveTpl<float>* out)
{
    const char* name = propertyName.c_str();
    if (classID == 4 && BeginsWith(name, "m_LocalRotation"))
        return GetTransformComponent(m_RotationCurves, relativePath, propertyName, out);
    if (classID == 4 && BeginsWith(name, "m_LocalPosition"))
        return GetTransformComponent(m_PositionCurves, relativePath, propertyName, out);
    if (classID == 4 && BeginsWith(name, "m_LocalScale"))
        return GetTransformComponent(m_ScaleCurves, relativePath, propertyName, out);
    FloatCurves::iterator found = FindFloatCurve(m_FloatCurves, relativePath, classID, script, propertyName);
    if (found == m_FloatCurves.end())
        return false;
    *out = found->curve;
    return true;
}

// Appends without checking for the same path and without calling ClipWasModified, as do the three
// methods below. This suits adding many curves in a row, but the caller has to announce the change
// afterwards.
void AnimationClip::AddRotationCurve(const AnimationCurveTpl<Quaternionf>& curve, const std::string& path)
{
    m_RotationCurves.push_back(QuaternionCurve());
    m_RotationCurves.back().curve = curve;
    m_RotationCurves.back().path = path;
}

void AnimationClip::AddPositionCurve(const AnimationCurveTpl<Vector3f>& curve, const std::string& path)
{
    m_PositionCurves.push_back(Vector3Curve());
    m_PositionCurves.back().curve = curve;
    m_PositionCurves.back().path = path;
}

void AnimationClip::AddScaleCurve(const AnimationCurveTpl<Vector3f>& curve, const std::string& path)
{
    m_ScaleCurves.push_back(Vector3Curve());
    m_ScaleCurves.back().curve = curve;
    m_ScaleCurves.back().path = path;
}

void AnimationClip::AddFloatCurve(const AnimationCurveTpl<float>& curve, const std::string& path, int classID,
                                  const std::string& attribute)
{
    // The record's script reference is left at its default, as this method takes none. SetCurve is
    // the way to add a curve for a script's field.
    m_FloatCurves.push_back(FloatCurve());
    FloatCurve& record = m_FloatCurves.back();
    record.curve = curve;
    record.path = path;
    record.classID = classID;
    record.attribute = attribute;
}

// A quaternion and its negation are the same rotation, but blending between opposite signs takes
// the long way round, hence the pass over each curve. The callback is called directly instead of
// through ClipWasModified, so the cached range and the packed data stay as they are and object
// users are not notified.
void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& record : m_RotationCurves)
        EnsureQuaternionContinuityAndRecalculateSlope(record.curve);
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(this, m_AnimationStates);
}
