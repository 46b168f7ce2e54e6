#pragma once

// Pictures for the image-loading tests, written by libpng.

#include <cstdint>
#include <cstring>
#include <png.h>
#include <vector>

// width x height RGBA pixels, top row first, as PNG bytes.
inline std::vector<uint8_t> WriteTestPNG(int width, int height, const std::vector<uint8_t>& topDownRGBA)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, topDownRGBA.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, topDownRGBA.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}
