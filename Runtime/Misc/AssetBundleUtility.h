#pragma once

// Turning a streamed web container or an uncompressed bundle file into an asset bundle: the
// bundle's path prefix under "archive:/", the registration of its files with the persistent
// manager, the check that those files were built for this player, extraction from memory (at once
// or on the loading thread), from a download or from a file, and the loading of a bundle's assets
// for scripts, and finding or creating the bundle object.

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <string>
#include <vector>

class ArchiveFileSystemStorage;
class OrvexWebStream;
struct AssetBundleFiles;
class WWW;
typedef std::string OrvexStr;

// What code above the bundle utility supplies to it. The bundle registry fills the first two when
// it starts; a cached request fills the last when it is made.
struct AssetBundleUtilityHooks
{
    // Main thread: registers the bundle by name and mounts its files.
    void (*registerBundle)(AssetBundle& bundle) = nullptr;
    // Rewrites ids with the preload data of everything they reach through the named bundles.
    void (*collectPreloadData)(const std::vector<ConstantString>& names, dynamic_array<int>& ids,
                               bool scriptsOnly, bool sortWithoutNames) = nullptr;
    // The bundle a cached request (type 2) loaded; blocks until it is done.
    AssetBundle* (*getCachedBundle)(WWW& www) = nullptr;
};
AssetBundleUtilityHooks& GetAssetBundleUtilityHooks();

// The folder under which a bundle's files are registered, named by its first file.
std::string GetAssetBundlePrefix(const std::string& name);
std::string GetAbsoluteAssetBundlePrefix(const std::string& name);
// Raw resource data, read by path and never registered as a serialized file.
bool IsBinaryBlobResourceFilePath(const std::string& path);
bool IsAssetBundleFilename(const std::string& name);
// The bundle of an instance ID, read through the persistent manager when it is not loaded.
AssetBundle* ResolveAssetBundle(int instanceID);
void UnloadAssetBundleFileStreams(const std::vector<std::string>& paths);

// Finds the bundle object of mainFilePath (local ID 1 or 2) or creates one, hands it the storage
// or stream it was read from, checks it and registers it; null after logging when the check
// fails (the bundle is unloaded then). Takes over storage: on failure it is unmounted and
// released. Main thread: the registry is not guarded for others.
AssetBundle* InitializeAssetBundle(const std::string& mainFilePath, const std::string& name,
                                   ArchiveFileSystemStorage* storage, OrvexWebStream* stream,
                                   bool performCompatibilityCheck);
// The files of a bundle for its unload path, in the first form the bundle has; an archive is
// handed over to the unload path, which releases it.
void DescribeAssetBundleFiles(AssetBundle& bundle, AssetBundleFiles& out);

// False, with the message in error, for a bundle without a runtime compatibility number (built
// for an older player).
bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error);
// A registered file written without type trees must store, for every type, the layout hash the
// build settings list for it. name is only used in the message.
bool TestAssetBundleCompatibility(const std::string& filePath, const std::string& name, std::string& error);

// A stream that has failed gives null and logs its error: its files are incomplete.
AssetBundle* ExtractAssetBundle(OrvexWebStream* stream, const char* name, bool performCompatibilityCheck);
AssetBundle* ExtractAssetBundle(const unsigned char* data, int length, bool performCompatibilityCheck);
AssetBundle* ExtractAssetBundle(WWW& www);
// Only an uncompressed ("OrvexRaw") file: it is read in place through the archive file system.
AssetBundle* ExtractAssetBundle(const std::string& path);

// A bundle made from bytes in memory on the loading thread: the bytes are fed at construction,
// the loading thread waits for their decompression, the main thread creates the bundle.
class AssetBundleCreateRequest : public PreloadManagerOperation
{
  public:
    // Queued when the bytes hold a complete container header; otherwise logged and done at once.
    AssetBundleCreateRequest(const unsigned char* data, int length);
    ~AssetBundleCreateRequest() override;

    float GetProgress() override;
    void Perform() override;
    void IntegrateMainThread() override;

    // 0 until integrated, and when creation failed; published after the bundle is complete.
    int GetAssetBundleInstanceID() const
    {
        return __atomic_load_n(&m_AssetBundleInstanceID, __ATOMIC_ACQUIRE);
    }
    // Scripts may turn the check off before the request is integrated.
    void SetPerformCompatibilityCheck(bool check) { m_PerformCompatibilityCheck = check; }
    bool GetPerformCompatibilityCheck() const { return m_PerformCompatibilityCheck; }
    OrvexWebStream* GetOrvexWebStream() const { return m_WebStream; }

  private:
    OrvexWebStream* m_WebStream;      // one reference; null when the header test failed
    int m_AssetBundleInstanceID;      // written by the main thread (release), read by scripts
    bool m_PerformCompatibilityCheck; // main thread
};

// Asset access for scripts (main thread). systemType is a managed System.Type; only assets whose
// managed wrapper is of that class or a subclass are returned.
Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* systemType);
// Every matching entry of name, or of the whole bundle for an empty name, in container order.
void LoadAssetWithSubAssetFromAssetBundle(AssetBundle& bundle, const std::string& name,
                                          MonoObject* systemType, std::vector<Object*>& result);
Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle);
// Each distinct container name once, in container order.
void GetAllAssetNamesFromAssetBundle(AssetBundle& bundle, std::vector<OrvexStr>& names);
void ProcessAssetBundleEntries(AssetBundle& bundle, AssetBundle::range range, MonoObject* systemType,
                               std::vector<Object*>& result, bool stopAtFirst);
// Reads what the asset needs first (only the scripts with scriptsOnly), dependencies included.
void ForcePreload(AssetBundle& bundle, const AssetBundle::AssetInfo& info, bool scriptsOnly);
