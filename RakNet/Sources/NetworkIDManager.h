#pragma once

// Network IDs to the objects they name, so that a call addressed to an object finds it. The
// objects register themselves; an authority hands out IDs from its GUID and a shared counter.
#include "RakNet/Sources/DS_BinarySearchTree.h"
#include "RakNet/Sources/RakNetTypes.h"

namespace RakNet
{
class NetworkIDObject;

struct NetworkIDNode
{
    NetworkIDNode();
    NetworkIDNode(NetworkID id, NetworkIDObject* object);
    bool operator==(const NetworkIDNode& right) const { return networkID == right.networkID; }
    bool operator<(const NetworkIDNode& right) const { return networkID < right.networkID; }
    bool operator>(const NetworkIDNode& right) const { return networkID > right.networkID; }

    NetworkID networkID;
    // Not owned.
    NetworkIDObject* object;
};

// Used on the user's thread only.
class NetworkIDManager
{
  public:
    NetworkIDManager();
    virtual ~NetworkIDManager();
    NetworkIDManager(const NetworkIDManager&) = delete;
    NetworkIDManager& operator=(const NetworkIDManager&) = delete;

    void SetIsNetworkIDAuthority(bool isAuthority);
    bool IsNetworkIDAuthority() const { return isNetworkIDAuthority; }
    // Whether SetIsNetworkIDAuthority was ever called, with either value.
    bool IsNetworkIDAuthoritySet() const { return calledSetIsNetworkIDAuthority; }
    unsigned short GetSharedNetworkID() const { return sharedNetworkID; }
    void SetSharedNetworkID(unsigned short id) { sharedNetworkID = id; }
    void SetExternalSystemAddress(SystemAddress address) { externalSystemAddress = address; }
    SystemAddress GetExternalSystemAddress() const { return externalSystemAddress; }
    void SetGuid(RakNetGUID g) { guid = g; }
    RakNetGUID GetGuid() const { return guid; }

    // The registered object, or null (always for UNASSIGNED_NETWORK_ID).
    NetworkIDObject* GET_BASE_OBJECT_FROM_ID(NetworkID id) const;
    // As above, but an object that names a parent answers with the parent.
    void* GET_OBJECT_FROM_ID(NetworkID id) const;

    unsigned int GetNumberOfRegisteredObjects() const { return IDTree.Size(); }

  private:
    friend class NetworkIDObject;
    // A fresh ID of this system's GUID; false when every counter value is taken.
    bool NewID(NetworkID* out);

    RakNetGUID guid;
    SystemAddress externalSystemAddress;
    unsigned short sharedNetworkID;
    bool isNetworkIDAuthority;
    bool calledSetIsNetworkIDAuthority;
    DataStructures::AVLBalancedBinarySearchTree<NetworkIDNode> IDTree;
};

// Base of objects found by network ID. The object is in its manager's tree while it has both a
// manager and an assigned ID; the destructor takes it out.
class NetworkIDObject
{
  public:
    NetworkIDObject();
    virtual ~NetworkIDObject();
    NetworkIDObject(const NetworkIDObject&) = delete;
    NetworkIDObject& operator=(const NetworkIDObject&) = delete;

    void SetNetworkIDManager(NetworkIDManager* manager);
    NetworkIDManager* GetNetworkIDManager() const { return networkIDManager; }
    // The object's ID; an authority's manager hands one out on the first request.
    NetworkID GetNetworkID();
    // Another system's ID for this object (the manager's that is not the authority). False when
    // the ID names another registered object; the object then keeps its own.
    bool SetNetworkID(NetworkID id);
    // A parent answers for this object in GET_OBJECT_FROM_ID and in member calls.
    virtual void SetParent(void* parentObject) { parent = parentObject; }
    virtual void* GetParent() const { return parent; }

  protected:
    NetworkID networkID;
    NetworkIDManager* networkIDManager;
    void* parent;

  private:
    friend class NetworkIDManager;
    void Register();
    void Unregister();
};
} // namespace RakNet

#include "RakNet/Sources/RPCNode.h"

#include <cstring>
#include <type_traits>

namespace RakNet
{
// The trampoline of a member procedure of T, called on the object a network ID names (or on its
// parent, which must then be a T).
template <class T> RPCMemberFunction MakeMemberRPC(void (T::*function)(RPCParameters*))
{
    static_assert(sizeof(function) <= sizeof(RPCMemberFunction::memberPointer), "member pointer too large");
    RPCMemberFunction made;
    memcpy(made.memberPointer, &function, sizeof(function));
    made.invoke = [](NetworkIDObject* object, const RPCMemberFunction& self, RPCParameters* parameters)
    {
        void (T::*f)(RPCParameters*);
        memcpy(&f, self.memberPointer, sizeof(f));
        T* target = static_cast<T*>(object->GetParent());
        if constexpr (std::is_base_of<NetworkIDObject, T>::value)
            if (target == nullptr)
                target = static_cast<T*>(object);
        if (target != nullptr)
            (target->*f)(parameters);
    };
    return made;
}
} // namespace RakNet
