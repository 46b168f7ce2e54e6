#pragma once

// A list of rendering commands that scripts record and cameras run later: a byte stream of
// commands (each a 32-bit command type and its arguments), the temporary render textures it asks
// for, a name and a reference count. Cameras that use the buffer hold references of their own.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Types.h"

#include <string>
#include <vector>

class MaterialPropertyBlock;

// Names a render target: a camera's built-in one (types 1 to 14); else a temporary texture of the
// buffer by its name ID, or with name ID -1 a texture object by its instance ID.
struct RenderTextureParam
{
    SInt32 type;
    SInt32 nameID;
    SInt32 instanceID;
};
static_assert(sizeof(RenderTextureParam) == 12, "a target identifier is three 32-bit values");

class RenderingCommandBuffer
{
  public:
    enum Command
    {
        kDrawMesh = 0,
        kDrawRenderer,
        kSetRenderTarget,
        kBlit,
        kGetTempRT,
        kReleaseTempRT,
        kClearRenderTarget,
        kSetGlobalFloat,
        kSetGlobalVector,
        kSetGlobalMatrix,
        kSetGlobalTexture,
    };
    enum
    {
        kMaxColorTargets = 8
    };

    RenderingCommandBuffer();

    void Retain();
    // Deletes the buffer when the last reference goes.
    void Release();
    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_ACQUIRE); }

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    size_t GetBufferSize() const { return m_Size; }
    const UInt8* GetBufferData() const { return m_Data.data(); }
    // Empties the stream and forgets the temporary textures and property blocks; keeps the name.
    void ClearCommands();

    // Objects go by instance ID (0 for none); a property block is copied into the buffer.
    void AddDrawMesh(const Matrix4x4f& matrix, int meshID, int materialID, int submeshIndex, int shaderPass,
                     const MaterialPropertyBlock* properties);
    void AddDrawRenderer(int rendererID, int materialID, int submeshIndex, int shaderPass);
    void AddSetRenderTarget(int colorCount, const RenderTextureParam* colors, const RenderTextureParam& depth);
    void AddBlitRenderTarget(const RenderTextureParam& source, const RenderTextureParam& dest, int materialID,
                             int pass);
    // depthFormat: 0 none, 1 16-bit, 2 with stencil.
    void AddGetTempRT(int nameID, int width, int height, int format, int depthFormat, int filter, int readWrite,
                      int antiAliasing);
    void AddReleaseTempRT(int nameID);
    // flags: 1 colour, 2 depth, 4 stencil.
    void AddClearRenderTarget(UInt32 flags, const ColorRGBAf& color, float depth, UInt32 stencil);
    void AddSetGlobalFloat(int nameID, float value);
    void AddSetGlobalVector(int nameID, const Vector4f& value);
    void AddSetGlobalMatrix(int nameID, const Matrix4x4f& value);
    void AddSetGlobalTexture(int nameID, const RenderTextureParam& texture);

    // The name IDs of the temporary textures asked for, in order.
    const std::vector<int>& GetTempRTNames() const { return m_TempRTNames; }

  private:
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    void Write(const void* data, size_t size);
    template <class T> void Write(const T& value) { Write(&value, sizeof(value)); }

    std::vector<UInt8> m_Data; // capacity grows in steps of 8192 bytes after the first 256
    size_t m_Size;
    std::vector<int> m_TempRTNames;
    std::vector<MaterialPropertyBlock*> m_PropertyBlocks; // owned copies
    std::string m_Name;
    volatile int m_RefCount;
};
