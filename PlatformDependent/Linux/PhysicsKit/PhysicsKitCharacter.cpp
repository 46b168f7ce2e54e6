/*
 * Moves upright capsule characters through a physics scene by sweeping them, instead of letting
 * the simulation push them. A manager creates each controller together with a kinematic actor, and
 * keeps an actor-to-controller index that filtering and hit reporting read. A move stores the
 * caller's filters, runs an up, a sideways and a down pass as scene sweeps, may repeat them
 * without the step, and only then writes the result to the actor. The sweep helpers read those
 * stored filters, so they work only while a move is running.
 */
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitCharacter.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace physx
{
void KitReportError(PxErrorCode::Enum code, const char* message, const char* file, int line);
PxPhysics* KitPhysics();

namespace character
{
PxVec3 Add(const PxVec3& a, const PxVec3& b)
{
    return PxVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
PxVec3 Scale(const PxVec3& a, PxReal s)
{
    return PxVec3(a.x * s, a.y * s, a.z * s);
}
PxReal Dot(const PxVec3& a, const PxVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
PxReal Length(const PxVec3& a)
{
    return std::sqrt(Dot(a, a));
}

// The kit's capsule lies along X; the controller's stands along Y.
const PxQuat kUpright(0, 0, 0.70710678f, 0.70710678f);
// What a sweep stops short of the surface it met, so the next sweep does not start inside it.
const PxReal kGap = 1e-4f;
// Bounds the deflections in one sideways pass; motion still left after the last one is dropped, so
// a tight corner cannot loop forever.
const int kMaxSlides = 8;

class ManagerImpl;

// One character. It is its own query filter callback, so the scene calls back into preFilter
// during its sweeps and raycasts. m_Position is the authoritative position; the actor is a copy of
// it, refreshed by SyncActor.
class CapsuleControllerImpl : public PxCapsuleController, private PxQueryFilterCallback
{
  public:
    CapsuleControllerImpl(ManagerImpl& manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic& actor,
                          PxShape& shape)
        : m_Manager(manager)
        , m_Actor(&actor)
        , m_Shape(&shape)
        , m_Position(desc.position)
        , m_Radius(desc.radius)
        , m_Height(desc.height)
        , m_ContactOffset(desc.contactOffset)
        , m_StepOffset(desc.stepOffset)
        , m_SlopeLimit(desc.slopeLimit)
        , m_Constrained(desc.climbingMode == PxCapsuleClimbingMode::eCONSTRAINED)
        , m_Report(desc.reportCallback)
    {
        userData = desc.userData;
    }

    void release() override;
    PxControllerCollisionFlags move(const PxVec3& disp, PxReal minDistance, PxReal elapsedTime,
                                    const PxControllerFilters& filters, const PxObstacleContext* obstacles) override;
    // A teleport: nothing is swept, so the new place is not checked for overlaps.
    bool setPosition(const PxExtendedVec3& position) override
    {
        m_Position = position;
        SyncActor();
        return true;
    }
    const PxExtendedVec3& getPosition() const override { return m_Position; }
    PxRigidDynamic* getActor() const override { return m_Actor; }
    void setStepOffset(PxReal offset) override { m_StepOffset = offset; }
    PxReal getStepOffset() const override { return m_StepOffset; }
    // A negative limit becomes zero, the lowest value isValid accepts for a description.
    void setSlopeLimit(PxReal slopeLimit) override { m_SlopeLimit = std::max<PxReal>(slopeLimit, 0); }
    PxReal getSlopeLimit() const override { return m_SlopeLimit; }
    PxReal getContactOffset() const override { return m_ContactOffset; }
    // Nothing to drop: no scene geometry is kept between moves.
    void invalidateCache() override {}
    // Resizes about a fixed centre, so the feet move too: going from 0.5 to 0.6 lowers the bottom
    // by 0.1. Sweeps read m_Radius, so it must change together with the shape's geometry.
    bool setRadius(PxReal radius) override
    {
        m_Radius = radius;
        m_Shape->setGeometry(PxCapsuleGeometry(m_Radius, m_Height * 0.5f));
        return true;
    }
    PxReal getRadius() const override { return m_Radius; }
    bool setHeight(PxReal height) override
    {
        m_Height = height;
        m_Shape->setGeometry(PxCapsuleGeometry(m_Radius, m_Height * 0.5f));
        return true;
    }
    PxReal getHeight() const override { return m_Height; }
    PxShape* Shape() const { return m_Shape; }

  private:
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& queryFlags) override;
    // The queries do not request ePOSTFILTER; this exists because the callback interface demands
    // it.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxRaycastHit&) override { return PxQueryHitType::eBLOCK; }

    // Narrows the stored position to PxReal, the precision in which the passes compute.
    PxVec3 Centre() const { return PxVec3((PxReal)m_Position.x, (PxReal)m_Position.y, (PxReal)m_Position.z); }
    void Place(const PxVec3& centre) { m_Position = PxExtendedVec3(centre.x, centre.y, centre.z); }
    void SyncActor() { m_Actor->setGlobalPose(PxTransform(Centre(), PxQuat())); }
    // The skin-inflated capsule from the current centre; false when it meets nothing.
    bool Sweep(const PxVec3& unitDir, PxReal distance, PxSweepHit& hit);
    // Moves along unitDir up to distance, stopping at what it meets; the distance moved.
    PxReal Travel(const PxVec3& unitDir, PxReal distance, PxSweepHit* met);
    // The sideways pass; a surface steeper than the limit, or (constrained) touched above the step
    // offset over the feet at baseBottom, blocks like a vertical wall.
    void Slide(const PxVec3& motion, PxReal baseBottom, PxReal stepOffset, PxControllerCollisionFlags& flags);
    // Up, sideways and down with a step of stepOffset; whether the end stands on a surface too steep.
    // groundHeight: where the down pass met the ground (unchanged when it met none).
    bool Passes(const PxVec3& disp, PxReal stepOffset, PxControllerCollisionFlags& flags, PxReal& groundHeight);
    void Report(const PxSweepHit& hit);
    // The normal of the surface under a contact: a capsule resting on an edge touches it with a
    // rounded normal, while the face it stands on may be level.
    PxVec3 SurfaceNormal(const PxSweepHit& hit);

    ManagerImpl& m_Manager;
    PxRigidDynamic* m_Actor;
    PxShape* m_Shape;
    PxExtendedVec3 m_Position;
    // m_Height is the length between the cap centres, so the full capsule is m_Height + 2 *
    // m_Radius tall. m_SlopeLimit is compared with the y of a unit normal, so it acts as the
    // cosine of the steepest walkable angle.
    PxReal m_Radius, m_Height, m_ContactOffset, m_StepOffset, m_SlopeLimit;
    bool m_Constrained;
    PxUserControllerHitReport* m_Report;
    // Set for the duration of a move.
    const PxControllerFilters* m_Filters = nullptr;
    // The whole requested displacement as direction and length, for hit reports; the single passes
    // travel in other directions.
    PxVec3 m_MoveDir;
    PxReal m_MoveLength = 0;
    // Shapes and controllers already reported in the current move, compared by address only.
    std::vector<const void*> m_Reported;
};

// Owns its controllers: they live until their own release or the manager's. The vector and the map
// must hold the same controllers, so both change together in createController and Remove.
class ManagerImpl : public PxControllerManager
{
  public:
    explicit ManagerImpl(PxScene& scene)
        : m_Scene(scene)
    {
    }
    void release() override
    {
        // Each release removes its controller from the vector through Remove, so the loop ends,
        // and no iterator is held across the erase.
        while (!m_Controllers.empty())
            m_Controllers.back()->release();
        delete this;
    }
    PxScene& getScene() const override { return m_Scene; }
    PxU32 getNbControllers() const override { return (PxU32)m_Controllers.size(); }
    PxController* createController(const PxCapsuleControllerDesc& desc) override
    {
        PxPhysics* physics = KitPhysics();
        // Must come before the material is dereferenced below, since isValid is what rules out a
        // null one.
        if (!desc.isValid() || physics == nullptr)
        {
            KitReportError(PxErrorCode::eINVALID_PARAMETER, "createController: the description is not valid", __FILE__,
                           __LINE__);
            return nullptr;
        }
        const PxVec3 centre((PxReal)desc.position.x, (PxReal)desc.position.y, (PxReal)desc.position.z);
        PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform(centre));
        if (actor == nullptr)
            return nullptr;
        // Kinematic, so contacts and gravity do not move it; its pose comes from SyncActor.
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        PxShape* shape = actor->createShape(PxCapsuleGeometry(desc.radius, desc.height * 0.5f), *desc.material);
        if (shape == nullptr)
        {
            // The actor is not yet in the scene or the index, so releasing it undoes everything
            // done so far.
            actor->release();
            return nullptr;
        }
        // Turns the shape a quarter turn about Z inside the actor, taking X to Y. Sweep passes
        // bare geometry without this local pose and so has to apply kUpright itself.
        shape->setLocalPose(PxTransform(PxVec3(), kUpright));
        shape->setContactOffset(desc.contactOffset);
        m_Scene.addActor(*actor);
        CapsuleControllerImpl* controller = new CapsuleControllerImpl(*this, desc, *actor, *shape);
        m_Controllers.push_back(controller);
        m_ByActor[actor] = controller;
        return controller;
    }
    void Remove(CapsuleControllerImpl* controller)
    {
        m_Controllers.erase(std::remove(m_Controllers.begin(), m_Controllers.end(), controller), m_Controllers.end());
        m_ByActor.erase(controller->getActor());
    }
    // Asked for every candidate shape of every sweep: a look-up, not a walk over the controllers.
    CapsuleControllerImpl* Find(const PxRigidActor* actor) const
    {
        const auto found = m_ByActor.find(actor);
        return found != m_ByActor.end() ? found->second : nullptr;
    }

  private:
    PxScene& m_Scene;
    std::vector<CapsuleControllerImpl*> m_Controllers;
    std::unordered_map<const PxRigidActor*, CapsuleControllerImpl*> m_ByActor;
};

void CapsuleControllerImpl::release()
{
    // Remove reads the actor pointer as its map key, and the manager must forget this controller
    // before it is deleted.
    m_Manager.Remove(this);
    m_Actor->release();
    delete this;
}

PxQueryHitType::Enum CapsuleControllerImpl::preFilter(const PxFilterData& filterData, const PxShape* shape,
                                                      const PxRigidActor* actor, PxHitFlags& queryFlags)
{
    // The actor stays at its old pose while a move runs, so without this the sweeps would hit the
    // character's own shape.
    if (shape == m_Shape)
        return PxQueryHitType::eNONE;
    // A controller the character filter lets through still has to pass the general filter below.
    // With no character filter, other controllers are treated like any other shape.
    if (CapsuleControllerImpl* other = m_Manager.Find(actor))
        if (m_Filters->mCCTFilterCallback != nullptr && !m_Filters->mCCTFilterCallback->filter(*this, *other))
            return PxQueryHitType::eNONE;
    if ((m_Filters->mFilterFlags & PxQueryFlag::ePREFILTER) && m_Filters->mFilterCallback != nullptr)
    {
        const PxQueryHitType::Enum type = m_Filters->mFilterCallback->preFilter(filterData, shape, actor, queryFlags);
        // A touch does not stop a character, and the queries have no buffer for touches, so it
        // counts as no hit.
        return type == PxQueryHitType::eTOUCH ? PxQueryHitType::eNONE : type;
    }
    return PxQueryHitType::eBLOCK;
}

bool CapsuleControllerImpl::Sweep(const PxVec3& unitDir, PxReal distance, PxSweepHit& hit)
{
    // Wider than the actor's shape by the contact offset, which keeps the real capsule that far
    // from what it meets.
    const PxCapsuleGeometry geometry(m_Radius + m_ContactOffset, m_Height * 0.5f);
    PxSweepCallback hits(nullptr, 0);
    // Of the caller's flags only static and dynamic pass through. ePREFILTER is always added so
    // that the own-shape test runs; whether the caller's filter is consulted is decided in
    // preFilter from the original flags.
    const PxQueryFilterData filterData(m_Filters->mFilterData != nullptr ? *m_Filters->mFilterData : PxFilterData(),
                                       (PxQueryFlags)((m_Filters->mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)) |
                                                      PxQueryFlag::ePREFILTER));
    m_Manager.getScene().sweep(geometry, PxTransform(Centre(), kUpright), unitDir, distance, hits,
                               PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE, filterData, this);
    if (!hits.hasBlock)
        return false;
    hit = hits.block;
    return true;
}

PxReal CapsuleControllerImpl::Travel(const PxVec3& unitDir, PxReal distance, PxSweepHit* met)
{
    if (distance <= 0)
        return 0;
    PxSweepHit hit;
    PxReal moved = distance;
    // Looks kGap beyond the target so that the gap also holds for a surface just past it: with
    // distance 1 and a hit at 1.00005, the move ends at 0.99995.
    if (Sweep(unitDir, distance + kGap, hit))
    {
        // A hit at 0.4 gives 0.3999. A hit closer than kGap gives 0, never a step backwards.
        moved = std::min(distance, std::max<PxReal>(0, hit.distance - kGap));
        if (met != nullptr)
            *met = hit;
        Report(hit);
    }
    else if (met != nullptr)
        met->shape = nullptr;
    Place(Add(Centre(), Scale(unitDir, moved)));
    return moved;
}

PxVec3 CapsuleControllerImpl::SurfaceNormal(const PxSweepHit& hit)
{
    PxVec3 inward(Centre().x - hit.position.x, 0, Centre().z - hit.position.z);
    const PxReal length = Length(inward);
    inward = length > 1e-6f ? Scale(inward, 1e-3f / length) : PxVec3();
    const PxVec3 origin = Add(Add(hit.position, inward), PxVec3(0, 0.05f, 0));
    PxRaycastCallback ray(nullptr, 0);
    const PxQueryFilterData filterData(m_Filters->mFilterData != nullptr ? *m_Filters->mFilterData : PxFilterData(),
                                       (PxQueryFlags)((m_Filters->mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)) |
                                                      PxQueryFlag::ePREFILTER));
    // Covers 0.05 above to 0.05 below the contact. If nothing blocks there, the sweep's own normal
    // is used.
    m_Manager.getScene().raycast(origin, PxVec3(0, -1, 0), 0.1f, ray,
                                 PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE, filterData, this);
    return ray.hasBlock ? ray.block.normal : hit.normal;
}

// Tells the user's callback about a hit, at most once per obstacle and move, although several
// passes and slides may meet the same one. The callback runs in the middle of the move, before the
// actor is updated.
void CapsuleControllerImpl::Report(const PxSweepHit& hit)
{
    if (m_Report == nullptr || hit.shape == nullptr)
        return;
    CapsuleControllerImpl* other = m_Manager.Find(hit.actor);
    // A controller is keyed by itself and anything else by shape, so two shapes of one ordinary
    // actor are reported separately.
    const void* key = other != nullptr ? (const void*)other : (const void*)hit.shape;
    if (std::find(m_Reported.begin(), m_Reported.end(), key) != m_Reported.end())
        return;
    m_Reported.push_back(key);
    if (other != nullptr)
    {
        PxControllersHit report;
        report.controller = this;
        report.other = other;
        report.worldPos = PxExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
        report.worldNormal = hit.normal;
        report.dir = m_MoveDir;
        report.length = m_MoveLength;
        m_Report->onControllerHit(report);
        return;
    }
    PxControllerShapeHit report;
    report.controller = this;
    report.shape = hit.shape;
    report.actor = hit.actor;
    report.worldPos = PxExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
    report.worldNormal = hit.normal;
    report.dir = m_MoveDir;
    report.length = m_MoveLength;
    m_Report->onShapeHit(report);
}

void CapsuleControllerImpl::Slide(const PxVec3& motion, PxReal baseBottom, PxReal stepOffset,
                                  PxControllerCollisionFlags& flags)
{
    PxVec3 remaining = motion;
    for (int slide = 0; slide < kMaxSlides; ++slide)
    {
        const PxReal distance = Length(remaining);
        if (distance < 1e-6f)
            return;
        const PxVec3 dir = Scale(remaining, 1 / distance);
        PxSweepHit hit;
        const PxReal moved = Travel(dir, distance, &hit);
        // The path was free, so Travel has already covered the whole remaining distance.
        if (hit.shape == nullptr)
            return;
        PxVec3 normal = hit.normal;
        // With a limit of 0.7, a 60 degree slope (normal.y 0.5) is a wall and a 30 degree one
        // (0.87) is walkable. Undersides have a negative y and count as walls too.
        const bool tooSteep = normal.y < m_SlopeLimit;
        // Measured from the feet before the step raised the capsule: with a step of 0.3, a contact
        // 0.5 above them blocks even if its normal is walkable.
        const bool tooHigh = m_Constrained && hit.position.y - baseBottom > stepOffset + kGap;
        if (tooSteep || tooHigh)
        {
            // A wall: the slide stays level along it.
            normal.y = 0;
            const PxReal length = Length(normal);
            flags |= PxControllerCollisionFlag::eCOLLISION_SIDES;
            // A nearly vertical normal leaves no sideways direction to slide along, and
            // normalising it would divide by almost zero.
            if (length < 1e-6f)
                return;
            normal = Scale(normal, 1 / length);
        }
        remaining = Scale(dir, distance - moved);
        // Removes the part that runs into the surface. A remaining (0.5, 0, 0) against a wall
        // normal (-0.6, 0, 0.8) becomes (0.32, 0, 0.24). A walkable normal keeps its y, so the
        // same line carries the character up a ramp.
        remaining = Add(remaining, Scale(normal, -Dot(remaining, normal)));
        // An earlier ramp may have given the motion an upward part, which the levelled normal does
        // not remove; without the clamp the character would climb the wall.
        if (tooSteep || tooHigh)
            remaining.y = std::min<PxReal>(remaining.y, 0);
    }
}

bool CapsuleControllerImpl::Passes(const PxVec3& disp, PxReal stepOffset, PxControllerCollisionFlags& flags,
                                   PxReal& groundHeight)
{
    // Bottom of the inflated capsule, the one that touches the ground in sweeps, hence the contact
    // offset.
    const PxReal feet = Centre().y - m_Height * 0.5f - m_Radius - m_ContactOffset;
    const PxVec3 side(disp.x, 0, disp.z);
    // A purely vertical move needs no step, so it is not raised and lowered again.
    const PxReal step = Length(side) > 1e-6f ? stepOffset : 0;
    const PxReal up = std::max<PxReal>(disp.y, 0);
    PxSweepHit hit;
    // With up 0 and a step of 0.3 under a ceiling 0.1 away, raised is 0.0999, and the down pass
    // later takes back just that much.
    const PxReal raised = Travel(PxVec3(0, 1, 0), up + step, &hit);
    // A ceiling met only while raising for the step is not a collision of the requested motion.
    if (hit.shape != nullptr && up > 0)
        flags |= PxControllerCollisionFlag::eCOLLISION_UP;
    Slide(side, feet, step, flags);
    // Down by what the step raised, plus the downward part.
    Travel(PxVec3(0, -1, 0), std::max<PxReal>(raised - up, 0) + std::max<PxReal>(-disp.y, 0), &hit);
    if (hit.shape == nullptr)
        return false;
    flags |= PxControllerCollisionFlag::eCOLLISION_DOWN;
    groundHeight = hit.position.y;
    return SurfaceNormal(hit).y < m_SlopeLimit;
}

PxControllerCollisionFlags CapsuleControllerImpl::move(const PxVec3& disp, PxReal minDistance, PxReal,
                                                       const PxControllerFilters& filters, const PxObstacleContext*)
{
    const PxReal length = Length(disp);
    // Too short a move leaves position and actor as they are and reports no collisions; the zero
    // test also protects the division below.
    if (length < minDistance || length <= 0)
        return 0;
    m_Filters = &filters;
    m_MoveDir = Scale(disp, 1 / length);
    m_MoveLength = length;
    m_Reported.clear();
    const PxExtendedVec3 start = m_Position;
    PxControllerCollisionFlags flags = 0;
    const PxReal up = std::max<PxReal>(disp.y, 0);
    const PxReal feet = (PxReal)start.y - m_Height * 0.5f - m_Radius - m_ContactOffset;
    // Starts at the feet so that, if the down pass meets nothing, the constrained height test in
    // the condition below cannot trigger.
    PxReal ground = feet;
    const bool steep = Passes(disp, m_StepOffset, flags, ground);
    // Height gained beyond what was asked for: with disp.y 0.1, rising from 1.0 to 1.35 climbs
    // 0.25. The small tolerances in the test below absorb rounding and the sweep gap.
    const PxReal climbed = (PxReal)(m_Position.y - start.y) - up;
    // Climbing onto ground too steep to stand on, or standing on an edge higher than a step over
    // the feet, is refused: the move runs again without the step.
    if (m_StepOffset > 0 && ((steep && climbed > 1e-4f) || climbed > m_StepOffset + 1e-3f ||
                             (m_Constrained && ground - feet - up > m_StepOffset + 1e-3f)))
    {
        // Position and flags start afresh, but m_Reported is kept, so obstacles already reported
        // by the first attempt are not reported twice.
        m_Position = start;
        flags = 0;
        Passes(disp, 0, flags, ground);
    }
    SyncActor();
    // The filters belong to the caller and need not outlive the call.
    m_Filters = nullptr;
    return flags;
}
} // namespace character

bool PxCapsuleControllerDesc::isValid() const
{
    // The step may not exceed the full capsule height: radius 0.5 and height 1 allow up to 2. An
    // infinite radius or height would pass the comparisons with zero, hence the isfinite tests.
    return contactOffset > 0 && stepOffset >= 0 && stepOffset <= height + 2 * radius && radius > 0 && height > 0 &&
           material != nullptr && slopeLimit >= 0 && std::isfinite(radius) && std::isfinite(height);
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    // The caller ends its life with release, which deletes it.
    return new character::ManagerImpl(scene);
}
} // namespace physx
