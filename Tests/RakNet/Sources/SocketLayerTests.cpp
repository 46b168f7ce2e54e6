#include "RakNet/Sources/SocketLayer.h"

#include "RakNet/Sources/PacketFileLogger.h"
#include "RakNet/Sources/PluginInterface2.h"
#include "RakNet/Sources/RakNetworkFactory.h"
#include "RakNet/Sources/RakPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace RakNet;

namespace
{
int OpenDescriptors()
{
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return -1;
    while (readdir(folder) != nullptr)
        ++count;
    closedir(folder);
    return count;
}

// A receive that gives up after a second, so that a lost datagram fails the test instead of hanging it.
void BoundReceives(int s)
{
    timeval limit = {1, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
}

const unsigned int kLoopback = inet_addr("127.0.0.1");

struct RecordingOverride : public SocketLayerOverride
{
    int OverrideSendTo(int s, const char* data, int length, SystemAddress address) override
    {
        sends.push_back(std::string(data, (size_t)length));
        lastAddress = address;
        return 42;
    }
    int OverrideRecvFrom(int, RakPeer*, char[1492], SystemAddress*, bool) override { return 0; }
    std::vector<std::string> sends;
    SystemAddress lastAddress;
};
} // namespace

TEST(SocketLayerTests, SocketsBindSendAndReceiveOnTheLoopback)
{
    const int before = OpenDescriptors();
    const int a = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    const int b = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const unsigned short portA = SocketLayer::GetLocalPort(a);
    const unsigned short portB = SocketLayer::GetLocalPort(b);
    EXPECT_NE(portA, 0);
    EXPECT_EQ(SocketLayer::GetSystemAddress(a), SystemAddress("127.0.0.1", portA));
    EXPECT_TRUE(SocketLayer::IsPortInUse(portA, "127.0.0.1"));
    EXPECT_EQ(OpenDescriptors(), before + 2);

    testing::internal::CaptureStdout();
    EXPECT_EQ(SocketLayer::CreateBoundSocket(portA, true, "127.0.0.1"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown bind() error 98.\n");
    EXPECT_EQ(OpenDescriptors(), before + 2);

    SocketLayer& layer = *SocketLayer::Instance();
    BoundReceives(b);
    const std::string message(100, 'm');
    EXPECT_EQ(layer.SendTo(a, message.data(), (int)message.size(), kLoopback, portB, 0), 0);
    char buffer[1492];
    int bytes = 0;
    SystemAddress sender;
    TimeUS when = 0;
    const TimeUS sentAt = GetTimeUS();
    SocketLayer::RecvFromBlocking(b, nullptr, 0, buffer, &bytes, &sender, &when);
    EXPECT_EQ(bytes, 100);
    EXPECT_EQ(sender, SystemAddress("127.0.0.1", portA));
    EXPECT_GE(when, sentAt);

    // A datagram longer than the transport reads is cut at 1,492 bytes.
    const std::string large(1500, 'l');
    EXPECT_EQ(layer.SendTo(a, large.data(), (int)large.size(), "127.0.0.1", portB, 0), 0);
    SocketLayer::RecvFromBlocking(b, nullptr, 0, buffer, &bytes, &sender, &when);
    EXPECT_EQ(bytes, 1492);

    // Refusals: no socket, no bytes, and the console lobby path that sends nothing.
    EXPECT_EQ(layer.SendTo(-1, message.data(), 10, kLoopback, portB, 0), -1);
    EXPECT_EQ(layer.SendTo(a, message.data(), 0, kLoopback, portB, 0), -1);
    EXPECT_EQ(layer.SendTo(a, message.data(), 10, kLoopback, portB, 7), 0);
    SocketLayer::SetNonBlocking(b);
    SocketLayer::RawRecvFromNonBlocking(b, 0, buffer, &bytes, &sender, &when);
    EXPECT_LE(bytes, 0);

    // The TTL is set for one send and put back.
    int ttl = 0;
    socklen_t length = sizeof(ttl);
    getsockopt(a, IPPROTO_IP, IP_TTL, &ttl, &length);
    EXPECT_EQ(layer.SendToTTL(a, message.data(), 10, "127.0.0.1", portB, 3), 0);
    int after = 0;
    getsockopt(a, IPPROTO_IP, IP_TTL, &after, &length);
    EXPECT_EQ(after, ttl);

    // An override takes the sends over.
    RecordingOverride recording;
    layer.SetSocketLayerOverride(&recording);
    EXPECT_EQ(layer.SendTo(a, "hey", 3, kLoopback, portB, 0), 42);
    EXPECT_EQ(layer.SendToTTL(a, "ttl", 3, "127.0.0.1", portB, 3), 42);
    layer.SetSocketLayerOverride(nullptr);
    ASSERT_EQ(recording.sends.size(), 2u);
    EXPECT_EQ(recording.sends[0], "hey");
    EXPECT_EQ(recording.lastAddress, SystemAddress("127.0.0.1", portB));
    EXPECT_EQ(layer.GetSocketLayerOverride(), nullptr);

    close(a);
    close(b);
    EXPECT_EQ(OpenDescriptors(), before);
}

// A batch arrives as the datagrams it holds, one by one and in order, whether they go out as runs of
// one length that the system cuts apart or one a message; an override still takes each on its own.
TEST(SocketLayerTests, ABatchOfDatagramsArrivesAsItsDatagramsInOrder)
{
    const int a = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    const int b = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    BoundReceives(b);
    const unsigned short portB = SocketLayer::GetLocalPort(b);
    // A run longer than one send may cut (80 of 1,400 bytes), a short run, a lone datagram, an empty
    // one that is left out and a run that ends the batch.
    std::vector<std::string> payloads;
    for (int i = 0; i < 80; ++i)
        payloads.push_back(std::string(1400, (char)i));
    for (int i = 0; i < 3; ++i)
        payloads.push_back(std::string(200, (char)(100 + i)));
    payloads.push_back(std::string(1, 'x'));
    payloads.push_back(std::string());
    for (int i = 0; i < 5; ++i)
        payloads.push_back(std::string(1051, (char)(110 + i)));
    std::vector<SocketLayer::Datagram> batch;
    for (const std::string& p : payloads)
        batch.push_back({p.data(), (int)p.size()});
    SocketLayer& layer = *SocketLayer::Instance();
    layer.SendToMany(a, batch.data(), (int)batch.size(), kLoopback, portB, 0);
    char buffer[1492];
    for (const std::string& p : payloads)
    {
        if (p.empty())
            continue;
        int bytes = 0;
        SystemAddress sender;
        TimeUS when = 0;
        SocketLayer::RecvFromBlocking(b, nullptr, 0, buffer, &bytes, &sender, &when);
        ASSERT_EQ(bytes, (int)p.size());
        EXPECT_EQ(std::string(buffer, (size_t)bytes), p);
    }
    SocketLayer::SetNonBlocking(b);
    int bytes = 0;
    SystemAddress sender;
    TimeUS when = 0;
    SocketLayer::RawRecvFromNonBlocking(b, 0, buffer, &bytes, &sender, &when);
    EXPECT_LE(bytes, 0);

    RecordingOverride recording;
    layer.SetSocketLayerOverride(&recording);
    layer.SendToMany(a, batch.data(), 3, kLoopback, portB, 0);
    layer.SetSocketLayerOverride(nullptr);
    ASSERT_EQ(recording.sends.size(), 3u);
    EXPECT_EQ(recording.sends[2], payloads[2]);
    close(a);
    close(b);
}

TEST(SocketLayerTests, HostAddressesAndTheLastSmartPointerClosesTheSocketOnce)
{
    char ipList[10][16];
    unsigned int binary[10] = {};
    testing::internal::CaptureStdout();
    SocketLayer::GetMyIP(ipList, binary);
    const std::string printed = testing::internal::GetCapturedStdout();
    bool loopback = false;
    for (int i = 0; i < 10; ++i)
        if (std::string(ipList[i]) == "127.0.0.1")
        {
            loopback = true;
            EXPECT_EQ(binary[i], kLoopback);
        }
    EXPECT_TRUE(loopback);
    EXPECT_NE(printed.find("IP address: 127.0.0.1\n"), std::string::npos);
    EXPECT_STREQ(SocketLayer::GetSubNetForSocketAndIp(-1, RakString("127.0.0.1")).C_String(), "255.0.0.0");
    EXPECT_TRUE(SocketLayer::GetSubNetForSocketAndIp(-1, RakString("0.0.0.1")).IsEmpty());

    const int fd = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    ASSERT_GE(fd, 0);
    RakNetSocket* record = OP_NEW<RakNetSocket>(__FILE__, __LINE__);
    record->handle = fd;
    {
        RakNetSmartPtr<RakNetSocket> first(record);
        RakNetSmartPtr<RakNetSocket> second = first;
        EXPECT_EQ(first.GetRefCount(), 2);
        first.SetNull();
        EXPECT_NE(fcntl(fd, F_GETFD), -1);
        RakNetSmartPtr<RakNetSocket> empty;
        RakNetSmartPtr<RakNetSocket> copyOfEmpty = empty;
        EXPECT_TRUE(copyOfEmpty.IsNull());
        EXPECT_EQ(second->handle, fd);
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

namespace
{
// The calls a peer gets from its plug-ins, recorded.
class RecordingPeer : public RakPeer
{
  public:
    uint32_t Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                  char channel, const AddressOrGUID target, bool broadcast, uint32_t receipt) override
    {
        calls.push_back("Send " + std::to_string(bitStream->GetNumberOfBitsUsed()) + " " +
                        std::to_string(priority) + " " + std::to_string(reliability) + " " +
                        std::to_string(channel) + " " + target.systemAddress.ToString(true) + " " +
                        std::to_string(broadcast) + " " + std::to_string(receipt));
        return 1;
    }
    uint32_t SendList(const char**, const int* lengths, const int count, PacketPriority, PacketReliability,
                      char, const AddressOrGUID, bool, uint32_t) override
    {
        calls.push_back("SendList " + std::to_string(count) + " " + std::to_string(lengths[0]));
        return 7;
    }
    Packet* AllocatePacket(unsigned size) override
    {
        calls.push_back("AllocatePacket " + std::to_string(size));
        return &packet;
    }
    void PushBackPacket(Packet*, bool pushAtHead) override
    {
        calls.push_back("PushBackPacket " + std::to_string(pushAtHead));
    }
    void DeallocatePacket(Packet*) override { calls.push_back("DeallocatePacket"); }
    SystemAddress GetInternalID(const SystemAddress, const int) const override
    {
        return UNASSIGNED_SYSTEM_ADDRESS;
    }
    SystemAddress GetExternalID(const SystemAddress) const override { return UNASSIGNED_SYSTEM_ADDRESS; }
    const char* GetRPCString(const char*, const BitSize_t, const SystemAddress) override { return ""; }
    std::vector<std::string> calls;
    Packet packet;
};
} // namespace

TEST(PluginInterfaceTests, UnifiedCallsDoNothingDetachedAndReachTheAttachedPeer)
{
    PluginInterface2 plugin;
    BitStream stream;
    stream.Write((unsigned char)5);
    const char* pieces[1] = {"abc"};
    const int lengths[1] = {3};
    const AddressOrGUID target(SystemAddress("1.2.3.4", 5));
    plugin.SendUnified(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 2, target, false);
    EXPECT_FALSE(plugin.SendListUnified(pieces, lengths, 1, HIGH_PRIORITY, RELIABLE, 0, target, false));
    EXPECT_EQ(plugin.AllocatePacketUnified(10), nullptr);
    plugin.PushBackPacketUnified(nullptr, true);
    plugin.DeallocPacketUnified(nullptr);
    EXPECT_EQ(plugin.OnReceive(nullptr), RR_CONTINUE_PROCESSING);

    RecordingPeer peer;
    plugin.SetRakPeerInterface(&peer);
    plugin.SendUnified(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 2, target, true);
    EXPECT_TRUE(plugin.SendListUnified(pieces, lengths, 1, HIGH_PRIORITY, RELIABLE, 0, target, false));
    EXPECT_EQ(plugin.AllocatePacketUnified(10), &peer.packet);
    plugin.PushBackPacketUnified(&peer.packet, true);
    plugin.DeallocPacketUnified(&peer.packet);
    const std::vector<std::string> expected = {"Send 8 1 3 2 1.2.3.4:5 1 0", "SendList 1 3",
                                               "AllocatePacket 10", "PushBackPacket 1", "DeallocatePacket"};
    EXPECT_EQ(peer.calls, expected);
    EXPECT_EQ(RR_STOP_PROCESSING_AND_DEALLOCATE, 0);
    EXPECT_EQ(RR_STOP_PROCESSING, 2);
    EXPECT_EQ(FCAR_IP_RECENTLY_CONNECTED, 7);
    EXPECT_EQ(LCR_CONNECTION_LOST, 2);
}

TEST(RakNetworkFactoryTests, LoggersComeAndGoThroughTheFactory)
{
    RakNet::PacketLogger* logger = RakNetworkFactory::GetPacketLogger();
    ASSERT_NE(logger, nullptr);
    EXPECT_STREQ(logger->IDTOString(14), "ID_CONNECTION_REQUEST_ACCEPTED");
    RakNetworkFactory::DestroyPacketLogger(logger);
    RakNet::PacketFileLogger* fileLogger = RakNetworkFactory::GetPacketFileLogger();
    ASSERT_NE(fileLogger, nullptr);
    fileLogger->AddToLog("nothing is open, nothing is written");
    RakNetworkFactory::DestroyPacketFileLogger(fileLogger);
    RakNetworkFactory::DestroyPacketLogger(nullptr);
}
