#pragma once

// Vertex and index buffers of the OpenGL device, its vertex declarations and the binding of
// vertex channels to OpenGL's vertex inputs. A buffer lives in an OpenGL buffer object, or in
// system-memory mode in a byte array drawn from as a client-side array; both bind through the
// same code (buffer object 0 and the array's address for system memory). Owning thread only.

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Utilities/dynamic_array.h"

enum
{
    kGLArrayBufferTarget = 34962u,
    kGLElementArrayBufferTarget = 34963u,
};

template <class Base, unsigned Target> class GLBuffer : public Base
{
  public:
    GLBuffer();
    ~GLBuffer() override;

    // New storage when there is none or mode or size change; else rewrites it with data.
    void UpdateBuffer(GfxBufferMode mode, GfxBufferLabel label, UInt32 size, const void* data);
    // Size 0 maps the whole buffer. Null for a missing buffer.
    void* Map(UInt32 offset, UInt32 size);
    void Unmap();

    // Neither a buffer object nor system data.
    bool IsMissing() const { return m_GLName == 0 && m_SystemCopy.empty(); }
    unsigned GetGLName() const { return m_GLName; }
    // The system copy, or null for a buffer object.
    const UInt8* GetSystemData() const { return m_SystemCopy.empty() ? nullptr : m_SystemCopy.data(); }
    GfxBufferMode GetMode() const { return m_Mode; }
    bool IsMapped() const { return m_MappedSize != 0; }
    bool IsDiscardable() const { return m_Discardable; }

  private:
    void UpdateSysMemBuffer(UInt32 size, const void* data);
    void DeleteBufferObject();

    GfxBufferMode m_Mode;
    unsigned m_GLName; // 0: no buffer object
    dynamic_array<UInt8> m_SystemCopy;
    UInt32 m_MappedOffset;
    UInt32 m_MappedSize; // 0: not mapped
    bool m_Discardable;  // created dynamic without data: old contents may go when mapped
};

typedef GLBuffer<VertexBuffer, kGLArrayBufferTarget> VertexBufferGL;
typedef GLBuffer<IndexBuffer, kGLElementArrayBufferTarget> IndexBufferGL;

class VertexDeclarationGL : public VertexDeclaration
{
  public:
    explicit VertexDeclarationGL(const VertexChannelsInfo& info)
        : m_Info(info)
    {
    }
    const VertexChannelsInfo& GetInfo() const { return m_Info; }

  private:
    VertexChannelsInfo m_Info;
};

class VertexDeclarationCacheGL : public VertexDeclarationCache
{
  public:
    ~VertexDeclarationCacheGL() override { Clear(); }

  protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& info) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The cached enable state of the 28 vertex inputs: 0 off, 1 on, 0xFF unknown.
extern UInt8 s_EnabledVertexComps[ChannelAssigns::kVertexCompCount];

// Binds every component the channel binding asks for from the declaration's streams, then
// enables exactly those. A missing colour channel becomes constant white.
void BindChannelDataGL(const ChannelAssigns& channels, const VertexDeclaration* declaration,
                       const VertexStreamSource* streams, unsigned long streamCount);
void SetVertexComponentData(int component, int dimension, unsigned glType, int stride, const void* pointer);
void SetChannelDataGL(UInt8 format, UInt8 dimension, int stride, int offset, int component, const void* base);
void ActivateChannelsGL(UInt32 componentMask);
void InvalidateChannelStateGL();
void UnbindVertexBuffersGL();
// The array pointer OpenGL takes: the address in system memory, or the offset into the bound
// buffer object when base is null.
const void* BufferPointerGL(const UInt8* base, size_t offset);
