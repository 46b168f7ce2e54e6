#include "Runtime/Camera/BaseRenderer.h"

BaseRenderer::BaseRenderer(RendererType type)
    : m_RendererType((UInt8)type)
{
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB::zero;
    m_TransformInfo.localAABB = AABB::zero;
}

BaseRenderer::~BaseRenderer() {}
