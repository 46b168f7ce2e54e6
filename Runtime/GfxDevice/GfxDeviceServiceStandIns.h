#pragma once

// Stand-ins for what the device layer uses of subsystems that are built above it: the shader
// system's property values and lookups, the textures' and meshes' shared payloads and reload
// calls, the mesh data layout the dynamic batcher reads, and the sprite vertex. Each block says
// what it stands for; when that subsystem lands, its block goes and the device includes the real
// header. The calls into those subsystems are slots they fill when they start
// (SetGfxDeviceServiceHooks); while a slot is empty its service answers "nothing there".

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderPropertyTypes.h"
#include "Runtime/Utilities/dynamic_array.h"


class Matrix4x4f;
class GpuProgram;
class GpuProgramParameters;
struct Billboard;
class Texture;

// Shader system: its value types and lookups. The shader library fills the lookup slots below
// at engine start; the device reads every property value through them.
namespace Glintwork
{
class SubProgram;
class TexEnv;
} // namespace Glintwork

// A fixed-function stage's texture environment data and its texture scale and offset (x, y
// scale with the texel scale applied; z, w offset); zeros and (1, 1, 0, 0) without one.
void PrepareTextureStage(const Glintwork::TextureBinding& binding, const Glintwork::PropertySheet* sheet,
                         const Glintwork::ShaderPassContext& context, TexEnvData& data, Vector4f& scaleOffset);

// Textures and images: the common head of every render surface record.
struct RenderSurfaceBase
{
    TextureID textureID; // 0 = no texture
    int width;
    int height;
    int samples;
    UInt32 flags;      // creation flags
    UInt8 loadAction;  // pending; cleared to 0 when taken
    UInt8 storeAction; // pending; cleared to 0 when taken
    bool colorSurface;
    bool backBuffer;
};

// Sprites and UI canvas: one sprite vertex.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    // Stored as "SpriteVertex" version 2: the position only; version 1 data also holds the UV.
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        if (transfer.IsOldVersion(1))
            transfer.Transfer(uv, "uv");
    }
};
static_assert(sizeof(SpriteVertex) == 20, "a sprite vertex is 20 bytes");

// The slots of the subsystems above the device.
struct GfxDeviceServiceHooks
{
    // Shader system: the Glintwork::shaderprops lookups (each answers every name, -1 included, and
    // never returns null) and the texture environment's data. Filled at engine start.
    const float* (*getFloat)(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int name,
                             Glintwork::PropertyLocation& location);
    const Vector4f* (*getVector)(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&,
                                 int name, Glintwork::PropertyLocation& location);
    const Matrix4x4f* (*getMatrix)(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&,
                                   int name, Glintwork::PropertyLocation& location);
    const ComputeBufferID* (*getComputeBuffer)(const Glintwork::PropertySheet*,
                                               const Glintwork::ShaderPassContext&, int name,
                                               Glintwork::PropertyLocation& location);
    Glintwork::TexEnv* (*getTexEnv)(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&,
                                    int name, TextureDimension dimension,
                                    Glintwork::PropertyLocation& location);
    // GetTexEnvInfoFromName and IsTexEnvSupported together: whether the sheet's texture of that name
    // can be sampled on the device. Null: every one can.
    bool (*isTexEnvSupported)(const Glintwork::PropertySheet*, int name);
    // TexEnv::PrepareData.
    void (*prepareTexEnvData)(const Glintwork::TexEnv& texEnv, TexEnvData* out);
    // The environment's scale-and-offset vector and its two texel scale factors.
    void (*getTexEnvScaleOffset)(const Glintwork::TexEnv& texEnv, Vector4f& scaleOffset, float& texelScaleX,
                                 float& texelScaleY);
    // SubProgram: its GPU program and parameters, and destroying and freeing it.
    GpuProgram* (*getSubProgramGpuProgram)(Glintwork::SubProgram* subProgram);
    const GpuProgramParameters* (*getSubProgramParams)(Glintwork::SubProgram* subProgram);
    void (*destroySubProgram)(Glintwork::SubProgram* subProgram);
    // Shader::ReloadAllShaders.
    void (*reloadAllShaders)();
    // Applies pass (clear flags & 7) of the built-in clear shader; false without that shader or
    // when its active subshader has not exactly 8 passes.
    bool (*applyScreenClearPass)(int pass, const Glintwork::ShaderPassContext& context, ChannelAssigns& channels);
    // Textures and images: Texture::ReloadAll(unload, load, forceUnload, flag) and
    // RenderTexture::ReleaseAll.
    void (*reloadAllTextures)(bool unload, bool load, bool forceUnload, bool flag);
    void (*releaseAllRenderTextures)();
    // Shader system: Texture::NotifyMipBiasChanged, the slots' side of applying a texture's settings.
    void (*textureMipBiasChanged)(Texture& texture);
    // Meshes and renderers: the billboard batch manager's TransformBillboards over the shapes and
    // the instance words (eight per instance): reports what it wrote and how many billboards it took.
    void (*transformBillboards)(const Billboard* const* billboards, int count, float* words, int wordCount,
                                void* vertices, UInt16* indices, int vertexBase, int& verticesWritten,
                                int& indicesWritten, int& billboardsTaken);
};
// Copies the slots; null empties them all.
void SetGfxDeviceServiceHooks(const GfxDeviceServiceHooks* hooks);
const GfxDeviceServiceHooks& GetGfxDeviceServiceHooks();
