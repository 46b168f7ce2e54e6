/*
 * Checks the reader alone: which headers ArchiveFileSystemStorage accepts, and how it reads,
 * caches and enumerates. Header tests feed hand-built stream files or a valid archive with patched
 * bytes to ParsedStorage, which keeps ParseHeader's answer. The other tests write archives with
 * WriteArchive, open them with OpenStorage and call Read, often checking the codec's shared
 * counters and the number of cached blocks afterwards. Every storage obtained must be released by
 * the test, and cached blocks and decompression contexts belong to one storage.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"

#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestFixture.h"

#include <cstring>
#include <thread>

namespace
{
typedef ArchiveTest ArchiveFileSystemStorageTest;

// A stream file with its first entry 112 bytes after the header size.
BigEndianBytes StreamFile(const char* signature, UInt32 version, UInt32 secondOffset, UInt32 streamEnd)
{
    const UInt32 headerSize = 80;
    BigEndianBytes b;
    b.Str(signature).U32(version).Str("5.x.x").Str("5.0.0b18");
    // Version 4 puts a 16-byte hash and a checksum in front of the sizes; version 3 goes on with
    // the sizes directly.
    if (version >= 4)
        b.Fill(16, 0xAB).U32(0xC0FFEE);
    b.U32(1234).U32(headerSize).U32(1).U32(1).U32(streamEnd).U32(0);
    // Pads by what is already written, so both versions end their header at exactly 80 bytes.
    b.Fill(headerSize - b.bytes.size(), 0);
    b.U32(2).Str("a").U32(112).U32(5).Str("b").U32(secondOffset).U32(3);
    b.Fill(headerSize + 112 - b.bytes.size(), 0);
    b.Raw("helloabc");
    return b;
}
} // namespace

// Parses through a storage of our own, so the test sees ParseHeader's answer.
class ParsedStorage
{
  public:
    explicit ParsedStorage(const std::string& path)
        : m_Storage(ORVEX_NEW(ArchiveFileSystemStorage, kMemFile)())
    {
        m_Result = m_Storage->Initialize(path.c_str()) ? 0 : m_Storage->ParseHeader();
    }
    ~ParsedStorage() { m_Storage->Release(); }
    int Result() const { return m_Result; }
    ArchiveFileSystemStorage& Get() { return *m_Storage; }

  private:
    ArchiveFileSystemStorage* m_Storage;
    int m_Result;
};

// The parser turns the old stream layout into the same tables that chunked archives use. Offsets
// are rebased to the first entry: 112 and 117 become 0 and 5, the stream end 120 becomes a total
// of 8, and the data offset is 80 + 112 = 192.
TEST_F(ArchiveFileSystemStorageTest, StreamFilesBecomeOneStreamBlock)
{
    for (UInt32 version : {3u, 4u})
    {
        SCOPED_TRACE(version);
        WriteBytes(Path("raw"), StreamFile("OrvexRaw", version, 117, 120).bytes);
        ParsedStorage parsed(Path("raw"));
        ASSERT_EQ(parsed.Result(), 0);
        const ArchiveFileSystemStorage::Header& h = parsed.Get().GetHeader();
        EXPECT_EQ(h.m_Signature, "OrvexRaw");
        // Version 3 carries neither field, so both must read as zero and not as bytes of whatever
        // follows.
        EXPECT_EQ(h.m_Checksum, version >= 4 ? 0xC0FFEEu : 0u);
        EXPECT_EQ(h.m_Hash[15], version >= 4 ? 0xAB : 0);
        EXPECT_EQ(h.m_DataOffset, 80u + 112u);
        ASSERT_EQ(h.m_NodeCount, 2u);
        EXPECT_EQ(h.m_Nodes[0].offset, 0u);
        EXPECT_EQ(h.m_Nodes[1].offset, 5u);
        ASSERT_EQ(h.m_BlockCount, 1u);
        EXPECT_EQ(h.m_BlockOffsets[1], 8u);
        EXPECT_EQ(h.m_StorageBlocks[0].flags, 1u);
        EXPECT_EQ(h.m_StorageBlocks[0].compression, 0u);
        EXPECT_EQ(h.m_StorageBlocks[1].offset, 8u);
        EXPECT_EQ(h.m_StorageBlocks[1].flags, 0x80000000u);
        EXPECT_EQ(ReadNode(parsed.Get(), "a"), "hello");
        EXPECT_EQ(ReadNode(parsed.Get(), "b"), "abc");
    }
    WriteBytes(Path("web"), StreamFile("OrvexWeb", 3, 117, 120).bytes);
    ParsedStorage web(Path("web"));
    ASSERT_EQ(web.Result(), 0);
    // The Web signature differs from Raw in that its block gets code 1. Parsing succeeds without a
    // codec; reading the block is what fails.
    EXPECT_EQ(web.Get().GetHeader().m_StorageBlocks[0].compression, 1u);
    EXPECT_EQ(ReadNode(web.Get(), "a"), "<read failed>"); // no codec for code 1
}

// Three answers are told apart: 0 for a usable header, -1 for a file not recognised as an archive
// (signature or version), and 1 for a recognised one whose contents are inconsistent or cut short.
TEST_F(ArchiveFileSystemStorageTest, HeaderAnswers)
{
    // A valid archive to patch: header last, one 1000-byte file "ab" in one stored chunk. Its
    // header starts at H = 21 + 1000.
    ASSERT_TRUE(WriteArchive(Path("valid"), {{"ab", std::string(1000, 'z')}}, true, false, 0));
    const std::string valid = ReadText(Path("valid"));
    const size_t H = 1021;
    // Guards the patch positions below. Any change to the header layout alters these 130 bytes and
    // would make the patches hit other fields.
    ASSERT_EQ(valid.size(), H + 130);

    struct Case
    {
        const char* name;
        size_t at;         // byte position patched in the valid archive
        std::string bytes; // what goes there
        int expected;      // ParseHeader's answer
    };
    const std::string huge("\x7f\xff\xff\xff", 4);
    const std::string big64("\x00\x00\x00\x00\x00\x10\x00\x00", 8);
    // Positions follow the big-endian layout, so a patch on a field's first byte makes it huge and
    // one on its last byte changes it slightly. For example, H + 3 is the low byte of the version,
    // turning 5 into 6, and H + 89 is the low byte of the first boundary, turning 0 into 1. Each
    // row damages one field and leaves the rest valid.
    const Case cases[] = {
        {"unchanged", 0, "", 0},
        {"version 6", H + 3, "\x06", -1},
        {"13-byte signature", 12, "X", -1},
        {"header offset past the end", 13, "\x7f", 1},
        {"node count beyond the file", H + 51, huge, 1},
        {"data offset past the end", H + 47, huge, 1},
        {"path with ..", H + 75, "..", 1},
        {"path with leading /", H + 75, "/b", 1},
        {"path with backslash", H + 75, "a\\", 1},
        {"block count beyond the file", H + 78, huge, 1},
        {"first boundary not 0", H + 89, "\x01", 1},
        {"total shorter than the node", H + 90, std::string(8, '\0'), 1},
        {"storage offsets descend", H + 98, big64, 1},
        {"stored data past the end", H + 114, big64, 1},
        {"unknown code", H + 109, "\x05", 1},
        {"node outside the data", H + 63, "\xff", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string patched = valid;
        // Replaces as many bytes as it inserts, so the file keeps its length and all later fields
        // keep their positions.
        patched.replace(c.at, c.bytes.size(), c.bytes);
        WriteText(Path("patched"), patched);
        ParsedStorage parsed(Path("patched"));
        EXPECT_EQ(parsed.Result(), c.expected);
    }

    const struct
    {
        const char* name;
        std::string bytes;
        int expected;
    } files[] = {
        {"empty file", "", -1},
        {"OrvexWeb alone", "OrvexWeb", 1},
        {"OrvexWeb and NUL alone", std::string("OrvexWeb\0", 9), 1},
        {"short signature", "OrvexWe", -1},
        {"stream entry before the first", std::string(), 1},
        {"stream end before the first entry", std::string(), 1},
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        std::string bytes = f.bytes;
        if (strcmp(f.name, "stream entry before the first") == 0)
        {
            // The second entry at 100 would lie before the first at 112, which would make its
            // rebased offset negative.
            const BigEndianBytes b = StreamFile("OrvexRaw", 3, 100, 120);
            bytes.assign(b.bytes.begin(), b.bytes.end());
        }
        else if (strcmp(f.name, "stream end before the first entry") == 0)
        {
            // A stream end of 50 lies before the first entry at 112, so the total size would come
            // out negative.
            const BigEndianBytes b = StreamFile("OrvexRaw", 3, 117, 50);
            bytes.assign(b.bytes.begin(), b.bytes.end());
        }
        WriteText(Path("file"), bytes);
        ParsedStorage parsed(Path("file"));
        EXPECT_EQ(parsed.Result(), f.expected);
    }
}

// Ten bytes in chunks of 4 make blocks of 4, 4 and 2. A read of 20 from position 3 takes 1 + 4 + 2
// = 7 bytes and succeeds as a short read. A read that starts at the end, position 10, fails.
TEST_F(ArchiveFileSystemStorageTest, ReadsAtTheEdgesOfTheData)
{
    ASSERT_TRUE(WriteArchive(Path("a"), {{"x", "0123456789"}}, true, false, 0, 4));
    ArchiveFileSystemStorage* storage = OpenStorage(Path("a"));
    ASSERT_NE(storage, nullptr);
    char buffer[32] = {};
    UInt64 read = 99;
    EXPECT_TRUE(storage->Read(3, 0, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(storage->Read(3, 20, buffer, &read)); // across three blocks, past the end
    EXPECT_EQ(read, 7u);
    EXPECT_EQ(std::string(buffer, 7), "3456789");
    EXPECT_FALSE(storage->Read(10, 1, buffer, &read));
    storage->Release();
}

TEST_F(ArchiveFileSystemStorageTest, CompressedChunksAreDecompressedOnceAndReusedAfterIdleTime)
{
    RunLengthTestCodec::ScopedInstall codec;
    RunLengthTestCodec::Counters& counters = RunLengthTestCodec::GetCounters();
    const std::string data = Compressible(3000);
    ASSERT_TRUE(WriteArchive(Path("a"), {{"x", data}}, false, false, 3, 1000));

    // Static because the clock is a lambda without captures, which can still reach a static local.
    static double s_Now = 0.0;
    SetTimeSinceStartupClock([] { return s_Now; });
    s_Now = 0.0;
    GetTimeSinceStartup();
    ArchiveFileSystemStorage* storage = OpenStorage(Path("a"));
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(storage->GetHeader().m_BlockCount, 3u);
    // The counters are shared by all users of the codec, so the test compares differences and not
    // absolute values.
    const int before = counters.decompressCalls.load();
    EXPECT_EQ(ReadNode(*storage, "x"), data);
    EXPECT_EQ(counters.decompressCalls.load() - before, 3);
    EXPECT_EQ(ReadNode(*storage, "x"), data);
    // The second pass over the file adds no call: all three blocks were still held by the storage.
    EXPECT_EQ(counters.decompressCalls.load() - before, 3);
    EXPECT_EQ(storage->GetCachedBlockCount(), 3u);

    storage->Release();

    // A block idle for 0.5 seconds is taken for the next block; a busier one is not.
    storage = OpenStorage(Path("a"));
    ASSERT_NE(storage, nullptr);
    std::string part(100, '\0');
    UInt64 read = 0;
    const int start = counters.decompressCalls.load();
    s_Now = 10.0;
    ASSERT_TRUE(storage->Read(0, 100, &part[0], &read));
    s_Now = 10.6;
    ASSERT_TRUE(storage->Read(1000, 100, &part[0], &read));
    // Block 0 was last used at 10.0, so at 10.6 it has been idle for 0.6 seconds and its place is
    // reused for block 1.
    EXPECT_EQ(storage->GetCachedBlockCount(), 1u);
    s_Now = 10.7;
    ASSERT_TRUE(storage->Read(0, 100, &part[0], &read));
    EXPECT_EQ(part, data.substr(0, 100));
    // At 10.7 block 1 has been idle for just 0.1 seconds and is kept, so block 0 is decompressed
    // again into a second place. That makes three calls for two distinct blocks.
    EXPECT_EQ(storage->GetCachedBlockCount(), 2u);
    EXPECT_EQ(counters.decompressCalls.load() - start, 3);
    storage->Release();
    // Puts the default clock back, so later tests do not run on the frozen time.
    SetTimeSinceStartupClock(nullptr);
}

// All 200000 bytes fit into one 262144-byte chunk, so the four threads compete for the same block.
// At most one cached copy per thread is allowed.
TEST_F(ArchiveFileSystemStorageTest, ThreadsShareOneChunk)
{
    RunLengthTestCodec::ScopedInstall codec;
    const std::string data = Compressible(200000);
    ASSERT_TRUE(WriteArchive(Path("a"), {{"x", data}}, false, false, 3, 262144));
    ArchiveFileSystemStorage* storage = OpenStorage(Path("a"));
    ASSERT_NE(storage, nullptr);
    bool ok[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                bool all = true;
                for (int i = 0; i < 20; ++i)
                    all = all && ReadNode(*storage, "x") == data;
                // Each thread writes its own element, and the results are checked after the joins,
                // so the array needs no lock.
                ok[t] = all;
            });
    for (std::thread& thread : threads)
        thread.join();
    for (bool b : ok)
        EXPECT_TRUE(b);
    EXPECT_LE(storage->GetCachedBlockCount(), 4u);
    storage->Release();
}

// A stream is decompressed forwards. After a read at 150000, position 1000 lies behind the first
// window, so a second one is started instead of rewinding. The contexts stay alive between reads
// and must be gone once the storage is released.
TEST_F(ArchiveFileSystemStorageTest, StreamBlockReadBackwardsTakesAnotherWindowAndContextsGo)
{
    RunLengthTestCodec::ScopedInstall codec;
    RunLengthTestCodec::Counters& counters = RunLengthTestCodec::GetCounters();
    const std::string data = Compressible(200000, 3);
    ASSERT_TRUE(WriteArchive(Path("a"), {{"x", data}}, true, true, 3));
    ArchiveFileSystemStorage* storage = OpenStorage(Path("a"));
    ASSERT_NE(storage, nullptr);
    std::string part(1000, '\0');
    UInt64 read = 0;
    ASSERT_TRUE(storage->Read(150000, 1000, &part[0], &read));
    EXPECT_EQ(part, data.substr(150000, 1000));
    EXPECT_EQ(storage->GetCachedBlockCount(), 1u);
    ASSERT_TRUE(storage->Read(1000, 1000, &part[0], &read));
    EXPECT_EQ(part, data.substr(1000, 1000));
    EXPECT_EQ(storage->GetCachedBlockCount(), 2u);
    EXPECT_GT(counters.liveContexts.load(), 0);
    storage->Release();
    EXPECT_EQ(counters.liveContexts.load(), 0);
}

// Opening succeeds for all three archives, since the header needs no codec. The missing codec
// shows when a compressed block is read, and the stored stream block reads as usual.
TEST_F(ArchiveFileSystemStorageTest, WithoutCodecsOnlyStoredBlocksRead)
{
    {
        RunLengthTestCodec::ScopedInstall codec;
        ASSERT_TRUE(WriteArchive(Path("chunks"), {{"x", Compressible(5000)}}, false, false, 3, 4096));
        ASSERT_TRUE(WriteArchive(Path("stream"), {{"x", Compressible(5000)}}, false, true, 2));
    }
    ASSERT_TRUE(WriteArchive(Path("stored"), {{"x", Compressible(5000)}}, false, true, 0));
    for (const char* name : {"chunks", "stream"})
    {
        ArchiveFileSystemStorage* storage = OpenStorage(Path(name));
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(ReadNode(*storage, "x"), "<read failed>") << name;
        storage->Release();
    }
    ArchiveFileSystemStorage* storage = OpenStorage(Path("stored"));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(ReadNode(*storage, "x"), Compressible(5000));
    storage->Release();
}

// Nodes are sorted by path, so the entries under a prefix are neighbours: a, b/.hidden, b/one, c.
// The dot sorts before letters, which puts b/.hidden first.
TEST_F(ArchiveFileSystemStorageTest, EnumerateListsThePrefixRun)
{
    ASSERT_TRUE(WriteArchive(Path("a"), {{"b/one", "1"}, {"b/.hidden", "2"}, {"c", "3"}, {"a", "4"}}, true,
                             false, 0));
    ArchiveFileSystemStorage* storage = OpenStorage(Path("a"));
    ASSERT_NE(storage, nullptr);
    dynamic_array<FileEntryInfo> entries;
    ASSERT_TRUE(storage->Enumerate("b/", &entries, 0));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].path, "b/.hidden");
    EXPECT_STREQ(entries[1].path, "b/one");
    entries.clear();
    ASSERT_TRUE(storage->Enumerate("b/", &entries, kSkipDotNames));
    ASSERT_EQ(entries.size(), 1u);
    entries.clear();
    // Despite the flag's name, the dot file is left out here too, so nothing remains.
    ASSERT_TRUE(storage->Enumerate("", &entries, kSkipVisibleFiles));
    EXPECT_EQ(entries.size(), 0u);
    EXPECT_FALSE(storage->Enumerate("", nullptr, 0));
    storage->Release();
}
