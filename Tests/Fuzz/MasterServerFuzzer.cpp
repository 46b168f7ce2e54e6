// libFuzzer target over the master-server interface's replies (78, 200, 201, 202 and the
// connection notices) and the relay proxy's answer 136, handed to the interface and to a server
// behind the proxy as the frame's packet pump hands them. Every address a reply names is moved to
// 127.0.0.1, so the connects a redirect starts stay on this machine.
//
// Input: a byte choosing the target (bit 0: the proxy's server) and the manager the interface
// sees (bit 1: the server or a client), a byte choosing the ID, then the packet after its ID byte.

#include "RakNet/Sources/MessageIdentifiers.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
NetworkManager* s_Server = nullptr;
NetworkManager* s_Client = nullptr;
MasterServerInterface* s_Master = nullptr;
const RakNet::SystemAddress kMasterAddress("127.0.0.1", 40101);
const RakNet::SystemAddress kProxyAddress("127.0.0.1", 40102);
const unsigned char kIDs[] = {ID_CONNECTION_REQUEST_ACCEPTED,
                              ID_CONNECTION_ATTEMPT_FAILED,
                              ID_ALREADY_CONNECTED,
                              ID_DISCONNECTION_NOTIFICATION,
                              ID_CONNECTION_LOST,
                              ID_CONNECTION_BANNED,
                              ID_DATABASE_QUERY_REPLY,
                              ID_DATABASE_UNKNOWN_TABLE,
                              ID_DATABASE_INCORRECT_PASSWORD,
                              kMsgMasterServerRowID,
                              kMsgMasterServerRedirect,
                              kMsgMasterServerText,
                              kMsgProxyServerInit,
                              kMsgProxyRelay,
                              7};

Object* Produce(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
}

RakNet::Packet PacketOf(const RakNet::SystemAddress& from, std::vector<unsigned char>& bytes)
{
    RakNet::Packet packet = {};
    packet.senderAddress = from;
    packet.senderGUID = RakNet::RakNetGUID(from.port);
    packet.data = bytes.data();
    packet.length = (uint32_t)bytes.size();
    packet.bitSize = packet.length * 8;
    return packet;
}

// An address on the wire is the inverted IPv4 address, then the port.
void MoveAddressToLoopback(std::vector<unsigned char>& bytes, size_t at)
{
    static const unsigned char kInvertedLoopback[4] = {0x80, 0xFF, 0xFF, 0xFE};
    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = kInvertedLoopback[i];
}

void StartServer()
{
    s_Server->SetUseProxy(true);
    s_Server->GetProxyAddress() = kProxyAddress;
    if (s_Server->InitializeServer(4, 0, false) != 0)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectModel(InstallNetworkClasses);
    SetNetworkBindAddress("127.0.0.1");
    s_Master = static_cast<MasterServerInterface*>(Produce(MasterServerInterface::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, s_Master);
    s_Server = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
    s_Client = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kNetworkManager, s_Server);
    s_Server->SetDebugLevel(2);
    StartServer();
    s_Master->GetMasterServerAddress() = kMasterAddress;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    bytes[0] = kIDs[data[1] % sizeof(kIDs)];
    if (bytes[0] == kMsgMasterServerRedirect)
    {
        MoveAddressToLoopback(bytes, 1);
        MoveAddressToLoopback(bytes, 7);
    }
    if ((data[0] & 1) != 0)
    {
        RakNet::Packet packet = PacketOf(kProxyAddress, bytes);
        s_Server->SetPacketForProcessing(&packet);
        s_Server->ProcessPacket(bytes[0]);
        s_Server->SetPacketForProcessing(nullptr);
    }
    else
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, (data[0] & 2) != 0 ? s_Client : s_Server);
        RakNet::Packet packet = PacketOf(s_Master->GetMasterServerAddress(), bytes);
        s_Master->ProcessPacket(&packet);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, s_Server);
    }
    // Each input meets the same interface: the master server where it was, no list kept growing.
    s_Master->GetMasterServerAddress() = kMasterAddress;
    s_Master->ClearHostList();
    if (!s_Server->IsServer())
        StartServer();
    return 0;
}
