#include "Runtime/Export/JPEGMemsrc.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <random>
#include <vector>
#include <jerror.h>

namespace
{
static_assert(JWRN_JPEG_EOF == 120, "the premature-end warning's code");

// A decompressor whose error manager counts the premature-end warnings and turns errors into a
// jump back.
struct CountingDecompressor
{
    jpeg_decompress_struct cinfo;
    struct Errors
    {
        jpeg_error_mgr pub;
        jmp_buf jump;
        int endWarnings;
        int otherWarnings;
    } errors;

    CountingDecompressor()
    {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.emit_message = EmitMessage;
        errors.pub.error_exit = ErrorExit;
        errors.endWarnings = errors.otherWarnings = 0;
        jpeg_create_decompress(&cinfo);
    }
    ~CountingDecompressor() { jpeg_destroy_decompress(&cinfo); }

    static void EmitMessage(j_common_ptr cinfo, int level)
    {
        Errors* errors = reinterpret_cast<Errors*>(cinfo->err);
        if (level == -1 && errors->pub.msg_code == JWRN_JPEG_EOF)
            ++errors->endWarnings;
        else if (level == -1)
            ++errors->otherWarnings;
    }
    static void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1); }
};

// Decodes through the memory source; false on a library error. Plain data only in this frame.
bool Decode(CountingDecompressor& d, const std::vector<UInt8>& bytes, int* width, int* height)
{
    if (setjmp(d.errors.jump))
        return false;
    jpeg_memory_src(&d.cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&d.cinfo, TRUE);
    d.cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d.cinfo);
    static UInt8 row[4 * 256];
    while (d.cinfo.output_scanline < d.cinfo.output_height)
    {
        JSAMPROW pointer = row;
        jpeg_read_scanlines(&d.cinfo, &pointer, 1);
    }
    *width = (int)d.cinfo.output_width;
    *height = (int)d.cinfo.output_height;
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

std::vector<UInt8> EngineJPEG(int width, int height)
{
    std::mt19937 random(17);
    std::vector<UInt8> rgb((size_t)width * height * 3);
    for (UInt8& b : rgb)
        b = (UInt8)random();
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    EXPECT_TRUE(ConvertImageToJPGBuffer(ImageReference(width, height, width * 3, kTexFormatRGB24, rgb.data()),
                                        bytes, 75));
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

TEST(JPEGMemorySource, WholeFilesDecodeSilentlyAndCutOnesWarnOnceAtFullSize)
{
    const std::vector<UInt8> jpeg = EngineJPEG(64, 48);
    {
        CountingDecompressor d;
        int width = 0, height = 0;
        ASSERT_TRUE(Decode(d, jpeg, &width, &height));
        EXPECT_EQ(64, width);
        EXPECT_EQ(48, height);
        EXPECT_EQ(0, d.errors.endWarnings);
    }
    {
        // Cut in the middle of the scan data.
        CountingDecompressor d;
        const std::vector<UInt8> cut(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3);
        int width = 0, height = 0;
        ASSERT_TRUE(Decode(d, cut, &width, &height));
        EXPECT_EQ(64, width);
        EXPECT_EQ(48, height);
        EXPECT_EQ(1, d.errors.endWarnings);
    }
}

TEST(JPEGMemorySource, SkipsPastTheEndWarnPerSubstituteMarker)
{
    const UInt8 data[4] = {1, 2, 3, 4};
    struct Case
    {
        long skip;
        int warnings;     // premature-end warnings raised
        size_t bytesLeft; // afterwards
        int nextByte;     // the next byte then, -1 when none is left
    };
    const Case cases[] = {
        {10, 3, 0, -1}, {5, 1, 1, 0xD9}, {3, 0, 1, 4}, {4, 0, 0, -1}, {0, 0, 4, 1}, {-2, 0, 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip);
        CountingDecompressor d;
        jpeg_memory_src(&d.cinfo, data, sizeof(data));
        (*d.cinfo.src->skip_input_data)(&d.cinfo, c.skip);
        EXPECT_EQ(c.warnings, d.errors.endWarnings);
        ASSERT_EQ(c.bytesLeft, d.cinfo.src->bytes_in_buffer);
        if (c.nextByte >= 0)
        {
            EXPECT_EQ(c.nextByte, *d.cinfo.src->next_input_byte);
        }
    }

    // Filling once the data is used up hands out the end-of-image marker.
    CountingDecompressor d;
    jpeg_memory_src(&d.cinfo, data, sizeof(data));
    jpeg_source_mgr* first = d.cinfo.src;
    EXPECT_EQ(jpeg_resync_to_restart, first->resync_to_restart);
    EXPECT_TRUE((*first->fill_input_buffer)(&d.cinfo));
    ASSERT_EQ(2u, first->bytes_in_buffer);
    EXPECT_EQ(0xFF, first->next_input_byte[0]);
    EXPECT_EQ(0xD9, first->next_input_byte[1]);
    EXPECT_EQ(1, d.errors.endWarnings);
    // A second call reuses the record and starts over on the new block.
    jpeg_memory_src(&d.cinfo, data + 1, 3);
    EXPECT_EQ(first, d.cinfo.src);
    EXPECT_EQ(3u, d.cinfo.src->bytes_in_buffer);
    EXPECT_EQ(data + 1, d.cinfo.src->next_input_byte);
}
} // namespace
