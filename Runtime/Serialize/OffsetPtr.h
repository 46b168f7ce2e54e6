#pragma once

// A pointer stored as the signed distance in bytes from its own location to its target, so that a
// tree of plain structures linked by them can live in one block and be moved or copied as bytes.
// Distance 0 is null.
//
// In-memory form on x86_64 (the player's own blob layout, build target -2): 8 bytes, aligned to 4,
// holding the distance as one signed 64-bit value in host byte order and nothing else. The
// distance is 64 bits because a tree still being built lives in separate allocations, which can
// lie further apart than 2 GB; 8 bytes is also the size of the 32-bit form's offset and cached
// address, so every field offset of a stored record layout holds. BlobWrite writes this form for
// target -2 (other targets get their own slot widths).

#include "Runtime/Utilities/Types.h"

#include <cstddef>

#pragma pack(push, 4)
template <class T> class OffsetPtr
{
  public:
    typedef T value_type;

    OffsetPtr()
        : m_Offset(0)
    {
    }
    // Copies point at the same target from their own location.
    OffsetPtr(const OffsetPtr& other)
    {
        Reset(other.Get());
    }
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Reset(other.Get());
        return *this;
    }

    void Reset(T* target)
    {
        m_Offset = target != nullptr ? (SInt64)((const UInt8*)target - (const UInt8*)this) : 0;
    }
    OffsetPtr& operator=(T* target)
    {
        Reset(target);
        return *this;
    }

    T* Get() const { return m_Offset != 0 ? (T*)((UInt8*)this + m_Offset) : nullptr; }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

  private:
    SInt64 m_Offset;
};
#pragma pack(pop)

static_assert(sizeof(OffsetPtr<int>) == 8 && alignof(OffsetPtr<int>) == 4, "the x86_64 blob form of a pointer");

// The transfer proxies of blob structures sit beside the pointer, so that the structures' headers
// need nothing of the serializer.

// An OffsetPtr to an array whose element count is a separate member of the structure: the
// structure transfers the count itself, then this proxy for the pointer.
template <class T> struct OffsetPtrArrayTransfer
{
    OffsetPtrArrayTransfer(OffsetPtr<T>& data, UInt32& count)
        : m_Data(data)
        , m_Count(count)
    {
    }
    OffsetPtr<T>& m_Data;
    UInt32& m_Count;
};

// A fixed-size array member, written as its elements ("data").
template <class T, size_t N> struct StaticArrayTransfer
{
    explicit StaticArrayTransfer(T (&data)[N])
        : m_Data(data)
    {
    }
    T (&m_Data)[N];
};
