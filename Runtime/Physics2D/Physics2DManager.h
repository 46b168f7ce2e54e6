#pragma once

#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class b2Body;
class b2World;
class Rigidbody2D;
class Effector2D;
class Collider2D;

// The interpolation record each Rigidbody2D embeds: its poses around the last fixed step, the
// velocities a pending kinematic move set aside, and the move flags.
struct RigidbodyMovementState2D
{
    explicit RigidbodyMovementState2D(Rigidbody2D* owner);

    // Ends a pending MovePosition: the saved velocity, gravity scale and linear damping return.
    void ResetLinearMoveState();
    // Ends a pending MoveRotation: the saved angular velocity and angular damping return.
    void ResetAngularMoveState();
    // Previous pose := latest pose, now valid.
    void SetInterpolationState();
    void SetLinearMoveState(const Vector2f& target);
    void SetAngularMoveState(float radians);

    ListNode<RigidbodyMovementState2D> m_ListNode; // in the manager's interpolation list
    Rigidbody2D* m_Owner;
    Vector3f m_PreviousPosition;
    Quaternionf m_PreviousRotation;
    Vector3f m_CurrentPosition;
    Quaternionf m_CurrentRotation;
    Vector3f m_LatestPosition;
    Quaternionf m_LatestRotation;
    Vector2f m_SavedLinearVelocity;
    float m_SavedAngularVelocity; // radians per second
    bool m_WritingTransform;
    bool m_InterpolationValid;
    bool m_LinearMovePending;
    bool m_AngularMovePending;
};

// The one 2D physics manager: the fixed step, the per-frame smoothing and the update lists.
// Allocated 16-byte aligned under kMemPhysics2D by the module.
class alignas(16) Physics2DManager : public IPhysics2D
{
  public:
    enum
    {
        kDepthListCount = 64
    };
    Physics2DManager();
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void DynamicUpdate() override;
    MonoObject* ConvertCollision2DToScripting(Collision2D* collision) override;
    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) override;
    Orvex::GameObject* GetGameObjectForRaycastHit(const RaycastHit2D& hit) override;

    // Spatial queries. The buffered forms write at most count hits (0 at once for a count of 0);
    // the All forms fill the array (the casts and overlaps clear it first, the ray and line casts
    // append). Casts are ordered by fraction, overlaps and ray intersections by collider depth.
    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                float maxDepth, RaycastHit2D* hits, int count);
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                   float maxDepth, dynamic_array<RaycastHit2D>* hits);
    int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                 RaycastHit2D* hits, int count);
    int LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                    dynamic_array<RaycastHit2D>* hits);
    int CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                   float minDepth, float maxDepth, RaycastHit2D* hits, int count);
    int CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                      float minDepth, float maxDepth, dynamic_array<RaycastHit2D>* hits);
    // angle in degrees.
    int BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
                int layerMask, float minDepth, float maxDepth, RaycastHit2D* hits, int count);
    int BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                   float distance, int layerMask, float minDepth, float maxDepth, dynamic_array<RaycastHit2D>* hits);
    // A 3D ray against the colliders at the depths it crosses.
    int GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                           RaycastHit2D* hits, int count);
    int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                              dynamic_array<RaycastHit2D>* hits);
    Collider2D* OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth);
    int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                        dynamic_array<Collider2D*>* results);
    Collider2D* OverlapCircle(const Vector2f& point, float radius, int layerMask, float minDepth, float maxDepth);
    int OverlapCircleAll(const Vector2f& point, float radius, int layerMask, float minDepth, float maxDepth,
                         dynamic_array<Collider2D*>* results);
    Collider2D* OverlapArea(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth,
                            float maxDepth);
    int OverlapAreaAll(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth, float maxDepth,
                       dynamic_array<Collider2D*>* results);

    // Puts the body in the list of its hierarchy depth (moving it there when it is in another).
    void AddRigidbodyUpdates(Rigidbody2D* body);
    void RemoveRigidbodyUpdates(Rigidbody2D* body);
    // Effectors are stepped in the order they joined, before each world step.
    void AddEffectorUpdates(Effector2D* effector);
    void RemoveEffectorUpdates(Effector2D* effector);
    // Delivery of kTransformChanged to every collider class; the flag follows it.
    void SetTransformMessageEnabled(bool enabled);
    bool GetTransformMessageEnabled() const { return m_TransformMessageEnabled; }

    void DestroyRigidbodyCollisions(Rigidbody2D* body);
    void SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode);
    void DestroyColliderCollisions(Collider2D* collider);
    bool IsTouching(Collider2D* a, Collider2D* b) const;
    bool IsTouchingLayers(Collider2D* collider, int layerMask) const;

    // Pairs scripts asked not to collide; both colliders re-filter their contacts.
    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    bool GetIgnoreCollision(Collider2D* a, Collider2D* b) const;
    bool HasIgnoredPairs() const { return !m_IgnoredPairs.empty(); }
    void DestroyColliderIgnoreCollisions(Collider2D* collider);

    typedef List<ListNode<Rigidbody2D>> RigidbodyList;
    typedef List<ListNode<RigidbodyMovementState2D>> InterpolationList;
    const RigidbodyList& GetRigidbodyList(int depth) const { return m_RigidbodyLists[depth]; }
    const InterpolationList& GetInterpolationList() const { return m_InterpolationList; }

  private:
    void SetCollidersTransformMessages(bool enabled);

    std::unordered_map<ColliderPair2D, uint32_t, ColliderPairHash2D> m_IgnoredPairs;
    RigidbodyList m_RigidbodyLists[kDepthListCount];
    InterpolationList m_InterpolationList;
    List<ListNode<Effector2D>> m_EffectorList;
    std::vector<int> m_ColliderClassIDs; // every non-abstract class derived from Collider2D
    bool m_TransformMessageEnabled;
    bool m_InterpolationListDirty;
};

// The process's 2D world and what hangs on it.
struct Physics2DState
{
    void Initialize();
    void Cleanup();

    Physics2DManager* m_Manager = nullptr;
    b2World* m_World = nullptr;
    b2Body* m_GroundBody = nullptr;
    CollisionListener2D m_ContactListener;
    ContactFilter2D m_ContactFilter;
};

// Creates the world (gravity (0, -9.81)), its listener, filter and ground body, and sets the
// player loop's two 2D physics slots; run by Physics2DSettings::InitializeClass after the module
// installed its manager.
void InitializePhysicsManager2D();
// Destroys the world with everything in it; the accessors return null after.
void CleanupPhysicsManager2D();
b2World* GetPhysicsWorld2D();
b2Body* GetPhysicsGroundBody2D();
Physics2DManager* GetPhysicsManager2D();

// The module's registration: the player calls this before the module manager loads.
void InstallPhysics2DModule();
void RegisterModule_Physics2D();
