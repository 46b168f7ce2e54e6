#pragma once

// Enciphers a whole datagram with the session key: a random pad and a checksum frame the payload,
// block 0 is enciphered first and the others from the last back, each XORed with the block
// enciphered before it. A datagram damaged, altered or under another key fails to decrypt.
#include "RakNet/Sources/Rijndael.h"

namespace RakNet
{
class RakNetRandom;

class DataBlockEncryptor
{
  public:
    DataBlockEncryptor();
    bool IsKeySet() const { return keySet; }
    void SetKey(const unsigned char key[16]);
    void UnsetKey() { keySet = false; }
    // output holds inputLength + 21 bytes; input and output may be the same buffer. The pad draws
    // from rnr when given, else from the system's random source.
    void Encrypt(unsigned char* input, unsigned int inputLength, unsigned char* output,
                 unsigned int* outputLength, RakNetRandom* rnr);
    // False, with output untouched, for a bad length, a bad pad count or a checksum that fails.
    bool Decrypt(unsigned char* input, unsigned int inputLength, unsigned char* output,
                 unsigned int* outputLength);

  private:
    keyInstance keyEncrypt;
    keyInstance keyDecrypt;
    cipherInstance cipherInst;
    bool keySet;
};
} // namespace RakNet
