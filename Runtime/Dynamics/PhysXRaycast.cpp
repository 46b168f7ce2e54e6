/*
 * Answers ray queries for other modules through the physics manager and the kit's geometry
 * queries. InitializeClass builds one instance and installs it as the raycast interface, and
 * CleanupClass takes it down. BatchIntersect makes a single overlap query for all its segments,
 * boxes the shapes it found, then tests each segment against those boxes before trying the exact
 * shapes. Single rays go straight to the manager, and CalculateRaycastTexcoord turns a hit on a
 * mesh triangle into a texture coordinate.
 */
#include "Runtime/Dynamics/PhysXRaycast.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/MeshCollider.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>
#include <limits>
#include <new>

using namespace physx;

namespace
{
// One cap for the whole batch, not for each segment: it sizes the hit array and is also the
// maximum handed to the overlap, so the two must stay equal.
const unsigned int kMaxBatchShapes = 256;
// Gives thickness to boxes that would otherwise be flat, such as that of a segment running along
// one axis.
const float kBatchBoxSlack = 1e-5f;

// The kit returns corners while AABB takes a centre and a half size: x from -1 to 3 becomes centre
// 1 and extent 2, before the enlargement by 1.01 and the slack. A box that is a little too large
// costs only an extra exact raycast, while one too small would lose hits.
AABB BatchShapeWorldBox(const PxShape& shape)
{
    const PxTransform pose = ComposePose(shape.getActor()->getGlobalPose(), shape.getLocalPose());
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), pose, 1.01f);
    const Vector3f lo = FromPxVec(bounds.minimum), hi = FromPxVec(bounds.maximum);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f + Vector3f(kBatchBoxSlack, kBatchBoxSlack, kBatchBoxSlack));
}

// The batch results and GetGameObjectForRaycastHit both ask here, so they agree on the owner: the
// body when there is one, otherwise the collider itself.
Orvex::Component* BodyOrCollider(Collider& collider)
{
    if (Rigidbody* body = collider.GetRigidbody())
        return body;
    return &collider;
}

// The nearest solid hit along one segment among the culled shapes.
bool IntersectCulledShapes(const Ray& ray, float length, const PxOverlapHit* hits, const AABB* boxes, unsigned int count,
               BatchedRaycastResult& result)
{
    const Vector3f half = ray.GetDirection() * (length * 0.5f);
    const AABB segment(ray.GetOrigin() + half, Abs(half) + Vector3f(kBatchBoxSlack, kBatchBoxSlack, kBatchBoxSlack));
    const PxVec3 origin = ToPxVec(ray.GetOrigin()), direction = ToPxVec(ray.GetDirection());
    // Infinity doubles as the mark for no hit, which the return value tests.
    float best = std::numeric_limits<float>::infinity();
    for (unsigned int i = 0; i < count; ++i)
    {
        const PxShape* shape = hits[i].shape;
        if (shape == nullptr || !IntersectAABBAABBInclusive(segment, boxes[i]))
            continue;
        PxRaycastHit hit;
        const PxTransform pose = ComposePose(shape->getActor()->getGlobalPose(), shape->getLocalPose());
        if (PxGeometryQuery::raycast(origin, direction, shape->getGeometry().any(), pose, length,
                                     PxHitFlag::ePOSITION | PxHitFlag::eNORMAL, 1, &hit) == 0)
            continue;
        // Squared distances are enough to rank the hits and need no root. On a tie the shape that
        // comes earlier in the overlap's order stays, as only a strictly smaller value replaces
        // it.
        const float d2 = SqrMagnitude(FromPxVec(hit.position) - ray.GetOrigin());
        Collider* collider = static_cast<Collider*>(shape->userData);
        if (d2 >= best || collider == nullptr || (collider->SupportsTrigger() && collider->GetIsTrigger()))
            continue;
        result.colliderInstanceID = collider->GetInstanceID();
        result.bodyInstanceID = BodyOrCollider(*collider)->GetInstanceID();
        result.point = FromPxVec(hit.position);
        result.normal = FromPxVec(hit.normal);
        best = d2;
    }
    return best != std::numeric_limits<float>::infinity();
}
} // namespace

PhysXRaycast::PhysXRaycast()
{
    m_Semaphore.Create();
}

PhysXRaycast::~PhysXRaycast()
{
    m_Semaphore.Destroy();
}

namespace
{
PhysXRaycast* s_PhysXRaycast = nullptr;
}

void PhysXRaycast::InitializeClass()
{
    if (s_PhysXRaycast == nullptr)
    {
        void* memory = ORVEX_MALLOC_ALIGNED(kMemPhysics, sizeof(PhysXRaycast), alignof(PhysXRaycast));
        s_PhysXRaycast = new (memory) PhysXRaycast();
    }
    SetRaycastInterface(s_PhysXRaycast);
}

// Frees only the service's own instance: one a caller installed is not ours to free.
void PhysXRaycast::CleanupClass()
{
    if (s_PhysXRaycast != nullptr)
    {
        // The object was built by placement new in aligned memory, so its destructor is called by
        // hand before the block is freed.
        s_PhysXRaycast->~PhysXRaycast();
        ORVEX_FREE(kMemPhysics, s_PhysXRaycast);
        s_PhysXRaycast = nullptr;
    }
    SetRaycastInterface(nullptr);
}

unsigned int PhysXRaycast::GetShapes(const AABB& box, unsigned int maximum, PxOverlapHit* hits, unsigned int mask,
                                     bool staticOnly)
{
    return GetPhysicsManager().OverlapBoxShapes(box.GetCenter(), box.GetExtent(), hits, maximum, mask, staticOnly);
}

unsigned int PhysXRaycast::BatchIntersect(const dynamic_array<BatchedRaycast, 16>& rays,
                                          dynamic_array<BatchedRaycastResult, 16>& results, unsigned int mask,
                                          bool staticOnly)
{
    if (rays.size() == 0)
        return 0;
    MinMaxAABB batch = ComputeBatchAABB(rays);
    const Vector3f slack(kBatchBoxSlack, kBatchBoxSlack, kBatchBoxSlack);
    batch.m_Min -= slack;
    batch.m_Max += slack;

    dynamic_array<PxOverlapHit, 16> hits(kMaxBatchShapes, kMemTempAlloc);
    dynamic_array<AABB, 16> boxes(kMemTempAlloc);
    const unsigned int count = GetShapes(AABB(batch), kMaxBatchShapes, hits.data(), mask, staticOnly);
    if (count == 0)
        return 0;
    // boxes[i] belongs to hits[i]; computing the boxes once spares each segment the pose and
    // bounds work.
    boxes.resize_uninitialized(count);
    for (unsigned int i = 0; i < count; ++i)
        boxes[i] = BatchShapeWorldBox(*hits[i].shape);

    unsigned int stored = 0;
    // Hits are packed: if only segments 0 and 3 hit, entries 0 and 1 hold them, with 0 and 3 as
    // their first field, and 2 is returned. The loop also ends once the results are full.
    for (size_t j = 0; j < rays.size() && stored < results.size(); ++j)
    {
        const BatchedRaycast& segment = rays[j];
        if (!IntersectAny(segment, boxes.data(), count))
            continue;
        const Vector3f delta = segment.to - segment.from;
        const float length = Magnitude(delta);
        // Must come before the division below, which makes the unit direction that the kit's
        // raycast requires.
        if (length <= 1e-6f)
            continue;
        BatchedRaycastResult result = {(unsigned int)j, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0, 0};
        if (IntersectCulledShapes(Ray(segment.from, delta / length), length, hits.data(), boxes.data(), count, result))
            results[stored++] = result;
    }
    return stored;
}

bool PhysXRaycast::Raycast(const Ray& ray, float distance, int mask, RaycastHit& hit)
{
    return GetPhysicsManager().Raycast(ray, distance, hit, mask);
}

void PhysXRaycast::RaycastAll(const Ray& ray, float distance, int mask, dynamic_array<RaycastHit, 16>& hits)
{
    const std::vector<RaycastHit>& found = GetPhysicsManager().RaycastAll(ray, distance, mask);
    if (hits.capacity() < found.size())
        hits.reserve(found.size());
    for (const RaycastHit& hit : found)
        hits.push_back(hit);
}

Orvex::GameObject* PhysXRaycast::GetGameObjectForRaycastHit(const RaycastHit& hit)
{
    Collider* collider = static_cast<Collider*>(hit.collider);
    if (collider == nullptr)
        return nullptr;
    return BodyOrCollider(*collider)->GetGameObjectPtr();
}

// Every read is checked: the triangle against the mesh, its indices against the vertices, the
// channel against two floats.
Vector2f CalculateRaycastTexcoord(Collider* collider, const Vector2f& barycentric, const Vector3f&,
                                  unsigned int triangle, int textureSet)
{
    const Vector2f none(0, 0);
    if (collider == nullptr || !Object::IsDerivedFromClassID(collider->GetClassID(), MeshCollider::GetClassIDStatic()))
        return none;
    Mesh* mesh = static_cast<MeshCollider*>(collider)->GetSharedMesh();
    UInt32 corners[3];
    if (mesh == nullptr || !mesh->ExtractTriangle(triangle, corners))
        return none;
    const VertexData& data = mesh->GetVertexData();
    const int channel =
        textureSet == 1 && data.HasChannel(kShaderChannelTexCoord1) ? kShaderChannelTexCoord1 : kShaderChannelTexCoord0;
    const ChannelInfo& info = data.GetChannel(channel);
    if (data.GetDataPtr() == nullptr || info.format != kChannelFormatFloat || info.dimension < 2)
        return none;
    for (UInt32 corner : corners)
        if (corner >= data.GetVertexCount())
            return none;
    const UInt8* base = data.GetChannelDataPtr(channel);
    const int stride = data.GetChannelStride(channel);
    const auto uv = [&](UInt32 index) {
        float value[2];
        // The copy assumes nothing about the alignment of the vertex data, and the size_t product
        // keeps a large offset from overflowing 32 bits.
        memcpy(value, base + (size_t)index * (size_t)stride, sizeof(value));
        return Vector2f(value[0], value[1]);
    };
    // The barycentric pair weighs corners 1 and 2, and corner 0 gets the rest: (0.25, 0.25) gives
    // weights 0.25, 0.25 and 0.5.
    return uv(corners[1]) * barycentric.x + uv(corners[2]) * barycentric.y +
           uv(corners[0]) * (1 - barycentric.x - barycentric.y);
}
