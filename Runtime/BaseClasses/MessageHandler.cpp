/*
 * Routes an engine message, known by a small integer ID, to the callback that a receiver's class
 * registered for it. Each class fills one MessageForwarder, may take over its base's callbacks,
 * and the finished set is copied into the MessageHandler, which keeps one bit for each pair of
 * message and class. Start-up order matters: InitializeMessageIdentifiers assigns the IDs and
 * fills the name tables, and Initialize then sizes and fills the bits from them. A send tests the
 * bit first and then lets the class's forwarder choose between the message's own callback and the
 * all-messages one.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>

// ---------------------------------------------------------------------------------------------
// MessageForwarder

MessageForwarder::MessageForwarder()
    : m_GeneralMessage(nullptr)
    , m_CanHandleGeneralMessage(nullptr)
{
}

MessagePtr MessageForwarder::GetMessageCallback(int messageID) const
{
    // The unsigned cast covers both ends in one comparison: an unassigned ID of -1 becomes
    // 4294967295 and fails like an ID past the end.
    if ((unsigned)messageID >= (unsigned)m_SupportedMessages.size())
        return nullptr;
    return m_SupportedMessages[(size_t)messageID];
}

void MessageForwarder::HandleMessage(void* receiver, int messageID, MessageData& data) const
{
    // The own callback wins, and the two are not both called. kMessageToScripts is not tested
    // here; the handler's bits have already applied it.
    if (MessagePtr callback = GetMessageCallback(messageID))
        callback(receiver, messageID, data);
    else if (m_GeneralMessage)
        m_GeneralMessage(receiver, messageID, data);
}

bool MessageForwarder::HasMessageCallback(const MessageIdentifier& message) const
{
    if (GetMessageCallback(message.messageID))
        return true;
    // A message without kMessageToScripts, such as OnTransformChanged, does not count as handled
    // just because the class has an all-messages callback.
    return m_GeneralMessage != nullptr && (message.options & MessageIdentifier::kMessageToScripts) != 0;
}

bool MessageForwarder::WillHandleMessage(void* receiver, const MessageIdentifier& message) const
{
    if (GetMessageCallback(message.messageID))
        return true;
    if (m_GeneralMessage == nullptr || (message.options & MessageIdentifier::kMessageToScripts) == 0)
        return false;
    // Without a predicate the answer is false, although HasMessageCallback says true for the same
    // message: the class can take it, but nothing can confirm it for this receiver.
    if (m_CanHandleGeneralMessage == nullptr)
        return false;
    // The predicate gets data of type kMessageParameterNone, so it has to decide from the receiver
    // and the ID.
    MessageData empty;
    return m_CanHandleGeneralMessage(receiver, message.messageID, empty);
}

int MessageForwarder::GetExpectedParameter(int messageID) const
{
    if ((unsigned)messageID >= (unsigned)m_SupportedMessagesParameter.size())
        return 0;
    return m_SupportedMessagesParameter[(size_t)messageID];
}

void MessageForwarder::RegisterMessageCallback(int messageID, MessagePtr message, int expectedParameter)
{
    if (messageID < 0)
    {
        AssertString("A message handler was registered for a message without an ID");
        return;
    }
    // Both vectors grow together, which lets one index serve both. Registering ID 7 in an empty
    // forwarder gives eight entries, with 0 to 6 holding a null callback and parameter 0.
    if ((size_t)messageID >= m_SupportedMessages.size())
    {
        m_SupportedMessages.resize((size_t)messageID + 1, nullptr);
        m_SupportedMessagesParameter.resize((size_t)messageID + 1, 0);
    }
    // A second registration for the same ID replaces the first, callback and parameter type alike.
    m_SupportedMessages[(size_t)messageID] = message;
    m_SupportedMessagesParameter[(size_t)messageID] = expectedParameter;
}

void MessageForwarder::RegisterAllMessagesCallback(MessagePtr message, CanHandleMessagePtr canHandle)
{
    m_GeneralMessage = message;
    m_CanHandleGeneralMessage = canHandle;
}

// Copies what the base holds at the time of the call. Callbacks the base itself inherits must
// therefore already be in it, and later registrations on the base do not come through.
void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    // Taking the larger size means that a shorter base cannot cut off this class's own entries.
    const size_t count = std::max(m_SupportedMessages.size(), base.m_SupportedMessages.size());
    m_SupportedMessages.resize(count, nullptr);
    m_SupportedMessagesParameter.resize(count, 0);
    for (size_t i = 0; i < base.m_SupportedMessages.size(); ++i)
    {
        if (m_SupportedMessages[i] == nullptr && base.m_SupportedMessages[i] != nullptr)
        {
            // The parameter type goes with its callback; otherwise Initialize would check the
            // inherited callback against 0 and accept any parameter.
            m_SupportedMessages[i] = base.m_SupportedMessages[i];
            m_SupportedMessagesParameter[i] = base.m_SupportedMessagesParameter[i];
        }
    }
    // Callback and predicate are taken as a pair, so the base's predicate does not end up
    // answering for this class's own callback.
    if (m_GeneralMessage == nullptr)
    {
        m_GeneralMessage = base.m_GeneralMessage;
        m_CanHandleGeneralMessage = base.m_CanHandleGeneralMessage;
    }
}

// ---------------------------------------------------------------------------------------------
// MessageHandler

MessageHandler::MessageHandler()
    : m_SupportedMessages(kMemPermanent)
    , m_ClassCount(0)
    , m_MessageCount(0)
{
}

void MessageHandler::InitializeMessageIdentifiers()
{
    const MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);
    m_MessageIDToIdentifier.clear();
    m_MessageNameToIndex.clear();
    m_MessageIDToIdentifier.reserve(sorted.size());

    int id = 0;
    // The map iterates in name order, so the running counter is the ID. Adding or renaming a
    // message can shift the IDs after it, which makes them unfit for storing between builds.
    for (MessageIdentifier::SortedMessages::const_iterator it = sorted.begin(); it != sorted.end();
         ++it, ++id)
    {
        m_MessageNameToIndex[it->first] = id;
        m_MessageIDToIdentifier.push_back(it->second);
        // The copies in the map still carry -1; the table's copy gets its ID here, and the static
        // objects get theirs in the loop below.
        m_MessageIDToIdentifier.back().messageID = id;
    }
    m_MessageCount = id;

    // Senders use the static objects, so the IDs are written back to them by name. Two definitions
    // of one name end up with the same ID.
    for (MessageIdentifier::RegisteredNode* node = MessageIdentifier::GetRegisteredMessages();
         node != nullptr; node = node->next)
    {
        MessageIdentifier& identifier = *node->identifier;
        if (identifier.options & MessageIdentifier::kMessageUnlisted)
            continue;
        std::map<std::string, int>::const_iterator found = m_MessageNameToIndex.find(identifier.messageName);
        if (found != m_MessageNameToIndex.end())
            identifier.messageID = found->second;
    }
}

void MessageHandler::Initialize(const MessageForwarders& forwarders)
{
    m_Forwarder = forwarders;
    m_ClassCount = (int)m_Forwarder.size();
    m_MessageCount = (int)m_MessageNameToIndex.size();
    // Emptying the set first drops the bits of an earlier call, so that the second resize sets
    // every bit to false.
    m_SupportedMessages.resize(0);
    m_SupportedMessages.resize((size_t)m_MessageCount * (size_t)m_ClassCount, false);

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const MessageForwarder& forwarder = m_Forwarder[(size_t)classID];
        for (int messageID = 0; messageID < m_MessageCount; ++messageID)
        {
            const MessageIdentifier& message = m_MessageIDToIdentifier[(size_t)messageID];
            const bool candidate = forwarder.GetMessageCallback(messageID) != nullptr ||
                                   (forwarder.GetAllMessagesCallback() != nullptr &&
                                    (message.options & MessageIdentifier::kMessageToScripts) != 0);
            if (!candidate)
                continue;
            const int expected = forwarder.GetExpectedParameter(messageID);
            // An expected type of 0 accepts any parameter. A handler registered with 100000 (int)
            // for a message that carries 100002 (float) is logged and its bit stays clear, so the
            // value word is not read as the wrong type.
            if (expected != 0 && expected != message.parameterClassId)
            {
                char buffer[4096];
                snprintf(
                    buffer, sizeof(buffer),
                    "The message: %s in the class with classID: %d uses a parameter type that is different "
                    "from the message's parameter type: %d != %d.",
                    message.messageName, classID, expected, message.parameterClassId);
                ErrorString(buffer);
                continue;
            }
            // Bits are grouped by message. With 200 classes, message 3 and class 20 use bit 3 *
            // 200 + 20 = 620; HasMessageCallback and SetMessageEnabled must compute the same
            // index.
            m_SupportedMessages.set((size_t)messageID * (size_t)m_ClassCount + (size_t)classID);
        }
    }
}

bool MessageHandler::WillHandleMessage(void* receiver, int classID, int messageID) const
{
    if ((unsigned)classID >= (unsigned)m_ClassCount || (unsigned)messageID >= (unsigned)m_MessageCount)
        return false;
    return m_Forwarder[(size_t)classID].WillHandleMessage(receiver,
                                                          m_MessageIDToIdentifier[(size_t)messageID]);
}

void MessageHandler::SetMessageEnabled(int classID, int messageID, bool enabled)
{
    if ((unsigned)classID >= (unsigned)m_ClassCount || (unsigned)messageID >= (unsigned)m_MessageCount)
        return;
    const size_t bit = (size_t)messageID * (size_t)m_ClassCount + (size_t)classID;
    // Enabling asks the forwarder again, since a cleared bit does not tell whether the class ever
    // had a callback.
    if (!enabled)
        m_SupportedMessages.reset(bit);
    else if (m_Forwarder[(size_t)classID].HasMessageCallback(m_MessageIDToIdentifier[(size_t)messageID]))
        m_SupportedMessages.set(bit);
}

void MessageHandler::HandleMessage(void* receiver, int classID, int messageID, MessageData& data) const
{
    // The bit test also checks the range of both IDs, which the unchecked index into m_Forwarder
    // relies on.
    if (HasMessageCallback(classID, messageID))
        m_Forwarder[(size_t)classID].HandleMessage(receiver, messageID, data);
}

int MessageHandler::MessageNameToID(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_MessageNameToIndex.find(name);
    // The -1 for an unknown name can be passed on: the range checks of the other methods reject
    // it.
    return found == m_MessageNameToIndex.end() ? -1 : found->second;
}

const char* MessageHandler::MessageIDToName(int messageID) const
{
    if ((unsigned)messageID >= (unsigned)m_MessageIDToIdentifier.size())
        return nullptr;
    return m_MessageIDToIdentifier[(size_t)messageID].messageName;
}

int MessageHandler::MessageIDToParameter(int messageID) const
{
    if ((unsigned)messageID >= (unsigned)m_MessageIDToIdentifier.size())
        return 0;
    return m_MessageIDToIdentifier[(size_t)messageID].parameterClassId;
}

MessageIdentifier MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    if ((unsigned)messageID >= (unsigned)m_MessageIDToIdentifier.size())
        return MessageIdentifier();
    return m_MessageIDToIdentifier[(size_t)messageID];
}

bool CheckMessageDataType(int messageID, MessageData& data)
{
    const MessageHandler* handler = Orvex::GameObject::GetMessageHandlerPtr();
    // The types must be equal; a derived class's ID does not match its base's. An ID outside the
    // table has parameter 0, so data of type 0 matches there.
    return handler != nullptr && data.type == handler->MessageIDToParameter(messageID);
}

void SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data)
{
    MessageHandler* handler = Orvex::GameObject::GetMessageHandlerPtr();
    // An identifier whose ID is still -1 fails the handler's range check, and the send does
    // nothing.
    if (handler != nullptr)
        handler->HandleMessage(&target, target.GetClassID(), message.messageID, data);
}
