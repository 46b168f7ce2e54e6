#pragma once

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <string>

class ImageReference;
class Texture2D;

// Writes an RGB24 or RGBA32 image as a PNG file of the same channels. The image's first row is its
// bottom one, as the engine stores images, so the file's rows run in the reverse order. False, with
// the file removed, when the format is another one or writing fails.
bool ConvertImageToPNGFile(ImageReference& image, const std::string& path);

// The screenshot writer: width x height RGBA32 pixels converted in place to RGB24 and written with
// ConvertImageToPNGFile.
bool WriteScreenshotImage(UInt8* rgba32, int width, int height, const char* path);

// Decodes PNG or JPEG bytes into the texture: it takes the picture's size, keeps its format when
// the pixel converter writes it (else becomes RGBA32) and holds the picture with its bottom row
// first. Bytes of another kind, a damaged picture or one wider or taller than the largest texture
// log an error and return false, leaving the texture as it was.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size);
