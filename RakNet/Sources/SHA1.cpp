/*
 * Keeps one running SHA-1 on libcrypto: Reset starts a message, Update and HashFile add to it,
 * Final writes the 20-byte digest, and GetHash and ReportHash read it. Until Final the digest
 * reads as zeros. Transform stands apart and works only on the state and block it is given.
 */
#include "RakNet/Sources/SHA1.h"

#include <cstdio>
#include <cstring>
#include <openssl/evp.h>

CSHA1::CSHA1()
    : m_context(EVP_MD_CTX_new())
{
    Reset();
}

CSHA1::~CSHA1()
{
    EVP_MD_CTX_free(m_context);
}

void CSHA1::Reset()
{
    memset(m_digest, 0, sizeof(m_digest));
    if (m_context != nullptr)
        EVP_DigestInit_ex(m_context, EVP_sha1(), nullptr);
}

void CSHA1::Update(const unsigned char* data, unsigned int len)
{
    // If the context could not be made, the methods skip their libcrypto calls and the digest
    // stays zero.
    if (m_context != nullptr && len > 0)
        EVP_DigestUpdate(m_context, data, len);
}

void CSHA1::Final()
{
    unsigned int length = 0;
    if (m_context != nullptr)
        EVP_DigestFinal_ex(m_context, m_digest, &length);
}

void CSHA1::GetHash(unsigned char* dest) const
{
    memcpy(dest, m_digest, sizeof(m_digest));
}

void CSHA1::ReportHash(char* report, unsigned long maxLength, unsigned char reportType) const
{
    if (report == nullptr || maxLength == 0)
        return;
    // report must already hold a zero-terminated string, if only an empty one; with no zero within
    // maxLength it is left alone.
    size_t used = strnlen(report, maxLength);
    if (used >= maxLength)
        return;
    if (reportType != REPORT_HEX && reportType != REPORT_DIGIT)
    {
        snprintf(report, maxLength, "%s", "Error: Unknown report type!");
        return;
    }
    for (int i = 0; i < 20 && used + 1 < maxLength; ++i)
    {
        const char* format = reportType == REPORT_HEX ? (i == 0 ? "%02X" : " %02X") : (i == 0 ? "%u" : " %u");
        const int written = snprintf(report + used, maxLength - used, format, (unsigned)m_digest[i]);
        if (written < 0)
            break;
        // snprintf returns the length it wanted, so a cut piece counts only what fitted: with 2
        // bytes left, a space and two digits return 3 but used grows by 1.
        used += (size_t)written < maxLength - used ? (size_t)written : maxLength - used - 1;
    }
}

// Neither resets nor finishes the digest, so the file's bytes join whatever was added before.
bool CSHA1::HashFile(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    unsigned char piece[8000];
    for (;;)
    {
        const size_t read = fread(piece, 1, sizeof(piece), file);
        if (read == 0)
            break;
        Update(piece, (unsigned int)read);
    }
    fclose(file);
    return true;
}

// Bytes are read as big-endian words on any machine, and the sums wrap modulo 2^32 as SHA-1
// requires.
void CSHA1::Transform(uint32_t state[5], const unsigned char buffer[64])
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t)buffer[4 * i] << 24 | (uint32_t)buffer[4 * i + 1] << 16 |
               (uint32_t)buffer[4 * i + 2] << 8 | buffer[4 * i + 3];
    for (int i = 16; i < 80; ++i)
    {
        const uint32_t x = w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16];
        w[i] = (x << 1) | (x >> 31);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f;
        uint32_t k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = ((a << 5) | (a >> 27)) + f + e + k + w[i];
        e = d;
        d = c;
        c = (b << 30) | (b >> 2);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
