/*
 * Turns images into PNG or JPEG bytes, and PNG or JPEG bytes into textures. Writers first bring
 * the image to RGB24 or RGBA32, then feed it row by row to the library, whose callbacks append to
 * a dynamic_array. LoadMemoryBufferIntoTexture picks a decoder by the first byte; pixels land
 * directly in the texture's level 0 or, for DXT, in a temporary RGBA32 buffer that is compressed
 * afterwards. That function owns the temporary buffer, and a failed decode ends in a small
 * built-in picture. Files run top row first and images bottom row first, so both directions
 * reverse the rows.
 */
#include "Runtime/Graphics/ImageConversion.h"

#include "Runtime/Export/JPEGMemsrc.h"
#include "Runtime/File/File.h"
#include "Runtime/Graphics/DXTCompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <png.h>
// After stdio: the JPEG library's header needs FILE and size_t declared.
#include <jpeglib.h>
#include <jerror.h>

// Both libraries report errors by long jump. The functions that set a jump point keep only
// trivially destructible objects in their frames; what must be freed on that path lives in
// memory the jump does not discard (the caller's records, volatile pointers).

namespace
{
// The libpng interface the engine was built against; the library checks major.minor only.
const char kPNGLibraryVersion[] = "1.6.10";
// The library compares this number and sizeof(cinfo) with its own when a compressor or
// decompressor is created, and raises an error on a mismatch. The assert catches a different
// header at compile time.
const int kJPEGInterfaceVersion = 62;
static_assert(JPEG_LIB_VERSION == kJPEGInterfaceVersion, "the JPEG library's interface version");
const size_t kJPEGStagingBytes = 65535;

// Grows by half (at least to what is needed) so repeated small appends stay linear. False when
// memory could not be had; the array is unchanged then.
bool AppendToBufferWithSpaceReservation(dynamic_array<UInt8>& bytes, const void* data, size_t length)
{
    // With 4000 bytes held and a capacity of 4096, appending 200 needs 4200 and reserves max(4200,
    // 6144) = 6144, so the next small appends do not reallocate.
    const size_t needed = bytes.size() + length;
    if (needed > bytes.capacity() &&
        !bytes.reserve(std::max(needed, bytes.capacity() + bytes.capacity() / 2)))
        return false;
    // Taken before the resize, because it is the offset where the new bytes start.
    const size_t old = bytes.size();
    bytes.resize_uninitialized(needed);
    memcpy(bytes.data() + old, data, length);
    return true;
}

// --- PNG out ---

void PngWriteToMemoryFunc(png_structp png, png_bytep data, png_size_t length)
{
    dynamic_array<UInt8>* bytes = static_cast<dynamic_array<UInt8>*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in WritePNGRows. Nothing with a
    // destructor may live in this frame.
    if (!AppendToBufferWithSpaceReservation(*bytes, data, length))
        png_error(png, "out of memory");
}

// Does nothing on purpose. Passing null instead would select libpng's own flush, which treats the
// io pointer as a FILE, and here it is a dynamic_array.
void PngWriteFlushFunc(png_structp) {}

// Appends the encoded image to bytes; the image must already have the channel layout that
// colorType names, at 8 bits a channel. On failure, bytes may keep part of a file.
bool WritePNGRows(const ImageReference& image, int colorType, dynamic_array<UInt8>& bytes)
{
    png_structp png = png_create_write_struct(kPNGLibraryVersion, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Library errors from here on resume at this point with a non-zero value. png and info are not
    // changed after it, so their values are still valid for the cleanup.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Only a head start that spares the first small chunks their reallocations; the append
    // function reserves for itself whatever is missing.
    bytes.reserve(4096);
    png_set_write_fn(png, &bytes, PngWriteToMemoryFunc, PngWriteFlushFunc);
    // Level 1 is zlib's fastest: encoding is quick at the price of a larger file.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, (png_uint_32)image.GetWidth(), (png_uint_32)image.GetHeight(), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG wants the top row first, which is the last one stored: a height of 4 writes rows 3, 2,
    // 1, 0.
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The image itself when it is in the target format, else a converted copy in temporary.
const ImageReference* ImageInFormat(const ImageReference& image, TextureFormat format, Image& temporary)
{
    // The result points at one of the two arguments, so both must outlive its use. Null means that
    // the format cannot be converted or that temporary got no buffer.
    if (image.GetFormat() == format)
        return &image;
    if (!CanBlitTextureFormat(image.GetFormat()))
        return nullptr;
    temporary.SetImage(image.GetWidth(), image.GetHeight(), format, false);
    if (!temporary.IsValidImage())
        return nullptr;
    temporary.BlitImage(image, ImageReference::kBlitCopy);
    return &temporary;
}

// --- JPEG, both ways ---

struct OrvexJpegErrorManager
{
    // Must stay the first member: the library only knows the jpeg_error_mgr, and
    // orvex_jpeg_error_exit casts that pointer back to the whole record to find the jump buffer.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces the library's default handler, which ends the process. The library relies on this
// function not returning, hence the jump to the setjmp of whichever function owns the record.
void orvex_jpeg_error_exit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<OrvexJpegErrorManager*>(cinfo->err)->jump, 1);
}

struct JpegMemoryDestination;
typedef bool (*JpgWriteFunc)(JpegMemoryDestination* destination, const UInt8* data, size_t size);

// From the compressor's permanent pool: released with it.
struct JpegMemoryDestination
{
    // First member, so that the cinfo->dest pointer handed to the callbacks can be cast back to
    // this record.
    jpeg_destination_mgr pub;
    UInt8* buffer;      // the staging buffer
    size_t bufferSize;  // kJPEGStagingBytes
    size_t pendingSize; // bytes left in the staging buffer at the end
    size_t* totalSize;  // may be null
    int flushCount;
    dynamic_array<UInt8>* output;
    JpgWriteFunc write;
};

// The write hook of the destination. It reports failure by its result and leaves it to the caller
// whether to raise a library error or return false.
bool JpgWriteToBufferFunc(JpegMemoryDestination* destination, const UInt8* data, size_t size)
{
    return AppendToBufferWithSpaceReservation(*destination->output, data, size);
}

// Called by the library from jpeg_start_compress, so buffer and bufferSize must be set before
// compression starts.
void init_destination(j_compress_ptr cinfo)
{
    JpegMemoryDestination* destination = reinterpret_cast<JpegMemoryDestination*>(cinfo->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = destination->bufferSize;
}

// Called when the staging buffer is full. By the library's contract the whole buffer is taken,
// whatever free_in_buffer says, and both pub fields are reset. Returning FALSE would ask the
// compressor to suspend, so a failed append raises an error instead.
boolean empty_output_buffer(j_compress_ptr cinfo)
{
    JpegMemoryDestination* destination = reinterpret_cast<JpegMemoryDestination*>(cinfo->dest);
    if (!destination->write(destination, destination->buffer, destination->bufferSize))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = destination->bufferSize;
    ++destination->flushCount;
    return TRUE;
}

// Only measures the tail; WriteJPEGScanlines appends it after jpeg_finish_compress. A 150000-byte
// JPEG is flushed twice (131070 bytes) and leaves pendingSize at 18930.
void term_destination(j_compress_ptr cinfo)
{
    JpegMemoryDestination* destination = reinterpret_cast<JpegMemoryDestination*>(cinfo->dest);
    destination->pendingSize = destination->bufferSize - destination->pub.free_in_buffer;
    if (destination->totalSize != nullptr)
        *destination->totalSize += destination->pendingSize;
}

// Expects RGB24 pixels and a staging buffer of kJPEGStagingBytes. The caller keeps ownership of
// staging, so an error jump that ends this function cannot leak it.
bool WriteJPEGScanlines(const ImageReference& rgb, dynamic_array<UInt8>& bytes, int quality, UInt8* staging)
{
    jpeg_compress_struct cinfo;
    // Destroying a record whose memory manager pointer is null does nothing, so zeroing it lets
    // the error path below run even when creation itself fails.
    memset(&cinfo, 0, sizeof(cinfo));
    OrvexJpegErrorManager error;
    // The handler has to be in place before jpeg_CreateCompress, which can already raise an error.
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = orvex_jpeg_error_exit;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_CreateCompress(&cinfo, kJPEGInterfaceVersion, sizeof(cinfo));
    // The pool belongs to cinfo.mem, which exists only after jpeg_CreateCompress.
    JpegMemoryDestination* destination = static_cast<JpegMemoryDestination*>((*cinfo.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(JpegMemoryDestination)));
    destination->pub.init_destination = init_destination;
    destination->pub.empty_output_buffer = empty_output_buffer;
    destination->pub.term_destination = term_destination;
    destination->buffer = staging;
    destination->bufferSize = kJPEGStagingBytes;
    destination->pendingSize = 0;
    destination->totalSize = nullptr;
    destination->flushCount = 0;
    destination->output = &bytes;
    destination->write = JpgWriteToBufferFunc;
    cinfo.dest = &destination->pub;

    cinfo.image_width = (JDIMENSION)rgb.GetWidth();
    cinfo.image_height = (JDIMENSION)rgb.GetHeight();
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Derives its defaults from in_color_space, so the colour space is set before it and the
    // quality after it.
    jpeg_set_defaults(&cinfo);
    // FALSE does not cap quantizer entries at the baseline limit of 255. At quality 1 the tables
    // are scaled by 50, so an entry of 16 becomes 800.
    jpeg_set_quality(&cinfo, quality, FALSE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = rgb.GetHeight() - 1; y >= 0; --y)
    {
        JSAMPROW row = rgb.GetRowPtr(y);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The callbacks wrote full buffers only, so without this append the end of the file would be
    // lost. destination lives in the compressor's pool and must be used before the destroy.
    const bool appended = destination->write(destination, destination->buffer, destination->pendingSize);
    jpeg_destroy_compress(&cinfo);
    return appended;
}

// --- Loading ---

// Sides within 32-bit counts and a pixel count, with the whole chain's, that 32 bits hold.
bool ImageSizeBoundCheck(int width, int height, bool mipMaps)
{
    if (width < 1 || height < 1 || (uint64_t)width > 4294967292u || (uint64_t)height > 4294967292u)
        return false;
    uint64_t total = 0;
    // A 4 x 2 image with mip maps counts 8 + 2 + 1 = 11 pixels; 65536 x 65536 is 2^32 and is
    // refused at level 0. Sides are positive ints, so the 64-bit product cannot wrap.
    for (int level = 0;; ++level)
    {
        const uint64_t w = std::max<uint64_t>(1, (uint64_t)width >> level);
        const uint64_t h = std::max<uint64_t>(1, (uint64_t)height >> level);
        total += w * h;
        if (w * h > UINT32_MAX || total > UINT32_MAX)
            return false;
        if (!mipMaps || (w == 1 && h == 1))
            break;
    }
    // Leaves room for four bytes a pixel where size_t has 32 bits; with a 64-bit size_t the loop's
    // limit is the stricter one.
    return total <= SIZE_MAX / 4;
}

// The decode target: the texture's own level 0, or with compression a temporary RGBA32 buffer
// (with room for the whole chain when the texture has mip maps) that the caller frees.
bool InitializeTextureImageLoad(Texture2D& texture, TextureFormat format, int width, int height,
                                bool compress, ImageReference* image, UInt8** temporaryBuffer)
{
    const bool mipMaps = texture.HasMipMap();
    const TextureFormat current =
        texture.GetSharedTextureData() != nullptr ? texture.GetTextureFormat() : kTexFormatARGB32;
    // A texture that already has this size and format keeps its storage, and the decoder writes
    // over the old pixels.
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || current != format)
    {
        // 16: the decoder writes every pixel, so the buffer is not filled first.
        if (!texture.InitTexture(width, height, format, (mipMaps ? 1 : 0) | 16, 1, 0))
            return false;
    }
    if (!compress)
        return texture.GetWriteImageReference(image, 0, 0);

    // Has to come before the size calculation and the allocation that depends on it.
    if (!ImageSizeBoundCheck(width, height, mipMaps))
        return false;
    // For 256 x 256 this is 349524 bytes with the chain and 262144 without. The smaller levels are
    // filled later by CreateMipMap in the same buffer.
    const size_t size = mipMaps ? CalculateImageMipMapSize(width, height, kTexFormatRGBA32)
                                : CalculateImageSize(width, height, kTexFormatRGBA32);
    *temporaryBuffer = static_cast<UInt8*>(ORVEX_MALLOC_NULL(kMemNewDelete, size));
    if (*temporaryBuffer == nullptr)
        return false;
    *image = ImageReference(width, height, width * 4, kTexFormatRGBA32, *temporaryBuffer);
    return true;
}

// Leaves the pixels in the texture's level 0 (RGB24) or, with compress, in *temporaryBuffer
// (RGBA32) with the texture set up as DXT1. After a false result the texture may already have been
// reinitialized and *temporaryBuffer may be set; the caller frees it.
bool LoadJpegIntoTexture(Texture2D& texture, const UInt8* data, size_t size, bool compress,
                         UInt8** temporaryBuffer)
{
    jpeg_decompress_struct cinfo;
    memset(&cinfo, 0, sizeof(cinfo));
    OrvexJpegErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = orvex_jpeg_error_exit;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_CreateDecompress(&cinfo, kJPEGInterfaceVersion, sizeof(cinfo));
    jpeg_memory_src(&cinfo, data, size);
    // TRUE makes a stream that holds only tables and no image an error.
    jpeg_read_header(&cinfo, TRUE);
    // Before the library sizes its buffers by the header's claim.
    if (cinfo.image_width < 1 || cinfo.image_height < 1 ||
        cinfo.image_width > (JDIMENSION)Texture2D::kMaxTextureSize ||
        cinfo.image_height > (JDIMENSION)Texture2D::kMaxTextureSize)
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Set after jpeg_read_header, which fills in a default, and before jpeg_start_decompress,
    // which fixes the conversion. The compressor needs four bytes a pixel; RGB24 matches the
    // texture's own layout.
    cinfo.out_color_space = compress ? JCS_EXT_RGBA : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int width = (int)cinfo.output_width;
    const int height = (int)cinfo.output_height;
    ImageReference image;
    if (cinfo.output_components != (compress ? 4 : 3) ||
        !InitializeTextureImageLoad(texture, compress ? kTexFormatDXT1 : kTexFormatRGB24, width, height,
                                    compress, &image, temporaryBuffer))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (height == 0)
    {
        jpeg_destroy_decompress(&cinfo);
        ORVEX_FREE(kMemNewDelete, *temporaryBuffer);
        *temporaryBuffer = nullptr;
        return false;
    }
    // Rows bottom up, several a call: the library then hands out whole row groups without its
    // spare-row copy and with one pass through its controllers per group.
    const int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    // Each round starts from the library's own row counter, so a call that returns fewer rows than
    // asked for is simply continued. With a height of 20, the first call targets image rows 19
    // down to 4 and the second, with a count of 4, rows 3 down to 0.
    while (cinfo.output_scanline < cinfo.output_height)
    {
        const int first = (int)cinfo.output_scanline;
        const int count = std::min(kRowsPerCall, height - first);
        for (int i = 0; i < count; ++i)
            rows[i] = image.GetRowPtr(height - 1 - (first + i));
        // The memory source never suspends; no progress would mean a broken stream.
        if (jpeg_read_scanlines(&cinfo, rows, (JDIMENSION)count) == 0)
            break;
    }
    // Raises an error when rows are still missing, so leaving the loop early ends in the jump
    // above and a false result.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// A cursor over the caller's bytes, which it does not own. next and left move together, so left is
// what remains from next on.
struct PngMemoryReader
{
    const UInt8* next;
    size_t left;
};

// A short read zero-fills what the buffer cannot supply (never stale memory reaches the library,
// which accepts bad checksums here); the library then decides what the zeros mean.
void PngReadFromMemoryFunc(png_structp png, png_bytep out, png_size_t length)
{
    PngMemoryReader* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    // With 3 bytes left and 8 asked for, 3 are copied, 5 are zeroed and left becomes 0; later
    // reads then yield zeros only.
    const size_t count = std::min(length, reader->left);
    memcpy(out, reader->next, count);
    reader->next += count;
    reader->left -= count;
    if (count < length)
        memset(out + count, 0, length - count);
}

// Drops warnings, which libpng would otherwise print to stderr. Errors keep the library's default
// handling, which jumps.
void PngReadWarningFunc(png_structp, png_const_charp) {}

// The PNG counterpart of LoadJpegIntoTexture, with the same rules for temporaryBuffer on failure.
// The pixels end up as ARGB32 in the texture, or as RGBA32 in the temporary buffer with the
// texture set up as DXT5.
bool LoadPngIntoTexture(Texture2D& texture, const UInt8* data, size_t size, bool compress,
                        UInt8** temporaryBuffer)
{
    // The reader below still starts at the first byte, so libpng reads the signature again and
    // must not be told to skip it.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(kPNGLibraryVersion, nullptr, nullptr, PngReadWarningFunc);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngMemoryReader reader = {data, size};
    // The pointer itself is volatile: it changes after setjmp, and an ordinary local changed there
    // would have an indeterminate value after the jump, when it has to be freed.
    png_bytep* volatile rowTable = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        ORVEX_FREE(kMemNewDelete, rowTable);
        return false;
    }
    png_set_read_fn(png, &reader, PngReadFromMemoryFunc);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    // The calls from here to png_set_filler bring every colour type and depth to four 8-bit
    // channels. A 4-bit palette image without transparency, for instance, becomes RGB and then
    // gets a constant alpha byte.
    png_set_strip_16(png);
    png_set_packing(png);
    // Applies to chunks read from here on; those before the image data were already checked by
    // png_read_info under the default rules.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Packing only spreads small samples over whole bytes and keeps their values. This scales them
    // as well, so that white in a 4-bit grey image becomes 255 instead of 15.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Alpha comes from the colour type or from a tRNS chunk. The filler is added only when there
    // is neither, since it stands in for the missing fourth channel.
    bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS))
    {
        png_set_tRNS_to_alpha(png);
        hasAlpha = true;
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // ARGB32 has its alpha byte first and RGBA32 last, so the swap and the filler's side follow
    // from the target.
    if (!compress)
    {
        png_set_swap_alpha(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    else if (!hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    double fileGamma = 0.0;
    // The file's gamma is corrected for a display gamma of 2.0; a file gamma of 0.5 gives a
    // product of 1 and leaves the pixels as they are. Files without the chunk are not corrected.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    // Gives 7 passes for an interlaced file and 1 otherwise. It must be requested before
    // png_read_update_info.
    const int passes = png_set_interlace_handling(png);
    // Puts the transforms into effect; only after it does png_get_rowbytes describe the converted
    // rows.
    png_read_update_info(png, info);

    ImageReference image;
    // Every transform above ends in four bytes a pixel; rows of another size would not fit.
    if (png_get_rowbytes(png, info) != (size_t)width * 4 ||
        !InitializeTextureImageLoad(texture, compress ? kTexFormatDXT5 : kTexFormatARGB32, (int)width,
                                    (int)height, compress, &image, temporaryBuffer))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // With 4-byte pointers, 2^30 rows would need a table of 2^32 bytes, which a 32-bit size cannot
    // hold.
    if (height >= (1u << 30))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        ORVEX_FREE(kMemNewDelete, *temporaryBuffer);
        *temporaryBuffer = nullptr;
        return false;
    }
    rowTable = static_cast<png_bytep*>(ORVEX_MALLOC_NULL(kMemNewDelete, sizeof(png_bytep) * height));
    if (rowTable == nullptr)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Maps file row i to its place in the bottom-up image: with a height of 3, rows 0, 1, 2 go to
    // 2, 1, 0.
    for (png_uint_32 i = 0; i < height; ++i)
        rowTable[i] = image.GetRowPtr((int)(height - 1 - i));
    // Each interlace pass fills in only some of the pixels, so every pass gets the same rows and
    // adds to what the earlier ones left.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rowTable, nullptr, height);
    // Reads the chunks after the pixels. An error here still jumps, and the load counts as failed
    // although all rows are decoded.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    ORVEX_FREE(kMemNewDelete, rowTable);
    return true;
}

// A red question mark on white, top row first as displayed (W white, R red).
const char kFallbackImage[8][9] = {"WWRRRRWW", "WRRWWRRW", "WRRWWRRW", "WWWWRRWW",
                                   "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWRRWWW"};

// Replaces whatever a failed decode left in the texture with an 8 x 8 RGB24 image without mip
// maps.
bool InstallFallbackImage(Texture2D& texture)
{
    if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, 0))
        return false;
    UInt8* pixels = texture.GetRawImageData();
    if (pixels == nullptr)
        return false;
    for (int y = 0; y < 8; ++y)
    {
        // Stored bottom row first.
        const char* row = kFallbackImage[7 - y];
        for (int x = 0; x < 8; ++x)
        {
            // Rows are tight, 24 bytes each. At y = 0 the last string is used, whose first R, at x
            // = 3, goes to offset 9.
            UInt8* p = pixels + (y * 8 + x) * 3;
            p[0] = 255;
            p[1] = p[2] = row[x] == 'R' ? 0 : 255;
        }
    }
    return true;
}

bool IsDXTFormat(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}
} // namespace

bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<UInt8>& bytes)
{
    if (!image.IsValidImage())
        return false;
    // Formats without alpha are written with three channels, so the file carries no constant
    // alpha.
    const bool alpha = HasAlphaTextureFormat(image.GetFormat());
    Image temporary;
    const ImageReference* source =
        ImageInFormat(image, alpha ? kTexFormatRGBA32 : kTexFormatRGB24, temporary);
    if (source == nullptr)
        return false;
    WritePNGRows(*source, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, bytes);
    return !bytes.empty();
}

bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<UInt8>& bytes, int quality)
{
    if (!image.IsValidImage())
        return false;
    Image temporary;
    const ImageReference* rgb = ImageInFormat(image, kTexFormatRGB24, temporary);
    if (rgb == nullptr)
        return false;
    // Allocated here, outside the function that sets the jump point, so one free covers both
    // success and a library error.
    UInt8* staging = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemMallocFree, kJPEGStagingBytes, 16));
    if (staging == nullptr)
        return false;
    const bool written = WriteJPEGScanlines(*rgb, bytes, quality, staging);
    ORVEX_FREE(kMemMallocFree, staging);
    return written;
}

bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // The length goes to WriteBytesToFile as an int, so larger results are refused before the
    // cast.
    if (!ConvertImageToPNGBuffer(image, bytes) || bytes.size() > (size_t)INT_MAX)
        return false;
    return WriteBytesToFile(bytes.data(), (int)bytes.size(), path);
}

// Uses the caller's buffer as its workspace: afterwards rgba32 holds the RGB24 pixels, and the
// alpha is gone.
bool WriteScreenshotImage(UInt8* rgba32, int width, int height, const char* path)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    // In place: each RGB pixel is written no later than its RGBA source is read.
    const int rgbRowBytes = GetRowBytesFromWidthAndFormat(width, kTexFormatRGB24);
    ImageReference(width, height, rgbRowBytes, kTexFormatRGB24, rgba32)
        .BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, rgba32));
    ImageReference rgb(width, height, rgbRowBytes, kTexFormatRGB24, rgba32);
    return ConvertImageToPNGFile(rgb, path);
}

// True means that the texture holds a displayable image, not that the data was decoded: null,
// empty, unknown or broken input installs the fallback picture and still succeeds. Apart from the
// texture it writes only its own temporary buffer.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size,
                                 LoadImageCompression compression, bool makeNoLongerReadable)
{
    // Without DXT support on the device, any compression request turns into a plain ARGB32 or
    // RGB24 load.
    if (!gGraphicsCaps.hasS3TCCompression)
        compression = kLoadImageUncompressed;
    const bool compress = compression != kLoadImageUncompressed;
    texture.UnshareTextureData();

    UInt8* temporaryBuffer = nullptr;
    bool decoded = false;
    if (data != nullptr && size != 0)
    {
        // 0xFF starts a JPEG's first marker and 0x89 a PNG's signature. One byte only picks the
        // decoder, which then checks the rest itself.
        if (data[0] == 0xFF)
            decoded = LoadJpegIntoTexture(texture, data, size, compress, &temporaryBuffer);
        else if (data[0] == 0x89)
            decoded = LoadPngIntoTexture(texture, data, size, compress, &temporaryBuffer);
    }
    // A decoder may have allocated the buffer before it failed. Clearing the pointer also keeps
    // the compression step below from running on the fallback.
    if (!decoded)
    {
        ORVEX_FREE(kMemNewDelete, temporaryBuffer);
        temporaryBuffer = nullptr;
        if (!InstallFallbackImage(texture))
            return false;
    }

    // Asked of the texture again, since the fallback changes the format to RGB24.
    const TextureFormat format = texture.GetTextureFormat();
    if (IsDXTFormat(format) && temporaryBuffer != nullptr)
    {
        const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
        UInt8* blocks = texture.GetRawImageData();
        const bool dxt5 = format == kTexFormatDXT5;
        const bool highQuality = compression == kLoadImageDXTCompressDithered;
        // Level 0 stays as decoded; the smaller levels come from it.
        if (texture.HasMipMap())
            CreateMipMap(temporaryBuffer, width, height, 1, kTexFormatRGBA32);
        // Reads the RGBA32 levels and writes the blocks straight into the texture's storage, whose
        // size goes along. Without mip maps the count is 1, matching a buffer that holds level 0
        // only.
        FastCompressImageChain(width, height, texture.HasMipMap() ? texture.CountDataMipmaps() : 1,
                               temporaryBuffer, blocks,
                               (size_t)texture.GetSharedTextureData()->GetImageSize(), dxt5, highQuality);
    }
    ORVEX_FREE(kMemNewDelete, temporaryBuffer);

    // Set before the update calls below, so that those already run with the new flags.
    if (makeNoLongerReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    // The DXT path has built its smaller levels from the temporary buffer already, while the
    // uncompressed decoders write level 0 only; hence the two different calls.
    if (IsDXTFormat(format))
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
    return true;
}
