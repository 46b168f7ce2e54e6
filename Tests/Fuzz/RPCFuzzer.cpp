// libFuzzer target over a started peer's remote procedure calls: fuzzed call records, stamped or
// not, run by HandleRPCPacket and named by GetRPCString; index announcements and replies from a
// connected sender through the update thread and Receive; replies into HandleRPCReplyPacket. The
// peer has static and member procedures, one object with a network ID and a hole in its map.

#include "RakNet/Sources/NetworkIDManager.h"
#include "Tests/Fuzz/FuzzConnectedPeer.h"

#include <string>

namespace
{
volatile unsigned g_Sink;

// Reads every parameter byte and answers with some of them.
void Consume(RakNet::RPCParameters* p)
{
    unsigned sum = p->bitCount + (unsigned)p->timestamp;
    for (unsigned i = 0; p->data != nullptr && i < (p->bitCount + 7) / 8; ++i)
        sum += p->data[i];
    sum += (unsigned)strlen(p->name);
    g_Sink = sum;
    if (p->replyStream != nullptr && p->data != nullptr)
        p->replyStream->Write((const char*)p->data, (p->bitCount + 7) / 8 > 4 ? 4 : (p->bitCount + 7) / 8);
}

struct Target : RakNet::NetworkIDObject
{
    void Hit(RakNet::RPCParameters* p) { Consume(p); }
};

struct RPCHarness : FuzzPeer::Harness
{
    RPCHarness()
    {
        peer.RegisterAsRemoteProcedureCall("a", Consume);
        peer.RegisterAsRemoteProcedureCall("hole", Consume);
        peer.RegisterClassMemberRPC("member", RakNet::MakeMemberRPC(&Target::Hit));
        peer.RegisterAsRemoteProcedureCall("Consume", Consume);
        peer.UnregisterAsRemoteProcedureCall("hole");
        manager.SetIsNetworkIDAuthority(true);
        peer.SetNetworkIDManager(&manager);
        target.SetNetworkIDManager(&manager);
        target.GetNetworkID();
    }
    void Run(const std::string& message)
    {
        peer.HandleRPCPacket(message.data(), (int)message.size(), connected);
        const RakNet::BitSize_t bits = (RakNet::BitSize_t)message.size() * 8;
        g_Sink = (unsigned)strlen(peer.GetRPCString(message.data(), bits, connected));
        g_Sink = (unsigned)strlen(peer.GetRPCString(message.data(), bits, RakNet::UNASSIGNED_SYSTEM_ADDRESS));
    }
    RakNet::NetworkIDManager manager;
    Target target;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RPCHarness* s_Harness = new RPCHarness();
    RPCHarness& h = *s_Harness;
    if (size == 0)
        return 0;
    if (!h.peer.IsConnected(h.connected, true, false))
        h.Connect();
    const std::string body((const char*)data + 1, size - 1);
    std::string message;
    switch (data[0] % 4)
    {
    case 0:
        message = std::string(1, (char)ID_RPC) + body;
        h.Run(message);
        break;
    case 1:
        // A stamp of the body's first bytes, then the call.
        message = std::string(1, (char)ID_TIMESTAMP) + body.substr(0, 8);
        if (body.size() >= 8)
            message += std::string(1, (char)ID_RPC) + body.substr(8);
        h.Run(message);
        break;
    case 2:
        message = std::string(1, (char)ID_RPC_MAPPING) + body;
        break;
    default:
        message = std::string(1, (char)ID_RPC_REPLY) + body;
        h.peer.HandleRPCReplyPacket(message.data(), (int)message.size(), h.connected);
        break;
    }
    // The same message from the connected sender: the update thread and Receive take it from there.
    h.SendMessage((const unsigned char*)message.data(), message.size());
    h.Drain();
    return 0;
}
