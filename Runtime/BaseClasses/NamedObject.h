#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Utilities/ConstantString.h"

// The base of the assets that carry a name of their own. Never produced by class ID.
class NamedObject : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension, 130)
    NamedObject(MemLabelId label, ObjectCreationMode mode);
    ~NamedObject() override;

    const char* GetName() const override { return m_Name.c_str(); }
    // A text equal to the current one leaves the stored string alone; derived overrides call it.
    void SetName(const char* name) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;

    // After the Object base: "m_Name" ("string", aligned to 4 bytes after it).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

  protected:
    ConstantString m_Name;
};

// The remapping pass visits only the Object base: the name holds no reference.
template <> void NamedObject::Transfer(RemapPPtrTransfer& transfer);

void RegisterClass_NamedObject();
