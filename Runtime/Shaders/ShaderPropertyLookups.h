#pragma once

// Where every value a pass reads comes from: the device's built-in values, the sheet drawn with,
// the global sheet of the pass context, or a default. Each lookup reports the location, which the
// device's display-list recording needs to know what may change after recording. Pointers stay
// valid until the entry changes; nothing allocates. Main thread.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderPropertyTypes.h"

class Matrix4x4f;

namespace Glintwork
{
class TexEnv;

namespace shaderprops
{
// The sheet may be null (display lists replay against the context alone).
const float* GetFloat(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                      PropertyLocation& location);
const Vector4f* GetVector(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                          PropertyLocation& location);
const Matrix4x4f* GetMatrix(const PropertySheet* sheet, const ShaderPassContext& context,
                            FastPropertyName name, PropertyLocation& location);
// Entries holding buffer 0 count as absent.
const ComputeBufferID* GetComputeBuffer(const PropertySheet* sheet, const ShaderPassContext& context,
                                        FastPropertyName name, PropertyLocation& location);
// The slot to bind: one with a texture of the wanted dimension (5: any), trying an empty
// property's default texture before the global texture of its own name; else the default slot
// of that dimension. Never null.
TexEnv* GetTexEnv(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                  TextureDimension wanted, PropertyLocation& location);
// The dimension of the slot a name holds; false (out -1) when none.
bool GetTexEnvInfo(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                   TextureDimension& out);
// Against the shared pass context.
bool GetTexEnvInfoFromName(FastPropertyName name, TextureDimension& out, const PropertySheet* sheet);
} // namespace shaderprops

// GetTexEnv for the stage's property with any dimension (fixed-function stages).
TexEnv* GetTexEnvForBinding(const TextureBinding& binding, const PropertySheet* sheet,
                            const ShaderPassContext& context);

// The current device's built-in values; a process-wide record while no device exists.
BuiltinShaderParamValues& GetBuiltinShaderParamValues();
inline Vector4f& GetBuiltinVector(int number)
{
    return GetBuiltinShaderParamValues().GetWritableVectorParam((BuiltinShaderVectorParam)number);
}

// Fills the device's shader-system slots (the lookups, the slot data, texture support) and the
// device recreation's pass-context steps. Engine start and tests that draw call it.
void InstallShaderDeviceHooks();
} // namespace Glintwork
