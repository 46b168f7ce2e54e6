/*
 * Drives ReliabilityLayer objects against each other and checks what arrives, what is resent and
 * what is refused. Most tests use a Pair: Step advances a simulated clock, updates both layers,
 * whose sends land in a MemoryLink queue, and then hands the queued datagrams to the other end,
 * after which ReceiveAll collects the finished messages. The link is installed in the SocketLayer
 * singleton, so only the Pair built last has its traffic captured, and an older one must not be
 * stepped after that. Recorder plugins expose pieces, bytes and errors that the receive call does
 * not return. The last test leaves the simulation and runs over real sockets and real time.
 */
#include "RakNet/Sources/ReliabilityLayer.h"

#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/PluginInterface2.h"
#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/SocketLayer.h"
#include "Tests/RakNet/Sources/LossyRelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace RakNet;

namespace
{
struct Datagram
{
    // The end that the datagram is for, 1 or 2; these are also the socket numbers that Pair passes
    // to the layers.
    int to;
    std::vector<char> bytes;
};

// Two layers joined in memory: what end 1 sends reaches end 2 and back, dropped, held back and
// duplicated by a seeded generator.
class MemoryLink : public SocketLayerOverride
{
  public:
    int OverrideSendTo(int s, const char* data, int length, SystemAddress) override
    {
        const int to = s == 1 ? 2 : 1;
        // Counted before any drop, so sent is the number of attempts by both ends and not of
        // deliveries.
        ++sent;
        // Forced drops come before the random draws and use none of them, so a test can pick
        // exactly which datagrams are lost.
        if (dropNext > 0)
        {
            --dropNext;
            // A lost datagram returns the same value as a delivered one, so the sending layer
            // cannot notice the loss here.
            return 0;
        }
        // Draws lie in [0, 1), so a loss of 0 never drops and a loss of 1.0 always does.
        if (chance(random) < loss)
            return 0;
        Datagram d{to, std::vector<char>(data, data + length)};
        if (chance(random) < duplicate)
            queue.push_back(d);
        // The position is drawn from 0 to size - 1, so a reordered datagram always lands ahead of
        // at least one that was queued earlier.
        if (chance(random) < reorder && !queue.empty())
            queue.insert(queue.begin() + (long)(random() % queue.size()), d);
        else
            queue.push_back(d);
        return 0;
    }
    // Nothing is received through the socket path; Pair::DeliverAll passes the datagrams to the
    // layers itself.
    int OverrideRecvFrom(int, RakPeer*, char[1492], SystemAddress*, bool) override { return 0; }

    // The fixed seed gives every new link the same sequence of draws.
    std::mt19937 random{7};
    std::uniform_real_distribution<double> chance{0.0, 1.0};
    double loss = 0;
    double duplicate = 0;
    double reorder = 0;
    int dropNext = 0;
    int sent = 0;
    std::vector<Datagram> queue;
};

// Records the messages a layer parses and the acknowledgements it sees.
class Recorder : public PluginInterface2
{
  public:
    void OnInternalPacket(InternalPacket* p, unsigned, SystemAddress, uint64_t, int isSend) override
    {
        // Called for both directions: on sending, the piece count and size are kept to check
        // splitting; on receiving, the payload is rounded up to bytes and summed to check the
        // statistics.
        if (isSend)
            sentPieces.push_back({p->splitPacketCount, p->dataBitLength});
        else
            parsedBytes += BITS_TO_BYTES(p->dataBitLength);
    }
    void OnReliabilityLayerPacketError(const char* text, const BitSize_t, SystemAddress) override
    {
        errors.push_back(text);
    }
    struct Piece
    {
        uint32_t count;
        uint32_t bits;
    };
    std::vector<Piece> sentPieces;
    uint64_t parsedBytes = 0;
    std::vector<std::string> errors;
};

// Two layers with their link, recorders and addresses. End a uses socket 1 and addressA, end b
// socket 2 and addressB.
struct Pair
{
    Pair()
    {
        SocketLayer::Instance()->SetSocketLayerOverride(&link);
        for (ReliabilityLayer* layer : {&a, &b})
        {
            layer->Reset(true, 1492);
            // Far longer than the 30 simulated seconds that the longest loop, 3000 steps of 10 ms,
            // can take, so heavy loss does not end the connection midway.
            layer->SetTimeoutTime(1000000);
        }
        aPlugins.Insert(&aRecorder, __FILE__, __LINE__);
        bPlugins.Insert(&bRecorder, __FILE__, __LINE__);
        // The real clock is read once. From here on now moves only in Step, so retransmission
        // timing does not depend on how fast the machine is.
        now = GetTimeUS() + 1;
    }
    // The singleton holds a plain pointer to link, which is destroyed right after this body, so it
    // must be cleared first.
    ~Pair() { SocketLayer::Instance()->SetSocketLayerOverride(nullptr); }

    // One step of 10 ms: both layers update, then every queued datagram arrives.
    void Step(bool deliver = true)
    {
        now += 10000;
        // a updates before b. A datagram sent by a is therefore answered by b in the next step at
        // the earliest, and tests that drop a chosen number of datagrams count on this order.
        a.Update(1, addressB, 1492, now, 0, aPlugins, nullptr, 0);
        b.Update(2, addressA, 1492, now, 0, bPlugins, nullptr, 0);
        if (deliver)
            DeliverAll();
    }
    void DeliverAll()
    {
        std::vector<Datagram> arriving;
        // Swapping empties the queue first, so anything sent during delivery waits for the next
        // call and cannot disturb the loop.
        arriving.swap(link.queue);
        for (Datagram& d : arriving)
        {
            ReliabilityLayer& to = d.to == 2 ? b : a;
            // The source address and plugin list have to match the receiving end: a datagram for b
            // comes from addressA.
            to.HandleSocketReceiveFromConnectedPlayer(
                d.bytes.data(), (unsigned)d.bytes.size(), d.to == 2 ? addressA : addressB,
                d.to == 2 ? bPlugins : aPlugins, 1492, d.to, nullptr, 0, now);
        }
    }
    std::vector<std::vector<unsigned char>> ReceiveAll(ReliabilityLayer& layer)
    {
        std::vector<std::vector<unsigned char>> out;
        unsigned char* data = nullptr;
        // Receive returns the length in bits, or 0 when no message is ready. The buffer then
        // belongs to the caller and is released with rakFree_Ex.
        while (BitSize_t bits = layer.Receive(&data))
        {
            out.emplace_back(data, data + BITS_TO_BYTES(bits));
            rakFree_Ex(data, __FILE__, __LINE__);
        }
        return out;
    }

    MemoryLink link;
    ReliabilityLayer a;
    ReliabilityLayer b;
    Recorder aRecorder;
    Recorder bRecorder;
    DataStructures::List<PluginInterface2*> aPlugins;
    DataStructures::List<PluginInterface2*> bPlugins;
    SystemAddress addressA = SystemAddress("10.0.0.1", 1);
    SystemAddress addressB = SystemAddress("10.0.0.2", 2);
    TimeUS now;
};

// Builds a recognisable message: byte 0 is the code, byte 1 the channel, bytes 2 to 5 the index in
// host byte order, and the rest zeros. The size must be at least 6.
std::vector<unsigned char> Tagged(unsigned char code, unsigned char channel, uint32_t index, size_t size = 8)
{
    std::vector<unsigned char> bytes(size, 0);
    bytes[0] = code;
    bytes[1] = channel;
    memcpy(bytes.data() + 2, &index, 4);
    return bytes;
}
} // namespace

TEST(ReliabilityLayerTests, EachReliabilityKeepsItsPromiseOverALossyReorderingDuplicatingLink)
{
    const PacketReliability codes[] = {UNRELIABLE, UNRELIABLE_SEQUENCED, RELIABLE, RELIABLE_ORDERED,
                                       RELIABLE_SEQUENCED};
    for (const double loss : {0.0, 0.05, 0.2})
    {
        Pair pair;
        pair.link.loss = loss;
        pair.link.duplicate = 0.05;
        // This pass runs without duplication so that the check on UNRELIABLE further down can
        // blame any double on the layer.
        if (loss == 0.05)
            pair.link.duplicate = 0;
        pair.link.reorder = 0.1;
        const uint32_t perCode = 1000;
        for (uint32_t i = 0; i < perCode; ++i)
            for (const PacketReliability code : codes)
            {
                const unsigned char channel = (unsigned char)(i % 3);
                std::vector<unsigned char> message = Tagged((unsigned char)code, channel, i);
                ASSERT_TRUE(pair.a.Send((char*)message.data(), (BitSize_t)message.size() * 8, HIGH_PRIORITY,
                                        code, channel, true, 1492, pair.now, 0));
            }
        std::map<int, std::vector<uint32_t>> received;
        // Stops when a has nothing left to send or have acknowledged and the link is empty. The
        // step limit turns a stall into a failed check instead of an endless loop.
        for (int step = 0; step < 3000 && (pair.a.IsOutgoingDataWaiting() || !pair.link.queue.empty());
             ++step)
        {
            pair.Step();
            for (const std::vector<unsigned char>& m : pair.ReceiveAll(pair.b))
            {
                uint32_t index;
                memcpy(&index, m.data() + 2, 4);
                // Channels stay below 16, so code * 16 + channel is a different key for every pair
                // of code and channel.
                received[m[0] * 16 + m[1]].push_back(index);
            }
        }
        EXPECT_FALSE(pair.a.IsOutgoingDataWaiting()) << loss;
        for (const PacketReliability code : codes)
            for (unsigned char channel = 0; channel < 3; ++channel)
            {
                const std::vector<uint32_t>& got = received[code * 16 + channel];
                std::vector<uint32_t> expected;
                // The sender used channel i % 3, so channel 0 expects 0, 3, ... 999, which is 334
                // messages, and channels 1 and 2 expect 333 each.
                for (uint32_t i = channel; i < perCode; i += 3)
                    expected.push_back(i);
                std::set<uint32_t> unique(got.begin(), got.end());
                // Unreliable messages carry no number to filter by: a datagram the link doubles
                // doubles them (checked on a link that does not double, below).
                if (code != UNRELIABLE)
                {
                    EXPECT_EQ(unique.size(), got.size()) << "duplicates, code " << code << " loss " << loss;
                }
                if (code == RELIABLE_ORDERED)
                {
                    EXPECT_EQ(got, expected) << "ordered, loss " << loss;
                }
                else if (code == RELIABLE)
                {
                    // The set puts the indices in order, so this demands that everything arrived
                    // but not in what sequence.
                    EXPECT_EQ(std::vector<uint32_t>(unique.begin(), unique.end()), expected)
                        << "loss " << loss;
                }
                else if (code == RELIABLE_SEQUENCED || code == UNRELIABLE_SEQUENCED)
                {
                    // Sequenced messages may have gaps, since late ones are discarded, but an
                    // older index must not follow a newer one.
                    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()))
                        << "sequenced " << code << " loss " << loss;
                }
                if (loss == 0.0 && code != UNRELIABLE && code != UNRELIABLE_SEQUENCED)
                {
                    EXPECT_FALSE(got.empty());
                }
                if (code == UNRELIABLE && pair.link.duplicate == 0)
                {
                    EXPECT_EQ(unique.size(), got.size()) << "unreliable doubled by the layer, loss " << loss;
                }
            }
        // Every message byte the receiver parsed was either processed or ignored.
        RakNetStatistics stats;
        pair.b.GetStatistics(&stats);
        EXPECT_EQ(stats.runningTotal[USER_MESSAGE_BYTES_RECEIVED_PROCESSED] +
                      stats.runningTotal[USER_MESSAGE_BYTES_RECEIVED_IGNORED],
                  pair.bRecorder.parsedBytes)
            << loss;
    }
}

TEST(ReliabilityLayerTests, LostMessagesAreResentAtTheTimeOutOrAtOnceAfterANak)
{
    Pair pair;
    const std::vector<unsigned char> message = Tagged(RELIABLE, 0, 1);
    pair.a.Send((char*)message.data(), 64, HIGH_PRIORITY, RELIABLE, 0, true, 1492, pair.now, 0);
    // a sends first in a step, so the datagram dropped is the one that carries the message.
    pair.link.dropNext = 1;
    pair.Step();
    EXPECT_TRUE(pair.ReceiveAll(pair.b).empty());
    const int sentAfterFirst = pair.link.sent;
    // Nothing more goes until the retransmission time-out of 1,000,000 us.
    for (int i = 0; i < 90; ++i)
        pair.Step();
    EXPECT_TRUE(pair.ReceiveAll(pair.b).empty());
    // The count covers both ends, so it also shows that b sent nothing during these 900 ms.
    EXPECT_EQ(pair.link.sent, sentAfterFirst);
    // The message first went out at 10 ms and is due again at about 1010 ms. These steps take the
    // clock from 910 to 1110 ms, past that point.
    for (int i = 0; i < 20; ++i)
        pair.Step();
    EXPECT_EQ(pair.ReceiveAll(pair.b).size(), 1u);
    // Empty only because the acknowledgement has come back as well; arrival at b alone would not
    // clear it.
    EXPECT_TRUE(pair.a.IsResendQueueEmpty());

    // A gap in the datagram numbers is reported and the lost message resent at the next update.
    Pair nak;
    const std::vector<unsigned char> first = Tagged(RELIABLE, 0, 1);
    nak.a.Send((char*)first.data(), 64, HIGH_PRIORITY, RELIABLE, 0, true, 1492, nak.now, 0);
    nak.link.dropNext = 1;
    nak.Step();
    const std::vector<unsigned char> second = Tagged(RELIABLE, 0, 2);
    // The second datagram gets through and shows b the gap left by the first. The five steps after
    // it span 50 ms, so the time-out cannot be what brings the first message back.
    nak.a.Send((char*)second.data(), 64, HIGH_PRIORITY, RELIABLE, 0, true, 1492, nak.now, 0);
    for (int i = 0; i < 5; ++i)
        nak.Step();
    EXPECT_EQ(nak.ReceiveAll(nak.b).size(), 2u);

    // A message reported lost is resent at once even behind an older one still waiting for its
    // acknowledgement (here the acknowledgement of message 0 and the datagram of message 1 are lost).
    Pair behind;
    const std::vector<unsigned char> m0 = Tagged(RELIABLE, 0, 0), m1 = Tagged(RELIABLE, 0, 1),
                                     m2 = Tagged(RELIABLE, 0, 2);
    behind.a.Send((char*)m0.data(), 64, HIGH_PRIORITY, RELIABLE, 0, true, 1492, behind.now, 0);
    behind.Step();
    behind.a.Send((char*)m1.data(), 64, HIGH_PRIORITY, RELIABLE, 0, true, 1492, behind.now, 0);
    // Two drops in one step: a sends message 1 first, then b sends its acknowledgement of message
    // 0, which arrived at the end of the step before.
    behind.link.dropNext = 2;
    behind.Step();
    behind.a.Send((char*)m2.data(), 64, HIGH_PRIORITY, RELIABLE, 0, true, 1492, behind.now, 0);
    for (int i = 0; i < 5; ++i)
        behind.Step();
    EXPECT_EQ(behind.ReceiveAll(behind.b).size(), 3u);

    // Silence past the time-out with messages in flight kills the connection.
    ReliabilityLayer alone;
    alone.Reset(true, 1492);
    // This layer keeps the limit it has after Reset, as SetTimeoutTime is not called. The times
    // are in milliseconds, and the two checks lie on either side of 10 seconds.
    EXPECT_FALSE(alone.AckTimeout(GetTimeMS() + 10000));
    EXPECT_TRUE(alone.AckTimeout(GetTimeMS() + 10002));
}

TEST(ReliabilityLayerTests, ReceiptsFollowAcknowledgementsAndTheResendBufferHoldsAtMost512)
{
    Pair pair;
    const std::vector<unsigned char> message = Tagged(RELIABLE_WITH_ACK_RECEIPT, 0, 1);
    pair.a.Send((char*)message.data(), 64, HIGH_PRIORITY, RELIABLE_WITH_ACK_RECEIPT, 0, true, 1492, pair.now,
                77);
    pair.a.Send((char*)message.data(), 64, HIGH_PRIORITY, RELIABLE_ORDERED_WITH_ACK_RECEIPT, 1, true, 1492,
                pair.now, 78);
    for (int i = 0; i < 5; ++i)
        pair.Step();
    // Receipts come out of the sender's own Receive, mixed in with ordinary messages, once the
    // acknowledgement has arrived.
    const std::vector<std::vector<unsigned char>> receipts = pair.ReceiveAll(pair.a);
    ASSERT_EQ(receipts.size(), 2u);
    std::set<uint32_t> numbers;
    for (const std::vector<unsigned char>& r : receipts)
    {
        // One byte of message id and the 4-byte number that was passed as the last argument of
        // Send.
        ASSERT_EQ(r.size(), 5u);
        EXPECT_EQ(r[0], ID_SND_RECEIPT_ACKED);
        uint32_t number;
        memcpy(&number, r.data() + 1, 4);
        numbers.insert(number);
    }
    // A set is compared because the order of the two receipts is not part of the check.
    EXPECT_EQ(numbers, (std::set<uint32_t>{77, 78}));

    // With nothing acknowledged, 512 reliable messages fill the resend buffer and the rest wait.
    Pair blocked;
    blocked.link.loss = 1.0;
    // Messages of one byte, so that the first window of slow start holds more than 512 of them.
    for (uint32_t i = 0; i < 600; ++i)
    {
        const unsigned char m = (unsigned char)i;
        blocked.a.Send((char*)&m, 8, HIGH_PRIORITY, RELIABLE, 0, true, 1492, blocked.now, 0);
    }
    for (int i = 0; i < 200; ++i)
        blocked.Step();
    // Two simulated seconds pass the retransmission time-out, yet resending frees no place; only
    // an acknowledgement would.
    EXPECT_EQ(blocked.a.GetResendListDataSize(), 512u);
    EXPECT_TRUE(blocked.a.ResendBufferOverflow());
    RakNetStatistics stats;
    blocked.a.GetStatistics(&stats);
    // 600 sent less the 512 in the resend buffer leaves 88 that have not been given a place.
    EXPECT_EQ(stats.messageInSendBuffer[HIGH_PRIORITY], 88u);
}

TEST(ReliabilitySplitTests, LargeMessagesSplitToTheBudgetAndArriveWholeInAnyOrder)
{
    Pair pair;
    // One byte more than the 1427 that fit in a piece at an MTU of 1492, so the second piece
    // carries a single byte.
    std::vector<unsigned char> big(1428);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (unsigned char)(i * 13);
    pair.a.Send((char*)big.data(), (BitSize_t)big.size() * 8, HIGH_PRIORITY, UNRELIABLE, 0, true, 1492,
                pair.now, 0);
    for (int i = 0; i < 5; ++i)
        pair.Step();
    ASSERT_EQ(pair.aRecorder.sentPieces.size(), 2u);
    EXPECT_EQ(pair.aRecorder.sentPieces[0].count, 2u);
    EXPECT_EQ(pair.aRecorder.sentPieces[0].bits, 1427u * 8);
    EXPECT_EQ(pair.aRecorder.sentPieces[1].bits, 8u);
    std::vector<std::vector<unsigned char>> got = pair.ReceiveAll(pair.b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], big);

    Pair order;
    order.b.SetSplitMessageProgressInterval(1);
    std::vector<unsigned char> large(3000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = (unsigned char)(i * 7 + 1);
    order.a.Send((char*)large.data(), (BitSize_t)large.size() * 8, HIGH_PRIORITY, RELIABLE_ORDERED, 0, true,
                 1492, order.now, 0);
    // The datagrams are left in the queue so that their order can be changed by hand.
    order.Step(false);
    ASSERT_EQ(order.aRecorder.sentPieces.size(), 3u);
    // 3000 - 2 * 1427 = 146 bytes remain for the last piece.
    EXPECT_EQ(order.aRecorder.sentPieces[2].bits, 146u * 8);
    // The three pieces' datagrams arrive 2, 0, 1.
    ASSERT_EQ(order.link.queue.size(), 3u);
    // The first swap turns 0, 1, 2 into 2, 1, 0 and the second turns that into 2, 0, 1.
    std::swap(order.link.queue[0], order.link.queue[2]);
    std::swap(order.link.queue[1], order.link.queue[2]);
    order.DeliverAll();
    got = order.ReceiveAll(order.b);
    // One progress report and the message. The report counts two pieces, 2 and 0; piece 1
    // completes the message, which is delivered instead of a further report.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][0], ID_DOWNLOAD_PROGRESS);
    uint32_t held;
    memcpy(&held, got[0].data() + 1, 4);
    EXPECT_EQ(held, 2u);
    EXPECT_EQ(got[1], large);
}

TEST(ReliabilityHostileInputTests, HostileDatagramsFinishBoundedAndAreRefused)
{
    Pair pair;
    // An acknowledgement of every datagram number there is.
    BitStream ack;
    DatagramHeaderFormat header;
    header.isValid = true;
    header.isAck = true;
    header.Serialize(&ack);
    DataStructures::RangeList<uint24_t> everything;
    // A single range from 0 to 0xFFFFFF covers all 16,777,216 values of a 24-bit number. It takes
    // few bytes to send, so the work it causes must not grow with the width of the range. b has
    // sent nothing that it could acknowledge.
    everything.ranges.InsertAtEnd(DataStructures::RangeNode<uint24_t>(0, 0xFFFFFF), __FILE__, __LINE__);
    everything.Serialize(&ack, 100000, false);
    EXPECT_TRUE(pair.b.HandleSocketReceiveFromConnectedPlayer((const char*)ack.GetData(),
                                                              ack.GetNumberOfBytesUsed(), pair.addressA,
                                                              pair.bPlugins, 1492, 2, nullptr, 0, pair.now));

    // A split message claiming 0xFFFFFFFF pieces, and pieces of one id that disagree.
    auto splitDatagram = [&](uint32_t count, uint32_t index, unsigned bytes, uint24_t datagramNumber)
    {
        BitStream d;
        DatagramHeaderFormat h;
        h.isValid = true;
        h.datagramNumber = datagramNumber;
        h.Serialize(&d);
        std::vector<unsigned char> payload(bytes, 1);
        InternalPacket piece;
        piece.reliability = RELIABLE;
        piece.messageNumber = datagramNumber;
        piece.splitPacketCount = count;
        piece.splitPacketIndex = index;
        piece.splitPacketId = 5;
        piece.dataBitLength = bytes * 8;
        piece.data = payload.data();
        pair.b.WriteToBitStreamFromInternalPacket(&d, &piece, 0);
        return pair.b.HandleSocketReceiveFromConnectedPlayer((const char*)d.GetData(),
                                                             d.GetNumberOfBytesUsed(), pair.addressA,
                                                             pair.bPlugins, 1492, 2, nullptr, 0, pair.now);
    };
    EXPECT_TRUE(splitDatagram(0xFFFFFFFFu, 3, 100, 0));
    // This piece fixes the message at 4 pieces of 100 bytes. Those after it differ in length,
    // differ in count, or repeat index 0. With the oversized count before it, that makes the four
    // refusals expected below. The calls still return true, because only the piece is refused and
    // not the datagram.
    EXPECT_TRUE(splitDatagram(4, 0, 100, 1));
    EXPECT_TRUE(splitDatagram(4, 1, 200, 2));
    EXPECT_TRUE(splitDatagram(5, 2, 100, 3));
    EXPECT_TRUE(splitDatagram(4, 0, 100, 4));
    EXPECT_GE(std::count(pair.bRecorder.errors.begin(), pair.bRecorder.errors.end(), "split message refused"),
              4);
    EXPECT_TRUE(pair.ReceiveAll(pair.b).empty());

    // Ten thousand ordered messages that come early: held to the limit, then the connection is dead.
    Pair early;
    for (uint32_t i = 0; i < 10000; ++i)
    {
        BitStream d;
        DatagramHeaderFormat h;
        h.isValid = true;
        h.datagramNumber = i;
        h.Serialize(&d);
        unsigned char payload[4] = {1, 2, 3, 4};
        InternalPacket message;
        message.reliability = RELIABLE_ORDERED;
        message.messageNumber = i;
        // Indices start at 1 and index 0 is never sent, so every message has to wait for one that
        // does not come.
        message.orderingIndex = i + 1;
        message.dataBitLength = 32;
        message.data = payload;
        early.b.WriteToBitStreamFromInternalPacket(&d, &message, 0);
        early.b.HandleSocketReceiveFromConnectedPlayer((const char*)d.GetData(), d.GetNumberOfBytesUsed(),
                                                       early.addressA, early.bPlugins, 1492, 2, nullptr, 0,
                                                       early.now);
    }
    EXPECT_TRUE(early.b.IsDeadConnection());
    EXPECT_TRUE(early.ReceiveAll(early.b).empty());

    // Short, invalid and undecryptable datagrams.
    const char tiny[2] = {1, 2};
    // Datagrams that are too short or not marked valid are dropped with a result of true; the
    // failed decryption below is the one case here that returns false.
    EXPECT_TRUE(pair.b.HandleSocketReceiveFromConnectedPlayer(tiny, 2, pair.addressA, pair.bPlugins, 1492, 2,
                                                              nullptr, 0, pair.now));
    const char invalid[4] = {0, 0, 0, 0};
    EXPECT_TRUE(pair.b.HandleSocketReceiveFromConnectedPlayer(invalid, 4, pair.addressA, pair.bPlugins, 1492,
                                                              2, nullptr, 0, pair.now));
    const unsigned char key[16] = {9};
    // Set last, because from here on b expects encrypted datagrams and the plain ones above would
    // no longer reach their checks.
    pair.b.SetEncryptionKey(key);
    char garbage[32] = {1};
    EXPECT_FALSE(pair.b.HandleSocketReceiveFromConnectedPlayer(garbage, 32, pair.addressA, pair.bPlugins,
                                                               1492, 2, nullptr, 0, pair.now));
    EXPECT_NE(std::find(pair.bRecorder.errors.begin(), pair.bRecorder.errors.end(),
                        std::string("Decryption failed")),
              pair.bRecorder.errors.end());
}

namespace
{
// Passes everything waiting on the socket to the layer and returns without blocking. The sender's
// address is not read from the socket: the caller supplies the relay address that stands for the
// other end.
void DrainSocket(int s, ReliabilityLayer& layer, SystemAddress& from,
                 DataStructures::List<PluginInterface2*>& plugins)
{
    char buffer[1500];
    for (;;)
    {
        const ssize_t length = recv(s, buffer, sizeof(buffer), MSG_DONTWAIT);
        // Covers an empty socket, for which recv with MSG_DONTWAIT returns -1, as well as an error
        // or a datagram of length zero.
        if (length <= 0)
            return;
        layer.HandleSocketReceiveFromConnectedPlayer(buffer, (unsigned)length, from, plugins, 1492, s,
                                                     nullptr, 0, GetTimeUS());
    }
}
} // namespace

TEST(ReliabilityLayerTests, ReliableOrderedMessagesCrossALossyRelayOverRealSocketsOnceAndInOrder)
{
    // Port 0 lets the system choose a free port, which is why GetLocalPort is asked for it before
    // the relay starts.
    const int socketA = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    const int socketB = SocketLayer::CreateBoundSocket(0, true, "127.0.0.1");
    ASSERT_GE(socketA, 0);
    ASSERT_GE(socketB, 0);
    TransportTest::LossyRelay relay;
    relay.Start(SystemAddress("127.0.0.1", SocketLayer::GetLocalPort(socketA)),
                SystemAddress("127.0.0.1", SocketLayer::GetLocalPort(socketB)));
    // Neither layer is given the other's real address. a sends to the relay port that faces it, as
    // if that were b, and b does the same on its side.
    SystemAddress viaRelayToB("127.0.0.1", relay.PortFacingA());
    SystemAddress viaRelayToA("127.0.0.1", relay.PortFacingB());
    ReliabilityLayer a;
    ReliabilityLayer b;
    a.Reset(true, 1492);
    b.Reset(true, 1492);
    DataStructures::List<PluginInterface2*> plugins;
    const uint32_t count = 1000;
    for (uint32_t i = 0; i < count; ++i)
    {
        const std::vector<unsigned char> m = Tagged(RELIABLE_ORDERED, 0, i, 200);
        a.Send((char*)m.data(), (BitSize_t)m.size() * 8, HIGH_PRIORITY, RELIABLE_ORDERED, 0, true, 1492,
               GetTimeUS(), 0);
    }
    std::vector<uint32_t> received;
    // Caps the loop at 20 seconds, so a message that never arrives shows up as a failed comparison
    // and not as a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.size() < count && std::chrono::steady_clock::now() < deadline)
    {
        // Real time is used here, so resends depend on the actual clock. This also needs no
        // override to be installed, which the destructor of Pair ensures.
        const TimeUS now = GetTimeUS();
        a.Update(socketA, viaRelayToB, 1492, now, 0, plugins, nullptr, 0);
        b.Update(socketB, viaRelayToA, 1492, now, 0, plugins, nullptr, 0);
        DrainSocket(socketB, b, viaRelayToA, plugins);
        DrainSocket(socketA, a, viaRelayToB, plugins);
        unsigned char* data = nullptr;
        while (BitSize_t bits = b.Receive(&data))
        {
            uint32_t index;
            // Tagged puts the index at byte 2, which is not aligned for a uint32_t, so it is
            // copied out and not read through a cast pointer.
            memcpy(&index, data + 2, 4);
            received.push_back(index);
            rakFree_Ex(data, __FILE__, __LINE__);
            (void)bits;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    relay.stop = true;
    std::vector<uint32_t> expected(count);
    for (uint32_t i = 0; i < count; ++i)
        expected[i] = i;
    // One comparison covers loss, repeats and order, since any of them would make the vectors
    // differ.
    EXPECT_EQ(received, expected);
    close(socketA);
    close(socketB);
}
