#pragma once

// Draws a mesh deformed every frame by bone transforms (or an animator's skeleton) and blend-shape
// weights, in the frame of its root bone. Visible, enabled, active renderers wait in
// gActiveSkinnedMeshes for the frame's skinning pass, which deforms each once on geometry jobs
// straight into the renderer's own vertex buffer; drawing swaps that buffer in for stream 0.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class GPUSkinPoseBuffer;
class JobBatchDispatcher;
class MinMaxAABB;
class SkinnedMeshRenderer;
class Transform;
class VertexBuffer;
struct CalculateSkinMatricesTask;
struct GeometryJobInstruction;
struct SkinMeshInfo;
namespace Orvex
{
class Cloth;
}

// A link in gActiveSkinnedMeshes (a circular list with a self-linked head).
struct SkinnedMeshListNode
{
    SkinnedMeshListNode* prev = nullptr; // null while unlinked
    SkinnedMeshListNode* next = nullptr;
    SkinnedMeshRenderer* owner = nullptr;
    bool IsInList() const { return prev != nullptr; }
    void InsertBefore(SkinnedMeshListNode& position);
    void RemoveFromList();
};

class SkinnedMeshRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    enum UpdateType
    {
        kUpdateCloth = 0,
        kUpdateNonCloth = 1,
    };
    enum
    {
        kSkinPrepareNoVertexBuffer = 1,
        kSkinPrepareToMemory = 2,
        kSkinPrepareAllowGPU = 8,
    };

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    using Renderer::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    virtual void BecameVisible();
    virtual void BecameInvisible();
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Mesh and bones.
    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    void Setup(Mesh* mesh, const dynamic_array<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void DidDeleteMesh();
    void DidModifyMesh() {}

    // Bone poses, the animator binding and bounds.
    Transform& GetActualRootBone();
    Transform& GetActualRootBoneFromAnyThread() { return GetActualRootBone(); }
    int GetBindposeCount() const;
    void CreateCachedAnimatorBinding();
    void ClearCachedAnimatorBinding();
    static void AnimatorModifiedCallback(void* userData, void* sender, int eventKind);
    Orvex::Component* GetAnimator();
    const dynamic_array<UInt16>* GetOptBones();
    dynamic_array<UInt16>* GetOptBonesWritable();
    bool CalculateAnimatedPoses(Matrix4x4f* poses, unsigned long count);
    bool CalculateBoneBasedBounds(const Matrix4x4f* poses, unsigned long count, MinMaxAABB& out);
    bool CalculateRootLocalSpaceBounds(MinMaxAABB& out);
    void GetSkinnedMeshLocalAABB(AABB& out);
    void SetLocalAABB(const AABB& aabb);
    const AABB& GetStoredAABB() const { return m_AABB; }
    bool IsAABBDirty() const { return m_DirtyAABB; }

    // Settings, blend shapes, device.
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    float GetBlendShapeWeight(unsigned index) const;
    void SetBlendShapeWeight(unsigned index, float weight);
    int GetValidBlendShapeWeightCount() const;
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    int GetBonesPerVertexCount() const;
    bool DoesQualifyForGPUSkinning() const;
    void UnloadFromGfxDevice();
    void ReloadToGfxDevice();
    VertexBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    const dynamic_array<UInt8>& GetSkinnedVertices() const { return m_SkinnedVertices; }
    bool IsInActiveList() const { return m_ActiveSkinnedNode.IsInList(); }
    // Written by the cloth component of the same game object.
    void SetCloth(Orvex::Cloth* cloth) { m_Cloth = cloth; }
    Orvex::Cloth* GetCloth() const { return m_Cloth; }

    // Visibility.
    void UpdateVisibleSkinnedMeshQueue(bool active);

    // Per-frame skinning.
    static void UpdateAllSkinnedMeshes(UpdateType type, dynamic_array<SkinnedMeshRenderer*>* out);
    SkinMeshInfo* PrepareSkinCommon(int flags, JobBatchDispatcher* dispatcher);
    SkinMeshInfo* PrepareSkin(int flags, JobBatchDispatcher* dispatcher);
    SkinMeshInfo* PrepareSkinGPU(int flags, JobBatchDispatcher* dispatcher) { return PrepareSkin(flags, dispatcher); }
    bool CalculateSkinningMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out, unsigned long count);
    bool CalculateAnimatedPosesWithRoot(const Matrix4x4f& root, Matrix4x4f* out, unsigned long count);
    CalculateSkinMatricesTask* CreateSkinMatricesTask(Matrix4x4f* out, unsigned long count, bool withBindPoses);
    // Hands a prepared record to a geometry job (appending its instruction) or to the device.
    void SkinMesh(SkinMeshInfo* record, bool lastDeviceRecord, GfxDevice& device,
                  GeometryJobInstruction* instructions, int& instructionCount);
    bool SkinMeshImmediate();
    void EndCurrentSkinningInstance();
    void UpdateClothData();
    void ReadSkinningDataForCloth(const SkinMeshInfo& record, bool readBack);
    static void UploadCloths(const dynamic_array<SkinnedMeshRenderer*>& renderers);
    void BakeMesh(Mesh& target);

    static void InitializeClass();
    static void CleanupClass();

  private:
    bool IsGameObjectActive() const;

    JobFence m_SkinMatricesFence;
    UniqueSmallID m_GeometryJobID = 0;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr; // not owned
    dynamic_array<PPtr<Transform>> m_Bones{kMemDynamicArray};
    PPtr<Transform> m_RootBone;
    dynamic_array<UInt16> m_CachedSkeletonIndices{kMemDynamicArray};
    UInt16 m_CachedRootSkeletonIndex = 0;
    Orvex::Component* m_CachedAnimator = nullptr; // not owned
    int m_CachedBlendShapeCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB::zero;
    int m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_VisibleInCamera = false;
    VertexBuffer* m_VertexBuffer = nullptr; // owned
    int m_VertexBufferMode = -1;             // as last specified; -1 before
    dynamic_array<UInt8> m_SkinnedVertices{kMemDynamicArray};
    UInt32 m_SourceChannels = 0;
    bool m_SkinBeforeRender = false;
    Orvex::Cloth* m_Cloth = nullptr;                 // not owned
    GPUSkinPoseBuffer* m_GPUSkinPoseBuffer = nullptr; // owned
    MeshUserNode m_MeshUsersNode;
    SkinnedMeshListNode m_ActiveSkinnedNode;
};

// The player settings' "gpuSkinning", filled by the player above this library; empty: off.
inline bool (*g_PlayerSettingsGPUSkinning)() = nullptr;

// The renderers to skin this frame, in the order they joined.
SkinnedMeshListNode& GetActiveSkinnedMeshes();

// The least of the physics step for skinned cloth: skins the cloth renderers, then uploads what
// the cloth wrote back. Installed in the frame loop's slot with the renderer classes.
void PhysicsSkinnedClothUpdate();
