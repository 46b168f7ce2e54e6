#include "RakNet/Sources/PluginInterface2.h"

#include "RakNet/Sources/RakPeerInterface.h"

namespace RakNet
{
PluginInterface2::PluginInterface2()
    : rakPeerInterface(nullptr)
{
}

PluginInterface2::~PluginInterface2() {}

PluginReceiveResult PluginInterface2::OnReceive(Packet*)
{
    return RR_CONTINUE_PROCESSING;
}

void PluginInterface2::OnClosedConnection(SystemAddress, RakNetGUID, PI2_LostConnectionReason) {}

void PluginInterface2::OnNewConnection(SystemAddress, RakNetGUID, bool) {}

void PluginInterface2::OnFailedConnectionAttempt(SystemAddress, PI2_FailedConnectionAttemptReason) {}

void PluginInterface2::OnDirectSocketSend(const char*, const BitSize_t, SystemAddress) {}

void PluginInterface2::OnDirectSocketReceive(const char*, const BitSize_t, SystemAddress) {}

void PluginInterface2::OnReliabilityLayerPacketError(const char*, const BitSize_t, SystemAddress) {}

void PluginInterface2::OnInternalPacket(InternalPacket*, unsigned, SystemAddress, uint64_t, int) {}

void PluginInterface2::OnAck(unsigned int, SystemAddress, uint64_t) {}

void PluginInterface2::OnPushBackPacket(const char*, const BitSize_t, SystemAddress) {}

void PluginInterface2::SendUnified(const BitStream* bitStream, PacketPriority priority,
                                   PacketReliability reliability, char orderingChannel,
                                   const AddressOrGUID systemIdentifier, bool broadcast)
{
    if (rakPeerInterface != nullptr)
        rakPeerInterface->Send(bitStream, priority, reliability, orderingChannel, systemIdentifier, broadcast,
                               0);
}

bool PluginInterface2::SendListUnified(const char** data, const int* lengths, const int numParameters,
                                       PacketPriority priority, PacketReliability reliability,
                                       char orderingChannel, const AddressOrGUID systemIdentifier,
                                       bool broadcast)
{
    if (rakPeerInterface == nullptr)
        return false;
    return rakPeerInterface->SendList(data, lengths, numParameters, priority, reliability, orderingChannel,
                                      systemIdentifier, broadcast, 0) != 0;
}

Packet* PluginInterface2::AllocatePacketUnified(unsigned dataSize)
{
    return rakPeerInterface != nullptr ? rakPeerInterface->AllocatePacket(dataSize) : nullptr;
}

void PluginInterface2::PushBackPacketUnified(Packet* packet, bool pushAtHead)
{
    if (rakPeerInterface != nullptr)
        rakPeerInterface->PushBackPacket(packet, pushAtHead);
}

void PluginInterface2::DeallocPacketUnified(Packet* packet)
{
    if (rakPeerInterface != nullptr)
        rakPeerInterface->DeallocatePacket(packet);
}
} // namespace RakNet
