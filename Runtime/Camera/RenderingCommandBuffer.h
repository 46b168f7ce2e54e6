#pragma once

// A list of rendering commands that scripts record once and cameras replay later: a byte stream of
// records (a 32-bit command id at a 4-byte boundary, then its payload), the temporary render
// textures its replays obtained and have not given back, a name and a reference count. The script
// wrapper and every event list holding the buffer each own one reference. Main thread only, but
// for the reference count.

#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/GrowableBuffer.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

class MaterialPropertyBlock;
class Mesh;
class Renderer;
class RenderTexture;
namespace Orvex
{
class Material;
}
namespace Glintwork
{
class ShaderPassContext;
}

// Names a render target: a camera's built-in one (types 1 to 14); else a temporary texture of the
// buffer by its name ID, or with name ID -1 a texture object by its instance ID (0 for none).
struct RenderTextureParam
{
    SInt32 type;
    SInt32 nameID;
    SInt32 instanceID;
};
static_assert(sizeof(RenderTextureParam) == 12, "a target identifier is three 32-bit values");

enum RenderCommandType
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandSetRenderTarget = 2,
    kRenderCommandSetRenderTargets = 3,
    kRenderCommandBlit = 4,
    kRenderCommandClearRenderTarget = 5,
    kRenderCommandGetTempRT = 6,
    kRenderCommandReleaseTempRT = 7,
    kRenderCommandSetGlobalFloat = 8,
    kRenderCommandSetGlobalVector = 9,
    kRenderCommandSetGlobalMatrix = 10,
    kRenderCommandSetGlobalTexture = 11,
    kRenderCommandCount = 12,
};

class RenderingCommandBuffer
{
  public:
    enum
    {
        kMaxColorTargets = 8
    };

    RenderingCommandBuffer();

    // Atomic with a full barrier; Release deletes the buffer when the last reference goes.
    void Retain();
    void Release();
    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_SEQ_CST); }

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    size_t GetBufferSize() const { return (size_t)m_Buffer.m_Size; }
    const UInt8* GetBufferData() const { return reinterpret_cast<const UInt8*>(m_Buffer.GetBuffer()); }
    // Empties the stream; the temporary textures stay until ReleaseTempRTs.
    void ClearCommands();

    // Recording: one record at the end of the stream each; objects go by instance ID (0 for none).
    void AddDrawRenderer(int rendererID, int materialID, int submeshIndex, int shaderPass);
    void AddDrawMesh(const Matrix4x4f& matrix, int meshID, int materialID, int submeshIndex, int shaderPass,
                     const MaterialPropertyBlock* properties);
    void AddSetRenderTarget(const RenderTextureParam& target);
    // 1 to 8 colour targets; the callers refuse other counts.
    void AddSetRenderTarget(int colorCount, const RenderTextureParam* colors,
                            const RenderTextureParam& depth);
    void AddBlitRenderTarget(const RenderTextureParam& source, const RenderTextureParam& dest, int materialID,
                             int pass);
    // flags: 1 colour, 2 depth, 4 stencil.
    void AddClearRenderTarget(UInt32 flags, const ColorRGBAf& color, float depth, UInt32 stencil);
    // depthFormat: 0 none, 1 16-bit, 2 with stencil. Sizes above the largest render texture are
    // capped when replayed.
    void AddGetTempRT(int nameID, int width, int height, int format, int depthFormat, int filter,
                      int readWrite, int antiAliasing);
    void AddReleaseTempRT(int nameID);
    void AddSetGlobalFloat(int nameID, float value);
    void AddSetGlobalVector(int nameID, const Vector4f& value);
    void AddSetGlobalMatrix(int nameID, const Matrix4x4f& value);
    void AddSetGlobalTexture(int nameID, const RenderTextureParam& texture);

    // Replays the whole stream against the render manager's current camera.
    void ExecuteCommandBuffer(Glintwork::ShaderPassContext& passContext);
    // Gives every temporary texture back to the pool.
    void ReleaseTempRTs();
    RenderTexture* FindTempRT(Glintwork::FastPropertyName name) const;
    int FindTempRTIndex(Glintwork::FastPropertyName name) const;
    int GetTempRTCount() const { return (int)m_TempRTs.size(); }
    // Resolves a built-in or temporary identifier into texture; a plain instance-ID identifier
    // leaves texture as the caller set it. False, with a warning once per text, when it names none.
    bool GetAndCheckRT(int type, Glintwork::FastPropertyName name, const char* commandText,
                       RenderTexture*& texture) const;

  private:
    struct TempRT
    {
        Glintwork::FastPropertyName name;
        RenderTexture* texture;
    };

    // Gives back the temporaries still held: a buffer dropped before its camera released them
    // would leak them from the pool.
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // The record's id at the next 4-byte boundary, then its payload; false, with the stream as it
    // was, when the memory is not there.
    bool Record(RenderCommandType id, const void* payload, size_t payloadSize);
    bool Append(const void* data, size_t size);

    GrowableBuffer m_Buffer;
    dynamic_array<TempRT> m_TempRTs;
    std::string m_Name;
    volatile SInt32 m_RefCount;
};
