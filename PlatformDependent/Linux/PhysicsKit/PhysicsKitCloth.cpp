/*
 * Cooks a triangle mesh into shared distance constraints and tethers, then moves cloth particles
 * over them with a position-based solver. A fabric holds the rest shape and is reference counted,
 * so several cloths can share it. Each cloth keeps its particles in the local space of its pose;
 * velocity is not stored, it is the gap between current and previous positions. Setters record
 * targets for pose, constraint spheres and colliders, and the cloth's job runs one step that
 * blends from the old values to these targets over several iterations. Each step ends by making
 * the targets the new starting values.
 */
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitCloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

namespace physx
{
void KitReportError(PxErrorCode::Enum code, const char* message, const char* file, int line);

namespace cloth
{
// Plain single-precision vector arithmetic for the solver's inner loops.
struct V3
{
    float x, y, z;
};
inline V3 Make(const PxVec3& v)
{
    return {v.x, v.y, v.z};
}
inline PxVec3 ToPx(const V3& v)
{
    return PxVec3(v.x, v.y, v.z);
}
inline V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V3 Lerp(V3 a, V3 b, float t)
{
    // At t = 1 this is b exactly.
    return a * (1 - t) + b * t;
}

struct Q
{
    float x, y, z, w;
};
inline Q Make(const PxQuat& q)
{
    return {q.x, q.y, q.z, q.w};
}
// For a unit quaternion this is the inverse rotation; it is used to bring world directions and
// places into a frame.
inline Q Conjugate(Q q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
// The product turns by b first and then by a, so Conjugate(now) times last goes from the last
// frame out to the world and back into the new frame.
inline Q Multiply(Q a, Q b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Needs a unit quaternion. With u the vector part, t is 2(u x v) and the result v + w t + u x t
// equals q v q*, without building a matrix.
inline V3 Rotate(Q q, V3 v)
{
    const V3 u{q.x, q.y, q.z};
    const V3 t = Cross(u, v) * 2;
    return v + t * q.w + Cross(u, t);
}
// Straight blend of the four components, scaled back to unit length. q and -q are the same
// rotation, so b is negated when the dot product is negative and the blend takes the shorter way
// round. That also keeps the length off zero for unit inputs: at a dot product of 0 and t = 0.5 it
// is still about 0.71.
Q Nlerp(Q a, Q b, float t)
{
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0)
        b = {-b.x, -b.y, -b.z, -b.w};
    Q q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length <= 0)
        return b;
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// A rigid frame: world = q * local + p.
struct Frame
{
    Q q;
    V3 p;
};
Frame Make(const PxTransform& t)
{
    return {Make(t.q), Make(t.p)};
}
PxTransform ToPx(const Frame& f)
{
    return PxTransform(ToPx(f.p), PxQuat(f.q.x, f.q.y, f.q.z, f.q.w));
}

// Two particle indices and their distance in the rest shape. Stretch and bending use the same
// record and differ only in the phase list that holds it and the stretch settings used for that
// phase.
struct DistanceConstraint
{
    PxU32 first, second;
    float rest;
};

// Cannot clash with a real particle index, since a valid mesh description has at most 0xFFFF
// points.
const PxU32 kNoAnchor = 0xFFFFFFFFu;

// A stride of 0 means tightly packed, so the caller passes the element's own size as the default;
// for triangles this is three indices, 6 bytes with 16-bit and 12 with 32-bit ones. The index is
// not checked here.
template <class T> const T& Element(const PxStridedData& data, PxU32 index, PxU32 defaultStride)
{
    const PxU32 stride = data.stride != 0 ? data.stride : defaultStride;
    return *reinterpret_cast<const T*>(static_cast<const char*>(data.data) + (size_t)index * stride);
}

// The cooked data does not change after Cook, so cloths that share the fabric read its vectors
// directly. It deletes itself when the last reference goes; the private destructor keeps others
// from deleting it.
class ClothFabricImpl : public PxClothFabric
{
  public:
    void release() override { Drop(); }
    PxU32 getNbParticles() const override { return (PxU32)m_RestPositions.size(); }
    PxU32 getNbPhases() const override { return (PxU32)m_Phases.size(); }
    PxClothFabricPhaseType::Enum getPhaseType(PxU32 phaseIndex) const override
    {
        return phaseIndex < m_Phases.size() ? m_Phases[phaseIndex] : PxClothFabricPhaseType::eINVALID;
    }
    PxU32 getNbConstraints(PxClothFabricPhaseType::Enum type) const override
    {
        // The index is checked because the enum value comes from the caller and goes straight into
        // the array. Cook fills no list for values of 0 or below.
        return type > 0 && type < PxClothFabricPhaseType::eCOUNT ? (PxU32)m_Constraints[type].size() : 0;
    }
    PxU32 getNbTethers() const override
    {
        return (PxU32)std::count_if(m_TetherAnchors.begin(), m_TetherAnchors.end(),
                                    [](PxU32 anchor) { return anchor != kNoAnchor; });
    }
    PxU32 getReferenceCount() const override { return m_References; }

    void Acquire() { ++m_References; }
    // The creator holds the first reference and each cloth adds one. Releasing the fabric while a
    // cloth still uses it therefore only lowers the count, and the cloth's own release frees it.
    // The counter is a plain integer, so Acquire and Drop must not run on two threads at once.
    void Drop()
    {
        if (--m_References == 0)
            delete this;
    }

    // Expects a description that passed isValid, as the corner indices are used below without a
    // check. It fills the vectors by appending, so it runs once on a new fabric.
    bool Cook(const PxClothMeshDesc& desc, const PxVec3& gravityDir, bool geodesicTethers);

    std::vector<V3> m_RestPositions;
    std::vector<DistanceConstraint> m_Constraints[PxClothFabricPhaseType::eCOUNT];
    std::vector<PxClothFabricPhaseType::Enum> m_Phases; // the non-empty ones, solved in this order
    std::vector<PxU32> m_TetherAnchors;                  // per particle, kNoAnchor for none
    std::vector<float> m_TetherLengths;

  private:
    ~ClothFabricImpl() override {}
    PxU32 m_References = 1;
};

bool ClothFabricImpl::Cook(const PxClothMeshDesc& desc, const PxVec3& gravityDir, bool geodesicTethers)
{
    const PxU32 count = desc.points.count;
    const bool bit16 = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    m_RestPositions.resize(count);
    // Without inverse masses every particle counts as free, so no particle is pinned and the
    // fabric gets no tethers.
    std::vector<float> inverseMasses(count, 1.0f);
    for (PxU32 i = 0; i < count; ++i)
    {
        m_RestPositions[i] = Make(Element<PxVec3>(desc.points, i, sizeof(PxVec3)));
        if (desc.invMasses.data != nullptr)
            inverseMasses[i] = Element<float>(desc.invMasses, i, sizeof(float));
    }
    // Unique edges, each with the opposite corners of the (at most two) triangles that share it.
    struct EdgeInfo
    {
        PxU32 a, b;
        PxU32 opposite[2];
        int triangles;
    };
    std::vector<EdgeInfo> edges;
    // Each triangle adds its three edges with the smaller index first, so both triangles of a
    // shared edge produce the same key. For triangles 0,1,2 and 2,1,3 the edge (1,2) appears
    // twice, once with opposite corner 0 and once with 3.
    std::vector<std::pair<std::pair<PxU32, PxU32>, PxU32>> keys; // (edge, triangle corner opposite)
    keys.reserve((size_t)desc.triangles.count * 3);
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        PxU32 corner[3];
        if (bit16)
        {
            const PxU16* indices = &Element<PxU16>(desc.triangles, t, 6);
            for (int k = 0; k < 3; ++k)
                corner[k] = indices[k];
        }
        else
        {
            const PxU32* indices = &Element<PxU32>(desc.triangles, t, 12);
            for (int k = 0; k < 3; ++k)
                corner[k] = indices[k];
        }
        for (int k = 0; k < 3; ++k)
        {
            const PxU32 a = corner[k], b = corner[(k + 1) % 3];
            keys.push_back({{std::min(a, b), std::max(a, b)}, corner[(k + 2) % 3]});
        }
    }
    // Sorting puts equal edges next to each other, so one pass can merge them. It also makes the
    // constraint order depend on the indices alone and not on the order of the triangles, and the
    // solver's result depends on that order.
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < keys.size();)
    {
        EdgeInfo edge{keys[i].first.first, keys[i].first.second, {0, 0}, 0};
        size_t j = i;
        // Walks the run of equal keys. From a third triangle on the same edge the opposite corner
        // is ignored, but j still moves past it so that the edge is added once.
        for (; j < keys.size() && keys[j].first == keys[i].first; ++j)
            if (edge.triangles < 2)
                edge.opposite[edge.triangles++] = keys[j].second;
        // A triangle that names the same corner twice yields an edge from a particle to itself,
        // which has no length to hold.
        if (edge.a != edge.b)
            edges.push_back(edge);
        i = j;
    }

    // Stretch: an edge within 41 degrees of gravity is vertical, the rest horizontal (diagonals too).
    V3 gravity = Make(gravityDir);
    const float gravityLength = std::sqrt(Dot(gravity, gravity));
    // A zero gravity direction stays zero, and then every edge goes to the horizontal phase.
    if (gravityLength > 0)
        gravity = gravity * (1 / gravityLength);
    std::vector<std::vector<std::pair<PxU32, float>>> neighbours(count);
    for (const EdgeInfo& edge : edges)
    {
        const V3 d = m_RestPositions[edge.b] - m_RestPositions[edge.a];
        const float length = std::sqrt(Dot(d, d));
        // The test compares the cosine with 0.75 without dividing, and the absolute value makes an
        // edge's direction irrelevant. With gravity (0,-1,0), an edge (1,1,0) has a dot product of
        // 1 against 0.75 * 1.414 = 1.06, so a diagonal at 45 degrees is horizontal.
        const bool vertical = gravityLength > 0 && length > 0 && std::fabs(Dot(d, gravity)) > 0.75f * length;
        m_Constraints[vertical ? PxClothFabricPhaseType::eVERTICAL : PxClothFabricPhaseType::eHORIZONTAL].push_back(
            {edge.a, edge.b, length});
        neighbours[edge.a].push_back({edge.b, length});
        neighbours[edge.b].push_back({edge.a, length});
        // Bending: the corners facing each other across an inner edge.
        if (edge.triangles == 2 && edge.opposite[0] != edge.opposite[1])
        {
            const V3 across = m_RestPositions[edge.opposite[1]] - m_RestPositions[edge.opposite[0]];
            m_Constraints[PxClothFabricPhaseType::eBENDING].push_back(
                {edge.opposite[0], edge.opposite[1], std::sqrt(Dot(across, across))});
        }
    }
    for (int type = 1; type < PxClothFabricPhaseType::eCOUNT; ++type)
        if (!m_Constraints[type].empty())
            m_Phases.push_back((PxClothFabricPhaseType::Enum)type);

    // Tethers: each free particle to its nearest pinned one, along the mesh (geodesic) or straight.
    m_TetherAnchors.assign(count, kNoAnchor);
    m_TetherLengths.assign(count, 0.0f);
    std::vector<PxU32> pinned;
    for (PxU32 i = 0; i < count; ++i)
        if (inverseMasses[i] == 0)
            pinned.push_back(i);
    // The anchors already say none for each particle here, so the tether pass will skip them all.
    if (pinned.empty())
        return true;
    if (geodesicTethers)
    {
        // Shortest paths from all pinned particles at once (Dijkstra). Each pinned particle starts
        // at distance 0 as its own anchor, and a particle takes over the anchor of the neighbour
        // that gives it the shortest path. One that no pinned particle reaches along edges keeps
        // an infinite distance and no anchor.
        std::vector<float> distance(count, std::numeric_limits<float>::infinity());
        typedef std::pair<float, PxU32> Entry;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        for (PxU32 i : pinned)
        {
            distance[i] = 0;
            m_TetherAnchors[i] = i;
            open.push({0.0f, i});
        }
        while (!open.empty())
        {
            const Entry entry = open.top();
            open.pop();
            // A particle is pushed again whenever a shorter path to it is found, and the older
            // entry stays in the queue. Such an entry holds a larger distance than the recorded
            // one and is dropped here.
            if (entry.first > distance[entry.second])
                continue;
            for (const std::pair<PxU32, float>& next : neighbours[entry.second])
            {
                const float d = entry.first + next.second;
                if (d < distance[next.first])
                {
                    distance[next.first] = d;
                    m_TetherAnchors[next.first] = m_TetherAnchors[entry.second];
                    open.push({d, next.first});
                }
            }
        }
        // The infinite distance of an unreachable particle must not end up as a tether length, so
        // it is stored as 0 next to its missing anchor.
        for (PxU32 i = 0; i < count; ++i)
            m_TetherLengths[i] = m_TetherAnchors[i] != kNoAnchor ? distance[i] : 0.0f;
    }
    else
        for (PxU32 i = 0; i < count; ++i)
        {
            float best = std::numeric_limits<float>::infinity();
            for (PxU32 p : pinned)
            {
                const V3 d = m_RestPositions[p] - m_RestPositions[i];
                const float length = std::sqrt(Dot(d, d));
                if (length < best)
                {
                    best = length;
                    m_TetherAnchors[i] = p;
                }
            }
            m_TetherLengths[i] = best;
        }
    // Both searches above give a pinned particle itself as the anchor at distance 0. This clears
    // it, so that getNbTethers counts real tethers only; it has to come after the geodesic search,
    // which passes the anchors on from these entries.
    for (PxU32 i : pinned)
        m_TetherAnchors[i] = kNoAnchor;
    return true;
}

class ClothImpl;

// The task through which a scene runs one cloth's step. It is a member of the cloth and reused for
// each step, so the cloth has to outlive a job in flight. run does the work and release reports
// that it is done.
class ClothJob : public PxBaseTask
{
  public:
    explicit ClothJob(ClothImpl& cloth)
        : m_Cloth(cloth)
    {
    }
    void run() override;
    const char* getName() const override { return "PhysicsKit.Cloth"; }
    void release() override
    {
        // The callback is copied and cleared before it is called, so the callback may set up this
        // job again without its new values being wiped afterwards, and a second release does not
        // report twice.
        void (*done)(void*) = m_Done;
        void* context = m_Context;
        m_Done = nullptr;
        if (done != nullptr)
            done(context);
    }

    PxReal m_Step = 0;
    PxVec3 m_Gravity;
    void (*m_Done)(void*) = nullptr;
    void* m_Context = nullptr;

  private:
    ClothImpl& m_Cloth;
};

// One cloth actor. Each quantity that moves during a step is held twice, as a start and a target
// value, and Simulate blends between the two. The particle vectors get their size in the
// constructor and keep it, so pointers into them stay good for the cloth's life.
class ClothImpl : public PxCloth
{
  public:
    ClothImpl(const PxTransform& pose, ClothFabricImpl& fabric, const PxClothParticle* particles, PxClothFlags flags)
        : m_Fabric(fabric)
        , m_Job(*this)
        , m_Flags(flags)
    {
        fabric.Acquire();
        const PxU32 count = fabric.getNbParticles();
        // Copies as many particles as the fabric has, so the caller's array must hold at least
        // that many. Previous positions equal to the current ones mean that the cloth starts at
        // rest.
        m_Particles.assign(particles, particles + count);
        m_Previous = m_Particles;
        m_Pose = m_Target = Make(pose);
        for (int type = 0; type < PxClothFabricPhaseType::eCOUNT; ++type)
            m_Stretch[type] = PxClothStretchConfig();
    }
    void release() override
    {
        if (m_Scene != nullptr)
            m_Scene->removeActor(*this);
        // The fabric reference is a member, so it is taken into a local before the cloth deletes
        // itself. Dropping it last keeps the fabric alive for as long as the cloth can read it.
        ClothFabricImpl& fabric = m_Fabric;
        delete this;
        fabric.Drop();
    }
    PxActorType::Enum getType() const override { return PxActorType::eCLOTH; }
    PxScene* getScene() const override { return m_Scene; }
    void Attach(PxScene* scene) { m_Scene = scene; }

    PxClothFabric* getFabric() const override { return &m_Fabric; }
    PxU32 getNbParticles() const override { return (PxU32)m_Particles.size(); }
    // Either array may be null and is then left as it was. As velocity is the difference of the
    // two, passing only the current positions gives the particles a speed, while passing the same
    // array twice places them at rest.
    void setParticles(const PxClothParticle* current, const PxClothParticle* previous) override
    {
        if (current != nullptr)
            std::copy(current, current + m_Particles.size(), m_Particles.begin());
        if (previous != nullptr)
            std::copy(previous, previous + m_Previous.size(), m_Previous.begin());
        wakeUp();
    }
    PxClothParticleData* lockParticleData(PxDataAccessFlags) override
    {
        // Refused while an earlier lock is open or while the scene says that its results are not
        // ready, as the step writes to the same vectors. The caller gets pointers to the live data
        // and not a copy, and has to call unlock before the next lock can succeed.
        if (m_Locked || (m_Scene != nullptr && !m_Scene->checkResults(false)))
            return nullptr;
        m_Locked = true;
        m_Lock.particles = m_Particles.data();
        m_Lock.previousParticles = m_Previous.data();
        return &m_Lock;
    }

    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) override
    {
        SetSpheres(constraints, m_Motion, m_MotionStart);
    }
    bool getMotionConstraints(PxClothParticleMotionConstraint* buffer) const override
    {
        return GetSpheres(m_Motion, buffer);
    }
    PxU32 getNbMotionConstraints() const override { return (PxU32)m_Motion.size(); }
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) override
    {
        SetSpheres(constraints, m_Separation, m_SeparationStart);
    }
    bool getSeparationConstraints(PxClothParticleSeparationConstraint* buffer) const override
    {
        return GetSpheres(m_Separation, buffer);
    }
    PxU32 getNbSeparationConstraints() const override { return (PxU32)m_Separation.size(); }

    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) override
    {
        std::vector<PxClothCollisionSphere> next(spheres, spheres + count);
        // The step moves the spheres from where they were; a new set starts where it is.
        m_SpheresStart = next.size() == m_Spheres.size() ? m_Spheres : next;
        m_Spheres.swap(next);
    }
    PxU32 getNbCollisionSpheres() const override { return (PxU32)m_Spheres.size(); }
    void getCollisionSpheres(PxClothCollisionSphere* buffer) const override
    {
        std::copy(m_Spheres.begin(), m_Spheres.end(), buffer);
    }
    void addCollisionCapsule(PxU32 first, PxU32 second) override { m_Capsules.push_back({first, second}); }
    PxU32 getNbCollisionCapsules() const override { return (PxU32)m_Capsules.size(); }
    void setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights,
                             const PxVec3* weights) override
    {
        // Null weights give an empty weight list, and then the check on record[3] drops every
        // record. The weights have to be stored before the records are looked at.
        m_VirtualWeights.assign(weights, weights + (weights != nullptr ? numWeights : 0));
        m_Virtual.clear();
        for (PxU32 i = 0; i < numParticles && indices != nullptr; ++i)
        {
            // Four indices per record: three particles of the cloth and one entry in the weight
            // list, whose x, y and z belong to the three particles in that order.
            const PxU32* record = indices + 4 * (size_t)i;
            // Records naming particles or weights that do not exist are dropped.
            if (record[0] < m_Particles.size() && record[1] < m_Particles.size() && record[2] < m_Particles.size() &&
                record[3] < m_VirtualWeights.size())
                m_Virtual.push_back({record[0], record[1], record[2], record[3]});
        }
    }
    PxU32 getNbVirtualParticles() const override { return (PxU32)m_Virtual.size(); }
    PxU32 getNbVirtualParticleWeights() const override { return (PxU32)m_VirtualWeights.size(); }

    void setTargetPose(const PxTransform& pose) override
    {
        m_Target = Make(pose);
        // The comparison is bit by bit, so a 0 that became -0 counts as a change; that only wakes
        // the cloth once more than needed. An unchanged target lets a sleeping cloth sleep on.
        if (std::memcmp(&m_Target, &m_Pose, sizeof(Frame)) != 0)
            wakeUp();
    }
    // Pose and target jump together, so the next step sees no motion of the frame and the
    // particles go along without inertia. Contrast setTargetPose, whose move is spread over the
    // iterations of the next step.
    void setGlobalPose(const PxTransform& pose) override { m_Pose = m_Target = Make(pose); }
    PxTransform getGlobalPose() const override { return ToPx(m_Pose); }
    // Makes every start value equal to its target. Simulate calls it after each step, which is why
    // a collider or constraint that is not set again stands still in the next one.
    void clearInterpolation() override
    {
        m_Pose = m_Target;
        m_MotionStart = m_Motion;
        m_SeparationStart = m_Separation;
        m_SpheresStart = m_Spheres;
    }

    void setExternalAcceleration(PxVec3 acceleration) override { m_Acceleration = acceleration; }
    PxVec3 getExternalAcceleration() const override { return m_Acceleration; }
    void setDampingCoefficient(const PxVec3& damping) override { m_Damping = damping; }
    PxVec3 getDampingCoefficient() const override { return m_Damping; }
    void setFrictionCoefficient(PxReal friction) override { m_Friction = friction; }
    PxReal getFrictionCoefficient() const override { return m_Friction; }
    void setCollisionMassScale(PxReal scale) override { m_CollisionMassScale = scale; }
    PxReal getCollisionMassScale() const override { return m_CollisionMassScale; }
    void setInertiaScale(PxReal scale) override { m_InertiaScale = scale; }
    PxReal getInertiaScale() const override { return m_InertiaScale; }
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) override
    {
        if (type > 0 && type < PxClothFabricPhaseType::eCOUNT)
            m_Stretch[type] = config;
    }
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const override
    {
        return type > 0 && type < PxClothFabricPhaseType::eCOUNT ? m_Stretch[type] : PxClothStretchConfig();
    }
    void setTetherConfig(const PxClothTetherConfig& config) override { m_Tether = config; }
    PxClothTetherConfig getTetherConfig() const override { return m_Tether; }
    void setClothFlag(PxClothFlag::Enum flag, bool value) override
    {
        m_Flags = value ? (PxClothFlags)(m_Flags | flag) : (PxClothFlags)(m_Flags & ~flag);
    }
    PxClothFlags getClothFlags() const override { return m_Flags; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        m_ActorFlags = value ? (PxActorFlags)(m_ActorFlags | flag) : (PxActorFlags)(m_ActorFlags & ~flag);
    }
    PxActorFlags getActorFlags() const override { return m_ActorFlags; }
    void setSolverFrequency(PxReal frequency) override { m_Frequency = frequency; }
    PxReal getSolverFrequency() const override { return m_Frequency; }
    void setSleepLinearVelocity(PxReal threshold) override { m_SleepVelocity = threshold; }
    PxReal getSleepLinearVelocity() const override { return m_SleepVelocity; }
    bool isSleeping() const override { return m_Sleeping; }
    void putToSleep() override { m_Sleeping = true; }
    void wakeUp() override
    {
        m_Sleeping = false;
        m_StillTime = 0;
    }

    void Unlock() { m_Locked = false; }
    ClothJob& Job() { return m_Job; }
    void Simulate(PxReal dt, const PxVec3& gravity);

  private:
    ~ClothImpl() override {}

    struct Capsule
    {
        PxU32 first, second;
    };
    struct Virtual
    {
        PxU32 corner[3];
        PxU32 weight;
    };
    class Lock : public PxClothParticleData
    {
      public:
        explicit Lock(ClothImpl& cloth)
            : m_Cloth(cloth)
        {
        }
        void unlock() override { m_Cloth.Unlock(); }

      private:
        ClothImpl& m_Cloth;
    };

    // Replaces one set of per-particle spheres; the array must hold one entry for each particle.
    // The old set becomes the start of the blend if there was one, otherwise the new set starts
    // where it is. Null removes the constraints, and the empty vector is how Simulate knows to
    // skip them.
    void SetSpheres(const PxClothParticleMotionConstraint* constraints, std::vector<PxClothParticleMotionConstraint>& now,
                    std::vector<PxClothParticleMotionConstraint>& start)
    {
        if (constraints == nullptr)
        {
            now.clear();
            start.clear();
            return;
        }
        std::vector<PxClothParticleMotionConstraint> next(constraints, constraints + m_Particles.size());
        start = now.size() == next.size() ? now : next;
        now.swap(next);
    }
    static bool GetSpheres(const std::vector<PxClothParticleMotionConstraint>& now,
                           PxClothParticleMotionConstraint* buffer)
    {
        if (now.empty() || buffer == nullptr)
            return false;
        std::copy(now.begin(), now.end(), buffer);
        return true;
    }
    void SolveDistances(const std::vector<DistanceConstraint>& constraints, const PxClothStretchConfig& config);
    void SolveTethers();
    // Pushes a point out of the collision spheres and capsules; true with the point's move.
    bool Collide(V3& point, const V3& previous, V3& normal) const;
    void CollideParticles();

    ClothFabricImpl& m_Fabric;
    PxScene* m_Scene = nullptr;
    ClothJob m_Job;
    Lock m_Lock{*this};
    bool m_Locked = false;
    std::vector<PxClothParticle> m_Particles, m_Previous;
    std::vector<PxClothParticleMotionConstraint> m_Motion, m_MotionStart, m_Separation, m_SeparationStart;
    std::vector<PxClothCollisionSphere> m_Spheres, m_SpheresStart;
    std::vector<PxClothCollisionSphere> m_StepSpheres; // the spheres of the running iteration
    std::vector<Capsule> m_Capsules;
    std::vector<Virtual> m_Virtual;
    std::vector<PxVec3> m_VirtualWeights;
    Frame m_Pose, m_Target;
    PxVec3 m_Acceleration;
    PxVec3 m_Damping;
    PxReal m_Friction = 0;
    PxReal m_CollisionMassScale = 0;
    PxReal m_InertiaScale = 1;
    PxClothStretchConfig m_Stretch[PxClothFabricPhaseType::eCOUNT];
    PxClothTetherConfig m_Tether;
    PxClothFlags m_Flags;
    PxActorFlags m_ActorFlags = 0;
    PxReal m_Frequency = 300;
    PxReal m_SleepVelocity = 0;
    PxReal m_StillTime = 0;
    bool m_Sleeping = false;
};

void ClothJob::run()
{
    m_Cloth.Simulate(m_Step, m_Gravity);
}

// Moves both ends of each constraint along their line, sharing the correction by inverse weight.
// With rest length 1, current length 1.2, stiffness 1 and equal weights each end moves 0.1; if one
// end is pinned the other moves the full 0.2. Each constraint sees the positions left by the ones
// before it.
void ClothImpl::SolveDistances(const std::vector<DistanceConstraint>& constraints, const PxClothStretchConfig& config)
{
    // Stiffness applies per iteration, so its effect grows with the solver frequency: 0.5 alone
    // would leave 1/32 of an error after 5 iterations. The negated test below also turns away a
    // NaN.
    const float stiffness = std::min(std::max(config.stiffness, 0.0f), 1.0f);
    if (!(stiffness > 0))
        return;
    PxClothParticle* particles = m_Particles.data();
    for (const DistanceConstraint& c : constraints)
    {
        PxClothParticle& a = particles[c.first];
        PxClothParticle& b = particles[c.second];
        const float weight = a.invWeight + b.invWeight;
        if (!(weight > 0))
            continue;
        const V3 d = Make(b.pos) - Make(a.pos);
        const float length2 = Dot(d, d);
        // Two particles in the same place give no direction to push along, and the division by the
        // length would fail.
        if (!(length2 > 0))
            continue;
        const float length = std::sqrt(length2);
        // Within the limits around the rest length nothing pulls.
        float target = c.rest;
        // With a compression limit of 0.8 and a stretch limit of 1.1 on a rest length of 1, a
        // length of 1.05 is left alone and 1.2 is brought to 1.1, not to 1. With both limits at 1
        // the target is the rest length itself.
        if (length < c.rest * config.compressionLimit)
            target = c.rest * config.compressionLimit;
        else if (length > c.rest * config.stretchLimit)
            target = c.rest * config.stretchLimit;
        else if (config.compressionLimit < 1 || config.stretchLimit > 1)
            continue;
        const V3 move = d * (stiffness * (length - target) / (length * weight));
        a.pos = ToPx(Make(a.pos) + move * a.invWeight);
        b.pos = ToPx(Make(b.pos) - move * b.invWeight);
    }
}

void ClothImpl::SolveTethers()
{
    const float stiffness = std::min(std::max(m_Tether.stiffness, 0.0f), 1.0f);
    if (!(stiffness > 0))
        return;
    const std::vector<PxU32>& anchors = m_Fabric.m_TetherAnchors;
    const std::vector<float>& lengths = m_Fabric.m_TetherLengths;
    for (size_t i = 0; i < m_Particles.size(); ++i)
    {
        PxClothParticle& particle = m_Particles[i];
        if (anchors[i] == kNoAnchor || !(particle.invWeight > 0))
            continue;
        const V3 d = Make(particle.pos) - Make(m_Particles[anchors[i]].pos);
        const float limit = lengths[i] * m_Tether.stretchLimit;
        const float length2 = Dot(d, d);
        // Comparing squares spares the root for slack tethers. Past this test the length is above
        // zero, so the division below holds even for a limit of 0.
        if (length2 <= limit * limit)
            continue;
        const float length = std::sqrt(length2);
        particle.pos = ToPx(Make(particle.pos) - d * (stiffness * (length - limit) / length));
    }
}

// Works on the spheres in m_StepSpheres, which Simulate fills for the current iteration. Capsules
// come first and then all spheres, each seeing the point as the earlier ones left it. The normal
// returned is that of the last push and is untouched when the result is false.
bool ClothImpl::Collide(V3& point, const V3& previous, V3& normal) const
{
    bool moved = false;
    const bool swept = (m_Flags & PxClothFlag::eSWEPT_CONTACT) != 0;
    auto pushOut = [&](V3 centre, float radius) {
        V3 d = point - centre;
        const float length2 = Dot(d, d);
        if (length2 >= radius * radius)
        {
            // Swept contact: a move that passed through the sphere stops where it entered.
            if (!swept)
                return;
            const V3 path = point - previous;
            const V3 start = previous - centre;
            const float a = Dot(path, path);
            const float b = Dot(start, path);
            const float c = Dot(start, start) - radius * radius;
            // Solves |start + path t| = radius, that is a t^2 + 2 b t + c = 0. It gives up if the
            // point did not move, started inside, moves away from the centre, or passes by the
            // sphere.
            if (!(a > 0) || c < 0 || b >= 0 || b * b - a * c < 0)
                return;
            // The smaller root is the entry point. For radius 1 at the origin and a move from x =
            // -3 to x = 3, a is 36, b is -18 and c is 8, so t = (18 - 6) / 36 = 1/3 and the point
            // stops at x = -1.
            const float t = (-b - std::sqrt(b * b - a * c)) / a;
            if (t > 1)
                return;
            point = previous + path * t;
            d = point - centre;
            const float l = std::sqrt(Dot(d, d));
            normal = l > 0 ? d * (1 / l) : V3{0, 1, 0};
            moved = true;
            return;
        }
        const float length = std::sqrt(length2);
        // A point exactly at the centre has no outward direction, so it is sent along +y of the
        // cloth's local space.
        normal = length > 0 ? d * (1 / length) : V3{0, 1, 0};
        point = centre + normal * radius;
        moved = true;
    };
    const std::vector<PxClothCollisionSphere>& spheres = m_StepSpheres;
    for (const Capsule& capsule : m_Capsules)
    {
        // Capsules are stored as index pairs without a check and the sphere set can shrink later,
        // so the range has to be tested here.
        if (capsule.first >= spheres.size() || capsule.second >= spheres.size())
            continue;
        const V3 a = Make(spheres[capsule.first].pos), b = Make(spheres[capsule.second].pos);
        const float ra = spheres[capsule.first].radius, rb = spheres[capsule.second].radius;
        // A capsule needs both its spheres: one of no size stands for a collider that is gone.
        if (!(ra > 0) || !(rb > 0))
            continue;
        const V3 axis = b - a;
        const float length2 = Dot(axis, axis);
        // Finds the point on the axis nearest to the particle, clamped to the two ends; two
        // spheres at the same place count as t = 0. The capsule then acts as one sphere there with
        // a blended radius: ends of 1 and 3 give 2 at the middle.
        float t = length2 > 0 ? Dot(point - a, axis) / length2 : 0.0f;
        t = std::min(std::max(t, 0.0f), 1.0f);
        pushOut(a + axis * t, ra + (rb - ra) * t);
    }
    for (const PxClothCollisionSphere& sphere : spheres)
        pushOut(Make(sphere.pos), sphere.radius);
    return moved;
}

void ClothImpl::CollideParticles()
{
    if (m_StepSpheres.empty())
        return;
    const float friction = std::min(std::max(m_Friction, 0.0f), 1.0f);
    for (size_t i = 0; i < m_Particles.size(); ++i)
    {
        PxClothParticle& particle = m_Particles[i];
        if (!(particle.invWeight > 0))
            continue;
        V3 point = Make(particle.pos), normal{0, 0, 0};
        if (!Collide(point, Make(m_Previous[i].pos), normal))
            continue;
        particle.pos = ToPx(point);
        // Friction takes that share of the move along the surface away.
        const V3 move = point - Make(m_Previous[i].pos);
        const V3 along = move - normal * Dot(move, normal);
        // Moving the previous position forward shortens the next iteration's velocity. With
        // friction 0.25 and a slide of 0.4 along the surface, previous advances 0.1 and 0.3
        // remains. The part along the normal is not changed.
        m_Previous[i].pos = ToPx(Make(m_Previous[i].pos) + along * friction);
    }
    // Virtual particles are weighted sums of three real ones and add collision points inside
    // triangles. They run after the real particles and so start from positions already pushed out.
    for (const Virtual& v : m_Virtual)
    {
        const V3 w = Make(m_VirtualWeights[v.weight]);
        const float weights[3] = {w.x, w.y, w.z};
        const float sum2 = w.x * w.x + w.y * w.y + w.z * w.z;
        if (!(sum2 > 0))
            continue;
        V3 point{0, 0, 0}, previous{0, 0, 0};
        for (int k = 0; k < 3; ++k)
        {
            point = point + Make(m_Particles[v.corner[k]].pos) * weights[k];
            previous = previous + Make(m_Previous[v.corner[k]].pos) * weights[k];
        }
        const V3 before = point;
        V3 normal{0, 0, 0};
        if (!Collide(point, previous, normal))
            continue;
        // The corners share the virtual particle's move by their weights.
        const V3 move = (point - before) * (1 / sum2);
        for (int k = 0; k < 3; ++k)
        {
            PxClothParticle& particle = m_Particles[v.corner[k]];
            if (particle.invWeight > 0)
                particle.pos = ToPx(Make(particle.pos) + move * weights[k]);
        }
    }
}

// Runs one step. Each iteration moves the frame, integrates the particles, then solves distances,
// tethers, motion spheres, separation spheres and collision in that order. A later stage has the
// last word over an earlier one, so collision may push a particle out of its motion sphere.
void ClothImpl::Simulate(PxReal dt, const PxVec3& gravity)
{
    if (m_Particles.empty() || !(dt > 0))
        return;
    if (m_Sleeping)
    {
        // A sleeping cloth still takes over its targets, so that it does not sweep through old
        // pose or collider moves in the step after it wakes.
        clearInterpolation();
        return;
    }
    // The step is cut into equal parts near the solver frequency: 1/60 s at 300 gives 5 iterations
    // of 1/300 s. Very short steps still get one.
    const int iterations = std::max(1, (int)std::lround(dt * m_Frequency));
    const float h = dt / (float)iterations;
    V3 acceleration = Make(m_Acceleration);
    // Gravity arrives in world space and is turned into the cloth's space by the target pose,
    // while the external acceleration is added as given and so acts in local space.
    if ((m_ActorFlags & PxActorFlag::eDISABLE_GRAVITY) == 0)
        acceleration = acceleration + Rotate(Conjugate(m_Target.q), Make(gravity));
    // Velocity is kept as distance per iteration, so an acceleration enters as a h^2.
    const V3 accelerationStep = acceleration * (h * h);
    // Damping d takes the share d of the velocity per 60th of a second.
    const V3 d = Make(m_Damping);
    // Raising to h * 60 makes the damping independent of the number of iterations. For a damping
    // of 0.2 and h = 1/300 each iteration keeps 0.8^0.2, about 0.956, and five of them keep 0.8.
    // Values of 1 or more leave no velocity, and each local axis has its own factor.
    const V3 keep{std::pow(std::max(0.0f, 1 - d.x), h * 60), std::pow(std::max(0.0f, 1 - d.y), h * 60),
                  std::pow(std::max(0.0f, 1 - d.z), h * 60)};
    const Frame start = m_Pose;
    Frame last = start;
    const bool hasMotion = !m_Motion.empty(), hasSeparation = !m_Separation.empty();
    m_StepSpheres.resize(m_Spheres.size());
    float fastest2 = 0;
    for (int iteration = 1; iteration <= iterations; ++iteration)
    {
        const float t = (float)iteration / (float)iterations;
        // The last iteration takes the target itself and not a blend, so rounding in Nlerp cannot
        // leave the cloth slightly off its target pose.
        const Frame now = iteration == iterations ? m_Target
                                                  : Frame{Nlerp(start.q, m_Target.q, t), Lerp(start.p, m_Target.p, t)};
        // The frame's move since the last iteration, seen from the new frame; the particles keep
        // that share of their world place the inertia scale asks.
        const Q turn = Multiply(Conjugate(now.q), last.q);
        const V3 shift = Rotate(Conjugate(now.q), last.p - now.p);
        const bool moved = std::memcmp(&now, &last, sizeof(Frame)) != 0 && m_InertiaScale != 0;
        last = now;
        // Reset in each iteration, so the sleep test after the loop looks at the speeds of the
        // last iteration only.
        fastest2 = 0;
        for (size_t i = 0; i < m_Particles.size(); ++i)
        {
            PxClothParticle& particle = m_Particles[i];
            V3 x = Make(particle.pos), previous = Make(m_Previous[i].pos);
            if (moved)
            {
                // Turn and shift give the local place where a point fixed in the world now
                // appears. If the frame moves by 1 along x without turning, an inertia scale of 1
                // moves the particle by -1 in local space, 0.25 by -0.25, and 0 lets it ride
                // along. Previous is moved the same way, or the frame's motion would be taken for
                // velocity.
                x = x + ((Rotate(turn, x) + shift) - x) * m_InertiaScale;
                previous = previous + ((Rotate(turn, previous) + shift) - previous) * m_InertiaScale;
            }
            if (particle.invWeight > 0)
            {
                const V3 v = x - previous;
                const V3 damped{v.x * keep.x, v.y * keep.y, v.z * keep.z};
                fastest2 = std::max(fastest2, Dot(damped, damped));
                m_Previous[i].pos = ToPx(x);
                // Verlet integration: the new place is the current one plus the damped last move
                // plus the acceleration's share. The undamped current place has been saved as
                // previous just before, and collision later uses it as the start of the path.
                particle.pos = ToPx(x + damped + accelerationStep);
            }
            else
            {
                m_Previous[i].pos = ToPx(x);
                particle.pos = ToPx(x);
            }
        }
        for (PxClothFabricPhaseType::Enum type : m_Fabric.m_Phases)
            SolveDistances(m_Fabric.m_Constraints[type], m_Stretch[type]);
        SolveTethers();
        if (hasMotion)
            for (size_t i = 0; i < m_Particles.size(); ++i)
            {
                // Motion spheres also hold particles with no inverse weight, so they can carry
                // pinned particles along. A radius of 0 puts the particle on the centre; otherwise
                // an offset of 3 with radius 2 is scaled by 2/3 back to the surface.
                const V3 centre = Lerp(Make(m_MotionStart[i].pos), Make(m_Motion[i].pos), t);
                const float radius = m_MotionStart[i].radius * (1 - t) + m_Motion[i].radius * t;
                PxClothParticle& particle = m_Particles[i];
                const V3 offset = Make(particle.pos) - centre;
                const float length2 = Dot(offset, offset);
                if (!(radius > 0))
                    particle.pos = ToPx(centre);
                else if (length2 > radius * radius)
                    particle.pos = ToPx(centre + offset * (radius / std::sqrt(length2)));
            }
        if (hasSeparation)
            for (size_t i = 0; i < m_Particles.size(); ++i)
            {
                PxClothParticle& particle = m_Particles[i];
                if (!(particle.invWeight > 0))
                    continue;
                const V3 centre = Lerp(Make(m_SeparationStart[i].pos), Make(m_Separation[i].pos), t);
                const float radius = m_SeparationStart[i].radius * (1 - t) + m_Separation[i].radius * t;
                const V3 offset = Make(particle.pos) - centre;
                const float length2 = Dot(offset, offset);
                // Keeps the particle outside the sphere, the reverse of a motion constraint. A
                // particle exactly on the centre is left there, because there is no direction to
                // push it and the division would fail.
                if (length2 < radius * radius && length2 > 0)
                    particle.pos = ToPx(centre + offset * (radius / std::sqrt(length2)));
            }
        // The colliders are placed for this iteration before the collision pass reads them, so a
        // fast collider meets the cloth in small moves and not in one jump.
        for (size_t s = 0; s < m_Spheres.size(); ++s)
            m_StepSpheres[s] = PxClothCollisionSphere(
                ToPx(Lerp(Make(m_SpheresStart[s].pos), Make(m_Spheres[s].pos), t)),
                m_SpheresStart[s].radius * (1 - t) + m_Spheres[s].radius * t);
        CollideParticles();
    }
    clearInterpolation();
    // Sleep once the particles stayed slower than the threshold for 0.4 s.
    if (fastest2 < (m_SleepVelocity * h) * (m_SleepVelocity * h))
    {
        m_StillTime += dt;
        if (m_StillTime >= 0.4f)
            m_Sleeping = true;
    }
    else
        m_StillTime = 0;
}
} // namespace cloth
using namespace cloth;

// Cook relies on these checks: it reads one inverse mass per point and indexes its arrays with the
// corners directly. Quads are refused, since only triangles are cooked, while a mesh without
// triangles passes and gives a fabric without constraints.
bool PxClothMeshDesc::isValid() const
{
    if (points.data == nullptr || points.count == 0 || points.count > 0xFFFF)
        return false;
    if (invMasses.data != nullptr && invMasses.count != points.count)
        return false;
    if (quads.count != 0 || (triangles.count != 0 && triangles.data == nullptr))
        return false;
    const bool bit16 = (flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    for (PxU32 t = 0; t < triangles.count; ++t)
        for (int k = 0; k < 3; ++k)
        {
            const PxU32 index = bit16 ? (&Element<PxU16>(triangles, t, 6))[k] : (&Element<PxU32>(triangles, t, 12))[k];
            if (index >= points.count)
                return false;
        }
    return true;
}

// Returns null on a description that is not valid, after reporting it, and also when memory for
// the fabric cannot be had. The caller owns one reference and gives it back with release.
PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether)
{
    if (!desc.isValid())
    {
        KitReportError(PxErrorCode::eINVALID_PARAMETER, "PxClothFabricCreate: the mesh description is not valid",
                       __FILE__, __LINE__);
        return nullptr;
    }
    ClothFabricImpl* fabric = new (std::nothrow) ClothFabricImpl();
    if (fabric == nullptr)
        return nullptr;
    if (!fabric->Cook(desc, gravityDir, useGeodesicTether))
    {
        fabric->release();
        return nullptr;
    }
    return fabric;
}

// The fabric must come from PxClothFabricCreate, as it is cast to the type above without a check.
// The particle array is copied and needs one entry for each fabric particle; the new cloth takes
// its own reference to the fabric.
PxCloth* PxPhysics::createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles,
                                PxU16 flags)
{
    if (particles == nullptr || fabric.getNbParticles() == 0)
        return nullptr;
    return new (std::nothrow) ClothImpl(globalPose, static_cast<ClothFabricImpl&>(fabric), particles, flags);
}

// Only records the scene pointer, which release later uses to remove the actor and
// lockParticleData to ask about results.
void KitClothAttach(PxCloth& cloth, PxScene* scene)
{
    static_cast<ClothImpl&>(cloth).Attach(scene);
}

// Fills in the cloth's only job and returns it still owned by the cloth. Step, gravity and
// callback are overwritten by each call, so the earlier run has to be over first; done is called
// with the context from the job's release, not from run.
PxBaseTask& KitClothJob(PxCloth& cloth, PxReal dt, const PxVec3& gravity, void (*done)(void*), void* context)
{
    ClothJob& job = static_cast<ClothImpl&>(cloth).Job();
    job.m_Step = dt;
    job.m_Gravity = gravity;
    job.m_Done = done;
    job.m_Context = context;
    return job;
}
} // namespace physx
