/*
 * Supplies what the GL tests share: a log of GL calls, replaceable glGetString answers, pixel
 * read-back, console capture and a fixture that opens and closes the master context. Calls reach
 * the log in two ways, through link-time wraps for functions called by name and through swapped
 * GLEW pointers for extension functions; both forward to the driver. The log, the overrides and
 * the captured text are file-level state, so opening a context resets the first two and closing it
 * drops the overrides. MakeDevice must run before the view can be set up.
 */
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GL/glew.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
std::vector<std::string> s_GLCalls;
bool s_Logging = false;
// Holds the caller's pointers and not copies, so an override string must live until it is removed.
std::map<unsigned, const char*> s_Strings;

// Records names only, in call order and without arguments, and nothing at all while logging is
// off.
void Log(const char* name)
{
    if (s_Logging)
        s_GLCalls.push_back(name);
}

PFNGLBLENDFUNCSEPARATEEXTPROC s_RealBlendFuncSeparate = nullptr;
PFNGLBLENDEQUATIONSEPARATEEXTPROC s_RealBlendEquationSeparate = nullptr;
PFNGLSTENCILFUNCSEPARATEPROC s_RealStencilFuncSeparate = nullptr;
PFNGLSTENCILOPSEPARATEPROC s_RealStencilOpSeparate = nullptr;

void GLAPIENTRY LoggedBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d)
{
    Log("glBlendFuncSeparateEXT");
    s_RealBlendFuncSeparate(a, b, c, d);
}
void GLAPIENTRY LoggedBlendEquationSeparate(GLenum a, GLenum b)
{
    Log("glBlendEquationSeparateEXT");
    s_RealBlendEquationSeparate(a, b);
}
void GLAPIENTRY LoggedStencilFuncSeparate(GLenum a, GLenum b, GLint c, GLuint d)
{
    Log("glStencilFuncSeparate");
    s_RealStencilFuncSeparate(a, b, c, d);
}
void GLAPIENTRY LoggedStencilOpSeparate(GLenum a, GLenum b, GLenum c, GLenum d)
{
    Log("glStencilOpSeparate");
    s_RealStencilOpSeparate(a, b, c, d);
}
} // namespace

// Link-time wraps of the entry points the device calls directly (see the test target).
#define ORVEX_WRAP(name, params, args)                                                                       \
    extern "C" void __real_##name params;                                                                    \
    extern "C" void __wrap_##name params                                                                     \
    {                                                                                                        \
        Log(#name);                                                                                          \
        __real_##name args;                                                                                  \
    }
// For each name here, calls resolved by the linker land in the __wrap_ function, which logs and
// then calls the driver through __real_. Calls through a pointer loaded at run time bypass this,
// which is why the extension functions above are wrapped by replacing their GLEW pointers.
ORVEX_WRAP(glEnable, (GLenum a), (a))
ORVEX_WRAP(glDisable, (GLenum a), (a))
ORVEX_WRAP(glColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d))
ORVEX_WRAP(glBlendFunc, (GLenum a, GLenum b), (a, b))
ORVEX_WRAP(glBlendEquation, (GLenum a), (a))
ORVEX_WRAP(glAlphaFunc, (GLenum a, GLclampf b), (a, b))
ORVEX_WRAP(glDepthFunc, (GLenum a), (a))
ORVEX_WRAP(glDepthMask, (GLboolean a), (a))
ORVEX_WRAP(glCullFace, (GLenum a), (a))
ORVEX_WRAP(glFrontFace, (GLenum a), (a))
ORVEX_WRAP(glPolygonOffset, (GLfloat a, GLfloat b), (a, b))
ORVEX_WRAP(glStencilFunc, (GLenum a, GLint b, GLuint c), (a, b, c))
ORVEX_WRAP(glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))
ORVEX_WRAP(glStencilMask, (GLuint a), (a))
ORVEX_WRAP(glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))
ORVEX_WRAP(glScissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))
ORVEX_WRAP(glLoadMatrixf, (const GLfloat* a), (a))
ORVEX_WRAP(glMultMatrixf, (const GLfloat* a), (a))
ORVEX_WRAP(glMatrixMode, (GLenum a), (a))
ORVEX_WRAP(glClear, (GLbitfield a), (a))
#undef ORVEX_WRAP

extern "C" const GLubyte* __real_glGetString(GLenum name);
// An override answers without asking the driver, so a test can pose as another GL implementation.
// These queries are not logged.
extern "C" const GLubyte* __wrap_glGetString(GLenum name)
{
    std::map<unsigned, const char*>::const_iterator it = s_Strings.find(name);
    if (it != s_Strings.end())
        return (const GLubyte*)it->second;
    return __real_glGetString(name);
}

namespace gltest
{
// Returns the live log, not a snapshot: later calls and ClearCalls change what the caller sees.
const std::vector<std::string>& Calls()
{
    return s_GLCalls;
}

void ClearCalls()
{
    s_GLCalls.clear();
}

void SetLogging(bool on)
{
    s_Logging = on;
}

// Matches whole names, so counting glBlendFunc does not include glBlendFuncSeparateEXT.
int CountCalls(const char* name)
{
    int count = 0;
    for (const std::string& call : s_GLCalls)
        count += call == name ? 1 : 0;
    return count;
}

// A null value removes the override, and the driver's own string is returned again.
void OverrideString(unsigned name, const char* value)
{
    if (value == nullptr)
        s_Strings.erase(name);
    else
        s_Strings[name] = value;
}

void ClearStringOverrides()
{
    s_Strings.clear();
}

// Must run after GLEW has loaded its pointers. Each one is tested separately: one that is already
// wrapped is skipped, since saving the wrapper as the real function would make it call itself
// forever, and one that was loaded afresh is wrapped again.
void WrapExtensionEntryPoints()
{
    if (glBlendFuncSeparateEXT != LoggedBlendFuncSeparate)
    {
        s_RealBlendFuncSeparate = glBlendFuncSeparateEXT;
        glBlendFuncSeparateEXT = LoggedBlendFuncSeparate;
    }
    if (glBlendEquationSeparateEXT != LoggedBlendEquationSeparate)
    {
        s_RealBlendEquationSeparate = glBlendEquationSeparateEXT;
        glBlendEquationSeparateEXT = LoggedBlendEquationSeparate;
    }
    if (glStencilFuncSeparate != LoggedStencilFuncSeparate)
    {
        s_RealStencilFuncSeparate = glStencilFuncSeparate;
        glStencilFuncSeparate = LoggedStencilFuncSeparate;
    }
    if (glStencilOpSeparate != LoggedStencilOpSeparate)
    {
        s_RealStencilOpSeparate = glStencilOpSeparate;
        glStencilOpSeparate = LoggedStencilOpSeparate;
    }
}

std::vector<unsigned char> ReadPixels(int width, int height)
{
    // The cast comes first so that the product is computed in size_t. With four bytes per pixel
    // each row is a multiple of GL's default pack alignment of 4, so rows have no padding, and the
    // first row is the bottom one.
    std::vector<unsigned char> pixels((size_t)width * height * 4, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
} // namespace gltest

namespace
{
std::string s_Console;
int s_CaptureDepth = 0; // nested captures share the handler
bool Capture(LogType, const char* format, va_list args)
{
    // Longer messages are cut to fit; vsnprintf always ends the text with a zero.
    char text[8192];
    vsnprintf(text, sizeof(text), format, args);
    s_Console += text;
    return false;
}
} // namespace

// Only the outermost capture installs the handler, but each new one empties the shared text,
// including what an enclosing capture had gathered.
ConsoleCapture::ConsoleCapture()
{
    s_Console.clear();
    if (s_CaptureDepth++ == 0)
        SetLogEntryHandler(Capture);
}

ConsoleCapture::~ConsoleCapture()
{
    // An inner capture that ends leaves the handler in place for the outer one.
    if (--s_CaptureDepth == 0)
        SetLogEntryHandler(nullptr);
}

// Refers to the shared text, so it keeps growing as more is logged.
const std::string& ConsoleCapture::Text() const
{
    return s_Console;
}

bool gltest::OpenMasterContext()
{
    // Both variables are set before the context is made, since Mesa reads them while it starts up.
    // The last argument 0 keeps a value already present in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // Capabilities and overrides are globals, so what an earlier test changed is dropped before
    // the new context is queried.
    gGraphicsCaps = GraphicsCaps();
    ClearCalls();
    SetLogging(false);
    ClearStringOverrides();
    MakeMasterGLContext();
    return IsMasterGraphicsContextValid();
}

// Tears down in order of dependence: the device goes while its context still exists, then the main
// context, then the master.
void gltest::CloseMasterContext()
{
    SetLogging(false);
    ClearStringOverrides();
    if (IsGfxDevice())
        DestroyGfxDevice();
    DestroyMainContextGL();
    CleanupMasterContext();
    // Destroying the main context had made the master the main one, so the handle must be emptied
    // once the master is gone too.
    SetMainGraphicsContext(GraphicsContextHandle());
    gGraphicsCaps = GraphicsCaps();
}

void GLTestFixture::SetUp()
{
    ASSERT_TRUE(gltest::OpenMasterContext());
}

// Creates the device and registers it globally, which is how CloseMasterContext later finds and
// destroys it. If creation fails, nothing is registered and both the result and m_Device are null.
GfxDeviceGL* GLTestFixture::MakeDevice()
{
    m_Device = CreateGLGfxDevice();
    if (m_Device != nullptr)
    {
        SetGfxDevice(m_Device);
        gltest::WrapExtensionEntryPoints();
    }
    return m_Device;
}

// With identity matrices, positions go straight to clip space, and the 64 by 64 viewport sets the
// size that pixel checks read. Needs a device from MakeDevice.
void GLTestFixture::SetUpFlatView()
{
    const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
    m_Device->SetProjectionMatrix(identity);
    m_Device->SetViewMatrix(identity);
    m_Device->SetWorldMatrix(identity);
    m_Device->SetViewport(RectT<int>(0, 0, 64, 64));
    m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
}

void GLTestFixture::TearDown()
{
    gltest::CloseMasterContext();
    // The device has just been destroyed through its global registration, so the pointer is only
    // cleared and not deleted.
    m_Device = nullptr;
}
