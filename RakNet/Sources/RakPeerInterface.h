#pragma once

// The peer as its plug-ins and the multiplayer layer see it. The calls declared so far are those
// the plug-ins make; the peer implements them.
#include "RakNet/Sources/PacketPriority.h"
#include "RakNet/Sources/RakNetTypes.h"

#include <cstdint>

namespace RakNet
{
class BitStream;

class RakPeerInterface
{
  public:
    virtual ~RakPeerInterface() {}
    // A receipt number (non-zero) when the send was queued, 0 when it was refused.
    virtual uint32_t Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                          char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast,
                          uint32_t forceReceiptNumber = 0) = 0;
    virtual uint32_t SendList(const char** data, const int* lengths, const int numParameters,
                              PacketPriority priority, PacketReliability reliability, char orderingChannel,
                              const AddressOrGUID systemIdentifier, bool broadcast,
                              uint32_t forceReceiptNumber = 0) = 0;
    virtual Packet* AllocatePacket(unsigned dataSize) = 0;
    virtual void PushBackPacket(Packet* packet, bool pushAtHead) = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;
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
