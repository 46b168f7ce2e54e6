#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"

class MessageIdentifier;
struct MessageData;
struct GarbageCollectorThreadState;

namespace Orvex
{
class GameObject;

// Why a component stops being active, passed to its Deactivate.
enum DeactivateOperation
{
    kDeactivateSetInactive = 0,      // its game object or an ancestor became inactive
    kDeactivateDestroyComponent = 1, // this component is about to be destroyed
    kDeactivateDestroyHierarchy = 2, // the whole hierarchy is about to be destroyed
};

// The base of everything that can be attached to a game object. It borrows its game object's
// name and delivers messages to the components of its game object.
class Component : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(Component, EditorExtension, 2)
    Component(MemLabelId label, ObjectCreationMode mode);
    ~Component() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The game object's name when attached, else the class name.
    const char* GetName() const override;
    // Forwarded to the game object; ignored while detached.
    void SetName(const char* name) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;

    // This component's share of its game object's supported-message mask.
    virtual int CalculateSupportedMessages();
    // Told the game object's new mask after it changed.
    virtual void SupportedMessagesDidChange(int mask);
    // The owning game object starts being destroyed.
    virtual void WillDestroyComponent();
    // The component stops being active.
    virtual void Deactivate(DeactivateOperation operation);

    // After the Object base: "m_GameObject" ("PPtr<GameObject>"), skipped when copying one
    // object's state onto another.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    // Null while detached.
    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    int GetGameObjectInstanceID() const;

    // To every component of the game object, this one included; nothing while detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);

    // Keeps the owning game object alive through the unused-asset collection.
    void MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const;

  private:
    friend class GameObject;
    GameObject* m_GameObject;
};
} // namespace Orvex

void RegisterClass_Component();
