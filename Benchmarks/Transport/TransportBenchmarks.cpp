// The bit stream beside plain byte copies and a hand-written packer of the same wire bits.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/RakNetTypes.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Times two kinds of work: copying 1 MiB in and out in 1 KiB blocks, by BitStream and by memcpy,
// and packing 4,096 mixed records, by BitStream and by HandPacker. Each benchmark writes
// everything first and then reads it back from the start in the same order. The formats carry no
// field tags, so a read sequence must mirror its write sequence exactly. Storage is set up outside
// the timed loops and reused, with only the positions rewound. main sets up the memory manager
// before any benchmark runs.
const unsigned kMessages = 1024;
const unsigned kMessageBytes = 1024;

std::vector<unsigned char> MessageBytes()
{
    std::vector<unsigned char> bytes(kMessageBytes);
    // The cast keeps the low eight bits, so i = 9 gives 286 and stores 30. The pattern repeats
    // every 256 bytes.
    for (unsigned i = 0; i < kMessageBytes; ++i)
        bytes[i] = (unsigned char)(i * 31 + 7);
    return bytes;
}

// 1,024 messages of 1 KiB written byte-aligned into a reset stream, then read back.
void BM_BitStreamBlocks(benchmark::State& state)
{
    const std::vector<unsigned char> message = MessageBytes();
    std::vector<unsigned char> out(kMessageBytes);
    RakNet::BitStream stream(kMessages * kMessageBytes);
    for (auto _ : state)
    {
        stream.Reset();
        for (unsigned i = 0; i < kMessages; ++i)
            stream.WriteAlignedBytes(message.data(), kMessageBytes);
        for (unsigned i = 0; i < kMessages; ++i)
            stream.ReadAlignedBytes(out.data(), kMessageBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_MemcpyBlocks(benchmark::State& state)
{
    const std::vector<unsigned char> message = MessageBytes();
    std::vector<unsigned char> out(kMessageBytes);
    std::vector<unsigned char> buffer(kMessages * kMessageBytes);
    for (auto _ : state)
    {
        unsigned char* write = buffer.data();
        for (unsigned i = 0; i < kMessages; ++i, write += kMessageBytes)
            memcpy(write, message.data(), kMessageBytes);
        benchmark::ClobberMemory();
        const unsigned char* read = buffer.data();
        for (unsigned i = 0; i < kMessages; ++i, read += kMessageBytes)
            memcpy(out.data(), read, kMessageBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

struct Record
{
    bool flag;
    unsigned int count;
    float speed;
    unsigned int sequence;
    unsigned int address;
    unsigned short port;
    unsigned char kind;
};

const unsigned kRecords = 4096;

std::vector<Record> Records()
{
    std::vector<Record> records(kRecords);
    // The values fit the widths they are packed in: sequence reaches at most 4095 * 13 = 53235,
    // well inside 24 bits, and kind stays within 0 to 7 for its three bits. Counts stay below 300.
    for (unsigned i = 0; i < kRecords; ++i)
        records[i] = {i % 3 == 0,
                      i * 7 % 300,
                      (float)i * 0.25f,
                      i * 13 & 0xFFFFFF,
                      0x0100007Fu + i,
                      (unsigned short)(i + 1000),
                      (unsigned char)(i % 8)};
    return records;
}

// A mixed record: a flag, a compressed count, a float, a 24-bit sequence, an address and a
// three-bit kind.
void BM_BitStreamFields(benchmark::State& state)
{
    const std::vector<Record> records = Records();
    RakNet::BitStream stream(kRecords * 24);
    unsigned long long sum = 0;
    for (auto _ : state)
    {
        stream.Reset();
        for (const Record& r : records)
        {
            stream.Write(r.flag);
            stream.WriteCompressed(r.count);
            stream.Write(r.speed);
            stream.Write(RakNet::uint24_t(r.sequence));
            stream.Write(RakNet::SystemAddress(r.address, r.port));
            stream.WriteBits(&r.kind, 3, true);
        }
        for (unsigned i = 0; i < kRecords; ++i)
        {
            Record r;
            RakNet::uint24_t sequence;
            RakNet::SystemAddress address;
            stream.Read(r.flag);
            stream.ReadCompressed(r.count);
            stream.Read(r.speed);
            stream.Read(sequence);
            stream.Read(address);
            // Only three bits are read, so starting from zero keeps the sum from depending on what
            // the other five held.
            r.kind = 0;
            stream.ReadBits(&r.kind, 3, true);
            sum += r.count + sequence.val + address.port + r.kind;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The same bits packed and unpacked by hand into a big-endian bit buffer.
struct HandPacker
{
    // Put and Get index this directly and never grow it, so the caller must size it first.
    std::vector<unsigned char> bytes;
    // Positions count bits: the upper part, bit >> 3, picks the byte, and the low three bits say
    // how much of it is used, from the top down.
    size_t bit = 0;
    size_t readBit = 0;

    // Writes the low bits of value, highest first, splitting them at byte boundaries. With bit at
    // 6, five bits 10110 put 10 into the last two places of the current byte and 110 at the top of
    // the next, which becomes 0xC0.
    void Put(uint64_t value, unsigned bits)
    {
        while (bits > 0)
        {
            const unsigned room = 8 - (unsigned)(bit & 7);
            const unsigned take = bits < room ? bits : room;
            const unsigned shift = bits - take;
            const unsigned char piece = (unsigned char)((value >> shift) & ((1u << take) - 1));
            // The first piece in a byte assigns rather than ORs, which clears what an earlier
            // iteration left there, since only the positions are rewound. Later pieces can then be
            // ORed into zero bits.
            if ((bit & 7) == 0)
                bytes[bit >> 3] = (unsigned char)(piece << (room - take));
            else
                bytes[bit >> 3] |= (unsigned char)(piece << (room - take));
            bit += take;
            bits -= take;
        }
    }
    // Mirrors Put: each piece is appended below those already read, so the highest bits come back
    // first.
    uint64_t Get(unsigned bits)
    {
        uint64_t value = 0;
        while (bits > 0)
        {
            const unsigned room = 8 - (unsigned)(readBit & 7);
            const unsigned take = bits < room ? bits : room;
            const unsigned char piece =
                (unsigned char)((bytes[readBit >> 3] >> (room - take)) & ((1u << take) - 1));
            value = (value << take) | piece;
            readBit += take;
            bits -= take;
        }
        return value;
    }
    // Rounds up to a byte boundary: 13 becomes 16, and 16 stays 16.
    void Align(size_t& position) { position = (position + 7) & ~(size_t)7; }
    void PutCompressed(unsigned int v)
    {
        // The stream's form: leading zero bytes from the least significant end as 1 bits.
        const unsigned char wire[4] = {(unsigned char)(v >> 24), (unsigned char)(v >> 16),
                                       (unsigned char)(v >> 8), (unsigned char)v};
        // Bytes are dropped from the low end of the value, so small numbers are not the short
        // ones: 255 takes a 0 bit and four bytes, 33 bits, while 256 takes 1, 0 and three bytes,
        // 26 bits.
        int k = 3;
        while (k > 0 && wire[k] == 0)
        {
            Put(1, 1);
            --k;
        }
        if (k > 0)
        {
            Put(0, 1);
            for (int i = 0; i <= k; ++i)
                Put(wire[i], 8);
            return;
        }
        // Reached only when the three low bytes are zero. No 0 bit ends the run of three 1s, and
        // the next bit instead tells a half byte from a full one: 0 is sent in 8 bits, 0x50000000
        // in 12.
        if ((wire[0] & 0xF0) == 0)
        {
            Put(1, 1);
            Put(wire[0] & 0x0F, 4);
        }
        else
        {
            Put(0, 1);
            Put(wire[0], 8);
        }
    }
    unsigned int GetCompressed()
    {
        unsigned char wire[4] = {};
        int k = 3;
        while (k > 0)
        {
            if (Get(1) == 1)
            {
                // A 1 bit stands for a whole zero byte, so nothing more is read for it.
                wire[k--] = 0;
                continue;
            }
            for (int i = 0; i <= k; ++i)
                wire[i] = (unsigned char)Get(8);
            return (unsigned)wire[0] << 24 | (unsigned)wire[1] << 16 | (unsigned)wire[2] << 8 | wire[3];
        }
        // k has reached 0 after three 1 bits, so this bit is the half-byte mark and not another
        // zero byte.
        wire[0] = Get(1) == 1 ? (unsigned char)Get(4) : (unsigned char)Get(8);
        return (unsigned)wire[0] << 24 | (unsigned)wire[1] << 16 | (unsigned)wire[2] << 8 | wire[3];
    }
};

void BM_HandFields(benchmark::State& state)
{
    const std::vector<Record> records = Records();
    HandPacker packer;
    // A record needs at most 141 bits plus 7 of alignment, so 24 bytes each leaves room.
    packer.bytes.resize(kRecords * 24);
    unsigned long long sum = 0;
    for (auto _ : state)
    {
        packer.bit = 0;
        packer.readBit = 0;
        for (const Record& r : records)
        {
            packer.Put(r.flag ? 1 : 0, 1);
            packer.PutCompressed(r.count);
            uint32_t speed;
            // Copies the float's bit pattern, since a cast would convert the number.
            memcpy(&speed, &r.speed, 4);
            packer.Put(speed, 32);
            // The reading loop aligns at the same place; without that, every later field would be
            // read from the wrong bit.
            packer.Align(packer.bit);
            // Reorders the sequence to go low byte first: 0x00CFF3 becomes 0xF3CF00, because Put
            // sends the high end first.
            packer.Put((r.sequence & 0xFF) << 16 | (r.sequence & 0xFF00) | (r.sequence >> 16 & 0xFF), 24);
            // The address is byte-swapped and then inverted: 0x0100007F becomes 0x7F000001 and
            // goes out as 0x80FFFFFE.
            packer.Put(~__builtin_bswap32(r.address), 32);
            packer.Put(r.port, 16);
            packer.Put(r.kind, 3);
        }
        for (unsigned i = 0; i < kRecords; ++i)
        {
            const unsigned flag = (unsigned)packer.Get(1);
            const unsigned count = packer.GetCompressed();
            const uint32_t speed = (uint32_t)packer.Get(32);
            packer.Align(packer.readBit);
            const unsigned sequence = (unsigned)packer.Get(24);
            const unsigned address = (unsigned)packer.Get(32);
            const unsigned port = (unsigned)packer.Get(16);
            const unsigned kind = (unsigned)packer.Get(3);
            // Adds the raw bits, with sequence and address still in wire form, so the total only
            // keeps the reads in use and does not match the sum in BM_BitStreamFields. The
            // addition wraps at 32 bits before it widens.
            sum += flag + count + speed + sequence + address + port + kind;
        }
        benchmark::DoNotOptimize(sum);
    }
}
} // namespace

// The name before the slash is the shared workload and the part after it the implementation, so
// paired results can be matched.
BENCHMARK(BM_BitStreamBlocks)->Name("BitStreamBlocks/OrvexBitStream")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyBlocks)->Name("BitStreamBlocks/Memcpy")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitStreamFields)->Name("BitStreamFields/OrvexBitStream")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandFields)->Name("BitStreamFields/HandPacker")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so a leftover argument stops the run with exit
    // code 1 before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
