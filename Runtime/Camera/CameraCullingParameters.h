#pragma once

// What a caller asks of one camera's cull: the replacement shader and the cull flags.

#include "Runtime/Utilities/Types.h"

class Camera;
class Shader;

enum CullFlag
{
    kCullForce = 1 << 0,     // cull even an inactive or disabled camera
    kCullOcclusion = 1 << 1, // use the scene's occlusion data
    kCullLights = 1 << 2,    // cull lights and prepare shadow-caster culling
};

struct ShaderReplaceData
{
    Shader* replacementShader; // null: none
    int replacementTagID;      // -1: no tag
};

struct CameraCullingParameters
{
    explicit CameraCullingParameters(Camera& camera, int flags)
        : m_Camera(&camera)
        , m_CullFlags(flags)
        , m_OcclusionQueryFlags(0)
    {
        m_ShaderReplace.replacementShader = nullptr;
        m_ShaderReplace.replacementTagID = -1;
    }

    Camera* m_Camera;
    ShaderReplaceData m_ShaderReplace;
    int m_CullFlags;
    UInt32 m_OcclusionQueryFlags;
};
