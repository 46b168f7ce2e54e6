/*
 * Generates the vertices and triangles of simple solids and copies them into a new engine mesh.
 * MakePrimitiveMesh picks a shape function by kind; that function fills a Builder, mostly through
 * Grid, which places vertices by a callback and joins them with quads. All triangles go through
 * Builder::Triangle, which settles the winding from the normals, so the shape functions may give
 * corners in either direction but must give outward normals. The Builder lives only for the one
 * call.
 */
#include "tools/SampleGame/PrimitiveMeshes.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{
const float kPi = 3.14159265f;

// Collects one mesh. The positions, normals and uvs are parallel arrays that grow together in
// Vertex, and the indices refer to them in threes. Indices are 16 bits wide, so a shape must stay
// within 65536 vertices.
struct Builder
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv;
    std::vector<UInt16> indices;

    UInt16 Vertex(const Vector3f& position, const Vector3f& normal, const Vector2f& texcoord)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uv.push_back(texcoord);
        return (UInt16)(positions.size() - 1);
    }
    // Wound so that the face is seen from the side its vertices' normals point to; triangles of no
    // area are left out.
    void Triangle(UInt16 a, UInt16 b, UInt16 c)
    {
        // The length of this cross product is twice the triangle's area and its direction tells
        // which way the corners turn.
        const Vector3f facing = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        // The squared length is compared, so the limit is a length of 1e-6. This removes the
        // triangles at a sphere's poles, where a whole row of vertices falls on one point.
        if (SqrMagnitude(facing) < 1e-12f)
            return;
        // The sum of the three normals stands for the outer side, which also works on curved faces
        // whose corners have different normals.
        const Vector3f outside = normals[a] + normals[b] + normals[c];
        if (Dot(facing, outside) < 0.0f)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    // The corners go round the rim in order, and the cut runs from a to c. Each half is tested by
    // itself, so a quad with two corners on a pole still gives its one real triangle.
    void Quad(UInt16 a, UInt16 b, UInt16 c, UInt16 d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // A grid of rows x columns cells whose vertex (i, j) the function places.
    template <class Place> void Grid(int columns, int rows, Place place)
    {
        // Indices count from here, so several grids can share a builder, as the cube's six faces
        // do.
        const UInt16 first = (UInt16)positions.size();
        // Both ends are included, giving (columns + 1) * (rows + 1) vertices. On a closed shape
        // the last column repeats the first one's positions with u = 1 instead of 0, so the
        // texture does not run backwards across the seam.
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= columns; ++i)
            {
                Vector3f position, normal;
                // The callback gets u and v from 0 to 1 and has to set both the position and the
                // normal.
                place((float)i / columns, (float)j / rows, position, normal);
                Vertex(position, normal, Vector2f((float)i / columns, (float)j / rows));
            }
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
            {
                // The cell's lowest corner. In the plane's 10 x 10 grid, cell i = 3, j = 2 starts
                // at 2 * 11 + 3 = 25, and its quad is 25, 36, 37, 26.
                const UInt16 at = (UInt16)(first + j * (columns + 1) + i);
                Quad(at, (UInt16)(at + columns + 1), (UInt16)(at + columns + 2), (UInt16)(at + 1));
            }
    }
};

// Faces share no vertices, since each corner needs a different normal on each of its three faces.
void Cube(Builder& b)
{
    struct Face
    {
        Vector3f normal, right, up;
    };
    const Face faces[6] = {
        {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},  {Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},   {Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},   {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1)},
    };
    for (const Face& f : faces)
        b.Grid(1, 1, [&](float u, float v, Vector3f& p, Vector3f& n) {
            // Maps u and v from 0..1 to -1..1 along the face's axes and halves the result. On the
            // -z face, u = 1 and v = 0 give (1, -1, -1) * 0.5 = (0.5, -0.5, -0.5).
            p = (f.normal + f.right * (u * 2 - 1) + f.up * (v * 2 - 1)) * 0.5f;
            n = f.normal;
        });
}

// Latitude v from the south pole (0) to the north (1); the band between the two equators is
// stretched by the capsule's tube.
void RoundBody(Builder& b, float tube)
{
    const int around = 24, down = 16;
    // A sphere has 16 rows of cells; a capsule has 17, the extra one being its straight tube.
    b.Grid(around, down + (tube > 0 ? 1 : 0), [&](float u, float v, Vector3f& p, Vector3f& n) {
        const int rows = down + (tube > 0 ? 1 : 0);
        // Recovers the vertex row from v; rounding is needed because j / rows times rows may land
        // just below the whole number.
        int row = (int)std::lround(v * rows);
        float shift = 0;
        if (tube > 0)
        {
            // Row down / 2 is the south equator, repeated one row up as the north one.
            shift = row > down / 2 ? tube * 0.5f : -tube * 0.5f;
            // From the second equator up, rows are counted as on the sphere. Row 8 stays 8 and is
            // moved down, row 9 becomes 8 and is moved up, so both have latitude 0 with the tube
            // between them; row 17 becomes 16, the north pole.
            if (row > down / 2)
                --row;
        }
        const float latitude = ((float)row / down - 0.5f) * kPi;
        const float longitude = u * 2 * kPi;
        // A unit vector, so it serves as the normal and, halved, as the point on the sphere. u = 0
        // looks along -z and u = 0.25 along +x.
        n = Vector3f(std::cos(latitude) * std::sin(longitude), std::sin(latitude), -std::cos(latitude) * std::cos(longitude));
        p = n * 0.5f + Vector3f(0, shift, 0);
    });
}

// The wall is a grid one cell high, and each cap is a fan round a centre vertex. The caps have rim
// vertices of their own, because the wall's normals point sideways and the caps' up or down.
void Cylinder(Builder& b)
{
    const int around = 24;
    b.Grid(around, 1, [&](float u, float v, Vector3f& p, Vector3f& n) {
        const float longitude = u * 2 * kPi;
        n = Vector3f(std::sin(longitude), 0, -std::cos(longitude));
        p = n * 0.5f + Vector3f(0, v * 2 - 1, 0);
    });
    for (const float y : {-1.0f, 1.0f})
    {
        const Vector3f normal(0, y, 0);
        const UInt16 centre = b.Vertex(Vector3f(0, y, 0), normal, Vector2f(0.5f, 0.5f));
        const UInt16 rim = (UInt16)b.positions.size();
        // 25 rim vertices for 24 segments, the last on the first one's place, so the fan below can
        // use rim + i + 1 without wrapping round.
        for (int i = 0; i <= around; ++i)
        {
            const float longitude = (float)i / around * 2 * kPi;
            const float x = std::sin(longitude), z = -std::cos(longitude);
            b.Vertex(Vector3f(x * 0.5f, y, z * 0.5f), normal, Vector2f(x * 0.5f + 0.5f, z * 0.5f + 0.5f));
        }
        // Both caps list their corners in the same direction; Triangle turns round those that
        // would face inwards.
        for (int i = 0; i < around; ++i)
            b.Triangle(centre, (UInt16)(rim + i), (UInt16)(rim + i + 1));
    }
}

// Each split turns a face into four: 20 faces and 12 points become 80 and 42, then 320 and 162.
// Vertices are shared between faces and their normals point away from the centre, so even the
// unsplit solid is shaded smoothly.
void Icosahedron(Builder& b, int splits)
{
    // The golden ratio; with it the twelve points (0, ±1, ±t) and their rotations are the corners
    // of a regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vector3f> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                    {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (Vector3f& p : points)
        p = Normalize(p);
    std::vector<int> faces = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                              3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    for (int s = 0; s < splits; ++s)
    {
        // Remembers the midpoint of each edge for this pass, so the two faces at an edge share one
        // new point instead of making two. Point numbers only grow, and the edges of one pass do
        // not occur in the next, hence a new map each time.
        std::map<std::pair<int, int>, int> middles;
        const auto middle = [&](int i, int j) {
            // The smaller index comes first, because neighbouring faces run along their common
            // edge in opposite directions: 5, 0 and 0, 5 must find the same entry.
            const std::pair<int, int> key(std::min(i, j), std::max(i, j));
            auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            // Normalizing lifts the midpoint from the flat edge to the unit sphere.
            points.push_back(Normalize(points[i] + points[j]));
            return middles[key] = (int)points.size() - 1;
        };
        std::vector<int> split;
        for (size_t f = 0; f < faces.size(); f += 3)
        {
            const int a = faces[f], c = faces[f + 1], e = faces[f + 2];
            const int ab = middle(a, c), bc = middle(c, e), ca = middle(e, a);
            // The three corner triangles, then the one in the middle formed by the midpoints.
            split.insert(split.end(), {a, ab, ca, c, bc, ab, e, ca, bc, ab, bc, ca});
        }
        faces.swap(split);
    }
    // The points are unit vectors here, so the same value gives the normal and, halved, the
    // position. The u of 0.5 lies towards -z, and v goes from 0 at the bottom to 1 at the top.
    for (const Vector3f& p : points)
        b.Vertex(p * 0.5f, p, Vector2f(0.5f + std::atan2(p.x, -p.z) / (2 * kPi), 0.5f + std::asin(p.y) / kPi));
    for (size_t f = 0; f < faces.size(); f += 3)
        b.Triangle((UInt16)faces[f], (UInt16)faces[f + 1], (UInt16)faces[f + 2]);
}

void Pyramid(Builder& b)
{
    const Vector3f apex(0, 0.5f, 0);
    const Vector3f corners[4] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
    const Vector3f down(0, -1, 0);
    // C++ leaves the order in which these arguments are evaluated open, so the four vertices may
    // be stored in any order. That does no harm, as each returned index belongs to its own corner.
    b.Quad(b.Vertex(corners[0], down, Vector2f(0, 0)), b.Vertex(corners[1], down, Vector2f(1, 0)),
           b.Vertex(corners[2], down, Vector2f(1, 1)), b.Vertex(corners[3], down, Vector2f(0, 1)));
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = corners[i];
        const Vector3f& q = corners[(i + 1) % 4];
        Vector3f normal = Normalize(Cross(q - p, apex - p));
        // p + q points from the axis out through the edge's middle, so a negative product means
        // that the normal looks inwards. For the first side the cross product is along (0, -0.5,
        // 1) and p + q is (0, -1, -1): 0.5 - 1 is negative, and the normal is turned to (0, 0.5,
        // -1) before scaling.
        if (Dot(normal, p + q) < 0)
            normal = -normal;
        // Every side gets three new vertices, the apex included, which keeps the faces
        // flat-shaded.
        b.Triangle(b.Vertex(p, normal, Vector2f(0, 0)), b.Vertex(q, normal, Vector2f(1, 0)),
                   b.Vertex(apex, normal, Vector2f(0.5f, 1)));
    }
}
} // namespace

Mesh* MakePrimitiveMesh(PrimitiveMeshKind kind, const char* name)
{
    Builder b;
    switch (kind)
    {
    case kPrimitiveCube: Cube(b); break;
    case kPrimitiveSphere: RoundBody(b, 0.0f); break;
    // A tube of 1 between two half spheres of radius 0.5 makes the height 2.
    case kPrimitiveCapsule: RoundBody(b, 1.0f); break;
    case kPrimitiveCylinder: Cylinder(b); break;
    case kPrimitivePlane:
        b.Grid(10, 10, [](float u, float v, Vector3f& p, Vector3f& n) {
            p = Vector3f(u * 10 - 5, 0, v * 10 - 5);
            n = Vector3f(0, 1, 0);
        });
        break;
    case kPrimitiveQuad:
        b.Grid(1, 1, [](float u, float v, Vector3f& p, Vector3f& n) {
            p = Vector3f(u - 0.5f, v - 0.5f, 0);
            n = Vector3f(0, 0, -1);
        });
        break;
    case kPrimitiveIcosahedron: Icosahedron(b, 0); break;
    case kPrimitiveIcosphere: Icosahedron(b, 2); break;
    case kPrimitivePyramid: Pyramid(b); break;
    }
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    // The geometry is held by the local builder, so nothing has to be released on this way out.
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName(name);
    mesh->SetVertices(b.positions.data(), b.positions.size());
    mesh->SetNormals(b.normals.data(), b.normals.size());
    mesh->SetUv(0, b.uv.data(), b.uv.size());
    // The submesh is made before the indices are set, as they go into submesh 0. The bounds follow
    // once the positions are in place.
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(b.indices.data(), (unsigned)b.indices.size(), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    mesh->SetIsReadable(true);
    return mesh;
}
