#pragma once

// The peer as its plug-ins see it. Only the calls the plug-ins of this layer make are declared so
// far; the peer itself implements them.
#include "RakNet/Sources/RakNetTypes.h"

namespace RakNet
{
class RakPeerInterface
{
  public:
    virtual ~RakPeerInterface() {}
    // The peer's own address at index (for an unassigned address), or the remote system's.
    virtual SystemAddress GetInternalID(const SystemAddress systemAddress = UNASSIGNED_SYSTEM_ADDRESS,
                                        const int index = 0) const = 0;
    // The address under which the remote system sees this peer.
    virtual SystemAddress GetExternalID(const SystemAddress target) const = 0;
    // The name of the procedure a call message invokes.
    virtual const char* GetRPCString(const char* data, const BitSize_t bitSize,
                                     const SystemAddress sender) = 0;
};
} // namespace RakNet
