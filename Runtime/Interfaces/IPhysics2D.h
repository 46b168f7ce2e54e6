#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

class Ray;
struct Collision2D;
// One hit of a 2D query, filled by the 2D physics module; the collider is the module's own.
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    void* collider;
};
namespace Orvex
{
class GameObject;
}

// The 2D physics module's services to the frame loop, the script host and the camera. Null while
// the module is absent.
class IPhysics2D
{
  public:
    virtual ~IPhysics2D() {}
    virtual void FixedUpdate() = 0;
    virtual void DynamicUpdate() = 0;
    // The managed object the script host passes to a 2D collision message.
    virtual MonoObject* ConvertCollision2DToScripting(Collision2D* collision) = 0;
    virtual bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) = 0;
    virtual Orvex::GameObject* GetGameObjectForRaycastHit(const RaycastHit2D& hit) = 0;
};

IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics2D);
