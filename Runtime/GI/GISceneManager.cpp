/*
 * Keeps the attached GI clients in processing order and drives the active ones through the phases
 * of each update, finishing a phase for all of them before starting the next. The workflow mode is
 * read again from the lightmap settings before updates, scene loads and play-mode changes, and the
 * legacy mode suppresses those. Clients are held as bare pointers that the manager does not
 * delete, so a client must detach before it is destroyed. InitializeClass creates the owned
 * manager and hooks it into the engine's callbacks; CleanupClass unhooks it before deleting it.
 */
#include "Runtime/GI/GISceneManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Graphics/LightmapSettings.h"

#include <algorithm>

GISceneManagerClient::GISceneManagerClient()
    : m_Lights(kMemGI)
{
}

GISceneManagerClient::~GISceneManagerClient() {}

// Applying the jobs makes m_Lights match what the client has now been told; the count is not
// needed for that.
void GISceneManagerClient::UpdateLights(const JobArray<LightData, LightData>& jobs, int)
{
    ApplyJobArray(jobs, m_Lights);
}

void GISceneManagerClient::Clear()
{
    m_Lights.clear_dealloc();
    m_EnvironmentHash.Reset();
}

bool SortByProcessingOrder(const GISceneManagerClient* a, const GISceneManagerClient* b)
{
    // Testing a first also answers false for two nulls, which keeps the strict ordering std::sort
    // relies on.
    if (a == nullptr)
        return false;
    if (b == nullptr)
        return true;
    return a->GetClientProcessingOrder() < b->GetClientProcessingOrder();
}

GISceneManager::GISceneManager()
    : m_Clients(kMemGI)
    , m_WorkflowMode(0)
{
}

GISceneManager::~GISceneManager() {}

// Sorting on attach lets the update loops simply walk the list. Clients that keep the default
// order, the largest int, come after those with lower values, and equal orders have no guaranteed
// sequence. Nothing rejects a repeat, so a client attached twice needs two detaches.
void GISceneManager::AttachRuntime(GISceneManagerClient* client)
{
    m_Clients.push_back(client);
    std::sort(m_Clients.begin(), m_Clients.end(), SortByProcessingOrder);
}

// Erasing keeps the remaining order, so no new sort is needed; an unknown client is ignored.
void GISceneManager::DetachRuntime(GISceneManagerClient* client)
{
    GISceneManagerClient** found = std::find(m_Clients.begin(), m_Clients.end(), client);
    if (found != m_Clients.end())
        m_Clients.erase(found);
}

bool GISceneManager::ReadWorkflowIsLegacy()
{
    ManageGIWorkflowMode();
    return m_WorkflowMode == LightmapSettings::kGIWorkflowLegacy;
}

void GISceneManager::ManageGIWorkflowMode()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // Without settings the mode falls back to 0, which does not count as legacy.
    m_WorkflowMode = settings != nullptr ? settings->m_GIWorkflowMode : 0;
}

namespace
{
typedef dynamic_array<GISceneManagerClient*> ClientList;

void SelectByFlag(const ClientList& active, UInt32 flag, ClientList& out)
{
    // Clearing here lets Update reuse one list for all four phases.
    out.clear();
    for (GISceneManagerClient* client : active)
        if ((client->GetCallbackFlags() & flag) != 0)
            out.push_back(client);
}
} // namespace

void GISceneManager::Update()
{
    // Without lightmap settings there is no scene to diff.
    if (ReadWorkflowIsLegacy() || GetLightmapSettingsPtr() == nullptr)
        return;
    // Activity is decided once per update, so a client that turns inactive in PreUpdate still gets
    // the later phases. The copy also keeps these loops valid if a callback attaches or detaches a
    // client, but every listed client must stay alive until the update ends.
    ClientList active(kMemTempAlloc);
    for (GISceneManagerClient* client : m_Clients)
        if (client != nullptr && client->GetActive())
            active.push_back(client);
    if (active.empty())
        return;
    ClientList pass(kMemTempAlloc);
    SelectByFlag(active, kGICallbackPreUpdate, pass);
    for (GISceneManagerClient* client : pass)
        client->PreUpdate();
    // Flags are read afresh for each phase, so a change made during PreUpdate already counts here.
    SelectByFlag(active, kGICallbackUpdateLights, pass);
    for (GISceneManagerClient* client : pass)
        gi::UpdateLights(*client);
    SelectByFlag(active, kGICallbackUpdateEnvironment, pass);
    for (GISceneManagerClient* client : pass)
        gi::UpdateEnvironmentLighting(*client);
    SelectByFlag(active, kGICallbackPostUpdate, pass);
    for (GISceneManagerClient* client : pass)
        client->PostUpdate();
}

// Inactive clients are cleared too.
void GISceneManager::Clear()
{
    for (GISceneManagerClient* client : m_Clients)
        if (client != nullptr)
            client->Clear();
}

void GISceneManager::SceneLoadedRuntime()
{
    if (ReadWorkflowIsLegacy())
        return;
    // This walks the live list, so a client must not attach or detach from within the callback;
    // the same holds for the other forwarding loops.
    for (GISceneManagerClient* client : m_Clients)
        if (client != nullptr)
            client->SceneLoadedRuntime();
}

void GISceneManager::SceneLoadedEditor()
{
    if (ReadWorkflowIsLegacy())
        return;
    for (GISceneManagerClient* client : m_Clients)
        if (client != nullptr)
            client->SceneLoadedEditor();
}

void GISceneManager::OnEnterPlayMode()
{
    if (ReadWorkflowIsLegacy())
        return;
    for (GISceneManagerClient* client : m_Clients)
        if (client != nullptr)
            client->OnEnterPlayMode();
}

void GISceneManager::OnLeavePlayMode()
{
    if (ReadWorkflowIsLegacy())
        return;
    for (GISceneManagerClient* client : m_Clients)
        if (client != nullptr)
            client->OnLeavePlayMode();
}

void GISceneManager::AbortJobs()
{
    for (GISceneManagerClient* client : m_Clients)
        if (client != nullptr)
            client->AbortJobs();
}

// Inactive clients do not hold up the answer, and with no clients it is true.
bool GISceneManager::IsDone() const
{
    for (GISceneManagerClient* client : m_Clients)
        if (client != nullptr && client->GetActive() && !client->IsDone())
            return false;
    return true;
}

int GISceneManager::GetCurrentLightmapType() const
{
    int current = kLightmapTypeNone;
    for (GISceneManagerClient* client : m_Clients)
    {
        if (client == nullptr || !client->GetActive())
            continue;
        const int type = client->GetLightmapType();
        // Dynamic sticks once found; otherwise the last client with a type wins. Static, dynamic,
        // static gives dynamic, and none is returned only when no active client has a type.
        if (type != kLightmapTypeNone && current != kLightmapTypeDynamic)
            current = type;
    }
    return current;
}

namespace
{
void EnterPlayModeHandler()
{
    if (GISceneManager::IsAvailable())
        GISceneManager::Get().OnEnterPlayMode();
}

void LeavePlayModeHandler()
{
    if (GISceneManager::IsAvailable())
        GISceneManager::Get().OnLeavePlayMode();
}

// The manager created here, kept apart from s_Instance because Set can publish a different one.
GISceneManager* s_Owned = nullptr;
} // namespace

void GISceneManagerUpdate()
{
    if (GISceneManager::IsAvailable())
        GISceneManager::Get().Update();
}

void GISceneManager::InitializeClass()
{
    // A repeated call publishes the existing manager again instead of creating a second.
    if (s_Owned == nullptr)
        s_Owned = ORVEX_NEW(GISceneManager, kMemGI)();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Unregistering before registering keeps each handler from being registered twice when this
    // runs again.
    callbacks.enterPlayModePostStart.Unregister(EnterPlayModeHandler);
    callbacks.enterPlayModePostStart.Register(EnterPlayModeHandler);
    callbacks.exitPlayMode.Unregister(LeavePlayModeHandler);
    callbacks.exitPlayMode.Register(LeavePlayModeHandler);
    gPlayerLoopCallbacks.GISceneManagerUpdate = GISceneManagerUpdate;
    Set(s_Owned);
}

void GISceneManager::CleanupClass()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.enterPlayModePostStart.Unregister(EnterPlayModeHandler);
    callbacks.exitPlayMode.Unregister(LeavePlayModeHandler);
    // The slot is emptied only if it still holds this function, so another one installed there is
    // left alone.
    if (gPlayerLoopCallbacks.GISceneManagerUpdate == GISceneManagerUpdate)
        gPlayerLoopCallbacks.GISceneManagerUpdate = nullptr;
    // Unpublishing comes before the deletion so that Get and GISceneEvents do not keep a dangling
    // pointer; a different published manager stays in place.
    if (s_Instance == s_Owned)
        Set(nullptr);
    ORVEX_DELETE(s_Owned, kMemGI);
    // The null lets a later InitializeClass create a new manager.
    s_Owned = nullptr;
}
