#pragma once

// The component that names a game object to every peer of a networked game by its view ID, sends
// the state of one observed component at the manager's send rate and applies incoming state to it.
// Class 148, a behaviour.

#include "RakNet/Sources/RakNetTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <string>
#include <vector>

namespace RakNet
{
class BitStream;
}
class NetworkManager;
struct PlayerTable;
namespace RakNet
{
struct RPCParameters;
}
struct NetworkMessageInfo;

enum
{
    kStateSyncOff = 0,
    kStateSyncReliableDelta = 1,
};

class NetworkView : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkView, Behaviour, 148)
    NetworkView(MemLabelId label, ObjectCreationMode mode);
    ~NetworkView() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour: "m_StateSynchronization", "m_Observed", "m_ViewID".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Update() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    // Scene views keep the ID the scene stores: the player is always playing.
    void SetupSceneViewID() {}

    Orvex::Component* GetObserved() const;
    void SetObserved(Orvex::Component* component);
    int GetGroup() const { return m_Group; }
    void SetGroup(int group);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }

    bool SetPlayerScope(int playerIndex, bool inScope);
    void SetScope(int initIndex, bool inScope);
    bool CheckScope(int initIndex);
    void SetInitState(int initIndex, bool sent);
    bool GetInitStateStatus(int initIndex) const;
    void ClearInitStateAndOwner();
    const RakNet::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    bool HasReceivedInitialState() const { return m_HasReceivedInitialState; }

    // Writes the state header and the observed component's state; whether anything is to be sent.
    bool Pack(RakNet::BitStream& stream, BitstreamPacker::State* newState, const UInt8* previous,
              int previousSize, unsigned char messageId);
    void Send(const RakNet::SystemAddress& target, bool broadcast);
    void SendToAllButOwner() { Send(m_OwnerAddress, true); }
    // The manager has read the header up to and including the view ID.
    void Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, unsigned char messageId);

    // Script RPCs: mode's low two bits pick the receivers (0 the server, 1 the others, 2 everyone),
    // its bit of value 4 buffers the call on the server.
    void RPCCall(const std::string& name, int mode, MonoArray* arguments);
    void RPCCallSpecificTarget(const std::string& name, int playerIndex, MonoArray* arguments);
    // Installs RegisterRPC as the scripting host's hook for every [RPC] method it finds.
    static void InitializeClass();
    // Registers a script RPC name with every network manager, now and later made.
    static void RegisterRPC(const char* name);

    // The manager whose lists hold this view, or null.
    NetworkManager* GetManager() const { return m_Manager; }
    // Called by the manager when it leaves: the view is in none of its lists any more.
    void DetachFromManager();

  private:
    enum Serializer
    {
        kSerializeNone,
        kSerializeUnsupported,
        kSerializeTransform,
        kSerializeRigidbody,
        kSerializeAnimation,
        kSerializeScript,
    };
    Serializer ChooseSerializer(Object*& observed) const;
    bool RunSerializer(BitstreamPacker& packer, const NetworkMessageInfo& info, bool reading);
    bool SendTo(const PlayerTable& player, RakNet::BitStream& stream, int reliability, bool initial);
    // The manager an RPC goes through; null, logged, when not connected or the group may not send.
    NetworkManager* ManagerForRPC(const std::string& name);

    NetworkViewID m_ViewID;
    PPtr<Orvex::Component> m_Observed;
    RakNet::SystemAddress m_OwnerAddress;
    int m_Group = 0;
    int m_StateSynchronization = kStateSyncReliableDelta;
    BitstreamPacker::State m_LastPackState;
    BitstreamPacker::State m_LastUnpackState;
    std::vector<bool> m_InitState;
    std::vector<bool> m_Scope;
    NetworkManager* m_Manager = nullptr;
    bool m_InSyncList = false;
    bool m_InNonSyncList = false;
    bool m_InAllList = false;
    bool m_HasReceivedInitialState = false;
    bool m_PackWroteState = false;
    friend class NetworkManager;
};

void RegisterClass_NetworkViewReal();
// The transport handler of every script RPC name: finds the view and invokes its scripts, or
// relays a call meant for another client.
void NetworkViewRPCCallScript(RakNet::RPCParameters* parameters);
