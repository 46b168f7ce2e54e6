#pragma once

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <string>

// A lasting identity of an asset or entity: four words, all zero being the empty GUID. Its text
// is 32 lower-case hexadecimal digits, each word written least significant digit first (unlike
// Hash128's text, which writes every byte high nibble first).
struct OrvexGUID
{
    UInt32 data[4];

    OrvexGUID()
        : data{0, 0, 0, 0}
    {
    }
    OrvexGUID(UInt32 a, UInt32 b, UInt32 c, UInt32 d)
        : data{a, b, c, d}
    {
    }

    // A new random GUID: the system UUID's 16 bytes in memory order. Logs an error and leaves
    // the empty GUID if the system has no random source.
    void Init();

    // Stored as four "unsigned int" fields "data[0]" to "data[3]".
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }

    bool operator==(const OrvexGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const OrvexGUID& o) const { return !(*this == o); }
    // Word by word, data[0] first (orders maps of GUIDs; not the order of the texts).
    bool operator<(const OrvexGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
        {
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        }
        return false;
    }
};

const int kGUIDStringLength = 32;

// Writes the 32 characters, no terminating zero.
void GUIDToString(const OrvexGUID& guid, char* out);
std::string GUIDToString(const OrvexGUID& guid);
// The empty GUID unless the text is exactly 32 characters of "0"-"9" and "a"-"f".
OrvexGUID StringToGUID(const char* text, size_t length);
OrvexGUID StringToGUID(const std::string& text);
// True when a's text sorts before b's, byte by byte.
bool CompareGUIDStringLess(const OrvexGUID& a, const OrvexGUID& b);
