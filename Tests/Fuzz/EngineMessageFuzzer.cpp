// libFuzzer target over the network manager's packet processing: fuzzed packets of the message
// IDs 14 to 136, handed to a started server and to a client that has asked a server, as the
// frame's packet pump hands them. The packet's bytes are the fuzzer's own buffer, so a read past
// them is the sanitizer's to see.
//
// Input: a byte choosing the manager (bit 0) and the sender (the rest), a byte choosing the ID,
// then the packet after its ID byte.

#include "RakNet/Sources/MessageIdentifiers.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
NetworkManager* s_Server = nullptr;
NetworkManager* s_Client = nullptr;
const RakNet::SystemAddress kServerAddress("127.0.0.1", 40001);

NetworkManager* NewManager()
{
    return static_cast<NetworkManager*>(
        Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

void Deliver(NetworkManager& manager, const RakNet::SystemAddress& from, const unsigned char* data, size_t size)
{
    RakNet::Packet packet = {};
    packet.senderAddress = from;
    packet.senderGUID = RakNet::RakNetGUID(from.port);
    packet.data = const_cast<unsigned char*>(data);
    packet.length = (uint32_t)size;
    packet.bitSize = packet.length * 8;
    manager.SetPacketForProcessing(&packet);
    manager.ProcessPacket(data[0]);
    manager.SetPacketForProcessing(nullptr);
}

// The client back to "asked the server, not yet admitted", so that every input meets that state.
void ResetClient()
{
    s_Client->Disconnect(0, true);
    const unsigned char accepted = ID_CONNECTION_REQUEST_ACCEPTED;
    Deliver(*s_Client, kServerAddress, &accepted, 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectModel(InstallNetworkClasses);
    SetNetworkBindAddress("127.0.0.1");
    s_Server = NewManager();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, s_Server);
    s_Server->SetDebugLevel(2);
    if (s_Server->InitializeServer(4, 0, false) != 0)
        abort();
    s_Client = NewManager();
    ResetClient();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool toServer = (data[0] & 1) == 0;
    // A handful of senders, the server's address among them.
    const RakNet::SystemAddress from("127.0.0.1", (unsigned short)(40001 + (data[0] >> 1) % 8));
    std::vector<unsigned char> packet(data + 1, data + size);
    packet[0] = (unsigned char)(14 + data[1] % (136 - 14 + 1));
    Deliver(toServer ? *s_Server : *s_Client, from, packet.data(), packet.size());
    if (s_Client->GetPeerType() != 0 || s_Client->GetServerAddress() != kServerAddress)
        ResetClient();
    // A disconnection from a fuzzed sender must never stop the server; start it again if it did.
    if (!s_Server->IsServer() && s_Server->InitializeServer(4, 0, false) != 0)
        abort();
    return 0;
}
