/*
 * Sets the defaults of a particle system's settings and run-time state and moves its cycle clock.
 * CheckConsistency brings the settings back into range, so Tick can count on a cycle of at least
 * 0.1 s when it wraps or clamps the time. Sub-emitter lists and recorded commands gather in the
 * state during an update, and ClearSubEmitterCommandBuffer gives their memory back afterwards.
 */
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// An array already empty and unallocated is left unwritten: this runs for every system every frame,
// and most have nothing to free.
template <class T> void ReleaseHeld(dynamic_array<T>& array)
{
    if (array.data() != nullptr || array.capacity() != 0 || !array.owns_data())
        array.clear_dealloc();
}
} // namespace

ParticleSystemReadOnlyState::ParticleSystemReadOnlyState()
    : lengthInSec(5.0f)
    , startDelay(0.0f)
    , speed(1.0f)
    , randomSeed(0)
    , looping(true)
    , prewarm(false)
    , playOnAwake(true)
    , moveWithTransform(true)
{
}

void ParticleSystemReadOnlyState::CheckConsistency()
{
    // Written so that NaN lands on the lower bound.
    lengthInSec = lengthInSec >= 0.1f ? (lengthInSec <= 100000.0f ? lengthInSec : 100000.0f) : 0.1f;
    startDelay = startDelay >= 0.0f ? startDelay : 0.0f;
    speed = speed >= 0.0f ? speed : 0.0f;
}

ParticleSystemState::ParticleSystemState()
    : playing(false)
    , isSubEmitter(false)
    , recordSubEmitterCommands(false)
    , supportsProcedural(true)
    , invalidateProcedural(false)
    , culled(false)
    , worldToLocalIsGeneralInverse(false)
    , rendererStretched(false)
    , cullTime(0.0)
    , rendererLengthScale(0.0f)
    , rendererVelocityScale(0.0f)
    , emitterVelocity(0.0f, 0.0f, 0.0f)
    , emitterScale(1.0f, 1.0f, 1.0f)
    , accumulatedDt(0.0f)
    , delayT(0.0f)
    , rayBudget(0)
    , nextParticleToTrace(0)
    , numLoops(0)
    , t(0.0f)
    , maxSize(0.0f)
    , minMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
    , needRestart(true)
    , stopEmitting(false)
{
    // worldToLocalIsGeneralInverse starts false although both matrices are identity, so the first
    // RefreshTransform computes the pair.
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
}

void ParticleSystemState::Tick(const ParticleSystemReadOnlyState& settings, float dt)
{
    t += dt;
    for (SubEmitterEmitCommand& command : subEmitterCommandBuffer)
        command.timeAlive += dt;
    if (settings.looping)
    {
        // One cycle is taken off per call, so dt must not exceed the cycle: with a length of 5,
        // 4.99 plus 0.02 becomes 0.01 and numLoops goes up by one.
        if (t > settings.lengthInSec)
        {
            t -= settings.lengthInSec;
            numLoops += 1;
        }
    }
    else if (t > settings.lengthInSec)
        t = settings.lengthInSec;
}

void ParticleSystemState::ClearSubEmitterCommandBuffer()
{
    ReleaseHeld(subEmitterBirth);
    ReleaseHeld(subEmitterCollision);
    ReleaseHeld(subEmitterDeath);
    ReleaseHeld(subEmitterCommandBuffer);
}
