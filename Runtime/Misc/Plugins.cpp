#include "Runtime/Misc/Plugins.h"

#include "PlatformDependent/Linux/PlatformUtilities/Plugins.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>

namespace
{
struct Plugin
{
    void* handle;
    OrvexPluginFunctions functions;
};

// Entries never move: an entry is written whole before the count that publishes it, so the device
// worker and the audio code read the registry without a lock.
const unsigned kMaxPlugins = 1024;
Plugin s_Plugins[kMaxPlugins];
std::atomic<unsigned> s_PluginCount(0);
Mutex s_RegistryLock; // serialises appends

Mutex gPathNameMapLock;                           // guards PathNameMap()
std::map<std::string, std::string>& PathNameMap() // imported name -> resolved path
{
    static std::map<std::string, std::string>* map = new std::map<std::string, std::string>();
    return *map;
}

PluginsGfxDevice* s_GfxDevice = nullptr;
PreloadedPluginQuery s_PreloadedPluginQuery = nullptr;

// A name from a script import may not reach outside the plug-in folder.
bool IsPlainPluginName(const char* name)
{
    return name[0] != '\0' && strchr(name, '/') == nullptr && strstr(name, "..") == nullptr;
}
} // namespace

void SetPluginsGfxDevice(PluginsGfxDevice* device)
{
    s_GfxDevice = device;
}

void SetPreloadedPluginQuery(PreloadedPluginQuery query)
{
    s_PreloadedPluginQuery = query;
}

const char* FindAndLoadOrvexPlugin(const char* name)
{
    if (name == nullptr)
        return nullptr;
    gPathNameMapLock.Lock();
    std::map<std::string, std::string>& map = PathNameMap();
    auto found = map.find(name);
    if (found == map.end())
    {
        const std::string path = IsPlainPluginName(name) ? FindPluginExecutable(name) : std::string(name);
        found = map.emplace(name, path).first;
    }
    // The map's strings stay in place until UnloadAllPlugins.
    const std::string& path = found->second;
    gPathNameMapLock.Unlock();

    if (!path.empty() && path != name)
    {
        if (void* handle = dlopen(path.c_str(), RTLD_NOW))
        {
            OrvexPluginFunctions functions;
            functions.SetGraphicsDevice =
                (PluginSetGraphicsDeviceFunc)dlsym(handle, "OrvexSetGraphicsDevice");
            functions.RenderEvent = (PluginRenderEventFunc)dlsym(handle, "OrvexRenderEvent");
            functions.GetAudioEffectDefinitions =
                (PluginGetAudioEffectDefinitionsFunc)dlsym(handle, "OrvexGetAudioEffectDefinitions");
            RegisterPlugin(handle, functions);
        }
        else
        {
            const char* error = dlerror();
            ErrorString(Format("Couldn't open %s, error: %s", path.c_str(), error != nullptr ? error : ""));
        }
    }
    return path.c_str();
}

void RegisterPlugin(void* handle, const OrvexPluginFunctions& functions)
{
    {
        AutoLock lock(s_RegistryLock);
        const unsigned count = s_PluginCount.load(std::memory_order_relaxed);
        for (unsigned i = 0; i < count; ++i)
            if (s_Plugins[i].handle == handle)
            {
                // The loader counts every open; the registry keeps one.
                dlclose(handle);
                return;
            }
        if (count == kMaxPlugins)
        {
            ErrorString("Too many native plug-ins are loaded");
            return;
        }
        s_Plugins[count].handle = handle;
        s_Plugins[count].functions = functions;
        s_PluginCount.store(count + 1, std::memory_order_release);
    }
    if (s_GfxDevice != nullptr && s_GfxDevice->IsGfxDevice() && functions.SetGraphicsDevice != nullptr)
        functions.SetGraphicsDevice(s_GfxDevice->GetNativeGfxDevice(), s_GfxDevice->GetRenderer(),
                                    kGfxDeviceEventInitialize);
}

void PluginsSetGraphicsDevice(void* device, int deviceType, int eventType)
{
    const unsigned count = s_PluginCount.load(std::memory_order_acquire);
    for (unsigned i = 0; i < count; ++i)
        if (s_Plugins[i].functions.SetGraphicsDevice != nullptr)
            s_Plugins[i].functions.SetGraphicsDevice(device, deviceType, eventType);
}

void PluginsRenderMarker(int eventID)
{
    if (s_GfxDevice == nullptr || !s_GfxDevice->IsGfxDevice())
        return;
    const unsigned count = s_PluginCount.load(std::memory_order_acquire);
    for (unsigned i = 0; i < count; ++i)
    {
        if (s_Plugins[i].functions.RenderEvent == nullptr)
            continue;
        s_GfxDevice->BeforePluginRender();
        s_Plugins[i].functions.RenderEvent(eventID);
        s_GfxDevice->AfterPluginRender();
    }
}

int GetAudioEffectDefinitions(unsigned index, OrvexAudioEffectDefinition*** definitions)
{
    if (index >= s_PluginCount.load(std::memory_order_acquire))
        return 0;
    PluginGetAudioEffectDefinitionsFunc function = s_Plugins[index].functions.GetAudioEffectDefinitions;
    return function != nullptr ? function(definitions) : 0;
}

unsigned PluginsGetCount()
{
    return s_PluginCount.load(std::memory_order_acquire);
}

void PluginsInitializePreloadedPlugins()
{
    if (s_PreloadedPluginQuery == nullptr)
        return;
    for (size_t i = 0; const char* name = s_PreloadedPluginQuery(i); ++i)
        FindAndLoadOrvexPlugin(name);
}

void UnloadAllPlugins()
{
    {
        AutoLock lock(s_RegistryLock);
        const unsigned count = s_PluginCount.load(std::memory_order_relaxed);
        s_PluginCount.store(0, std::memory_order_release);
        for (unsigned i = 0; i < count; ++i)
            dlclose(s_Plugins[i].handle);
    }
    AutoLock lock(gPathNameMapLock);
    PathNameMap().clear();
}
