#pragma once

// The component that sorts its object's renderers into up to eight levels of detail, each shown
// down to a screen-relative height. While its game object is active it holds a record in the
// global LOD group manager (none while the component is disabled) and writes the LOD fields of
// its renderers' scene nodes, so that culling shows one level at a time.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Renderer;

class LODGroup : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(LODGroup, Orvex::Component, 205)
    LODGroup(MemLabelId label, ObjectCreationMode mode);
    ~LODGroup() override;

    enum
    {
        kMaxLODLevels = 8
    };
    enum FadeMode
    {
        kFadeModeNone = 0,
        kFadeModePercentage = 1,
        kFadeModeCrossFade = 2,
    };

    struct LODRenderer
    {
        PPtr<Renderer> renderer;
        static const char* GetTypeString() { return "LODRenderer"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };
    struct LOD
    {
        float screenRelativeHeight = 0.0f;
        int fadeMode = kFadeModeNone;
        float fadeTransitionWidth = 0.0f;
        std::vector<LODRenderer> renderers;
        static const char* GetTypeString() { return "LOD"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };
    typedef std::vector<LOD> LODArray;

    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void MainThreadCleanup() override;
    // The byte-swapped write stays the base's.
    using Orvex::Component::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass() {}

    // Registration with the manager.
    void UpdateEnabledState(bool active);
    void SyncLODGroupManager();
    void Create();
    void Cleanup();
    void RegisterCachedRenderers();
    void ClearCachedRenderers();
    void RemoveFromCachedRenderers(Renderer* renderer);
    // The group's record index and the mask of the levels listing the renderer (by instance ID).
    void GetLODGroupIndexAndMask(const Renderer* renderer, UInt32* index, UInt32* mask) const;
    // The manager moved this group's record.
    void NotifyLODGroupManagerIndexChange(int index);
    void OnTransformChanged(int mask);

    // Properties; each setter registers again.
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    int GetLODCount() const { return (int)m_LODs.size(); }
    const LOD& GetLOD(int index) const { return m_LODs[(size_t)index]; }
    const LODArray& GetLODs() const { return m_LODs; }
    void SetLODArray(const LODArray& lods);
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    int GetLODGroupManagerIndex() const { return m_LODGroupManagerIndex; }
    const dynamic_array<Renderer*>& GetCachedRenderers() const { return m_CachedRenderers; }

    Vector3f GetWorldReferencePoint() const;
    float GetWorldSpaceScale() const;
    float GetWorldSpaceSize() const { return GetWorldSpaceScale() * m_Size; }

  private:
    void Unregister();
    bool IsGameObjectActive() const;

    Vector3f m_LocalReferencePoint;
    float m_Size = 1.0f;
    LODArray m_LODs;
    int m_LODGroupManagerIndex = -1; // -1 unregistered, 0 registered without a record
    bool m_Enabled = true;
    dynamic_array<Renderer*> m_CachedRenderers; // claimed, each once
};

void InstallLODGroupClass();
