/*
 * Holds a rectangle as a corner plus a size and derives the maximum edges on request, so changing
 * x or y moves the whole rectangle. Sizes are stored as given, negative ones included.
 */
#pragma once

// An axis-aligned rectangle as position of its minimum corner and size.
template <typename T> struct RectT
{
    T x, y, width, height;

    constexpr RectT()
        : x(0)
        , y(0)
        , width(0)
        , height(0)
    {
    }
    constexpr RectT(T inX, T inY, T inWidth, T inHeight)
        : x(inX)
        , y(inY)
        , width(inWidth)
        , height(inHeight)
    {
    }

    T GetXMin() const { return x; }
    T GetYMin() const { return y; }
    T GetXMax() const { return x + width; }
    T GetYMax() const { return y + height; }
    T GetWidth() const { return width; }
    T GetHeight() const { return height; }

    void Set(T inX, T inY, T inWidth, T inHeight)
    {
        x = inX;
        y = inY;
        width = inWidth;
        height = inHeight;
    }
    // A zero or negative size on either axis counts as empty, and such a rectangle contains no
    // point. RectInt(2, 3, 4, 5) contains x from 2 to 5, but not 6.
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // Minimum edges inclusive, maximum edges exclusive.
    bool Contains(T px, T py) const { return px >= x && px < x + width && py >= y && py < y + height; }

    bool operator==(const RectT& r) const
    {
        return x == r.x && y == r.y && width == r.width && height == r.height;
    }
    bool operator!=(const RectT& r) const { return !(*this == r); }
};

typedef RectT<float> Rectf;
typedef RectT<int> RectInt;
