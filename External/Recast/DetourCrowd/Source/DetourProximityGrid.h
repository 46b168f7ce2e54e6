#pragma once

// A hashed 2D grid (x and z) of item ids over boxes. The pool is sized once by init and silently
// stops taking cells when full; it never allocates while items are added or queried.
class dtProximityGrid
{
public:
    // Cells are never narrower than this: tiny agents would make a query walk billions of cells.
    static const float kMinCellSize;

    dtProximityGrid();
    ~dtProximityGrid();

    bool init(int poolSize);
    void clear();
    void resetCellSize(float width, float depth);
    // bounds: min x, min z, max x, max z.
    void addItem(unsigned short id, const float* bounds);
    int queryItems(const float* bounds, unsigned short* ids, int maxIds) const;
    int getItemCountAt(int x, int y) const;
    void getBounds(int* out) const;
    void getCellSize(float* out) const;
    int getPoolSize() const { return m_poolSize; }
    int getBucketCount() const { return m_bucketsSize; }

private:
    dtProximityGrid(const dtProximityGrid&);
    dtProximityGrid& operator=(const dtProximityGrid&);

    struct Item
    {
        unsigned short id;
        unsigned short next;
        short x, y;
    };

    // Cell range of a box, clamped to the 16-bit cells; false for a box with NaN coordinates.
    bool cellRange(const float* bounds, int* range) const;
    int bucketOf(int x, int y) const;

    float m_invCellWidth;
    float m_invCellDepth;
    Item* m_pool;
    int m_poolHead;
    int m_poolSize;
    unsigned short* m_buckets;
    int m_bucketsSize;
    int m_bounds[4];
};

dtProximityGrid* dtAllocProximityGrid();
void dtFreeProximityGrid(dtProximityGrid* grid);
