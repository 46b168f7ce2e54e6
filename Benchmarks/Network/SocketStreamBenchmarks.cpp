// 64 MiB echoed over loopback TCP through a threaded socket stream (its reader and writer threads
// pumping 1 MiB rings), beside a plain blocking send / recv echo of the same bytes on two threads.
#include "Runtime/Network/Sockets.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Each benchmark iteration opens a fresh loopback pair, starts an echo thread for the peer, sends
// from a second thread and receives on the benchmark thread. Connecting, starting threads and
// tearing down all fall inside the timed loop. Our end has to be closed before the echo thread is
// joined, because that thread runs until its recv or send stops making progress.
const size_t kTotal = 64u << 20;
const size_t kChunk = 64u << 10;

// A connected loopback TCP pair: (ours, the echoing peer).
void LoopbackPair(int& ours, int& peer)
{
    // Port 0 lets the system pick a free port, which GetPort() then hands to Connect.
    ServerSocket server;
    server.StartListening("127.0.0.1", 0, true);
    ours = Socket::Connect("127.0.0.1", (unsigned short)server.GetPort(), 1000);
    peer = server.Accept();
    // The plain echo treats any result of zero or less as the end, so a would-block error must not
    // occur.
    Socket::SetBlocking(ours, true);
}

// The peer echoes everything back with blocking calls until the stream closes.
std::thread Echo(int peer)
{
    return std::thread([peer] {
        std::vector<char> buffer(kChunk);
        for (;;)
        {
            const ssize_t got = recv(peer, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                break;
            // send may take only part of the buffer, so the rest is offered again from done.
            for (ssize_t done = 0; done < got;)
            {
                const ssize_t put = send(peer, buffer.data() + done, (size_t)(got - done), MSG_NOSIGNAL);
                if (put <= 0)
                    return;
                done += put;
            }
        }
        close(peer);
    });
}

void BM_ThreadedSocketStreamEchoOrvex(benchmark::State& state)
{
    std::vector<char> data(kTotal, 'e'), back(kTotal);
    for (auto _ : state)
    {
        int ours = -1, peer = -1;
        LoopbackPair(ours, peer);
        std::thread echo = Echo(peer);
        {
            // The inner block destroys the stream before echo.join().
            ThreadedSocketStream stream(ours, 1u << 20, 1u << 20);
            // Sending needs its own thread: 64 MiB sent before any receive could fill the buffers
            // both ways and stall both ends.
            std::thread sender([&] { stream.SendAll(data.data(), kTotal); });
            benchmark::DoNotOptimize(stream.RecvAll(back.data(), kTotal));
            sender.join();
        }
        echo.join();
    }
}

void BM_ThreadedSocketStreamEchoPlain(benchmark::State& state)
{
    std::vector<char> data(kTotal, 'e'), back(kTotal);
    for (auto _ : state)
    {
        int ours = -1, peer = -1;
        LoopbackPair(ours, peer);
        std::thread echo = Echo(peer);
        std::thread sender([&] {
            for (size_t done = 0; done < kTotal;)
            {
                const ssize_t put = send(ours, data.data() + done, std::min(kChunk, kTotal - done), MSG_NOSIGNAL);
                if (put <= 0)
                    return;
                done += (size_t)put;
            }
        });
        for (size_t done = 0; done < kTotal;)
        {
            const ssize_t got = recv(ours, back.data() + done, kTotal - done, 0);
            if (got <= 0)
                break;
            done += (size_t)got;
        }
        sender.join();
        // Shutting down makes the peer's recv return 0, so the join below can finish.
        shutdown(ours, SHUT_RDWR);
        close(ours);
        echo.join();
    }
}
} // namespace

// Much of the work runs on other threads, so wall time is measured instead of the benchmark
// thread's CPU time.
BENCHMARK(BM_ThreadedSocketStreamEchoOrvex)->Name("ThreadedSocketStreamEcho/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreadedSocketStreamEchoPlain)->Name("ThreadedSocketStreamEcho/PlainEcho")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
