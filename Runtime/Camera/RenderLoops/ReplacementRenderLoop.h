#pragma once

// Rendering a set of objects with a replacement shader whose sub-shader is chosen per object by a
// shader tag, and the camera's depth pass with shadow-caster passes. No lighting; every pass of
// the chosen sub-shader, object by object, in an order that keeps equal state together and draws
// near objects first. Uses the render manager's current camera for the view.

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

#include <string>

class Shader;
struct VisibleNode;
namespace Glintwork
{
class ShaderPassContext;
}

// One object of a replacement or depth pass.
struct RODataReplacement
{
    UInt32 sortKey; // bits 4-8 material ID, 9-18 depth, 19-26 static batch, 27-31 sub-shader
    SInt32 subShaderIndex;
    Orvex::Material* material;
    const VisibleNode* visibleNode;
    Shader* shader;
    SInt32 sourceMaterialIndex;
    UInt32 sortingKey;
    SInt16 distanceSortPriority;
};

struct ROSorterReplacement
{
    bool operator()(const RODataReplacement& a, const RODataReplacement& b) const;
};

// The sort key of an entry from its material's instance ID, depth, static batch and sub-shader.
UInt32 ReplacementSortKey(int materialInstanceID, float depth, int staticBatchIndex, int subShaderIndex);

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, Shader* shader, const std::string& tagName,
                                  Glintwork::ShaderPassContext& context);
void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                                  Glintwork::ShaderPassContext& context);
void RenderSceneShaderReplacement(const RenderObjectDataContainer& objects, Shader* shader,
                                  const std::string& tagName, Glintwork::ShaderPassContext& context);
void RenderSceneDepthPass(const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                          bool breakNonStaticBatches, Glintwork::ShaderPassContext& context);
void RenderSceneDepthPass(RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                          bool breakNonStaticBatches, Glintwork::ShaderPassContext& context);
