/*
 * Answers whether two kinds of NAT can reach each other, turns a kind into text for people, and
 * opens and reads a non-blocking UDP socket for probes. The lookups keep no state and accept
 * values outside the enumeration, because a kind can arrive as a raw byte.
 */
#include "RakNet/Sources/NatTypeDetectionCommon.h"

#include "RakNet/Sources/SocketLayer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace RakNet
{
namespace
{
const char* const kUnknownNatType = "Error, unknown enum in NATTypeDetectionResult";
} // namespace

// The table is symmetric, so the order of the arguments does not matter. Port restricted with
// symmetric reads row 3, column 4 and gives false, while address restricted with symmetric gives
// true.
bool CanConnect(NATTypeDetectionResult type1, NATTypeDetectionResult type2)
{
    // Rows and columns none, full cone, address restricted, port restricted, symmetric.
    static const bool kConnectionGraph[NAT_TYPE_COUNT][NAT_TYPE_COUNT] = {
        {true, true, true, true, true},   {true, true, true, true, true},  {true, true, true, true, true},
        {true, true, true, true, false},  {true, true, true, false, false},
    };
    // Must come before the table is indexed; NAT_TYPE_COUNT itself is refused too.
    if ((unsigned)type1 >= NAT_TYPE_COUNT || (unsigned)type2 >= NAT_TYPE_COUNT)
        return false;
    return kConnectionGraph[type1][type2];
}

const char* NATTypeDetectionResultToString(NATTypeDetectionResult type)
{
    switch (type)
    {
    case NAT_TYPE_NONE:
        return "None";
    case NAT_TYPE_FULL_CONE:
        return "Full cone";
    case NAT_TYPE_ADDRESS_RESTRICTED:
        return "Address restricted";
    case NAT_TYPE_PORT_RESTRICTED:
        return "Port restricted";
    case NAT_TYPE_SYMMETRIC:
        return "Symmetric";
    default:
        return kUnknownNatType;
    }
}

const char* NATTypeDetectionResultToStringFriendly(NATTypeDetectionResult type)
{
    switch (type)
    {
    case NAT_TYPE_NONE:
        return "Open";
    case NAT_TYPE_FULL_CONE:
    case NAT_TYPE_ADDRESS_RESTRICTED:
        return "Relaxed";
    case NAT_TYPE_PORT_RESTRICTED:
        return "Moderate";
    case NAT_TYPE_SYMMETRIC:
        return "Strict";
    default:
        return kUnknownNatType;
    }
}

int CreateNonblockingBoundSocket(const char* bindAddr)
{
    const int s = SocketLayer::CreateBoundSocket(0, false, bindAddr);
    if (s < 0)
        return -1;
    // The current flags are read first so that adding O_NONBLOCK keeps them. Without it a receive
    // on an idle socket would block the caller.
    fcntl(s, F_SETFL, fcntl(s, F_GETFL, 0) | O_NONBLOCK);
    return s;
}

int NatTypeRecvFrom(char* data, int socket, SystemAddress& sender)
{
    sockaddr_in from = {};
    socklen_t length = sizeof(from);
    // The buffer must hold 1492 bytes, as no length is passed in. With nothing waiting the result
    // is -1, and sender is left untouched.
    const int received = (int)recvfrom(socket, data, 1492, 0, (sockaddr*)&from, &length);
    if (received > 0)
    {
        // The address stays in network byte order, while the port is converted to host order.
        sender.binaryAddress = from.sin_addr.s_addr;
        sender.port = ntohs(from.sin_port);
    }
    return received;
}
} // namespace RakNet
