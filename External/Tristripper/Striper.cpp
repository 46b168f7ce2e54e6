/*
 * Joins triangles into strips and then chains the strips into a single one. Init must succeed
 * first, as it builds the adjacency that Compute walks. Compute starts from the faces with the
 * fewest neighbours, and for each start still free ComputeBestStrip tries three directions with
 * TrackStrip and stores the longest strip. m_Tags marks the faces already used and is shared by
 * all starts. ConnectAllStrips finally replaces the separate strips in the result with one. The
 * result points into this object, so it ends with the next Init or Compute.
 */
#include "External/Tristripper/Striper.h"

#include "External/Tristripper/OrvexAdjacency.h"
#include "External/Tristripper/OrvexCustomArray.h"
#include "External/Tristripper/OrvexRevisitedRadix.h"

#include <cstring>
#include <new>

// Working storage of one Compute, sized for the face count on first use and refilled for every
// candidate of every start face.
struct Striper::BestStripCache
{
    UInt32 faceCount = 0;
    UInt32* strips[3] = {};
    UInt32* faces[3] = {};
    UInt8* tags = nullptr;

    ~BestStripCache()
    {
        for (int j = 0; j < 3; ++j)
        {
            delete[] strips[j];
            delete[] faces[j];
        }
        delete[] tags;
    }
    bool Prepare(UInt32 count)
    {
        // The tags are allocated last, so having them means the other arrays exist too. Later
        // calls keep the first size.
        if (tags != nullptr)
            return true;
        faceCount = count;
        for (int j = 0; j < 3; ++j)
        {
            // A strip holds two vertices more than faces, and ComputeBestStrip may add one more in
            // front.
            strips[j] = new (std::nothrow) UInt32[count + 5];
            faces[j] = new (std::nothrow) UInt32[count + 2];
            if (strips[j] == nullptr || faces[j] == nullptr)
                return false;
        }
        tags = new (std::nothrow) UInt8[count];
        return tags != nullptr || count == 0;
    }
};

void Striper::FreeUsedRam()
{
    delete m_SingleStrip;
    delete m_StripIndices;
    delete m_StripLengths;
    delete[] m_Tags;
    delete m_Adjacency;
    m_SingleStrip = m_StripIndices = m_StripLengths = nullptr;
    m_Tags = nullptr;
    m_Adjacency = nullptr;
    m_StripCount = 0;
    m_TotalLength = 0;
}

bool Striper::Init(const STRIPERCREATE& create)
{
    FreeUsedRam();
    m_Adjacency = new (std::nothrow) Orvex::Adjacencies();
    if (m_Adjacency == nullptr)
        return false;
    if (!m_Adjacency->Init(create.indices16, create.indices32, create.faceCount))
    {
        delete m_Adjacency;
        m_Adjacency = nullptr;
        return false;
    }
    return true;
}

bool Striper::Compute(STRIPERRESULT& result)
{
    if (m_Adjacency == nullptr)
        return false;
    const UInt32 faceCount = m_Adjacency->m_FaceCount;
    delete m_StripLengths;
    delete m_StripIndices;
    m_StripLengths = new (std::nothrow) CustomArray(4096);
    m_StripIndices = new (std::nothrow) CustomArray(4096);
    delete[] m_Tags;
    m_Tags = new (std::nothrow) UInt8[faceCount + 1];
    UInt32* connectivity = new (std::nothrow) UInt32[faceCount + 1];
    if (m_StripLengths == nullptr || m_StripIndices == nullptr || m_Tags == nullptr ||
        connectivity == nullptr)
    {
        delete[] connectivity;
        return false;
    }
    memset(m_Tags, 0, faceCount);
    // Counts the linked edges of each face, 0 to 3. Faces with few links go first, as fewer strips
    // could pick them up later.
    for (UInt32 f = 0; f < faceCount; ++f)
    {
        const Orvex::AdjTriangle& face = m_Adjacency->m_Faces[f];
        connectivity[f] = (face.aTri[0] != Orvex::kAdjNoNeighbour) +
                          (face.aTri[1] != Orvex::kAdjNoNeighbour) + (face.aTri[2] != Orvex::kAdjNoNeighbour);
    }
    RadixSorter sorter;
    const UInt32* order = faceCount > 0 ? sorter.Sort(connectivity, faceCount, true).GetRanks() : nullptr;
    BestStripCache cache;
    bool ok = faceCount == 0 || (order != nullptr && cache.Prepare(faceCount));
    m_StripCount = 0;
    UInt32 covered = 0;
    UInt32 index = 0;
    while (ok && covered < faceCount)
    {
        // Tags are not cleared during the loop, so index can move forward without looking back.
        while (index < faceCount && m_Tags[order[index]])
            ++index;
        if (index == faceCount)
            break;
        const UInt32 faces = ComputeBestStrip(order[index], cache);
        if (faces == 0)
            ok = false;
        covered += faces;
        ++m_StripCount;
    }
    delete[] connectivity;
    delete[] m_Tags;
    m_Tags = nullptr;
    if (!ok)
        return false;
    result.stripCount = m_StripCount;
    result.stripLengths = static_cast<UInt32*>(m_StripLengths->Collapse());
    result.stripIndices = static_cast<UInt32*>(m_StripIndices->Collapse());
    return ConnectAllStrips(result);
}

// Walks from face to face across the edge of the two latest vertices, writing one vertex and one
// face per step. It stops at a border, a tagged face or a change of winding, and returns the
// number of vertices.
UInt32 Striper::TrackStrip(UInt32 face, UInt32 oldest, UInt32 middle, UInt32* strip, UInt32* faces,
                           UInt8* tags, bool reversed) const
{
    UInt32 length = 2;
    strip[0] = oldest;
    strip[1] = middle;
    const UInt32 faceCount = m_Adjacency->m_FaceCount;
    for (;;)
    {
        const Orvex::AdjTriangle& current = m_Adjacency->m_Faces[face];
        const UInt32 newest = current.OppositeVertex(oldest, middle);
        strip[length++] = newest;
        *faces++ = face;
        tags[face] = 1;
        const UInt8 edge = current.FindEdge(middle, newest);
        if (edge == 0xFF || length >= faceCount + 4)
            break;
        const UInt32 link = current.aTri[edge];
        // Every second triangle of a strip is read backwards. After the start triangle 0 1 2, a
        // neighbour of the same winding must contain 2->1, so the test below looks for the reverse
        // of 1->2.
        reversed = !reversed;
        if (link == Orvex::kAdjNoNeighbour)
            break;
        // Drops the edge number in the top two bits: 0x80000005 becomes face 5.
        const UInt32 next = link & 0x3FFFFFFFu;
        if (next >= faceCount || tags[next])
            break;
        // Only faces of the same winding continue the strip.
        if (m_Adjacency->m_Faces[next].FindEdgeDirectional(middle, newest, reversed) == 0xFF)
            break;
        oldest = middle;
        middle = newest;
        face = next;
    }
    return length;
}

UInt32 Striper::ComputeBestStrip(UInt32 face, BestStripCache& cache)
{
    const UInt32 faceCount = m_Adjacency->m_FaceCount;
    const Orvex::AdjTriangle& start = m_Adjacency->m_Faces[face];
    // The three starts are v0->v1, v2->v0 and v1->v2. All follow the face's own winding, and each
    // leaves the face by a different edge.
    const UInt32 refs0[3] = {start.vRef[0], start.vRef[2], start.vRef[1]};
    const UInt32 refs1[3] = {start.vRef[1], start.vRef[0], start.vRef[2]};
    UInt32 length[3], firstLength[3];
    for (int j = 0; j < 3; ++j)
    {
        UInt32* strip = cache.strips[j];
        UInt32* faces = cache.faces[j];
        memset(strip, 0xFF, (faceCount + 5) * sizeof(UInt32));
        memset(faces, 0xFF, (faceCount + 2) * sizeof(UInt32));
        // Each candidate works on its own copy of the tags, so faces taken by one do not block the
        // next.
        memcpy(cache.tags, m_Tags, faceCount);
        const UInt32 l = TrackStrip(face, refs0[j], refs1[j], strip, faces, cache.tags, false);
        firstLength[j] = l;
        // Turning the strip round puts the start face last, so the second walk can extend it the
        // other way: 0 1 2 3 becomes 3 2 1 0.
        for (UInt32 i = 0; i < l / 2; ++i)
        {
            const UInt32 t = strip[i];
            strip[i] = strip[l - 1 - i];
            strip[l - 1 - i] = t;
        }
        for (UInt32 i = 0; i < (l - 2) / 2; ++i)
        {
            const UInt32 t = faces[i];
            faces[i] = faces[l - 3 - i];
            faces[l - 3 - i] = t;
        }
        // Starts on the start face again and rewrites its three vertices, which is why 3 is taken
        // off the sum. With l = 4 and extra = 5, the strip has 6 vertices.
        const UInt32 extra =
            TrackStrip(face, strip[l - 3], strip[l - 2], strip + l - 3, faces + l - 3, cache.tags, true);
        length[j] = l + extra - 3;
    }
    int best = 0;
    if (length[1] > length[best])
        best = 1;
    if (length[2] > length[best])
        best = 2;
    UInt32* strip = cache.strips[best];
    UInt32 bestLength = length[best];
    // Taken before a vertex may be repeated below, since that adds no face.
    const UInt32 covered = bestLength - 2;
    for (UInt32 i = 0; i < covered; ++i)
        m_Tags[cache.faces[best][i]] = 1;
    // The start face now sits at position firstLength - 3 with its vertices backwards. An odd
    // position undoes that, but an odd firstLength makes it even, so the whole strip has the wrong
    // winding.
    if (firstLength[best] & 1)
    {
        // Swapping the middle vertices flips one or two triangles without an extra index: 0 1 2 3
        // becomes 0 2 1 3.
        if (bestLength == 3 || bestLength == 4)
        {
            const UInt32 t = strip[1];
            strip[1] = strip[2];
            strip[2] = t;
        }
        else
        {
            for (UInt32 i = 0; i < bestLength / 2; ++i)
            {
                const UInt32 t = strip[i];
                strip[i] = strip[bestLength - 1 - i];
                strip[bestLength - 1 - i] = t;
            }
            // Reversing an odd number of vertices flips the winding, but with an even number the
            // positions shift parity as well and cancel it. Repeating the first vertex, as in 5 5
            // 4 3 2 1 0, moves them all by one.
            if ((bestLength - firstLength[best]) & 1)
            {
                for (UInt32 i = bestLength; i > 0; --i)
                    strip[i] = strip[i - 1];
                ++bestLength;
            }
        }
    }
    for (UInt32 i = 0; i < bestLength; ++i)
        m_StripIndices->StoreU32(strip[i]);
    m_StripLengths->StoreU32(bestLength);
    return covered;
}

bool Striper::ConnectAllStrips(STRIPERRESULT& result)
{
    delete m_SingleStrip;
    m_SingleStrip = new (std::nothrow) CustomArray(4096);
    if (m_SingleStrip == nullptr)
        return false;
    m_TotalLength = 0;
    const UInt32* refs = result.stripIndices;
    UInt32 previousLast = 0;
    for (UInt32 k = 0; k < result.stripCount; ++k)
    {
        UInt32 count = result.stripLengths[k];
        if (k > 0)
        {
            // Repeating the last vertex and the next first one gives triangles without area.
            // Joining 0 1 2 and 3 4 5 yields 0 1 2 2 3, then one more 3 for parity, then 3 4 5
            // from position 6.
            m_SingleStrip->StoreU32(previousLast).StoreU32(refs[0]);
            m_TotalLength += 2;
            // Each strip starts at an even position, so it keeps its winding.
            if (m_TotalLength & 1)
            {
                // The copy of refs[0] just stored is at an even position and stands in for the
                // doubled first vertex, so dropping one keeps the parity without a longer strip.
                if (count > 1 && refs[0] == refs[1])
                {
                    ++refs;
                    --count;
                }
                else
                {
                    m_SingleStrip->StoreU32(refs[0]);
                    ++m_TotalLength;
                }
            }
        }
        for (UInt32 j = 0; j < count; ++j)
            m_SingleStrip->StoreU32(refs[j]);
        m_TotalLength += count;
        if (count > 0)
            previousLast = refs[count - 1];
        refs += count;
    }
    result.stripCount = 1;
    result.stripIndices = static_cast<UInt32*>(m_SingleStrip->Collapse());
    // Points at a member, so the length changes with the next Compute. Without faces it is 0 and
    // the indices are null.
    result.stripLengths = &m_TotalLength;
    return true;
}
