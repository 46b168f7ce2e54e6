/*
 * Keeps skinned meshes deformed and drawable: it gathers bone poses, blend shape weights and the
 * source vertex layout into a SkinMeshInfo record, then hands that record to a CPU deform job, a
 * GPU skinning call or an immediate deform. Visible, enabled and active renderers sit in one
 * shared intrusive list, which UpdateAllSkinnedMeshes walks separately for cloth and non-cloth
 * renderers. Bone poses come either from explicit bone Transforms or from a cached mapping of the
 * mesh's bone name hashes to an animator skeleton. Matrix jobs read that mapping through a raw
 * pointer, so m_SkinMatricesFence has to be synced before the mapping changes. Likewise, a pending
 * geometry job has to be synced before its vertex buffer is drawn, resized or deleted.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

void InitializeBlendShapeAnimationBindingInterface();
void CleanupBlendShapeAnimationBindingInterface();

namespace
{
// Weights at or below this threshold count as zero when trailing blend shapes are trimmed.
const float kValidWeight = 0.0001f;
// Pose arrays up to this many bytes (with 15 of alignment slack) live on the stack.
const size_t kMaxStackBytes = 1999;

// Sentinel of the circular list of renderers to skin. An empty list is the head linked to itself,
// so walkers start at head.next and stop when they are back at the head, without testing for null.
SkinnedMeshListNode& ActiveHead()
{
    static SkinnedMeshListNode s_Head = []
    {
        SkinnedMeshListNode head;
        head.prev = head.next = nullptr;
        return head;
    }();
    // The self links are set here, once the static has its final address. After that next stays
    // non-null, because removing the last node links the head back to itself, so this branch runs
    // once.
    if (s_Head.next == nullptr)
        s_Head.prev = s_Head.next = &s_Head;
    return s_Head;
}

// The handlers receive an untyped pointer that is taken to be a Component pointer. Casting to
// Component first and then down lets the compiler apply any base class offset; a direct cast from
// void to the derived type would skip it.
SkinnedMeshRenderer* AsSkinned(void* receiver)
{
    return static_cast<SkinnedMeshRenderer*>(static_cast<Orvex::Component*>(receiver));
}

void BecameVisibleHandler(void* receiver, int, MessageData&)
{
    AsSkinned(receiver)->BecameVisible();
}

void BecameInvisibleHandler(void* receiver, int, MessageData&)
{
    AsSkinned(receiver)->BecameInvisible();
}

void SkinnedDidDeleteMeshHandler(void* receiver, int, MessageData&)
{
    AsSkinned(receiver)->DidDeleteMesh();
}

void SkinnedDidModifyMeshHandler(void* receiver, int, MessageData&)
{
    AsSkinned(receiver)->DidModifyMesh();
}

// Turns an instance ID into an object of type T. ID 0 means no reference, an object not in memory
// is requested from the persistent manager, and an object of another type gives null through the
// dynamic_cast. Callers therefore have to handle null.
template <class T> T* ResolveReference(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return dynamic_cast<T*>(object);
}

// Temporary room: the stack when small, else the thread's temporary allocator; 16-aligned.
class TempMatrices
{
  public:
    explicit TempMatrices(size_t count)
    {
        const size_t bytes = count * sizeof(Matrix4x4f);
        // With 64-byte matrices the limit falls at 31: 31 * 64 + 15 = 1999 still fits the
        // 1984-byte stack array, while 32 * 64 + 15 = 2063 goes to the allocator. A count of zero
        // uses the stack and still yields a non-null pointer.
        if (bytes + 15 <= kMaxStackBytes)
            m_Data = reinterpret_cast<Matrix4x4f*>(m_Stack);
        else
        {
            m_Heap = ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
            m_Data = static_cast<Matrix4x4f*>(m_Heap);
        }
    }
    ~TempMatrices()
    {
        if (m_Heap != nullptr)
            ORVEX_FREE(kMemTempAlloc, m_Heap);
    }
    // Copying is disabled because m_Data may point into this object's own m_Stack, and a copied
    // m_Heap would be freed twice.
    TempMatrices(const TempMatrices&) = delete;
    TempMatrices& operator=(const TempMatrices&) = delete;
    Matrix4x4f* Get() const { return m_Data; }

  private:
    alignas(16) UInt8 m_Stack[kMaxStackBytes - 15];
    void* m_Heap = nullptr;
    Matrix4x4f* m_Data;
};

// CRC of the path's bytes without a terminator. The result is looked up through
// PathHashesToIndices next to the mesh's own bone name hashes, so both have to use the same hash.
UInt32 HashTransformPath(const std::string& path)
{
    return CRCDone(CRCFeed(CRCBegin(), reinterpret_cast<const UInt8*>(path.data()), path.size()));
}

struct ClothSkinJobData
{
    SkinMeshInfo* record;
};

void DeformForClothJob(void* data)
{
    DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(data));
}

// Size in bytes of the influence array for a vertex count. With one bone per vertex each entry
// takes 4 bytes, so 100 vertices give 400. Bone counts other than 1, 2 and 4 give 0.
size_t InfluenceBytesFor(int bonesPerVertex, unsigned vertexCount)
{
    const size_t size = bonesPerVertex == 1   ? 4
                        : bonesPerVertex == 2 ? sizeof(BoneInfluence2)
                        : bonesPerVertex == 4 ? sizeof(BoneInfluence)
                                              : 0;
    return size * vertexCount;
}
} // namespace

SkinnedMeshListNode& GetActiveSkinnedMeshes()
{
    return ActiveHead();
}

// Links this node in front of position. Passing the list head appends at the tail, since the list
// is circular. The node must not be linked already, because its old neighbours would keep pointing
// at it.
void SkinnedMeshListNode::InsertBefore(SkinnedMeshListNode& position)
{
    prev = position.prev;
    next = &position;
    position.prev->next = this;
    position.prev = this;
}

void SkinnedMeshListNode::RemoveFromList()
{
    // A null prev marks a node that is not in a list, which makes repeated removal harmless.
    // Cleanup, deactivation and the destructor all rely on that.
    if (prev == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

// Life ---------------------------------------------------------------------------------------------

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode)
    , m_BlendShapeWeights(label)
    , m_MeshUsersNode(this)
{
    // List walkers hold only the node; this back pointer is how UpdateAllSkinnedMeshes gets from
    // it to the renderer.
    m_ActiveSkinnedNode.owner = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // A scheduled matrix job may still read m_CachedSkeletonIndices through a raw pointer, so it
    // has to finish before the members are destroyed.
    SyncFence(m_SkinMatricesFence);
    m_ActiveSkinnedNode.RemoveFromList();
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB::zero;
}

bool SkinnedMeshRenderer::IsGameObjectActive() const
{
    const Orvex::GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

// Releases what ties this renderer to other objects: list links, device buffers, the animator
// event and the cached mesh. The device is fetched only if a buffer exists, so a renderer without
// buffers can be cleaned up with no device present.
void SkinnedMeshRenderer::MainThreadCleanup()
{
    m_MeshUsersNode.RemoveFromList();
    m_ActiveSkinnedNode.RemoveFromList();
    if (m_GPUSkinPoseBuffer != nullptr || m_VertexBuffer != nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        // A geometry job may still be writing to the vertex buffer, so it is finished before the
        // buffers are deleted.
        EndCurrentSkinningInstance();
        if (m_GPUSkinPoseBuffer != nullptr)
            device.DeleteGPUSkinPoseBuffer(m_GPUSkinPoseBuffer);
        if (m_VertexBuffer != nullptr)
            device.DeleteVertexBuffer(m_VertexBuffer);
    }
    m_GPUSkinPoseBuffer = nullptr;
    m_VertexBuffer = nullptr;
    // The modes chosen in PrepareSkinCommon are 1, 2 and 3, so -1 matches none of them and forces
    // a newly created buffer to be set up.
    m_VertexBufferMode = -1;
    ClearCachedAnimatorBinding();
    m_CachedMesh = nullptr;
    Super::MainThreadCleanup();
}

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_GPUSkinPoseBuffer == nullptr && IsGfxDevice())
        m_GPUSkinPoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
    Super::AwakeFromLoad(mode);
    // The serialized reference has just been loaded, so the cached mesh pointer, blend shape count
    // and user node are brought in line before the queue and transform updates.
    UpdateCachedMesh();
    UpdateVisibleSkinnedMeshQueue(IsGameObjectActive());
    TransformChanged(0);
}

void SkinnedMeshRenderer::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // An inactive renderer must leave the skinning list, and dropping the binding also unregisters
    // the animator event, so the animator no longer calls back into this object.
    m_ActiveSkinnedNode.RemoveFromList();
    ClearCachedAnimatorBinding();
}

// Serialization ------------------------------------------------------------------------------------

template <class TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    // The streamed readers consume fields in the order written here, so the order of fields and
    // Align calls is part of the data layout. Moving or inserting a field without handling the
    // version misreads existing data.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    const int kDontAnimate = 2048;
    transfer.Transfer(m_Quality, "m_Quality", kDontAnimate);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kDontAnimate);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kHideInEditorMask);
    transfer.Align();
}

// For one transfer type, defines the virtual entry point and explicitly instantiates Transfer. The
// template body lives only in this source file, so a transfer type missing from the list below has
// no instantiation for other files to link against.
#define ORVEX_SKINNED_REDIRECT(TransferType)                                                                 \
    void SkinnedMeshRenderer::VirtualRedirectTransfer(TransferType& transfer)                                \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void SkinnedMeshRenderer::Transfer<TransferType>(TransferType&);
ORVEX_SKINNED_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SKINNED_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SKINNED_REDIRECT(RemapPPtrTransfer)
ORVEX_SKINNED_REDIRECT(ProxyTransfer)
ORVEX_SKINNED_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SKINNED_REDIRECT(SafeBinaryRead)
#undef ORVEX_SKINNED_REDIRECT

// Mesh and bones -----------------------------------------------------------------------------------

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    // Resolves the reference anew on each call and may load the mesh. The per-frame code uses
    // m_CachedMesh instead, which UpdateCachedMesh keeps in step.
    return ResolveReference<Mesh>(m_Mesh.GetInstanceID());
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::Setup(Mesh* mesh, const dynamic_array<PPtr<Transform>>& bones)
{
    // Passing the renderer's own bone array is allowed; the check avoids assigning the array to
    // itself.
    if (&bones != &m_Bones)
        m_Bones = bones;
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    if (&bones != &m_Bones)
        m_Bones = bones;
    // Explicit bones take priority over the animator skeleton in CalculateAnimatedPoses, so the
    // cached mapping is no longer needed. With an empty array the skeleton path stays in use and
    // the binding is kept.
    if (!m_Bones.empty())
        ClearCachedAnimatorBinding();
}

// Brings everything derived from the mesh reference up to date. A changed mesh also dirties bounds
// and transform and moves the user node to the new mesh. The blend shape count and animator
// binding are refreshed even for the same mesh, since its contents may have changed.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        BoundsChanged();
        SetTransformDirty();
        // The node can be in only one mesh's user list, so it leaves the old one before joining
        // the new one.
        m_MeshUsersNode.RemoveFromList();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshUsersNode);
        if (m_Cloth != nullptr)
            UpdateClothData();
    }
    m_CachedBlendShapeCount =
        m_CachedMesh != nullptr ? (int)m_CachedMesh->GetBlendShapeData().channels.size() : 0;
    // The skeleton indices were computed from the mesh's bone name hashes, so they are dropped
    // here and rebuilt on the next use.
    ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::DidDeleteMesh()
{
    // Both values are reset together: weight reads and writes are bounded by the cached count,
    // which must not outlast the mesh it describes.
    m_CachedMesh = nullptr;
    m_CachedBlendShapeCount = 0;
}

// Visibility ---------------------------------------------------------------------------------------

void SkinnedMeshRenderer::UpdateVisibleSkinnedMeshQueue(bool active)
{
    // Only a renderer that is visible, enabled and active belongs in the list. Comparing that with
    // the actual list state makes repeated calls harmless, so this can be called after a change to
    // any of the three.
    const bool belongs = m_VisibleInCamera && GetEnabled() && active;
    if (belongs && !m_ActiveSkinnedNode.IsInList())
        m_ActiveSkinnedNode.InsertBefore(ActiveHead());
    else if (!belongs && m_ActiveSkinnedNode.IsInList())
        m_ActiveSkinnedNode.RemoveFromList();
}

void SkinnedMeshRenderer::BecameVisible()
{
    m_VisibleInCamera = true;
    // These bounds follow bones that may have moved while the renderer was out of view, so the
    // transform info is marked for recomputation.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        SetTransformDirty();
    UpdateVisibleSkinnedMeshQueue(IsGameObjectActive());
    // The frame's list update may already have run without this renderer. The flag makes Render
    // skin the mesh itself rather than draw stale vertices; PrepareSkinCommon clears it.
    m_SkinBeforeRender = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_VisibleInCamera = false;
    UpdateVisibleSkinnedMeshQueue(IsGameObjectActive());
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    const bool active = IsGameObjectActive();
    // Bounds that follow independently moving bones are refreshed every frame.
    if (GetEnabled() && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        UpdateManagerState(true);
        TransformChanged(0);
    }
    UpdateVisibleSkinnedMeshQueue(active);
    Renderer::UpdateRenderer();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    UpdateManagerState(IsGameObjectActive());
    BoundsChanged();
}

// Blend shapes, quality, device --------------------------------------------------------------------

int SkinnedMeshRenderer::GetValidBlendShapeWeightCount() const
{
    // Returns the index after the last significant weight, not the number of significant weights.
    // For weights 0, 50, 0, 0.00001 the scan from the end skips indices 3 and 2, stops at 1 and
    // returns 2. Zeros before that point stay included, so weight index and channel index keep
    // matching.
    const int count = std::min(m_CachedBlendShapeCount, (int)m_BlendShapeWeights.size());
    for (int i = count - 1; i >= 0; --i)
        if (m_BlendShapeWeights[(size_t)i] > kValidWeight)
            return i + 1;
    return 0;
}

// The weight array may be shorter than the mesh's channel list, because it grows on first write,
// or longer after a mesh change. An index outside either one reads as 0.
float SkinnedMeshRenderer::GetBlendShapeWeight(unsigned index) const
{
    const unsigned count = (unsigned)std::min(m_CachedBlendShapeCount, (int)m_BlendShapeWeights.size());
    return index < count ? m_BlendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(unsigned index, float weight)
{
    if (index >= (unsigned)m_CachedBlendShapeCount)
    {
        char message[96];
        snprintf(message, sizeof message, "Array index (%d) is out of bounds (size=%d)", (int)index,
                 (int)m_BlendShapeWeights.size());
        ErrorStringObject(message, this);
        return;
    }
    // Grows straight to the full channel count with zeros. With 5 channels, an empty array and
    // index 2, the array becomes five zeros and then entry 2 takes the weight.
    if (index >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized((size_t)m_CachedBlendShapeCount, 0.0f);
    m_BlendShapeWeights[index] = weight;
}

int SkinnedMeshRenderer::GetBonesPerVertexCount() const
{
    // A stored quality of 0 means that the limit comes from the current quality settings; another
    // value overrides them for this renderer.
    return m_Quality != 0 ? m_Quality : GetCurrentQualitySetting().blendWeights;
}

// Cloth rules out the GPU path because the cloth simulation needs the deformed vertices in CPU
// memory. The player setting is reached through a function pointer that may be unset, so the
// pointer is tested before the call.
bool SkinnedMeshRenderer::DoesQualifyForGPUSkinning() const
{
    return m_Cloth == nullptr && m_GPUSkinPoseBuffer != nullptr && g_PlayerSettingsGPUSkinning != nullptr &&
           g_PlayerSettingsGPUSkinning() && gGraphicsCaps.hasGPUSkinning;
}

// Drops all device resources while keeping the renderer's settings. The pending geometry job is
// synced first because it writes to the vertex buffer.
void SkinnedMeshRenderer::UnloadFromGfxDevice()
{
    GfxDevice& device = GetGfxDevice();
    EndCurrentSkinningInstance();
    if (m_VertexBuffer != nullptr)
        device.DeleteVertexBuffer(m_VertexBuffer);
    if (m_GPUSkinPoseBuffer != nullptr)
        device.DeleteGPUSkinPoseBuffer(m_GPUSkinPoseBuffer);
    m_VertexBuffer = nullptr;
    m_VertexBufferMode = -1;
    m_GPUSkinPoseBuffer = nullptr;
}

// Only the pose buffer is recreated here. The vertex buffer comes back the next time
// PrepareSkinCommon runs with buffers allowed.
void SkinnedMeshRenderer::ReloadToGfxDevice()
{
    if (m_GPUSkinPoseBuffer == nullptr)
        m_GPUSkinPoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
}

// Waits for the geometry job that fills the vertex buffer. ID 0 means that no job is pending, so
// calling this twice is harmless.
void SkinnedMeshRenderer::EndCurrentSkinningInstance()
{
    if (m_GeometryJobID == 0)
        return;
    GetGfxDevice().SyncGeometryJob(m_GeometryJobID);
    m_GeometryJobID = 0;
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    // The list update normally fills the vertex buffer ahead of drawing. A renderer that became
    // visible afterwards, or that has no buffer yet, is skinned here; if that fails, nothing is
    // drawn.
    if ((m_SkinBeforeRender || m_VertexBuffer == nullptr) && !SkinMeshImmediate())
        return;
    // SkinMeshImmediate can succeed without a vertex buffer, because SkinMesh then only frees the
    // record, so the buffer is tested again.
    if (m_VertexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    if (m_CustomProperties != nullptr)
        device.SetMaterialProperties(*m_CustomProperties);
    // The draw reads what the geometry job writes, so the job has to be complete before the
    // buffers are used.
    EndCurrentSkinningInstance();
    MeshBuffers buffers;
    m_CachedMesh->GetMeshBuffers(buffers, channels.m_SourceMap);
    if (buffers.vertexStreamCount == 0)
        return;
    // Only the first stream holds deformed data and is replaced by this renderer's buffer. Index
    // data and further streams still come from the shared mesh.
    buffers.vertexBuffer = m_VertexBuffer;
    buffers.vertexStreams[0].buffer = m_VertexBuffer;
    DrawUtil::DrawMeshBuffersRaw(buffers, *m_CachedMesh, channels, subsetIndex, GetInstanceID());
}

// Bone poses, the animator binding and bounds ------------------------------------------------------

Transform& SkinnedMeshRenderer::GetActualRootBone()
{
    // Falls back to the renderer's own transform if no root bone is set or it does not resolve, so
    // callers can use the reference without a null test. Unlike ResolveReference, this lookup does
    // not load the object.
    if (m_RootBone.GetInstanceID() != 0)
        if (Transform* root = dynamic_cast<Transform*>(Object::IDToPointer(m_RootBone.GetInstanceID())))
            return *root;
    return GetTransform();
}

int SkinnedMeshRenderer::GetBindposeCount() const
{
    return m_CachedMesh != nullptr ? (int)m_CachedMesh->GetSharedMeshData().m_Skin.m_BindPose.size() : 0;
}

// Maps the mesh's bone name hashes to indices in the animator's skeleton, for renderers without
// explicit bones. An empty m_CachedSkeletonIndices means that no usable mapping exists, and
// callers test for exactly that.
void SkinnedMeshRenderer::CreateCachedAnimatorBinding()
{
    if (m_CachedAnimator != nullptr)
        ClearCachedAnimatorBinding();
    if (m_CachedMesh == nullptr)
        return;
    // Skinning uses one index per bind pose in the same order, so a mesh whose hash count differs
    // cannot be mapped.
    if (m_CachedMesh->m_BoneNameHashes.size() != m_CachedMesh->GetSharedMeshData().m_Skin.m_BindPose.size())
    {
        ErrorStringObject("Bones do not match bindpose.", m_CachedMesh);
        return;
    }
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    m_CachedAnimator = FindAncestorComponentExactTypeImpl(*go, kAnimatorClassID);
    IAnimation* animation = GetIAnimation();
    if (m_CachedAnimator == nullptr || animation == nullptr)
        return;
    // A running matrix job may hold a pointer into the index array that is resized below.
    SyncFence(m_SkinMatricesFence);
    // If the animator sits on this same object, the root is skeleton entry 0. Otherwise the root
    // is found by hash, taken from the mesh if it stores one, else computed from the path between
    // the animator and this object.
    if (m_CachedAnimator->GetGameObjectPtr() == go)
        m_CachedRootSkeletonIndex = 0;
    else
    {
        UInt32 hash = m_CachedMesh->m_RootBoneNameHash;
        if (hash == 0)
        {
            Transform* animatorTransform = m_CachedAnimator->GetGameObject().QueryComponentTransform();
            Transform* own = go->QueryComponentTransform();
            if (animatorTransform != nullptr && own != nullptr)
                hash = HashTransformPath(CalculateTransformPath(*own, animatorTransform));
        }
        if (hash == 0)
            return;
        if (!animation->PathHashesToIndices(*m_CachedAnimator, &hash, 1, &m_CachedRootSkeletonIndex))
            return;
    }
    const dynamic_array<UInt32>& hashes = m_CachedMesh->m_BoneNameHashes;
    m_CachedSkeletonIndices.resize_uninitialized(hashes.size());
    // If the lookup fails, the array is emptied so that its uninitialized contents are not taken
    // for indices.
    if (!animation->PathHashesToIndices(*m_CachedAnimator, hashes.data(), hashes.size(),
                                        m_CachedSkeletonIndices.data()))
        m_CachedSkeletonIndices.clear_dealloc();
    // The callback clears the binding when the animator releases its data. RemoveEvent in
    // ClearCachedAnimatorBinding passes the same function and user data.
    m_CachedAnimator->AddEvent(AnimatorModifiedCallback, this);
}

void SkinnedMeshRenderer::ClearCachedAnimatorBinding()
{
    if (m_CachedAnimator == nullptr)
        return;
    m_CachedAnimator->RemoveEvent(AnimatorModifiedCallback, this);
    // The sync comes before the array is freed, since a scheduled matrix job reads the indices
    // through a raw pointer.
    SyncFence(m_SkinMatricesFence);
    m_CachedSkeletonIndices.clear_dealloc();
    m_CachedAnimator = nullptr;
}

void SkinnedMeshRenderer::AnimatorModifiedCallback(void* userData, void*, int eventKind)
{
    // Kind 3: the animator releases its avatar and controller data.
    if (eventKind == 3)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearCachedAnimatorBinding();
}

Orvex::Component* SkinnedMeshRenderer::GetAnimator()
{
    if (m_CachedAnimator == nullptr)
        CreateCachedAnimatorBinding();
    return m_CachedAnimator;
}

const dynamic_array<UInt16>* SkinnedMeshRenderer::GetOptBones()
{
    // Tries to build the mapping on first use. The returned pointer is never null, but the array
    // it points to can still be empty when no binding was possible.
    if (m_CachedSkeletonIndices.empty())
        CreateCachedAnimatorBinding();
    return &m_CachedSkeletonIndices;
}

dynamic_array<UInt16>* SkinnedMeshRenderer::GetOptBonesWritable()
{
    // The caller may change the indices, so a job that is still reading them has to finish first.
    // Unlike GetOptBones, this does not try to build a mapping.
    SyncFence(m_SkinMatricesFence);
    return &m_CachedSkeletonIndices;
}

bool SkinnedMeshRenderer::CalculateAnimatedPoses(Matrix4x4f* poses, unsigned long count)
{
    // Without explicit bones the poses come from the animator, and the task function is called
    // directly on this thread, so they are ready on return. With bones, each Transform supplies
    // its local-to-world matrix.
    if (m_Bones.empty() && m_CachedMesh != nullptr && GetBindposeCount() > 0)
    {
        if (m_CachedSkeletonIndices.empty())
            CreateCachedAnimatorBinding();
        // The binding maps every bind pose; fewer indices than asked for would be read past.
        if (m_CachedSkeletonIndices.empty() || gCalculateAnimatorSkinMatricesFunc == nullptr ||
            m_CachedSkeletonIndices.size() < count)
            return false;
        CalculateSkinMatricesTask* task = CreateSkinMatricesTask(poses, count, false);
        if (task == nullptr)
            return false;
        gCalculateAnimatorSkinMatricesFunc(task);
        return true;
    }
    // This also covers a partly assigned bone array: 3 bones for 5 bind poses fail here instead of
    // being read past the end.
    if (m_Bones.size() < count)
        return false;
    // A missing bone gets the identity matrix, and the call fails only if not a single bone
    // resolves. A count of zero without bones therefore returns false, which callers use to fall
    // back to other bounds.
    bool any = false;
    for (unsigned long i = 0; i < count; ++i)
    {
        Transform* bone = ResolveReference<Transform>(m_Bones[i].GetInstanceID());
        if (bone != nullptr)
        {
            poses[i] = bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            poses[i].SetIdentity();
    }
    return any;
}

bool SkinnedMeshRenderer::CalculateBoneBasedBounds(const Matrix4x4f* poses, unsigned long count,
                                                   MinMaxAABB& out)
{
    // Builds a box in whatever space the poses lead to: world space for plain poses, root space
    // once they are multiplied by the root's inverse. Callers choose the space by preparing the
    // matrices.
    if (m_CachedMesh == nullptr || !m_CachedMesh->VerifyBoneIndices((int)count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBonesBounds();
    if (boxes.size() < count)
        return false;
    out.Init();
    const float inf = std::numeric_limits<float>::infinity();
    for (unsigned long i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = boxes[i];
        // An infinite minimum or maximum marks a box that encloses nothing. Computing its centre
        // would add plus and minus infinity and give NaN, which would spoil the whole result.
        if (box.m_Min == Vector3f(inf, inf, inf) || box.m_Max == Vector3f(-inf, -inf, -inf))
            continue;
        AABB transformed;
        // Converts minimum and maximum to centre and half size, as AABB expects. A box from
        // (-1,-1,-1) to (3,1,1) becomes centre (1,0,0) and extent (2,1,1).
        TransformAABB(AABB((box.m_Max + box.m_Min) * 0.5f, (box.m_Max - box.m_Min) * 0.5f), poses[i],
                      transformed);
        out.Encapsulate(transformed.GetCenter() - transformed.GetExtent());
        out.Encapsulate(transformed.GetCenter() + transformed.GetExtent());
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateRootLocalSpaceBounds(MinMaxAABB& out)
{
    const int n = GetBindposeCount();
    TempMatrices poses((size_t)n);
    const Matrix4x4f toRoot = GetActualRootBone().GetWorldToLocalMatrix();
    if (!CalculateAnimatedPoses(poses.Get(), (unsigned long)n))
        return false;
    // Moves the world poses into the root's space, so that the resulting box can be stored in
    // m_AABB and reused while the root moves.
    for (int i = 0; i < n; ++i)
        poses.Get()[i] = toRoot * poses.Get()[i];
    return CalculateBoneBasedBounds(poses.Get(), (unsigned long)n, out);
}

// Recomputes the matrix used for drawing and the world and local bounds. Skinned vertices already
// contain scale, so their matrix carries only rotation and translation; an unskinned, cloth-free
// mesh under a non-trivial transform keeps the full matrix. Bounds come from the current poses
// when off-screen updating is on, otherwise from the stored m_AABB.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform& root = GetActualRootBone();
    Vector3f p;
    Quaternionf q;
    int t = (int)root.GetPositionAndRotationWithTransformType(p, q);
    // A missing mesh is treated as skinned, which selects the matrix without scale.
    const bool skinned = m_CachedMesh == nullptr || !m_CachedMesh->GetSharedMeshData().m_Skin.m_Skin.empty();
    TransformInfo& info = m_TransformInfo;
    bool done = false;
    if (!skinned && m_Cloth == nullptr && t != 0)
    {
        info.worldMatrix = root.GetLocalToWorldMatrix();
        t = (int)ComputeTransformType(info.worldMatrix, Vector3f::epsilon);
        info.transformType = t;
    }
    else
    {
        // Only the mirrored bit: the scale itself is in the skinned vertices.
        info.transformType = t & kTransformTypeMirrored;
        info.worldMatrix.SetTR(p, q);
        if (m_UpdateWhenOffscreen && skinned)
        {
            const int n = GetBindposeCount();
            TempMatrices poses((size_t)n);
            MinMaxAABB box;
            if (CalculateAnimatedPoses(poses.Get(), (unsigned long)n) &&
                CalculateBoneBasedBounds(poses.Get(), (unsigned long)n, box))
            {
                // The poses are in world space, so the world box is computed first and the local
                // one derived from it by undoing rotation and translation.
                info.worldAABB = AABB(box);
                InverseTransformAABB(info.worldAABB, p, q, info.localAABB);
                done = true;
            }
        }
    }
    if (done)
        return;
    // Fills the stored box once. If no poses are available the box is zero but the dirty flag
    // stays set, so the next update tries again.
    if (m_DirtyAABB)
    {
        MinMaxAABB box;
        if (!skinned && m_CachedMesh != nullptr)
        {
            m_AABB = m_CachedMesh->GetBounds();
            m_DirtyAABB = false;
        }
        else if (CalculateRootLocalSpaceBounds(box))
        {
            m_AABB = AABB(box);
            m_DirtyAABB = false;
        }
        else
            m_AABB = AABB::zero;
    }
    // Here m_AABB also has to be scaled. The inverse without scale times the full matrix leaves
    // just the scale part: with a root at (10,0,0), scale 2 and a box of extent 1 around the
    // origin, the world box has centre (10,0,0) and extent 2, and the local box has centre 0 and
    // extent 2.
    if (t != 0)
    {
        Matrix4x4f full;
        root.CalculateTransformMatrix(full);
        TransformAABB(m_AABB, full, info.worldAABB);
        Matrix4x4f inverseTR;
        inverseTR.SetTRInverse(p, q);
        TransformAABB(m_AABB, inverseTR * full, info.localAABB);
    }
    else
    {
        info.localAABB = m_AABB;
        TransformAABB(m_AABB, p, q, info.worldAABB);
    }
}

void SkinnedMeshRenderer::GetSkinnedMeshLocalAABB(AABB& out)
{
    // UpdateTransformInfo can change m_AABB and the local box but leaves the dirty flags alone, so
    // they are cleared here after the refresh.
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
    }
    out = m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& aabb)
{
    m_AABB = aabb;
    // Clearing the flag makes an explicitly set box stick; otherwise the next transform update
    // would overwrite it with a computed one.
    m_DirtyAABB = false;
}

// Per-frame skinning -------------------------------------------------------------------------------

bool SkinnedMeshRenderer::CalculateSkinningMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out,
                                                    unsigned long count)
{
    // The product reads from right to left: the bind pose takes a vertex into bone space, the pose
    // into world space and the root inverse into root space. With a bone bound at height 1 and now
    // at height 3, and the root at the origin, a vertex at 1.5 becomes 0.5 and then 3.5. The count
    // must not exceed the mesh's bind pose count.
    if (!CalculateAnimatedPoses(out, count))
        return false;
    const dynamic_array<Matrix4x4f>& bindPoses = m_CachedMesh->GetSharedMeshData().m_Skin.m_BindPose;
    for (unsigned long i = 0; i < count; ++i)
        out[i] = rootInverse * out[i] * bindPoses[i];
    return true;
}

bool SkinnedMeshRenderer::CalculateAnimatedPosesWithRoot(const Matrix4x4f& root, Matrix4x4f* out,
                                                         unsigned long count)
{
    // Gives bone poses relative to the given root matrix. No bind pose is applied, so the results
    // place bones and are not meant for deforming vertices.
    if (!CalculateAnimatedPoses(out, count))
        return false;
    for (unsigned long i = 0; i < count; ++i)
        out[i] = root * out[i];
    return true;
}

// Fills a task that turns skeleton poses into matrices, or returns null if the mapping is absent
// or shorter than count. The task borrows the index array and the output, so both have to stay in
// place until it has run. With bind poses requested it also holds a reference to the shared mesh
// data.
CalculateSkinMatricesTask* SkinnedMeshRenderer::CreateSkinMatricesTask(Matrix4x4f* out, unsigned long count,
                                                                       bool withBindPoses)
{
    if (m_CachedSkeletonIndices.empty())
        CreateCachedAnimatorBinding();
    if (m_CachedSkeletonIndices.empty() || gCalculateAnimatorSkinMatricesFunc == nullptr ||
        m_CachedSkeletonIndices.size() < count)
        return nullptr;
    CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(
        ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16));
    task->animator = m_CachedAnimator;
    task->skeletonIndices = m_CachedSkeletonIndices.data();
    task->rootIndex = m_CachedRootSkeletonIndex;
    task->boneCount = (int)count;
    task->sharedMeshData =
        withBindPoses && m_CachedMesh != nullptr ? m_CachedMesh->AcquireSharedMeshData() : nullptr;
    task->output = out;
    return task;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(int flags, JobBatchDispatcher* dispatcher)
{
    // PrepareSkinCommon leaves the GPU source buffer unset. Code that calls it directly with GPU
    // skinning allowed has to add the buffer itself, as UpdateAllSkinnedMeshes does.
    SkinMeshInfo* record = PrepareSkinCommon(flags, dispatcher);
    if (record != nullptr && record->skinOnGPU)
        record->gpuSourceBuffer = m_CachedMesh->QueryGpuSkinSourceBuffer(record->bonesPerVertex);
    return record;
}

// Decides how the mesh is deformed and fills a record that the caller then owns; null means there
// is nothing to skin. The flags allow the GPU path, suppress the device buffer or direct the
// output to m_SkinnedVertices. Without a dispatcher, an animator matrix job is scheduled directly
// instead of being batched.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinCommon(int flags, JobBatchDispatcher* dispatcher)
{
    m_SkinBeforeRender = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    const VertexData& vertices = mesh->GetVertexData();
    const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
    // The kernels read float positions at the start of the first stream.
    if (vertices.GetDataPtr() == nullptr || !position.IsValid() || position.stream != 0 ||
        position.offset != 0 || position.format != kChannelFormatFloat || position.dimension < 3)
        return nullptr;
    const int n = GetBindposeCount();
    const int v = GetValidBlendShapeWeightCount();
    bool skinned = false;
    if (n > 0)
    {
        // The influences index into the matrix array, so they are checked against the bind pose
        // count before anything uses them.
        if (!mesh->VerifyBoneIndices(n))
        {
            ErrorStringObject("Bone influences do not match bones.", this);
            return nullptr;
        }
        if (!mesh->GetSharedMeshData().m_Skin.m_Skin.empty())
        {
            if (m_Bones.empty() && m_CachedSkeletonIndices.empty())
                CreateCachedAnimatorBinding();
            // Having bone weights is not enough. Without explicit bones or an animator mapping
            // there is no source of poses, and the mesh goes through the unskinned path below.
            skinned = !m_Bones.empty() || !m_CachedSkeletonIndices.empty();
        }
    }
    bool gpu = false, blend;
    int boneCount;
    if (skinned)
    {
        // The GPU path handles bones only, so a single blend shape weight above the threshold
        // sends the mesh to the CPU.
        gpu = (flags & kSkinPrepareAllowGPU) && v == 0 && DoesQualifyForGPUSkinning();
        blend = v > 0;
        boneCount = n;
    }
    else
    {
        blend = m_CachedBlendShapeCount != 0;
        boneCount = 0;
    }
    m_SourceChannels = vertices.GetChannelMask();
    const unsigned vertexCount = mesh->GetVertexCount();
    // A cloth on an unskinned mesh with active blend shapes still gets its scale matrix.
    const bool scaleSlot = !skinned && m_Cloth != nullptr && v > 0;
    // An unskinned cloth with two active weights gets one matrix and two weights here, while
    // record->boneCount stays 0 because that matrix holds scale and is not a bone.
    SkinMeshInfo* record = SkinMeshInfo::Allocate(scaleSlot ? 1 : boneCount, blend ? v : 0);
    record->boneCount = boneCount;
    record->blendShapeWeightCount = blend ? v : 0;
    record->vertexCount = (int)vertexCount;
    record->skinOnGPU = gpu;

    if (skinned)
    {
        record->bonesPerVertex = GetBonesPerVertexCount();
        record->boneInfluences = mesh->GetSkinInfluence(record->bonesPerVertex);
        record->influenceBytes = InfluenceBytesFor(record->bonesPerVertex, vertexCount);
        // Scale is left out of the inverse so that it ends up in the skinned vertices. This has to
        // match UpdateTransformInfo, whose matrix for skinned meshes has no scale; otherwise scale
        // would be lost or applied twice.
        const Matrix4x4f rootInverse = GetActualRootBone().GetWorldToLocalMatrixNoScale();
        if (!m_Bones.empty())
        {
            if (!CalculateSkinningMatrices(rootInverse, record->boneMatrices, (unsigned long)n))
            {
                SkinMeshInfo::Deallocate(record);
                return nullptr;
            }
        }
        else
        {
            CalculateSkinMatricesTask* task =
                CreateSkinMatricesTask(record->boneMatrices, (unsigned long)n, true);
            IAnimation* animation = GetIAnimation();
            if (task == nullptr || animation == nullptr)
            {
                // No job will take over the task at this point, so its mesh data reference and its
                // memory are released here, along with the record.
                if (task != nullptr)
                {
                    if (task->sharedMeshData != nullptr)
                        task->sharedMeshData->Release();
                    ORVEX_FREE(kMemTempJobAlloc, task);
                }
                SkinMeshInfo::Deallocate(record);
                return nullptr;
            }
            // The matrix job has to wait until the animator has written its poses, so it depends
            // on the animator's pose fence.
            JobFence& poseFence = animation->GetReadWriteGlobalSpaceSkeletonPoseFence(m_CachedAnimator);
            if (dispatcher != nullptr)
                dispatcher->ScheduleJobDepends(m_SkinMatricesFence, gCalculateAnimatorSkinMatricesFunc, task,
                                               poseFence);
            else
                ScheduleJobDepends(m_SkinMatricesFence, gCalculateAnimatorSkinMatricesFunc, task, poseFence,
                                   kNormalJobPriority);
            // The animator's next pose write waits for this reader.
            ClearFenceWithoutSync(poseFence);
            // The old fence can be dropped without waiting because the new job already depends on
            // it. Storing the new fence chains renderers that share an animator, and the record
            // keeps a copy so that its consumer can wait for the matrices.
            poseFence = m_SkinMatricesFence;
            record->matricesFence = m_SkinMatricesFence;
        }
    }
    else if (m_Cloth != nullptr && record->boneMatrices != nullptr)
    {
        const Matrix3x3f scale = GetActualRootBone().GetWorldScale();
        // Only the upper 3x3 part is replaced, so the matrix applies the root's world scale and no
        // translation.
        Matrix4x4f& m = record->boneMatrices[0];
        m.SetIdentity();
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m.Get(r, c) = scale.Get(r, c);
    }
    else
        record->boneMatrices = nullptr;

    // The weights are copied, so later calls to SetBlendShapeWeight do not affect work in
    // progress. The shape data is only pointed to and has to stay alive with the mesh.
    if (blend)
    {
        if (v > 0)
            memcpy(record->blendShapeWeights, m_BlendShapeWeights.data(), (size_t)v * sizeof(float));
        record->blendShapes = &mesh->GetBlendShapeData();
    }
    const StreamInfo& stream = vertices.GetStream(0);
    record->sourceVertices = vertices.GetDataPtr() + stream.offset;
    // An offset at or past the end of the data gives 0 bytes instead of a wrapped subtraction.
    record->sourceBytes = vertices.GetDataSize() > stream.offset ? vertices.GetDataSize() - stream.offset : 0;
    record->sourceStride = record->destStride = stream.stride;

    if (!(flags & kSkinPrepareNoVertexBuffer) && IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_VertexBuffer == nullptr)
            m_VertexBuffer = device.CreateVertexBuffer();
        const int mode = gpu ? 3 : (device.GetRenderer() == kGfxRendererOpenGL ? 2 : 1);
        const UInt32 size = (UInt32)stream.stride * vertexCount;
        // The buffer is set up again only if its mode or size changes. A stride of 40 and 1000
        // vertices need 40000 bytes; with the same mode and size next frame, the buffer is reused.
        if (m_VertexBuffer != nullptr &&
            (m_VertexBufferMode != mode || m_VertexBuffer->GetBufferSize() != size))
        {
            // An earlier geometry job may still be writing to the buffer that is about to be
            // resized.
            EndCurrentSkinningInstance();
            device.UpdateVertexBuffer(m_VertexBuffer, (GfxBufferMode)mode, kGfxBufferLabelDefault, size,
                                      nullptr, 0);
            m_VertexBufferMode = mode;
        }
    }
    // The fields below serve only the CPU deformation.
    if (gpu)
        return record;

    // Only channels of the first stream in the kernels' float layout are deformed.
    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    // A normal in another stream, in another format or without exactly three components is not
    // deformed. The flag also tells ReadSkinningDataForCloth whether to pass a normal pointer.
    record->skinNormals = normal.IsValid() && normal.stream == 0 && normal.format == kChannelFormatFloat &&
                          normal.dimension == 3;
    record->normalOffset = normal.offset;
    record->skinTangents = tangent.IsValid() && tangent.stream == 0 &&
                           tangent.format == kChannelFormatFloat && tangent.dimension == 4;
    record->tangentOffset = tangent.offset;
    if (flags & kSkinPrepareToMemory)
    {
        const size_t bytes = vertexCount * (size_t)record->destStride;
        // The array grows but does not shrink: after a 48000-byte mesh, one needing 40000 bytes
        // still leaves destBytes at 48000. The record points into this array, so the array must
        // not be resized while the record is in use.
        if (m_SkinnedVertices.size() < bytes)
            m_SkinnedVertices.resize_uninitialized(bytes);
        record->destVertices = m_SkinnedVertices.data();
        record->destBytes = m_SkinnedVertices.size();
    }
    return record;
}

// Takes over the record. On the CPU path it is handed to a geometry job instruction that the
// caller has to schedule; on the GPU path it is used and freed here. The instruction array needs
// room for one more entry.
void SkinnedMeshRenderer::SkinMesh(SkinMeshInfo* record, bool lastDeviceRecord, GfxDevice& device,
                                   GeometryJobInstruction* instructions, int& instructionCount)
{
    // The previous job for this renderer writes to the same vertex buffer, so it has to finish
    // before new work is set up.
    if (m_GeometryJobID != 0)
    {
        device.SyncGeometryJob(m_GeometryJobID);
        m_GeometryJobID = 0;
    }
    if (!record->skinOnGPU)
    {
        if (m_VertexBuffer == nullptr)
        {
            SkinMeshInfo::Deallocate(record);
            return;
        }
        // The job reads the source vertices later, so this reference keeps the mesh data alive
        // even if the renderer switches meshes in the meantime.
        record->sharedMeshData = m_CachedMesh->AcquireSharedMeshData();
        m_GeometryJobID = device.CreateGeometryJobID();
        GeometryJobInstruction& instruction = instructions[instructionCount++];
        instruction.jobID = m_GeometryJobID;
        instruction.jobData = record;
        instruction.vertexBuffer = m_VertexBuffer;
        instruction.offset = 0;
        instruction.size = m_VertexBuffer->GetBufferSize();
        record->destBytes = instruction.size;
        return;
    }
    // The pose upload reads the matrices immediately, so the job that computes them has to be
    // done.
    SyncFence(record->matricesFence);
    device.UpdateSkinPoseBuffer(m_GPUSkinPoseBuffer, record->boneMatrices, record->boneCount);
    MeshBuffers buffers;
    const UInt32 channels = m_CachedMesh->GetVertexData().GetStream(0).channelMask;
    m_CachedMesh->GetMeshBuffers(buffers, channels);
    if (buffers.vertexStreamCount > 0)
    {
        device.SkinOnGPU(buffers.vertexStreams[0], record->gpuSourceBuffer, m_GPUSkinPoseBuffer,
                         m_VertexBuffer, record->vertexCount, record->bonesPerVertex, channels,
                         lastDeviceRecord);
    }
    device.GetFrameStats().AddSkinnedMesh((unsigned)record->vertexCount);
    SkinMeshInfo::Deallocate(record);
}

// Skins the listed renderers of one kind in two phases: first records and matrix jobs are set up,
// then deformation starts. Non-cloth renderers go to the device, cloth ones to CPU memory and the
// physics module. If out is given it receives the renderers processed, but it is left untouched
// when there are none.
void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(UpdateType type, dynamic_array<SkinnedMeshRenderer*>* out)
{
    const int flags = type == kUpdateNonCloth ? kSkinPrepareAllowGPU : kSkinPrepareToMemory;
    SkinnedMeshListNode& head = ActiveHead();
    size_t count = 0;
    for (SkinnedMeshListNode* node = head.next; node != &head; node = node->next)
        ++count;
    if (count == 0)
        return;
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinMeshInfo*> records(kMemTempAlloc);
    renderers.reserve(count);
    records.reserve(count);
    JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kUnlimitedJobs);
    SkinMeshInfo* lastDevice = nullptr;
    for (SkinnedMeshListNode* node = head.next; node != &head; node = node->next)
    {
        SkinnedMeshRenderer& renderer = *node->owner;
        const bool cloth = renderer.m_Cloth != nullptr;
        // Cloth and non-cloth renderers share one list, so each pass skips the other kind.
        if (cloth != (type == kUpdateCloth))
            continue;
        SkinMeshInfo* record = renderer.PrepareSkinCommon(flags, &dispatcher);
        if (record == nullptr)
            continue;
        if (record->skinOnGPU)
        {
            record->gpuSourceBuffer = renderer.m_CachedMesh->QueryGpuSkinSourceBuffer(record->bonesPerVertex);
            // Remembers the latest GPU record, so that SkinMesh can tell the device which call
            // ends the batch.
            if (record->skinOnGPU)
                lastDevice = record;
        }
        renderers.push_back(&renderer);
        records.push_back(record);
    }
    // The matrix jobs are started before the second phase, because SkinMesh waits on their fences
    // for GPU records.
    dispatcher.KickJobs();
    if (records.empty())
        return;

    if (type == kUpdateNonCloth)
    {
        GfxDevice& device = GetGfxDevice();
        const size_t bytes = records.size() * sizeof(GeometryJobInstruction);
        alignas(16) UInt8 stack[kMaxStackBytes - 15];
        // Uses the same limit as TempMatrices. There is room for one instruction per record, an
        // upper bound because GPU records add none.
        void* heap = bytes + 15 <= kMaxStackBytes ? nullptr : ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
        GeometryJobInstruction* instructions =
            reinterpret_cast<GeometryJobInstruction*>(heap != nullptr ? heap : static_cast<void*>(stack));
        int instructionCount = 0;
        for (size_t i = 0; i < records.size(); ++i)
            renderers[i]->SkinMesh(records[i], records[i] == lastDevice, device, instructions,
                                   instructionCount);
        if (instructionCount > 0)
            device.ScheduleGeometryJobs(DeformSkinnedMeshJob, instructions, (unsigned)instructionCount);
        if (heap != nullptr)
            ORVEX_FREE(kMemTempAlloc, heap);
    }
    else
    {
        dynamic_array<JobFence> fences(records.size(), kMemTempAlloc);
        for (size_t i = 0; i < records.size(); ++i)
            dispatcher.ScheduleJobDepends(fences[i], DeformForClothJob, records[i], JobFence());
        dispatcher.KickJobs();
        // Each record is released only after its deform job has finished and the cloth has been
        // given the results.
        for (size_t i = 0; i < records.size(); ++i)
        {
            SyncFence(fences[i]);
            renderers[i]->ReadSkinningDataForCloth(*records[i], false);
            SkinMeshInfo::Deallocate(records[i]);
        }
    }
    if (out != nullptr)
        *out = renderers;
}

void SkinnedMeshRenderer::ReadSkinningDataForCloth(const SkinMeshInfo& record, bool readBack)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr || m_Cloth == nullptr)
        return;
    // The pointers lead into the renderer's interleaved m_SkinnedVertices, stepped by the stride.
    // Normals or tangents that were not deformed are passed as null.
    UInt8* vertices = static_cast<UInt8*>(record.destVertices);
    physics->SetUpSkinnedBuffersOnSkinnedCloth(
        *m_Cloth, vertices, record.skinNormals ? vertices + record.normalOffset : nullptr,
        record.skinTangents ? vertices + record.tangentOffset : nullptr, (unsigned long)record.destStride,
        readBack);
}

void SkinnedMeshRenderer::UploadCloths(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    // Headless frames and frames without cloths have nothing to upload (and maybe no device).
    if (renderers.empty() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        if (renderer->m_SkinnedVertices.empty() || renderer->m_VertexBuffer == nullptr)
            continue;
        void* mapped = device.BeginWriteVertices(renderer->m_VertexBuffer, 0, 0);
        if (mapped == nullptr)
            continue;
        // m_SkinnedVertices can be larger than the current mesh needs, since it does not shrink,
        // so the copy is limited to the size of the device buffer.
        const size_t bytes =
            std::min<size_t>(renderer->m_SkinnedVertices.size(), renderer->m_VertexBuffer->GetBufferSize());
        memcpy(mapped, renderer->m_SkinnedVertices.data(), bytes);
        device.EndWriteVertices(renderer->m_VertexBuffer, bytes);
    }
}

// Skins on the spot to give a cloth its vertices outside the per-frame pass, for example after a
// mesh change. No device buffer is touched, and the deformation runs on the calling thread, so the
// record can be freed right away.
void SkinnedMeshRenderer::UpdateClothData()
{
    if (m_Cloth == nullptr)
        return;
    SkinMeshInfo* record = PrepareSkinCommon(kSkinPrepareNoVertexBuffer | kSkinPrepareToMemory, nullptr);
    if (record == nullptr)
        return;
    DeformSkinnedMesh(*record);
    ReadSkinningDataForCloth(*record, true);
    SkinMeshInfo::Deallocate(record);
}

bool SkinnedMeshRenderer::SkinMeshImmediate()
{
    // With no flags set the record takes the CPU path, even on a device that can skin on the GPU.
    SkinMeshInfo* record = PrepareSkinCommon(0, nullptr);
    if (record == nullptr)
        return false;
    if (record->skinOnGPU)
        record->gpuSourceBuffer = m_CachedMesh->QueryGpuSkinSourceBuffer(record->bonesPerVertex);
    GfxDevice& device = GetGfxDevice();
    GeometryJobInstruction instruction = {};
    int count = 0;
    SkinMesh(record, false, device, &instruction, count);
    // SkinMesh adds at most one instruction, so a single local one is enough. The count stays 0 if
    // there was no vertex buffer, and the function still returns true.
    if (count > 0)
        device.ScheduleGeometryJobs(DeformSkinnedMeshJob, &instruction, 1);
    return true;
}

// Writes the current deformed state into target as a plain mesh without bone weights. The result
// lies in the renderer's own space without scale, so the object's scale is contained in the
// vertices.
void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    if (m_CachedMesh == nullptr)
        return;
    // Clearing the root bone makes GetActualRootBone return the renderer's own transform, which
    // sets the space of the baked vertices. Each exit after this point has to restore the saved
    // value, including the failure path below.
    const PPtr<Transform> savedRoot = m_RootBone;
    m_RootBone = PPtr<Transform>();
    SkinMeshInfo* record = PrepareSkinCommon(kSkinPrepareNoVertexBuffer, nullptr);
    if (record == nullptr)
    {
        m_RootBone = savedRoot;
        return;
    }
    const Mesh& source = *m_CachedMesh;
    const VertexData& from = source.GetVertexData();
    target.SetBoneWeights(nullptr, 0);
    // The vertex data may be shared with other users, so target gets its own copy before it is
    // edited.
    target.UnshareMeshData();
    VertexData& to = target.GetVertexDataForEdit();
    to.Resize(from.GetVertexCount(), m_SourceChannels, ~m_SourceChannels, from.GetStreamsLayout(),
              from.GetChannelsLayout());
    record->destVertices = to.GetDataPtr() + to.GetStream(0).offset;
    record->destBytes = to.GetDataSize() - to.GetStream(0).offset;
    DeformSkinnedMesh(*record);
    // Channels outside the first stream are copied unchanged. With a source mask of binary 1011
    // and a first stream mask of 0011, the copy mask is 1000.
    CopyVertexDataChannels(from.GetVertexCount(), m_SourceChannels & ~from.GetStream(0).channelMask, from,
                           to);
    SkinMeshInfo::Deallocate(record);
    target.CopyIndicesAndSubMeshes(source);
    target.SetChannelsDirty(m_SourceChannels, true);

    const int n = GetBindposeCount();
    TempMatrices poses((size_t)n);
    MinMaxAABB box;
    // Computes bounds from the poses in the same scale-free space as the vertices. Without bind
    // poses or resolvable bones this step is skipped, and target's bounds are not set here.
    if (CalculateAnimatedPoses(poses.Get(), (unsigned long)n))
    {
        const Matrix4x4f toOwn = GetTransform().GetWorldToLocalMatrixNoScale();
        for (int i = 0; i < n; ++i)
            poses.Get()[i] = toOwn * poses.Get()[i];
        if (CalculateBoneBasedBounds(poses.Get(), (unsigned long)n, box))
            target.SetBounds(AABB(box));
    }
    m_RootBone = savedRoot;
}

// Registration -------------------------------------------------------------------------------------

void SkinnedMeshRenderer::InitializeClass()
{
    // The handlers are registered for this class ID, which is what makes the unchecked downcast in
    // AsSkinned valid.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kBecameVisible, BecameVisibleHandler,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kBecameInvisible, BecameInvisibleHandler,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidDeleteMesh, SkinnedDidDeleteMeshHandler,
                                              Mesh::GetClassIDStatic());
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidModifyMesh, SkinnedDidModifyMeshHandler,
                                              kMessageParameterNone);
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    InitializeBlendShapeAnimationBindingInterface();
}

void SkinnedMeshRenderer::CleanupClass()
{
    CleanupBlendShapeAnimationBindingInterface();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer, "SkinnedMeshRenderer", false)

void PhysicsSkinnedClothUpdate()
{
    // Stays empty if no visible cloth was skinned, and UploadCloths then returns at once without
    // asking for a device.
    dynamic_array<SkinnedMeshRenderer*> cloths(kMemTempAlloc);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth, &cloths);
    // The cloth simulation belongs to the physics module; what it wrote back is uploaded.
    SkinnedMeshRenderer::UploadCloths(cloths);
}
