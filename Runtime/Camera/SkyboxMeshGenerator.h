#pragma once

// The view bases of the six cube-map faces, and the least of the sky drawing that renders a skybox
// material into cube faces: a six-sided sky face by face, any other sky over a closed mesh around
// the origin whose texture coordinates are its directions.

#include "Runtime/Math/Vector3.h"

namespace Orvex
{
class Material;
}

// Per face, in the order +X, -X, +Y, -Y, +Z, -Z: the rows of the face's view rotation.
extern const Vector3f kCubemapOrthoBases[6][3];

class SkyboxGenerator
{
  public:
    // Pass `face` of the material's active subshader over that face of the unit sky cube
    // (faces +Z, -Z, +X, -X, +Y, -Y for passes 0 to 5). Sets no matrices.
    static void RenderSingleFace(Orvex::Material* material, int face);
    // Every pass of light mode "ALWAYS", "VERTEX" or "FORWARDBASE" over the whole sky.
    static void RenderAllFaces(Orvex::Material* material);
};
