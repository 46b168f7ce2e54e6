#include "Runtime/VirtualFileSystem/AssetBundleFileSystem/AssetBundleFileSystem.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstring>

namespace
{
AssetBundleFileSystem* s_AssetBundleFileSystem = nullptr;
const char kArchiveRoot[] = "archive:/";
} // namespace

static RegisterRuntimeInitializeAndCleanup
    s_ArchiveRedirectFileSystemCallbacks(nullptr, ArchiveRedirectFileSystemStaticDestroy);

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    if (s_AssetBundleFileSystem == nullptr)
        s_AssetBundleFileSystem = ORVEX_NEW(AssetBundleFileSystem, kMemFile)(kArchiveRoot);
    return s_AssetBundleFileSystem;
}

void ArchiveRedirectFileSystemStaticDestroy()
{
    if (s_AssetBundleFileSystem != nullptr && s_AssetBundleFileSystem->IsMounted() && FileSystemIsMounted())
        GetFileSystem().UnmountHandler(s_AssetBundleFileSystem);
    ORVEX_DELETE(s_AssetBundleFileSystem, kMemFile);
}

size_t AssetBundleFileSystem::Djb2Hash::operator()(const std::string& text) const
{
    size_t hash = 5381;
    for (unsigned char c : text)
        hash = hash * 33 + c;
    return hash;
}

AssetBundleFileSystem::AssetBundleFileSystem(const char* root)
    : m_ArchiveFileSystem(nullptr)
    , m_Root(root)
    , m_Mounted(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    DestroyArchiveFileSystem();
}

void AssetBundleFileSystem::DestroyArchiveFileSystem()
{
    ORVEX_DELETE(m_ArchiveFileSystem, kMemFile);
}

void AssetBundleFileSystem::MountToGlobalFileSystem()
{
    if (m_Mounted)
        return;
    GetFileSystem().MountHandler(this);
    m_Mounted = true;
}

void AssetBundleFileSystem::TryUnmountFromGlobalFileSystem()
{
    if (m_ArchiveFileSystem != nullptr && !m_ArchiveFileSystem->HasMountedArchives())
        DestroyArchiveFileSystem();
    if (m_Mounted && m_Redirects.empty() && m_ArchiveFileSystem == nullptr)
    {
        GetFileSystem().UnmountHandler(this);
        m_Mounted = false;
    }
}

void AssetBundleFileSystem::AddPath(const std::string& fullPath, const std::string& targetPath)
{
    MountToGlobalFileSystem();
    m_Redirects[fullPath] = targetPath;
}

void AssetBundleFileSystem::RemovePath(const std::string& fullPath)
{
    m_Redirects.erase(fullPath);
    TryUnmountFromGlobalFileSystem();
}

ArchiveFileSystem* AssetBundleFileSystem::PrepareArchiveFileSystem()
{
    MountToGlobalFileSystem();
    if (m_ArchiveFileSystem == nullptr)
        m_ArchiveFileSystem = ORVEX_NEW(ArchiveFileSystem, kMemFile)(m_Root.c_str());
    return m_ArchiveFileSystem;
}

bool AssetBundleFileSystem::AddArchive(ArchiveFileSystemStorage* storage)
{
    ArchiveFileSystem* archives = PrepareArchiveFileSystem();
    const bool mounted = archives != nullptr && archives->MountArchive(storage);
    if (!mounted)
        TryUnmountFromGlobalFileSystem();
    return mounted;
}

bool AssetBundleFileSystem::AddArchive(const std::string& archivePath)
{
    ArchiveFileSystem* archives = PrepareArchiveFileSystem();
    const bool mounted = archives != nullptr && archives->MountArchive(archivePath);
    if (!mounted)
        TryUnmountFromGlobalFileSystem();
    return mounted;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveFileSystemStorage* storage)
{
    if (m_ArchiveFileSystem == nullptr)
        return;
    m_ArchiveFileSystem->UnmountArchive(storage);
    if (!m_ArchiveFileSystem->HasMountedArchives())
        DestroyArchiveFileSystem();
    TryUnmountFromGlobalFileSystem();
}

void AssetBundleFileSystem::RemoveArchive(const std::string& archivePath)
{
    if (m_ArchiveFileSystem == nullptr)
        return;
    m_ArchiveFileSystem->UnmountArchive(archivePath);
    TryUnmountFromGlobalFileSystem();
}

bool AssetBundleFileSystem::CanHandle(const char* path) const
{
    return strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

std::string AssetBundleFileSystem::ToAbsolute(const char* path) const
{
    return IsAbsoluteFilePath(path) ? std::string(path) : AppendPathName(m_Root, path);
}

const char* AssetBundleFileSystem::Name() const
{
    return kArchiveRedirectHandlerName;
}

void AssetBundleFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    // Targets are followed here rather than by recursion, so a cycle ends after a bounded walk
    // with an entry that no handler serves.
    for (int hops = 0;; ++hops)
    {
        auto found = m_Redirects.find(entry.path);
        if (found == m_Redirects.end())
            break;
        if (hops == kMaxRedirectHops)
        {
            entry.handler = nullptr;
            entry.accessor = nullptr;
            return;
        }
        strncpy(entry.path, found->second.c_str(), kMaxPathLength);
        entry.path[kMaxPathLength] = '\0';
        FileSystemHandler* handler = GetFileSystem().GetHandlerForPath(entry.path);
        if (handler != this)
        {
            handler->InitializeFileEntry(entry);
            return;
        }
    }
    if (m_ArchiveFileSystem != nullptr)
        m_ArchiveFileSystem->InitializeFileEntry(entry);
    else
        GetFileSystem().LocalFileSystem()->InitializeFileEntry(entry);
}
