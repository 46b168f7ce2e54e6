#pragma once

// The transport's string: a handle on a reference-counted, copy-on-write block taken from a
// process-wide pool. Copies share the block; the first change makes a private copy. Texts of up
// to 111 characters live inside the block.
#include "RakNet/Sources/DS_List.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

class SimpleMutex;

namespace RakNet
{
class BitStream;

class RakString
{
  public:
    struct SharedString
    {
        SimpleMutex* useMutex; // guards useCount
        unsigned int useCount;
        // Bytes for the text and its terminator: 112 inline, else the heap buffer's size.
        size_t capacity;
        char* heapText;
        // Always terminated; points at inlineText or heapText.
        char* text;
        char inlineText[112];
    };

    RakString();
    RakString(char input);
    RakString(unsigned char input);
    // printf-style, into an 8,096-byte buffer (8,095 characters kept).
    RakString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    RakString(const unsigned char* format, ...);
    RakString(const RakString& rhs);
    // Takes over one count of the block.
    explicit RakString(SharedString* block);
    ~RakString();

    RakString& operator=(const RakString& rhs);
    RakString& operator=(const char* str);
    RakString& operator=(char* str) { return operator=((const char*)str); }
    RakString& operator=(const unsigned char* str) { return operator=((const char*)str); }
    RakString& operator=(const char c);
    void Set(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text unchanged ("%" stays "%").
    static RakString NonVariadic(const char* str);
    RakString Assign(const char* str, size_t pos, size_t n);

    const char* C_String() const { return sharedString->text; }
    char* C_StringUnsafe()
    {
        Clone();
        return sharedString->text;
    }
    operator const char*() const { return sharedString->text; }
    // The byte at index, or 0 past the end.
    unsigned char operator[](const unsigned int position) const;
    size_t GetLength() const;
    bool IsEmpty() const { return sharedString == &emptyString; }
    size_t Find(const char* stringToFind, size_t pos = 0);
    RakString SubStr(unsigned int index, unsigned int count) const;
    int StrCmp(const RakString& rhs) const;
    int StrICmp(const RakString& rhs) const;
    static int RakStringComp(RakString const& key, RakString const& data);
    bool operator==(const RakString& rhs) const;
    bool operator==(const char* str) const;
    bool operator==(char* str) const { return operator==((const char*)str); }
    bool operator!=(const RakString& rhs) const { return !operator==(rhs); }
    bool operator!=(const char* str) const { return !operator==(str); }
    bool operator!=(char* str) const { return !operator==((const char*)str); }
    bool operator<(const RakString& right) const;
    bool operator<=(const RakString& right) const;
    bool operator>(const RakString& right) const;
    bool operator>=(const RakString& right) const;
    bool IsEmailAddress() const;
    bool ContainsNonprintableExceptSpaces() const;
    // This string is a pattern whose '*' matches the rest of the address.
    bool IPAddressMatch(const char* IP);
    void FPrintf(FILE* fp);
    void Printf();

    RakString& operator+=(const RakString& rhs);
    RakString& operator+=(const char* str);
    RakString& operator+=(char* str) { return operator+=((const char*)str); }
    RakString& operator+=(const unsigned char* str) { return operator+=((const char*)str); }
    RakString& operator+=(const char c);
    void AppendBytes(const char* bytes, unsigned int count);
    // Index checks: a change outside the text does nothing.
    void SetChar(unsigned index, unsigned char c);
    void SetChar(unsigned index, RakString s);
    void Truncate(unsigned int length);
    void Replace(unsigned index, unsigned count, unsigned char c);
    void Erase(unsigned int index, unsigned int count);
    void RemoveCharacter(char c);
    void TerminateAtFirstCharacter(char c);
    void TerminateAtLastCharacter(char c);
    const char* ToLower();
    const char* ToUpper();
    RakString& URLEncode();
    RakString& URLDecode();
    // Puts a backslash before quotes and backslashes; no safe SQL is built from this, and nothing in
    // this player builds SQL.
    RakString& SQLEscape();
    RakString& MakeFilePath();
    void Clear();
    void Free();

    static unsigned char ToLower(unsigned char c);
    static unsigned char ToUpper(unsigned char c);
    // hash × 65599 + character (as a signed char) over the text, wrapping at 32 bits.
    static uint32_t ToInteger(const char* str);
    static uint32_t ToInteger(const RakString& rs);
    static const char* ToString(uint64_t i);
    static const char* ToString(int64_t i);
    static size_t GetSizeToAllocate(size_t bytes) { return bytes <= 112 ? 112 : bytes * 2; }
    static void LockMutex();
    static void UnlockMutex();
    static void FreeMemory();
    static void FreeMemoryNoMutex();

    // The plain wire form: a big-endian 16-bit length L, padding to the byte boundary, L bytes. A
    // text of 65,536 characters or more sends its first 65,535.
    void Serialize(BitStream* bs) const;
    static void Serialize(const char* str, BitStream* bs);
    bool Deserialize(BitStream* bs);
    // Into a caller's buffer of capacity bytes; a length that does not fit with its terminator, or a
    // short stream, gives false and the empty text.
    static bool Deserialize(char* out, size_t capacity, BitStream* bs);
    template <size_t N> static bool Deserialize(char (&out)[N], BitStream* bs)
    {
        return Deserialize(out, N, bs);
    }
    // The compressed form: optionally the language as a compressed 32-bit value, then the text through
    // the string compressor (at most 65,534 characters).
    void SerializeCompressed(BitStream* bs, int languageId = 0, bool writeLanguageId = false) const;
    static void SerializeCompressed(const char* str, BitStream* bs, int languageId = 0,
                                    bool writeLanguageId = false);
    bool DeserializeCompressed(BitStream* bs, bool readLanguageId = false);
    static bool DeserializeCompressed(char* out, size_t capacity, BitStream* bs, bool readLanguageId = false);

    static constexpr size_t nPos = 4294967295u;

    // The block every empty string points at; never written, counted or pooled.
    static SharedString emptyString;
    // The pool of free blocks, guarded by the pool mutex; the block released last is reused first.
    static DataStructures::List<SharedString*> freeList;

  private:
    friend RakString operator+(const RakString& lhs, const RakString& rhs);
    static SharedString* TakeBlock();
    void Allocate(size_t bytes);
    void Assign(const char* str);
    void Assign(const char* format, va_list ap);
    void Clone();
    // Cuts the text at a position of its own (nothing for null).
    void TerminateAt(const char* at);
    // Clone into a block of at least bytes; false when memory runs out.
    bool MakePrivate(size_t bytes);
    void Realloc(SharedString* block, size_t bytes);
    void CopyFrom(const RakString& rhs);

    SharedString* sharedString;
};

RakString operator+(const RakString& lhs, const RakString& rhs);
} // namespace RakNet
