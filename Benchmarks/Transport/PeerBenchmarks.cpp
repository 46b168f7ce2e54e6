// Two started peers on the loopback: 10,000 reliable-ordered 1 KiB messages from one to the other,
// beside the same datagrams through plain blocking sends and receives.
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/RakPeer.h"
#include "RakNet/Sources/RakSleep.h"
#include "RakNet/Sources/SocketLayer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
const int kMessages = 10000;
const int kMessageBytes = 1024;

void GrowReceiveBuffer(int s)
{
    // Room for a whole slow-start window, so that the kernel's buffer does not decide the run (the
    // engine's own sockets keep their size). Root may pass the system's cap.
    const int bytes = 8 << 20;
    if (setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) != 0)
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

RakNet::Packet* WaitFor(RakNet::RakPeer& peer, unsigned char id)
{
    for (RakNet::Time end = RakNet::GetTime() + 5000; RakNet::GetTime() < end;)
    {
        RakNet::Packet* p = peer.Receive();
        if (p == nullptr)
        {
            RakSleep(1);
            continue;
        }
        if (p->data[0] == id)
            return p;
        peer.DeallocatePacket(p);
    }
    return nullptr;
}

void BM_PeerReliableOrdered(benchmark::State& state)
{
    RakNet::RakPeer server, client;
    RakNet::SocketDescriptor sd(0, "127.0.0.1");
    server.SetMaximumIncomingConnections(1);
    if (!server.Startup(2, 0, &sd, 1) || !client.Startup(2, 0, &sd, 1))
    {
        state.SkipWithError("start-up failed");
        return;
    }
    GrowReceiveBuffer(server.GetSocketDescriptor(0));
    GrowReceiveBuffer(client.GetSocketDescriptor(0));
    const RakNet::SystemAddress to("127.0.0.1", server.GetInternalID().port);
    client.Connect("127.0.0.1", to.port, nullptr, 0);
    RakNet::Packet* accepted = WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED);
    RakNet::Packet* incoming = WaitFor(server, ID_NEW_INCOMING_CONNECTION);
    if (accepted == nullptr || incoming == nullptr)
    {
        state.SkipWithError("no connection");
        return;
    }
    client.DeallocatePacket(accepted);
    server.DeallocatePacket(incoming);
    std::vector<char> message(kMessageBytes, 'r');
    message[0] = (char)ID_USER_PACKET_ENUM;
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
            client.Send(message.data(), kMessageBytes, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
        int received = 0;
        for (RakNet::Time end = RakNet::GetTime() + 20000; received < kMessages && RakNet::GetTime() < end;)
        {
            RakNet::Packet* p = server.Receive();
            if (p == nullptr)
                continue;
            received += p->data[0] == ID_USER_PACKET_ENUM;
            server.DeallocatePacket(p);
        }
        benchmark::DoNotOptimize(received);
    }
    client.Shutdown(0);
    server.Shutdown(0);
}

void BM_PlainUDPLoopback(benchmark::State& state)
{
    const int a = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    const int b = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    GrowReceiveBuffer(b);
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(SocketLayer::GetLocalPort(b));
    target.sin_addr.s_addr = inet_addr("127.0.0.1");
    std::vector<char> message(kMessageBytes, 'r');
    char buffer[SocketLayer::kMaxDatagramBytes];
    ssize_t bytes = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
        {
            sendto(a, message.data(), kMessageBytes, 0, (const sockaddr*)&target, sizeof(target));
            bytes = recvfrom(b, buffer, sizeof(buffer), 0, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(bytes);
    }
    close(a);
    close(b);
}
} // namespace

BENCHMARK(BM_PeerReliableOrdered)->Name("PeerReliableOrdered/OrvexPeer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUDPLoopback)->Name("PeerReliableOrdered/PlainUDP")->Unit(benchmark::kMillisecond);
