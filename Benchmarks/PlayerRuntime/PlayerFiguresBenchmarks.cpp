// The built player running the sample game the build makes, as tools/orvex.sh run starts it (the
// driver's compiled shaders kept in a cache folder, sound into a WAV file), each figure against the
// bound it must keep:
//   PlayerStartup/Orvex            from the start of the process to the script's "Update 1",
//                                  headless, the shader cache filled by an earlier start;
//   PlayerStartup/OrvexFirstStart  the same with no shader cache (the driver compiles every variant
//                                  the warm-up draws), for information;
//   PlayerStartup/Budget1500ms     a fixed 1.5 s. Goal: Orvex at most 1.
//   PlayerMemoryGrowth             the peak resident set over a minute of frames against the peak
//                                  10 s in (start-up, level load and captures behind it), taken in
//                                  one run: at most 1.02.
//   PlayerBatchFrameRate           headless frames a second after the captures over 1,050 (the
//                                  default target of 1,000 a second, its period shortened by
//                                  0.1 ms): at most 1;
//   PlayerBatchCpu                 the processor time of every thread of the player over the same
//                                  frames, over a quarter of one processor: at most 1;
//   PlayerWindowedFrameRate        the display's 60 Hz over the windowed frames a second after the
//                                  captures, on a private X server: at most 1.05.
// ORVEX_PLAYER_FIGURE_SECONDS shortens the minute of PlayerMemoryGrowth while iterating.
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/PlatformDependent/Linux/AppKit/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

const char* const kPlayerPath = ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer";

// A folder of this process's own under TMPDIR, removed with what it holds when the object goes.
class ScratchFolder
{
  public:
    ScratchFolder()
        : m_Path(MakeTemporaryFolder("orvex-figures"))
    {
    }
    ~ScratchFolder() { RemoveTemporaryFolder(m_Path); }
    const std::string& Path() const { return m_Path; }

  private:
    std::string m_Path;
};

struct PlayerOptions
{
    std::string shaderCache; // empty: the driver keeps no compiled shaders
    std::string display;     // empty: headless (-batchmode)
    std::string home;        // the player's preferences and its sound file
};

// The sample's player with its output on a pipe; ended with SIGTERM when the object goes.
class PlayerProcess
{
  public:
    explicit PlayerProcess(const PlayerOptions& options)
    {
        int pipes[2];
        if (pipe2(pipes, O_CLOEXEC) != 0)
            return;
        const std::string wav = options.home + "/Audio.wav";
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(pipes[1], STDOUT_FILENO);
            dup2(pipes[1], STDERR_FILENO);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            setenv("HOME", options.home.c_str(), 1);
            setenv("ORVEX_AUDIO_WAV", wav.c_str(), 1);
            setenv("ORVEX_SAMPLE_OUTPUT", options.home.c_str(), 1);
            if (options.shaderCache.empty())
                setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
            else
            {
                setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
                setenv("MESA_SHADER_CACHE_DIR", options.shaderCache.c_str(), 1);
            }
            if (options.display.empty())
            {
                unsetenv("DISPLAY");
                execl(kPlayerPath, kPlayerPath, "-batchmode", (char*)nullptr);
            }
            else
            {
                setenv("DISPLAY", options.display.c_str(), 1);
                execl(kPlayerPath, kPlayerPath, "-screen-width", "640", "-screen-height", "480",
                      (char*)nullptr);
            }
            _exit(127);
        }
        close(pipes[1]);
        m_Output = pipes[0];
    }
    ~PlayerProcess()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            // A quit that hangs is killed rather than holding the benchmark.
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            std::string line;
            while (NextLine(line, deadline))
            {
            }
            if (Clock::now() >= deadline)
                kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_Output >= 0)
            close(m_Output);
    }
    pid_t Pid() const { return m_Pid; }

    // The next whole line of output, waiting until the deadline; false when none came (or the
    // player ended).
    bool NextLine(std::string& line, Clock::time_point deadline)
    {
        for (;;)
        {
            const size_t end = m_Pending.find('\n');
            if (end != std::string::npos)
            {
                line = m_Pending.substr(0, end);
                m_Pending.erase(0, end + 1);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (m_Output < 0 || left <= 0)
                return false;
            pollfd readable = {m_Output, POLLIN, 0};
            if (poll(&readable, 1, (int)std::min<long long>(left, 1000)) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(m_Output, buffer, sizeof(buffer));
            if (got <= 0)
                return false;
            m_Pending.append(buffer, (size_t)got);
        }
    }
    // Reads lines until one equals text.
    bool WaitForLine(const char* text, Clock::time_point deadline)
    {
        std::string line;
        while (NextLine(line, deadline))
            if (line == text)
                return true;
        return false;
    }

  private:
    pid_t m_Pid = -1;
    int m_Output = -1;
    std::string m_Pending;
};

// A field of /proc/<pid>/status in kibibytes ("VmHWM", "VmRSS"); -1 when unknown.
long StatusKiB(pid_t pid, const char* field)
{
    FILE* file = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (file == nullptr)
        return -1;
    long value = -1;
    char line[256];
    const size_t length = strlen(field);
    while (fgets(line, sizeof(line), file) != nullptr)
        if (strncmp(line, field, length) == 0 && line[length] == ':')
            value = strtol(line + length + 1, nullptr, 10);
    fclose(file);
    return value;
}

// The processor time of every thread of the process so far, in seconds; -1 when unknown.
double CpuSeconds(pid_t pid)
{
    FILE* file = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (file == nullptr)
        return -1.0;
    char text[1024] = {};
    const size_t got = fread(text, 1, sizeof(text) - 1, file);
    fclose(file);
    text[got] = '\0';
    // The command name in parentheses may hold spaces: the fields count from its end.
    const char* name = strrchr(text, ')');
    unsigned long long user = 0, system = 0;
    if (name == nullptr ||
        sscanf(name + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return -1.0;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Starts the sample once with the cache folder, so that later starts read the driver's compiled
// shaders back as a second run of tools/orvex.sh run does.
bool FillShaderCache(const std::string& cache)
{
    ScratchFolder home;
    PlayerOptions options;
    options.shaderCache = cache;
    options.home = home.Path();
    PlayerProcess player(options);
    return player.Pid() > 0 &&
           player.WaitForLine("Wrote GIOverlay.png", Clock::now() + std::chrono::seconds(120));
}

// The shader cache every family of this process shares, filled on first use.
const std::string& SharedShaderCache()
{
    static ScratchFolder folder;
    static const bool filled = !folder.Path().empty() && FillShaderCache(folder.Path());
    static const std::string none;
    return filled ? folder.Path() : none;
}

void BM_PlayerStartup(benchmark::State& state, bool withShaderCache)
{
    const std::string cache = withShaderCache ? SharedShaderCache() : std::string();
    if (withShaderCache && cache.empty())
    {
        state.SkipWithError("the sample game did not run");
        return;
    }
    for (auto _ : state)
    {
        ScratchFolder home;
        PlayerOptions options;
        options.shaderCache = cache;
        options.home = home.Path();
        const auto start = Clock::now();
        PlayerProcess player(options);
        if (player.Pid() <= 0 || !player.WaitForLine("Update 1", start + std::chrono::seconds(120)))
        {
            state.SkipWithError("the sample game did not reach its first update");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK_CAPTURE(BM_PlayerStartup, Orvex, true)
    ->Name("PlayerStartup/Orvex")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayerStartup, OrvexFirstStart, false)
    ->Name("PlayerStartup/OrvexFirstStart")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_PlayerStartupBudget(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(1.5);
}
BENCHMARK(BM_PlayerStartupBudget)
    ->Name("PlayerStartup/Budget1500ms")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PlayerMemoryGrowth(benchmark::State& state)
{
    const std::string& cache = SharedShaderCache();
    double seconds = 60.0;
    if (const char* text = getenv("ORVEX_PLAYER_FIGURE_SECONDS"))
        seconds = std::max(11.0, atof(text));
    for (auto _ : state)
    {
        ScratchFolder home;
        PlayerOptions options;
        options.shaderCache = cache;
        options.home = home.Path();
        const auto start = Clock::now();
        PlayerProcess player(options);
        long early = -1, late = -1, resident = -1;
        std::string line;
        // Reading its output keeps the player from blocking on a full pipe.
        const auto readUntil = [&](Clock::time_point until)
        {
            while (Clock::now() < until && player.NextLine(line, until))
            {
            }
        };
        readUntil(start + std::chrono::seconds(10));
        early = StatusKiB(player.Pid(), "VmHWM");
        readUntil(start +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
        late = StatusKiB(player.Pid(), "VmHWM");
        resident = StatusKiB(player.Pid(), "VmRSS");
        if (early <= 0 || late <= 0)
        {
            state.SkipWithError("the sample game did not run");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["ratio"] = double(late) / double(early);
        state.counters["peakMiBAt10s"] = double(early) / 1024.0;
        state.counters["peakMiB"] = double(late) / 1024.0;
        state.counters["residentMiBAtEnd"] = double(resident) / 1024.0;
    }
}
BENCHMARK(BM_PlayerMemoryGrowth)
    ->Name("PlayerMemoryGrowth")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Frames a second and the processor's share over at least windowSeconds of frames after the
// captures, counted between the "Update <frame>" lines the script prints every hundredth frame.
struct FrameFigures
{
    double rate = -1.0;
    double cpuShare = -1.0;
};

FrameFigures MeasureFrames(const PlayerOptions& options, double windowSeconds)
{
    FrameFigures figures;
    PlayerProcess player(options);
    const auto deadline = Clock::now() + std::chrono::seconds(180);
    // The sample's last picture: level 1's stages run on until it.
    if (player.Pid() <= 0 || !player.WaitForLine("Wrote Nav.png", deadline))
        return figures;
    int firstFrame = -1;
    Clock::time_point firstAt;
    double firstCpu = 0.0;
    std::string line;
    while (player.NextLine(line, deadline))
    {
        int frame = 0;
        if (sscanf(line.c_str(), "Update %d", &frame) != 1)
            continue;
        const auto now = Clock::now();
        const double cpu = CpuSeconds(player.Pid());
        if (firstFrame < 0)
        {
            firstFrame = frame;
            firstAt = now;
            firstCpu = cpu;
            continue;
        }
        const double seconds = std::chrono::duration<double>(now - firstAt).count();
        if (seconds < windowSeconds)
            continue;
        figures.rate = double(frame - firstFrame) / seconds;
        if (cpu >= 0.0 && firstCpu >= 0.0)
            figures.cpuShare = (cpu - firstCpu) / seconds;
        break;
    }
    return figures;
}

enum class BatchFigure
{
    kFrameRate,
    kCpu
};

void BM_PlayerBatchFrames(benchmark::State& state, BatchFigure figure)
{
    const std::string& cache = SharedShaderCache();
    for (auto _ : state)
    {
        ScratchFolder home;
        PlayerOptions options;
        options.shaderCache = cache;
        options.home = home.Path();
        const auto start = Clock::now();
        const FrameFigures figures = MeasureFrames(options, 5.0);
        if (figures.rate < 0.0 || figures.cpuShare < 0.0)
        {
            state.SkipWithError("the sample game did not run its frames");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["framesPerSecond"] = figures.rate;
        state.counters["cpuShare"] = figures.cpuShare;
        state.counters["ratio"] =
            figure == BatchFigure::kFrameRate ? figures.rate / 1050.0 : figures.cpuShare / 0.25;
    }
}
BENCHMARK_CAPTURE(BM_PlayerBatchFrames, Rate, BatchFigure::kFrameRate)
    ->Name("PlayerBatchFrameRate")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PlayerBatchFrames, Cpu, BatchFigure::kCpu)
    ->Name("PlayerBatchCpu")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_PlayerWindowedFrameRate(benchmark::State& state)
{
    const std::string& cache = SharedShaderCache();
    for (auto _ : state)
    {
        XvfbServer server("1024x768x24");
        if (server.Display().empty())
        {
            state.SkipWithError("Xvfb did not start");
            return;
        }
        ScratchFolder home;
        PlayerOptions options;
        options.shaderCache = cache;
        options.home = home.Path();
        options.display = server.Display();
        const auto start = Clock::now();
        const FrameFigures figures = MeasureFrames(options, 6.0);
        if (figures.rate <= 0.0)
        {
            state.SkipWithError("the windowed sample game did not run its frames");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["framesPerSecond"] = figures.rate;
        state.counters["cpuShare"] = figures.cpuShare;
        state.counters["ratio"] = 60.0 / figures.rate;
    }
}
BENCHMARK(BM_PlayerWindowedFrameRate)
    ->Name("PlayerWindowedFrameRate")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
} // namespace
