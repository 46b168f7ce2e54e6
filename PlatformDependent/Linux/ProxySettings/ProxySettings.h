#pragma once

// The system's proxy settings for a URL. This machine keeps none of its own: the answer is
// always none, and libcurl's own proxy environment variables apply.

#include <string>

// True with "host:port" and "user:password" (may be empty) when a proxy is set for the URL.
bool GetProxyForURL(const std::string& url, std::string& proxy, std::string& credentials);
