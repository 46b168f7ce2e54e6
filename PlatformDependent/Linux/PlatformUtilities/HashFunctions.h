#pragma once

#include <cstddef>

// MD5 and SHA-1 digests of a byte range (the TLS library's implementations). true when the
// digest was written: 16 bytes for MD5, 20 for SHA-1.
bool ComputeMD5Hash(const unsigned char* data, size_t length, unsigned char output[16]);
bool ComputeSHA1Hash(const unsigned char* data, size_t length, unsigned char output[20]);
