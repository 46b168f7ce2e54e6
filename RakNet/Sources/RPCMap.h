#pragma once

// Names of remote procedures to one-byte indices, so that a call travels as an index. A slot's
// index is its position; slots never move and may be empty. 255 means no such name, so a map holds
// at most 255 entries.
#include "RakNet/Sources/DS_List.h"
#include "RakNet/Sources/RPCNode.h"

struct RPCMap
{
  public:
    // The index that means no such name.
    static const unsigned char UNDEFINED_RPC_INDEX = 255;

    RPCMap();
    ~RPCMap();
    RPCMap(const RPCMap&) = delete;
    RPCMap& operator=(const RPCMap&) = delete;

    void Clear();
    RPCNode* GetNodeFromIndex(unsigned char index);
    RPCNode* GetNodeFromFunctionName(const char* uniqueIdentifier);
    unsigned char GetIndexFromFunctionName(const char* uniqueIdentifier);
    // A name already registered keeps its first function; a map of 255 entries refuses more.
    void AddIdentifierWithFunction(const char* uniqueIdentifier, void* functionPointer,
                                   bool isPointerToMember);
    // The same for a member procedure; the node's function is then the trampoline's own.
    void AddIdentifierWithMemberFunction(const char* uniqueIdentifier, const RPCMemberFunction& function);
    // Records the index a remote system uses for a name; 255 is refused.
    void AddIdentifierAtIndex(const char* uniqueIdentifier, unsigned char index);
    void RemoveNode(const char* uniqueIdentifier);
    unsigned Size() const { return rpcSet.Size(); }

  protected:
    DataStructures::List<RPCNode*> rpcSet;
};
