// Two started peers on the loopback: 10,000 reliable-ordered 1 KiB messages from one to the other,
// beside the same datagrams through plain blocking sends and receives; 10,000 calls of a remote
// procedure by its announced index, beside the same bytes sent and dispatched by hand; 10,000
// reliable-ordered messages a second offered for 5 s through a relay that loses one datagram in
// ten, beside the same offer as plain datagrams through the same relay and beside a small sender
// and receiver that keep only the resend rule (512 slots, a fixed second) through it.
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/RakPeer.h"
#include "RakNet/Sources/RakSleep.h"
#include "RakNet/Sources/SocketLayer.h"
#include "Tests/RakNet/Sources/LossyRelay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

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

// A client connected to a server, or the reason it is not.
struct ConnectedPair
{
    ConnectedPair()
    {
        RakNet::SocketDescriptor sd(0, "127.0.0.1");
        server.SetMaximumIncomingConnections(1);
        if (!server.Startup(2, 0, &sd, 1) || !client.Startup(2, 0, &sd, 1))
        {
            error = "start-up failed";
            return;
        }
        GrowReceiveBuffer(server.GetSocketDescriptor(0));
        GrowReceiveBuffer(client.GetSocketDescriptor(0));
        to = RakNet::SystemAddress("127.0.0.1", server.GetInternalID().port);
        client.Connect("127.0.0.1", to.port, nullptr, 0);
        RakNet::Packet* accepted = WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED);
        RakNet::Packet* incoming = WaitFor(server, ID_NEW_INCOMING_CONNECTION);
        if (accepted == nullptr || incoming == nullptr)
            error = "no connection";
        client.DeallocatePacket(accepted);
        server.DeallocatePacket(incoming);
    }
    ~ConnectedPair()
    {
        client.Shutdown(0);
        server.Shutdown(0);
    }
    RakNet::RakPeer server, client;
    RakNet::SystemAddress to;
    const char* error = nullptr;
};

void BM_PeerReliableOrdered(benchmark::State& state)
{
    ConnectedPair pair;
    if (pair.error != nullptr)
    {
        state.SkipWithError(pair.error);
        return;
    }
    RakNet::RakPeer& server = pair.server;
    RakNet::RakPeer& client = pair.client;
    const RakNet::SystemAddress to = pair.to;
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
}

const int kCalls = 10000;
const int kArgumentBytes = 32;
int g_Handled = 0;

// What both forms run for each call: a look at the arguments.
void Handle(const unsigned char* arguments)
{
    g_Handled += arguments[0] != 0xFF;
}

void HandleCall(RakNet::RPCParameters* p)
{
    Handle(p->data);
}

void BM_RPCByIndex(benchmark::State& state)
{
    ConnectedPair pair;
    if (pair.error != nullptr)
    {
        state.SkipWithError(pair.error);
        return;
    }
    pair.server.RegisterAsRemoteProcedureCall("Handle", HandleCall);
    std::vector<char> arguments(kArgumentBytes, 'a');
    const auto call = [&]
    {
        pair.client.RPC("Handle", arguments.data(), kArgumentBytes * 8, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                        pair.to, false, nullptr, RakNet::UNASSIGNED_NETWORK_ID, nullptr);
    };
    // The first call carries the name; the answer with its index comes back before the runs.
    g_Handled = 0;
    call();
    for (RakNet::Time end = RakNet::GetTime() + 5000; g_Handled == 0 && RakNet::GetTime() < end;)
        if (RakNet::Packet* p = pair.server.Receive())
            pair.server.DeallocatePacket(p);
    RakSleep(100);
    for (auto _ : state)
    {
        g_Handled = 0;
        for (int i = 0; i < kCalls; ++i)
            call();
        for (RakNet::Time end = RakNet::GetTime() + 20000; g_Handled < kCalls && RakNet::GetTime() < end;)
            if (RakNet::Packet* p = pair.server.Receive())
                pair.server.DeallocatePacket(p);
        benchmark::DoNotOptimize(g_Handled);
    }
}

void BM_RPCByIndexSend(benchmark::State& state)
{
    ConnectedPair pair;
    if (pair.error != nullptr)
    {
        state.SkipWithError(pair.error);
        return;
    }
    std::vector<char> message(1 + kArgumentBytes, 'a');
    message[0] = (char)(ID_USER_PACKET_ENUM + 1);
    for (auto _ : state)
    {
        g_Handled = 0;
        for (int i = 0; i < kCalls; ++i)
            pair.client.Send(message.data(), (int)message.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.to,
                             false);
        for (RakNet::Time end = RakNet::GetTime() + 20000; g_Handled < kCalls && RakNet::GetTime() < end;)
            if (RakNet::Packet* p = pair.server.Receive())
            {
                if (p->data[0] == ID_USER_PACKET_ENUM + 1 && p->length == message.size())
                    Handle(p->data + 1);
                pair.server.DeallocatePacket(p);
            }
        benchmark::DoNotOptimize(g_Handled);
    }
}

const int kLossyRate = 10000;
const int kLossySeconds = 5;
const int kLossyMessageBytes = 100;
const int kLossyMessages = kLossyRate * kLossySeconds;
// How long a run may take before it counts what arrived: four times the offer.
const auto kLossyLimit = std::chrono::seconds(4 * kLossySeconds);

// Offers ten messages each millisecond for the run's seconds through send(), draining what the
// receiver gives through receive() (which answers the messages it took) meanwhile and after; the
// time is until every message arrived or the limit passed (for a sender that resends nothing,
// until a moment after the offer). Counters: the share delivered within the offer's seconds, by
// the end, and the rate of the first.
template <class Send, class Receive>
void OfferThroughRelay(benchmark::State& state, bool resends, Send send, Receive receive)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto limit =
        resends ? kLossyLimit : std::chrono::seconds(kLossySeconds) + std::chrono::milliseconds(20);
    int offered = 0, delivered = 0, deliveredInOffer = 0;
    while (delivered < kLossyMessages && Clock::now() - start < limit)
    {
        const auto elapsed = Clock::now() - start;
        const int due = std::min(
            kLossyMessages, (int)(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() *
                                  kLossyRate / 1000000));
        for (; offered < due; ++offered)
            send(offered);
        const int got = receive();
        delivered += got;
        if (elapsed < std::chrono::seconds(kLossySeconds))
            deliveredInOffer += got;
        if (got == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["DeliveredInOffer"] = (double)deliveredInOffer / kLossyMessages;
    state.counters["Delivered"] = (double)delivered / kLossyMessages;
    state.counters["RatePerSecond"] = (double)deliveredInOffer / kLossySeconds;
    // The rate as a figure that falls as it improves, so that a subject's over its peer's is a goal
    // to stay under: the offer's microseconds per message delivered within it.
    state.counters["MicrosecondsPerMessage"] = kLossySeconds * 1e6 / (double)std::max(deliveredInOffer, 1);
}

// The peer through the relay; with acknowledgementsLost false only what the sender sends is lost.
void PeerThroughLossyRelay(benchmark::State& state, bool acknowledgementsLost)
{
    for (auto _ : state)
    {
        RakNet::RakPeer server, client;
        RakNet::SocketDescriptor sd(0, "127.0.0.1");
        server.SetMaximumIncomingConnections(1);
        if (!server.Startup(2, 0, &sd, 1) || !client.Startup(2, 0, &sd, 1))
        {
            state.SkipWithError("start-up failed");
            return;
        }
        TransportTest::LossyRelay relay(acknowledgementsLost, 40);
        relay.Start(RakNet::SystemAddress("127.0.0.1", client.GetInternalID().port),
                    RakNet::SystemAddress("127.0.0.1", server.GetInternalID().port));
        client.Connect("127.0.0.1", relay.PortFacingA(), nullptr, 0, 0, 12, 100);
        RakNet::Packet* accepted = WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED);
        if (accepted == nullptr)
        {
            state.SkipWithError("no connection through the relay");
            return;
        }
        const RakNet::SystemAddress to = accepted->senderAddress;
        client.DeallocatePacket(accepted);
        std::vector<char> message(kLossyMessageBytes, 'l');
        message[0] = (char)ID_USER_PACKET_ENUM;
        OfferThroughRelay(
            state, true,
            [&](int) {
                client.Send(message.data(), kLossyMessageBytes, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to,
                            false);
            },
            [&]
            {
                int got = 0;
                while (RakNet::Packet* p = server.Receive())
                {
                    got += p->data[0] == ID_USER_PACKET_ENUM && p->length == (unsigned)kLossyMessageBytes;
                    server.DeallocatePacket(p);
                }
                return got;
            });
        client.Shutdown(0);
        server.Shutdown(0);
    }
}

void BM_PeerLossy10k(benchmark::State& state)
{
    PeerThroughLossyRelay(state, true);
}

void BM_PeerLossy10kAcknowledgementsWhole(benchmark::State& state)
{
    PeerThroughLossyRelay(state, false);
}

// The same offer as one plain datagram a message through the same relay, nothing resent: its time
// is the offer's own, and what it delivers is what the relay lets through.
void BM_PlainUDPThroughLossyRelay(benchmark::State& state)
{
    for (auto _ : state)
    {
        const int a = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
        const int b = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
        GrowReceiveBuffer(b);
        TransportTest::LossyRelay relay(true, 40);
        relay.Start(RakNet::SystemAddress("127.0.0.1", SocketLayer::GetLocalPort(a)),
                    RakNet::SystemAddress("127.0.0.1", SocketLayer::GetLocalPort(b)));
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(relay.PortFacingA());
        target.sin_addr.s_addr = inet_addr("127.0.0.1");
        std::vector<char> message(kLossyMessageBytes, 'l');
        char buffer[SocketLayer::kMaxDatagramBytes];
        OfferThroughRelay(
            state, false,
            [&](int)
            { sendto(a, message.data(), kLossyMessageBytes, 0, (const sockaddr*)&target, sizeof(target)); },
            [&]
            {
                int got = 0;
                while (recv(b, buffer, sizeof(buffer), MSG_DONTWAIT) == kLossyMessageBytes)
                    ++got;
                return got;
            });
        close(a);
        close(b);
    }
}

// The resend rule alone, as a sender and a receiver of a few lines each on plain sockets: what that
// rule lets through the relay with both directions lossy, nothing of the transport's own code. The
// sender keeps each message awaiting acknowledgement in slot number & 511 and sends a new one only
// while its slot is free; it resends a message a second after its last sending, or at its next pass
// once the receiver reports the datagram that carried it missing. The receiver acknowledges every
// datagram it gets (those of repeats too), reports the datagram numbers it skipped, and delivers in
// order. There is no congestion window and no update period: a pass runs whenever the offer's loop
// comes round. How many datagrams one acknowledgement covers changes how often a loss holds slots
// for a second, and a peer's update covers what arrived since its last one: the floor answers each
// datagram on its own (an update at once on every datagram); the batched form answers all that a
// pass found in one acknowledgement (fewer acknowledgements to lose, more slots held by each).
namespace ResendSlotModel
{
const int kSlots = 512;
const int64_t kResendMicroseconds = 1000000;
// The peer's datagrams: 1464 bytes of payload with room for a 17-byte header, and a 100-byte message
// under a reliable-ordered header of 10 bytes, 13 to a datagram.
const int kMessageHeaderBytes = 10;
const int kMessagesPerDatagram = 13;
const int kDatagramBytes = 1464;
enum Kind : unsigned char
{
    kData = 1,
    kAcknowledgement = 2,
    kMissing = 3
};
// kind, 32-bit datagram number, 16-bit message count, then per message its 32-bit number in a
// header of kMessageHeaderBytes and the payload.
const int kDataHeaderBytes = 7;
// kind, 16-bit count, then that many 32-bit datagram numbers.
const int kListHeaderBytes = 3;
const int kNumbersPerList = (kDatagramBytes - kListHeaderBytes) / 4;

int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

sockaddr_in LoopbackPort(unsigned short port)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    return to;
}

class Sender
{
  public:
    Sender(int s, unsigned short relayPort)
        : socket(s)
        , relay(LoopbackPort(relayPort))
    {
    }
    void Offer() { ++offered; }
    // Takes the acknowledgements and loss reports that arrived, then sends what is due: resends
    // oldest first, then new messages while their slots are free.
    void Pass()
    {
        unsigned char in[1500];
        ssize_t length;
        int64_t now = NowMicroseconds();
        while ((length = recv(socket, in, sizeof(in), MSG_DONTWAIT)) >= kListHeaderBytes)
        {
            uint16_t count;
            memcpy(&count, in + 1, 2);
            if (kListHeaderBytes + 4 * (ssize_t)count > length)
                continue;
            for (int i = 0; i < count; ++i)
            {
                uint32_t datagram;
                memcpy(&datagram, in + kListHeaderBytes + 4 * i, 4);
                const Carried& carried = history[datagram % kSlots];
                if (carried.datagram != datagram)
                    continue;
                for (int k = 0; k < carried.count; ++k)
                {
                    Slot& slot = slots[carried.numbers[k] % kSlots];
                    if (!slot.held || slot.number != carried.numbers[k])
                        continue;
                    if (in[0] == kAcknowledgement)
                        slot.held = false;
                    else if (in[0] == kMissing)
                        slot.due = now;
                }
            }
        }
        now = NowMicroseconds();
        for (uint32_t number = next < (uint32_t)kSlots ? 0 : next - kSlots; number < next; ++number)
        {
            Slot& slot = slots[number % kSlots];
            if (slot.held && slot.number == number && slot.due <= now)
            {
                slot.due = now + kResendMicroseconds;
                Add(number);
            }
        }
        for (; next < offered && !slots[next % kSlots].held; ++next)
        {
            slots[next % kSlots] = Slot{true, next, now + kResendMicroseconds};
            Add(next);
        }
        Flush();
    }

  private:
    struct Slot
    {
        bool held = false;
        uint32_t number = 0;
        int64_t due = 0;
    };
    // The messages one datagram carried, kept for the last kSlots datagrams.
    struct Carried
    {
        uint32_t datagram = UINT32_MAX;
        int count = 0;
        uint32_t numbers[kMessagesPerDatagram];
    };
    void Add(uint32_t number)
    {
        if (pending.count == kMessagesPerDatagram)
            Flush();
        pending.numbers[pending.count++] = number;
    }
    void Flush()
    {
        if (pending.count == 0)
            return;
        pending.datagram = nextDatagram++;
        unsigned char out[kDatagramBytes];
        out[0] = kData;
        memcpy(out + 1, &pending.datagram, 4);
        const uint16_t count = (uint16_t)pending.count;
        memcpy(out + 5, &count, 2);
        unsigned char* message = out + kDataHeaderBytes;
        for (int k = 0; k < pending.count; ++k)
        {
            memset(message, 'l', kMessageHeaderBytes + kLossyMessageBytes);
            memcpy(message, &pending.numbers[k], 4);
            message += kMessageHeaderBytes + kLossyMessageBytes;
        }
        sendto(socket, out, (size_t)(message - out), 0, (const sockaddr*)&relay, sizeof(relay));
        history[pending.datagram % kSlots] = pending;
        pending.count = 0;
    }

    int socket;
    sockaddr_in relay;
    uint32_t offered = 0;
    uint32_t next = 0;
    uint32_t nextDatagram = 0;
    Slot slots[kSlots];
    Carried history[kSlots];
    Carried pending;
};

class Receiver
{
  public:
    // answerEach: every datagram is answered on its own; otherwise a pass answers all it read in
    // one acknowledgement datagram.
    Receiver(int s, unsigned short relayPort, bool answerEach)
        : socket(s)
        , relay(LoopbackPort(relayPort))
        , answerEachDatagram(answerEach)
        , received(kLossyMessages, false)
    {
    }
    // Takes every datagram that arrived, answers them, and returns how many messages it delivered.
    int Pass()
    {
        unsigned char in[1500];
        ssize_t length;
        while ((length = recv(socket, in, sizeof(in), MSG_DONTWAIT)) >= kDataHeaderBytes)
        {
            uint32_t datagram;
            uint16_t count;
            memcpy(&datagram, in + 1, 4);
            memcpy(&count, in + 5, 2);
            if (in[0] != kData ||
                kDataHeaderBytes + (ssize_t)count * (kMessageHeaderBytes + kLossyMessageBytes) > length)
                continue;
            // Datagrams skipped are reported (at most the last 1000 of a jump); a late one only
            // acknowledged.
            if (datagram >= expected)
            {
                for (uint32_t skipped = datagram - std::min<uint32_t>(datagram - expected, 1000);
                     skipped < datagram; ++skipped)
                    missing.push_back(skipped);
                expected = datagram + 1;
            }
            for (int k = 0; k < count; ++k)
            {
                uint32_t number;
                memcpy(&number, in + kDataHeaderBytes + k * (kMessageHeaderBytes + kLossyMessageBytes), 4);
                if (number < received.size())
                    received[number] = true;
            }
            acknowledgements.push_back(datagram);
            if (answerEachDatagram)
                Answer();
        }
        Answer();
        int delivered = 0;
        for (; nextDelivery < received.size() && received[nextDelivery]; ++nextDelivery)
            ++delivered;
        return delivered;
    }

  private:
    void Answer()
    {
        while (!acknowledgements.empty())
            SendList(kAcknowledgement, acknowledgements);
        if (!missing.empty())
            SendList(kMissing, missing);
    }
    // One datagram of the list's first numbers; they leave the list.
    void SendList(Kind kind, std::vector<uint32_t>& numbers)
    {
        unsigned char out[kDatagramBytes];
        const uint16_t count = (uint16_t)std::min<size_t>(numbers.size(), kNumbersPerList);
        out[0] = kind;
        memcpy(out + 1, &count, 2);
        memcpy(out + kListHeaderBytes, numbers.data(), 4 * (size_t)count);
        sendto(socket, out, kListHeaderBytes + 4 * (size_t)count, 0, (const sockaddr*)&relay, sizeof(relay));
        numbers.erase(numbers.begin(), numbers.begin() + count);
    }

    int socket;
    sockaddr_in relay;
    bool answerEachDatagram;
    uint32_t expected = 0;
    size_t nextDelivery = 0;
    std::vector<bool> received;
    std::vector<uint32_t> acknowledgements;
    std::vector<uint32_t> missing;
};
} // namespace ResendSlotModel

void ResendSlotModelThroughLossyRelay(benchmark::State& state, bool answerEachDatagram)
{
    for (auto _ : state)
    {
        const int a = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
        const int b = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
        GrowReceiveBuffer(a);
        GrowReceiveBuffer(b);
        TransportTest::LossyRelay relay(true, 40);
        relay.Start(RakNet::SystemAddress("127.0.0.1", SocketLayer::GetLocalPort(a)),
                    RakNet::SystemAddress("127.0.0.1", SocketLayer::GetLocalPort(b)));
        ResendSlotModel::Sender sender(a, relay.PortFacingA());
        ResendSlotModel::Receiver receiver(b, relay.PortFacingB(), answerEachDatagram);
        OfferThroughRelay(
            state, true, [&](int) { sender.Offer(); },
            [&]
            {
                const int got = receiver.Pass();
                sender.Pass();
                return got;
            });
        close(a);
        close(b);
    }
}

void BM_ResendSlotFloor(benchmark::State& state)
{
    ResendSlotModelThroughLossyRelay(state, true);
}

void BM_ResendSlotBatchedAcknowledgements(benchmark::State& state)
{
    ResendSlotModelThroughLossyRelay(state, false);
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
BENCHMARK(BM_PeerLossy10k)
    ->Name("PeerLossy10k/OrvexPeer")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerLossy10kAcknowledgementsWhole)
    ->Name("PeerLossy10k/OrvexPeerAcknowledgementsWhole")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUDPThroughLossyRelay)
    ->Name("PeerLossy10k/PlainUDP")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResendSlotFloor)
    ->Name("PeerLossy10k/ResendSlotFloor")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResendSlotBatchedAcknowledgements)
    ->Name("PeerLossy10k/ResendSlotBatchedAcknowledgements")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RPCByIndex)->Name("RPCByIndex/OrvexRPC")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RPCByIndexSend)->Name("RPCByIndex/Send")->Unit(benchmark::kMillisecond);
