#pragma once

// What the camera reaches of the render loops, which live in the library above the cameras: a
// slot that InstallRenderLoops fills. With the slot empty a camera still clears, sets up and
// fires its callbacks, but draws no objects. Main thread only.

#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"

#include <string>

class Camera;
class ImageFilters;
class RenderLoop;
class RenderTexture;
class Shader;
struct CullResults;
namespace Orvex
{
class Material;
}
namespace Glintwork
{
class ShaderPassContext;
}

struct RenderLoopSlot
{
    RenderLoop* (*createRenderLoop)(Camera& camera) = nullptr;
    void (*deleteRenderLoop)(RenderLoop* loop) = nullptr;
    ImageFilters& (*getImageFilters)(RenderLoop& loop) = nullptr;
    void (*doRenderLoop)(RenderLoop& loop, int renderingPath, CullResults& results, bool skipRenderables) = nullptr;
    void (*renderImageFilters)(RenderLoop& loop, RenderTexture* target, bool opaqueOnly) = nullptr;
    void (*cleanupAfterRenderLoop)(RenderLoop& loop) = nullptr;
    RenderTexture* (*getTempBuffer)(RenderLoop* loop, BuiltinRenderTextureType type) = nullptr;
    // The camera's depth texture and depth-normals texture passes over the visible nodes.
    void (*renderSceneDepthPass)(const CullResults& results, Glintwork::ShaderPassContext& context) = nullptr;
    void (*renderSceneShaderReplacement)(const CullResults& results, Shader* shader, const std::string& tag,
                                         Glintwork::ShaderPassContext& context) = nullptr;
    void (*renderSkybox)(Orvex::Material* material, const Camera& camera) = nullptr;
    // The material of the camera's own enabled skybox component, or null.
    Orvex::Material* (*customSkyboxMaterial)(const Camera& camera) = nullptr;
    // Whether the quality level and the device give shadows; false while the slot is empty.
    bool (*shouldUseShadows)(bool) = nullptr;
};
RenderLoopSlot& GetRenderLoopSlot();
