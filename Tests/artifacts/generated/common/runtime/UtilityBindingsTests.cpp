/*
 * Exercises the script calls for downloads, asset bundles, resources, gradients, hashes, command
 * buffers and logging through the managed class UtilitySamples. A sample usually does several
 * things and returns one line of text, in which an exception appears as its type and quoted
 * message, so refusals are checked by the same comparison as results. Messages are checked
 * separately, from a ConsoleRecording made before the sample runs or from the fixture's shared
 * lists, which a test clears first. Downloads use a server on the local machine or a temporary
 * file and need no outside network. Tests that create native objects by hand remove them again at
 * their end.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Common/LoopbackServer.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
// Serves 1000 bytes 0, 1, ... 231 (i % 233) at every path and appends each request's headers to the
// file named by its argument.
const char kServer[] = R"PY(
import http.server, sys
log = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, 'a') as f:
            f.write(str(self.headers))
        body = bytes(i % 233 for i in range(1000))
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

class UtilityBindingsTest : public ScriptComponentTest
{
  protected:
    // Bundles are engine objects here.
    void RecordExtraClasses() override
    {
        // The registration hook is a global, so the old one is saved before it is replaced and is
        // put back in TearDown. Otherwise later fixtures would register bundles too.
        ScriptComponentTest::RecordExtraClasses();
        m_RegisterBundle = g_RegisterClassAssetBundle;
        g_RegisterClassAssetBundle = RegisterClass_AssetBundleCallbacks;
    }
    void TearDown() override
    {
        // The hook is restored only after the base teardown, which still runs with the bundle
        // class registered.
        ScriptComponentTest::TearDown();
        g_RegisterClassAssetBundle = m_RegisterBundle;
    }
    void (*m_RegisterBundle)() = nullptr;

    static std::string Sample(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("UtilitySamples", method, arguments);
    }
    // Looks for a whole message, not a part of one. The recording has to be created before the
    // sample that logs.
    static bool Logged(const ConsoleRecording& console, const std::string& text)
    {
        const std::vector<std::string> texts = console.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(UtilityBindingsTest, ADownloadReadsTheServedBytesWithTheVersionHeaderAndDisposesOnce)
{
    // mkstemp writes the final name into this array, so it cannot be a pointer to a literal. Only
    // the name is needed, since the server opens the file itself, and the descriptor is closed at
    // once.
    char log[] = "/tmp/orvex-www-headers-XXXXXX";
    const int fd = mkstemp(log);
    ASSERT_GE(fd, 0);
    close(fd);
    LoopbackServer server;
    // The server binds port 0, lets the system pick a free port and prints it, so runs in parallel
    // do not collide.
    server.Start(kServer, {log});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/data";
    MonoString* address = MonoStringNew(url);
    // The first byte is 0 and the last is 999 % 233 = 67, so a body that is cut short or shifted
    // would show.
    EXPECT_EQ("bytes 1000 0 67 done True size 1000 error null field 0", Sample("Download", {address}));
    server.Stop();
    // The handler writes the headers to the file before it sends its answer, so a finished
    // download means that the log is complete.
    std::ifstream in(log);
    std::stringstream seen;
    seen << in.rdbuf();
    unlink(log);
    // The stream is added to each failure message, so the headers that were really sent can be
    // seen.
    EXPECT_NE(std::string::npos, seen.str().find("X-Orvex-Version: 5.0.0b18")) << seen.str();
    // A later pair of the same name replaces the earlier; a trailing name is dropped.
    EXPECT_NE(std::string::npos, seen.str().find("X-Test: b")) << seen.str();
    EXPECT_EQ(std::string::npos, seen.str().find("X-Test: a"));
    EXPECT_EQ(std::string::npos, seen.str().find("X-Trailing"));
}

TEST_F(UtilityBindingsTest, ASynchronousFileDownloadReadsTheWholeFile)
{
    char path[] = "/tmp/orvex-www-file-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string body(1000, 'x');
    ASSERT_EQ((ssize_t)body.size(), write(fd, body.data(), body.size()));
    close(fd);
    // The path starts with a slash, so the address gets three slashes in a row, that is, a file
    // URL with an empty host.
    const std::string text = Sample("Text", {MonoStringNew(std::string("file://") + path)});
    // The file is removed before the comparison, which works because the sample has already
    // returned the whole text.
    unlink(path);
    EXPECT_EQ(body, text);
}

// The managed records the bindings copy element by element, at their 64-bit sizes.
TEST_F(UtilityBindingsTest, ManagedRecordsHaveTheSizesTheBindingsCopy)
{
    // The arrays are copied element by element, so a size that differs between the two sides would
    // misplace each element after the first. For example, a colour key is four floats and a time,
    // 5 x 4 = 20 bytes, and the harmonics are 27 floats, 108 bytes.
    LoadedMonoManager();
    struct Case
    {
        const char* nameSpace;
        const char* name;
        int size;
    } const cases[] = {{"OrvexEngine", "CacheIndex", 16},
                       {"OrvexEngine", "GradientColorKey", 20},
                       {"OrvexEngine", "GradientAlphaKey", 8},
                       {"OrvexEngine", "Hash128", 16},
                       {"OrvexEngine.Rendering", "SphericalHarmonicsL2", 108},
                       {"OrvexEngine.Rendering", "RenderTargetIdentifier", 12}};
    for (const Case& c : cases)
    {
        MonoClass* klass = GetBuiltinScriptingClass(c.name, c.nameSpace, false);
        ASSERT_NE(nullptr, klass) << c.name;
        // This is the size of the bare value without the object header. The null argument says
        // that the alignment is not wanted.
        EXPECT_EQ(c.size, mono_class_value_size(klass, nullptr)) << c.name;
    }
}

TEST_F(UtilityBindingsTest, DisposedRequestsRaiseTheirOwnMessageAndCachedDataIsOnlyABundle)
{
    const std::string disposed = "System.NullReferenceException \"WWW class has already been disposed.\"";
    EXPECT_EQ("bytes: " + disposed + "\nisDone: " + disposed + "\nurl: " + disposed + "\ntexture: " + disposed +
                  "\nLoadImageIntoTexture: " + disposed + "\n",
              Sample("DisposedTable"));
    ConsoleRecording console;
    // A cached download answers with null and a logged message, where a disposed one raises.
    EXPECT_EQ("bytes null texture null", Sample("CachedBytes"));
    EXPECT_TRUE(Logged(console, "WWWCached data can only be accessed using the assetBundle property!"));
}

TEST_F(UtilityBindingsTest, HashesParseDigitPairsAndPrintInMemoryOrder)
{
    // Each pair of digits is one byte, and a short string is filled up with zeros to 16 bytes, or
    // 32 digits. As the bytes print in memory order, a first word of 0x04030201 reads 01020304 on
    // a little-endian machine.
    EXPECT_EQ("01234567890000000000000000000000 abcdef00000000000000000000000000 "
              "010203040000000000000000000000ff",
              Sample("Hashes"));
}

TEST_F(UtilityBindingsTest, BundlesFoldOnlyAsciiCapitalsAndRequestsKeepTheScriptsName)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(ProduceNew(AssetBundle::GetClassIDStatic()));
    ASSERT_NE(nullptr, bundle);
    // The container's names are in lower case, and Textures/Rock is found because the lookup folds
    // the script's capitals.
    bundle->m_Container.insert({"textures/rock", AssetBundle::AssetInfo()});
    // The literal is split after the escape because c is itself a hex digit and would be read as
    // part of it. The bytes c3 b6 are a small o with two dots in UTF-8. Its capital, c3 96, is not
    // folded, so that lookup finds nothing.
    bundle->m_Container.insert({"textures/r\xc3\xb6" "ck", AssetBundle::AssetInfo()});
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(bundle);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ("Textures/Rock True TEXTURES/R\xc3\x96" "CK False textures/r\xc3\xb6" "ck True load True names "
              "textures/rock,textures/r\xc3\xb6" "ck request True True Texture",
              Sample("Bundles", {wrapper}));
    EXPECT_EQ("memory True immediate True file True load null contains System.NullReferenceException \"\" "
              "request System.NullReferenceException \"GetRef\"",
              Sample("NullBundles"));
    DestroySingleObject(bundle);
}

TEST_F(UtilityBindingsTest, FormatRangesProfilerAndDevelopmentCalls)
{
    ConsoleRecording console;
    const std::string rt = "System.ArgumentException \"Failed SupportsRenderTextureFormat; format is not a valid "
                           "RenderTextureFormat\"";
    const std::string tex =
        "System.ArgumentException \"Failed SupportsTextureFormat; format is not a valid TextureFormat\"";
    // Each range is tried at its first and last valid number and at the neighbours just outside: 0
    // to 21 for render textures and 1 to 59 for textures.
    EXPECT_EQ("rt -1: " + rt + "\nrt 0: ok\nrt 21: ok\nrt 22: " + rt + "\ntex 0: " + tex +
                  "\ntex 1: ok\ntex 59: ok\ntex 60: " + tex +
                  "\ndeviceType: Desktop\n"
                  "capture: OrvexEngine.OrvexException \"This method only works with internal development "
                  "builds.\"\n"
                  "profiler: False False True 0\n"
                  "load null type: System.NullReferenceException \"(null)\"\n",
              Sample("Formats"));
    EXPECT_TRUE(Logged(console, "Profiler is not supported in this build"));
}

TEST_F(UtilityBindingsTest, ResourcesLoadByPathTypeAndComponentAndLoadAllTakesSubfolders)
{
    ResourceManager* resources = static_cast<ResourceManager*>(ProduceNew(ResourceManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    Orvex::GameObject& a = CreateGameObject("a", "Transform", nullptr);
    Orvex::GameObject& b = CreateGameObject("b", "Transform", nullptr);
    Orvex::GameObject& outside = CreateGameObject("outside", "Transform", nullptr);
    ResourceManager::Container& container = resources->GetContainer();
    container.insert({"sample/a", PPtr<Object>(a.GetInstanceID())});
    container.insert({"sample/sub/b", PPtr<Object>(b.GetInstanceID())});
    // An entry whose object is gone and cannot be loaded is left out.
    container.insert({"sample/gone", PPtr<Object>(987654320)});
    // The name begins with the same letters as the folder sample but is not inside it, so loading
    // all of sample must compare whole folder names.
    container.insert({"samples/outside", PPtr<Object>(outside.GetInstanceID())});

    const auto load = [](const char* path, const char* type)
    { return Sample("Load", {MonoStringNew(path), MonoStringNew(type)}); };
    const auto loadAll = [](const char* path, const char* type)
    { return Sample("LoadAll", {MonoStringNew(path), MonoStringNew(type)}); };
    EXPECT_EQ("GameObject a", load("Sample/A", "OrvexEngine.GameObject"));
    // The entry is a game object, so asking for a component type returns that component of it. A
    // type it does not have gives null, as the camera below shows.
    EXPECT_EQ("Transform a", load("sample/a", "OrvexEngine.Transform"));
    EXPECT_EQ("null", load("sample/a", "OrvexEngine.Camera"));
    EXPECT_EQ("null", load("sample/gone", "OrvexEngine.Object"));
    EXPECT_EQ("2 a b", loadAll("SAMPLE", "OrvexEngine.GameObject"));
    EXPECT_EQ("2 a b", loadAll("sample", "OrvexEngine.Transform"));
    EXPECT_EQ("0", loadAll("sample", "OrvexEngine.Camera"));

    // The manager leaves the context before it is destroyed, so that the slot never points at a
    // dead object.
    SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
    DestroyObjectHighLevel(&a);
    DestroyObjectHighLevel(&b);
    DestroyObjectHighLevel(&outside);
    DestroySingleObject(resources);
}

TEST_F(UtilityBindingsTest, GradientKeysConvertBeforeTheGradientIsLookedAt)
{
    // Nine keys are one more than the limit of eight. After the refusals the two keys set before
    // are still there. The alpha 0.50196 is 128 / 255, and 32768 is 0.5 x 65535 rounded up.
    ConsoleRecording console;
    // One red key at 0.5 reads as two; the colour keys' alpha reads 255.
    EXPECT_EQ("2 (1, 0, 0, 255)@0 (1, 0, 0, 255)@1\n"
              "after refusals 2 (1, 0, 0, 255)@0\n"
              "alpha 0.50196@32768\n"
              "clamped True True\n"
              "cleaned 0 refused on gone none read on gone System.NullReferenceException \"GetRef\"\n",
              Sample("Gradients"));
    EXPECT_TRUE(Logged(console, "Max number of color keys is 8 (given 9)"));
    EXPECT_TRUE(Logged(console, "SetKeys: Invalid input AlphaKey array"));
    EXPECT_TRUE(Logged(console, "SetKeys: Invalid input ColorKey array"));
}

TEST_F(UtilityBindingsTest, HarmonicsClearAndAddAmbientToTheFirstCoefficientOfEachChannel)
{
    // The 27 coefficients are stored channel after channel, nine each, so the first of each
    // channel is at 0, 9 and 18.
    EXPECT_EQ("0=0.2 9=0.4 18=0.6", Sample("Harmonics"));
}

TEST_F(UtilityBindingsTest, CommandBuffersRecordRefuseBadTargetCountsAndReleaseOnce)
{
    ConsoleRecording console;
    EXPECT_EQ("Unnamed command buffer 0 12 refused True cleared Glow 0 released 0 on released "
              "System.NullReferenceException \"GetRef\"",
              Sample("CommandBuffers"));
    const std::vector<std::string> texts = console.Texts();
    // The message does not say which count was bad, so only the number of equal entries shows that
    // each of the refused calls logged.
    EXPECT_EQ(3, std::count(texts.begin(), texts.end(), std::string("Invalid color buffer count for SetRenderTarget")));
}

// Without a device the replay has nothing to draw on and does nothing; a released buffer is refused;
// blits without a material log and draw nothing.
TEST_F(UtilityBindingsTest, ExecutingACommandBufferRefusesAReleasedBufferAndBlitsTheirMissingMaterial)
{
    int nameID = 7;
    // The list is shared by the fixture's tests and is compared as a whole below, so it must start
    // empty. The comparison also fixes the order of the two messages.
    s_Errors.clear();
    EXPECT_EQ("System.NullReferenceException \"GetRef\"\nblit\ntaps",
              CallStaticForString("UtilitySamples", "ExecuteCommandBuffer", {&nameID}));
    EXPECT_EQ((std::vector<std::string>{"Graphics.Blit: material is null", "Graphics.BlitMultiTap: material is null"}),
              s_Errors);
}

// A camera's reference outlives the script's: releasing twice drops only the script's one.
TEST_F(UtilityBindingsTest, ReleasingACommandBufferTwiceDropsOneReference)
{
    MonoObject* managed = CallStatic("UtilitySamples", "NewCommandBuffer");
    ASSERT_NE(nullptr, managed);
    RenderingCommandBuffer* buffer = GetNativeWrapperPointer<RenderingCommandBuffer>(managed);
    ASSERT_NE(nullptr, buffer);
    // Stands for the camera's reference and raises the count from 1 to 2. The first release brings
    // it back to 1 and clears the managed pointer, so the second finds nothing to drop. It also
    // keeps buffer valid for the checks that follow.
    buffer->Retain();
    CallStatic("UtilitySamples", "ReleaseTwice", {managed});
    EXPECT_EQ(1, buffer->GetRefCount());
    EXPECT_EQ(nullptr, GetNativeWrapperPointer<RenderingCommandBuffer>(managed));
    // Gives back the reference taken above, the last one left.
    buffer->Release();
}

TEST_F(UtilityBindingsTest, LogWriterAddsNoLineEndAndThereIsNoEventQueue)
{
    // Emptied first, because the whole list is compared: one entry equal to the text proves both
    // that nothing was appended and that nothing else was written.
    s_Console.clear();
    EXPECT_EQ("0", Sample("Log", {MonoStringNew("partial")}));
    EXPECT_EQ(std::vector<std::string>{"partial"}, s_Console);
}
} // namespace
