// The CommandBuffer calls: the managed buffer owns one reference to the native buffer through its
// first field, and each call appends one command to it.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// GetReference on this handle raises NullReferenceException when the managed reference is null or
// its stored pointer is 0, so a call made after ReleaseBuffer raises instead of recording.
typedef ScriptingObjectWithIntPtrField<RenderingCommandBuffer> ScriptingCommandBuffer;
// Typed as the base Object because the calls below need just an instance ID; whether a wrapper
// really holds a mesh, a material or a texture is not tested here.
typedef ReadOnlyScriptingObjectOfType<Object> ScriptingEngineObject;
// The managed identifier is copied unchanged.
typedef RenderTextureParam MonoRenderTargetIdentifier;

// Fills the colour slots past the caller's count in SetRenderTarget_Multiple. Its third value is
// an instance ID of 0, the same ID that InstanceIDOf gives for a missing object.
const RenderTextureParam kUnusedTarget = {15, -1, 0};

// A null or destroyed object passes as none.
int InstanceIDOf(ScriptingEngineObject object)
{
    Object* native = object.GetPtr();
    return native != nullptr ? native->GetInstanceID() : 0;
}

// The reference that comes with the new object is the one ReleaseBuffer later drops. The slot must
// be empty on entry, since its old value is overwritten without a release.
void CommandBuffer_CUSTOM_InitBuffer(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot != nullptr)
        *slot = new RenderingCommandBuffer();
}

// The field is cleared before the reference goes, so a second call (or the finalizer after Dispose)
// finds nothing to release.
void CommandBuffer_CUSTOM_ReleaseBuffer(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr)
        return;
    // Reading and clearing are one atomic step. If Dispose and the finalizer thread arrive
    // together, one of them gets the pointer and the other gets null, so the reference is dropped
    // once.
    RenderingCommandBuffer* buffer =
        static_cast<RenderingCommandBuffer*>(__atomic_exchange_n(slot, nullptr, __ATOMIC_ACQ_REL));
    if (buffer != nullptr)
        buffer->Release();
}

// The length is passed along with the characters, so the managed string does not depend on a
// terminating zero.
MonoString* CommandBuffer_Get_Custom_PropName(ScriptingCommandBuffer self)
{
    const std::string& name = self.GetReference().GetName();
    return MonoStringNewLength(name.data(), (int)name.size());
}

void CommandBuffer_Set_Custom_PropName(ScriptingCommandBuffer self, MonoString* name)
{
    // The buffer is resolved before the name is converted: raising skips destructors, so it has to
    // happen while no temporary string is alive.
    RenderingCommandBuffer& buffer = self.GetReference();
    buffer.SetName(ICallString(name).AsUTF8());
}

int CommandBuffer_Get_Custom_PropSizeInBytes(ScriptingCommandBuffer self)
{
    return (int)self.GetReference().GetBufferSize();
}

// Empties the command list but leaves the native object and the managed slot as they are, so the
// same buffer can be recorded into again.
void CommandBuffer_CUSTOM_Clear(ScriptingCommandBuffer self)
{
    self.GetReference().ClearCommands();
}

// Mesh and material are recorded as instance IDs, not pointers. A missing one becomes 0 and the
// command is still added; no error is raised here. The property block differs: it is handed over
// as a native pointer.
void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawMesh(ScriptingCommandBuffer self, ScriptingEngineObject mesh,
                                                 const Matrix4x4f* matrix, ScriptingEngineObject material,
                                                 int submeshIndex, int shaderPass, MonoObject* properties)
{
    // Resolving the buffer first means a released one raises before the matrix or any other
    // argument is read.
    RenderingCommandBuffer& buffer = self.GetReference();
    buffer.AddDrawMesh(*matrix, InstanceIDOf(mesh), InstanceIDOf(material), submeshIndex, shaderPass,
                       GetNativeWrapperPointer<MaterialPropertyBlock>(properties));
}

void CommandBuffer_CUSTOM_DrawRenderer(ScriptingCommandBuffer self, ScriptingEngineObject renderer,
                                       ScriptingEngineObject material, int submeshIndex, int shaderPass)
{
    self.GetReference().AddDrawRenderer(InstanceIDOf(renderer), InstanceIDOf(material), submeshIndex, shaderPass);
}

// Uses the overload that takes one identifier and no separate depth target.
void CommandBuffer_CUSTOM_SetRenderTarget_Single(ScriptingCommandBuffer self, const MonoRenderTargetIdentifier* target)
{
    self.GetReference().AddSetRenderTarget(*target);
}

void CommandBuffer_CUSTOM_SetRenderTarget_ColDepth(ScriptingCommandBuffer self,
                                                   const MonoRenderTargetIdentifier* color,
                                                   const MonoRenderTargetIdentifier* depth)
{
    RenderingCommandBuffer& buffer = self.GetReference();
    // The single colour identifier is passed as an array of one element, hence the count of 1
    // beside a pointer, while depth goes by reference.
    buffer.AddSetRenderTarget(1, color, *depth);
}

// The count is checked before the buffer is looked at: a refused call records nothing and raises
// nothing, even on a released buffer.
void CommandBuffer_CUSTOM_SetRenderTarget_Multiple(ScriptingCommandBuffer self, MonoArray* colors,
                                                   const MonoRenderTargetIdentifier* depth)
{
    // The accepted range is 1 to kMaxColorTargets. The upper bound also keeps the memcpy below
    // inside the fixed slots array, so it must stay ahead of the copy; an empty array is refused
    // by the lower bound.
    const int count = (int)scripting_array_length_safe(colors);
    if (count < 1 || count > RenderingCommandBuffer::kMaxColorTargets)
    {
        DebugStringToFile("Invalid color buffer count for SetRenderTarget", 0, "", 0, kLogModeError);
        return;
    }
    RenderingCommandBuffer& buffer = self.GetReference();
    // Every slot gets a defined value before the copy. With two colours, slots 0 and 1 are then
    // overwritten and the rest stay kUnusedTarget, so AddSetRenderTarget is never handed
    // uninitialised entries.
    RenderTextureParam slots[RenderingCommandBuffer::kMaxColorTargets];
    for (RenderTextureParam& slot : slots)
        slot = kUnusedTarget;
    // A raw copy works because the managed identifier and RenderTextureParam are one type here, so
    // array elements and slots have the same stride. Changing the managed struct's layout would
    // break this without a compile error.
    memcpy(slots, scripting_array_element_ptr(colors, 0, sizeof(MonoRenderTargetIdentifier)),
           sizeof(MonoRenderTargetIdentifier) * (size_t)count);
    const RenderTextureParam depthTarget = *depth;
    buffer.AddSetRenderTarget(count, slots, depthTarget);
}

void CommandBuffer_CUSTOM_Blit_Texture(ScriptingCommandBuffer self, ScriptingEngineObject source,
                                       const MonoRenderTargetIdentifier* dest, ScriptingEngineObject material,
                                       int pass)
{
    RenderingCommandBuffer& buffer = self.GetReference();
    // Wraps a plain texture as an identifier so that both Blit calls record through the same
    // AddBlitRenderTarget. The texture's instance ID goes in the third value; a missing texture
    // gives {15, -1, 0}, equal to kUnusedTarget.
    const RenderTextureParam from = {15, -1, InstanceIDOf(source)};
    buffer.AddBlitRenderTarget(from, *dest, InstanceIDOf(material), pass);
}

// The source is already an identifier and is forwarded as it came. A null or destroyed material is
// recorded as ID 0.
void CommandBuffer_CUSTOM_Blit_Identifier(ScriptingCommandBuffer self, const MonoRenderTargetIdentifier* source,
                                          const MonoRenderTargetIdentifier* dest, ScriptingEngineObject material,
                                          int pass)
{
    self.GetReference().AddBlitRenderTarget(*source, *dest, InstanceIDOf(material), pass);
}

// Depth bits: none, 16-bit, or depth with stencil above 16.
int DepthFormatForBits(int bits)
{
    // For example 0 or a negative count gives 0, 1 to 16 give 1, and 24 gives 2.
    return bits <= 0 ? 0 : (bits <= 16 ? 1 : 2);
}

void CommandBuffer_CUSTOM_GetTemporaryRT(ScriptingCommandBuffer self, int nameID, int width, int height,
                                         int depthBuffer, int filter, int format, int readWrite, int antiAliasing)
{
    // The native order differs from the managed one: format moves ahead of the depth format and
    // the filter. These arguments are passed as plain ints, so the compiler may not notice a
    // swapped pair.
    self.GetReference().AddGetTempRT(nameID, width, height, format, DepthFormatForBits(depthBuffer), filter,
                                     readWrite, antiAliasing);
}

// The nameID has to be the one given to GetTemporaryRT. Nothing here checks that such a target was
// requested earlier in the buffer.
void CommandBuffer_CUSTOM_ReleaseTemporaryRT(ScriptingCommandBuffer self, int nameID)
{
    self.GetReference().AddReleaseTempRT(nameID);
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_ClearRenderTarget(ScriptingCommandBuffer self, bool clearDepth,
                                                          bool clearColor, const ColorRGBAf* color, float depth)
{
    RenderingCommandBuffer& buffer = self.GetReference();
    // Colour sets bit 1, and depth sets bits 2 and 4 together. Clearing both gives 7, depth alone
    // 6, colour alone 1. With neither, the flags are 0 and the command is still recorded.
    const UInt32 flags = (clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u);
    buffer.AddClearRenderTarget(flags, *color, depth, 0);
}

void CommandBuffer_CUSTOM_SetGlobalFloat(ScriptingCommandBuffer self, int nameID, float value)
{
    self.GetReference().AddSetGlobalFloat(nameID, value);
}

// The vector arrives by pointer, as the struct arguments of the INTERNAL_CALL entries do, and is
// dereferenced without a null check, so the managed side must pass a valid address.
void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalVector(ScriptingCommandBuffer self, int nameID,
                                                        const Vector4f* value)
{
    self.GetReference().AddSetGlobalVector(nameID, *value);
}

// The colour's components go unchanged: no colour-space conversion.
void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalColor(ScriptingCommandBuffer self, int nameID,
                                                       const ColorRGBAf* color)
{
    RenderingCommandBuffer& buffer = self.GetReference();
    // Records the same kind of command as SetGlobalVector, with red, green, blue and alpha in that
    // order, so the buffer keeps no trace that the value was a colour.
    buffer.AddSetGlobalVector(nameID, Vector4f(color->r, color->g, color->b, color->a));
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(ScriptingCommandBuffer self, int nameID,
                                                        const Matrix4x4f* value)
{
    self.GetReference().AddSetGlobalMatrix(nameID, *value);
}

// The texture comes as an identifier, like a render target, not as an engine-object wrapper, so no
// instance ID is looked up here.
void CommandBuffer_CUSTOM_SetGlobalTexture_Impl(ScriptingCommandBuffer self, int nameID,
                                                const MonoRenderTargetIdentifier* texture)
{
    self.GetReference().AddSetGlobalTexture(nameID, *texture);
}

// Paired by index with the function table below: entry i here is served by entry i there. A new
// call needs a line at the same position in both.
const char* const s_RenderingCommandBufferBindings_IcallNames[] = {
    "OrvexEngine.Rendering.CommandBuffer::InitBuffer",
    "OrvexEngine.Rendering.CommandBuffer::ReleaseBuffer",
    "OrvexEngine.Rendering.CommandBuffer::get_name",
    "OrvexEngine.Rendering.CommandBuffer::set_name",
    "OrvexEngine.Rendering.CommandBuffer::get_sizeInBytes",
    "OrvexEngine.Rendering.CommandBuffer::Clear",
    "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawMesh",
    "OrvexEngine.Rendering.CommandBuffer::DrawRenderer",
    "OrvexEngine.Rendering.CommandBuffer::SetRenderTarget_Single",
    "OrvexEngine.Rendering.CommandBuffer::SetRenderTarget_ColDepth",
    "OrvexEngine.Rendering.CommandBuffer::SetRenderTarget_Multiple",
    "OrvexEngine.Rendering.CommandBuffer::Blit_Texture",
    "OrvexEngine.Rendering.CommandBuffer::Blit_Identifier",
    "OrvexEngine.Rendering.CommandBuffer::GetTemporaryRT",
    "OrvexEngine.Rendering.CommandBuffer::ReleaseTemporaryRT",
    "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_ClearRenderTarget",
    "OrvexEngine.Rendering.CommandBuffer::SetGlobalFloat",
    "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalVector",
    "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalColor",
    "OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalMatrix",
    "OrvexEngine.Rendering.CommandBuffer::SetGlobalTexture_Impl",
};

// The casts to const void* drop the signatures, so nothing at compile time compares a function's
// parameters with its managed declaration; their order and types have to be kept in step by hand.
const void* const s_RenderingCommandBufferBindings_IcallFuncs[] = {
    (const void*)&CommandBuffer_CUSTOM_InitBuffer,
    (const void*)&CommandBuffer_CUSTOM_ReleaseBuffer,
    (const void*)&CommandBuffer_Get_Custom_PropName,
    (const void*)&CommandBuffer_Set_Custom_PropName,
    (const void*)&CommandBuffer_Get_Custom_PropSizeInBytes,
    (const void*)&CommandBuffer_CUSTOM_Clear,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_DrawMesh,
    (const void*)&CommandBuffer_CUSTOM_DrawRenderer,
    (const void*)&CommandBuffer_CUSTOM_SetRenderTarget_Single,
    (const void*)&CommandBuffer_CUSTOM_SetRenderTarget_ColDepth,
    (const void*)&CommandBuffer_CUSTOM_SetRenderTarget_Multiple,
    (const void*)&CommandBuffer_CUSTOM_Blit_Texture,
    (const void*)&CommandBuffer_CUSTOM_Blit_Identifier,
    (const void*)&CommandBuffer_CUSTOM_GetTemporaryRT,
    (const void*)&CommandBuffer_CUSTOM_ReleaseTemporaryRT,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_ClearRenderTarget,
    (const void*)&CommandBuffer_CUSTOM_SetGlobalFloat,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalVector,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalColor,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalMatrix,
    (const void*)&CommandBuffer_CUSTOM_SetGlobalTexture_Impl,
};
// Catches an entry added to just one table. It compares counts alone, so two swapped lines still
// compile and bind names to the wrong functions.
static_assert(sizeof(s_RenderingCommandBufferBindings_IcallNames) /
                      sizeof(s_RenderingCommandBufferBindings_IcallNames[0]) ==
                  sizeof(s_RenderingCommandBufferBindings_IcallFuncs) /
                      sizeof(s_RenderingCommandBufferBindings_IcallFuncs[0]),
              "one function per name");
} // namespace

void ExportRenderingCommandBufferBindings()
{
    // The count comes from the function table; the assert above makes it valid for the name table
    // too.
    RegisterInternalCalls(s_RenderingCommandBufferBindings_IcallNames, s_RenderingCommandBufferBindings_IcallFuncs,
                          sizeof(s_RenderingCommandBufferBindings_IcallFuncs) /
                              sizeof(s_RenderingCommandBufferBindings_IcallFuncs[0]));
}
