// The Graphics calls that queue meshes, draw at once and choose render targets, and the render
// buffer helper's load and store actions. A render buffer comes from managed code: its surface is used only
// when it is one the device or a live render texture owns.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/IMGUI/GUITextureDrawingHook.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/GraphicsScriptBindings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// The surface of a buffer a script passed, when the device's back buffer or the render texture
// the buffer names owns it; null otherwise.
RenderSurfaceBase* LiveSurface(const ScriptingRenderBuffer& buffer)
{
    // The pointer comes from a script, so this function only compares it with surfaces known to
    // exist. Callers read through it only after it has come back non-null.
    RenderSurfaceBase* surface = buffer.m_BufferPtr;
    if (surface == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // The two back buffer surfaces match on the pointer alone, whatever ID the buffer carries, so
    // a screen buffer with ID 0 is accepted here.
    if (surface == device.GetBackBufferColorSurface().object || surface == device.GetBackBufferDepthSurface().object)
        return surface;
    // An ID of 0 names no texture and skips the lookup. The dynamic_cast turns an ID that belongs
    // to another kind of object into null, so the surface handles are asked only of a real
    // RenderTexture.
    RenderTexture* texture = buffer.m_RenderTextureInstanceID != 0
                                 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(buffer.m_RenderTextureInstanceID))
                                 : nullptr;
    // A live texture is not enough: the pointer must equal one of the surfaces the texture holds
    // now. A pointer kept from surfaces the texture has since replaced matches neither and falls
    // through to null.
    if (texture != nullptr &&
        (surface == texture->GetColorSurfaceHandle().object || surface == texture->GetDepthSurfaceHandle().object))
        return surface;
    return nullptr;
}

// A buffer without a live surface reads as 0, which a caller cannot tell apart from a stored
// action of 0. GetStoreAction answers the same way.
int RenderBufferHelper_CUSTOM_GetLoadAction(ScriptingRenderBuffer* buffer)
{
    RenderSurfaceBase* surface = LiveSurface(*buffer);
    return surface != nullptr ? surface->loadAction : 0;
}
void RenderBufferHelper_CUSTOM_SetLoadAction(ScriptingRenderBuffer* buffer, int action)
{
    // With no live surface the call does nothing and reports nothing. The cast keeps eight bits,
    // so only actions from 0 to 255 are stored unchanged.
    if (RenderSurfaceBase* surface = LiveSurface(*buffer))
        surface->loadAction = (UInt8)action;
}
int RenderBufferHelper_CUSTOM_GetStoreAction(ScriptingRenderBuffer* buffer)
{
    RenderSurfaceBase* surface = LiveSurface(*buffer);
    return surface != nullptr ? surface->storeAction : 0;
}
void RenderBufferHelper_CUSTOM_SetStoreAction(ScriptingRenderBuffer* buffer, int action)
{
    // The same rule as for the load action: the write happens only once LiveSurface has matched
    // the pointer to an owner.
    if (RenderSurfaceBase* surface = LiveSurface(*buffer))
        surface->storeAction = (UInt8)action;
}

// The records the managed side passes by reference (sequential; on 64 bits a reference takes 8
// bytes and is 8-aligned). CheckGraphicsRecordLayouts holds each against the managed fields.
struct MonoInternal_DrawMeshTRArguments
{
    // Every member is made of 4-byte values, so there is no padding: layer at 0, submeshIndex at
    // 4, rotation at 8, position at 24, castShadows at 36, receiveShadows at 40, and the end at
    // 44.
    int layer;
    int submeshIndex;
    // Rotation lies before position in the record, though SetTR takes them the other way round.
    // Internal_DrawMeshTR picks each by name, so this order must follow the managed record and not
    // the call.
    float rotation[4];
    float position[3];
    int castShadows;
    int receiveShadows;
};
// The size alone would not notice two swapped fields of equal size. The check by field name in
// CheckGraphicsRecordLayouts covers that case.
static_assert(sizeof(MonoInternal_DrawMeshTRArguments) == 44, "the managed record's 44 bytes");
struct MonoInternal_DrawMeshMatrixArguments
{
    int layer;
    int submeshIndex;
    // The sixteen floats start at 8 and end at 72, which puts the two shadow fields at 72 and 76.
    // They are copied index by index into Matrix4x4f::m_Data, so both sides must store the
    // elements in the same order.
    float matrix[16];
    int castShadows;
    int receiveShadows;
};
static_assert(sizeof(MonoInternal_DrawMeshMatrixArguments) == 80, "the managed record's 80 bytes");
struct MonoInternalDrawTextureArguments
{
    float screenRect[4];
    // A reference to the managed wrapper, not the native texture; DrawTexture gets the native
    // pointer through ScriptingWrapperCachedPtr.
    MonoObject* texture;
    float sourceRect[4];
    // The four borders fill 40 to 55, right after sourceRect, which runs from 24 to 39.
    int leftBorder;
    int rightBorder;
    int topBorder;
    int bottomBorder;
    // The colour takes 56 to 59. Four bytes of padding follow, because the material reference must
    // start on a multiple of 8.
    ColorRGBA32 color;
    // The managed field is called mat, so the layout check pairs that name with this member's
    // offset.
    MonoObject* material;
};
// This holds only with 8-byte pointers. With 4-byte ones the members would add up to 60 bytes and
// the build would stop here.
static_assert(sizeof(MonoInternalDrawTextureArguments) == 72, "the managed record's 72 bytes");
static_assert(offsetof(MonoInternalDrawTextureArguments, texture) == 16, "texture at 16");
static_assert(offsetof(MonoInternalDrawTextureArguments, color) == 56, "colour at 56");
static_assert(offsetof(MonoInternalDrawTextureArguments, material) == 64, "material at 64");
// The size is also the stride of the managed colour buffer arrays, which the SetMRT calls read in
// place: element 1 starts at byte 16, element 2 at byte 32.
static_assert(sizeof(ScriptingRenderBuffer) == 16, "an ID and a pointer");
static_assert(offsetof(ScriptingRenderBuffer, m_BufferPtr) == 8, "the surface at 8");

// The queued renderer gets a copy of the block: the script may change or reuse its own at once.
void QueueMesh(const Matrix4x4f& matrix, int layer, int submeshIndex, int castShadows, int receiveShadows,
               ScriptingObjectWithIntPtrField<MaterialPropertyBlock> properties,
               ReadOnlyScriptingObjectOfType<Orvex::Material> material,
               ReadOnlyScriptingObjectOfType<Mesh> mesh, ReadOnlyScriptingObjectOfType<Camera> camera)
{
    // The material travels as an instance ID wrapped in a PPtr, while mesh and camera go as plain
    // pointers. The record holds receiveShadows as an int, and any non-zero value counts as true;
    // castShadows is passed on as a number.
    BaseRenderer* renderer =
        AddMeshIntermediateRenderer(matrix, mesh.GetPtr(), PPtr<Orvex::Material>(material.GetInstanceID()),
                                    layer, castShadows, receiveShadows != 0, submeshIndex, camera.GetPtr());
    // The block is optional, so both the script's wrapper and the native block behind it are
    // tested before use. The cast down is unchecked and relies on AddMeshIntermediateRenderer
    // handing back an IntermediateRenderer behind the base pointer.
    if (renderer != nullptr && properties.GetScriptingObject() != nullptr && properties.GetPtr() != nullptr)
        static_cast<IntermediateRenderer*>(renderer)->SetPropertyBlock(*properties.GetPtr());
}
void Graphics_CUSTOM_Internal_DrawMeshTR(const MonoInternal_DrawMeshTRArguments& arguments,
                                         ScriptingObjectWithIntPtrField<MaterialPropertyBlock> properties,
                                         ReadOnlyScriptingObjectOfType<Orvex::Material> material,
                                         ReadOnlyScriptingObjectOfType<Mesh> mesh,
                                         ReadOnlyScriptingObjectOfType<Camera> camera)
{
    Matrix4x4f matrix;
    // Only translation and rotation go into this matrix. A mesh that needs scale has to come
    // through Internal_DrawMeshMatrix, whose caller supplies all sixteen elements.
    matrix.SetTR(Vector3f(arguments.position[0], arguments.position[1], arguments.position[2]),
                 Quaternionf(arguments.rotation[0], arguments.rotation[1], arguments.rotation[2],
                             arguments.rotation[3]));
    // Both queued draws meet in QueueMesh, so the handling of shadows, camera and property block
    // is the same whichever form the script used.
    QueueMesh(matrix, arguments.layer, arguments.submeshIndex, arguments.castShadows,
              arguments.receiveShadows, properties, material, mesh, camera);
}
void Graphics_CUSTOM_Internal_DrawMeshMatrix(const MonoInternal_DrawMeshMatrixArguments& arguments,
                                             ScriptingObjectWithIntPtrField<MaterialPropertyBlock> properties,
                                             ReadOnlyScriptingObjectOfType<Orvex::Material> material,
                                             ReadOnlyScriptingObjectOfType<Mesh> mesh,
                                             ReadOnlyScriptingObjectOfType<Camera> camera)
{
    Matrix4x4f matrix;
    // The elements are copied flat, without transposing, so index i in the record is index i in
    // m_Data.
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = arguments.matrix[i];
    QueueMesh(matrix, arguments.layer, arguments.submeshIndex, arguments.castShadows,
              arguments.receiveShadows, properties, material, mesh, camera);
}
// The borders in record order: left, right, top, bottom.
void Graphics_CUSTOM_DrawTexture(const MonoInternalDrawTextureArguments& arguments)
{
    const Rectf screen(arguments.screenRect[0], arguments.screenRect[1], arguments.screenRect[2],
                       arguments.screenRect[3]);
    const Rectf source(arguments.sourceRect[0], arguments.sourceRect[1], arguments.sourceRect[2],
                       arguments.sourceRect[3]);
    // The drawing code is reached through a function pointer that may be unset. In that case the
    // call draws nothing, and the managed texture and material are not looked up.
    if (g_GUITextureDrawingHook.draw != nullptr)
        g_GUITextureDrawingHook.draw(
            screen, static_cast<Texture*>(ScriptingWrapperCachedPtr(arguments.texture)), source,
            arguments.leftBorder, arguments.rightBorder, arguments.topBorder, arguments.bottomBorder,
            arguments.color, static_cast<Orvex::Material*>(ScriptingWrapperCachedPtr(arguments.material)));
}

// The pass a script set must still be there: its shader in memory or loadable.
bool HasScriptingPass()
{
    // The shader ID and the channels are shared state left behind by the script's last pass, not
    // arguments of the draw. ID 0 means none was set and ends the test before any lookup. The
    // channels are tested too because both DrawMeshNow functions dereference them.
    const int shaderID = Shader::GetScriptingCurrentShader();
    if (shaderID == 0 || static_cast<Shader*>(PPtr<Shader>(shaderID)) == nullptr ||
        Shader::GetScriptingCurrentChannels() == nullptr)
    {
        // The error goes to the log and the caller skips its draw; the script gets no exception
        // from this function.
        ErrorString("DrawMesh requires material.SetPass before!");
        return false;
    }
    return true;
}
void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1(ReadOnlyScriptingObjectOfType<Mesh> mesh,
                                                         const Vector3f& position, const Quaternionf& rotation,
                                                         int subMeshIndex)
{
    // This must come before the draw, which dereferences the current channels pointer without
    // testing it again.
    if (!HasScriptingPass())
        return;
    DrawUtil::DrawMesh(*Shader::GetScriptingCurrentChannels(), mesh.GetReference(), position, rotation,
                       subMeshIndex);
}
void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(ReadOnlyScriptingObjectOfType<Mesh> mesh,
                                                         const Matrix4x4f& matrix, int subMeshIndex)
{
    // The same precondition as for the position and rotation form; only the way the transform is
    // given differs.
    if (!HasScriptingPass())
        return;
    DrawUtil::DrawMesh(*Shader::GetScriptingCurrentChannels(), mesh.GetReference(), matrix, subMeshIndex);
}
void Graphics_CUSTOM_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // The cast converts nothing, so the managed topology numbers must equal the values of
    // GfxPrimitiveType.
    DrawUtil::DrawProcedural((GfxPrimitiveType)topology, vertexCount, instanceCount);
}
void Graphics_CUSTOM_DrawProceduralIndirect(int topology, ScriptingObjectWithIntPtrField<ComputeBuffer> bufferWithArgs,
                                            int argsOffset)
{
    // The draw's counts come from the buffer and not from parameters, starting at argsOffset. The
    // offset is passed on as unsigned, so it must not be negative.
    DrawUtil::DrawProceduralIndirect((GfxPrimitiveType)topology, bufferWithArgs.GetPtr(), (unsigned)argsOffset);
}
void Graphics_CUSTOM_Internal_SetNullRT()
{
    // Null selects no render texture, so mip 0 and the unknown cube face choose nothing in
    // particular.
    RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0);
}

// A buffer belongs to a render texture when its ID resolves; colour and depth must both come from
// render textures or both from the screen.
bool IsRenderTextureBuffer(const ScriptingRenderBuffer& buffer)
{
    // ID 0 is answered without a lookup. A non-zero ID that no longer resolves also gives false,
    // so such a buffer is treated as one from the screen.
    return buffer.m_RenderTextureInstanceID != 0 &&
           static_cast<Object*>(PPtr<Object>(buffer.m_RenderTextureInstanceID)) != nullptr;
}
bool CheckBuffersRT(const ScriptingRenderBuffer& color, const ScriptingRenderBuffer& depth)
{
    // Both answers are worked out first, so that each mismatch can name the odd one out. Of the
    // four combinations two pass: both from render textures, or both from the screen.
    const bool colorRT = IsRenderTextureBuffer(color);
    const bool depthRT = IsRenderTextureBuffer(depth);
    // For example, a colour buffer with a resolvable ID and a depth buffer with ID 0 ends here,
    // and the message blames the depth buffer.
    if (colorRT && !depthRT)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                    "depth buffer from the screen.");
        return false;
    }
    // The mirrored case, where the depth buffer belongs to a render texture and the colour buffer
    // does not.
    if (!colorRT && depthRT)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                    "color buffer from the screen.");
        return false;
    }
    return true;
}
void Graphics_CUSTOM_Internal_SetRTFullSetup(ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth, int mip,
                                             int face, int colorLoad, int colorStore, int depthLoad, int depthStore)
{
    // A mixed pair has already been logged by the check, so the call just ends and the current
    // target stays as it was. The face number is cast as it stands and must be a CubemapFace
    // value.
    if (CheckBuffersRT(*color, *depth))
        SetRenderTargetScript(*color, *depth, mip, (CubemapFace)face, colorLoad, colorStore, depthLoad, depthStore);
}
void Graphics_CUSTOM_Internal_SetRTSimple(ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth, int mip,
                                          int face)
{
    // This uses the overload without load and store actions; the pairing rule is the same as in
    // the full form.
    if (CheckBuffersRT(*color, *depth))
        SetRenderTargetScript(*color, *depth, mip, (CubemapFace)face);
}
// An empty colour array sets nothing.
void Graphics_CUSTOM_Internal_SetMRTFullSetup(MonoArray* colors, ScriptingRenderBuffer* depth, int mip, int face,
                                              MonoArray* colorLoads, MonoArray* colorStores, int depthLoad,
                                              int depthStore)
{
    // The elements are read in place from the managed array, with no copy made here.
    const ScriptingRenderBuffer* buffers = ScriptingArrayElements<ScriptingRenderBuffer>(colors);
    const int count = (int)ScriptingArrayLength(colors);
    // The null test has to come first, since the pairing check reads buffers[0] and an empty array
    // has no such element.
    if (buffers == nullptr || !CheckBuffersRT(buffers[0], *depth))
        return;
    // Each action array must hold an entry per colour buffer.
    if ((int)ScriptingArrayLength(colorLoads) < count || (int)ScriptingArrayLength(colorStores) < count)
        Scripting::RaiseArgumentException("Each color buffer needs a load and a store action");
    // The action arrays go on as bare pointers with only the colour count, which is why their
    // lengths were compared with it above. With three colour buffers, two load actions raise the
    // exception, while four pass and the count still says three.
    SetRenderTargetScript(buffers, count, *depth, mip, (CubemapFace)face, ScriptingArrayElements<int>(colorLoads),
                          ScriptingArrayElements<int>(colorStores), depthLoad, depthStore);
}
void Graphics_CUSTOM_Internal_SetMRTSimple(MonoArray* colors, ScriptingRenderBuffer* depth, int mip, int face)
{
    const ScriptingRenderBuffer* buffers = ScriptingArrayElements<ScriptingRenderBuffer>(colors);
    // The same order as in the full form: first make sure there is an element 0, then compare it
    // with the depth buffer.
    if (buffers == nullptr || !CheckBuffersRT(buffers[0], *depth))
        return;
    // No action arrays are involved here, so there are no further lengths to compare.
    SetRenderTargetScript(buffers, (int)ScriptingArrayLength(colors), *depth, mip, (CubemapFace)face);
}
int ActiveRenderTextureID()
{
    // With no active render texture the ID is 0, the same value IsRenderTextureBuffer takes to
    // mean the screen.
    RenderTexture* active = GetGfxDevice().GetActiveRenderTexture();
    return active != nullptr ? active->GetInstanceID() : 0;
}
void Graphics_CUSTOM_GetActiveColorBuffer(ScriptingRenderBuffer* buffer)
{
    // Both fields are filled from the device's current state, because LiveSurface needs the ID to
    // find the owning texture and the pointer to match its surface.
    buffer->m_RenderTextureInstanceID = ActiveRenderTextureID();
    // Index 0 is the first colour surface, so with several colour targets set the script receives
    // only that one.
    buffer->m_BufferPtr = GetGfxDevice().GetActiveRenderColorSurface(0).object;
}
void Graphics_CUSTOM_GetActiveDepthBuffer(ScriptingRenderBuffer* buffer)
{
    // The depth buffer gets its ID from the same source as the colour buffer. A pair fetched while
    // one target is active therefore agrees on its origin and passes CheckBuffersRT.
    buffer->m_RenderTextureInstanceID = ActiveRenderTextureID();
    buffer->m_BufferPtr = GetGfxDevice().GetActiveRenderDepthSurface().object;
}
void Graphics_CUSTOM_ClearRandomWriteTargets()
{
    GetGfxDevice().ClearRandomWriteTargets();
}
void Graphics_CUSTOM_Internal_SetRandomWriteTargetRT(int index, ReadOnlyScriptingObjectOfType<RenderTexture> rt)
{
    RenderTexture* texture = rt.GetPtr();
    // A null render texture is allowed and puts a default TextureID in the slot at this index.
    GetGfxDevice().SetRandomWriteTargetTexture(index, texture != nullptr ? texture->GetTextureID() : TextureID());
}
void Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer(int index,
                                                         ScriptingObjectWithIntPtrField<ComputeBuffer> buffer)
{
    // The device is given the buffer's handle, not the ComputeBuffer object itself.
    GetGfxDevice().SetRandomWriteTargetBuffer(index, buffer.GetReference().GetBufferHandle());
}
void SetupVertexLightsWork(MonoArray* lights)
{
    const size_t count = ScriptingArrayLength(lights);
    // The script's array holds managed wrappers, while SetupVertexLights wants native pointers
    // side by side, so a native list of the same length is built.
    std::vector<const Light*> natives(count);
    MonoObject** elements = ScriptingArrayElements<MonoObject*>(lights);
    // The order is kept, so light i of the script's array is light i of the native list. An empty
    // array skips the loop, and its elements pointer is not read.
    for (size_t i = 0; i < count; ++i)
        natives[i] = static_cast<const Light*>(ScriptingWrapperCachedPtr(elements[i]));
    // The pointer leads into a local vector that is freed when this function returns, so the
    // lights must be consumed during the call.
    SetupVertexLights(natives.data(), (int)count);
}
void Graphics_CUSTOM_SetupVertexLights(MonoArray* lights)
{
    SetupVertexLightsWork(lights);
}

// Replays at once against the current camera; the temporaries go back to the pool right after.
void Graphics_CUSTOM_ExecuteCommandBuffer(ScriptingObjectWithIntPtrField<RenderingCommandBuffer> buffer)
{
    RenderingCommandBuffer& replayed = buffer.GetReference();
    // Nothing to replay on before the device and the shader runtime exist.
    if (Glintwork::g_SharedPassContext == nullptr || !IsGfxDevice())
        return;
    // The replay has to finish before the temporaries are released, because recorded commands may
    // still draw into them or read from them.
    replayed.ExecuteCommandBuffer(*Glintwork::g_SharedPassContext);
    replayed.ReleaseTempRTs();
}
// A copy with the blit-copy material; a null source grabs the current camera's rectangle.
void Graphics_CUSTOM_Blit(ReadOnlyScriptingObjectOfType<Texture> source,
                          ReadOnlyScriptingObjectOfType<RenderTexture> dest)
{
    ImageFilters::Blit(source.GetPtr(), dest.GetPtr());
}
void Graphics_CUSTOM_Internal_BlitMaterial(ReadOnlyScriptingObjectOfType<Texture> source,
                                           ReadOnlyScriptingObjectOfType<RenderTexture> dest,
                                           ReadOnlyScriptingObjectOfType<Orvex::Material> material, int pass,
                                           bool setRT)
{
    Orvex::Material* drawn = material.GetPtr();
    if (drawn == nullptr)
    {
        // Without a material this form has nothing to draw with, so it logs the error and leaves
        // source and destination untouched.
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    // The pass index and setRT are handed on unchanged; only the material is tested here.
    ImageFilters::Blit(source.GetPtr(), dest.GetPtr(), drawn, pass, setRT);
}
// The material is tested first; the taps come from the script's array, at most its length and the
// eight texture coordinate sets.
void Graphics_CUSTOM_Internal_BlitMultiTap(ReadOnlyScriptingObjectOfType<Texture> source,
                                           ReadOnlyScriptingObjectOfType<RenderTexture> dest,
                                           ReadOnlyScriptingObjectOfType<Orvex::Material> material, MonoArray* offsets)
{
    Orvex::Material* drawn = material.GetPtr();
    if (drawn == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    // This is reached only with a valid material, so a call that lacks both logs just the material
    // error.
    if (offsets == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: offsets is null");
        return;
    }
    // An array of 12 offsets gives 8 taps and one of 5 gives 5. Offsets beyond the eighth are
    // ignored without a message.
    const int count = std::min((int)ScriptingArrayLength(offsets), 8);
    // An empty array, unlike a null one, is not reported: nothing is drawn and nothing is logged.
    if (count < 1)
        return;
    // The managed elements are read in place as Vector2f, so the array must hold two floats per
    // offset. The clamped count keeps the read within the array.
    ImageFilters::BlitMultiTap(source.GetPtr(), dest.GetPtr(), drawn, count, ScriptingArrayElements<Vector2f>(offsets));
}

// Entry i here belongs to entry i of s_Graphics_IcallFuncs, so a new call must be added at the
// same position in both tables. The closing null has no partner there.
const char* const s_Graphics_IcallNames[] = {
    "OrvexEngine.RenderBufferHelper::GetLoadAction",
    "OrvexEngine.RenderBufferHelper::SetLoadAction",
    "OrvexEngine.RenderBufferHelper::GetStoreAction",
    "OrvexEngine.RenderBufferHelper::SetStoreAction",
    "OrvexEngine.Graphics::Internal_DrawMeshTR",
    "OrvexEngine.Graphics::Internal_DrawMeshMatrix",
    "OrvexEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1",
    "OrvexEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
    "OrvexEngine.Graphics::DrawProcedural",
    "OrvexEngine.Graphics::DrawProceduralIndirect",
    "OrvexEngine.Graphics::DrawTexture",
    "OrvexEngine.Graphics::ExecuteCommandBuffer",
    "OrvexEngine.Graphics::Blit",
    "OrvexEngine.Graphics::Internal_BlitMaterial",
    "OrvexEngine.Graphics::Internal_BlitMultiTap",
    "OrvexEngine.Graphics::Internal_SetNullRT",
    "OrvexEngine.Graphics::Internal_SetRTFullSetup",
    "OrvexEngine.Graphics::Internal_SetRTSimple",
    "OrvexEngine.Graphics::Internal_SetMRTFullSetup",
    "OrvexEngine.Graphics::Internal_SetMRTSimple",
    "OrvexEngine.Graphics::GetActiveColorBuffer",
    "OrvexEngine.Graphics::GetActiveDepthBuffer",
    "OrvexEngine.Graphics::ClearRandomWriteTargets",
    "OrvexEngine.Graphics::Internal_SetRandomWriteTargetRT",
    "OrvexEngine.Graphics::Internal_SetRandomWriteTargetBuffer",
    "OrvexEngine.Graphics::SetupVertexLights",
    nullptr,
};
// The casts to const void* drop the signatures, so the compiler cannot tell when a function sits
// under the wrong name or its parameters differ from the managed declaration. Both have to be kept
// right by hand.
const void* const s_Graphics_IcallFuncs[] = {
    (const void*)&RenderBufferHelper_CUSTOM_GetLoadAction,
    (const void*)&RenderBufferHelper_CUSTOM_SetLoadAction,
    (const void*)&RenderBufferHelper_CUSTOM_GetStoreAction,
    (const void*)&RenderBufferHelper_CUSTOM_SetStoreAction,
    (const void*)&Graphics_CUSTOM_Internal_DrawMeshTR,
    (const void*)&Graphics_CUSTOM_Internal_DrawMeshMatrix,
    (const void*)&Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1,
    (const void*)&Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2,
    (const void*)&Graphics_CUSTOM_DrawProcedural,
    (const void*)&Graphics_CUSTOM_DrawProceduralIndirect,
    (const void*)&Graphics_CUSTOM_DrawTexture,
    (const void*)&Graphics_CUSTOM_ExecuteCommandBuffer,
    (const void*)&Graphics_CUSTOM_Blit,
    (const void*)&Graphics_CUSTOM_Internal_BlitMaterial,
    (const void*)&Graphics_CUSTOM_Internal_BlitMultiTap,
    (const void*)&Graphics_CUSTOM_Internal_SetNullRT,
    (const void*)&Graphics_CUSTOM_Internal_SetRTFullSetup,
    (const void*)&Graphics_CUSTOM_Internal_SetRTSimple,
    (const void*)&Graphics_CUSTOM_Internal_SetMRTFullSetup,
    (const void*)&Graphics_CUSTOM_Internal_SetMRTSimple,
    (const void*)&Graphics_CUSTOM_GetActiveColorBuffer,
    (const void*)&Graphics_CUSTOM_GetActiveDepthBuffer,
    (const void*)&Graphics_CUSTOM_ClearRandomWriteTargets,
    (const void*)&Graphics_CUSTOM_Internal_SetRandomWriteTargetRT,
    (const void*)&Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer,
    (const void*)&Graphics_CUSTOM_SetupVertexLights,
};
// There are 27 names counting the null, against 26 functions. The assertion catches an entry
// missing from one table, but not two entries in a different order.
static_assert(sizeof(s_Graphics_IcallNames) / sizeof(s_Graphics_IcallNames[0]) ==
                  sizeof(s_Graphics_IcallFuncs) / sizeof(s_Graphics_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

namespace
{
// Gives the check the void form used for registration; the result is dropped here, while direct
// callers of CheckGraphicsRecordLayouts still get it.
void CheckGraphicsRecordLayoutsOnLoad()
{
    CheckGraphicsRecordLayouts();
}
} // namespace

bool CheckGraphicsRecordLayouts()
{
    typedef MonoInternal_DrawMeshTRArguments TR;
    typedef MonoInternal_DrawMeshMatrixArguments M;
    typedef MonoInternalDrawTextureArguments T;
    // Each pair joins a managed field name to the offset the native struct gives it, here 8 for
    // rotation and 24 for position. A field renamed or moved on either side has to be changed on
    // the other as well.
    bool same = CheckManagedRecordLayout(kEngineNameSpace, "Internal_DrawMeshTRArguments",
                                         {{"layer", (int)offsetof(TR, layer)},
                                          {"submeshIndex", (int)offsetof(TR, submeshIndex)},
                                          {"rotation", (int)offsetof(TR, rotation)},
                                          {"position", (int)offsetof(TR, position)},
                                          {"castShadows", (int)offsetof(TR, castShadows)},
                                          {"receiveShadows", (int)offsetof(TR, receiveShadows)}});
    // The &= does not short-circuit as && would, so each later record is still checked after an
    // earlier one has failed.
    same &= CheckManagedRecordLayout(kEngineNameSpace, "Internal_DrawMeshMatrixArguments",
                                     {{"layer", (int)offsetof(M, layer)},
                                      {"submeshIndex", (int)offsetof(M, submeshIndex)},
                                      {"matrix", (int)offsetof(M, matrix)},
                                      {"castShadows", (int)offsetof(M, castShadows)},
                                      {"receiveShadows", (int)offsetof(M, receiveShadows)}});
    // The managed names are listed, hence mat for the native material at 64. The padding after
    // color has no field of its own and shows only in that offset.
    same &= CheckManagedRecordLayout(kEngineNameSpace, "InternalDrawTextureArguments",
                                     {{"screenRect", (int)offsetof(T, screenRect)},
                                      {"texture", (int)offsetof(T, texture)},
                                      {"sourceRect", (int)offsetof(T, sourceRect)},
                                      {"leftBorder", (int)offsetof(T, leftBorder)},
                                      {"rightBorder", (int)offsetof(T, rightBorder)},
                                      {"topBorder", (int)offsetof(T, topBorder)},
                                      {"bottomBorder", (int)offsetof(T, bottomBorder)},
                                      {"color", (int)offsetof(T, color)},
                                      {"mat", (int)offsetof(T, material)}});
    // LiveSurface and the GetActive calls use these two fields directly in the script's memory, so
    // a shifted offset would make them read or write the wrong bytes.
    same &= CheckManagedRecordLayout(
        kEngineNameSpace, "RenderBuffer",
        {{"m_RenderTextureInstanceID", (int)offsetof(ScriptingRenderBuffer, m_RenderTextureInstanceID)},
         {"m_BufferPtr", (int)offsetof(ScriptingRenderBuffer, m_BufferPtr)}});
    // The renderer's probe list: the probe's wrapper, then its weight (RendererBindings.cpp).
    same &=
        CheckManagedRecordLayout(kEngineNameSpace, "ReflectionProbeBlendInfo", {{"probe", 0}, {"weight", 8}});
    // The mesh records have a check of their own, and its answer is folded into the same result.
    same &= CheckMeshRecordLayouts();
    // True only when every record above matched; a single mismatch makes it false.
    return same;
}

void RegisterGraphicsCalls()
{
    // The layout check is only handed over here, to be run later through the callback, and does
    // not hold up the registration below.
    RegisterRecordLayoutCheck(&CheckGraphicsRecordLayoutsOnLoad);
    // The count comes from the function table, so it is 26 and leaves out the null that ends the
    // names.
    RegisterInternalCalls(s_Graphics_IcallNames, s_Graphics_IcallFuncs,
                          sizeof(s_Graphics_IcallFuncs) / sizeof(s_Graphics_IcallFuncs[0]));
}
