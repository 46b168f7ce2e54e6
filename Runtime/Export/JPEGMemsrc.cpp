#include "Runtime/Export/JPEGMemsrc.h"

#include <jerror.h>

// Plain C functions with the library's calling conventions: the callbacks are handed to C code.
extern "C"
{

    // The library's source fields, then the substitute end-of-image marker handed out once the block
    // is used up. Sized by sizeof: the pointers make it larger than on 32-bit hosts.
    typedef struct
    {
        struct jpeg_source_mgr pub;
        JOCTET eoiBuffer[2];
    } MemorySourceManager;

    static void init_source(j_decompress_ptr cinfo)
    {
        (void)cinfo;
    }

    static void InsertEndOfImage(j_decompress_ptr cinfo)
    {
        MemorySourceManager* src = (MemorySourceManager*)cinfo->src;
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->eoiBuffer[0] = (JOCTET)0xFF;
        src->eoiBuffer[1] = (JOCTET)JPEG_EOI;
        src->pub.next_input_byte = src->eoiBuffer;
        src->pub.bytes_in_buffer = 2;
    }

    // Called only once the whole block has been read.
    static boolean fill_input_buffer(j_decompress_ptr cinfo)
    {
        InsertEndOfImage(cinfo);
        return TRUE;
    }

    static void skip_input_data(j_decompress_ptr cinfo, long count)
    {
        struct jpeg_source_mgr* src = cinfo->src;
        if (count <= 0)
            return;
        while ((size_t)count > src->bytes_in_buffer)
        {
            count -= (long)src->bytes_in_buffer;
            InsertEndOfImage(cinfo);
        }
        src->next_input_byte += count;
        src->bytes_in_buffer -= (size_t)count;
    }

    static void term_source(j_decompress_ptr cinfo)
    {
        (void)cinfo;
    }

    void jpeg_memory_src(j_decompress_ptr cinfo, const unsigned char* data, size_t size)
    {
        // Reuse our own record; a source another manager installed is left to its pool.
        if (cinfo->src == NULL || cinfo->src->init_source != init_source)
            cinfo->src = (struct jpeg_source_mgr*)(*cinfo->mem->alloc_small)(
                (j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof(MemorySourceManager));
        struct jpeg_source_mgr* src = cinfo->src;
        src->init_source = init_source;
        src->fill_input_buffer = fill_input_buffer;
        src->skip_input_data = skip_input_data;
        src->resync_to_restart = jpeg_resync_to_restart;
        src->term_source = term_source;
        src->next_input_byte = data;
        src->bytes_in_buffer = size;
    }
}
