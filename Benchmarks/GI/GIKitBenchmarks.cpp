// The kit's file stream reading a 1 MiB block as 4-byte fields, beside fread through a 4096-byte
// stdio buffer (one window each); and the comparison of a loaded set of 10,000 hashes with a
// wanted set differing in 1 %, beside two std::set_difference calls over sorted vectors. The sets'
// combined hashes are current, as in a frame after the first, so the comparison adds one 16-byte
// check to the merge.

#include "Runtime/GI/Enlighten/GIHashArrays.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Compares the engine's file stream with stdio on a temporary file, and its sorted-hash comparison
// with the standard set algorithm on generated keys. The file is written once on first use, read
// by both stream benchmarks and removed at exit. The key sets are rebuilt for each run from a
// fixed seed, so both comparison benchmarks work on identical data.
const size_t kBlockBytes = 1 << 20;

struct BlockFile
{
    std::string path;
    BlockFile()
    {
        // mkstemp replaces the X characters in place, so the name must be a writable array and the
        // path can be copied only after the call.
        char name[] = "/tmp/orvex-geostream-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        std::vector<UInt8> bytes(kBlockBytes);
        // Byte 9 holds 279 - 256 = 23. As 31 is odd, each run of 256 bytes contains every byte
        // value once.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (UInt8)(i * 31);
        if (fd >= 0)
        {
            if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
                path.clear();
            close(fd);
        }
        // The file system may already be running in this process, so it is started only when it is
        // not mounted.
        if (!FileSystemIsMounted())
            FileSystem::Start();
    }
    ~BlockFile() { unlink(path.c_str()); }
};

BlockFile& GetBlockFile()
{
    static BlockFile file;
    return file;
}

void BM_GeoStreamFieldsOrvex(benchmark::State& state)
{
    BlockFile& block = GetBlockFile();
    for (auto _ : state)
    {
        // Opening and closing lie inside the timed loop here and in the stdio version, so both
        // rows carry that cost.
        FileAccessor file;
        if (!file.Open(block.path.c_str(), kReadPermission, kNoAutoBehavior))
        {
            state.SkipWithError("cannot open the block");
            return;
        }
        OrvexGeoStream stream(file);
        UInt32 sum = 0, field = 0;
        // This makes 262144 reads of four bytes. The sum may wrap, which is harmless, as it only
        // keeps the reads from being optimised away.
        for (size_t i = 0; i < kBlockBytes / 4; ++i)
        {
            stream.Read(&field, 4, 1);
            sum += field;
        }
        benchmark::DoNotOptimize(sum);
        file.Close();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBlockBytes);
}
BENCHMARK(BM_GeoStreamFieldsOrvex)->Name("GeoStreamFields/Orvex")->Unit(benchmark::kMicrosecond);

void BM_GeoStreamFieldsFread(benchmark::State& state)
{
    BlockFile& block = GetBlockFile();
    // The stream uses this buffer until fclose, so it has to outlive the stream. One pass refills
    // it 256 times.
    static char buffer[4096];
    for (auto _ : state)
    {
        FILE* file = fopen(block.path.c_str(), "rb");
        if (file == nullptr)
        {
            state.SkipWithError("cannot open the block");
            return;
        }
        // setvbuf is allowed only after the open and before any other operation on the stream.
        setvbuf(file, buffer, _IOFBF, sizeof(buffer));
        UInt32 sum = 0, field = 0;
        for (size_t i = 0; i < kBlockBytes / 4; ++i)
        {
            if (fread(&field, 4, 1, file) == 1)
                sum += field;
        }
        benchmark::DoNotOptimize(sum);
        fclose(file);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBlockBytes);
}
BENCHMARK(BM_GeoStreamFieldsFread)->Name("GeoStreamFields/Fread")->Unit(benchmark::kMicrosecond);

const int kKeys = 10000;

// Sorted distinct keys, and the same with every hundredth replaced by a fresh one.
struct HashSets
{
    std::vector<Hash128> loaded, wanted;
    HashSets()
    {
        // The fixed seed makes every HashSets object equal, which lets each benchmark build its
        // own.
        std::mt19937_64 random(107);
        for (int i = 0; i < kKeys; ++i)
        {
            Hash128 key;
            key.hashData.u64[0] = random();
            key.hashData.u64[1] = random();
            loaded.push_back(key);
            // Indexes 0, 100, 200 and so on get a new key after the old one has gone into the
            // loaded set. That gives 100 additions, 100 removals and 9900 shared keys.
            if (i % 100 == 0)
            {
                key.hashData.u64[0] = random();
                key.hashData.u64[1] = random();
            }
            wanted.push_back(key);
        }
        // Both sets need sorting after the replacements, because std::set_difference requires
        // sorted ranges.
        std::sort(loaded.begin(), loaded.end());
        std::sort(wanted.begin(), wanted.end());
    }
};

void BM_GIHashCompareOrvex(benchmark::State& state)
{
    const HashSets sets;
    SortedHashArray<Hash128> loaded(kMemDefault), wanted(kMemDefault);
    loaded.append(sets.loaded.data(), sets.loaded.data() + sets.loaded.size());
    wanted.append(sets.wanted.data(), sets.wanted.data() + sets.wanted.size());
    // The results are dropped on purpose: the calls are made here so that the combined hashes are
    // worked out before the timing starts.
    loaded.GetCombinedHash();
    wanted.GetCombinedHash();
    for (auto _ : state)
    {
        // The list starts empty in each iteration, so filling it is timed, as it is for the two
        // fresh vectors in the other benchmark.
        JobArray<Hash128, Hash128> jobs(kMemTempAlloc);
        benchmark::DoNotOptimize(CompareHashes(loaded, wanted, jobs));
    }
}
BENCHMARK(BM_GIHashCompareOrvex)->Name("GIHashCompare10k/Orvex")->Unit(benchmark::kMicrosecond);

void BM_GIHashCompareSetDifference(benchmark::State& state)
{
    const HashSets sets;
    for (auto _ : state)
    {
        std::vector<Hash128> additions, removals;
        // Wanted without loaded gives the additions; the swapped call below gives the removals.
        // Each holds 100 keys, so the reported total is 200.
        std::set_difference(sets.wanted.begin(), sets.wanted.end(), sets.loaded.begin(), sets.loaded.end(),
                            std::back_inserter(additions));
        std::set_difference(sets.loaded.begin(), sets.loaded.end(), sets.wanted.begin(), sets.wanted.end(),
                            std::back_inserter(removals));
        benchmark::DoNotOptimize((int)(additions.size() + removals.size()));
    }
}
BENCHMARK(BM_GIHashCompareSetDifference)->Name("GIHashCompare10k/SetDifference")->Unit(benchmark::kMicrosecond);
} // namespace
