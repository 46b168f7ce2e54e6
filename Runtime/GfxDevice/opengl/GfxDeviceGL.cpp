/*
 * Implements the OpenGL render device as a filter between the engine's state calls and the driver.
 * Descriptions become state objects holding GL enums, and the setters compare what is asked for
 * with m_State and the current pointers and send mainly the differences. That only works while the
 * cache matches the driver, so InvalidateState fills it with impossible values and reloads the
 * matrices, and code that changes GL behind a setter, as Clear does, must update the cache too.
 * Creation runs in a fixed order: master context, GLEW, capabilities, then the device, whose
 * constructor already issues GL calls.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengl/GLAssert.h"
#include "Runtime/GfxDevice/opengl/GLBuffer.h"
#include "Runtime/GfxDevice/opengl/GfxDisplayGL.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GL/glew.h>

#include <cstring>
#include <limits>

// Indexed by the comparison number in a state description. Entries 0 and 1 both read GL_NEVER, but
// the depth and alpha setters treat 0 as "test off" and disable the test, so there the first entry
// is not used for comparing. Index 4, for example, gives GL_LEQUAL.
const unsigned kCmpFuncGL[9] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const unsigned kStencilOpGL[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                  GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// The order is part of the serialized format, so entries cannot be rearranged. Ordinary
// transparency is source 5 and destination 10: GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
const unsigned kBlendModeGL[11] = {GL_ZERO,
                                   GL_ONE,
                                   GL_DST_COLOR,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_SRC_ALPHA_SATURATE,
                                   GL_ONE_MINUS_SRC_ALPHA};
const unsigned kBlendFuncGL[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};

namespace
{
enum
{
    // These are positions in kBlendModeGL (the factors) and kBlendFuncGL (the operations), so they
    // have to change together with those tables.
    kBlendFactorZero = 0,
    kBlendFactorOne = 1,
    kBlendOpSubtract = 1,
    kBlendOpReverseSubtract = 2,
    kBlendOpMin = 3,
    kBlendOpMax = 4,
};

PluginsSetGraphicsDeviceFunc s_PluginsSetGraphicsDevice = nullptr;
Matrix4x4f s_WorldViewMatrix; // GetWorldViewMatrix's answer; the owning thread only

// Table look-ups of values that come from serialized descriptions: out of range reads the
// table's first entry instead of past its end.
template <size_t N> GLenum Lookup(const unsigned (&table)[N], unsigned index)
{
    return index < N ? table[index] : table[0];
}

// Takes the description's index, not the GL enum. Add needs no capability and falls through to
// true.
bool BlendOpSupported(int op)
{
    if (op == kBlendOpMin || op == kBlendOpMax)
        return gGraphicsCaps.hasBlendMinMax;
    if (op == kBlendOpSubtract || op == kBlendOpReverseSubtract)
        return gGraphicsCaps.hasBlendSub;
    return true;
}

void SetFloat4(float* out, float value)
{
    out[0] = out[1] = out[2] = out[3] = value;
}

} // namespace

// The function is called from the device's constructor with a last argument of 0 and from its
// destructor with 1. It has to be set before the device is created to receive the first call; null
// turns both calls off.
void SetPluginsSetGraphicsDeviceFunc(PluginsSetGraphicsDeviceFunc function)
{
    s_PluginsSetGraphicsDevice = function;
}

// Units count from zero, so 3 selects GL_TEXTURE3. With a single unit there is nothing to select,
// and the call is skipped because the entry point may not exist on such a driver.
void ActivateTextureUnitGL(int unit)
{
    if (gGraphicsCaps.maxTexImageUnits >= 2)
        glActiveTexture(GL_TEXTURE0 + unit);
}

// Gives each cached value something no real request equals, so that the next set-up of this unit
// reaches the driver. The matrix has no such value, as zeros could be real, so texMatrixKnown
// carries that fact instead.
void TextureUnitStateGL::Invalidate()
{
    texID = -1;
    texDim = -1;
    combColor = -1;
    combAlpha = -1;
    // No colour a pass asks for has these bits: the next combiner set-up always loads its own.
    SetFloat4(color, std::numeric_limits<float>::quiet_NaN());
    bias = 1000000.0f;
    SetFloat4(texMatrix, 0.0f);
    texMatrixKnown = false;
}

void VertexLightStateGL::Invalidate()
{
    enabled = -1;
    attenQuad = -1.0f;
    spotAngle = -1000.0f;
}

// Forgets what the driver is believed to hold, then puts the few settings that no setter tracks
// into a known condition. It needs a current context. The view and projection parameters become
// identity here, and GfxDeviceGL::InvalidateState relies on that when it reloads the GL matrices
// straight afterwards.
void DeviceStateGL::Invalidate(BuiltinShaderParamValues& values)
{
    // Minus one means "unknown" for the integer fields. Zero would not do, since it is a real
    // setting: a blending value of 0 says that blending is off, and the glDisable would then be
    // skipped.
    depthFunc = -1;
    depthWrite = -1;
    blending = -1;
    srcBlend = destBlend = srcBlendAlpha = destBlendAlpha = -1;
    blendOp = blendOpAlpha = -1;
    alphaFunc = -1;
    alphaValue = -1.0f;
    culling = -1;
    scissor = -1;
    lighting = -1;
    SetFloat4(matAmbient, -1.0f);
    SetFloat4(matDiffuse, -1.0f);
    SetFloat4(matSpecular, -1.0f);
    SetFloat4(matEmissive, -1.0f);
    matShininess = -1.0f;
    SetFloat4(ambient, -1.0f);
    colorMaterial = -1;
    offsetFactor = offsetUnits = -1000.0f;
    activeProgram = nullptr;
    activeProgramParams = nullptr;
    activeProgramType = -1;
    activeProgramID = -1;
    separateSpecular = -1;
    colorWriteMask = -1;
    for (TextureUnitStateGL& unit : textures)
        unit.Invalidate();
    for (VertexLightStateGL& light : vertexLights)
        light.Invalidate();
    for (int& type : lightTypes)
        type = 1;
    vertexLightCount = 0;

    // The pointer is null when the driver lacks shader objects, in which case no program can be
    // bound either.
    if (glUseProgramObjectARB != nullptr)
        glUseProgramObjectARB(0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    // GL multiplies an eye plane by the inverse of the model-view matrix current at the time of
    // the glTexGen call. The identity therefore has to be loaded before the loop below, or the
    // planes would be skewed by whatever view was last in use.
    glLoadIdentity();

    const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
    values.SetMatrixParam(kShaderMatView, identity);
    values.SetMatrixParam(kShaderMatProjection, identity);
    values.SetMatrixParam(kShaderMatViewProjection, identity);

    static const GLfloat kEyePlaneR[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    for (int unit = 0; unit < gGraphicsCaps.maxTexUnits; ++unit)
    {
        ActivateTextureUnitGL(unit);
        glTexGenfv(GL_R, GL_EYE_PLANE, kEyePlaneR);
    }
    // The loop leaves the last unit active; later code that binds without choosing a unit expects
    // unit 0.
    ActivateTextureUnitGL(0);
    // No vertex or index buffer stays bound.
    UnbindVertexBuffersGL();
    if (gGraphicsCaps.hasSeamlessCubeMap)
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glEnable(GL_NORMALIZE);
}

// Creation and lifetime.

GfxDeviceGL* CreateGLGfxDevice()
{
    // Requires MakeMasterGLContext to have succeeded earlier; without a valid master the result is
    // null. The master also serves as the main context at first, so there is something to make
    // current before a window context exists.
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (!master.IsValid())
        return nullptr;
    SetMainGraphicsContext(master);
    ActivateGraphicsContext(master, true, 0);
    // Under EGL GLEW finds no GLX display (its error 4) after loading the entry points.
    const GLenum glew = glewInit();
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY)
    {
        ErrorString(std::string("Unable to load the OpenGL entry points: ") +
                    (const char*)glewGetErrorString(glew));
        return nullptr;
    }
    // Capabilities are read through the entry points GLEW has just loaded, and the device
    // constructor consults them in turn, so these steps cannot be swapped.
    gGraphicsCaps.InitGL();
    initDebugOutputGL();
    SetGlslGpuProgramFactory(CreateGlslGpuProgram);
    return ORVEX_NEW_ALIGNED(GfxDeviceGL, kMemGfxDevice, 16)();
}

GfxDeviceGL::GfxDeviceGL()
    : m_CurrentBlendState(nullptr)
    , m_CurrentDepthState(nullptr)
    , m_CurrentStencilState(nullptr)
    , m_CurrentStencilRef(-1)
    , m_CurrentRasterState(nullptr)
    , m_LightmapTexMatrixUnits(0)
    , m_VertexDeclCache(ORVEX_NEW(VertexDeclarationCacheGL, kMemGfxDevice)())
    , m_Displays(new std::vector<GfxDisplayGL>())
{
    GfxDisplayGL_Init(*m_Displays);
    // Zeroing makes both framebuffer names 0, which the destructor reads as "never created". For
    // the filtered values zero is a valid setting, not an unknown one, so InvalidateState must
    // follow to replace them.
    memset(static_cast<void*>(&m_State), 0, sizeof(m_State));
    m_State.appBackFaceMode = false;
    m_State.wireframe = false;
    OnCreate();
    InvalidateState();

    m_Renderer = kGfxRendererOpenGL;
    m_UsesOpenGLClipSpace = true;
    m_UsesOpenGLTextureCoords = true;
    m_SecondClipSpaceFlag = false;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_FramebufferDepthFormat = kDepthFormat24;
    m_IsThreadable = true;
    m_MaxBufferedFrames = -1;
    m_CurrentBlendState = nullptr;
    m_CurrentDepthState = nullptr;
    m_CurrentStencilState = nullptr;
    m_CurrentRasterState = nullptr;
    m_WorldMatrix.SetIdentity();

    // The back buffer surfaces are members, and their addresses are handed out here. They stand
    // for the window's own buffers and become the active target, so that drawing works before any
    // render texture is set.
    m_BackBufferColorGL = CreateBackBufferColorSurfaceGL();
    m_BackBufferDepthGL = CreateBackBufferDepthSurfaceGL();
    SetBackBufferColorSurface(&m_BackBufferColorGL);
    SetBackBufferDepthSurface(&m_BackBufferDepthGL);
    ResetActiveRenderTargetGL(&m_BackBufferColorGL, &m_BackBufferDepthGL);

    if (s_PluginsSetGraphicsDevice != nullptr)
        s_PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGL, 0);
}

// Plugins are told first, while the device and its GL objects still exist. The rest releases GL
// objects, so the context must still be current.
GfxDeviceGL::~GfxDeviceGL()
{
    if (s_PluginsSetGraphicsDevice != nullptr)
        s_PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGL, 1);
    for (unsigned* fbo : {&m_State.renderTargetFBO, &m_State.blitFBO})
        if (*fbo != 0 && glDeleteFramebuffersEXT != nullptr)
        {
            glDeleteFramebuffersEXT(1, fbo);
            *fbo = 0;
        }
    // The constructor passed in addresses of this object's own surfaces; null replaces them before
    // those members die.
    ResetActiveRenderTargetGL(nullptr, nullptr);
    EndGeometryJobFrame();
    DeleteDynamicVBO();
    CleanupSharedBuffers();
    ORVEX_DELETE(m_VertexDeclCache, kMemGfxDevice);
    GfxDisplayGL_Exit(*m_Displays);
    delete m_Displays;
}

void GfxDeviceGL::OnDeviceCreated(bool)
{
    ActivateGraphicsContext(GetMainGraphicsContext(), true, 0);
}

// For use after foreign code has touched GL or the context has changed. Dropping the current
// pointers makes the next setter call go through even when it passes the same object as before.
// m_CurrentRasterState may stay, because SetRasterState does not return early on an equal pointer
// but compares values, and those are now unknown.
void GfxDeviceGL::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_State.Invalidate(m_BuiltinParamValues);
    InvalidateChannelStateGL();
    m_CurrentDepthState = nullptr;
    // SetStencilState compares pointer and reference together, so a reference of -1 is enough to
    // make it send everything again although the state pointer is kept.
    m_CurrentStencilRef = -1;
    m_LightmapTexMatrixUnits = 0;
    m_WorldMatrix.SetIdentity();
    // Clearing this flag first forces both loads below. The projection goes first because
    // LoadModelViewGL sets the flag again.
    m_GLMatricesKnown = false;
    LoadProjectionGL();
    LoadModelViewGL();
    m_CurrentBlendState = nullptr;
    ApplyBackfaceMode();
    glFogf(GL_FOG_DENSITY, 0.0f);
    glDisable(GL_FOG);
    m_FogParams.mode = 0;
    m_FogParams.density = 0.0f;
}

// Back faces and culling.

void GfxDeviceGL::ApplyBackfaceMode()
{
    // Drawing back faces swaps the winding; the cull face stays.
    glFrontFace(m_State.appBackFaceMode != m_UserBackfaceMode ? GL_CCW : GL_CW);
}

// The pointer is copied first because the null call overwrites the field. With no current state
// both calls only store null and GL is not touched.
void GfxDeviceGL::ReapplyRasterState()
{
    const DeviceRasterState* current = m_CurrentRasterState;
    SetRasterState(nullptr);
    SetRasterState(current);
}

// Shared by both back-face setters; flag refers to the field to change, so it must be written
// before ApplyBackfaceMode reads the pair.
void GfxDeviceGL::SetBackfaceFlag(bool& flag, bool value)
{
    if (value == flag)
        return;
    flag = value;
    ApplyBackfaceMode();
    if (m_State.culling != 0 && m_State.culling != -1 && m_CurrentRasterState != nullptr)
        ReapplyRasterState();
}

void GfxDeviceGL::SetBackfaceMode(bool backface)
{
    SetBackfaceFlag(m_State.appBackFaceMode, backface);
}

void GfxDeviceGL::SetUserBackfaceMode(bool enable)
{
    SetBackfaceFlag(m_UserBackfaceMode, enable);
}

// Overrides the cull mode of every raster state until kCullUnknown is passed, which hands the
// choice back to the state object. Reapplying makes the change count for the state already in use.
void GfxDeviceGL::SetForceCullMode(CullMode mode)
{
    if (mode == m_ForceCullMode)
        return;
    m_ForceCullMode = mode;
    ReapplyRasterState();
}

void GfxDeviceGL::SetWireframe(bool wire)
{
    if (wire)
    {
        // GL has a separate offset switch for each polygon mode. Without this one, the depth bias
        // from SetRasterState would stop applying as soon as triangles are drawn as lines.
        glEnable(GL_POLYGON_OFFSET_LINE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        glDisable(GL_POLYGON_OFFSET_LINE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    m_State.wireframe = wire;
}

// State objects.

DeviceBlendState* GfxDeviceGL::CreateBlendState(const GfxBlendState& state)
{
    DeviceBlendStateGL* object = m_BlendStates.Get(state);
    object->alphaFuncGL = (int)Lookup(kCmpFuncGL, state.alphaTest);
    return object;
}

DeviceDepthState* GfxDeviceGL::CreateDepthState(const GfxDepthState& state)
{
    DeviceDepthStateGL* object = m_DepthStates.Get(state);
    object->depthFuncGL = (int)Lookup(kCmpFuncGL, state.depthFunc);
    return object;
}

DeviceStencilState* GfxDeviceGL::CreateStencilState(const GfxStencilState& state)
{
    DeviceStencilStateGL* object = m_StencilStates.Get(state);
    object->stencilFuncFrontGL = (int)Lookup(kCmpFuncGL, state.stencilFuncFront);
    object->stencilFailOpFrontGL = (int)Lookup(kStencilOpGL, state.stencilFailOpFront);
    object->depthFailOpFrontGL = (int)Lookup(kStencilOpGL, state.stencilZFailOpFront);
    object->depthPassOpFrontGL = (int)Lookup(kStencilOpGL, state.stencilPassOpFront);
    object->stencilFuncBackGL = (int)Lookup(kCmpFuncGL, state.stencilFuncBack);
    object->stencilFailOpBackGL = (int)Lookup(kStencilOpGL, state.stencilFailOpBack);
    object->depthFailOpBackGL = (int)Lookup(kStencilOpGL, state.stencilZFailOpBack);
    object->depthPassOpBackGL = (int)Lookup(kStencilOpGL, state.stencilPassOpBack);
    return object;
}

DeviceRasterState* GfxDeviceGL::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.Get(state);
}

void GfxDeviceGL::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The reference value is not part of the state object, so the same object with a new alphaRef
    // has to go on. Clear and InvalidateState null the pointer to get past this check.
    if (state == m_CurrentBlendState && alphaRef == m_State.alphaValue)
        return;
    const DeviceBlendStateGL* blend = static_cast<const DeviceBlendStateGL*>(state);
    m_CurrentBlendState = blend;
    if (blend == nullptr)
        return;
    const GfxBlendState& desc = blend->sourceState;

    // Without a colour target nothing may be written, whatever the state says. The mask thus
    // depends on the active target as well as on the description.
    const int mask = IsActiveRenderTargetWithColorGL() ? desc.renderTargetWriteMask : 0;
    if (mask != m_State.colorWriteMask)
    {
        // Red is the highest bit and alpha the lowest: 15 writes all four channels, 8 only red, 14
        // everything but alpha.
        glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_State.colorWriteMask = mask;
    }

    // With the add operation, factors one and zero give back the source unchanged, so blending can
    // be off, which is cheaper. The cached factors and equation remain true, since glDisable does
    // not alter them, and are not sent again when blending returns.
    if (desc.srcBlend == kBlendFactorOne && desc.dstBlend == kBlendFactorZero &&
        desc.srcBlendAlpha == kBlendFactorOne && desc.dstBlendAlpha == kBlendFactorZero)
    {
        if (m_State.blending != 0)
        {
            glDisable(GL_BLEND);
            m_State.blending = 0;
        }
    }
    else
    {
        const int src = (int)Lookup(kBlendModeGL, desc.srcBlend);
        const int dst = (int)Lookup(kBlendModeGL, desc.dstBlend);
        const int srcAlpha = (int)Lookup(kBlendModeGL, desc.srcBlendAlpha);
        const int dstAlpha = (int)Lookup(kBlendModeGL, desc.dstBlendAlpha);
        if (src != m_State.srcBlend || dst != m_State.destBlend || srcAlpha != m_State.srcBlendAlpha ||
            dstAlpha != m_State.destBlendAlpha)
        {
            // Without separate blending the colour factors also govern alpha. The alpha factors
            // are cached all the same, so that an unchanged request compares equal next time.
            if (gGraphicsCaps.hasSeparateAlphaBlend)
                glBlendFuncSeparateEXT(src, dst, srcAlpha, dstAlpha);
            else
                glBlendFunc(src, dst);
            m_State.srcBlend = src;
            m_State.destBlend = dst;
            m_State.srcBlendAlpha = srcAlpha;
            m_State.destBlendAlpha = dstAlpha;
        }
        const int op = (int)Lookup(kBlendFuncGL, desc.blendOp);
        const int opAlpha = (int)Lookup(kBlendFuncGL, desc.blendOpAlpha);
        // If either operation is unsupported, neither is sent and the cache is left alone. The
        // earlier equation stays in force, and the cache still describes it correctly.
        if ((op != m_State.blendOp || opAlpha != m_State.blendOpAlpha) && BlendOpSupported(desc.blendOp) &&
            BlendOpSupported(desc.blendOpAlpha))
        {
            if (gGraphicsCaps.hasSeparateAlphaBlend)
                glBlendEquationSeparateEXT(op, opAlpha);
            else
                glBlendEquation(op);
            m_State.blendOp = op;
            m_State.blendOpAlpha = opAlpha;
        }
        if (m_State.blending != 1)
        {
            glEnable(GL_BLEND);
            m_State.blending = 1;
        }
    }

    if (desc.alphaTest == m_State.alphaFunc && alphaRef == m_State.alphaValue)
        return;
    if (desc.alphaTest != 0)
    {
        glAlphaFunc(blend->alphaFuncGL, alphaRef);
        glEnable(GL_ALPHA_TEST);
    }
    else
        glDisable(GL_ALPHA_TEST);
    // alphaFunc holds the description's index, not the GL enum, with 0 for a disabled test. The
    // reference is stored even then, because the check at the top of the function compares against
    // it.
    m_State.alphaFunc = desc.alphaTest;
    m_State.alphaValue = alphaRef;
}

void GfxDeviceGL::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrentDepthState)
        return;
    const DeviceDepthStateGL* depth = static_cast<const DeviceDepthStateGL*>(state);
    m_CurrentDepthState = depth;
    if (depth == nullptr)
        return;
    const int func = depth->sourceState.depthFunc;
    if (func != m_State.depthFunc)
    {
        // While the depth test is disabled GL writes no depth either, whatever the mask set below.
        if (func != 0)
        {
            glDepthFunc(depth->depthFuncGL);
            glEnable(GL_DEPTH_TEST);
        }
        else
            glDisable(GL_DEPTH_TEST);
        m_State.depthFunc = func;
    }
    const int write = depth->sourceState.depthWrite ? 1 : 0;
    if (write != m_State.depthWrite)
    {
        glDepthMask(write ? GL_TRUE : GL_FALSE);
        m_State.depthWrite = write;
    }
}

// There is no value-by-value cache here: the pointer and reference are the only filter, and any
// difference sends the whole set. The reference takes part because GL accepts it only together
// with the comparison function.
void GfxDeviceGL::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_CurrentStencilState && stencilRef == m_CurrentStencilRef)
        return;
    const DeviceStencilStateGL* stencil = static_cast<const DeviceStencilStateGL*>(state);
    m_CurrentStencilState = stencil;
    if (stencil == nullptr)
        return;
    const GfxStencilState& desc = stencil->sourceState;
    if (desc.stencilEnable)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        glStencilFuncSeparate(GL_FRONT, stencil->stencilFuncFrontGL, stencilRef, desc.readMask);
        glStencilOpSeparate(GL_FRONT, stencil->stencilFailOpFrontGL, stencil->depthFailOpFrontGL,
                            stencil->depthPassOpFrontGL);
        glStencilFuncSeparate(GL_BACK, stencil->stencilFuncBackGL, stencilRef, desc.readMask);
        glStencilOpSeparate(GL_BACK, stencil->stencilFailOpBackGL, stencil->depthFailOpBackGL,
                            stencil->depthPassOpBackGL);
    }
    else
    {
        // Without two-sided support the front settings apply to both faces and the back ones are
        // ignored.
        glStencilFunc(stencil->stencilFuncFrontGL, stencilRef, desc.readMask);
        glStencilOp(stencil->stencilFailOpFrontGL, stencil->depthFailOpFrontGL, stencil->depthPassOpFrontGL);
    }
    glStencilMask(desc.writeMask);
    m_CurrentStencilRef = stencilRef;
}

// An equal pointer is no reason to return, because the forced cull mode and the global biases can
// change the outcome for the same object. The comparisons with m_State keep repeated calls cheap.
void GfxDeviceGL::SetRasterState(const DeviceRasterState* state)
{
    m_CurrentRasterState = state;
    if (state == nullptr)
        return;
    const int cull = m_ForceCullMode != kCullUnknown ? (int)m_ForceCullMode : state->sourceState.cullMode;
    if (cull != m_State.culling)
    {
        if (cull == kCullBack)
        {
            glCullFace(GL_BACK);
            glEnable(GL_CULL_FACE);
        }
        else if (cull == kCullFront)
        {
            glCullFace(GL_FRONT);
            glEnable(GL_CULL_FACE);
        }
        else
            glDisable(GL_CULL_FACE);
        m_State.culling = cull;
    }
    // Global and per-state biases add up: a slope bias of 1 with a global 0.5 gives a factor of
    // 1.5. The offset is switched off only when both sums are zero.
    const float factor = state->sourceState.slopeScaledDepthBias + m_GlobalSlopeDepthBias;
    const float units = (float)state->sourceState.depthBias + m_GlobalDepthBias;
    if (factor != m_State.offsetFactor || units != m_State.offsetUnits)
    {
        glPolygonOffset(factor, units);
        if (factor != 0.0f || units != 0.0f)
            glEnable(GL_POLYGON_OFFSET_FILL);
        else
            glDisable(GL_POLYGON_OFFSET_FILL);
        m_State.offsetFactor = factor;
        m_State.offsetUnits = units;
    }
}

void GfxDeviceGL::SetSRGBWrite(bool enable)
{
    if (!gGraphicsCaps.hasSRGBReadWrite)
        return;
    if (enable)
        glEnable(GL_FRAMEBUFFER_SRGB_EXT);
    else
        glDisable(GL_FRAMEBUFFER_SRGB_EXT);
}

bool GfxDeviceGL::GetSRGBWrite()
{
    // The capability is tested first, since asking GL about an enum it does not know raises an
    // error. The answer comes from the driver, not from a cache.
    return gGraphicsCaps.hasSRGBReadWrite && glIsEnabled(GL_FRAMEBUFFER_SRGB_EXT);
}

// Clears.

void GfxDeviceGL::Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth, unsigned int stencil)
{
    GLbitfield bits = 0;
    if ((clearFlags & 1) && IsActiveRenderTargetWithColorGL())
    {
        // glClear obeys the colour mask, so all channels must be open first. Forgetting the blend
        // state makes the next SetBlendState work out its mask again, even for the same object.
        if (m_State.colorWriteMask != 15)
        {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.colorWriteMask = 15;
            m_CurrentBlendState = nullptr;
        }
        glClearColor(color.r, color.g, color.b, color.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & 2)
    {
        // The depth mask limits glClear in the same way. The cache records the opened mask, and
        // the null pointer lets the next SetDepthState close it again.
        glDepthMask(GL_TRUE);
        m_State.depthWrite = 1;
        m_CurrentDepthState = nullptr;
        glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & 4)
    {
        glClearStencil((GLint)stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
}

// Transforms: OpenGL's model-view matrix is always view x world.

void GfxDeviceGL::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The view has to be set before this, because SetViewMatrix resets the world matrix to
    // identity.
    m_WorldMatrix = matrix;
    LoadModelViewGL();
}

void GfxDeviceGL::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    // The product is projection times view, taken with the projection stored at this moment. When
    // both change, the projection is therefore set first.
    MultiplyMatrices4x4REF(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProjection), &matrix,
                           &m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProjection));
    m_WorldMatrix.SetIdentity();
    LoadModelViewGL();
}

void GfxDeviceGL::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProjection, matrix);
    LoadProjectionGL();
}

// Skips the load if the bytes equal what was last sent. Model-view mode is restored afterwards
// because glLoadIdentity and similar calls act on whichever matrix is selected.
void GfxDeviceGL::LoadProjectionGL()
{
    const Matrix4x4f& projection = m_BuiltinParamValues.GetMatrixParam(kShaderMatProjection);
    if (m_GLMatricesKnown && memcmp(&projection, &m_GLProjection, sizeof(Matrix4x4f)) == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.GetPtr());
    glMatrixMode(GL_MODELVIEW);
    m_GLProjection = projection;
}

void GfxDeviceGL::LoadModelViewGL()
{
    const Matrix4x4f& view = m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
    const size_t size = sizeof(Matrix4x4f);
    if (m_GLMatricesKnown && memcmp(&view, &m_GLView, size) == 0 && memcmp(&m_WorldMatrix, &m_GLWorld, size) == 0)
        return;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.GetPtr());
    // glMultMatrixf multiplies on the right, giving view times world, so a vertex goes through
    // world first. An identity world matrix needs no multiplication.
    if (memcmp(&m_WorldMatrix, &Matrix4x4f::identity, size) != 0)
        glMultMatrixf(m_WorldMatrix.GetPtr());
    m_GLView = view;
    m_GLWorld = m_WorldMatrix;
    // Known only once both are loaded: the projection's load comes first after invalidation.
    m_GLMatricesKnown = true;
}

// Reads the matrix back from the driver into one shared static, so the next call overwrites what
// an earlier reference shows. Copy the result to keep it.
const Matrix4x4f& GfxDeviceGL::GetWorldViewMatrix() const
{
    glGetFloatv(GL_MODELVIEW_MATRIX, s_WorldViewMatrix.GetPtr());
    return s_WorldViewMatrix;
}

const Matrix4x4f& GfxDeviceGL::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
}

const Matrix4x4f& GfxDeviceGL::GetProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProjection);
}

// Viewport and scissor.

void GfxDeviceGL::SetViewport(const RectT<int>& rect)
{
    m_State.viewport = rect;
    glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGL::SetScissorRect(const RectT<int>& rect)
{
    // Compares with 1 rather than testing for zero, so the unknown value -1 also leads to the
    // glEnable.
    if (m_State.scissor != 1)
    {
        glEnable(GL_SCISSOR_TEST);
        m_State.scissor = 1;
    }
    m_State.scissorRect = rect;
    glScissor(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGL::DisableScissor()
{
    if (m_State.scissor != 0)
    {
        glDisable(GL_SCISSOR_TEST);
        m_State.scissor = 0;
    }
}

// Frames.

void GfxDeviceGL::PresentFrame()
{
    GfxDisplayGL_Present(*m_Displays);
    PresentContextGL(GetMainGraphicsContext());
}

bool GfxDeviceGL::ActivateDisplay(unsigned int displayIndex)
{
    return GfxDisplayGL_Activate(*m_Displays, (int)displayIndex);
}

bool GfxDeviceGL::SetDisplayTarget(unsigned int displayIndex)
{
    // Index 0 is the main window, which has its own context; other indices go through the display
    // list.
    if (displayIndex == 0)
        return ActivateMainContextGL();
    return GfxDisplayGL_Setup(*m_Displays, *this, (int)displayIndex);
}

void GfxDeviceGL::FinishRendering()
{
    glFinish();
}

bool GfxDeviceGL::CaptureScreenshot(int left, int bottom, int width, int height, unsigned char* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    // Rows are packed without padding: 3 by 2 pixels fill exactly 24 bytes, where an alignment of
    // 8 would stretch each 12-byte row to 16. The caller provides width * height * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLReadPixelsWrapper(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

void GfxDeviceGL::SetActiveContext(void* context)
{
    if (context == nullptr)
        return;
    // The flags leave the cached state, bound objects and previous context's pending commands
    // alone, so only the current context changes. Callers needing a fresh cache must call
    // InvalidateState themselves.
    ActivateGraphicsContextGL(*static_cast<GraphicsContextGL*>(context),
                              kGLContextKeepState | kGLContextKeepObjects | kGLContextNoFlush);
}

void GfxDeviceGL::UnbindObjects()
{
    const int unitCount = (int)(sizeof(m_State.textures) / sizeof(m_State.textures[0]));
    // Bounded by both the driver's unit count and the size of the cache array, as the driver may
    // report more units than the array has entries.
    for (int unit = 0; unit < gGraphicsCaps.maxTexUnits && unit < unitCount; ++unit)
        ClearTextureUnitGL(m_State, unit);
    // What SetShaders does with six null sub-programs: no sheet or context is read.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const unsigned char* buffers[kShaderTypeCount] = {};
    SetShadersThreadable(programs, params, buffers);
    UnbindVertexBuffersGL();
}
