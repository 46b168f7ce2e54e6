#pragma once

#include "Runtime/GameCode/Behaviour.h"

namespace UI
{
// Fades and flags a whole subtree: its alpha multiplies into every canvas renderer below it, and
// every change is broadcast (kCanvasGroupChanged) so the renderers recompute their inherited
// alpha. The engine reads only the alpha and the ignore-parents flag; the other two are for
// scripts. Main thread only.
class CanvasGroup : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour, 225)
    CanvasGroup(MemLabelId label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    using Behaviour::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour: "m_Alpha", "m_Interactable", "m_BlocksRaycasts", "m_IgnoreParentGroups",
    // then alignment to 4 bytes.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    float GetAlpha() const { return m_Alpha; }
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    // Each stores a different value (alpha unclamped until the next consistency check) and
    // notifies the subtree.
    void SetAlpha(float alpha);
    void SetInteractable(bool value);
    void SetBlocksRaycasts(bool value);
    void SetIgnoreParentGroups(bool value);
    void SendCanvasGroupChanged();

    static void InitializeClass();
    static void CleanupClass() {}

  private:
    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};
} // namespace UI
