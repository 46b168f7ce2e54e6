/*
 * Implements the CGL calls over EGL, with desktop OpenGL contexts that draw into pbuffers or X11
 * windows. CGLChoosePixelFormat turns an attribute list into an EGL config, CGLCreateContext
 * builds a context with a small pbuffer from it, and ReplaceSurface later exchanges that surface
 * for a window or a pbuffer of another size. All of them share one EGL display, which GetDisplay
 * starts on first need. The window system's display and the software-renderer request therefore
 * have to be set before that moment. Failures come back as CGLError values translated from EGL's
 * last error.
 */
#include "PlatformDependent/Linux/CGL/CGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <new>

// The result of a choice: the config for new contexts. It is owned by the caller until
// CGLDestroyPixelFormat.
struct CGLPixelFormatRecord
{
    EGLConfig config;
    bool fullScreen;
};

// One context together with the single surface it owns. The config is kept because each later
// surface is made from it, so that it matches the context.
struct CGLContextRecord
{
    EGLContext context;
    EGLConfig config;
    EGLSurface surface;
    int width;
    int height;
    // Remembered here because EGL applies an interval to the surface that is current, not to the
    // context.
    int swapInterval;
    bool window; // the surface draws into a window
    bool backingSizeEnabled;
    // Stored for CGLGetParameter; the surface's own size is in width and height.
    int backingSize[2];
};

namespace
{
const int kDefaultWidth = 640;
const int kDefaultHeight = 480;

std::mutex s_DisplayMutex; // guards the one-time display set-up
EGLDisplay s_Display = EGL_NO_DISPLAY;
// Set on the first attempt, even a failed one, so a display that could not be started is not tried
// again.
bool s_DisplayTried = false;
bool s_WantSoftware = false;
void* s_WindowSystemDisplay = nullptr; // the X connection windows belong to; null: surfaceless
// Each thread has its own current context, as in EGL. Code here can tell whether a context is
// current on the calling thread, not on others.
thread_local CGLContextObj s_Current = nullptr;
// Each injected error is returned by one call and then cleared.
CGLError s_InjectedChooseError = kCGLNoError;
CGLError s_InjectedCreateError = kCGLNoError;

// Codes without a case of their own are reported as a bad context.
CGLError ErrorFromEGL(EGLint error)
{
    switch (error)
    {
    case EGL_SUCCESS:
        return kCGLNoError;
    case EGL_BAD_ATTRIBUTE:
        return kCGLBadAttribute;
    case EGL_BAD_CONFIG:
        return kCGLBadPixelFormat;
    case EGL_BAD_CONTEXT:
        return kCGLBadContext;
    case EGL_BAD_SURFACE:
    case EGL_BAD_NATIVE_WINDOW:
    case EGL_BAD_NATIVE_PIXMAP:
        return kCGLBadDrawable;
    case EGL_NOT_INITIALIZED:
    case EGL_BAD_DISPLAY:
        return kCGLBadDisplay;
    case EGL_BAD_MATCH:
        return kCGLBadMatch;
    case EGL_BAD_ALLOC:
        return kCGLBadAlloc;
    case EGL_BAD_PARAMETER:
        return kCGLBadParameter;
    default:
        return kCGLBadContext;
    }
}

// Starts the display once, under the lock, and returns the same result from then on.
// EGL_NO_DISPLAY means that the start failed, and callers have to expect it.
EGLDisplay GetDisplay()
{
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    if (s_DisplayTried)
        return s_Display;
    s_DisplayTried = true;
    // Mesa reads the software-renderer request when the display starts.
    if (s_WantSoftware)
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The platform call is an EGL extension, so it is looked up at run time; without it the set-up
    // fails.
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay != nullptr)
        display = s_WindowSystemDisplay != nullptr
                      ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, s_WindowSystemDisplay, nullptr)
                      : getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
        return EGL_NO_DISPLAY;
    // Stored only after every step has succeeded, so later calls do not receive a display that is
    // half set up.
    s_Display = display;
    return s_Display;
}

// Whether the window system's connection has failed, as its XCB layer (which EGL draws through)
// knows it. Presenting over a failed connection would never end: the driver sizes its image
// requests by the connection's request limit, 0 once it has failed. The X libraries come with
// the EGL display's driver; their entry points are looked up rather than linked.
bool WindowSystemConnectionFailed()
{
    typedef void* (*GetConnection)(void* display);
    typedef int (*HasError)(void* connection);
    // Loaded by the driver in a scope of its own: named here, not found in the global one.
    static void* s_Library = dlopen("libX11-xcb.so.1", RTLD_LAZY);
    static GetConnection s_GetConnection =
        s_Library != nullptr ? (GetConnection)dlsym(s_Library, "XGetXCBConnection") : nullptr;
    static HasError s_HasError = (HasError)dlsym(RTLD_DEFAULT, "xcb_connection_has_error");
    // Without an X display, or when an entry point was not found, nothing can be asked and the
    // connection counts as working.
    if (s_WindowSystemDisplay == nullptr || s_GetConnection == nullptr || s_HasError == nullptr)
        return false;
    void* connection = s_GetConnection(s_WindowSystemDisplay);
    return connection == nullptr || s_HasError(connection) != 0;
}

EGLSurface MakeSurface(EGLDisplay display, EGLConfig config, int width, int height)
{
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(display, config, attributes);
}

// Takes ownership of a freshly made surface and swaps it in for the context's old one. When
// creation failed, the context keeps its old surface and size. No EGL call may come between
// creating the surface and this check, or eglGetError would report on that other call.
CGLError ReplaceSurface(CGLContextObj context, EGLSurface surface, int width, int height, bool window)
{
    if (surface == EGL_NO_SURFACE)
        return ErrorFromEGL(eglGetError());
    EGLDisplay display = GetDisplay();
    // The new surface is bound before the old one is destroyed, so the current context is not left
    // on a surface marked for deletion.
    if (s_Current == context)
        eglMakeCurrent(display, surface, surface, context->context);
    eglDestroySurface(display, context->surface);
    context->surface = surface;
    context->width = width;
    context->height = height;
    context->window = window;
    // The interval belongs to the bound surface, so the new one needs it set again.
    if (s_Current == context)
        eglSwapInterval(display, context->swapInterval);
    return kCGLNoError;
}
} // namespace

// Walks the zero-terminated attribute list, then asks EGL for one matching config. Once the
// pointers have been checked, the format is null and the count 0 until a config is found, so a
// failure leaves defined results.
CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes, CGLPixelFormatObj* format,
                              int* count)
{
    if (format == nullptr || attributes == nullptr)
        return kCGLBadParameter;
    *format = nullptr;
    if (count != nullptr)
        *count = 0;
    if (s_InjectedChooseError != kCGLNoError)
    {
        CGLError error = s_InjectedChooseError;
        s_InjectedChooseError = kCGLNoError;
        return error;
    }

    int colorBits = 0, depthBits = 0, stencilBits = 0, sampleBuffers = 0, samples = 0;
    bool fullScreen = false;
    for (const CGLPixelFormatAttribute* a = attributes; *a != 0; ++a)
    {
        const CGLPixelFormatAttribute attribute = *a;
        // These attributes are followed by a value in the list; the others stand alone.
        const bool hasValue = attribute == kCGLPFAColorSize || attribute == kCGLPFADepthSize ||
                              attribute == kCGLPFAStencilSize || attribute == kCGLPFASampleBuffers ||
                              attribute == kCGLPFASamples || attribute == kCGLPFADisplayMask ||
                              attribute == kCGLPFARendererID;
        int value = 0;
        if (hasValue)
        {
            // A value of 0 looks the same as the terminator, so it is refused as well.
            if (a[1] == 0)
                return kCGLBadAttribute; // the list ends where a value was due
            value = *++a;
        }
        switch (attribute)
        {
        case kCGLPFAColorSize:
            // Becomes a minimum per channel further down: 24 or 32 asks for 8 bits, 16 for 5, and
            // less than 15, or no size at all, for 1.
            colorBits = value;
            break;
        case kCGLPFADepthSize:
            depthBits = value;
            break;
        case kCGLPFAStencilSize:
            stencilBits = value;
            break;
        case kCGLPFASampleBuffers:
            sampleBuffers = value;
            break;
        case kCGLPFASamples:
            samples = value;
            break;
        case kCGLPFARendererID:
            // Has an effect only if the display has not started yet, which is why the list is read
            // before GetDisplay is called. The request stays set for the process.
            if (value == kCGLRendererGenericFloatID)
                s_WantSoftware = true;
            break;
        case kCGLPFAFullScreen:
            fullScreen = true;
            break;
        case kCGLPFADisplayMask:
        case kCGLPFADoubleBuffer:
        case kCGLPFANoRecovery:
        case kCGLPFAPBuffer:
            break;
        default:
            // An unknown attribute stops the walk, since there is no telling whether the next
            // entry is its value.
            return kCGLBadAttribute;
        }
    }

    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
        return kCGLBadDisplay;
    // Colour sizes are minimums per channel; EGL prefers the deepest match.
    const EGLint channel = colorBits >= 24 ? 8 : colorBits >= 15 ? 5 : 1;
    // The pbuffer bit is needed in both cases because a new context starts on a pbuffer. The
    // window bit lets CGLSetWindowDrawable use the same config later.
    const EGLint surfaceTypes =
        s_WindowSystemDisplay != nullptr ? EGL_PBUFFER_BIT | EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
    // Sample buffers are requested only along with a positive sample count: one buffer with 0
    // samples asks for no multisampling.
    const EGLint config[] = {EGL_SURFACE_TYPE,
                             surfaceTypes,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             channel,
                             EGL_GREEN_SIZE,
                             channel,
                             EGL_BLUE_SIZE,
                             channel,
                             EGL_DEPTH_SIZE,
                             depthBits,
                             EGL_STENCIL_SIZE,
                             stencilBits,
                             EGL_SAMPLE_BUFFERS,
                             samples > 0 ? sampleBuffers : 0,
                             EGL_SAMPLES,
                             samples,
                             EGL_NONE};
    EGLConfig chosen = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, config, &chosen, 1, &found))
        return ErrorFromEGL(eglGetError());
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked
    // separately.
    if (found < 1)
        return kCGLBadPixelFormat;
    CGLPixelFormatRecord* record = new (std::nothrow) CGLPixelFormatRecord;
    if (record == nullptr)
        return kCGLBadAlloc;
    record->config = chosen;
    record->fullScreen = fullScreen;
    *format = record;
    if (count != nullptr)
        *count = 1;
    return kCGLNoError;
}

// Contexts copy the config, so the format may be destroyed while they live. Null is accepted.
CGLError CGLDestroyPixelFormat(CGLPixelFormatObj format)
{
    delete format;
    return kCGLNoError;
}

// Builds the EGL context, a first surface and the record, in that order, and undoes the earlier
// steps when a later one fails. The new context is not made current.
CGLError CGLCreateContext(CGLPixelFormatObj format, CGLContextObj share, CGLContextObj* context)
{
    if (context == nullptr)
        return kCGLBadParameter;
    *context = nullptr;
    if (s_InjectedCreateError != kCGLNoError)
    {
        CGLError error = s_InjectedCreateError;
        s_InjectedCreateError = kCGLNoError;
        return error;
    }
    if (format == nullptr)
        return kCGLBadPixelFormat;
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
        return kCGLBadDisplay;
    // Fixed-function drawing and client arrays need the compatibility profile.
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // With a share context the two see the same textures, buffers and other shareable objects; EGL
    // refuses a pair that does not fit together.
    EGLContext eglContext = eglCreateContext(display, format->config,
                                             share != nullptr ? share->context : EGL_NO_CONTEXT, attributes);
    if (eglContext == EGL_NO_CONTEXT)
        return ErrorFromEGL(eglGetError());
    // This pbuffer lets the context be made current before a window or an off-screen size is set.
    EGLSurface surface = MakeSurface(display, format->config, kDefaultWidth, kDefaultHeight);
    if (surface == EGL_NO_SURFACE)
    {
        // The error is fetched before the clean-up, because eglDestroyContext would overwrite it.
        CGLError error = ErrorFromEGL(eglGetError());
        eglDestroyContext(display, eglContext);
        return error;
    }
    // The parentheses zero the record, which the backing size fields rely on since they are not
    // assigned below.
    CGLContextRecord* record = new (std::nothrow) CGLContextRecord();
    if (record == nullptr)
    {
        eglDestroySurface(display, surface);
        eglDestroyContext(display, eglContext);
        return kCGLBadAlloc;
    }
    record->context = eglContext;
    record->config = format->config;
    record->surface = surface;
    record->width = kDefaultWidth;
    record->height = kDefaultHeight;
    record->swapInterval = 1;
    record->window = false;
    *context = record;
    return kCGLNoError;
}

CGLError CGLDestroyContext(CGLContextObj context)
{
    if (context == nullptr)
        return kCGLBadContext;
    EGLDisplay display = GetDisplay();
    // Unbinding first lets EGL free the context and surface at once instead of deferring it, and
    // keeps s_Current from pointing at the deleted record.
    if (s_Current == context)
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        s_Current = nullptr;
    }
    const bool surfaceOk = eglDestroySurface(display, context->surface);
    const bool contextOk = eglDestroyContext(display, context->context);
    // The record goes whatever EGL answered, so the pointer must not be used again even after an
    // error.
    delete context;
    return surfaceOk && contextOk ? kCGLNoError : ErrorFromEGL(eglGetError());
}

// Binds the context and its surface to the calling thread; null unbinds whatever is current there.
CGLError CGLSetCurrentContext(CGLContextObj context)
{
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
        return kCGLBadDisplay;
    if (context == nullptr)
    {
        if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT))
            return ErrorFromEGL(eglGetError());
        s_Current = nullptr;
        return kCGLNoError;
    }
    if (!eglMakeCurrent(display, context->surface, context->surface, context->context))
        return ErrorFromEGL(eglGetError());
    // Updated after EGL has agreed, so a failed call leaves the previous context on record.
    s_Current = context;
    // Applies an interval that was set while the context was not current.
    eglSwapInterval(display, context->swapInterval);
    return kCGLNoError;
}

CGLContextObj CGLGetCurrentContext()
{
    return s_Current;
}

// Presents a window's frame by swapping its buffers; for a pbuffer it just flushes the pending
// commands.
CGLError CGLFlushDrawable(CGLContextObj context)
{
    if (context == nullptr)
        return kCGLBadContext;
    // Off-screen surfaces have nothing to swap; their frame stays readable.
    if (context->window)
    {
        // Tested before each swap, because a swap on a dead connection would not return.
        if (WindowSystemConnectionFailed())
            return kCGLBadDisplay;
        return eglSwapBuffers(GetDisplay(), context->surface) ? kCGLNoError : ErrorFromEGL(eglGetError());
    }
    // glFlush acts on the thread's current context, so it is skipped when that is a different one.
    if (s_Current == context)
        glFlush();
    return kCGLNoError;
}

// Takes two ints for the backing size and one for the swap interval. Other parameters, and a null
// value, are refused.
CGLError CGLSetParameter(CGLContextObj context, int parameter, const int* value)
{
    if (context == nullptr)
        return kCGLBadContext;
    if (parameter == kCGLCPSurfaceBackingSize && value != nullptr)
    {
        context->backingSize[0] = value[0];
        context->backingSize[1] = value[1];
        return kCGLNoError;
    }
    if (parameter != kCGLCPSwapInterval || value == nullptr)
        return kCGLBadParameter;
    context->swapInterval = *value;
    // For a context that is not current here the value is just stored; CGLSetCurrentContext
    // applies it later.
    if (s_Current == context)
        eglSwapInterval(GetDisplay(), *value);
    return kCGLNoError;
}

// For the backing size the caller must supply room for two ints. A size that was never set reads
// as 0 by 0.
CGLError CGLGetParameter(CGLContextObj context, int parameter, int* value)
{
    if (context == nullptr)
        return kCGLBadContext;
    if (parameter == kCGLCPSurfaceBackingSize && value != nullptr)
    {
        value[0] = context->backingSize[0];
        value[1] = context->backingSize[1];
        return kCGLNoError;
    }
    if (parameter != kCGLCPSwapInterval || value == nullptr)
        return kCGLBadParameter;
    *value = context->swapInterval;
    return kCGLNoError;
}

CGLError CGLEnable(CGLContextObj context, int capability)
{
    if (context == nullptr)
        return kCGLBadContext;
    if (capability != kCGLCESurfaceBackingSize)
        return kCGLBadParameter;
    context->backingSizeEnabled = true;
    return kCGLNoError;
}

// Returns string literals, so the caller does not free them. Codes outside the list share one
// general text.
const char* CGLErrorString(CGLError error)
{
    switch (error)
    {
    case kCGLNoError:
        return "no error";
    case kCGLBadAttribute:
        return "invalid pixel format attribute";
    case kCGLBadPixelFormat:
        return "invalid pixel format";
    case kCGLBadContext:
        return "invalid context";
    case kCGLBadDrawable:
        return "invalid drawable";
    case kCGLBadDisplay:
        return "invalid display";
    case kCGLBadMatch:
        return "invalid share context";
    case kCGLBadAlloc:
        return "out of memory";
    case kCGLBadParameter:
        return "invalid parameter";
    case kCGLBadRendererInfo:
        return "invalid renderer info";
    }
    return "unknown error";
}

// Reports no renderer information: the outputs are cleared and the result is always an error, so
// callers must manage without it.
CGLError CGLQueryRendererInfo(unsigned, void** info, int* count)
{
    if (info != nullptr)
        *info = nullptr;
    if (count != nullptr)
        *count = 0;
    return kCGLBadRendererInfo;
}

// Whatever the display, the mask is 1, matching the single display that CGMainDisplayID names.
// CGLChoosePixelFormat reads a mask and ignores it.
unsigned CGDisplayIDToOpenGLDisplayMask(unsigned)
{
    return 1;
}

unsigned CGMainDisplayID()
{
    return 1;
}

// Gives the context a new pbuffer of this size, which also detaches it from a window. What was
// drawn in the old surface is lost.
CGLError CGLSetOffScreenSize(CGLContextObj context, int width, int height)
{
    if (context == nullptr)
        return kCGLBadContext;
    if (width <= 0 || height <= 0)
        return kCGLBadParameter;
    return ReplaceSurface(context, MakeSurface(GetDisplay(), context->config, width, height), width, height,
                          false);
}

void CGLSetWindowSystemDisplay(void* nativeDisplay)
{
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    // Ignored once the display set-up has been tried, since the EGL display is bound to its
    // connection by then. Call this before the first pixel format is chosen.
    if (!s_DisplayTried)
        s_WindowSystemDisplay = nativeDisplay;
}

// Moves the context onto an X window, which needs the display given to CGLSetWindowSystemDisplay.
// The width and height are merely recorded for CGLGetOffScreenSize; EGL takes the real size from
// the window.
CGLError CGLSetWindowDrawable(CGLContextObj context, unsigned long window, int width, int height)
{
    if (context == nullptr)
        return kCGLBadContext;
    EGLDisplay display = GetDisplay();
    if (s_WindowSystemDisplay == nullptr || display == EGL_NO_DISPLAY || window == 0)
        return kCGLBadDrawable;
    EGLNativeWindowType native = (EGLNativeWindowType)window;
    return ReplaceSurface(context, eglCreateWindowSurface(display, context->config, native, nullptr), width,
                          height, true);
}

CGLError CGLClearDrawable(CGLContextObj context)
{
    if (context == nullptr)
        return kCGLBadContext;
    // An off-screen context keeps its surface, including a size chosen earlier.
    if (!context->window)
        return kCGLNoError;
    // Falls back to a pbuffer of the default size, so the context can still be made current
    // without its window.
    return ReplaceSurface(context, MakeSurface(GetDisplay(), context->config, kDefaultWidth, kDefaultHeight),
                          kDefaultWidth, kDefaultHeight, false);
}

bool CGLHasWindowDrawable(CGLContextObj context)
{
    return context != nullptr && context->window;
}

void CGLGetOffScreenSize(CGLContextObj context, int* width, int* height)
{
    *width = context != nullptr ? context->width : 0;
    *height = context != nullptr ? context->height : 0;
}

namespace
{
// Reads one hexadecimal number. The %x conversion accepts a leading "0x", so "0x1234" gives 4660.
// A missing file, unreadable text or a value beyond 16 bits gives 0.
int ReadHexFile(const char* path)
{
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return 0;
    unsigned value = 0;
    const int read = fscanf(file, "%x", &value);
    fclose(file);
    return read == 1 && value <= 0xFFFF ? (int)value : 0;
}
} // namespace

// Both numbers come from the first DRM card's entries in sysfs; each is 0 on its own when its file
// gives no usable number.
void CGLGetDisplayDeviceIDs(int* vendorID, int* deviceID)
{
    *vendorID = ReadHexFile("/sys/class/drm/card0/device/vendor");
    *deviceID = ReadHexFile("/sys/class/drm/card0/device/device");
}

// Makes the next CGLChoosePixelFormat with valid pointers fail with this error, before it reads
// the attributes. Passing kCGLNoError withdraws a pending one.
void CGLInjectNextChooseError(CGLError error)
{
    s_InjectedChooseError = error;
}

// The same for CGLCreateContext; the error is returned before the format is looked at, so even a
// null format yields it.
void CGLInjectNextCreateError(CGLError error)
{
    s_InjectedCreateError = error;
}
