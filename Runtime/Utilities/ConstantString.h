#pragma once

#include "Runtime/Allocator/MemoryLabels.h"

#include <cstdint>

// The one word in front of the characters of a ConstantString's own heap copy: the reference
// count in the low 16 bits, the memory-label identifier in the high 16 bits.
struct AllocatedStringHeader
{
    int header;
};

// A pointer-sized immutable string. Texts that are common strings point into the common-string
// buffer and cost nothing; other texts are reference-counted heap copies shared between copies
// of the ConstantString. Copies sharing one heap block may be made and destroyed on different
// threads; a single ConstantString object is not synchronised.
class ConstantString
{
  public:
    // The empty common string.
    ConstantString();
    ConstantString(const ConstantString& other);
    ~ConstantString();

    // Points at the common string equal to text, else at a new heap copy under label.
    void assign(const char* text, MemLabelId label);
    void assign(const ConstantString& other);
    ConstantString& operator=(const char* text);
    ConstantString& operator=(const ConstantString& other);

    // The empty common string, not null.
    void create_empty();
    // No string at all: c_str() returns null afterwards.
    void cleanup();

    const char* c_str() const { return m_Buffer; }
    bool empty() const { return m_Buffer == nullptr || m_Buffer[0] == 0; }
    // Whether the text is a heap copy rather than a common string.
    bool owns_string() const;
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }

    static MemLabelId GetLabel(const AllocatedStringHeader& header);
    static void SetLabel(AllocatedStringHeader& header, MemLabelId label);
    static int GetRefCount(int header);

    // A heap copy's count stops here: a copy of a string shared this often gets its own block
    // instead, so the count never carries into the label.
    enum
    {
        kMaxRefCount = 0xFFFF
    };

  private:
    void release();

    const char* m_Buffer; // null, a common string, or 4 bytes past an AllocatedStringHeader
};
