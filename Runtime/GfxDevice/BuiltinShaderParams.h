#pragma once

// The device's record of the built-in shader values that render loops fill and shaders read.
// Indices follow the built-in name tables.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Types.h"

enum BuiltinShaderVectorParam
{
    kShaderVecLightColor0 = 0,     // to 7
    kShaderVecLightPosition0 = 8,  // to 15
    kShaderVecSpotDirection0 = 16, // to 23
    kShaderVecLightAtten0 = 24,    // to 31
    kShaderVecLightModelAmbient = 32,
    kShaderVecWorldSpaceLightPos0 = 33,
    kShaderVecPixelLightColor0 = 34, // _LightColor0, the pixel light of a forward pass
    kShaderVecProjectionParams = 36,
    kShaderVecLODFade = 59,
    kShaderVecLightmapST = 60,
    kShaderVec4LightPosX0 = 74,
    kShaderVec4LightPosY0 = 75,
    kShaderVec4LightPosZ0 = 76,
    kShaderVec4LightAtten0 = 77,
    kShaderVecFogStart = 78,
    kShaderVecFogEnd = 79,
    kShaderVecFogDensity = 80,
    kShaderVecFogColor = 81,
    kShaderVecFogParams = 82,
    kShaderVecCameraWorldClipPlanes0 = 86, // to 91
    kShaderVecAmbientSky = 92,
    kShaderVecAmbientGround = 93,
    kShaderVecCount = 153,
};

enum BuiltinShaderMatrixParam
{
    kShaderMatView = 0,           // orvex_MatrixV
    kShaderMatProjection = 1,     // glstate_matrix_projection
    kShaderMatViewProjection = 2, // orvex_MatrixVP
    kShaderMatGUIClipTexture = 12, // _GUIClipTextureMatrix
    kShaderMatProjector = 9,          // _Projector
    kShaderMatProjectorDistance = 10, // _ProjectorDistance
    kShaderMatProjectorClip = 11,     // _ProjectorClip
    kShaderMatLightMatrix = 13,   // _LightMatrix0
    kShaderMatCount = 16,
};

// The per-instance matrices, in the order of their name table.
enum BuiltinShaderInstanceMatrixParam
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,    // _Object2World
    kShaderInstanceMatInvM = 3, // _World2Object
    kShaderInstanceMatTransMV = 4,
    kShaderInstanceMatInvTransMV = 5,
};

enum
{
    kShaderInstanceMatCount = 6,
    kShaderTexEnvCount = 24,
    kMaxSupportedVertexLights = 8,
};

class BuiltinShaderParamValues
{
  public:
    // Everything zero except x of the eight light positions, which is 1.
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(BuiltinShaderVectorParam param) const { return m_Vectors[param]; }
    Vector4f& GetWritableVectorParam(BuiltinShaderVectorParam param) { return m_Vectors[param]; }
    void SetVectorParam(BuiltinShaderVectorParam param, const Vector4f& value) { m_Vectors[param] = value; }

    const Matrix4x4f& GetMatrixParam(BuiltinShaderMatrixParam param) const { return m_Matrices[param]; }
    Matrix4x4f& GetWritableMatrixParam(BuiltinShaderMatrixParam param) { return m_Matrices[param]; }
    void SetMatrixParam(BuiltinShaderMatrixParam param, const Matrix4x4f& value)
    {
        m_Matrices[param] = value;
    }

  private:
    Vector4f m_Vectors[kShaderVecCount];
    Matrix4x4f m_Matrices[kShaderMatCount];
};

// The current device's built-in values, or a process-wide record while no device exists; follows
// SetGfxDevice and DestroyGfxDevice, so that every shader property lookup of a built-in name is
// one load and an index.
extern BuiltinShaderParamValues* g_CurrentBuiltinParamValues;

// For each per-instance matrix, where a program reads it.
struct BuiltinShaderParamIndices
{
    struct MatrixParamData
    {
        SInt32 gpuIndex; // -1: the program has no such parameter
        SInt16 rows;
        SInt16 cols;
    };
    MatrixParamData mat[kShaderInstanceMatCount];

    // Every entry unused.
    BuiltinShaderParamIndices();
    // For a per-instance matrix name: stores where the program reads it and returns true.
    bool CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols);
};
