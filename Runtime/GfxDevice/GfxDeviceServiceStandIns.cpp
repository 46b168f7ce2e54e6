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

namespace
{
// A matrix's first three columns and its translation, kept in registers: the destination is
// plain bytes, so with scalar code every store would make the compiler reload the matrix.
struct MatrixColumns
{
    __m128 c0, c1, c2, c3;
    explicit MatrixColumns(const Matrix4x4f& m)
        : c0(_mm_loadu_ps(m.GetPtr()))
        , c1(_mm_loadu_ps(m.GetPtr() + 4))
        , c2(_mm_loadu_ps(m.GetPtr() + 8))
        , c3(_mm_loadu_ps(m.GetPtr() + 12))
    {
    }
};

// The lanes sum in the scalar order, ((m0 x + m4 y) + m8 z) [+ m12], so the results are the
// same bits as Matrix4x4f::MultiplyPoint3 and MultiplyVector3.
inline __m128 MultiplyColumns(const MatrixColumns& m, const UInt8* source)
{
    float v[3];
    memcpy(v, source, sizeof(v));
    const __m128 x = _mm_mul_ps(m.c0, _mm_set1_ps(v[0]));
    const __m128 y = _mm_mul_ps(m.c1, _mm_set1_ps(v[1]));
    const __m128 z = _mm_mul_ps(m.c2, _mm_set1_ps(v[2]));
    return _mm_add_ps(_mm_add_ps(x, y), z);
}

// Writes the three low lanes, exactly 12 bytes; the destination need not be 4-byte aligned.
inline void StoreVector3(UInt8* dest, __m128 value)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(dest), value);
    const float z = _mm_cvtss_f32(_mm_movehl_ps(value, value));
    memcpy(dest + 8, &z, sizeof(z));
}
} // namespace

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
    const MatrixColumns m(matrix);
    const MatrixColumns n(normalMatrix);
    const bool white = (flags & kGfxTransformVerticesWhiteColor) != 0;
    const UInt32 whiteWord = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i)
    {
        UInt8* out = dest + (size_t)i * destStride;
        const size_t source = (size_t)i * sourceStride;
        StoreVector3(out, _mm_add_ps(MultiplyColumns(m, positions + source), m.c3));
        out += sizeof(Vector3f);
        if (normals != nullptr)
        {
            StoreVector3(out, MultiplyColumns(n, normals + source));
            out += sizeof(Vector3f);
        }
        if (white)
        {
            memcpy(out, &whiteWord, sizeof(whiteWord));
            out += sizeof(whiteWord);
        }
        if (copyBytes > 0)
        {
            memcpy(out, copySource + (size_t)i * copyStride, (size_t)copyBytes);
            out += copyBytes;
        }
        if (tangents != nullptr)
        {
            StoreVector3(out, MultiplyColumns(m, tangents + source));
            memcpy(out + sizeof(Vector3f), tangents + source + sizeof(Vector3f), sizeof(float));
        }
    }
}
