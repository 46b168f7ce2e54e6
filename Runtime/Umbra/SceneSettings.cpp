/*
 * Keeps a scene's occlusion data and its reference lists, and stores and loads them. On reading,
 * Transfer hands the stored block to IUmbra for loading, and AwakeFromLoad then asks the scene to
 * rebuild; SetUmbraTome replaces data and lists together. Cleanup is the one place that releases
 * the tome. The scene can hold the same pointer, so SetUmbraTome and MainThreadCleanup deal with
 * the scene before they free it.
 */
#include "Runtime/Umbra/SceneSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <cstring>

// Dereferences without a check, so a SceneSettings must be in the slot; GetSceneSettingsPtr suits
// callers that may find none.
SceneSettings& GetSceneSettings()
{
    return *GetSceneSettingsPtr();
}

// Slot 17 may hold another class's object while the module is left out: checked, not assumed.
SceneSettings* GetSceneSettingsPtr()
{
    return dynamic_cast<SceneSettings*>(GetManagerPtrFromContext(ManagerContext::kSceneSettings));
}

SceneSettings::SceneSettings(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_OcclusionTome(nullptr)
    , m_PVSObjectsArray(label)
    , m_PVSPortalsArray(label)
{
}

SceneSettings::~SceneSettings()
{
    Cleanup();
}

void SceneSettings::Cleanup()
{
    if (m_OcclusionTome == nullptr)
        return;
    if (IUmbra* umbra = GetIUmbra())
        umbra->CleanupUmbraTomeData(m_OcclusionTome);
    // Clearing the pointer lets a repeated call return early, as when the destructor runs after
    // MainThreadCleanup.
    m_OcclusionTome = nullptr;
}

void SceneSettings::LoadTome(const dynamic_array<UInt8>& data)
{
    // The old tome goes first, so an empty block leaves the object with no tome at all.
    Cleanup();
    if (data.empty())
        return;
    if (IUmbra* umbra = GetIUmbra())
        m_OcclusionTome = umbra->LoadUmbraTome(data.data(), data.size());
}

template <class TransferFunction> void SceneSettings::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    Object::Transfer(transfer);
    transfer.SetVersion(1);
    dynamic_array<UInt8> data(kMemTempAlloc);
    if (transfer.IsWriting() && m_OcclusionTome != nullptr)
    {
        // The loaded data is the stored block itself.
        IUmbra* umbra = GetIUmbra();
        const int size = umbra != nullptr ? umbra->GetTomeSize(m_OcclusionTome) : 0;
        if (size > 0)
        {
            data.resize_uninitialized((size_t)size);
            std::memcpy(data.data(), m_OcclusionTome, (size_t)size);
        }
    }
    transfer.Transfer(data, "m_PVSData");
    // The byte array can have any length, so the stream is realigned before the lists.
    transfer.Align();
    // The type-tree reader replaces the data only when the stored object has it.
    if (transfer.IsReading() && transfer.DidReadLastProperty())
        LoadTome(data);
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

// Each use defines one override and explicitly instantiates Transfer for that type, which lets the
// template body stay in this source file. An override declared in the header needs its line in the
// list below, or linking fails.
#define ORVEX_SCENESETTINGS_REDIRECT(TransferType)                                                           \
    void SceneSettings::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void SceneSettings::Transfer<TransferType>(TransferType&);
ORVEX_SCENESETTINGS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SCENESETTINGS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SCENESETTINGS_REDIRECT(RemapPPtrTransfer)
ORVEX_SCENESETTINGS_REDIRECT(ProxyTransfer)
ORVEX_SCENESETTINGS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SCENESETTINGS_REDIRECT(SafeBinaryRead)
ORVEX_SCENESETTINGS_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_SCENESETTINGS_REDIRECT

void SceneSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    InvalidatePVSOnScene();
}

void SceneSettings::InvalidatePVSOnScene()
{
    GetScene().CleanupPVSAndRequestRebuild();
}

void SceneSettings::SetUmbraTome(const dynamic_array<PPtr<Renderer>>& objects,
                                 const dynamic_array<PPtr<OcclusionPortal>>& portals, const UInt8* data, int size)
{
    // The scene may still point at the old tome, so this call comes before Cleanup frees it.
    InvalidatePVSOnScene();
    Cleanup();
    m_PVSObjectsArray = objects;
    m_PVSPortalsArray = portals;
    if (size > 0 && data != nullptr)
        if (IUmbra* umbra = GetIUmbra())
            m_OcclusionTome = umbra->LoadUmbraTome(data, (size_t)size);
}

void SceneSettings::MainThreadCleanup()
{
    Orvex::Scene& scene = GetScene();
    // A scene working from another tome is left alone. Without the null test, two null pointers
    // would compare equal and ask for a needless rebuild.
    if (m_OcclusionTome != nullptr &&
        static_cast<const void*>(scene.GetOcclusionTome()) == static_cast<const void*>(m_OcclusionTome))
        scene.CleanupPVSAndRequestRebuild();
    Cleanup();
    Super::MainThreadCleanup();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(SceneSettings, "SceneSettings", false)
