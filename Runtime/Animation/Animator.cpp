/*
 * Builds, rebuilds and frees the data an Animator plays from. CreateObject clears the evaluation
 * data set and fills it in two stages, first from the avatar and then from the controller; the set
 * counts as initialised only once the controller memory is linked in. Changing the avatar,
 * controller or hierarchy setting goes through Rebind, which also redoes renderer tracking and
 * manager membership, while a message about a changed asset only clears the sets. Sample fills a
 * second set in an allocator of its own, using a one-clip controller, and writes the result
 * straight to the bound objects. Renderer events keep m_Visible current and trigger an immediate
 * update when the Animator comes into view.
 */
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/TransformPathHash.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/AvatarEvaluation.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/LayerSampling.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include <cstring>

using namespace OrvexEngine::Animation;

namespace
{
// Fields animation must never write.
const int kNotAnimatable = 0x800000;
// Object event kind sent when the data sets are cleared (skinned meshes drop their bone indices).
const int kAnimatorClearedEvent = 3;

// The stored reference types; the classes behind them register in their own libraries.
struct AvatarReference
{
    static const char* GetClassStringStatic() { return "Avatar"; }
};
struct RuntimeAnimatorControllerReference
{
    static const char* GetClassStringStatic() { return "RuntimeAnimatorController"; }
};

// The member is a bare instance ID, so it is wrapped in a typed reference for the transfer and
// read back afterwards, which lets reading and remapping change it. The tag supplies only the
// class name.
template <class Tag, class TransferFunction>
void TransferReference(TransferFunction& transfer, int& instanceID, const char* name)
{
    PPtr<Tag> reference(instanceID);
    transfer.Transfer(reference, name);
    instanceID = reference.GetInstanceID();
}

// A stored mode outside its enum becomes 0.
int ClampMode(int value, int last, const char* field)
{
    if (value >= 0 && value <= last)
        return value;
    WarningString(Format("Animator: stored %s %d is not known; 0 is used", field, value));
    return 0;
}

void AnimatorTransformChanged(void* receiver, int, MessageData& data)
{
    // The payload is the mask of what changed, and SetAvatarX reads its bits.
    static_cast<Animator*>(receiver)->TransformChanged(data.GetData<int>());
}
void AnimatorAssetChanged(void* receiver, int, MessageData&)
{
    // Serves controller, motion and avatar messages alike. The data sets point straight at
    // constants inside those assets, so they are dropped whole instead of being patched.
    static_cast<Animator*>(receiver)->ClearObject();
}
void AnimatorDidAddComponent(void* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnAddComponent(data.GetData<Orvex::Component*>());
}
void AnimatorDidRemoveComponent(void* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnRemoveComponent(data.GetData<Orvex::Component*>());
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(Animator, "Animator", false)

void RegisterClass_Animator()
{
    RegisterInitializeClassCallback(Animator::GetClassIDStatic(), Animator::RegisterClass,
                                    Animator::InitializeClass, nullptr, Animator::CleanupClass);
}

// Only forgets the pointers and frees nothing. DestroyKinetraDataSet calls it last, after
// releasing what they refer to.
void Animator::KinetraDataSet::Clear()
{
    m_AvatarConstant = nullptr;
    m_AvatarInput = nullptr;
    m_AvatarOutput = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarWorkspace = nullptr;
    m_ControllerConstant = nullptr;
    m_AnimationSetMemory = nullptr;
    m_GenericBindingConstant = nullptr;
    m_AvatarBindingConstant = nullptr;
    m_AnimationSetBindings = nullptr;
    m_Transform = nullptr;
    m_TransformWrites = nullptr;
    m_ControllerBindingConstant = nullptr;
    m_ValuesOutput = nullptr;
    m_TransformWriteCount = 0;
    m_AvatarMemorySize = 0;
    m_OwnsAvatarConstant = false;
    m_Humanoid = false;
    m_HasRootMotionNode = false;
    m_Initialized = false;
    m_HasTransformChanges = false;
    m_WritesCurves = false;
    m_RootBound = false;
    m_MotionAtRest = false;
    m_SharesGameObject = false;
}

// Derives the initialised flag from the pointers. Call it again after changing m_Transform or
// linking controller memory, or the flag goes stale.
void Animator::KinetraDataSet::NoteControllerMemory()
{
    // Without its Transform (a game object between losing one and getting the next) the set plays
    // nothing: the update rebuilds it if no Transform has come by then.
    m_Initialized =
        m_Transform != nullptr && m_AvatarMemory != nullptr && !m_AvatarMemory->m_ControllerMemory.IsNull();
}

// Copies out what is often asked about the two binding constants. It has to run again whenever one
// of them is replaced: the avatar stage calls it while the generic bindings are still null, the
// controller stage once they exist.
void Animator::KinetraDataSet::NoteBindings()
{
    using namespace OrvexEngine::Animation;
    m_HasTransformChanges = HasTransformChanges(m_GenericBindingConstant, m_AvatarBindingConstant);
    m_WritesCurves = m_GenericBindingConstant != nullptr && (m_GenericBindingConstant->floatCurveCount != 0 ||
                                                             m_GenericBindingConstant->referenceCurveCount != 0);
    m_RootBound = m_GenericBindingConstant != nullptr &&
                  HasGenericRootTransformPropertyValues(*m_GenericBindingConstant, false);
    m_TransformWrites =
        m_GenericBindingConstant != nullptr ? m_GenericBindingConstant->transformWrites : nullptr;
    // The count is tied to the pointer, so a loop over the writes has zero rounds when there is no
    // array.
    m_TransformWriteCount = m_TransformWrites != nullptr ? m_GenericBindingConstant->transformWriteCount : 0;
    m_ControllerBindingConstant =
        m_GenericBindingConstant != nullptr ? m_GenericBindingConstant->controllerBindingConstant : nullptr;
}

// Builds no data set; that waits for Rebind. Both manager indices start at -1, meaning listed
// nowhere. The evaluation set and the sampling set each get their own allocator.
Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_ManagerIndex(-1)
    , m_FixedManagerIndex(-1)
    , m_Speed(1.0f)
    , m_RecorderMode(0)
    , m_CullingMode(kCullNone)
    , m_UpdateMode(kNormal)
    , m_Visible(false)
    , m_ApplyRootMotion(false)
    , m_FireEvents(true)
    , m_HasMultiThreadedStateMachine(true)
    , m_HasTransformHierarchy(true)
    , m_LinearVelocityBlending(false)
    , m_LogWarnings(true)
    , m_AllowConstantClipSamplingOptimization(true)
    , m_Fence()
    , m_BehaviourInstances(kMemDynamicArray)
    , m_Avatar(0)
    , m_Controller(0)
    , m_ControllerUserNode(this)
    , m_AvatarUserNode(this)
    , m_Allocator(kMemAnimation)
    , m_SamplingAllocator(262144)
    , m_BehaviourPlayer(this)
    , m_ContainedRenderers(kMemDynamicArray)
    , m_PlaybackDeltaTime(0.0f)
    , m_PlaybackTime(0.0f)
    , m_AvatarPlayback(kMemAnimation)
    , m_MatchStartTime(-1.0f)
    , m_MatchStateID(-1)
    , m_CompleteMatchTarget(false)
    , m_MatchPosition(0, 0, 0)
    , m_MatchRotation(0, 0, 0, 1)
    , m_MatchWeightMask{Vector3f(1, 1, 1), 0.0f}
    , m_DeltaPosition(0, 0, 0)
    , m_DeltaRotation(0, 0, 0, 1)
    , m_Velocity(0, 0, 0)
    , m_AngularVelocity(0, 0, 0)
    , m_PivotPosition(0, 0, 0)
    , m_TargetPosition(0, 0, 0)
    , m_TargetRotation(0, 0, 0, 1)
{
}

Animator::~Animator()
{
    // The evaluation data set goes in MainThreadCleanup's ClearObject; one left behind by a
    // component destroyed without it is freed here.
    ClearObject();
    // The renderers hold this object's address as callback data, so they must be unhooked before
    // the memory goes.
    ClearContainedRenderers();
}

// The order of the transfers and the Align calls make up the stored layout, so moving, adding or
// dropping a field needs a new version and a branch for older data.
template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TransferReference<AvatarReference>(transfer, m_Avatar, "m_Avatar");
    TransferReference<RuntimeAnimatorControllerReference>(transfer, m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kNotAnimatable);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kNotAnimatable);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kNotAnimatable);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
    transfer.Align();

    // Data up to version 2 held a single bool in place of the update mode. A stored true becomes
    // kAnimatePhysics and false becomes kNormal.
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        bool animatePhysics = false;
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        m_UpdateMode = animatePhysics ? kAnimatePhysics : kNormal;
    }
    // Restricted to reading, so that writing does not alter the live object.
    if (transfer.IsReading())
    {
        m_UpdateMode = ClampMode(m_UpdateMode, kUnscaledTime, "update mode");
        m_CullingMode = ClampMode(m_CullingMode, kCullCompletely, "culling mode");
    }
}

#define ORVEX_ANIMATOR_REDIRECT(TransferType)                                                                \
    void Animator::VirtualRedirectTransfer(TransferType& transfer)                                           \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
// Each line makes the overload for one transfer type, and all of them run the same Transfer
// template.
ORVEX_ANIMATOR_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_ANIMATOR_REDIRECT(StreamedBinaryRead<false>)
ORVEX_ANIMATOR_REDIRECT(StreamedBinaryRead<true>)
ORVEX_ANIMATOR_REDIRECT(SafeBinaryRead)
ORVEX_ANIMATOR_REDIRECT(ProxyTransfer)
ORVEX_ANIMATOR_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_ANIMATOR_REDIRECT

void Animator::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    // Remapping only concerns object references, so just the base class's fields and these two IDs
    // are visited, not the modes and flags.
    Super::VirtualRedirectTransfer(transfer);
    TransferReference<AvatarReference>(transfer, m_Avatar, "m_Avatar");
    TransferReference<RuntimeAnimatorControllerReference>(transfer, m_Controller, "m_Controller");
}

void Animator::InitializeClass()
{
    AnimatorManager::InitializeClass();
    kinetra::animation::AvatarConstant::InitializeClass();
    kinetra::animation::ControllerConstant::InitializeClass();
    kinetra::statemachine::StateConstant::InitializeClass();
    kinetra::crc32_table::init_table();
    kinetra::animation::InitializeMuscleClipTables();
    HumanTrait::InitializeClass();

    const int classID = GetClassIDStatic();
    // The declared parameter kind has to match the type the handler reads from the message, here
    // an int.
    Orvex::GameObject::RegisterMessageHandler(classID, kTransformChanged, AnimatorTransformChanged,
                                              kMessageParameterInt);
    Orvex::GameObject::RegisterMessageHandler(classID, kDidModifyAnimatorController, AnimatorAssetChanged,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(classID, kDidModifyMotion, AnimatorAssetChanged,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(classID, kDidModifyAvatar, AnimatorAssetChanged,
                                              kMessageParameterNone);
    // Registered for the Component base class, so the handlers get components of many kinds and
    // sort them out themselves.
    Orvex::GameObject::RegisterMessageHandler(classID, kDidAddComponent, AnimatorDidAddComponent,
                                              Orvex::Component::GetClassIDStatic());
    Orvex::GameObject::RegisterMessageHandler(classID, kDidRemoveComponent, AnimatorDidRemoveComponent,
                                              Orvex::Component::GetClassIDStatic());
}

void Animator::CleanupClass()
{
    AnimatorManager::CleanupClass();
    HumanTrait::CleanupClass();
}

// Writes the fields directly instead of through the setters, so these assignments rebuild no data
// set and move the Animator between no lists.
void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullNone;
    m_ApplyRootMotion = false;
    m_UpdateMode = kNormal;
    m_HasTransformHierarchy = true;
}

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A load can change the update mode while the Animator still sits in the list of the old one.
    // It is taken out here, and Rebind puts it back if it belongs in one.
    if (!IsInCorrectManagerList())
        RemoveFromManager();
    Rebind();
}

void Animator::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    ClearObject();
    // Unhooks the callbacks, so renderers that stay active do not report to a deactivated
    // Animator.
    ClearContainedRenderers();
}

void Animator::MainThreadCleanup()
{
    // Done before the base class cleans up, so the cleared event and the wait for skinning jobs
    // still find a complete component.
    ClearObject();
    Super::MainThreadCleanup();
}

void Animator::AddToManager()
{
    if (AnimatorManager* manager = GetAnimatorManagerPtr())
        manager->AddAnimator(*this);
}

void Animator::RemoveFromManager()
{
    if (AnimatorManager* manager = GetAnimatorManagerPtr())
        manager->RemoveAnimator(*this);
}

// Normal and unscaled time share one list, physics has another. A mode outside these three counts
// as wrongly listed.
bool Animator::IsInCorrectManagerList() const
{
    if (m_UpdateMode == kNormal || m_UpdateMode == kUnscaledTime)
        return m_ManagerIndex != -1;
    if (m_UpdateMode == kAnimatePhysics)
        return m_FixedManagerIndex != -1;
    return false;
}

// Brings the list membership in line with the need for it: an Animator without a controller is not
// listed. Calling it again without a change does nothing.
void Animator::UpdateInManager()
{
    const bool shouldBeListed = m_Controller != 0 && IsAddedToManager();
    const bool listed = IsInManagerList();
    if (listed && !shouldBeListed)
        RemoveFromManager();
    else if (!listed && shouldBeListed)
        AddToManager();
}

// CreateObject leaves early on an inactive game object, but the manager step still runs and can
// take the Animator off its list.
void Animator::Rebind()
{
    CreateObject();
    InitializeVisibilityCulling();
    UpdateInManager();
}

void Animator::SetAvatarInstanceID(int instanceID)
{
    // Compares IDs only, so a change inside the same asset passes unnoticed here; that case
    // arrives as a message.
    if (m_Avatar == instanceID)
        return;
    m_Avatar = instanceID;
    Rebind();
}

void Animator::SetControllerInstanceID(int instanceID)
{
    if (m_Controller == instanceID)
        return;
    m_Controller = instanceID;
    Rebind();
}

void Animator::SetHasTransformHierarchy(bool value)
{
    if (m_HasTransformHierarchy == value)
        return;
    // The flag selects which of two binding builders the setup uses, so existing bindings cannot
    // be kept.
    m_HasTransformHierarchy = value;
    Rebind();
}

void Animator::SetUpdateMode(int mode)
{
    if (m_UpdateMode == mode)
        return;
    // The data sets do not depend on this mode, so nothing is rebuilt; leaving and joining again
    // is what moves the Animator to the matching list.
    m_UpdateMode = mode;
    RemoveFromManager();
    AddToManager();
}

void Animator::SetCullingMode(int mode)
{
    if (m_CullingMode == mode)
        return;
    m_CullingMode = mode;
    InitializeVisibilityCulling();
}

// Decides which renderers report to this Animator. On an inactive game object it leaves the
// present list and flag untouched.
void Animator::InitializeVisibilityCulling()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Old callbacks have to go first, or a renderer found again would be hooked up twice.
    ClearContainedRenderers();
    // Without culling the Animator counts as visible for good and needs no renderer callbacks.
    if (m_CullingMode == kCullNone)
    {
        m_Visible = true;
        return;
    }
    // A game object whose Transform was destroyed by force has none.
    Transform* transform = gameObject->QueryComponentTransform();
    if (transform == nullptr)
        return;
    RecomputeContainedRenderersRecurse(*transform);
    // With no renderer there is no event to change the flag, so it is set here. With some, the
    // flag keeps its value until one of them reports.
    if (m_ContainedRenderers.empty())
        m_Visible = false;
}

// The callback and user data must be the same pair that was registered, and the unhooking needs
// the list, so it is emptied last.
void Animator::ClearContainedRenderers()
{
    for (Renderer* renderer : m_ContainedRenderers)
        renderer->RemoveEvent(AnimatorVisibilityCallback, this);
    m_ContainedRenderers.clear();
}

// Walks the whole subtree including the starting transform, without testing for active objects or
// stopping at another Animator below.
void Animator::RecomputeContainedRenderersRecurse(Transform& transform)
{
    if (Orvex::GameObject* gameObject = transform.GetGameObjectPtr())
        if (Renderer* renderer = gameObject->QueryComponent<Renderer>())
        {
            m_ContainedRenderers.push_back(renderer);
            renderer->AddEvent(AnimatorVisibilityCallback, this);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        RecomputeContainedRenderersRecurse(transform.GetChild(i));
}

// An empty list gives false.
bool Animator::IsAnyRendererVisible() const
{
    for (const Renderer* renderer : m_ContainedRenderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

// Keeps m_Visible and the renderer list in step with what the renderers report. Kind 0 is enough
// by itself for visible, while the other two depend on the remaining renderers.
void Animator::AnimatorVisibilityCallback(void* userData, void* sender, int eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventKind)
    {
    case 0:
        animator.SetVisibleRenderers(true);
        break;
    case 1:
        // One renderer out of view does not hide the Animator while another is still seen, so all
        // of them are asked.
        animator.SetVisibleRenderers(animator.IsAnyRendererVisible());
        break;
    case 2:
    {
        dynamic_array<Renderer*>& renderers = animator.m_ContainedRenderers;
        // The sender is compared as an Object pointer, so it must have been passed as one: a cast
        // from void* adjusts no address.
        for (size_t i = 0; i < renderers.size(); ++i)
            if (static_cast<Object*>(renderers[i]) == static_cast<Object*>(sender))
            {
                // Order in the list does not matter, so the last entry fills the gap: removing A
                // from A, B, C leaves C, B.
                renderers[i] = renderers.back();
                renderers.pop_back();
                break;
            }
        // Asked only after the removal, so the departing renderer no longer counts.
        animator.SetVisibleRenderers(animator.IsAnyRendererVisible());
        break;
    }
    default:
        break;
    }
}

// On the change from hidden to visible the Animator is updated at once instead of showing its old
// pose until the next regular update. Other calls only store the flag.
void Animator::SetVisibleRenderers(bool visible)
{
    // Has to be worked out before the old value is overwritten.
    const bool becameVisible = !m_Visible && visible;
    m_Visible = visible;
    if (!becameVisible)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // With the world stopped, no list membership or a zero delta time there is nothing to catch up
    // on.
    if (!IsWorldPlaying() || !IsInManagerList() || deltaTime == 0.0f)
        return;
    // An asset message may have cleared the data while the Animator was hidden. The rebuild can
    // fail too, for example without a controller, so the test is made again after it.
    if (!IsInitialize())
        CreateObject();
    if (!IsInitialize())
        return;
    kinetra::animation::AvatarMemory& memory = *m_EvaluationDataSet.m_AvatarMemory;
    // Reads m_FirstEval before the next line forces it to true; in the other order the result
    // would be true in every culling mode.
    const bool doFKMove = m_CullingMode == kCullCompletely || memory.m_FirstEval;
    memory.m_FirstEval = true;
    memory.m_SkeletonPoseOutputReady = false;
    Animator* self = this;
    // UpdateAvatars takes an array of Animators, so this one is passed as an array of length one.
    UpdateAvatars(&self, 1, deltaTime, doFKMove, true, 0.0f);
}

void Animator::OnAddComponent(Orvex::Component* component)
{
    if (component == nullptr)
        return;
    // A new renderer can change the visibility answer, so the tracked list is built afresh.
    if (Object::IsDerivedFromClassID(component->GetClassID(), Renderer::GetClassIDStatic()))
        InitializeVisibilityCulling();
    // A load-time repair removes the old Transform before it adds the one that replaces it.
    else if (Object::IsDerivedFromClassID(component->GetClassID(), Transform::GetClassIDStatic()))
        FollowTransform();
}

void Animator::OnRemoveComponent(Orvex::Component* component)
{
    // The Transform the data sets keep is leaving (it is destroyed next): a RectTransform added
    // replaces it. The Animator plays on with the new one.
    if (component != nullptr &&
        (component == m_EvaluationDataSet.m_Transform || component == m_SamplingDataSet.m_Transform))
        FollowTransform();
}

// Points the existing data sets at the game object's present Transform, or at null when it has
// none.
void Animator::FollowTransform()
{
    // Nothing else of the sets names the Transform: the bindings to a destroyed one (the old root
    // among them) are cleared in place, and root curves and the read-back go to m_Transform. The
    // bindings are not made again (a fresh bind on a RectTransform would write its root curves
    // through the setters that compare first): as when every update asked for the Transform.
    const Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* current = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    // A set with neither a Transform nor avatar memory was not built and stays empty. One that
    // lost its Transform but still has its memory takes up the new one.
    for (KinetraDataSet* set : {&m_EvaluationDataSet, &m_SamplingDataSet})
        if (set->m_Transform != current && (set->m_Transform != nullptr || set->m_AvatarMemory != nullptr))
        {
            set->m_Transform = current;
            // The initialised flag depends on the Transform: it drops while there is none and
            // returns with the next, without a rebuild.
            set->NoteControllerMemory();
        }
}

// Falls back to the Animator's own Transform when there is no avatar skeleton or no match for it
// in the hierarchy. The game object and its Transform are used unchecked, so callers test for them
// first, as CreateObject and Sample do.
Transform& Animator::GetAvatarRoot()
{
    Transform& own = *GetGameObjectPtr()->QueryComponentTransform();
    const Avatar* avatar = GetAvatar();
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return own;
    Transform* root = FindAvatarRoot(constant->m_AvatarSkeleton.Get(), constant->m_SkeletonNameIDArray.Get(),
                                     own, m_HasTransformHierarchy);
    return root != nullptr ? *root : own;
}

// Resolves the stored ID on each call instead of keeping a pointer. An object of another class
// behind the ID gives null.
Avatar* Animator::GetAvatar() const
{
    return m_Avatar != 0 ? dynamic_cast<Avatar*>(static_cast<Object*>(PPtr<Object>(m_Avatar))) : nullptr;
}

// Builds the data sets on demand. The result can still be null afterwards, since CreateObject does
// nothing on an inactive game object.
const kinetra::animation::AvatarConstant* Animator::GetAvatarConstant()
{
    if (m_EvaluationDataSet.m_AvatarMemory == nullptr)
        CreateObject();
    return m_EvaluationDataSet.m_AvatarConstant;
}

namespace
{
// The avatar root's placement from the Animator's Transform: 1 position, 2 rotation, 8 scale.
void SetAvatarX(const Transform& transform, int mask, kinetra::animation::AvatarMemory& memory)
{
    // Each bit is handled by itself, so mask 3 updates position and rotation and leaves the scale
    // as it was. All three values are taken in world space.
    math::xform& x = memory.m_AvatarX;
    if (mask & 1)
    {
        const Vector3f p = transform.GetPosition();
        x.t = math::float4(p.x, p.y, p.z, 0.0f);
    }
    if (mask & 2)
    {
        const Quaternionf q = transform.GetRotation();
        x.q = math::float4(q.x, q.y, q.z, q.w);
    }
    if (mask & 8)
    {
        const Vector3f s = transform.GetWorldScaleLossy();
        x.s = math::float4(s.x, s.y, s.z, 1.0f);
    }
}
} // namespace

// First stage of a data set: the avatar constant with its memory, input, workspace, output and
// bindings. The set must be empty beforehand, because the pointers are overwritten without being
// freed.
void Animator::SetupAvatarKinetraDataSet(kinetra::animation::AvatarConstant* constant,
                                         kinetra::memory::Allocator& allocator, KinetraDataSet& dataSet)
{
    using namespace kinetra::animation;
    dataSet.m_AvatarConstant = constant;
    if (constant == nullptr)
    {
        // Records that the constant made on the next lines belongs to this set;
        // DestroyKinetraDataSet leaves an asset's constant alone.
        dataSet.m_OwnsAvatarConstant = true;
        dataSet.m_AvatarConstant =
            CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), allocator);
    }
    dataSet.m_Humanoid = dataSet.m_AvatarConstant != nullptr && IsHumanoid(*dataSet.m_AvatarConstant);
    dataSet.m_HasRootMotionNode =
        dataSet.m_AvatarConstant != nullptr && dataSet.m_AvatarConstant->m_RootMotionBoneIndex != -1;
    // Set ahead of NoteControllerMemory, which looks at it.
    dataSet.m_Transform = GetGameObjectPtr()->QueryComponentTransform();
    dataSet.m_SharesGameObject = false;
    // The one built later tells the others: an Animator can join a game object without a message
    // (a load or a repair adds it directly).
    Orvex::GameObject& owner = *GetGameObjectPtr();
    for (int i = 0; i < owner.GetComponentCount(); ++i)
    {
        Orvex::Component* other = owner.GetComponentPtrAtIndex(i);
        // The class test also accepts classes derived from Animator, which the cast below relies
        // on.
        if (other == this || other == nullptr || !Object::IsDerivedFromClassID(other->GetClassID(), GetClassIDStatic()))
            continue;
        dataSet.m_SharesGameObject = true;
        Animator& animator = *static_cast<Animator*>(other);
        // The other Animator may have been built when it was alone, so both of its sets are
        // corrected from here.
        animator.m_EvaluationDataSet.m_SharesGameObject = true;
        animator.m_SamplingDataSet.m_SharesGameObject = true;
    }
    // Zero means the controller memory is freed by itself; DestroyKinetraDataSet skips that step
    // for any other size.
    dataSet.m_AvatarMemorySize = 0;
    dataSet.m_AvatarMemory = CreateAvatarMemory(dataSet.m_AvatarConstant, allocator);
    dataSet.NoteControllerMemory();
    dataSet.m_AvatarInput = CreateAvatarInput(dataSet.m_AvatarConstant, allocator);
    dataSet.m_AvatarWorkspace = CreateAvatarWorkspace(dataSet.m_AvatarConstant, allocator);
    dataSet.m_AvatarOutput =
        CreateAvatarOutput(dataSet.m_AvatarConstant, m_HasTransformHierarchy, m_ApplyRootMotion, allocator);
    Transform& root = GetAvatarRoot();
    // The two builders stand for a game object with its full transform hierarchy and for one
    // without.
    dataSet.m_AvatarBindingConstant =
        m_HasTransformHierarchy ? CreateAvatarBindingConstant(root, dataSet.m_AvatarConstant, allocator)
                                : CreateAvatarBindingConstantOpt(root, dataSet.m_AvatarConstant, allocator);
    // At this point there are no generic bindings, so the flags reflect the avatar alone. The
    // controller stage refreshes them.
    dataSet.NoteBindings();

    // The avatar root starts where the Animator's Transform is.
    if (dataSet.m_AvatarMemory != nullptr)
        SetAvatarX(*dataSet.m_Transform, 1 | 2 | 8, *dataSet.m_AvatarMemory);
}

// Second stage of a data set: binds the controller's values to the hierarchy and adds the memory,
// workspace and value arrays to run them. It needs the result of SetupAvatarKinetraDataSet and
// dereferences bindings without a check.
void Animator::SetupControllerKinetraDataSet(const kinetra::animation::ControllerConstant* controller,
                                             AnimationSetBindings* bindings,
                                             kinetra::memory::Allocator& allocator, KinetraDataSet& dataSet)
{
    using namespace kinetra::animation;
    dataSet.m_ControllerConstant = controller;
    // Borrowed, not owned: the bindings come from the controller or from the sampling allocator,
    // and DestroyKinetraDataSet does not free them.
    dataSet.m_AnimationSetBindings = bindings;
    Transform& root = GetAvatarRoot();
    const AvatarConstant* avatar = dataSet.m_AvatarConstant;
    dataSet.m_GenericBindingConstant =
        m_HasTransformHierarchy
            ? CreateAnimatorGenericBindings(*bindings, root, avatar, controller,
                                            m_AllowConstantClipSamplingOptimization, allocator)
            : CreateAnimatorGenericBindingsOpt(*bindings, root, avatar, controller,
                                               m_AllowConstantClipSamplingOptimization, allocator);
    // Runs before the early return below, so the cached flags match the bindings even in a set
    // that stays uninitialised.
    dataSet.NoteBindings();
    AnimatorGenericBindingConstant* generic = dataSet.m_GenericBindingConstant;
    // Without its memory, workspace and value arrays the Animator stays uninitialised: the
    // controller memory link is what IsInitialize asks for, so it is made last.
    if (generic == nullptr || generic->controllerBindingConstant == nullptr ||
        dataSet.m_AvatarMemory == nullptr || dataSet.m_AvatarWorkspace == nullptr ||
        dataSet.m_AvatarInput == nullptr || dataSet.m_AvatarOutput == nullptr)
        return;
    const ControllerBindingConstant& binding = *generic->controllerBindingConstant;
    const AnimationSet* set = bindings->animationSet;
    const kinetra::ValueArrayConstant* layout = binding.m_DynamicValuesConstant;

    // Kept in a local until the end, because linking it is what turns the set on. When it cannot
    // be made, the stages built so far stay in the set and go with the next clear.
    ControllerMemory* memory =
        CreateControllerMemory(controller, avatar, set, layout, m_ApplyRootMotion, allocator);
    if (memory == nullptr)
        return;
    dataSet.m_AnimationSetMemory = CreateAnimationSetMemory(set, generic->constantCurvesSkipped, allocator);
    dataSet.m_AvatarWorkspace->m_ControllerWorkspace =
        CreateControllerWorkspace(controller, avatar, set, layout, m_ApplyRootMotion, allocator);
    AvatarOutput& output = *dataSet.m_AvatarOutput;
    // The array made with the avatar output does not follow the controller's layout, so it is
    // replaced.
    DestroyValueArray(output.m_DynamicValuesOutput, allocator);
    output.m_DynamicValuesOutput = layout != nullptr ? CreateValueArray(layout, allocator) : nullptr;
    // A second pointer to the same array, so it has to be taken after the replacement.
    dataSet.m_ValuesOutput = output.m_DynamicValuesOutput;
    // One GotoState request per layer.
    AvatarInput& input = *dataSet.m_AvatarInput;
    // Frees a former request array and sets the pointer to null, so it stays null when there are
    // no layers or the allocation fails.
    kinetra::memory::Free(allocator, input.m_GotoStateInfos);
    input.m_GotoStateInfos = nullptr;
    if (controller->m_LayerCount > 0)
    {
        void* requests =
            allocator.Allocate(controller->m_LayerCount * sizeof(kinetra::statemachine::GotoStateRequest),
                               alignof(kinetra::statemachine::GotoStateRequest));
        if (requests != nullptr)
        {
            std::memset(requests, 0,
                        controller->m_LayerCount * sizeof(kinetra::statemachine::GotoStateRequest));
            input.m_GotoStateInfos = static_cast<kinetra::statemachine::GotoStateRequest*>(requests);
        }
    }
    // The output and each layer's blending array start from the bound default values, so a
    // property that no clip writes holds its default instead of unset data.
    if (binding.m_DynamicValuesDefault != nullptr)
    {
        if (output.m_DynamicValuesOutput != nullptr)
            kinetra::ValueArrayCopy(binding.m_DynamicValuesDefault, output.m_DynamicValuesOutput);
        for (UInt32 l = 0; l < memory->m_LayerCount; ++l)
            if (!memory->m_BlendingStateArray[l].m_DynamicValuesBlending.IsNull())
                kinetra::ValueArrayCopy(binding.m_DynamicValuesDefault,
                                        memory->m_BlendingStateArray[l].m_DynamicValuesBlending.Get());
    }
    // From here on the set owns the memory, and the following call marks it as initialised.
    dataSet.m_AvatarMemory->m_ControllerMemory = memory;
    dataSet.NoteControllerMemory();
}

// Replaces the evaluation data set. On an inactive game object it returns before clearing, so
// whatever exists stays.
void Animator::CreateObject()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ClearObject();
    // A game object left without a Transform has nothing to play on.
    if (gameObject->QueryComponentTransform() == nullptr)
        return;
    // Without an Avatar (or its constant) the Animator runs on an empty avatar constant of its own.
    kinetra::animation::AvatarConstant* avatarConstant = nullptr;
    if (Avatar* avatar = GetAvatar())
    {
        avatarConstant = avatar->GetAsset();
        // Registered even when the avatar has no constant yet, so the link to the asset exists
        // before its data does. ClearObject unlinked the node just before.
        avatar->GetUserList().AddUser(m_AvatarUserNode);
    }
    SetupAvatarKinetraDataSet(avatarConstant, m_Allocator, m_EvaluationDataSet);
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // The avatar stage stays in place without a controller, but the set does not count as
    // initialised.
    if (controller == nullptr)
        return;
    controller->AddObjectUser(m_ControllerUserNode);
    SetupBehaviours(*controller);
    const kinetra::animation::ControllerConstant* constant = controller->GetAsset();
    // Kept even without bindings: the data set names the controller it follows.
    m_EvaluationDataSet.m_ControllerConstant = constant;
    // Owned by the controller. The const cast below is only there because the data set stores a
    // plain pointer, and nothing here frees it.
    const AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    if (constant != nullptr && bindings != nullptr)
        SetupControllerKinetraDataSet(constant, const_cast<AnimationSetBindings*>(bindings), m_Allocator,
                                      m_EvaluationDataSet);
    // Sub-state machine callbacks reach behaviours only from a state machine run on the main thread.
    if (m_EvaluationDataSet.m_AvatarInput != nullptr && !m_HasMultiThreadedStateMachine)
        m_EvaluationDataSet.m_AvatarInput->m_BehaviourPlayer = &m_BehaviourPlayer;
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    // Through the object's own class: a stand-in of a controller class is no controller.
    return m_Controller != 0
               ? dynamic_cast<RuntimeAnimatorController*>(static_cast<Object*>(PPtr<Object>(m_Controller)))
               : nullptr;
}

// Takes a set apart from the dependent parts down to the avatar constant, which goes last because
// the others were built from it. Pass the allocator the set was built with.
void Animator::DestroyKinetraDataSet(KinetraDataSet& dataSet, kinetra::memory::Allocator& allocator)
{
    using namespace kinetra::animation;
    DestroyAnimationSetMemory(dataSet.m_AnimationSetMemory, allocator);
    // The bound objects stop telling us first; the records go with the rest.
    DestroyAnimatorGenericBindings(dataSet.m_GenericBindingConstant, allocator);
    DestroyAvatarBindingConstant(dataSet.m_AvatarBindingConstant, allocator);
    // The controller's workspace is reached through the avatar's, so it goes first; the controller
    // memory below follows the same rule.
    if (dataSet.m_AvatarWorkspace != nullptr && dataSet.m_AvatarWorkspace->m_ControllerWorkspace != nullptr)
        DestroyControllerWorkspace(dataSet.m_AvatarWorkspace->m_ControllerWorkspace, allocator);
    DestroyAvatarOutput(dataSet.m_AvatarOutput, allocator);
    DestroyAvatarInput(dataSet.m_AvatarInput, allocator);
    if (dataSet.m_AvatarMemory != nullptr && dataSet.m_AvatarMemorySize == 0 &&
        !dataSet.m_AvatarMemory->m_ControllerMemory.IsNull())
        DestroyControllerMemory(dataSet.m_AvatarMemory->m_ControllerMemory.Get(), allocator);
    DestroyAvatarMemory(dataSet.m_AvatarMemory, allocator);
    DestroyAvatarWorkspace(dataSet.m_AvatarWorkspace, allocator);
    if (dataSet.m_OwnsAvatarConstant)
        DestroyAvatarConstant(dataSet.m_AvatarConstant, allocator);
    // Leaves all pointers null, so clearing the set again, as the destructor does after
    // MainThreadCleanup, frees nothing twice.
    dataSet.Clear();
}

void Animator::ClearSamplingDataSet()
{
    // The one-clip controller and its bindings live in the same blocks: they go with them.
    DestroyKinetraDataSet(m_SamplingDataSet, m_SamplingAllocator);
    // Only after the destruction above, which still reads structures lying in these blocks.
    m_SamplingAllocator.ReleaseAll();
}

// Frees both data sets and leaves the asset user lists, in an order that lets other users of the
// data finish first.
void Animator::ClearObject()
{
    // Sent while the data is still there, so listeners can drop what they derived from it.
    InvokeEvent(kAnimatorClearedEvent);
    // Skinning jobs read the avatar output's pose.
    SyncFence(m_Fence);
    DestroyKinetraDataSet(m_EvaluationDataSet, m_Allocator);
    ClearSamplingDataSet();
    m_ClipCache.clear();
    DestroyBehaviourClones();
    // Takes this Animator off the controller's and the avatar's user lists, so neither asset keeps
    // a node of a cleared Animator.
    m_ControllerUserNode.Clear();
    m_AvatarUserNode.Clear();
}

// Poses the object from one clip at one time, apart from the evaluation set and its state. A
// sampling set is built for each call and stays until the next call or ClearObject, so the early
// returns can leave a half-built one behind.
bool Animator::Sample(AnimationClip& clip, float time)
{
    using namespace kinetra::animation;
    using namespace OrvexEngine::Animation;
    if (clip.IsLegacy())
        return false;
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // The controller is needed even though only the clip is played, because it builds the one-clip
    // controller.
    if (controller == nullptr || GetGameObjectPtr() == nullptr || GetGameObjectPtr()->QueryComponentTransform() == nullptr)
        return false;
    // Frees the set of the former call and its blocks before the allocator is used again.
    ClearSamplingDataSet();
    KinetraDataSet& dataSet = m_SamplingDataSet;
    kinetra::memory::Allocator& allocator = m_SamplingAllocator;
    Avatar* avatar = GetAvatar();
    SetupAvatarKinetraDataSet(avatar != nullptr ? avatar->GetAsset() : nullptr, allocator, dataSet);
    const ControllerConstant* constant = controller->BuildCustomController(clip, allocator);
    if (constant == nullptr)
        return false;
    dynamic_array<PPtr<AnimationClip>> clips(kMemTempAlloc);
    // The only clip gets index 0, which is why the code below reads entry 0 of the clip arrays.
    clips.push_back(PPtr<AnimationClip>(&clip));
    AnimationSetBindings* bindings = CreateAnimationSetBindings(constant, clips, allocator);
    if (bindings == nullptr)
        return false;
    SetupControllerKinetraDataSet(constant, bindings, allocator, dataSet);
    // Without the controller's memory the data set is incomplete.
    if (!dataSet.m_Initialized || dataSet.m_AnimationSetMemory == nullptr ||
        dataSet.m_GenericBindingConstant == nullptr)
        return false;

    const AvatarConstant* avatarConstant = dataSet.m_AvatarConstant;
    const bool humanoid = avatarConstant != nullptr && IsHumanoid(*avatarConstant);
    AvatarOutput& output = *dataSet.m_AvatarOutput;
    AvatarWorkspace& workspace = *dataSet.m_AvatarWorkspace;
    AvatarMemory& memory = *dataSet.m_AvatarMemory;
    const AnimatorGenericBindingConstant& generic = *dataSet.m_GenericBindingConstant;
    const AvatarBindingConstant* avatarBinding = dataSet.m_AvatarBindingConstant;
    Transform& own = *GetGameObjectPtr()->QueryComponentTransform();
    const ClipMuscleConstant* muscleClip = clip.GetRuntimeAsset();
    if (muscleClip == nullptr)
    {
        // The body still takes its default pose: every muscle 0, the root at identity.
        if (humanoid && output.m_HumanPoseOutput != nullptr && output.m_SkeletonPoseOutput != nullptr)
        {
            *output.m_HumanPoseOutput = kinetra::human::HumanPose();
            *output.m_HumanPoseBaseOutput = kinetra::human::HumanPose();
            EvaluateAvatarRetarget(avatarConstant, dataSet.m_AvatarInput, &output, &memory, &workspace,
                                   constant);
            EvaluateAvatarEnd(avatarConstant, dataSet.m_AvatarInput, &output, &memory, &workspace);
            if (avatarBinding != nullptr)
                SetHumanTransformPropertyValues(*avatarBinding, *output.m_SkeletonPoseOutput);
            SetTransformPropertyApplyMainThread(own, nullptr, avatarBinding);
        }
        // The result is false even when the default pose was written above, because no clip data
        // was applied.
        return false;
    }

    const AnimationSet* set = bindings->animationSet;
    AnimationSetMemory& setMemory = *dataSet.m_AnimationSetMemory;
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    const ControllerBindingConstant* binding = generic.controllerBindingConstant;
    kinetra::ValueArray* values = output.m_DynamicValuesOutput;
    // Gathers the conditions for everything dereferenced below, so a clip without usable bindings
    // ends here with nothing written to the objects.
    if (set == nullptr || set->m_ClipCount == 0 || set->m_ClipConstant == nullptr ||
        setMemory.m_ClipCount == 0 || setMemory.m_ClipMemory == nullptr ||
        setMemory.m_ClipMemory[0] == nullptr || setMemory.m_ClipOutput == nullptr ||
        controllerWorkspace == nullptr || controllerWorkspace->m_ReadMask == nullptr || binding == nullptr ||
        binding->m_DynamicValuesDefault == nullptr || values == nullptr)
        return false;
    ClipInput input;
    // The time goes in as given, with no wrapping or clamping at this point.
    input.m_Time = time;
    if (!muscleClip->m_Clip.IsNull())
        EvaluateClip(*muscleClip->m_Clip, input, *setMemory.m_ClipMemory[0], *setMemory.m_ClipOutput);
    kinetra::SetValueMask(controllerWorkspace->m_ReadMask, false);
    // Starts from the default values and lays the clip's curves over them, using the index tables
    // of the set's one clip.
    ValuesFromClip(*binding->m_DynamicValuesDefault, *muscleClip, *setMemory.m_ClipOutput,
                   set->m_ClipConstant[0].m_Bindings, set->m_IntegerRemapStride, *values,
                   *controllerWorkspace->m_ReadMask, false);
    if (humanoid && output.m_HumanPoseOutput != nullptr && output.m_HumanPoseBaseOutput != nullptr)
    {
        GetHumanPose(*muscleClip, setMemory.m_ClipOutput->m_Values, *output.m_HumanPoseOutput);
        // Both pose outputs are given the same content before the retarget. The retarget and the
        // end step then run in this order to produce the skeleton pose that is written to the
        // transforms below.
        kinetra::human::HumanPoseCopy(*output.m_HumanPoseBaseOutput, *output.m_HumanPoseOutput, false);
        EvaluateAvatarRetarget(avatarConstant, dataSet.m_AvatarInput, &output, &memory, &workspace, constant);
        EvaluateAvatarEnd(avatarConstant, dataSet.m_AvatarInput, &output, &memory, &workspace);
    }
    // Animated floats that drive controller parameters.
    if (set->m_AdditionalIndexArray != nullptr && !memory.m_ControllerMemory->m_Values.IsNull())
        kinetra::ValueArrayCopy(binding->m_DynamicValuesConstant, values, constant->m_Values.Get(),
                                memory.m_ControllerMemory->m_Values.Get(), set->m_AdditionalIndexArray);
    // The human skeleton pose and then the generic transform values are written first, and the
    // apply step follows with both bindings, so it covers the two. Floats and references come
    // after the transforms.
    if (humanoid && avatarBinding != nullptr && output.m_SkeletonPoseOutput != nullptr)
        SetHumanTransformPropertyValues(*avatarBinding, *output.m_SkeletonPoseOutput);
    SetGenericTransformPropertyValues(generic, *values, nullptr);
    SetTransformPropertyApplyMainThread(own, &generic, avatarBinding);
    SetGenericFloatPropertyValues(generic, *values);
    SetGenericPPtrPropertyValues(generic, *values);
    return true;
}

// Keeps the avatar root in step with a Transform moved from outside. Only the evaluation set needs
// it, since a sampling set reads the placement when it is built.
void Animator::TransformChanged(int mask)
{
    Transform* transform = GetGameObjectPtr()->QueryComponentTransform();
    if (m_EvaluationDataSet.m_AvatarMemory != nullptr && transform != nullptr)
        SetAvatarX(*transform, mask, *m_EvaluationDataSet.m_AvatarMemory);
}
