#pragma once

// Block source over a constant byte array in memory, in 256-byte blocks; the array must outlive
// the reader and stay unchanged while blocks are locked.

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

// Final and with its block calls inline: CachedReader calls them directly when its source is
// one of these (clones and in-memory reads set up a reader per object).
class MemoryCacheReader final : public CacheReaderBase
{
  public:
    enum
    {
        kCacheSize = 256
    };
    explicit MemoryCacheReader(const dynamic_array<UInt8>& data)
        : m_Data(data)
        , m_Locks(0)
        , m_Unlocks(0)
    {
        m_MemoryCacheReader = this;
    }
    ~MemoryCacheReader() override;

    // Copies what lies inside the array; bytes past its end are zero.
    void DirectRead(void* data, size_t position, size_t size) override;
    // A block past the end of the array has a null start.
    void LockCacheBlock(size_t block, UInt8** start, UInt8** end) override
    {
        const size_t offset = block * kCacheSize;
        const size_t length = m_Data.size();
        UInt8* const data = (UInt8*)m_Data.data();
        // Counted after the array is read: the count's store could otherwise make the compiler
        // read the array's size again.
        if (offset >= length)
        {
            *start = *end = nullptr;
            ++m_Locks;
            return;
        }
        *start = data + offset;
        *end = data + offset + (length - offset < (size_t)kCacheSize ? length - offset : (size_t)kCacheSize);
        ++m_Locks;
    }
    // An unlock without its lock shows in GetLockCount() and in the destructor's check.
    void UnlockCacheBlock(size_t) override { ++m_Unlocks; }
    size_t GetCacheSize() const override { return kCacheSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Data.size(); }
    void* GetAddressOfMemory() override { return (void*)m_Data.data(); }

    int GetLockCount() const { return (int)(m_Locks - m_Unlocks); }

  private:
    const dynamic_array<UInt8>& m_Data;
    // Locks and unlocks counted apart: a reader per object locks and unlocks in turn, and one
    // counter raised and lowered in turn would chain every object's set-up to the last one's.
    UInt64 m_Locks;
    UInt64 m_Unlocks;
};
