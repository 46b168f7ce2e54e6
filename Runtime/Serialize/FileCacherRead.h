#pragma once

// Block source over a file on disk, read through the asynchronous read thread: two block buffers,
// and every lock starts the read of the following block into the other buffer when it is free.

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/CacheWrap.h"

#include <string>

class FileCacherRead : public CacheReaderBase
{
  public:
    // cacheCount is ignored: there are always two blocks.
    FileCacherRead(const std::string& path, size_t cacheSize, size_t cacheCount = 2);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void DirectRead(void* data, size_t position, size_t size) override;
    // A block past the end, or whose read failed, comes back empty.
    void LockCacheBlock(size_t block, UInt8** start, UInt8** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileSize; }
    void DebugLinearFileAccess() {}

  private:
    struct CacheBlock
    {
        UInt8* data = nullptr;
        size_t block = (size_t)-1; // the block held or being read, -1 when none
        bool locked = false;
    };
    enum
    {
        kCacheCount = 2
    };

    // The cache block (0 or 1) that holds or will hold block.
    int RequestBlock(size_t block);
    // Issues the read of block into cacheBlock; false when the block lies past the end.
    bool Request(size_t block, AsyncReadCommand& command, int cacheBlock);
    size_t BlockLength(size_t block) const;
    void AllocateBlock(int cacheBlock);
    void DeallocateBlock(int cacheBlock);

    size_t m_CacheSize;
    size_t m_FileSize;
    std::string m_Path;
    CacheBlock m_Blocks[kCacheCount];
    AsyncReadCommand m_Commands[kCacheCount];
    AsyncReadCommand m_DirectCommand;
};
