#pragma once

// A box the occlusion data knows as a gate, opened and closed at run time: while bound to a gate
// it keeps the gate's state in the scene's gate-state buffer.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"

class OcclusionPortal : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(OcclusionPortal, Orvex::Component, 41)
    OcclusionPortal(MemLabelId label, ObjectCreationMode mode);
    ~OcclusionPortal() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    // The byte-swapped write stays the base's.
    using Orvex::Component::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Open unless closed on an active game object: an inactive portal never blocks.
    bool CalculatePortalEnabled() const;
    void SetIsOpen(bool open);
    bool GetIsOpen() const { return m_Open; }
    // The gate this portal drives; -1 for none. Set by the occlusion module.
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }
    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }

  private:
    Vector3f m_Center;
    Vector3f m_Size;
    int m_PortalIndex = -1;
    bool m_Open = true;
};
