// The camera's internal calls, over the camera component, and the display's, forwarded to the
// display manager.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "PlatformDependent/Common/DisplayManagerOSX.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstring>
#include <string>

namespace
{
typedef ReadOnlyScriptingObjectOfType<Camera> CameraArgument;

// Camera lists and the current camera are kept as instance IDs. This is the one place where such
// an ID becomes a managed object, used by get_current and by FillCameras.
MonoObject* CameraWrapper(int instanceID)
{
    return Scripting::ScriptingWrapperFor(RenderManager::ResolveCamera(instanceID));
}

// The plain properties from here on resolve the camera through the arrow operator and forward a
// single value. Range checks or clamping, if any, belong to the camera and not to these lines.
float Camera_Get_Custom_PropFieldOfView(CameraArgument self) { return self->GetFov(); }
void Camera_Set_Custom_PropFieldOfView(CameraArgument self, float value) { self->SetFov(value); }
float Camera_Get_Custom_PropNearClipPlane(CameraArgument self) { return self->GetNear(); }
void Camera_Set_Custom_PropNearClipPlane(CameraArgument self, float value) { self->SetNear(value); }
float Camera_Get_Custom_PropFarClipPlane(CameraArgument self) { return self->GetFar(); }
void Camera_Set_Custom_PropFarClipPlane(CameraArgument self, float value) { self->SetFar(value); }
// Returns the stored setting. The path the camera really ends up using is worked out by
// CalculateRenderingPath, behind get_actualRenderingPath, and the two can differ.
int Camera_Get_Custom_PropRenderingPath(CameraArgument self) { return self->GetRenderingPath(); }
void Camera_Set_Custom_PropRenderingPath(CameraArgument self, int value) { self->SetRenderingPath(value); }
int Camera_Get_Custom_PropActualRenderingPath(CameraArgument self) { return self->CalculateRenderingPath(); }
// The getter answers whether HDR is really used; the setter stores the request.
bool Camera_Get_Custom_PropHdr(CameraArgument self) { return self->CalculateUsingHDR(); }
// Because the getter reports the computed state, a script that sets true may still read false.
void Camera_Set_Custom_PropHdr(CameraArgument self, bool value) { self->SetHDR(value); }
float Camera_Get_Custom_PropOrthographicSize(CameraArgument self) { return self->GetOrthographicSize(); }
void Camera_Set_Custom_PropOrthographicSize(CameraArgument self, float value) { self->SetOrthographicSize(value); }
bool Camera_Get_Custom_PropOrthographic(CameraArgument self) { return self->GetOrthographic(); }
void Camera_Set_Custom_PropOrthographic(CameraArgument self, bool value) { self->SetOrthographic(value); }
int Camera_Get_Custom_PropTransparencySortMode(CameraArgument self) { return self->GetTransparencySortMode(); }
void Camera_Set_Custom_PropTransparencySortMode(CameraArgument self, int value) { self->SetTransparencySortMode(value); }
float Camera_Get_Custom_PropDepth(CameraArgument self) { return self->GetDepth(); }
void Camera_Set_Custom_PropDepth(CameraArgument self, float value) { self->SetDepth(value); }
float Camera_Get_Custom_PropAspect(CameraArgument self) { return self->GetAspect(); }
void Camera_Set_Custom_PropAspect(CameraArgument self, float value) { self->SetAspect(value); }
// The mask is unsigned in the camera and signed in script. The casts keep the bits, so a mask with
// all 32 layers set reads as -1, and writing -1 selects all of them again.
int Camera_Get_Custom_PropCullingMask(CameraArgument self) { return (int)self->GetCullingMask(); }
void Camera_Set_Custom_PropCullingMask(CameraArgument self, int value) { self->SetCullingMask((UInt32)value); }
// A constant that needs no camera, hence no self argument. Layer 31 is the highest index a 32-bit
// culling mask can hold.
int Camera_Get_Custom_PropPreviewCullingLayer() { return 31; }
int Camera_Get_Custom_PropEventMask(CameraArgument self) { return (int)self->GetEventMask(); }
// Same bit-preserving cast as the culling mask. This mask also takes part in picking: PickingRay
// keeps only the layers present in both.
void Camera_Set_Custom_PropEventMask(CameraArgument self, int value) { self->SetEventMask((UInt32)value); }
// Structs are not returned by value in these property calls: the getter writes through a pointer
// supplied by the caller, and the setter reads through a reference. The managed declarations must
// use the same form.
void Camera_CUSTOM_INTERNAL_get_backgroundColor(CameraArgument self, ColorRGBAf* value) { *value = self->GetBackgroundColor(); }
void Camera_CUSTOM_INTERNAL_set_backgroundColor(CameraArgument self, const ColorRGBAf& value) { self->SetBackgroundColor(value); }
// The normalised rectangle, as opposed to the pixel rectangle handled by the next pair.
void Camera_CUSTOM_INTERNAL_get_rect(CameraArgument self, Rectf* value) { *value = self->GetNormalizedViewportRect(); }
void Camera_CUSTOM_INTERNAL_set_rect(CameraArgument self, const Rectf& value) { self->SetNormalizedViewportRect(value); }
void Camera_CUSTOM_INTERNAL_get_pixelRect(CameraArgument self, Rectf* value) { *value = self->GetCameraRect(true); }
// Reading and writing the pixel rectangle use different camera functions: the getter asks
// GetCameraRect, the setter stores through SetScreenViewportRect.
void Camera_CUSTOM_INTERNAL_set_pixelRect(CameraArgument self, const Rectf& value) { self->SetScreenViewportRect(value); }
MonoObject* Camera_Get_Custom_PropTargetTexture(CameraArgument self)
{
    return Scripting::ScriptingWrapperFor(self->GetTargetTexture());
}
void Camera_Set_Custom_PropTargetTexture(CameraArgument self, ReadOnlyScriptingObjectOfType<RenderTexture> value)
{
    // A null texture is passed on as null and not refused, so a script can take the target away
    // again.
    self->SetTargetTexture(value.GetPtr());
}
void Camera_CUSTOM_SetTargetBuffersImpl(CameraArgument self, const ScriptingRenderBuffer* color,
                                        const ScriptingRenderBuffer* depth)
{
    // One colour buffer is treated as an array of length 1, so this and the multiple target call
    // end in the same camera function.
    self->SetTargetBuffersScript(1, color, depth);
}
// The count is checked before the camera is looked at.
void Camera_CUSTOM_SetTargetBuffersMRTImpl(CameraArgument self, MonoArray* colors, const ScriptingRenderBuffer* depth)
{
    const size_t count = ScriptingArrayLength(colors);
    // Allowed counts run from 1 to Camera::kMaxColorBuffers inclusive. Anything else is logged and
    // the targets stay as they were; no exception reaches the script.
    if (count < 1 || count > Camera::kMaxColorBuffers)
    {
        ErrorString("Invalid color buffer count for SetTargetBuffers");
        return;
    }
    Camera& camera = self.GetReference();
    // The elements are passed as a bare pointer with the count beside it. The cast to int cannot
    // lose anything, since the count was limited above.
    camera.SetTargetBuffersScript((int)count, ScriptingArrayElements<ScriptingRenderBuffer>(colors), depth);
}
// Width and height come from the integer viewport rectangle, not from the floating-point one
// behind get_pixelRect.
int Camera_Get_Custom_PropPixelWidth(CameraArgument self) { return self->GetScreenViewportRectInt().width; }
int Camera_Get_Custom_PropPixelHeight(CameraArgument self) { return self->GetScreenViewportRectInt().height; }
void Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix(CameraArgument self, Matrix4x4f* value) { *value = self->GetCameraToWorldMatrix(); }
void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(CameraArgument self, Matrix4x4f* value) { *value = self->GetWorldToCameraMatrix(); }
// Sets the view matrix explicitly; ResetWorldToCameraMatrix on the next line is its counterpart.
// The camera-to-world matrix has no setter here, so a script changes the view through this one.
void Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix(CameraArgument self, const Matrix4x4f& value) { self->SetWorldToCameraMatrix(value); }
void Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix(CameraArgument self) { self->ResetWorldToCameraMatrix(); }
void Camera_CUSTOM_INTERNAL_get_projectionMatrix(CameraArgument self, Matrix4x4f* value) { *value = self->GetProjectionMatrix(); }
// Replaces the projection as a whole, with ResetProjectionMatrix as the way back.
// CalculateObliqueMatrix further down only computes a matrix, so its result takes effect once it
// is set here.
void Camera_CUSTOM_INTERNAL_set_projectionMatrix(CameraArgument self, const Matrix4x4f& value) { self->SetProjectionMatrix(value); }
void Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix(CameraArgument self) { self->ResetProjectionMatrix(); }
// Counterpart of set_aspect, just as the matrix resets are of their setters.
void Camera_CUSTOM_INTERNAL_CALL_ResetAspect(CameraArgument self) { self->ResetAspect(); }
void Camera_CUSTOM_INTERNAL_get_velocity(CameraArgument self, Vector3f* value) { *value = self->GetVelocity(); }
int Camera_Get_Custom_PropClearFlags(CameraArgument self) { return self->GetClearFlags(); }
void Camera_Set_Custom_PropClearFlags(CameraArgument self, int value) { self->SetClearFlags(value); }
// Can only be read here, while separation and convergence below have setters as well.
bool Camera_Get_Custom_PropStereoEnabled(CameraArgument self) { return self->GetStereoEnabled(); }
float Camera_Get_Custom_PropStereoSeparation(CameraArgument self) { return self->GetStereoSeparation(); }
void Camera_Set_Custom_PropStereoSeparation(CameraArgument self, float value) { self->SetStereoSeparation(value); }
float Camera_Get_Custom_PropStereoConvergence(CameraArgument self) { return self->GetStereoConvergence(); }
void Camera_Set_Custom_PropStereoConvergence(CameraArgument self, float value) { self->SetStereoConvergence(value); }
int Camera_Get_Custom_PropTargetDisplay(CameraArgument self) { return self->GetTargetDisplay(); }
void Camera_Set_Custom_PropTargetDisplay(CameraArgument self, int value) { self->SetTargetDisplay(value); }

// The six point conversions return a Vector3f by value, unlike the matrix and rectangle calls,
// which write through a pointer. Changing one of them to the other form would break the match with
// its managed declaration without any compile error, as the table erases types.
Vector3f Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint(CameraArgument self, const Vector3f& p) { return self->WorldToScreenPoint(p); }
Vector3f Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint(CameraArgument self, const Vector3f& p) { return self->WorldToViewportPoint(p); }
Vector3f Camera_CUSTOM_INTERNAL_CALL_ViewportToWorldPoint(CameraArgument self, const Vector3f& p) { return self->ViewportToWorldPoint(p); }
Vector3f Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint(CameraArgument self, const Vector3f& p) { return self->ScreenToWorldPoint(p); }
Vector3f Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint(CameraArgument self, const Vector3f& p) { return self->ScreenToViewportPoint(p); }
Vector3f Camera_CUSTOM_INTERNAL_CALL_ViewportToScreenPoint(CameraArgument self, const Vector3f& p) { return self->ViewportToScreenPoint(p); }
// The z of the point is ignored.
void Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay(CameraArgument self, const Vector3f& p, Ray* ray) { *ray = self->ViewportPointToRay(Vector2f(p.x, p.y)); }
// Both ray calls build a Vector2f from x and y: a point (100, 50, 7) is used as (100, 50). The ray
// is written to the caller's struct.
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(CameraArgument self, const Vector3f& p, Ray* ray) { *ray = self->ScreenPointToRay(Vector2f(p.x, p.y)); }

MonoObject* Camera_Get_Custom_PropMain()
{
    // FindMainCamera does the search on each call; nothing is cached here.
    return Scripting::ScriptingWrapperFor(FindMainCamera());
}
MonoObject* Camera_Get_Custom_PropCurrent()
{
    const RenderManager* manager = GetRenderManagerPtr();
    // Without a render manager the answer is null. Otherwise the manager's stored ID is resolved
    // at this moment, so no camera pointer is held between calls.
    return manager != nullptr ? CameraWrapper(manager->GetCurrentCameraID()) : nullptr;
}
int Camera_Get_Custom_PropAllCamerasCount()
{
    const RenderManager* manager = GetRenderManagerPtr();
    // Sum of both lists. This must count precisely what FillCameras writes, because the callers
    // below size or check their arrays with it.
    return manager != nullptr ? (int)(manager->GetOnScreenCameras().size() + manager->GetOffScreenCameras().size())
                              : 0;
}
// The on-screen cameras, then the off-screen ones, from index 0 on.
void FillCameras(MonoArray* array)
{
    const RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    int index = 0;
    // The index runs on from the first list into the second. With 2 on-screen cameras and 1
    // off-screen, the slots 0 and 1 hold the former and slot 2 the latter.
    for (const RenderManager::CameraContainer* list : {&manager->GetOnScreenCameras(), &manager->GetOffScreenCameras()})
        for (int id : *list)
            Scripting::SetScriptingArrayObjectElementImpl(array, index++, CameraWrapper(id));
}
MonoArray* Camera_Get_Custom_PropAllCameras()
{
    const int count = Camera_Get_Custom_PropAllCamerasCount();
    // Sized by the same count that FillCameras follows, so the new array is filled without a gap.
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().camera, sizeof(MonoObject*), count);
    FillCameras(array);
    return array;
}
// Fills an array the script already owns, which avoids a new allocation per call, and returns how
// many entries are in use.
int Camera_CUSTOM_GetAllCameras(MonoArray* cameras)
{
    Scripting::RaiseIfNull(cameras);
    const int count = Camera_Get_Custom_PropAllCamerasCount();
    const int length = (int)ScriptingArrayLength(cameras);
    // Checked before anything is written, so an array that is too short is left untouched. An
    // array of exactly the right length passes.
    if (length < count)
        Scripting::RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of "
                                          "cameras. Use Camera.allCamerasCount to get the needed size.");
    FillCameras(cameras);
    // Clears the slots left over, so that cameras from an earlier call do not linger. With 3
    // cameras and an array of 5, slots 3 and 4 become null and the result is 3.
    for (int i = count; i < length; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(cameras, i, nullptr);
    return count;
}
float Camera_CUSTOM_GetScreenWidth(CameraArgument) { return 0.0f; }
float Camera_CUSTOM_GetScreenHeight(CameraArgument) { return 0.0f; }
void Camera_CUSTOM_DoClear(CameraArgument) {}

// A wrapper whose camera is gone renders nothing.
void Camera_CUSTOM_Render(MonoObject* self)
{
    // Goes from the wrapper to an instance ID and from there to the render manager's camera, and
    // does not use CameraArgument. That is what allows a quiet no-op where GetReference would be
    // the route in the neighbouring calls.
    if (RenderManagerCamera* camera = ResolveRenderManagerCamera(Scripting::GetInstanceIDFromScriptingWrapper(self)))
        camera->Render();
}
void Camera_CUSTOM_RenderWithShader(CameraArgument self, ReadOnlyScriptingObjectOfType<Shader> shader, ICallString tag)
{
    Camera& camera = self.GetReference();
    // Renders once with the given shader. The shader is an argument of this single call, whereas
    // SetReplacementShader below stores it on the camera until it is reset.
    camera.StandaloneRender(kRenderSetTarget, shader.GetPtr(), tag);
}
void Camera_CUSTOM_SetReplacementShader(CameraArgument self, ReadOnlyScriptingObjectOfType<Shader> shader, ICallString tag)
{
    Camera& camera = self.GetReference();
    // A missing shader arrives as null, and the tag goes along with it; ResetReplacementShader is
    // the call that undoes the setting.
    camera.SetReplacementShader(shader.GetPtr(), tag);
}
void Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader(CameraArgument self) { self->ResetReplacementShader(); }
bool Camera_Get_Custom_PropUseOcclusionCulling(CameraArgument self) { return self->GetOcclusionCulling(); }
void Camera_Set_Custom_PropUseOcclusionCulling(CameraArgument self, bool value) { self->SetOcclusionCulling(value); }
void Camera_CUSTOM_RenderDontRestore(CameraArgument self)
{
    Camera& camera = self.GetReference();
    // Differs from RenderWithShader by the added kRenderKeepState flag, and passes no replacement
    // shader and an empty tag.
    camera.StandaloneRender(kRenderSetTarget | kRenderKeepState, nullptr, std::string());
}
// A missing camera makes the screen current.
void Camera_CUSTOM_SetupCurrent(CameraArgument camera)
{
    // GetPtr is used because null is a valid argument here and selects the second half of the
    // function.
    if (Camera* current = camera.GetPtr())
    {
        // Setup needs the shared pass context. Without one nothing is set up, and the function
        // still returns, so a given camera never falls through to the screen case.
        if (Glintwork::g_SharedPassContext != nullptr)
            current->StandaloneSetup(*Glintwork::g_SharedPassContext);
        return;
    }
    // Two separate steps lead back to the screen: the manager forgets its current camera, and then
    // the active render texture is cleared. Each has its own guard, so one still happens when the
    // other is not possible.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(nullptr);
    // The active render texture is device state, so it is touched only when a graphics device
    // exists.
    if (IsGfxDevice())
        RenderTexture::SetActive(nullptr);
}
// The texture is checked before the camera.
bool RenderToCubemap(CameraArgument self, Texture* texture, int faceMask)
{
    // A missing texture is logged and reported as false, and the camera is not resolved at all in
    // that case.
    if (texture == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    // The face mask is forwarded unchanged, and the camera's own result becomes the script's
    // return value.
    return self.GetReference().StandaloneRenderToCubemap(texture, faceMask, nullptr, nullptr);
}
bool Camera_CUSTOM_Internal_RenderToCubemapRT(CameraArgument self, ReadOnlyScriptingObjectOfType<RenderTexture> texture, int faceMask)
{
    // Render texture and cubemap have separate script entries because their wrapper types differ.
    // Both convert to the Texture base, so the checks live once in RenderToCubemap.
    return RenderToCubemap(self, texture.GetPtr(), faceMask);
}
bool Camera_CUSTOM_Internal_RenderToCubemapTexture(CameraArgument self, ReadOnlyScriptingObjectOfType<Cubemap> texture, int faceMask)
{
    return RenderToCubemap(self, texture.GetPtr(), faceMask);
}
MonoArray* Camera_Get_Custom_PropLayerCullDistances(CameraArgument self)
{
    const float* distances = self->GetLayerCullDistances();
    MonoArray* array = scripting_array_new(mono_get_single_class(), sizeof(float), Camera::kLayerCount);
    // The distances are copied into the new managed array, so a script that edits the returned
    // array does not change the camera. It has to assign the array back through the setter.
    memcpy(scripting_array_element_ptr(array, 0, sizeof(float)), distances, sizeof(float) * Camera::kLayerCount);
    return array;
}
// The array is checked before the camera is looked at.
void Camera_Set_Custom_PropLayerCullDistances(CameraArgument self, MonoArray* value)
{
    Scripting::RaiseIfNull(value);
    // The setter gets only a bare pointer and no length, so a shorter array would be read past its
    // end. Longer arrays are refused as well: exactly Camera::kLayerCount elements are accepted.
    if (ScriptingArrayLength(value) != Camera::kLayerCount)
        Scripting::RaiseMonoException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    self->SetLayerCullDistances(ScriptingArrayElements<float>(value));
}
bool Camera_Get_Custom_PropLayerCullSpherical(CameraArgument self) { return self->GetLayerCullSpherical(); }
void Camera_Set_Custom_PropLayerCullSpherical(CameraArgument self, bool value) { self->SetLayerCullSpherical(value); }
void Camera_CUSTOM_CopyFrom(CameraArgument self, CameraArgument other)
{
    // The source is tested before it is dereferenced. On null the message is logged and the target
    // camera keeps all its settings.
    if (other.IsNull())
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    self->CopyFrom(*other.GetPtr());
}
int Camera_Get_Custom_PropDepthTextureMode(CameraArgument self) { return self->GetDepthTextureMode(); }
// The mode crosses the boundary as an int and is not checked against known values here.
void Camera_Set_Custom_PropDepthTextureMode(CameraArgument self, int value) { self->SetDepthTextureMode(value); }
bool Camera_Get_Custom_PropClearStencilAfterLightingPass(CameraArgument self) { return self->GetClearStencilAfterLightingPass(); }
void Camera_Set_Custom_PropClearStencilAfterLightingPass(CameraArgument self, bool value) { self->SetClearStencilAfterLightingPass(value); }
bool Camera_CUSTOM_IsFiltered(CameraArgument, MonoObject*) { return true; }

// Command buffers: events outside the table are refused before the camera's table is touched.
RenderEventType CheckedEvent(int evt)
{
    // Valid events run from 0 to kRenderEventCount - 1, and the message prints that same upper
    // bound. Both -1 and kRenderEventCount itself are refused. The cast below relies on this test
    // and on the raise not returning.
    if (evt < 0 || evt >= kRenderEventCount)
        Scripting::RaiseArgumentException("Invalid camera event %d (must be 0 to %d)", evt, kRenderEventCount - 1);
    return (RenderEventType)evt;
}
void Camera_CUSTOM_AddCommandBuffer(CameraArgument self, int evt, MonoObject* buffer)
{
    // The event is checked in a statement of its own, so a bad number raises before the camera is
    // resolved or the buffer wrapper is opened.
    const RenderEventType type = CheckedEvent(evt);
    self->GetRenderEventsContext().AddCommandBuffer(type, GetNativeWrapperPointer<RenderingCommandBuffer>(buffer));
}
void Camera_CUSTOM_RemoveCommandBuffer(CameraArgument self, int evt, MonoObject* buffer)
{
    const RenderEventType type = CheckedEvent(evt);
    // Removes the given buffer from this one event. The call below clears a whole event, and
    // RemoveAllCommandBuffers needs no event and so no check.
    self->GetRenderEventsContext().RemoveCommandBuffer(type,
                                                       GetNativeWrapperPointer<RenderingCommandBuffer>(buffer));
}
void Camera_CUSTOM_RemoveCommandBuffers(CameraArgument self, int evt)
{
    const RenderEventType type = CheckedEvent(evt);
    self->GetRenderEventsContext().RemoveCommandBuffers(type);
}
// Works across all events, so CheckedEvent has no part in it.
void Camera_CUSTOM_RemoveAllCommandBuffers(CameraArgument self) { self->GetRenderEventsContext().RemoveAllCommandBuffers(); }
// Each entry gets a wrapper of its own, holding a reference of its own.
MonoArray* Camera_CUSTOM_GetCommandBuffers(CameraArgument self, int evt)
{
    const RenderEventType type = CheckedEvent(evt);
    // The list is taken by reference from the camera and not copied. It supplies both the array
    // length and the entries, so the two agree.
    const RenderEventsContext::CommandBufferList& list = self->GetRenderEventsContext().GetCommandBuffers(type);
    // The class is looked up by name because both the array and the wrappers made in the loop need
    // it.
    MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, "OrvexEngine.Rendering", "CommandBuffer");
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), (int)list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        MonoObject* wrapper = scripting_object_new(klass);
        // Covers two cases: a wrapper that could not be created, and one without a pointer slot.
        // In either case no reference is taken, so none is left without an owner.
        if (void** slot = wrapper != nullptr ? NativeWrapperPointerSlot(wrapper) : nullptr)
        {
            // The reference is added before the pointer is stored, so the wrapper never holds a
            // buffer it has no claim on. Each wrapper owns one, separate from the camera's own.
            list[i]->Retain();
            *slot = list[i];
        }
        // Mono's setter for references in arrays tells the garbage collector about the store;
        // writing the slot directly would bypass that.
        mono_array_setref(array, i, wrapper);
    }
    return array;
}
int Camera_Get_Custom_PropCommandBufferCount(CameraArgument self)
{
    // One total for the camera, without an event argument.
    return self->GetRenderEventsContext().GetCommandBufferCount();
}

// Smallest distance accepted for picking, shared by the 3D and 2D calls. The test is a strict
// less-than, so this exact value still passes.
const float kMinimumPickDistance = 1.1920929e-07f;
// Null without the interface, for a too short distance or direction; the camera's culling and
// event masks, without layer 1, choose what is hit.
bool PickingRay(CameraArgument self, const Ray& ray, float distance, Ray& normalized, int& mask)
{
    // Distance and direction are judged before the camera is resolved. On a false result the two
    // outputs keep what the caller put in them.
    if (distance < kMinimumPickDistance)
        return false;
    const float length = Magnitude(ray.m_Direction);
    // Guards the division below: a zero or nearly zero direction has no usable heading, and
    // dividing by its length would give infinities or NaN.
    if (length <= 0.00001f)
        return false;
    // Gives the ray a direction of length 1, so distance counts in world units. A direction of (0,
    // 0, 5) has length 5 and becomes (0, 0, 1); without this a distance of 10 could reach 50 units
    // out.
    normalized = Ray(ray.m_Origin, ray.m_Direction / length);
    Camera& camera = self.GetReference();
    // A layer must be in both masks, and bit 1 is then cleared. A culling mask with all bits set
    // and an event mask of 7 give 7 without bit 1, which is 5: layers 0 and 2.
    mask = (int)(camera.GetCullingMask() & camera.GetEventMask() & ~2u);
    return true;
}
// The final int from the script is unnamed and plays no part; the mask comes from the camera
// alone. Every failure on the way, from a missing physics interface to a ray that hits nothing,
// gives the script the same null.
MonoObject* Camera_CUSTOM_INTERNAL_CALL_RaycastTry(CameraArgument self, const Ray& ray, float distance, int)
{
    IRaycast* raycast = GetRaycastInterface();
    Ray normalized;
    int mask = 0;
    // The interface is tested first, so without it the ray is not examined and the camera not
    // resolved.
    if (raycast == nullptr || !PickingRay(self, ray, distance, normalized, mask))
        return nullptr;
    RaycastHit hit;
    if (!raycast->Raycast(normalized, distance, mask, hit))
        return nullptr;
    // The hit is read only after Raycast returned true. The interface that produced the hit also
    // turns it into a game object.
    return Scripting::ScriptingWrapperFor(raycast->GetGameObjectForRaycastHit(hit));
}
// Same steps as the 3D call, with the 2D physics interface and its own hit type. PickingRay is
// shared, so changes to the mask or the distance limits affect both kinds of picking.
MonoObject* Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D(CameraArgument self, const Ray& ray, float distance, int)
{
    IPhysics2D* physics = GetIPhysics2D();
    Ray normalized;
    int mask = 0;
    if (physics == nullptr || !PickingRay(self, ray, distance, normalized, mask))
        return nullptr;
    RaycastHit2D hit;
    if (!physics->Raycast(normalized, distance, mask, hit))
        return nullptr;
    return Scripting::ScriptingWrapperFor(physics->GetGameObjectForRaycastHit(hit));
}

// Returns 0 for zero, not 1, which the oblique matrix uses: a clip plane with no x or y tilt then
// selects the middle of the far side and not a corner. NaN also gives 0, as both comparisons fail.
float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}
// The projection with its near plane replaced by the clip plane (camera space). A plane the
// far corner lies in would divide by zero: the projection comes back unchanged then.
void Camera_CUSTOM_INTERNAL_CALL_CalculateObliqueMatrix(CameraArgument self, const Vector4f& plane, Matrix4x4f* value)
{
    Matrix4x4f& m = *value;
    // The result is written through the alias m at once, so the early return further down already
    // leaves the unchanged projection in the caller's matrix.
    m = self->GetProjectionMatrix();
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(m, inverse);
    // Takes the far clip-space corner on the side the plane faces and brings it back to camera
    // space through the inverse projection. For a plane with x above 0 and y below 0 the corner is
    // (1, -1, 1, 1).
    const Vector4f q = inverse.MultiplyVector4(Vector4f(Sign(plane.x), Sign(plane.y), 1.0f, 1.0f));
    const float d = Dot(plane, q);
    if (d == 0.0f)
        return;
    // The scale makes the dot product of c and q equal 2. Since q projects to a w of 1, its new
    // depth is 2 - 1 = 1, equal to w, so that corner stays exactly on the far plane.
    const Vector4f c = plane * (2.0f / d);
    // Elements 2, 6, 10 and 14 form the depth row, and 3, 7, 11 and 15 the w row. Near is where
    // depth equals minus w, so the two rows must add up to the plane: depth row = c - w row. With
    // a w row of (0, 0, -1, 0) the third element becomes c.z + 1 and the others are those of c.
    // The w row is only read, so x, y and the perspective division stay as they were.
    m[2] = c.x - m[3];
    m[6] = c.y - m[7];
    m[10] = c.z - m[11];
    m[14] = c.w - m[15];
}

// Pairs with the function table below by position alone, across a long list. A new call has to go
// in at the same place in both, before the closing null.
const char* const s_OrvexEngineCamera_IcallNames[] = {
    "OrvexEngine.Camera::get_fieldOfView",
    "OrvexEngine.Camera::set_fieldOfView",
    "OrvexEngine.Camera::get_nearClipPlane",
    "OrvexEngine.Camera::set_nearClipPlane",
    "OrvexEngine.Camera::get_farClipPlane",
    "OrvexEngine.Camera::set_farClipPlane",
    "OrvexEngine.Camera::get_renderingPath",
    "OrvexEngine.Camera::set_renderingPath",
    "OrvexEngine.Camera::get_actualRenderingPath",
    "OrvexEngine.Camera::get_hdr",
    "OrvexEngine.Camera::set_hdr",
    "OrvexEngine.Camera::get_orthographicSize",
    "OrvexEngine.Camera::set_orthographicSize",
    "OrvexEngine.Camera::get_orthographic",
    "OrvexEngine.Camera::set_orthographic",
    "OrvexEngine.Camera::get_transparencySortMode",
    "OrvexEngine.Camera::set_transparencySortMode",
    "OrvexEngine.Camera::get_depth",
    "OrvexEngine.Camera::set_depth",
    "OrvexEngine.Camera::get_aspect",
    "OrvexEngine.Camera::set_aspect",
    "OrvexEngine.Camera::get_cullingMask",
    "OrvexEngine.Camera::set_cullingMask",
    "OrvexEngine.Camera::get_PreviewCullingLayer",
    "OrvexEngine.Camera::get_eventMask",
    "OrvexEngine.Camera::set_eventMask",
    "OrvexEngine.Camera::INTERNAL_get_backgroundColor",
    "OrvexEngine.Camera::INTERNAL_set_backgroundColor",
    "OrvexEngine.Camera::INTERNAL_get_rect",
    "OrvexEngine.Camera::INTERNAL_set_rect",
    "OrvexEngine.Camera::INTERNAL_get_pixelRect",
    "OrvexEngine.Camera::INTERNAL_set_pixelRect",
    "OrvexEngine.Camera::get_targetTexture",
    "OrvexEngine.Camera::set_targetTexture",
    "OrvexEngine.Camera::SetTargetBuffersImpl",
    "OrvexEngine.Camera::SetTargetBuffersMRTImpl",
    "OrvexEngine.Camera::get_pixelWidth",
    "OrvexEngine.Camera::get_pixelHeight",
    "OrvexEngine.Camera::INTERNAL_get_cameraToWorldMatrix",
    "OrvexEngine.Camera::INTERNAL_get_worldToCameraMatrix",
    "OrvexEngine.Camera::INTERNAL_set_worldToCameraMatrix",
    "OrvexEngine.Camera::INTERNAL_CALL_ResetWorldToCameraMatrix",
    "OrvexEngine.Camera::INTERNAL_get_projectionMatrix",
    "OrvexEngine.Camera::INTERNAL_set_projectionMatrix",
    "OrvexEngine.Camera::INTERNAL_CALL_ResetProjectionMatrix",
    "OrvexEngine.Camera::INTERNAL_CALL_ResetAspect",
    "OrvexEngine.Camera::INTERNAL_get_velocity",
    "OrvexEngine.Camera::get_clearFlags",
    "OrvexEngine.Camera::set_clearFlags",
    "OrvexEngine.Camera::get_stereoEnabled",
    "OrvexEngine.Camera::get_stereoSeparation",
    "OrvexEngine.Camera::set_stereoSeparation",
    "OrvexEngine.Camera::get_stereoConvergence",
    "OrvexEngine.Camera::set_stereoConvergence",
    "OrvexEngine.Camera::get_targetDisplay",
    "OrvexEngine.Camera::set_targetDisplay",
    "OrvexEngine.Camera::INTERNAL_CALL_WorldToScreenPoint",
    "OrvexEngine.Camera::INTERNAL_CALL_WorldToViewportPoint",
    "OrvexEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint",
    "OrvexEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint",
    "OrvexEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint",
    "OrvexEngine.Camera::INTERNAL_CALL_ViewportToScreenPoint",
    "OrvexEngine.Camera::INTERNAL_CALL_ViewportPointToRay",
    "OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
    "OrvexEngine.Camera::get_main",
    "OrvexEngine.Camera::get_current",
    "OrvexEngine.Camera::get_allCameras",
    "OrvexEngine.Camera::get_allCamerasCount",
    "OrvexEngine.Camera::GetAllCameras",
    "OrvexEngine.Camera::GetScreenWidth",
    "OrvexEngine.Camera::GetScreenHeight",
    "OrvexEngine.Camera::DoClear",
    "OrvexEngine.Camera::Render",
    "OrvexEngine.Camera::RenderWithShader",
    "OrvexEngine.Camera::SetReplacementShader",
    "OrvexEngine.Camera::INTERNAL_CALL_ResetReplacementShader",
    "OrvexEngine.Camera::get_useOcclusionCulling",
    "OrvexEngine.Camera::set_useOcclusionCulling",
    "OrvexEngine.Camera::RenderDontRestore",
    "OrvexEngine.Camera::SetupCurrent",
    "OrvexEngine.Camera::Internal_RenderToCubemapRT",
    "OrvexEngine.Camera::Internal_RenderToCubemapTexture",
    "OrvexEngine.Camera::get_layerCullDistances",
    "OrvexEngine.Camera::set_layerCullDistances",
    "OrvexEngine.Camera::get_layerCullSpherical",
    "OrvexEngine.Camera::set_layerCullSpherical",
    "OrvexEngine.Camera::CopyFrom",
    "OrvexEngine.Camera::get_depthTextureMode",
    "OrvexEngine.Camera::set_depthTextureMode",
    "OrvexEngine.Camera::get_clearStencilAfterLightingPass",
    "OrvexEngine.Camera::set_clearStencilAfterLightingPass",
    "OrvexEngine.Camera::IsFiltered",
    "OrvexEngine.Camera::AddCommandBuffer",
    "OrvexEngine.Camera::RemoveCommandBuffer",
    "OrvexEngine.Camera::RemoveCommandBuffers",
    "OrvexEngine.Camera::RemoveAllCommandBuffers",
    "OrvexEngine.Camera::GetCommandBuffers",
    "OrvexEngine.Camera::get_commandBufferCount",
    "OrvexEngine.Camera::INTERNAL_CALL_RaycastTry",
    "OrvexEngine.Camera::INTERNAL_CALL_RaycastTry2D",
    "OrvexEngine.Camera::INTERNAL_CALL_CalculateObliqueMatrix",
    nullptr,
};

// Many neighbouring getters and setters share a signature, and the casts erase it anyway, so a row
// out of place compiles and simply binds a script name to the wrong property.
const void* const s_OrvexEngineCamera_IcallFuncs[] = {
    (const void*)&Camera_Get_Custom_PropFieldOfView,
    (const void*)&Camera_Set_Custom_PropFieldOfView,
    (const void*)&Camera_Get_Custom_PropNearClipPlane,
    (const void*)&Camera_Set_Custom_PropNearClipPlane,
    (const void*)&Camera_Get_Custom_PropFarClipPlane,
    (const void*)&Camera_Set_Custom_PropFarClipPlane,
    (const void*)&Camera_Get_Custom_PropRenderingPath,
    (const void*)&Camera_Set_Custom_PropRenderingPath,
    (const void*)&Camera_Get_Custom_PropActualRenderingPath,
    (const void*)&Camera_Get_Custom_PropHdr,
    (const void*)&Camera_Set_Custom_PropHdr,
    (const void*)&Camera_Get_Custom_PropOrthographicSize,
    (const void*)&Camera_Set_Custom_PropOrthographicSize,
    (const void*)&Camera_Get_Custom_PropOrthographic,
    (const void*)&Camera_Set_Custom_PropOrthographic,
    (const void*)&Camera_Get_Custom_PropTransparencySortMode,
    (const void*)&Camera_Set_Custom_PropTransparencySortMode,
    (const void*)&Camera_Get_Custom_PropDepth,
    (const void*)&Camera_Set_Custom_PropDepth,
    (const void*)&Camera_Get_Custom_PropAspect,
    (const void*)&Camera_Set_Custom_PropAspect,
    (const void*)&Camera_Get_Custom_PropCullingMask,
    (const void*)&Camera_Set_Custom_PropCullingMask,
    (const void*)&Camera_Get_Custom_PropPreviewCullingLayer,
    (const void*)&Camera_Get_Custom_PropEventMask,
    (const void*)&Camera_Set_Custom_PropEventMask,
    (const void*)&Camera_CUSTOM_INTERNAL_get_backgroundColor,
    (const void*)&Camera_CUSTOM_INTERNAL_set_backgroundColor,
    (const void*)&Camera_CUSTOM_INTERNAL_get_rect,
    (const void*)&Camera_CUSTOM_INTERNAL_set_rect,
    (const void*)&Camera_CUSTOM_INTERNAL_get_pixelRect,
    (const void*)&Camera_CUSTOM_INTERNAL_set_pixelRect,
    (const void*)&Camera_Get_Custom_PropTargetTexture,
    (const void*)&Camera_Set_Custom_PropTargetTexture,
    (const void*)&Camera_CUSTOM_SetTargetBuffersImpl,
    (const void*)&Camera_CUSTOM_SetTargetBuffersMRTImpl,
    (const void*)&Camera_Get_Custom_PropPixelWidth,
    (const void*)&Camera_Get_Custom_PropPixelHeight,
    (const void*)&Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_get_projectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_set_projectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetAspect,
    (const void*)&Camera_CUSTOM_INTERNAL_get_velocity,
    (const void*)&Camera_Get_Custom_PropClearFlags,
    (const void*)&Camera_Set_Custom_PropClearFlags,
    (const void*)&Camera_Get_Custom_PropStereoEnabled,
    (const void*)&Camera_Get_Custom_PropStereoSeparation,
    (const void*)&Camera_Set_Custom_PropStereoSeparation,
    (const void*)&Camera_Get_Custom_PropStereoConvergence,
    (const void*)&Camera_Set_Custom_PropStereoConvergence,
    (const void*)&Camera_Get_Custom_PropTargetDisplay,
    (const void*)&Camera_Set_Custom_PropTargetDisplay,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ViewportToWorldPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ViewportToScreenPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay,
    (const void*)&Camera_Get_Custom_PropMain,
    (const void*)&Camera_Get_Custom_PropCurrent,
    (const void*)&Camera_Get_Custom_PropAllCameras,
    (const void*)&Camera_Get_Custom_PropAllCamerasCount,
    (const void*)&Camera_CUSTOM_GetAllCameras,
    (const void*)&Camera_CUSTOM_GetScreenWidth,
    (const void*)&Camera_CUSTOM_GetScreenHeight,
    (const void*)&Camera_CUSTOM_DoClear,
    (const void*)&Camera_CUSTOM_Render,
    (const void*)&Camera_CUSTOM_RenderWithShader,
    (const void*)&Camera_CUSTOM_SetReplacementShader,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader,
    (const void*)&Camera_Get_Custom_PropUseOcclusionCulling,
    (const void*)&Camera_Set_Custom_PropUseOcclusionCulling,
    (const void*)&Camera_CUSTOM_RenderDontRestore,
    (const void*)&Camera_CUSTOM_SetupCurrent,
    (const void*)&Camera_CUSTOM_Internal_RenderToCubemapRT,
    (const void*)&Camera_CUSTOM_Internal_RenderToCubemapTexture,
    (const void*)&Camera_Get_Custom_PropLayerCullDistances,
    (const void*)&Camera_Set_Custom_PropLayerCullDistances,
    (const void*)&Camera_Get_Custom_PropLayerCullSpherical,
    (const void*)&Camera_Set_Custom_PropLayerCullSpherical,
    (const void*)&Camera_CUSTOM_CopyFrom,
    (const void*)&Camera_Get_Custom_PropDepthTextureMode,
    (const void*)&Camera_Set_Custom_PropDepthTextureMode,
    (const void*)&Camera_Get_Custom_PropClearStencilAfterLightingPass,
    (const void*)&Camera_Set_Custom_PropClearStencilAfterLightingPass,
    (const void*)&Camera_CUSTOM_IsFiltered,
    (const void*)&Camera_CUSTOM_AddCommandBuffer,
    (const void*)&Camera_CUSTOM_RemoveCommandBuffer,
    (const void*)&Camera_CUSTOM_RemoveCommandBuffers,
    (const void*)&Camera_CUSTOM_RemoveAllCommandBuffers,
    (const void*)&Camera_CUSTOM_GetCommandBuffers,
    (const void*)&Camera_Get_Custom_PropCommandBufferCount,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_RaycastTry,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_CalculateObliqueMatrix,
};
// Counts the functions only, so adding or removing a call means editing this number along with
// both tables.
static_assert(sizeof(s_OrvexEngineCamera_IcallFuncs) / sizeof(s_OrvexEngineCamera_IcallFuncs[0]) == 101,
              "the camera table has 101 calls");

// The display handle is the display's index in the display manager's table.
int DisplayIndex(void* display)
{
    // The handle is a small number carried in a pointer and is never dereferenced: a handle
    // holding 2 gives index 2. The step through intptr_t is needed because a pointer may be wider
    // than int.
    return (int)(intptr_t)display;
}
void Display_CUSTOM_GetSystemExtImpl(void* display, int* width, int* height)
{
    // Most display calls pass the handle on as it is; only activation converts it to an index
    // first. The manager writes the size straight to the caller's two ints.
    OrvexDisplayManager_DisplaySystemResolution(display, width, height);
}
void Display_CUSTOM_GetRenderingExtImpl(void* display, int* width, int* height)
{
    OrvexDisplayManager_DisplayRenderingResolution(display, width, height);
}
void Display_CUSTOM_GetRenderingBuffersImpl(void* display, ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth)
{
    // The manager wants the address of untyped pointers, so typed members cannot be passed
    // directly. The locals start with the current surfaces, so if the manager leaves one
    // unwritten, the buffer keeps what it had.
    void* colorSurface = color->m_BufferPtr;
    void* depthSurface = depth->m_BufferPtr;
    OrvexDisplayManager_DisplayRenderingBuffers(display, &colorSurface, &depthSurface);
    // Both surfaces are written back with the type the render buffer struct stores, completing the
    // round trip through the untyped locals.
    color->m_BufferPtr = static_cast<RenderSurfaceBase*>(colorSurface);
    depth->m_BufferPtr = static_cast<RenderSurfaceBase*>(depthSurface);
}
void Display_CUSTOM_SetRenderingResolutionImpl(void* display, int width, int height)
{
    OrvexDisplayManager_SetRenderingResolution(display, width, height);
}
void Display_CUSTOM_ActivateDisplayImpl(void* display, int, int, int)
{
    // Only the display is used for activation; the three unnamed ints are part of the signature
    // the script calls with and are ignored.
    OrvexDisplayManager_ActivateDisplay(DisplayIndex(display));
}
int Display_CUSTOM_SetParamsImpl(void* display, int, int, int, int)
{
    return 0;
}
int Display_CUSTOM_RelativeMouseAtImpl(int x, int y, int* rx, int* ry)
{
    *rx = 0;
    *ry = 0;
    return 0;
}

// Seven names and a closing null, in the order of the functions below.
const char* const s_OrvexEngineDisplay_IcallNames[] = {
    "OrvexEngine.Display::GetSystemExtImpl",
    "OrvexEngine.Display::GetRenderingExtImpl",
    "OrvexEngine.Display::GetRenderingBuffersImpl",
    "OrvexEngine.Display::SetRenderingResolutionImpl",
    "OrvexEngine.Display::ActivateDisplayImpl",
    "OrvexEngine.Display::SetParamsImpl",
    "OrvexEngine.Display::RelativeMouseAtImpl",
    nullptr,
};

// Laid out two to a row, so the order runs left to right and then down. Check a new entry against
// the names in that reading order.
const void* const s_OrvexEngineDisplay_IcallFuncs[] = {
    (const void*)&Display_CUSTOM_GetSystemExtImpl,          (const void*)&Display_CUSTOM_GetRenderingExtImpl,
    (const void*)&Display_CUSTOM_GetRenderingBuffersImpl,   (const void*)&Display_CUSTOM_SetRenderingResolutionImpl,
    (const void*)&Display_CUSTOM_ActivateDisplayImpl,       (const void*)&Display_CUSTOM_SetParamsImpl,
    (const void*)&Display_CUSTOM_RelativeMouseAtImpl,
};
} // namespace

void ExportOrvexEngineCamera()
{
    // The camera and display tables are registered by separate functions, so each set of calls can
    // be exported without the other.
    RegisterInternalCalls(s_OrvexEngineCamera_IcallNames, s_OrvexEngineCamera_IcallFuncs,
                          sizeof(s_OrvexEngineCamera_IcallFuncs) / sizeof(s_OrvexEngineCamera_IcallFuncs[0]));
}

void ExportOrvexEngineDisplay()
{
    // The count is derived from the function table, so a new display call needs no number changed
    // here, only a row in both tables.
    RegisterInternalCalls(s_OrvexEngineDisplay_IcallNames, s_OrvexEngineDisplay_IcallFuncs,
                          sizeof(s_OrvexEngineDisplay_IcallFuncs) / sizeof(s_OrvexEngineDisplay_IcallFuncs[0]));
}
