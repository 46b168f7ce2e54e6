#pragma once

// Small services the networking code shares: the host's own addresses and name, the public-address
// test, resolution of configured service hosts, an ICMP echo shared between a script and the ping
// thread, and the broadcast of network messages to every active game object.

#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <string>

struct sockaddr_in;
class MessageIdentifier;
namespace RakNet
{
struct SystemAddress;
}

bool NetworkInitialize();
void NetworkCleanup();

// The up interfaces' IPv4 addresses in the system's order, "127.0.0.1" left out, at most 10; the
// count written.
int GetIPs(char ips[10][16]);
// The outgoing IPv4 address, found by a datagram connect to the probe address (nothing is sent);
// "0.0.0.0" while no probe address is set or none can be found.
std::string GetLocalIP();
// A public IPv4 address in dotted form; empty by default.
void SetLocalIPProbeAddress(const std::string& address);
const std::string& GetLocalIPProbeAddress();
// The host name, or GetLocalIP() when there is none.
std::string GetHostName();
std::string InAddrToIP(const sockaddr_in* address);
// True for a public address (network byte order): not inside 10/8, 169.254/16, 172.16/12 or
// 192.168/16 (each range's first and last address count as public) and not 127.0.0.1.
bool CompareToPrivateRange(uint32_t address);
// The test of the last address GetIPs lists, false when there is none; so the answer depends on
// the interfaces' order.
bool CheckForPublicAddress();
// The transport's resolution of a host name: dotted text in a buffer of the calling thread, or null.
const char* DNSLookup(const char* hostName);
// Resolves the host name into the address only while its IPv4 part is 0, keeping the port; logs
// the message as an error when it does not resolve. True when the address is set.
bool ResolveAddress(RakNet::SystemAddress& address, const char* hostName, const char* errorMessage);
// The Internet checksum over length bytes taken as native 16-bit words.
unsigned short makeChecksum(const void* data, int length);

// One echo request, shared by the script that asked for it and the ping thread; the last holder
// to release it destroys it.
class Ping
{
  public:
    explicit Ping(const std::string& ip);

    void Retain();
    void Release();

    int GetTime();
    bool GetIsDone();
    std::string GetIP();
    void SetTime(int milliseconds);
    void SetIsDone(bool done);

  private:
    ~Ping() = default;
    Ping(const Ping&) = delete;
    Ping& operator=(const Ping&) = delete;

    int m_Time;       // round trip in ms, -1 while unknown or on failure; under m_Mutex
    bool m_IsDone;    // under m_Mutex
    std::string m_IP; // under m_Mutex
    std::atomic<int> m_RefCount;
    Mutex m_Mutex;
};

// The ping thread's body: one echo to the ping's address, answered within a second or ending with
// time -1; always ends done, then releases the caller's reference.
void PingImpl(Ping* ping);

// Every active game object receives the message, with or without a network view.
void SendToAllNetworkViews(const MessageIdentifier& message, int value);
void SendToAllNetworkViews(const MessageIdentifier& message);
