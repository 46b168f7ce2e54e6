/*
 * Runs one UDP peer. Receive threads queue raw datagrams; one update thread drains them, carries
 * out commands queued by user threads, drives the connection handshakes and each slot's
 * reliability layer, and queues finished messages for Receive. User calls mostly copy their data
 * into a command instead of touching a reliability layer. remoteSystemMutex guards the slot array,
 * the address lookup and the plug-in list, and the update thread holds it for a whole cycle.
 * Startup must succeed before traffic flows; Shutdown stops the threads before it frees what they
 * use.
 */
#include "RakNet/Sources/RakPeer.h"

#include "RakNet/Sources/DS_HuffmanEncodingTree.h"
#include "RakNet/Sources/DataBlockEncryptor.h"
#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/NetworkIDManager.h"
#include "RakNet/Sources/PluginInterface2.h"
#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/RakNetworkFactory.h"
#include "RakNet/Sources/RakSleep.h"
#include "RakNet/Sources/RakThread.h"
#include "RakNet/Sources/Rand.h"
#include "RakNet/Sources/SHA1.h"
#include "RakNet/Sources/SocketLayer.h"
#include "RakNet/Sources/StringCompressor.h"
#include "RakNet/Sources/StringTable.h"
#include "RakNet/Sources/SuperFastHash.h"
#include "RakNet/Sources/SystemRandom.h"

#include <cctype>
#include <cstring>
#include <sys/socket.h>

namespace RakNet
{
// Marks datagrams that travel outside a connection. Sender and receiver must agree on these bytes
// and on their offset in each message, since that match tells a handshake datagram from connected
// traffic.
const unsigned char OFFLINE_MESSAGE_DATA_ID[16] = {0x00, 0xFF, 0xFF, 0x00, 0xFE, 0xFE, 0xFE, 0xFE,
                                                   0xFD, 0xFD, 0xFD, 0xFD, 0x12, 0x34, 0x56, 0x78};

namespace
{
const char kFile[] = "RakNet/Sources/RakPeer";
// Datagram sizes that connection requests try, largest first. Later attempts move down the table,
// so a path that drops big datagrams is still crossed by a smaller one.
const int mtuSizes[3] = {1492, 1200, 576};
// A slot that has not finished its handshake within this time is closed by the update cycle, so
// unfinished handshakes cannot hold slots for good.
const TimeMS kConnectingTimeoutMs = 10000;
// Senders refuse more than this, and receivers check the same bound: a pong holds at most 33 + 399
// = 432 bytes and an out-of-band message 26 + 399 = 425.
const unsigned int kMaxOfflinePayload = 399;

bool HasIdentifierAt(const char* data, int length, int offset)
{
    // The length is tested first, so the comparison never reads past the end of a short datagram.
    return length >= offset + 16 && memcmp(data + offset, OFFLINE_MESSAGE_DATA_ID, 16) == 0;
}

// Equal length and bytes, in time independent of where they first differ.
bool PasswordsEqual(const char* a, int aLength, const char* b, int bLength)
{
    // Only a difference in length ends the comparison early. A negative aLength, which a truncated
    // request produces, can never equal a stored length and is refused here.
    if (aLength != bLength)
        return false;
    // Differences are gathered over the whole text instead of returning at the first one, which
    // keeps the running time independent of the content.
    unsigned char difference = 0;
    for (int i = 0; i < aLength; ++i)
        difference |= (unsigned char)(a[i] ^ b[i]);
    return difference == 0;
}

// Reads exactly eight bytes; the callers have checked that the message is long enough.
uint64_t ReadBigEndian64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

void WriteBigEndian64(unsigned char* p, uint64_t v)
{
    // Fills from the last byte backwards, since the low byte of v is the one at hand on each pass.
    for (int i = 7; i >= 0; --i)
    {
        p[i] = (unsigned char)v;
        v >>= 8;
    }
}

// RSA words travel most significant byte first; inside a number the least significant word leads.
void WriteWords(BitStream& out, const uint32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Shifting makes the wire order independent of the machine: 0x11223344 goes out as 11 22
        // 33 44.
        const unsigned char b[4] = {(unsigned char)(words[i] >> 24), (unsigned char)(words[i] >> 16),
                                    (unsigned char)(words[i] >> 8), (unsigned char)words[i]};
        out.Write((const char*)b, 4);
    }
}

// The inverse of WriteWords. It reads 4 * count bytes without a check, relying on the exact
// message lengths tested in the update cycle.
void ReadWords(const unsigned char* in, uint32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
        words[i] = ((uint32_t)in[4 * i] << 24) | ((uint32_t)in[4 * i + 1] << 16) |
                   ((uint32_t)in[4 * i + 2] << 8) | in[4 * i + 3];
}

// The local port of the receiving socket, as bound (the same answer as asking the system each time).
unsigned short LocalPort(const RakNetSmartPtr<RakNetSocket>& s)
{
    return s.IsNull() ? 0 : s->boundAddress.port;
}
} // namespace

// What Startup hands to one receive thread. It is allocated per thread; the thread copies it and
// frees it, and Startup frees it only when the thread could not be created.
struct RakPeer::RecvFromParameters
{
    RakPeer* peer;
    int socketDescriptor;
    unsigned short lobbyPort;
};

RakPeer::RakPeer()
{
    // The string compressor and the string table are shared between peers and counted; the
    // destructor gives both references back.
    StringCompressor::AddReference();
    StringTable::AddReference();
    // Unassigned entries keep loopback tests from matching real addresses before Startup fills the
    // list.
    for (auto& a : ownAddresses)
        a = UNASSIGNED_SYSTEM_ADDRESS;
    ownExternalID = UNASSIGNED_SYSTEM_ADDRESS;
    // A random identity: a wall-clock value collides between peers made close together.
    do
        FillSystemRandom(&ownGUID.g, sizeof(ownGUID.g));
    while (ownGUID == UNASSIGNED_RAKNET_GUID);
    // The event must exist before any thread can wait on it or set it.
    wakeEvent.InitEvent();
    ResetSendReceipt();
}

RakPeer::~RakPeer()
{
    // Comes first because it ends the threads, which use the trees, the shared string tables and
    // the event released below. A block duration of 0 means that remotes get no disconnection
    // notice.
    Shutdown(0, 0, LOW_PRIORITY);
    ClearBanList();
    StringCompressor::RemoveReference();
    StringTable::RemoveReference();
    OP_DELETE(inputTree, kFile, __LINE__);
    OP_DELETE(outputTree, kFile, __LINE__);
    wakeEvent.CloseEvent();
}

int RakPeer::GetSocketDescriptor(unsigned index) const
{
    return index < sockets.Size() ? sockets[index]->handle : -1;
}

void RakPeer::DropSockets()
{
    // Drops the peer's hold on each socket. The descriptor closes when the last holder lets go,
    // which may be a slot, a queued connection request or a pointer the user got from GetSocket.
    sockets.Clear(false, kFile, __LINE__);
}

// Opens the sockets, makes the slots, then starts the threads, in that order. It returns false for
// a peer that is already active, and a failure after the sockets have begun to open drops them
// again. Connections are not made here; they need Connect or an incoming request.
bool RakPeer::Startup(unsigned short maxConnections, int sleepTime, SocketDescriptor* socketDescriptors,
                      unsigned socketDescriptorCount, int threadPriority)
{
    if (IsActive())
        return false;
    memset(localIPText, 0, sizeof(localIPText));
    memset(localIPBinary, 0, sizeof(localIPBinary));
    SocketLayer::GetMyIP(localIPText, localIPBinary);
    if (threadPriority == -99999)
        threadPriority = 1000;
    // Folds the 64-bit random GUID into a 32-bit seed with an exclusive or, so both halves count.
    rnr.SeedMT((uint32_t)ownGUID.g ^ (uint32_t)(ownGUID.g >> 32));
    if (socketDescriptors == nullptr || socketDescriptorCount == 0 || maxConnections == 0)
        return false;

    // Clears sockets that an earlier start may have left, so that list positions begin at 0 again.
    DropSockets();
    for (unsigned i = 0; i < socketDescriptorCount; ++i)
    {
        const char* host = socketDescriptors[i].hostAddress[0] ? socketDescriptors[i].hostAddress : nullptr;
        // Port 0 is chosen by the system at bind time, so there is nothing to test in advance.
        if (socketDescriptors[i].port != 0 && SocketLayer::IsPortInUse(socketDescriptors[i].port, host))
        {
            DropSockets();
            return false;
        }
        RakNetSocket* raw = OP_NEW<RakNetSocket>(kFile, __LINE__);
        if (raw == nullptr)
        {
            DropSockets();
            return false;
        }
        RakNetSmartPtr<RakNetSocket> s(raw);
        // The smart pointer deletes the socket and becomes null when it cannot allocate its
        // counter, so raw must not be used from here on.
        if (s.IsNull())
        {
            DropSockets();
            return false;
        }
        s->handle = SocketLayer::CreateBoundSocket(socketDescriptors[i].port, true, host);
        if (s->handle == -1)
        {
            DropSockets();
            return false;
        }
        // Reads the address back from the system, which is the only way to learn the port when 0
        // was asked for.
        s->boundAddress = SocketLayer::GetSystemAddress(s->handle);
        s->consoleLobbyPort = socketDescriptors[i].reserved;
        // Connect, Ping and SendOutOfBand name a socket by this number; SocketIndexFor maps it
        // back to a list position.
        s->userSocketIndex = i;
        // A trial datagram to the socket's own port: a socket that cannot send makes startup fail
        // here instead of failing silently later.
        const char zero[4] = {0, 0, 0, 0};
        // SendTo reports a failed send as non-zero.
        if (SocketLayer::Instance()->SendTo(s->handle, zero, 4, "127.0.0.1", s->boundAddress.port,
                                            s->consoleLobbyPort) != 0)
        {
            DropSockets();
            return false;
        }
        sockets.Insert(s, kFile, __LINE__);
    }

    // Shutdown sets the count to 0, so the arrays are made afresh on every start that follows one.
    if (maximumNumberOfPeers == 0)
    {
        // The incoming limit cannot be greater than the number of slots: a limit of 64 with 32
        // slots becomes 32.
        if (maximumIncomingConnections.load() > maxConnections)
            maximumIncomingConnections = maxConnections;
        remoteSystemList = OP_NEW_ARRAY<RemoteSystemStruct>(maxConnections, kFile, __LINE__);
        // Eight buckets for each slot keep the hash chains short: 32 connections get 256 buckets.
        // RemoteSystemLookupHashIndex computes its modulus with the same factor, so the two must
        // change together.
        remoteSystemLookup = OP_NEW_ARRAY<RemoteSystemIndex*>((int)maxConnections * 8, kFile, __LINE__);
        // Either both arrays exist or neither does; the pointers are reset so that later null
        // checks and a later Startup see a clean state.
        if (remoteSystemList == nullptr || remoteSystemLookup == nullptr)
        {
            OP_DELETE_ARRAY(remoteSystemList, kFile, __LINE__);
            OP_DELETE_ARRAY(remoteSystemLookup, kFile, __LINE__);
            remoteSystemList = nullptr;
            remoteSystemLookup = nullptr;
            DropSockets();
            return false;
        }
        for (unsigned i = 0; i < maxConnections; ++i)
        {
            RemoteSystemStruct& r = remoteSystemList[i];
            r.inUse = false;
            r.address = UNASSIGNED_SYSTEM_ADDRESS;
            r.guid = UNASSIGNED_RAKNET_GUID;
            r.externalAddress = UNASSIGNED_SYSTEM_ADDRESS;
            r.connectMode = RemoteSystemStruct::MODE_IDLE;
            r.MTUSize = initialMTUSize;
        }
        // Empty chains must be null, because lookups and Shutdown follow them until they reach
        // null.
        for (int i = 0; i < (int)maxConnections * 8; ++i)
            remoteSystemLookup[i] = nullptr;
        // Set last: other methods take a non-zero count as proof that the arrays are there, and
        // the hash divides by it.
        maximumNumberOfPeers = maxConnections;
    }

    if (stopped)
    {
        startupSleepTime = sleepTime;
        // Commands and datagrams left from an earlier run refer to slots and sockets that no
        // longer exist.
        ClearBufferedCommands();
        ClearBufferedPackets();
        for (int k = 0; k < MAXIMUM_NUMBER_OF_INTERNAL_IDS; ++k)
        {
            if (localIPText[k][0] == 0)
                ownAddresses[k] = UNASSIGNED_SYSTEM_ADDRESS;
            else
            {
                ownAddresses[k].SetBinaryAddress(localIPText[k]);
                // All local addresses are given the first socket's port, even when several sockets
                // are open.
                ownAddresses[k].port = sockets[0]->boundAddress.port;
            }
        }
        memset(outgoingFrequencyTable, 0, sizeof(outgoingFrequencyTable));
        rawBytesSent = 0;
        compressedBytesSent = 0;
        rawBytesReceived = 0;
        compressedBytesReceived = 0;
        // Must come before the threads are created, since both loops end as soon as they see the
        // flag set.
        stopped = false;
        if (!updateThreadRunning)
        {
            // The platform may refuse the priority; the thread service then starts it at its default.
            if (RakThread::Create(UpdateNetworkLoop, this, threadPriority) != 0)
            {
                // The arrays, the sockets and any thread already running exist by now, so the full
                // Shutdown does the cleaning up.
                Shutdown(0, 0, LOW_PRIORITY);
                return false;
            }
            for (unsigned i = 0; i < sockets.Size(); ++i)
            {
                RecvFromParameters* p = OP_NEW<RecvFromParameters>(kFile, __LINE__);
                // The threads are started one at a time. Waiting for the count to move past this
                // value shows that the new thread has copied its parameters and entered its loop.
                const int before = receiveThreadRunning;
                p->peer = this;
                p->socketDescriptor = sockets[i]->handle;
                p->lobbyPort = sockets[i]->consoleLobbyPort;
                if (RakThread::Create(RecvFromLoop, p, threadPriority) != 0)
                {
                    OP_DELETE(p, kFile, __LINE__);
                    Shutdown(0, 0, LOW_PRIORITY);
                    return false;
                }
                while (receiveThreadRunning == before)
                    RakSleep(10);
            }
            // QuerySockets and RefreshStatistics take a false flag to mean that nobody will
            // answer, so Startup does not return before the update thread has set it.
            while (!updateThreadRunning)
                RakSleep(10);
        }
    }
    // Plug-ins hear of the start last, when sockets, slots and threads are ready for use.
    for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
        messageHandlerList[i]->OnRakPeerStartup();
    return true;
}

void RakPeer::WakeReceiveThreads()
{
    // close() does not end a blocked recvfrom on this platform, and a loopback datagram misses a socket
    // bound to another interface: shutting the socket down wakes its reader.
    for (unsigned i = 0; i < sockets.Size(); ++i)
        ::shutdown(sockets[i]->handle, SHUT_RDWR);
}

// Works in phases: tell the remotes and wait if asked, stop the threads, then free packets,
// commands, sockets and slots. blockDuration is the longest wait in milliseconds for the notices
// to go out and the slots to close; 0 skips both the notices and the wait. It is also the cleanup
// path of a failed Startup and of the destructor, so it copes with parts that were never made.
void RakPeer::Shutdown(unsigned int blockDuration, unsigned char orderingChannel,
                       PacketPriority disconnectionNotificationPriority)
{
    // Kept aside because the field is set to 0 before the hash chains are walked, and they need
    // the old size.
    const unsigned short systemListSize = maximumNumberOfPeers;
    if (blockDuration > 0 && remoteSystemList != nullptr)
    {
        {
            // The lock ends with this block. The update thread needs it to send the queued
            // notices, so holding it through the wait below would stop the very progress being
            // waited for.
            std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
            for (unsigned i = 0; i < systemListSize; ++i)
                if (remoteSystemList[i].inUse)
                    NotifyAndFlagForShutdown(remoteSystemList[i].address, false, orderingChannel,
                                             disconnectionNotificationPriority);
        }
        const Time start = GetTime();
        while (GetTime() - start < blockDuration)
        {
            // A slot leaves use once its notice is out and the update cycle closes it, so the wait
            // ends early when all of them are free.
            bool anyActive = false;
            {
                std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
                for (unsigned j = 0; j < systemListSize; ++j)
                    anyActive = anyActive || remoteSystemList[j].inUse;
            }
            if (!anyActive)
                break;
            RakSleep(15);
        }
    }
    for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
        messageHandlerList[i]->OnRakPeerShutdown();

    // Both loops test this flag, but they may be asleep or blocked in a read, so the event is set
    // and the sockets are shut down right after it.
    stopped = true;
    wakeEvent.SetEvent();
    WakeReceiveThreads();
    while (updateThreadRunning)
    {
        stopped = true;
        RakSleep(15);
    }
    // The update thread clears its flag under this lock and wakes waiters before it lets go: once
    // the lock is ours it no longer touches the peer.
    statisticsMutex.lock();
    statisticsMutex.unlock();
    // The sockets are shut down again on each pass, and the wait lasts about two seconds at most:
    // 67 passes of 30 milliseconds.
    for (int waited = 0; receiveThreadRunning > 0 && waited < 2000; waited += 30)
    {
        WakeReceiveThreads();
        RakSleep(30);
    }

    {
        std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
        // Resets each layer and releases each slot's hold on its socket, so that DropSockets below
        // can really close the descriptors.
        for (unsigned i = 0; i < systemListSize; ++i)
        {
            remoteSystemList[i].inUse = false;
            remoteSystemList[i].reliabilityLayer.Reset(false, remoteSystemList[i].MTUSize);
            remoteSystemList[i].socket.SetNull();
        }
        // With the count at 0 the slot loops run zero times and index tests fail, even before the
        // arrays are gone.
        maximumNumberOfPeers = 0;
    }

    // Releases a thread that is still waiting in RPC for a reply.
    awaitingRPCReply = false;
    // Packets are freed while this lock is held, which takes packetAllocationMutex inside it. The
    // RPC wait nests the two in the same order, and new code must keep it.
    receivedPacketsMutex.Lock();
    while (!receivedPackets.IsEmpty())
        DeallocatePacket(receivedPackets.Pop());
    receivedPackets.Clear(kFile, __LINE__);
    receivedPacketsMutex.Unlock();

    DropSockets();
    ClearBufferedCommands();
    ClearBufferedPackets();
    // Pending connection attempts end without a message to the user, since the packet queue has
    // just been emptied.
    ClearRequestedConnectionList();

    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    if (remoteSystemLookup != nullptr)
    {
        // Eight buckets a slot, as allocated in Startup. The nodes are separate allocations, so
        // they go before the array of chain heads.
        for (unsigned i = 0; i < (unsigned)systemListSize * 8; ++i)
        {
            RemoteSystemIndex* node = remoteSystemLookup[i];
            while (node != nullptr)
            {
                RemoteSystemIndex* next = node->next;
                OP_DELETE(node, kFile, __LINE__);
                node = next;
            }
        }
    }
    OP_DELETE_ARRAY(remoteSystemList, kFile, __LINE__);
    OP_DELETE_ARRAY(remoteSystemLookup, kFile, __LINE__);
    remoteSystemList = nullptr;
    remoteSystemLookup = nullptr;
    // The next start hands out receipts from 1 again.
    ResetSendReceipt();
}

bool RakPeer::IsActive() const
{
    return !stopped;
}

void RakPeer::ClearBufferedCommands()
{
    // Each send command owns a heap copy of its data, and the pool that stores the commands does
    // not know of it, so the data is freed before the command goes back.
    while (BufferedCommandStruct* bcs = bufferedCommands.Pop())
    {
        if (bcs->data != nullptr)
            rakFree_Ex(bcs->data, kFile, __LINE__);
        bufferedCommands.Deallocate(bcs, kFile, __LINE__);
    }
    bufferedCommands.Clear(kFile, __LINE__);
}

void RakPeer::ClearBufferedPackets()
{
    // These entries hold their contents inside themselves, so clearing the pools is enough.
    bufferedPackets.Clear(kFile, __LINE__);
    socketQueryOutput.Clear(kFile, __LINE__);
}

void RakPeer::ClearRequestedConnectionList()
{
    // Unlike the command pool, this queue holds plain pointers to separately allocated requests,
    // each deleted here.
    requestedConnectionQueueMutex.Lock();
    while (!requestedConnectionQueue.IsEmpty())
        OP_DELETE(requestedConnectionQueue.Pop(), kFile, __LINE__);
    requestedConnectionQueueMutex.Unlock();
}

// ---- threads ----

void* RakPeer::UpdateNetworkLoop(void* arguments)
{
    RakPeer* peer = (RakPeer*)arguments;
    // Lets RefreshStatistics recognise a call made on this very thread, which must not wait for
    // itself.
    peer->updateThreadId = pthread_self();
    // Startup waits for this flag, and Shutdown waits for it to fall again.
    peer->updateThreadRunning = true;
    while (!peer->stopped)
    {
        // The pair is copied under the lock and called outside it. The function is thus never
        // combined with another registration's data, and the callback may itself call
        // SetUserUpdateThread.
        void (*callback)(RakPeerInterface*, void*);
        void* data;
        {
            // Set from the user's thread while the peer runs.
            std::lock_guard<std::mutex> lock(peer->userUpdateMutex);
            callback = peer->userUpdateCallback;
            data = peer->userUpdateData;
        }
        if (callback != nullptr)
            callback(peer, data);
        // The callback runs before the cycle and without the slot lock, so commands it queues are
        // handled in the cycle that follows at once.
        peer->RunUpdateCycle();
        // Arriving datagrams and urgent sends set the event, which starts the next cycle early;
        // otherwise the wait's limit paces the loop.
        peer->wakeEvent.WaitOnEvent(10);
    }
    {
        // The flag falls under the lock that statistics waiters sleep with, so they wake up, see
        // the change and give up instead of waiting out their limit.
        std::lock_guard<std::mutex> lock(peer->statisticsMutex);
        peer->updateThreadRunning = false;
        peer->updateThreadId = 0;
        peer->statisticsAnswered.notify_all();
    }
    return nullptr;
}

void* RakPeer::RecvFromLoop(void* arguments)
{
    // Takes a copy and frees the original before raising the thread count, so the thread depends
    // on nothing in Startup.
    RecvFromParameters params = *(RecvFromParameters*)arguments;
    OP_DELETE((RecvFromParameters*)arguments, kFile, __LINE__);
    RakPeer* peer = params.peer;
    ++peer->receiveThreadRunning;
    while (!peer->stopped)
    {
        // The datagram is read straight into a pooled entry, which is then handed over without
        // another copy. When memory runs out the thread pauses and tries again.
        RecvFromStruct* r = peer->bufferedPackets.Allocate(kFile, __LINE__);
        if (r == nullptr)
        {
            RakSleep(10);
            continue;
        }
        r->socketDescriptor = params.socketDescriptor;
        r->lobbyPort = params.lobbyPort;
        SocketLayer::RecvFromBlocking(params.socketDescriptor, peer, params.lobbyPort, r->data, &r->bytesRead,
                                      &r->sender, &r->timeRead);
        const int bytesRead = r->bytesRead;
        // An empty or failed read queues nothing, and its entry goes back to the pool. The stop
        // flag is tested here as well, because Shutdown wakes the read by shutting the socket
        // down.
        if (bytesRead <= 0 || peer->stopped)
        {
            peer->bufferedPackets.Deallocate(r, kFile, __LINE__);
            // A socket shut down for the peer's end reads nothing from now on.
            if (peer->stopped)
                break;
            // Keeps a socket whose reads fail at once from using a whole processor.
            if (bytesRead < 0)
                RakSleep(1);
            continue;
        }
        // From here the entry belongs to the update thread, which returns it to the pool after
        // processing.
        peer->bufferedPackets.Push(r);
        peer->wakeEvent.SetEvent();
    }
    --peer->receiveThreadRunning;
    return nullptr;
}

// ---- slots ----

unsigned int RakPeer::RemoteSystemLookupHashIndex(const SystemAddress& sa) const
{
    // Hashes the address and then the port, and leaves systemIndex out. Equality ignores that
    // field too, so equal addresses always land in the same bucket.
    uint32_t hash = SuperFastHashIncremental((const char*)&sa.binaryAddress, 4, 4);
    hash = SuperFastHashIncremental((const char*)&sa.port, 2, hash);
    return hash % ((unsigned)maximumNumberOfPeers * 8);
}

// Walks one hash chain instead of all slots. It may return a slot that is no longer in use, since
// closing a connection leaves its address in the table; callers test inUse. The caller must hold
// remoteSystemMutex.
int RakPeer::GetRemoteSystemIndex(const SystemAddress& sa) const
{
    if (remoteSystemLookup == nullptr)
        return -1;
    for (RemoteSystemIndex* node = remoteSystemLookup[RemoteSystemLookupHashIndex(sa)]; node; node = node->next)
        if (remoteSystemList[node->index].address == sa)
            return (int)node->index;
    return -1;
}

// Points a slot at an address and keeps the table to one node for each address. It serves both new
// connections and a remote that changes its address.
void RakPeer::ReferenceRemoteSystem(const SystemAddress& sa, unsigned int slot)
{
    const SystemAddress old = remoteSystemList[slot].address;
    // The slot's former node is removed only if the table still leads from the old address to this
    // slot; another slot may have taken that address over.
    if (old != UNASSIGNED_SYSTEM_ADDRESS && GetRemoteSystemIndex(old) == (int)slot)
        DereferenceRemoteSystem(old);
    // Removes a node that another, closed slot may have left for the same address, which would
    // otherwise be found first.
    DereferenceRemoteSystem(sa);
    // Changed only after both removals, because DereferenceRemoteSystem finds a node by comparing
    // the address stored in its slot.
    remoteSystemList[slot].address = sa;
    RemoteSystemIndex* node = OP_NEW<RemoteSystemIndex>(kFile, __LINE__);
    if (node == nullptr)
        return;
    node->index = slot;
    node->next = nullptr;
    // Follows pointers to links rather than nodes, so that an empty bucket and the end of a chain
    // are handled by the same assignment.
    RemoteSystemIndex** link = &remoteSystemLookup[RemoteSystemLookupHashIndex(sa)];
    while (*link != nullptr)
        link = &(*link)->next;
    *link = node;
}

// Must run while the slot still holds sa: the nodes store slot numbers, and the match is made
// through the slot's address. An address that is not in the table is ignored.
void RakPeer::DereferenceRemoteSystem(const SystemAddress& sa)
{
    RemoteSystemIndex** link = &remoteSystemLookup[RemoteSystemLookupHashIndex(sa)];
    while (*link != nullptr)
    {
        if (remoteSystemList[(*link)->index].address == sa)
        {
            RemoteSystemIndex* dead = *link;
            *link = dead->next;
            OP_DELETE(dead, kFile, __LINE__);
            return;
        }
        link = &(*link)->next;
    }
}

// The network thread uses the hash table; other callers scan the array. The pointer returned is
// good only while remoteSystemMutex is held, as Shutdown frees the array and a slot can be given
// to another remote.
RakPeer::RemoteSystemStruct* RakPeer::GetRemoteSystemFromSystemAddress(const SystemAddress& sa,
                                                                     bool calledFromNetworkThread,
                                                                     bool onlyActive) const
{
    if (sa == UNASSIGNED_SYSTEM_ADDRESS || remoteSystemList == nullptr)
        return nullptr;
    if (calledFromNetworkThread)
    {
        const int index = GetRemoteSystemIndex(sa);
        if (index == -1 || (onlyActive && !remoteSystemList[index].inUse))
            return nullptr;
        return &remoteSystemList[index];
    }
    // A slot in use wins over a closed one that still carries the same address, hence two passes
    // instead of one.
    for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].inUse && remoteSystemList[i].address == sa)
            return &remoteSystemList[i];
    if (!onlyActive)
        for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
            if (remoteSystemList[i].address == sa)
                return &remoteSystemList[i];
    return nullptr;
}

// Scans the slots, since no table exists for GUIDs. Closing a connection clears its GUID, so slots
// closed that way are not found even when onlyActive is false.
RakPeer::RemoteSystemStruct* RakPeer::GetRemoteSystemFromGUID(const RakNetGUID& guid, bool onlyActive) const
{
    if (guid == UNASSIGNED_RAKNET_GUID || remoteSystemList == nullptr)
        return nullptr;
    for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].guid == guid && (!onlyActive || remoteSystemList[i].inUse))
            return &remoteSystemList[i];
    return nullptr;
}

RakPeer::RemoteSystemStruct* RakPeer::GetRemoteSystem(const AddressOrGUID& target, bool calledFromNetworkThread,
                                                      bool onlyActive) const
{
    // The GUID decides when a target carries both.
    if (target.rakNetGuid != UNASSIGNED_RAKNET_GUID)
        return GetRemoteSystemFromGUID(target.rakNetGuid, onlyActive);
    return GetRemoteSystemFromSystemAddress(target.systemAddress, calledFromNetworkThread, onlyActive);
}

int RakPeer::GetIndexFromSystemAddress(const SystemAddress& sa, bool calledFromNetworkThread) const
{
    if (sa == UNASSIGNED_SYSTEM_ADDRESS || remoteSystemList == nullptr)
        return -1;
    // The index carried in the address is a hint that saves the search. It is trusted only if that
    // slot is in use and still has the address; the default 65535 is never below the slot count
    // and so falls through.
    if (sa.systemIndex < maximumNumberOfPeers && remoteSystemList[sa.systemIndex].address == sa &&
        remoteSystemList[sa.systemIndex].inUse)
        return sa.systemIndex;
    // This answer may be a slot that is no longer in use, so callers check inUse before acting on
    // it.
    if (calledFromNetworkThread)
        return GetRemoteSystemIndex(sa);
    for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].inUse && remoteSystemList[i].address == sa)
            return (int)i;
    for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].address == sa)
            return (int)i;
    return -1;
}

// The entry point for users: it takes the lock that the two-argument form expects to be held.
int RakPeer::GetIndexFromSystemAddress(const SystemAddress systemAddress) const
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    return GetIndexFromSystemAddress(systemAddress, false);
}

int RakPeer::GetSystemIndexFromGuid(const RakNetGUID& guid) const
{
    // The peer's own GUID has no slot, so it gives -1 like an unknown one.
    if (guid == UNASSIGNED_RAKNET_GUID || guid == ownGUID || remoteSystemList == nullptr)
        return -1;
    if (guid.systemIndex < maximumNumberOfPeers && remoteSystemList[guid.systemIndex].guid == guid)
        return guid.systemIndex;
    for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].guid == guid)
            return (int)i;
    return -1;
}

// Counts finished connections that the other side began. Connections begun here and handshakes
// under way do not use up the limit. The caller must hold remoteSystemMutex.
bool RakPeer::AllowIncomingConnections() const
{
    unsigned incoming = 0;
    for (unsigned i = 0; remoteSystemList != nullptr && i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].inUse && !remoteSystemList[i].initiatedHere &&
            remoteSystemList[i].connectMode == RemoteSystemStruct::MODE_CONNECTED)
            ++incoming;
    return incoming < maximumIncomingConnections;
}

// Counts slots in any state, handshakes and closing connections included, so the result can be
// greater than GetConnectionList's.
unsigned short RakPeer::NumberOfConnections() const
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    unsigned short n = 0;
    for (unsigned i = 0; remoteSystemList != nullptr && i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].inUse)
            ++n;
    return n;
}

bool RakPeer::GetConnectionList(SystemAddress* remoteSystems, unsigned short* numberOfSystems) const
{
    if (numberOfSystems == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    // A stopped peer reports zero systems as well as false, so a caller who looks only at the
    // count is not misled by its old value.
    if (remoteSystemList == nullptr || stopped)
    {
        *numberOfSystems = 0;
        return false;
    }
    // The count is of every connected system, even beyond the capacity written.
    unsigned short count = 0;
    for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
    {
        const RemoteSystemStruct& r = remoteSystemList[i];
        if (!r.inUse || r.connectMode != RemoteSystemStruct::MODE_CONNECTED)
            continue;
        // On entry *numberOfSystems is the room in the array. With room for 2 and 5 systems
        // connected, 2 addresses are written and 5 is reported.
        if (remoteSystems != nullptr && count < *numberOfSystems)
            remoteSystems[count] = r.address;
        ++count;
    }
    *numberOfSystems = count;
    return true;
}

void RakPeer::GetSystemList(DataStructures::List<SystemAddress>& addresses,
                            DataStructures::List<RakNetGUID>& guids)
{
    // The two lists run in parallel: entry n of each describes the same remote.
    addresses.Clear(false, kFile, __LINE__);
    guids.Clear(false, kFile, __LINE__);
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    for (unsigned i = 0; remoteSystemList != nullptr && i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].inUse &&
            remoteSystemList[i].connectMode == RemoteSystemStruct::MODE_CONNECTED)
        {
            addresses.Insert(remoteSystemList[i].address, kFile, __LINE__);
            guids.Insert(remoteSystemList[i].guid, kFile, __LINE__);
        }
}

// The common test for the index queries; the caller holds the lock for as long as it uses the
// pointer.
const RakPeer::RemoteSystemStruct* RakPeer::ConnectedSlotAt(int index) const
{
    if (remoteSystemList == nullptr || index < 0 || index >= (int)maximumNumberOfPeers ||
        !remoteSystemList[index].inUse ||
        remoteSystemList[index].connectMode != RemoteSystemStruct::MODE_CONNECTED)
        return nullptr;
    return &remoteSystemList[index];
}

SystemAddress RakPeer::GetSystemAddressFromIndex(int index)
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const RemoteSystemStruct* r = ConnectedSlotAt(index);
    return r != nullptr ? r->address : UNASSIGNED_SYSTEM_ADDRESS;
}

RakNetGUID RakPeer::GetGUIDFromIndex(int index)
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const RemoteSystemStruct* r = ConnectedSlotAt(index);
    return r != nullptr ? r->guid : UNASSIGNED_RAKNET_GUID;
}

// Looks in turn at the queued attempts, the peer's own addresses and the slots. The two flags
// widen the answer to connections still being made or already being closed.
bool RakPeer::IsConnected(const AddressOrGUID target, bool includeInProgress, bool includeDisconnecting)
{
    const SystemAddress& sa = target.systemAddress;
    if (includeInProgress && sa != UNASSIGNED_SYSTEM_ADDRESS)
    {
        // The queue's lock is released before the slot lock is taken. The update cycle takes them
        // in the opposite nesting, slot lock outside, so holding both here could deadlock.
        bool queued = false;
        requestedConnectionQueueMutex.Lock();
        for (unsigned i = 0; i < requestedConnectionQueue.Size() && !queued; ++i)
            queued = requestedConnectionQueue[i]->target == sa;
        requestedConnectionQueueMutex.Unlock();
        if (queued)
            return true;
    }
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    int index = -1;
    if (sa != UNASSIGNED_SYSTEM_ADDRESS)
    {
        // The peer counts as connected to itself, matching the way sends to its own address are
        // delivered.
        if (IsLoopbackAddress(AddressOrGUID(sa), true))
            return true;
        index = GetIndexFromSystemAddress(sa, false);
    }
    else
        index = GetSystemIndexFromGuid(target.rakNetGuid);
    if (index < 0 || !remoteSystemList[index].inUse)
        return false;
    // The range tests below rely on the order in which ConnectMode declares its values; a new mode
    // must go into the group it belongs to.
    const int m = remoteSystemList[index].connectMode;
    if (m == RemoteSystemStruct::MODE_CONNECTED)
        return true;
    if (includeInProgress && m >= RemoteSystemStruct::MODE_CONNECTION_REQUESTED &&
        m <= RemoteSystemStruct::MODE_ENCRYPTION_PENDING)
        return true;
    return includeDisconnecting && m >= RemoteSystemStruct::MODE_DISCONNECT_SOON &&
           m <= RemoteSystemStruct::MODE_DISCONNECT_WHEN_ACKED;
}

void RakPeer::CancelConnectionAttempt(const SystemAddress target)
{
    // Affects an attempt only while it waits in the queue. Once the remote has replied, the
    // attempt has become a slot and needs CloseConnection.
    RemoveRequestedConnection(target);
}

// An attempt moves from the queue into a slot when the remote answers, so both places are
// searched.
bool RakPeer::IsConnectionAttemptPending(const SystemAddress systemAddress)
{
    bool found = false;
    requestedConnectionQueueMutex.Lock();
    for (unsigned i = 0; i < requestedConnectionQueue.Size(); ++i)
        found = found || requestedConnectionQueue[i]->target == systemAddress;
    requestedConnectionQueueMutex.Unlock();
    if (found)
        return true;
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const int index = GetIndexFromSystemAddress(systemAddress, false);
    if (index < 0 || !remoteSystemList[index].inUse)
        return false;
    const int m = remoteSystemList[index].connectMode;
    return m >= RemoteSystemStruct::MODE_CONNECTION_REQUESTED &&
           m <= RemoteSystemStruct::MODE_ENCRYPTION_PENDING;
}

// Of the samples kept, the one with the lowest ping is used, since a shorter round trip leaves
// less room for error. Samples of 80 ms with 500 and 30 ms with 470 give 470.
int64_t RakPeer::GetBestClockDifferential(const SystemAddress& sa) const
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(sa, false, true);
    if (r == nullptr)
        return 0;
    unsigned short lowest = 65535;
    int64_t differential = 0;
    for (const auto& e : r->pingHistory)
    {
        // 65535 marks an entry without a sample, and the history fills from the front, so nothing
        // follows the first such entry.
        if (e.measuredPing == 65535)
            break;
        if (e.measuredPing < lowest)
        {
            lowest = e.measuredPing;
            differential = e.clockDifferential;
        }
    }
    return differential;
}

// Stops at the first empty entry and divides whole numbers: 10, 15, 65535 gives 25 / 2 = 12.
// Without samples the answer is -1.
int RakPeer::AveragePing(const unsigned short* measuredPings, int count)
{
    int sum = 0;
    int n = 0;
    for (; n < count && measuredPings[n] != 65535; ++n)
        sum += measuredPings[n];
    return n == 0 ? -1 : sum / n;
}

void RakPeer::Ping(const SystemAddress target)
{
    // Queued like any other send; the result shows up later in the ping history when the pong
    // arrives.
    PingInternal(target, false, UNRELIABLE);
}

int RakPeer::GetAveragePing(const AddressOrGUID target)
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const RemoteSystemStruct* r = GetRemoteSystem(target, false, false);
    if (r == nullptr)
        return -1;
    // The pings sit inside larger history entries, so they are copied into the plain array that
    // AveragePing expects.
    unsigned short pings[5];
    for (int i = 0; i < 5; ++i)
        pings[i] = r->pingHistory[i].measuredPing;
    return AveragePing(pings, 5);
}

int RakPeer::GetLastPing(const AddressOrGUID target) const
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const RemoteSystemStruct* r = GetRemoteSystem(target, false, false);
    if (r == nullptr)
        return -1;
    // pingHistoryNext is the place of the next sample, so the latest lies one step back in the
    // ring: next 3 gives 7 % 5 = 2 and next 0 gives 4.
    return r->pingHistory[(r->pingHistoryNext + 4) % 5].measuredPing;
}

int RakPeer::GetLowestPing(const AddressOrGUID target) const
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const RemoteSystemStruct* r = GetRemoteSystem(target, false, false);
    // Reads 65535 until the first pong has been accepted.
    return r == nullptr ? -1 : r->lowestPing;
}

SystemAddress RakPeer::GetInternalID(const SystemAddress systemAddress, const int index) const
{
    // Indices outside the ten kept would read past the lists.
    if (index < 0 || index >= MAXIMUM_NUMBER_OF_INTERNAL_IDS)
        return UNASSIGNED_SYSTEM_ADDRESS;
    // An unassigned address asks for the peer's own addresses.
    if (systemAddress == UNASSIGNED_SYSTEM_ADDRESS)
        return ownAddresses[index];
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(systemAddress, false, true);
    return r == nullptr ? UNASSIGNED_SYSTEM_ADDRESS : r->internalAddresses[index];
}

// For an unassigned target this is the peer's own address as the remote of the latest handshake
// saw it, which behind a router differs from the local ones.
SystemAddress RakPeer::GetExternalID(const SystemAddress target) const
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
        return ownExternalID;
    // A closed slot's answer is kept as a fallback and returned only if no slot in use has the
    // address.
    SystemAddress inactive = UNASSIGNED_SYSTEM_ADDRESS;
    for (unsigned i = 0; remoteSystemList != nullptr && i < maximumNumberOfPeers; ++i)
    {
        const RemoteSystemStruct& r = remoteSystemList[i];
        if (r.address != target)
            continue;
        if (r.inUse)
            return r.externalAddress;
        if (r.externalAddress != UNASSIGNED_SYSTEM_ADDRESS)
            inactive = r.externalAddress;
    }
    return inactive;
}

RakNetGUID RakPeer::GetGuidFromSystemAddress(const SystemAddress input) const
{
    // An unassigned address asks for the peer itself.
    if (input == UNASSIGNED_SYSTEM_ADDRESS)
        return ownGUID;
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    if (remoteSystemList == nullptr)
        return UNASSIGNED_RAKNET_GUID;
    // Tries the slot named in the address before scanning; the comparison guards against a slot
    // that has since changed hands.
    if (input.systemIndex < maximumNumberOfPeers && remoteSystemList[input.systemIndex].address == input)
        return remoteSystemList[input.systemIndex].guid;
    for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].address == input)
            return remoteSystemList[i].guid;
    return UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeer::GetSystemAddressFromGuid(const RakNetGUID input) const
{
    if (input == UNASSIGNED_RAKNET_GUID)
        return UNASSIGNED_SYSTEM_ADDRESS;
    // The peer holds no slot for itself, so its first local address stands in.
    if (input == ownGUID)
        return ownAddresses[0];
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    if (remoteSystemList == nullptr)
        return UNASSIGNED_SYSTEM_ADDRESS;
    if (input.systemIndex < maximumNumberOfPeers && remoteSystemList[input.systemIndex].guid == input)
        return remoteSystemList[input.systemIndex].address;
    for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].guid == input)
            return remoteSystemList[i].address;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

void RakPeer::SetTimeoutTime(unsigned long long timeMS, const SystemAddress target)
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    // An unassigned target sets the default for future connections and updates the active ones
    // too. The default also sets how soon an idle connection is probed with a reliable ping.
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
    {
        peerTimeoutTime = timeMS;
        for (unsigned i = 0; remoteSystemList != nullptr && i < maximumNumberOfPeers; ++i)
            if (remoteSystemList[i].inUse)
                remoteSystemList[i].reliabilityLayer.SetTimeoutTime(timeMS);
        return;
    }
    RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(target, false, true);
    if (r != nullptr)
        r->reliabilityLayer.SetTimeoutTime(timeMS);
}

unsigned long long RakPeer::GetTimeoutTime(const SystemAddress target)
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(target, false, true);
    // Without an active connection to the target the default for new ones is returned.
    return r != nullptr ? r->reliabilityLayer.GetTimeoutTime() : peerTimeoutTime;
}

int RakPeer::GetMTUSize(const SystemAddress target) const
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    const RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(target, false, true);
    // An unknown target gets the size that new slots start from.
    return r != nullptr ? r->MTUSize : initialMTUSize;
}

const char* RakPeer::GetLocalIP(unsigned int index)
{
    if (index >= (unsigned)MAXIMUM_NUMBER_OF_INTERNAL_IDS)
        return nullptr;
    // While the peer is stopped the list is read from the system on each call. The pointer
    // returned refers to the peer's own buffer, so its text may change with a later call or a
    // Startup.
    if (!IsActive())
    {
        memset(localIPText, 0, sizeof(localIPText));
        memset(localIPBinary, 0, sizeof(localIPBinary));
        SocketLayer::GetMyIP(localIPText, localIPBinary);
    }
    return localIPText[index];
}

// Queued because the slot table belongs to the update thread. The GUID finds the slot and the
// address is its new value, so this command uses both halves of the target.
void RakPeer::ChangeSystemAddress(RakNetGUID guid, SystemAddress systemAddress)
{
    BufferedCommandStruct* bcs = bufferedCommands.Allocate(kFile, __LINE__);
    if (bcs == nullptr)
        return;
    bcs->command = BufferedCommandStruct::COMMAND_CHANGE_SYSTEM_ADDRESS;
    bcs->target = AddressOrGUID(systemAddress);
    bcs->target.rakNetGuid = guid;
    bufferedCommands.Push(bcs);
}

RakNetSmartPtr<RakNetSocket> RakPeer::GetSocket(const SystemAddress target)
{
    DataStructures::List<RakNetSmartPtr<RakNetSocket>> found;
    // Waits for the update thread's answer, up to about a second; a null pointer means that there
    // was none.
    QuerySockets(AddressOrGUID(target), found);
    return found.Size() > 0 ? found[0] : RakNetSmartPtr<RakNetSocket>();
}

void RakPeer::GetSockets(DataStructures::List<RakNetSmartPtr<RakNetSocket>>& out)
{
    out.Clear(false, kFile, __LINE__);
    // An undefined target asks for every socket of the peer.
    QuerySockets(AddressOrGUID(), out);
}

// Sends a question through the command queue and polls for the answer, because slots release and
// replace their sockets on the update thread.
void RakPeer::QuerySockets(const AddressOrGUID& target,
                           DataStructures::List<RakNetSmartPtr<RakNetSocket>>& out)
{
    BufferedCommandStruct* bcs = bufferedCommands.Allocate(kFile, __LINE__);
    if (bcs == nullptr)
        return;
    bcs->command = BufferedCommandStruct::COMMAND_GET_SOCKET;
    bcs->target = target;
    bufferedCommands.Push(bcs);
    const Time end = GetTime() + 1000;
    // Ends after a second or when the update thread stops. A peer that is not running skips the
    // loop, and out stays as it was.
    while (updateThreadRunning && GetTime() < end)
    {
        if (SocketQueryOutput* answer = socketQueryOutput.Pop())
        {
            // Each pointer copied out is one more holder of the socket, so the descriptor stays
            // open until the caller drops it.
            for (unsigned i = 0; i < answer->sockets.Size(); ++i)
                out.Insert(answer->sockets[i], kFile, __LINE__);
            socketQueryOutput.Deallocate(answer, kFile, __LINE__);
            return;
        }
        RakSleep(0);
    }
}

unsigned short RakPeer::GetMaximumNumberOfPeers() const
{
    return maximumNumberOfPeers;
}

void RakPeer::SetMaximumIncomingConnections(unsigned short numberAllowed)
{
    maximumIncomingConnections = numberAllowed;
}

unsigned short RakPeer::GetMaximumIncomingConnections() const
{
    return maximumIncomingConnections;
}

void RakPeer::SetLimitIPConnectionFrequency(bool b)
{
    limitIPConnectionFrequency = b;
}

void RakPeer::SetOccasionalPing(bool doPing)
{
    // Turns on a ping every five seconds. Without it a connection is pinged until its first sample
    // is accepted.
    occasionalPing = doPing;
}

void RakPeer::SetUserUpdateThread(void (*callback)(RakPeerInterface*, void*), void* data)
{
    // Function and data change together, so that the update thread cannot pick up a mixture of old
    // and new.
    std::lock_guard<std::mutex> lock(userUpdateMutex);
    userUpdateCallback = callback;
    userUpdateData = data;
}

void RakPeer::AttachPlugin(PluginInterface2* plugin)
{
    // Attaching the same plug-in twice is ignored; a second entry would run its callbacks twice
    // for each event.
    if (plugin == nullptr || messageHandlerList.GetIndexOf(plugin) != (unsigned)-1)
        return;
    // The plug-in learns its peer and is told of the attachment before it enters the list, so no
    // event can reach it earlier.
    plugin->SetRakPeerInterface(this);
    plugin->OnAttach();
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    messageHandlerList.Insert(plugin, kFile, __LINE__);
}

void RakPeer::DetachPlugin(PluginInterface2* plugin)
{
    if (plugin == nullptr)
        return;
    {
        // Taking the lock waits for the update cycle to end. After the removal no later cycle
        // calls the plug-in, and only then is it told of the detachment.
        std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
        const unsigned index = messageHandlerList.GetIndexOf(plugin);
        if (index == (unsigned)-1)
            return;
        // The last plug-in takes the freed place.
        messageHandlerList[index] = messageHandlerList[messageHandlerList.Size() - 1];
        messageHandlerList.RemoveFromEnd();
    }
    plugin->OnDetach();
    plugin->SetRakPeerInterface(nullptr);
}

// ---- settings, statistics and compression ----

RakNetStatistics RakPeer::staticStatistics = {};

void RakPeer::AllowConnectionResponseIPMigration(bool allow)
{
    allowConnectionResponseIPMigration = allow;
}

void RakPeer::SetSplitMessageProgressInterval(int interval)
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    // Kept for slots assigned later and also applied to the existing ones.
    splitMessageProgressInterval = interval;
    for (unsigned i = 0; remoteSystemList != nullptr && i < maximumNumberOfPeers; ++i)
        remoteSystemList[i].reliabilityLayer.SetSplitMessageProgressInterval(interval);
}

int RakPeer::GetSplitMessageProgressInterval() const
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    return splitMessageProgressInterval;
}

void RakPeer::SetUnreliableTimeout(TimeMS timeoutMS)
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    // Reset layers lose it, so AssignSystemAddressToRemoteSystemList reads this stored value for
    // each new connection.
    unreliableTimeout = timeoutMS;
    for (unsigned i = 0; remoteSystemList != nullptr && i < maximumNumberOfPeers; ++i)
        remoteSystemList[i].reliabilityLayer.SetUnreliableTimeout(timeoutMS);
}

void RakPeer::SetPerConnectionOutgoingBandwidthLimit(unsigned maxBitsPerSecond)
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    // Not passed to the slots here: each cycle hands the current value to the layers' Update, so
    // it takes effect with the next cycle.
    perConnectionOutgoingBandwidthLimit = maxBitsPerSecond;
}

void RakPeer::ApplyNetworkSimulator(float, unsigned short, unsigned short)
{
}

bool RakPeer::IsNetworkSimulatorActive()
{
    return false;
}

void RakPeer::SetRouterInterface(RouterInterface* routerInterface)
{
    router = routerInterface;
}

void RakPeer::RemoveRouterInterface(RouterInterface* routerInterface)
{
    // A router that has already been replaced does not remove its successor.
    if (router == routerInterface)
        router = nullptr;
}

unsigned int RakPeer::GetNumberOfAddresses()
{
    // A stopped peer refreshes the list as GetLocalIP does: a peer never started has none yet.
    if (!IsActive())
        GetLocalIP(0);
    // The texts fill the list from the front, and the first empty one ends the count.
    unsigned n = 0;
    while (n < (unsigned)MAXIMUM_NUMBER_OF_INTERNAL_IDS && localIPText[n][0] != 0)
        ++n;
    return n;
}

bool RakPeer::IsLocalIP(const char* ip)
{
    if (ip == nullptr || ip[0] == 0)
        return false;
    if (strcmp(ip, "127.0.0.1") == 0)
        return true;
    // Also refreshes the list when the peer is stopped, so the loop compares current addresses.
    const unsigned n = GetNumberOfAddresses();
    for (unsigned i = 0; i < n; ++i)
        if (const char* local = GetLocalIP(i); local != nullptr && strcmp(ip, local) == 0)
            return true;
    return false;
}

// Moves each layer's figures into the slot, where user threads can read them under the lock. The
// caller holds remoteSystemMutex.
void RakPeer::CopySlotStatistics()
{
    for (unsigned i = 0; remoteSystemList != nullptr && i < maximumNumberOfPeers; ++i)
        if (remoteSystemList[i].inUse)
            remoteSystemList[i].reliabilityLayer.GetStatistics(&remoteSystemList[i].statistics);
}

// Asks the update thread to copy fresh figures into the slots and waits for it. False means that
// no update thread ran or that it did not answer in time.
bool RakPeer::RefreshStatistics()
{
    // The id is 0 while no update thread runs, so the comparison is made only with a real thread.
    const pthread_t updater = updateThreadId.load();
    if (updater != 0 && pthread_equal(updater, pthread_self()))
    {
        // The user's update callback asks on the update thread itself: no request to wait for.
        std::lock_guard<std::recursive_mutex> slots(remoteSystemMutex);
        CopySlotStatistics();
        return true;
    }
    std::unique_lock<std::mutex> lock(statisticsMutex);
    if (!updateThreadRunning)
        return false;
    // Requests are numbered and an answer covers all numbers up to the one it read. If two callers
    // get 5 and 6, a single answer of 6 releases both.
    const uint64_t wanted = ++statisticsRequests;
    wakeEvent.SetEvent();
    // The update thread answers within a cycle; a stopping peer answers never.
    return statisticsAnswered.wait_for(lock, std::chrono::seconds(2),
                                       [&] { return statisticsAnswers >= wanted || !updateThreadRunning; }) &&
           statisticsAnswers >= wanted;
}

void RakPeer::AnswerStatisticsRequest()
{
    uint64_t requested;
    {
        // The number is read before the copy and that same number is published after it. A request
        // arriving during the copy gets a higher number and is answered by the next cycle, never
        // with older figures.
        std::lock_guard<std::mutex> lock(statisticsMutex);
        requested = statisticsRequests;
        if (requested == statisticsAnswers)
            return;
    }
    CopySlotStatistics();
    std::lock_guard<std::mutex> lock(statisticsMutex);
    statisticsAnswers = requested;
    statisticsAnswered.notify_all();
}

// Fills the caller's record, or one static record shared by all peers when rns is null, which the
// next such call overwrites. An unassigned address asks for the sum over the slots in use and gets
// a record even when there is nothing to sum.
RakNetStatistics* RakPeer::GetStatistics(const SystemAddress systemAddress, RakNetStatistics* rns)
{
    if (rns == nullptr)
        rns = &staticStatistics;
    // The refresh must come before the slot lock. The update thread needs that lock to finish its
    // cycle, so waiting while holding it would run into the time limit.
    if (!IsActive() || !RefreshStatistics())
        return systemAddress == UNASSIGNED_SYSTEM_ADDRESS ? rns : nullptr;
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    if (remoteSystemList == nullptr)
        return systemAddress == UNASSIGNED_SYSTEM_ADDRESS ? rns : nullptr;
    if (systemAddress == UNASSIGNED_SYSTEM_ADDRESS)
    {
        // The first slot is copied and the others are added, so fields that are not summed, such
        // as the start time, are the first slot's.
        bool first = true;
        for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
        {
            if (!remoteSystemList[i].inUse)
                continue;
            if (first)
                *rns = remoteSystemList[i].statistics;
            else
                *rns += remoteSystemList[i].statistics;
            first = false;
        }
        return rns;
    }
    const RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(systemAddress, false, false);
    if (r == nullptr)
        return nullptr;
    *rns = r->statistics;
    return rns;
}

bool RakPeer::GetStatistics(const int index, RakNetStatistics* rns)
{
    // The index is tested early to avoid a pointless wait, and again below under the lock, because
    // the peer can shut down in between.
    if (rns == nullptr || index < 0 || index >= (int)maximumNumberOfPeers || !IsActive() || !RefreshStatistics())
        return false;
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    if (remoteSystemList == nullptr || index >= (int)maximumNumberOfPeers || !remoteSystemList[index].inUse)
        return false;
    *rns = remoteSystemList[index].statistics;
    return true;
}

void RakPeer::SetCompileFrequencyTable(bool doCompile)
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    compileFrequencyTable = doCompile;
}

bool RakPeer::GetOutgoingFrequencyTable(unsigned int outputFrequencyTable[256])
{
    // Readable only while the peer is stopped, as the update thread counts into the table without
    // a lock of its own.
    if (IsActive() || !compileFrequencyTable || outputFrequencyTable == nullptr)
        return false;
    // The output must hold 256 counters, one for each byte value.
    memcpy(outputFrequencyTable, outgoingFrequencyTable, sizeof(outgoingFrequencyTable));
    return true;
}

// Builds the Huffman tree for one direction. The update thread uses the trees without a lock, so
// they change only while the peer is stopped. Both ends must be set up alike: the sender's output
// table has to equal the receiver's input table.
bool RakPeer::GenerateCompressionLayer(unsigned int inputFrequencyTable[256], bool inputLayer)
{
    if (IsActive() || inputFrequencyTable == nullptr)
        return false;
    // Frees the tree that this one replaces.
    DeleteCompressionLayer(inputLayer);
    HuffmanEncodingTree* tree = OP_NEW<HuffmanEncodingTree>(kFile, __LINE__);
    tree->GenerateFromFrequencyTable(inputFrequencyTable);
    (inputLayer ? inputTree : outputTree) = tree;
    return true;
}

bool RakPeer::DeleteCompressionLayer(bool inputLayer)
{
    if (IsActive())
        return false;
    // A reference to the member itself, so that the reset below clears the peer's pointer and the
    // destructor does not free the tree again.
    HuffmanEncodingTree*& tree = inputLayer ? inputTree : outputTree;
    OP_DELETE(tree, kFile, __LINE__);
    tree = nullptr;
    return true;
}

float RakPeer::GetCompressionRatio() const
{
    // The divisor is read once, so that the value tested is the value used. 1000 raw bytes sent as
    // 600 give 0.6.
    const uint32_t raw = rawBytesSent;
    return raw > 0 ? (float)compressedBytesSent / (float)raw : 0.0f;
}

float RakPeer::GetDecompressionRatio() const
{
    // The inverse sense of the sending ratio: 600 bytes received that expand to 1000 give about
    // 1.67.
    const uint32_t compressed = compressedBytesReceived;
    return compressed > 0 ? (float)rawBytesReceived / (float)compressed : 0.0f;
}

// Replaces *data with a decoded buffer and frees the old one. On false *data and *bits are
// unchanged and still the caller's to free.
bool RakPeer::DecompressMessage(unsigned char** data, BitSize_t* bits)
{
    // Rounds up, so that a message ending inside a byte counts that byte.
    const unsigned bytes = (unsigned)((*bits + 7) / 8);
    compressedBytesReceived += bytes;
    BitStream in(*data, bytes, false);
    // Counted first: every code is at least one bit, so a message decodes to at most 8 × its bytes.
    const unsigned decoded = inputTree->DecodeArray(&in, *bits, 0, nullptr);
    rawBytesReceived += decoded;
    if (decoded == 0)
        return false;
    // The first pass only counted, so this allocation has the exact size of the decoded message.
    unsigned char* out = (unsigned char*)rakMalloc_Ex(decoded, kFile, __LINE__);
    if (out == nullptr)
        return false;
    // The counting pass has used up the first stream, so decoding starts on a new one over the
    // same bytes.
    BitStream again(*data, bytes, false);
    inputTree->DecodeArray(&again, *bits, decoded, out);
    rakFree_Ex(*data, kFile, __LINE__);
    *data = out;
    *bits = (BitSize_t)decoded * 8;
    return true;
}

// ---- remote procedure calls ----

namespace
{
// Names travel with at most 255 characters: the compressor keeps one for the terminator.
const int kMaxRPCNameLength = 256;
// The relay's message id that names the final receiver after it (the other, 133, names none).
const unsigned char kRelayToTargetId = 134;
// Parameters up to this many bytes are unpacked on the stack, which spares a heap allocation for
// small calls.
const unsigned int kStackRPCParameters = 512;
} // namespace

void RakPeer::RegisterAsRemoteProcedureCall(const char* uniqueID, void (*functionPointer)(RPCParameters*))
{
    if (uniqueID == nullptr || uniqueID[0] == 0 || functionPointer == nullptr)
        return;
    // Calls look functions up on the thread that runs Receive while others may register, so the
    // map is touched only under this lock.
    localRPCMapMutex.Lock();
    localRPCMap.AddIdentifierWithFunction(uniqueID, (void*)functionPointer, false);
    localRPCMapMutex.Unlock();
}

void RakPeer::RegisterClassMemberRPC(const char* uniqueID, const RPCMemberFunction& function)
{
    if (uniqueID == nullptr || uniqueID[0] == 0 || function.invoke == nullptr)
        return;
    localRPCMapMutex.Lock();
    localRPCMap.AddIdentifierWithMemberFunction(uniqueID, function);
    localRPCMapMutex.Unlock();
}

void RakPeer::UnregisterAsRemoteProcedureCall(const char* uniqueID)
{
    if (uniqueID == nullptr || uniqueID[0] == 0)
        return;
    localRPCMapMutex.Lock();
    localRPCMap.RemoveNode(uniqueID);
    localRPCMapMutex.Unlock();
}

void RakPeer::SetNetworkIDManager(NetworkIDManager* manager)
{
    networkIDManager = manager;
    // New network IDs must carry this peer's GUID, so the manager is told it when it is set.
    if (manager != nullptr)
        manager->SetGuid(ownGUID);
}

NetworkIDManager* RakPeer::GetNetworkIDManager() const
{
    return networkIDManager;
}

// Writes one call in the order HandleRPCPacket reads it: optional time stamp, identifier, name or
// index, reply flag, bit count, optional network ID, parameters. A change here must be made there
// and in GetRPCString too.
void RakPeer::WriteRPCRecord(BitStream* out, const char* uniqueID, unsigned char remoteIndex,
                             const char* data, BitSize_t bitLength, const Time* includedTimestamp,
                             const NetworkID& networkID, bool wantReply, unsigned char proxyType,
                             const SystemAddress& proxyTarget) const
{
    // A relayed call begins with the relay's own identifier, and for one of the two kinds the
    // final receiver follows it.
    if (proxyTarget != UNASSIGNED_SYSTEM_ADDRESS)
    {
        out->Write(proxyType);
        if (proxyType == kRelayToTargetId)
            out->Write(proxyTarget);
    }
    // The stamp goes in front of the call's identifier, where the receiving peer finds it and
    // converts it to its own clock before the call is run.
    if (includedTimestamp != nullptr)
    {
        out->Write((unsigned char)ID_TIMESTAMP);
        out->Write((unsigned long long)*includedTimestamp);
    }
    out->Write((unsigned char)ID_RPC);
    // Once the remote has announced its index for the name, the index is sent instead of the text.
    // The leading bit tells the receiver which form follows.
    if (remoteIndex != RPCMap::UNDEFINED_RPC_INDEX)
    {
        out->Write(false);
        out->WriteCompressed(remoteIndex);
    }
    else
    {
        out->Write(true);
        StringCompressor::Instance()->EncodeString(uniqueID, kMaxRPCNameLength, out, 0);
    }
    out->Write(wantReply);
    // The count is in bits, so parameters that end inside a byte keep their exact length.
    out->WriteCompressed((unsigned int)bitLength);
    const bool hasNetworkID = networkID != UNASSIGNED_NETWORK_ID;
    out->Write(hasNetworkID);
    if (hasNetworkID)
        out->Write(networkID);
    if (bitLength > 0)
        out->WriteBits((const unsigned char*)data, bitLength, false);
    else
        out->WriteCompressed((unsigned int)0);
}

bool RakPeer::RPC(const char* uniqueID, const char* data, BitSize_t bitLength, PacketPriority priority,
                  PacketReliability reliability, char orderingChannel, const AddressOrGUID target,
                  bool broadcast, Time* includedTimestamp, NetworkID networkID, BitStream* replyFromTarget)
{
    return RPC(uniqueID, data, bitLength, priority, reliability, orderingChannel, target, broadcast,
               includedTimestamp, networkID, replyFromTarget, 0, UNASSIGNED_SYSTEM_ADDRESS);
}

bool RakPeer::RPC(const char* uniqueID, const BitStream* bitStream, PacketPriority priority,
                  PacketReliability reliability, char orderingChannel, const AddressOrGUID target,
                  bool broadcast, Time* includedTimestamp, NetworkID networkID, BitStream* replyFromTarget)
{
    return RPC(uniqueID, bitStream, priority, reliability, orderingChannel, target, broadcast,
               includedTimestamp, networkID, replyFromTarget, 0, UNASSIGNED_SYSTEM_ADDRESS);
}

bool RakPeer::RPC(const char* uniqueID, const BitStream* bitStream, PacketPriority priority,
                  PacketReliability reliability, char orderingChannel, const AddressOrGUID target,
                  bool broadcast, Time* includedTimestamp, NetworkID networkID, BitStream* replyFromTarget,
                  unsigned char proxyType, SystemAddress proxyTarget)
{
    // A null stream becomes a call without parameters.
    const char* data = bitStream != nullptr ? (const char*)bitStream->GetData() : nullptr;
    const BitSize_t bits = bitStream != nullptr ? bitStream->GetNumberOfBitsUsed() : 0;
    return RPC(uniqueID, data, bits, priority, reliability, orderingChannel, target, broadcast,
               includedTimestamp, networkID, replyFromTarget, proxyType, proxyTarget);
}

// All overloads end here. It picks the targets, writes a record for each, sends them, and if a
// reply stream is given blocks until the reply arrives or a time limit passes. The result tells
// that the call was sent, not that the procedure ran.
bool RakPeer::RPC(const char* uniqueID, const char* data, BitSize_t bitLength, PacketPriority priority,
                  PacketReliability reliability, char orderingChannel, const AddressOrGUID target,
                  bool broadcast, Time* includedTimestamp, NetworkID networkID, BitStream* replyFromTarget,
                  unsigned char proxyType, SystemAddress proxyTarget)
{
    if (uniqueID == nullptr || strlen(uniqueID) > (size_t)kMaxRPCNameLength)
        return false;
    // The peer has one set of reply fields, so one call at a time can wait.
    if (replyFromTarget != nullptr && awaitingRPCReply)
        return false;
    if (data == nullptr)
        bitLength = 0;
    // For a broadcast this is the one system left out, and it may be unassigned.
    const SystemAddress address = target.systemAddress != UNASSIGNED_SYSTEM_ADDRESS
                                      ? target.systemAddress
                                      : GetSystemAddressFromGuid(target.rakNetGuid);
    // Each target's address and the index it announced for the name, read under the slots' lock
    // (the update thread writes the remote maps); the records are written and sent outside it.
    struct Target
    {
        SystemAddress address;
        unsigned char index;
    };
    // Collected first and used after the lock is released, so that encoding and queueing do not
    // hold up the update thread.
    DataStructures::List<Target> targets;
    Target single = {UNASSIGNED_SYSTEM_ADDRESS, RPCMap::UNDEFINED_RPC_INDEX};
    {
        std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
        if (remoteSystemList == nullptr)
            return false;
        if (!broadcast)
        {
            const int only = GetIndexFromSystemAddress(address, false);
            if (only < 0 || !remoteSystemList[only].inUse)
                return false;
            RemoteSystemStruct& r = remoteSystemList[only];
            // A connection on its way out takes no more messages, so the call is refused instead
            // of being dropped later.
            if (r.connectMode >= RemoteSystemStruct::MODE_DISCONNECT_SOON &&
                r.connectMode <= RemoteSystemStruct::MODE_DISCONNECT_WHEN_ACKED)
                return false;
            single = {r.address, r.remoteRPCMap.GetIndexFromFunctionName(uniqueID)};
        }
        else
            for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
            {
                RemoteSystemStruct& r = remoteSystemList[i];
                if (r.inUse && r.address != address)
                    targets.Insert({r.address, r.remoteRPCMap.GetIndexFromFunctionName(uniqueID)}, kFile,
                                   __LINE__);
            }
    }
    if (broadcast && targets.Size() == 0)
        return false;
    const unsigned count = broadcast ? targets.Size() : 1;
    for (unsigned i = 0; i < count; ++i)
    {
        const Target& t = broadcast ? targets[i] : single;
        BitStream out;
        // Written anew for each target, since remotes may have given the same name different
        // indices or none yet.
        WriteRPCRecord(&out, uniqueID, t.index, data, bitLength, includedTimestamp, networkID,
                       replyFromTarget != nullptr, proxyType, proxyTarget);
        Send(&out, priority, reliability, orderingChannel, AddressOrGUID(t.address), false, 0);
    }
    if (replyFromTarget == nullptr)
        return true;

    // The flag is raised last, because HandleRPCReplyPacket reads the other fields as soon as it
    // sees it. A reply that came in earlier is still in the packet queue and is found by the loop.
    replyStream = replyFromTarget;
    replySender = address;
    replyBroadcast = broadcast;
    awaitingRPCReply = true;
    Time stopWaitingAt = GetTime() + 30000;
    if (reliability == UNRELIABLE)
    {
        // An unreliable call may never arrive, so its wait is short: three average round trips,
        // for example 150 ms at a ping of 50, or 1500 ms without a single address.
        const int average =
            address == UNASSIGNED_SYSTEM_ADDRESS ? -1 : GetAveragePing(AddressOrGUID(address));
        stopWaitingAt =
            GetTime() + (address == UNASSIGNED_SYSTEM_ADDRESS ? 1500 : 3 * (Time)(average < 0 ? 0 : average));
    }
    // Every wait ends at its limit, so that a call whose reply never comes cannot hold this thread.
    while (awaitingRPCReply && GetTime() < stopWaitingAt)
    {
        RakSleep(30);
        // Ends the wait once the systems that could answer are no longer connected.
        if (!ValidSendTarget(address, broadcast))
        {
            awaitingRPCReply = false;
            return false;
        }
        // Only the replies are taken; the other packets keep their place and their time stamps.
        receivedPacketsMutex.Lock();
        // The index moves on only when nothing was removed, because removal brings the next packet
        // to the same place.
        for (unsigned i = 0; i < receivedPackets.Size();)
        {
            Packet* p = receivedPackets[i];
            if (p->length > 0 && p->data[0] == ID_RPC_REPLY)
            {
                receivedPackets.RemoveAtIndex(i);
                HandleRPCReplyPacket((const char*)p->data, (int)p->length, p->senderAddress);
                DeallocatePacket(p);
            }
            else
                ++i;
        }
        receivedPacketsMutex.Unlock();
    }
    // Also reached when the limit passes without a reply; the result is still true and the reply
    // stream has nothing added.
    awaitingRPCReply = false;
    return true;
}

bool RakPeer::ValidSendTarget(const SystemAddress& sa, bool broadcast) const
{
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    for (unsigned i = 0; remoteSystemList != nullptr && i < maximumNumberOfPeers; ++i)
    {
        const RemoteSystemStruct& r = remoteSystemList[i];
        // One comparison serves both cases: a direct send needs a slot whose address equals sa, a
        // broadcast needs one whose address differs.
        if (r.inUse && r.connectMode == RemoteSystemStruct::MODE_CONNECTED && (r.address == sa) != broadcast)
            return true;
    }
    return false;
}

void RakPeer::HandleRPCReplyPacket(const char* data, int length, SystemAddress sender)
{
    // A reply that comes after the wait has ended finds the flag down and is ignored.
    if (!awaitingRPCReply || data == nullptr || length <= 0)
        return;
    // For a direct call the sender must be the target. For a broadcast it must be anyone but the
    // excluded system, and the first such reply ends the wait.
    if ((sender == replySender) == replyBroadcast)
        return;
    // The first byte is the identifier. A reply of one byte carries no data, but it still ends the
    // wait.
    if (replyStream != nullptr && length > 1)
        replyStream->Write(data + 1, (unsigned)length - 1);
    awaitingRPCReply = false;
}

// Decodes one call and runs it on the calling thread. Null means that the record was well formed,
// otherwise the text names the first thing wrong with it. Nothing runs before the whole header has
// been read and checked.
const char* RakPeer::HandleRPCPacket(const char* data, int length, SystemAddress sender)
{
    if (data == nullptr || length <= 0)
        return "Internal RPC error. Bitstream not long enough, could not see if RPC name was encoded.";
    BitStream in((unsigned char*)data, (unsigned)length, false);
    unsigned char id = 0;
    Time timestamp = 0;
    in.Read(id);
    if (id == ID_TIMESTAMP)
    {
        unsigned long long stamp = 0;
        if (!in.Read(stamp) || !in.Read(id))
            return "Internal RPC error. Bitstream not long enough, could not see if RPC name was encoded.";
        // The value is on this machine's clock by now if the packet came through ReceiveIgnoreRPC,
        // which converts stamps in place.
        timestamp = stamp;
    }
    bool nameIsEncoded = false;
    if (!in.Read(nameIsEncoded))
        return "Internal RPC error. Bitstream not long enough, could not see if RPC name was encoded.";
    char uniqueIdentifier[kMaxRPCNameLength];
    unsigned char index = RPCMap::UNDEFINED_RPC_INDEX;
    if (nameIsEncoded)
    {
        if (!StringCompressor::Instance()->DecodeString(uniqueIdentifier, kMaxRPCNameLength, &in, 0))
            return "Internal RPC error. Could not decode unique RPC name identifier.";
        // The lock is taken around the lookup alone, as decoding does not touch the map.
        localRPCMapMutex.Lock();
        index = localRPCMap.GetIndexFromFunctionName(uniqueIdentifier);
        localRPCMapMutex.Unlock();
    }
    else if (!in.ReadCompressed(index))
        return "Internal RPC error. Could not read RPC index value from bitstream.";
    bool blockingCommand = false;
    if (!in.Read(blockingCommand))
        return "Internal RPC error. Bitstream not long enough, could not check blocking command status.";
    unsigned int bitCount = 0;
    if (!in.ReadCompressed(bitCount))
        return "Internal RPC error. Could not get RPC parameter length.";
    bool hasNetworkID = false;
    if (!in.Read(hasNetworkID))
        return "Internal RPC error. Bitstream not long enough, could not see if network ID was encoded.";
    NetworkID networkID;
    if (hasNetworkID && !in.Read(networkID))
        return "Internal RPC error. Could not read encoded network ID.";
    // An unknown name gives this value too, so a single check covers both ways of naming the
    // procedure.
    if (index == RPCMap::UNDEFINED_RPC_INDEX)
        return "Internal RPC error. Invalid RPC index, function not registered.";

    // The node is copied out: the procedure may unregister itself or others while it runs.
    localRPCMapMutex.Lock();
    RPCNode* node = localRPCMap.GetNodeFromIndex(index);
    RPCNode call = {};
    if (node != nullptr)
    {
        call = *node;
        // A registered name longer than a call can carry is cut here as on the wire.
        const size_t length = strnlen(node->rpcName, sizeof(uniqueIdentifier) - 1);
        memcpy(uniqueIdentifier, node->rpcName, length);
        uniqueIdentifier[length] = 0;
    }
    localRPCMapMutex.Unlock();
    // Only the pointer's nullness is used after the lock is released; the node itself may already
    // be gone.
    if (node == nullptr)
        return "Internal RPC error. Unable to retreive RPC node from map.";
    // A member function needs an object to run on and a static function has no use for one, so the
    // flag and the registration must agree.
    if (call.isMember && !hasNetworkID)
        return "Internal RPC error. Using pointer to class member without network ID.";
    if (!call.isMember && hasNetworkID)
        return "Internal RPC error. Network ID used for static RPC function, function incorrectly called.";

    // The caller had to spell out the name, so it is told the index. Its update cycle stores the
    // pair in its map for this peer, and its later calls send the index.
    if (nameIsEncoded)
    {
        std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
        if (GetRemoteSystemFromSystemAddress(sender, false, true) != nullptr)
        {
            BitStream mapping;
            mapping.Write((unsigned char)ID_RPC_MAPPING);
            StringCompressor::Instance()->EncodeString(uniqueIdentifier, kMaxRPCNameLength, &mapping, 0);
            mapping.WriteCompressed(index);
            // Sent unreliably because a loss costs little: the next call by name triggers the
            // announcement again.
            SendBuffered((const char*)mapping.GetData(), mapping.GetNumberOfBitsUsed(), HIGH_PRIORITY,
                         UNRELIABLE, 0, AddressOrGUID(sender), false, RemoteSystemStruct::MODE_IDLE, 0);
        }
    }

    BitStream reply;
    RPCParameters parameters;
    parameters.data = nullptr;
    parameters.bitCount = bitCount;
    parameters.sender = sender;
    parameters.peer = this;
    parameters.timestamp = timestamp;
    parameters.name = uniqueIdentifier;
    parameters.replyStream = &reply;
    unsigned char stackBuffer[kStackRPCParameters];
    unsigned char* heapBuffer = nullptr;
    if (bitCount > 0)
    {
        // The count is the sender's: it is held against what the message still has.
        if (bitCount > in.GetNumberOfUnreadBits())
            return "Internal RPC error. Not enough data to read.";
        // Sized from the bits left in the message, which are at least bitCount. 4097 bits round up
        // to 513 bytes and go to the heap, while 4096 still fit on the stack.
        const unsigned int bytes = (in.GetNumberOfUnreadBits() + 7) / 8;
        unsigned char* buffer = stackBuffer;
        if (bytes > kStackRPCParameters)
        {
            heapBuffer = (unsigned char*)rakMalloc_Ex(bytes, kFile, __LINE__);
            if (heapBuffer == nullptr)
            {
                notifyOutOfMemory(kFile, __LINE__);
                return "Internal RPC error. Not enough data to read.";
            }
            buffer = heapBuffer;
        }
        if (!in.ReadBits(buffer, bitCount, false))
        {
            rakFree_Ex(heapBuffer, kFile, __LINE__);
            return "Internal RPC error. Not enough data to read.";
        }
        // Both buffers end with this call, so a procedure must copy any parameters it wants to
        // keep.
        parameters.data = buffer;
    }

    // Static functions are stored as void pointers and cast back here. For a member function whose
    // object does not exist nothing is invoked, yet a caller that asked for a reply still gets
    // one.
    if (!call.isMember)
        ((void (*)(RPCParameters*))call.rpcFunction)(&parameters);
    else if (networkIDManager != nullptr && networkIDManager->GET_OBJECT_FROM_ID(networkID) != nullptr)
        call.memberFunction.invoke(networkIDManager->GET_BASE_OBJECT_FROM_ID(networkID), call.memberFunction,
                                   &parameters);
    if (heapBuffer != nullptr)
        rakFree_Ex(heapBuffer, kFile, __LINE__);

    // Sent even when the procedure wrote nothing, since the caller is blocked until a reply comes.
    if (blockingCommand)
    {
        BitStream out;
        out.Write((unsigned char)ID_RPC_REPLY);
        // Aligned to whole bytes, so that the receiver can treat everything after the first byte
        // as the reply.
        if (reply.GetNumberOfBytesUsed() > 0)
            out.WriteAlignedBytes(reply.GetData(), reply.GetNumberOfBytesUsed());
        Send(&out, HIGH_PRIORITY, RELIABLE, 0, AddressOrGUID(sender), false, 0);
    }
    return nullptr;
}

// Names the procedure in a raw call message for display, without running it. The text stays valid
// until the next call on the same thread.
const char* RakPeer::GetRPCString(const char* data, const BitSize_t bits, const SystemAddress sender)
{
    // One buffer a thread: loggers of several peers ask from their own update threads.
    static thread_local char uniqueIdentifier[kMaxRPCNameLength];
    strcpy(uniqueIdentifier, "[UNKNOWN]");
    if (data == nullptr || bits == 0)
        return uniqueIdentifier;
    BitStream in((unsigned char*)data, (bits + 7) / 8, false);
    unsigned char id = 0;
    in.Read(id);
    if (id == ID_TIMESTAMP)
    {
        // Skips the eight bytes of the stamp to reach the real identifier.
        in.IgnoreBits(64);
        in.Read(id);
    }
    bool nameIsEncoded = false;
    if (!in.Read(nameIsEncoded))
        return uniqueIdentifier;
    if (nameIsEncoded)
    {
        if (!StringCompressor::Instance()->DecodeString(uniqueIdentifier, kMaxRPCNameLength, &in, 0))
            strcpy(uniqueIdentifier, "[UNKNOWN]");
        return uniqueIdentifier;
    }
    unsigned char index = 0;
    if (!in.ReadCompressed(index))
        return uniqueIdentifier;
    const RPCNode* node = nullptr;
    // An index has meaning only in the map that assigned it: without a sender it is looked up in
    // this peer's own map, otherwise in the one kept for that remote.
    if (sender == UNASSIGNED_SYSTEM_ADDRESS)
    {
        localRPCMapMutex.Lock();
        node = localRPCMap.GetNodeFromIndex(index);
        if (node != nullptr)
            strncpy(uniqueIdentifier, node->rpcName, kMaxRPCNameLength - 1);
        localRPCMapMutex.Unlock();
    }
    else
    {
        // The name is copied out under the lock, because the slot and its map can be cleared once
        // the lock is released.
        std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
        RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(sender, false, true);
        node = r != nullptr ? r->remoteRPCMap.GetNodeFromIndex(index) : nullptr;
        if (node != nullptr)
            strncpy(uniqueIdentifier, node->rpcName, kMaxRPCNameLength - 1);
    }
    // strncpy writes no terminator when the name fills the space, so the last place is set by
    // hand.
    uniqueIdentifier[kMaxRPCNameLength - 1] = 0;
    return uniqueIdentifier;
}

// ---- bans and security exceptions ----

namespace
{
// Ban texts hold at most 15 characters; a longer text names no IPv4 address.
bool IsBanText(const char* IP)
{
    // Also keeps the strcpy into the ban entry within its 16 characters.
    return IP != nullptr && IP[0] != 0 && strlen(IP) <= 15;
}
} // namespace

void RakPeer::AddToBanList(const char* IP, unsigned long long milliseconds)
{
    if (!IsBanText(IP))
        return;
    // Stored as a point in time; 0 is kept for a ban that never runs out.
    const Time timeout = milliseconds == 0 ? 0 : GetTime() + milliseconds;
    banListMutex.Lock();
    for (unsigned i = 0; i < banList.Size(); ++i)
        if (strcmp(IP, banList[i]->IP) == 0)
        {
            banList[i]->timeout = timeout;
            banListMutex.Unlock();
            return;
        }
    BanStruct* b = OP_NEW<BanStruct>(kFile, __LINE__);
    if (b != nullptr)
    {
        strcpy(b->IP, IP);
        b->timeout = timeout;
        banList.Insert(b, kFile, __LINE__);
    }
    banListMutex.Unlock();
}

void RakPeer::RemoveFromBanList(const char* IP)
{
    if (!IsBanText(IP))
        return;
    banListMutex.Lock();
    // Entries are unique by text, so the search ends at the first match. A wildcard entry is
    // removed by its own text, not by an address it covers.
    for (unsigned i = 0; i < banList.Size(); ++i)
        if (strcmp(IP, banList[i]->IP) == 0)
        {
            OP_DELETE(banList[i], kFile, __LINE__);
            banList.RemoveAtIndexFast(i);
            break;
        }
    banListMutex.Unlock();
}

void RakPeer::ClearBanList()
{
    banListMutex.Lock();
    for (unsigned i = 0; i < banList.Size(); ++i)
        OP_DELETE(banList[i], kFile, __LINE__);
    banList.Clear(false, kFile, __LINE__);
    banListMutex.Unlock();
}

// Tests an address against the list and throws out expired entries on the way, so the list needs
// no separate cleaning.
bool RakPeer::IsBanned(const char* IP)
{
    if (!IsBanText(IP))
        return false;
    const Time now = GetTime();
    bool banned = false;
    banListMutex.Lock();
    for (unsigned i = 0; i < banList.Size() && !banned;)
    {
        BanStruct* b = banList[i];
        // An entry with timeout 0 never expires.
        if (b->timeout != 0 && b->timeout < now)
        {
            // The last entry takes its place and is looked at next.
            OP_DELETE(b, kFile, __LINE__);
            banList.RemoveAtIndexFast(i);
            continue;
        }
        // A '*' matches the rest of a text that still has a character there.
        int c = 0;
        while (b->IP[c] != 0 && b->IP[c] == IP[c])
            ++c;
        banned = (b->IP[c] == 0 && IP[c] == 0) || (b->IP[c] == '*' && IP[c] != 0);
        ++i;
    }
    banListMutex.Unlock();
    return banned;
}

void RakPeer::AddToSecurityExceptionList(const char* ip)
{
    if (ip == nullptr)
        return;
    securityExceptionMutex.Lock();
    // NonVariadic takes the text as it is, so a percent sign in it is not read as a format.
    securityExceptionList.Insert(RakString::NonVariadic(ip), kFile, __LINE__);
    securityExceptionMutex.Unlock();
}

// Null empties the list. Otherwise each entry that accepts the address goes, which can be more
// than one.
void RakPeer::RemoveFromSecurityExceptionList(const char* ip)
{
    securityExceptionMutex.Lock();
    if (ip == nullptr)
        securityExceptionList.Clear(false, kFile, __LINE__);
    else
        for (unsigned i = 0; i < securityExceptionList.Size();)
        {
            if (securityExceptionList[i].IPAddressMatch(ip))
                securityExceptionList.RemoveAtIndexFast(i);
            else
                ++i;
        }
    securityExceptionMutex.Unlock();
}

// Addresses accepted here connect without the key exchange even when security is on.
bool RakPeer::IsInSecurityExceptionList(const char* ip)
{
    if (ip == nullptr)
        return false;
    bool found = false;
    securityExceptionMutex.Lock();
    for (unsigned i = 0; i < securityExceptionList.Size() && !found; ++i)
        found = securityExceptionList[i].IPAddressMatch(ip);
    securityExceptionMutex.Unlock();
    return found;
}

// ---- sending ----

uint32_t RakPeer::GetNextSendReceipt()
{
    // Reads the number that the next send will get, without using it up.
    nextSendReceiptMutex.Lock();
    const uint32_t r = nextSendReceipt;
    nextSendReceiptMutex.Unlock();
    return r;
}

uint32_t RakPeer::IncrementNextSendReceipt()
{
    nextSendReceiptMutex.Lock();
    const uint32_t r = nextSendReceipt;
    // 0 is left out when the counter wraps, because sends use it to mean that the caller gave no
    // receipt.
    nextSendReceipt = nextSendReceipt == 0xFFFFFFFFu ? 1 : nextSendReceipt + 1;
    nextSendReceiptMutex.Unlock();
    return r;
}

void RakPeer::ResetSendReceipt()
{
    nextSendReceiptMutex.Lock();
    nextSendReceipt = 1;
    nextSendReceiptMutex.Unlock();
}

SystemAddress RakPeer::GetLoopbackAddress() const
{
    return ownAddresses[0];
}

// Tells whether a target is this peer itself. An undefined target has to be ruled out by the
// caller, since unused entries among the own addresses equal it.
bool RakPeer::IsLoopbackAddress(const AddressOrGUID& target, bool matchPort) const
{
    if (target.rakNetGuid != UNASSIGNED_RAKNET_GUID)
        return target.rakNetGuid == ownGUID;
    const SystemAddress& sa = target.systemAddress;
    char ip[32];
    sa.ToString(false, ip, sizeof(ip));
    const bool isLocalhost = strcmp(ip, "127.0.0.1") == 0;
    if (!matchPort && isLocalhost)
        return true;
    for (int i = 0; i < MAXIMUM_NUMBER_OF_INTERNAL_IDS; ++i)
    {
        if (matchPort)
        {
            if (ownAddresses[i] == sa || (isLocalhost && ownAddresses[i] != UNASSIGNED_SYSTEM_ADDRESS &&
                                          sa.port == ownAddresses[i].port))
                return true;
        }
        else if (ownAddresses[i] != UNASSIGNED_SYSTEM_ADDRESS && ownAddresses[i].binaryAddress == sa.binaryAddress)
            return true;
    }
    // The external address is rewritten by the update thread during handshakes, so it is compared
    // under the lock.
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    return sa == ownExternalID;
}

// Returns the receipt number under which the message was accepted, or 0 when it was refused.
uint32_t RakPeer::Send(const char* data, const int length, PacketPriority priority, PacketReliability reliability,
                       char orderingChannel, const AddressOrGUID target, bool broadcast, uint32_t receipt)
{
    if (data == nullptr || length <= 0)
        return 0;
    return SendBits(data, (BitSize_t)length * 8, priority, reliability, orderingChannel, target, broadcast,
                    receipt);
}

uint32_t RakPeer::Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                       char orderingChannel, const AddressOrGUID target, bool broadcast, uint32_t receipt)
{
    // A stream without data is refused like a null one.
    if (bitStream == nullptr || bitStream->GetNumberOfBytesUsed() == 0)
        return 0;
    return SendBits((const char*)bitStream->GetData(), bitStream->GetNumberOfBitsUsed(), priority, reliability,
                    orderingChannel, target, broadcast, receipt);
}

// Decides between local delivery and the command queue. For a broadcast the target is the system
// to leave out, so it may be undefined.
uint32_t RakPeer::SendBits(const char* data, BitSize_t bits, PacketPriority priority, PacketReliability reliability,
                           char orderingChannel, const AddressOrGUID& target, bool broadcast, uint32_t receipt)
{
    if (maximumNumberOfPeers == 0 || !IsActive() || (target.IsUndefined() && !broadcast))
        return 0;
    if ((int)priority == -99999)
        priority = (PacketPriority)1000;
    // A receipt from the caller is used as given; otherwise the next number is taken.
    const uint32_t usedReceipt = receipt != 0 ? receipt : IncrementNextSendReceipt();
    if (!broadcast && IsLoopbackAddress(target, true))
    {
        // Messages to the peer itself skip the network and go straight to the receive queue, with
        // the bit count rounded up to whole bytes.
        SendLoopback(data, (int)((bits + 7) / 8));
        if (reliability >= UNRELIABLE_WITH_ACK_RECEIPT)
        {
            // Nothing will acknowledge a local message, so the acknowledgement is made here: the
            // identifier, then the four bytes of the receipt as they lie in memory.
            char buff[5];
            buff[0] = ID_SND_RECEIPT_ACKED;
            memcpy(buff + 1, &usedReceipt, 4);
            SendLoopback(buff, 5);
        }
        return usedReceipt;
    }
    SendBuffered(data, bits, priority, reliability, orderingChannel, target, broadcast, RemoteSystemStruct::MODE_IDLE,
                 usedReceipt);
    return usedReceipt;
}

// Joins several pieces into one message. Pieces with a length of zero or less are skipped.
uint32_t RakPeer::SendList(const char** data, const int* lengths, const int count, PacketPriority priority,
                           PacketReliability reliability, char orderingChannel, const AddressOrGUID target,
                           bool broadcast, uint32_t receipt)
{
    if (data == nullptr || lengths == nullptr || maximumNumberOfPeers == 0 || !IsActive() || count <= 0)
        return 0;
    if (target.IsUndefined() && !broadcast)
        return 0;
    if ((int)priority == -99999)
        priority = (PacketPriority)1000;
    const uint32_t usedReceipt = receipt != 0 ? receipt : IncrementNextSendReceipt();
    uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        if (lengths[i] > 0)
            total += (uint64_t)lengths[i];
    // The limit keeps the bit count within 32 bits: 0x1FFFFFFF bytes are 0xFFFFFFF8 bits.
    if (total == 0 || total > 0x1FFFFFFF)
        return usedReceipt;
    char* buffer = (char*)rakMalloc_Ex((size_t)total, kFile, __LINE__);
    if (buffer == nullptr)
    {
        notifyOutOfMemory(kFile, __LINE__);
        return usedReceipt;
    }
    size_t at = 0;
    for (int i = 0; i < count; ++i)
        if (lengths[i] > 0)
        {
            memcpy(buffer + at, data[i], (size_t)lengths[i]);
            at += (size_t)lengths[i];
        }
    if (!broadcast && IsLoopbackAddress(target, true))
    {
        SendLoopback(buffer, (int)total);
        rakFree_Ex(buffer, kFile, __LINE__);
        return usedReceipt;
    }
    BufferedCommandStruct* bcs = bufferedCommands.Allocate(kFile, __LINE__);
    if (bcs == nullptr)
    {
        rakFree_Ex(buffer, kFile, __LINE__);
        return usedReceipt;
    }
    // The buffer belongs to the command from here on, and the update thread frees it or passes it
    // to a reliability layer.
    bcs->data = buffer;
    bcs->numberOfBits = (BitSize_t)(total * 8);
    bcs->priority = priority;
    bcs->reliability = reliability;
    bcs->orderingChannel = orderingChannel;
    bcs->target = target;
    bcs->broadcast = broadcast;
    bcs->connectionMode = RemoteSystemStruct::MODE_IDLE;
    bcs->receipt = usedReceipt;
    bcs->command = BufferedCommandStruct::COMMAND_SEND;
    bufferedCommands.Push(bcs);
    // Urgent messages start a cycle now; others go out with the next one, which is never far away.
    if (priority == SYSTEM_PRIORITY)
        wakeEvent.SetEvent();
    return usedReceipt;
}

// Copies the message into a command, so the caller may reuse its data at once. A connectionMode
// other than MODE_IDLE is given to the target after the send, which is how a disconnection notice
// also starts the closing.
void RakPeer::SendBuffered(const char* data, BitSize_t bits, PacketPriority priority, PacketReliability reliability,
                           char orderingChannel, const AddressOrGUID& target, bool broadcast,
                           RemoteSystemStruct::ConnectMode connectionMode, uint32_t receipt)
{
    BufferedCommandStruct* bcs = bufferedCommands.Allocate(kFile, __LINE__);
    if (bcs == nullptr)
    {
        notifyOutOfMemory(kFile, __LINE__);
        return;
    }
    const size_t bytes = ((size_t)bits + 7) / 8;
    bcs->data = (char*)rakMalloc_Ex(bytes, kFile, __LINE__);
    if (bcs->data == nullptr)
    {
        notifyOutOfMemory(kFile, __LINE__);
        // The command came from the pool and goes back to it when its data cannot be copied.
        bufferedCommands.Deallocate(bcs, kFile, __LINE__);
        return;
    }
    memcpy(bcs->data, data, bytes);
    bcs->numberOfBits = bits;
    bcs->priority = priority;
    bcs->reliability = reliability;
    bcs->orderingChannel = orderingChannel;
    bcs->target = target;
    bcs->broadcast = broadcast;
    bcs->connectionMode = connectionMode;
    bcs->receipt = receipt;
    bcs->command = BufferedCommandStruct::COMMAND_SEND;
    bufferedCommands.Push(bcs);
    if (priority == SYSTEM_PRIORITY)
        wakeEvent.SetEvent();
}

// Hands a message to the reliability layers of its targets. It runs on the update thread with the
// slot lock held. The result is true when a layer has taken over data, in which case the caller
// must not free it.
bool RakPeer::SendImmediate(char* data, BitSize_t bits, PacketPriority priority, PacketReliability reliability,
                            char orderingChannel, const AddressOrGUID& target, bool broadcast,
                            bool useCallerDataAllocation, TimeUS currentTime, uint32_t receipt)
{
    // For a broadcast this is the slot to skip, and -1 then skips none.
    int targetIndex = -1;
    if (target.systemAddress != UNASSIGNED_SYSTEM_ADDRESS)
        targetIndex = GetIndexFromSystemAddress(target.systemAddress, true);
    else if (target.rakNetGuid != UNASSIGNED_RAKNET_GUID)
        targetIndex = GetSystemIndexFromGuid(target.rakNetGuid);
    unsigned lastTarget = (unsigned)-1;
    if (broadcast)
    {
        // The last receiver is found in advance, because the caller's buffer can be given away
        // once; the receivers before it must get copies.
        for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
            if (remoteSystemList[i].inUse && remoteSystemList[i].address != UNASSIGNED_SYSTEM_ADDRESS &&
                (int)i != targetIndex)
                lastTarget = i;
        if (lastTarget == (unsigned)-1)
            return false;
    }
    else
    {
        if (targetIndex < 0 || !remoteSystemList[targetIndex].inUse)
            return false;
        const int m = remoteSystemList[targetIndex].connectMode;
        // Nothing follows a disconnection notice. This is why the notice itself is sent before the
        // mode changes.
        if (m >= RemoteSystemStruct::MODE_DISCONNECT_SOON && m <= RemoteSystemStruct::MODE_DISCONNECT_WHEN_ACKED)
            return false;
        lastTarget = (unsigned)targetIndex;
    }
    bool kept = false;
    const unsigned bytes = (unsigned)((bits + 7) / 8);
    // Every target gets the same code, so the message is encoded once.
    BitStream encoded;
    if (outputTree != nullptr)
        outputTree->EncodeArray((const unsigned char*)data, bytes, &encoded);
    // A direct send has the same first and last slot, so the loop runs once.
    const unsigned first = broadcast ? 0 : lastTarget;
    for (unsigned i = first; i <= lastTarget; ++i)
    {
        RemoteSystemStruct& r = remoteSystemList[i];
        if (broadcast && (!r.inUse || r.address == UNASSIGNED_SYSTEM_ADDRESS || (int)i == targetIndex))
            continue;
        // Counts the bytes as the user wrote them, before compression, so that the table can be
        // used to build a tree.
        if (compileFrequencyTable)
            for (unsigned b = 0; b < bytes; ++b)
                ++outgoingFrequencyTable[(unsigned char)data[b]];
        bool accepted;
        const bool takeBuffer = outputTree == nullptr && useCallerDataAllocation && i == lastTarget;
        if (outputTree != nullptr)
        {
            // The counters grow once for each receiver, so a broadcast to three counts its bytes
            // three times.
            rawBytesSent += bytes;
            compressedBytesSent += encoded.GetNumberOfBytesUsed();
            // The layer always copies the encoded form, since it lives in a local stream that ends
            // with this method.
            accepted = r.reliabilityLayer.Send((char*)encoded.GetData(), encoded.GetNumberOfBitsUsed(), priority,
                                               reliability, (unsigned char)orderingChannel, true, r.MTUSize,
                                               currentTime, receipt);
        }
        else
            accepted = r.reliabilityLayer.Send(data, bits, priority, reliability, (unsigned char)orderingChannel,
                                               !takeBuffer, r.MTUSize, currentTime, receipt);
        kept = takeBuffer && accepted;
        // Notes in milliseconds when something last went out that needs an acknowledgement; the
        // cycle uses it to decide when to probe an idle connection. The receipt kind that is
        // unreliable is left out, although its value is above RELIABLE.
        if (reliability >= RELIABLE && reliability != UNRELIABLE_WITH_ACK_RECEIPT)
            r.reliableSentAt = currentTime / 1000;
    }
    return kept;
}

// The short form for handshake messages to one system, which live in local streams and so are
// always copied.
void RakPeer::SendImmediate(const BitStream& stream, PacketReliability reliability, const SystemAddress& target,
                            TimeUS currentTime)
{
    SendImmediate((char*)stream.GetData(), stream.GetNumberOfBitsUsed(), SYSTEM_PRIORITY, reliability, 0,
                  AddressOrGUID(target), false, false, currentTime, 0);
}

void RakPeer::PingInternal(const SystemAddress& target, bool performImmediate, PacketReliability reliability)
{
    if (!IsActive())
        return;
    // One byte of identifier and eight of time. The receiving cycle answers only messages of
    // exactly nine bytes.
    BitStream bs(9);
    bs.Write((unsigned char)ID_INTERNAL_PING);
    bs.Write((unsigned long long)PeerTime());
    // The immediate form is for the update thread; user calls go through the queue.
    if (performImmediate)
        SendImmediate(bs, reliability, target, GetTimeUS());
    else
        Send(&bs, SYSTEM_PRIORITY, reliability, 0, AddressOrGUID(target), false);
}

// Sends the disconnection notice and marks the slot for closing once its outgoing data has left.
// The slot itself is freed later, by the update cycle.
void RakPeer::NotifyAndFlagForShutdown(const SystemAddress& sa, bool performImmediate,
                                       unsigned char orderingChannel, PacketPriority priority)
{
    unsigned char id = ID_DISCONNECTION_NOTIFICATION;
    if (performImmediate)
    {
        // The send comes before the mode change, because a slot that is already disconnecting
        // refuses messages.
        SendImmediate((char*)&id, 8, priority, RELIABLE_ORDERED, (char)orderingChannel, AddressOrGUID(sa),
                      false, false, GetTimeUS(), 0);
        RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(sa, true, true);
        if (r != nullptr)
            r->connectMode = RemoteSystemStruct::MODE_DISCONNECT_SOON;
        return;
    }
    // The update thread sets the mode right after the send.
    SendBuffered((const char*)&id, 8, priority, RELIABLE_ORDERED, (char)orderingChannel, AddressOrGUID(sa),
                 false, RemoteSystemStruct::MODE_DISCONNECT_SOON, 0);
}

void RakPeer::CloseConnection(const SystemAddress target, bool sendDisconnectionNotification,
                              unsigned char orderingChannel, PacketPriority priority)
{
    // Read before the close, which clears the slot's GUID.
    const RakNetGUID guid = GetGuidFromSystemAddress(target);
    for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
        messageHandlerList[i]->OnClosedConnection(target, guid, LCR_CLOSED_BY_USER);
    // Held across the queued close and the check, so that the update thread cannot run the close
    // in between and take the local notice with it.
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    CloseConnectionInternal(AddressOrGUID(target), sendDisconnectionNotification, false, orderingChannel,
                            priority);
    // A local close has no other event than this.
    if (!sendDisconnectionNotification && IsConnected(AddressOrGUID(target), false, false))
        DeliverNotification(ID_CONNECTION_LOST, target, guid, GetIndexFromSystemAddress(target, false), 0);
}

// Has three ways out: with a notice the slot closes once that is sent, without one but from a user
// thread the close is queued, and on the update thread the slot is freed at once.
void RakPeer::CloseConnectionInternal(const AddressOrGUID& target, bool sendDisconnectionNotification,
                                      bool performImmediate, unsigned char orderingChannel,
                                      PacketPriority priority)
{
    if (target.IsUndefined() || remoteSystemList == nullptr || stopped)
        return;
    // A target known only by its GUID is turned into an address, which the lookup below works
    // with.
    const SystemAddress sa = target.systemAddress != UNASSIGNED_SYSTEM_ADDRESS
                                 ? target.systemAddress
                                 : GetSystemAddressFromGuid(target.rakNetGuid);
    if (sendDisconnectionNotification)
    {
        NotifyAndFlagForShutdown(sa, performImmediate, orderingChannel, priority);
        return;
    }
    if (!performImmediate)
    {
        BufferedCommandStruct* bcs = bufferedCommands.Allocate(kFile, __LINE__);
        if (bcs == nullptr)
            return;
        bcs->command = BufferedCommandStruct::COMMAND_CLOSE_CONNECTION;
        bcs->target = AddressOrGUID(sa);
        bcs->orderingChannel = (char)orderingChannel;
        bcs->priority = priority;
        bufferedCommands.Push(bcs);
        return;
    }
    const int index = GetRemoteSystemIndex(sa);
    if (index < 0 || !remoteSystemList[index].inUse)
        return;
    RemoteSystemStruct* r = &remoteSystemList[index];
    // Frees the slot for reuse but leaves its address in the slot and in the table, so late
    // queries still find it. Code that keeps a pointer to the slot must test inUse after calls
    // that can end here.
    r->inUse = false;
    r->guid = UNASSIGNED_RAKNET_GUID;
    r->reliabilityLayer.Reset(false, r->MTUSize);
    // Lets go of the socket, so that a closed connection does not keep it open.
    r->socket.SetNull();
}

void RakPeer::SendLoopback(const char* data, const int length)
{
    if (data == nullptr || length < 0)
        return;
    // A length of 0 is allowed; the packet then has a data pointer but nothing to read.
    Packet* p = AllocPacket((unsigned)length);
    if (p == nullptr)
        return;
    memcpy(p->data, data, (size_t)length);
    p->senderAddress = GetLoopbackAddress();
    p->senderGUID = ownGUID;
    // Takes the path that plug-ins watch, as for packets the user puts back.
    PushBackPacket(p, false);
}

// ---- packets ----

Packet* RakPeer::AllocPacket(unsigned dataSize, unsigned char* data)
{
    packetAllocationMutex.Lock();
    // With data given, the packet takes it over on success; on a null result the caller still owns
    // it.
    Packet* p = data == nullptr ? RakNet::AllocPacket(dataSize, kFile, __LINE__)
                                : RakNet::AllocPacket(dataSize, data, kFile, __LINE__);
    packetAllocationMutex.Unlock();
    if (p != nullptr)
    {
        p->senderGUID = UNASSIGNED_RAKNET_GUID;
        p->lobbyPort = 0;
    }
    return p;
}

Packet* RakPeer::AllocatePacket(unsigned dataSize)
{
    return AllocPacket(dataSize);
}

// The counterpart for packets returned by Receive; null is ignored.
void RakPeer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    packetAllocationMutex.Lock();
    RakNet::DeallocatePacket(packet, kFile, __LINE__);
    packetAllocationMutex.Unlock();
}

// Queues packets produced by the update thread. Unlike PushBackPacket it does not call the
// plug-ins, which see the packet when it is received.
void RakPeer::AddPacketToProducer(Packet* p)
{
    receivedPacketsMutex.Lock();
    receivedPackets.Push(p, kFile, __LINE__);
    receivedPacketsMutex.Unlock();
}

void RakPeer::PushBackPacket(Packet* packet, bool pushAtHead)
{
    if (packet == nullptr)
        return;
    for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
        messageHandlerList[i]->OnPushBackPacket((const char*)packet->data, packet->bitSize, packet->senderAddress);
    receivedPacketsMutex.Lock();
    // At the head the packet is the next one returned, which lets a caller put a message back
    // without losing its order.
    if (pushAtHead)
        receivedPackets.PushAtHead(packet, 0, kFile, __LINE__);
    else
        receivedPackets.Push(packet, kFile, __LINE__);
    receivedPacketsMutex.Unlock();
}

unsigned int RakPeer::GetReceiveBufferSize()
{
    receivedPacketsMutex.Lock();
    const unsigned n = receivedPackets.Size();
    receivedPacketsMutex.Unlock();
    return n;
}

// Makes a one-byte message that reports an event, so that connection changes reach the user in the
// same queue and order as data.
void RakPeer::DeliverNotification(unsigned char id, const SystemAddress& sa, const RakNetGUID& guid,
                                  int systemIndex, unsigned short lobbyPort)
{
    Packet* p = AllocPacket(1);
    if (p == nullptr)
        return;
    p->data[0] = id;
    p->bitSize = 8;
    p->senderAddress = sa;
    p->senderGUID = guid;
    // A negative index means that no slot is involved, and the values that came with the address
    // and GUID are kept.
    if (systemIndex >= 0)
    {
        p->senderAddress.systemIndex = (uint16_t)systemIndex;
        p->senderGUID.systemIndex = (uint16_t)systemIndex;
    }
    p->lobbyPort = lobbyPort;
    AddPacketToProducer(p);
}

namespace
{
// The connection events a plug-in hears of before it sees the message that reports them.
void AnnounceToPlugin(PluginInterface2* plugin, const Packet* packet)
{
    struct Failure
    {
        unsigned char id;
        PI2_FailedConnectionAttemptReason reason;
    };
    // Maps the message that ends a connection attempt to the reason passed to plug-ins. A message
    // not listed here is announced as no failure.
    static const Failure kFailures[] = {
        {ID_CONNECTION_ATTEMPT_FAILED, FCAR_CONNECTION_ATTEMPT_FAILED},
        {ID_ALREADY_CONNECTED, FCAR_ALREADY_CONNECTED},
        {ID_NO_FREE_INCOMING_CONNECTIONS, FCAR_NO_FREE_INCOMING_CONNECTIONS},
        {ID_RSA_PUBLIC_KEY_MISMATCH, FCAR_RSA_PUBLIC_KEY_MISMATCH},
        {ID_CONNECTION_BANNED, FCAR_CONNECTION_BANNED},
        {ID_INVALID_PASSWORD, FCAR_INVALID_PASSWORD},
        {ID_INCOMPATIBLE_PROTOCOL_VERSION, FCAR_INCOMPATIBLE_PROTOCOL},
        {ID_IP_RECENTLY_CONNECTED, FCAR_IP_RECENTLY_CONNECTED},
    };
    // The data buffer of an empty packet holds no identifier.
    if (packet->length == 0)
        return;
    const unsigned char id = packet->data[0];
    if (id == ID_CONNECTION_REQUEST_ACCEPTED || id == ID_NEW_INCOMING_CONNECTION)
        plugin->OnNewConnection(packet->senderAddress, packet->senderGUID, id == ID_NEW_INCOMING_CONNECTION);
    else if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
        plugin->OnClosedConnection(packet->senderAddress, packet->senderGUID,
                                   id == ID_CONNECTION_LOST ? LCR_CONNECTION_LOST : LCR_DISCONNECTION_NOTIFICATION);
    else
        for (const Failure& f : kFailures)
            if (f.id == id)
                plugin->OnFailedConnectionAttempt(packet->senderAddress, f.reason);
}
} // namespace

// Returns the next message that is neither an RPC reply nor taken by a plug-in, and null when
// there is none. Remote calls are returned undecoded. Each call also gives the plug-ins their
// regular update, so a program has to keep calling it.
Packet* RakPeer::ReceiveIgnoreRPC()
{
    if (!IsActive())
        return nullptr;
    for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
        messageHandlerList[i]->Update();
    for (;;)
    {
        receivedPacketsMutex.Lock();
        Packet* packet = receivedPackets.IsEmpty() ? nullptr : receivedPackets.Pop();
        receivedPacketsMutex.Unlock();
        if (packet == nullptr)
            return nullptr;
        if (packet->length > 8 && packet->data[0] == ID_TIMESTAMP)
        {
            // The stamp is rewritten in place from the sender's clock to this one's. With a
            // difference of 1200, a remote time of 5000 becomes 3800. The lowest-ping sample
            // supplies the difference.
            const uint64_t remote = ReadBigEndian64(packet->data + 1);
            WriteBigEndian64(packet->data + 1,
                             (uint64_t)((int64_t)remote - GetBestClockDifferential(packet->senderAddress)));
        }
        if (packet->length > 0 && packet->data[0] == ID_RPC_REPLY)
        {
            // Replies belong to a caller waiting in RPC, so they never reach plug-ins or the user.
            HandleRPCReplyPacket((const char*)packet->data, (int)packet->length, packet->senderAddress);
            DeallocatePacket(packet);
            continue;
        }
        bool consumed = false;
        for (unsigned i = 0; i < messageHandlerList.Size() && !consumed; ++i)
        {
            PluginInterface2* plugin = messageHandlerList[i];
            // Each plug-in hears of the event directly before it sees the message. If an earlier
            // plug-in takes the packet, the later ones get neither.
            AnnounceToPlugin(plugin, packet);
            const PluginReceiveResult result = plugin->OnReceive(packet);
            if (result == RR_STOP_PROCESSING_AND_DEALLOCATE)
            {
                DeallocatePacket(packet);
                // Either stop result ends the round. When it asks for no deallocation, the packet
                // now belongs to the plug-in.
                consumed = true;
            }
            else if (result == RR_STOP_PROCESSING)
                consumed = true;
        }
        if (!consumed)
            return packet;
    }
}

// Runs incoming remote calls on the calling thread and returns the first other message, so
// procedures execute inside this call.
Packet* RakPeer::Receive()
{
    for (;;)
    {
        Packet* p = ReceiveIgnoreRPC();
        if (p == nullptr)
            return nullptr;
        // A stamped call has its identifier at byte 9, after the stamp's own identifier and eight
        // bytes of time.
        const bool isRPC = (p->length > 0 && p->data[0] == ID_RPC) ||
                           (p->length >= 10 && p->data[0] == ID_TIMESTAMP && p->data[9] == ID_RPC);
        if (!isRPC)
            return p;
        // A bad call's error text is of no use here; the multiplayer layer logs it on its own path.
        HandleRPCPacket((const char*)p->data, (int)p->length, p->senderAddress);
        DeallocatePacket(p);
    }
}

// ---- the update cycle ----

bool RakPeer::RunUpdateCycle()
{
    // The slots and the plug-in list stay still for the whole cycle.
    std::lock_guard<std::recursive_mutex> cycleLock(remoteSystemMutex);
    // Datagrams come first, so that acknowledgements and state changes they bring are known when
    // commands and slots are handled.
    while (RecvFromStruct* r = bufferedPackets.Pop())
    {
        // The receive thread passes on just a descriptor. It is matched to the shared record here,
        // and a datagram whose socket is no longer listed is dropped.
        RakNetSmartPtr<RakNetSocket> socket;
        for (unsigned i = 0; i < sockets.Size(); ++i)
            if (sockets[i]->handle == r->socketDescriptor)
                socket = sockets[i];
        if (!socket.IsNull())
        {
            std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
            ProcessNetworkPacket(r->sender, r->data, r->bytesRead, socket, r->timeRead);
        }
        bufferedPackets.Deallocate(r, kFile, __LINE__);
    }

    // Read after the datagrams, which may have taken a while. One time then serves all commands
    // and slots of this cycle.
    TimeUS timeUS = GetTimeUS();
    Time timeMS = timeUS / 1000;
    while (BufferedCommandStruct* bcs = bufferedCommands.Pop())
    {
        std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
        if (bcs->command == BufferedCommandStruct::COMMAND_SEND)
        {
            // The command's data is on the heap, so the layer is allowed to keep it instead of
            // copying.
            const bool kept = SendImmediate(bcs->data, bcs->numberOfBits, bcs->priority, bcs->reliability,
                                            bcs->orderingChannel, bcs->target, bcs->broadcast, true, timeUS,
                                            bcs->receipt);
            // Frees the data unless a layer took it, and the pointer is cleared so that the pooled
            // command does not keep a stale one.
            if (!kept)
                rakFree_Ex(bcs->data, kFile, __LINE__);
            bcs->data = nullptr;
            if (bcs->connectionMode != RemoteSystemStruct::MODE_IDLE)
            {
                // Applied after the send, since the notice would be refused by a slot already
                // marked as disconnecting.
                RemoteSystemStruct* r = GetRemoteSystem(bcs->target, true, true);
                if (r != nullptr)
                    r->connectMode = bcs->connectionMode;
            }
        }
        else if (bcs->command == BufferedCommandStruct::COMMAND_CLOSE_CONNECTION)
            CloseConnectionInternal(bcs->target, false, true, (unsigned char)bcs->orderingChannel, bcs->priority);
        else if (bcs->command == BufferedCommandStruct::COMMAND_CHANGE_SYSTEM_ADDRESS)
        {
            // Only an active connection can move to a new address. Everything else in the slot
            // stays, so the traffic goes on under the new address.
            RemoteSystemStruct* r = GetRemoteSystemFromGUID(bcs->target.rakNetGuid, true);
            const int index = r != nullptr ? GetRemoteSystemIndex(r->address) : -1;
            if (index >= 0 && bcs->target.systemAddress != UNASSIGNED_SYSTEM_ADDRESS)
                ReferenceRemoteSystem(bcs->target.systemAddress, (unsigned)index);
        }
        else if (bcs->command == BufferedCommandStruct::COMMAND_GET_SOCKET)
        {
            if (SocketQueryOutput* answer = socketQueryOutput.Allocate(kFile, __LINE__))
            {
                // An undefined target gets all sockets, any other the one its slot uses. The
                // answer is queued even when it is empty, so that the asking thread stops waiting.
                if (bcs->target.IsUndefined())
                    for (unsigned i = 0; i < sockets.Size(); ++i)
                        answer->sockets.Insert(sockets[i], kFile, __LINE__);
                else if (RemoteSystemStruct* r = GetRemoteSystem(bcs->target, true, true))
                    answer->sockets.Insert(r->socket, kFile, __LINE__);
                socketQueryOutput.Push(answer);
            }
        }
        bufferedCommands.Deallocate(bcs, kFile, __LINE__);
    }

    // Connection attempts; the queue's lock is held only while an entry is read or removed.
    for (unsigned i = 0;;)
    {
        requestedConnectionQueueMutex.Lock();
        if (i >= requestedConnectionQueue.Size())
        {
            requestedConnectionQueueMutex.Unlock();
            break;
        }
        RequestedConnectionStruct* rcs = requestedConnectionQueue[i];
        requestedConnectionQueueMutex.Unlock();
        // A new entry is stamped with the time of the call, so its first request goes out as soon
        // as the clock has passed that millisecond.
        if (rcs->nextRequestTime >= timeMS)
        {
            ++i;
            continue;
        }
        // With attemptCount 3 requests go out while the counter is 0 to 3, four in all. One
        // interval after the last the counter stands at 4 and the attempt is reported as failed.
        if (rcs->target == UNASSIGNED_SYSTEM_ADDRESS || rcs->requestsMade == rcs->attemptCount + 1)
        {
            if (rcs->target != UNASSIGNED_SYSTEM_ADDRESS)
            {
                Packet* p = AllocPacket(1);
                if (p != nullptr)
                {
                    p->data[0] = ID_CONNECTION_ATTEMPT_FAILED;
                    p->bitSize = 8;
                    p->senderAddress = rcs->target;
                    AddPacketToProducer(p);
                }
            }
            // Targets are unique in the queue: removing by address removes this entry.
            RemoveRequestedConnection(rcs->target);
            // The index stays, because the removal moved the next entry into this place.
            continue;
        }
        // The counter picks the datagram size. With 12 attempts the divisor is 4: requests 0 to 3
        // use the first size, 4 to 7 the second and the rest the third.
        const unsigned n = rcs->requestsMade++;
        rcs->nextRequestTime = timeMS + rcs->attemptIntervalMs;
        // Fewer than three attempts would divide by zero.
        unsigned divisor = rcs->attemptCount / 3;
        if (divisor == 0)
            divisor = 1;
        unsigned mtuIndex = n / divisor;
        if (mtuIndex > 2)
            mtuIndex = 2;
        BitStream bs;
        bs.Write((unsigned char)ID_OPEN_CONNECTION_REQUEST);
        bs.Write((unsigned char)RAKNET_PROTOCOL_VERSION);
        bs.Write(ownGUID);
        bs.WriteAlignedBytes(OFFLINE_MESSAGE_DATA_ID, 16);
        bs.Write(rcs->target);
        // The request is padded to the size under test. The receiver adds the same 28 back to the
        // length it gets, so 1464 bytes of payload stand for 1492.
        const int padTo = mtuSizes[mtuIndex] - 28;
        while ((int)bs.GetNumberOfBytesUsed() < padTo)
            bs.Write((unsigned char)0);
        // A socket supplied by the caller goes first; otherwise the request leaves through the
        // peer's own socket at the stored position.
        RakNetSmartPtr<RakNetSocket> socket = rcs->socket;
        if (socket.IsNull() && rcs->socketIndex >= 0 && (unsigned)rcs->socketIndex < sockets.Size())
            socket = sockets[rcs->socketIndex];
        if (!socket.IsNull())
        {
            // Without this flag an oversized datagram would be split and still arrive, and its
            // size would prove nothing. It is cleared afterwards, as ordinary traffic shares the
            // socket.
            SocketLayer::SetDoNotFragment(socket->handle, 1);
            SendOffline(socket, (const char*)bs.GetData(), (int)bs.GetNumberOfBytesUsed(), rcs->target);
            SocketLayer::SetDoNotFragment(socket->handle, 0);
        }
        ++i;
    }

    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    for (unsigned j = 0; remoteSystemList != nullptr && j < maximumNumberOfPeers; ++j)
    {
        RemoteSystemStruct* r = &remoteSystemList[j];
        if (!r->inUse)
            continue;
        // An idle connection would never notice that the remote is gone. After half the timeout
        // without a reliable send, a reliable ping is sent, whose missing acknowledgement lets the
        // layer declare the connection dead. A timeout of 10000 gives a probe after 5000 ms.
        if (r->reliableSentAt < timeMS && timeMS - r->reliableSentAt > peerTimeoutTime / 2 &&
            r->connectMode == RemoteSystemStruct::MODE_CONNECTED && r->reliabilityLayer.IsResendQueueEmpty())
        {
            PingInternal(r->address, true, RELIABLE);
            r->reliableSentAt = timeMS;
        }
        // Does the layer's sending and resending for this cycle, so the state tests below see its
        // result. A slot without a socket passes -1 as its descriptor.
        r->reliabilityLayer.Update(r->socket.IsNull() ? -1 : r->socket->handle, r->address, r->MTUSize, timeUS,
                                   perConnectionOutgoingBandwidthLimit, messageHandlerList, &rnr,
                                   r->socket.IsNull() ? 0 : r->socket->consoleLobbyPort);
        // Read once, so that the decision to close and the message that reports it rest on the
        // same mode.
        const int m = r->connectMode;
        const bool connecting =
            m >= RemoteSystemStruct::MODE_CONNECTION_REQUESTED && m <= RemoteSystemStruct::MODE_ENCRYPTION_PENDING;
        // A slot ends when its layer is dead, when its last data has left after a local close,
        // when the acknowledgements owed after a remote close are out or overdue, or when its
        // handshake has taken too long.
        const bool closing =
            r->reliabilityLayer.IsDeadConnection() ||
            ((m == RemoteSystemStruct::MODE_DISCONNECT_SOON || m == RemoteSystemStruct::MODE_DISCONNECT_SOON_SILENTLY) &&
             !r->reliabilityLayer.IsOutgoingDataWaiting()) ||
            (m == RemoteSystemStruct::MODE_DISCONNECT_WHEN_ACKED &&
             (!r->reliabilityLayer.AreAcksWaiting() || r->reliabilityLayer.AckTimeout(timeMS))) ||
            (connecting && r->connectedAt < timeMS && timeMS - r->connectedAt > kConnectingTimeoutMs);
        if (closing)
        {
            // What the user is told depends on how far the connection had come. Modes outside
            // these tests close without a message.
            unsigned char id = 0;
            if (m == RemoteSystemStruct::MODE_CONNECTION_REQUESTED)
                id = ID_CONNECTION_ATTEMPT_FAILED;
            else if (m == RemoteSystemStruct::MODE_CONNECTED)
                id = ID_CONNECTION_LOST;
            else if (m >= RemoteSystemStruct::MODE_DISCONNECT_SOON && m <= RemoteSystemStruct::MODE_DISCONNECT_WHEN_ACKED)
                id = ID_DISCONNECTION_NOTIFICATION;
            // The report is made before the close, which clears the GUID it carries.
            if (id != 0)
                DeliverNotification(id, r->address, r->guid, (int)j, r->lobbyPort);
            CloseConnectionInternal(AddressOrGUID(r->address), false, true, 0, LOW_PRIORITY);
            continue;
        }
        if (r->reliabilityLayer.IsCheater())
        {
            DeliverNotification(ID_MODIFIED_PACKET, r->address, r->guid, (int)j, r->lobbyPort);
            continue;
        }
        // Pings go out every five seconds when regular pings are on. Until a first sample exists
        // they are sent in any case, because the clock difference depends on one.
        if (m == RemoteSystemStruct::MODE_CONNECTED && r->pingDue < timeMS &&
            (occasionalPing || r->lowestPing == 65535))
        {
            r->pingDue = timeMS + 5000;
            PingInternal(r->address, true, UNRELIABLE);
            wakeEvent.SetEvent();
        }

        unsigned char* data = nullptr;
        // Each pass gets a buffer from the layer that this loop must free or pass on. inUse is
        // tested first, because handling a message can close the slot.
        for (BitSize_t bits; r->inUse && (bits = r->reliabilityLayer.Receive(&data)) != 0;)
        {
            if (inputTree != nullptr && !DecompressMessage(&data, &bits))
            {
                rakFree_Ex(data, kFile, __LINE__);
                data = nullptr;
                continue;
            }
            const unsigned bytes = (unsigned)((bits + 7) / 8);
            // The identifier decides the handler. A handler that takes the buffer sets data to
            // null; whatever is left is freed at the end of the pass.
            const unsigned char id = data[0];
            // Read again for each message, since the one before may have moved the handshake on.
            const int mode = r->connectMode;
            bool deliver = false;
            if (mode == RemoteSystemStruct::MODE_SENDER_UNVERIFIED)
            {
                if (id == ID_CONNECTION_REQUEST)
                    ParseConnectionRequestPacket(r, r->address, (const char*)data, (int)bytes);
                else
                {
                    // Anything else before a connection request ends the slot. No ban: the slot came
                    // from one datagram whose sender address anyone could have forged.
                    CloseConnectionInternal(AddressOrGUID(r->address), false, true, 0, LOW_PRIORITY);
                }
            }
            else if (id == ID_CONNECTION_REQUEST)
            {
                // A request while this side is requesting too means that both connect to each
                // other at once, and it is answered as usual. In a later mode the remote has
                // missed the acceptance, so that is sent again.
                if (mode == RemoteSystemStruct::MODE_CONNECTION_REQUESTED)
                    ParseConnectionRequestPacket(r, r->address, (const char*)data, (int)bytes);
                else
                    SendConnectionRequestAccepted(r);
            }
            else if (id == ID_NEW_INCOMING_CONNECTION && bytes > 7)
            {
                // Takes over the buffer in every case, so it must not be freed below.
                HandleNewIncomingConnection(r, data, bits);
                data = nullptr;
            }
            else if (id == ID_CONNECTED_PONG && bytes == 17)
            {
                // Seventeen bytes: the identifier, the time from our own ping echoed back, and the
                // remote's time when it answered.
                OnConnectedPong(ReadBigEndian64(data + 1), ReadBigEndian64(data + 9), r);
            }
            else if (id == ID_INTERNAL_PING && bytes == 9)
            {
                BitStream pong(17);
                pong.Write((unsigned char)ID_CONNECTED_PONG);
                // The sender's time is returned byte for byte, so only the sender has to
                // understand it.
                pong.WriteAlignedBytes(data + 1, 8);
                pong.Write((unsigned long long)PeerTime());
                // The clock is read again because earlier messages of this cycle may have delayed
                // the answer, and that delay would show up in the measured ping.
                timeUS = GetTimeUS();
                timeMS = timeUS / 1000;
                SendImmediate((char*)pong.GetData(), pong.GetNumberOfBitsUsed(), SYSTEM_PRIORITY, UNRELIABLE, 0,
                              AddressOrGUID(r->address), false, false, timeUS, 0);
                wakeEvent.SetEvent();
            }
            else if (id == ID_DISCONNECTION_NOTIFICATION)
                r->connectMode = RemoteSystemStruct::MODE_DISCONNECT_WHEN_ACKED;
            else if (id == ID_RPC_MAPPING)
            {
                BitStream in(data, bytes, false);
                in.IgnoreBits(8);
                char name[256];
                unsigned char index = 0;
                // Stores the index that the remote uses for one of its procedures; later calls to
                // it send the index in place of the name.
                if (StringCompressor::Instance()->DecodeString(name, 256, &in, 0) && in.ReadCompressed(index))
                    r->remoteRPCMap.AddIdentifierAtIndex(name, index);
            }
            else if (id == ID_SECURED_CONNECTION_RESPONSE && bytes == 89)
                SecuredConnectionConfirmation(r, (const char*)data);
            else if (id == ID_SECURED_CONNECTION_CONFIRMATION && bytes == 85)
                HandleSecuredConnectionConfirmation(r, (const char*)data);
            else if (id == ID_DETECT_LOST_CONNECTIONS && bytes == 1)
            {
            }
            else if (id == ID_CONNECTION_REQUEST_ACCEPTED)
            {
                // An acceptance counts only while a request is open, unless acceptance from
                // elsewhere has been allowed. It must also hold at least the identifier, an
                // address and more than two further bytes.
                if (bytes >= 10 && (mode == RemoteSystemStruct::MODE_CONNECTION_REQUESTED ||
                                    mode == RemoteSystemStruct::MODE_ANSWERING_REQUEST ||
                                    allowConnectionResponseIPMigration))
                {
                    HandleConnectionAccepted(r, j, data, bits);
                    data = nullptr;
                }
            }
            else if (id > ID_OPEN_CONNECTION_REPLY && r->inUse)
                deliver = true;
            // Ownership passes to the packet on success; if no packet can be made the buffer is
            // still here and is freed below.
            if (deliver && DeliverMessage(r, (int)j, data, bits))
                data = nullptr;
            if (data != nullptr)
                rakFree_Ex(data, kFile, __LINE__);
            data = nullptr;
        }
    }
    // Done last and with the slot lock still held, so that the figures include this cycle's
    // traffic.
    AnswerStatisticsRequest();
    return true;
}

// Wraps a finished message for the user without copying it. On true the packet owns data, on false
// the caller still does.
bool RakPeer::DeliverMessage(RemoteSystemStruct* r, int systemIndex, unsigned char* data, BitSize_t bits)
{
    Packet* p = AllocPacket((unsigned)((bits + 7) / 8), data);
    if (p == nullptr)
        return false;
    // Restores the exact bit count, which the packet was given in whole bytes.
    p->bitSize = bits;
    p->senderAddress = r->address;
    // The slot number travels with the message, so that an answer to this address finds its slot
    // without a search.
    p->senderAddress.systemIndex = (uint16_t)systemIndex;
    p->senderGUID = r->guid;
    p->senderGUID.systemIndex = (uint16_t)systemIndex;
    p->lobbyPort = r->lobbyPort;
    AddPacketToProducer(p);
    return true;
}

// Turns one pong into a ping sample and a clock difference. Both the echoed time and the local
// time include the peer's clock offset.
void RakPeer::OnConnectedPong(Time sendPingTime, Time sendPongTime, RemoteSystemStruct* r)
{
    const TimeUS t = GetTimeUS() + (TimeUS)(clockOffsetMs.load() * 1000);
    const Time now = t / 1000;
    // A time that appears to lie in the future gives a ping of 0 instead of wrapping to a huge
    // number.
    const Time ping = sendPingTime < now ? now - sendPingTime : 0;
    RemoteSystemStruct::PingEntry& e = r->pingHistory[r->pingHistoryNext];
    // Drops outliers against the sample about to be replaced. An old 50 accepts anything below
    // 150, and an empty entry with 65535 accepts up to 1199 ms.
    if (!(e.measuredPing == 0 || (ping < 3u * e.measuredPing && ping <= 1199)))
        return;
    e.measuredPing = (unsigned short)ping;
    // Compares the remote's time with the middle of the round trip. Sent at 1000, back at 1100 and
    // stamped 5050 gives 5050 - 550 - 500 = 4000, so the remote clock is 4000 ms ahead.
    e.clockDifferential = (int64_t)(sendPongTime - t / 2000 - sendPingTime / 2);
    if (r->lowestPing == 65535 || ping < r->lowestPing)
        r->lowestPing = (unsigned short)ping;
    // Moves on only when a sample was accepted, so the ring holds the last five good ones.
    r->pingHistoryNext = (r->pingHistoryNext + 1) % 5;
}

// The last step of the handshake on the accepting side. In a mode outside the handshake the
// message is still delivered but changes nothing. It always takes over data.
void RakPeer::HandleNewIncomingConnection(RemoteSystemStruct* r, unsigned char* data, BitSize_t bits)
{
    const int m = r->connectMode;
    if (m == RemoteSystemStruct::MODE_CONNECTION_REQUESTED || m == RemoteSystemStruct::MODE_ANSWERING_REQUEST ||
        m == RemoteSystemStruct::MODE_ENCRYPTION_PENDING)
    {
        // The slot becomes connected before the ping and the delivery, so that the user meets a
        // connection that is ready for use.
        r->connectMode = RemoteSystemStruct::MODE_CONNECTED;
        PingInternal(r->address, true, UNRELIABLE);
        wakeEvent.SetEvent();
        BitStream in(data, (unsigned)((bits + 7) / 8), false);
        in.IgnoreBits(8);
        SystemAddress seen;
        in.Read(seen);
        // A shorter list is accepted, and the addresses that are missing become unassigned.
        for (auto& a : r->internalAddresses)
            if (!in.Read(a))
                a = UNASSIGNED_SYSTEM_ADDRESS;
        r->externalAddress = seen;
        // This is our own address as the remote sees it, and the latest handshake wins.
        ownExternalID = seen;
    }
    // The packet takes the buffer here, so everything that reads it has to come before.
    if (!DeliverMessage(r, (int)(r - remoteSystemList), data, bits))
        rakFree_Ex(data, kFile, __LINE__);
}

// The step on the requesting side: records the addresses, turns on the key, tells the user and
// confirms to the remote. It always takes over data.
void RakPeer::HandleConnectionAccepted(RemoteSystemStruct* r, unsigned int slotIndex, unsigned char* data,
                                       BitSize_t bits)
{
    BitStream in(data, (unsigned)((bits + 7) / 8), false);
    in.IgnoreBits(8);
    SystemAddress seen;
    unsigned short remoteIndex = 0; // the requester's slot at the accepting side: not used
    in.Read(seen);
    in.Read(remoteIndex);
    for (auto& a : r->internalAddresses)
        if (!in.Read(a))
            a = UNASSIGNED_SYSTEM_ADDRESS;
    r->externalAddress = seen;
    ownExternalID = seen;
    const int oldMode = r->connectMode;
    r->connectMode = RemoteSystemStruct::MODE_CONNECTED;
    // The key must be active before the confirmation below is sent, because the accepting side
    // waits for a datagram it can decrypt. Null turns encryption off. When this side was itself
    // answering a request, its layer is left alone.
    if (oldMode != RemoteSystemStruct::MODE_ANSWERING_REQUEST)
        r->reliabilityLayer.SetEncryptionKey(r->connectionKeySet ? r->connectionKey : nullptr);
    const int index = GetIndexFromSystemAddress(r->address, true);
    if (!DeliverMessage(r, index < 0 ? (int)slotIndex : index, data, bits))
        rakFree_Ex(data, kFile, __LINE__);
    BitStream out;
    // The confirmation carries the remote's address as seen from here and all of our local
    // addresses, in the order HandleNewIncomingConnection reads them.
    out.Write((unsigned char)ID_NEW_INCOMING_CONNECTION);
    out.Write(r->address);
    for (const auto& a : ownAddresses)
        out.Write(a);
    SendImmediate((char*)out.GetData(), out.GetNumberOfBitsUsed(), SYSTEM_PRIORITY, RELIABLE_ORDERED, 0,
                  AddressOrGUID(r->address), false, false, GetTimeUS(), 0);
    if (oldMode != RemoteSystemStruct::MODE_ANSWERING_REQUEST)
        PingInternal(r->address, true, UNRELIABLE);
}

void RakPeer::ProcessNetworkPacket(const SystemAddress sa, const char* data, const int length,
                                   RakNetSmartPtr<RakNetSocket> socket, TimeUS timeRead)
{
    if (data == nullptr || length <= 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
    bool isOffline = false;
    // Handshake and other connectionless datagrams are sorted out first; everything after this
    // needs a slot.
    if (ProcessOfflineNetworkPacket(sa, data, length, socket, &isOffline, timeRead))
        return;
    const unsigned short lobbyPort = LocalPort(socket);
    RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(sa, true, true);
    // Traffic from an address without an active slot is dropped without an answer.
    if (r == nullptr)
        return;
    // The acceptance goes out unencrypted, so this side cannot know when the remote switches. The
    // first datagram that decrypts with the agreed key shows it, and from then on the layer uses
    // the key. Encrypted datagrams come in whole blocks of 16 bytes.
    if (r->connectMode == RemoteSystemStruct::MODE_ENCRYPTION_PENDING && length % 16 == 0)
    {
        DataBlockEncryptor encryptor;
        encryptor.SetKey(r->connectionKey);
        unsigned char copy[1492];
        unsigned int outLength = 0;
        // Decrypts a copy, because the layer decrypts the original itself a moment later.
        memcpy(copy, data, (size_t)length);
        if (encryptor.Decrypt(copy, (unsigned)length, copy, &outLength))
            r->reliabilityLayer.SetEncryptionKey(r->connectionKey);
    }
    SystemAddress sender = sa;
    // True means that the layer understood the datagram. What fails is examined below.
    if (r->reliabilityLayer.HandleSocketReceiveFromConnectedPlayer(
            data, (unsigned)length, sender, messageHandlerList, r->MTUSize, socket->handle, &rnr,
            socket->consoleLobbyPort, timeRead))
        return;
    const unsigned char id = (unsigned char)data[0];
    // Late or repeated handshake datagrams are normal during a connection and are not reported as
    // modified packets.
    if (id == ID_OPEN_CONNECTION_REQUEST || id == ID_OPEN_CONNECTION_REPLY || id == ID_CONNECTION_ATTEMPT_FAILED ||
        id == ID_CONNECTION_BANNED || id == ID_INCOMPATIBLE_PROTOCOL_VERSION || id == ID_IP_RECENTLY_CONNECTED)
        return;
    DeliverNotification(ID_MODIFIED_PACKET, sa, r->guid, GetIndexFromSystemAddress(sa, true), lobbyPort);
}

// ---- offline messages ----

void RakPeer::SendOffline(RakNetSmartPtr<RakNetSocket> socket, const char* data, int length,
                          const SystemAddress& target)
{
    if (socket.IsNull())
        return;
    // Plug-ins see datagrams sent outside a connection here, since these never pass through a
    // reliability layer.
    for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
        messageHandlerList[i]->OnDirectSocketSend(data, (BitSize_t)length * 8, target);
    SocketLayer::Instance()->SendTo(socket->handle, data, length, target.binaryAddress, target.port,
                                    socket->consoleLobbyPort);
}

// Handles datagrams that do not belong to a connection: bans, pings, out-of-band data and the
// opening of connections. True means that the datagram is finished with. False sends it on to the
// slot's reliability layer.
bool RakPeer::ProcessOfflineNetworkPacket(const SystemAddress sa, const char* data, const int length,
                                          RakNetSmartPtr<RakNetSocket> socket, bool* isOfflineMessage,
                                          TimeUS timeRead)
{
    if (data == nullptr || length <= 0)
    {
        *isOfflineMessage = false;
        return false;
    }
    const unsigned short lobbyPort = LocalPort(socket);
    // The sender's text is made only when there are bans to match it against: most peers have none,
    // and every datagram passes here.
    banListMutex.Lock();
    const bool anyBans = banList.Size() > 0;
    banListMutex.Unlock();
    char ip[32];
    if (anyBans)
        sa.ToString(false, ip, sizeof(ip));
    if (anyBans && IsBanned(ip))
    {
        for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
            messageHandlerList[i]->OnDirectSocketReceive(data, (BitSize_t)length * 8, sa);
        // The refusal has 25 bytes: identifier, marker and GUID. The datagram itself is not looked
        // at any further.
        BitStream bs(25);
        bs.Write((unsigned char)ID_CONNECTION_BANNED);
        bs.WriteAlignedBytes(OFFLINE_MESSAGE_DATA_ID, 16);
        bs.Write(ownGUID);
        SendOffline(socket, (const char*)bs.GetData(), (int)bs.GetNumberOfBytesUsed(), sa);
        return true;
    }
    const unsigned char id = (unsigned char)data[0];
    // One or two bytes can hold no marker and are treated as offline. SendTTL sends such
    // datagrams.
    bool offline = length <= 2;
    if (!offline)
    {
        // The marker's place depends on what stands before it: eight bytes of time put it at 9, a
        // time and a GUID at 17, a version and a GUID at 10. Without the marker the datagram is
        // taken for connected traffic that happens to begin with the same byte.
        switch (id)
        {
        case ID_PING:
        case ID_PING_OPEN_CONNECTIONS:
            offline = length == 25 && HasIdentifierAt(data, length, 9);
            break;
        case ID_PONG:
            offline = length > 32 && HasIdentifierAt(data, length, 17);
            break;
        case ID_OPEN_CONNECTION_REQUEST:
        case ID_OUT_OF_BAND_INTERNAL:
            offline = length > 25 && HasIdentifierAt(data, length, 10);
            break;
        case ID_CONNECTION_REQUEST:
        case ID_OPEN_CONNECTION_REPLY:
        case ID_CONNECTION_ATTEMPT_FAILED:
        case ID_ALREADY_CONNECTED:
        case ID_NO_FREE_INCOMING_CONNECTIONS:
        case ID_CONNECTION_BANNED:
        case ID_IP_RECENTLY_CONNECTED:
            offline = length > 24 && HasIdentifierAt(data, length, 1);
            break;
        case ID_INCOMPATIBLE_PROTOCOL_VERSION:
            offline = length == 26 && HasIdentifierAt(data, length, 2);
            break;
        default:
            break;
        }
    }
    *isOfflineMessage = offline;
    // No plug-in has been told yet, as the reliability layer is handed the plug-in list and the
    // same datagram next.
    if (!offline)
        return false;
    for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
        messageHandlerList[i]->OnDirectSocketReceive(data, (BitSize_t)length * 8, sa);

    const unsigned char* u = (const unsigned char*)data;
    // A message for the user: prefix bytes, then the datagram from payloadOffset; the sender's GUID
    // at guidOffset. The caller has checked the length.
    auto deliverOffline = [&](const unsigned char* prefix, unsigned prefixLength, int payloadOffset,
                              int guidOffset)
    {
        // Cuts out the transport's fields, so that the user sees the prefix followed by the
        // payload. An out-of-band message passes its header byte as the prefix, which makes that
        // byte the message identifier.
        Packet* p = AllocPacket(prefixLength + (unsigned)(length - payloadOffset));
        if (p == nullptr)
            return;
        memcpy(p->data, prefix, prefixLength);
        memcpy(p->data + prefixLength, u + payloadOffset, (size_t)(length - payloadOffset));
        p->senderGUID = RakNetGUID(ReadBigEndian64(u + guidOffset));
        p->senderAddress = sa;
        // If the sender is also connected, the message gets its slot number.
        const int index = GetIndexFromSystemAddress(sa, true);
        if (index >= 0)
            p->senderAddress.systemIndex = p->senderGUID.systemIndex = (uint16_t)index;
        p->lobbyPort = lobbyPort;
        AddPacketToProducer(p);
    };
    // Short datagrams (1 or 2 bytes) carry nothing to act on; every branch below checks its length.
    if ((id == ID_PING || id == ID_PING_OPEN_CONNECTIONS) && length == 25)
    {
        // This kind of ping is answered only while there is room, so that a full host stays out of
        // the list that the caller builds; the plain ping is always answered.
        if (id == ID_PING_OPEN_CONNECTIONS && !AllowIncomingConnections())
            return true;
        // The pong holds identifier, echoed time, GUID and marker, 33 bytes in all, and then the
        // user's response.
        BitStream bs;
        bs.Write((unsigned char)ID_PONG);
        bs.WriteAlignedBytes(u + 1, 8);
        bs.Write(ownGUID);
        bs.WriteAlignedBytes(OFFLINE_MESSAGE_DATA_ID, 16);
        offlinePingResponseMutex.Lock();
        bs.WriteAlignedBytes(offlinePingResponse.GetData(), offlinePingResponse.GetNumberOfBytesUsed());
        offlinePingResponseMutex.Unlock();
        SendOffline(socket, (const char*)bs.GetData(), (int)bs.GetNumberOfBytesUsed(), sa);
        DeliverNotification(id, sa, UNASSIGNED_RAKNET_GUID, GetIndexFromSystemAddress(sa, true), lobbyPort);
    }
    else if (id == ID_PONG && length > 32 && length < 33 + (int)kMaxOfflinePayload + 1)
    {
        // The user gets the identifier and the echoed time, from which the round trip can be
        // computed, and then the response text.
        const unsigned char prefix[9] = {ID_PONG, u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8]};
        deliverOffline(prefix, 9, 33, 9);
    }
    else if (id == ID_OUT_OF_BAND_INTERNAL && length > 25 && length < 26 + (int)kMaxOfflinePayload + 1)
        deliverOffline(u + 1, 1, 26, 2);
    else if (id == ID_OPEN_CONNECTION_REPLY && length >= 31)
    {
        for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
            messageHandlerList[i]->OnDirectSocketReceive(data, (BitSize_t)length * 8, sa);
        // The reply holds the identifier, the marker to byte 17, the GUID to byte 25 and then the
        // address it was sent to, at least 31 bytes in all.
        const RakNetGUID responder(ReadBigEndian64(u + 17));
        BitStream in((unsigned char*)u, (unsigned)length, false);
        in.IgnoreBytes(25);
        SystemAddress reached;
        in.Read(reached);
        RequestedConnectionStruct* rcs = nullptr;
        requestedConnectionQueueMutex.Lock();
        unsigned at = 0;
        for (; at < requestedConnectionQueue.Size(); ++at)
            if (requestedConnectionQueue[at]->target == sa)
            {
                rcs = requestedConnectionQueue[at];
                break;
            }
        requestedConnectionQueueMutex.Unlock();
        // A reply that no queued attempt asked for is dropped, so a repeated reply does nothing.
        if (rcs == nullptr)
            return true;
        RemoteSystemStruct* r = GetRemoteSystemFromSystemAddress(sa, true, true);
        bool recent = false;
        // The reply was padded to the request's length, so its arrival shows that the path carries
        // this size both ways. The 28 bytes taken off before sending are added back for the slot's
        // datagram size.
        if (r == nullptr)
            r = AssignSystemAddressToRemoteSystemList(sa, RemoteSystemStruct::MODE_SENDER_UNVERIFIED,
                                                      rcs->socket.IsNull() ? socket : rcs->socket, &recent, reached,
                                                      length + 28, responder, lobbyPort);
        if (!recent)
        {
            if (r != nullptr)
            {
                // Keeps this connection out of the count of incoming ones.
                r->initiatedHere = true;
                r->connectMode = RemoteSystemStruct::MODE_CONNECTION_REQUESTED;
                if (rcs->timeoutTime != 0)
                    r->reliabilityLayer.SetTimeoutTime(rcs->timeoutTime);
                // The first message over the reliability layer: identifier, marker and GUID make
                // 25 bytes, and the password follows. ParseConnectionRequestPacket relies on that
                // offset.
                BitStream out;
                out.Write((unsigned char)ID_CONNECTION_REQUEST);
                out.WriteAlignedBytes(OFFLINE_MESSAGE_DATA_ID, 16);
                out.Write(ownGUID);
                out.WriteAlignedBytes((const unsigned char*)rcs->outgoingPassword, rcs->outgoingPasswordLength);
                SendImmediate((char*)out.GetData(), out.GetNumberOfBitsUsed(), SYSTEM_PRIORITY, RELIABLE, 0,
                              AddressOrGUID(sa), false, false, timeRead, 0);
            }
            else
            {
                // No slot was free on this side, so the user hears of a failed attempt.
                Packet* p = AllocPacket(1);
                if (p != nullptr)
                {
                    p->data[0] = ID_CONNECTION_ATTEMPT_FAILED;
                    p->bitSize = 8;
                    p->senderAddress = rcs->target;
                    p->senderGUID = responder;
                    AddPacketToProducer(p);
                }
            }
        }
        // Must stay last in this branch: it deletes the request that rcs points to.
        RemoveRequestedConnection(sa);
    }
    else if (((id == ID_CONNECTION_ATTEMPT_FAILED || id == ID_ALREADY_CONNECTED ||
               id == ID_NO_FREE_INCOMING_CONNECTIONS || id == ID_CONNECTION_BANNED || id == ID_IP_RECENTLY_CONNECTED) &&
              length >= 25) ||
             (id == ID_INCOMPATIBLE_PROTOCOL_VERSION && length == 26))
    {
        // The version byte moves the GUID from byte 17 to 18 in this one message.
        const RakNetGUID guid(ReadBigEndian64(u + (id == ID_INCOMPATIBLE_PROTOCOL_VERSION ? 18 : 17)));
        // A refusal is reported only if it ends an attempt that is still queued, so repeats and
        // stray refusals stay silent.
        if (RemoveRequestedConnection(sa))
            DeliverNotification(id, sa, guid, -1, lobbyPort);
    }
    else if (id == ID_OPEN_CONNECTION_REQUEST && length > 25)
    {
        // Checked before anything else in the request, as the remaining layout is only known for
        // the same version. The answer carries our version and GUID.
        if (u[1] != RAKNET_PROTOCOL_VERSION)
        {
            BitStream bs(26);
            bs.Write((unsigned char)ID_INCOMPATIBLE_PROTOCOL_VERSION);
            bs.Write((unsigned char)RAKNET_PROTOCOL_VERSION);
            bs.WriteAlignedBytes(OFFLINE_MESSAGE_DATA_ID, 16);
            bs.Write(ownGUID);
            SendOffline(socket, (const char*)bs.GetData(), (int)bs.GetNumberOfBytesUsed(), sa);
            return true;
        }
        for (unsigned i = 0; i < messageHandlerList.Size(); ++i)
            messageHandlerList[i]->OnDirectSocketReceive(data, (BitSize_t)length * 8, sa);
        const RakNetGUID requester(ReadBigEndian64(u + 2));
        SystemAddress reached = UNASSIGNED_SYSTEM_ADDRESS;
        // The address field ends at byte 32; a shorter request leaves it unassigned.
        if (length >= 32)
        {
            BitStream in((unsigned char*)u, (unsigned)length, false);
            in.IgnoreBytes(26);
            in.Read(reached);
        }
        // Searches by address and by GUID, since the same remote may come from a new address and
        // another one may reuse an old address.
        RemoteSystemStruct* a = GetRemoteSystemFromSystemAddress(sa, true, true);
        RemoteSystemStruct* b = GetRemoteSystemFromGUID(requester, true);
        unsigned char answer = ID_OPEN_CONNECTION_REPLY;
        if (a != nullptr || b != nullptr)
        {
            // If both searches lead to one slot that is still unverified, the earlier reply was
            // probably lost, and it is sent again. Any other hit means that the address or the
            // GUID is taken.
            if (!(a == b && a->connectMode == RemoteSystemStruct::MODE_SENDER_UNVERIFIED))
                answer = ID_ALREADY_CONNECTED;
        }
        else if (!AllowIncomingConnections())
            answer = ID_NO_FREE_INCOMING_CONNECTIONS;
        else
        {
            bool recent = false;
            AssignSystemAddressToRemoteSystemList(sa, RemoteSystemStruct::MODE_SENDER_UNVERIFIED, socket, &recent,
                                                  reached, length + 28, requester, lobbyPort);
            if (recent)
                answer = ID_IP_RECENTLY_CONNECTED;
        }
        BitStream bs;
        bs.Write(answer);
        bs.WriteAlignedBytes(OFFLINE_MESSAGE_DATA_ID, 16);
        if (answer == ID_OPEN_CONNECTION_REPLY)
        {
            bs.Write(ownGUID);
            bs.Write(sa);
            // The reply is padded to the size of the request, so that the way back is tested with
            // the same datagram size.
            while ((int)bs.GetNumberOfBytesUsed() < length)
                bs.Write((unsigned char)0);
            SocketLayer::SetDoNotFragment(socket->handle, 1);
            SendOffline(socket, (const char*)bs.GetData(), (int)bs.GetNumberOfBytesUsed(), sa);
            SocketLayer::SetDoNotFragment(socket->handle, 0);
        }
        else
        {
            bs.Write(requester);
            SendOffline(socket, (const char*)bs.GetData(), (int)bs.GetNumberOfBytesUsed(), sa);
        }
    }
    return true;
}

// Claims the first free slot and gives it a fresh state. It returns null when all slots are taken,
// or with *recent set when the same IP address connected a moment ago.
RakPeer::RemoteSystemStruct* RakPeer::AssignSystemAddressToRemoteSystemList(
    const SystemAddress& sa, RemoteSystemStruct::ConnectMode mode, RakNetSmartPtr<RakNetSocket> socket,
    bool* recent, const SystemAddress&, int mtu, const RakNetGUID& guid, unsigned short lobbyPort)
{
    const Time now = GetTime();
    // The limit is on connections from one IP address within 100 ms. Addresses of this machine are
    // exempt, so several local peers can connect at once.
    if (limitIPConnectionFrequency && !IsLoopbackAddress(AddressOrGUID(sa), false))
    {
        for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
        {
            const RemoteSystemStruct& r = remoteSystemList[i];
            // The first comparison of the times keeps the unsigned subtraction from wrapping.
            if (r.inUse && r.address.binaryAddress == sa.binaryAddress && r.connectedAt <= now &&
                now - r.connectedAt < 100)
            {
                *recent = true;
                return nullptr;
            }
        }
    }
    *recent = false;
    for (unsigned i = 0; i < maximumNumberOfPeers; ++i)
    {
        RemoteSystemStruct& r = remoteSystemList[i];
        if (r.inUse)
            continue;
        // The indices belonged to the previous remote's procedures and would call the wrong ones.
        r.remoteRPCMap.Clear();
        // Needs the slot's old address to remove the old table entry, so nothing may overwrite it
        // before this.
        ReferenceRemoteSystem(sa, i);
        // A datagram smaller than the starting size does not lower the slot below it.
        r.MTUSize = mtu > initialMTUSize ? mtu : initialMTUSize;
        r.guid = guid;
        r.inUse = true;
        // The reset comes first, and then the peer's settings are applied to the clean layer.
        r.reliabilityLayer.Reset(true, r.MTUSize);
        r.reliabilityLayer.SetSplitMessageProgressInterval(splitMessageProgressInterval);
        r.reliabilityLayer.SetUnreliableTimeout(unreliableTimeout);
        r.reliabilityLayer.SetTimeoutTime(peerTimeoutTime);
        // New connections start in the clear; a key is set only at the end of the secured
        // handshake.
        r.reliabilityLayer.SetEncryptionKey(nullptr);
        r.lobbyPort = lobbyPort;
        r.socket = socket;
        for (auto& e : r.pingHistory)
            e = RemoteSystemStruct::PingEntry();
        r.connectMode = mode;
        r.pingHistoryNext = 0;
        // 65535 means that nothing has been measured, and together with pingDue 0 it makes the
        // cycle ping as soon as the slot is connected.
        r.lowestPing = 65535;
        r.pingDue = 0;
        // Incoming is the default; the branch that handles a reply to our own request changes it.
        r.initiatedHere = false;
        r.connectedAt = now;
        r.reliableSentAt = now;
        r.externalAddress = UNASSIGNED_SYSTEM_ADDRESS;
        for (auto& a : r.internalAddresses)
            a = UNASSIGNED_SYSTEM_ADDRESS;
        r.connectionKeySet = false;
        return &r;
    }
    return nullptr;
}

// Checks the password and then either accepts at once or begins the key exchange. The caller has
// made sure that the slot is in a state that expects a request.
void RakPeer::ParseConnectionRequestPacket(RemoteSystemStruct* r, const SystemAddress& sa, const char* data,
                                           int byteSize)
{
    incomingPasswordMutex.Lock();
    // The password starts at byte 25. A request of 10 bytes gives a length of -15, which never
    // matches, and the pointer is held within the message.
    const bool passwordMatches = PasswordsEqual(data + (byteSize >= 25 ? 25 : byteSize), byteSize - 25,
                                                incomingPassword, incomingPasswordLength);
    incomingPasswordMutex.Unlock();
    if (!passwordMatches)
    {
        BitStream bs(9);
        bs.Write((unsigned char)ID_INVALID_PASSWORD);
        bs.Write(ownGUID);
        SendImmediate(bs, RELIABLE, sa, GetTimeUS());
        // The refusal has to reach the remote, so the slot stays until its outgoing data is sent
        // and then closes.
        r->connectMode = RemoteSystemStruct::MODE_DISCONNECT_SOON_SILENTLY;
        return;
    }
    // Set before the answer: HandleSecuredConnectionConfirmation accepts a confirmation only in
    // this mode.
    r->connectMode = RemoteSystemStruct::MODE_ANSWERING_REQUEST;
    char ip[32];
    sa.ToString(false, ip, sizeof(ip));
    if (!securityEnabled || IsInSecurityExceptionList(ip))
        OnConnectionRequest(r, nullptr, false);
    else
        SecuredConnectionResponse(sa);
}

void RakPeer::OnConnectionRequest(RemoteSystemStruct* r, const unsigned char* key, bool setKey)
{
    // Sent before the key comes into play, so it travels in the clear. The key is only stored
    // here; the layer gets it when the remote's first encrypted datagram arrives.
    SendConnectionRequestAccepted(r);
    r->connectionKeySet = setKey;
    if (setKey)
    {
        memcpy(r->connectionKey, key, 16);
        r->connectMode = RemoteSystemStruct::MODE_ENCRYPTION_PENDING;
    }
}

// Used for the first acceptance and for repeats. HandleConnectionAccepted reads the same order:
// the remote's address as seen here, its slot number, then our local addresses.
void RakPeer::SendConnectionRequestAccepted(RemoteSystemStruct* r)
{
    BitStream bs;
    bs.Write((unsigned char)ID_CONNECTION_REQUEST_ACCEPTED);
    bs.Write(r->address);
    bs.Write((unsigned short)GetIndexFromSystemAddress(r->address, true));
    for (const auto& a : ownAddresses)
        bs.Write(a);
    SendImmediate((char*)bs.GetData(), bs.GetNumberOfBitsUsed(), SYSTEM_PRIORITY, RELIABLE_ORDERED, 0,
                  AddressOrGUID(r->address), false, false, GetTimeUS(), 0);
}

// ---- connecting, pings and out-of-band messages ----

int RakPeer::SocketIndexFor(unsigned userSocketIndex) const
{
    // The list position is usually the same number, but the stored one is what the user counts by.
    for (unsigned i = 0; i < sockets.Size(); ++i)
        if (sockets[i]->userSocketIndex == userSocketIndex)
            return (int)i;
    return -1;
}

namespace
{
bool ResolveHost(const char* host, char (&ip)[64])
{
    if (host == nullptr || host[0] == 0)
        return false;
    // Text that looks numeric is copied unchecked as long as it fits; names are resolved here on
    // the caller's thread, which may block.
    if (!NonNumericHostString(host))
    {
        if (strlen(host) >= sizeof(ip))
            return false;
        strcpy(ip, host);
        return true;
    }
    return SocketLayer::DomainNameToIP(host, ip, sizeof(ip));
}
} // namespace

// Queues a connection attempt and returns at once. True says only that the attempt is queued; its
// outcome arrives later as a message through Receive.
bool RakPeer::Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                      unsigned connectionSocketIndex, unsigned attemptCount, unsigned attemptIntervalMs,
                      unsigned long long timeoutTime)
{
    if (host == nullptr || stopped || connectionSocketIndex >= sockets.Size())
        return false;
    // A secured connection needs the server's key pinned: any key offered would do otherwise.
    if (securityEnabled && !serverKeyPinned)
        return false;
    const int socketIndex = SocketIndexFor(connectionSocketIndex);
    char ip[64];
    if (!ResolveHost(host, ip))
        return false;
    // A null password has length 0, whatever length the caller gave.
    return SendConnectionRequest(ip, remotePort, passwordData, passwordData == nullptr ? 0 : passwordDataLength,
                                 socketIndex, attemptCount, attemptIntervalMs, timeoutTime,
                                 RakNetSmartPtr<RakNetSocket>());
}

bool RakPeer::ConnectWithSocket(const char* host, unsigned short remotePort, const char* passwordData,
                                int passwordDataLength, RakNetSmartPtr<RakNetSocket> socket, unsigned attemptCount,
                                unsigned attemptIntervalMs, unsigned long long timeoutTime)
{
    // The socket may belong to another peer or to the user; the shared pointer keeps it open for
    // as long as the attempt or the connection needs it.
    if (host == nullptr || stopped || socket.IsNull() || (securityEnabled && !serverKeyPinned))
        return false;
    char ip[64];
    if (!ResolveHost(host, ip))
        return false;
    return SendConnectionRequest(ip, remotePort, passwordData, passwordData == nullptr ? 0 : passwordDataLength, 0,
                                 attemptCount, attemptIntervalMs, timeoutTime, socket);
}

bool RakPeer::SendConnectionRequest(const char* host, unsigned short remotePort, const char* passwordData,
                                    int passwordDataLength, int socketIndex, unsigned int attemptCount,
                                    unsigned int attemptIntervalMs, TimeMS timeoutTime,
                                    RakNetSmartPtr<RakNetSocket> socket)
{
    SystemAddress target(host, remotePort);
    {
        std::lock_guard<std::recursive_mutex> lock(remoteSystemMutex);
        // One connection for each address: an active slot refuses a second attempt even while it
        // is still shaking hands.
        if (GetRemoteSystemFromSystemAddress(target, false, true) != nullptr)
            return false;
    }
    // Filled in completely before it is queued, because the update thread may act on it the moment
    // it appears.
    RequestedConnectionStruct* rcs = OP_NEW<RequestedConnectionStruct>(kFile, __LINE__);
    if (rcs == nullptr)
        return false;
    rcs->target = target;
    // The first request is due at once.
    rcs->nextRequestTime = GetTime();
    rcs->requestsMade = 0;
    // The length is stored in one byte, so longer passwords are cut to 255.
    if (passwordDataLength > 255)
        passwordDataLength = 255;
    if (passwordDataLength < 0)
        passwordDataLength = 0;
    if (passwordData != nullptr && passwordDataLength > 0)
        memcpy(rcs->outgoingPassword, passwordData, (size_t)passwordDataLength);
    rcs->outgoingPasswordLength = (unsigned char)passwordDataLength;
    rcs->socketIndex = socketIndex;
    rcs->attemptCount = attemptCount;
    rcs->attemptIntervalMs = attemptIntervalMs;
    rcs->timeoutTime = timeoutTime;
    rcs->socket = socket;
    rcs->action = 1;
    requestedConnectionQueueMutex.Lock();
    // Targets stay unique in the queue. Removal and replies find an entry by its address alone and
    // depend on that.
    for (unsigned i = 0; i < requestedConnectionQueue.Size(); ++i)
        if (requestedConnectionQueue[i]->target == target)
        {
            requestedConnectionQueueMutex.Unlock();
            OP_DELETE(rcs, kFile, __LINE__);
            return false;
        }
    requestedConnectionQueue.Push(rcs, kFile, __LINE__);
    requestedConnectionQueueMutex.Unlock();
    return true;
}

// Tells whether there was an entry, which callers use to decide if an incoming refusal concerns an
// attempt of this peer.
bool RakPeer::RemoveRequestedConnection(const SystemAddress& target)
{
    bool found = false;
    requestedConnectionQueueMutex.Lock();
    for (unsigned k = 0; k < requestedConnectionQueue.Size() && !found; ++k)
        if (requestedConnectionQueue[k]->target == target)
        {
            OP_DELETE(requestedConnectionQueue[k], kFile, __LINE__);
            requestedConnectionQueue.RemoveAtIndex(k);
            found = true;
        }
    requestedConnectionQueueMutex.Unlock();
    return found;
}

bool RakPeer::Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
                   unsigned connectionSocketIndex)
{
    char ip[64];
    if (!ResolveHost(host, ip))
        return false;
    const int index = SocketIndexFor(connectionSocketIndex);
    if (index < 0)
        return false;
    // The layout that ProcessOfflineNetworkPacket expects: identifier, eight bytes of time,
    // marker, 25 bytes together.
    BitStream bs(25);
    bs.Write((unsigned char)(onlyReplyOnAcceptingConnections ? ID_PING_OPEN_CONNECTIONS : ID_PING));
    bs.Write((unsigned long long)GetTime());
    bs.WriteAlignedBytes(OFFLINE_MESSAGE_DATA_ID, 16);
    SendOffline(sockets[index], (const char*)bs.GetData(), (int)bs.GetNumberOfBytesUsed(),
                SystemAddress(ip, remotePort));
    return true;
}

void RakPeer::SetOfflinePingResponse(const char* data, const unsigned int length)
{
    // A longer response makes pongs every receiver drops.
    if (length > kMaxOfflinePayload)
        return;
    offlinePingResponseMutex.Lock();
    // The new response replaces the old one. Null or an empty length leaves pongs without one.
    offlinePingResponse.Reset();
    if (data != nullptr && length > 0)
        offlinePingResponse.Write(data, length);
    offlinePingResponseMutex.Unlock();
}

// Hands out a pointer into the peer's own buffer. It stays good until the response is next set, so
// a caller who needs it longer must copy it.
void RakPeer::GetOfflinePingResponse(char** data, unsigned int* length)
{
    offlinePingResponseMutex.Lock();
    if (data != nullptr)
        *data = (char*)offlinePingResponse.GetData();
    if (length != nullptr)
        *length = offlinePingResponse.GetNumberOfBytesUsed();
    offlinePingResponseMutex.Unlock();
}

// Writes 26 bytes: identifier, header, GUID and marker. The receiver looks for the marker at byte
// 10 and takes what follows byte 26 as data.
void RakPeer::WriteOutOfBandHeader(BitStream* bitStream, unsigned char header)
{
    bitStream->Write((unsigned char)ID_OUT_OF_BAND_INTERNAL);
    bitStream->Write(header);
    bitStream->Write(ownGUID);
    bitStream->WriteAlignedBytes(OFFLINE_MESSAGE_DATA_ID, 16);
}

bool RakPeer::SendOutOfBand(const char* host, unsigned short remotePort, unsigned char header, const char* data,
                            unsigned int dataLength, unsigned connectionSocketIndex)
{
    if (!IsActive())
        return false;
    char ip[64];
    if (!ResolveHost(host, ip))
        return false;
    const int index = SocketIndexFor(connectionSocketIndex);
    // Longer data would be dropped by the receiver without a sign, so it is refused here.
    if (index < 0 || dataLength > kMaxOfflinePayload)
        return false;
    BitStream bs;
    WriteOutOfBandHeader(&bs, header);
    if (data != nullptr && dataLength > 0)
        bs.Write(data, dataLength);
    SendOffline(sockets[index], (const char*)bs.GetData(), (int)bs.GetNumberOfBytesUsed(),
                SystemAddress(ip, remotePort));
    return true;
}

bool RakPeer::AdvertiseSystem(const char* host, unsigned short remotePort, const char* data, int dataLength,
                              unsigned connectionSocketIndex)
{
    // Sent as an out-of-band message whose header becomes the identifier that the receiving user
    // sees.
    return SendOutOfBand(host, remotePort, ID_ADVERTISE_SYSTEM, data, dataLength < 0 ? 0 : (unsigned)dataLength,
                         connectionSocketIndex);
}

// Sends a two-byte datagram with a limited hop count. A peer that does receive it does nothing
// with so short a message.
void RakPeer::SendTTL(const char* host, unsigned short remotePort, int ttl, unsigned connectionSocketIndex)
{
    char ip[64];
    const int index = SocketIndexFor(connectionSocketIndex);
    // The sending call takes a dotted address, of which 15 characters is the longest.
    if (index < 0 || !ResolveHost(host, ip) || strlen(ip) > 15)
        return;
    char ip16[16];
    strcpy(ip16, ip);
    const char fakeData[2] = {0, 1};
    SocketLayer::Instance()->SendToTTL(sockets[index]->handle, fakeData, 2, ip16, remotePort, ttl);
}

// Incoming requests are compared with this under the same lock, so a change never shows half done.
// A null or empty password demands requests without one.
void RakPeer::SetIncomingPassword(const char* passwordData, int passwordDataLength)
{
    if (passwordData == nullptr || passwordDataLength < 0)
        passwordDataLength = 0;
    if (passwordDataLength > 255)
        passwordDataLength = 255;
    incomingPasswordMutex.Lock();
    if (passwordDataLength > 0)
        memcpy(incomingPassword, passwordData, (size_t)passwordDataLength);
    incomingPasswordLength = (unsigned char)passwordDataLength;
    incomingPasswordMutex.Unlock();
}

// Passing no buffer asks for the length alone.
void RakPeer::GetIncomingPassword(char* passwordData, int* passwordDataLength)
{
    if (passwordDataLength == nullptr)
        return;
    incomingPasswordMutex.Lock();
    if (passwordData == nullptr)
        *passwordDataLength = incomingPasswordLength;
    else
    {
        // *passwordDataLength is the buffer's size on entry and the number of bytes copied on
        // return. A password of 4 in a buffer of 10 gives 4, one of 20 gives 10.
        if (incomingPasswordLength < *passwordDataLength)
            *passwordDataLength = incomingPasswordLength;
        if (*passwordDataLength > 0)
            memcpy(passwordData, incomingPassword, (size_t)*passwordDataLength);
    }
    incomingPasswordMutex.Unlock();
}

// Which keys are given decides the role. The public pair pins the server that a client will
// accept, the two primes are a server's own private key, and no key at all makes a new private
// key. It has an effect only while the peer is stopped.
void RakPeer::InitializeSecurity(const char* pubKeyE, const char* pubKeyN, const char* privKeyP,
                                 const char* privKeyQ)
{
    if (!stopped)
        return;
    // Two calls, so that the previous value is random as well; cookies are checked against both.
    GenerateSYNCookieRandomNumber();
    GenerateSYNCookieRandomNumber();
    securityEnabled = true;
    // Cleared first, so that an earlier pin does not survive a call that gives no public key.
    serverKeyPinned = false;
    if (pubKeyE == nullptr && pubKeyN == nullptr && privKeyP == nullptr && privKeyQ == nullptr)
    {
        ownKeysGenerated = rsacrypt.generatePrivateKey(16);
        return;
    }
    if (pubKeyE != nullptr && pubKeyN != nullptr)
    {
        // The keys are raw memory: four bytes of exponent and 64 of modulus, copied without a
        // change of byte order.
        memcpy(&serverPublicExponent, pubKeyE, 4);
        memcpy(serverPublicModulus, pubKeyN, 64);
        serverKeyPinned = true;
    }
    if (privKeyP != nullptr && privKeyQ != nullptr)
    {
        // Each prime is eight words, and their product fills the 16 words of the public modulus.
        big::Leg p[8], q[8];
        memcpy(p, privKeyP, sizeof(p));
        memcpy(q, privKeyQ, sizeof(q));
        rsacrypt.setPrivateKey(p, q, 8);
    }
    ownKeysGenerated = false;
}

void RakPeer::DisableSecurity()
{
    if (!stopped)
        return;
    securityEnabled = false;
    serverKeyPinned = false;
}

// ---- the secured handshake ----

void RakPeer::GenerateSYNCookieRandomNumber()
{
    // The old value is kept, so that a cookie handed out just before the change is still accepted.
    memcpy(synCookieRandomPrevious, synCookieRandom, sizeof(synCookieRandom));
    FillSystemRandom(synCookieRandom, sizeof(synCookieRandom));
    // A new value is made by the first request after ten seconds, so a cookie stays valid until
    // two changes have happened.
    synCookieExpiry = GetTime() + 10000;
}

// A cookie is the hash of the remote's address, port and a secret random value. It can be computed
// again at any time, so none has to be stored while the remote's answer is pending.
void RakPeer::MakeSYNCookie(const SystemAddress& sa, const unsigned char random[20], unsigned char cookie[20]) const
{
    CSHA1 sha1;
    sha1.Reset();
    sha1.Update((const unsigned char*)&sa.binaryAddress, 4);
    sha1.Update((const unsigned char*)&sa.port, 2);
    sha1.Update(random, 20);
    sha1.Final();
    sha1.GetHash(cookie);
}

void RakPeer::SecuredConnectionResponse(const SystemAddress& sa)
{
    // The random value is renewed only when a request needs it, so an idle peer does no work for
    // it.
    if (synCookieExpiry < GetTime())
        GenerateSYNCookieRandomNumber();
    unsigned char cookie[20];
    MakeSYNCookie(sa, synCookieRandom, cookie);
    big::Leg modulus[16];
    rsacrypt.getPublicModulus(modulus);
    const uint32_t e = rsacrypt.getPublicExponent();
    // 89 bytes: identifier, 20 of cookie, 4 of exponent and 64 of modulus. The receiving cycle
    // accepts exactly this length.
    BitStream bs(89);
    bs.Write((unsigned char)ID_SECURED_CONNECTION_RESPONSE);
    bs.WriteAlignedBytes(cookie, 20);
    WriteWords(bs, &e, 1);
    WriteWords(bs, modulus, 16);
    SendImmediate(bs, UNRELIABLE, sa, GetTimeUS());
}

// The client's half of the key exchange. It checks the server's key, makes a random value, sends
// it encrypted with that key and derives the connection key from it and the cookie.
void RakPeer::SecuredConnectionConfirmation(RemoteSystemStruct* r, const char* data)
{
    if (r->connectMode != RemoteSystemStruct::MODE_CONNECTION_REQUESTED)
        return;
    const unsigned char* u = (const unsigned char*)data;
    uint32_t e = 0;
    big::Leg modulus[16];
    // The offsets follow the response's layout: the cookie at byte 1, the exponent at 21, the
    // modulus at 25.
    ReadWords(u + 21, &e, 1);
    ReadWords(u + 25, modulus, 16);
    // Only the pinned key is accepted: a client that pinned none refuses any key it is offered.
    if (!serverKeyPinned || e != serverPublicExponent || memcmp(modulus, serverPublicModulus, 64) != 0)
    {
        DeliverNotification(ID_RSA_PUBLIC_KEY_MISMATCH, r->address, r->guid,
                            GetIndexFromSystemAddress(r->address, true), r->lobbyPort);
        // The slot goes away without a notice to the remote; the user has been given the reason
        // just above.
        r->connectMode = RemoteSystemStruct::MODE_DISCONNECT_SOON_SILENTLY;
        return;
    }
    // Only the first 20 bytes are random and the rest stay zero. As the least significant word
    // comes first, the number has at most 160 bits and stays well below the 512-bit modulus.
    big::Leg plain[16] = {};
    big::Leg cipher[16];
    unsigned char random[20];
    FillSystemRandom(random, sizeof(random));
    memcpy(plain, random, sizeof(random));
    RSACrypt publicKey;
    if (!publicKey.setPublicKey(modulus, 16, e) || !publicKey.encrypt(cipher, plain))
        return;
    // The key is the first 16 random bytes combined with the first 16 of the cookie. The server
    // does the same with the decrypted value, so neither side sends the key itself.
    for (int j = 0; j < 16; ++j)
        r->connectionKey[j] = random[j] ^ u[1 + j];
    // Only stored for now; HandleConnectionAccepted gives it to the layer once the server has
    // accepted.
    r->connectionKeySet = true;
    BitStream bs(85);
    bs.Write((unsigned char)ID_SECURED_CONNECTION_CONFIRMATION);
    // The cookie goes back unchanged as proof that the response reached this address. The length
    // is 1 + 20 + 64 = 85 bytes.
    bs.WriteAlignedBytes(u + 1, 20);
    WriteWords(bs, cipher, 16);
    SendImmediate(bs, UNRELIABLE, r->address, GetTimeUS());
}

// The server's half: checks the cookie, decrypts the client's random value and derives the same
// key. A confirmation that fails a check is dropped, and the handshake limit closes the slot if no
// good one follows.
void RakPeer::HandleSecuredConnectionConfirmation(RemoteSystemStruct* r, const char* data)
{
    if (!securityEnabled || r->connectMode != RemoteSystemStruct::MODE_ANSWERING_REQUEST)
        return;
    const unsigned char* u = (const unsigned char*)data;
    unsigned char cookie[20];
    MakeSYNCookie(r->address, synCookieRandom, cookie);
    // The random value may have been renewed since the response, so the cookie is checked against
    // the current one and then the one before.
    if (memcmp(cookie, u + 1, 20) != 0)
    {
        MakeSYNCookie(r->address, synCookieRandomPrevious, cookie);
        if (memcmp(cookie, u + 1, 20) != 0)
            return;
    }
    big::Leg cipher[16], plain[16];
    ReadWords(u + 21, cipher, 16);
    if (!rsacrypt.decrypt(plain, cipher))
        return;
    unsigned char key[16];
    const unsigned char* plainBytes = (const unsigned char*)plain;
    // cookie now holds the value that matched, so it equals the one the client used.
    for (int j = 0; j < 16; ++j)
        key[j] = plainBytes[j] ^ cookie[j];
    // Sends the acceptance and waits in MODE_ENCRYPTION_PENDING for the first datagram under the
    // new key.
    OnConnectionRequest(r, key, true);
}
} // namespace RakNet

// The peer starts stopped, so it has no sockets or threads until Startup is called.
RakNet::RakPeerInterface* RakNetworkFactory::GetRakPeerInterface()
{
    return RakNet::OP_NEW<RakNet::RakPeer>("RakNet/Sources/RakNetworkFactory", __LINE__);
}

// Deleting a running peer shuts it down without telling the remotes. To send them a notice, call
// Shutdown with a block duration first.
void RakNetworkFactory::DestroyRakPeerInterface(RakNet::RakPeerInterface* i)
{
    RakNet::OP_DELETE(i, "RakNet/Sources/RakNetworkFactory", __LINE__);
}
