#include "RakNet/Sources/RPCMap.h"

#include "RakNet/Sources/RakMemoryOverride.h"

#include <cstring>

namespace
{
const char kRPCMapFile[] = "RakNet/Sources/RPCMap";

RPCNode* NewNode(const char* uniqueIdentifier, void* functionPointer, bool isPointerToMember)
{
    RPCNode* node = RakNet::OP_NEW<RPCNode>(kRPCMapFile, __LINE__);
    if (node == nullptr)
        return nullptr;
    const size_t length = strlen(uniqueIdentifier);
    node->rpcName = RakNet::OP_NEW_ARRAY<char>((int)length + 1, kRPCMapFile, __LINE__);
    if (node->rpcName == nullptr)
    {
        RakNet::OP_DELETE(node, kRPCMapFile, __LINE__);
        return nullptr;
    }
    memcpy(node->rpcName, uniqueIdentifier, length + 1);
    node->rpcFunction = functionPointer;
    node->isMember = isPointerToMember;
    node->memberFunction = RPCMemberFunction();
    return node;
}

void FreeNode(RPCNode* node)
{
    if (node == nullptr)
        return;
    RakNet::OP_DELETE_ARRAY(node->rpcName, kRPCMapFile, __LINE__);
    RakNet::OP_DELETE(node, kRPCMapFile, __LINE__);
}
} // namespace

RPCMap::RPCMap() {}

RPCMap::~RPCMap()
{
    Clear();
}

void RPCMap::Clear()
{
    for (unsigned i = 0; i < rpcSet.Size(); ++i)
        FreeNode(rpcSet[i]);
    rpcSet.Clear(false, kRPCMapFile, __LINE__);
}

RPCNode* RPCMap::GetNodeFromIndex(unsigned char index)
{
    return index < rpcSet.Size() ? rpcSet[index] : nullptr;
}

RPCNode* RPCMap::GetNodeFromFunctionName(const char* uniqueIdentifier)
{
    const unsigned char index = GetIndexFromFunctionName(uniqueIdentifier);
    return index == UNDEFINED_RPC_INDEX ? nullptr : rpcSet[index];
}

unsigned char RPCMap::GetIndexFromFunctionName(const char* uniqueIdentifier)
{
    if (uniqueIdentifier == nullptr)
        return UNDEFINED_RPC_INDEX;
    for (unsigned i = 0; i < rpcSet.Size() && i < UNDEFINED_RPC_INDEX; ++i)
        if (rpcSet[i] != nullptr && strcmp(rpcSet[i]->rpcName, uniqueIdentifier) == 0)
            return (unsigned char)i;
    return UNDEFINED_RPC_INDEX;
}

void RPCMap::AddIdentifierWithFunction(const char* uniqueIdentifier, void* functionPointer,
                                       bool isPointerToMember)
{
    if (uniqueIdentifier == nullptr || GetIndexFromFunctionName(uniqueIdentifier) != UNDEFINED_RPC_INDEX)
        return;
    unsigned slot = 0;
    while (slot < rpcSet.Size() && rpcSet[slot] != nullptr)
        ++slot;
    // Index 255 is the no-such-name answer: the 256th registration is refused.
    if (slot >= UNDEFINED_RPC_INDEX)
        return;
    RPCNode* node = NewNode(uniqueIdentifier, functionPointer, isPointerToMember);
    if (node == nullptr)
        return;
    if (slot < rpcSet.Size())
        rpcSet[slot] = node;
    else
        rpcSet.Insert(node, kRPCMapFile, __LINE__);
}

void RPCMap::AddIdentifierWithMemberFunction(const char* uniqueIdentifier, const RPCMemberFunction& function)
{
    if (function.invoke == nullptr)
        return;
    const unsigned char existing = GetIndexFromFunctionName(uniqueIdentifier);
    AddIdentifierWithFunction(uniqueIdentifier, (void*)function.invoke, true);
    const unsigned char index = GetIndexFromFunctionName(uniqueIdentifier);
    if (existing == UNDEFINED_RPC_INDEX && index != UNDEFINED_RPC_INDEX)
        rpcSet[index]->memberFunction = function;
}

void RPCMap::AddIdentifierAtIndex(const char* uniqueIdentifier, unsigned char insertionIndex)
{
    // 255 from a remote system names nothing: it is refused.
    if (uniqueIdentifier == nullptr || insertionIndex == UNDEFINED_RPC_INDEX)
        return;
    const unsigned char existing = GetIndexFromFunctionName(uniqueIdentifier);
    if (existing == insertionIndex)
        return;
    if (existing != UNDEFINED_RPC_INDEX)
    {
        FreeNode(rpcSet[existing]);
        rpcSet[existing] = nullptr;
    }
    RPCNode* node = NewNode(uniqueIdentifier, nullptr, false);
    if (node == nullptr)
        return;
    if (insertionIndex < rpcSet.Size())
    {
        FreeNode(rpcSet[insertionIndex]);
        rpcSet[insertionIndex] = node;
        return;
    }
    while (rpcSet.Size() < insertionIndex)
        rpcSet.Insert(nullptr, kRPCMapFile, __LINE__);
    rpcSet.Insert(node, kRPCMapFile, __LINE__);
}

void RPCMap::RemoveNode(const char* uniqueIdentifier)
{
    const unsigned char index = GetIndexFromFunctionName(uniqueIdentifier);
    if (index == UNDEFINED_RPC_INDEX)
        return;
    FreeNode(rpcSet[index]);
    rpcSet[index] = nullptr;
}
