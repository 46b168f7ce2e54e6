#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

class Ray;
class AABB;
class MinMaxAABB;
// One hit of a 3D query, filled by the physics module; the collider is the module's own.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    unsigned int faceID;
    float distance;
    Vector2f uv;
    void* collider;
};
// The nearest hit of one batch segment.
struct BatchedRaycastResult
{
    unsigned int index; // the segment's index in the batch
    Vector3f point;
    Vector3f normal;
    int colliderInstanceID;
    int bodyInstanceID; // the collider's attached body, or the collider itself without one
};
template <class T, size_t Align> class dynamic_array;
namespace Orvex
{
class GameObject;
}

// One segment of a batch query.
struct BatchedRaycast
{
    unsigned int userData; // the caller's; the query carries it without reading it
    Vector3f from;
    Vector3f to;
};

// 3D raycasts for the camera, lens flares and particle collision. Null while physics is absent.
class IRaycast
{
  public:
    virtual ~IRaycast() {}
    // Nearest hits of many short segments; results are written by segment, their count returned.
    virtual unsigned int BatchIntersect(const dynamic_array<BatchedRaycast, 16>& rays,
                                        dynamic_array<BatchedRaycastResult, 16>& results, unsigned int mask,
                                        bool flag) = 0;
    virtual bool Raycast(const Ray& ray, float distance, int mask, RaycastHit& hit) = 0;
    virtual void RaycastAll(const Ray& ray, float distance, int mask,
                            dynamic_array<RaycastHit, 16>& hits) = 0;
    virtual Orvex::GameObject* GetGameObjectForRaycastHit(const RaycastHit& hit) = 0;

    // Whether the box around the segment origin .. origin + direction * length overlaps one of
    // the boxes (touching counts). Boxes are tried in order; the first overlap ends the test.
    static bool IntersectAny(const Ray& ray, float length, AABB* boxes, unsigned long count);
    static bool IntersectAny(const BatchedRaycast& ray, AABB* boxes, unsigned long count);
    // The box around every start and end point; the empty box for an empty batch.
    static MinMaxAABB ComputeBatchAABB(const dynamic_array<BatchedRaycast, 16>& rays);
};

IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);
