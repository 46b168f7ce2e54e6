#include "RakNet/Sources/PluginInterface2.h"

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
} // namespace RakNet
