#include "Runtime/Terrain/TreeIntermediateRenderer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Network/ForwardLinearAllocator.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeRenderer.h"

ForwardLinearAllocator* LegacyTreeInstanceRenderer::s_Allocator = nullptr;

void* LegacyTreeInstanceRenderer::operator new(size_t size) noexcept
{
    // Matrix members want 16 bytes.
    return s_Allocator != nullptr ? s_Allocator->allocate(size, 16) : nullptr;
}

void LegacyTreeInstanceRenderer::operator delete(void*)
{
    // Released with the allocator's rewind.
}

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, Mesh* mesh,
                                                       const dynamic_array<Orvex::Material*>& materials,
                                                       const Matrix4x4f& matrix, const AABB& localBounds)
    : m_TreeRenderer(owner)
    , m_InstanceIndex(instanceIndex)
    , m_Materials(&materials)
{
    MeshIntermediateRenderer::Initialize(matrix, mesh, localBounds, PPtr<Orvex::Material>(), 0, 1, true, 0);
    m_CustomProperties = &m_Properties;
}

PPtr<Orvex::Material> LegacyTreeInstanceRenderer::GetMaterial(int index) const
{
    if (index < 0 || index >= (int)m_Materials->size())
        return PPtr<Orvex::Material>();
    return PPtr<Orvex::Material>((*m_Materials)[(size_t)index]);
}

int LegacyTreeInstanceRenderer::GetLayer() const
{
    return m_TreeRenderer.GetLastLayer();
}

void LegacyTreeInstanceRenderer::Update(bool fullyFadedIn)
{
    m_CastShadows = fullyFadedIn ? 1 : 0;
    m_ReceiveShadows = fullyFadedIn ? 1 : 0;
}

void LegacyTreeInstanceRenderer::ApplyLightProbeRule(int offset, bool atCreation)
{
    if (m_LightProbeUsage == 0)
        return;
    if (offset == -1)
    {
        if (atCreation)
            return;
        m_LightProbeUsage = 1;
        m_LightProbeIndex = -1;
        return;
    }
    m_LightProbeUsage = 2;
    m_LightProbeIndex = offset + m_InstanceIndex;
}

const TreeInstance& LegacyTreeInstanceRenderer::GetTree() const
{
    return m_TreeRenderer.GetDatabase()->GetInstances()[(size_t)m_InstanceIndex];
}

void LegacyTreeInstanceRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, subsetIndex, 0);
}
