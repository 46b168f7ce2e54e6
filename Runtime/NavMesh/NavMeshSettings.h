#pragma once

// The scene's navigation settings (class 196, manager slot 21): the scene's NavMeshData, loaded
// into the navigation manager when the scene wakes. Additively loaded scenes hand their data to
// the first scene's settings, which keep one surface per scene name. Its class initialisation
// creates the navigation manager; its class clean-up destroys it.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/NavMesh/NavMeshData.h"

#include <map>
#include <string>

class NavMeshSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager, 196)
    NavMeshSettings(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshSettings() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override {}
    bool ShouldWriteForBuild() const override;
    void ThreadedCleanup() {}

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

    void LoadNavMeshData(const std::string& sceneName, PPtr<NavMeshData> data);
    void AcquireNavMeshData(const std::string& sceneName, NavMeshSettings& other);
    void UnloadNavMeshData(const std::string& sceneName);
    void UnloadNavMeshData();
    void SetNavMeshData(NavMeshData* data);
    // Null when there is none or the reference names no NavMeshData.
    NavMeshData* GetNavMeshData() const;
    const std::map<std::string, int>& GetLoadedSurfaces() const { return m_Surfaces; }

    static int m_InstanceCount;

  private:
    PPtr<NavMeshData> m_NavMeshData;
    std::map<std::string, int> m_Surfaces;
};

// Kept so that scenes of the former navigation format still load (class 194): its name only.
class NavMeshObsolete : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshObsolete, NamedObject, 194)
    NavMeshObsolete(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshObsolete() override;

    void MainThreadCleanup() override {}
    void ThreadedCleanup() {}
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
};

void RegisterClass_NavMeshSettings();
void RegisterClass_NavMeshObsolete();
