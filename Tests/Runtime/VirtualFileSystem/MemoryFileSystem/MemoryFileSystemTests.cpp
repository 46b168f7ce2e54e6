/*
 * Checks the in-memory file system from the outside in: whole-path operations on an instance
 * rooted at "mem:/", the open-file object by itself, and the two content stores that hold the
 * bytes. The fixture's helpers each run a complete open, transfer and close, so a test that needs
 * a file held open makes its own entry and closes it before it expects the lock or the content to
 * go. Content stores built directly are ended with Release, not delete. The closing test goes
 * through the global file system instead, where the memory handler is mounted on request and drops
 * out once its last file is deleted.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"
#include "Runtime/File/File.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A bare entry on a path, as the file system would hand it to the handler.
struct Entry : FileEntryData
{
    // strncpy writes no terminator when the source fills the buffer, so the last byte is set by
    // hand; a longer path is cut without notice. The null pointers and the zero status give every
    // entry the same closed starting state.
    explicit Entry(const char* p)
    {
        strncpy(path, p, sizeof(path) - 1);
        path[sizeof(path) - 1] = '\0';
        handler = nullptr;
        accessor = nullptr;
        file = nullptr;
        status = 0;
    }
};

class MemoryFileSystemTest : public ::testing::Test
{
  protected:
    MemoryFileSystemTest()
        : fs("mem:/")
    {
    }

    // True only if the open, the full write and the close all succeed. The default permission
    // empties an existing file first; pass kAppendPermission to add to it.
    bool WriteFile(const char* path, const std::string& bytes, FilePermission permission = kWritePermission)
    {
        Entry entry(path);
        if (!fs.Open(entry, permission, kNoAutoBehavior))
            return false;
        UInt64 written = 0;
        bool ok = fs.Write(entry, bytes.size(), bytes.data(), &written) && written == bytes.size();
        // Close stands left of the && so that it runs even after a short write. The other way
        // round, a failed write would leave the file open and locked for the rest of the test.
        return fs.Close(entry) && ok;
    }

    // Any failed open gives "<missing>", so a file locked by a writer looks the same as one that
    // does not exist.
    std::string ReadFile(const char* path)
    {
        Entry entry(path);
        if (!fs.Open(entry, kReadPermission, kNoAutoBehavior))
            return "<missing>";
        // The buffer is sized from the open entry and later trimmed to the count really read, so a
        // short read shows up as a shorter string and not as trailing zeros. For an empty file
        // &bytes[0] is still valid and the read asks for 0 bytes.
        std::string bytes(fs.Size(entry), '\0');
        UInt64 read = 0;
        fs.Read(entry, 0, bytes.size(), &bytes[0], &read);
        fs.Close(entry);
        bytes.resize(read);
        return bytes;
    }

    // Collects into a set, so tests do not depend on the order in which entries are listed. A
    // folder gets a trailing "/" to tell it from a file of the same name. Pass result to learn
    // whether Enumerate itself succeeded, which an empty set does not tell.
    std::set<std::string> List(const char* path, bool recursive, UInt32 flags = 0, bool* result = nullptr)
    {
        dynamic_array<FileEntryInfo> entries;
        bool ok = fs.Enumerate(path, &entries, recursive, nullptr, flags);
        if (result != nullptr)
            *result = ok;
        std::set<std::string> paths;
        for (size_t i = 0; i < entries.size(); ++i)
            paths.insert(std::string(entries[i].path) + (entries[i].isDirectory ? "/" : ""));
        return paths;
    }

    // The framework builds a new fixture for each test, so each one starts with no files.
    MemoryFileSystem fs;
};
} // namespace

TEST_F(MemoryFileSystemTest, PathsDifferingInCaseOrRootNameOneFileAndListLowerCase)
{
    Entry folder("mem:/Folder");
    ASSERT_TRUE(fs.CreateAsDir(folder));
    ASSERT_TRUE(WriteFile("mem:/Folder/A.TXT", "abc"));
    // The spellings vary the case, leave out the root, replace it with a bare slash, and leave out
    // the slash after "mem:". All must reach the one file.
    const char* sameFile[] = {"mem:/folder/a.txt", "Folder/A.txt", "/folder/a.TXT", "mem:FOLDER/a.txt"};
    for (const char* path : sameFile)
        EXPECT_EQ("abc", ReadFile(path)) << path;

    // Listed paths follow the form of the request: asked with the root they carry "mem:/", asked
    // as "FOLDER" they come back as "folder/a.txt". The stored names are lower case either way.
    EXPECT_EQ((std::set<std::string>{"mem:/folder/", "mem:/folder/a.txt"}), List("mem:/", true));
    EXPECT_EQ((std::set<std::string>{"folder/a.txt"}), List("FOLDER", false));

    // The root folder itself has the empty key, and the recursive listing above does not report it
    // as an entry.
    MemoryFileSystem::Key key;
    fs.GetGoodPath("mem:/", key);
    EXPECT_EQ("", key);
}

TEST_F(MemoryFileSystemTest, HandlesOnlyPathsThatBeginWithItsRoot)
{
    // The root counts only at the very start, with or without its slash, and a backslash serves as
    // well. Unlike the names behind it, the root is matched with case, so "MEM:/a" is refused.
    struct Case
    {
        const char* path; // handed to CanHandle and IsAbsoluteFilePath
        bool ours;        // expected answer of both
    } cases[] = {
        {"mem:/a.txt", true},        {"mem:", true},   {"mem:\\a.txt", true},
        {"/data/mem:/a.txt", false}, {"a.txt", false}, {"archive:/mem:/a", false},
        {"MEM:/a", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.ours, fs.CanHandle(c.path)) << c.path;
        EXPECT_EQ(c.ours, fs.IsAbsoluteFilePath(c.path)) << c.path;
    }
    // A relative path gets the root put in front; a path that already has it must not get it
    // twice.
    EXPECT_EQ("mem:/a/b", fs.ToAbsolute("a/b"));
    EXPECT_EQ("mem:/a/b", fs.ToAbsolute("mem:/a/b"));
    EXPECT_STREQ("Memory", fs.Name());
}

TEST_F(MemoryFileSystemTest, ReadersShareAFileAndAWriterLocksOutNewcomers)
{
    ASSERT_TRUE(WriteFile("mem:/f", "x"));
    // Each entry stands for a separate open of the same file, so the locks are seen between
    // holders and not within one.
    Entry reader1("mem:/f"), reader2("mem:/f"), writer("mem:/f"), late("mem:/f"), lateWriter("mem:/f");
    EXPECT_TRUE(fs.Open(reader1, kReadPermission, kNoAutoBehavior));
    EXPECT_TRUE(fs.Open(reader2, kReadPermission, kNoAutoBehavior));
    EXPECT_FALSE(fs.IsLocked(reader1));

    // A writer is admitted while readers hold the file, then nobody new.
    EXPECT_TRUE(fs.Open(writer, kReadWritePermission, kNoAutoBehavior));
    EXPECT_TRUE(fs.IsLocked(writer));
    EXPECT_FALSE(fs.Open(late, kReadPermission, kNoAutoBehavior));
    // A failed open sets every bit of the status, which the entry's constructor had left at 0.
    EXPECT_EQ(0xFFFFFFFFu, late.status);
    EXPECT_FALSE(fs.Open(lateWriter, kAppendPermission, kNoAutoBehavior));

    EXPECT_TRUE(fs.Close(writer));
    // The writer's own close does not lift the lock. It goes only with the last holder, which is
    // why both readers have to close before the late entry gets in below.
    EXPECT_TRUE(fs.IsLocked(reader1)); // the readers still hold it
    EXPECT_TRUE(fs.Close(reader1));
    EXPECT_TRUE(fs.Close(reader2));
    EXPECT_FALSE(fs.Close(reader2)); // no open file any more
    EXPECT_FALSE(fs.IsLocked(reader1));
    // The entry whose open was refused earlier can be used again as it is.
    EXPECT_TRUE(fs.Open(late, kWritePermission, kNoAutoBehavior));
    EXPECT_TRUE(fs.Close(late));

    Entry missing("mem:/missing");
    EXPECT_FALSE(fs.Open(missing, kReadPermission, kNoAutoBehavior));
    EXPECT_EQ(0xFFFFFFFFu, missing.status);
    EXPECT_FALSE(fs.Exists(missing));
    EXPECT_FALSE(fs.Open(missing, (FilePermission)7, kNoAutoBehavior));
}

TEST_F(MemoryFileSystemTest, PermissionsDecideWhatAnOpenFileMayDo)
{
    // Three ways to open for writing are told apart by content: append turns "old" into "old+new",
    // and a plain write then leaves just "w".
    ASSERT_TRUE(WriteFile("mem:/log", "old"));
    ASSERT_TRUE(WriteFile("mem:/log", "+new", kAppendPermission));
    EXPECT_EQ("old+new", ReadFile("mem:/log"));
    ASSERT_TRUE(WriteFile("mem:/log", "w"));
    EXPECT_EQ("w", ReadFile("mem:/log")); // write empties first

    char byte = 0;
    UInt64 count = 0;
    Entry entry("mem:/log");
    ASSERT_TRUE(fs.Open(entry, kReadPermission, kNoAutoBehavior));
    // Both changes are refused on a file opened for reading, and they must leave it untouched: the
    // read after them still finds the 'w'.
    EXPECT_FALSE(fs.Write(entry, 1, "z", &count));
    EXPECT_FALSE(fs.SetLength(entry, 0));
    // This Read takes no offset and goes on from the current position, which is 0 after the open.
    EXPECT_TRUE(fs.Read(entry, 1, &byte, &count));
    EXPECT_EQ('w', byte);
    fs.Close(entry);

    // Opening for writing already empties the file, even though nothing is written here. The size
    // check at the end of the test relies on that.
    ASSERT_TRUE(fs.Open(entry, kWritePermission, kNoAutoBehavior));
    EXPECT_FALSE(fs.Read(entry, 0, 1, &byte, &count));
    fs.Close(entry);
    ASSERT_TRUE(fs.Open(entry, kAppendPermission, kNoAutoBehavior));
    EXPECT_FALSE(fs.Read(entry, 0, 1, &byte, &count));
    fs.Close(entry);

    // Operations on an entry with no open file fail or give 0.
    Entry closed("mem:/log");
    EXPECT_FALSE(fs.Read(closed, 1, &byte, &count));
    EXPECT_FALSE(fs.Seek(closed, 0, kBeginning));
    EXPECT_EQ(0u, fs.Position(closed));
    EXPECT_EQ(0u, fs.Size(closed)); // the node is empty after the write open above
}

TEST(MemoryFileTest, SeekStaysWithinTheFile)
{
    // Built directly and with a null second argument, the file still takes writes, so seeking can
    // be tested without a file system around it.
    MemoryFile file(kMemFile, nullptr, kReadWritePermission);
    UInt64 written = 0;
    ASSERT_TRUE(file.Write(10, "0123456789", &written));
    // The file holds 10 bytes, so positions 0 to 10 are valid, the end included. An offset from
    // kEnd counts backwards: 4 gives 10 - 4 = 6, while 11 would give -1 and is refused. From
    // kCurrent, 5 + 5 = 10 is allowed and 5 + 6 = 11 is not. A refused seek leaves the position at
    // 5.
    struct Case
    {
        UInt64 start;  // position before the seek
        SInt64 offset; // argument of Seek
        int origin;    // FileOrigin, or an unknown value
        bool ok;       // result
        UInt64 end;    // position afterwards
    } cases[] = {
        {5, 3, kBeginning, true, 3}, {5, 10, kBeginning, true, 10}, {5, 11, kBeginning, false, 5},
        {5, -2, kCurrent, true, 3},  {5, 5, kCurrent, true, 10},    {5, 6, kCurrent, false, 5},
        {5, -6, kCurrent, false, 5}, {5, 0, kEnd, true, 10},        {5, 4, kEnd, true, 6},
        {5, 11, kEnd, false, 5},     {5, 1, 0, false, 5},           {5, 1, 4, false, 5},
    };
    for (const Case& c : cases)
    {
        // Each row sets its own starting position, so a row that moved the file does not affect
        // the next one.
        ASSERT_TRUE(file.Seek((SInt64)c.start, kBeginning));
        EXPECT_EQ(c.ok, file.Seek(c.offset, (FileOrigin)c.origin)) << c.offset << " from " << c.origin;
        EXPECT_EQ(c.end, file.Position()) << c.offset << " from " << c.origin;
    }
    char bytes[3] = {};
    UInt64 read = 0;
    // Two back from the end is position 8, which leaves 2 bytes for a read that asks for 3.
    ASSERT_TRUE(file.Seek(2, kEnd));
    EXPECT_TRUE(file.Read(sizeof(bytes), bytes, &read));
    EXPECT_EQ(2u, read); // reads stop at the size
    EXPECT_EQ(10u, file.Position());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Seek(0, kBeginning));
    EXPECT_FALSE(file.IsOpen());
}

TEST(MultiBlocksMemoryFileDataTest, UnwrittenRangesReadAsZerosAndTakeNoMemory)
{
    MultiBlocksMemoryFileData* data = ORVEX_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    // Writing far past the end of empty content moves the size to 8192 + 10 = 8202 but allocates
    // just the one block that is touched.
    ASSERT_EQ(10u, data->Write(8192, 10, "abcdefghij"));
    EXPECT_EQ(8202u, data->Size());
    EXPECT_EQ(1u, data->GetAllocatedBlockCount());

    // The buffer is filled with 'x' so that zeros found in it must come from the read. It is also
    // longer than the content, so the count shows the read being cut at 8202.
    std::vector<char> bytes(9000, 'x');
    ASSERT_EQ(8202u, data->Read(0, bytes.size(), bytes.data()));
    EXPECT_EQ(std::string(8192, '\0'), std::string(bytes.data(), 8192));
    EXPECT_EQ("abcdefghij", std::string(bytes.data() + 8192, 10));

    // A write into the middle of a new block: the block's other bytes are zeros, not garbage.
    ASSERT_EQ(1u, data->Write(100, 1, "q"));
    // Reading 101 bytes covers offsets 0 to 100, with the written byte last.
    ASSERT_EQ(101u, data->Read(0, 101, bytes.data()));
    EXPECT_EQ(std::string(100, '\0') + "q", std::string(bytes.data(), 101));
    // Offset 100 fell into a range that had no block yet, so one was added beside the one at 8192.
    EXPECT_EQ(2u, data->GetAllocatedBlockCount());
    data->Release();
}

TEST(MultiBlocksMemoryFileDataTest, SetLengthKeepsTheHeadAndGrowsWithZeros)
{
    MultiBlocksMemoryFileData* data = ORVEX_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    // The pattern holds only letters, so no byte of it can pass for a cleared one.
    std::vector<char> pattern(6000);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = (char)('a' + i % 26);
    ASSERT_EQ(6000u, data->Write(0, pattern.size(), pattern.data()));

    // The cut leaves offsets 5000 to 5999 outside the content. If they kept their letters in
    // storage, they would show again once the length grows over them.
    ASSERT_TRUE(data->SetLength(5000));
    EXPECT_EQ(5000u, data->Size());
    std::vector<char> bytes(12000, 'x');
    ASSERT_EQ(5000u, data->Read(0, bytes.size(), bytes.data()));
    EXPECT_EQ(0, memcmp(bytes.data(), pattern.data(), 5000));

    // Growing again must not bring the cut bytes back, nor leave growth uncleared.
    ASSERT_TRUE(data->SetLength(12000));
    // The grown part runs from 5000 to 12000, which is 7000 bytes, and begins with the 1000 that
    // were cut off.
    ASSERT_EQ(7000u, data->Read(5000, 7000, bytes.data()));
    EXPECT_EQ(std::string(7000, '\0'), std::string(bytes.data(), 7000));
    // A length of 12000 still counts two blocks, in line with the rule that unwritten ranges take
    // no memory.
    EXPECT_EQ(2u, data->GetAllocatedBlockCount());

    // Locking hands out the whole content as one block.
    void* block = nullptr;
    ASSERT_TRUE(data->Lock(&block));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0, memcmp(block, pattern.data(), 5000));
    data->Unlock(block);

    // Length 0 gives up the blocks too. Locking then still succeeds but yields a null block, so a
    // caller must go by the return value and not by the pointer.
    ASSERT_TRUE(data->SetLength(0));
    EXPECT_EQ(0u, data->GetAllocatedBlockCount());
    ASSERT_TRUE(data->Lock(&block));
    EXPECT_EQ(nullptr, block);
    data->Unlock(block);
    data->Release();
}

TEST(SingleBlockMemoryFileDataTest, HandedOverMemoryIsUsedInPlaceAndNeverOverrun)
{
    char memory[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // The last argument leaves ownership with the caller. The array lives on the stack, so the
    // content must never try to free it.
    SingleBlockMemoryFileData* data =
        ORVEX_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, memory, sizeof(memory), false);
    void* block = nullptr;
    ASSERT_TRUE(data->Lock(&block));
    EXPECT_EQ((void*)memory, block);
    data->Unlock(block);

    // Offset 6 of 8 leaves room for two bytes, so "WX" is taken and "YZ" dropped; at offset 8
    // there is no room at all. While it uses handed-over memory, a write does not grow the
    // content; that takes SetLength.
    EXPECT_EQ(2u, data->Write(6, 4, "WXYZ")); // cut at the memory's end
    EXPECT_EQ(0u, data->Write(8, 1, "!"));
    EXPECT_EQ(8u, data->Size());
    EXPECT_EQ("abcdefWX", std::string(memory, 8));

    // Shrinking and growing within the memory clears what comes back.
    ASSERT_TRUE(data->SetLength(3));
    ASSERT_TRUE(data->SetLength(5));
    char bytes[16];
    ASSERT_EQ(5u, data->Read(0, sizeof(bytes), bytes));
    EXPECT_EQ(std::string("abc\0\0", 5), std::string(bytes, 5));

    // Growing past it moves the bytes into owned storage; the caller's memory is left alone after.
    ASSERT_TRUE(data->SetLength(12));
    ASSERT_EQ(12u, data->Read(0, sizeof(bytes), bytes));
    EXPECT_EQ(std::string("abc\0\0\0\0\0\0\0\0\0", 12), std::string(bytes, 12));
    EXPECT_EQ(4u, data->Write(20, 4, "tail")); // owned storage grows; the gap reads as zeros
    EXPECT_EQ(24u, data->Size());
    char grown[32];
    ASSERT_EQ(24u, data->Read(0, sizeof(grown), grown));
    // Three letters and 17 zeros fill offsets 0 to 19, and "tail" follows at 20, which makes 24.
    // The zeros span both the growth to 12 and the gap from 12 to 19.
    EXPECT_EQ(std::string("abc", 3) + std::string(17, '\0') + "tail", std::string(grown, 24));
    data->Release();
    // The array is still intact after the release: it was neither freed nor cleared.
    EXPECT_EQ('a', memory[0]);
}

TEST_F(MemoryFileSystemTest, CreateFileFromDataServesTheBytesInPlace)
{
    char memory[] = "payload";
    // The count of 7 leaves out the string's terminator. The name is given without the root here
    // and found again below with the root and in upper case.
    ASSERT_TRUE(fs.CreateFileFromData("memarchive0", memory, 7));
    EXPECT_EQ("payload", ReadFile("memarchive0"));
    Entry entry("mem:/MEMARCHIVE0");
    EXPECT_EQ(7u, fs.Size(entry));
    EXPECT_FALSE(fs.IsDir(entry));

    void* block = nullptr;
    UInt64 size = 0;
    // The lock hands out the very pointer that was passed in, which shows that no copy was made.
    ASSERT_TRUE(fs.LockFileData("memarchive0", &block, &size));
    EXPECT_EQ((void*)memory, block);
    EXPECT_EQ(7u, size);
    EXPECT_TRUE(fs.UnlockFileData("memarchive0", block));
    EXPECT_FALSE(fs.LockFileData("missing", &block, &size));
    EXPECT_FALSE(fs.UnlockFileData("missing", block));

    // Handing over ownership: the content frees the block when it goes.
    void* owned = ORVEX_MALLOC(kMemFile, 4);
    memcpy(owned, "four", 4);
    // Creating over an existing name replaces its content. The first array was never owned, so
    // replacing it frees nothing.
    ASSERT_TRUE(fs.CreateFileFromData("memarchive0", owned, 4, true));
    EXPECT_EQ("four", ReadFile("memarchive0"));
}

namespace
{
// Keeps the arguments of the latest release and counts the calls, so that a second release of the
// same block is noticed.
struct ReleasedBlock
{
    void* data = nullptr;
    UInt64 size = 0;
    int calls = 0;
};
// The release function gets only the block and its size, with no pointer for the test's own data,
// so the record has to be static. The test resets it before each count.
ReleasedBlock s_Released;
// Only records and frees nothing, which is what lets the test hand over an array on the stack as
// owned.
void RecordRelease(void* data, UInt64 size)
{
    s_Released.data = data;
    s_Released.size = size;
    ++s_Released.calls;
}
} // namespace

TEST_F(MemoryFileSystemTest, HandedOverDataWithAReleaseFunctionGoesBackThroughItOnce)
{
    s_Released = ReleasedBlock();
    char memory[] = "mapped bytes";
    ASSERT_TRUE(fs.CreateFileFromData("mem:/mapped", memory, 12, true, RecordRelease));
    EXPECT_EQ("mapped bytes", ReadFile("mem:/mapped"));
    // Held open while the file is replaced: the content, and the block, live until the close.
    Entry entry("mem:/mapped");
    ASSERT_TRUE(fs.Open(entry, kReadPermission, kNoAutoBehavior));
    // A null block of size 0 is accepted as the new, empty content. The open entry keeps the
    // content it was opened on and goes on reading the old bytes.
    ASSERT_TRUE(fs.CreateFileFromData("mem:/mapped", nullptr, 0));
    EXPECT_EQ(0, s_Released.calls);
    char read[12];
    UInt64 count = 0;
    ASSERT_TRUE(fs.Read(entry, 0, sizeof(read), read, &count));
    EXPECT_EQ("mapped bytes", std::string(read, (size_t)count));
    // The name has already let go of the old content, so this close drops the last hold on it and
    // the block goes back.
    ASSERT_TRUE(fs.Close(entry));
    EXPECT_EQ(1, s_Released.calls);
    EXPECT_EQ((void*)memory, s_Released.data);
    EXPECT_EQ(12u, s_Released.size);

    // Growing moves the bytes into owned storage and gives the block back then, once.
    s_Released = ReleasedBlock();
    MemoryFileData* data =
        ORVEX_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, memory, 12, true, RecordRelease);
    ASSERT_TRUE(data->SetLength(20));
    EXPECT_EQ(1, s_Released.calls);
    // The block was given back when the content grew from 12 to 20, so the final release has only
    // the store's own memory to free and the count stays at 1.
    data->Release();
    EXPECT_EQ(1, s_Released.calls);
    // So does deleting the file.
    ASSERT_TRUE(fs.CreateFileFromData("mem:/mapped", memory, 12, true, RecordRelease));
    Entry gone("mem:/mapped");
    // Nobody has the file open, so the delete releases the block at once and the count goes from 1
    // to 2.
    ASSERT_TRUE(fs.Delete(gone, false));
    EXPECT_EQ(2, s_Released.calls);
}

TEST_F(MemoryFileSystemTest, FolderDeletesOnlyRecursivelyAndKeepsSiblingsWithTheSamePrefix)
{
    Entry dir("mem:/dir");
    ASSERT_TRUE(fs.CreateAsDir(dir));
    // A folder that exists already is refused, so a false here does not mean that the folder is
    // missing.
    EXPECT_FALSE(fs.CreateAsDir(dir));
    ASSERT_TRUE(WriteFile("mem:/dir/a", "1"));
    ASSERT_TRUE(WriteFile("mem:/dir/sub/b", "2"));
    // Sort between "dir" and "dir/": a walk that stops at the first non-child would miss the children.
    ASSERT_TRUE(WriteFile("mem:/dir.txt", "3"));
    ASSERT_TRUE(WriteFile("mem:/dir-x", "4"));
    EXPECT_TRUE(fs.IsDir(dir));

    // The refused delete must not take part of the contents with it, so a child is read back
    // afterwards.
    EXPECT_FALSE(fs.Delete(dir, false));
    EXPECT_EQ("1", ReadFile("mem:/dir/a"));
    EXPECT_TRUE(fs.Delete(dir, true));
    // The recursive delete takes the folder and all below it, "dir/sub/b" included, but must
    // compare with the separator: "dir.txt" and "dir-x" share only the letters.
    EXPECT_EQ((std::set<std::string>{"mem:/dir.txt", "mem:/dir-x"}), List("mem:/", true));

    Entry root("mem:/");
    // The root cannot be deleted even recursively. It also still exists as a folder once the file
    // system is empty, as the end of the test shows.
    EXPECT_FALSE(fs.Delete(root, true));
    Entry file("mem:/dir.txt"), other("mem:/dir-x"), gone("mem:/dir");
    EXPECT_FALSE(fs.Delete(gone, true));
    EXPECT_FALSE(fs.IsEmpty());
    EXPECT_TRUE(fs.Delete(file, false));
    EXPECT_TRUE(fs.Delete(other, false));
    EXPECT_TRUE(fs.IsEmpty());
    EXPECT_TRUE(fs.Exists(root));
    EXPECT_TRUE(fs.IsDir(root));
}

TEST_F(MemoryFileSystemTest, ListingsTakeChildrenOrDescendantsAndApplyTheFlags)
{
    ASSERT_TRUE(WriteFile("mem:/top", "t"));
    ASSERT_TRUE(WriteFile("mem:/.dot", "d"));
    Entry dir("mem:/dir");
    ASSERT_TRUE(fs.CreateAsDir(dir));
    ASSERT_TRUE(WriteFile("mem:/dir/a", "1"));
    ASSERT_TRUE(WriteFile("mem:/dir/sub/b", "2")); // no node for "dir/sub"

    // A flat listing stops at the direct children, so the contents of "dir" are left out.
    EXPECT_EQ((std::set<std::string>{"mem:/top", "mem:/.dot", "mem:/dir/"}), List("mem:/", false));
    // A folder without a node of its own is not listed, but the files below it are still found.
    EXPECT_EQ((std::set<std::string>{"mem:/dir/a", "mem:/dir/sub/b"}), List("mem:/dir/", true));
    EXPECT_EQ((std::set<std::string>{"dir/a"}), List("dir", false));
    // The dot name goes along with the other files here, so this flag does not treat it as hidden.
    // Leaving out dot names takes kSkipDotNames.
    EXPECT_EQ((std::set<std::string>{"mem:/dir/"}), List("mem:/", false, kSkipVisibleFiles));
    EXPECT_EQ((std::set<std::string>{"mem:/top", "mem:/.dot"}),
              List("mem:/", false, kSkipVisibleDirectories));
    EXPECT_EQ((std::set<std::string>{"mem:/top", "mem:/dir/"}), List("mem:/", false, kSkipDotNames));

    bool ok = true;
    // A folder that does not exist makes Enumerate fail, which the empty set alone could not tell
    // from an empty folder.
    EXPECT_TRUE(List("mem:/nothing", true, 0, &ok).empty());
    EXPECT_FALSE(ok);

    std::string parent;
    Entry nested("mem:/dir/sub/b");
    // The parent's path is filled in although the call returns false: "dir/sub" has no node. The
    // result tells whether the parent exists, not whether the path was worked out.
    EXPECT_FALSE(fs.Parent(nested, parent));
    EXPECT_EQ("mem:/dir/sub", parent);
    Entry child("mem:/dir/a");
    EXPECT_TRUE(fs.Parent(child, parent));
    EXPECT_EQ("mem:/dir", parent);
    EXPECT_STREQ("a", fs.Filename(child));
}

TEST_F(MemoryFileSystemTest, AFileDeletedWhileOpenStaysReadable)
{
    ASSERT_TRUE(WriteFile("mem:/doomed", "still here"));
    Entry reader("mem:/doomed");
    ASSERT_TRUE(fs.Open(reader, kReadPermission, kNoAutoBehavior));
    Entry victim("mem:/doomed");
    // The delete takes away the name at once, while the content lives on for the reader that holds
    // it.
    ASSERT_TRUE(fs.Delete(victim, false));
    EXPECT_FALSE(fs.Exists(victim));

    char bytes[16] = {};
    UInt64 read = 0;
    EXPECT_TRUE(fs.Read(reader, 0, sizeof(bytes), bytes, &read));
    // The read asks for 16 bytes and gets the 10 that the file had.
    EXPECT_EQ("still here", std::string(bytes, read));
    EXPECT_TRUE(fs.Close(reader));
    EXPECT_TRUE(fs.IsEmpty());
}

TEST_F(MemoryFileSystemTest, CreateAsFileRefusesAnExistingNode)
{
    Entry entry("mem:/new");
    EXPECT_TRUE(fs.CreateAsFile(entry));
    EXPECT_FALSE(fs.CreateAsFile(entry));
    EXPECT_TRUE(fs.Exists(entry));
    EXPECT_FALSE(fs.IsDir(entry));
    EXPECT_EQ(0u, fs.Size(entry));
    // A new file reports the default time, so there is no real modification time to compare by.
    EXPECT_TRUE(fs.LastModified(entry) == DateTime());
    // File locks and touching are refused even for a file that exists and is closed.
    EXPECT_FALSE(fs.Lock(entry, kFileLockExclusive));
    EXPECT_FALSE(fs.Touch(entry));
}

TEST(MemoryFileSystemLockTest, LockedFileDataDoesNotBlockTheFileSystemForOthers)
{
    // On the heap: if the file system sticks, it and the threads inside it are left behind
    // rather than destroyed under them.
    MemoryFileSystem* fs = new MemoryFileSystem("mem:/");
    char bytes[] = "bytes";
    ASSERT_TRUE(fs->CreateFileFromData("mem:/locked", bytes, 5));
    void* block = nullptr;
    UInt64 size = 0;
    // Size waits for the content while it is locked, so every step from here to the unlock has to
    // avoid touching this file on the main thread.
    ASSERT_TRUE(fs->LockFileData("mem:/locked", &block, &size));

    // Another thread asks for the size and waits for the content; meanwhile the file system must
    // still answer others (it could not if that thread held it while waiting).
    std::atomic<bool> sized{false};
    std::thread other(
        [&]
        {
            Entry entry("mem:/locked");
            EXPECT_EQ(5u, fs->Size(entry));
            sized = true;
        });
    // Gives the first thread time to reach its wait, so that the second one asks while the first
    // is stuck.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<bool> answered{false};
    std::thread asker(
        [fs, &answered]
        {
            Entry entry("mem:/elsewhere");
            fs->Exists(entry);
            answered = true;
        });
    // The wait is bounded, so a stuck file system fails the test instead of hanging it. The steady
    // clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!answered && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!answered)
    {
        ADD_FAILURE() << "the file system is held by a thread waiting for locked file data";
        other.detach();
        asker.detach();
        return;
    }
    // The order matters: the waiting thread can finish only after the unlock, so joining it any
    // earlier would never return.
    asker.join();
    EXPECT_TRUE(fs->UnlockFileData("mem:/locked", block));
    other.join();
    EXPECT_TRUE(sized.load());
    delete fs;
}

TEST_F(FileSystemTest, TheMemoryFileSystemServesMemPathsWhileItHasFiles)
{
    FileSystem& fileSystem = GetFileSystem();
    // Before mounting, "mem:/x" is just another path for the local handler.
    EXPECT_EQ((FileSystemHandler*)fileSystem.LocalFileSystem(), fileSystem.GetHandlerForPath("mem:/x"));

    fileSystem.MountMemoryFileSystem();
    fileSystem.MountMemoryFileSystem(); // once is enough
    EXPECT_EQ((FileSystemHandler*)fileSystem.GetMemoryFileSystem(), fileSystem.GetHandlerForPath("mem:/x"));
    // Only a path that begins with the root is the memory file system's.
    EXPECT_EQ((FileSystemHandler*)fileSystem.LocalFileSystem(),
              fileSystem.GetHandlerForPath(Path("mem:/x").c_str()));

    ASSERT_TRUE(WriteBytesToFile("hello", 5, "mem:/A.txt"));
    dynamic_array<FileEntryInfo> entries;
    ASSERT_TRUE(fileSystem.Enumerate("mem:/", &entries, false, 0));
    ASSERT_EQ(1u, entries.size());
    EXPECT_STREQ("mem:/a.txt", entries[0].path);
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_TRUE(IsFileCreated("mem:/a.TXT"));
    EXPECT_EQ(5, GetFileLength("mem:/A.txt"));

    // This was the only file, so the memory file system is unmounted and the path falls back to
    // the local handler.
    ASSERT_TRUE(fileSystem.Delete("mem:/a.txt", false));
    EXPECT_EQ((FileSystemHandler*)fileSystem.LocalFileSystem(), fileSystem.GetHandlerForPath("mem:/A.txt"));
    EXPECT_FALSE(IsFileCreated("mem:/A.txt"));

    // Mounted again on demand, still empty.
    fileSystem.MountMemoryFileSystem();
    EXPECT_TRUE(fileSystem.GetMemoryFileSystem()->IsEmpty());
    // Nothing is deleted after this mount, so it has to be undone by hand. Tests that start from
    // the local handler for "mem:/x" depend on that.
    fileSystem.UnmountHandler(fileSystem.GetMemoryFileSystem());
}
