/*
 * Checks how native plug-ins are found, opened, registered and unloaded, and which engine events
 * reach them. The fixture lays out a bundle on disk with real shared libraries.
 * FindAndLoadOrvexPlugin turns a script's name into a path, opens the library and registers it,
 * after which device, render and audio calls go through the registry. A fake device says whether
 * graphics exist, and what a plug-in received is read back through its own exported test
 * functions. Registry, path map, device and application path are process-wide, so SetUp installs
 * them and TearDown undoes them.
 */
#include "Runtime/Misc/Plugins.h"

#include "Runtime/Utilities/Word.h"

#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class FakeDevice : public PluginsGfxDevice
{
  public:
    // Tests switch this on partway through to play the moment at which the device is created.
    bool exists = false;
    std::vector<std::string> calls; // "before" and "after" in order
    bool IsGfxDevice() override { return exists; }
    void* GetNativeGfxDevice() override { return nullptr; }
    // The plug-in records this as its device type, and a test reads it back.
    int GetRenderer() override { return 17; }
    void BeforePluginRender() override { calls.push_back("before"); }
    void AfterPluginRender() override { calls.push_back("after"); }
};

// A bundle "Game.app" whose "Contents/Plugins" holds the recording plug-in as "Gfx.so", the plain
// one as "Plain.so" and a file that is no library as "Corrupt.so".
class PluginsTest : public FileSystemTest
{
  protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // On the heap so that recording begins after the base SetUp and ends before the base
        // TearDown.
        m_Recorder = new ScopedErrorRecorder();
        const fs::path plugins = fs::path(Path("Game.app/Contents/Plugins"));
        fs::create_directories(plugins);
        fs::copy_file(ORVEX_TEST_GFX_PLUGIN_PATH, plugins / "Gfx.so", fs::copy_options::overwrite_existing);
        fs::copy_file(ORVEX_TEST_PLUGIN_PATH, plugins / "Plain.so", fs::copy_options::overwrite_existing);
        std::ofstream(plugins / "Corrupt.so") << "not a library";
        m_GfxPath = (plugins / "Gfx.so").string();
        LocalFileSystemHandler::SetApplicationPath(Path("Game.app"));
        SetPluginsGfxDevice(&m_Device);
        // Start-up makes both; a test process may not have run it.
        OrvexPluginRegistry::StaticInitialize();
        PluginPathNameContainer::StaticInitialize();
    }
    void TearDown() override
    {
        // Comes first, while the device and paths are still installed. Closing the recording
        // library also discards its static counters.
        UnloadAllPlugins();
        SetPluginsGfxDevice(nullptr);
        SetPreloadedPluginQuery(nullptr);
        LocalFileSystemHandler::SetApplicationPath("");
        delete m_Recorder;
        FileSystemTest::TearDown();
    }

    // The device events the recording plug-in received.
    std::vector<int> DeviceEvents(int* lastType = nullptr)
    {
        // RTLD_NOLOAD gives a handle only if the library is already open, so asking never loads
        // it. A plug-in that is not open therefore looks the same as one that received nothing.
        void* handle = dlopen(m_GfxPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return {};
        typedef int (*Query)(const int**, int*);
        const int* events = nullptr;
        int type = -1;
        const int count = ((Query)dlsym(handle, "OrvexTestDeviceEvents"))(&events, &type);
        // Gives back only the reference taken above. The registry still holds its own, so the
        // events pointer stays valid for the copy below. The plug-in stores eight events but goes
        // on counting, so a test must cause no more than eight.
        dlclose(handle);
        if (lastType != nullptr)
            *lastType = type;
        return std::vector<int>(events, events + count);
    }
    std::vector<int> RenderEvents()
    {
        void* handle = dlopen(m_GfxPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return {};
        typedef int (*Query)(const int**);
        const int* events = nullptr;
        const int count = ((Query)dlsym(handle, "OrvexTestRenderEvents"))(&events);
        dlclose(handle);
        return std::vector<int>(events, events + count);
    }

    std::vector<std::string>& s_Errors = ScopedErrorRecorder::Errors();
    ScopedErrorRecorder* m_Recorder = nullptr;
    std::string m_GfxPath;
    FakeDevice m_Device;
};

TEST_F(PluginsTest, PluginLoadedWhileADeviceExistsIsToldOnceAndRegisteredOnce)
{
    m_Device.exists = true;
    EXPECT_EQ(m_GfxPath, FindAndLoadOrvexPlugin("Gfx"));
    // The repeated look-up returns the same path but adds no entry and sends no second event.
    EXPECT_EQ(m_GfxPath, FindAndLoadOrvexPlugin("Gfx"));
    EXPECT_EQ(1u, PluginsGetCount());
    int type = -1;
    EXPECT_EQ(std::vector<int>({kGfxDeviceEventInitialize}), DeviceEvents(&type));
    EXPECT_EQ(17, type);

    // The device's own creation and destruction reach every registered plug-in.
    PluginsSetGraphicsDevice(nullptr, 0, kGfxDeviceEventShutdown);
    EXPECT_EQ(std::vector<int>({kGfxDeviceEventInitialize, kGfxDeviceEventShutdown}), DeviceEvents());
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(PluginsTest, PluginLoadedBeforeTheDeviceGetsTheEventAtCreation)
{
    FindAndLoadOrvexPlugin("Gfx");
    EXPECT_TRUE(DeviceEvents().empty());
    m_Device.exists = true;
    PluginsSetGraphicsDevice(nullptr, 0, kGfxDeviceEventInitialize);
    EXPECT_EQ(std::vector<int>({kGfxDeviceEventInitialize}), DeviceEvents());
}

TEST_F(PluginsTest, RenderMarkersRunBetweenTheDevicesPluginCalls)
{
    FindAndLoadOrvexPlugin("Plain"); // no entry points: registered, never called
    FindAndLoadOrvexPlugin("Gfx");
    EXPECT_EQ(2u, PluginsGetCount());
    PluginsRenderMarker(5); // no device yet: nothing
    EXPECT_TRUE(RenderEvents().empty());
    m_Device.exists = true;
    PluginsRenderMarker(7);
    // Only 7 arrives. The 5 was dropped, not kept until a device appeared.
    EXPECT_EQ(std::vector<int>({7}), RenderEvents());
    // A single pair, although two plug-ins are registered, and none from the marker sent without a
    // device.
    EXPECT_EQ(std::vector<std::string>({"before", "after"}), m_Device.calls);
}

TEST_F(PluginsTest, AudioEffectDefinitionsByIndex)
{
    FindAndLoadOrvexPlugin("Plain");
    FindAndLoadOrvexPlugin("Gfx");
    OrvexAudioEffectDefinition** definitions = nullptr;
    // Indexes follow the order of loading, so "Plain" is 0 and "Gfx" is 1.
    EXPECT_EQ(0, GetAudioEffectDefinitions(0, &definitions)); // without the entry point
    EXPECT_EQ(2, GetAudioEffectDefinitions(1, &definitions));
    EXPECT_NE(nullptr, definitions);
    // With two plug-ins this asks for index 2, one past the end, and gets 0.
    EXPECT_EQ(0, GetAudioEffectDefinitions(PluginsGetCount(), &definitions));
}

TEST_F(PluginsTest, NamesThatResolveToThemselvesOpenNothing)
{
    struct Case
    {
        const char* name; // as a script imports it
    };
    // Several of these would open something if passed on unchecked: two are paths that lead to the
    // real "Gfx" from a folder in the bundle, and "libc.so.6" is a system library. Getting the
    // name back unchanged means that no plug-in was found.
    const Case cases[] = {{"Missing"}, {"../Plugins/Gfx"}, {"Contents/Plugins/Gfx"}, {"libc.so.6"}, {""}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.name, FindAndLoadOrvexPlugin(c.name)) << c.name;
        EXPECT_EQ(0u, PluginsGetCount()) << c.name;
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(PluginsTest, ACorruptLibraryLogsAndRegistersNothing)
{
    const std::string path = FindAndLoadOrvexPlugin("Corrupt");
    // The resolved path is returned even though opening failed, so a path alone does not mean that
    // the plug-in is loaded.
    EXPECT_EQ(Path("Game.app/Contents/Plugins/Corrupt.so"), path);
    EXPECT_EQ(0u, PluginsGetCount());
    ASSERT_EQ(1u, s_Errors.size());
    // Position 0 makes this a prefix check; the text after it comes from the system's loader and
    // varies.
    EXPECT_EQ(0u, s_Errors[0].find("Couldn't open " + path + ", error: ")) << s_Errors[0];
    // The path stays known, and every later look-up tries again.
    FindAndLoadOrvexPlugin("Corrupt");
    EXPECT_EQ(2u, s_Errors.size());
}

TEST_F(PluginsTest, PreloadedPluginsLoadInOrderAndUnloadingForgetsThem)
{
    PluginsInitializePreloadedPlugins(); // no build settings: nothing
    EXPECT_EQ(0u, PluginsGetCount());
    // The query is asked by index until it returns null: 0 gives "Gfx", 1 gives "Plain", and 2
    // ends the list.
    SetPreloadedPluginQuery(
        [](size_t index) -> const char*
        {
            const char* names[] = {"Gfx", "Plain"};
            return index < 2 ? names[index] : nullptr;
        });
    PluginsInitializePreloadedPlugins();
    OrvexAudioEffectDefinition** definitions = nullptr;
    EXPECT_EQ(2u, PluginsGetCount());
    EXPECT_EQ(2, GetAudioEffectDefinitions(0, &definitions)); // "Gfx" first

    UnloadAllPlugins();
    EXPECT_EQ(0u, PluginsGetCount());
    // An empty registry would not prove this: the library itself has to be closed, with no
    // reference left over.
    EXPECT_TRUE(dlopen(m_GfxPath.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr);
}

TEST_F(PluginsTest, TheRegistryHoldsAtMostItsLimitAndClosesWhatItRefuses)
{
    // Distinct files, so that each opens as a library of its own.
    const unsigned limit = OrvexPluginRegistry::kMaxPlugins;
    const fs::path plugins = fs::path(Path("Game.app/Contents/Plugins"));
    // Runs up to and including the limit, which makes one file more than the registry can hold.
    for (unsigned i = 0; i <= limit; ++i)
        fs::copy_file(ORVEX_TEST_PLUGIN_PATH, plugins / Format("P%04u.so", i));
    for (unsigned i = 0; i < limit; ++i)
        FindAndLoadOrvexPlugin(Format("P%04u", i).c_str());
    EXPECT_EQ(limit, PluginsGetCount());
    EXPECT_TRUE(s_Errors.empty());

    const std::string last = (plugins / Format("P%04u.so", limit)).string();
    EXPECT_EQ(last, FindAndLoadOrvexPlugin(Format("P%04u", limit).c_str()));
    // The refused plug-in still yields its path, but the count stays at the limit and one error is
    // logged.
    EXPECT_EQ(limit, PluginsGetCount());
    EXPECT_EQ(std::vector<std::string>({"Too many native plug-ins are loaded"}), s_Errors);
    EXPECT_TRUE(dlopen(last.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr);
    // The opposite check: a plug-in accepted earlier is still open. The extra reference this takes
    // is closed again.
    void* first = dlopen((plugins / "P0000.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_TRUE(first != nullptr);
    if (first != nullptr)
        dlclose(first);
}

TEST_F(PluginsTest, StartUpMakesAndCleanUpFreesTheRegistryAndThePathMap)
{
    FindAndLoadOrvexPlugin("Missing"); // remembered, nothing opened
    // A name that leads to no file is remembered as well, so the map has an entry while the
    // registry has none.
    EXPECT_EQ(1u, PluginPathNameContainer::Get()->m_Paths.size());
    OrvexPluginRegistry::StaticDestroy();
    PluginPathNameContainer::StaticDestroy();
    EXPECT_EQ(nullptr, OrvexPluginRegistry::Get());
    EXPECT_EQ(nullptr, PluginPathNameContainer::Get());
    // The count has to cope with a registry that does not exist and reports 0.
    EXPECT_EQ(0u, PluginsGetCount());
    // Before start-up a name resolves to itself.
    EXPECT_STREQ("Plain", FindAndLoadOrvexPlugin("Plain"));
    // Both are made again because TearDown still unloads through them. The new map is empty:
    // "Missing" went with the old one, and "Plain" was looked up when there was none to remember
    // it.
    OrvexPluginRegistry::StaticInitialize();
    PluginPathNameContainer::StaticInitialize();
    EXPECT_EQ(0u, PluginsGetCount());
    EXPECT_TRUE(PluginPathNameContainer::Get()->m_Paths.empty());
}
} // namespace
