#pragma once

// The player's OpenGL contexts: the hidden master context whose objects every other context
// shares, the main context that renders the screen, and their creation, switching between
// threads, presenting and destruction. The globals belong to the thread that owns the real
// device; calls from other threads borrow the device through the ownership bracket.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <set>

typedef struct CGLContextRecord* CGLContextObj;

struct GraphicsContext_Tag;
typedef ObjectHandle<GraphicsContext_Tag, void*> GraphicsContextHandle;

struct GraphicsContextGL
{
    CGLContextObj m_Context; // null when creation failed
    void* m_PresentSync;     // GL sync object; null when none
    unsigned m_PresentFence; // fence pacing presents
    bool m_PresentFenceCreated;
};

// Activation flags.
enum
{
    kGLContextKeepState = 1,   // keep the device's cached state
    kGLContextKeepObjects = 2, // do not unbind device objects
    kGLContextNoFlush = 8,     // do not flush the previous context
};

// Fills attributes (room for kMaxPixelAttributes ints) with a zero-terminated pixel-format list.
enum
{
    kMaxPixelAttributes = 18
};
void GeneratePixelAttributes(int colorBits, int depthBits, int stencilBits, void* attributes,
                             bool doubleBuffer, bool fullScreen, int samples, bool pbuffer);
void MakeMasterGLContext();
GraphicsContextGL MakeNewContextGL(int width, int height, int fullScreen, bool doubleBuffer, bool pbuffer,
                                   bool color16, DepthBufferFormat depthFormat, int* antiAliasing,
                                   bool unused);
GraphicsContextHandle MakeNewContext(int width, int height, int fullScreen, bool doubleBuffer, bool pbuffer,
                                     DepthBufferFormat depthFormat, int* antiAliasing, bool unused);
void SetupDefaultContextState(GraphicsContextGL& context, bool, int);
void SetSyncToVBL(GraphicsContextHandle context, int syncCount);
void SetDisplayID(unsigned display);
// The display that new full-screen contexts are made for (0: the main display).
unsigned GetDisplayID();
void SetGraphicsBatchMode(bool batchMode);
void CleanupMasterContextOSX(GraphicsContextGL* context);
const std::set<GraphicsContextGL*>& GetGLContexts();
GraphicsContextHandle GetMainGraphicsContext();
void SetMainGraphicsContext(GraphicsContextHandle context);
GraphicsContextHandle GetMasterGraphicsContext();
bool IsMasterGraphicsContextValid();
void AssignMasterGraphicsContextGL(GraphicsContextGL* context);
GraphicsContextGL GetCurrentGraphicsContext();
bool ActivateGraphicsContextGL(const GraphicsContextGL& context, int flags);
bool ActivateGraphicsContext(GraphicsContextHandle context, bool skipDeviceNotify, int flags);
bool ActivateMasterContextGL();
bool ActivateMainContextGL();
void PresentContextGL(GraphicsContextHandle context);
void CleanupPresentSync(GraphicsContextGL* context);
void DestroyContextGL(GraphicsContextHandle& context);
void DestroyMainContextGL();
void CleanupMasterContext();

// The "force-gl-ref" option: ask for the software renderer.
extern bool g_ForceGLRefDevice;

// Calls that belong to code above this layer: the screen manager's hook run right before the
// main context is presented, and the current quality level's anti-aliasing sample count. Null
// means "nothing there" (no hook, anti-aliasing off).
struct GLContextHooks
{
    void (*preBlit)();
    int (*qualityAntiAliasing)();
};
void SetGLContextHooks(const GLContextHooks& hooks);
