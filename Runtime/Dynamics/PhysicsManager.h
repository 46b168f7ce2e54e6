#pragma once

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace physx
{
class PxVehicleNoDrive;
class PxVehicleWheels;
struct PxWheelQueryResult;
} // namespace physx
class Collider;
class PhysicMaterial;
class Ray;
class Rigidbody;
class SkinnedMeshRenderer;
struct RigidbodyInterpolationInfo;
class Collider;

// A collider's refusal waiting for the next fixed step, where it is logged against the collider.
// The node and the record belong to the collider.
struct QueuedColliderError
{
    std::string message;
    Collider* collider = nullptr;
};

// The one global manager of 3D physics (class 55, manager slot 9): the project's physics settings,
// the kit's process-wide objects (foundation, SDK, cooking, the simulation scene, the built-in
// materials), the layer collision matrix and the filter shader that decides which shape pairs
// collide and report. The scene's event callback. Main thread, never during a step; the filter
// shader runs on the step's thread.
class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55)
    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // "m_Gravity", "m_DefaultMaterial", "m_BounceThreshold" (once "m_BounceTreshold"), then through
    // their setters "m_SleepThreshold", "m_MinPenetrationForPenalty", "m_SolverIterationCount"; the
    // two flags, aligned; "m_LayerCollisionMatrix", 32 words after every read.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MainThreadCleanup() override;

    // Start-up and shutdown of the kit, the scene and the engine's hooks into it.
    static void InitializeClass();
    static void CleanupClass();
    static void CreateDynamicsScene(bool adaptiveForce);
    static void CleanupDynamicsScene();
    // After a scene unload: a new scene in place of an empty one, the materials' values kept.
    void RecreateScene();

    // Settings; every setter but SetGravity is ignored without an SDK, SetGravity without a scene.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    void SetBounceThreshold(float threshold);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float threshold);
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }
    void SetMinPenetrationForPenalty(float penetration);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    // Kept in [1, 100].
    void SetSolverIterationCount(int count);
    float GetSleepVelocity() const { return 0; }
    float GetSleepAngularVelocity() const { return 0; }
    void SetSleepVelocity(float) {}
    void SetSleepAngularVelocity(float) {}
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    bool GetTransformMessageEnabled() const { return m_TransformMessageEnabled; }
    void SetTransformMessageEnabled(bool enabled);
    // Wakes every dynamic body of the scene.
    void WakeUpScene();

    // Layers and single colliders that ignore each other; the filter shader reads both.
    bool GetIgnoreCollision(int layer1, int layer2) const;
    void IgnoreCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreCollision(const physx::PxFilterData* data1, const physx::PxFilterData* data2) const;
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    const std::vector<UInt32>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    static physx::PxFilterFlags _SimulationFilterShader(physx::PxFilterObjectAttributes attributes0,
                                                        physx::PxFilterData filterData0,
                                                        physx::PxFilterObjectAttributes attributes1,
                                                        physx::PxFilterData filterData1,
                                                        physx::PxPairFlags& pairFlags, const void* constantBlock,
                                                        physx::PxU32 constantBlockSize);

    // Bodies by the depth of their Transform (0 to 63), so parents are written before children.
    void AddBody(int depth, ListNode<Rigidbody>& node);
    enum
    {
        kMaxSortedBodyDepth = 64
    };
    const List<ListNode<Rigidbody>>& GetSortedBodies(int depth) const { return m_SortedBodies[depth]; }

    // Materials: the kit's first material is the default one.
    static physx::PxMaterial* GetDefaultPxMaterial();
    void SetupDefaultMaterial();
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }
    static void ReleasePxMaterials(std::vector<PhysicMaterial*>& materials);

    void CreateReports();
    void CleanupReports();

    // The frame's steps, with the time manager's clocks. FixedUpdate: one step of the fixed delta
    // time, the write-back of awake bodies, then the recorded reports; Update: the interpolated
    // and extrapolated bodies between steps; the reset puts their true poses back before the
    // frame's first step; the vehicles step before each simulate.
    void FixedUpdate();
    void Update();
    void RefreshWhenPaused() {}
    // The cloth step, late in the frame: the renderers that carry cloth skin themselves and hand
    // their buffers over, the cloth scene steps by the frame's delta time (only while the world
    // plays; its results are fetched and read back always) or goes when it holds no cloth, then
    // the renderers upload what their cloths wrote.
    void SkinnedClothUpdate();
    void UpdateCloths();
    void FinishUpdatingCloths();
    void SimulateClothingScene(void* scene);
    // The same steps with the frame's delta time given.
    void UpdateClothsStep(float dt);
    void SimulateClothingSceneStep(void* scene, float dt);
    // The scene of the cloths, made on first use with the manager's gravity.
    physx::PxScene* GetClothingScene();
    // 0.01 of each frame's delta time over 0.99 of the last value.
    float GetSmoothedClothDeltaTime() const { return m_SmoothedClothDeltaTime; }
    void ResetInterpolatedTransformPosition();
    // The same with the clocks given: the step of dt, and since = now - fixed (taken in double by
    // the caller) over the fixed delta time.
    void FixedUpdateStep(float dt);
    void Interpolate(float since, float fixedDeltaTime);
    // Writes the poses of the awake bodies, lists 0 to 63, into their Transforms.
    void WriteBackBodies();

    void AddInterpolationInfo(ListNode<RigidbodyInterpolationInfo>& node);
    // Appends the node (taken out of its place first); logged and unlinked at the next fixed step.
    void QueueColliderError(ListNode<QueuedColliderError>& node);
    void LogQueuedColliderErrors();
    // The last step's recorded reports as messages, with immediate destruction forbidden: trigger
    // enter and exit, a stay for every pair inside a trigger, collision enter, exit and stay to
    // both sides, then joint breaks, each broken joint destroyed after its message.
    void ProcessRecordedReports();

    // The kit's reports, recorded inside fetchResults: trigger entries and exits (a lost shape
    // only ends its stay), touching collider pairs with at most 16 points (reports about removed
    // shapes or actors are dropped), and broken joints that lead to a Joint component.
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    struct RecordedTrigger
    {
        int status; // 4 entered, 16 left
        Collider* trigger;
        Collider* other;
    };
    struct TriggerStayState
    {
        Collider* trigger;
        Collider* other;
    };
    typedef std::map<std::pair<physx::PxShape*, physx::PxShape*>, TriggerStayState> TriggerStayMap;
    const std::vector<RecordedTrigger>& GetRecordedTriggers() const { return m_RecordedTriggers; }
    const std::vector<Collision>& GetRecordedCollisions() const { return m_RecordedCollisions; }
    const TriggerStayMap& GetTriggerStayStates() const { return m_TriggerStayStates; }
    struct JointBreak
    {
        int jointInstanceID;
        float breakForce;
        float breakTorque;
    };
    const std::vector<JointBreak>& GetJointBreaks() const { return m_JointBreaks; }
    void ClearJointBreaks() { m_JointBreaks.clear(); }
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}

    double GetSimulatedTime() const { return m_SimulatedTime; }

    // Ray queries of a unit direction through the engine's filter (layer mask, triggers as
    // m_RaycastsHitTriggers says; hits starting inside a shape are dropped). A distance of +inf
    // or more is the largest float. The all-hit query fills the manager's one hit vector (at most
    // 128, in the kit's order, unsorted), which the next all-hit query overwrites.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask);
    bool RaycastTest(const Ray& ray, float maxDistance, int layerMask);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask);
    // The shapes of the layers in the mask a box (centre, half extents) overlaps, at most maximum,
    // static ones only when asked; no actor is ignored. The raycast service's broad phase.
    physx::PxU32 OverlapBoxShapes(const Vector3f& center, const Vector3f& extents, physx::PxOverlapHit* hits,
                                  physx::PxU32 maximum, UInt32 layerMask, bool staticOnly);
    // A capsule between two points swept along a unit direction; its distance is taken as given.
    // The all-hit form keeps hits at distance 0 (starting inside).
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                     float maxDistance, RaycastHit& hit, int layerMask);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                  const Vector3f& direction, float maxDistance, int layerMask);
    bool CapsuleTest(Vector3f point1, Vector3f point2, float radius, int layerMask);
    bool SphereTest(const Vector3f& centre, float radius, int layerMask);
    // The colliders of up to 128 overlapping shapes; the next call overwrites the vector.
    const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, int layerMask);
    // The actor's own shapes swept, never hitting themselves, against the layers that layer collides
    // with (all layers for a layer outside 0..31).
    bool SweepRigidbodyTest(physx::PxRigidActor* actor, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                            int layer);
    const std::vector<RaycastHit>& SweepRigidbodyTestAll(physx::PxRigidActor* actor, const Vector3f& direction,
                                                         float maxDistance, int layer);
    // The kit's capsule (along its x axis) and pose for a capsule between two points.
    static void ToPxCapsule(const Vector3f& point1, const Vector3f& point2, float radius,
                            physx::PxCapsuleGeometry& capsule, physx::PxTransform& pose);
    enum
    {
        kMaxQueryHits = 128
    };

    static physx::PxMaterial* s_HoleMaterial;
    static physx::PxMaterial* s_WheelMaterial;

  private:
    Vector3f m_Gravity;
    float m_SleepThreshold;
    float m_MinPenetrationForPenalty;
    float m_BounceThreshold;
    bool m_RaycastsHitTriggers;
    bool m_EnableAdaptiveForce;
    bool m_TransformMessageEnabled;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    int m_SolverIterationCount;
    std::vector<int> m_ColliderClassIDs;
    List<ListNode<Rigidbody>> m_SortedBodies[kMaxSortedBodyDepth];
    List<ListNode<RigidbodyInterpolationInfo>> m_InterpolatedBodies;
    List<ListNode<QueuedColliderError>> m_QueuedColliderErrors;
    std::vector<UInt32> m_LayerCollisionMatrix; // bit j of word i: layers i and j collide
    double m_SimulatedTime;
    std::vector<JointBreak> m_JointBreaks;
    std::vector<RecordedTrigger> m_RecordedTriggers;
    std::vector<physx::PxRaycastHit> m_RaycastTouches; // the kit's buffer, 128 records
    std::vector<RaycastHit> m_QueryHits;
    std::vector<physx::PxSweepHit> m_SweepTouches;
    std::vector<physx::PxOverlapHit> m_OverlapTouches;
    std::vector<Collider*> m_OverlapColliders;
    // The rigid-body sweeps' mask: word layer of the matrix, or every layer.
    UInt32 SweepMask(int layer) const;
    // The all-hit queries' result: at most 128 of the kit's hits (sweeps have no texture coordinate).
    const std::vector<RaycastHit>& CopyQueryHits(const physx::PxRaycastHit* hits, physx::PxU32 count, bool sweep);
    std::vector<Collision> m_RecordedCollisions;
    TriggerStayMap m_TriggerStayStates; // pairs inside each other, across steps
    dynamic_array<SkinnedMeshRenderer*> m_ClothRenderers; // skinned by this frame's cloth step
    float m_SmoothedClothDeltaTime = -1;                 // below 0 until the first frame
};


// The kit's process-wide objects; null before start-up, after shutdown or when it failed.
physx::PxPhysics* GetDynamicsSDK();
physx::PxScene* GetDynamicsScene();
physx::PxCooking* GetCooking();

// The engine's callbacks given to the kit.
class NovodexAllocator : public physx::PxAllocatorCallback
{
  public:
    // 16-byte-aligned blocks under kMemPhysics.
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* pointer) override;
};

class ErrorStream : public physx::PxErrorCallback
{
  public:
    // Performance and debug warnings are dropped, debug information is a plain line, the rest an
    // error carrying the kit's file and line.
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
  public:
    // One job on the engine's job queue (high priority) that runs the task and releases it.
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

// The vehicle registry (built with the scene, freed with it). AddVehicle registers a wheel
// collider's vehicle and returns its index; RemoveVehicle moves the last vehicle into the gap and
// tells its body. UpdateVehicles, before each simulate: the dirty vehicles' filter words, the
// suspension-ray batch grown to the wheel count + 32 when outgrown, the rays, then the update.
// The pre-filter skips the ray's own vehicle, triggers and ignored layers or colliders.
void CreateVehicleRegistry();
void CleanupVehicleRegistry();
unsigned AddVehicle(physx::PxVehicleNoDrive* vehicle, unsigned resultCount, physx::PxWheelQueryResult* results);
void RemoveVehicle(physx::PxVehicleNoDrive* vehicle, unsigned index);
void UpdateVehicles(float dt);
physx::PxQueryHitType::Enum VehicleWheelRaycastPreFilter(physx::PxFilterData filterData0,
                                                         physx::PxFilterData filterData1, const void* constantBlock,
                                                         physx::PxU32 constantBlockSize, physx::PxHitFlags& hitFlags);
// The registry's state: the wheel count in multiples of 4, the ray batch's capacity, the vehicles.
unsigned GetNumVehicleWheels();
unsigned GetVehicleRaycastCapacity();
unsigned GetVehicleCount();
physx::PxVehicleWheels* GetVehicle(unsigned index);
bool IsVehicleDirty(unsigned index);

// Puts the physics classes' registrations into the object model's slots and the physics module
// into the module manager's (registered at once when the manager has loaded already).
void InstallPhysicsClasses();
