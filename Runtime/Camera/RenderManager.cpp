/*
 * Keeps the cameras in two depth-ordered lists and renders them, those with a target texture
 * separately from the screen's. While either list is being rendered, a flag turns additions and
 * removals into queued requests, which are applied once the flag is cleared, so the lists hold
 * still under those loops. Cameras are stored as instance IDs, with 0 for none, and looked up at
 * each use, so the lists hold no camera pointers that could dangle. The hook functions at the end
 * expose the single instance and the scene to other libraries.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/GI/ReflectionProbes.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/GfxDevice/DisplayDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Mono/VudiDoverezor.h"

#include <algorithm>

namespace
{
RenderManager* s_RenderManager = nullptr; // main thread

void EraseAll(RenderManager::CameraContainer& list, int instanceID)
{
    list.erase(std::remove(list.begin(), list.end(), instanceID), list.end());
}

int CameraID(const Camera* camera)
{
    return camera != nullptr ? camera->GetInstanceID() : 0;
}
} // namespace

RenderManager& GetRenderManager()
{
    Assert(s_RenderManager != nullptr);
    return *s_RenderManager;
}

RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager;
}

void RenderManager::InitializeClass()
{
    Assert(s_RenderManager == nullptr);
    if (s_RenderManager == nullptr)
        s_RenderManager = ORVEX_NEW(RenderManager, kMemRenderer)();
    WindowRectMayHaveChanged();
}

void RenderManager::CleanupClass()
{
    if (s_RenderManager == nullptr)
        return;
    // The script components' nodes outlive the list: unlink them first.
    s_RenderManager->m_OnRenderObjectCallbacks.clear();
    ORVEX_DELETE(s_RenderManager, kMemRenderer);
    s_RenderManager = nullptr;
    WindowRectMayHaveChanged();
}

// The cast yields null for an ID that names another kind of object, so callers must test the
// result.
Camera* RenderManager::ResolveCamera(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return dynamic_cast<Camera*>(static_cast<Object*>(PPtr<Object>(instanceID)));
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = CameraID(camera);
}

// Adding a listed camera again moves it: outside rendering it first leaves both lists, so a
// changed depth or target takes effect and no ID is listed twice.
void RenderManager::AddCamera(Camera* camera)
{
    const int id = CameraID(camera);
    if (id == 0)
        return;
    if (m_InsideRendering)
    {
        // The latest request wins, so a pending removal of the same camera is cancelled.
        EraseAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    EraseAll(m_OnScreenCameras, id);
    EraseAll(m_OffScreenCameras, id);
    // Target buffers set without a texture still count as the screen's.
    CameraContainer& list = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_OnScreenCameras;
    const float depth = camera->GetDepth();
    // Stops at the first camera of greater depth. Into depths 0, 1, 1, 2 a new 1 goes in fourth
    // place, after its equals. An ID that no longer resolves is passed over.
    auto at = list.begin();
    for (; at != list.end(); ++at)
    {
        const Camera* other = ResolveCamera(*at);
        if (other != nullptr && other->GetDepth() > depth)
            break;
    }
    list.insert(at, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int id = CameraID(camera);
    if (id == 0)
        return;
    // Clearing both queues lets a removal cancel an addition still waiting, and keeps a removal
    // from being queued twice.
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    if (m_InsideRendering)
        m_CamerasToRemove.push_back(id);
    else
    {
        EraseAll(m_OnScreenCameras, id);
        EraseAll(m_OffScreenCameras, id);
    }
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnScreenCameras.empty() ? 0 : m_OnScreenCameras.front();
}

void RenderManager::AddRemoveCamerasDelayed()
{
    // Removals before additions; the queues may grow while they are applied only outside
    // rendering, where the calls act at once.
    CameraContainer removals;
    // Swapped into a local because RemoveCamera erases from m_CamerasToRemove itself, which would
    // upset a loop over that queue; the additions are handled alike. The rendering flag must
    // already be clear, or each call would only queue its request again.
    removals.swap(m_CamerasToRemove);
    for (int id : removals)
        RemoveCamera(ResolveCamera(id));
    CameraContainer additions;
    additions.swap(m_CamerasToAdd);
    for (int id : additions)
        AddCamera(ResolveCamera(id));
}

namespace
{
// Culls the camera and renders it when it is still enabled afterwards: a callback may disable it.
void CullAndRender(Camera& camera)
{
    CullResults results;
    // Tested before culling as well: a camera disabled by an earlier camera's callback can still
    // be in the list, as its removal waits for the end of the loop.
    if (!camera.IsAddedToManager())
        return;
    camera.Cull(results);
    if (camera.IsAddedToManager() && Glintwork::g_SharedPassContext != nullptr)
        camera.Render(results, *Glintwork::g_SharedPassContext, kRenderSetTarget);
}
} // namespace

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRendering = true;
    // The current viewport follows the camera last set up, so it is saved here and put back after
    // the cameras and the probe update have run.
    const RectT<int> viewport = m_CurrentViewport;
    // Changes wait in the queues meanwhile: the list holds still.
    for (size_t i = 0; i < m_OffScreenCameras.size(); ++i)
    {
        Camera* camera = ResolveCamera(m_OffScreenCameras[i]);
        SetCurrentCamera(camera);
        if (camera != nullptr)
            CullAndRender(*camera);
    }
    // Lookups and realtime probe renders, once a frame before the on-screen cameras.
    if (g_ReflectionProbesSlot.update != nullptr)
        g_ReflectionProbesSlot.update();
    m_CurrentViewport = viewport;
    m_InsideRendering = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RenderCameras(int)
{
    m_InsideRendering = true;
    Orvex::Scene& scene = GetScene();
    for (size_t i = 0; i < m_OnScreenCameras.size(); ++i)
    {
        // An ID that does not resolve makes the current camera 0 and still gets the scene's begin
        // and end calls. A camera whose display cannot be used gets neither.
        Camera* camera = ResolveCamera(m_OnScreenCameras[i]);
        if (camera != nullptr && !CanRenderCamera(camera))
            continue;
        scene.BeginCameraRender();
        SetCurrentCamera(camera);
        if (camera != nullptr && camera->GetStereoEnabled())
        {
            if (camera->IsAddedToManager())
                camera->RenderStereo(kRenderSetTarget);
        }
        else if (camera != nullptr)
            CullAndRender(*camera);
        scene.EndCameraRender();
    }
    m_InsideRendering = false;
    AddRemoveCamerasDelayed();
}

// The camera must not be null. While no display lookup function is installed, only display 0 can
// render.
bool RenderManager::CanRenderCamera(const Camera* camera)
{
    const int display = camera->GetTargetDisplay();
    if (display == 0)
        return true;
    const DisplayManagerSlot& slot = GetDisplayManagerSlot();
    const DisplayDevice* device =
        slot.getDisplayDeviceAt != nullptr ? slot.getDisplayDeviceAt(display) : nullptr;
    return device != nullptr && device->active;
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // The version moves before the cameras are told, so one that compares versions in its handler
    // already sees the change. The loop below walks the live list, so outside rendering a handler
    // must not add or remove cameras.
    WindowRectMayHaveChanged();
    for (int id : m_OnScreenCameras)
        if (Camera* camera = ResolveCamera(id))
            camera->WindowSizeHasChanged();
}

void RenderManager::AddCameraRenderable(Renderable* renderable, int queue)
{
    // A multimap inserts after the entries of an equal key.
    m_Renderables.insert(std::make_pair(queue, renderable));
}

// The map holds plain pointers and nothing here deletes them, so a renderable must be removed
// before it is destroyed.
void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void RenderManager::AddOnRenderObject(ListNode<VudiDoverezor>& node)
{
    if (&node == m_OnRenderObjectCallbacks.end_node())
        return;
    // Unlinking first turns a repeated add into a move to the end of the list.
    node.RemoveFromList();
    m_OnRenderObjectCallbacks.push_back(node);
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    // Each node goes back to the list just before its call, so one that unlinks is simply gone.
    RenderObjectList remaining;
    // Takes over the whole list. With A, B and C listed, if A's call unlinks B, then C is next and
    // the list ends as A, C. A node linked during a call joins the member list, not this one. No
    // node is touched after its own call, so it may unlink itself.
    remaining.append(m_OnRenderObjectCallbacks);
    while (!remaining.empty())
    {
        ListNode<VudiDoverezor>& node = remaining.front();
        m_OnRenderObjectCallbacks.push_back(node);
        node.GetData()->InvokeOnRenderObject();
    }
}

void RenderManager::UpdateAllRenderers()
{
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncJobs();
    Renderer::UpdateAllRenderersInternal();
}

std::vector<ImageFilter> GetImageFilters(Orvex::Component& component)
{
    std::vector<ImageFilter> all;
    Camera* camera = dynamic_cast<Camera*>(&component);
    ImageFilters* filters = camera != nullptr ? camera->GetImageFilters() : nullptr;
    if (filters == nullptr)
        return all;
    all = filters->GetOpaqueFilters();
    all.insert(all.end(), filters->GetFinalFilters().begin(), filters->GetFinalFilters().end());
    return all;
}

// Sets up drawing in window pixels. Only the viewport is flipped for the device; the projection is
// built from the window rectangle as it stands. Without a manager the size is 128 by 128, the same
// as a new manager's default.
void SetupPixelCorrectCoordinates()
{
    GfxDevice& device = GetGfxDevice();
    const Rectf window =
        s_RenderManager != nullptr ? s_RenderManager->GetWindowRect() : Rectf(0, 0, 128, 128);
    RectT<int> viewport = RectfToRectInt(window);
    FlipScreenRectIfNeeded(device, viewport);
    device.SetViewport(viewport);
    Matrix4x4f projection;
    CalcPixelMatrix(window, projection);
    ApplyTexelOffsetsToPixelMatrix(false, projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

namespace
{
void NotifySceneInvisibleHook()
{
    GetScene().NotifyInvisible();
}

void ClearSceneIntermediateRenderersHook()
{
    GetScene().ClearIntermediateRenderers();
}

void RenderOffscreenCamerasHook()
{
    if (s_RenderManager != nullptr)
        s_RenderManager->RenderOffscreenCameras();
}

void RenderCamerasHook()
{
    if (s_RenderManager != nullptr)
        s_RenderManager->RenderCameras(0);
}

RenderManagerCamera* CurrentCameraHook()
{
    return s_RenderManager != nullptr ? s_RenderManager->GetCurrentCamera() : nullptr;
}

void AddOnRenderObjectHook(ListNode<VudiDoverezor>& node)
{
    if (s_RenderManager != nullptr)
        s_RenderManager->AddOnRenderObject(node);
}

// A component that is not a camera is silently ignored, here and on removal.
void AddImageFilterHook(Orvex::Component& component, const ImageFilter& filter)
{
    if (Camera* camera = dynamic_cast<Camera*>(&component))
        camera->AddImageFilter(filter);
}

void RemoveImageFilterHook(Orvex::Component& component, const ImageFilter& filter)
{
    if (Camera* camera = dynamic_cast<Camera*>(&component))
        camera->RemoveImageFilter(filter);
}
} // namespace

// The order relative to InitializeClass does not matter: hooks that use the manager look it up at
// each call and do nothing, or return null, without it.
void InstallRenderManagerHooks()
{
    RenderManagerHooks& hooks = GetRenderManagerHooks();
    hooks.renderOffscreenCameras = RenderOffscreenCamerasHook;
    hooks.renderCameras = RenderCamerasHook;
    hooks.updateAllRenderers = RenderManager::UpdateAllRenderers;
    hooks.getCurrentCamera = CurrentCameraHook;
    hooks.addOnRenderObject = AddOnRenderObjectHook;
    hooks.addImageFilter = AddImageFilterHook;
    hooks.removeImageFilter = RemoveImageFilterHook;
    hooks.notifySceneInvisible = NotifySceneInvisibleHook;
    hooks.clearSceneIntermediateRenderers = ClearSceneIntermediateRenderersHook;
}
