#include "PlatformDependent/Linux/Uuid/Uuid.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace
{
bool FillFromGetrandom(UInt8* out, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = getrandom(out + done, size - done, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(got);
    }
    return true;
}

// For kernels without getrandom.
bool FillFromDevice(UInt8* out, size_t size)
{
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = read(fd, out + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    close(fd);
    return done == size;
}
} // namespace

bool PlatformCreateUUID(UInt8 (&bytes)[16])
{
    if (!FillFromGetrandom(bytes, sizeof(bytes)) && !FillFromDevice(bytes, sizeof(bytes)))
    {
        memset(bytes, 0, sizeof(bytes));
        return false;
    }
    // Version 4 (random) and the standard variant, as the system's generator makes them.
    bytes[6] = UInt8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = UInt8((bytes[8] & 0x3F) | 0x80);
    return true;
}
