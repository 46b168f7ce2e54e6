/*
 * Tests the layer that chooses a handler for a path and passes file operations on to it, using
 * real files below the fixture's m_Root and stub handlers where fixed answers are needed. An entry
 * picks its handler when it is built, from the mounted handlers or from the one given to it, and
 * later calls go to that handler. The stubs are local objects mounted by address, so a test
 * unmounts them before they go out of scope. The copy, move and delete tests check the contents on
 * disk afterwards, since a refused call must also leave the files alone.
 */
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/OrvexGUID.h"
#include "Runtime/VirtualFileSystem/FileSystemEnumerator.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <cstring>
#include <set>
#include <vector>

namespace
{
// A handler that takes paths beginning with its prefix and knows a fixed set of paths.
class PrefixHandler : public FileSystemHandler
{
  public:
    // The prefix pointer is stored as it is, so the string has to outlive the handler; the tests
    // pass literals. The flag fixes what Delete answers.
    explicit PrefixHandler(const char* prefix, bool deleteSucceeds = true)
        : m_Prefix(prefix)
        , m_DeleteSucceeds(deleteSucceeds)
    {
    }

    // The two sets are independent, and a path has to match exactly: one listed only as a
    // directory still does not exist.
    std::set<std::string> existing;
    std::set<std::string> directories;

    // Transfers all fail by design, since the tests with this handler look at which handler is
    // asked and not at data.
    bool Open(FileEntryData&, FilePermission, FileAutoBehavior) override { return false; }
    bool Read(FileEntryData&, UInt64, UInt64, void*, UInt64*) override { return false; }
    bool Read(FileEntryData&, UInt64, void*, UInt64*) override { return false; }
    bool Write(FileEntryData&, UInt64, UInt64, const void*, UInt64*) override { return false; }
    bool Write(FileEntryData&, UInt64, const void*, UInt64*) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, SInt64, FileOrigin) override { return false; }
    UInt64 Size(const FileEntryData&) override { return 0; }
    // A plain comparison of the first characters, with case, that needs no separator after the
    // prefix: "pre:" takes "pre:/a" but not "/pre:/a".
    bool CanHandle(const char* path) const override { return strncmp(path, m_Prefix, strlen(m_Prefix)) == 0; }
    std::string ToAbsolute(const char* path) const override { return path; }
    bool IsAbsoluteFilePath(const char* path) const override { return CanHandle(path); }
    // The entry points back to this handler in both fields, so it must not be used after the
    // handler is gone.
    void InitializeFileEntry(FileEntryData& entry) override
    {
        entry.handler = this;
        entry.accessor = this;
    }
    void DestroyFileEntry(FileEntryData&) override {}
    const char* Name() const override { return "Prefix"; }
    bool IsDir(const FileEntryData& entry) override { return directories.count(entry.path) != 0; }
    bool CreateAsDir(FileEntryData&) override { return false; }
    // Deletes nothing and leaves both sets alone; only the answer counts.
    bool Delete(FileEntryData&, bool) override { return m_DeleteSucceeds; }
    bool Enumerate(const char*, dynamic_array<FileEntryInfo>*, bool, void**, UInt32) override
    {
        return false;
    }
    bool Exists(const FileEntryData& entry) override { return existing.count(entry.path) != 0; }

  private:
    const char* m_Prefix;
    bool m_DeleteSucceeds;
};
} // namespace

class VirtualFileSystemTest : public FileSystemTest
{
};

TEST_F(VirtualFileSystemTest, ResolvesToTheLastMountedHandlerThatTakesThePath)
{
    FileSystem& fs = GetFileSystem();
    FileSystemHandler* local = fs.LocalFileSystem();
    EXPECT_EQ(fs.GetHandlerForPath("mem:/x"), local);
    EXPECT_STREQ(FileSystemEntry("mem:/x").handler->Name(), "Local");

    // Both take the same paths, so only the order of mounting can decide between them.
    PrefixHandler first("pre:"), second("pre:");
    fs.MountHandler(&first);
    // A null handler is ignored; the lookups that follow work as if it had not been mounted.
    fs.MountHandler(nullptr);
    fs.MountHandler(&second);
    EXPECT_EQ(fs.GetHandlerForPath("pre:/a"), &second);
    EXPECT_EQ(fs.GetHandlerForPath("/pre:/a"), local);
    // Removing the later handler uncovers the earlier one, which was still mounted behind it.
    fs.UnmountHandler(&second);
    EXPECT_EQ(fs.GetHandlerForPath("pre:/a"), &first);

    // Twice mounted, one unmount removes both.
    fs.MountHandler(&first);
    fs.UnmountHandler(&first);
    EXPECT_EQ(fs.GetHandlerForPath("pre:/a"), local);
}

TEST_F(VirtualFileSystemTest, EntryChoosesItsHandlerAfterSeparatorsAreConverted)
{
    // The prefix ends in a forward slash, which the path below does not contain as written. A
    // lookup made before the conversion would miss this handler.
    PrefixHandler handler("pre:/");
    GetFileSystem().MountHandler(&handler);
    FileSystemEntry entry("pre:\\a\\b");
    EXPECT_EQ(entry.handler, &handler);
    EXPECT_STREQ(entry.Path(), "pre:/a/b");
    GetFileSystem().UnmountHandler(&handler);
}

TEST_F(VirtualFileSystemTest, FilenameTakesTheLastSeparatorOfItsKind)
{
    struct Case
    {
        const char* path;     // as stored (FileSystemEntry(path, nullptr) keeps backslashes converted)
        const char* expected; // Filename()
    };
    // The name is what follows the last separator, so a trailing one gives an empty name and not
    // "top", and a path without any is returned whole.
    const Case cases[] = {
        {"dir/file.txt", "file.txt"},
        {"plain", "plain"},
        {"/top/", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FileSystemEntry(c.path).Filename(), c.expected) << c.path;

    // A forward slash wins over a later backslash in raw entry data.
    FileEntryData data = {};
    strcpy(data.path, "a/b\\c");
    FileSystemEntry raw(data);
    EXPECT_STREQ(raw.Filename(), "b\\c");
}

TEST_F(VirtualFileSystemTest, OverlongPathIsRefusedNotCut)
{
    // Repeated separators pad a path to the victim file to exactly the longest that fits; one
    // component more would, cut at the limit, name the victim again.
    const std::string victim = Path("v");
    WriteText(victim, "keep");
    // Root, slashes and the final "v" add up exactly: size + (max - size - 1) + 1 = max. The
    // system treats repeated slashes as one, so the path still names the victim.
    const std::string fits = m_Root + std::string(kMaxPathLength - m_Root.size() - 1, '/') + "v";
    ASSERT_EQ(fits.size(), (size_t)kMaxPathLength);
    EXPECT_TRUE(FileSystemEntry(fits.c_str()).Exists());

    // Two characters over the limit. Cut to the limit it would equal the path above, and the
    // recursive delete below would remove the victim.
    const std::string tooLong = fits + "/x";
    FileSystemEntry refused(tooLong.c_str());
    // A refused entry ends up with no handler and an empty path, which makes later queries on it
    // fail instead of reaching another file.
    EXPECT_EQ(refused.handler, nullptr);
    EXPECT_STREQ(refused.Path(), "");
    EXPECT_FALSE(refused.Exists());
    EXPECT_FALSE(GetFileSystem().Delete(tooLong.c_str(), true));
    // A single character too many has to be refused just the same.
    EXPECT_FALSE(GetFileSystem().Delete((fits + "x").c_str(), false));
    EXPECT_EQ(ReadText(victim), "keep");

    // The current folder is not cut either: a refused value leaves the old one.
    LocalFileSystemHandler::SetCurrentDirectory(m_Root);
    LocalFileSystemHandler::SetCurrentDirectory(tooLong);
    EXPECT_EQ(LocalFileSystemHandler::CurrentDirectory(), m_Root);
}

TEST_F(VirtualFileSystemTest, CopyToRefusesOverlappingDestinations)
{
    const std::string file = Path("x");
    WriteText(file, "data");
    const std::string dir = Path("dir");
    MakeDir(dir);
    MakeDir(dir + "/sub");
    WriteText(dir + "/sub/f", "inner");
    // Through this link a destination can lie inside the source although the two paths look
    // unrelated, so comparing the strings would not be enough.
    ASSERT_EQ(symlink(dir.c_str(), Path("link").c_str()), 0);

    struct Case
    {
        std::string from; // source
        std::string to;   // destination that overlaps it
    };
    // The pairs cover the same file, the same file spelled differently, a destination inside the
    // source, a source inside the destination, and both folder cases hidden behind a link or "..".
    const Case cases[] = {
        {file, file},        {file, Path("./x")},          {dir, dir + "/sub/copy"},
        {dir + "/sub", dir}, {dir, Path("link/sub/copy")}, {dir, Path("dir/../dir")},
    };
    for (const Case& c : cases)
    {
        FileSystemEntry from(c.from.c_str()), to(c.to.c_str());
        EXPECT_FALSE(from.CopyTo(to)) << c.from << " -> " << c.to;
        // New entries, so the move does not start from whatever state the refused copy left
        // behind.
        FileSystemEntry from2(c.from.c_str()), to2(c.to.c_str());
        EXPECT_FALSE(from2.MoveByCopying(to2)) << c.from << " -> " << c.to;
    }
    // A copy replaces its destination, so an overlap noticed too late would already have removed
    // the source. Hence the contents are checked and not just the results.
    EXPECT_EQ(ReadText(file), "data");
    EXPECT_EQ(ReadText(dir + "/sub/f"), "inner");

    // A rename into itself fails in the kernel; the move must not fall back to copy-and-delete.
    FileSystemEntry from(dir.c_str()), into((dir + "/sub/moved").c_str());
    EXPECT_FALSE(from.Move(into));
    EXPECT_EQ(ReadText(dir + "/sub/f"), "inner");
}

TEST_F(VirtualFileSystemTest, CopyToCopiesTreesAndReplacesTheDestination)
{
    const std::string src = Path("src");
    MakeDir(src);
    MakeDir(src + "/nested");
    WriteText(src + "/empty", "");
    // 131172 bytes, which is more than two runs of 65536, so the copy has to handle a remainder
    // too. The values start 3, 10, 17 and run through all 256 byte values, zero included, so a
    // copy that treated the content as text would fail.
    std::string big(65536 * 2 + 100, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + 3);
    WriteText(src + "/nested/big", big);

    const std::string dst = Path("dst");
    MakeDir(dst);
    // Only the destination has this file. It must be gone afterwards, because the copy replaces
    // the folder and does not merge into it.
    WriteText(dst + "/stale", "old");

    FileSystemEntry from(src.c_str()), to(dst.c_str());
    ASSERT_TRUE(from.CopyTo(to));
    EXPECT_EQ(ReadText(dst + "/empty"), "");
    EXPECT_EQ(ReadText(dst + "/nested/big"), big);
    EXPECT_FALSE(PathExists(dst + "/stale"));
    EXPECT_EQ(ReadText(src + "/nested/big"), big);
}

TEST_F(VirtualFileSystemTest, StreamedCopyBetweenHandlers)
{
    // A chain over the local handler is a different handler, so the bytes are streamed.
    HandlerChain chain;
    // The chain leads to the same local files, but as a handler it is a different object from the
    // one that serves the destination.
    chain.PushHandler(GetFileSystem().LocalFileSystem());
    // The last byte differs from the rest, so content that is cut, shifted or padded at the end
    // does not compare equal.
    std::string data(70000, 'q');
    data[69999] = 'z';
    WriteText(Path("a"), data);
    WriteText(Path("zero"), "");

    // The second argument fixes the handler and skips the lookup by path, which would have found
    // the local one.
    FileSystemEntry from(Path("a").c_str(), &chain);
    FileSystemEntry to(Path("b").c_str());
    ASSERT_EQ(from.handler, &chain);
    EXPECT_TRUE(from.CopyTo(to));
    EXPECT_EQ(ReadText(Path("b")), data);

    // An empty file has no bytes to stream, and the copy must still count as a success.
    FileSystemEntry zero(Path("zero").c_str(), &chain), zeroCopy(Path("zero2").c_str());
    EXPECT_TRUE(zero.CopyTo(zeroCopy));
    EXPECT_EQ(ReadText(Path("zero2")), "");
}

TEST_F(VirtualFileSystemTest, MoveRenamesWithinOneHandler)
{
    WriteText(Path("a"), "moved");
    FileSystemEntry from(Path("a").c_str()), to(Path("b").c_str());
    EXPECT_TRUE(from.Move(to));
    EXPECT_FALSE(PathExists(Path("a")));
    EXPECT_EQ(ReadText(Path("b")), "moved");

    // Moving a file onto itself leaves it.
    FileSystemEntry same(Path("b").c_str()), same2(Path("b").c_str());
    // The result is left open on purpose; what matters is that the file and its content survive.
    same.Move(same2);
    EXPECT_EQ(ReadText(Path("b")), "moved");
}

TEST_F(VirtualFileSystemTest, RecursiveDeleteOfALinkRemovesOnlyTheLink)
{
    const std::string outside = Path("outside");
    MakeDir(outside);
    WriteText(outside + "/precious", "p");
    const std::string tree = Path("tree");
    MakeDir(tree);
    MakeDir(tree + "/deep");
    WriteText(tree + "/deep/file", "f");
    // One link sits deep inside the tree and another is deleted directly. Following either would
    // empty the folder outside.
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/deep/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), Path("toplink").c_str()), 0);

    // Even with recursion asked for, a link is removed as a link and its target is not entered.
    EXPECT_TRUE(GetFileSystem().Delete(Path("toplink").c_str(), true));
    EXPECT_FALSE(PathExists(Path("toplink")));
    EXPECT_EQ(ReadText(outside + "/precious"), "p");

    EXPECT_TRUE(GetFileSystem().Delete(tree.c_str(), true));
    EXPECT_FALSE(PathExists(tree));
    EXPECT_EQ(ReadText(outside + "/precious"), "p");

    // Without recursion a folder with contents stays.
    EXPECT_FALSE(GetFileSystem().Delete(outside.c_str(), false));
    EXPECT_TRUE(PathExists(outside + "/precious"));
}

TEST_F(VirtualFileSystemTest, CreatePathMakesEveryMissingLevel)
{
    const std::string top = Path("one");
    // Not even "one" exists yet, so this single call has to make three levels.
    EXPECT_TRUE(GetFileSystem().CreatePath((top + "/two/three").c_str()));
    struct stat st;
    ASSERT_EQ(stat((top + "/two/three").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Reports success even when nothing can be made.
    WriteText(Path("file"), "");
    // "file" is a regular file, so nothing can be made below it, and the call returns true all the
    // same. A caller that needs the folder has to check for it afterwards.
    EXPECT_TRUE(GetFileSystem().CreatePath(Path("file/sub").c_str()));
    EXPECT_FALSE(PathExists(Path("file/sub")));
}

TEST_F(VirtualFileSystemTest, EntryQueriesWithoutHandlerFail)
{
    FileSystemEntry empty;
    Hash128 hash;
    EXPECT_FALSE(empty.Exists());
    EXPECT_FALSE(empty.IsDir());
    EXPECT_FALSE(empty.Delete(true));
    // Without a handler the queries answer with default values. A size of 0 looks just like an
    // empty file, so Exists is the call that tells them apart.
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(empty.LastModified(), DateTime());
    EXPECT_EQ(empty.GetAssetGUID(), OrvexGUID());
    FileAccessor accessor;
    // Closing an accessor that was never opened counts as success, while opening with an entry
    // that has no handler fails.
    EXPECT_TRUE(accessor.Close());
    EXPECT_FALSE(accessor.Open(empty, kReadPermission, kNoAutoBehavior));
}

TEST_F(VirtualFileSystemTest, DefaultMoveToTrashReportsTheDelete)
{
    // The stub does not override MoveToTrash, so the base class answers, and its result follows
    // that of Delete.
    PrefixHandler refusing("no:", false), accepting("yes:", true);
    FileSystemEntry a("no:/x", &refusing), b("yes:/x", &accepting);
    EXPECT_FALSE(a.MoveToTrash());
    EXPECT_TRUE(b.MoveToTrash());
}

TEST_F(VirtualFileSystemTest, ParentAndAbsolutePaths)
{
    // Relative paths are resolved against the current folder, so it is set first to make the
    // expected result known.
    LocalFileSystemHandler::SetCurrentDirectory(m_Root);
    EXPECT_EQ(GetFileSystem().ToAbsolute("rel/x"), m_Root + "/rel/x");
    EXPECT_EQ(GetFileSystem().ToAbsolute("/abs"), "/abs");
    EXPECT_TRUE(GetFileSystem().IsAbsoluteFilePath("/abs"));
    EXPECT_FALSE(GetFileSystem().IsAbsoluteFilePath("rel"));

    // Trailing separators do not count as a level: the parent of "a/b//" is "a", not "a/b".
    // Neither folder has been made on disk.
    FileSystemEntry entry(Path("a/b//").c_str()), parent;
    ASSERT_TRUE(entry.Parent(parent));
    EXPECT_STREQ(parent.Path(), Path("a").c_str());
}

namespace
{
// Collects the paths of all listings in the order they arrive. The flag is what the callback
// answers each time.
struct WalkRecord
{
    std::vector<std::string> listed;
    bool descend;
};

// The walker passes userData through untyped, so it has to be a WalkRecord. Returning false keeps
// the walk out of the folders just listed.
bool RecordListing(const dynamic_array<FileEntryInfo>& entries, void* userData)
{
    WalkRecord* record = static_cast<WalkRecord*>(userData);
    for (size_t i = 0; i < entries.size(); ++i)
        record->listed.push_back(entries[i].path);
    return record->descend;
}
} // namespace

TEST_F(VirtualFileSystemTest, EnumeratorDescendsOnlyWhenTheCallbackAsks)
{
    MakeDir(Path("root"));
    MakeDir(Path("root/sub"));
    WriteText(Path("root/sub/f"), "");
    FileSystemEnumerator enumerator;
    enumerator.Mount(Path("root"));
    // The handler is looked up when the folder is mounted, not when the walk starts.
    ASSERT_EQ(enumerator.MountPoints()[0].handler, GetFileSystem().LocalFileSystem());

    // With a false answer the walk ends after the first listing, and that still counts as success.
    WalkRecord shallow = {{}, false};
    EXPECT_TRUE(enumerator.Enumerate(RecordListing, &shallow, 0));
    EXPECT_EQ(shallow.listed, std::vector<std::string>{Path("root/sub")});

    WalkRecord deep = {{}, true};
    EXPECT_TRUE(enumerator.EnumerateDirectory(Path("root").c_str(), RecordListing, &deep, 0));
    // The folder arrives first and its contents in a later listing. A missing start folder, by
    // contrast, makes the call fail.
    EXPECT_EQ(deep.listed, (std::vector<std::string>{Path("root/sub"), Path("root/sub/f")}));
    EXPECT_FALSE(enumerator.EnumerateDirectory(Path("missing").c_str(), RecordListing, &deep, 0));
}

TEST_F(VirtualFileSystemTest, HandlerChainAsksLinksLastFirst)
{
    // Neither stub is mounted; they are reached only through the chain given to the entry.
    PrefixHandler early("c:"), late("c:");
    early.existing = {"c:/d"};
    early.directories = {"c:/d"};
    late.existing = {"c:/d"};
    HandlerChain chain;
    chain.PushHandler(&early);
    chain.Then(&late);
    FileSystemEntry entry("c:/d", &chain);
    EXPECT_STREQ(chain.Name(), "Chain");
    EXPECT_TRUE(entry.Exists());
    // The later link exists and says "not a folder"; the earlier one is not asked.
    EXPECT_FALSE(entry.IsDir());
    // Now the later link no longer knows the path, so the question passes on to the earlier one,
    // which does call it a folder.
    late.existing.clear();
    EXPECT_TRUE(entry.IsDir());

    // Removes the link that is passed in, here the one at the front, and not simply the last one
    // added.
    chain.PopHandler(&early);
    EXPECT_EQ(chain.Links().size(), 1u);
    // First drops the links there were and leaves the given handler as the only one.
    chain.First(&early);
    EXPECT_EQ(chain.Links(), std::vector<FileSystemHandler*>{&early});
    dynamic_array<FileEntryInfo> listing;
    // The one remaining link cannot list, so the chain as a whole fails too.
    EXPECT_FALSE(chain.Enumerate("c:/d", &listing, false, nullptr, 0));
}

TEST_F(VirtualFileSystemTest, DefaultInterfaceAnswers)
{
    // The stub overrides none of the functions asked for below, so these are the base class's
    // answers: a handler that does not support a feature reports failure, zero or null.
    PrefixHandler handler("p:");
    FileSystemEntry entry("p:/x", &handler);
    Hash128 hash;
    FileSystemEntry target;
    EXPECT_FALSE(entry.isHidden());
    EXPECT_FALSE(entry.IsSymLink());
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(entry.SetFlags(1, 1));
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_FALSE(entry.Target(target));
    EXPECT_FALSE(entry.Lock(kFileLockExclusive));
    EXPECT_FALSE(entry.Touch());
    EXPECT_FALSE(entry.MakeLocal(false));
    EXPECT_FALSE(entry.HasFastHash(hash));
    EXPECT_EQ(handler.Position(entry), 0u);
    EXPECT_FALSE(handler.SetLength(entry, 1));
    // The default name is a null pointer and not an empty string, so it must be checked before
    // use.
    EXPECT_EQ(handler.Filename(entry), nullptr);
    EXPECT_EQ(GetFileSystem().GetErrorMessage(5), "");
}

TEST_F(VirtualFileSystemTest, MemoryFileSystemMountsOnDemandAndUnmountsWhenEmptied)
{
    FileSystem& fs = GetFileSystem();
    EXPECT_EQ(fs.GetHandlerForPath("mem:/x"), fs.LocalFileSystem());

    fs.MountMemoryFileSystem();
    fs.MountMemoryFileSystem(); // once only
    // The handler is kept for comparison: at the end of the test, mounting again has to bring back
    // this same object.
    FileSystemHandler* memory = fs.GetHandlerForPath("mem:/x");
    ASSERT_STREQ(memory->Name(), "Memory");
    // Chosen by its root as a prefix, also when written with backslashes.
    EXPECT_EQ(FileSystemEntry("mem:\\y").handler, memory);
    // The root stands in the middle of this path, so it belongs to the local file system.
    EXPECT_EQ(fs.GetHandlerForPath((m_Root + "/mem:/x").c_str()), fs.LocalFileSystem());

    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/A.txt", kWritePermission, kNoAutoBehavior));
    UInt64 written = 0;
    EXPECT_TRUE(writer.Write(3, "abc", &written));
    // Closed before the listing and the delete, so that neither one works on a file that is still
    // held open.
    EXPECT_TRUE(writer.Close());

    dynamic_array<FileEntryInfo> entries;
    EXPECT_TRUE(fs.Enumerate("mem:/", &entries, false, 0));
    ASSERT_EQ(entries.size(), 1u);
    // Written as "A.txt" but listed in lower case.
    EXPECT_STREQ(entries[0].path, "mem:/a.txt");

    // Deleting the only file also unmounts the memory file system, so the next lookup goes to the
    // local handler again.
    EXPECT_TRUE(fs.Delete("mem:/a.txt", false));
    EXPECT_EQ(fs.GetHandlerForPath("mem:/x"), fs.LocalFileSystem());
    fs.MountMemoryFileSystem();
    EXPECT_EQ(fs.GetHandlerForPath("mem:/x"), memory);
}
