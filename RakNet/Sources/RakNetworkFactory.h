#pragma once

// Makes and destroys peers and packet loggers through the transport's memory hooks.
namespace RakNet
{
class RakPeerInterface;
class PacketLogger;
class PacketFileLogger;
} // namespace RakNet

class RakNetworkFactory
{
  public:
    // Null when memory runs out. Defined with the peer.
    static RakNet::RakPeerInterface* GetRakPeerInterface();
    static void DestroyRakPeerInterface(RakNet::RakPeerInterface* i);
    static RakNet::PacketLogger* GetPacketLogger();
    static RakNet::PacketFileLogger* GetPacketFileLogger();
    static void DestroyPacketLogger(RakNet::PacketLogger* i);
    static void DestroyPacketFileLogger(RakNet::PacketFileLogger* i);
};
