#pragma once

#include "RakNet/Sources/RakNetTypes.h"

namespace RakNet
{
// One bound UDP socket; destroying the record closes its descriptor.
struct RakNetSocket
{
    RakNetSocket();
    ~RakNetSocket();
    RakNetSocket(const RakNetSocket&) = delete;
    RakNetSocket& operator=(const RakNetSocket&) = delete;

    // -1 for none.
    int handle;
    // The socket's index among those the user asked the peer to open.
    unsigned int userSocketIndex;
    SystemAddress boundAddress;
    // Non-zero selects a console lobby send path, which does nothing here.
    unsigned short consoleLobbyPort;
};
} // namespace RakNet
