#include "Runtime/Camera/OrvexScene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Orvex
{
Scene::Scene()
    : m_Nodes(kMemRenderer)
    , m_Bounds(kMemRenderer)
    , m_BoundsRefresh(kMemRenderer)
{
}

int Scene::AddRenderer(BaseRenderer* renderer)
{
    if (m_RefuseAdditions || renderer == nullptr)
        return -1;
    SceneNode node = {renderer, 0, 0, 0, 0, 0, 0};
    m_Nodes.push_back(node);
    m_Bounds.push_back(AABB::zero);
    return (int)m_Nodes.size() - 1;
}

void Scene::RemoveRenderer(int handle)
{
    if (!IsValidHandle(handle))
    {
        ErrorString("Invalid SceneHandle");
        return;
    }
    const int last = (int)m_Nodes.size() - 1;
    // The removed node's queued refresh goes; the moved node's names its new handle.
    for (size_t i = 0; i < m_BoundsRefresh.size();)
    {
        if (m_BoundsRefresh[i] == handle)
        {
            m_BoundsRefresh.erase(m_BoundsRefresh.begin() + i);
            continue;
        }
        if (m_BoundsRefresh[i] == last)
            m_BoundsRefresh[i] = handle;
        ++i;
    }
    m_Nodes[(size_t)handle] = m_Nodes[(size_t)last];
    m_Bounds[(size_t)handle] = m_Bounds[(size_t)last];
    m_Nodes.resize_uninitialized((size_t)last);
    m_Bounds.resize_uninitialized((size_t)last);
    if (handle != last)
        m_Nodes[(size_t)handle].renderer->NotifySceneHandleChange(handle);
}

void Scene::QueueBoundsRefresh(int handle)
{
    if (m_BoundsRefresh.size() == m_BoundsRefresh.capacity())
        m_BoundsRefresh.reserve(m_BoundsRefresh.capacity() == 0 ? 1 : m_BoundsRefresh.capacity() * 2);
    m_BoundsRefresh.push_back(handle);
}
} // namespace Orvex

Orvex::Scene& GetScene()
{
    static Orvex::Scene s_Scene;
    return s_Scene;
}
