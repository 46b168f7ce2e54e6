#pragma once

// A started peer for the fuzz targets: offline datagrams from one sender, and messages from a
// connected sender wrapped by a reliability layer of the harness's own, which the peer's update
// thread then runs through its table of connection messages. Every send goes to an override: the
// harness's own layer's datagrams are kept for the peer, the peer's dropped.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/RakPeer.h"
#include "RakNet/Sources/RakSleep.h"
#include "RakNet/Sources/ReliabilityLayer.h"
#include "RakNet/Sources/SocketLayer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace FuzzPeer
{
const int kRemoteSocket = 1000000;
const unsigned char kIdentifier[16] = {0x00, 0xFF, 0xFF, 0x00, 0xFE, 0xFE, 0xFE, 0xFE,
                                       0xFD, 0xFD, 0xFD, 0xFD, 0x12, 0x34, 0x56, 0x78};

class CapturingLink : public RakNet::SocketLayerOverride
{
  public:
    int OverrideSendTo(int s, const char* data, int length, RakNet::SystemAddress) override
    {
        if (s == kRemoteSocket)
            captured.emplace_back(data, data + length);
        return 0;
    }
    int OverrideRecvFrom(int, RakNet::RakPeer*, char[1492], RakNet::SystemAddress*, bool) override
    {
        return 0;
    }
    std::vector<std::vector<char>> captured;
};

struct Harness
{
    Harness()
    {
        SocketLayer::Instance()->SetSocketLayerOverride(&link);
        RakNet::SocketDescriptor sd(0, "127.0.0.1");
        peer.SetMaximumIncomingConnections(4);
        peer.Startup(4, 0, &sd, 1);
        socket = RakNet::RakNetSmartPtr<RakNet::RakNetSocket>(
            RakNet::OP_NEW<RakNet::RakNetSocket>(__FILE__, __LINE__));
        socket->handle = peer.GetSocketDescriptor(0);
    }
    // Messages from the connected sender, each a reliable message of the fuzzer's layer.
    void SendMessage(const unsigned char* data, size_t length)
    {
        if (length == 0)
            return;
        now += 20000;
        layer.Send((char*)data, (RakNet::BitSize_t)length * 8, HIGH_PRIORITY, RELIABLE, 0, true, 1492, now,
                   0);
        layer.Update(kRemoteSocket, peerAddress, 1492, now, 0, plugins, nullptr, 0);
        for (const std::vector<char>& d : link.captured)
            peer.ProcessNetworkPacket(connected, d.data(), (int)d.size(), socket, now);
        link.captured.clear();
    }
    // An open-connection request, a connection request and the confirmation, as a client sends them.
    void Connect()
    {
        layer.Reset(true, 1492);
        std::vector<unsigned char> request(548, 0);
        request[0] = ID_OPEN_CONNECTION_REQUEST;
        request[1] = 11;
        memset(&request[2], 0x11, 8);
        memcpy(&request[10], kIdentifier, 16);
        peer.ProcessNetworkPacket(connected, (const char*)request.data(), (int)request.size(), socket, now);
        unsigned char connect[25] = {ID_CONNECTION_REQUEST};
        memcpy(connect + 1, kIdentifier, 16);
        memset(connect + 17, 0x11, 8);
        SendMessage(connect, sizeof(connect));
        RakNet::BitStream incoming;
        incoming.Write((unsigned char)ID_NEW_INCOMING_CONNECTION);
        for (int i = 0; i < 11; ++i)
            incoming.Write(peerAddress);
        SendMessage(incoming.GetData(), incoming.GetNumberOfBytesUsed());
    }
    void Drain()
    {
        while (RakNet::Packet* p = peer.Receive())
            peer.DeallocatePacket(p);
    }
    CapturingLink link;
    RakNet::RakPeer peer;
    RakNet::RakNetSmartPtr<RakNet::RakNetSocket> socket;
    RakNet::ReliabilityLayer layer;
    DataStructures::List<RakNet::PluginInterface2*> plugins;
    RakNet::SystemAddress connected{"127.0.0.5", 5000};
    RakNet::SystemAddress offline{"127.0.0.6", 6000};
    RakNet::SystemAddress peerAddress{"127.0.0.1", 1};
    RakNet::TimeUS now = RakNet::GetTimeUS();
};
} // namespace FuzzPeer
