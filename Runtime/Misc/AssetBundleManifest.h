#pragma once

// The description of a whole set of built asset bundles: each bundle's name under a number, its
// 128-bit hash and the numbers of the bundles it depends on directly. It only answers questions.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/vector_map.h"
#include "Runtime/BaseClasses/vector_set.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/Hash128.h"

#include <string>
#include <vector>

typedef std::string OrvexStr;

class AssetBundleManifest : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AssetBundleManifest, NamedObject, 290)

  public:
    struct AssetBundleInfo
    {
        Hash128 AssetBundleHash;
        vector_set<int> AssetBundleDependencies; // direct dependencies, ascending

        static const char* GetTypeString() { return "AssetBundleInfo"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(AssetBundleHash, "AssetBundleHash");
            transfer.Transfer(AssetBundleDependencies, "AssetBundleDependencies");
        }
    };

    AssetBundleManifest(MemLabelId label, ObjectCreationMode mode);
    ~AssetBundleManifest() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    // Every name, sorted byte for byte; equal names stay separate entries.
    void GetAllAssetBundles(std::vector<OrvexStr>& out) const;
    // The smallest number holding the name; -1 when none does.
    int GetAssetBundleIndex(const OrvexStr& name) const;
    // The lookups below are lookups for writing: a known name without an info entry gets an empty
    // one, and a dependency number without a name gets the empty name.
    Hash128 GetAssetBundleHash(const OrvexStr& name);
    void CollectDirectDependencies(const OrvexStr& name, std::vector<OrvexStr>& out);
    // In number order, not in the order the walk meets them.
    void CollectAllDependencies(const OrvexStr& name, std::vector<OrvexStr>& out);
    void CollectAllDependenciesRecursively(int number, vector_set<int>& visited) const;

    vector_map<int, AssetBundleInfo> AssetBundleInfos; // one entry per number, ascending
    vector_map<int, ConstantString> AssetBundleNames;  // one entry per number, ascending
};

// Installed by the player runtime into the class-registration slot.
void RegisterClass_AssetBundleManifestCallbacks();
