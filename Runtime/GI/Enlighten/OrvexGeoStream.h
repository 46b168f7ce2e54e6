#pragma once

#include "PlatformDependent/Linux/GIKit/GeoCore.h"

class FileAccessor;

// The kit's stream over an opened file (not owned, not closed), always at absolute positions. One
// 4096-byte window serves as read-ahead when reading and as write-behind when writing; writes stay
// buffered until FlushWriteCache, and the destructor discards them.
class OrvexGeoStream : public Geo::IGeoStream
{
  public:
    enum
    {
        kCacheBytes = 4096
    };
    explicit OrvexGeoStream(FileAccessor& file);
    ~OrvexGeoStream() override {}

    size_t Write(const void* source, size_t size, size_t count) override;
    size_t Read(void* destination, size_t size, size_t count) override;
    UInt64 GetPosition() const override { return m_Position; }
    // The window is left as it is.
    bool SetPosition(UInt64 position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_IsEof; }
    bool IsOk() const override { return m_IsOk; }
    UInt64 GetSize() const override;

    // Writes the buffered bytes; on failure they and IsOk stay as they were.
    bool FlushWriteCache();

  private:
    FileAccessor& m_File;
    bool m_IsOk = true;
    bool m_IsEof = false;
    UInt64 m_Position = 0;
    UInt64 m_CacheStart = 0;
    UInt64 m_CacheSize = 0;
    UInt8 m_Cache[kCacheBytes];
};
