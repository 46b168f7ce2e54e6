#pragma once

// File streams turn a streamed web container's payload, piece by piece on the stream's
// decompression thread, into files: the directory at the start of the payload, then each file
// written as its bytes go past, one open file at a time, with a CRC over the written bytes.

#include "Runtime/File/File.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Types.h"

#include <string>
#include <vector>

class Cache;
struct CLzmaDecHolder;

class FileStream
{
  public:
    struct Data
    {
        std::string name;
        std::string path; // set once the file is completely written
        UInt32 end;
        UInt32 start;
    };

    FileStream();
    virtual void AddFile(const std::string& name, UInt32 start, UInt32 end);
    virtual ~FileStream();
    virtual void Finish() = 0;
    virtual void Feed(const UInt8* data, size_t count) = 0;
    virtual int GetType() const = 0;
    // Kinds 0 and 2 write into the memory file system; the others into the download cache.
    bool HoldsFilesInMemory() const { return GetType() == 0 || GetType() == 2; }
    // Payload sizes and offsets; at most kMaxWebStreamPayload, which 32-bit directory entries address.
    virtual UInt64 GetTotalSize() const = 0;
    virtual UInt64 GetProcessedBytes() const = 0;

    // Rebuilds the directory; names that are no safe relative path are refused with the
    // directory message, and so are ranges that overflow or overlap.
    bool ParseDirectoryHeaders(const UInt8* data, size_t length);
    // Whether the last failed ParseDirectoryHeaders only lacked bytes (retried with more).
    bool DirectoryNeedsMoreBytes() const { return m_DirectoryIncomplete; }
    Data* Find(const std::string& name);
    const std::vector<Data>& GetDirectory() const { return m_Directory; }
    const std::string& GetError() const { return m_Error; }
    void SetExpectedCRC(UInt32 crc) { m_ExpectedCRC = crc; }
    const std::string& GetOutputFolder() const { return m_OutputFolder; }

    void BeginCrcCheck();
    void ContinueCrcCheck(const UInt8* data, size_t count);
    bool FinishCrcCheck();
    std::string CreateTempOutputDirectory(const std::string& base) const;
    // Non-empty, relative, no "..", ".", empty parts, "\\" or NUL: a name that stays below its folder.
    static bool IsSafeRelativeName(const std::string& name);

  protected:
    // Makes the output folder once the directory is known: in memory, or a temporary folder of
    // the download cache.
    virtual bool PrepareData() { return PrepareMemoryFolder(); }
    // The cache variants move the finished folder into its cache entry.
    virtual bool MoveFilesToCachePath() { return true; }
    bool PrepareDiskCacheFolder();
    bool MoveOutputIntoCache(const std::string& url, const Hash128& hash);
    // The payload writer shared by every variant: directory, then files at payload offset P.
    // Bytes that already lie where the open file keeps them are not copied again.
    void ProcessPayload(const UInt8* data, UInt32 count, UInt64 position, UInt64 totalSize, bool limitToTotal);
    // Where the byte at payload offset position belongs in the open file's storage, and how many
    // bytes of that file follow it; null when no in-memory file is open over that offset.
    UInt8* GetOpenFileStorage(UInt64 position, UInt32* available) const;
    bool PrepareMemoryFolder();
    void DeleteOutput();

    std::vector<Data> m_Directory;
    // The directory's entries by where they lie in the payload (an empty file before the one that
    // starts where it lies), as the payload's bytes arrive; made once the directory is read.
    std::vector<Data*> m_StreamOrder;
    Mutex m_Mutex; // held while the directory is rebuilt
    std::string m_Error;
    UInt32 m_ExpectedCRC;
    UInt32 m_Crc;

    std::string m_OutputFolder;
    std::string m_CurrentFileName; // empty when no output file is open
    File m_CurrentFile;
    // In-memory output: the open file's bytes are gathered in one block of its final size and
    // become the file's content when it is complete.
    bool m_OutputInMemory;
    UInt8* m_CurrentStorage; // owned until handed to the memory file system
    const Data* m_CurrentEntry;
    File m_LockFile;
    UInt32 m_BytesWritten;
    std::vector<UInt8> m_DirectoryBuffer;
    bool m_DirectoryParsed;
    bool m_DirectoryIncomplete;
};

class CompressedFileStream : public FileStream
{
  public:
    CompressedFileStream();
    ~CompressedFileStream() override;
    void Finish() override;
    void Feed(const UInt8* data, size_t count) override;
    UInt64 GetTotalSize() const override { return m_TotalSize; }
    UInt64 GetProcessedBytes() const override { return __atomic_load_n(&m_ProcessedBytes, __ATOMIC_ACQUIRE); }
    // Reads the 13-byte LZMA header; returns the data after it or null. A declared size above
    // kMaxWebStreamPayload (the "unknown size" marker included) is refused.
    const UInt8* Init(const UInt8* data, size_t* count);
    void Decompress(const UInt8* data, size_t count);

  protected:
    virtual void ProcessDecompressedData(UInt32 count) = 0;
    void FreeDecoder();

    bool m_DecoderReady;
    CLzmaDecHolder* m_Decoder;
    UInt64 m_TotalSize;
    UInt64 m_ProcessedBytes; // written by the decompression thread, read by the main thread
    UInt8* m_OutputBuffer;
    const UInt8* m_PieceData; // the piece ProcessDecompressedData handles: the output buffer or file storage
};

class CompressedFileStreamMemory : public CompressedFileStream
{
  public:
    ~CompressedFileStreamMemory() override;
    int GetType() const override { return 0; }
    void Finish() override;

  protected:
    void ProcessDecompressedData(UInt32 count) override;
};

class UncompressedFileStream : public FileStream
{
  public:
    UncompressedFileStream();
    ~UncompressedFileStream() override;
    void Finish() override;
    void Feed(const UInt8* data, size_t count) override;
    int GetType() const override { return 2; }
    UInt64 GetTotalSize() const override { return m_TotalSize; }
    UInt64 GetProcessedBytes() const override { return __atomic_load_n(&m_ProcessedBytes, __ATOMIC_ACQUIRE); }
    void SetTotalSize(UInt64 size) { m_TotalSize = size; }

  private:
    UInt64 m_TotalSize;
    UInt64 m_ProcessedBytes;
};

// The download cache as the cache variants reach it. The caching manager sits above this layer
// and fills every slot at once; while they are empty the variants fail as without a current cache.
struct FileStreamCacheHooks
{
    // A new temporary folder below the caches root; empty when none can be made.
    std::string (*getTempFolder)() = nullptr;
    // Null when there is no current cache.
    Cache* (*getCurrentCache)() = nullptr;
    // Whether bytes fit into the cache, once its oldest entries are freed when they do not.
    bool (*makeRoom)(Cache& cache, UInt32 bytes) = nullptr;
    std::string (*getFolder)(Cache& cache, const std::string& name, bool create) = nullptr;
    std::string (*urlToPath)(Cache& cache, const std::string& url, const Hash128& version) = nullptr;
    // The bytes of the entry's info file; 0 on failure.
    int (*writeInfoFile)(const std::string& entryFolder, const std::vector<std::string>& files) = nullptr;
    bool (*moveTempFolder)(const std::string& from, const std::string& to) = nullptr;
    void (*addToCache)(Cache& cache, const std::string& entryFolder, SInt64 size) = nullptr;
};
FileStreamCacheHooks& GetFileStreamCacheHooks();

// The cache variants: written into a temporary folder of the download cache and moved into the
// entry of their URL and version when finished.
template <class MemoryStream, int kType> class FileStreamDiskCache : public MemoryStream
{
  public:
    FileStreamDiskCache(const std::string& url, const Hash128& hash)
        : m_URL(url)
        , m_Hash(hash)
    {
    }
    int GetType() const override { return kType; }

  protected:
    bool PrepareData() override { return this->PrepareDiskCacheFolder(); }
    bool MoveFilesToCachePath() override { return this->MoveOutputIntoCache(m_URL, m_Hash); }

  private:
    std::string m_URL;
    Hash128 m_Hash;
};
typedef FileStreamDiskCache<CompressedFileStreamMemory, 1> CompressedFileStreamDiskCache;
typedef FileStreamDiskCache<UncompressedFileStream, 3> UncompressedFileStreamDiskCache;

enum
{
    kFileStreamPieceSize = 262144,
    kLzmaSharedDictionarySize = 8388608
};
// The largest payload a stream holds: directory entries and level ends are 32-bit offsets into it.
const UInt64 kMaxWebStreamPayload = 0xFFFFFFFFull;
// The largest LZMA dictionary a stream allocates, well above what the container writers use.
const UInt32 kMaxLzmaDictionarySize = 256u << 20;

void CleanupLZMASharedBuffer();
