/*
 * Picks one realtime-GI instance, keeps a texture of its system and draws both over the camera's
 * image. The camera hook calls RenderOverlays, which advances the timed cycle, refreshes the
 * cached texture and then draws. The selection is an index into a list rebuilt on each step, plus
 * the instance ID and system hash copied from it, so the index may be stale when the scene changes
 * while the ID and hash still stand.
 */
#include "Runtime/GI/OverlayManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraOverlayHook.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/GIAlbedoRendering.h"
#include "Runtime/GI/GIDebugDrawing.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"

#include <new>

OverlayManager* OverlayManager::s_Instance = nullptr;

namespace
{
double (*s_Clock)() = GetTimeSinceStartup;

void RenderCameraOverlays()
{
    if (OverlayManager::IsAvailable())
        OverlayManager::Get()->RenderOverlays();
}
} // namespace

void OverlayManager::SetClock(double (*clock)())
{
    s_Clock = clock != nullptr ? clock : GetTimeSinceStartup;
}

void GetLightmapInstances(LightmapInstanceList& out)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    out.reserve(out.size() + mapping.m_Renderers.size());
    for (size_t i = 0; i < mapping.m_Renderers.size(); ++i)
    {
        const EnlightenRendererInformation& info = mapping.m_Renderers[i];
        const int instanceID = info.renderer.GetInstanceID();
        int mainSystem = -1;
        // A chunked terrain has an entry for each chunk, and only the one its main system points
        // to is kept. If entries 4, 5 and 6 share a terrain and the main system's rendererIndex is
        // 4, then 5 and 6 are skipped. When the main system can't be found, the entries all stay.
        if (GetTerrainFromInstanceId(instanceID) != nullptr &&
            mapping.GetTerrainMainChunkSystemId(mainSystem, instanceID) && mainSystem >= 0 &&
            (size_t)mainSystem < mapping.m_Systems.size() && mapping.m_Systems[mainSystem].rendererIndex != i)
            continue;
        Hash128 hash;
        if (info.systemId >= 0 && (size_t)info.systemId < mapping.m_Systems.size())
            hash = mapping.m_Systems[info.systemId].inputSystemHash;
        Object* object = instanceID != 0 ? static_cast<Object*>(PPtr<Object>(instanceID)) : nullptr;
        out.push_back(std::make_pair(object, hash));
    }
}

OverlayManager::OverlayManager()
    : m_InstanceID(0)
    , m_TexType(3)
    , m_CachedTexture(0)
    , m_FilterMode(0)
    , m_CycleMode(false)
    , m_PauseCycleMode(false)
    , m_CurrentIndex(0)
    , m_CycleInterval(2.0f)
    , m_NextCycleTime(0.0)
{
}

OverlayManager::~OverlayManager()
{
    ResetTextures();
}

void OverlayManager::SetCycleMode(bool on)
{
    // Only a real change of mode drops the selection; switching on again while already on keeps it
    // and restarts the interval.
    if (on != m_CycleMode)
        Clear();
    m_CycleMode = on;
    if (on)
    {
        m_NextCycleTime = s_Clock() + m_CycleInterval;
        // A step of 0 selects the instance at the current index at once, rather than after the
        // first interval.
        DoCycleSkipInstances(0);
    }
}

void OverlayManager::Clear()
{
    m_CurrentIndex = 0;
    m_InstanceID = 0;
    m_SystemHash.Reset();
    ResetTextures();
}

Texture2D* OverlayManager::GetCachedTexture() const
{
    return m_CachedTexture != 0 ? dynamic_cast<Texture2D*>(Object::IDToPointer(m_CachedTexture)) : nullptr;
}

void OverlayManager::ResetTextures()
{
    m_CachedTextureHash.Reset();
    // Looked up by its ID: the engine's shutdown may have destroyed it already.
    if (Texture2D* texture = GetCachedTexture())
        DestroySingleObject(texture);
    m_CachedTexture = 0;
}

void OverlayManager::DoCycleSkipInstances(int n)
{
    LightmapInstanceList list(kMemTempAlloc);
    GetLightmapInstances(list);
    const int c = (int)list.size();
    if (c == 0)
        return;
    // The remainder lies between -c and c, so one wrap each way is enough for a valid index. With
    // c = 5, a step of 1 from 4 gives 5 and wraps to 0, and a step of -1 from 0 wraps to 4. An
    // index left from a longer list is caught by the clamp: 9 with c = 3 and n = 1 gives 7, then
    // 2.
    int i = n % c + m_CurrentIndex;
    if (i >= c)
        i -= c;
    if (i < 0)
        i += c;
    i = i < 0 ? 0 : i > c - 1 ? c - 1 : i;
    m_CurrentIndex = i;
    // If the entry's object is gone, the index still moves on but the previous instance and hash
    // stay selected, so the next step can pass the gap.
    if (list[i].first != nullptr)
    {
        m_InstanceID = list[i].first->GetInstanceID();
        m_SystemHash = list[i].second;
    }
}

void OverlayManager::DoCycleSkipSystems(int n)
{
    LightmapInstanceList list(kMemTempAlloc);
    GetLightmapInstances(list);
    const int c = (int)list.size();
    if (c == 0 || n == 0)
        return;
    const int step = n > 0 ? 1 : -1;
    // An index left from a longer list would never meet the stop index below.
    int lastChange = m_CurrentIndex < 0 ? 0 : m_CurrentIndex > c - 1 ? c - 1 : m_CurrentIndex;
    int i = lastChange;
    // Each turn moves one entry, and only an entry with another system hash uses up a step. With
    // hashes A, A, B and the first selected, n = 1 passes the second A and stops at B. If every
    // entry has the selected hash, the walk comes back to lastChange and ends there.
    while (n != 0)
    {
        i += step;
        if (i >= c)
            i = 0;
        if (i < 0)
            i = c - 1;
        if (list[i].second != m_SystemHash)
        {
            m_CurrentIndex = i;
            m_InstanceID = list[i].first != nullptr ? list[i].first->GetInstanceID() : 0;
            m_SystemHash = list[i].second;
            n -= step;
            lastChange = i;
        }
        else if (i == lastChange)
            break;
    }
}

void OverlayManager::UpdateCachedTexture()
{
    if (!EnlightenRuntimeManager::IsAvailable())
        return;
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    const Hash128 hash = runtime.GetRuntimeTextureHash(m_SystemHash, m_TexType);
    // RenderOverlays comes here for each camera, so the texture is rebuilt only when the runtime
    // reports a different hash for this system and type.
    if (hash == m_CachedTextureHash)
        return;
    ResetTextures();
    Texture2D* texture = runtime.CreateRuntimeTexture(m_SystemHash, m_TexType);
    m_CachedTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    // Stored after ResetTextures, which clears it, and also when no texture was made, so a failed
    // creation is not repeated until the hash changes.
    m_CachedTextureHash = hash;
}

void OverlayManager::RenderOverlays()
{
    if (!IsWorldPlaying() || !EnlightenRuntimeManager::IsAvailable())
        return;
    if (m_CycleMode && !m_PauseCycleMode)
    {
        const double now = s_Clock();
        if (now > m_NextCycleTime)
        {
            // Counts from now and not from the missed deadline, so a long pause leads to one step
            // instead of a burst.
            m_NextCycleTime = now + m_CycleInterval;
            DoCycleSkipInstances(1);
        }
    }
    Object* object = m_InstanceID != 0 ? static_cast<Object*>(PPtr<Object>(m_InstanceID)) : nullptr;
    if (object == nullptr)
        return;
    UpdateCachedTexture();
    Texture2D* texture = GetCachedTexture();
    if (texture == nullptr)
        return;
    // The texture is cached between frames, so its own filter mode is put back after drawing.
    // There must be no early return between the two calls.
    const int filterMode = texture->GetFilterMode();
    texture->SetFilterMode(m_FilterMode);
    if (MeshRenderer* renderer = GetRendererFromInstanceId(m_InstanceID))
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        DoRenderBoundingBox(bounds);
    }
    else if (Terrain* terrain = GetTerrainFromInstanceId(m_InstanceID))
    {
        if (ITerrainManager* terrains = GetITerrainManager())
            DoRenderBoundingBox(terrains->GetWorldAABB(terrain));
    }
    DoRenderUVOverlay(texture, kLightmapTypeDynamic, m_TexType == kGITextureLitInputPoints ? nullptr : object,
                      false, 1.0f);
    texture->SetFilterMode(filterMode);
}

namespace
{
// Static storage for the single manager: it is built with placement new, so CleanupClass calls the
// destructor directly and nothing is deleted.
alignas(16) unsigned char s_OverlayStorage[sizeof(OverlayManager)];
} // namespace

void OverlayManager::InitializeClass()
{
    if (s_Instance == nullptr)
        s_Instance = new (s_OverlayStorage) OverlayManager();
    g_RenderCameraOverlays = RenderCameraOverlays;
}

void OverlayManager::CleanupClass()
{
    // The hook goes first, so that no camera render is sent to a manager being destroyed, and only
    // if it is still this one, so another owner's hook survives.
    if (g_RenderCameraOverlays == RenderCameraOverlays)
        g_RenderCameraOverlays = nullptr;
    if (s_Instance != nullptr)
    {
        s_Instance->~OverlayManager();
        s_Instance = nullptr;
    }
}
