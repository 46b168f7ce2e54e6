#pragma once

#include "prcore/surface.h"

namespace prcore
{
// A surface that owns its packed rows (pitch = width x bytes per pixel).
class Bitmap : public Surface
{
  public:
    Bitmap();
    // Uninitialised pixels, with one spare pixel after the last row.
    Bitmap(unsigned long w, unsigned long h, const PixelFormat& format);
    // A packed copy of the surface's rows.
    explicit Bitmap(const Surface& surface);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& src);
    ~Bitmap();
};
} // namespace prcore
