#pragma once

#include "Runtime/Utilities/Types.h"

#include <string>

// Bytes of an asset stored outside its serialized object (an audio clip's sound data): a file
// name, the data's position in that file and its length.
struct StreamedResource
{
    std::string m_Source;
    UInt64 m_Offset;
    UInt64 m_Size;

    StreamedResource()
        : m_Offset(0)
        , m_Size(0)
    {
    }

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    static const char* GetTypeString() { return "StreamedResource"; }

    // Every field and the source string's array carry meta flag 1 (the array's element none);
    // the string is padded to 4 bytes before the two 64-bit values. It holds no object references.
    enum
    {
        kFieldMetaFlags = 1
    };
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", kFieldMetaFlags);
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset", kFieldMetaFlags);
        transfer.Transfer(m_Size, "m_Size", kFieldMetaFlags);
    }
};
