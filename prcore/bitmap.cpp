/*
 * Allocates, copies and frees the pixel memory behind a surface whose rows are packed. The
 * constructors allocate room for one pixel beyond the last row, and copying goes through the
 * assignment operator, which reuses the buffer when pitch and height already match. The destructor
 * frees the image, so each bitmap needs a buffer of its own.
 */
#include "prcore/bitmap.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstring>

namespace prcore
{
Bitmap::Bitmap() {}

Bitmap::Bitmap(unsigned long w, unsigned long h, const PixelFormat& format)
{
    Assert(w > 0 && h > 0);
    const size_t bytes = format.GetBytes();
    width = (uint32_t)w;
    height = (uint32_t)h;
    this->format = format;
    pitch = (uint32_t)(w * bytes);
    // Sizes in 64 bits: a 16384 x 16384 float image is 4 GiB.
    image = new uint8_t[bytes * ((size_t)w * h + 1)];
}

Bitmap::Bitmap(const Surface& surface)
{
    const size_t bytes = surface.format.GetBytes();
    width = surface.width;
    height = surface.height;
    format = surface.format;
    pitch = (uint32_t)(width * bytes);
    uint8_t* out = new uint8_t[bytes + (size_t)pitch * height];
    image = out;
    // A source without pixels still gives an allocated bitmap, with its contents uninitialised.
    if (surface.image == nullptr)
        return;
    // Rows are copied singly because the source pitch may exceed the packed one.
    for (uint32_t y = 0; y < height; ++y)
        memcpy(out + (size_t)y * pitch,
               static_cast<const uint8_t*>(surface.image) + (size_t)y * surface.pitch, pitch);
}

Bitmap::Bitmap(const Bitmap& other)
    : Bitmap()
{
    *this = other;
}

Bitmap& Bitmap::operator=(const Bitmap& src)
{
    // Self-assignment must stop here, before the buffer could be freed and read.
    if (this == &src)
        return *this;
    Assert(src.width > 0 && src.height > 0);
    if (src.image != nullptr)
    {
        if (image == nullptr || pitch != src.pitch || height != src.height)
        {
            delete[] static_cast<uint8_t*>(image);
            image = new uint8_t[(size_t)src.pitch * src.height];
        }
        memcpy(image, src.image, (size_t)src.pitch * src.height);
    }
    else
    {
        delete[] static_cast<uint8_t*>(image);
        image = nullptr;
    }
    width = src.width;
    height = src.height;
    pitch = src.pitch;
    format = src.format;
    return *this;
}

Bitmap::~Bitmap()
{
    delete[] static_cast<uint8_t*>(image);
}
} // namespace prcore
