#pragma once

// The sky as the realtime solve's emissive environment: a cube of n x n RGBA float texels per
// face, faces in the order of kCubemapOrthoBases, each face's rows in read-back order. A skybox
// ambient renders the skybox material once per face and reads it back; any other ambient (or no
// skybox material) fills the cube with the flat ambient sky colour. Main thread, where rendering
// is allowed.

#include "Runtime/Math/Vector3.h"

class ImageReference;

// Converts one read-back face (A, R, G, B channels, 8-bit or float) into packed R, G, B, A floats
// scaled by the ambient intensity; 8-bit faces are also scaled to [0, 1] and, in linear colour
// space, linearised first (in place).
class CalculateEnlightenEnvironmentFaceProcessor
{
  public:
    CalculateEnlightenEnvironmentFaceProcessor(float* out, float intensity)
        : m_Out(out)
        , m_Intensity(intensity)
    {
    }
    // The bases are those of the face; they are not needed to place it.
    void operator()(ImageReference& image, int face, const Vector3f& x, const Vector3f& y, const Vector3f& z) const;

  private:
    float* m_Out;
    float m_Intensity;
};

// out holds 6 x n x n x 4 floats. False when out is null or the sky cannot be rendered (no render
// textures, an invalid device, no temporary target, the material gone); out is then partly or not
// written.
bool GenerateEnvironmentData(int n, float* out);
