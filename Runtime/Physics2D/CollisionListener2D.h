#pragma once

#include "Runtime/Math/Vector2.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_world_callbacks.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class Collider2D;
class Rigidbody2D;

// The ordered pair of two colliders: the smaller instance ID first, whatever order Box2D gives.
struct ColliderPair2D
{
    ColliderPair2D(Collider2D* a, Collider2D* b);
    bool operator==(const ColliderPair2D& other) const { return first == other.first && second == other.second; }
    bool Contains(const Collider2D* collider) const { return first == collider || second == collider; }
    Collider2D* first;
    Collider2D* second;
};
struct ColliderPairHash2D
{
    size_t operator()(const ColliderPair2D& pair) const;
};

// One touching collider pair between reports, and the parameter of the 2D collision messages.
struct Collision2D
{
    enum ContactMode
    {
        kDropped = 0,   // erased without a message
        kEnter = 1,     // started touching since the last report
        kExit = 2,      // stopped touching after it was reported
        kStay = 3,      // touching and reported
        kRecreated = 4, // a collider is rebuilding: an exit unless the pair touches again
    };
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int contactCount = 0;
    int referenceCount = 0; // touching Box2D contacts between the two colliders
    b2WorldManifold manifold{};
    Vector2f relativeVelocity = Vector2f(0.0f, 0.0f);
    int contactMode = kDropped;
    bool flipped = false; // set while the copy goes to side A
    bool isTrigger = false;
    bool reported = false;
    bool enabled = false;
};

// Records touching collider pairs while Box2D steps, and sends the messages after the step.
class CollisionListener2D : public b2ContactListener
{
  public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    void SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode);
    void DestroyColliderCollisions(Collider2D* collider);
    void DestroyRigidbodyCollisions(Rigidbody2D* body);
    bool IsTouching(Collider2D* a, Collider2D* b) const;
    bool IsTouchingLayers(Collider2D* collider, int layerMask) const;
    // Advances every record and sends the step's messages.
    void ReportCollisions();

  private:
    // The record of the contact's collider pair, null when there is none.
    Collision2D* FindRecord(b2Contact& contact);

    std::unordered_map<ColliderPair2D, Collision2D, ColliderPairHash2D> m_Records;
    std::vector<Collision2D> m_ReportQueue;
};

// The world's contact filter: body types and sensors, enabled colliders, the layer matrix and the
// pairs scripts asked to ignore. Box2D's own category bits are not used.
class ContactFilter2D : public b2ContactFilter
{
  public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
