#pragma once

// Secondary display windows of the OpenGL device: one borderless window with its own context per
// activated display, presented before the main context. The main display (index 0) is drawn by
// the main context and never gets a window here.

#include "Runtime/GfxDevice/opengl/GLContext.h"

#include <vector>

class GfxDevice;

struct GfxDisplayGL
{
    int index = 0;
    int width = 0, height = 0;
    unsigned long view = 0;   // the window's drawable, 0 until activated
    unsigned long window = 0; // 0 until activated
    unsigned displayID = 0;
    GraphicsContextGL context = {};
};

typedef std::vector<GfxDisplayGL> GfxDisplayArray;

bool GfxDisplayGL_Init(GfxDisplayArray& displays);
// Opens the display's window and context; false for the main, an unavailable or an open display.
bool GfxDisplayGL_Activate(GfxDisplayArray& displays, int index);
// Makes the display's context current with a viewport over it; false (nothing changed) for a
// display without a window.
bool GfxDisplayGL_Setup(GfxDisplayArray& displays, GfxDevice& device, int index);
void GfxDisplayGL_Present(GfxDisplayArray& displays);
void GfxDisplayGL_Exit(GfxDisplayArray& displays);
bool GfxDisplayGL_Capture(GfxDisplayArray& displays);
