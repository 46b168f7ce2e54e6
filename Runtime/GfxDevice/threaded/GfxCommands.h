/*
 * Defines the command identifiers and payload layouts by which a client device tells its worker
 * what to run on the real device. The writer puts an identifier in the stream and then the
 * matching record, and variable-length data follows where a record's counts or sizes announce it.
 * Several records carry pointers to the caller's memory or to client records instead of copies, so
 * what they point at must outlive the worker's read. Changing a field's type, order or padding
 * changes the stream for both sides at once.
 */
#pragma once

// The command stream between the client device and its worker: one 32-bit identifier per
// command, then its payload units in a fixed order. Writer and reader must agree unit by unit;
// the stream carries no lengths of its own. Payloads that hold pointers travel with this
// process's pointer width; the pointer-free ones keep their fixed sizes.

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

// The records hold these types by pointer only, so forward declarations are enough and their
// headers stay out of this one.
class GPUSkinPoseBuffer;
class GpuProgram;
class GpuProgramParameters;
class Matrix4x4f;
class VertexDeclaration;
struct SpriteVertex;
struct ImageReference;
struct RenderSurfaceBase;

// The fixed underlying type makes an identifier exactly 4 bytes. Each value is written out, so
// adding or removing a command does not renumber the rest; gaps such as 10002 and 10008 are
// harmless to the numbering.
enum GfxCommand : UInt32
{
    kGfxCmd_InvalidState = 10001,
    kGfxCmd_SetMaxBufferedFrames = 10003,
    kGfxCmd_Clear = 10004,
    kGfxCmd_SetUserBackfaceMode = 10005,
    kGfxCmd_SetForceCullMode = 10006,
    kGfxCmd_SetInvertProjectionMatrix = 10007,
    kGfxCmd_CreateBlendState = 10009,
    kGfxCmd_CreateDepthState = 10010,
    kGfxCmd_CreateStencilState = 10011,
    kGfxCmd_CreateRasterState = 10012,
    // The worker meets a create command before the set commands written after it, so the real
    // state object is already stored in the client's record when it is needed here.
    kGfxCmd_SetBlendState = 10013,
    kGfxCmd_SetDepthState = 10014,
    kGfxCmd_SetStencilState = 10015,
    kGfxCmd_SetRasterState = 10016,
    kGfxCmd_SetSRGBWrite = 10017,
    kGfxCmd_SetWorldMatrix = 10018,
    kGfxCmd_SetViewMatrix = 10019,
    kGfxCmd_SetProjectionMatrix = 10020,
    kGfxCmd_SetLODFade = 10021,
    kGfxCmd_SetFFLightmapScaleOffset = 10022,
    kGfxCmd_SetBackfaceMode = 10023,
    kGfxCmd_SetFFLighting = 10024,
    kGfxCmd_SetFFMaterial = 10025,
    kGfxCmd_SetFFColor = 10026,
    kGfxCmd_SetViewport = 10027,
    kGfxCmd_SetScissorRect = 10028,
    kGfxCmd_DisableScissor = 10029,
    kGfxCmd_CreateTextureCombiners = 10030,
    kGfxCmd_DeleteTextureCombiners = 10031,
    kGfxCmd_SetTextureCombiners = 10032,
    kGfxCmd_SetTexture = 10033,
    kGfxCmd_SetTextureParams = 10034,
    kGfxCmd_SetMaterialProperties = 10035,
    kGfxCmd_CreateGpuProgram = 10036,
    kGfxCmd_SetShaders = 10037,
    kGfxCmd_DestroySubProgram = 10038,
    kGfxCmd_SetConstantBufferInfo = 10039,
    kGfxCmd_DisableLights = 10040,
    kGfxCmd_SetLight = 10041,
    kGfxCmd_SetAmbient = 10042,
    kGfxCmd_EnableFFFog = 10043,
    kGfxCmd_DisableFFFog = 10044,
    kGfxCmd_EndGeometryJobFrame = 10045,
    kGfxCmd_SyncGeometryJob = 10046,
    kGfxCmd_ScheduleGeometryJobs = 10047,
    kGfxCmd_BeginDynamicBatching = 10048,
    kGfxCmd_AddStaticBatchStats = 10049,
    kGfxCmd_DynamicBatchMesh = 10050,
    kGfxCmd_DynamicBatchBillboards = 10051,
    kGfxCmd_DynamicBatchSprite = 10052,
    kGfxCmd_EndDynamicBatching = 10053,
    kGfxCmd_AddBatchingStats = 10054,
    kGfxCmd_AddSetPassStat = 10055,
    kGfxCmd_ReleaseSharedMeshData = 10056,
    kGfxCmd_ReleaseSharedTextureData = 10057,
    kGfxCmd_CreateGPUSkinPoseBuffer = 10058,
    kGfxCmd_DeleteGPUSkinPoseBuffer = 10059,
    kGfxCmd_UpdateSkinPoseBuffer = 10060,
    kGfxCmd_SkinOnGPU = 10061,
    kGfxCmd_CreateRenderColorSurface = 10062,
    kGfxCmd_CreateRenderDepthSurface = 10063,
    kGfxCmd_DestroyRenderSurface = 10064,
    kGfxCmd_DiscardContents = 10065,
    kGfxCmd_SetRenderTargets = 10066,
    kGfxCmd_ResolveColorSurface = 10067,
    kGfxCmd_ResolveDepthIntoTexture = 10068,
    kGfxCmd_SetSurfaceFlags = 10069,
    kGfxCmd_RegisterNativeTexture = 10070,
    kGfxCmd_UnregisterNativeTexture = 10071,
    kGfxCmd_UploadTexture2D = 10072,
    kGfxCmd_UploadTextureSubData2D = 10073,
    kGfxCmd_UploadTextureCube = 10074,
    kGfxCmd_UploadTexture3D = 10075,
    kGfxCmd_DeleteTexture = 10076,
    kGfxCmd_CreateSparseTexture = 10077,
    kGfxCmd_UploadSparseTextureTile = 10078,
    kGfxCmd_BeginFrame = 10079,
    kGfxCmd_EndFrame = 10080,
    kGfxCmd_PresentFrame = 10081,
    kGfxCmd_HandleInvalidState = 10082, // read only: the client answers the operation itself
    kGfxCmd_FinishRendering = 10083,
    kGfxCmd_InsertCPUFence = 10084,
    kGfxCmd_ImmediateVertex = 10085,
    kGfxCmd_ImmediateNormal = 10086,
    kGfxCmd_ImmediateColor = 10087,
    kGfxCmd_ImmediateTexCoordAll = 10088,
    kGfxCmd_ImmediateTexCoord = 10089,
    kGfxCmd_ImmediateBegin = 10090,
    kGfxCmd_ImmediateEnd = 10091,
    kGfxCmd_CaptureScreenshot = 10092,
    kGfxCmd_ReadbackImage = 10093,
    kGfxCmd_GrabIntoRenderTexture = 10094,
    kGfxCmd_SetActiveContext = 10095,
    kGfxCmd_ResetFrameStats = 10096,
    kGfxCmd_BeginFrameStats = 10097,
    kGfxCmd_EndFrameStats = 10098,
    kGfxCmd_SaveDrawStats = 10099,
    kGfxCmd_RestoreDrawStats = 10100,
    kGfxCmd_SynchronizeStats = 10101,
    kGfxCmd_SetGlobalDepthBias = 10102,
    kGfxCmd_SetWireframe = 10104,
    kGfxCmd_Quit = 10105,
    kGfxCmd_CreateIndexBuffer = 10106,
    kGfxCmd_UpdateIndexBuffer = 10107,
    kGfxCmd_EndWriteIndices = 10108,
    kGfxCmd_DeleteIndexBuffer = 10109,
    kGfxCmd_CreateVertexBuffer = 10110,
    kGfxCmd_UpdateVertexBuffer = 10111,
    kGfxCmd_EndWriteVertices = 10112,
    kGfxCmd_DeleteVertexBuffer = 10113,
    kGfxCmd_GetVertexDeclaration = 10114,
    kGfxCmd_DrawBuffers = 10115,
    kGfxCmd_DynamicVBOChunk = 10116,
    kGfxCmd_DynamicVBODraw = 10117,
    kGfxCmd_DisplayListCall = 10118,
    kGfxCmd_DisplayListEnd = 10119,
    kGfxCmd_AcquireThreadOwnership = 10126, // the worker takes the device back
    kGfxCmd_ReleaseThreadOwnership = 10127, // the worker lends the device to the main thread
    kGfxCmd_InsertCustomMarker = 10137,
    kGfxCmd_SetComputeBufferData = 10138,
    kGfxCmd_GetComputeBufferData = 10139,
    kGfxCmd_CopyComputeBufferCount = 10140,
    kGfxCmd_SetRandomWriteTargetTexture = 10141,
    kGfxCmd_SetRandomWriteTargetBuffer = 10142,
    kGfxCmd_ClearRandomWriteTargets = 10143,
    kGfxCmd_CreateComputeProgram = 10144,
    kGfxCmd_DestroyComputeProgram = 10145,
    kGfxCmd_CreateComputeConstantBuffers = 10146,
    kGfxCmd_DestroyComputeConstantBuffers = 10147,
    kGfxCmd_CreateComputeBuffer = 10148,
    kGfxCmd_DestroyComputeBuffer = 10149,
    kGfxCmd_UpdateComputeConstantBuffers = 10150,
    kGfxCmd_SetComputeProgram = 10151,
    kGfxCmd_UpdateComputeResources = 10152,
    kGfxCmd_DispatchComputeProgram = 10153,
    kGfxCmd_DrawNullGeometry = 10154,
    kGfxCmd_DrawNullGeometryIndirect = 10155,
    kGfxCmd_SetStereoTarget = 10158,
    kGfxCmd_SetDisplayTarget = 10159,
};

// The device takes at most this many compute constant buffers in one call.
const unsigned int kMaxComputeConstantBuffers = 16;

// Upload flag bit 0: the data travels as a pointer to the caller's memory.
enum
{
    // The caller's memory has to stay valid and unchanged until the worker has read it, because no
    // copy is in the stream.
    kGfxUploadByPointer = 1,
    kGfxStreamChunkSize = 4096,
    // Comes to 8388608, a whole multiple (2048 times) of the chunk size above.
    kGfxCommandRingSize = 8 * 1024 * 1024,
};

// Payload records. Only the pointer-free ones have a fixed size.
struct GfxCmdClear
{
    UInt32 flags;
    float color[4];
    float depth;
    SInt32 stencil;
};
static_assert(sizeof(GfxCmdClear) == 28, "the clear payload is 28 bytes");
// These two types are defined elsewhere but travel inside or behind the payloads here, so the
// assertions stop the build if their layout changes.
static_assert(sizeof(ChannelAssigns) == 36, "channel assignments are 36 bytes");
static_assert(sizeof(DrawBuffersRange) == 24, "a draw range is 24 bytes");

struct GfxCmdFFLighting
{
    UInt8 on;
    UInt8 separateSpecular;
    // Explicit filler puts colorMaterial at offset 4 without hidden padding and makes the record 8
    // bytes.
    UInt8 zero[2];
    SInt32 colorMaterial;
};

struct GfxCmdSetTexture
{
    // Enumerations travel as SInt32 here and in the records below, giving them a fixed width
    // whatever size the compiler picks for the enum itself.
    SInt32 shaderType;
    SInt32 unit;
    SInt32 samplerUnit;
    TextureID texture;
    SInt32 dimension;
    float bias;
};

struct GfxCmdSetTextureParams
{
    TextureID texture;
    SInt32 dimension;
    SInt32 filter;
    SInt32 wrap;
    SInt32 anisoLevel;
    UInt8 hasMipMap;
    // Fills the three bytes after the flag so that colorSpace lands on a 4-byte boundary.
    UInt8 unused[3];
    SInt32 colorSpace;
};

// Differs from the depth record below by its extra depth field, so the two cannot be read as one
// another.
struct GfxCmdCreateColorSurface
{
    TextureID texture;
    SInt32 width, height, samples, depth, dimension, format;
    UInt32 createFlags;
};

struct GfxCmdCreateDepthSurface
{
    TextureID texture;
    SInt32 width, height, samples, dimension, format;
    UInt32 createFlags;
};

struct GfxCmdRegisterNativeTexture
{
    TextureID texture;
    // An intptr_t can hold either a pointer or an integer name, and its width follows the process.
    intptr_t native;
    UInt8 zero;
};

struct GfxCmdUploadTexture2D
{
    TextureID texture;
    SInt32 dimension, dataSize, width, height, format, mipCount;
    // When kGfxUploadByPointer is set here, a pointer stands in the stream in place of the
    // texture's bytes, so the reader must test it before taking the data.
    UInt32 uploadFlags;
    SInt32 usageMode, colorSpace;
};

// One size is enough because cube faces are square; faceDataSize gives the share of a single face
// next to the total.
struct GfxCmdUploadTextureCube
{
    TextureID texture;
    SInt32 dataSize, faceDataSize, size, format, mipCount;
    UInt32 uploadFlags;
    SInt32 colorSpace;
};

struct GfxCmdUploadTexture3D
{
    TextureID texture;
    SInt32 dataSize, width, height, depth, format, mipCount;
    UInt32 uploadFlags;
};

struct GfxCmdCreateGpuProgram
{
    const char* source; // zero-terminated, alive until the reply
    // The class keyword declares the type in place, which is why it needs no forward declaration
    // at the top.
    class CreateGpuProgramOutput* output;
    // A pointer to the caller's pointer, through which the created program can be handed back; the
    // caller's variable must live until the reply.
    class GpuProgram** result;
};

// Carries no upload flags, unlike the full uploads above, so this record cannot ask for its data
// to be passed by pointer.
struct GfxCmdUploadTextureSubData2D
{
    TextureID texture;
    SInt32 dataSize, mipLevel, x, y, width, height, format, colorSpace;
};

struct GfxCmdPresentFrame
{
    UInt8 signalWhenDone;
    UInt8 hasChannelAssigns;
    UInt8 zero[2];
    SInt32 presentIndex;
};

struct GfxCmdImmediateBegin
{
    SInt32 type;
    SInt32 hasChannelAssigns;
};

// Both pointers lead into the caller's memory, so the caller has to keep them alive until the
// worker has filled them.
struct GfxCmdCaptureScreenshot
{
    SInt32 x, y, width, height;
    unsigned char* pixels;
    bool* result;
};

// The six integers take 24 bytes, so with 8-byte pointers result falls at offset 32 and needs no
// padding before it.
struct GfxCmdReadbackImage
{
    ImageReference* image;
    SInt32 left, bottom, width, height, destX, destY;
    bool* result;
};

struct GfxCmdGrab
{
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    SInt32 x, y, width, height;
};

struct GfxCmdSurfaceFlags
{
    RenderSurfaceBase* surface;
    UInt32 flags;
    UInt32 keepFlags;
};

struct GfxCmdUpdateBuffer
{
    GfxBuffer* buffer;
    SInt32 mode;
    SInt32 label;
    UInt32 size;
    UInt32 flags;
    // A full 32-bit word rather than a byte, so the record has no filler. It is separate from
    // size, so a size can be sent without contents.
    UInt32 hasData;
};

struct GfxCmdWriteBuffer
{
    GfxBuffer* buffer;
    UInt32 offset;
    UInt32 size;
};

// The stream has no lengths, so streamCount and rangeCount must tell the reader how many entries
// to take. At 24 bytes a range, a rangeCount of 3 means 72 bytes.
struct GfxCmdDrawBuffers
{
    IndexBuffer* indexBuffer;
    SInt32 streamCount;
    SInt32 rangeCount;
    VertexDeclaration* declaration;
    ChannelAssigns channels;
};

// Stride times vertex count gives the extent of the vertex data: 4 vertices of stride 24 take 96
// bytes.
struct GfxCmdDynamicVBOChunk
{
    SInt32 vertexStride;
    SInt32 vertexCount;
    SInt32 indexCount;
    SInt32 primitive;
};
static_assert(sizeof(GfxCmdDynamicVBOChunk) == 16, "the dynamic chunk payload is 16 bytes");

struct GfxCmdDynamicVBODraw
{
    ChannelAssigns channels;
    // After the 36 bytes of channels, an 8-byte pointer is aligned to offset 40 and a 4-byte one
    // sits at 36. The record's size therefore depends on the platform and has no assertion.
    VertexDeclaration* declaration;
};

// Guards the material's size, so a field added to that type fails the build here instead of
// silently changing the stream.
static_assert(sizeof(GfxMaterialParams) == 68, "the fixed-function material is 68 bytes");

// Four bytes of count, two flags and two filler bytes make 8.
struct GfxCmdTextureCombinersFlags
{
    SInt32 count;
    UInt8 hasVertexColor;
    UInt8 usesAddSpecular;
    UInt8 zero[2];
};

// Two counts, because one property may own several values and neither number can be worked out
// from the other.
struct GfxCmdMaterialPropertyCounts
{
    SInt32 properties;
    SInt32 values;
};

// One program, parameter set and prepared value size per shader type; the values follow.
struct GfxCmdSetShaders
{
    // The three arrays run in parallel: index i names the program, parameters and value size of
    // one shader type. A larger kShaderTypeCount grows all three.
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParameters* params[kShaderTypeCount];
    SInt32 valueSizes[kShaderTypeCount];
};

struct GfxCmdBeginDynamicBatching
{
    ChannelAssigns channels;
    UInt32 availableChannels;
    UInt32 stride;
    // The real declaration may not exist yet when the command is written, so the record is sent
    // and the worker takes the real one from it on arrival.
    VertexDeclaration* declaration; // the client's record
    UInt32 maxVertices;
    UInt32 maxIndices;
    SInt32 topology;
};

// The vertex data and indices stay the caller's until the worker has batched them.
struct GfxCmdDynamicBatchMesh
{
    // Copied into the record, so the caller may change its own matrix as soon as the command is
    // written; the vertices and indices do not have this freedom.
    float matrix[16];
    VertexBufferData vertices;
    UInt32 firstVertex;
    UInt32 vertexCount;
    const UInt16* indices;
    UInt32 indexCount;
    SInt32 flags;
};

struct GfxCmdDynamicBatchSprite
{
    float matrix[16];
    // Vertices and indices are passed by pointer, as for a mesh, so both arrays must last until
    // the worker has used them.
    const SpriteVertex* vertices;
    UInt32 vertexCount;
    const UInt16* indices;
    UInt32 indexCount;
    UInt8 color[4]; // r, g, b, a
};

// The buffers are the client's records.
struct GfxCmdSkinOnGPU
{
    VertexStreamSource source;
    VertexBuffer* sourceBuffer;
    GPUSkinPoseBuffer* poses;
    VertexBuffer* destination;
    SInt32 vertexCount;
    SInt32 bonesPerVertex;
    UInt32 channelMask;
    UInt8 lastThisFrame;
    // Rounds the single flag byte up to a 4-byte unit.
    UInt8 unused[3];
};

struct GfxCmdCreateSparseTexture
{
    TextureID texture;
    SInt32 width, height, format, mipCount, colorSpace;
    // Receives the tile rectangle, which is 1 x 1 when CreateSparseTextureGL refuses the format or
    // size.
    RectT<int>* result; // the caller's, written before the reply
};

// The tile's data follows when the size is above 0.
struct GfxCmdUploadSparseTile
{
    TextureID texture;
    // A dataSize of 0 means no bytes follow, which corresponds to the null data that makes
    // UploadSparseTextureTileGL release a tile of a sparse level.
    SInt32 tileX, tileY, mip, dataSize, rowPitch;
};

struct ClientDeviceConstantBuffer;
// Names the client's record, whose real handle is filled in by the worker, rather than the handle
// itself.
struct GfxCmdConstantBufferUpdate
{
    ClientDeviceConstantBuffer* buffer;
    UInt32 size;
    UInt32 offset;
    SInt32 bindPoint;
};

struct GfxCmdComputeTexture
{
    TextureID texture;
    SInt32 bindPoint;
};
struct GfxCmdComputeInput
{
    ComputeBufferID buffer;
    SInt32 bindPoint;
};
// Has room for both a buffer and a texture identifier at one bind point, so one record type serves
// either kind of output; inputs use two separate types.
struct GfxCmdComputeOutput
{
    ComputeBufferID buffer;
    TextureID texture;
    UInt32 bindPoint;
};
