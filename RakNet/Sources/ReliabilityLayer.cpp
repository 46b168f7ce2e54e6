/*
 * Carries messages to and from one remote system over datagrams. Send queues a message by weight,
 * in pieces if it is too long; Update packs queued messages into datagrams within the congestion
 * manager's allowance and keeps reliable ones for resending until they are acknowledged.
 * HandleSocketReceiveFromConnectedPlayer parses arriving datagrams, drops duplicates, joins
 * pieces, restores order and fills outputQueue, which Receive empties. datagramHistory ties both
 * directions together, since acknowledgements name datagrams while the resend buffer is keyed by
 * message number. Nothing here takes a lock, so calls on one layer must not overlap.
 */
#include "RakNet/Sources/ReliabilityLayer.h"

#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/PluginInterface2.h"
#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/SocketLayer.h"

#include <cstring>
#include <vector>

namespace RakNet
{
namespace
{
const char kReliabilityLayerFile[] = "RakNet/Sources/ReliabilityLayer";

// Takes the kind as it stands on the wire, where WireReliability has already folded the receipt
// kinds into their plain ones; IsReliable is the counterpart for the sender's own kinds and lists
// five.
bool HasMessageNumber(unsigned char wire)
{
    return wire == RELIABLE || wire == RELIABLE_ORDERED || wire == RELIABLE_SEQUENCED;
}

// Sequenced and ordered messages share the same index and channel fields on the wire; the kind
// tells the receiver which of its two read indices to compare with.
bool HasOrderingIndex(unsigned char wire)
{
    return wire == UNRELIABLE_SEQUENCED || wire == RELIABLE_ORDERED || wire == RELIABLE_SEQUENCED;
}
} // namespace

// The header is a chain of flags that decides what follows: valid, then acknowledgement, then
// negative acknowledgement, and otherwise the three data flags with time and datagram number. The
// first bit goes out set whatever isValid holds, and the receiver refuses a datagram where it is
// clear. Deserialize reads the same fields with the same alignment, so the two must change
// together.
void DatagramHeaderFormat::Serialize(BitStream* b) const
{
    b->Write(true);
    if (isAck)
    {
        b->Write(true);
        b->Write(hasArrivalRate);
        b->AlignWriteToByteBoundary();
        // The time is cut to its low 32 bits although the field is written as an unsigned long
        // long. The remote system sends it back in its acknowledgement, and the receiving code
        // subtracts it from the low 32 bits of its own clock.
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
    // The branches clear the flags of the other datagram types, so isNak and isPacketPair are
    // false after an acknowledgement and isPacketPair is false after a negative one. The fields
    // that a type does not carry keep the values the object had before the call.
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

// A receipt is a matter for the sender alone: its own InternalPacket keeps the full kind, and the
// receipt is made locally when the acknowledgement arrives. The remote system therefore sees
// RELIABLE_WITH_ACK_RECEIPT as plain RELIABLE, and the kind goes into a field of 3 bits.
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

// Writes one message: kind and split flag in the first byte, 16 bits of length, then the message
// number, ordering and split fields if the kind or the split calls for them, then the payload.
// CreateInternalPacketFromBitStream reads this layout, and GetMessageHeaderLengthBits predicts its
// size when datagrams are filled; a field added here needs both of them changed. The result is the
// number of bits written, alignment included.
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
    // The length field has 16 bits, so one message or piece can hold up to 65,535 bits, which is
    // 8,191 whole bytes. Longer messages rely on Send having split them to the datagram's payload
    // size first.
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

// Frees the packet and its hold on the payload; null is allowed. Pieces of a split message point
// into one block, which goes with the last of them. The packet is not unlinked from the resend or
// the unreliable list, so a caller must do that first, or the list would keep a dangling pointer.
void ReliabilityLayer::FreeInternalPacket(InternalPacket* internalPacket)
{
    if (internalPacket == nullptr)
        return;
    if (internalPacket->allocationScheme == InternalPacket::REF_COUNTED)
    {
        InternalPacketRefCountedData* shared = internalPacket->refCountedData;
        // ReleasePayload sets refCountedData to null after lowering the count, so a piece whose
        // payload is already gone does not lower it a second time.
        if (shared != nullptr && --shared->refCount == 0)
        {
            rakFree_Ex(shared->sharedDataBlock, kReliabilityLayerFile, __LINE__);
            OP_DELETE(shared, kReliabilityLayerFile, __LINE__);
        }
    }
    else
        rakFree_Ex(internalPacket->data, kReliabilityLayerFile, __LINE__);
    OP_DELETE(internalPacket, kReliabilityLayerFile, __LINE__);
}

// Reads the next message of a datagram into a new packet that the caller owns. Null means the end
// of the data, a malformed message or no memory. The receive loop stops at the first null, so the
// messages read before a malformed one still count and the rest of that datagram is left unread.
InternalPacket* ReliabilityLayer::CreateInternalPacketFromBitStream(BitStream* bitStream, TimeUS time)
{
    // The shortest message takes 32 bits: 24 bits of header and one payload byte. Fewer bits than
    // that are the end of the datagram.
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
    // The kind read from the wire decides which fields follow, so it has to be known before them.
    // Once a read has failed, the short-circuit leaves the later fields unread and the check below
    // discards the packet.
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
    // These checks come before the payload is allocated and protect later code: the channel
    // indexes the arrays of read indices, and the piece index addresses both the received flags
    // and the place in the rebuilt message. A split message announcing 0 pieces is refused too, as
    // index 0 is not below 0. The payload must lie wholly within the datagram; a length of 9 bits
    // needs 2 bytes.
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

// Adds up the fields that WriteToBitStreamFromInternalPacket will write. An unreliable message has
// 24 bits; a piece of a RELIABLE_ORDERED message has 24 + 24 for its number + 32 for index and
// channel + 80 for the split fields, 160 bits or 20 bytes. The kinds tested are the sender's own,
// hence the receipt kinds in the lists.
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

// The room for messages, with their headers, in one datagram. Setting a key lowers it by 15 bytes.
// Send and SplitPacket size payloads by it and Update fills datagrams up to it, so the figure has
// to agree between them.
int ReliabilityLayer::GetMaxDatagramSizeExcludingMessageHeaderBytes()
{
    const int size = (int)congestionManager.GetMTU() - (int)DatagramHeaderFormat::GetDataHeaderByteLength();
    // The encryptor's frame and pad take up to 15 bytes more.
    return encryptor.IsKeySet() ? size - 15 : size;
}

// Splits the circle of 24-bit indices in two halves: those behind the awaited index are older, the
// others are new. With 5 awaited, 3 is older, and so is 0xFFFFFF, which is not below 0x800005 and
// so lies just behind the wrap; 9 is new. With 0x800000 awaited, 2 to 0x7FFFFF are older. The
// awaited index itself is not older.
bool ReliabilityLayer::IsOlderOrderedPacket(OrderingIndexType newPacketOrderingIndex,
                                            OrderingIndexType waitingForPacketOrderingIndex)
{
    const uint32_t n = newPacketOrderingIndex.val;
    const uint32_t w = waitingForPacketOrderingIndex.val;
    if (w > 0x7FFFFF)
        return w - 0x7FFFFE <= n && n < w;
    return n < w || n >= ((w + 0x800000) & 0xFFFFFF);
}

namespace
{
// In microseconds, so a tenth of a second. After a long pause the congestion manager and the
// countdown for culling see at most this much elapsed time.
const TimeUS kMaxTimeBetweenUpdates = 100000;
// Bounds how far one message number may run ahead of the receive window, and with it how many
// entries a single message can add to hasReceivedPacketQueue.
const unsigned int kMaxHoles = 1000000;

bool IsReliable(PacketReliability r)
{
    return r == RELIABLE || r == RELIABLE_ORDERED || r == RELIABLE_SEQUENCED ||
           r == RELIABLE_WITH_ACK_RECEIPT || r == RELIABLE_ORDERED_WITH_ACK_RECEIPT;
}

// The kinds that join the unreliable list and may be dropped for waiting too long. Send raises the
// kind of a message it splits to a reliable one, so pieces do not come under this.
bool IsUnreliableCullable(PacketReliability r)
{
    return r == UNRELIABLE || r == UNRELIABLE_SEQUENCED || r == UNRELIABLE_WITH_ACK_RECEIPT;
}

unsigned int PayloadBytes(const InternalPacket* p)
{
    return BITS_TO_BYTES(p->dataBitLength);
}

// The bytes a message counts in the resend list: header and payload.
uint64_t ResendBytes(const InternalPacket* p)
{
    // headerLength is set in Update just before a message enters the resend list and stays
    // unchanged while it is there. The amount subtracted from unacknowledgedBytes is therefore the
    // amount that was added.
    return BITS_TO_BYTES((uint64_t)p->headerLength + p->dataBitLength);
}

// The starting weight of a priority level; levels 0 to 3 give 0, 3, 10 and 27. A lower weight
// leaves the queue sooner, so lower level numbers go first from an even start.
uint64_t InitialWeight(int p)
{
    return ((uint64_t)1 << p) * (uint64_t)p + (uint64_t)p;
}

// The shared payload of split pieces is released with its last piece.
void ReleasePayload(InternalPacket* p)
{
    if (p->allocationScheme == InternalPacket::REF_COUNTED)
    {
        if (p->refCountedData != nullptr && --p->refCountedData->refCount == 0)
        {
            rakFree_Ex(p->refCountedData->sharedDataBlock, kReliabilityLayerFile, __LINE__);
            OP_DELETE(p->refCountedData, kReliabilityLayerFile, __LINE__);
        }
        p->refCountedData = nullptr;
    }
    else
        rakFree_Ex(p->data, kReliabilityLayerFile, __LINE__);
    // Null data marks a culled message. The packet itself stays in outgoingPacketBuffer until it
    // reaches the top, where Update recognises the mark, takes it out and frees it.
    p->data = nullptr;
}
} // namespace

void BPSTracker::Reset()
{
    dataQueue.Clear(kReliabilityLayerFile, __LINE__);
    lastSec1 = 0;
    total1 = 0;
}

// Looks at the front of the queue only, so values must be pushed in order of time. An entry leaves
// once it is more than 1,000,000 microseconds old; one exactly a second old still counts.
void BPSTracker::ClearExpired1(TimeUS time)
{
    while (!dataQueue.IsEmpty() && dataQueue.Peek().time + 1000000 < time)
        lastSec1 -= dataQueue.Pop().value1;
}

void BPSTracker::Push1(TimeUS time, uint64_t value)
{
    ClearExpired1(time);
    dataQueue.Push(TimeAndValue2{value, time}, kReliabilityLayerFile, __LINE__);
    lastSec1 += value;
    // The running total is not lowered when entries expire; only the sum over the last second is.
    total1 += value;
}

// Expires old entries before answering, so the figure falls to 0 after a second of silence even
// though nothing is pushed.
uint64_t BPSTracker::GetBPS1(TimeUS time)
{
    ClearExpired1(time);
    return lastSec1;
}

// The limits set in this list are the ones that InitializeVariables leaves alone, so they survive
// a Reset: 4,096 pieces and 16 MiB held for split messages, 4,096 early messages for each ordered
// channel, and a time-out of 10,000 milliseconds.
ReliabilityLayer::ReliabilityLayer()
    : updateBitStream(1513)
    , splitMessageProgressInterval(0)
    , maxSplitPieces(4096)
    , maxSplitBytes(16u << 20)
    , splitBytesHeld(0)
    , maxEarlyOrderedMessages(4096)
    , timeoutTime(10000)
    , freeThreadedMemoryOnNextUpdate(false)
{
    // ResendBufferOverflow takes a null slot as free, and InitializeVariables does not touch the
    // slots, so they are cleared here.
    for (InternalPacket*& slot : resendBuffer)
        slot = nullptr;
    resendLinkedListHead = nullptr;
    unreliableLinkedListHead = nullptr;
    for (BPSTracker& tracker : bpsMetrics)
        tracker.Reset();
    InitializeVariables();
}

ReliabilityLayer::~ReliabilityLayer()
{
    FreeMemory(true);
}

// Puts indices, timers and counters in the state of a new connection. The list heads are set to
// null without freeing what they point at, so Reset frees the memory first. The key, the split
// limits and timeoutTime are not changed, but the unreliable time-out goes back to 0 and has to be
// set again after a Reset.
void ReliabilityLayer::InitializeVariables()
{
    for (int i = 0; i < NUMBER_OF_ORDERED_STREAMS; ++i)
    {
        orderedWriteIndex[i] = 0;
        sequencedWriteIndex[i] = 0;
        orderedReadIndex[i] = 0;
        sequencedReadIndex[i] = 0;
    }
    sendReliableMessageNumberIndex = 0;
    internalOrderIndex = 0;
    splitPacketId = 0;
    receivedPacketsBaseIndex = 0;
    datagramHistoryPopCount = 0;
    receivePacketCount = 0;
    // The receive window is prepared when the next message arrives, not here.
    resetReceivedPackets = true;
    memset(&statistics, 0, sizeof(statistics));
    statistics.connectionStartTime = GetTimeUS();
    lastUpdateTime = GetTimeUS();
    timeLastDatagramArrived = GetTimeMS();
    unreliableTimeout = 0;
    timeToNextUnreliableCull = 0;
    unacknowledgedBytes = 0;
    timeOfLastContinualSend = 0;
    bandwidthExceededStatistic = false;
    deadConnection = false;
    unreliableLinkedListHead = nullptr;
    resendLinkedListHead = nullptr;
    remoteSystemTime = 0;
    remoteSystemNeedsBAndAS = false;
    ackPing = 0;
    totalUserDataBytesAcked = 0;
    datagramSizeSoFar = 0;
    allDatagramSizesSoFar = 0;
    splitBytesHeld = 0;
    for (int p = 0; p < NUMBER_OF_PRIORITIES; ++p)
        outgoingPacketBufferNextWeights[p] = InitialWeight(p);
    for (BPSTracker& tracker : bpsMetrics)
        tracker.Reset();
}

// Drops whatever is queued, held or in flight. With resetVariables false the indices and timers
// keep running and the congestion manager is left as it is; with true the layer starts over, and
// an MTUSize of 1400 gives the congestion manager 1372.
void ReliabilityLayer::Reset(bool resetVariables, int MTUSize)
{
    FreeMemory(true);
    if (resetVariables)
    {
        InitializeVariables();
        congestionManager.Init(GetTimeUS(), (uint32_t)(MTUSize - 28));
    }
}

// A key applies to both directions at once, and null turns encryption off. It also changes the
// payload limit for messages sent from then on; pieces already queued keep the size they were cut
// to. Reset does not remove the key.
void ReliabilityLayer::SetEncryptionKey(const unsigned char* key)
{
    if (key != nullptr)
        encryptor.SetKey(key);
    else
        encryptor.UnsetKey();
}

// Converts milliseconds to the microseconds that Update works in: 1,000 becomes 1,000,000. Zero
// turns culling off.
void ReliabilityLayer::SetUnreliableTimeout(TimeMS timeoutMS)
{
    unreliableTimeout = (TimeUS)timeoutMS * 1000;
}

// The limits are checked as each piece arrives, so lowering them does not drop what is already
// held. The byte limit covers the pieces of all unfinished messages together, not each message on
// its own.
void ReliabilityLayer::SetSplitMessageLimits(unsigned int maxPieces, size_t maxBytes)
{
    maxSplitPieces = maxPieces;
    maxSplitBytes = maxBytes;
}

// Memory is released at once in either case. With false, the flag also makes Receive return
// nothing until another datagram arrives and clears it.
void ReliabilityLayer::FreeMemory(bool freeAllImmediately)
{
    FreeThreadSafeMemory();
    if (!freeAllImmediately)
        freeThreadedMemoryOnNextUpdate = true;
}

// Frees each packet through the one place that owns it. Sent unreliable packets belong to the list
// of this update, reliable ones in flight to the resend list, waiting ones to the outgoing queue,
// and received ones to the split channels, the ordering lists or the output queue.
// ClearPacketsAndDatagrams comes first because it still reads and unlinks the packets it frees.
void ReliabilityLayer::FreeThreadSafeMemory()
{
    ClearPacketsAndDatagrams();
    for (unsigned i = 0; i < splitPacketChannelList.Size(); ++i)
        FreeSplitChannel(splitPacketChannelList[i]);
    splitPacketChannelList.Clear(false, kReliabilityLayerFile, __LINE__);
    splitBytesHeld = 0;
    while (!outputQueue.IsEmpty())
        FreeInternalPacket(outputQueue.Pop());
    outputQueue.ClearAndForceAllocation(32, kReliabilityLayerFile, __LINE__);
    for (unsigned i = 0; i < orderingList.Size(); ++i)
    {
        DataStructures::List<InternalPacket*>* list = orderingList[i];
        if (list == nullptr)
            continue;
        for (unsigned j = 0; j < list->Size(); ++j)
            FreeInternalPacket((*list)[j]);
        OP_DELETE(list, kReliabilityLayerFile, __LINE__);
    }
    orderingList.Clear(false, kReliabilityLayerFile, __LINE__);
    // The slots are cleared without freeing, because the same packets hang in the resend list,
    // which frees them below.
    for (InternalPacket*& slot : resendBuffer)
        slot = nullptr;
    statistics.messagesInResendBuffer = 0;
    statistics.bytesInResendBuffer = 0;
    while (resendLinkedListHead != nullptr)
    {
        InternalPacket* p = resendLinkedListHead;
        // The byte count is not adjusted for each packet, as it is set to 0 once the list is
        // empty.
        RemoveFromList(p, false);
        FreeInternalPacket(p);
    }
    unacknowledgedBytes = 0;
    while (outgoingPacketBuffer.Size() > 0)
        FreeInternalPacket(outgoingPacketBuffer.Pop(0));
    outgoingPacketBuffer.Clear(true, kReliabilityLayerFile, __LINE__);
    // The packets still on this list were freed with the outgoing queue just before, so the head
    // is dropped without walking the list.
    unreliableLinkedListHead = nullptr;
    packetsToSendThisUpdate.Clear(true, kReliabilityLayerFile, __LINE__);
    packetsToSendThisUpdate.Preallocate(512, kReliabilityLayerFile, __LINE__);
    packetsToDeallocThisUpdate.Clear(true, kReliabilityLayerFile, __LINE__);
    packetsToDeallocThisUpdate.Preallocate(512, kReliabilityLayerFile, __LINE__);
    packetsToSendThisUpdateDatagramBoundaries.Clear(true, kReliabilityLayerFile, __LINE__);
    packetsToSendThisUpdateDatagramBoundaries.Preallocate(128, kReliabilityLayerFile, __LINE__);
    datagramSizesInBytes.Clear(true, kReliabilityLayerFile, __LINE__);
    datagramSizesInBytes.Preallocate(128, kReliabilityLayerFile, __LINE__);
    datagramsToSendThisUpdateIsPair.Clear(true, kReliabilityLayerFile, __LINE__);
    while (!datagramHistory.IsEmpty())
        DeleteHistoryChain(datagramHistory.Pop().head);
    datagramHistory.Clear(kReliabilityLayerFile, __LINE__);
    datagramHistoryPopCount = 0;
    acknowlegements.Clear();
    NAKs.Clear();
    hasReceivedPacketQueue.Clear(kReliabilityLayerFile, __LINE__);
}

void ReliabilityLayer::DeleteHistoryChain(MessageNumberNode* node)
{
    while (node != nullptr)
    {
        MessageNumberNode* next = node->next;
        OP_DELETE(node, kReliabilityLayerFile, __LINE__);
        node = next;
    }
}

// Gives a message its place in the queue and advances its level by a step: 1, 5, 14 and 35 for
// levels 0 to 3. Under steady load a level 0 message therefore goes about five times as often as a
// level 1 message, and lower levels are not starved. From the start with an empty queue, level 1
// gets weight 3 and its next is 8; a level 0 message then finds its 0 below the top, 3, and gets 3
// + 3 % 4 = 6.
uint64_t ReliabilityLayer::GetNextWeight(int priorityLevel)
{
    uint64_t next = outgoingPacketBufferNextWeights[priorityLevel];
    if (outgoingPacketBuffer.Size() > 0)
    {
        const uint64_t min = outgoingPacketBuffer.PeekWeight() + InitialWeight(priorityLevel);
        // A level that fell behind the top catches up to it instead of overtaking everything queued.
        if (next < min)
            next = min + (min % 4);
        outgoingPacketBufferNextWeights[priorityLevel] =
            next + ((uint64_t)1 << priorityLevel) * (priorityLevel + 1) + (uint64_t)priorityLevel;
    }
    else
    {
        // An empty queue has no order left to respect, so the other levels go back to their
        // starting weights. This level goes on from the weight it has just used.
        for (int p = 0; p < NUMBER_OF_PRIORITIES; ++p)
            outgoingPacketBufferNextWeights[p] = InitialWeight(p);
        outgoingPacketBufferNextWeights[priorityLevel] =
            next + ((uint64_t)1 << priorityLevel) * (priorityLevel + 1) + (uint64_t)priorityLevel;
    }
    return next;
}

// Queues one message. Out-of-range arguments fall back to channel 0, high priority and RELIABLE
// instead of failing. Without makeDataCopy the layer takes over data, which must come from the
// allocator that rakFree_Ex serves; when the result is false, the buffer still belongs to the
// caller. Nothing is sent here: the message waits for the next Update.
bool ReliabilityLayer::Send(char* data, BitSize_t numberOfBitsToSend, PacketPriority priority,
                            PacketReliability reliability, unsigned char orderingChannel, bool makeDataCopy,
                            int, TimeUS currentTime, uint32_t receipt)
{
    if (orderingChannel >= NUMBER_OF_ORDERED_STREAMS)
        orderingChannel = 0;
    if ((int)priority < 0 || priority >= NUMBER_OF_PRIORITIES)
        priority = HIGH_PRIORITY;
    if ((int)reliability < 0 || reliability > RELIABLE_ORDERED_WITH_ACK_RECEIPT)
        reliability = RELIABLE;
    if (numberOfBitsToSend == 0)
        return false;
    const unsigned int bytes = BITS_TO_BYTES((uint64_t)numberOfBitsToSend);
    InternalPacket* internalPacket = OP_NEW<InternalPacket>(kReliabilityLayerFile, __LINE__);
    if (internalPacket == nullptr)
        return false;
    bpsMetrics[USER_MESSAGE_BYTES_PUSHED].Push1(currentTime, bytes);
    internalPacket->creationTime = currentTime;
    if (makeDataCopy)
    {
        internalPacket->data = (unsigned char*)rakMalloc_Ex(bytes, kReliabilityLayerFile, __LINE__);
        if (internalPacket->data == nullptr)
        {
            notifyOutOfMemory(kReliabilityLayerFile, __LINE__);
            OP_DELETE(internalPacket, kReliabilityLayerFile, __LINE__);
            return false;
        }
        memcpy(internalPacket->data, data, bytes);
    }
    else
        internalPacket->data = (unsigned char*)data;
    internalPacket->allocationScheme = InternalPacket::NORMAL;
    internalPacket->dataBitLength = numberOfBitsToSend;
    internalPacket->internalOrder = internalOrderIndex++;
    internalPacket->priority = priority;
    internalPacket->reliability = reliability;
    internalPacket->receiptNumber = receipt;
    internalPacket->messageNumberAssigned = false;
    // The payload limit is taken with the longest possible header for every kind. A message that
    // stays whole therefore fits an empty datagram whatever its real header turns out to be.
    const int maxPayload =
        GetMaxDatagramSizeExcludingMessageHeaderBytes() - (int)GetMaxMessageHeaderLengthBits() / 8;
    const bool splitPacket = (int)bytes > maxPayload;
    if (splitPacket)
    {
        // Pieces must all arrive: an unreliable message that is split travels reliably.
        if (internalPacket->reliability == UNRELIABLE)
            internalPacket->reliability = RELIABLE;
        else if (internalPacket->reliability == UNRELIABLE_WITH_ACK_RECEIPT)
            internalPacket->reliability = RELIABLE_WITH_ACK_RECEIPT;
        else if (internalPacket->reliability == UNRELIABLE_SEQUENCED)
            internalPacket->reliability = RELIABLE_SEQUENCED;
    }
    // Read again after the kind may have been raised, since the index must come from the counter
    // of the kind that is sent. The index is taken before splitting, so the pieces of one message
    // share it and the rebuilt message takes a single place in its channel. Ordered and sequenced
    // messages count separately on each channel.
    const PacketReliability r = internalPacket->reliability;
    if (r == UNRELIABLE_SEQUENCED || r == RELIABLE_SEQUENCED)
    {
        internalPacket->orderingChannel = orderingChannel;
        internalPacket->orderingIndex = sequencedWriteIndex[orderingChannel]++;
    }
    else if (r == RELIABLE_ORDERED || r == RELIABLE_ORDERED_WITH_ACK_RECEIPT)
    {
        internalPacket->orderingChannel = orderingChannel;
        internalPacket->orderingIndex = orderedWriteIndex[orderingChannel]++;
    }
    else
    {
        internalPacket->orderingChannel = 0;
        internalPacket->orderingIndex = 0;
    }
    if (splitPacket)
    {
        // SplitPacket frees the packet or replaces it with its pieces, so it must not be used
        // after this call.
        SplitPacket(internalPacket);
        return true;
    }
    // The message is then in two structures: the queue, which owns it, and the unreliable list,
    // which lets Update find the oldest ones for culling without searching the queue.
    if (IsUnreliableCullable(r))
        AddToUnreliableLinkedList(internalPacket);
    outgoingPacketBuffer.Push(GetNextWeight(internalPacket->priority), internalPacket, kReliabilityLayerFile,
                              __LINE__);
    statistics.messageInSendBuffer[internalPacket->priority]++;
    statistics.bytesInSendBuffer[internalPacket->priority] += (double)bytes;
    return true;
}

// Replaces a long message with pieces that point into its payload, so the bytes are not copied.
// With 1,000 bytes to a piece, 2,500 bytes give 2,499 / 1,000 + 1 = 3 pieces of 1,000, 1,000 and
// 500, while exactly 2,000 give 2. The pieces of one message are equal in size except the last,
// which the receiver checks and uses to place them.
void ReliabilityLayer::SplitPacket(InternalPacket* internalPacket)
{
    const unsigned int maximumSendBlockBytes =
        (unsigned int)(GetMaxDatagramSizeExcludingMessageHeaderBytes() -
                       (int)GetMaxMessageHeaderLengthBits() / 8);
    const unsigned int dataByteLength = PayloadBytes(internalPacket);
    const unsigned int splitPacketCount = (dataByteLength - 1) / maximumSendBlockBytes + 1;
    InternalPacketRefCountedData* refCounted =
        OP_NEW<InternalPacketRefCountedData>(kReliabilityLayerFile, __LINE__);
    if (refCounted == nullptr)
    {
        FreeInternalPacket(internalPacket);
        return;
    }
    // The count starts at 0 and rises with each piece made. If it is still 0 after the loop, no
    // piece holds the block and it is freed there.
    refCounted->sharedDataBlock = internalPacket->data;
    refCounted->refCount = 0;
    outgoingPacketBuffer.StartSeries();
    for (unsigned int i = 0; i < splitPacketCount; ++i)
    {
        InternalPacket* piece = OP_NEW<InternalPacket>(kReliabilityLayerFile, __LINE__);
        if (piece == nullptr)
            break;
        *piece = *internalPacket;
        piece->messageNumberAssigned = false;
        if (i > 1)
            piece->internalOrder = internalOrderIndex++;
        // The copied packet carried the scheme of a packet that owns its payload. A piece must be
        // marked as counted instead, because its data points into the middle of the shared block
        // and cannot be freed by itself.
        piece->allocationScheme = InternalPacket::REF_COUNTED;
        piece->refCountedData = refCounted;
        ++refCounted->refCount;
        piece->data = refCounted->sharedDataBlock + i * maximumSendBlockBytes;
        // The last piece takes the remaining bits, so a message that does not end on a byte keeps
        // its exact length: 20,000 bits in pieces of 8,000 leave 4,000.
        piece->dataBitLength = i + 1 < splitPacketCount
                                   ? maximumSendBlockBytes * 8
                                   : internalPacket->dataBitLength - i * maximumSendBlockBytes * 8;
        piece->splitPacketIndex = i;
        piece->splitPacketId = splitPacketId;
        piece->splitPacketCount = splitPacketCount;
        // A null next pointer means that a packet is in no list; the removal functions depend on
        // it.
        piece->resendNext = piece->resendPrev = nullptr;
        piece->unreliableNext = piece->unreliablePrev = nullptr;
        if (IsUnreliableCullable(piece->reliability))
            AddToUnreliableLinkedList(piece);
        outgoingPacketBuffer.PushSeries(GetNextWeight(piece->priority), piece, kReliabilityLayerFile,
                                        __LINE__);
        statistics.messageInSendBuffer[piece->priority]++;
        statistics.bytesInSendBuffer[piece->priority] += (double)PayloadBytes(piece);
    }
    // One id serves the pieces of one message, and the receiver groups them by it. Only its low 16
    // bits go on the wire.
    ++splitPacketId;
    if (refCounted->refCount == 0)
    {
        rakFree_Ex(refCounted->sharedDataBlock, kReliabilityLayerFile, __LINE__);
        OP_DELETE(refCounted, kReliabilityLayerFile, __LINE__);
    }
    // The payload stays with the pieces.
    OP_DELETE(internalPacket, kReliabilityLayerFile, __LINE__);
}

// The list is a ring: the head is the oldest message and the one before it is the newest. New
// messages go in just before the head, which keeps the list in the order of sending and lets the
// culling stop at the first message that is young enough.
void ReliabilityLayer::AddToUnreliableLinkedList(InternalPacket* p)
{
    if (unreliableLinkedListHead == nullptr)
    {
        p->unreliableNext = p->unreliablePrev = p;
        unreliableLinkedListHead = p;
        return;
    }
    p->unreliableNext = unreliableLinkedListHead;
    p->unreliablePrev = unreliableLinkedListHead->unreliablePrev;
    p->unreliablePrev->unreliableNext = p;
    unreliableLinkedListHead->unreliablePrev = p;
}

// Calling this for a packet that is not in the list does nothing, so culling, sending and cleaning
// up may each call it. A packet whose next pointer is itself is the only one left.
void ReliabilityLayer::RemoveFromUnreliableLinkedList(InternalPacket* p)
{
    if (p->unreliableNext == nullptr)
        return;
    if (p->unreliableNext == p)
        unreliableLinkedListHead = nullptr;
    else
    {
        p->unreliablePrev->unreliableNext = p->unreliableNext;
        p->unreliableNext->unreliablePrev = p->unreliablePrev;
        if (unreliableLinkedListHead == p)
            unreliableLinkedListHead = p->unreliableNext;
    }
    p->unreliableNext = p->unreliablePrev = nullptr;
}

// Adds the message at the end of the ring, as the last to be considered for resending. The byte
// count is raised when a message is first sent; moving a message within the list passes false, or
// its bytes would count twice.
void ReliabilityLayer::InsertPacketIntoResendList(InternalPacket* p, bool modifyUnacknowledgedBytes)
{
    if (modifyUnacknowledgedBytes)
        unacknowledgedBytes += ResendBytes(p);
    if (resendLinkedListHead == nullptr)
    {
        p->resendNext = p->resendPrev = p;
        resendLinkedListHead = p;
        return;
    }
    p->resendNext = resendLinkedListHead;
    p->resendPrev = resendLinkedListHead->resendPrev;
    p->resendPrev->resendNext = p;
    resendLinkedListHead->resendPrev = p;
}

// Passing true takes the message's bytes out of unacknowledgedBytes and is meant for a message
// that is finished; false is for moving it or for clearing the whole list. A packet in no list is
// left alone, count included.
void ReliabilityLayer::RemoveFromList(InternalPacket* p, bool modifyUnacknowledgedBytes)
{
    if (p->resendNext == nullptr)
        return;
    if (p->resendNext == p)
        resendLinkedListHead = nullptr;
    else
    {
        p->resendPrev->resendNext = p->resendNext;
        p->resendNext->resendPrev = p->resendPrev;
        if (resendLinkedListHead == p)
            resendLinkedListHead = p->resendNext;
    }
    p->resendNext = p->resendPrev = nullptr;
    if (modifyUnacknowledgedBytes)
        unacknowledgedBytes -= ResendBytes(p);
}

// Message numbers share slots: a number and the one RESEND_BUFFER_ARRAY_LENGTH later use the same
// one. While the slot for the next number is taken, that older message is unacknowledged, and
// Update starts no new messages, unreliable ones included.
bool ReliabilityLayer::ResendBufferOverflow() const
{
    return resendBuffer[sendReliableMessageNumberIndex.val & RESEND_BUFFER_ARRAY_MASK] != nullptr;
}

bool ReliabilityLayer::IsOutgoingDataWaiting()
{
    return outgoingPacketBuffer.Size() > 0 || resendLinkedListHead != nullptr;
}

bool ReliabilityLayer::AckTimeout(Time curTime)
{
    // The first comparison is needed because the times are unsigned: a last arrival later than
    // curTime would otherwise give a huge difference and look like a time-out.
    return curTime > timeLastDatagramArrived && curTime - timeLastDatagramArrived > timeoutTime;
}

// Adds a message to the datagram being filled. Sizes are counted in whole bytes: a header of 48
// bits with 9 bits of data counts 48 + 16 = 64 bits. The two lists grow together, so the flag at
// an index tells whether the packet at that index is to be freed after sending; reliable packets
// are not, as the resend list still needs them.
void ReliabilityLayer::PushPacket(TimeUS time, InternalPacket* internalPacket, bool isReliable)
{
    const BitSize_t bitsForThisPacket = BYTES_TO_BITS(
        BITS_TO_BYTES((uint64_t)internalPacket->headerLength + BYTES_TO_BITS(PayloadBytes(internalPacket))));
    datagramSizeSoFar += bitsForThisPacket;
    allDatagramSizesSoFar += bitsForThisPacket;
    packetsToSendThisUpdate.Insert(internalPacket, kReliabilityLayerFile, __LINE__);
    packetsToDeallocThisUpdate.Insert(!isReliable, kReliabilityLayerFile, __LINE__);
    congestionManager.OnSendBytes(time,
                                  PayloadBytes(internalPacket) + BITS_TO_BYTES(internalPacket->headerLength));
}

// Closes the datagram being filled by noting where its messages end. Three messages followed by
// two give the boundaries 3 and 5, and the sending step takes 0 to 2 and 3 to 4. Calling it with
// nothing collected adds no datagram.
void ReliabilityLayer::PushDatagram()
{
    if (datagramSizeSoFar == 0)
        return;
    packetsToSendThisUpdateDatagramBoundaries.Insert(packetsToSendThisUpdate.Size(), kReliabilityLayerFile,
                                                     __LINE__);
    datagramsToSendThisUpdateIsPair.Insert(false, kReliabilityLayerFile, __LINE__);
    datagramSizesInBytes.Insert(BITS_TO_BYTES(datagramSizeSoFar), kReliabilityLayerFile, __LINE__);
    datagramSizeSoFar = 0;
}

// Frees the unreliable messages of the last pass and empties the lists that describe its
// datagrams. A sent unreliable packet is still in the unreliable list, so it is unlinked before it
// is freed. Reliable packets are skipped; they stay in the resend list.
void ReliabilityLayer::ClearPacketsAndDatagrams()
{
    for (unsigned i = 0; i < packetsToDeallocThisUpdate.Size(); ++i)
    {
        if (!packetsToDeallocThisUpdate[i])
            continue;
        InternalPacket* p = packetsToSendThisUpdate[i];
        RemoveFromUnreliableLinkedList(p);
        FreeInternalPacket(p);
    }
    packetsToSendThisUpdate.Clear(true, kReliabilityLayerFile, __LINE__);
    packetsToDeallocThisUpdate.Clear(true, kReliabilityLayerFile, __LINE__);
    packetsToSendThisUpdateDatagramBoundaries.Clear(true, kReliabilityLayerFile, __LINE__);
    datagramsToSendThisUpdateIsPair.Clear(true, kReliabilityLayerFile, __LINE__);
    datagramSizesInBytes.Clear(true, kReliabilityLayerFile, __LINE__);
    datagramSizeSoFar = 0;
}

// Prepares a finished datagram for the socket and returns the length to send, which with a key
// differs from what the stream held. The bytes are counted after encryption, so the outgoing limit
// works on what really leaves.
unsigned int ReliabilityLayer::SealBitStream(BitStream* bitStream, RakNetRandom* rnr, TimeUS currentTime)
{
    unsigned int length = bitStream->GetNumberOfBytesUsed();
    if (encryptor.IsKeySet())
    {
        // Encrypted in place; the frame may lengthen the datagram by up to 21 bytes.
        bitStream->PadWithZeroToByteLength(length + 21);
        unsigned int encrypted = 0;
        encryptor.Encrypt(bitStream->GetData(), length, bitStream->GetData(), &encrypted, rnr);
        length = encrypted;
    }
    bpsMetrics[ACTUAL_BYTES_SENT].Push1(currentTime, length);
    return length;
}

// The direct way out, used for acknowledgements of both sorts. Data datagrams go through the batch
// in Update instead.
void ReliabilityLayer::SendBitStream(int s, SystemAddress& systemAddress, BitStream* bitStream,
                                     RakNetRandom* rnr, unsigned short remotePortRakNetWasStartedOn_PS3,
                                     TimeUS currentTime)
{
    const unsigned int length = SealBitStream(bitStream, rnr, currentTime);
    SocketLayer::Instance()->SendTo(s, (const char*)bitStream->GetData(), (int)length,
                                    systemAddress.binaryAddress, systemAddress.port,
                                    remotePortRakNetWasStartedOn_PS3);
}

namespace
{
// The data datagrams of one update, sealed, waiting to leave together: one system call for many
// instead of one each. One per thread, as layers are updated on their peer's update thread, and
// emptied before the update returns.
struct DatagramBatch
{
    static const int kDatagrams = 32;
    static const int kSlotBytes = 1536;
    std::vector<char> bytes = std::vector<char>((size_t)kDatagrams * kSlotBytes);
    SocketLayer::Datagram datagrams[kDatagrams];
    int count = 0;

    // Sends what waits to a single address, so the batch must not hold datagrams for two remote
    // systems at once.
    void Flush(int s, const SystemAddress& to, unsigned short remotePort)
    {
        if (count > 0)
            SocketLayer::Instance()->SendToMany(s, datagrams, count, to.binaryAddress, to.port, remotePort);
        count = 0;
    }
    // Copies the datagram in, sending what waits first when it is full.
    void Add(const unsigned char* data, unsigned int length, int s, const SystemAddress& to,
             unsigned short remotePort)
    {
        // A datagram too long for a slot goes out by itself, after the waiting ones, so that the
        // order of the datagrams is kept.
        if (length > (unsigned)kSlotBytes)
        {
            Flush(s, to, remotePort);
            SocketLayer::Instance()->SendTo(s, (const char*)data, (int)length, to.binaryAddress, to.port,
                                            remotePort);
            return;
        }
        if (count == kDatagrams)
            Flush(s, to, remotePort);
        // The datagram entries point into this buffer. It keeps its size for the life of the
        // batch, so the pointers hold until the flush.
        char* slot = bytes.data() + (size_t)count * kSlotBytes;
        memcpy(slot, data, length);
        datagrams[count].data = slot;
        datagrams[count].length = (int)length;
        ++count;
    }
};

DatagramBatch& UpdateDatagrams()
{
    static thread_local DatagramBatch batch;
    return batch;
}
} // namespace

void ReliabilityLayer::AddFirstToDatagramHistory(DatagramSequenceNumberType datagramNumber)
{
    (void)datagramNumber;
    // The history is limited; once it holds more than RESEND_BUFFER_ARRAY_LENGTH datagrams, the
    // oldest goes and the pop count moves on with it. An acknowledgement for a datagram that has
    // been dropped finds nothing. An entry's datagram number is not stored: it is the pop count
    // plus the position, so each datagram sent must add exactly one entry, in order.
    if (datagramHistory.Size() > RESEND_BUFFER_ARRAY_LENGTH)
    {
        DeleteHistoryChain(datagramHistory.Pop().head);
        ++datagramHistoryPopCount;
    }
    datagramHistory.Push(DatagramHistoryNode{nullptr}, kReliabilityLayerFile, __LINE__);
}

void ReliabilityLayer::AddFirstToDatagramHistory(DatagramSequenceNumberType datagramNumber,
                                                 MessageNumberType messageNumber)
{
    AddFirstToDatagramHistory(datagramNumber);
    AddSubsequentToDatagramHistory(messageNumber);
}

// Links the number to the datagram entered last, so it has to follow the AddFirstToDatagramHistory
// call of that datagram. New nodes go in front, and the chain lists the messages in reverse order.
void ReliabilityLayer::AddSubsequentToDatagramHistory(MessageNumberType messageNumber)
{
    MessageNumberNode* node = OP_NEW<MessageNumberNode>(kReliabilityLayerFile, __LINE__);
    if (node == nullptr)
        return;
    node->messageNumber = messageNumber;
    DatagramHistoryNode& last = datagramHistory[datagramHistory.Size() - 1];
    node->next = last.head;
    last.head = node;
}

// Turns a datagram number into a position in the history: with 100 datagrams popped, number 105 is
// entry 5. Null covers three cases: the datagram was dropped already, it was never sent, or it
// carried no reliable message.
ReliabilityLayer::MessageNumberNode*
ReliabilityLayer::GetMessageNumberNodeByDatagramIndex(DatagramSequenceNumberType index)
{
    if (datagramHistory.IsEmpty())
        return nullptr;
    if (CCRakNetUDT::LessThan(index, datagramHistoryPopCount))
        return nullptr;
    const uint32_t offset = (index - (uint32_t)datagramHistoryPopCount).val;
    if (offset >= datagramHistory.Size())
        return nullptr;
    return datagramHistory[offset].head;
}

bool ReliabilityLayer::HistoryWindow(DatagramSequenceNumberType minIndex, DatagramSequenceNumberType maxIndex,
                                     unsigned& first, unsigned& last)
{
    // A range is clamped to the history before it is walked: a remote system cannot make the layer
    // loop over the whole 24-bit space.
    const unsigned size = datagramHistory.Size();
    if (size == 0)
        return false;
    // The distances are 24-bit numbers, and those above 0x7FFFFF stand for positions before the
    // history. With 100 popped and 50 held, the range 90 to 120 becomes -10 to 20 and is cut to 0
    // to 20; the range 90 to 95 becomes -10 to -5 and yields nothing.
    const int64_t lowest = (int64_t)((minIndex - (uint32_t)datagramHistoryPopCount).val);
    const int64_t highest = (int64_t)((maxIndex - (uint32_t)datagramHistoryPopCount).val);
    const int64_t low = lowest > 0x7FFFFF ? lowest - 0x1000000 : lowest;
    const int64_t high = highest > 0x7FFFFF ? highest - 0x1000000 : highest;
    const int64_t from = low < 0 ? 0 : low;
    const int64_t to = high > (int64_t)size - 1 ? (int64_t)size - 1 : high;
    if (from > to)
        return false;
    first = (unsigned)from;
    last = (unsigned)to;
    return true;
}

// Tells the plugins only; what happens to the datagram is up to the caller.
void ReliabilityLayer::ReportError(DataStructures::List<PluginInterface2*>& handlers, const char* text,
                                   BitSize_t bits, const SystemAddress& address)
{
    for (unsigned i = 0; i < handlers.Size(); ++i)
        handlers[i]->OnReliabilityLayerPacketError(text, bits, address);
}

// One pass of sending for this layer, to be called regularly with a rising time. It leaves early
// when time has not moved, when the connection is found dead, when the outgoing limit is reached
// or when there is nothing to send. Acknowledgements go out before the last two of these tests, so
// the remote system hears of its datagrams even while data is held back.
void ReliabilityLayer::Update(int s, SystemAddress& systemAddress, int, TimeUS time,
                              unsigned bitsPerSecondLimit,
                              DataStructures::List<PluginInterface2*>& messageHandlerList, RakNetRandom* rnr,
                              unsigned short remotePortRakNetWasStartedOn_PS3)
{
    // 1. Nothing twice for one time; the elapsed time is capped.
    if (time <= lastUpdateTime)
    {
        // A clock that stepped back is adopted as the new base, so updates go on from there
        // instead of waiting for the old time to return.
        lastUpdateTime = time;
        return;
    }
    TimeUS timeSinceLastTick = time - lastUpdateTime;
    lastUpdateTime = time;
    if (timeSinceLastTick > kMaxTimeBetweenUpdates)
        timeSinceLastTick = kMaxTimeBetweenUpdates;

    // 2. Unreliable messages that waited too long are culled.
    if (unreliableTimeout > 0)
    {
        // A countdown that runs the culling every half time-out. With a time-out of 1,000,000
        // microseconds the list is looked at every 500,000, so a message may wait somewhat longer
        // than the limit before it goes.
        if (timeSinceLastTick >= timeToNextUnreliableCull)
        {
            if (unreliableLinkedListHead != nullptr)
            {
                InternalPacket* const end = unreliableLinkedListHead->unreliablePrev;
                for (;;)
                {
                    InternalPacket* cur = unreliableLinkedListHead;
                    // The list runs from the oldest message to the newest, so the first one that
                    // is young enough ends the search.
                    if (cur == nullptr || cur->creationTime + unreliableTimeout >= time)
                        break;
                    // Only the payload goes here. The packet is still in the outgoing queue, which
                    // would otherwise be left with a pointer to freed memory.
                    ReleasePayload(cur);
                    RemoveFromUnreliableLinkedList(cur);
                    if (cur == end)
                        break;
                }
            }
            timeToNextUnreliableCull = unreliableTimeout / 2;
        }
        else
            timeToNextUnreliableCull -= timeSinceLastTick;
    }
    ExpireSplitChannels(time);

    // 3. A silent connection with messages in flight is dead.
    if (resendLinkedListHead != nullptr && AckTimeout((Time)(time / 1000)))
    {
        deadConnection = true;
        return;
    }

    // 4 and 5. Acknowledgements, then one datagram of negative acknowledgements.
    if (congestionManager.ShouldSendACKs(time, timeSinceLastTick))
        SendACKs(s, systemAddress, time, rnr, remotePortRakNetWasStartedOn_PS3);
    if (NAKs.Size() > 0)
    {
        updateBitStream.Reset();
        DatagramHeaderFormat nak;
        nak.isValid = true;
        nak.isNak = true;
        nak.Serialize(&updateBitStream);
        // One datagram takes as many ranges as fit. Ranges left over wait for the next update.
        NAKs.Serialize(&updateBitStream, GetMaxDatagramSizeExcludingMessageHeaderBits(), true);
        SendBitStream(s, systemAddress, &updateBitStream, rnr, remotePortRakNetWasStartedOn_PS3, time);
    }

    // 6. The flags of this pass.
    DatagramHeaderFormat dhf;
    dhf.needsArrivalRate = congestionManager.GetIsInSlowStart();
    // Uses the flag as the previous pass left it, and so has to come before the next line sets it
    // for this pass.
    dhf.isContinuousSend = bandwidthExceededStatistic;
    bandwidthExceededStatistic = outgoingPacketBuffer.Size() > 0;
    const bool hasDataToSendOrResend = resendLinkedListHead != nullptr || bandwidthExceededStatistic;
    congestionManager.Update(time, hasDataToSendOrResend);

    // 7. The outgoing limit.
    statistics.BPSLimitByOutgoingBandwidthLimit = BITS_TO_BYTES((uint64_t)bitsPerSecondLimit);
    statistics.BPSLimitByCongestionControl = congestionManager.GetBytesPerSecondLimitByCongestionControl();
    // A limit of 0 means no limit. Otherwise the bytes actually sent over the last second are
    // compared: 80,000 bits allow 10,000 bytes, and beyond that neither new messages nor
    // retransmissions leave until older bytes drop out of the second.
    if (bitsPerSecondLimit > 0 &&
        bpsMetrics[ACTUAL_BYTES_SENT].GetBPS1(time) > statistics.BPSLimitByOutgoingBandwidthLimit)
    {
        statistics.isLimitedByOutgoingBandwidthLimit = true;
        return;
    }
    statistics.isLimitedByOutgoingBandwidthLimit = false;
    if (!hasDataToSendOrResend)
        return;

    // 8. Retransmissions.
    ClearPacketsAndDatagrams();
    const BitSize_t maxDatagramBits = GetMaxDatagramSizeExcludingMessageHeaderBits();
    // Both allowances are in bytes for this pass. They are compared before a datagram is started,
    // not while it is filled, so the last datagram may run past them.
    const int transmissionBandwidth = congestionManager.GetTransmissionBandwidth(
        time, timeSinceLastTick, (uint32_t)unacknowledgedBytes, dhf.isContinuousSend);
    const int retransmissionBandwidth = congestionManager.GetRetransmissionBandwidth(
        time, timeSinceLastTick, (uint32_t)unacknowledgedBytes, dhf.isContinuousSend);
    if (retransmissionBandwidth > 0 || transmissionBandwidth > 0)
    {
        statistics.isLimitedByCongestionControl = false;
        allDatagramSizesSoFar = 0;
        bool passEnded = false;
        while (!passEnded && (int)BITS_TO_BYTES(allDatagramSizesSoFar) < retransmissionBandwidth)
        {
            bool pushedAnything = false;
            while (resendLinkedListHead != nullptr)
            {
                InternalPacket* internalPacket = resendLinkedListHead;
                // The list is searched from its head, and a message not yet due ends the pass.
                // What has been collected is closed as a datagram, even if it is only partly full.
                if (internalPacket->nextActionTime >= time)
                {
                    PushDatagram();
                    passEnded = true;
                    break;
                }
                // The datagram is full. The message stays at the head and starts the next datagram
                // if the allowance still permits one.
                if (internalPacket->headerLength + internalPacket->dataBitLength + datagramSizeSoFar >
                    maxDatagramBits)
                {
                    PushDatagram();
                    break;
                }
                // The message is taken out and put back at the end with a new due time. Its bytes
                // count as unacknowledged throughout, so neither step changes the count. As the
                // new time is not before this update's time, meeting the message again in this
                // pass ends the pass instead of resending it twice.
                RemoveFromList(internalPacket, false);
                bpsMetrics[USER_MESSAGE_BYTES_RESENT].Push1(time, PayloadBytes(internalPacket));
                PushPacket(time, internalPacket, true);
                ++internalPacket->timesSent;
                internalPacket->nextActionTime = congestionManager.GetRTOForRetransmission() + time;
                congestionManager.OnResend(time);
                pushedAnything = true;
                for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
                    messageHandlerList[i]->OnInternalPacket(internalPacket, internalPacket->messageNumber.val,
                                                            systemAddress, time / 1000, 1);
                InsertPacketIntoResendList(internalPacket, false);
            }
            if (resendLinkedListHead == nullptr)
            {
                PushDatagram();
                break;
            }
            // Guards against an endless loop: a message too long even for an empty datagram would
            // leave the outer loop without any progress.
            if (!pushedAnything)
                break;
        }
    }
    else
        statistics.isLimitedByCongestionControl = true;

    // 9. New messages.
    if ((int)BITS_TO_BYTES(allDatagramSizesSoFar) < transmissionBandwidth)
    {
        // Retransmissions decide whether new messages may leave in this pass at all; once they
        // may, the new ones are counted from zero against the transmission allowance.
        allDatagramSizesSoFar = 0;
        while (!ResendBufferOverflow() && (int)BITS_TO_BYTES(allDatagramSizesSoFar) < transmissionBandwidth)
        {
            bool pushedAnything = false;
            while (outgoingPacketBuffer.Size() > 0)
            {
                InternalPacket* internalPacket = outgoingPacketBuffer.Peek(0);
                if (internalPacket->data == nullptr)
                {
                    // Culled while it waited.
                    outgoingPacketBuffer.Pop(0);
                    statistics.messageInSendBuffer[internalPacket->priority]--;
                    // Culling releases the payload but keeps the bit length, so the statistics
                    // lose exactly what Send added.
                    statistics.bytesInSendBuffer[internalPacket->priority] -=
                        (double)PayloadBytes(internalPacket);
                    RemoveFromUnreliableLinkedList(internalPacket);
                    FreeInternalPacket(internalPacket);
                    continue;
                }
                // The size test, PushPacket and the resend bytes all use this length, so it is set
                // before any of them.
                internalPacket->headerLength = GetMessageHeaderLengthBits(internalPacket);
                if (internalPacket->headerLength + internalPacket->dataBitLength + datagramSizeSoFar >
                    maxDatagramBits)
                    break;
                // Taken out only once it is known to fit. A message that does not fit stays on
                // top, and no smaller one is pulled ahead of it, which keeps the order of the
                // weights.
                outgoingPacketBuffer.Pop(0);
                statistics.messageInSendBuffer[internalPacket->priority]--;
                statistics.bytesInSendBuffer[internalPacket->priority] -=
                    (double)PayloadBytes(internalPacket);
                const bool isReliable = IsReliable(internalPacket->reliability);
                if (isReliable)
                {
                    // The number is given on first sending, not in Send, because priorities decide
                    // which message leaves first. Numbers thus go out without gaps, which the
                    // receiver's search for missing messages depends on. A resent message keeps
                    // its number and only travels in a datagram with a new one.
                    internalPacket->messageNumberAssigned = true;
                    internalPacket->messageNumber = sendReliableMessageNumberIndex;
                    internalPacket->nextActionTime = congestionManager.GetRTOForRetransmission() + time;
                    // The slot is known to be free: the outer loop tests it before it starts, and
                    // the inner loop tests it again after each message.
                    resendBuffer[internalPacket->messageNumber.val & RESEND_BUFFER_ARRAY_MASK] =
                        internalPacket;
                    statistics.messagesInResendBuffer++;
                    statistics.bytesInResendBuffer += PayloadBytes(internalPacket);
                    InsertPacketIntoResendList(internalPacket, true);
                    ++sendReliableMessageNumberIndex;
                }
                internalPacket->timesSent = 1;
                bpsMetrics[USER_MESSAGE_BYTES_SENT].Push1(time, PayloadBytes(internalPacket));
                PushPacket(time, internalPacket, isReliable);
                pushedAnything = true;
                for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
                    messageHandlerList[i]->OnInternalPacket(internalPacket, internalPacket->messageNumber.val,
                                                            systemAddress, time / 1000, 1);
                // Stops before the next number would need a slot that is still taken. The messages
                // collected so far are sent all the same.
                if (ResendBufferOverflow())
                    break;
            }
            if (datagramSizeSoFar == 0)
                break;
            PushDatagram();
            if (!pushedAnything)
                break;
        }
    }

    // 10. The datagrams, in order.
    DatagramBatch& batch = UpdateDatagrams();
    for (unsigned datagramIndex = 0; datagramIndex < packetsToSendThisUpdateDatagramBoundaries.Size();
         ++datagramIndex)
    {
        // Several datagrams in one pass follow each other without a pause, so those after the
        // first are marked as continuous.
        if (datagramIndex > 0)
            dhf.isContinuousSend = true;
        MessageNumberNode* messageNumberNode = nullptr;
        (void)messageNumberNode;
        // Each datagram takes the next number, also when it repeats old messages. Sending and
        // history must stay in step here, one number and one history entry for each turn of the
        // loop.
        dhf.datagramNumber = congestionManager.GetNextDatagramSequenceNumber();
        dhf.isPacketPair = datagramsToSendThisUpdateIsPair[datagramIndex];
        dhf.sourceTime = GetTimeUS();
        dhf.isValid = true;
        updateBitStream.Reset();
        dhf.Serialize(&updateBitStream);
        const unsigned start =
            datagramIndex == 0 ? 0 : packetsToSendThisUpdateDatagramBoundaries[datagramIndex - 1];
        const unsigned end = packetsToSendThisUpdateDatagramBoundaries[datagramIndex];
        bool historyStarted = false;
        for (unsigned i = start; i < end; ++i)
        {
            InternalPacket* internalPacket = packetsToSendThisUpdate[i];
            WriteToBitStreamFromInternalPacket(&updateBitStream, internalPacket, time);
            // Unreliable messages have no number and stay out of the history, as there is nothing
            // to release when their datagram is acknowledged.
            if (internalPacket->messageNumberAssigned)
            {
                if (!historyStarted)
                {
                    AddFirstToDatagramHistory(dhf.datagramNumber, internalPacket->messageNumber);
                    historyStarted = true;
                }
                else
                    AddSubsequentToDatagramHistory(internalPacket->messageNumber);
            }
        }
        // A datagram without reliable messages still needs its empty entry, or the positions of
        // later datagrams would be off by one.
        if (!historyStarted)
            AddFirstToDatagramHistory(dhf.datagramNumber);
        congestionManager.OnSendBytes(time, 45);
        const unsigned int length = SealBitStream(&updateBitStream, rnr, time);
        batch.Add(updateBitStream.GetData(), length, s, systemAddress, remotePortRakNetWasStartedOn_PS3);
        bandwidthExceededStatistic = outgoingPacketBuffer.Size() > 0;
        timeOfLastContinualSend = bandwidthExceededStatistic ? time : 0;
    }
    // The batch is shared by the layers updated on this thread. Anything left in it would go to
    // the remote system of whichever layer flushes next.
    batch.Flush(s, systemAddress, remotePortRakNetWasStartedOn_PS3);

    // 11. Sent unreliable messages go; reliable ones wait in the resend list.
    ClearPacketsAndDatagrams();
    bandwidthExceededStatistic = outgoingPacketBuffer.Size() > 0;
}

// Records the number of a datagram, in spite of the parameter's name. SendACKs later writes the
// collected numbers as ranges, so that many datagrams can be acknowledged by one.
void ReliabilityLayer::SendAcknowledgementPacket(const DatagramSequenceNumberType messageNumber, TimeUS time)
{
    (void)time;
    acknowlegements.Insert(messageNumber);
}

// Sends the collected acknowledgements, in several datagrams if they do not fit one. Update calls
// it when the congestion manager finds it due, and the receiving code calls it directly when a
// split message is complete. The loop ends because Serialize removes the ranges it has written.
void ReliabilityLayer::SendACKs(int s, SystemAddress& systemAddress, TimeUS time, RakNetRandom* rnr,
                                unsigned short remotePortRakNetWasStartedOn_PS3)
{
    const BitSize_t maxDatagramBits = GetMaxDatagramSizeExcludingMessageHeaderBits();
    while (acknowlegements.Size() > 0)
    {
        updateBitStream.Reset();
        DatagramHeaderFormat dhf;
        dhf.isValid = true;
        dhf.isAck = true;
        // Returns the sender's own time from the latest data datagram, from which the sender works
        // out the round trip without the two clocks having to agree.
        dhf.sourceTime = remoteSystemTime;
        if (remoteSystemNeedsBAndAS)
        {
            bool has = false;
            double B = 0;
            double AS = 0;
            congestionManager.OnSendAckGetBAndAS(time, &has, &B, &AS);
            dhf.hasArrivalRate = has;
            dhf.arrivalRate = (float)AS;
        }
        dhf.Serialize(&updateBitStream);
        acknowlegements.Serialize(&updateBitStream, maxDatagramBits, true);
        SendBitStream(s, systemAddress, &updateBitStream, rnr, remotePortRakNetWasStartedOn_PS3, time);
        congestionManager.OnSendAck(time, updateBitStream.GetNumberOfBytesUsed());
    }
}

// Finishes one acknowledged reliable message: frees its slot, makes the receipt if one was asked
// for, takes its bytes off the unacknowledged count and frees it. Older sequenced messages are not
// touched, whatever the name says. The plugins are told before the slot is looked up, so they hear
// of a repeated acknowledgement as well.
void ReliabilityLayer::RemovePacketFromResendListAndDeleteOlderReliableSequenced(
    const MessageNumberType messageNumber, TimeUS time, DataStructures::List<PluginInterface2*>& handlers,
    const SystemAddress& systemAddress)
{
    for (unsigned i = 0; i < handlers.Size(); ++i)
        handlers[i]->OnAck(messageNumber.val, systemAddress, time / 1000);
    InternalPacket* internalPacket = resendBuffer[messageNumber.val & RESEND_BUFFER_ARRAY_MASK];
    // An acknowledgement repeated, or one for a number whose slot another message holds.
    if (internalPacket == nullptr || internalPacket->messageNumber != messageNumber)
        return;
    resendBuffer[messageNumber.val & RESEND_BUFFER_ARRAY_MASK] = nullptr;
    statistics.messagesInResendBuffer--;
    statistics.bytesInResendBuffer -= PayloadBytes(internalPacket);
    totalUserDataBytesAcked += (double)ResendBytes(internalPacket);
    const PacketReliability r = internalPacket->reliability;
    // A split message yields one receipt, made when the piece with the highest index is
    // acknowledged.
    if ((r == RELIABLE_WITH_ACK_RECEIPT || r == RELIABLE_ORDERED_WITH_ACK_RECEIPT) &&
        (internalPacket->splitPacketCount == 0 ||
         internalPacket->splitPacketIndex + 1 == internalPacket->splitPacketCount))
    {
        InternalPacket* receipt = OP_NEW<InternalPacket>(kReliabilityLayerFile, __LINE__);
        if (receipt != nullptr)
        {
            receipt->data = (unsigned char*)rakMalloc_Ex(5, kReliabilityLayerFile, __LINE__);
            if (receipt->data != nullptr)
            {
                // The receipt is an ordinary message of 5 bytes in the output queue: the
                // identifier, then the receipt number in the machine's byte order. The caller gets
                // it through Receive like any other.
                receipt->data[0] = ID_SND_RECEIPT_ACKED;
                memcpy(receipt->data + 1, &internalPacket->receiptNumber, 4);
                receipt->dataBitLength = 40;
                receipt->allocationScheme = InternalPacket::NORMAL;
                outputQueue.Push(receipt, kReliabilityLayerFile, __LINE__);
            }
            else
                OP_DELETE(receipt, kReliabilityLayerFile, __LINE__);
        }
    }
    // The list must let go of the packet before it is freed.
    RemoveFromList(internalPacket, true);
    FreeInternalPacket(internalPacket);
}

void ReliabilityLayer::IgnoreMessage(InternalPacket* internalPacket)
{
    // For a received packet the creation time is the time it was read, so this counts the bytes at
    // their arrival.
    bpsMetrics[USER_MESSAGE_BYTES_RECEIVED_IGNORED].Push1(internalPacket->creationTime,
                                                          PayloadBytes(internalPacket));
    FreeInternalPacket(internalPacket);
}

void ReliabilityLayer::CountProcessed(const InternalPacket* internalPacket, TimeUS time)
{
    bpsMetrics[USER_MESSAGE_BYTES_RECEIVED_PROCESSED].Push1(time, PayloadBytes(internalPacket));
}

// Calls visit with the number of each datagram in the ranges that the history still holds. A range
// with its ends reversed is reported and ends the walk with false, but the ranges before it have
// already been acted on. Ranges wholly outside the history are skipped without an error.
template <class Visit>
bool ReliabilityLayer::VisitHistoryRanges(const DataStructures::RangeList<DatagramSequenceNumberType>& ranges,
                                          const char* reversedError,
                                          DataStructures::List<PluginInterface2*>& handlers, BitSize_t bits,
                                          const SystemAddress& address, Visit visit)
{
    for (unsigned i = 0; i < ranges.ranges.Size(); ++i)
    {
        const DatagramSequenceNumberType minIndex = ranges.ranges[i].minIndex;
        const DatagramSequenceNumberType maxIndex = ranges.ranges[i].maxIndex;
        if (minIndex > maxIndex)
        {
            ReportError(handlers, reversedError, bits, address);
            return false;
        }
        unsigned first;
        unsigned last;
        if (!HistoryWindow(minIndex, maxIndex, first, last))
            continue;
        for (unsigned offset = first; offset <= last; ++offset)
            visit(datagramHistoryPopCount + offset);
    }
    return true;
}

// Handles one datagram from the remote system, which is an acknowledgement, a negative one or data
// with one or more messages. Finished messages go to the output queue, and replies are collected
// for Update. False is returned when decryption fails or when a list of ranges cannot be read or
// is reversed; other bad datagrams are reported to the plugins and return true.
bool ReliabilityLayer::HandleSocketReceiveFromConnectedPlayer(
    const char* buffer, unsigned int length, SystemAddress& systemAddress,
    DataStructures::List<PluginInterface2*>& messageHandlerList, int, int s, RakNetRandom* rnr,
    unsigned short remotePortRakNetWasStartedOn_PS3, TimeUS timeRead)
{
    const BitSize_t bits =
        (BitSize_t)((uint64_t)length * 8 > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint64_t)length * 8);
    bpsMetrics[ACTUAL_BYTES_RECEIVED].Push1(timeRead, length);
    if (length <= 2 || buffer == nullptr)
    {
        ReportError(messageHandlerList, "length <= 2 || buffer == 0", bits, systemAddress);
        return true;
    }
    timeLastDatagramArrived = GetTimeMS();
    // Ends the state that FreeMemory(false) began, so Receive hands out messages again.
    freeThreadedMemoryOnNextUpdate = false;
    // A copy the decryption may work on in place; datagrams fit the stack.
    unsigned char stackCopy[2048];
    std::vector<unsigned char> heapCopy(length > sizeof(stackCopy) ? length : 0);
    unsigned char* bytes = length > sizeof(stackCopy) ? heapCopy.data() : stackCopy;
    memcpy(bytes, buffer, length);
    if (encryptor.IsKeySet())
    {
        unsigned int plainLength = 0;
        if (!encryptor.Decrypt(bytes, length, bytes, &plainLength))
        {
            ReportError(messageHandlerList, "Decryption failed", bits, systemAddress);
            return false;
        }
        length = plainLength;
    }
    // The stream reads from the buffer in place, so the buffer has to outlive it. With a key,
    // length is by now that of the decrypted data.
    BitStream socketData(bytes, length, false);
    DatagramHeaderFormat dhf;
    dhf.Deserialize(&socketData);
    if (!dhf.isValid)
    {
        ReportError(messageHandlerList, "dhf.isValid==false", bits, systemAddress);
        return true;
    }
    if (dhf.isAck)
    {
        // The echoed time has 32 bits, which wrap after about 71 minutes. If the clock wrapped
        // while the datagram was under way, the subtraction gives an enormous number; anything
        // over 10 seconds is replaced by the round trip already known.
        uint64_t rtt = (uint64_t)(uint32_t)timeRead - dhf.sourceTime;
        if (rtt > 10000000)
            rtt = (uint64_t)congestionManager.GetRTT();
        ackPing = rtt;
        incomingAcks.Clear();
        if (!incomingAcks.Deserialize(&socketData))
        {
            ReportError(messageHandlerList, "incomingAcks.Deserialize failed", bits, systemAddress);
            return false;
        }
        const bool acknowledged = VisitHistoryRanges(
            incomingAcks, "incomingAcks minIndex > maxIndex", messageHandlerList, bits, systemAddress,
            [&](DatagramSequenceNumberType datagramNumber)
            {
                congestionManager.OnAck(timeRead, rtt, dhf.hasArrivalRate, 0, dhf.arrivalRate,
                                        totalUserDataBytesAcked, bandwidthExceededStatistic, datagramNumber);
                // The chain is read before the acknowledgements change it.
                MessageNumberNode* node = GetMessageNumberNodeByDatagramIndex(datagramNumber);
                while (node != nullptr)
                {
                    const MessageNumberType messageNumber = node->messageNumber;
                    node = node->next;
                    RemovePacketFromResendListAndDeleteOlderReliableSequenced(
                        messageNumber, timeRead, messageHandlerList, systemAddress);
                }
            });
        if (!acknowledged)
            return false;
        ++receivePacketCount;
        return true;
    }
    if (dhf.isNak)
    {
        DataStructures::RangeList<DatagramSequenceNumberType> incomingNAKs;
        if (!incomingNAKs.Deserialize(&socketData))
        {
            ReportError(messageHandlerList, "incomingNAKs.Deserialize failed", bits, systemAddress);
            return false;
        }
        const bool reported = VisitHistoryRanges(
            incomingNAKs, "incomingNAKs minIndex>maxIndex", messageHandlerList, bits, systemAddress,
            [&](DatagramSequenceNumberType datagramNumber)
            {
                congestionManager.OnNAK(timeRead, datagramNumber);
                for (MessageNumberNode* node = GetMessageNumberNodeByDatagramIndex(datagramNumber);
                     node != nullptr; node = node->next)
                {
                    InternalPacket* p = resendBuffer[node->messageNumber.val & RESEND_BUFFER_ARRAY_MASK];
                    // The slot may be empty or belong to a later message if this one was
                    // acknowledged through another datagram, so the number is compared before the
                    // message is made due.
                    if (p != nullptr && p->messageNumber == node->messageNumber && p->nextActionTime != 0)
                    {
                        p->nextActionTime = timeRead;
                        // Resending walks the list from its head and stops at the first message not
                        // due: a message made due here goes to the head, or it would wait for the
                        // time-out of every older one.
                        if (p->resendNext != nullptr && resendLinkedListHead != p)
                        {
                            // Moves the message to the front: it goes to the end of the ring, just
                            // before the head, and the head is then set back onto it. A, B, C with
                            // B lost becomes A, C, B and, with the head on B, reads B, A, C.
                            RemoveFromList(p, false);
                            InsertPacketIntoResendList(p, false);
                            resendLinkedListHead = p;
                        }
                    }
                }
            });
        if (!reported)
            return false;
        ++receivePacketCount;
        return true;
    }

    uint32_t skippedMessageCount = 0;
    if (!congestionManager.OnGotPacket(dhf.datagramNumber, dhf.isContinuousSend, timeRead, length,
                                       &skippedMessageCount))
    {
        ReportError(messageHandlerList, "congestionManager.OnGotPacket failed", bits, systemAddress);
        return true;
    }
    if (dhf.isPacketPair)
        congestionManager.OnGotPacketPair(dhf.datagramNumber, length, timeRead);
    // Asks for the datagrams skipped just before this one: number 10 with 3 skipped adds 7, 8 and
    // 9.
    for (uint32_t k = skippedMessageCount; k > 0; --k)
        NAKs.Insert(dhf.datagramNumber - k);
    // Both values are kept for SendACKs, so acknowledgements answer the latest data datagram.
    remoteSystemNeedsBAndAS = dhf.needsArrivalRate;
    remoteSystemTime = dhf.sourceTime;
    // The datagram is acknowledged even if its messages turn out to be duplicates. A duplicate can
    // mean that an earlier acknowledgement was lost, and without a new one the sender would go on
    // resending.
    SendAcknowledgementPacket(dhf.datagramNumber, timeRead);

    InternalPacket* internalPacket = CreateInternalPacketFromBitStream(&socketData, timeRead);
    if (internalPacket == nullptr)
    {
        ReportError(messageHandlerList, "CreateInternalPacketFromBitStream failed", bits, systemAddress);
        return true;
    }
    while (internalPacket != nullptr)
    {
        for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
            messageHandlerList[i]->OnInternalPacket(internalPacket, receivePacketCount, systemAddress,
                                                    timeRead / 1000, 0);
        if (resetReceivedPackets)
        {
            hasReceivedPacketQueue.ClearAndForceAllocation(512, kReliabilityLayerFile, __LINE__);
            receivedPacketsBaseIndex = 0;
            resetReceivedPackets = false;
        }
        bool drop = false;
        const PacketReliability r = internalPacket->reliability;
        if (r == RELIABLE || r == RELIABLE_SEQUENCED || r == RELIABLE_ORDERED)
        {
            // Entry i of hasReceivedPacketQueue stands for message number base + i, and true means
            // still missing, contrary to the name. With base 10 and an empty queue, message 13
            // adds true, true, true, false. Messages 10, 11 and 12 then each remove the front, and
            // after 12 the entry of 13 goes as well, leaving base 14. A distance above 0x7FFFFF
            // lies behind the base, so that message was received before.
            const uint32_t holeCount =
                (internalPacket->messageNumber - (uint32_t)receivedPacketsBaseIndex).val;
            // The number at the base is always new, because the loop below never leaves a received
            // entry at the front.
            if (holeCount == 0)
            {
                if (!hasReceivedPacketQueue.IsEmpty())
                    hasReceivedPacketQueue.Pop();
                ++receivedPacketsBaseIndex;
            }
            else if (holeCount > 0x7FFFFF)
                drop = true;
            else if (holeCount < hasReceivedPacketQueue.Size())
            {
                // False here means that the number has arrived before, so the message is a
                // duplicate.
                if (!hasReceivedPacketQueue[holeCount])
                    drop = true;
                else
                    hasReceivedPacketQueue[holeCount] = false;
            }
            else if (holeCount > kMaxHoles)
            {
                ReportError(messageHandlerList, "holeCount > 1000000", bits, systemAddress);
                drop = true;
            }
            else
            {
                // The numbers between the end of the queue and this message are entered as missing
                // before the message's own entry.
                while (holeCount > hasReceivedPacketQueue.Size())
                    hasReceivedPacketQueue.Push(true, kReliabilityLayerFile, __LINE__);
                hasReceivedPacketQueue.Push(false, kReliabilityLayerFile, __LINE__);
            }
            // Moves the base past the numbers that have arrived, up to the first one still
            // missing.
            while (!hasReceivedPacketQueue.IsEmpty() && !hasReceivedPacketQueue.Peek())
            {
                hasReceivedPacketQueue.Pop();
                ++receivedPacketsBaseIndex;
            }
            // After a large gap has closed, the queue gives back memory when less than a third of
            // it is in use.
            if (hasReceivedPacketQueue.AllocationSize() > 512 &&
                hasReceivedPacketQueue.AllocationSize() > hasReceivedPacketQueue.Size() * 3)
                hasReceivedPacketQueue.Compress(kReliabilityLayerFile, __LINE__);
        }
        if (drop)
            IgnoreMessage(internalPacket);
        else if (r == UNRELIABLE_SEQUENCED || r == RELIABLE_SEQUENCED)
        {
            const unsigned char channel = internalPacket->orderingChannel;
            // Sequenced messages are delivered only going forward: with 5 awaited, message 8 is
            // delivered and makes 9 the awaited one, and a late 6 is then ignored. Pieces pass the
            // same test one by one, so a split message overtaken by a newer one is not completed.
            if (IsOlderOrderedPacket(internalPacket->orderingIndex, sequencedReadIndex[channel]))
                IgnoreMessage(internalPacket);
            else if (internalPacket->splitPacketCount > 0)
            {
                CountProcessed(internalPacket, timeRead);
                bool rejected = false;
                InternalPacket* whole = InsertIntoSplitPacketList(internalPacket, timeRead, rejected);
                if (rejected)
                    ReportError(messageHandlerList, "split message refused", bits, systemAddress);
                if (whole != nullptr)
                {
                    // A completed split message is acknowledged at once instead of at the next
                    // update.
                    SendACKs(s, systemAddress, timeRead, rnr, remotePortRakNetWasStartedOn_PS3);
                    sequencedReadIndex[channel] = whole->orderingIndex + (uint32_t)1;
                    outputQueue.Push(whole, kReliabilityLayerFile, __LINE__);
                }
            }
            else
            {
                sequencedReadIndex[channel] = internalPacket->orderingIndex + (uint32_t)1;
                CountProcessed(internalPacket, timeRead);
                outputQueue.Push(internalPacket, kReliabilityLayerFile, __LINE__);
            }
        }
        else
        {
            InternalPacket* message = internalPacket;
            if (internalPacket->splitPacketCount > 0)
            {
                if (internalPacket->reliability != RELIABLE_ORDERED)
                    internalPacket->orderingChannel = 255;
                bool rejected = false;
                message = InsertIntoSplitPacketList(internalPacket, timeRead, rejected);
                if (rejected)
                    ReportError(messageHandlerList, "split message refused", bits, systemAddress);
                if (message != nullptr)
                    SendACKs(s, systemAddress, timeRead, rnr, remotePortRakNetWasStartedOn_PS3);
            }
            // Null means that the message still lacks pieces or was refused; in both cases the
            // packet already belongs to the split list or is freed.
            if (message != nullptr)
            {
                CountProcessed(message, timeRead);
                if (message->reliability == RELIABLE_ORDERED)
                    DeliverOrdered(message);
                else
                    outputQueue.Push(message, kReliabilityLayerFile, __LINE__);
            }
        }
        internalPacket = CreateInternalPacketFromBitStream(&socketData, timeRead);
    }
    ++receivePacketCount;
    return true;
}

// Hands on an ordered message if it is the one awaited on its channel, together with the held ones
// that follow it. With 5 awaited and 7 and 6 held, the arrival of 5 delivers 5, 6 and 7. An index
// other than the awaited one is taken as early and held.
void ReliabilityLayer::DeliverOrdered(InternalPacket* internalPacket)
{
    const unsigned char channel = internalPacket->orderingChannel;
    if (channel >= NUMBER_OF_ORDERED_STREAMS)
    {
        FreeInternalPacket(internalPacket);
        return;
    }
    if (internalPacket->orderingIndex != orderedReadIndex[channel])
    {
        AddToOrderingList(internalPacket);
        return;
    }
    outputQueue.Push(internalPacket, kReliabilityLayerFile, __LINE__);
    ++orderedReadIndex[channel];
    if (channel >= orderingList.Size() || orderingList[channel] == nullptr)
        return;
    DataStructures::List<InternalPacket*>& list = *orderingList[channel];
    bool released = true;
    while (released)
    {
        released = false;
        // The held messages stand in order of arrival, not of index, so the search starts again
        // from the beginning after each one released.
        for (unsigned i = 0; i < list.Size(); ++i)
        {
            if (list[i]->orderingIndex == orderedReadIndex[channel])
            {
                outputQueue.Push(list[i], kReliabilityLayerFile, __LINE__);
                list.RemoveAtIndex(i);
                ++orderedReadIndex[channel];
                released = true;
                break;
            }
        }
    }
}

void ReliabilityLayer::AddToOrderingList(InternalPacket* internalPacket)
{
    const unsigned char channel = internalPacket->orderingChannel;
    // Channel lists are made on first use. The outer list is filled with nulls up to the channel,
    // so a message on channel 3 gives it at least four entries.
    while (orderingList.Size() <= channel)
        orderingList.Insert(nullptr, kReliabilityLayerFile, __LINE__);
    if (orderingList[channel] == nullptr)
    {
        orderingList[channel] =
            OP_NEW<DataStructures::List<InternalPacket*>>(kReliabilityLayerFile, __LINE__);
        if (orderingList[channel] == nullptr)
        {
            FreeInternalPacket(internalPacket);
            return;
        }
    }
    // A remote system cannot make the layer hold early messages without bound: beyond the limit the
    // connection is dead.
    if (orderingList[channel]->Size() >= maxEarlyOrderedMessages)
    {
        FreeInternalPacket(internalPacket);
        deadConnection = true;
        return;
    }
    orderingList[channel]->Insert(internalPacket, kReliabilityLayerFile, __LINE__);
}

// Frees the pieces and the channel, but neither takes the channel out of splitPacketChannelList
// nor lowers splitBytesHeld; the caller does both where needed.
void ReliabilityLayer::FreeSplitChannel(SplitPacketChannel* channel)
{
    for (unsigned i = 0; i < channel->splitPacketList.Size(); ++i)
        FreeInternalPacket(channel->splitPacketList[i]);
    OP_DELETE(channel, kReliabilityLayerFile, __LINE__);
}

// Drops split messages that have had no new piece for timeoutTime, so that unfinished ones do not
// use up the byte limit for good.
void ReliabilityLayer::ExpireSplitChannels(TimeUS time)
{
    const TimeUS limit = (TimeUS)timeoutTime * 1000;
    for (unsigned i = 0; i < splitPacketChannelList.Size();)
    {
        SplitPacketChannel* channel = splitPacketChannelList[i];
        if (channel->lastUpdateTime + limit < time)
        {
            splitBytesHeld -= channel->bytesHeld;
            FreeSplitChannel(channel);
            // The fast removal puts the last channel in the freed place, so the index stays where
            // it is and that channel is examined next.
            splitPacketChannelList.RemoveAtIndexFast(i);
        }
        else
            ++i;
    }
}

// Takes over one piece and returns the rebuilt message once the last missing piece is in. Null
// means that pieces are still missing, that memory ran out or that the piece was refused, and
// rejected singles out the last case for reporting. The caller must not use the piece afterwards.
InternalPacket* ReliabilityLayer::InsertIntoSplitPacketList(InternalPacket* internalPacket, TimeUS time,
                                                            bool& rejected)
{
    rejected = false;
    SplitPacketChannel* channel = nullptr;
    unsigned index = 0;
    // Reads the id from the first piece held, which works because a channel never stands in the
    // list without one: a new channel always gets the piece that created it.
    for (; index < splitPacketChannelList.Size(); ++index)
        if (splitPacketChannelList[index]->splitPacketList[0]->splitPacketId == internalPacket->splitPacketId)
        {
            channel = splitPacketChannelList[index];
            break;
        }
    const unsigned int pieceBytes = PayloadBytes(internalPacket);
    const SplitPacketIndexType count = internalPacket->splitPacketCount;
    const bool last = internalPacket->splitPacketIndex + 1 == count;
    // The rules that keep a remote system from making the layer hold or copy out of bounds: a bounded
    // count, one count per id, equal pieces (the last no longer), unique indices, bounded bytes.
    bool refuse = count > maxSplitPieces || splitBytesHeld + pieceBytes > maxSplitBytes;
    if (!refuse && channel != nullptr)
    {
        // With pieces of 1,000 bytes, a middle piece must have 1,000 and the last at most 1,000. A
        // pieceBytes of 0 means that only the last piece has come so far, so there is nothing yet
        // to compare with.
        refuse = channel->count != count || channel->received[internalPacket->splitPacketIndex];
        if (!refuse && channel->pieceBytes != 0)
            refuse = last ? pieceBytes > channel->pieceBytes : pieceBytes != channel->pieceBytes;
    }
    if (refuse)
    {
        rejected = true;
        IgnoreMessage(internalPacket);
        return nullptr;
    }
    if (channel == nullptr)
    {
        channel = OP_NEW<SplitPacketChannel>(kReliabilityLayerFile, __LINE__);
        if (channel == nullptr)
        {
            FreeInternalPacket(internalPacket);
            return nullptr;
        }
        channel->firstPacket = nullptr;
        channel->count = count;
        channel->pieceBytes = 0;
        channel->bytesHeld = 0;
        // The count is what the remote system claims, so at most 64 places are reserved ahead and
        // the list grows as pieces really arrive.
        channel->splitPacketList.Preallocate(count < 64 ? count : 64, kReliabilityLayerFile, __LINE__);
        for (SplitPacketIndexType i = 0; i < count; ++i)
            channel->received.Insert(false, kReliabilityLayerFile, __LINE__);
        splitPacketChannelList.Insert(channel, kReliabilityLayerFile, __LINE__);
        index = splitPacketChannelList.Size() - 1;
    }
    if (!last)
    {
        if (channel->pieceBytes == 0)
        {
            // Every piece but the last must match; an earlier last piece cannot be longer.
            for (unsigned i = 0; i < channel->splitPacketList.Size(); ++i)
                if (PayloadBytes(channel->splitPacketList[i]) > pieceBytes)
                {
                    rejected = true;
                    IgnoreMessage(internalPacket);
                    return nullptr;
                }
        }
        channel->pieceBytes = pieceBytes;
    }
    channel->splitPacketList.Insert(internalPacket, kReliabilityLayerFile, __LINE__);
    channel->received[internalPacket->splitPacketIndex] = true;
    channel->lastUpdateTime = time;
    channel->bytesHeld += pieceBytes;
    splitBytesHeld += pieceBytes;
    // Piece 0 is remembered apart because the pieces may arrive in any order. The progress message
    // quotes it, and the rebuilt message takes its size and fields from it.
    if (internalPacket->splitPacketIndex == 0)
        channel->firstPacket = internalPacket;
    const unsigned held = channel->splitPacketList.Size();
    // With an interval of 10, progress is reported at 10, 20 and so on pieces held, but not for
    // the complete message, and not while the first piece is missing.
    if (splitMessageProgressInterval != 0 && channel->firstPacket != nullptr && held != count &&
        held % (unsigned)splitMessageProgressInterval == 0)
    {
        // 33, pieces held, piece count, first piece's byte length, then the first piece.
        InternalPacket* progress = OP_NEW<InternalPacket>(kReliabilityLayerFile, __LINE__);
        const unsigned int firstBytes = PayloadBytes(channel->firstPacket);
        if (progress != nullptr)
        {
            progress->data = (unsigned char*)rakMalloc_Ex(13 + firstBytes, kReliabilityLayerFile, __LINE__);
            if (progress->data != nullptr)
            {
                const uint32_t piecesHeld = held;
                const uint32_t pieceCount = count;
                const uint32_t length = firstBytes;
                progress->data[0] = ID_DOWNLOAD_PROGRESS;
                memcpy(progress->data + 1, &piecesHeld, 4);
                memcpy(progress->data + 5, &pieceCount, 4);
                memcpy(progress->data + 9, &length, 4);
                memcpy(progress->data + 13, channel->firstPacket->data, firstBytes);
                // The 104 bits are the 13 bytes in front of the first piece's data.
                progress->dataBitLength = BYTES_TO_BITS(firstBytes) + 104;
                progress->allocationScheme = InternalPacket::NORMAL;
                outputQueue.Push(progress, kReliabilityLayerFile, __LINE__);
            }
            else
                OP_DELETE(progress, kReliabilityLayerFile, __LINE__);
        }
    }
    if (held < count)
        return nullptr;
    // The pieces held equal the count, and their indices are unique and below it, so piece 0 must
    // be among them and firstPacket is set.
    InternalPacket* whole = BuildPacketFromSplitPacketList(channel, time);
    splitBytesHeld -= channel->bytesHeld;
    // The pieces were freed while the message was built, whether or not that succeeded. The list
    // is therefore only emptied, and FreeSplitChannel would free them a second time.
    channel->splitPacketList.Clear(false, kReliabilityLayerFile, __LINE__);
    OP_DELETE(channel, kReliabilityLayerFile, __LINE__);
    splitPacketChannelList.RemoveAtIndexFast(index);
    return whole;
}

// Joins the pieces of a complete channel into one message that owns its data, and frees the pieces
// in either outcome. Null is returned if memory runs out or the total does not fit 32 bits. The
// pieces stand in order of arrival; each goes to its index times the size of piece 0, so with
// 1,000 bytes to a piece, index 2 starts at byte 2,000.
InternalPacket* ReliabilityLayer::BuildPacketFromSplitPacketList(SplitPacketChannel* channel, TimeUS time)
{
    InternalPacket* first = channel->firstPacket;
    InternalPacket* whole = OP_NEW<InternalPacket>(kReliabilityLayerFile, __LINE__);
    uint64_t totalBits = 0;
    for (unsigned i = 0; i < channel->splitPacketList.Size(); ++i)
        totalBits += channel->splitPacketList[i]->dataBitLength;
    const unsigned int pieceBytes = PayloadBytes(first);
    unsigned char* data =
        whole != nullptr && totalBits <= 0xFFFFFFFFu
            ? (unsigned char*)rakMalloc_Ex((size_t)BITS_TO_BYTES(totalBits), kReliabilityLayerFile, __LINE__)
            : nullptr;
    if (data == nullptr)
    {
        if (whole != nullptr)
            OP_DELETE(whole, kReliabilityLayerFile, __LINE__);
        for (unsigned i = 0; i < channel->splitPacketList.Size(); ++i)
            FreeInternalPacket(channel->splitPacketList[i]);
        return nullptr;
    }
    whole->messageNumber = first->messageNumber;
    whole->orderingIndex = first->orderingIndex;
    whole->orderingChannel = first->orderingChannel;
    whole->priority = first->priority;
    whole->reliability = first->reliability;
    whole->creationTime = time;
    whole->nextActionTime = 0;
    whole->dataBitLength = (BitSize_t)totalBits;
    whole->data = data;
    whole->allocationScheme = InternalPacket::NORMAL;
    for (unsigned i = 0; i < channel->splitPacketList.Size(); ++i)
    {
        InternalPacket* piece = channel->splitPacketList[i];
        // Pieces were checked equal (the last no longer) with indices below the count: in bounds.
        memcpy(data + (size_t)piece->splitPacketIndex * pieceBytes, piece->data, PayloadBytes(piece));
        FreeInternalPacket(piece);
    }
    return whole;
}

// Hands out the next finished message and returns its length in bits, or 0 if there is none. The
// data now belongs to the caller, who has to release it with the matching allocator.
BitSize_t ReliabilityLayer::Receive(unsigned char** data)
{
    if (freeThreadedMemoryOnNextUpdate || outputQueue.IsEmpty())
        return 0;
    InternalPacket* internalPacket = outputQueue.Pop();
    const BitSize_t bits = internalPacket->dataBitLength;
    *data = internalPacket->data;
    // Cleared so that the packet lets go of the data before it is deleted.
    internalPacket->data = nullptr;
    OP_DELETE(internalPacket, kReliabilityLayerFile, __LINE__);
    return bits;
}

// Brings the counters up to date, copies them to the caller's structure, which must not be null,
// and returns the same pointer. Loss is estimated from the share of resent bytes: 900 sent and 100
// resent give 0.1. The two loss figures are worked out on the copy only.
RakNetStatistics* ReliabilityLayer::GetStatistics(RakNetStatistics* rns)
{
    const TimeUS time = GetTimeUS();
    for (int i = 0; i < RNS_PER_SECOND_METRICS_COUNT; ++i)
    {
        statistics.valueOverLastSecond[i] = bpsMetrics[i].GetBPS1(time);
        statistics.runningTotal[i] = bpsMetrics[i].GetTotal1();
    }
    *rns = statistics;
    const uint64_t sentLast = rns->valueOverLastSecond[USER_MESSAGE_BYTES_SENT];
    const uint64_t resentLast = rns->valueOverLastSecond[USER_MESSAGE_BYTES_RESENT];
    const uint64_t sentTotal = rns->runningTotal[USER_MESSAGE_BYTES_SENT];
    const uint64_t resentTotal = rns->runningTotal[USER_MESSAGE_BYTES_RESENT];
    rns->packetlossLastSecond =
        sentLast + resentLast == 0 ? 0.0f : (float)resentLast / (float)(sentLast + resentLast);
    rns->packetlossTotal =
        sentTotal + resentTotal == 0 ? 0.0f : (float)resentTotal / (float)(sentTotal + resentTotal);
    return rns;
}
} // namespace RakNet
