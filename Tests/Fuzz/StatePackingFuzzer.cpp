// libFuzzer target over the readers of synchronised state: view IDs read from the stream, and every
// value the state packer reads, in plain and in delta mode against a fuzzed previous state. The
// input is read in place from the fuzzer's own buffer, so any read past it is the sanitizer's to see.
//
// Input: a flags byte (bit 0 delta mode), a plan length and that many plan bytes (one value kind
// each), a previous-state length and those bytes, then the stream.

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/StringCompressor.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// The peer holds the compressor in the engine; here one reference lives for the process.
const bool s_CompressorHeld = (RakNet::StringCompressor::AddReference(), true);

void ReadOne(BitstreamPacker& packer, RakNet::BitStream& stream, uint8_t kind)
{
    switch (kind % 11)
    {
    case 0:
    {
        bool value = false;
        packer.Serialize(value);
        break;
    }
    case 1:
    {
        unsigned char value = 0;
        packer.Serialize(value);
        break;
    }
    case 2:
    {
        short value = 0;
        packer.Serialize(value);
        break;
    }
    case 3:
    {
        unsigned int value = 0;
        packer.Serialize(value);
        break;
    }
    case 4:
    {
        float value = 0.0f;
        packer.Serialize(value, 0.01f);
        break;
    }
    case 5:
    {
        Vector3f value;
        packer.Serialize(value, 0.00001f);
        break;
    }
    case 6:
    {
        Quaternionf value;
        packer.Serialize(value, 0.0001f);
        break;
    }
    case 7:
    {
        NetworkViewID value;
        packer.Serialize(value);
        break;
    }
    case 8:
    {
        std::string value;
        packer.Serialize(value);
        break;
    }
    case 9:
    {
        // The length both sides agree on; from the plan byte.
        char buffer[32];
        int length = kind / 11 % 33;
        packer.Serialize(buffer, length);
        break;
    }
    default:
    {
        NetworkViewID id;
        id.Read(stream);
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || !s_CompressorHeld)
        return 0;
    const bool delta = (data[0] & 1) != 0;
    size_t at = 1;
    const size_t planLength = data[at++];
    if (size - at < planLength + 1)
        return 0;
    const uint8_t* plan = data + at;
    at += planLength;
    const size_t previousLength = data[at++];
    if (size - at < previousLength)
        return 0;
    const uint8_t* previous = data + at;
    at += previousLength;

    RakNet::BitStream stream((unsigned char*)data + at, (unsigned int)(size - at), false);
    BitstreamPacker::State next;
    BitstreamPacker packer(stream, delta ? &next : nullptr, previousLength ? previous : nullptr,
                           (int)previousLength, true);
    for (size_t i = 0; i < planLength; ++i)
        ReadOne(packer, stream, plan[i]);
    // Writer and reader build the state alike: what was read has its full size.
    if (delta && next.size() != (size_t)packer.GetWritePos())
        __builtin_trap();
    return 0;
}
