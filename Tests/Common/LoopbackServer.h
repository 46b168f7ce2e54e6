#pragma once

// A Python server started by a test on 127.0.0.1: the script prints its port on the first line
// and serves until it is stopped.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class LoopbackServer
{
  public:
    ~LoopbackServer() { Stop(); }

    // Runs python3 -c script with the arguments; the port is 0 when the server did not come up.
    void Start(const char* script, const std::vector<std::string>& arguments)
    {
        int pipes[2];
        ASSERT_EQ(0, pipe(pipes));
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(pipes[1], STDOUT_FILENO);
            close(pipes[0]);
            std::vector<const char*> argv = {"python3", "-c", script};
            for (const std::string& argument : arguments)
                argv.push_back(argument.c_str());
            argv.push_back(nullptr);
            // The system's interpreter first (the package the set-up installs): a version
            // manager's shim that comes first on PATH costs seconds of every server's start.
            execv("/usr/bin/python3", (char* const*)argv.data());
            execvp("python3", (char* const*)argv.data());
            _exit(127);
        }
        close(pipes[1]);
        // The port line may come in more than one write: read all of it before closing, or the
        // server's next write fails and it exits.
        char line[32] = {};
        size_t length = 0;
        while (length < sizeof(line) - 1 && memchr(line, '\n', length) == nullptr)
        {
            const ssize_t got = read(pipes[0], line + length, sizeof(line) - 1 - length);
            if (got <= 0)
                break;
            length += (size_t)got;
        }
        close(pipes[0]);
        m_Port = atoi(line);
        ASSERT_GT(m_Port, 0);
    }

    void Stop()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = 0;
    }

    int GetPort() const { return m_Port; }

  private:
    pid_t m_Pid = 0;
    int m_Port = 0;
};
