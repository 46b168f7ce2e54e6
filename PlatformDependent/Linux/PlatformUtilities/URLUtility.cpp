#include "PlatformDependent/Linux/PlatformUtilities/URLUtility.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A scheme followed by characters that may appear in a URL; nothing that a program could read
// as an option.
bool IsOpenableURL(const std::string& url)
{
    if (url.empty() || url[0] == '-')
        return false;
    size_t i = 0;
    while (i < url.size() && (isalnum((unsigned char)url[i]) || (i > 0 && strchr("+.-", url[i]) != nullptr)))
        ++i;
    if (i == 0 || i >= url.size() || url[i] != ':' || !isalpha((unsigned char)url[0]))
        return false;
    for (size_t k = 0; k < url.size(); ++k)
    {
        const char c = url[k];
        if (c <= 0x20 || c >= 0x7F || strchr("\"<>\\^`{|}", c) != nullptr)
            return false;
    }
    return true;
}
} // namespace

void OpenURL(const std::string& url)
{
    if (!IsOpenableURL(url))
        return;
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, &argument[0], nullptr};
    // Twice forked so the opener is nobody's child here and leaves no zombie; only exec and _exit
    // run after the fork.
    const pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0)
    {
        if (fork() == 0)
        {
            execvp(program, argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
}
