#pragma once

// The client device's own objects for device resources. The main thread makes each record and
// hands it out at once; the real device's object is stored in it by the worker when it runs
// the creating command (or at once when the client calls the real device directly). The worker
// frees the records whose deleting command it runs.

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

class ThreadedIndexBuffer : public IndexBuffer
{
  public:
    void* pendingData = nullptr; // staging block between BeginWriteIndices and EndWriteIndices
    UInt32 pendingOffset = 0;
    UInt32 pendingSize = 0;
    IndexBuffer* real = nullptr;
};

class ThreadedVertexBuffer : public VertexBuffer
{
  public:
    void* pendingData = nullptr;
    UInt32 pendingOffset = 0;
    UInt32 pendingSize = 0;
    VertexBuffer* real = nullptr;
};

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
