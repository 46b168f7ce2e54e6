#include "Runtime/Misc/AssetBundleUtility.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleManager.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"
#include "Runtime/VirtualFileSystem/AssetBundleFileSystem/AssetBundleFileSystem.h"

namespace
{
const char kArchivePrefix[] = "archive:/";
const int kLoadFileStreamFlags = 256;

bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}


void AppendBundleFiles(const std::vector<std::string>& names, AssetBundleFiles& out)
{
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

AssetBundle* ResolveAssetBundle(int instanceID)
{
    Object* object = PPtr<Object>(instanceID);
    if (object == nullptr ||
        !Object::IsDerivedFromClassID(object->GetClassID(), AssetBundle::GetClassIDStatic()))
        return nullptr;
    return static_cast<AssetBundle*>(object);
}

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

AssetBundle* ExtractAssetBundle(OrvexWebStream* stream, const char* name, bool performCompatibilityCheck)
{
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
    auto contains = [](const std::string& text, const char* part) {
        return GetLastPathNameComponent(text).find(part) != std::string::npos;
    };
    const bool valid = !directory.empty() &&
                       (contains(directory[0].name, "BuildPlayer-") ||
                        (directory.size() >= 2 && contains(directory[1].name, "BuildPlayer-")) ||
                        contains(directory[0].name, "CustomAssetBundle") || contains(directory[0].name, "CAB"));
    if (!valid)
    {
        ErrorString("The orvex3d file is not a valid asset bundle.");
        return nullptr;
    }
    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    const std::string prefix = GetAbsoluteAssetBundlePrefix(directory[0].name);
    for (const FileStream::Data& file : directory)
        if (manager.IsStreamLoaded(prefix + file.name))
        {
            manager.Unlock();
            ErrorString(Format("The asset bundle '%s' can't be loaded because another asset bundle with the same "
                               "files are already loaded",
                               name));
            return nullptr;
        }
    std::vector<std::string> registered;
    for (const FileStream::Data& file : directory)
    {
        const std::string path = prefix + file.name;
        if (IsBinaryBlobResourceFilePath(path))
            continue;
        if (!manager.LoadFileStream(path, file.path, kLoadFileStreamFlags, 0, -1))
        {
            manager.Unlock();
            ErrorString(Format("The asset bundle '%s' can't be loaded because it was not built with the right "
                               "version or build target.",
                               name));
            UnloadAssetBundleFileStreams(registered);
            return nullptr;
        }
        registered.push_back(path);
    }
    manager.Unlock();
    AssetBundle* bundle =
        InitializeAssetBundle(prefix + directory[0].name, name, nullptr, stream, performCompatibilityCheck);
    if (bundle == nullptr)
        UnloadAssetBundleFileStreams(registered);
    return bundle;
}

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

AssetBundle* InitializeAssetBundle(const std::string& mainFilePath, const std::string& name,
                                   ArchiveFileSystemStorage* storage, OrvexWebStream* stream,
                                   bool performCompatibilityCheck)
{
    Assert(Thread::CurrentThreadIsMainThread());
    PersistentManager& manager = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    for (SInt64 localID = 1; localID <= 2 && bundle == nullptr; ++localID)
        if (manager.GetClassIDFromPathAndFileID(mainFilePath, localID) == AssetBundle::GetClassIDStatic())
            bundle = ResolveAssetBundle(manager.GetInstanceIDFromPathAndFileID(mainFilePath, localID));
    if (bundle == nullptr)
    {
        // No stored table of contents: an empty bundle, which the compatibility test refuses.
        bundle = static_cast<AssetBundle*>(
            Object::Produce(AssetBundle::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        if (bundle == nullptr)
            return nullptr;
        bundle->Reset();
        bundle->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        bundle->m_RuntimeCompatibility = 0;
    }

    if (bundle->m_ArchiveStorage != nullptr)
    {
        GetAssetBundleFileSystem()->RemoveArchive(bundle->m_ArchiveStorage);
        bundle->m_ArchiveStorage->Release();
    }
    // Cleared as well when no storage is given: the old one is gone.
    bundle->m_ArchiveStorage = storage;
    if (stream != nullptr)
    {
        stream->Retain();
        if (bundle->m_WebStream != nullptr)
            bundle->m_WebStream->Release();
        bundle->m_WebStream = stream;
        stream->SetAssetBundleInstanceID(bundle->GetInstanceID());
    }

    std::string error;
    if (performCompatibilityCheck && !TestAssetBundleCompatibility(*bundle, name, error))
    {
        ErrorString(error);
        UnloadAssetBundle(*bundle, true);
        return nullptr;
    }
    GetAssetBundleManager().RegisterAssetBundle(*bundle);
    return bundle;
}

void DescribeAssetBundleFiles(AssetBundle& bundle, AssetBundleFiles& out)
{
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
    OrvexWebStreamHeader header;
    if (ParseStreamHeader(header, data, data + length) != kWebStreamHeaderComplete)
    {
        ErrorString("The asset bundle is incomplete and error happens when parsing the asset bundle header.");
        return nullptr;
    }
    OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), 0);
    stream->Retain();
    stream->FeedDownloadData(data, length, true);
    stream->WaitForThreadDecompression();
    AssetBundle* bundle = ExtractAssetBundle(stream, "<unknown>", performCompatibilityCheck);
    stream->Release();
    return bundle;
}

AssetBundle* ExtractAssetBundle(WWW& www)
{
    if (!www.HasDownloadedOrMayBlock())
        return nullptr;
    www.BlockUntilDone();
    // Cached requests hand out the bundle they loaded from the download cache.
    if (www.GetType() == 2)
        return static_cast<WWWCached&>(www).GetAssetBundle();
    return ExtractAssetBundle(www.GetOrvexWebStream(), www.GetUrl(), true);
}
