#pragma once

// Stands for the system cursor object: an image with a hot spot (or the system's arrow) that
// `set` shows on the application's key window. Over X the image becomes an Xcursor cursor on
// the back end's display, made on first `set`; without a display `set` is only recorded.

#include "PlatformDependent/Linux/AppKit/AppKit.h"

#include <cstdint>
#include <vector>

class NSCursor
{
  public:
    // initWithImage:hotSpot: over width x height pixels of 8-bit R, G, B, A (alpha not
    // premultiplied), rows from the top; hotSpot in pixels from the top left.
    NSCursor(const uint8_t* rgba, int width, int height, int rowBytes, NSPoint hotSpot);
    ~NSCursor();
    NSCursor(const NSCursor&) = delete;
    NSCursor& operator=(const NSCursor&) = delete;

    static NSCursor* arrowCursor();
    void set();
    // The cursor last set, null before any.
    static NSCursor* currentCursor();
    // Cursors made from images so far (the arrow not counted).
    static int imageCursorCount();

    int width() const { return m_Width; }
    int height() const { return m_Height; }
    NSPoint hotSpot() const { return m_HotSpot; }

  private:
    NSCursor() = default;
    int m_Width = 0, m_Height = 0;
    NSPoint m_HotSpot;
    std::vector<uint32_t> m_ARGB; // premultiplied, rows from the top
    bool m_Arrow = false;
    void* m_Display = nullptr; // the connection m_NativeCursor belongs to
    unsigned long m_NativeCursor = 0;
};
