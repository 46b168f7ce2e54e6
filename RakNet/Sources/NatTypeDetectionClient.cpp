#include "RakNet/Sources/NatTypeDetectionClient.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "RakNet/Sources/RakString.h"
#include "RakNet/Sources/SocketLayer.h"

#include <cstdio>
#include <unistd.h>

namespace RakNet
{
NatTypeDetectionClient::NatTypeDetectionClient()
    : serverAddress(UNASSIGNED_SYSTEM_ADDRESS)
{
}

NatTypeDetectionClient::~NatTypeDetectionClient()
{
    if (probeSocket >= 0)
        close(probeSocket);
}

bool NatTypeDetectionClient::IsInProgress() const
{
    return serverAddress != UNASSIGNED_SYSTEM_ADDRESS;
}

void NatTypeDetectionClient::Shutdown()
{
    serverAddress = UNASSIGNED_SYSTEM_ADDRESS;
    if (probeSocket >= 0)
    {
        close(probeSocket);
        probeSocket = -1;
    }
}

void NatTypeDetectionClient::DetectNATType(SystemAddress server)
{
    if (IsInProgress() || rakPeerInterface == nullptr)
        return;
    if (probeSocket < 0)
    {
        DataStructures::List<RakNetSmartPtr<RakNetSocket>> sockets;
        rakPeerInterface->GetSockets(sockets);
        char host[32] = "";
        if (sockets.Size() > 0 && sockets[0]->handle >= 0)
            SocketLayer::GetSystemAddress(sockets[0]->handle).ToString(false, host, sizeof(host));
        printf("Binding to local socket %s\n", host);
        probeSocket = CreateNonblockingBoundSocket(host);
        probePort = probeSocket >= 0 ? SocketLayer::GetLocalPort(probeSocket) : 0;
    }
    serverAddress = server;
    BitStream out;
    out.Write((unsigned char)ID_NAT_TYPE_DETECTION_REQUEST);
    out.Write(true);
    out.Write(probePort);
    rakPeerInterface->Send(&out, MEDIUM_PRIORITY, RELIABLE, 0, serverAddress, false);
    printf("Sending NAT type detection request, local port %d\n", probePort);
}

void NatTypeDetectionClient::Update()
{
    if (!IsInProgress() || probeSocket < 0)
        return;
    char data[1492];
    SystemAddress sender;
    if (NatTypeRecvFrom(data, probeSocket, sender) == 1 && data[0] == 0)
        OnCompletion(NAT_TYPE_NONE);
}

PluginReceiveResult NatTypeDetectionClient::OnReceive(Packet* packet)
{
    if (!IsInProgress() || packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    switch (packet->data[0])
    {
    case ID_NAT_TYPE_DETECTION_RESULT:
        // Only the server asked decides: anyone connected could otherwise end the detection, or
        // pass the user a result of its choosing; another sender's is dropped.
        if (packet->senderAddress == serverAddress && packet->length >= 2)
            OnCompletion((NATTypeDetectionResult)packet->data[1]);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    case ID_NAT_TYPE_DETECTION_REQUEST:
        // A probe names the address to answer: from the server only, or any peer could make this
        // one send datagrams where it likes.
        if (packet->senderAddress == serverAddress)
            OnTestPortRestricted(packet);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    case ID_OUT_OF_BAND_INTERNAL:
        // The out-of-band result comes from the server's other addresses; its GUID is the server's.
        if (packet->length >= 3 && packet->data[1] == 2)
        {
            if (packet->senderGUID == rakPeerInterface->GetGuidFromSystemAddress(serverAddress))
                OnCompletion((NATTypeDetectionResult)packet->data[2]);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        return RR_CONTINUE_PROCESSING;
    default:
        return RR_CONTINUE_PROCESSING;
    }
}

void NatTypeDetectionClient::OnClosedConnection(SystemAddress systemAddress, RakNetGUID, PI2_LostConnectionReason)
{
    if (IsInProgress() && systemAddress == serverAddress)
        Shutdown();
}

void NatTypeDetectionClient::OnTestPortRestricted(Packet* packet)
{
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    char host[64];
    unsigned short port = 0;
    if (!RakString::Deserialize(host, &in) || !in.Read(port))
        return;
    SystemAddress probe(host, port);
    if (probe == UNASSIGNED_SYSTEM_ADDRESS || port == 0)
        return;
    DataStructures::List<RakNetSmartPtr<RakNetSocket>> sockets;
    rakPeerInterface->GetSockets(sockets);
    if (sockets.Size() == 0 || sockets[0]->handle < 0)
        return;
    BitStream answer;
    answer.Write((unsigned char)3);
    answer.Write(rakPeerInterface->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS));
    SocketLayer::SendTo_PC(sockets[0]->handle, (const char*)answer.GetData(), (int)answer.GetNumberOfBytesUsed(),
                           probe.binaryAddress, probe.port);
}

void NatTypeDetectionClient::OnCompletion(NATTypeDetectionResult result)
{
    printf("Returning nat detection result to the user\n");
    Packet* p = rakPeerInterface->AllocatePacket(3);
    if (p != nullptr)
    {
        p->data[0] = ID_NAT_TYPE_DETECTION_RESULT;
        p->data[1] = (unsigned char)result;
        p->length = 2;
        p->bitSize = 16;
        p->senderAddress = serverAddress;
        p->senderAddress.systemIndex = 65535;
        p->senderGUID = rakPeerInterface->GetGuidFromSystemAddress(serverAddress);
        rakPeerInterface->PushBackPacket(p, true);
    }
    if (result != NAT_TYPE_PORT_RESTRICTED && result != NAT_TYPE_SYMMETRIC)
    {
        BitStream out;
        out.Write((unsigned char)ID_NAT_TYPE_DETECTION_REQUEST);
        out.Write(false);
        rakPeerInterface->Send(&out, HIGH_PRIORITY, RELIABLE, 0, serverAddress, false);
    }
    Shutdown();
}
} // namespace RakNet
