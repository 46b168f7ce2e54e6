// The per-frame update of a particle system as far as it goes so far: the main-thread set-up of
// the state, the advance of the cycle clock, the bounds and their hand-over to the renderer. The
// emission, the module updates, the update jobs, culling and prewarm join here.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

void ParticleSystem::SyncJobs()
{
    // No system runs on the job threads yet.
}

void ParticleSystem::Update0(ParticleSystem& system, const ParticleSystemReadOnlyState&,
                             ParticleSystemState& state, float, bool)
{
    Orvex::GameObject* go = system.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponentTransform() : nullptr;
    if (transform == nullptr)
        return;
    state.localToWorld = transform->GetLocalToWorldMatrixNoScale();
    Matrix4x4f::Invert_Full(state.localToWorld, state.worldToLocal);
    state.emitterScale = transform->GetWorldScaleLossy();
}

void ParticleSystem::Update1(ParticleSystem& system, ParticleSystemParticles&, float dt, bool, bool,
                             int rayBudget)
{
    ParticleSystemState& state = system.GetState();
    state.rayBudget = rayBudget;
    state.Tick(system.GetReadOnlyState(), dt);
}

void ParticleSystem::Update2(ParticleSystem& system, const ParticleSystemReadOnlyState&,
                             ParticleSystemState& state)
{
    state.ClearSubEmitterCommandBuffer();
    UpdateBounds(system, system.GetParticles(), state);
    if (ParticleSystemRenderer* renderer = system.GetRenderer())
    {
        MinMaxAABB bounds;
        ParticleSystemRenderer::CombineBoundsRec(system, bounds, true);
        renderer->Update(AABB(bounds));
    }
}

void ParticleSystem::UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& particles,
                                  ParticleSystemState& state)
{
    const size_t count = particles.array_size();
    if (count == 0)
    {
        // An empty system is a point at its emitter, in its simulation space.
        const Vector3f at =
            system.GetReadOnlyState().moveWithTransform ? Vector3f::zero : state.localToWorld.GetPosition();
        state.minMaxAABB = MinMaxAABB(at, at);
        return;
    }
    MinMaxAABB box;
    float largest = state.maxSize;
    for (size_t i = 0; i < count; ++i)
    {
        box.Encapsulate(particles.position[i]);
        largest = particles.size[i] > largest ? particles.size[i] : largest;
    }
    box.Expand(largest * 0.5f);
    state.minMaxAABB = box;
}

bool ParticleSystem::ComputePrewarmStartParameters(float& simulatedTime, float t)
{
    simulatedTime = t;
    return true;
}

void ParticleSystem::Cull()
{
    m_State->culled = true;
    RemoveFromManager();
}

void ParticleSystem::RendererBecameVisible()
{
    if (!m_State->culled)
        return;
    m_State->culled = false;
    if (m_State->playing)
        AddToManager();
}

void ParticleSystem::RendererBecameInvisible() {}

bool ParticleSystem::DetermineSupportsProcedural(const ParticleSystem& system)
{
    const ParticleSystem& s = system;
    if (!system.GetReadOnlyState().moveWithTransform || system.GetIsDistanceEmitter())
        return false;
    if (s.GetExternalForcesModule().GetEnabled() || s.GetClampVelocityModule().GetEnabled() ||
        s.GetRotationBySpeedModule().GetEnabled() || s.GetCollisionModule().GetEnabled() ||
        s.GetSubModule().GetEnabled())
        return false;
    return !(s.GetForceModule().GetEnabled() && s.GetForceModule().GetRandomizePerFrame());
}
