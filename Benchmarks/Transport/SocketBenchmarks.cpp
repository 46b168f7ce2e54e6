// The socket layer's send and blocking receive beside the system calls on the same sockets.
#include "RakNet/Sources/SocketLayer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
// Times 10,000 datagrams of 1,024 bytes over loopback, once through SocketLayer and once through
// plain sendto and recvfrom. Each benchmark opens its own SocketPair, sends from a to b and
// receives after every send, so datagrams do not pile up in b's buffer. One iteration is the whole
// batch, so the reported time covers 10,000 round trips rather than one.
const int kDatagrams = 10000;
const int kDatagramBytes = 1024;

struct SocketPair
{
    int a = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    int b = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    // Members are initialised in declaration order, so this must stay below b, whose port it
    // reads.
    unsigned short portB = SocketLayer::GetLocalPort(b);
    SocketPair()
    {
        // A lost datagram ends the run instead of blocking it.
        timeval limit = {1, 0};
        // One second, set on b alone because a only sends.
        setsockopt(b, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    ~SocketPair()
    {
        close(a);
        close(b);
    }
};

void BM_SocketLayerLoopback(benchmark::State& state)
{
    SocketPair pair;
    SocketLayer& layer = *SocketLayer::Instance();
    const unsigned int loopback = inet_addr("127.0.0.1");
    std::vector<char> message(kDatagramBytes, 'x');
    char buffer[SocketLayer::kMaxDatagramBytes];
    int bytes = 0;
    RakNet::SystemAddress sender;
    RakNet::TimeUS when = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kDatagrams; ++i)
        {
            layer.SendTo(pair.a, message.data(), kDatagramBytes, loopback, pair.portB, 0);
            SocketLayer::RecvFromBlocking(pair.b, nullptr, 0, buffer, &bytes, &sender, &when);
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_PlainLoopback(benchmark::State& state)
{
    SocketPair pair;
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    // portB is in host order and needs htons, while inet_addr below already returns network order.
    target.sin_port = htons(pair.portB);
    target.sin_addr.s_addr = inet_addr("127.0.0.1");
    std::vector<char> message(kDatagramBytes, 'x');
    char buffer[SocketLayer::kMaxDatagramBytes];
    ssize_t bytes = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kDatagrams; ++i)
        {
            sendto(pair.a, message.data(), kDatagramBytes, 0, (const sockaddr*)&target, sizeof(target));
            sockaddr_in from;
            // recvfrom overwrites length with the size of the address it stored, so it is set
            // again before each call.
            socklen_t length = sizeof(from);
            bytes = recvfrom(pair.b, buffer, sizeof(buffer), 0, (sockaddr*)&from, &length);
        }
        benchmark::DoNotOptimize(bytes);
    }
}
} // namespace

BENCHMARK(BM_SocketLayerLoopback)
    ->Name("SocketLayerLoopback/OrvexSocketLayer")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopback)->Name("SocketLayerLoopback/PlainSendtoRecvfrom")->Unit(benchmark::kMillisecond);
