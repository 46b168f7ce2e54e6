/*
 * Runs AES for callers that hand over a keyInstance and a cipherInstance. makeKey checks the raw
 * key and expands it into round keys; cipherInit sets the mode and the IV. blockEncrypt and
 * blockDecrypt pass whole blocks to libcrypto, which works from the raw key, while
 * cipherUpdateRounds uses the hand-written rounds and the expanded keys to stop part way through a
 * block. A key keeps its libcrypto contexts between calls, so two threads must not run one key at
 * the same time.
 */
#include "RakNet/Sources/Rijndael.h"

#include "RakNet/Sources/SystemRandom.h"

#include <cstring>
#include <openssl/evp.h>

namespace
{
// The field's tables, made once from their definitions: the S-box is the multiplicative inverse
// followed by the affine map.
struct AESTables
{
    unsigned char sbox[256];
    unsigned char inverseSbox[256];
    AESTables()
    {
        // Every nonzero byte is a power of 3 in this field, so the loop meets all 255 of them
        // before p is back at 1. Its first step gives p = 0x03 and q = 0xF6; the rotations fold q
        // to 0x18, and 0x18 ^ 0x63 makes sbox[3] = 0x7B.
        unsigned char p = 1;
        unsigned char q = 1;
        do
        {
            // p runs over the powers of 3, q over those of its inverse.
            p = (unsigned char)(p ^ (p << 1) ^ (p & 0x80 ? 0x1B : 0));
            q ^= q << 1;
            q ^= q << 2;
            q ^= q << 4;
            if (q & 0x80)
                q ^= 0x09;
            const unsigned char x =
                (unsigned char)(q ^ Rotate(q, 1) ^ Rotate(q, 2) ^ Rotate(q, 3) ^ Rotate(q, 4));
            sbox[p] = (unsigned char)(x ^ 0x63);
        } while (p != 1);
        // Zero has no inverse and p never reaches it, so its entry is the affine constant alone.
        sbox[0] = 0x63;
        for (int i = 0; i < 256; ++i)
            inverseSbox[sbox[i]] = (unsigned char)i;
    }
    static unsigned char Rotate(unsigned char x, int s) { return (unsigned char)((x << s) | (x >> (8 - s))); }
};

const AESTables& Tables()
{
    static const AESTables s_Tables;
    return s_Tables;
}

// Multiplies in the AES field by shift and add, where adding is XOR. A bit shifted out of the top
// of a is folded back with 0x1B, so Times(0x80, 2) is 0x1B.
unsigned char Times(unsigned char a, unsigned char b)
{
    unsigned char result = 0;
    while (b != 0)
    {
        if (b & 1)
            result ^= a;
        a = (unsigned char)((a << 1) ^ (a & 0x80 ? 0x1B : 0));
        b >>= 1;
    }
    return result;
}

void MixColumns(unsigned char state[16])
{
    for (int c = 0; c < 4; ++c)
    {
        unsigned char* s = state + 4 * c;
        const unsigned char a0 = s[0], a1 = s[1], a2 = s[2], a3 = s[3];
        s[0] = (unsigned char)(Times(a0, 2) ^ Times(a1, 3) ^ a2 ^ a3);
        s[1] = (unsigned char)(a0 ^ Times(a1, 2) ^ Times(a2, 3) ^ a3);
        s[2] = (unsigned char)(a0 ^ a1 ^ Times(a2, 2) ^ Times(a3, 3));
        s[3] = (unsigned char)(Times(a0, 3) ^ a1 ^ a2 ^ Times(a3, 2));
    }
}

void InverseMixColumns(unsigned char state[16])
{
    for (int c = 0; c < 4; ++c)
    {
        unsigned char* s = state + 4 * c;
        const unsigned char a0 = s[0], a1 = s[1], a2 = s[2], a3 = s[3];
        s[0] = (unsigned char)(Times(a0, 14) ^ Times(a1, 11) ^ Times(a2, 13) ^ Times(a3, 9));
        s[1] = (unsigned char)(Times(a0, 9) ^ Times(a1, 14) ^ Times(a2, 11) ^ Times(a3, 13));
        s[2] = (unsigned char)(Times(a0, 13) ^ Times(a1, 9) ^ Times(a2, 14) ^ Times(a3, 11));
        s[3] = (unsigned char)(Times(a0, 11) ^ Times(a1, 13) ^ Times(a2, 9) ^ Times(a3, 14));
    }
}

// Bytes in column order: byte 4c + r is row r of column c.
void SubShift(unsigned char state[16], const unsigned char* box, bool inverse)
{
    unsigned char out[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            // Row r moves left by r columns, or right for the inverse; the + 4 keeps the operand
            // of % from going negative. Forward, column 3 of row 2 comes from column (3 + 2) % 4 =
            // 1.
            const int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
            out[4 * c + r] = box[state[4 * from + r]];
        }
    memcpy(state, out, 16);
}

void AddRoundKey(unsigned char state[16], const unsigned char key[16])
{
    for (int i = 0; i < 16; ++i)
        state[i] ^= key[i];
}

// Each 4-byte word is the word nk places back XORed with the one before it, which is transformed
// at certain positions. A 16-byte key needs 44 words for its 10 rounds; a 32-byte key needs 60 for
// its 14, which fills w exactly.
void ExpandKey(const unsigned char* key, int keyBytes, int rounds, unsigned char schedule[MAXROUNDS + 1][16])
{
    const AESTables& tables = Tables();
    const int nk = keyBytes / 4;
    const int words = 4 * (rounds + 1);
    unsigned char w[4 * (MAXROUNDS + 1) * 4];
    memcpy(w, key, (size_t)keyBytes);
    unsigned char rcon = 1;
    for (int i = nk; i < words; ++i)
    {
        unsigned char t[4];
        memcpy(t, w + 4 * (i - 1), 4);
        if (i % nk == 0)
        {
            const unsigned char first = t[0];
            t[0] = (unsigned char)(tables.sbox[t[1]] ^ rcon);
            t[1] = tables.sbox[t[2]];
            t[2] = tables.sbox[t[3]];
            t[3] = tables.sbox[first];
            // The doubling is done in the field, so after 0x80 come 0x1B and 0x36.
            rcon = Times(rcon, 2);
        }
        else if (nk > 6 && i % nk == 4)
        {
            for (unsigned char& b : t)
                b = tables.sbox[b];
        }
        for (int b = 0; b < 4; ++b)
            w[4 * i + b] = (unsigned char)(w[4 * (i - nk) + b] ^ t[b]);
    }
    for (int r = 0; r <= rounds; ++r)
        memcpy(schedule[r], w + 16 * r, 16);
}

const EVP_CIPHER* CipherFor(int keyBits, unsigned char mode)
{
    switch (mode)
    {
    case MODE_ECB:
        return keyBits == 128 ? EVP_aes_128_ecb() : keyBits == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case MODE_CBC:
        return keyBits == 128 ? EVP_aes_128_cbc() : keyBits == 192 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    default:
        return keyBits == 128 ? EVP_aes_128_cfb1() : keyBits == 192 ? EVP_aes_192_cfb1() : EVP_aes_256_cfb1();
    }
}

// Runs whole blocks of one call through libcrypto with padding off.
int RunCipher(const cipherInstance* cipher, const keyInstance* key, const unsigned char* input, int inputLen,
              unsigned char* output, bool encrypt)
{
    // Bytes past the last whole block are ignored: 40 bytes give 2 blocks and a result of 256
    // bits. Under 16 bytes nothing is written and the result is 0.
    const int blocks = inputLen / 16;
    if (blocks <= 0)
        return 0;
    const int bytes = blocks * 16;
    int written = 0;
    int finalBytes = 0;
    if (cipher->mode == MODE_ECB)
    {
        // One context a key, set up once: the calls come one block at a time.
        if (key->ecbContext == nullptr)
        {
            key->ecbContext = EVP_CIPHER_CTX_new();
            if (key->ecbContext == nullptr ||
                EVP_CipherInit_ex(key->ecbContext, CipherFor(key->keyLen, MODE_ECB), nullptr,
                                  key->keyMaterial, nullptr, encrypt ? 1 : 0) != 1)
                return BAD_CIPHER_STATE;
            // With padding on, decryption would hold back the last block until a final call, which
            // this path does not make.
            EVP_CIPHER_CTX_set_padding(key->ecbContext, 0);
        }
        if (EVP_CipherUpdate(key->ecbContext, output, &written, input, bytes) != 1)
            return BAD_CIPHER_STATE;
        return bytes * 8;
    }
    // This context starts afresh from cipher->IV on every call, so chaining does not carry over
    // between calls and cipher->IV stays as it was. That also lets one context serve both chained
    // modes and both directions.
    if (key->modeContext == nullptr)
        key->modeContext = EVP_CIPHER_CTX_new();
    if (key->modeContext == nullptr ||
        EVP_CipherInit_ex(key->modeContext, CipherFor(key->keyLen, cipher->mode), nullptr, key->keyMaterial,
                          cipher->IV, encrypt ? 1 : 0) != 1)
        return BAD_CIPHER_STATE;
    EVP_CIPHER_CTX_set_padding(key->modeContext, 0);
    if (EVP_CipherUpdate(key->modeContext, output, &written, input, bytes) != 1 ||
        EVP_CipherFinal_ex(key->modeContext, output + written, &finalBytes) != 1)
        return BAD_CIPHER_STATE;
    return bytes * 8;
}
} // namespace

keyInstance::keyInstance()
    : direction(DIR_ENCRYPT)
    , keyLen(0)
    , ROUNDS(0)
    , ecbContext(nullptr)
    , modeContext(nullptr)
{
    // makeKey relies on these zeros: it copies key bytes up to the first zero byte and leaves the
    // rest as set here.
    memset(keyMaterial, 0, sizeof(keyMaterial));
    memset(keySched, 0, sizeof(keySched));
}

keyInstance::~keyInstance()
{
    EVP_CIPHER_CTX_free(ecbContext);
    EVP_CIPHER_CTX_free(modeContext);
}

keyInstance::keyInstance(const keyInstance& other)
    : keyInstance()
{
    *this = other;
}

// Each keyInstance owns its contexts and frees them in its destructor, so copying the pointers
// would free them twice.
keyInstance& keyInstance::operator=(const keyInstance& other)
{
    if (this == &other)
        return *this;
    direction = other.direction;
    keyLen = other.keyLen;
    ROUNDS = other.ROUNDS;
    memcpy(keyMaterial, other.keyMaterial, sizeof(keyMaterial));
    memcpy(keySched, other.keySched, sizeof(keySched));
    // The contexts are made again for this copy's key.
    EVP_CIPHER_CTX_free(ecbContext);
    EVP_CIPHER_CTX_free(modeContext);
    ecbContext = nullptr;
    modeContext = nullptr;
    return *this;
}

// keyLen is in bytes here but kept in bits: 16 becomes 128, with 16 / 4 + 6 = 10 rounds. The key
// is built in a local and assigned at the end, so a refused call leaves *key as it was. Failures
// are negative, so compare the result with TRUE.
int makeKey(keyInstance* key, unsigned char direction, int keyLen, const char* keyMaterial)
{
    if (key == nullptr)
        return BAD_KEY_INSTANCE;
    if (direction != DIR_ENCRYPT && direction != DIR_DECRYPT)
        return BAD_KEY_DIR;
    if ((keyLen != 16 && keyLen != 24 && keyLen != 32) || keyMaterial == nullptr)
        return BAD_KEY_MAT;
    keyInstance made;
    made.direction = direction;
    made.keyLen = keyLen * 8;
    // A bounded text copy, as both peers make it: every byte after the first zero byte is zero.
    for (int i = 0; i < keyLen && keyMaterial[i] != 0; ++i)
        made.keyMaterial[i] = (unsigned char)keyMaterial[i];
    made.ROUNDS = keyLen / 4 + 6;
    ExpandKey(made.keyMaterial, keyLen, made.ROUNDS, made.keySched);
    // The equivalent inverse cipher unmixes the columns before it adds the round key, so the
    // middle round keys need the same unmixing. The first and last have no column mixing beside
    // them and stay as they are.
    if (direction == DIR_DECRYPT)
        for (int r = 1; r < made.ROUNDS; ++r)
            InverseMixColumns(made.keySched[r]);
    *key = made;
    return TRUE;
}

int cipherInit(cipherInstance* cipher, unsigned char mode, const char* IV)
{
    if (mode != MODE_ECB && mode != MODE_CBC && mode != MODE_CFB1)
        return BAD_CIPHER_MODE;
    cipher->mode = mode;
    // The IV is 16 raw bytes, not text. When none is given, a random one is left in cipher->IV for
    // the caller to read.
    if (IV != nullptr)
        memcpy(cipher->IV, IV, MAX_IV_SIZE);
    else
        RakNet::FillSystemRandom(cipher->IV, MAX_IV_SIZE);
    return TRUE;
}

int blockEncrypt(cipherInstance* cipher, keyInstance* key, const unsigned char* input, int inputLen,
                 unsigned char* outBuffer)
{
    // An ECB context keeps the direction of its first use, so the key's own direction has to match
    // the call.
    if (cipher == nullptr || key == nullptr || key->direction == DIR_DECRYPT)
        return BAD_CIPHER_STATE;
    if (cipher->mode != MODE_ECB && cipher->mode != MODE_CBC && cipher->mode != MODE_CFB1)
        return BAD_CIPHER_STATE;
    return RunCipher(cipher, key, input, inputLen, outBuffer, true);
}

int blockDecrypt(cipherInstance* cipher, keyInstance* key, const unsigned char* input, int inputLen,
                 unsigned char* outBuffer)
{
    if (cipher == nullptr || key == nullptr || (cipher->mode != MODE_CFB1 && key->direction == DIR_ENCRYPT))
        return BAD_CIPHER_STATE;
    if (cipher->mode != MODE_ECB && cipher->mode != MODE_CBC && cipher->mode != MODE_CFB1)
        return BAD_CIPHER_STATE;
    // CFB-1 deciphers with the encryption of the register, whichever key it was given.
    return RunCipher(cipher, key, input, inputLen, outBuffer, false);
}

// For encryption, rounds counts the rounds done, so the key's full number gives the finished
// block; for decryption it is the round to stop at, so 0 gives the plain block. The length
// argument is ignored and 16 bytes are read.
int cipherUpdateRounds(cipherInstance* cipher, keyInstance* key, const unsigned char* input, int,
                       unsigned char* outBlock, int rounds)
{
    if (cipher == nullptr || key == nullptr)
        return BAD_CIPHER_STATE;
    const AESTables& tables = Tables();
    unsigned char state[16];
    memcpy(state, input, 16);
    const int total = key->ROUNDS;
    if (rounds > total)
        rounds = total;
    if (rounds < 0)
        rounds = 0;
    switch (key->direction)
    {
    case DIR_ENCRYPT:
        AddRoundKey(state, key->keySched[0]);
        for (int r = 1; r <= rounds; ++r)
        {
            SubShift(state, tables.sbox, false);
            // The test is against total, not rounds, so a run stopped early still mixes columns in
            // its last round.
            if (r < total)
                MixColumns(state);
            AddRoundKey(state, key->keySched[r]);
        }
        break;
    case DIR_DECRYPT:
        AddRoundKey(state, key->keySched[total]);
        // With 10 rounds in all, rounds = 4 runs r from 9 down to 4, and rounds = 10 only adds the
        // last key. Round 0 has no column mixing and is done below.
        for (int r = total - 1; r >= (rounds > 0 ? rounds : 1); --r)
        {
            SubShift(state, tables.inverseSbox, true);
            InverseMixColumns(state);
            AddRoundKey(state, key->keySched[r]);
        }
        if (rounds == 0)
        {
            SubShift(state, tables.inverseSbox, true);
            AddRoundKey(state, key->keySched[0]);
        }
        break;
    default:
        return BAD_KEY_DIR;
    }
    memcpy(outBlock, state, 16);
    return TRUE;
}
