#pragma once

// One connection's reliability layer: its datagram format so far (the headers of data, ACK and NAK
// datagrams and of each message in them), the size budgets and the ordering window.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/CCRakNetUDT.h"
#include "RakNet/Sources/DataBlockEncryptor.h"
#include "RakNet/Sources/InternalPacket.h"

namespace RakNet
{
// The first bits of a connected datagram.
struct DatagramHeaderFormat
{
    // Larger than any of the three headers; used in size budgets only.
    static BitSize_t GetDataHeaderByteLength() { return 17; }
    void Serialize(BitStream* b) const;
    // Does not report short input: the caller checks isValid and the body.
    void Deserialize(BitStream* b);

    bool isValid = false;
    bool isAck = false;
    bool isNak = false;
    bool isPacketPair = false;
    bool hasArrivalRate = false;
    bool isContinuousSend = false;
    bool needsArrivalRate = false;
    // The low 32 bits of a microsecond time travel in a 64-bit field.
    uint64_t sourceTime = 0;
    float arrivalRate = 0.0f;
    uint24_t datagramNumber;
};

class ReliabilityLayer
{
  public:
    static const int NUMBER_OF_ORDERED_STREAMS = 32;

    // The message's header and payload; the bits added, padding included.
    BitSize_t WriteToBitStreamFromInternalPacket(BitStream* bitStream,
                                                 const InternalPacket* const internalPacket, TimeUS curTime);
    // The next message of a datagram, or null at its end or for a message that is cut short or
    // breaks a rule (no bytes, channel 32 or more, a split index not below its count).
    InternalPacket* CreateInternalPacketFromBitStream(BitStream* bitStream, TimeUS time);
    static void FreeInternalPacket(InternalPacket* internalPacket);

    static BitSize_t GetMessageHeaderLengthBits(const InternalPacket* const internalPacket);
    static BitSize_t GetMaxMessageHeaderLengthBits() { return 160; }
    int GetMaxDatagramSizeExcludingMessageHeaderBytes();
    BitSize_t GetMaxDatagramSizeExcludingMessageHeaderBits()
    {
        return 8 * (BitSize_t)GetMaxDatagramSizeExcludingMessageHeaderBytes();
    }
    // Wrap-aware, with a window of half the 24-bit space; waitingFor is the index the receiver awaits.
    static bool IsOlderOrderedPacket(OrderingIndexType newPacketOrderingIndex,
                                     OrderingIndexType waitingForPacketOrderingIndex);

    // The code sent for a reliability: the receipt forms travel as their plain forms.
    static unsigned char WireReliability(PacketReliability reliability);

    CCRakNetUDT congestionManager;
    DataBlockEncryptor encryptor;
};
} // namespace RakNet
