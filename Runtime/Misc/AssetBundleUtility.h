#pragma once

// Where the files of a bundle appear: the first file's name picks the folder under "archive:/".

#include <string>

// "CAB…" and "CustomAssetBundle…" names give the name and "/"; "BuildPlayer…" names give the last
// path component without its extension and "/"; any other name gives nothing.
std::string GetAssetBundlePrefix(const std::string& name);
// "archive:/" followed by GetAssetBundlePrefix(name).
std::string GetAbsoluteAssetBundlePrefix(const std::string& name);
// Raw resource data read by path ("resource" extension), never a serialized file.
bool IsBinaryBlobResourceFilePath(const std::string& path);
