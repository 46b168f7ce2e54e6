/*
 * Presents another controller's state machines as its own, with some clips swapped. Most queries
 * look the base up afresh through Base() and forward to it, while clip queries also search the
 * override pairs by the original clip's instance ID. The merged bindings are built on first
 * request and dropped whenever the base or a pair set through SetClip changes, so the next request
 * rebuilds them. Through its user node the controller hears of changes to its base and passes them
 * on to its own users, which lets override controllers be chained.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <vector>

namespace
{
// Bases that are themselves override controllers are followed this deep; a chain from a file may
// loop back to its start, which then counts as no base.
const int kMaxOverrideDepth = 8;

// Through the object's own class: a reference from a file may name something else.
template <class T> T* Resolve(int instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(static_cast<Object*>(PPtr<Object>(instanceID))) : nullptr;
}

// A function-local static, so callers that return a reference have something lasting to refer to
// when there is no base.
const RuntimeAnimatorController::AnimationClipVector& EmptyClips()
{
    static const RuntimeAnimatorController::AnimationClipVector s_Empty(kMemAnimation);
    return s_Empty;
}

void OverrideDidModifyController(void* receiver, int, MessageData&)
{
    static_cast<AnimatorOverrideController*>(receiver)->OnInvalidateAnimatorController();
}
// Only the bindings are dropped here; unlike a controller change, this is not passed on to the
// users.
void OverrideDidModifyMotion(void* receiver, int, MessageData&)
{
    static_cast<AnimatorOverrideController*>(receiver)->ClearAsset();
}
} // namespace

// Null when neither clip resolves.
AnimationClip* AnimationClipOverride::GetEffectiveClip() const
{
    if (AnimationClip* clip = Resolve<AnimationClip>(m_OverrideClip.GetInstanceID()))
        return clip;
    return Resolve<AnimationClip>(m_OriginalClip.GetInstanceID());
}

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode)
    , m_Clips(kMemAnimation)
    , m_AnimationSetBindings(nullptr)
    , m_Allocator(label)
    , m_BaseControllerNode(this)
    , m_EffectiveClips(kMemAnimation)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    OrvexEngine::Animation::DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    m_AnimationSetBindings = nullptr;
}

void AnimatorOverrideController::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidModifyAnimatorController,
                                              OverrideDidModifyController, kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidModifyMotion, OverrideDidModifyMotion,
                                              kMessageParameterNone);
}

// Returns the direct base, not the end of the chain: for this -> B -> plain controller the answer
// is B. The walk only proves that the chain ends, which is what lets the forwarding methods
// recurse through nested overrides without looping.
RuntimeAnimatorController* AnimatorOverrideController::Base() const
{
    RuntimeAnimatorController* base = Resolve<RuntimeAnimatorController>(m_Controller.GetInstanceID());
    const RuntimeAnimatorController* link = base;
    for (int depth = 0; link != nullptr; ++depth)
    {
        const AnimatorOverrideController* over = dynamic_cast<const AnimatorOverrideController*>(link);
        if (over == nullptr)
            return base;
        // For this -> B -> this, the second step finds this controller and gives null. A loop
        // further down that never comes back here is caught by the depth instead: eight override
        // controllers below this one are accepted, a ninth is not.
        if (over == this || depth == kMaxOverrideDepth)
            return nullptr;
        link = Resolve<RuntimeAnimatorController>(over->m_Controller.GetInstanceID());
    }
    // Reached when the chain runs out without a plain controller. A base that is an override
    // controller with no base of its own still counts, and answers with its own empty results.
    return base;
}

kinetra::animation::ControllerConstant* AnimatorOverrideController::GetAsset()
{
    RuntimeAnimatorController* base = Base();
    return base != nullptr ? base->GetAsset() : nullptr;
}

// Stays null when the base is absent or has no constant, in which case each call tries the build
// again.
OrvexEngine::Animation::AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    if (m_AnimationSetBindings == nullptr)
        BuildAsset();
    return m_AnimationSetBindings;
}

// When the base is itself an override controller these are its effective clips, after its own
// replacements, so stacked overrides apply on top of one another.
const RuntimeAnimatorController::AnimationClipVector& AnimatorOverrideController::GetOriginalClips() const
{
    const RuntimeAnimatorController* base = Base();
    return base != nullptr ? base->GetAnimationClips() : EmptyClips();
}

// Compares instance IDs, so the pair's clips need not be loaded for a match. The test for 0 keeps
// a null clip from matching a pair whose original is unset.
const AnimationClipOverride* AnimatorOverrideController::FindEntry(const AnimationClip* clip) const
{
    const int id = clip != nullptr ? clip->GetInstanceID() : 0;
    for (const AnimationClipOverride& entry : m_Clips)
        if (entry.m_OriginalClip.GetInstanceID() == id && id != 0)
            return &entry;
    return nullptr;
}

// Yields exactly one clip per base clip, in the base's order, so a replacement sits at its
// original's index. An override that is unset or does not load leaves the original in place. The
// returned reference is to a member that every call refills, so a caller that needs the list for
// longer must copy it.
const RuntimeAnimatorController::AnimationClipVector& AnimatorOverrideController::GetAnimationClips() const
{
    m_EffectiveClips.clear();
    for (const PPtr<AnimationClip>& original : GetOriginalClips())
    {
        const AnimationClipOverride* entry = FindEntry(Resolve<AnimationClip>(original.GetInstanceID()));
        AnimationClip* replacement = entry != nullptr ? Resolve<AnimationClip>(entry->m_OverrideClip.GetInstanceID()) : nullptr;
        m_EffectiveClips.push_back(replacement != nullptr ? PPtr<AnimationClip>(replacement) : original);
    }
    return m_EffectiveClips;
}

// Unlike GetAnimationClips, this takes a pair's override as it stands: an unset or unloadable one
// appears in the list instead of falling back to the original.
RuntimeAnimatorController::AnimationClipVector AnimatorOverrideController::GetOverrideClips() const
{
    AnimationClipVector clips(kMemAnimation);
    for (const PPtr<AnimationClip>& original : GetOriginalClips())
    {
        const AnimationClipOverride* entry = FindEntry(Resolve<AnimationClip>(original.GetInstanceID()));
        clips.push_back(entry != nullptr ? entry->m_OverrideClip : original);
    }
    return clips;
}

std::string AnimatorOverrideController::StringFromID(unsigned int id) const
{
    const RuntimeAnimatorController* base = Base();
    return base != nullptr ? base->StringFromID(id) : std::string();
}

const RuntimeAnimatorController::BehaviourVector& AnimatorOverrideController::GetBehaviours() const
{
    static const BehaviourVector s_None(kMemAnimation);
    const RuntimeAnimatorController* base = Base();
    return base != nullptr ? base->GetBehaviours() : s_None;
}

const StateMachineBehaviourVectorDescription&
AnimatorOverrideController::GetStateMachineBehaviourVectorDescription() const
{
    static const StateMachineBehaviourVectorDescription s_None;
    const RuntimeAnimatorController* base = Base();
    return base != nullptr ? base->GetStateMachineBehaviourVectorDescription() : s_None;
}

bool AnimatorOverrideController::HasMultiThreadedStateMachine() const
{
    const RuntimeAnimatorController* base = Base();
    return base != nullptr && base->HasMultiThreadedStateMachine();
}

kinetra::animation::ControllerConstant*
AnimatorOverrideController::BuildCustomController(const AnimationClip& clip, kinetra::memory::Allocator& allocator) const
{
    const RuntimeAnimatorController* base = Base();
    return base != nullptr ? base->BuildCustomController(clip, allocator) : nullptr;
}

// The first clip with the name wins, so a later base clip of the same name cannot be reached
// through it.
AnimationClip* AnimatorOverrideController::GetOriginalClip(const std::string& name) const
{
    for (const PPtr<AnimationClip>& original : GetOriginalClips())
    {
        AnimationClip* clip = Resolve<AnimationClip>(original.GetInstanceID());
        if (clip != nullptr && name == clip->GetName())
            return clip;
    }
    return nullptr;
}

// Without a base clip of that name the answer is null, and without a pair it is the original in
// both modes. The flag matters only for a pair whose override does not load: the original when
// returnEffective is true, null when it is false.
AnimationClip* AnimatorOverrideController::GetClip(const std::string& name, bool returnEffective) const
{
    AnimationClip* original = GetOriginalClip(name);
    if (original == nullptr)
        return nullptr;
    const AnimationClipOverride* entry = FindEntry(original);
    if (entry == nullptr)
        return original;
    AnimationClip* replacement = Resolve<AnimationClip>(entry->m_OverrideClip.GetInstanceID());
    if (returnEffective)
        return replacement != nullptr ? replacement : original;
    return replacement;
}

// Goes by name, not identity: a clip that the base does not use still finds the base clip that
// shares its name.
AnimationClip* AnimatorOverrideController::GetClip(PPtr<AnimationClip> clip, bool returnEffective) const
{
    const AnimationClip* resolved = Resolve<AnimationClip>(clip.GetInstanceID());
    return resolved != nullptr ? GetClip(resolved->GetName(), returnEffective) : nullptr;
}

// A name the base does not have is ignored, with no message sent. Passing an empty override keeps
// the pair but makes the original effective again.
void AnimatorOverrideController::SetClip(const std::string& name, PPtr<AnimationClip> overrideClip)
{
    AnimationClip* original = GetOriginalClip(name);
    if (original == nullptr)
        return;
    // FindEntry returns a pointer into m_Clips, which is not const in this method, so the cast is
    // valid. The pointer must not be used after a push_back, which may move the entries.
    AnimationClipOverride* entry = const_cast<AnimationClipOverride*>(FindEntry(original));
    if (entry != nullptr)
        entry->m_OverrideClip = overrideClip;
    else
    {
        AnimationClipOverride added;
        added.m_OriginalClip = PPtr<AnimationClip>(original);
        added.m_OverrideClip = overrideClip;
        m_Clips.push_back(added);
    }
    // The bindings go before the message, so a user that asks for them while handling it gets a
    // set built from the new pairs.
    ClearAsset();
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorOverrideController::SetClip(PPtr<AnimationClip> originalClip, PPtr<AnimationClip> overrideClip)
{
    if (const AnimationClip* original = Resolve<AnimationClip>(originalClip.GetInstanceID()))
        SetClip(std::string(original->GetName()), overrideClip);
}

// Existing pairs are kept; those whose originals the new base lacks simply match nothing. The node
// leaves the old base first, so its later changes no longer arrive here. A base that Base()
// refuses, such as this controller itself, is stored but not listened to.
void AnimatorOverrideController::SetAnimatorController(PPtr<RuntimeAnimatorController> controller)
{
    if (controller.GetInstanceID() == m_Controller.GetInstanceID())
        return;
    m_BaseControllerNode.Clear();
    m_Controller = controller;
    if (RuntimeAnimatorController* base = Base())
        base->AddObjectUser(m_BaseControllerNode);
    ClearAsset();
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorOverrideController::BuildAsset()
{
    ClearAsset();
    RuntimeAnimatorController* base = Base();
    kinetra::animation::ControllerConstant* constant = nullptr;
    if (base != nullptr)
    {
            constant = base->GetAsset();
    }
    // With no constant to bind against, the pairs are released along with the bindings, so a base
    // assigned later starts without them.
    if (constant == nullptr)
    {
        m_Clips.clear_dealloc();
        return;
    }
    RegisterAnimationClips();
    m_AnimationSetBindings = OrvexEngine::Animation::CreateAnimationSetBindings(constant, GetAnimationClips(), m_Allocator);
}

void AnimatorOverrideController::ClearAsset()
{
    OrvexEngine::Animation::DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    m_AnimationSetBindings = nullptr;
}

// A pair survives only if its original loads, its override loads and the base still has a clip
// with the original's name.
void AnimatorOverrideController::PerformOverrideClipListCleanup()
{
    std::vector<int> stale;
    for (const AnimationClipOverride& entry : m_Clips)
    {
        const AnimationClip* original = Resolve<AnimationClip>(entry.m_OriginalClip.GetInstanceID());
        const bool overrideLoads = Resolve<AnimationClip>(entry.m_OverrideClip.GetInstanceID()) != nullptr;
        if (original == nullptr || !overrideLoads || GetOriginalClip(original->GetName()) == nullptr)
            stale.push_back(entry.m_OriginalClip.GetInstanceID());
    }
    // Erasing is a second step because removing entries during the range loop above would
    // invalidate its iterators. Each recorded ID removes one pair, hence the break.
    for (int id : stale)
        for (size_t i = 0; i < m_Clips.size(); ++i)
            if (m_Clips[i].m_OriginalClip.GetInstanceID() == id)
            {
                m_Clips.erase(m_Clips.begin() + i);
                break;
            }
    // The bindings are kept when nothing was stale, but the users are notified either way.
    if (!stale.empty())
        ClearAsset();
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorOverrideController::OnInvalidateAnimatorController()
{
    ClearAsset();
    NotifyObjectUsers(kDidModifyAnimatorController);
}

// Loading writes m_Controller through Transfer and bypasses SetAnimatorController, so the link to
// the base is made here. Clearing the node first drops any link left from an earlier base.
void AnimatorOverrideController::AwakeFromLoad(AwakeFromLoadMode)
{
    m_BaseControllerNode.Clear();
    if (RuntimeAnimatorController* base = Base())
        base->AddObjectUser(m_BaseControllerNode);
    NotifyObjectUsers(kDidModifyAnimatorController);
}

// Detaches from the base before the bindings are freed and before the parent class cleans up.
void AnimatorOverrideController::MainThreadCleanup()
{
    m_BaseControllerNode.Clear();
    ClearAsset();
    Super::MainThreadCleanup();
}

// Reading and writing share this field order, so changing it changes the stored layout. The
// bindings and the effective clip list are left out because they are derived from these two
// fields.
template <class TransferFunction> void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Controller);
    TRANSFER(m_Clips);
}

// Transfer is a template defined only in this source, so its version for each transfer type has to
// be instantiated here.
#define ORVEX_OVERRIDE_REDIRECT(TransferType)                                                                \
    void AnimatorOverrideController::VirtualRedirectTransfer(TransferType& transfer)                         \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_OVERRIDE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_OVERRIDE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_OVERRIDE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_OVERRIDE_REDIRECT(SafeBinaryRead)
ORVEX_OVERRIDE_REDIRECT(ProxyTransfer)
ORVEX_OVERRIDE_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_OVERRIDE_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(AnimatorOverrideController, "AnimatorOverrideController", false)

void RegisterClass_AnimatorOverrideController()
{
    RegisterInitializeClassCallback(AnimatorOverrideController::GetClassIDStatic(),
                                    AnimatorOverrideController::RegisterClass, AnimatorOverrideController::InitializeClass,
                                    nullptr, AnimatorOverrideController::CleanupClass);
}
