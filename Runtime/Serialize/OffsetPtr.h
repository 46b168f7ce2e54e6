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
#include <cstdint>
#include <new>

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

    // Through an integer: the target lies outside this object, which the compiler's object-size
    // checks would otherwise take for the destination of copies into the target.
    T* Get() const { return m_Offset != 0 ? (T*)(uintptr_t(this) + uintptr_t(m_Offset)) : nullptr; }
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

namespace kinetra
{
namespace memory
{
class Allocator;
}
} // namespace kinetra

// The kinds that lay a blob out in memory (BlobWrite, BlobSize): they transfer an array's count as
// a member of its own, beside the pointer, and neither align nor version; the streamed kinds write
// the count with the elements, as "vector" or "staticvector".
template <class TransferFunction> struct IsBlobLayoutTransfer
{
    static const bool value = false;
};

// An OffsetPtr to an array whose element count is a separate member of the structure. The blob
// layouts transfer the count themselves, then this proxy for the pointer; to the streamed kinds it
// is a container whose resize allocates new elements from the allocator (the transfer's user
// allocator when none is given) and links them. Earlier elements are neither reused nor freed.
template <class T> struct OffsetPtrArrayTransfer
{
    typedef T value_type;
    typedef T* iterator;

    OffsetPtrArrayTransfer(OffsetPtr<T>& data, UInt32& count, kinetra::memory::Allocator* allocator = nullptr)
        : m_Data(data)
        , m_Count(count)
        , m_Allocator(allocator)
    {
    }
    size_t size() const { return m_Data.IsNull() ? 0 : m_Count; }
    T* begin() { return m_Data.Get(); }
    T* end() { return m_Data.Get() + size(); }
    T& operator[](size_t index) { return m_Data.Get()[index]; }
    // count default-constructed elements; on failure the array is left empty (count 0, null).
    void resize(size_t count)
    {
        m_Data = nullptr;
        m_Count = 0;
        if (count == 0 || count > (size_t)0xFFFFFFFFu || count > (size_t)-1 / sizeof(T) || m_Allocator == nullptr)
            return;
        T* elements = static_cast<T*>(AllocateFrom(m_Allocator, count * sizeof(T), alignof(T) > 4 ? alignof(T) : 4));
        if (elements == nullptr)
            return;
        for (size_t i = 0; i < count; ++i)
            new (elements + i) T();
        m_Data = elements;
        m_Count = (UInt32)count;
    }

    OffsetPtr<T>& m_Data;
    UInt32& m_Count;
    kinetra::memory::Allocator* m_Allocator;

  private:
    // Resolved where the allocator's class is complete: the proxy's users.
    template <class A> static void* AllocateFrom(A* allocator, size_t size, size_t align)
    {
        return allocator->Allocate(size, align);
    }
};

// A fixed-size array member, written as its elements ("data"). To the readers a container of N
// slots whose resize keeps the first min(count, N): a stored surplus is never written anywhere.
template <class T, size_t N> struct StaticArrayTransfer
{
    typedef T value_type;
    typedef T* iterator;

    explicit StaticArrayTransfer(T (&data)[N])
        : m_Data(data)
        , m_Size(N)
    {
    }
    size_t size() const { return m_Size; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    T& operator[](size_t index) { return m_Data[index]; }
    void resize(size_t count) { m_Size = count < N ? count : N; }

    T (&m_Data)[N];
    size_t m_Size;
};
