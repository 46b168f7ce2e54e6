#pragma once

#include <map>
#include <string>

// One built-in message: its name (also the name of the script method that receives it), the
// parameter it carries and its options. Every identifier is a static object; constructing one
// lists it, and the message handler gives the listed ones their IDs at engine start.
class MessageIdentifier
{
  public:
    enum Options
    {
        kNoOptions = 0,
        // Also reaches classes through their all-messages callback (the script component's).
        kMessageToScripts = 1,
        // Left out of the handler's tables; never gets an ID and is never sent.
        kMessageUnlisted = 2,
        // The script component does not pass it to a disabled script.
        kMessageNotToDisabled = 4,
    };

    MessageIdentifier(const char* name, int options, int parameterClassId = 0,
                      const char* scriptParameterName = nullptr);
    // Copies are not listed.
    MessageIdentifier(const MessageIdentifier& other) = default;
    MessageIdentifier& operator=(const MessageIdentifier& other) = default;

    const char* messageName;
    // A managed type of the engine's scripting namespace a script method's parameter must have.
    const char* scriptParameterName;
    int messageID; // index in the handler's tables; -1 until assigned, for ever when unlisted
    int parameterClassId;
    int options;

    // The listed identifiers, in the order they were constructed.
    struct RegisteredNode
    {
        MessageIdentifier* identifier;
        RegisteredNode* next;
    };
    static RegisteredNode* GetRegisteredMessages();

    // Copies of the listed identifiers whose unlisted bit equals `unlisted`, by name (byte order).
    // A later definition of a name keeps the first; a differing parameter or options is logged.
    typedef std::map<std::string, MessageIdentifier> SortedMessages;
    static SortedMessages GetSortedMessages(bool unlisted);

    // Frees the list's nodes (the identifiers themselves are static).
    static void Cleanup();

  private:
    friend class MessageHandler;
    // An unlisted, nameless identifier with ID -1: the handler's answer for an unknown ID.
    MessageIdentifier();
};
