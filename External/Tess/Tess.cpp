/*
 * Collects outlines, has GLU cut them into triangles, and glues neighbouring triangles back
 * together into convex polygons. All state sits in one handle: tessAddContour fills its vertices
 * and contours, tessTesselate feeds them to GLU, and the callbacks write new vertices, triangle
 * corners and the error flag back into it. Contours must be added before the run and stay in the
 * handle after it. The getters hand out its own arrays, so their pointers hold only until the
 * handle next changes or is deleted.
 */
#include "External/Tess/tesselator.h"

#include <GL/glu.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

struct TESStesselator
{
    // Coordinates stay where GLU was given them until the polygon ends: a deque never moves its
    // elements, and each vertex's three are one element (three loose doubles could straddle two of
    // the deque's blocks).
    std::deque<std::array<GLdouble, 3>> coordinates;
    std::vector<std::vector<int>> contours; // indices into the vertex list
    std::vector<TESSreal> vertices;        // x, y per vertex, input first, then combined ones
    std::vector<int> triangleIndices;
    std::vector<TESSindex> elements;
    // Slots per element of the last accepted run; starting at 3 keeps tessGetElementCount from
    // dividing by zero before one.
    int polySize = 3;
    bool failed = false;
};

namespace
{
// GLU hands vertex data back as pointers; ours are vertex indices plus 1 (never null).
void* IndexToData(int index)
{
    return (void*)(intptr_t)(index + 1);
}
int DataToIndex(void* data)
{
    return (int)(intptr_t)data - 1;
}

void GLAPIENTRY OnVertex(void* data, void* user)
{
    static_cast<TESStesselator*>(user)->triangleIndices.push_back(DataToIndex(data));
}
// Asking for edge flags makes GLU emit separate triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY OnBegin(GLenum, void*) {}
void GLAPIENTRY OnEnd(void*) {}
void GLAPIENTRY OnError(GLenum, void* user)
{
    static_cast<TESStesselator*>(user)->failed = true;
}
void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user)
{
    TESStesselator& tess = *static_cast<TESStesselator*>(user);
    // Taken before the two pushes: with 8 floats stored, the new vertex is number 4.
    const int index = (int)(tess.vertices.size() / 2);
    tess.vertices.push_back((TESSreal)coords[0]);
    tess.vertices.push_back((TESSreal)coords[1]);
    *out = IndexToData(index);
}

// Twice the signed area of triangle o, a, b, positive when counter-clockwise: (0,0), (1,0), (0,1)
// gives 1, and swapping a and b gives -1.
double Cross(const TESSreal* v, int o, int a, int b)
{
    const double ax = v[2 * a] - v[2 * o], ay = v[2 * a + 1] - v[2 * o + 1];
    const double bx = v[2 * b] - v[2 * o], by = v[2 * b + 1] - v[2 * o + 1];
    return ax * by - ay * bx;
}

// Every corner turns left (counter-clockwise polygon); straight corners are allowed.
bool IsConvex(const TESSreal* v, const std::vector<int>& polygon)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(v, polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]) < 0.0)
            return false;
    return true;
}

// Joins a and b along the edge a[i]→a[i+1] = b[j+1]→b[j]: a up to a[i], then b from b[j+1] on.
std::vector<int> Join(const std::vector<int>& a, size_t i, const std::vector<int>& b, size_t j)
{
    std::vector<int> joined;
    const size_t na = a.size(), nb = b.size();
    for (size_t k = 0; k < na; ++k)
        joined.push_back(a[(i + 1 + k) % na]); // starts at a[i+1], ends at a[i]
    // With a = 0 1 2, i = 0 and b = 1 0 3, j = 0, the first loop gives 1 2 0 and this one adds 3.
    for (size_t k = 0; k + 2 < nb; ++k)
        joined.push_back(b[(j + 2 + k) % nb]); // b's vertices other than the shared two
    return joined;
}

// Replaces a by its union with b and leaves b for the caller to erase; on false, a is unchanged.
// The first shared edge found decides, whether or not the union there is convex.
bool TryMerge(const TESSreal* v, std::vector<int>& a, const std::vector<int>& b, size_t polySize)
{
    if (a.size() + b.size() - 2 > polySize)
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const int p = a[i], q = a[(i + 1) % a.size()];
        for (size_t j = 0; j < b.size(); ++j)
        {
            // Both polygons run counter-clockwise, so a common edge appears in opposite
            // directions: p to q in a, q to p in b.
            if (b[j] != q || b[(j + 1) % b.size()] != p)
                continue;
            std::vector<int> joined = Join(a, i, b, j);
            if (!IsConvex(v, joined))
                return false;
            a.swap(joined);
            return true;
        }
    }
    return false;
}
} // namespace

TESStesselator* tessNewTess(TESSalloc*)
{
    return new TESStesselator();
}

void tessDeleteTess(TESStesselator* tess)
{
    delete tess;
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (tess == nullptr || pointer == nullptr || size < 2 || count <= 0)
        return;
    std::vector<int> contour;
    const unsigned char* bytes = static_cast<const unsigned char*>(pointer);
    for (int i = 0; i < count; ++i)
    {
        TESSreal xy[2];
        // Copying bytes puts no alignment demand on the caller's data. With a stride of 12, vertex
        // 2 comes from bytes 24 to 31.
        std::memcpy(xy, bytes + (size_t)i * (size_t)stride, sizeof(xy));
        contour.push_back((int)(tess->vertices.size() / 2));
        tess->vertices.push_back(xy[0]);
        tess->vertices.push_back(xy[1]);
    }
    tess->contours.push_back(contour);
}

int tessTesselate(TESStesselator* tess, int windingRule, int, int polySize, int vertexSize, const TESSreal*)
{
    if (tess == nullptr || vertexSize != 2 || polySize < 3)
        return 0;
    // Old results go first, so a failure from here on leaves no elements; the argument checks
    // above return earlier and keep them.
    tess->elements.clear();
    tess->triangleIndices.clear();
    tess->failed = false;
    tess->polySize = polySize;
    static const GLdouble kRules[] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE,
                                      GLU_TESS_WINDING_NEGATIVE, GLU_TESS_WINDING_ABS_GEQ_TWO};
    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
        return 0;
    // The _DATA variants pass on the pointer given to gluTessBeginPolygon, which is how the
    // callbacks reach the handle.
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, (void(GLAPIENTRY*)())OnBegin);
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, (void(GLAPIENTRY*)())OnVertex);
    gluTessCallback(glu, GLU_TESS_END_DATA, (void(GLAPIENTRY*)())OnEnd);
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, (void(GLAPIENTRY*)())OnEdgeFlag);
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, (void(GLAPIENTRY*)())OnCombine);
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, (void(GLAPIENTRY*)())OnError);
    // An unknown rule falls back to odd. A known one indexes kRules, whose order must match
    // TessWindingRule.
    const int rule = windingRule >= 0 && windingRule <= TESS_WINDING_ABS_GEQ_TWO ? windingRule : TESS_WINDING_ODD;
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, kRules[rule]);
    gluTessNormal(glu, 0.0, 0.0, 1.0);
    tess->coordinates.clear();
    gluTessBeginPolygon(glu, tess);
    for (const std::vector<int>& contour : tess->contours)
    {
        gluTessBeginContour(glu);
        for (int index : contour)
        {
            tess->coordinates.push_back(
                {tess->vertices[2 * (size_t)index], tess->vertices[2 * (size_t)index + 1], 0.0});
            GLdouble* xyz = tess->coordinates.back().data();
            gluTessVertex(glu, xyz, IndexToData(index));
        }
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    if (tess->failed || tess->triangleIndices.size() % 3 != 0)
    {
        tess->triangleIndices.clear();
        return 0;
    }

    // Triangles, counter-clockwise, then greedy merges of neighbours while the union stays convex.
    const TESSreal* v = tess->vertices.data();
    // OnCombine can reallocate the vertex list, so v is taken only after GLU has finished; nothing
    // below adds vertices.
    std::vector<std::vector<int>> polygons;
    for (size_t t = 0; t + 2 < tess->triangleIndices.size(); t += 3)
    {
        std::vector<int> triangle(tess->triangleIndices.begin() + (std::ptrdiff_t)t,
                                  tess->triangleIndices.begin() + (std::ptrdiff_t)t + 3);
        const double area = Cross(v, triangle[0], triangle[1], triangle[2]);
        // A triangle without area is dropped, and a clockwise one is flipped, because TryMerge
        // finds shared edges by their opposite directions.
        if (area == 0.0)
            continue;
        if (area < 0.0)
            std::swap(triangle[1], triangle[2]);
        polygons.push_back(triangle);
    }
    // A merge changes an outline and may make a union convex that was refused before, so passes
    // repeat until one changes nothing. Each merge removes a polygon, so this ends.
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t a = 0; a < polygons.size(); ++a)
            for (size_t b = a + 1; b < polygons.size(); ++b)
                if (TryMerge(v, polygons[a], polygons[b], (size_t)polySize))
                {
                    polygons.erase(polygons.begin() + (std::ptrdiff_t)b);
                    merged = true;
                    // The erase moved the next polygon into slot b, so that slot is tried again; b
                    // is at least 1 here and cannot wrap.
                    --b;
                }
    }
    // With polySize 6, the quad 1 2 0 3 is stored as 1 2 0 3 -1 -1.
    for (const std::vector<int>& polygon : polygons)
        for (int k = 0; k < polySize; ++k)
            tess->elements.push_back(k < (int)polygon.size() ? polygon[(size_t)k] : TESS_UNDEF);
    return 1;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return tess != nullptr ? (int)(tess->vertices.size() / 2) : 0;
}

const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess != nullptr ? tess->vertices.data() : nullptr;
}

int tessGetElementCount(TESStesselator* tess)
{
    return tess != nullptr ? (int)(tess->elements.size() / (size_t)tess->polySize) : 0;
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess != nullptr ? tess->elements.data() : nullptr;
}
