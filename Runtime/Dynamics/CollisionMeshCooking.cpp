#include "Runtime/Dynamics/CollisionMeshCooking.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>
#include <vector>

using namespace physx;

// From Runtime/Geometry/MeshWelding.h, whose skin record cannot share a unit with the mesh's own;
// only the positions' weld is needed here.
bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<unsigned short>& indices,
                     dynamic_array<unsigned short>& remap);

MemoryStream::MemoryStream(const void* data, UInt32 length)
    : m_Owned(data == nullptr)
    , m_Capacity(length)
    , m_Buffer((unsigned char*)data)
{
    if (m_Owned)
        m_Buffer = (unsigned char*)ORVEX_MALLOC_ALIGNED(kMemFile, length != 0 ? length : 1, 16);
}

MemoryStream::~MemoryStream()
{
    if (m_Owned)
        ORVEX_FREE(kMemFile, m_Buffer);
}

PxU32 MemoryStream::write(const void* source, PxU32 count)
{
    const uint64_t end = (uint64_t)m_Size + count;
    if (end >= m_Capacity)
    {
        const uint64_t growth = count <= 4096 ? 4096 : 2 * (uint64_t)count;
        const uint64_t capacity = m_Capacity + growth;
        if (capacity > 0xFFFFFFFFu)
            return 0;
        unsigned char* grown = (unsigned char*)ORVEX_MALLOC_ALIGNED(kMemFile, (size_t)capacity, 16);
        if (m_Size != 0)
            memcpy(grown, m_Buffer, m_Size);
        if (m_Owned)
            ORVEX_FREE(kMemFile, m_Buffer);
        m_Buffer = grown;
        m_Owned = true;
        m_Capacity = (UInt32)capacity;
    }
    if (count != 0)
        memcpy(m_Buffer + m_Size, source, count);
    m_Size = (UInt32)end;
    return count;
}

UInt32 MemoryStream::read(void* destination, UInt32 count)
{
    const UInt32 length = GetReadableLength();
    const UInt32 remaining = m_ReadPosition < length ? length - m_ReadPosition : 0;
    const UInt32 copied = count < remaining ? count : remaining;
    if (copied != 0)
        memcpy(destination, m_Buffer + m_ReadPosition, copied);
    m_ReadPosition += copied;
    return copied;
}

bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<unsigned short>& indices,
                         dynamic_array<unsigned short>& remap)
{
    const unsigned vertexCount = mesh.GetVertexCount();
    if (!mesh.HasVertexData() || vertexCount == 0)
    {
        if (!mesh.GetIsReadable())
            ErrorStringObject("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                              &mesh);
        return false;
    }
    vertices.resize_uninitialized(vertexCount);
    mesh.ExtractVertexArray(vertices.data());
    indices.clear();
    for (int submesh = 0; submesh < mesh.GetSubMeshCount(); ++submesh)
    {
        const SubMesh& sub = mesh.GetSubMesh(submesh);
        const UInt16* buffer = mesh.GetSubMeshBuffer16(submesh);
        if (buffer == nullptr)
        {
            ErrorStringObject("Failed getting triangles. Submesh " + std::to_string(submesh) + " has no indices.", &mesh);
            return false;
        }
        const size_t start = indices.size();
        if (sub.topology == kPrimitiveTriangles)
        {
            if (indices.capacity() < start + sub.indexCount)
                indices.reserve(std::max<size_t>(2 * indices.capacity(), start + sub.indexCount));
            indices.resize_uninitialized(start + sub.indexCount);
            memcpy(indices.data() + start, buffer, sub.indexCount * sizeof(UInt16));
        }
        else if (sub.topology == kPrimitiveTriangleStrip)
        {
            const int triangles = CountTrianglesInStrip(buffer, (int)sub.indexCount);
            indices.resize_uninitialized(start + 3 * (size_t)triangles);
            Destripify(buffer, (int)sub.indexCount, indices.data() + start, 3 * triangles);
        }
        else
        {
            ErrorStringObject("Failed to extract collision data: non-triangle mesh.", &mesh);
            return false;
        }
    }
    // Indices come from the asset file: one past the vertices would read outside the positions.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= vertexCount)
        {
            ErrorStringObject("Failed to extract collision data: a triangle index is past the mesh's vertices.", &mesh);
            return false;
        }
    WeldVertexArray(vertices, indices, remap);
    return true;
}

bool CreatePxStreamFromOrvexMesh(Mesh* mesh, bool convex, const Matrix4x4f& scaleMatrix, TransformType transformType,
                                 MemoryStream& out)
{
    PxCooking* cooking = GetCooking();
    if (mesh == nullptr || cooking == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<unsigned short> indices(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractDataFromMesh(*mesh, vertices, indices, remap))
        return false;
    std::vector<PxVec3> points(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const Vector3f p = transformType != kTransformTypeNoScale ? scaleMatrix.MultiplyVector3(vertices[i]) : vertices[i];
        points[i] = PxVec3(p.x, p.y, p.z);
    }
    if (convex)
        return cooking->cookConvexMesh(points.data(), (PxU32)points.size(), out);
    // A mirror turns the triangles inside out; flipping each keeps their faces outward.
    const bool flip = (transformType & kTransformTypeMirrored) != 0;
    std::vector<PxU32> triangles(indices.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        triangles[i] = indices[i];
        triangles[i + 1] = indices[flip ? i + 2 : i + 1];
        triangles[i + 2] = indices[flip ? i + 1 : i + 2];
    }
    return cooking->cookTriangleMesh(points.data(), (PxU32)points.size(), triangles.data(),
                                     (PxU32)(triangles.size() / 3), out);
}

void* CreatePxMeshFromCookedBytes(bool convex, const void* data, UInt32 size)
{
    PxPhysics* sdk = GetDynamicsSDK();
    if (sdk == nullptr)
        return nullptr;
    if (convex)
        return PxCreateConvexMesh(*sdk, data, size);
    return PxCreateTriangleMesh(*sdk, data, size);
}

void* CreatePxMeshFromOrvexMesh(Mesh* mesh, bool convex, const Matrix4x4f& scaleMatrix, TransformType transformType)
{
    MemoryStream stream(nullptr, 0);
    if (!CreatePxStreamFromOrvexMesh(mesh, convex, scaleMatrix, transformType, stream))
        return nullptr;
    return CreatePxMeshFromCookedBytes(convex, stream.GetData(), stream.GetReadableLength());
}

void BakePxMeshStreamFromOrvexMesh(Mesh* mesh, bool convex, bool, dynamic_array<unsigned char, 16>& out)
{
    MemoryStream stream(nullptr, 0);
    if (!CreatePxStreamFromOrvexMesh(mesh, convex, Matrix4x4f::identity, kTransformTypeNoScale, stream))
    {
        out.clear();
        return;
    }
    out.assign(stream.GetData(), stream.GetData() + stream.GetReadableLength());
}
