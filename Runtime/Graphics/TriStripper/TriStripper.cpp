/*
 * Converts triangle strips to index lists appended to a caller's vector, and turns a triangle list
 * into one strip through the Striper library. The Destripify overloads share one template that
 * counts the triangles, grows the vector once and then fills the new tail.
 */
#include "Runtime/Graphics/TriStripper/TriStripper.h"

#include "External/Tristripper/Striper.h"

namespace
{
template <class TStrip, class TList>
void AppendStrip(const TStrip* strip, int count, std::vector<TList>& list)
{
    const int triangles = CountTrianglesInStrip(strip, count);
    if (triangles == 0)
        return;
    // Degenerate triangles are not counted: strip 0 1 2 2 3 holds one real triangle, so the list
    // grows by 3.
    const size_t start = list.size();
    list.resize(start + (size_t)triangles * 3);
    Destripify(strip, count, list.data() + start, triangles * 3);
}
} // namespace

void Destripify(const UInt16* strip, int count, std::vector<UInt16>& list)
{
    AppendStrip(strip, count, list);
}

void Destripify(const UInt16* strip, int count, std::vector<UInt32>& list)
{
    AppendStrip(strip, count, list);
}

void Destripify(const UInt32* strip, int count, std::vector<UInt32>& list)
{
    AppendStrip(strip, count, list);
}

bool Stripify(const UInt32* indices, int count, std::vector<UInt32>& strip)
{
    strip.clear();
    if (count <= 0 || indices == nullptr)
        return false;
    Striper striper;
    STRIPERCREATE create;
    // Integer division drops a trailing partial triangle: 7 indices give 2 faces.
    create.faceCount = (UInt32)count / 3;
    create.indices32 = indices;
    STRIPERRESULT result;
    if (!striper.Init(create) || !striper.Compute(result) || result.stripCount != 1)
        return false;
    strip.reserve(result.stripLengths[0]);
    if (result.stripIndices != nullptr)
        strip.assign(result.stripIndices, result.stripIndices + result.stripLengths[0]);
    return true;
}
