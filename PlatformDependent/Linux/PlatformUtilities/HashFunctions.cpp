/*
 * Computes fixed-size digests through OpenSSL's one-shot EVP call, with both public functions
 * sharing one helper that checks the digest's length.
 */
#include "PlatformDependent/Linux/PlatformUtilities/HashFunctions.h"

#include <openssl/evp.h>

namespace
{
bool Digest(const EVP_MD* type, const unsigned char* data, size_t length, unsigned char* output,
            unsigned int expectedSize)
{
    unsigned int size = 0;
    static const unsigned char kNothing = 0;
    // A null pointer counts as empty input whatever length says, so the result is the digest of
    // zero bytes.
    return EVP_Digest(data != nullptr ? data : &kNothing, data != nullptr ? length : 0, output, &size, type,
                      nullptr) == 1 &&
           size == expectedSize;
}
} // namespace

bool ComputeMD5Hash(const unsigned char* data, size_t length, unsigned char output[16])
{
    return Digest(EVP_md5(), data, length, output, 16);
}

bool ComputeSHA1Hash(const unsigned char* data, size_t length, unsigned char output[20])
{
    return Digest(EVP_sha1(), data, length, output, 20);
}
