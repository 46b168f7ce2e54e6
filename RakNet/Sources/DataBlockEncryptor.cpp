#include "RakNet/Sources/DataBlockEncryptor.h"

#include "RakNet/Sources/CheckSum.h"
#include "RakNet/Sources/Rand.h"
#include "RakNet/Sources/SystemRandom.h"

#include <cstring>
#include <vector>

namespace RakNet
{
namespace
{
void XorBlock(unsigned char* block, const unsigned char* with)
{
    for (int i = 0; i < 16; ++i)
        block[i] ^= with[i];
}
} // namespace

DataBlockEncryptor::DataBlockEncryptor()
    : keySet(false)
{
    cipherInst.mode = MODE_ECB;
    memset(cipherInst.IV, 0, sizeof(cipherInst.IV));
}

void DataBlockEncryptor::SetKey(const unsigned char key[16])
{
    makeKey(&keyEncrypt, DIR_ENCRYPT, 16, (const char*)key);
    makeKey(&keyDecrypt, DIR_DECRYPT, 16, (const char*)key);
    cipherInit(&cipherInst, MODE_ECB, nullptr);
    keySet = true;
}

void DataBlockEncryptor::Encrypt(unsigned char* input, unsigned int inputLength, unsigned char* output,
                                 unsigned int* outputLength, RakNetRandom* rnr)
{
    const unsigned int padding = (16 - ((inputLength + 6) % 16)) % 16;
    // The two frame values and the pad bytes, in one draw from the system when no generator is given.
    uint32_t draws[17];
    if (rnr != nullptr)
        for (unsigned int i = 0; i < padding + 2; ++i)
            draws[i] = rnr->RandomMT();
    else
        FillSystemRandom(draws, sizeof(uint32_t) * (padding + 2));
    const unsigned char randomByte = (unsigned char)draws[0];
    const unsigned char encodedPad = (unsigned char)(((draws[1] & 0x0F) << 4) | padding);
    // The payload moves behind the frame first (the buffers may overlap).
    if (inputLength > 0)
        memmove(output + 6 + padding, input, inputLength);
    output[4] = randomByte;
    output[5] = encodedPad;
    for (unsigned int i = 0; i < padding; ++i)
        output[6 + i] = (unsigned char)draws[2 + i];
    *outputLength = inputLength + 6 + padding;
    CheckSum checkSum;
    checkSum.Add(output + 4, *outputLength - 4);
    const unsigned int sum = checkSum.Get();
    for (int i = 0; i < 4; ++i)
        output[i] = (unsigned char)(sum >> (8 * i));
    blockEncrypt(&cipherInst, &keyEncrypt, output, 16, output);
    // From the last block back to block 1, each XORed with the block enciphered just before it.
    const unsigned int blocks = *outputLength / 16;
    const unsigned char* previous = output;
    for (unsigned int block = blocks - 1; block >= 1; --block)
    {
        unsigned char* current = output + 16 * block;
        XorBlock(current, previous);
        blockEncrypt(&cipherInst, &keyEncrypt, current, 16, current);
        previous = current;
    }
}

bool DataBlockEncryptor::Decrypt(unsigned char* input, unsigned int inputLength, unsigned char* output,
                                 unsigned int* outputLength)
{
    if (input == nullptr || inputLength < 16 || inputLength % 16 != 0)
        return false;
    // Work on a copy: a datagram that fails leaves the output untouched. Datagrams fit the stack.
    unsigned char stackCopy[2048];
    std::vector<unsigned char> heapCopy(inputLength > sizeof(stackCopy) ? inputLength : 0);
    unsigned char* const plainBytes = inputLength > sizeof(stackCopy) ? heapCopy.data() : stackCopy;
    struct View
    {
        unsigned char* bytes;
        unsigned char* data() const { return bytes; }
        unsigned char& operator[](size_t i) const { return bytes[i]; }
    } plain = {plainBytes};
    const unsigned int blocks = inputLength / 16;
    for (unsigned int block = 1; block < blocks; ++block)
    {
        unsigned char* current = plain.data() + 16 * block;
        blockDecrypt(&cipherInst, &keyDecrypt, input + 16 * block, 16, current);
        XorBlock(current, block + 1 < blocks ? input + 16 * (block + 1) : input);
    }
    blockDecrypt(&cipherInst, &keyDecrypt, input, 16, plain.data());
    const unsigned int padding = plain[5] & 0x0F;
    // A pad longer than the datagram holds would make the payload length negative.
    if (padding + 6 > inputLength)
        return false;
    CheckSum checkSum;
    checkSum.Add(plain.data() + 4, inputLength - 4);
    const unsigned int stored = (unsigned int)plain[0] | (unsigned int)plain[1] << 8 |
                                (unsigned int)plain[2] << 16 | (unsigned int)plain[3] << 24;
    if (stored != checkSum.Get())
        return false;
    *outputLength = inputLength - padding - 6;
    memmove(output, plain.data() + 6 + padding, *outputLength);
    return true;
}
} // namespace RakNet
