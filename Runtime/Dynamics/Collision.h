#pragma once

// The contact report of 3D physics: one per touching pair of colliders and step, handed by address
// with OnCollisionEnter, OnCollisionStay and OnCollisionExit. Side 0 is the kit's shape 0. The
// receiver tells its side by flipped: side 0 takes the other side as rigid body 1 and collider 1 and
// negates the relative velocity; side 1 takes side 0's and swaps each point's colliders and negates
// its normal. Seen from the receiver, normals then point towards it and the velocity is the other
// body's relative to it.

#include "Runtime/Math/Vector3.h"

#include <vector>

namespace Orvex
{
class Component;
}

// The rigid bodies and colliders are held by their component base, so that the scripting
// conversion below the physics library can read them.
struct ContactPoint
{
    Orvex::Component* thisCollider;  // collider 0 of the collision
    Orvex::Component* otherCollider; // collider 1
    Vector3f point;                  // world space
    Vector3f normal;                 // the way collider 0 leaves collider 1
};

struct Collision
{
    int status = 0;        // the kit's pair events: 4 touch found, 8 persists, 16 lost
    bool flipped = false;  // clear while side 0 receives the report, set while side 1 does
    Orvex::Component* rigidbodies[2] = {nullptr, nullptr}; // null for a static side
    Orvex::Component* colliders[2] = {nullptr, nullptr};
    Vector3f impulse = Vector3f(0, 0, 0);          // the points' impulses summed, when delivered
    Vector3f relativeVelocity = Vector3f(0, 0, 0); // side 0's velocity minus side 1's
    std::vector<ContactPoint> contacts;            // at most 16
};
