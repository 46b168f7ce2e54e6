// Path queries on a large tiled mesh: the navigation query's sliced search (node pool, open heap)
// beside a plain A* over the same polygon graph extracted once (std::priority_queue and an
// std::unordered_map of visited nodes), with the same costs, entry points and heuristic. Both sides
// snap their ends with findNearestPoly and string-pull the corridor with findStraightPath.
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/External/Recast/Detour/Source/NavMeshQuadTiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
const int kTiles = 100;
const int kQuads = 4;
const int kPairs = 1000;
// One cap serves the query's node pool, the plain search's node map and the path buffers, so both
// searches run out of nodes at the same size.
const int kMaxNodes = 4096;
// Just below one, so that rounding does not push the straight-line estimate above the real
// distance.
const float kHeuristicScale = 0.999f;

struct Pair
{
    float start[3];
    float end[3];
};

// The polygon graph as a plain program would hold it: vertices, area cost and, per link in the
// mesh's order, the neighbour and the portal.
struct GraphPoly
{
    float verts[DT_VERTS_PER_POLYGON * 3];
    int nverts;
    float cost;
    int firstEdge, edgeCount;
};
// The field to is an index into World::m_polys, not a polygon reference; left and right are the
// ends of the portal crossed to get there.
struct GraphEdge
{
    int to;
    float left[3], right[3];
};

// Construction order matters: the query needs the mesh with its tiles, the graph is read through
// both, and the pairs are snapped with the query. Members are public because the benchmarks and
// PlainAStar read them directly.
class World
{
public:
    World()
    {
        m_mesh = dtAllocNavMesh();
        const float tileSize = navtest::TileSize(kQuads);
        dtNavMeshParams params = {tileSize, 2, 0.5f, 0.4f, navtest::kCellSize};
        m_mesh->init(&params);
        // The fixed seed gives the same mesh on each run. The generator then goes on to MakePairs,
        // so an extra draw in the tile loop also changes the pairs.
        std::mt19937 rng(209);
        for (int y = 0; y < kTiles; ++y)
            for (int x = 0; x < kTiles; ++x)
            {
                navtest::QuadTile t;
                t.tx = x;
                t.ty = y;
                t.quadsPerSide = kQuads;
                const int a = (int)(rng() % 16);
                // Draws two different quads out of the 16 in a tile without a retry. With a = 5, a
                // draw of 4 stays 4, 5 becomes 6 and 14 becomes 15. The 16 and 15 must follow
                // kQuads * kQuads.
                int b = (int)(rng() % 15);
                if (b >= a)
                    b++;
                t.blocked = {a, b};
                int size = 0;
                unsigned char* data = navtest::BuildQuadTile(t, &size);
                // DT_TILE_FREE_DATA hands the buffer to the mesh, which frees it with the tile, so
                // it is not freed here.
                m_mesh->addTile(data, size, DT_TILE_FREE_DATA, 1, nullptr);
            }
        m_query = dtAllocNavMeshQuery(m_mesh, kMaxNodes);
        ExtractGraph();
        MakePairs(rng);
    }
    ~World()
    {
        // The query points into the mesh, so it goes first.
        dtFreeNavMeshQuery(m_query);
        dtFreeNavMesh(m_mesh);
    }

    dtNavMesh* m_mesh;
    dtNavMeshQuery* m_query;
    dtQueryFilter m_filter;
    std::vector<Pair> m_pairs;
    std::vector<GraphPoly> m_polys;
    std::vector<GraphEdge> m_edges;
    // Runs parallel to m_polys: entry i is the reference of polygon i, and m_index maps the
    // reference back to i.
    std::vector<dtPolyRef> m_refs;
    std::unordered_map<dtPolyRef, int> m_index;

private:
    // Works in two passes because a link may lead to a polygon in a later tile. All references get
    // their index first; otherwise m_index[l->ref] would insert a zero and the edge would lead to
    // polygon 0.
    void ExtractGraph()
    {
        for (int t = 0; t < m_mesh->getMaxTiles(); ++t)
        {
            const dtMeshTile* tile = m_mesh->getTile(t);
            // A tile slot without a header is empty.
            if (!tile->header)
                continue;
            for (int i = 0; i < tile->header->polyCount; ++i)
            {
                // A reference is the tile's base with the polygon's index in the low bits.
                const dtPolyRef ref = m_mesh->getPolyRefBase(tile) | (dtPolyRef)i;
                m_index[ref] = (int)m_refs.size();
                m_refs.push_back(ref);
            }
        }
        for (dtPolyRef ref : m_refs)
        {
            GraphPoly p;
            p.nverts = m_mesh->getPolyGeometry(ref, p.verts, nullptr, 0);
            // The area cost is copied here, while the query reads the filter at search time.
            // Changing m_filter after construction would make the two searches disagree.
            p.cost = m_filter.getAreaCost(m_mesh->getPolyArea(ref));
            // A polygon's edges lie together in m_edges. If the first polygon has three links, it
            // gets firstEdge 0 and edgeCount 3, and the next one starts at 3.
            p.firstEdge = (int)m_edges.size();
            for (const dtLink* l = m_mesh->getFirstLink(ref); l; l = m_mesh->getLink(l->next))
            {
                GraphEdge e;
                e.to = m_index[l->ref];
                m_query->getPortalPoints(ref, l->ref, e.left, e.right);
                m_edges.push_back(e);
            }
            p.edgeCount = (int)m_edges.size() - p.firstEdge;
            m_polys.push_back(p);
        }
    }

    // Draws pairs 5 to 40 tile sizes apart and rejects the unusable ones until kPairs remain. Each
    // kept pair has a polygon under both ends, which PlainAStar::Find relies on.
    void MakePairs(std::mt19937& rng)
    {
        const float tileSize = navtest::TileSize(kQuads);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // The same extents are used wherever the pairs are snapped later, so an end accepted here
        // finds its polygon again there.
        const float ext[3] = {0.1f, 1, 0.1f};
        while ((int)m_pairs.size() < kPairs)
        {
            const float angle = unit(rng) * 6.2831853f;
            const float dist = (5 + unit(rng) * 35) * tileSize;
            Pair p;
            dtVset(p.start, unit(rng) * kTiles * tileSize, 0, unit(rng) * kTiles * tileSize);
            dtVset(p.end, p.start[0] + cosf(angle) * dist, 0, p.start[2] + sinf(angle) * dist);
            // Only the end needs the test, since the start is drawn inside the grid.
            if (p.end[0] < 0 || p.end[2] < 0 || p.end[0] >= kTiles * tileSize || p.end[2] >= kTiles * tileSize)
                continue;
            dtPolyRef a = 0, b = 0;
            m_query->findNearestPoly(p.start, ext, &m_filter, &a, nullptr);
            m_query->findNearestPoly(p.end, ext, &m_filter, &b, nullptr);
            if (a && b)
                m_pairs.push_back(p);
        }
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

// The same search as the query's, written plainly.
class PlainAStar
{
public:
    explicit PlainAStar(const World& w) : m_world(w) {}

    // Writes the corridor from start to end into path and returns its length, at most maxPath. If
    // the end is not reached, the corridor leads to the polygon with the lowest heuristic seen.
    // Both references must be in m_index, as at() throws for others, and path needs room for at
    // least one entry.
    int Find(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos, dtPolyRef* path, int maxPath)
    {
        struct Node
        {
            float pos[3];
            float cost, total;
            int parent;
            unsigned char state; // 1 open, 2 closed
        };
        struct Entry
        {
            float total;
            int poly;
            // Reversed on purpose: std::priority_queue pops its largest element, and the search
            // needs the smallest total.
            bool operator<(const Entry& o) const { return total > o.total; }
        };
        std::unordered_map<int, Node> nodes;
        nodes.reserve(kMaxNodes);
        std::priority_queue<Entry> open;
        const int start = m_world.m_index.at(startRef);
        const int end = m_world.m_index.at(endRef);
        if (start == end)
        {
            path[0] = startRef;
            return 1;
        }
        float closest[3];
        m_world.m_query->closestPointOnPoly(startRef, endPos, closest);
        const float h0 = dtVdist(endPos, closest) * kHeuristicScale;
        Node& s = nodes[start];
        dtVcopy(s.pos, startPos);
        s.cost = 0;
        s.total = h0;
        s.parent = -1;
        s.state = 1;
        open.push({h0, start});
        int lastBest = start;
        float lastBestCost = h0;

        while (!open.empty())
        {
            const Entry top = open.top();
            open.pop();
            Node& best = nodes[top.poly];
            // The heap cannot change an entry's priority, so an improved node is pushed again and
            // its old entry stays behind. If a node is pushed at 12.5 and then at 11.0, the 11.0
            // entry closes it and the 12.5 entry is dropped here.
            if (best.state != 1 || best.total != top.total)
                continue; // a stale entry
            best.state = 2;
            if (top.poly == end)
            {
                lastBest = end;
                break;
            }
            const GraphPoly& bp = m_world.m_polys[top.poly];
            const int parent = best.parent;
            // Copied out, together with the cost, before the loop inserts into the node map.
            const float bestPos[3] = {best.pos[0], best.pos[1], best.pos[2]};
            const float bestCost = best.cost;
            for (int k = 0; k < bp.edgeCount; ++k)
            {
                const GraphEdge& e = m_world.m_edges[bp.firstEdge + k];
                if (e.to == parent)
                    continue;
                auto it = nodes.find(e.to);
                if (it == nodes.end())
                {
                    // At the cap no new polygon is admitted, but nodes already known can still be
                    // improved, so the search goes on with what it has.
                    if ((int)nodes.size() >= kMaxNodes)
                        continue;
                    it = nodes.emplace(e.to, Node{{0, 0, 0}, 0, 0, -1, 0}).first;
                }
                Node& n = it->second;
                // The entry point is set on first sight and kept, even when a cheaper parent turns
                // up later. It is the portal point nearest to the current position, held between
                // 5% and 95% of the portal: on one 2 units long, a nearest point at the left end
                // moves 0.1 inwards. Portals up to 0.01 long use their left end.
                if (n.state == 0)
                {
                    if (dtVdistSqr(e.left, e.right) > 0.0001f)
                    {
                        float t;
                        dtDistancePtSegSqr(bestPos, e.left, e.right, t);
                        dtVlerp(n.pos, e.left, e.right, dtClamp(t, 0.05f, 0.95f));
                    }
                    else
                        dtVcopy(n.pos, e.left);
                }
                float cost = bestCost + dtVdist(n.pos, bestPos) * bp.cost;
                float heuristic;
                // Entering the end polygon adds the last leg to endPos at that polygon's cost. The
                // total is then the full cost of the route, with nothing left to estimate.
                if (e.to == end)
                {
                    cost += dtVdist(endPos, n.pos) * m_world.m_polys[e.to].cost;
                    heuristic = 0;
                }
                else
                {
                    // Measured from the neighbour's closest point to the end, not from the entry
                    // point. The pointer returned is used at once, before another call can
                    // overwrite it.
                    heuristic = dtVdist(endPos, BoundaryPoint(e.to, endPos)) * kHeuristicScale;
                }
                // Remembers where to stop if the end is never reached. The strict comparison keeps
                // the first of equal candidates.
                if (heuristic < lastBestCost)
                {
                    lastBestCost = heuristic;
                    lastBest = e.to;
                }
                const float total = cost + heuristic;
                // Closed nodes take part too: a lower total reopens one and pushes it again. A new
                // node passes whatever its total, so it gets a parent before the walk back can
                // need one.
                if (n.state != 0 && total >= n.total)
                    continue;
                n.parent = top.poly;
                n.cost = cost;
                n.total = total;
                n.state = 1;
                open.push({total, e.to});
            }
        }
        // Walk back from the best node and reverse.
        int count = 0;
        // The length is counted first so that the second walk can fill path from the back. When
        // the corridor is too long, its beginning is kept: with 10 polygons and room for 4, i runs
        // from 9 down to 0 and only 3 to 0 are written. The start's parent of -1 ends both walks.
        for (int p = lastBest; p != -1; p = nodes[p].parent)
            count++;
        const int n = count < maxPath ? count : maxPath;
        int i = count;
        for (int p = lastBest; p != -1; p = nodes[p].parent)
        {
            --i;
            if (i < n)
                path[i] = m_world.m_refs[p];
        }
        return n;
    }

private:
    // Returns pos itself when it lies inside the polygon, otherwise the nearest point on the
    // closest edge. That point lives in m_point and lasts only until the next call.
    const float* BoundaryPoint(int poly, const float* pos)
    {
        const GraphPoly& p = m_world.m_polys[poly];
        float ed[DT_VERTS_PER_POLYGON], et[DT_VERTS_PER_POLYGON];
        if (dtDistancePtPolyEdgesSqr(pos, p.verts, p.nverts, ed, et))
            return pos;
        int imin = 0;
        for (int i = 1; i < p.nverts; ++i)
            if (ed[i] < ed[imin])
                imin = i;
        // Edge i runs from vertex i to the next, and the modulo closes the ring: edge 3 of a quad
        // joins vertices 3 and 0.
        dtVlerp(m_point, &p.verts[imin * 3], &p.verts[((imin + 1) % p.nverts) * 3], et[imin]);
        return m_point;
    }

    const World& m_world;
    float m_point[3];
};

// Runs the sliced search to its end in one go. The iteration budget of about a million is far
// above the node pool, and the loop carries on should one slice not be enough.
int OrvexSearch(World& w, dtPolyRef a, dtPolyRef b, const Pair& p, dtPolyRef* path, int maxPath)
{
    w.m_query->initSlicedFindPath(a, b, p.start, p.end, &w.m_filter);
    while (dtStatusInProgress(w.m_query->updateSlicedFindPath(1 << 20, nullptr)))
    {
    }
    int count = 0;
    w.m_query->finalizeSlicedFindPath(&count);
    w.m_query->getPath(path, &count, maxPath);
    return count;
}

// Snapping and string pulling are inside the timed loop for both sides, so the search passed in is
// the only part that differs.
template <class Search>
void RunPairs(benchmark::State& state, World& w, Search search)
{
    const float ext[3] = {0.1f, 1, 0.1f};
    std::vector<dtPolyRef> path(kMaxNodes);
    float straight[3 * 256];
    unsigned char flags[256];
    int corners = 0;
    for (auto _ : state)
    {
        // Reset on each pass, so the counter reports the corners of one pass however many
        // iterations run.
        corners = 0;
        for (const Pair& p : w.m_pairs)
        {
            dtPolyRef a = 0, b = 0;
            w.m_query->findNearestPoly(p.start, ext, &w.m_filter, &a, nullptr);
            w.m_query->findNearestPoly(p.end, ext, &w.m_filter, &b, nullptr);
            const int n = search(a, b, p, path.data(), (int)path.size());
            int count = 0;
            w.m_query->findStraightPath(p.start, p.end, path.data(), n, straight, flags, nullptr, &count, 256);
            corners += count;
        }
        benchmark::DoNotOptimize(corners);
    }
    state.counters["corners_per_pair"] = (double)corners / kPairs;
}

// Sums the segments between the straight path's points; with fewer than two points the length is
// 0.
float StraightLength(World& w, const Pair& p, const dtPolyRef* path, int n)
{
    float pts[3 * 256];
    int count = 0;
    w.m_query->findStraightPath(p.start, p.end, path, n, pts, nullptr, nullptr, &count, 256);
    float len = 0;
    for (int i = 1; i < count; ++i)
        len += dtVdist(&pts[(i - 1) * 3], &pts[i * 3]);
    return len;
}

// Once, before either side is timed: both searches give the same corridors. Where two nodes tie on
// their totals the two open lists may pop them in another order, and the entry points set on first
// sight then differ a little from there on; such a pair must still agree on the corridor's length,
// its ends and its straight path's length within a thousandth.
bool SameCorridors(World& w)
{
    // The lambda runs on the first call only, from whichever benchmark comes first, and later
    // calls return the stored result.
    static const bool same = [&w]() {
        PlainAStar plain(w);
        const float ext[3] = {0.1f, 1, 0.1f};
        std::vector<dtPolyRef> ours(kMaxNodes), theirs(kMaxNodes);
        int ties = 0, differ = 0;
        for (const Pair& p : w.m_pairs)
        {
            dtPolyRef a = 0, b = 0;
            w.m_query->findNearestPoly(p.start, ext, &w.m_filter, &a, nullptr);
            w.m_query->findNearestPoly(p.end, ext, &w.m_filter, &b, nullptr);
            const int n = OrvexSearch(w, a, b, p, ours.data(), kMaxNodes);
            const int m = plain.Find(a, b, p.start, p.end, theirs.data(), kMaxNodes);
            if (n == m && std::equal(ours.begin(), ours.begin() + n, theirs.begin()))
                continue;
            const float la = StraightLength(w, p, ours.data(), n), lb = StraightLength(w, p, theirs.data(), m);
            // The tolerance is relative: a path of 50 units may differ by 0.05.
            if (n == m && ours[n - 1] == theirs[m - 1] && fabsf(la - lb) <= 1e-3f * la)
                ties++;
            else
                differ++;
        }
        fprintf(stderr, "NavMeshPathQuery: %d corridors, %d equal ties settled apart, %d differ\n", kPairs, ties,
                differ);
        return differ == 0;
    }();
    return same;
}

void BM_NavMeshPathQueryOrvex(benchmark::State& state)
{
    World& w = GetWorld();
    if (!SameCorridors(w))
    {
        state.SkipWithError("the searches disagree");
        return;
    }
    RunPairs(state, w, [&w](dtPolyRef a, dtPolyRef b, const Pair& p, dtPolyRef* path, int maxPath) {
        return OrvexSearch(w, a, b, p, path, maxPath);
    });
}

void BM_NavMeshPathQueryPlainAStar(benchmark::State& state)
{
    World& w = GetWorld();
    if (!SameCorridors(w))
    {
        state.SkipWithError("the searches disagree");
        return;
    }
    // The object is reused, but Find builds its node map and heap anew for each pair, so their
    // allocations are part of the time. The query's node pool is allocated once, with the world.
    PlainAStar plain(w);
    RunPairs(state, w, [&plain](dtPolyRef a, dtPolyRef b, const Pair& p, dtPolyRef* path, int maxPath) {
        return plain.Find(a, b, p.start, p.end, path, maxPath);
    });
}
} // namespace

// One iteration covers all 1,000 pairs, so a millisecond here is a microsecond per path.
BENCHMARK(BM_NavMeshPathQueryOrvex)->Name("NavMeshPathQuery/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavMeshPathQueryPlainAStar)->Name("NavMeshPathQuery/PlainAStar")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The plain side's containers allocate through the global operator new, which the memory
    // manager serves.
    MemoryManager::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
