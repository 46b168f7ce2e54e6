#include "Runtime/Graphics/TriStripper/TriStripper.h"

namespace
{
template <class TStrip, class TList> void AppendStrip(const TStrip* strip, int count, std::vector<TList>& list)
{
    const int triangles = CountTrianglesInStrip(strip, count);
    if (triangles == 0)
        return;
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
