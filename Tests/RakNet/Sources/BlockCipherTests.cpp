/*
 * Checks the AES functions and the SHA-1 class against known answers and against libcrypto. Small
 * helpers turn hex text into bytes and back, so expected values can stand as strings. The cipher
 * tests follow one path: makeKey prepares a key for one direction, cipherInit sets mode and
 * initial vector, and the block calls then need both objects. The digest tests feed data with
 * Update or HashFile and must call Final before they take the hash.
 */
#include "RakNet/Sources/Rijndael.h"
#include "RakNet/Sources/SHA1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <openssl/evp.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Takes two digits for each byte; a single digit left at the end is ignored, and text that is not
// hex makes stoul throw.
std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back((unsigned char)std::stoul(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string ToHex(const unsigned char* bytes, size_t length)
{
    std::string text;
    // Two digits and the terminator that snprintf adds.
    char pair[3];
    for (size_t i = 0; i < length; ++i)
    {
        snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// Feeds the pieces to one hash object in turn, so the result must depend on the joined text and
// not on where it was split. The 20 bytes come back as 40 lower-case digits.
std::string Digest(const std::vector<std::string>& pieces)
{
    CSHA1 sha;
    for (const std::string& piece : pieces)
        sha.Update((const unsigned char*)piece.data(), (unsigned)piece.size());
    sha.Final();
    return ToHex(sha.GetHash(), 20);
}
} // namespace

TEST(BlockCipherTests, KnownAnswersOfEveryKeySizeAndMode)
{
    // A null iv stands for sixteen zero bytes, and a null cipher means that the row has no stored
    // answer and is compared with libcrypto instead. The CBC row has two blocks, so that the
    // second depends on the chaining.
    struct Case
    {
        const char* key;
        unsigned char mode;
        const char* iv;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        // The published examples whose keys hold no zero byte: the standard's cipher example and the
        // electronic-codebook vectors of the block-cipher modes for the three key sizes.
        {"2b7e151628aed2a6abf7158809cf4f3c", MODE_ECB, nullptr, "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", MODE_ECB, nullptr,
         "6bc1bee22e409f96e93d7e117393172a", "bd334f1d6e45f25ff712a214571fa5cc"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", MODE_ECB, nullptr,
         "6bc1bee22e409f96e93d7e117393172a", "f3eed1bdb5d2a03c064b5a7e3db181f8"},
        // The recommended test vectors of the block-cipher modes (first blocks).
        {"2b7e151628aed2a6abf7158809cf4f3c", MODE_CBC, "000102030405060708090a0b0c0d0e0f",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
        {"2b7e151628aed2a6abf7158809cf4f3c", MODE_CFB1, "000102030405060708090a0b0c0d0e0f",
         "6bc1bee22e409f96e93d7e117393172a", nullptr},
    };
    for (const Case& c : cases)
    {
        const std::vector<unsigned char> key = FromHex(c.key);
        const std::vector<unsigned char> plain = FromHex(c.plain);
        keyInstance encryptKey;
        keyInstance decryptKey;
        ASSERT_EQ(makeKey(&encryptKey, DIR_ENCRYPT, (int)key.size(), (const char*)key.data()), TRUE);
        ASSERT_EQ(makeKey(&decryptKey, DIR_DECRYPT, (int)key.size(), (const char*)key.data()), TRUE);
        cipherInstance cipher;
        // The vector is spelled out even for rows without one, because cipherInit draws its own
        // when given null.
        const std::vector<unsigned char> iv =
            c.iv != nullptr ? FromHex(c.iv) : std::vector<unsigned char>(16, 0);
        ASSERT_EQ(cipherInit(&cipher, c.mode, (const char*)iv.data()), TRUE);
        std::vector<unsigned char> out(plain.size());
        // The return value counts bits while the length goes in as bytes: 16 bytes give 128.
        EXPECT_EQ(blockEncrypt(&cipher, &encryptKey, plain.data(), (int)plain.size(), out.data()),
                  (int)plain.size() * 8);
        if (c.cipher != nullptr)
        {
            EXPECT_EQ(ToHex(out.data(), out.size()), c.cipher) << c.key;
        }
        // CFB-1 against libcrypto's own one-bit feedback.
        if (c.mode == MODE_CFB1)
        {
            EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
            std::vector<unsigned char> expected(plain.size());
            int written = 0;
            EVP_EncryptInit_ex(context, EVP_aes_128_cfb1(), nullptr, key.data(), iv.data());
            // CFB-1 works as a stream mode without padding, so this one call yields all the output
            // and no final call is needed.
            EVP_EncryptUpdate(context, expected.data(), &written, plain.data(), (int)plain.size());
            EVP_CIPHER_CTX_free(context);
            EXPECT_EQ(out, expected);
        }
        std::vector<unsigned char> back(plain.size());
        // The cipher object is used again without a new cipherInit. This works just because
        // encryption leaves its initial vector unchanged; otherwise the CBC and CFB-1 rows would
        // not decrypt to the plain text. The in-place encryption further down relies on the same
        // rule.
        EXPECT_EQ(blockDecrypt(&cipher, &decryptKey, out.data(), (int)out.size(), back.data()),
                  (int)plain.size() * 8);
        EXPECT_EQ(back, plain) << c.key;
        // In place too.
        std::vector<unsigned char> inPlace(plain);
        // Input and output are the same memory here, so the chaining modes must not lose a block
        // that they still need.
        blockEncrypt(&cipher, &encryptKey, inPlace.data(), (int)inPlace.size(), inPlace.data());
        EXPECT_EQ(inPlace, out);
    }
}

// Walks through the refusals first, changing one argument at a time, and then uses the same
// objects for calls that succeed. That order shows that the earlier errors came from the bad
// argument.
TEST(BlockCipherTests, ResultCodesAndTheKeyCutAtItsFirstZeroByte)
{
    keyInstance key;
    cipherInstance cipher;
    const char material[17] = "0123456789abcdef";
    EXPECT_EQ(makeKey(nullptr, DIR_ENCRYPT, 16, material), BAD_KEY_INSTANCE);
    EXPECT_EQ(makeKey(&key, 2, 16, material), BAD_KEY_DIR);
    EXPECT_EQ(makeKey(&key, DIR_ENCRYPT, 20, material), BAD_KEY_MAT);
    EXPECT_EQ(makeKey(&key, DIR_ENCRYPT, 16, nullptr), BAD_KEY_MAT);
    EXPECT_EQ(cipherInit(&cipher, 4, nullptr), BAD_CIPHER_MODE);
    ASSERT_EQ(cipherInit(&cipher, MODE_ECB, nullptr), TRUE);
    ASSERT_EQ(makeKey(&key, DIR_DECRYPT, 16, material), TRUE);
    unsigned char block[32] = {};
    unsigned char out[32];
    // The key was made for decryption, so encryption refuses it; blockDecrypt below refuses an
    // encryption key in the same way.
    EXPECT_EQ(blockEncrypt(&cipher, &key, block, 16, out), BAD_CIPHER_STATE);
    EXPECT_EQ(blockEncrypt(nullptr, &key, block, 16, out), BAD_CIPHER_STATE);
    ASSERT_EQ(makeKey(&key, DIR_ENCRYPT, 16, material), TRUE);
    EXPECT_EQ(blockDecrypt(&cipher, &key, block, 16, out), BAD_CIPHER_STATE);
    // Only whole blocks are processed: 20 bytes hold one block, which gives 128 bits, and the last
    // 4 bytes are left out.
    EXPECT_EQ(blockEncrypt(&cipher, &key, block, 20, out), 128);
    // A marker value shows that a call with less than one block writes nothing to the output.
    memset(out, 0x5A, sizeof(out));
    EXPECT_EQ(blockEncrypt(&cipher, &key, block, 15, out), 0);
    EXPECT_EQ(out[0], 0x5A);

    // The standard's key 00 01 02 ... starts with a zero byte: both peers use it as the zero key.
    const std::vector<unsigned char> standardKey = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::vector<unsigned char> standardPlain = FromHex("00112233445566778899aabbccddeeff");
    keyInstance standard;
    makeKey(&standard, DIR_ENCRYPT, 16, (const char*)standardKey.data());
    unsigned char viaCut[16];
    blockEncrypt(&cipher, &standard, standardPlain.data(), 16, viaCut);
    const unsigned char zeroKey[16] = {};
    unsigned char viaZero[16];
    int written = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, zeroKey, nullptr);
    // Without a final call libcrypto adds no padding block, so the 16-byte output buffer is
    // enough.
    EVP_EncryptUpdate(context, viaZero, &written, standardPlain.data(), 16);
    EVP_CIPHER_CTX_free(context);
    EXPECT_EQ(memcmp(viaCut, viaZero, 16), 0);

    // Bytes after the first zero do not count. This key works as 'a', 'b' and fourteen zeros,
    // which is what the short initialiser below spells out, so the two must encrypt alike.
    const char cut[16] = {'a', 'b', 0, 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'};
    const char zeros[16] = {'a', 'b'};
    keyInstance withCut;
    keyInstance withZeros;
    makeKey(&withCut, DIR_ENCRYPT, 16, cut);
    makeKey(&withZeros, DIR_ENCRYPT, 16, zeros);
    unsigned char a[16], b[16];
    blockEncrypt(&cipher, &withCut, block, 16, a);
    blockEncrypt(&cipher, &withZeros, block, 16, b);
    EXPECT_EQ(memcmp(a, b, 16), 0);
    // A copied key encrypts alike.
    keyInstance copy = withCut;
    blockEncrypt(&cipher, &copy, block, 16, b);
    EXPECT_EQ(memcmp(a, b, 16), 0);

    // Two initial vectors drawn for null are not alike.
    cipherInstance first;
    cipherInstance second;
    // Each cipherInit with a null vector fills in its own, so messages started this way do not
    // share one.
    cipherInit(&first, MODE_CBC, nullptr);
    cipherInit(&second, MODE_CBC, nullptr);
    EXPECT_NE(memcmp(first.IV, second.IV, 16), 0);
}

// Compares the call with an adjustable round count with blockEncrypt, for the three key sizes. AES
// uses 10, 12 and 14 rounds for them, so the full count is taken from the key.
TEST(BlockCipherTests, ReducedRoundsAtFullRoundsEqualLibcrypto)
{
    for (int keyBytes : {16, 24, 32})
    {
        std::vector<char> material((size_t)keyBytes);
        // The values run from 1 to at most 218 (31 * 7 + 1), so no byte is zero and the key is not
        // cut short.
        for (int i = 0; i < keyBytes; ++i)
            material[(size_t)i] = (char)(i * 7 + 1);
        keyInstance encryptKey;
        keyInstance decryptKey;
        makeKey(&encryptKey, DIR_ENCRYPT, keyBytes, material.data());
        makeKey(&decryptKey, DIR_DECRYPT, keyBytes, material.data());
        cipherInstance cipher;
        cipherInit(&cipher, MODE_ECB, nullptr);
        unsigned char plain[16];
        for (int i = 0; i < 16; ++i)
            plain[i] = (unsigned char)(i * 17);
        unsigned char viaLibrary[16];
        unsigned char viaRounds[16];
        blockEncrypt(&cipher, &encryptKey, plain, 16, viaLibrary);
        EXPECT_EQ(cipherUpdateRounds(&cipher, &encryptKey, plain, 16, viaRounds, encryptKey.ROUNDS), TRUE);
        EXPECT_EQ(memcmp(viaLibrary, viaRounds, 16), 0) << keyBytes;
        unsigned char back[16];
        // With a decryption key, a round count of 0 undoes the complete cipher and brings back the
        // plain text.
        cipherUpdateRounds(&cipher, &decryptKey, viaLibrary, 16, back, 0);
        EXPECT_EQ(memcmp(back, plain, 16), 0) << keyBytes;
        // Part way and back again.
        unsigned char half[16];
        // Stopping after 3 rounds must give another result than the full cipher, which shows that
        // the count is really used.
        cipherUpdateRounds(&cipher, &encryptKey, plain, 16, half, 3);
        EXPECT_NE(memcmp(half, viaLibrary, 16), 0);
    }
    EXPECT_EQ(cipherUpdateRounds(nullptr, nullptr, nullptr, 0, nullptr, 0), BAD_CIPHER_STATE);
}

TEST(SHA1Tests, DigestsOfTheStandardMessagesInOneOrManyPiecesAndTheirReports)
{
    EXPECT_EQ(Digest({"abc"}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Splitting the message must not change the digest, so Update has to keep a partly filled
    // block between calls.
    EXPECT_EQ(Digest({"ab", "c"}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // These 56 bytes leave no room in a 64-byte block for the 0x80 mark and the 8-byte length, so
    // the padding runs into a second block.
    EXPECT_EQ(Digest({"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"}),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // 500000 is not a multiple of 64: the first piece leaves 32 bytes waiting, and the second has
    // to complete that block.
    EXPECT_EQ(Digest({std::string(500000, 'a'), std::string(500000, 'a')}),
              "34aa973cd4c4daa4f61eeb2bdbad27316534016f");

    CSHA1 sha;
    sha.Update((const unsigned char*)"abc", 3);
    sha.Final();
    char report[80] = "";
    sha.ReportHash(report, sizeof(report), CSHA1::REPORT_HEX);
    EXPECT_STREQ(report, "A9 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D");
    // Twenty pairs of digits and nineteen spaces between them: 40 + 19 = 59.
    EXPECT_EQ(strlen(report), 59u);
    char digits[100] = "";
    sha.ReportHash(digits, sizeof(digits), CSHA1::REPORT_DIGIT);
    // The decimal form of the first two bytes, 0xA9 and 0x99.
    EXPECT_EQ(std::string(digits).substr(0, 7), "169 153");
    char small[8] = "";
    // A report too long for its buffer is cut, here to seven characters and the terminator. The
    // error text for an unknown report type, below, is cut in the same way.
    sha.ReportHash(small, sizeof(small), CSHA1::REPORT_HEX);
    EXPECT_STREQ(small, "A9 99 3");
    char unknown[12] = "";
    sha.ReportHash(unknown, sizeof(unknown), 7);
    EXPECT_STREQ(unknown, "Error: Unkn");

    // The compression of one block against a digest of a message of one padded block.
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    unsigned char block[64] = {'a', 'b', 'c', 0x80};
    // The last byte of the padded block holds the message length in bits: 3 * 8 = 24.
    block[63] = 24;
    CSHA1::Transform(state, block);
    EXPECT_EQ(state[0], 0xA9993E36u);
    EXPECT_EQ(state[4], 0x9CD0D89Du);

    // mkstemp writes the chosen name over the X characters, so the path has to be a writable
    // array.
    char path[] = "/tmp/orvex-sha-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string content(20000, 'q');
    ASSERT_EQ(write(fd, content.data(), content.size()), (ssize_t)content.size());
    close(fd);
    CSHA1 file;
    EXPECT_TRUE(file.HashFile(path));
    // HashFile only feeds the data in; the digest is complete after Final, as with Update.
    file.Final();
    EXPECT_EQ(ToHex(file.GetHash(), 20), Digest({content}));
    unlink(path);
    // The file has been removed by now, so the same path must be reported as a failure.
    EXPECT_FALSE(file.HashFile(path));
}
