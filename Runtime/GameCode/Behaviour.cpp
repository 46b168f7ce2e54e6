/*
 * Keeps a behaviour's registration with the update managers in step with its enabled flag and the
 * activity of its game object. Loading and SetEnabled pass that activity to UpdateEnabledState,
 * which calls the subclass's AddToManager or RemoveFromManager only on a real change, while
 * Deactivate unregisters directly. The four global managers are created in InitializeClass and
 * destroyed in CleanupClass, and their getters return null outside that span.
 */
#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
const int kEnabledMetaFlags = 0x101;
}

// A new behaviour starts enabled but unregistered; it joins its managers once UpdateEnabledState
// is told that the game object is active.
Behaviour::Behaviour(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Enabled(1)
    , m_AddedToManager(0)
{
}

// Nothing is unregistered here: the subclass part is already destroyed, and RemoveFromManager is
// pure virtual at this level.
Behaviour::~Behaviour() {}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    // Transfer writes m_Enabled without touching the registration, so the two may disagree after a
    // load. A behaviour without a game object counts as inactive.
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

// The flag changes before the virtual call, so a re-entrant call sees the new state.
void Behaviour::UpdateEnabledState(bool active)
{
    if (active)
    {
        // Activating twice in a row ends here, so the subclass never gets a second AddToManager
        // without a RemoveFromManager between.
        if ((m_Enabled != 0) == (m_AddedToManager != 0))
            return;
        if (m_Enabled)
        {
            m_AddedToManager = 1;
            AddToManager();
        }
        else
        {
            m_AddedToManager = 0;
            RemoveFromManager();
        }
    }
    else if (m_AddedToManager)
    {
        // m_Enabled keeps its value, so the behaviour registers again when its game object next
        // becomes active.
        m_AddedToManager = 0;
        RemoveFromManager();
    }
}

void Behaviour::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (!m_AddedToManager)
        return;
    m_AddedToManager = 0;
    RemoveFromManager();
}

template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
}

// The Transfer template is defined in this source file, so each stream type is instantiated
// explicitly here; other sources could not link against a type left out.
#define ORVEX_BEHAVIOUR_REDIRECT(TransferType)                                                               \
    void Behaviour::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Behaviour::Transfer<TransferType>(TransferType&);
ORVEX_BEHAVIOUR_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_BEHAVIOUR_REDIRECT(StreamedBinaryRead<false>)
ORVEX_BEHAVIOUR_REDIRECT(RemapPPtrTransfer)
ORVEX_BEHAVIOUR_REDIRECT(StreamedBinaryRead<true>)
ORVEX_BEHAVIOUR_REDIRECT(SafeBinaryRead)
ORVEX_BEHAVIOUR_REDIRECT(ProxyTransfer)
ORVEX_BEHAVIOUR_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_BEHAVIOUR_REDIRECT

namespace
{
// The cast is unchecked: the hooks may be given only components that derive from Behaviour.
bool GetBehaviourEnabled(Orvex::Component& behaviour)
{
    return static_cast<Behaviour&>(behaviour).GetEnabled();
}

void SetBehaviourEnabled(Orvex::Component& behaviour, bool enabled)
{
    static_cast<Behaviour&>(behaviour).SetEnabled(enabled);
}
} // namespace

void Behaviour::InitializeClass()
{
    // Swapping components restarts enabled behaviours through these, so they rejoin their
    // update lists in the new order.
    Orvex::GameObject::SetBehaviourEnabledHooks({GetBehaviourEnabled, SetBehaviourEnabled});
    CreateInstanceBehaviourManager();
    CreateInstanceFixedBehaviourManager();
    CreateInstanceLateBehaviourManager();
    CreateInstanceUpdateManager();
}

void Behaviour::CleanupClass()
{
    ReleaseInstanceBehaviourManager();
    ReleaseInstanceFixedBehaviourManager();
    ReleaseInstanceLateBehaviourManager();
    ReleaseInstanceUpdateManager();
    Orvex::GameObject::SetBehaviourEnabledHooks({nullptr, nullptr});
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Behaviour, "Behaviour")

void RegisterClass_Behaviour()
{
    RegisterInitializeClassCallback(Behaviour::GetClassIDStatic(), Behaviour::RegisterClass,
                                    Behaviour::InitializeClass, nullptr, Behaviour::CleanupClass);
}
