/*
 * Stores item ids in a hashed grid of square or oblong cells and finds the ids whose cells touch a
 * box. addItem writes one pool entry per covered cell and links it into a bucket chain; queryItems
 * walks the cells of its box and follows those chains. The usual cycle is init once, then
 * resetCellSize or clear, the adds, and the queries. Both sides turn coordinates into cells
 * through cellRange, so they agree on cell borders.
 */
#include "External/Recast/DetourCrowd/Source/DetourProximityGrid.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"

#include <math.h>
#include <new>
#include <string.h>

const float dtProximityGrid::kMinCellSize = 0.01f;

namespace
{
// Ends a chain. The pool holds at most 65535 entries, so its highest index is 65534 and never
// equals this.
const unsigned short kEnd = 0xffff;

// floorf(v) clamped to a short, for v not NaN; within the clamp a truncation is exact, and
// stepping down below a negative fraction makes it the floor without the library call.
int ClampCell(float v)
{
    if (v < -32768.0f)
        return -32768;
    if (v >= 32768.0f)
        return 32767;
    const int i = (int)v;
    // For -2.5 the cast gives -2, which is above the value, so the result is -3; for 2.5 it is 2
    // as it stands.
    return (float)i > v ? i - 1 : i;
}
} // namespace

dtProximityGrid* dtAllocProximityGrid()
{
    void* mem = dtAlloc(sizeof(dtProximityGrid));
    return mem ? new (mem) dtProximityGrid : nullptr;
}

void dtFreeProximityGrid(dtProximityGrid* grid)
{
    if (!grid)
        return;
    grid->~dtProximityGrid();
    dtFree(grid);
}

dtProximityGrid::dtProximityGrid()
    : m_invCellWidth(1.0f), m_invCellDepth(1.0f), m_pool(nullptr), m_poolHead(0), m_poolSize(0), m_buckets(nullptr),
      m_bucketsSize(0)
{
    m_bounds[0] = m_bounds[1] = 65535;
    m_bounds[2] = m_bounds[3] = -65535;
}

dtProximityGrid::~dtProximityGrid()
{
    dtFree(m_buckets);
    dtFree(m_pool);
}

bool dtProximityGrid::init(int poolSize)
{
    if (poolSize <= 0)
        return false;
    const int size = dtMin(poolSize, 65535);
    int buckets = 1;
    // A power of two is needed by the mask in bucketOf: a pool of 1000 gets 1024 buckets.
    while (buckets < size)
        buckets <<= 1;
    dtFree(m_buckets);
    dtFree(m_pool);
    m_buckets = (unsigned short*)dtAlloc((int)sizeof(unsigned short) * buckets);
    m_pool = (Item*)dtAlloc((int)sizeof(Item) * size);
    if (!m_buckets || !m_pool)
    {
        dtFree(m_buckets);
        dtFree(m_pool);
        m_buckets = nullptr;
        m_pool = nullptr;
        m_bucketsSize = 0;
        m_poolSize = 0;
        return false;
    }
    m_bucketsSize = buckets;
    m_poolSize = size;
    m_invCellWidth = 1.0f;
    m_invCellDepth = 1.0f;
    // Must come after the sizes are set, since clear fills m_bucketsSize entries.
    clear();
    return true;
}

void dtProximityGrid::clear()
{
    // Filling each byte with 0xff makes every bucket kEnd. The pool needs no wipe, as entries are
    // reached only through buckets.
    if (m_buckets)
        memset(m_buckets, 0xff, sizeof(unsigned short) * m_bucketsSize);
    m_poolHead = 0;
    // An inverted range: the first item replaces it through min and max, and a query on an empty
    // grid is clipped to nothing.
    m_bounds[0] = m_bounds[1] = 65535;
    m_bounds[2] = m_bounds[3] = -65535;
}

// Empties the grid because stored cell numbers belong to the old size, so items must be added
// again afterwards.
void dtProximityGrid::resetCellSize(float width, float depth)
{
    clear();
    // NaN and tiny sizes fall back to the smallest cell.
    if (!(width >= kMinCellSize))
        width = kMinCellSize;
    if (!(depth >= kMinCellSize))
        depth = kMinCellSize;
    m_invCellWidth = 1.0f / width;
    m_invCellDepth = 1.0f / depth;
}

int dtProximityGrid::bucketOf(int x, int y) const
{
    // Unsigned arithmetic wraps without undefined behaviour, also for negative cells. Different
    // cells can share a bucket, which is why each chain walk compares x and y.
    const unsigned int h = ((unsigned int)x * 73856093u) ^ ((unsigned int)y * 19349663u);
    return (int)(h & (unsigned int)(m_bucketsSize - 1));
}

bool dtProximityGrid::cellRange(const float* bounds, int* range) const
{
    // NaN would pass both clamps in ClampCell and reach a cast that is undefined for it. Infinite
    // bounds are fine and clamp to the end cells.
    for (int i = 0; i < 4; ++i)
        if (isnan(bounds[i]))
            return false;
    range[0] = ClampCell(bounds[0] * m_invCellWidth);
    range[1] = ClampCell(bounds[1] * m_invCellDepth);
    range[2] = ClampCell(bounds[2] * m_invCellWidth);
    range[3] = ClampCell(bounds[3] * m_invCellDepth);
    return true;
}

void dtProximityGrid::addItem(unsigned short id, const float* bounds)
{
    int r[4];
    if (!m_pool || !cellRange(bounds, r))
        return;
    // Widened before any cell is stored. If the pool then runs out, queries merely visit some
    // empty cells.
    m_bounds[0] = dtMin(m_bounds[0], r[0]);
    m_bounds[1] = dtMin(m_bounds[1], r[1]);
    m_bounds[2] = dtMax(m_bounds[2], r[2]);
    m_bounds[3] = dtMax(m_bounds[3], r[3]);
    for (int y = r[1]; y <= r[3]; ++y)
        for (int x = r[0]; x <= r[2]; ++x)
        {
            if (m_poolHead >= m_poolSize)
                return;
            const int b = bucketOf(x, y);
            const unsigned short idx = (unsigned short)m_poolHead++;
            Item& item = m_pool[idx];
            item.x = (short)x;
            item.y = (short)y;
            item.id = id;
            // The old head has to be saved here before the bucket is overwritten, or the rest of
            // the chain would be lost.
            item.next = m_buckets[b];
            m_buckets[b] = idx;
        }
}

// Returns how many ids were written, at most maxIds. The test is by cell, so an id can be reported
// although its box doesn't touch the queried one.
int dtProximityGrid::queryItems(const float* bounds, unsigned short* ids, int maxIds) const
{
    int r[4];
    if (!m_pool || maxIds <= 0 || !cellRange(bounds, r))
        return 0;
    // Clipping to the occupied range keeps a huge box from walking cells that hold nothing.
    const int minx = dtMax(r[0], m_bounds[0]);
    const int miny = dtMax(r[1], m_bounds[1]);
    const int maxx = dtMin(r[2], m_bounds[2]);
    const int maxy = dtMin(r[3], m_bounds[3]);
    if (minx > maxx || miny > maxy)
        return 0;
    int n = 0;
    // One addItem call enters a cell once, so a single cell needs no duplicate check as long as
    // each id is added once between clears.
    if (minx == maxx && miny == maxy)
    {
        for (unsigned short i = m_buckets[bucketOf(minx, miny)]; i != kEnd && n < maxIds; i = m_pool[i].next)
            if (m_pool[i].x == minx && m_pool[i].y == miny)
                ids[n++] = m_pool[i].id;
        return n;
    }
    // A square spiral from the centre cell, so that a full output keeps the nearest cells.
    const int cx = (minx + maxx) / 2;
    const int cy = (miny + maxy) / 2;
    // Setting the low bit makes the side odd, so the spiral has a true centre: 4 cells from 0 to 3
    // give centre 1 and side 5, covering -1 to 3. Cells outside the box are skipped below.
    const long long w = (long long)(maxx - minx + 1) | 1;
    const long long h = (long long)(maxy - miny + 1) | 1;
    const long long side = dtMax(w, h);
    // Needs 64 bits: a full range of 65536 cells gives side 65537, whose square exceeds 32 bits.
    const long long steps = side * side;
    // Ids already taken, by their low 8 bits: an item spans several cells, and an id whose bit is
    // unset is new without a scan of the output.
    unsigned long long taken[4] = {0, 0, 0, 0};
    int ox = 0, oy = 0, sx = 0, sy = -1;
    for (long long s = 0; s < steps; ++s)
    {
        const int x = cx + ox, y = cy + oy;
        if (x >= minx && x <= maxx && y >= miny && y <= maxy)
        {
            for (unsigned short i = m_buckets[bucketOf(x, y)]; i != kEnd; i = m_pool[i].next)
            {
                const Item& item = m_pool[i];
                if (item.x != x || item.y != y)
                    continue;
                const unsigned long long bit = 1ull << (item.id & 63);
                unsigned long long& word = taken[(item.id >> 6) & 3];
                // A set bit only hints at a duplicate. Ids 5 and 261 share their low 8 bits, so
                // the output is scanned to tell them apart.
                if (word & bit)
                {
                    bool seen = false;
                    for (int k = 0; k < n && !seen; ++k)
                        seen = ids[k] == item.id;
                    if (seen)
                        continue;
                }
                word |= bit;
                ids[n++] = item.id;
                if (n >= maxIds)
                    return n;
            }
        }
        // Turns at the corners of each ring. From (0,0) the walk goes (1,0), (1,1), (0,1), (-1,1),
        // (-1,0), (-1,-1), (0,-1), (1,-1), then (2,-1) opens the next ring; the 1 - oy term delays
        // that last turn by one step.
        if (ox == oy || (ox < 0 && ox == -oy) || (ox > 0 && ox == 1 - oy))
        {
            const int t = sx;
            sx = -sy;
            sy = t;
        }
        ox += sx;
        oy += sy;
    }
    return n;
}

// Counts entries of this one cell, leaving out others that share its bucket.
int dtProximityGrid::getItemCountAt(int x, int y) const
{
    if (!m_pool)
        return 0;
    int n = 0;
    for (unsigned short i = m_buckets[bucketOf(x, y)]; i != kEnd; i = m_pool[i].next)
        if (m_pool[i].x == x && m_pool[i].y == y)
            ++n;
    return n;
}

// Gives four cell numbers, not world units; min exceeds max while the grid is empty.
void dtProximityGrid::getBounds(int* out) const
{
    memcpy(out, m_bounds, sizeof(m_bounds));
}

void dtProximityGrid::getCellSize(float* out) const
{
    out[0] = 1.0f / m_invCellWidth;
    out[1] = 1.0f / m_invCellDepth;
}
