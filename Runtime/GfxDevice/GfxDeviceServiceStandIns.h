#pragma once

// Stand-ins for what the device layer uses of subsystems that are built above it: the shader
// system's property values and lookups, the textures' and meshes' shared payloads and reload
// calls, the mesh data layout the dynamic batcher reads, and the sprite vertex. Each block says
// what it stands for; when that subsystem lands, its block goes and the device includes the real
// header. The calls into those subsystems are slots they fill when they start
// (SetGfxDeviceServiceHooks); while a slot is empty its service answers "nothing there".

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <atomic>

class Matrix4x4f;
class GpuProgram;
class GpuProgramParameters;
struct Billboard;

// Shader system: constant-or-property values, property lookups and texture environments.
namespace Glintwork
{
class PropertySheet;
class ShaderPassContext;
class SubProgram;
class TexEnv;

// A float constant, or the material property of that name (-1 = use the constant).
struct FloatVal
{
    float val;
    FastPropertyName name;

    // The named property's value, else the constant.
    float Get(const PropertySheet* sheet, const ShaderPassContext& context) const;
};

// Four (constant, name) components, or the vector property of the whole name (-1 = none).
struct VectorVal
{
    FloatVal val[4];
    FastPropertyName name;

    // The whole named vector, else each component's property or constant.
    Vector4f Get(const PropertySheet* sheet, const ShaderPassContext& context) const;
};

// One texture stage of a fixed-function pass; the pass owns the array.
struct TextureBinding
{
    FastPropertyName texName;
    UInt32 combColor; // colour combiner word
    UInt32 combAlpha; // alpha combiner word
    VectorVal constantColor;
    bool texCoordsUseLightmap; // the stage's coordinates take the lightmap scale and offset
};

// Where a lookup found its value.
enum PropertyLocation : int
{
    kPropertyLocationMaterial = 0, // the material's own sheet
    kPropertyLocationGlobal = 1,   // the pass context's global properties
    kPropertyLocationBuiltin = 2,  // the device's built-in values
    kPropertyLocationNoName = 3,   // the name is -1
    kPropertyLocationNotFound = 4, // nowhere; a default value is returned
};

namespace shaderprops
{
// Each returns the address of the value to use (a default when found nowhere).
const float* GetFloat(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                      PropertyLocation& location);
const Vector4f* GetVector(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                          PropertyLocation& location);
const Matrix4x4f* GetMatrix(const PropertySheet* sheet, const ShaderPassContext& context,
                            FastPropertyName name, PropertyLocation& location);
// The compute buffer to use; the null buffer when unbound.
const ComputeBufferID* GetComputeBuffer(const PropertySheet* sheet, const ShaderPassContext& context,
                                        FastPropertyName name, PropertyLocation& location);
// Null only while the shader system is not there.
TexEnv* GetTexEnv(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                  TextureDimension dimension, PropertyLocation& location);
} // namespace shaderprops

// The texture environment a stage samples; null only while the shader system is not there.
TexEnv* GetTexEnvForBinding(const TextureBinding& binding, const PropertySheet* sheet,
                            const ShaderPassContext& context);
} // namespace Glintwork

struct TexEnvData;
// A fixed-function stage's texture environment data and its texture scale and offset (x, y
// scale with the texel scale applied; z, w offset); zeros and (1, 1, 0, 0) without one.
void PrepareTextureStage(const Glintwork::TextureBinding& binding, const Glintwork::PropertySheet* sheet,
                         const Glintwork::ShaderPassContext& context, TexEnvData& data, Vector4f& scaleOffset);

// The 12-byte record a texture environment fills for the device.
struct TexEnvData
{
    TextureID textureID;
    float mipBias;
    UInt32 dimension; // low 4 bits
};
static_assert(sizeof(TexEnvData) == 12, "TexEnvData is a 12-byte record");

// Shader system: per-renderer property overrides. Each property names its value's first float
// in the buffer; a texture's value is its TextureID's bits.
class MaterialPropertyBlock
{
  public:
    struct Property
    {
        int nameIndex;
        UInt8 kind;         // 1 vector, 4 matrix
        UInt8 texDimension; // non-zero for a texture
        UInt32 offset;      // floats from the start of the buffer
    };
    dynamic_array<Property> m_Properties;
    dynamic_array<float> m_Buffer;

    bool IsEmpty() const { return m_Properties.empty(); }
};

// Meshes and renderers: reference-counted payloads handed to the device, which drops one
// reference when it is done (ReleaseSharedMeshData).
class SharedGfxPayload
{
  public:
    SharedGfxPayload()
        : m_RefCount(1)
    {
    }
    virtual ~SharedGfxPayload() {}
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // The new count.
    int Release() { return m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

  private:
    std::atomic<int> m_RefCount;
};
class SharedMeshData : public SharedGfxPayload
{
};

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

// Meshes and renderers: the vertex layout and data the batcher transforms.
enum VertexChannelFormat : UInt8
{
    kChannelFormatFloat = 0,   // 4 bytes per component
    kChannelFormatFloat16 = 1, // 2 bytes per component
    kChannelFormatColor = 2,   // one 32-bit RGBA word (dimension 1)
    kChannelFormatByte = 3,    // 1 byte per component
};
int GetChannelFormatSize(UInt8 format);

struct ChannelInfo
{
    UInt8 stream;
    UInt8 offset;
    UInt8 format;
    UInt8 dimension; // 0: the channel is absent

    bool IsValid() const { return dimension != 0; }
    bool operator==(const ChannelInfo& o) const
    {
        return stream == o.stream && offset == o.offset && format == o.format && dimension == o.dimension;
    }
};

// Eight channel descriptions; the ordering key of the vertex declaration cache.
struct VertexChannelsInfo
{
    ChannelInfo channels[kShaderChannelCount];
    bool operator<(const VertexChannelsInfo& o) const;
    bool operator==(const VertexChannelsInfo& o) const;
};

struct StreamInfo
{
    UInt32 channelMask;
    UInt32 offset; // bytes from the start of the data
    UInt8 stride;
    UInt8 dividerOp;
    UInt16 frequency;
};

struct VertexBufferData
{
    enum
    {
        kMaxVertexStreams = 4
    };
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    UInt8* buffer;
    int bufferSize;
    int vertexCount;
};

// The mesh module's strided transform: positions (and normals, tangents when given) of count
// vertices by the matrix into a packed destination of destStride bytes per vertex; normals by
// the inverse transpose under flag 2, a white colour word written after the normal under flag
// 1, then copyBytes of colour and texture-coordinate data from copySource, then the tangent.
void TransformVerticesStridedREF(UInt8* dest, int destStride, const Matrix4x4f& matrix,
                                 const UInt8* positions, const UInt8* normals, const UInt8* tangents,
                                 int sourceStride, const UInt8* copySource, int copyStride, int copyBytes,
                                 int count, UInt32 flags);

// Sprites and UI canvas: one sprite vertex.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;
};
static_assert(sizeof(SpriteVertex) == 20, "a sprite vertex is 20 bytes");

// The slots of the subsystems above the device.
struct GfxDeviceServiceHooks
{
    // Shader system: Glintwork::shaderprops lookups and the texture environment's data.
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
    // Textures and images: Texture::ReloadAll(unload, load, forceUnload, flag) and
    // RenderTexture::ReleaseAll.
    void (*reloadAllTextures)(bool unload, bool load, bool forceUnload, bool flag);
    void (*releaseAllRenderTextures)();
    // Meshes and renderers: the billboard batch manager's TransformBillboards over the shapes and
    // the instance words (eight per instance): reports what it wrote and how many billboards it took.
    void (*transformBillboards)(const Billboard* const* billboards, int count, float* words, int wordCount,
                                void* vertices, UInt16* indices, int vertexBase, int& verticesWritten,
                                int& indicesWritten, int& billboardsTaken);
};
// Copies the slots; null empties them all.
void SetGfxDeviceServiceHooks(const GfxDeviceServiceHooks* hooks);
const GfxDeviceServiceHooks& GetGfxDeviceServiceHooks();
