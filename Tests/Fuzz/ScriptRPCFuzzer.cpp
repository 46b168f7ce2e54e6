// libFuzzer target over what script RPCs and network instantiation read from the wire: the view
// RPC handler's header and relay request, a view's state unpacked plain and as a delta, the
// instantiate payload (cloned from a registered prefab when it names it), and the view-ID batch
// and destroy procedures, on a started server with one connected sender.
//
// Input: a byte choosing the path, then the bytes the path reads.

#include "RakNet/Sources/BitStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkInstantiate.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// Made once at startup and kept for the whole process, so what one input changes on the server is
// still there for the next.
NetworkManager* s_Server = nullptr;
// A fuzzed destroy from the player may take either object: they are made again.
PPtr<NetworkView> s_View;
PPtr<NetworkView> s_Prefab;
const OrvexGUID kPrefabAsset(1, 2, 3, 4);

// Wraps the bytes without copying, so the vector must outlive the call and stay unchanged. Three
// bytes give a bitCount of 24; an empty vector gives a null pointer and 0 bits. The sender has to
// be the address that joined in LLVMFuzzerInitialize, or the procedures would see a stranger
// instead of player 1.
RakNet::RPCParameters Parameters(const char* name, std::vector<unsigned char>& bytes)
{
    RakNet::RPCParameters parameters = {};
    parameters.data = bytes.empty() ? nullptr : bytes.data();
    parameters.bitCount = (uint32_t)(bytes.size() * 8);
    parameters.sender = RakNet::SystemAddress("127.0.0.1", 40001);
    parameters.peer = s_Server->GetPeer();
    parameters.name = name;
    return parameters;
}

NetworkView& NewView(const char* name, uint32_t sceneID);

// Runs before every input and makes only what is gone: a PPtr whose object was destroyed resolves
// to null here.
void MakeObjects()
{
    if (static_cast<NetworkView*>(s_View) == nullptr)
        s_View = PPtr<NetworkView>(&NewView("Fuzzed", 1));
    if (static_cast<NetworkView*>(s_Prefab) == nullptr)
    {
        s_Prefab = PPtr<NetworkView>(&NewView("Prefab", 9));
        NetworkManager::AssetToPrefab prefabs;
        prefabs[kPrefabAsset] = PPtr<Orvex::GameObject>(&s_Prefab->GetGameObject());
        // The table names the prefab object itself, so a prefab made again must be registered
        // again, or the asset GUID would still lead to the destroyed one.
        s_Server->SetAssetToPrefab(prefabs);
    }
}

// Callers pass different scene IDs, 1 and 9, so that the two views' IDs don't collide.
NetworkView& NewView(const char* name, uint32_t sceneID)
{
    Orvex::GameObject& gameObject = CreateGameObject(name, "Transform", "NetworkView", nullptr);
    NetworkView& view = *gameObject.QueryComponent<NetworkView>();
    view.SetObserved(gameObject.QueryComponent<Transform>());
    NetworkViewID id;
    id.SetSceneID(sceneID);
    view.SetViewID(id);
    return view;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The classes must be installed before the manager can be produced by class ID.
    StartFuzzObjectModel(InstallNetworkClasses);
    SetNetworkBindAddress("127.0.0.1");
    s_Server = static_cast<NetworkManager*>(
        Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetManagerPtrInContext(ManagerContext::kNetworkManager, s_Server);
    if (s_Server->InitializeServer(4, 0, false) != 0)
        abort();
    // The sender joins as player 1, with its batches of view IDs.
    unsigned char request[5] = {(unsigned char)kMsgInitRequest, 0, 0, 0, 0};
    RakNet::Packet packet = {};
    packet.senderAddress = RakNet::SystemAddress("127.0.0.1", 40001);
    packet.data = request;
    packet.length = sizeof(request);
    packet.bitSize = packet.length * 8;
    // The packet and its request live on this stack frame: the server is given the packet before
    // processing it, and the pointer is cleared afterwards so that none is left dangling.
    s_Server->SetPacketForProcessing(&packet);
    s_Server->ProcessPacket(request[0]);
    s_Server->SetPacketForProcessing(nullptr);
    if (s_Server->GetConnectionCount() != 1)
        abort();
    MakeObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    MakeObjects();
    // A copy, because the RPC parameters and the bit stream take mutable bytes while the input is
    // const.
    std::vector<unsigned char> bytes(data + 1, data + size);
    RakNet::BitStream stream(bytes.empty() ? nullptr : bytes.data(), (unsigned)bytes.size(), false);
    NetworkView* view = s_View;
    switch (data[0] % 7)
    {
    case 0:
    {
        RakNet::RPCParameters parameters = Parameters("Fuzzed", bytes);
        NetworkViewRPCCallScript(&parameters);
        break;
    }
    case 1:
    case 2:
    {
        // The remainder picks the synchronisation mode and the top bit, separately, the message
        // kind. Byte 2 and byte 0x80 (128) both leave remainder 2, but the first unpacks as a
        // delta and the second as a full state.
        view->SetStateSynchronization(data[0] % 7 == 1 ? kStateSyncReliableDelta : 2);
        NetworkMessageInfo info;
        view->Unpack(stream, info, (data[0] & 0x80) != 0 ? kMsgStateFull : kMsgStateDelta);
        break;
    }
    case 3:
    {
        InstantiatePayload payload;
        ReadInstantiatePayload(stream, payload);
        // The payload reader has moved the offset; rewinding lets instantiation parse the same
        // bytes from the start.
        stream.SetReadOffset(0);
        if (Object* clone = s_Server->NetworkInstantiateImpl(stream, RakNet::UNASSIGNED_SYSTEM_ADDRESS, 0))
        {
            Orvex::Component* component = dynamic_cast<Orvex::Component*>(clone);
            // The clone comes back as a component or as a game object, and destruction needs the
            // game object. Destroying it keeps clones from piling up between inputs.
            Orvex::GameObject* gameObject =
                component != nullptr ? component->GetGameObjectPtr() : static_cast<Orvex::GameObject*>(clone);
            DestroyObjectHighLevel(gameObject, true);
        }
        break;
    }
    case 4:
    {
        RakNet::RPCParameters parameters = Parameters("__RPCNetworkInstantiate", bytes);
        NetworkManager::RPCNetworkInstantiate(&parameters);
        break;
    }
    case 5:
    {
        RakNet::RPCParameters parameters = Parameters("__RPCReceiveViewIDBatch", bytes);
        NetworkManager::RPCReceiveViewIDBatch(&parameters);
        break;
    }
    default:
    {
        RakNet::RPCParameters parameters = Parameters("__RPCNetworkDestroy", bytes);
        NetworkManager::RPCNetworkDestroy(&parameters);
        break;
    }
    }
    // No input may stop the server, since later inputs rely on it still running.
    if (!s_Server->IsServer())
        abort();
    return 0;
}
