/*
 * Loads and saves a tree's wind settings, and hands out two hashes of them that are worked out on
 * demand. A read through Transfer raises the dirty flag, and the next hash query recomputes both
 * values and lowers it. The code at the end fills the registration slots for terrain data, wind
 * assets and wind zones, and calls the installers for the other terrain classes.
 */
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <type_traits>

ORVEX_IMPLEMENT_OBJECT_CLASS(SpeedTreeWindAsset, "SpeedTreeWindAsset", false)

SpeedTreeWindAsset::SpeedTreeWindAsset(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_uHash(0)
    , m_uGlobalWindHash(0)
    , m_bHashesDirty(true)
{
}

SpeedTreeWindAsset::~SpeedTreeWindAsset() {}

template <class TransferFunction> void SpeedTreeWindAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The branches are chosen at compile time, so the calls that exist just on SafeBinaryRead are
    // not instantiated for the other transfer types.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return; // the wind holds no references
    else if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Missing settings keep their values; without "m_Wind" the cached hashes stay valid.
        SafeBinaryRead::ConversionFunction* converter = nullptr;
        const int found = transfer.BeginTransfer("m_Wind", SpeedTreeWind::GetTypeString(), &converter, true);
        if (found == SafeBinaryRead::kNotFound)
            return;
        if (found == SafeBinaryRead::kNeedConversion)
        {
            if (converter != nullptr)
                converter(&m_Wind, transfer);
        }
        else
            m_Wind.Transfer(transfer);
        // Pairs with BeginTransfer on both the converted and the direct path. The not-found path
        // has returned by now, with nothing opened to close.
        transfer.EndTransfer();
        m_bHashesDirty = true;
    }
    else
    {
        transfer.Transfer(m_Wind, "m_Wind");
        // Writing and the other non-reading passes leave m_Wind as it was, so the cached hashes
        // still hold.
        if (transfer.IsReading())
            m_bHashesDirty = true;
    }
}

// A virtual function cannot be a template, so each transfer type needs an override of its own. A
// type declared in the header but given no body here fails at link time.
#define ORVEX_WIND_ASSET_REDIRECT(TransferType)                                                              \
    void SpeedTreeWindAsset::VirtualRedirectTransfer(TransferType& transfer)                                 \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_WIND_ASSET_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_WIND_ASSET_REDIRECT(StreamedBinaryRead<false>)
ORVEX_WIND_ASSET_REDIRECT(RemapPPtrTransfer)
ORVEX_WIND_ASSET_REDIRECT(ProxyTransfer)
ORVEX_WIND_ASSET_REDIRECT(StreamedBinaryRead<true>)
ORVEX_WIND_ASSET_REDIRECT(SafeBinaryRead)
#undef ORVEX_WIND_ASSET_REDIRECT

void SpeedTreeWindAsset::VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer)
{
    // The qualified call goes straight to Object, past NamedObject, so Transfer is not run for
    // this type.
    Object::VirtualRedirectTransfer(transfer);
}

// One flag covers both hashes, so they are refreshed together. The fields are mutable to let the
// const getters fill them. A direct write to the public m_Wind does not raise the flag.
void SpeedTreeWindAsset::RefreshHashes() const
{
    if (!m_bHashesDirty)
        return;
    m_uHash = m_Wind.ComputeHash();
    m_uGlobalWindHash = m_Wind.ComputeGlobalWindHash();
    m_bHashesDirty = false;
}

UInt32 SpeedTreeWindAsset::ComputeHash() const
{
    RefreshHashes();
    return m_uHash;
}

UInt32 SpeedTreeWindAsset::ComputeGlobalWindHash() const
{
    RefreshHashes();
    return m_uGlobalWindHash;
}

void InstallTerrainClasses()
{
    InstallTerrainComponentClass();
    InstallTreeClass();
    InstallTerrainModule();
    // The lambda just fills the slot; the class is registered when the slot is called.
    g_RegisterClassTerrainData = [] {
        RegisterInitializeClassCallback(TerrainData::GetClassIDStatic(), TerrainData::RegisterClass,
                                        TerrainData::InitializeClass, nullptr, TerrainData::CleanupClass);
    };
    g_RegisterClassSpeedTreeWindAsset = [] {
        RegisterInitializeClassCallback(SpeedTreeWindAsset::GetClassIDStatic(), SpeedTreeWindAsset::RegisterClass,
                                        SpeedTreeWindAsset::InitializeClass, nullptr,
                                        SpeedTreeWindAsset::CleanupClass);
    };
    g_RegisterClassWindZone = [] {
        RegisterInitializeClassCallback(WindZone::GetClassIDStatic(), WindZone::RegisterClass,
                                        WindZone::InitializeClass, nullptr, WindZone::CleanupClass);
    };
}
