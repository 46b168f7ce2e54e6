#include "Runtime/Misc/PlayerPluginStandIns.h"

#include "Runtime/File/File.h"
#include "Runtime/Misc/DynamicLibrary.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <dlfcn.h>
#include <map>

namespace
{
Mutex s_PluginLock;                               // guards s_PluginPaths
std::map<std::string, std::string> s_PluginPaths; // imported name -> path, never erased

// The plug-in's library in "Contents/Plugins", or "" when there is none.
std::string FindPluginExecutable(const std::string& name)
{
    if (name.find("..") != std::string::npos)
        return std::string();
    const std::string plugins = AppendPathName(GetApplicationFolder(), "Contents/Plugins");
    const std::string candidates[] = {AppendPathName(plugins, name),
                                      AppendPathName(plugins, GetPathWithPlatformSpecificDllExtension(name))};
    for (const std::string& candidate : candidates)
        if (IsFileCreated(candidate))
            return candidate;
    return std::string();
}
} // namespace

std::string GetApplicationNativeLibsPath()
{
    return AppendPathName(GetApplicationPath(), "Contents/Frameworks/MonoEmbedRuntime/osx");
}

const char* FindAndLoadOrvexPlugin(const char* name)
{
    s_PluginLock.Lock();
    auto found = s_PluginPaths.find(name);
    if (found == s_PluginPaths.end())
    {
        found = s_PluginPaths.emplace(name, FindPluginExecutable(name)).first;
        const std::string& path = found->second;
        if (!path.empty() && path != name)
        {
            if (void* handle = dlopen(path.c_str(), RTLD_NOW))
            {
                // The optional entry points are looked up for the subsystems that call them.
                dlsym(handle, "OrvexSetGraphicsDevice");
                dlsym(handle, "OrvexRenderEvent");
                dlsym(handle, "OrvexGetAudioEffectDefinitions");
            }
            else
            {
                const char* error = dlerror();
                ErrorString(Format("Couldn't open %s, error: %s", path.c_str(), error ? error : ""));
            }
        }
    }
    const char* result = found->second.empty() ? found->first.c_str() : found->second.c_str();
    s_PluginLock.Unlock();
    return result;
}

void PluginsInitializePreloadedPlugins() {}
