#pragma once

// Native plug-ins: libraries in the application's "Contents/Plugins" folder whose functions
// scripts import. The registry keeps each opened library with its three optional entry points,
// through which the engine tells it about the graphics device, lets it render between its own
// commands and asks for the audio effects it provides.

#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <string>

struct OrvexAudioEffectDefinition;

typedef void (*PluginSetGraphicsDeviceFunc)(void* device, int deviceType, int eventType);
typedef void (*PluginRenderEventFunc)(int eventID);
typedef int (*PluginGetAudioEffectDefinitionsFunc)(OrvexAudioEffectDefinition*** definitions);

struct OrvexPluginFunctions
{
    PluginSetGraphicsDeviceFunc SetGraphicsDevice;
    PluginRenderEventFunc RenderEvent;
    PluginGetAudioEffectDefinitionsFunc GetAudioEffectDefinitions;
};

// The loaded plug-ins in load order, at most one entry per library handle. Entries never move and
// are written whole before the count that publishes them, so the device worker and the audio code
// read the registry without a lock. Made and freed by runtime start-up and clean-up.
class OrvexPluginRegistry
{
  public:
    struct Plugin
    {
        void* handle;
        PluginSetGraphicsDeviceFunc SetGraphicsDevice;
        PluginRenderEventFunc RenderEvent;
        PluginGetAudioEffectDefinitionsFunc GetAudioEffectDefinitions;
    };
    enum
    {
        kMaxPlugins = 1024
    };

    static void StaticInitialize();
    static void StaticDestroy();
    // Null outside start-up and clean-up.
    static OrvexPluginRegistry* Get();

    Plugin m_Plugins[kMaxPlugins];
    std::atomic<unsigned> m_Count{0};
    Mutex m_Lock; // serialises appends and unloading
};

// The path each imported plug-in name resolved to; the strings are what FindAndLoadOrvexPlugin
// hands out. Guarded by gPathNameMapLock, made and freed with it at start-up and clean-up.
class PluginPathNameContainer
{
  public:
    static void StaticInitialize();
    static void StaticDestroy();
    // Null outside start-up and clean-up.
    static PluginPathNameContainer* Get();

    std::map<std::string, std::string> m_Paths; // imported name -> resolved path
};

enum GfxDeviceEventType
{
    kGfxDeviceEventInitialize = 0, // a device was created, or a plug-in registered while one exists
    kGfxDeviceEventShutdown = 1,   // the device is being destroyed
};

// What the registry needs of the graphics device layer, which sits above and installs it. With
// none installed there is no device.
class PluginsGfxDevice
{
  public:
    virtual ~PluginsGfxDevice() {}
    virtual bool IsGfxDevice() = 0;
    // The current device's native handle (null for OpenGL) and renderer number.
    virtual void* GetNativeGfxDevice() = 0;
    virtual int GetRenderer() = 0;
    // On the device that executes commands (the worker's when rendering is threaded).
    virtual void BeforePluginRender() = 0;
    virtual void AfterPluginRender() = 0;
};
// Null removes it; the object stays the caller's.
void SetPluginsGfxDevice(PluginsGfxDevice* device);

// The path the managed runtime loads for a name a script imports: the plug-in's executable, else
// the name itself (then nothing is opened here). A found executable is opened with immediate
// binding and registered. Names holding "/" or ".." are never resolved. The string stays valid
// until UnloadAllPlugins. Any thread.
const char* FindAndLoadOrvexPlugin(const char* name);

// Appends the library unless its handle is registered (or the registry is full: "Too many native
// plug-ins are loaded"), else closes this reference; tells it at once about an existing device.
void RegisterPlugin(void* handle, const OrvexPluginFunctions& functions);
// SetGraphicsDevice of every plug-in that has one, in load order.
void PluginsSetGraphicsDevice(void* device, int deviceType, int eventType);
// RenderEvent of every plug-in that has one, each between the device's BeforePluginRender and
// AfterPluginRender; nothing without a device. Runs on the thread that executes device commands.
void PluginsRenderMarker(int eventID);
// The audio effects of the plug-in at index; 0 for an index out of range or without the entry.
int GetAudioEffectDefinitions(unsigned index, OrvexAudioEffectDefinition*** definitions);
unsigned PluginsGetCount();
// Loads the build settings' preloaded plug-ins, in order (callback list "initializedPreloadedPlugins").
void PluginsInitializePreloadedPlugins();
// Closes every registered library in load order and forgets every resolved name. Only while no
// other thread renders or resolves imports.
void UnloadAllPlugins();

// The build settings' preloaded plug-in name at index, null past the last; the settings install
// it when they exist. Null: no build settings.
typedef const char* (*PreloadedPluginQuery)(size_t index);
void SetPreloadedPluginQuery(PreloadedPluginQuery query);
