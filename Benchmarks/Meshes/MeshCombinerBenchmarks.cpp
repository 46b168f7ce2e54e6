// Combining 100 meshes (position, normal, tangent, uv, colour) under non-uniformly scaled transforms
// into one mesh through CombineMeshes, beside a plain loop doing the same transforms and copies
// straight into one vertex array and one index array. 650 vertices each keep the result within the
// 65,535 vertices that 16-bit indices reach.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Math/Matrix3x3.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Times CombineMeshes against a loop that transforms and packs the same vertices by hand.
// CombineFixture builds the source meshes with their transforms, and both benchmarks read them
// through its instance list. The engine version refills one destination mesh, while the plain
// version walks the source channels, writes interleaved vertices and rebases the indices. Mesh
// count times vertex count must stay within 16-bit index range: 100 * 650 = 65,000.
const int kCombineMeshes = 100;
const unsigned kCombineVertices = 650;

Mesh* NewCombineMesh()
{
    return ORVEX_NEW(Mesh, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
}

struct CombineFixture
{
    // Owns the source meshes, which the destructor deletes along with the destination; the
    // instances refer to these same meshes.
    std::vector<Mesh*> meshes;
    CombineInstances instances;
    Mesh* destination = NewCombineMesh();

    CombineFixture()
    {
        std::vector<Vector3f> positions(kCombineVertices), normals(kCombineVertices);
        std::vector<Vector4f> tangents(kCombineVertices);
        std::vector<Vector2f> uv(kCombineVertices);
        std::vector<ColorRGBA32> colors(kCombineVertices);
        std::vector<UInt16> triangles;
        // Overlapping triangles, each starting one vertex after the last: 650 vertices give 648
        // triangles. Adding 2 to i, rather than subtracting it from the unsigned count, avoids
        // wrap-around for tiny counts.
        for (unsigned i = 0; i + 2 < kCombineVertices; ++i)
            triangles.insert(triangles.end(), {(UInt16)i, (UInt16)(i + 1), (UInt16)(i + 2)});
        for (int m = 0; m < kCombineMeshes; ++m)
        {
            for (unsigned i = 0; i < kCombineVertices; ++i)
            {
                const float a = 0.01f * (float)(i + (unsigned)m);
                positions[i] = Vector3f(sinf(a), cosf(a), (float)(i % 10) * 0.1f);
                // Already unit length, since 0.36 + 0.64 = 1, and at right angles to the tangent
                // below.
                normals[i] = Vector3f(sinf(a) * 0.6f, cosf(a) * 0.6f, 0.8f);
                tangents[i] = Vector4f(cosf(a), -sinf(a), 0.0f, (i & 1) ? 1.0f : -1.0f);
                // A grid 26 wide and 25 high, which is exactly 650 vertices.
                uv[i] = Vector2f((float)(i % 26) / 25.0f, (float)(i / 26) / 25.0f);
                colors[i] = ColorRGBA32((UInt8)i, (UInt8)m, 128, 255);
            }
            Mesh* mesh = NewCombineMesh();
            mesh->SetVertices(positions.data(), kCombineVertices);
            mesh->SetNormals(normals.data(), kCombineVertices);
            mesh->SetTangents(tangents.data(), kCombineVertices);
            mesh->SetUv(0, uv.data(), kCombineVertices);
            mesh->SetColors(colors.data(), kCombineVertices);
            mesh->SetIndices(triangles.data(), (unsigned)triangles.size(), 0, kPrimitiveTriangles);
            meshes.push_back(mesh);

            CombineInstance instance;
            instance.mesh = mesh;
            Matrix3x3f rotation;
            rotation.SetAxisAngle(Normalize(Vector3f(1.0f, 2.0f, 3.0f)), 0.1f * (float)m);
            // The x scale cycles through 1, 1.5 and 2 while y and z stay at 2 and 0.5. With
            // unequal axes, normals need a matrix of their own rather than the one used for
            // positions.
            rotation.Scale(Vector3f(1.0f + 0.5f * (float)(m % 3), 2.0f, 0.5f));
            instance.transform = Matrix4x4f(rotation);
            // The position goes in after the assignment, which replaces the whole matrix.
            instance.transform.SetPosition(Vector3f((float)m, 0.0f, -(float)m));
            instances.push_back(instance);
        }
    }
    ~CombineFixture()
    {
        for (Mesh* mesh : meshes)
            ORVEX_DELETE(mesh, kMemBaseObject);
        ORVEX_DELETE(destination, kMemBaseObject);
    }
};

void BM_CombineMeshesOrvex(benchmark::State& state)
{
    CombineFixture f;
    for (auto _ : state)
    {
        CombineMeshes(f.instances, *f.destination, true, true);
        benchmark::DoNotOptimize(f.destination->GetVertexData().GetDataPtr());
        benchmark::ClobberMemory();
    }
    // A combine that gave up early would look very fast, so a wrong vertex count is reported as an
    // error instead of a time.
    if (f.destination->GetVertexCount() != kCombineMeshes * kCombineVertices)
        state.SkipWithError("the meshes were not combined");
    state.SetItemsProcessed(state.iterations() * kCombineMeshes * kCombineVertices);
}
BENCHMARK(BM_CombineMeshesOrvex)->Name("CombineMeshes/Orvex")->Unit(benchmark::kMicrosecond);

Vector3f PlainNormalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Near-zero vectors become zero instead of being divided by a tiny length.
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// The same output layout: position, normal, colour, uv, tangent (52 bytes). Like the mesh, the
// loop makes its result arrays anew each time, uninitialised.
void BM_CombineMeshesPlain(benchmark::State& state)
{
    CombineFixture f;
    // 12 + 12 + 4 + 8 + 12 + 4 bytes; the write offsets below follow from this order.
    const size_t stride = 52;
    std::vector<UInt32> triangles;
    for (auto _ : state)
    {
        std::unique_ptr<UInt8[]> vertices(new UInt8[stride * kCombineMeshes * kCombineVertices]);
        std::unique_ptr<UInt16[]> indices(new UInt16[(kCombineVertices - 2) * 3 * kCombineMeshes]);
        // Runs on across all meshes, so each one is written directly after the previous one.
        UInt8* d = vertices.get();
        size_t indexCount = 0;
        UInt16 base = 0;
        for (const CombineInstance& instance : f.instances)
        {
            const VertexData& source = instance.mesh->GetVertexData();
            const Matrix4x4f& m = instance.transform;
            Matrix3x3f normalMatrix(m);
            // The inverse transpose keeps normals perpendicular to the surface under unequal
            // scaling. Tangents lie in the surface and take the plain 3x3 part.
            normalMatrix.InvertTranspose();
            const Matrix3x3f tangentMatrix(m);
            const UInt8* p = source.GetChannelDataPtr(kShaderChannelVertex);
            const UInt8* n = source.GetChannelDataPtr(kShaderChannelNormal);
            const UInt8* c = source.GetChannelDataPtr(kShaderChannelColor);
            const UInt8* t = source.GetChannelDataPtr(kShaderChannelTexCoord0);
            const UInt8* g = source.GetChannelDataPtr(kShaderChannelTangent);
            // One stride advances all five source pointers, so the loop relies on these channels
            // being interleaved in a single stream.
            const size_t s = source.GetChannelStride(kShaderChannelVertex);
            for (unsigned i = 0; i < kCombineVertices;
                 ++i, d += stride, p += s, n += s, c += s, t += s, g += s)
            {
                Vector3f v;
                memcpy(&v, p, 12);
                v = m.MultiplyPoint3(v);
                memcpy(d, &v, 12);
                memcpy(&v, n, 12);
                v = PlainNormalized(normalMatrix.MultiplyVector3(v));
                memcpy(d + 12, &v, 12);
                memcpy(d + 24, c, 4);
                memcpy(d + 28, t, 8);
                memcpy(&v, g, 12);
                v = PlainNormalized(tangentMatrix.MultiplyVector3(v));
                memcpy(d + 36, &v, 12);
                // The tangent's w is a sign, not a direction, so it is copied untransformed.
                memcpy(d + 48, g + 12, 4);
            }
            // The list must hold this mesh's triangles alone: left-over entries would be rebased
            // wrongly and overrun the index array.
            instance.mesh->GetTriangles(triangles, 0);
            for (UInt32 index : triangles)
                indices[indexCount++] = (UInt16)(base + index);
            // Moves the base past this mesh's vertices. For the third mesh it is 1,300, so its
            // index 5 becomes 1,305.
            base = (UInt16)(base + kCombineVertices);
        }
        benchmark::DoNotOptimize(vertices.get());
        benchmark::DoNotOptimize(indices.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCombineMeshes * kCombineVertices);
}
BENCHMARK(BM_CombineMeshesPlain)->Name("CombineMeshes/PlainLoop")->Unit(benchmark::kMicrosecond);
} // namespace
