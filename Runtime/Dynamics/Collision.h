#pragma once

// Stand-in for the 3D physics manager's contact report, the value of OnCollisionEnter,
// OnCollisionStay and OnCollisionExit: only the fields the conversion to the managed Collision
// reads. The physics subsystem replaces this header.

#include "Runtime/Math/Vector3.h"

#include <vector>

namespace Orvex
{
class Component;
}

// The rigid bodies and colliders are Rigidbody and Collider components once those classes exist.
struct Contact
{
    Orvex::Component* colliders[2]; // side 0 and side 1; either may be null
    Vector3f point;
    Vector3f normal;
};

struct Collision
{
    bool flipped; // set when side 1 receives the report, clear when side 0 does
    Orvex::Component* rigidbodies[2];
    Orvex::Component* colliders[2];
    Vector3f relativeVelocity;
    std::vector<Contact> contacts;
};
