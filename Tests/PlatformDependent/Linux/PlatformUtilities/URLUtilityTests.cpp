#include "PlatformDependent/Linux/PlatformUtilities/URLUtility.h"

#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

// A stand-in opener first on PATH records the arguments it was run with.
TEST_F(FileSystemTest, OpenURLRunsTheOpenerWithTheURLAsItsOnlyArgument)
{
    MakeDir(Path("bin"));
    const std::string opened = Path("opened");
    WriteText(Path("bin/xdg-open"),
              "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\" >> \"" + opened + "\"; done\n");
    chmod(Path("bin/xdg-open").c_str(), 0755);
    const char* path = getenv("PATH");
    const std::string savedPath = path != nullptr ? path : "";
    setenv("PATH", (Path("bin") + ":" + savedPath).c_str(), 1);

    // None of these may reach the opener.
    const char* const refused[] = {"-help",
                                   "--version=x:y",
                                   "no scheme",
                                   "http://a b/",
                                   "",
                                   "1http://x",
                                   "http://example.com/\"quoted\"",
                                   "javascript:alert`1`"};
    for (const char* url : refused)
        OpenURL(url);
    OpenURL("https://example.com/a?b=c&d=$(id)");

    // The opener runs detached; wait (bounded) for its line.
    const std::string expected = "[https://example.com/a?b=c&d=$(id)]\n";
    for (int i = 0; i < 1000 && ReadText(opened) != expected; ++i)
        Thread::Sleep(0.01);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(ReadText(opened), expected);
}
