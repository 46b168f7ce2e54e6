#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cstring>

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

int GetChannelFormatSize(UInt8 format)
{
    switch (format)
    {
    case kChannelFormatFloat:
        return 4;
    case kChannelFormatFloat16:
        return 2;
    case kChannelFormatColor:
        return 4;
    default:
        return 1;
    }
}

bool VertexChannelsInfo::operator<(const VertexChannelsInfo& o) const
{
    return memcmp(channels, o.channels, sizeof(channels)) < 0;
}

bool VertexChannelsInfo::operator==(const VertexChannelsInfo& o) const
{
    return memcmp(channels, o.channels, sizeof(channels)) == 0;
}

void TransformVerticesStridedREF(UInt8* dest, int destStride, const Matrix4x4f& matrix,
                                 const UInt8* positions, const UInt8* normals, const UInt8* tangents,
                                 int sourceStride, const UInt8* copySource, int copyStride, int copyBytes,
                                 int count, UInt32 flags)
{
    Matrix4x4f normalMatrix = matrix;
    if (flags & kGfxTransformVerticesNormalInverseTranspose)
    {
        Matrix4x4f inverse;
        if (Matrix4x4f::Invert_General3D(matrix, inverse))
            normalMatrix = inverse.Transpose();
    }
    const UInt32 white = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i)
    {
        UInt8* out = dest + (size_t)i * destStride;
        Vector3f v;
        memcpy(&v, positions + (size_t)i * sourceStride, sizeof(v));
        v = matrix.MultiplyPoint3(v);
        memcpy(out, &v, sizeof(v));
        out += sizeof(v);
        if (normals != nullptr)
        {
            Vector3f n;
            memcpy(&n, normals + (size_t)i * sourceStride, sizeof(n));
            n = normalMatrix.MultiplyVector3(n);
            memcpy(out, &n, sizeof(n));
            out += sizeof(n);
        }
        if (flags & kGfxTransformVerticesWhiteColor)
        {
            memcpy(out, &white, sizeof(white));
            out += sizeof(white);
        }
        if (copyBytes > 0)
        {
            memcpy(out, copySource + (size_t)i * copyStride, (size_t)copyBytes);
            out += copyBytes;
        }
        if (tangents != nullptr)
        {
            Vector4f t;
            memcpy(&t, tangents + (size_t)i * sourceStride, sizeof(t));
            const Vector3f d = matrix.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            t = Vector4f(d, t.w);
            memcpy(out, &t, sizeof(t));
        }
    }
}
