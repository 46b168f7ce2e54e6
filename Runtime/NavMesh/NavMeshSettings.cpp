#include "Runtime/NavMesh/NavMeshSettings.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <set>

ORVEX_IMPLEMENT_OBJECT_CLASS(NavMeshSettings, "NavMeshSettings", false)
ORVEX_IMPLEMENT_OBJECT_CLASS(NavMeshObsolete, "NavMeshObsolete", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(NavMeshSettings, kNavMeshSettings)

int NavMeshSettings::m_InstanceCount = 0;

namespace
{
NavMeshData* ResolveNavMeshData(PPtr<NavMeshData> reference)
{
    return dynamic_cast<NavMeshData*>(static_cast<Object*>(PPtr<Object>(reference.GetInstanceID())));
}
} // namespace

NavMeshSettings::NavMeshSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
{
    ++m_InstanceCount;
}

NavMeshSettings::~NavMeshSettings() {}

void NavMeshSettings::InitializeClass()
{
    InitializeNavMeshManager();
}

void NavMeshSettings::CleanupClass()
{
    CleanupNavMeshManager();
}

void NavMeshSettings::MainThreadCleanup()
{
    UnloadNavMeshData();
    --m_InstanceCount;
    Super::MainThreadCleanup();
}

void NavMeshSettings::AwakeFromLoad(AwakeFromLoadMode)
{
    // A second live settings object belongs to an additive scene, whose data the first one takes.
    if (m_InstanceCount != 1)
        return;
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
        return;
    if (!GetNavMeshData())
    {
        manager->Cleanup();
        return;
    }
    LoadNavMeshData(PlayerGetLoadedLevelName(), m_NavMeshData);
}

void NavMeshSettings::LoadNavMeshData(const std::string& sceneName, PPtr<NavMeshData> data)
{
    if (m_Surfaces.count(sceneName))
        return;
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshData* asset = ResolveNavMeshData(data);
    if (!manager || !asset)
        return;
    if (const int surfaceId = manager->LoadData(asset))
        m_Surfaces[sceneName] = surfaceId;
}

void NavMeshSettings::AcquireNavMeshData(const std::string& sceneName, NavMeshSettings& other)
{
    if (!other.GetNavMeshData())
        return;
    LoadNavMeshData(sceneName, other.m_NavMeshData);
    other.m_NavMeshData = PPtr<NavMeshData>();
}

void NavMeshSettings::UnloadNavMeshData(const std::string& sceneName)
{
    std::map<std::string, int>::iterator it = m_Surfaces.find(sceneName);
    if (it == m_Surfaces.end())
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnloadData(it->second);
    m_Surfaces.erase(it);
}

void NavMeshSettings::UnloadNavMeshData()
{
    NavMeshManager* manager = GetNavMeshManager();
    for (const std::map<std::string, int>::value_type& surface : m_Surfaces)
        if (manager)
            manager->UnloadData(surface.second);
    m_Surfaces.clear();
    m_NavMeshData = PPtr<NavMeshData>();
}

void NavMeshSettings::SetNavMeshData(NavMeshData* data)
{
    UnloadNavMeshData();
    m_NavMeshData = PPtr<NavMeshData>(data);
}

NavMeshData* NavMeshSettings::GetNavMeshData() const
{
    return ResolveNavMeshData(m_NavMeshData);
}

bool NavMeshSettings::ShouldWriteForBuild() const
{
    return GetNavMeshData() != nullptr;
}

template <class TransferFunction> void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Object::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshData, "m_NavMeshData");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        PPtr<NavMeshObsolete> former;
        transfer.Transfer(former, "m_NavMesh");
        if (former.GetInstanceID() != 0)
            ErrorString("NavMesh asset format has changed. Please rebake the NavMesh data.");
    }
    if (transfer.GetFlags() & kTransferDependencyWalk)
    {
        // Whoever walks references this way sees every asset loaded into the mesh, additive ones too.
        std::set<int> loaded;
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->GetReferencedInstanceIDs(loaded);
        for (int id : loaded)
        {
            PPtr<Object> reference(id);
            transfer.Transfer(reference, "");
        }
    }
}

#define ORVEX_NAVMESH_SETTINGS_REDIRECT(ClassName, TransferType)                                             \
    void ClassName::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_NAVMESH_SETTINGS_REDIRECT(NavMeshSettings, StreamedBinaryWrite<false>)
ORVEX_NAVMESH_SETTINGS_REDIRECT(NavMeshSettings, StreamedBinaryRead<false>)
ORVEX_NAVMESH_SETTINGS_REDIRECT(NavMeshSettings, RemapPPtrTransfer)
ORVEX_NAVMESH_SETTINGS_REDIRECT(NavMeshSettings, ProxyTransfer)
ORVEX_NAVMESH_SETTINGS_REDIRECT(NavMeshSettings, StreamedBinaryRead<true>)
ORVEX_NAVMESH_SETTINGS_REDIRECT(NavMeshSettings, SafeBinaryRead)
#undef ORVEX_NAVMESH_SETTINGS_REDIRECT

NavMeshObsolete::NavMeshObsolete(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

NavMeshObsolete::~NavMeshObsolete() {}

#define ORVEX_NAVMESH_OBSOLETE_REDIRECT(TransferType)                                                        \
    void NavMeshObsolete::VirtualRedirectTransfer(TransferType& transfer)                                    \
    {                                                                                                        \
        if (transfer.BeginObjectTransfer(*this))                                                             \
        {                                                                                                    \
            NamedObject::Transfer(transfer);                                                                 \
            transfer.EndObjectTransfer();                                                                    \
        }                                                                                                    \
    }
ORVEX_NAVMESH_OBSOLETE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_NAVMESH_OBSOLETE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_NAVMESH_OBSOLETE_REDIRECT(RemapPPtrTransfer)
ORVEX_NAVMESH_OBSOLETE_REDIRECT(ProxyTransfer)
ORVEX_NAVMESH_OBSOLETE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_NAVMESH_OBSOLETE_REDIRECT(SafeBinaryRead)
#undef ORVEX_NAVMESH_OBSOLETE_REDIRECT

void RegisterClass_NavMeshSettings()
{
    RegisterInitializeClassCallback(NavMeshSettings::GetClassIDStatic(), NavMeshSettings::RegisterClass,
                                    NavMeshSettings::InitializeClass, nullptr, NavMeshSettings::CleanupClass);
}

void RegisterClass_NavMeshObsolete()
{
    RegisterInitializeClassCallback(NavMeshObsolete::GetClassIDStatic(), NavMeshObsolete::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
