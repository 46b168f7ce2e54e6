#pragma once

// A compute program compiled ahead of time once per renderer kind. At run time only the variant
// of the current device's renderer counts: its kernels become device programs, its constant
// buffers device buffers fed from one block of values, and scripts set values, bind textures and
// buffers by name and dispatch.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Shaders/FastPropertyNameTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>
#include <vector>

// One value parameter inside a constant buffer; only name and offset are used at run time.
struct ComputeShaderParam
{
    Glintwork::FastPropertyName name;
    SInt32 type = 0;
    SInt32 offset = 0;
    SInt32 arraySize = 0;
    SInt32 rowCount = 0;
    SInt32 colCount = 0;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One constant buffer of a variant, shared by its kernels.
struct ComputeShaderCB
{
    Glintwork::FastPropertyName name;
    SInt32 byteSize = 0;
    std::vector<ComputeShaderParam> params;

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A named slot of a kernel: constant buffer, texture, input buffer or output.
struct ComputeShaderResource
{
    Glintwork::FastPropertyName name;
    SInt32 bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct ComputeShaderBuiltinSampler
{
    SInt32 sampler = 0; // the device's built-in sampler code
    SInt32 bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One entry point; its code goes to the device unchanged.
struct ComputeShaderKernel
{
    Glintwork::FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers; // each later given a buffer or a texture
    dynamic_array<UInt8> code;

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The compiled form for one renderer kind (a GfxDeviceRenderer); the level is carried only.
struct ComputeShaderVariant
{
    SInt32 targetRenderer = 0;
    SInt32 targetLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;

    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

template <class TransferFunction> void ComputeShaderParam::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(type);
    TRANSFER(offset);
    TRANSFER(arraySize);
    TRANSFER(rowCount);
    TRANSFER(colCount);
}

template <class TransferFunction> void ComputeShaderCB::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(byteSize);
    TRANSFER(params);
}

template <class TransferFunction> void ComputeShaderResource::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(bindPoint);
}

template <class TransferFunction> void ComputeShaderBuiltinSampler::Transfer(TransferFunction& transfer)
{
    TRANSFER(sampler);
    TRANSFER(bindPoint);
}

template <class TransferFunction> void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(cbs);
    TRANSFER(textures);
    TRANSFER(builtinSamplers);
    TRANSFER(inBuffers);
    TRANSFER(outBuffers);
    transfer.Transfer(code, "code", kHideInEditorMask);
    transfer.Align();
}

template <class TransferFunction> void ComputeShaderVariant::Transfer(TransferFunction& transfer)
{
    TRANSFER(targetRenderer);
    TRANSFER(targetLevel);
    TRANSFER(kernels);
    TRANSFER(constantBuffers);
    transfer.Align();
}

// The device-facing state of one kernel, in the exact form the device takes: a dispatch passes
// pointers to these arrays.
struct ComputeShaderKernelRuntime
{
    enum
    {
        kMaxSlots = 16
    };
    ComputeProgramHandle program;
    int cbBindPoints[kMaxSlots];  // by the variant's constant buffers; -1 when not used
    int textureBindPoints[kMaxSlots];
    TextureID textureIDs[kMaxSlots];
    unsigned int samplerWords[kMaxSlots]; // sampler << 16 | bind point
    int inBufferBindPoints[kMaxSlots];
    ComputeBufferID inBufferIDs[kMaxSlots];
    unsigned int outBindPoints[kMaxSlots]; // bit 31 set: the output texture is bound
    ComputeBufferID outBufferIDs[kMaxSlots];
    TextureID outTextureIDs[kMaxSlots];
};

class ComputeShader : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject, 72)
    ComputeShader(MemLabelId label, ObjectCreationMode mode);
    ~ComputeShader() override;

    enum
    {
        kMaxConstantBuffers = 16,
        kCurrentRenderer = 17, // the renderer kind of the current device
        kOutputIsTexture = 0x80000000u,
    };

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;

    // After the named part: "variants", aligned after each variant's constant buffers.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup();

    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    // The first variant of the renderer (17: the current device's); when there is none, an empty
    // one is appended and returned. The reference lasts until the list grows again.
    ComputeShaderVariant& GetCompatibleVariant(int renderer, int level);
    std::vector<ComputeShaderKernel>& GetKernels(int renderer, int level)
    {
        return GetCompatibleVariant(renderer, level).kernels;
    }
    std::vector<ComputeShaderCB>& GetConstantBuffers(int renderer, int level)
    {
        return GetCompatibleVariant(renderer, level).constantBuffers;
    }

    // A variant beyond what the run-time data holds (more than 16 constant buffers or kernel
    // slots of one kind, a negative size, a block above 2 GB) is refused with an error and gets
    // no run-time data.
    void CreateRuntimeData();
    void DestroyRuntimeData();
    void DestroyRuntimeDataMainThread();
    void DestroyRuntimeDataWorkerThread();

    // Index of the first kernel of that name, else -1.
    int FindKernel(Glintwork::FastPropertyName name);
    // Writes byteCount bytes into every parameter of that name; stops at the first that the
    // bytes do not fit.
    void SetValueParam(Glintwork::FastPropertyName name, int byteCount, const void* data);
    void SetTextureParam(unsigned kernelIndex, Glintwork::FastPropertyName name, TextureID textureID);
    void SetBufferParam(unsigned kernelIndex, Glintwork::FastPropertyName name, ComputeBufferID bufferID);
    void DispatchComputeShader(unsigned kernelIndex, int threadsX, int threadsY, int threadsZ);

    // The run-time data, for the device reset and for tests.
    int GetKernelCount() const { return m_KernelCount; }
    const ComputeShaderKernelRuntime* GetKernelRuntime() const { return m_KernelRuntime.data(); }
    unsigned int GetConstantBufferCount() const { return m_CBCount; }
    const UInt8* GetConstantBufferData() const { return m_CBData.data(); }
    int GetConstantBufferDataSize() const { return m_CBDataSize; }
    UInt32 GetConstantBufferDirtyMask() const { return m_CBDirtyMask; }
    const UInt32* GetConstantBufferOffsets() const { return m_CBOffsets; }

  private:
    bool CheckRuntimeLimits(const ComputeShaderVariant& variant);
    // The kernel of a run-time record, null when the index has none.
    const ComputeShaderKernel* RuntimeKernel(unsigned kernelIndex);

    std::vector<ComputeShaderVariant> m_Variants;

    dynamic_array<ComputeShaderKernelRuntime> m_KernelRuntime;
    int m_KernelCount;
    dynamic_array<UInt8> m_CBData;
    int m_CBDataSize;
    UInt32 m_CBDirtyMask;
    // The constant buffers made at creation: the release must not choose a variant again.
    unsigned int m_CBCount;
    UInt32 m_CBOffsets[kMaxConstantBuffers];
    UInt32 m_CBSizes[kMaxConstantBuffers];
    ConstantBufferHandle m_CBHandles[kMaxConstantBuffers];
};

// The remapping pass visits only the named part: the shader holds no reference.
template <> void ComputeShader::Transfer(RemapPPtrTransfer& transfer);

// The device reset's per-object steps.
void DestroyComputeShaderRuntimeData(Object* computeShader);
void CreateComputeShaderRuntimeData(Object* computeShader);

// Puts the class's registration where the class table's start-up calls it.
void InstallComputeShaderClass();
