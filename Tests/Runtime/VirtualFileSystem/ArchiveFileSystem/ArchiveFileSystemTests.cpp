/*
 * Tests the file system that presents mounted archives under "archive:/". Archives are written to
 * disk, mounted by path, by storage or from memory, and then reached through FileSystemEntry and
 * FileAccessor objects bound to the test's own ArchiveFileSystem. Mounting adds the nodes to one
 * shared set of paths, so a later mount can replace an entry of an earlier one. The tests pin down
 * what opening, seeking, enumerating and unmounting answer, including for files still open when
 * their archive goes.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"

#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestFixture.h"

namespace
{
class ArchiveFileSystemTest : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        m_System = ORVEX_NEW(ArchiveFileSystem, kMemFile)("archive:/");
    }
    // Goes in reverse order of SetUp: the file system is deleted while the base fixture is still
    // in place.
    void TearDown() override
    {
        ORVEX_DELETE(m_System, kMemFile);
        ArchiveTest::TearDown();
    }

    std::string ReadEntry(const std::string& path)
    {
        return ReadWholeFile(FileSystemEntry(path.c_str(), m_System));
    }

    // Flattens the result to strings that can be compared in one step, marking directories with a
    // trailing "/". The optional answer receives what Enumerate returned, because an empty list
    // alone does not tell a failure from a directory without matches.
    std::vector<std::string> List(const char* path, bool recursive, UInt32 flags = 0, bool* answer = nullptr)
    {
        dynamic_array<FileEntryInfo> entries;
        const bool ok = m_System->Enumerate(path, &entries, recursive, nullptr, flags);
        if (answer != nullptr)
            *answer = ok;
        std::vector<std::string> paths;
        for (const FileEntryInfo& info : entries)
            paths.push_back(std::string(info.path) + (info.isDirectory ? "/" : ""));
        return paths;
    }

    ArchiveFileSystem* m_System = nullptr;
};

// The prefix given to MountArchive becomes part of every path, and the slash after "archive:" is
// optional. Mounting the same file again fails even under another prefix, and the failed attempt
// adds no paths.
TEST_F(ArchiveFileSystemTest, EntriesOpenUnderTheRootWithTheirMountPrefix)
{
    ASSERT_TRUE(WriteArchive(Path("a"), {{"dir/file.txt", "hello"}}, false, false, 0));
    ASSERT_TRUE(m_System->MountArchive(Path("a"), "Bundle/"));
    EXPECT_FALSE(m_System->MountArchive(Path("a"), "Other/")); // mounted already
    EXPECT_FALSE(m_System->MountArchive(Path("missing")));
    EXPECT_EQ(ReadEntry("archive:/Bundle/dir/file.txt"), "hello");
    EXPECT_EQ(ReadEntry("archive:Bundle/dir/file.txt"), "hello");
    EXPECT_EQ(ReadEntry("archive:/bundle/dir/file.txt"), "<closed>"); // bytes, not letters
    EXPECT_EQ(ReadEntry("archive:/Other/dir/file.txt"), "<closed>");

    FileSystemEntry entry("archive:/Bundle/dir/file.txt", m_System);
    FileAccessor writer;
    EXPECT_FALSE(writer.Open(entry, kWritePermission, kNoAutoBehavior));
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.Size(), 5u);
    EXPECT_EQ(std::string(m_System->Name()), "Archive");
    // The scheme is also found when it does not stand at the start of the path.
    EXPECT_TRUE(m_System->CanHandle("x/archive:y"));
    EXPECT_TRUE(m_System->IsAbsoluteFilePath("archive:/x"));
    EXPECT_EQ(m_System->ToAbsolute("x"), "archive:/x");
    EXPECT_TRUE(m_System->UnmountArchive(Path("a")));
    EXPECT_FALSE(m_System->UnmountArchive(Path("a")));
    EXPECT_FALSE(m_System->HasMountedArchives());
}

// The ten bytes lie in chunks of 3, so the reads also cross block boundaries. All cases run in
// order on one accessor, and each starts from the position the previous one left.
TEST_F(ArchiveFileSystemTest, SeekAndReadFollowTheEntrysSize)
{
    ASSERT_TRUE(WriteArchive(Path("a"), {{"ten", "0123456789"}}, true, false, 0, 3));
    ASSERT_TRUE(m_System->MountArchive(Path("a")));
    FileAccessor file;
    ASSERT_TRUE(file.Open(FileSystemEntry("archive:/ten", m_System), kReadPermission, kNoAutoBehavior));
    char buffer[32];
    UInt64 read = 99;

    struct ReadCase
    {
        UInt64 position; // absolute
        UInt64 size;
        bool ok;
        UInt64 read;
        UInt64 positionAfter;
    };
    // A short read succeeds and moves to the end: 5 + 5 = 10. A failed read reports 0 bytes and
    // leaves the position alone, so the attempt at 11 still ends at 10.
    const ReadCase reads[] = {
        {5, 20, true, 5, 10},
        {10, 4, false, 0, 10}, // at the end of the archive's data
        {11, 1, false, 0, 10},
        {0, 4, true, 4, 4},
    };
    for (const ReadCase& c : reads)
    {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(file.Read(c.position, c.size, buffer, &read), c.ok);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(file.Position(), c.positionAfter);
    }
    EXPECT_EQ(std::string(buffer, 4), "0123");

    struct SeekCase
    {
        SInt64 offset;
        FileOrigin origin;
        bool ok;
        UInt64 position; // after the seek
    };
    // Seeking accepts positions 0 to 9, although a read may leave the position at 10. Offsets from
    // the end count backwards, so 1 from kEnd gives 10 - 1 = 9. A refused seek keeps the old
    // position.
    const SeekCase seeks[] = {
        {3, kCurrent, true, 7}, // after reading 4 bytes
        {0, kEnd, false, 7},    // the size itself is not a position
        {1, kEnd, true, 9},       {10, kBeginning, false, 9},   {0, kBeginning, true, 0},
        {-1, kCurrent, false, 0}, {1, (FileOrigin)0, false, 0}, // no origin
    };
    for (const SeekCase& c : seeks)
    {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(file.Position(), c.position);
    }
    // Reads without a position, so it starts where the seeks ended, at 0.
    EXPECT_TRUE(file.Read(4, buffer, &read));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    UInt64 written = 0;
    EXPECT_FALSE(file.Write(1, "x", &written));
    EXPECT_FALSE(file.SetLength(1));
}

TEST_F(ArchiveFileSystemTest, EnumerateListsChildrenOrEverything)
{
    MakeDir(Path("folder"));
    ArchiveFileSystemCreator creator;
    ASSERT_TRUE(creator.Initialize(Path("a"), true));
    ASSERT_TRUE(creator.BeginBlock(0, 1024));
    int n = 0;
    for (const char* name : {"top", "sub/one", "sub/.dot", "sub/deep/two"})
    {
        // Every name gets a source file of its own, because the creator stores a source appended
        // twice only once.
        const std::string source = Path("src" + std::to_string(n++));
        WriteText(source, name);
        ASSERT_TRUE(creator.AppendFile(source, name));
    }
    // Directories are appended as nodes of their own; the listings below expect them as entries
    // beside the files.
    ASSERT_TRUE(creator.AppendFile(Path("folder"), "sub"));
    ASSERT_TRUE(creator.AppendFile(Path("folder"), "sub/deep"));
    ASSERT_TRUE(creator.Finalize());
    ASSERT_TRUE(m_System->MountArchive(Path("a")));

    struct Case
    {
        const char* path;
        bool recursive;
        UInt32 flags;
        bool answer;
        std::vector<std::string> expected; // "/" marks directories
    };
    // Results keep the form of the path asked for: "sub" yields "sub/one", and "archive:/sub/"
    // yields "archive:/sub/one". The directory itself is not listed. Skipping directories hides
    // their entries but not their contents, so sub/deep/two still appears, and skipping visible
    // files drops sub/.dot as well.
    const Case cases[] = {
        {"archive:/", false, 0, true, {"archive:/sub/", "archive:/top"}},
        {"sub", false, 0, true, {"sub/.dot", "sub/deep/", "sub/one"}},
        {"archive:/sub/",
         true,
         0,
         true,
         {"archive:/sub/.dot", "archive:/sub/deep/", "archive:/sub/deep/two", "archive:/sub/one"}},
        {"sub", false, kSkipDotNames, true, {"sub/deep/", "sub/one"}},
        {"sub", true, kSkipVisibleFiles, true, {"sub/deep/"}},
        {"sub", true, kSkipVisibleDirectories, true, {"sub/.dot", "sub/deep/two", "sub/one"}},
        {"nowhere", false, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Starts as the opposite of the expected answer, so a value that was never written cannot
        // pass.
        bool answer = !c.answer;
        EXPECT_EQ(List(c.path, c.recursive, c.flags, &answer), c.expected);
        EXPECT_EQ(answer, c.answer);
    }
    std::string parent;
    EXPECT_TRUE(m_System->Parent(FileSystemEntry("archive:/sub/one", m_System), parent));
    EXPECT_EQ(parent, "archive:/sub");
    EXPECT_TRUE(FileSystemEntry("archive:/sub", m_System).IsDir());
    EXPECT_FALSE(FileSystemEntry("archive:/top", m_System).IsDir());
}

// The path "shared" exists in both storages and belongs to whichever was mounted last. Unmounting
// removes a path only if it still belongs to the storage that goes.
TEST_F(ArchiveFileSystemTest, SameKeyInTwoStoragesServesTheLaterAndUnmountsOnlyItsOwn)
{
    ASSERT_TRUE(WriteArchive(Path("first"), {{"shared", "first"}, {"only-first", "1"}}, true, false, 0));
    ASSERT_TRUE(WriteArchive(Path("second"), {{"shared", "second"}}, true, false, 0));
    ArchiveFileSystemStorage* first = OpenStorage(Path("first"));
    ArchiveFileSystemStorage* second = OpenStorage(Path("second"));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(m_System->MountArchive(first));
    ASSERT_TRUE(m_System->MountArchive(second));
    EXPECT_EQ(ReadEntry("archive:/shared"), "second");

    // The first going leaves the second's item in place.
    EXPECT_TRUE(m_System->UnmountArchive(first));
    EXPECT_EQ(ReadEntry("archive:/shared"), "second");
    EXPECT_EQ(ReadEntry("archive:/only-first"), "<closed>");
    EXPECT_TRUE(m_System->MountArchive(first));
    EXPECT_EQ(ReadEntry("archive:/shared"), "first");
    EXPECT_TRUE(m_System->UnmountArchive(first));
    // There is no falling back: the second storage is still mounted, but its entry was replaced
    // when the first was mounted again, so the path is now gone.
    EXPECT_EQ(ReadEntry("archive:/shared"), "<closed>");
    EXPECT_TRUE(m_System->UnmountArchive(second));
    // Unmounting does not use up the references that the test got from OpenStorage, so it releases
    // them itself.
    first->Release();
    second->Release();
}

// An open file keeps what it needs from the storage, so unmounting removes the path but does not
// cut off the reader.
TEST_F(ArchiveFileSystemTest, OpenFilesOutliveTheirArchive)
{
    ASSERT_TRUE(WriteArchive(Path("a"), {{"x", "still here"}}, true, false, 0));
    ASSERT_TRUE(m_System->MountArchive(Path("a")));
    FileAccessor file;
    ASSERT_TRUE(file.Open(FileSystemEntry("archive:/x", m_System), kReadPermission, kNoAutoBehavior));
    ASSERT_TRUE(m_System->UnmountArchive(Path("a")));
    char buffer[10];
    UInt64 read = 0;
    ASSERT_TRUE(file.Read(10, buffer, &read));
    EXPECT_EQ(std::string(buffer, 10), "still here");
}

TEST_F(ArchiveFileSystemTest, MemoryArchivesMountUnderTheirNumber)
{
    ASSERT_TRUE(WriteArchive(Path("a"), {{"m", "from memory"}}, false, false, 0));
    std::string bytes = ReadText(Path("a"));
    std::string garbage = "not an archive at all";
    EXPECT_FALSE(m_System->MountArchiveFromMemory(&garbage[0], garbage.size(), false)); // memarchive0
    // The size does not fit into 32 bits and is far beyond the real buffer, so it has to be
    // refused before any of the memory is read.
    EXPECT_FALSE(m_System->MountArchiveFromMemory(&bytes[0], 0x100000000ull, false));   // memarchive1
    std::string inPlace = bytes;
    ASSERT_TRUE(m_System->MountArchiveFromMemory(&bytes[0], bytes.size(), true));  // memarchive2
    EXPECT_FALSE(m_System->MountArchiveFromMemory(&bytes[0], bytes.size(), true)); // same pointer
    // Overwrites the caller's bytes without changing the length, which leaves the buffer where it
    // is. Its address must stay the same, because it is the key for unmounting below.
    bytes.assign(bytes.size(), '\0'); // the copy is the archive's own
    EXPECT_EQ(ReadEntry("archive:/m"), "from memory");
    // Mounted without a copy, so inPlace must stay alive and unchanged until it is unmounted.
    // Equal contents at another address count as another archive.
    ASSERT_TRUE(m_System->MountArchiveFromMemory(&inPlace[0], inPlace.size(), false));
    EXPECT_EQ(ReadEntry("archive:/m"), "from memory");
    EXPECT_TRUE(m_System->UnmountArchiveFromMemory(&bytes[0]));
    EXPECT_FALSE(m_System->UnmountArchiveFromMemory(&bytes[0]));
    EXPECT_TRUE(m_System->UnmountArchiveFromMemory(&inPlace[0]));
    EXPECT_FALSE(m_System->HasMountedArchives());
}
} // namespace
