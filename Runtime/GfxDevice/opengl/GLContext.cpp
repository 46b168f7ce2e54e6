/*
 * Creates, activates, presents and destroys the engine's OpenGL contexts on top of CGL. A master
 * context is made on first request and the others are created to share its objects, so
 * DestroyContextGL refuses it and CleanupMasterContext tears it down separately. Heap records of
 * the master and of contexts from MakeNewContext are kept in gContexts, and handles point to such
 * records. Switching contexts unbinds the device's objects and invalidates its cached state unless
 * the flags say otherwise.
 */
#include "Runtime/GfxDevice/opengl/GLContext.h"

#include "PlatformDependent/Linux/CGL/CGL.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceUtils.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GL/glew.h>

#include <cstring>

bool g_ForceGLRefDevice = false;

namespace
{
GraphicsContextGL* gMasterGraphicsContext = nullptr;
// Either the master itself or a separate context; DestroyMainContextGL puts the master back here.
GraphicsContextGL* gMainGraphicsContext = nullptr;
std::set<GraphicsContextGL*> gContexts;
unsigned gSelectedDisplay = 0;
GLContextHooks s_Hooks = {nullptr, nullptr};

GraphicsContextGL* Record(GraphicsContextHandle handle)
{
    return static_cast<GraphicsContextGL*>(handle.object);
}

// Zero fields mean no CGL context and no fence or sync created yet, which the present and cleanup
// code tests for.
GraphicsContextGL ZeroedContext()
{
    GraphicsContextGL context;
    memset(&context, 0, sizeof(context));
    return context;
}

// Lends the real device to the calling thread for the scope when another thread owns it.
class ThreadOwnershipBracket
{
  public:
    // The answer is stored once, so the destructor releases ownership exactly when this bracket
    // acquired it, whatever happens in between.
    ThreadOwnershipBracket()
        : m_Borrowed(!IsRealGfxDeviceThreadOwner())
    {
        if (m_Borrowed)
            GetGfxDevice().AcquireThreadOwnership();
    }
    ~ThreadOwnershipBracket()
    {
        if (m_Borrowed)
            GetGfxDevice().ReleaseThreadOwnership();
    }

  private:
    bool m_Borrowed;
};

void PrintCGLError(CGLError error)
{
    printf_console("%s\n", CGLErrorString(error));
}

void DestroyCGLContext(CGLContextObj context)
{
    const CGLError error = CGLDestroyContext(context);
    if (error != kCGLNoError)
        printf_console("CGLDestroyContext failed: %s!\n", CGLErrorString(error));
}
} // namespace

void SetGLContextHooks(const GLContextHooks& hooks)
{
    s_Hooks = hooks;
}

// Writes a zero-terminated list of keys, some followed by a value. The largest request takes 17
// entries and the terminator, so attributes needs room for 18. The master's request without the
// reference device gives colour size 8, depth size 24, double buffer and no recovery: 6 entries
// before the zero.
void GeneratePixelAttributes(int colorBits, int depthBits, int stencilBits, void* attributes,
                             bool doubleBuffer, bool fullScreen, int samples, bool pbuffer)
{
    ThreadOwnershipBracket bracket;
    CGLPixelFormatAttribute* out = static_cast<CGLPixelFormatAttribute*>(attributes);
    int n = 0;
    if (fullScreen)
    {
        out[n++] = kCGLPFADisplayMask;
        // A selected display of 0 stands for the main display.
        out[n++] =
            (int)CGDisplayIDToOpenGLDisplayMask(gSelectedDisplay != 0 ? gSelectedDisplay : CGMainDisplayID());
        out[n++] = kCGLPFAFullScreen;
    }
    out[n++] = kCGLPFAColorSize;
    out[n++] = colorBits;
    if (depthBits > 0)
    {
        out[n++] = kCGLPFADepthSize;
        out[n++] = depthBits;
    }
    if (stencilBits > 0)
    {
        out[n++] = kCGLPFAStencilSize;
        out[n++] = stencilBits;
    }
    if (doubleBuffer)
        out[n++] = kCGLPFADoubleBuffer;
    // The reference device is the generic software renderer, chosen by its ID.
    if (g_ForceGLRefDevice)
    {
        out[n++] = kCGLPFARendererID;
        out[n++] = kCGLRendererGenericFloatID;
    }
    else
        out[n++] = kCGLPFANoRecovery;
    if (pbuffer)
        out[n++] = kCGLPFAPBuffer;
    if (samples > 0)
    {
        out[n++] = kCGLPFASampleBuffers;
        out[n++] = 1;
        out[n++] = kCGLPFASamples;
        out[n++] = samples;
    }
    out[n] = 0;
    Assert(n < kMaxPixelAttributes);
}

namespace
{
// Chooses the format and creates the context, sharing the master's objects when asked (the
// master is made first if needed); logs the failure and answers null.
CGLContextObj CreateCGLContext(const CGLPixelFormatAttribute* attributes, bool shareWithMaster)
{
    CGLPixelFormatObj format = nullptr;
    int count = 0;
    CGLError error = CGLChoosePixelFormat(attributes, &format, &count);
    // CGL can report success and still give no format when nothing matches, so both are tested;
    // the log then shows kCGLBadPixelFormat in place of "no error".
    if (error != kCGLNoError || format == nullptr)
    {
        ErrorString("Unable to create OpenGL context format.");
        PrintCGLError(error != kCGLNoError ? error : kCGLBadPixelFormat);
        return nullptr;
    }
    // This may create the master, which comes back into this function with shareWithMaster false,
    // so the recursion ends there. If no master can be made, the new context shares nothing.
    GraphicsContextGL* master = shareWithMaster ? Record(GetMasterGraphicsContext()) : nullptr;
    CGLContextObj context = nullptr;
    error = CGLCreateContext(format, master != nullptr ? master->m_Context : nullptr, &context);
    // Released before the error test so that both outcomes free it.
    CGLDestroyPixelFormat(format);
    if (error != kCGLNoError)
    {
        ErrorString("Unable to create OpenGL context.");
        PrintCGLError(error);
        return nullptr;
    }
    return context;
}
} // namespace

void MakeMasterGLContext()
{
    CGLPixelFormatAttribute attributes[kMaxPixelAttributes];
    GeneratePixelAttributes(8, 24, 0, attributes, true, false, 0, false);
    CGLContextObj made = CreateCGLContext(attributes, false);
    // The master pointer stays null, so the next GetMasterGraphicsContext tries again.
    if (made == nullptr)
        return;
    GraphicsContextGL* context = ORVEX_NEW(GraphicsContextGL, kMemGfxDevice)(ZeroedContext());
    context->m_Context = made;
    gContexts.insert(context);
    AssignMasterGraphicsContextGL(context);
}

GraphicsContextGL MakeNewContextGL(int width, int height, int fullScreen, bool doubleBuffer, bool pbuffer,
                                   bool color16, DepthBufferFormat depthFormat, int* antiAliasing, bool)
{
    ThreadOwnershipBracket bracket;
    GraphicsContextGL context = ZeroedContext();

    // 16-bit colour forces 16-bit depth whatever depthFormat says. Otherwise a format other than
    // none or 16 gets 24 depth bits and 8 stencil bits, counted as 4 bytes when the antialiasing
    // level is chosen.
    int colorBits = 32, depthBits = 0, stencilBits = 0, depthBytes = 0;
    if (color16)
    {
        colorBits = 16;
        depthBits = 16;
        depthBytes = 2;
    }
    else if (depthFormat == kDepthFormat16)
    {
        depthBits = 16;
        depthBytes = 2;
    }
    else if (depthFormat != kDepthFormatNone)
    {
        depthBits = 24;
        stencilBits = 8;
        depthBytes = 4;
    }

    int samples = 0;
    if (antiAliasing != nullptr)
    {
        // A negative request means the quality setting, or 0 without a hook. The chosen level is
        // written back, so the caller sees what was asked of CGL; a null pointer means no
        // multisampling.
        if (*antiAliasing < 0)
            *antiAliasing = s_Hooks.qualityAntiAliasing != nullptr ? s_Hooks.qualityAntiAliasing() : 0;
        *antiAliasing = ChooseSuitableFSAALevel(width, height, colorBits / 8, 4, depthBytes, *antiAliasing);
        samples = *antiAliasing;
    }

    CGLPixelFormatAttribute attributes[kMaxPixelAttributes];
    GeneratePixelAttributes(colorBits, depthBits, stencilBits, attributes, doubleBuffer, fullScreen != 0,
                            samples, pbuffer);
    context.m_Context = CreateCGLContext(attributes, true);
    if (context.m_Context == nullptr)
        return context;
    // Without a window the context draws into an off-screen surface of the requested size.
    if (width > 0 && height > 0)
        CGLSetOffScreenSize(context.m_Context, width, height);

    // The new context is made current once and the old one restored, so creation leaves the
    // caller's current context as it was. Both keep flags are set because the device's bindings
    // and cached state still belong to the old one.
    CGLContextObj previous = CGLGetCurrentContext();
    ActivateGraphicsContextGL(context, kGLContextKeepState | kGLContextKeepObjects);
    CGLSetCurrentContext(previous);
    return context;
}

GraphicsContextHandle MakeNewContext(int width, int height, int fullScreen, bool doubleBuffer, bool pbuffer,
                                     DepthBufferFormat depthFormat, int* antiAliasing, bool unused)
{
    GraphicsContextGL made = MakeNewContextGL(width, height, fullScreen, doubleBuffer, pbuffer, false,
                                              depthFormat, antiAliasing, unused);
    // On failure nothing is registered, though antiAliasing may already have been changed.
    if (made.m_Context == nullptr)
        return GraphicsContextHandle();
    GraphicsContextGL* context = ORVEX_NEW(GraphicsContextGL, kMemGfxDevice)(made);
    gContexts.insert(context);
    return GraphicsContextHandle(context);
}

void SetupDefaultContextState(GraphicsContextGL& context, bool, int)
{
    CGLContextObj previous = CGLGetCurrentContext();
    ActivateGraphicsContextGL(context, kGLContextKeepState | kGLContextKeepObjects);
    CGLSetCurrentContext(previous);
}

void SetSyncToVBL(GraphicsContextHandle handle, int syncCount)
{
    ThreadOwnershipBracket bracket;
    GraphicsContextGL* context = Record(handle);
    if (context == nullptr)
        return;
    // Capped at the device's limit: a count of 2 with a limit of 1 gives 1.
    const int interval = syncCount < gGraphicsCaps.maxVSyncCount ? syncCount : gGraphicsCaps.maxVSyncCount;
    CGLSetParameter(context->m_Context, kCGLCPSwapInterval, &interval);
}

void SetDisplayID(unsigned display)
{
    // Takes effect in full-screen pixel formats built from now on.
    gSelectedDisplay = display;
}

unsigned GetDisplayID()
{
    return gSelectedDisplay;
}

void SetGraphicsBatchMode(bool) {}

// Detaches the current context before the destruction, so that the dead one does not stay current.
// The record itself is left for the caller to delete.
void CleanupMasterContextOSX(GraphicsContextGL* context)
{
    glFlush();
    CGLSetCurrentContext(nullptr);
    DestroyCGLContext(context->m_Context);
}

const std::set<GraphicsContextGL*>& GetGLContexts()
{
    return gContexts;
}

GraphicsContextHandle GetMainGraphicsContext()
{
    return GraphicsContextHandle(gMainGraphicsContext);
}

void SetMainGraphicsContext(GraphicsContextHandle context)
{
    gMainGraphicsContext = Record(context);
}

GraphicsContextHandle GetMasterGraphicsContext()
{
    // Made on demand; the handle is invalid if that failed.
    if (gMasterGraphicsContext == nullptr)
        MakeMasterGLContext();
    return GraphicsContextHandle(gMasterGraphicsContext);
}

bool IsMasterGraphicsContextValid()
{
    return gMasterGraphicsContext != nullptr;
}

void AssignMasterGraphicsContextGL(GraphicsContextGL* context)
{
    // Replaces the pointer alone: gContexts and an earlier record are left as they are.
    gMasterGraphicsContext = context;
}

GraphicsContextGL GetCurrentGraphicsContext()
{
    // A snapshot with just the CGL context filled in; it is not the registered record, and its
    // fence fields say nothing about that context.
    GraphicsContextGL context = ZeroedContext();
    context.m_Context = CGLGetCurrentContext();
    return context;
}

bool ActivateGraphicsContextGL(const GraphicsContextGL& context, int flags)
{
    const bool device = IsGfxDevice();
    // Bindings belong to a context, so this unbind acts on the old one and the unbind after the
    // switch on the new one.
    if (!(flags & kGLContextKeepObjects) && device)
        GetRealGfxDevice().UnbindObjects();
    // Submits the old context's queued commands before it stops being current.
    if (!(flags & kGLContextNoFlush) && CGLGetCurrentContext() != nullptr)
        glFlush();
    const CGLError error = CGLSetCurrentContext(context.m_Context);
    if (error != kCGLNoError)
        printf_console("GLContext: CGLSetCurrentContext() failed: %s\n", CGLErrorString(error));
    if (!(flags & kGLContextKeepObjects) && device)
        GetRealGfxDevice().UnbindObjects();
    // The cached state describes the old context, so it is dropped after the switch, or the device
    // could skip calls the new one needs.
    if (!(flags & kGLContextKeepState) && device)
        GetRealGfxDevice().InvalidateState();
    return true;
}

bool ActivateGraphicsContext(GraphicsContextHandle handle, bool skipDeviceNotify, int flags)
{
    // The conditional gives a temporary copy, which the reference keeps alive to the end of the
    // function. An invalid handle yields a zeroed record, and activating that leaves no context
    // current.
    const GraphicsContextGL& context = handle.IsValid() ? *Record(handle) : ZeroedContext();
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    if (mainThread && IsGfxDevice())
    {
        GetGfxDevice().AcquireThreadOwnership();
        ActivateGraphicsContextGL(context, flags);
        GetGfxDevice().ReleaseThreadOwnership();
    }
    else
        ActivateGraphicsContextGL(context, flags);
    if (!skipDeviceNotify && mainThread && IsGfxDevice())
        GetGfxDevice().SetActiveContext(handle.object);
    return true;
}

bool ActivateMasterContextGL()
{
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (!master.IsValid())
    {
        ErrorString("!ctx.IsValid()");
        return false;
    }
    return ActivateGraphicsContext(master, false, 0);
}

bool ActivateMainContextGL()
{
    // Unlike the master, the main context is not created on demand.
    if (gMainGraphicsContext == nullptr)
        return false;
    return ActivateGraphicsContext(GetMainGraphicsContext(), false, 0);
}

void PresentContextGL(GraphicsContextHandle handle)
{
    ThreadOwnershipBracket bracket;
    GraphicsContextGL* context = Record(handle);
    if (context == nullptr)
        return;
    if (gGraphicsCaps.hasAppleFence)
    {
        // Waits for the fence set at the previous present before setting it again, which keeps the
        // CPU from running many frames ahead of the GPU. The first present creates the fence and
        // has nothing to wait for.
        if (context->m_PresentFenceCreated)
            glFinishFenceAPPLE(context->m_PresentFence);
        else
        {
            glGenFencesAPPLE(1, &context->m_PresentFence);
            context->m_PresentFenceCreated = true;
        }
        glSetFenceAPPLE(context->m_PresentFence);
    }
    GLint framebuffer = 0;
    // The hook may change the framebuffer binding, so it is saved here and put back after the
    // flush.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    if (s_Hooks.preBlit != nullptr)
        s_Hooks.preBlit();
    CGLFlushDrawable(context->m_Context);
    if (glBindFramebufferEXT != nullptr)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)framebuffer);
}

void CleanupPresentSync(GraphicsContextGL* context)
{
    // The fields are reset along with each deletion, so a second call finds nothing to delete.
    if (context->m_PresentSync != nullptr)
    {
        glDeleteSync((GLsync)context->m_PresentSync);
        context->m_PresentSync = nullptr;
    }
    if (context->m_PresentFenceCreated)
    {
        glDeleteFencesAPPLE(1, &context->m_PresentFence);
        context->m_PresentFence = 0;
        context->m_PresentFenceCreated = false;
    }
}

void DestroyContextGL(GraphicsContextHandle& handle)
{
    ThreadOwnershipBracket bracket;
    if (GetMasterGraphicsContext() == handle)
    {
        // The master lives until shutdown; refusing keeps every other context's objects.
        ErrorString("GetMasterGraphicsContext () == contextHandle");
        return;
    }
    GraphicsContextGL* context = Record(handle);
    if (context == nullptr)
        return;
    // The main pointer must not outlive its record, so it falls back to the master.
    if (context == gMainGraphicsContext)
        gMainGraphicsContext = gMasterGraphicsContext;
    gContexts.erase(context);
    CleanupPresentSync(context);
    if (IsGfxDevice())
    {
        // The device's objects are unbound while the dying context is current, and then the former
        // context is restored.
        CGLContextObj previous = CGLGetCurrentContext();
        CGLSetCurrentContext(context->m_Context);
        GetRealGfxDevice().UnbindObjects();
        CGLSetCurrentContext(previous);
    }
    DestroyCGLContext(context->m_Context);
    ORVEX_DELETE(context, kMemGfxDevice);
    // Clears the caller's handle; other copies of it now point to a freed record.
    handle.Reset();
}

void DestroyMainContextGL()
{
    ThreadOwnershipBracket bracket;
    if (gMainGraphicsContext != gMasterGraphicsContext || gMasterGraphicsContext == nullptr)
    {
        if (gMainGraphicsContext != nullptr)
        {
            glFinish();
            // The master is made current first, so that the main context is not the current one
            // while it is destroyed.
            ActivateGraphicsContext(GetMasterGraphicsContext(), false, 0);
            GraphicsContextHandle main(gMainGraphicsContext);
            DestroyContextGL(main);
        }
    }
    // From here on the master, made now if there is none, serves as the main context.
    gMainGraphicsContext = Record(GetMasterGraphicsContext());
}

void CleanupMasterContext()
{
    ThreadOwnershipBracket bracket;
    // Read directly, since GetMasterGraphicsContext would create a master merely to destroy it.
    GraphicsContextGL* master = gMasterGraphicsContext;
    if (master == nullptr)
        return;
    gContexts.erase(master);
    if (gMainGraphicsContext == master)
        gMainGraphicsContext = nullptr;
    CleanupMasterContextOSX(master);
    ORVEX_DELETE(master, kMemGfxDevice);
    // A later GetMasterGraphicsContext sees null and makes a new master.
    gMasterGraphicsContext = nullptr;
}
