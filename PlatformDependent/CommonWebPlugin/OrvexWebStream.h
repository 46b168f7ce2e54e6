#pragma once

// The streamed web container ("OrvexWeb": LZMA payload, "OrvexRaw": stored payload) and its
// consumer: bytes fed in any amounts are cut into pooled 128 KiB buffers that the stream's
// "WebStreamDecompression" thread hands to a file stream, which writes the container's files.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Types.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

class FileStream;
class WWW;
class WebStreamWakeUp;

// The web request above this layer keeps its reference count itself; it fills these when a
// request is made. A stream holds the download it was given through them.
struct OrvexWebStreamHooks
{
    void (*retainDownload)(WWW* www) = nullptr;
    void (*releaseDownload)(WWW* www) = nullptr;
};
OrvexWebStreamHooks& GetOrvexWebStreamHooks();

struct OrvexWebStreamHeader
{
    UInt32 version = 0;
    std::string firstText, secondText;
    UInt32 reservedWord = 0;
    UInt32 headerSize = 0;
    UInt32 completeFileSize = 0; // 0 below version 2
    UInt32 levelsUntilLoadable = 0;
    std::vector<std::pair<UInt32, UInt32>> levels; // cumulative (stored end, decompressed end)
    bool parsed = false;
    bool compressed = false; // "OrvexWeb"
};

enum
{
    kWebStreamHeaderComplete = 0,
    kWebStreamHeaderNeedMore = 1,
    kWebStreamHeaderInvalid = 2
};

// 0: the whole header was read; 1: more bytes are needed; 2: not a container or invalid.
int ParseStreamHeader(OrvexWebStreamHeader& header, const UInt8* begin, const UInt8* end);

namespace OrvexWebStream_Static
{
bool ReadString(const UInt8*& cursor, const UInt8* end, std::string* out);
bool ReadBigEndian(const UInt8*& cursor, const UInt8* end, UInt32& out);
void WriteBigEndian(std::vector<UInt8>& out, int value);
void WriteString(std::vector<UInt8>& out, const std::string& text);
} // namespace OrvexWebStream_Static

enum
{
    kDownloadBufferSize = 131072,
    kMaxDownloadBuffersPerStream = 9,
    kMaxPooledDownloadBuffers = 4
};

class OrvexWebStream
{
  public:
    // Starts the decompression thread and lists the stream; the creator takes the first reference.
    OrvexWebStream(const char* url, const Hash128& hash, UInt32 crc);

    void Retain();
    void Release();
    void RetainDownload(WWW* www);

    // On the producer's thread; the last call passes complete = true.
    void FeedDownloadData(const UInt8* data, int length, bool complete);
    // The producer gave up (transfer error, HTTP error, cancel): the stream fails with its error.
    void FailDownload(const std::string& error);
    void WaitForThreadDecompression();
    void AbortThreadDecompression();
    void UpdateProgress();
    static void UpdateAllOrvexWebStreams();

    bool IsReadyToPlay() const;
    bool IsFinished() const;
    bool CanLevelBeLoaded(int level) const;
    float GetProgressForLevel(int level) const;
    float GetProgressUntilLoadable() const;
    int GetTotalBytesUntilLoadable() const;

    bool HasFailed() const { return __atomic_load_n(&m_Failed, __ATOMIC_ACQUIRE); }
    bool IsHeaderParsed() const { return __atomic_load_n(&m_HeaderParsed, __ATOMIC_ACQUIRE); }
    bool IsDecompressionFinished() const { return __atomic_load_n(&m_DecompressionFinished, __ATOMIC_ACQUIRE); }
    // Read once the thread has ended or has failed.
    const std::string& GetError() const { return m_Error; }
    FileStream* GetFileStream() const { return m_FileStream; }
    const OrvexWebStreamHeader& GetHeader() const { return m_Header; }
    const std::string& GetURL() const { return m_URL; }
    int GetBytesFed() const { return m_BytesFed; }
    int GetLevelsComplete() const { return m_LevelsComplete; }
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    void SetAssetBundleInstanceID(int id) { m_AssetBundleInstanceID = id; }
    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }
    bool IsListed() const;
    // Test view: the filled sizes of the queued buffers, oldest first.
    std::vector<int> GetQueuedBufferSizes();

    // Parses the header into the stream; on success reduces *length by the header size and returns
    // the payload, else records the header error and returns null.
    const UInt8* ParseOrvexHeaders(const UInt8* data, size_t* length);

    static void* RunDecompression(void* stream);
    static bool DecompressBuffer(OrvexWebStream* stream, const UInt8* data, int length);
    static void CreateCompressedStream(OrvexWebStream* stream, const UInt8* data);
    static bool CheckCompletedStreamForError(OrvexWebStream* stream);
    static void FinishDecompression(OrvexWebStream* stream);

  private:
    friend void InitializeOrvexWebStreams();
    friend void CleanupOrvexWebStreams();
    ~OrvexWebStream();
    void Fail(const std::string& error);
    void Unlink();

    struct Node
    {
        int filled;
        UInt8* buffer;
    };

    OrvexWebStream* m_Previous; // list links, guarded by gOrvexWebStreamsMutex
    OrvexWebStream* m_Next;
    volatile int m_OutstandingBuffers; // atomic adds only
    std::string m_URL;
    Hash128 m_Hash;
    volatile int m_LevelsComplete;
    int m_RefCount; // guarded by gOrvexWebStreamsMutex
    volatile int m_BytesFed;
    int m_AssetBundleInstanceID;
    UInt32 m_ExpectedCRC;
    // Single-byte flags, each written by one side and read by the other.
    volatile bool m_ReadyToPlay;
    volatile bool m_HeaderParsed;
    volatile bool m_Abort;
    volatile bool m_DownloadComplete;
    volatile bool m_DecompressionFinished;
    volatile bool m_Failed;
    std::string m_Error; // written by the decompression thread before m_Failed
    OrvexWebStreamHeader m_Header;
    Thread m_Thread;
    FileStream* m_FileStream; // created and deleted under gOrvexWebStreamsMutex
    std::list<Node> m_Queue;  // oldest first; guarded by m_BufferMutex
    Mutex m_BufferMutex;
    WWW* m_Download; // retained
    WebStreamWakeUp* m_DataArrived; // wakes the decompression thread before its 0.05 s poll ends
};

OrvexWebStream* GetOrvexWebStream();
void SetOrvexWebStream(OrvexWebStream* stream);

// The pool of idle download buffers shared by every stream (at most 4 kept).
class CacheDownloadBuffers
{
  public:
    static void StaticInitialize();
    static void StaticDestroy();
    // Null when the stream has failed while waiting for one of its 9 buffers to come back.
    static UInt8* AllocateBuffer(volatile int& counter, volatile bool& failed);
    static void DeallocateBuffer(volatile int& counter, void* buffer);
    static int GetPooledCount();
};

void InitializeOrvexWebStreams();
void CleanupOrvexWebStreams();
