#pragma once

// Which device the player runs on and whether rendering is threaded: the forced options of the
// command line, then the processor count and whether a person is at the machine.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// 3 = nothing forced; else the forced GfxThreadingMode. Written only by ParseGfxDeviceArgs.
extern int g_ForcedGfxThreadingMode;
// -1 = nothing forced; else the renderer to try first.
extern int g_ForcedGfxRenderer;

// Creation flags of CreateClientGfxDevice.
enum
{
    kGfxCreateThreaded = 1,
    kGfxCreateForceRef = 2,
    kGfxCreateDirect = 4,
    kGfxCreateNoWorker = 8,
    kGfxCreateWorkerWithoutThread = 16,
};

// Reads "force-gfx-direct", "force-gfx-st", "force-gfx-mt" (the first present counts) and
// "force-opengl".
void ParseGfxDeviceArgs();
// Creates the device, makes it current and completes the capability record; false without one.
bool InitializeGfxDevice();
// The OpenGL device for renderer 0; null for every other renderer.
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool forceRef);
// The device the engine will use (the real one for kGfxCreateDirect, else a client), or null.
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, unsigned int flags);

// Tests: replaces the real-device factory (null restores OpenGL).
typedef GfxDevice* (*RealGfxDeviceFactoryFunc)(GfxDeviceRenderer renderer, bool forceRef);
void SetRealGfxDeviceFactory(RealGfxDeviceFactoryFunc factory);
