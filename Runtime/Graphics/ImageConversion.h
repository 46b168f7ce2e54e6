#pragma once

#include "Runtime/Utilities/Types.h"

#include <string>

class ImageReference;

// Writes an RGB24 or RGBA32 image as a PNG file of the same channels. The image's first row is its
// bottom one, as the engine stores images, so the file's rows run in the reverse order. False, with
// the file removed, when the format is another one or writing fails.
bool ConvertImageToPNGFile(ImageReference& image, const std::string& path);

// The screenshot writer: width x height RGBA32 pixels converted in place to RGB24 and written with
// ConvertImageToPNGFile.
bool WriteScreenshotImage(UInt8* rgba32, int width, int height, const char* path);
