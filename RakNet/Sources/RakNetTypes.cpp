/*
 * Parses, prints, compares and allocates the values that the transport passes around: addresses,
 * GUIDs, network IDs, bind descriptions and packets. The unassigned constants defined here mark
 * missing values, and the comparisons and text forms test against them. The text forms without a
 * destination share a scheme of rotating buffers per thread. Packets come from the memory hooks
 * and must go back through DeallocatePacket, which knows whether the data is a block of its own.
 */
#include "RakNet/Sources/RakNetTypes.h"

#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/SocketLayer.h"

#include <arpa/inet.h>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace RakNet
{
namespace
{
SystemAddress MakeUnassignedAddress()
{
    return SystemAddress(0xFFFFFFFFu, 0xFFFF);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}


// Reads digits up to the first other character, so an empty text gives 0. The result keeps the low
// 16 bits: "70000" becomes 4464.
unsigned short ParsePort(const char* text)
{
    unsigned long value = 0;
    for (const char* c = text; IsDigit(*c); ++c)
        value = value * 10 + (unsigned long)(*c - '0');
    return (unsigned short)(value & 0xFFFF);
}

// Hands out the buffers in turn. With eight of them a returned text stays intact until the eighth
// further call on the same thread, which allows several addresses in one printf.
template <size_t Count, size_t Size> char* NextRotatingBuffer(char (&buffers)[Count][Size], unsigned& next)
{
    char* buffer = buffers[next];
    next = (next + 1) % Count;
    return buffer;
}
} // namespace

// Looks at no more than the first two characters, and str must not be null. An empty text counts
// as a host name.
bool NonNumericHostString(const char* str)
{
    if (IsDigit(str[0]))
        return false;
    if (str[0] == '-' && IsDigit(str[1]))
        return false;
    return true;
}

// The order of these definitions matters: NetworkID's constructor copies the two constants above
// it, and objects in one source file are initialised from top to bottom.
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS = MakeUnassignedAddress();
const RakNetGUID UNASSIGNED_RAKNET_GUID(0xFFFFFFFFFFFFFFFFull);
const NetworkID UNASSIGNED_NETWORK_ID;

SystemAddress::SystemAddress()
    : binaryAddress(0xFFFFFFFFu)
    , port(0xFFFF)
    , systemIndex(0xFFFF)
{
}

SystemAddress::SystemAddress(const char* str, unsigned short portValue)
    : binaryAddress(0xFFFFFFFFu)
    , port(0xFFFF)
    , systemIndex(0xFFFF)
{
    SetBinaryAddress(str);
    port = portValue;
}

SystemAddress::SystemAddress(unsigned int address, unsigned short portValue)
    : binaryAddress(address)
    , port(portValue)
    , systemIndex(0xFFFF)
{
}

void SystemAddress::ToString(bool writePort, char* dest, size_t destLength) const
{
    if (dest == nullptr || destLength == 0)
        return;
    // Equality ignores systemIndex, so an unassigned address that carries a slot number still
    // prints as the constant's name.
    if (*this == UNASSIGNED_SYSTEM_ADDRESS)
    {
        snprintf(dest, destLength, "%s", "UNASSIGNED_SYSTEM_ADDRESS");
        return;
    }
    in_addr address;
    address.s_addr = binaryAddress;
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, dotted, sizeof(dotted));
    if (writePort)
        snprintf(dest, destLength, "%s:%u", dotted, (unsigned)port);
    else
        snprintf(dest, destLength, "%s", dotted);
}

const char* SystemAddress::ToString(bool writePort) const
{
    // Per thread, so that two threads never write each other's text.
    static thread_local char s_Buffers[8][30];
    static thread_local unsigned s_Next = 0;
    char* buffer = NextRotatingBuffer(s_Buffers, s_Next);
    ToString(writePort, buffer, sizeof(s_Buffers[0]));
    return buffer;
}

void SystemAddress::SetBinaryAddress(const char* str)
{
    if (str == nullptr)
        return;
    if (NonNumericHostString(str))
    {
        if (strncasecmp(str, "localhost", 9) == 0)
        {
            binaryAddress = inet_addr("127.0.0.1");
            // For "localhost:6000" the colon is character 9 and the port text starts at character
            // 10. A bare "localhost" or "localhost:" leaves the port unchanged.
            if (str[9] == ':' && str[10] != 0)
            {
                char portPart[11];
                size_t i = 0;
                for (; i < 10 && str[10 + i] != 0; ++i)
                    portPart[i] = str[10 + i];
                portPart[i] = 0;
                port = ParsePort(portPart);
            }
            return;
        }
        // Sixteen bytes hold the longest dotted address and its terminator. A failed lookup leaves
        // the address unchanged, and this branch reads no port.
        char resolved[16];
        if (SocketLayer::DomainNameToIP(str, resolved, sizeof(resolved)))
            binaryAddress = inet_addr(resolved);
        return;
    }

    // The address part is at most 22 characters, the port part at most 10 and never past the
    // 32nd character of the text.
    char addressPart[23];
    char portPart[11];
    size_t index = 0;
    for (; str[index] != 0 && str[index] != ':' && index < 22; ++index)
        addressPart[index] = str[index];
    addressPart[index] = 0;
    portPart[0] = 0;
    if (str[index] != 0 && str[index + 1] != 0)
    {
        ++index;
        size_t portIndex = 0;
        for (; portIndex < 10 && str[index] != 0 && index < 32; ++index, ++portIndex)
            portPart[portIndex] = str[index];
        portPart[portIndex] = 0;
    }
    // inet_addr answers a malformed text with all ones, the same bits the unassigned address
    // holds.
    if (addressPart[0] != 0)
        binaryAddress = inet_addr(addressPart);
    if (portPart[0] != 0)
        port = ParsePort(portPart);
}

bool SystemAddress::operator==(const SystemAddress& right) const
{
    return binaryAddress == right.binaryAddress && port == right.port;
}

bool SystemAddress::operator!=(const SystemAddress& right) const
{
    return !(*this == right);
}

bool SystemAddress::operator>(const SystemAddress& right) const
{
    // Addresses are compared as the integers they form in memory, so on a little-endian machine
    // the order is not that of the dotted texts. It serves sorting and lookup, not ranges.
    return binaryAddress > right.binaryAddress || (binaryAddress == right.binaryAddress && port > right.port);
}

bool SystemAddress::operator<(const SystemAddress& right) const
{
    return binaryAddress < right.binaryAddress || (binaryAddress == right.binaryAddress && port < right.port);
}

void RakNetGUID::ToString(char* dest, size_t destLength) const
{
    if (dest == nullptr || destLength == 0)
        return;
    if (*this == UNASSIGNED_RAKNET_GUID)
        snprintf(dest, destLength, "%s", "UNASSIGNED_RAKNET_GUID");
    else
        snprintf(dest, destLength, "%" PRIu64, g);
}

const char* RakNetGUID::ToString() const
{
    static thread_local char s_Buffers[8][64];
    static thread_local unsigned s_Next = 0;
    char* buffer = NextRotatingBuffer(s_Buffers, s_Next);
    ToString(buffer, sizeof(s_Buffers[0]));
    return buffer;
}

bool RakNetGUID::FromString(const char* source)
{
    if (source == nullptr)
        return false;
    // Reading stops at the first character that is not a digit, and a number beyond 64 bits wraps.
    // The GUID's systemIndex is not touched.
    uint64_t value = 0;
    for (const char* c = source; IsDigit(*c); ++c)
        value = value * 10 + (uint64_t)(*c - '0');
    g = value;
    return true;
}

NetworkID::NetworkID()
    : guid(UNASSIGNED_RAKNET_GUID)
    , systemAddress(UNASSIGNED_SYSTEM_ADDRESS)
    , localSystemAddress(65535)
{
}

int NetworkID::CompareKey(const NetworkID& right) const
{
    if (guid != UNASSIGNED_RAKNET_GUID)
        return guid < right.guid ? -1 : (guid > right.guid ? 1 : 0);
    return systemAddress < right.systemAddress ? -1 : (systemAddress > right.systemAddress ? 1 : 0);
}

bool NetworkID::operator==(const NetworkID& right) const
{
    // The local number separates objects that share one owner, and it decides only when the owners
    // compare equal.
    return CompareKey(right) == 0 && localSystemAddress == right.localSystemAddress;
}

bool NetworkID::operator!=(const NetworkID& right) const
{
    return !(*this == right);
}

bool NetworkID::operator>(const NetworkID& right) const
{
    const int key = CompareKey(right);
    return key > 0 || (key == 0 && localSystemAddress > right.localSystemAddress);
}

bool NetworkID::operator<(const NetworkID& right) const
{
    const int key = CompareKey(right);
    return key < 0 || (key == 0 && localSystemAddress < right.localSystemAddress);
}

SocketDescriptor::SocketDescriptor()
    : port(0)
    , reserved(0)
{
    hostAddress[0] = 0;
}

SocketDescriptor::SocketDescriptor(unsigned short portValue, const char* host)
    : port(portValue)
    , reserved(0)
{
    hostAddress[0] = 0;
    // A host text longer than 31 characters is cut to fit and stays terminated.
    if (host != nullptr)
        snprintf(hostAddress, sizeof(hostAddress), "%s", host);
}

// Wraps a buffer that already exists. On success the packet owns data and frees it later; on
// failure data still belongs to the caller.
Packet* AllocPacket(unsigned int size, unsigned char* data, const char* file, unsigned int line)
{
    Packet* packet = (Packet*)rakMalloc_Ex(sizeof(Packet), file, line);
    if (packet == nullptr)
    {
        notifyOutOfMemory(file, line);
        return nullptr;
    }
    // The block comes from the raw allocator, so the constructors are run in place;
    // DeallocatePacket has the matching destructor call.
    new (packet) Packet();
    packet->data = data;
    packet->length = size;
    // Assumes whole bytes. Callers whose message ends inside a byte overwrite bitSize afterwards,
    // as DeliverMessage does.
    packet->bitSize = size << 3;
    packet->deleteData = true;
    packet->senderGUID = UNASSIGNED_RAKNET_GUID;
    packet->lobbyPort = 0;
    return packet;
}

Packet* AllocPacket(unsigned int size, const char* file, unsigned int line)
{
    // An empty packet still gets one byte, so that a null pointer here can only mean that memory
    // ran out.
    unsigned char* data = (unsigned char*)rakMalloc_Ex(size > 0 ? size : 1, file, line);
    if (data == nullptr)
    {
        notifyOutOfMemory(file, line);
        return nullptr;
    }
    Packet* packet = AllocPacket(size, data, file, line);
    if (packet == nullptr)
        rakFree_Ex(data, file, line);
    return packet;
}

void DeallocatePacket(Packet* packet, const char* file, unsigned int line)
{
    if (packet == nullptr)
        return;
    // A packet without a buffer of its own is one block with its data.
    if (packet->deleteData)
        rakFree_Ex(packet->data, file, line);
    // The data pointer lives inside the packet, so the buffer is freed first, then the packet is
    // destroyed, and its memory goes last.
    packet->~Packet();
    rakFree_Ex(packet, file, line);
}
} // namespace RakNet

int _stricmp(const char* s1, const char* s2)
{
    return strcasecmp(s1, s2);
}

int _strnicmp(const char* s1, const char* s2, size_t n)
{
    return strncasecmp(s1, s2, n);
}
