#pragma once

// The built-in resources' meshes, built with the engine's own mesh setters: positions, normals and
// uvs, one submesh of triangles wound clockwise when seen from outside, as the engine culls.
class Mesh;

enum PrimitiveMeshKind
{
    kPrimitiveCube,        // 1 x 1 x 1, four vertices a face: 24
    kPrimitiveSphere,      // radius 0.5, 24 segments round and 16 from pole to pole
    kPrimitiveCapsule,     // radius 0.5, 2 high: two half spheres joined by a tube
    kPrimitiveCylinder,    // radius 0.5, 2 high, with caps
    kPrimitivePlane,       // 10 x 10 in x and z facing up, 11 x 11 vertices
    kPrimitiveQuad,        // 1 x 1 in x and y facing -z
    kPrimitiveIcosahedron, // the twenty faces, radius 0.5
    kPrimitiveIcosphere,   // the icosahedron's faces split twice, on the sphere of radius 0.5
    kPrimitivePyramid,     // a 1 x 1 base at y = -0.5 and its apex at y = 0.5, flat faces
};

// A new mesh of that kind under the name, readable by scripts; null when no mesh can be made.
Mesh* MakePrimitiveMesh(PrimitiveMeshKind kind, const char* name);
