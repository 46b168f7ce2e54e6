#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Interfaces/IParticleSystem.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Mono/VudiDoverezor.h"

#include <algorithm>
#include <map>

namespace
{
struct CameraFilters
{
    std::vector<ImageFilter> afterOpaque;
    std::vector<ImageFilter> atEnd;
};
// By camera instance ID. Main thread only.
std::map<int, CameraFilters>& Filters()
{
    static std::map<int, CameraFilters> s_Filters;
    return s_Filters;
}
} // namespace

RenderManager& GetRenderManager()
{
    static RenderManager s_RenderManager;
    return s_RenderManager;
}

void RenderManager::AddOnRenderObject(ListNode<VudiDoverezor>& node)
{
    if (&node == m_OnRenderObjectCallbacks.end_node())
        return;
    node.RemoveFromList();
    m_OnRenderObjectCallbacks.push_back(node);
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    // Each node goes back to the list just before its call, so one that unlinks is simply gone.
    RenderObjectList remaining;
    remaining.append(m_OnRenderObjectCallbacks);
    while (!remaining.empty())
    {
        ListNode<VudiDoverezor>& node = remaining.front();
        m_OnRenderObjectCallbacks.push_back(node);
        node.GetData()->InvokeOnRenderObject();
    }
}

void AddImageFilter(Orvex::Component& camera, const ImageFilter& filter)
{
    CameraFilters& filters = Filters()[camera.GetInstanceID()];
    (filter.afterOpaque ? filters.afterOpaque : filters.atEnd).push_back(filter);
}

void RemoveImageFilter(Orvex::Component& camera, const ImageFilter& filter)
{
    auto found = Filters().find(camera.GetInstanceID());
    if (found == Filters().end())
        return;
    auto same = [&](const ImageFilter& f)
    { return f.component == filter.component && f.callback == filter.callback; };
    for (std::vector<ImageFilter>* list : {&found->second.afterOpaque, &found->second.atEnd})
        list->erase(std::remove_if(list->begin(), list->end(), same), list->end());
    if (found->second.afterOpaque.empty() && found->second.atEnd.empty())
        Filters().erase(found);
}

std::vector<ImageFilter> GetImageFilters(const Orvex::Component& camera)
{
    std::vector<ImageFilter> all;
    auto found = Filters().find(camera.GetInstanceID());
    if (found == Filters().end())
        return all;
    all = found->second.afterOpaque;
    all.insert(all.end(), found->second.atEnd.begin(), found->second.atEnd.end());
    return all;
}

namespace
{
void (*s_UpdateAllRenderersInternal)() = nullptr; // main thread
}

void RenderManager::SetUpdateAllRenderersInternal(void (*update)())
{
    s_UpdateAllRenderersInternal = update;
}

void RenderManager::UpdateAllRenderers()
{
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncJobs();
    if (s_UpdateAllRenderersInternal != nullptr)
        s_UpdateAllRenderersInternal();
}

namespace
{
void EraseAll(std::vector<int>& list, int instanceID)
{
    list.erase(std::remove(list.begin(), list.end(), instanceID), list.end());
}
} // namespace

RenderManagerCamera* RenderManager::ResolveCamera(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return dynamic_cast<RenderManagerCamera*>(static_cast<Object*>(PPtr<Object>(instanceID)));
}

void RenderManager::AddCamera(RenderManagerCamera* camera)
{
    const int id = camera != nullptr ? camera->GetCameraInstanceID() : 0;
    if (id == 0)
        return;
    if (m_InsideRendering)
    {
        EraseAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    EraseAll(m_OnScreenCameras, id);
    // Equal depths keep the order in which the cameras were added.
    const float depth = camera->GetDepth();
    auto at = m_OnScreenCameras.begin();
    for (; at != m_OnScreenCameras.end(); ++at)
    {
        RenderManagerCamera* other = ResolveCamera(*at);
        if (other != nullptr && other->GetDepth() > depth)
            break;
    }
    m_OnScreenCameras.insert(at, id);
}

void RenderManager::RemoveCamera(RenderManagerCamera* camera)
{
    const int id = camera != nullptr ? camera->GetCameraInstanceID() : 0;
    if (id == 0)
        return;
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    if (m_InsideRendering)
        m_CamerasToRemove.push_back(id);
    else
        EraseAll(m_OnScreenCameras, id);
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnScreenCameras.empty() ? 0 : m_OnScreenCameras.front();
}

void RenderManager::AddRemoveCamerasDelayed()
{
    std::vector<int> removals;
    removals.swap(m_CamerasToRemove);
    for (int id : removals)
        RemoveCamera(ResolveCamera(id));
    std::vector<int> additions;
    additions.swap(m_CamerasToAdd);
    for (int id : additions)
        AddCamera(ResolveCamera(id));
}

void RenderManager::RenderCameras(int)
{
    m_InsideRendering = true;
    // Cameras enabled, disabled or re-sorted while rendering wait in the queues: the list holds.
    for (size_t i = 0; i < m_OnScreenCameras.size(); ++i)
    {
        const int id = m_OnScreenCameras[i];
        RenderManagerCamera* camera = ResolveCamera(id);
        m_CurrentCamera = camera != nullptr ? id : 0;
        if (camera != nullptr && camera->IsCameraEnabled())
            camera->Render();
    }
    m_InsideRendering = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    for (int id : m_OnScreenCameras)
        if (RenderManagerCamera* camera = ResolveCamera(id))
            camera->WindowSizeHasChanged();
}
