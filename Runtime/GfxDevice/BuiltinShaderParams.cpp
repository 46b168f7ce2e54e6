/*
 * Sets the starting values of the built-in parameter record and notes, by name, where a program
 * reads each per-instance matrix.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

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

BuiltinShaderParamIndices::BuiltinShaderParamIndices()
{
    for (MatrixParamData& entry : mat)
    {
        entry.gpuIndex = -1;
        entry.rows = 0;
        entry.cols = 0;
    }
}

// Other names return false and change nothing, so the caller can handle them differently. A
// repeated name overwrites its entry, and rows and cols must fit in 16 bits.
bool BuiltinShaderParamIndices::CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols)
{
    int index = -1;
    if (!IsShaderInstanceMatrixParam(name, &index))
        return false;
    mat[index].gpuIndex = gpuIndex;
    mat[index].rows = (SInt16)rows;
    mat[index].cols = (SInt16)cols;
    return true;
}
