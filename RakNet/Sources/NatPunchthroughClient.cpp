#include "RakNet/Sources/NatPunchthroughClient.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/PacketLogger.h"
#include "RakNet/Sources/RakPeerInterface.h"

#include <cstdarg>
#include <cstdio>

namespace RakNet
{
namespace
{
const char* const kNatPunchthroughFile = "NatPunchthroughClient.cpp";
// Sub-identifiers inside the out-of-band datagrams of an attempt.
const unsigned char ID_NAT_ESTABLISH_UNIDIRECTIONAL = 0;
const unsigned char ID_NAT_ESTABLISH_BIDIRECTIONAL = 1;

const char* FailureName(unsigned char id)
{
    switch (id)
    {
    case ID_NAT_TARGET_NOT_CONNECTED:
        return "ID_NAT_TARGET_NOT_CONNECTED";
    case ID_NAT_TARGET_UNRESPONSIVE:
        return "ID_NAT_TARGET_UNRESPONSIVE";
    default:
        return "ID_NAT_CONNECTION_TO_TARGET_LOST";
    }
}
} // namespace

void NatPunchthroughDebugInterface_Printf::OnClientMessage(const char* msg)
{
    printf("%s\n", msg);
}

void NatPunchthroughDebugInterface_PacketLogger::OnClientMessage(const char* msg)
{
    if (pl != nullptr)
        pl->WriteMiscellaneous("Nat", msg);
}

NatPunchthroughClient::SendPing::SendPing()
    : targetAddress(UNASSIGNED_SYSTEM_ADDRESS)
    , facilitator(UNASSIGNED_SYSTEM_ADDRESS)
    , targetGuid(UNASSIGNED_RAKNET_GUID)
{
    for (SystemAddress& id : internalIds)
        id = UNASSIGNED_SYSTEM_ADDRESS;
}

NatPunchthroughClient::NatPunchthroughClient() {}

NatPunchthroughClient::~NatPunchthroughClient()
{
    rakPeerInterface = nullptr;
    Clear();
}

void NatPunchthroughClient::Debug(const char* format, ...)
{
    if (debugInterface == nullptr)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    debugInterface->OnClientMessage(text);
}

bool NatPunchthroughClient::IsConnectedTo(SystemAddress address) const
{
    return rakPeerInterface != nullptr && address != UNASSIGNED_SYSTEM_ADDRESS &&
           rakPeerInterface->IsConnected(AddressOrGUID(address), false, false);
}

bool NatPunchthroughClient::IsFromFacilitator(const Packet* packet) const
{
    return sp.facilitator != UNASSIGNED_SYSTEM_ADDRESS && packet->senderAddress == sp.facilitator &&
           IsConnectedTo(sp.facilitator);
}

bool NatPunchthroughClient::OpenNAT(RakNetGUID destination, SystemAddress facilitator)
{
    if (rakPeerInterface == nullptr || !IsConnectedTo(facilitator))
        return false;
    const SystemAddress known = rakPeerInterface->GetSystemAddressFromGuid(destination);
    if (known != UNASSIGNED_SYSTEM_ADDRESS && rakPeerInterface->IsConnected(AddressOrGUID(known), true, true))
        return false;
    SendPunchthrough(destination, facilitator);
    return true;
}

void NatPunchthroughClient::SendPunchthrough(RakNetGUID destination, SystemAddress facilitator)
{
    // The facilitator asked is the one whose answers count.
    sp.facilitator = facilitator;
    BitStream out;
    out.Write((unsigned char)ID_NAT_PUNCHTHROUGH_REQUEST);
    out.Write(destination);
    rakPeerInterface->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false);
    Debug("Starting ID_NAT_PUNCHTHROUGH_REQUEST to guid %s.", destination.ToString());
}

unsigned short NatPunchthroughClient::GetUPNPInternalPort() const
{
    return rakPeerInterface != nullptr ? rakPeerInterface->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0).port : 0;
}

RakString NatPunchthroughClient::GetUPNPInternalAddress() const
{
    if (rakPeerInterface == nullptr)
        return RakString();
    char text[64];
    rakPeerInterface->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0).ToString(false, text, sizeof(text));
    return RakString(text);
}

void NatPunchthroughClient::OnAttach()
{
    Clear();
}

void NatPunchthroughClient::OnDetach()
{
    Clear();
}

void NatPunchthroughClient::OnRakPeerShutdown()
{
    Clear();
}

void NatPunchthroughClient::Clear()
{
    OnReadyForNextPunchthrough();
    failedAttemptList.Clear(false, kNatPunchthroughFile, __LINE__);
}

void NatPunchthroughClient::OnReadyForNextPunchthrough()
{
    if (rakPeerInterface == nullptr)
        return;
    sp.nextActionTime = 0;
    if (sp.facilitator == UNASSIGNED_SYSTEM_ADDRESS)
        return;
    BitStream out;
    out.Write((unsigned char)ID_NAT_CLIENT_READY);
    rakPeerInterface->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, sp.facilitator, false);
}

void NatPunchthroughClient::SendOutOfBand(SystemAddress address, unsigned char oobId)
{
    if (address == UNASSIGNED_SYSTEM_ADDRESS || address.port == 0)
        return;
    BitStream out;
    out.Write(oobId);
    out.Write(sp.sessionId);
    if (oobId == ID_NAT_ESTABLISH_BIDIRECTIONAL)
        out.Write(address.port);
    char host[32];
    address.ToString(false, host, sizeof(host));
    rakPeerInterface->SendOutOfBand(host, address.port, ID_OUT_OF_BAND_INTERNAL, (const char*)out.GetData(),
                                    out.GetNumberOfBytesUsed(), 0);
    Debug(oobId == ID_NAT_ESTABLISH_BIDIRECTIONAL
              ? "Sent OOB ID_NAT_ESTABLISH_BIDIRECTIONAL to guid %s, system address %s."
              : "Sent OOB ID_NAT_ESTABLISH_UNIDIRECTIONAL to guid %s, system address %s.",
          sp.targetGuid.ToString(), address.ToString(true));
}

void NatPunchthroughClient::SendTTL(SystemAddress address)
{
    if (address == UNASSIGNED_SYSTEM_ADDRESS || address.port == 0)
        return;
    char host[32];
    address.ToString(false, host, sizeof(host));
    rakPeerInterface->SendTTL(host, address.port, 3, 0);
}

void NatPunchthroughClient::PushResult(unsigned char id, SystemAddress address, RakNetGUID guid)
{
    Packet* p = rakPeerInterface->AllocatePacket(2);
    if (p == nullptr)
        return;
    p->data[0] = id;
    p->data[1] = sp.weAreSender ? 1 : 0;
    p->senderAddress = address;
    p->senderAddress.systemIndex = 65535;
    p->senderGUID = guid;
    p->senderGUID.systemIndex = 65535;
    rakPeerInterface->PushBackPacket(p, true);
}

void NatPunchthroughClient::PushSuccess()
{
    PushResult(ID_NAT_PUNCHTHROUGH_SUCCEEDED, sp.targetAddress, sp.targetGuid);
}

void NatPunchthroughClient::PushFailure()
{
    PushResult(ID_NAT_PUNCHTHROUGH_FAILED, sp.targetAddress, sp.targetGuid);
}

bool NatPunchthroughClient::IsInFailureQueue(RakNetGUID guid) const
{
    for (unsigned i = 0; i < failedAttemptList.Size(); ++i)
        if (failedAttemptList[i].guid == guid)
            return true;
    return false;
}

bool NatPunchthroughClient::RemoveFromFailureQueue()
{
    for (unsigned i = 0; i < failedAttemptList.Size(); ++i)
        if (failedAttemptList[i].guid == sp.targetGuid)
        {
            failedAttemptList.RemoveAtIndexFast(i);
            return true;
        }
    return false;
}

void NatPunchthroughClient::Update()
{
    const TimeMS now = GetTimeMS();
    if (rakPeerInterface == nullptr || sp.nextActionTime == 0 || now <= sp.nextActionTime)
        return;
    const TimeMS t = sp.nextActionTime;
    if (sp.testMode == SendPing::TESTING_INTERNAL_IPS)
    {
        const int at = sp.attemptCount < kMaxInternalIds ? sp.attemptCount : kMaxInternalIds - 1;
        SendOutOfBand(sp.internalIds[at], ID_NAT_ESTABLISH_UNIDIRECTIONAL);
        if (++sp.retryCount >= pc.sendsPerInternalAddress)
        {
            ++sp.attemptCount;
            sp.retryCount = 0;
        }
        const int toCheck = pc.internalAddressesToCheck < kMaxInternalIds ? pc.internalAddressesToCheck : kMaxInternalIds;
        if (sp.attemptCount >= toCheck)
        {
            if (pc.waitAfterInternal > 0)
            {
                sp.testMode = SendPing::WAITING_FOR_INTERNAL_IPS_RESPONSE;
                sp.nextActionTime = t + (TimeMS)pc.waitAfterInternal;
                return;
            }
            sp.testMode = SendPing::TESTING_EXTERNAL_IPS_FROM_FACILITATOR_PORT;
            sp.attemptCount = 0;
        }
        else
        {
            sp.nextActionTime = t + pc.internalAttemptInterval;
            return;
        }
    }
    else if (sp.testMode == SendPing::WAITING_FOR_INTERNAL_IPS_RESPONSE)
    {
        sp.testMode = SendPing::TESTING_EXTERNAL_IPS_FROM_FACILITATOR_PORT;
        sp.attemptCount = 0;
    }
    if (sp.testMode == SendPing::TESTING_EXTERNAL_IPS_FROM_FACILITATOR_PORT)
    {
        SystemAddress target = sp.targetAddress;
        target.port = (unsigned short)(target.port + sp.attemptCount);
        SendOutOfBand(target, ID_NAT_ESTABLISH_UNIDIRECTIONAL);
        if (++sp.retryCount >= pc.sendsPerExternalPort)
        {
            ++sp.attemptCount;
            sp.retryCount = 0;
            sp.nextActionTime = t + (TimeMS)pc.waitBetweenPorts;
        }
        else
            sp.nextActionTime = t + pc.externalAttemptInterval;
        if (sp.attemptCount >= pc.predictivePortRange)
        {
            sp.testMode = SendPing::WAITING_AFTER_ALL_ATTEMPTS;
            sp.nextActionTime = t + (TimeMS)pc.waitAfterAllAttempts;
        }
        return;
    }
    if (sp.testMode == SendPing::WAITING_AFTER_ALL_ATTEMPTS)
    {
        OnPunchthroughFailure();
        return;
    }
    if (sp.testMode == SendPing::PUNCHING_FIXED_PORT)
    {
        SendOutOfBand(sp.targetAddress, ID_NAT_ESTABLISH_BIDIRECTIONAL);
        if (++sp.retryCount >= sp.punchingFixedPortAttempts)
        {
            Debug("Likely unidirectional punchthrough failure to guid %s, system address %s.",
                  sp.targetGuid.ToString(), sp.targetAddress.ToString(true));
            sp.testMode = SendPing::WAITING_AFTER_ALL_ATTEMPTS;
            sp.nextActionTime = t + (TimeMS)pc.waitAfterAllAttempts;
        }
        else if (pc.sendsPerExternalPort > 0 && sp.retryCount % pc.sendsPerExternalPort == 0)
            sp.nextActionTime = t + (TimeMS)pc.waitBetweenPorts;
        else
            sp.nextActionTime = t + pc.externalAttemptInterval;
    }
}

void NatPunchthroughClient::OnPunchthroughFailure()
{
    if (!pc.retryOnFailure)
    {
        Debug("Failed punchthrough once. Returning failure to guid %s, system address %s to user.",
              sp.targetGuid.ToString(), sp.targetAddress.ToString(true));
        PushFailure();
        OnReadyForNextPunchthrough();
        return;
    }
    if (IsInFailureQueue(sp.targetGuid))
    {
        Debug("Failed punchthrough twice. Returning failure to guid %s, system address %s to user.",
              sp.targetGuid.ToString(), sp.targetAddress.ToString(true));
        PushFailure();
        OnReadyForNextPunchthrough();
        RemoveFromFailureQueue();
        return;
    }
    if (IsConnectedTo(sp.facilitator))
    {
        Debug("First punchthrough failure on guid %s, system address %s. Reattempting.", sp.targetGuid.ToString(),
              sp.targetAddress.ToString(true));
        AddrAndGuid entry;
        entry.addr = sp.targetAddress;
        entry.guid = sp.targetGuid;
        failedAttemptList.Push(entry, kNatPunchthroughFile, __LINE__);
        OnReadyForNextPunchthrough();
        if (sp.weAreSender)
            SendPunchthrough(sp.targetGuid, sp.facilitator);
        return;
    }
    Debug("Not connected to facilitator, so cannot retry punchthrough after first failure. Returning failure onj "
          "guid %s, system address %s to user.",
          sp.targetGuid.ToString(), sp.targetAddress.ToString(true));
    PushFailure();
    sp.nextActionTime = 0;
}

void NatPunchthroughClient::OnConnectAtTime(Packet* packet)
{
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    unsigned long long when = 0;
    uint16_t session = 0;
    SendPing next;
    next.facilitator = sp.facilitator;
    bool sender = false;
    unsigned char id = 0;
    bool read = in.Read(when) && in.Read(id) && in.Read(session) && in.Read(next.targetAddress);
    for (int i = 0; read && i < kMaxInternalIds; ++i)
        read = in.Read(next.internalIds[i]);
    read = read && in.Read(next.targetGuid) && in.Read(sender);
    if (!read)
        return;
    sp = next;
    sp.sessionId = session;
    sp.weAreSender = sender;
    // Time 0 means no attempt: an attempt due at once starts at the first update.
    sp.nextActionTime = when != 0 ? when : 1;
    sp.attemptCount = 0;
    sp.retryCount = 0;
    sp.testMode = pc.internalAddressesToCheck > 0 ? SendPing::TESTING_INTERNAL_IPS
                                                  : SendPing::TESTING_EXTERNAL_IPS_FROM_FACILITATOR_PORT;
}

void NatPunchthroughClient::OnGetMostRecentPort(Packet* packet)
{
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    uint16_t session = 0;
    if (!in.Read(session))
        return;
    BitStream out;
    out.Write((unsigned char)ID_NAT_GET_MOST_RECENT_PORT);
    out.Write(session);
    out.Write(mostRecentExternalPort);
    rakPeerInterface->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->senderAddress, false);
    sp.facilitator = packet->senderAddress;
}

void NatPunchthroughClient::OnFailureNotification(Packet* packet)
{
    const unsigned char id = packet->data[0];
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    RakNetGUID guid;
    if (!in.Read(guid))
        return;
    if (id != ID_NAT_TARGET_NOT_CONNECTED)
    {
        uint16_t session = 0;
        if (!in.Read(session) || session != sp.sessionId)
            return;
    }
    for (unsigned i = 0; i < failedAttemptList.Size(); ++i)
        if (failedAttemptList[i].guid == guid)
        {
            Debug("Punchthrough retry to guid %s failed due to %s.", guid.ToString(), FailureName(id));
            failedAttemptList.RemoveAtIndexFast(i);
            break;
        }
    Debug("Punchthrough attempt to guid %s failed due to %s.", guid.ToString(), FailureName(id));
    sp.nextActionTime = 0;
}

PluginReceiveResult NatPunchthroughClient::OnReceive(Packet* packet)
{
    if (packet->length == 0 || rakPeerInterface == nullptr)
        return RR_CONTINUE_PROCESSING;
    switch (packet->data[0])
    {
    case ID_OUT_OF_BAND_INTERNAL:
    {
        if (packet->length < 2)
            return RR_CONTINUE_PROCESSING;
        // Other sub-identifiers, and datagrams of an attempt that ended, have nothing to act on.
        if (packet->data[1] > ID_NAT_ESTABLISH_BIDIRECTIONAL || sp.nextActionTime == 0)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        BitStream in(packet->data, packet->length, false);
        in.IgnoreBytes(2);
        uint16_t session = 0;
        if (!in.Read(session) || session != sp.sessionId)
            return RR_CONTINUE_PROCESSING;
        if (packet->senderGUID != sp.targetGuid)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        if (packet->data[1] == ID_NAT_ESTABLISH_UNIDIRECTIONAL)
        {
            Debug("Received ID_NAT_ESTABLISH_UNIDIRECTIONAL from guid %s, system address %s.",
                  packet->senderGUID.ToString(), packet->senderAddress.ToString(true));
            if (sp.testMode != SendPing::PUNCHING_FIXED_PORT)
            {
                sp.testMode = SendPing::PUNCHING_FIXED_PORT;
                sp.retryCount += pc.sendsPerExternalPort * sp.attemptCount;
                sp.targetAddress = packet->senderAddress;
                sp.targetAddress.systemIndex = 65535;
                sp.punchingFixedPortAttempts = pc.predictivePortRange * pc.sendsPerExternalPort;
            }
            SendOutOfBand(sp.targetAddress, ID_NAT_ESTABLISH_BIDIRECTIONAL);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        uint16_t port = 0;
        if (in.Read(port))
            mostRecentExternalPort = port;
        SystemAddress from = packet->senderAddress;
        from.systemIndex = 65535;
        SendOutOfBand(from, ID_NAT_ESTABLISH_BIDIRECTIONAL);
        sp.targetAddress = from;
        PushSuccess();
        OnReadyForNextPunchthrough();
        const bool second = RemoveFromFailureQueue();
        Debug(second ? "Punchthrough to guid %s, system address %s succeeded on 2nd attempt."
                     : "Punchthrough to guid %s, system address %s succeeded on 1st attempt.",
              sp.targetGuid.ToString(), sp.targetAddress.ToString(true));
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_TIMESTAMP:
        if (packet->length > 9 && packet->data[9] == ID_NAT_CONNECT_AT_TIME)
        {
            // Only the facilitator this client asked (or named), and only whole (every field read):
            // a start names the addresses the client will send to.
            if (IsFromFacilitator(packet))
                OnConnectAtTime(packet);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        return RR_CONTINUE_PROCESSING;
    case ID_NAT_GET_MOST_RECENT_PORT:
        if (IsFromFacilitator(packet))
            OnGetMostRecentPort(packet);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_TARGET_UNRESPONSIVE:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
        // Only the facilitator reports on an attempt: another peer's notice would end it.
        if (!IsFromFacilitator(packet))
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        OnFailureNotification(packet);
        return RR_CONTINUE_PROCESSING;
    case ID_NAT_ALREADY_IN_PROGRESS:
    {
        BitStream in(packet->data, packet->length, false);
        in.IgnoreBytes(1);
        RakNetGUID guid;
        if (in.Read(guid))
            Debug("Punchthrough retry to guid %s failed due to ID_NAT_ALREADY_IN_PROGRESS. Returning failure.",
                  guid.ToString());
        return RR_CONTINUE_PROCESSING;
    }
    default:
        return RR_CONTINUE_PROCESSING;
    }
}

void NatPunchthroughClient::OnNewConnection(SystemAddress systemAddress, RakNetGUID, bool)
{
    if (rakPeerInterface == nullptr)
        return;
    const SystemAddress external = rakPeerInterface->GetExternalID(systemAddress);
    if (external != UNASSIGNED_SYSTEM_ADDRESS)
        mostRecentExternalPort = external.port;
}

void NatPunchthroughClient::OnClosedConnection(SystemAddress systemAddress, RakNetGUID, PI2_LostConnectionReason)
{
    if (sp.facilitator == UNASSIGNED_SYSTEM_ADDRESS || systemAddress != sp.facilitator)
        return;
    for (unsigned i = 0; i < failedAttemptList.Size();)
    {
        const AddrAndGuid entry = failedAttemptList[i];
        if (sp.nextActionTime != 0 && entry.guid == sp.targetGuid)
        {
            ++i;
            continue;
        }
        failedAttemptList.RemoveAtIndex(i);
        PushResult(ID_NAT_PUNCHTHROUGH_FAILED, entry.addr, entry.guid);
    }
}
} // namespace RakNet
