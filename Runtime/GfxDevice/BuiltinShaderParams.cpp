#include "Runtime/GfxDevice/BuiltinShaderParams.h"

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Vector4f& v : m_Vectors)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (Matrix4x4f& m : m_Matrices)
        for (float& f : m.m_Data)
            f = 0.0f;
    for (int i = 0; i < kMaxSupportedVertexLights; ++i)
        m_Vectors[kShaderVecLightPosition0 + i].x = 1.0f;
}
