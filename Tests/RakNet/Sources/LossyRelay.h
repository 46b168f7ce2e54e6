#pragma once

#include "RakNet/Sources/RakNetTypes.h"
#include "RakNet/Sources/SocketLayer.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TransportTest
{
using RakNet::SystemAddress;

// A relay between two sockets of its own on 127.0.0.1 that drops one datagram in ten and holds every
// seventh back behind the next two, seeded; it stops on request or after its time. Dropping only
// what travels from A to B leaves B's acknowledgements whole.
class LossyRelay
{
  public:
    explicit LossyRelay(bool dropTowardAToo = true, int seconds = 20)
        : dropTowardA(dropTowardAToo)
        , lifetime(seconds)
        , facingA(SocketLayer::CreateBoundSocket(0, true, "127.0.0.1"))
        , facingB(SocketLayer::CreateBoundSocket(0, true, "127.0.0.1"))
    {
    }
    ~LossyRelay()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        close(facingA);
        close(facingB);
    }
    void Start(const SystemAddress& a, const SystemAddress& b)
    {
        endA = a;
        endB = b;
        thread = std::thread([this] { Run(); });
    }
    unsigned short PortFacingA() const { return SocketLayer::GetLocalPort(facingA); }
    unsigned short PortFacingB() const { return SocketLayer::GetLocalPort(facingB); }
    std::atomic<bool> stop{false};

  private:
    void Forward(int from, int to, const SystemAddress& target, std::vector<std::vector<char>>& held,
                 unsigned& count, bool drop)
    {
        char buffer[1500];
        const ssize_t length = recv(from, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (length <= 0)
            return;
        ++count;
        if (random() % 10 == 0 && drop)
            return;
        std::vector<char> datagram(buffer, buffer + length);
        if (count % 7 == 0)
        {
            held.push_back(datagram);
            return;
        }
        SocketLayer::Instance()->SendTo(to, datagram.data(), (int)datagram.size(), target.binaryAddress,
                                        target.port, 0);
        if (!held.empty() && count % 7 == 2)
        {
            for (std::vector<char>& late : held)
                SocketLayer::Instance()->SendTo(to, late.data(), (int)late.size(), target.binaryAddress,
                                                target.port, 0);
            held.clear();
        }
    }
    void Run()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
        std::vector<std::vector<char>> heldForB, heldForA;
        unsigned countToB = 0, countToA = 0;
        while (!stop && std::chrono::steady_clock::now() < deadline)
        {
            pollfd fds[2] = {{facingA, POLLIN, 0}, {facingB, POLLIN, 0}};
            if (poll(fds, 2, 5) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                Forward(facingA, facingB, endB, heldForB, countToB, true);
            if (fds[1].revents & POLLIN)
                Forward(facingB, facingA, endA, heldForA, countToA, dropTowardA);
        }
    }

    const bool dropTowardA;
    const int lifetime;
    int facingA;
    int facingB;
    SystemAddress endA;
    SystemAddress endB;
    std::mt19937 random{11};
    std::thread thread;
};
} // namespace TransportTest
