/*
 * Exercises datagram, listening, connecting and multicast sockets over loopback, together with
 * what they log. The fixture routes log lines and removed error identifiers into two file-level
 * lists, which the tests then search or compare. Ports are mostly chosen by the system and read
 * back, so runs do not collide. The multicast test starts this same binary again inside a network
 * namespace, where the otherwise skipped child test does the real work.
 */
#include "Runtime/Network/Sockets.h"

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// The callbacks are plain functions without a context argument, so what they collect has to live
// at file level.
std::vector<std::string> s_Logged;
std::vector<int> s_Removed;

void Capture(const std::string& message, const std::string&, int)
{
    s_Logged.push_back(message);
}
void Removed(int identifier)
{
    s_Removed.push_back(identifier);
}

class SocketTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Both lists are emptied before the callbacks are registered, so a test sees only its own
        // entries.
        s_Logged.clear();
        s_Removed.clear();
        RegisterLogCallback(Capture, true);
        RegisterRemoveImportErrorFromConsole(Removed);
    }
    void TearDown() override
    {
        RegisterLogCallback(nullptr, false);
        RegisterRemoveImportErrorFromConsole(nullptr);
    }
    static bool Logged(const std::string& text)
    {
        for (const std::string& line : s_Logged)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Port and address are put in network byte order, as a sockaddr requires. The failed connect
    // test uses this to rebuild the address it connected to.
    static sockaddr_in Loopback(unsigned short port)
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
};

TEST_F(SocketTest, DatagramsGoAndComeWithoutLoggingWhenNoneWaits)
{
    UdpSocket receiver, sender;
    // Port 0 lets the system pick a free port. getsockname then reads it back, as the sender needs
    // it as its destination.
    ASSERT_TRUE(receiver.Open("127.0.0.1", 0));
    sockaddr_in bound = {};
    socklen_t length = sizeof(bound);
    ASSERT_EQ(0, getsockname(receiver.GetSocket(), reinterpret_cast<sockaddr*>(&bound), &length));
    char buffer[16];
    sockaddr_in from = {};
    EXPECT_EQ(0u, receiver.Recv(buffer, sizeof(buffer), &from)); // nothing waits: no message
    EXPECT_TRUE(s_Logged.empty());
    ASSERT_TRUE(sender.Open(nullptr, 0));
    ASSERT_TRUE(sender.Send("ping", 4, bound));
    ASSERT_TRUE(receiver.WaitForAvailableRecvData(1000));
    EXPECT_EQ(4u, receiver.Recv(buffer, sizeof(buffer), &from));
    EXPECT_EQ(0, std::string(buffer, 4).compare("ping"));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), from.sin_addr.s_addr);

    // The all-ones broadcast address parses to the parser's error value.
    UdpSocket broadcast;
    EXPECT_FALSE(broadcast.Open("255.255.255.255", 0));
    EXPECT_TRUE(Logged("Wrong ip address {255.255.255.255}"));
}

TEST_F(SocketTest, AListeningSocketListensOnceAndAccepts)
{
    ServerSocket server;
    ASSERT_TRUE(server.StartListening("127.0.0.1", 0, false));
    EXPECT_FALSE(server.StartListening("127.0.0.1", 0, false));
    EXPECT_TRUE(Logged("already listening"));
    const int port = server.GetPort();
    ASSERT_GT(port, 0);
    // The kernel completes the handshake for a listening socket before accept is called, so one
    // thread can connect first and accept afterwards.
    const int client = Socket::Connect("127.0.0.1", (unsigned short)port, 1000);
    ASSERT_GE(client, 0);
    int accepted = -1;
    // Accept does not wait, so it is tried up to 100 times with a pause of 1 ms.
    for (int tries = 0; tries < 100 && accepted < 0; ++tries)
    {
        accepted = server.Accept();
        if (accepted < 0)
            usleep(1000);
    }
    EXPECT_GE(accepted, 0);
    EXPECT_FALSE(Logged("accept failed")); // EAGAIN is not an error
    Socket::Close(accepted);
    Socket::Close(client);
}

// A refused connection is logged with the address's identifier; a later success there removes it.
TEST_F(SocketTest, AFailedConnectIsLoggedAndALaterSuccessClearsIt)
{
    int port = 0;
    {
        // The probe finds a free port and gives it up at the end of the block, so nobody listens
        // there when the connect follows.
        ServerSocket probe;
        ASSERT_TRUE(probe.StartListening("127.0.0.1", 0, false));
        port = probe.GetPort();
    }
    EXPECT_EQ(-1, Socket::Connect("127.0.0.1", (unsigned short)port, 100));
    EXPECT_TRUE(Logged("connect failed"));
    const sockaddr_in address = Loopback((unsigned short)port);
    const int identifier = Socket::ComputeIdentifier(reinterpret_cast<const sockaddr*>(&address));
    EXPECT_NE(0, identifier);
    EXPECT_TRUE(s_Removed.empty());

    ServerSocket server;
    // Listening on the very port that was refused makes the address the same, so the success must
    // remove exactly the identifier computed above.
    ASSERT_TRUE(server.StartListening("127.0.0.1", (unsigned short)port, false));
    const int client = Socket::Connect("127.0.0.1", (unsigned short)port, 1000);
    ASSERT_GE(client, 0);
    EXPECT_EQ(std::vector<int>{identifier}, s_Removed);
    Socket::Close(client);
    EXPECT_EQ(0, Socket::ComputeIdentifier(nullptr));
}

// Shared by the child's check and the parent's command line. A skipped child also exits with 0, so
// both must use the same name for the parent's result to mean anything.
const char kMulticastChild[] = "ORVEX_MULTICAST_CHILD";

// Inside a network namespace of its own (only loopback, a multicast route on it).
TEST(SocketMulticastChild, ADatagramReachesTheGroupsMember)
{
    if (std::getenv(kMulticastChild) == nullptr)
        GTEST_SKIP() << "run by SocketTest.MulticastInANamespaceOfItsOwn";
    MulticastSocket member, sender;
    ASSERT_TRUE(member.Initialize("239.1.2.3", 47011, false));
    ASSERT_TRUE(member.Join());
    ASSERT_TRUE(sender.Initialize("239.1.2.3", 47011, false));
    ASSERT_TRUE(sender.SetTTL(1));
    // Sender and member are on the same host, so multicast loopback must be on for the datagram to
    // come back.
    ASSERT_TRUE(sender.SetLoop(true));
    ASSERT_EQ(5, sender.Send("hello", 5));
    ASSERT_TRUE(member.WaitForAvailableRecvData(1000));
    char buffer[16] = {};
    ASSERT_EQ(5, member.Recv(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string("hello"), std::string(buffer, 5));
    EXPECT_TRUE(member.Disband());
}

TEST_F(SocketTest, MulticastInANamespaceOfItsOwn)
{
    char self[4096];
    // readlink does not terminate the string, so one byte is kept free for the zero set below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    // The user check comes first, so without root no shell is started.
    if (geteuid() != 0 || system("command -v unshare >/dev/null && command -v ip >/dev/null") != 0)
        GTEST_SKIP() << "needs root, unshare and ip for a network namespace of the test's own";
    const std::string command = std::string(kMulticastChild) + "=1 unshare -n sh -c 'ip link set lo up && " +
                                "ip route add 224.0.0.0/4 dev lo && \"" + self +
                                "\" --gtest_filter=SocketMulticastChild.* >/dev/null 2>&1'";
    EXPECT_EQ(0, system(command.c_str()));
}
} // namespace
