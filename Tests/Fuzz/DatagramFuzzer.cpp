// libFuzzer target over a connected datagram from the network: the datagram header, the messages
// behind it, the acknowledgement range lists, and the decryption of the whole under a fixed key.

#include "RakNet/Sources/DS_RangeList.h"
#include "RakNet/Sources/ReliabilityLayer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RakNet::ReliabilityLayer* s_Layer = []
    {
        RakNet::ReliabilityLayer* layer = new RakNet::ReliabilityLayer();
        const unsigned char key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                       0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
        layer->encryptor.SetKey(key);
        return layer;
    }();
    // An exact-size copy, so that a read past the datagram is caught.
    std::vector<unsigned char> bytes(data, data + size);
    {
        RakNet::BitStream stream(bytes.data(), (unsigned int)bytes.size(), false);
        RakNet::DatagramHeaderFormat header;
        header.Deserialize(&stream);
        if (header.isAck || header.isNak)
        {
            DataStructures::RangeList<RakNet::uint24_t> ranges;
            ranges.Deserialize(&stream);
        }
        else
        {
            for (int i = 0; i < 64; ++i)
            {
                RakNet::InternalPacket* message = s_Layer->CreateInternalPacketFromBitStream(&stream, 0);
                if (message == nullptr)
                    break;
                RakNet::ReliabilityLayer::FreeInternalPacket(message);
            }
        }
    }
    std::vector<unsigned char> plain(bytes.size() + 1);
    unsigned int length = 0;
    s_Layer->encryptor.Decrypt(bytes.data(), (unsigned int)bytes.size(), plain.data(), &length);
    return 0;
}
