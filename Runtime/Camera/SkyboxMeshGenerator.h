#pragma once

// The view bases of the six cube-map faces, and the two cached sky meshes: the six-face cube and
// the finely tessellated sphere whose texture coordinates are its directions. Main thread only.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"

class VertexBuffer;
class VertexDeclaration;
namespace Orvex
{
class Material;
}

// Per face, in the order +X, -X, +Y, -Y, +Z, -Z: the rows of the face's view rotation.
extern const Vector3f kCubemapOrthoBases[6][3];

class SkyboxGenerator
{
  public:
    struct SixFaceVertex
    {
        Vector3f position;
        UInt32 color;
        float uv[2];
    };
    struct CubemapSkyboxVertex
    {
        Vector3f position;
        UInt32 color;
        Vector3f uv; // the cube-map lookup direction
    };
    // Faces +Z, -Z, +X, -X, +Y, -Y, six vertices each, drawn by passes 0 to 5.
    static const SixFaceVertex kSkyboxVB[36];

    static VertexBuffer* GetSixFaceSkyboxVBO();
    static VertexDeclaration* GetSixFaceSkyboxVertexDeclaration(unsigned channels);
    static VertexBuffer* GetCubemapSkyboxVBO();
    static int GetCubemapSkyboxVertexCount();
    static VertexDeclaration* GetCubemapSkyboxVertexDeclaration(unsigned channels);
    // The sphere's vertices, built on first use; the buffer is filled from them.
    static const CubemapSkyboxVertex* GetCubemapSkyboxVertices();
    // Drops both buffers (the next draw rebuilds them); nothing without a device.
    static void ReleaseSkyboxVertexBuffers();

    // Pass `face` of the material's active subshader over that face of the cube. Sets no
    // matrices and no sun.
    static void RenderSingleFace(Orvex::Material* material, int face);
    // Every pass of light mode "ALWAYS", "VERTEX" or "FORWARDBASE" over the sphere.
    static void RenderAllFaces(Orvex::Material* material);
};
