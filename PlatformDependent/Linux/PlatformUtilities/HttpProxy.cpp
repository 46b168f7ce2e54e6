/*
 * Works out which HTTP proxy, if any, a URL should go through, from the environment variables read
 * on each call. One parser splits both the target URL and the proxy setting; the target's scheme
 * picks the variable and its lower-cased host is checked against the exclusion list. The proxy
 * comes back as host:port, with credentials apart.
 */
#include "PlatformDependent/Linux/PlatformUtilities/HttpProxy.h"

#include "Runtime/Utilities/Word.h"

#include <cstdlib>

namespace
{
const size_t kMaxProxyText = 255; // host and user name, as the system settings allow

// Control characters, spaces, DEL and bytes above 0x7F fail whether char is signed or not.
bool IsURLCharacter(char c)
{
    return c > 0x20 && c < 0x7F;
}

std::string Lower(const std::string& text)
{
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = ToLower(out[i]);
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ToLower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// An escape that is cut short or has a non-hex digit is kept as it stands; "%40" gives 4 * 16 + 0
// = 64, '@'.
std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            out += (char)(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// The parts of "[scheme://][user[:password]@]host[:port][/...]".
struct Authority
{
    std::string scheme, user, password, host;
    bool hasUser = false, hasPassword = false;
    int port = 0; // 0: none given
};

bool SplitAuthority(const std::string& text, bool needScheme, Authority& out)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsURLCharacter(text[i]))
            return false;
    size_t start = 0;
    const size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string::npos)
    {
        out.scheme = Lower(text.substr(0, schemeEnd));
        start = schemeEnd + 3;
    }
    else if (needScheme)
        return false;
    size_t end = text.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = text.size();
    std::string authority = text.substr(start, end - start);
    // The last '@' ends the user part, so an unescaped one inside a password stays in the
    // password.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
    {
        const std::string userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = userInfo.find(':');
        out.hasUser = true;
        // Decoding comes after the split, so an escaped ':' in the user name doesn't start the
        // password.
        out.user = PercentDecode(userInfo.substr(0, colon));
        if (colon != std::string::npos)
        {
            out.hasPassword = true;
            out.password = PercentDecode(userInfo.substr(colon + 1));
        }
    }
    size_t portStart = std::string::npos;
    // A bracketed IPv6 address has colons of its own, so the port is looked for only after the
    // ']'; the host keeps its brackets.
    if (!authority.empty() && authority[0] == '[')
    {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        out.host = authority.substr(0, close + 1);
        if (close + 1 < authority.size())
        {
            if (authority[close + 1] != ':')
                return false;
            portStart = close + 2;
        }
    }
    else
    {
        const size_t colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portStart = colon + 1;
    }
    if (portStart != std::string::npos)
    {
        const std::string port = authority.substr(portStart);
        // The five-digit limit keeps atoi within int. A colon with nothing after it fails too.
        if (port.empty() || port.size() > 5 || !IsStringNumber(port))
            return false;
        out.port = atoi(port.c_str());
        if (out.port < 1 || out.port > 65535)
            return false;
    }
    out.host = Lower(out.host);
    return !out.host.empty();
}

const char* ProxySetting(const std::string& scheme)
{
    // The upper-case HTTP_PROXY is left alone: a web server's CGI environment sets it from a
    // request header.
    if (scheme == "http")
        return getenv("http_proxy");
    if (scheme == "https")
    {
        const char* value = getenv("https_proxy");
        // A lower-case variable that is set but empty still wins over the upper-case one, and the
        // caller then takes it as no proxy.
        return value != nullptr ? value : getenv("HTTPS_PROXY");
    }
    return nullptr;
}

// no_proxy: comma-separated host names or domain suffixes ("example.com" and ".example.com" both
// cover the domain and every host below it); "*" covers every host.
bool IsExcluded(const std::string& host)
{
    const char* list = getenv("no_proxy");
    if (list == nullptr)
        list = getenv("NO_PROXY");
    if (list == nullptr)
        return false;
    const std::string text = Lower(list);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string entry = text.substr(start, end - start);
        // Moved on before the checks below, so that continue can't repeat an entry; after the last
        // one start passes text.size() and the loop ends.
        start = end + 1;
        const size_t first = entry.find_first_not_of(" \t");
        const size_t last = entry.find_last_not_of(" \t");
        if (first == std::string::npos)
            continue;
        entry = entry.substr(first, last - first + 1);
        if (entry == "*")
            return true;
        if (entry[0] == '.')
            entry = entry.substr(1);
        if (entry.empty())
            continue;
        if (host == entry || (host.size() > entry.size() &&
                              host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
                              host[host.size() - entry.size() - 1] == '.'))
            return true;
    }
    return false;
}
} // namespace

// Both outputs are cleared first, so they are empty on every false return.
bool GetProxyForURL(const std::string& url, std::string& proxy, std::string& credentials)
{
    proxy.clear();
    credentials.clear();
    Authority target;
    if (!SplitAuthority(url, true, target))
        return false;
    const char* setting = ProxySetting(target.scheme);
    if (setting == nullptr || setting[0] == '\0' || IsExcluded(target.host))
        return false;
    Authority server;
    if (!SplitAuthority(setting, false, server) || server.host.size() > kMaxProxyText)
        return false;
    // Port 80 is the default whatever scheme the setting names: "proxy.local" gives
    // "proxy.local:80".
    proxy = Format("%s:%d", server.host.c_str(), server.port != 0 ? server.port : 80);
    // An empty or overlong user name only leaves credentials empty; the proxy is still returned.
    if (server.hasUser && !server.user.empty() && server.user.size() <= kMaxProxyText)
    {
        if (server.hasPassword)
            credentials = server.user + ":" + server.password;
        else
            credentials = server.user + ":";
    }
    return !proxy.empty();
}
