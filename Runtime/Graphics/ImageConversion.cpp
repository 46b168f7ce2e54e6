#include "Runtime/Graphics/ImageConversion.h"

#include "Runtime/Graphics/Image.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

namespace
{
// libpng reports failures by long jump; this frame holds nothing that needs destruction.
bool WritePNG(FILE* file, ImageReference& image, int colorType)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows((size_t)image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y)
        rows[(size_t)(image.GetHeight() - 1 - y)] =
            image.GetImageData() + (size_t)y * (size_t)image.GetRowBytes();
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)image.GetWidth(), (png_uint_32)image.GetHeight(), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool ConvertImageToPNGFile(ImageReference& image, const std::string& path)
{
    int colorType;
    if (image.GetFormat() == kTexFormatRGB24)
        colorType = PNG_COLOR_TYPE_RGB;
    else if (image.GetFormat() == kTexFormatRGBA32)
        colorType = PNG_COLOR_TYPE_RGBA;
    else
        return false;
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetImageData() == nullptr)
        return false;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = WritePNG(file, image, colorType);
    const bool closed = fclose(file) == 0;
    if (written && closed)
        return true;
    remove(path.c_str());
    return false;
}

bool WriteScreenshotImage(UInt8* rgba32, int width, int height, const char* path)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    // In place: each RGB pixel is written no later than its RGBA source is read.
    const int rgbRowBytes = GetRowBytesFromWidthAndFormat(width, kTexFormatRGB24);
    for (int y = 0; y < height; ++y)
    {
        const UInt8* source = rgba32 + (size_t)y * (size_t)width * 4;
        UInt8* dest = rgba32 + (size_t)y * (size_t)rgbRowBytes;
        for (int x = 0; x < width; ++x)
        {
            dest[x * 3 + 0] = source[x * 4 + 0];
            dest[x * 3 + 1] = source[x * 4 + 1];
            dest[x * 3 + 2] = source[x * 4 + 2];
        }
    }
    ImageReference rgb(width, height, rgbRowBytes, kTexFormatRGB24, rgba32);
    return ConvertImageToPNGFile(rgb, path);
}
