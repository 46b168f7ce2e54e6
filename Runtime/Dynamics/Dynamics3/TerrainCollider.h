#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Interfaces/ITerrainPhysics.h"
#include "Runtime/Math/Matrix4x4.h"

namespace physx
{
class PxRigidStatic;
}
class TerrainData;

// One collider of a tree prototype's prefab, gathered while the tree colliders are built.
struct TreePrototypeCollider
{
    int classID;
    Collider* collider;
    Matrix4x4f relativeTransform; // to the prefab's transform
    int layer;
};

// Makes a terrain solid (class 154): a height-field shape over the terrain data's heightmap,
// placed at the transform's position unrotated, and one static actor with a primitive shape for
// every supported collider of every placed tree's prefab, reporting as this collider. Main thread.
class TerrainCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(TerrainCollider, Collider, 154)
    TerrainCollider(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // The collider base, aligned, "m_TerrainData", "m_EnableTreeColliders" (once
    // "m_CreateTreeColliders").
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass() {}
    void MainThreadCleanup() override;

    void Create(const Rigidbody* ignore) override;
    void Cleanup() override;
    void ScaleChanged() override {}
    bool SupportsTrigger() const override { return false; }
    bool GetIsTrigger() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    // 256 (the data's destruction) removes the shapes; other changes arrive through the heightmap.
    void TerrainChanged(int flags);

    void SetTerrainData(PPtr<TerrainData> data);
    TerrainData* GetTerrainData() const;
    bool GetEnableTreeColliders() const { return m_EnableTreeColliders; }
    void SetEnableTreeColliders(bool enable) { m_EnableTreeColliders = enable; }
    physx::PxRigidStatic* GetTreeActor() const { return m_TreeActor; }

  private:
    void CreateTrees();

    PPtr<TerrainData> m_TerrainData;
    bool m_EnableTreeColliders;
    ListNode<TerrainCollider> m_HeightmapNode;
    physx::PxRigidStatic* m_TreeActor;
};

// The terrain code's way to attach a terrain collider (ITerrainPhysics), installed between the
// module's initialisation and clean-up.
class TerrainPhysicsModule : public ITerrainPhysics
{
  public:
    void AttachTerrainCollider(Orvex::GameObject& gameObject, TerrainData& terrainData) override;
};

void SetupTerrainPhysicsModule();
void CleanupTerrainPhysicsModule();
void RegisterModule_TerrainPhysics();
void RegisterClass_TerrainCollider();
