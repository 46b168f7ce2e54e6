#pragma once

// The asset at local ID 1 of a scene's shared-assets file: the assets the scene needs loaded
// before its own objects, and the asset bundles whose preload lists are added to them.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class PreloadData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(PreloadData, NamedObject, 150)
    PreloadData(MemLabelId label, ObjectCreationMode mode);
    ~PreloadData() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // After the named part: "m_Assets" (vector of PPtr<Object>), "m_Dependencies" (vector of string).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<ConstantString> m_Dependencies;
};

void RegisterClass_PreloadData();
