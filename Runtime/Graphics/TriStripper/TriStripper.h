#pragma once

// Triangle strips to lists. Triangle i of a strip is (s[i], s[i+1], s[i+2]) for even i and
// (s[i+1], s[i], s[i+2]) for odd i, so all keep one winding; a triangle with a repeated index
// stands for nothing.

#include "Runtime/Utilities/Types.h"

#include <vector>

template <class T> int CountTrianglesInStrip(const T* strip, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
    {
        const T a = strip[i], b = strip[i + 1], c = strip[i + 2];
        triangles += (a != b && a != c && b != c) ? 1 : 0;
    }
    return triangles;
}

// Writes the strip's triangles into an array the caller sized with CountTrianglesInStrip; never
// more than size entries.
template <class TStrip, class TList> void Destripify(const TStrip* strip, int count, TList* out, int size)
{
    int written = 0;
    for (int i = 0; i + 2 < count && written + 3 <= size; ++i)
    {
        const TStrip a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || a == c || b == c)
            continue;
        out[written++] = (TList)((i & 1) ? b : a);
        out[written++] = (TList)((i & 1) ? a : b);
        out[written++] = (TList)c;
    }
}

// Appends the strip's triangles to the list.
void Destripify(const UInt16* strip, int count, std::vector<UInt16>& list);
void Destripify(const UInt16* strip, int count, std::vector<UInt32>& list);
void Destripify(const UInt32* strip, int count, std::vector<UInt32>& list);

// One strip for the triangle list; false, with an empty strip, for no indices or a mesh the strip
// generator cannot take (an edge shared by three triangles).
bool Stripify(const UInt32* indices, int count, std::vector<UInt32>& strip);
