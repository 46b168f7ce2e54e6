/*
 * Answers questions about a set of built bundles from two maps keyed by bundle number, one with
 * names and one with hashes and direct dependencies. A query turns its name into a number first,
 * works on numbers, and turns the results back into names at the end. Transitive dependencies are
 * gathered by a walk over the numbers with a visited set. Queries that may insert missing entries
 * are not const, so they change the maps they read.
 */
#include "Runtime/Misc/AssetBundleManifest.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>
#include <cstring>

namespace
{
const int kAssetBundleManifestHideFlags = 61;

// Gives strcmp and the std::string constructor a real string, since neither accepts a null
// pointer.
const char* TextOf(const ConstantString& text)
{
    return text.c_str() != nullptr ? text.c_str() : "";
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS_INTERNAL(AssetBundleManifest, "AssetBundleManifest", false, false, {
    AssetBundleManifest* manifest = ORVEX_NEW(AssetBundleManifest, label)(label, mode);
    if (manifest != nullptr)
        manifest->SetHideFlags(kAssetBundleManifestHideFlags);
    return manifest;
})

void RegisterClass_AssetBundleManifestCallbacks()
{
    RegisterInitializeClassCallback(AssetBundleManifest::GetClassIDStatic(),
                                    AssetBundleManifest::RegisterClass, nullptr, nullptr, nullptr);
}

AssetBundleManifest::AssetBundleManifest(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

AssetBundleManifest::~AssetBundleManifest() {}

// The order of these calls is the stored order: the named part, then names, then infos. Readers
// without conversion depend on it, so a swap would misread existing data.
template <class TransferFunction> void AssetBundleManifest::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(AssetBundleNames);
    TRANSFER(AssetBundleInfos);
}

// The manifest holds no references: remapping visits the named part only.
template <> void AssetBundleManifest::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
}

// A virtual function can't be a template, so each transfer type gets its own override that leads
// to the matching Transfer instance.
#define ORVEX_ASSETBUNDLEMANIFEST_REDIRECT(TransferType)                                                     \
    void AssetBundleManifest::VirtualRedirectTransfer(TransferType& transfer)                                \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_ASSETBUNDLEMANIFEST_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_ASSETBUNDLEMANIFEST_REDIRECT(StreamedBinaryRead<false>)
ORVEX_ASSETBUNDLEMANIFEST_REDIRECT(RemapPPtrTransfer)
ORVEX_ASSETBUNDLEMANIFEST_REDIRECT(ProxyTransfer)
ORVEX_ASSETBUNDLEMANIFEST_REDIRECT(StreamedBinaryRead<true>)
ORVEX_ASSETBUNDLEMANIFEST_REDIRECT(SafeBinaryRead)
#undef ORVEX_ASSETBUNDLEMANIFEST_REDIRECT

void AssetBundleManifest::GetAllAssetBundles(std::vector<OrvexStr>& out) const
{
    out.clear();
    for (const auto& entry : AssetBundleNames)
        out.push_back(TextOf(entry.second));
    std::sort(out.begin(), out.end(),
              [](const OrvexStr& a, const OrvexStr& b) { return strcmp(a.c_str(), b.c_str()) < 0; });
}

// A linear search by exact, case-sensitive text. The map ascends by number, so a name stored under
// 2 and 5 gives 2.
int AssetBundleManifest::GetAssetBundleIndex(const OrvexStr& name) const
{
    for (const auto& entry : AssetBundleNames)
        if (strcmp(TextOf(entry.second), name.c_str()) == 0)
            return entry.first;
    return -1;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(const OrvexStr& name)
{
    // An unknown name leaves here with a default hash before find_or_insert, so asking for it adds
    // no entry.
    const int number = GetAssetBundleIndex(name);
    if (number == -1)
        return Hash128();
    return AssetBundleInfos.find_or_insert(number).AssetBundleHash;
}

void AssetBundleManifest::CollectDirectDependencies(const OrvexStr& name, std::vector<OrvexStr>& out)
{
    out.clear();
    const int number = GetAssetBundleIndex(name);
    if (number == -1)
        return;
    // Copied: inserting names never touches the infos, but the set is read while names grow.
    const vector_set<int> dependencies = AssetBundleInfos.find_or_insert(number).AssetBundleDependencies;
    // A dependency number without a name yields an empty string in out; it is not dropped.
    for (int dependency : dependencies)
        out.push_back(TextOf(AssetBundleNames.find_or_insert(dependency)));
}

void AssetBundleManifest::CollectAllDependencies(const OrvexStr& name, std::vector<OrvexStr>& out)
{
    out.clear();
    const int number = GetAssetBundleIndex(name);
    if (number == -1)
        return;
    vector_set<int> visited;
    // The starting number is not marked as visited, so a bundle lists itself only when a circle
    // leads back to it. With 1 -> {2, 3} and 3 -> {1}, the result for 1 is the names of 1, 2 and
    // 3.
    CollectAllDependenciesRecursively(number, visited);
    for (int dependency : visited)
        out.push_back(TextOf(AssetBundleNames.find_or_insert(dependency)));
}

void AssetBundleManifest::CollectAllDependenciesRecursively(int number, vector_set<int>& visited) const
{
    // The walk keeps its own stack: a long chain in downloaded data must not exhaust the thread's.
    std::vector<int> pending(1, number);
    // A number is pushed only when it enters visited for the first time, so circles end and shared
    // dependencies are expanded once.
    while (!pending.empty())
    {
        const int current = pending.back();
        pending.pop_back();
        // Uses find and not find_or_insert: a number without an info entry counts as having no
        // dependencies, and the maps stay unchanged.
        const auto found = AssetBundleInfos.find(current);
        if (found == AssetBundleInfos.end())
            continue;
        for (int dependency : found->second.AssetBundleDependencies)
            if (visited.insert(dependency))
                pending.push_back(dependency);
    }
}
