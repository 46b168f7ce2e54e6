// libFuzzer target over the NAT plug-ins' message handling: fuzzed packets of any length, from the
// facilitator (or detection server) or from another connected peer, into the punch-through
// client's and the detection client's OnReceive, with an attempt and a detection running, then a
// few updates. The peer underneath sends nothing and answers connection questions from the input.

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/NatPunchthroughClient.h"
#include "RakNet/Sources/NatTypeDetectionClient.h"
#include "RakNet/Sources/RakPeer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Each input drives two plug-ins that share one stub peer. The first byte chooses the setup and
// the sender, and the remaining bytes become packets that go to both plug-ins in turn, with an
// update of the punch-through client after each packet. The peer and plug-ins are locals of the
// entry point, so what they hold does not carry over to the next input. These two addresses are
// the ones the stub peer reports as connected.
const RakNet::SystemAddress kFacilitator("127.0.0.1", 61000);
const RakNet::SystemAddress kOther("127.0.0.1", 61001);
const RakNet::RakNetGUID kTarget(77);

class FuzzPeer : public RakNet::RakPeer
{
  public:
    uint32_t Send(const RakNet::BitStream*, PacketPriority, PacketReliability, char, const RakNet::AddressOrGUID,
                  bool, uint32_t) override
    {
        return 1;
    }
    bool SendOutOfBand(const char*, unsigned short, unsigned char, const char*, unsigned int, unsigned) override
    {
        return true;
    }
    void SendTTL(const char*, unsigned short, int, unsigned) override {}
    // Compares the address alone, so a target given only by GUID counts as not connected.
    bool IsConnected(const RakNet::AddressOrGUID target, bool, bool) override
    {
        return target.systemAddress == kFacilitator || target.systemAddress == kOther;
    }
    RakNet::SystemAddress GetSystemAddressFromGuid(const RakNet::RakNetGUID) const override
    {
        return RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    }
    // The facilitator maps to 1, the GUID also used for it in StartAttempt and in the closing
    // calls; every other address maps to 2.
    RakNet::RakNetGUID GetGuidFromSystemAddress(const RakNet::SystemAddress input) const override
    {
        return RakNet::RakNetGUID(input == kFacilitator ? 1 : 2);
    }
    RakNet::SystemAddress GetExternalID(const RakNet::SystemAddress) const override
    {
        return RakNet::SystemAddress("127.0.0.1", 2);
    }
    void GetSockets(DataStructures::List<RakNet::RakNetSmartPtr<RakNet::RakNetSocket>>&) override {}
    // Takes ownership, as the real peer would, but frees the packet instead of queuing it, since
    // nothing here calls Receive.
    void PushBackPacket(RakNet::Packet* packet, bool) override { DeallocatePacket(packet); }
};

// An exact-size packet, so that a read past its end is caught.
RakNet::Packet* MakePacket(FuzzPeer& peer, const uint8_t* data, size_t size, RakNet::SystemAddress from,
                           RakNet::RakNetGUID guid)
{
    RakNet::Packet* p = peer.AllocatePacket((unsigned)size);
    if (p == nullptr)
        return nullptr;
    // An empty packet skips the copy, so its data pointer is not touched.
    if (size > 0)
        memcpy(p->data, data, size);
    p->senderAddress = from;
    p->senderGUID = guid;
    return p;
}

// Hand-builds the facilitator's connect message and passes it through OnReceive, the same entry
// the fuzzed packets use. Field order and widths must match what the client reads.
void StartAttempt(FuzzPeer& peer, RakNet::NatPunchthroughClient& client)
{
    RakNet::BitStream out;
    out.Write((unsigned char)ID_TIMESTAMP);
    out.Write((unsigned long long)RakNet::GetTime());
    out.Write((unsigned char)ID_NAT_CONNECT_AT_TIME);
    out.Write((uint16_t)5);
    out.Write(kOther);
    for (int i = 0; i < RakNet::NatPunchthroughClient::kMaxInternalIds; ++i)
        out.Write(kOther);
    out.Write(kTarget);
    out.Write(true);
    // The last field is a single bit, so the byte count is rounded up to include it.
    RakNet::Packet* p = MakePacket(peer, out.GetData(), out.GetNumberOfBytesUsed(), kFacilitator, RakNet::RakNetGUID(1));
    if (p == nullptr)
        return;
    client.OnReceive(p);
    peer.DeallocatePacket(p);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    FuzzPeer peer;
    RakNet::NatPunchthroughClient punch;
    RakNet::NatTypeDetectionClient detection;
    punch.SetRakPeerInterface(&peer);
    detection.SetRakPeerInterface(&peer);
    punch.SetFacilitator(kFacilitator);
    // Set before the attempt starts, so that the attempt runs under the chosen option.
    punch.GetPunchthroughConfiguration()->retryOnFailure = (data[0] & 2) != 0;
    if (data[0] & 4)
        StartAttempt(peer, punch);
    if (data[0] & 8)
        detection.DetectNATType(kFacilitator);
    // Sender and GUID are picked by separate bits and stay the same for every packet of the input.
    const RakNet::SystemAddress from = (data[0] & 1) ? kFacilitator : kOther;
    const RakNet::RakNetGUID guid((data[0] & 16) ? kTarget.g : 1);
    // The rest, split at bytes 0xFE into packets.
    size_t start = 1;
    // Runs to i == size so that the last packet, which has no separator after it, is delivered
    // too. With bytes 04 10 20 FE 30, i = 3 delivers 10 20 and i = 5 delivers 30. Adjacent or
    // trailing separators give empty packets, and 0xFE never appears inside one.
    for (size_t i = 1; i <= size; ++i)
    {
        if (i < size && data[i] != 0xFE)
            continue;
        for (RakNet::PluginInterface2* plugin : {(RakNet::PluginInterface2*)&punch, (RakNet::PluginInterface2*)&detection})
        {
            // A fresh copy for each plug-in, so neither sees the other's changes to the packet.
            RakNet::Packet* p = MakePacket(peer, data + start, i - start, from, guid);
            if (p == nullptr)
                continue;
            plugin->OnReceive(p);
            peer.DeallocatePacket(p);
        }
        punch.Update();
        start = i + 1;
    }
    // Closed while the peer is still attached, so the handlers can still call it.
    punch.OnClosedConnection(kFacilitator, RakNet::RakNetGUID(1), RakNet::LCR_CONNECTION_LOST);
    detection.OnClosedConnection(kFacilitator, RakNet::RakNetGUID(1), RakNet::LCR_CONNECTION_LOST);
    punch.SetRakPeerInterface(nullptr);
    detection.SetRakPeerInterface(nullptr);
    return 0;
}
