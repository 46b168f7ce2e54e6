/*
 * Builds the type name stored for an object reference, preferring a shared common string to a heap
 * copy; callers free neither.
 */
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstring>
#include <string>

const char* MakePPtrTypeString(const char* className)
{
    const std::string text = std::string("PPtr<") + className + ">";
    if (const CommonStringTable* table = GetCommonStringTable())
    {
        if (const char* common = table->FindCommonString(text.c_str()))
            return common;
    }
    // Kept for the life of the process: one per referenced class.
    char* copy = (char*)ORVEX_MALLOC(kMemSerialization, text.size() + 1);
    // A failed allocation falls back to a shared literal instead of returning null.
    if (copy == nullptr)
        return Orvex::CommonString::gLiteral_PPtr_Object;
    // Includes the terminator: "PPtr<Mesh>" takes 11 bytes.
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
