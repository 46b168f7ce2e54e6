#pragma once

// The kit's core vocabulary in our own layer: GUIDs, vectors and matrices, memory, streams. Reads
// deliver whole items or report fewer; a stream that met an error stays failed.

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Geo
{
class IGeoStream
{
  public:
    virtual ~IGeoStream() {}
    // Number of whole items written / read.
    virtual size_t Write(const void* source, size_t size, size_t count) = 0;
    virtual size_t Read(void* destination, size_t size, size_t count) = 0;
    // Absolute position in bytes.
    virtual UInt64 GetPosition() const = 0;
    virtual bool SetPosition(UInt64 position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
    // The stream's length, by which readers bound every count before allocating.
    virtual UInt64 GetSize() const = 0;

    UInt64 BytesLeft() const
    {
        const UInt64 size = GetSize(), position = GetPosition();
        return position < size ? size - position : 0;
    }
};

// 16-byte identity of a kit object. Ordered as two little-endian 64-bit words, bytes 0-7 first;
// the all-zero GUID is the invalid one.
struct GeoGuid
{
    UInt8 bytes[16] = {};

    static GeoGuid Invalid() { return GeoGuid(); }
    // 32 lower-case hex digits in byte order.
    std::string ToHexString() const;
    UInt64 Low() const;
    UInt64 High() const;
};
bool operator==(const GeoGuid& a, const GeoGuid& b);
inline bool operator!=(const GeoGuid& a, const GeoGuid& b)
{
    return !(a == b);
}
bool operator<(const GeoGuid& a, const GeoGuid& b);

// Kit objects handed out to the host are destroyed through their own Release, which runs the
// destructor and frees the memory the kit (or the host's factory) took with AlignedMalloc.
class IGeoReleasable
{
  public:
    virtual void Release() = 0;

  protected:
    virtual ~IGeoReleasable() {}
};

// Four 4-float vectors in memory order.
typedef float v128 __attribute__((vector_size(16)));
struct Matrix
{
    v128 v[4];
};

// Where the kit takes its memory from; null restores the default.
class MemoryAllocator
{
  public:
    virtual ~MemoryAllocator() {}
    virtual void* AlignedMalloc(size_t size, size_t alignment) = 0;
    virtual void AlignedFree(void* pointer) = 0;
};
// The default: posix_memalign and free.
class AnsiAllocator : public MemoryAllocator
{
  public:
    void* AlignedMalloc(size_t size, size_t alignment) override;
    void AlignedFree(void* pointer) override;
};
void SetMemoryAllocator(MemoryAllocator* allocator);

// Null on failure; the alignment is raised to a pointer's size. The label names the block for
// the host's accounting and is otherwise unused.
void* AlignedMalloc(size_t size, size_t alignment, const char* label = nullptr);
// Null-safe.
void AlignedFree(void* pointer);
// The same, the label naming the block as at its allocation.
void AlignedFree(void* pointer, const char* label);

template <class C> class GeoString;
// The kit's wide string; built from UTF-8, ill-formed bytes become U+FFFD.
template <> class GeoString<wchar_t>
{
  public:
    static GeoString FromUtf8(const char* text);
    const std::wstring& GetString() const { return m_String; }
    const wchar_t* GetCString() const { return m_String.c_str(); }

  private:
    std::wstring m_String;
};

// A stream over bytes in memory, for fixtures and fuzzing; writes append at the position.
class MemoryGeoStream : public IGeoStream
{
  public:
    MemoryGeoStream() {}
    MemoryGeoStream(const void* data, size_t size);

    size_t Read(void* destination, size_t size, size_t count) override;
    size_t Write(const void* source, size_t size, size_t count) override;
    UInt64 GetPosition() const override { return m_Position; }
    // False (and failed) past the end.
    bool SetPosition(UInt64 position) override;
    bool IsEof() const override { return m_Position >= m_Bytes.size(); }
    bool IsOk() const override { return m_Ok; }
    UInt64 GetSize() const override { return m_Bytes.size(); }

    const std::vector<UInt8>& GetBytes() const { return m_Bytes; }

  private:
    std::vector<UInt8> m_Bytes;
    size_t m_Position = 0;
    bool m_Ok = true;
};
} // namespace Geo

static_assert(sizeof(Geo::GeoGuid) == 16, "a GUID is stored as 16 bytes");
