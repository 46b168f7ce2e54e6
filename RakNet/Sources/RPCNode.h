#pragma once

// One remote procedure of a map: an owned copy of its name, the function to run (null for a name
// learned from a remote system) and whether that is a pointer to a class member.
namespace RakNet
{
class NetworkIDObject;
struct RPCParameters;
} // namespace RakNet

// A member procedure reached through a trampoline: a pointer to a member is 16 bytes on x86-64
// and does not fit the node's function pointer. MakeMemberRPC (NetworkIDManager.h) makes one.
struct RPCMemberFunction
{
    void (*invoke)(RakNet::NetworkIDObject* object, const RPCMemberFunction& self,
                   RakNet::RPCParameters* parameters) = nullptr;
    alignas(8) unsigned char memberPointer[16] = {};
};

struct RPCNode
{
    char* rpcName;
    void* rpcFunction;
    bool isMember;
    RPCMemberFunction memberFunction;
};
