/*
 * Collects commands in the order they must run, sets up a class's empty cache record and composes
 * the type strings of object references.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

SerializationCommandQueueBuilder::SerializationCommandQueueBuilder()
    : m_Commands(kMemDynamicArray)
    , m_DepthLimitReported(false)
{
}

void SerializationCommandQueueBuilder::Add(const SerializationCommand& command)
{
    m_Commands.push_back(command);
}

// Order is kept, as an owning command finds its nested commands directly behind it.
void SerializationCommandQueueBuilder::Add(const SerializationCommandArray& commands)
{
    for (const SerializationCommand& command : commands)
        m_Commands.push_back(command);
}

CachedSerializationData::CachedSerializationData()
    : m_StreamedSteps{nullptr, nullptr}, m_EntryCount(0)
{
    for (Entry& entry : m_Entries)
    {
        // Kind 0 equals no TransferRequestKind value, so an unfilled entry matches no request.
        entry.m_Signature = TransferRequestSignature{0, 0};
        entry.m_Commands.set_memory_label(kMemDynamicArray);
        entry.m_Steps.set_memory_label(kMemDynamicArray);
    }
}

char* CalculateMonoPPtrTypeString(char* buffer, MonoClass* klass)
{
    const char* name = klass != nullptr ? scripting_class_get_name(klass) : "";
    const size_t prefix = 6; // "PPtr<$"
    // At most 128 - 6 - 2 = 120 bytes of the name fit; a null class gives "PPtr<$>".
    size_t length = std::strlen(name);
    // Room for the prefix, ">" and the terminator: a longer name is cut.
    if (length > kMonoPPtrTypeStringSize - prefix - 2)
        length = kMonoPPtrTypeStringSize - prefix - 2;
    std::memcpy(buffer, "PPtr<$", prefix);
    std::memcpy(buffer + prefix, name, length);
    buffer[prefix + length] = '>';
    buffer[prefix + length + 1] = '\0';
    return buffer;
}
