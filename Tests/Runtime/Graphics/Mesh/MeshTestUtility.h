#pragma once

// Meshes made in code for tests that need no class registry: made and freed directly.

#include "Runtime/Graphics/Mesh/Mesh.h"

#include <memory>

struct TestMeshDeleter
{
    void operator()(Mesh* mesh) const { ORVEX_DELETE(mesh, kMemBaseObject); }
};
typedef std::unique_ptr<Mesh, TestMeshDeleter> TestMeshPtr;

inline TestMeshPtr NewTestMesh()
{
    return TestMeshPtr(ORVEX_NEW(Mesh, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal));
}

// count vertices of the mask's channels in the default layout, one stream, from packed bytes.
inline void SetTestMeshVertices(Mesh& mesh, UInt32 channels, const void* bytes, int count)
{
    mesh.ResizeVertices((unsigned)count, channels);
    mesh.SetVertexData(bytes, mesh.GetVertexData().GetStream(0).stride, (size_t)count, 0, 0);
}
