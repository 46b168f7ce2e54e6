#pragma once

// Block source over a constant byte array in memory, in 256-byte blocks; the array must outlive
// the reader and stay unchanged while blocks are locked.

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryCacheReader : public CacheReaderBase
{
  public:
    enum
    {
        kCacheSize = 256
    };
    explicit MemoryCacheReader(const dynamic_array<UInt8>& data)
        : m_Data(data)
        , m_LockCount(0)
    {
    }
    ~MemoryCacheReader() override;

    // Copies what lies inside the array; bytes past its end are zero.
    void DirectRead(void* data, size_t position, size_t size) override;
    // A block past the end of the array has a null start.
    void LockCacheBlock(size_t block, UInt8** start, UInt8** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kCacheSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Data.size(); }
    void* GetAddressOfMemory() override { return (void*)m_Data.data(); }

    int GetLockCount() const { return m_LockCount; }

  private:
    const dynamic_array<UInt8>& m_Data;
    int m_LockCount;
};
