#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

// The kit's vocabulary is single precision; so must Bullet's be.
static_assert(sizeof(btScalar) == 4, "Bullet must be the single-precision build");

namespace physx
{
namespace
{
class FoundationImpl;
FoundationImpl* g_Foundation = nullptr;
PxPhysics* g_Physics = nullptr;
bool g_ExtensionsOpen = false;
bool g_VehicleSDKOpen = false;

void ReportError(PxErrorCode::Enum code, const char* message, const char* file, int line);

class FoundationImpl : public PxFoundation
{
  public:
    FoundationImpl(PxAllocatorCallback& allocator, PxErrorCallback& errors)
        : m_Allocator(allocator)
        , m_Errors(errors)
    {
    }
    void release() override;
    PxErrorCallback& getErrorCallback() override { return m_Errors; }
    PxAllocatorCallback& getAllocatorCallback() override { return m_Allocator; }

  private:
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
};

// Every object of the kit, and every block Bullet allocates, comes from the foundation's allocator.
template <class T, class... Args> T* KitNew(Args&&... args)
{
    void* memory = g_Foundation->getAllocatorCallback().allocate(sizeof(T), "", __FILE__, __LINE__);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T> void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    g_Foundation->getAllocatorCallback().deallocate(object);
}

// Bullet asks for any alignment; the allocator gives 16 bytes. The block's start sits in front of
// the aligned pointer.
void* BulletAlignedAllocate(size_t size, int alignment)
{
    const size_t align = std::max<size_t>((size_t)alignment, sizeof(void*));
    char* raw = (char*)g_Foundation->getAllocatorCallback().allocate(size + align + sizeof(void*), "Bullet",
                                                                     __FILE__, __LINE__);
    if (raw == nullptr)
        return nullptr;
    const uintptr_t start = (uintptr_t)(raw + sizeof(void*));
    char* aligned = (char*)((start + align - 1) & ~(uintptr_t)(align - 1));
    ((void**)aligned)[-1] = raw;
    return aligned;
}

void BulletAlignedFree(void* pointer)
{
    if (pointer != nullptr)
        g_Foundation->getAllocatorCallback().deallocate(((void**)pointer)[-1]);
}

void* BulletAllocate(size_t size)
{
    return BulletAlignedAllocate(size, 16);
}

void FoundationImpl::release()
{
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    btAlignedAllocSetCustom(nullptr, nullptr);
    g_Foundation = nullptr;
    PxAllocatorCallback& allocator = m_Allocator;
    this->~FoundationImpl();
    allocator.deallocate(this);
}

void ReportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    if (g_Foundation != nullptr)
        g_Foundation->getErrorCallback().reportError(code, message, file, line);
}

btVector3 ToBullet(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

PxVec3 FromBullet(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}

btTransform ToBullet(const PxTransform& t)
{
    return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), ToBullet(t.p));
}

PxTransform FromBullet(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return PxTransform(FromBullet(t.getOrigin()), PxQuat(q.x(), q.y(), q.z(), q.w()));
}

// ---------------------------------------------------------------------------------------------
// Materials

class MaterialImpl : public PxMaterial
{
  public:
    MaterialImpl(PxU32 index, PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
        : m_Index(index)
        , m_StaticFriction(staticFriction)
        , m_DynamicFriction(dynamicFriction)
        , m_Restitution(restitution)
    {
    }
    void release() override;
    void setDynamicFriction(PxReal value) override { m_DynamicFriction = value; }
    PxReal getDynamicFriction() const override { return m_DynamicFriction; }
    void setStaticFriction(PxReal value) override { m_StaticFriction = value; }
    PxReal getStaticFriction() const override { return m_StaticFriction; }
    void setRestitution(PxReal value) override { m_Restitution = std::min(std::max(value, 0.0f), 1.0f); }
    PxReal getRestitution() const override { return m_Restitution; }
    void setFlag(PxMaterialFlag::Enum flag, bool value) override
    {
        m_Flags = value ? (PxMaterialFlags)(m_Flags | flag) : (PxMaterialFlags)(m_Flags & ~flag);
    }
    void setFlags(PxMaterialFlags flags) override { m_Flags = flags; }
    PxMaterialFlags getFlags() const override { return m_Flags; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) override { m_FrictionCombine = mode; }
    PxCombineMode::Enum getFrictionCombineMode() const override { return m_FrictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) override { m_RestitutionCombine = mode; }
    PxCombineMode::Enum getRestitutionCombineMode() const override { return m_RestitutionCombine; }
    PxU32 getIndex() const override { return m_Index; }

    // The creator's reference plus one per shape using the material.
    void AddReference() { ++m_References; }
    void RemoveReference();

  private:
    PxU32 m_Index;
    PxReal m_StaticFriction;
    PxReal m_DynamicFriction;
    PxReal m_Restitution;
    PxMaterialFlags m_Flags = 0;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionCombine = PxCombineMode::eAVERAGE;
    int m_References = 1;
};

// ---------------------------------------------------------------------------------------------
// Actors and shapes

class SceneImpl;
class ShapeImpl;

// What every actor has, whatever its interface: its Bullet object and compound, its shapes and scene.
struct ActorCore
{
    PxActor* actor = nullptr;
    PxActorType::Enum type = PxActorType::eRIGID_STATIC;
    btCollisionObject* object = nullptr; // a btRigidBody for a dynamic actor
    btCompoundShape* compound = nullptr;
    std::vector<ShapeImpl*> shapes;
    SceneImpl* scene = nullptr;
    bool kinematic = false;
    PxReal mass = 1.0f;
    PxU32 wakeUps = 0;

    bool IsSimulatedDynamic() const { return type == PxActorType::eRIGID_DYNAMIC && !kinematic; }
    btRigidBody* Body() const { return type == PxActorType::eRIGID_DYNAMIC ? (btRigidBody*)object : nullptr; }
    void UpdateMassProperties();
};

ActorCore* ActorOf(const btCollisionObject* object)
{
    return object != nullptr ? (ActorCore*)object->getUserPointer() : nullptr;
}

class ShapeImpl : public PxShape
{
  public:
    ShapeImpl(ActorCore& owner, btCollisionShape* collision, PxGeometryType::Enum type, MaterialImpl& material)
        : m_Owner(owner)
        , m_Collision(collision)
        , m_Type(type)
    {
        m_Collision->setUserPointer(this);
        material.AddReference();
        m_Materials.push_back(&material);
    }
    ~ShapeImpl() override
    {
        for (MaterialImpl* material : m_Materials)
            material->RemoveReference();
        delete m_Collision;
    }
    PxGeometryType::Enum getGeometryType() const override { return m_Type; }
    void setSimulationFilterData(const PxFilterData& data) override { m_SimulationFilter = data; }
    PxFilterData getSimulationFilterData() const override { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data) override { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setFlag(PxShapeFlag::Enum flag, bool value) override
    {
        setFlags(value ? (PxShapeFlags)(m_Flags | flag) : (PxShapeFlags)(m_Flags & ~flag));
    }
    void setFlags(PxShapeFlags flags) override;
    PxShapeFlags getFlags() const override { return m_Flags; }
    void setMaterials(PxMaterial* const* materials, PxU16 count) override
    {
        for (PxU16 i = 0; i < count; ++i)
            static_cast<MaterialImpl*>(materials[i])->AddReference();
        for (MaterialImpl* material : m_Materials)
            material->RemoveReference();
        m_Materials.clear();
        for (PxU16 i = 0; i < count; ++i)
            m_Materials.push_back(static_cast<MaterialImpl*>(materials[i]));
    }
    PxU16 getNbMaterials() const override { return (PxU16)m_Materials.size(); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const override
    {
        const PxU32 count = std::min<PxU32>(bufferSize, (PxU32)m_Materials.size());
        for (PxU32 i = 0; i < count; ++i)
            buffer[i] = m_Materials[i];
        return count;
    }
    void setLocalPose(const PxTransform& pose) override
    {
        m_LocalPose = pose;
        const int child = ChildIndex();
        if (child >= 0)
            m_Owner.compound->updateChildTransform(child, ToBullet(pose));
        m_Owner.UpdateMassProperties();
    }
    PxTransform getLocalPose() const override { return m_LocalPose; }
    void setContactOffset(PxReal offset) override { m_ContactOffset = offset; }
    PxReal getContactOffset() const override { return m_ContactOffset; }
    void setRestOffset(PxReal offset) override { m_RestOffset = offset; }
    PxReal getRestOffset() const override { return m_RestOffset; }
    PxRigidActor* getActor() const override { return static_cast<PxRigidActor*>(m_Owner.actor); }

    ActorCore& Owner() const { return m_Owner; }
    btCollisionShape* Collision() const { return m_Collision; }
    const MaterialImpl* FirstMaterial() const { return m_Materials.empty() ? nullptr : m_Materials[0]; }
    // Simulation and trigger shapes take part in contacts; query-only shapes do not.
    bool TakesPartInContacts() const
    {
        return (m_Flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) != 0;
    }
    PxFilterObjectAttributes Attributes() const
    {
        PxFilterObjectAttributes attributes = m_Owner.type == PxActorType::eRIGID_DYNAMIC
                                                  ? PxFilterObjectType::eRIGID_DYNAMIC
                                                  : PxFilterObjectType::eRIGID_STATIC;
        if (m_Owner.kinematic)
            attributes |= PxFilterObjectFlag::eKINEMATIC;
        if (m_Flags & PxShapeFlag::eTRIGGER_SHAPE)
            attributes |= PxFilterObjectFlag::eTRIGGER;
        return attributes;
    }
    int ChildIndex() const
    {
        for (int i = 0; i < m_Owner.compound->getNumChildShapes(); ++i)
            if (m_Owner.compound->getChildShape(i) == m_Collision)
                return i;
        return -1;
    }

  private:
    ActorCore& m_Owner;
    btCollisionShape* m_Collision;
    PxGeometryType::Enum m_Type;
    std::vector<MaterialImpl*> m_Materials;
    PxFilterData m_SimulationFilter;
    PxFilterData m_QueryFilter;
    PxShapeFlags m_Flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;
    PxTransform m_LocalPose;
    PxReal m_ContactOffset = 0.02f;
    PxReal m_RestOffset = 0.0f;
};

ShapeImpl* ShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr && !shape->isCompound() ? (ShapeImpl*)shape->getUserPointer() : nullptr;
}

void ActorCore::UpdateMassProperties()
{
    btRigidBody* body = Body();
    if (body == nullptr)
        return;
    if (kinematic)
    {
        body->setMassProps(0, btVector3(0, 0, 0));
        return;
    }
    // Each shape's own inertia for an equal share of the mass, moved to its place.
    btVector3 inertia(0, 0, 0);
    const int count = compound->getNumChildShapes();
    for (int i = 0; i < count; ++i)
    {
        const btScalar share = mass / count;
        btVector3 local;
        compound->getChildShape(i)->calculateLocalInertia(share, local);
        const btVector3 offset = compound->getChildTransform(i).getOrigin();
        const btScalar d2 = offset.length2();
        inertia += local + share * btVector3(d2 - offset.x() * offset.x(), d2 - offset.y() * offset.y(),
                                             d2 - offset.z() * offset.z());
    }
    if (count == 0)
        inertia = btVector3(mass, mass, mass);
    body->setMassProps(mass, inertia);
    body->updateInertiaTensor();
}

// ---------------------------------------------------------------------------------------------
// The scene

// Filtered shape pairs: the shader's verdict for each new pair, kept until the pair's actor is
// refiltered or leaves the scene.
struct PairVerdict
{
    bool contacts;       // the pair is solved
    PxPairFlags flags;   // as the shader left them
};

struct ShapePairHash
{
    size_t operator()(const std::pair<const ShapeImpl*, const ShapeImpl*>& p) const
    {
        return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
};

class SceneImpl;

// Pairs of actors of which neither is a simulated dynamic actor never meet.
struct ActorPairFilter : public btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
            (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
            return false;
        const ActorCore* a = ActorOf((const btCollisionObject*)proxy0->m_clientObject);
        const ActorCore* b = ActorOf((const btCollisionObject*)proxy1->m_clientObject);
        if (a == nullptr || b == nullptr)
            return true;
        return a->IsSimulatedDynamic() || b->IsSimulatedDynamic();
    }
};

ActorCore& CoreOf(PxActor& actor);

class StepTask : public PxBaseTask
{
  public:
    explicit StepTask(SceneImpl& scene)
        : m_Scene(scene)
    {
    }
    void run() override;
    const char* getName() const override { return "PhysicsKit.Step"; }
    void release() override;

    PxReal m_Step = 0;
    PxBaseTask* m_Completion = nullptr;

  private:
    SceneImpl& m_Scene;
};

class SceneImpl : public PxScene
{
  public:
    explicit SceneImpl(const PxSceneDesc& desc)
        : m_Dispatcher(&m_Configuration)
        , m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration)
        , m_Task(*this)
        , m_Callback(desc.simulationEventCallback)
        , m_Shader(desc.filterShader)
        , m_ShaderData(desc.filterShaderData)
        , m_ShaderDataSize(desc.filterShaderDataSize)
        , m_CpuDispatcher(desc.cpuDispatcher)
        , m_Flags(desc.flags)
    {
        m_World.getPairCache()->setOverlapFilterCallback(&m_PairFilter);
        setGravity(desc.gravity);
        setBounceThresholdVelocity(desc.bounceThresholdVelocity);
        userData = desc.userData;
    }
    ~SceneImpl() override
    {
        checkResults(true);
        while (!m_Actors.empty())
            removeActor(*m_Actors.back()->actor, false);
    }
    void release() override { KitDelete(this); }
    void setSimulationEventCallback(PxSimulationEventCallback* callback) override { m_Callback = callback; }
    PxSimulationEventCallback* getSimulationEventCallback() const override { return m_Callback; }
    void setGravity(const PxVec3& gravity) override
    {
        m_Gravity = gravity;
        m_World.setGravity(ToBullet(gravity));
    }
    PxVec3 getGravity() const override { return m_Gravity; }
    void setBounceThresholdVelocity(PxReal velocity) override
    {
        m_BounceThreshold = velocity;
        // Contacts that meet slower than this along their normal do not bounce.
        m_World.getSolverInfo().m_restitutionVelocityThreshold = velocity;
    }
    PxReal getBounceThresholdVelocity() const override { return m_BounceThreshold; }
    PxSceneFlags getFlags() const override { return m_Flags; }
    PxCpuDispatcher* getCpuDispatcher() const override { return m_CpuDispatcher; }

    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch) override;
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const override
    {
        PxU32 count = 0;
        for (const ActorCore* core : m_Actors)
            count += Selected(*core, types) ? 1 : 0;
        return count;
    }
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize,
                    PxU32 startIndex) const override
    {
        PxU32 seen = 0, written = 0;
        for (const ActorCore* core : m_Actors)
        {
            if (!Selected(*core, types))
                continue;
            if (seen++ < startIndex)
                continue;
            if (written == bufferSize)
                break;
            buffer[written++] = core->actor;
        }
        return written;
    }
    void resetFiltering(PxActor& actor) override;
    void simulate(PxReal dt, PxBaseTask* completionTask, void*, PxU32, bool) override;
    bool checkResults(bool block) override
    {
        std::unique_lock<std::mutex> lock(m_StepMutex);
        if (block)
            m_StepDone.wait(lock, [this] { return !m_Stepping; });
        return !m_Stepping;
    }
    bool fetchResults(bool block, PxU32* errorState) override
    {
        if (errorState != nullptr)
            *errorState = 0;
        return checkResults(block);
    }
    PxU32 getFilteringResetCount() const override { return m_FilteringResets; }
    PxU32 getFilterShaderCallCount() const override { return m_ShaderCalls; }

    // The shader's verdict on a shape pair, asked once per pair (Bullet's collision thread).
    bool PairMeets(const ShapeImpl& a, const ShapeImpl& b);
    void Step(PxReal dt) { m_World.stepSimulation(dt, 0); }
    void FinishStep()
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        m_Stepping = false;
        m_StepDone.notify_all();
    }
    // Drops the cached verdicts of the actor's shapes and the contacts Bullet holds for it.
    void ForgetPairsOf(ActorCore& core);
    btDiscreteDynamicsWorld& World() { return m_World; }

  private:
    static bool Selected(const ActorCore& core, PxActorTypeSelectionFlags types)
    {
        return core.type == PxActorType::eRIGID_STATIC ? (types & PxActorTypeSelectionFlag::eRIGID_STATIC) != 0
                                                       : (types & PxActorTypeSelectionFlag::eRIGID_DYNAMIC) != 0;
    }

    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    ActorPairFilter m_PairFilter;
    StepTask m_Task;
    std::vector<ActorCore*> m_Actors; // in the order they were added
    // Written by the step's collision pass only; read and cleared between steps.
    std::unordered_map<std::pair<const ShapeImpl*, const ShapeImpl*>, PairVerdict, ShapePairHash> m_Verdicts;
    PxSimulationEventCallback* m_Callback;
    PxSimulationFilterShader m_Shader;
    const void* m_ShaderData;
    PxU32 m_ShaderDataSize;
    PxCpuDispatcher* m_CpuDispatcher;
    PxSceneFlags m_Flags;
    PxVec3 m_Gravity;
    PxReal m_BounceThreshold = 0;
    PxU32 m_FilteringResets = 0;
    PxU32 m_ShaderCalls = 0;
    std::mutex m_StepMutex; // guards m_Stepping
    std::condition_variable m_StepDone;
    bool m_Stepping = false;
};

void StepTask::run()
{
    m_Scene.Step(m_Step);
    if (PxBaseTask* completion = m_Completion)
    {
        m_Completion = nullptr;
        completion->run();
        completion->release();
    }
}

void StepTask::release()
{
    m_Scene.FinishStep();
}

void SceneImpl::simulate(PxReal dt, PxBaseTask* completionTask, void*, PxU32, bool)
{
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        if (m_Stepping)
        {
            ReportError(PxErrorCode::eINVALID_OPERATION,
                        "PxScene::simulate: the previous step's results have not been fetched", __FILE__, __LINE__);
            return;
        }
        m_Stepping = true;
    }
    m_Task.m_Step = dt;
    m_Task.m_Completion = completionTask;
    if (m_CpuDispatcher != nullptr)
        m_CpuDispatcher->submitTask(m_Task);
    else
    {
        m_Task.run();
        m_Task.release();
    }
}

bool SceneImpl::PairMeets(const ShapeImpl& a, const ShapeImpl& b)
{
    if (!a.TakesPartInContacts() || !b.TakesPartInContacts())
        return false;
    const std::pair<const ShapeImpl*, const ShapeImpl*> key = &a < &b ? std::make_pair(&a, &b) : std::make_pair(&b, &a);
    auto found = m_Verdicts.find(key);
    if (found != m_Verdicts.end())
        return found->second.contacts;
    PairVerdict verdict{true, 0};
    if (m_Shader != nullptr)
    {
        ++m_ShaderCalls;
        const PxFilterFlags result = m_Shader(a.Attributes(), a.getSimulationFilterData(), b.Attributes(),
                                              b.getSimulationFilterData(), verdict.flags, m_ShaderData,
                                              m_ShaderDataSize);
        const bool dropped = (result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) != 0;
        // Trigger pairs are reported, never solved.
        verdict.contacts = !dropped && (verdict.flags & PxPairFlag::eSOLVE_CONTACT) != 0 &&
                           !PxFilterObjectIsTrigger(a.Attributes()) && !PxFilterObjectIsTrigger(b.Attributes());
    }
    m_Verdicts.emplace(key, verdict);
    return verdict.contacts;
}

void SceneImpl::ForgetPairsOf(ActorCore& core)
{
    for (auto it = m_Verdicts.begin(); it != m_Verdicts.end();)
    {
        if (&it->first.first->Owner() == &core || &it->first.second->Owner() == &core)
            it = m_Verdicts.erase(it);
        else
            ++it;
    }
    if (btBroadphaseProxy* proxy = core.object->getBroadphaseHandle())
        m_World.getPairCache()->cleanProxyFromPairs(proxy, &m_Dispatcher);
}

void SceneImpl::resetFiltering(PxActor& actor)
{
    ActorCore* core = &CoreOf(actor);
    if (core->scene != this)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::resetFiltering: the actor is not in this scene",
                    __FILE__, __LINE__);
        return;
    }
    ++m_FilteringResets;
    ForgetPairsOf(*core);
}

// Bullet's hooks are process-wide; they find the kit's objects through the shapes' user pointers.
bool ChildShapePairMeets(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    const ShapeImpl* a = ShapeOf(shape0);
    const ShapeImpl* b = ShapeOf(shape1);
    if (a == nullptr || b == nullptr || a->Owner().scene == nullptr)
        return true;
    return a->Owner().scene->PairMeets(*a, *b);
}

// Combines the two shapes' materials into the new contact point.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                      const btCollisionObjectWrapper* wrapper1, int, int)
{
    const ShapeImpl* a = ShapeOf(wrapper0->getCollisionShape());
    const ShapeImpl* b = ShapeOf(wrapper1->getCollisionShape());
    const MaterialImpl* m0 = a != nullptr ? a->FirstMaterial() : nullptr;
    const MaterialImpl* m1 = b != nullptr ? b->FirstMaterial() : nullptr;
    if (m0 == nullptr || m1 == nullptr)
        return false;
    point.m_combinedRestitution = PxCombineValues(m0->getRestitution(), m1->getRestitution(),
                                                  m0->getRestitutionCombineMode(), m1->getRestitutionCombineMode());
    // Bullet has one friction coefficient: the sliding one.
    const bool frictionless = ((m0->getFlags() | m1->getFlags()) & PxMaterialFlag::eDISABLE_FRICTION) != 0;
    point.m_combinedFriction =
        frictionless ? 0.0f
                     : PxCombineValues(m0->getDynamicFriction(), m1->getDynamicFriction(),
                                       m0->getFrictionCombineMode(), m1->getFrictionCombineMode());
    return true;
}

template <class Interface> class RigidActorImpl : public Interface
{
  public:
    explicit RigidActorImpl(PxActorType::Enum type, const PxTransform& pose)
    {
        m_Core.actor = this;
        m_Core.type = type;
        m_Core.compound = new btCompoundShape(true, 4);
        if (type == PxActorType::eRIGID_DYNAMIC)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, m_Core.compound, btVector3(1, 1, 1));
            m_Core.object = new btRigidBody(info);
        }
        else
        {
            m_Core.object = new btCollisionObject();
            m_Core.object->setCollisionShape(m_Core.compound);
            m_Core.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        }
        m_Core.object->setCollisionFlags(m_Core.object->getCollisionFlags() |
                                         btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        m_Core.object->setUserPointer(&m_Core);
        m_Core.object->setWorldTransform(ToBullet(pose));
        m_Core.object->setInterpolationWorldTransform(ToBullet(pose));
    }
    ~RigidActorImpl() override
    {
        for (ShapeImpl* shape : m_Core.shapes)
            KitDelete(shape);
        delete m_Core.object;
        delete m_Core.compound;
    }
    void release() override
    {
        if (m_Core.scene != nullptr)
            static_cast<PxScene*>(m_Core.scene)->removeActor(*this, true);
        KitDelete(this);
    }
    PxActorType::Enum getType() const override { return m_Core.type; }
    PxScene* getScene() const override { return m_Core.scene; }
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material) override
    {
        btCollisionShape* collision = nullptr;
        if (geometry.getType() == PxGeometryType::eBOX)
            collision = new btBoxShape(ToBullet(static_cast<const PxBoxGeometry&>(geometry).halfExtents));
        else if (geometry.getType() == PxGeometryType::eSPHERE)
            collision = new btSphereShape(static_cast<const PxSphereGeometry&>(geometry).radius);
        if (collision == nullptr)
        {
            ReportError(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::createShape: unsupported geometry", __FILE__,
                        __LINE__);
            return nullptr;
        }
        ShapeImpl* shape =
            KitNew<ShapeImpl>(m_Core, collision, geometry.getType(), const_cast<MaterialImpl&>(static_cast<const MaterialImpl&>(material)));
        m_Core.shapes.push_back(shape);
        m_Core.compound->addChildShape(btTransform::getIdentity(), collision);
        m_Core.UpdateMassProperties();
        return shape;
    }
    PxU32 getNbShapes() const override { return (PxU32)m_Core.shapes.size(); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const override
    {
        PxU32 written = 0;
        for (PxU32 i = startIndex; i < m_Core.shapes.size() && written < bufferSize; ++i)
            buffer[written++] = m_Core.shapes[i];
        return written;
    }
    void setGlobalPose(const PxTransform& pose, bool autowake) override
    {
        m_Core.object->setWorldTransform(ToBullet(pose));
        m_Core.object->setInterpolationWorldTransform(ToBullet(pose));
        if (autowake && m_Core.IsSimulatedDynamic())
            m_Core.object->activate(true);
    }
    PxTransform getGlobalPose() const override { return FromBullet(m_Core.object->getWorldTransform()); }

    ActorCore& Core() { return m_Core; }

  protected:
    ActorCore m_Core;
};

class RigidStaticImpl : public RigidActorImpl<PxRigidStatic>
{
  public:
    explicit RigidStaticImpl(const PxTransform& pose)
        : RigidActorImpl<PxRigidStatic>(PxActorType::eRIGID_STATIC, pose)
    {
    }
};

class RigidDynamicImpl : public RigidActorImpl<PxRigidDynamic>
{
  public:
    explicit RigidDynamicImpl(const PxTransform& pose)
        : RigidActorImpl<PxRigidDynamic>(PxActorType::eRIGID_DYNAMIC, pose)
    {
    }
    void setMass(PxReal mass) override
    {
        m_Core.mass = mass;
        m_Core.UpdateMassProperties();
    }
    PxReal getMass() const override { return m_Core.mass; }
    void setLinearVelocity(const PxVec3& velocity, bool autowake) override
    {
        m_Core.Body()->setLinearVelocity(ToBullet(velocity));
        if (autowake)
            wakeUp();
    }
    PxVec3 getLinearVelocity() const override { return FromBullet(m_Core.Body()->getLinearVelocity()); }
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) override;
    PxRigidBodyFlags getRigidBodyFlags() const override
    {
        return (PxRigidBodyFlags)((m_Core.kinematic ? PxRigidBodyFlag::eKINEMATIC : 0) | m_Flags);
    }
    void wakeUp() override
    {
        ++m_Core.wakeUps;
        m_Core.object->activate(true);
    }
    void putToSleep() override
    {
        m_Core.Body()->setLinearVelocity(btVector3(0, 0, 0));
        m_Core.Body()->setAngularVelocity(btVector3(0, 0, 0));
        m_Core.object->setActivationState(ISLAND_SLEEPING);
    }
    bool isSleeping() const override { return !m_Core.object->isActive(); }
    PxU32 getWakeUpCount() const override { return m_Core.wakeUps; }

  private:
    PxRigidBodyFlags m_Flags = 0; // flags other than kinematic
};

void RigidDynamicImpl::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    if (flag != PxRigidBodyFlag::eKINEMATIC)
    {
        m_Flags = value ? (PxRigidBodyFlags)(m_Flags | flag) : (PxRigidBodyFlags)(m_Flags & ~flag);
        return;
    }
    if (m_Core.kinematic == value)
        return;
    // A body changes its broadphase group with its kind: it leaves the world and comes back.
    SceneImpl* scene = m_Core.scene;
    if (scene != nullptr)
        scene->World().removeRigidBody(m_Core.Body());
    m_Core.kinematic = value;
    const int flags = m_Core.object->getCollisionFlags();
    m_Core.object->setCollisionFlags(value ? flags | btCollisionObject::CF_KINEMATIC_OBJECT
                                           : flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    m_Core.object->setActivationState(value ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    m_Core.UpdateMassProperties();
    if (scene != nullptr)
    {
        scene->World().addRigidBody(m_Core.Body());
        scene->ForgetPairsOf(m_Core);
    }
}

ActorCore& CoreOf(PxActor& actor)
{
    if (actor.getType() == PxActorType::eRIGID_DYNAMIC)
        return static_cast<RigidDynamicImpl&>(actor).Core();
    return static_cast<RigidStaticImpl&>(actor).Core();
}

void SceneImpl::addActor(PxActor& actor)
{
    ActorCore& core = CoreOf(actor);
    if (core.scene != nullptr)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::addActor: the actor is already in a scene", __FILE__,
                    __LINE__);
        return;
    }
    core.scene = this;
    m_Actors.push_back(&core);
    if (btRigidBody* body = core.Body())
        m_World.addRigidBody(body);
    else
        m_World.addCollisionObject(core.object, btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void SceneImpl::removeActor(PxActor& actor, bool)
{
    ActorCore& core = CoreOf(actor);
    if (core.scene != this)
        return;
    ForgetPairsOf(core);
    if (btRigidBody* body = core.Body())
        m_World.removeRigidBody(body);
    else
        m_World.removeCollisionObject(core.object);
    m_Actors.erase(std::find(m_Actors.begin(), m_Actors.end(), &core));
    core.scene = nullptr;
}

void ShapeImpl::setFlags(PxShapeFlags flags)
{
    if (flags == m_Flags)
        return;
    m_Flags = flags;
    // A shape that becomes or stops being a trigger is filtered anew.
    if (m_Owner.scene != nullptr)
        m_Owner.scene->ForgetPairsOf(m_Owner);
}

// ---------------------------------------------------------------------------------------------
// The SDK

class PhysicsImpl : public PxPhysics
{
  public:
    explicit PhysicsImpl(const PxTolerancesScale& scale)
        : m_Scale(scale)
    {
    }
    ~PhysicsImpl() override
    {
        // Materials still referenced by shapes outlive the SDK's table no longer.
        for (MaterialImpl* material : m_Materials)
            if (material != nullptr)
                KitDelete(material);
    }
    void release() override
    {
        g_Physics = nullptr;
        gCompoundChildShapePairCallback = nullptr;
        gCompoundCompoundChildShapePairCallback = nullptr;
        gContactAddedCallback = nullptr;
        KitDelete(this);
    }
    const PxTolerancesScale& getTolerancesScale() const override { return m_Scale; }
    PxScene* createScene(const PxSceneDesc& desc) override
    {
        if (!desc.isValid())
        {
            ReportError(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createScene: desc.isValid() is false!",
                        __FILE__, __LINE__);
            return nullptr;
        }
        return KitNew<SceneImpl>(desc);
    }
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) override
    {
        // The lowest free slot; slot 0 is the first material ever created.
        PxU32 index = m_FirstFree;
        while (index < m_Materials.size() && m_Materials[index] != nullptr)
            ++index;
        if (index >= kPxMaxMaterialCount)
        {
            ReportError(PxErrorCode::eOUT_OF_MEMORY, "PxPhysics::createMaterial: all 65535 material slots are taken",
                        __FILE__, __LINE__);
            return nullptr;
        }
        MaterialImpl* material = KitNew<MaterialImpl>(index, staticFriction, dynamicFriction, restitution);
        if (material == nullptr)
            return nullptr;
        material->setRestitution(restitution);
        if (index == m_Materials.size())
            m_Materials.push_back(material);
        else
            m_Materials[index] = material;
        ++m_Live;
        m_FirstFree = index + 1;
        return material;
    }
    PxU32 getNbMaterials() const override { return m_Live; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const override
    {
        PxU32 seen = 0, written = 0;
        for (MaterialImpl* material : m_Materials)
        {
            if (material == nullptr)
                continue;
            if (seen++ < startIndex)
                continue;
            if (written == bufferSize)
                break;
            buffer[written++] = material;
        }
        return written;
    }
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override { return KitNew<RigidStaticImpl>(pose); }
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override { return KitNew<RigidDynamicImpl>(pose); }

    void Forget(MaterialImpl& material)
    {
        m_Materials[material.getIndex()] = nullptr;
        m_FirstFree = std::min(m_FirstFree, material.getIndex());
        --m_Live;
    }

  private:
    PxTolerancesScale m_Scale;
    std::vector<MaterialImpl*> m_Materials; // by index; null slots are free
    PxU32 m_Live = 0;
    PxU32 m_FirstFree = 0; // no free slot below it
};

void MaterialImpl::release()
{
    RemoveReference();
}

void MaterialImpl::RemoveReference()
{
    if (--m_References > 0)
        return;
    if (g_Physics != nullptr)
        static_cast<PhysicsImpl*>(g_Physics)->Forget(*this);
    KitDelete(this);
}

class CookingImpl : public PxCooking
{
  public:
    explicit CookingImpl(const PxCookingParams& params)
        : m_Params(params)
    {
    }
    void release() override { KitDelete(this); }
    const PxCookingParams& getParams() const override { return m_Params; }

  private:
    PxCookingParams m_Params;
};
} // namespace

PxReal PxCombineValues(PxReal a, PxReal b, PxCombineMode::Enum modeA, PxCombineMode::Enum modeB)
{
    switch (std::max(modeA, modeB))
    {
        case PxCombineMode::eMIN:
            return std::min(a, b);
        case PxCombineMode::eMULTIPLY:
            return a * b;
        case PxCombineMode::eMAX:
            return std::max(a, b);
        default:
            return (a + b) * 0.5f;
    }
}

PxSceneDesc::PxSceneDesc(const PxTolerancesScale& scale)
    : gravity(0, 0, 0)
    , simulationEventCallback(nullptr)
    , filterShader(nullptr)
    , filterShaderData(nullptr)
    , filterShaderDataSize(0)
    , cpuDispatcher(nullptr)
    , flags(0)
    , frictionType(PxFrictionType::ePATCH)
    , bounceThresholdVelocity(0.2f * scale.speed)
    , frictionOffsetThreshold(0.04f * scale.length)
    , contactCorrelationDistance(0.025f * scale.length)
    , meshContactMargin(0.01f * scale.length)
    , wakeCounterResetValue(0.4f)
    , ccdMaxPasses(1)
    , solverBatchSize(128)
    , nbContactDataBlocks(0)
    , maxNbContactDataBlocks(65536)
    , contactReportStreamBufferSize(8192)
    , dynamicTreeRebuildRateHint(100)
    , userData(nullptr)
{
}

bool PxSceneDesc::isValid() const
{
    return filterShader != nullptr && cpuDispatcher != nullptr && (filterShaderData != nullptr || filterShaderDataSize == 0) &&
           bounceThresholdVelocity > 0 && ccdMaxPasses >= 1;
}

PxCookingParams::PxCookingParams(const PxTolerancesScale& toleranceScale)
    : targetPlatform(0)
    , skinWidth(0.025f * toleranceScale.length)
    , areaTestEpsilon(0.06f * toleranceScale.length * toleranceScale.length)
    , suppressTriangleMeshRemapTable(false)
    , meshSizePerformanceTradeOff(0.55f)
    , scale(toleranceScale)
{
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER,
                                  "Wrong version: the physics kit's version word is 0x03030100", __FILE__, __LINE__);
        return nullptr;
    }
    if (g_Foundation != nullptr)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION,
                                  "Foundation object exists already. Only one instance per process can be created.",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(FoundationImpl), "PxFoundation", __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    g_Foundation = new (memory) FoundationImpl(allocator, errorCallback);
    btAlignedAllocSetCustom(BulletAllocate, BulletAlignedFree);
    btAlignedAllocSetCustomAligned(BulletAlignedAllocate, BulletAlignedFree);
    return g_Foundation;
}

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool,
                               PxProfileZoneManager*)
{
    if (version != PX_PHYSICS_VERSION || &foundation != g_Foundation)
    {
        ReportError(PxErrorCode::eINVALID_PARAMETER, "PxCreatePhysics: wrong version or foundation", __FILE__,
                    __LINE__);
        return nullptr;
    }
    if (g_Physics != nullptr)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxCreatePhysics: the SDK exists already", __FILE__, __LINE__);
        return nullptr;
    }
    g_Physics = KitNew<PhysicsImpl>(scale);
    gCompoundChildShapePairCallback = ChildShapePairMeets;
    gCompoundCompoundChildShapePairCallback = ChildShapePairMeets;
    gContactAddedCallback = CombineMaterials;
    return g_Physics;
}

// Bullet has no separate modules to register: these calls only check their SDK.
void PxRegisterArticulations(PxPhysics&) {}
void PxRegisterHeightFields(PxPhysics&) {}
void PxRegisterCloth(PxPhysics&) {}
void PxRegisterParticles(PxPhysics&) {}

bool PxInitExtensions(PxPhysics& physics)
{
    if (&physics != g_Physics)
        return false;
    g_ExtensionsOpen = true;
    return true;
}

void PxCloseExtensions()
{
    g_ExtensionsOpen = false;
}

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION || &foundation != g_Foundation)
        return nullptr;
    return KitNew<CookingImpl>(params);
}

bool PxInitVehicleSDK(PxPhysics& physics, PxSerializationRegistry*)
{
    if (&physics != g_Physics)
        return false;
    g_VehicleSDKOpen = true;
    return true;
}

void PxCloseVehicleSDK()
{
    g_VehicleSDKOpen = false;
}
} // namespace physx
