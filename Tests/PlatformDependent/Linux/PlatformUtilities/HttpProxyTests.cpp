#include "PlatformDependent/Linux/PlatformUtilities/HttpProxy.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const char* const kVariables[] = {"http_proxy", "https_proxy", "HTTPS_PROXY",
                                  "no_proxy",   "NO_PROXY",    "HTTP_PROXY"};

// Clears the proxy settings for the test and puts the outside ones back afterwards.
class ProxyEnvironment
{
  public:
    ProxyEnvironment()
    {
        for (const char* name : kVariables)
        {
            const char* value = getenv(name);
            m_Saved.push_back(value != nullptr ? std::make_pair(true, std::string(value))
                                               : std::make_pair(false, std::string()));
            unsetenv(name);
        }
    }
    ~ProxyEnvironment()
    {
        for (size_t i = 0; i < m_Saved.size(); ++i)
            m_Saved[i].first ? setenv(kVariables[i], m_Saved[i].second.c_str(), 1) : unsetenv(kVariables[i]);
    }
    static void Set(const char* name, const char* value)
    {
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }

  private:
    std::vector<std::pair<bool, std::string>> m_Saved;
};
} // namespace

TEST(HttpProxy, ProxyAndCredentialsFromTheEnvironment)
{
    ProxyEnvironment environment;
    struct Case
    {
        const char* url;
        const char* httpProxy;  // http_proxy
        const char* httpsProxy; // https_proxy
        const char* noProxy;    // no_proxy
        bool applies;
        const char* proxy;
        const char* credentials;
    };
    const Case cases[] = {
        {"http://example.com/a", "http://proxy.local:3128", nullptr, nullptr, true, "proxy.local:3128", ""},
        {"http://example.com/a", "http://user@proxy.local:3128/", nullptr, nullptr, true, "proxy.local:3128",
         "user:"},
        {"http://example.com/a", "http://us%40er:p%3Ass@Proxy.Local:8080", nullptr, nullptr, true,
         "proxy.local:8080", "us@er:p:ss"},
        {"http://example.com/a", "proxy.local", nullptr, nullptr, true, "proxy.local:80", ""},
        {"https://example.com/", "http://proxy.local:3128", nullptr, nullptr, false, "", ""}, // only http
        {"https://example.com/", nullptr, "http://secure.local:443", nullptr, true, "secure.local:443", ""},
        {"http://www.example.com/", "http://p:1", nullptr, "other.org, .example.com", false, "", ""},
        {"http://example.com/", "http://p:1", nullptr, "example.com", false, "", ""},
        {"http://notexample.com/", "http://p:1", nullptr, "example.com", true, "p:1", ""},
        {"http://host/", "http://p:1", nullptr, "*", false, "", ""},
        {"http://example.com/", "http://p:0", nullptr, nullptr, false, "", ""}, // no usable port
        {"http://example.com/", "http://p:99999", nullptr, nullptr, false, "", ""},
        {"http://example.com/", "http://:8080", nullptr, nullptr, false, "", ""}, // no host
        {"ftp://example.com/", "http://p:1", nullptr, nullptr, false, "", ""},
        {"not a url", "http://p:1", nullptr, nullptr, false, "", ""},
        {"http://exa\xC3\xA9mple.com/", "http://p:1", nullptr, nullptr, false, "", ""}, // not ASCII
        {"http://example.com/", "", nullptr, nullptr, false, "", ""},
    };
    for (const Case& c : cases)
    {
        ProxyEnvironment::Set("http_proxy", c.httpProxy);
        ProxyEnvironment::Set("https_proxy", c.httpsProxy);
        ProxyEnvironment::Set("no_proxy", c.noProxy);
        std::string proxy = "stale", credentials = "stale";
        EXPECT_EQ(GetProxyForURL(c.url, proxy, credentials), c.applies)
            << c.url << " " << (c.httpProxy ? c.httpProxy : "");
        EXPECT_EQ(proxy, c.proxy) << c.url;
        EXPECT_EQ(credentials, c.credentials) << c.url;
    }

    // The upper-case HTTP_PROXY may come from a request header in a CGI environment: ignored.
    ProxyEnvironment::Set("http_proxy", nullptr);
    ProxyEnvironment::Set("no_proxy", nullptr);
    ProxyEnvironment::Set("HTTP_PROXY", "http://evil:1");
    std::string proxy, credentials;
    EXPECT_FALSE(GetProxyForURL("http://example.com/", proxy, credentials));
    ProxyEnvironment::Set("HTTPS_PROXY", "http://upper:2");
    EXPECT_TRUE(GetProxyForURL("https://example.com/", proxy, credentials));
    EXPECT_EQ(proxy, "upper:2");
}
