#pragma once

// The display table: up to 8 attached screens, filled once at start. Index 0 is the first screen
// of the system's list and is active from the start; others become active when activated, which
// opens them on the graphics device.

#include "Runtime/GfxDevice/DisplayDevice.h"

enum
{
    kMaxDisplayDevices = 8
};

// Fills the table from the system's screens and gives the device its slot; returns true.
bool OrvexDisplayManager_Initialize();
int OrvexDisplayManager_DisplayCount();
// Null when index is not below the count.
DisplayDevice* OrvexDisplayManager_GetDisplayDeviceAt(int index);
bool OrvexDisplayManager_DisplayAvailable(int index);
bool OrvexDisplayManager_DisplayActive(int index);
bool OrvexDisplayManager_ActivateDisplay(int index);
// Not supported on this platform: the outputs are left as they were.
void OrvexDisplayManager_DisplaySystemResolution(void* display, int* width, int* height);
void OrvexDisplayManager_DisplayRenderingResolution(void* display, int* width, int* height);
void OrvexDisplayManager_DisplayRenderingBuffers(void* display, void** colour, void** depth);
void OrvexDisplayManager_SetRenderingResolution(void* display, int width, int height);
bool OrvexDisplayManager_SetDisplayParam(void* display, int param, int value);
int OrvexDisplayManager_RelativeMouseAt(int x, int y, int* outX, int* outY);

// Tells the scripts the display list: "RecreateDisplayList" of the managed "Display" gets an int
// array of the display indexes. Nothing happens without a scripting manager.
void OrvexDisplayManager_InitScripting();
