#pragma once

// Counted UTF-16 text of the GUI and of text layout: it owns its buffer, or borrows a managed
// string's characters for the length of one internal call. Not NUL-terminated.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"
#include "Runtime/Utilities/Types.h"

struct UTF16String
{
    UTF16String()
        : text(nullptr)
        , length(0)
        , owns(false)
    {
    }
    // Borrows; null or empty gives the empty string.
    explicit UTF16String(MonoString* managed);
    // Owns a converted copy; illegal UTF-8 gives length 0 (with its buffer).
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other) = delete;
    ~UTF16String();

    // 1 when the conversion succeeded; 0 for empty input or an illegal sequence. An earlier buffer
    // is not released: for fresh strings.
    int InitFromCharPointer(const char* utf8);
    void CopyString(const UTF16String& source);
    void BorrowString(MonoString* managed);
    // The buffer must come from AllocateUTF16Memory.
    void TakeOverPreAllocatedUTF16Bytes(UInt16* buffer, int units);
    // A new managed string; null when empty.
    MonoString* GetScriptingString() const;

    UInt16* text;
    int length; // code units
    bool owns;

  private:
    void Release();
};

// Bytes under the "UTF16String" label, 16-byte aligned.
UInt16* AllocateUTF16Memory(int bytes);
void UTF16String_TakeOverPreAllocatedUTF16Bytes(UTF16String* string, UInt16* buffer, int units);
// Replaces out's text with a new owned conversion of utf8.
void UTF8ToUTF16String(const char* utf8, UTF16String& out);
