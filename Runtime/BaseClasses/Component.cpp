/*
 * Implements the base of what is attached to a game object: a single link, m_GameObject, through
 * which naming, messages and garbage-collection marking are forwarded. The link starts out null
 * and is filled in by Transfer when data is read or references are remapped, so the forwarding
 * methods test it first. The macros near the end instantiate Transfer for each supported transfer
 * type, and RegisterClass_Component records the class for later registration.
 */
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Orvex
{
Component::Component(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode)
    , m_GameObject(nullptr)
{
}

Component::~Component() {}

void Component::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

// CheckConsistency: GameObjectConsistency.cpp.

const char* Component::GetName() const
{
    // The name belongs to the game object, so its components share it, and SetName renames the
    // object itself.
    if (m_GameObject != nullptr)
        return m_GameObject->GetName();
    // An unattached component goes by its class name.
    return GetClassName().c_str();
}

void Component::SetName(const char* name)
{
    // Without a game object the new name is dropped, as there is nowhere to keep it.
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

int Component::CalculateSupportedMessages()
{
    return 0;
}

void Component::SupportedMessagesDidChange(int) {}
void Component::WillDestroyComponent() {}
void Component::Deactivate(DeactivateOperation) {}

int Component::GetGameObjectInstanceID() const
{
    // 0 stands for no game object.
    return m_GameObject ? m_GameObject->GetInstanceID() : 0;
}

void Component::MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const
{
    // Marks the owning game object by instance ID, not this component directly.
    MarkInstanceIDAsRoot(GetGameObjectInstanceID(), state);
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first; reading and writing share this one order.
    Super::Transfer(transfer);
    // When links are skipped, m_GameObject keeps its current value.
    if (transfer.GetFlags() & kTransferSkipObjectLinks)
        return;

    // Starts from the current link, so a writing pass stores the present game object's reference.
    PPtr<GameObject> gameObject(m_GameObject);
    transfer.Transfer(gameObject, "m_GameObject", kHideInEditorMask | kMetaHierarchyLink | kStrongPPtrMask);
    // Reading, or a remapping pass that rewrites references: the link takes the object found.
    if (!transfer.IsReadingPPtr())
        return;
    // Looks up the object for the ID just read; the flag tells the lookup whether this is the
    // loading thread.
    Object* object = PreallocateObjectFromPersistentManager(
        gameObject.GetInstanceID(), (transfer.GetFlags() & kTransferOnLoadingThread) != 0);
    // A reference to anything but a game object is bad data, not a link.
    if (object != nullptr &&
        !Object::IsDerivedFromClassID(object->GetClassID(), GameObject::GetClassIDStatic()))
    {
        DebugStringToFile(
            "The component's game object reference points at an object that is not a game object.", 0,
            __FILE__, __LINE__, kLogModeError, GetInstanceID());
        object = nullptr;
    }
    // The cast relies on the class check above. A missing or rejected object leaves the link null,
    // replacing the earlier one.
    m_GameObject = static_cast<GameObject*>(object);
}

// Pairs the virtual entry point for one transfer type with the explicit instantiation of Transfer,
// whose body is visible only in this source file.
#define ORVEX_COMPONENT_REDIRECT(TransferType)                                                               \
    void Component::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Component::Transfer<TransferType>(TransferType&);
ORVEX_COMPONENT_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_COMPONENT_REDIRECT(StreamedBinaryRead<false>)
ORVEX_COMPONENT_REDIRECT(RemapPPtrTransfer)
ORVEX_COMPONENT_REDIRECT(StreamedBinaryRead<true>)
ORVEX_COMPONENT_REDIRECT(SafeBinaryRead)
ORVEX_COMPONENT_REDIRECT(ProxyTransfer)
ORVEX_COMPONENT_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_COMPONENT_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(Component, "Component", false)
} // namespace Orvex

void RegisterClass_Component()
{
    // Component needs no class callbacks, so only its register function is recorded.
    RegisterInitializeClassCallback(Orvex::Component::GetClassIDStatic(), Orvex::Component::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
