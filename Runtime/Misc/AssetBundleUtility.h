#pragma once

// Turning a streamed web container into an asset bundle: the bundle's path prefix under
// "archive:/", the registration of its files with the persistent manager, and extraction from
// memory, from a download or from a web stream, and finding or creating the bundle object.

#include <string>
#include <vector>

class ArchiveFileSystemStorage;
class AssetBundle;
class OrvexWebStream;
struct AssetBundleFiles;
class WWW;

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
// fails (the bundle is unloaded then). Main thread: the registry is not guarded for others.
AssetBundle* InitializeAssetBundle(const std::string& mainFilePath, const std::string& name,
                                   ArchiveFileSystemStorage* storage, OrvexWebStream* stream,
                                   bool performCompatibilityCheck);
// False, with the message in error, for a bundle without a runtime compatibility number.
bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error);
// The files of a bundle for its unload path, in the first form the bundle has; an archive is
// handed over to the unload path, which releases it.
void DescribeAssetBundleFiles(AssetBundle& bundle, AssetBundleFiles& out);

// A stream that has failed gives null and logs its error: its files are incomplete.
AssetBundle* ExtractAssetBundle(OrvexWebStream* stream, const char* name, bool performCompatibilityCheck);
AssetBundle* ExtractAssetBundle(const unsigned char* data, int length, bool performCompatibilityCheck);
AssetBundle* ExtractAssetBundle(WWW& www);
