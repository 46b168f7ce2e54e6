#include "RakNet/Sources/SocketLayer.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

SocketLayer* SocketLayer::Instance()
{
    static SocketLayer s_Instance;
    return &s_Instance;
}

bool SocketLayer::DomainNameToIP(const char* domainName, char* out, size_t outLength)
{
    if (domainName == nullptr || out == nullptr || outLength == 0)
        return false;
    // The resolver of every thread: the older host lookup returns a static record that races.
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(domainName, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool resolved = false;
    for (addrinfo* entry = found; entry != nullptr && !resolved; entry = entry->ai_next)
    {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr)
            continue;
        const sockaddr_in* address = (const sockaddr_in*)entry->ai_addr;
        resolved = inet_ntop(AF_INET, &address->sin_addr, out, (socklen_t)outLength) != nullptr;
    }
    freeaddrinfo(found);
    return resolved;
}

const char* SocketLayer::DomainNameToIP(const char* domainName)
{
    static thread_local char s_Text[INET_ADDRSTRLEN];
    return DomainNameToIP(domainName, s_Text, sizeof(s_Text)) ? s_Text : nullptr;
}
