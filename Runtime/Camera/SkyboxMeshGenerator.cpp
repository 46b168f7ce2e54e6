#include "Runtime/Camera/SkyboxMeshGenerator.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstring>
#include <strings.h>

const Vector3f kCubemapOrthoBases[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

namespace
{
// Corners top-left, top-right, bottom-right, bottom-left of the faces +Z, -Z, +X, -X, +Y, -Y.
const float kFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
// Texture coordinates of the corners in the same order.
const float kFaceUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// The two triangles of a face over its corners.
const int kFaceTriangles[6] = {0, 1, 2, 0, 2, 3};

// Each face seen from the inside, as the six-face mesh is laid out; directions as texture
// coordinates when asked.
void DrawFaces(GfxDevice& device, const ChannelAssigns* channels, int first, int count, bool directions)
{
    device.ImmediateBegin(kPrimitiveTriangles, channels);
    for (int face = first; face < first + count; ++face)
    {
        for (int k : kFaceTriangles)
        {
            const float* corner = kFaceCorners[face][k];
            device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
            if (directions)
                device.ImmediateTexCoordAll(corner[0], corner[1], corner[2]);
            else
                device.ImmediateTexCoordAll(kFaceUV[k][0], kFaceUV[k][1], 0.0f);
            device.ImmediateVertex(corner[0], corner[1], corner[2]);
        }
    }
    device.ImmediateEnd();
}

bool IsSkyLightMode(const Glintwork::Pass& pass)
{
    static const char* const kSkyModes[] = {"ALWAYS", "VERTEX", "FORWARDBASE"};
    const int value = pass.GetTag(Glintwork::GetShaderTagID("LIGHTMODE"));
    if (value < 0)
        return true; // no tag: always
    const char* name = Glintwork::GetShaderTagName(value);
    if (name == nullptr)
        return false;
    for (const char* mode : kSkyModes)
    {
        if (strcasecmp(name, mode) == 0)
            return true;
    }
    return false;
}
} // namespace

void SkyboxGenerator::RenderSingleFace(Orvex::Material* material, int face)
{
    if (material == nullptr || face < 0 || face >= 6)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        return;
    const ChannelAssigns* channels =
        material->SetPass(face, *Glintwork::g_SharedPassContext, shader->GetActiveSubShaderIndex(), false);
    DrawFaces(GetGfxDevice(), channels, face, 1, false);
}

void SkyboxGenerator::RenderAllFaces(Orvex::Material* material)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr || shader->GetGlintworkShader() == nullptr)
        return;
    const int subShaderIndex = shader->GetActiveSubShaderIndex();
    if (subShaderIndex < 0 || subShaderIndex >= shader->GetGlintworkShader()->GetSubShaderCount())
        return;
    const Glintwork::SubShader& subShader = shader->GetGlintworkShader()->GetSubShader(subShaderIndex);
    for (int pass = 0; pass < subShader.GetPassCount(); ++pass)
    {
        if (!IsSkyLightMode(*subShader.GetPass(pass)))
            continue;
        const ChannelAssigns* channels =
            material->SetPass(pass, *Glintwork::g_SharedPassContext, subShaderIndex, false);
        DrawFaces(GetGfxDevice(), channels, 0, 6, true);
    }
}
