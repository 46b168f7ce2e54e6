#pragma once

// Connects the native plug-in registry to the graphics device: device creation and destruction,
// custom markers and the registry's questions about the current device.
void InstallGfxDevicePluginHooks();
