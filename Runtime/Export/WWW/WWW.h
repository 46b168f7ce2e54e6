#pragma once

// The least of the web request that the hardware survey posts through: a reference-counted request
// that transfers on its own thread and keeps its outcome. Plain HTTP only; other schemes fail with
// an error text. The full download road (streams, caching, progress) is not part of it.

#include "Runtime/Utilities/Types.h"

#include <atomic>
#include <map>
#include <string>

struct Hash128;

class WWW
{
  public:
    typedef std::map<std::string, std::string> Headers;

    // Starts the transfer: a POST with the body when it is not empty, else a GET. "User-Agent" and
    // "X-Orvex-Version" are added. Caching is not supported; the hash and CRC are not checked.
    static WWW* Create(const std::string& url, const std::string& postData, const Headers& headers,
                       bool cached, const Hash128& hash, UInt32 crc);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // The transfer keeps a reference of its own until it ends, so the owner may release at any time.
    void Release();

    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Empty while all is well; read once done.
    const std::string& GetError() const { return m_Error; }
    int GetResponseCode() const { return m_ResponseCode; }

  private:
    WWW() = default;
    void Transfer();

    std::atomic<int> m_RefCount{1};
    std::atomic<bool> m_Done{false}; // published by the transfer thread after the fields below
    std::string m_URL, m_PostData, m_Request;
    std::string m_Error;
    int m_ResponseCode = 0;
};
