// libFuzzer target over the packet logger's line forms: fuzzed messages of any length, stamped or
// not, as internal packets, raw datagrams, push-backs and errors, through a logger that keeps its
// lines in memory and a peer that names every call.

#include "RakNet/Sources/InternalPacket.h"
#include "RakNet/Sources/PacketLogger.h"
#include "RakNet/Sources/RakPeer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
class FuzzPeer : public RakNet::RakPeer
{
  public:
    uint32_t Send(const RakNet::BitStream*, PacketPriority, PacketReliability, char,
                  const RakNet::AddressOrGUID, bool, uint32_t) override
    {
        return 0;
    }
    uint32_t SendList(const char**, const int*, const int, PacketPriority, PacketReliability, char,
                      const RakNet::AddressOrGUID, bool, uint32_t) override
    {
        return 0;
    }
    RakNet::Packet* AllocatePacket(unsigned) override { return nullptr; }
    void PushBackPacket(RakNet::Packet*, bool) override {}
    void DeallocatePacket(RakNet::Packet*) override {}
    RakNet::SystemAddress GetInternalID(const RakNet::SystemAddress, const int) const override
    {
        return RakNet::SystemAddress("127.0.0.1", 1);
    }
    RakNet::SystemAddress GetExternalID(const RakNet::SystemAddress) const override
    {
        return RakNet::SystemAddress("127.0.0.1", 2);
    }
    const char* GetRPCString(const char*, const RakNet::BitSize_t, const RakNet::SystemAddress) override
    {
        return "Call";
    }
};

class SilentLogger : public RakNet::PacketLogger
{
  public:
    void WriteLog(const char* str) override { total += strlen(str); }
    size_t total = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    FuzzPeer peer;
    SilentLogger logger;
    logger.SetRakPeerInterface(&peer);
    logger.SetPrintID((data[0] & 1) != 0);
    // An exact-size copy of the message, so that a read past its end is caught.
    const size_t length = size - 4;
    std::vector<unsigned char> message(data + 4, data + size);
    RakNet::InternalPacket packet;
    packet.data = length > 0 ? message.data() : nullptr;
    packet.dataBitLength = (RakNet::BitSize_t)(length * 8);
    packet.splitPacketCount = data[1] & 3;
    packet.messageNumber = data[2];
    const RakNet::SystemAddress remote("10.0.0.1", 7);
    logger.OnInternalPacket(&packet, data[3], remote, 1, data[0] >> 5);
    logger.OnDirectSocketSend((const char*)packet.data, packet.dataBitLength, remote);
    logger.OnDirectSocketReceive((const char*)packet.data, packet.dataBitLength, remote);
    logger.OnPushBackPacket((const char*)packet.data, packet.dataBitLength, remote);
    std::vector<char> text(message.begin(), message.end());
    text.push_back(0);
    logger.OnReliabilityLayerPacketError(text.data(), packet.dataBitLength, remote);
    logger.WriteMiscellaneous(text.data(), text.data());
    logger.SetPrefix(text.data());
    logger.OnAck(data[2], remote, 3);
    return 0;
}
