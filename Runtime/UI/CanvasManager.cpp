/*
 * Keeps the canvases in draw order, runs the canvas steps of each frame and queues the renderers
 * whose canvas data has gone stale. InitializeCanvasManager creates the manager and fills the
 * player loop's slots; the drawing and layout steps behind them walk a copy of the canvas list,
 * mostly picking canvases by render mode. Renderers join a per-canvas list through
 * AddDirtyRenderer and leave it when UpdateDirtyRenderers synchronises them. That list and the
 * renderer's m_DirtyIn must change together, because m_DirtyIn alone decides whether a renderer
 * counts as queued.
 */
#include "Runtime/UI/CanvasManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace UI
{
CanvasManager* gCanvasManager = nullptr;

namespace
{
// The value stays in the shared pass context until the next write, so the overlay pass and the
// geometry passes each set their own before they touch a canvas. With no shared context the call
// does nothing.
void SetGUIZTestMode(float mode)
{
    Glintwork::FastPropertyName name;
    name.Init("orvex_GUIZTestMode");
    if (Glintwork::g_SharedPassContext != nullptr)
        Glintwork::g_SharedPassContext->m_Properties.SetFloat(name, mode);
}

// The frame's slots, each a small forward to the manager.
void CanvasManagerEmitWorldGeometry()
{
    // The manager is read at call time, so a slot that runs while none exists does nothing.
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitWorldGeometry();
}
void CanvasmanagerEmitScreenSpaceCameraGeometry()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitScreenSpaceCamerasGeometry();
}
void CanvasManagerRenderOverlays()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->RenderOverlays();
}
void UpdateCanvasRectTransformSlot()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->UpdateCanvasRectTransform();
}
void AlignCanvasRectTransformWithCameraSlot()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->AlignCanvasRectTransformWithCamera();
}
void WillRenderCanvasesSlot()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->WillRenderCanvases();
}
} // namespace

// Modes sort by their numeric value. Among camera canvases a plane distance of 100 comes before
// one of 10; among overlays a sorting order of 1 comes before 2. Other modes compare equal, which
// leaves their order to the stable sort in SortList. Equal keys must give false both ways round,
// or the sort's behaviour is undefined.
bool CompareFunc(const Canvas* a, const Canvas* b)
{
    const int ma = a->GetRenderMode(), mb = b->GetRenderMode();
    if (ma != mb)
        return ma < mb;
    if (ma == Canvas::kScreenSpaceCamera)
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    if (ma == Canvas::kScreenSpaceOverlay)
        return a->GetSortingOrder() < b->GetSortingOrder();
    return false;
}

void CanvasManager::AddCanvas(Canvas* canvas)
{
    if (canvas->GetRenderMode() == Canvas::kScreenSpaceOverlay)
    {
        // With overlays of order 0, 5 and 9 listed, a new 5 goes in before the 9 and so after the
        // existing 5: equal orders keep the order they were added in.
        for (std::vector<Canvas*>::iterator it = m_Canvases.begin(); it != m_Canvases.end(); ++it)
            if ((*it)->GetSortingOrder() > canvas->GetSortingOrder())
            {
                m_Canvases.insert(it, canvas);
                // The insertion invalidates the iterator, so the loop must not go on after it.
                return;
            }
    }
    m_Canvases.push_back(canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    std::vector<Canvas*>::iterator it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    // The dirty list is dropped whether or not the canvas stood in m_Canvases.
    std::map<Canvas*, std::vector<CanvasRenderer*>>::iterator dirty = m_DirtyRenderers.find(canvas);
    if (dirty == m_DirtyRenderers.end())
        return;
    // A renderer left pointing at this canvas would still count as queued, and AddDirtyRenderer
    // would ignore its next flag for it.
    for (CanvasRenderer* renderer : dirty->second)
        renderer->m_DirtyIn = nullptr;
    // The cached pointer aims into the map node erased below. Unless it is dropped first,
    // DirtyListOf would hand out a dead list for a canvas at the same address.
    if (m_LastDirtyList == &dirty->second)
    {
        m_LastDirtyCanvas = nullptr;
        m_LastDirtyList = nullptr;
    }
    m_DirtyRenderers.erase(dirty);
}

void CanvasManager::ClearDirtyRenderers()
{
    for (std::map<Canvas*, std::vector<CanvasRenderer*>>::value_type& entry : m_DirtyRenderers)
        for (CanvasRenderer* renderer : entry.second)
            renderer->m_DirtyIn = nullptr;
    m_DirtyRenderers.clear();
    m_LastDirtyCanvas = nullptr;
    m_LastDirtyList = nullptr;
}

// Searches the map only when the canvas differs from the last one asked for. A canvas without a
// list gets an empty one from operator[], and the reference holds until RemoveCanvas or
// ClearDirtyRenderers erases the node.
std::vector<CanvasRenderer*>& CanvasManager::DirtyListOf(Canvas* canvas)
{
    if (canvas != m_LastDirtyCanvas || m_LastDirtyList == nullptr)
    {
        m_LastDirtyList = &m_DirtyRenderers[canvas];
        m_LastDirtyCanvas = canvas;
    }
    return *m_LastDirtyList;
}

int CanvasManager::GetRenderOrder(const Canvas* canvas) const
{
    std::vector<Canvas*>::const_iterator it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    return (int)(it - m_Canvases.begin());
}

void CanvasManager::SortList()
{
    // Stable, so canvases that compare equal keep the order they entered in.
    std::stable_sort(m_Canvases.begin(), m_Canvases.end(), CompareFunc);
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    // The dirty walk takes each renderer out of the set only at its own turn: a synchronisation
    // that flagged another renderer still waiting would be folded into this round.
    Assert(m_Syncing == nullptr || m_Syncing == renderer);
    // Flagging again into the same canvas costs one comparison and keeps the renderer's first
    // place in the list.
    if (canvas == nullptr || renderer->m_DirtyIn == canvas)
        return;
    // A renderer is queued for one canvas at most, so a change of canvas takes it out of the old
    // list first.
    if (renderer->m_DirtyIn != nullptr)
        RemoveDirtyRenderer(renderer->m_DirtyIn, renderer);
    DirtyListOf(canvas).push_back(renderer);
    renderer->m_DirtyIn = canvas;
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    // The canvas has to be the one the renderer is queued for; any other leaves the list and
    // m_DirtyIn as they are.
    if (canvas == nullptr || renderer->m_DirtyIn != canvas)
        return;
    std::vector<CanvasRenderer*>& list = DirtyListOf(canvas);
    std::vector<CanvasRenderer*>::iterator it = std::find(list.begin(), list.end(), renderer);
    // While UpdateDirtyRenderers walks, the waiting renderers sit in its local vector and not in
    // the map's list, so the search can come up empty.
    if (it != list.end())
        list.erase(it);
    renderer->m_DirtyIn = nullptr;
}

void CanvasManager::UpdateDirtyRenderers(Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    std::map<Canvas*, std::vector<CanvasRenderer*>>::iterator it = m_DirtyRenderers.find(canvas);
    if (it == m_DirtyRenderers.end())
        return;
    // A renderer may flag itself again while it synchronises; those wait for the next round. No
    // renderer's synchronisation flags another, so each leaves the set just before its own turn, in
    // one walk; the renderers lie apart in memory, so the walk fetches the one a few turns ahead.
    std::vector<CanvasRenderer*> renderers;
    // Swapping takes the contents but leaves the map's vector at its address, so m_LastDirtyList
    // stays good and new flags land in a list that is now empty.
    renderers.swap(it->second);
    const size_t count = renderers.size();
    const size_t ahead = 8;
    for (size_t i = 0; i < count; ++i)
    {
        // With 20 renderers, turn 0 fetches number 8 and turn 11 fetches the last, number 19;
        // later turns have nothing left to fetch.
        if (i + ahead < count)
        {
            const CanvasRenderer* next = renderers[i + ahead];
            __builtin_prefetch(next);
            __builtin_prefetch(&next->m_DirtyBits);
            __builtin_prefetch(&next->m_Handle);
        }
        CanvasRenderer* renderer = renderers[i];
        // Cleared before the call, since AddDirtyRenderer would take a renderer still marked for
        // this canvas as queued and drop its new flag.
        renderer->m_DirtyIn = nullptr;
        // The outer value is put back after the call, so a walk started inside another leaves the
        // assertion in AddDirtyRenderer correct for the outer one.
        const CanvasRenderer* outer = m_Syncing;
        m_Syncing = renderer;
        renderer->SyncDirtyElements();
        m_Syncing = outer;
    }
    // The emptied list keeps its memory for the next frame.
    if (it->second.empty())
    {
        // Clearing keeps the capacity, which the swap then hands to the map's vector. A list that
        // already holds a renderer flagged again must not be replaced, hence the test.
        renderers.clear();
        it->second.swap(renderers);
    }
}

void CanvasManager::RenderOverlays()
{
    GfxDevice& device = GetGfxDevice();
    RectT<int> viewport = RectfToRectInt(GetRenderManager().GetWindowRect());
    FlipScreenRectIfNeeded(device, viewport);
    device.SetViewport(viewport);
    SetGUIZTestMode(8.0f);
    // Drawing may add or remove canvases (scripts do not run here, but destruction may).
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceOverlay)
            canvas->RenderOverlays();
}

// World canvases are emitted with a null camera, while the camera canvases in the next method pass
// the one they resolve to.
void CanvasManager::EmitWorldGeometry()
{
    SetGUIZTestMode(4.0f);
    UInt16 order = 0;
    // As in RenderOverlays, a copy is walked because AddCanvas or RemoveCanvas during the loop
    // would invalidate iterators into m_Canvases.
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == Canvas::kWorldSpace)
            canvas->EmitWorldGeometry(nullptr, order, false);
}

void CanvasManager::EmitScreenSpaceCamerasGeometry()
{
    SetGUIZTestMode(4.0f);
    UInt16 order = 0;
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera)
            canvas->EmitWorldGeometry(canvas->ResolveCamera(), order, false);
}

// The first camera only selects: a canvas takes part when it resolves to it. The geometry is
// emitted for target, which may be a different camera.
void CanvasManager::EmitScreenSpaceCamerasGeometryForCamera(Camera* camera, Camera* target)
{
    SetGUIZTestMode(4.0f);
    UInt16 order = 0;
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera && canvas->ResolveCamera() == camera)
            canvas->EmitWorldGeometry(target, order, false);
}

// Emits overlay and camera canvases as geometry for the given camera, whatever camera they resolve
// to themselves. World canvases are passed over, as EmitWorldGeometry handles those.
void CanvasManager::EmitWorldGeometryForSceneView(Camera* camera)
{
    SetGUIZTestMode(4.0f);
    UInt16 order = 0;
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() != Canvas::kWorldSpace)
            canvas->EmitWorldGeometry(camera, order, false);
}

void CanvasManager::UpdateCanvasRectTransform()
{
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        canvas->UpdateCanvasRectTransform(false);
}

void CanvasManager::AlignCanvasRectTransformWithCamera()
{
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera)
            canvas->AlignCanvasRectTransformWithCamera();
}

void CanvasManager::WillRenderCanvases()
{
    // Looked up every time: the engine assembly may be reloaded between frames.
    ScriptingInvocation invocation(kEngineAssemblyName, kEngineNameSpace, "Canvas", "SendWillRenderCanvases");
    // When the lookup yields no method, the step is skipped.
    if (invocation.method.method != nullptr)
        invocation.Invoke();
}

void InitializeCanvasManager()
{
    // A second call keeps the existing manager with its canvases and dirty lists, and only fills
    // the slots again.
    if (gCanvasManager == nullptr)
        gCanvasManager = ORVEX_NEW(CanvasManager, kMemRenderer)();
    gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry = CanvasManagerEmitWorldGeometry;
    gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry =
        CanvasmanagerEmitScreenSpaceCameraGeometry;
    gPlayerLoopCallbacks.CanvasManagerRenderOverlays = CanvasManagerRenderOverlays;
    gPlayerLoopCallbacks.UpdateCanvasRectTransform = UpdateCanvasRectTransformSlot;
    gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera = AlignCanvasRectTransformWithCameraSlot;
    gPlayerLoopCallbacks.WillRenderCanvases = WillRenderCanvasesSlot;
}

void CleanupCanvasManager()
{
    // The slots are emptied first, so the player loop has no way into a manager that is being torn
    // down.
    gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry = nullptr;
    gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry = nullptr;
    gPlayerLoopCallbacks.CanvasManagerRenderOverlays = nullptr;
    gPlayerLoopCallbacks.UpdateCanvasRectTransform = nullptr;
    gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera = nullptr;
    gPlayerLoopCallbacks.WillRenderCanvases = nullptr;
    if (gCanvasManager != nullptr)
    {
        // Renderers can outlive the manager. With m_DirtyIn left set, a later manager would take
        // them as queued already and ignore their flags for that canvas.
        gCanvasManager->ClearDirtyRenderers();
        ORVEX_DELETE(gCanvasManager, kMemRenderer);
    }
}
} // namespace UI
