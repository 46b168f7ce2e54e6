#include "Runtime/Graphics/ImageConversion.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <vector>
// After stdio: the JPEG library's header needs FILE and size_t declared.
#include <jpeglib.h>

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
bool FitsTexture(unsigned width, unsigned height)
{
    return width >= 1 && height >= 1 && width <= (unsigned)Texture2D::kMaxTextureSize &&
           height <= (unsigned)Texture2D::kMaxTextureSize;
}

const char kTooLarge[] = "the picture is larger than the largest texture";

// The decoders below hand back malloc'd RGBA32 pixels with the bottom row first, or null with
// the reason in error.
UInt8* DecodePNG(const UInt8* data, size_t size, int& width, int& height, std::string& error)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
    {
        error = image.message;
        return nullptr;
    }
    if (!FitsTexture(image.width, image.height))
    {
        png_image_free(&image);
        error = kTooLarge;
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    UInt8* pixels = static_cast<UInt8*>(malloc(PNG_IMAGE_SIZE(image)));
    if (pixels == nullptr)
    {
        png_image_free(&image);
        error = "out of memory";
        return nullptr;
    }
    // A negative stride stores the bottom row first.
    if (!png_image_finish_read(&image, nullptr, pixels, -(png_int_32)PNG_IMAGE_ROW_STRIDE(image), nullptr))
    {
        free(pixels);
        error = image.message;
        return nullptr;
    }
    width = (int)image.width;
    height = (int)image.height;
    return pixels;
}

struct JPEGError
{
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ExitJPEG(j_common_ptr info)
{
    JPEGError* error = reinterpret_cast<JPEGError*>(info->err);
    error->manager.format_message(info, error->message);
    longjmp(error->jump, 1);
}

// Warnings (a cut-off file is one) keep the picture decoded so far and print nothing.
void IgnoreJPEGMessage(j_common_ptr) {}

// The JPEG library reports failures by long jump; this frame holds nothing that needs destruction.
UInt8* DecodeJPEGPixels(const UInt8* data, size_t size, int& width, int& height, JPEGError& error)
{
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ExitJPEG;
    error.manager.output_message = IgnoreJPEGMessage;
    error.message[0] = 0;
    UInt8* volatile pixels = nullptr;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    if (!FitsTexture(info.image_width, info.image_height))
    {
        jpeg_destroy_decompress(&info);
        snprintf(error.message, sizeof(error.message), "%s", kTooLarge);
        return nullptr;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t rowBytes = (size_t)info.output_width * 4;
    pixels = static_cast<UInt8*>(malloc(rowBytes * info.output_height));
    if (pixels == nullptr)
    {
        jpeg_destroy_decompress(&info);
        snprintf(error.message, sizeof(error.message), "out of memory");
        return nullptr;
    }
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels + (size_t)(info.output_height - 1 - info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    width = (int)info.output_width;
    height = (int)info.output_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

UInt8* DecodeJPEG(const UInt8* data, size_t size, int& width, int& height, std::string& error)
{
    JPEGError jpegError;
    UInt8* pixels = DecodeJPEGPixels(data, size, width, height, jpegError);
    if (pixels == nullptr)
        error = jpegError.message;
    return pixels;
}
} // namespace

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size)
{
    static const UInt8 kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    int width = 0, height = 0;
    std::string error = "the bytes are neither PNG nor JPEG";
    UInt8* pixels = nullptr;
    if (data != nullptr && size >= sizeof(kPNGSignature) &&
        memcmp(data, kPNGSignature, sizeof(kPNGSignature)) == 0)
        pixels = DecodePNG(data, size, width, height, error);
    else if (data != nullptr && size >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        pixels = DecodeJPEG(data, size, width, height, error);
    if (pixels == nullptr)
    {
        ErrorString("Could not load the image into the texture: " + error);
        return false;
    }
    const TextureFormat format =
        CanBlitTextureFormat(texture.GetTextureFormat()) ? texture.GetTextureFormat() : kTexFormatRGBA32;
    const bool loaded = texture.InitTexture(width, height, format, texture.GetInitFlags(), 1, 0) &&
                        BlitImage(pixels, width * 4, kTexFormatRGBA32, texture.GetRawImageData(),
                                  texture.GetRowBytes(), format, width, height);
    free(pixels);
    if (!loaded)
        ErrorString("Could not load the image into the texture: no room for its pixels");
    return loaded;
}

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
    ImageReference(width, height, rgbRowBytes, kTexFormatRGB24, rgba32)
        .BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, rgba32));
    ImageReference rgb(width, height, rgbRowBytes, kTexFormatRGB24, rgba32);
    return ConvertImageToPNGFile(rgb, path);
}
