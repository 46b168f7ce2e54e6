#include "RakNet/Sources/RakString.h"

#include "RakNet/Sources/BitStream.h"

namespace RakNet
{
bool RakString::Deserialize(char* out, size_t capacity, BitStream* bitStream)
{
    if (out == nullptr || capacity == 0)
        return false;
    out[0] = 0;
    const BitSize_t start = bitStream->GetReadOffset();
    unsigned short length;
    if (!bitStream->Read(length))
        return false;
    if (length == 0)
    {
        bitStream->AlignReadToByteBoundary();
        return true;
    }
    if ((size_t)length + 1 > capacity || !bitStream->ReadAlignedBytes((unsigned char*)out, length))
    {
        // The stream is left where the string began, the text empty.
        bitStream->SetReadOffset(start);
        out[0] = 0;
        return false;
    }
    out[length] = 0;
    return true;
}
} // namespace RakNet
