#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cstring>
#include <xmmintrin.h>

namespace
{
GfxDeviceServiceHooks s_Hooks; // zero: every slot empty

const float s_DefaultFloat = 0.0f;
const Vector4f s_DefaultVector(0.0f, 0.0f, 0.0f, 0.0f);
const Matrix4x4f s_DefaultMatrix = Matrix4x4f::CreateIdentity();
const ComputeBufferID s_DefaultComputeBuffer;
} // namespace

void SetGfxDeviceServiceHooks(const GfxDeviceServiceHooks* hooks)
{
    if (hooks != nullptr)
        s_Hooks = *hooks;
    else
        memset(&s_Hooks, 0, sizeof(s_Hooks));
}

const GfxDeviceServiceHooks& GetGfxDeviceServiceHooks()
{
    return s_Hooks;
}

namespace Glintwork
{
namespace shaderprops
{
namespace
{
// A value by name through the shader system's slot; the default when it has no name or there
// is no shader system.
template <class T, class Hook>
const T* LookUpValue(Hook hook, const T& fallback, const PropertySheet* sheet,
                     const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location)
{
    if (name.index == -1)
    {
        location = kPropertyLocationNoName;
        return &fallback;
    }
    if (hook != nullptr)
        return hook(sheet, context, name.index, location);
    location = kPropertyLocationNotFound;
    return &fallback;
}
} // namespace

const float* GetFloat(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                      PropertyLocation& location)
{
    return LookUpValue(s_Hooks.getFloat, s_DefaultFloat, sheet, context, name, location);
}

const Vector4f* GetVector(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                          PropertyLocation& location)
{
    return LookUpValue(s_Hooks.getVector, s_DefaultVector, sheet, context, name, location);
}

const Matrix4x4f* GetMatrix(const PropertySheet* sheet, const ShaderPassContext& context,
                            FastPropertyName name, PropertyLocation& location)
{
    return LookUpValue(s_Hooks.getMatrix, s_DefaultMatrix, sheet, context, name, location);
}

const ComputeBufferID* GetComputeBuffer(const PropertySheet* sheet, const ShaderPassContext& context,
                                        FastPropertyName name, PropertyLocation& location)
{
    return LookUpValue(s_Hooks.getComputeBuffer, s_DefaultComputeBuffer, sheet, context, name, location);
}

TexEnv* GetTexEnv(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                  TextureDimension dimension, PropertyLocation& location)
{
    location = kPropertyLocationNotFound;
    if (s_Hooks.getTexEnv != nullptr)
        return s_Hooks.getTexEnv(sheet, context, name.index, dimension, location);
    return nullptr;
}
} // namespace shaderprops

TexEnv* GetTexEnvForBinding(const TextureBinding& binding, const PropertySheet* sheet,
                            const ShaderPassContext& context)
{
    PropertyLocation location;
    return shaderprops::GetTexEnv(sheet, context, binding.texName, (TextureDimension)5, location);
}

float FloatVal::Get(const PropertySheet* sheet, const ShaderPassContext& context) const
{
    if (name.index == -1)
        return val;
    PropertyLocation location;
    return *shaderprops::GetFloat(sheet, context, name, location);
}

Vector4f VectorVal::Get(const PropertySheet* sheet, const ShaderPassContext& context) const
{
    if (name.index != -1)
    {
        PropertyLocation location;
        return *shaderprops::GetVector(sheet, context, name, location);
    }
    return Vector4f(val[0].Get(sheet, context), val[1].Get(sheet, context), val[2].Get(sheet, context),
                    val[3].Get(sheet, context));
}
} // namespace Glintwork

void PrepareTextureStage(const Glintwork::TextureBinding& binding, const Glintwork::PropertySheet* sheet,
                         const Glintwork::ShaderPassContext& context, TexEnvData& data, Vector4f& scaleOffset)
{
    data = TexEnvData();
    scaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Glintwork::TexEnv* texEnv = Glintwork::GetTexEnvForBinding(binding, sheet, context);
    if (texEnv == nullptr)
        return;
    if (s_Hooks.prepareTexEnvData != nullptr)
        s_Hooks.prepareTexEnvData(*texEnv, &data);
    if (s_Hooks.getTexEnvScaleOffset != nullptr)
    {
        float texelScaleX = 1.0f, texelScaleY = 1.0f;
        s_Hooks.getTexEnvScaleOffset(*texEnv, scaleOffset, texelScaleX, texelScaleY);
        scaleOffset.x *= texelScaleX;
        scaleOffset.y *= texelScaleY;
    }
}

