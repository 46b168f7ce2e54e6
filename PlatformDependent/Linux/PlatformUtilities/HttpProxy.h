#pragma once

#include <string>

// The proxy that applies to a web address, from the conventional environment settings: for
// "http" addresses http_proxy, for "https" https_proxy (then HTTPS_PROXY); none for a host that
// no_proxy (or NO_PROXY) names, or for any host when it is "*". The proxy comes back as
// "host:port" (port 80 when the setting names none); the credentials as "user:password",
// "user:" or empty. Returns whether a proxy applies. Credentials are meant for the web client
// only and are never logged.
bool GetProxyForURL(const std::string& url, std::string& proxy, std::string& credentials);
