// The graphics module: its calls in registration order, and the immediate-mode GL calls, which draw
// primitives with the pass a script made current and save and restore the device's matrices.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <algorithm>

// Saved matrices for PushMatrix and PopMatrix; drawing always uses the device's own.
MatrixStack g_WorldMatrixStack;
// The three stacks are pushed and popped together below, which keeps their depths equal. They sit
// outside the unnamed namespace and so have external linkage; other code that moves just one of
// them would break the match.
MatrixStack g_ViewMatrixStack;
MatrixStack g_ProjectionMatrixStack;

namespace
{
void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}
void GL_CUSTOM_INTERNAL_CALL_Vertex(const Vector3f& v)
{
    GetGfxDevice().ImmediateVertex(v.x, v.y, v.z);
}
void GL_CUSTOM_INTERNAL_CALL_Color(const ColorRGBAf& c)
{
    GetGfxDevice().ImmediateColor(c.r, c.g, c.b, c.a);
}
// Sets the coordinate for all texture units at once; the MultiTexCoord calls set a single unit.
void GL_CUSTOM_INTERNAL_CALL_TexCoord(const Vector3f& v)
{
    GetGfxDevice().ImmediateTexCoordAll(v.x, v.y, v.z);
}
void GL_CUSTOM_TexCoord2(float x, float y)
{
    // The third coordinate is filled with 0, so TexCoord2(x, y) equals TexCoord3(x, y, 0).
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}
void GL_CUSTOM_TexCoord3(float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, z);
}
void GL_CUSTOM_MultiTexCoord2(int unit, float x, float y)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f);
}
void GL_CUSTOM_MultiTexCoord3(int unit, float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, z);
}
void GL_CUSTOM_INTERNAL_CALL_MultiTexCoord(int unit, const Vector3f& v)
{
    GetGfxDevice().ImmediateTexCoord(unit, v.x, v.y, v.z);
}

// The script's OpenGL mode numbers: lines, triangles, triangle strip and quads.
void GL_CUSTOM_Begin(int mode)
{
    GfxPrimitiveType primitive;
    switch (mode)
    {
    case 1:
        primitive = kPrimitiveLines;
        break;
    case 4:
        primitive = kPrimitiveTriangles;
        break;
    case 5:
        primitive = kPrimitiveTriangleStrip;
        break;
    case 7:
        primitive = kPrimitiveQuads;
        break;
    // OpenGL's points (0), line loops (2), line strips (3) and triangle fans (6) have no case and
    // raise like any unknown number. Nothing is assigned to primitive on this path, so the
    // function depends on the raise not returning.
    default:
        Scripting::RaiseMonoException("Invalid mode for GL.Begin");
    }
    // The vertex channels are read once, at this point, so the script has to make its pass current
    // before Begin, not between Begin and End.
    GetGfxDevice().ImmediateBegin(primitive, Shader::GetScriptingCurrentChannels());
}
void GL_CUSTOM_End()
{
    GetGfxDevice().ImmediateEnd();
}
void GL_CUSTOM_LoadOrtho()
{
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, GetGfxDevice());
}

// Only while a camera renders: its pixel rectangle.
void GL_CUSTOM_LoadPixelMatrix()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // Outside camera rendering the call does nothing: the matrices stay as they were and no error
    // is raised.
    if (camera == nullptr)
        return;
    LoadPixelMatrix(camera->GetCameraRect(true), GetGfxDevice(), true, true);
}
void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // The rectangle takes a corner and a size, not two corners: left 100, right 500, bottom 0, top
    // 300 gives (100, 0, 400, 300). Swapping bottom and top gives a negative height. No camera is
    // needed here, unlike in LoadPixelMatrix.
    LoadPixelMatrix(RectT<float>(left, bottom, right - left, top - bottom), GetGfxDevice(), true, true);
}
void GL_CUSTOM_INTERNAL_CALL_Viewport(const RectT<float>& rect)
{
    SetGLViewport(rect);
}
// The matrix goes to the device as given; the conversion done by GetGPUProjectionMatrix is not
// applied here.
void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f& m)
{
    GetGfxDevice().SetProjectionMatrix(m);
}
// The view becomes identity; the world matrix stays.
void GL_CUSTOM_LoadIdentity()
{
    GetGfxDevice().SetViewMatrix(Matrix4x4f::identity);
}
void GL_CUSTOM_INTERNAL_get_modelview(Matrix4x4f* value)
{
    *value = GetGfxDevice().GetWorldViewMatrix();
}
// Writes the view alone, while the getter returns view and world combined. Reading the value and
// setting it back is neutral only while the world matrix is identity.
void GL_CUSTOM_INTERNAL_set_modelview(const Matrix4x4f& m)
{
    GetGfxDevice().SetViewMatrix(m);
}
// Replaces the world matrix: the model-view becomes view × m.
void GL_CUSTOM_INTERNAL_CALL_MultMatrix(const Matrix4x4f& m)
{
    // Nothing accumulates: after MultMatrix(A) and then MultMatrix(B) the world matrix is B, not A
    // × B.
    GetGfxDevice().SetWorldMatrix(m);
}

// The matrix goes into the current entry, then the depth rises, so the matching pop makes it current
// again; a full stack logs and saves nothing.
void SaveMatrix(MatrixStack& stack, const Matrix4x4f& matrix)
{
    // At full depth there is no entry left to write, so the store is skipped; Push is still called
    // because it reports the overflow.
    if (stack.GetCurrentDepth() < MatrixStack::kStackDepth)
        stack.SetMatrix(matrix);
    // Example: at depth 0 the matrix is stored in the current entry and the depth becomes 1. The
    // matching pop returns to depth 0, where GetMatrix finds that matrix again.
    stack.Push();
}
// Only reads from the device, so drawing goes on with the same matrices until the script loads
// others. One level is taken on each stack, and PopDeviceMatrices gives back one on each.
void PushDeviceMatrices(GfxDevice& device)
{
    SaveMatrix(g_ViewMatrixStack, device.GetViewMatrix());
    SaveMatrix(g_WorldMatrixStack, device.GetWorldMatrix());
    SaveMatrix(g_ProjectionMatrixStack, device.GetProjectionMatrix());
}
void PopDeviceMatrices(GfxDevice& device)
{
    g_WorldMatrixStack.Pop();
    g_ViewMatrixStack.Pop();
    g_ProjectionMatrixStack.Pop();
    // The reads must follow the pops: the saved matrix lies one level below the depth that the
    // push left, and reading first would fetch the entry above it.
    device.SetViewMatrix(g_ViewMatrixStack.GetMatrix());
    device.SetWorldMatrix(g_WorldMatrixStack.GetMatrix());
    device.SetProjectionMatrix(g_ProjectionMatrixStack.GetMatrix());
}
void GL_CUSTOM_PushMatrix()
{
    PushDeviceMatrices(GetGfxDevice());
}
// Needs an earlier PushMatrix, since what it restores is whatever the entry below holds.
void GL_CUSTOM_PopMatrix()
{
    PopDeviceMatrices(GetGfxDevice());
}
Matrix4x4f GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f& projection, bool renderIntoTexture)
{
    // Asks the real device, where the other GL calls use GetGfxDevice, because the answer depends
    // on that device's clip space. Nothing is set on it; the result only goes back to the script.
    GfxDevice& device = GetRealGfxDevice();
    const bool openGL = device.UsesOpenGLClipSpace();
    // The conversion works in place, so it gets a copy and the caller's matrix stays unchanged.
    Matrix4x4f converted = projection;
    // With OpenGL clip space renderIntoTexture is ignored and the flags are (true, false).
    // Otherwise they are (false, renderIntoTexture), so the script's choice counts only there.
    device.CalculateDeviceProjectionMatrix(converted, openGL, openGL ? false : renderIntoTexture);
    return converted;
}
bool GL_Get_Custom_PropWireframe()
{
    return GetGfxDevice().GetWireframe();
}
void GL_Set_Custom_PropWireframe(bool value)
{
    GetGfxDevice().SetWireframe(value);
}
bool GL_Get_Custom_PropSRGBWrite()
{
    return GetGfxDevice().GetSRGBWrite();
}
void GL_Set_Custom_PropSRGBWrite(bool value)
{
    GetGfxDevice().SetSRGBWrite(value);
}
bool GL_Get_Custom_PropInvertCulling()
{
    return GetGfxDevice().GetUserBackfaceMode();
}
void GL_Set_Custom_PropInvertCulling(bool value)
{
    GetGfxDevice().SetUserBackfaceMode(value);
}
// Sets the same device flag as the invertCulling property, so the later of the two calls wins and
// get_invertCulling reports either.
void GL_CUSTOM_SetRevertBackfacing(bool value)
{
    GetGfxDevice().SetUserBackfaceMode(value);
}
// Colour is flag 1; depth brings stencil with it (2 | 4).
void GL_CUSTOM_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth)
{
    // Colour alone gives 1, depth alone 6, both 7. With neither the flags are 0 and the clear call
    // is still made.
    const unsigned flags = (clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u);
    // While a shared pass context exists, the clear goes through GraphicsHelper with that context;
    // otherwise the device is called directly. Flags, colour and depth are the same on both paths.
    if (Glintwork::g_SharedPassContext != nullptr)
        GraphicsHelper::Clear(flags, color, depth, 0, *Glintwork::g_SharedPassContext);
    else
        GetGfxDevice().Clear(flags, color, depth, 0);
}
void GL_CUSTOM_ClearWithSkybox(bool clearDepth, ReadOnlyScriptingObjectOfType<Camera> camera)
{
    ClearWithSkybox(clearDepth, camera.GetPtr());
}
// The device forgets its cached state; its three matrices are saved around the reset.
void GL_CUSTOM_InvalidateState()
{
    GfxDevice& device = GetGfxDevice();
    // The save has to come before the reset, or the reset state would be what gets restored. It
    // uses the same stacks as the script's PushMatrix, so it needs one free level; afterwards the
    // depth is back where it was.
    PushDeviceMatrices(device);
    device.InvalidateState();
    PopDeviceMatrices(device);
}
void GL_CUSTOM_IssuePluginEvent(int eventID)
{
    GetGfxDevice().InsertCustomMarker(eventID);
}

// Paired by position with s_GL_IcallFuncs: name 0 goes with function 0, and so on. A new call has
// to be inserted at the same index in both tables.
const char* const s_GL_IcallNames[] = {
    "OrvexEngine.GL::Vertex3",
    "OrvexEngine.GL::INTERNAL_CALL_Vertex",
    "OrvexEngine.GL::INTERNAL_CALL_Color",
    "OrvexEngine.GL::INTERNAL_CALL_TexCoord",
    "OrvexEngine.GL::TexCoord2",
    "OrvexEngine.GL::TexCoord3",
    "OrvexEngine.GL::MultiTexCoord2",
    "OrvexEngine.GL::MultiTexCoord3",
    "OrvexEngine.GL::INTERNAL_CALL_MultiTexCoord",
    "OrvexEngine.GL::Begin",
    "OrvexEngine.GL::End",
    "OrvexEngine.GL::LoadOrtho",
    "OrvexEngine.GL::LoadPixelMatrix",
    "OrvexEngine.GL::LoadPixelMatrixArgs",
    "OrvexEngine.GL::INTERNAL_CALL_Viewport",
    "OrvexEngine.GL::INTERNAL_CALL_LoadProjectionMatrix",
    "OrvexEngine.GL::LoadIdentity",
    "OrvexEngine.GL::INTERNAL_get_modelview",
    "OrvexEngine.GL::INTERNAL_set_modelview",
    "OrvexEngine.GL::INTERNAL_CALL_MultMatrix",
    "OrvexEngine.GL::PushMatrix",
    "OrvexEngine.GL::PopMatrix",
    "OrvexEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix",
    "OrvexEngine.GL::get_wireframe",
    "OrvexEngine.GL::set_wireframe",
    "OrvexEngine.GL::get_sRGBWrite",
    "OrvexEngine.GL::set_sRGBWrite",
    "OrvexEngine.GL::get_invertCulling",
    "OrvexEngine.GL::set_invertCulling",
    "OrvexEngine.GL::SetRevertBackfacing",
    "OrvexEngine.GL::INTERNAL_CALL_Internal_Clear",
    "OrvexEngine.GL::ClearWithSkybox",
    "OrvexEngine.GL::InvalidateState",
    "OrvexEngine.GL::IssuePluginEvent",
    nullptr,
};
// The cast to const void* gives all entries one type, so two swapped functions still compile and
// would bind to each other's names. Compare the order with the name table after each edit.
const void* const s_GL_IcallFuncs[] = {
    (const void*)&GL_CUSTOM_Vertex3,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_Vertex,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_Color,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_TexCoord,
    (const void*)&GL_CUSTOM_TexCoord2,
    (const void*)&GL_CUSTOM_TexCoord3,
    (const void*)&GL_CUSTOM_MultiTexCoord2,
    (const void*)&GL_CUSTOM_MultiTexCoord3,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_MultiTexCoord,
    (const void*)&GL_CUSTOM_Begin,
    (const void*)&GL_CUSTOM_End,
    (const void*)&GL_CUSTOM_LoadOrtho,
    (const void*)&GL_CUSTOM_LoadPixelMatrix,
    (const void*)&GL_CUSTOM_LoadPixelMatrixArgs,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_Viewport,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix,
    (const void*)&GL_CUSTOM_LoadIdentity,
    (const void*)&GL_CUSTOM_INTERNAL_get_modelview,
    (const void*)&GL_CUSTOM_INTERNAL_set_modelview,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_MultMatrix,
    (const void*)&GL_CUSTOM_PushMatrix,
    (const void*)&GL_CUSTOM_PopMatrix,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix,
    (const void*)&GL_Get_Custom_PropWireframe,
    (const void*)&GL_Set_Custom_PropWireframe,
    (const void*)&GL_Get_Custom_PropSRGBWrite,
    (const void*)&GL_Set_Custom_PropSRGBWrite,
    (const void*)&GL_Get_Custom_PropInvertCulling,
    (const void*)&GL_Set_Custom_PropInvertCulling,
    (const void*)&GL_CUSTOM_SetRevertBackfacing,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_Internal_Clear,
    (const void*)&GL_CUSTOM_ClearWithSkybox,
    (const void*)&GL_CUSTOM_InvalidateState,
    (const void*)&GL_CUSTOM_IssuePluginEvent,
};
// The literal makes adding or removing a call a deliberate step: this number has to change with
// the tables.
static_assert(sizeof(s_GL_IcallFuncs) / sizeof(s_GL_IcallFuncs[0]) == 34, "34 GL calls");
// 35 names, counting the closing null, against 34 functions. This catches an entry added to one
// table only, but not a wrong order.
static_assert(sizeof(s_GL_IcallNames) / sizeof(s_GL_IcallNames[0]) ==
                  sizeof(s_GL_IcallFuncs) / sizeof(s_GL_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

void RegisterGLCalls()
{
    // The count comes from the function table, which has no closing null, so the null name is not
    // registered as a call.
    RegisterInternalCalls(s_GL_IcallNames, s_GL_IcallFuncs, sizeof(s_GL_IcallFuncs) / sizeof(s_GL_IcallFuncs[0]));
}

// Runs each of the eight registration functions declared in GraphicsBindingTables.h once. A new
// stretch needs a declaration there and a call here, at its place in the order. The two record
// layout checks are not run from here.
void ExportGraphicsBindings()
{
    // The renderer calls come first.
    RegisterRendererCalls();
    RegisterMeshCalls();
    RegisterMaterialPropertyBlockCalls();
    // Then the Graphics calls and the GL calls.
    RegisterGraphicsCalls();
    RegisterGLCalls();
    // Then the render, quality, lightmap and screen settings calls.
    RegisterSettingsCalls();
    RegisterMeshRendererCalls();
    RegisterStaticBatchingCalls();
}
