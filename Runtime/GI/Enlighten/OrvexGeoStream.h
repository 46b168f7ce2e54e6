#pragma once

#include "PlatformDependent/Linux/GIKit/GeoCore.h"

class FileAccessor;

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
