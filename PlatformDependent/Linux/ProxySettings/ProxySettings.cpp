/*
 * Returns false for any address and leaves both output strings untouched.
 */
#include "PlatformDependent/Linux/ProxySettings/ProxySettings.h"

bool GetProxyForURL(const std::string& url, std::string& proxy, std::string& credentials)
{
    return false;
}
