#pragma once

#include <string>

// The executable to load for a native plug-in: "Contents/Plugins/<name>.so" in the application
// bundle, a library file or a bundle folder (see below); the name unchanged when there is none,
// so the dynamic loader may search for it.
std::string FindPluginExecutable(const std::string& pluginName);

// A path that names a file is returned as it is. A bundle folder gives its executable: the
// "CFBundleExecutable" (else "CFBundleName") of "Contents/Info.plist", below "Contents/MacOS/";
// empty when there is no such executable file or the name would leave that folder.
std::string BundlePathToExecutablePath(const std::string& path);
