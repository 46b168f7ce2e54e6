#pragma once

// Turning a streamed web container into an asset bundle: the bundle's path prefix under
// "archive:/", the registration of its files with the persistent manager, and extraction from
// memory, from a download or from a web stream. Finding or creating the bundle object itself is
// reached through a slot that the asset bundle code fills.

#include <string>
#include <vector>

class AssetBundle;
class OrvexWebStream;
class WWW;

// The folder under which a bundle's files are registered, named by its first file.
std::string GetAssetBundlePrefix(const std::string& name);
std::string GetAbsoluteAssetBundlePrefix(const std::string& name);
// Raw resource data, read by path and never registered as a serialized file.
bool IsBinaryBlobResourceFilePath(const std::string& path);
bool IsAssetBundleFilename(const std::string& name);
void UnloadAssetBundleFileStreams(const std::vector<std::string>& paths);

// Finds or creates the bundle object of mainFilePath, links it to the stream and registers it;
// null after logging when it cannot. Set by the asset bundle code; unset, extraction fails.
typedef AssetBundle* (*InitializeAssetBundleFunction)(const std::string& mainFilePath, const std::string& name,
                                                      OrvexWebStream* stream, bool performCompatibilityCheck);
void SetInitializeAssetBundleFunction(InitializeAssetBundleFunction function);

// A stream that has failed gives null and logs its error: its files are incomplete.
AssetBundle* ExtractAssetBundle(OrvexWebStream* stream, const char* name, bool performCompatibilityCheck);
AssetBundle* ExtractAssetBundle(const unsigned char* data, int length, bool performCompatibilityCheck);
AssetBundle* ExtractAssetBundle(WWW& www);
