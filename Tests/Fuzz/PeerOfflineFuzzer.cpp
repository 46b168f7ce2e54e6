// libFuzzer target over a started peer's input: offline datagrams from one sender, and messages
// from a connected sender, which the peer's update thread runs through its table of connection
// messages.

#include "Tests/Fuzz/FuzzConnectedPeer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzPeer::Harness* s_Harness = new FuzzPeer::Harness();
    FuzzPeer::Harness& h = *s_Harness;
    if (size == 0)
        return 0;
    h.peer.ClearBanList();
    if (data[0] & 1)
        h.peer.ProcessNetworkPacket(h.offline, (const char*)data + 1, (int)(size - 1), h.socket, h.now);
    else
    {
        if (!h.peer.IsConnected(h.connected, true, false))
            h.Connect();
        h.SendMessage(data + 1, size - 1);
    }
    h.Drain();
    return 0;
}
