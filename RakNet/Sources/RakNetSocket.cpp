/*
 * Ties a descriptor's lifetime to its record: starts with none and closes it on destruction.
 */
#include "RakNet/Sources/RakNetSocket.h"

#include <unistd.h>

namespace RakNet
{
RakNetSocket::RakNetSocket()
    : handle(-1)
    , userSocketIndex(0)
    , boundAddress(UNASSIGNED_SYSTEM_ADDRESS)
    , consoleLobbyPort(0)
{
}

RakNetSocket::~RakNetSocket()
{
    if (handle != -1)
        close(handle);
}
} // namespace RakNet
