#pragma once

// A scene's precomputed occlusion data (class 29, manager slot 17) with the renderers and portals
// its objects and gates name by user ID: object user ID i names m_PVSObjectsArray[i], gate user
// ID g names m_PVSPortalsArray[g - m_PVSObjectsArray.size()]. Owns the loaded data; the scene
// registry rebuilds its occlusion order from it before the next camera render. Main thread only,
// apart from the read on the loading thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer;
class OcclusionPortal;
namespace Umbra
{
class Tome;
}

class SceneSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager, 29)
    SceneSettings(MemLabelId label, ObjectCreationMode mode);
    ~SceneSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 1.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    const Umbra::Tome* GetUmbraTome() const { return m_OcclusionTome; }
    const dynamic_array<PPtr<Renderer>>& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
    const dynamic_array<PPtr<OcclusionPortal>>& GetPVSPortalsArray() const { return m_PVSPortalsArray; }
    // Asks the scene registry to rebuild its occlusion order before the next camera render.
    void InvalidatePVSOnScene();
    // Replaces the data and both reference lists; no data when size is 0.
    void SetUmbraTome(const dynamic_array<PPtr<Renderer>>& objects,
                      const dynamic_array<PPtr<OcclusionPortal>>& portals, const UInt8* data, int size);
    bool ShouldWriteForBuild() const { return m_OcclusionTome != nullptr; }
    // Frees the data.
    void Cleanup();

  private:
    // Frees the current data, then loads the block when it holds any.
    void LoadTome(const dynamic_array<UInt8>& data);

    const Umbra::Tome* m_OcclusionTome; // owned; null when none
    dynamic_array<PPtr<Renderer>> m_PVSObjectsArray;
    dynamic_array<PPtr<OcclusionPortal>> m_PVSPortalsArray;
};

SceneSettings& GetSceneSettings();
SceneSettings* GetSceneSettingsPtr();
