/*
 * Holds an asset bundle's directory, which maps paths to assets and gives each asset a slice of a
 * shared preload table. The transfer functions fill the directory from stored data, converting
 * older layouts as they read. Lookups then turn a path into a range of entries, from which GetImpl
 * picks an object of a fitting class, while GetPreloadData goes from an instance ID to the IDs in
 * its slices. ThreadedCleanup lets go of the web streams the bundle was loaded through.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kAssetBundleVersion = 3;
const int kAssetBundleHideFlags = 61;

// Turns "Assets\Hero.PNG" into "assets/hero.png". Only ASCII letters change, whatever the locale.
// Container keys are not converted, so a lookup matches only keys stored in lower case with
// forward slashes.
std::string ToLookupPath(const std::string& path)
{
    std::string copy = path;
    for (char& c : copy)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    return copy;
}
} // namespace

// One shared instance, built on the first call. A hook may stay null; ThreadedCleanup tests for
// that before calling.
AssetBundleStorageHooks& GetAssetBundleStorageHooks()
{
    static AssetBundleStorageHooks s_Hooks;
    return s_Hooks;
}

ORVEX_IMPLEMENT_OBJECT_CLASS_INTERNAL(AssetBundle, "AssetBundle", false, false, {
    AssetBundle* bundle = ORVEX_NEW(AssetBundle, label)(label, mode);
    if (bundle != nullptr)
        bundle->SetHideFlags(kAssetBundleHideFlags);
    return bundle;
})

void RegisterClass_AssetBundleCallbacks()
{
    RegisterInitializeClassCallback(AssetBundle::GetClassIDStatic(), AssetBundle::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

// A new bundle starts with runtime compatibility 1, whereas data that lacks the number reads as 0.
AssetBundle::AssetBundle(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_RuntimeCompatibility(1)
    , m_PreloadTable(kMemDynamicArray)
    , m_WebStream(nullptr)
    , m_CachedWebStream(nullptr)
    , m_ArchiveStorage(nullptr)
{
}

AssetBundle::~AssetBundle()
{
    // The names, the container and an owned preload table go with the members, in that order.
    ThreadedCleanup();
}

void AssetBundle::ThreadedCleanup()
{
    if (m_WebStream != nullptr)
    {
        m_WebStream->Release();
        // Cleared so that a later pass, such as the destructor's, does not release the stream
        // twice.
        m_WebStream = nullptr;
    }
    if (m_CachedWebStream != nullptr)
    {
        AssetBundleStorageHooks& hooks = GetAssetBundleStorageHooks();
        // Must run before the delete, since the path it receives lives in the cached stream.
        if (hooks.didUnloadCachedBundle != nullptr)
            hooks.didUnloadCachedBundle(m_CachedWebStream->m_CachePath);
        ORVEX_DELETE(m_CachedWebStream, kMemFile);
    }
}

// Shared by both Transfer versions so that the current layout is written down once. Streamed data
// follows this order, so moving a line changes the format.
template <class TransferFunction> void AssetBundle::TransferFields(TransferFunction& transfer)
{
    TRANSFER(m_PreloadTable);
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
    TRANSFER(m_RuntimeCompatibility);
    TRANSFER(m_AssetBundleName);
    TRANSFER(m_Dependencies);
}

template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAssetBundleVersion);
    // Data without the number reads as 0; the streamed readers always find it.
    if (transfer.IsReading())
        m_RuntimeCompatibility = 0;
    TransferFields(transfer);
}

// Handles data whose layout may differ from the current one. Version 1 is converted by hand and
// returns early; version 2 has the current fields except the compatibility number.
template <> void AssetBundle::Transfer(SafeBinaryRead& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAssetBundleVersion);
    if (transfer.IsOldVersion(1))
    {
        // Paths mapped straight to assets, no preload table.
        std::map<std::string, PPtr<Object>> container;
        PPtr<Object> mainAsset;
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
        m_Container.clear();
        for (const auto& entry : container)
        {
            // Only the asset is known here, so the preload fields keep their AssetInfo defaults.
            AssetInfo info;
            info.asset = entry.second;
            m_Container.insert(AssetMap::value_type(entry.first, info));
        }
        m_MainAsset = AssetInfo();
        m_MainAsset.asset = mainAsset;
        m_RuntimeCompatibility = 0;
        return;
    }
    // Set before the fields are read, so that 0 remains when the data has no such field.
    if (transfer.IsOldVersion(2))
        m_RuntimeCompatibility = 0;
    TransferFields(transfer);
}

#define ORVEX_ASSETBUNDLE_REDIRECT(TransferType)                                                             \
    void AssetBundle::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
// A virtual function cannot be a template, so each transfer type needs its own override here; all
// of them lead to the matching Transfer.
ORVEX_ASSETBUNDLE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_ASSETBUNDLE_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_ASSETBUNDLE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_ASSETBUNDLE_REDIRECT(RemapPPtrTransfer)
ORVEX_ASSETBUNDLE_REDIRECT(ProxyTransfer)
ORVEX_ASSETBUNDLE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_ASSETBUNDLE_REDIRECT(SafeBinaryRead)
#undef ORVEX_ASSETBUNDLE_REDIRECT

AssetBundle::range AssetBundle::GetPathRange(const std::string& path) const
{
    // A path with a slash must match a key exactly. A bare name is searched for by a linear scan
    // over the last path components: "hero" finds "assets/hero.prefab", while "hero.png" also has
    // to match the extension. The first hit in container order wins.
    std::string lookup = ToLookupPath(path);
    if (lookup.find('/') == std::string::npos)
    {
        const bool keepExtension = !GetPathNameExtension(lookup).empty();
        for (const auto& entry : m_Container)
        {
            const std::string& key = entry.first;
            const std::string stem = keepExtension ? key : DeletePathNameExtension(key);
            if (GetLastPathNameComponent(stem) == lookup)
            {
                // Switching to the full key lets equal_range below return the entries stored under
                // it. The loop has to stop here, because lookup no longer holds the bare name.
                lookup = key;
                break;
            }
        }
    }
    return m_Container.equal_range(lookup);
}

AssetBundle::range AssetBundle::GetAll() const
{
    return range(m_Container.begin(), m_Container.end());
}

Object* AssetBundle::GetImpl(int classID, const std::string& path) const
{
    const range found = GetPathRange(path);
    for (AssetMap::const_iterator it = found.first; it != found.second; ++it)
    {
        const int instanceID = it->second.asset.GetInstanceID();
        // Availability is tested by ID before the reference is converted to an object; an entry
        // that fails is skipped, so a later one in the range can still match.
        if (instanceID == 0 || !IsObjectAvailable(instanceID))
            continue;
        Object* object = it->second.asset;
        if (object == nullptr)
            continue;
        const int objectClassID = object->GetClassID();
        // A request for a base class also accepts objects of derived classes.
        if (objectClassID == classID || Object::IsDerivedFromClassID(objectClassID, classID))
            return object;
    }
    return nullptr;
}

void AssetBundle::AppendPreloadSlice(const AssetInfo& info, dynamic_array<int>& out) const
{
    // Bundle data comes from downloads: a slice outside the table reads nothing.
    const SInt64 first = info.preloadIndex;
    // Added in 64 bits so that large values cannot wrap around and pass the check. With 7 table
    // entries, index 4 and size 3 end at 7 and are accepted; size 4 ends at 8 and is refused. Size
    // 0 appends nothing.
    const SInt64 end = first + (SInt64)info.preloadSize;
    if (first < 0 || info.preloadSize < 0 || end > (SInt64)m_PreloadTable.size())
    {
        ErrorString(Format("The asset bundle '%s' lists a preload range (%d, %d) outside its preload table of %d "
                           "entries.",
                           m_AssetBundleName.c_str() != nullptr ? m_AssetBundleName.c_str() : "",
                           (int)info.preloadIndex, (int)info.preloadSize, (int)m_PreloadTable.size())
                        .c_str());
        return;
    }
    for (SInt64 i = first; i < end; ++i)
        out.push_back(m_PreloadTable[(size_t)i].GetInstanceID());
}

// Appends to out without clearing it. An asset listed under several paths adds one slice per
// entry, duplicates included. The result says whether the asset is listed, so it is true even when
// its slice is empty or refused.
bool AssetBundle::GetPreloadData(int instanceID, dynamic_array<int>& out) const
{
    bool found = false;
    for (const auto& entry : m_Container)
    {
        if (entry.second.asset.GetInstanceID() != instanceID)
            continue;
        found = true;
        AppendPreloadSlice(entry.second, out);
    }
    return found;
}

void AssetBundle::DebugPrintContents() const
{
    for (const auto& entry : m_Container)
        printf_console("- %s\n", entry.first.c_str());
}
