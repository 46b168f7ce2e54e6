// The block cipher in the calls the data-block encryptor makes beside libcrypto's one call a
// datagram, and the CRT decryption beside libcrypto's RSA of the same key.
#include "RakNet/Sources/BigInt.h"
#include "RakNet/Sources/RSACrypt.h"
#include "RakNet/Sources/Rijndael.h"

#include <benchmark/benchmark.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <vector>

namespace
{
// The cipher benchmarks encrypt the same 64 generated datagrams in place under one fixed key, in
// electronic-codebook mode on both sides, and differ in how many bytes each call covers. The RSA
// pair uses a fixture that generates a key with the engine's class, encrypts one message and
// rebuilds the key from its primes for libcrypto, so both can decrypt the same ciphertext. A last
// pair times an encrypt and decrypt round trip. Key setup and allocation stay outside the timed
// loops. The datagram size is 88 * 16, so no partial block is left over.
const int kDatagramBytes = 1408;
const int kDatagrams = 64;
// Sixteen key bytes, the length AES-128 takes, plus the terminating zero that the array needs for
// the literal.
const char kKey[17] = "orvex-session-ky";

std::vector<unsigned char> Datagrams()
{
    std::vector<unsigned char> bytes((size_t)kDatagramBytes * kDatagrams);
    // Repeatable filler that keeps the low byte: 7, 138, then 269 wrapped to 13. The pattern
    // repeats every 256 bytes.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char)(i * 131 + 7);
    return bytes;
}

// One 16-byte electronic-codebook call a block, as the encryptor enciphers a datagram.
void BM_AESBlocksOrvex(benchmark::State& state)
{
    keyInstance key;
    makeKey(&key, DIR_ENCRYPT, 16, kKey);
    cipherInstance cipher;
    cipherInit(&cipher, MODE_ECB, nullptr);
    std::vector<unsigned char> data = Datagrams();
    for (auto _ : state)
    {
        for (int d = 0; d < kDatagrams; ++d)
        {
            unsigned char* datagram = data.data() + (size_t)d * kDatagramBytes;
            // Makes 88 calls a datagram and 5632 an iteration. Input and output are the same
            // block, so each iteration enciphers the result of the one before, and the data never
            // needs refreshing.
            for (int block = 0; block < kDatagramBytes; block += 16)
                blockEncrypt(&cipher, &key, datagram + block, 16, datagram + block);
        }
        benchmark::DoNotOptimize(data.data());
    }
}

void BM_AESBlocksLibcrypto(benchmark::State& state)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, (const unsigned char*)kKey, nullptr);
    // With padding off, whole blocks go in and the same number of bytes comes out, so the loop
    // needs no finalizing call.
    EVP_CIPHER_CTX_set_padding(context, 0);
    std::vector<unsigned char> data = Datagrams();
    int written = 0;
    for (auto _ : state)
    {
        for (int d = 0; d < kDatagrams; ++d)
        {
            unsigned char* datagram = data.data() + (size_t)d * kDatagramBytes;
            // One call covers all 88 blocks. Encrypting in place is allowed because input and
            // output start at exactly the same address.
            EVP_EncryptUpdate(context, datagram, &written, datagram, kDatagramBytes);
        }
        benchmark::DoNotOptimize(data.data());
    }
    EVP_CIPHER_CTX_free(context);
}

// libcrypto itself called a block at a time: what one-block calls cost there.
void BM_AESBlocksLibcryptoPerBlock(benchmark::State& state)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, (const unsigned char*)kKey, nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    std::vector<unsigned char> data = Datagrams();
    int written = 0;
    for (auto _ : state)
    {
        for (int d = 0; d < kDatagrams; ++d)
        {
            unsigned char* datagram = data.data() + (size_t)d * kDatagramBytes;
            for (int block = 0; block < kDatagramBytes; block += 16)
                EVP_EncryptUpdate(context, datagram + block, &written, datagram + block, 16);
        }
        benchmark::DoNotOptimize(data.data());
    }
    EVP_CIPHER_CTX_free(context);
}

// Holds one key in two forms, the engine's and libcrypto's, together with one ciphertext in the
// byte order each side reads. Built before the timed loop; the destructor frees the libcrypto key.
struct RSAFixture
{
    RakNet::RSACrypt rsa;
    EVP_PKEY* key = nullptr;
    // Sixteen 32-bit legs make a 512-bit number, lowest leg first. The vector below holds the same
    // 64 bytes in reverse.
    std::vector<big::Leg> cipher = std::vector<big::Leg>(16);
    std::vector<unsigned char> cipherBytes = std::vector<unsigned char>(64);

    RSAFixture()
    {
        rsa.generatePrivateKey(16);
        std::vector<big::Leg> modulus(16), p(8), q(8), message(16);
        rsa.getPublicModulus(modulus.data());
        rsa.getPrivateP(p.data());
        rsa.getPrivateQ(q.data());
        // The unsigned product wraps at 32 bits, which spreads the small index over the whole leg:
        // 1 gives 2654435761 and 2 gives 1013904226.
        for (int i = 0; i < 16; ++i)
            message[(size_t)i] = (big::Leg)(i * 2654435761u);
        // RSA needs a message smaller than the modulus. Clearing the top two bits keeps it below
        // 2^510.
        message[15] &= 0x3FFFFFFF;
        rsa.encrypt(cipher.data(), message.data());
        // The same key for libcrypto: n, e, d = e^-1 mod (p - 1)(q - 1), p and q.
        BN_CTX* context = BN_CTX_new();
        // The legs are read as raw bytes, least significant first, which fits lowest-leg-first
        // numbers on a little-endian machine.
        BIGNUM* n = BN_lebin2bn((const unsigned char*)modulus.data(), 64, nullptr);
        BIGNUM* P = BN_lebin2bn((const unsigned char*)p.data(), 32, nullptr);
        BIGNUM* Q = BN_lebin2bn((const unsigned char*)q.data(), 32, nullptr);
        BIGNUM* e = BN_new();
        BN_set_word(e, rsa.getPublicExponent());
        // Copies are reduced by one because P and Q themselves are still needed for the key.
        BIGNUM* pm1 = BN_dup(P);
        BIGNUM* qm1 = BN_dup(Q);
        BN_sub_word(pm1, 1);
        BN_sub_word(qm1, 1);
        BIGNUM* phi = BN_new();
        BN_mul(phi, pm1, qm1, context);
        // A small case: p = 5, q = 11 and e = 3 give phi = 40 and d = 27, since 3 * 27 = 81 = 2 *
        // 40 + 1.
        BIGNUM* d = BN_mod_inverse(nullptr, e, phi, context);
        BIGNUM* dp = BN_new();
        BIGNUM* dq = BN_new();
        // The two short exponents let decryption work modulo each prime separately. In the small
        // case dp = 27 mod 4 = 3 and dq = 27 mod 10 = 7.
        BN_mod(dp, d, pm1, context);
        BN_mod(dq, d, qm1, context);
        // The coefficient is the inverse of the second factor modulo the first, so P has to be
        // pushed as factor 1 and Q as factor 2. Swapping them would make it wrong.
        BIGNUM* qinv = BN_mod_inverse(nullptr, Q, P, context);
        OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_D, d);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR1, P);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR2, Q);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT1, dp);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT2, dq);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv);
        // The builder refers to the pushed numbers until this call copies them into the parameter
        // array, so they may be freed only afterwards.
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
        EVP_PKEY_CTX* from = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY_fromdata_init(from);
        EVP_PKEY_fromdata(from, &key, EVP_PKEY_KEYPAIR, params);
        EVP_PKEY_CTX_free(from);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(build);
        for (BIGNUM* value : {n, P, Q, e, pm1, qm1, phi, d, dp, dq, qinv})
            BN_free(value);
        BN_CTX_free(context);
        // Big-endian bytes of the ciphertext for libcrypto.
        for (int i = 0; i < 64; ++i)
            cipherBytes[(size_t)i] = ((const unsigned char*)cipher.data())[63 - i];
    }
    ~RSAFixture() { EVP_PKEY_free(key); }
};

void BM_RSADecryptOrvex(benchmark::State& state)
{
    RSAFixture fixture;
    std::vector<big::Leg> plain(16);
    for (auto _ : state)
    {
        fixture.rsa.decrypt(plain.data(), fixture.cipher.data());
        benchmark::DoNotOptimize(plain.data());
    }
}

void BM_RSADecryptLibcrypto(benchmark::State& state)
{
    RSAFixture fixture;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(fixture.key, nullptr);
    EVP_PKEY_decrypt_init(context);
    // The ciphertext comes from a bare message without a padding scheme, so a padding check would
    // have nothing valid to find. In this mode the input must be as long as the modulus, 64 bytes.
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_NO_PADDING);
    unsigned char plain[64];
    for (auto _ : state)
    {
        // Carries the buffer size in and the written length out, so it is set again before each
        // call.
        size_t length = sizeof(plain);
        EVP_PKEY_decrypt(context, plain, &length, fixture.cipherBytes.data(), fixture.cipherBytes.size());
        benchmark::DoNotOptimize(plain);
    }
    EVP_PKEY_CTX_free(context);
}
} // namespace

BENCHMARK(BM_AESBlocksOrvex)->Name("AESBlocks1400/OrvexBlockEncrypt")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AESBlocksLibcrypto)->Name("AESBlocks1400/LibcryptoUpdate")->Unit(benchmark::kMicrosecond);
// The same function is registered a second time under another prefix, to stand beside the
// libcrypto variant that also makes one call a block.
BENCHMARK(BM_AESBlocksOrvex)->Name("AESBlocks1400Floor/OrvexBlockEncrypt")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AESBlocksLibcryptoPerBlock)
    ->Name("AESBlocks1400Floor/LibcryptoPerBlock")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RSADecryptOrvex)->Name("RSADecrypt512/OrvexRSACrypt")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RSADecryptLibcrypto)->Name("RSADecrypt512/LibcryptoRSA")->Unit(benchmark::kMicrosecond);

#include "RakNet/Sources/DataBlockEncryptor.h"

namespace
{
const int kPayloadBytes = 1400;

// Encrypt and Decrypt of whole datagrams as a secured connection makes them.
void BM_DataBlockEncryptorOrvex(benchmark::State& state)
{
    RakNet::DataBlockEncryptor encryptor;
    encryptor.SetKey((const unsigned char*)kKey);
    // Both buffers have 21 bytes beyond the payload, 1421 in all, because the encrypted datagram
    // can be longer than what went in.
    std::vector<unsigned char> payload(kPayloadBytes, 7), datagram(kPayloadBytes + 21),
        back(kPayloadBytes + 21);
    unsigned int length = 0;
    unsigned int backLength = 0;
    for (auto _ : state)
    {
        for (int d = 0; d < kDatagrams; ++d)
        {
            // Encrypt reports the datagram's length, and Decrypt must be given that value, not the
            // payload size.
            encryptor.Encrypt(payload.data(), kPayloadBytes, datagram.data(), &length, nullptr);
            encryptor.Decrypt(datagram.data(), length, back.data(), &backLength);
        }
        benchmark::DoNotOptimize(back.data());
    }
}

// libcrypto over the same bytes, one call each way a datagram.
void BM_DataBlockEncryptorLibcrypto(benchmark::State& state)
{
    EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
    // A context is initialized for one direction, so the round trip needs two.
    EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(encrypt, EVP_aes_128_ecb(), nullptr, (const unsigned char*)kKey, nullptr);
    EVP_DecryptInit_ex(decrypt, EVP_aes_128_ecb(), nullptr, (const unsigned char*)kKey, nullptr);
    EVP_CIPHER_CTX_set_padding(encrypt, 0);
    // This matters most for decryption: with padding on, the update call holds back the last
    // block, so the first 1408 bytes in would give only 1392 out.
    EVP_CIPHER_CTX_set_padding(decrypt, 0);
    // Uses 1408 bytes, because 1400 is not a multiple of 16 and would leave 8 bytes waiting in the
    // context after the first call.
    std::vector<unsigned char> payload(kDatagramBytes, 7), datagram(kDatagramBytes), back(kDatagramBytes);
    int written = 0;
    for (auto _ : state)
    {
        for (int d = 0; d < kDatagrams; ++d)
        {
            EVP_EncryptUpdate(encrypt, datagram.data(), &written, payload.data(), kDatagramBytes);
            EVP_DecryptUpdate(decrypt, back.data(), &written, datagram.data(), kDatagramBytes);
        }
        benchmark::DoNotOptimize(back.data());
    }
    EVP_CIPHER_CTX_free(encrypt);
    EVP_CIPHER_CTX_free(decrypt);
}
} // namespace

BENCHMARK(BM_DataBlockEncryptorOrvex)
    ->Name("DataBlockEncryptor1400/OrvexDataBlockEncryptor")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataBlockEncryptorLibcrypto)
    ->Name("DataBlockEncryptor1400/LibcryptoUpdate")
    ->Unit(benchmark::kMicrosecond);
