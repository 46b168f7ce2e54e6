#pragma once

// One remote procedure of a map: an owned copy of its name, the function to run (null for a name
// learned from a remote system) and whether that is a pointer to a class member.
struct RPCNode
{
    char* rpcName;
    void* rpcFunction;
    bool isMember;
};
