#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/Motion.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>

const StateRange* StateMachineBehaviourVectorDescription::FindRange(const StateKey& key) const
{
    const auto less = [](const std::pair<StateKey, StateRange>& pair, const StateKey& k)
    { return pair.first < k; };
    const auto found = std::lower_bound(m_StateMachineBehaviourRanges.begin(),
                                        m_StateMachineBehaviourRanges.end(), key, less);
    return found != m_StateMachineBehaviourRanges.end() && found->first == key ? &found->second : nullptr;
}

void StateMachineBehaviourVectorDescription::Clear()
{
    m_StateMachineBehaviourRanges.clear_dealloc();
    m_StateMachineBehaviourIndices.clear_dealloc();
}

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_UserList(this, kMemDynamicArray)
    , m_DependencyList(this, kMemDynamicArray)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController() {}

kinetra::animation::ControllerConstant*
RuntimeAnimatorController::BuildCustomController(const AnimationClip&, kinetra::memory::Allocator&) const
{
    return nullptr;
}

void RuntimeAnimatorController::RegisterAnimationClips()
{
    AnimationClipVector clips = GetAnimationClipsToRegister();
    m_DependencyList.Clear();
    m_DependencyList.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        if (reference.GetInstanceID() == 0)
            continue;
        // Through the object's own class: a reference from a file may name something else.
        Motion* clip = dynamic_cast<Motion*>(static_cast<Object*>(PPtr<Object>(reference.GetInstanceID())));
        if (clip != nullptr)
            clip->AddSelfToDependencies(m_DependencyList);
    }
}

void RuntimeAnimatorController::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_UserList.SendMessage(message);
}

void RuntimeAnimatorController::MainThreadCleanup()
{
    NotifyObjectUsers(kDidModifyAnimatorController);
    UnlinkAll();
    Super::MainThreadCleanup();
}

void RuntimeAnimatorController::UnlinkAll()
{
    m_DependencyList.Clear();
    m_UserList.Clear();
}

#define ORVEX_CONTROLLER_REDIRECT(TransferType)                                                              \
    void RuntimeAnimatorController::VirtualRedirectTransfer(TransferType& transfer)                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_CONTROLLER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_CONTROLLER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_CONTROLLER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_CONTROLLER_REDIRECT(SafeBinaryRead)
ORVEX_CONTROLLER_REDIRECT(ProxyTransfer)
ORVEX_CONTROLLER_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_CONTROLLER_REDIRECT

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(RuntimeAnimatorController, "RuntimeAnimatorController")

void RegisterClass_RuntimeAnimatorController()
{
    RegisterInitializeClassCallback(RuntimeAnimatorController::GetClassIDStatic(),
                                    RuntimeAnimatorController::RegisterClass, nullptr, nullptr, nullptr);
}
