/*
 * Hands the native plug-in registry one static adapter that answers its questions from the current
 * graphics device, together with the functions for device events and custom markers.
 */
#include "Runtime/GfxDevice/threaded/GfxDevicePlugins.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Misc/Plugins.h"

namespace
{
class RegistryDevice : public PluginsGfxDevice
{
  public:
    // Asks through the unchecked getter, since having no device is a valid answer here.
    bool IsGfxDevice() override { return GetUncheckedGfxDevice() != nullptr; }
    void* GetNativeGfxDevice() override { return GetGfxDevice().GetNativeGfxDevice(); }
    int GetRenderer() override { return (int)GetGfxDevice().GetRenderer(); }
    void BeforePluginRender() override { GetRealGfxDevice().BeforePluginRender(); }
    void AfterPluginRender() override { GetRealGfxDevice().AfterPluginRender(); }
};
RegistryDevice s_RegistryDevice;
} // namespace

void InstallGfxDevicePluginHooks()
{
    SetPluginsGfxDevice(&s_RegistryDevice);
    SetPluginsSetGraphicsDeviceFunc(PluginsSetGraphicsDevice);
    SetGfxPluginCustomMarkerFunc(PluginsRenderMarker);
}
