#pragma once

// Bakes a skybox material into an order-2 ambient probe on the GPU: the sky is rendered into the
// six faces of a small cube, each face read back and projected onto the basis. Main thread only.

#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"

struct ImageReference;
namespace Orvex
{
class Material;
}

// Adds one read-back face's projection to the output probe, each face counting as a sixth of the
// sphere. An "ARGB 32 bit" face is taken as gamma-encoded, a float face as written in the active
// colour space; either is brought to the requested space.
class CalculateAmbientFaceProcessor
{
  public:
    CalculateAmbientFaceProcessor(SphericalHarmonicsL2& output, ColorSpace colorSpace)
        : m_Output(output)
        , m_ColorSpace(colorSpace)
    {
    }
    void operator()(const ImageReference& face, int faceIndex, const Vector3f& right, const Vector3f& up,
                    const Vector3f& forward);

  private:
    SphericalHarmonicsL2& m_Output;
    ColorSpace m_ColorSpace;
};

namespace AmbientProbeBaker
{
// The output is zero, and stays so on false: no material, no render textures, an invalid device
// or no temporary target to draw into.
bool BakeAmbientProbe(Orvex::Material* skybox, ColorSpace colorSpace, SphericalHarmonicsL2& output);
} // namespace AmbientProbeBaker
