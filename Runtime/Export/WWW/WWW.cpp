/*
 * Fetches a URL with libcurl on a worker thread and gathers the reply in one growing memory block.
 * WWW::Create builds a WWWCurl and DoInit starts the worker; libcurl's callbacks then append body
 * bytes, record header lines and report progress until the transfer ends. After each chunk the
 * bytes are tested for a web stream header, and when there is one an OrvexWebStream is made and
 * fed from the same block. From then on the request counts as done when the stream has finished,
 * not when the download has. The worker writes the block while other threads may look at it, so
 * growing it takes the partial-data lock, and GetData and GetSize join the worker first.
 * Cancelling is cooperative: a flag is set and the next callback makes libcurl give up.
 */
#include "Runtime/Export/WWW/WWW.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"
#include "PlatformDependent/Linux/ProxySettings/ProxySettings.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// The progress callback takes doubles, as libcurl's older progress option does.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/stat.h>

// DoInit reports this and the next message without starting a thread, so such a request fails at
// once.
const char* kWWWErrZeroPostData =
    "Error when creating request. POST request with a zero-sized post buffer is not supported.";
const char* kWWWErrNULLPostDataWithPositiveLength =
    "Internal error when creating request. Post data is NULL but length is larger than 0";
// Set by Cancel, and handed to the stream when the worker was aborted with no error text.
const char* kWWWErrCancelled = "WWW request was cancelled";

namespace
{
// Create adds this header only to URLs that begin with "http", which takes in "https" too; a file
// URL goes without it.
const char kVersionHeader[] = "X-Orvex-Version";
const char kVersion[] = "5.0.0b18";
const char kUserAgent[] = "OrvexPlayer/5.0.0b18 (http://www.orvex.example/)";
// A lying Content-Length sizes at most this much up front; beyond it the buffer grows as bytes come.
const size_t kMaxPresizedBuffer = 64u << 20;
// GetSize and GetPartialSize answer in int: the buffer never grows past it.
const size_t kMaxDataSize = (size_t)std::numeric_limits<int>::max();

bool IsHeaderTextSafe(const std::string& text)
{
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}
} // namespace

// --- WWW ---

WWW::WWW(bool cached, const Hash128& cacheVersion, UInt32 crc)
    : m_OrvexWebStream(nullptr)
    , m_StreamTested(false)
    , m_BytesFed(0)
    , m_Cached(cached)
    , m_CacheVersion(cacheVersion)
    , m_ExpectedCRC(crc)
    , m_ThreadPriority(kNormalPriority)
    , m_RefCount(1)
{
    // A stream can only be handed a request that exists, so the slots are in place before use.
    OrvexWebStreamHooks& hooks = GetOrvexWebStreamHooks();
    // Every constructor stores the same two functions, so doing it again for a later request
    // changes nothing.
    hooks.retainDownload = [](WWW* www) { www->Retain(); };
    hooks.releaseDownload = [](WWW* www) { www->Release(); };
}

WWW::~WWW()
{
    // Gives back the reference FeedOrvexWebStream took. The WWWCurl destructor has run before this
    // and joined the worker, so nobody is feeding the stream any more.
    if (m_OrvexWebStream != nullptr)
        m_OrvexWebStream->Release();
}

void WWW::Retain()
{
    AtomicAdd(&m_RefCount, 1);
}

// The count starts at 1 for the creator, and whoever brings it to 0 deletes the request on the
// calling thread. Do not touch the request after releasing it.
void WWW::Release()
{
    if (AtomicAdd(&m_RefCount, -1) == 0)
        delete this;
}

// An error already stored wins; otherwise a failed stream's error is used. The pointer refers to
// the characters of m_Error, so it holds only until SetError replaces them. Null means no error.
const char* WWW::GetError()
{
    AutoLock lock(m_ErrorMutex);
    if (!m_Error.empty())
        return m_Error.c_str();
    if (m_OrvexWebStream != nullptr && m_OrvexWebStream->HasFailed())
    {
        // Stored in the member, not built in a local, so that the returned text outlives this call
        // and later calls give the same answer.
        m_Error = m_OrvexWebStream->GetError() + " URL: " + GetUrl();
        return m_Error.c_str();
    }
    return nullptr;
}

void WWW::SetError(const std::string& error)
{
    AutoLock lock(m_ErrorMutex);
    m_Error = error;
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaders;
}

bool WWW::IsCached() const
{
    // FeedOrvexWebStream hands the stream a URL only when m_Cached is set, so once a stream exists
    // a non-empty URL means the cached case.
    if (m_OrvexWebStream != nullptr)
        return !m_OrvexWebStream->GetURL().empty();
    return m_Cached;
}

void WWW::SetThreadPriority(ThreadPriority priority)
{
    // Kept as well as forwarded: the stream may not exist yet, and FeedOrvexWebStream applies the
    // stored value when it makes one.
    m_ThreadPriority = priority;
    if (m_OrvexWebStream != nullptr)
        m_OrvexWebStream->SetThreadPriority(priority);
}

bool WWW::IsDone() const
{
    // With a stream the end of the download is not enough, since unpacking may still be running.
    if (m_OrvexWebStream != nullptr)
        return m_OrvexWebStream->IsFinished();
    return IsDownloadingDone();
}

// Answers 0 while the size is not known.
int WWW::GetEstimatedDownloadSize() const
{
    if (m_OrvexWebStream != nullptr && m_OrvexWebStream->IsHeaderParsed())
        return (int)m_OrvexWebStream->GetHeader().completeFileSize;
    return 0;
}

// Turns an HTTP status of 400 or more into the request's error and returns true if it did. For
// "HTTP/1.1 302 Found" followed by a later "HTTP/1.1 404 Not Found", the second line is chosen,
// 404 is read from it and the error begins "404 Not Found". Headers that do not start with "HTTP"
// set no error.
bool WWW::SetErrorFromResponseHeaders()
{
    const std::string headers = GetResponseHeaders();
    if (headers.compare(0, 4, "HTTP") != 0)
        return false;
    // The last response counts: after a redirect or "100 Continue" the final status decides.
    size_t lineStart = 0;
    for (size_t at = headers.find("\nHTTP"); at != std::string::npos; at = headers.find("\nHTTP", at + 1))
        lineStart = at + 1;
    std::string line = headers.substr(lineStart);
    const size_t newline = line.find('\n');
    if (newline != std::string::npos)
        line.erase(newline);
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return false;
    const std::string status = line.substr(space + 1);
    int code = 0;
    if (sscanf(status.c_str(), "%d", &code) != 1 || code < 400)
        return false;
    SetError(status);
    return true;
}

// Runs on the worker after each chunk and once more at the end. Until the header test is settled,
// each call parses again from the start of the block and returns if more bytes are needed. An
// invalid header settles it as plain data, and later calls then do nothing.
void WWW::FeedOrvexWebStream(bool downloadComplete)
{
    while (!m_StreamTested)
    {
        // Growing the block can move it, so the pointer is fetched anew under the lock each time
        // and not used after the unlock.
        LockPartialData();
        size_t size = 0;
        const UInt8* data = GetFeedData(size);
        OrvexWebStreamHeader header;
        const int result = ParseStreamHeader(header, data, data + size);
        UnlockPartialData();
        if (result == kWebStreamHeaderInvalid)
            m_StreamTested = true;
        else if (result == kWebStreamHeaderComplete)
        {
            // URL and cache version are passed on only for a cached request; the expected CRC goes
            // along in both cases.
            OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(
                m_Cached ? GetUrl() : nullptr, m_Cached ? m_CacheVersion : Hash128(), m_ExpectedCRC);
            stream->SetThreadPriority(m_ThreadPriority);
            stream->Retain();
            // Other methods switch to the stream as soon as this pointer is set, so the stream
            // gets its priority and its reference first.
            m_OrvexWebStream = stream;
            m_StreamTested = true;
        }
        else
            return;
    }
    if (m_OrvexWebStream == nullptr)
        return;
    LockPartialData();
    size_t size = 0;
    const UInt8* data = GetFeedData(size);
    // Passes just the bytes that are new. With 1000 bytes fed and 1500 in the block, it hands over
    // 500 starting at offset 1000. The first feed starts at 0 and so includes the header. The
    // final call may carry no bytes and serves to tell the stream that the download is complete.
    m_OrvexWebStream->FeedDownloadData(data + m_BytesFed, (int)(size - m_BytesFed), downloadComplete);
    m_BytesFed = (int)size;
    UnlockPartialData();
}

// Registers a delayed call that starts after this frame and repeats until the request is done. The
// record holds a reference to the request, so the caller may release its own meanwhile.
void WWW::CallWhenDone(void (*callback)(Object*, void*), Object* object, void* userData, void (*cleanup)(void*))
{
    WWWDelayCall* record = ORVEX_NEW(WWWDelayCall, kMemTempAlloc)(this, callback, object, userData, cleanup);
    PPtr<Object> target(object != nullptr ? object->GetInstanceID() : 0);
    // Without an object the target has instance id 0; WWWDelayCall::Callback rebuilds the same
    // target when it cancels the call.
    CallDelayed(WWWDelayCall::Callback, target, 0.0f, record, -1.0f, WWWDelayCall::Cleanup,
                DelayedCallManager::kDelayedCallFramePass | DelayedCallManager::kDelayedCallNotThisFrame);
}

WWW* WWW::Create(const char* url, const char* postData, int postLength, const Headers& headers, bool,
                 bool cached, const Hash128& cacheVersion, UInt32 crc)
{
    // The caller's map is const, so the version header goes into a copy. It replaces a value the
    // caller gave under the same name.
    Headers copy = headers;
    if (strlen(url) >= 4 && strncmp(url, "http", 4) == 0)
        copy[kVersionHeader] = kVersion;
    WWWCurl* www = new WWWCurl(url, cached, cacheVersion, crc);
    // Kept apart from the constructor because it starts the worker, which calls virtual methods
    // and so needs the object fully built. The returned request carries one reference, the
    // caller's.
    www->DoInit(postData, postLength, copy);
    return www;
}

// --- WWWCurl ---

WWWCurl::WWWCurl(const char* url, bool cached, const Hash128& cacheVersion, UInt32 crc)
    : WWW(cached, cacheVersion, crc)
    , m_AllocatedSize(0)
    , m_HeaderList(nullptr)
    , m_Size(0)
    , m_Data(nullptr)
    , m_Abort(false)
    , m_Progress(0.0f)
    , m_UploadProgress(0.0f)
    , m_ExpectedSize(0)
    , m_EstimatedTimeLeft(std::numeric_limits<double>::infinity())
    , m_StartTime(GetTimeSinceStartup())
    , m_PostData(nullptr)
    , m_PostLength(-1)
    , m_PostPosition(0)
    , m_Url(strdup(url))
{
    // GetError takes an empty first character to mean that libcurl reported nothing, so the buffer
    // has to start cleared.
    memset(m_CurlErrorBuffer, 0, sizeof(m_CurlErrorBuffer));
}

// Checks the post arguments, copies what the worker needs and starts it. Null data with a positive
// length and non-null data with length 0 are errors; null data with no positive length makes a
// request without a body.
void WWWCurl::DoInit(const char* postData, int postLength, const Headers& headers)
{
    if (postData == nullptr && postLength > 0)
    {
        SetError(kWWWErrNULLPostDataWithPositiveLength);
        m_Progress = 1.0f;
        return;
    }
    if (postData != nullptr && postLength == 0)
    {
        SetError(kWWWErrZeroPostData);
        m_Progress = 1.0f;
        return;
    }
    for (Headers::const_iterator i = headers.begin(); i != headers.end(); ++i)
    {
        // A line break or NUL would let a script's header write further request lines.
        if (!IsHeaderTextSafe(i->first) || !IsHeaderTextSafe(i->second) || i->first.empty() ||
            i->first.find(':') != std::string::npos)
        {
            // A refused header is logged and skipped while the request goes on without it. The
            // name is cut at its first line break so the message stays on one line.
            ErrorString(Format("WWW: the request header '%s' is refused: its name or value holds a line break, "
                               "a NUL or a colon",
                               i->first.substr(0, i->first.find_first_of("\r\n")).c_str()));
            continue;
        }
        m_Headers[i->first] = i->second;
    }
    if (postData != nullptr && postLength >= 0)
    {
        // The worker reads the body later, so a copy is taken and the caller may free its own on
        // return.
        m_PostData = new UInt8[postLength];
        memcpy(m_PostData, postData, postLength);
        m_PostLength = postLength;
    }
    // Comes last: the worker reads the headers and the post data without a lock, so they must be
    // complete before it runs.
    StartThread();
}

void WWWCurl::StartThread()
{
    m_Thread.Run(WWW_ThreadEntryPoint, this);
}

void* WWWCurl::WWW_ThreadEntryPoint(void* userData)
{
    WWWCurl* www = (WWWCurl*)userData;
    // The result code is not looked at; a failed transfer shows through GetError, which also
    // covers the text libcurl wrote and HTTP error statuses.
    www->GetURL(www->m_Url);
    if (!www->m_Abort && www->GetError() == nullptr)
        www->FeedOrvexWebStream(true);
    else if (www->m_OrvexWebStream != nullptr)
    {
        // Without this the stream would wait for the rest of the download for ever.
        const char* error = www->GetError();
        // The error can be null here when the destructor stopped the transfer, since it sets
        // m_Abort without storing a message.
        www->m_OrvexWebStream->FailDownload(error != nullptr ? error : kWWWErrCancelled);
    }
    return nullptr;
}

WWWCurl::~WWWCurl()
{
    // The order matters. The flag makes the callbacks refuse, so the wait ends early; only after
    // the join may the block, post data, header list and URL be freed, because the worker uses
    // them all.
    m_Abort = true;
    m_Thread.WaitForExit(false);
    if (m_OrvexWebStream != nullptr)
        m_OrvexWebStream->AbortThreadDecompression();
    // Each release matches its allocation: realloc for the block, new[] for the post data, strdup
    // for the URL.
    free(m_Data);
    delete[] m_PostData;
    if (m_HeaderList != nullptr)
        curl_slist_free_all(m_HeaderList);
    free(m_Url);
}

// Called by FeedOrvexWebStream with the partial-data lock held. It runs on the worker, the one
// thread that changes m_Size, so a plain read will do.
const UInt8* WWWCurl::GetFeedData(size_t& size)
{
    size = m_Size;
    return m_Data;
}

// Blocks the caller until the worker and any unpacking have ended, after which the block no longer
// moves. Null when no buffer was ever made. The request keeps ownership.
const void* WWWCurl::GetData()
{
    BlockUntilDone();
    return m_Data;
}

int WWWCurl::GetSize()
{
    BlockUntilDone();
    return (int)m_Size;
}

// Infinity until the first progress report that knows the total size.
double WWWCurl::GetETA() const
{
    if (IsDone())
        return 0.0;
    return m_EstimatedTimeLeft;
}

void WWWCurl::Cancel()
{
    // WWW::GetError looks at the stored error first, so this text wins over the one libcurl writes
    // for the aborted transfer. Cancel does not wait for the worker, and a request that has
    // already finished gets the error too.
    SetError(kWWWErrCancelled);
    if (m_Thread.IsRunning())
        m_Abort = true;
}

const char* WWWCurl::GetError()
{
    const char* error = WWW::GetError();
    if (error != nullptr)
        return error;
    return m_CurlErrorBuffer[0] != 0 ? m_CurlErrorBuffer : nullptr;
}

std::string WWWCurl::GetResponseHeaders()
{
    // The worker appends to this string in HeaderCallback, hence the lock and the returned copy.
    AutoLock lock(m_PartialDataMutex);
    return m_ResponseHeaders;
}

bool WWW::ReportErrorForLoad()
{
    const char* error = GetError();
    if (error == nullptr)
        return false;
    ErrorString(Format("You are trying to load data from a www stream which had the following error when "
                       "downloading.\n%s",
                       error));
    return true;
}

bool WWWCurl::HasDownloadedOrMayBlock()
{
    if (ReportErrorForLoad())
        return false;
    // A file URL may be used before it is done, because GetData then simply waits for the local
    // read. For other URLs that wait could be long, so they must have finished.
    if (IsDone() || strncasecmp(m_Url, "file://", 7) == 0)
        return true;
    ErrorString("You are trying to load data from a www stream which has not completed the download yet.\nYou "
                "need to yield the download or wait until isDone returns true.");
    return false;
}

void WWWCurl::BlockUntilDone()
{
    // The worker goes first: it may still create the stream, so the pointer is final only after
    // the join.
    m_Thread.WaitForExit(false);
    if (m_OrvexWebStream != nullptr)
        m_OrvexWebStream->WaitForThreadDecompression();
}

void WWWCurl::SetThreadPriority(ThreadPriority priority)
{
    WWW::SetThreadPriority(priority);
    m_Thread.SetPriority(priority);
}

int WWWCurl::GetEstimatedDownloadSize() const
{
    if (m_ExpectedSize != 0)
        return m_ExpectedSize;
    return WWW::GetEstimatedDownloadSize();
}

// The caller holds m_PartialDataMutex, as realloc may move the block. On failure the old block and
// its recorded size stay valid.
bool WWWCurl::ReserveLocked(size_t capacity)
{
    void* grown = realloc(m_Data, capacity);
    if (grown == nullptr)
        return false;
    m_Data = (UInt8*)grown;
    m_AllocatedSize = capacity;
    return true;
}

// Worker only. Makes room when needed and returns the number of bytes taken; returning fewer than
// libcurl offered makes it stop with a write error.
size_t WWWCurl::AppendBytes(const void* data, size_t length)
{
    if (m_Size + length > m_AllocatedSize)
    {
        AutoLock lock(m_PartialDataMutex);
        size_t target = (size_t)std::max(0, (int)m_ExpectedSize);
        if (target == 0 && m_OrvexWebStream != nullptr && m_OrvexWebStream->IsHeaderParsed())
            target = m_OrvexWebStream->GetHeader().completeFileSize;
        target = std::min(target, kMaxPresizedBuffer);
        // With an announced size of 10000 and an empty block, a 500-byte chunk allocates 10000 at
        // once. Without one, a 1000-byte block receiving 500 more that do not fit grows to 1500 +
        // 500 = 2000.
        if (m_AllocatedSize + length > target)
            target = (size_t)((double)m_AllocatedSize * 1.5) + length;
        target = std::max(target, m_Size + length);
        if (m_Size + length > kMaxDataSize || !ReserveLocked(std::min(target, kMaxDataSize)))
        {
            ErrorString("WWW: out of memory");
            return 0;
        }
    }
    if (data == nullptr)
        return 0;
    memcpy(m_Data + m_Size, data, length);
    // Published after the copy with release order, so a thread that loads the size with acquire
    // order finds those bytes already written.
    __atomic_store_n(&m_Size, m_Size + length, __ATOMIC_RELEASE);
    return length;
}

// Hands out the body piece by piece: 10 bytes through a 4-byte buffer go as 4, 4 and 2. The
// following 0 tells libcurl that the body has ended.
size_t WWWCurl::PostBytes(void* buffer, size_t length)
{
    const size_t n = std::min((size_t)(m_PostLength - m_PostPosition), length);
    if (n == 0)
        return 0;
    memcpy(buffer, m_PostData + m_PostPosition, n);
    m_PostPosition += (int)n;
    return n;
}

size_t WWWCurl::WriteCallback(void* data, size_t size, size_t count, WWWCurl* www)
{
    // Any count other than the one offered makes libcurl abort the transfer, and this value cannot
    // match a real chunk.
    if (www->m_Abort)
        return (size_t)-1;
    const size_t written = www->AppendBytes(data, size * count);
    www->FeedOrvexWebStream(false);
    return written;
}

size_t WWWCurl::HeaderCallback(void* data, size_t size, size_t count, WWWCurl* www)
{
    if (www->m_Abort)
        return (size_t)-1;
    // libcurl does not end header data with a NUL, so the copy is bounded by the given length.
    const std::string line((const char*)data, strnlen((const char*)data, size * count));
    unsigned long length = 0;
    if (sscanf(line.c_str(), "Content-Length:%lu", &length) == 1 && length > www->m_AllocatedSize)
    {
        AutoLock lock(www->m_PartialDataMutex);
        // The announced size is kept whole; only a capped first buffer is made from it.
        www->m_ExpectedSize = (int)std::min<unsigned long>(length, (unsigned long)kMaxDataSize);
        www->ReserveLocked(std::min<size_t>(length, kMaxPresizedBuffer));
    }
    {
        AutoLock lock(www->m_PartialDataMutex);
        www->m_ResponseHeaders += line;
        www->m_ResponseHeaders += "\r\n";
    }
    // Must come after the block above has let go of the lock, since it takes the same mutex
    // through GetResponseHeaders.
    www->SetErrorFromResponseHeaders();
    // The full length is accepted even for an error status, so the transfer continues and the body
    // of the error page is still collected.
    return size * count;
}

size_t WWWCurl::ReadCallback(void* buffer, size_t size, size_t count, WWWCurl* www)
{
    // Returning 0 would look like the normal end of the body, so aborting needs libcurl's own
    // code.
    if (www->m_Abort)
        return CURL_READFUNC_ABORT;
    return www->PostBytes(buffer, size * count);
}

int WWWCurl::ProgressCallback(WWWCurl* www, double downloadTotal, double downloadNow, double uploadTotal,
                              double uploadNow)
{
    // libcurl also calls this while no data is moving, so a stalled transfer notices the abort as
    // well. Any non-zero result ends it.
    if (www->m_Abort)
        return -1;
    if (downloadTotal > 0)
    {
        www->m_ExpectedSize = (int)std::min(downloadTotal, (double)kMaxDataSize);
        www->m_Progress = (float)(downloadNow / downloadTotal);
        const int n = (int)std::floor((float)downloadNow + 0.5f);
        const int t = (int)std::floor((float)downloadTotal + 0.5f);
        www->m_EstimatedTimeLeft = CalculateEta(n, t, www->m_StartTime);
        // Once the reply has a known size, the upload is counted as finished.
        www->m_UploadProgress = 1.0f;
    }
    else if (uploadTotal > 0)
        www->m_UploadProgress = (float)(uploadNow / uploadTotal);
    return 0;
}

// libcurl keeps the list by pointer, so it must live until the transfer ends; the destructor frees
// it after the join. The strings are copied by curl_slist_append, so temporaries are fine.
curl_slist* WWWCurl::GetHeaderSList()
{
    if (m_HeaderList != nullptr)
        curl_slist_free_all(m_HeaderList);
    m_HeaderList = nullptr;
    for (Headers::const_iterator i = m_Headers.begin(); i != m_Headers.end(); ++i)
        m_HeaderList = curl_slist_append(m_HeaderList, (i->first + ": " + i->second).c_str());
    return m_HeaderList;
}

// A local file's size is known before it is read: one buffer of that size instead of growing it
// chunk by chunk.
void WWWCurl::PresizeForLocalFile(const char* url)
{
    if (strncasecmp(url, "file://", 7) != 0 || url[7] != '/')
        return;
    const std::string path = DecodeEscapedURL(url + 7);
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (UInt64)info.st_size <= m_AllocatedSize)
        return;
    AutoLock lock(m_PartialDataMutex);
    m_ExpectedSize = (int)std::min<UInt64>((UInt64)info.st_size, kMaxDataSize);
    // Just a head start: the bytes still arrive through libcurl, and AppendBytes grows the block
    // if this allocation failed or was capped.
    ReserveLocked(std::min<size_t>((size_t)info.st_size, kMaxPresizedBuffer));
}

// Performs the whole transfer and blocks the worker until it ends; the callbacks receive this
// object as their user pointer.
int WWWCurl::GetURL(const char* url)
{
    int result = 1;
    CURL* curl = curl_easy_init();
    if (curl != nullptr)
    {
        curl_easy_setopt(curl, CURLOPT_URL, url);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // libcurl must not use signals for its timeouts, because this runs off the main thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Asks the server not to compress the body, so the announced length matches the bytes that
        // get stored.
        curl_easy_setopt(curl, CURLOPT_ENCODING, "identity");
        if (m_PostData != nullptr && m_PostLength >= 0)
        {
            m_PostPosition = 0;
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)m_PostLength);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadCallback);
            // Has to happen before the header list is built from m_Headers below. It replaces a
            // length the script set under this name.
            m_Headers["Content-Length"] = Format("%d", m_PostLength);
        }
        curl_slist* list = GetHeaderSList();
        if (list != nullptr)
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
        // libcurl leaves progress reports off by default, and aborting a stalled transfer depends
        // on them.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_PROGRESSDATA, this);
        curl_easy_setopt(curl, CURLOPT_PROGRESSFUNCTION, ProgressCallback);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        // Scripts name the web or a local file, nothing else libcurl speaks; a redirect may lead
        // only to the web, and not round for ever.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 30L);
        // The buffer belongs to the request, so the message can still be read after the handle is
        // gone.
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_CurlErrorBuffer);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
        SetupCurlProxyServerBasedOnEnvironmentVariable(curl, url);
        PresizeForLocalFile(url);
        result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
    }
    // Set on failure too, so a script that waits for full progress does not hang.
    m_Progress = 1.0f;
    m_UploadProgress = 1.0f;
    m_EstimatedTimeLeft = 0.0;
    return result;
}

// --- completion callbacks ---

WWWDelayCall::WWWDelayCall(WWW* www, void (*callback)(Object*, void*), Object* object, void* userData,
                           void (*cleanup)(void*))
    : m_WWW(www)
    , m_Callback(callback)
    , m_Object(object)
    , m_UserData(userData)
    , m_Cleanup(cleanup)
{
    m_WWW->Retain();
}

WWWDelayCall::~WWWDelayCall()
{
    // This may be the last reference and delete the request, so the cleanup function must not rely
    // on the request still existing.
    m_WWW->Release();
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
}

// Called repeatedly; it returns early until the request is done, then runs the user's function and
// ends the repetition.
void WWWDelayCall::Callback(Object* object, void* userData)
{
    WWWDelayCall* record = (WWWDelayCall*)userData;
    if (!record->m_WWW->IsDone())
        return;
    record->m_Callback(object, record->m_UserData);
    // Comes last because Cleanup, registered with this call, deletes the record.
    GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(object != nullptr ? object->GetInstanceID() : 0),
                                              Callback, MatchForCancel, record);
}

void WWWDelayCall::Cleanup(void* userData)
{
    WWWDelayCall* record = (WWWDelayCall*)userData;
    // Must name the same memory label that CallWhenDone allocated the record with.
    ORVEX_DELETE(record, kMemTempAlloc);
}

bool WWWDelayCall::MatchForCancel(void* callUserData, void* cancelUserData)
{
    // Compares record addresses, so other requests waiting on the same object keep their calls.
    return callUserData == cancelUserData;
}

// --- helpers ---

std::string MaskProxyUserInformation(const std::string& proxy)
{
    const size_t at = proxy.rfind('@');
    if (at == std::string::npos)
        return proxy;
    const size_t scheme = proxy.find("://");
    const size_t start = scheme != std::string::npos && scheme < at ? scheme + 3 : 0;
    return proxy.substr(0, start) + "***" + proxy.substr(at);
}

void SetupCurlProxyServerBasedOnEnvironmentVariable(void* curl, const char* url)
{
    // The environment variable takes precedence over the proxy looked up for the URL. Only the log
    // line is masked; libcurl gets the full string.
    const char* proxy = getenv("ORVEX_PROXYSERVER");
    if (proxy != nullptr)
    {
        printf_console("Setting up proxyserver from ORVEX_PROXYSERVER environment variable. Setting to: %s\n",
                       MaskProxyUserInformation(proxy).c_str());
        curl_easy_setopt((CURL*)curl, CURLOPT_PROXY, proxy);
        return;
    }
    std::string host, credentials;
    if (GetProxyForURL(url, host, credentials))
    {
        // libcurl copies string options, so these locals may go away before the transfer runs.
        curl_easy_setopt((CURL*)curl, CURLOPT_PROXY, host.c_str());
        if (!credentials.empty())
            curl_easy_setopt((CURL*)curl, CURLOPT_PROXYUSERPWD, credentials.c_str());
    }
}

double CalculateEta(int bytesDone, int bytesTotal, double startTime)
{
    // The lower bound keeps the rate finite right after the start. For 25 of 100 bytes after 5
    // seconds the rate is 5 per second and the answer 75 / 5 = 15 seconds. With nothing done and a
    // positive total the division gives infinity.
    const double elapsed = std::max(0.1, GetTimeSinceStartup() - startTime);
    // In double: a lying or unknown total (INT_MIN) must not overflow the difference.
    const double remaining = std::max(0.0, (double)bytesTotal - (double)bytesDone);
    return remaining / ((double)bytesDone / elapsed);
}

// Turns each "%" and its two hex digits into one byte, so "%41" gives "A". A plus sign stays as it
// is.
std::string DecodeEscapedURL(const std::string& url)
{
    std::string result;
    result.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i)
    {
        if (url[i] != '%')
        {
            result += url[i];
            continue;
        }
        // A "%" without two characters after it is dropped; what follows stays.
        if (url.size() - i - 1 < 2)
            continue;
        // The closing 0 stops strtol after two digits, so in "%41B" the "B" is left for the next
        // round.
        const char digits[3] = {url[i + 1], url[i + 2], 0};
        result += (char)strtol(digits, nullptr, 16);
        // Steps over the two digits; the loop's own increment steps over the "%".
        i += 2;
    }
    return result;
}
