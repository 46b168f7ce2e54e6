#include "RakNet/Sources/ReliabilityLayer.h"

#include "RakNet/Sources/RakMemoryOverride.h"

namespace RakNet
{
namespace
{
const char kReliabilityLayerFile[] = "RakNet/Sources/ReliabilityLayer";

bool HasMessageNumber(unsigned char wire)
{
    return wire == RELIABLE || wire == RELIABLE_ORDERED || wire == RELIABLE_SEQUENCED;
}

bool HasOrderingIndex(unsigned char wire)
{
    return wire == UNRELIABLE_SEQUENCED || wire == RELIABLE_ORDERED || wire == RELIABLE_SEQUENCED;
}
} // namespace

void DatagramHeaderFormat::Serialize(BitStream* b) const
{
    b->Write(true);
    if (isAck)
    {
        b->Write(true);
        b->Write(hasArrivalRate);
        b->AlignWriteToByteBoundary();
        b->Write((unsigned long long)(uint32_t)sourceTime);
        if (hasArrivalRate)
            b->Write(arrivalRate);
        return;
    }
    b->Write(false);
    if (isNak)
    {
        b->Write(true);
        return;
    }
    b->Write(false);
    b->Write(isPacketPair);
    b->Write(isContinuousSend);
    b->Write(needsArrivalRate);
    b->AlignWriteToByteBoundary();
    b->Write((unsigned long long)(uint32_t)sourceTime);
    b->Write(datagramNumber);
}

void DatagramHeaderFormat::Deserialize(BitStream* b)
{
    b->Read(isValid);
    b->Read(isAck);
    if (isAck)
    {
        isNak = false;
        isPacketPair = false;
        b->Read(hasArrivalRate);
        b->AlignReadToByteBoundary();
        unsigned long long time = 0;
        b->Read(time);
        sourceTime = time;
        if (hasArrivalRate)
            b->Read(arrivalRate);
        return;
    }
    b->Read(isNak);
    if (isNak)
    {
        isPacketPair = false;
        return;
    }
    b->Read(isPacketPair);
    b->Read(isContinuousSend);
    b->Read(needsArrivalRate);
    b->AlignReadToByteBoundary();
    unsigned long long time = 0;
    b->Read(time);
    sourceTime = time;
    b->Read(datagramNumber);
}

unsigned char ReliabilityLayer::WireReliability(PacketReliability reliability)
{
    switch (reliability)
    {
    case UNRELIABLE_WITH_ACK_RECEIPT:
        return UNRELIABLE;
    case RELIABLE_WITH_ACK_RECEIPT:
        return RELIABLE;
    case RELIABLE_ORDERED_WITH_ACK_RECEIPT:
        return RELIABLE_ORDERED;
    default:
        return (unsigned char)reliability;
    }
}

BitSize_t ReliabilityLayer::WriteToBitStreamFromInternalPacket(BitStream* bitStream,
                                                               const InternalPacket* const internalPacket,
                                                               TimeUS)
{
    const BitSize_t start = bitStream->GetNumberOfBitsUsed();
    const unsigned char wire = WireReliability(internalPacket->reliability);
    const bool split = internalPacket->splitPacketCount > 0;
    bitStream->AlignWriteToByteBoundary();
    bitStream->WriteBits(&wire, 3, true);
    bitStream->Write(split);
    bitStream->AlignWriteToByteBoundary();
    bitStream->Write((unsigned short)internalPacket->dataBitLength);
    if (HasMessageNumber(wire))
        bitStream->Write(internalPacket->messageNumber);
    bitStream->AlignWriteToByteBoundary();
    if (HasOrderingIndex(wire))
    {
        bitStream->Write(internalPacket->orderingIndex);
        bitStream->Write(internalPacket->orderingChannel);
    }
    if (split)
    {
        bitStream->Write((unsigned int)internalPacket->splitPacketCount);
        bitStream->Write((unsigned short)internalPacket->splitPacketId);
        bitStream->Write((unsigned int)internalPacket->splitPacketIndex);
    }
    bitStream->WriteAlignedBytes(internalPacket->data, BITS_TO_BYTES(internalPacket->dataBitLength));
    return bitStream->GetNumberOfBitsUsed() - start;
}

void ReliabilityLayer::FreeInternalPacket(InternalPacket* internalPacket)
{
    if (internalPacket == nullptr)
        return;
    if (internalPacket->allocationScheme == InternalPacket::NORMAL)
        rakFree_Ex(internalPacket->data, kReliabilityLayerFile, __LINE__);
    OP_DELETE(internalPacket, kReliabilityLayerFile, __LINE__);
}

InternalPacket* ReliabilityLayer::CreateInternalPacketFromBitStream(BitStream* bitStream, TimeUS time)
{
    if (bitStream->GetNumberOfUnreadBits() < 32)
        return nullptr;
    InternalPacket* internalPacket = OP_NEW<InternalPacket>(kReliabilityLayerFile, __LINE__);
    if (internalPacket == nullptr)
        return nullptr;
    internalPacket->creationTime = time;
    bitStream->AlignReadToByteBoundary();
    unsigned char wire = 0;
    bool split = false;
    unsigned short bitLength = 0;
    bool readIssue = !bitStream->ReadBits(&wire, 3, true);
    readIssue = readIssue || !bitStream->Read(split);
    bitStream->AlignReadToByteBoundary();
    readIssue = readIssue || !bitStream->Read(bitLength);
    internalPacket->reliability = (PacketReliability)wire;
    internalPacket->dataBitLength = bitLength;
    if (HasMessageNumber(wire))
        readIssue = readIssue || !bitStream->Read(internalPacket->messageNumber);
    else
        internalPacket->messageNumber = (uint32_t)0xFFFFFF;
    bitStream->AlignReadToByteBoundary();
    if (HasOrderingIndex(wire))
    {
        readIssue = readIssue || !bitStream->Read(internalPacket->orderingIndex);
        readIssue = readIssue || !bitStream->Read(internalPacket->orderingChannel);
    }
    else
        internalPacket->orderingChannel = 0;
    if (split)
    {
        unsigned int count = 0;
        unsigned short id = 0;
        unsigned int index = 0;
        readIssue = readIssue || !bitStream->Read(count);
        readIssue = readIssue || !bitStream->Read(id);
        readIssue = readIssue || !bitStream->Read(index);
        internalPacket->splitPacketCount = count;
        internalPacket->splitPacketId = id;
        internalPacket->splitPacketIndex = index;
    }
    else
        internalPacket->splitPacketCount = 0;
    const unsigned int bytes = BITS_TO_BYTES((unsigned int)bitLength);
    if (readIssue || bitLength == 0 || internalPacket->orderingChannel >= NUMBER_OF_ORDERED_STREAMS ||
        (split && internalPacket->splitPacketIndex >= internalPacket->splitPacketCount) ||
        bitStream->GetNumberOfUnreadBits() < bytes * 8)
    {
        OP_DELETE(internalPacket, kReliabilityLayerFile, __LINE__);
        return nullptr;
    }
    internalPacket->data = (unsigned char*)rakMalloc_Ex(bytes, kReliabilityLayerFile, __LINE__);
    if (internalPacket->data == nullptr)
    {
        notifyOutOfMemory(kReliabilityLayerFile, __LINE__);
        OP_DELETE(internalPacket, kReliabilityLayerFile, __LINE__);
        return nullptr;
    }
    internalPacket->allocationScheme = InternalPacket::NORMAL;
    internalPacket->data[bytes - 1] = 0;
    if (!bitStream->ReadAlignedBytes(internalPacket->data, bytes))
    {
        FreeInternalPacket(internalPacket);
        return nullptr;
    }
    return internalPacket;
}

BitSize_t ReliabilityLayer::GetMessageHeaderLengthBits(const InternalPacket* const internalPacket)
{
    BitSize_t bits = 24;
    const PacketReliability r = internalPacket->reliability;
    if (r == RELIABLE || r == RELIABLE_ORDERED || r == RELIABLE_SEQUENCED || r == RELIABLE_WITH_ACK_RECEIPT ||
        r == RELIABLE_ORDERED_WITH_ACK_RECEIPT)
        bits += 24;
    if (r == UNRELIABLE_SEQUENCED || r == RELIABLE_ORDERED || r == RELIABLE_SEQUENCED ||
        r == RELIABLE_ORDERED_WITH_ACK_RECEIPT)
        bits += 32;
    if (internalPacket->splitPacketCount > 0)
        bits += 80;
    return bits;
}

int ReliabilityLayer::GetMaxDatagramSizeExcludingMessageHeaderBytes()
{
    const int size = (int)congestionManager.GetMTU() - (int)DatagramHeaderFormat::GetDataHeaderByteLength();
    // The encryptor's frame and pad take up to 15 bytes more.
    return encryptor.IsKeySet() ? size - 15 : size;
}

bool ReliabilityLayer::IsOlderOrderedPacket(OrderingIndexType newPacketOrderingIndex,
                                            OrderingIndexType waitingForPacketOrderingIndex)
{
    const uint32_t n = newPacketOrderingIndex.val;
    const uint32_t w = waitingForPacketOrderingIndex.val;
    if (w > 0x7FFFFF)
        return w - 0x7FFFFE <= n && n < w;
    return n < w || n >= ((w + 0x800000) & 0xFFFFFF);
}
} // namespace RakNet
