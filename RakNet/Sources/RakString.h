#pragma once

#include <cstddef>

namespace RakNet
{
class BitStream;

// The transport's string. Its counted wire form: a big-endian 16-bit length L, then, after the
// next byte boundary, L bytes of text without a terminator.
class RakString
{
  public:
    // Reads the form into a caller's buffer of capacity bytes. A length that does not fit with its
    // terminator, or a short stream, gives false and the empty text.
    static bool Deserialize(char* out, size_t capacity, BitStream* bitStream);
    template <size_t N> static bool Deserialize(char (&out)[N], BitStream* bitStream)
    {
        return Deserialize(out, N, bitStream);
    }
};
} // namespace RakNet
