#pragma once

// One modular particle effect: its main settings, run-time state, sixteen modules and the store of
// its live particles (with a second store for particles other systems put into it). It offers the
// playback operations scripts and the engine use and stays on the particle manager's update list
// while it has work to do. Main thread; every operation on particles or state first waits for the
// system's update jobs (SyncJobs).

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

class ParticleSystemRenderer;

enum ParticleSystemSimulationSpace
{
    kSimLocal = 0,
    kSimWorld = 1
};

// The wake-up of a loaded system that must not start it, whatever playOnAwake says.
const int kAwakeFromLoadWithoutPlaying = 16;

class ParticleSystem final : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleSystem, Orvex::Component, 198)
    ParticleSystem(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    using Orvex::Component::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // The component's fields, the main settings, then the sixteen module blocks.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass() {}

    // Playback.
    void Play(bool autoPrewarm = true);
    void Stop();
    void Pause();
    // Advances synchronously by t seconds (from the start when restart) and leaves it paused.
    void Simulate(float t, bool restart);
    void Clear(bool updateBounds = true);
    bool IsPlaying() const { return m_State->playing; }
    bool IsStopped() const { return !m_State->playing && m_State->needRestart; }
    bool IsPaused() const { return !m_State->playing && !m_State->needRestart; }
    bool IsAlive() const { return !IsStopped() || m_Particles.array_size() != 0; }
    void AutoPrewarm();
    // Runs until the last particle is gone.
    void KeepUpdating();
    void AddToManager();
    void RemoveFromManager();
    int GetEmittersIndex() const { return m_EmittersIndex; }
    // The systems to update, in list order.
    static dynamic_array<ParticleSystem*>& GetActiveEmitters();

    // Settings.
    float GetLengthInSec() const { return m_ReadOnlyState->lengthInSec; }
    float GetStartDelay() const { return m_ReadOnlyState->startDelay; }
    void SetStartDelay(float value) { m_ReadOnlyState->startDelay = value; }
    bool GetLoop() const { return m_ReadOnlyState->looping; }
    void SetLoop(bool value) { m_ReadOnlyState->looping = value; }
    bool GetPlayOnAwake() const { return m_ReadOnlyState->playOnAwake; }
    void SetPlayOnAwake(bool value) { m_ReadOnlyState->playOnAwake = value; }
    int GetSimulationSpace() const { return m_ReadOnlyState->moveWithTransform ? kSimLocal : kSimWorld; }
    // 0 is local; every other value world.
    void SetSimulationSpace(int space) { m_ReadOnlyState->moveWithTransform = space == kSimLocal; }
    float GetPlaybackSpeed() const { return m_ReadOnlyState->speed; }
    void SetPlaybackSpeed(float value) { m_ReadOnlyState->speed = value; }
    UInt32 GetRandomSeed() const { return m_ReadOnlyState->randomSeed; }
    void SetRandomSeed(UInt32 value) { m_ReadOnlyState->randomSeed = value; }
    float GetSecPosition() const { return m_State->t; }
    void SetSecPosition(float value) { m_State->t = value; }
    size_t GetParticleCount() const { return m_Particles.array_size(); }
    bool GetEnableEmission() const { return m_EmissionModule.GetEnabled(); }
    void SetEnableEmission(bool value);
    float GetEmissionRate() const { return m_EmissionModule.GetEmissionDataRef().rate.scalar; }
    void SetEmissionRate(float value);
    float GetStartSpeed() const { return m_InitialModule.GetSpeedCurve().scalar; }
    void SetStartSpeed(float value);
    float GetStartSize() const { return m_InitialModule.GetSizeCurve().scalar; }
    void SetStartSize(float value);
    float GetStartRotation() const { return m_InitialModule.GetRotationCurve().scalar; }
    void SetStartRotation(float value);
    float GetStartLifeTime() const { return m_InitialModule.GetLifeTimeCurve().scalar; }
    void SetStartLifeTime(float value);
    ColorRGBAf GetStartColor() const;
    // Each channel clamped to [0, 1], times 255, plus 0.5, truncated.
    void SetStartColor(const ColorRGBAf& color);
    float GetGravityModifier() const { return m_InitialModule.GetGravityModifier(); }
    void SetGravityModifier(float value);
    int GetMaxNumParticles() const { return m_InitialModule.GetMaxNumParticles(); }
    void SetMaxNumParticles(int value) { m_InitialModule.SetMaxNumParticles(value); }
    size_t LimitParticleCount(size_t n) const;

    // Other operations.
    ParticleSystemParticles& GetParticles(int = 0) { return m_Particles; }
    const ParticleSystemParticles& GetParticles(int = 0) const { return m_Particles; }
    ParticleSystemParticles& GetParticlesStaging() { return m_ParticlesStaging; }
    void GetNumTiles(int& x, int& y) const;
    Matrix4x4f GetLocalToWorldMatrix() const { return m_State->localToWorld; }
    bool GetIsDistanceEmitter() const;
    void SetUsesRotationalSpeed();
    void SetUsesAxisOfRotation();
    void SetUsesEmitAccumulator(int count);
    void AllocateAllStructuresOfArrays();
    int GetRayBudget() const { return m_RayBudget; }
    void SetRayBudget(int budget) { m_RayBudget = budget; }
    void DidModifyMesh();
    void DidDeleteMesh();
    // Adds the renderer when the game object has none; its one material slot stays empty.
    void AddParticleSystemRenderer();
    // The renderer on this system's game object; null when there is none.
    ParticleSystemRenderer* GetRenderer() const;

    ParticleSystemReadOnlyState& GetReadOnlyState() { return *m_ReadOnlyState; }
    const ParticleSystemReadOnlyState& GetReadOnlyState() const { return *m_ReadOnlyState; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    const ForceModule& GetForceModule() const { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    const ExternalForcesModule& GetExternalForcesModule() const { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    const ClampVelocityModule& GetClampVelocityModule() const { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    const RotationBySpeedModule& GetRotationBySpeedModule() const { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    const CollisionModule& GetCollisionModule() const { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    const SubModule& GetSubModule() const { return *m_SubModule; }

    // The frame update's steps (ParticleSystemUpdate.cpp): the main-thread set-up before the
    // simulation, the simulation of dt seconds, and the main-thread finish after it.
    // The manager's frame: the first pass and the jobs, then the wait and the third pass.
    static void BeginUpdateAll();
    static void EndUpdateAll();
    // Waits for this frame's jobs and finishes every listed system; nothing when none are pending.
    static void SyncJobs();
    static void UpdateFunction(void* system);
    // One whole synchronous update on the main thread.
    static void Update(ParticleSystem& system, float dt, bool fixedTimeStep, bool useProcedural,
                       int rayBudget);
    static void Update0(ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                        ParticleSystemState& state, float dt, bool fixedTimeStep);
    // With rendererFromState (the frame's job) the passes take the renderer's kind and scales as
    // the first pass stored them in the state, and never look the renderer up.
    static void Update1(ParticleSystem& system, ParticleSystemParticles& particles, float dt,
                        bool fixedTimeStep, bool useProcedural, int rayBudget, bool rendererFromState = false);
    static void Update2(ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                        ParticleSystemState& state);
    static void UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& particles,
                             ParticleSystemState& state, bool rendererFromState = false);
    static void Update1Incremental(ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                                   ParticleSystemState& state, ParticleSystemParticles& particles,
                                   size_t fromIndex, float step, bool useProcedural,
                                   bool rendererFromState = false);
    static void UpdateModulesIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                                         ParticleSystemState& state, ParticleSystemParticles& particles,
                                         size_t fromIndex, float dt);
    // With leaveAnimatedVelocity the initial module leaves the animated velocities for the
    // integration to clear (allowed only where IntegrationClearsAnimatedVelocity says so).
    static void UpdateModulesPreSimulationIncremental(const ParticleSystem& system,
                                                      const ParticleSystemReadOnlyState& settings,
                                                      ParticleSystemState& state,
                                                      ParticleSystemParticles& particles, size_t fromIndex,
                                                      size_t toIndex, float dt,
                                                      bool leaveAnimatedVelocity = false);
    static bool IntegrationClearsAnimatedVelocity(const ParticleSystem& system);
    // With clearAnimatedVelocity the animated velocities of the range, not yet cleared for this
    // step, are cleared here and count as zero.
    static void SimulateParticles(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                                  ParticleSystemParticles& particles, size_t fromIndex, float dt,
                                  bool clearAnimatedVelocity = false);
    // Removes particle index (the last moves into its slot); its death sub-emitters fire.
    static void KillParticle(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                             ParticleSystemParticles& particles, size_t index, size_t& count);
    // The drawn colours, sizes and sheet indices of particles from..to-1 for the renderer.
    static void UpdateModulesNonIncremental(const ParticleSystem& system, const ParticleSystemParticles& particles,
                                            ParticleSystemParticlesTempData& temp, size_t fromIndex, size_t toIndex);
    // Shares the quality level's ray budget among the listed systems with world collision.
    static void AssignRayBudgets(int budget); // the quality level's budget given
    static bool SystemWannaRayCast(const ParticleSystem& system);
    static bool SystemWillRayCast(const ParticleSystem& system);
    bool CheckSupportsProcedural() const { return CanBeCulled(); }

    // Emission: starts particles fromIndex..last of particles, spread over the step dt.
    static void StartModules(ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                             ParticleSystemState& state, const ParticleSystemEmissionState& emissionState,
                             const Vector3f& velocity, const Matrix4x4f& matrix, ParticleSystemParticles& particles,
                             size_t fromIndex, float dt, float t, size_t numContinuous, float frameOffset);
    static void StartParticles(ParticleSystem& system, ParticleSystemParticles& particles, float fromT, float toT,
                               float dt, size_t numContinuous, size_t amount, float frameOffset);
    // Records an emission for the closed-form replay instead of starting particles.
    static void StartParticlesProcedural(ParticleSystem& system, ParticleSystemParticles& particles, float fromT,
                                         float toT, float dt, size_t numContinuous, size_t amount,
                                         float frameOffset);
    // Rebuilds the store from the recorded emissions at their ages.
    static void UpdateProcedural(ParticleSystem& system, const ParticleSystemReadOnlyState& settings,
                                 ParticleSystemState& state, ParticleSystemParticles& particles);
    // Grows the store by n within the particle cap; the old size.
    static size_t AddNewParticles(const ParticleSystem& system, ParticleSystemParticles& particles, size_t n);
    static void AddStagingBuffer(ParticleSystem& system);
    static int SetupSubEmitters(ParticleSystem& system, ParticleSystemState& state);
    static void PlaybackSubEmitterCommandBuffer(const ParticleSystem& system, ParticleSystemState& state);
    // mode 0 into the live store, 1 into the staging store.
    static void Emit(ParticleSystem& system, const SubEmitterEmitCommand& command, int mode);
    // EmissionModule::Emit on given emission data; the amount.
    static size_t EmitFromData(ParticleSystemEmissionState& emissionState, size_t& numContinuous,
                               const ParticleSystemEmissionData& data, const Vector3f& velocity, float fromT,
                               float toT, float dt, float length);
    // A sub-emitter's emission for parent particle particleIndex: into the sub-emitter's staging
    // store at once, or, while the parent records (it runs as a job), a command in the parent's
    // buffer while that has room.
    // The particle count of the emission (0 when none).
    static int RecordEmit(ParticleSystemEmissionState& emissionState, const ParticleSystemSubEmitterData& data,
                          const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                          const ParticleSystemParticles& particles, int kind, int index, size_t particleIndex,
                          float t, float dt, float length);
    static size_t CalculateMaximumSubEmitterEmitCount(ParticleSystem& system, ParticleSystemState& state, float dt,
                                                      bool fixedTimeStep);
    // The longest life of a chain of sub-emitters after a parent living parentLifetime.
    float CalculateSubEmitterMaximumLifeTime(float parentLifetime) const;
    // Script emission of count particles at once.
    void Emit(int count);
    void EmitParticleExternal(ParticleSystemParticle* particle);
    void SetParticlesExternal(const ParticleSystemParticle* particles, int count);
    void GetParticlesExternal(ParticleSystemParticle* particles, int count);
    int GetSafeCollisionEventSize() const;
    int GetCollisionEventsExternal(int instanceID, MonoParticleCollisionEvent* events, int size) const;

    // Where a restart's simulation begins; false when it cannot be computed.
    bool ComputePrewarmStartParameters(float& simulatedTime, float t);
    // Stops simulating an invisible system that can be caught up later.
    void Cull();
    // The renderer's visibility changes, which drive culling.
    void RendererBecameVisible();
    void RendererBecameInvisible();
    // The settings allow the closed-form simulation.
    static bool DetermineSupportsProcedural(const ParticleSystem& system);

  private:
    // The budgets in one walk over the list, with visit(system) at each listed system: the
    // frame's job records are built in the same walk.
    template <class Visit> static void AssignRayBudgets(int budget, Visit& visit);
    // Before the main thread's pass over system i: starts fetching the lines the pass reads of the
    // systems a few places further on.
    static void PrefetchAhead(const dynamic_array<ParticleSystem*>& emitters, size_t i);
    float CalculateSubEmitterMaximumLifeTime(float parentLifetime,
                                             dynamic_array<const ParticleSystem*>& visited) const;
    // Not a stretched-billboard renderer, and the procedural form is allowed.
    bool CanBeCulled() const;
    // The same with the system's renderer (GetRenderer()) already looked up.
    bool CanBeCulled(const ParticleSystemRenderer* renderer) const;
    static bool IsStretched(const ParticleSystemRenderer* renderer);

    ParticleSystemParticles m_Particles;
    ParticleSystemParticles m_ParticlesStaging;
    ParticleSystemReadOnlyState* m_ReadOnlyState; // owned
    ParticleSystemState* m_State;                 // owned
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule; // this and the modules below owned
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    SubModule* m_SubModule;
    float m_JobDeltaTime;
    int m_LastCollisionQuality;
    int m_RaySkipInterval;
    int m_RaySkipCountdown;
    int m_RayBudget;
    int m_EmittersIndex; // in GetActiveEmitters; -1 while not listed
};

// A particle's own random number in [0, 1] from its seed.
float ParticleRandomFromSeed(UInt32 seed);

// Installs the particle system and particle renderer classes' registrations.
void InstallParticleSystemClasses();
