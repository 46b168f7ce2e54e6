#pragma once

// The transport's layer over IPv4 UDP sockets: binding, sends, blocking receives and the host's
// addresses. An installed override takes over sending and the non-blocking receive.
#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/RakNetSmartPtr.h"
#include "RakNet/Sources/RakNetSocket.h"
#include "RakNet/Sources/RakNetTypes.h"
#include "RakNet/Sources/RakString.h"

#include <cstddef>
#include <cstdint>

namespace RakNet
{
class RakPeer;

// Taken over by an application; the player installs none.
class SocketLayerOverride
{
  public:
    virtual ~SocketLayerOverride() {}
    virtual int OverrideSendTo(int s, const char* data, int length, SystemAddress systemAddress) = 0;
    // Bytes written into the 1,492-byte buffer; 0 or less when nothing arrived.
    virtual int OverrideRecvFrom(int s, RakPeer* rakPeer, char dataOut[1492], SystemAddress* senderOut,
                                 bool calledFromMainThread) = 0;
};
} // namespace RakNet

class SocketLayer
{
  public:
    // The largest datagram the transport reads.
    static const int kMaxDatagramBytes = 1492;
    // Where a non-blocking receive hands a datagram: the peer installs its handler.
    typedef void (*ProcessNetworkPacketFunction)(const RakNet::SystemAddress systemAddress, const char* data,
                                                 const int length, RakNet::RakPeer* rakPeer,
                                                 RakNet::RakNetSmartPtr<RakNet::RakNetSocket> rakNetSocket,
                                                 RakNet::TimeUS timeRead);

    static SocketLayer* Instance();

    // Binds a UDP socket on the port of the host address (any when null or empty); -1 on failure,
    // with the cause printed. Sockets stay blocking.
    static int CreateBoundSocket(unsigned short port, bool blockingSocket, const char* forceHostAddress,
                                 unsigned int sleepOn10048 = 0);
    static int CreateBoundSocket_PS3Lobby(unsigned short port, bool blockingSocket,
                                          const char* forceHostAddress);
    static bool IsPortInUse(unsigned short port, const char* hostAddress = nullptr);
    static void SetSocketOptions(int listenSocket);
    static void SetNonBlocking(int listenSocket);
    static int Connect(int writeSocket, unsigned int binaryAddress, unsigned short port);
    static unsigned short GetLocalPort(int s);
    static RakNet::SystemAddress GetSystemAddress(int s);
    static void SetDoNotFragment(int listenSocket, int opt) {}

    // 0 sent, 1 failed, -1 for no socket or no bytes; a console lobby port sends nothing and gives 0.
    int SendTo(int s, const char* data, int length, unsigned int binaryAddress, unsigned short port,
               unsigned short remotePortRakNetWasStartedOn_PS3);
    int SendTo(int s, const char* data, int length, const char ip[16], unsigned short port,
               unsigned short remotePortRakNetWasStartedOn_PS3);
    int SendToTTL(int s, const char* data, int length, const char ip[16], unsigned short port, int ttl);
    // Datagrams for one address, in order, in as few system calls as the system allows (an override
    // takes them one by one); each is sent as SendTo sends it, and a failed one is skipped.
    struct Datagram
    {
        const char* data;
        int length;
    };
    void SendToMany(int s, const Datagram* datagrams, int count, unsigned int binaryAddress, unsigned short port,
                    unsigned short remotePortRakNetWasStartedOn_PS3);
    static int SendTo_PC(int s, const char* data, int length, unsigned int binaryAddress,
                         unsigned short port);
    static int SendTo_PS3Lobby(int, const char*, int, unsigned int, unsigned short, unsigned short)
    {
        return 0;
    }
    static int SendTo_360(int, const char*, int, const char*, int, unsigned int, unsigned short) { return 0; }
    static int Write(int writeSocket, const char* data, int length);

    static void RecvFromBlocking(int s, RakNet::RakPeer* rakPeer,
                                 unsigned short remotePortRakNetWasStartedOn_PS3, char* dataOut,
                                 int* bytesReadOut, RakNet::SystemAddress* systemAddressOut,
                                 RakNet::TimeUS* timeRead);
    static void RawRecvFromNonBlocking(int s, unsigned short remotePortRakNetWasStartedOn_PS3, char* dataOut,
                                       int* bytesReadOut, RakNet::SystemAddress* systemAddressOut,
                                       RakNet::TimeUS* timeRead);
    int RecvFrom(int s, RakNet::RakPeer* rakPeer, int* errorCode,
                 RakNet::RakNetSmartPtr<RakNet::RakNetSocket> rakNetSocket,
                 unsigned short remotePortRakNetWasStartedOn_PS3);

    // The host's IPv4 addresses in interface order, at most 10, loopback included; the rest empty.
    static void GetMyIP(char ipList[10][16], unsigned int binaryAddresses[10]);
    static RakNet::RakString GetSubNetForSocketAndIp(int inSock, RakNet::RakString inIpString);
    // The first IPv4 address of a host name as dotted text in a buffer of the calling thread; null
    // when the name does not resolve.
    static const char* DomainNameToIP(const char* domainName);
    // The same into the caller's buffer (16 bytes hold every address).
    static bool DomainNameToIP(const char* domainName, char* out, size_t outLength);

    void SetSocketLayerOverride(RakNet::SocketLayerOverride* _slo) { slo = _slo; }
    RakNet::SocketLayerOverride* GetSocketLayerOverride() const { return slo; }
    static void SetProcessNetworkPacket(ProcessNetworkPacketFunction function)
    {
        s_ProcessNetworkPacket = function;
    }

  private:
    static SocketLayer I;
    static ProcessNetworkPacketFunction s_ProcessNetworkPacket;
    RakNet::SocketLayerOverride* slo = nullptr;
};
