/*
 * Checks the text that the packet logger writes for each kind of event, column by column. A stub
 * peer answers the logger's address and call-name queries with fixed values, and a capturing
 * logger stores each line in memory, so that a test can trigger a hook and then split the
 * resulting line at its commas. The column numbers used throughout count from the empty column
 * before the leading comma. The last test uses real files instead, and has to find them by a name
 * that contains the clock.
 */
#include "RakNet/Sources/PacketLogger.h"

#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/InternalPacket.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/PacketFileLogger.h"
#include "RakNet/Sources/RakPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace RakNet;

namespace
{
// The calls a peer makes of its plug-ins' surroundings, answered from fixed addresses.
class LoggingPeer : public RakPeer
{
  public:
    // The sending and packet overrides do nothing, since these tests call the logger's hooks
    // directly and need no traffic.
    uint32_t Send(const BitStream*, PacketPriority, PacketReliability, char, const AddressOrGUID, bool,
                  uint32_t) override
    {
        return 0;
    }
    uint32_t SendList(const char**, const int*, const int, PacketPriority, PacketReliability, char,
                      const AddressOrGUID, bool, uint32_t) override
    {
        return 0;
    }
    Packet* AllocatePacket(unsigned) override { return nullptr; }
    void PushBackPacket(Packet*, bool) override {}
    void DeallocatePacket(Packet*) override {}
    SystemAddress GetInternalID(const SystemAddress, const int) const override
    {
        // The internal and external addresses differ on purpose, so a line shows which of the two
        // the logger asked for.
        return SystemAddress("10.1.1.1", 1000);
    }
    SystemAddress GetExternalID(const SystemAddress) const override { return SystemAddress("5.6.7.8", 2000); }
    const char* GetRPCString(const char*, const BitSize_t, const SystemAddress sender) override
    {
        // Keeps the address passed with each name query, so a test can tell which system's table
        // was meant and how many queries were made.
        rpcSenders.push_back(sender);
        return "Jump";
    }
    std::vector<SystemAddress> rpcSenders;
};

// Replaces the output step alone; the formatting under test stays that of PacketLogger. The newest
// line is at the back, and tests clear the list when they need to index from 0.
class CapturingLogger : public PacketLogger
{
  public:
    void WriteLog(const char* str) override { lines.push_back(str); }
    std::vector<std::string> lines;
};

// The columns of a line, split at the commas.
std::vector<std::string> Columns(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream stream(line);
    std::string column;
    // Empty columns between commas are kept, but one after a final comma is not: "a,,b" gives
    // three entries and "a," gives one. Tests therefore check the size, or compare the whole line,
    // where trailing columns matter.
    while (std::getline(stream, column, ','))
        out.push_back(column);
    return out;
}

struct PacketLoggerTests : public ::testing::Test
{
    void SetUp() override { logger.SetRakPeerInterface(&peer); }
    // Declared before logger, so it is destroyed after it and the pointer set in SetUp stays valid
    // for the logger's whole life.
    LoggingPeer peer;
    CapturingLogger logger;
    const SystemAddress remote = SystemAddress("1.2.3.4", 80);
};
} // namespace

TEST_F(PacketLoggerTests, IdentifierNamesComeFromTheTableAndApplicationIdsAsNumbers)
{
    struct Case
    {
        unsigned char id;
        const char* name;
    };
    // The rows sit on the edges of the named ranges: 118 and 120 have names while 119 between them
    // is printed as a number, and 126 is the last name before the application's own identifiers
    // begin at 127.
    const Case cases[] = {
        {0, "ID_INTERNAL_PING"},
        {14, "ID_CONNECTION_REQUEST_ACCEPTED"},
        {27, "ID_TIMESTAMP"},
        {108, "ID_NAT_TYPE_DETECTION_RESULT"},
        {109, "ID_SQLLITE_LOGGER"},
        {118, "ID_RPC_4_PLUGIN"},
        {119, "119"},
        {120, "ID_SND_RECEIPT_ACKED"},
        {126, "ID_RESERVED_9"},
        {127, "127"},
        {200, "200"},
    };
    PacketLogger logger;
    for (const Case& c : cases)
        EXPECT_STREQ(logger.IDTOString(c.id), c.name) << (int)c.id;
    // The base lookup reports an unnamed identifier as null; the number text seen above comes from
    // IDTOString.
    EXPECT_EQ(PacketLogger::BaseIDTOString(119), nullptr);
    EXPECT_EQ(PacketLogger::BaseIDTOString(127), nullptr);
    int named = 0;
    for (int id = 0; id < 127; ++id)
        named += PacketLogger::BaseIDTOString((unsigned char)id) != nullptr;
    // Identifiers 0 to 126 are 127 values, and 119 is the one without a name, which leaves 126.
    EXPECT_EQ(named, 126);
}

TEST_F(PacketLoggerTests, MessagesAreLoggedWithTheirTypeIdentifierAndFields)
{
    InternalPacket message;
    unsigned char data[16] = {};
    message.data = data;
    message.messageNumber = 42;
    message.orderingIndex = 3;
    message.dataBitLength = 16 * 8;

    struct Case
    {
        unsigned char first;
        // The byte at index 9, where the real identifier of a stamped message lies: one byte of
        // ID_TIMESTAMP, then eight bytes of time.
        unsigned char ninth;
        unsigned splitCount;
        int isSend;
        const char* direction;
        const char* type;
        const char* id;
    };
    // A split message shows a fixed text in place of its identifier, and a direction value other
    // than 0 or 1, here 3, is written as an error mark instead of being taken for a send or a
    // receive.
    const Case cases[] = {
        {ID_NEW_INCOMING_CONNECTION, 0, 0, 1, "Snd", "Nrm", "ID_NEW_INCOMING_CONNECTION"},
        {ID_TIMESTAMP, ID_NEW_INCOMING_CONNECTION, 0, 0, "Rcv", "Tms", "ID_NEW_INCOMING_CONNECTION"},
        {ID_RPC, 0, 0, 1, "Snd", "Rpc", "Jump"},
        {ID_TIMESTAMP, ID_RPC, 0, 0, "Rcv", "RpT", "Jump"},
        {ID_USER_PACKET_ENUM + 3, 0, 2, 1, "Snd", "Nrm", "(SPLIT PACKET)"},
        {ID_PING, 0, 0, 3, "Err2", "Nrm", "ID_PING"},
    };
    for (const Case& c : cases)
    {
        logger.lines.clear();
        data[0] = c.first;
        data[9] = c.ninth;
        message.splitPacketCount = c.splitCount;
        logger.OnInternalPacket(&message, 7, remote, 1234, c.isSend);
        ASSERT_EQ(logger.lines.size(), 1u);
        const std::vector<std::string> columns = Columns(logger.lines[0]);
        ASSERT_GE(columns.size(), 15u) << logger.lines[0];
        EXPECT_EQ(columns[0], "");
        EXPECT_EQ(columns[1], c.direction);
        EXPECT_EQ(columns[2], c.type);
        // The message and frame numbers are padded to five characters, so the blanks belong to the
        // expected text; the bit length in column 6 is not padded.
        EXPECT_EQ(columns[3], "   42");
        EXPECT_EQ(columns[4], "    7");
        EXPECT_EQ(columns[5], c.id) << logger.lines[0];
        EXPECT_EQ(columns[6], "128");
        EXPECT_EQ(columns[7], "1234");
        EXPECT_EQ(columns[8], "5.6.7.8:2000");
        EXPECT_EQ(columns[9], "1.2.3.4:80");
        EXPECT_EQ(columns[13], "3");
    }
    // Received calls are named from the local table, sent ones from the remote system's.
    ASSERT_EQ(peer.rpcSenders.size(), 2u);
    // The first query comes from the sent ID_RPC row and the second from the received, stamped
    // one. The other four rows must make no query, hence the size of 2.
    EXPECT_EQ(peer.rpcSenders[0], remote);
    EXPECT_EQ(peer.rpcSenders[1], UNASSIGNED_SYSTEM_ADDRESS);

    // A stamped message too short to hold its real identifier is read no further than its bytes.
    logger.lines.clear();
    // Two bytes are far fewer than the ten needed to reach index 9, so the logger has to fall back
    // to the outer identifier and the plain type.
    unsigned char shortStamp[2] = {ID_TIMESTAMP, 0};
    message.data = shortStamp;
    message.dataBitLength = 16;
    message.splitPacketCount = 0;
    logger.OnInternalPacket(&message, 0, remote, 0, 0);
    EXPECT_EQ(Columns(logger.lines[0])[2], "Nrm");
    EXPECT_EQ(Columns(logger.lines[0])[5], "ID_TIMESTAMP");

    logger.SetPrintID(false);
    logger.lines.clear();
    data[0] = 5;
    message.data = data;
    message.dataBitLength = 8;
    logger.OnInternalPacket(&message, 0, remote, 0, 1);
    // With names switched off, the identifier column holds the padded number.
    EXPECT_EQ(Columns(logger.lines[0])[5], "    5");
}

TEST_F(PacketLoggerTests, RawErrorAckAndPushBackLinesHaveTheirForms)
{
    logger.SetPrefix("P:");
    logger.SetSuffix("end");
    const char raw[2] = {ID_PING, 0};
    logger.OnDirectSocketSend(raw, 16, remote);
    std::vector<std::string> columns = Columns(logger.lines.back());
    // The prefix is joined to the direction without a comma, so it shifts no column.
    EXPECT_EQ(columns[1], "P:Snd");
    EXPECT_EQ(columns[2], "Raw");
    EXPECT_EQ(columns[5], "ID_PING");
    // Fields that a raw datagram does not have are written as -1, which keeps the later columns in
    // place.
    EXPECT_EQ(columns[10], "-1");
    EXPECT_EQ(columns[13], "-1");
    EXPECT_EQ(columns[14], "end");
    logger.SetLogDirectMessages(false);
    const size_t before = logger.lines.size();
    logger.OnDirectSocketReceive(raw, 16, remote);
    EXPECT_EQ(logger.lines.size(), before);

    // Both texts stay set until replaced, so they are emptied here before the lines below are
    // compared.
    logger.SetPrefix("");
    logger.SetSuffix("");
    logger.OnReliabilityLayerPacketError("Bad header", 30, remote);
    columns = Columns(logger.lines.back());
    EXPECT_EQ(columns[1], "RcvErr");
    EXPECT_EQ(columns[2], "Bad header");
    EXPECT_EQ(columns[5], "");
    EXPECT_EQ(columns[6], "30");

    logger.OnAck(99, remote, 5000);
    // Compared whole because an ack line ends in empty columns, which Columns would not report in
    // full.
    EXPECT_EQ(logger.lines.back(), ",Rcv,Ack,99,,,,5000,5.6.7.8:2000,1.2.3.4:80,,,,,,");
    logger.SetPrintAcks(false);
    const size_t acks = logger.lines.size();
    logger.OnAck(100, remote, 5000);
    EXPECT_EQ(logger.lines.size(), acks);

    const char pushed[1] = {(char)ID_USER_PACKET_ENUM};
    logger.OnPushBackPacket(pushed, 8, remote);
    columns = Columns(logger.lines.back());
    EXPECT_EQ(columns[1], "Lcl");
    EXPECT_EQ(columns[2], "PBP");
    EXPECT_EQ(columns[5], "127");
    EXPECT_EQ(columns[8], "5.6.7.8:2000");

    logger.WriteMiscellaneous("Note", "hello");
    columns = Columns(logger.lines.back());
    EXPECT_EQ(columns[2], "Note");
    // A miscellaneous line has no remote system, so its local address is the internal one, where
    // the push-back line above shows the external one.
    EXPECT_EQ(columns[8], "10.1.1.1:1000");
    EXPECT_EQ(columns[15], "hello");

    // A prefix is cut to 255 characters.
    std::string longPrefix(400, 'x');
    logger.SetPrefix(longPrefix.c_str());
    logger.lines.clear();
    logger.LogHeader();
    EXPECT_EQ(logger.lines[0],
              "Clock,S|R,Typ,Pckt#,Frm #,PktID,BitLn,Time     ,Local IP:Port   ,RemoteIP:Port,SPID,SPIN,"
              "SPCO,OI,Suffix,Miscellaneous\n");
}

TEST_F(PacketLoggerTests, FileLoggerStartsItsFileWithTheHeaderNamedByTheClock)
{
    // A writable array is needed: mkdtemp replaces the X characters in place, and folder then
    // holds the real path.
    char folder[] = "/tmp/orvex-packetlog-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string prefix = std::string(folder) + "/game";
    const uint32_t before = (uint32_t)GetTime();
    std::string name;
    {
        PacketFileLogger logger;
        logger.StartLog(prefix.c_str());
        const uint32_t after = (uint32_t)GetTime();
        // The stamp in the file name was taken somewhere between the two clock readings, so each
        // millisecond in that span is tried until a file exists.
        for (uint32_t stamp = before; stamp <= after && name.empty(); ++stamp)
        {
            const std::string candidate = prefix + "_" + std::to_string(stamp) + ".csv";
            if (access(candidate.c_str(), F_OK) == 0)
                name = candidate;
        }
        ASSERT_FALSE(name.empty());
        logger.AddToLog("line");
    }
    // Read only after the inner scope has destroyed the logger, so that nothing is left in its
    // write buffer.
    std::ifstream file(name);
    std::stringstream text;
    text << file.rdbuf();
    // The header brings its own newline and the file logger ends each entry with another, which
    // makes the blank line before "line".
    EXPECT_EQ(text.str(),
              "Clock,S|R,Typ,Pckt#,Frm #,PktID,BitLn,Time     ,Local IP:Port   ,RemoteIP:Port,SPID,SPIN,"
              "SPCO,OI,Suffix,Miscellaneous\n\nline\n");
    unlink(name.c_str());

    // Without a prefix the file is "PacketLog_<ms>.csv" in the working folder.
    char cwd[4096];
    // The working folder belongs to the whole process, so it is saved here and restored below,
    // before the temporary folder is removed.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    {
        PacketFileLogger logger;
        logger.StartLog(nullptr);
    }
    bool found = false;
    for (uint32_t stamp = before; stamp <= (uint32_t)GetTime() + 1 && !found; ++stamp)
    {
        const std::string candidate = "PacketLog_" + std::to_string(stamp) + ".csv";
        if (access(candidate.c_str(), F_OK) == 0)
        {
            found = true;
            unlink(candidate.c_str());
        }
    }
    EXPECT_TRUE(found);
    ASSERT_EQ(chdir(cwd), 0);
    rmdir(folder);
}
