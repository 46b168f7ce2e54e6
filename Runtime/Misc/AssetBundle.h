#pragma once

// The table of contents of one loaded asset bundle: what each asset needs loaded first (the
// preload table), the asset paths with their slices of that table, the main asset, and the
// storage the bundle was read from, given back when the bundle goes.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>
#include <string>
#include <vector>

class OrvexWebStream;
class ArchiveFileSystemStorage;

// The record of a bundle read from the download cache (CachingManager.h).
class CachedOrvexWebStream;

// What the cache code supplies to bundles; the slot may stay empty until that code exists.
struct AssetBundleStorageHooks
{
    // The caching manager forgets a cache folder in use.
    void (*didUnloadCachedBundle)(const std::string& cachePath) = nullptr;
};
AssetBundleStorageHooks& GetAssetBundleStorageHooks();

class AssetBundle : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, 142)

  public:
    struct AssetInfo
    {
        SInt32 preloadIndex = 0; // first element of the slice of m_PreloadTable
        SInt32 preloadSize = 0;  // 0: nothing to preload
        PPtr<Object> asset;

        static const char* GetTypeString() { return "AssetInfo"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(preloadIndex, "preloadIndex");
            transfer.Transfer(preloadSize, "preloadSize");
            transfer.Transfer(asset, "asset");
        }
    };

    // Ordered by name byte for byte; equal names keep their insertion (stored) order.
    typedef std::multimap<std::string, AssetInfo> AssetMap;
    typedef std::pair<AssetMap::const_iterator, AssetMap::const_iterator> range;

    AssetBundle(MemLabelId label, ObjectCreationMode mode);
    ~AssetBundle() override;

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // Big-endian files of the file builder; the inherited redirect would write the name alone.
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The entries of a path: the query (never the keys) has A-Z made small and "\" made "/"; a
    // query without "/" is a short name matched against the last component of each key, without
    // the key's extension unless the query has one; the first such key in order wins.
    range GetPathRange(const std::string& path) const;
    range GetAll() const;
    // The first loadable asset of the path whose class is classID or derives from it.
    Object* GetImpl(int classID, const std::string& path) const;
    // Appends the preload slice of every entry whose asset is instanceID; true when any entry names
    // it. A slice that leaves the preload table counts as empty (logged).
    bool GetPreloadData(int instanceID, dynamic_array<int>& out) const;
    // The slice of one entry (the checked form of the above, for one entry).
    void AppendPreloadSlice(const AssetInfo& info, dynamic_array<int>& out) const;
    void DebugPrintContents() const;
    // Gives back the web stream and the cache record.
    void ThreadedCleanup();

    UInt32 m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    AssetMap m_Container;
    OrvexWebStream* m_WebStream;                // one reference held
    CachedOrvexWebStream* m_CachedWebStream;    // owned
    ArchiveFileSystemStorage* m_ArchiveStorage; // released by the unload path, never here
    ConstantString m_AssetBundleName;           // the registry's key
    std::vector<ConstantString> m_Dependencies; // stored order

  private:
    // Every field in stored order after the named part.
    template <class TransferFunction> void TransferFields(TransferFunction& transfer);
};

template <> void AssetBundle::Transfer(SafeBinaryRead& transfer);

// Installed by the player runtime into the class-registration slot.
void RegisterClass_AssetBundleCallbacks();
