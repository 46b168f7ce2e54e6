/*
 * Collects every identifier built with a name into one linked list and hands that list out sorted
 * by name. The public constructor appends a node during static construction, and MessageHandler
 * later calls GetSortedMessages to number the messages and walks the raw list to write the numbers
 * back. Nodes point at the identifiers without owning them, so an identifier must outlive the
 * list.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
struct RegisteredMessages
{
    // Both are null while the list is empty; the tail makes appending independent of the list's
    // length.
    MessageIdentifier::RegisteredNode* head;
    MessageIdentifier::RegisteredNode* tail;
};
// Created by the first identifier, during static construction.
RegisteredMessages* gRegisteredMessageIdentifiers = nullptr;

bool SameText(const char* a, const char* b)
{
    // Two nulls count as equal, and a null differs from any text, so strcmp does not see a null
    // pointer.
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}
} // namespace

MessageIdentifier::MessageIdentifier(const char* name, int options_, int parameterClassId_,
                                     const char* scriptParameterName_)
    : messageName(name)
    , scriptParameterName(scriptParameterName_)
    , messageID(-1)
    , parameterClassId(parameterClassId_)
    , options(options_)
{
    // The pointer is initialized with a constant, before any constructor runs, so this test works
    // whichever source file's identifiers are built first.
    if (gRegisteredMessageIdentifiers == nullptr)
    {
        gRegisteredMessageIdentifiers = ORVEX_NEW(RegisteredMessages, kMemPermanent)();
        if (gRegisteredMessageIdentifiers == nullptr)
            return;
        gRegisteredMessageIdentifiers->head = nullptr;
        gRegisteredMessageIdentifiers->tail = nullptr;
    }
    RegisteredNode* node = ORVEX_NEW(RegisteredNode, kMemPermanent)();
    // If an allocation fails, the identifier exists but is not listed, and its ID stays -1.
    if (node == nullptr)
        return;
    node->identifier = this;
    node->next = nullptr;
    // Appending at the tail keeps construction order, which decides the definition that
    // GetSortedMessages keeps. Between source files C++ leaves that order open.
    if (gRegisteredMessageIdentifiers->tail)
        gRegisteredMessageIdentifiers->tail->next = node;
    else
        gRegisteredMessageIdentifiers->head = node;
    gRegisteredMessageIdentifiers->tail = node;
}

MessageIdentifier::MessageIdentifier()
    : messageName("")
    , scriptParameterName(nullptr)
    , messageID(-1)
    , parameterClassId(0)
    , options(kMessageUnlisted)
{
}

MessageIdentifier::RegisteredNode* MessageIdentifier::GetRegisteredMessages()
{
    return gRegisteredMessageIdentifiers ? gRegisteredMessageIdentifiers->head : nullptr;
}

MessageIdentifier::SortedMessages MessageIdentifier::GetSortedMessages(bool unlisted)
{
    SortedMessages sorted;
    for (RegisteredNode* node = GetRegisteredMessages(); node != nullptr; node = node->next)
    {
        const MessageIdentifier& identifier = *node->identifier;
        if (((identifier.options & kMessageUnlisted) != 0) != unlisted)
            continue;
        // insert leaves an existing entry alone, so a repeated name falls through to the
        // comparison with the first definition.
        std::pair<SortedMessages::iterator, bool> inserted =
            sorted.insert(std::make_pair(std::string(identifier.messageName), identifier));
        if (inserted.second)
            continue;

        const MessageIdentifier& first = inserted.first->second;
        // Such a conflict is logged but does not stop the numbering: the first definition's
        // parameter and options apply to both.
        if (first.parameterClassId != identifier.parameterClassId ||
            !SameText(first.scriptParameterName, identifier.scriptParameterName))
        {
            ErrorString("There are conflicting definitions of the message: " + inserted.first->first +
                        ". The parameter of one message has to be the same across all definitions of that "
                        "message.");
        }
        if (first.options != identifier.options)
            ErrorString("There are conflicting options of the message: " + inserted.first->first);
    }
    return sorted;
}

void MessageIdentifier::Cleanup()
{
    if (gRegisteredMessageIdentifiers == nullptr)
        return;
    RegisteredNode* node = gRegisteredMessageIdentifiers->head;
    while (node != nullptr)
    {
        // The link is read before the node that holds it is freed.
        RegisteredNode* next = node->next;
        ORVEX_DELETE(node, kMemPermanent);
        node = next;
    }
    ORVEX_DELETE(gRegisteredMessageIdentifiers, kMemPermanent);
}
