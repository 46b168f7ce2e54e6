/*
 * Runs compute kernels from serialized variants, one of which is chosen by renderer. Loading
 * builds a run-time record per kernel with its program, bind points and resource IDs, plus one
 * memory block that holds the constant buffers back to back. The setters look names up in the
 * variant and store values in the records or the block, and a dispatch hands these to the device
 * before it starts the program. Teardown has two halves that must run in order: device objects on
 * the main thread, then memory, which may be freed on another thread.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <limits>

using Glintwork::FastPropertyName;

namespace
{
// The entries of a kernel list that have slots in the run-time record: the data may have been
// read again since the record was made.
unsigned SlotCount(size_t entries)
{
    return entries < ComputeShaderKernelRuntime::kMaxSlots ? (unsigned)entries
                                                           : (unsigned)ComputeShaderKernelRuntime::kMaxSlots;
}
} // namespace

// The shader ---------------------------------------------------------------------------------------

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_KernelRuntime(kMemShader)
    , m_KernelCount(0)
    , m_CBData(kMemShader)
    , m_CBDataSize(0)
    , m_CBDirtyMask(0)
    , m_CBCount(0)
{
    memset(m_CBOffsets, 0, sizeof(m_CBOffsets));
    memset(m_CBSizes, 0, sizeof(m_CBSizes));
}

ComputeShader::~ComputeShader()
{
    // Frees memory but no device objects, so MainThreadCleanup has to run before the destructor.
    ThreadedCleanup();
}

template <class TransferFunction> void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Variants, "variants");
}

template <> void ComputeShader::Transfer(RemapPPtrTransfer& transfer)
{
    // Leaves out the variants, so an object reference added to their data would not be remapped
    // until this is changed. The specialization must be declared before a use that would
    // instantiate the general template.
    Super::Transfer(transfer);
}

// A template member cannot be virtual, so each transfer type gets its own virtual overload that
// forwards to Transfer. A new type needs a line below.
#define ORVEX_COMPUTESHADER_REDIRECT(TransferType)                                                           \
    void ComputeShader::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_COMPUTESHADER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_COMPUTESHADER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_COMPUTESHADER_REDIRECT(RemapPPtrTransfer)
ORVEX_COMPUTESHADER_REDIRECT(ProxyTransfer)
ORVEX_COMPUTESHADER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_COMPUTESHADER_REDIRECT(SafeBinaryRead)
#undef ORVEX_COMPUTESHADER_REDIRECT

void ComputeShader::AwakeFromLoad(AwakeFromLoadMode)
{
    // Loading can happen again on a live object. CreateRuntimeData overwrites the program and
    // buffer handles, so the old ones must be destroyed first.
    DestroyRuntimeData();
    CreateRuntimeData();
}

void ComputeShader::MainThreadCleanup()
{
    DestroyRuntimeDataMainThread();
}

void ComputeShader::ThreadedCleanup()
{
    DestroyRuntimeDataWorkerThread();
}

// Matches on the renderer alone; level is merely stored in a variant added here. A miss appends an
// empty variant, which yields no kernels instead of an error. Appending may move the vector's
// storage, so references from earlier calls must not be kept across this one.
ComputeShaderVariant& ComputeShader::GetCompatibleVariant(int renderer, int level)
{
    if (renderer == kCurrentRenderer)
        renderer = (int)GetGfxDevice().GetRenderer();
    for (ComputeShaderVariant& variant : m_Variants)
        if (variant.targetRenderer == renderer)
            return variant;
    m_Variants.emplace_back();
    ComputeShaderVariant& added = m_Variants.back();
    added.targetRenderer = renderer;
    added.targetLevel = level;
    return added;
}

// The fixed arrays of the run-time records and the device hold 16 of each; the asset's counts and
// sizes are taken as stored, so anything beyond is refused here rather than written past.
bool ComputeShader::CheckRuntimeLimits(const ComputeShaderVariant& variant)
{
    const char* problem = nullptr;
    if (variant.constantBuffers.size() > (size_t)kMaxConstantBuffers)
        problem = "more than 16 constant buffers";
    // Summed in 64 bits, so the total cannot wrap before it is compared with the 32-bit limit that
    // m_CBDataSize and the offsets depend on.
    SInt64 total = 0;
    for (const ComputeShaderCB& cb : variant.constantBuffers)
    {
        if (cb.byteSize < 0)
            problem = "a constant buffer of negative size";
        total += cb.byteSize;
    }
    if (total > std::numeric_limits<SInt32>::max())
        problem = "constant buffers larger than 2 GB in total";
    for (const ComputeShaderKernel& kernel : variant.kernels)
    {
        if (kernel.textures.size() > ComputeShaderKernelRuntime::kMaxSlots ||
            kernel.builtinSamplers.size() > ComputeShaderKernelRuntime::kMaxSlots ||
            kernel.inBuffers.size() > ComputeShaderKernelRuntime::kMaxSlots ||
            kernel.outBuffers.size() > ComputeShaderKernelRuntime::kMaxSlots)
            problem = "a kernel with more than 16 textures, samplers, input buffers or outputs";
    }
    if (problem == nullptr)
        return true;
    // Later checks overwrite problem, so the message names the last one found.
    ErrorStringObject(Format("Compute shader '%s' has %s and cannot be used", GetName(), problem).c_str(), this);
    return false;
}

void ComputeShader::CreateRuntimeData()
{
    const ComputeShaderVariant& variant = GetCompatibleVariant(kCurrentRenderer, 0);
    // On refusal the counts stay at 0 after the preceding destroy, so RuntimeKernel rejects the
    // indices and SetValueParam finds no buffers.
    if (!CheckRuntimeLimits(variant))
        return;
    GfxDevice& device = GetGfxDevice();

    m_KernelCount = (int)variant.kernels.size();
    m_KernelRuntime.resize_initialized((size_t)m_KernelCount, ComputeShaderKernelRuntime());
    for (int k = 0; k < m_KernelCount; ++k)
    {
        const ComputeShaderKernel& kernel = variant.kernels[(size_t)k];
        ComputeShaderKernelRuntime& runtime = m_KernelRuntime[(size_t)k];
        runtime.program = device.CreateComputeProgram(kernel.code.data(), kernel.code.size());
        // -1 marks a constant buffer this kernel does not use, and DispatchComputeShader tests for
        // it.
        for (int& bindPoint : runtime.cbBindPoints)
            bindPoint = -1;
        // Translates the kernel's own list into the variant's order by name, because cbBindPoints
        // is indexed like m_CBSizes and m_CBHandles. A name absent from the variant is skipped.
        for (const ComputeShaderResource& cb : kernel.cbs)
        {
            for (size_t i = 0; i < variant.constantBuffers.size(); ++i)
            {
                if (variant.constantBuffers[i].name == cb.name)
                {
                    runtime.cbBindPoints[i] = cb.bindPoint;
                    break;
                }
            }
        }
        for (size_t t = 0; t < kernel.textures.size(); ++t)
            runtime.textureBindPoints[t] = kernel.textures[t].bindPoint;
        // Packs the sampler into the high 16 bits and the bind point into the low 16: sampler 2 at
        // bind point 3 becomes 0x00020003.
        for (size_t s = 0; s < kernel.builtinSamplers.size(); ++s)
            runtime.samplerWords[s] = ((unsigned)kernel.builtinSamplers[s].sampler << 16) |
                                      (unsigned)kernel.builtinSamplers[s].bindPoint;
        for (size_t b = 0; b < kernel.inBuffers.size(); ++b)
            runtime.inBufferBindPoints[b] = kernel.inBuffers[b].bindPoint;
        // Starts without kOutputIsTexture, so an output counts as a buffer until SetTextureParam
        // sets that flag.
        for (size_t o = 0; o < kernel.outBuffers.size(); ++o)
            runtime.outBindPoints[o] = (unsigned)kernel.outBuffers[o].bindPoint;
    }

    m_CBDirtyMask = 0;
    m_CBDataSize = 0;
    m_CBCount = (unsigned)variant.constantBuffers.size();
    // Lays the buffers end to end: sizes 64 and 16 get offsets 0 and 64 and a total of 80 bytes.
    for (unsigned i = 0; i < m_CBCount; ++i)
    {
        m_CBSizes[i] = (UInt32)variant.constantBuffers[i].byteSize;
        m_CBOffsets[i] = (UInt32)m_CBDataSize;
        m_CBDataSize += variant.constantBuffers[i].byteSize;
    }
    // Constants that are not set read as zero from this block.
    m_CBData.resize_initialized((size_t)m_CBDataSize, 0);
    device.CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);
}

void ComputeShader::DestroyRuntimeData()
{
    DestroyRuntimeDataMainThread();
    DestroyRuntimeDataWorkerThread();
}

// Needs the counts and records that the worker half clears, so it must come first. It leaves the
// counts as they are.
void ComputeShader::DestroyRuntimeDataMainThread()
{
    if (m_KernelCount == 0 && m_CBCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    for (int k = 0; k < m_KernelCount; ++k)
    {
        device.DestroyComputeProgram(m_KernelRuntime[(size_t)k].program);
        m_KernelRuntime[(size_t)k].program.Reset();
    }
    device.DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
    for (ConstantBufferHandle& handle : m_CBHandles)
        handle.Reset();
}

void ComputeShader::DestroyRuntimeDataWorkerThread()
{
    m_KernelRuntime.clear_dealloc();
    m_KernelCount = 0;
    m_CBData.clear_dealloc();
    m_CBDataSize = 0;
    m_CBDirtyMask = 0;
    m_CBCount = 0;
}

// The first kernel with the name wins, and -1 means there is none. The index applies to the
// current renderer's variant.
int ComputeShader::FindKernel(FastPropertyName name)
{
    const std::vector<ComputeShaderKernel>& kernels = GetKernels(kCurrentRenderer, 0);
    for (size_t k = 0; k < kernels.size(); ++k)
        if (kernels[k].name == name)
            return (int)k;
    return -1;
}

void ComputeShader::SetValueParam(FastPropertyName name, int byteCount, const void* data)
{
    const std::vector<ComputeShaderCB>& cbs = GetConstantBuffers(kCurrentRenderer, 0);
    // Only the buffers the block was made for; the variant may have grown since.
    const size_t count = cbs.size() < m_CBCount ? cbs.size() : m_CBCount;
    for (size_t i = 0; i < count; ++i)
    {
        const ComputeShaderCB& cb = cbs[i];
        // A changed size means the block's layout no longer matches the variant, so the write is
        // given up.
        if ((UInt32)cb.byteSize != m_CBSizes[i])
            return;
        for (const ComputeShaderParam& param : cb.params)
        {
            if (param.name != name)
                continue;
            // In 64 bits, with the offset and count non-negative: the value lies inside the buffer.
            const SInt64 offset = param.offset;
            // In a 16-byte buffer, 8 bytes at offset 12 would end at 20 and are refused, while 4
            // bytes fit exactly.
            if (offset < 0 || byteCount < 0 || offset >= cb.byteSize || offset + byteCount > cb.byteSize)
                return;
            // The search goes on after a hit, so a name found in several buffers is written to
            // them all. The mask has room because the limits allow 16 buffers.
            m_CBDirtyMask |= 1u << i;
            memcpy(m_CBData.data() + m_CBOffsets[i] + offset, data, (size_t)byteCount);
        }
    }
}

const ComputeShaderKernel* ComputeShader::RuntimeKernel(unsigned kernelIndex)
{
    // Unsigned, so -1 from a failed FindKernel is out of range too.
    if (kernelIndex >= (unsigned)m_KernelCount)
        return nullptr;
    // The variant may hold fewer kernels than when the records were made, so the index is checked
    // against both.
    const std::vector<ComputeShaderKernel>& kernels = GetKernels(kCurrentRenderer, 0);
    return kernelIndex < kernels.size() ? &kernels[kernelIndex] : nullptr;
}

void ComputeShader::SetTextureParam(unsigned kernelIndex, FastPropertyName name, TextureID textureID)
{
    const ComputeShaderKernel* found = RuntimeKernel(kernelIndex);
    if (found == nullptr)
        return;
    const ComputeShaderKernel& kernel = *found;
    ComputeShaderKernelRuntime& runtime = m_KernelRuntime[kernelIndex];
    for (size_t t = 0; t < SlotCount(kernel.textures.size()); ++t)
    {
        if (kernel.textures[t].name == name)
        {
            runtime.textureIDs[t] = textureID;
            break;
        }
    }
    // A name can be both an input and an output of the kernel, so the outputs are searched even
    // after a texture matched.
    for (size_t o = 0; o < SlotCount(kernel.outBuffers.size()); ++o)
    {
        if (kernel.outBuffers[o].name == name)
        {
            runtime.outTextureIDs[o] = textureID;
            // An output slot has room for both a texture and a buffer ID, and this flag tells
            // which one counts. SetBufferParam clears it, so the last setter called wins.
            runtime.outBindPoints[o] |= kOutputIsTexture;
            break;
        }
    }
}

void ComputeShader::SetBufferParam(unsigned kernelIndex, FastPropertyName name, ComputeBufferID bufferID)
{
    const ComputeShaderKernel* found = RuntimeKernel(kernelIndex);
    if (found == nullptr)
        return;
    const ComputeShaderKernel& kernel = *found;
    ComputeShaderKernelRuntime& runtime = m_KernelRuntime[kernelIndex];
    for (size_t b = 0; b < SlotCount(kernel.inBuffers.size()); ++b)
    {
        if (kernel.inBuffers[b].name == name)
        {
            runtime.inBufferIDs[b] = bufferID;
            break;
        }
    }
    for (size_t o = 0; o < SlotCount(kernel.outBuffers.size()); ++o)
    {
        if (kernel.outBuffers[o].name == name)
        {
            runtime.outBufferIDs[o] = bufferID;
            runtime.outBindPoints[o] &= ~(unsigned)kOutputIsTexture;
            break;
        }
    }
}

void ComputeShader::DispatchComputeShader(unsigned kernelIndex, int threadsX, int threadsY, int threadsZ)
{
    if (!gGraphicsCaps.hasComputeShaders)
    {
        ErrorString("Platform does not support compute shaders");
        return;
    }
    const ComputeShaderKernel* found = RuntimeKernel(kernelIndex);
    if (found == nullptr)
        return;
    const ComputeShaderKernel& kernel = *found;
    ComputeShaderKernelRuntime& runtime = m_KernelRuntime[kernelIndex];
    GfxDevice& device = GetGfxDevice();
    // Constants and resources must reach the device before the dispatch, which reads them.
    device.UpdateComputeConstantBuffers(m_CBCount, m_CBHandles, m_CBDirtyMask, (unsigned long)m_CBDataSize,
                                        m_CBData.data(), m_CBSizes, m_CBOffsets, runtime.cbBindPoints);
    device.UpdateComputeResources(SlotCount(kernel.textures.size()), runtime.textureIDs, runtime.textureBindPoints,
                                  SlotCount(kernel.builtinSamplers.size()), runtime.samplerWords,
                                  SlotCount(kernel.inBuffers.size()), runtime.inBufferIDs, runtime.inBufferBindPoints,
                                  SlotCount(kernel.outBuffers.size()), runtime.outBufferIDs, runtime.outTextureIDs,
                                  runtime.outBindPoints);
    device.DispatchComputeProgram(runtime.program, (unsigned)threadsX, (unsigned)threadsY, (unsigned)threadsZ);
    // Clears the bits of buffers this kernel binds. With mask 3 and a kernel that binds buffer 0
    // alone, 2 remains, so the change to buffer 1 is still pending for a kernel that uses it.
    for (unsigned i = 0; i < m_CBCount; ++i)
        if (runtime.cbBindPoints[i] >= 0)
            m_CBDirtyMask &= ~(1u << i);
}

ORVEX_IMPLEMENT_OBJECT_CLASS_INTERNAL(ComputeShader, "ComputeShader", false, false,
                                      return ORVEX_NEW_ALIGNED(ComputeShader, label, 16)(label, mode))

void DestroyComputeShaderRuntimeData(Object* computeShader)
{
    // The cast is unchecked, so the object must be a ComputeShader. This gives access to callers
    // that know just the base type.
    static_cast<ComputeShader*>(computeShader)->DestroyRuntimeData();
}

void CreateComputeShaderRuntimeData(Object* computeShader)
{
    // Does not free existing data, so the destroy function above has to run first.
    static_cast<ComputeShader*>(computeShader)->CreateRuntimeData();
}

namespace
{
void RegisterClass_ComputeShaderReal()
{
    RegisterInitializeClassCallback(ComputeShader::GetClassIDStatic(), ComputeShader::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
} // namespace

void InstallComputeShaderClass()
{
    // Stores the function without calling it; the class is registered once something calls through
    // this pointer, so the installation must come before that.
    g_RegisterClassComputeShader = RegisterClass_ComputeShaderReal;
}
