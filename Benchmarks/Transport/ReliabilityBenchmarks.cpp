// Two reliability layers over two UDP sockets on the loopback, one thread pumping both, beside the
// same datagrams through plain blocking sends and receives on the same sockets.
#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/ReliabilityLayer.h"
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

// Members initialise in declaration order, so both sockets must stay declared above the addresses:
// each address asks its socket for the port it was bound to. The pair owns the two descriptors
// until its destructor closes them.
struct LoopbackPair
{
    int a = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    int b = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    RakNet::SystemAddress addressA = RakNet::SystemAddress("127.0.0.1", SocketLayer::GetLocalPort(a));
    RakNet::SystemAddress addressB = RakNet::SystemAddress("127.0.0.1", SocketLayer::GetLocalPort(b));
    LoopbackPair()
    {
        // Room for a whole slow-start window on the receiving side, so that the kernel's buffer does
        // not decide the run (the peer's lock-step never fills it). Root may pass the system's cap.
        const int bytes = 8 << 20;
        for (int s : {a, b})
            if (setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) != 0)
                setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    }
    ~LoopbackPair()
    {
        close(a);
        close(b);
    }
};

// Everything waiting on a socket goes into its layer.
void Drain(int s, RakNet::ReliabilityLayer& layer, RakNet::SystemAddress& from,
           DataStructures::List<RakNet::PluginInterface2*>& plugins)
{
    char buffer[SocketLayer::kMaxDatagramBytes];
    for (;;)
    {
        // MSG_DONTWAIT makes an empty queue return -1, which ends the loop. A blocking call would
        // hang the run, since the same thread must go on to update the other layer.
        const ssize_t length = recv(s, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (length <= 0)
            return;
        layer.HandleSocketReceiveFromConnectedPlayer(buffer, (unsigned)length, from, plugins, 1492, s,
                                                     nullptr, 0, RakNet::GetTimeUS());
    }
}

void BM_ReliabilityLayerLoopback(benchmark::State& state)
{
    LoopbackPair pair;
    DataStructures::List<RakNet::PluginInterface2*> plugins;
    std::vector<char> message(kMessageBytes, 'r');
    for (auto _ : state)
    {
        // Fresh layers for each iteration carry over no queued or unacknowledged messages, while
        // the sockets are shared by all iterations. Construction and Reset fall inside the
        // measured time.
        RakNet::ReliabilityLayer sender;
        RakNet::ReliabilityLayer receiver;
        sender.Reset(true, 1492);
        receiver.Reset(true, 1492);
        const RakNet::TimeUS start = RakNet::GetTimeUS();
        // Send takes its length in bits, so 1024 bytes go in as 8192. It is given no socket: all
        // 10,000 messages are handed over before the first Update, which has one.
        for (int i = 0; i < kMessages; ++i)
            sender.Send(message.data(), kMessageBytes * 8, HIGH_PRIORITY, RELIABLE_ORDERED, 0, true, 1492,
                        start, 0);
        int received = 0;
        // The limit is 20 s in microseconds. A run that reaches it ends with fewer messages
        // received and is still timed.
        while (received < kMessages && RakNet::GetTimeUS() - start < 20000000)
        {
            const RakNet::TimeUS now = RakNet::GetTimeUS();
            // The order lets one pass carry data from a to b and the receiver's replies back to a,
            // so the sender's next Update already knows of them.
            sender.Update(pair.a, pair.addressB, 1492, now, 0, plugins, nullptr, 0);
            Drain(pair.b, receiver, pair.addressA, plugins);
            receiver.Update(pair.b, pair.addressA, 1492, now, 0, plugins, nullptr, 0);
            Drain(pair.a, sender, pair.addressB, plugins);
            unsigned char* data = nullptr;
            // A result of 0 means nothing more is ready. Otherwise the buffer belongs to the
            // caller, who frees it here.
            while (receiver.Receive(&data) != 0)
            {
                rakFree_Ex(data, __FILE__, __LINE__);
                ++received;
            }
        }
        benchmark::DoNotOptimize(received);
    }
}

void BM_PlainUDPLoopback(benchmark::State& state)
{
    LoopbackPair pair;
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    // The address holds its port in host order, hence htons.
    target.sin_port = htons(pair.addressB.port);
    target.sin_addr.s_addr = inet_addr("127.0.0.1");
    std::vector<char> message(kMessageBytes, 'r');
    char buffer[SocketLayer::kMaxDatagramBytes];
    ssize_t bytes = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
        {
            sendto(pair.a, message.data(), kMessageBytes, 0, (const sockaddr*)&target, sizeof(target));
            // Blocking until the datagram arrives keeps at most one in flight.
            bytes = recv(pair.b, buffer, sizeof(buffer), 0);
        }
        benchmark::DoNotOptimize(bytes);
    }
}
} // namespace

BENCHMARK(BM_ReliabilityLayerLoopback)
    ->Name("ReliabilityLayerLoopback/OrvexReliabilityLayer")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUDPLoopback)->Name("ReliabilityLayerLoopback/PlainUDP")->Unit(benchmark::kMillisecond);
