#pragma once

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <utility>
#include <vector>

namespace physx
{
class PxCloth;
class PxScene;
}
class CapsuleCollider;
class SkinnedMeshRenderer;
class SphereCollider;
class Transform;

// The generator all cloths draw their random acceleration from, seeded 1 at start-up.
extern Rand gClothRand;

namespace Orvex
{
// Turns the mesh of the SkinnedMeshRenderer on its game object into a simulated cloth (class 183):
// the settings and per-particle coefficients are stored here and pushed to one kit cloth in the
// physics manager's cloth scene at once; LateUpdate prepares the frame's acceleration and fades
// between skinning and simulation; the skinned-cloth step hands the skinned buffers in and reads
// the simulated vertices back. The cloth's frame is the renderer's actual root bone, unscaled: its
// world scale is baked into the particles. Main thread.
class Cloth : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Cloth, Behaviour, 183)
    Cloth(MemLabelId label, ObjectCreationMode mode);
    ~Cloth() override;

    // How far a particle may leave its skinned position, and sink behind the skinned surface along
    // its normal; the largest float means unconstrained, a distance of 0 or less pins the particle.
    struct ClothConstrainCoefficients
    {
        ClothConstrainCoefficients();
        float maxDistance;
        float collisionSphereDistance;
        static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };
    typedef std::pair<PPtr<SphereCollider>, PPtr<SphereCollider>> SphereColliderPair;

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // After the behaviour: the fifteen settings, "m_Coefficients" (meta 1), "m_CapsuleColliders",
    // "m_SphereColliders"; no version.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The behaviour, the settings applied, then the cloth built (or woken) on an active game object
    // and released on an inactive one; a disabled cloth sleeps.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetConfiguration();
    void Deactivate(DeactivateOperation operation) override;
    void LateUpdate() override;
    // The same with the frame's delta time given.
    void LateUpdateStep(float deltaTime);
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ThreadedCleanup() {}
    // Releases the kit cloth (cloth first, then its fabric).
    void Cleanup();
    void SetSuspended(bool suspended);
    // Enables first when asked to and disabled, then fades towards 1 or 0 over time seconds; a fade
    // to 0 ends with the cloth disabling itself.
    void SetEnabledFading(bool enabled, float time);
    // Validates and applies every stored setting.
    void ApplyConfiguration();

    // Builds (or rebuilds) the kit cloth from the renderer's mesh; afterwards it exists or not.
    void Create();
    void UpdateNormals();
    // The collision spheres in the cloth's frame: the sphere colliders, then two per capsule.
    void UpdateColliders();
    // The frame's skinned buffers (one record per mesh vertex, stride bytes apart, in the cloth's
    // frame; normals may be null, tangents are not used): the frame, a teleport when due, the motion
    // and separation constraints and the colliders. The buffers stay until the read-back.
    void SetUpSkinnedBuffers(void* vertices, void* normals, void* tangents, unsigned long stride);
    // The simulated positions (blended with the skinned ones while fading) and their normals into
    // the buffers of the last set-up.
    void ReadBackSkinnedBuffers();
    // Moves the cloth's frame to the root bone at once and forgets its motion.
    void ClearTransformMotion();

    // Settings; setters clamp with an error, store, and reach the kit cloth when there is one.
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetStretchingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetBendingStiffness(float value);
    bool GetUseTethers() const { return m_UseTethers; }
    void SetUseTethers(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool value);
    float GetDamping() const { return m_Damping; }
    void SetDamping(float value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value);
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value);
    float GetFriction() const { return m_Friction; }
    void SetFriction(float value);
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    void SetCollisionMassScale(float value);
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    void SetUseContinuousCollision(bool value);
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    void SetUseVirtualParticles(bool value);
    unsigned int GetSolverFrequency() const { return m_SolverFrequency; }
    void SetSolverFrequency(unsigned int value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float value);
    // One entry per particle; the copy takes as many entries as the cloth holds.
    const dynamic_array<ClothConstrainCoefficients>& GetCoefficients() const { return m_Coefficients; }
    void SetCoefficients(const ClothConstrainCoefficients* coefficients);
    // The same, copying the smaller of the two counts.
    void SetCoefficients(const ClothConstrainCoefficients* coefficients, size_t count);

    // Colliders (kept by reference; changes take effect at the next build).
    const std::vector<PPtr<CapsuleCollider>>& GetCapsuleColliders() const { return m_CapsuleColliders; }
    void SetCapsuleColliders(const std::vector<PPtr<CapsuleCollider>>& colliders) { m_CapsuleColliders = colliders; }
    const std::vector<SphereColliderPair>& GetSphereColliders() const { return m_SphereColliders; }
    void SetSphereColliders(const std::vector<SphereColliderPair>& colliders) { m_SphereColliders = colliders; }

    // The particles in the cloth's frame after the last read-back, and their normals.
    const dynamic_array<Vector3f>& GetVertices() const { return m_Vertices; }
    const dynamic_array<Vector3f>& GetNormals() const { return m_Normals; }
    const dynamic_array<UInt16>& GetVertexToParticle() const { return m_VertexToParticle; }
    const dynamic_array<UInt16>& GetIndices() const { return m_Indices; }
    const dynamic_array<Vector4f>& GetCollisionSpheres() const { return m_CollisionSpheres; }
    const dynamic_array<int>& GetSphereColliderList() const { return m_SphereColliderList; }
    unsigned GetNumParticles() const { return m_NumParticles; }
    unsigned GetNumMeshVertices() const { return m_NumMeshVertices; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }
    physx::PxCloth* GetPhysXCloth() const { return m_PhysXCloth; }
    float GetFadeValue() const { return m_FadeValue; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeTime() const { return m_FadeTime; }
    int GetSuspendCount() const { return m_SuspendCount; }
    bool GetWakeRequested() const { return m_WakeRequested; }
    bool GetTeleportPending() const { return m_TeleportPending; }

  private:
    // The kit cloth goes first, then its fabric.
    void ReleaseActor();
    SkinnedMeshRenderer* GetRenderer() const;
    Transform& GetRootBone();
    void ReconcileSleep();
    void ApplyStretchingStiffness();
    void ApplyBendingStiffness();
    void ApplyTethers();
    // The capsules of the build, two sphere indices each.
    void BuildColliderTables(std::vector<std::pair<unsigned, unsigned>>& capsules);

    // Serialized, in transfer order.
    float m_StretchingStiffness;
    float m_BendingStiffness;
    bool m_UseTethers;
    bool m_UseGravity;
    float m_Damping;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;
    float m_WorldVelocityScale;
    float m_WorldAccelerationScale;
    float m_Friction;
    float m_CollisionMassScale;
    bool m_UseContinuousCollision;
    bool m_UseVirtualParticles;
    unsigned int m_SolverFrequency;
    float m_SleepThreshold;
    dynamic_array<ClothConstrainCoefficients> m_Coefficients;
    std::vector<PPtr<CapsuleCollider>> m_CapsuleColliders;
    std::vector<SphereColliderPair> m_SphereColliders;

    // Distinct sphere colliders by instance ID: a destroyed one no longer resolves.
    dynamic_array<int> m_SphereColliderList;
    // The capsule colliders that had a slot at the build, by instance ID: two spheres each, zero
    // radius once one no longer resolves, so the later capsules keep their sphere indices.
    dynamic_array<int> m_CapsuleSlots;
    dynamic_array<Vector4f> m_CollisionSpheres;
    physx::PxCloth* m_PhysXCloth;
    physx::PxScene* m_ClothScene;
    int m_MeshInstanceID;
    unsigned m_NumParticles;
    unsigned m_NumMeshVertices;
    dynamic_array<UInt16> m_VertexToParticle;
    dynamic_array<UInt16> m_Indices;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<Vector3f> m_Normals;
    UInt8* m_SkinnedVertices;
    UInt8* m_SkinnedNormals;
    unsigned long m_SkinnedStride;
    float m_FadeValue;
    float m_FadeTarget;
    float m_FadeTime;
    int m_SuspendCount;
    bool m_PutToSleep;
    bool m_WakeRequested;
    bool m_TeleportPending;
    bool m_HasFixedParticles;
    Vector3f m_LastRootPosition;
    BehaviourListNode m_LateUpdateNode;
};
} // namespace Orvex
