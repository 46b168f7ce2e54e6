#pragma once

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

class Matrix4x4f;
class Mesh;
enum TransformType : UInt8;

// The byte buffer cooked collision data passes through. Over given bytes it only reads them;
// made with null data it owns a buffer of the length and grows it as it is written. Sizes are
// 32-bit, as in the cooked format: a write that would pass 4 GiB is refused.
class MemoryStream : public physx::PxOutputStream
{
  public:
    MemoryStream(const void* data, UInt32 length);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Grows by 4096 bytes, or by twice the count above that, when the bytes do not fit below the
    // capacity. The count written (0 when refused).
    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    // At most what remains from the read position; the count copied.
    UInt32 read(void* destination, UInt32 count);

    const unsigned char* GetData() const { return m_Buffer; }
    // The given length over given bytes, else the bytes written.
    UInt32 GetReadableLength() const { return m_Owned ? m_Size : m_Capacity; }
    UInt32 GetCapacity() const { return m_Capacity; }

  private:
    bool m_Owned;
    UInt32 m_ReadPosition = 0;
    UInt32 m_Size = 0;
    UInt32 m_Capacity;
    unsigned char* m_Buffer;
};

// The mesh's positions welded, its triangles (lists as they are, strips converted, submeshes in
// order) through the weld, and each mesh vertex's welded index. False without vertices (silently),
// and with an error against the mesh when its data is gone, a submesh has no indices or is not
// made of triangles, or an index is past the vertices.
bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<unsigned short>& indices,
                         dynamic_array<unsigned short>& remap);
// Cooks the mesh, its points through the matrix's 3x3 unless the transform type is 0, as a convex
// hull or a triangle mesh (normals flipped under a mirror) into the stream.
bool CreatePxStreamFromOrvexMesh(Mesh* mesh, bool convex, const Matrix4x4f& scaleMatrix, TransformType transformType,
                                 MemoryStream& out);
// A new kit convex mesh (convex) or triangle mesh, owned by the caller; null when cooking failed.
void* CreatePxMeshFromOrvexMesh(Mesh* mesh, bool convex, const Matrix4x4f& scaleMatrix, TransformType transformType);
// The cooked bytes of the mesh unscaled; empty when cooking failed. The kit has one byte order,
// so the target's does not change the bytes.
void BakePxMeshStreamFromOrvexMesh(Mesh* mesh, bool convex, bool bigEndianTarget, dynamic_array<unsigned char, 16>& out);
// A kit mesh from cooked bytes; null for anything but the kit's own checked format.
void* CreatePxMeshFromCookedBytes(bool convex, const void* data, UInt32 size);
