// libFuzzer target over a connection's receiving side: fuzzed datagrams into a reliability layer,
// each followed by an update on a virtual clock, and whatever it delivers taken and freed. Sends go
// to an override that drops them.

#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/ReliabilityLayer.h"
#include "RakNet/Sources/SocketLayer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class DroppingLink : public RakNet::SocketLayerOverride
{
  public:
    int OverrideSendTo(int, const char*, int, RakNet::SystemAddress) override { return 0; }
    int OverrideRecvFrom(int, RakNet::RakPeer*, char[1492], RakNet::SystemAddress*, bool) override
    {
        return 0;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DroppingLink s_Link;
    SocketLayer::Instance()->SetSocketLayerOverride(&s_Link);
    RakNet::ReliabilityLayer layer;
    layer.Reset(true, 1492);
    layer.SetSplitMessageProgressInterval(1);
    DataStructures::List<RakNet::PluginInterface2*> plugins;
    RakNet::SystemAddress remote("10.0.0.1", 1);
    RakNet::TimeUS now = RakNet::GetTimeUS() + 1;
    // Two length bytes before each datagram.
    size_t offset = 0;
    for (int datagrams = 0; datagrams < 32 && offset + 2 <= size; ++datagrams)
    {
        const size_t length = ((size_t)data[offset] | (size_t)data[offset + 1] << 8) % 1500;
        offset += 2;
        const size_t take = length < size - offset ? length : size - offset;
        std::vector<char> datagram(data + offset, data + offset + take);
        offset += take;
        layer.HandleSocketReceiveFromConnectedPlayer(datagram.data(), (unsigned)datagram.size(), remote,
                                                     plugins, 1492, 1, nullptr, 0, now);
        now += 20000;
        layer.Update(1, remote, 1492, now, 0, plugins, nullptr, 0);
        unsigned char* message = nullptr;
        while (layer.Receive(&message) != 0)
            rakFree_Ex(message, __FILE__, __LINE__);
    }
    return 0;
}
