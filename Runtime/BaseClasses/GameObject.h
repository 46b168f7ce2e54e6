#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class AwakeFromLoadQueue;
class MessageHandler;
class MessageForwarder;
class MessageIdentifier;
struct MessageData;
typedef void (*MessagePtr)(void* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessagePtr)(void* receiver, int messageID, MessageData& data);
class Transform;

namespace Orvex
{
class Component;
class GameObject;

// The supported-message mask: which callbacks some component of a game object wants.
enum SupportedMessages
{
    kSupportsCollisionStay = 1,
    kSupportsCollisionEnterExit = 2,
    kSupportsTransformChanged = 8,
    kSupportsWillRenderObject = 16,
    kSupportsVelocityChanged = 32,
    kSupportsAnimatorMove = 64,
    kSupportsAnimatorIK = 128,
    kSupportsCollision2D = 256,
};

// Links an active game object into one of the GameObjectManager's lists.
struct GameObjectListNode
{
    GameObjectListNode* m_Prev; // null while unlinked
    GameObjectListNode* m_Next;
    GameObject* m_Data; // always the owning game object

    bool IsInList() const { return m_Prev != nullptr; }
    // Joins the neighbours and clears both links.
    void RemoveFromList();
    // Links this node just before `before` (at the end of a list whose head is `before`).
    void InsertBefore(GameObjectListNode& before);
};

// The scene entity: an ordered list of components, a layer, a tag, a name and its own active flag.
// It is the unit messages are delivered to. Main thread only.
class GameObject : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(GameObject, EditorExtension, 1)

    struct ComponentPair
    {
        int classID; // mirrors the component's class ID
        Component* component;

        int GetClassID() const { return classID; }
        Component* GetComponentPtr() const { return component; }
    };
    typedef dynamic_array<ComponentPair> Container;

    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Keeps the low six bits and passes the value on to every component.
    void SetHideFlags(int flags) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;

    // Version 4, after the Object base: "m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    // The component list.
    int GetComponentCount() const { return (int)m_Component.size(); }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[(size_t)index].component; }
    Component& GetComponentAtIndex(int index) const { return *m_Component[(size_t)index].component; }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[(size_t)index].classID; }
    // -1 when the component is not listed.
    int GetComponentIndex(const Component* component) const;
    // The first component whose class derives from classID; null when none.
    Component* QueryComponentImplementation(int classID) const;
    // The first component of exactly that class.
    Component* QueryComponentExactTypeImplementation(int classID) const;
    template <class T> T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentImplementation(T::GetClassIDStatic()));
    }
    // The first Transform (4) or RectTransform (224) entry; null when none.
    Component* QueryComponentTransformPtr() const;
    ::Transform* QueryComponentTransform() const;
    template <class T> T* QueryComponentTransform() const
    {
        return static_cast<T*>(QueryComponentTransformPtr());
    }
    int CountDerivedComponents(int classID) const;
    // The first component that conflicts with a component of classID.
    Component* FindConflictingComponentPtr(int classID) const;

    // Attaches a component: hide flags, owner, wake-up, the added-component message, the mask.
    void AddComponentInternal(Component* component);
    // Appends and sets the owner, nothing else.
    static void AddComponentInternal(GameObject& gameObject, Component& component);
    // Detaches: the removed-component message to the rest, then the mask.
    void RemoveComponentAtIndex(int index);
    // Silently takes the component off its game object's list; nothing for a detached one.
    static void RemoveComponentFromGameObjectInternal(Component& component);
    // Stores the referenced component and its class; an unloadable reference is logged and
    // leaves the entry unchanged.
    void SetComponentAtIndexInternal(PPtr<Component> component, int index);
    // Swaps two entries; an enabled behaviour among them is disabled and enabled again.
    void SwapComponents(int index1, int index2);
    // Leaves exactly one Transform or RectTransform, first in the list; true when there was one.
    bool EnsureUniqueTransform(bool laterTransformWins, bool evenIfPersistent);
    // Behaviour's enabled flag as SwapComponents needs it; installed by the Behaviour class.
    struct BehaviourEnabledHooks
    {
        bool (*getEnabled)(Component& behaviour);
        void (*setEnabled)(Component& behaviour, bool enabled);
    };
    static void SetBehaviourEnabledHooks(const BehaviourEnabledHooks& hooks);
    Container& GetComponentContainerInternal() { return m_Component; }

    UInt32 GetLayer() const { return m_Layer; }
    UInt32 GetLayerMask() const { return 1u << m_Layer; }
    // Layers above 31 are refused with an error.
    void SetLayer(int layer);
    UInt32 GetTag() const { return m_Tag; }
    void SetTag(UInt32 tag);
    bool IsSelfActive() const { return m_IsActive; }
    bool IsDestroying() const { return m_IsDestroying; }

    // Layer, tag, own active flag and name, for cloning.
    void CopyProperties(GameObject& destination) const;

    // The supported-message mask.
    int GetSupportedMessages() const { return m_SupportedMessages; }
    // Recomputes and tells the components when it changed.
    void SetSupportedMessagesDirty();
    // Recomputes without telling anyone.
    int GetSupportedMessagesRecalculate();
    void InvalidateSupportedMessages() { m_SupportedMessages = 0; }

    // Destruction has begun: each component is told, and the mask stays 0 from now on.
    void WillDestroyGameObject();

    // Keeps every component alive through the unused-asset collection.
    void MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const;

    typedef void SetGONameFunction(GameObject* gameObject);
    typedef void DestroyedCallbackFunction(GameObject* gameObject);
    static void RegisterSetGONameCallback(SetGONameFunction* callback);
    static void RegisterDestroyedCallback(DestroyedCallbackFunction* callback);
    static void InvokeDestroyedCallback(GameObject* gameObject);

    bool GetIsStaticDeprecated() const { return false; }
    void SetIsStaticDeprecated(bool) {}
    bool IsStaticBatchable() const { return false; }

    // Messages. Delivery re-reads the component count after each call, since handlers may add
    // or remove components.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);
    static void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessagePtr callback,
                                       int expectedParameter);
    static void RegisterAllMessagesHandler(int classID, MessagePtr callback, CanHandleMessagePtr canHandle);
    // Creates the handler and the registration list and assigns the message IDs; after all
    // classes are registered, before any class initialisation.
    static void InitializeMessageIdentifiers();
    // Merges inherited handlers and builds the support matrix; after every class initialisation.
    static void InitializeMessageHandlers();
    static MessageHandler& GetMessageHandler();
    // Null before InitializeMessageIdentifiers and after CleanupClass.
    static MessageHandler* GetMessageHandlerPtr();

    // Class hooks: the GameObjectManager, and at clean-up the handler and the registration list.
    static void InitializeClass();
    static void CleanupClass();

    // Activation.
    // Active in the hierarchy (cached).
    bool IsActive() const;
    // Sets the own flag and wakes the components when not yet active in the hierarchy.
    void Activate();
    // Relinks the node into the manager's tagged or untagged list, or leaves it unlinked.
    void UpdateActiveGONode();
    // The own flags up the parent chain, without the asset rule and without the cache.
    bool IsActiveIgnoreImplicitPrefab() const;
    // Clears the own flag; when that deactivates, the components hear `operation`.
    void Deactivate(DeactivateOperation operation);
    // The scripting API's active setter.
    void SetSelfActive(bool active);
    void SetActiveRecursivelyDeprecated(bool active);
    // Sets the own flag of this game object and of every descendant: no pass, no messages.
    void MarkActiveRecursively(bool active);
    // Re-evaluates the activity under a new parent, once it has been computed at all.
    void TransformParentHasChanged();
    // The activation pass over the hierarchy: newly active components are woken in the queue's
    // order, newly inactive ones are told, deepest game objects first.
    void ActivateAwakeRecursively(DeactivateOperation operation = kDeactivateSetInactive);
    void ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue);
    // Inside a pass; the hierarchy must not change meanwhile.
    bool IsActivating() const { return m_IsActivating; }

  private:
    Container m_Component;
    UInt32 m_Layer;
    UInt16 m_Tag;
    bool m_IsActive;
    mutable UInt8 m_IsActiveCached; // 0, 1, or 255 = not computed
    bool m_IsDestroying;
    bool m_IsActivating;
    int m_SupportedMessages;
    ConstantString m_Name;
    GameObjectListNode m_ActiveGONode;

    static SetGONameFunction* s_SetGONameCallback;
    static DestroyedCallbackFunction* s_GameObjectDestroyedCallback;
    static MessageHandler* s_MessageHandler;
    static std::vector<MessageForwarder>* s_RegisteredMessageForwarders;
};

// The active game objects, tagged and untagged, each list circular with its head as sentinel.
class GameObjectManager
{
  public:
    GameObjectManager();

    GameObjectListNode m_TaggedActive;
    GameObjectListNode m_UntaggedActive;

    static void StaticInitialize();
    static void StaticDestroy();
    static GameObjectManager* s_Instance;
};
GameObjectManager& GetGameObjectManager();
} // namespace Orvex

void RegisterClass_GameObject();
