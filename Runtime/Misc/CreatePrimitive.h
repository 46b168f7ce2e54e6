#pragma once

#include <string>

namespace Orvex
{
class GameObject;
}

// The primitive kinds scripts pass.
enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

// An active game object named after the kind, with a transform, a mesh filter holding the kind's
// built-in mesh, a fitting collider and a mesh renderer with the default material. Null, and
// nothing created, for any other value. Main thread.
Orvex::GameObject* CreatePrimitive(int type);
// The same with a caller-chosen name.
Orvex::GameObject* CreatePrimitive(const std::string& name, int type);
