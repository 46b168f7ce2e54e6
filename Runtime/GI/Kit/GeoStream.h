#pragma once

// The kit's stream and memory interfaces in their least form: what the GI data readers read
// through. Reads deliver whole items or report fewer; a stream that met an error stays failed.

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <vector>

class FileAccessor;

namespace Geo
{
class IGeoStream
{
  public:
    virtual ~IGeoStream() {}
    // Number of whole items read / written.
    virtual size_t Read(void* destination, size_t size, size_t count) = 0;
    virtual size_t Write(const void* source, size_t size, size_t count) = 0;
    // Absolute position; false (and failed) past the end or before the start.
    virtual bool Seek(UInt64 position) = 0;
    virtual UInt64 Tell() const = 0;
    virtual UInt64 GetSize() const = 0;
    virtual bool IsOk() const = 0;

    UInt64 BytesLeft() const
    {
        const UInt64 size = GetSize(), position = Tell();
        return position < size ? size - position : 0;
    }
};

// 16-byte identity of a kit object, ordered byte-wise.
struct GeoGuid
{
    UInt8 bytes[16] = {};
};

void* AlignedMalloc(size_t size, size_t alignment);
// Null-safe.
void AlignedFree(void* pointer);

// A stream over bytes in memory, for fixtures and fuzzing; writes append at the position.
class MemoryGeoStream : public IGeoStream
{
  public:
    MemoryGeoStream() {}
    MemoryGeoStream(const void* data, size_t size);

    size_t Read(void* destination, size_t size, size_t count) override;
    size_t Write(const void* source, size_t size, size_t count) override;
    bool Seek(UInt64 position) override;
    UInt64 Tell() const override { return m_Position; }
    UInt64 GetSize() const override { return m_Bytes.size(); }
    bool IsOk() const override { return m_Ok; }

    const std::vector<UInt8>& GetBytes() const { return m_Bytes; }

  private:
    std::vector<UInt8> m_Bytes;
    size_t m_Position = 0;
    bool m_Ok = true;
};
} // namespace Geo

// The kit's stream over an opened file.
class OrvexGeoStream : public Geo::IGeoStream
{
  public:
    explicit OrvexGeoStream(FileAccessor& file);

    size_t Read(void* destination, size_t size, size_t count) override;
    size_t Write(const void* source, size_t size, size_t count) override;
    bool Seek(UInt64 position) override;
    UInt64 Tell() const override;
    UInt64 GetSize() const override;
    bool IsOk() const override { return m_Ok; }

  private:
    FileAccessor& m_File;
    bool m_Ok;
};
