#pragma once

// The transport's identity types: IPv4 endpoints, peer GUIDs, object network IDs, bind
// descriptions, send targets and received packets, with their text forms.
#include <cstddef>
#include <cstdint>

namespace RakNet
{
// A 24-bit counter of the reliability layer, held in a 32-bit word and wrapping at 2^24.
struct uint24_t
{
    uint32_t val;

    uint24_t()
        : val(0)
    {
    }
    uint24_t(uint32_t a)
        : val(a & 0x00FFFFFF)
    {
    }
    operator uint32_t() const { return val; }
    uint24_t operator++(int)
    {
        uint24_t previous(val);
        val = (val + 1) & 0x00FFFFFF;
        return previous;
    }
    uint24_t& operator++()
    {
        val = (val + 1) & 0x00FFFFFF;
        return *this;
    }
    uint24_t operator--(int)
    {
        uint24_t previous(val);
        val = (val - 1) & 0x00FFFFFF;
        return previous;
    }
    uint24_t& operator--()
    {
        val = (val - 1) & 0x00FFFFFF;
        return *this;
    }
    uint24_t& operator+=(uint32_t a)
    {
        val = (val + a) & 0x00FFFFFF;
        return *this;
    }
    uint24_t& operator-=(uint32_t a)
    {
        val = (val - a) & 0x00FFFFFF;
        return *this;
    }
    uint24_t operator+(uint32_t a) const { return uint24_t(val + a); }
    uint24_t operator-(uint32_t a) const { return uint24_t(val - a); }
    uint24_t operator/(uint32_t a) const { return uint24_t(val / a); }
};

struct SystemAddress
{
    SystemAddress();
    SystemAddress(const char* str, unsigned short port);
    SystemAddress(unsigned int binaryAddress, unsigned short port);

    // "UNASSIGNED_SYSTEM_ADDRESS", or the dotted address and, asked for, ":port"; cut to fit.
    void ToString(bool writePort, char* dest, size_t destLength) const;
    // The same text in one of eight rotating buffers of the calling thread.
    const char* ToString(bool writePort = true) const;
    // Parses "a.b.c.d[:port]", "localhost[:port]" or a host name (resolved); text that does not
    // parse leaves the fields as they were.
    void SetBinaryAddress(const char* str);

    bool operator==(const SystemAddress& right) const;
    bool operator!=(const SystemAddress& right) const;
    bool operator>(const SystemAddress& right) const;
    bool operator<(const SystemAddress& right) const;

    // IPv4 in network order as it lies in memory.
    uint32_t binaryAddress;
    // Host order.
    unsigned short port;
    // The remote system's slot in the peer, when known; equality ignores it.
    uint16_t systemIndex;
};

struct RakNetGUID
{
    RakNetGUID()
        : systemIndex(0xFFFF)
    {
    }
    explicit RakNetGUID(uint64_t value)
        : g(value)
        , systemIndex(0xFFFF)
    {
    }

    void ToString(char* dest, size_t destLength) const;
    const char* ToString() const;
    // The unsigned decimal number the text starts with (0 when none); false for null.
    bool FromString(const char* source);

    bool operator==(const RakNetGUID& right) const { return g == right.g; }
    bool operator!=(const RakNetGUID& right) const { return g != right.g; }
    bool operator>(const RakNetGUID& right) const { return g > right.g; }
    bool operator<(const RakNetGUID& right) const { return g < right.g; }

    uint64_t g;
    uint16_t systemIndex;
};

// A host name unless the text starts with a digit, or with '-' and a digit.
bool NonNumericHostString(const char* str);

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

// An object's identity across the network; peer-to-peer mode is always on.
struct NetworkID
{
    NetworkID();

    static bool IsPeerToPeerMode() { return true; }
    static void SetPeerToPeerMode(bool) {}

    bool operator==(const NetworkID& right) const;
    bool operator!=(const NetworkID& right) const;
    bool operator>(const NetworkID& right) const;
    bool operator<(const NetworkID& right) const;

    RakNetGUID guid;
    SystemAddress systemAddress;
    unsigned short localSystemAddress;

  private:
    // Negative, zero or positive by the GUIDs when this one's is assigned, else by the addresses.
    int CompareKey(const NetworkID& right) const;
};

extern const NetworkID UNASSIGNED_NETWORK_ID;

struct SocketDescriptor
{
    SocketDescriptor();
    SocketDescriptor(unsigned short port, const char* hostAddress);

    // 0 lets the system choose.
    unsigned short port;
    // The local interface to bind; empty for every interface.
    char hostAddress[32];
    uint16_t reserved;
};

// A send or lookup target: a GUID or an address, the other unassigned.
struct AddressOrGUID
{
    AddressOrGUID()
        : rakNetGuid(UNASSIGNED_RAKNET_GUID)
        , systemAddress(UNASSIGNED_SYSTEM_ADDRESS)
    {
    }
    AddressOrGUID(const RakNetGUID& guid)
        : rakNetGuid(guid)
        , systemAddress(UNASSIGNED_SYSTEM_ADDRESS)
    {
    }
    AddressOrGUID(const SystemAddress& address)
        : rakNetGuid(UNASSIGNED_RAKNET_GUID)
        , systemAddress(address)
    {
    }
    AddressOrGUID& operator=(const SystemAddress& address)
    {
        rakNetGuid = UNASSIGNED_RAKNET_GUID;
        systemAddress = address;
        return *this;
    }
    bool IsUndefined() const
    {
        return rakNetGuid == UNASSIGNED_RAKNET_GUID && systemAddress == UNASSIGNED_SYSTEM_ADDRESS;
    }

    RakNetGUID rakNetGuid;
    SystemAddress systemAddress;
};

// One message for the user; made and freed by the peer.
struct Packet
{
    // The system index is the sender's slot (65535 when it has none).
    SystemAddress senderAddress;
    RakNetGUID senderGUID;
    uint32_t length;
    uint32_t bitSize;
    // The local port of the socket the message arrived on; 0 for messages made locally.
    unsigned short lobbyPort;
    // The first byte is the message identifier.
    unsigned char* data;
    // True when data is a buffer of its own; false when it lies in the packet's block.
    bool deleteData;
};

class BitStream;
class RakPeerInterface;

// What a remote procedure receives.
struct RPCParameters
{
    // The parameter bits, null when there are none.
    unsigned char* data;
    uint32_t bitCount;
    SystemAddress sender;
    RakPeerInterface* peer;
    // The caller's time stamp in local milliseconds, 0 when the call had none.
    uint64_t timestamp;
    // The registered name, valid during the call.
    const char* name;
    // Starts empty; what the procedure writes goes back to a caller that waits for a reply.
    BitStream* replyStream;
};

// A packet of size bytes with a new buffer, or over the given data, which it then owns; null when
// memory runs out.
Packet* AllocPacket(unsigned int size, const char* file, unsigned int line);
Packet* AllocPacket(unsigned int size, unsigned char* data, const char* file, unsigned int line);
void DeallocatePacket(Packet* packet, const char* file, unsigned int line);
} // namespace RakNet

int _stricmp(const char* s1, const char* s2);
int _strnicmp(const char* s1, const char* s2, size_t n);
