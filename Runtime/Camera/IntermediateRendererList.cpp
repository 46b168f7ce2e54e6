#include "Runtime/Camera/IntermediateRenderer.h"

// The list alone: the renderers themselves, with the meshes they draw, belong to the cameras'
// library above the meshes; the scene registry here only queues and destroys them.

IntermediateRenderers::IntermediateRenderers()
    : m_Nodes(kMemRenderer)
    , m_Bounds(kMemRenderer)
{
}

void IntermediateRenderers::Add(BaseRenderer* renderer)
{
    Orvex::SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    node.occlusionObjectIndex = -1;
    node.lodDataIndex = 0;
    node.lodGroupIndex = 0;
    node.lodLevelMask = 0;
    node.needsWillRenderCallback = false;
    node.boundsDirty = false;
    node.pendingRemoval = false;
    if (m_Nodes.size() == m_Nodes.capacity())
        m_Nodes.reserve(m_Nodes.capacity() == 0 ? 1 : m_Nodes.capacity() * 2);
    if (m_Bounds.size() == m_Bounds.capacity())
        m_Bounds.reserve(m_Bounds.capacity() == 0 ? 1 : m_Bounds.capacity() * 2);
    m_Nodes.push_back(node);
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_Bounds.push_back(bounds);
}

void IntermediateRenderers::Clear(int first)
{
    const int count = (int)m_Nodes.size();
    if (first < 0)
        first = 0;
    if (first >= count)
        return;
    for (int i = first; i < count; ++i)
        delete m_Nodes[(size_t)i].renderer; // virtual: the renderer's own class and pool free it
    m_Nodes.resize_uninitialized((size_t)first);
    m_Bounds.resize_uninitialized((size_t)first);
}
