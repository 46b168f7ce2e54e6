#include "Runtime/Misc/AssetBundleUtility.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kArchivePrefix[] = "archive:/";
const int kLoadFileStreamFlags = 256;
InitializeAssetBundleFunction s_InitializeAssetBundle = nullptr;

bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}
} // namespace

void SetInitializeAssetBundleFunction(InitializeAssetBundleFunction function)
{
    s_InitializeAssetBundle = function;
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
    // A stream yields its bundle once; the bundle object is the asset bundle code's to find again.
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
    AssetBundle* bundle = s_InitializeAssetBundle != nullptr
                              ? s_InitializeAssetBundle(prefix + directory[0].name, name, stream,
                                                        performCompatibilityCheck)
                              : nullptr;
    if (bundle == nullptr)
        UnloadAssetBundleFileStreams(registered);
    return bundle;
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
