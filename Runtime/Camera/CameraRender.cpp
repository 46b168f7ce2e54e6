// The camera's rendering drive: one culled camera through one frame (callbacks, depth textures,
// HDR and target decisions, set-up and built-in values, the render loop, effects and the GUI
// layer), its clears and skybox, and the stand-alone renders scripts ask for.

#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoopSlot.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DisplayDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Camera/CameraOverlayHook.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

// Takes one culled camera through its frame. The two-argument StandaloneRender route culls first,
// then hands over to Render, which runs the pre-render callbacks, the depth passes, the main
// SetupRender, DoRender, the image filters and the cleanup, in that order. SetupRender picks the
// target, keeps it in m_CurrentTargetTexture and fills the device's matrices and built-in shader
// values; the depth passes call it too. The render loops are reached through the function pointers
// of one shared slot, each tested for null before use, so a camera without them still clears its
// rectangle. Depth textures are borrowed from a pool for the frame and given back in cleanup.
RenderLoopSlot& GetRenderLoopSlot()
{
    // Built at the first call, so code that fills it during static start-up finds it ready
    // whatever the order of initialisation.
    static RenderLoopSlot slot;
    return slot;
}

namespace
{
// Indexed by the clear flags 1 to 4: colour, depth and stencil bits.
const UInt32 kClearMaskTable[4] = {7, 7, 6, 0};

// Flag 3 reads entry 2 and gives 6, which keeps colour and clears depth and stencil; flag 4 gives
// 0, no clear at all. A value outside 1 to 4 never reaches the table and clears everything.
UInt32 ClearMaskOf(UInt32 flags)
{
    return flags >= 1 && flags <= 4 ? kClearMaskTable[flags - 1] : 7u;
}

int KeywordIndex(const char* name)
{
    return keywords::Create(name);
}

void SetKeyword(Glintwork::ShaderPassContext& context, const char* name, bool on)
{
    const int index = KeywordIndex(name);
    if (on)
        context.m_Keywords.Enable(index);
    else
        context.m_Keywords.Disable(index);
}

// The built-in tables' index of a name, looked up once per name.
int VectorIndex(const char* name, int& cached)
{
    // -2 means not looked up yet and -1 means looked up but unknown. Keeping the two apart stops
    // an unknown name from being searched for again on each frame.
    if (cached == -2)
    {
        int index = -1;
        if (!AreBuiltinShaderParamNamesInitialized())
            InitializeBuiltinShaderParamNames();
        cached = IsVectorBuiltinParam(name, &index) ? index : -1;
    }
    return cached;
}

// Caches by the same -2 and -1 rule as VectorIndex, but asks the matrix table, so an index from
// one must not be used with the other.
int MatrixIndex(const char* name, int& cached)
{
    if (cached == -2)
    {
        int index = -1;
        if (!AreBuiltinShaderParamNamesInitialized())
            InitializeBuiltinShaderParamNames();
        cached = IsMatrixBuiltinParam(name, &index) ? index : -1;
    }
    return cached;
}

// Every use of the macro gets its own static index, so the name must stay the same at a given
// place: a name that varied there would keep the index of the first one. The value expression is
// evaluated only when the name is known. The do-while wrapper makes the whole a single statement,
// so it can stand in an unbraced if.
#define ORVEX_SET_BUILTIN_VECTOR(values, name, value)                                                       \
    do                                                                                                       \
    {                                                                                                        \
        static int s_Index = -2;                                                                             \
        const int index = VectorIndex(name, s_Index);                                                        \
        if (index >= 0)                                                                                      \
            (values).SetVectorParam((BuiltinShaderVectorParam)index, value);                                 \
    } while (0)

#define ORVEX_SET_BUILTIN_MATRIX(values, name, value)                                                       \
    do                                                                                                       \
    {                                                                                                        \
        static int s_Index = -2;                                                                             \
        const int index = MatrixIndex(name, s_Index);                                                        \
        if (index >= 0)                                                                                      \
            (values).SetMatrixParam((BuiltinShaderMatrixParam)index, value);                                 \
    } while (0)

// The caller owns the cache and passes a static, since the returned reference points into it. An
// index of -1 marks a name that has not been initialised yet.
const Glintwork::FastPropertyName& PropertyName(const char* text, Glintwork::FastPropertyName& cached)
{
    if (cached.index == -1)
        cached.Init(text);
    return cached;
}

// The pointer to member chooses which of the common scripting methods to call, so the pre-render
// and post-render events share this code. The camera's script wrapper is the only argument.
// Without a scripting manager or a bound method nothing is called.
void InvokeManagedCameraMethod(ScriptingMethodMono CommonScriptingClasses::*member, Camera& camera)
{
    ScriptingManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr)
        return;
    const ScriptingMethodMono method = scripting->GetCommonClasses().*member;
    if (method.method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.argumentList.AddObject(Scripting::ScriptingWrapperFor(&camera));
    invocation.Invoke();
}

void SendCameraMessage(Camera& camera, const MessageIdentifier& message)
{
    if (Orvex::GameObject* gameObject = camera.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(message, data);
    }
}

// sRGB to linear for one channel; values of 1 and above follow the power alone.
float ClearChannelToLinear(float c)
{
    // The straight segment also takes zero and negative channels, so pow is never given a negative
    // base here. On the curve, 0.5 becomes (0.555 / 1.055) to the power 2.4, about 0.214.
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    // The two formulas meet at 1, where both give 1, so there is no step between them. An HDR
    // background channel of 2 comes out at about 5.28.
    return std::pow(c, 2.4f);
}

// The scissor is what confines the clear to the camera's rectangle; without it the clear would
// reach the whole target and wipe what other cameras drew beside this one. The rectangle is
// flipped before it is set, because the device may count rows from the other edge. The scissor is
// left disabled on return, whatever it was before.
void ClearFramebuffer(UInt32 mask, const Rectf& rect, const ColorRGBAf& color)
{
    GfxDevice& device = GetGfxDevice();
    RectT<int> pixels = RectfToRectInt(rect);
    FlipScreenRectIfNeeded(device, pixels);
    device.SetScissorRect(pixels);
    if (Glintwork::g_SharedPassContext != nullptr)
        GraphicsHelper::Clear(mask, color, 1.0f, 0, *Glintwork::g_SharedPassContext);
    else
        device.Clear(mask, color, 1.0f, 0);
    device.DisableScissor();
}

// Elements 2 and 6 are the x and y terms of the matrix's third row, stored by columns. They are
// zero in an ordinary perspective or orthographic projection; a tilted near plane makes depth
// depend on x or y and so fills them.
bool IsObliqueProjection(const Matrix4x4f& m)
{
    return m.m_Data[2] != 0.0f || m.m_Data[6] != 0.0f;
}

bool DeviceHasHDRFormat()
{
    return gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBHalf];
}

// Render targets of mixed bit depth: not offered by the OpenGL device.
bool DeviceHasMixedDepthTargets()
{
    return false;
}

int QualityAntiAliasing()
{
    return GetCurrentQualitySetting().antiAliasing;
}

// A multisampled camera cannot render through intermediate textures: never so on OpenGL.
bool MultisampledCamerasNeedTheScreen()
{
    return false;
}

// Never less than 1, so a missing hook or a count of 0 still leaves the main display.
int CameraDisplayCount()
{
    const DisplayManagerSlot& slot = GetDisplayManagerSlot();
    const int count = slot.displayCount != nullptr ? slot.displayCount() : 0;
    return count > 1 ? count : 1;
}

// The texture is borrowed from the pool. The caller must test it for null and hand it back with
// ReleaseTempBuffer.
RenderTexture* TakeDepthTexture(DepthBufferFormat depth, RenderTextureFormat color)
{
    return GetRenderBufferManager().GetTempBuffer(-1, -1, depth, color, 0, kRTReadWriteLinear, 1);
}

// The camera's flares, when its game object has an enabled flare layer.
void RenderFlaresOfFlareLayer(const Camera& camera)
{
    Orvex::GameObject* gameObject = camera.GetGameObjectPtr();
    const FlareLayer* layer = gameObject != nullptr ? gameObject->QueryComponent<FlareLayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        FlareManager::Get().RenderFlares();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Decisions

int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    // -1 means the camera has no path of its own and follows the player's setting.
    if (path == -1)
        path = GetPlayerRenderingPath();
    // Only paths 2 and 3 carry conditions; other values are returned as they are.
    if (path != 2 && path != 3)
        return path;
    const bool capable = path == 2 ? gGraphicsCaps.hasPrePassRenderLoop : gGraphicsCaps.hasDeferredShading;
    // Path 1, forward, is the fallback. A camera set to 3 gets 1 if the device lacks deferred
    // shading, if it is orthographic, if render textures are off, or if its projection is oblique.
    // Since callers branch on this result and not on m_RenderingPath, they all see the same
    // fallback.
    if (!capable || m_Orthographic || !RenderTexture::IsEnabled())
        return 1;
    return IsObliqueProjection(GetProjectionMatrix()) ? 1 : path;
}

// Traced by path: with antialiasing at 4, paths 0 and 1 lose HDR while path 2 keeps it. Path 3
// ends at DeviceHasMixedDepthTargets, which returns false, so it renders without HDR whatever the
// antialiasing.
bool Camera::CalculateUsingHDR() const
{
    if (!m_HDR || !DeviceHasHDRFormat())
        return false;
    const int path = CalculateRenderingPath();
    if (QualityAntiAliasing() > 0 && (path == 0 || path == 1))
        return false;
    return path != 3 || DeviceHasMixedDepthTargets();
}

// The tests are independent, so one call can log several warnings. m_HDR is not consulted, so call
// this only for a camera that asks for HDR, or it will warn about a feature nobody requested.
void Camera::DisplayHDRWarnings() const
{
    const int path = CalculateRenderingPath();
    if (QualityAntiAliasing() > 0 && path == 1)
        WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This "
                            "camera will render without HDR buffers. Disable Antialiasing in the Quality settings "
                            "if you want to use HDR.",
                            this);
    if (!DeviceHasHDRFormat())
        WarningStringObject(
            "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.",
            this);
    if (path == 3 && !DeviceHasMixedDepthTargets())
        WarningStringObject("HDR in combination with Deferred Shading Rendering Path requires mixed bit depth MRTs, "
                            "which are not available on this platform. This camera will render without HDR buffers.",
                            this);
}

// Paths 2 and 3 always need an intermediate target; the others need one only when image filters
// are present. This reads m_RenderLoop as it stands and does not create one, and a null loop
// counts as having no filters.
bool Camera::CalculateNeedsToRenderIntoRT() const
{
    const int path = CalculateRenderingPath();
    if (path == 2 || path == 3)
        return true;
    if (gGraphicsCaps.hasMultiSample && QualityAntiAliasing() >= 2 && MultisampledCamerasNeedTheScreen())
        return false;
    RenderLoopSlot& slot = GetRenderLoopSlot();
    RenderLoop* loop = m_RenderLoop;
    return loop != nullptr && slot.getImageFilters != nullptr && slot.getImageFilters(*loop).HasAnyFilters();
}

// A forward camera drawing into a 4x texture gets 4, so its intermediate targets match it. With no
// target texture, or on paths 2 and 3, the answer is 1.
int Camera::CalculateAntiAliasingForRT() const
{
    RenderTexture* target = GetTargetTexture();
    const int path = CalculateRenderingPath();
    if (target != nullptr && gGraphicsCaps.hasMultiSample && path != 2 && path != 3)
        return target->GetAntiAliasing();
    return 1;
}

// True for a camera that lays its picture over what the back buffer already holds. Clearing with
// the skybox or a solid colour replaces the old content, so those cameras do not qualify, nor does
// one with an intermediate or a target texture. SetupRender answers true by leaving
// m_CurrentTargetTexture null.
bool Camera::GetUsesScreenForCompositing(bool needsIntermediate) const
{
    if (needsIntermediate || GetTargetTexture() != nullptr)
        return false;
    const RenderSurfaceHandle first = GetTargetColorBuffer(0);
    if (!first.IsValid() || !first.object->backBuffer)
        return false;
    if (gGraphicsCaps.hasMultiSample && QualityAntiAliasing() >= 2 && MultisampledCamerasNeedTheScreen())
        return true;
    return m_ClearFlags != kSkybox && m_ClearFlags != kSolidColor;
}

// Missing shadow support in the slot counts as no shadows, and so does an oblique projection, even
// when the quality settings allow them.
bool Camera::CalculateCanDoShadows() const
{
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (slot.shouldUseShadows == nullptr || !slot.shouldUseShadows(true))
        return false;
    return !IsObliqueProjection(GetProjectionMatrix());
}

// With a far plane of 50 and a quality distance of 150 the result is 50: shadows are never asked
// for beyond what the camera can see.
float Camera::CalculateShadowDistance() const
{
    return std::min(m_FarClip, GetCurrentQualitySetting().shadowDistance);
}

bool Camera::GetStereoEnabled() const
{
    if (GetTargetTexture() != nullptr)
        return false;
    return GetScreenManagerPtr() != nullptr && GetScreenManager().IsStereoscopic();
}

// The loop is made at first use and kept for later frames. It stays null while the slot has no
// factory, so callers must test the result; the next call then tries again.
RenderLoop* Camera::GetRenderLoop()
{
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (m_RenderLoop == nullptr && slot.createRenderLoop != nullptr)
        m_RenderLoop = slot.createRenderLoop(*this);
    return m_RenderLoop;
}

// The camera target is whatever SetupRender last chose, and null stands for drawing without a
// texture. The active texture is read straight from RenderTexture only when the slot offers no
// getTempBuffer; otherwise the render loop answers for it, as for the remaining types.
RenderTexture* Camera::GetBuiltinRenderTexture(BuiltinRenderTextureType type)
{
    if (type == kBuiltinRTCameraTarget)
        return m_CurrentTargetTexture;
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (type == kBuiltinRTCurrentActive && slot.getTempBuffer == nullptr)
        return RenderTexture::GetActive();
    return slot.getTempBuffer != nullptr ? slot.getTempBuffer(GetRenderLoop(), type) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The frame

void Camera::Render(CullResults& results, Glintwork::ShaderPassContext& context, int renderFlags)
{
    // Nothing has been changed at this point, so leaving needs no cleanup.
    if (!IsValidToRender() || !results.isValid)
        return;
    // Scripts run inside this function and may ask for the same camera again. A nested render
    // would replace the depth textures, the current target and the filters that the outer one is
    // still using.
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camera.CopyFrom) if you wish to do this.",
                            this);
        return;
    }
    // The player's frame: its state and the device's stay one.
    PlayerGfxDevice& frame = GetPlayerGfxDevice();
    if (!frame.IsInsideFrame())
        frame.BeginFrame();
    // Set after the last early exit. No return lies between here and the line that clears it, so
    // the flag cannot stay set and lock the camera out of later frames.
    m_IsRendering = true;

    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Moving 0.5 units in a step of 0.02 s gives 25 units per second. A step of 0, as when time is
    // paused, gives zero velocity instead of a division by zero. m_LastPosition must be updated
    // afterwards, or the difference would always be zero.
    m_Velocity = (position - m_LastPosition) * (delta > 0.0f ? 1.0f / delta : 0.0f);
    m_LastPosition = position;

    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
        manager->SetCurrentCamera(this);
    // The callbacks run before the path, HDR, target and matrices are worked out, so a script can
    // still change those settings for this frame. The cull is already done, so such changes do not
    // alter which objects are in the results.
    if ((renderFlags & kRenderReplacementPass) == 0)
    {
        SendCameraMessage(*this, kPreRender);
        InvokeManagedCameraMethod(&CommonScriptingClasses::fireOnPreRender, *this);
    }
    // Must precede the main set-up. The depth passes bind their own textures and run SetupRender
    // with no flags, so afterwards the camera's real target has to be chosen and bound again.
    UpdateDepthTextures(results);
    // The prepare flag is added only here, so the image filters are prepared for the main picture
    // and not again for each depth pass.
    SetupRender(context, renderFlags | kRenderPrepareImageEffects);
    DoRender(results, nullptr, renderFlags);

    // A disabled camera still gets flares, filters and the GUI layer when it is rendered
    // stand-alone.
    const bool drawsExtras = (renderFlags & kRenderStandalone) != 0 || GetEnabled();
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (drawsExtras)
    {
        if (results.replacementShader == nullptr)
        {
            RenderFlaresOfFlareLayer(*this);
            if (manager != nullptr)
                manager->InvokeOnRenderObjectCallbacks();
        }
        // Runs after the flares and the render-object callbacks, so that what they drew is in the
        // picture the filters work on.
        if (m_RenderLoop != nullptr && slot.renderImageFilters != nullptr)
            slot.renderImageFilters(*m_RenderLoop, GetTargetTexture(), false);
    }
    // The filters are finished, so the camera's own target becomes current again. The GUI layer
    // and the last command buffers then find the final target, not an intermediate one.
    m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    if (drawsExtras)
    {
        if ((renderFlags & kRenderReplacementPass) == 0)
            DoRenderGUILayer();
        m_RenderEventsContext.ExecuteCommandBuffers(kRenderEventAfterEverything, context);
    }
    SyncFenceCullResults(results);
    if ((renderFlags & kRenderKeepIntermediateRenderers) == 0)
        m_IntermediateRenderers.Clear();
    // Comes last because the command buffers above may still use the temporary and depth textures
    // that this gives back.
    CleanupAfterRendering();
}

void Camera::DoRender(CullResults& results, void (*customLoop)(Camera&, RenderLoop&, CullResults&), int renderFlags)
{
    // Checked again although Render has done so, because script callbacks have run in between and
    // may have changed the camera.
    if (!IsValidToRender())
        return;
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (RenderLoop* loop = GetRenderLoop())
    {
        if (customLoop != nullptr)
            customLoop(*this, *loop, results);
        else if (slot.doRenderLoop != nullptr)
            slot.doRenderLoop(*loop, results.sceneCullParameters.renderPath, results, false);
    }
    else
    {
        // Without the render loops the camera still clears its rectangle.
        ClearNoSkybox(false);
    }
    if ((renderFlags & kRenderReplacementPass) == 0)
    {
        SendCameraMessage(*this, kPostRender);
        InvokeManagedCameraMethod(&CommonScriptingClasses::fireOnPostRender, *this);
        if (g_RenderCameraOverlays != nullptr)
            g_RenderCameraOverlays();
    }
    GetGfxDevice().SetBackfaceMode(false);
    Shader::HandleShadersWithErrors();
}

// Unlike the same steps in Render, this does not look for a replacement shader; the caller decides
// whether the extras belong in its pass.
void Camera::DoRenderPostLayers()
{
    RenderFlaresOfFlareLayer(*this);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->InvokeOnRenderObjectCallbacks();
}

void Camera::DoRenderGUILayer()
{
    if (g_RenderCameraGUILayer != nullptr)
        g_RenderCameraGUILayer(*this);
}

void Camera::CleanupAfterRendering()
{
    m_RenderEventsContext.ReleaseTempRTs();
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (m_RenderLoop != nullptr && slot.cleanupAfterRenderLoop != nullptr)
        slot.cleanupAfterRenderLoop(*m_RenderLoop);
    else
        ClearGrabPassFrameState();
    CleanupDepthTextures();
}

void Camera::CleanupDepthTextures()
{
    if (m_DepthTexture == nullptr && m_DepthNormalsTexture == nullptr)
        return;
    RenderBufferManager& pool = GetRenderBufferManager();
    if (m_DepthTexture != nullptr)
        pool.ReleaseTempBuffer(m_DepthTexture);
    if (m_DepthNormalsTexture != nullptr)
        pool.ReleaseTempBuffer(m_DepthNormalsTexture);
    // Clearing the pointers keeps the next depth pass, which releases any texture it still finds
    // here, from handing the same one back twice.
    m_DepthTexture = m_DepthNormalsTexture = nullptr;
}

// Binds the chosen texture, or the camera's own colour and depth buffers when none was chosen, and
// reports whether drawing now goes to the back buffer. SetupRender uses that answer to pick the
// viewport.
bool Camera::ApplyRenderTexture()
{
    // The texture must exist before its surface handles are read below.
    EnsureRenderTextureIsCreated(m_CurrentTargetTexture);
    if (m_CurrentTargetTexture != nullptr)
    {
        RenderSurfaceHandle color = m_CurrentTargetTexture->GetColorSurfaceHandle();
        RenderTexture::SetActive(1, &color, m_CurrentTargetTexture->GetDepthSurfaceHandle(), m_CurrentTargetTexture,
                                 0, kCubeFaceUnknown, 1);
    }
    else
    {
        RenderTexture* owner = GetTargetBuffersTexture();
        RenderTexture::SetActive(m_TargetColorBufferCount, m_TargetColorBuffers, m_TargetDepthBuffer, owner, 0,
                                 kCubeFaceUnknown, 0);
        // Records the texture that owns the buffers, so later readers of the current target see
        // what was really bound.
        m_CurrentTargetTexture = owner;
    }
    // Asked of the device after binding, so the answer reflects the surface that is active and not
    // the one that was requested.
    const RenderSurfaceHandle first = GetGfxDevice().GetActiveRenderColorSurface(0);
    return first.IsValid() && first.object->backBuffer;
}

void Camera::SetupRender(Glintwork::ShaderPassContext& context, int renderFlags)
{
    CalculateRenderingPath();
    // Decided before the keywords are set and the filters prepared, since both depend on it:
    // shaders and intermediate targets must agree on whether the frame is HDR.
    m_UsingHDR = CalculateUsingHDR();
    SetKeyword(context, "ORVEX_HDR_ON", m_UsingHDR);
    SetKeyword(context, "ORVEX_COLORSPACE_GAMMA", GetActiveColorSpace() != kLinearColorSpace);
    const bool needsIntermediate = CalculateNeedsToRenderIntoRT();
    const int antiAliasing = CalculateAntiAliasingForRT();
    RenderLoopSlot& slot = GetRenderLoopSlot();
    RenderLoop* loop = GetRenderLoop();
    ImageFilters* filters = loop != nullptr && slot.getImageFilters != nullptr ? &slot.getImageFilters(*loop) : nullptr;
    if ((renderFlags & kRenderPrepareImageEffects) != 0 && filters != nullptr)
        filters->Prepare(needsIntermediate, m_UsingHDR, antiAliasing);

    // Null is a meaningful result: it tells ApplyRenderTexture to bind the camera's own buffers.
    // Clearing it first keeps a target from an earlier set-up out of this one.
    m_CurrentTargetTexture = nullptr;
    if (!GetUsesScreenForCompositing(needsIntermediate))
    {
        if (filters != nullptr)
            m_CurrentTargetTexture = (renderFlags & kRenderToFinalTarget) != 0 ? filters->GetTargetFinal()
                                                                               : filters->GetTargetBeforeOpaque();
        // Compositing over a target's old content copies it in once the chain makes targets.
        if (m_CurrentTargetTexture == nullptr)
            m_CurrentTargetTexture = GetTargetTexture();
    }

    const RectT<int> viewport = RectfToRectInt(GetCameraRect(false));
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
        manager->SetCurrentViewport(viewport);

    GfxDevice& device = GetGfxDevice();
    // The depth passes and RestoreRenderState come here without this flag. They need the matrices
    // and shader values below but bind their target themselves, and binding the camera's here
    // would redirect their drawing.
    if ((renderFlags & kRenderSetTarget) != 0)
    {
        // With two displays, index 1 is accepted and index 2 is ignored. Display 0 is the main one
        // and needs no switch.
        if (m_TargetDisplay != 0 && m_TargetDisplay < (UInt32)CameraDisplayCount())
            device.SetDisplayTarget(m_TargetDisplay);
        const bool backBuffer = ApplyRenderTexture();
        if (m_TargetDisplay == 0)
        {
            // On the back buffer the camera's rectangle is placed within the screen; in a texture
            // the render rectangle applies instead. The flip comes after the choice because it
            // depends on the target just bound.
            RectT<int> deviceViewport = backBuffer ? viewport : RectfToRectInt(GetRenderRectangle());
            FlipScreenRectIfNeeded(device, deviceViewport);
            device.SetViewport(deviceViewport);
        }
    }
    // Both matrices must be on the device before SetCameraShaderProps, which passes
    // SetClippingPlaneShaderProps nothing but the device.
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    SetCameraShaderProps(context);
}

void Camera::SetCameraShaderProps(Glintwork::ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    Glintwork::UpdateGlobalShaderProperties(-1.0f);

    const Vector3f position = GetPosition();
    ORVEX_SET_BUILTIN_VECTOR(values, "_WorldSpaceCameraPos", Vector4f(position.x, position.y, position.z, 0.0f));

    // The view matrix looks along negative z, while the shader values use positive z forward. A
    // point 5 units in front has z of -5 before this scale and 5 after it.
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // For an implicit view this is the transform's world-to-local matrix without scale.
    const Matrix4x4f view = flipZ * GetWorldToCameraMatrix();
    Matrix4x4f cameraToWorld;
    // Inverts the flipped matrix, so that _WorldToCamera and _CameraToWorld undo each other
    // exactly.
    InvertMatrix4x4_General3D(view.GetPtr(), cameraToWorld.GetPtr());
    ORVEX_SET_BUILTIN_MATRIX(values, "_WorldToCamera", view);
    ORVEX_SET_BUILTIN_MATRIX(values, "_CameraToWorld", cameraToWorld);

    Matrix4x4f reflection = view;
    // Dropping the translation leaves only the rotation, as directions need. Multiplying by flipY
    // on the right then negates a direction's y before it is rotated.
    reflection.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    const Matrix4x4f reflectionFlipped = reflection * flipY;
    static Glintwork::FastPropertyName s_Reflection;
    context.m_Properties.SetMatrix(PropertyName("_Reflection", s_Reflection), reflectionFlipped);

    SetClippingPlaneShaderProps(device);

    // With a custom projection the clip fields may not describe what is drawn, so the planes are
    // taken from the matrix itself.
    float nearPlane = m_ImplicitProjectionMatrix ? m_NearClip : GetProjectionNear();
    const float farPlane = m_ImplicitProjectionMatrix ? m_FarClip : GetProjectionFar();
    // A custom projection with its near plane at 0 counts it as 1, for 1/n and for f/n alike.
    if (nearPlane == 0.0f)
        nearPlane = 1.0f;
    // A far plane of 0 gives 1 here and avoids a division by zero.
    const float invFar = farPlane == 0.0f ? 1.0f : 1.0f / farPlane;
    ORVEX_SET_BUILTIN_VECTOR(values, "_ProjectionParams",
                             Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearPlane, farPlane, invFar));

    const Rectf rect = GetCameraRect(true);
    const float width = rect.width, height = rect.height;
    // For a width of 800 the third value is 1.00125, so a shader gets the size of one pixel by
    // subtracting 1, without dividing.
    ORVEX_SET_BUILTIN_VECTOR(values, "_ScreenParams",
                             Vector4f(width, height, 1.0f + 1.0f / width, 1.0f + 1.0f / height));

    // With near 0.5 and far 100 the ratio is 200 and the vector is (-199, 200, -1.99, 2). A shader
    // takes 1 / (x * d + y): depth 0 gives 0.005, the near plane as a share of the far one, and
    // depth 1 gives 1. With z and w instead, the same depths give 0.5 and 100, the distances
    // themselves.
    const float ratio = farPlane / nearPlane;
    ORVEX_SET_BUILTIN_VECTOR(values, "_ZBufferParams",
                             Vector4f(1.0f - ratio, ratio, (1.0f - ratio) * invFar, ratio * invFar));

    const Matrix4x4f& projection = GetProjectionMatrix();
    const float* p = projection.GetPtr();
    // A bottom row of 0, 0, 0, 1 leaves w at 1, so there is no perspective divide. Testing the
    // matrix and not m_Orthographic also covers custom projections.
    const bool orthographic = p[3] == 0.0f && p[7] == 0.0f && p[11] == 0.0f && p[15] == 1.0f;
    ORVEX_SET_BUILTIN_VECTOR(values, "orvex_OrthoParams",
                             Vector4f(m_Aspect * m_OrthographicSize, m_OrthographicSize, 0.0f,
                                      orthographic ? 1.0f : 0.0f));
    Matrix4x4f inverseProjection;
    // A perspective matrix has a bottom row other than 0, 0, 0, 1, so it needs the full inverse
    // and not the General3D one used for the view.
    Matrix4x4f::Invert_Full(projection, inverseProjection);
    ORVEX_SET_BUILTIN_MATRIX(values, "orvex_CameraProjection", projection);
    ORVEX_SET_BUILTIN_MATRIX(values, "orvex_CameraInvProjection", inverseProjection);

    BillboardCameraView billboardView;
    billboardView.cullingMask = m_CullingMask;
    // The camera's own matrix, not the z-flipped cameraToWorld computed above for the shaders.
    billboardView.cameraToWorld = GetCameraToWorldMatrix();
    billboardView.renderImmediateObjects = GetRenderImmediateObjects();
    GetBillboardBatchManager().BeforeRender(billboardView);
}

// ---------------------------------------------------------------------------------------------
// Depth textures

namespace
{
// Relies on directional lights standing first in the list: only the first numDirLights entries are
// looked at. The size test keeps the walk inside the list if the count is larger.
bool HasShadowedDirectionalLight(const CullResults& results)
{
    const ActiveLights& lights = results.activeLights;
    for (int i = 0; i < lights.numDirLights && i < (int)lights.lights.size(); ++i)
        if (lights.lights[(size_t)i].light != nullptr && lights.lights[(size_t)i].light->GetShadows() != 0)
            return true;
    return false;
}
} // namespace

void Camera::UpdateDepthTextures(const CullResults& results)
{
    Glintwork::ShaderPassContext* context = Glintwork::g_SharedPassContext;
    if (context == nullptr)
        return;
    // Bit 1 asks for the depth texture and bit 2 for depth with normals. The work is done on a
    // copy, so what this frame adds or drops does not change the camera's own setting.
    int mode = m_DepthTextureMode;
    // Switched off first, since the shared context may still carry the keyword from the camera
    // rendered before; the cases below turn it on again.
    SetKeyword(*context, "SOFTPARTICLES_ON", false);
    const bool softParticles = GetCurrentQualitySetting().softParticles && !m_Orthographic;
    const int path = CalculateRenderingPath();
    const bool deferred = path == 2 || path == 3;
    if (softParticles && deferred)
        SetKeyword(*context, "SOFTPARTICLES_ON", true);
    // Directional shadows are collected in screen space from the camera's depth.
    if (!deferred && gGraphicsCaps.forwardShadowsFlag && results.replacementShader == nullptr &&
        HasShadowedDirectionalLight(results) && CalculateCanDoShadows())
        mode |= 1;
    // A mode of 3 on path 3 becomes 1. On a forward path, a mode of 0 with a shadowed directional
    // light has become 1 above, so the depth texture is drawn even though nobody asked for it.
    if (deferred)
        mode &= ~2;
    if (mode == 0 || !RenderTexture::IsEnabled() || !gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    // Forward soft particles do not request depth; they are enabled only when the depth texture is
    // going to be drawn for another reason and there is something to fade against.
    if (softParticles && (mode & 1) != 0)
        SetKeyword(*context, "SOFTPARTICLES_ON", true);
    if (!IsValidToRender())
        return;
    if ((mode & 1) != 0)
        RenderDepthTexture(results, *context);
    if ((mode & 2) != 0)
        RenderDepthNormalsTexture(results, *context);
}

void Camera::RenderDepthTexture(const CullResults& results, Glintwork::ShaderPassContext& context)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    if (m_DepthTexture != nullptr)
        pool.ReleaseTempBuffer(m_DepthTexture);
    m_DepthTexture = TakeDepthTexture(kDepthFormat24, kRTFormatDepth);
    if (m_DepthTexture == nullptr)
        return;
    m_DepthTexture->SetName("Camera DepthTexture");
    m_DepthTexture->SetFilterMode(0);
    RenderTexture::SetActive(m_DepthTexture);
    // Depth 1 is the farthest value, so pixels that no object covers read as lying at the far
    // plane.
    GetGfxDevice().Clear(7, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    // Flags of 0 load the matrices and shader values while leaving the depth texture bound.
    SetupRender(context, 0);
    m_RenderEventsContext.ExecuteCommandBuffers(kRenderEventBeforeDepthTexture, context);
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (slot.renderSceneDepthPass != nullptr)
        slot.renderSceneDepthPass(results, context);
    m_RenderEventsContext.ExecuteCommandBuffers(kRenderEventAfterDepthTexture, context);
    GetGfxDevice().SetBackfaceMode(false);
    static Glintwork::FastPropertyName s_Name;
    // Published once the drawing is done. The member keeps the texture until CleanupDepthTextures,
    // so it stays available for the main pass and the filters.
    m_DepthTexture->SetGlobalProperty(PropertyName("_CameraDepthTexture", s_Name));
}

// Null when the shader is missing or the device cannot run it; the caller then skips the whole
// pass.
Shader* GetCameraDepthNormalsTextureShader()
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Camera-DepthNormalTexture") : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

void Camera::RenderDepthNormalsTexture(const CullResults& results, Glintwork::ShaderPassContext& context)
{
    // Looked up before a texture is borrowed, so this exit has nothing to give back.
    Shader* shader = GetCameraDepthNormalsTextureShader();
    if (shader == nullptr)
        return;
    RenderBufferManager& pool = GetRenderBufferManager();
    if (m_DepthNormalsTexture != nullptr)
        pool.ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthNormalsTexture = TakeDepthTexture(kDepthFormat16, kRTFormatARGB32);
    if (m_DepthNormalsTexture == nullptr)
        return;
    m_DepthNormalsTexture->SetName("Camera DepthNormalsTexture");
    m_DepthNormalsTexture->SetFilterMode(0);
    RenderTexture::SetActive(m_DepthNormalsTexture);
    GetGfxDevice().Clear(7, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    SetupRender(context, 0);
    m_RenderEventsContext.ExecuteCommandBuffers(kRenderEventBeforeDepthNormalsTexture, context);
    RenderLoopSlot& slot = GetRenderLoopSlot();
    // Draws the scene again with the one shader, using the RenderType tag to match each object's
    // own shader with a variant of it.
    if (slot.renderSceneShaderReplacement != nullptr)
        slot.renderSceneShaderReplacement(results, shader, "RenderType", context);
    m_RenderEventsContext.ExecuteCommandBuffers(kRenderEventAfterDepthNormalsTexture, context);
    GetGfxDevice().SetBackfaceMode(false);
    static Glintwork::FastPropertyName s_Name;
    m_DepthNormalsTexture->SetGlobalProperty(PropertyName("_CameraDepthNormalsTexture", s_Name));
}

// ---------------------------------------------------------------------------------------------
// Clears and the skybox

void Camera::ClearNoSkybox(bool colorOnly)
{
    // The skybox flag gives 7 here, so such a camera is filled with its background colour in place
    // of the sky.
    UInt32 mask = ClearMaskOf(m_ClearFlags);
    // Keeps only the colour bit: 7 becomes 1, while a depth-only clear of 6 becomes 0 and returns
    // below.
    if (colorOnly)
        mask &= 1u;
    if (mask == 0)
        return;
    ColorRGBAf color = m_BackGroundColor;
    // The background colour is given in sRGB, so linear rendering needs it converted. Alpha is
    // coverage and not a colour, so it stays as it is.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = ClearChannelToLinear(color.r);
        color.g = ClearChannelToLinear(color.g);
        color.b = ClearChannelToLinear(color.b);
    }
    ClearFramebuffer(mask, GetRenderRectangle(), color);
}

void Camera::Clear()
{
    UInt32 mask = ClearMaskOf(m_ClearFlags);
    // With a sky to draw, the colour clear is wasted work, as the sky covers the rectangle: 6
    // clears just depth and stencil. Without a skybox material, or on devices with the clear
    // quirk, everything is cleared.
    if (m_ClearFlags == kSkybox)
        mask = GetSkyboxMaterial() != nullptr && !gGraphicsCaps.quirkCameraClear ? 6u : 7u;
    if (mask != 0)
        ClearFramebuffer(mask, GetRenderRectangle(), m_BackGroundColor);
    RenderSkybox();
}

Orvex::Material* Camera::GetSkyboxMaterial() const
{
    // A skybox component of the camera's own, then the scene's render settings.
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (slot.customSkyboxMaterial != nullptr)
    {
        if (Orvex::Material* custom = slot.customSkyboxMaterial(*this))
            return custom;
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

// The command buffers around the sky run only when there is a material to draw, so those attached
// to these events are skipped along with it. Without a shared context the sky is still drawn, but
// the buffers are not run.
void Camera::RenderSkybox()
{
    if (m_ClearFlags != kSkybox)
        return;
    Orvex::Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    Glintwork::ShaderPassContext* context = Glintwork::g_SharedPassContext;
    if (context != nullptr)
        m_RenderEventsContext.ExecuteCommandBuffers(kRenderEventBeforeSkybox, *context);
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (slot.renderSkybox != nullptr)
        slot.renderSkybox(material, *this);
    if (context != nullptr)
        m_RenderEventsContext.ExecuteCommandBuffers(kRenderEventAfterSkybox, *context);
}

// Without a skybox material this does nothing at all, not even the depth clear. Otherwise it
// leaves the sky's projection and the camera's view on the device, so a caller that goes on
// drawing must set its own matrices again.
void ClearWithSkybox(bool clearDepth, const Camera* camera)
{
    Orvex::Material* material = camera != nullptr ? camera->GetSkyboxMaterial() : nullptr;
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection;
    camera->GetSkyboxProjectionMatrix(camera->GetNear(), projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    SetClippingPlaneShaderProps(device);
    if (clearDepth)
        device.Clear(6, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (slot.renderSkybox != nullptr)
        slot.renderSkybox(material, *camera);
}

// ---------------------------------------------------------------------------------------------
// Stand-alone renders

void StoreRenderState(CameraRenderOldState& state)
{
    GfxDevice& device = GetGfxDevice();
    state.viewport = device.GetViewport();
    RenderTexture* active = RenderTexture::GetActive();
    // The texture and the camera are kept by instance ID and not by pointer, because scripts run
    // during the render and may destroy them. 0 stands for none.
    state.activeRenderTexture = active != nullptr ? active->GetInstanceID() : 0;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* current = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    state.camera = current != nullptr ? current->GetInstanceID() : 0;
    state.worldMatrix = device.GetWorldMatrix();
    state.viewMatrix = device.GetViewMatrix();
    state.projectionMatrix = device.GetProjectionMatrix();
}

void RestoreRenderState(CameraRenderOldState& state, Glintwork::ShaderPassContext& context)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = RenderManager::ResolveCamera(state.camera);
    if (manager != nullptr)
        manager->SetCurrentCamera(camera);
    // Setting up the earlier camera brings back its keywords and shader values but also overwrites
    // the device's matrices, so it has to come before the saved ones are restored below.
    if (camera != nullptr)
        camera->SetupRender(context, 0);
    RenderTexture::SetActive(RenderTexture::FindFromInstanceID(state.activeRenderTexture), 0, kCubeFaceUnknown, 0);
    GfxDevice& device = GetGfxDevice();
    // Set after the target is bound, so that the saved viewport has the last word.
    device.SetViewport(state.viewport);
    device.SetProjectionMatrix(state.projectionMatrix);
    device.SetViewMatrix(state.viewMatrix);
    device.SetWorldMatrix(state.worldMatrix);
    SetClippingPlaneShaderProps(device);
}

void Camera::Render()
{
    StandaloneRender(kRenderSetTarget, nullptr, std::string());
}

void Camera::StandaloneRender(unsigned renderFlags, Shader* replacement, const std::string& replacementTag)
{
    // Nothing to draw with outside the shader runtime's life.
    Glintwork::ShaderPassContext* context = Glintwork::g_SharedPassContext;
    if (context == nullptr)
        return;
    // Done before the cull, so that it works with the renderers' current state.
    RenderManager::UpdateAllRenderers();
    const bool keepState = (renderFlags & kRenderKeepState) != 0;
    CameraRenderOldState state;
    // Must come before this camera is made current, as the stored state includes the camera that
    // was current until now.
    if (!keepState)
        StoreRenderState(state);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    WindowSizeHasChanged();

    CullResults results;
    StandaloneCull(replacement, replacementTag, results);

    PlayerGfxDevice& frame = GetPlayerGfxDevice();
    bool beganFrame = false;
    // Whoever opens the frame closes it. Called from within the player's frame, this leaves that
    // frame open for the rest of the drawing.
    if (!frame.IsInsideFrame())
    {
        frame.BeginFrame();
        beganFrame = true;
        if (!frame.IsValidState())
        {
            frame.EndFrame();
            // The device state the render may have changed is put back all the same.
            if (!keepState)
                RestoreRenderState(state, *context);
            return;
        }
    }
    int flags = (int)renderFlags | kRenderStandalone;
    // Marks the pass so that Render leaves out the pre-render and post-render callbacks, the
    // overlays and the GUI layer.
    if (replacement != nullptr)
        flags |= kRenderReplacementPass;
    Render(results, *context, flags);
    // Restoring issues device calls of its own, so it happens before the frame is ended.
    if (!keepState)
        RestoreRenderState(state, *context);
    if (beganFrame)
        frame.EndFrame();
}

// Leaves the camera current and its target bound for drawing by the caller. Unlike
// StandaloneRender it saves nothing and restores nothing, and it does not prepare the image
// filters.
void Camera::StandaloneSetup(Glintwork::ShaderPassContext& context)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    SetupRender(context, kRenderStandalone | kRenderSetTarget);
}
