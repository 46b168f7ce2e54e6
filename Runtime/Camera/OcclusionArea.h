#pragma once

// A box for the occlusion data, flagged as a view volume or not. The player stores it and answers
// where it is.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"

class OcclusionArea : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(OcclusionArea, Orvex::Component, 192)
    OcclusionArea(MemLabelId label, ObjectCreationMode mode);
    ~OcclusionArea() override;

    void Reset() override;
    // The byte-swapped write stays the base's.
    using Orvex::Component::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Half extents in world space: |size x lossy scale x 0.5| per axis.
    Vector3f GetGlobalExtents() const;
    Vector3f GetGlobalCenter() const;
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    bool IsViewVolume() const { return m_IsViewVolume; }

  private:
    Vector3f m_Size;
    Vector3f m_Center;
    bool m_IsViewVolume = false;
};

void InstallOcclusionAreaClasses();
