/*
 * Keeps each string as one pointer, either into the shared common-string buffer or just past the
 * header of a reference-counted heap block. Assignment looks for a common string first and
 * allocates only when there is none; copying a heap string raises the count in its header. Every
 * path that replaces the pointer secures the new buffer before it calls release(), which frees the
 * block when the last reference goes.
 */
#include "Runtime/Utilities/ConstantString.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Utilities/CommonString.h"

#include <cstring>

namespace
{
AllocatedStringHeader* HeaderOf(const char* text)
{
    return (AllocatedStringHeader*)(text - sizeof(AllocatedStringHeader));
}

// Ownership is decided by address alone: a non-null pointer outside the common buffer is taken to
// have a header in front of it. m_Buffer must therefore never hold a caller's own pointer.
bool IsHeapCopy(const char* text)
{
    return text != nullptr && !Orvex::CommonString::IsCommonString(text);
}

// A text assigned before the table exists, say "float" held in the caller's memory, becomes a heap
// copy and is not moved to the common buffer later.
const char* FindCommon(const char* text)
{
    const CommonStringTable* table = GetCommonStringTable();
    if (table != nullptr)
        return table->FindCommonString(text);
    // Before the table exists only pointers into the buffer are known to be common.
    return Orvex::CommonString::IsCommonString(text) ? text : nullptr;
}

const char* AllocateCopy(const char* text, MemLabelId label)
{
    const size_t length = strlen(text);
    // Four bytes of header, the characters and the terminating NUL: "abc" takes 3 + 5 = 8 bytes.
    char* block = (char*)ORVEX_MALLOC_ALIGNED(label, length + 5, 16);
    if (block == nullptr)
        return nullptr;
    AllocatedStringHeader* header = (AllocatedStringHeader*)block;
    header->header = 0;
    ConstantString::SetLabel(*header, label);
    // SetLabel keeps the low 16 bits, which were zeroed above, so this sets the count to 1 for the
    // reference being returned.
    header->header |= 1;
    memcpy(block + sizeof(AllocatedStringHeader), text, length + 1);
    return block + sizeof(AllocatedStringHeader);
}
} // namespace

ConstantString::ConstantString()
    : m_Buffer(Orvex::CommonString::gLiteralEmpty)
{
}

ConstantString::ConstantString(const ConstantString& other)
    : m_Buffer(nullptr)
{
    assign(other);
}

ConstantString::~ConstantString()
{
    release();
}

void ConstantString::assign(const char* text, MemLabelId label)
{
    if (text == nullptr)
        text = Orvex::CommonString::gLiteralEmpty;
    // The new text is found or copied before the old one is released: text may point into it.
    const char* common = FindCommon(text);
    const char* buffer = common ? common : AllocateCopy(text, label);
    release();
    // A failed allocation leaves the empty string, not null.
    m_Buffer = buffer ? buffer : Orvex::CommonString::gLiteralEmpty;
}

void ConstantString::assign(const ConstantString& other)
{
    if (&other == this)
        return;
    const char* buffer = other.m_Buffer;
    if (IsHeapCopy(buffer))
    {
        volatile int* word = &HeaderOf(buffer)->header;
        for (;;)
        {
            // The count is raised by compare-and-swap, not a plain add, so the limit test and the
            // increment apply to the same value; if another thread changed the word in between,
            // the loop reads it again.
            const int seen = AtomicLoad(word);
            if (GetRefCount(seen) >= kMaxRefCount)
            {
                AllocatedStringHeader header = {seen};
                buffer = AllocateCopy(buffer, GetLabel(header));
                break;
            }
            if (AtomicCompareAndSwap(word, seen, seen + 1))
                break;
        }
    }
    // When both objects already share one block, the count was raised first, so this release
    // cannot bring it to zero.
    release();
    m_Buffer = buffer;
}

ConstantString& ConstantString::operator=(const char* text)
{
    assign(text, kMemString);
    return *this;
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    assign(other);
    return *this;
}

void ConstantString::create_empty()
{
    release();
    m_Buffer = Orvex::CommonString::gLiteralEmpty;
}

void ConstantString::cleanup()
{
    release();
    m_Buffer = nullptr;
}

bool ConstantString::owns_string() const
{
    return IsHeapCopy(m_Buffer);
}

bool ConstantString::operator==(const char* text) const
{
    // Null equals only null; a cleaned-up string does not equal "".
    if (m_Buffer == nullptr || text == nullptr)
        return m_Buffer == text;
    return Orvex::CommonString::AreStringsEqual(m_Buffer, text);
}

MemLabelId ConstantString::GetLabel(const AllocatedStringHeader& header)
{
    // The shift is done unsigned so that a label with its top bit set is not sign-extended.
    return MemLabelId((int32_t)(((uint32_t)header.header >> 16) & 0xFFFFu));
}

void ConstantString::SetLabel(AllocatedStringHeader& header, MemLabelId label)
{
    header.header = (int)(((uint32_t)label.label << 16) | ((uint32_t)header.header & 0xFFFFu));
}

int ConstantString::GetRefCount(int header)
{
    return (int)((uint32_t)header & 0xFFFFu);
}

void ConstantString::release()
{
    if (!IsHeapCopy(m_Buffer))
        return;
    AllocatedStringHeader* header = HeaderOf(m_Buffer);
    // Only the low half changes, since a live block's count is at least 1 and the subtraction
    // cannot borrow from the label.
    const int now = AtomicAdd(&header->header, -1);
    if (GetRefCount(now) == 0)
    {
        const MemLabelId label = GetLabel(*header);
        ORVEX_FREE(label, header);
    }
}
