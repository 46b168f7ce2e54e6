#pragma once

// A private X server for one test: Xvfb started with -displayfd, so the server picks a free
// display and tests run in parallel; killed and reaped when the object goes.

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer
{
  public:
    explicit XvfbServer(const char* screen = "640x480x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(fds[0]);
            // The run loop's SIGTERM block is inherited; the server must die of it.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            const std::string fd = std::to_string(fds[1]);
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0)
            {
                dup2(devNull, 1);
                dup2(devNull, 2);
            }
            // -noreset: a server whose last client leaves resets and refuses the next connections
            // for a moment, which a test's next process would meet. Without GLX the server does not
            // load the software rasteriser (a third of its start-up): the clients render through EGL.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-extension",
                   "GLX", "-screen", "0", screen, (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number and a new line once it accepts connections.
        char buffer[32] = {};
        size_t used = 0;
        while (used < sizeof(buffer) - 1)
        {
            const ssize_t got = read(fds[0], buffer + used, 1);
            if (got <= 0 || buffer[used] == '\n')
                break;
            ++used;
        }
        close(fds[0]);
        buffer[used] = '\0';
        if (used > 0)
            m_Display = std::string(":") + buffer;
    }
    ~XvfbServer() { Stop(); }

    void Stop()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        int status;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
    }

    // ":N", empty when the server did not start.
    const std::string& Display() const { return m_Display; }

  private:
    pid_t m_Pid = -1;
    std::string m_Display;
};
