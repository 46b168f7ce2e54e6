/*
 * Makes and releases the two kinds of packet logger through the memory hooks; a logger made here
 * must go back to the destroy call for its own type, so that allocation and release use the same
 * hooks.
 */
#include "RakNet/Sources/RakNetworkFactory.h"

#include "RakNet/Sources/PacketFileLogger.h"
#include "RakNet/Sources/RakMemoryOverride.h"

namespace
{
const char kRakNetworkFactoryFile[] = "RakNet/Sources/RakNetworkFactory";
} // namespace

RakNet::PacketLogger* RakNetworkFactory::GetPacketLogger()
{
    return RakNet::OP_NEW<RakNet::PacketLogger>(kRakNetworkFactoryFile, __LINE__);
}

RakNet::PacketFileLogger* RakNetworkFactory::GetPacketFileLogger()
{
    return RakNet::OP_NEW<RakNet::PacketFileLogger>(kRakNetworkFactoryFile, __LINE__);
}

void RakNetworkFactory::DestroyPacketLogger(RakNet::PacketLogger* i)
{
    RakNet::OP_DELETE(i, kRakNetworkFactoryFile, __LINE__);
}

void RakNetworkFactory::DestroyPacketFileLogger(RakNet::PacketFileLogger* i)
{
    RakNet::OP_DELETE(i, kRakNetworkFactoryFile, __LINE__);
}
