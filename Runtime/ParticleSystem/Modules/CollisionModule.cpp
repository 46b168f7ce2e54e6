/*
 * Finds a plane for each particle after it has moved, then bounces, ages or kills the particle
 * against that plane. Update runs two phases that meet in a temporary array of records, one per
 * particle index. PlaneCollision or WorldCollision fills the records, and PerformPlaneCollisions
 * consumes them and removes dead particles. World hits come from rays or, at quality 1 and above,
 * also from planes cached by earlier rays. Planes from transforms must be put into the state by
 * AllocateAndCache before Update and released by FreeCache afterwards. The ray budget and the next
 * particle to trace live in the state and carry over between updates.
 */
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cfloat>

// The members filled below account for the whole size, 4 + 12 + 12 bytes, so padding or an added
// member stops the build.
static_assert(sizeof(BatchedRaycast) == 28, "batched rays are seven words");
static_assert(sizeof(BatchedRaycastResult) == 36, "batched ray results are nine words");

namespace
{
// Compared for exact equality later, so it must reach the record unchanged, without passing
// through any transform.
const float kNoPlane = FLT_MAX;
const float kHitOffset = 0.00001f; // hits are placed this far off the surface

// The record array starts uninitialised, so every index that PerformPlaneCollisions will read has
// to pass through here first.
void ResetRecord(ParticleSystemCollisionRecord& record, bool withinStep)
{
    record.normal = Vector3f::zero;
    record.distance = kNoPlane;
    record.withinStep = withinStep;
    record.colliderInstanceID = -1;
    record.bodyInstanceID = -1;
}

// A plane through matrix: its point and normal moved, then normalised again.
Plane TransformPlane(const Matrix4x4f& matrix, const Plane& plane)
{
    // A plane holds the points where Dot(normal, p) + distance is 0, so for a unit normal, normal
    // * -distance lies on it. With normal (0, 1, 0) and distance -3 that is (0, 3, 0); a matrix
    // scaling by 2 moves it to (0, 6, 0) and the new distance is -6.
    const Vector3f point = matrix.MultiplyPoint3(plane.normal * -plane.distance);
    float inverseLength = 1.0f;
    const Vector3f normal = NormalizeRobust(matrix.MultiplyVector3(plane.normal), inverseLength);
    return Plane(normal, -Dot(normal, point));
}

// Needs n of unit length. For x (1, -2, 0) and n (0, 1, 0) the dot product is -2 and the result is
// (1, 2, 0).
Vector3f Reflect(const Vector3f& x, const Vector3f& n)
{
    return x - n * (2.0f * Dot(x, n));
}
} // namespace

CollisionModule::CollisionModule()
    : ParticleSystemModule(false)
    , m_Type(kPlaneCollision)
    , m_Dampen(0.0f)
    , m_Bounce(1.0f)
    , m_EnergyLossOnCollision(0.0f)
    , m_MinKillSpeed(0.0f)
    , m_ParticleRadius(0.01f)
    , m_Quality(0)
    , m_VoxelSize(0.5f)
    , m_CollisionMessages(false)
{
    // Every bit is set, so the default mask filters nothing out.
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
}

void CollisionModule::CheckConsistency()
{
    m_Dampen = m_Dampen < 0.0f ? 0.0f : (m_Dampen > 1.0f ? 1.0f : m_Dampen);
    // Up to 2 is allowed, so a bounce may return more normal speed than came in; bounceFactor then
    // ranges from 1 down to -1.
    m_Bounce = m_Bounce < 0.0f ? 0.0f : (m_Bounce > 2.0f ? 2.0f : m_Bounce);
    m_EnergyLossOnCollision =
        m_EnergyLossOnCollision < 0.0f ? 0.0f : (m_EnergyLossOnCollision > 1.0f ? 1.0f : m_EnergyLossOnCollision);
    // Written with the comparison this way round, a NaN radius also ends up as 0.01.
    m_ParticleRadius = m_ParticleRadius > 0.01f ? m_ParticleRadius : 0.01f;
}

// An index outside the array is ignored without notice.
void CollisionModule::SetPlane(int index, Transform* transform)
{
    if (index >= 0 && index < kMaxNumPrimitives)
        m_Primitives[index] = PPtr<Transform>(transform);
}

// Drops any earlier cache first, so calling it again does not leak. The planes are packed at the
// front of the block, and numCachedPlanes tells how many of the slots are filled. The state's
// worldToLocal must be current when particles simulate in local space, as the planes are converted
// only here.
void CollisionModule::AllocateAndCache(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state)
{
    FreeCache(state);
    Plane* planes = static_cast<Plane*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, kMaxNumPrimitives * sizeof(Plane), 16));
    int count = 0;
    for (const PPtr<Transform>& primitive : m_Primitives)
    {
        // An unassigned slot is passed over before the reference is resolved.
        if (primitive.GetInstanceID() == 0)
            continue;
        Transform* transform = primitive;
        if (transform == nullptr)
            continue; // unresolved references are skipped
        Vector3f point = transform->GetPosition();
        // The plane faces along the transform's own y axis; particles belong on that side.
        Vector3f normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        if (settings.moveWithTransform)
        {
            point = state.worldToLocal.MultiplyPoint3(point);
            normal = state.worldToLocal.MultiplyVector3(normal);
        }
        float inverseLength = 1.0f;
        // Taken with the normal before it is normalised, then scaled by the same inverse length.
        // For point (0, 3, 0) and normal (0, 2, 0) the distance is -6, the inverse length 0.5, and
        // the stored plane has normal (0, 1, 0) and distance -3.
        const float distance = -Dot(normal, point);
        normal = NormalizeRobust(normal, inverseLength);
        planes[count++] = Plane(normal, distance * inverseLength);
    }
    // From here the state owns the block, until FreeCache returns it to the same allocator label.
    state.cachedPlanes = planes;
    state.numCachedPlanes = count;
}

void CollisionModule::FreeCache(ParticleSystemState& state)
{
    // Every system comes here every frame: one without a cache is left unwritten.
    if (state.cachedPlanes == nullptr && state.numCachedPlanes == 0)
        return;
    if (state.cachedPlanes != nullptr)
        ORVEX_FREE(kMemTempAlloc, state.cachedPlanes);
    // Clearing both fields makes a second call return early instead of freeing the block twice.
    state.cachedPlanes = nullptr;
    state.numCachedPlanes = 0;
}

void CollisionModule::Update(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                             ParticleSystemParticles& particles, size_t fromIndex, float dt)
{
    const size_t count = particles.array_size();
    if (fromIndex == count)
        return;
    particles.SetUsesCollisionEvents(m_CollisionMessages);

    ParticleSystemCollisionParameters params;
    // The normal part of a bounce is scaled by 1 - bounceFactor, which is bounce again: bounce 1
    // gives factor 0 and keeps it whole, bounce 0 gives factor 1 and removes it.
    params.bounceFactor = 1.0f - m_Bounce;
    params.energyLossOnCollision = m_EnergyLossOnCollision;
    // Squared once here so that the kill test needs no square root per particle.
    params.minKillSpeedSqr = m_MinKillSpeed * m_MinKillSpeed;
    params.particleRadius = m_ParticleRadius;
    params.dampen = 1.0f - m_Dampen;
    params.planeCache = m_Quality >= 1 ? &m_ColliderCache : nullptr;
    params.raycaster = GetRaycastInterface();
    params.rayBudget = state.rayBudget;
    // Tracing resumes where the last update stopped, but never before fromIndex. With fromIndex 0
    // and 100 particles, a stored 80 starts at 80, while 120 lies past the end and starts again at
    // 0. A negative value becomes huge in the cast and also falls back to fromIndex.
    params.rayStart = (size_t)state.nextParticleToTrace < count
                          ? (state.nextParticleToTrace > (int)fromIndex ? state.nextParticleToTrace : (int)fromIndex)
                          : (int)fromIndex;
    params.voxelSize = m_VoxelSize;

    dynamic_array<ParticleSystemCollisionRecord> records(kMemTempAlloc);
    records.resize_uninitialized(count);
    CollisionInfo info;
    info.records = records.data();
    if (m_Type == kPlaneCollision)
        PlaneCollision(particles, state, params, info, fromIndex);
    else if (m_Type == kWorldCollision && params.raycaster != nullptr)
        WorldCollision(settings, state, particles, params, info, fromIndex, dt);

    // May point past the last particle, which is what makes the next update wrap round to its
    // fromIndex.
    state.nextParticleToTrace = params.rayBudget + params.rayStart;
    // Without the cache the window ignores the budget, so more rays than budgeted can be cast; the
    // remainder then stops at 0.
    state.rayBudget = params.rayBudget - info.numRays > 0 ? params.rayBudget - info.numRays : 0;
    // With all counts at zero there is nothing to resolve. This also covers world collision
    // without a raycaster, where the records were never written and must not be read.
    if (info.numRays > 0 || info.numCacheReads > 0 || info.numPlaneContacts > 0)
    {
        PerformPlaneCollisions(settings, state, particles, params, info, fromIndex, dt);
        if (particles.GetUsesCollisionEvents())
            particles.collisionEvents.SortCollisionEventThreadArray();
    }
}

void CollisionModule::PlaneCollision(const ParticleSystemParticles& particles, const ParticleSystemState& state,
                                     const ParticleSystemCollisionParameters& params, CollisionInfo& info,
                                     size_t fromIndex) const
{
    const size_t count = particles.array_size();
    for (size_t i = fromIndex; i < count; ++i)
    {
        ParticleSystemCollisionRecord& record = info.records[i];
        ResetRecord(record, false);
        // The first plane the particle touches or lies behind; later ones are not tested.
        for (int p = 0; p < state.numCachedPlanes; ++p)
        {
            const Plane& plane = state.cachedPlanes[p];
            if (Dot(plane.normal, particles.position[i]) + plane.distance <= params.particleRadius)
            {
                record.normal = plane.normal;
                record.distance = plane.distance;
                // Zero marks a plane given by a transform, for which CalculateCollisionResponse
                // raises no collision event.
                record.colliderInstanceID = 0;
                record.bodyInstanceID = 0;
                ++info.numPlaneContacts;
                break;
            }
        }
    }
}

// Splits the particles into a window that casts rays and the rest, which only read the cache.
// Without the cache the window is the whole range.
void CollisionModule::WorldCollision(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                     const ParticleSystemParticles& particles,
                                     const ParticleSystemCollisionParameters& params, CollisionInfo& info,
                                     size_t fromIndex, float dt)
{
    const size_t count = particles.array_size();
    const bool withCache = params.planeCache != nullptr;
    size_t windowStart = fromIndex;
    size_t windowEnd = count;
    if (withCache)
    {
        windowStart = (size_t)params.rayStart;
        const size_t budget = params.rayBudget > 0 ? (size_t)params.rayBudget : 0;
        windowEnd = windowStart + budget < count ? windowStart + budget : count;
        windowEnd = windowEnd > windowStart ? windowEnd : windowStart;
    }
    // For fromIndex 10, 100 particles, rayStart 40 and a budget of 25, the window is 40 to 65: 25
    // rays, and 30 + 35 = 65 cache reads.
    info.numCacheReads = (int)((windowStart - fromIndex) + (count - windowEnd));
    info.numRays = (int)(windowEnd - windowStart);

    const bool local = settings.moveWithTransform;
    const float rayLength = 4.0f * params.voxelSize > params.voxelSize ? 4.0f * params.voxelSize : params.voxelSize;
    dynamic_array<BatchedRaycast, 16> rays(kMemTempAlloc);
    rays.resize_uninitialized(windowEnd - windowStart);
    for (size_t i = windowStart; i < windowEnd; ++i)
    {
        const Vector3f position = particles.position[i];
        // The particles have already moved, so the start of the step is recovered by going back
        // along the total velocity.
        const Vector3f previous = position - (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
        Vector3f end = position;
        if (withCache)
        {
            const Vector3f motion = position - previous;
            const float length = Magnitude(motion);
            // The ray gets a fixed length along the motion, whatever the step: a voxel size of 0.5
            // gives 2 units. A particle that did not move has no direction, so its ray keeps zero
            // length and the division is avoided.
            end = length > 0.0f ? previous + motion * (rayLength / length) : previous;
        }
        BatchedRaycast& ray = rays[i - windowStart];
        // Results name a ray, not a particle; this carries the particle index through to the
        // record lookup below.
        ray.userData = (unsigned int)i;
        ray.from = local ? state.localToWorld.MultiplyPoint3(previous) : previous;
        ray.to = local ? state.localToWorld.MultiplyPoint3(end) : end;
        // Without the cache the ray spans exactly this step, so a hit is known to lie on it. A
        // longer ray may hit beyond the step, so its crossing is tested later.
        ResetRecord(info.records[i], !withCache);
    }

    if (!rays.empty())
    {
        dynamic_array<BatchedRaycastResult, 16> results(kMemTempAlloc);
        results.resize_uninitialized(rays.size());
        const unsigned int hits = params.raycaster->BatchIntersect(rays, results, m_CollidesWith.m_Bits, withCache);
        for (unsigned int h = 0; h < hits && h < results.size(); ++h)
        {
            const BatchedRaycastResult& result = results[h];
            if (result.index >= rays.size())
                continue;
            const BatchedRaycast& ray = rays[result.index];
            // The cache is keyed in world space and holds world planes: a moving local system
            // reads them back through its current matrix.
            const Plane world(result.normal, -Dot(result.normal, result.point));
            const Plane plane = local ? TransformPlane(state.worldToLocal, world) : world;
            ParticleSystemCollisionRecord& record = info.records[ray.userData];
            record.normal = plane.normal;
            record.distance = plane.distance;
            record.colliderInstanceID = result.colliderInstanceID;
            record.bodyInstanceID = result.bodyInstanceID;
            if (withCache)
                params.planeCache->Replace(ray.from, ray.to - ray.from, world, result.colliderInstanceID,
                                           result.bodyInstanceID, params.voxelSize);
        }
    }
    if (withCache)
    {
        // Runs after the ray results are stored, so particles on both sides of the window can
        // already use planes found in this update.
        ReadCache(settings, state, particles, params, info, fromIndex, windowStart, dt);
        ReadCache(settings, state, particles, params, info, windowEnd, count, dt);
    }
}

void CollisionModule::ReadCache(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                const ParticleSystemParticles& particles,
                                const ParticleSystemCollisionParameters& params, CollisionInfo& info,
                                size_t fromIndex, size_t toIndex, float dt) const
{
    const bool local = settings.moveWithTransform;
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        ParticleSystemCollisionRecord& record = info.records[i];
        // A cached plane may come from another particle's ray or an earlier frame, so nothing says
        // that this step reaches it.
        ResetRecord(record, false);
        Vector3f position = particles.position[i];
        Vector3f previous = position - (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
        if (local)
        {
            // Lookups use world space, as the stored keys do, and the plane found is turned back
            // to local space below.
            position = state.localToWorld.MultiplyPoint3(position);
            previous = state.localToWorld.MultiplyPoint3(previous);
        }
        Plane plane;
        int collider = -1, body = -1;
        // On a miss the record keeps kNoPlane, and the particle moves on without a collision in
        // this update.
        if (!params.planeCache->Find(previous, position - previous, plane, collider, body, params.voxelSize))
            continue;
        if (local)
            plane = TransformPlane(state.worldToLocal, plane);
        record.normal = plane.normal;
        record.distance = plane.distance;
        record.colliderInstanceID = collider;
        record.bodyInstanceID = body;
    }
}

// Resolves the records in place. The loop header has no increment because a kill puts another
// particle into slot i; every other path must advance i itself.
void CollisionModule::PerformPlaneCollisions(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                                             ParticleSystemParticles& particles,
                                             const ParticleSystemCollisionParameters& params, CollisionInfo& info,
                                             size_t fromIndex, float dt) const
{
    const bool world = m_Type == kWorldCollision;
    size_t count = particles.array_size();
    for (size_t i = fromIndex; i < count;)
    {
        const ParticleSystemCollisionRecord& record = info.records[i];
        if (record.distance == kNoPlane)
        {
            ++i;
            continue;
        }
        const Vector3f& n = record.normal;
        // A copy, not a reference: the response overwrites the velocity while still needing the
        // value from before the hit.
        const Vector3f v = particles.velocity[i] + particles.animatedVelocity[i];
        Vector3f hit;
        if (world)
        {
            const Vector3f step = v * dt;
            const float along = Dot(n, step);
            // A grazing step has no crossing, also when the ray said it hit on this path.
            if ((!record.withinStep && along >= 0.0f) || along == 0.0f)
            {
                ++i;
                continue;
            }
            const Vector3f previous = particles.position[i] - step;
            // The fraction of the step at which the plane is crossed. With the plane at y 0, a
            // start at y 3 and a step of -4, along is -4 and u is 0.75. The test above keeps along
            // from being 0 here.
            const float u = -(record.distance + Dot(n, previous)) / along;
            // Outside 0 to 1 the plane is crossed before or after this step; a longer ray or a
            // later update deals with it when the particle gets there.
            if (!record.withinStep && (u < 0.0f || u > 1.0f))
            {
                ++i;
                continue;
            }
            hit = previous + step * u + n * kHitOffset;
        }
        else
        {
            const float distance = record.distance + Dot(n, particles.position[i]);
            const float towards = Dot(n, v);
            if (distance > params.particleRadius || towards == 0.0f)
            {
                ++i;
                continue;
            }
            // Slides along the velocity to where the centre is exactly one radius from the plane.
            // With radius 0.5, distance 0.1 and towards -2 the time is -0.2, so it goes back: 0.1
            // + 0.4 = 0.5.
            hit = particles.position[i] + v * ((params.particleRadius - distance) / towards);
        }
        CalculateCollisionResponse(settings, state, particles, params, i, v, hit, record);
        const Vector3f after = particles.velocity[i] + particles.animatedVelocity[i];
        // Tested on the total velocity after the bounce. With a minimum kill speed of 0 the
        // comparison is strict and never true, so only lifetime can kill.
        if (particles.lifetime[i] < 0.0f || SqrMagnitude(after) < params.minKillSpeedSqr)
        {
            // The last particle and its record move into slot i, which is examined again.
            info.records[i] = info.records[count - 1];
            // The record is copied before this call because it needs the old count, which the call
            // then lowers.
            ParticleSystem::KillParticle(settings, state, particles, i, count);
            continue;
        }
        ++i;
    }
    // The array shrinks once, after the loop, so until then the slots past count still exist but
    // are no longer visited.
    particles.array_resize(count);
}

void CollisionModule::CalculateCollisionResponse(const ParticleSystemReadOnlyState& settings,
                                                 ParticleSystemState& state, ParticleSystemParticles& particles,
                                                 const ParticleSystemCollisionParameters& params, size_t index,
                                                 const Vector3f& totalVelocity, const Vector3f& hit,
                                                 const ParticleSystemCollisionRecord& record) const
{
    const Vector3f& n = record.normal;
    // From the hit point the tangential offset stays, the normal offset is mirrored and scaled by
    // bounce; both are damped.
    const Vector3f offset = Reflect(particles.position[index] - hit, n);
    // With the hit at y 0, the particle at y -1, n up, bounce 0.5 and a dampen setting of 0.2, the
    // mirrored offset is 1, bounce leaves 0.5, and the factor 0.8 gives y 0.4.
    particles.position[index] = hit + (offset - n * (params.bounceFactor * Dot(offset, n))) * params.dampen;
    const Vector3f reflected = Reflect(totalVelocity, n);
    // Taking the animated part off makes own plus animated equal the bounced total.
    particles.velocity[index] = (reflected - n * (params.bounceFactor * Dot(reflected, n))) * params.dampen -
                                particles.animatedVelocity[index];

    // The new particles start from the corrected position and velocity.
    for (size_t k = 0; k < state.subEmitterCollision.size(); ++k)
    {
        ParticleSystemEmissionState emission;
        ParticleSystem::RecordEmit(emission, state.subEmitterCollision[k], settings, state, particles,
                                   SubModule::kSubEmitterCollision, (int)k, index, 0.0f, 0.0001f, 1.0f);
    }
    // The loss is a share of the starting lifetime, not of what is left: 0.25 of a 4 second life
    // takes 1 second at each hit. The caller kills the particle once this falls below zero.
    particles.lifetime[index] -= params.energyLossOnCollision * particles.startLifetime[index];

    if (particles.GetUsesCollisionEvents() && record.colliderInstanceID != 0)
    {
        // Events report the velocity before the bounce, and in world space even when the system
        // simulates locally.
        Vector3f point = hit, normal = n, velocity = totalVelocity;
        if (settings.moveWithTransform)
        {
            point = state.localToWorld.MultiplyPoint3(point);
            normal = state.localToWorld.MultiplyVector3(normal);
            velocity = state.localToWorld.MultiplyVector3(velocity);
        }
        particles.collisionEvents.AddEvent(
            ParticleCollisionEvent(point, normal, velocity, record.colliderInstanceID, record.bodyInstanceID));
    }
}
