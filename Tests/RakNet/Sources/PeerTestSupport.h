#pragma once

// Peers on 127.0.0.1 for the peer's tests: start-up, waiting for a message, raw sockets.
#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/RakPeer.h"
#include "RakNet/Sources/RakSleep.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace PeerTest
{
inline bool Start(RakNet::RakPeer& peer, unsigned short connections, const char* host = "127.0.0.1",
                  unsigned short port = 0)
{
    RakNet::SocketDescriptor sd(port, host);
    return peer.Startup(connections, 0, &sd, 1);
}

inline unsigned short PortOf(const RakNet::RakPeer& peer)
{
    return peer.GetInternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS, 0).port;
}

// Packets until one whose first byte is id, bounded by timeoutMs; the others are kept in skipped
// when given, else freed. Null on time-out.
inline RakNet::Packet* WaitFor(RakNet::RakPeer& peer, unsigned char id, unsigned timeoutMs = 3000,
                               std::vector<unsigned char>* skipped = nullptr)
{
    const RakNet::Time end = RakNet::GetTime() + timeoutMs;
    for (bool first = true; first || RakNet::GetTime() < end; first = false)
    {
        RakNet::Packet* p = peer.Receive();
        if (p == nullptr)
        {
            RakSleep(1);
            continue;
        }
        if (p->length > 0 && p->data[0] == id)
            return p;
        if (skipped != nullptr && p->length > 0)
            skipped->push_back(p->data[0]);
        peer.DeallocatePacket(p);
    }
    return nullptr;
}

// Connects client to server; true once both sides saw the connection.
inline bool Connect(RakNet::RakPeer& client, RakNet::RakPeer& server, const char* password = nullptr,
                    int passwordLength = 0)
{
    if (!client.Connect("127.0.0.1", PortOf(server), password, passwordLength))
        return false;
    RakNet::Packet* accepted = WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED);
    RakNet::Packet* incoming = WaitFor(server, ID_NEW_INCOMING_CONNECTION);
    const bool ok = accepted != nullptr && incoming != nullptr;
    client.DeallocatePacket(accepted);
    server.DeallocatePacket(incoming);
    return ok;
}

inline int ThreadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task"))
    {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// The peer's threads are detached: one that has left its loop may still be listed for a moment
// while the kernel ends it. The count once it stops changing (20 ms alike, within 2 s).
inline int SettledThreadCount()
{
    int count = ThreadCount();
    for (int i = 0; i < 100; ++i)
    {
        RakSleep(20);
        const int next = ThreadCount();
        if (next == count)
            break;
        count = next;
    }
    return count;
}

// The count once it is expected, or the last one seen after 2 s.
inline int ThreadCountReaching(int expected)
{
    int count = ThreadCount();
    for (int i = 0; i < 200 && count != expected; ++i)
    {
        RakSleep(10);
        count = ThreadCount();
    }
    return count;
}

// A plain UDP socket on 127.0.0.1 with a receive time-out.
struct RawSocket
{
    RawSocket(const char* host = "127.0.0.1")
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr(host);
        bind(fd, (sockaddr*)&a, sizeof(a));
        socklen_t len = sizeof(a);
        getsockname(fd, (sockaddr*)&a, &len);
        port = ntohs(a.sin_port);
        SetTimeout(200);
    }
    ~RawSocket() { close(fd); }
    void SetTimeout(int ms)
    {
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    void SendTo(unsigned short toPort, const std::vector<unsigned char>& bytes)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr("127.0.0.1");
        a.sin_port = htons(toPort);
        sendto(fd, bytes.data(), bytes.size(), 0, (sockaddr*)&a, sizeof(a));
    }
    // Empty on time-out; from receives the sender's port.
    std::vector<unsigned char> Receive(unsigned short* from = nullptr)
    {
        unsigned char buffer[2048];
        sockaddr_in a{};
        socklen_t len = sizeof(a);
        const ssize_t n = recvfrom(fd, buffer, sizeof(buffer), 0, (sockaddr*)&a, &len);
        if (n <= 0)
            return {};
        if (from != nullptr)
            *from = ntohs(a.sin_port);
        return std::vector<unsigned char>(buffer, buffer + n);
    }
    int fd;
    unsigned short port;
};

} // namespace PeerTest
