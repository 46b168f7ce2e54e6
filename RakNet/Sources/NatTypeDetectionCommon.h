#pragma once

// The kinds of NAT a detection can find, their names, which pairs can reach each other, and the
// non-blocking probe socket the detection client opens beside the peer's own.
#include "RakNet/Sources/RakNetTypes.h"

namespace RakNet
{
// One byte on the wire: a value the server sends outside the list still reaches the user.
enum NATTypeDetectionResult : unsigned char
{
    NAT_TYPE_NONE,
    NAT_TYPE_FULL_CONE,
    NAT_TYPE_ADDRESS_RESTRICTED,
    NAT_TYPE_PORT_RESTRICTED,
    NAT_TYPE_SYMMETRIC,
    NAT_TYPE_COUNT
};

bool CanConnect(NATTypeDetectionResult type1, NATTypeDetectionResult type2);
const char* NATTypeDetectionResultToString(NATTypeDetectionResult type);
const char* NATTypeDetectionResultToStringFriendly(NATTypeDetectionResult type);
// A UDP socket on an ephemeral port of the local address, non-blocking; -1 when none was made.
int CreateNonblockingBoundSocket(const char* bindAddr);
// One receive of at most 1,492 bytes; the sender filled in when something arrived.
int NatTypeRecvFrom(char* data, int socket, SystemAddress& sender);
} // namespace RakNet
