/*
 * Receives a web container as it downloads, decodes it on one thread per stream and reports which
 * levels are ready. FeedDownloadData fills pooled buffers and queues them; RunDecompression takes
 * them off, parses the header from the first one and feeds the payload to a FileStream that writes
 * the files. UpdateProgress compares the bytes processed with the level ends in the header.
 * m_BufferMutex guards a stream's queue, gOrvexWebStreamsMutex the list and the reference counts,
 * and atomic flags carry completion, abort and failure between threads. The reference count starts
 * at zero, so an owner calls Retain first and Release at the end.
 */
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <pthread.h>

// A poll that a signal ends early: waiters still wake every 0.05 s at the latest, as the polling
// loops they replace did, but no longer sleep through work that has arrived.
class WebStreamWakeUp
{
  public:
    WebStreamWakeUp()
    {
        pthread_mutex_init(&m_Mutex, nullptr);
        pthread_condattr_t attributes;
        pthread_condattr_init(&attributes);
        // Wait computes its deadline from the monotonic clock, so the condition has to use the
        // same one; changes of the wall clock then do not affect it.
        pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        pthread_cond_init(&m_Condition, &attributes);
        pthread_condattr_destroy(&attributes);
    }
    ~WebStreamWakeUp()
    {
        pthread_cond_destroy(&m_Condition);
        pthread_mutex_destroy(&m_Mutex);
    }
    // Read before testing the awaited condition, then passed to Wait: no signal is lost between.
    unsigned Sequence() { return __atomic_load_n(&m_Sequence, __ATOMIC_ACQUIRE); }
    void Wait(unsigned seen, double seconds)
    {
        timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_nsec += (long)(seconds * 1e9);
        // Carries whole seconds, since pthread_cond_timedwait rejects a nanosecond part of
        // 1000000000 or more: 980000000 plus 50000000 becomes one second and 30000000.
        until.tv_sec += until.tv_nsec / 1000000000;
        until.tv_nsec %= 1000000000;
        pthread_mutex_lock(&m_Mutex);
        while (Sequence() == seen)
            if (pthread_cond_timedwait(&m_Condition, &m_Mutex, &until) != 0)
                break;
        pthread_mutex_unlock(&m_Mutex);
    }
    void Signal()
    {
        // The count changes under the mutex: a waiter that has compared it but is not yet asleep
        // would otherwise miss the broadcast.
        pthread_mutex_lock(&m_Mutex);
        // False positive under sanitizer instrumentation: inlined through a stream's wake-up
        // (made by a labelled new that -fcheck-new lets return null), g++ 12 follows the null
        // path it cannot rule out and sees a write into an object of size 0.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        __atomic_add_fetch(&m_Sequence, 1, __ATOMIC_ACQ_REL);
#pragma GCC diagnostic pop
        pthread_cond_broadcast(&m_Condition);
        pthread_mutex_unlock(&m_Mutex);
    }

  private:
    pthread_mutex_t m_Mutex;
    pthread_cond_t m_Condition;
    unsigned m_Sequence = 0;
};

namespace
{
const char kSignatureCompressed[] = "OrvexWeb";
const char kSignatureStored[] = "OrvexRaw";
const double kPollSeconds = 0.05;

// The ring of live streams through each stream's links; m_Next of the head is the first.
struct StreamListHead
{
    OrvexWebStream* first = nullptr;
};
StreamListHead* s_pOrvexWebStreams = nullptr;
Mutex gOrvexWebStreamsMutex; // the list, every reference count, file-stream creation and deletion
OrvexWebStream* gOrvexWebStream = nullptr;

struct DownloadBufferPool
{
    int count = 0;
    UInt8* buffers[kMaxPooledDownloadBuffers] = {};
    Mutex mutex;
};
DownloadBufferPool* m_Singleton = nullptr;
WebStreamWakeUp s_BufferReturned; // wakes producers waiting for one of their 9 buffers

RegisterRuntimeInitializeAndCleanup s_OrvexWebStreamsCallbacks(InitializeOrvexWebStreams, CleanupOrvexWebStreams, 0);
RegisterRuntimeInitializeAndCleanup s_DownloadBufferCallbacks(CacheDownloadBuffers::StaticInitialize,
                                                              CacheDownloadBuffers::StaticDestroy, 0);
} // namespace

namespace OrvexWebStream_Static
{
bool ReadString(const UInt8*& cursor, const UInt8* end, std::string* out)
{
    const UInt8* zero = cursor < end ? (const UInt8*)memchr(cursor, 0, end - cursor) : nullptr;
    if (zero == nullptr)
        return false;
    if (out != nullptr)
        out->assign((const char*)cursor, zero - cursor);
    cursor = zero + 1;
    return true;
}

bool ReadBigEndian(const UInt8*& cursor, const UInt8* end, UInt32& out)
{
    // Compares the distance left instead of forming cursor + 4, which could point past the buffer.
    // Bytes 00 00 01 02 read as 258.
    if (end - cursor < 4)
        return false;
    out = ((UInt32)cursor[0] << 24) | ((UInt32)cursor[1] << 16) | ((UInt32)cursor[2] << 8) | (UInt32)cursor[3];
    cursor += 4;
    return true;
}

void WriteBigEndian(std::vector<UInt8>& out, int value)
{
    const UInt32 v = (UInt32)value;
    out.push_back((UInt8)(v >> 24));
    out.push_back((UInt8)(v >> 16));
    out.push_back((UInt8)(v >> 8));
    out.push_back((UInt8)v);
}

void WriteString(std::vector<UInt8>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
} // namespace OrvexWebStream_Static

// Reads field by field from the start at each call. Fields are stored as they are read, so the
// header is only usable after the complete result, when parsed is set. The shortest version 3
// header with one level takes 47 bytes: 9 for the signature, 4 for the version, 2 for two empty
// strings, 16 for four words, 8 for the level, and 4 each for the complete size and a last word
// that is counted but not read.
int ParseStreamHeader(OrvexWebStreamHeader& header, const UInt8* begin, const UInt8* end)
{
    using namespace OrvexWebStream_Static;
    const UInt8* cursor = begin;
    std::string signature;
    if (!ReadString(cursor, end, &signature))
        return kWebStreamHeaderNeedMore;
    if (signature != kSignatureCompressed && signature != kSignatureStored)
        return kWebStreamHeaderInvalid;
    header.compressed = signature == kSignatureCompressed;
    if (!ReadBigEndian(cursor, end, header.version))
        return kWebStreamHeaderNeedMore;
    if (!ReadString(cursor, end, &header.firstText) || !ReadString(cursor, end, &header.secondText))
        return kWebStreamHeaderNeedMore;
    UInt32 levelCount = 0;
    if (!ReadBigEndian(cursor, end, header.reservedWord) || !ReadBigEndian(cursor, end, header.headerSize))
        return kWebStreamHeaderNeedMore;
    if (header.headerSize > (UInt64)(end - begin))
        return kWebStreamHeaderNeedMore;
    if (!ReadBigEndian(cursor, end, header.levelsUntilLoadable) || !ReadBigEndian(cursor, end, levelCount))
        return kWebStreamHeaderNeedMore;
    if (header.levelsUntilLoadable > levelCount)
        return kWebStreamHeaderInvalid;
    // The table must lie in the bytes present (all of the header is) before it is sized by the count.
    if ((UInt64)levelCount * 8 > (UInt64)(end - cursor))
        return kWebStreamHeaderNeedMore;
    // The check above multiplies in 64 bits: in 32 bits a count of 0x20000000 times 8 would wrap
    // to 0 and pass.
    header.levels.resize(levelCount);
    for (UInt32 i = 0; i < levelCount; ++i)
        if (!ReadBigEndian(cursor, end, header.levels[i].first) || !ReadBigEndian(cursor, end, header.levels[i].second))
            return kWebStreamHeaderNeedMore;
    header.completeFileSize = 0;
    if (header.version >= 2)
    {
        if (!ReadBigEndian(cursor, end, header.completeFileSize))
            return kWebStreamHeaderNeedMore;
        if (header.version >= 3 && end - cursor < 4)
            return kWebStreamHeaderNeedMore;
    }
    // A header size that ends inside the fields, or a complete size below it, would start the
    // payload inside the header or wrap the stored payload's size.
    const UInt64 fieldsEnd = (UInt64)(cursor - begin) + (header.version >= 3 ? 4 : 0);
    if (header.headerSize < fieldsEnd || (header.version >= 2 && header.completeFileSize < header.headerSize))
        return kWebStreamHeaderInvalid;
    header.parsed = true;
    return kWebStreamHeaderComplete;
}

// --- the download buffer pool ---

void CacheDownloadBuffers::StaticInitialize()
{
    if (m_Singleton == nullptr)
        m_Singleton = ORVEX_NEW(DownloadBufferPool, kMemManager)();
}

void CacheDownloadBuffers::StaticDestroy()
{
    if (m_Singleton == nullptr)
        return;
    for (int i = 0; i < m_Singleton->count; ++i)
        ORVEX_FREE(kMemFile, m_Singleton->buffers[i]);
    ORVEX_DELETE(m_Singleton, kMemManager);
}

// Reserves a place in the stream's count first and takes a buffer second, from the pool or the
// allocator. At the limit it gives the place back and waits for a buffer to return, which slows
// the download to the pace of decoding. Null means that the stream failed while at the limit or
// that memory ran out; the place is already released then, so the caller has nothing to undo.
UInt8* CacheDownloadBuffers::AllocateBuffer(volatile int& counter, volatile bool& failed)
{
    StaticInitialize();
    for (;;)
    {
        const unsigned seen = s_BufferReturned.Sequence();
        if (AtomicAdd(&counter, 1) <= kMaxDownloadBuffersPerStream)
        {
            {
                AutoLock lock(m_Singleton->mutex);
                if (m_Singleton->count > 0)
                    return m_Singleton->buffers[--m_Singleton->count];
            }
            UInt8* buffer = (UInt8*)ORVEX_MALLOC_NULL(kMemFile, kDownloadBufferSize);
            if (buffer == nullptr)
                AtomicAdd(&counter, -1);
            return buffer;
        }
        AtomicAdd(&counter, -1);
        if (__atomic_load_n(&failed, __ATOMIC_ACQUIRE))
            return nullptr;
        s_BufferReturned.Wait(seen, kPollSeconds);
    }
}

void CacheDownloadBuffers::DeallocateBuffer(volatile int& counter, void* buffer)
{
    bool pooled = false;
    {
        AutoLock lock(m_Singleton->mutex);
        if (m_Singleton->count < kMaxPooledDownloadBuffers)
        {
            m_Singleton->buffers[m_Singleton->count++] = (UInt8*)buffer;
            pooled = true;
        }
    }
    if (!pooled)
        ORVEX_FREE(kMemFile, buffer);
    // The count drops after the buffer is back and before the signal, so a woken producer finds
    // the place free.
    AtomicAdd(&counter, -1);
    s_BufferReturned.Signal();
}

int CacheDownloadBuffers::GetPooledCount()
{
    if (m_Singleton == nullptr)
        return 0;
    AutoLock lock(m_Singleton->mutex);
    return m_Singleton->count;
}

OrvexWebStreamHooks& GetOrvexWebStreamHooks()
{
    static OrvexWebStreamHooks s_Hooks;
    return s_Hooks;
}

// --- the stream list ---

void InitializeOrvexWebStreams()
{
    AutoLock lock(gOrvexWebStreamsMutex);
    if (s_pOrvexWebStreams == nullptr)
        s_pOrvexWebStreams = ORVEX_NEW(StreamListHead, kMemManager)();
}

void CleanupOrvexWebStreams()
{
    AutoLock lock(gOrvexWebStreamsMutex);
    if (s_pOrvexWebStreams == nullptr)
        return;
    for (OrvexWebStream* s = s_pOrvexWebStreams->first; s != nullptr; s = s->m_Next)
        s->AbortThreadDecompression();
    for (OrvexWebStream* s = s_pOrvexWebStreams->first; s != nullptr;)
    {
        OrvexWebStream* next = s->m_Next;
        s->m_Previous = s->m_Next = nullptr;
        s = next;
    }
    ORVEX_DELETE(s_pOrvexWebStreams, kMemManager);
}

OrvexWebStream* GetOrvexWebStream()
{
    if (gOrvexWebStream == nullptr)
        printf_console("Web Stream is Null\n");
    return gOrvexWebStream;
}

void SetOrvexWebStream(OrvexWebStream* stream)
{
    gOrvexWebStream = stream;
}

// --- the stream ---

OrvexWebStream::OrvexWebStream(const char* url, const Hash128& hash, UInt32 crc)
    : m_Previous(nullptr)
    , m_Next(nullptr)
    , m_OutstandingBuffers(0)
    , m_Hash(hash)
    , m_LevelsComplete(0)
    , m_RefCount(0)
    , m_BytesFed(0)
    , m_AssetBundleInstanceID(0)
    , m_ExpectedCRC(crc)
    , m_ReadyToPlay(false)
    , m_HeaderParsed(false)
    , m_Abort(false)
    , m_DownloadComplete(false)
    , m_DecompressionFinished(false)
    , m_Failed(false)
    , m_FileStream(nullptr)
    , m_Download(nullptr)
    , m_DataArrived(ORVEX_NEW(WebStreamWakeUp, kMemFile)())
{
    if (url != nullptr)
        m_URL = url;
    CacheDownloadBuffers::StaticInitialize();
    m_Thread.SetName("WebStreamDecompression");
    // The thread may run before the constructor ends, so the buffer pool and the members it reads
    // are set up by now; with nothing queued it just waits.
    m_Thread.Run(RunDecompression, this);
    InitializeOrvexWebStreams();
    AutoLock lock(gOrvexWebStreamsMutex);
    m_Next = s_pOrvexWebStreams->first;
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    s_pOrvexWebStreams->first = this;
}

OrvexWebStream::~OrvexWebStream()
{
    // Joined before the lock is taken, because the thread itself takes that lock in
    // CreateCompressedStream. With the thread gone, the queue can be emptied without
    // m_BufferMutex.
    AbortThreadDecompression();
    {
        AutoLock lock(gOrvexWebStreamsMutex);
        if (m_FileStream != nullptr)
            ORVEX_DELETE(m_FileStream, kMemFile);
    }
    for (const Node& node : m_Queue)
        CacheDownloadBuffers::DeallocateBuffer(m_OutstandingBuffers, node.buffer);
    m_Queue.clear();
    if (m_Download != nullptr)
        GetOrvexWebStreamHooks().releaseDownload(m_Download);
    ORVEX_DELETE(m_DataArrived, kMemFile);
}

void OrvexWebStream::Retain()
{
    AutoLock lock(gOrvexWebStreamsMutex);
    ++m_RefCount;
}

void OrvexWebStream::Release()
{
    {
        AutoLock lock(gOrvexWebStreamsMutex);
        if (--m_RefCount > 0)
            return;
        // Unlinked under the same lock as the last decrement, so UpdateAllOrvexWebStreams can no
        // longer reach a stream that is about to go.
        Unlink();
    }
    // Destroyed outside the lock and freed by hand, so streams have to be allocated with kMemFile.
    this->~OrvexWebStream();
    ORVEX_FREE(kMemFile, this);
}

void OrvexWebStream::Unlink()
{
    // Release and UpdateAllOrvexWebStreams already hold this mutex when they get here, and
    // IsListed takes it again, so it must stay recursive.
    AutoLock lock(gOrvexWebStreamsMutex);
    if (s_pOrvexWebStreams == nullptr || !IsListed())
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_pOrvexWebStreams->first = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
}

bool OrvexWebStream::IsListed() const
{
    AutoLock lock(gOrvexWebStreamsMutex);
    return s_pOrvexWebStreams != nullptr && (m_Previous != nullptr || s_pOrvexWebStreams->first == this);
}

void OrvexWebStream::RetainDownload(WWW* www)
{
    const OrvexWebStreamHooks& hooks = GetOrvexWebStreamHooks();
    // The new download is retained before the old one is released, so passing the current one
    // again does not drop its last reference.
    hooks.retainDownload(www);
    if (m_Download != nullptr)
        hooks.releaseDownload(m_Download);
    m_Download = www;
}

// Tops up the last queued buffer before taking new ones. If it has 100 bytes free and 250 arrive,
// 100 fill it and 150 start another. The partly filled buffer leaves the queue while it is
// written, which hides it from the decompression thread; the order of the bytes holds only while
// one thread at a time feeds the stream.
void OrvexWebStream::FeedDownloadData(const UInt8* data, int length, bool complete)
{
    int done = 0;
    while (done < length)
    {
        UInt8* buffer = nullptr;
        int filled = 0;
        m_BufferMutex.Lock();
        if (m_Queue.empty() || m_Queue.back().filled == kDownloadBufferSize)
        {
            m_BufferMutex.Unlock();
            buffer = CacheDownloadBuffers::AllocateBuffer(m_OutstandingBuffers, m_Failed);
            if (buffer == nullptr)
                break;
        }
        else
        {
            buffer = m_Queue.back().buffer;
            filled = m_Queue.back().filled;
            m_Queue.pop_back();
            m_BufferMutex.Unlock();
        }
        const int copied = std::min(length - done, kDownloadBufferSize - filled);
        memcpy(buffer + filled, data + done, copied);
        done += copied;
        {
            AutoLock lock(m_BufferMutex);
            m_Queue.push_back(Node{filled + copied, buffer});
        }
        if (filled + copied == kDownloadBufferSize)
            m_DataArrived->Signal();
    }
    if (complete)
    {
        // Set after the last bytes are queued, which RunDecompression relies on when it treats an
        // empty queue as the end.
        __atomic_store_n(&m_DownloadComplete, true, __ATOMIC_RELEASE);
        m_DataArrived->Signal();
    }
}

std::vector<int> OrvexWebStream::GetQueuedBufferSizes()
{
    AutoLock lock(m_BufferMutex);
    std::vector<int> sizes;
    for (const Node& node : m_Queue)
        sizes.push_back(node.filled);
    return sizes;
}

void OrvexWebStream::Fail(const std::string& error)
{
    // The first error is kept, and it is stored before the flag is released, so a reader that
    // acquires the flag also sees the text.
    if (m_Error.empty())
        m_Error = error;
    __atomic_store_n(&m_Failed, true, __ATOMIC_RELEASE);
}

void OrvexWebStream::FailDownload(const std::string& error)
{
    // The decompression thread is stopped first so that the error text has one writer.
    AbortThreadDecompression();
    if (!HasFailed())
        Fail(error);
}

void OrvexWebStream::WaitForThreadDecompression()
{
    m_Thread.WaitForExit(false);
    UpdateProgress();
}

void OrvexWebStream::AbortThreadDecompression()
{
    // The flag goes up before the signal, so the woken thread sees it and leaves its loop; buffers
    // that are ready in its current pass are still decoded first.
    __atomic_store_n(&m_Abort, true, __ATOMIC_RELEASE);
    m_DataArrived->Signal();
    m_Thread.WaitForExit(false);
}

const UInt8* OrvexWebStream::ParseOrvexHeaders(const UInt8* data, size_t* length)
{
    // Too few bytes count as an error as well: the first buffer arrives either full or as the
    // whole download, so the header has to fit into one buffer.
    if (ParseStreamHeader(m_Header, data, data + *length) != kWebStreamHeaderComplete)
    {
        Fail("Invalid Orvex Web File (Can't parse header).");
        __atomic_store_n(&m_Abort, true, __ATOMIC_RELEASE);
        return nullptr;
    }
    // Released only once m_Header is filled, so other threads may read the header after seeing the
    // flag.
    __atomic_store_n(&m_HeaderParsed, true, __ATOMIC_RELEASE);
    *length -= m_Header.headerSize;
    return data + m_Header.headerSize;
}

void* OrvexWebStream::RunDecompression(void* userData)
{
    OrvexWebStream* stream = (OrvexWebStream*)userData;
    while (!__atomic_load_n(&stream->m_Abort, __ATOMIC_ACQUIRE))
    {
        const unsigned seen = stream->m_DataArrived->Sequence();
        // Read before the queue is examined. In the other order, the last bytes could be queued
        // between finding it empty and seeing completion, and would be lost.
        const bool complete = __atomic_load_n(&stream->m_DownloadComplete, __ATOMIC_ACQUIRE);
        stream->m_BufferMutex.Lock();
        while (!stream->m_Queue.empty() && (complete || stream->m_Queue.front().filled == kDownloadBufferSize))
        {
            const Node node = stream->m_Queue.front();
            stream->m_Queue.pop_front();
            stream->m_BufferMutex.Unlock();
            const bool ok = DecompressBuffer(stream, node.buffer, node.filled);
            CacheDownloadBuffers::DeallocateBuffer(stream->m_OutstandingBuffers, node.buffer);
            if (!ok)
                return nullptr;
            stream->m_BufferMutex.Lock();
        }
        const bool empty = stream->m_Queue.empty();
        stream->m_BufferMutex.Unlock();
        if (empty && complete)
        {
            if (!CheckCompletedStreamForError(stream))
                FinishDecompression(stream);
            return nullptr;
        }
        stream->m_DataArrived->Wait(seen, kPollSeconds);
    }
    if (stream->m_FileStream != nullptr)
        stream->m_FileStream->Finish();
    return nullptr;
}

bool OrvexWebStream::DecompressBuffer(OrvexWebStream* stream, const UInt8* data, int length)
{
    size_t count = (size_t)length;
    if (!stream->IsHeaderParsed())
    {
        data = stream->ParseOrvexHeaders(data, &count);
        if (data == nullptr)
            return false;
    }
    // Only the piece that created the file stream can be fed again, since earlier buffers are
    // already gone; hence the fallback to memory is limited to it.
    bool createdNow = false;
    if (stream->m_FileStream == nullptr)
    {
        CreateCompressedStream(stream, data);
        createdNow = true;
    }
    if (stream->m_FileStream == nullptr)
        return false;
    if (count > 0)
    {
        stream->m_FileStream->Feed(data, count);
        if (!stream->m_FileStream->GetError().empty() && createdNow && !stream->m_URL.empty())
        {
            // A cache entry that cannot be set up: the files are kept in memory instead.
            stream->m_FileStream->Finish();
            {
                // UpdateAllOrvexWebStreams reads m_FileStream under this lock, so it cannot meet
                // the deleted object. The emptied URL makes CreateCompressedStream choose memory
                // below.
                AutoLock lock(gOrvexWebStreamsMutex);
                ORVEX_DELETE(stream->m_FileStream, kMemFile);
                stream->m_FileStream = nullptr;
                stream->m_URL.clear();
            }
            CreateCompressedStream(stream, data);
            if (stream->m_FileStream == nullptr)
                return false;
            stream->m_FileStream->Feed(data, count);
        }
        if (!stream->m_FileStream->GetError().empty())
        {
            stream->Fail(stream->m_FileStream->GetError());
            stream->m_FileStream->Finish();
            return false;
        }
    }
    __atomic_store_n(&stream->m_BytesFed, stream->m_BytesFed + (int)count, __ATOMIC_RELEASE);
    return true;
}

// Two choices pick the class: the signature decides between compressed and stored, a non-empty URL
// between cache and memory. The pointer is published last, once size and checksum are set.
void OrvexWebStream::CreateCompressedStream(OrvexWebStream* stream, const UInt8*)
{
    if (!stream->IsHeaderParsed())
        return;
    AutoLock lock(gOrvexWebStreamsMutex);
    const bool cached = !stream->m_URL.empty();
    FileStream* fileStream;
    if (stream->m_Header.compressed)
        fileStream = cached ? ORVEX_NEW(CompressedFileStreamDiskCache, kMemFile)(stream->m_URL, stream->m_Hash)
                            : ORVEX_NEW(CompressedFileStreamMemory, kMemFile)();
    else
    {
        UncompressedFileStream* stored =
            cached ? ORVEX_NEW(UncompressedFileStreamDiskCache, kMemFile)(stream->m_URL, stream->m_Hash)
                   : ORVEX_NEW(UncompressedFileStream, kMemFile)();
        // The complete size includes the header: 5000 bytes with a 47-byte header leave a payload
        // of 4953. Compressed streams get theirs from the LZMA header instead.
        stored->SetTotalSize(stream->m_Header.completeFileSize - stream->m_Header.headerSize);
        fileStream = stored;
    }
    fileStream->SetExpectedCRC(stream->m_ExpectedCRC);
    stream->m_FileStream = fileStream;
}

// Compares what was processed with what was announced. True means that the stream was failed and
// finished here, so FinishDecompression must not run as well. A download that never made a file
// stream is no error.
bool OrvexWebStream::CheckCompletedStreamForError(OrvexWebStream* stream)
{
    FileStream* fileStream = stream->m_FileStream;
    if (fileStream == nullptr || fileStream->GetProcessedBytes() == fileStream->GetTotalSize() || stream->HasFailed())
        return false;
    stream->Fail("Bad file length.");
    __atomic_store_n(&stream->m_DecompressionFinished, true, __ATOMIC_RELEASE);
    fileStream->Finish();
    return true;
}

void OrvexWebStream::FinishDecompression(OrvexWebStream* stream)
{
    FileStream* fileStream = stream->m_FileStream;
    if (fileStream != nullptr)
    {
        fileStream->Finish();
        // Finish can leave an error of its own, which is taken over before the flag below is
        // released: whoever sees the end also sees the failure.
        if (!fileStream->GetError().empty())
            stream->Fail(fileStream->GetError());
    }
    __atomic_store_n(&stream->m_DecompressionFinished, true, __ATOMIC_RELEASE);
}

// Advances m_LevelsComplete over the levels whose decompressed end has been reached. With ends
// 100, 250 and 400 and 300 bytes processed, two levels are complete, and the stream is playable if
// it needs two or fewer.
void OrvexWebStream::UpdateProgress()
{
    FileStream* fileStream = m_FileStream;
    const int levelCount = (int)m_Header.levels.size();
    if (HasFailed() || fileStream == nullptr || m_LevelsComplete == levelCount)
        return;
    const UInt64 processed = fileStream->GetProcessedBytes();
    int n = m_LevelsComplete;
    while (n < levelCount && m_Header.levels[n].second <= processed)
        ++n;
    if (n == m_LevelsComplete)
        return;
    // Cached files reach their final folder only at the end, so no level is announced before then;
    // types 0 and 2 announce levels as they complete.
    if ((fileStream->GetType() == 1 || fileStream->GetType() == 3) && !IsDecompressionFinished())
        return;
    m_LevelsComplete = n;
    m_ReadyToPlay = m_Header.levelsUntilLoadable <= (UInt32)n;
    if (n == levelCount)
        Unlink();
}

void OrvexWebStream::UpdateAllOrvexWebStreams()
{
    AutoLock lock(gOrvexWebStreamsMutex);
    if (s_pOrvexWebStreams == nullptr)
        return;
    for (OrvexWebStream* s = s_pOrvexWebStreams->first; s != nullptr;)
    {
        // Read first, since UpdateProgress may unlink the stream and clear its m_Next.
        OrvexWebStream* next = s->m_Next;
        s->UpdateProgress();
        s = next;
    }
}

float OrvexWebStream::GetProgressForLevel(int level) const
{
    if (level < 0 || level >= (int)m_Header.levels.size())
    {
        ErrorString("GetProgressForLevel level index is out of range");
        return 0.0f;
    }
    if (level < m_LevelsComplete)
        return 1.0f;
    // Measured in downloaded bytes: 300 fed against an end of 1200 gives 0.25. An end of 0 gives
    // infinity, clamped to 1, or NaN when nothing was fed, which the next check turns into 0.
    const float progress = (float)m_BytesFed / (float)m_Header.levels[level].first;
    if (std::isnan(progress))
        return 0.0f;
    return std::min(1.0f, std::max(0.0f, progress));
}

float OrvexWebStream::GetProgressUntilLoadable() const
{
    if (!IsHeaderParsed())
        return 0.0f;
    return GetProgressForLevel((int)m_Header.levelsUntilLoadable - 1);
}

int OrvexWebStream::GetTotalBytesUntilLoadable() const
{
    if (!IsHeaderParsed())
        return -1;
    // No level is needed before play: nothing must arrive.
    if (m_Header.levelsUntilLoadable == 0)
        return 0;
    return (int)m_Header.levels[m_Header.levelsUntilLoadable - 1].first;
}

bool OrvexWebStream::CanLevelBeLoaded(int level) const
{
    return level != -1 && level < m_LevelsComplete;
}

bool OrvexWebStream::IsReadyToPlay() const
{
    // With a checksum expected, nothing plays before the whole payload has been decoded, even if
    // enough levels are complete; 0 skips this wait.
    if (m_ExpectedCRC != 0 && !IsDecompressionFinished())
        return false;
    return m_ReadyToPlay;
}

bool OrvexWebStream::IsFinished() const
{
    // Failure counts as finished too, so callers have to ask HasFailed; nor does true mean that
    // every level has arrived.
    return HasFailed() || IsReadyToPlay();
}
