/*
 * Checks addresses, GUIDs, network ids, send targets, packets, clocks and name lookup through
 * their results alone. Each test builds its own values and compares them with literal texts and
 * numbers, or with the unassigned constants that mark an empty address, GUID or id. Nothing is
 * carried from one test to the next, so they can run in any order. The lookup test needs the
 * system to resolve localhost to 127.0.0.1.
 */
#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/RakNetTypes.h"
#include "RakNet/Sources/SocketLayer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string>

using namespace RakNet;

namespace
{
struct ParseCase
{
    const char* text;
    // Through SetBinaryAddress on the unassigned address.
    const char* address;
    // Also given for texts without a port: 65535 is then the port the default-built address
    // already had.
    unsigned short port;
};
} // namespace

TEST(SystemAddressTests, TextParsesAsTheRulesSay)
{
    const ParseCase cases[] = {
        {"10.0.0.2:6000", "10.0.0.2:6000", 6000},
        {"localhost:7777", "127.0.0.1:7777", 7777},
        {"LOCALHOST", "127.0.0.1:65535", 65535},
        {"1.2.3.4", "1.2.3.4:65535", 65535},
        // The port's low 16 bits.
        {"1.2.3.4:65537", "1.2.3.4:1", 1},
        // Numeric: the system parser refuses it, which is the all-ones address.
        {"-1", "UNASSIGNED_SYSTEM_ADDRESS", 65535},
    };
    for (const ParseCase& c : cases)
    {
        // A fresh address per case matters, because a text without a port leaves the old port
        // standing and would show the previous case's number.
        SystemAddress address;
        address.SetBinaryAddress(c.text);
        EXPECT_EQ(std::string(address.ToString(true)), c.address) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
    }
    // The constructor's port wins over the text's.
    EXPECT_EQ(SystemAddress("10.0.0.2:6000", 0).port, 0);
    EXPECT_STREQ(SystemAddress("10.0.0.2:6000", 0).ToString(false), "10.0.0.2");
    // Any text that starts with the loopback name is the loopback address.
    SystemAddress named("1.2.3.4", 5);
    // This text names no port, so the 5 from the constructor survives while the address changes.
    named.SetBinaryAddress("localhost.");
    EXPECT_STREQ(named.ToString(true), "127.0.0.1:5");
}

TEST(SystemAddressTests, EqualityIgnoresTheSystemIndexAndOrderIsByAddressThenPort)
{
    SystemAddress a("1.2.3.4", 80);
    SystemAddress b("1.2.3.4", 80);
    // Set on one side only, so the equality checks would fail if the index took part in them.
    a.systemIndex = 3;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    SystemAddress c("1.2.3.4", 81);
    // The addresses are equal, so the ports 80 and 81 decide.
    EXPECT_TRUE(a < c && c > a);
    EXPECT_FALSE(a < b || a > b);
    EXPECT_STREQ(UNASSIGNED_SYSTEM_ADDRESS.ToString(true), "UNASSIGNED_SYSTEM_ADDRESS");
    char small[5];
    a.ToString(true, small, sizeof(small));
    EXPECT_STREQ(small, "1.2.");
}

TEST(SystemAddressTests, GuidsAndNetworkIdsCompareAndPrintAsTheirRulesSay)
{
    RakNetGUID guid(5);
    // Reading stops at the first character that is no digit, so "12abc" gives 12. A text without
    // leading digits still succeeds and gives 0, while null is refused.
    EXPECT_TRUE(guid.FromString("12abc"));
    EXPECT_EQ(guid.g, 12u);
    EXPECT_FALSE(guid.FromString(nullptr));
    EXPECT_TRUE(guid.FromString("abc"));
    EXPECT_EQ(guid.g, 0u);
    // This is 2^64 - 2, which a signed conversion would print as -2.
    EXPECT_STREQ(RakNetGUID(18446744073709551614ull).ToString(), "18446744073709551614");
    EXPECT_STREQ(UNASSIGNED_RAKNET_GUID.ToString(), "UNASSIGNED_RAKNET_GUID");

    NetworkID byGuid;
    byGuid.guid = RakNetGUID(7);
    byGuid.localSystemAddress = 1;
    NetworkID sameGuidOtherAddress = byGuid;
    // Both sides hold GUID 7, so the differing address must not count.
    sameGuidOtherAddress.systemAddress = SystemAddress("1.1.1.1", 1);
    EXPECT_TRUE(byGuid == sameGuidOtherAddress);
    NetworkID byAddress;
    byAddress.systemAddress = SystemAddress("1.1.1.1", 1);
    byAddress.localSystemAddress = 1;
    NetworkID laterLocal = byAddress;
    laterLocal.localSystemAddress = 2;
    // GUID and address match here, which leaves the local numbers 1 and 2 to give the order.
    EXPECT_TRUE(byAddress < laterLocal && laterLocal > byAddress && byAddress != laterLocal);
    EXPECT_TRUE(NetworkID() == UNASSIGNED_NETWORK_ID);
    EXPECT_EQ(UNASSIGNED_NETWORK_ID.localSystemAddress, 65535);
}

TEST(SystemAddressTests, TargetsAndDescriptorsHoldOneMemberAndTheirTexts)
{
    AddressOrGUID byGuid(RakNetGUID(3));
    EXPECT_FALSE(byGuid.IsUndefined());
    EXPECT_EQ(byGuid.systemAddress, UNASSIGNED_SYSTEM_ADDRESS);
    AddressOrGUID byAddress(SystemAddress("1.2.3.4", 5));
    EXPECT_EQ(byAddress.rakNetGuid, UNASSIGNED_RAKNET_GUID);
    // Assigning an address drops the GUID held before, so a target never names two receivers.
    byGuid = SystemAddress("5.6.7.8", 9);
    EXPECT_EQ(byGuid.rakNetGuid, UNASSIGNED_RAKNET_GUID);
    EXPECT_TRUE(AddressOrGUID().IsUndefined());

    SocketDescriptor longHost(7, "0123456789012345678901234567890123456789");
    // The host text has 40 characters; 31 are kept, followed by the terminator.
    EXPECT_EQ(std::string(longHost.hostAddress).size(), 31u);
    EXPECT_STREQ(SocketDescriptor(1, nullptr).hostAddress, "");

    EXPECT_EQ(_stricmp("Hello", "hELLO"), 0);
    // The limit of 3 stops before X and x: "abc" sorts before "abd" whatever the case.
    EXPECT_LT(_strnicmp("abcX", "ABDx", 3), 0);
}

TEST(SystemAddressTests, PacketsOwnTheirDataAndClocksMoveForward)
{
    Packet* packet = AllocPacket(10, __FILE__, __LINE__);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->length, 10u);
    EXPECT_EQ(packet->bitSize, 80u);
    EXPECT_TRUE(packet->deleteData);
    EXPECT_EQ(packet->senderGUID, UNASSIGNED_RAKNET_GUID);
    EXPECT_EQ(packet->lobbyPort, 0);
    // Touches the last of the ten bytes, so the block must really be that long.
    packet->data[9] = 1;
    DeallocatePacket(packet, __FILE__, __LINE__);
    DeallocatePacket(nullptr, __FILE__, __LINE__);

    // The order of these reads matters: each check below sets a later reading against an earlier
    // one, so time passing between the calls cannot break it.
    const TimeUS before = GetTimeUS();
    const Time ms = GetTime();
    EXPECT_GE(GetTimeNS(), before);
    EXPECT_LE(ms, GetTimeUS() / 1000);
    EXPECT_EQ(GetTimeMS() >= ms, true);

    char text[16];
    EXPECT_TRUE(SocketLayer::DomainNameToIP("localhost", text, sizeof(text)));
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_FALSE(SocketLayer::DomainNameToIP("localhost", text, 4));
    EXPECT_STREQ(SocketLayer::DomainNameToIP("localhost"), "127.0.0.1");
    EXPECT_EQ(SocketLayer::Instance(), SocketLayer::Instance());
}
