#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/dynamic_bitset.h"

#include <map>
#include <string>
#include <vector>

class Object;
struct MessageData;

// A native message handler, and the predicate that answers for an all-messages handler whether
// the receiver would really handle a message.
typedef void (*MessagePtr)(void* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessagePtr)(void* receiver, int messageID, MessageData& data);

// The callbacks of one class, indexed by message ID.
class MessageForwarder
{
  public:
    MessageForwarder();

    // The message's own callback, else the all-messages callback.
    void HandleMessage(void* receiver, int messageID, MessageData& data) const;
    // An own callback, or an all-messages callback for a message that goes to scripts.
    bool HasMessageCallback(const MessageIdentifier& message) const;
    bool WillHandleMessage(void* receiver, const MessageIdentifier& message) const;
    // 0 ("any") beyond the registered messages.
    int GetExpectedParameter(int messageID) const;
    MessagePtr GetMessageCallback(int messageID) const;
    MessagePtr GetAllMessagesCallback() const { return m_GeneralMessage; }

    void RegisterMessageCallback(int messageID, MessagePtr message, int expectedParameter);
    void RegisterAllMessagesCallback(MessagePtr message, CanHandleMessagePtr canHandle);
    // Takes the base's callbacks where this class has none of its own.
    void AddBaseMessages(const MessageForwarder& base);

  private:
    std::vector<MessagePtr> m_SupportedMessages;
    std::vector<int> m_SupportedMessagesParameter; // as long as m_SupportedMessages
    MessagePtr m_GeneralMessage;
    CanHandleMessagePtr m_CanHandleGeneralMessage;
};

typedef std::vector<MessageForwarder> MessageForwarders;

// The dispatcher: which class handles which message (one bit each) and through which callback.
// Written during start-up, and by SetMessageEnabled on the main thread.
class MessageHandler
{
  public:
    MessageHandler();

    // Gives the listed identifiers their IDs: their positions by name.
    void InitializeMessageIdentifiers();
    // Copies the forwarders and builds the support matrix.
    void Initialize(const MessageForwarders& forwarders);

    // The matrix bit: classID handles messageID. False outside the tables.
    bool HasMessageCallback(int classID, int messageID) const
    {
        if ((unsigned)classID >= (unsigned)m_ClassCount || (unsigned)messageID >= (unsigned)m_MessageCount)
            return false;
        return m_SupportedMessages.test((size_t)messageID * (size_t)m_ClassCount + (size_t)classID);
    }
    bool WillHandleMessage(void* receiver, int classID, int messageID) const;
    // Switches delivery of a message to a class off and on again (a module while it writes
    // transforms, for its classes); on only where the class has a callback for it; ignored outside
    // the tables.
    void SetMessageEnabled(int classID, int messageID, bool enabled);
    // Delivers when the class handles the message.
    void HandleMessage(void* receiver, int classID, int messageID, MessageData& data) const;

    int MessageNameToID(const std::string& name) const;
    const char* MessageIDToName(int messageID) const;
    int MessageIDToParameter(int messageID) const;
    MessageIdentifier MessageIDToMessageIdentifier(int messageID) const;
    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }

  private:
    dynamic_bitset m_SupportedMessages; // messageCount x classCount bits, kMemPermanent
    MessageForwarders m_Forwarder;      // indexed by class ID
    int m_ClassCount;
    int m_MessageCount;
    std::vector<MessageIdentifier> m_MessageIDToIdentifier;
    std::map<std::string, int> m_MessageNameToIndex;
};

// Whether the data's type is the message's parameter class.
bool CheckMessageDataType(int messageID, MessageData& data);
// To one object of any class, components and assets alike, when its class handles the message.
void SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data);
