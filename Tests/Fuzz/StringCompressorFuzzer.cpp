// libFuzzer target over the transport's string reads from network bytes: compressed strings into
// buffers and shared strings, the plain and compressed shared-string forms, and the string table's
// indexed form. The input is read in place from the fuzzer's own buffer.

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/RakString.h"
#include "RakNet/Sources/StringCompressor.h"
#include "RakNet/Sources/StringTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool s_Ready = []
    {
        RakNet::StringCompressor::AddReference();
        RakNet::StringTable::AddReference();
        RakNet::StringTable::Instance()->AddString("alpha", false);
        RakNet::StringTable::Instance()->AddString("beta", false);
        return true;
    }();
    (void)s_Ready;
    if (size == 0)
        return 0;
    const uint8_t plan = data[0];
    RakNet::BitStream stream((unsigned char*)data + 1, (unsigned int)(size - 1), false);
    for (int step = 0; step < 16 && stream.GetNumberOfUnreadBits() > 0; ++step)
    {
        switch ((plan + step) % 6)
        {
        case 0:
        {
            char out[32];
            RakNet::StringCompressor::Instance()->DecodeString(out, (int)(plan % 32) + 1, &stream, 0);
            break;
        }
        case 1:
        {
            RakNet::RakString out;
            RakNet::StringCompressor::Instance()->DecodeString(&out, 65535, &stream, 0);
            break;
        }
        case 2:
        {
            RakNet::RakString out;
            out.Deserialize(&stream);
            break;
        }
        case 3:
        {
            char out[64];
            RakNet::RakString::Deserialize(out, &stream);
            break;
        }
        case 4:
        {
            RakNet::RakString out;
            out.DeserializeCompressed(&stream, (plan & 1) != 0);
            break;
        }
        default:
        {
            char out[16];
            RakNet::StringTable::Instance()->DecodeString(out, sizeof(out), &stream);
            break;
        }
        }
    }
    return 0;
}
