/*
 * Keeps a group's alpha and three flags and tells the transform subtree whenever they may have
 * changed. Setters, load, manager registration and removal, and a parent change all end in
 * SendCanvasGroupChanged, which broadcasts from the group's own transform. The message carries no
 * values, so receivers have to read the group again. Reset and CheckConsistency write the fields
 * without broadcasting.
 */
#include "Runtime/UI/CanvasGroup.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace UI
{
namespace
{
// The unchecked downcast holds because InitializeClass registers this handler under CanvasGroup's
// own class ID. Moving to a new parent changes which groups lie above, so alpha inherited below is
// stale even though no field here changed.
void TransformParentChangedHandler(void* receiver, int, MessageData&)
{
    static_cast<CanvasGroup*>(static_cast<Orvex::Component*>(receiver))->SendCanvasGroupChanged();
}
} // namespace

CanvasGroup::CanvasGroup(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Alpha(1.0f)
    , m_Interactable(true)
    , m_BlocksRaycasts(true)
    , m_IgnoreParentGroups(false)
{
}

CanvasGroup::~CanvasGroup() {}

void CanvasGroup::Reset()
{
    Super::Reset();
    m_Alpha = 1.0f;
    m_Interactable = true;
    m_BlocksRaycasts = true;
    m_IgnoreParentGroups = false;
}

template <class TransferFunction> void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Field order and names form the serialized layout, so reordering or renaming them affects
    // existing data. The three bools follow a float, and Align pads after them so that the next
    // data starts on a 4-byte boundary.
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

// Transfer is a template defined only in this source file, so each stream type needs the explicit
// instantiation here as well as its virtual override.
#define ORVEX_CANVASGROUP_REDIRECT(TransferType)                                                             \
    void CanvasGroup::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void CanvasGroup::Transfer<TransferType>(TransferType&);
ORVEX_CANVASGROUP_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_CANVASGROUP_REDIRECT(StreamedBinaryRead<false>)
ORVEX_CANVASGROUP_REDIRECT(StreamedBinaryRead<true>)
ORVEX_CANVASGROUP_REDIRECT(SafeBinaryRead)
ORVEX_CANVASGROUP_REDIRECT(ProxyTransfer)
ORVEX_CANVASGROUP_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_CANVASGROUP_REDIRECT

void CanvasGroup::SendCanvasGroupChanged()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    // With no active game object nothing is sent, yet a setter has already stored its value.
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    if (Transform* transform = gameObject->QueryComponentTransform())
    {
        MessageData data;
        transform->BroadcastMessageAny(kCanvasGroupChanged, data);
    }
}

void CanvasGroup::SetAlpha(float alpha)
{
    // Setting an equal value returns early, which spares the whole subtree a broadcast.
    if (alpha == m_Alpha)
        return;
    m_Alpha = alpha;
    SendCanvasGroupChanged();
}

void CanvasGroup::SetInteractable(bool value)
{
    if (value == m_Interactable)
        return;
    m_Interactable = value;
    SendCanvasGroupChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool value)
{
    if (value == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = value;
    SendCanvasGroupChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool value)
{
    if (value == m_IgnoreParentGroups)
        return;
    m_IgnoreParentGroups = value;
    SendCanvasGroupChanged();
}

void CanvasGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The broadcast is skipped only when both bits of 5 are set: mode 4 gives 4 and sends, mode 7
    // gives 5 and does not.
    if ((mode & 5) != 5)
        SendCanvasGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Brings alpha into 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0.
    m_Alpha = m_Alpha < 0.0f ? 0.0f : (m_Alpha > 1.0f ? 1.0f : m_Alpha);
}

void CanvasGroup::AddToManager()
{
    SendCanvasGroupChanged();
}

void CanvasGroup::RemoveFromManager()
{
    SendCanvasGroupChanged();
}

void CanvasGroup::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformParentChanged,
                                              TransformParentChangedHandler, 0);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(CanvasGroup, "CanvasGroup", true)
} // namespace UI
