// The script calls of the multiplayer layer: a NetworkPlayer's addresses and identity, view IDs,
// pings, the network view's RPCs and settings, the Network class's start, connect and disconnect,
// player queries, instantiation and destruction, groups, settings, the connection test and service
// addresses, the stream of a state callback, and the master server's registration and host lists. Registered through the core registrar's slot, which InstallNetworkClasses
// fills.
#include "RakNet/Sources/RakNetTypes.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <string>
#include <vector>

namespace
{
NetworkManager& Manager()
{
    return GetNetworkManager();
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetIPAddress(int index)
{
    return MonoStringNew(Manager().GetIPAddress(index));
}
int NetworkPlayer_CUSTOM_Internal_GetPort(int index)
{
    return Manager().GetPort(index);
}
MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP()
{
    return MonoStringNew(Manager().GetExternalIP());
}
int NetworkPlayer_CUSTOM_Internal_GetExternalPort()
{
    return Manager().GetExternalPort();
}
MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP()
{
    return MonoStringNew(GetLocalIP());
}
int NetworkPlayer_CUSTOM_Internal_GetLocalPort()
{
    return Manager().GetPort();
}
int NetworkPlayer_CUSTOM_Internal_GetPlayerIndex()
{
    return Manager().GetPlayerID();
}
MonoString* NetworkPlayer_CUSTOM_Internal_GetGUID(int index)
{
    return MonoStringNew(Manager().GetGUID(index));
}
MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalGUID()
{
    return MonoStringNew(Manager().GetGUID());
}


NetworkViewID NetworkViewID_Get_Custom_PropUnassigned()
{
    return NetworkViewID();
}
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine(const NetworkViewID& id)
{
    return Manager().WasViewIdAllocatedByMe(id);
}
void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(const NetworkViewID& id, int* player)
{
    *player = Manager().GetNetworkViewIDOwner(id);
}
MonoString* NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(const NetworkViewID& id)
{
    return MonoStringNew(id.ToString().substr(0, 127));
}
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare(const NetworkViewID& a, const NetworkViewID& b)
{
    return a == b;
}

void NetworkView_CUSTOM_Internal_RPC(ReadOnlyScriptingObjectOfType<NetworkView> self, ICallString name, int mode,
                                     MonoArray* arguments)
{
    self->RPCCall(name.AsUTF8(), mode, arguments);
}
void NetworkView_CUSTOM_Internal_RPC_Target(ReadOnlyScriptingObjectOfType<NetworkView> self, ICallString name,
                                            int target, MonoArray* arguments)
{
    self->RPCCallSpecificTarget(name.AsUTF8(), target, arguments);
}
MonoObject* NetworkView_Get_Custom_PropObserved(ReadOnlyScriptingObjectOfType<NetworkView> self)
{
    return Scripting::ScriptingWrapperFor(self->GetObserved());
}
void NetworkView_Set_Custom_PropObserved(ReadOnlyScriptingObjectOfType<NetworkView> self,
                                         ReadOnlyScriptingObjectOfType<Orvex::Component> value)
{
    self->SetObserved(value.GetPtr());
}
int NetworkView_Get_Custom_PropStateSynchronization(ReadOnlyScriptingObjectOfType<NetworkView> self)
{
    return self->GetStateSynchronization();
}
void NetworkView_Set_Custom_PropStateSynchronization(ReadOnlyScriptingObjectOfType<NetworkView> self, int value)
{
    self->SetStateSynchronization(value);
}
void NetworkView_CUSTOM_Internal_GetViewID(ReadOnlyScriptingObjectOfType<NetworkView> self, NetworkViewID* id)
{
    *id = self->GetViewID();
}
void NetworkView_CUSTOM_INTERNAL_CALL_Internal_SetViewID(ReadOnlyScriptingObjectOfType<NetworkView> self,
                                                         const NetworkViewID& id)
{
    self->SetViewID(id);
}
int NetworkView_Get_Custom_PropGroup(ReadOnlyScriptingObjectOfType<NetworkView> self)
{
    return self->GetGroup();
}
void NetworkView_Set_Custom_PropGroup(ReadOnlyScriptingObjectOfType<NetworkView> self, int value)
{
    self->SetGroup(value);
}
bool NetworkView_CUSTOM_SetScope(ReadOnlyScriptingObjectOfType<NetworkView> self, int player, bool relevant)
{
    return self->SetPlayerScope(player, relevant);
}
MonoObject* NetworkView_CUSTOM_INTERNAL_CALL_Find(const NetworkViewID& id)
{
    return Scripting::ScriptingWrapperFor(Manager().ViewIDToNetworkView(id));
}

int Network_CUSTOM_InitializeServer(int connections, int listenPort, bool useNat)
{
    return Manager().InitializeServer(connections, listenPort, useNat);
}
int Network_CUSTOM_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    return Manager().InitializeServer(connections, listenPort, false);
}
MonoString* Network_Get_Custom_PropIncomingPassword()
{
    return MonoStringNew(Manager().GetIncomingPassword());
}
void Network_Set_Custom_PropIncomingPassword(ICallString value)
{
    Manager().SetIncomingPassword(value.AsUTF8());
}
int Network_Get_Custom_PropLogLevel()
{
    return Manager().GetDebugLevel();
}
void Network_Set_Custom_PropLogLevel(int value)
{
    Manager().SetDebugLevel(value);
}
void Network_CUSTOM_InitializeSecurity()
{
    Manager().InitializeSecurity();
}
int Network_CUSTOM_Internal_ConnectToSingleIP(ICallString ip, int remotePort, int listenPort, ICallString password)
{
    return Manager().Connect(ip.AsUTF8(), remotePort, listenPort, password.AsUTF8());
}
int Network_CUSTOM_Internal_ConnectToGuid(ICallString guid, ICallString password)
{
    RakNet::RakNetGUID server;
    server.FromString(guid.AsUTF8().c_str());
    return Manager().Connect(server, 0, password.AsUTF8());
}
int Network_CUSTOM_Internal_ConnectToIPs(MonoArray* ips, int remotePort, int listenPort, ICallString password)
{
    std::vector<std::string> hosts;
    const uintptr_t count = mono_array_length_safe(ips);
    for (uintptr_t i = 0; i < count; ++i)
        hosts.push_back(
            MonoStringToCpp(reinterpret_cast<MonoString*>(Scripting::GetScriptingArrayObjectElementNoRefImpl(ips, (int)i))));
    return Manager().Connect(hosts, remotePort, listenPort, password.AsUTF8());
}
void Network_CUSTOM_Disconnect(int timeout)
{
    Manager().Disconnect(timeout, true);
}
void Network_CUSTOM_CloseConnection(int target, bool sendDisconnectionNotification)
{
    Manager().CloseConnection(target, sendDisconnectionNotification);
}
MonoArray* Network_Get_Custom_PropConnections()
{
    NetworkManager& manager = Manager();
    const int count = manager.GetConnectionCount();
    MonoArray* players =
        scripting_array_new(GetScriptingManager().GetCommonClasses().networkPlayer, sizeof(int), (uintptr_t)count);
    if (players != nullptr && count > 0)
        manager.GetConnections(static_cast<int*>(scripting_array_element_ptr(players, 0, sizeof(int))));
    return players;
}
int Network_CUSTOM_Internal_GetPlayer()
{
    return Manager().GetPlayerID();
}
bool Network_Get_Custom_PropIsClient()
{
    return Manager().IsClient();
}
bool Network_Get_Custom_PropIsServer()
{
    return Manager().IsServer();
}
int Network_Get_Custom_PropPeerType()
{
    return Manager().GetPeerType();
}
int Network_CUSTOM_GetLastPing(int player)
{
    return Manager().GetLastPing(player);
}
int Network_CUSTOM_GetAveragePing(int player)
{
    return Manager().GetAveragePing(player);
}
float Network_Get_Custom_PropSendRate()
{
    return Manager().GetSendRate();
}
void Network_Set_Custom_PropSendRate(float value)
{
    Manager().SetSendRate(value);
}
bool Network_Get_Custom_PropIsMessageQueueRunning()
{
    return Manager().GetMessageQueueRunning();
}
void Network_Set_Custom_PropIsMessageQueueRunning(bool value)
{
    Manager().SetMessageQueueRunning(value);
}
void Network_CUSTOM_SetReceivingEnabled(int player, int group, bool enabled)
{
    Manager().SetReceivingGroupEnabled(player, group, enabled);
}
void Network_CUSTOM_Internal_SetSendingGlobal(int group, bool enabled)
{
    Manager().SetSendingGroupEnabled(group, enabled);
}
void Network_CUSTOM_Internal_SetSendingSpecific(int player, int group, bool enabled)
{
    Manager().SetSendingGroupEnabled(player, group, enabled);
}
void Network_CUSTOM_Internal_GetTime(double* time)
{
    *time = Manager().GetTime();
}
int Network_Get_Custom_PropMinimumAllocatableViewIDs()
{
    return Manager().GetMinimumAllocatableViewIDs();
}
void Network_Set_Custom_PropMinimumAllocatableViewIDs(int value)
{
    Manager().SetMinimumAllocatableViewIDs(value);
}
bool Network_Get_Custom_PropUseNat()
{
    return Manager().GetUseNat();
}
void Network_Set_Custom_PropUseNat(bool value)
{
    Manager().SetUseNat(value);
}
// Unlike the other address getters, with the port.
MonoString* Network_Get_Custom_PropNatFacilitatorIP()
{
    return MonoStringNew(Manager().GetFacilitatorAddress(true).ToString(true));
}
void Network_Set_Custom_PropNatFacilitatorIP(ICallString value)
{
    Manager().GetFacilitatorAddress(false).SetBinaryAddress(value.AsUTF8().c_str());
}
int Network_Get_Custom_PropNatFacilitatorPort()
{
    return Manager().GetFacilitatorAddress(true).port;
}
void Network_Set_Custom_PropNatFacilitatorPort(int value)
{
    Manager().GetFacilitatorAddress(false).port = (unsigned short)value;
}
int Network_CUSTOM_TestConnection(bool forceTest)
{
    return Manager().TestConnection(false, forceTest);
}
int Network_CUSTOM_TestConnectionNAT(bool forceTest)
{
    return Manager().TestConnection(true, forceTest);
}
MonoString* Network_Get_Custom_PropConnectionTesterIP()
{
    return MonoStringNew(Manager().GetConnTesterAddress().ToString(false));
}
void Network_Set_Custom_PropConnectionTesterIP(ICallString value)
{
    RakNet::SystemAddress address = Manager().GetConnTesterAddress();
    address.SetBinaryAddress(value.AsUTF8().c_str());
    Manager().SetConnTesterAddress(address);
}
int Network_Get_Custom_PropConnectionTesterPort()
{
    return Manager().GetConnTesterAddress().port;
}
void Network_Set_Custom_PropConnectionTesterPort(int value)
{
    RakNet::SystemAddress address = Manager().GetConnTesterAddress();
    address.port = (unsigned short)value;
    Manager().SetConnTesterAddress(address);
}
bool Network_CUSTOM_HavePublicAddress()
{
    return CheckForPublicAddress();
}
int Network_Get_Custom_PropMaxConnections()
{
    return Manager().GetMaxConnections();
}
void Network_Set_Custom_PropMaxConnections(int value)
{
    Manager().SetMaxConnections(value);
}
MonoString* Network_Get_Custom_PropProxyIP()
{
    return MonoStringNew(Manager().GetProxyAddress().ToString(false));
}
void Network_Set_Custom_PropProxyIP(ICallString value)
{
    Manager().GetProxyAddress().SetBinaryAddress(value.AsUTF8().c_str());
}
int Network_Get_Custom_PropProxyPort()
{
    return Manager().GetProxyAddress().port;
}
void Network_Set_Custom_PropProxyPort(int value)
{
    Manager().GetProxyAddress().port = (unsigned short)value;
}
bool Network_Get_Custom_PropUseProxy()
{
    return Manager().GetUseProxy();
}
void Network_Set_Custom_PropUseProxy(bool value)
{
    Manager().SetUseProxy(value);
}
MonoString* Network_Get_Custom_PropProxyPassword()
{
    return MonoStringNew(Manager().GetProxyPassword());
}
void Network_Set_Custom_PropProxyPassword(ICallString value)
{
    Manager().SetProxyPassword(value.AsUTF8());
}

void Network_CUSTOM_Internal_AllocateViewID(NetworkViewID* id)
{
    *id = Manager().AllocateViewID();
}
MonoObject* Network_CUSTOM_INTERNAL_CALL_Instantiate(ReadOnlyScriptingObjectOfType<Object> prefab,
                                                     const Vector3f& position, const Quaternionf& rotation, int group)
{
    return Scripting::ScriptingWrapperFor(Manager().Instantiate(prefab.GetReference(), position, rotation, (unsigned)group));
}
void Network_CUSTOM_INTERNAL_CALL_Destroy(const NetworkViewID& id)
{
    Manager().DestroyDelayed(id);
}
void Network_CUSTOM_DestroyPlayerObjects(int player)
{
    Manager().DestroyPlayerObjects(player);
}
void Network_CUSTOM_INTERNAL_CALL_Internal_RemoveRPCs(int player, const NetworkViewID& id, unsigned int channelMask)
{
    Manager().RemoveRPCs(player, id, channelMask);
}
void Network_CUSTOM_SetLevelPrefix(int prefix)
{
    Manager().SetLevelPrefix(prefix);
}

// The packer of the stream a state callback was handed; a stream kept past its call has none.
BitstreamPacker& Packer(ScriptingObjectWithIntPtrField<BitstreamPacker> self)
{
    BitstreamPacker* packer = self.GetPtr();
    if (packer == nullptr)
        Scripting::RaiseNullException("CHECK_PTR");
    return *packer;
}
void BitStream_CUSTOM_Serializeb(ScriptingObjectWithIntPtrField<BitstreamPacker> self, int* value)
{
    BitstreamPacker& packer = Packer(self);
    bool flag = *value != 0;
    packer.Serialize(flag);
    *value = flag ? 1 : 0;
}
void BitStream_CUSTOM_Serializec(ScriptingObjectWithIntPtrField<BitstreamPacker> self, uint16_t* value)
{
    BitstreamPacker& packer = Packer(self);
    unsigned char low = (unsigned char)(*value & 0xFF);
    packer.Serialize(low);
    if (packer.IsReading())
        *value = (uint16_t)((*value & 0xFF00) | low);
}
void BitStream_CUSTOM_Serializes(ScriptingObjectWithIntPtrField<BitstreamPacker> self, short* value)
{
    Packer(self).Serialize(*value);
}
void BitStream_CUSTOM_Serializei(ScriptingObjectWithIntPtrField<BitstreamPacker> self, int* value)
{
    Packer(self).Serialize(*reinterpret_cast<unsigned int*>(value));
}
void BitStream_CUSTOM_Serializef(ScriptingObjectWithIntPtrField<BitstreamPacker> self, float* value, float maxDelta)
{
    Packer(self).Serialize(*value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializeq(ScriptingObjectWithIntPtrField<BitstreamPacker> self,
                                               Quaternionf* value, float maxDelta)
{
    Packer(self).Serialize(*value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializev(ScriptingObjectWithIntPtrField<BitstreamPacker> self, Vector3f* value,
                                               float maxDelta)
{
    Packer(self).Serialize(*value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializen(ScriptingObjectWithIntPtrField<BitstreamPacker> self,
                                               NetworkViewID* value)
{
    Packer(self).Serialize(*value);
}
bool BitStream_Get_Custom_PropIsReading(ScriptingObjectWithIntPtrField<BitstreamPacker> self)
{
    return Packer(self).IsReading();
}
bool BitStream_Get_Custom_PropIsWriting(ScriptingObjectWithIntPtrField<BitstreamPacker> self)
{
    return Packer(self).IsWriting();
}
void BitStream_CUSTOM_Serialize(ScriptingObjectWithIntPtrField<BitstreamPacker> self, MonoString** value)
{
    BitstreamPacker& packer = Packer(self);
    std::string text = packer.IsWriting() ? MonoStringToCpp(*value) : std::string();
    packer.Serialize(text);
    if (packer.IsReading())
        *value = MonoStringNew(text);
}

// A ping's managed object keeps one reference in its native-pointer field.
void Ping_CUSTOM_Ping(ScriptingObjectWithIntPtrField<Ping> self, ICallString address)
{
    void** slot = NativeWrapperPointerSlot(self.GetScriptingObject());
    if (slot == nullptr)
        return;
    Ping* ping = new Ping(address.AsUTF8());
    *slot = ping;
    Manager().PingWrapper(ping);
}
void Ping_CUSTOM_DestroyPing(ScriptingObjectWithIntPtrField<Ping> self)
{
    void** slot = NativeWrapperPointerSlot(self.GetScriptingObject());
    if (slot == nullptr || *slot == nullptr)
        return;
    static_cast<Ping*>(*slot)->Release();
    *slot = nullptr;
}
bool Ping_Get_Custom_PropIsDone(ScriptingObjectWithIntPtrField<Ping> self)
{
    Ping* ping = self.GetPtr();
    return ping != nullptr && ping->GetIsDone();
}
int Ping_Get_Custom_PropTime(ScriptingObjectWithIntPtrField<Ping> self)
{
    return self->GetTime();
}
MonoString* Ping_Get_Custom_PropIp(ScriptingObjectWithIntPtrField<Ping> self)
{
    return MonoStringNew(self->GetIP());
}

MasterServerInterface& MasterServer()
{
    return GetMasterServerInterface();
}
MonoString* MasterServer_Get_Custom_PropIpAddress()
{
    return MonoStringNew(MasterServer().GetMasterServerAddress().ToString(false));
}
void MasterServer_Set_Custom_PropIpAddress(ICallString value)
{
    MasterServer().GetMasterServerAddress().SetBinaryAddress(value.AsUTF8().c_str());
}
int MasterServer_Get_Custom_PropPort()
{
    return MasterServer().GetMasterServerAddress().port;
}
void MasterServer_Set_Custom_PropPort(int value)
{
    MasterServer().GetMasterServerAddress().port = (unsigned short)value;
}
void MasterServer_CUSTOM_RequestHostList(ICallString gameType)
{
    MasterServer().QueryHostList(gameType.AsUTF8());
}
void SetHostField(MonoObject* host, const char* name, MonoObject* value)
{
    MonoSetObjectField(host, name, value);
}
void SetHostField(MonoObject* host, const char* name, int value)
{
    MonoSetObjectField(host, name, &value);
}
MonoArray* MasterServer_CUSTOM_PollHostList()
{
    const std::vector<HostData> hosts = MasterServer().PollHostList();
    MonoClass* hostClass = GetScriptingManager().GetCommonClasses().hostData;
    MonoArray* result = scripting_array_new(hostClass, sizeof(MonoObject*), hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const HostData& data = hosts[i];
        MonoObject* host = scripting_object_new(hostClass);
        SetHostField(host, "m_Nat", data.useNat);
        SetHostField(host, "m_GameType", reinterpret_cast<MonoObject*>(MonoStringNew(data.gameType)));
        SetHostField(host, "m_GameName", reinterpret_cast<MonoObject*>(MonoStringNew(data.gameName)));
        SetHostField(host, "m_ConnectedPlayers", data.connectedPlayers);
        SetHostField(host, "m_PlayerLimit", data.playerLimit);
        MonoArray* ips = scripting_array_new(GetScriptingManager().GetCommonClasses().string, sizeof(MonoObject*), data.IP.size());
        for (size_t a = 0; a < data.IP.size(); ++a)
            Scripting::SetScriptingArrayObjectElementImpl(ips, (int)a, reinterpret_cast<MonoObject*>(MonoStringNew(data.IP[a])));
        SetHostField(host, "m_IP", reinterpret_cast<MonoObject*>(ips));
        SetHostField(host, "m_Port", data.port);
        unsigned char passwordProtected = data.passwordProtected ? 1 : 0;
        MonoSetObjectField(host, "m_PasswordProtected", &passwordProtected);
        SetHostField(host, "m_Comment", reinterpret_cast<MonoObject*>(MonoStringNew(data.comment)));
        SetHostField(host, "m_GUID", reinterpret_cast<MonoObject*>(MonoStringNew(data.guid)));
        Scripting::SetScriptingArrayObjectElementImpl(result, (int)i, host);
    }
    return result;
}
void MasterServer_CUSTOM_RegisterHost(ICallString gameType, ICallString gameName, ICallString comment)
{
    MasterServer().RegisterHost(gameType.AsUTF8(), gameName.AsUTF8(), comment.AsUTF8());
}
void MasterServer_CUSTOM_UnregisterHost()
{
    MasterServer().UnregisterHost();
}
void MasterServer_CUSTOM_ClearHostList()
{
    MasterServer().ClearHostList();
}
int MasterServer_Get_Custom_PropUpdateRate()
{
    return MasterServer().GetUpdateRate();
}
void MasterServer_Set_Custom_PropUpdateRate(int value)
{
    MasterServer().SetUpdateRate(value);
}
bool MasterServer_Get_Custom_PropDedicatedServer()
{
    return MasterServer().GetDedicatedServer();
}
void MasterServer_Set_Custom_PropDedicatedServer(bool value)
{
    MasterServer().SetDedicatedServer(value);
}

// The null reference of the view's class.
MonoObject* NetworkMessageInfo_CUSTOM_NullNetworkView()
{
    return nullptr;
}

#define ORVEX_NETWORKING_CALLS(X)                                                                            \
    X("NetworkPlayer::Internal_GetIPAddress", NetworkPlayer_CUSTOM_Internal_GetIPAddress)                    \
    X("NetworkPlayer::Internal_GetPort", NetworkPlayer_CUSTOM_Internal_GetPort)                              \
    X("NetworkPlayer::Internal_GetExternalIP", NetworkPlayer_CUSTOM_Internal_GetExternalIP)                  \
    X("NetworkPlayer::Internal_GetExternalPort", NetworkPlayer_CUSTOM_Internal_GetExternalPort)              \
    X("NetworkPlayer::Internal_GetLocalIP", NetworkPlayer_CUSTOM_Internal_GetLocalIP)                        \
    X("NetworkPlayer::Internal_GetLocalPort", NetworkPlayer_CUSTOM_Internal_GetLocalPort)                    \
    X("NetworkPlayer::Internal_GetPlayerIndex", NetworkPlayer_CUSTOM_Internal_GetPlayerIndex)                \
    X("NetworkPlayer::Internal_GetGUID", NetworkPlayer_CUSTOM_Internal_GetGUID)                              \
    X("NetworkPlayer::Internal_GetLocalGUID", NetworkPlayer_CUSTOM_Internal_GetLocalGUID)                    \
    X("NetworkViewID::get_unassigned", NetworkViewID_Get_Custom_PropUnassigned)                              \
    X("NetworkViewID::INTERNAL_CALL_Internal_IsMine", NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine)    \
    X("NetworkViewID::INTERNAL_CALL_Internal_GetOwner", NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner) \
    X("NetworkViewID::INTERNAL_CALL_Internal_GetString", NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString) \
    X("NetworkViewID::INTERNAL_CALL_Internal_Compare", NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare)  \
    X("Ping::.ctor", Ping_CUSTOM_Ping)                                                                      \
    X("Ping::DestroyPing", Ping_CUSTOM_DestroyPing)                                                          \
    X("Ping::get_isDone", Ping_Get_Custom_PropIsDone)                                                        \
    X("Ping::get_time", Ping_Get_Custom_PropTime)                                                            \
    X("Ping::get_ip", Ping_Get_Custom_PropIp)                                                                \
    X("NetworkView::Internal_RPC", NetworkView_CUSTOM_Internal_RPC)                                          \
    X("NetworkView::Internal_RPC_Target", NetworkView_CUSTOM_Internal_RPC_Target)                            \
    X("NetworkView::get_observed", NetworkView_Get_Custom_PropObserved)                                      \
    X("NetworkView::set_observed", NetworkView_Set_Custom_PropObserved)                                      \
    X("NetworkView::get_stateSynchronization", NetworkView_Get_Custom_PropStateSynchronization)              \
    X("NetworkView::set_stateSynchronization", NetworkView_Set_Custom_PropStateSynchronization)              \
    X("NetworkView::Internal_GetViewID", NetworkView_CUSTOM_Internal_GetViewID)                              \
    X("NetworkView::INTERNAL_CALL_Internal_SetViewID", NetworkView_CUSTOM_INTERNAL_CALL_Internal_SetViewID)  \
    X("NetworkView::get_group", NetworkView_Get_Custom_PropGroup)                                            \
    X("NetworkView::set_group", NetworkView_Set_Custom_PropGroup)                                            \
    X("NetworkView::SetScope", NetworkView_CUSTOM_SetScope)                                                  \
    X("NetworkView::INTERNAL_CALL_Find", NetworkView_CUSTOM_INTERNAL_CALL_Find)                              \
    X("Network::InitializeServer", Network_CUSTOM_InitializeServer)                                          \
    X("Network::Internal_InitializeServerDeprecated", Network_CUSTOM_Internal_InitializeServerDeprecated)    \
    X("Network::get_incomingPassword", Network_Get_Custom_PropIncomingPassword)                              \
    X("Network::set_incomingPassword", Network_Set_Custom_PropIncomingPassword)                              \
    X("Network::get_logLevel", Network_Get_Custom_PropLogLevel)                                              \
    X("Network::set_logLevel", Network_Set_Custom_PropLogLevel)                                              \
    X("Network::InitializeSecurity", Network_CUSTOM_InitializeSecurity)                                      \
    X("Network::Internal_ConnectToSingleIP", Network_CUSTOM_Internal_ConnectToSingleIP)                      \
    X("Network::Internal_ConnectToGuid", Network_CUSTOM_Internal_ConnectToGuid)                              \
    X("Network::Internal_ConnectToIPs", Network_CUSTOM_Internal_ConnectToIPs)                                \
    X("Network::Disconnect", Network_CUSTOM_Disconnect)                                                      \
    X("Network::CloseConnection", Network_CUSTOM_CloseConnection)                                            \
    X("Network::get_connections", Network_Get_Custom_PropConnections)                                        \
    X("Network::Internal_GetPlayer", Network_CUSTOM_Internal_GetPlayer)                                      \
    X("Network::Internal_AllocateViewID", Network_CUSTOM_Internal_AllocateViewID)                            \
    X("Network::INTERNAL_CALL_Instantiate", Network_CUSTOM_INTERNAL_CALL_Instantiate)                        \
    X("Network::INTERNAL_CALL_Destroy", Network_CUSTOM_INTERNAL_CALL_Destroy)                                \
    X("Network::DestroyPlayerObjects", Network_CUSTOM_DestroyPlayerObjects)                                  \
    X("Network::INTERNAL_CALL_Internal_RemoveRPCs", Network_CUSTOM_INTERNAL_CALL_Internal_RemoveRPCs)        \
    X("Network::get_isClient", Network_Get_Custom_PropIsClient)                                              \
    X("Network::get_isServer", Network_Get_Custom_PropIsServer)                                              \
    X("Network::get_peerType", Network_Get_Custom_PropPeerType)                                              \
    X("Network::SetLevelPrefix", Network_CUSTOM_SetLevelPrefix)                                              \
    X("Network::GetLastPing", Network_CUSTOM_GetLastPing)                                                    \
    X("Network::GetAveragePing", Network_CUSTOM_GetAveragePing)                                              \
    X("Network::get_sendRate", Network_Get_Custom_PropSendRate)                                              \
    X("Network::set_sendRate", Network_Set_Custom_PropSendRate)                                              \
    X("Network::get_isMessageQueueRunning", Network_Get_Custom_PropIsMessageQueueRunning)                    \
    X("Network::set_isMessageQueueRunning", Network_Set_Custom_PropIsMessageQueueRunning)                    \
    X("Network::SetReceivingEnabled", Network_CUSTOM_SetReceivingEnabled)                                    \
    X("Network::Internal_SetSendingGlobal", Network_CUSTOM_Internal_SetSendingGlobal)                        \
    X("Network::Internal_SetSendingSpecific", Network_CUSTOM_Internal_SetSendingSpecific)                    \
    X("Network::Internal_GetTime", Network_CUSTOM_Internal_GetTime)                                          \
    X("Network::get_minimumAllocatableViewIDs", Network_Get_Custom_PropMinimumAllocatableViewIDs)            \
    X("Network::set_minimumAllocatableViewIDs", Network_Set_Custom_PropMinimumAllocatableViewIDs)            \
    X("Network::get_useNat", Network_Get_Custom_PropUseNat)                                                  \
    X("Network::set_useNat", Network_Set_Custom_PropUseNat)                                                  \
    X("Network::get_natFacilitatorIP", Network_Get_Custom_PropNatFacilitatorIP)                              \
    X("Network::set_natFacilitatorIP", Network_Set_Custom_PropNatFacilitatorIP)                              \
    X("Network::get_natFacilitatorPort", Network_Get_Custom_PropNatFacilitatorPort)                          \
    X("Network::set_natFacilitatorPort", Network_Set_Custom_PropNatFacilitatorPort)                          \
    X("Network::TestConnection", Network_CUSTOM_TestConnection)                                              \
    X("Network::TestConnectionNAT", Network_CUSTOM_TestConnectionNAT)                                        \
    X("Network::get_connectionTesterIP", Network_Get_Custom_PropConnectionTesterIP)                          \
    X("Network::set_connectionTesterIP", Network_Set_Custom_PropConnectionTesterIP)                          \
    X("Network::get_connectionTesterPort", Network_Get_Custom_PropConnectionTesterPort)                      \
    X("Network::set_connectionTesterPort", Network_Set_Custom_PropConnectionTesterPort)                      \
    X("Network::HavePublicAddress", Network_CUSTOM_HavePublicAddress)                                        \
    X("Network::get_maxConnections", Network_Get_Custom_PropMaxConnections)                                  \
    X("Network::set_maxConnections", Network_Set_Custom_PropMaxConnections)                                  \
    X("Network::get_proxyIP", Network_Get_Custom_PropProxyIP)                                                \
    X("Network::set_proxyIP", Network_Set_Custom_PropProxyIP)                                                \
    X("Network::get_proxyPort", Network_Get_Custom_PropProxyPort)                                            \
    X("Network::set_proxyPort", Network_Set_Custom_PropProxyPort)                                            \
    X("Network::get_useProxy", Network_Get_Custom_PropUseProxy)                                              \
    X("Network::set_useProxy", Network_Set_Custom_PropUseProxy)                                              \
    X("Network::get_proxyPassword", Network_Get_Custom_PropProxyPassword)                                    \
    X("Network::set_proxyPassword", Network_Set_Custom_PropProxyPassword)                                    \
    X("BitStream::Serializeb", BitStream_CUSTOM_Serializeb)                                                  \
    X("BitStream::Serializec", BitStream_CUSTOM_Serializec)                                                  \
    X("BitStream::Serializes", BitStream_CUSTOM_Serializes)                                                  \
    X("BitStream::Serializei", BitStream_CUSTOM_Serializei)                                                  \
    X("BitStream::Serializef", BitStream_CUSTOM_Serializef)                                                  \
    X("BitStream::INTERNAL_CALL_Serializeq", BitStream_CUSTOM_INTERNAL_CALL_Serializeq)                      \
    X("BitStream::INTERNAL_CALL_Serializev", BitStream_CUSTOM_INTERNAL_CALL_Serializev)                      \
    X("BitStream::INTERNAL_CALL_Serializen", BitStream_CUSTOM_INTERNAL_CALL_Serializen)                      \
    X("BitStream::get_isReading", BitStream_Get_Custom_PropIsReading)                                        \
    X("BitStream::get_isWriting", BitStream_Get_Custom_PropIsWriting)                                        \
    X("BitStream::Serialize", BitStream_CUSTOM_Serialize)                                                    \
    X("MasterServer::get_ipAddress", MasterServer_Get_Custom_PropIpAddress)                                  \
    X("MasterServer::set_ipAddress", MasterServer_Set_Custom_PropIpAddress)                                  \
    X("MasterServer::get_port", MasterServer_Get_Custom_PropPort)                                            \
    X("MasterServer::set_port", MasterServer_Set_Custom_PropPort)                                            \
    X("MasterServer::RequestHostList", MasterServer_CUSTOM_RequestHostList)                                  \
    X("MasterServer::PollHostList", MasterServer_CUSTOM_PollHostList)                                        \
    X("MasterServer::RegisterHost", MasterServer_CUSTOM_RegisterHost)                                        \
    X("MasterServer::UnregisterHost", MasterServer_CUSTOM_UnregisterHost)                                    \
    X("MasterServer::ClearHostList", MasterServer_CUSTOM_ClearHostList)                                      \
    X("MasterServer::get_updateRate", MasterServer_Get_Custom_PropUpdateRate)                                \
    X("MasterServer::set_updateRate", MasterServer_Set_Custom_PropUpdateRate)                                \
    X("MasterServer::get_dedicatedServer", MasterServer_Get_Custom_PropDedicatedServer)                      \
    X("MasterServer::set_dedicatedServer", MasterServer_Set_Custom_PropDedicatedServer)                      \
    X("NetworkMessageInfo::NullNetworkView", NetworkMessageInfo_CUSTOM_NullNetworkView)

#define ORVEX_NETWORKING_NAME(name, function) "OrvexEngine." name,
#define ORVEX_NETWORKING_FUNC(name, function) (const void*)&function,
const char* const s_Networking_IcallNames[] = {ORVEX_NETWORKING_CALLS(ORVEX_NETWORKING_NAME)};
const void* const s_Networking_IcallFuncs[] = {ORVEX_NETWORKING_CALLS(ORVEX_NETWORKING_FUNC)};
#undef ORVEX_NETWORKING_NAME
#undef ORVEX_NETWORKING_FUNC
} // namespace

void RegisterNetworkingBindings()
{
    for (size_t i = 0; i < sizeof(s_Networking_IcallFuncs) / sizeof(s_Networking_IcallFuncs[0]); ++i)
        RegisterInternalCall(s_Networking_IcallNames[i], s_Networking_IcallFuncs[i]);
}
