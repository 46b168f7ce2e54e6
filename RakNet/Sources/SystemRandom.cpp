/*
 * Fills a buffer by looping over getrandom, since one call may deliver fewer bytes than asked or
 * be interrupted by a signal and need repeating.
 */
#include "RakNet/Sources/SystemRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace RakNet
{
void FillSystemRandom(void* buffer, size_t bytes)
{
    unsigned char* out = (unsigned char*)buffer;
    while (bytes > 0)
    {
        const ssize_t got = getrandom(out, bytes, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        out += got;
        bytes -= (size_t)got;
    }
}
} // namespace RakNet
