/*
 * Keeps a balanced tree from network IDs to objects, in which the objects enter and remove
 * themselves. An object is registered when it has both a manager and an assigned ID, so each
 * setter takes it out under the old pair and puts it back under the new one. An authority's
 * manager makes an ID on the first request, from its GUID and a counter, so the GUID has to be set
 * before that.
 */
#include "RakNet/Sources/NetworkIDManager.h"

namespace RakNet
{
namespace
{
const char kFile[] = "RakNet/Sources/NetworkIDManager";
}

NetworkIDNode::NetworkIDNode()
    : object(nullptr)
{
}

NetworkIDNode::NetworkIDNode(NetworkID id, NetworkIDObject* o)
    : networkID(id)
    , object(o)
{
}

NetworkIDManager::NetworkIDManager()
    : guid(UNASSIGNED_RAKNET_GUID)
    , externalSystemAddress(UNASSIGNED_SYSTEM_ADDRESS)
    , sharedNetworkID(0)
    , isNetworkIDAuthority(false)
    , calledSetIsNetworkIDAuthority(false)
{
}

NetworkIDManager::~NetworkIDManager()
{
    // Objects that outlive their manager forget it, rather than reach into a freed tree later.
    if (IDTree.Size() > 0)
    {
        NetworkIDNode* nodes = OP_NEW_ARRAY<NetworkIDNode>((int)IDTree.Size(), kFile, __LINE__);
        if (nodes != nullptr)
        {
            // Copies the nodes out in ID order, so the loop below can walk a plain array instead
            // of the tree.
            IDTree.DisplayInorder(nodes);
            for (unsigned i = 0; i < IDTree.Size(); ++i)
                nodes[i].object->networkIDManager = nullptr;
            OP_DELETE_ARRAY(nodes, kFile, __LINE__);
        }
    }
    IDTree.Clear(kFile, __LINE__);
}

void NetworkIDManager::SetIsNetworkIDAuthority(bool isAuthority)
{
    isNetworkIDAuthority = isAuthority;
    calledSetIsNetworkIDAuthority = true;
}

NetworkIDObject* NetworkIDManager::GET_BASE_OBJECT_FROM_ID(NetworkID id) const
{
    if (id == UNASSIGNED_NETWORK_ID)
        return nullptr;
    // A node with a null object is enough as a search key, because the comparisons look at
    // networkID alone.
    const NetworkIDNode* node = IDTree.GetPointerToNode(NetworkIDNode(id, nullptr));
    return node != nullptr ? node->object : nullptr;
}

void* NetworkIDManager::GET_OBJECT_FROM_ID(NetworkID id) const
{
    NetworkIDObject* object = GET_BASE_OBJECT_FROM_ID(id);
    if (object == nullptr)
        return nullptr;
    // The result is an untyped pointer to either the parent or the object, so the caller must know
    // which one to cast to.
    void* parent = object->GetParent();
    return parent != nullptr ? parent : object;
}

bool NetworkIDManager::NewID(NetworkID* out)
{
    // 65535 is the unassigned local value; a counter that wraps skips IDs still in use.
    for (unsigned tries = 0; tries < 65535; ++tries)
    {
        NetworkID id;
        id.guid = guid;
        // The counter moves on even when the ID turns out to be taken. After 65534 is tried it
        // reaches 65535 and restarts at 0.
        id.localSystemAddress = sharedNetworkID++;
        if (sharedNetworkID == 65535)
            sharedNetworkID = 0;
        if (GET_BASE_OBJECT_FROM_ID(id) == nullptr)
        {
            *out = id;
            return true;
        }
    }
    // Here out has not been written, so GetNetworkID still returns the unassigned ID.
    return false;
}

NetworkIDObject::NetworkIDObject()
    : networkIDManager(nullptr)
    , parent(nullptr)
{
}

NetworkIDObject::~NetworkIDObject()
{
    // Otherwise the manager's tree would keep a pointer to a destroyed object.
    Unregister();
}

void NetworkIDObject::SetNetworkIDManager(NetworkIDManager* manager)
{
    if (manager == networkIDManager)
        return;
    // Has to run while networkIDManager still names the old manager, whose tree holds the node.
    // The ID is kept and entered with the new manager.
    Unregister();
    networkIDManager = manager;
    Register();
}

NetworkID NetworkIDObject::GetNetworkID()
{
    // NewID stands last, so the counter is touched only when an ID is really needed. It writes
    // straight into networkID, which Register then reads.
    if (networkID == UNASSIGNED_NETWORK_ID && networkIDManager != nullptr &&
        networkIDManager->IsNetworkIDAuthority() && networkIDManager->NewID(&networkID))
        Register();
    return networkID;
}

bool NetworkIDObject::SetNetworkID(NetworkID id)
{
    // Without this early success, a registered object would find itself in the lookup below and be
    // refused its own ID.
    if (id == networkID)
        return true;
    if (networkIDManager != nullptr && id != UNASSIGNED_NETWORK_ID &&
        networkIDManager->GET_BASE_OBJECT_FROM_ID(id) != nullptr)
        return false;
    // The node is found by the old ID, so it must go before networkID changes. Setting the
    // unassigned ID just leaves the object unregistered.
    Unregister();
    networkID = id;
    Register();
    return true;
}

void NetworkIDObject::Register()
{
    if (networkIDManager != nullptr && networkID != UNASSIGNED_NETWORK_ID)
        networkIDManager->IDTree.Add(NetworkIDNode(networkID, this), kFile, __LINE__);
}

void NetworkIDObject::Unregister()
{
    if (networkIDManager == nullptr || networkID == UNASSIGNED_NETWORK_ID)
        return;
    // Only this object's own node: an equal ID may name another object after a failed set.
    if (networkIDManager->GET_BASE_OBJECT_FROM_ID(networkID) == this)
        networkIDManager->IDTree.Del(NetworkIDNode(networkID, this), kFile, __LINE__);
}
} // namespace RakNet
