#pragma once

#include <cstddef>

// The transport's UDP socket services; one object per process.
class SocketLayer
{
  public:
    static SocketLayer* Instance();

    // The first IPv4 address of a host name as dotted text, in a buffer of the calling thread; null
    // when the name does not resolve.
    static const char* DomainNameToIP(const char* domainName);
    // The same into the caller's buffer (16 bytes hold every address); false when the name does not
    // resolve or the buffer is too small.
    static bool DomainNameToIP(const char* domainName, char* out, size_t outLength);
};
