/*
 * Resolves a plug-in name to the path handed to the dynamic loader. The name is placed under the
 * application's plug-in folder, and that path is then read either as a library file or as a bundle
 * folder whose plist names the executable. An empty result from the second step becomes the bare
 * name again.
 */
#include "PlatformDependent/Linux/PlatformUtilities/Plugins.h"

#include "PlatformDependent/Linux/Bundle/InfoPlist.h"
#include "Runtime/File/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

std::string FindPluginExecutable(const std::string& pluginName)
{
    const std::string application = GetApplicationPath();
    if (application.empty() || pluginName.empty())
        return pluginName;
    const std::string bundle = AppendPathNameExtension(
        AppendPathName(AppendPathName(application, "Contents/Plugins"), pluginName), "so");
    const std::string executable = BundlePathToExecutablePath(bundle);
    return executable.empty() ? pluginName : executable;
}

std::string BundlePathToExecutablePath(const std::string& path)
{
    if (path.empty())
        return std::string();
    if (IsFileCreated(path))
        return path;
    if (!IsDirectoryCreated(path))
        return std::string();
    const std::string plist = AppendPathName(path, "Contents/Info.plist");
    std::string name;
    // An empty first key counts as missing, so the second is tried then too.
    if (!ReadInfoPlistString(plist, "CFBundleExecutable", name) || name.empty())
        ReadInfoPlistString(plist, "CFBundleName", name);
    // The bundle's own words may not point the loader outside its executable folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::string();
    const std::string executable = AppendPathName(AppendPathName(path, "Contents/MacOS"), name);
    // The plist may name a file that does not exist; the empty result makes FindPluginExecutable
    // fall back.
    return IsFileCreated(executable) ? executable : std::string();
}
