/*
 * Records rendering commands into one byte stream and replays them against the graphics device.
 * The recording methods pack their arguments into plain payloads that go through Record and Append
 * to the end of the stream. ExecuteCommandBuffer walks the same bytes, copies each payload out and
 * passes the larger ones to helpers that turn instance IDs and names into live objects. Temporary
 * textures obtained in a replay outlive it in m_TempRTs until a release command or ReleaseTempRTs
 * returns them. Recording and replay must agree on payload layouts, command order in the size
 * table and when extra data follows a mesh record.
 */
#include "Runtime/Camera/RenderingCommandBuffer.h"

#include "PlatformDependent/Linux/Atomic/OSAtomic.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
const unsigned long kInitialStreamSize = 256;
const unsigned long kStreamGrowStep = 8192;
const int kLogModeRepeatingError = 0x100;
const int kLogModeRepeatingWarning = kLogModeWarning;

// Payloads hold no pointers, so their sizes are the same on every build.
struct DrawRendererPayload
{
    SInt32 rendererID;
    SInt32 materialID;
    SInt16 submeshIndex;
    // -1 draws every pass of the material; other values are checked against the pass count only at
    // replay, since the material may have changed by then.
    SInt16 shaderPass;
};
// The fixed part of a mesh record. When both counts are above zero, propertyCount 16-byte
// descriptors and then valueCount floats follow it in the stream; otherwise nothing does.
struct DrawMeshPayload
{
    Matrix4x4f matrix;
    SInt32 meshID;
    SInt32 materialID;
    SInt16 submeshIndex;
    SInt16 shaderPass;
    SInt32 propertyCount;
    SInt32 valueCount;
};
// An identifier inside a record: instance ID, type, name.
struct StoredTarget
{
    SInt32 instanceID;
    SInt32 type;
    SInt32 nameID;
};
// Colour targets as three parallel arrays, one entry per slot in each, so the payload has a fixed
// size however many slots are used. The replay regroups slot i into a StoredTarget before
// resolving it.
struct SetRenderTargetsPayload
{
    SInt32 colorCount;
    SInt32 colorInstanceIDs[RenderingCommandBuffer::kMaxColorTargets];
    SInt32 colorTypes[RenderingCommandBuffer::kMaxColorTargets];
    SInt32 colorNames[RenderingCommandBuffer::kMaxColorTargets];
    StoredTarget depth;
};
// The source may be any texture object, while the destination has to resolve to a render texture.
// A materialID of 0 asks for the plain copy.
struct BlitPayload
{
    StoredTarget source;
    StoredTarget destination;
    SInt32 materialID;
    SInt16 shaderPass;
    // Fills the two bytes after shaderPass explicitly, so that no indeterminate bytes get into the
    // stream and the size stays a multiple of 4.
    SInt16 padding;
};
// Colour components are stored in r, g, b, a order as bare floats, which the replay passes back in
// that order.
struct ClearPayload
{
    float color[4];
    UInt32 flags;
    float depth;
    UInt32 stencil;
};
// The enum-like settings are stored as plain integers and cast to their enum types only when the
// texture is requested from the pool.
struct GetTempRTPayload
{
    SInt32 nameID;
    SInt32 width;
    SInt32 height;
    SInt32 format;
    SInt32 depthFormat;
    SInt32 filterMode;
    SInt32 readWrite;
    SInt32 antiAliasing;
};
struct SetGlobalFloatPayload
{
    SInt32 nameID;
    float value;
};
struct SetGlobalVectorPayload
{
    SInt32 nameID;
    float value[4];
};
// Sixteen floats in the matrix's own memory order: both sides use memcpy on GetPtr(), so no
// transposition takes place.
struct SetGlobalMatrixPayload
{
    SInt32 nameID;
    float value[16];
};
// Holds an identifier and not a texture, so a temporary that an earlier command in the same replay
// creates can be bound here.
struct SetGlobalTexturePayload
{
    SInt32 nameID;
    StoredTarget target;
};

// Indexed by RenderCommandType, so the entries must stay in enum order: entry 2 is the 12-byte
// StoredTarget of SetRenderTarget, entry 7 the single name ID of ReleaseTempRT. The replay steps
// over payloads with these sizes, and a wrong entry would make it read the next command id from
// the middle of a record.
const size_t kPayloadSizes[kRenderCommandCount] = {
    sizeof(DrawRendererPayload),
    sizeof(DrawMeshPayload),
    sizeof(StoredTarget),
    sizeof(SetRenderTargetsPayload),
    sizeof(BlitPayload),
    sizeof(ClearPayload),
    sizeof(GetTempRTPayload),
    sizeof(SInt32),
    sizeof(SetGlobalFloatPayload),
    sizeof(SetGlobalVectorPayload),
    sizeof(SetGlobalMatrixPayload),
    sizeof(SetGlobalTexturePayload),
};
// Pins the layouts, so that a new field or compiler padding fails the build. For DrawMeshPayload:
// 64 bytes of matrix, two IDs (8), two shorts (4) and two counts (8) make 84. Every size is a
// multiple of 4, which keeps the data after a payload aligned.
static_assert(sizeof(DrawRendererPayload) == 12 && sizeof(DrawMeshPayload) == 84 &&
                  sizeof(StoredTarget) == 12 && sizeof(SetRenderTargetsPayload) == 112 &&
                  sizeof(BlitPayload) == 32 && sizeof(ClearPayload) == 28 && sizeof(GetTempRTPayload) == 32 &&
                  sizeof(SetGlobalFloatPayload) == 8 && sizeof(SetGlobalVectorPayload) == 20 &&
                  sizeof(SetGlobalMatrixPayload) == 68 && sizeof(SetGlobalTexturePayload) == 16,
              "the record payloads keep their sizes");
// The descriptors are copied into the stream as raw bytes and read back in place. A multiple of 4
// also lets the floats behind them start aligned without padding.
static_assert(sizeof(MaterialPropertyBlock::Property) == 16, "property descriptors are 16 bytes");

// Rounds up to the next multiple of 4: 13 becomes 16, while 16 stays 16.
size_t Align4(size_t value)
{
    return (value + 3) & ~(size_t)3;
}

// Copies field by field because the two structs order their members differently:
// RenderTextureParam starts with the type, StoredTarget with the instance ID. A memcpy between
// them would mix the values up.
StoredTarget Store(const RenderTextureParam& target)
{
    StoredTarget stored = {target.instanceID, target.type, target.nameID};
    return stored;
}

// Rebuilds a property name from its recorded index, without a string lookup. Index -1 is the mark
// for "no name" that GetAndCheckRT tests.
Glintwork::FastPropertyName NameOf(SInt32 index)
{
    Glintwork::FastPropertyName name;
    name.index = index;
    return name;
}

// Instance IDs come from scripts: the object must be of the kind the command needs.
template <class T> T* Resolve(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The dynamic_cast gives null for an object of another kind, so callers have one null test for
    // both a missing and an unsuitable object.
    return dynamic_cast<T*>(static_cast<Object*>(PPtr<Object>(instanceID)));
}

// The target in place while a replay changes it.
struct SavedTarget
{
    int colorCount;
    RenderSurfaceHandle colors[GfxRenderTargetSetup::kMaxColorSurfaces];
    RenderSurfaceHandle depth;
    RenderTexture* texture;
    CubemapFace face;

    // Captures the state at construction, so the object has to be created before the first command
    // runs.
    explicit SavedTarget(GfxDevice& device)
    {
        // The device's count is capped to the length of the colors array.
        colorCount =
            std::min(device.GetActiveRenderTargetCount(), (int)GfxRenderTargetSetup::kMaxColorSurfaces);
        // Slot 0 is captured even when the device reports no colour target, so Restore passes at
        // least one surface.
        if (colorCount < 1)
            colorCount = 1;
        for (int i = 0; i < colorCount; ++i)
            colors[i] = device.GetActiveRenderColorSurface(i);
        depth = device.GetActiveRenderDepthSurface();
        // The texture and cubemap face are kept beside the raw surfaces because Restore hands all
        // of them to SetActive together.
        texture = RenderTexture::GetActive();
        face = device.GetCurrentCubemapFace();
    }
    void Restore() { RenderTexture::SetActive(colorCount, colors, depth, texture, 0, face, 0); }
};
} // namespace

// The count starts at 1: whoever creates the buffer owns that reference and gives it up with
// Release.
RenderingCommandBuffer::RenderingCommandBuffer()
    : m_Buffer(kInitialStreamSize, kStreamGrowStep)
    , m_TempRTs(kMemDynamicArray)
    , m_Name("Unnamed command buffer")
    , m_RefCount(1)
{
    // Size here means bytes recorded, not capacity: the stream starts empty although its initial
    // memory has been requested.
    m_Buffer.m_Size = 0;
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ReleaseTempRTs();
}

void RenderingCommandBuffer::Retain()
{
    OSAtomicAdd32Barrier(1, &m_RefCount);
}

void RenderingCommandBuffer::Release()
{
    // The atomic add returns the new value, so exactly one caller sees 0 and deletes. Nothing may
    // touch the object after that.
    if (OSAtomicAdd32Barrier(-1, &m_RefCount) == 0)
        delete this;
}

// Resets only the used size; the allocated memory is kept for the next recording.
void RenderingCommandBuffer::ClearCommands()
{
    m_Buffer.m_Size = 0;
}

// Copies raw bytes to the end of the stream without aligning them. On failure the used size is
// unchanged, but a caller that writes several pieces must itself roll back the earlier ones.
bool RenderingCommandBuffer::Append(const void* data, size_t size)
{
    const unsigned long end = m_Buffer.m_Size + size;
    // Grows only when the new end passes the capacity. The buffer pointer is fetched after this
    // step, since growing may move the memory.
    if (end > m_Buffer.GetBufferSize() && !m_Buffer.EnlargeBuffer(m_Buffer.m_Size, end))
        return false;
    memcpy(m_Buffer.GetBuffer() + m_Buffer.m_Size, data, size);
    m_Buffer.m_Size = end;
    return true;
}

bool RenderingCommandBuffer::Record(RenderCommandType id, const void* payload, size_t payloadSize)
{
    // Taken before the alignment, so a rollback also removes any padding.
    const unsigned long start = m_Buffer.m_Size;
    // The id must start where the replay looks for it, which is also the next 4-byte boundary. A
    // DrawRenderer record then takes 4 + 12 = 16 bytes.
    m_Buffer.m_Size = Align4(m_Buffer.m_Size);
    const SInt32 value = id;
    // Without the memory for the whole record nothing of it stays.
    if (!Append(&value, sizeof(value)) || !Append(payload, payloadSize))
    {
        m_Buffer.m_Size = start;
        return false;
    }
    return true;
}

void RenderingCommandBuffer::AddDrawRenderer(int rendererID, int materialID, int submeshIndex, int shaderPass)
{
    // The submesh and pass indices are narrowed to 16 bits here, so -1 survives as -1.
    DrawRendererPayload payload = {rendererID, materialID, (SInt16)submeshIndex, (SInt16)shaderPass};
    Record(kRenderCommandDrawRenderer, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddDrawMesh(const Matrix4x4f& matrix, int meshID, int materialID,
                                         int submeshIndex, int shaderPass,
                                         const MaterialPropertyBlock* properties)
{
    DrawMeshPayload payload;
    payload.matrix = matrix;
    payload.meshID = meshID;
    payload.materialID = materialID;
    payload.submeshIndex = (SInt16)submeshIndex;
    payload.shaderPass = (SInt16)shaderPass;
    // Without a property block both counts are 0, and the replay expects no trailing data.
    payload.propertyCount = properties != nullptr ? (SInt32)properties->GetPropertyCount() : 0;
    payload.valueCount = properties != nullptr ? (SInt32)properties->GetBufferSize() : 0;
    // Remembered here because the record grows in up to three steps. If the descriptors or floats
    // don't fit, the finished header has to go as well; otherwise its counts would promise data
    // that isn't there.
    const unsigned long start = m_Buffer.m_Size;
    if (!Record(kRenderCommandDrawMesh, &payload, sizeof(payload)))
        return;
    // The replay tests the same condition before it reads trailing data, so the two must change
    // together. With 2 properties and 5 floats the whole record takes 4 + 84 + 32 + 20 = 140
    // bytes.
    if (payload.propertyCount > 0 && payload.valueCount > 0)
    {
        // Both parts are whole 4-byte words, so each starts aligned.
        if (!Append(properties->GetPropertiesBegin(),
                    sizeof(MaterialPropertyBlock::Property) * payload.propertyCount) ||
            !Append(properties->GetBufferBegin(), sizeof(float) * payload.valueCount))
            m_Buffer.m_Size = start;
    }
}

void RenderingCommandBuffer::AddSetRenderTarget(const RenderTextureParam& target)
{
    const StoredTarget payload = Store(target);
    Record(kRenderCommandSetRenderTarget, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddSetRenderTarget(int colorCount, const RenderTextureParam* colors,
                                                const RenderTextureParam& depth)
{
    SetRenderTargetsPayload payload;
    payload.colorCount = colorCount;
    // Fills all slots, used or not, so the fixed-size payload holds no uninitialised values.
    // Unused slots get instance ID 0 and name -1, the form of an identifier that names nothing.
    for (int i = 0; i < kMaxColorTargets; ++i)
    {
        const bool used = i < colorCount;
        payload.colorInstanceIDs[i] = used ? colors[i].instanceID : 0;
        payload.colorTypes[i] = used ? colors[i].type : 0;
        payload.colorNames[i] = used ? colors[i].nameID : -1;
    }
    payload.depth = Store(depth);
    Record(kRenderCommandSetRenderTargets, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddBlitRenderTarget(const RenderTextureParam& source,
                                                 const RenderTextureParam& dest, int materialID, int pass)
{
    BlitPayload payload = {Store(source), Store(dest), materialID, (SInt16)pass, 0};
    Record(kRenderCommandBlit, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddClearRenderTarget(UInt32 flags, const ColorRGBAf& color, float depth,
                                                  UInt32 stencil)
{
    ClearPayload payload = {{color.r, color.g, color.b, color.a}, flags, depth, stencil};
    Record(kRenderCommandClearRenderTarget, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddGetTempRT(int nameID, int width, int height, int format, int depthFormat,
                                          int filter, int readWrite, int antiAliasing)
{
    GetTempRTPayload payload = {nameID, width, height, format, depthFormat, filter, readWrite, antiAliasing};
    Record(kRenderCommandGetTempRT, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddReleaseTempRT(int nameID)
{
    // Copied into an SInt32 so that the payload has the width the size table gives for this
    // command.
    const SInt32 payload = nameID;
    Record(kRenderCommandReleaseTempRT, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddSetGlobalFloat(int nameID, float value)
{
    SetGlobalFloatPayload payload = {nameID, value};
    Record(kRenderCommandSetGlobalFloat, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddSetGlobalVector(int nameID, const Vector4f& value)
{
    SetGlobalVectorPayload payload = {nameID, {value.x, value.y, value.z, value.w}};
    Record(kRenderCommandSetGlobalVector, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddSetGlobalMatrix(int nameID, const Matrix4x4f& value)
{
    SetGlobalMatrixPayload payload;
    payload.nameID = nameID;
    memcpy(payload.value, value.GetPtr(), sizeof(payload.value));
    Record(kRenderCommandSetGlobalMatrix, &payload, sizeof(payload));
}

void RenderingCommandBuffer::AddSetGlobalTexture(int nameID, const RenderTextureParam& texture)
{
    SetGlobalTexturePayload payload = {nameID, Store(texture)};
    Record(kRenderCommandSetGlobalTexture, &payload, sizeof(payload));
}

// ---------------------------------------------------------------------------------------------
// Temporaries and identifiers

void RenderingCommandBuffer::ReleaseTempRTs()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // An entry can hold null, because a replay also records a request that the pool couldn't fill.
    // Without a pool the entries are just dropped.
    for (TempRT& entry : m_TempRTs)
        if (entry.texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.texture);
    m_TempRTs.clear();
}

// Searches from the front, so if a name was obtained more than once, the entry nearest the front
// wins.
int RenderingCommandBuffer::FindTempRTIndex(Glintwork::FastPropertyName name) const
{
    for (size_t i = 0; i < m_TempRTs.size(); ++i)
        if (m_TempRTs[i].name == name)
            return (int)i;
    return -1;
}

// Null means either that the name isn't held or that its texture couldn't be obtained; use
// FindTempRTIndex to tell the two apart.
RenderTexture* RenderingCommandBuffer::FindTempRT(Glintwork::FastPropertyName name) const
{
    const int index = FindTempRTIndex(name);
    return index >= 0 ? m_TempRTs[index].texture : nullptr;
}

bool RenderingCommandBuffer::GetAndCheckRT(int type, Glintwork::FastPropertyName name,
                                           const char* commandText, RenderTexture*& texture) const
{
    // Built-in types take precedence over the name and overwrite texture, even with null when
    // there is no current camera.
    if (type >= kBuiltinRTCurrentActive && type < kBuiltinRenderTextureTypeCount)
    {
        RenderManager* manager = GetRenderManagerPtr();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        texture =
            camera != nullptr ? camera->GetBuiltinRenderTexture((BuiltinRenderTextureType)type) : nullptr;
        // For these two types null is a valid answer and not a failure; SetRenderTargetsCommand,
        // for one, turns a null texture into the back buffer surfaces.
        if (texture != nullptr || type == kBuiltinRTCurrentActive || type == kBuiltinRTCameraTarget)
            return true;
        LogRepeatingStringWithFlags(
            Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type,
                   m_Name.c_str(), commandText),
            kLogModeRepeatingWarning);
        return false;
    }
    // A plain object identifier: texture keeps what the caller put there, which may be null, and
    // the result is still true. Callers therefore must initialise it first.
    if (name.index == -1)
        return true;
    // From here on the caller's value is replaced, so a missing temporary leaves texture null
    // along with the false result.
    texture = FindTempRT(name);
    if (texture != nullptr)
        return true;
    LogRepeatingStringWithFlags(
        Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)", name.GetName(),
               m_Name.c_str(), commandText),
        kLogModeRepeatingWarning);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Replay

namespace
{
// What the command helpers share during one replay. It holds references to the caller's objects,
// so it must not outlive ExecuteCommandBuffer.
struct ReplayState
{
    RenderingCommandBuffer& buffer;
    Glintwork::ShaderPassContext& context;
    GfxDevice& device;
    // Set by the commands that may switch the render target, to tell the end of the replay that
    // the saved one has to be put back.
    bool targetChanged;
};

// Looks up the instance ID first and lets GetAndCheckRT replace the result for built-in and
// temporary identifiers. With name -1, a non-built-in type and instance ID 0, this yields a null
// texture and true.
bool ResolveTarget(const RenderingCommandBuffer& buffer, const StoredTarget& target, const char* text,
                   RenderTexture*& texture)
{
    texture = Resolve<RenderTexture>(target.instanceID);
    return buffer.GetAndCheckRT(target.type, NameOf(target.nameID), text, texture);
}

void DrawRendererCommand(const DrawRendererPayload& p, ReplayState& state)
{
    Renderer* renderer = Resolve<Renderer>(p.rendererID);
    // The material is looked up only if the renderer exists, so the single test below covers
    // either one missing. Such a draw is skipped without a log message.
    Orvex::Material* material = renderer != nullptr ? Resolve<Orvex::Material>(p.materialID) : nullptr;
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    const int passCount = material->GetPassCount();
    AABB bounds;
    renderer->GetWorldAABB(bounds); // refreshes the transform information when it is dirty
    const BaseRenderer::TransformInfo& info = renderer->GetTransformInfo();
    SetupObjectMatrix(info.worldMatrix, info.transformType);
    // The recorded submesh index goes through the renderer, which maps it to the subset index that
    // Render takes.
    const int subset = renderer->GetSubsetIndex(p.submeshIndex);
    if (p.shaderPass == -1)
    {
        // Passes run in material order. One for which SetPass returns no channels is skipped and
        // the loop goes on with the next.
        for (int pass = 0; pass < passCount; ++pass)
            if (const ChannelAssigns* channels = material->SetPass(pass, state.context, 0, true))
                renderer->Render(subset, *channels);
        return;
    }
    if (p.shaderPass < 0 || p.shaderPass >= passCount)
    {
        LogRepeatingStringWithFlags(
            Format("RenderingCommandBuffer: invalid pass index %i in DrawRenderer", (int)p.shaderPass),
            kLogModeRepeatingError);
        return;
    }
    if (const ChannelAssigns* channels = material->SetPass(p.shaderPass, state.context, 0, true))
        renderer->Render(subset, *channels);
}

void DrawMeshCommand(const DrawMeshPayload& p, const MaterialPropertyBlock::Property* properties,
                     const float* values, ReplayState& state)
{
    Orvex::Material* material = Resolve<Orvex::Material>(p.materialID);
    // The mesh stays null when the material is missing, so one test covers both.
    Mesh* mesh = material != nullptr ? Resolve<Mesh>(p.meshID) : nullptr;
    if (mesh == nullptr)
        return;
    // Borrows the recorded descriptors and values without copying them.
    const bool hasBlock = properties != nullptr;
    MaterialPropertyBlock block(const_cast<MaterialPropertyBlock::Property*>(properties),
                                hasBlock ? (size_t)p.propertyCount : 0, const_cast<float*>(values),
                                hasBlock ? (size_t)p.valueCount : 0);
    const int passCount = material->GetPassCount();
    SetupObjectMatrix(p.matrix, 1);
    // Draws one pass. The property block is given to the device after SetPass and again for every
    // pass, just before the mesh is drawn; without recorded properties it is an empty block.
    auto draw = [&](int pass)
    {
        if (const ChannelAssigns* channels = material->SetPass(pass, state.context, 0, true))
        {
            state.device.SetMaterialProperties(block);
            DrawUtil::DrawMeshRaw(*channels, *mesh, p.submeshIndex, 0);
        }
    };
    if (p.shaderPass == -1)
    {
        for (int pass = 0; pass < passCount; ++pass)
            draw(pass);
        return;
    }
    if (p.shaderPass < 0 || p.shaderPass >= passCount)
    {
        LogRepeatingStringWithFlags(
            Format("RenderingCommandBuffer: invalid pass index %i in DrawMesh", (int)p.shaderPass),
            kLogModeRepeatingError);
        return;
    }
    draw(p.shaderPass);
}

void SetRenderTargetsCommand(const SetRenderTargetsPayload& p, ReplayState& state)
{
    // Keeps the count within the local array and the payload's slots: 0 becomes 1 and 12 becomes
    // 8.
    const int count = std::max(1, std::min((int)p.colorCount, (int)RenderingCommandBuffer::kMaxColorTargets));
    RenderSurfaceHandle colors[RenderingCommandBuffer::kMaxColorTargets];
    RenderTexture* first = nullptr;
    bool allGood = true;
    for (int i = 0; i < count; ++i)
    {
        const StoredTarget slot = {p.colorInstanceIDs[i], p.colorTypes[i], p.colorNames[i]};
        RenderTexture* texture = nullptr;
        // The &= evaluates each lookup even after a failure, so every missing target gets its own
        // warning.
        allGood &= ResolveTarget(state.buffer, slot, "SetRenderTarget color buffer", texture);
        // The texture's surfaces are read next, so it has to be created before that.
        EnsureRenderTextureIsCreated(texture);
        colors[i] =
            texture != nullptr ? texture->GetColorSurfaceHandle() : state.device.GetBackBufferColorSurface();
        // SetActive takes a single texture beside the surface list, and slot 0 supplies it.
        if (i == 0)
            first = texture;
    }
    RenderTexture* depthTexture = nullptr;
    allGood &= ResolveTarget(state.buffer, p.depth, "SetRenderTarget depth buffer", depthTexture);
    EnsureRenderTextureIsCreated(depthTexture);
    const RenderSurfaceHandle depth = depthTexture != nullptr ? depthTexture->GetDepthSurfaceHandle()
                                                              : state.device.GetBackBufferDepthSurface();
    // All or nothing: if one identifier fails, the former target stays active, and later commands
    // draw into that.
    if (!allGood)
        return;
    RenderTexture::SetActive(count, colors, depth, first, 0, kCubeFaceUnknown, 0);
    state.targetChanged = true;
}

void BlitCommand(const BlitPayload& p, ReplayState& state)
{
    // Starts as null, so that after the check a non-null value means a built-in or temporary
    // texture was found.
    RenderTexture* found = nullptr;
    const bool sourceGood =
        state.buffer.GetAndCheckRT(p.source.type, NameOf(p.source.nameID), "Blit source", found);
    // A plain source is resolved as Texture and not through ResolveTarget, which would turn any
    // texture that isn't a render texture into null.
    Texture* source = found != nullptr ? static_cast<Texture*>(found) : Resolve<Texture>(p.source.instanceID);
    RenderTexture* destination = nullptr;
    const bool destinationGood = ResolveTarget(state.buffer, p.destination, "Blit destination", destination);
    if (!sourceGood || !destinationGood)
        return;
    // An ID that no longer leads to a material falls back to the plain copy, as 0 does.
    Orvex::Material* material = p.materialID != 0 ? Resolve<Orvex::Material>(p.materialID) : nullptr;
    if (material != nullptr)
        ImageFilters::Blit(source, destination, material, p.shaderPass, true, kCubeFaceUnknown);
    else
        ImageFilters::Blit(source, destination);
    // Set after either kind of blit, so the target from before the replay is restored at the end.
    state.targetChanged = true;
}

RenderTexture* GetTempRTCommand(const GetTempRTPayload& p, ReplayState& state)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // Script sizes reach the pool: a side beyond the largest render texture is capped.
    const int largest = std::max(1, gGraphicsCaps.maxRenderTextureSize);
    // With a limit of 8192, a recorded width of 10000 becomes 8192 and 512 stays 512. Each side is
    // capped separately, so the aspect ratio can change.
    const int width = std::min((int)p.width, largest);
    const int height = std::min((int)p.height, largest);
    RenderTexture* texture = pool != nullptr
                                 ? pool->GetTempBuffer(width, height, (DepthBufferFormat)p.depthFormat,
                                                       (RenderTextureFormat)p.format, 0,
                                                       (RenderTextureReadWrite)p.readWrite, p.antiAliasing)
                                 : nullptr;
    if (texture != nullptr)
    {
        texture->SetFilterMode(p.filterMode);
        // Publishes the texture under its own name, so shaders in later draws can sample it
        // without a separate SetGlobalTexture command.
        state.context.m_Properties.SetTexture(NameOf(p.nameID), texture);
    }
    return texture;
}
} // namespace

void RenderingCommandBuffer::ExecuteCommandBuffer(Glintwork::ShaderPassContext& passContext)
{
    // Returns before any state is saved, so an empty buffer leaves the device alone.
    if (m_Buffer.m_Size == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Never used by name again: its work lies in its construction and destruction, around draws
    // that change the object matrix.
    DeviceMVPMatricesState savedMatrices(device);
    SavedTarget savedTarget(device);
    const bool savedStencil = Glintwork::g_GlobalAllowShaderStencil;
    // Stencil use is allowed for the whole replay, and the caller's setting returns at the end.
    // Leave the loop with break and not return, or this flag and the render target won't be put
    // back.
    Glintwork::g_GlobalAllowShaderStencil = true;
    ReplayState state = {*this, passContext, device, false};

    const char* data = m_Buffer.GetBuffer();
    const size_t size = (size_t)m_Buffer.m_Size;
    // Out of range on purpose: "previous command: 12" in the error below means that the very first
    // id was bad.
    int previous = kRenderCommandCount;
    size_t offset = 0;
    while (offset < size)
    {
        // Mirrors the alignment in Record.
        offset = Align4(offset);
        SInt32 id;
        memcpy(&id, data + offset, sizeof(id));
        offset += sizeof(id);
        if (id < 0 || id >= kRenderCommandCount)
        {
            LogRepeatingStringWithFlags(
                Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", (int)id,
                       previous, m_Name.c_str()),
                kLogModeRepeatingError);
            // Without a known id there is no payload size, so the next record can't be located and
            // the replay has to stop.
            break;
        }
        const char* payload = data + offset;
        // The offset moves past the payload before the command runs, so the cases need not advance
        // it. Only DrawMesh does so again, for its trailing data.
        offset += kPayloadSizes[id];
        // A payload that reaches beyond the recorded bytes ends the replay before anything of it
        // is read.
        if (offset > size)
            break;
        switch (id)
        {
        case kRenderCommandDrawRenderer:
        {
            DrawRendererPayload p;
            // Each case copies its payload into a local struct, which avoids reading typed data
            // through a char pointer.
            memcpy(&p, payload, sizeof(p));
            DrawRendererCommand(p, state);
            break;
        }
        case kRenderCommandDrawMesh:
        {
            DrawMeshPayload p;
            memcpy(&p, payload, sizeof(p));
            const MaterialPropertyBlock::Property* properties = nullptr;
            const float* values = nullptr;
            // Must match the condition in AddDrawMesh. For 2 properties and 5 floats the offset
            // moves on by 32 + 20 = 52 bytes, to the next record.
            if (p.propertyCount > 0 && p.valueCount > 0)
            {
                offset = Align4(offset);
                properties = reinterpret_cast<const MaterialPropertyBlock::Property*>(data + offset);
                offset += sizeof(MaterialPropertyBlock::Property) * (size_t)p.propertyCount;
                offset = Align4(offset);
                values = reinterpret_cast<const float*>(data + offset);
                offset += sizeof(float) * (size_t)p.valueCount;
            }
            DrawMeshCommand(p, properties, values, state);
            break;
        }
        case kRenderCommandSetRenderTarget:
        {
            StoredTarget p;
            memcpy(&p, payload, sizeof(p));
            RenderTexture* texture = nullptr;
            // If the identifier can't be resolved, the current target stays and the replay
            // continues with the next command.
            if (ResolveTarget(*this, p, "SetRenderTarget", texture))
            {
                RenderTexture::SetActive(texture, 0, kCubeFaceUnknown, 0);
                state.targetChanged = true;
            }
            break;
        }
        case kRenderCommandSetRenderTargets:
        {
            SetRenderTargetsPayload p;
            memcpy(&p, payload, sizeof(p));
            SetRenderTargetsCommand(p, state);
            break;
        }
        case kRenderCommandBlit:
        {
            BlitPayload p;
            memcpy(&p, payload, sizeof(p));
            BlitCommand(p, state);
            break;
        }
        case kRenderCommandClearRenderTarget:
        {
            ClearPayload p;
            memcpy(&p, payload, sizeof(p));
            // Clears whichever target is active at this point of the stream. The target itself
            // doesn't change, so targetChanged isn't set.
            device.Clear(p.flags, ColorRGBAf(p.color[0], p.color[1], p.color[2], p.color[3]), p.depth,
                         p.stencil);
            break;
        }
        case kRenderCommandGetTempRT:
        {
            GetTempRTPayload p;
            memcpy(&p, payload, sizeof(p));
            TempRT entry = {NameOf(p.nameID), GetTempRTCommand(p, state)};
            // The entry is added even when the texture is null, so a later release command still
            // finds the name and removes it.
            m_TempRTs.push_back(entry);
            break;
        }
        case kRenderCommandReleaseTempRT:
        {
            SInt32 nameID;
            memcpy(&nameID, payload, sizeof(nameID));
            const int index = FindTempRTIndex(NameOf(nameID));
            // Releasing a name that isn't held does nothing.
            if (index >= 0)
            {
                if (m_TempRTs[index].texture != nullptr)
                    GetRenderBufferManager().ReleaseTempBuffer(m_TempRTs[index].texture);
                // Fills the gap with the last entry and doesn't keep the order: releasing A from
                // A, B, C leaves C, B. When the entry is itself the last, this is a
                // self-assignment before the pop.
                m_TempRTs[index] = m_TempRTs.back();
                m_TempRTs.pop_back();
            }
            break;
        }
        case kRenderCommandSetGlobalFloat:
        {
            SetGlobalFloatPayload p;
            memcpy(&p, payload, sizeof(p));
            // Global values go into the caller's pass context. They affect the draws that follow
            // in the stream, and nothing here puts the old values back after the replay.
            passContext.m_Properties.SetFloat(NameOf(p.nameID), p.value);
            break;
        }
        case kRenderCommandSetGlobalVector:
        {
            SetGlobalVectorPayload p;
            memcpy(&p, payload, sizeof(p));
            passContext.m_Properties.SetVector(NameOf(p.nameID),
                                               Vector4f(p.value[0], p.value[1], p.value[2], p.value[3]));
            break;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            SetGlobalMatrixPayload p;
            memcpy(&p, payload, sizeof(p));
            Matrix4x4f matrix;
            memcpy(matrix.GetPtr(), p.value, sizeof(p.value));
            passContext.m_Properties.SetMatrix(NameOf(p.nameID), matrix);
            break;
        }
        case kRenderCommandSetGlobalTexture:
        {
            SetGlobalTexturePayload p;
            memcpy(&p, payload, sizeof(p));
            RenderTexture* texture = nullptr;
            // An identifier that can't be resolved leaves the property as it was.
            if (ResolveTarget(*this, p.target, "SetGlobalTexture", texture))
                passContext.m_Properties.SetTexture(NameOf(p.nameID), texture);
            break;
        }
        }
        // Reached by each handled command, as the breaks above leave only the switch.
        previous = id;
    }

    // Skipped when no command switched the target, which saves a needless SetActive.
    if (state.targetChanged)
        savedTarget.Restore();
    Glintwork::g_GlobalAllowShaderStencil = savedStencil;
}
