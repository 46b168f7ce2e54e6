#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Utilities/Types.h"

// The base of every component that can be switched on and off and takes part in the update
// passes. A behaviour is registered with its update managers exactly while it is enabled and its
// game object is active in the hierarchy; subclasses say which managers and keys in
// AddToManager. Main thread only.
class Behaviour : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Behaviour, Orvex::Component, 8)
    Behaviour(MemLabelId label, ObjectCreationMode mode);
    ~Behaviour() override;

    // The component part, then the registration is brought in line.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Unregisters when registered, whatever the reason.
    void Deactivate(Orvex::DeactivateOperation operation) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Nothing when unchanged; otherwise stores the flag and brings the registration in line.
    virtual void SetEnabled(bool enabled);
    // Register and unregister the subclass's list nodes with its managers. Called only when the
    // registration flag has just changed, and after it changed.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // After the component part: "m_Enabled" ("UInt8"), then alignment to 4 bytes.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_AddedToManager != 0; }
    // Brings the registration in line, taking `active` as the game object's activity.
    void UpdateEnabledState(bool active);

    // Create the four update managers, and destroy them.
    static void InitializeClass();
    static void CleanupClass();

  private:
    UInt8 m_Enabled;        // serialized
    UInt8 m_AddedToManager; // registered with the update managers
};

void RegisterClass_Behaviour();
