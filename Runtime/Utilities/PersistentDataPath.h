#pragma once

#include <string>

// Where a game keeps its data between runs, its caches, its own data and its streaming assets.
// The folders are named after the player settings' company and product names, or after the main
// bundle's identifier; the first two are created when missing. Main thread.

// The application bundle's contents folder.
std::string GetAppDataPath();
// The player's data folder joined with "StreamingAssets".
std::string GetStreamingAssetsPath();
// An existing folder under "Library/Caches" of earlier installations wins; otherwise the
// company/product folder under the persistent base when it exists, else the bundle identifier's
// folder there, created when missing. Empty when no folder can be had.
std::string GetPersistentDataPathApplicationSpecific();
// The company/product folder under the temporary base when it exists, else the bundle
// identifier's folder there, created when missing. Empty when no folder can be had.
std::string GetTemporaryCachePathApplicationSpecific();
// true: "company/product" from the player settings' names made legal; false: the main bundle's
// identifier as it is.
std::string GetApplicationSpecificDataPathAppendix(bool withNames);

// A byte is legal when it is an ASCII letter, digit or white space. This form, the one the folder
// names use, turns the right-hand neighbour of each illegal byte into "_" and keeps the illegal
// byte itself; changing it would move existing installations' folders.
void ConvertToLegalPathNameBroken(std::string& text);
// Turns every illegal byte into "_".
void ConvertToLegalPathNameCorrectly(std::string& text);

// The names the player settings ("companyName", "productName") give the folders; they hand them
// over when they load. Both are empty until then.
void SetPlayerSettingsCompanyAndProductName(const std::string& company, const std::string& product);
const std::string& GetPlayerSettingsCompanyName();
const std::string& GetPlayerSettingsProductName();

// The player's data folder as the player chose it at start-up (the player runtime hands it over);
// until it is set, the current folder.
void SetDataFolder(const std::string& folder);
std::string GetStreamingAssetsDataFolder();

// Creates a folder and its missing parents, parents first. True when the folder exists
// afterwards; false when a file stands where a folder should be or a creation fails.
bool CreateDirectoryRecursive(const std::string& path);
