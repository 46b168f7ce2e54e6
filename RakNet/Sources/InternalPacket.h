#pragma once

// One message, or one piece of a split message, inside the reliability layer.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/PacketPriority.h"
#include "RakNet/Sources/RakNetTypes.h"

namespace RakNet
{
typedef uint16_t SplitPacketIdType;
typedef uint32_t SplitPacketIndexType;
typedef uint24_t MessageNumberType;
typedef uint24_t OrderingIndexType;
typedef uint64_t TimeUS;

// The payload of a whole split message and the count of pieces still pointing into it.
struct InternalPacketRefCountedData
{
    unsigned char* sharedDataBlock;
    unsigned int refCount;
};

// The fields that travel in a message header; assigning the header copies exactly these.
struct InternalPacketFixedSizeTransmissionHeader
{
    // 0xFFFFFF while none is assigned.
    MessageNumberType messageNumber = 0xFFFFFF;
    OrderingIndexType orderingIndex;
    unsigned char orderingChannel = 0;
    SplitPacketIdType splitPacketId = 0;
    SplitPacketIndexType splitPacketIndex = 0;
    // 0 for a message that is not split.
    SplitPacketIndexType splitPacketCount = 0;
    BitSize_t dataBitLength = 0;
    PacketReliability reliability = UNRELIABLE;
};

struct InternalPacket : public InternalPacketFixedSizeTransmissionHeader
{
    enum AllocationScheme
    {
        // data is owned by this record alone.
        NORMAL,
        // data points into a buffer shared through refCountedData.
        REF_COUNTED
    };

    // Local sequence number, never sent.
    uint24_t internalOrder;
    bool messageNumberAssigned = false;
    TimeUS creationTime = 0;
    TimeUS nextActionTime = 0;
    BitSize_t headerLength = 0;
    // Null once an expired unreliable message was culled.
    unsigned char* data = nullptr;
    AllocationScheme allocationScheme = NORMAL;
    InternalPacketRefCountedData* refCountedData = nullptr;
    unsigned char timesSent = 0;
    PacketPriority priority = SYSTEM_PRIORITY;
    uint32_t receiptNumber = 0;
    InternalPacket* resendPrev = nullptr;
    InternalPacket* resendNext = nullptr;
    InternalPacket* unreliablePrev = nullptr;
    InternalPacket* unreliableNext = nullptr;
};
} // namespace RakNet
