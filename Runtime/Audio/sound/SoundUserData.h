#pragma once

// The record a kit sound or voice carries as its user data: a type tag, the owner and the type's
// text. Kit callbacks compare the tag before they use the owner, so one kind is never taken for
// another. The tags are the CRC-32 of the texts, computed once.

#include "Runtime/Utilities/Types.h"

struct SoundUserDataGeneric
{
    UInt32 m_TypeHash;
    void* m_Owner;
    const char* m_TypeString;
};

extern const char kSoundInstanceUserDataString[];
extern const char kChannelInstanceUserDataString[];
UInt32 SoundInstanceUserDataTag();
UInt32 ChannelInstanceUserDataTag();

// The owner when the record carries the tag, else null.
inline void* SoundUserDataOwner(const void* userData, UInt32 tag)
{
    const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
    return record != nullptr && record->m_TypeHash == tag ? record->m_Owner : nullptr;
}
