#pragma once

// Pictures for the image-loading tests, written by libpng.

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <png.h>
#include <vector>

inline void AppendTestPNGBytes(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// width x height RGBA pixels, top row first, as PNG bytes. No gamma chunk: the loader's gamma
// correction leaves the samples as they are.
inline std::vector<uint8_t> WriteTestPNG(int width, int height, const std::vector<uint8_t>& topDownRGBA)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || (size_t)width * height * 4 > topDownRGBA.size())
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, AppendTestPNGBytes, nullptr);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, &topDownRGBA[(size_t)y * width * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
