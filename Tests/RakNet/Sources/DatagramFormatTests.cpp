/*
 * Pins the byte layout of messages and datagram headers and checks what the reader accepts. The
 * tests write records through a ReliabilityLayer, compare the bytes as hex text and read them back
 * from the same stream. Cut and spoiled input must end in a null packet. Packets that were read
 * are owned by the test and go back through FreeInternalPacket. The last test also covers the size
 * budget for a datagram and the order of 24-bit indices that wrap around.
 */
#include "RakNet/Sources/ReliabilityLayer.h"

#include "RakNet/Sources/DS_RangeList.h"
#include "RakNet/Sources/RakMemoryOverride.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace RakNet;

namespace
{
// PrintHex leaves a separator after the last byte, which is dropped so that the expected texts can
// end cleanly.
std::string DatagramHex(const BitStream& stream)
{
    char text[512];
    stream.PrintHex(text, sizeof(text));
    std::string out(text);
    if (!out.empty())
        out.pop_back();
    return out;
}

// A message record over its own copy of the bytes.
struct Message
{
    // The record points into the payload of this object, so the object must outlive every use of
    // the record. All the numbers are set whatever the reliability, and the writer picks those it
    // needs. Their bytes differ from one another, so a wrong byte order shows in the hex text:
    // 0x010203 appears as 03 02 01.
    Message(PacketReliability reliability, std::vector<unsigned char> bytes)
        : payload(std::move(bytes))
    {
        record.reliability = reliability;
        record.data = payload.data();
        record.dataBitLength = (BitSize_t)payload.size() * 8;
        record.messageNumber = 0x010203;
        record.orderingIndex = 0x0A0B0C;
        record.orderingChannel = 5;
    }
    std::vector<unsigned char> payload;
    InternalPacket record;
};
} // namespace

TEST(DatagramFormatTests, MessageHeadersCarryTheirFieldsAndTheReceiptCodesTravelPlain)
{
    struct Case
    {
        PacketReliability sent;
        unsigned char wire;
        const char* hex;
    };
    // The reliability sits in the top three bits of the first byte: 2 gives 40, 3 gives 60 and 1
    // gives 20. The next two bytes are the length in bits, high byte first, so 00 10 is 16 bits
    // for "ab". The message number, ordering index and channel follow where the kind has them. A
    // kind with a receipt produces the same bytes as the plain one, so the receiver cannot tell
    // them apart.
    const Case cases[] = {
        {UNRELIABLE, 0, "00 00 10 61 62"},
        {UNRELIABLE_WITH_ACK_RECEIPT, 0, "00 00 10 61 62"},
        {RELIABLE, 2, "40 00 10 03 02 01 61 62"},
        {RELIABLE_WITH_ACK_RECEIPT, 2, "40 00 10 03 02 01 61 62"},
        {RELIABLE_ORDERED, 3, "60 00 10 03 02 01 0c 0b 0a 05 61 62"},
        {RELIABLE_ORDERED_WITH_ACK_RECEIPT, 3, "60 00 10 03 02 01 0c 0b 0a 05 61 62"},
        {UNRELIABLE_SEQUENCED, 1, "20 00 10 0c 0b 0a 05 61 62"},
    };
    ReliabilityLayer layer;
    for (const Case& c : cases)
    {
        Message message(c.sent, {'a', 'b'});
        BitStream stream;
        const BitSize_t bits = layer.WriteToBitStreamFromInternalPacket(&stream, &message.record, 0);
        EXPECT_EQ(bits, stream.GetNumberOfBitsUsed());
        EXPECT_EQ(DatagramHex(stream), c.hex) << c.sent;
        InternalPacket* read = layer.CreateInternalPacketFromBitStream(&stream, 77);
        ASSERT_NE(read, nullptr) << c.sent;
        EXPECT_EQ(read->reliability, (PacketReliability)c.wire);
        EXPECT_EQ(read->dataBitLength, 16u);
        EXPECT_EQ(read->creationTime, 77u);
        EXPECT_EQ(memcmp(read->data, "ab", 2), 0);
        // Only the reliable kinds carry a message number. For the others it reads back as
        // 0xFFFFFF, the largest 24-bit value.
        EXPECT_EQ(read->messageNumber.val, c.wire >= 2 ? 0x010203u : 0xFFFFFFu);
        // Sequenced and ordered messages carry a channel. Otherwise it reads as 0, although the
        // record sent had 5.
        EXPECT_EQ(read->orderingChannel, c.wire == 1 || c.wire >= 3 ? 5 : 0);
        ReliabilityLayer::FreeInternalPacket(read);
    }
    // The header lengths used to pack datagrams.
    Message split(RELIABLE_ORDERED, {'x'});
    split.record.splitPacketCount = 3;
    // The first byte, the length, the two 24-bit numbers and the channel make 8 + 16 + 24 + 24 + 8
    // = 80 bits, and the split fields add another 80.
    EXPECT_EQ(ReliabilityLayer::GetMessageHeaderLengthBits(&split.record), 160u);
    Message plain(UNRELIABLE, {'x'});
    EXPECT_EQ(ReliabilityLayer::GetMessageHeaderLengthBits(&plain.record), 24u);
    Message receipt(RELIABLE_WITH_ACK_RECEIPT, {'x'});
    // A reliable message adds a 24-bit number to the 24 bits of a plain one.
    EXPECT_EQ(ReliabilityLayer::GetMessageHeaderLengthBits(&receipt.record), 48u);
}

TEST(DatagramFormatTests, ACutDatagramYieldsTheMessagesBeforeTheCutAndBadMessagesAreRefused)
{
    ReliabilityLayer layer;
    BitStream datagram;
    Message first(RELIABLE, {1, 2, 3});
    Message second(UNRELIABLE, {4, 5});
    Message third(RELIABLE_ORDERED, {6, 7, 8, 9});
    third.record.splitPacketCount = 2;
    third.record.splitPacketIndex = 1;
    third.record.splitPacketId = 9;
    for (Message* m : {&first, &second, &third})
        layer.WriteToBitStreamFromInternalPacket(&datagram, &m->record, 0);
    const unsigned total = datagram.GetNumberOfBytesUsed();
    std::vector<unsigned> ends;
    {
        // The probe finds where each message ends. The first takes 6 header bytes and 3 of data
        // and ends at 9, the second takes 3 and 2 and ends at 14, the third takes 20 and 4 and
        // ends at 38.
        BitStream probe(datagram.GetData(), total, false);
        while (InternalPacket* read = layer.CreateInternalPacketFromBitStream(&probe, 0))
        {
            ends.push_back(probe.GetReadOffset() / 8);
            ReliabilityLayer::FreeInternalPacket(read);
        }
    }
    ASSERT_EQ(ends.size(), 3u);
    for (unsigned length = 0; length <= total; ++length)
    {
        // The block has exactly the length of the cut, so a read beyond it leaves the allocation,
        // where a memory checker can see it. One byte is asked for at length zero because
        // malloc(0) may return null.
        unsigned char* block = (unsigned char*)malloc(length > 0 ? length : 1);
        if (length > 0)
            memcpy(block, datagram.GetData(), length);
        BitStream prefix(block, length, false);
        unsigned count = 0;
        while (InternalPacket* read = layer.CreateInternalPacketFromBitStream(&prefix, 0))
        {
            ++count;
            ReliabilityLayer::FreeInternalPacket(read);
        }
        unsigned whole = 0;
        // Counts the messages that end at or before the cut. A cut at 13 leaves one whole message,
        // a cut at 14 leaves two.
        for (unsigned end : ends)
            whole += end <= length;
        EXPECT_EQ(count, whole) << length;
        free(block);
    }

    // Rules: channel 32, no bytes, a split index not below its count.
    struct Bad
    {
        const char* name;
        void (*spoil)(InternalPacket&);
    };
    // Valid channels are 0 to 31, and with a count of 2 the valid split indices are 0 and 1. The
    // writer does not check these, so the refusal has to come from the reader.
    const Bad bad[] = {
        {"channel 32", [](InternalPacket& r) { r.orderingChannel = 32; }},
        {"index equals count",
         [](InternalPacket& r)
         {
             r.splitPacketCount = 2;
             r.splitPacketIndex = 2;
         }},
    };
    for (const Bad& b : bad)
    {
        Message m(RELIABLE_ORDERED, {1, 2});
        b.spoil(m.record);
        BitStream stream;
        layer.WriteToBitStreamFromInternalPacket(&stream, &m.record, 0);
        EXPECT_EQ(layer.CreateInternalPacketFromBitStream(&stream, 0), nullptr) << b.name;
    }
    BitStream empty;
    // A reliable message with a length of zero bits. The byte after its number keeps the stream
    // from simply ending there, so the refusal is due to the length.
    empty.Write((unsigned char)0x40);
    empty.Write((unsigned short)0);
    empty.Write(uint24_t(1));
    empty.Write((unsigned char)0);
    EXPECT_EQ(layer.CreateInternalPacketFromBitStream(&empty, 0), nullptr);
}

TEST(DatagramFormatTests, DatagramHeadersRangeListsBudgetsAndTheOrderingWindow)
{
    DatagramHeaderFormat data;
    data.isValid = true;
    data.isContinuousSend = true;
    data.needsArrivalRate = true;
    data.sourceTime = 0x1122334455ull;
    data.datagramNumber = 0x000102;
    BitStream stream;
    data.Serialize(&stream);
    // 8c is 1000 1100: valid, not an ack, nak or packet pair, then continuous send and arrival
    // rate needed. The time takes eight bytes but only its low 32 bits travel, so the 0x11 on top
    // is lost. The datagram number comes last, low byte first.
    EXPECT_EQ(DatagramHex(stream), "8c 00 00 00 00 22 33 44 55 02 01 00");
    DatagramHeaderFormat read;
    read.Deserialize(&stream);
    EXPECT_TRUE(read.isValid && !read.isAck && !read.isNak && !read.isPacketPair);
    EXPECT_TRUE(read.isContinuousSend && read.needsArrivalRate);
    EXPECT_EQ(read.sourceTime, 0x22334455u);
    EXPECT_EQ(read.datagramNumber.val, 0x102u);

    DatagramHeaderFormat ack;
    ack.isValid = true;
    ack.isAck = true;
    ack.hasArrivalRate = true;
    ack.arrivalRate = 1.0f;
    ack.sourceTime = 7;
    BitStream ackStream;
    ack.Serialize(&ackStream);
    DataStructures::RangeList<uint24_t> acks;
    acks.Insert(5);
    acks.Serialize(&ackStream, 1000, false);
    // e0 holds the flags valid, ack and has arrival rate. The time follows, then 1.0f as 3f 80 00
    // 00, a range count of 1, a byte marking a range of a single number, and the number 5.
    EXPECT_EQ(DatagramHex(ackStream), "e0 00 00 00 00 00 00 00 07 3f 80 00 00 00 01 01 05 00 00");
    DatagramHeaderFormat readAck;
    readAck.Deserialize(&ackStream);
    EXPECT_TRUE(readAck.isAck && readAck.hasArrivalRate && !readAck.isNak && !readAck.isPacketPair);
    EXPECT_EQ(readAck.arrivalRate, 1.0f);
    DataStructures::RangeList<uint24_t> readRanges;
    EXPECT_TRUE(readRanges.Deserialize(&ackStream));
    EXPECT_EQ(readRanges.Size(), 1u);

    DatagramHeaderFormat nak;
    nak.isValid = true;
    nak.isNak = true;
    BitStream nakStream;
    nak.Serialize(&nakStream);
    DatagramHeaderFormat readNak;
    readNak.Deserialize(&nakStream);
    EXPECT_TRUE(readNak.isNak && !readNak.isAck);
    // A nak header is just its three flags and carries no time.
    EXPECT_EQ(nakStream.GetNumberOfBitsUsed(), 3u);

    ReliabilityLayer layer;
    layer.congestionManager.Init(0, 1492 - 28);
    // Without a key 17 bytes are set aside, which leaves 1447. With one it is 32, leaving 1432
    // bytes or 11456 bits.
    EXPECT_EQ(layer.GetMaxDatagramSizeExcludingMessageHeaderBytes(), 1464 - 17);
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    layer.encryptor.SetKey(key);
    EXPECT_EQ(layer.GetMaxDatagramSizeExcludingMessageHeaderBits(), 8u * (1464 - 32));

    struct Window
    {
        uint32_t index;
        uint32_t waiting;
        bool older;
    };
    // An index is older if it lies behind the awaited one by less than half of the 24-bit range.
    // 0xFFFFF0 is 18 steps behind 2 across the wrap, so it is older, while 0x7FFFFF lies ahead of
    // 2. The awaited index itself is not older.
    for (const Window w : {Window{5, 0x800003, true}, Window{0x7FFFFF, 2, false}, Window{0xFFFFF0, 2, true},
                           Window{2, 2, false}, Window{1, 2, true}, Window{0x800004, 0x800003, false}})
        EXPECT_EQ(ReliabilityLayer::IsOlderOrderedPacket(w.index, w.waiting), w.older)
            << w.index << " " << w.waiting;
}
