/*
 * Gives a renderer identity placement and empty bounds to start with, maps unusable lightmap
 * indices to the stored "none", and reads render options from the current quality level.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Utilities/LogAssert.h"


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
    // 255 itself passes the range test, so it too reads back as -1.
    if (index == -1)
        index = 255;
    else if (index < 0 || index > 255)
    {
        ErrorString("Lightmap index must be less than 255");
        index = 255;
    }
    GetLightmapIndexRef(type) = (UInt16)index;
}

int BaseRenderer::GetCurrentRenderOptions()
{
    return GetCurrentQualitySetting().softVegetation ? 1 : 0;
}
