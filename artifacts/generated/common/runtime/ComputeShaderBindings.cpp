// The compute shader's calls (kernels, parameters, dispatch) and the compute buffer's, whose managed
// object holds the native buffer in its handle field.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/PropertyNameConversion.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
// ShaderArgument is the read-only form, while BufferArgument reaches its native object through a
// pointer field. That field is what InitBuffer fills and DestroyBuffer clears, so the buffer calls
// depend on the order create, use, release.
typedef ReadOnlyScriptingObjectOfType<ComputeShader> ShaderArgument;
typedef ScriptingObjectWithIntPtrField<ComputeBuffer> BufferArgument;

// Turns the managed name into the property index that the shader calls take as their key. The
// parameter is a non-const reference, so callers must pass a named ICallString and not a
// temporary.
Glintwork::FastPropertyName ComputeProperty(ICallString& name)
{
    Glintwork::FastPropertyName property;
    property.index = ScriptingStringToProperty(name);
    return property;
}

// The bytes a copy may move through the array: the requested count, never past the array's own
// elements.
unsigned long ArrayByteCount(MonoArray* array, int elementSize)
{
    // The sign test must come before the casts below: a negative elementSize converted to size_t
    // would become a huge count. A null array also ends here, before its length or class is read,
    // and yields 0 bytes.
    if (array == nullptr || elementSize <= 0)
        return 0;
    const size_t length = ScriptingArrayLength(array);
    // The array's real element size comes from its class, independent of the elementSize the
    // caller claims. For 10 four-byte elements, held is 40: a claimed size of 16 requests 160 and
    // is cut to 40, while a claimed size of 2 requests 20 and stays 20.
    const size_t held =
        (size_t)scripting_array_element_size(scripting_object_get_class((MonoObject*)array)) * length;
    const size_t requested = (size_t)elementSize * length;
    return (unsigned long)(requested < held ? requested : held);
}

int ComputeShader_CUSTOM_FindKernel(ShaderArgument self, ICallString name)
{
    return self->FindKernel(ComputeProperty(name));
}
void ComputeShader_CUSTOM_SetFloat(ShaderArgument self, ICallString name, float value)
{
    // The size is in bytes, one 4-byte float. The pointer refers to this call's own parameter, so
    // it is valid only until the function returns.
    self->SetValueParam(ComputeProperty(name), 4, &value);
}
void ComputeShader_CUSTOM_SetInt(ShaderArgument self, ICallString name, int value)
{
    self->SetValueParam(ComputeProperty(name), 4, &value);
}
void ComputeShader_CUSTOM_INTERNAL_CALL_SetVector(ShaderArgument self, ICallString name, const Vector4f& value)
{
    // 16 bytes cover the four float components, read straight from the caller's vector.
    self->SetValueParam(ComputeProperty(name), 16, value.GetPtr());
}
void ComputeShader_CUSTOM_Internal_SetFloats(ShaderArgument self, ICallString name, MonoArray* values)
{
    ComputeShader& shader = self.GetReference();
    // The length is converted from elements to bytes, so an array of 3 floats passes 12. The data
    // pointer goes into the managed array itself; no copy is made here.
    shader.SetValueParam(ComputeProperty(name), (int)(4 * ScriptingArrayLength(values)),
                         ScriptingArrayElements<float>(values));
}
void ComputeShader_CUSTOM_Internal_SetInts(ShaderArgument self, ICallString name, MonoArray* values)
{
    ComputeShader& shader = self.GetReference();
    shader.SetValueParam(ComputeProperty(name), (int)(4 * ScriptingArrayLength(values)),
                         ScriptingArrayElements<int>(values));
}
void ComputeShader_CUSTOM_SetTexture(ShaderArgument self, int kernelIndex, ICallString name,
                                     ReadOnlyScriptingObjectOfType<Texture> texture)
{
    // Both objects are resolved before the shader is touched, so a failure on the texture leaves
    // the parameter unset. The shader receives the texture's ID, not the Texture object.
    ComputeShader& shader = self.GetReference();
    Texture& target = texture.GetReference();
    shader.SetTextureParam((unsigned)kernelIndex, ComputeProperty(name), target.GetTextureID());
}
// The shader is resolved before the buffer.
void ComputeShader_CUSTOM_SetBuffer(ShaderArgument self, int kernelIndex, ICallString name, BufferArgument buffer)
{
    ComputeShader& shader = self.GetReference();
    ComputeBuffer& native = buffer.GetReference();
    // The shader is given the buffer's handle, not the ComputeBuffer pointer.
    shader.SetBufferParam((unsigned)kernelIndex, ComputeProperty(name), native.GetBufferHandle());
}
void ComputeShader_CUSTOM_Dispatch(ShaderArgument self, int kernelIndex, int threadsX, int threadsY, int threadsZ)
{
    // The kernel index is converted to unsigned, so -1 arrives as 4294967295, while the three
    // thread counts stay signed.
    self->DispatchComputeShader((unsigned)kernelIndex, threadsX, threadsY, threadsZ);
}

// Creates the native buffer and stores its pointer in the managed object's handle field, which is
// how the other buffer calls find it. It works on the field's address because there is no native
// object to resolve yet.
void ComputeBuffer_CUSTOM_InitBuffer(BufferArgument self, int count, int stride, unsigned type)
{
    void** slot = NativeWrapperPointerSlot(self.GetScriptingObject());
    // The write below relies on the raise not returning, since slot is null on this path.
    if (slot == nullptr)
        Scripting::RaiseNullException("GetRef");
    *slot = ORVEX_NEW(ComputeBuffer, kMemGfxDevice)((unsigned long)(unsigned)count,
                                                   (unsigned long)(unsigned)stride, type);
}
// The handle goes to 0 before the buffer is freed: a second release finds nothing, and any later
// call raises "GetRef" instead of reaching freed memory.
void ComputeBuffer_CUSTOM_DestroyBuffer(BufferArgument self)
{
    // GetPtr is used here because an empty handle is a normal case for release and must return
    // quietly.
    ComputeBuffer* buffer = self.GetPtr();
    if (buffer == nullptr)
        return;
    *NativeWrapperPointerSlot(self.GetScriptingObject()) = nullptr;
    // The memory label must match the one InitBuffer allocates with. The local pointer is needed
    // because the field has already been cleared.
    ORVEX_DELETE(buffer, kMemGfxDevice);
}
int ComputeBuffer_Get_Custom_PropCount(BufferArgument self)
{
    return (int)self->GetElementCount();
}
int ComputeBuffer_Get_Custom_PropStride(BufferArgument self)
{
    return (int)self->GetElementStride();
}
void ComputeBuffer_CUSTOM_InternalSetData(BufferArgument self, MonoArray* data, int elementSize)
{
    // The buffer is resolved before the array is looked at. The elements are viewed as raw bytes
    // whatever their managed type, with ArrayByteCount limiting how many are read.
    ComputeBuffer& buffer = self.GetReference();
    buffer.SetData(ScriptingArrayElements<UInt8>(data), ArrayByteCount(data, elementSize));
}
void ComputeBuffer_CUSTOM_InternalGetData(BufferArgument self, MonoArray* data, int elementSize)
{
    // Here the managed array is the destination, so the limit from ArrayByteCount keeps the copy
    // from writing past the array's end.
    ComputeBuffer& buffer = self.GetReference();
    buffer.GetData(ScriptingArrayElements<UInt8>(data), ArrayByteCount(data, elementSize));
}
void ComputeBuffer_CUSTOM_CopyCount(BufferArgument source, BufferArgument destination, int destinationOffset)
{
    // Pointers are passed instead of references, so an empty source or destination is not stopped
    // here but reaches ComputeBuffer::CopyCount as null.
    ComputeBuffer::CopyCount(source.GetPtr(), destination.GetPtr(), (unsigned)destinationOffset);
}

// Each name is paired with a function purely by its position: get_count is at index 11 in both
// tables. Add, remove or move an entry in both together, and keep the null last.
const char* const s_ComputeShader_IcallNames[] = {
    "OrvexEngine.ComputeShader::FindKernel",
    "OrvexEngine.ComputeShader::SetFloat",
    "OrvexEngine.ComputeShader::SetInt",
    "OrvexEngine.ComputeShader::INTERNAL_CALL_SetVector",
    "OrvexEngine.ComputeShader::Internal_SetFloats",
    "OrvexEngine.ComputeShader::Internal_SetInts",
    "OrvexEngine.ComputeShader::SetTexture",
    "OrvexEngine.ComputeShader::SetBuffer",
    "OrvexEngine.ComputeShader::Dispatch",
    "OrvexEngine.ComputeBuffer::InitBuffer",
    "OrvexEngine.ComputeBuffer::DestroyBuffer",
    "OrvexEngine.ComputeBuffer::get_count",
    "OrvexEngine.ComputeBuffer::get_stride",
    "OrvexEngine.ComputeBuffer::InternalSetData",
    "OrvexEngine.ComputeBuffer::InternalGetData",
    "OrvexEngine.ComputeBuffer::CopyCount",
    nullptr,
};
// The cast to a plain pointer drops the signature, so the compiler cannot notice a function whose
// parameters differ from the managed declaration.
const void* const s_ComputeShader_IcallFuncs[] = {
    (const void*)&ComputeShader_CUSTOM_FindKernel,
    (const void*)&ComputeShader_CUSTOM_SetFloat,
    (const void*)&ComputeShader_CUSTOM_SetInt,
    (const void*)&ComputeShader_CUSTOM_INTERNAL_CALL_SetVector,
    (const void*)&ComputeShader_CUSTOM_Internal_SetFloats,
    (const void*)&ComputeShader_CUSTOM_Internal_SetInts,
    (const void*)&ComputeShader_CUSTOM_SetTexture,
    (const void*)&ComputeShader_CUSTOM_SetBuffer,
    (const void*)&ComputeShader_CUSTOM_Dispatch,
    (const void*)&ComputeBuffer_CUSTOM_InitBuffer,
    (const void*)&ComputeBuffer_CUSTOM_DestroyBuffer,
    (const void*)&ComputeBuffer_Get_Custom_PropCount,
    (const void*)&ComputeBuffer_Get_Custom_PropStride,
    (const void*)&ComputeBuffer_CUSTOM_InternalSetData,
    (const void*)&ComputeBuffer_CUSTOM_InternalGetData,
    (const void*)&ComputeBuffer_CUSTOM_CopyCount,
};
// These checks catch a missing or extra entry, but not two entries in the wrong order. Adding a
// call means raising the 16 here as well.
static_assert(sizeof(s_ComputeShader_IcallFuncs) / sizeof(s_ComputeShader_IcallFuncs[0]) == 16,
              "16 compute calls");
static_assert(sizeof(s_ComputeShader_IcallNames) / sizeof(s_ComputeShader_IcallNames[0]) ==
                  sizeof(s_ComputeShader_IcallFuncs) / sizeof(s_ComputeShader_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

void ExportOrvexEngineComputeShader()
{
    // The count comes from the function table, so it is 16 and leaves out the closing null name.
    RegisterInternalCalls(s_ComputeShader_IcallNames, s_ComputeShader_IcallFuncs,
                          sizeof(s_ComputeShader_IcallFuncs) / sizeof(s_ComputeShader_IcallFuncs[0]));
}
