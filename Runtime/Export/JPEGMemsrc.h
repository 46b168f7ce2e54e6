#pragma once

// The JPEG decoder's source for a file image held in memory as one block. The bytes are not
// copied: the caller keeps them alive until decompression ends.

#include <stddef.h>
#include <stdio.h>
// After stdio: the JPEG library's header needs FILE and size_t declared.
#include <jpeglib.h>

#ifdef __cplusplus
extern "C"
{
#endif

    // Installs the source on the decompressor (its record comes from the decompressor's permanent
    // pool, made on the first call and reused by later ones). Running out of data is a warning
    // (JWRN_JPEG_EOF) after which the decoder sees an end-of-image marker, so a cut-off file decodes
    // as far as it goes.
    void jpeg_memory_src(j_decompress_ptr cinfo, const unsigned char* data, size_t size);

#ifdef __cplusplus
}
#endif
