#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Interfaces/IParticleSystem.h"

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
