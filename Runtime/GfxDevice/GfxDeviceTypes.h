#pragma once

// The small types every device and every caller of the device shares: identifiers, handles,
// enumerations and the render-state description records. Kept free of heavy includes: it is
// part of GfxDevice.h, which most of the engine includes.

#include "Runtime/Utilities/Types.h"

#include <cstddef>

// Enumerations whose values belong to the texture, shader and mesh code. Declared here with
// their widths so that the device can pass them through; the owning code lists the values.
enum TextureFormat : int;
enum TextureDimension : int;
enum TextureFilterMode : int;
enum TextureWrapMode : int;
enum TextureColorSpace : int;
enum TextureUsageMode : int;
enum ColorMaterialMode : int;
enum FogMode : int;
enum StereoscopicEye : int;

// Render-texture formats (0 32-bit ARGB, 1 depth, 2 half ARGB, 3 shadow map, ...).
enum RenderTextureFormat : int
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
};
// Depth and shadow-map render textures hold no colour.
inline bool IsDepthRTFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

enum DepthBufferFormat : int
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2, // 24-bit depth with stencil
};

enum GfxThreadingMode : int
{
    kGfxThreadingModeDirect = 0,      // the real device is used directly
    kGfxThreadingModeThreaded = 1,    // a client device records for a worker thread
    kGfxThreadingModeNonThreaded = 2, // a client device without a worker thread
};

enum GfxDeviceRenderer : int
{
    kGfxRendererOpenGL = 0, // the only kind this player creates
    kGfxRendererNull = 4,   // no graphics: takes every program text, judges no variant unsupported
};

enum GfxPrimitiveType : int
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

enum CullMode : int
{
    kCullUnknown = -1,
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

enum CubemapFace : int
{
    kCubeFaceUnknown = -1,
    kCubeFacePX = 0,
    kCubeFaceNX,
    kCubeFacePY,
    kCubeFaceNY,
    kCubeFacePZ,
    kCubeFaceNZ,
};

// The six program stages.
enum ShaderType : int
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6,
};

enum GfxBufferMode : int
{
    kGfxBufferModeStatic = 0,
    kGfxBufferModeDynamic = 1, // 1 to 3 are dynamic
    kGfxBufferModeSystemMemory = 4,
};

// Buffers are accounted per label.
enum GfxBufferLabel : int
{
    kGfxBufferLabelDefault = 0,
    kGfxBufferLabelInternal = 1, // the device's own buffers
};

enum GfxTransformVerticesFlags : int
{
    kGfxTransformVerticesNone = 0,
    kGfxTransformVerticesWhiteColor = 1,             // write an opaque white colour into every vertex
    kGfxTransformVerticesNormalInverseTranspose = 2, // normals by the inverse transpose
};

// Shader input channels; bit n of a channel mask is channel n.
enum ShaderChannel : int
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal,
    kShaderChannelColor,
    kShaderChannelTexCoord0,
    kShaderChannelTexCoord1,
    kShaderChannelTexCoord2,
    kShaderChannelTexCoord3,
    kShaderChannelTangent,
    kShaderChannelCount, // 8
};
const UInt32 kPositionBit = 1u << kShaderChannelVertex;
const UInt32 kNormalBit = 1u << kShaderChannelNormal;
const UInt32 kColorBit = 1u << kShaderChannelColor;
const UInt32 kTangentBit = 1u << kShaderChannelTangent;
// The vertex components a channel binds to.
enum
{
    kComponentVertex = 0,
    kComponentColor = 1,
    kComponentNormal = 2,
    kComponentAllTexCoords = 3,
    kComponentTexCoord0 = 4,
};

// A device resource identifier handed out by the device, never reused; 0 is none. The tag
// keeps the kinds apart.
template <class Tag> struct GfxResourceID
{
    UInt32 m_ID;

    constexpr GfxResourceID()
        : m_ID(0)
    {
    }
    constexpr explicit GfxResourceID(UInt32 id)
        : m_ID(id)
    {
    }
    bool IsValid() const { return m_ID != 0; }
    bool operator==(GfxResourceID o) const { return m_ID == o.m_ID; }
    bool operator!=(GfxResourceID o) const { return m_ID != o.m_ID; }
    bool operator<(GfxResourceID o) const { return m_ID < o.m_ID; }
};
struct TextureID_Tag;
struct ComputeBufferID_Tag;
typedef GfxResourceID<TextureID_Tag> TextureID;
typedef GfxResourceID<ComputeBufferID_Tag> ComputeBufferID;

// A typed device object; the tag keeps handles of different kinds apart.
template <class Tag, class T> struct ObjectHandle
{
    T object;

    ObjectHandle()
        : object(nullptr)
    {
    }
    explicit ObjectHandle(T o)
        : object(o)
    {
    }
    bool IsValid() const { return object != nullptr; }
    void Reset() { object = nullptr; }
    bool operator==(const ObjectHandle& o) const { return object == o.object; }
    bool operator!=(const ObjectHandle& o) const { return object != o.object; }
};

struct RenderSurfaceBase;
struct RenderSurface_Tag;
struct TextureCombiners_Tag;
struct ComputeProgram_Tag;
struct ConstantBuffer_Tag;
typedef ObjectHandle<RenderSurface_Tag, RenderSurfaceBase*> RenderSurfaceHandle;

// The surfaces one render-target change binds. In-memory only: it holds pointers.
struct GfxRenderTargetSetup
{
    enum
    {
        kMaxColorSurfaces = 8
    };
    RenderSurfaceHandle color[kMaxColorSurfaces];
    RenderSurfaceHandle depth;
    int colorCount = 1;
    int mipLevel = 0;
    int cubemapFace = -1; // a CubemapFace
    UInt32 flags = 0;
    UInt8 colorLoadAction[kMaxColorSurfaces] = {};
    UInt8 colorStoreAction[kMaxColorSurfaces] = {};
    UInt8 depthLoadAction = 0;
    UInt8 depthStoreAction = 0;
};
typedef ObjectHandle<TextureCombiners_Tag, void*> TextureCombinersHandle;
typedef ObjectHandle<ComputeProgram_Tag, void*> ComputeProgramHandle;
typedef ObjectHandle<ConstantBuffer_Tag, void*> ConstantBufferHandle;

// Render-state descriptions. Each is compared byte for byte, so callers zero the whole record
// (padding included) before filling it.
struct GfxBlendState
{
    UInt8 renderTargetWriteMask; // colour channels written, one bit each
    UInt8 reserved[3];           // zero
    UInt8 srcBlend, dstBlend;
    UInt8 srcBlendAlpha, dstBlendAlpha;
    UInt8 blendOp, blendOpAlpha;
    UInt8 alphaTest; // compare function
    bool alphaToMask;
};

struct GfxDepthState
{
    bool depthWrite;
    UInt8 depthFunc; // compare function 0-8
};

struct GfxStencilState
{
    bool stencilEnable;
    UInt8 readMask;
    UInt8 writeMask;
    UInt8 reserved; // zero
    UInt8 stencilFuncFront, stencilPassOpFront, stencilFailOpFront, stencilZFailOpFront;
    UInt8 stencilFuncBack, stencilPassOpBack, stencilFailOpBack, stencilZFailOpBack;
};

struct GfxRasterState
{
    SInt32 cullMode; // 0-2
    SInt32 depthBias;
    float slopeScaledDepthBias;
};

// The device's state objects begin with a copy of their description; a device may derive and
// append its own values.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// One vertex stream of a draw.
struct VertexStreamSource
{
    class VertexBuffer* buffer;
    UInt32 stride;
};

// One range of an indexed draw.
struct DrawBuffersRange
{
    GfxPrimitiveType topology;
    UInt32 firstIndexByte;
    UInt32 indexCount;
    UInt32 baseVertex;
    UInt32 firstVertex;
    UInt32 vertexCount;
};

// One range a geometry job fills. The job data's first word receives the mapped pointer.
struct GeometryJobInstruction
{
    UInt32 jobID; // slot index in the low 24 bits
    void* jobData;
    class VertexBuffer* vertexBuffer;
    UInt32 offset;
    UInt32 size;
};

// Which shader channel feeds each of the 28 device vertex inputs.
namespace Glintwork
{
struct ParserBindChannels;
}

struct ChannelAssigns
{
    enum
    {
        kVertexCompCount = 28
    };

    UInt32 m_TargetMap;                 // bound vertex components, bit n = component n
    UInt32 m_SourceMap;                 // shader channels used, bit n = ShaderChannel n
    SInt8 m_Channels[kVertexCompCount]; // the channel bound to each component, -1 when unbound

    ChannelAssigns();
    // A target of -1 only marks the channel used.
    void Bind(ShaderChannel source, int target);
    // Leaves the used-channel mask alone.
    void Unbind(int target);
    void MergeWith(const ChannelAssigns& other);
    // The same copy of a parsed binding every pass makes (defined by the shader library).
    static ChannelAssigns FromParsedChannels(const Glintwork::ParserBindChannels& parsed);
    bool operator==(const ChannelAssigns& other) const;
    bool operator!=(const ChannelAssigns& other) const { return !(*this == other); }
    ShaderChannel GetSourceForTarget(int target) const { return (ShaderChannel)m_Channels[target]; }
    UInt32 GetSourceMap() const { return m_SourceMap; }
    UInt32 GetTargetMap() const { return m_TargetMap; }
};

// Fixed-function material colours (RGBA each) and shininess (0 to 1).
struct GfxMaterialParams
{
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emissive[4];
    float shininess;
};

// Fixed-function fog; mode and values -1 after invalidation so no request matches them.
struct GfxFogParams
{
    SInt32 mode;
    float color[4];
    float start;
    float end;
    float density;
};

// One fixed-function vertex light.
struct GfxVertexLight
{
    float position[4];      // x, y, z used
    float spotDirection[4]; // x, y, z used
    float color[4];         // RGBA
    float range;
    float quadAtten;
    float spotAngle; // degrees; 0 or less for lights that are not spots
    SInt32 type;     // a LightType
};

// The kinds of light, as the light component and the device's vertex lights name them.
enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};
