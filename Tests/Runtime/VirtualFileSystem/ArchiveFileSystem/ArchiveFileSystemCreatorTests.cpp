/*
 * Writes archives with ArchiveFileSystemCreator, directly or through the fixture's WriteArchive,
 * then opens them with the storage reader and compares header fields, block tables and contents. A
 * creator is driven in a fixed order: Initialize, BeginBlock or BeginStreamBlock, AppendFile per
 * item, then Finalize. Compressed cases need the run-length codec installed while writing, and
 * again while reading blocks that really shrank. The closing test puts the archive on a memory
 * file system whose reads can be switched off, to see what Finalize answers when the written data
 * cannot be read back.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemCreator.h"

#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestFixture.h"

namespace
{
// TEST_F uses this name as the suite name, so the alias gives these tests a suite of their own
// while they share the fixture.
typedef ArchiveTest ArchiveFileSystemCreatorTest;

struct RoundTripCase
{
    const char* name;
    bool headerLast;
    bool stream;
    UInt32 code;
    // Stream cases pass 0 here, since a stream block is not cut into chunks.
    UInt64 chunkSize;
    size_t size;                            // of the one compressible file "data/big"
    std::vector<UInt64> expectedBoundaries; // the last one is replaced by the total
    bool alone;                             // "data/big" is the only file
};

// Each case is one mix of header position, chunk or stream block, and code. With 262144-byte
// chunks, 600000 bytes of "data/big" plus the 5 of "a.txt" give boundaries 0, 262144, 524288 and
// 600005, so the third chunk holds 75717 bytes.
TEST_F(ArchiveFileSystemCreatorTest, WhatTheWriterWritesTheReaderReads)
{
    // Declared outside the loop because both the writing and the reading of the compressed cases
    // need the codec.
    RunLengthTestCodec::ScopedInstall codec;
    const UInt64 k8M = ArchiveFileSystemCreator::kStreamBufferSize;
    const RoundTripCase cases[] = {
        {"first-chunk-stored", false, false, 0, 262144, 600000, {0, 262144, 524288, 600000}},
        {"last-chunk-stored", true, false, 0, 262144, 600000, {0, 262144, 524288, 600000}},
        {"first-chunk-compressed", false, false, 3, 262144, 600000, {0, 262144, 524288, 600000}},
        {"last-chunk-compressed", true, false, 3, 262144, 600000, {0, 262144, 524288, 600000}},
        {"first-stream-stored", false, true, 0, 0, 300000, {0, 300000}},
        {"last-stream-compressed", true, true, 3, 0, 300000, {0, 300000}},
        // All data stored by the full-buffer store: the block is still finished and recorded once.
        {"stream-exact-buffer-compressed", true, true, 3, 0, (size_t)k8M, {0, k8M}, true},
        {"stream-exact-buffer-stored", false, true, 0, 0, (size_t)k8M, {0, k8M}, true},
    };
    for (const RoundTripCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string archive = Path(std::string(c.name) + ".archive");
        std::vector<Source> sources = {{"data/big", Compressible(c.size)}};
        // Left out for the exact-buffer cases: five more bytes would move the end of the data off
        // the buffer boundary that they are about.
        if (!c.alone)
            sources.insert(sources.end(), {{"a.txt", "small"}, {"empty", ""}});
        ASSERT_TRUE(WriteArchive(archive, sources, c.headerLast, c.stream, c.code, c.chunkSize));
        // The temporary file beside the archive must be gone once writing has succeeded.
        EXPECT_FALSE(PathExists(archive + ".tmp"));

        ArchiveFileSystemStorage* storage = OpenStorage(archive);
        ASSERT_NE(storage, nullptr);
        const ArchiveFileSystemStorage::Header& h = storage->GetHeader();
        EXPECT_EQ(h.m_Signature, "OrvexArchive");
        EXPECT_EQ(h.m_FormatVersion, 5u);
        EXPECT_EQ(h.m_VersionPattern, "5.x.x");
        EXPECT_EQ(h.m_EngineVersion, "5.0.0b18");
        EXPECT_EQ(h.m_HeaderSize, 47u);
        // Byte order of the paths.
        ASSERT_EQ(h.m_NodeCount, c.alone ? 1u : 3u);
        // The sources were appended as data/big, a.txt, empty; the nodes come back sorted, so a
        // lookup may rely on the order whatever the order of appending.
        if (!c.alone)
        {
            EXPECT_EQ(h.m_Nodes[0].path, "a.txt");
            EXPECT_EQ(h.m_Nodes[1].path, "data/big");
            EXPECT_EQ(h.m_Nodes[2].path, "empty");
            EXPECT_EQ(ReadNode(*storage, "a.txt"), "small");
        }
        std::vector<UInt64> boundaries(h.m_BlockOffsets.begin(), h.m_BlockOffsets.end());
        const UInt64 total = c.size + (c.alone ? 0 : 5);
        std::vector<UInt64> expected = c.expectedBoundaries;
        expected.back() = total; // the small file follows the big one in the last block
        EXPECT_EQ(boundaries, expected);
        for (UInt32 i = 0; i < h.m_BlockCount; ++i)
        {
            EXPECT_EQ(h.m_StorageBlocks[i].compression, c.code);
            EXPECT_EQ(h.m_StorageBlocks[i].flags, c.stream ? 1u : 0u);
        }
        // The storage table has one entry more than there are blocks. This closing entry carries
        // its own flag, and its offset is the end of the stored data, which gives the last block
        // its stored size.
        EXPECT_EQ(h.m_StorageBlocks[h.m_BlockCount].flags, 0x80000000u);
        EXPECT_EQ(h.m_StoredDataSize, (UInt32)h.m_StorageBlocks[h.m_BlockCount].offset);
        if (c.code != 0)
        {
            // Proves that compression took place; a round trip alone would also pass if every
            // chunk had been stored unchanged.
            EXPECT_LT(h.m_StorageBlocks[h.m_BlockCount].offset, total);
        }
        EXPECT_EQ(ReadNode(*storage, "data/big"), sources[0].data);
        storage->Release();
    }
    // Checked after every storage is released, so a decompression context that outlived its
    // storage would show up here.
    EXPECT_EQ(RunLengthTestCodec::GetCounters().liveContexts.load(), 0);
}

// The file starts with 13 signature bytes (12 letters and the NUL) and a 64-bit header offset, so
// the earliest free position is 21. With the header last, the 1000 data bytes come first and the
// offset is 1021.
TEST_F(ArchiveFileSystemCreatorTest, LayoutsPutTheHeaderWhereTheOffsetSays)
{
    for (bool headerLast : {false, true})
    {
        SCOPED_TRACE(headerLast ? "header last" : "header first");
        const std::string archive = Path(headerLast ? "last" : "first");
        ASSERT_TRUE(WriteArchive(archive, {{"x", std::string(1000, 'x')}}, headerLast, false, 0));
        const std::string bytes = ReadText(archive);
        ASSERT_GT(bytes.size(), 21u);
        EXPECT_EQ(bytes.substr(0, 13), std::string("OrvexArchive", 13));
        UInt64 offset = 0;
        // Assembles the offset from the most significant byte down. The cast to UInt8 keeps bytes
        // of 0x80 and above from being sign-extended into the sum.
        for (int i = 13; i < 21; ++i)
            offset = (offset << 8) | (UInt8)bytes[i];
        EXPECT_EQ(offset, headerLast ? 21u + 1000u : 21u);
        EXPECT_EQ(bytes[offset + 3], 5); // big-endian format version

        ArchiveFileSystemStorage* storage = OpenStorage(archive);
        ASSERT_NE(storage, nullptr);
        // Header first: the data follows the header directly.
        EXPECT_EQ(storage->GetHeader().m_DataOffset, headerLast ? 21u : bytes.size() - 1000);
        storage->Release();
    }
}

// Covers the answers of AppendFile: it fails before a block is begun, for a path already used and
// for a missing source, and none of these failures keeps Finalize from succeeding. A directory
// becomes a node with flag 1 and no data.
TEST_F(ArchiveFileSystemCreatorTest, ItemsDirectoriesAndSharedSources)
{
    ArchiveFileSystemCreator creator;
    const std::string archive = Path("items.archive");
    ASSERT_TRUE(creator.Initialize(archive, true));
    WriteText(Path("one"), "first file");
    EXPECT_FALSE(creator.AppendFile(Path("one"), "one")); // no block begun
    ASSERT_TRUE(creator.BeginBlock(0, 4));
    MakeDir(Path("folder"));
    EXPECT_TRUE(creator.AppendFile(Path("folder"), "folder"));
    EXPECT_TRUE(creator.AppendFile(Path("one"), "folder/one"));
    EXPECT_TRUE(creator.AppendFile(Path("one"), "again"));  // same source: stored once
    EXPECT_FALSE(creator.AppendFile(Path("one"), "again")); // path taken
    EXPECT_FALSE(creator.AppendFile(Path("missing"), "missing"));
    ASSERT_TRUE(creator.Finalize());

    ArchiveFileSystemStorage* storage = OpenStorage(archive);
    ASSERT_NE(storage, nullptr);
    const ArchiveFileSystemStorage::Node* folder = storage->FindNode("folder");
    const ArchiveFileSystemStorage::Node* one = storage->FindNode("folder/one");
    const ArchiveFileSystemStorage::Node* again = storage->FindNode("again");
    ASSERT_TRUE(folder && one && again);
    EXPECT_EQ(folder->flags, 1u);
    EXPECT_EQ(folder->size, 0u);
    // Two nodes may point at the same bytes, so code that walks the nodes must not assume that
    // their ranges are disjoint.
    EXPECT_EQ(again->offset, one->offset);
    EXPECT_EQ(again->size, one->size);
    EXPECT_EQ(ReadNode(*storage, "again"), "first file");
    EXPECT_EQ(storage->GetHeader().m_BlockCount, 3u); // 10 bytes in chunks of 4
    storage->Release();
}

// A node without bytes still gets its entry, but no block is recorded. Even a read of zero bytes
// at position 0 fails then, whereas in an archive with data such a read succeeds.
TEST_F(ArchiveFileSystemCreatorTest, NoDataWritesNoBlockTablesAndReadsFail)
{
    const std::string archive = Path("empty.archive");
    ASSERT_TRUE(WriteArchive(archive, {{"nothing", ""}}, false, false, 0));
    ArchiveFileSystemStorage* storage = OpenStorage(archive);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->GetHeader().m_BlockCount, 0u);
    EXPECT_EQ(storage->GetHeader().m_NodeCount, 1u);
    char byte;
    UInt64 read = 0;
    EXPECT_FALSE(storage->Read(0, 0, &byte, &read));
    storage->Release();
}

// The 5000 bytes are cut at 4096, leaving a second chunk of 904. Neither shrinks, so the storage
// offsets 0, 4096 and 5000 equal the uncompressed ones while the entries keep code 3. A reader
// therefore cannot take the code alone as a sign that a block needs decompressing.
TEST_F(ArchiveFileSystemCreatorTest, ChunkThatDoesNotShrinkIsStoredAsItIsWithItsCode)
{
    const std::string archive = Path("noise.archive");
    const std::string noise = Incompressible(5000);
    {
        // The scope ends before the archive is opened, so the read below runs with no codec
        // installed.
        RunLengthTestCodec::ScopedInstall codec;
        ASSERT_TRUE(WriteArchive(archive, {{"noise", noise}}, false, false, 3, 4096));
    }
    // Read without any codec: the stored blocks need none.
    ArchiveFileSystemStorage* storage = OpenStorage(archive);
    ASSERT_NE(storage, nullptr);
    const ArchiveFileSystemStorage::Header& h = storage->GetHeader();
    ASSERT_EQ(h.m_BlockCount, 2u);
    EXPECT_EQ(h.m_StorageBlocks[0].compression, 3u);
    EXPECT_EQ(h.m_StorageBlocks[1].offset, 4096u);
    EXPECT_EQ(h.m_StorageBlocks[2].offset, 5000u);
    EXPECT_EQ(ReadNode(*storage, "noise"), noise);
    storage->Release();
}

// No codec is installed here, so codes 3 and 1 are refused at the start of a block, before any
// data is taken. A refusal leaves the creator usable: code 0 is still accepted afterwards.
TEST_F(ArchiveFileSystemCreatorTest, CodeWithoutCompressorCannotBeBegun)
{
    ArchiveFileSystemCreator creator;
    ASSERT_TRUE(creator.Initialize(Path("x.archive"), true));
    EXPECT_FALSE(creator.BeginBlock(3, 1024));
    EXPECT_FALSE(creator.BeginStreamBlock(1));
    EXPECT_TRUE(creator.BeginStreamBlock(0));
}

TEST_F(ArchiveFileSystemCreatorTest, EstimatesAndAlignment)
{
    EXPECT_EQ(ArchiveFileSystemCreator::EstimateHeaderSize(1000000, 3, 262144), 3u * 64 + 3 * 2048 + 1152);
    UInt64 position = 21;
    // Rounds the position up in place to a multiple of 16: 21 becomes 32, and 32, being aligned
    // already, stays.
    ArchiveFileSystemCreator::AlignIndexFilePos(position, 16);
    EXPECT_EQ(position, 32u);
    ArchiveFileSystemCreator::AlignIndexFilePos(position, 16);
    EXPECT_EQ(position, 32u);
}
} // namespace

#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

namespace
{
// Memory files under "failing:/" whose reads at the current position can be made to fail.
class FailingReadsFileSystem : public MemoryFileSystem
{
  public:
    FailingReadsFileSystem()
        : MemoryFileSystem("failing:/")
    {
    }
    bool Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read) override
    {
        // Fails before touching the destination or the count, and leaves the base class's state
        // for the entry as it was.
        if (failReads)
            return false;
        return MemoryFileSystem::Read(entry, size, destination, read);
    }
    bool failReads = false;
};

// Finalize of a header-first archive depends on reading back data it wrote earlier, so a read
// failure must turn its answer to false. The same steps run first with working reads, which shows
// that the failure comes from the switch alone.
TEST_F(ArchiveFileSystemCreatorTest, HeaderFirstArchiveIsNotReportedWrittenWhenItsDataCannotBeRead)
{
    FailingReadsFileSystem memory;
    GetFileSystem().MountHandler(&memory);
    WriteText(Path("source"), std::string(70000, 's'));
    for (bool fail : {false, true})
    {
        SCOPED_TRACE(fail ? "failing" : "reading");
        ArchiveFileSystemCreator creator;
        const std::string archive = fail ? "failing:/cut.archive" : "failing:/whole.archive";
        ASSERT_TRUE(creator.Initialize(archive, false));
        ASSERT_TRUE(creator.BeginBlock(0, 262144));
        ASSERT_TRUE(creator.AppendFile(Path("source"), "s"));
        // Switched on after AppendFile, so that only Finalize meets the failing reads, and off
        // again before the next use of the handler.
        memory.failReads = fail;
        EXPECT_EQ(creator.Finalize(), !fail);
        memory.failReads = false;
    }
    ArchiveFileSystemStorage* storage = OpenStorage("failing:/whole.archive");
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(ReadNode(*storage, "s"), std::string(70000, 's'));
    storage->Release();
    // The handler is a local object, so it must be unmounted before it goes out of scope, and
    // after the storage that reads through it is released.
    GetFileSystem().UnmountHandler(&memory);
}
} // namespace
