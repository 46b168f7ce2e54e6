/*
 * Plays legacy clips on a game object by blending weighted states into its transforms and other
 * bound properties. States are built lazily from the clip list on first lookup; play, fade and
 * queue calls then change their enabled flags, weights and times, and structural changes leave
 * bits in m_DirtyMask. UpdateAnimation advances the states, starts queued ones and hands over to
 * SampleInternal, which validates the bindings, rebinds or re-sorts as the dirty bits ask, blends,
 * and finally notifies the transforms. Curves are matched by index: entry b of m_BoundCurves
 * belongs to entry b of a state's curve array, so both have to be rebuilt together. The component
 * owns its states, while the queue and the active-state array hold plain pointers into the same
 * set, which is why states are removed through DestroyState.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipUtility.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/DestroyedObjectCount.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace
{
// Takes the name twice, once for each %s.
const char* kAnimationNotFoundError =
    "The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip "
    "with the name '%s' or call this function only for existing animations.";
const char* kWrongStateError =
    "The animation state %s could not be played because it is not attached to the animation component!\nYou have "
    "to provide an animation state that is attached to the same animation component.";
// A weight at or below this counts as no contribution. The same bound guards the divisions by a
// weight sum in WeighIncluded and SyncLayerTime.
const float kSampleThreshold = 0.0001f;

// Falls back to 0 when there is no time manager, so states can still be initialised then.
double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Sort order of the states: higher layers first, and within a layer names in descending order.
// WeighIncluded depends on states of one layer being adjacent and on high layers coming first.
// Equal layer and name compare false both ways, as std::sort requires.
bool GreaterLayer(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return a->GetName().compare(b->GetName()) > 0;
}

// Decides whether a state takes part in sampling: it needs a clip, the enabled flag and a weight
// above the threshold. A state that is enabled but faded to 0 still advances in time without being
// sampled.
bool Samples(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kSampleThreshold;
}

// Weighted sums of quaternions are not of unit length, so they pass through here before being
// written to a transform.
inline void NormalizeRotation(Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < Vector3f::epsilon)
    {
        // Contributions that cancel out leave no direction to normalise; the identity rotation
        // avoids dividing by a length near zero.
        q = Quaternionf(0, 0, 0, 1);
        return;
    }
    const float inverse = 1.0f / length;
    q = Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

typedef AnimationCurveTpl<Vector3f> Vector3Curve;
typedef AnimationCurveTpl<Quaternionf> QuaternionCurve;
typedef AnimationCurveTpl<float> FloatCurve;

// Layer priority and normalisation over the included states (weight left 0 for the others).
void WeighIncluded(AnimationState* const* states, int count, const bool* included, float* weights)
{
    // Share of influence that the layers handled so far have left for the lower ones. It starts at
    // 1 and reaches 0 once a layer's weights sum to 1 or more.
    float remaining = 1.0f;
    int groupStart = 0;
    float total = 0;
    // Walks runs of equal layer. With a state of weight 0.25 on layer 1 and one of weight 1 on
    // layer 0, the upper gets 0.25, remaining drops to 0.75 and the lower gets 0.75.
    while (groupStart < count)
    {
        int groupEnd = groupStart + 1;
        while (groupEnd < count && states[groupEnd]->GetLayer() == states[groupStart]->GetLayer())
            ++groupEnd;
        float sum = 0;
        for (int i = groupStart; i < groupEnd; ++i)
            if (included[i])
                sum += states[i]->GetWeight();
        // A sum above 1 is scaled down to fit, a sum below 1 is not scaled up here: two states of
        // weight 1 in the first layer get 0.5 each, while a single 0.3 stays 0.3 and leaves 0.7 to
        // the layers below.
        const float factor = remaining / std::max(sum, 1.0f);
        remaining = std::max(remaining - sum * remaining, 0.0f);
        for (int i = groupStart; i < groupEnd; ++i)
        {
            weights[i] = included[i] ? states[i]->GetWeight() * factor : 0.0f;
            total += weights[i];
        }
        groupStart = groupEnd;
    }
    // Makes the result sum to 1, so a lone state of weight 0.3 ends at full influence instead of
    // pulling the value towards zero. When next to nothing contributes, the weights become 0.
    const float scale = total > kSampleThreshold ? 1.0f / total : 0.0f;
    for (int i = 0; i < count; ++i)
        weights[i] *= scale;
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(Animation, "Animation", true)

void RegisterClass_Animation()
{
    RegisterInitializeClassCallback(Animation::GetClassIDStatic(), Animation::RegisterClass, Animation::InitializeClass,
                                    nullptr, Animation::CleanupClass);
}

void Animation::InitializeClass()
{
    AnimationState::InitializeClass();
    AnimationManager::InitializeClass();
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    AnimationState::CleanupClass();
    AnimationManager::CleanupClass();
}

// No states are created here; m_AnimationStates stays empty until BuildAnimationStates runs. The
// validated count starts at the largest value so that it does not pass for a count already
// checked.
Animation::Animation(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_WrapMode(0)
    , m_PlayAutomatically(true)
    , m_AnimatePhysics(false)
    , m_CullingType(kCulling_AlwaysAnimate)
    , m_Visible(false)
    , m_TransformChangedMask(0)
    , m_ActiveAnimationStates()
    , m_ActiveStateCount(0)
    , m_DirtyMask(0)
    , m_ValidatedDestroyedCount(~0u)
    , m_ManagerNode(this)
{
}

// Leaves the manager's list first, so that the list no longer refers to an object being taken
// apart. Deleting the states also covers queued clones, because the queue merely points at entries
// of m_AnimationStates.
Animation::~Animation()
{
    m_ManagerNode.RemoveFromList();
    ClearContainedRenderers();
    for (AnimationState* state : m_AnimationStates)
        delete state;
    m_AnimationStates.clear();
    CleanupBoundCurves();
}

// The order of the calls is the layout of the serialized data, so a field cannot be moved or
// inserted without a version step.
template <class TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Data of version 2 or lower stored a single flag in place of the culling type; it is
    // converted to the matching type here.
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        bool onlyIfVisible = false;
        transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        m_CullingType = onlyIfVisible ? kCulling_BasedOnRenderers : kCulling_AlwaysAnimate;
    }
    transfer.Transfer(m_Animation, "m_Animation", 2048);
    transfer.Transfer(m_Animations, "m_Animations", 2048);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 2048);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // The bools before this take less than a full word, so the stream is padded before the integer
    // that follows.
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    // Bounds-based culling is done by the renderers here.
    if (transfer.IsReading() && (m_CullingType == kCulling_BasedOnClipBounds || m_CullingType == kCulling_BasedOnUserBounds))
        m_CullingType = kCulling_BasedOnRenderers;
}

#define ORVEX_ANIMATION_REDIRECT(TransferType)                                                               \
    void Animation::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_ANIMATION_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_ANIMATION_REDIRECT(StreamedBinaryRead<false>)
ORVEX_ANIMATION_REDIRECT(StreamedBinaryRead<true>)
ORVEX_ANIMATION_REDIRECT(SafeBinaryRead)
ORVEX_ANIMATION_REDIRECT(ProxyTransfer)
ORVEX_ANIMATION_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_ANIMATION_REDIRECT

void Animation::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    // Clip references are the object pointers this class serializes itself, so a remapping pass
    // can skip the plain values.
    Super::VirtualRedirectTransfer(transfer);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
}

// Settles renderer culling before autoplay, so registration with the manager already follows the
// loaded culling type. Without states the visibility check is left to BuildAnimationStates, which
// Play reaches through GetState.
void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ClearContainedRenderers();
    if (m_CullingType == kCulling_BasedOnRenderers && !m_AnimationStates.empty())
        CheckRendererVisibleState();
    Orvex::GameObject* go = GetGameObjectPtr();
    // Autoplay needs at least one of bits 0, 2 and 3 in the awake mode, an active game object and
    // a running world; other kinds of awake leave playback as it is.
    if (m_PlayAutomatically && (mode & 0xd) != 0 && go != nullptr && go->IsActive() && IsWorldPlaying())
        Play(kStopAll);
}

void Animation::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Stop();
    m_Queue.clear();
    CleanupBoundCurves();
    // The bindings were just dropped, and without this bit SampleInternal would find m_BoundCurves
    // empty and return without writing anything after a reactivation.
    m_DirtyMask |= AnimationState::kRebindDirtyMask;
}

void Animation::MainThreadCleanup()
{
    m_ManagerNode.RemoveFromList();
    Super::MainThreadCleanup();
}

// Re-evaluates the registration from scratch: the node is unlinked first and linked again only if
// the conditions hold. Calling it after a change therefore serves to unregister as well, for
// example when the renderers become invisible.
void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerPtr();
    Orvex::GameObject* go = GetGameObjectPtr();
    if (manager == nullptr || !IsWorldPlaying() || !GetEnabled() || go == nullptr || !go->IsActive())
        return;
    // Without states there is nothing to advance. BuildAnimationStates calls this method again
    // once it has created them.
    if (!(m_Visible || m_CullingType == kCulling_AlwaysAnimate) || m_AnimationStates.empty())
        return;
    manager->Add(*this);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

// Filter through which clips pass before they get a state. A null clip is dropped silently, a clip
// not marked legacy is dropped with a warning that names it.
AnimationClip* Animation::GetClipLegacyWarning(AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    if (!clip->IsLegacy())
    {
        Orvex::GameObject* go = GetGameObjectPtr();
        DebugStringToFile(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                                 clip->GetName(), go != nullptr ? go->GetName() : ""),
                          0, __FILE__, __LINE__, kLogModeWarning, clip->GetInstanceID());
        return nullptr;
    }
    return clip;
}

// Creates one state per usable clip and does nothing once states exist, so lookups can call it
// freely. If no listed clip was usable the list stays empty, and the next lookup tries again.
void Animation::BuildAnimationStates()
{
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    const double now = CurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = GetClipLegacyWarning(reference);
        if (clip == nullptr)
            continue;
        AnimationState* state = new AnimationState();
        // A clip's own wrap mode wins; 0 means it has none and the component's mode applies.
        state->Init(clip->GetName(), clip, now, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
        m_AnimationStates.push_back(state);
    }
    if (m_CullingType == kCulling_BasedOnRenderers)
        CheckRendererVisibleState();
    // New states have no curve arrays yet, so the next sampling has to bind before it blends.
    m_DirtyMask |= AnimationState::kRebindDirtyMask;
    AddToManager();
}

// Compares addresses without following the pointer, which lets UpdateAnimation ask about a state
// that may have been deleted in the meantime.
bool Animation::HasState(AnimationState* state) const
{
    return std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state) != m_AnimationStates.end();
}

// Compares the full name. Queued clones carry a suffix, so the plain name leads to the original
// state.
AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

// Turns a pointer that does not belong to this component into null and returns its own states
// unchanged.
AnimationState* Animation::GetState(AnimationState* state)
{
    BuildAnimationStates();
    return HasState(state) ? state : nullptr;
}

// Plays the default clip. The clip must also be in the list of attached clips, because the state
// is looked up by clip and not created here; otherwise a message is logged and the result is
// false.
bool Animation::Play(int mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    AnimationState* state = GetState(clip);
    if (state == nullptr)
    {
        DebugStringToFile("Default clip could not be found in attached animations list.", 0, __FILE__, __LINE__,
                          kLogModeLog, GetInstanceID());
        return false;
    }
    // Queue mode appends a clone without a fade; other modes go through CrossFade with length 0,
    // which switches at once.
    if (mode == kQueuePlayMode)
        QueueCrossFade(*state, 0, 0, 0);
    else
        CrossFade(*state, 0, mode, true);
    return true;
}

bool Animation::Play(const std::string& name, int mode)
{
    if (mode == kQueuePlayMode)
        QueueCrossFade(name, 0, 0, 0);
    else
        CrossFade(name, 0, mode);
    return true;
}

bool Animation::Play(AnimationState& state, int mode)
{
    if (mode == kQueuePlayMode)
        QueueCrossFade(state, 0, 0, 0);
    else
        CrossFade(state, 0, mode, true);
    return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        DebugStringToFile(Format(kAnimationNotFoundError, name.c_str(), name.c_str()), 0, __FILE__, __LINE__,
                          kLogModeError, GetInstanceID());
        return;
    }
    CrossFade(*state, fadeLength, mode, true);
}

// Raises the target to weight 1 and takes the other affected states to 0. The layers affected are
// the target's own, or the whole list when the mode has the kStopAll bit. UpdateQueuedAnimations
// passes clearQueue as false so that starting one entry does not throw away those waiting behind
// it.
void Animation::CrossFade(AnimationState& target, float fadeLength, int mode, bool clearQueue)
{
    // Fades of a millisecond or less count as a switch: weights are set directly and the other
    // states are stopped, with no transition over time.
    const bool immediate = fadeLength <= 0.001f;
    const bool allLayers = (mode & kStopAll) != 0;
    bool found = false;
    for (AnimationState* state : m_AnimationStates)
    {
        // The target passes this test by its own layer, so found stays false only when it is not
        // in this component's list.
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            found = true;
            state->SetEnabled(true);
            if (immediate)
                state->SetWeightTargetImmediate(1, false);
            else
                state->SetWeightTarget(1, fadeLength, false);
            state->SetupFadeout(fadeLength);
        }
        else if (immediate)
        {
            state->Stop();
            state->SetWeight(0);
        }
        else
            state->SetWeightTarget(0, fadeLength, true);
    }
    // A new play request replaces what was waiting on the same layers. The dropped clones were
    // made just for the queue, so they are stopped and marked for cleanup before their entry goes.
    if (clearQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (allLayers || queued->GetLayer() == target.GetLayer())
            {
                queued->Stop();
                queued->ForceAutoCleanup();
                // The erase moves the next entry into slot i, so the index stays put.
                m_Queue.erase(m_Queue.begin() + (long)i);
            }
            else
                ++i;
        }
    }
    if (!found)
        DebugStringToFile(Format(kWrongStateError, target.GetName().c_str()), 0, __FILE__, __LINE__, kLogModeError,
                          GetInstanceID());
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        DebugStringToFile(Format(kAnimationNotFoundError, name.c_str(), name.c_str()), 0, __FILE__, __LINE__,
                          kLogModeError, GetInstanceID());
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

// Changes the weight of one state and leaves the others alone, unlike CrossFade. Ownership is
// checked first because the state may come from another component.
void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!HasState(&state))
    {
        DebugStringToFile(Format(kWrongStateError, state.GetName().c_str()), 0, __FILE__, __LINE__, kLogModeError,
                          GetInstanceID());
        return;
    }
    state.SetEnabled(true);
    state.SetWeightTarget(targetWeight, fadeLength, false);
    state.SetupFadeout(fadeLength);
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        DebugStringToFile(Format(kAnimationNotFoundError, name.c_str(), name.c_str()), 0, __FILE__, __LINE__,
                          kLogModeError, GetInstanceID());
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, playMode);
}

// Works on a clone, so a clip can be queued behind itself while the original keeps its own time
// and weight. The clone belongs to this component and is marked for automatic cleanup, so a caller
// must not delete it or count on it after it has finished.
AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    AnimationState* clone = CloneAnimation(&state);
    if (clone == nullptr)
    {
        DebugStringToFile(Format(kWrongStateError, state.GetName().c_str()), 0, __FILE__, __LINE__, kLogModeError,
                          GetInstanceID());
        return nullptr;
    }
    clone->SetAutoCleanup();
    // A non-zero queueMode starts the clone right away. With 0 the clone waits in m_Queue until
    // UpdateQueuedAnimations finds that the playing states have little enough time left.
    if (queueMode != 0)
        CrossFade(*clone, fadeLength, playMode, true);
    else
        m_Queue.push_back(QueuedAnimation{playMode, fadeLength, clone});
    return clone;
}

// Creates a second state on the same clip without a rebind. The suffix keeps lookups by name on
// the original, and the parent name lets Stop and IsPlaying find the clone under the original's
// name.
AnimationState* Animation::CloneAnimation(AnimationState* source)
{
    BuildAnimationStates();
    if (source == nullptr || !HasState(source))
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(source->GetName() + " - Queued Clone", source->GetClip(), CurrentTime(), source->GetWrapMode(), true);
    clone->SetParentName(source->GetName());
    clone->SetLayer(source->GetLayer());
    // Takes over the curves already bound for the source. Both states use the same clip and the
    // same indices into m_BoundCurves, so these fit as they are.
    clone->SetClonedCurves(*source);
    // UpdateAnimation merges each state's dirty bits into the component's. Clearing the ones
    // raised by the setup above avoids a full rebind for a clone whose curves are in place; a
    // re-sort is enough, since the clone was appended at the end.
    clone->ClearDirtyMask();
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= AnimationState::kLayersDirtyMask;
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_Queue.clear();
}

void Animation::Stop(AnimationState& state)
{
    state.Stop();
}

// Stops the named state and its clones, then drops waiting entries queued from it. It walks the
// list directly instead of using GetState, so it does not create states just to stop them.
void Animation::Stop(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name || (state->IsClone() && state->GetParentName() == name))
            state->Stop();
    for (size_t i = 0; i < m_Queue.size();)
        if (m_Queue[i].state->GetParentName() == name)
            m_Queue.erase(m_Queue.begin() + (long)i);
        else
            ++i;
}

void Animation::Rewind()
{
    for (AnimationState* state : m_AnimationStates)
        state->SetTime(0);
}

void Animation::Rewind(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
        {
            state->SetTime(0);
            return;
        }
}

bool Animation::IsPlaying()
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled())
            return true;
    return false;
}

// Also true while a queued clone of the named state plays. GetState may build the states here,
// which is harmless for the clone search that follows.
bool Animation::IsPlaying(const std::string& name)
{
    AnimationState* named = GetState(name);
    if (named != nullptr && named->GetEnabled())
        return true;
    for (AnimationState* state : m_AnimationStates)
        if (state->IsClone() && state->GetParentName() == name && state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlayingLayer(int layer)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled() && state->GetLayer() == layer)
            return true;
    return false;
}

// Applies to existing states even where their clip has a wrap mode of its own. States created
// later again prefer the clip's mode.
void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_AnimationStates)
        state->SetWrapMode(mode);
}

void Animation::SetClip(AnimationClip* clip)
{
    m_Animation = clip;
}

AnimationClip* Animation::GetClip() const
{
    return m_Animation;
}

void Animation::SetClips(const std::vector<PPtr<AnimationClip>>& clips)
{
    m_Animations = clips;
}

// Searches the serialized list and not the states, so it works before any state has been built and
// leaves them unbuilt.
AnimationClip* Animation::GetClipWithNameSerialized(const std::string& name) const
{
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip != nullptr && name == clip->GetName())
            return clip;
    }
    return nullptr;
}

void Animation::AddClip(AnimationClip& clip)
{
    // INT_MIN and INT_MAX stand for the whole clip without trimming.
    AddClip(clip, clip.GetName(), INT_MIN, INT_MAX, false);
}

// Attaches source itself when neither name nor range changes; otherwise a copy is made, so the
// caller's clip keeps its name and curves. An entry of the same name is replaced in place.
void Animation::AddClip(AnimationClip& source, const std::string& newName, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    if (GetClipLegacyWarning(&source) == nullptr)
        return;
    const bool whole = firstFrame == INT_MIN && lastFrame == INT_MAX && !addLoopFrame;
    AnimationClip* clip = &source;
    if (!whole || newName != source.GetName())
    {
        clip = static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        CopySerialized(source, *clip);
        clip->SetName(newName.c_str());
        if (!whole)
        {
            // CopySerialized brought the full curves along. They are removed before ClipAnimation
            // fills in the requested range.
            clip->ClearCurves();
            const float rate = source.GetSampleRate();
            // Frames become seconds through the sample rate: at 30 frames per second, frames 15 to
            // 45 give 0.5 to 1.5 seconds.
            ClipAnimation(source, *clip, firstFrame / rate, lastFrame / rate, addLoopFrame);
        }
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* listed = reference;
        if (listed != nullptr && newName == listed->GetName())
        {
            reference = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));
    // If the states exist already, the new clip needs one now, as BuildAnimationStates will not
    // run again. While there are none, the updated clip list is enough.
    if (!m_AnimationStates.empty())
    {
        m_DirtyMask |= AnimationState::kRebindDirtyMask;
        for (size_t i = 0; i < m_AnimationStates.size(); ++i)
            if (m_AnimationStates[i]->GetName() == newName)
            {
                // Two states of the same name would make lookups ambiguous, so the old one goes
                // before its replacement is added. The break matters because the erase has shifted
                // the list.
                DestroyState(i);
                break;
            }
        AnimationState* state = new AnimationState();
        state->Init(newName, clip, CurrentTime(), clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
        m_AnimationStates.push_back(state);
    }
}

// Compares instance IDs, so the references need not be resolved. Clones use the same clip and are
// destroyed along with the original state.
void Animation::RemoveClip(AnimationClip& clip)
{
    bool removed = false;
    // Runs backwards so that an erase does not shift entries still to be visited; duplicates of
    // the clip are removed too.
    for (size_t i = m_Animations.size(); i-- > 0;)
        if (m_Animations[i].GetInstanceID() == clip.GetInstanceID())
        {
            m_Animations.erase(m_Animations.begin() + (long)i);
            removed = true;
        }
    if (!removed)
        return;
    for (size_t i = 0; i < m_AnimationStates.size();)
        if (m_AnimationStates[i]->GetClip() == &clip)
            DestroyState(i);
        else
            ++i;
    m_DirtyMask |= AnimationState::kRebindDirtyMask;
}

void Animation::RemoveClip(const std::string& name)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* clip = m_Animations[i];
        if (clip != nullptr && name == clip->GetName())
        {
            m_Animations.erase(m_Animations.begin() + (long)i);
            removed = true;
        }
    }
    if (!removed)
        return;
    for (size_t i = 0; i < m_AnimationStates.size();)
        if (m_AnimationStates[i]->GetName() == name)
            DestroyState(i);
        else
            ++i;
    m_DirtyMask |= AnimationState::kRebindDirtyMask;
}

// Single place where a state leaves the component outside the destructor. It removes the entry at
// index, so callers looping over the list must look at the same index again.
void Animation::DestroyState(size_t index)
{
    AnimationState* state = m_AnimationStates[index];
    // Queue entries hold plain pointers, so those to this state must go before it is deleted.
    for (size_t i = 0; i < m_Queue.size();)
        if (m_Queue[i].state == state)
            m_Queue.erase(m_Queue.begin() + (long)i);
        else
            ++i;
    delete state;
    m_AnimationStates.erase(m_AnimationStates.begin() + (long)index);
    m_DirtyMask |= AnimationState::kLayersDirtyMask;
    // The active array may still hold the deleted address. With a count of 0 RebuildBoundStateMask
    // sees a difference as soon as one state samples, even if a new state was allocated at the
    // same address.
    m_ActiveStateCount = 0;
}

void Animation::SetAnimatePhysics(bool value)
{
    m_AnimatePhysics = value;
    // Registers again so that the manager's Add sees the new flag; an unregistered component picks
    // it up whenever it is next added.
    if (m_ManagerNode.IsInList())
        AddToManager();
}

// Undoes what the old type had set up before setting up the new one. The two bounds-based types
// are mapped to renderer culling, just as Transfer does on reading.
void Animation::SetCullingType(int type)
{
    if (m_CullingType == kCulling_AlwaysAnimate)
        RemoveFromManager();
    else if (m_CullingType == kCulling_BasedOnRenderers)
        ClearContainedRenderers();
    m_CullingType = (type == kCulling_BasedOnClipBounds || type == kCulling_BasedOnUserBounds) ? kCulling_BasedOnRenderers : type;
    if (m_CullingType == kCulling_AlwaysAnimate)
    {
        if (!m_ManagerNode.IsInList())
            AddToManager();
    }
    else if (m_CullingType == kCulling_BasedOnRenderers && !m_AnimationStates.empty())
        CheckRendererVisibleState();
}

// AddToManager uses the new flag both ways: visible can register the component, invisible
// unregisters it unless it animates regardless of culling.
void Animation::SetVisibleRenderers(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasRegistered = m_ManagerNode.IsInList();
    AddToManager();
    // On the change from unregistered to registered the pose may be long out of date, so it is
    // updated at once instead of waiting for the manager's next round.
    if (!wasRegistered && m_ManagerNode.IsInList())
        UpdateAnimation(CurrentTime());
}

void Animation::ClearContainedRenderers()
{
    m_ContainedRenderers.clear();
}

void Animation::RecomputeContainedRenderers()
{
    m_ContainedRenderers.clear();
}

void Animation::CheckRendererVisibleState()
{
    RecomputeContainedRenderers();
    if (!IsWorldPlaying())
        return;
    const bool wasRegistered = m_ManagerNode.IsInList();
    AddToManager();
    if (!wasRegistered && m_ManagerNode.IsInList())
        UpdateAnimation(CurrentTime());
}

// Static entry point for renderer events, with the component passed as untyped data. Kind 0
// reports visibility, kind 1 asks for a new check, and other values are ignored.
void Animation::AnimationVisibilityCallback(void* animation, void*, int eventKind)
{
    Animation& self = *static_cast<Animation*>(animation);
    if (eventKind == 0)
        self.SetVisibleRenderers(true);
    else if (eventKind == 1)
        self.CheckRendererVisibleState();
}

// Keeps m_SyncLayers sorted and free of duplicates, so a layer is synchronised once per update
// however often it was requested.
void Animation::SyncLayer(int layer)
{
    std::vector<int>::iterator it = std::lower_bound(m_SyncLayers.begin(), m_SyncLayers.end(), layer);
    if (it == m_SyncLayers.end() || *it != layer)
        m_SyncLayers.insert(it, layer);
}

// Brings the enabled states of a layer to a common phase. Times and speeds are averaged as
// fractions of the clip length, weighted by state weight. Take lengths of 2 and 1 seconds, times
// 1.0 and 0.25 and equal weights: the phases 0.5 and 0.25 average to 0.375, so the times become
// 0.75 and 0.375.
void Animation::SyncLayerTime(int layer)
{
    float weightSum = 0, timeSum = 0, speedSum = 0;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float w = std::max(state->GetWeight(), 0.0f);
        const float length = state->GetLength();
        weightSum += w;
        timeSum += (float)(state->GetTime() / length) * w;
        speedSum += state->GetSpeed() / length * w;
    }
    // Without noticeable weight there is no meaningful average, and the divisions below would be
    // by nearly zero.
    if (weightSum <= kSampleThreshold)
        return;
    const float time = timeSum / weightSum;
    const float speed = speedSum / weightSum;
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled() && state->GetLayer() == layer)
        {
            // The shared speed is in clip lengths per second and is scaled back for each state, so
            // that a long and a short clip finish a cycle together.
            state->SetSyncedSpeed(speed * state->GetLength());
            state->SetTime(time * state->GetLength());
        }
}

// One step of playback: synchronise layers, advance the states, start queued ones, then sample
// once for everything. Synchronising comes first so that the states advance from matching phases.
void Animation::UpdateAnimation(double time)
{
    for (int layer : std::vector<int>(m_SyncLayers))
        SyncLayerTime(layer);
    // Event handlers may add states while this walk runs: the list of stopped ones grows with them.
    std::vector<AnimationState*> stopped;
    bool sampleNeeded = false;
    Orvex::Component& self = *this;
    // Walks by index because event handlers run inside UpdateAnimationState and may add or destroy
    // states, which would invalidate iterators.
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->GetEnabled() && state->UpdateAnimationState(time, self) && !state->IsDestroyPending())
            stopped.push_back(state);
        // If a handler changed the list so that this slot holds something else, the pointer may be
        // dead. It is not touched again, and the same index is examined anew.
        if (i >= m_AnimationStates.size() || m_AnimationStates[i] != state)
            continue;
        if (Samples(*state))
            sampleNeeded = true;
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
        if (state->IsDestroyPending())
        {
            // A state about to be deleted must not stay among those that get a last sample.
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            DestroyState(i);
            continue;
        }
        ++i;
    }
    // Runs after the states have advanced, so the time left is that of this step, and before
    // sampling, so a started entry shows in the same update.
    UpdateQueuedAnimations(sampleNeeded);
    // Stopped states that were deleted since by a handler are no longer sampled.
    stopped.erase(std::remove_if(stopped.begin(), stopped.end(), [this](AnimationState* s) { return !HasState(s); }),
                  stopped.end());
    if (!stopped.empty())
    {
        // States that stopped in this step get one more sample between the setup and cleanup
        // calls. A single SampleInternal serves them and the states still playing.
        for (AnimationState* state : stopped)
            state->SetupUnstoppedState();
        SampleInternal();
        for (AnimationState* state : stopped)
            state->CleanupUnstoppedState();
    }
    else if (sampleNeeded)
        SampleInternal();
}

// Starts queued entries once what is playing has no more time left than the entry's fade needs.
// With 0.2 seconds left a fade of 0.3 starts, with 0.5 left it waits. If nothing relevant plays,
// the remaining time is 0 and the entry starts at once.
void Animation::UpdateQueuedAnimations(bool& sampleNeeded)
{
    for (size_t i = 0; i < m_Queue.size();)
    {
        // A copy, because the entry is erased before its values are used for the fade.
        const QueuedAnimation record = m_Queue[i];
        float remaining = 0;
        for (AnimationState* state : m_AnimationStates)
        {
            // Entries queued with kStopAll wait for the enabled states of the whole list, others
            // just for those on their own layer.
            if (!state->GetEnabled() || (record.mode != kStopAll && state->GetLayer() != record.state->GetLayer()))
                continue;
            // Wrap modes other than 0 and 1 are treated as having no end, so an entry waiting on
            // such a state stays queued until that state is disabled.
            const float left = (state->GetWrapMode() == 0 || state->GetWrapMode() == 1)
                                   ? state->GetRange().second - (float)state->GetTime()
                                   : std::numeric_limits<float>::infinity();
            remaining = std::max(remaining, left);
        }
        if (record.fadeTime >= remaining)
        {
            m_Queue.erase(m_Queue.begin() + (long)i);
            // Enables the state immediately, so it counts as playing for the entries behind it;
            // that makes entries on one layer follow each other instead of starting together.
            CrossFade(*record.state, record.fadeTime, record.mode, false);
            // The walk in UpdateAnimation came before this start and could not count the state.
            sampleNeeded = true;
        }
        else
            ++i;
    }
}

// Applies the current times and weights without advancing them. Dirty bits are collected here as
// in UpdateAnimation, so changes made since the last update are bound before blending.
void Animation::Sample()
{
    bool any = false;
    for (AnimationState* state : m_AnimationStates)
    {
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
        any = any || Samples(*state);
    }
    if (any)
        SampleInternal();
}

// Evaluates the default clip directly on the game object at the given time, without touching
// states, weights or the queue.
bool Animation::SampleDefaultClip(float time)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    SampleAnimation(GetGameObject(), *clip, time, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode);
    return true;
}

// Drops the bindings without requesting new ones. Callers that expect to sample again set the
// rebind bit themselves.
void Animation::CleanupBoundCurves()
{
    m_BoundCurves.clear();
    m_AffectedRootTransforms.clear();
    m_ActiveStateCount = 0;
}

// Bound curves keep raw pointers to their targets, so this has to run before a blend writes
// through them. The comparison with the global destruction count makes the usual case a single
// test.
void Animation::ValidateBoundCurves()
{
    // Targets can only have gone when some object was destroyed since the last check.
    const UInt32 destroyed = GetDestroyedObjectCount();
    if (destroyed == m_ValidatedDestroyedCount)
        return;
    // Curves of one target come in runs per kind: each of the last few targets is looked up once.
    const int kRecent = 8;
    int recent[kRecent] = {};
    int recentCount = 0;
    for (const BoundCurveDeprecated& bound : m_BoundCurves)
    {
        // Curves with bindType 0 are skipped by the blending too, so there is no target to check.
        if (bound.bindType == 0)
            continue;
        if (std::find(recent, recent + recentCount, bound.targetInstanceID) != recent + recentCount)
            continue;
        recent[recentCount < kRecent ? recentCount++ : bound.targetInstanceID % kRecent] = bound.targetInstanceID;
        // The target is looked up by ID and just compared with the stored pointer, which may no
        // longer be followed. One mismatch discards the whole binding, and SampleInternal rebinds
        // right after.
        if (Object::IDToPointer(bound.targetInstanceID) != bound.targetObject)
        {
            CleanupBoundCurves();
            m_DirtyMask |= AnimationState::kRebindDirtyMask;
            return;
        }
    }
    // Recorded only after the full walk found its targets alive. The early exit above leaves the
    // old count, so the fresh bindings get checked at the next sampling.
    m_ValidatedDestroyedCount = destroyed;
}

// Rebuilds the link between clips and scene in two passes. The first collects the curve IDs of the
// states' clips in one lookup, which the binder turns into m_BoundCurves; the second stores each
// state's curve pointers under the indices of that lookup. Clips that animate the same property
// thus meet at one index, where they are blended.
void Animation::RebuildStateForEverything()
{
    CurveIDLookup lookup;
    Transform* root = GetGameObject().QueryComponentTransform();
    // One pass per kind, in the order the lookup and the states' curve arrays share.
    auto visitCurves = [](AnimationClip& clip, auto visit) {
        for (AnimationClip::QuaternionCurve& c : clip.GetRotationCurves())
            visit(c.path, 4, nullptr, "m_LocalRotation", c.hash, (void*)&c.curve, c.curve.GetKeyCount());
        for (AnimationClip::Vector3Curve& c : clip.GetPositionCurves())
            visit(c.path, 4, nullptr, "m_LocalPosition", c.hash, (void*)&c.curve, c.curve.GetKeyCount());
        for (AnimationClip::Vector3Curve& c : clip.GetScaleCurves())
            visit(c.path, 4, nullptr, "m_LocalScale", c.hash, (void*)&c.curve, c.curve.GetKeyCount());
        for (AnimationClip::FloatCurve& c : clip.GetFloatCurves())
            visit(c.path, c.classID, (MonoScript*)c.script, c.attribute.c_str(), c.hash, (void*)&c.curve,
                  c.curve.GetKeyCount());
    };
    if (root != nullptr)
    {
        for (AnimationState* state : m_AnimationStates)
            if (AnimationClip* clip = state->GetClip())
                visitCurves(*clip, [&](const std::string& path, int classID, MonoScript* script, const char* attribute,
                                       UInt32& hash, void*, int) {
                    CurveID id(path.c_str(), classID, script, attribute, hash);
                    // 0 marks a hash not calculated yet. It is written back into the clip's curve,
                    // so later rebinds and the second pass reuse it.
                    if (hash == 0)
                    {
                        id.CalculateHash();
                        hash = id.hash;
                    }
                    lookup.Insert(id);
                });
        GetAnimationBinder().BindCurves(lookup, *root, m_BoundCurves, m_AffectedRootTransforms, m_TransformChangedMask);
    }
    else
        CleanupBoundCurves();
    for (AnimationState* state : m_AnimationStates)
    {
        // Sized by the lookup, including for states without a clip, so that a bound curve index
        // fits the array of any state.
        state->AllocateCurves((int)lookup.size());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr || root == nullptr)
            continue;
        visitCurves(*clip, [&](const std::string& path, int classID, MonoScript* script, const char* attribute,
                               UInt32& hash, void* curve, int keys) {
            // A curve without keys gets no entry, so the state does not count as driving that
            // property.
            if (keys == 0)
                return;
            const int index = lookup.Find(CurveID(path.c_str(), classID, script, attribute, hash));
            if (index < 0)
                return;
            const BoundCurveDeprecated& bound = m_BoundCurves[(size_t)index];
            const int kind = bound.GetKind();
            // Mixing restrictions apply to transform curves; other curves are taken regardless.
            // The range test needs position, rotation and scale to be adjacent enumerators.
            if (kind >= kLegacyBindTransformPosition && kind <= kLegacyBindTransformScale &&
                !state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                return;
            state->GetCurves()[index] = curve;
        });
    }
    // The new bound curves have no valid state masks yet. A count of 0 makes RebuildBoundStateMask
    // fill them in before the optimised path runs.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~AnimationState::kRebindDirtyMask;
}

// Restores the order that WeighIncluded needs. Bit k of a curve's mask stands for the k-th active
// state, so a new order also makes the masks stale, hence the count of 0.
void Animation::SortAnimationStates()
{
    std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), GreaterLayer);
    m_DirtyMask &= ~AnimationState::kLayersDirtyMask;
    m_ActiveStateCount = 0;
}

// Chooses the blending path. It gathers the sampling states with blend mode 0 in list order and
// notes per bound curve which of them drive it. It returns false when the array is full with list
// entries left over, and SampleInternal then uses BlendGeneric.
bool Animation::RebuildBoundStateMask()
{
    int count = 0;
    bool changed = false;
    size_t i = 0;
    for (; i < m_AnimationStates.size() && count < kMaxActiveStates; ++i)
    {
        AnimationState* state = m_AnimationStates[i];
        if (!Samples(*state) || state->GetBlendMode() != 0)
            continue;
        if (m_ActiveAnimationStates[count] != state)
            changed = true;
        m_ActiveAnimationStates[count++] = state;
    }
    if (count == kMaxActiveStates && i < m_AnimationStates.size())
        return false;
    // With the same states in the same order the masks from last time still hold. The count is
    // compared as well, because a list that merely got shorter shows no differing entry.
    if (!changed && count == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = count;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        int mask = 0;
        // Bit k is set when active state k has a curve here: states 0 and 2 give the mask 5. One
        // bit per state means kMaxActiveStates cannot exceed the bits of an int.
        for (int k = 0; k < count; ++k)
            if (m_ActiveAnimationStates[k]->GetCurves() != nullptr && m_ActiveAnimationStates[k]->GetCurves()[b] != nullptr)
                mask |= 1 << k;
        m_BoundCurves[b].stateMask = mask;
    }
    return true;
}

// Translates a curve's state mask into flags for WeighIncluded. A state without the curve must not
// take influence from the layers below it, so weights depend on the mask and not just on the
// states.
void Animation::CalculateWeights(AnimationState* const* states, int count, int mask, float* weights)
{
    // A mask covers at most the optimized path's states.
    bool included[kMaxActiveStates] = {};
    count = std::min(count, (int)kMaxActiveStates);
    for (int k = 0; k < count; ++k)
        included[k] = (mask >> k) & 1;
    WeighIncluded(states, count, included, weights);
}

// Counterpart of CalculateWeights for any number of states. It receives the whole list, so it has
// to leave out states that do not sample, lack the curve or have another blend mode.
void Animation::CalculateWeightsForCurve(AnimationState* const* states, int count, int curveIndex, float* weights)
{
    std::vector<char> included((size_t)count);
    for (int k = 0; k < count; ++k)
    {
        const AnimationState& s = *states[k];
        included[(size_t)k] = Samples(s) && s.GetCurves() != nullptr && s.GetCurves()[curveIndex] != nullptr &&
                              s.GetBlendMode() == 0;
    }
    WeighIncluded(states, count, reinterpret_cast<const bool*>(included.data()), weights);
}

namespace
{
// Writes one bound curve from the states with their weights; false when none contributed.
// A state contributes when include(k) holds.
template <class Include>
bool BlendCurve(BoundCurveDeprecated& bound, size_t index, AnimationState* const* states, int count,
                const float* weights, Include include, Object*& lastAwake)
{
    const int kind = bound.GetKind();
    bool any = false;
    if (kind == kLegacyBindTransformPosition || kind == kLegacyBindTransformScale)
    {
        Vector3f sum(0, 0, 0);
        for (int k = 0; k < count; ++k)
            if (include(k))
            {
                const Vector3Curve& curve = *static_cast<Vector3Curve*>(states[k]->GetCurves()[index]);
                sum += curve.EvaluateClamp(states[k]->GetWrappedTime()) * weights[k];
                any = true;
            }
        if (any)
        {
            Transform& transform = *static_cast<Transform*>(bound.targetObject);
            // Position is written straight into the target's memory, which notifies nobody;
            // SampleInternal sends the change message once after the blending.
            if (kind == kLegacyBindTransformPosition)
                *reinterpret_cast<Vector3f*>(bound.targetPtr) = sum;
            else
                transform.SetLocalScaleOnCompareWithoutNotification(sum);
        }
        return any;
    }
    if (kind == kLegacyBindTransformRotation)
    {
        Quaternionf sum(0, 0, 0, 0);
        for (int k = 0; k < count; ++k)
            if (include(k))
            {
                const QuaternionCurve& curve = *static_cast<QuaternionCurve*>(states[k]->GetCurves()[index]);
                const Quaternionf q = curve.EvaluateClamp(states[k]->GetWrappedTime());
                // q and -q are the same rotation but would cancel in a sum. Flipping those that
                // point away from the running sum prevents this: (0,0,0,1) and (0,0,0,-1) at 0.5
                // each add up to (0,0,0,1). The first one meets a zero sum and is taken as it is.
                const float w = Dot(q, sum) < 0 ? -weights[k] : weights[k];
                sum = Quaternionf(sum.x + q.x * w, sum.y + q.y * w, sum.z + q.z * w, sum.w + q.w * w);
                any = true;
            }
        if (any)
        {
            NormalizeRotation(sum);
            *reinterpret_cast<Quaternionf*>(bound.targetPtr) = sum;
        }
        return any;
    }
    float value = 0;
    for (int k = 0; k < count; ++k)
        if (include(k))
        {
            const FloatCurve& curve = *static_cast<FloatCurve*>(states[k]->GetCurves()[index]);
            value += curve.EvaluateClamp(states[k]->GetWrappedTime()) * weights[k];
            any = true;
        }
    if (!any)
        return false;
    // Objects whose fields were written behind their back are woken once per run of their curves.
    if (kind == kLegacyBindFloat || kind == kLegacyBindFloatToBool)
    {
        // Curves of one object are adjacent, so a change of target ends its run and wakes it once
        // for its writes. The last object has no successor, so the calling method wakes it after
        // its loop.
        if (lastAwake != nullptr && lastAwake != bound.targetObject)
            lastAwake->AwakeFromLoad(kAwakeFromLoadDefault);
        lastAwake = bound.targetObject;
    }
    AnimationBinder::SetFloatValue(bound, value);
    return true;
}
} // namespace

// Path for up to kMaxActiveStates states. Neighbouring curves are often driven by the same states,
// so weights are recalculated just when the mask changes.
void Animation::BlendOptimized()
{
    const int count = m_ActiveStateCount;
    float weights[kMaxActiveStates]; // CalculateWeights writes the first count
    int lastMask = 0;
    bool weighed = false;
    Object* lastAwake = nullptr;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        BoundCurveDeprecated& bound = m_BoundCurves[b];
        // A mask of 0 means that no active state drives this property; it keeps its current value.
        if (bound.stateMask == 0 || bound.bindType == 0)
            continue;
        if (!weighed || bound.stateMask != lastMask)
        {
            CalculateWeights(m_ActiveAnimationStates, count, bound.stateMask, weights);
            lastMask = bound.stateMask;
            weighed = true;
        }
        const int mask = bound.stateMask;
        BlendCurve(bound, b, m_ActiveAnimationStates, count, weights, [mask](int k) { return ((mask >> k) & 1) != 0; },
                   lastAwake);
    }
    if (lastAwake != nullptr)
        lastAwake->AwakeFromLoad(kAwakeFromLoadDefault);
}

// Fallback without a limit on the number of states. It works out the weights for each bound curve
// anew and needs no state masks.
void Animation::BlendGeneric()
{
    const int count = (int)m_AnimationStates.size();
    std::vector<float> weights((size_t)count);
    AnimationState* const* states = m_AnimationStates.data();
    Object* lastAwake = nullptr;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        BoundCurveDeprecated& bound = m_BoundCurves[b];
        if (bound.bindType == 0)
            continue;
        CalculateWeightsForCurve(states, count, (int)b, weights.data());
        const float* w = weights.data();
        // The weight is tested first. WeighIncluded gave 0 to states left out above, so additive
        // and disabled ones drop out here although the whole list is passed.
        BlendCurve(bound, b, states, count, w,
                   [&](int k) { return w[k] > kSampleThreshold && states[k]->GetCurves()[b] != nullptr; }, lastAwake);
    }
    if (lastAwake != nullptr)
        lastAwake->AwakeFromLoad(kAwakeFromLoadDefault);
}

// Adds states of blend mode 1 on top of the current transform values, so it has to follow the
// normal blend. What is added is the curve's difference from its first key, scaled by the state's
// own weight; weights are not normalised between states. Curves of other kinds are skipped.
void Animation::BlendAdditive()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_AnimationStates)
        if (state->GetBlendMode() == 1 && Samples(*state))
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        BoundCurveDeprecated& bound = m_BoundCurves[b];
        const int kind = bound.GetKind();
        if (kind < kLegacyBindTransformPosition || kind > kLegacyBindTransformScale)
            continue;
        Transform& transform = *static_cast<Transform*>(bound.targetObject);
        bool any = false;
        if (kind == kLegacyBindTransformRotation)
        {
            Quaternionf value = transform.GetLocalRotation();
            for (AnimationState* state : additive)
            {
                if (state->GetCurves() == nullptr || state->GetCurves()[b] == nullptr)
                    continue;
                const QuaternionCurve& curve = *static_cast<QuaternionCurve*>(state->GetCurves()[b]);
                // The first key is the reference pose, so a curve without keys has nothing to add
                // and GetKey(0) would have no key to return.
                if (curve.GetKeyCount() == 0)
                    continue;
                const float w = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
                const Quaternionf k0 = curve.GetKey(0).value;
                const Quaternionf q = curve.EvaluateClamp(state->GetWrappedTime());
                // Rotation from the reference pose to the current one. A negative w is flipped
                // below so that scaling follows the shorter way round.
                Quaternionf d = Inverse(k0) * q;
                if (d.w < 0)
                    d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
                // Moves from the identity towards d by the weight: 0 gives (0,0,0,1), 1 gives d
                // itself. Values between are not of unit length and are normalised next.
                Quaternionf scaled(d.x * w, d.y * w, d.z * w, (d.w - 1) * w + 1);
                NormalizeRotation(scaled);
                // Rotations do not commute, so with several additive states the result depends on
                // their order in the sorted list.
                value = value * scaled;
                any = true;
            }
            if (any)
            {
                NormalizeRotation(value);
                *reinterpret_cast<Quaternionf*>(bound.targetPtr) = value;
            }
            continue;
        }
        Vector3f value = kind == kLegacyBindTransformPosition ? transform.GetLocalPosition() : transform.GetLocalScale();
        for (AnimationState* state : additive)
        {
            if (state->GetCurves() == nullptr || state->GetCurves()[b] == nullptr)
                continue;
            const Vector3Curve& curve = *static_cast<Vector3Curve*>(state->GetCurves()[b]);
            if (curve.GetKeyCount() == 0)
                continue;
            const float w = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
            // With a first key of 1, a current value of 1.5 and a weight of 0.5 this adds 0.25; at
            // the time of the first key it adds nothing.
            value += (curve.EvaluateClamp(state->GetWrappedTime()) - curve.GetKey(0).value) * w;
            any = true;
        }
        if (!any)
            continue;
        if (kind == kLegacyBindTransformPosition)
            *reinterpret_cast<Vector3f*>(bound.targetPtr) = value;
        else
            transform.SetLocalScaleOnCompareWithoutNotification(value);
    }
}

// Common end of every sampling path, with a fixed order. Validation may raise the rebind bit, so
// it comes before that test; masks are built from bound curves and sorted states, so they come
// after both. Additive states go on top of the blended pose, and the notification follows the last
// write.
void Animation::SampleInternal()
{
    ValidateBoundCurves();
    if (m_DirtyMask & AnimationState::kRebindDirtyMask)
        RebuildStateForEverything();
    if (m_DirtyMask & AnimationState::kLayersDirtyMask)
        SortAnimationStates();
    if (m_BoundCurves.empty())
        return;
    if (!RebuildBoundStateMask())
        BlendGeneric();
    else if (m_ActiveStateCount > 0)
        BlendOptimized();
    BlendAdditive();
    SendTransformChangedToCachedTransform();
}

// Position and rotation were written directly into the transforms, so this message is how
// dependents learn of the new pose. It goes to the affected roots collected during binding, once
// per sampling and not per curve.
void Animation::SendTransformChangedToCachedTransform()
{
    const int mask = m_TransformChangedMask | (m_AnimatePhysics ? 16 : 0);
    for (Transform* transform : m_AffectedRootTransforms)
        transform->SendTransformChanged(mask);
}
