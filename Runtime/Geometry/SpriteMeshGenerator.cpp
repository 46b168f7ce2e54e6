/*
 * Turns the alpha channel of an image into polygon outlines, thins them to a wanted level of
 * detail and triangulates the result. MakeShape drives the work: it builds two equal corner masks,
 * contour takes one boundary after another out of the working mask, and each path is straightened,
 * pushed and boxed. Simplification follows once the paths are collected, because an automatic
 * amount depends on their totals; it removes one corner at a time, cheapest first. Decompose and
 * FindBounds read the stored paths, so MakeShape has to run before them.
 */
#include "Runtime/Geometry/SpriteMeshGenerator.h"

#include "External/Tess/tesselator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace SpriteOutline
{
// The eight neighbours in circular order; tracing turns through them from the step it came by.
const int kStep[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

// Automatic detail: the amount drops with the covered area per removable vertex.
const UInt32 kAutomaticDetailBits = 0xB9D55555u;

float AutomaticDetailFactor()
{
    float factor;
    std::memcpy(&factor, &kAutomaticDetailBits, sizeof(factor));
    return factor;
}

int StepIndex(int dx, int dy)
{
    for (int i = 0; i < 8; ++i)
        if (kStep[i][0] == dx && kStep[i][1] == dy)
            return i;
    return -1;
}

float Cross(const Vector2f& u, const Vector2f& v)
{
    return u.x * v.y - u.y * v.x;
}

bool SamePoint(const Vector2f& a, const Vector2f& b)
{
    return a.x == b.x && a.y == b.y;
}

// Distance in units in the last place, with negative floats ordered below positive ones.
int64_t UlpDistance(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    // As integers, the bit patterns of negative floats run backwards; the subtraction turns them
    // round, and -0.0 and 0.0 both become 0. Sixty-four bits keep the difference from overflowing.
    const int64_t la = ia < 0 ? (int64_t)INT32_MIN - ia : ia;
    const int64_t lb = ib < 0 ? (int64_t)INT32_MIN - ib : ib;
    return la > lb ? la - lb : lb - la;
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float lengthSq = ab.x * ab.x + ab.y * ab.y;
    float t = lengthSq > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSq : 0.0f;
    t = std::min(1.0f, std::max(0.0f, t));
    const Vector2f d = a + ab * t - p;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

Vector2f UnitPerpendicular(const Vector2f& e)
{
    const float length = std::sqrt(e.x * e.x + e.y * e.y);
    if (length <= 1e-5f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(-e.y / length, e.x / length);
}
} // namespace SpriteOutline

using namespace SpriteOutline;

// Masks ---------------------------------------------------------------------------------------------

SpriteMeshGenerator::mask::mask()
    : bits(kMemDefault)
{
}

void SpriteMeshGenerator::mask::build(const ColorRGBA32* pixels, int pixelWidth, int pixelHeight,
                                      UInt8 alphaTolerance, UInt32 extrude)
{
    const int w = pixelWidth, h = pixelHeight;
    std::vector<UInt8> opaque((size_t)w * (size_t)h);
    for (size_t i = 0; i < opaque.size(); ++i)
        opaque[i] = pixels[i].a > alphaTolerance ? 1 : 0;

    // City-block distance to the nearest opaque pixel in two passes, then everything near enough.
    if (extrude != 0 && w > 0 && h > 0)
    {
        std::vector<int> distance(opaque.size());
        // w + h exceeds any distance inside the image, which is at most w + h - 2, so it stands
        // for no opaque pixel found yet.
        for (size_t i = 0; i < opaque.size(); ++i)
            distance[i] = opaque[i] ? 0 : w + h;
        // This pass carries distances from lower x and y, the next one from higher. A row of five
        // with pixel 2 opaque ends as 2, 1, 0, 1, 2, so extrude 1 keeps pixels 1 to 3.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                int& d = distance[(size_t)(x + y * w)];
                if (y > 0)
                    d = std::min(d, distance[(size_t)(x + (y - 1) * w)] + 1);
                if (x > 0)
                    d = std::min(d, distance[(size_t)(x - 1 + y * w)] + 1);
            }
        for (int y = h - 1; y >= 0; --y)
            for (int x = w - 1; x >= 0; --x)
            {
                int& d = distance[(size_t)(x + y * w)];
                if (y < h - 1)
                    d = std::min(d, distance[(size_t)(x + (y + 1) * w)] + 1);
                if (x < w - 1)
                    d = std::min(d, distance[(size_t)(x + 1 + y * w)] + 1);
            }
        for (size_t i = 0; i < opaque.size(); ++i)
            opaque[i] = (UInt32)distance[i] <= extrude ? 1 : 0;
    }

    // The mask stores pixel corners, not pixels, hence one more each way: a single opaque pixel
    // sets a 2 x 2 block of bits, and its outline encloses an area of 1.
    width = w + 1;
    height = h + 1;
    bits.resize(0);
    bits.resize((size_t)width * (size_t)height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (opaque[(size_t)(x + y * w)])
            {
                set(x, y, true);
                set(x + 1, y, true);
                set(x, y + 1, true);
                set(x + 1, y + 1, true);
            }
}

// Tracing -------------------------------------------------------------------------------------------

bool SpriteMeshGenerator::trace(const Vector2f& current, const Vector2f& previous, Vector2f& next) const
{
    const int cx = (int)current.x, cy = (int)current.y;
    const int from = StepIndex((int)previous.x - cx, (int)previous.y - cy);
    // The search begins just past the corner the trace came from and reaches that corner last, so
    // a dead end is walked back instead of ending the trace. Coming from the left (from is 0), the
    // first try is step 1, diagonally back and down in y.
    for (int k = 1; k <= 8; ++k)
    {
        const int* step = kStep[(from + k) % 8];
        if (m_working.test(cx + step[0], cy + step[1]))
        {
            next = Vector2f((float)(cx + step[0]), (float)(cy + step[1]));
            return true;
        }
    }
    return false;
}

bool SpriteMeshGenerator::contour(std::vector<vertex>& vertices, int& sign, float& area)
{
    const int w = m_working.width, h = m_working.height;
    // Tracing never sets a bit before its start (nothing lies below its row or left of it there),
    // so each scan resumes where the last one started.
    for (size_t& bit = m_scan; bit < (size_t)w * (size_t)h; ++bit)
    {
        if (!m_working.bits.test(bit))
            continue;
        const Vector2f start((float)(bit % (size_t)w), (float)(bit / (size_t)w));
        // A bit that was set in the built mask begins an outline; one that is set only because
        // invmask inverted the inside of an outline belongs to a hole.
        sign = m_reference.test((int)start.x, (int)start.y) ? '+' : '-';
        area = 0.0f;
        vertices.clear();

        Vector2f current = start, previous(start.x - 1.0f, start.y), next;
        // A boundary visits each corner at most a few times; the bound only guards the loop.
        const size_t maxSteps = (size_t)w * (size_t)h * 4 + 8;
        while (vertices.size() < maxSteps)
        {
            vertex v;
            v.p = current;
            vertices.push_back(v);
            if (!trace(current, previous, next))
                break;
            area += (current.x * next.y - current.y * next.x) * 0.5f;
            if (SamePoint(next, start))
                break;
            previous = current;
            current = next;
        }

        // Done even for contours too small to keep, since otherwise the scan would meet their
        // remaining bits again. A lone pixel has area 1 and is dropped, a 2 x 2 block has area 4
        // and is kept.
        invmask(vertices);
        if (std::fabs(area) < 4.0f)
        {
            area = 0.0f;
            continue;
        }
        // Outlines leave with positive signed area and holes with negative. The normals in dec and
        // the nonzero winding rule in Decompose rely on this.
        if ((sign == '+' && area < 0.0f) || (sign == '-' && area > 0.0f))
            std::reverse(vertices.begin(), vertices.end());
        area = std::fabs(area);
        return true;
    }
    return false;
}

void SpriteMeshGenerator::invmask(const std::vector<vertex>& v)
{
    const int n = (int)v.size();
    if (n == 0)
        return;
    // The inside is inverted row by row. Each crossing toggles the cells between this fixed column
    // and its own, so the parts outside cancel: with xref 2 and crossings at 4 and 7, columns 2
    // and 3 are toggled twice and 4 to 6 once.
    const int xref = (int)v[0].p.x;
    int yprev = (int)v[(size_t)n - 1].p.y;
    auto toggleRow = [&](int y, int x)
    {
        for (int column = std::min(xref, x); column < std::max(xref, x); ++column)
            m_working.toggle(column, y);
    };
    // Neighbouring corners in one row count as one crossing: entered from a smaller y the run uses
    // its largest x, from a greater y its smallest.
    for (int i = 0; i < n;)
    {
        const int y = (int)v[(size_t)i].p.y;
        int k = i, j = i + 1;
        for (; j < n && (int)v[(size_t)j].p.y == y; ++j)
        {
            const int xj = (int)v[(size_t)j].p.x, xi = (int)v[(size_t)i].p.x;
            if ((yprev < y && xj > xi) || (yprev > y && xj < xi))
                i = j;
            k = j;
        }
        const int x = (int)v[(size_t)i].p.x;
        toggleRow(y, x);
        // A run that returns to the row it came from changes nothing.
        if (j < n && (int)v[(size_t)j].p.y == yprev && yprev != y)
            toggleRow(y, x);
        yprev = y;
        i = k + 1;
    }
    for (const vertex& corner : v)
        m_working.set((int)corner.p.x, (int)corner.p.y, false);
}

float SpriteMeshGenerator::evaluateLOD(float area, int count) const
{
    if (count <= 0)
        return 0.0f;
    return std::min(1.0f, std::max(0.0f, 1.0f + area * AutomaticDetailFactor() / (float)count));
}

void SpriteMeshGenerator::MakeShape(const ColorRGBA32* pixels, int width, int height, float amount,
                                    UInt8 alphaTolerance, bool holeDetection, UInt32 extrude, float push)
{
    m_paths.clear();
    m_scan = 0;
    // Both masks start equal. contour consumes m_working, while m_reference stays as built to tell
    // outlines from holes.
    m_reference.build(pixels, width, height, alphaTolerance, extrude);
    m_working.build(pixels, width, height, alphaTolerance, extrude);

    float total = 0.0f;
    std::vector<vertex> vertices;
    int sign = '+';
    float area = 0.0f;
    while (contour(vertices, sign, area))
    {
        // With an automatic amount a hole must cover a quarter of the image to be kept: in 64 x 64
        // pixels, one of area 1023 is skipped and one of 1024 stays.
        if (sign == '-' && (!holeDetection || (amount < 0.0f && area < (float)width * (float)height * 0.25f)))
            continue;
        path shape;
        shape.m_path = vertices;
        shape.m_w = width;
        shape.m_h = height;
        shape.m_sign = sign;
        shape.m_area = area;
        total += sign == '+' ? area : -area;
        // The box is taken after the push, so it includes the moved corners, and m_saved keeps the
        // full-detail path from which simplify starts.
        shape.opt(push);
        shape.bbox();
        shape.m_saved = shape.m_path;
        m_paths.push_back(shape);
    }

    if (amount < 0.0f)
    {
        int count = 0;
        for (const path& shape : m_paths)
            count += shape.m_sign == '-' ? 2 : shape.size() - 2;
        amount = evaluateLOD(total, count);
    }
    for (path& shape : m_paths)
    {
        shape.simplify(amount);
        for (vertex& v : shape.m_path)
            v.p = Vector2f(std::floor(v.p.x + 0.5f), std::floor(v.p.y + 0.5f));
    }
}

// Straightening -------------------------------------------------------------------------------------

void SpriteMeshGenerator::path::fit(int a, int b, std::vector<int>& kept) const
{
    const int n = size();
    // Only the end of a stretch is stored; its start is the end of the stretch before it, so going
    // round the loop stores each kept corner once.
    if (b == a || wrap(a + 1) == b)
    {
        kept.push_back(b);
        return;
    }
    const Vector2f& pa = m_path[(size_t)a].p;
    const Vector2f& pb = m_path[(size_t)b].p;
    float best = -1.0f;
    int farthest = a;
    for (int k = a;; k = (k + 1) % n)
    {
        const Vector2f& pk = m_path[(size_t)k].p;
        const float value = std::fabs((pk.x - pa.x) * (pa.y - pb.y) + (pk.y - pa.y) * (pb.x - pa.x));
        if (value > best)
        {
            best = value;
            farthest = k;
        }
        if (k == b)
            break;
    }
    // best divided by the chord's longer extent is the offset along the other axis, so up to half
    // a pixel passes. For the chord (0,0) to (10,2) the limit is 5: corner (5,2) yields 10, a
    // whole pixel off, and forces a split. Both ends yield 0, so farthest then lies strictly
    // between them and the recursion ends.
    if (best <= std::max(std::fabs(pb.x - pa.x), std::fabs(pb.y - pa.y)) * 0.5f)
    {
        kept.push_back(b);
        return;
    }
    fit(a, farthest, kept);
    fit(farthest, b, kept);
}

void SpriteMeshGenerator::path::opt(float push)
{
    const int n = size();
    if (n < 3)
        return;
    // Break where a run of nearly one direction ends.
    std::vector<int> breaks(1, 0);
    unsigned seen = 0;
    int run = -1;
    for (int i = 0; i < n; ++i)
    {
        const Vector2f d = at(i + 1).p - at(i).p;
        const int direction = StepIndex((int)d.x, (int)d.y);
        seen |= 1u << (direction & 7);
        int seenCount = 0;
        for (unsigned bits = seen; bits != 0; bits &= bits - 1)
            ++seenCount;
        // A run accepts its first direction and the two beside it, but no third distinct one.
        // Steps 4, 5, 4, 6 break at the 6, and the step after that opens the next run.
        if (run < 0)
            run = direction;
        else if ((direction == run || direction == (run + 1) % 8 || direction == (run + 7) % 8) &&
                 seenCount < 3)
            continue;
        else
        {
            breaks.push_back(i);
            seen = 0;
            run = -1;
        }
    }
    std::vector<int> kept;
    for (size_t b = 0; b < breaks.size(); ++b)
        fit(breaks[b], breaks[(b + 1) % breaks.size()], kept);

    std::vector<vertex> straightened;
    straightened.reserve(kept.size());
    for (int index : kept)
        straightened.push_back(m_path[(size_t)index]);
    m_path.swap(straightened);

    // The normals are all computed first: dec reads neighbouring positions, which the push below
    // changes.
    for (int i = 0; i < size(); ++i)
        dec(i);
    for (vertex& v : m_path)
        v.p = v.p + v.n * push;
}

void SpriteMeshGenerator::path::dec(int i)
{
    // Adds the normals of the two edges that meet here and scales the sum to unit length. At a
    // square's corner, (0,-1) and (1,0) give about (0.71,-0.71). With the windings set by contour,
    // the result points away from the opaque side for outlines and holes alike. Edges that fold
    // back on each other cancel out and give zero, so the push leaves that corner in place.
    const Vector2f q1 = UnitPerpendicular(at(i - 1).p - at(i).p);
    const Vector2f q2 = UnitPerpendicular(at(i).p - at(i + 1).p);
    const Vector2f sum = q1 + q2;
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y);
    at(i).n = length <= 1e-5f ? Vector2f(0.0f, 0.0f) : sum / length;
}

void SpriteMeshGenerator::path::bbox()
{
    if (m_path.empty())
        return;
    m_min_x = m_max_x = m_path[0].p.x;
    m_min_y = m_max_y = m_path[0].p.y;
    for (const vertex& v : m_path)
    {
        m_min_x = std::min(m_min_x, v.p.x);
        m_max_x = std::max(m_max_x, v.p.x);
        m_min_y = std::min(m_min_y, v.p.y);
        m_max_y = std::max(m_max_y, v.p.y);
    }
    const float w = (float)m_w, h = (float)m_h;
    m_min_x = std::min(w, std::max(0.0f, m_min_x));
    m_max_x = std::min(w, std::max(0.0f, m_max_x));
    m_min_y = std::min(h, std::max(0.0f, m_min_y));
    m_max_y = std::min(h, std::max(0.0f, m_max_y));
}

// Simplification ------------------------------------------------------------------------------------

void SpriteMeshGenerator::path::inf(int i)
{
    const Vector2f& prev = at(i - 1).p;
    const Vector2f& next = at(i + 1).p;
    // With contour's windings, z is negative where the opaque side bulges out and positive where
    // it is dented in, for holes too: (0,0), (1,0), (1,1) gives -1.
    const float z = Cross(next - prev, at(i).p - prev);
    if (z > 0.0f)
        at(i).s = 1;
    else if (z < 0.0f)
        at(i).s = -1;
    else
    {
        // On a straight line the direction from prev to next decides, so s still gets a value:
        // rising y, or equal y and falling x, gives 1.
        const float dy = prev.y - next.y;
        at(i).s = (dy != 0.0f ? dy < 0.0f : next.x - prev.x < 0.0f) ? 1 : -1;
    }
}

void SpriteMeshGenerator::path::cve_cost(int i)
{
    if (size() < 3)
        return;
    vertex& v = at(i);
    // Twice the area of the triangle that fills the dent once this corner is gone. A negative
    // value marks the corner as not removable.
    const float cost = Cross(at(i + 1).p - at(i - 1).p, v.p - at(i - 1).p);
    v.dist = 0.0f;
    v.cost = cost < 0.0f ? -1.0f : cost;
}

void SpriteMeshGenerator::path::cvx_cost(int i)
{
    if (size() < 5)
        return;
    vertex& v = at(i);
    // From here on, an early return leaves -1, which min_cost skips. Dropping a bulging corner
    // alone would cut into the shape, so both neighbours have to move out along their normals;
    // normals that are almost parallel, or at a right angle or more, are refused.
    v.cost = -1.0f;
    v.dist = 0.0f;
    const Vector2f& m1 = at(i - 1).n;
    const Vector2f& m2 = at(i + 1).n;
    const float dot = m1.x * m2.x + m1.y * m2.y;
    if (dot < 0.0f || UlpDistance(dot, 0.0f) <= 10 || UlpDistance(dot, 1.0f) <= 10)
        return;

    const Vector2f& a = at(i - 1).p;
    const Vector2f& b = at(i + 1).p;
    const Vector2f& p = v.p;
    // The push t that keeps this vertex on the line between the pushed neighbours: a t^2 - b t + c = 0.
    const float qa = m1.y * m2.x - m2.y * m1.x;
    const float qb =
        m1.y * (a.x - b.x) - (a.y - b.y) * m1.x + (m2.x - m1.x) * (p.y - a.y) - (m2.y - m1.y) * (p.x - a.x);
    const float qc = (a.x - b.x) * (p.y - a.y) - (a.y - b.y) * (p.x - a.x);
    float t;
    if (std::fabs(qa) >= 1e-5f)
    {
        const float discriminant = qb * qb - 4.0f * qa * qc;
        if (discriminant < 0.0f)
            return;
        const float root = std::sqrt(discriminant);
        const float r1 = (qb - root) * (0.5f / qa);
        const float r2 = (qb + root) * (0.5f / qa);
        // Of two positive roots the smaller moves the neighbours least. Otherwise the larger is
        // taken, and a negative one is refused below.
        t = r1 > 0.0f && r2 > 0.0f ? std::min(r1, r2) : std::max(r1, r2);
    }
    else
    {
        if (std::fabs(qb) <= 1e-5f)
            return;
        t = std::max(qc / qb, -1.0f);
    }
    if (t < 0.0f)
        return;

    const Vector2f P = a + m1 * t;
    const Vector2f Q = b + m2 * t;
    const Vector2f& a2 = at(i - 2).p;
    const Vector2f& b2 = at(i + 2).p;
    v.dist = t;
    // Twice the summed signed area of the four triangles between the old outline a2, a, p, b, b2
    // and the new one a2, P, Q, b2.
    v.cost = Cross(P - a2, a - a2) + Cross(p - P, a - P) + Cross(Q - p, b - p) + Cross(b2 - Q, b - Q);
}

int SpriteMeshGenerator::path::min_cost() const
{
    int best = -1;
    float bestCost = 0.0f;
    for (int i = 0; i < size(); ++i)
    {
        const vertex& v = m_path[(size_t)i];
        if (v.cost < 0.0f)
            continue;
        // select adds the cost of a removed corner to c of its neighbours, so repeated removals in
        // one place grow dearer. On a tie the lowest index wins.
        const float cost = v.cost + v.c;
        if (best < 0 || cost < bestCost)
        {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

bool SpriteMeshGenerator::path::self_intersect(const Vector2f& a, const Vector2f& b) const
{
    const int n = size();
    for (int k = 1; k <= n; ++k)
    {
        const Vector2f& p = m_path[(size_t)(k - 1)].p;
        const Vector2f& q = m_path[(size_t)(k % n)].p;
        if (SamePoint(p, a) || SamePoint(q, b) || SamePoint(p, b) || SamePoint(q, a))
            continue;
        const Vector2f e = b - a, f = q - p;
        const float den = f.y * e.x - f.x * e.y;
        const float sNum = (a.y - p.y) * f.x - (a.x - p.x) * f.y;
        const float rNum = e.x * (a.y - p.y) - (a.x - p.x) * e.y;
        if (std::fabs(sNum) < 1e-5f && std::fabs(rNum) < 1e-5f && std::fabs(den) < 1e-5f)
            continue;
        if (std::fabs(den) < 1e-5f)
            continue;
        const float s = sNum / den, r = rNum / den;
        if (s < 0.0f || s > 1.0f)
            continue;
        if (r >= 0.0f && r <= 1.0f)
            return true;
    }
    return false;
}

bool SpriteMeshGenerator::path::select()
{
    const int n = size();
    if (n < 5)
        return false;
    // A candidate whose new edges would cross the outline gets cost -1 and drops out until it is
    // costed again, so at most n attempts fail before min_cost returns -1.
    for (int attempt = 0; attempt <= n; ++attempt)
    {
        const int i = min_cost();
        if (i < 0)
            return false;
        vertex& candidate = m_path[(size_t)i];
        if (candidate.s == -1)
        {
            const Vector2f P = at(i - 1).p + at(i - 1).n * candidate.dist;
            const Vector2f Q = at(i + 1).p + at(i + 1).n * candidate.dist;
            // The three new edges are tested before anything moves, so a refusal leaves the
            // outline as it was.
            if (self_intersect(at(i - 2).p, P) || self_intersect(P, Q) || self_intersect(Q, at(i + 2).p))
            {
                candidate.cost = -1.0f;
                continue;
            }
            at(i - 1).p = P;
            at(i + 1).p = Q;
            at(i - 1).c += candidate.cost;
            at(i + 1).c += candidate.cost;
            // Both neighbours have moved, which also changes the costs of the corners beyond them.
            // The other branch moves nothing and lists just the two neighbours.
            m_recost.push_back(wrap(i - 2));
            m_recost.push_back(wrap(i - 1));
            m_recost.push_back(wrap(i + 1));
            m_recost.push_back(wrap(i + 2));
        }
        else
        {
            if (self_intersect(at(i - 1).p, at(i + 1).p))
            {
                candidate.cost = -1.0f;
                continue;
            }
            at(i - 1).c += candidate.cost;
            at(i + 1).c += candidate.cost;
            m_recost.push_back(wrap(i - 1));
            m_recost.push_back(wrap(i + 1));
        }
        m_path.erase(m_path.begin() + i);
        // The list was built with indices from before the erase. With 8 corners and i = 0 it holds
        // 6, 7, 1, 2 and becomes 5, 6, 0, 1.
        for (int& index : m_recost)
            if (index > i)
                --index;
        return true;
    }
    return false;
}

void SpriteMeshGenerator::path::simplify(float amount)
{
    m_path = m_saved;
    m_recost.clear();
    amount = std::min(1.0f, std::max(0.0f, amount));
    const int n = size();
    if (n >= 5)
    {
        // 20 corners with amount 0.5 give a target of 10; amount 0.9 gives the floor of 5.
        const int target = std::max(5, (int)((1.0f - amount) * (float)n));
        for (int i = 0; i < n; ++i)
            m_recost.push_back(i);
        bool removed;
        int count;
        do
        {
            for (int index : m_recost)
            {
                // The order matters: inf sets the s that picks the cost function, and dec
                // refreshes the normals that cvx_cost reads from neighbouring corners.
                dec(index);
                inf(index);
                if (at(index).s == -1)
                    cvx_cost(index);
                else
                    cve_cost(index);
            }
            m_recost.clear();
            count = size();
            removed = select();
        } while (removed && count > target);
        m_recost.clear();
    }
    // Removing a bulging corner pushes its neighbours outward, possibly past the box that bbox
    // stored, so outlines are cut back to it.
    if (m_sign == '+')
        clip();
}

// Clipping ------------------------------------------------------------------------------------------

void SpriteMeshGenerator::path::clip()
{
    clip_edge(0, m_min_x);
    clip_edge(1, m_max_x);
    clip_edge(2, m_min_y);
    clip_edge(3, m_max_y);
}

// Sides: 0 x >= value, 1 x <= value, 2 y >= value, 3 y <= value.
void SpriteMeshGenerator::path::clip_edge(int side, float value)
{
    const int n = size();
    if (n == 0)
        return;
    auto inside = [side, value](const Vector2f& p)
    {
        switch (side)
        {
        case 0:
            return p.x >= value;
        case 1:
            return p.x <= value;
        case 2:
            return p.y >= value;
        default:
            return p.y <= value;
        }
    };
    auto intersect = [side, value](const Vector2f& a, const Vector2f& b)
    {
        // Called only for an edge whose ends lie on different sides, so the slope is finite for
        // sides 0 and 1 and nonzero for 2 and 3. A vertical edge has no finite slope and keeps its
        // x. (0,0) to (4,2) cut at x = 2 gives (2,1).
        const double slope = ((double)b.y - a.y) / ((double)b.x - a.x);
        const double intercept = (double)a.y - slope * a.x;
        vertex v;
        if (side < 2)
            v.p = Vector2f(value, (float)(slope * value + intercept));
        else
            v.p = Vector2f(std::isfinite(slope) ? (float)((value - intercept) / slope) : b.x, value);
        return v;
    };
    std::vector<vertex> clipped;
    clipped.reserve((size_t)n + 4);
    for (int i = 1; i <= n; ++i)
    {
        const vertex& previous = m_path[(size_t)(i - 1)];
        const vertex& current = m_path[(size_t)(i % n)];
        const bool previousInside = inside(previous.p), currentInside = inside(current.p);
        if (currentInside)
        {
            if (!previousInside)
                clipped.push_back(intersect(previous.p, current.p));
            clipped.push_back(current);
        }
        else if (previousInside)
            clipped.push_back(intersect(previous.p, current.p));
    }
    m_path.swap(clipped);
}

// Outputs -------------------------------------------------------------------------------------------

void ProcessVertices(std::vector<SpriteMeshGenerator::vertex>& v)
{
    const float kTolerance = 1e-4f;
    // k stays put after a removal so that the same corner is tested with its new neighbours.
    // Measuring to the segment, not the endless line, keeps spikes: (5,0) between (0,0) and (3,0)
    // is 2 away.
    for (size_t k = 0; k + 2 < v.size();)
    {
        if (DistanceToSegment(v[k + 1].p, v[k].p, v[k + 2].p) <= kTolerance)
            v.erase(v.begin() + (std::ptrdiff_t)(k + 1));
        else
            ++k;
    }
    // The loop never tests the first and last corners, whose neighbours lie across the end of the
    // array.
    if (v.size() >= 3 && DistanceToSegment(v[0].p, v[v.size() - 1].p, v[1].p) <= kTolerance)
        v.erase(v.begin());
    if (v.size() >= 3 && DistanceToSegment(v[v.size() - 1].p, v[v.size() - 2].p, v[0].p) <= kTolerance)
        v.pop_back();
}

SpriteMeshGenerator::path SpriteMeshGenerator::GetOptimizedPath(int index) const
{
    path copy = m_paths[(size_t)index];
    ProcessVertices(copy.m_path);
    return copy;
}

bool SpriteMeshGenerator::FindBounds(Rectf& bounds) const
{
    if (m_paths.empty())
        return false;
    float minX = m_paths[0].m_min_x, minY = m_paths[0].m_min_y;
    float maxX = m_paths[0].m_max_x, maxY = m_paths[0].m_max_y;
    for (const path& shape : m_paths)
    {
        minX = std::min(minX, shape.m_min_x);
        minY = std::min(minY, shape.m_min_y);
        maxX = std::max(maxX, shape.m_max_x);
        maxY = std::max(maxY, shape.m_max_y);
    }
    bounds = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

void SpriteMeshGenerator::Decompose(std::vector<Vector2f>* vertices, std::vector<int>* indices) const
{
    vertices->clear();
    indices->clear();
    if (m_paths.empty())
        return;
    static_assert(sizeof(vertex) == 32, "contours are handed to the tessellator with a 32-byte stride");
    TESStesselator* tess = tessNewTess(nullptr);
    std::vector<std::vector<vertex>> contours;
    contours.reserve(m_paths.size());
    for (size_t i = 0; i < m_paths.size(); ++i)
    {
        contours.push_back(GetOptimizedPath((int)i).m_path);
        // The tessellator reads two floats from the start of each vertex, so the position must
        // remain its first member.
        if (!contours.back().empty())
            tessAddContour(tess, 2, contours.back().data(), (int)sizeof(vertex), (int)contours.back().size());
    }
    // Holes run against outlines, so inside a hole the windings cancel to 0 and the nonzero rule
    // leaves it empty. On failure both outputs stay empty.
    if (tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr))
    {
        const int count = tessGetElementCount(tess);
        const TESSindex* elements = tessGetElements(tess);
        const TESSreal* points = tessGetVertices(tess);
        // Welding looks in the neighbouring cells of a 1e-5 grid; the first emitted vertex wins.
        const double kCell = 1e-5;
        std::unordered_map<int64_t, std::vector<int>> cells;
        auto key = [](int64_t cx, int64_t cy) { return cx * 0x100000007LL + cy; };
        for (int e = 0; e < count * 3; ++e)
        {
            const TESSindex source = elements[e];
            if (source == TESS_UNDEF)
                continue;
            const Vector2f point(points[2 * source], points[2 * source + 1]);
            const int64_t cx = (int64_t)std::floor(point.x / kCell),
                          cy = (int64_t)std::floor(point.y / kCell);
            int found = -1;
            // Two points within 1e-5 can lie on either side of a cell border, hence the nine
            // cells. Distant cells that share a key do no harm, because the coordinates are
            // compared too.
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                {
                    auto cell = cells.find(key(cx + dx, cy + dy));
                    if (cell == cells.end())
                        continue;
                    for (int candidate : cell->second)
                    {
                        const Vector2f& other = (*vertices)[(size_t)candidate];
                        if (std::fabs(other.x - point.x) <= 1e-5f && std::fabs(other.y - point.y) <= 1e-5f &&
                            (found < 0 || candidate < found))
                            found = candidate;
                    }
                }
            if (found < 0)
            {
                found = (int)vertices->size();
                vertices->push_back(point);
                cells[key(cx, cy)].push_back(found);
            }
            indices->push_back(found);
        }
        // Rounding comes after welding, so corners that land on the same pixel remain separate
        // vertices and the indices still match.
        for (Vector2f& point : *vertices)
            point = Vector2f(std::floor(point.x + 0.5f), std::floor(point.y + 0.5f));
    }
    tessDeleteTess(tess);
}
