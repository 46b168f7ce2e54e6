#include "Runtime/Misc/DynamicLibrary.h"

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace
{
const std::string kPluginPath = ORVEX_TEST_PLUGIN_PATH;

std::vector<std::string> s_Errors;
void RecordErrors(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeError)
        s_Errors.push_back(message);
}
bool SilenceConsole(LogType, const char*, va_list)
{
    return false;
}

// Whether the loader still has the plug-in open (asks without loading it).
bool IsPluginLoaded()
{
    void* handle = dlopen(kPluginPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

class DynamicLibraryTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        s_Errors.clear();
        RegisterLogCallback(RecordErrors, false);
        SetLogEntryHandler(SilenceConsole);
        InitializeDynamicLibraries();
    }
    void TearDown() override
    {
        UnloadDynamicLibrary(kPluginPath);
        CleanupDynamicLibraries();
        RegisterLogCallback(nullptr, false);
        SetLogEntryHandler(nullptr);
    }
};

TEST_F(DynamicLibraryTest, SamePathIsOpenedOnceAndGivesTheSameHandle)
{
    ASSERT_FALSE(IsPluginLoaded());
    void* first = LoadDynamicLibrary(kPluginPath);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadDynamicLibrary(kPluginPath), first);

    typedef int AnswerFunc();
    AnswerFunc* answer = reinterpret_cast<AnswerFunc*>(LookupSymbol(first, "OrvexTestPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(s_Errors.empty());

    // One close releases it: the second request did not open it again.
    UnloadDynamicLibrary(first);
    EXPECT_FALSE(IsPluginLoaded());
}

TEST_F(DynamicLibraryTest, MissingSymbolLogsTheLoaderMessage)
{
    void* handle = LoadDynamicLibrary(kPluginPath);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(LookupSymbol(handle, "Missing"), nullptr);
    ASSERT_EQ(s_Errors.size(), 1u);
    const std::string prefix = "Could not load symbol Missing : ";
    EXPECT_EQ(s_Errors[0].compare(0, prefix.size(), prefix), 0) << s_Errors[0];
    EXPECT_NE(s_Errors[0].find("Missing", prefix.size()), std::string::npos) << s_Errors[0]; // loader's text
    EXPECT_EQ(s_Errors[0].back(), '\n');

    // A null handle fails the same way instead of searching the whole process.
    EXPECT_EQ(LookupSymbol(nullptr, "dlopen"), nullptr);
    EXPECT_EQ(s_Errors.size(), 2u);
}

TEST_F(DynamicLibraryTest, LoadAndLookupSymbolsStopsAtTheFirstMissingName)
{
    void* answer = nullptr;
    void* twice = nullptr;
    EXPECT_TRUE(LoadAndLookupSymbols(kPluginPath.c_str(), "OrvexTestPluginAnswer", &answer,
                                     "OrvexTestPluginTwice", &twice, (const char*)nullptr));
    EXPECT_NE(answer, nullptr);
    EXPECT_NE(twice, nullptr);
    EXPECT_NE(answer, twice);
    EXPECT_EQ(LoadAndLookupSymbol(kPluginPath, "OrvexTestPluginTwice"), twice);

    void* missing = &answer;
    void* untouched = &twice;
    EXPECT_FALSE(LoadAndLookupSymbols(kPluginPath.c_str(), "a", &missing, "OrvexTestPluginTwice", &untouched,
                                      (const char*)nullptr));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(untouched, &twice);
}

TEST_F(DynamicLibraryTest, UnloadingUnknownLibrariesDoesNothing)
{
    void* handle = LoadDynamicLibrary(kPluginPath);
    ASSERT_NE(handle, nullptr);
    int notAHandle = 0;
    UnloadDynamicLibrary(&notAHandle);
    UnloadDynamicLibrary(std::string("/nonexistent/libnothing.so"));
    EXPECT_EQ(LoadDynamicLibrary(kPluginPath), handle);
    EXPECT_TRUE(IsPluginLoaded());
}

TEST_F(DynamicLibraryTest, OnlyAbsolutePathsWithoutParentComponentsAreOpened)
{
    const std::string folder = kPluginPath.substr(0, kPluginPath.rfind('/'));
    const std::string file = kPluginPath.substr(kPluginPath.rfind('/') + 1);
    struct Case
    {
        std::string path;
        bool refused; // logged as refused rather than silently failing to open
    };
    const Case cases[] = {
        {file, true}, // bare name: would search the library path
        {"libc.so.6", true}, {folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/" + file, true},
        {"", true},          {"/nonexistent/folder/libnothing.so", false}, // absolute: tried, fails silently
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        s_Errors.clear();
        EXPECT_EQ(LoadDynamicLibrary(c.path), nullptr);
        EXPECT_EQ(s_Errors.size(), c.refused ? 1u : 0u);
    }
    EXPECT_EQ(LoadAndLookupSymbol("libc.so.6", "malloc"), nullptr);
    EXPECT_FALSE(IsPluginLoaded());
}

TEST(DynamicLibraryNames, PlatformSuffixIsAppended)
{
    EXPECT_EQ(GetPathWithPlatformSpecificDllExtension("/opt/game/Plugins/libaudio"),
              "/opt/game/Plugins/libaudio.so");
}
} // namespace
