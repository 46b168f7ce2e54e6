#include "PlatformDependent/Common/CopyPaste.h"

#include "Runtime/Scripting/SystemCopyBufferHooks.h"
#include "Tests/PlatformDependent/Linux/AppKit/XvfbServer.h"

#include <gtest/gtest.h>
#include <poll.h>
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// Runs body in a child on the display; the child writes its answer to the pipe and, as an owner,
// keeps serving until killed.
class ClipboardProcess
{
  public:
    template <class Body> ClipboardProcess(const std::string& display, Body body)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(fds[0]);
            setenv("DISPLAY", display.c_str(), 1);
            body(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        m_Read = fds[0];
    }
    ~ClipboardProcess()
    {
        if (m_Read >= 0)
            close(m_Read);
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            int status;
            waitpid(m_Pid, &status, 0);
        }
    }
    // What the child wrote up to its end or a new line (5 s at most).
    std::string ReadLine()
    {
        std::string line;
        pollfd fd = {m_Read, POLLIN, 0};
        char c;
        while (poll(&fd, 1, 5000) > 0 && read(m_Read, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

  private:
    pid_t m_Pid = -1;
    int m_Read = -1;
};

void WriteLine(int fd, const std::string& text)
{
    const std::string line = text + "\n";
    if (write(fd, line.data(), line.size()) != (ssize_t)line.size())
        _exit(2);
}

std::string ReadInAnotherProcess(const std::string& display)
{
    ClipboardProcess reader(display, [](int fd) { WriteLine(fd, GetCopyBuffer()); });
    return reader.ReadLine();
}

// An owner of CLIPBOARD that offers one target with the given bytes.
void OwnWith(int fd, const char* target, const std::string& bytes)
{
    Display* display = XOpenDisplay(nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom offered = XInternAtom(display, target, False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    XSync(display, False);
    WriteLine(fd, "owning");
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XEvent reply = {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = request.property;
        if (request.target == targets)
        {
            const long list[2] = {(long)targets, (long)offered};
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char*)list, 2);
        }
        else if (request.target == offered)
            XChangeProperty(display, request.requestor, request.property, offered, 8, PropModeReplace,
                            (const unsigned char*)bytes.data(), (int)bytes.size());
        else
            reply.xselection.property = None;
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
    }
}
} // namespace

TEST(CopyPaste, TextTravelsBetweenProcessesUpToItsFirstZeroByte)
{
    XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    EXPECT_EQ(ReadInAnotherProcess(server.Display()), "");

    struct Case
    {
        std::string copied;   // what one process copies
        std::string expected; // what another reads
    };
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {std::string("before\0after", 12), "before"},
    };
    for (const Case& c : cases)
    {
        const std::string copied = c.copied;
        ClipboardProcess owner(server.Display(),
                               [copied](int fd)
                               {
                                   SetCopyBuffer(copied);
                                   WriteLine(fd, GetCopyBuffer());
                                   pause();
                               });
        EXPECT_EQ(owner.ReadLine(), c.expected); // the owner reads its own text
        EXPECT_EQ(ReadInAnotherProcess(server.Display()), c.expected);
    }
}

TEST(CopyPaste, OtherProgramsDataThatIsNoUTF8TextReadsEmpty)
{
    XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    struct Case
    {
        const char* target; // the only target the owner offers
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"image/png", "\x89PNG\r\n", ""},
        {"UTF8_STRING", "bad \xC3\x28 text", ""},
        {"UTF8_STRING", "plain", "plain"},
    };
    for (const Case& c : cases)
    {
        ClipboardProcess owner(server.Display(), [&c](int fd) { OwnWith(fd, c.target, c.bytes); });
        ASSERT_EQ(owner.ReadLine(), "owning");
        EXPECT_EQ(ReadInAnotherProcess(server.Display()), c.expected) << c.target;
    }
}

TEST(CopyPaste, ScriptsReachTheClipboardThroughTheInstalledHooks)
{
    InstallSystemCopyBufferHooks();
    EXPECT_EQ(g_SystemCopyBufferHooks.get, &GetCopyBuffer);
    EXPECT_EQ(g_SystemCopyBufferHooks.set, &SetCopyBuffer);
    g_SystemCopyBufferHooks = SystemCopyBufferHooks();
}
