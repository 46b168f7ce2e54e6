#pragma once

#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <map>
#include <string>

class Compressor;

// Writes an archive from files: Initialize, BeginBlock or BeginStreamBlock, AppendFile (with
// further blocks begun between files), Finalize. Header first (the data goes to "<path>.tmp" and
// is copied behind the header at the end) or header last (data, then the header). A failure
// leaves the partial files on disk for the caller.
class ArchiveFileSystemCreator
{
  public:
    struct ArchiveItem
    {
        UInt64 offset; // in the uncompressed data
        UInt64 size;
        UInt32 flags; // 1 for a directory
        std::string archivePath;
        std::string sourcePath;
    };

    struct StorageBlock
    {
        UInt64 uncompressedOffset;
        UInt64 storageOffset; // relative to the data start
        UInt32 compression;
        UInt32 flags; // 1 stream block, 0 chunk block, 0x80000000 end record
    };

    enum
    {
        kStreamBufferSize = 8388608,
        kHeaderSize = 47
    };

    ArchiveFileSystemCreator();
    ~ArchiveFileSystemCreator();

    bool Initialize(const std::string& archivePath, bool headerLast);
    bool BeginBlock(UInt32 compression, UInt64 chunkSize);
    bool BeginStreamBlock(UInt32 compression);
    bool AppendFile(const std::string& sourcePath, const std::string& archivePath);
    bool StoreCurrentBlock(bool final);
    bool Finalize();

    bool WriteSigAndHeaderOffset(FileAccessor& file, UInt64 headerOffset);
    bool WriteHeader(FileAccessor& file);

    static UInt64 EstimateHeaderSize(UInt64 totalSize, UInt64 fileCount, UInt64 chunkSize);
    static void AlignIndexFilePos(UInt64& position, UInt64 alignment);

  private:
    bool StoreOpenBlock();
    bool StoreChunk();
    bool StoreStream(bool final);
    bool WriteAll(const void* data, size_t size);
    void ReleaseCompressor();

    std::string m_ArchivePath;
    std::map<std::string, ArchiveItem> m_Items;
    dynamic_array<StorageBlock> m_Blocks;
    FileAccessor m_DataFile;
    UInt64 m_DataStart;
    UInt64 m_StoredBytes;
    UInt64 m_AppendedBytes;
    UInt8 m_Hash[16];
    UInt32 m_Checksum;
    bool m_HeaderLast;
    bool m_StreamMode;
    UInt32 m_Compression;
    UInt64 m_ChunkSize;
    void* m_StreamContext;
    Compressor* m_Compressor; // owned
    dynamic_array<UInt8> m_Input;
    dynamic_array<UInt8> m_Output;
    StorageBlock m_Current;
    bool m_BlockOpen;
    // The open stream block has stored bytes but is not finished and recorded yet.
    bool m_StreamPending;
};
