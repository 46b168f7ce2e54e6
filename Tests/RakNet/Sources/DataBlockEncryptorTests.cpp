/*
 * Checks the encrypted datagram frame from both ends: by round trips through the encryptor, and by
 * building the same frame by hand with the checksum and a plain AES block. A frame holds four
 * checksum bytes, a random byte, a byte with the pad count in its low half, the padding and then
 * the payload, filled up to whole 16-byte blocks. Decrypt must refuse whatever breaks these rules
 * and leave its outputs alone.
 */
#include "RakNet/Sources/DataBlockEncryptor.h"

#include "RakNet/Sources/CheckSum.h"
#include "RakNet/Sources/Rand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <openssl/evp.h>
#include <vector>

using RakNet::DataBlockEncryptor;

namespace
{
// The hand-made frames use this key as well, so they and the encryptor must keep sharing it.
const unsigned char kSessionKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                       0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// Encrypts a copy of the payload, so the caller's bytes stay available for comparison. The random
// source may be null. With a seeded one the result is repeatable.
std::vector<unsigned char> EncryptPayload(DataBlockEncryptor& encryptor,
                                          const std::vector<unsigned char>& payload,
                                          RakNet::RakNetRandom* random)
{
    // The largest overhead is 6 header bytes and 15 bytes of padding, which makes 21.
    std::vector<unsigned char> out(payload.size() + 21);
    unsigned int length = 0;
    std::vector<unsigned char> in(payload);
    encryptor.Encrypt(in.data(), (unsigned)in.size(), out.data(), &length, random);
    out.resize(length);
    return out;
}
} // namespace

TEST(DataBlockEncryptorTests, PayloadsRoundTripInTheirFrameAndAnythingElseIsRefused)
{
    DataBlockEncryptor encryptor;
    EXPECT_FALSE(encryptor.IsKeySet());
    encryptor.SetKey(kSessionKey);
    EXPECT_TRUE(encryptor.IsKeySet());
    struct Case
    {
        unsigned payload;
        unsigned datagram;
    };
    // The datagram is the payload plus 6, rounded up to 16. Ten bytes fill one block exactly, 11
    // need 17 and so take 32, none still takes one block, and 1400 becomes 1406 and then 1408.
    for (const Case c : {Case{10, 16}, Case{11, 32}, Case{0, 16}, Case{26, 32}, Case{1400, 1408}})
    {
        std::vector<unsigned char> payload(c.payload);
        for (unsigned i = 0; i < c.payload; ++i)
            payload[i] = (unsigned char)(i * 7 + 3);
        std::vector<unsigned char> datagram = EncryptPayload(encryptor, payload, nullptr);
        EXPECT_EQ(datagram.size(), c.datagram) << c.payload;
        std::vector<unsigned char> back(datagram.size());
        unsigned int length = 0;
        ASSERT_TRUE(encryptor.Decrypt(datagram.data(), (unsigned)datagram.size(), back.data(), &length));
        back.resize(length);
        EXPECT_EQ(back, payload) << c.payload;
        // In place too.
        std::vector<unsigned char> inPlace(datagram);
        // Input and output are the same buffer, so decryption must not overwrite bytes it still
        // has to read.
        ASSERT_TRUE(encryptor.Decrypt(inPlace.data(), (unsigned)inPlace.size(), inPlace.data(), &length));
        EXPECT_EQ(std::vector<unsigned char>(inPlace.begin(), inPlace.begin() + length), payload);
    }

    std::vector<unsigned char> datagram =
        EncryptPayload(encryptor, std::vector<unsigned char>(10, 1), nullptr);
    DataBlockEncryptor other;
    unsigned char otherKey[16];
    memcpy(otherKey, kSessionKey, 16);
    // One changed bit in the key is enough to make decryption fail.
    otherKey[0] ^= 1;
    other.SetKey(otherKey);
    std::vector<unsigned char> out(64, 0x5A);
    unsigned int length = 77;
    EXPECT_FALSE(other.Decrypt(datagram.data(), (unsigned)datagram.size(), out.data(), &length));
    // The marks 0x5A and 77 set beforehand show that a refused datagram changes neither the output
    // nor the length.
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(length, 77u);
    unsigned char seventeen[17] = {};
    // A length must be a multiple of 16 and not zero, and the input must not be null.
    EXPECT_FALSE(encryptor.Decrypt(seventeen, 17, out.data(), &length));
    EXPECT_FALSE(encryptor.Decrypt(seventeen, 0, out.data(), &length));
    EXPECT_FALSE(encryptor.Decrypt(nullptr, 16, out.data(), &length));

    // A 16-byte datagram whose pad count is 15 (a checksum made to match): refused, not a negative length.
    unsigned char crafted[16] = {};
    // A pad count of 15 after the 6 header bytes makes 21, more than the 16 there are, so the
    // payload length would come to -5.
    crafted[5] = 0x0F;
    CheckSum sum;
    // The checksum covers everything after itself, bytes 4 to 15, and is stored lowest byte first.
    // It has to match here, or the datagram would be refused for the checksum and the pad check
    // would go untested.
    sum.Add(crafted + 4, 12);
    for (int i = 0; i < 4; ++i)
        crafted[i] = (unsigned char)(sum.Get() >> (8 * i));
    keyInstance key;
    makeKey(&key, DIR_ENCRYPT, 16, (const char*)kSessionKey);
    cipherInstance cipher;
    cipherInit(&cipher, MODE_ECB, nullptr);
    blockEncrypt(&cipher, &key, crafted, 16, crafted);
    EXPECT_FALSE(encryptor.Decrypt(crafted, 16, out.data(), &length));
}

TEST(DataBlockEncryptorTests, AFixedPadGivesTheGoldenDatagramAndTheChainingIsTheFramesOwn)
{
    DataBlockEncryptor encryptor;
    encryptor.SetKey(kSessionKey);
    RakNet::RakNetRandom random;
    random.SeedMT(1);
    // Ten bytes and the 6 of the header fill the block, so the pad count is 0 and there are no
    // padding bytes to predict.
    const std::vector<unsigned char> payload = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l'};
    const std::vector<unsigned char> datagram = EncryptPayload(encryptor, payload, &random);
    ASSERT_EQ(datagram.size(), 16u);
    // The frame by hand: bytes 4 and 5 from the first two draws, the checksum, one ECB block.
    RakNet::RakNetRandom same;
    same.SeedMT(1);
    unsigned char frame[16];
    // The order of the draws matters: the first gives byte 4, the second the upper half of byte 5.
    // The lower half stays 0 as the pad count.
    frame[4] = (unsigned char)same.RandomMT();
    frame[5] = (unsigned char)((same.RandomMT() & 0x0F) << 4);
    memcpy(frame + 6, payload.data(), 10);
    CheckSum sum;
    sum.Add(frame + 4, 12);
    for (int i = 0; i < 4; ++i)
        frame[i] = (unsigned char)(sum.Get() >> (8 * i));
    unsigned char expected[16];
    int written = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, kSessionKey, nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    // The input is one whole block, so this call delivers all 16 bytes and no final call is
    // needed.
    EVP_EncryptUpdate(context, expected, &written, frame, 16);
    EVP_CIPHER_CTX_free(context);
    EXPECT_EQ(memcmp(datagram.data(), expected, 16), 0);

    // The checksum's constants: a single byte 0x41 gives (0x41 ^ (55665 >> 8)).
    CheckSum one;
    one.Add((unsigned char)0x41);
    // 55665 >> 8 is 217, or 0xD9, and 0x41 ^ 0xD9 gives 0x98.
    EXPECT_EQ(one.Get(), (unsigned)(0x41 ^ (55665 >> 8)));
}
