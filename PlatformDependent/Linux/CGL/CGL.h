#pragma once

// Stands for the platform's OpenGL context API (pixel formats, contexts, drawables, swap
// interval), here over EGL on Mesa. One EGL display serves the process: surfaceless unless a
// window system was named first. Each context owns an off-screen surface (640 x 480 unless
// resized), so frames drawn without a window can be read back, or a window's surface. No EGL
// header is included here.

typedef struct CGLContextRecord* CGLContextObj;
typedef struct CGLPixelFormatRecord* CGLPixelFormatObj;
typedef int CGLPixelFormatAttribute;

enum CGLError
{
    kCGLNoError = 0,
    kCGLBadAttribute,
    kCGLBadPixelFormat,
    kCGLBadContext,
    kCGLBadDrawable,
    kCGLBadDisplay,
    kCGLBadMatch,
    kCGLBadAlloc,
    kCGLBadParameter,
    kCGLBadRendererInfo,
};

// Attribute words of a zero-terminated pixel-format list; the ones followed by a value say so.
enum
{
    kCGLPFADoubleBuffer = 5,
    kCGLPFAColorSize = 8,    // + bits
    kCGLPFADepthSize = 12,   // + bits
    kCGLPFAStencilSize = 13, // + bits
    kCGLPFAFullScreen = 54,
    kCGLPFASampleBuffers = 55, // + count
    kCGLPFASamples = 56,       // + samples
    kCGLPFARendererID = 70,    // + renderer id
    kCGLPFANoRecovery = 72,
    kCGLPFADisplayMask = 84, // + mask
    kCGLPFAPBuffer = 90,
};

enum
{
    kCGLCPSurfaceBackingSize = 304, // + width, height
    kCGLCESurfaceBackingSize = 305,
    kCGLCPSwapInterval = 222,
    kCGLRendererGenericFloatID = 0x20400, // the software renderer
};

// Picks the closest configuration; *count is 1 on success, 0 with a null format otherwise.
CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes, CGLPixelFormatObj* format,
                              int* count);
CGLError CGLDestroyPixelFormat(CGLPixelFormatObj format);
// A compatibility-profile context sharing objects with share (may be null), with its own surface.
CGLError CGLCreateContext(CGLPixelFormatObj format, CGLContextObj share, CGLContextObj* context);
CGLError CGLDestroyContext(CGLContextObj context);
// Current per thread; null releases the current one.
CGLError CGLSetCurrentContext(CGLContextObj context);
CGLContextObj CGLGetCurrentContext();
// Presents a window surface; flushes an off-screen one.
CGLError CGLFlushDrawable(CGLContextObj context);
CGLError CGLSetParameter(CGLContextObj context, int parameter, const int* value);
CGLError CGLGetParameter(CGLContextObj context, int parameter, int* value);
// Only the surface backing size can be enabled. Its size is kept for the record: a window's
// surface already has the window's size.
CGLError CGLEnable(CGLContextObj context, int capability);
const char* CGLErrorString(CGLError error);
// Renderer information is not available from EGL: always kCGLBadRendererInfo.
CGLError CGLQueryRendererInfo(unsigned displayMask, void** info, int* count);

// The display mask of a display id; the one display has mask 1.
unsigned CGDisplayIDToOpenGLDisplayMask(unsigned display);
unsigned CGMainDisplayID();

// Replaces the off-screen surface of a context by one of width x height (the old contents go).
CGLError CGLSetOffScreenSize(CGLContextObj context, int width, int height);
void CGLGetOffScreenSize(CGLContextObj context, int* width, int* height);
// PCI vendor and device ids of the first DRM card (sysfs); 0 when unknown.
void CGLGetDisplayDeviceIDs(int* vendorID, int* deviceID);

// Windows: before the first context is made, the window system's connection (an X Display*)
// makes the process's EGL display that of the X11 platform, whose configurations also draw into
// windows. A context then takes a window as its drawable (presenting swaps it) and can give it
// back for an off-screen surface of the default size.
void CGLSetWindowSystemDisplay(void* nativeDisplay);
CGLError CGLSetWindowDrawable(CGLContextObj context, unsigned long window, int width, int height);
CGLError CGLClearDrawable(CGLContextObj context);
bool CGLHasWindowDrawable(CGLContextObj context);

// Tests: the next choose or create call fails with this error (kCGLNoError clears it).
void CGLInjectNextChooseError(CGLError error);
void CGLInjectNextCreateError(CGLError error);
