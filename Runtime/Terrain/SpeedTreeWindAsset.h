#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Terrain/SpeedTreeWind.h"

// The wind settings of one tree, class 228. The wind manager keys its shared models by the hash
// of the settings, so assets with equal settings share one model; both hashes are computed on
// first use after a load and cached.
class SpeedTreeWindAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SpeedTreeWindAsset, NamedObject, 228)
    SpeedTreeWindAsset(MemLabelId label, ObjectCreationMode mode);
    ~SpeedTreeWindAsset() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    // Byte-swapped writing is not offered: the Object default writes nothing.
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the named object: "m_Wind" ("SpeedTreeWind").
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass() {}
    static void CleanupClass() {}

    UInt32 ComputeHash() const;
    UInt32 ComputeGlobalWindHash() const;
    bool AreHashesDirty() const { return m_bHashesDirty; }

    SpeedTreeWind m_Wind;

  private:
    void RefreshHashes() const;

    mutable UInt32 m_uHash;
    mutable UInt32 m_uGlobalWindHash;
    mutable bool m_bHashesDirty;
};

// Puts the terrain's class registrations into the object model's slots; the player's set-up calls it.
void InstallTerrainClasses();
