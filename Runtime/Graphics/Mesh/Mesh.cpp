/*
 * Holds a mesh's vertex bytes, 16-bit indices, submesh ranges, bounds and skinning data, and turns
 * them into device buffers on demand. Setters take a private copy of the shared data if another
 * reader holds it, change the bytes, set dirty flags and message the mesh's users. GetMeshBuffers
 * then has CreateMesh upload what the flags name. UploadMeshData fits the vertex format to the
 * device, uploads, and may free the bytes, after which the device buffers are what drawing relies
 * on. References into the shared data must be fetched after UnshareMeshData, which can replace it.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"

#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The most SetVertices accepts; the highest index is then 65534, which fits the 16-bit index
// buffer.
const unsigned kMaxVertexCount = 65535;

// Shared by the meshes: the first AwakeFromLoad that needs an ID makes it, and MainThreadCleanup
// hands the IDs back.
UniqueIDGenerator* s_MeshIDGenerator = nullptr;

// The other channels keep their default entries; callers name the one channel in the add mask that
// goes with this layout.
VertexChannelsLayout SingleChannelLayout(ShaderChannel channel, VertexChannelFormat format, int dimension)
{
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    layout.channels[channel].format = format;
    layout.channels[channel].dimension = (UInt8)dimension;
    return layout;
}

// The format must take exactly two size_t values, as %zu. Text beyond 255 characters is cut off.
void LogFormatted(const char* format, size_t a, size_t b, int instanceID, int mode = kLogModeError)
{
    char buffer[256];
    snprintf(buffer, sizeof(buffer), format, a, b);
    DebugStringToFile(buffer, 0, __FILE__, __LINE__, mode, instanceID);
}

AABB ZeroAABB()
{
    return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

// The vertices 16-bit indices reach.
const unsigned kIndexedVerticesMarked = 65536;

// Widens the box by the positions of vertices 0 to count - 1, or of the indexed vertices below
// vertexCount; false when none was taken. minps and maxps pick as FloatMin and FloatMax do, two running
// boxes halve the dependency chains, and the 16-byte loads stay inside the vertex bytes and their
// padding. allVertices, when given, is this function's box of every vertex: indices that name every
// vertex take it as it is.
bool EncapsulatePositions(MinMaxAABB& box, const UInt8* positions, int stride, const UInt16* indices,
                          unsigned count, unsigned vertexCount, const MinMaxAABB* allVertices = nullptr)
{
    bool any = false;
#if defined(__SSE2__)
    const __m128 infinity = _mm_set1_ps(Vector3f::infinityVec.x);
    // Starting from plus and minus infinity lets the first vertex set both corners without a
    // special case.
    __m128 lo[2] = {infinity, infinity};
    __m128 hi[2] = {_mm_sub_ps(_mm_setzero_ps(), infinity), _mm_sub_ps(_mm_setzero_ps(), infinity)};
    const auto take = [&](unsigned i, int lane)
    {
        const unsigned vertex = indices != nullptr ? indices[i] : i;
        if (vertex >= vertexCount)
            return;
        // Loads 16 bytes for a 12-byte position. The fourth lane holds whatever follows it and is
        // dropped when the boxes are stored as vectors.
        const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(positions + (size_t)vertex * stride));
        lo[lane] = _mm_min_ps(lo[lane], p);
        hi[lane] = _mm_max_ps(hi[lane], p);
        any = true;
    };
    // Indices that name most vertices, usually several times each and in no set order: note which
    // are named, then read each of those once, in vertex order. A byte per vertex, so that each
    // mark is a plain store, with no read of a word the mark before it may still be writing.
    if (indices != nullptr && count >= vertexCount / 2)
    {
        // 16-bit indices name no vertex past the first 65536.
        const unsigned marked = vertexCount < kIndexedVerticesMarked ? vertexCount : kIndexedVerticesMarked;
        // Counting up the marks costs a pass over the vertices, so it is done for at least half as
        // many indices as vertices: with 1000 vertices, from 500 indices on. Repeated indices then
        // cost one store, not another position load.
        dynamic_array<UInt8> named((size_t)marked, (UInt8)0, kMemTempAlloc);
        UInt8* marks = named.data();
        for (unsigned k = 0; k < count; ++k)
        {
            const unsigned vertex = indices[k];
            if (vertex < marked)
                marks[vertex] = 1;
        }
        // The same vertices, in the same order and running boxes, as the pass over all of them.
        if (allVertices != nullptr && marked == vertexCount && marked > 0 &&
            memchr(marks, 0, marked) == nullptr)
        {
            box.Encapsulate(*allVertices);
            return true;
        }
        indices = nullptr; // take() now reads vertex numbers, not index positions
        unsigned v = 0;
        for (; v + 2 <= marked; v += 2)
        {
            if (marks[v] != 0)
                take(v, 0);
            if (marks[v + 1] != 0)
                take(v + 1, 1);
        }
        if (v < marked && marks[v] != 0)
            take(v, 0);
    }
    else
    {
        unsigned i = 0;
        for (; i + 2 <= count; i += 2)
        {
            take(i, 0);
            take(i + 1, 1);
        }
        if (i < count)
            take(i, 0);
    }
    float both[2][4];
    _mm_storeu_ps(both[0], _mm_min_ps(lo[0], lo[1]));
    _mm_storeu_ps(both[1], _mm_max_ps(hi[0], hi[1]));
    // With no vertex taken the lanes still hold the infinities they started with, so the caller's
    // box is left alone.
    if (any)
        box.Encapsulate(MinMaxAABB(Vector3f(both[0][0], both[0][1], both[0][2]),
                                   Vector3f(both[1][0], both[1][1], both[1][2])));
#else
    for (unsigned i = 0; i < count; ++i)
    {
        const unsigned vertex = indices != nullptr ? indices[i] : i;
        if (vertex >= vertexCount)
            continue;
        Vector3f p;
        memcpy(&p, positions + (size_t)vertex * stride, sizeof(p));
        box.Encapsulate(p);
        any = true;
    }
#endif
    return any;
}
} // namespace

// A null m_Prev means the node is in no list, which makes a repeated call harmless. The list is a
// ring through the mesh's own head node, so a linked node has two neighbours and needs no end
// cases.
void MeshUserNode::RemoveFromList()
{
    if (m_Prev == nullptr)
        return;
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
}

// The head node points at itself, which is the empty user list, and one empty submesh is there
// from the start. The new shared data comes with the one reference that this mesh gives up in
// MainThreadCleanup or the destructor.
Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_SharedData(ORVEX_NEW(SharedMeshData, kMemVertexData)())
    , m_CachedBonesAABB(kMemGeometry)
    , m_MaxBoneIndex(-1)
    , m_LocalAABB(ZeroAABB())
    , m_ObjectUsers(nullptr)
{
    m_ObjectUsers.m_Prev = m_ObjectUsers.m_Next = &m_ObjectUsers;
    m_SubMeshes.resize(1);
    memset(&m_VertexBufferData, 0, sizeof(m_VertexBufferData));
}

// After MainThreadCleanup the list is empty and m_SharedData is null, so this finishes the job
// just for a mesh that skipped it. Unlinking the nodes keeps users from pointing into a dead ring.
Mesh::~Mesh()
{
    InvalidateGpuSkinSourceBuffers();
    while (m_ObjectUsers.m_Next != &m_ObjectUsers)
        m_ObjectUsers.m_Next->RemoveFromList();
    if (m_SharedData != nullptr)
        m_SharedData->Release();
}

// Users hear of the deletion while the mesh data is still there, and are unlinked afterwards. From
// the release on m_SharedData is null, so the methods that read it must not be called any more.
void Mesh::MainThreadCleanup()
{
    NotifyObjectUsers(kDidDeleteMesh);
    while (m_ObjectUsers.m_Next != &m_ObjectUsers)
        m_ObjectUsers.m_Next->RemoveFromList();
    m_IntermediateUsers.Notify(kImNotifyAssetDeleted);
    m_IntermediateUsers.Clear();
    m_CollisionMesh.Cleanup();
    UnloadFromGfxDevice();
    // Readers that still hold the data keep it alive; the last of them frees it.
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    m_SharedData = nullptr;
    if (m_InternalMeshID != 0 && s_MeshIDGenerator != nullptr)
        s_MeshIDGenerator->DestroyID(m_InternalMeshID);
    m_InternalMeshID = 0;
    Super::MainThreadCleanup();
}

// Uploads at once and, for a mesh that is not readable, lets the bytes go. A reload comes through
// here again but keeps the ID it already has.
void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UploadMeshData(!m_IsReadable);
    if (m_InternalMeshID == 0)
    {
        if (s_MeshIDGenerator == nullptr)
            s_MeshIDGenerator = ORVEX_NEW(UniqueIDGenerator, kMemGeometry)(kMemGeometry);
        m_InternalMeshID = s_MeshIDGenerator->CreateID();
    }
}

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_CollisionMesh.AwakeFromLoadThreaded(*this, m_MeshUsageFlags);
}

// Sharing ---------------------------------------------------------------------------------------

SharedMeshData* Mesh::AcquireSharedMeshData()
{
    // The caller owns this reference and must release it. While it is held, edits that go through
    // UnshareMeshData land in a copy, so the caller's view stays as it was.
    m_SharedData->AddRef();
    return m_SharedData;
}

void Mesh::UnshareMeshData()
{
    // References are taken only on the main thread, which is this one: a plain read suffices.
    if (m_SharedData->GetRefCount() == 1)
        return;
    // Copies the whole of the shared data, vertices, indices and skin alike. Pointers and
    // references taken earlier still lead to the old data, which the remaining holders own.
    SharedMeshData* copy = ORVEX_NEW(SharedMeshData, kMemVertexData)(*m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

// Users -----------------------------------------------------------------------------------------

void Mesh::AddObjectUser(MeshUserNode& node)
{
    // Leaves whatever list the node was in, so it belongs to one mesh at a time. It goes in front
    // of the head, which is the end of the ring, and users are therefore messaged in the order
    // they were added.
    node.RemoveFromList();
    node.m_Prev = m_ObjectUsers.m_Prev;
    node.m_Next = &m_ObjectUsers;
    m_ObjectUsers.m_Prev->m_Next = &node;
    m_ObjectUsers.m_Prev = &node;
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageData data;
    data.SetData(static_cast<Object*>(this), GetClassIDStatic());
    for (MeshUserNode* node = m_ObjectUsers.m_Next; node != &m_ObjectUsers;)
    {
        // The user may unlink itself while it handles the message.
        MeshUserNode* next = node->m_Next;
        SendMessageDirect(*node->m_User, message, data);
        node = next;
    }
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kDidModifyBounds);
    m_IntermediateUsers.Notify(kImNotifyBoundsChanged);
}

// Flags are added to, so an earlier change still waiting for upload is not lost. Positions and
// indices also decide the collision data and the bone boxes; a change to other channels leaves
// those valid.
void Mesh::SetChannelsDirty(UInt32 channels, bool indicesDirty)
{
    m_VerticesDirty |= channels != 0;
    m_IndicesDirty |= indicesDirty;
    if ((channels & kPositionBit) || indicesDirty)
    {
        m_CollisionMesh.VertexDataHasChanged();
        m_CachedBonesAABB.clear_dealloc();
    }
    NotifyObjectUsers(kDidModifyMesh);
}

// Vertices --------------------------------------------------------------------------------------

VertexStreamsLayout Mesh::CalculateStreamsLayout() const
{
    // Meshes that are skinned or have blend shapes keep the channels rewritten by deformation in
    // streams of their own.
    if (!m_SharedData->m_Skin.m_Skin.empty() || !m_Shapes.channels.empty())
        return VertexLayouts::kVertexStreamsSkinnedHotColdSplit;
    VertexStreamsLayout layout = GetVertexData().GetStreamsLayout();
    // Stream 0 is given whatever streams 1 to 3 do not claim, including channels the mesh lacks,
    // so a channel added later has a stream to go to.
    layout.channelMasks[0] =
        kShaderChannelsAll & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

void Mesh::ResizeVertices(unsigned vertexCount, UInt32 shaderChannels)
{
    ResizeVertices(vertexCount, shaderChannels, 0, VertexLayouts::kVertexChannelsDefault,
                   CalculateStreamsLayout());
}

void Mesh::ResizeVertices(unsigned vertexCount, UInt32 shaderChannels, UInt32 formatChannels,
                          const VertexChannelsLayout& channels)
{
    ResizeVertices(vertexCount, shaderChannels, formatChannels, channels, CalculateStreamsLayout());
}

void Mesh::ResizeVertices(unsigned vertexCount, UInt32 shaderChannels, UInt32 formatChannels,
                          const VertexChannelsLayout& channels, const VertexStreamsLayout& streams)
{
    const UInt32 current = GetAvailableChannels();
    // Nothing to do when the count matches, no channel is missing or surplus, and no format is
    // asked for. A nonzero formatChannels gets past this even if the formats already match.
    if (vertexCount == GetVertexCount() && (shaderChannels & ~current) == 0 && formatChannels == 0 &&
        (current & ~shaderChannels) == 0)
        return;
    UnshareMeshData();
    VertexData& data = m_SharedData->m_VertexData;
    // Swizzled colour bytes converted to another format would come out with red and blue swapped.
    const UInt32 colorBit = 1u << kShaderChannelColor;
    if ((current & colorBit) && (formatChannels & colorBit) &&
        channels.channels[kShaderChannelColor].format != kChannelFormatColor)
        UnswizzleVertexColors(true);
    // Adds the missing and reformatted channels and removes the surplus. From position and normal
    // to position and colour, that adds colour and drops normal.
    data.Resize(vertexCount, formatChannels | (shaderChannels & ~current), current & ~shaderChannels, streams,
                channels);
    dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skin.m_Skin;
    if (!skin.empty())
    {
        // Keeps one influence per vertex: new vertices get zero weights, and when the mesh shrinks
        // the tail is cut.
        BoneInfluence zero;
        memset(&zero, 0, sizeof(zero));
        skin.resize_initialized(vertexCount, zero);
    }
    m_VerticesDirty = true;
}

// Changes the layout at the present vertex count. It neither unshares the data nor sets a dirty
// flag nor messages users; that is left to the callers.
void Mesh::ResizeChannelInPlace(UInt32 add, UInt32 remove, const VertexChannelsLayout& layout)
{
    VertexData& data = m_SharedData->m_VertexData;
    data.Resize(data.GetVertexCount(), add, remove, CalculateStreamsLayout(), layout);
}

void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    if (count > kMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", this);
        return;
    }
    const unsigned oldCount = GetVertexCount();
    // Shrinking is refused while a stored index still names a vertex that would go: with index 9
    // in use, the count cannot drop below 10. Growing needs no such test.
    if (count < oldCount && !ValidateVertexCount((unsigned)count, nullptr, 0))
    {
        ErrorStringObject(
            "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
            "by the triangles array.",
            this);
        return;
    }
    UnshareMeshData();
    if (count != oldCount)
    {
        // Taken before the resize, and without positions, because those are about to be written
        // for the whole range.
        const UInt32 others = GetAvailableChannels() & ~kPositionBit;
        ResizeVertices((unsigned)count, GetAvailableChannels() | kPositionBit);
        // The added vertices get default values in the other channels; the supplied array says
        // nothing about them.
        if (oldCount > 0 && oldCount < count && others != 0)
            ClearVertexDataChannels(oldCount, (unsigned)count - oldCount, others, m_SharedData->m_VertexData);
    }
    // Brings positions back to the default format even when the count is unchanged, in case the
    // channel was laid out differently.
    ResizeChannelInPlace(kPositionBit, 0, VertexLayouts::kVertexChannelsDefault);
    VertexData& data = m_SharedData->m_VertexData;
    if (count > 0 && positions != nullptr && data.GetDataPtr() != nullptr)
    {
        VertexDataInfo source;
        // The cast only satisfies the signature: the caller's array is the source of the copy.
        source.SetAsSingleChannel(const_cast<Vector3f*>(positions), (unsigned)count, kShaderChannelVertex,
                                  ChannelFormatDimension{kChannelFormatFloat, 3});
        CopyVertexDataChannels((unsigned)count, kPositionBit, source, data);
    }
    m_VerticesDirty = true;
    m_CollisionMesh.VertexDataHasChanged();
    m_CachedBonesAABB.clear_dealloc();
    NotifyObjectUsers(kDidModifyMesh);
    // New positions for the same number of vertices leave the bounds as they were; the caller has
    // to ask for RecalculateBounds.
    if (count != oldCount)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

void Mesh::SetChannel(ShaderChannel channel, VertexChannelFormat format, int dimension, const void* values,
                      size_t count, const char* name, bool throughChannelsDirty)
{
    UnshareMeshData();
    const UInt32 bit = 1u << channel;
    // An empty or null array removes the channel instead of failing.
    if (count == 0 || values == nullptr)
    {
        ResizeChannelInPlace(0, bit, VertexLayouts::kVertexChannelsDefault);
        // No colour bytes are left for the flag to describe.
        if (channel == kShaderChannelColor)
            m_VertexColorsSwizzled = false;
    }
    else if (count != GetVertexCount())
    {
        char buffer[200];
        snprintf(buffer, sizeof(buffer),
                 "Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                 "Mesh.vertices array.",
                 name);
        ErrorString(buffer);
        return;
    }
    else
    {
        // The channel takes the format of the supplied values, whatever it had before, and the
        // others stay as they are.
        ResizeChannelInPlace(bit, 0, SingleChannelLayout(channel, format, dimension));
        VertexDataInfo source;
        source.SetAsSingleChannel(const_cast<void*>(values), (unsigned)count, channel,
                                  ChannelFormatDimension{(UInt8)format, (UInt8)dimension});
        CopyVertexDataChannels((unsigned)count, bit, source, m_SharedData->m_VertexData);
    }
    if (throughChannelsDirty)
        SetChannelsDirty(bit, false);
    else
    {
        m_VerticesDirty = true;
        NotifyObjectUsers(kDidModifyMesh);
    }
}

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    SetChannel(kShaderChannelNormal, kChannelFormatFloat, 3, normals, count, "normals", false);
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    SetChannel(kShaderChannelTangent, kChannelFormatFloat, 4, tangents, count, "tangents", false);
}

// Relies on a Vector2f being two floats in a row.
void Mesh::SetUv(int uvIndex, const Vector2f* uv, size_t count)
{
    SetUv(uvIndex, reinterpret_cast<const float*>(uv), 2, count);
}

// A set outside 0 to 3 or a dimension outside 1 to 4 is ignored without a message.
void Mesh::SetUv(int uvIndex, const float* uv, int dimension, size_t count)
{
    if (uvIndex < 0 || uvIndex > 3 || dimension <= 0 || dimension > 4)
        return;
    SetChannel((ShaderChannel)(kShaderChannelTexCoord0 + uvIndex), kChannelFormatFloat, dimension, uv, count,
               uvIndex == 1 ? "uv2" : "uv", true);
}

void Mesh::SetColors(const ColorRGBA32* colors, size_t count)
{
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
    // Also takes the null and wrong-length cases, so that SetChannel deals with them before the
    // copy below would read count colours.
    if (!swizzle || colors == nullptr || count != GetVertexCount())
    {
        SetChannel(kShaderChannelColor, kChannelFormatColor, 4, colors, count, "colors", false);
        if (colors != nullptr && count == GetVertexCount() && count > 0)
            m_VertexColorsSwizzled = false;
        return;
    }
    // The caller's colours are const, so red and blue are exchanged in a temporary copy. The flag
    // set afterwards tells the extract methods to swap them back.
    dynamic_array<ColorRGBA32> swizzled(kMemTempAlloc);
    swizzled.assign(colors, colors + count);
    for (ColorRGBA32& c : swizzled)
    {
        const UInt8 r = c.r;
        c.r = c.b;
        c.b = r;
    }
    SetChannel(kShaderChannelColor, kChannelFormatColor, 4, swizzled.data(), count, "colors", false);
    m_VertexColorsSwizzled = true;
}

// Float colours are stored in red, green, blue order whatever the device wants, since the swap
// concerns the byte format alone.
void Mesh::SetColors(const ColorRGBAf* colors, size_t count)
{
    SetChannel(kShaderChannelColor, kChannelFormatFloat, 4, colors, count, "colors", false);
    m_VertexColorsSwizzled = false;
}

// Describes the caller's memory as vertex data with a single channel and lets the channel copy
// convert the format. The memory must hold a value for each vertex, and it is left untouched when
// the mesh has no vertex bytes.
void Mesh::ExtractChannel(ShaderChannel channel, VertexChannelFormat format, int dimension, void* out) const
{
    const VertexData& data = GetVertexData();
    VertexDataInfo target;
    target.SetAsSingleChannel(out, data.GetVertexCount(), channel,
                              ChannelFormatDimension{(UInt8)format, (UInt8)dimension});
    if (data.GetDataPtr() != nullptr)
        CopyVertexDataChannels(data.GetVertexCount(), 1u << channel, data, target);
}

void Mesh::ExtractVertexArray(Vector3f* out) const
{
    ExtractChannel(kShaderChannelVertex, kChannelFormatFloat, 3, out);
}

void Mesh::ExtractNormalArray(Vector3f* out) const
{
    ExtractChannel(kShaderChannelNormal, kChannelFormatFloat, 3, out);
}

void Mesh::ExtractTangentArray(Vector4f* out) const
{
    ExtractChannel(kShaderChannelTangent, kChannelFormatFloat, 4, out);
}

void Mesh::ExtractUvArray(int uvIndex, float* out, int dimension) const
{
    if (uvIndex < 0 || uvIndex > 3 || dimension <= 0 || dimension > 4)
        return;
    ExtractChannel((ShaderChannel)(kShaderChannelTexCoord0 + uvIndex), kChannelFormatFloat, dimension, out);
}

void Mesh::ExtractColorArray(ColorRGBA32* out) const
{
    const VertexData& data = GetVertexData();
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
    // Byte colours are read directly, because the general copy does not know about the swapped
    // order.
    if (info.format == kChannelFormatColor && info.dimension == 4 && data.GetDataPtr() != nullptr)
    {
        const UInt8* p = data.GetChannelDataPtr(kShaderChannelColor);
        const int stride = data.GetChannelStride(kShaderChannelColor);
        for (unsigned i = 0; i < data.GetVertexCount(); ++i, p += stride)
        {
            memcpy(&out[i], p, 4);
            if (m_VertexColorsSwizzled)
            {
                const UInt8 r = out[i].r;
                out[i].r = out[i].b;
                out[i].b = r;
            }
        }
        return;
    }
    ExtractChannel(kShaderChannelColor, kChannelFormatColor, 4, out);
}

void Mesh::ExtractColorArray(ColorRGBAf* out) const
{
    const VertexData& data = GetVertexData();
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
    if (info.format == kChannelFormatColor && info.dimension == 4 && data.GetDataPtr() != nullptr)
    {
        const UInt8* p = data.GetChannelDataPtr(kShaderChannelColor);
        const int stride = data.GetChannelStride(kShaderChannelColor);
        for (unsigned i = 0; i < data.GetVertexCount(); ++i, p += stride)
        {
            // Index of the red byte. Swapped colours are read as bytes 2, 1, 0 and plain ones as
            // 0, 1, 2; alpha is byte 3 in both.
            const int r = m_VertexColorsSwizzled ? 2 : 0;
            out[i] = ColorRGBAf(p[r] / 255.0f, p[1] / 255.0f, p[2 - r] / 255.0f, p[3] / 255.0f);
        }
        return;
    }
    ExtractChannel(kShaderChannelColor, kChannelFormatFloat, 4, out);
}

// The stream index and the element size (the stream's stride) of SetVertexData and GetVertexData.
bool Mesh::CheckVertexDataStream(int stream, size_t elementSize, const char* function) const
{
    if (stream < 0 || stream >= kMaxVertexStreams)
    {
        ErrorStringObject("Invalid stream index in SetVertexData", this);
        return false;
    }
    const StreamInfo& info = GetVertexData().GetStream(stream);
    // Whole stream elements are copied as they lie, so a stream with a stride of 24 takes 24-byte
    // elements and nothing else.
    if (elementSize != info.stride)
    {
        const std::string format =
            std::string("Array in ") + function + "() has wrong element size. Got %zu but expected %zu.";
        LogFormatted(format.c_str(), elementSize, info.stride, 0);
        return false;
    }
    return true;
}

bool Mesh::SetVertexData(const void* data, size_t elementSize, size_t count, size_t destOffset, int stream)
{
    if (!CheckVertexDataStream(stream, elementSize, "SetVertexData"))
        return false;
    const size_t vertexCount = GetVertexCount();
    if (destOffset > vertexCount)
    {
        ErrorStringObject("Invalid destOffset in SetVertexDataRange()", this);
        return false;
    }
    // Subtracting after the offset test avoids a sum that could wrap. With 10 vertices and an
    // offset of 8, a count of 3 exceeds the 2 that are left and is refused.
    if (count > vertexCount - destOffset)
    {
        ErrorStringObject("Invalid count in SetVertexDataRange()", this);
        return false;
    }
    UnshareMeshData();
    // Fetched after unsharing, or it would describe the data just given up.
    const StreamInfo& target = GetVertexData().GetStream(stream);
    if (count > 0)
        memcpy(GetVertexData().GetDataPtr() + target.offset + destOffset * elementSize, data,
               count * elementSize);
    // The stream's own channel mask decides what else goes stale: a stream that holds positions
    // also drops the collision data and bone boxes.
    SetChannelsDirty(target.channelMask, false);
    return true;
}

bool Mesh::GetVertexData(void* data, size_t elementSize, size_t count, int stream) const
{
    if (!CheckVertexDataStream(stream, elementSize, "GetVertexData"))
        return false;
    // Reading has no offset or partial form; the count must be the full vertex count.
    if (count != GetVertexCount())
    {
        LogFormatted("Array in GetVertexData() has wrong size. Got %zu but expected %zu.", count,
                     GetVertexCount(), 0);
        return false;
    }
    if (count > 0)
        memcpy(data, GetVertexData().GetDataPtr() + GetVertexData().GetStream(stream).offset,
               count * elementSize);
    return true;
}

void Mesh::CreateDefaultFormatChannel(ShaderChannel channel)
{
    ResizeChannelInPlace(1u << channel, 0, VertexLayouts::kVertexChannelsDefault);
}

void Mesh::CreateCustomFormatChannel(ShaderChannel channel, VertexChannelFormat format, int dimension)
{
    ResizeChannelInPlace(1u << channel, 0, SingleChannelLayout(channel, format, dimension));
}

void Mesh::RemoveChannel(ShaderChannel channel)
{
    ResizeChannelInPlace(0, 1u << channel, VertexLayouts::kVertexChannelsDefault);
}

void Mesh::InitChannelsToDefaultValues(unsigned firstVertex, unsigned count, UInt32 channels)
{
    ClearVertexDataChannels(firstVertex, count, channels, m_SharedData->m_VertexData);
}

// Bounds ------------------------------------------------------------------------------------------

bool Mesh::GetPositions(const UInt8*& data, int& stride) const
{
    const VertexData& vertices = GetVertexData();
    const ChannelInfo& info = vertices.GetChannel(kShaderChannelVertex);
    // Positions in another format have no float bytes to read, so callers get false, with data and
    // stride left unset.
    if (info.format != kChannelFormatFloat || info.dimension < 3 || vertices.GetDataPtr() == nullptr)
        return false;
    data = vertices.GetChannelDataPtr(kShaderChannelVertex);
    stride = vertices.GetChannelStride(kShaderChannelVertex);
    return true;
}

// Computes the mesh box and then the box of each submesh, and sends no message, so callers can
// finish their changes before they notify.
void Mesh::RecalculateBoundsInternal()
{
    MinMaxAABB box;
    const UInt8* positions;
    int stride;
    const unsigned vertexCount = GetVertexCount();
    MinMaxAABB vertexBox;
    const bool hasPositions = GetPositions(positions, stride);
    if (hasPositions)
    {
        EncapsulatePositions(vertexBox, positions, stride, nullptr, vertexCount, vertexCount);
        // The plain box is kept apart from the one the blend shapes widen, because submeshes that
        // use every vertex take it over below.
        box = vertexBox;
        for (const BlendShapeVertex& v : m_Shapes.vertices)
        {
            // Blend-shape vertices beyond the vertex count come only from bad data: skipped.
            if (v.index >= vertexCount)
                continue;
            Vector3f p;
            memcpy(&p, positions + (size_t)v.index * stride, sizeof(p));
            // Each shape's offset is added to the base position on its own, at full weight.
            box.Encapsulate(p + v.vertex);
        }
    }
    m_LocalAABB = vertexCount > 0 ? AABB(box.GetCenter(), box.GetExtent()) : ZeroAABB();
    for (unsigned s = 0; s < m_SubMeshes.size(); ++s)
        RecalculateSubmeshBoundsInternal(s, hasPositions && vertexCount > 0 ? &vertexBox : nullptr);
}

// Works from the indices, so the box covers the vertices the submesh names. It becomes zero-sized
// at the origin when there are no indices, no readable positions, or no index that names an
// existing vertex.
void Mesh::RecalculateSubmeshBoundsInternal(unsigned submesh, const MinMaxAABB* allVertices)
{
    SubMesh& sub = m_SubMeshes[submesh];
    const UInt8* positions;
    int stride;
    const UInt16* indices = GetSubMeshBuffer16((int)submesh);
    if (sub.indexCount == 0 || indices == nullptr || !GetPositions(positions, stride))
    {
        sub.localAABB = ZeroAABB();
        return;
    }
    MinMaxAABB box;
    const bool any =
        EncapsulatePositions(box, positions, stride, indices, sub.indexCount, GetVertexCount(), allVertices);
    sub.localAABB = any ? AABB(box.GetCenter(), box.GetExtent()) : ZeroAABB();
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubmeshBounds(unsigned submesh)
{
    if (submesh >= m_SubMeshes.size())
        return;
    RecalculateSubmeshBoundsInternal(submesh);
    NotifyBoundsChanged();
}

// Holds until the next recalculation, which SetVertices also triggers when the vertex count
// changes.
void Mesh::SetBounds(const AABB& aabb)
{
    m_LocalAABB = aabb;
    NotifyBoundsChanged();
}

void Mesh::SetBounds(unsigned submesh, const AABB& aabb)
{
    if (submesh >= m_SubMeshes.size())
        return;
    m_SubMeshes[submesh].localAABB = aabb;
    NotifyBoundsChanged();
}

void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const unsigned vertexCount = GetVertexCount();
    if (vertexCount > 0)
    {
        const UInt32 both = kPositionBit | (1u << kShaderChannelNormal);
        // Makes sure both channels exist in their default format before they are read and written.
        ResizeChannelInPlace(both, 0, VertexLayouts::kVertexChannelsDefault);
        std::vector<UInt32> triangles;
        // Strips and quads arrive here as triangles; a submesh of lines or points logs an error
        // and adds nothing to the normals.
        GetTriangles(triangles);
        dynamic_array<Vector3f> positions(vertexCount, kMemTempAlloc);
        dynamic_array<Vector3f> normals(vertexCount, kMemTempAlloc);
        ExtractVertexArray(positions.data());
        // Indices beyond the vertices would read outside the arrays: such triangles are left out.
        std::vector<UInt32> valid;
        valid.reserve(triangles.size());
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            if (triangles[t] < vertexCount && triangles[t + 1] < vertexCount &&
                triangles[t + 2] < vertexCount)
                valid.insert(valid.end(), triangles.begin() + (long)t, triangles.begin() + (long)t + 3);
        CalculateNormals(positions.data(), valid.data(), (int)vertexCount, (int)(valid.size() / 3),
                         normals.data());
        VertexDataInfo source;
        source.SetAsSingleChannel(normals.data(), vertexCount, kShaderChannelNormal,
                                  ChannelFormatDimension{kChannelFormatFloat, 3});
        CopyVertexDataChannels(vertexCount, 1u << kShaderChannelNormal, source, m_SharedData->m_VertexData);
    }
    m_VerticesDirty = true;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    // Noted before anything is dropped, for the dirty call at the end, when the mesh may have no
    // channels left.
    const UInt32 oldChannels = GetAvailableChannels();
    m_SubMeshes.clear();
    // Leaves one empty submesh, as the constructor does.
    m_SubMeshes.resize(1);
    ClearBlendShapes(m_Shapes);
    m_SharedData->m_IndexBuffer.clear_dealloc();
    if (GetVertexCount() > 0)
    {
        // Either the channels stay in place with no vertices behind them, or the vertex data is
        // replaced by an empty one, layout included.
        if (keepVertexLayout)
            ResizeVertices(0, oldChannels);
        else
        {
            VertexData empty;
            m_SharedData->m_VertexData.Swap(empty);
            m_VerticesDirty = true;
        }
    }
    m_SharedData->m_Skin.m_Skin.clear_dealloc();
    m_VertexColorsSwizzled = false;
    ClearSkinCache();
    SetChannelsDirty(oldChannels, true);
}

// The source may be this mesh itself: the resize and the copies of the other data are then left
// out, and the channels are transformed in place.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    const VertexData& src = source.GetVertexData();
    VertexData& dst = m_SharedData->m_VertexData;
    const unsigned count = src.GetVertexCount();
    if (&source != this)
        dst.Resize(count, src.GetChannelMask(), ~src.GetChannelMask(), src.GetStreamsLayout(),
                   src.GetChannelsLayout());
    const bool copyData = dst.GetDataPtr() != nullptr && src.GetDataPtr() != nullptr;
    const ChannelInfo& sp = src.GetChannel(kShaderChannelVertex);
    // Positions in another format than floats are not transformed.
    if (copyData && sp.format == kChannelFormatFloat && sp.dimension >= 3)
        for (unsigned i = 0; i < count; ++i)
        {
            Vector3f p;
            memcpy(&p,
                   src.GetChannelDataPtr(kShaderChannelVertex) +
                       (size_t)i * src.GetChannelStride(kShaderChannelVertex),
                   sizeof(p));
            p = matrix.MultiplyPoint3(p);
            memcpy(dst.GetChannelDataPtr(kShaderChannelVertex) +
                       (size_t)i * dst.GetChannelStride(kShaderChannelVertex),
                   &p, sizeof(p));
        }
    // Normals by the inverse transpose, tangents by the matrix itself; both renormalised.
    Matrix4x4f inverse = matrix, normalMatrix = matrix;
    // A matrix that cannot be inverted leaves normalMatrix as the matrix itself.
    if (Matrix4x4f::Invert_General3D(matrix, inverse))
        normalMatrix = inverse.Transpose();
    // Does nothing when either side lacks the channel in float form. In place, input and output
    // are the same bytes, so the direction and w are both read before anything is written.
    const auto transformDirections = [&](ShaderChannel channel, int minimumDimension, const Matrix4x4f& by)
    {
        const ChannelInfo& s = src.GetChannel(channel);
        const ChannelInfo& d = dst.GetChannel(channel);
        if (!copyData || s.format != kChannelFormatFloat || d.format != kChannelFormatFloat ||
            s.dimension < minimumDimension || d.dimension < minimumDimension)
            return;
        for (unsigned i = 0; i < count; ++i)
        {
            const UInt8* in = src.GetChannelDataPtr(channel) + (size_t)i * src.GetChannelStride(channel);
            UInt8* out = dst.GetChannelDataPtr(channel) + (size_t)i * dst.GetChannelStride(channel);
            Vector3f v;
            memcpy(&v, in, sizeof(v));
            v = by.MultiplyVector3(v);
            const float length = Magnitude(v);
            // A vector too short to normalise becomes zero, which avoids dividing by almost
            // nothing.
            v = length > Vector3f::epsilon ? v * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
            float w = 0.0f;
            // A tangent's fourth float sits 12 bytes in and is carried over unchanged, as the
            // matrix applies to x, y and z.
            if (minimumDimension == 4)
                memcpy(&w, in + 12, sizeof(w));
            memcpy(out, &v, sizeof(v));
            if (minimumDimension == 4)
                memcpy(out + 12, &w, sizeof(w));
        }
    };
    transformDirections(kShaderChannelNormal, 3, normalMatrix);
    transformDirections(kShaderChannelTangent, 4, matrix);
    if (&source != this)
    {
        if (copyData)
        {
            const UInt32 copied =
                src.GetChannelMask() & ((1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                        (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTexCoord2) |
                                        (1u << kShaderChannelTexCoord3));
            CopyVertexDataChannels(count, copied, src, dst);
        }
        m_SharedData->m_IndexBuffer = source.m_SharedData->m_IndexBuffer;
        m_SubMeshes = source.m_SubMeshes;
        if (source.m_SharedData != m_SharedData)
            m_SharedData->m_Skin.m_Skin = source.m_SharedData->m_Skin.m_Skin;
        // The colour bytes were copied as they lie, so the flag that tells their order has to come
        // with them.
        m_VertexColorsSwizzled = source.m_VertexColorsSwizzled;
        m_LocalAABB = source.m_LocalAABB;
    }
    m_CollisionMesh.VertexDataHasChanged();
    SetChannelsDirty(src.GetChannelMask(), true);
    ClearSkinCache();
}

// Leaves the dirty flags alone and messages nobody; a caller that wants the new indices uploaded
// must see to that.
void Mesh::CopyIndicesAndSubMeshes(const Mesh& source)
{
    UnshareMeshData();
    m_SharedData->m_IndexBuffer = source.m_SharedData->m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_VertexColorsSwizzled = source.m_VertexColorsSwizzled;
}

// Copies, despite its name: the source keeps its data.
void Mesh::SwapBlendShapeData(BlendShapeData& source)
{
    UnshareMeshData();
    if (&source != &m_Shapes)
        m_Shapes = source;
    NotifyObjectUsers(kDidModifyMesh);
}

Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    // A mesh already made for this owner comes back as it is, so repeated calls do not pile up
    // copies.
    if (mesh != nullptr && mesh->m_Owner == owner.GetInstanceID())
        return mesh;
    // Logs the error in edit mode but goes on to make the instance.
    if (!IsWorldPlaying())
        DebugStringToFile(
            "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak "
            "meshes. Please use MeshFilter.sharedMesh instead.",
            0, __FILE__, __LINE__, kLogModeError, owner.GetInstanceID());
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy =
            static_cast<Mesh*>(Object::Produce(GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        CopySerialized(*mesh, *copy);
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->m_Owner = owner.GetInstanceID();
        return copy;
    }
    Mesh* instance = mesh != nullptr ? mesh
                                     : static_cast<Mesh*>(Object::Produce(
                                           GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    instance->Reset();
    instance->SetName(owner.GetName());
    instance->m_Owner = owner.GetInstanceID();
    instance->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return instance;
}

// Searches downwards from the requested set for one the mesh has: asked for set 2 on a mesh with
// set 0 alone, it returns set 0. Gives -1 for a channel below the texture coordinates, or when
// there is no set at or under the one requested.
int Mesh::GetPreferredTexCoordChannel(ShaderChannel channel) const
{
    if (channel < kShaderChannelTexCoord0)
        return -1;
    int highest = channel == kShaderChannelTangent ? kShaderChannelTexCoord3 : channel;
    for (int c = highest; c >= kShaderChannelTexCoord0; --c)
        if (IsAvailable((ShaderChannel)c))
            return c;
    return -1;
}

// Indices and submeshes ---------------------------------------------------------------------------

bool Mesh::SetIndices(const UInt32* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology)
{
    return SetIndicesComplex(indices, count, submesh, topology, kMeshIndicesScript);
}

bool Mesh::SetIndices(const UInt16* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology)
{
    return SetIndicesComplex(indices, count, submesh, topology, kMeshIndicesScript | kMeshIndices16);
}

// Checks the request, stores the indices through SetIndexData, then brings the submesh's vertex
// range, box and the dirty state up to date. With kMeshIndicesDontCheck the indices are neither
// tested nor read: the call just makes room, and the caller fills it. A refused request leaves the
// indices as they were.
bool Mesh::SetIndicesComplex(const void* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology,
                             int mode)
{
    UnshareMeshData();
    if (indices == nullptr && count > 0 && !(mode & kMeshIndicesDontCheck))
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", this);
        return false;
    }
    if (submesh >= m_SubMeshes.size())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", this);
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject(
            "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
            this);
        return false;
    }
    if (!(mode & kMeshIndicesDontCheck))
    {
        const unsigned vertexCount = GetVertexCount();
        bool inRange = true;
        if (mode & kMeshIndices16)
        {
            // The largest index decides; the range scan is vectorised.
            UInt16 lo, hi;
            GetIndexRange16(static_cast<const UInt16*>(indices), count, lo, hi);
            // An empty list comes back with a highest index of 0, which would fail on a mesh
            // without vertices, hence the test of the count.
            inRange = count == 0 || hi < vertexCount;
        }
        else
            for (unsigned i = 0; i < count && inRange; ++i)
                inRange = static_cast<const UInt32*>(indices)[i] < vertexCount;
        if (!inRange)
        {
            LogFormatted(
                "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: "
                "%zu, VertexCount: %zu",
                count, vertexCount, GetInstanceID());
            return false;
        }
    }
    SetIndexData(submesh, count, indices, topology, mode);
    if (mode & kMeshIndicesWholeRange)
    {
        // Saves the scan: submesh 0 is given the full vertex range and the mesh's present box, so
        // that box has to be set beforehand.
        SubMesh& first = m_SubMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        // The range has to follow the new indices even when the bounds are left to the caller.
        UpdateSubMeshVertexRange(submesh);
        if (!(mode & kMeshIndicesDontBound))
        {
            RecalculateSubmeshBoundsInternal(submesh);
            NotifyBoundsChanged();
        }
    }
    m_CollisionMesh.VertexDataHasChanged();
    m_IndicesDirty = true;
    m_CachedBonesAABB.clear_dealloc();
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

// Submesh ranges lie back to back in one buffer, in submesh order, so a change in length moves
// those behind it. If submesh 0 goes from 6 to 9 indices, its bytes grow from 12 to 18 and submesh
// 1 now starts at byte 18.
void Mesh::SetIndexData(unsigned submesh, unsigned count, const void* indices, GfxPrimitiveType topology,
                        int mode)
{
    dynamic_array<UInt8>& buffer = m_SharedData->m_IndexBuffer;
    SubMesh& sub = m_SubMeshes[submesh];
    const size_t first = sub.firstByte;
    const size_t oldBytes = (size_t)sub.indexCount * 2;
    const size_t newBytes = (size_t)count * 2;
    if (newBytes > oldBytes)
    {
        // One move of the tail and a zeroed gap, rather than inserting a temporary run byte by byte.
        const size_t grow = newBytes - oldBytes, tail = buffer.size() - first - oldBytes;
        buffer.resize_uninitialized(buffer.size() + grow);
        if (buffer.size() != first + newBytes + tail)
            return; // out of memory: the submesh keeps its old range
        UInt8* gap = buffer.data() + first + oldBytes;
        // The old and new places of the tail can overlap, which memcpy does not allow.
        memmove(gap + grow, gap, tail);
        memset(gap, 0, grow);
    }
    else if (newBytes < oldBytes)
        buffer.erase(buffer.begin() + first + newBytes, buffer.begin() + first + oldBytes);
    sub.indexCount = count;
    sub.topology = topology;
    // Recomputes each later start from its predecessor, in ascending order, as each step uses the
    // one before.
    for (size_t s = submesh + 1; s < m_SubMeshes.size(); ++s)
        m_SubMeshes[s].firstByte = m_SubMeshes[s - 1].firstByte + m_SubMeshes[s - 1].indexCount * 2;
    if (!(mode & kMeshIndicesDontCheck) && count > 0)
    {
        UInt8* out = buffer.data() + first;
        if (mode & kMeshIndices16)
            memcpy(out, indices, newBytes);
        else
            for (unsigned i = 0; i < count; ++i)
            {
                // Narrowing keeps the low 16 bits; the indices were compared with the vertex count
                // before they got here.
                const UInt16 index = (UInt16) static_cast<const UInt32*>(indices)[i];
                memcpy(out + i * 2, &index, 2);
            }
    }
}

// An empty list gives lo 0xFFFF and hi 0, so callers have to look at the count before they use the
// range.
void GetIndexRange16(const UInt16* indices, size_t count, UInt16& lo, UInt16& hi)
{
    lo = 0xFFFF;
    hi = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Eight at a time as signed words, the sign bit flipped so that the order stays unsigned.
    const __m128i flip = _mm_set1_epi16((short)0x8000);
    // SSE2 has 16-bit minimum and maximum for signed words only. Flipped, 0x0001 becomes 0x8001
    // (-32767) and 0xFFFF becomes 0x7FFF (32767), so they compare in the right order.
    __m128i vlo = _mm_set1_epi16(0x7FFF), vhi = _mm_set1_epi16((short)0x8000);
    for (; i + 8 <= count; i += 8)
    {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), flip);
        vlo = _mm_min_epi16(vlo, v);
        vhi = _mm_max_epi16(vhi, v);
    }
    UInt16 lanes[2][8];
    // Flipping back restores the values. With fewer than eight indices the lanes come out as
    // 0xFFFF and 0, which change nothing in the merge below.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[0]), _mm_xor_si128(vlo, flip));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[1]), _mm_xor_si128(vhi, flip));
    for (int k = 0; k < 8; ++k)
    {
        lo = lanes[0][k] < lo ? lanes[0][k] : lo;
        hi = lanes[1][k] > hi ? lanes[1][k] : hi;
    }
#endif
    for (; i < count; ++i)
    {
        lo = indices[i] < lo ? indices[i] : lo;
        hi = indices[i] > hi ? indices[i] : hi;
    }
}

// Indices from 4 to 9 give a first vertex of 4 and a count of 6. Unused vertices in between are
// counted too.
void Mesh::UpdateSubMeshVertexRange(unsigned submesh)
{
    SubMesh& sub = m_SubMeshes[submesh];
    const UInt16* indices = GetSubMeshBuffer16((int)submesh);
    if (sub.indexCount == 0 || indices == nullptr)
    {
        sub.firstVertex = sub.vertexCount = 0;
        return;
    }
    UInt16 lo, hi;
    GetIndexRange16(indices, sub.indexCount, lo, hi);
    sub.firstVertex = lo;
    sub.vertexCount = (UInt32)(hi - lo + 1);
}

void Mesh::SetSubMeshCount(unsigned count, bool recalculateBounds)
{
    UnshareMeshData();
    dynamic_array<UInt8>& buffer = m_SharedData->m_IndexBuffer;
    if (count == 0)
    {
        // Asking for no submeshes also frees the indices, since no range would refer to them.
        buffer.clear_dealloc();
        m_SubMeshes.clear();
        return;
    }
    if (count < m_SubMeshes.size())
    {
        // The first dropped submesh starts where the kept ones end, so the buffer is cut there.
        const size_t end = m_SubMeshes[count].firstByte;
        if (end <= buffer.size())
            buffer.resize_uninitialized(end);
        else
            buffer.resize_initialized(end, 0);
        m_SubMeshes.resize(count);
        return;
    }
    if (count > m_SubMeshes.size())
    {
        while (m_SubMeshes.size() < count)
        {
            SubMesh sub;
            // A new submesh is empty and starts at the end of the buffer, which keeps the ranges
            // back to back for SetIndexData.
            sub.firstByte = (UInt32)buffer.size();
            m_SubMeshes.push_back(sub);
        }
        if (recalculateBounds)
        {
            RecalculateBoundsInternal();
            NotifyBoundsChanged();
        }
    }
}

// Null for a submesh that starts at or past the end of the buffer, which includes an empty one in
// last place. The start is tested, not the end of the range; GetIndices and AppendTriangles
// compare the end themselves.
const UInt16* Mesh::GetSubMeshBuffer16(int submesh) const
{
    const dynamic_array<UInt8>& buffer = m_SharedData->m_IndexBuffer;
    if (buffer.empty() || submesh < 0 || (size_t)submesh >= m_SubMeshes.size() ||
        m_SubMeshes[(size_t)submesh].firstByte >= buffer.size())
        return nullptr;
    return reinterpret_cast<const UInt16*>(buffer.data() + m_SubMeshes[(size_t)submesh].firstByte);
}

// One bit per topology value, so a caller can ask whether a kind of primitive occurs at all.
UInt32 Mesh::GetTopologyMask() const
{
    UInt32 mask = 0;
    for (const SubMesh& sub : m_SubMeshes)
        mask |= 1u << sub.topology;
    return mask;
}

// Counts by index numbers alone: a strip of 5 gives 3, with degenerate triangles included, and 8
// quad indices give 4 triangles. The strip cases test n first, because an unsigned subtraction
// would wrap on a short list.
unsigned Mesh::GetPrimitiveCount() const
{
    unsigned total = 0;
    for (const SubMesh& sub : m_SubMeshes)
    {
        const unsigned n = sub.indexCount;
        switch (sub.topology)
        {
        case kPrimitiveTriangles:
            total += n / 3;
            break;
        case kPrimitiveTriangleStrip:
            total += n >= 2 ? n - 2 : 0;
            break;
        case kPrimitiveQuads:
            total += (n / 4) * 2;
            break;
        case kPrimitiveLines:
            total += n / 2;
            break;
        case kPrimitiveLineStrip:
            total += n >= 1 ? n - 1 : 0;
            break;
        case kPrimitivePoints:
            total += n;
            break;
        default:
            break;
        }
    }
    return total;
}

// Unlike GetPrimitiveCount, leaves out quads, lines and points, and reads the strip's indices to
// count its triangles.
unsigned Mesh::CalculateTriangleCount() const
{
    unsigned total = 0;
    for (int s = 0; s < GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = m_SubMeshes[(size_t)s];
        if (sub.topology == kPrimitiveTriangles)
            total += sub.indexCount / 3;
        else if (sub.topology == kPrimitiveTriangleStrip && GetSubMeshBuffer16(s) != nullptr)
            total += (unsigned)CountTrianglesInStrip(GetSubMeshBuffer16(s), (int)sub.indexCount);
    }
    return total;
}

void Mesh::ByteSwapIndices()
{
    dynamic_array<UInt8>& buffer = m_SharedData->m_IndexBuffer;
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
    {
        const UInt8 t = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = t;
    }
}

// With null indices the whole index buffer is tested and the count passed in is replaced.
bool Mesh::ValidateVertexCount(unsigned vertexCount, const UInt16* indices, unsigned count) const
{
    if (indices == nullptr)
    {
        indices = GetIndexBuffer16();
        count = GetTotalIndexCount();
    }
    for (unsigned i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
            return false;
    return true;
}

// Splits along the diagonal from a to c, as ConvertSubMeshesToTriangles does for the device.
// Indices left over after the last full quad are ignored, so 10 indices give 2 quads.
void Mesh::QuadsToTriangles(const UInt16* quads, unsigned count, std::vector<UInt32>& list)
{
    for (unsigned q = 0; q + 4 <= count; q += 4)
    {
        const UInt32 a = quads[q], b = quads[q + 1], c = quads[q + 2], d = quads[q + 3];
        const UInt32 triangles[6] = {a, b, c, a, c, d};
        list.insert(list.end(), triangles, triangles + 6);
    }
}

// Takes the submeshes and data as arguments and returns a code instead of logging, so it does not
// depend on a mesh object's present state. Strips and quads are converted, and the list is added
// to, not cleared. The end of the range is computed in 64 bits, where the 32-bit fields of a
// damaged submesh cannot wrap.
Mesh::AppendResult Mesh::AppendTriangles(std::vector<UInt32>& list, unsigned submesh,
                                         const SubMeshList& subMeshes, const SharedMeshData& data)
{
    if (submesh >= subMeshes.size())
        return kAppendBadSubmesh;
    const SubMesh& sub = subMeshes[submesh];
    if (sub.topology == kPrimitiveLines || sub.topology == kPrimitiveLineStrip ||
        sub.topology == kPrimitivePoints)
        return kAppendLinesOrPoints;
    // A submesh whose range lies outside the index buffer contributes nothing.
    if ((UInt64)sub.firstByte + (UInt64)sub.indexCount * 2 > data.m_IndexBuffer.size() || sub.indexCount == 0)
        return kAppendOk;
    const UInt16* indices = reinterpret_cast<const UInt16*>(data.m_IndexBuffer.data() + sub.firstByte);
    if (sub.topology == kPrimitiveTriangles)
        list.insert(list.end(), indices, indices + sub.indexCount);
    else if (sub.topology == kPrimitiveTriangleStrip)
        Destripify(indices, (int)sub.indexCount, list);
    else if (sub.topology == kPrimitiveQuads)
        QuadsToTriangles(indices, sub.indexCount, list);
    return kAppendOk;
}

namespace
{
void ReportAppend(Mesh::AppendResult result, const Mesh* mesh)
{
    if (result == Mesh::kAppendBadSubmesh)
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", mesh);
    else if (result == Mesh::kAppendLinesOrPoints)
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", mesh);
}
} // namespace

// A submesh of lines or points logs an error and the walk goes on, so the list still receives the
// triangles of the others.
void Mesh::GetTriangles(std::vector<UInt32>& list) const
{
    list.clear();
    for (unsigned s = 0; s < m_SubMeshes.size(); ++s)
        ReportAppend(AppendTriangles(list, s, m_SubMeshes, *m_SharedData), this);
}

void Mesh::GetTriangles(std::vector<UInt32>& list, unsigned submesh) const
{
    list.clear();
    ReportAppend(AppendTriangles(list, submesh, m_SubMeshes, *m_SharedData), this);
}

void Mesh::AppendTriangles(std::vector<UInt32>& list, unsigned submesh) const
{
    ReportAppend(AppendTriangles(list, submesh, m_SubMeshes, *m_SharedData), this);
}

// Returns the stored indices in their own topology: a strip stays a strip. A range that runs past
// the buffer leaves the list empty.
void Mesh::GetIndices(std::vector<UInt32>& list, unsigned submesh) const
{
    list.clear();
    if (submesh >= m_SubMeshes.size())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", this);
        return;
    }
    const SubMesh& sub = m_SubMeshes[submesh];
    const UInt16* indices = GetSubMeshBuffer16((int)submesh);
    if (indices == nullptr ||
        (UInt64)sub.firstByte + (UInt64)sub.indexCount * 2 > m_SharedData->m_IndexBuffer.size())
        return;
    list.assign(indices, indices + sub.indexCount);
}

// Numbers triangles across the submeshes after conversion, so a quad counts as two. The full list
// is built on each call, which makes this costly inside a loop.
bool Mesh::ExtractTriangle(unsigned triangle, UInt32 out[3]) const
{
    std::vector<UInt32> list;
    GetTriangles(list);
    if ((UInt64)triangle * 3 + 3 > list.size())
        return false;
    memcpy(out, &list[(size_t)triangle * 3], 3 * sizeof(UInt32));
    return true;
}

// Skinning data ---------------------------------------------------------------------------------

bool Mesh::SetBoneWeights(const BoneInfluence* influences, size_t count)
{
    UnshareMeshData();
    // Dropped before the count is checked, so a refused array keeps the old influences but has the
    // caches rebuilt from them.
    ClearSkinCache();
    dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skin.m_Skin;
    if (count > 0)
    {
        if (count != GetVertexCount())
        {
            ErrorStringObject(
                "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                "Mesh.vertices array.",
                this);
            return false;
        }
        skin.assign(influences, influences + count);
        NotifyObjectUsers(kDidModifyMesh);
    }
    else
        skin.clear_dealloc();
    // A mesh that loses its weights (and has no blend shapes) leaves the deformed split for one
    // stream; UpdateVertexFormat lays out the others, a newly skinned mesh into the split.
    VertexData& data = m_SharedData->m_VertexData;
    const VertexStreamsLayout current = data.GetStreamsLayout();
    // The data counts as split when stream 1 is in use and no stream holds a channel that the
    // split layout would put elsewhere.
    bool split = current.channelMasks[1] != 0;
    for (int st = 0; st < kMaxVertexStreams; ++st)
        split &= (current.channelMasks[st] &
                  ~VertexLayouts::kVertexStreamsSkinnedHotColdSplit.channelMasks[st]) == 0;
    const bool deformed = !skin.empty() || !m_Shapes.channels.empty();
    if (!deformed && split && data.GetChannelMask() != 0)
    {
        // Builds a second vertex data with the same channels in one stream and swaps it in; the
        // old layout goes with the temporary.
        VertexData relaid(data, data.GetChannelMask(), VertexLayouts::kVertexStreamsDefault,
                          data.GetChannelsLayout());
        data.Swap(relaid);
        m_VerticesDirty = true;
    }
    UpdateVertexFormat();
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* matrices, size_t count)
{
    UnshareMeshData();
    m_SharedData->m_Skin.m_BindPose.assign(matrices, matrices + count);
    // Boxes of the old bind poses would bound skinned meshes wrongly.
    m_CachedBonesAABB.clear_dealloc();
}

// m_MaxBoneIndex remembers the scan: -1 is not yet scanned, -2 means a negative index was found,
// and 0 or more is the largest index. With 11 as the largest, 12 bones pass and 11 do not.
// ClearSkinCache puts it back to -1.
bool Mesh::VerifyBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex < boneCount;
    // Set before the loop, so that the early return on a negative index leaves the failure
    // recorded.
    m_MaxBoneIndex = -2;
    SInt32 largest = 0;
    for (const BoneInfluence& influence : m_SharedData->m_Skin.m_Skin)
        for (int j = 0; j < 4; ++j)
        {
            if (influence.boneIndex[j] < 0)
                return false;
            largest = influence.boneIndex[j] > largest ? influence.boneIndex[j] : largest;
        }
    m_MaxBoneIndex = largest;
    return largest < boneCount;
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const dynamic_array<Matrix4x4f>& bindPoses = m_SharedData->m_Skin.m_BindPose;
    // A cache of the right length counts as current, so whatever changes positions, weights or
    // bind poses has to clear it.
    if (m_CachedBonesAABB.size() == bindPoses.size())
        return m_CachedBonesAABB;
    // Called for the index it stores; its result is not needed, because the test below reads
    // m_MaxBoneIndex itself.
    VerifyBoneIndices((int)bindPoses.size());
    if (m_MaxBoneIndex < 0 || (size_t)m_MaxBoneIndex >= bindPoses.size())
    {
        ErrorStringObject("Bone influences index is not within the number of bones.", this);
        m_CachedBonesAABB.clear_dealloc();
        return m_CachedBonesAABB;
    }
    // A bone that no vertex is weighted to keeps its empty default box.
    m_CachedBonesAABB.resize_initialized(bindPoses.size(), MinMaxAABB());
    const UInt8* positions;
    int stride;
    if (GetPositions(positions, stride) && m_SharedData->m_Skin.m_Skin.size() == GetVertexCount())
        ComputeBoneBindPoseAABB(bindPoses.data(), bindPoses.size(), positions, stride,
                                m_SharedData->m_Skin.m_Skin.data(), GetVertexCount(), m_Shapes.vertices,
                                m_CachedBonesAABB.data());
    return m_CachedBonesAABB;
}

// Takes positions through each bone's bind pose and widens that bone's box, so the boxes lie in
// the space of the bones and hold for whatever pose they are in later. The boxes are added to, so
// the caller passes empty ones.
void ComputeBoneBindPoseAABB(const Matrix4x4f* bindPoses, size_t boneCount, const UInt8* positions,
                             int stride, const BoneInfluence* influences, unsigned vertexCount,
                             const dynamic_array<BlendShapeVertex>& blendShapeVertices, MinMaxAABB* boxes)
{
    dynamic_array<Vector3f> low(kMemTempAlloc), high(kMemTempAlloc);
    const bool corners = !blendShapeVertices.empty();
    if (corners)
    {
        low.resize_uninitialized(vertexCount);
        for (unsigned i = 0; i < vertexCount; ++i)
            memcpy(&low[i], positions + (size_t)i * stride, sizeof(Vector3f));
        high = low;
        for (const BlendShapeVertex& v : blendShapeVertices)
        {
            if (v.index >= vertexCount)
                continue;
            Vector3f p;
            memcpy(&p, positions + (size_t)v.index * stride, sizeof(p));
            p += v.vertex;
            for (int a = 0; a < 3; ++a)
            {
                low[v.index][a] = p[a] < low[v.index][a] ? p[a] : low[v.index][a];
                high[v.index][a] = p[a] > high[v.index][a] ? p[a] : high[v.index][a];
            }
        }
    }
    for (unsigned i = 0; i < vertexCount; ++i)
    {
        Vector3f p;
        memcpy(&p, positions + (size_t)i * stride, sizeof(p));
        for (int j = 0; j < 4; ++j)
        {
            const BoneInfluence& influence = influences[i];
            // Written as a negation so that a NaN weight is skipped as well. The index tests keep
            // damaged influences from reading past the bind poses.
            if (!(influence.weight[j] > 0.0f) || influence.boneIndex[j] < 0 ||
                (size_t)influence.boneIndex[j] >= boneCount)
                continue;
            const Matrix4x4f& m = bindPoses[influence.boneIndex[j]];
            MinMaxAABB& box = boxes[influence.boneIndex[j]];
            if (corners)
            {
                box.Encapsulate(m.MultiplyPoint3(low[i]));
                box.Encapsulate(m.MultiplyPoint3(high[i]));
            }
            else
                box.Encapsulate(m.MultiplyPoint3(p));
        }
    }
}

// Drops what is derived from the influences and leaves m_Skin and the bind poses alone. The next
// query computes the pieces again.
void Mesh::ClearSkinCache()
{
    m_CachedBonesAABB.clear_dealloc();
    m_SharedData->m_Skin.m_Skin2.clear_dealloc();
    m_SharedData->m_Skin.m_Skin1.clear_dealloc();
    m_MaxBoneIndex = -1;
    InvalidateGpuSkinSourceBuffers();
}

// Device half -----------------------------------------------------------------------------------

namespace
{
// The topologies for which the upload appends a triangle list: GetSubMeshDrawBuffersRange draws
// quads through it normally, and strips when tessellation is active.
bool IsConvertedTopology(GfxPrimitiveType topology)
{
    return topology == kPrimitiveQuads || topology == kPrimitiveTriangleStrip;
}

} // namespace

// When the device is already gone the pointer is just forgotten.
void Mesh::UploadedData::UnloadVertexStream(int stream)
{
    if (vertexBuffers[stream] != nullptr)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DeleteVertexBuffer(vertexBuffers[stream]);
    vertexBuffers[stream] = nullptr;
    vertexStrides[stream] = 0;
}

void Mesh::UploadedData::UnloadIndexBuffer()
{
    if (indexBuffer != nullptr)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DeleteIndexBuffer(indexBuffer);
    indexBuffer = nullptr;
}

void Mesh::UploadedData::Unload()
{
    UnloadIndexBuffer();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        UnloadVertexStream(s);
}

size_t Mesh::UploadedData::GetRuntimeMemorySize() const
{
    size_t size = indexBuffer != nullptr ? indexBuffer->GetBufferSize() : 0;
    for (const VertexBuffer* buffer : vertexBuffers)
        if (buffer != nullptr)
            size += buffer->GetBufferSize();
    return size;
}

void ConvertSubMeshesToTriangles(SubMeshList& subMeshes, dynamic_array<UInt16>& indices)
{
    // Fixed before anything is appended, so ranges are measured against the original indices and
    // not against the triangles added for earlier submeshes.
    const size_t stored = indices.size();
    for (SubMesh& sub : subMeshes)
    {
        const size_t first = sub.firstByte / 2;
        // Ranges are validated when set; one past the stored indices converts nothing.
        if (first > stored || sub.indexCount > stored - first)
            continue;
        const UInt32 before = (UInt32)indices.size();
        if (sub.topology == kPrimitiveTriangleStrip && sub.indexCount > 2)
        {
            for (UInt32 k = 0; k + 2 < sub.indexCount; ++k)
            {
                // Copied out first, because push_back may move the array. Every second triangle of
                // a strip is wound the other way, so its first two indices change places: 0, 1, 2,
                // 3 gives 0, 1, 2 and 2, 1, 3.
                const UInt16 a = indices[first + k], b = indices[first + k + 1], c = indices[first + k + 2];
                // A repeated index makes a triangle without area. The winding still follows k, so
                // leaving it out does not turn the triangles after it.
                if (a == b || b == c || a == c)
                    continue;
                if (k & 1)
                {
                    indices.push_back(b);
                    indices.push_back(a);
                }
                else
                {
                    indices.push_back(a);
                    indices.push_back(b);
                }
                indices.push_back(c);
            }
        }
        else if (sub.topology == kPrimitiveQuads && sub.indexCount > 3)
        {
            for (UInt32 q = 0; q + 4 <= sub.indexCount; q += 4)
            {
                const UInt16 a = indices[first + q], b = indices[first + q + 1], c = indices[first + q + 2],
                             d = indices[first + q + 3];
                const UInt16 quad[6] = {a, b, c, a, c, d};
                for (UInt16 index : quad)
                    indices.push_back(index);
            }
        }
        else
            continue;
        // The submesh's own range stays and the new one is noted beside it. A quad alone in a
        // buffer of 4 indices gets 6 more, starting at byte 8.
        sub.trianglesFirstByte = before * 2;
        sub.trianglesIndexCount = (UInt32)indices.size() - before;
    }
}

// Uploads what the dirty flags name. Without a device it returns with the flags still set, so the
// upload takes place on a later call.
void Mesh::CreateMesh()
{
    if (!m_VerticesDirty && !m_IndicesDirty)
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // The device may read the bytes after this returns: it holds a reference until the uploads ran.
    m_SharedData->AddRef();
    const VertexData& data = GetVertexData();
    if (m_VerticesDirty)
    {
        InvalidateGpuSkinSourceBuffers();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = data.GetStream(s);
            if (stream.channelMask == 0 || data.GetVertexCount() == 0 || data.GetDataPtr() == nullptr)
            {
                // A stream with no channels or no bytes gives its buffer back, so an old one is
                // not bound by mistake.
                m_Uploaded.UnloadVertexStream(s);
                continue;
            }
            if (m_Uploaded.vertexBuffers[s] == nullptr)
                m_Uploaded.vertexBuffers[s] = device->CreateVertexBuffer();
            if (m_Uploaded.vertexBuffers[s] == nullptr)
                continue;
            device->UpdateVertexBuffer(
                m_Uploaded.vertexBuffers[s], (GfxBufferMode)m_BufferMode, (GfxBufferLabel)m_BufferLabel,
                (unsigned long)stream.stride * data.GetVertexCount(), data.GetDataPtr() + stream.offset, 1);
            m_Uploaded.vertexStrides[s] = stream.stride;
        }
        // Looked up from the channels just uploaded, so that the format and the buffers belong
        // together.
        m_VertexFormat =
            GetMeshVertexFormatManager().GetMeshVertexFormat(VertexChannelsInfo(data.GetChannelsInfoArray()));
    }
    if (m_IndicesDirty)
    {
        const dynamic_array<UInt8>& stored = m_SharedData->m_IndexBuffer;
        // Less than one whole index, so there is nothing to draw from.
        if (stored.size() < 2)
            m_Uploaded.UnloadIndexBuffer();
        else
        {
            if (m_Uploaded.indexBuffer == nullptr)
                m_Uploaded.indexBuffer = device->CreateIndexBuffer();
            bool convert = false;
            for (const SubMesh& sub : m_SubMeshes)
                convert |= IsConvertedTopology(sub.topology);
            if (m_Uploaded.indexBuffer == nullptr)
                ;
            else if (convert)
            {
                // The triangles are appended to a temporary copy: the stored indices keep their
                // own topology and length, on which the submesh ranges and SetIndexData depend.
                dynamic_array<UInt16> indices(kMemTempAlloc);
                indices.resize_uninitialized(stored.size() / 2);
                memcpy(indices.data(), stored.data(), indices.size() * 2);
                ConvertSubMeshesToTriangles(m_SubMeshes, indices);
                device->UpdateIndexBuffer(m_Uploaded.indexBuffer, (GfxBufferMode)m_BufferMode,
                                          (GfxBufferLabel)m_BufferLabel, indices.size() * 2, indices.data(),
                                          0);
            }
            else
                device->UpdateIndexBuffer(m_Uploaded.indexBuffer, (GfxBufferMode)m_BufferMode,
                                          (GfxBufferLabel)m_BufferLabel, stored.size() & ~(size_t)1,
                                          stored.data(), 1);
        }
    }
    device->ReleaseSharedMeshData(m_SharedData);
    m_VerticesDirty = m_IndicesDirty = false;
    InvalidateGpuSkinSourceBuffers();
}

// Converts channels the device cannot read to floats and moves channels into the streams that
// CalculateStreamsLayout wants. Runs before CreateMesh in UploadMeshData, so the upload sees the
// final layout.
void Mesh::UpdateVertexFormat()
{
    VertexData& data = m_SharedData->m_VertexData;
    VertexChannelsLayout layout = data.GetChannelsLayout();
    UInt32 convert = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = data.GetChannel(c);
        if (!channel.IsValid())
            continue;
        const bool toFloat =
            (channel.format == kChannelFormatFloat16 && !gGraphicsCaps.has16BitFloatVertex) ||
            (channel.format == kChannelFormatByte && !gGraphicsCaps.hasByteVertex);
        if (!toFloat)
            continue;
        convert |= 1u << c;
        layout.channels[c].format = kChannelFormatFloat;
        // A normal needs three floats, whatever number of components its packed form had.
        if (c == kShaderChannelNormal)
            layout.channels[c].dimension = 3;
    }
    // The streams follow CalculateStreamsLayout: a skinned or blend-shaped mesh keeps what skinning
    // rewrites apart from the rest.
    const VertexStreamsLayout streams = CalculateStreamsLayout();
    const VertexStreamsLayout current = data.GetStreamsLayout();
    const UInt32 present = data.GetChannelMask();
    bool relay = false;
    // Compares just the channels that are present; a difference about an absent one is no reason
    // to rebuild the data.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        relay |= ((streams.channelMasks[s] ^ current.channelMasks[s]) & present) != 0;
    // Freed vertex bytes (an uploaded mesh that is not readable) are not brought back.
    if ((convert != 0 || relay) && data.GetDataPtr() != nullptr)
    {
        // Another thread's snapshot must not see its bytes change.
        UnshareMeshData();
        // Goes through m_SharedData again, because the reference taken at the top may belong to
        // the data that was just unshared.
        m_SharedData->m_VertexData.Resize(m_SharedData->m_VertexData.GetVertexCount(), convert, 0, streams,
                                          layout);
        m_VerticesDirty = true;
    }
    // Comes after the conversion, which can change the colour format that the swap depends on.
    SwizzleVertexColorsIfNeeded(true);
}

// Brings the byte order of the colours in line with the device. With swapBytes false just the flag
// changes, for a caller whose bytes are already in the device's order.
void Mesh::SwizzleVertexColorsIfNeeded(bool swapBytes)
{
    const ChannelInfo& color = GetVertexData().GetChannel(kShaderChannelColor);
    if (!color.IsValid() || color.format != kChannelFormatColor)
    {
        m_VertexColorsSwizzled = false;
        return;
    }
    // Already in the wanted order; a second swap would undo the first.
    if (gGraphicsCaps.needsToSwizzleVertexColors == m_VertexColorsSwizzled)
        return;
    if (swapBytes && color.dimension >= 4)
    {
        UnshareMeshData();
        SwapVertexColorRedBlue(m_SharedData->m_VertexData);
    }
    m_VertexColorsSwizzled = gGraphicsCaps.needsToSwizzleVertexColors;
}

void Mesh::UnswizzleVertexColors(bool swapBytes)
{
    if (!m_VertexColorsSwizzled)
        return;
    if (swapBytes)
    {
        UnshareMeshData();
        SwapVertexColorRedBlue(m_SharedData->m_VertexData);
    }
    m_VertexColorsSwizzled = false;
}

void Mesh::UploadMeshData(bool noLongerReadable)
{
    if (noLongerReadable)
        m_IsReadable = false;
    // Without a device nothing was uploaded, so the bytes are the only copy.
    if (!IsGfxDevice())
        return;
    // The order matters: stale skin data goes first, then the format is settled, then the buffers
    // are filled, and the bytes may be freed only after that.
    ClearSkinCache();
    UpdateVertexFormat();
    CreateMesh();
    // A mesh with bone weights keeps its bytes even when it is marked as not readable.
    if (m_IsReadable || !m_SharedData->m_Skin.m_Skin.empty())
        return;
    // Frees from a private copy, so a thread that holds the shared data keeps its vertices and
    // indices.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.Deallocate();
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.clear_dealloc();
}

// Both flags are raised so that the next CreateMesh makes and fills the buffers again.
void Mesh::UnloadFromGfxDevice()
{
    m_Uploaded.Unload();
    m_VertexFormat = nullptr;
    InvalidateGpuSkinSourceBuffers();
    m_VerticesDirty = m_IndicesDirty = true;
}

// Exchanges buffers instead of copying handles, so each has one owner: the caller's structure
// leaves with this mesh's old buffers and is the one to unload them.
void Mesh::AdoptUploadedBuffers(UploadedData& buffers)
{
    if (&buffers == &m_Uploaded)
        return;
    std::swap(m_Uploaded.indexBuffer, buffers.indexBuffer);
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        std::swap(m_Uploaded.vertexBuffers[s], buffers.vertexBuffers[s]);
        std::swap(m_Uploaded.vertexStrides[s], buffers.vertexStrides[s]);
    }
    // Whatever the buffers held is stale for this mesh: the next draw uploads into them.
    m_VertexFormat = nullptr;
    InvalidateGpuSkinSourceBuffers();
    m_VerticesDirty = m_IndicesDirty = true;
}

void Mesh::ReloadToGfxDevice()
{
    // Raised first, so that the CreateMesh inside AwakeFromLoad does not return early. With the
    // bytes in memory that call is enough; without them the mesh is read again from its file.
    m_VerticesDirty = m_IndicesDirty = true;
    if (m_IsReadable || HasVertexData())
        AwakeFromLoad(kAwakeFromLoadDefault);
    else if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(*this);
    else
        ErrorStringObject("Mesh cannot be reloaded: it is not readable and has no file", this);
    SwizzleVertexColorsIfNeeded(true);
}

// Changes just the mode handed to later uploads; buffers already filled are not touched here.
void Mesh::MarkDynamic()
{
    m_BufferMode = kGfxBufferModeDynamic;
}

// Tested per submesh, on vertexCount, which also counts unused vertices between the lowest and
// highest index.
bool Mesh::IsSuitableSizeForDynamicBatching() const
{
    for (const SubMesh& sub : m_SubMeshes)
        if (sub.vertexCount > 300)
            return false;
    return true;
}

// The pointers are cleared even without a device, so a later query makes new buffers.
void Mesh::InvalidateGpuSkinSourceBuffers()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    for (VertexBuffer*& buffer : m_GpuSkinSource)
    {
        if (buffer != nullptr && device != nullptr)
            device->DeleteVertexBuffer(buffer);
        buffer = nullptr;
    }
}

VertexBuffer* Mesh::QueryGpuSkinSourceBuffer(int bonesPerVertex)
{
    const void* influences = GetSkinInfluence(bonesPerVertex);
    if (influences == nullptr)
        return nullptr;
    MeshBuffers buffers;
    // Has to come before the slot is looked at: it may run CreateMesh, which deletes the skin
    // source buffers when it uploads.
    GetMeshBuffers(buffers, GetAvailableChannels());
    if (buffers.indexBuffer == nullptr)
        return nullptr;
    // Slot 0 is for four bones, 1 for two, 2 for the rest.
    const int slot = bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : 2;
    if (m_GpuSkinSource[slot] != nullptr)
        return m_GpuSkinSource[slot];
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    // Bytes per vertex for that number of bones. Four bones take 32, which is four float weights
    // and four 32-bit indices, so 100 vertices make 3200 bytes.
    const unsigned elementSize = bonesPerVertex == 4   ? 32
                                 : bonesPerVertex == 2 ? 16
                                 : bonesPerVertex == 1 ? 4
                                                       : 1;
    device.UpdateVertexBuffer(buffer, kGfxBufferModeStatic, kGfxBufferLabelDefault,
                              (unsigned long)elementSize * GetVertexCount(), influences, 0);
    m_GpuSkinSource[slot] = buffer;
    return buffer;
}

DrawBuffersRange Mesh::GetSubMeshDrawBuffersRange(int index, bool tessellationActive) const
{
    const SubMesh& subMesh = GetSubMesh(index);
    DrawBuffersRange range;
    range.topology = subMesh.topology;
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = 0;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    // Picks the one topology that is swapped for its triangle list in this mode; submeshes of
    // another topology are drawn from their own range.
    const GfxPrimitiveType replaced = tessellationActive ? kPrimitiveTriangleStrip : kPrimitiveQuads;
    if (subMesh.topology == replaced)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = subMesh.trianglesFirstByte;
        range.indexCount = subMesh.trianglesIndexCount;
    }
    return range;
}

// Refreshes a member and returns a reference to it, so the next call overwrites what an earlier
// caller still holds.
const VertexBufferData& Mesh::GetVertexBufferData() const
{
    m_VertexBufferData = GetVertexData().GetVertexBufferData();
    return m_VertexBufferData;
}

// Collects what a draw binds: the mesh's streams, then those of additionalStreams, then an
// all-white colour stream if the shader wants a colour that the mesh lacks. The order has to match
// the vertex declaration fetched at the end.
void Mesh::GetMeshBuffers(MeshBuffers& buffers, UInt32 shaderChannels, const Mesh* additionalStreams)
{
    memset(&buffers, 0, sizeof(buffers));
    // With the bytes freed there is nothing to upload, and a dirty mesh would lose its buffers in
    // CreateMesh.
    if (m_IsReadable || m_KeepVertices)
        CreateMesh();
    // Never uploaded, so the caller gets a zeroed structure and can tell by the null buffers.
    if (m_VertexFormat == nullptr)
        return;
    buffers.indexBuffer = m_Uploaded.indexBuffer;
    // Stops at the first gap, so the used streams have to be numbered from 0 without holes.
    for (int s = 0; s < kMaxVertexStreams && m_Uploaded.vertexBuffers[s] != nullptr; ++s)
    {
        buffers.vertexStreams[s].buffer = m_Uploaded.vertexBuffers[s];
        buffers.vertexStreams[s].stride = m_Uploaded.vertexStrides[s];
        buffers.vertexStreamCount = s + 1;
    }
    const bool white = (shaderChannels & kColorBit) && (gGraphicsCaps.vertexStreamCapsMask & kColorBit) &&
                       !(m_VertexFormat->GetAvailableChannels() & kColorBit);
    const MeshVertexFormat* second = nullptr;
    if (additionalStreams != nullptr && additionalStreams->m_VertexFormat != nullptr)
    {
        const UploadedData& extra = additionalStreams->m_Uploaded;
        // The extra streams go in together or not at all, with room kept for the white one: three
        // own streams, one extra and white would make five, so the extra is dropped. The warning
        // is given once per mesh.
        int extraCount = 0;
        while (extraCount < kMaxVertexStreams && extra.vertexBuffers[extraCount] != nullptr)
            ++extraCount;
        // The device binds at most four streams.
        if (buffers.vertexStreamCount + extraCount + (white ? 1 : 0) > kMaxVertexStreams)
        {
            if (!m_WarnedAdditionalStreams)
            {
                char message[512];
                snprintf(message, sizeof(message),
                         "Additional vertex streams of '%s' dropped: more than 4 streams", GetName());
                DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
                m_WarnedAdditionalStreams = true;
            }
        }
        else if (extraCount > 0)
        {
            for (int s = 0; s < extraCount; ++s)
            {
                VertexStreamSource& stream = buffers.vertexStreams[buffers.vertexStreamCount++];
                stream.buffer = extra.vertexBuffers[s];
                stream.stride = extra.vertexStrides[s];
            }
            // Set just when the extra streams were bound, so the declaration does not name streams
            // that are absent.
            second = additionalStreams->m_VertexFormat;
        }
    }
    if (white && buffers.vertexStreamCount < kMaxVertexStreams)
        buffers.vertexStreams[buffers.vertexStreamCount++] =
            GetGfxDevice().GetAllWhiteVertexStream(GetVertexCount());
    buffers.vertexBuffer = buffers.vertexStreams[0].buffer;
    buffers.vertexDecl = m_VertexFormat->GetVertexDeclaration(shaderChannels, second);
}

// Registration ----------------------------------------------------------------------------------

ORVEX_IMPLEMENT_OBJECT_CLASS(Mesh, "Mesh", false)

namespace
{
void RegisterClass_MeshReal()
{
    RegisterInitializeClassCallback(Mesh::GetClassIDStatic(), Mesh::RegisterClass, nullptr, nullptr, nullptr);
}
} // namespace

// Just stores the function pointer; the class is registered when that pointer is called.
void InstallMeshClass()
{
    g_RegisterClassMesh = RegisterClass_MeshReal;
    InstallRendererClasses();
}
