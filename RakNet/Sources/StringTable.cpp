/*
 * Replaces known strings on a bit stream by a one-byte index into a sorted table, and passes other
 * strings to the string compressor. A leading bool tells the reader which form follows. The index
 * is a position in sort order, so both peers must have added the same strings before they exchange
 * any: with "apple" and "cat", "cat" is 1, but adding "bat" makes it 2.
 */
#include "RakNet/Sources/StringTable.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/StringCompressor.h"

#include <cstring>

namespace RakNet
{
namespace
{
const char kStringTableFile[] = "RakNet/Sources/StringTable";
} // namespace

int StrAndBoolComp(char* const& key, const StrAndBool& data)
{
    return strcmp(key, data.str);
}

StringTable* StringTable::instance = nullptr;
int StringTable::referenceCount = 0;

void StringTable::AddReference()
{
    if (++referenceCount == 1)
        instance = OP_NEW<StringTable>(kStringTableFile, __LINE__);
}

void StringTable::RemoveReference()
{
    if (referenceCount <= 0)
        return;
    if (--referenceCount == 0)
    {
        OP_DELETE(instance, kStringTableFile, __LINE__);
        instance = nullptr;
    }
}

StringTable::~StringTable()
{
    for (unsigned i = 0; i < orderedStringList.Size(); ++i)
        if (orderedStringList[i].b)
            rakFree_Ex(orderedStringList[i].str, kStringTableFile, __LINE__);
    orderedStringList.Clear(false, kStringTableFile, __LINE__);
}

void StringTable::AddString(const char* str, bool copyString)
{
    // The index travels as one byte, so the table stops at 256 entries, 0 to 255; further strings
    // are ignored.
    if (str == nullptr || orderedStringList.Size() >= 256)
        return;
    StrAndBool entry;
    // The flag records ownership: the destructor frees only copied strings. An uncopied one must
    // outlive the table, which keeps the caller's pointer.
    entry.b = copyString;
    if (copyString)
    {
        const size_t length = strlen(str);
        entry.str = (char*)rakMalloc_Ex(length + 1, kStringTableFile, __LINE__);
        if (entry.str == nullptr)
            return;
        memcpy(entry.str, str, length + 1);
    }
    else
        entry.str = (char*)str;
    // An insert that is refused, as for a duplicate, leaves the new copy without an owner, so it
    // is freed here.
    if (orderedStringList.Insert(entry.str, entry, false, kStringTableFile, __LINE__) == (unsigned)-1 &&
        copyString)
        rakFree_Ex(entry.str, kStringTableFile, __LINE__);
}

void StringTable::EncodeString(const char* input, int maxCharsToWrite, BitStream* output)
{
    bool objectExists = false;
    unsigned index = 0;
    if (input != nullptr)
        index = orderedStringList.GetIndexFromKey((char*)input, &objectExists);
    if (objectExists)
    {
        output->Write(true);
        output->Write((unsigned char)index);
        return;
    }
    LogStringNotFound(input);
    output->Write(false);
    // This table takes no reference on the compressor, so one must be held elsewhere; without it,
    // a miss writes only the false flag.
    StringCompressor* compressor = StringCompressor::Instance();
    if (compressor != nullptr)
        compressor->EncodeString(input, maxCharsToWrite, output, 0);
}

bool StringTable::DecodeString(char* output, int maxCharsToWrite, BitStream* input)
{
    if (maxCharsToWrite <= 0 || output == nullptr)
        return false;
    bool hasIndex;
    if (!input->Read(hasIndex))
        return false;
    if (!hasIndex)
    {
        StringCompressor* compressor = StringCompressor::Instance();
        return compressor != nullptr && compressor->DecodeString(output, maxCharsToWrite, input, 0);
    }
    unsigned char index;
    // The index is checked against this peer's own table, which may be shorter than the sender's.
    if (!input->Read(index) || index >= orderedStringList.Size())
        return false;
    const char* text = orderedStringList[index].str;
    // One byte is kept for the terminator: a limit of 4 turns "hello" into "hel".
    const size_t length = strnlen(text, (size_t)maxCharsToWrite - 1);
    memcpy(output, text, length);
    output[length] = 0;
    return true;
}

// EncodeString calls this for null input too, so any body added here has to accept null.
void StringTable::LogStringNotFound(const char*) {}
} // namespace RakNet
