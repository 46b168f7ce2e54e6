/*
 * Checks BitStream by writing values, comparing the resulting bytes and bit counts, and reading
 * the values back. A table of write and read pairs pins down the wire format, and one test runs
 * through it with a fresh stream per entry. The other tests cover unaligned positions, empty and
 * truncated input, length limits, buffer ownership and growth, and copies between streams. A
 * stream keeps separate read and write positions, so a case can write and then read without a
 * rewind. The data carries no type tags, so reads have to follow the order of the writes.
 */
#include "RakNet/Sources/BitStream.h"

#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/RakNetTypes.h"
#include "RakNet/Sources/RakString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using RakNet::BitStream;

namespace
{
// Drops the space that PrintHex leaves after the last byte, so expected strings can be written
// plainly. At three characters a byte the buffer covers about 170 bytes; the longest table entry
// has 8.
std::string Hex(const BitStream& stream)
{
    char text[512];
    stream.PrintHex(text, sizeof(text));
    std::string out(text);
    // The empty test has to come first, since back() on an empty string is undefined behaviour.
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// One row of the format table. The hex text shows whole bytes, so unused low bits of the last byte
// appear as zeros, and the bit count tells how much of it is real. readBack has to consume exactly
// that many bits, because the test compares the read offset with the count.
struct WriteCase
{
    const char* name;
    std::function<void(BitStream&)> write;
    // Bytes as PrintHex shows them, and the bits written.
    const char* hex;
    unsigned bits;
    // Reads the value back; true when it equals what was written.
    std::function<bool(BitStream&)> readBack;
};

// Sets the local part alone and leaves guid at its default value.
RakNet::NetworkID LocalOnlyNetworkID(unsigned short local)
{
    RakNet::NetworkID id;
    id.localSystemAddress = local;
    return id;
}

// The table is built on the first call and then shared, so the returned reference stays valid
// between calls. The lambdas capture nothing, so a row carries no state from one run to the next.
const std::vector<WriteCase>& WriteCases()
{
    static const std::vector<WriteCase> cases = {
        {"bits 1,0,1",
         [](BitStream& s)
         {
             // Bits fill a byte from its highest end: 1, 0, 1 becomes 1010 0000, shown as a0.
             s.Write1();
             s.Write0();
             s.Write1();
         },
         "a0", 3, [](BitStream& s) { return s.ReadBit() && !s.ReadBit() && s.ReadBit(); }},
        {"u32", [](BitStream& s) { s.Write((unsigned int)0x01020304); }, "01 02 03 04", 32,
         [](BitStream& s)
         {
             // Integers go out highest byte first, whatever the host order. The variable starts
             // with a value other than the expected one, so a read that stores nothing fails the
             // comparison.
             unsigned int v = 0;
             return s.Read(v) && v == 0x01020304u;
         }},
        {"float 1", [](BitStream& s) { s.Write(1.0f); }, "3f 80 00 00", 32,
         [](BitStream& s)
         {
             // The IEEE 754 bits travel unchanged, 0x3F800000 for 1.0f, so an exact comparison is
             // right here.
             float v = 0;
             return s.Read(v) && v == 1.0f;
         }},
        {"double -2", [](BitStream& s) { s.Write(-2.0); }, "c0 00 00 00 00 00 00 00", 64,
         [](BitStream& s)
         {
             double v = 0;
             return s.Read(v) && v == -2.0;
         }},
        {"u16", [](BitStream& s) { s.Write((unsigned short)0xABCD); }, "ab cd", 16,
         [](BitStream& s)
         {
             unsigned short v = 0;
             return s.Read(v) && v == 0xABCD;
         }},
        {"u64", [](BitStream& s) { s.Write(0x0102030405060708ull); }, "01 02 03 04 05 06 07 08", 64,
         [](BitStream& s)
         {
             unsigned long long v = 0;
             return s.Read(v) && v == 0x0102030405060708ull;
         }},
        {"long is 32 bits", [](BitStream& s) { s.Write((long)-2); }, "ff ff ff fe", 32,
         [](BitStream& s)
         {
             // The wire width stays 32 bits even where long has 64. The read must then extend the
             // sign, or ff ff ff fe would come back as 4294967294 instead of -2.
             long v = 0;
             return s.Read(v) && v == -2;
         }},
        {"uint24", [](BitStream& s) { s.Write(RakNet::uint24_t(0x010203)); }, "03 02 01", 24,
         [](BitStream& s)
         {
             // Unlike the integers above, this type goes lowest byte first: 0x010203 becomes 03 02
             // 01.
             RakNet::uint24_t v;
             return s.Read(v) && v.val == 0x010203u;
         }},
        {"uint24 after a bit aligns",
         [](BitStream& s)
         {
             // The single bit fills the top of the first byte (80), and seven padding bits bring
             // the value to a byte boundary: 8 + 24 = 32 bits. The read has to skip the same
             // padding.
             s.Write1();
             s.Write(RakNet::uint24_t(0x123456));
         },
         "80 56 34 12", 32,
         [](BitStream& s)
         {
             RakNet::uint24_t v;
             return s.ReadBit() && s.Read(v) && v.val == 0x123456u;
         }},
        {"compressed 0", [](BitStream& s) { s.WriteCompressed((unsigned int)0); }, "f0", 8,
         [](BitStream& s)
         {
             // Compression takes the bytes in network order, from the last one backwards. Each
             // zero byte is replaced by a 1 bit until one byte is left; there a 1 bit says that
             // the high nibble is zero, and the low nibble follows. Zero gives 111, 1, 0000, which
             // is f0.
             unsigned int v = 1;
             return s.ReadCompressed(v) && v == 0;
         }},
        {"compressed 0x05000000", [](BitStream& s) { s.WriteCompressed((unsigned int)0x05000000); }, "f5", 8,
         [](BitStream& s)
         {
             // In network order the bytes are 05 00 00 00, so the three trailing zeros shrink to
             // 111. Then come 1 for the empty high nibble and 0101, together f5.
             unsigned int v = 0;
             return s.ReadCompressed(v) && v == 0x05000000u;
         }},
        {"compressed 0x100", [](BitStream& s) { s.WriteCompressed((unsigned int)0x100); }, "80 00 00 40", 26,
         [](BitStream& s)
         {
             // The bytes are 00 00 01 00. The last is zero (bit 1), the one before is not (bit 0),
             // and the three remaining bytes follow in full: 1 + 1 + 24 = 26 bits.
             unsigned int v = 0;
             return s.ReadCompressed(v) && v == 0x100u;
         }},
        {"compressed 5", [](BitStream& s) { s.WriteCompressed((unsigned int)5); }, "00 00 00 02 80", 33,
         [](BitStream& s)
         {
             // The last byte, 05, is not zero, so a 0 bit is followed by all four bytes: 33 bits.
             // A small number therefore costs one bit more than a plain Write.
             unsigned int v = 0;
             return s.ReadCompressed(v) && v == 5u;
         }},
        {"compressed byte 9", [](BitStream& s) { s.WriteCompressed((unsigned char)9); }, "c8", 5,
         [](BitStream& s)
         {
             // A lone byte has just the nibble step: 1 for the zero high nibble, then 1001, which
             // pads out to c8.
             unsigned char v = 0;
             return s.ReadCompressed(v) && v == 9;
         }},
        {"compressed byte 200", [](BitStream& s) { s.WriteCompressed((unsigned char)200); }, "64 00", 9,
         [](BitStream& s)
         {
             // 200 is 0xC8, whose high nibble is in use, so a 0 bit and the full eight bits
             // follow: 0 11001000.
             unsigned char v = 0;
             return s.ReadCompressed(v) && v == 200;
         }},
        {"float16 range", [](BitStream& s) { s.WriteFloat16(0.5f, 0.0f, 1.0f); }, "7f ff", 16,
         [](BitStream& s)
         {
             // The range is mapped onto 0 to 65535: 0.5 * 65535 = 32767.5 is cut to 32767, or 7f
             // ff, and reads back as about 0.499992, hence the tolerance. The bounds are not in
             // the stream, so the reader must pass the same ones.
             float v = 0;
             return s.ReadFloat16(v, 0.0f, 1.0f) && std::fabs(v - 0.5f) < 1e-4f;
         }},
        {"float16 below", [](BitStream& s) { s.WriteFloat16(-3.0f, 0.0f, 1.0f); }, "00 00", 16,
         [](BitStream& s)
         {
             // A value below the range is clamped to the minimum rather than wrapped, so -3
             // arrives as 0.
             float v = 1;
             return s.ReadFloat16(v, 0.0f, 1.0f) && v == 0.0f;
         }},
        {"float16 above", [](BitStream& s) { s.WriteFloat16(7.0f, 0.0f, 1.0f); }, "ff ff", 16,
         [](BitStream& s)
         {
             float v = 0;
             return s.ReadFloat16(v, 0.0f, 1.0f) && v == 1.0f;
         }},
        {"address", [](BitStream& s) { s.Write(RakNet::SystemAddress("1.2.3.4", 80)); }, "fe fd fc fb 00 50",
         48,
         [](BitStream& s)
         {
             // The four address bytes are sent inverted (1 becomes fe, 4 becomes fb), while the
             // port follows as it is, 80 being 00 50.
             RakNet::SystemAddress a;
             return s.Read(a) && a == RakNet::SystemAddress("1.2.3.4", 80);
         }},
        {"GUID", [](BitStream& s) { s.Write(RakNet::RakNetGUID(0x1122334455667788ull)); },
         "11 22 33 44 55 66 77 88", 64,
         [](BitStream& s)
         {
             RakNet::RakNetGUID g;
             return s.Read(g) && g.g == 0x1122334455667788ull;
         }},
        {"network ID, local only", [](BitStream& s) { s.Write(LocalOnlyNetworkID(5)); }, "00 01 40", 18,
         [](BitStream& s)
         {
             RakNet::NetworkID id;
             // The guid is filled in beforehand to show that the read resets it. The 18 bits are
             // two zero bits and then 5 in sixteen bits, which gives 00 01 40.
             id.guid = RakNet::RakNetGUID(3);
             return s.Read(id) && id == LocalOnlyNetworkID(5) && id.guid == RakNet::UNASSIGNED_RAKNET_GUID;
         }},
        {"aligned var16",
         [](BitStream& s)
         {
             // The call gets the variable as raw memory, yet its bytes come out highest first, and
             // the read restores the host order.
             unsigned short v = 0x1234;
             s.WriteAlignedVar16((const char*)&v);
         },
         "12 34", 16,
         [](BitStream& s)
         {
             unsigned short v = 0;
             return s.ReadAlignedVar16((char*)&v) && v == 0x1234;
         }},
        {"aligned var32",
         [](BitStream& s)
         {
             unsigned v = 0x01020304;
             s.WriteAlignedVar32((const char*)&v);
         },
         "01 02 03 04", 32,
         [](BitStream& s)
         {
             unsigned v = 0;
             return s.ReadAlignedVar32((char*)&v) && v == 0x01020304u;
         }},
        {"safe bytes", [](BitStream& s) { s.WriteAlignedBytesSafe("abc", 3, 16); }, "00 00 00 01 80 61 62 63",
         64,
         [](BitStream& s)
         {
             // The length comes first in compressed form: 3 takes 33 bits, and seven padding bits
             // complete the fifth byte. The three characters follow without a terminator, so the
             // string below is built from an explicit length.
             char out[4] = {};
             unsigned length = 0;
             return s.ReadAlignedBytesSafe(out, length, 16) && length == 3 && std::string(out, 3) == "abc";
         }},
        {"right-aligned nibble",
         [](BitStream& s)
         {
             // Right alignment takes the low four bits of 0x0B, 1011, and puts them at the top of
             // the byte as b0.
             const unsigned char b = 0x0B;
             s.WriteBits(&b, 4, true);
         },
         "b0", 4,
         [](BitStream& s)
         {
             unsigned char b = 0;
             return s.ReadBits(&b, 4, true) && b == 0x0B;
         }},
        {"left-aligned nibble of 0x0B is the high one",
         [](BitStream& s)
         {
             // Left alignment takes the high four bits of the same byte, which are 0000.
             const unsigned char b = 0x0B;
             s.WriteBits(&b, 4, false);
         },
         "00", 4,
         [](BitStream& s)
         {
             unsigned char b = 1;
             return s.ReadBits(&b, 4, true) && b == 0;
         }},
    };
    return cases;
}
} // namespace

// The offset check after readBack catches a read that returns the right value but takes too many
// or too few bits, which would shift whatever follows it in a real message. The row's name is
// printed on failure, and the loop goes on to the next row.
TEST(BitStreamTests, EachWriteCaseHasItsBytesAndBitsAndReadsBackExactlyThoseBits)
{
    for (const WriteCase& c : WriteCases())
    {
        BitStream stream;
        c.write(stream);
        EXPECT_EQ(Hex(stream), c.hex) << c.name;
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.name;
        EXPECT_TRUE(c.readBack(stream)) << c.name;
        EXPECT_EQ(stream.GetReadOffset(), c.bits) << c.name;
        // Nothing is left to read: every read that checks the end fails.
        bool bit = true;
        EXPECT_FALSE(stream.Read(bit)) << c.name;
    }
}

// Leading 1 bits push the values to each of the eight positions within a byte, so they straddle
// byte boundaries in different ways.
TEST(BitStreamTests, ValuesAtEveryBitOffsetReadBack)
{
    for (unsigned offset = 0; offset < 8; ++offset)
    {
        BitStream stream;
        for (unsigned i = 0; i < offset; ++i)
            stream.Write1();
        stream.Write((unsigned int)0xDEADBEEF);
        stream.WriteCompressed((unsigned int)0x00ABCDEF);
        stream.Write(true);
        // 0x00ABCDEF ends in a nonzero byte, so its compressed form takes 33 bits; adding 7 rounds
        // up to whole bytes. At offset 3 that is 69 bits, or 9 bytes.
        EXPECT_EQ(stream.GetNumberOfBytesUsed(), (offset + 32 + 33 + 1 + 7) / 8) << offset;
        stream.IgnoreBits(offset);
        unsigned int value = 0;
        unsigned int compressed = 0;
        bool flag = false;
        EXPECT_TRUE(stream.Read(value) && stream.ReadCompressed(compressed) && stream.Read(flag)) << offset;
        EXPECT_EQ(value, 0xDEADBEEFu);
        EXPECT_EQ(compressed, 0x00ABCDEFu);
        EXPECT_TRUE(flag);
    }
}

TEST(BitStreamTests, EmptyStreamRefusesReadsAndPrintsNoBits)
{
    BitStream stream;
    unsigned char byte;
    unsigned int word;
    RakNet::SystemAddress address;
    EXPECT_FALSE(stream.Read(byte));
    EXPECT_FALSE(stream.Read(word));
    EXPECT_FALSE(stream.ReadCompressed(word));
    EXPECT_FALSE(stream.Read(address));
    EXPECT_FALSE(stream.ReadBit());
    // A refused read leaves the position where it was, so five failures in a row still end at 0.
    EXPECT_EQ(stream.GetReadOffset(), 0u);
    char text[32];
    stream.PrintBits(text, sizeof(text));
    EXPECT_STREQ(text, "No bits\n");

    stream.Write1();
    stream.Write0();
    stream.Write((unsigned char)0xFF);
    stream.PrintBits(text, sizeof(text));
    // Ten bits were written: 1, 0 and eight ones. The second byte shows just its two used bits.
    EXPECT_STREQ(text, "10111111 11 \n");
}

// Every prefix of a mixed recorded stream is read with the same calls: each read either succeeds
// with the recorded value or fails, never reading past the prefix (ASan watches the heap copy).
TEST(BitStreamTests, EveryTruncatedPrefixOfARecordedStreamFailsWithoutOverRead)
{
    BitStream recorded;
    recorded.Write1();
    recorded.Write((unsigned short)0x1234);
    recorded.WriteCompressed((unsigned int)0x100);
    recorded.Write(RakNet::uint24_t(0x0A0B0C));
    recorded.Write(RakNet::SystemAddress("10.0.0.2", 6000));
    recorded.Write(RakNet::RakNetGUID(77));
    RakNet::NetworkID id;
    id.guid = RakNet::RakNetGUID(9);
    id.localSystemAddress = 3;
    recorded.Write(id);
    recorded.WriteFloat16(0.25f, 0.0f, 1.0f);
    recorded.WriteAlignedBytesSafe("payload", 7, 64);
    // Builds a counted string by hand, a 16-bit length and then aligned characters, which is the
    // form that the char array read takes back.
    recorded.Write((unsigned short)5);
    recorded.WriteAlignedBytes((const unsigned char*)"hello", 5);
    const unsigned total = recorded.GetNumberOfBytesUsed();

    for (unsigned length = 0; length <= total; ++length)
    {
        // An exact-size heap block, so that a read past it is caught.
        unsigned char* block = (unsigned char*)malloc(length > 0 ? length : 1);
        if (length > 0)
            memcpy(block, recorded.GetData(), length);
        // Passing false makes the stream work on the block itself; with a copy, a read past the
        // end of the block would go unnoticed. The test still owns the block and frees it after
        // the last read.
        BitStream stream(block, length, false);
        bool bit;
        unsigned short u16;
        unsigned int compressed;
        RakNet::uint24_t u24;
        RakNet::SystemAddress address;
        RakNet::RakNetGUID guid;
        RakNet::NetworkID networkId;
        float f16;
        char safe[64];
        unsigned safeLength;
        char text[16];
        // The chain repeats the order of the writes, and && stops it at the first failure, so no
        // later field is read from a position where it does not start.
        const bool all = stream.Read(bit) && stream.Read(u16) && stream.ReadCompressed(compressed) &&
                         stream.Read(u24) && stream.Read(address) && stream.Read(guid) &&
                         stream.Read(networkId) && stream.ReadFloat16(f16, 0.0f, 1.0f) &&
                         stream.ReadAlignedBytesSafe(safe, safeLength, 64) && stream.Read(text);
        // Even a prefix one byte short must fail, because the last character of the string sits in
        // the last byte.
        EXPECT_EQ(all, length == total) << length;
        EXPECT_LE(stream.GetReadOffset(), length * 8) << length;
        if (all)
        {
            EXPECT_EQ(u16, 0x1234);
            EXPECT_EQ(compressed, 0x100u);
            EXPECT_EQ(u24.val, 0x0A0B0Cu);
            EXPECT_EQ(address, RakNet::SystemAddress("10.0.0.2", 6000));
            EXPECT_EQ(guid.g, 77u);
            EXPECT_EQ(networkId, id);
            EXPECT_EQ(std::string(safe, safeLength), "payload");
            EXPECT_STREQ(text, "hello");
        }
        free(block);
    }
}

TEST(BitStreamTests, CountedStringLongerThanItsBufferIsRefused)
{
    BitStream stream;
    stream.Write((unsigned short)5);
    stream.WriteAlignedBytes((const unsigned char*)"hello", 5);
    // Five characters and the terminator need six bytes, one more than this buffer has.
    char small[5];
    // Puts old text in the buffer, so that the check for an empty string shows that the refused
    // read cleared it.
    memcpy(small, "xxxx", 5);
    EXPECT_FALSE(stream.Read(small));
    EXPECT_STREQ(small, "");
    // The refusal also takes back the 16-bit length, which lets the next call read the same string
    // from its start.
    EXPECT_EQ(stream.GetReadOffset(), 0u);
    char exact[6];
    EXPECT_TRUE(RakNet::RakString::Deserialize(exact, &stream));
    EXPECT_STREQ(exact, "hello");

    // An empty string skips to the byte boundary.
    BitStream empty;
    empty.Write((unsigned short)0);
    empty.Write1();
    EXPECT_TRUE(empty.Read(exact));
    EXPECT_STREQ(exact, "");
}

TEST(BitStreamTests, ReadsAndSkipsStopAtTheEnd)
{
    BitStream stream;
    stream.Write((unsigned char)0xAA);
    stream.IgnoreBits(100);
    EXPECT_EQ(stream.GetReadOffset(), 8u);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    stream.ResetReadPointer();
    // This many bytes, counted in bits, does not fit in 32 bits; the skip must still stop at bit
    // 8.
    stream.IgnoreBytes(0xFFFFFFFFu);
    EXPECT_EQ(stream.GetReadOffset(), 8u);
    // With the position beyond the data, the unread count has to be 0; a plain unsigned 8 - 1000
    // would wrap to a huge number.
    stream.SetReadOffset(1000);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    EXPECT_FALSE(stream.ReadBit());
    char out[4];
    EXPECT_FALSE(stream.Read(out, 1));

    // The safe alloc read never allocates more than the stream still holds.
    BitStream lying;
    // Announces a million bytes with no payload behind the length. The limit passed to the read is
    // the largest possible, so the refusal has to come from the data that is left.
    lying.WriteCompressed((unsigned int)1000000);
    char* allocated = nullptr;
    unsigned length = 0;
    EXPECT_FALSE(lying.ReadAlignedBytesSafeAlloc(&allocated, length, 0xFFFFFFFFu));
    EXPECT_EQ(allocated, nullptr);
}

TEST(BitStreamTests, ACallerBufferIsNeverWrittenPastAndGrowthMovesToTheHeap)
{
    unsigned char outside[4] = {0, 0, 0, 0};
    {
        BitStream stream(outside, 2, false);
        // A stream made over a buffer counts its bytes as already written, so the write position
        // goes back to 0 to overwrite them.
        stream.SetWriteOffset(0);
        stream.Write((unsigned short)0x1234);
        // Four more bytes do not fit in the two-byte buffer, so the whole write is dropped and the
        // bit count stays at 16.
        stream.Write((unsigned int)0xFFFFFFFF);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 16u);
    }
    EXPECT_EQ(outside[0], 0x12);
    EXPECT_EQ(outside[2], 0);

    BitStream growing;
    for (unsigned i = 0; i < 256; ++i)
        growing.Write((unsigned char)i);
    EXPECT_EQ(growing.GetNumberOfBitsAllocated(), 2048u);
    const unsigned char* inlineData = growing.GetData();
    // The first 256 bytes fit in the stream's own storage of 2048 bits. Byte 257 moves the data to
    // a new block with room for twice the needed size, 2 * 257 bytes. The old pointer is compared
    // but not read through.
    growing.Write((unsigned char)0xEE);
    EXPECT_NE(growing.GetData(), inlineData);
    EXPECT_EQ(growing.GetNumberOfBitsAllocated(), 2u * 257u * 8u);
    for (unsigned i = 0; i < 256; ++i)
        ASSERT_EQ(growing.GetData()[i], (unsigned char)i);

    unsigned char copy[300];
    memset(copy, 7, sizeof(copy));
    BitStream exact(copy, 256, true);
    EXPECT_EQ(exact.GetNumberOfBitsAllocated(), 2048u);
    // A copy above 256 bytes goes to the heap with exactly its own size, 300 * 8 = 2400 bits,
    // without the doubling seen on growth.
    BitStream onHeap(copy, 300, true);
    EXPECT_EQ(onHeap.GetNumberOfBitsAllocated(), 2400u);
    EXPECT_NE(onHeap.GetData(), copy);
}

TEST(BitStreamTests, StreamToStreamCopiesFromTheReadPosition)
{
    BitStream source;
    source.Write((unsigned char)0x12);
    source.Write1();
    source.Write((unsigned short)0xBEEF);
    BitStream aligned;
    // Copying from a stream also moves the source's read position, so the next copy starts at bit
    // 8.
    aligned.Write(&source, 8);
    EXPECT_EQ(Hex(aligned), "12");
    BitStream rest;
    rest.Write0();
    // The remaining 17 bits land one bit off a byte boundary: 0, then 1, then 0xBEEF gives
    // 01101111 10111011 11, shown as 6f bb c0.
    EXPECT_TRUE(source.Read(&rest, 17));
    EXPECT_EQ(rest.GetNumberOfBitsUsed(), 18u);
    EXPECT_EQ(Hex(rest), "6f bb c0");
    EXPECT_FALSE(source.Read(&rest, 1));
    // Asking for more than the source holds copies what it has.
    BitStream more;
    BitStream target;
    more.Write((unsigned char)1);
    target.Write(&more, 64);
    EXPECT_EQ(target.GetNumberOfBitsUsed(), 8u);
}
