#pragma once

// A web request: one URL fetched on a thread of its own, its bytes, progress, time estimate,
// response headers and error text readable from the main thread while it runs. A response that
// starts as a streamed web container is fed to an OrvexWebStream chunk by chunk.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Types.h"

#include <map>
#include <string>

class Object;
class OrvexWebStream;
struct curl_slist;

extern const char* kWWWErrZeroPostData;
extern const char* kWWWErrNULLPostDataWithPositiveLength;
extern const char* kWWWErrCancelled;

class WWW
{
  public:
    typedef std::map<std::string, std::string> Headers;

    // Makes a transfer over libcurl; the caller owns the one reference it starts with. The first
    // flag is ignored. Headers whose name or value holds CR, LF or NUL are refused (logged, dropped).
    static WWW* Create(const char* url, const char* postData, int postLength, const Headers& headers, bool,
                       bool cached, const Hash128& cacheVersion, UInt32 crc);

    virtual const void* GetData() = 0;
    virtual const void* GetPartialData() const = 0;
    virtual int GetSize() = 0;
    virtual int GetPartialSize() const = 0;
    virtual double GetETA() const = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() const = 0;
    virtual float GetUploadProgress() const = 0;
    // The error text, else the web stream's error with " URL: " and the URL, else null.
    virtual const char* GetError();
    virtual void SetError(const std::string& error);
    virtual const char* GetUrl() const = 0;
    virtual std::string GetResponseHeaders();
    virtual bool HasDownloadedOrMayBlock() = 0;
    virtual void BlockUntilDone() = 0;
    virtual int GetSecurityPolicy() const { return 1; }
    virtual int GetType() const = 0;
    virtual OrvexWebStream* GetOrvexWebStream() const { return m_OrvexWebStream; }
    virtual bool IsCached() const;
    virtual void SetThreadPriority(ThreadPriority priority);
    virtual ~WWW();
    virtual bool IsDownloadingDone() const = 0;

    void Retain();
    // Deletes the request when the last reference goes, on whichever thread drops it.
    void Release();
    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_ACQUIRE); }

    bool IsDone() const;
    // On the request thread: tests the first bytes for a container and feeds the stream.
    void FeedOrvexWebStream(bool downloadComplete);
    // Judges the last status line of the response headers; true when it set an error (>= 400).
    bool SetErrorFromResponseHeaders();
    virtual int GetEstimatedDownloadSize() const;
    const char* GetCachedErrorString() { return WWW::GetError(); }
    // Logs the request's error as a failed load from it; true when there was one.
    bool ReportErrorForLoad();
    ThreadPriority GetThreadPriority() const { return m_ThreadPriority; }

    // Calls callback(object, userData) once on the main thread after the request is done, from the
    // delayed-call passes after Update and LateUpdate; cleanup(userData) runs when the call goes.
    void CallWhenDone(void (*callback)(Object*, void*), Object* object, void* userData, void (*cleanup)(void*));

  protected:
    WWW(bool cached, const Hash128& cacheVersion, UInt32 crc);
    // The request thread's view of the response so far, for FeedOrvexWebStream.
    virtual const UInt8* GetFeedData(size_t& size) = 0;

    OrvexWebStream* m_OrvexWebStream; // one reference held
    bool m_StreamTested;
    int m_BytesFed;
    std::string m_Error; // guarded by m_ErrorMutex: written by the request and main threads
    Mutex m_ErrorMutex;
    bool m_Cached;
    Hash128 m_CacheVersion;
    UInt32 m_ExpectedCRC;
    ThreadPriority m_ThreadPriority;
    std::string m_ResponseHeaders;
    volatile int m_RefCount;

  private:
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;
};

class WWWCurl final : public WWW
{
  public:
    const void* GetData() override;
    const void* GetPartialData() const override { return m_Data; }
    int GetSize() override;
    int GetPartialSize() const override { return (int)__atomic_load_n(&m_Size, __ATOMIC_ACQUIRE); }
    double GetETA() const override;
    void LockPartialData() override { m_PartialDataMutex.Lock(); }
    void UnlockPartialData() override { m_PartialDataMutex.Unlock(); }
    void Cancel() override;
    float GetProgress() const override { return m_Progress; }
    float GetUploadProgress() const override { return m_UploadProgress; }
    const char* GetError() override;
    const char* GetUrl() const override { return m_Url; }
    std::string GetResponseHeaders() override;
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return 0; }
    void SetThreadPriority(ThreadPriority priority) override;
    ~WWWCurl() override;
    bool IsDownloadingDone() const override { return !m_Thread.IsRunning(); }
    int GetEstimatedDownloadSize() const override;

    // libcurl's callbacks; the last (or first) argument is the request.
    static size_t WriteCallback(void* data, size_t size, size_t count, WWWCurl* www);
    static size_t HeaderCallback(void* data, size_t size, size_t count, WWWCurl* www);
    static size_t ReadCallback(void* buffer, size_t size, size_t count, WWWCurl* www);
    static int ProgressCallback(WWWCurl* www, double downloadTotal, double downloadNow, double uploadTotal,
                                double uploadNow);

    size_t AppendBytes(const void* data, size_t length);
    size_t PostBytes(void* buffer, size_t length);
    curl_slist* GetHeaderSList();
    // libcurl's result code; 1 when no easy handle could be made.
    int GetURL(const char* url);
    void PresizeForLocalFile(const char* url);

  private:
    friend class WWW;
    WWWCurl(const char* url, bool cached, const Hash128& cacheVersion, UInt32 crc);
    void DoInit(const char* postData, int postLength, const Headers& headers);
    void StartThread();
    static void* WWW_ThreadEntryPoint(void* www);
    const UInt8* GetFeedData(size_t& size) override;
    bool ReserveLocked(size_t capacity);

    size_t m_AllocatedSize; // 64-bit so that growth cannot wrap; guarded by m_PartialDataMutex
    curl_slist* m_HeaderList;
    Mutex m_PartialDataMutex; // guards reallocation of m_Data and the response headers
    size_t m_Size;            // advanced by the request thread after the bytes are copied
    UInt8* m_Data;            // C library block
    volatile bool m_Abort;    // set by Cancel or the destructor, read by the callbacks
    volatile float m_Progress;
    volatile float m_UploadProgress;
    volatile int m_ExpectedSize;
    volatile double m_EstimatedTimeLeft;
    double m_StartTime;
    UInt8* m_PostData;
    int m_PostLength;
    int m_PostPosition;
    Headers m_Headers;
    Thread m_Thread;
    char* m_Url;
    char m_CurlErrorBuffer[256];
};

// The record behind CallWhenDone.
struct WWWDelayCall
{
    WWWDelayCall(WWW* www, void (*callback)(Object*, void*), Object* object, void* userData,
                 void (*cleanup)(void*));
    ~WWWDelayCall();
    static void Callback(Object* object, void* record);
    static void Cleanup(void* record);
    static bool MatchForCancel(void* callUserData, void* cancelUserData);

    WWW* m_WWW;
    void (*m_Callback)(Object*, void*);
    Object* m_Object;
    void* m_UserData;
    void (*m_Cleanup)(void*);
};

// Proxy from ORVEX_PROXYSERVER (printed with any user information masked), else the system's.
void SetupCurlProxyServerBasedOnEnvironmentVariable(void* curl, const char* url);
// Remaining bytes over the average rate since start; at least 0.1 s elapsed.
double CalculateEta(int bytesDone, int bytesTotal, double startTime);
std::string DecodeEscapedURL(const std::string& url);
// The environment proxy value with "user:password@" replaced by "***@", for printing.
std::string MaskProxyUserInformation(const std::string& proxy);
