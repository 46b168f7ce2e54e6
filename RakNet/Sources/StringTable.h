#pragma once

// Strings both peers registered travel as a one-byte index into the sorted table, all others as a
// compressed string. A process-wide instance lives while a reference is held.
#include "RakNet/Sources/DS_OrderedList.h"

namespace RakNet
{
class BitStream;

struct StrAndBool
{
    char* str;
    // True when the table made the copy and frees it.
    bool b;
};

int StrAndBoolComp(char* const& key, const StrAndBool& data);

class StringTable
{
  public:
    static StringTable* Instance() { return instance; }
    static void AddReference();
    static void RemoveReference();

    ~StringTable();
    // A text already in the table is not added again. Without copyString the caller's text must
    // outlive the table. At most 256 strings take indices; more are not added.
    void AddString(const char* str, bool copyString);
    void EncodeString(const char* input, int maxCharsToWrite, BitStream* output);
    bool DecodeString(char* output, int maxCharsToWrite, BitStream* input);
    // For texts sent without an index; does nothing.
    void LogStringNotFound(const char* strName);
    unsigned Size() const { return orderedStringList.Size(); }

  private:
    static StringTable* instance;
    static int referenceCount;
    DataStructures::OrderedList<char*, StrAndBool, StrAndBoolComp> orderedStringList;
};
} // namespace RakNet
