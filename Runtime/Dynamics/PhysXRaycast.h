#pragma once

#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class AABB;
class Collider;
namespace physx
{
struct PxOverlapHit;
}

// The physics module's raycast service for the cameras, lens flares and particle collision,
// installed from the physics manager's class initialiser. Main thread, between steps.
class PhysXRaycast : public IRaycast
{
  public:
    PhysXRaycast();
    ~PhysXRaycast() override;

    static void InitializeClass();
    static void CleanupClass();

    // The nearest non-trigger hit of every segment, stored at the next result index (the results
    // must hold one entry per segment). One broad-phase overlap for the batch's box, at most 256
    // shapes; segments of length 1e-6 or less are skipped.
    unsigned int BatchIntersect(const dynamic_array<BatchedRaycast, 16>& rays,
                                dynamic_array<BatchedRaycastResult, 16>& results, unsigned int mask,
                                bool staticOnly) override;
    bool Raycast(const Ray& ray, float distance, int mask, RaycastHit& hit) override;
    // Appends to the caller's hits; earlier contents stay.
    void RaycastAll(const Ray& ray, float distance, int mask, dynamic_array<RaycastHit, 16>& hits) override;
    Orvex::GameObject* GetGameObjectForRaycastHit(const RaycastHit& hit) override;

    // The shapes of the masked layers a box overlaps, at most maximum.
    unsigned int GetShapes(const AABB& box, unsigned int maximum, physx::PxOverlapHit* hits, unsigned int mask,
                           bool staticOnly);

  private:
    unsigned int m_Reserved = 0;
    PlatformSemaphore m_Semaphore;
};

// The texture coordinate of a hit on a mesh collider's triangle (set 1 = the second set when the
// mesh has one) or on a terrain collider; (0, 0) for any other collider or an unreadable triangle.
Vector2f CalculateRaycastTexcoord(Collider* collider, const Vector2f& barycentric, const Vector3f& point,
                                  unsigned int triangle, int textureSet);
