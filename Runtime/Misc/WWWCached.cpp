/*
 * Drives a bundle request through two stages, a cache load and a download, by polling. IsDoneImpl
 * is the state machine: a cache miss starts a download, a download that went into the cache starts
 * a second cache load, and a failure there falls back to a plain download. m_Download and
 * m_CacheLoad show which stage is active, and the download is looked at first when both are set.
 * GetAssetBundle and BlockUntilDone repeat the polling until the request ends, while errors are
 * kept in the base class.
 */
#include "Runtime/Misc/WWWCached.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdlib>
#include <cstring>

namespace
{
const char kDataAccessError[] = "WWWCached data can only be accessed using the assetBundle property!";
const double kCachedPollSeconds = 0.05;

AssetBundle* BundleOfLoad(AsyncCachedOrvexWebStream* load)
{
    return load != nullptr ? load->GetLoadedAssetBundle() : nullptr;
}

// The cast is unchecked, so the hook must be called only with a request whose GetType is 2. It
// blocks, as GetAssetBundle does.
AssetBundle* BundleOfCachedRequest(WWW& www)
{
    return static_cast<WWWCached&>(www).GetAssetBundle();
}
} // namespace

WWWCached::WWWCached(const char* url, const Hash128& version, UInt32 crc)
    : WWW(false, version, crc)
    , m_Url(strdup(url != nullptr ? url : ""))
    , m_DownloadedToCache(false)
    , m_Done(false)
    , m_Download(nullptr)
    , m_CacheLoad(nullptr)
    , m_BundleHandedOut(false)
{
    // Only a cached request answers to type 2, so the slot is in place before it is needed.
    GetAssetBundleUtilityHooks().getCachedBundle = BundleOfCachedRequest;
    CachingManager& manager = GetCachingManager();
    if (manager.GetEnabled())
    {
        m_CacheLoad = manager.LoadCached(m_Url, m_CacheVersion, m_ExpectedCRC);
        if (m_CacheLoad != nullptr)
            return;
    }
    // Reached when caching is off or the manager gave no load object. The download is then not
    // written to the cache.
    StartDownload(false);
}

WWWCached::~WWWCached()
{
    free(m_Url);
    ReleaseCacheLoad();
    ReleaseDownload();
}

void WWWCached::ReleaseDownload()
{
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = nullptr;
}

void WWWCached::ReleaseCacheLoad()
{
    if (m_CacheLoad != nullptr)
        m_CacheLoad->Release();
    m_CacheLoad = nullptr;
}

// Replaces any download already held, so there is at most one. Create may return null, in which
// case no download stage is active.
void WWWCached::StartDownload(bool cacheIt)
{
    ReleaseDownload();
    printf_console("starting www download: %s\n", m_Url);
    m_Download = WWW::Create(m_Url, nullptr, 0, WWW::Headers(), true, cacheIt, m_CacheVersion, m_ExpectedCRC);
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(m_ThreadPriority);
}

bool WWWCached::CacheLoadFoundBundle() const
{
    return m_CacheLoad != nullptr && m_CacheLoad->IsDone() && m_CacheLoad->GetAssetBundleInstanceID() != 0;
}

// Each call moves at most one stage forward. Paths that end in an error set m_Done but still
// return false, so the end is seen at the next call.
bool WWWCached::IsDoneImpl()
{
    if (m_Done)
        return true;
    if (m_Download != nullptr)
    {
        if (!m_Download->IsDone())
            return false;
        const char* error = m_Download->GetError();
        if (!m_Download->IsCached())
        {
            // A plain download that succeeded stays held and m_Done stays unset, because
            // GetAssetBundle extracts the bundle from it.
            if (error == nullptr)
                return true;
            // The error text came from the download, so it is passed on before the download is
            // released.
            SetError(error);
            m_Done = true;
            ReleaseDownload();
            return false;
        }
        if (error == nullptr)
        {
            // From here on a failed cache load leads to a plain download instead of another cached
            // one, which keeps the two stages from alternating for ever.
            m_DownloadedToCache = true;
            printf_console("loading from cache: %s\n", m_Url);
            ReleaseCacheLoad();
            m_CacheLoad = GetCachingManager().LoadCached(m_Url, m_CacheVersion, m_ExpectedCRC);
            if (m_CacheLoad == nullptr)
            {
                StartDownload(false);
                return false;
            }
            ReleaseDownload();
            return false;
        }
        // A container that failed on its own is tried once more as a plain download.
        OrvexWebStream* stream = m_Download->GetOrvexWebStream();
        if (stream != nullptr && stream->HasFailed() && !stream->GetError().empty())
        {
            StartDownload(false);
            return false;
        }
        // Any other failure of a cached download is final.
        SetError(error);
        m_Done = true;
        ReleaseDownload();
        return false;
    }
    if (m_CacheLoad != nullptr)
    {
        if (!m_CacheLoad->IsDone())
            return false;
        if (m_CacheLoad->GetAssetBundleInstanceID() != 0)
        {
            AssetBundle* bundle = BundleOfLoad(m_CacheLoad);
            // An ID whose bundle object cannot be had still ends the request; GetAssetBundle then
            // returns null.
            if (bundle == nullptr)
                return true;
            std::string error;
            if (TestAssetBundleCompatibility(*bundle, m_Url, error))
                return true;
            // A rejected bundle is not handed out: it is unloaded, and the entry with it.
            SetError(error);
            UnloadAssetBundle(*bundle, true);
            ReleaseCacheLoad();
            m_Done = true;
            return false;
        }
        // A name clash is final, since downloading the same bundle again would not remove it.
        if (m_CacheLoad->GetNameClash())
        {
            SetError(m_CacheLoad->GetError());
            m_Done = true;
        }
        else if (m_DownloadedToCache)
            StartDownload(false);
        else
        {
            // First miss: the download goes into the cache only if caching is enabled and the
            // current cache is ready, otherwise it is a plain one.
            Cache* cache = GetCachingManager().GetCurrentCache();
            StartDownload(GetCachingManager().GetEnabled() && cache != nullptr && cache->IsReady());
        }
        ReleaseCacheLoad();
        return false;
    }
    return false;
}

const void* WWWCached::GetData()
{
    ErrorString(kDataAccessError);
    return nullptr;
}

const void* WWWCached::GetPartialData() const
{
    ErrorString(kDataAccessError);
    return nullptr;
}

int WWWCached::GetSize()
{
    ErrorString(kDataAccessError);
    return 0;
}

int WWWCached::GetPartialSize() const
{
    ErrorString(kDataAccessError);
    return 0;
}

// A load still running without a download reports 0 here and 0 in GetProgress too, so an ETA of 0
// alone does not mean finished.
double WWWCached::GetETA() const
{
    if (m_DownloadedToCache || CacheLoadFoundBundle())
        return 0.0;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0;
}

float WWWCached::GetProgress() const
{
    if (m_DownloadedToCache || CacheLoadFoundBundle())
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

// The request's own error takes precedence over that of the download still held.
const char* WWWCached::GetError()
{
    {
        AutoLock lock(m_ErrorMutex);
        if (!m_Error.empty())
            return m_Error.c_str();
    }
    return m_Download != nullptr ? m_Download->GetError() : nullptr;
}

void WWWCached::SetThreadPriority(ThreadPriority priority)
{
    m_ThreadPriority = priority;
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}

void WWWCached::Cancel()
{
    if (m_Download != nullptr)
        m_Download->Cancel();
    // A bundle already handed out belongs to its taker and is left loaded. Otherwise the load is
    // run to its end first, by pumping the preload manager, so that its bundle can be found and
    // unloaded.
    if (m_CacheLoad != nullptr && !m_BundleHandedOut)
    {
        while (!m_CacheLoad->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(kCachedPollSeconds);
        }
        AssetBundle* bundle = BundleOfLoad(m_CacheLoad);
        if (bundle != nullptr)
            UnloadAssetBundle(*bundle, true);
        // The unloaded bundle's ID must not read it back in from the entry.
        ReleaseCacheLoad();
    }
    m_Done = true;
}

// IsDone is asked again in every round because a finished stage may have started the next one, for
// example a cache load after a download.
void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        if (m_Download != nullptr)
            m_Download->BlockUntilDone();
        if (m_CacheLoad != nullptr)
            GetPreloadManager().UpdatePreloading();
        Thread::Sleep(kCachedPollSeconds);
    }
}

bool WWWCached::HasDownloadedOrMayBlock()
{
    if (ReportErrorForLoad())
        return false;
    return m_Download != nullptr ? m_Download->HasDownloadedOrMayBlock() : true;
}

AssetBundle* WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    // A plain download has no cache load behind it, so its bundle is extracted from the downloaded
    // data.
    if (m_Download != nullptr && !m_Download->IsCached())
        return ExtractAssetBundle(*m_Download);
    if (m_CacheLoad == nullptr)
        return nullptr;
    // Tells Cancel to leave the load and its bundle alone from now on.
    m_BundleHandedOut = true;
    return BundleOfLoad(m_CacheLoad);
}
