/*
 * Opens asset bundles from web streams, memory, downloads and files on disk, and loads assets out
 * of them. The opening paths check the container, register its files with the persistent manager
 * under "archive:/" paths while holding that manager's lock, and leave finding the table of
 * contents and attaching the storage to InitializeAssetBundle. A failure undoes the steps taken so
 * far and returns null. Asset loading goes through ForcePreload, which brings in scripts before an
 * asset and the rest of its dependencies after it. The registry and the cache are reached through
 * slots that may be empty.
 */
#include "Runtime/Misc/AssetBundleUtility.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/LoadAssetBundleOperation.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"
#include "Runtime/VirtualFileSystem/AssetBundleFileSystem/AssetBundleFileSystem.h"

namespace
{
const char kArchivePrefix[] = "archive:/";
const char kUnknownName[] = "<unknown>";
const char kRawSignature[] = "OrvexRaw";
const char kIncompleteHeaderMessage[] =
    "The asset bundle is incomplete and error happens when parsing the asset bundle header.";
const char kNotABundleMessage[] = "The orvex3d file is not a valid asset bundle.";
const char kWrongBuildMessage[] =
    "The asset bundle '%s' can't be loaded because it was not built with the right version or build target.";
const int kLoadFileStreamFlags = 256;

// A text shorter than the prefix compares unequal, so no length test is needed.
bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}


void AppendBundleFiles(const std::vector<std::string>& names, AssetBundleFiles& out)
{
    // The prefix comes from the first file and applies to all of them, as in registration. The
    // paths have to match those used there, or the streams would not be found again when the
    // bundle is unloaded.
    const std::string prefix = names.empty() ? std::string() : GetAbsoluteAssetBundlePrefix(names.front());
    for (const std::string& name : names)
    {
        AssetBundleFiles::File file;
        file.path = prefix + name;
        file.serialized = !IsBinaryBlobResourceFilePath(file.path);
        out.files.push_back(file);
    }
}
} // namespace

AssetBundleUtilityHooks& GetAssetBundleUtilityHooks()
{
    static AssetBundleUtilityHooks s_Hooks;
    return s_Hooks;
}

AssetBundle* ResolveAssetBundle(int instanceID)
{
    // A PPtr to an unknown ID converts to null, and the ID may also belong to an object of another
    // class. Both give null here, because static_cast itself checks nothing.
    Object* object = PPtr<Object>(instanceID);
    if (object == nullptr ||
        !Object::IsDerivedFromClassID(object->GetClassID(), AssetBundle::GetClassIDStatic()))
        return nullptr;
    return static_cast<AssetBundle*>(object);
}

// Keeps the files of different bundles apart by giving them a folder named after the main file.
// "CAB-12" gives "CAB-12/", "BuildPlayer-Level1.sharedAssets" gives "BuildPlayer-Level1/", and
// other names give no folder at all.
std::string GetAssetBundlePrefix(const std::string& name)
{
    if (BeginsWith(name, "CustomAssetBundle") || BeginsWith(name, "CAB"))
        return name + "/";
    if (BeginsWith(name, "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(name)) + "/";
    return std::string();
}

std::string GetAbsoluteAssetBundlePrefix(const std::string& name)
{
    return kArchivePrefix + GetAssetBundlePrefix(name);
}

// Compares the extension exactly, so "CAB-1.resource" counts as raw data and is kept out of the
// serialized files.
bool IsBinaryBlobResourceFilePath(const std::string& path)
{
    return GetPathNameExtension(path) == "resource";
}

bool IsAssetBundleFilename(const std::string& name)
{
    return BeginsWith(name, "BuildPlayer-") || BeginsWith(name, "CustomAssetBundle") || BeginsWith(name, "CAB");
}

void UnloadAssetBundleFileStreams(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        GetPersistentManager().UnloadStream(path, true);
}

// Tests the loaded object. 0 is also what InitializeAssetBundle stores in a bundle that it had to
// make up itself, so such a bundle fails here.
bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error)
{
    error.clear();
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    error = Format(
        "The asset bundle '%s' could not be loaded because it is not compatible with this newer version "
        "of the Orvex runtime. Rebuild the AssetBundle to fix this error.",
        name.c_str());
    return false;
}

// Tests a registered file by the type hashes in its header, without needing its objects. The first
// differing entry decides the message, and since scripts come first, a file with both problems is
// reported as a script problem.
bool TestAssetBundleCompatibility(const std::string& filePath, const std::string& name, std::string& error)
{
    error.clear();
    SerializedFile* file = GetPersistentManager().GetSerializedFileInternal(filePath);
    // Objects of a file with type trees are read with conversion and need no exact layout.
    if (file == nullptr || file->IsTypeTreeEnabled())
        return true;
    const BuildSettings* settings = GetBuildSettingsPtr();
    // The type map is ordered by type ID, so scripts (negative IDs) come first.
    for (const auto& entry : file->GetTypes())
    {
        const SInt32 typeID = entry.first;
        const bool script = IsTypeIDScript(typeID);
        Hash128 expected;
        // Without build settings expected stays the default hash, and an entry then passes only if
        // its stored hash equals that default.
        if (settings != nullptr)
            expected = script ? settings->GetHashOfScript(entry.second.m_ScriptID)
                              : settings->GetHashOfClass(typeID);
        if (expected == entry.second.m_OldTypeHash)
            continue;
        error = Format(
            script ? "The asset bundle '%s' could not be loaded because it references scripts that are "
                     "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                     "this error."
                   : "The asset bundle '%s' could not be loaded because it contains run-time classes of "
                     "incompatible version. Rebuild the AssetBundle to fix this error.",
            name.c_str());
        return false;
    }
    return true;
}

namespace
{
bool NameContains(const std::string& path, const char* part)
{
    return GetLastPathNameComponent(path).find(part) != std::string::npos;
}

// Registers every non-resource file under its "archive:/" path, read from sourcePaths (the same
// paths for a mounted archive), then checks them. On failure logs, unregisters what it registered
// and returns false. The caller holds the persistent manager's lock.
bool RegisterBundleFiles(const std::string& prefix, const std::vector<std::string>& names,
                         const std::vector<std::string>& sourcePaths, const char* name,
                         bool performCompatibilityCheck, std::vector<std::string>& registered)
{
    // names and sourcePaths run in parallel and need the same length. All files are registered
    // before the first is checked, because the check looks a file up by its registered path.
    PersistentManager& manager = GetPersistentManager();
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string path = prefix + names[i];
        if (IsBinaryBlobResourceFilePath(path))
            continue;
        if (!manager.LoadFileStream(path, sourcePaths[i], kLoadFileStreamFlags, 0, -1))
        {
            ErrorString(Format(kWrongBuildMessage, name));
            // The file that failed is not in the list yet, so just the earlier ones are undone.
            // Clearing the list keeps the caller from unloading them a second time.
            UnloadAssetBundleFileStreams(registered);
            registered.clear();
            return false;
        }
        registered.push_back(path);
    }
    if (!performCompatibilityCheck)
        return true;
    std::string error;
    for (const std::string& path : registered)
        if (!TestAssetBundleCompatibility(path, name, error))
        {
            ErrorString(error);
            UnloadAssetBundleFileStreams(registered);
            registered.clear();
            return false;
        }
    return true;
}

// True, after logging, when another bundle has registered one of these files already. The
// caller holds the persistent manager's lock; messageEnd closes the message.
bool RefuseFilesLoadedAlready(const std::string& prefix, const std::vector<std::string>& names,
                              const char* name, const char* messageEnd)
{
    PersistentManager& manager = GetPersistentManager();
    // Resource files are looked up too, although registration skips them.
    for (const std::string& file : names)
        if (manager.IsStreamLoaded(prefix + file))
        {
            ErrorString(
                Format("The asset bundle '%s' can't be loaded because another asset bundle with the same "
                       "files are already loaded%s",
                       name, messageEnd));
            return true;
        }
    return false;
}

// A stream of bytes held in memory, decompressing on its own thread at the loading thread's priority.
OrvexWebStream* CreateMemoryWebStream(const unsigned char* data, int length)
{
    OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), 0);
    // The reference taken here belongs to the caller: the synchronous extraction releases it when
    // done, the create request in its destructor.
    stream->Retain();
    stream->SetThreadPriority((ThreadPriority)GetPreloadManager().GetThreadPriority());
    stream->FeedDownloadData(data, length, true);
    return stream;
}

bool HasCompleteStreamHeader(const unsigned char* data, int length)
{
    OrvexWebStreamHeader header;
    // Data is tested for null and a positive length before the end pointer is formed. A header
    // that is cut short counts as not complete, so the callers refuse the data before a stream is
    // made.
    return data != nullptr && length > 0 &&
           ParseStreamHeader(header, data, data + length) == kWebStreamHeaderComplete;
}
} // namespace

AssetBundle* ExtractAssetBundle(OrvexWebStream* stream, const char* name, bool performCompatibilityCheck)
{
    // A missing stream is refused silently, while a stream that failed has its own error logged.
    if (stream == nullptr || stream->GetFileStream() == nullptr)
        return nullptr;
    if (stream->HasFailed())
    {
        ErrorString(stream->GetError());
        return nullptr;
    }
    const std::vector<FileStream::Data>& directory = stream->GetFileStream()->GetDirectory();
    // A stream yields its bundle once; later extractions find the same object.
    if (!directory.empty())
        if (AssetBundle* existing = ResolveAssetBundle(stream->GetAssetBundleInstanceID()))
            return existing;
    // The name may contain the marker anywhere in its last path component. For "BuildPlayer-" the
    // second file counts as well; the other two markers must be in the first, which also supplies
    // the prefix and the main file below.
    const bool valid =
        !directory.empty() &&
        (NameContains(directory[0].name, "BuildPlayer-") ||
         (directory.size() >= 2 && NameContains(directory[1].name, "BuildPlayer-")) ||
         NameContains(directory[0].name, "CustomAssetBundle") || NameContains(directory[0].name, "CAB"));
    if (!valid)
    {
        ErrorString(kNotABundleMessage);
        return nullptr;
    }
    std::vector<std::string> names;
    std::vector<std::string> sources;
    for (const FileStream::Data& file : directory)
    {
        names.push_back(file.name);
        sources.push_back(file.path);
    }
    PersistentManager& manager = GetPersistentManager();
    // Held across both the test for loaded files and the registration, so no other thread can
    // register the same paths in between.
    manager.Lock();
    const std::string prefix = GetAbsoluteAssetBundlePrefix(names[0]);
    if (RefuseFilesLoadedAlready(prefix, names, name, ""))
    {
        manager.Unlock();
        return nullptr;
    }
    std::vector<std::string> registered;
    if (!RegisterBundleFiles(prefix, names, sources, name, performCompatibilityCheck, registered))
    {
        manager.Unlock();
        return nullptr;
    }
    manager.Unlock();
    // The first file of the directory is taken as the one with the table of contents. No storage
    // is passed, because the bytes live in the stream.
    AssetBundle* bundle =
        InitializeAssetBundle(prefix + names[0], name, nullptr, stream, performCompatibilityCheck);
    // The files were registered before the bundle existed, so without a bundle they have to be
    // given back here.
    if (bundle == nullptr)
        UnloadAssetBundleFileStreams(registered);
    return bundle;
}

// Finds or makes the bundle object, attaches its storage or stream, tests it and registers it.
// Ownership of storage passes to this method with the call, even when null comes back; of stream
// it takes a reference of its own.
AssetBundle* InitializeAssetBundle(const std::string& mainFilePath, const std::string& name,
                                   ArchiveFileSystemStorage* storage, OrvexWebStream* stream,
                                   bool performCompatibilityCheck)
{
    Assert(Thread::CurrentThreadIsMainThread());
    PersistentManager& manager = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    // Local IDs 1 and 2 are tried in this order. The stored class is compared first, so an object
    // of another class at 1 is passed over and 2 is tried.
    for (SInt64 localID = 1; localID <= 2 && bundle == nullptr; ++localID)
        if (manager.GetClassIDFromPathAndFileID(mainFilePath, localID) == AssetBundle::GetClassIDStatic())
            bundle = ResolveAssetBundle(manager.GetInstanceIDFromPathAndFileID(mainFilePath, localID));
    if (bundle == nullptr)
    {
        // No stored table of contents: an empty bundle, which the compatibility test refuses.
        bundle = static_cast<AssetBundle*>(
            Object::Produce(AssetBundle::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        if (bundle == nullptr)
        {
            // No bundle exists that could own the storage, so it is unmounted and released right
            // here.
            if (storage != nullptr)
            {
                GetAssetBundleFileSystem()->RemoveArchive(storage);
                storage->Release();
            }
            return nullptr;
        }
        bundle->Reset();
        bundle->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        bundle->m_RuntimeCompatibility = 0;
    }

    // The object may have been resolved with an archive still attached from before; that one is
    // unmounted before its reference is dropped.
    if (bundle->m_ArchiveStorage != nullptr)
    {
        GetAssetBundleFileSystem()->RemoveArchive(bundle->m_ArchiveStorage);
        bundle->m_ArchiveStorage->Release();
    }
    // Cleared as well when no storage is given: the old one is gone.
    bundle->m_ArchiveStorage = storage;
    if (stream != nullptr)
    {
        // Retained before the old stream is released: if both are the same object, the other order
        // could drop its last reference.
        stream->Retain();
        if (bundle->m_WebStream != nullptr)
            bundle->m_WebStream->Release();
        bundle->m_WebStream = stream;
        // The stream remembers the bundle's ID, which lets a later ExtractAssetBundle on the same
        // stream return this object.
        stream->SetAssetBundleInstanceID(bundle->GetInstanceID());
    }

    std::string error;
    // Tested after the storage and stream are attached, so that unloading a refused bundle gives
    // them back along with it.
    if (performCompatibilityCheck && !TestAssetBundleCompatibility(*bundle, name, error))
    {
        ErrorString(error);
        UnloadAssetBundle(*bundle, true);
        return nullptr;
    }
    // Registration comes last, so a refused bundle never replaces one of the same name in the
    // registry. With an empty slot the bundle is still returned, just unregistered.
    const AssetBundleUtilityHooks& hooks = GetAssetBundleUtilityHooks();
    if (hooks.registerBundle != nullptr)
        hooks.registerBundle(*bundle);
    return bundle;
}

void DescribeAssetBundleFiles(AssetBundle& bundle, AssetBundleFiles& out)
{
    // Starts from a fresh description. A bundle with neither files in memory, a cache record nor
    // an archive ends up with its instance ID and no files.
    out = AssetBundleFiles();
    out.bundleInstanceID = bundle.GetInstanceID();
    const FileStream* stream = bundle.m_WebStream != nullptr ? bundle.m_WebStream->GetFileStream() : nullptr;
    if (stream != nullptr && stream->HoldsFilesInMemory())
    {
        std::vector<std::string> names;
        for (const FileStream::Data& entry : stream->GetDirectory())
            names.push_back(entry.name);
        out.form = AssetBundleFiles::kStreamTable;
        AppendBundleFiles(names, out);
    }
    else if (bundle.m_CachedWebStream != nullptr)
    {
        out.form = AssetBundleFiles::kFileList;
        AppendBundleFiles(bundle.m_CachedWebStream->m_FileNames, out);
    }
    else if (bundle.m_ArchiveStorage != nullptr)
    {
        // An archive keeps its own file list, so the names are read from it before the bundle lets
        // go of the pointer.
        dynamic_array<FileEntryInfo> entries(kMemTempAlloc);
        bundle.m_ArchiveStorage->Enumerate(std::string(), &entries, 0);
        std::vector<std::string> names;
        for (const FileEntryInfo& entry : entries)
            names.push_back(entry.path);
        out.form = AssetBundleFiles::kArchive;
        out.archive = bundle.m_ArchiveStorage;
        // The unload path releases it; the bundle must not hand it out twice.
        bundle.m_ArchiveStorage = nullptr;
        AppendBundleFiles(names, out);
    }
}

AssetBundle* ExtractAssetBundle(const unsigned char* data, int length, bool performCompatibilityCheck)
{
    if (data == nullptr || length <= 0)
        return nullptr;
    if (!HasCompleteStreamHeader(data, length))
    {
        ErrorString(kIncompleteHeaderMessage);
        return nullptr;
    }
    OrvexWebStream* stream = CreateMemoryWebStream(data, length);
    // Blocks the calling thread until decompression ends, since the extraction below reads the
    // stream's directory and files at once.
    stream->WaitForThreadDecompression();
    AssetBundle* bundle = ExtractAssetBundle(stream, kUnknownName, performCompatibilityCheck);
    // On success the bundle holds its own reference from InitializeAssetBundle, so the stream
    // outlives this release.
    stream->Release();
    return bundle;
}

AssetBundle* ExtractAssetBundle(WWW& www)
{
    // Gives up without waiting when the download is unfinished and blocking is not possible;
    // otherwise the next call waits for its end.
    if (!www.HasDownloadedOrMayBlock())
        return nullptr;
    www.BlockUntilDone();
    // Cached requests hand out the bundle they loaded from the download cache.
    if (www.GetType() == 2)
    {
        // The slot is filled by other code. While it is empty, a cached request yields null
        // without a message.
        const AssetBundleUtilityHooks& hooks = GetAssetBundleUtilityHooks();
        return hooks.getCachedBundle != nullptr ? hooks.getCachedBundle(www) : nullptr;
    }
    // The address of the request serves as the bundle's name in error messages.
    return ExtractAssetBundle(www.GetOrvexWebStream(), www.GetUrl(), true);
}

// Opens an uncompressed bundle file directly from disk. Until InitializeAssetBundle is called the
// storage belongs to this method, so every early return after its creation releases it.
AssetBundle* ExtractAssetBundle(const std::string& path)
{
    ArchiveFileSystemStorage* storage = ORVEX_NEW(ArchiveFileSystemStorage, kMemFile)();
    const bool opened = storage->Initialize(path.c_str());
    const std::string& signature = storage->GetHeader().m_Signature;
    // A compressed stream's directory lies inside its compressed payload, so its header does not
    // read as an uncompressed one: its signature still says what it is.
    const bool otherContainer = signature == "OrvexWeb" || signature == ArchiveFileSystemStorage::kSignature;
    // An "OrvexWeb" file passes this test even though it did not open, and is refused by the next
    // one with a message that names its signature.
    if (!opened && !otherContainer)
    {
        ErrorString("Error while reading asset bundle header!");
        storage->Release();
        return nullptr;
    }
    if (signature != kRawSignature)
    {
        ErrorString(Format("This asset bundle was not created with UncompressedAssetBundle flag, expected id "
                           "'OrvexRaw', got '%s'",
                           signature.c_str()));
        storage->Release();
        return nullptr;
    }
    std::vector<std::string> names;
    // Directory nodes are left out, because the remaining names are registered as files and the
    // first of them has to be the main file.
    for (const ArchiveFileSystemStorage::Node& node : storage->GetHeader().m_Nodes)
        if ((node.flags & ArchiveFileSystemStorage::kNodeDirectory) == 0)
            names.push_back(node.path);
    if (names.empty() || !IsAssetBundleFilename(names[0]))
    {
        ErrorString(kNotABundleMessage);
        storage->Release();
        return nullptr;
    }
    // This is the prefix without "archive:/"; the absolute one below adds it. Both are derived
    // from names[0], so the archive's mount paths and the registered paths agree.
    storage->SetMountPrefix(GetAssetBundlePrefix(names[0]));

    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    const std::string prefix = GetAbsoluteAssetBundlePrefix(names[0]);
    if (RefuseFilesLoadedAlready(prefix, names, path.c_str(), "."))
    {
        manager.Unlock();
        storage->Release();
        return nullptr;
    }
    AssetBundleFileSystem& fileSystem = *GetAssetBundleFileSystem();
    std::vector<std::string> paths;
    for (const std::string& file : names)
        paths.push_back(prefix + file);
    std::vector<std::string> registered;
    // The archive is mounted before its files are registered, because they are read through the
    // same "archive:/" paths under which they are registered.
    const bool mounted = fileSystem.AddArchive(storage);
    if (!mounted)
        ErrorString(Format(kWrongBuildMessage, path.c_str()));
    // A failed mount skips the registration, and both failures share the same clean-up.
    // RegisterBundleFiles has already undone its own part by then.
    if (!mounted || !RegisterBundleFiles(prefix, names, paths, path.c_str(), true, registered))
    {
        manager.Unlock();
        fileSystem.RemoveArchive(storage);
        storage->Release();
        return nullptr;
    }
    manager.Unlock();

    // The bundle owns the archive from now on; on failure it has been unmounted and released.
    AssetBundle* bundle = InitializeAssetBundle(prefix + names[0], path, storage, nullptr, true);
    if (bundle == nullptr)
        UnloadAssetBundleFileStreams(registered);
    return bundle;
}

// --- asynchronous creation ---

AssetBundleCreateRequest::AssetBundleCreateRequest(const unsigned char* data, int length)
    : m_WebStream(nullptr)
    , m_AssetBundleInstanceID(0)
    , m_PerformCompatibilityCheck(true)
{
    // With a bad header the request counts as finished at once and is not queued, so Perform does
    // not meet the null stream. Its bundle ID stays 0.
    if (!HasCompleteStreamHeader(data, length))
    {
        ErrorString(kIncompleteHeaderMessage);
        SetProgress(1.0f);
        SetStatus(kStatusIntegrated);
        return;
    }
    m_WebStream = CreateMemoryWebStream(data, length);
    // Queued last, when all fields are set, because the loading thread may start on the request
    // from here on.
    GetPreloadManager().AddToQueue(this);
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

float AssetBundleCreateRequest::GetProgress()
{
    // There is no stream after a refused header; 1 matches the progress stored by the constructor,
    // so waiting callers see an end.
    if (m_WebStream == nullptr)
        return 1.0f;
    m_WebStream->UpdateProgress();
    const float progress = m_WebStream->GetProgressUntilLoadable();
    SetProgress(progress);
    return progress;
}

// Waits here so that IntegrateMainThread finds the data decompressed and does not hold up the main
// thread for it. Needs the stream, which every queued request has.
void AssetBundleCreateRequest::Perform()
{
    m_WebStream->WaitForThreadDecompression();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    // ExtractAssetBundle ends in InitializeAssetBundle, which asserts the main thread; that is why
    // this step is not part of Perform. A failed extraction stores 0.
    AssetBundle* bundle = ExtractAssetBundle(m_WebStream, kUnknownName, m_PerformCompatibilityCheck);
    // Scripts on other threads see the ID only once the bundle is complete.
    __atomic_store_n(&m_AssetBundleInstanceID, bundle != nullptr ? bundle->GetInstanceID() : 0,
                     __ATOMIC_RELEASE);
    AtomicMemoryBarrier(); // the thread sanitizer's build rejects a bare fence
}

// --- asset access ---

void ForcePreload(AssetBundle& bundle, const AssetBundle::AssetInfo& info, bool scriptsOnly)
{
    // Gathers the entry's own slice, extends it through the bundles it depends on and reads what
    // is not in memory yet. With an empty slot just the entry's own slice is read.
    dynamic_array<int> ids(kMemTempAlloc);
    bundle.AppendPreloadSlice(info, ids);
    const AssetBundleUtilityHooks& hooks = GetAssetBundleUtilityHooks();
    if (hooks.collectPreloadData != nullptr)
        hooks.collectPreloadData(bundle.m_Dependencies, ids, scriptsOnly, false);
    // The list is read front to back, so the order set by the registry, scripts first, is the
    // order of loading. Objects already in memory are passed over.
    for (int instanceID : ids)
        if (instanceID != 0 && Object::IDToPointer(instanceID) == nullptr)
            ReadObjectFromPersistentManager(instanceID);
}

void ProcessAssetBundleEntries(AssetBundle& bundle, AssetBundle::range range, MonoObject* systemType,
                               std::vector<Object*>& result, bool stopAtFirst)
{
    // With a null systemType requested stays null and no entry matches, so the result gets
    // nothing.
    MonoClass* requested =
        systemType != nullptr ? scripting_class_from_systemtypeinstance(systemType) : nullptr;
    for (AssetBundle::AssetMap::const_iterator it = range.first; it != range.second; ++it)
    {
        const AssetBundle::AssetInfo& info = it->second;
        // Scripts first, so that the asset's wrapper gets its script's class.
        ForcePreload(bundle, info, true);
        if (info.asset.GetInstanceID() == 0)
            continue;
        // The conversion yields the object behind the reference, or null when it can't be had;
        // such entries are skipped without a message.
        Object* object = info.asset;
        if (object == nullptr)
            continue;
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
        // The class is taken from the wrapper and not from the native object, so a request for a
        // script class can tell apart assets that share one native class.
        if (wrapper == nullptr || requested == nullptr ||
            !scripting_class_is_subclass_of(scripting_object_get_class(wrapper), requested))
            continue;
        // The full preload waits until the type matches, so entries of other types don't pull in
        // their remaining dependencies.
        ForcePreload(bundle, info, false);
        result.push_back(object);
        if (stopAtFirst)
            return;
    }
}

Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* systemType)
{
    // Several entries may share one name. They are tried in stored order and the first of a
    // fitting type wins, which need not be the first entry.
    std::vector<Object*> result;
    ProcessAssetBundleEntries(bundle, bundle.GetPathRange(name), systemType, result, true);
    return result.empty() ? nullptr : result[0];
}

void LoadAssetWithSubAssetFromAssetBundle(AssetBundle& bundle, const std::string& name,
                                          MonoObject* systemType, std::vector<Object*>& result)
{
    // An empty name selects the whole bundle. Matches are appended to result, and what the caller
    // already had there stays.
    ProcessAssetBundleEntries(bundle, name.empty() ? bundle.GetAll() : bundle.GetPathRange(name), systemType,
                              result, false);
}

Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle)
{
    // Scripts go first here too, for the same reason as in ProcessAssetBundleEntries.
    ForcePreload(bundle, bundle.m_MainAsset, true);
    const int instanceID = LoadAssetBundleOperation::PreloadBundleSync(bundle, "");
    if (instanceID == 0)
        return nullptr;
    return PPtr<Object>(instanceID);
}

void GetAllAssetNamesFromAssetBundle(AssetBundle& bundle, std::vector<OrvexStr>& names)
{
    // The container is sorted, so equal names are neighbours and comparing with the last one added
    // is enough: entries a, a, b give a, b. names is not cleared, so its last element on entry
    // takes part in the comparison.
    for (const auto& entry : bundle.m_Container)
        if (names.empty() || names.back() != entry.first)
            names.push_back(entry.first);
}
