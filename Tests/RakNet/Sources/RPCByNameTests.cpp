/*
 * Runs named remote procedure calls between real peers on loopback, and also feeds hand-built call
 * messages straight into HandleRPCPacket. The registered procedures append to the shared g_Calls
 * under g_CallsMutex, and the tests pump Receive until enough entries are there before they
 * compare them. CallRecord writes a call's bits without going through RakPeer::RPC, so it supplies
 * both the bad input and the sizes that the logger's lines are held against. A test that needs a
 * live connection calls ConnectPeers first, and may count on a call going by index only after
 * WaitForMapping has succeeded.
 */
#include "RakNet/Sources/RakPeer.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/InternalPacket.h"
#include "RakNet/Sources/NetworkIDManager.h"
#include "RakNet/Sources/PacketLogger.h"
#include "RakNet/Sources/StringCompressor.h"
#include "Tests/RakNet/Sources/PeerTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

using namespace RakNet;
using namespace PeerTest;

namespace
{
// What the procedures saw; they run on whichever thread calls Receive.
struct Seen
{
    std::string name;
    std::string data;
    unsigned bits;
    // Stays 0 for a call sent without a stamp.
    uint64_t timestamp;
    SystemAddress sender;
};
std::mutex g_CallsMutex;
std::vector<Seen> g_Calls;

// Copies everything out of p into strings and plain values, so an entry can be read long after the
// procedure has returned.
void Record(RPCParameters* p)
{
    std::lock_guard<std::mutex> lock(g_CallsMutex);
    // The bit count is rounded up to whole bytes: 12 bits keep 2 bytes, 32 bits keep 4. A call
    // without parameters may carry null data, which must not reach the string constructor.
    g_Calls.push_back({p->name,
                       p->data != nullptr ? std::string((const char*)p->data, (p->bitCount + 7) / 8) : "",
                       p->bitCount, p->timestamp, p->sender});
}

// Answers with its parameters doubled.
void Twice(RPCParameters* p)
{
    Record(p);
    // The cast keeps each product in one byte: 01 02 03 is answered with 02 04 06, while 0x80
    // would wrap to 0.
    for (unsigned i = 0; i < (p->bitCount + 7) / 8; ++i)
        p->replyStream->Write((unsigned char)(p->data[i] * 2));
}

// Takes the lock because a procedure may be appending on another thread that is inside Receive.
size_t CallCount()
{
    std::lock_guard<std::mutex> lock(g_CallsMutex);
    return g_Calls.size();
}

// Pumps peer until count calls were seen, bounded.
bool PumpUntil(RakPeer& peer, size_t count, unsigned timeoutMs = 3000)
{
    const Time end = GetTime() + timeoutMs;
    while (CallCount() < count && GetTime() < end)
    {
        // Receive is what runs the procedures, so the packets it returns are of no interest here
        // and are only freed. The sleep comes only when nothing was waiting, so a backlog is
        // drained at full speed.
        if (Packet* p = peer.Receive())
            peer.DeallocatePacket(p);
        else
            RakSleep(1);
    }
    // Counts again after the loop, so a call that landed just at the deadline still passes. More
    // calls than asked for pass too, so tests that need an exact number check it themselves.
    return CallCount() >= count;
}

// The logger's lines, kept as they are written on the update thread.
class LineLogger : public PacketLogger
{
  public:
    void WriteLog(const char* str) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(str);
    }
    // Bit counts of the call lines of one direction ("Snd" or "Rcv"), with their names.
    std::vector<std::pair<std::string, unsigned>> Calls(const char* dir)
    {
        // Held for the whole parse, since the update thread may append a line and move the
        // vector's storage meanwhile.
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::pair<std::string, unsigned>> out;
        for (const std::string& line : lines)
        {
            std::vector<std::string> f;
            size_t at = 0;
            // Collects only the fields that end in a comma; the text behind the last comma is
            // dropped. "a,b,c" gives "a" and "b".
            for (size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
                f.push_back(line.substr(at, comma - at));
            // Field 1 holds the direction, 2 the kind of line, 5 the name and 6 the bit count. The
            // size test has to come first, because shorter lines have no field 6.
            if (f.size() > 6 && f[1] == dir && (f[2] == "Rpc" || f[2] == "RpT"))
                out.emplace_back(f[5], (unsigned)std::stoul(f[6]));
        }
        return out;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// The messages a peer hands its reliability layers that start with a relay's prefix, by target.
class SentMessages : public PluginInterface2
{
  public:
    void OnInternalPacket(InternalPacket* packet, unsigned, SystemAddress remote, uint64_t,
                          int isSend) override
    {
        // Only sent messages with at least one whole byte get as far as the look at data[0].
        if (isSend == 0 || packet->data == nullptr || packet->dataBitLength < 8 ||
            (packet->data[0] != 133 && packet->data[0] != 134))
            return;
        std::lock_guard<std::mutex> lock(mutex);
        // The bytes are copied at once, so an entry does not depend on the packet after this hook
        // returns.
        messages.emplace_back(remote,
                              std::string((const char*)packet->data, (packet->dataBitLength + 7) / 8));
    }
    // Returns a copy of what has been recorded once count messages are there or three seconds have
    // passed. After a time-out the result is shorter than asked for, so the caller must check its
    // size.
    std::vector<std::pair<SystemAddress, std::string>> Wait(size_t count)
    {
        const Time end = GetTime() + 3000;
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (messages.size() >= count || GetTime() >= end)
                    return messages;
            }
            // Sleeps outside the locked block, otherwise the hook could not add the messages
            // waited for.
            RakSleep(5);
        }
    }
    std::mutex mutex;
    std::vector<std::pair<SystemAddress, std::string>> messages;
};

// A call message written field by field, as a remote system would send it.
struct CallRecord
{
    const char* name = nullptr; // text when set
    unsigned char index = 0;    // otherwise this index
    bool stamped = false;
    uint64_t stamp = 0;
    bool reply = false;
    // The announced parameter length, independent of params: 64 here with empty params makes a
    // record that promises more than it holds.
    unsigned bits = 0;
    // Borrowed, not owned: the NetworkID must live until the last Bytes or Bits call. Null writes
    // just a cleared flag.
    const NetworkID* id = nullptr;
    std::string params;
    // Whole bytes, the last one padded. Use Bits where the exact length matters, as in the
    // comparison with the logger.
    std::string Bytes() const
    {
        BitStream bs;
        Write(bs);
        return std::string((const char*)bs.GetData(), bs.GetNumberOfBytesUsed());
    }
    unsigned Bits() const
    {
        BitStream bs;
        Write(bs);
        return bs.GetNumberOfBitsUsed();
    }
    // The order of the writes is the message format. With a stamp, ID_RPC moves from byte 0 to
    // byte 9, behind one id byte and eight stamp bytes.
    void Write(BitStream& bs) const
    {
        if (stamped)
        {
            bs.Write((unsigned char)ID_TIMESTAMP);
            bs.Write((unsigned long long)stamp);
        }
        bs.Write((unsigned char)ID_RPC);
        // A single bit, so nothing behind it is byte-aligned. It lands in the top bit (0x80) of
        // the byte after ID_RPC, which the broadcast test reads directly.
        bs.Write(name != nullptr);
        if (name != nullptr)
            StringCompressor::Instance()->EncodeString(name, 256, &bs, 0);
        else
            bs.WriteCompressed(index);
        bs.Write(reply);
        bs.WriteCompressed(bits);
        bs.Write(id != nullptr);
        if (id != nullptr)
            bs.Write(*id);
        // Writes all of params whatever bits announces: with "ab" and 12 bits, 16 bits go out and
        // the receiver reports 12.
        if (!params.empty())
            bs.WriteBits((const unsigned char*)params.data(), (BitSize_t)params.size() * 8, false);
        else
            bs.WriteCompressed((unsigned)0);
    }
};

// Derives from NetworkIDObject so that a NetworkIDManager can give it an id and find it again by
// that id.
class Target : public NetworkIDObject
{
  public:
    void Hit(RPCParameters* p)
    {
        hits++;
        lastBits = p->bitCount;
    }
    int hits = 0;
    unsigned lastBits = 0;
};

class RPCByNameTests : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // g_Calls outlives a single test. Entries left by an earlier one would satisfy PumpUntil
        // before any call had arrived.
        g_Calls.clear();
        caller.SetMaximumIncomingConnections(2);
        callee.SetMaximumIncomingConnections(2);
    }
    // Returns nothing because the ASSERT macros need a void function. The callee starts first so
    // that it is listening when the caller connects.
    void ConnectPeers()
    {
        ASSERT_TRUE(Start(callee, 2));
        ASSERT_TRUE(Start(caller, 2));
        ASSERT_TRUE(Connect(caller, callee));
    }
    // True once peer measured a ping of the other system (and so its clock differential).
    static bool WaitForPing(RakPeer& peer, const SystemAddress& other)
    {
        const Time end = GetTime() + 3000;
        // The cast turns a negative answer into a huge number, so it counts as not yet measured,
        // just as 65535 does.
        while ((unsigned)peer.GetLastPing(other) >= 65535 && GetTime() < end)
            RakSleep(5);
        return (unsigned)peer.GetLastPing(other) < 65535;
    }
    // True once the callee's announcement of index 0 for name reached the caller.
    bool WaitForMapping(const char* name)
    {
        // This probe carries index 0 and no text, so GetRPCString can turn it into a name only
        // through what the callee has announced.
        const std::string byIndex = CallRecord{nullptr, 0}.Bytes();
        const Time end = GetTime() + 3000;
        for (;;)
        {
            if (strcmp(caller.GetRPCString(byIndex.data(), (BitSize_t)byIndex.size() * 8, CalleeAddress()),
                       name) == 0)
                return true;
            if (GetTime() >= end)
                return false;
            RakSleep(5);
        }
    }
    // Reads the port anew at each call, so it is of use only once the callee has been started.
    SystemAddress CalleeAddress() const { return SystemAddress("127.0.0.1", PortOf(callee)); }
    SystemAddress CallerAddress() const { return SystemAddress("127.0.0.1", PortOf(caller)); }
    // Lengths go to RPC in bits, hence the factor 8. A null stamp sends an unstamped call; a
    // non-null reply makes the call block until the answer comes or the target is gone.
    bool Call(const char* name, const std::string& params, Time* stamp = nullptr, BitStream* reply = nullptr,
              PacketReliability reliability = RELIABLE_ORDERED)
    {
        return caller.RPC(name, params.data(), (BitSize_t)params.size() * 8, HIGH_PRIORITY, reliability, 0,
                          CalleeAddress(), false, stamp, UNASSIGNED_NETWORK_ID, reply);
    }
    RakPeer caller;
    RakPeer callee;
};

TEST_F(RPCByNameTests, TheFirstCallCarriesTheNameAndLaterCallsTheAnnouncedIndex)
{
    ConnectPeers();
    LineLogger sent;
    caller.AttachPlugin(&sent);
    // The first name registered on the callee gets index 0, the index that WaitForMapping probes.
    callee.RegisterAsRemoteProcedureCall("Greet", Record);
    const std::string params(4, '\x5a');
    ASSERT_TRUE(Call("Greet", params));
    ASSERT_TRUE(PumpUntil(callee, 1));

    // The caller learns the index from the mapping; its logger then names an index call from it.
    const std::string byIndex = CallRecord{nullptr, 0}.Bytes();
    // Without this wait the second call could leave before the announcement arrived and carry the
    // text again.
    ASSERT_TRUE(WaitForMapping("Greet"));
    ASSERT_TRUE(Call("Greet", params));
    ASSERT_TRUE(PumpUntil(callee, 2));
    {
        std::lock_guard<std::mutex> lock(g_CallsMutex);
        for (const Seen& c : g_Calls)
        {
            EXPECT_EQ("Greet", c.name);
            EXPECT_EQ(params, c.data);
            EXPECT_EQ(32u, c.bits);
            EXPECT_EQ(0u, c.timestamp);
            EXPECT_EQ(CallerAddress(), c.sender);
        }
    }
    // The lines are written on the caller's update thread, which may lag behind the callee's
    // procedure, so they are polled for too.
    const Time logged = GetTime() + 1000;
    while (sent.Calls("Snd").size() < 2 && GetTime() < logged)
        RakSleep(5);
    const auto lines = sent.Calls("Snd");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Greet", lines[0].first);
    EXPECT_EQ("Greet", lines[1].first);
    // Rebuilds the second message as expected: index 0, 32 parameter bits, no stamp, no reply, no
    // id. Its exact bit count must equal the logged one, and the first message, which spells out
    // the name, must be longer.
    CallRecord second{nullptr, 0};
    second.bits = 32;
    second.params = params;
    EXPECT_EQ(second.Bits(), lines[1].second) << lines[0].second;
    EXPECT_GT(lines[0].second, lines[1].second);
    caller.DetachPlugin(&sent);

    // An unknown index from a known system, and any index of a system without a slot.
    const std::string unknown = CallRecord{nullptr, 9}.Bytes();
    EXPECT_STREQ("[UNKNOWN]",
                 caller.GetRPCString(unknown.data(), (BitSize_t)unknown.size() * 8, CalleeAddress()));
    EXPECT_STREQ("[UNKNOWN]", caller.GetRPCString(byIndex.data(), (BitSize_t)byIndex.size() * 8,
                                                  SystemAddress("10.1.1.1", 9)));
}

TEST_F(RPCByNameTests, TimestampsArriveInTheReceiversClockAndLongNamesAreCut)
{
    // Puts the caller's clock 500 ms ahead, so that an unconverted stamp would miss the expected
    // value by far more than the tolerance.
    caller.SetClockOffsetForTests(500);
    ConnectPeers();
    // The callee's clock differential comes from its pings of the caller.
    ASSERT_TRUE(WaitForPing(callee, CallerAddress()));

    const std::string name255(255, 'n');
    callee.RegisterAsRemoteProcedureCall(name255.c_str(), Record);
    // The present time on the caller's clock; the callee should see it as stamp - 500.
    Time stamp = GetTime() + 500;
    // 255 letters and an X make 256 characters. The X is cut off on the way, so the call finds the
    // procedure registered under 255 letters. One character more and RPC refuses the call
    // outright.
    ASSERT_TRUE(Call((name255 + "X").c_str(), "", &stamp));
    ASSERT_TRUE(PumpUntil(callee, 1));
    EXPECT_FALSE(Call(std::string(257, 'n').c_str(), ""));
    std::lock_guard<std::mutex> lock(g_CallsMutex);
    ASSERT_EQ(1u, g_Calls.size());
    EXPECT_EQ(name255, g_Calls[0].name) << "a 256-character name loses its last character";
    EXPECT_EQ(0u, g_Calls[0].bits);
    EXPECT_EQ("", g_Calls[0].data);
    EXPECT_NEAR((double)(stamp - 500), (double)g_Calls[0].timestamp, 40.0);
}

TEST_F(RPCByNameTests, BadRecordsGiveTheirErrorAndCallNothing)
{
    ASSERT_TRUE(Start(callee, 2));
    callee.RegisterAsRemoteProcedureCall("Known", Record);
    // The order of registration fixes the indices: Known 0, Gone 1, Member 2. Unregistering Gone
    // empties slot 1 without moving Member, which gives the case with index 1 its missing node.
    callee.RegisterAsRemoteProcedureCall("Gone", Record);
    callee.RegisterClassMemberRPC("Member", MakeMemberRPC(&Target::Hit));
    callee.UnregisterAsRemoteProcedureCall("Gone");
    NetworkID id;
    id.localSystemAddress = 7;
    const std::string full = CallRecord{"Known"}.Bytes();
    // Leaves the id byte and one more, which holds the text flag and only seven bits of the
    // encoded name.
    const std::string textCut = full.substr(0, 2);
    // 200 needs more than four bits, so its compressed form takes nine, and a cut after two bytes
    // leaves only seven of them. Index 0 takes five and survives the same cut, so that record
    // fails at the parameter length instead.
    CallRecord highIndex{nullptr, 200};
    CallRecord shortParams{nullptr, 0};
    shortParams.bits = 64;
    struct Case
    {
        std::string bytes;    // the message
        const char* expected; // the text HandleRPCPacket answers
    } cases[] = {
        {std::string(1, (char)ID_RPC),
         "Internal RPC error. Bitstream not long enough, could not see if RPC name was encoded."},
        {std::string("\x1b\x01\x02", 3),
         "Internal RPC error. Bitstream not long enough, could not see if RPC name was encoded."},
        {textCut, "Internal RPC error. Could not decode unique RPC name identifier."},
        {highIndex.Bytes().substr(0, 2),
         "Internal RPC error. Could not read RPC index value from bitstream."},
        {CallRecord{nullptr, 0}.Bytes().substr(0, 2),
         "Internal RPC error. Could not get RPC parameter length."},
        {CallRecord{nullptr, 255}.Bytes(), "Internal RPC error. Invalid RPC index, function not registered."},
        {CallRecord{"Unknown"}.Bytes(), "Internal RPC error. Invalid RPC index, function not registered."},
        {CallRecord{nullptr, 1}.Bytes(), "Internal RPC error. Unable to retreive RPC node from map."},
        {CallRecord{nullptr, 60}.Bytes(), "Internal RPC error. Unable to retreive RPC node from map."},
        {CallRecord{"Member"}.Bytes(),
         "Internal RPC error. Using pointer to class member without network ID."},
        {CallRecord{"Known", 0, false, 0, false, 0, &id}.Bytes(),
         "Internal RPC error. Network ID used for static RPC function, function incorrectly called."},
        {shortParams.Bytes(), "Internal RPC error. Not enough data to read."},
    };
    // No system is connected from this address, so there is no clock differential for it either.
    const SystemAddress stranger("127.0.0.9", 9);
    for (const Case& c : cases)
    {
        const char* error = callee.HandleRPCPacket(c.bytes.data(), (int)c.bytes.size(), stranger);
        EXPECT_STREQ(c.expected, error) << c.bytes.size();
    }
    EXPECT_EQ(0u, CallCount());
    // A null return means the record was handled without an error.
    EXPECT_EQ(nullptr, callee.HandleRPCPacket(full.data(), (int)full.size(), stranger));
    // The same call stamped: the stamp reaches the procedure as it is (no clock to convert from here).
    const std::string stamped = CallRecord{"Known", 0, true, 1234}.Bytes();
    EXPECT_EQ(nullptr, callee.HandleRPCPacket(stamped.data(), (int)stamped.size(), stranger));
    EXPECT_STREQ("Known", callee.GetRPCString(stamped.data(), (BitSize_t)stamped.size() * 8,
                                              UNASSIGNED_SYSTEM_ADDRESS));
    EXPECT_STREQ("Known",
                 callee.GetRPCString(full.data(), (BitSize_t)full.size() * 8, UNASSIGNED_SYSTEM_ADDRESS));
    // Locked only after the last HandleRPCPacket: that call runs Record on this same thread, and
    // locking a std::mutex twice from one thread is not allowed.
    std::lock_guard<std::mutex> lock(g_CallsMutex);
    ASSERT_EQ(2u, g_Calls.size());
    EXPECT_EQ(1234u, g_Calls[1].timestamp);
}

TEST_F(RPCByNameTests, MemberProceduresReachTheObjectOfTheirNetworkID)
{
    ASSERT_TRUE(Start(callee, 2));
    // Declared before target, so target is destroyed first, while its manager still exists.
    NetworkIDManager manager;
    // Only an authority hands out ids, and GetNetworkID below needs one.
    manager.SetIsNetworkIDAuthority(true);
    callee.SetNetworkIDManager(&manager);
    EXPECT_EQ(callee.GetMyGUID(), manager.GetGuid());
    callee.RegisterClassMemberRPC("Hit", MakeMemberRPC(&Target::Hit));
    Target target;
    target.SetNetworkIDManager(&manager);
    const NetworkID id = target.GetNetworkID();
    ASSERT_NE(UNASSIGNED_NETWORK_ID, id);

    CallRecord call{"Hit"};
    call.id = &id;
    call.bits = 12;
    call.params = "ab";
    const std::string bytes = call.Bytes();
    EXPECT_EQ(nullptr,
              callee.HandleRPCPacket(bytes.data(), (int)bytes.size(), SystemAddress("127.0.0.9", 9)));
    EXPECT_EQ(1, target.hits);
    EXPECT_EQ(12u, target.lastBits);
    // An object that is gone is skipped without an error.
    NetworkID other = id;
    // No object has this id, so the lookup finds nothing. The call still returns null and hits
    // stays at 1.
    other.localSystemAddress = 999;
    call.id = &other;
    const std::string missing = call.Bytes();
    EXPECT_EQ(nullptr,
              callee.HandleRPCPacket(missing.data(), (int)missing.size(), SystemAddress("127.0.0.9", 9)));
    EXPECT_EQ(1, target.hits);
}

TEST_F(RPCByNameTests, ABlockingCallGetsItsReplyAndLeavesOtherPacketsAsTheyWere)
{
    callee.SetClockOffsetForTests(500);
    ConnectPeers();
    // The caller can convert the callee's stamps only after it has measured a ping.
    ASSERT_TRUE(WaitForPing(caller, CalleeAddress()));
    callee.RegisterAsRemoteProcedureCall("Twice", Twice);

    // Stamped messages from the callee wait in the caller's queue while it blocks.
    const Time sentAt = GetTime() + 500;
    for (unsigned char n = 0; n < 5; ++n)
    {
        // Each message is 1 + 8 + 1 + 1 = 11 bytes long, with n in the last, at index 10.
        BitStream m;
        m.Write((unsigned char)ID_TIMESTAMP);
        m.Write((unsigned long long)sentAt);
        m.Write((unsigned char)ID_USER_PACKET_ENUM);
        m.Write(n);
        callee.Send(&m, HIGH_PRIORITY, RELIABLE_ORDERED, 0, CallerAddress(), false);
    }
    // All five must be queued before the blocking call starts, or the test would not show that the
    // call leaves waiting packets alone and in order.
    const Time queued = GetTime() + 3000;
    while (caller.GetReceiveBufferSize() < 5 && GetTime() < queued)
        RakSleep(5);
    ASSERT_EQ(5u, caller.GetReceiveBufferSize());

    std::atomic<bool> pumping{true};
    // The call below blocks this thread, and the procedure runs only inside the callee's Receive,
    // so another thread has to pump the callee.
    std::thread pump(
        [&]
        {
            while (pumping)
                if (Packet* p = callee.Receive())
                    callee.DeallocatePacket(p);
                else
                    RakSleep(1);
        });
    BitStream reply;
    // Kept in a variable and asserted after the join: an ASSERT that returned while the thread was
    // still joinable would end the process.
    const bool answered = Call("Twice", std::string("\x01\x02\x03", 3), nullptr, &reply);
    pumping = false;
    pump.join();
    ASSERT_TRUE(answered);
    ASSERT_EQ(3u, reply.GetNumberOfBytesUsed());
    EXPECT_EQ(0, memcmp(reply.GetData(), "\x02\x04\x06", 3));

    for (unsigned char n = 0; n < 5; ++n)
    {
        Packet* p = WaitFor(caller, ID_TIMESTAMP, 1000);
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(11u, p->length);
        EXPECT_EQ(n, p->data[10]);
        BitStream in(p->data, p->length, false);
        in.IgnoreBits(8);
        unsigned long long stamp = 0;
        in.Read(stamp);
        // Made local once: 500 ms less than the callee's clock.
        EXPECT_NEAR((double)(sentAt - 500), (double)stamp, 40.0);
        caller.DeallocatePacket(p);
    }
}

TEST_F(RPCByNameTests, AWaitingCallEndsWhenItsTargetLeaves)
{
    ConnectPeers();
    callee.RegisterAsRemoteProcedureCall("Twice", Twice);
    // The callee never runs the call: it leaves instead.
    std::thread leave(
        [&]
        {
            // Gives the call on the main thread time to be sent and start waiting before its
            // target goes.
            RakSleep(200);
            callee.Shutdown(300);
        });
    BitStream reply;
    EXPECT_FALSE(Call("Twice", "x", nullptr, &reply));
    leave.join();
    EXPECT_EQ(0u, reply.GetNumberOfBitsUsed());
}

TEST_F(RPCByNameTests, ABroadcastWritesOneRecordASystemWithItsOwnNameForm)
{
    RakPeer third;
    third.SetMaximumIncomingConnections(2);
    ASSERT_TRUE(Start(third, 2));
    ConnectPeers();
    ASSERT_TRUE(Connect(caller, third));
    callee.RegisterAsRemoteProcedureCall("Hello", Record);
    // Only the callee learns the name's index first.
    ASSERT_TRUE(Call("Hello", "a"));
    ASSERT_TRUE(PumpUntil(callee, 1));
    ASSERT_TRUE(WaitForMapping("Hello"));

    // Attached only now, so that the messages of the set-up stay out of the count.
    SentMessages sent;
    caller.AttachPlugin(&sent);
    // Behind the relay's prefix that names the final receiver: 134 and its six-byte address.
    const SystemAddress relayed("1.2.3.4", 80);
    // The broadcast goes to the callee and the third system, and the next call to the callee
    // alone, which makes the three messages waited for below.
    ASSERT_TRUE(caller.RPC("Hello", "b", 8, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS,
                           true, nullptr, UNASSIGNED_NETWORK_ID, nullptr, 134, relayed));
    ASSERT_TRUE(caller.RPC("Hello", "c", 8, HIGH_PRIORITY, RELIABLE_ORDERED, 0, CalleeAddress(), false,
                           nullptr, UNASSIGNED_NETWORK_ID, nullptr, 133, relayed));
    const auto messages = sent.Wait(3);
    caller.DetachPlugin(&sent);
    ASSERT_EQ(3u, messages.size());
    for (const auto& m : messages)
    {
        const bool toCallee = m.first == CalleeAddress();
        const std::string& d = m.second;
        // Where the call record begins: behind 134 and six address bytes at 7, behind a lone 133
        // at 1.
        const size_t record = d[0] == (char)134 ? 7 : 1;
        ASSERT_GT(d.size(), record + 1);
        if (record == 7)
        {
            BitStream in((unsigned char*)d.data() + 1, 6, false);
            SystemAddress inPrefix;
            ASSERT_TRUE(in.Read(inPrefix));
            EXPECT_EQ(relayed, inPrefix);
        }
        else
            EXPECT_EQ((char)133, d[0]);
        EXPECT_EQ(ID_RPC, (unsigned char)d[record]);
        // The name-is-text bit: the callee gets the index, the third system the text.
        EXPECT_EQ(!toCallee, ((unsigned char)d[record + 1] & 0x80) != 0);
    }
}
} // namespace
