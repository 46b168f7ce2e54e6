#pragma once

// The client device's own objects for device resources. The main thread makes each record and
// hands it out at once; the real device's object is stored in it by the worker when it runs
// the creating command (or at once when the client calls the real device directly). The worker
// frees the records whose deleting command it runs.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

struct ClientDeviceBlendState
{
    GfxBlendState description;
    const DeviceBlendState* real;
};
struct ClientDeviceDepthState
{
    GfxDepthState description;
    const DeviceDepthState* real;
};
struct ClientDeviceStencilState
{
    GfxStencilState description;
    const DeviceStencilState* real;
};
struct ClientDeviceRasterState
{
    GfxRasterState description;
    const DeviceRasterState* real;
};

// A buffer the main thread writes into before the worker has made the real one.
template <class Base> class ThreadedBuffer : public Base
{
  public:
    void* pendingData = nullptr; // staging block between the begin-write and end-write calls
    UInt32 pendingOffset = 0;
    UInt32 pendingSize = 0;
    Base* real = nullptr;
};
typedef ThreadedBuffer<IndexBuffer> ThreadedIndexBuffer;
typedef ThreadedBuffer<VertexBuffer> ThreadedVertexBuffer;

class ThreadedVertexDeclaration : public VertexDeclaration
{
  public:
    VertexDeclaration* real = nullptr;
    bool created = false;
};

// The client's declarations: records whose real declarations the worker makes.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
  protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo&) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The client's pose buffer; the worker makes, updates and deletes the real one.
class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
  public:
    int GetBoneCount() const override { return boneCount; }
    int boneCount = 0;
    GPUSkinPoseBuffer* real = nullptr;
};

// The real combiners, made by the worker from the record's own copy of the bindings.
struct ClientDeviceTextureCombiners
{
    TextureCombinersHandle real;
    Glintwork::TextureBinding* bindings; // kMemGfxThread, 16-aligned; freed with the record
    int count;
};

inline void FreeTextureCombinersRecord(ClientDeviceTextureCombiners* record)
{
    if (record->bindings != nullptr)
        ORVEX_FREE(kMemGfxThread, record->bindings);
    ORVEX_DELETE(record, kMemGfxThread);
}

struct ClientDeviceComputeProgram
{
    ComputeProgramHandle real;
};

struct ClientDeviceConstantBuffer
{
    ConstantBufferHandle real;
    UInt32 size;
};

// Contents word of a surface record.
enum
{
    kSurfaceContentsNone = 0,
    kSurfaceContentsCleared = 1,
    kSurfaceContentsDrawn = 2,
    kSurfaceContentsKept = 3,
};

struct ClientDeviceRenderSurface : RenderSurfaceBase
{
    RenderSurfaceHandle real;
    TextureDimension dimension = (TextureDimension)0;
    DepthBufferFormat depthFormat = kDepthFormatNone;
    int contents = kSurfaceContentsNone;
};

inline ClientDeviceRenderSurface* ToClientSurface(RenderSurfaceBase* surface)
{
    return static_cast<ClientDeviceRenderSurface*>(surface);
}
inline ClientDeviceRenderSurface* ToClientSurface(RenderSurfaceHandle handle)
{
    return ToClientSurface(handle.object);
}
