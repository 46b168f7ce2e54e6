// The punch-through client between peers on 127.0.0.1, started by a facilitator double that speaks
// only the client's messages; a raw socket stands for a peer that never answers.
#include "RakNet/Sources/NatPunchthroughClient.h"

#include "RakNet/Sources/BitStream.h"
#include "Tests/RakNet/Sources/PeerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RakNet;
using namespace PeerTest;

namespace
{
struct NatDebugRecorder : NatPunchthroughDebugInterface
{
    void OnClientMessage(const char* msg) override { lines.push_back(msg); }
    bool Saw(const std::string& start) const
    {
        for (const std::string& line : lines)
            if (line.compare(0, start.size(), start) == 0)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

// What the facilitator sends to start an attempt.
void SendConnectAtTime(RakPeer& facilitator, SystemAddress to, uint16_t session, SystemAddress target,
                       SystemAddress internal, RakNetGUID targetGuid, bool weAreSender, Time when)
{
    BitStream out;
    out.Write((unsigned char)ID_TIMESTAMP);
    out.Write((unsigned long long)when);
    out.Write((unsigned char)ID_NAT_CONNECT_AT_TIME);
    out.Write(session);
    out.Write(target);
    for (int i = 0; i < NatPunchthroughClient::kMaxInternalIds; ++i)
        out.Write(internal);
    out.Write(targetGuid);
    out.Write(weAreSender);
    facilitator.Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
}

// Receives on each peer for a while (the clients work in Receive) and keeps the first bytes and
// second bytes of what reached the users.
struct NatSeen
{
    std::vector<unsigned char> ids;
    std::vector<unsigned char> flags;
    std::vector<SystemAddress> from;
    bool Has(unsigned char id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
};
void PumpNat(std::vector<RakPeer*> peers, std::vector<NatSeen*> seen, unsigned ms, unsigned char until = 0)
{
    for (Time end = GetTime() + ms; GetTime() < end;)
    {
        bool any = false;
        for (size_t i = 0; i < peers.size(); ++i)
            while (Packet* p = peers[i]->Receive())
            {
                any = true;
                if (p->length > 0)
                {
                    seen[i]->ids.push_back(p->data[0]);
                    seen[i]->flags.push_back(p->length > 1 ? p->data[1] : 0);
                    seen[i]->from.push_back(p->senderAddress);
                }
                peers[i]->DeallocatePacket(p);
            }
        if (until != 0 && seen[0]->Has(until))
            return;
        if (!any)
            RakSleep(1);
    }
}

// The kernel's receive times (ms) of the datagrams waiting on a socket with SO_TIMESTAMP set.
std::vector<double> QueuedReceiveTimes(int fd)
{
    std::vector<double> times;
    for (;;)
    {
        char data[2048];
        char control[CMSG_SPACE(sizeof(timeval))];
        iovec piece{data, sizeof(data)};
        msghdr message{};
        message.msg_iov = &piece;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        if (recvmsg(fd, &message, MSG_DONTWAIT) < 0)
            return times;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP)
            {
                timeval at;
                memcpy(&at, CMSG_DATA(c), sizeof(at));
                times.push_back(at.tv_sec * 1000.0 + at.tv_usec / 1000.0);
            }
    }
}

class NatPunchthroughTests : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        facilitator.SetMaximumIncomingConnections(4);
        ASSERT_TRUE(Start(facilitator, 4));
        ASSERT_TRUE(Start(a, 4));
        ASSERT_TRUE(Start(b, 4));
        a.AttachPlugin(&clientA);
        b.AttachPlugin(&clientB);
        clientA.SetDebugInterface(&debugA);
        ASSERT_TRUE(Connect(a, facilitator));
        ASSERT_TRUE(Connect(b, facilitator));
        facilitatorAddress = SystemAddress("127.0.0.1", PortOf(facilitator));
        aAddress = SystemAddress("127.0.0.1", PortOf(a));
        bAddress = SystemAddress("127.0.0.1", PortOf(b));
    }
    void TearDown() override
    {
        a.Shutdown(0);
        b.Shutdown(0);
        facilitator.Shutdown(0);
    }
    // The request the facilitator got, and the GUID it names.
    bool ReceiveRequest(RakNetGUID& named)
    {
        Packet* p = WaitFor(facilitator, ID_NAT_PUNCHTHROUGH_REQUEST, 2000);
        if (p == nullptr)
            return false;
        BitStream in(p->data, p->length, false);
        in.IgnoreBytes(1);
        const bool read = in.Read(named);
        facilitator.DeallocatePacket(p);
        return read;
    }

    RakPeer facilitator, a, b;
    NatPunchthroughClient clientA, clientB;
    NatDebugRecorder debugA;
    SystemAddress facilitatorAddress, aAddress, bAddress;
};

TEST_F(NatPunchthroughTests, OpenNATNeedsTheFacilitatorAndRefusesAPeerAlreadyConnected)
{
    // Not connected to this address: refused, nothing sent.
    EXPECT_FALSE(clientA.OpenNAT(b.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS),
                                 SystemAddress("127.0.0.1", 9)));
    // The facilitator itself is connected already.
    EXPECT_FALSE(clientA.OpenNAT(facilitator.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), facilitatorAddress));
    EXPECT_EQ(nullptr, WaitFor(facilitator, ID_NAT_PUNCHTHROUGH_REQUEST, 200));

    const RakNetGUID guidB = b.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS);
    ASSERT_TRUE(clientA.OpenNAT(guidB, facilitatorAddress));
    RakNetGUID named;
    ASSERT_TRUE(ReceiveRequest(named));
    EXPECT_EQ(guidB, named);
    EXPECT_TRUE(debugA.Saw("Starting ID_NAT_PUNCHTHROUGH_REQUEST to guid " + std::string(guidB.ToString()) + "."));
}

TEST_F(NatPunchthroughTests, BothSidesPunchAndEachGetsOneSuccessFromTheOthersAddress)
{
    const RakNetGUID guidA = a.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS);
    const RakNetGUID guidB = b.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS);
    ASSERT_TRUE(clientA.OpenNAT(guidB, facilitatorAddress));
    RakNetGUID named;
    ASSERT_TRUE(ReceiveRequest(named));
    // B only answers: it names the facilitator it connected to.
    clientB.SetFacilitator(facilitatorAddress);
    const Time now = GetTime();
    SendConnectAtTime(facilitator, aAddress, 7, bAddress, bAddress, guidB, true, now);
    SendConnectAtTime(facilitator, bAddress, 7, aAddress, aAddress, guidA, false, now);
    NatSeen seenA, seenB;
    PumpNat({&a, &b}, {&seenA, &seenB}, 3000, ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    PumpNat({&a, &b}, {&seenA, &seenB}, 300);
    ASSERT_EQ(1, std::count(seenA.ids.begin(), seenA.ids.end(), (unsigned char)ID_NAT_PUNCHTHROUGH_SUCCEEDED));
    const size_t at = std::find(seenA.ids.begin(), seenA.ids.end(), (unsigned char)ID_NAT_PUNCHTHROUGH_SUCCEEDED) -
                      seenA.ids.begin();
    EXPECT_EQ(1, seenA.flags[at]);
    EXPECT_EQ(bAddress, seenA.from[at]);
    EXPECT_FALSE(seenA.Has(ID_NAT_PUNCHTHROUGH_FAILED));
    EXPECT_EQ(0u, clientA.GetAttempt().nextActionTime);
    // Each side tells the facilitator it is ready for the next attempt.
    NatSeen seenF;
    PumpNat({&facilitator}, {&seenF}, 300);
    EXPECT_TRUE(seenF.Has(ID_NAT_CLIENT_READY));
    EXPECT_TRUE(debugA.Saw("Punchthrough to guid " + std::string(guidB.ToString()) + ", system address " +
                           bAddress.ToString(true) + " succeeded on 1st attempt."));
}

TEST_F(NatPunchthroughTests, AnUnansweredAttemptRunsItsScheduleThenFailsOnce)
{
    RawSocket silent;
    const SystemAddress target("127.0.0.1", silent.port);
    // The port after the target's, where the last eight go; a port someone else holds skips them.
    const int next = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in nextAddress{};
    nextAddress.sin_family = AF_INET;
    nextAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    nextAddress.sin_port = htons((unsigned short)(silent.port + 1));
    const bool nextBound = bind(next, (sockaddr*)&nextAddress, sizeof(nextAddress)) == 0;
    const int on = 1;
    setsockopt(silent.fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof(on));
    setsockopt(next, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof(on));
    const RakNetGUID guidB = b.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS);
    ASSERT_TRUE(clientA.OpenNAT(guidB, facilitatorAddress));
    RakNetGUID named;
    ASSERT_TRUE(ReceiveRequest(named));
    SendConnectAtTime(facilitator, aAddress, 9, target, target, guidB, true, GetTime());
    NatSeen seenA;
    PumpNat({&a}, {&seenA}, 4000, ID_NAT_PUNCHTHROUGH_FAILED);
    ASSERT_TRUE(seenA.Has(ID_NAT_PUNCHTHROUGH_FAILED));
    PumpNat({&a}, {&seenA}, 200);
    EXPECT_EQ(1, std::count(seenA.ids.begin(), seenA.ids.end(), (unsigned char)ID_NAT_PUNCHTHROUGH_FAILED));
    // Five internal addresses twice, 15 ms apart, then eight to the reported port from about 165 ms
    // and eight to the port after it from about 615 ms after the start (here measured from the first
    // datagram). Only lower bounds: a loaded machine delays, never hastens.
    const std::vector<double> times = QueuedReceiveTimes(silent.fd);
    ASSERT_EQ(18u, times.size());
    EXPECT_GE(times[9] - times[0], 100);
    EXPECT_GE(times[10] - times[0], 135);
    if (nextBound)
    {
        const std::vector<double> later = QueuedReceiveTimes(next);
        ASSERT_EQ(8u, later.size());
        EXPECT_GE(later[0] - times[0], 580);
        EXPECT_GT(later[0], times[17]);
    }
    close(next);
    NatSeen seenF;
    PumpNat({&facilitator}, {&seenF}, 300);
    EXPECT_EQ(1, std::count(seenF.ids.begin(), seenF.ids.end(), (unsigned char)ID_NAT_CLIENT_READY));
    EXPECT_TRUE(debugA.Saw("Failed punchthrough once. Returning failure to guid "));
}

TEST_F(NatPunchthroughTests, AUnidirectionalDatagramMovesToTheFixedPortPhase)
{
    RawSocket other;
    const SystemAddress target("127.0.0.1", other.port);
    const RakNetGUID guidB = b.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS);
    ASSERT_TRUE(clientA.OpenNAT(guidB, facilitatorAddress));
    RakNetGUID named;
    ASSERT_TRUE(ReceiveRequest(named));
    SendConnectAtTime(facilitator, aAddress, 11, target, target, guidB, true, GetTime() + 10000);
    NatSeen seenA;
    PumpNat({&a}, {&seenA}, 200);
    ASSERT_NE(0u, clientA.GetAttempt().nextActionTime);
    // B's unidirectional datagram of session 11: the client answers it at once.
    BitStream payload;
    payload.Write((unsigned char)0);
    payload.Write((uint16_t)11);
    b.SendOutOfBand("127.0.0.1", PortOf(a), ID_OUT_OF_BAND_INTERNAL, (const char*)payload.GetData(),
                    payload.GetNumberOfBytesUsed());
    for (Time end = GetTime() + 2000;
         clientA.GetAttempt().testMode != NatPunchthroughClient::SendPing::PUNCHING_FIXED_PORT && GetTime() < end;)
        PumpNat({&a}, {&seenA}, 10);
    EXPECT_EQ(NatPunchthroughClient::SendPing::PUNCHING_FIXED_PORT, clientA.GetAttempt().testMode);
    EXPECT_EQ(16, clientA.GetAttempt().punchingFixedPortAttempts);
    EXPECT_EQ(bAddress, clientA.GetAttempt().targetAddress);
}

// A start, a port query or a failure notice from a connected peer that is not the facilitator is
// dropped (it would make the client send to addresses of its choosing, or end its attempt), as is a
// start cut short.
TEST_F(NatPunchthroughTests, StartsFromAnyoneButTheFacilitatorOrCutShortAreIgnored)
{
    RakPeer attacker;
    attacker.SetMaximumIncomingConnections(1);
    ASSERT_TRUE(Start(attacker, 2));
    ASSERT_TRUE(Connect(a, attacker));
    const RakNetGUID guidB = b.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS);
    ASSERT_TRUE(clientA.OpenNAT(guidB, facilitatorAddress));
    RakNetGUID named;
    ASSERT_TRUE(ReceiveRequest(named));
    SendConnectAtTime(attacker, aAddress, 3, bAddress, bAddress, guidB, true, GetTime());
    BitStream query;
    query.Write((unsigned char)ID_NAT_GET_MOST_RECENT_PORT);
    query.Write((uint16_t)3);
    attacker.Send(&query, HIGH_PRIORITY, RELIABLE_ORDERED, 0, aAddress, false);
    BitStream notice;
    notice.Write((unsigned char)ID_NAT_TARGET_NOT_CONNECTED);
    notice.Write(guidB);
    attacker.Send(&notice, HIGH_PRIORITY, RELIABLE_ORDERED, 0, aAddress, false);
    BitStream shortStart;
    shortStart.Write((unsigned char)ID_TIMESTAMP);
    shortStart.Write((unsigned long long)GetTime());
    shortStart.Write((unsigned char)ID_NAT_CONNECT_AT_TIME);
    shortStart.Write((uint16_t)4);
    facilitator.Send(&shortStart, HIGH_PRIORITY, RELIABLE_ORDERED, 0, aAddress, false);
    NatSeen seenA;
    PumpNat({&a}, {&seenA}, 300);
    EXPECT_EQ(0u, clientA.GetAttempt().nextActionTime);
    EXPECT_EQ(facilitatorAddress, clientA.GetAttempt().facilitator);
    EXPECT_EQ(nullptr, WaitFor(attacker, ID_NAT_GET_MOST_RECENT_PORT, 200));
    EXPECT_FALSE(seenA.Has(ID_NAT_TARGET_NOT_CONNECTED));
    EXPECT_FALSE(debugA.Saw("failed due to"));
    // The facilitator's own query is answered with the session and the port.
    facilitator.Send(&query, HIGH_PRIORITY, RELIABLE_ORDERED, 0, aAddress, false);
    for (Time end = GetTime() + 2000; GetTime() < end;)
    {
        a.Receive();
        if (Packet* p = facilitator.Receive())
        {
            const bool reply = p->data[0] == ID_NAT_GET_MOST_RECENT_PORT;
            EXPECT_TRUE(!reply || p->length == 5);
            facilitator.DeallocatePacket(p);
            if (reply)
                break;
        }
        RakSleep(1);
    }
    attacker.Shutdown(0);
}

TEST_F(NatPunchthroughTests, OutOfBandDatagramsOfAnotherSessionPassOnAndOtherSubIdentifiersAreTaken)
{
    const RakNetGUID guidB = b.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS);
    ASSERT_TRUE(clientA.OpenNAT(guidB, facilitatorAddress));
    RakNetGUID named;
    ASSERT_TRUE(ReceiveRequest(named));
    SendConnectAtTime(facilitator, aAddress, 5, bAddress, bAddress, guidB, true, GetTime() + 10000);
    NatSeen seenA;
    PumpNat({&a}, {&seenA}, 200);
    const struct
    {
        unsigned char sub;
        uint16_t session;
        bool reachesUser;
    } cases[] = {{0, 6, true}, {1, 6, true}, {2, 5, false}, {7, 5, false}};
    for (const auto& c : cases)
    {
        BitStream payload;
        payload.Write(c.sub);
        payload.Write(c.session);
        b.SendOutOfBand("127.0.0.1", PortOf(a), ID_OUT_OF_BAND_INTERNAL, (const char*)payload.GetData(),
                        payload.GetNumberOfBytesUsed());
        NatSeen seen;
        PumpNat({&a}, {&seen}, 150);
        EXPECT_EQ(c.reachesUser, seen.Has(ID_OUT_OF_BAND_INTERNAL)) << (int)c.sub << " " << c.session;
    }
    EXPECT_NE(NatPunchthroughClient::SendPing::PUNCHING_FIXED_PORT, clientA.GetAttempt().testMode);
}
} // namespace
