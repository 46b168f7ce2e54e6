// The string compressor beside zlib's Huffman-only deflate and inflate of the same texts, and the
// transport's shared string beside std::string.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/RakString.h"
#include "RakNet/Sources/StringCompressor.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>
#include <zlib.h>

namespace
{
// Procedure names and chat lines as a game sends them.
std::vector<std::string> RPCTexts()
{
    static const char* const kNames[] = {"SetPosition",    "FireWeapon",  "RequestSpawn",  "ChatMessage",
                                         "OnPlayerJoined", "UpdateScore", "SyncInventory", "PlaySound"};
    static const char* const kChat[] = {"hello there, anyone up for a round?", "gg well played",
                                        "meet at the north tower in five", "who has the key to the gate?",
                                        "lag is terrible today, sorry"};
    std::vector<std::string> texts;
    // Every third text is a chat line, 66 of the 200, and the rest are names. i % 8 keeps the
    // parity of i, so the names at odd places in kNames always get the suffix and the others never
    // do: i = 1 gives "FireWeaponReliable", i = 4 gives plain "OnPlayerJoined".
    for (int i = 0; i < 200; ++i)
    {
        if (i % 3 == 2)
            texts.push_back(kChat[i % 5]);
        else
            texts.push_back(std::string(kNames[i % 8]) + (i % 2 ? "Reliable" : ""));
    }
    return texts;
}

void BM_StringCompressorRPCNames(benchmark::State& state)
{
    // The reference is taken before Instance is called and given back only after the last use of
    // the pointer.
    RakNet::StringCompressor::AddReference();
    RakNet::StringCompressor* compressor = RakNet::StringCompressor::Instance();
    const std::vector<std::string> texts = RPCTexts();
    RakNet::BitStream stream(8192);
    char out[256];
    size_t bits = 0;
    for (auto _ : state)
    {
        // Cleared each iteration so that the counter describes one pass over the texts, however
        // many iterations run.
        bits = 0;
        for (const std::string& text : texts)
        {
            // Starting from an empty stream makes the bit count below that of this text alone.
            stream.Reset();
            compressor->EncodeString(text.c_str(), 256, &stream, 0);
            bits += stream.GetNumberOfBitsUsed();
            compressor->DecodeString(out, sizeof(out), &stream, 0);
            benchmark::DoNotOptimize(out[0]);
        }
    }
    state.counters["bits_per_text"] = (double)bits / (double)texts.size();
    RakNet::StringCompressor::RemoveReference();
}

void BM_ZlibHuffmanRPCNames(benchmark::State& state)
{
    const std::vector<std::string> texts = RPCTexts();
    z_stream deflater = {};
    z_stream inflater = {};
    // Negative window bits select raw deflate, with no zlib header or checksum to inflate the size
    // being compared. inflateInit2 must be given the same form or it would look for a header.
    deflateInit2(&deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY);
    inflateInit2(&inflater, -15);
    unsigned char packed[512];
    unsigned char out[512];
    size_t bits = 0;
    for (auto _ : state)
    {
        bits = 0;
        for (const std::string& text : texts)
        {
            // A reset keeps the allocated state and settings, so the loop does not time
            // deflateInit2, and each text is packed with no history from the one before.
            deflateReset(&deflater);
            deflater.next_in = (Bytef*)text.data();
            deflater.avail_in = (uInt)text.size();
            deflater.next_out = packed;
            deflater.avail_out = sizeof(packed);
            // Z_FINISH completes in one call because the output has room to spare: the longest
            // text is 35 characters and packed holds 512 bytes.
            deflate(&deflater, Z_FINISH);
            // avail_out counts down as output is written, so 492 bytes left means 20 were used, or
            // 160 bits. Deflate output ends on a whole byte, so this count is rounded up.
            const size_t packedBytes = sizeof(packed) - deflater.avail_out;
            bits += packedBytes * 8;
            inflateReset(&inflater);
            inflater.next_in = packed;
            inflater.avail_in = (uInt)packedBytes;
            inflater.next_out = out;
            inflater.avail_out = sizeof(out);
            inflate(&inflater, Z_FINISH);
            benchmark::DoNotOptimize(out[0]);
        }
    }
    state.counters["bits_per_text"] = (double)bits / (double)texts.size();
    deflateEnd(&deflater);
    inflateEnd(&inflater);
}

std::vector<std::string> CopyTexts()
{
    std::vector<std::string> texts;
    unsigned seed = 12345;
    for (int i = 0; i < 10000; ++i)
    {
        // The unsigned product wraps, which the generator relies on, and the fixed seed gives both
        // string benchmarks the same texts. The remainder is 0 to 192, so lengths run from 8 to
        // 200.
        seed = seed * 1103515245u + 12345u;
        const size_t length = 8 + (seed >> 16) % 193;
        std::string text;
        // Letters advance by seven places, as in "ahovc" for i = 0. A 't' is therefore followed by
        // 'a' and then 'h', so "tail" never occurs in a text.
        for (size_t c = 0; c < length; ++c)
            text += (char)('a' + (c * 7 + i) % 26);
        texts.push_back(text);
    }
    return texts;
}

// Copy each string, append to the copy, and search it.
void BM_RakStringCopies(benchmark::State& state)
{
    const std::vector<std::string> source = CopyTexts();
    std::vector<RakNet::RakString> strings;
    // The strings are built before the timed loop, which then covers only copy, append and search.
    for (const std::string& text : source)
        strings.push_back(RakNet::RakString::NonVariadic(text.c_str()));
    size_t found = 0;
    for (auto _ : state)
    {
        for (const RakNet::RakString& s : strings)
        {
            // The append must change the copy alone; if it reached s, the texts would grow with
            // each iteration.
            RakNet::RakString copy = s;
            copy += "tail";
            found += copy.Find("tail");
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_StdStringCopies(benchmark::State& state)
{
    const std::vector<std::string> strings = CopyTexts();
    size_t found = 0;
    for (auto _ : state)
    {
        for (const std::string& s : strings)
        {
            std::string copy = s;
            copy += "tail";
            // With no earlier match possible, the search runs through the whole text to the
            // appended word and returns the original length.
            found += copy.find("tail");
        }
        benchmark::DoNotOptimize(found);
    }
}
} // namespace

BENCHMARK(BM_StringCompressorRPCNames)
    ->Name("StringCompressorRPCNames/OrvexStringCompressor")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibHuffmanRPCNames)
    ->Name("StringCompressorRPCNames/ZlibHuffman")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RakStringCopies)->Name("RakStringCopies/OrvexRakString")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdStringCopies)->Name("RakStringCopies/StdString")->Unit(benchmark::kMicrosecond);
