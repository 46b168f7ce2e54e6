/*
 * Wraps IPv4 UDP sockets: it makes and binds them, sends, receives, and looks up local and remote
 * addresses. RecvFrom passes a received datagram to the s_ProcessNetworkPacket callback, while the
 * other receive calls hand the bytes back to the caller. When slo is set, sends to an address and
 * RecvFrom turn to it first. Binary addresses are kept in network byte order and ports in host
 * order until a socket address is filled in.
 */
#include "RakNet/Sources/SocketLayer.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace RakNet;

SocketLayer SocketLayer::I;
SocketLayer::ProcessNetworkPacketFunction SocketLayer::s_ProcessNetworkPacket = nullptr;

namespace
{
// binaryAddress is already in network order and is stored as it is; only the port is converted.
sockaddr_in SocketAddress(unsigned int binaryAddress, unsigned short port)
{
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = binaryAddress;
    return address;
}

// A null or empty host binds to every local interface. Otherwise the text must be a dotted IPv4
// address, since inet_addr looks up no names.
sockaddr_in BindAddress(unsigned short port, const char* hostAddress)
{
    const unsigned int any = htonl(INADDR_ANY);
    return SocketAddress(hostAddress != nullptr && hostAddress[0] != 0 ? inet_addr(hostAddress) : any, port);
}

void PrintBindError(int error)
{
    switch (error)
    {
    case ENOENT:
        printf("bind(): The file does not exist.\n");
        break;
    case EBADF:
        printf("bind(): sockfd is not a valid descriptor.\n");
        break;
    case ENOMEM:
        printf("bind(): Insufficient kernel memory was available.\n");
        break;
    case EACCES:
        printf("bind(): Search permission is denied on a component of the path prefix.\n");
        break;
    case EFAULT:
        printf("bind(): my_addr points outside the user's accessible address space.\n");
        break;
    case ENOTDIR:
        printf("bind(): A component of the path prefix is not a directory.\n");
        break;
    case EINVAL:
        printf("bind(): The addrlen is wrong, or the socket was not in the AF_UNIX family.\n");
        break;
    case EROFS:
        printf("bind(): The socket inode would reside on a read-only file system.\n");
        break;
    case ENOTSOCK:
        printf("bind(): Argument is a descriptor for a file, not a socket.\n");
        break;
    case ELOOP:
        printf("bind(): Too many symbolic links were encountered in resolving my_addr.\n");
        break;
    case ENAMETOOLONG:
        printf("bind(): my_addr is too long.\n");
        break;
    default:
        printf("Unknown bind() error %i.\n", error);
        break;
    }
}

void StoreSender(const sockaddr_in& sender, SystemAddress* out)
{
    out->binaryAddress = sender.sin_addr.s_addr;
    out->port = ntohs(sender.sin_port);
}
} // namespace

SocketLayer* SocketLayer::Instance()
{
    return &I;
}

// The results are not looked at, so if an option is refused the socket is still used with the
// system's own value. The system may also grant other buffer sizes than those asked for.
void SocketLayer::SetSocketOptions(int listenSocket)
{
    int sock_opt = 1024 * 256;
    setsockopt(listenSocket, SOL_SOCKET, SO_RCVBUF, &sock_opt, sizeof(sock_opt));
    linger lingerValue;
    lingerValue.l_onoff = 0;
    lingerValue.l_linger = 0;
    setsockopt(listenSocket, SOL_SOCKET, SO_LINGER, &lingerValue, sizeof(lingerValue));
    sock_opt = 1024 * 16;
    setsockopt(listenSocket, SOL_SOCKET, SO_SNDBUF, &sock_opt, sizeof(sock_opt));
    sock_opt = 1;
    setsockopt(listenSocket, SOL_SOCKET, SO_BROADCAST, &sock_opt, sizeof(sock_opt));
}

// Returns the bound socket, or -1 with nothing left open. Port 0 lets the system choose, and
// GetLocalPort then tells which. The bool is ignored: the socket blocks until SetNonBlocking is
// called on it.
int SocketLayer::CreateBoundSocket(unsigned short port, bool, const char* forceHostAddress, unsigned int)
{
    const sockaddr_in address = BindAddress(port, forceHostAddress);
    const int listenSocket = socket(AF_INET, SOCK_DGRAM, 0);
    if (listenSocket == -1)
        return -1;
    SetSocketOptions(listenSocket);
    if (bind(listenSocket, (const sockaddr*)&address, sizeof(address)) < 0)
    {
        // errno is saved first because close may change it.
        const int error = errno;
        close(listenSocket);
        PrintBindError(error);
        return -1;
    }
    return listenSocket;
}

int SocketLayer::CreateBoundSocket_PS3Lobby(unsigned short, bool, const char*)
{
    return 0;
}

// Tries the bind and gives the port up again. True means that the bind failed for whatever reason,
// or that no socket could be made; false holds only for the moment of the call.
bool SocketLayer::IsPortInUse(unsigned short port, const char* hostAddress)
{
    const sockaddr_in address = BindAddress(port, hostAddress);
    const int listenSocket = socket(AF_INET, SOCK_DGRAM, 0);
    if (listenSocket == -1)
        return true;
    const bool failed = bind(listenSocket, (const sockaddr*)&address, sizeof(address)) < 0;
    close(listenSocket);
    return failed;
}

void SocketLayer::SetNonBlocking(int listenSocket)
{
    const int flags = fcntl(listenSocket, F_GETFL, 0);
    fcntl(listenSocket, F_SETFL, flags | O_NONBLOCK);
}

// On a UDP socket this sends nothing: it fixes the peer that Write sends to and makes the system
// drop datagrams from other senders. The same descriptor comes back whether or not connect
// succeeded.
int SocketLayer::Connect(int writeSocket, unsigned int binaryAddress, unsigned short port)
{
    const sockaddr_in address = SocketAddress(binaryAddress, port);
    (void)connect(writeSocket, (const sockaddr*)&address, sizeof(address));
    return writeSocket;
}

unsigned short SocketLayer::GetLocalPort(int s)
{
    sockaddr_in address;
    socklen_t length = sizeof(address);
    if (getsockname(s, (sockaddr*)&address, &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// A socket bound to every interface reports address 0 here, not that of a particular interface.
SystemAddress SocketLayer::GetSystemAddress(int s)
{
    sockaddr_in address;
    socklen_t length = sizeof(address);
    if (getsockname(s, (sockaddr*)&address, &length) != 0)
        return UNASSIGNED_SYSTEM_ADDRESS;
    SystemAddress result;
    StoreSender(address, &result);
    return result;
}

int SocketLayer::SendTo_PC(int s, const char* data, int length, unsigned int binaryAddress,
                           unsigned short port)
{
    // A datagram of no bytes would be sent again and again while the system reports 0 sent.
    if (length < 1)
        return -1;
    const sockaddr_in address = SocketAddress(binaryAddress, port);
    ssize_t sent;
    // An error is printed and ends the loop with a negative result; only a result of 0 is tried
    // again.
    do
    {
        sent = sendto(s, data, (size_t)length, 0, (const sockaddr*)&address, sizeof(address));
        if (sent < 0)
            printf("sendto failed with code %i for char %i and length %i.\n", (int)sent, (int)data[0],
                   length);
    } while (sent == 0);
    return (int)sent;
}

// The result is not a byte count as in SendTo_PC: 0 after a send, 1 when the system refused it, -1
// for a bad socket or an empty datagram. With a nonzero last argument nothing is sent and 0 comes
// back. When slo is set, its own result is passed on and none of these checks run.
int SocketLayer::SendTo(int s, const char* data, int length, unsigned int binaryAddress, unsigned short port,
                        unsigned short remotePortRakNetWasStartedOn_PS3)
{
    if (slo != nullptr)
        return slo->OverrideSendTo(s, data, length, SystemAddress(binaryAddress, port));
    if (s == -1 || length < 1)
        return -1;
    if (remotePortRakNetWasStartedOn_PS3 != 0)
        return 0;
    return SendTo_PC(s, data, length, binaryAddress, port) < 0 ? 1 : 0;
}

namespace
{
// Whether the system cuts one send into datagrams of a given size (UDP_SEGMENT); cleared for good
// when a send that asks for it fails.
std::atomic<bool> g_SegmentingWorks{true};
const int kSegmentOption = 103; // UDP_SEGMENT
const int kMaxSegments = 64;
// An IPv4 UDP payload cannot pass 65507 bytes, so a run of joined datagrams is held below that.
const size_t kMaxSegmentedBytes = 60000;
} // namespace

// Works in batches of at most 64 datagrams. The first inner loop gathers them into messages and
// the second sends those. The pieces only point at the caller's data, which must stay unchanged
// until the call returns. The caller gets no result for datagrams that failed.
void SocketLayer::SendToMany(int s, const Datagram* datagrams, int count, unsigned int binaryAddress,
                             unsigned short port, unsigned short remotePortRakNetWasStartedOn_PS3)
{
    if (slo != nullptr || s == -1 || remotePortRakNetWasStartedOn_PS3 != 0)
    {
        for (int i = 0; i < count; ++i)
            SendTo(s, datagrams[i].data, datagrams[i].length, binaryAddress, port, remotePortRakNetWasStartedOn_PS3);
        return;
    }
    const sockaddr_in address = SocketAddress(binaryAddress, port);
    const int kMaxPerCall = 64;
    // The union gives the byte buffer the alignment that a cmsghdr needs.
    union Control
    {
        cmsghdr header;
        char bytes[CMSG_SPACE(sizeof(uint16_t))];
    };
    mmsghdr messages[kMaxPerCall];
    iovec pieces[kMaxPerCall];
    Control controls[kMaxPerCall];
    // Message i owns the pieces from firstPiece[i] up to firstPiece[i + 1], hence the one extra
    // entry. Ten datagrams of 1200 bytes and then two of 300 make two messages and the entries 0,
    // 10, 12.
    int firstPiece[kMaxPerCall + 1];
    for (int next = 0; next < count;)
    {
        // Datagrams of one length that follow each other go as one send the system cuts apart, the
        // same datagrams on the wire for a tenth of the work; the others go one a message.
        int n = 0, p = 0;
        // Read once for the whole batch. Relaxed order is enough: a thread that still sees the old
        // value only tries another joined send and falls back.
        const bool segmenting = g_SegmentingWorks.load(std::memory_order_relaxed);
        while (next < count && n < kMaxPerCall && p < kMaxPerCall)
        {
            const int length = datagrams[next].length;
            // Empty datagrams are left out, as SendTo leaves them out.
            if (length < 1)
            {
                ++next;
                continue;
            }
            mmsghdr& m = messages[n];
            memset(&m, 0, sizeof(m));
            m.msg_hdr.msg_name = (void*)&address;
            m.msg_hdr.msg_namelen = sizeof(address);
            m.msg_hdr.msg_iov = &pieces[p];
            firstPiece[n] = p;
            size_t bytes = 0;
            // The first piece is always taken; the condition then asks whether the next may join.
            // At 1200 bytes a run stops at 50 pieces, since 50 * 1200 = 60000 is still allowed, so
            // 60 such datagrams go as 50 and 10. With segmenting off, each run is one piece.
            do
            {
                pieces[p].iov_base = (void*)datagrams[next].data;
                pieces[p].iov_len = (size_t)length;
                bytes += (size_t)length;
                ++p;
                ++next;
            } while (segmenting && next < count && p < kMaxPerCall && datagrams[next].length == length &&
                     p - firstPiece[n] < kMaxSegments && bytes + (size_t)length <= kMaxSegmentedBytes);
            m.msg_hdr.msg_iovlen = (size_t)(p - firstPiece[n]);
            // A lone datagram needs no control data. In a run, the length fits the option's 16
            // bits, as two pieces together are at most 60000 bytes.
            if (m.msg_hdr.msg_iovlen > 1)
            {
                m.msg_hdr.msg_control = controls[n].bytes;
                m.msg_hdr.msg_controllen = sizeof(controls[n].bytes);
                cmsghdr* c = CMSG_FIRSTHDR(&m.msg_hdr);
                c->cmsg_level = IPPROTO_UDP;
                c->cmsg_type = kSegmentOption;
                c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
                const uint16_t segment = (uint16_t)length;
                memcpy(CMSG_DATA(c), &segment, sizeof(segment));
            }
            ++n;
        }
        firstPiece[n] = p;
        for (int done = 0; done < n;)
        {
            // sendmmsg may take only some of the messages and reports an error only when the first
            // one failed, so after a failure messages[done] is the one refused. With 5 messages, a
            // result of 2 and then -1 puts the failure at index 2.
            const int sent = sendmmsg(s, messages + done, (unsigned)(n - done), 0);
            if (sent > 0)
            {
                done += sent;
                continue;
            }
            const int pieceCount = firstPiece[done + 1] - firstPiece[done];
            if (pieceCount > 1)
            {
                // The run goes again one datagram at a time; when the system cannot cut sends (an old
                // kernel, a device or route that does not allow it), every later run does too.
                const int error = errno;
                // Other errors, such as a full send buffer, leave the flag set, so later runs are
                // joined again.
                if (error == EINVAL || error == EIO || error == EOPNOTSUPP || error == ENOPROTOOPT)
                    g_SegmentingWorks.store(false, std::memory_order_relaxed);
                for (int i = firstPiece[done]; i < firstPiece[done + 1]; ++i)
                    SendTo_PC(s, (const char*)pieces[i].iov_base, (int)pieces[i].iov_len, binaryAddress, port);
            }
            else
            {
                // Reported as SendTo reports it, and skipped.
                const char* data = (const char*)pieces[firstPiece[done]].iov_base;
                printf("sendto failed with code %i for char %i and length %i.\n", sent, (int)data[0],
                       (int)pieces[firstPiece[done]].iov_len);
            }
            ++done;
        }
    }
}

int SocketLayer::SendTo(int s, const char* data, int length, const char ip[16], unsigned short port,
                        unsigned short remotePortRakNetWasStartedOn_PS3)
{
    return SendTo(s, data, length, inet_addr(ip), port, remotePortRakNetWasStartedOn_PS3);
}

// The TTL belongs to the socket and not to one datagram, so the old value is read first and put
// back after the send. With slo set, ttl is not used.
int SocketLayer::SendToTTL(int s, const char* data, int length, const char ip[16], unsigned short port,
                           int ttl)
{
    if (slo != nullptr)
        return slo->OverrideSendTo(s, data, length, SystemAddress(inet_addr(ip), port));
    int oldTTL = 0;
    socklen_t oldLength = sizeof(oldTTL);
    getsockopt(s, IPPROTO_IP, IP_TTL, &oldTTL, &oldLength);
    setsockopt(s, IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl));
    const int result = SendTo(s, data, length, ip, port, 0);
    setsockopt(s, IPPROTO_IP, IP_TTL, &oldTTL, oldLength);
    return result;
}

// Needs a socket given its peer by Connect. Returns the bytes sent, or -1.
int SocketLayer::Write(int writeSocket, const char* data, int length)
{
    return (int)send(writeSocket, data, (size_t)length, 0);
}

// Waits only if the socket itself blocks; after SetNonBlocking it returns at once with -1 when
// nothing is there. dataOut needs room for kMaxDatagramBytes, and the time and sender are set only
// when bytes arrived.
void SocketLayer::RecvFromBlocking(int s, RakPeer*, unsigned short, char* dataOut, int* bytesReadOut,
                                   SystemAddress* systemAddressOut, TimeUS* timeRead)
{
    sockaddr_in sender;
    socklen_t length = sizeof(sender);
    *bytesReadOut = (int)recvfrom(s, dataOut, kMaxDatagramBytes, 0, (sockaddr*)&sender, &length);
    if (*bytesReadOut > 0)
    {
        *timeRead = GetTimeUS();
        StoreSender(sender, systemAddressOut);
    }
}

void SocketLayer::RawRecvFromNonBlocking(int s, unsigned short remotePortRakNetWasStartedOn_PS3,
                                         char* dataOut, int* bytesReadOut, SystemAddress* systemAddressOut,
                                         TimeUS* timeRead)
{
    RecvFromBlocking(s, nullptr, remotePortRakNetWasStartedOn_PS3, dataOut, bytesReadOut, systemAddressOut,
                     timeRead);
}

// Takes at most one datagram and returns 1 when it got one, so a caller can repeat while it sees
// 1. errorCode is written only with the results 0 and -1. If the callback is null, the datagram is
// read and dropped.
int SocketLayer::RecvFrom(int s, RakPeer* rakPeer, int* errorCode, RakNetSmartPtr<RakNetSocket> rakNetSocket,
                          unsigned short remotePortRakNetWasStartedOn_PS3)
{
    char data[kMaxDatagramBytes];
    SystemAddress sender;
    if (slo != nullptr)
    {
        // An override that has nothing does not end the call: the real socket is asked next.
        const int length = slo->OverrideRecvFrom(s, rakPeer, data, &sender, true);
        if (length > 0)
        {
            if (s_ProcessNetworkPacket != nullptr)
                s_ProcessNetworkPacket(sender, data, length, rakPeer, rakNetSocket, GetTimeUS());
            return 1;
        }
    }
    if (s == -1)
    {
        *errorCode = -1;
        return -1;
    }
    if (remotePortRakNetWasStartedOn_PS3 != 0)
    {
        *errorCode = 0;
        return 0;
    }
    sockaddr_in address;
    socklen_t addressLength = sizeof(address);
    const ssize_t length =
        recvfrom(s, data, kMaxDatagramBytes, MSG_DONTWAIT, (sockaddr*)&address, &addressLength);
    if (length > 0)
    {
        StoreSender(address, &sender);
        if (s_ProcessNetworkPacket != nullptr)
            s_ProcessNetworkPacket(sender, data, (int)length, rakPeer, rakNetSocket, GetTimeUS());
        return 1;
    }
    *errorCode = 0;
    return 0;
}

// Lists up to ten IPv4 addresses of this machine, loopback included, as text and binary at the
// same index. Unused ipList entries become empty strings, which mark the end; the binaryAddresses
// beside them are not written.
void SocketLayer::GetMyIP(char ipList[10][16], unsigned int binaryAddresses[10])
{
    int filled = 0;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        printf("Error getting interface list\n");
    else
    {
        for (ifaddrs* entry = interfaces; entry != nullptr && filled < 10; entry = entry->ifa_next)
        {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
                continue;
            char host[1025];
            const int result = getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof(host), nullptr,
                                           0, NI_NUMERICHOST);
            if (result != 0)
            {
                printf("getnameinfo() failed: %s\n", gai_strerror(result));
                continue;
            }
            printf("IP address: %s\n", host);
            // A dotted IPv4 address fits 16 bytes; anything longer is cut.
            const size_t hostLength = strnlen(host, 15);
            memcpy(ipList[filled], host, hostLength);
            ipList[filled][hostLength] = 0;
            in_addr parsed;
            if (inet_aton(ipList[filled], &parsed) != 0)
                binaryAddresses[filled] = parsed.s_addr;
            else
                perror("inet_aton");
            // Counted only here, so a skipped interface leaves no gap in the lists.
            ++filled;
        }
        freeifaddrs(interfaces);
    }
    for (int i = filled; i < 10; ++i)
        ipList[i][0] = 0;
}

// Compares as text, so inIpString must be written just as inet_ntop writes it, without leading
// zeros. The socket is ignored, and a default RakString comes back when no interface has the
// address.
RakString SocketLayer::GetSubNetForSocketAndIp(int, RakString inIpString)
{
    RakString netmask;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return netmask;
    for (ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            entry->ifa_netmask == nullptr)
            continue;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &((const sockaddr_in*)entry->ifa_addr)->sin_addr, text, sizeof(text));
        if (inIpString != text)
            continue;
        char mask[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &((const sockaddr_in*)entry->ifa_netmask)->sin_addr, mask, sizeof(mask));
        netmask = mask;
        break;
    }
    freeifaddrs(interfaces);
    return netmask;
}

// Writes the first IPv4 address found into out. 16 bytes hold any dotted address with its zero; if
// out is too short, inet_ntop fails and the result is false.
bool SocketLayer::DomainNameToIP(const char* domainName, char* out, size_t outLength)
{
    if (domainName == nullptr || out == nullptr || outLength == 0)
        return false;
    // The resolver of every thread: the older host lookup returns a static record that races.
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing an address once for each type.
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

// The text lives in a buffer of the calling thread and is overwritten by that thread's next call,
// so copy it to keep it. Null means the name was not resolved.
const char* SocketLayer::DomainNameToIP(const char* domainName)
{
    static thread_local char s_Text[INET_ADDRSTRLEN];
    return DomainNameToIP(domainName, s_Text, sizeof(s_Text)) ? s_Text : nullptr;
}
