#pragma once

// The main settings of a particle system (serialized) and its run-time state (never serialized),
// with the records the emission and sub-emitter paths keep in the state.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>

class ParticleSystem;

struct ParticleSystemReadOnlyState
{
    float lengthInSec; // one cycle, in [0.1, 100000]
    float startDelay;  // at least 0
    float speed;       // at least 0
    UInt32 randomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool moveWithTransform; // local simulation space

    ParticleSystemReadOnlyState();
    void CheckConsistency();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(randomSeed, "randomSeed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        // The four flags are bytes in a row: the record ends aligned without a call.
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    }
};

// The emission accumulator of one system or one sub-emission.
struct ParticleSystemEmissionState
{
    float particleSpacing = 0.0f;   // 1 / continuous amount of the last step
    float toEmitAccumulator = 0.0f; // fraction of a continuous particle still owed

    void Clear()
    {
        toEmitAccumulator = 0.0f;
        particleSpacing = 0.0f;
    }
};

// The emission module's settings after its flag, as sub-emitters copy them.
struct ParticleSystemEmissionData
{
    enum
    {
        kMaxNumBursts = 4
    };
    int type = 0; // 0 time, 1 distance
    MinMaxCurve rate;
    float burstTime[kMaxNumBursts] = {0.0f, 0.0f, 0.0f, 0.0f};
    UInt16 burstParticleCount[kMaxNumBursts] = {30, 30, 30, 30};
    UInt8 burstCount = 0;
};

struct ParticleSystemSubEmitterData
{
    ParticleSystemEmissionData emissionData;
    float startLifetime = 0.0f; // birth sub-emitters only, as the two below
    float startDelay = 0.0f;
    float lengthInSec = 0.0f; // the largest float for a looping one
    ParticleSystem* emitter = nullptr;
};

// A sub-emission recorded on a job thread and played back on the main thread.
struct SubEmitterEmitCommand
{
    ParticleSystemEmissionState emissionState;
    Vector3f position;
    Vector3f velocity;
    int subEmitterType = 0; // 0 birth, 1 collision, 2 death
    int subEmitterIndex = 0;
    int particlesToEmit = 0;
    int numContinuous = 0;
    float deltaTime = 0.0f;
    float parentT = 0.0f;
    float timeAlive = 0.0f;
};
static_assert(sizeof(SubEmitterEmitCommand) == 60, "sub-emitter commands are fifteen words");

// One emission kept for the procedural simulation.
struct ParticleSystemEmitReplay
{
    float t;
    float aliveTime;
    float emissionAccumulator;
    float emissionGap;
    int particleCount;
    int numContinuous;
    UInt32 reserved;
};
static_assert(sizeof(ParticleSystemEmitReplay) == 28, "emission records are seven words");

struct ParticleSystemState
{
    // Written on the main thread, read by the update job.
    bool playing;
    bool isSubEmitter;
    bool recordSubEmitterCommands;
    bool supportsProcedural;
    bool invalidateProcedural;
    bool culled;
    // worldToLocal is the first pass's general 3D inverse of localToWorld: while the transform
    // stays as it was, the pass keeps it instead of inverting again.
    bool worldToLocalIsGeneralInverse;
    // Whether the renderer draws stretched billboards, as the first pass found it: the frame's job
    // tests this instead of looking the renderer up among the components on its own thread.
    bool rendererStretched;
    double cullTime;
    // The stretched renderer's scales as the first pass found them: a script may change or remove
    // the renderer while the job runs, and the job never reads it.
    float rendererLengthScale;
    float rendererVelocityScale;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity;
    Vector3f emitterScale;

    dynamic_array<ParticleSystemSubEmitterData> subEmitterBirth;
    dynamic_array<ParticleSystemSubEmitterData> subEmitterCollision;
    dynamic_array<ParticleSystemSubEmitterData> subEmitterDeath;
    // Caches of the external forces and collision modules, owned by them while an update runs.
    void* externalForcesCache = nullptr;
    int externalForcesCacheCount = 0;
    Plane* cachedPlanes = nullptr; // simulation space
    int numCachedPlanes = 0;
    // The local rotation, position and scale of the root transform localToWorld and emitterScale
    // were last taken from. They are a function of these alone, so while the bits stay the same
    // the first pass keeps them. Not kept for a transform with a parent.
    bool transformSourceKept = false;
    float transformSource[10] = {};

    // What the update job writes, on a line of its own: the main thread's passes write the
    // fields above every frame, and sharing a line would make each pass wait for the line the
    // job's processor last wrote.
    alignas(64) float accumulatedDt;
    float delayT;
    int rayBudget;
    int nextParticleToTrace;
    int numLoops;
    float t;
    float maxSize;
    MinMaxAABB minMaxAABB;
    ParticleSystemEmissionState emissionState;
    bool needRestart;
    bool stopEmitting;

    // The job appends to these, so their headers sit on lines of their own as well.
    alignas(64) dynamic_array<SubEmitterEmitCommand> subEmitterCommandBuffer;
    dynamic_array<ParticleSystemEmitReplay> emitReplay;

    ParticleSystemState();

    // Advances the cycle clock and the recorded commands' ages.
    void Tick(const ParticleSystemReadOnlyState& settings, float dt);
    void ClearSubEmitterCommandBuffer();

    template <class TransferFunction> void Transfer(TransferFunction&) {}
};
static_assert(offsetof(ParticleSystemState, subEmitterCommandBuffer) -
                      offsetof(ParticleSystemState, accumulatedDt) ==
                  64,
              "the job's fields fill one line");
static_assert(sizeof(ParticleSystemState) - offsetof(ParticleSystemState, subEmitterCommandBuffer) == 2 * 64,
              "the job's two array headers follow on lines of their own and end the state");
