#pragma once

// The mesh reads shared by the particle renderer and the shape module.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;

// The referenced object when it is a mesh (loaded when needed); null for none or another class.
Mesh* ResolveParticleMesh(PPtr<Mesh> reference);
// The first submesh's 16-bit indices as a triangle list, a strip expanded; false (out empty) for
// any other topology. The indices are not checked against the vertex count.
bool GetFirstSubMeshTriangleList(const Mesh& mesh, dynamic_array<UInt16>& out);
