// The per-frame update of the particle systems: the manager's three passes with the middle one on
// the job queue, the fixed sub-steps of a frame, emission spread over a step, sub-emitter commands,
// ray budgets, bounds, culling and the prewarm start.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/ParticleSystem/ParticleClearStores.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// BeginUpdateAll skips shorter frames altogether, and Update0 keeps the previous emitter velocity
// at or below this, which bounds its division by dt.
const float kMinFrameTime = 0.0001f;
const float kMaxStepTime = 0.03f;
// Update1 returns below this step, so a speed of 0 never reaches the division by the step in
// Update1Incremental.
const float kMinStepTime = 0.00001f;
const float kBoundsSizeFactor = 0.71f;
const float kStretchedSpeedSq = 0.00001f;
const size_t kStackJobBytes = 2000;
const int kLowQualitySkipFrames = 4;
// Upper limit on the commands reserved for one system and frame: 1024 commands of 60 bytes are
// 61440 bytes.
const size_t kMaxSubEmitterCommands = 1024;

// The fences of the frame's jobs. jobsPending is true from BeginUpdateAll until SyncJobs has run
// the third pass, and tells SyncJobs whether there is anything to wait for.
struct ParticleSystemManager
{
    JobFence collisionJobs;
    JobFence otherJobs;
    bool jobsPending = false;
};

ParticleSystemManager& Manager()
{
    static ParticleSystemManager s_Manager;
    return s_Manager;
}

float FrameDeltaTime()
{
    return GetGameTime().deltaTime;
}

float FixedDeltaTime()
{
    return GetGameTime().fixedDeltaTime;
}

// A system without a game object counts as inactive, so BeginUpdateAll drops it from the list
// instead of updating it.
bool IsActiveSystem(const ParticleSystem& system)
{
    const Orvex::GameObject* go = system.GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

// Frames longer than the longest step are cut into equal steps.
float StepFor(float dt, bool fixedTimeStep)
{
    if (fixedTimeStep)
        return FixedDeltaTime();
    // Rounding the quotient up keeps the step at or below the limit: 0.1 s gives ceil(3.33) = 4
    // steps of 0.025 s, where cutting at 0.03 would leave a short rest.
    return dt <= kMaxStepTime ? dt : dt / std::ceil(dt / kMaxStepTime);
}

// Where new particles are placed. In local simulation the particles live in the emitter's own
// space, so the matrix is the identity; in world simulation they are stored in world space and
// need localToWorld.
Matrix4x4f SimulationMatrix(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state)
{
    if (!settings.moveWithTransform)
        return state.localToWorld;
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

// Stores only where the bits change: the job reads these lines, and a store to a line another
// processor holds waits for it.
template <class T> void StoreChanged(T& field, const T& value)
{
    // The comparison is by bytes: a NaN with the same bits is not stored again, while +0 over -0
    // is.
    if (std::memcmp(&field, &value, sizeof(T)) != 0)
        field = value;
}

// A root transform's world matrix and lossy scale depend on its local values alone.
void ReadTransformSource(const Transform& transform, float (&source)[10])
{
    static_assert(sizeof(Quaternionf) == 4 * sizeof(float) && sizeof(Vector3f) == 3 * sizeof(float),
                  "the local values are ten floats");
    // Rotation fills entries 0 to 3, position 4 to 6 and scale 7 to 9. SameTransformSource
    // compares at the same offsets, so the two must change together.
    std::memcpy(source, &transform.GetLocalRotation(), sizeof(Quaternionf));
    std::memcpy(source + 4, &transform.GetLocalPosition(), sizeof(Vector3f));
    std::memcpy(source + 7, &transform.GetLocalScale(), sizeof(Vector3f));
}

// Compared where they lie: a copy to the stack first would be read back across the seams of its
// stores, which the processor cannot forward and waits for.
bool SameTransformSource(const Transform& transform, const float (&source)[10])
{
    return std::memcmp(source, &transform.GetLocalRotation(), sizeof(Quaternionf)) == 0 &&
           std::memcmp(source + 4, &transform.GetLocalPosition(), sizeof(Vector3f)) == 0 &&
           std::memcmp(source + 7, &transform.GetLocalScale(), sizeof(Vector3f)) == 0;
}

// Brings the state's matrices and scale up to date with the transform, with two shortcuts: a root
// whose ten local floats are unchanged returns at once, and a world matrix with unchanged bits
// keeps its inverse. Without a transform the old values stay.
void RefreshTransform(ParticleSystem& system, ParticleSystemState& state)
{
    Orvex::GameObject* go = system.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponentTransform() : nullptr;
    if (transform == nullptr)
        return;
    // A child's world matrix can change through its parents while its local values stay the same,
    // so the comparison of local values holds for roots alone.
    const bool root = transform->GetParent() == nullptr;
    // Unchanged bits give the same matrices and scale: nothing to compute or store.
    if (root && state.transformSourceKept && state.worldToLocalIsGeneralInverse &&
        SameTransformSource(*transform, state.transformSource))
        return;
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrixNoScale();
    // The inverse is the costly part. It is computed again when the matrix differs, or when
    // worldToLocal was not produced by this general inverse yet.
    if (!state.worldToLocalIsGeneralInverse ||
        std::memcmp(&state.localToWorld, &localToWorld, sizeof(Matrix4x4f)) != 0)
    {
        Matrix4x4f worldToLocal;
        Matrix4x4f::Invert_General3D(localToWorld, worldToLocal);
        StoreChanged(state.localToWorld, localToWorld);
        StoreChanged(state.worldToLocal, worldToLocal);
        StoreChanged(state.worldToLocalIsGeneralInverse, true);
    }
    StoreChanged(state.emitterScale, transform->GetWorldScaleLossy());
    // Storing false for a child makes the next pass after it becomes a root compute everything
    // again, rather than trust ten floats from before it had a parent.
    StoreChanged(state.transformSourceKept, root);
    if (root)
        ReadTransformSource(*transform, state.transformSource);
}

// Runs the emission module over fromT to toT. The return value is the total to create,
// numContinuous the part of it that StartModules spreads over the step. With the module disabled
// both are 0 and the accumulator keeps its fraction.
size_t EmitFromModules(const ParticleSystem& system, ParticleSystemEmissionState& emissionState,
                       size_t& numContinuous, const Vector3f& velocity, float fromT, float toT, float dt)
{
    numContinuous = 0;
    EmissionModule& emission = const_cast<ParticleSystem&>(system).GetEmissionModule();
    if (!emission.GetEnabled())
        return 0;
    size_t amount = 0;
    EmissionModule::Emit(emissionState, amount, numContinuous, emission.GetEmissionDataRef(), velocity, fromT, toT,
                         dt, system.GetLengthInSec());
    return amount;
}

void FreeJobArray(Job* jobs, bool allocated)
{
    if (allocated)
        ORVEX_FREE(kMemTempAlloc, jobs);
}
} // namespace

// Takes nothing but the particle's stored seed, so UpdateProcedural can ask again for the start
// speed draw that StartModules makes from the same seed.
float ParticleRandomFromSeed(UInt32 seed)
{
    return ParticleRandomFloat(seed, kParticleRandomStartSpeed);
}

// Hands each listed system its number of collision rays for the frame. Systems that cast no rays
// get 0, quality 0 gets one ray per particle outside the budget, and the others split the budget
// in two passes at the end. visit runs first for every system, which lets BeginUpdateAll build its
// job records in the same walk.
template <class Visit> void ParticleSystem::AssignRayBudgets(int budget, Visit& visit)
{
    dynamic_array<ParticleSystem*>& emitters = GetActiveEmitters();
    // The budgets of the systems that share the ray budget, worked out here before any is stored.
    struct Sharer
    {
        ParticleSystem* system;
        int count;
        int rays;
    };
    dynamic_array<Sharer> sharing(kMemTempAlloc);
    for (ParticleSystem* system : emitters)
    {
        visit(*system);
        const CollisionModule& collision = *system->m_CollisionModule;
        const int quality = collision.GetQuality();
        // A change of quality restarts the countdown, so a system that just switched to quality 2
        // waits a full interval before its first cast.
        if (quality != system->m_LastCollisionQuality)
        {
            system->m_RaySkipInterval = quality == 2 ? kLowQualitySkipFrames : 0;
            system->m_RaySkipCountdown = system->m_RaySkipInterval;
            system->m_LastCollisionQuality = quality;
        }
        // Stored only when it changes, as the countdowns: the jobs read this line.
        int rays = 0;
        // Must be asked before the countdown moves, because it tests for 0. With an interval of 4
        // the frames see 4, 3, 2, 1, 0, so a quality 2 system casts in one frame out of five.
        const bool wants = SystemWannaRayCast(*system);
        // The countdown was read; the sharing below does not read it, so it advances here.
        // Countdowns run in every frame: a low-quality system alone would otherwise wait for a
        // sharer that never comes and cast no ray at all.
        const int next =
            system->m_RaySkipCountdown == 0 ? system->m_RaySkipInterval : system->m_RaySkipCountdown - 1;
        if (system->m_RaySkipCountdown != next)
            system->m_RaySkipCountdown = next;
        if (wants)
        {
            const int count = (int)system->m_Particles.array_size();
            if (quality != 0)
            {
                // The sharer's budget is not stored yet: leaving here skips the store of 0 below,
                // and the last loop writes the final value once.
                sharing.push_back(Sharer{system, count, 0});
                continue;
            }
            rays = count;
        }
        if (system->m_RayBudget != rays)
            system->m_RayBudget = rays;
    }
    if (sharing.empty())
        return;
    int total = budget;
    const int sharers = (int)sharing.size();
    // Integer division, so the share is 0 when there are more sharers than rays; the second pass
    // then gives the rays out in list order. A budget below 0 also ends as a share of 0.
    const int share = total / sharers > 0 ? total / sharers : 0;
    // First pass: nobody gets more than the even share or than its particle count. With a budget
    // of 100 and systems of 10, 50 and 80 particles the share is 33, they get 10, 33 and 33, and
    // 24 rays are left.
    for (Sharer& sharer : sharing)
    {
        sharer.rays = sharer.count < share ? sharer.count : share;
        total = total - sharer.rays > 0 ? total - sharer.rays : 0;
    }
    // Second pass: what small systems did not need goes to the others, earlier ones first. In the
    // example above the 50 takes 17 more and is full, the 80 takes the last 7, and the budgets end
    // as 10, 50 and 40.
    for (Sharer& sharer : sharing)
    {
        const int want = sharer.count - sharer.rays;
        const int extra = want < total ? want : total;
        sharer.rays += extra;
        total -= extra;
        if (sharer.system->m_RayBudget != sharer.rays)
            sharer.system->m_RayBudget = sharer.rays;
    }
}

// The manager ------------------------------------------------------------------------------------

void ParticleSystem::BeginUpdateAll()
{
    const float dt = FrameDeltaTime();
    // Returns before jobsPending is set, so such a frame gives SyncJobs no new work and the
    // particles stay as they were.
    if (dt < kMinFrameTime)
        return;
    dynamic_array<ParticleSystem*>& emitters = GetActiveEmitters();
    for (size_t i = 0; i < emitters.size();)
    {
        PrefetchAhead(emitters, i);
        ParticleSystem& system = *emitters[i];
        if (!IsActiveSystem(system))
        {
            system.RemoveFromManager(); // the last moves here and is examined next
            continue;
        }
        // Stores only where a value changes: the job reads these lines, and a store to a line
        // another processor holds waits for it.
        if (!system.m_State->recordSubEmitterCommands)
            system.m_State->recordSubEmitterCommands = true;
        // Every system's first pass is finished before any job is scheduled. SetupSubEmitters
        // writes flags into the states of other systems, which a job already running on one of
        // them would be reading.
        Update0(system, *system.m_ReadOnlyState, *system.m_State, dt, false);
        ++i;
    }
    ParticleSystemManager& manager = Manager();
    // Set before the scheduling, so a later SyncJobs waits for the fences and runs Update2 for
    // this frame.
    manager.jobsPending = true;

    // Job records are 16 bytes here; small arrays stay on the stack.
    const size_t count = emitters.size();
    alignas(16) unsigned char stack[2][kStackJobBytes];
    // The 15 spare bytes leave room for alignment: 124 systems need 124 x 16 + 15 = 1999 bytes and
    // stay on the stack, 125 go to the heap. Both arrays are sized for the full list, since all
    // systems may land in the same one.
    const bool onStack = count * sizeof(Job) + 15 < kStackJobBytes;
    Job* collision = onStack ? reinterpret_cast<Job*>(stack[0])
                             : static_cast<Job*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(Job), 16));
    Job* other = onStack ? reinterpret_cast<Job*>(stack[1])
                         : static_cast<Job*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(Job), 16));
    int collisionCount = 0;
    int otherCount = 0;
    // Nothing runs before the arrays are scheduled, so the records are built in the budgets' walk,
    // which reads the same lines.
    auto record = [&](ParticleSystem& system) {
        // The job function receives a single pointer, so the frame time travels in the system
        // itself.
        if (system.m_JobDeltaTime != dt)
            system.m_JobDeltaTime = dt;
        const Job job = {&ParticleSystem::UpdateFunction, &system};
        // Systems with collision go under the fence that is waited for below, at high priority;
        // the rest may run on until SyncJobs.
        if (system.m_CollisionModule->GetEnabled())
            collision[collisionCount++] = job;
        else
            other[otherCount++] = job;
    };
    AssignRayBudgets(GetCurrentQualitySetting().particleRaycastBudget, record);
    ScheduleDifferentJobsConcurrent(manager.collisionJobs, collision, collisionCount, kHighJobPriority);
    ScheduleDifferentJobsConcurrent(manager.otherJobs, other, otherCount, kNormalJobPriority);
    // Systems with collision are done before scripts' late update.
    SyncFence(manager.collisionJobs);
    FreeJobArray(collision, !onStack);
    FreeJobArray(other, !onStack);
}

// The job body, the middle pass for one system. It takes its ray budget from AssignRayBudgets and
// simulates step by step, not procedurally.
void ParticleSystem::UpdateFunction(void* data)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(data);
    // The renderer as the first pass found it: the job never looks it up.
    Update1(system, system.m_Particles, system.m_JobDeltaTime, false, false, system.m_RayBudget, true);
}

void ParticleSystem::SyncJobs()
{
    ParticleSystemManager& manager = Manager();
    // Code that touches the particle stores outside the update, such as Emit(int), calls this
    // first; with nothing pending it costs one test.
    if (!manager.jobsPending)
        return;
    SyncFence(manager.collisionJobs);
    SyncFence(manager.otherJobs);
    if (FrameDeltaTime() >= kMinFrameTime)
    {
        // The systems listed when the pass began, as a walk over the list would visit them.
        dynamic_array<ParticleSystem*>& emitters = GetActiveEmitters();
        // Update2 plays back sub-emitter commands, and that can add systems to the list. The count
        // taken first keeps the additions out of this pass: they had no first pass in this frame.
        const size_t count = emitters.size();
        for (size_t i = 0; i < count; ++i)
        {
            PrefetchAhead(emitters, i);
            ParticleSystem& system = *emitters[i];
            Update2(system, *system.m_ReadOnlyState, *system.m_State);
        }
    }
    manager.jobsPending = false;
}

void ParticleSystem::EndUpdateAll()
{
    // The stores must be at rest here: the walk below reads particle counts and swaps event arrays
    // that the jobs may still be writing.
    SyncJobs();
    dynamic_array<ParticleSystem*>& emitters = GetActiveEmitters();
    // Every list swaps before any message goes out; a handler may destroy systems, so the messages
    // find their senders again by ID.
    dynamic_array<int> senders(kMemTempAlloc);
    // The same walk notes whether any system has ended, so a frame without messages and without
    // ended systems walks the list once.
    bool ended = false;
    for (ParticleSystem* system : emitters)
    {
        // An ended system has no particles left, is still marked playing and no longer emits. An
        // empty system that may still emit is not ended and stays listed.
        ended = ended || (system->m_Particles.array_size() == 0 && system->m_State->playing &&
                          system->m_State->stopEmitting);
        if (!system->m_Particles.GetUsesCollisionEvents())
            continue;
        system->m_Particles.collisionEvents.SwapCollisionEventArrays();
        if (system->m_Particles.collisionEvents.GetCollisionEventCount() > 0)
            senders.push_back(system->GetInstanceID());
    }
    // A handler may end systems or start them again.
    if (senders.empty() && !ended)
        return;
    // Senders are looked up by ID one at a time, because an earlier handler may have destroyed a
    // later sender; the cast then gives null and that sender is passed over.
    for (int id : senders)
        if (ParticleSystem* system = dynamic_cast<ParticleSystem*>(Object::IDToPointer(id)))
            system->m_Particles.collisionEvents.SendCollisionEvents(*system);
    // The test is made afresh rather than taken from the first walk, since a handler may have
    // added particles or restarted a system. There is no step forward after a removal, as another
    // system may have moved into slot i.
    for (size_t i = 0; i < emitters.size();)
    {
        ParticleSystem& system = *emitters[i];
        ParticleSystemState& state = *system.m_State;
        if (system.m_Particles.array_size() == 0 && state.playing && state.stopEmitting)
        {
            state.playing = false;
            system.RemoveFromManager();
            continue;
        }
        ++i;
    }
}

// Runs the three passes for one system in a row on the calling thread, without the job queue.
void ParticleSystem::Update(ParticleSystem& system, float dt, bool fixedTimeStep, bool useProcedural,
                            int rayBudget)
{
    // With recording off, RecordEmit emits into the sub-emitters at once instead of filling a
    // command buffer. Update0 then reserves no buffer, and Update2 finds no commands to play back.
    system.m_State->recordSubEmitterCommands = false;
    Update0(system, *system.m_ReadOnlyState, *system.m_State, dt, fixedTimeStep);
    Update1(system, system.m_Particles, dt, fixedTimeStep, useProcedural, rayBudget);
    Update2(system, *system.m_ReadOnlyState, *system.m_State);
}

// Whether the system asks for rays in this frame: world collision enabled, the skip countdown at 0
// and the game object active. AssignRayBudgets turns the wish into a number.
bool ParticleSystem::SystemWannaRayCast(const ParticleSystem& system)
{
    const CollisionModule& collision = system.GetCollisionModule();
    return collision.GetEnabled() && collision.GetType() == CollisionModule::kWorldCollision &&
           system.m_RaySkipCountdown == 0 && IsActiveSystem(system);
}

// The same question after the budgets are assigned: the countdown has already moved on by then, so
// the stored budget decides.
bool ParticleSystem::SystemWillRayCast(const ParticleSystem& system)
{
    const CollisionModule& collision = system.GetCollisionModule();
    return collision.GetEnabled() && collision.GetType() == CollisionModule::kWorldCollision &&
           system.m_RayBudget > 0 && IsActiveSystem(system);
}

// For callers that need the budgets but have no work of their own per system.
void ParticleSystem::AssignRayBudgets(int budget)
{
    auto none = [](ParticleSystem&) {};
    AssignRayBudgets(budget, none);
}

void ParticleSystem::PrefetchAhead(const dynamic_array<ParticleSystem*>& emitters, size_t i)
{
    // Hints only. The jobs last wrote many of these lines on other cores, and each system's are
    // reached through a chain of pointers: met one system at a time the misses would not
    // overlap. One link of the chain per stage, each stage a few systems nearer.
    const size_t n = emitters.size();
    // A system passes through the stages as i advances: system 12 itself is fetched at i = 0, its
    // state and modules at i = 4, its game object's component array at i = 8, its first components
    // at i = 10, and it is used at i = 12.
    if (i + 12 < n)
    {
        const ParticleSystem* system = emitters[i + 12];
        __builtin_prefetch(system);
        __builtin_prefetch(&system->m_Particles);
        __builtin_prefetch(&system->m_ParticlesStaging);
        __builtin_prefetch(&system->m_State);
        __builtin_prefetch(&system->m_SubModule);
    }
    if (i + 8 < n)
    {
        // Follows pointers that the stage above fetched four systems earlier. If they have not
        // arrived yet, reading them simply waits, so the distances affect speed and not results.
        const ParticleSystem* system = emitters[i + 8];
        const char* state = reinterpret_cast<const char*>(system->m_State);
        // The state spans several cache lines, and one hint fetches one line.
        for (size_t offset = 0; offset < sizeof(ParticleSystemState); offset += 64)
            __builtin_prefetch(state + offset);
        __builtin_prefetch(system->m_RotationModule);
        __builtin_prefetch(system->m_RotationBySpeedModule);
        __builtin_prefetch(system->m_SubModule);
        __builtin_prefetch(system->m_CollisionModule);
        __builtin_prefetch(system->m_ExternalForcesModule);
        __builtin_prefetch(system->GetGameObjectPtr());
    }
    if (i + 4 < n)
        if (Orvex::GameObject* go = emitters[i + 4]->GetGameObjectPtr())
            __builtin_prefetch(go->GetComponentContainerInternal().data());
    if (i + 2 < n)
        if (Orvex::GameObject* go = emitters[i + 2]->GetGameObjectPtr())
        {
            const Orvex::GameObject::Container& components = go->GetComponentContainerInternal();
            // At most three components are fetched: the transform and renderer lookups of the
            // passes go through this array, and further entries would only add traffic.
            for (size_t c = 0; c < components.size() && c < 3; ++c)
                __builtin_prefetch(components[c].component);
        }
}

// The three passes ---------------------------------------------------------------------------------

void ParticleSystem::Update0(ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                             ParticleSystemState& state, float dt, bool fixedTimeStep)
{
    // Read before RefreshTransform overwrites the matrix; the emitter velocity is the difference
    // of the two positions.
    const Vector3f oldPosition = state.localToWorld.GetPosition();
    RefreshTransform(system, state);
    // An emitter that moved 0.5 units in 0.02 s has a velocity of 25. In local simulation it is
    // zero because the particles move along with the emitter. While the system does not play, the
    // last value stays.
    if (state.playing && dt > kMinFrameTime)
        StoreChanged(state.emitterVelocity, settings.moveWithTransform
                                                ? Vector3f::zero
                                                : (state.localToWorld.GetPosition() - oldPosition) / dt);
    // Particles staged since the last pass join now, so that the command bound below and the job
    // count them.
    AddStagingBuffer(system);
    ParticleSystemRenderer* renderer = system.GetRenderer();
    // Mesh particles rotate about an axis of their own, so its array has to exist in this system
    // and its attached ones before the job runs.
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderMesh)
        ParticleSystemRenderer::SetUsesAxisOfRotationRec(system, true);
    const bool stretched = IsStretched(renderer);
    StoreChanged(state.rendererStretched, stretched);
    // UpdateBounds reads the two scales for stretched renderers alone, so for other kinds the old
    // values may stay.
    if (stretched)
    {
        StoreChanged(state.rendererLengthScale, renderer->GetLengthScale());
        StoreChanged(state.rendererVelocityScale, renderer->GetVelocityScale());
    }
    // Both stores need the array, since staged particles are later merged into the live ones.
    if (system.GetRotationModule().GetEnabled() || system.GetRotationBySpeedModule().GetEnabled())
        if (!system.m_Particles.usesRotationalSpeed || !system.m_ParticlesStaging.usesRotationalSpeed)
            system.SetUsesRotationalSpeed();
    const SubModule& sub = system.GetSubModule();
    // Each particle carries one emission accumulator per birth sub-emitter, so the number of birth
    // sub-emitters decides how many arrays are switched on.
    if (sub.GetEnabled())
        if (int births = sub.GetSubEmitterTypeCount(SubModule::kSubEmitterBirth))
            system.SetUsesEmitAccumulator(births);
    const int subEmitters = SetupSubEmitters(system, state);
    // The buffer gets its full capacity here because RecordEmit does not grow it: a command that
    // finds the buffer full is dropped. For example, a bound of 300 with 4 sub-emitters asks for
    // 1200 and is cut to 1024.
    if (state.recordSubEmitterCommands)
    {
        if (!state.subEmitterCommandBuffer.empty())
            state.subEmitterCommandBuffer.clear();
        // Without sub-emitters the capacity is 0: the bound's emission walk is skipped.
        if (subEmitters > 0)
        {
            size_t capacity =
                CalculateMaximumSubEmitterEmitCount(system, state, dt, fixedTimeStep) * (size_t)subEmitters;
            capacity = capacity < kMaxSubEmitterCommands ? capacity : kMaxSubEmitterCommands;
            state.subEmitterCommandBuffer.reserve(capacity);
        }
    }
    // The caches are filled on the main thread and belong to the state until Update2 frees them,
    // so the job can work from them.
    if (system.m_CollisionModule->GetEnabled())
        system.m_CollisionModule->AllocateAndCache(settings, state);
    if (system.m_ExternalForcesModule->GetEnabled())
        system.m_ExternalForcesModule->AllocateAndCache(settings, state);
}

// The middle pass: turns the frame time into sub-steps, emits, simulates and refreshes the bounds.
// It runs on a job thread for the manager and on the caller's thread for Update. rendererFromState
// is set for the job, which must not look the renderer up.
void ParticleSystem::Update1(ParticleSystem& system, ParticleSystemParticles& particles, float dt,
                             bool fixedTimeStep, bool useProcedural, int rayBudget, bool rendererFromState)
{
    const ParticleSystemReadOnlyState& settings = *system.m_ReadOnlyState;
    ParticleSystemState& state = *system.m_State;
    state.rayBudget = rayBudget;
    // A speed of 0 gives a scaled time and step of 0 and returns below, bounds included, unless
    // fixed steps are asked for. The test also turns a NaN speed into 0.
    const float scaled = (settings.speed > 0.0f ? settings.speed : 0.0f) * dt;
    const float step = StepFor(scaled, fixedTimeStep);
    if (step < kMinStepTime)
        return;
    if (state.playing)
    {
        // Time left over from earlier frames counts too: with fixed steps a frame may hold less
        // than one step, and its time then waits here.
        const float old = state.accumulatedDt;
        state.accumulatedDt = old + scaled;
        // A distance emitter emits once for the whole frame, from the velocity Update0 measured
        // over that frame; Update1Incremental leaves it out of the emission of its steps.
        if (system.GetIsDistanceEmitter() && !state.stopEmitting)
        {
            float toT = state.t + old + scaled;
            // A looping clock wraps, a single run stops at its end. With a length of 5, 4.99 plus
            // 0.02 becomes 0.01 when looping and 5 otherwise.
            toT = settings.looping ? std::fmod(toT, settings.lengthInSec)
                                   : (toT < settings.lengthInSec ? toT : settings.lengthInSec);
            size_t numContinuous = 0;
            const size_t amount = EmitFromModules(system, state.emissionState, numContinuous, state.emitterVelocity,
                                                  state.t, toT, scaled);
            if (amount != 0)
            {
                const size_t from = AddNewParticles(system, particles, amount);
                StartModules(system, settings, state, state.emissionState, state.emitterVelocity,
                             SimulationMatrix(settings, state), particles, from, scaled, toT, numContinuous, 0.0f);
            }
        }
        Update1Incremental(system, settings, state, particles, 0, step, useProcedural, rendererFromState);
        // The steps only aged the emission records; the particles are built from them once, after
        // the last step.
        if (useProcedural)
            UpdateProcedural(system, settings, state, particles);
    }
    UpdateBounds(system, particles, state, rendererFromState);
}

// Runs the accumulated time in equal steps. Each step moves the clock, updates the existing
// particles and then emits, in that order, because StartModules already advances a new particle by
// its own share of the step and a full update on top would age it twice.
void ParticleSystem::Update1Incremental(ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                                        ParticleSystemState& state, ParticleSystemParticles& particles,
                                        size_t fromIndex, float step, bool useProcedural, bool rendererFromState)
{
    if (state.delayT > 0.0f)
    {
        // The start delay is paid from the accumulated time and the surplus is simulated. A delay
        // of 0.5 with 0.02 s leaves 0.48 and nothing to run; a delay of 0.01 with 0.03 s leaves
        // 0.02 s to run.
        const float rest = state.delayT - state.accumulatedDt;
        state.accumulatedDt = -rest > 0.0f ? -rest : 0.0f;
        state.delayT = rest > 0.0f ? rest : 0.0f;
    }
    // A frame that holds a whole number of steps runs all of them, whatever the rounding of the
    // running subtraction (0.5 s in steps of 0.02 s is 25 steps, not 24).
    const float slack = step * 1e-4f;
    // The count is needed up front: steps - 1 - i is the number of steps still to come, and
    // StartModules uses it to find where the emitter was. Three steps pass 2, 1 and 0.
    const int steps = (int)((state.accumulatedDt + slack) / step);
    for (int i = 0; step <= state.accumulatedDt + slack; ++i)
    {
        // The step's interval, from before to after the tick. In a looping system toT is below
        // fromT when the cycle wraps inside the step.
        const float fromT = state.t;
        state.Tick(settings, step);
        const float toT = state.t;
        // Tick holds a non-looping clock at lengthInSec, so this becomes true at the end and stays
        // true. It is set before the emission, so the step that reaches the end emits nothing.
        if (!settings.looping && toT >= settings.lengthInSec)
        {
            state.needRestart = true;
            state.stopEmitting = true;
        }
        if (useProcedural)
            for (ParticleSystemEmitReplay& record : state.emitReplay)
                record.aliveTime += step;
        else
            UpdateModulesIncremental(system, settings, state, particles, fromIndex, step);
        if (!system.GetIsDistanceEmitter() && !state.stopEmitting)
        {
            size_t numContinuous = 0;
            const size_t amount =
                EmitFromModules(system, state.emissionState, numContinuous, state.emitterVelocity, fromT, toT, step);
            if (useProcedural)
                StartParticlesProcedural(system, particles, fromT, toT, step, numContinuous, amount,
                                         (float)(steps - 1 - i));
            else
                StartParticles(system, particles, fromT, toT, step, numContinuous, amount, (float)(steps - 1 - i));
        }
        state.accumulatedDt -= step;
        // Particles staged during the step enter the store after its update and emission, so the
        // next step is the first to simulate them here.
        AddStagingBuffer(system);
        // Wind spheres test the bounds the particles have after this step.
        if (system.m_ExternalForcesModule->GetEnabled() && step <= state.accumulatedDt + slack)
            UpdateBounds(system, particles, state, rendererFromState);
    }
    // The slack can run a step that is slightly longer than the time left, which would carry a
    // tiny negative rest into the next frame.
    state.accumulatedDt = state.accumulatedDt > 0.0f ? state.accumulatedDt : 0.0f;
}

// With no module of the list below between the initial module and the integration (the rotation
// module reads and writes the rotations only), nothing reads or writes the animated velocity in
// between: the integration clears it while it reads the velocities anyway, instead of a pass of its
// own over every particle. A module added to the list that touches it belongs here too.
bool ParticleSystem::IntegrationClearsAnimatedVelocity(const ParticleSystem& system)
{
    return !system.m_VelocityModule->GetEnabled() && !system.m_ForceModule->GetEnabled() &&
           !system.m_ExternalForcesModule->GetEnabled() && !system.m_ClampVelocityModule->GetEnabled() &&
           !system.m_RotationBySpeedModule->GetEnabled();
}

// Prepares velocities and rotations for the integration over one index range: the whole store in a
// normal step, a single particle with its own age when StartModules calls. The order is part of
// the result. The initial module comes first because it clears the animated velocity, unless the
// caller asked to leave that to the integration.
void ParticleSystem::UpdateModulesPreSimulationIncremental(const ParticleSystem& system,
                                                           const ParticleSystemReadOnlyState& settings,
                                                           ParticleSystemState& state,
                                                           ParticleSystemParticles& particles,
                                                           size_t fromIndex, size_t toIndex, float dt,
                                                           bool leaveAnimatedVelocity)
{
    if (leaveAnimatedVelocity)
        system.m_InitialModule.UpdateLeavingAnimatedVelocity(settings, state, particles, fromIndex, toIndex,
                                                             dt);
    else
        system.m_InitialModule.Update(settings, state, particles, fromIndex, toIndex, dt);
    if (system.m_RotationModule->GetEnabled())
        system.m_RotationModule->Update(settings, state, particles, fromIndex, toIndex);
    if (system.m_VelocityModule->GetEnabled())
        system.m_VelocityModule->Update(settings, state, particles, fromIndex, toIndex);
    if (system.m_ForceModule->GetEnabled())
        system.m_ForceModule->Update(settings, state, particles, fromIndex, toIndex, dt);
    if (system.m_ExternalForcesModule->GetEnabled())
        system.m_ExternalForcesModule->Update(settings, state, particles, fromIndex, toIndex, dt);
    if (system.m_ClampVelocityModule->GetEnabled())
        system.m_ClampVelocityModule->Update(settings, state, particles, fromIndex, toIndex);
    if (system.m_RotationBySpeedModule->GetEnabled())
        system.m_RotationBySpeedModule->Update(settings, state, particles, fromIndex, toIndex);
}

void ParticleSystem::UpdateModulesIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                                              ParticleSystemState& state, ParticleSystemParticles& particles,
                                              size_t fromIndex, float dt)
{
    // Decided once and passed to both calls. If they disagreed, the animated velocity would be
    // cleared twice or not at all, and last step's value would then be added again.
    const bool integrationClears = IntegrationClearsAnimatedVelocity(system);
    UpdateModulesPreSimulationIncremental(system, settings, state, particles, fromIndex,
                                          particles.array_size(), dt, integrationClears);
    SimulateParticles(settings, state, particles, fromIndex, dt, integrationClears);
    // The size is read again because SimulateParticles may have removed dead particles. Birth
    // emission and collision thus see survivors at their new positions.
    if (system.m_SubModule->GetEnabled())
        system.m_SubModule->Update(settings, state, particles, fromIndex, particles.array_size(), dt);
    if (system.m_CollisionModule->GetEnabled())
        system.m_CollisionModule->Update(settings, state, particles, fromIndex, dt);
}

namespace
{
// One particle's integration; the cleared animated velocity is +0, and adding it still turns a -0
// velocity into +0.
template <bool kClear, bool kRotate>
inline void IntegrateParticle(Vector3f* position, const Vector3f* velocity, Vector3f* animated,
                              float* rotation, const float* rotationalSpeed, size_t i, float dt)
{
    if (kClear)
    {
        particlestores::ClearBits(animated[i]);
        position[i] += (velocity[i] + Vector3f(0.0f, 0.0f, 0.0f)) * dt;
    }
    else
        position[i] += (velocity[i] + animated[i]) * dt;
    if (kRotate)
        rotation[i] += rotationalSpeed[i] * dt;
}

#if defined(__SSE2__)
// Four particles from i, whose lifetimes were already found to survive: the same additions and
// products as the one-particle form, component by component, four floats at a time.
template <bool kClear, bool kRotate>
inline void IntegrateFour(Vector3f* position, const Vector3f* velocity, Vector3f* animated, float* rotation,
                          const float* rotationalSpeed, size_t i, __m128 dt)
{
    // Four packed vectors are twelve floats, exactly three registers. All three components take
    // the same dt, so they can be processed in stored order without sorting x, y and z apart.
    static_assert(sizeof(Vector3f) == 3 * sizeof(float), "packed vectors");
    float* p = &position[i].x;
    const float* v = &velocity[i].x;
    float* a = &animated[i].x;
    __m128 a0, a1, a2;
    if (kClear)
    {
        particlestores::ClearBlock<4>(animated + i);
        a0 = a1 = a2 = _mm_setzero_ps();
    }
    else
    {
        a0 = _mm_loadu_ps(a);
        a1 = _mm_loadu_ps(a + 4);
        a2 = _mm_loadu_ps(a + 8);
    }
    _mm_storeu_ps(p, _mm_add_ps(_mm_loadu_ps(p), _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(v), a0), dt)));
    _mm_storeu_ps(p + 4,
                  _mm_add_ps(_mm_loadu_ps(p + 4), _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(v + 4), a1), dt)));
    _mm_storeu_ps(p + 8,
                  _mm_add_ps(_mm_loadu_ps(p + 8), _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(v + 8), a2), dt)));
    // Rotation is one float per particle, so a single register covers the four.
    if (kRotate)
        _mm_storeu_ps(rotation + i, _mm_add_ps(_mm_loadu_ps(rotation + i),
                                               _mm_mul_ps(_mm_loadu_ps(rotationalSpeed + i), dt)));
}

// Ages and moves four particles at a time from i while none of the four dies. When one does, the
// lanes before it are moved one by one and i is left at it, aged, and true returned: the ordered
// compare here decides its death, so it is the scalar one's (a NaN lifetime never dies).
template <bool kClear, bool kRotate>
inline bool AgeAndMoveFours(float* lifetime, Vector3f* position, const Vector3f* velocity, Vector3f* animated,
                            float* rotation, const float* rotationalSpeed, size_t& i, size_t count, float dt,
                            __m128 dt4)
{
    // Stops with up to three particles left over, which AgeAndMove handles one by one.
    for (; i + 4 <= count; i += 4)
    {
        const __m128 aged = _mm_sub_ps(_mm_loadu_ps(lifetime + i), dt4);
        // One bit per lane, lane 0 lowest. The aged lifetimes are not stored yet, so a block with
        // a death can still be redone lane by lane.
        const int dying = _mm_movemask_ps(_mm_cmplt_ps(aged, _mm_setzero_ps()));
        // The lowest set bit is the first to die. A mask of binary 1100 gives 2: lanes 0 and 1 are
        // aged and moved, i stops at lane 2, and lane 3 stays untouched until the caller has dealt
        // with the death.
        if (dying != 0)
        {
            // The same difference lane by lane; the compare above has decided.
            for (const size_t dead = i + (size_t)__builtin_ctz((unsigned)dying); i < dead; ++i)
            {
                lifetime[i] -= dt;
                IntegrateParticle<kClear, kRotate>(position, velocity, animated, rotation, rotationalSpeed, i,
                                                   dt);
            }
            // Aged here because the caller skips its own ageing when told that the particle dies.
            lifetime[i] -= dt;
            return true;
        }
        _mm_storeu_ps(lifetime + i, aged);
        IntegrateFour<kClear, kRotate>(position, velocity, animated, rotation, rotationalSpeed, i, dt4);
    }
    return false;
}
#endif

// The pass over particles fromIndex to the end; returns the surviving count.
template <bool kClear, bool kRotate>
size_t AgeAndMove(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                  ParticleSystemParticles& particles, size_t fromIndex, float dt)
{
    // The local count shrinks with each death while the store keeps its size; SimulateParticles
    // resizes it afterwards.
    size_t count = particles.array_size();
    float* lifetime = particles.lifetime.data();
    Vector3f* position = particles.position.data();
    const Vector3f* velocity = particles.velocity.data();
    Vector3f* animated = particles.animatedVelocity.data();
    float* rotation = particles.rotation.data();
    const float* rotationalSpeed = particles.rotationalSpeed.data();
#if defined(__SSE2__)
    const __m128 dt4 = _mm_set1_ps(dt);
#endif
    // i moves on only past a survivor. After a death it stays, because the slot then holds the
    // former last particle, which has not been aged yet.
    for (size_t i = fromIndex; i < count;)
    {
        bool dies = false;
#if defined(__SSE2__)
        dies = AgeAndMoveFours<kClear, kRotate>(lifetime, position, velocity, animated, rotation,
                                                rotationalSpeed, i, count, dt, dt4);
        // False also means that fewer than four were left, so up to three particles may still need
        // the scalar step below.
        if (!dies && i >= count)
            break;
#endif
        if (!dies)
        {
            lifetime[i] -= dt;
            // A particle whose lifetime reaches exactly 0 lives on for this step; death needs a
            // value below 0.
            dies = lifetime[i] < 0.0f;
        }
        if (dies)
        {
            if (kClear)
            {
                // Its death sub-emitters read its velocity, and the last one's slot is left behind.
                particlestores::ClearBits(animated[i]);
                particlestores::ClearBits(animated[count - 1]);
            }
            // The last moves into slot i, which is examined next. The count goes through a copy: its
            // address taken, the loop's stores of cleared words (which may alias anything) would
            // read it back from memory.
            size_t left = count;
            ParticleSystem::KillParticle(settings, state, particles, i, left);
            // With 5 particles and a death in slot 1, particle 4 now stands in slot 1 and the
            // count is 4.
            count = left;
            lifetime = particles.lifetime.data();
            position = particles.position.data();
            velocity = particles.velocity.data();
            animated = particles.animatedVelocity.data();
            rotation = particles.rotation.data();
            rotationalSpeed = particles.rotationalSpeed.data();
            continue;
        }
        IntegrateParticle<kClear, kRotate>(position, velocity, animated, rotation, rotationalSpeed, i, dt);
        ++i;
    }
    return count;
}
} // namespace

void ParticleSystem::SimulateParticles(const ParticleSystemReadOnlyState& settings,
                                       ParticleSystemState& state, ParticleSystemParticles& particles,
                                       size_t fromIndex, float dt, bool clearAnimatedVelocity)
{
    // One pass over the stores: a particle is aged and, when it lives on, moved. The kills happen in
    // the order a separate ageing pass would make them (the last particle moves into the freed slot
    // and is examined next), and nothing a kill reads (the dying particle, whose death sub-emitters
    // read its position and velocity) has been moved yet, so the bits are those of ageing every
    // particle first and moving the survivors after. The count and the pointers stay in registers;
    // a death may record sub-emitter commands, so they are read again after one.
    const bool rotate = particles.usesRotationalSpeed;
    // Both flags are template arguments, so each of the four versions runs its loops without
    // testing them per particle.
    size_t count;
    if (clearAnimatedVelocity)
        count = rotate ? AgeAndMove<true, true>(settings, state, particles, fromIndex, dt)
                       : AgeAndMove<true, false>(settings, state, particles, fromIndex, dt);
    else
        count = rotate ? AgeAndMove<false, true>(settings, state, particles, fromIndex, dt)
                       : AgeAndMove<false, false>(settings, state, particles, fromIndex, dt);
    if (count != particles.array_size())
        particles.array_resize(count);
}

// Removes one particle by moving the last one over it. The death sub-emitters come first, since
// they read the particle from its slot. Only the caller's count changes: the caller must examine
// index again and resize the store when it is done.
void ParticleSystem::KillParticle(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                                  ParticleSystemParticles& particles, size_t index, size_t& count)
{
    // The death sub-emitters' data lives from Update0 to Update2 (or around a script's call).
    for (size_t i = 0; i < state.subEmitterDeath.size(); ++i)
    {
        // Each death starts from an empty accumulator and emits over 0.0001 s from time 0, so no
        // fraction carries over from one death to the next.
        ParticleSystemEmissionState emissionState;
        RecordEmit(emissionState, state.subEmitterDeath[i], settings, state, particles,
                   SubModule::kSubEmitterDeath, (int)i, index, 0.0f, 0.0001f, 1.0f);
    }
    particles.element_assign(index, count - 1);
    --count;
}

// Like EmitFromModules, but works on settings copied by SetupSubEmitters and with a length given
// by the caller, so the sub-emitter itself is not read.
size_t ParticleSystem::EmitFromData(ParticleSystemEmissionState& emissionState, size_t& numContinuous,
                                    const ParticleSystemEmissionData& data, const Vector3f& velocity, float fromT,
                                    float toT, float dt, float length)
{
    size_t amount = 0;
    numContinuous = 0;
    EmissionModule::Emit(emissionState, amount, numContinuous, data, velocity, fromT, toT, dt, length);
    return amount;
}

// Lets one particle of this system trigger one sub-emitter. The emission is computed here, with
// the particle's velocity; creating the particles is left to Emit, either at once or when the
// command is played back on the main thread.
int ParticleSystem::RecordEmit(ParticleSystemEmissionState& emissionState, const ParticleSystemSubEmitterData& data,
                               const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                               const ParticleSystemParticles& particles, int kind, int index, size_t particleIndex,
                               float t, float dt, float length)
{
    if (data.emitter == nullptr)
        return 0;
    // Commands carry world space: the sub-emitter turns them into its own.
    Vector3f position, velocity;
    CalculatePositionAndVelocity(position, velocity, settings, state, particles, particleIndex);
    size_t numContinuous = 0;
    // The interval ends at length, so a birth sub-emitter that does not loop emits nothing for
    // time past its end.
    const float toT = t + dt < length ? t + dt : length;
    const size_t amount =
        EmitFromData(emissionState, numContinuous, data.emissionData, velocity, t, toT, dt, length);
    // The accumulator has still moved on, so slow emission adds up over several calls until a
    // whole particle is due.
    if (amount == 0)
        return 0;
    SubEmitterEmitCommand command;
    // The state after the emission: StartModules needs its accumulator and spacing to spread the
    // continuous particles over the step.
    command.emissionState = emissionState;
    command.position = position;
    command.velocity = velocity;
    command.subEmitterType = kind;
    command.subEmitterIndex = index;
    command.particlesToEmit = (int)amount;
    command.numContinuous = (int)numContinuous;
    command.deltaTime = dt;
    command.parentT = t;
    command.timeAlive = 0.0f;
    // Mode 1 puts the particles into the target's staging store, so its live store does not change
    // size under a loop that may be running over it. When recording, the push stays within the
    // reserved capacity and does not allocate.
    if (!state.recordSubEmitterCommands)
        Emit(*data.emitter, command, 1);
    else if (state.subEmitterCommandBuffer.size() < state.subEmitterCommandBuffer.capacity())
        state.subEmitterCommandBuffer.push_back(command); // beyond the frame's bound: dropped
    // The amount counts as emitted even when its command was dropped.
    return (int)amount;
}

void ParticleSystem::UpdateModulesNonIncremental(const ParticleSystem& system, const ParticleSystemParticles& particles,
                                                 ParticleSystemParticlesTempData& temp, size_t fromIndex,
                                                 size_t toIndex)
{
    // The modules below work on copies for drawing. Were they to write into the particles, a size
    // curve of 0.5 would halve the size again at every draw.
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        temp.color[i] = particles.color[i];
        temp.size[i] = particles.size[i];
    }
    if (system.m_ColorModule->GetEnabled())
        system.m_ColorModule->Update(particles, temp.color, fromIndex, toIndex);
    if (system.m_ColorBySpeedModule->GetEnabled())
        system.m_ColorBySpeedModule->Update(particles, temp.color, fromIndex, toIndex);
    if (system.m_SizeModule->GetEnabled())
        system.m_SizeModule->Update(particles, temp.size, fromIndex, toIndex);
    if (system.m_SizeBySpeedModule->GetEnabled())
        system.m_SizeBySpeedModule->Update(particles, temp.size, fromIndex, toIndex);
    // The OpenGL device takes colours in their stored byte order.
    if (!system.m_UVModule->GetEnabled())
    {
        // Another system of the same combined draw may have created the array, so this range needs
        // a defined value.
        if (temp.sheetIndex != nullptr)
            for (size_t i = fromIndex; i < toIndex; ++i)
                temp.sheetIndex[i] = 0.0f;
        return;
    }
    if (temp.sheetIndex == nullptr)
    {
        // Allocated for the whole draw, not for this range, when the first system with the module
        // enabled needs it.
        temp.sheetIndex =
            static_cast<float*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, temp.allocatedCount * sizeof(float), 16));
        // The particles before this range belong to systems without a sheet, which skipped the
        // array because it did not exist yet.
        for (size_t i = 0; i < fromIndex; ++i)
            temp.sheetIndex[i] = 0.0f;
    }
    system.m_UVModule->Update(particles, temp.sheetIndex, fromIndex, toIndex);
}

// The last pass, on the main thread once the job is done: plays back the recorded sub-emissions,
// releases what Update0 set up for the frame and hands the renderer its new bounds.
void ParticleSystem::Update2(ParticleSystem& system, const ParticleSystemReadOnlyState&, ParticleSystemState& state)
{
    // Playback has to come before the release on the next line, which frees the command buffer.
    if (!state.subEmitterCommandBuffer.empty())
        PlaybackSubEmitterCommandBuffer(system, state);
    state.ClearSubEmitterCommandBuffer();
    CollisionModule::FreeCache(state);
    ExternalForcesModule::FreeCache(state);
    AddStagingBuffer(system);
    if (ParticleSystemRenderer* renderer = system.GetRenderer())
    {
        // Starts inside out, so the first box or point added replaces both corners.
        MinMaxAABB bounds(Vector3f(FLT_MAX, FLT_MAX, FLT_MAX), Vector3f(-FLT_MAX, -FLT_MAX, -FLT_MAX));
        ParticleSystemRenderer::CombineBoundsRec(system, bounds, true);
        renderer->Update(AABB(bounds));
    }
}

// Finds a box around the drawn particles in simulation space, either predicted from the settings
// or gathered from the positions, then adds stretched tails and a margin for particle size. The
// state receives the box in one store at the end.
void ParticleSystem::UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& particles,
                                  ParticleSystemState& state, bool rendererFromState)
{
    const size_t count = particles.array_size();
    if (count == 0)
    {
        // An empty system gets a single point at the origin; the inside-out box below would
        // otherwise be stored with its corners at the float limits.
        state.minMaxAABB = MinMaxAABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    MinMaxAABB box(Vector3f(FLT_MAX, FLT_MAX, FLT_MAX), Vector3f(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    // The job takes the renderer's kind and scales from the first pass; the main thread looks the
    // renderer up once for the procedural test and the stretched test below.
    const ParticleSystemRenderer* renderer = rendererFromState ? nullptr : system.GetRenderer();
    const bool stretched = rendererFromState ? state.rendererStretched : ParticleSystem::IsStretched(renderer);
    const float lengthScale =
        !stretched ? 0.0f : rendererFromState ? state.rendererLengthScale : renderer->GetLengthScale();
    const float velocityScale =
        !stretched ? 0.0f : rendererFromState ? state.rendererVelocityScale : renderer->GetVelocityScale();
    // As CanBeCulled, with the kind found above.
    const bool predicted =
        !stretched && system.m_State->supportsProcedural && !system.m_State->invalidateProcedural;
    if (predicted)
    {
        // Predicted from the settings: where a particle can be within the longest lifetime.
        const float lifetime = system.m_InitialModule.GetLifeTimeCurve().FindMinMax().y;
        // x is the slowest and y the fastest start speed. Both matter, as a negative speed sends
        // particles backwards.
        const Vector2f speed = system.m_InitialModule.GetSpeedCurve().FindMinMax();
        if (system.m_ShapeModule.GetEnabled())
        {
            MinMaxAABB shape;
            system.m_ShapeModule.CalculateProceduralBounds(shape, state.emitterScale, speed * lifetime);
            box.Encapsulate(shape.m_Min);
            box.Encapsulate(shape.m_Max);
        }
        else
        {
            // Every particle starts at the emitter heading along its z axis.
            const Vector3f zAxis(0.0f, 0.0f, 1.0f);
            // The path runs from the emitter to the farthest point at either speed. Speeds from -1
            // to 3 with a lifetime of 2 give z from -2 to 6.
            box.Encapsulate(Vector3f::zero);
            box.Encapsulate(zAxis * (speed.x * lifetime));
            box.Encapsulate(zAxis * (speed.y * lifetime));
        }
        // The velocity and force modules move particles by at most their integrated ranges.
        MinMaxAABB moved;
        if (system.m_VelocityModule->GetEnabled())
        {
            system.m_VelocityModule->CalculateProceduralBounds(moved, state.localToWorld, lifetime);
            // The two motions add up, so their ranges do too: the minimum grows by the minimum and
            // the maximum by the maximum.
            box.m_Min += moved.m_Min;
            box.m_Max += moved.m_Max;
        }
        if (system.m_ForceModule->GetEnabled())
        {
            system.m_ForceModule->CalculateProceduralBounds(moved, state.localToWorld, lifetime);
            box.m_Min += moved.m_Min;
            box.m_Max += moved.m_Max;
        }
        // The distance fallen in the longest lifetime, half of g times t squared: gravity of -9.81
        // over 2 s gives -19.62.
        const Vector3f fall = system.m_InitialModule.GetGravity(*system.m_ReadOnlyState, state) *
                              (lifetime * lifetime * 0.5f);
        // Gravity widens the box on the side it pulls towards and no further, because a young
        // particle has hardly fallen and the other side must still hold it.
        for (int axis = 0; axis < 3; ++axis)
        {
            box.m_Max[axis] += fall[axis] > 0.0f ? fall[axis] : 0.0f;
            box.m_Min[axis] += fall[axis] < 0.0f ? fall[axis] : 0.0f;
        }
    }
    else
        for (size_t i = 0; i < count; ++i)
            box.Encapsulate(particles.position[i]);
    if (stretched)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f velocity = particles.velocity[i] + particles.animatedVelocity[i];
            const float speedSq = SqrMagnitude(velocity);
            // Below this speed a particle adds no tail, which also keeps the square root in the
            // next line away from 0.
            if (speedSq <= kStretchedSpeedSq)
                continue;
            // The tail lies behind the particle. With length scale 2, size 0.5, speed 4, velocity
            // scale 0.1 and no animated velocity, k is 2 x 0.5 / 4 + 0.1 = 0.35 and the tail ends
            // 1.4 units back.
            const float k = lengthScale * particles.size[i] / std::sqrt(speedSq) + velocityScale;
            box.Encapsulate(particles.position[i] - particles.velocity[i] * k);
        }
    }
    // Positions alone would cut particles at the edge, so the box grows by a margin from the
    // largest size: a curve maximum of 2 gives 1.42.
    const float sized = system.m_InitialModule.GetSizeCurve().FindMinMax().y * kBoundsSizeFactor;
    // maxSize is the largest size a script has passed in, which the size curve knows nothing
    // about.
    float margin = state.maxSize > sized ? state.maxSize : sized;
    // The size modules scale the drawn size by at most their curves' maxima.
    if (system.m_SizeModule->GetEnabled())
        margin *= std::max(system.m_SizeModule->GetCurve().FindMinMax().y, 0.0f);
    // A negative maximum counts as 0, since a negative margin would shrink the box.
    if (system.m_SizeBySpeedModule->GetEnabled())
        margin *= std::max(system.m_SizeBySpeedModule->GetCurve().FindMinMax().y, 0.0f);
    box.m_Min -= Vector3f(margin, margin, margin);
    box.m_Max += Vector3f(margin, margin, margin);
    state.minMaxAABB = box;
}

// Emission -----------------------------------------------------------------------------------------

size_t ParticleSystem::AddNewParticles(const ParticleSystem& system, ParticleSystemParticles& particles, size_t n)
{
    const size_t old = particles.array_size();
    const size_t cap = (size_t)(unsigned)system.GetMaxNumParticles();
    // Particles beyond the limit are dropped: with 990 stored, a limit of 1000 and 20 wanted, the
    // store grows to 1000. When the limit was lowered below the stored count, nothing is added and
    // nothing is removed. Callers read array_size to see how many they got.
    const size_t grown = old + n < cap ? old + n : (old > cap ? old : cap);
    particles.array_resize(grown);
    return old < grown ? old : grown;
}

// Creates the particles of one time-driven step. The state's emission accumulator must be as
// EmitFromModules left it, because StartModules works out each birth time from it.
void ParticleSystem::StartParticles(ParticleSystem& system, ParticleSystemParticles& particles, float, float toT,
                                    float dt, size_t numContinuous, size_t amount, float frameOffset)
{
    if (amount == 0)
        return;
    ParticleSystemState& state = *system.m_State;
    const size_t from = AddNewParticles(system, particles, amount);
    StartModules(system, *system.m_ReadOnlyState, state, state.emissionState, state.emitterVelocity,
                 SimulationMatrix(*system.m_ReadOnlyState, state), particles, from, dt, toT, numContinuous,
                 frameOffset);
}

// The procedural counterpart of StartParticles: no particle is created, the emission is written
// down for UpdateProcedural to rebuild from.
void ParticleSystem::StartParticlesProcedural(ParticleSystem& system, ParticleSystemParticles&, float, float toT,
                                              float dt, size_t numContinuous, size_t amount, float)
{
    ParticleSystemState& state = *system.m_State;
    size_t total = 0;
    for (const ParticleSystemEmitReplay& record : state.emitReplay)
        total += (size_t)(unsigned)record.particleCount;
    const size_t cap = (size_t)(unsigned)system.GetMaxNumParticles();
    // The particle limit is applied to the sum of the records: with a limit of 100 and 95
    // recorded, an emission of 10 is recorded as 5. A record counts in full until UpdateProcedural
    // removes it.
    const size_t count = amount + total < cap ? amount : (cap > total ? cap - total : 0);
    if (count == 0)
        return;
    ParticleSystemEmitReplay record;
    record.t = toT;
    record.aliveTime = 0.0f;
    record.emissionAccumulator = state.emissionState.toEmitAccumulator;
    // The spacing is a fraction of the step, so times dt it becomes the seconds between two
    // continuous particles.
    record.emissionGap = state.emissionState.particleSpacing * dt;
    record.particleCount = (int)count;
    record.numContinuous = (int)numContinuous;
    record.reserved = 0;
    state.emitReplay.push_back(record);
}

void ParticleSystem::UpdateProcedural(ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                                      ParticleSystemState& state, ParticleSystemParticles& particles)
{
    // The store is rebuilt from the records on each call, so nothing from the last frame may
    // remain.
    particles.array_resize(0);
    const Matrix4x4f matrix = SimulationMatrix(settings, state);
    const Vector3f gravity = system.m_InitialModule.GetGravity(settings, state);
    const MinMaxCurve& speed = system.m_InitialModule.GetSpeedCurve();
    for (size_t r = 0; r < state.emitReplay.size();)
    {
        const ParticleSystemEmitReplay& record = state.emitReplay[r];
        const size_t first = particles.array_size();
        // Only the particles still alive come back, with their remaining lifetimes.
        system.m_InitialModule.GenerateProcedural(settings, state, particles, record);
        // A record goes once its last particle has died, which also frees its share of the
        // particle limit.
        if (particles.array_size() == first)
        {
            // Nothing of this emission lives on: the last record moves here and is examined next.
            state.emitReplay[r] = state.emitReplay.back();
            state.emitReplay.pop_back();
            continue;
        }
        if (system.m_ShapeModule.GetEnabled())
            system.m_ShapeModule.Start(settings, state, particles, matrix, first, record.t);
        const float normalizedT = record.t / settings.lengthInSec;
        for (size_t i = first; i < particles.array_size(); ++i)
        {
            const float age = particles.startLifetime[i] - particles.lifetime[i];
            Vector3f velocity =
                particles.velocity[i] * Evaluate(speed, normalizedT, ParticleRandomFromSeed(particles.randomSeed[i]));
            // Position and velocity in closed form from the age, instead of step by step. The
            // position needs the start velocity, so gravity is added to it one line later. With
            // velocity 2, gravity -10 and age 0.5 the particle moves 1 - 1.25 = -0.25 and ends at
            // velocity -3.
            particles.position[i] += velocity * age + gravity * (age * age * 0.5f);
            velocity += gravity * age;
            particles.velocity[i] = velocity;
        }
        ++r;
    }
    if (system.m_RotationModule->GetEnabled())
        system.m_RotationModule->UpdateProcedural(state, particles);
    if (system.m_VelocityModule->GetEnabled())
        system.m_VelocityModule->UpdateProcedural(settings, state, particles);
    if (system.m_ForceModule->GetEnabled())
        system.m_ForceModule->UpdateProcedural(settings, state, particles);
}

// Gives the new particles, from fromIndex to the end, their start values and then advances each by
// the part of the step it has already lived. A frame's particles thus lie spread along the
// emitter's path instead of in clumps. dt is the length of the step and t the cycle time at its
// end.
void ParticleSystem::StartModules(ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                                  ParticleSystemState& state, const ParticleSystemEmissionState& emissionState,
                                  const Vector3f& velocity, const Matrix4x4f& matrix,
                                  ParticleSystemParticles& particles, size_t fromIndex, float dt, float t,
                                  size_t numContinuous, float frameOffset)
{
    system.m_InitialModule.Start(settings, state, particles, matrix, fromIndex, t);
    if (system.m_ShapeModule.GetEnabled())
        system.m_ShapeModule.Start(settings, state, particles, matrix, fromIndex, t);
    size_t count = particles.array_size();
    const float normalizedT = t / settings.lengthInSec;
    const MinMaxCurve& speed = system.m_InitialModule.GetSpeedCurve();
    const Vector3f inherited = velocity * system.m_InitialModule.GetInheritVelocity();
    // Up to here velocity holds the start direction; the start speed scales it and the inherited
    // share of the emitter's velocity is added.
    for (size_t i = fromIndex; i < count; ++i)
        particles.velocity[i] =
            particles.velocity[i] * Evaluate(speed, normalizedT, ParticleRandomFromSeed(particles.randomSeed[i])) +
            inherited;
    for (size_t i = fromIndex; i < count;)
    {
        // k is the birth order that sets the birth time. After a death the last particle moves
        // into slot i and takes the same k.
        const size_t k = i - fromIndex;
        float f = 0.0f;
        // Only the continuous particles are spread; those of bursts keep f at 0 and are born at
        // the end of the step.
        if (k < numContinuous)
        {
            // f is the part of the step the particle has lived. An accumulator of 0.25 with a
            // spacing of 0.5 gives 0.125 for the first and 0.625 for the second.
            f = (emissionState.toEmitAccumulator + (float)k) * emissionState.particleSpacing;
            f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
        }
        const float age = f * dt;
        UpdateModulesPreSimulationIncremental(system, settings, state, particles, i, i + 1, age);
        // Moves the particle back to where the emitter was at its birth, counting the steps of the
        // frame still to run. At velocity 10, dt 0.02, f 0.5 and frameOffset 2 that is 10 x 2.5 x
        // 0.02 = 0.5 units. In local simulation the emitter velocity is zero and nothing moves.
        particles.position[i] -= velocity * ((f + frameOffset) * dt);
        particles.lifetime[i] -= age;
        // A lifetime shorter than the particle's age means that it was born and died within the
        // step; its death sub-emitters still fire.
        if (particles.lifetime[i] < 0.0f && count > 0)
        {
            KillParticle(settings, state, particles, i, count);
            if (i >= count)
                break;
            continue; // the particle now in slot i, with the same k
        }
        // The particle's own movement since its birth, after the modules above have set its
        // velocity for that time.
        particles.position[i] += (particles.velocity[i] + particles.animatedVelocity[i]) * (f * dt);
        if (particles.usesRotationalSpeed)
            particles.rotation[i] += particles.rotationalSpeed[i] * f * dt;
        if (system.m_SubModule->GetEnabled())
            system.m_SubModule->Update(settings, state, particles, i, i + 1, age);
        ++i;
    }
    // KillParticle lowered only the local count, so the dead slots at the end are cut off here.
    particles.array_resize(count);
}

// Moves particles from the staging store to the end of the live one. The room has to be made
// first, as the merge copies into slots that must exist. The particle limit was applied when they
// were staged and is not applied again.
void ParticleSystem::AddStagingBuffer(ParticleSystem& system)
{
    ParticleSystemParticles& staging = system.m_ParticlesStaging;
    const size_t n = staging.array_size();
    if (n == 0)
        return;
    ParticleSystemParticles& live = system.m_Particles;
    const size_t old = live.array_size();
    live.array_resize(old + n);
    live.array_merge_preallocated(staging, (int)old, live.usesAxisOfRotation, live.numEmitAccumulators > 0);
    staging.array_resize(0);
}

// Collects the enabled sub-emitters by kind for the coming update and returns their number. The
// job works from these copies of the emission settings, so the lists must be filled before it
// starts.
int ParticleSystem::SetupSubEmitters(ParticleSystem& system, ParticleSystemState& state)
{
    const SubModule& sub = system.GetSubModule();
    if (!sub.GetEnabled())
        return 0;
    // The order is that of the kinds, birth, collision and death, because kind indexes both this
    // table and the recorded commands.
    dynamic_array<ParticleSystemSubEmitterData>* lists[SubModule::kSubEmitterTypeCount] = {
        &state.subEmitterBirth, &state.subEmitterCollision, &state.subEmitterDeath};
    int total = 0;
    for (int kind = 0; kind < SubModule::kSubEmitterTypeCount; ++kind)
    {
        ParticleSystem* emitters[SubModule::kSubEmittersPerType];
        const int count = sub.GetSubEmitterPtrs(kind, emitters);
        dynamic_array<ParticleSystemSubEmitterData>& list = *lists[kind];
        list.clear();
        list.resize_initialized((size_t)count, ParticleSystemSubEmitterData());
        for (int i = 0; i < count; ++i)
        {
            ParticleSystem& emitter = *emitters[i];
            ParticleSystemSubEmitterData& data = list[(size_t)i];
            data.emitter = &emitter;
            data.emissionData = emitter.GetEmissionModule().GetEmissionDataRef();
            if (kind == SubModule::kSubEmitterBirth)
            {
                data.startDelay = emitter.GetStartDelay();
                // A looping sub-emitter never reaches the end of its length, so birth emission
                // goes on for as long as the parent particle lives.
                data.lengthInSec = emitter.GetLoop() ? FLT_MAX : emitter.GetLengthInSec();
                data.startLifetime = emitter.GetStartLifeTime();
            }
            // A sub-emitter emits when its parent tells it to, so its own emission is stopped. Its
            // particles then do not follow from its own settings and clock, which rules out the
            // procedural path.
            emitter.m_State->stopEmitting = true;
            emitter.m_State->invalidateProcedural = true;
            emitter.m_State->isSubEmitter = true;
        }
        total += count;
    }
    return total;
}

// Creates the particles of the recorded commands. Sub-emitters are looked up again by kind and
// index, so the list sent along with the command is not needed and an index past the current count
// is skipped.
void ParticleSystem::PlaybackSubEmitterCommandBuffer(const ParticleSystem& system, ParticleSystemState& state)
{
    ParticleSystem* emitters[SubModule::kSubEmitterTypeCount][SubModule::kSubEmittersPerType];
    int counts[SubModule::kSubEmitterTypeCount];
    for (int kind = 0; kind < SubModule::kSubEmitterTypeCount; ++kind)
        counts[kind] = system.GetSubModule().GetSubEmitterPtrs(kind, emitters[kind]);
    for (const SubEmitterEmitCommand& command : state.subEmitterCommandBuffer)
    {
        const int kind = command.subEmitterType;
        if (kind < 0 || kind >= SubModule::kSubEmitterTypeCount || command.subEmitterIndex < 0 ||
            command.subEmitterIndex >= counts[kind])
            continue;
        // Mode 0 writes into the live store. That needs the target's job to be finished, which
        // SyncJobs sees to before it calls Update2.
        if (ParticleSystem* target = emitters[kind][command.subEmitterIndex])
            Emit(*target, command, 0);
    }
    state.subEmitterCommandBuffer.clear();
}

// Carries out one sub-emission in the target system: builds a matrix at the parent particle that
// looks along its velocity, starts the particles there and lets them catch up on the time since
// the command was recorded. Mode 0 fills the live store, other modes the staging store.
void ParticleSystem::Emit(ParticleSystem& system, const SubEmitterEmitCommand& command, int mode)
{
    if (command.particlesToEmit <= 0)
        return;
    const ParticleSystemReadOnlyState& settings = *system.m_ReadOnlyState;
    ParticleSystemState& state = *system.m_State;
    const float speed = Magnitude(command.velocity);
    const Vector3f dir = speed > 0.00001f ? command.velocity / speed : Vector3f::zero;
    const Vector3f zAxis(0.0f, 0.0f, 1.0f);
    // Picks an up vector that is not parallel to dir. Heading along x gives d = 0 and up = z;
    // heading along z gives d = 1 and up = y; between them the two are blended.
    const float d = std::fabs(Dot(dir, zAxis));
    const Vector3f up = zAxis * (1.0f - d) + Vector3f(0.0f, 1.0f, 0.0f) * d;
    Matrix3x3f rotation;
    Matrix4x4f matrix;
    // A particle at rest has a zero direction and no rotation can be made from it, so the identity
    // is used.
    if (LookRotationToMatrix(dir, up, &rotation))
        matrix = rotation;
    else
        matrix.SetIdentity();
    matrix.SetPosition(command.position);
    Vector3f velocity = command.velocity;
    // Commands are in world space; a target that simulates locally needs position, rotation and
    // velocity in its own space.
    if (settings.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyMatrices3x4(state.worldToLocal, matrix, local);
        matrix = local;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    const float time = settings.looping ? std::fmod(command.parentT, settings.lengthInSec) : command.parentT;
    ParticleSystemParticles& target = mode == 0 ? system.m_Particles : system.m_ParticlesStaging;
    // Has to be read before the particles are added.
    const bool wasEmpty = target.array_size() == 0;
    const size_t from = AddNewParticles(system, target, (size_t)command.particlesToEmit);
    StartModules(system, settings, state, command.emissionState, velocity, matrix, target, from, command.deltaTime,
                 time, (size_t)command.numContinuous, 0.0f);
    // A target that was empty may have left the manager's list, so it is started again. With
    // stopEmitting set it makes no particles of its own, and EndUpdateAll takes it out once the
    // last one is dead.
    if (wasEmpty && IsActiveSystem(system))
    {
        state.playing = true;
        state.stopEmitting = true;
        system.AddToManager();
    }
    const float fixedDt = FixedDeltaTime();
    // The guard keeps a zero fixed step from looping forever. A command 0.05 s old with a fixed
    // step of 0.02 runs two steps and drops the remaining 0.01; from limits them to the new
    // particles.
    if (fixedDt > kMinFrameTime)
        for (float left = command.timeAlive; fixedDt <= left; left -= fixedDt)
            UpdateModulesIncremental(system, settings, state, target, from, fixedDt);
}

// Estimates how many commands one sub-emitter can cause in the coming frame, by walking the
// frame's steps and emitting into a local accumulator, so the real one is not touched. Deaths are
// not subtracted.
size_t ParticleSystem::CalculateMaximumSubEmitterEmitCount(ParticleSystem& system, ParticleSystemState& state,
                                                           float dt, bool fixedTimeStep)
{
    const ParticleSystemReadOnlyState& settings = *system.m_ReadOnlyState;
    const float step = StepFor(dt, fixedTimeStep);
    size_t n = system.m_Particles.array_size();
    size_t sum = 0;
    ParticleSystemEmissionState local;
    if (step > 0.0f && step <= dt)
    {
        float fromT = state.t;
        float left = dt;
        do
        {
            left -= step;
            const float x = (dt - left) + fromT;
            float toT;
            float span;
            if (!settings.looping)
            {
                toT = x < settings.lengthInSec ? x : settings.lengthInSec;
                span = toT - fromT;
            }
            else
            {
                toT = std::fmod(x, settings.lengthInSec);
                span = step;
            }
            size_t numContinuous = 0;
            n += EmitFromModules(system, local, numContinuous, state.emitterVelocity, fromT, toT, span);
            // Each particle may trigger once per step, so the counts add up. Ten particles and two
            // steps of 3 new ones give n = 13 and 16 and a sum of 29; with the final n and 5 spare
            // the result is 50.
            sum += n;
            fromT = toT;
        } while (step <= left);
    }
    return n + 5 + sum;
}

// The longest time from a particle's birth until the last particle of its sub-emitter chain dies,
// or 0 without sub-emitters. ComputePrewarmStartParameters uses it to see how far back it has to
// start.
float ParticleSystem::CalculateSubEmitterMaximumLifeTime(float parentLifetime) const
{
    dynamic_array<const ParticleSystem*> visited(kMemTempAlloc);
    visited.push_back(this);
    return CalculateSubEmitterMaximumLifeTime(parentLifetime, visited);
}

float ParticleSystem::CalculateSubEmitterMaximumLifeTime(float parentLifetime,
                                                        dynamic_array<const ParticleSystem*>& visited) const
{
    // A chain that leads back to a system already on it ends there (files may hold cycles).
    ParticleSystem* slots[SubModule::kSubEmitterTypeCount * SubModule::kSubEmittersPerType];
    GetSubModule().GetSubEmitterPtrs(slots);
    float result = 0.0f;
    for (ParticleSystem* sub : slots)
    {
        if (sub == nullptr || sub == this)
            continue;
        // Worst case: the sub-emission comes at the very end of the parent's life. A parent of 2
        // s, a sub-emitter of 3 s and its own sub-emitter of 1 s give 5, then 6.
        const float life = sub->m_InitialModule.GetLifeTimeCurve().FindMinMax().y + parentLifetime;
        result = life > result ? life : result;
        bool seen = false;
        for (const ParticleSystem* v : visited)
            seen = seen || v == sub;
        if (seen)
            continue;
        // visited holds the current chain, not all systems met so far: the entry is taken off
        // again, so a system reached by two branches is followed in both.
        visited.push_back(sub);
        const float chain = sub->CalculateSubEmitterMaximumLifeTime(life, visited);
        visited.pop_back();
        result = chain > result ? chain : result;
    }
    return result;
}

// A script's request for count particles now, whatever the emission module says. An inactive
// system gets the particles but is not started.
void ParticleSystem::Emit(int count)
{
    if (count <= 0)
        return;
    // A job may still be working on m_Particles, and adding to the store could move its arrays.
    SyncJobs();
    ParticleSystemState& state = *m_State;
    if (IsActiveSystem(*this))
    {
        state.playing = true;
        state.stopEmitting = true;
        AddToManager();
    }
    // The particles must start at the emitter's present place, but the state has to look untouched
    // afterwards: Update0 takes the emitter velocity from the stored position, and a refreshed one
    // would hide the movement made so far in this frame.
    const Matrix4x4f oldLocalToWorld = state.localToWorld;
    const Matrix4x4f oldWorldToLocal = state.worldToLocal;
    const bool oldIsGeneralInverse = state.worldToLocalIsGeneralInverse;
    const Vector3f oldScale = state.emitterScale;
    const bool oldSourceKept = state.transformSourceKept;
    float oldSource[10];
    std::memcpy(oldSource, state.transformSource, sizeof(oldSource));
    RefreshTransform(*this, state);
    const size_t from = AddNewParticles(*this, m_Particles, (size_t)count);
    // With a dt of 0 and no continuous particles, each one has an age of 0 and starts exactly at
    // the emitter.
    StartModules(*this, *m_ReadOnlyState, state, state.emissionState, state.emitterVelocity,
                 SimulationMatrix(*m_ReadOnlyState, state), m_Particles, from, 0.0f, state.t, 0, 0.0f);
    state.localToWorld = oldLocalToWorld;
    state.worldToLocal = oldWorldToLocal;
    state.worldToLocalIsGeneralInverse = oldIsGeneralInverse;
    state.emitterScale = oldScale;
    // The source is put back with the matrices. If it stayed new, RefreshTransform would find the
    // transform unchanged and keep the old matrices.
    state.transformSourceKept = oldSourceKept;
    std::memcpy(state.transformSource, oldSource, sizeof(oldSource));
}

void ParticleSystem::EmitParticleExternal(ParticleSystemParticle* particle)
{
    ParticleSystemState& state = *m_State;
    // A particle given by a script cannot be rebuilt from the settings, so bounds may no longer be
    // predicted from them either.
    state.invalidateProcedural = true;
    if (particle->lifetime > particle->startLifetime)
        particle->lifetime = particle->startLifetime;
    state.maxSize = particle->size > state.maxSize ? particle->size : state.maxSize;
    // Written so that a NaN lifetime is turned away as well as one of 0 or less.
    if (!(particle->lifetime > 0.0f))
        return;
    if (IsActiveSystem(*this))
    {
        state.playing = true;
        state.stopEmitting = true;
        AddToManager();
    }
    m_Particles.AddParticle(particle);
    // A playing system gets its bounds from its next update; one that is not playing would keep
    // the old box.
    if (!state.playing)
        UpdateBounds(*this, m_Particles, state);
}

void ParticleSystem::SetParticlesExternal(const ParticleSystemParticle* particles, int count)
{
    ParticleSystemState& state = *m_State;
    state.invalidateProcedural = true;
    // A null array or a negative count empties the system.
    count = particles != nullptr && count > 0 ? count : 0;
    // The script's records carry the optional values too, so their arrays must exist before the
    // copy.
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.SetUsesAxisOfRotation();
    m_Particles.SetUsesEmitAccumulator(ParticleSystemParticles::kMaxNumEmitAccumulators);
    m_Particles.array_resize((size_t)count);
    m_Particles.CopyFromArrayAOS(particles, count);
    // Dropped records fire their death sub-emitters at once (a script's call records nothing).
    const bool subEmitters = SetupSubEmitters(*this, state) > 0;
    const bool recorded = state.recordSubEmitterCommands;
    // With recording off, the kills below emit into the sub-emitters directly. The old value is
    // put back afterwards, as a frame's update may rely on it.
    state.recordSubEmitterCommands = false;
    size_t alive = (size_t)count;
    for (size_t i = 0; i < alive;)
    {
        // Age is startLifetime minus lifetime and would be negative otherwise.
        if (m_Particles.lifetime[i] > m_Particles.startLifetime[i])
            m_Particles.lifetime[i] = m_Particles.startLifetime[i];
        if (m_Particles.size[i] > state.maxSize)
            state.maxSize = m_Particles.size[i];
        if (m_Particles.lifetime[i] < 0.0f)
        {
            KillParticle(*m_ReadOnlyState, state, m_Particles, i, alive);
            continue;
        }
        ++i;
    }
    m_Particles.array_resize(alive);
    state.recordSubEmitterCommands = recorded;
    // No Update2 follows this call, so the lists SetupSubEmitters filled are released here.
    if (subEmitters)
        state.ClearSubEmitterCommandBuffer();
    if (!state.playing)
        UpdateBounds(*this, m_Particles, state);
}

void ParticleSystem::GetParticlesExternal(ParticleSystemParticle* particles, int count)
{
    // The copy writes the optional values into each record, so their arrays are created even for a
    // call that only reads.
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.SetUsesAxisOfRotation();
    m_Particles.SetUsesEmitAccumulator(ParticleSystemParticles::kMaxNumEmitAccumulators);
    const int stored = (int)m_Particles.array_size();
    count = count < stored ? count : stored;
    if (particles != nullptr && count > 0)
        m_Particles.CopyToArrayAOS(particles, count);
}

int ParticleSystem::GetSafeCollisionEventSize() const
{
    return (int)m_Particles.collisionEvents.GetCollisionEventCount();
}

int ParticleSystem::GetCollisionEventsExternal(int instanceID, MonoParticleCollisionEvent* events, int size) const
{
    if (events == nullptr || size <= 0)
        return 0;
    return m_Particles.collisionEvents.GetCollisionEvents(instanceID, events, size);
}

// Prewarm and culling ------------------------------------------------------------------------------

bool ParticleSystem::ComputePrewarmStartParameters(float& simulatedTime, float t)
{
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const float fixedDt = FixedDeltaTime();
    const float lifetime = m_InitialModule.GetLifeTimeCurve().FindMinMax().y;
    const float length = settings.lengthInSec;
    if (!settings.looping && t > length + lifetime)
        return false;
    // A particle older than the longest lifetime, sub-emitter chain included, is dead by time t,
    // so simulating the last span seconds is enough.
    float span = lifetime;
    if (GetSubModule().GetEnabled())
    {
        const float chain = CalculateSubEmitterMaximumLifeTime(lifetime);
        span = chain > span ? chain : span;
    }
    // The remainder moves the start onto a whole number of fixed steps. With t = 10.01, a span of
    // 3 and steps of 0.02, r is 0.01, the start is 7 and 3.01 s are simulated.
    const float r = std::fmod(t, fixedDt);
    simulatedTime = span + r;
    float start = t - span - r;
    float sign = 1.0f;
    float stepped;
    if (!settings.prewarm)
    {
        // Without prewarm nothing exists before time 0: with t = 1 and a span of 3, the start is 0
        // and 1 s is simulated.
        simulatedTime = simulatedTime < t ? simulatedTime : t;
        start = start > 0.0f ? start : 0.0f;
        stepped = start;
    }
    else
    {
        // With prewarm the start may lie before time 0 and is moved up by whole cycles. With t =
        // 0, a span of 3 and a length of 5 it is -3, so stepped is 3 and the start becomes 2 in
        // the cycle before.
        sign = start < 0.0f ? -1.0f : 1.0f;
        stepped = std::fabs(start);
        while (start < 0.0f)
            start += length;
    }
    m_State->t = std::fmod(start, length);
    // At large values adding one fixed step no longer changes a float, and the loop below would
    // not end.
    if (!(start + fixedDt > start) || !((start + stepped) + fixedDt > start + stepped))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is "
                          "likely a too large value.",
                          this);
        return false;
    }
    ParticleSystemEmissionState local;
    // Steps through the emission for its accumulator alone; the amounts are thrown away, so the
    // simulation starts with a fraction of a particle already owed.
    for (float cur = start; cur + 0.0001f < start + stepped; cur += fixedDt)
    {
        size_t numContinuous = 0;
        EmitFromModules(*this, local, numContinuous, Vector3f::zero, std::fmod(cur, length),
                        std::fmod(cur + fixedDt, length), fixedDt);
    }
    float accumulator = local.toEmitAccumulator;
    // For a start before time 0 the walk stands for time running backwards, so the rest of the
    // fraction is taken: 0.3 becomes 0.7.
    if (sign <= 0.0f)
        accumulator = 1.0f - accumulator;
    m_State->emissionState.toEmitAccumulator = accumulator + 0.0001f;
    return true;
}

// Drops the particles of a system nobody sees and takes it off the update list, noting the time.
// Nothing is lost for good, since RendererBecameVisible simulates the system up to the present
// again.
void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    ParticleSystemState& state = *m_State;
    state.culled = true;
    m_Particles.array_resize(0);
    m_ParticlesStaging.array_resize(0);
    state.emitReplay.clear();
    // A system that has stopped emitting has nothing to come back with, so RendererBecameVisible
    // leaves it alone.
    if (state.stopEmitting)
        state.playing = false;
    state.cullTime = GetGameTime().curTime;
    RemoveFromManager();
}

void ParticleSystem::RendererBecameInvisible()
{
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->IsInScene() && !m_State->culled && CanBeCulled())
        Cull();
}

void ParticleSystem::RendererBecameVisible()
{
    ParticleSystemState& state = *m_State;
    if (!state.culled)
        return;
    state.culled = false;
    if (state.stopEmitting || !state.playing || !IsWorldPlaying() || !CanBeCulled())
        return;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const double elapsed = GetGameTime().curTime - state.cullTime;
    // A single run whose last particle would have died in the meantime is ended instead of
    // simulated. With a start lifetime of 2, a length of 5, t = 4 and 4 s unseen, 7 is less than
    // 8.
    if (!settings.looping && (double)(GetStartLifeTime() + settings.lengthInSec) < (double)state.t + elapsed)
    {
        state.needRestart = true;
        state.stopEmitting = true;
        Clear(true);
        return;
    }
    // Total time since the start: 3 finished cycles of 5 s, t = 2 and 4 s unseen make 21 s.
    Simulate((float)(elapsed + (double)state.numLoops * settings.lengthInSec + state.t), true);
    Play(true);
}

namespace
{
// A constant needs no fitted curve; the others must fit the general polynomial form.
bool SupportsProcedural(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMMCScalar || CurvesSupportProcedural(curve.curves, curve.minMaxState);
}
bool SupportsProcedural(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return SupportsProcedural(x) && SupportsProcedural(y) && SupportsProcedural(z);
}
} // namespace

// Whether particles can be computed from their age alone, as UpdateProcedural does. Emission
// records hold no transform, so world simulation and distance emission are out; modules that need
// the step-by-step state are out as well, and the curves of the remaining ones must have a closed
// form.
bool ParticleSystem::DetermineSupportsProcedural(const ParticleSystem& system)
{
    const ParticleSystem& s = system;
    if (!system.GetReadOnlyState().moveWithTransform || system.GetIsDistanceEmitter() ||
        system.m_InitialModule.GetLifeTimeCurve().minMaxState > 1)
        return false;
    if (s.GetExternalForcesModule().GetEnabled() || s.GetClampVelocityModule().GetEnabled() ||
        s.GetRotationBySpeedModule().GetEnabled() || s.GetCollisionModule().GetEnabled() ||
        s.GetSubModule().GetEnabled())
        return false;
    if (s.m_RotationModule->GetEnabled() && !SupportsProcedural(s.m_RotationModule->GetCurve()))
        return false;
    const VelocityModule& velocity = *s.m_VelocityModule;
    if (velocity.GetEnabled() && !SupportsProcedural(velocity.GetXCurve(), velocity.GetYCurve(), velocity.GetZCurve()))
        return false;
    const ForceModule& force = *s.m_ForceModule;
    if (force.GetEnabled() && !SupportsProcedural(force.GetXCurve(), force.GetYCurve(), force.GetZCurve()))
        return false;
    // A force drawn anew in each frame has no closed form over a particle's age.
    return !(force.GetEnabled() && force.GetRandomizePerFrame());
}
