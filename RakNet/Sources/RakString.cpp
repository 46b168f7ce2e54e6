/*
 * Keeps text in reference-counted blocks that string handles share until one of them edits.
 * Copying a handle raises the block's count; the editing methods call Clone or MakePrivate first,
 * so a change never shows through another handle. TakeBlock hands out blocks from a pool guarded
 * by one mutex, and Free puts a block back when its last handle lets go. Short text sits inside
 * the block, longer text in a heap buffer beside it. Allocate and the void Assign overloads
 * overwrite the handle without releasing what it held, so Free has to run before them on a handle
 * that owns a block.
 */
#include "RakNet/Sources/RakString.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/SimpleMutex.h"
#include "RakNet/Sources/StringCompressor.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace RakNet
{
namespace
{
const char kRakStringFile[] = "RakNet/Sources/RakString";
// The sizeof operand is not evaluated, so the null pointer is never followed. The size includes
// the terminator. A capacity above this value is also the sign that heapText owns a buffer, which
// Free and Realloc rely on.
const size_t kInlineBytes = sizeof(((RakString::SharedString*)nullptr)->inlineText);
// The formatting buffer of the constructors and Set.
const size_t kFormatBytes = 8096;
char s_EmptyText[1] = {0};

// Created on first use, so strings built by static constructors elsewhere find it ready. It is
// never deleted, so strings destroyed late at exit can still lock it.
SimpleMutex& GetPoolMutex()
{
    static SimpleMutex* s_PoolMutex = new SimpleMutex();
    return *s_PoolMutex;
}

// Frees the pooled blocks at exit, before the pool list itself goes.
struct RakStringCleanup
{
    ~RakStringCleanup() { RakString::FreeMemoryNoMutex(); }
};
} // namespace

// Stands for "no block". Handles are compared with its address, and CopyFrom and Free step round
// it, so it is never locked, counted or put into the pool.
RakString::SharedString RakString::emptyString = {nullptr, 0, 0, nullptr, s_EmptyText, {0}};
DataStructures::List<RakString::SharedString*> RakString::freeList;
// Must stay defined after freeList: statics of one source file are destroyed in reverse order, so
// this destructor runs while the list still exists.
static RakStringCleanup s_Cleanup;

// Returns a block with only useMutex set. The caller fills in useCount, heapText, capacity and
// text, since a fresh block holds raw memory and a reused one holds leftovers. Returns null if the
// pool is empty and cannot be refilled.
RakString::SharedString* RakString::TakeBlock()
{
    SimpleMutex& pool = GetPoolMutex();
    pool.Lock();
    if (freeList.Size() == 0)
    {
        // Refills in batches, so most calls only pop. If memory runs out part way, the blocks made
        // so far remain usable.
        for (int i = 0; i < 128; ++i)
        {
            SharedString* block = (SharedString*)rakMalloc_Ex(sizeof(SharedString), kRakStringFile, __LINE__);
            if (block == nullptr)
                break;
            block->useMutex = OP_NEW<SimpleMutex>(kRakStringFile, __LINE__);
            freeList.Insert(block, kRakStringFile, __LINE__);
        }
    }
    SharedString* block = nullptr;
    if (freeList.Size() > 0)
        block = freeList.Pop();
    pool.Unlock();
    return block;
}

// Gives this handle a new block with a count of 1 and an empty text; bytes includes the
// terminator. If no block can be had, the handle ends at emptyString, which callers test for.
void RakString::Allocate(size_t bytes)
{
    SharedString* block = TakeBlock();
    if (block == nullptr)
    {
        notifyOutOfMemory(kRakStringFile, __LINE__);
        sharedString = &emptyString;
        return;
    }
    block->useCount = 1;
    block->heapText = nullptr;
    if (bytes > kInlineBytes)
    {
        // Doubling leaves room for later appends: a request of 100 bytes gets 200 if that exceeds
        // the inline size.
        block->capacity = bytes * 2;
        block->heapText = (char*)rakMalloc_Ex(block->capacity, kRakStringFile, __LINE__);
        if (block->heapText == nullptr)
        {
            notifyOutOfMemory(kRakStringFile, __LINE__);
            // Without a heap buffer the block falls back to its inline text. The capacity has to
            // say so, both for Assign, which cuts the text to fit, and for Free, which would
            // otherwise release a buffer that does not exist.
            block->capacity = kInlineBytes;
        }
    }
    else
        block->capacity = kInlineBytes;
    block->text = block->heapText != nullptr ? block->heapText : block->inlineText;
    block->text[0] = 0;
    sharedString = block;
}

// Grows the block in place, so the block must belong to one handle alone and must not be
// emptyString. Failure is not returned: text and capacity stay as they were, and the caller
// compares capacity with what it needed.
void RakString::Realloc(SharedString* block, size_t bytes)
{
    if (bytes <= block->capacity)
        return;
    const size_t capacity = GetSizeToAllocate(bytes);
    if (block->capacity <= kInlineBytes)
    {
        char* heap = (char*)rakMalloc_Ex(capacity, kRakStringFile, __LINE__);
        if (heap == nullptr)
        {
            notifyOutOfMemory(kRakStringFile, __LINE__);
            return;
        }
        // Copies the whole inline array, terminator included, because the text moves from the
        // block to the heap here for the first time.
        memcpy(heap, block->inlineText, block->capacity);
        block->heapText = heap;
    }
    else
    {
        // The result goes into a local first, so a null return does not lose the old buffer.
        char* heap = (char*)rakRealloc_Ex(block->heapText, capacity, kRakStringFile, __LINE__);
        if (heap == nullptr)
        {
            notifyOutOfMemory(kRakStringFile, __LINE__);
            return;
        }
        block->heapText = heap;
    }
    block->text = block->heapText;
    block->capacity = capacity;
}

RakString::RakString()
    : sharedString(&emptyString)
{
}

// Takes over a count that the block already carries; it does not add one. A null block gives the
// empty string.
RakString::RakString(SharedString* block)
    : sharedString(block != nullptr ? block : &emptyString)
{
}

RakString::RakString(char input)
    : sharedString(&emptyString)
{
    const char text[2] = {input, 0};
    Assign(text);
}

RakString::RakString(unsigned char input)
    : RakString((char)input)
{
}

// The argument is a printf format, so a literal percent sign is written as "%%". Text that may
// contain percent signs goes through NonVariadic or operator= instead.
RakString::RakString(const char* format, ...)
    : sharedString(&emptyString)
{
    va_list ap;
    va_start(ap, format);
    Assign(format, ap);
    va_end(ap);
}

RakString::RakString(const unsigned char* format, ...)
    : sharedString(&emptyString)
{
    va_list ap;
    va_start(ap, format);
    Assign((const char*)format, ap);
    va_end(ap);
}

RakString::RakString(const RakString& rhs)
    : sharedString(&emptyString)
{
    CopyFrom(rhs);
}

RakString::~RakString()
{
    Free();
}

// Expects a handle that owns nothing, since the old pointer is overwritten. The block cannot
// vanish during the copy, because rhs holds a count on it.
void RakString::CopyFrom(const RakString& rhs)
{
    if (rhs.sharedString == &emptyString)
    {
        sharedString = &emptyString;
        return;
    }
    rhs.sharedString->useMutex->Lock();
    __atomic_add_fetch(&rhs.sharedString->useCount, 1, __ATOMIC_RELAXED);
    rhs.sharedString->useMutex->Unlock();
    sharedString = rhs.sharedString;
}

RakString& RakString::operator=(const RakString& rhs)
{
    // Two handles on the same block already have equal text, so releasing and retaking the count
    // would be wasted work.
    if (&rhs == this || rhs.sharedString == sharedString)
        return *this;
    Free();
    CopyFrom(rhs);
    return *this;
}

// Takes the text literally, unlike Set, which treats its first argument as a printf format.
RakString& RakString::operator=(const char* str)
{
    Free();
    Assign(str);
    return *this;
}

RakString& RakString::operator=(const char c)
{
    Free();
    const char text[2] = {c, 0};
    Assign(text);
    return *this;
}

void RakString::Set(const char* format, ...)
{
    Free();
    va_list ap;
    va_start(ap, format);
    Assign(format, ap);
    va_end(ap);
}

RakString RakString::NonVariadic(const char* str)
{
    RakString result;
    result.Assign(str);
    return result;
}

void RakString::Assign(const char* str)
{
    if (str == nullptr || str[0] == 0)
    {
        sharedString = &emptyString;
        return;
    }
    const size_t length = strlen(str);
    Allocate(length + 1);
    if (sharedString == &emptyString)
        return;
    // Cuts the text when Allocate had to fall back to the smaller inline buffer; one byte is kept
    // for the terminator.
    const size_t copy = length < sharedString->capacity ? length : sharedString->capacity - 1;
    memcpy(sharedString->text, str, copy);
    sharedString->text[copy] = 0;
}

void RakString::Assign(const char* format, va_list ap)
{
    if (format == nullptr)
    {
        sharedString = &emptyString;
        return;
    }
    // Bounded: the output is cut at the buffer.
    char* buffer = (char*)rakMalloc_Ex(kFormatBytes, kRakStringFile, __LINE__);
    if (buffer == nullptr)
    {
        sharedString = &emptyString;
        return;
    }
    // A negative result means the formatting failed and the buffer cannot be relied on, so the
    // string becomes empty. Otherwise at most kFormatBytes - 1 characters, that is 8095, are kept.
    if (vsnprintf(buffer, kFormatBytes, format, ap) < 0)
        buffer[0] = 0;
    Assign(buffer);
    rakFree_Ex(buffer, kRakStringFile, __LINE__);
}

// Replaces the text with up to n characters of str from pos. For "abcdef", pos 4 and n 10, count
// is 2 and the text becomes "ef". The returned object is another handle on the same block, so it
// adds a count while it lives.
RakString RakString::Assign(const char* str, size_t pos, size_t n)
{
    Free();
    if (str == nullptr || str[0] == 0)
        return *this;
    const size_t length = strlen(str);
    if (pos >= length)
        return *this;
    // Compares n with the remainder instead of adding pos and n, which could wrap when n is a very
    // large "to the end" value.
    const size_t count = n < length - pos ? n : length - pos;
    if (count == 0)
        return *this;
    Allocate(count + 1);
    if (sharedString == &emptyString)
        return *this;
    memcpy(sharedString->text, str + pos, count);
    sharedString->text[count] = 0;
    return *this;
}

// Gives up this handle's count and leaves it at emptyString, so a second call does nothing. The
// last handle releases the heap text, but the block and its mutex go back to the pool for reuse.
void RakString::Free()
{
    if (sharedString == &emptyString)
        return;
    SharedString* block = sharedString;
    sharedString = &emptyString;
    block->useMutex->Lock();
    // Only the caller that brings the count to zero goes on to recycle the block. The
    // acquire-release order makes the other handles' earlier accesses complete before that
    // happens.
    const unsigned int remaining = __atomic_sub_fetch(&block->useCount, 1, __ATOMIC_ACQ_REL);
    block->useMutex->Unlock();
    if (remaining != 0)
        return;
    if (block->capacity > kInlineBytes)
        rakFree_Ex(block->heapText, kRakStringFile, __LINE__);
    block->heapText = nullptr;
    // The block's mutex is not held here: the pool mutex is never taken under it.
    SimpleMutex& pool = GetPoolMutex();
    pool.Lock();
    freeList.Insert(block, kRakStringFile, __LINE__);
    pool.Unlock();
}

void RakString::Clear()
{
    Free();
}

void RakString::Clone()
{
    MakePrivate(0);
}

// Ensures that no other handle shares the block before it is edited. The size in bytes matters
// only when a copy is made: a block that is already private is returned unchanged, so callers that
// need room still call Realloc. On false the handle keeps its shared block and text.
bool RakString::MakePrivate(size_t bytes)
{
    if (sharedString == &emptyString)
        return true;
    SharedString* block = sharedString;
    // A count of 1 is this handle's alone: no other handle can change it, so it is read without the
    // lock (a count read as higher only costs a copy). Counts change atomically under the lock.
    if (__atomic_load_n(&block->useCount, __ATOMIC_ACQUIRE) == 1)
        return true;
    // The copy is taken before the count is given up, so the old block cannot be reused meanwhile.
    const char* text = block->text;
    const size_t length = strlen(text);
    RakString copy;
    copy.Allocate(bytes > length + 1 ? bytes : length + 1);
    if (copy.sharedString == &emptyString)
        return false;
    memcpy(copy.sharedString->text, text, length + 1);
    // Our count on the old block ends here, after its text has been copied.
    Free();
    sharedString = copy.sharedString;
    // Ownership has moved to this handle. Without this reset the destructor of copy would drop the
    // new block's only count.
    copy.sharedString = &emptyString;
    return true;
}

unsigned char RakString::operator[](const unsigned int position) const
{
    // The position equal to the length reads the terminator, and anything beyond it also yields 0.
    return position <= GetLength() ? (unsigned char)sharedString->text[position] : 0;
}

size_t RakString::GetLength() const
{
    // Counted afresh on each call, so a zero byte inside the data ends the text there, whatever
    // the block's capacity. Loops below keep the result in a local.
    return strlen(sharedString->text);
}

// Returns an offset from the start of the text, not from pos, or nPos. An empty pattern is never
// found.
size_t RakString::Find(const char* stringToFind, size_t pos)
{
    const size_t length = GetLength();
    if (stringToFind == nullptr || stringToFind[0] == 0 || pos >= length)
        return nPos;
    const size_t patternLength = strlen(stringToFind);
    const char* text = sharedString->text;
    size_t matched = 0;
    size_t start = 0;
    // One pass: a character that breaks a partial match is not tried again as a first character.
    for (size_t i = pos; i < length; ++i)
    {
        if (matched == 0)
        {
            // Nothing is matched: skip straight to the next first character.
            const char* next = (const char*)memchr(text + i, stringToFind[0], length - i);
            if (next == nullptr)
                return nPos;
            i = (size_t)(next - text);
            start = i;
            if (++matched == patternLength)
                return start;
        }
        else if (text[i] == stringToFind[matched])
        {
            if (++matched == patternLength)
                return start;
        }
        else
            matched = 0;
    }
    return nPos;
}

RakString RakString::SubStr(unsigned int index, unsigned int count) const
{
    const size_t length = GetLength();
    if (index >= length || count == 0)
        return RakString();
    // Cuts count to what is left after index: "hello" with index 3 and count 10 gives "lo".
    const size_t take = count < length - index ? count : length - index;
    RakString result;
    result.Allocate(take + 1);
    if (result.sharedString == &emptyString)
        return result;
    memcpy(result.sharedString->text, sharedString->text + index, take);
    result.sharedString->text[take] = 0;
    return result;
}

int RakString::StrCmp(const RakString& rhs) const
{
    return strcmp(sharedString->text, rhs.sharedString->text);
}

int RakString::StrICmp(const RakString& rhs) const
{
    return strcasecmp(sharedString->text, rhs.sharedString->text);
}

int RakString::RakStringComp(RakString const& key, RakString const& data)
{
    return key.StrCmp(data);
}

bool RakString::operator==(const RakString& rhs) const
{
    return strcmp(sharedString->text, rhs.sharedString->text) == 0;
}

bool RakString::operator==(const char* str) const
{
    return strcmp(sharedString->text, str != nullptr ? str : "") == 0;
}

bool RakString::operator<(const RakString& right) const
{
    return strcmp(sharedString->text, right.sharedString->text) < 0;
}

bool RakString::operator<=(const RakString& right) const
{
    return strcmp(sharedString->text, right.sharedString->text) <= 0;
}

bool RakString::operator>(const RakString& right) const
{
    return strcmp(sharedString->text, right.sharedString->text) > 0;
}

bool RakString::operator>=(const RakString& right) const
{
    return strcmp(sharedString->text, right.sharedString->text) >= 0;
}

bool RakString::IsEmailAddress() const
{
    if (IsEmpty())
        return false;
    const size_t length = GetLength();
    if (length < 7 || sharedString->text[length - 4] != '.')
        return false;
    int atSigns = 0;
    bool hasDot = false;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = (unsigned char)sharedString->text[i];
        if (c < 33 || c > 126)
            return false;
        atSigns += c == '@';
        hasDot = hasDot || c == '.';
    }
    return atSigns == 1 && hasDot;
}

bool RakString::ContainsNonprintableExceptSpaces() const
{
    for (const char* c = sharedString->text; *c != 0; ++c)
        if ((unsigned char)*c < 32 || (unsigned char)*c > 126)
            return true;
    return false;
}

bool RakString::IPAddressMatch(const char* IP)
{
    if (IP == nullptr || IP[0] == 0 || strlen(IP) > 15)
        return false;
    const char* pattern = sharedString->text;
    size_t i = 0;
    for (;; ++i)
    {
        if (pattern[i] != IP[i])
            return pattern[i] == '*' && IP[i] != 0;
        if (pattern[i] == 0)
            return true;
    }
}

void RakString::FPrintf(FILE* fp)
{
    // The text is written as it is; percent signs in it are not treated as a format.
    fputs(sharedString->text, fp);
}

void RakString::Printf()
{
    fputs(sharedString->text, stdout);
}

RakString& RakString::operator+=(const RakString& rhs)
{
    if (rhs.IsEmpty())
        return *this;
    // Appending to an empty string just shares the block of rhs, with no text copied.
    if (IsEmpty())
        return operator=(rhs);
    return operator+=(rhs.C_String());
}

RakString& RakString::operator+=(const char* str)
{
    if (str == nullptr || str[0] == 0)
        return *this;
    if (IsEmpty())
    {
        Assign(str);
        return *this;
    }
    const size_t length = GetLength();
    const size_t added = strlen(str);
    const size_t needed = length + added + 1;
    // A shared block is copied once, straight into a block with room for the whole result.
    if (!MakePrivate(needed))
        return *this;
    // Still needed after MakePrivate, which does not enlarge a block that was already private. For
    // "abc" plus "de", needed is 3 + 2 + 1 = 6. If growth fails, the capacity test below leaves
    // the text unchanged.
    Realloc(sharedString, needed);
    if (needed > sharedString->capacity)
        return *this;
    memcpy(sharedString->text + length, str, added + 1);
    return *this;
}

RakString& RakString::operator+=(const char c)
{
    const char text[2] = {c, 0};
    return operator+=(text);
}

void RakString::AppendBytes(const char* bytes, unsigned int count)
{
    if (IsEmpty())
    {
        Allocate(count + 1);
        if (IsEmpty())
            return;
    }
    else
        Clone();
    const size_t length = GetLength();
    Realloc(sharedString, length + count + 1);
    if (length + count + 1 > sharedString->capacity)
        return;
    memcpy(sharedString->text + length, bytes, count);
    // The bytes come without a terminator, so it is added here.
    sharedString->text[length + count] = 0;
}

void RakString::SetChar(unsigned index, unsigned char c)
{
    if (index >= GetLength())
        return;
    Clone();
    sharedString->text[index] = (char)c;
}

// Replaces one character by a whole string: "abc" with index 1 and "XY" becomes "aXYc". Because s
// is a handle of its own, passing this same string works too.
void RakString::SetChar(unsigned index, RakString s)
{
    if (index >= GetLength())
        return;
    RakString result = SubStr(0, index);
    result += s;
    result += SubStr(index + 1, (unsigned)GetLength());
    *this = result;
}

void RakString::Truncate(unsigned int length)
{
    if (length >= GetLength())
        return;
    Clone();
    sharedString->text[length] = 0;
}

void RakString::Replace(unsigned index, unsigned count, unsigned char c)
{
    const size_t length = GetLength();
    // A range that runs past the end is ignored as a whole, not shortened as in Erase. The cast
    // makes the sum in size_t, so where that is wider than unsigned it cannot wrap.
    if ((size_t)index + count > length)
        return;
    Clone();
    for (unsigned i = 0; i < count; ++i)
        sharedString->text[index + i] = (char)c;
}

void RakString::Erase(unsigned int index, unsigned int count)
{
    const size_t length = GetLength();
    if (index >= length || count == 0)
        return;
    Clone();
    if ((size_t)index + count >= length)
    {
        sharedString->text[index] = 0;
        return;
    }
    // The ranges may overlap, hence memmove. Erasing 2 characters at index 1 of "abcdef" moves 6 -
    // 1 - 2 + 1 = 4 bytes, "def" and its terminator, giving "adef".
    memmove(sharedString->text + index, sharedString->text + index + count, length - index - count + 1);
}

void RakString::RemoveCharacter(char c)
{
    // Checked before Clone, so a shared block is not copied when there is nothing to remove.
    if (c == 0 || IsEmpty() || strchr(sharedString->text, c) == nullptr)
        return;
    Clone();
    // Compacts in place: out never gets ahead of in, so no character is overwritten before it has
    // been read.
    char* out = sharedString->text;
    for (const char* in = sharedString->text; *in != 0; ++in)
        if (*in != c)
            *out++ = *in;
    *out = 0;
}

// The pointer must lie within this string's own text; null means "not found" and changes nothing.
void RakString::TerminateAt(const char* at)
{
    if (at == nullptr)
        return;
    // Turned into an index before Clone, which may move the text to another block and leave the
    // pointer aimed at the old one.
    const size_t index = (size_t)(at - sharedString->text);
    Clone();
    sharedString->text[index] = 0;
}

void RakString::TerminateAtFirstCharacter(char c)
{
    if (!IsEmpty() && c != 0)
        TerminateAt(strchr(sharedString->text, c));
}

void RakString::TerminateAtLastCharacter(char c)
{
    if (!IsEmpty() && c != 0)
        TerminateAt(strrchr(sharedString->text, c));
}

// Returns a pointer into this string's own text, which later edits may change or release.
const char* RakString::ToLower()
{
    if (IsEmpty())
        return sharedString->text;
    Clone();
    for (char* c = sharedString->text; *c != 0; ++c)
        *c = (char)ToLower((unsigned char)*c);
    return sharedString->text;
}

const char* RakString::ToUpper()
{
    if (IsEmpty())
        return sharedString->text;
    Clone();
    for (char* c = sharedString->text; *c != 0; ++c)
        *c = (char)ToUpper((unsigned char)*c);
    return sharedString->text;
}

// Every byte other than an ASCII letter or digit becomes a percent sign and two hex digits, so "a
// b" turns into "a%20b". The buffer allows for three output bytes per input byte.
RakString& RakString::URLEncode()
{
    const size_t length = GetLength();
    if (length == 0)
        return *this;
    char* out = (char*)rakMalloc_Ex(length * 3 + 1, kRakStringFile, __LINE__);
    if (out == nullptr)
        return *this;
    size_t o = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = (unsigned char)sharedString->text[i];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out[o++] = (char)c;
        else
        {
            // Two hex digits always: a byte below 16 gets its leading zero ("%0A").
            out[o++] = '%';
            out[o++] = "0123456789ABCDEF"[c >> 4];
            out[o++] = "0123456789ABCDEF"[c & 15];
        }
    }
    // The result is handed over through NonVariadic because its percent signs would be read as
    // conversions by the formatting constructor.
    out[o] = 0;
    *this = NonVariadic(out);
    rakFree_Ex(out, kRakStringFile, __LINE__);
    return *this;
}

RakString& RakString::URLDecode()
{
    const size_t length = GetLength();
    if (length == 0)
        return *this;
    // Decoding never lengthens the text, so the input length is enough.
    char* out = (char*)rakMalloc_Ex(length + 1, kRakStringFile, __LINE__);
    if (out == nullptr)
        return *this;
    const char* in = sharedString->text;
    size_t o = 0;
    for (size_t i = 0; i < length; ++i)
    {
        // A '%' without two characters behind it is kept as it is: nothing past the text is read.
        if (in[i] == '%' && i + 2 < length + 0 && in[i + 1] != 0 && in[i + 2] != 0)
        {
            // Subtracting 55 maps 'A' to 10 and subtracting 48 maps '0' to 0: "%2F" gives 16 * 2 +
            // 15 = 47, a slash. A space as the first digit counts as zero, so "% A" gives 10.
            const int first = in[i + 1] == ' ' ? 0 : (in[i + 1] >= 'A' ? in[i + 1] - 55 : in[i + 1] - 48);
            const int second = in[i + 2] >= 'A' ? in[i + 2] - 55 : in[i + 2] - 48;
            out[o++] = (char)(unsigned char)(16 * first + second);
            i += 2;
        }
        else
            out[o++] = in[i];
    }
    out[o] = 0;
    *this = NonVariadic(out);
    rakFree_Ex(out, kRakStringFile, __LINE__);
    return *this;
}

// Puts a backslash before each quote, apostrophe and backslash. They are counted first so that the
// block grows once and a text without them is left alone.
RakString& RakString::SQLEscape()
{
    const size_t length = GetLength();
    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = sharedString->text[i];
        count += c == '"' || c == '\'' || c == '\\';
    }
    if (count == 0)
        return *this;
    Clone();
    Realloc(sharedString, length + count + 1);
    if (length + count + 1 > sharedString->capacity)
        return *this;
    char* text = sharedString->text;
    text[length + count] = 0;
    // From the end towards the start, so that each character moves once.
    size_t write = length + count;
    // The gap between write and read equals the escapes still to come, so unread characters are
    // never overwritten. For "it's", write starts at 5 and read at 4; the gap closes once the
    // backslash is placed at index 2.
    for (size_t read = length; read > 0; --read)
    {
        const char c = text[read - 1];
        text[--write] = c;
        if (c == '"' || c == '\'' || c == '\\')
            text[--write] = '\\';
    }
    return *this;
}

// Turns backslashes into slashes and ends the text with a slash: "a\b" becomes "a/b/". An empty
// string stays empty.
RakString& RakString::MakeFilePath()
{
    if (IsEmpty())
        return *this;
    RakString fixed = *this;
    // The copy still shares this string's block, so it must be separated before the loop writes to
    // it.
    fixed.Clone();
    for (char* c = fixed.sharedString->text; *c != 0; ++c)
        if (*c == '\\')
            *c = '/';
    const size_t length = fixed.GetLength();
    if (length == 0 || fixed.sharedString->text[length - 1] != '/')
        fixed += '/';
    // A path that already has the right form keeps its present block.
    if (fixed != *this)
        *this = fixed;
    return *this;
}

// Handles only ASCII letters and ignores the locale; other bytes come back unchanged.
unsigned char RakString::ToLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? (unsigned char)(c - 'A' + 'a') : c;
}

unsigned char RakString::ToUpper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? (unsigned char)(c - 'a' + 'A') : c;
}

// Computes a hash of the characters; it does not parse digits. For "ab" it is 97 * 65599 + 98 =
// 6363201, and longer texts wrap modulo 2^32. The signed char cast gives bytes above 127 the same
// value whether plain char is signed or not.
uint32_t RakString::ToInteger(const char* str)
{
    uint32_t hash = 0;
    if (str == nullptr)
        return 0;
    for (const char* c = str; *c != 0; ++c)
        hash = hash * 65599u + (uint32_t)(int32_t)(signed char)*c;
    return hash;
}

uint32_t RakString::ToInteger(const RakString& rs)
{
    return ToInteger(rs.C_String());
}

const char* RakString::ToString(uint64_t i)
{
    // Per thread, 64 rotating texts.
    static thread_local char s_Texts[64][64];
    static thread_local unsigned s_Next = 0;
    // The caller must not free the result. It lasts through the next 63 calls of this overload on
    // the same thread, and the 64th overwrites it.
    char* text = s_Texts[s_Next];
    s_Next = (s_Next + 1) % 64;
    snprintf(text, 64, "%" PRIu64, i);
    return text;
}

const char* RakString::ToString(int64_t i)
{
    // A ring separate from the unsigned overload's, so calls to one do not use up the texts of the
    // other.
    static thread_local char s_Texts[64][64];
    static thread_local unsigned s_Next = 0;
    char* text = s_Texts[s_Next];
    s_Next = (s_Next + 1) % 64;
    snprintf(text, 64, "%" PRId64, i);
    return text;
}

// Takes the same mutex as TakeBlock and Free, so other threads wait there until UnlockMutex.
void RakString::LockMutex()
{
    GetPoolMutex().Lock();
}

void RakString::UnlockMutex()
{
    GetPoolMutex().Unlock();
}

void RakString::FreeMemory()
{
    LockMutex();
    FreeMemoryNoMutex();
    UnlockMutex();
}

// Releases only the idle blocks in the pool; blocks held by strings are untouched. The caller
// holds the pool mutex, or runs at exit as s_Cleanup does. The heap text is not looked at: Free
// has already released it, and in blocks that were never handed out the field was never set.
void RakString::FreeMemoryNoMutex()
{
    for (unsigned i = 0; i < freeList.Size(); ++i)
    {
        OP_DELETE(freeList[i]->useMutex, kRakStringFile, __LINE__);
        rakFree_Ex(freeList[i], kRakStringFile, __LINE__);
    }
    freeList.Clear(false, kRakStringFile, __LINE__);
}

void RakString::Serialize(BitStream* bs) const
{
    Serialize(sharedString->text, bs);
}

// Writes a 16-bit length and then the bytes, without a terminator. A null text is sent as length
// 0.
void RakString::Serialize(const char* str, BitStream* bs)
{
    const size_t length = str != nullptr ? strlen(str) : 0;
    // The length field holds 16 bits: a longer text sends its first 65,535 characters.
    const unsigned short sent = length > 65535 ? 65535 : (unsigned short)length;
    bs->Write(sent);
    bs->WriteAlignedBytes((const unsigned char*)str, sent);
}

bool RakString::Deserialize(BitStream* bs)
{
    Clear();
    unsigned short length;
    if (!bs->Read(length))
        return false;
    if (length == 0)
    {
        // Serialize calls WriteAlignedBytes even for an empty text, so the reader aligns here to
        // stay in step.
        bs->AlignReadToByteBoundary();
        return true;
    }
    // The length comes from the stream, so it is compared with what is left before memory is
    // allocated: a length of 1000 needs 8000 unread bits.
    if (bs->GetNumberOfUnreadBits() < (BitSize_t)length * 8)
        return false;
    Allocate((size_t)length + 1);
    if (IsEmpty())
        return false;
    if (!bs->ReadAlignedBytes((unsigned char*)sharedString->text, length))
    {
        Clear();
        return false;
    }
    sharedString->text[length] = 0;
    return true;
}

// Reads into a caller's buffer whose capacity includes the terminator: a length of 10 needs 11
// bytes. A text that does not fit is refused, not cut.
bool RakString::Deserialize(char* out, size_t capacity, BitStream* bs)
{
    if (out == nullptr || capacity == 0)
        return false;
    out[0] = 0;
    const BitSize_t start = bs->GetReadOffset();
    unsigned short length;
    if (!bs->Read(length))
        return false;
    if (length == 0)
    {
        bs->AlignReadToByteBoundary();
        return true;
    }
    if ((size_t)length + 1 > capacity || !bs->ReadAlignedBytes((unsigned char*)out, length))
    {
        // The stream is left where the string began, the text empty.
        bs->SetReadOffset(start);
        out[0] = 0;
        return false;
    }
    out[length] = 0;
    return true;
}

void RakString::SerializeCompressed(BitStream* bs, int languageId, bool writeLanguageId) const
{
    SerializeCompressed(sharedString->text, bs, languageId, writeLanguageId);
}

// The reader has to pass a matching readLanguageId. If the id is not written,
// DeserializeCompressed decodes with language 0, so the text should be encoded with 0 as well.
void RakString::SerializeCompressed(const char* str, BitStream* bs, int languageId, bool writeLanguageId)
{
    if (writeLanguageId)
        bs->WriteCompressed((unsigned int)languageId);
    StringCompressor* compressor = StringCompressor::Instance();
    if (compressor != nullptr)
        compressor->EncodeString(str, 65535, bs, languageId);
}

bool RakString::DeserializeCompressed(BitStream* bs, bool readLanguageId)
{
    unsigned int languageId = 0;
    if (readLanguageId && !bs->ReadCompressed(languageId))
    {
        Clear();
        return false;
    }
    StringCompressor* compressor = StringCompressor::Instance();
    if (compressor == nullptr)
    {
        Clear();
        return false;
    }
    return compressor->DecodeString(this, 65535, bs, (int)languageId);
}

bool RakString::DeserializeCompressed(char* out, size_t capacity, BitStream* bs, bool readLanguageId)
{
    if (out == nullptr || capacity == 0)
        return false;
    out[0] = 0;
    unsigned int languageId = 0;
    if (readLanguageId && !bs->ReadCompressed(languageId))
        return false;
    StringCompressor* compressor = StringCompressor::Instance();
    if (compressor == nullptr)
        return false;
    // Limited before the conversion, so a very large capacity cannot overflow int.
    const int maxChars = capacity < 65535 ? (int)capacity : 65535;
    return compressor->DecodeString(out, maxChars, bs, (int)languageId);
}

// If one side is empty, the result shares the other side's block. Otherwise both texts are copied
// into one new block, which avoids the extra copy of building the result by appending.
RakString operator+(const RakString& lhs, const RakString& rhs)
{
    if (lhs.IsEmpty())
        return rhs;
    if (rhs.IsEmpty())
        return lhs;
    const size_t left = lhs.GetLength();
    const size_t right = rhs.GetLength();
    RakString::SharedString* block = RakString::TakeBlock();
    if (block == nullptr)
        return RakString();
    const size_t capacity = RakString::GetSizeToAllocate(left + right + 1);
    block->useCount = 1;
    block->heapText = nullptr;
    block->capacity = kInlineBytes;
    block->text = block->inlineText;
    if (capacity > kInlineBytes)
    {
        block->heapText = (char*)rakMalloc_Ex(capacity, kRakStringFile, __LINE__);
        if (block->heapText == nullptr)
        {
            // Adopts the block so that its destructor returns it to the pool. Capacity still has
            // the inline size, so Free does not try to release heap text.
            RakString empty(block);
            return RakString();
        }
        block->capacity = capacity;
        block->text = block->heapText;
    }
    memcpy(block->text, lhs.C_String(), left);
    // The extra byte brings over the terminator of rhs.
    memcpy(block->text + left, rhs.C_String(), right + 1);
    return RakString(block);
}
} // namespace RakNet
