#include "Runtime/Export/WWW/WWW.h"

#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace
{
const int kTimeoutSeconds = 30;

// "http://host[:port]/path" split; false for anything else.
bool SplitHttpURL(const std::string& url, std::string& host, std::string& port, std::string& path)
{
    static const char kScheme[] = "http://";
    if (url.compare(0, sizeof(kScheme) - 1, kScheme) != 0)
        return false;
    const size_t start = sizeof(kScheme) - 1;
    const size_t slash = url.find('/', start);
    const std::string authority =
        url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    path = slash == std::string::npos ? "/" : url.substr(slash);
    const size_t colon = authority.rfind(':');
    host = authority.substr(0, colon);
    port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    // Header injection: no control characters or blanks may reach the request line.
    for (char c : url)
        if ((unsigned char)c <= 0x20 || c == 0x7F)
            return false;
    return !host.empty() && !port.empty() && authority.find('@') == std::string::npos;
}

bool IsHeaderText(const std::string& text)
{
    for (char c : text)
        if (c == '\r' || c == '\n')
            return false;
    return true;
}
} // namespace

WWW* WWW::Create(const std::string& url, const std::string& postData, const Headers& headers, bool cached,
                 const Hash128& hash, UInt32 crc)
{
    WWW* www = new WWW();
    www->m_URL = url;
    www->m_PostData = postData;
    std::string host, port, path;
    if (!SplitHttpURL(url, host, port, path))
    {
        www->m_Error = "Unsupported URL: " + url;
        www->m_Done.store(true, std::memory_order_release);
        return www;
    }
    std::string request = Format("%s %s HTTP/1.0\r\nHost: %s\r\n", postData.empty() ? "GET" : "POST",
                                 path.c_str(), host.c_str());
    Headers all = headers;
    all["User-Agent"] = std::string("OrvexPlayer/") + kEngineVersionNumber;
    all["X-Orvex-Version"] = kEngineVersionNumber;
    if (!postData.empty())
        all["Content-Length"] = Format("%zu", postData.size());
    for (Headers::const_iterator i = all.begin(); i != all.end(); ++i)
        if (IsHeaderText(i->first) && IsHeaderText(i->second) && i->first.find(':') == std::string::npos)
            request += i->first + ": " + i->second + "\r\n";
    www->m_Request = request + "\r\n" + postData;

    www->Retain(); // the transfer's own reference
    std::thread(
        [www]
        {
            www->Transfer();
            www->m_Done.store(true, std::memory_order_release);
            www->Release();
        })
        .detach();
    return www;
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void WWW::Transfer()
{
    std::string host, port, path;
    SplitHttpURL(m_URL, host, port, path);
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses) != 0)
    {
        m_Error = "Could not resolve host: " + host;
        return;
    }
    int fd = -1;
    for (addrinfo* a = addresses; a != nullptr && fd < 0; a = a->ai_next)
    {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0)
            continue;
        timeval timeout = {kTimeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0)
        {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(addresses);
    if (fd < 0)
    {
        m_Error = "Failed to connect to " + host;
        return;
    }
    size_t sent = 0;
    while (sent < m_Request.size())
    {
        const ssize_t n = send(fd, m_Request.data() + sent, m_Request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
        {
            m_Error = "Failed sending data to the peer";
            close(fd);
            return;
        }
        sent += (size_t)n;
    }
    char status[64];
    const ssize_t n = recv(fd, status, sizeof(status) - 1, 0);
    close(fd);
    if (n <= 0)
    {
        m_Error = "Empty reply from server";
        return;
    }
    status[n] = '\0';
    int code = 0;
    if (sscanf(status, "HTTP/%*d.%*d %d", &code) != 1)
        m_Error = "Invalid response";
    m_ResponseCode = code;
}
