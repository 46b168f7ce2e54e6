#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

BaseRenderer::BaseRenderer(RendererType type)
    : m_RendererType((UInt8)type)
{
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB::zero;
    m_TransformInfo.localAABB = AABB::zero;
}

BaseRenderer::~BaseRenderer() {}

void BaseRenderer::SetLightmapIndexIntNoDirty(int index, LightmapType type)
{
    if (index == -1)
        index = 255;
    else if (index < 0 || index > 255)
    {
        char message[64];
        snprintf(message, sizeof(message), "Lightmap index must be less than %d", 255);
        ErrorString(message);
        index = 255;
    }
    GetLightmapIndexRef(type) = (UInt16)index;
}

int BaseRenderer::GetCurrentRenderOptions()
{
    return GetCurrentQualitySetting().softVegetation ? 1 : 0;
}
