// The built player as a process: its start-up lines and exit codes on fixture bundles, and the
// sample game the build makes, run headless until SIGTERM.
#include "Tests/Common/SideBySide.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/PlatformDependent/Linux/AppKit/XvfbServer.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include "Tests/PlatformDependent/Linux/AppKit/XrandrTwoMonitors.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <functional>
#include <png.h>
#include <poll.h>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct PlayerRun
{
    int exitCode = -1;  // -1: did not exit by itself
    int endedBy = 0;    // the signal that ended it; 0: none
    std::string output; // stdout and stderr together
    pid_t pid = 0;
};

// This executable runs on gtest's own main: the process folder the shared test main makes,
// entered before the first test.
class ProcessFolderEnvironment : public testing::Environment
{
  public:
    void SetUp() override { ASSERT_TRUE(EnterProcessTemporaryFolder()); }
};
testing::Environment* const s_ProcessFolder =
    testing::AddGlobalTestEnvironment(new ProcessFolderEnvironment());

// The sanitizers' players start and quit several times slower, and the address sanitizer's quit
// also runs the leak checker over the managed heap: the bounds on their quits stretch by this
// much, so that the plain player's bounds stay tight.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int kQuitBoundFactor = 10;
#else
const int kQuitBoundFactor = 1;
#endif

struct RunOptions
{
    std::vector<std::string> arguments{"-batchmode"};
    std::string display;  // $DISPLAY of the player; empty: none
    int signal = SIGTERM; // sent once the output holds stopAfter; 0: none
    // When 0 or more: the signal is sent this many milliseconds after the engine's image has
    // started (seen as the process's executable), whatever the output holds.
    int signalAfterImageStartMs = -1;
    int exitWithinSeconds = 60; // after the signal, else the run is killed and counts as not exited
    std::vector<std::pair<std::string, std::string>> environment; // set last
    std::vector<std::string> unset;                               // removed from the environment
    std::vector<std::string>* threadNames = nullptr; // when set: the player's threads, just before the signal
    std::function<void()> beforeSignal;              // when set: runs just before the signal
    // When set: sees the player and its output so far after each read (and each idle poll); the
    // signal is sent once it returns true, as for stopAfter.
    std::function<bool(pid_t player, const std::string& output)> stopWhen;
    std::function<void(const std::string& home)> afterExit; // when set: sees the run's home before it goes
};

// The names of a process's threads (as the system keeps them: at most 15 characters).
std::vector<std::string> ThreadNames(pid_t process)
{
    std::vector<std::string> names;
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return names;
    while (dirent* entry = readdir(folder))
    {
        if (entry->d_name[0] == '.')
            continue;
        FILE* comm = fopen((tasks + "/" + entry->d_name + "/comm").c_str(), "r");
        if (comm == nullptr)
            continue;
        char name[64] = {};
        if (fgets(name, sizeof(name), comm) != nullptr)
        {
            std::string text = name;
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            names.push_back(text);
        }
        fclose(comm);
    }
    closedir(folder);
    return names;
}

// Whether the process runs the executable (links resolved) before the deadline; polled without pause,
// so that the moment it starts is seen within microseconds.
bool WaitForExecutable(pid_t process, const char* executable, std::chrono::steady_clock::time_point deadline)
{
    char wanted[PATH_MAX];
    if (realpath(executable, wanted) == nullptr)
        return false;
    const std::string link = "/proc/" + std::to_string(process) + "/exe";
    char running[PATH_MAX];
    while (std::chrono::steady_clock::now() < deadline)
    {
        const ssize_t length = readlink(link.c_str(), running, sizeof(running) - 1);
        if (length > 0 && std::string(running, (size_t)length) == wanted)
            return true;
        if (length < 0 && errno == ENOENT)
            return false; // ended (or reaped) before it got there
    }
    return false;
}

// Runs executable. When stopAfter is not empty, sends the signal once the output holds it; any
// run still going after 60 s is killed.
PlayerRun RunPlayer(const std::string& executable, const std::string& stopAfter = std::string(),
                    const RunOptions& options = RunOptions())
{
    PlayerRun run;
    int pipes[2];
    // Close-on-exec: players started side by side from other threads must not hold this run's
    // pipe (its end would come only with theirs).
    if (pipe2(pipes, O_CLOEXEC) != 0)
        return run;
    // The player's preferences go to a home of the run's own.
    const std::string home = MakeTemporaryFolder("orvex-home");
    if (home.empty())
        return run;
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipes[1], STDOUT_FILENO);
        dup2(pipes[1], STDERR_FILENO);
        close(pipes[0]);
        close(pipes[1]);
        if (options.display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", options.display.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // The driver's compiled shaders are kept in the build, as tools/orvex.sh run keeps them:
        // llvmpipe compiles every variant the warm-up draws when it is first drawn, seconds of
        // each start-up otherwise, and every run of the sample draws the same ones.
        setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
        setenv("MESA_SHADER_CACHE_DIR", ORVEX_SHADER_CACHE_PATH, 1);
        for (const auto& variable : options.environment)
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        for (const std::string& variable : options.unset)
            unsetenv(variable.c_str());
        std::vector<const char*> argv{executable.c_str()};
        for (const std::string& argument : options.arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        execv(executable.c_str(), (char* const*)argv.data());
        _exit(127);
    }
    close(pipes[1]);
    run.pid = child;
    const auto start = std::chrono::steady_clock::now();
    // Until the awaited line; the sanitizers' players run their frames several times slower too.
    auto deadline = start + std::chrono::seconds(60 * kQuitBoundFactor);
    bool terminated = false;
    if (options.signalAfterImageStartMs >= 0)
    {
        // The launcher execs the image about a millisecond after its own start; seen at once.
        if (WaitForExecutable(child, ORVEX_PLAYER_IMAGE_PATH, start + std::chrono::seconds(10)))
            std::this_thread::sleep_for(std::chrono::milliseconds(options.signalAfterImageStartMs));
        kill(child, options.signal);
        terminated = true;
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::seconds(options.exitWithinSeconds * kQuitBoundFactor);
    }
    for (;;)
    {
        pollfd readable = {pipes[0], POLLIN, 0};
        if (poll(&readable, 1, 100) > 0)
        {
            char buffer[4096];
            const ssize_t got = read(pipes[0], buffer, sizeof(buffer));
            if (got <= 0)
                break; // every writer closed: the player has ended
            run.output.append(buffer, (size_t)got);
        }
        if (!terminated && ((!stopAfter.empty() && run.output.find(stopAfter) != std::string::npos) ||
                            (options.stopWhen && options.stopWhen(child, run.output))))
        {
            if (options.threadNames != nullptr)
                *options.threadNames = ThreadNames(child);
            if (options.beforeSignal)
                options.beforeSignal();
            if (options.signal != 0)
                kill(child, options.signal);
            terminated = true;
            deadline =
                std::min(deadline, std::chrono::steady_clock::now() +
                                       std::chrono::seconds(options.exitWithinSeconds * kQuitBoundFactor));
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            break;
        }
    }
    close(pipes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.endedBy = WTERMSIG(status);
    if (options.afterExit)
        options.afterExit(home);
    RemoveTemporaryFolder(home);
    return run;
}

// One headless run of the sample game that the tests of SampleGameRunTest share (they run in one
// process): a copy of the bundle, whose data folder gets the screenshots, and an output folder for
// the script's pictures; the run goes on until every line those tests wait for has come.
struct SharedSampleRun
{
    std::string bundle;
    std::string output;
    PlayerRun run;
    std::vector<std::string> threads; // the player's, just before the quit signal
};
const SharedSampleRun& SampleRun();

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

void MakeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

// Copies a folder's files and folders (the sample game's data: plain files only).
void CopyFolder(const std::string& from, const std::string& to)
{
    MakeFolders(to);
    DIR* folder = opendir(from.c_str());
    ASSERT_NE(folder, nullptr) << from;
    while (dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string source = from + "/" + name;
        struct stat info;
        if (stat(source.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
        {
            CopyFolder(source, to + "/" + name);
            continue;
        }
        FILE* in = fopen(source.c_str(), "rb");
        ASSERT_NE(in, nullptr) << source;
        std::string bytes;
        char buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof(buffer), in)) > 0;)
            bytes.append(buffer, got);
        fclose(in);
        WriteFile(to + "/" + name, bytes);
    }
    closedir(folder);
}

// "Game.app" in a folder of its own, its executable a link to the built player.
class PlayerStartupTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_Folder = MakeTemporaryFolder("orvex-startup");
        ASSERT_FALSE(m_Folder.empty());
        m_Bundle = MakeBundle("");
        ASSERT_FALSE(m_Bundle.empty());
    }
    void TearDown() override { RemoveTemporaryFolder(m_Folder); }
    // A data folder whose "mainData" is text, not a serialized file.
    void MakeDataFolder(const std::string& folder)
    {
        MakeFolders(folder + "/Managed");
        WriteFile(folder + "/mainData", "not a serialized file\n");
    }
    PlayerRun Run() { return RunPlayer(m_Bundle + "/Contents/MacOS/OrvexPlayer"); }
    // "<test folder>/<below>/Game.app" with its executable; empty when the link cannot be made.
    std::string MakeBundle(const std::string& below) const
    {
        const std::string bundle = m_Folder + (below.empty() ? "" : "/" + below) + "/Game.app";
        MakeFolders(bundle + "/Contents/MacOS");
        if (symlink(ORVEX_PLAYER_PATH, (bundle + "/Contents/MacOS/OrvexPlayer").c_str()) != 0)
            return std::string();
        return bundle;
    }

    std::string m_Folder;
    std::string m_Bundle;
};

TEST_F(PlayerStartupTest, WithoutADataFolderThePlayerStopsAtOnce)
{
    MakeFolders(m_Bundle + "/Contents/Data"); // a folder without "mainData" does not count
    const PlayerRun run = Run();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Failed to locate data folder\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Initialize engine version"), std::string::npos);
}

TEST_F(PlayerStartupTest, TheFirstCandidateHoldingMainDataIsTheDataFolder)
{
    struct Case
    {
        std::vector<std::string> candidates; // relative to the test folder
        std::string chosen;
    };
    const std::string resources = "Game.app/Contents/Resources/Data";
    const std::string contents = "Game.app/Contents/Data";
    const std::string beside = "Data";
    const Case cases[] = {
        {{beside}, beside},
        {{contents, beside}, contents},
        {{resources, contents}, resources},
        {{resources, beside}, resources},
    };
    for (const Case& c : cases)
    {
        for (const std::string& candidate : c.candidates)
            MakeDataFolder(m_Folder + "/" + candidate);
        const PlayerRun run = Run();
        // The scripting runtime is started on the data folder's "Managed" before the engine.
        EXPECT_NE(run.output.find("Mono path[0] = '" + m_Folder + "/" + c.chosen + "/Managed'"),
                  std::string::npos)
            << c.chosen << "\n"
            << run.output;
        EXPECT_EQ(run.exitCode, 1) << c.chosen;
        for (const std::string& candidate : c.candidates)
            remove((m_Folder + "/" + candidate + "/mainData").c_str());
    }
}

TEST_F(PlayerStartupTest, AMainDataThatIsNoSerializedFileStopsTheSettingsLoad)
{
    MakeDataFolder(m_Bundle + "/Contents/Data");
    const PlayerRun run = Run();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(
                  "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   "
                  "i=0\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Failed to initialize engine\n"), std::string::npos);
    EXPECT_EQ(run.output.find("Initialize engine version"), std::string::npos);
}

// Scripts that cannot run are said, once each, and the player goes on without them until asked to
// quit.
TEST_F(PlayerStartupTest, AMissingOrBrokenAssemblyIsSaidAndThePlayerRunsOn)
{
    struct Case
    {
        const char* name;
        const char* removed; // relative to the data folder; null: none
        const char* garbage; // replaced by bytes that are no assembly; null: none
        const char* line;    // said, count times
        size_t count;
    };
    const Case cases[] = {
        {"garbage engine assembly", nullptr, "Managed/OrvexEngine.dll",
         "Loading script assembly \"Managed/OrvexEngine.dll\" failed!\n", 1},
        {"no Managed folder", "Managed", nullptr,
         "Loading script assembly \"Managed/OrvexEngine.dll\" failed!\n", 1},
        {"garbage script assembly", nullptr, "Managed/Assembly-CSharp.dll",
         "Loading script assembly \"Managed/Assembly-CSharp.dll\" failed!\n", 1},
        // The script classes are in no loaded assembly: once for the probe, each crate's Seen, the
        // main camera's Invert and AudioTap, the 2D crate's Contact2D and the animation camera's AnimShot.
        {"no script assembly", "Managed/Assembly-CSharp.dll", nullptr,
         "The referenced script on this Behaviour is missing!\n", 7},
    };
    // Side by side, each in a bundle of its own.
    const auto row = [&](const Case& c)
    {
        SCOPED_TRACE(c.name);
        const std::string bundle = MakeBundle(std::to_string(&c - cases));
        ASSERT_FALSE(bundle.empty());
        const std::string data = bundle + "/Contents/Data";
        CopyFolder(ORVEX_SAMPLE_GAME_PATH "/Contents/Data", data);
        if (c.removed != nullptr)
            RemoveTemporaryFolder(data + "/" + c.removed); // a file or a whole folder
        if (c.garbage != nullptr)
            WriteFile(data + "/" + c.garbage, std::string(300, '\x5a'));

        // Still alive after the line: the quit request ends it normally.
        const PlayerRun run = RunPlayer(bundle + "/Contents/MacOS/OrvexPlayer", c.line);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(CountOf(run.output, c.line), c.count) << run.output;
        EXPECT_EQ(CountOf(run.output, "Initialize engine version"), 1u);
        EXPECT_EQ(run.output.find("Awake\n"), std::string::npos);
    };
    RunSideBySide(cases, row);
}

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr)
        return bytes;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), in)) > 0;)
        bytes.append(buffer, got);
    fclose(in);
    return bytes;
}

// The launcher (the bundle's executable) starts the engine's image beside its own file; a copy
// without it says so.
TEST_F(PlayerStartupTest, ALauncherWithoutTheImageBesideItSaysSo)
{
    const std::string executable = m_Folder + "/Copy.app/Contents/MacOS/OrvexPlayer";
    MakeFolders(m_Folder + "/Copy.app/Contents/MacOS");
    WriteFile(executable, ReadWholeFile(ORVEX_PLAYER_PATH));
    ASSERT_EQ(chmod(executable.c_str(), 0755), 0);
    const PlayerRun run = RunPlayer(executable);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Could not start the player's image " + m_Folder +
                              "/Copy.app/Contents/MacOS/OrvexPlayerImage: No such file or directory\n"),
              std::string::npos)
        << run.output;
}

// The object table of a serialized file as the sample tool writes it (format 14, little-endian
// metadata, no type list): where each entry starts, its local ID and its class ID.
struct StoredObjectEntry
{
    size_t at;
    long long localID;
    int classID;
};
struct StoredObjectTable
{
    size_t countAt = 0;
    std::vector<StoredObjectEntry> entries;
};

unsigned ReadLittle32(const std::string& bytes, size_t at)
{
    return (unsigned)(unsigned char)bytes[at] | (unsigned)(unsigned char)bytes[at + 1] << 8 |
           (unsigned)(unsigned char)bytes[at + 2] << 16 | (unsigned)(unsigned char)bytes[at + 3] << 24;
}
void WriteLittle32(std::string& bytes, size_t at, unsigned value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (char)(value >> (8 * i));
}

StoredObjectTable ReadStoredObjectTable(const std::string& bytes)
{
    StoredObjectTable table;
    const size_t header = 20;
    const size_t version = bytes.find('\0', header);
    if (bytes.size() < header || bytes[11] != 14 || version == std::string::npos)
        return table;
    const size_t typeCount = version + 1 + 4 + 1; // platform, type-tree flag
    if (typeCount + 8 > bytes.size() || ReadLittle32(bytes, typeCount) != 0)
        return table;
    table.countAt = typeCount + 4;
    size_t at = table.countAt + 4;
    for (unsigned i = 0, count = ReadLittle32(bytes, table.countAt); i < count; ++i)
    {
        at = (at + 3) & ~(size_t)3;
        if (at + 24 > bytes.size())
            return StoredObjectTable();
        const long long id = (long long)ReadLittle32(bytes, at) | (long long)ReadLittle32(bytes, at + 4)
                                                                      << 32;
        const int classID = (unsigned char)bytes[at + 20] | (unsigned char)bytes[at + 21] << 8;
        table.entries.push_back({at, id, classID});
        at += 24;
    }
    return table;
}

// The first entry of a class, or null.
StoredObjectEntry* FindStoredEntry(StoredObjectTable& table, int classID, int nth = 0)
{
    for (StoredObjectEntry& entry : table.entries)
        if (entry.classID == classID && nth-- == 0)
            return &entry;
    return nullptr;
}

// A copy of the sample game's bundle in the folder, its player a link to the built one, so that
// the player writes its screenshots into a data folder of the test's own; empty on failure.
std::string CopySampleGame(const std::string& folder)
{
    const std::string bundle = folder + "/Game.app";
    MakeFolders(bundle + "/Contents/MacOS");
    if (symlink(ORVEX_PLAYER_PATH, (bundle + "/Contents/MacOS/OrvexPlayer").c_str()) != 0)
        return std::string();
    CopyFolder(ORVEX_SAMPLE_GAME_PATH "/Contents/Data", bundle + "/Contents/Data");
    CopyFolder(ORVEX_SAMPLE_GAME_PATH "/Contents/Resources", bundle + "/Contents/Resources");
    return bundle;
}

// A copy of the sample game's data in folder/<index>/Game.app, its executable a link to the built
// player, with one data file changed; empty when the change does not apply to the file.
std::string MakeChangedSampleGame(const std::string& folder, size_t index, const std::string& file,
                                  const std::function<bool(std::string&)>& change)
{
    const std::string bundle = folder + "/" + std::to_string(index) + "/Game.app";
    MakeFolders(bundle + "/Contents/MacOS");
    if (symlink(ORVEX_PLAYER_PATH, (bundle + "/Contents/MacOS/OrvexPlayer").c_str()) != 0)
        return std::string();
    CopyFolder(ORVEX_SAMPLE_GAME_PATH "/Contents/Data", bundle + "/Contents/Data");
    const std::string path = bundle + "/Contents/Data/" + file;
    std::string bytes = ReadWholeFile(path);
    if (!change(bytes))
        return std::string();
    WriteFile(path, bytes);
    return bundle;
}

// The bundles' players side by side, each asked to quit once its output holds its line (an empty
// line: left to end by itself).
std::vector<PlayerRun> RunPlayersSideBySide(const std::vector<std::string>& bundles,
                                            const std::vector<std::string>& lines,
                                            const RunOptions& options = RunOptions())
{
    std::vector<PlayerRun> runs(bundles.size());
    std::vector<std::thread> players;
    for (size_t i = 0; i < bundles.size(); ++i)
        players.emplace_back(
            [&, i] { runs[i] = RunPlayer(bundles[i] + "/Contents/MacOS/OrvexPlayer", lines[i], options); });
    for (std::thread& player : players)
        player.join();
    return runs;
}

// Bad data in the sample game's files ends in an error line and either a player that runs on
// until asked to quit, or one that exits 1; never a crash or a hang. The players run side by side.
TEST_F(PlayerStartupTest, CorruptedSampleDataIsSaidAndNeverCrashesOrHangs)
{
    enum Outcome
    {
        kRuns,
        kExits
    };
    struct Case
    {
        const char* name;
        const char* file;
        // Changes the file's bytes; false when the file is not as the row expects.
        bool (*corrupt)(std::string& bytes);
        Outcome outcome;
        const char* line;
    };
    const Case cases[] = {
        {"unresolved component reference", "mainData",
         [](std::string& bytes)
         {
             // The probe's script component is stored under another ID: its game object's
             // reference names nothing.
             StoredObjectTable table = ReadStoredObjectTable(bytes);
             StoredObjectEntry* entry = FindStoredEntry(table, 114);
             if (entry == nullptr)
                 return false;
             WriteLittle32(bytes, entry->at, 0x7FFF0000u);
             return true;
         },
         kRuns, "component reference(s) name no object"},
        {"unresolved child", "mainData",
         [](std::string& bytes)
         {
             // The third transform (the light's, below the ground) moves away from its ID.
             StoredObjectTable table = ReadStoredObjectTable(bytes);
             StoredObjectEntry* entry = FindStoredEntry(table, 4, 2);
             if (entry == nullptr)
                 return false;
             WriteLittle32(bytes, entry->at, 0x7FFF0001u);
             return true;
         },
         kRuns, "child reference(s) name no"},
        {"bad class ID", "mainData",
         [](std::string& bytes)
         {
             StoredObjectTable table = ReadStoredObjectTable(bytes);
             StoredObjectEntry* entry = FindStoredEntry(table, 1);
             if (entry == nullptr)
                 return false;
             bytes[entry->at + 20] = (char)0xF0, bytes[entry->at + 21] = (char)0x7F;
             return true;
         },
         kRuns, "Could not produce class with ID 32752\n"},
        {"huge object count", "level0",
         [](std::string& bytes)
         {
             StoredObjectTable table = ReadStoredObjectTable(bytes);
             if (table.countAt == 0)
                 return false;
             WriteLittle32(bytes, table.countAt, 0x7FFFFFFFu);
             return true;
         },
         kRuns, "/level0' is corrupted: object count out of range.\n"},
        {"truncated header", "mainData",
         [](std::string& bytes)
         {
             bytes.resize(12);
             return true;
         },
         kExits, "Failed to initialize engine\n"},
        {"zeroed header", "sharedassets0.assets",
         [](std::string& bytes)
         {
             if (bytes.size() < 20)
                 return false;
             std::fill(bytes.begin(), bytes.begin() + 20, '\0');
             return true;
         },
         kRuns, "/sharedassets0.assets' can not be read: metadata does not fit the file.\n"},
    };
    std::vector<std::string> bundles, lines;
    for (const Case& c : cases)
    {
        bundles.push_back(MakeChangedSampleGame(m_Folder, bundles.size(), c.file, c.corrupt));
        ASSERT_FALSE(bundles.back().empty()) << c.name;
        // A player that runs on is asked to quit once it has said its line.
        lines.push_back(c.outcome == kRuns ? c.line : "");
    }
    const std::vector<PlayerRun> runs = RunPlayersSideBySide(bundles, lines);
    for (size_t i = 0; i < bundles.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runs[i].exitCode, c.outcome == kRuns ? 0 : 1) << runs[i].output;
        EXPECT_NE(runs[i].output.find(c.line), std::string::npos) << runs[i].output;
    }
}

// Where an object's data starts in the file, from its table entry (the data offset is the header's
// fourth big-endian word; the entry's offset is relative to it).
size_t StoredObjectData(const std::string& bytes, const StoredObjectEntry& entry)
{
    const size_t dataOffset = (size_t)(unsigned char)bytes[12] << 24 |
                              (size_t)(unsigned char)bytes[13] << 16 | (size_t)(unsigned char)bytes[14] << 8 |
                              (size_t)(unsigned char)bytes[15];
    return dataOffset + ReadLittle32(bytes, entry.at + 8);
}

std::string FloatBytes(float value)
{
    std::string bytes(4, '\0');
    memcpy(&bytes[0], &value, 4);
    return bytes;
}

// A change of the sample game's "mainData": bytes written into the data of the nth object of a
// class (-1: the last one), or (nth -2) the class ID of its first object's entry made one of no
// class, so that the object cannot be produced.
struct ChangedObject
{
    const char* name;
    int classID;
    int nth;
    size_t at;         // within the object's data
    std::string bytes; // written there
    const char* line;  // said before the quit request
};

// Each change in a copy of the sample game, the players side by side: every one says its line,
// runs until SIGTERM and then quits with exit 0 within a few seconds.
void ExpectChangedGamesRunAndQuit(const std::string& folder, const std::vector<ChangedObject>& changes)
{
    std::vector<std::string> bundles, lines;
    for (const ChangedObject& change : changes)
    {
        bundles.push_back(MakeChangedSampleGame(
            folder, bundles.size(), "mainData",
            [&](std::string& bytes)
            {
                StoredObjectTable table = ReadStoredObjectTable(bytes);
                int count = 0;
                while (FindStoredEntry(table, change.classID, count) != nullptr)
                    ++count;
                StoredObjectEntry* entry = FindStoredEntry(
                    table, change.classID, change.nth == -1 ? count - 1 : std::max(change.nth, 0));
                if (entry == nullptr)
                    return false;
                if (change.nth == -2)
                {
                    bytes[entry->at + 20] = (char)0xF0, bytes[entry->at + 21] = (char)0x7F;
                    return true;
                }
                const size_t at = StoredObjectData(bytes, *entry) + change.at;
                if (at + change.bytes.size() > bytes.size())
                    return false;
                bytes.replace(at, change.bytes.size(), change.bytes);
                return true;
            }));
        ASSERT_FALSE(bundles.back().empty()) << change.name;
        lines.push_back(change.line);
    }
    // A normal quit takes some 2.5 s, but one that comes while the level loads waits for its shader
    // compiles, which several players side by side on a loaded machine stretch well past that:
    // the default bound tells a quit from a hang.
    const std::vector<PlayerRun> runs = RunPlayersSideBySide(bundles, lines);
    for (size_t i = 0; i < bundles.size(); ++i)
    {
        SCOPED_TRACE(changes[i].name);
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].output;
        EXPECT_NE(runs[i].output.find(changes[i].line), std::string::npos) << runs[i].output;
        EXPECT_EQ(CountOf(runs[i].output, "OnApplicationQuit\n"), 1u) << runs[i].output;
    }
}

const int kTimeManagerClass = 5;
const int kTransformClass = 4;

// A stored fixed step or time scale under which the frame loop's fixed steps would never end a
// frame (nor read SIGTERM) is clamped by the time manager's consistency check when it loads (the
// time manager's own tests hold the clamps of every such value).
TEST_F(PlayerStartupTest, ATimeManagerThatWouldStallTheFramesIsClampedWhenLoaded)
{
    const float inf = std::numeric_limits<float>::infinity();
    ExpectChangedGamesRunAndQuit(
        m_Folder, {
                      // fixed step at 0, time scale at 8
                      {"fixed step 0", kTimeManagerClass, 0, 0, FloatBytes(0.0f), "Update 3\n"},
                      {"fixed step 1e-30", kTimeManagerClass, 0, 0, FloatBytes(1e-30f), "Update 3\n"},
                      {"time scale +inf", kTimeManagerClass, 0, 8, FloatBytes(inf), "Update 3\n"},
                      // the maximum step is raised to the fixed one, or each frame would advance by 0
                      {"maximum step 0", kTimeManagerClass, 0, 4, FloatBytes(0.0f), "Update 300\n"},
                  });
}

// The head of the first transform (the root's: component part, rotation, position, scale and a
// children count) swapped with a whole later transform, as the mutation tool's seed 266 does: the
// game objects' repairs then merge transforms whose links close a father cycle, and the messages
// those repairs send walk up the hierarchy. The cycle is cut before any of them runs; each player
// says so, reaches its frames and quits within a few seconds.
TEST_F(PlayerStartupTest, TransformsSwappedIntoAFatherCycleAreCutBeforeAnythingWalksThem)
{
    std::vector<std::string> bundles, lines;
    for (int nth : {7, 12})
    {
        bundles.push_back(MakeChangedSampleGame(
            m_Folder, bundles.size(), "mainData",
            [nth](std::string& bytes)
            {
                StoredObjectTable table = ReadStoredObjectTable(bytes);
                StoredObjectEntry* root = FindStoredEntry(table, kTransformClass, 0);
                StoredObjectEntry* other = FindStoredEntry(table, kTransformClass, nth);
                const size_t head = 68; // a childless transform's whole data
                if (root == nullptr || other == nullptr || ReadLittle32(bytes, other->at + 12) != head ||
                    ReadLittle32(bytes, root->at + 12) < head)
                    return false;
                const size_t a = StoredObjectData(bytes, *root), b = StoredObjectData(bytes, *other);
                const std::string first = bytes.substr(a, head);
                bytes.replace(a, head, bytes.substr(b, head));
                bytes.replace(b, head, first);
                return true;
            }));
        ASSERT_FALSE(bundles.back().empty()) << nth;
        // The script's first frames may fail on the repaired objects; its hundredth is said anyway.
        lines.push_back("Update 100\n");
    }
    const std::vector<PlayerRun> runs = RunPlayersSideBySide(bundles, lines);
    for (const PlayerRun& run : runs)
    {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(
            CountOf(run.output, "CheckConsistency: Transform is its own ancestor; detached from its parent"),
            1u)
            << run.output;
        EXPECT_EQ(CountOf(run.output, "OnApplicationQuit\n"), 1u) << run.output;
    }
}

// A last transform whose father reference names no transform stays listed as a child of its old
// father; the repair unlinks it (before, its hierarchy was freed twice at quit, and the quit spun
// for ever). A global manager that cannot be read is created from code, and the log says which.
TEST_F(PlayerStartupTest, BrokenLinksAndUnreadableManagersAreRepairedAndSaid)
{
    ExpectChangedGamesRunAndQuit(
        m_Folder, {
                      // The father's path ID (after the children count and the file ID) names the
                      // player settings.
                      {"father names a manager", kTransformClass, -1, 60, std::string(1, '\x01'),
                       "CheckConsistency: Transform child has another parent"},
                      {"time manager of no class", kTimeManagerClass, -2, 0, std::string(),
                       "Loading manager failed, creating from code 5\n"},
                  });
}

// A start-up that fails after the input back end has started exits 1 with its hot-plug thread
// stopped (the thread object's destructor asserts on a running thread), and a normal quit leaves
// no shared-memory file of the managed runtime behind, even when the environment does not ask
// the runtime to do without it.
TEST_F(PlayerStartupTest, ExitsStopTheirThreadsAndLeaveNoSharedMemoryFile)
{
    const std::string data = m_Bundle + "/Contents/Data";
    CopyFolder(ORVEX_SAMPLE_GAME_PATH "/Contents/Data", data);
    WriteFile(data + "/mainData", std::string());
    PlayerRun failed, quit;
    std::thread failing([&] { failed = Run(); });
    RunOptions options;
    options.unset = {"MONO_DISABLE_SHARED_AREA"};
    quit = RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Update 3\n", options);
    failing.join();

    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_NE(failed.output.find("Failed to initialize engine\n"), std::string::npos) << failed.output;
    EXPECT_EQ(failed.output.find("IsRunning"), std::string::npos) << failed.output;

    EXPECT_EQ(quit.exitCode, 0) << quit.output;
    const std::string shared = "/dev/shm/mono." + std::to_string(quit.pid);
    struct stat info;
    EXPECT_NE(stat(shared.c_str(), &info), 0) << shared;
    remove(shared.c_str());
}

TEST(SampleGameRunTest, RunsItsScriptUntilTerminated)
{
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const size_t awake = run.output.find("Awake\n");
    const size_t start = run.output.find("Start\n");
    // The level the script asks for in Start is read on the loading thread and completed in the
    // next frame, between the script's first two updates: the old scene is unloaded first, the
    // unused assets are collected behind it.
    const size_t update = run.output.find("Update 1\n");
    const size_t unloadScene = run.output.find("UnloadTime: ", update);
    const size_t loaded = run.output.find("OnLevelWasLoaded 1\n", update);
    const size_t collected = run.output.find(" unused Assets to reduce memory usage.", loaded);
    const size_t update2 = run.output.find("Update 2\n", update);
    const size_t update3 = run.output.find("Update 3\n", update2);
    ASSERT_NE(awake, std::string::npos) << run.output;
    ASSERT_NE(start, std::string::npos) << run.output;
    ASSERT_NE(update, std::string::npos) << run.output;
    ASSERT_NE(loaded, std::string::npos) << run.output;
    ASSERT_NE(update3, std::string::npos) << run.output;
    EXPECT_LT(awake, start);
    EXPECT_LT(start, update);
    // The fields the sample tool stored with the script, a reference to a game object, a nested
    // struct, a texture and a material of the shared assets among them, are in place when Start runs.
    EXPECT_EQ(run.output.find(
                  "Start\nFields 3 \"Sample Game\" (1, 2.5, -3) GameObject {4, 0.5} Texture2D Material\n"),
              start)
        << run.output;
    EXPECT_LT(unloadScene, loaded);
    EXPECT_LT(loaded, update2);
    EXPECT_LT(collected, update2);
    // The level's read allocates enough managed objects to start a collection on the loading
    // thread: its stack holds the collection, so the managed runtime reports no overflow.
    EXPECT_EQ(run.output.find("Stack overflow"), std::string::npos) << run.output;
    // The script loads level 1 in its Start and is kept across the load.
    EXPECT_EQ(CountOf(run.output, "OnLevelWasLoaded 1\n"), 1u) << run.output;
    // The terminate request is a quit the script hears of, once, after its frames.
    EXPECT_EQ(CountOf(run.output, "OnApplicationQuit\n"), 1u) << run.output;
    EXPECT_GT(run.output.find("OnApplicationQuit\n"), update3);
    EXPECT_EQ(CountOf(run.output, "Initialize engine version: 5.0.0b18 (4f6e03cdd363)\n"), 1u) << run.output;
    // Frames are drawn by the OpenGL device on the software renderer, through a client without a
    // render thread.
    EXPECT_NE(run.output.find("GfxDevice: creating device client; threaded=0\n"), std::string::npos);
    EXPECT_NE(run.output.find("\n    Renderer: llvmpipe"), std::string::npos) << run.output;
    // The script finds the sample's shader through the registry, and warms every shader up.
    const size_t supported = run.output.find("Shader Orvex/Sample Tint supported True\n");
    EXPECT_NE(supported, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Shader warmup: ", supported), std::string::npos) << run.output;
    // Its Start builds a child under itself, asks for a child it lacks and invokes a method later.
    const size_t child =
        run.output.find("Transform (1, 2, 3) parent Probe children 1\nCaught Transform child out of "
                        "bounds\n");
    EXPECT_GT(child, supported) << run.output;
    EXPECT_NE(child, std::string::npos) << run.output;
    const size_t invoked = run.output.find("Invoked Tick\n");
    EXPECT_EQ(CountOf(run.output, "Invoked Tick\n"), 1u) << run.output;
    EXPECT_LT(invoked, update3) << run.output;
    // Every stored class is one the player registers: the particle system "Sparks" among them.
    EXPECT_EQ(run.output.find("Could not produce class"), std::string::npos) << run.output;
    // The built-in shaders load from the data's built-in resources and parse on this device.
    EXPECT_EQ(run.output.find("WARNING: Shader"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("could not be loaded from the resource file"), std::string::npos) << run.output;
    // The physics kit starts and the physics manager of the global data loads into it.
    EXPECT_EQ(run.output.find("Couldn't load physics"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("PxInitExtensions failed!"), std::string::npos) << run.output;
    // Level 1's realtime GI solves on a quarter of the processors the player may use, at least
    // one: its worker threads are set up once, and each says so at below-normal priority.
    cpu_set_t processors;
    CPU_ZERO(&processors);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(processors), &processors));
    const int workers = std::max(1, CPU_COUNT(&processors) / 4);
    EXPECT_EQ(
        CountOf(run.output, "Setting up " + std::to_string(workers) + " worker threads for Enlighten.\n"), 1u)
        << run.output;
    EXPECT_EQ(CountOf(run.output, "worker threads for Enlighten."), 1u) << run.output;
    EXPECT_EQ(CountOf(run.output, "\n  Thread -> id: "), (size_t)workers) << run.output;
    EXPECT_EQ(CountOf(run.output, " -> priority: 1 \n"), (size_t)workers) << run.output;
}

// With "ORVEX_AUDIO_WAV" set the sound kit writes its mix into that file, paced by the clock: the
// run's file is a 16-bit stereo WAV at the project's 48000 Hz, valid while it grows.
TEST(SampleGameTest, WritesItsSoundIntoTheWavFileTheEnvironmentNames)
{
    const std::string folder = MakeTemporaryFolder("orvex-audio");
    ASSERT_FALSE(folder.empty());
    const std::string wav = folder + "/Audio.wav";
    RunOptions options;
    options.environment = {{"ORVEX_AUDIO_WAV", wav}};
    // Two seconds of sound: 48000 frames of two 16-bit samples a second after the 44-byte header;
    // and half a second more after frame 2, by when the Speaker's beep, started as the scene woke,
    // has been mixed.
    const long twoSeconds = 44 + 2 * 48000 * 4;
    long afterFrame2 = 0;
    options.stopWhen = [&](pid_t, const std::string& output)
    {
        struct stat info;
        if (output.find("AudioSettings ") == std::string::npos || stat(wav.c_str(), &info) != 0)
            return false;
        if (afterFrame2 == 0)
            afterFrame2 = long(info.st_size) + 48000 * 4 / 2;
        return info.st_size >= twoSeconds && info.st_size >= afterFrame2;
    };
    const PlayerRun run = RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "", options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "\nAudioSettings 48000 1024 4\n"), 1u) << run.output;
    EXPECT_LT(run.output.find("\nUpdate 2\n"), run.output.find("\nAudioSettings ")) << run.output;
    // The camera's listener puts the script filter on the mix: the mixer thread runs it on stereo blocks.
    EXPECT_EQ(CountOf(run.output, "OnAudioFilterRead 2048 2\n"), 1u) << run.output;

    std::vector<unsigned char> bytes;
    if (FILE* file = fopen(wav.c_str(), "rb"))
    {
        unsigned char chunk[65536];
        for (size_t got; (got = fread(chunk, 1, sizeof(chunk), file)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
        fclose(file);
    }
    ASSERT_GE(bytes.size(), (size_t)twoSeconds);
    const auto word = [&](size_t at)
    { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | (uint32_t)bytes[at + 3] << 24; };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 1); // PCM
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 2); // stereo
    EXPECT_EQ(word(24), 48000u);
    EXPECT_EQ(bytes[34] | bytes[35] << 8, 16); // bits
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    // The sizes hold what was written, whole blocks of 1024 frames.
    EXPECT_EQ(word(40), bytes.size() - 44);
    EXPECT_EQ(word(4), bytes.size() - 8);
    EXPECT_EQ((bytes.size() - 44) % (1024 * 4), 0u);
    // "Speaker" plays "Beep" once, 4 units to the listener's right: a quarter of its samples on the
    // right, nothing on the left; every frame before and after is silent.
    const auto sample = [&](size_t frame, int channel)
    { return (int)(int16_t)(bytes[44 + frame * 4 + size_t(channel) * 2] | bytes[45 + frame * 4 + size_t(channel) * 2] << 8); };
    const size_t frames = (bytes.size() - 44) / 4;
    size_t first = 0;
    while (first < frames && sample(first, 1) == 0)
        ++first;
    ASSERT_LT(first + 4800, frames);
    for (size_t frame = 0; frame < frames; ++frame)
    {
        const long k = long(frame) - long(first) + 1;
        const double s = k >= 0 && k < 4800 ? std::lrint(16384.0 * std::sin(2.0 * M_PI * 440.0 * double(k) / 48000.0)) : 0.0;
        const int expected = (int)std::lrintf(float(s / 32768.0 * 0.25 * 32767.0));
        ASSERT_NEAR(sample(frame, 1), expected, 1) << frame;
        ASSERT_NEAR(sample(frame, 0), 0, 1) << frame;
    }
    EXPECT_EQ(sample(first + 26, 1), 4095);
    RemoveTemporaryFolder(folder);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer player's normal quit runs the leak checker, whose exit skips it otherwise: the
// sample game run to its quit leaves no leak but what the managed runtime's collector holds, which
// the player's suppression names.
TEST(SampleGameTest, TheSanitizerPlayersQuitFindsNoLeak)
{
    RunOptions options;
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=1:print_suppressions=1"}};
    const PlayerRun run =
        RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Update 100\n", options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR: LeakSanitizer"), std::string::npos) << run.output;
    // The checker ran: it says what the suppression kept back.
    EXPECT_EQ(CountOf(run.output, "Suppressions used:\n"), 1u) << run.output;
    EXPECT_NE(run.output.find(" libmonoboehm-2.0.so\n"), std::string::npos) << run.output;
    EXPECT_EQ(CountOf(run.output, "OnApplicationQuit\n"), 1u) << run.output;
}
#endif

// The input back end's hot-plug thread, under the name the system keeps of it.
const char* const kHotPlugThread = "OrvexLookForNew";

bool HasThread(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& thread : names)
        if (thread == name)
            return true;
    return false;
}

TEST(SampleGameRunTest, BatchModeStartsTheInputBackEnd)
{
    const std::vector<std::string>& threads = SampleRun().threads;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasThread(threads, kHotPlugThread)) << run.output;
    // The image keeps the name the player was started as.
    EXPECT_TRUE(HasThread(threads, "OrvexPlayer")) << run.output;
    // Without a display the scripts keep the one main display.
    EXPECT_NE(run.output.find("Displays 1\n"), std::string::npos) << run.output;
    // The sample's dynamic font made its stored 4 x 4 texture its glyph atlas when it loaded.
    // Then the sign's two blocks, the font's metrics truncated (37.25 and 29.703125), "AB" laid out
    // (four vertices a position, the end included; one line of the font's height) and the caption's
    // colour.
    EXPECT_NE(run.output.find("Font texture 256x256 Alpha8\nSign text 2 lineHeight 37 ascent 29 dynamic True\n"
                              "TextGenerator 12 3 1 37\nCaption color (0.00, 1.00, 1.00, 1.00)\n"),
              std::string::npos)
        << run.output;
    // The shared generator from a fixed seed, and the player's fixed answers.
    EXPECT_NE(run.output.find("Random 3 -1187214701\nApplication 5.0.0b18 platform 1 levels 2\n"),
              std::string::npos)
        << run.output;
    // Nothing held in batch mode; an unknown key name raises; the math calls' bits.
    // The main camera sees the origin three units ahead, in the middle of the 640 x 480 screen.
    EXPECT_NE(run.output.find("Input 0 0 False\nCaught Input Key named: nokey is unknown\nPrefs runs 1\n"
                              "Camera (320, 240, 3)\nMath 3F3504F3 3F7FFFFF 4 7BFF\n"),
              std::string::npos)
        << run.output;
    // The texture calls: mips, a PNG round trip, the readable test, a render texture's pixels read
    // back and a pass the sample material lacks.
    EXPECT_NE(
        run.output.find("Texture 7 128 PNG True\nCaught Texture 'Scratch' is not readable, the texture "
                        "memory can not be accessed from scripts. You can make the texture readable in the "
                        "Texture Import Settings.\nRenderTexture 24 False (64, 128, 191, 255)\n"),
        std::string::npos)
        << run.output;
    EXPECT_NE(
        run.output.find("Trying to access pass 5, but material 'Sample Tint' subshader (0) has only 1 valid "
                        "passes.\n"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Material 1 False\n"), std::string::npos) << run.output;
}

TEST(SampleGameTest, TheRunCounterPersistsInThePreferencesOfTheSameHome)
{
    const std::string folder = MakeTemporaryFolder("orvex-prefshome");
    ASSERT_FALSE(folder.empty());
    RunOptions options;
    options.environment = {{"HOME", folder}};
    const PlayerRun first =
        RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Prefs runs", options);
    const PlayerRun second =
        RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Prefs runs", options);
    RemoveTemporaryFolder(folder);
    EXPECT_NE(first.output.find("Prefs runs 1\n"), std::string::npos) << first.output;
    EXPECT_NE(second.output.find("Prefs runs 2\n"), std::string::npos) << second.output;
}

// The probe's text asset and billboard card load from the shared assets; gizmo calls answer
// white; the bake-job queue's workers are never started.
TEST(SampleGameRunTest, AssetCallsPrintTheProbesAssets)
{
    const std::vector<std::string>& threads = SampleRun().threads;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(
        run.output.find("TextAsset Hello 11\nBillboard 2 4 1 vertices 4 indices 6 images 1 Sample Tint\n"
                        "Gizmos 1 1 1 1\n"),
        std::string::npos)
        << run.output;
    // The scene's sun by type and layer, a refused render mode, the unreadable crate mesh (its
    // vertices refused with a logged error), and the script quad's renderer and property block.
    EXPECT_NE(run.output.find("Gizmos 1 1 1 1\nLights 1 Sun 0.5\nCaught Invalid value for renderMode\n"
                              "Not allowed to access vertices on mesh 'Crate'\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\nMesh Crate 24 0\nQuad 4 6 (0.25, 0.25, 0) sorting -25536 block 2 0\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(HasThread(threads, "BakingJobs")) << run.output;
}

TEST(SampleGameTest, ThreadingOptionsAndEitherQuitSignal)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int signal;
        const char* deviceLine; // null: the device is used directly, without a client
    } cases[] = {
        {{"-batchmode", "-force-gfx-direct"}, SIGTERM, nullptr},
        {{"-batchmode", "-force-gfx-direct", "-force-gfx-mt"}, SIGTERM, nullptr},
        {{"-batchmode", "-force-gfx-mt"}, SIGINT, "GfxDevice: creating device client; threaded=1\n"},
    };
    const auto row = [&](const Case& c)
    {
        RunOptions options;
        options.arguments = c.arguments;
        options.signal = c.signal;
        const PlayerRun run =
            RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Update 3\n", options);
        const std::string name = c.arguments.back();
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.output;
        EXPECT_NE(run.output.find("\n    Renderer: llvmpipe"), std::string::npos) << name;
        if (c.deviceLine != nullptr)
            EXPECT_NE(run.output.find(c.deviceLine), std::string::npos) << name << "\n" << run.output;
        else
            EXPECT_EQ(run.output.find("creating device client"), std::string::npos) << name << "\n"
                                                                                    << run.output;
        EXPECT_EQ(CountOf(run.output, "OnApplicationQuit\n"), 1u) << name << "\n" << run.output;
    };
    RunSideBySide(cases, row);
}

// A quit signal from the first instant, while the loader still maps the image's shared libraries
// and before any of the engine's code runs, is a quit like any other: the launcher blocked it
// before the image started, and the player reads it after its first frame. A few players at once.
TEST(SampleGameTest, AQuitSignalFromTheFirstInstantIsAQuit)
{
    struct Case
    {
        int delayMs; // after the image started
        int signal;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 20; ++i)
        cases.push_back({i * 150 / 19, SIGTERM});
    for (int delayMs : {0, 10, 40})
        cases.push_back({delayMs, SIGINT});
    const auto row = [&](const Case& c)
    {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + std::to_string(c.delayMs) + " ms");
        RunOptions options;
        options.signal = c.signal;
        options.signalAfterImageStartMs = c.delayMs;
        // The first frame compiles every shader the scenes draw with on the software rasteriser,
        // several at once here: seconds each under load.
        options.exitWithinSeconds = 30;
        const PlayerRun run = RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "", options);
        // Exit 0 comes only from the player's own clean-up.
        EXPECT_EQ(run.endedBy, 0) << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(CountOf(run.output, "Initialize engine version"), 1u) << run.output;
        EXPECT_EQ(CountOf(run.output, "OnApplicationQuit\n"), 1u) << run.output;
    };
    // As many at once as there are processors to run them (2 to 8): each first frame's shader
    // warm-up takes seconds of one processor, so eight players on two overran their time limit.
    cpu_set_t processors;
    CPU_ZERO(&processors);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(processors), &processors));
    const size_t atOnce = (size_t)std::max(2, std::min(8, CPU_COUNT(&processors)));
    for (size_t first = 0; first < cases.size(); first += atOnce)
        RunSideBySide(cases.data() + first, std::min(atOnce, cases.size() - first), row);
}

TEST(SampleGameTest, WithoutAnOpenGLDriverTheGraphicsStartFails)
{
    RunOptions options;
    options.environment = {{"LIBGL_DRIVERS_PATH", "/nonexistent"}};
    const PlayerRun run = RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "", options);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Unable to create OpenGL context format."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(
                  "PlayerInitEngineGraphics: InitializeEngineGraphics failed\nFailed to initialize engine "
                  "graphics\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Awake\n"), std::string::npos);
}

// The windowed player: the application's run loop on a private X server, the player window made by
// the screen manager, frames from the delegate's timer.
TEST(SampleGameTest, WindowedRunsFramesUntilTerminated)
{
    XvfbServer server("1024x768x24");
    ASSERT_FALSE(server.Display().empty());
    RunOptions options;
    options.arguments = {"-screen-width", "640", "-screen-height", "480"};
    options.display = server.Display();
    const PlayerRun run =
        RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Update 100\n", options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Level 1's load and the unused-asset report come between the first frames.
    const size_t update = run.output.find("Update 1\n");
    ASSERT_NE(update, std::string::npos) << run.output;
    EXPECT_LT(update, run.output.find("OnLevelWasLoaded 1\n")) << run.output;
    EXPECT_LT(run.output.find("OnLevelWasLoaded 1\n"), run.output.find("Update 3\n")) << run.output;
    EXPECT_NE(run.output.find("Update 3\n"), std::string::npos) << run.output;
    EXPECT_LT(run.output.find("Start\n"), update);
    EXPECT_NE(run.output.find("\n    Renderer: llvmpipe"), std::string::npos) << run.output;
    EXPECT_EQ(CountOf(run.output, "OnApplicationQuit\n"), 1u) << run.output;
    EXPECT_GT(run.output.find("OnApplicationQuit\n"), update);
    // The reflection probe's time-sliced render takes its ten frames.
    EXPECT_EQ(CountOf(run.output, "Reflection probe done after 10 frames\n"), 1u) << run.output;
    // The GI overlay manager was made at engine start (without it the type reads 0).
    EXPECT_EQ(CountOf(run.output, "GI overlay texture type 3\n"), 1u) << run.output;
    // The run's home has no ".config": the folder is made once, with its parent.
    EXPECT_EQ(CountOf(run.output, "Creating user config folder: "), 1u) << run.output;
    EXPECT_EQ(run.output.find("Could not create user config folder"), std::string::npos) << run.output;
}

TEST(SampleGameTest, AUserConfigFolderThatCannotBeMadeIsSaidOnce)
{
    XvfbServer server("1024x768x24");
    ASSERT_FALSE(server.Display().empty());
    const std::string folder = MakeTemporaryFolder("orvex-filehome");
    ASSERT_FALSE(folder.empty());
    WriteFile(folder + "/home", "a file, not a folder\n");
    RunOptions options;
    options.arguments = {"-screen-width", "640", "-screen-height", "480"};
    options.display = server.Display();
    options.environment = {{"HOME", folder + "/home"}};
    const PlayerRun run =
        RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Update 3\n", options);
    RemoveTemporaryFolder(folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "Creating user config folder: "), 1u) << run.output;
    EXPECT_EQ(CountOf(run.output, "Could not create user config folder "), 1u) << run.output;
}

TEST(SampleGameTest, WindowedSeesEveryMonitorAndStartsTheInputBackEnd)
{
    XvfbServer server("2048x768x24");
    ASSERT_FALSE(server.Display().empty());
    Display* monitors = DefineTwoTestMonitors(server.Display());
    ASSERT_NE(monitors, nullptr);
    std::vector<std::string> threads;
    RunOptions options;
    options.arguments = {"-screen-width", "640", "-screen-height", "480"};
    options.display = server.Display();
    options.threadNames = &threads;
    const PlayerRun run =
        RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Update 3\n", options);
    XCloseDisplay(monitors);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasThread(threads, kHotPlugThread)) << run.output;
    EXPECT_NE(run.output.find("Displays 2\n"), std::string::npos) << run.output;
}

// The shown top-level windows of the display: each one's height and whether it asks the window
// manager for no decorations.
struct ShownWindow
{
    int height;
    bool undecorated;
};
// The shown top-level windows of an open display with their attributes.
std::vector<std::pair<Window, XWindowAttributes>> ShownTopLevelWindows(Display* display)
{
    std::vector<std::pair<Window, XWindowAttributes>> shown;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            shown.emplace_back(children[i], attributes);
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

std::vector<ShownWindow> ShownWindows(const std::string& name)
{
    std::vector<ShownWindow> shown;
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return shown;
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    for (const auto& found : ShownTopLevelWindows(display))
    {
        const Window handle = found.first;
        ShownWindow window{found.second.height, false};
        Atom type;
        int format;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, handle, motif, 0, 5, False, motif, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr && format == 32 && items == 5)
        {
            const long* hints = reinterpret_cast<const long*>(data);
            window.undecorated = (hints[0] & 2) != 0 && hints[2] == 0; // decorations given, none
        }
        if (data != nullptr)
            XFree(data);
        shown.push_back(window);
    }
    XCloseDisplay(display);
    return shown;
}

// "-popupwindow" asks for a window without frame; a width that is no acceptable value is refused
// in one line and does not take the height option as its own.
TEST(SampleGameTest, PopUpWindowAndARefusedWidth)
{
    XvfbServer server("1024x768x24");
    ASSERT_FALSE(server.Display().empty());
    std::vector<ShownWindow> shown;
    RunOptions options;
    options.arguments = {"-popupwindow", "-screen-fullscreen", "0",  "-screen-width",
                         "-5",           "-screen-height",     "400"};
    options.display = server.Display();
    options.beforeSignal = [&] { shown = ShownWindows(server.Display()); };
    const PlayerRun run =
        RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Update 3\n", options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "Ignoring -screen-width -5: below the least value 300\n"), 1u)
        << run.output;
    EXPECT_EQ(CountOf(run.output, "Ignoring"), 1u) << run.output;
    ASSERT_EQ(shown.size(), 1u) << run.output;
    EXPECT_TRUE(shown[0].undecorated);
    EXPECT_EQ(shown[0].height, 400) << run.output;
}

// Takes the shown top-level windows of the display away from their client: destroys them, or has
// the server close the client's whole connection (as a window manager's kill does).
void TakeShownWindowsAway(const std::string& name, bool closeConnection)
{
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return;
    for (const auto& found : ShownTopLevelWindows(display))
    {
        if (closeConnection)
            XKillClient(display, found.first);
        else
            XDestroyWindow(display, found.first);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

// A window that goes away under the player ends it as a quit does, within 2 s, preferences saved:
// destroyed while the connection stays (no flood of errors about it), with the connection gone
// (the render thread must not spin on the dead connection, nor the frame wait for it), or with the
// whole server gone (every connection of the player lost at once: the display services' own one
// must not end the process as Xlib would); a SIGTERM meanwhile ends it too. The players run side
// by side, each on a server of its own.
TEST(SampleGameTest, AWindowThatGoesAwayEndsThePlayerAsAQuit)
{
    enum Loss
    {
        kWindowDestroyed,
        kConnectionClosed,
        kServerKilled,
    };
    struct Case
    {
        const char* name;
        Loss loss;
        int signal; // sent right after; 0: none
        const char* line;
    } cases[] = {
        {"window destroyed", kWindowDestroyed, 0, "The player window was destroyed\n"},
        {"connection closed", kConnectionClosed, 0, "Lost the connection to the X display\n"},
        {"connection closed, then SIGTERM", kConnectionClosed, SIGTERM,
         "Lost the connection to the X display\n"},
        {"server killed", kServerKilled, 0, "Lost the connection to the X display\n"},
    };
    const size_t count = sizeof(cases) / sizeof(cases[0]);
    std::vector<PlayerRun> runs(count);
    std::vector<std::string> prefs(count);
    std::vector<std::thread> players;
    for (size_t i = 0; i < count; ++i)
        players.emplace_back(
            [&, i]
            {
                XvfbServer server("1024x768x24");
                if (server.Display().empty())
                    return;
                RunOptions options;
                options.arguments = {"-screen-width", "640", "-screen-height", "480"};
                options.display = server.Display();
                options.signal = cases[i].signal;
                // The quit alone, from the loss (or the signal right after it).
                options.exitWithinSeconds = 2;
                options.beforeSignal = [&]
                {
                    if (cases[i].loss == kServerKilled)
                        server.Stop();
                    else
                        TakeShownWindowsAway(server.Display(), cases[i].loss == kConnectionClosed);
                };
                options.afterExit = [&](const std::string& home)
                { prefs[i] = ReadWholeFile(home + "/Library/Preferences/OrvexPlayer.prefs"); };
                runs[i] =
                    RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Update 3\n", options);
            });
    for (std::thread& player : players)
        player.join();
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Killed (-1) when not ended within the bound.
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].output;
        EXPECT_EQ(CountOf(runs[i].output, c.line), 1u) << runs[i].output;
        EXPECT_EQ(CountOf(runs[i].output, "OnApplicationQuit\n"), 1u) << runs[i].output;
        EXPECT_EQ(runs[i].output.find("X protocol error"), std::string::npos) << runs[i].output;
        EXPECT_NE(prefs[i].find("Screenmanager Resolution Width=640\n"), std::string::npos) << prefs[i];
    }
}

TEST(SampleGameTest, WindowedWithoutADisplayFails)
{
    RunOptions options;
    options.arguments = {};
    const PlayerRun run = RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "", options);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Could not open the X display"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Initialize engine version"), std::string::npos) << run.output;
}

// The pixels of a PNG file as RGB (or RGBA) rows from the top; empty when it cannot be read.
std::vector<unsigned char> ReadPngRgb(const std::string& path, int& width, int& height,
                                      png_uint_32 format = PNG_FORMAT_RGB)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    image.format = format;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    width = (int)image.width;
    height = (int)image.height;
    return pixels;
}

// The script renders its camera in frame 3 and captures the frame: the lit crate and floor, on the
// camera's background colour, inverted by the camera's opaque image effect, then level 1's halo and
// the stage's lens flare; headless and in a window.
TEST(SampleGameTest, TheCameraDrawsTheTexturedCrateIntoTheScreenshot)
{
    // Both runs side by side.
    const auto row = [&](const bool windowed)
    {
        SCOPED_TRACE(windowed ? "windowed" : "batch mode");
        const std::string folder = MakeTemporaryFolder("orvex-crate");
        ASSERT_FALSE(folder.empty());
        const std::string bundle = CopySampleGame(folder);
        ASSERT_FALSE(bundle.empty());
        XvfbServer server("1024x768x24");
        RunOptions options;
        if (windowed)
        {
            ASSERT_FALSE(server.Display().empty());
            options.arguments = {"-screen-width", "640", "-screen-height", "480"};
            options.display = server.Display();
        }
        const PlayerRun run = RunPlayer(bundle + "/Contents/MacOS/OrvexPlayer", "Update 100\n", options);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // The one behind the cameras is seen by no camera; in the window the reflection probe's
        // renders see it through their -Z face, twice. In batch mode
        // only the script's renders in frame 3 see the crate, so two frames on, unseen since, it is
        // told it became invisible; the window's frames see it every frame but frame 7's, whose
        // cameras the probe turns off for the GUI capture, so it is told it became invisible and
        // then visible again.
        EXPECT_EQ(CountOf(run.output, "OnBecameVisible Hidden Crate\n"), windowed ? 2u : 0u) << run.output;
        // The caption's rectangle against the 640 x 480 window and the GUI layer's hit tests; the
        // created cube moved three times by 0.05 along x; the main camera found by its tag.
        // The 2D crate awake in frame 3, and after ten fixed steps of free fall (0.2 - 9.81 x 0.02^2 x 55).
        // The stage's quad sprite (vertex 0 its upper left), a tight one of the same opaque texture
        // (the four corners) and its one-triangle override.
        EXPECT_EQ(CountOf(run.output, "Wrote tint.png\nGUIText rect 32 419 25 37\nHitTest Badge none\n"
                                      "Sprite Tile 4 6 uv 0.00 1.00 extents 0.16 0.16 0.10\n"
                                      "Sprite tight 4 6 override 3 3\n"
                                      "Cube (1.40, 0.00, 0.00)\nCamera.main Main Camera\nBody2D awake True\n"
                                      // Sparks, run half a second (25 steps of 0.02) before the cameras
                                      // drew: its burst of ten, born at the end of the first step, moved
                                      // 24 steps at 0.4 a second along world +x from x = 1.
                                      "Particles 10 paused True\nParticle x 1.192\n"),
                  1u)
            << run.output;
        EXPECT_EQ(CountOf(run.output, "Body2D fixed 10 y -0.016\n"), 1u) << run.output;
        // Sparks' start colour in 8-bit steps and space 2 read as world, set after its picture.
        EXPECT_EQ(CountOf(run.output, "Particles startColor 0.502 space 1\n"), 1u) << run.output;
        // Under the ray beside the 2D crate lies only the ground; the one through it meets the crate,
        // then the ground.
        EXPECT_EQ(CountOf(run.output, "Particle x 1.192\nRaycast2D Ground2D\nPhysics2D RaycastNonAlloc 2 Crate2D "
                                      "Ground2D\nPhysics2D gravity -9.81\n"),
                  1u)
            << run.output;
        // Sparks does not play on awake: stopped and empty the frame before (after the audio line).
        // The logged warning and error come with their source lines between the blocks (and, in
        // a client run, the network's address lines may come in anywhere).
        const std::string frame2[] = {
            "Update 2\nAudioSettings 48000 1024 4\nClip Beep 0.100 4800 1 48000\n"
            "Clip data 0.02878 0.49994\n"
            // No capture devices on the machines the tests run on.
            "Webcams 0 Microphones 0\n"
            // The speaker keeps its pitch when given NaN; the zone's values come back clamped.
            "Speaker Beep 1.00 500.00 0\n", "Attempt to set pitch to NaN value from script ignored!\n",
            "\nSpeaker pitch 1.00\nCave 0.30 0\nCannot get pixels when webcam is not running\n",
            "\nWebCam no camera available. 320 240 30.0 16\n"
            // The sample mixer's groups and its exposed volume at 0 dB.
            "Mixer groups 2 Master Music\nMixer MusicVolume True 0.00\n"
            "Particles 0 stopped True\n"};
        size_t after = 0;
        for (const std::string& block : frame2)
        {
            EXPECT_EQ(CountOf(run.output, block), 1u) << block << run.output;
            const size_t at = run.output.find(block, after);
            EXPECT_NE(at, std::string::npos) << block << run.output;
            after = at == std::string::npos ? after : at;
        }
        if (windowed)
        {
            EXPECT_EQ(CountOf(run.output, "Update 3\nScreenshot Crate.png\n"), 1u) << run.output;
            EXPECT_EQ(CountOf(run.output, "OnBecameVisible Crate\n"), 2u) << run.output;
            // Frame 8's script lines (level 1's GI camera writes its picture) may come between.
            const size_t invisible = run.output.find("OnBecameInvisible Crate\n");
            ASSERT_NE(invisible, std::string::npos) << run.output;
            EXPECT_LT(run.output.find("OnBecameVisible Crate\n"), invisible) << run.output;
            EXPECT_NE(run.output.find("OnBecameVisible Crate\n", invisible), std::string::npos) << run.output;
        }
        else
        {
            EXPECT_EQ(CountOf(run.output, "OnBecameVisible Crate\n"), 1u) << run.output;
            const size_t seen = run.output.find("Update 3\nOnBecameVisible Crate\nScreenshot Crate.png\n");
            EXPECT_NE(seen, std::string::npos) << run.output;
            EXPECT_EQ(CountOf(run.output, "OnBecameInvisible Crate\n"), 1u) << run.output;
            EXPECT_GT(run.output.find("OnBecameInvisible Crate\n"), seen) << run.output;
        }
        // Written into the data folder, the player's current folder.
        int width = 0, height = 0;
        const std::vector<unsigned char> pixels =
            ReadPngRgb(bundle + "/Contents/Data/Crate.png", width, height);
        RemoveTemporaryFolder(folder);
        ASSERT_FALSE(pixels.empty()) << run.output;
        ASSERT_EQ(640, width);
        ASSERT_EQ(480, height);
        struct Pixel
        {
            int x, y; // y from the top
            unsigned char rgb[3];
            int tolerance;
        } expected[] = {// The main camera's opaque effect inverts what it drew before the glass. The crate
                        // turned 45 degrees under the sun at half intensity with flat ambient 0.2:
                        // the white texels of the face towards the sun (N.L 0.42), of the face away
                        // from it (ambient only), and the floor (N.L 0.8), each inverted; the floor
                        // beside the crate lies in its shadow: ambient only (51), inverted.
                        {264, 240, {150, 150, 150}, 1},
                        {375, 240, {204, 204, 204}, 1},
                        {150, 400, {102, 102, 102}, 1},
                        {432, 316, {204, 204, 204}, 1},
                        // The inverted clear colour.
                        {2, 2, {204, 153, 102}, 0},
                        // The inset camera's corner: its clear colour, and the crate's top seen from
                        // above, vertex lit (the sun's N.L 0.8 at half intensity and twice half the
                        // equator ambient); the inset leaves the floor's layer 8 out and has no effect.
                        {636, 4, {255, 255, 0}, 0},
                        {560, 60, {131, 134, 136}, 1},
                        // "Deferred Mark", which only the deferred main camera draws: its green
                        // albedo under the ambient light alone (its face turns from the sun), inverted.
                        {431, 73, {255, 204, 255}, 1},
                        // The projector's (1, 0.5, 0.5) multiplied into the inverted floor (projectors
                        // draw after the opaque effect), and the floor beside it.
                        {580, 380, {102, 51, 51}, 1},
                        {450, 380, {102, 102, 102}, 1},
                        // The sign's block, in its colour over the font's fully covered glyph, drawn
                        // with the transparent objects after the effect.
                        {560, 290, {255, 204, 0}, 0},
                        // The script made it two blocks, still centred: they reach both sides, and
                        // the first glyph's filtered right edge meets the second at x 568.9.
                        {568, 302, {255, 204, 0}, 8},
                        {548, 302, {255, 204, 0}, 0},
                        {589, 302, {255, 204, 0}, 0},
                        // "Sprite": the tile's white and cyan halves tinted (1, 0.5, 1), drawn with the
                        // transparent objects after the effect.
                        {558, 190, {255, 128, 255}, 1},
                        {582, 190, {0, 128, 255}, 1},
                        // "Glass": red at 0.6 over the inverted clear colour, drawn after the effect.
                        {70, 178, {235, 61, 41}, 1},
                        // "Procedural Tile": "Tile_Diffuse" as "Sample Procedural" generated it at
                        // load, red and blue blended at a quarter, unlit after the effect.
                        {174, 190, {191, 0, 64}, 0},
                        // "Crate2D" before the glass: its flat blue, unlit and unblended after the
                        // effect (its centre; it has fallen a pixel or two by the capture).
                        {112, 201, {0, 0, 255}, 0},
                        // The small crate the probe submits each frame without a game object, lit as
                        // the crate is: a white texel of a face the sun does not reach, ambient only,
                        // inverted.
                        {78, 59, {204, 204, 204}, 1},
                        // The main camera's GUI layer: the caption's block in cyan near the upper
                        // left, the magenta badge near the lower right.
                        {44, 42, {0, 255, 255}, 0},
                        {576, 432, {255, 0, 255}, 0},
                        // Level 1's green halo above the crate, added after the effect over the
                        // inverted clear colour at its centre; the inset leaves its layer out.
                        {320, 68, {204, 217, 102}, 2},
                        // The lens flare up and to the left: its white square of light blue 0.4
                        // added over the inverted clear colour.
                        {181, 74, {204, 153, 204}, 2},
                        // The probe's primitive cube right of the crate, turned 45 degrees with the
                        // default material, lit as the crate's white texels are: the face towards the
                        // sun and the one away from it, inverted.
                        {500, 240, {150, 150, 150}, 1},
                        {530, 240, {204, 204, 204}, 1},
                        // "Title" reads "Orvex" in white above the crate: the stems of its "O" and
                        // "r", and the inverted clear colour inside the "O".
                        {386, 25, {255, 255, 255}, 2},
                        {403, 26, {255, 255, 255}, 2},
                        {392, 25, {204, 153, 102}, 0},
                        // "Sparks": the ten green particles of the frame's simulation together, a 0.2
                        // square after the effect; where the emitter stands, the inverted clear colour.
                        {486, 184, {0, 255, 0}, 0},
                        {458, 184, {204, 153, 102}, 0}};
        for (const Pixel& p : expected)
        {
            const unsigned char* at = &pixels[((size_t)p.y * 640 + (size_t)p.x) * 3];
            // Blended and lit pixels may round either way.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p.rgb[c], at[c], p.tolerance) << p.x << "," << p.y << " channel " << c;
        }
    };
    RunSideBySide({false, true}, row);
}

// In frames 4 and 5 the probe renders its sky camera, facing +Z and then turned to face +X, and
// captures each frame: the six-sided sky's pass 0 and then its pass 2 cover the screen.
TEST(SampleGameRunTest, TheSkyCameraDrawsTheSixSidedSkyFaceByFace)
{
    const std::string& bundle = SampleRun().bundle;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "Screenshot Sky.png\n"), 1u) << run.output;
    EXPECT_EQ(CountOf(run.output, "Screenshot SkyEast.png\n"), 1u) << run.output;
    const struct
    {
        const char* name;
        unsigned char rgb[3];
    } skies[] = {{"Sky.png", {230, 60, 60}}, {"SkyEast.png", {60, 60, 230}}};
    for (const auto& sky : skies)
    {
        int width = 0, height = 0;
        const std::vector<unsigned char> pixels =
            ReadPngRgb(bundle + "/Contents/Data/" + sky.name, width, height);
        ASSERT_EQ(640u * 480u * 3u, pixels.size()) << sky.name << "\n" << run.output;
        for (const int at : {(2 * 640 + 2) * 3, (240 * 640 + 320) * 3})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(sky.rgb[c], pixels[(size_t)at + c]) << sky.name << " at " << at << " channel " << c;
    }
}

// In frame 7 the probe captures the GUI at twice the screen's size; only that capture repaints it
// in batch mode, so its OnGUI sees its first Layout and then its first Repaint there.
TEST(SampleGameRunTest, TheProbesOnGUIRunsInTheEnlargedGUICapture)
{
    const std::string& bundle = SampleRun().bundle;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Other lines of that frame (the download that finishes then) may come between.
    const size_t capture = run.output.find("Screenshot GUI.png\n");
    ASSERT_NE(capture, std::string::npos) << run.output;
    EXPECT_EQ(CountOf(run.output.substr(capture), "OnGUI Layout\nOnGUI Repaint\n"), 1u) << run.output;
    EXPECT_EQ(CountOf(run.output, "OnGUI "), 2u) << run.output;
    // The built-in game skin, its styles read back with their looks.
    EXPECT_EQ(CountOf(run.output, "GUI skin GameSkin button True 18\n"), 1u) << run.output;
    // The canvas the next frame: first in the draw list, the screen's size, its three renderers'
    // depths in hierarchy order, and the scripts' will-render hook called.
    EXPECT_EQ(CountOf(run.output, "Canvas HUD order 0 rect 640x480 depths 0 1 2 willRender True\n"), 1u)
        << run.output;
    // Frame 9: the procedural tile regenerated three quarters of the way to blue, its preset's
    // factor line, and the HUD's front quad against two points and snapped.
    EXPECT_EQ(CountOf(run.output, "Procedural factor 0.75 pixel 64 0 191 255\n"
                                  "Preset <presetinput identifier=\"factor\" uid=\"3\" type=\"0\" value=\"0.750000\"/>\n"
                                  "RectTransformUtility True False 10 4\n"),
              1u)
        << run.output;
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels = ReadPngRgb(bundle + "/Contents/Data/GUI.png", width, height);
    ASSERT_FALSE(pixels.empty()) << run.output;
    EXPECT_EQ(1280, width);
    EXPECT_EQ(960, height);
    // The probe's blue full block over its green box, both at twice their GUI size: the glyph
    // covers GUI x 200-223, y 20-57, the box 200-263, 20-67.
    struct Expected
    {
        int x, y;
        unsigned char rgb[3];
    };
    // Then the stage's overlay canvas: "Back" green, "Front" red over it, "Side" green.
    const Expected expected[] = {{424, 76, {0, 0, 255}},
                                 {480, 120, {0, 160, 0}},
                                 {120, 838, {0, 200, 0}},
                                 {200, 758, {255, 0, 0}},
                                 {480, 798, {0, 200, 0}}};
    for (const Expected& e : expected)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(e.rgb[c], pixels[((size_t)e.y * width + e.x) * 3 + c])
                << e.x << ", " << e.y << " channel " << c;
    // The default skin's label "Orvex" at GUI (300, 446) and button "Play" at (420, 446), both in
    // the default font as FreeType renders it: the brightest red within two pixels of a point of a
    // stroke, and every pixel within two of a point where no stroke passes (inside the "O"; the
    // button's face beside its word).
    const auto red = [&](int x, int y) { return pixels[((size_t)y * width + x) * 3]; };
    const auto brightest = [&](int x, int y)
    {
        int most = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                most = std::max(most, (int)red(x + dx, y + dy));
        return most;
    };
    const auto plain = [&](int x, int y, int value)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (red(x + dx, y + dy) != value)
                    return false;
        return true;
    };
    const int screen = red(20, 700);
    EXPECT_GT(brightest(609, 915), screen + 120);
    EXPECT_GT(brightest(627, 915), screen + 120);
    EXPECT_TRUE(plain(618, 915, screen));
    const int face = red(850, 900);
    EXPECT_NE(face, screen);
    EXPECT_GT(brightest(912, 925), face + 70);
    EXPECT_TRUE(plain(870, 925, face));
}

// The script encodes the Checker asset, and "Sample Tint" drawn over a 64 x 64 render texture and
// read back, into the folder ORVEX_SAMPLE_OUTPUT names.
TEST(SampleGameRunTest, TheProbeWritesTheCheckerAndItsTintReadBackFromARenderTexture)
{
    const std::string& folder = SampleRun().output;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "Screenshot Crate.png\nWrote checker.png\nWrote tint.png\n"), 1u)
        << run.output;
    int checkerWidth = 0, checkerHeight = 0, tintWidth = 0, tintHeight = 0;
    const std::vector<unsigned char> checker =
        ReadPngRgb(folder + "/checker.png", checkerWidth, checkerHeight, PNG_FORMAT_RGBA);
    const std::vector<unsigned char> tint =
        ReadPngRgb(folder + "/tint.png", tintWidth, tintHeight, PNG_FORMAT_RGBA);
    ASSERT_EQ(8, checkerWidth);
    ASSERT_EQ(8, checkerHeight);
    ASSERT_EQ(64, tintWidth);
    ASSERT_EQ(64, tintHeight);
    // The builder's checks: red and white of 2 x 2 texels, red in the bottom left corner; the
    // files' rows run from the top.
    auto red = [](int x, int yFromBottom) { return ((x / 2) + (yFromBottom / 2)) % 2 == 0; };
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
        {
            const std::vector<int> expected =
                red(x, 7 - row) ? std::vector<int>{255, 0, 0, 255} : std::vector<int>{255, 255, 255, 255};
            const unsigned char* at = &checker[((size_t)row * 8 + (size_t)x) * 4];
            EXPECT_EQ(expected, (std::vector<int>{at[0], at[1], at[2], at[3]}))
                << "checker " << x << "," << row;
        }
    // The material repeats the checker twice across (4 x 4 pixels a texel) and tints it by its
    // _Color (1, 0.5, 0.25, 1).
    for (int row = 0; row < 64; ++row)
        for (int x = 0; x < 64; ++x)
        {
            const std::vector<int> expected = red((x / 4) % 8, ((63 - row) / 4) % 8)
                                                  ? std::vector<int>{255, 0, 0, 255}
                                                  : std::vector<int>{255, 128, 64, 255};
            const unsigned char* at = &tint[((size_t)row * 64 + (size_t)x) * 4];
            ASSERT_EQ(expected, (std::vector<int>{at[0], at[1], at[2], at[3]})) << "tint " << x << "," << row;
        }
}
// At frame 4 the script quad is drawn at once with the glass's pass (red at 0.6 alpha) over a black
// 64 x 64 render texture, offset to cover its middle half.
TEST(SampleGameRunTest, TheProbeDrawsItsQuadWithTheGlassPassIntoARenderTexture)
{
    const std::string& folder = SampleRun().output;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "Wrote quad.png\n"), 1u) << run.output;
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels =
        ReadPngRgb(folder + "/quad.png", width, height, PNG_FORMAT_RGBA);
    ASSERT_EQ(64, width);
    ASSERT_EQ(64, height);
    const auto at = [&](int x, int row)
    {
        const unsigned char* p = &pixels[((size_t)row * 64 + (size_t)x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ((std::vector<int>{153, 0, 0}), at(32, 32));
    EXPECT_EQ((std::vector<int>{153, 0, 0}), at(17, 46));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), at(2, 2));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), at(15, 32));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), at(32, 49));
}

// The core utility calls' lines, and the checker written at frame 3 read back as a file:// download.
TEST(SampleGameRunTest, TheProbeHashesLoadsResourcesRecordsAndDownloadsItsChecker)
{
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Hash128 01234567890000000000000000000000\nResources Checker all 1 mesh null\n"
                              "Gradient 2 (1, 0, 0, 255) 0 1\nCommandBuffer Unnamed command buffer 0 12\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(CountOf(run.output, "WWW checker.png 8x8\n"), 1u) << run.output;
    // The image is the file's, not the loader's stand-in for a failed download.
    EXPECT_EQ(run.output.find("had the following error when downloading"), std::string::npos) << run.output;
}

// Level 1's GI camera draws the floor's realtime irradiance (RGBM, range 8, decoded by its shader)
// into 9 x 9 targets: in frame 8 under the flat sky 0.2 alone, the floor's middle texel 1 m below
// the glow seeing the sky but for the glow's form factor 1/pi: 0.2 (1 - 1/pi), RGBM (185, 185,
// 185, 6); in frame 9 with the glow's emission (2, 0, 0) set in frame 8 added through the form
// factor: (0.7729, 0.1363, 0.1363), RGBM (251, 44, 44, 25). In frame 17 the GI debug overlay of
// the floor's system over the same camera's 640 x 480 target: the 11 x 11 irradiance texture as a
// 470 x 470 panel at (5, 5), point-filtered and undecoded, in a white frame at (4, 4); texel (4, 5)
// lies 4/9 m from under the glow: F = 1 / (pi (1 + (4/9)^2)^2), RGBM (244, 63, 63, 20). Headless
// and in a window.
TEST(SampleGameTest, TheGICameraDrawsTheFloorsIrradianceAndItsDebugOverlay)
{
    const auto row = [&](const bool windowed)
    {
        SCOPED_TRACE(windowed ? "windowed" : "batch mode");
        const std::string folder = MakeTemporaryFolder("orvex-gi-shot");
        ASSERT_FALSE(folder.empty());
        XvfbServer server("1024x768x24");
        RunOptions options;
        options.environment = {{"ORVEX_SAMPLE_OUTPUT", folder}};
        if (windowed)
        {
            ASSERT_FALSE(server.Display().empty());
            options.arguments = {"-screen-width", "640", "-screen-height", "480"};
            options.display = server.Display();
        }
        const PlayerRun run =
            RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Wrote GIOverlay.png\n", options);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const size_t plain = run.output.find("Wrote GI.png\n");
        const size_t emissive = run.output.find("Wrote GIEmissive.png\n");
        const size_t overlay = run.output.find("Wrote GIOverlay.png\n");
        ASSERT_NE(plain, std::string::npos) << run.output;
        ASSERT_NE(emissive, std::string::npos) << run.output;
        ASSERT_NE(overlay, std::string::npos) << run.output;
        EXPECT_LT(plain, emissive);
        // After the reflection probe's ten frames, which only the window's frames draw.
        if (windowed)
        {
            EXPECT_LT(run.output.find("Reflection probe done after 10 frames\n"), overlay) << run.output;
        }
        struct Shot
        {
            const char* name;
            int width, height;
            int x, y; // y from the top
            unsigned char rgb[3];
        } shots[] = {{"GI.png", 9, 9, 4, 4, {35, 35, 35}},
                     {"GIEmissive.png", 9, 9, 4, 4, {197, 35, 35}},
                     {"GIOverlay.png", 640, 480, 4, 240, {255, 255, 255}},
                     {"GIOverlay.png", 640, 480, 197, 240, {244, 63, 63}}};
        for (const Shot& shot : shots)
        {
            int width = 0, height = 0;
            const std::vector<unsigned char> pixels = ReadPngRgb(folder + "/" + shot.name, width, height);
            ASSERT_EQ((size_t)shot.width * shot.height * 3, pixels.size()) << shot.name << "\n" << run.output;
            const unsigned char* at = &pixels[((size_t)shot.y * shot.width + (size_t)shot.x) * 3];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(shot.rgb[c], at[c], 1)
                    << shot.name << " " << shot.x << "," << shot.y << " channel " << c;
        }
        RemoveTemporaryFolder(folder);
    };
    RunSideBySide({false, true}, row);
}

// One pixel of a picture a sample-game script wrote, y from the top.
struct ShotPixel
{
    int x, y;
    unsigned char rgb[3];
    int tolerance = 1;
};

// The shared run of the sample game holds its line, and the picture it wrote into the output
// folder holds the pixels (within their tolerance, 1 a channel unless said).
void ExpectSampleShot(const char* line, const std::string& picture, int width, int height,
                      std::initializer_list<ShotPixel> expected, const std::vector<std::string>& lines = {},
                      const std::vector<std::string>& absent = {})
{
    const std::string& folder = SampleRun().output;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find(line), std::string::npos) << run.output;
    for (const std::string& text : lines)
        EXPECT_EQ(CountOf(run.output, text), 1u) << text << "\n" << run.output;
    for (const std::string& text : absent)
        EXPECT_EQ(CountOf(run.output, text), 0u) << text << "\n" << run.output;
    int readWidth = 0, readHeight = 0;
    const std::vector<unsigned char> pixels = ReadPngRgb(folder + "/" + picture, readWidth, readHeight);
    ASSERT_EQ((size_t)width * (size_t)height * 3u, pixels.size()) << run.output;
    for (const ShotPixel& pixel : expected)
    {
        const unsigned char* at = &pixels[((size_t)pixel.y * (size_t)width + (size_t)pixel.x) * 3];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel.rgb[c], at[c], pixel.tolerance) << picture << " " << pixel.x << "," << pixel.y << " channel " << c;
    }
}

// "Mover"'s Animator, woken in the first fixed step, slides "Slider" from -0.5 to 0.5 in a second
// and reports its state and layer to the script;
// the shot after 60 passes sees the red cube at its end (32 pixels a unit): columns 40-55, rows
// 8-23 from the top; where it started is black.
TEST(SampleGameRunTest, TheAnimatorSlidesTheCubeInFixedStepsAndTheShotSeesItAtTheEnd)
{
    const std::string& folder = SampleRun().output;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const size_t lines = run.output.find("Slider 10 -0.30\n");
    ASSERT_NE(lines, std::string::npos) << run.output;
    // What the Animator says it plays: the state "Slide" of a 1 s clip, its time running on past the end.
    EXPECT_EQ(run.output.find("Slider state True 0.20 1.00\nSlider layers 1 Base Layer\n", lines),
              lines + std::string("Slider 10 -0.30\n").size())
        << run.output;
    const size_t later = run.output.find("Slider 40 0.30\n", lines);
    ASSERT_NE(later, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Slider 60 0.50\nSlider state True 1.20 1.00\n", later), std::string::npos) << run.output;
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels = ReadPngRgb(folder + "/Animated.png", width, height);
    ASSERT_EQ(64u * 64u * 3u, pixels.size()) << run.output;
    struct Pixel
    {
        int x, y;
        unsigned char rgb[3];
    } expected[] = {{48, 16, {255, 0, 0}}, {40, 8, {255, 0, 0}}, {55, 23, {255, 0, 0}},
                    {16, 16, {0, 0, 0}},   {39, 16, {0, 0, 0}},  {48, 24, {0, 0, 0}}};
    for (const Pixel& pixel : expected)
    {
        const unsigned char* at = &pixels[((size_t)pixel.y * 64 + (size_t)pixel.x) * 3];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel.rgb[c], at[c], 1) << pixel.x << "," << pixel.y << " channel " << c;
    }
}

// Level 1's physics camera, after the hundredth fixed step, sees the blue 3 x 1 floor at 16 pixels
// a unit: columns 8-55, rows 40-55 from the top, and the red crate that fell onto it from four units
// up: columns and rows 24-39; beside it the green crate on its mesh's convex hull, resting on the
// hull's own surface: columns 41-56, rows 24-39; black beside and above them. Each crate's script
// prints its free fall, its first touch and its rest, the red one's then what three rays hit; the
// ball behind them what its push did.
TEST(SampleGameRunTest, ThePhysicsCameraDrawsTheFloorAndTheFallenCrate)
{
    const std::string& folder = SampleRun().output;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find("Wrote Physics.png\n"), std::string::npos) << run.output;
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels = ReadPngRgb(folder + "/Physics.png", width, height);
    ASSERT_EQ(64u * 64u * 3u, pixels.size()) << run.output;
    struct Pixel
    {
        int x, y; // y from the top
        unsigned char rgb[3];
    } expected[] = {{32, 48, {0, 0, 255}}, {8, 40, {0, 0, 255}}, {55, 55, {0, 0, 255}}, {4, 48, {0, 0, 0}},
                    {32, 8, {0, 0, 0}},    {32, 32, {255, 0, 0}}, {24, 24, {255, 0, 0}}, {39, 39, {255, 0, 0}},
                    {32, 20, {0, 0, 0}},   {20, 32, {0, 0, 0}},   {49, 32, {0, 255, 0}}, {42, 25, {0, 255, 0}},
                    {49, 22, {0, 0, 0}}};
    for (const Pixel& pixel : expected)
    {
        const unsigned char* at = &pixels[((size_t)pixel.y * 64 + (size_t)pixel.x) * 3];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel.rgb[c], at[c], 1) << pixel.x << "," << pixel.y << " channel " << c;
    }
    // y = 4 - 9.81 x 0.02^2 x n(n + 1) / 2 before the touch, in order, each once.
    size_t from = 0;
    for (const char* line : {"Physics Crate step 10 y 3.784\n", "Physics Crate step 20 y 3.176\n",
                             "Physics Crate step 30 y 2.175\n", "OnCollisionEnter Physics Crate\n",
                             "Physics Crate rest True\n",
                             // Then three rays down: onto the crate, past it onto the floor, beside both.
                             "Raycast Physics Crate point (-100.0, 1.5, 0.0) normal (0.0, 1.0, 0.0) distance 8.5\n",
                             "Raycast Physics Floor point (-100.0, 0.5, 0.0) normal (0.0, 1.0, 0.0) distance 9.5\n",
                             "Raycast miss\n"})
    {
        const size_t at = run.output.find(line, from);
        ASSERT_NE(std::string::npos, at) << line << run.output;
        EXPECT_EQ(std::string::npos, run.output.find(line, at + 1)) << line;
        from = at + 1;
    }
    // The ball pushed along +x by an impulse of 4 at mass 2 covers 2 units in 50 steps; reading
    // its collider's material makes the collider's own instance, which is then the shared one.
    for (const char* line : {"Physics Ball step 50 x -100.000 vx 2.000 mass 2.0\n",
                             "Physics Ball material Default (Instance) same True\n", "Physics overlap 1\n"})
    {
        const size_t at = run.output.find(line);
        ASSERT_NE(std::string::npos, at) << line << run.output;
        EXPECT_EQ(std::string::npos, run.output.find(line, at + 1)) << line;
    }
    for (const char* line : {"Physics Mesh Crate step 10 y 3.784\n", "Physics Mesh Crate step 20 y 3.176\n",
                             "Physics Mesh Crate step 30 y 2.175\n", "OnCollisionEnter Physics Mesh Crate\n",
                             "Physics Mesh Crate rest True\n"})
    {
        const size_t at = run.output.find(line);
        ASSERT_NE(std::string::npos, at) << line << run.output;
        EXPECT_EQ(std::string::npos, run.output.find(line, at + 1)) << line;
    }
}

// Level 1's navigation settings load "Sample NavMesh" without a word; from frame 20 the navigation
// camera's script reads the crowd's settings, sees negative values clamped and puts them back.
TEST(SampleGameRunTest, TheNavigationSettingsLoadTheSampleMeshAndScriptsReachTheCrowdSettings)
{
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const size_t first = run.output.find("NavMesh manager 100 2.00\n");
    ASSERT_NE(std::string::npos, first) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("NavMesh clamped 0 0.00\n", first)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Creating NavMesh failed")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Loading NavMesh")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Loading additional NavMesh")) << run.output;
}

// From frame 20 the navigation camera's script finds the path around the block and sends the agent
// along it at 0.02 s a step: 1.7296 m down the first leg after 50 updates, at the far end after 400.
// Seen from above (8 pixels a metre, +z up) the red agent stands at the end, the white floor where
// it started, the blue block between. Then the carving gate south of the block, widened by the
// agent radius to x 203-205, cuts the way round: the path is only partial.
TEST(SampleGameRunTest, TheNavigationAgentWalksAroundTheBlock)
{
    ExpectSampleShot("Nav gate path 1\n", "Nav.png", 64, 64,
                     {{56, 24, {255, 0, 0}}, {8, 24, {255, 255, 255}}, {32, 16, {0, 0, 255}}},
                     {"Nav agent on mesh True\n",
                      "Nav path 0 corners 4 (201.00, 0.00, 5.00) (202.50, 0.00, 2.50) (205.50, 0.00, 2.50) "
                      "(207.00, 0.00, 5.00)\n",
                      "Nav destination True\n", "Nav sample True (201.00, 0.00, 5.00) 1.00\n",
                      "Nav gate height 2.00 radius 0.50 size (1.00, 2.00, 3.00)\n", "Nav agent 50 (201.89, 0.50, 3.52)\n",
                      "Nav agent 400 (207.00, 0.50, 5.00)\n", "Wrote Nav.png\n"});
}

// Level 1's terrain camera reads "Sample Terrain Data" through the scripting API: its resolution and
// the heights either side of cell (10, 7)'s diagonal (a plain bilinear blend would give 0.2684 and
// 0.1714). Then "Terrain", the active terrain, samples the same points, its far corner and its origin
// relative to its own position. Then the camera draws it from 30 m above its middle (about 0.54 m a
// pixel, +z up): patch (1, 1), the only one within the base-map distance, shows layer B as it is;
// the others show the base map, whose blend gives layer A as (199, 99, 49) and layer B as
// (39, 159, 79); beyond the -x edge is black. The one detail object, a magenta 6 x 1 x 6 slab about
// (305, 327), covers (11, 11); the one tree, a yellow 3 x 2 x 3 box drawn as a mesh tree on the
// ground at about (326, 306), covers (51, 51). "Wind Tree"'s box, 3 wide about (327, 327) with its
// top at 3.5, shows the wind its Tree wrote in the box's own axes, (_Wind.x, _Wind.w, _Wind.z) =
// (0, 0.2, 0.6), at (54, 9). No terrain shader is missing. Before the shot, a block of stored heights,
// and a block outside that raises.
TEST(SampleGameRunTest, TheTerrainScriptReadsTheSampleTerrainData)
{
    ExpectSampleShot("Wrote Terrain.png\n", "Terrain.png", 64, 64,
                     {{20, 44, {199, 99, 49}},
                      {24, 24, {199, 99, 49}},
                      {44, 44, {39, 159, 79}},
                      {44, 20, {40, 160, 80}},
                      {0, 32, {0, 0, 0}},
                      {11, 11, {255, 0, 255}},
                      {51, 51, {255, 255, 0}},
                      {54, 9, {0, 51, 153}}},
                     {"TerrainData 33 0.2560 0.1590\n",
                      // Samples (11, 7) and (11, 8) of the block from (10, 7).
                      "Terrain SampleHeight 0.2560 0.1590 2.0480 0.0000\nTerrainData heights 2 3 0.1080 0.0537\n"
                      "TerrainData caught Trying to access out-of-bounds terrain height information.\n"},
                     {"Unable to find shaders", "splatdatabase", "Terrain splat", "base map",
                      "dependency 'BillboardShader'", "Soft Occlusion"});
}

// The 2D crate lands on "Ground2D" (one enter, at two points) and, once asleep, the 2D camera at the
// main camera's place (207.8 pixels a unit at the stage's depth) sees it resting on the white ground:
// blue at (112, 299) from the top, white at (112, 333), black above the crate.
TEST(SampleGameRunTest, The2DCrateLandsOnTheGroundAndSleepsThere)
{
    ExpectSampleShot("Body2D asleep y -0.3\n", "Physics2D.png", 640, 480,
                     {{112, 299, {0, 0, 255}}, {112, 333, {255, 255, 255}}, {112, 250, {0, 0, 0}}},
                     {"OnCollisionEnter2D Ground2D\nContacts 2\n", "OnCollisionEnter2D",
                      "Wrote Physics2D.png\nBody2D asleep y -0.3\n"});
}

// The legacy "Bobber", played from the animation camera's first fixed step, moves its child from x
// 0.5 to -0.5 in a second and stays at the end; the camera draws it there at 32 pixels a unit, blue
// at (16, 48), black where it started.
TEST(SampleGameRunTest, TheAnimationCameraDrawsTheBobberAtItsClipsEnd)
{
    ExpectSampleShot("Wrote Animated.png\n", "Animated.png", 64, 64, {{16, 48, {0, 0, 255}}, {48, 48, {0, 0, 0}}},
                     {"Bob 10 0.32\n", "Bob 40 -0.28\n", "Bob 60 -0.50\n"});
}

// In its sixth update the effects camera's script runs the stage for 1.5 s. "Fall"'s one orange
// particle, born at rest at the end of the first fixed step, has fallen about 2.15 units under a
// fifth of the world's gravity: at 16 pixels a unit the camera sees it at column 8, rows 46-53 from
// the top, and black where it started. At age 0.75 "Fade" is past its gradient's blue key and
// "Grow" past its size curve's last key, 0.5 units wide: x 36-43 (its start size would cover only
// x 38-41). Below right the screen shows the red movie (within Theora's quantiser). "Sheet", three
// quarters through its life, shows the second (green) tile of its 2 x 1 sheet; below the centre the
// legacy particle "Legacy" sits magenta where it was born.
TEST(SampleGameRunTest, TheEffectsCameraDrawsTheParticlesAndTheMovieScreen)
{
    // After the picture, "Legacy"'s negative minimum size is stored as 0.
    ExpectSampleShot("Legacy particles 1 minSize 0.00\n", "Effects.png", 64, 64,
                     {{8, 52, {255, 128, 0}}, {8, 16, {0, 0, 0}}, {8, 44, {0, 0, 0}}, {24, 32, {0, 0, 255}},
                      {37, 29, {255, 255, 0}}, {35, 29, {0, 0, 0}}, {56, 52, {254, 0, 0}, 3},
                      {56, 32, {0, 255, 0}}, {32, 52, {255, 0, 255}}},
                     {"Wrote Effects.png\n", "Movie loop True\n"});
}

// The ball pushed up by its constant force of twice its weight has risen through the one-way
// platform above it after forty fixed steps (0.8 s of game time, later than frame 100 in batch mode).
TEST(SampleGameRunTest, TheBallRisesThroughTheOneWayPlatform)
{
    // A ball held under the platform would print False and run on until the 60 s limit.
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "Ball2D above True\n"), 1u) << run.output;
}

// The processor time a process has used so far (all its threads), in seconds; -1 when unknown.
double ProcessCpuSeconds(pid_t process)
{
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(process) + "/stat");
    // The command name in parentheses may hold spaces: the fields after it count from its end.
    const size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return -1.0;
    unsigned long long user = 0, system = 0;
    if (sscanf(stat.c_str() + name + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
               &system) != 2)
        return -1.0;
    return (double)(user + system) / (double)sysconf(_SC_CLK_TCK);
}

// After their captures the sample's frames are paced. Headless there is nothing to draw: each
// frame waits out the period of the default target rate, 1000 frames a second (1/1000 s less
// 0.1 ms, so about 1,111 frames), asleep for the most of it. The window's frames come from the
// application's timer at the display's rate (60 on the private X server) and are drawn by the
// software renderer, which is what its processor time goes to. Counted from the "Update" lines the
// probe prints every hundredth frame; the bounds leave room for a loaded machine, while an unpaced
// loop (hundreds of thousands of frames, a whole processor) and a headless loop held to a display
// rate (60 frames) are far outside them.
TEST(SampleGameTest, FramesAfterTheCapturesArePacedAndTheHeadlessOnesLeaveTheProcessorIdle)
{
    const struct Case
    {
        bool windowed;
        int windowSeconds; // counted over at least this long
        double maxRate;    // frames a second
        double minRate;
        double maxCpu; // processors' worth of time; below 0: not checked
    } cases[] = {{false, 2, 1250.0, 300.0, 0.25}, {true, 3, 66.0, 0.0, -1.0}};
    RunSideBySide(cases,
                  [](const Case& c)
                  {
                      SCOPED_TRACE(c.windowed ? "windowed" : "batch mode");
                      struct Mark
                      {
                          int frame = -1;
                          std::chrono::steady_clock::time_point at;
                          double cpu = 0.0;
                      };
                      Mark first, last;
                      size_t scanned = 0;
                      bool capturesDone = false;
                      const std::string folder = MakeTemporaryFolder("orvex-pacing");
                      ASSERT_FALSE(folder.empty());
                      XvfbServer server("1024x768x24");
                      RunOptions options;
                      options.environment = {{"ORVEX_SAMPLE_OUTPUT", folder}};
                      if (c.windowed)
                      {
                          ASSERT_FALSE(server.Display().empty());
                          options.arguments = {"-screen-width", "640", "-screen-height", "480"};
                          options.display = server.Display();
                      }
                      options.stopWhen = [&](pid_t player, const std::string& output)
                      {
                          for (size_t end; (end = output.find('\n', scanned)) != std::string::npos;
                               scanned = end + 1)
                          {
                              const std::string line = output.substr(scanned, end - scanned);
                              // The last picture: level 1's stages run on until it.
                              if (line == "Wrote Nav.png")
                                  capturesDone = true;
                              int frame = 0;
                              if (!capturesDone || sscanf(line.c_str(), "Update %d", &frame) != 1)
                                  continue;
                              Mark mark;
                              mark.frame = frame;
                              mark.at = std::chrono::steady_clock::now();
                              mark.cpu = ProcessCpuSeconds(player);
                              if (first.frame < 0)
                                  first = mark;
                              else if (mark.at - first.at >= std::chrono::seconds(c.windowSeconds))
                              {
                                  last = mark;
                                  return true;
                              }
                          }
                          return false;
                      };
                      // A copy of the sample: the screenshots go into a data folder of the row's own.
                      const std::string bundle = CopySampleGame(folder);
                      ASSERT_FALSE(bundle.empty());
                      const PlayerRun run = RunPlayer(bundle + "/Contents/MacOS/OrvexPlayer", "", options);
                      RemoveTemporaryFolder(folder);
                      EXPECT_EQ(run.exitCode, 0) << run.output;
                      ASSERT_GE(last.frame, 0) << run.output;
                      ASSERT_GE(first.cpu, 0.0);
                      const double seconds = std::chrono::duration<double>(last.at - first.at).count();
                      const double frames = last.frame - first.frame;
                      EXPECT_LE(frames / seconds, c.maxRate) << frames << " frames in " << seconds << " s";
                      EXPECT_GE(frames / seconds, c.minRate) << frames << " frames in " << seconds << " s";
                      // Every thread of the player counted.
                      if (c.maxCpu >= 0.0)
                      {
                          EXPECT_LE((last.cpu - first.cpu) / seconds, c.maxCpu)
                              << last.cpu - first.cpu << " s of processor time in " << seconds << " s";
                      }
                  });
}

// One table row of the README's account of what the run shows: what a line or picture is, and
// the frame it belongs to.
struct ReadmeRow
{
    std::string frame;                 // the "Frame" column
    std::vector<std::string> lines;    // printed lines; "…" stands for any text within the line
    std::vector<std::string> pictures; // "build/<name>.png" as the table names them, without "build/"
};

// The rows of the table under the README's "What `run` shows": the code spans of its "It prints
// or writes" column.
std::vector<ReadmeRow> ReadReadmeSampleTable(const std::string& readme)
{
    std::vector<ReadmeRow> rows;
    const size_t section = readme.find("\n## What `run` shows\n");
    if (section == std::string::npos)
        return rows;
    const auto cells = [](const std::string& line)
    {
        std::vector<std::string> out;
        size_t from = line.find('|') + 1;
        for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
        {
            std::string cell = line.substr(from, bar - from);
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            out.push_back(cell);
        }
        return out;
    };
    int printsColumn = -1, frameColumn = -1;
    bool inTable = false;
    for (size_t at = section + 1, end; (end = readme.find('\n', at)) != std::string::npos; at = end + 1)
    {
        const std::string line = readme.substr(at, end - at);
        if (line.rfind("## ", 0) == 0 && at != section + 1)
            break;
        if (line.empty() || line[0] != '|')
        {
            if (inTable)
                break;
            continue;
        }
        const std::vector<std::string> row = cells(line);
        if (!inTable)
        {
            inTable = true;
            for (size_t c = 0; c < row.size(); ++c)
            {
                if (row[c] == "It prints or writes")
                    printsColumn = (int)c;
                if (row[c] == "Frame")
                    frameColumn = (int)c;
            }
            continue;
        }
        if (row.empty() || row[0].rfind("---", 0) == 0 || printsColumn < 0 || frameColumn < 0 ||
            (int)row.size() <= printsColumn)
            continue;
        ReadmeRow entry;
        entry.frame = row[(size_t)frameColumn];
        const std::string& cell = row[(size_t)printsColumn];
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open))
        {
            const size_t close = cell.find('`', open + 1);
            if (close == std::string::npos)
                break;
            const std::string span = cell.substr(open + 1, close - open - 1);
            if (span.rfind("build/", 0) == 0)
                entry.pictures.push_back(span.substr(6));
            else
                entry.lines.push_back(span);
            open = close + 1;
        }
        rows.push_back(entry);
    }
    return rows;
}

// Whether a line (without its leading and trailing blanks) matches the pattern, whose "…" stands
// for any text.
bool LineMatches(std::string line, const std::string& pattern)
{
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    const std::string kAny = "\xE2\x80\xA6";
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at; (at = pattern.find(kAny, from)) != std::string::npos; from = at + kAny.size())
        pieces.push_back(pattern.substr(from, at - from));
    pieces.push_back(pattern.substr(from));
    if (pieces.size() == 1)
        return line == pattern;
    if (line.compare(0, pieces.front().size(), pieces.front()) != 0 || line.size() < pieces.back().size() ||
        line.compare(line.size() - pieces.back().size(), pieces.back().size(), pieces.back()) != 0)
        return false;
    size_t at = pieces.front().size();
    const size_t limit = line.size() - pieces.back().size();
    for (size_t i = 1; i + 1 < pieces.size(); ++i)
    {
        at = line.find(pieces[i], at);
        if (at == std::string::npos || at + pieces[i].size() > limit)
            return false;
        at += pieces[i].size();
    }
    return at <= limit;
}

bool OutputHasLine(const std::string& output, const std::string& pattern)
{
    for (size_t at = 0, end; at < output.size(); at = end + 1)
    {
        end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        if (LineMatches(output.substr(at, end - at), pattern))
            return true;
    }
    return false;
}

const SharedSampleRun& SampleRun()
{
    static const SharedSampleRun shared = []
    {
        SharedSampleRun made;
        const std::string folder = MakeTemporaryFolder("orvex-sample-run");
        if (folder.empty())
            return made;
        made.bundle = CopySampleGame(folder);
        made.output = folder + "/out";
        MakeFolders(made.output);
        // The last line each test waits for, and every line of the README's table before the quit.
        std::vector<std::string> awaited = {
            "Update 100",        "Screenshot SkyEast.png", "Wrote tint.png",
            "Wrote quad.png",    "WWW checker.png 8x8",    "Wrote Animated.png",
            "Raycast miss",      "NavMesh clamped 0 0.00", "Nav gate path 1",
            "Wrote Terrain.png", "Body2D asleep y -0.3",   "Legacy particles 1 minSize 0.00",
            "Ball2D above True"};
        for (const ReadmeRow& row : ReadReadmeSampleTable(ReadWholeFile(ORVEX_SOURCE_DIR "/README.md")))
            if (row.frame != "quit")
                awaited.insert(awaited.end(), row.lines.begin(), row.lines.end());
        RunOptions options;
        options.environment = {{"ORVEX_SAMPLE_OUTPUT", made.output}};
        options.threadNames = &made.threads;
        size_t seen = 0;
        options.stopWhen = [&](pid_t, const std::string& text)
        {
            while (seen < awaited.size() && OutputHasLine(text, awaited[seen]))
                ++seen;
            return seen == awaited.size();
        };
        if (!made.bundle.empty())
            made.run = RunPlayer(made.bundle + "/Contents/MacOS/OrvexPlayer", "", options);
        return made;
    }();
    return shared;
}

TEST(SampleGameTest, ReadmeLineMatchingTakesTheEllipsisForAnyText)
{
    const struct
    {
        const char* line;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Update 1", "Update 1", true},
        {"Update 10", "Update 1", false},                               // a whole line without an ellipsis
        {"    Renderer: llvmpipe (LLVM)", "Renderer: llvmpipe…", true}, // leading blanks do not count
        {"Shader warmup: 24 shaders 50 combinations 3.4s", "Shader warmup: … shaders … combinations …s",
         true},
        {"Shader warmup: 24 shaders", "Shader warmup: … shaders … combinations …s", false},
        {"Setting up 3 worker threads for Enlighten.", "Setting up … worker threads for Enlighten.", true},
        {"Setting up worker threads", "Setting up … worker threads for Enlighten.", false},
        {"aba", "ab…ba", false}, // the pieces may not overlap
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, LineMatches(c.line, c.pattern)) << c.line << " / " << c.pattern;
}

// The README's table of what the run shows is what a run of the sample shows: each row's lines
// are printed (those of the "quit" row once the player is asked to quit) and its pictures are
// written, the screenshots into the data folder, the rest into ORVEX_SAMPLE_OUTPUT.
TEST(SampleGameRunTest, EveryLineAndPictureOfTheReadmesTableComesInARun)
{
    const std::vector<ReadmeRow> rows = ReadReadmeSampleTable(ReadWholeFile(ORVEX_SOURCE_DIR "/README.md"));
    ASSERT_GE(rows.size(), 10u);
    size_t pictures = 0;
    for (const ReadmeRow& row : rows)
        pictures += row.pictures.size();
    ASSERT_GE(pictures, 10u);
    const std::string& bundle = SampleRun().bundle;
    const std::string& output = SampleRun().output;
    const PlayerRun& run = SampleRun().run;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const ReadmeRow& row : rows)
    {
        for (const std::string& line : row.lines)
            EXPECT_TRUE(OutputHasLine(run.output, line)) << "frame " << row.frame << ": " << line;
        for (const std::string& picture : row.pictures)
        {
            int width = 0, height = 0;
            const bool written = !ReadPngRgb(output + "/" + picture, width, height).empty() ||
                                 !ReadPngRgb(bundle + "/Contents/Data/" + picture, width, height).empty();
            EXPECT_TRUE(written) << "frame " << row.frame << ": " << picture;
        }
    }
}

} // namespace

// The hash naming level 1's realtime GI system: the one "<hh>/<hash>.rnt" in the data folder.
std::string FindSampleGISystemHash(const std::string& data)
{
    std::string found;
    DIR* folder = opendir(data.c_str());
    if (folder == nullptr)
        return found;
    while (dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name.size() != 2 || !isxdigit((unsigned char)name[0]) || !isxdigit((unsigned char)name[1]))
            continue;
        DIR* inner = opendir((data + "/" + name).c_str());
        while (dirent* file = inner != nullptr ? readdir(inner) : nullptr)
        {
            const std::string fileName = file->d_name;
            if (fileName.size() == 36 && fileName.compare(32, 4, ".rnt") == 0 &&
                fileName.compare(0, 2, name) == 0)
                found = fileName.substr(0, 32);
        }
        if (inner != nullptr)
            closedir(inner);
    }
    closedir(folder);
    return found;
}

// Level 1's GI stage: six precomputed blocks named by the system's hash, which the player loads
// without a word; without the normal texture it says which file failed and which system; one the
// GI kit cannot allocate is given up once.
TEST(SampleGameTest, TheGIStagesSystemLoadsFromTheCacheAndAMissingNormalTextureIsSaid)
{
    const std::string folder = MakeTemporaryFolder("orvex-gi");
    ASSERT_FALSE(folder.empty());
    const std::string bundle = CopySampleGame(folder);
    ASSERT_FALSE(bundle.empty());
    const std::string data = bundle + "/Contents/Data";
    const std::string hash = FindSampleGISystemHash(data);
    ASSERT_EQ(32u, hash.size());
    const std::string stem = data + "/" + hash.substr(0, 2) + "/" + hash;
    // The kit blocks carry the container's magic and their kinds' versions.
    const std::pair<const char*, int> blocks[] = {{".iws.sse", 15}, {".rsc.sse", 32}, {".taw", 3}};
    for (const auto& block : blocks)
    {
        const std::string bytes = ReadWholeFile(stem + block.first);
        ASSERT_GE(bytes.size(), 8u) << block.first;
        EXPECT_EQ(std::string("\x74\x51\x10\xAD", 4), bytes.substr(0, 4)) << block.first;
        EXPECT_EQ(block.second, (unsigned char)bytes[4] | (unsigned char)bytes[5] << 8) << block.first;
    }
    EXPECT_FALSE(ReadWholeFile(stem + ".vis").empty());
    EXPECT_FALSE(ReadWholeFile(stem + ".ecm").empty());
    const std::string normals = ReadWholeFile(stem + ".rnt");
    EXPECT_EQ(8u + 11u * 11u * 4u, normals.size());
    EXPECT_EQ(std::string("\x0b\0\0\0\x0b\0\0\0", 8), normals.substr(0, 8));

    const PlayerRun loaded = RunPlayer(bundle + "/Contents/MacOS/OrvexPlayer", "Update 3\n");
    EXPECT_EQ(loaded.exitCode, 0) << loaded.output;
    ASSERT_NE(loaded.output.find("OnLevelWasLoaded 1\n"), std::string::npos) << loaded.output;
    EXPECT_EQ(loaded.output.find("Failed "), std::string::npos) << loaded.output;

    ASSERT_EQ(0, remove((stem + ".rnt").c_str()));
    const PlayerRun missing = RunPlayer(bundle + "/Contents/MacOS/OrvexPlayer", "Update 3\n");
    EXPECT_EQ(missing.exitCode, 0) << missing.output;
    const std::string opening = "Failed opening file: '";
    const size_t said = missing.output.find(opening);
    ASSERT_NE(said, std::string::npos) << missing.output;
    const size_t end = missing.output.find("'.\n", said);
    ASSERT_NE(end, std::string::npos) << missing.output;
    const std::string path = missing.output.substr(said + opening.size(), end - said - opening.size());
    const std::string named = "/" + hash.substr(0, 2) + "/" + hash + ".rnt";
    EXPECT_EQ('/', path[0]) << path; // absolute
    EXPECT_EQ(named, path.substr(path.size() - std::min(path.size(), named.size()))) << path;
    EXPECT_EQ(1u, CountOf(missing.output, "Failed loading system data for hash: 0x" + hash))
        << missing.output;

    // With a zeroed visibility block the system loads but the GI kit cannot allocate it: said once,
    // naming the system, and the frames run on (before, it was tried and said again every frame).
    WriteFile(stem + ".rnt", normals);
    WriteFile(stem + ".vis", std::string(ReadWholeFile(stem + ".vis").size(), '\0'));
    const PlayerRun refused = RunPlayer(bundle + "/Contents/MacOS/OrvexPlayer", "Update 300\n");
    EXPECT_EQ(refused.exitCode, 0) << refused.output;
    EXPECT_EQ(1u, CountOf(refused.output, "Error adding system 0x" + hash +
                                              ": Failed to allocate system. Its realtime GI is given up."))
        << refused.output;
    EXPECT_EQ(1u, CountOf(refused.output, "Error adding system")) << refused.output;
    EXPECT_EQ(0u, CountOf(refused.output, "Failed to update manager")) << refused.output;
    RemoveTemporaryFolder(folder);
}

// The multiplayer pair on a free port of the loopback: the host admits the client, which greets it
// by RPC and quits once the host's move of the synchronised cube has reached it, and sees it leave;
// without the port the sample's network stays off.
TEST(SampleGameTest, ThePairConnectsOnTheLoopbackAndTheClientLeaves)
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    RunOptions options;
    options.environment = {{"ORVEX_SAMPLE_PORT", std::to_string(ntohs(address.sin_port))},
                           {"ORVEX_NETWORK_BIND_ADDRESS", "127.0.0.1"}};
    RunOptions clientOptions = options;
    clientOptions.arguments = {"-batchmode", "-connect", "127.0.0.1"};
    // The client starts once the host serves, which the host's output says, or once the host has
    // ended without serving.
    std::mutex hostState;
    std::condition_variable hostChanged;
    bool serving = false, hostEnded = false;
    RunOptions hostOptions = options;
    hostOptions.stopWhen = [&](pid_t, const std::string& output)
    {
        if (output.find("Server initialized\n") != std::string::npos)
        {
            std::lock_guard<std::mutex> lock(hostState);
            serving = true;
            hostChanged.notify_all();
        }
        return output.find("Player disconnected 1\n") != std::string::npos;
    };
    PlayerRun host;
    std::thread hosting(
        [&]
        {
            host = RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "", hostOptions);
            std::lock_guard<std::mutex> lock(hostState);
            hostEnded = true;
            hostChanged.notify_all();
        });
    {
        std::unique_lock<std::mutex> lock(hostState);
        hostChanged.wait_for(lock, std::chrono::seconds(60), [&] { return serving || hostEnded; });
    }
    const PlayerRun client = RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "", clientOptions);
    hosting.join();
    EXPECT_NE(std::string::npos, host.output.find("Server initialized\n")) << host.output;
    EXPECT_NE(std::string::npos, host.output.find("Player connected 1\n")) << host.output;
    EXPECT_NE(std::string::npos, host.output.find("Player disconnected 1\n")) << host.output;
    EXPECT_NE(std::string::npos, host.output.find("RPC Greet hello 7 from 1\n")) << host.output;
    EXPECT_NE(std::string::npos, client.output.find("Connected to server\n")) << client.output;
    EXPECT_NE(std::string::npos, client.output.find("Synced position 1.50 2.00 -3.00\n")) << client.output;
    EXPECT_EQ(0, client.exitCode) << client.output;
    EXPECT_EQ(std::string::npos, client.output.find("Failed to connect")) << client.output;

    const PlayerRun off = RunPlayer(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "Network off\n");
    EXPECT_NE(std::string::npos, off.output.find("Network off\n")) << off.output;
}
