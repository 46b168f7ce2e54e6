#pragma once

namespace prcore
{
struct Rect
{
    Rect(int x, int y, int width, int height)
        : x(x)
        , y(y)
        , width(width)
        , height(height)
    {
    }
    Rect(const Rect& other) = default;
    Rect& operator=(const Rect& other) = default;

    float GetAspect() const { return (float)width / (float)height; }
    bool PointInside(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    // Stores the intersection (edges inclusive) and answers whether it is not empty; on false the
    // stored value means nothing.
    bool Intersect(const Rect& a, const Rect& b);

    int x, y, width, height;
};
} // namespace prcore
