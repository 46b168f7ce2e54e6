/*
 * Answers questions about the host's IPv4 addresses and name, resolves host names, computes the
 * Internet checksum and runs ICMP pings over POSIX sockets. GetLocalIP asks the system which local
 * address leads to the probe address and falls back to the first row of GetIPs; GetHostName falls
 * back to GetLocalIP in turn. A ping is a reference-counted object whose fields are read and
 * written under its mutex: PingImpl sends one echo request, ReceiveEchoReply picks its answer out
 * of the incoming datagrams, and FinishPing publishes the result. The two functions at the end
 * pass a message on to SendMessageToEveryone.
 */
#include "Runtime/Network/NetworkUtility.h"

#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/RakNetTypes.h"
#include "RakNet/Sources/SocketLayer.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// No lock guards this string, so it has to be set before other threads ask for the local address.
std::string s_LocalIPProbeAddress;
const char kNoAddress[] = "0.0.0.0";
} // namespace

bool NetworkInitialize()
{
    // POSIX sockets need no process-wide start-up, so nothing here can fail.
    return true;
}

void NetworkCleanup() {}

int GetIPs(char ips[10][16])
{
    // Clearing the whole table first makes unused rows read as empty strings, also when getifaddrs
    // fails and 0 is returned.
    memset(ips, 0, 10 * 16);
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = interfaces; entry != nullptr && count < 10; entry = entry->ifa_next)
    {
        // ifa_addr can be null for an interface without an address, so it is tested before the
        // family is read through it.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 ||
            entry->ifa_addr->sa_family != AF_INET)
            continue;
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // Sixteen bytes hold the longest dotted form, 15 characters, and its terminator. The text
        // goes into row count before it is known to be wanted; a skipped entry empties the row and
        // leaves count alone, so the next interface reuses it. With loopback listed first and one
        // other interface after it, that other one lands in row 0 and the result is 1.
        if (inet_ntop(AF_INET, &address->sin_addr, ips[count], 16) == nullptr)
        {
            printf_console("%s: inet_ntop failed!\n", entry->ifa_name);
            ips[count][0] = 0;
            continue;
        }
        if (strcmp(ips[count], "127.0.0.1") == 0)
        {
            ips[count][0] = 0;
            continue;
        }
        ++count;
    }
    freeifaddrs(interfaces);
    return count;
}

void SetLocalIPProbeAddress(const std::string& address)
{
    s_LocalIPProbeAddress = address;
}

// Returns a reference to the stored string itself, so a later SetLocalIPProbeAddress changes what
// a holder of the reference sees.
const std::string& GetLocalIPProbeAddress()
{
    return s_LocalIPProbeAddress;
}

std::string GetLocalIP()
{
    sockaddr_in probe = {};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    if (s_LocalIPProbeAddress.empty() ||
        inet_pton(AF_INET, s_LocalIPProbeAddress.c_str(), &probe.sin_addr) != 1)
        return kNoAddress;

    const int descriptor = socket(AF_INET, SOCK_DGRAM, 0);
    if (descriptor < 0)
    {
        perror("GetLocalIP: Error setting socket");
        return kNoAddress;
    }
    // A datagram connect sends nothing; it only makes the system choose the outgoing interface.
    sockaddr_in local = {};
    socklen_t length = sizeof(local);
    const char* failure = nullptr;
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&probe), sizeof(probe)) != 0)
        failure = "GetLocalIP: Error during connect";
    else if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        failure = "GetLocalIP: Error using getsockname";
    if (failure != nullptr)
    {
        // perror runs before close because close may overwrite errno.
        perror(failure);
        close(descriptor);
        char ips[10][16];
        return GetIPs(ips) > 0 ? ips[0] : kNoAddress;
    }
    close(descriptor);
    return InAddrToIP(&local);
}

std::string GetHostName()
{
    char name[128];
    if (gethostname(name, sizeof(name)) != 0 || name[0] == 0)
    {
        printf_console("Failed to get host name - returning IP\n");
        return GetLocalIP();
    }
    // gethostname need not terminate a name it had to cut, so the last byte is forced to zero; at
    // most 127 characters are returned.
    name[sizeof(name) - 1] = 0;
    return name;
}

std::string InAddrToIP(const sockaddr_in* address)
{
    char text[INET_ADDRSTRLEN] = {};
    if (address == nullptr || inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) == nullptr)
        return kNoAddress;
    return text;
}

bool CompareToPrivateRange(uint32_t address)
{
    // The bounds below are written in host byte order, so the argument is converted first. For
    // example, host value 0x0A000001 lies strictly between 0x0A000000 and 0x0AFFFFFF, which makes
    // isPrivate true and the result false.
    const uint32_t host = ntohl(address);
    // Each range without its first and last address.
    const bool isPrivate =
        (host > 0x0A000000u && host < 0x0AFFFFFFu) || (host > 0xA9FE0000u && host < 0xA9FEFFFFu) ||
        (host > 0xAC100000u && host < 0xAC1FFFFFu) || (host > 0xC0A80000u && host < 0xC0A8FFFFu);
    return !isPrivate && host != 0x7F000001u;
}

bool CheckForPublicAddress()
{
    char ips[10][16];
    const int count = GetIPs(ips);
    bool result = false;
    for (int i = 0; i < count; ++i)
    {
        in_addr address;
        if (inet_pton(AF_INET, ips[i], &address) == 1)
            result = CompareToPrivateRange(address.s_addr);
    }
    return result;
}

const char* DNSLookup(const char* hostName)
{
    return hostName != nullptr ? SocketLayer::DomainNameToIP(hostName) : nullptr;
}

bool ResolveAddress(RakNet::SystemAddress& address, const char* hostName, const char* errorMessage)
{
    // An address that already has its IPv4 part is kept without a lookup; a caller that wants a
    // fresh resolution must set binaryAddress to 0 first.
    if (address.binaryAddress != 0)
        return true;
    const char* ip = DNSLookup(hostName);
    in_addr resolved;
    if (ip == nullptr || inet_pton(AF_INET, ip, &resolved) != 1)
    {
        ErrorString(errorMessage);
        return false;
    }
    // s_addr is already in network byte order and is stored unconverted.
    address.binaryAddress = resolved.s_addr;
    return true;
}

unsigned short makeChecksum(const void* data, int length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    unsigned long sum = 0;
    for (; length > 1; length -= 2, bytes += 2)
    {
        unsigned short word;
        // memcpy reads the word without requiring the data to be aligned.
        memcpy(&word, bytes, sizeof(word));
        sum += word;
    }
    if (length == 1)
        sum += *bytes;
    // Folds the carries back into 16 bits. The first fold can itself carry, so the second line
    // adds that carry too. Words 0xFFFF and 0x0002 sum to 0x10001, fold to 0x0002, and the result
    // is the complement 0xFFFD.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return (unsigned short)~sum;
}

// --- Ping ---

Ping::Ping(const std::string& ip)
    : m_Time(-1)
    , m_IsDone(false)
    , m_IP(ip)
    , m_RefCount(1)
{
}

// The caller must already hold a reference; otherwise the ping could be deleted before the count
// goes up.
void Ping::Retain()
{
    m_Mutex.Lock();
    m_RefCount.fetch_add(1);
    m_Mutex.Unlock();
}

// Works without the mutex, which is a member and dies with the object. The caller must not touch
// the ping after this call.
void Ping::Release()
{
    // Either thread may release last; the sequentially consistent decrement is the full barrier.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

int Ping::GetTime()
{
    m_Mutex.Lock();
    const int time = m_Time;
    m_Mutex.Unlock();
    return time;
}

bool Ping::GetIsDone()
{
    m_Mutex.Lock();
    const bool done = m_IsDone;
    m_Mutex.Unlock();
    return done;
}

std::string Ping::GetIP()
{
    // The string is copied while the lock is held, so the caller's copy is independent of the
    // ping's lifetime.
    m_Mutex.Lock();
    std::string ip = m_IP;
    m_Mutex.Unlock();
    return ip;
}

void Ping::SetTime(int milliseconds)
{
    m_Mutex.Lock();
    m_Time = milliseconds;
    m_Mutex.Unlock();
}

void Ping::SetIsDone(bool done)
{
    m_Mutex.Lock();
    m_IsDone = done;
    m_Mutex.Unlock();
}

namespace
{
const int kEchoBytes = 64;
const int kEchoTimeoutMs = 1000;
// Drawn from by every PingImpl call, so pings running at the same time differ in sequence although
// they share the process's identifier. It wraps from 65535 to 0.
std::atomic<unsigned short> s_EchoSequence(0);

// Every way a ping ends: the time stored, done set, the thread's reference dropped.
void FinishPing(Ping* ping, int time)
{
    // The time is stored before done is set, so a reader that sees done and then asks for the time
    // gets the final value. Release comes last because it may delete the ping.
    ping->SetTime(time);
    ping->SetIsDone(true);
    ping->Release();
}

void CloseEchoSocket(int descriptor)
{
    if (close(descriptor) != 0)
        perror("Ping: Error closing socket");
}

// The ICMP part of a received datagram, or null. A raw socket hands over the IP header too.
const unsigned char* EchoReply(const unsigned char* data, long length, bool raw, long& icmpLength)
{
    if (raw)
    {
        if (length < 20)
            return nullptr;
        // The low four bits of the first byte count the IP header in 32-bit words: 0x45 gives 5 *
        // 4 = 20 bytes, which leaves 64 ICMP bytes of an 84-byte datagram.
        const long header = (long)(data[0] & 0x0F) * 4;
        if (header < 20 || header > length)
            return nullptr;
        data += header;
        length -= header;
    }
    icmpLength = length;
    // Fewer than 8 bytes is not a whole ICMP header; refusing it here keeps the caller's reads of
    // bytes 0 to 7 within the received data.
    return length >= 8 ? data : nullptr;
}

// Waits for the echo reply that answers this request (type 0, same identifier and sequence);
// others, such as a raw socket's copy of the request itself on loopback, are skipped. The round
// trip, or -1 on an error, a time-out or an empty reply.
int ReceiveEchoReply(int descriptor, bool raw, unsigned short identifier, unsigned short sequence,
                     RakNet::TimeMS sentAt)
{
    unsigned char buffer[1024];
    for (;;)
    {
        const RakNet::TimeMS now = RakNet::GetTimeMS();
        // The budget runs from the send and not from this pass, so skipped datagrams cannot
        // prolong the wait: 300 ms after sending, poll gets the remaining 700 ms.
        const long left = (long)kEchoTimeoutMs - (long)(now - sentAt);
        pollfd entry = {descriptor, POLLIN, 0};
        const int ready = left > 0 ? poll(&entry, 1, (int)left) : 0;
        if (ready <= 0)
        {
            // A time-out leaves errno untouched, so it is set here to keep perror from printing
            // the text of an earlier error.
            if (ready == 0)
                errno = EAGAIN;
            perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            return -1;
        }
        const long received = recv(descriptor, buffer, sizeof(buffer), 0);
        if (received < 0)
        {
            perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            return -1;
        }
        if (received == 0)
        {
            printf_console("Ping: Nothing to receive");
            return -1;
        }
        long icmpLength = 0;
        const unsigned char* icmp = EchoReply(buffer, received, raw, icmpLength);
        if (icmp == nullptr || icmp[0] != 0)
            continue;
        // Identifier and sequence are rebuilt high byte first, matching how PingImpl writes them
        // into the request.
        const unsigned short replyIdentifier = (unsigned short)((icmp[4] << 8) | icmp[5]);
        const unsigned short replySequence = (unsigned short)((icmp[6] << 8) | icmp[7]);
        // A datagram ping socket's identifier is the kernel's, which also routes only its replies.
        if (replySequence != sequence || (raw && replyIdentifier != identifier))
            continue;
        return (int)(RakNet::GetTimeMS() - sentAt);
    }
}
} // namespace

void PingImpl(Ping* ping)
{
    ping->SetTime(-1);
    ping->SetIsDone(false);
    const std::string ip = ping->GetIP();
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        FinishPing(ping, -1);
        return;
    }

    // Datagram ping sockets need the process's group in the system's ping range; raw ones need
    // the network capability. Either will do.
    bool raw = false;
    int descriptor = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (descriptor < 0)
    {
        descriptor = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        raw = true;
    }
    if (descriptor < 0)
    {
        perror("Ping: Error creating socket");
        FinishPing(ping, -1);
        return;
    }
    // A second bound on the wait, for a recv that blocks even though poll reported the socket
    // readable.
    timeval timeout = {kEchoTimeoutMs / 1000, 0};
    if (setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        perror("Ping: Error setting socket options");
        CloseEchoSocket(descriptor);
        FinishPing(ping, -1);
        return;
    }
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    const bool parsed = inet_pton(AF_INET, ip.c_str(), &target.sin_addr) == 1;
    // inet_pton reports malformed text without setting errno, so the perror below needs a value of
    // its own.
    if (!parsed)
        errno = EINVAL;
    // Connecting fixes the peer, so send needs no destination and the socket receives datagrams
    // from the target address.
    if (!parsed || connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
    {
        perror("Ping: Error during connect");
        CloseEchoSocket(descriptor);
        FinishPing(ping, -1);
        return;
    }

    // Type 8 (echo request), code 0, checksum, identifier, sequence, then 'X' up to the last byte.
    const unsigned short identifier = (unsigned short)getpid();
    const unsigned short sequence = s_EchoSequence.fetch_add(1);
    unsigned char request[kEchoBytes] = {};
    request[0] = 8;
    request[4] = (unsigned char)(identifier >> 8);
    request[5] = (unsigned char)identifier;
    request[6] = (unsigned char)(sequence >> 8);
    request[7] = (unsigned char)sequence;
    // Fills the 55 bytes at offsets 8 to 62; byte 63 keeps the zero from the initializer.
    memset(request + 8, 'X', kEchoBytes - 9);
    // Computed while bytes 2 and 3 are still zero, as the ICMP checksum requires. The sum was
    // taken over native words, so the result is copied in natively, without a byte swap.
    const unsigned short checksum = makeChecksum(request, kEchoBytes);
    memcpy(request + 2, &checksum, sizeof(checksum));

    // Taken before send, so the measured round trip includes the send call itself.
    const RakNet::TimeMS sentAt = RakNet::GetTimeMS();
    if (send(descriptor, request, kEchoBytes, 0) != kEchoBytes)
    {
        perror("Ping: Error sending ICMP packet");
        CloseEchoSocket(descriptor);
        FinishPing(ping, -1);
        return;
    }
    const int time = ReceiveEchoReply(descriptor, raw, identifier, sequence, sentAt);
    CloseEchoSocket(descriptor);
    FinishPing(ping, time);
}

void SendToAllNetworkViews(const MessageIdentifier& message, int value)
{
    MessageData data;
    // The value travels tagged as kMessageParameterInt; the overload below sends an empty
    // MessageData.
    data.SetData(value, kMessageParameterInt);
    SendMessageToEveryone(message, data);
}

void SendToAllNetworkViews(const MessageIdentifier& message)
{
    SendMessageToEveryone(message, MessageData());
}
