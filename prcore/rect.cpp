/*
 * Computes the overlap of two pixel rectangles whose right and bottom edges are inclusive.
 */
#include "prcore/rect.h"

#include <algorithm>

namespace prcore
{
bool Rect::Intersect(const Rect& a, const Rect& b)
{
    // 64-bit edges: x + width of outside rectangles may pass INT_MAX.
    const long long aRight = (long long)a.x + a.width - 1, aBottom = (long long)a.y + a.height - 1;
    const long long bRight = (long long)b.x + b.width - 1, bBottom = (long long)b.y + b.height - 1;
    if (aRight < b.x || aBottom < b.y || bRight < a.x || bBottom < a.y)
        return false;
    const long long left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const long long right = std::min(aRight, bRight), bottom = std::min(aBottom, bBottom);
    // A zero-width rectangle inside the other gets past the first test (x 5 gives right edge 4)
    // and fails here.
    if (right < left || bottom < top)
        return false;
    // Written last, so a or b may be this object.
    x = (int)left;
    y = (int)top;
    width = (int)(right - left + 1);
    height = (int)(bottom - top + 1);
    return true;
}
} // namespace prcore
