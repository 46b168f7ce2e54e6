#pragma once

// AES behind the transport's five-call block-cipher interface, on libcrypto. What peers speak is
// kept as it is: 16-byte keys cut at their first zero byte, electronic-codebook calls that the
// caller chains itself. It obfuscates a connection; it is not strong protection.
#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

#define DIR_ENCRYPT 0
#define DIR_DECRYPT 1
#define MODE_ECB 1
#define MODE_CBC 2
#define MODE_CFB1 3
#define TRUE 1
#define BAD_KEY_DIR -1
#define BAD_KEY_MAT -2
#define BAD_KEY_INSTANCE -3
#define BAD_CIPHER_MODE -4
#define BAD_CIPHER_STATE -5
#define MAX_KEY_SIZE 64
#define MAX_IV_SIZE 16
#define MAXKC (256 / 32)
#define MAXROUNDS 14

struct keyInstance
{
    keyInstance();
    ~keyInstance();
    keyInstance(const keyInstance& other);
    keyInstance& operator=(const keyInstance& other);

    // DIR_ENCRYPT or DIR_DECRYPT.
    unsigned char direction;
    // In bits: 128, 192 or 256.
    int keyLen;
    // The raw key, zero after its first zero byte.
    unsigned char keyMaterial[32];
    // The round keys; for decryption those of the equivalent inverse cipher.
    unsigned char keySched[MAXROUNDS + 1][16];
    int ROUNDS;
    // libcrypto's contexts for the key, made on first use (not copied).
    mutable EVP_CIPHER_CTX* ecbContext;
    mutable EVP_CIPHER_CTX* modeContext;
};

struct cipherInstance
{
    unsigned char mode;
    unsigned char IV[MAX_IV_SIZE];
};

int makeKey(keyInstance* key, unsigned char direction, int keyLen, const char* keyMaterial);
int cipherInit(cipherInstance* cipher, unsigned char mode, const char* IV);
// Whole 16-byte blocks of inputLen bytes; the bits processed, or a negative code.
int blockEncrypt(cipherInstance* cipher, keyInstance* key, const unsigned char* input, int inputLen,
                 unsigned char* outBuffer);
int blockDecrypt(cipherInstance* cipher, keyInstance* key, const unsigned char* input, int inputLen,
                 unsigned char* outBuffer);
// One block through the first rounds (encryption) or down to round `rounds` (decryption).
int cipherUpdateRounds(cipherInstance* cipher, keyInstance* key, const unsigned char* input, int inputLen,
                       unsigned char* outBlock, int rounds);
