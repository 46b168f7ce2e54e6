#pragma once

// PNG and JPEG file images from images, and PNG or JPEG bytes into a Texture2D. Images are stored
// bottom row first and the files top row first, so every coder walks the rows from the last.

#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>
#include <string>

struct ImageReference;
class Texture2D;

enum LoadImageCompression
{
    kLoadImageUncompressed = 0,
    kLoadImageDXTCompress = 1,         // the compressor's fast mode
    kLoadImageDXTCompressDithered = 2, // its high-quality (dithering) mode
};

// Appends a PNG of the image (RGBA when its format has alpha, else RGB; other formats converted
// first). True when the array holds bytes afterwards; false when the library could not be set up
// or failed (what was appended stays). Safe on any thread.
bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<UInt8>& bytes);
// Appends a baseline JPEG of the image's colours at the quality (clamped by the library to
// 1..100). False when the image cannot be converted or the library reports an error.
bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<UInt8>& bytes, int quality);
// The PNG written to the file (created or truncated); false, writing nothing, when encoding fails.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);

// The screenshot writer: width x height RGBA32 pixels converted in place to RGB24 and written with
// ConvertImageToPNGFile.
bool WriteScreenshotImage(UInt8* rgba32, int width, int height, const char* path);

// Decodes PNG (first byte 0x89) or JPEG (0xFF) bytes into the texture: ARGB32 or RGB24, or with
// compression DXT5 or DXT1 (uncompressed when the device has no DXT). Anything that does not
// decode leaves the texture as an 8 x 8 RGB24 question mark. makeNoLongerReadable drops the CPU
// copy after the upload for good. False only when even that image could not be installed.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size,
                                 LoadImageCompression compression, bool makeNoLongerReadable);
