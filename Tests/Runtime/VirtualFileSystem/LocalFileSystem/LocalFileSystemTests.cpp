/*
 * Tests disk access at two levels: a plain POSIX handler called directly, and the platform handler
 * of the started file system, reached through entries and global calls. Tests build small trees in
 * the fixture's root folder, act on them, and compare with what raw system calls report. Some
 * change process-wide state such as HOME or the stored application path. HOME is set anew before
 * each test, while the application path is put back by the test that changes it.
 */
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"

#include "PlatformDependent/Linux/Executable/Executable.h"
#include "PlatformDependent/Linux/LocalFileSystem/LocalFileSystemOSX.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

class LocalFileSystemTest : public FileSystemTest
{
  protected:
    // Separate from the started file system's own handler. An entry made without naming a handler
    // goes to the platform one, so both can be asked about the same path and may answer
    // differently, as they do for hidden files and link targets.
    LocalFileSystemPosix posix;
    // The cast is unchecked and relies on the started file system using this class as its local
    // handler.
    LocalFileSystemOSX& osx() { return *static_cast<LocalFileSystemOSX*>(GetFileSystem().LocalFileSystem()); }
};

TEST_F(LocalFileSystemTest, OpenModesCreateAndAppendAsTheirPermissionSays)
{
    struct Case
    {
        FilePermission permission;
        bool opensMissing; // a missing file opens (and is created)
    };
    const Case cases[] = {
        {kReadPermission, false},
        {kWritePermission, true},
        {kReadWritePermission, true},
        {kAppendPermission, true},
    };
    for (const Case& c : cases)
    {
        // The permission is part of the name, so each case starts with a path no earlier case has
        // created.
        const std::string path = Path("missing" + std::to_string(c.permission));
        FileSystemEntry entry(path.c_str(), &posix);
        EXPECT_EQ(posix.Open(entry, c.permission, kNoAutoBehavior), c.opensMissing) << c.permission;
        EXPECT_EQ(PathExists(path), c.opensMissing);
        // In the read case nothing was ever opened, and Close must still succeed.
        EXPECT_TRUE(posix.Close(entry));
        EXPECT_TRUE(posix.Close(entry)); // closing a closed entry succeeds
    }

    WriteText(Path("log"), "abc");
    FileSystemEntry log(Path("log").c_str(), &posix);
    ASSERT_TRUE(posix.Open(log, kAppendPermission, kNoAutoBehavior));
    UInt64 written = 0;
    EXPECT_TRUE(posix.Write(log, 2, "de", &written));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(posix.Size(log), 5u); // buffered bytes count while open
    // Needed before ReadText, which opens the file separately and would miss bytes still held in
    // the buffer.
    posix.Close(log);
    EXPECT_EQ(ReadText(Path("log")), "abcde");
}

TEST_F(LocalFileSystemTest, ReadsAtAndBeyondTheEnd)
{
    WriteText(Path("f"), "0123456789");
    FileSystemEntry entry(Path("f").c_str(), &posix);
    ASSERT_TRUE(posix.Open(entry, kReadWritePermission, kNoAutoBehavior));
    char buffer[16];
    UInt64 read = 99;
    // The form with an offset takes it before the length: 3 bytes from offset 4 are "456", and the
    // position ends at 4 + 3 = 7.
    EXPECT_TRUE(posix.Read(entry, 4, 3, buffer, &read));
    EXPECT_EQ(std::string(buffer, 3), "456");
    EXPECT_EQ(posix.Position(entry), 7u);

    ASSERT_TRUE(posix.Seek(entry, 0, kEnd));
    // The two forms differ at the end of the file. Reading from the current position fails when it
    // gets nothing, while reading at a given offset succeeds with 0 bytes, both at the end (10)
    // and far past it (50).
    EXPECT_FALSE(posix.Read(entry, 4, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(posix.Read(entry, 10, 4, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(posix.Read(entry, 50, 4, buffer, &read));
    EXPECT_EQ(read, 0u);

    // A position no seek can reach fails instead of reading or writing wherever the stream is.
    ASSERT_TRUE(posix.Seek(entry, 0, kBeginning));
    EXPECT_FALSE(posix.Read(entry, UINT64_MAX, 4, buffer, &read));
    // The smallest offset that no longer fits a signed 64-bit file position. UINT64_MAX above
    // would turn into -1 if it were simply cast.
    EXPECT_FALSE(posix.Read(entry, (UInt64)INT64_MAX + 1, 4, buffer, &read));
    UInt64 written = 0;
    EXPECT_FALSE(posix.Write(entry, UINT64_MAX, 2, "xx", &written));
    posix.Close(entry);
    // Shows that the refused write left no bytes anywhere in the file.
    EXPECT_EQ(ReadText(Path("f")), "0123456789");
}

TEST_F(LocalFileSystemTest, SeekSetLengthAndPositionalWrite)
{
    FileSystemEntry entry(Path("f").c_str(), &posix);
    // The file does not exist yet; opening for reading and writing creates it.
    ASSERT_TRUE(posix.Open(entry, kReadWritePermission, kNoAutoBehavior));
    UInt64 written = 0;
    EXPECT_TRUE(posix.Write(entry, 0, 6, "abcdef", &written));
    // Overwrites in place without cutting the rest: "abcdef" becomes "abXYef".
    EXPECT_TRUE(posix.Write(entry, 2, 2, "XY", &written));
    // With 6 bytes, one back from the end is 5, and two back from there is 3. Cutting the length
    // to 4 then leaves "abXY".
    EXPECT_TRUE(posix.Seek(entry, -1, kEnd));
    EXPECT_EQ(posix.Position(entry), 5u);
    EXPECT_TRUE(posix.Seek(entry, -2, kCurrent));
    EXPECT_EQ(posix.Position(entry), 3u);
    EXPECT_TRUE(posix.SetLength(entry, 4));
    EXPECT_EQ(posix.Size(entry), 4u);
    posix.Close(entry);
    EXPECT_EQ(ReadText(Path("f")), "abXY");
    // A closed entry has no stream to move, so the seek fails.
    EXPECT_FALSE(posix.Seek(entry, 0, kBeginning));
}

TEST_F(LocalFileSystemTest, ParentOfPaths)
{
    struct Case
    {
        const char* path;
        bool found;         // Parent's result
        const char* parent; // the parent when found
    };
    // Trailing slashes are dropped before the last component is cut, so "/a/b//" gives "/a". A
    // backslash separates too. "/top" has a parent whose text is empty, which differs from "bare"
    // and "///", where there is none.
    const Case cases[] = {
        {"/a/b/c", true, "/a/b"}, {"/a/b//", true, "/a"}, {"a\\b", true, "a"},
        {"/top", true, ""},       {"bare", false, ""},    {"///", false, ""},
    };
    for (const Case& c : cases)
    {
        FileEntryData data = {};
        // Copied straight into the struct, so the handler sees the separators exactly as the table
        // spells them.
        strcpy(data.path, c.path);
        std::string parent;
        EXPECT_EQ(posix.Parent(data, parent), c.found) << c.path;
        if (c.found)
        {
            EXPECT_EQ(parent, c.parent) << c.path;
        }
    }
}

TEST_F(LocalFileSystemTest, KindsTimesAndTargets)
{
    WriteText(Path("file"), "x");
    MakeDir(Path("dir"));
    // The link's text is relative, so it resolves against the folder that holds the link, not the
    // working directory.
    ASSERT_EQ(symlink("dir", Path("rel").c_str()), 0);
    FileSystemEntry file(Path("file").c_str()), dir(Path("dir").c_str()), link(Path("rel").c_str()),
        missing(Path("missing").c_str());

    EXPECT_FALSE(posix.IsDir(file));
    EXPECT_TRUE(posix.IsDir(dir));
    // IsDir follows the link to the folder, while IsSymLink looks at the link itself, so both are
    // true for it.
    EXPECT_TRUE(posix.IsDir(link));
    EXPECT_TRUE(posix.IsSymLink(link));
    EXPECT_FALSE(posix.IsSymLink(dir));
    EXPECT_FALSE(posix.Exists(missing));
    EXPECT_EQ(posix.LastModified(missing), DateTime());

    struct stat st;
    ASSERT_EQ(stat(Path("file").c_str(), &st), 0);
    EXPECT_EQ(posix.LastModified(file), DateTimeFromFileTime(st.st_mtime));

    // The POSIX handler gives the link's text as stored; the platform handler resolves it.
    FileSystemEntry target;
    ASSERT_TRUE(posix.Target(link, target));
    EXPECT_STREQ(target.Path(), "dir");
    // Something that is not a link is its own target.
    ASSERT_TRUE(posix.Target(file, target));
    EXPECT_STREQ(target.Path(), file.Path());
    // The expected path is resolved as well, so the comparison holds even when the temporary
    // folder is itself reached through a link. realpath allocates the result, which is why it is
    // freed below.
    char* real = realpath(Path("dir").c_str(), nullptr);
    ASSERT_TRUE(link.Target(target));
    EXPECT_STREQ(target.Path(), real);
    free(real);
}

TEST_F(LocalFileSystemTest, FileTimeEpochArithmetic)
{
    struct Case
    {
        SInt64 seconds; // since 1970
        UInt16 high;
        UInt32 low;
    };
    // The expected values come from subtracting 2082844800, keeping the low 32 bits, and filling
    // the high part from their sign. A difference of 0x7FFFFFFF still gives high 0, while
    // 0x80000000 already reads as negative and gives 0xFFFF. Zero seconds gives a negative
    // difference, so low wraps to 0x100000000 - 2082844800.
    const Case cases[] = {
        {2082844800, 0, 0},
        {2082844800 + 5, 0, 5},
        {0, 0xFFFF, (UInt32)(0x100000000LL - 2082844800)},
        {2082844800 + 0x80000000LL, 0xFFFF, 0x80000000u},
        {2082844800 + 0x7FFFFFFFLL, 0, 0x7FFFFFFFu},
    };
    for (const Case& c : cases)
    {
        const DateTime date = DateTimeFromFileTime(c.seconds);
        EXPECT_EQ(date.highSeconds, c.high) << c.seconds;
        EXPECT_EQ(date.lowSeconds, c.low) << c.seconds;
        EXPECT_EQ(date.fraction, 0);
    }
}

TEST_F(LocalFileSystemTest, EnumerationFlags)
{
    // One visible and one hidden entry of each kind, and both folders hold a visible file, so a
    // flag's effect on a folder can be told from its effect on the contents.
    MakeDir(Path("l"));
    WriteText(Path("l/file"), "");
    WriteText(Path("l/.hiddenfile"), "");
    MakeDir(Path("l/dir"));
    WriteText(Path("l/dir/inner"), "");
    MakeDir(Path("l/.hiddendir"));
    WriteText(Path("l/.hiddendir/secret"), "");

    struct Case
    {
        UInt32 flags;
        std::vector<std::string> expected; // relative to l/, sorted, recursive listing
    };
    // Skipping a folder also skips what lies beneath it. Visibility goes by an entry's own name,
    // so kSkipVisibleFiles drops ".hiddendir/secret" although its folder is hidden, and
    // kSkipHiddenFiles keeps it.
    const Case cases[] = {
        {0, {".hiddendir", ".hiddendir/secret", ".hiddenfile", "dir", "dir/inner", "file"}},
        {kSkipHiddenDirectories, {".hiddenfile", "dir", "dir/inner", "file"}},
        {kSkipHiddenFiles, {".hiddendir", ".hiddendir/secret", "dir", "dir/inner", "file"}},
        {kSkipVisibleFiles, {".hiddendir", ".hiddenfile", "dir"}},
        {kSkipVisibleDirectories, {".hiddendir", ".hiddendir/secret", ".hiddenfile", "file"}},
        {kSkipDotNames, {"dir", "dir/inner", "file"}},
    };
    const std::string prefix = Path("l/");
    for (const Case& c : cases)
    {
        dynamic_array<FileEntryInfo> entries;
        EXPECT_TRUE(GetFileSystem().Enumerate(Path("l").c_str(), &entries, true, c.flags)) << c.flags;
        std::vector<std::string> names;
        for (size_t i = 0; i < entries.size(); ++i)
            names.push_back(std::string(entries[i].path).substr(prefix.size()));
        // The disk promises no listing order, so sort before comparing. A dot sorts ahead of
        // letters, which gives the order in the table.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected) << c.flags;
    }

    dynamic_array<FileEntryInfo> entries;
    EXPECT_FALSE(GetFileSystem().Enumerate(Path("nothing").c_str(), &entries, false, 0));
    EXPECT_TRUE(GetFileSystem().Enumerate((Path("l") + "/").c_str(), &entries, false, 0));
    // A listing that is not recursive has just the four direct children. The folder was given with
    // a trailing slash, and the name checks below hold only if that slash is not doubled in the
    // results.
    ASSERT_EQ(entries.size(), 4u);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const std::string name = std::string(entries[i].path).substr(prefix.size());
        EXPECT_EQ(entries[i].isHidden, name[0] == '.') << name;
        EXPECT_EQ(entries[i].isDirectory, name == "dir" || name == ".hiddendir") << name;
    }
}

TEST_F(LocalFileSystemTest, LocksAreSeenByIsLocked)
{
    WriteText(Path("f"), "x");
    FileSystemEntry holder(Path("f").c_str());
    FileSystemEntry probe(Path("f").c_str());
    EXPECT_FALSE(probe.IsLocked());
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_TRUE(probe.IsLocked());
    // Both entries belong to one process, so the lock has to go with the open file. A lock owned
    // by the process would let this second request through.
    FileSystemEntry second(Path("f").c_str());
    EXPECT_FALSE(second.Lock(kFileLockExclusive));
    // A refused lock must not leave the file open in the entry.
    EXPECT_EQ(second.file, nullptr);

    // A folder is in use when anything in it is.
    EXPECT_FALSE(FileSystemEntry(Path("home").c_str()).IsLocked());
    EXPECT_TRUE(FileSystemEntry(m_Root.c_str()).IsLocked());

    EXPECT_TRUE(holder.Lock(kFileLockUnlock));
    // Locking opened the file, and unlocking closes it again, so the entry can be used afresh.
    EXPECT_EQ(holder.file, nullptr);
    EXPECT_FALSE(probe.IsLocked());
    EXPECT_FALSE(holder.Lock(kFileLockUnlock)); // nothing open to release

    // Shared locks admit each other but not an exclusive one; a mode without a kind locks nothing.
    FileSystemEntry readerA(Path("f").c_str()), readerB(Path("f").c_str()), writer(Path("f").c_str());
    EXPECT_TRUE(readerA.Lock(kFileLockShared));
    EXPECT_TRUE(readerB.Lock(kFileLockShared));
    EXPECT_FALSE(writer.Lock(kFileLockExclusive));
    // Refused although readers hold only shared locks, which shows that the mode itself is
    // rejected.
    EXPECT_FALSE(writer.Lock((FileLockMode)0));
    readerA.Lock(kFileLockUnlock);
    readerB.Lock(kFileLockUnlock);

    // The POSIX base locks nothing.
    EXPECT_TRUE(posix.Lock(probe, kFileLockExclusive));
    // The call reports success without even opening the file.
    EXPECT_EQ(probe.file, nullptr);

    // Root may read files whatever their mode bits say, so this check means something only for
    // other users.
    if (geteuid() != 0)
    {
        chmod(Path("f").c_str(), 0);
        EXPECT_TRUE(probe.IsLocked()); // cannot be opened for reading
    }
}

TEST_F(LocalFileSystemTest, TouchHiddenAndTrash)
{
    WriteText(Path(".dot"), "");
    WriteText(Path("plain"), "");
    // Dated far in the past, so the time set by Touch is later even where timestamps are coarse.
    const struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("plain").c_str(), old, 0), 0);
    FileSystemEntry dot(Path(".dot").c_str()), plain(Path("plain").c_str());
    EXPECT_TRUE(dot.isHidden());
    EXPECT_FALSE(plain.isHidden());
    // Only the platform handler treats dot names as hidden; the POSIX one does not.
    EXPECT_FALSE(posix.IsHidden(dot));

    const DateTime before = plain.LastModified();
    EXPECT_TRUE(plain.Touch());
    EXPECT_TRUE(before < plain.LastModified());
    FileSystemEntry missing(Path("missing").c_str());
    // Touch does not succeed on a file that is absent, unlike the shell command of that name,
    // which would create it.
    EXPECT_FALSE(missing.Touch());

    MakeDir(Path("full"));
    WriteText(Path("full/x"), "");
    EXPECT_FALSE(GetFileSystem().MoveToTrash(Path("full").c_str())); // not recursive
    EXPECT_FALSE(GetFileSystem().MoveToTrash(Path("missing").c_str()));
    EXPECT_TRUE(GetFileSystem().MoveToTrash(Path("plain").c_str()));
    EXPECT_FALSE(PathExists(Path("plain")));
}

TEST_F(LocalFileSystemTest, UserConfigFolder)
{
    // HOME has no ".config": it is made with the folder.
    const std::string folder = Path("home/.config/orvex3d");
    // Asked twice because the first call has to make the folder and the second finds it there;
    // both must give the same path.
    EXPECT_EQ(posix.GetUserConfigFolder(), folder);
    EXPECT_EQ(posix.GetUserConfigFolder(), folder);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(posix.GetUserAppDataFolder(), folder);
    // The cache folder lies inside the config folder and is created by asking for it.
    EXPECT_EQ(posix.GetUserAppCacheFolder(), folder + "/Caches");
    EXPECT_TRUE(PathExists(folder + "/Caches"));

    unsetenv("HOME");
    EXPECT_EQ(posix.GetUserConfigFolder(), "");
    EXPECT_EQ(posix.GetUserAppCacheFolder(), "");
    setenv("HOME", "", 1);
    // An empty HOME counts as unset, so no path is built from it at the root of the disk.
    EXPECT_EQ(posix.GetUserConfigFolder(), "");
    // A home that is a file: no folder, on every call.
    WriteText(Path("plainhome"), "");
    setenv("HOME", Path("plainhome").c_str(), 1);
    EXPECT_EQ(posix.GetUserConfigFolder(), "");
    EXPECT_EQ(posix.GetUserConfigFolder(), "");
}

TEST_F(LocalFileSystemTest, ApplicationFolders)
{
    // Without a stored path the bundle holding the running executable is the application.
    const std::string executable = GetApplicationExecutablePath();
    EXPECT_EQ(osx().GetApplicationPath(), BundlePathOfExecutable(executable));
    // Inside a bundle the path is cut back to the ".app" folder; otherwise it is the folder
    // holding the executable.
    EXPECT_EQ(BundlePathOfExecutable("/Applications/Game.app/Contents/MacOS/Game"), "/Applications/Game.app");
    EXPECT_EQ(BundlePathOfExecutable("/opt/game/player"), "/opt/game");

    LocalFileSystemHandler::SetApplicationPath("/Applications/Game.app");
    EXPECT_EQ(GetFileSystem().GetApplicationPath(), "/Applications/Game.app");
    EXPECT_EQ(GetFileSystem().GetApplicationFolder(), "/Applications");
    EXPECT_EQ(GetFileSystem().GetApplicationContentsPath(), "/Applications/Game.app/Contents");
    EXPECT_EQ(GetFileSystem().GetApplicationManagedPath(),
              "/Applications/Game.app/Contents/Frameworks/Managed");
    // The path is stored statically and would carry over into later tests, so it is emptied again.
    LocalFileSystemHandler::SetApplicationPath("");

    // The platform handler uses different folders from the POSIX one, with data and cache in
    // separate trees under the home folder.
    EXPECT_EQ(osx().GetUserAppDataFolder(), Path("home/Library/Orvex"));
    EXPECT_EQ(osx().GetUserAppCacheFolder(), Path("home/Library/Caches/org.orvex3d.OrvexEditor"));
    unsetenv("HOME");
    // Without a home both folders are empty strings, not paths relative to the working directory.
    EXPECT_EQ(osx().GetUserAppDataFolder(), "");
    EXPECT_EQ(osx().GetUserAppCacheFolder(), "");
}

TEST_F(LocalFileSystemTest, HiddenFlagIsAnAttributeBesideDotNames)
{
    WriteText(Path("plain"), "");
    FileSystemEntry plain(Path("plain").c_str()), missing(Path("missing").c_str()),
        dotMissing(Path(".gone").c_str());
    EXPECT_FALSE(plain.isHidden());
    EXPECT_FALSE(dotMissing.isHidden()); // cannot be examined

    // A mask without the hidden bit changes nothing and succeeds.
    EXPECT_TRUE(osx().SetFlags(plain, 1 | 2 | 8, ~0u));
    // The value ~0u includes the hidden bit but the mask does not, so value bits outside the mask
    // are ignored.
    EXPECT_FALSE(plain.isHidden());
    // Setting the flag needs extended attributes, which some file systems lack. The checks above
    // do not depend on them and have already run.
    if (!osx().SetFlags(plain, LocalFileSystemOSX::kFileFlagHidden, LocalFileSystemOSX::kFileFlagHidden))
        GTEST_SKIP() << "no user extended attributes on this file system";
    EXPECT_TRUE(plain.isHidden());
    // Mask 1 with value 0 clears that bit alone; the hidden bit lies outside the mask and
    // survives.
    EXPECT_TRUE(osx().SetFlags(plain, 1, 0)); // still hidden
    EXPECT_TRUE(plain.isHidden());
    EXPECT_TRUE(osx().SetFlags(plain, LocalFileSystemOSX::kFileFlagHidden, 0));
    EXPECT_FALSE(plain.isHidden());
    EXPECT_TRUE(osx().SetFlags(plain, LocalFileSystemOSX::kFileFlagHidden, 0)); // already clear
    // Fails even though the mask asks for no change, so an empty mask does not excuse a missing
    // file.
    EXPECT_FALSE(osx().SetFlags(missing, 0, 0));
    EXPECT_FALSE(
        osx().SetFlags(missing, LocalFileSystemOSX::kFileFlagHidden, LocalFileSystemOSX::kFileFlagHidden));
}

TEST_F(LocalFileSystemTest, CreateAsFileMakesOnlyNewFilesWithShortNames)
{
    struct Case
    {
        std::string name; // last path component
        bool created;
        bool logsLength; // "str.length >= 255" logged
    };
    // Each character takes two bytes in UTF-8, so the name is 254 bytes long and fits the 255-byte
    // limit of common Linux file systems.
    std::string accented; // 127 two-byte characters: 254 UTF-16 units
    for (int i = 0; i < 127; ++i)
        accented += "\xC3\xA9";
    std::string emoji; // 64 four-byte characters: 128 UTF-16 units, 256 bytes
    for (int i = 0; i < 64; ++i)
        emoji += "\xF0\x9F\x98\x80";
    // Two limits are told apart. 254 characters pass and 255 are refused by the length check,
    // which logs. The emoji name passes that check, but its 64 * 4 = 256 bytes are refused by the
    // disk, so it fails without a log.
    const Case cases[] = {
        {std::string(254, 'a'), true, false},
        {std::string(255, 'b'), false, true},
        {accented, true, false},
        {emoji, false, false}, // short in UTF-16, but more bytes than the disk allows
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so an error logged by one case is not counted in the next.
        ScopedErrorRecorder recorder;
        FileSystemEntry entry(Path(c.name).c_str());
        EXPECT_EQ(osx().CreateAsFile(entry), c.created) << c.name.size();
        EXPECT_EQ(PathExists(Path(c.name)), c.created);
        EXPECT_EQ(ScopedErrorRecorder::Errors(),
                  c.logsLength ? std::vector<std::string>{"str.length >= 255"} : std::vector<std::string>());
    }

    WriteText(Path("kept"), "data");
    FileSystemEntry kept(Path("kept").c_str()), orphan(Path("no/file").c_str());
    EXPECT_FALSE(osx().CreateAsFile(kept)); // an existing file is not replaced
    EXPECT_EQ(ReadText(Path("kept")), "data");
    // The parent folder "no" does not exist, and creating a file does not make it.
    EXPECT_FALSE(osx().CreateAsFile(orphan));
}

TEST_F(LocalFileSystemTest, CopyTakesFoldersAndResolvesTheSourcesLinks)
{
    MakeDir(Path("tree"));
    MakeDir(Path("tree/sub"));
    WriteText(Path("tree/a"), "A");
    WriteText(Path("tree/sub/b"), "B");
    ASSERT_EQ(symlink(Path("tree").c_str(), Path("link").c_str()), 0);

    FileSystemEntry link(Path("link").c_str()), copy(Path("copy").c_str());
    EXPECT_TRUE(osx().Copy(link, copy));
    EXPECT_EQ(ReadText(Path("copy/a")), "A");
    EXPECT_EQ(ReadText(Path("copy/sub/b")), "B");
    struct stat st;
    // lstat is needed here: stat would follow a link and so accept a copy that is only another
    // link.
    ASSERT_EQ(lstat(Path("copy").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)); // the folder, not the link

    FileSystemEntry tree(Path("tree").c_str()), inside(Path("tree/sub/again").c_str());
    // Copying a folder into its own subfolder would keep meeting its own output, so it is refused
    // and leaves nothing behind.
    EXPECT_FALSE(osx().Copy(tree, inside));
    EXPECT_FALSE(PathExists(Path("tree/sub/again")));
    FileSystemEntry missing(Path("missing").c_str()), target(Path("target").c_str());
    EXPECT_FALSE(osx().Copy(missing, target));
}

TEST_F(LocalFileSystemTest, CreateAndCopyThroughTheHandler)
{
    FileSystemEntry file(Path("made").c_str()), dir(Path("folder").c_str()), orphan(Path("no/file").c_str());
    EXPECT_TRUE(file.CreateAsFile());
    EXPECT_TRUE(dir.CreateAsDir());
    // Making a folder that already exists is a failure, not a silent success.
    EXPECT_FALSE(dir.CreateAsDir());
    EXPECT_FALSE(orphan.CreateAsFile());
    struct stat st;
    ASSERT_EQ(stat(Path("folder").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // One byte more than 65536, so a copy that works in power-of-two chunks up to that size must
    // also handle a remainder of one byte.
    std::string data(65536 + 1, 'a');
    WriteText(Path("src"), data);
    FileSystemEntry src(Path("src").c_str()), dst(Path("dst").c_str());
    EXPECT_TRUE(posix.Copy(src, dst));
    EXPECT_EQ(ReadText(Path("dst")), data);
    // The target already exists from CreateAsFile above, so this also shows that the move replaces
    // an existing file.
    EXPECT_TRUE(posix.AtomicMove(dst, file));
    EXPECT_EQ(ReadText(Path("made")), data);
    EXPECT_FALSE(posix.Copy(orphan, dst));
}
