/*
 * Runs WWWCached against a small local web server and the bundle cache on disk. A test puts a
 * bundle into the served folder or plants an entry straight in the cache, makes a request and
 * takes its bundle. It then looks at the bundle manager, the cache folders, the console and the
 * server's request counts, which tell a download from a cache hit. Loaded bundles live in a shared
 * manager, so tests unload what they have loaded.
 */
#include "Runtime/Misc/WWWCached.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Misc/AssetBundleManager.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Common/LoopbackServer.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"
#include "Tests/Runtime/Misc/CachingTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace
{
// Serves the files of argv[1] under "/f/<name>" and counts the requests of each; "/hits/<name>"
// answers the count.
const char kCachedServer[] = R"(
import http.server, os, sys
folder = sys.argv[1]
hits = {}
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def reply(self, code, body):
        self.send_response(code)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        name = self.path.split('/')[-1]
        if self.path.startswith('/hits/'):
            self.reply(200, str(hits.get(name, 0)).encode())
            return
        hits[name] = hits.get(name, 0) + 1
        path = os.path.join(folder, name)
        if os.path.exists(path):
            self.reply(200, open(path, 'rb').read())
        else:
            self.reply(404, b'missing')
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// Requests made through Request() are collected in m_Requests and released at teardown, so their
// errors and results can be examined until the test ends.
class WWWCachedTest : public CachingTestFixture
{
  protected:
    void SetUp() override
    {
        // The base goes first because it provides m_Folder, in which the served folder is created.
        CachingTestFixture::SetUp();
        m_Served = AppendPathName(m_Folder, "served");
        ASSERT_TRUE(CreateDirectory(m_Served));
        // The script gets the folder as its first argument. It binds port 0, so the system picks a
        // free port, and prints the number, which the URLs below take from GetPort().
        m_Server.Start(kCachedServer, {m_Served});
        // The cache has read its (empty) index, so downloads are written into it.
        GetCachingManager().GetCurrentCache()->WaitForIndex();
    }
    void TearDown() override
    {
        // The requests go first, while the server and the cache they may still use exist.
        for (WWW* www : m_Requests)
            www->Release();
        m_Server.Stop();
        CachingTestFixture::TearDown();
    }
    std::string URL(const std::string& name) const
    {
        return Format("http://127.0.0.1:%d/f/%s", m_Server.GetPort(), name.c_str());
    }
    // Serves a container holding one bundle file named fileName with the bundle bundleName;
    // returns the CRC of the file's bytes.
    UInt32 Serve(const std::string& name, const std::string& bundleName,
                 const std::string& fileName = "CAB-test")
    {
        // The bundle name and the file name are independent. With the default "CAB-test",
        // differently named bundles share one file name, which the name clash test relies on.
        const std::string bytes = BundleFileBytes(bundleName);
        const std::vector<UInt8> container = WriteWebContainer({{fileName, bytes}});
        EXPECT_TRUE(
            WriteBytesToFile(container.data(), (int)container.size(), AppendPathName(m_Served, name)));
        // The container's own bytes are left out, because the CRC has to match the unpacked file,
        // the form in which a cache entry stores it.
        return CRCDone(CRCFeed(CRCBegin(), (const UInt8*)bytes.data(), bytes.size()));
    }
    // Uses a plain WWW, as the answer is text and not a bundle. The server handles "/hits/" before
    // it counts, so asking leaves the counts alone. A file fetched once answers "1", which is
    // returned as 1; a name not yet asked for gives 0.
    int Hits(const std::string& name)
    {
        WWW* www =
            WWW::Create(Format("http://127.0.0.1:%d/hits/%s", m_Server.GetPort(), name.c_str()).c_str(),
                        nullptr, -1, WWW::Headers(), true, false, Hash128(), 0);
        www->BlockUntilDone();
        // The body comes as a pointer and a size, so it is copied into a terminated string before
        // atoi reads it.
        const int hits = atoi(std::string((const char*)www->GetData(), www->GetSize()).c_str());
        www->Release();
        return hits;
    }
    WWWCached* Request(const std::string& name, UInt32 crc = 0)
    {
        WWWCached* www = new WWWCached(URL(name).c_str(), Hash128(), crc);
        m_Requests.push_back(www);
        return www;
    }
    static bool ConsoleHas(const std::string& text)
    {
        return std::any_of(s_Console.begin(), s_Console.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // As a player started anew: nothing loaded, the manager made again.
    void Restart()
    {
        // Pending operations end first, so that none is still loading a bundle while everything is
        // unloaded. After the release, the next GetCachingManager() call makes a new manager,
        // which has to read its index from disk before requests can use it.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        UnloadAll();
        ReleaseCachingManager();
        GetCachingManager().GetCurrentCache()->WaitForIndex();
    }

    LoopbackServer m_Server;
    std::string m_Served;
    std::vector<WWW*> m_Requests;
};

TEST_F(WWWCachedTest, ADownloadIsCachedOnceAndServedFromTheCacheAfterwards)
{
    Serve("one.orvex3d", "one");
    WWWCached* www = Request("one.orvex3d");
    // Nothing waits for the request beforehand, so GetAssetBundle() itself has to see the
    // download, the caching and the load through to the end.
    AssetBundle* bundle = www->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    // The utility's extraction from a request hands out the same bundle.
    EXPECT_EQ(bundle, ExtractAssetBundle(*www));
    EXPECT_EQ(nullptr, www->GetError());
    EXPECT_EQ(1.0f, www->GetProgress());
    EXPECT_EQ(0.0, www->GetETA());
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("one"));
    EXPECT_TRUE(ConsoleHas("starting www download: " + URL("one.orvex3d")));
    // Even the first request loads from the cache: the download is written there and then read
    // back, hence both messages.
    EXPECT_TRUE(ConsoleHas("loading from cache: " + URL("one.orvex3d")));
    EXPECT_TRUE(ConsoleHas(URL("one.orvex3d") + " cached to "));

    const std::string entry = GetCachingManager().GetEntryFolder(URL("one.orvex3d"), Hash128());
    const std::vector<std::string> lines =
        FindSeparatedPathComponents(ReadText(AppendPathName(entry, "__info")).c_str(),
                                    ReadText(AppendPathName(entry, "__info")).size(), '\n');
    // The count is asserted before the lines are indexed. The time stamp may differ by up to 5, as
    // some time passes between writing the entry and this check.
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("-1", lines[0]);
    EXPECT_NEAR((double)CachingManager::GenerateTimeStamp(), atof(lines[1].c_str()), 5.0);
    EXPECT_EQ("1", lines[2]);
    EXPECT_EQ("CAB-test", lines[3]);
    // The lock file exists while the bundle is loaded; after the unload further down it must be
    // gone.
    EXPECT_TRUE(IsFileCreated(AppendPathName(entry, "__lock")));
    // This is the one entry in the cache, so the space in use equals the size of its folder.
    EXPECT_EQ(GetFolderSizeRecursive(entry), GetCachingManager().GetCachingDiskSpaceUsed());
    // Nothing is left in the temporary folders.
    std::set<std::string> temporary;
    GetFolderContentsAtPath(AppendPathName(Root(), "Temp"), temporary);
    EXPECT_TRUE(temporary.empty());

    // Errors from earlier steps are dropped, so the message found below must come from these two
    // calls.
    s_Errors.clear();
    EXPECT_EQ(nullptr, www->GetData());
    EXPECT_EQ(0, www->GetSize());
    EXPECT_TRUE(LoggedErrorContaining("WWWCached data can only be accessed using the assetBundle property!"));

    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(IsFileCreated(AppendPathName(entry, "__lock")));
    EXPECT_EQ(1, Hits("one.orvex3d"));

    // Memory is emptied but the disk is not, so the next request has to find the entry through the
    // freshly read index. The console is cleared too, because it still holds the first download's
    // message.
    Restart();
    s_Console.clear();
    WWWCached* again = Request("one.orvex3d");
    AssetBundle* cached = again->GetAssetBundle();
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(1.0f, again->GetProgress());
    EXPECT_FALSE(ConsoleHas("starting www download"));
    // The count is still the 1 of the first request, so the bundle came from disk without asking
    // the server for the file again.
    EXPECT_EQ(1, Hits("one.orvex3d"));
    UnloadAssetBundle(*cached, true);
}

TEST_F(WWWCachedTest, AWrongCrcDeletesTheEntryAndDownloadsAgain)
{
    const UInt32 crc = Serve("crc.orvex3d", "fresh");
    // An entry of the same URL whose bytes are not the ones the CRC names.
    const std::string entry = GetCachingManager().GetEntryFolder(URL("crc.orvex3d"), Hash128());
    WriteEntry(entry, CachingManager::GenerateTimeStamp(), {{"CAB-test", BundleFileBytes("stale")}});

    // The CRC is that of "fresh" while the cached file holds "stale". The request has to reject
    // and delete the entry, fetch the file once and store it anew, which the hit count of 1 and
    // IsCached() confirm.
    WWWCached* www = Request("crc.orvex3d", crc);
    AssetBundle* bundle = www->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("fresh"));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("stale"));
    EXPECT_EQ(1, Hits("crc.orvex3d"));
    EXPECT_TRUE(GetCachingManager().IsCached(URL("crc.orvex3d"), Hash128()));
    UnloadAssetBundle(*bundle, true);
}

TEST_F(WWWCachedTest, AnIncompatibleCachedBundleIsUnloadedAndNotHandedOut)
{
    const std::string entry = GetCachingManager().GetEntryFolder(URL("old.orvex3d"), Hash128());
    // The load refuses a bundle built with this 0 as incompatible. The entry itself is complete
    // and recent, so compatibility is what decides here.
    WriteEntry(entry, CachingManager::GenerateTimeStamp(), {{"CAB-test", BundleFileBytes("old", 0)}});
    WWWCached* www = Request("old.orvex3d");
    EXPECT_EQ(nullptr, www->GetAssetBundle());
    ASSERT_NE(nullptr, www->GetError());
    EXPECT_NE(std::string::npos, std::string(www->GetError()).find("is not compatible"));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("old"));
    EXPECT_FALSE(IsFileCreated(AppendPathName(entry, "__lock")));
    // Unlike a wrong CRC, an incompatible bundle does not lead to a download: the request ends
    // with the error and the server is not asked.
    EXPECT_EQ(0, Hits("old.orvex3d"));
}

TEST_F(WWWCachedTest, AFullCacheKeepsTheDownloadInMemory)
{
    Serve("full.orvex3d", "full");
    // A limit of 10 is too small for even this one entry, so the download cannot be stored and the
    // bundle has to be loaded from memory.
    GetCachingManager().SetMaximumDiskSpaceAvailable(10);
    WWWCached* www = Request("full.orvex3d");
    AssetBundle* bundle = www->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(nullptr, www->GetError());
    ASSERT_NE(nullptr, www->GetDownload());
    EXPECT_FALSE(www->GetDownload()->IsCached());
    EXPECT_FALSE(GetCachingManager().IsCached(URL("full.orvex3d"), Hash128()));
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("full"));
    EXPECT_EQ(1, Hits("full.orvex3d"));
    UnloadAssetBundle(*bundle, true);
}

TEST_F(WWWCachedTest, ANameClashEndsTheRequestWithTheLoadsText)
{
    Serve("first.orvex3d", "first");
    Serve("second.orvex3d", "second"); // the same file name as the first
    WWWCached* first = Request("first.orvex3d");
    AssetBundle* bundle = first->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);

    // The first bundle is still loaded at this point, and its "CAB-test" is what the second one
    // collides with. Unloading it earlier would let this request succeed.
    WWWCached* second = Request("second.orvex3d");
    EXPECT_EQ(nullptr, second->GetAssetBundle());
    ASSERT_NE(nullptr, second->GetError());
    EXPECT_STREQ("Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                 "AssetBundle.",
                 second->GetError());
    // The failed load must leave the bundle that owns the name in place.
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("first"));
    UnloadAssetBundle(*bundle, true);
}

TEST_F(WWWCachedTest, ResponsesThatAreNoBundleEndWithTheirError)
{
    WWWCached* missing = Request("missing.orvex3d");
    EXPECT_EQ(nullptr, missing->GetAssetBundle());
    ASSERT_NE(nullptr, missing->GetError());
    // A find() result of 0 means that the error begins with the status; whatever follows it is
    // left open.
    EXPECT_EQ(0u, std::string(missing->GetError()).find("404 Not Found"));
    EXPECT_FALSE(missing->HasDownloadedOrMayBlock());

    // Cancelling a request served from the cache unloads the bundle it loaded.
    Serve("cancel.orvex3d", "cancel");
    // This request fills the cache and loads the bundle. Unloading it straight away frees the file
    // name, so the second request can load the same bundle from disk.
    Request("cancel.orvex3d")->GetAssetBundle();
    UnloadAssetBundle(*GetAssetBundleManager().FindAssetBundle("cancel"), true);
    WWWCached* cancelled = Request("cancel.orvex3d");
    // The request is cancelled before its bundle has been asked for. It must count as done, and a
    // later GetAssetBundle() must give null instead of loading again.
    cancelled->Cancel();
    EXPECT_TRUE(cancelled->IsDone());
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("cancel"));
    EXPECT_EQ(nullptr, cancelled->GetAssetBundle());
}
} // namespace
