// The sample game's quit: from the terminate request, sent once its script has run a few frames,
// until the process has ended (the quit notification, the engine's and the managed runtime's
// clean-up), beside starting and ending an empty process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Starts path with arguments, its output on a pipe whose read end is returned in output.
pid_t StartProcess(const char* path, const char* argument, int& output)
{
    int pipes[2];
    if (pipe(pipes) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipes[1], STDOUT_FILENO);
        dup2(pipes[1], STDERR_FILENO);
        close(pipes[0]);
        close(pipes[1]);
        execl(path, path, argument, (char*)nullptr);
        _exit(127);
    }
    close(pipes[1]);
    output = pipes[0];
    return child;
}

// Reads output until it holds text (true) or ends (false).
bool WaitForOutput(int output, const std::string& text)
{
    std::string seen;
    for (;;)
    {
        char buffer[4096];
        const ssize_t got = read(output, buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        seen.append(buffer, (size_t)got);
        if (seen.find(text) != std::string::npos)
            return true;
    }
}

void DrainUntilClosed(int output)
{
    char buffer[4096];
    while (read(output, buffer, sizeof(buffer)) > 0)
    {
    }
    close(output);
}

void BM_PlayerQuit(benchmark::State& state)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    unsetenv("DISPLAY");
    for (auto _ : state)
    {
        int output = -1;
        const pid_t player = StartProcess(ORVEX_SAMPLE_GAME_PATH "/Contents/MacOS/OrvexPlayer", "-batchmode", output);
        if (player < 0 || !WaitForOutput(output, "Update 3\n"))
        {
            state.SkipWithError("the sample game did not run");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        kill(player, SIGTERM);
        DrainUntilClosed(output);
        waitpid(player, nullptr, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_PlayerQuit)->Name("PlayerQuit/Orvex")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EmptyProcess(benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        int output = -1;
        const pid_t child = StartProcess("/bin/true", nullptr, output);
        DrainUntilClosed(output);
        waitpid(child, nullptr, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_EmptyProcess)->Name("PlayerQuit/EmptyProcess")->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
