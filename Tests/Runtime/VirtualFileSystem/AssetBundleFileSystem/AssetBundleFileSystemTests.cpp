/*
 * Exercises the redirecting file system that serves "archive:/" paths from disk files and from
 * added archives. Each test takes the shared instance, adds paths or archives, and reads back
 * through the global file system as ordinary callers do. The recurring rule is that the handler
 * stays mounted exactly as long as a path or an archive remains. The instance is shared state, so
 * it is destroyed after each test.
 */
#include "Runtime/VirtualFileSystem/AssetBundleFileSystem/AssetBundleFileSystem.h"

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestFixture.h"

namespace
{
class AssetBundleFileSystemTest : public ArchiveTest
{
  protected:
    void TearDown() override
    {
        // Comes before the base tear-down, which shuts down the file system that the instance may
        // still be mounted in.
        ArchiveRedirectFileSystemStaticDestroy();
        ArchiveTest::TearDown();
    }

    static std::string ReadThroughFileSystem(const char* path)
    {
        return ReadWholeFile(FileSystemEntry(path));
    }

    // Asks which handler would serve an archive path. The probed file need not exist, so this
    // tests mounting alone.
    static bool HandlerMounted(FileSystemHandler* handler)
    {
        return GetFileSystem().GetHandlerForPath("archive:/anything") == handler;
    }
};

TEST_F(AssetBundleFileSystemTest, RedirectsReadDiskFilesAndMountOnlyWhileNeeded)
{
    AssetBundleFileSystem* redirect = GetAssetBundleFileSystem();
    ASSERT_EQ(redirect, GetAssetBundleFileSystem());
    EXPECT_FALSE(HandlerMounted(redirect));
    WriteText(Path("extracted"), "unpacked bytes");

    redirect->AddPath("archive:/CAB-1/data", Path("extracted"));
    EXPECT_TRUE(HandlerMounted(redirect));
    EXPECT_EQ(ReadThroughFileSystem("archive:/CAB-1/data"), "unpacked bytes");
    // A target may itself be redirected.
    redirect->AddPath("archive:/alias", "archive:/CAB-1/data");
    EXPECT_EQ(ReadThroughFileSystem("archive:/alias"), "unpacked bytes");
    redirect->RemovePath("archive:/alias");

    // Code 0 means no compression, so this archive needs no run-length codec installed.
    ASSERT_TRUE(WriteArchive(Path("bundle"), {{"CAB-2/asset", "archived bytes"}}, false, false, 0));
    ASSERT_TRUE(redirect->AddArchive(Path("bundle")));
    EXPECT_EQ(ReadThroughFileSystem("archive:/CAB-2/asset"), "archived bytes");

    redirect->RemovePath("archive:/CAB-1/data");
    // The handler is still mounted but neither a redirect nor the archive has this path, so the
    // open fails.
    EXPECT_EQ(ReadThroughFileSystem("archive:/CAB-1/data"), "<closed>");
    EXPECT_TRUE(HandlerMounted(redirect)); // the archive still needs it
    redirect->RemoveArchive(Path("bundle"));
    EXPECT_FALSE(HandlerMounted(redirect));
    EXPECT_FALSE(redirect->IsMounted());
    EXPECT_EQ(redirect->GetArchiveFileSystem(), nullptr);
}

TEST_F(AssetBundleFileSystemTest, StoragesAddedByTheirOwnerAndFailedMounts)
{
    AssetBundleFileSystem* redirect = GetAssetBundleFileSystem();
    // A failed add must leave nothing behind: no mount and no inner archive file system.
    EXPECT_FALSE(redirect->AddArchive(Path("missing")));
    EXPECT_FALSE(redirect->IsMounted());
    EXPECT_EQ(redirect->GetArchiveFileSystem(), nullptr);

    ASSERT_TRUE(WriteArchive(Path("bundle"), {{"a", "A"}}, true, false, 0));
    ArchiveFileSystemStorage* storage = OpenStorage(Path("bundle"));
    ASSERT_NE(storage, nullptr);
    ASSERT_TRUE(redirect->AddArchive(storage));
    // The target does not exist on disk, yet the redirect still counts as a reason to stay
    // mounted.
    redirect->AddPath("archive:/b", Path("nowhere"));
    EXPECT_EQ(ReadThroughFileSystem("archive:/a"), "A");
    redirect->RemoveArchive(storage);
    EXPECT_TRUE(redirect->IsMounted()); // the redirect remains
    redirect->RemovePath("archive:/b");
    EXPECT_FALSE(redirect->IsMounted());
    // The test opened this storage and gives up its own reference only after the redirect has let
    // go of it.
    storage->Release();
}

TEST_F(AssetBundleFileSystemTest, PathsAndCycles)
{
    AssetBundleFileSystem* redirect = GetAssetBundleFileSystem();
    EXPECT_TRUE(redirect->CanHandle("archive:/x"));
    // The slash belongs to the prefix, so "archive:" alone is not enough.
    EXPECT_FALSE(redirect->CanHandle("archive:x"));
    EXPECT_EQ(redirect->ToAbsolute("x/y"), "archive:/x/y");
    EXPECT_EQ(redirect->ToAbsolute("archive:/x"), "archive:/x");
    EXPECT_EQ(std::string(redirect->Name()), "ArchiveRedirect");

    // A cycle ends with an entry nothing serves.
    redirect->AddPath("archive:/ping", "archive:/pong");
    // Following ping leads to pong and back to ping, so resolving it must stop by itself for the
    // next line to be reached.
    redirect->AddPath("archive:/pong", "archive:/ping");
    FileSystemEntry entry("archive:/ping");
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_EQ(ReadThroughFileSystem("archive:/ping"), "<closed>");
}
} // namespace
