#pragma once

// A request for the asset bundle behind a URL and version: served from the download cache when
// it holds that version, else downloaded into the cache and loaded from there. It hands out only
// the bundle, never the bytes. Its state advances on the main thread whenever it is asked whether
// it is done.

#include "Runtime/Export/WWW/WWW.h"

class AssetBundle;
class AsyncCachedOrvexWebStream;

class WWWCached final : public WWW
{
  public:
    WWWCached(const char* url, const Hash128& version, UInt32 crc);

    const void* GetData() override;
    const void* GetPartialData() const override;
    int GetSize() override;
    int GetPartialSize() const override;
    double GetETA() const override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() const override;
    float GetUploadProgress() const override { return 0.0f; }
    const char* GetError() override;
    const char* GetUrl() const override { return m_Url; }
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return 2; }
    void SetThreadPriority(ThreadPriority priority) override;
    ~WWWCached() override;
    bool IsDownloadingDone() const override { return const_cast<WWWCached*>(this)->IsDoneImpl(); }

    // One step of the state machine; whether the request has come to an end.
    bool IsDoneImpl();
    void StartDownload(bool cacheIt);
    // The bundle, or null; blocks until done.
    AssetBundle* GetAssetBundle();

    // Test view.
    WWW* GetDownload() const { return m_Download; }
    AsyncCachedOrvexWebStream* GetCacheLoad() const { return m_CacheLoad; }

  private:
    const UInt8* GetFeedData(size_t& size) override
    {
        size = 0;
        return nullptr;
    }
    bool CacheLoadFoundBundle() const;
    void ReleaseDownload();
    void ReleaseCacheLoad();

    char* m_Url; // C library block
    bool m_DownloadedToCache;
    bool m_Done;
    WWW* m_Download;                        // one reference held
    AsyncCachedOrvexWebStream* m_CacheLoad; // one reference held
    bool m_BundleHandedOut;
};
