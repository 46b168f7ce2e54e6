/*
 * Exercises File and the whole-file, path and folder helpers on real files under the fixture's
 * folder. The tests build their input with the fixture's helpers or with File itself, act through
 * the code under test, then read the result back by another route where they can. The recurring
 * theme is the boundary cases: short reads, positions past the end, sizes that do not fit an int,
 * and what an output argument holds after a failure. Failures are provoked by missing paths, a
 * device that is always full and an absent file in a memory mount.
 */
#include "Runtime/File/File.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <chrono>
#include <fcntl.h>

class FileTest : public FileSystemTest
{
  protected:
    // A sparse file: takes no disk space whatever its length.
    void MakeSparse(const std::string& path, off_t length)
    {
        // ftruncate extends the empty file without writing data, so even a length above 4 GiB is
        // made at once.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, length), 0);
        close(fd);
    }
};

TEST_F(FileTest, ReadWriteAndPositions)
{
    File file;
    EXPECT_TRUE(file.Close()); // never opened
    EXPECT_FALSE(file.IsValid());
    // With no file open the read reports 0 bytes and must not touch the null buffer.
    EXPECT_EQ(file.Read(nullptr, 4), 0);

    ASSERT_TRUE(file.Open(Path("f"), File::kReadWritePermission));
    EXPECT_TRUE(file.IsValid());
    EXPECT_TRUE(file.Write("hello world", 11));
    EXPECT_EQ(file.GetPosition(), 11);
    EXPECT_EQ(file.GetFileLength(), 11);
    // Overwrites bytes 6 to 10 in place, so the length stays 11 and the text becomes "hello
    // WORLD".
    EXPECT_TRUE(file.Write(6, "WORLD", 5));
    char buffer[16] = {};
    EXPECT_EQ(file.Read(0, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(file.GetPosition(), 5);
    // Asks for 16 bytes from position 5, where only 6 are left (" WORLD"). The count returned is
    // what was read, and the position moves by that count: 5 + 6 = 11.
    EXPECT_EQ(file.Read(buffer, 16), 6);
    EXPECT_EQ(file.GetPosition(), 11);
    // The cut falls below the current position of 11, and only the first 5 bytes may survive the
    // close.
    EXPECT_TRUE(file.SetFileLength(5));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(ReadText(Path("f")), "hello");

    // Reopening an open file closes the first.
    ASSERT_TRUE(file.Open(Path("f"), File::kReadPermission));
    ASSERT_TRUE(file.Open(Path("g"), File::kWritePermission));
    EXPECT_EQ(file.GetPosition(), 0);
}

// Positioned reads continue without a seek only where the stream really is: a mix of forward,
// backward, past-the-end and appending steps reads what the file holds at each position.
TEST_F(FileTest, PositionedReadsFollowTheStream)
{
    WriteText(Path("p"), "0123456789");
    struct Step
    {
        int position; // of the positioned read
        int size;
        const char* expected; // the bytes read
    };
    // The first three steps run on from each other (0 to 3, 3 to 6, 6 to 10). The next two sit at
    // the end, then come a step back to 2, a continuation at 4, two reads past the end and a final
    // step back to 1.
    const Step steps[] = {
        {0, 3, "012"}, {3, 3, "345"}, {6, 4, "6789"}, {10, 2, ""}, {10, 2, ""}, {2, 2, "23"}, {4, 1, "4"},
        {20, 1, ""},   {21, 1, ""},   {1, 2, "12"},
    };
    File file;
    ASSERT_TRUE(file.Open(Path("p"), File::kReadPermission));
    for (const Step& step : steps)
    {
        char buffer[16] = {};
        const int read = file.Read(step.position, buffer, step.size);
        EXPECT_EQ(std::string(buffer, (size_t)read), step.expected) << "at " << step.position;
        // The position is the one asked for plus the bytes obtained, and is not pulled back to the
        // end: reading at 20 in this 10-byte file leaves it at 20.
        EXPECT_EQ(file.GetPosition(), step.position + read);
    }
    char buffer[16] = {};
    // The last step read 2 bytes at 1, so this read begins at 3 and ends at 5, just where the next
    // positioned read starts.
    EXPECT_EQ(file.Read(buffer, 2), 2); // a plain read goes on from the last one
    EXPECT_EQ(std::string(buffer, 2), "34");
    EXPECT_EQ(file.Read(5, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "56");
    file.Close();

    // Appending writes land at the end, so the stream is not where the position says.
    ASSERT_TRUE(file.Open(Path("p"), File::kAppendPermission));
    // The requested position 0 is overruled by append mode, so the file becomes "0123456789ab".
    EXPECT_TRUE(file.Write(0, "ab", 2));
    EXPECT_EQ(file.Read(2, buffer, 2), 0); // an append stream does not read
    file.Close();
    ASSERT_TRUE(file.Open(Path("p"), File::kReadWritePermission));
    // This mode keeps the existing content and honours the position, giving "AB23456789ab".
    EXPECT_TRUE(file.Write(0, "AB", 2));
    // The write ended at 2, so no move seems necessary, yet a C stdio stream needs a flush or a
    // seek between writing and reading. Skipping the seek on position alone would break here.
    EXPECT_EQ(file.Read(2, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    // Finds the appended bytes at 10, which confirms where the append landed.
    EXPECT_EQ(file.Read(10, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    file.Close();
}

TEST_F(FileTest, ShortWriteFails)
{
    File file;
    // On Linux this device opens normally but refuses written data as if the disk were full.
    ASSERT_TRUE(file.Open("/dev/full", File::kWritePermission));
    // One MiB is meant to outgrow any ordinary stream buffer; a few bytes could be buffered and
    // the failure would appear only at a later flush.
    std::string big(1 << 20, 'x');
    EXPECT_FALSE(file.Write(big.data(), (int)big.size()));
    // Bytes that were not stored must not all be counted in the position.
    EXPECT_LT(file.GetPosition(), (int)big.size());
    file.Close();
}

TEST_F(FileTest, OpenRetriesOnlyWhenAsked)
{
    File file;
    // A steady clock is not shifted by changes to the system time, so the differences below are
    // real durations.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(Path("missing"), File::kReadPermission));
    const auto once = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(Path("missing"), File::kReadPermission, File::kRetryOnFailure));
    const auto retried = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.IsValid());
    // Four sleeps of 0.2 s lie between the five attempts.
    EXPECT_LT(std::chrono::duration<double>(once - start).count(), 0.5);
    // The sleeps add up to 4 * 0.2 = 0.8 s, and the bound sits slightly lower to allow for timing
    // tolerance. The single attempt above has no sleep and stays well under 0.5 s.
    EXPECT_GE(std::chrono::duration<double>(retried - once).count(), 0.75);
}

TEST_F(FileTest, WholeFileReadsAndWrites)
{
    // Built in pieces because a C string would end at the first zero byte. The 5 + 3 + 3 = 11
    // bytes come back whole only if lengths are used throughout.
    const std::string text = std::string("line\n") + std::string(3, '\0') + "end";
    EXPECT_TRUE(WriteBytesToFile(text.data(), (int)text.size(), Path("w")));
    // The parent folder does not exist, and writing does not create it.
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("no/w")));

    dynamic_array<UInt8> buffer;
    ASSERT_TRUE(ReadBufferFromFile(buffer, Path("w")));
    EXPECT_EQ(std::string((const char*)buffer.data(), buffer.size()), text);
    std::string s = "untouched";
    // When the file cannot be opened the string keeps its old value.
    EXPECT_FALSE(ReadStringFromFile(&s, Path("missing")));
    EXPECT_EQ(s, "untouched");
    ASSERT_TRUE(ReadStringFromFile(&s, Path("w")));
    EXPECT_EQ(s, text);
    TempString temp;
    ASSERT_TRUE(ReadStringFromFile(&temp, Path("w")));
    EXPECT_EQ(std::string(temp.data(), temp.size()), text);

    WriteText(Path("empty"), "");
    // An empty file is a success, and it replaces the 11 bytes read before.
    EXPECT_TRUE(ReadStringFromFile(&s, Path("empty")));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(ReadBufferFromFile(buffer, Path("empty")));
    EXPECT_TRUE(buffer.empty());

    char part[4] = {};
    // The offset comes before the length: 3 bytes from offset 1 of "line" are "ine".
    EXPECT_TRUE(ReadFromFile(Path("w"), part, 1, 3));
    EXPECT_EQ(std::string(part, 3), "ine");
    // Only one of the 4 bytes asked for exists at offset 10, and the call still succeeds.
    EXPECT_TRUE(ReadFromFile(Path("w"), part, 10, 4)); // short read at the end
    EXPECT_FALSE(ReadFromFile(Path("missing"), part, 0, 1));
}

TEST_F(FileTest, SizesBeyondThirtyTwoBitsFail)
{
    // 4 GiB + 10 would read as 10 bytes if the size were cut to 32 bits.
    MakeSparse(Path("huge"), (off_t)0x10000000AULL);
    // One more than the largest 32-bit signed value; the next file has exactly that value and must
    // still be accepted.
    MakeSparse(Path("over"), (off_t)0x80000000ULL);
    MakeSparse(Path("max"), (off_t)0x7FFFFFFFULL);
    EXPECT_EQ(GetFileLength(Path("huge")), -1);
    EXPECT_EQ(GetFileLength(Path("over")), -1);
    EXPECT_EQ(GetFileLength(Path("max")), 0x7FFFFFFF);
    // A missing file reports 0, so a length of 0 does not prove that the file exists; -1 marks a
    // size that does not fit.
    EXPECT_EQ(GetFileLength(Path("missing")), 0);

    File file;
    ASSERT_TRUE(file.Open(Path("huge"), File::kReadPermission));
    EXPECT_EQ(file.GetFileLength(), -1);
    file.Close();

    dynamic_array<UInt8> buffer;
    // Seeded so that the check below can tell a cleared buffer from an untouched one.
    buffer.push_back(1);
    EXPECT_FALSE(ReadBufferFromFile(buffer, Path("huge")));
    EXPECT_TRUE(buffer.empty());
    std::string s = "x";
    EXPECT_FALSE(ReadStringFromFile(&s, Path("over")));
    // Unlike the missing file in the test above, an oversized one leaves the string cleared.
    EXPECT_TRUE(s.empty());
}

TEST_F(FileTest, PathQueriesAndFolders)
{
    // The relative names below resolve against this folder, so "dir" and Path("dir") mean the same
    // place.
    LocalFileSystemHandler::SetCurrentDirectory(m_Root);
    WriteText(Path("file"), "");
    MakeDir(Path("dir"));
    struct Case
    {
        const char* path; // relative to the current folder
        bool isFile, isDirectory;
    };
    const Case cases[] = {{"file", true, false}, {"dir", false, true}, {"missing", false, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsFileCreated(c.path), c.isFile) << c.path;
        EXPECT_EQ(IsDirectoryCreated(c.path), c.isDirectory) << c.path;
    }
    EXPECT_EQ(PathToAbsolutePath("dir"), Path("dir"));
    EXPECT_TRUE(IsAbsoluteFilePath("/x"));
    EXPECT_EQ(File::GetCurrentDirectory(), m_Root);

    // An existing folder counts as success, but a file of that name or a missing parent does not.
    EXPECT_TRUE(CreateDirectory(Path("dir")));
    EXPECT_FALSE(CreateDirectory(Path("file")));
    EXPECT_FALSE(CreateDirectory(Path("no/parent")));
    EXPECT_TRUE(CreateDirectory("made"));
    EXPECT_TRUE(IsDirectoryCreated(Path("made")));

    EXPECT_TRUE(CreateFile(Path("dir/new")));
    EXPECT_FALSE(CreateFile(Path("no/new")));
    EXPECT_TRUE(DeleteFile(Path("dir/new")));
    EXPECT_FALSE(DeleteFile(Path("dir/new")));

    std::set<std::string> contents;
    // A missing folder is reported as success with nothing in it, so callers cannot detect absence
    // this way.
    EXPECT_TRUE(GetFolderContentsAtPath(Path("missing"), contents));
    EXPECT_TRUE(contents.empty());
    WriteText(Path("dir/a"), "");
    MakeDir(Path("dir/sub"));
    WriteText(Path("dir/sub/b"), "");
    EXPECT_TRUE(GetFolderContentsAtPath(Path("dir"), contents));
    // The shallow listing names the subfolder but not what is inside it. Comparing sets ignores
    // the order of listing.
    EXPECT_EQ(contents, (std::set<std::string>{Path("dir/a"), Path("dir/sub")}));
    // Emptied so that the deep listing must supply the upper entries itself.
    contents.clear();
    EXPECT_TRUE(GetDeepFolderContentsAtPath(Path("dir"), contents));
    EXPECT_EQ(contents, (std::set<std::string>{Path("dir/a"), Path("dir/sub"), Path("dir/sub/b")}));
    EXPECT_TRUE(DeleteFileOrDirectory(Path("dir")));
    EXPECT_FALSE(PathExists(Path("dir")));

    // Comes last because it discards the current folder that the relative names above rely on.
    File::CleanupClass();
    EXPECT_EQ(File::GetCurrentDirectory(), "");
}

TEST_F(FileTest, MoveReplaceFile)
{
    WriteText(Path("a"), "new");
    WriteText(Path("b"), "old");
    EXPECT_TRUE(MoveReplaceFile(Path("a"), Path("b")));
    EXPECT_EQ(ReadText(Path("b")), "new");
    EXPECT_FALSE(PathExists(Path("a")));
    MakeDir(Path("d"));
    // A folder as the source is refused and stays where it was.
    EXPECT_FALSE(MoveReplaceFile(Path("d"), Path("e")));
    EXPECT_TRUE(PathExists(Path("d")));
}

TEST_F(FileTest, LockThroughFile)
{
    File file;
    ASSERT_TRUE(file.Open(Path("lock"), File::kWritePermission));
    EXPECT_TRUE(file.Lock(File::kExclusive, false));
    // The lock is noticed although this same process holds it; closing the file releases it.
    EXPECT_TRUE(IsFileOrDirectoryInUse(Path("lock")));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("lock")));
}

TEST_F(FileTest, FailedOpenOfAMemoryFileLogsNothing)
{
    // The mount must exist first so that the path below reaches the memory file system and fails
    // there for want of the file.
    GetFileSystem().MountMemoryFileSystem();
    ScopedErrorRecorder recorder;
    File file;
    EXPECT_FALSE(file.Open("mem:/missing.txt", File::kReadPermission));
    EXPECT_FALSE(file.IsValid());
    EXPECT_TRUE(ScopedErrorRecorder::Errors().empty());
}
