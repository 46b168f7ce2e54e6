// The NAT type detection client against a detection-server double on 127.0.0.1 that speaks only
// the client's messages, and the names and reachability table of the results.
#include "RakNet/Sources/NatTypeDetectionClient.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/RakString.h"
#include "Tests/RakNet/Sources/PeerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace RakNet;
using namespace PeerTest;

namespace
{
TEST(NatTypeDetectionCommonTests, NamesAndReachability)
{
    const struct
    {
        int type;
        const char* name;
        const char* friendly;
    } names[] = {{0, "None", "Open"},
                 {1, "Full cone", "Relaxed"},
                 {2, "Address restricted", "Relaxed"},
                 {3, "Port restricted", "Moderate"},
                 {4, "Symmetric", "Strict"},
                 {5, "Error, unknown enum in NATTypeDetectionResult", "Error, unknown enum in NATTypeDetectionResult"}};
    for (const auto& n : names)
    {
        EXPECT_STREQ(n.name, NATTypeDetectionResultToString((NATTypeDetectionResult)n.type));
        EXPECT_STREQ(n.friendly, NATTypeDetectionResultToStringFriendly((NATTypeDetectionResult)n.type));
    }
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
        {
            const bool blocked = (x == 3 && y == 4) || (x == 4 && y >= 3);
            EXPECT_EQ(!blocked, CanConnect((NATTypeDetectionResult)x, (NATTypeDetectionResult)y)) << x << " " << y;
        }
}

class NatTypeDetectionTests : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        server.SetMaximumIncomingConnections(4);
        ASSERT_TRUE(Start(server, 4));
        ASSERT_TRUE(Start(client, 4));
        client.AttachPlugin(&detection);
        ASSERT_TRUE(Connect(client, server));
        serverAddress = SystemAddress("127.0.0.1", PortOf(server));
        clientAddress = SystemAddress("127.0.0.1", PortOf(client));
    }
    void TearDown() override
    {
        client.Shutdown(0);
        server.Shutdown(0);
    }
    // The next detection request the server got: true for a start (its port in port), false for
    // a stop; absent when none came.
    bool NextRequest(bool& start, unsigned short& port, unsigned ms = 1000)
    {
        for (Time end = GetTime() + ms; GetTime() < end;)
        {
            client.Receive();
            if (Packet* p = server.Receive())
            {
                const bool request = p->data[0] == ID_NAT_TYPE_DETECTION_REQUEST;
                if (request)
                {
                    BitStream in(p->data, p->length, false);
                    in.IgnoreBytes(1);
                    in.Read(start);
                    if (start)
                        in.Read(port);
                }
                server.DeallocatePacket(p);
                if (request)
                    return true;
            }
            RakSleep(1);
        }
        return false;
    }
    // Pumps the client until its user gets a result; -1 when none came.
    int Result(unsigned ms = 1000)
    {
        for (Time end = GetTime() + ms; GetTime() < end;)
        {
            if (Packet* p = client.Receive())
            {
                const int result = p->data[0] == ID_NAT_TYPE_DETECTION_RESULT && p->length == 2 ? p->data[1] : -1;
                const SystemAddress from = p->senderAddress;
                client.DeallocatePacket(p);
                if (result >= 0)
                {
                    EXPECT_EQ(serverAddress, from);
                    return result;
                }
                continue;
            }
            RakSleep(1);
        }
        return -1;
    }
    void StartDetection()
    {
        detection.DetectNATType(serverAddress);
        bool start = false;
        unsigned short port = 0;
        ASSERT_TRUE(NextRequest(start, port));
        ASSERT_TRUE(start);
        ASSERT_NE(0, port);
        EXPECT_EQ(detection.GetProbePort(), port);
    }

    RakPeer server, client;
    NatTypeDetectionClient detection;
    SystemAddress serverAddress, clientAddress;
};

TEST_F(NatTypeDetectionTests, AnOpenProbeCompletesWithNoneAndStopsTheServer)
{
    StartDetection();
    // A second start while one runs sends nothing.
    detection.DetectNATType(serverAddress);
    bool start = true;
    unsigned short port = 0;
    EXPECT_FALSE(NextRequest(start, port, 200));
    RawSocket prober;
    prober.SendTo(detection.GetProbePort(), {0, 0});
    EXPECT_EQ(-1, Result(200));
    prober.SendTo(detection.GetProbePort(), {0});
    EXPECT_EQ(0, Result());
    ASSERT_TRUE(NextRequest(start, port));
    EXPECT_FALSE(start);
    EXPECT_FALSE(detection.IsInProgress());
    EXPECT_EQ(-1, detection.GetProbeSocket());
}

TEST_F(NatTypeDetectionTests, RestrictedResultsReachTheUserWithoutAStop)
{
    for (int type : {3, 4})
    {
        StartDetection();
        BitStream result;
        result.Write((unsigned char)ID_NAT_TYPE_DETECTION_RESULT);
        result.Write((unsigned char)type);
        server.Send(&result, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAddress, false);
        EXPECT_EQ(type, Result());
        bool start = true;
        unsigned short port = 0;
        EXPECT_FALSE(NextRequest(start, port, 200)) << type;
    }
    // The out-of-band result, from the server's socket.
    StartDetection();
    const unsigned char payload[2] = {2, 1};
    server.SendOutOfBand("127.0.0.1", PortOf(client), ID_OUT_OF_BAND_INTERNAL, (const char*)payload, 2);
    EXPECT_EQ(1, Result());
}

TEST_F(NatTypeDetectionTests, ThePortRestrictionProbeIsAnsweredWithThePeersGuid)
{
    StartDetection();
    RawSocket prober;
    BitStream probe;
    probe.Write((unsigned char)ID_NAT_TYPE_DETECTION_REQUEST);
    RakString::Serialize("127.0.0.1", &probe);
    probe.Write(prober.port);
    server.Send(&probe, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAddress, false);
    std::vector<unsigned char> answer;
    for (Time end = GetTime() + 1000; answer.empty() && GetTime() < end;)
    {
        client.Receive();
        prober.SetTimeout(10);
        answer = prober.Receive();
    }
    ASSERT_EQ(9u, answer.size());
    EXPECT_EQ(3, answer[0]);
    BitStream in(answer.data() + 1, 8, false);
    RakNetGUID guid;
    ASSERT_TRUE(in.Read(guid));
    EXPECT_EQ(client.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), guid);
}

// Only the server asked may probe or decide: another connected peer could otherwise end the
// detection or make this peer send datagrams where it likes.
TEST_F(NatTypeDetectionTests, ProbesAndResultsFromAnotherPeerAreIgnored)
{
    RakPeer other;
    other.SetMaximumIncomingConnections(1);
    ASSERT_TRUE(Start(other, 2));
    ASSERT_TRUE(Connect(client, other));
    StartDetection();
    RawSocket prober;
    BitStream probe;
    probe.Write((unsigned char)ID_NAT_TYPE_DETECTION_REQUEST);
    RakString::Serialize("127.0.0.1", &probe);
    probe.Write(prober.port);
    other.Send(&probe, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAddress, false);
    BitStream result;
    result.Write((unsigned char)ID_NAT_TYPE_DETECTION_RESULT);
    result.Write((unsigned char)0);
    other.Send(&result, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAddress, false);
    const unsigned char payload[2] = {2, 0};
    other.SendOutOfBand("127.0.0.1", PortOf(client), ID_OUT_OF_BAND_INTERNAL, (const char*)payload, 2);
    EXPECT_EQ(-1, Result(300));
    prober.SetTimeout(50);
    EXPECT_TRUE(prober.Receive().empty());
    EXPECT_TRUE(detection.IsInProgress());
    other.Shutdown(0);
}

TEST_F(NatTypeDetectionTests, LosingTheServerEndsTheDetectionAndFreesTheProbeSocket)
{
    StartDetection();
    ASSERT_NE(-1, detection.GetProbeSocket());
    client.CloseConnection(serverAddress, true);
    for (Time end = GetTime() + 1000; detection.IsInProgress() && GetTime() < end;)
    {
        if (Packet* p = client.Receive())
            client.DeallocatePacket(p);
        RakSleep(1);
    }
    EXPECT_FALSE(detection.IsInProgress());
    EXPECT_EQ(-1, detection.GetProbeSocket());
    EXPECT_EQ(-1, Result(100));
}
} // namespace
