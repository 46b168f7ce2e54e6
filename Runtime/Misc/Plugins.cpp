/*
 * Resolves the plug-in names scripts import to library paths, opens the libraries and passes
 * graphics and audio calls on to them. FindAndLoadOrvexPlugin looks a name up in a cached map,
 * opens the file and hands the handle to RegisterPlugin, which keeps one reference per library.
 * Appends take the registry's lock, while readers rely on an atomic count that is raised after an
 * entry is complete. The path map has its own lock. The graphics layer and the preloaded list come
 * in through installed pointers, either of which may be null.
 */
#include "Runtime/Misc/Plugins.h"

#include "PlatformDependent/Linux/PlatformUtilities/Plugins.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>

namespace
{
OrvexPluginRegistry* s_PluginRegistry = nullptr;
PluginPathNameContainer* s_PluginPathNames = nullptr;
Mutex* gPathNameMapLock = nullptr; // guards s_PluginPathNames' map

// These static objects register the pairs with runtime start-up and clean-up; the registry and map
// do not exist before start-up runs them.
RegisterRuntimeInitializeAndCleanup s_PluginRegistryCallbacks(OrvexPluginRegistry::StaticInitialize,
                                                              OrvexPluginRegistry::StaticDestroy);
RegisterRuntimeInitializeAndCleanup s_PluginPathNameCallbacks(PluginPathNameContainer::StaticInitialize,
                                                              PluginPathNameContainer::StaticDestroy);

// Borrowed from the caller that installed it; it is not deleted here.
PluginsGfxDevice* s_GfxDevice = nullptr;
PreloadedPluginQuery s_PreloadedPluginQuery = nullptr;

// A name from a script import may not reach outside the plug-in folder.
bool IsPlainPluginName(const char* name)
{
    // Accepts "foo" and "libfoo.so"; rejects an empty name, "dir/foo" and "a..b".
    return name[0] != '\0' && strchr(name, '/') == nullptr && strstr(name, "..") == nullptr;
}
} // namespace

void OrvexPluginRegistry::StaticInitialize()
{
    if (s_PluginRegistry == nullptr)
        s_PluginRegistry = new OrvexPluginRegistry();
}

void OrvexPluginRegistry::StaticDestroy()
{
    delete s_PluginRegistry;
    s_PluginRegistry = nullptr;
}

OrvexPluginRegistry* OrvexPluginRegistry::Get()
{
    return s_PluginRegistry;
}

void PluginPathNameContainer::StaticInitialize()
{
    // The map and its lock are made together, so a check of the map pointer also answers for the
    // lock.
    if (s_PluginPathNames != nullptr)
        return;
    s_PluginPathNames = new PluginPathNameContainer();
    gPathNameMapLock = new Mutex();
}

void PluginPathNameContainer::StaticDestroy()
{
    delete s_PluginPathNames;
    s_PluginPathNames = nullptr;
    delete gPathNameMapLock;
    gPathNameMapLock = nullptr;
}

PluginPathNameContainer* PluginPathNameContainer::Get()
{
    return s_PluginPathNames;
}

void SetPluginsGfxDevice(PluginsGfxDevice* device)
{
    s_GfxDevice = device;
}

void SetPreloadedPluginQuery(PreloadedPluginQuery query)
{
    s_PreloadedPluginQuery = query;
}

// The map caches the resolved path, not the opened library: a repeated import of the same name
// skips the search but opens the file again, and RegisterPlugin drops the extra reference.
const char* FindAndLoadOrvexPlugin(const char* name)
{
    // Before start-up nothing is resolved: the runtime loads the name itself.
    if (name == nullptr || s_PluginPathNames == nullptr)
        return name;
    gPathNameMapLock->Lock();
    std::map<std::string, std::string>& map = s_PluginPathNames->m_Paths;
    auto found = map.find(name);
    if (found == map.end())
    {
        // A rejected name maps to itself: "dir/foo" gives path "dir/foo", the comparison below
        // finds them equal, and the name is returned without opening anything.
        const std::string path = IsPlainPluginName(name) ? FindPluginExecutable(name) : std::string(name);
        found = map.emplace(name, path).first;
    }
    // The map's strings stay in place until UnloadAllPlugins.
    const std::string& path = found->second;
    gPathNameMapLock->Unlock();

    if (!path.empty() && path != name)
    {
        // Done after the map's lock is released, because opening a library runs its initialisers,
        // which may import plug-ins themselves.
        if (void* handle = dlopen(path.c_str(), RTLD_NOW))
        {
            OrvexPluginFunctions functions;
            // dlsym gives null for an entry point the library does not export; every call site
            // tests for that, so each of the three is optional.
            functions.SetGraphicsDevice =
                (PluginSetGraphicsDeviceFunc)dlsym(handle, "OrvexSetGraphicsDevice");
            functions.RenderEvent = (PluginRenderEventFunc)dlsym(handle, "OrvexRenderEvent");
            functions.GetAudioEffectDefinitions =
                (PluginGetAudioEffectDefinitionsFunc)dlsym(handle, "OrvexGetAudioEffectDefinitions");
            RegisterPlugin(handle, functions);
        }
        else
        {
            // dlerror may return null, which must not reach the %s.
            const char* error = dlerror();
            ErrorString(Format("Couldn't open %s, error: %s", path.c_str(), error != nullptr ? error : ""));
        }
    }
    // Returned even when opening failed, so the managed runtime makes its own attempt with the
    // resolved path.
    return path.c_str();
}

// Takes over the caller's reference to the handle: it is either stored until UnloadAllPlugins or
// closed on the way out.
void RegisterPlugin(void* handle, const OrvexPluginFunctions& functions)
{
    OrvexPluginRegistry* registry = s_PluginRegistry;
    if (registry == nullptr)
    {
        dlclose(handle);
        return;
    }
    {
        AutoLock lock(registry->m_Lock);
        // Relaxed is enough here, since the count changes only under the lock already held.
        const unsigned count = registry->m_Count.load(std::memory_order_relaxed);
        for (unsigned i = 0; i < count; ++i)
            if (registry->m_Plugins[i].handle == handle)
            {
                // The loader counts every open; the registry keeps one.
                dlclose(handle);
                return;
            }
        // Valid indices run from 0 to 1023: at a count of 1023 the last entry is filled, at 1024
        // the library is turned away.
        if (count == OrvexPluginRegistry::kMaxPlugins)
        {
            ErrorString("Too many native plug-ins are loaded");
            // The managed runtime opens its own reference; this one would never be closed.
            dlclose(handle);
            return;
        }
        OrvexPluginRegistry::Plugin& entry = registry->m_Plugins[count];
        entry.handle = handle;
        entry.SetGraphicsDevice = functions.SetGraphicsDevice;
        entry.RenderEvent = functions.RenderEvent;
        entry.GetAudioEffectDefinitions = functions.GetAudioEffectDefinitions;
        // The release store pairs with the acquire load in PluginsGetCount: a reader that sees the
        // new count also sees the whole entry. Raising the count before filling the fields would
        // expose a half-written one.
        registry->m_Count.store(count + 1, std::memory_order_release);
    }
    // Reached only for a new entry, so a library opened twice is not initialised twice. The lock
    // is already released, so a plug-in may load another one from this callback.
    if (s_GfxDevice != nullptr && s_GfxDevice->IsGfxDevice() && functions.SetGraphicsDevice != nullptr)
        functions.SetGraphicsDevice(s_GfxDevice->GetNativeGfxDevice(), s_GfxDevice->GetRenderer(),
                                    kGfxDeviceEventInitialize);
}

void PluginsSetGraphicsDevice(void* device, int deviceType, int eventType)
{
    // A missing registry counts as 0, so the loop never dereferences a null pointer. The count is
    // read once; a plug-in registered during the loop is not visited.
    const unsigned count = PluginsGetCount();
    for (unsigned i = 0; i < count; ++i)
        if (s_PluginRegistry->m_Plugins[i].SetGraphicsDevice != nullptr)
            s_PluginRegistry->m_Plugins[i].SetGraphicsDevice(device, deviceType, eventType);
}

void PluginsRenderMarker(int eventID)
{
    if (s_GfxDevice == nullptr || !s_GfxDevice->IsGfxDevice())
        return;
    const unsigned count = PluginsGetCount();
    for (unsigned i = 0; i < count; ++i)
    {
        // Tested before the device is prepared, so plug-ins without a render entry cost no state
        // change.
        if (s_PluginRegistry->m_Plugins[i].RenderEvent == nullptr)
            continue;
        s_GfxDevice->BeforePluginRender();
        s_PluginRegistry->m_Plugins[i].RenderEvent(eventID);
        s_GfxDevice->AfterPluginRender();
    }
}

int GetAudioEffectDefinitions(unsigned index, OrvexAudioEffectDefinition*** definitions)
{
    // Also covers a missing registry. When 0 is returned here, definitions is left unwritten.
    if (index >= PluginsGetCount())
        return 0;
    PluginGetAudioEffectDefinitionsFunc function = s_PluginRegistry->m_Plugins[index].GetAudioEffectDefinitions;
    return function != nullptr ? function(definitions) : 0;
}

unsigned PluginsGetCount()
{
    return s_PluginRegistry != nullptr ? s_PluginRegistry->m_Count.load(std::memory_order_acquire) : 0;
}

void PluginsInitializePreloadedPlugins()
{
    if (s_PreloadedPluginQuery == nullptr)
        return;
    // The first null name ends the list. Names go through the same map as script imports, so a
    // later import reuses the path found here.
    for (size_t i = 0; const char* name = s_PreloadedPluginQuery(i); ++i)
        FindAndLoadOrvexPlugin(name);
}

void UnloadAllPlugins()
{
    if (OrvexPluginRegistry* registry = s_PluginRegistry)
    {
        AutoLock lock(registry->m_Lock);
        const unsigned count = registry->m_Count.load(std::memory_order_relaxed);
        // Emptied before the libraries are closed, so a count read from now on leads to no entry
        // whose code is being unmapped.
        registry->m_Count.store(0, std::memory_order_release);
        for (unsigned i = 0; i < count; ++i)
            dlclose(registry->m_Plugins[i].handle);
    }
    if (s_PluginPathNames != nullptr)
    {
        AutoLock lock(*gPathNameMapLock);
        // Invalidates every string FindAndLoadOrvexPlugin has handed out; later imports are
        // searched for afresh.
        s_PluginPathNames->m_Paths.clear();
    }
}
