#pragma once

// The component on tree prefabs and placed tree objects. Just before its game object's renderer
// draws it writes the wind the tree shaders read into that renderer's property block: the legacy
// "_Wind" vector from the wind zones, in the tree's own axes, for a tree without a wind asset;
// for one with a wind asset the shared simulation's set, computed once a frame by the first mesh
// level of its LOD group and copied by the other levels. Main thread only.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Terrain/SpeedTreeWind.h"

class SpeedTreeWindAsset;
class VudiDoverezor;

class Tree final : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Tree, Orvex::Component, 193)
    Tree(MemLabelId label, ObjectCreationMode mode);
    ~Tree() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the component: "m_SpeedTreeWindAsset" ("PPtr<SpeedTreeWindAsset>").
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Registers the will-render-object handler.
    static void InitializeClass();
    static void CleanupClass() {}

    // Asks the game object's renderer for "OnWillRenderObject".
    int CalculateSupportedMessages() override;
    void WillDestroyComponent() override;

    // Writes the wind into the renderer's block; a mesh renderer with wind values of its own is
    // not batched.
    void OnWillRenderObject();
    // True when the renderer ends with wind of its own.
    bool ComputeSpeedTreeWindProperties(const SpeedTreeWindAsset& asset);

    PPtr<SpeedTreeWindAsset> GetSpeedTreeWindAsset() const { return m_SpeedTreeWindAsset; }
    void SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset> asset) { m_SpeedTreeWindAsset = asset; }
    // Resolves the reference; null for a legacy tree or a missing asset.
    SpeedTreeWindAsset* GetLiveSpeedTreeWindAsset() const;
    float GetLastWindTime() const { return m_LastWindTime; }

    // Players hold no tree data: the script property reads null and ignores writes.
    void SetTreeData(PPtr<VudiDoverezor>) {}
    PPtr<VudiDoverezor> GetTreeData() const { return PPtr<VudiDoverezor>(); }

  private:
    PPtr<SpeedTreeWindAsset> m_SpeedTreeWindAsset;
    float m_LastWindTime;
    LightweightSTWindInstance m_WindInstance;
};

// Puts the tree's registration into the object model's slot.
void InstallTreeClass();
