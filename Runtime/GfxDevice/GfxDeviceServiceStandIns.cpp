#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstring>
#include <xmmintrin.h>

namespace
{
GfxDeviceServiceHooks s_Hooks; // zero until the subsystems above fill their slots at start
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
float FloatVal::Get(const PropertySheet* sheet, const ShaderPassContext& context) const
{
    if (name.index == -1)
        return val;
    PropertyLocation location;
    return *s_Hooks.getFloat(sheet, context, name.index, location);
}

Vector4f VectorVal::Get(const PropertySheet* sheet, const ShaderPassContext& context) const
{
    if (name.index != -1)
    {
        PropertyLocation location;
        return *s_Hooks.getVector(sheet, context, name.index, location);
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
    // GetTexEnvForBinding: any dimension.
    Glintwork::PropertyLocation location;
    Glintwork::TexEnv* texEnv =
        s_Hooks.getTexEnv(sheet, context, binding.texName.index, kTexDimAny, location);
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
