#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct ColorRGBAf;
namespace Glintwork
{
struct FloatVal;
struct VectorVal;
class PropertySheet;
class ShaderPassContext;
class SubProgram;
} // namespace Glintwork

// Fixed-function state, clears and full-screen quads on a device. While the device records a
// display list the state setters hand it the unresolved values, so the list can patch them when
// it replays; otherwise they resolve them from the sheet and the pass context.
namespace GraphicsHelper
{
// Binds the six stages' sub-programs (null: none for that stage). A threadable device gets the
// programs, their parameters and value buffers prepared from the sheet and context; any other
// device resolves the sub-programs itself.
void SetShaders(GfxDevice& device, Glintwork::SubProgram* const* subPrograms,
                const Glintwork::PropertySheet* sheet, const Glintwork::ShaderPassContext& context);

void Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth, unsigned int stencil,
           const Glintwork::ShaderPassContext& context);
// Clears by drawing a full-screen quad with pass (clearFlags & 7) of the built-in clear shader;
// nothing without that shader or when its active sub-shader has not exactly 8 passes. Depth and
// stencil values are not used.
void ClearByDrawingQuad(unsigned int clearFlags, const ColorRGBAf& color, float depth, unsigned int stencil,
                        const Glintwork::ShaderPassContext& context);
// A white unit quad at depth 0.1 in immediate mode, texture coordinates (0..u, 0..v) on every
// unit, v running downwards when flipped.
void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flip, float u, float v);

void SetBlendState(const DeviceBlendState* state, const Glintwork::FloatVal& alphaRef,
                   const Glintwork::PropertySheet* sheet, const Glintwork::ShaderPassContext& context);
void SetFFMaterial(const Glintwork::VectorVal& ambient, const Glintwork::VectorVal& diffuse,
                   const Glintwork::VectorVal& specular, const Glintwork::VectorVal& emissive,
                   const Glintwork::FloatVal& shininess, const Glintwork::PropertySheet* sheet,
                   const Glintwork::ShaderPassContext& context);
void SetFFColor(const Glintwork::VectorVal& color, const Glintwork::PropertySheet* sheet,
                const Glintwork::ShaderPassContext& context);
void EnableFFFog(FogMode mode, const Glintwork::FloatVal& start, const Glintwork::FloatVal& end,
                 const Glintwork::FloatVal& density, const Glintwork::VectorVal& color,
                 const Glintwork::PropertySheet* sheet, const Glintwork::ShaderPassContext& context);
// Binds the surfaces, taking each one's pending load and store actions (and clearing them).
void SetRenderTargets(GfxDevice& device, int colorCount, const RenderSurfaceHandle* colors,
                      RenderSurfaceHandle depth, int mipLevel, CubemapFace face, UInt32 flags);
// Moves a surface's pending load and store actions into the given bytes (0 for no surface) and
// clears them on the surface, so they are used once.
void TakePendingActions(RenderSurfaceHandle surface, UInt8& loadAction, UInt8& storeAction);
} // namespace GraphicsHelper
