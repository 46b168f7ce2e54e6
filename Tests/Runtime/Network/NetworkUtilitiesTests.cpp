#include "Runtime/Network/NetworkUtility.h"

#include "RakNet/Sources/RakNetTypes.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<std::string> s_UtilityErrors;
void CaptureUtilityErrors(const std::string& message, const std::string&, int type)
{
    if (type == kLogTypeError)
        s_UtilityErrors.push_back(message);
}

class NetworkUtilitiesTests : public testing::Test
{
  protected:
    void SetUp() override
    {
        s_UtilityErrors.clear();
        RegisterLogCallback(CaptureUtilityErrors, true);
    }
    void TearDown() override
    {
        RegisterLogCallback(nullptr, true);
        SetLocalIPProbeAddress("");
    }
};

uint32_t Address(const char* text)
{
    in_addr address;
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// Runs the check in a child inside a network namespace of its own whose loopback interface is up
// and carries the given addresses in order; nothing is sent. The child's exit code, or -1 when no
// namespace can be made.
int InNamespace(const std::vector<const char*>& addresses, int (*check)())
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (unshare(CLONE_NEWNET) != 0)
            _exit(200);
        std::string command = "ip link set lo up";
        for (const char* address : addresses)
            command += std::string(" && ip addr add ") + address + " dev lo";
        if (system(command.c_str()) != 0)
            _exit(200);
        _exit(check());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 200)
        return -1;
    return WEXITSTATUS(status);
}

// Bit 0: public; bits 1-4: the count; bit 5: the entries in order.
int ListedAndPublic()
{
    char ips[10][16];
    const int count = GetIPs(ips);
    const bool inOrder =
        count == 2 && ((strcmp(ips[0], "10.0.0.1") == 0 && strcmp(ips[1], "203.0.113.5") == 0) ||
                       (strcmp(ips[0], "203.0.113.5") == 0 && strcmp(ips[1], "10.0.0.1") == 0));
    return (CheckForPublicAddress() ? 1 : 0) | (count << 1) | (inOrder ? 32 : 0);
}

int OutgoingAddress()
{
    SetLocalIPProbeAddress("203.0.113.9");
    return GetLocalIP() == "203.0.113.5" ? 0 : 1;
}
} // namespace

TEST_F(NetworkUtilitiesTests, PrivateRangesLeaveOutTheirEnds)
{
    struct Case
    {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        {"10.0.0.0", true},     {"10.0.0.1", false},   {"10.255.255.254", false}, {"10.255.255.255", true},
        {"169.254.7.1", false}, {"172.16.0.1", false}, {"172.31.255.254", false}, {"172.32.0.1", true},
        {"192.168.1.1", false}, {"192.168.0.0", true}, {"127.0.0.1", false},      {"127.0.0.2", true},
        {"203.0.113.5", true},  {"8.8.8.8", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.isPublic, CompareToPrivateRange(Address(c.address))) << c.address;
}

TEST_F(NetworkUtilitiesTests, ChecksumFollowsTheInternetSum)
{
    // The worked example of the Internet checksum, then an odd length; a block that carries its
    // own checksum sums to zero.
    unsigned char even[10] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    const unsigned short checksum = makeChecksum(even, 8);
    unsigned char bytes[2];
    memcpy(bytes, &checksum, 2);
    EXPECT_EQ(0x22, bytes[0]);
    EXPECT_EQ(0x0D, bytes[1]);
    memcpy(even + 8, &checksum, 2);
    EXPECT_EQ(0, makeChecksum(even, 10));

    const unsigned char odd[3] = {0x01, 0x02, 0x03};
    EXPECT_EQ((unsigned short)~(0x0201 + 0x03), makeChecksum(odd, 3));
}

TEST_F(NetworkUtilitiesTests, PublicAddressDependsOnTheLastListed)
{
    const int privateFirst = InNamespace({"10.0.0.1/8", "203.0.113.5/24"}, ListedAndPublic);
    if (privateFirst < 0)
        GTEST_SKIP() << "no network namespace (needs root and ip)";
    EXPECT_EQ(1 | (2 << 1) | 32, privateFirst);
    EXPECT_EQ(0 | (2 << 1) | 32, InNamespace({"203.0.113.5/24", "10.0.0.1/8"}, ListedAndPublic));
    // Loopback alone lists nothing.
    EXPECT_EQ(0, InNamespace({}, ListedAndPublic));
    // The outgoing address is the one the route to the probe takes.
    EXPECT_EQ(0, InNamespace({"10.0.0.1/8", "203.0.113.5/24"}, OutgoingAddress));
}

TEST_F(NetworkUtilitiesTests, LocalAddressNeedsAProbe)
{
    EXPECT_EQ("0.0.0.0", GetLocalIP());
    SetLocalIPProbeAddress("127.0.0.1");
    EXPECT_EQ("127.0.0.1", GetLocalIP());
    EXPECT_FALSE(GetHostName().empty());
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = Address("192.0.2.44");
    EXPECT_EQ("192.0.2.44", InAddrToIP(&address));
}

TEST_F(NetworkUtilitiesTests, ResolvesOnlyUnsetAddresses)
{
    RakNet::SystemAddress set(Address("192.0.2.1"), 23466);
    EXPECT_TRUE(ResolveAddress(set, "localhost", "unused"));
    EXPECT_EQ(Address("192.0.2.1"), set.binaryAddress);

    RakNet::SystemAddress unset(0u, 23466);
    EXPECT_TRUE(ResolveAddress(unset, "localhost", "unused"));
    EXPECT_EQ(Address("127.0.0.1"), unset.binaryAddress);
    EXPECT_EQ(23466, unset.port);

    RakNet::SystemAddress unresolved(0u, 50005);
    EXPECT_FALSE(ResolveAddress(unresolved, "", "Cannot resolve the service address."));
    EXPECT_EQ(0u, unresolved.binaryAddress);
    ASSERT_EQ(1u, s_UtilityErrors.size());
    EXPECT_EQ("Cannot resolve the service address.", s_UtilityErrors[0]);
    EXPECT_EQ(nullptr, DNSLookup(""));
}

TEST_F(NetworkUtilitiesTests, PingsEndDoneWithATime)
{
    struct Case
    {
        const char* ip;
        bool answered; // a time of 0 or more, else -1
    };
    const Case cases[] = {{"127.0.0.1", true}, {"999.1.1.1", false}, {"", false}};
    for (const Case& c : cases)
    {
        Ping* ping = new Ping(c.ip);
        ping->Retain(); // the thread's reference, which PingImpl drops
        PingImpl(ping);
        EXPECT_TRUE(ping->GetIsDone()) << c.ip;
        if (c.answered)
            EXPECT_GE(ping->GetTime(), 0) << c.ip;
        else
            EXPECT_EQ(-1, ping->GetTime()) << c.ip;
        ping->Release();
    }
    ASSERT_EQ(1u, s_UtilityErrors.size());
    EXPECT_EQ("No IP present in PingTime structure.", s_UtilityErrors[0]);
}

TEST_F(NetworkUtilitiesTests, PingThreadReleasesLast)
{
    Ping* ping = new Ping("127.0.0.1");
    ping->Retain();
    std::thread thread(PingImpl, ping);
    ping->Release(); // the script lets go first; the thread's release destroys the ping
    thread.join();
}
