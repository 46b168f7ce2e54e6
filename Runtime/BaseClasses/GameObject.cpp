/*
 * Keeps each game object's ordered list of class ID and component pairs, and stores, edits and
 * searches that list and delivers messages along it. The class ID beside each pointer lets queries
 * and message dispatch pick entries without reading the component. The member calls that attach or
 * detach a component wake or release it, send a message and then rebuild the supported-message
 * mask, while the static variants touch just the list and the owner pointer. Delivery rests on two
 * class-wide objects: InitializeMessageIdentifiers creates them, classes then register their
 * callbacks, and InitializeMessageHandlers merges inherited callbacks and empties the registration
 * list.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Orvex
{
namespace
{
const int kGameObjectVersion = 4;
// Entries of this class ID can only come from stored data; they are dropped without a message.
const int kSilentlyDroppedComponentClassID = 17;

bool IsTransformClass(int classID)
{
    return classID == kTransformClassID || classID == kRectTransformClassID;
}

// Largest registered class ID derived from Component, computed on first use.
int GetHighestGOComponentClassID()
{
    // The result is cached for the life of the process, so a component class registered after the
    // first call is not counted. Callers therefore take the larger of this value and their own
    // class ID before sizing a table.
    static int highest = -1;
    if (highest == -1)
    {
        std::vector<int> derived;
        Object::FindAllDerivedClasses(Component::GetClassIDStatic(), &derived, false);
        // Starting from 0 rather than -1 means that a search which finds no class still caches a
        // result and is not repeated.
        highest = 0;
        for (int classID : derived)
            highest = std::max(highest, classID);
    }
    return highest;
}

// Behaviour's enabled flag, reached without its header: installed by Behaviour's class.
GameObject::BehaviourEnabledHooks gBehaviourEnabledHooks = {nullptr, nullptr};
} // namespace

// Both callbacks are optional: null means nobody listens, and the callers test for it.
GameObject::SetGONameFunction* GameObject::s_SetGONameCallback = nullptr;
GameObject::DestroyedCallbackFunction* GameObject::s_GameObjectDestroyedCallback = nullptr;
MessageHandler* GameObject::s_MessageHandler = nullptr;
MessageForwarders* GameObject::s_RegisteredMessageForwarders = nullptr;

void GameObjectListNode::RemoveFromList()
{
    // An unlinked node has null neighbours, so this test makes a repeated removal harmless and
    // lets the destructor call it unconditionally.
    if (!IsInList())
        return;
    // The lists are circular with the head as sentinel, so both neighbours exist and no end needs
    // a special case. Removing A from a list of head and A leaves the head pointing at itself in
    // both directions.
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = nullptr;
    m_Next = nullptr;
}

void GameObjectListNode::InsertBefore(GameObjectListNode& before)
{
    // Linking a node that is already in a list would leave its old neighbours pointing at it, so
    // it has to be removed first.
    Assert(!IsInList());
    // The old predecessor is read before it is overwritten, so before.m_Prev must be assigned
    // last. With head H and one node A, inserting B before H gives the order H, A, B and back to
    // H.
    m_Prev = before.m_Prev;
    m_Next = &before;
    before.m_Prev->m_Next = this;
    before.m_Prev = this;
}

// ---------------------------------------------------------------------------------------------
// Construction and the Object slots

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode)
    , m_Component(label)
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(false)
    , m_IsActiveCached(255)
    , m_IsDestroying(false)
    , m_IsActivating(false)
    , m_SupportedMessages(0)
{
    // The node has no constructor of its own, and IsInList reads m_Prev, so the links must be null
    // before the first list operation.
    m_ActiveGONode.m_Prev = nullptr;
    m_ActiveGONode.m_Next = nullptr;
    m_ActiveGONode.m_Data = this;
}

GameObject::~GameObject()
{
    // The node is embedded in this object, so a node left linked would leave its neighbours
    // pointing into freed memory.
    m_ActiveGONode.RemoveFromList();
}

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Transfer fills the component list and the fields directly, without messages or mask updates.
    // The mask, the active-list link and the name listener are therefore brought up to date here,
    // once the data is in place.
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
    if (s_SetGONameCallback)
        s_SetGONameCallback(this);
}

// CheckConsistency, with the unique-transform rule: GameObjectConsistency.cpp.

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.assign(name, GetMemoryLabel());
    // Called after the assignment, so that the listener reads the new name from the object.
    if (s_SetGONameCallback)
        s_SetGONameCallback(this);
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentPtrAtIndex(i))
            component->SetHideFlags(flags);
    }
}

// ---------------------------------------------------------------------------------------------
// Serialization

template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kGameObjectVersion);

    // Counted here and reported only after m_Name has been transferred, because the name comes
    // later in the stored order and the message quotes it.
    int unresolved = 0;
    // With this flag the list is neither written nor read, and m_Component keeps its present
    // entries.
    if ((transfer.GetFlags() & kTransferSkipObjectLinks) == 0)
    {
        // Stored as "vector" of "pair" ("first" int, "second" PPtr<Component>).
        typedef std::pair<int, PPtr<Component>> StoredComponent;
        // The live list holds raw pointers but the stored form holds references, so this temporary
        // list stands between them. Any pass that is not reading fills it from the live list
        // first, which also gives a remapping pass its references to rewrite.
        dynamic_array<StoredComponent> stored(GetMemoryLabel());
        if (!transfer.IsReading())
        {
            stored.reserve(m_Component.size());
            for (const ComponentPair& pair : m_Component)
                stored.push_back(StoredComponent(pair.classID, PPtr<Component>(pair.component)));
        }
        transfer.Transfer(stored, "m_Component", kHideInEditorMask | kMetaHierarchyLink | kStrongPPtrMask);
        // Reading, or a remapping pass that rewrites references: the entries take the objects found.
        if (transfer.IsReadingPPtr())
        {
            const bool threaded = (transfer.GetFlags() & kTransferOnLoadingThread) != 0;
            // Nothing is lost by clearing, since the entries are already in the temporary list.
            // The refill keeps their order, and a dropped entry closes the gap: A, missing, C
            // becomes A, C.
            m_Component.clear();
            m_Component.reserve(stored.size());
            for (const StoredComponent& entry : stored)
            {
                Object* object =
                    PreallocateObjectFromPersistentManager(entry.second.GetInstanceID(), threaded);
                // A reference to anything but a component is bad data, not a component.
                if (object != nullptr &&
                    !Object::IsDerivedFromClassID(object->GetClassID(), Component::GetClassIDStatic()))
                {
                    DebugStringToFile("The game object's component list refers to an object that is not a "
                                      "component.",
                                      0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
                    // This case is logged at once and is not added to the unresolved count, so one
                    // bad entry is not reported twice.
                    continue;
                }
                // Every walk over the list expects a component: a reference that names none is dropped.
                if (object == nullptr)
                {
                    // If two entries resolve to nothing, one with class ID 17 and one with class
                    // ID 4, both are dropped but the count ends at 1.
                    if (entry.first != kSilentlyDroppedComponentClassID)
                        ++unresolved;
                    continue;
                }
                const ComponentPair pair = {entry.first, static_cast<Component*>(object)};
                m_Component.push_back(pair);
            }
        }
    }

    // The order of these calls is the stored order, so moving or renaming one changes the format
    // of the data.
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");

    // Said once the name is known; the recursive file lock lets a read in progress ask for the path.
    if (unresolved != 0)
    {
        // Through the interface: the object model does not link the persistent manager itself.
        IPersistentManager* manager = GetPersistentManagerPtr();
        // Without a persistent manager the path is empty, and the error is still logged with the
        // name and the count.
        const std::string path = manager != nullptr ? manager->GetPathName(GetInstanceID()) : std::string();
        DebugStringToFile(Format("Game object '%s' in '%s': %d component reference(s) name no object and "
                                 "were dropped from its component list.",
                                 m_Name.c_str(), path.c_str(), unresolved),
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    }

    // Assets stored before version 4 kept no meaningful flag.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
        m_IsActive = true;
}

// Transfer is a template defined in this file, so each transfer type needs an explicit
// instantiation here along with its virtual override. Supporting another type takes a line below
// and a matching declaration in the class.
#define ORVEX_GAMEOBJECT_REDIRECT(TransferType)                                                              \
    void GameObject::VirtualRedirectTransfer(TransferType& transfer)                                         \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void GameObject::Transfer<TransferType>(TransferType&);
ORVEX_GAMEOBJECT_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_GAMEOBJECT_REDIRECT(StreamedBinaryRead<false>)
ORVEX_GAMEOBJECT_REDIRECT(RemapPPtrTransfer)
ORVEX_GAMEOBJECT_REDIRECT(StreamedBinaryRead<true>)
ORVEX_GAMEOBJECT_REDIRECT(SafeBinaryRead)
ORVEX_GAMEOBJECT_REDIRECT(ProxyTransfer)
ORVEX_GAMEOBJECT_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_GAMEOBJECT_REDIRECT

// ---------------------------------------------------------------------------------------------
// The component list

int GameObject::GetComponentIndex(const Component* component) const
{
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (m_Component[(size_t)i].component == component)
            return i;
    }
    return -1;
}

// List order decides when several components match: the first entry whose class is or derives from
// classID is returned.
Component* GameObject::QueryComponentImplementation(int classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (Object::IsDerivedFromClassID(pair.classID, classID))
            return pair.component;
    }
    return nullptr;
}

Component* GameObject::QueryComponentExactTypeImplementation(int classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        // Base classes are not considered here, so a search for class ID 4 passes over an entry
        // with class ID 224.
        if (pair.classID == classID)
            return pair.component;
    }
    return nullptr;
}

Component* GameObject::QueryComponentTransformPtr() const
{
    for (const ComponentPair& pair : m_Component)
    {
        // Compares against the two transform class IDs directly, so no walk up the class hierarchy
        // is needed.
        if (IsTransformClass(pair.classID))
            return pair.component;
    }
    return nullptr;
}

::Transform* GameObject::QueryComponentTransform() const
{
    return static_cast<::Transform*>(QueryComponentTransformPtr());
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (Object::IsDerivedFromClassID(pair.classID, classID))
            ++count;
    }
    return count;
}

Component* GameObject::FindConflictingComponentPtr(int classID) const
{
    // Null is the answer both when classID has no conflicts at all and when none of them is
    // present.
    const vector_set<int>& conflicts = FindConflictingComponents(classID);
    if (conflicts.empty())
        return nullptr;
    // The outer loop runs over the components, so the result is the earliest conflicting entry in
    // the list, whatever the order of the conflict set. A listed class also conflicts through its
    // derived classes.
    for (const ComponentPair& pair : m_Component)
    {
        for (int conflict : conflicts)
        {
            if (Object::IsDerivedFromClassID(pair.classID, conflict))
                return pair.component;
        }
    }
    return nullptr;
}

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
    {
        AssertString("AddComponentInternal called without a component");
        return;
    }
    const ComponentPair pair = {component->GetClassID(), component};
    // The entry and the owner pointer are set before AwakeFromLoad, so the waking component can
    // already reach its game object and its siblings.
    m_Component.push_back(pair);
    component->SetHideFlags(GetHideFlags());
    component->m_GameObject = this;
    // A component added to an active object is woken as activated, otherwise with the default
    // mode.
    component->AwakeFromLoad(IsActive() ? kAwakeFromLoadActivated : kAwakeFromLoadDefault);

    // The new component is already in the list, so it receives this message too if its class
    // handles it. The mask is rebuilt last, after handlers have had the chance to change the list.
    MessageData data;
    data.SetData(component, Component::GetClassIDStatic());
    SendMessageAny(kDidAddComponent, data);
    SetSupportedMessagesDirty();
}

void GameObject::AddComponentInternal(GameObject& gameObject, Component& component)
{
    // Hide flags, wake-up, the message and the mask are all left out, so a caller that needs them
    // has to see to them itself.
    const ComponentPair pair = {component.GetClassID(), &component};
    gameObject.m_Component.push_back(pair);
    component.m_GameObject = &gameObject;
}

void GameObject::RemoveComponentAtIndex(int index)
{
    // The unsigned comparison covers both ends at once: -1 becomes 4294967295 and fails the same
    // test as an index past the end.
    if ((unsigned)index >= (unsigned)GetComponentCount())
    {
        AssertString("RemoveComponentAtIndex: index out of range");
        return;
    }
    Component* component = m_Component[(size_t)index].component;
    // The entry goes before the message is sent, so the removed component does not receive it,
    // though the data still carries its pointer. The component is detached here, not destroyed.
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->m_GameObject = nullptr;

    MessageData data;
    data.SetData(component, Component::GetClassIDStatic());
    SendMessageAny(kDidRemoveComponent, data);
    SetSupportedMessagesDirty();
}

void GameObject::RemoveComponentFromGameObjectInternal(Component& component)
{
    // The owner pointer names the list to search. It is cleared even if the component turns out
    // not to be in that list, and neither a message nor a mask update follows.
    GameObject* gameObject = component.m_GameObject;
    if (gameObject == nullptr)
        return;
    const int index = gameObject->GetComponentIndex(&component);
    if (index != -1)
        gameObject->m_Component.erase(gameObject->m_Component.begin() + index);
    component.m_GameObject = nullptr;
}

void GameObject::SetComponentAtIndexInternal(PPtr<Component> reference, int index)
{
    if ((unsigned)index >= (unsigned)GetComponentCount())
    {
        AssertString("SetComponentAtIndexInternal: index out of range");
        return;
    }
    // Converting the reference to a pointer looks up the object, and a null result means it could
    // not be obtained.
    Component* component = reference;
    if (component == nullptr)
    {
        DebugStringToFile("The component to store in the game object's list could not be loaded.", 0,
                          __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // The class ID is taken from the component itself so that the pair stays in step. Only the
    // entry changes: owner pointers, wake-up, messages and the mask are not touched.
    m_Component[(size_t)index].classID = component->GetClassID();
    m_Component[(size_t)index].component = component;
}

void GameObject::SwapComponents(int index1, int index2)
{
    if ((unsigned)index1 >= (unsigned)GetComponentCount() ||
        (unsigned)index2 >= (unsigned)GetComponentCount())
    {
        AssertString("SwapComponents: index out of range");
        return;
    }
    // The swap is complete before any behaviour is toggled, so each one registers again with both
    // entries in their final places.
    std::swap(m_Component[(size_t)index1], m_Component[(size_t)index2]);

    // An enabled behaviour is disabled and enabled again so that it re-registers in its new order.
    const int indices[2] = {index1, index2};
    for (int index : indices)
    {
        Component* component = m_Component[(size_t)index].component;
        if (component == nullptr || !Object::IsDerivedFromClassID(component->GetClassID(), kBehaviourClassID))
            continue;
        // Until the hooks are installed the entries are still swapped, but no behaviour is
        // toggled.
        if (gBehaviourEnabledHooks.getEnabled == nullptr || gBehaviourEnabledHooks.setEnabled == nullptr)
            continue;
        // A disabled behaviour is left alone, as toggling it would end with it enabled.
        if (gBehaviourEnabledHooks.getEnabled(*component))
        {
            gBehaviourEnabledHooks.setEnabled(*component, false);
            gBehaviourEnabledHooks.setEnabled(*component, true);
        }
    }
}

void GameObject::SetBehaviourEnabledHooks(const BehaviourEnabledHooks& hooks)
{
    gBehaviourEnabledHooks = hooks;
}

// ---------------------------------------------------------------------------------------------
// Layer, tag and properties

void GameObject::SetLayer(int layer)
{
    // GetLayerMask shifts a 32-bit 1 by the layer, so 31 is the largest value that gives a valid
    // shift. The cast also rejects negative layers.
    if ((unsigned)layer > 31u)
    {
        DebugStringToFile(
            "A game object can only be in one layer. The layer needs to be in the range [0...31]", 0,
            __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_Layer = (UInt32)layer;
    MessageData data;
    SendMessageAny(kLayerChanged, data);
}

void GameObject::SetTag(UInt32 tag)
{
    m_Tag = (UInt16)tag;
    // The tag decides which of the manager's two lists holds an active object, so the node has to
    // be relinked as soon as the tag changes.
    UpdateActiveGONode();
    MessageData data;
    // A tag change is announced with the same message as a layer change and with empty data, so a
    // receiver cannot tell from the message which of the two it was.
    SendMessageAny(kLayerChanged, data);
}

// Components are not copied, and the name is assigned directly, so the set-name callback does not
// run for the destination.
void GameObject::CopyProperties(GameObject& destination) const
{
    destination.m_Layer = m_Layer;
    destination.m_Tag = m_Tag;
    destination.m_IsActive = m_IsActive;
    destination.m_Name.assign(m_Name.c_str(), destination.GetMemoryLabel());
    // The cached activity was worked out from the old own flag, and 255 marks it as not computed.
    destination.m_IsActiveCached = 255;
}

// ---------------------------------------------------------------------------------------------
// The supported-message mask

void GameObject::SetSupportedMessagesDirty()
{
    // The old mask is kept to tell whether anything changed. With a mask of 10 (2 and 8), a new
    // component that wants 8 leaves it at 10 and nobody is told. One that wants 16 makes it 26,
    // and every component is told, the new one included.
    const int oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    // Once destruction has begun the mask is left at 0 and no component is notified.
    if (m_IsDestroying)
        return;
    m_SupportedMessages = GetSupportedMessagesRecalculate();
    if (m_SupportedMessages == oldMask)
        return;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentPtrAtIndex(i))
            component->SupportedMessagesDidChange(m_SupportedMessages);
    }
}

int GameObject::GetSupportedMessagesRecalculate()
{
    // The mask is the union of what the components ask for, so a bit goes away only when the last
    // component wanting it is gone. An empty list gives 0.
    int mask = 0;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentPtrAtIndex(i))
            mask |= component->CalculateSupportedMessages();
    }
    return mask;
}

void GameObject::WillDestroyGameObject()
{
    // Set before the walk, so that a component which triggers a mask update from
    // WillDestroyComponent gets 0 instead of a rebuild.
    m_IsDestroying = true;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentPtrAtIndex(i))
            component->WillDestroyComponent();
    }
}

void GameObject::MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const
{
    for (int i = 0; i < GetComponentCount(); ++i)
        MarkObjectAsRoot(GetComponentPtrAtIndex(i), state);
}

void GameObject::RegisterSetGONameCallback(SetGONameFunction* callback)
{
    // There is a single slot: a new callback replaces the previous one, and null switches the
    // notification off.
    s_SetGONameCallback = callback;
}

void GameObject::RegisterDestroyedCallback(DestroyedCallbackFunction* callback)
{
    s_GameObjectDestroyedCallback = callback;
}

void GameObject::InvokeDestroyedCallback(GameObject* gameObject)
{
    if (s_GameObjectDestroyedCallback)
        s_GameObjectDestroyedCallback(gameObject);
}

// ---------------------------------------------------------------------------------------------
// Messages

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    MessageHandler* handler = s_MessageHandler;
    // Before the handler has been created a message is dropped silently, so objects can be set up
    // that early.
    if (handler == nullptr)
        return;
    const int messageID = message.messageID;
    // The count is read again after every delivery: a handler may add or remove components.
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        // The pair is copied, not referenced, because a handler that adds a component can make the
        // list reallocate while the call is running.
        const ComponentPair pair = m_Component[(size_t)i];
        if (pair.component != nullptr && handler->HasMessageCallback(pair.classID, messageID))
            handler->HandleMessage(pair.component, pair.classID, messageID, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    MessageHandler* handler = s_MessageHandler;
    if (handler == nullptr)
        return false;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        const ComponentPair pair = m_Component[(size_t)i];
        // A registered callback is not enough for a yes: the handler is also asked about this
        // particular component. The first component that accepts ends the search.
        if (pair.component != nullptr && handler->HasMessageCallback(pair.classID, message.messageID) &&
            handler->WillHandleMessage(pair.component, pair.classID, message.messageID))
            return true;
    }
    return false;
}

void GameObject::RegisterMessageHandler(int classID, const MessageIdentifier& message, MessagePtr callback,
                                        int expectedParameter)
{
    if (s_RegisteredMessageForwarders == nullptr || classID < 0)
    {
        AssertString(
            "Message handlers are registered after the message identifiers and before the handler build");
        return;
    }
    // The table is indexed by class ID, hence the extra one: a highest ID of 224 needs 225
    // entries. Sizing for the highest component class at once spares later registrations a resize,
    // and a larger classID still gets its slot.
    const size_t count = (size_t)std::max(GetHighestGOComponentClassID(), classID) + 1;
    if (s_RegisteredMessageForwarders->size() < count)
        s_RegisteredMessageForwarders->resize(count);
    (*s_RegisteredMessageForwarders)[(size_t)classID].RegisterMessageCallback(message.messageID, callback,
                                                                              expectedParameter);
}

void GameObject::RegisterAllMessagesHandler(int classID, MessagePtr callback, CanHandleMessagePtr canHandle)
{
    if (s_RegisteredMessageForwarders == nullptr || classID < 0)
    {
        AssertString(
            "Message handlers are registered after the message identifiers and before the handler build");
        return;
    }
    // Sized by the same rule as in RegisterMessageHandler, since either function may be the first
    // to register something.
    const size_t count = (size_t)std::max(GetHighestGOComponentClassID(), classID) + 1;
    if (s_RegisteredMessageForwarders->size() < count)
        s_RegisteredMessageForwarders->resize(count);
    (*s_RegisteredMessageForwarders)[(size_t)classID].RegisterAllMessagesCallback(callback, canHandle);
}

void GameObject::InitializeMessageIdentifiers()
{
    // Each object is created only if it is still absent, so a repeated call keeps the existing
    // handler and the callbacks already registered.
    if (s_MessageHandler == nullptr)
        s_MessageHandler = ORVEX_NEW(MessageHandler, kMemBaseObject)();
    if (s_RegisteredMessageForwarders == nullptr)
        s_RegisteredMessageForwarders = ORVEX_NEW(MessageForwarders, kMemBaseObject)();
    if (s_MessageHandler == nullptr || s_RegisteredMessageForwarders == nullptr)
        return;
    s_MessageHandler->InitializeMessageIdentifiers();
}

void GameObject::InitializeMessageHandlers()
{
    if (s_MessageHandler == nullptr || s_RegisteredMessageForwarders == nullptr)
    {
        AssertString("InitializeMessageHandlers called before InitializeMessageIdentifiers");
        return;
    }
    std::vector<int> registered;
    // All registered classes are gathered, not just components, because the merge below indexes
    // the table by base classes as well.
    Object::FindAllDerivedClasses(Object::GetClassIDStatic(), &registered, false);
    int highest = 0;
    for (int classID : registered)
        highest = std::max(highest, classID);
    // The table keeps at least one entry even when no class is registered.
    const size_t classCount = registered.empty() ? 1 : (size_t)highest + 1;

    MessageForwarders& forwarders = *s_RegisteredMessageForwarders;
    forwarders.resize(classCount);
    // Sorting gives a fixed merge order by class ID. It does not place bases before derived
    // classes: GlobalGameManager, 6, comes before its base GameManager, 9. That is why the loop
    // below walks the whole base chain of each class.
    std::sort(registered.begin(), registered.end());
    for (int classID : registered)
    {
        // Nearer bases first, so the nearest base's handler wins; Object's forwarder never merges.
        for (int base = Object::GetSuperClassID(classID); base != 0; base = Object::GetSuperClassID(base))
            forwarders[(size_t)classID].AddBaseMessages(forwarders[(size_t)base]);
    }
    // The table is emptied right after this call, so the handler has to take what it needs from it
    // during Initialize. The list object itself stays allocated until CleanupClass.
    s_MessageHandler->Initialize(forwarders);
    forwarders.clear();
}

MessageHandler& GameObject::GetMessageHandler()
{
    // The caller must know that the handler exists. Code that may run before it is created uses
    // GetMessageHandlerPtr and tests for null.
    Assert(s_MessageHandler != nullptr);
    return *s_MessageHandler;
}

MessageHandler* GameObject::GetMessageHandlerPtr()
{
    return s_MessageHandler;
}

void GameObject::InitializeClass()
{
    // The manager owns the list heads that active game objects link into, so it has to exist
    // before the first object is activated.
    GameObjectManager::StaticInitialize();
}

void GameObject::CleanupClass()
{
    GameObjectManager::StaticDestroy();
    ORVEX_DELETE(s_MessageHandler, kMemBaseObject);
    ORVEX_DELETE(s_RegisteredMessageForwarders, kMemBaseObject);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(GameObject, "GameObject", false)
} // namespace Orvex

void RegisterClass_GameObject()
{
    // This only hands over the callbacks, and the GameObjectManager is not created until
    // InitializeClass is run through them.
    RegisterInitializeClassCallback(Orvex::GameObject::GetClassIDStatic(), Orvex::GameObject::RegisterClass,
                                    Orvex::GameObject::InitializeClass, nullptr,
                                    Orvex::GameObject::CleanupClass);
}
