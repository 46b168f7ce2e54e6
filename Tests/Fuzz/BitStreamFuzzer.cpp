// libFuzzer target over the transport's readers of network bytes: every typed, compressed,
// aligned, half-float, counted-string, address, GUID and network-ID read of the bit stream, and the
// acknowledgement range list. The input is read in place from the fuzzer's own buffer, so any read
// past it is the sanitizer's to see.

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/DS_RangeList.h"
#include "RakNet/Sources/RakNetTypes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the order of reads; the rest is the stream.
    const uint8_t plan = data[0];
    RakNet::BitStream stream((unsigned char*)data + 1, (unsigned int)(size - 1), false);
    for (int step = 0; step < 64 && stream.GetNumberOfUnreadBits() > 0; ++step)
    {
        switch ((plan + step) % 16)
        {
        case 0:
        {
            bool b;
            stream.Read(b);
            break;
        }
        case 1:
        {
            unsigned short v;
            stream.Read(v);
            break;
        }
        case 2:
        {
            unsigned int v;
            stream.ReadCompressed(v);
            break;
        }
        case 3:
        {
            unsigned char v;
            stream.ReadCompressed(v);
            break;
        }
        case 4:
        {
            RakNet::uint24_t v;
            stream.Read(v);
            break;
        }
        case 5:
        {
            float v;
            stream.ReadFloat16(v, -1.0f, 1.0f);
            break;
        }
        case 6:
        {
            char text[64];
            stream.Read(text);
            break;
        }
        case 7:
        {
            char bytes[32];
            unsigned int length;
            stream.ReadAlignedBytesSafe(bytes, length, sizeof(bytes));
            break;
        }
        case 8:
        {
            char* bytes = nullptr;
            unsigned int length;
            stream.ReadAlignedBytesSafeAlloc(&bytes, length, 1 << 20);
            rakFree_Ex(bytes, __FILE__, __LINE__);
            break;
        }
        case 9:
        {
            RakNet::SystemAddress address;
            stream.Read(address);
            break;
        }
        case 10:
        {
            RakNet::RakNetGUID guid;
            stream.Read(guid);
            break;
        }
        case 11:
        {
            RakNet::NetworkID id;
            stream.Read(id);
            break;
        }
        case 12:
        {
            DataStructures::RangeList<RakNet::uint24_t> ranges;
            ranges.Deserialize(&stream);
            break;
        }
        case 13:
        {
            unsigned char bytes[7];
            stream.ReadBits(bytes, (unsigned)(plan % 53) + 1, (plan & 1) != 0);
            break;
        }
        case 14:
        {
            char v[4];
            stream.ReadAlignedVar32(v);
            double d;
            stream.Read(d);
            break;
        }
        default:
        {
            RakNet::BitStream copy;
            stream.Read(&copy, (unsigned)(plan % 40));
            break;
        }
        }
    }
    return 0;
}
