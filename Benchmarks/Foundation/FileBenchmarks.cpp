// Positioned 4 KiB reads through File over a 64 MiB file in the page cache, beside pread on the
// same file.
#include "Runtime/File/File.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
const int kReadSize = 4096;
const int kFileSize = 64 << 20;

// The file, written once per process and removed at exit.
class ScratchFile
{
  public:
    ScratchFile()
    {
        const char* tmp = getenv("TMPDIR");
        m_Path = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/orvex-bench-XXXXXX";
        const int fd = mkstemp(&m_Path[0]);
        std::vector<char> block(1 << 20, 'r');
        for (int written = 0; fd >= 0 && written < kFileSize; written += (int)block.size())
            if (write(fd, block.data(), block.size()) != (ssize_t)block.size())
                break;
        // Written back before any subject runs: otherwise the first one shares the machine with
        // the write-back of 64 MiB.
        if (fd >= 0)
        {
            fsync(fd);
            close(fd);
        }
    }
    ~ScratchFile() { unlink(m_Path.c_str()); }
    const std::string& Path() const { return m_Path; }

  private:
    std::string m_Path;
};

// Every subject reads into this one buffer: where a destination lies against the page-cache page
// moves the kernel's copy by several percent.
alignas(64) char s_Buffer[kReadSize];

const ScratchFile& GetScratchFile()
{
    static ScratchFile file;
    return file;
}

void BM_File_PositionedRead(benchmark::State& state)
{
    FileSystem::Start();
    File file;
    if (!file.Open(GetScratchFile().Path(), File::kReadPermission))
    {
        state.SkipWithError("cannot open the scratch file");
        return;
    }
    for (auto _ : state)
    {
        for (int position = 0; position < kFileSize; position += kReadSize)
            benchmark::DoNotOptimize(file.Read(position, s_Buffer, kReadSize));
    }
    file.Close();
    FileSystem::Shutdown();
    state.SetBytesProcessed(state.iterations() * (int64_t)kFileSize);
}
BENCHMARK(BM_File_PositionedRead)->Name("FileRead4K/OrvexFile")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pread(benchmark::State& state)
{
    const int fd = open(GetScratchFile().Path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        state.SkipWithError("cannot open the scratch file");
        return;
    }
    for (auto _ : state)
    {
        for (int position = 0; position < kFileSize; position += kReadSize)
            benchmark::DoNotOptimize(pread(fd, s_Buffer, kReadSize, position));
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * (int64_t)kFileSize);
}
BENCHMARK(BM_Pread)->Name("FileRead4K/Pread")->Unit(benchmark::kMillisecond)->UseRealTime();

// What the local handler cannot do without, beside pread: an open file is a C library stream,
// so reading on goes through the stream's read (its bookkeeping and the kernel's file-position
// lock) even when no seek is needed.
void BM_StdioStream(benchmark::State& state)
{
    FILE* stream = fopen(GetScratchFile().Path().c_str(), "rb");
    if (stream == nullptr)
    {
        state.SkipWithError("cannot open the scratch file");
        return;
    }
    for (auto _ : state)
    {
        rewind(stream);
        for (int position = 0; position < kFileSize; position += kReadSize)
            benchmark::DoNotOptimize(fread_unlocked(s_Buffer, 1, kReadSize, stream));
    }
    fclose(stream);
    state.SetBytesProcessed(state.iterations() * (int64_t)kFileSize);
}
// Beside File: the local handler's reads are the C library stream's, so
// the stream read plainly is the peer that does the same work.
BENCHMARK(BM_StdioStream)->Name("FileRead4K/StdioStream")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
