/*
 * Converts straight-alpha RGBA to premultiplied ARGB at construction and makes the native cursor
 * lazily, when set() finds both a display and a key window with a native handle. The handle is
 * cached with the connection that made it, and both set() and the destructor compare that
 * connection with the back end's present one before reusing or freeing it. s_Current does not own
 * its cursor; set() records it even when nothing can be shown.
 */
#include "PlatformDependent/Linux/AppKit/NSCursor.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

namespace
{
NSCursor* s_Current = nullptr;
int s_ImageCursorCount = 0;
} // namespace

NSCursor::NSCursor(const uint8_t* rgba, int width, int height, int rowBytes, NSPoint hotSpot)
    : m_Width(width > 0 ? width : 0)
    , m_Height(height > 0 ? height : 0)
    , m_HotSpot(hotSpot)
{
    // Non-positive dimensions were clamped to 0, so the array is then empty and the loops below
    // never read rgba.
    m_ARGB.resize((size_t)m_Width * m_Height);
    for (int y = 0; y < m_Height; ++y)
    {
        // rowBytes may exceed width * 4; padding at the end of a row is skipped.
        const uint8_t* row = rgba + (size_t)y * rowBytes;
        for (int x = 0; x < m_Width; ++x)
        {
            const uint32_t a = row[x * 4 + 3];
            // The cursor image is premultiplied.
            const uint32_t r = row[x * 4 + 0] * a / 255, g = row[x * 4 + 1] * a / 255,
                           b = row[x * 4 + 2] * a / 255;
            // Red at half alpha (255, 0, 0, 128) gives r = 255 * 128 / 255 = 128 and packs to
            // 0x80800000.
            m_ARGB[(size_t)y * m_Width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    ++s_ImageCursorCount;
}

NSCursor::~NSCursor()
{
    if (s_Current == this)
        s_Current = nullptr;
    // The handle has meaning only on the connection that created it, so it is freed only while the
    // back end still uses that one.
    if (m_NativeCursor != 0 && m_Display && NSApp && NSApp->BackEnd().NativeDisplay() == m_Display)
        XFreeCursor((Display*)m_Display, m_NativeCursor);
}

NSCursor* NSCursor::arrowCursor()
{
    static NSCursor* s_Arrow = nullptr;
    if (!s_Arrow)
    {
        // The private default constructor leaves the image count untouched; the object is kept for
        // the rest of the process.
        s_Arrow = new NSCursor();
        s_Arrow->m_Arrow = true;
    }
    return s_Arrow;
}

NSCursor* NSCursor::currentCursor()
{
    return s_Current;
}

int NSCursor::imageCursorCount()
{
    return s_ImageCursorCount;
}

void NSCursor::set()
{
    s_Current = this;
    Display* display = NSApp ? (Display*)NSApp->BackEnd().NativeDisplay() : nullptr;
    NSWindow* window = NSApp ? NSApp->KeyWindow() : nullptr;
    if (!display || !window || window->nativeHandle == 0)
        return;
    if (m_Display != display)
    {
        // A new connection (the old one is gone): its cursor handles are no longer ours to free.
        m_Display = display;
        m_NativeCursor = 0;
    }
    if (m_NativeCursor == 0)
    {
        if (m_Arrow)
            m_NativeCursor = XCreateFontCursor(display, XC_left_ptr);
        else if (m_Width > 0 && m_Height > 0)
        {
            XcursorImage* image = XcursorImageCreate(m_Width, m_Height);
            if (!image)
                return;
            // Hot spots outside the image are not accepted by the server.
            image->xhot = (XcursorDim)(m_HotSpot.x < 0          ? 0
                                       : m_HotSpot.x >= m_Width ? m_Width - 1
                                                                : m_HotSpot.x);
            // With a height of 16, a y of 16 or more becomes 15 and a negative one 0.
            image->yhot = (XcursorDim)(m_HotSpot.y < 0           ? 0
                                       : m_HotSpot.y >= m_Height ? m_Height - 1
                                                                 : m_HotSpot.y);
            for (size_t i = 0; i < m_ARGB.size(); ++i)
                image->pixels[i] = m_ARGB[i];
            m_NativeCursor = XcursorImageLoadCursor(display, image);
            // The server holds its own cursor by now, so the client-side image can go.
            XcursorImageDestroy(image);
        }
    }
    if (m_NativeCursor != 0)
    {
        XDefineCursor(display, window->nativeHandle, m_NativeCursor);
        // Xlib only queues the request; without a flush the pointer could keep its old shape until
        // later traffic.
        XFlush(display);
    }
}
