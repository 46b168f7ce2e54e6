#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <atomic>
#include <string>

class Decompressor;

// One opened archive file: its parsed directory and reads of any range of its uncompressed data.
// Compressed blocks go through a cache of decompressed blocks shared by every reading thread.
// Reference counted: the creator holds the first reference, every open file of an entry holds one
// more, and the last Release destroys the storage.
class ArchiveFileSystemStorage
{
  public:
    struct Node
    {
        UInt64 offset; // in the uncompressed data
        UInt64 size;
        UInt32 flags; // kNodeDirectory
        std::string path;
    };

    struct StorageBlock
    {
        UInt64 offset;      // of the stored bytes, relative to the data offset
        UInt32 compression; // CompressionType
        UInt32 flags;       // kBlockStream, or kBlockEndRecord for the last entry
    };

    struct Header
    {
        Header();

        std::string m_Signature;
        UInt32 m_FormatVersion;
        std::string m_VersionPattern;
        std::string m_EngineVersion;
        UInt8 m_Hash[16];
        UInt32 m_Checksum;
        UInt32 m_StoredDataSize;
        UInt32 m_HeaderSize;
        UInt32 m_DataOffset; // absolute position of the data area
        UInt32 m_NodeCount;
        dynamic_array<Node> m_Nodes;
        UInt32 m_BlockCount;
        dynamic_array<UInt64> m_BlockOffsets;        // m_BlockCount + 1 boundaries
        dynamic_array<StorageBlock> m_StorageBlocks; // m_BlockCount + 1, the end record last
    };

    // A window of one block's uncompressed data.
    struct CachedBlock
    {
        UInt32 blockIndex; // kInvalidBlockIndex when it holds nothing
        UInt32 start;      // position in the block of data[0]
        dynamic_array<UInt8> data;
        std::atomic<int> refCount; // reads using the block
        std::atomic<int> lock;     // 1 while one thread fills it or reads it as a stream
        std::atomic<double> lastUsed; // seconds since start-up; readers sharing a block all set it
        void* streamContext;       // of streamContextCode's decompressor, null when none
        UInt32 streamContextCode;
        dynamic_array<UInt8> staging; // stored bytes read from the file
        UInt32 stagingPosition;
        UInt32 storedBytesRead;

        CachedBlock();
    };

    enum
    {
        kNodeDirectory = 1,
        kBlockStream = 1,
        kVersion = 5,
        kDefaultCompression = 3,
        kStreamBufferSize = 65536,
        kDefaultChunkSize = 262144,
        kDefaultVolumeSize = 536870912,
    };
    static const UInt32 kBlockEndRecord = 0x80000000u;
    static const UInt32 kInvalidOffset = 0xFFFFFFFFu;
    static const UInt64 kInvalidOffset64 = 0xFFFFFFFFFFFFFFFFull;
    static const UInt32 kInvalidIndex = 0xFFFFFFFFu;
    static const UInt32 kInvalidBlockIndex = 0xFFFFFFFFu;
    static const char* const kSignature; // "OrvexArchive"
    static constexpr double kLRUTimeThreshold = 0.5;

    // ParseHeader's answers.
    enum
    {
        kParseSuccess = 0,
        kParseNotAnArchive = -1,
        kParseReadFailure = 1
    };

    ArchiveFileSystemStorage();

    // Opens the file for reading and parses the header; on false the caller releases the storage.
    bool Initialize(const char* path);
    bool Initialize(const FileEntryData& entry);

    int ParseHeader();

    // Copies uncompressed bytes from position; *bytesRead is short when the range runs past the
    // data. Fails when no block holds position or a block cannot be read.
    bool Read(UInt64 position, UInt64 size, void* destination, UInt64* bytesRead);
    bool ReadBlock(UInt32 blockIndex, UInt32 offsetInBlock, UInt32 size, void* destination);
    bool ReadFromStorage(UInt64 offset, UInt64 size, void* destination);
    bool Enumerate(const std::string& prefix, dynamic_array<FileEntryInfo>* entries, UInt32 flags) const;
    const Node* FindNode(const std::string& path) const;
    Decompressor* GetDecompressor(UInt32 code);

    const Header& GetHeader() const { return m_Header; }
    const std::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const std::string& prefix) { m_MountPrefix = prefix; }
    // The block whose uncompressed range holds position, or kInvalidBlockIndex.
    UInt32 FindBlock(UInt64 position) const;
    // Cached blocks ever created (the cache only grows).
    size_t GetCachedBlockCount();

    void Retain() { m_RefCount.fetch_add(1); }
    // Destroys the storage with the last reference.
    void Release();

    // Block cache steps; blocks come back with a reference for the caller.
    CachedBlock* AcquireCachedBlock(UInt32 blockIndex, UInt32 offsetInBlock);
    CachedBlock* AcquireAndPrefillUnusedBlock(UInt32 blockIndex);
    bool FillStreamCachedBlock(CachedBlock& block);
    bool FillChunkCachedBlock(CachedBlock& block);
    void ReinitCachedBlock(CachedBlock& block, UInt32 blockIndex);
    void ReleaseCachedBlock(CachedBlock& block);

    // Owners call Release instead.
    ~ArchiveFileSystemStorage();

  private:
    ArchiveFileSystemStorage(const ArchiveFileSystemStorage&) = delete;
    ArchiveFileSystemStorage& operator=(const ArchiveFileSystemStorage&) = delete;

    UInt64 BlockLength(UInt32 blockIndex) const;
    UInt64 StoredLength(UInt32 blockIndex) const;
    bool IsStreamBlock(UInt32 blockIndex) const;
    void ReleaseStreamContext(CachedBlock& block);

    Header m_Header;     // not changed after parsing
    FileAccessor m_File; // m_FileMutex
    Mutex m_FileMutex;   // around every read of m_File
    std::string m_MountPrefix;
    dynamic_array<CachedBlock*> m_CachedBlocks; // owned; m_CacheMutex
    Mutex m_CacheMutex;                         // the array and the choice of a block to reuse
    Decompressor* m_Decompressors[5];           // by code, created on first need; m_DecompressorMutex
    Mutex m_DecompressorMutex;
    std::atomic<int> m_RefCount;
};

// Fills one listing record of an archive entry; false when the flags leave it out (archive entries are
// never hidden).
bool FillArchiveEntryInfo(FileEntryInfo& info, const std::string& path, bool directory, UInt32 flags);
