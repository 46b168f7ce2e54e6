/*
 * Finds the mesh behind a stored reference and copies its first submesh's 16-bit indices as a
 * triangle list, expanding a strip when needed.
 */
#include "Runtime/ParticleSystem/ParticleSystemMesh.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"

#include <cstring>

Mesh* ResolveParticleMesh(PPtr<Mesh> reference)
{
    // Widening the reference to PPtr<Object> by its ID lets dynamic_cast check the real class, so
    // an object of another class gives null.
    return dynamic_cast<Mesh*>(static_cast<Object*>(PPtr<Object>(reference.GetInstanceID())));
}

bool GetFirstSubMeshTriangleList(const Mesh& mesh, dynamic_array<UInt16>& out)
{
    out.resize_uninitialized(0);
    if (mesh.GetSubMeshCount() == 0)
        return false;
    const SubMesh& sub = mesh.GetSubMesh(0);
    const UInt16* indices = mesh.GetSubMeshBuffer16(0);
    // A null buffer counts as zero indices, so a triangle-list submesh then returns true with out
    // empty.
    const int count = indices != nullptr ? (int)sub.indexCount : 0;
    if (sub.topology == kPrimitiveTriangles)
    {
        out.resize_uninitialized((size_t)count);
        if (count != 0)
            memcpy(out.data(), indices, (size_t)count * sizeof(UInt16));
        return true;
    }
    if (sub.topology == kPrimitiveTriangleStrip)
    {
        // Counting first sizes the output exactly: 4 triangles in the strip need 12 indices.
        const int listCount = CountTrianglesInStrip(indices, count) * 3;
        out.resize_uninitialized((size_t)listCount);
        Destripify(indices, count, out.data(), listCount);
        return true;
    }
    return false;
}
