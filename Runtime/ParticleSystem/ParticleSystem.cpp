/*
 * Runs one particle effect's playback, settings changes, loading and class registration. Four
 * flags in the shared state steer playback: playing, needRestart, stopEmitting and culled. Play,
 * Stop, Pause, Simulate and Clear combine them, and a system that needs frame updates enters a
 * static list in which it remembers its own index. Simulate runs Update0, Update1 and Update2 in
 * that order at once, while listed systems get their updates from the manager's frame. Setters
 * that touch emission, speed, lifetime or gravity also set invalidateProcedural, which rules out
 * culling until a restart or a wake-up clears it.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticlesLegacy/ParticlesLegacyModule.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
// The void pointer is read back as a Component first and only then cast down, so the compiler
// applies the right base-class offset. Nothing checks the type at run time: the receiver must be a
// ParticleSystem, which holds because the handlers are registered under that class ID.
ParticleSystem* AsParticleSystem(void* receiver)
{
    return static_cast<ParticleSystem*>(static_cast<Orvex::Component*>(receiver));
}

void DidDeleteMeshHandler(void* receiver, int, MessageData&)
{
    AsParticleSystem(receiver)->DidDeleteMesh();
}

void DidModifyMeshHandler(void* receiver, int, MessageData&)
{
    AsParticleSystem(receiver)->DidModifyMesh();
}

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
// Without the clamp an input of 2.0 would reach 510, which does not fit in a byte.
UInt8 ColorChannelToByte(float value)
{
    // NaN lands on 0 with the clamp written this way round.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return (UInt8)(int)(clamped * 255.0f + 0.5f);
}
} // namespace

// State and most modules are separate heap objects under kMemParticles, and the destructor must
// free them with that same label. The index starts at -1, the mark for "not listed" that
// AddToManager and RemoveFromManager test.
ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode)
    : Orvex::Component(label, mode)
    , m_ReadOnlyState(ORVEX_NEW(ParticleSystemReadOnlyState, kMemParticles)())
    , m_State(ORVEX_NEW(ParticleSystemState, kMemParticles)())
    , m_SizeModule(ORVEX_NEW(SizeModule, kMemParticles)())
    , m_RotationModule(ORVEX_NEW(RotationModule, kMemParticles)())
    , m_ColorModule(ORVEX_NEW(ColorModule, kMemParticles)())
    , m_UVModule(ORVEX_NEW(UVModule, kMemParticles)())
    , m_VelocityModule(ORVEX_NEW(VelocityModule, kMemParticles)())
    , m_ForceModule(ORVEX_NEW(ForceModule, kMemParticles)())
    , m_ExternalForcesModule(ORVEX_NEW(ExternalForcesModule, kMemParticles)())
    , m_ClampVelocityModule(ORVEX_NEW(ClampVelocityModule, kMemParticles)())
    , m_SizeBySpeedModule(ORVEX_NEW(SizeBySpeedModule, kMemParticles)())
    , m_RotationBySpeedModule(ORVEX_NEW(RotationBySpeedModule, kMemParticles)())
    , m_ColorBySpeedModule(ORVEX_NEW(ColorBySpeedModule, kMemParticles)())
    , m_CollisionModule(ORVEX_NEW(CollisionModule, kMemParticles)())
    , m_SubModule(ORVEX_NEW(SubModule, kMemParticles)())
    , m_JobDeltaTime(1.0f)
    , m_LastCollisionQuality(0)
    , m_RaySkipInterval(0)
    , m_RaySkipCountdown(0)
    , m_RayBudget(0)
    , m_EmittersIndex(-1)
{
}

ParticleSystem::~ParticleSystem()
{
    // The list holds raw pointers, so the system must leave it before its memory goes. This does
    // nothing if MainThreadCleanup already took it off.
    RemoveFromManager();
    m_State->emitReplay.clear_dealloc();
    ORVEX_DELETE(m_State, kMemParticles);
    ORVEX_DELETE(m_ReadOnlyState, kMemParticles);
    ORVEX_DELETE(m_SizeModule, kMemParticles);
    ORVEX_DELETE(m_RotationModule, kMemParticles);
    ORVEX_DELETE(m_ColorModule, kMemParticles);
    ORVEX_DELETE(m_UVModule, kMemParticles);
    ORVEX_DELETE(m_VelocityModule, kMemParticles);
    ORVEX_DELETE(m_ForceModule, kMemParticles);
    ORVEX_DELETE(m_ExternalForcesModule, kMemParticles);
    ORVEX_DELETE(m_ClampVelocityModule, kMemParticles);
    ORVEX_DELETE(m_SizeBySpeedModule, kMemParticles);
    ORVEX_DELETE(m_RotationBySpeedModule, kMemParticles);
    ORVEX_DELETE(m_ColorBySpeedModule, kMemParticles);
    ORVEX_DELETE(m_CollisionModule, kMemParticles);
    ORVEX_DELETE(m_SubModule, kMemParticles);
}

void ParticleSystem::MainThreadCleanup()
{
    // A destroyed system never stays on the update list.
    RemoveFromManager();
    m_ShapeModule.MainThreadCleanup();
    Super::MainThreadCleanup();
}

// Manager list -----------------------------------------------------------------------------------

dynamic_array<ParticleSystem*>& ParticleSystem::GetActiveEmitters()
{
    // Created at the first call and shared by all systems. The entries are not owned.
    static dynamic_array<ParticleSystem*> s_Emitters(kMemParticles);
    return s_Emitters;
}

// Calling this twice is harmless, since a listed system has an index of 0 or more and returns at
// once. The index is taken before the push, when the list's size equals the slot the system is
// about to get.
void ParticleSystem::AddToManager()
{
    if (m_EmittersIndex >= 0)
        return;
    dynamic_array<ParticleSystem*>& emitters = GetActiveEmitters();
    m_EmittersIndex = (int)emitters.size();
    emitters.push_back(this);
}

// Removes in constant time by moving the last entry into the freed slot, so list order is not
// kept. With A, B, C listed, removing B puts C in slot 1, sets C's index to 1 and leaves A, C.
// Code that walks the list forward while removing entries must look at the same slot again.
void ParticleSystem::RemoveFromManager()
{
    if (m_EmittersIndex < 0)
        return;
    dynamic_array<ParticleSystem*>& emitters = GetActiveEmitters();
    ParticleSystem* last = emitters.back();
    emitters[(size_t)m_EmittersIndex] = last;
    last->m_EmittersIndex = m_EmittersIndex;
    emitters.pop_back();
    // Must come after the write to last->m_EmittersIndex: when this system is itself the last
    // entry, that write lands on this same field and would undo the -1.
    m_EmittersIndex = -1;
}

// Playback ---------------------------------------------------------------------------------------

bool ParticleSystem::IsStretched(const ParticleSystemRenderer* renderer)
{
    return renderer != nullptr && renderer->GetRenderMode() == kParticleRenderStretched;
}

// Three conditions must hold: no stretched renderer, settings that allow the closed form (worked
// out when the data is read), and no change since then that invalidated it. A missing renderer
// counts as not stretched.
bool ParticleSystem::CanBeCulled(const ParticleSystemRenderer* renderer) const
{
    return !IsStretched(renderer) && m_State->supportsProcedural && !m_State->invalidateProcedural;
}

bool ParticleSystem::CanBeCulled() const
{
    return CanBeCulled(GetRenderer());
}

// Starts, resumes or restarts, depending on needRestart: after Pause it is false and the effect
// goes on from where it was, after Stop it is true and time begins again at zero. Without an
// active game object the call does nothing.
void ParticleSystem::Play(bool autoPrewarm)
{
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    ParticleSystemState& state = *m_State;
    // A sub-emitter is only marked and listed. It skips the delay, the prewarm and the time reset
    // below, and a second call while it plays changes nothing.
    if (state.isSubEmitter)
    {
        if (state.playing)
            return;
        state.playing = true;
        state.needRestart = true;
        AddToManager();
        return;
    }
    state.stopEmitting = false;
    state.playing = true;
    if (state.needRestart)
    {
        // Simulate with restart calls Play(false) itself, so autoPrewarm is what stops the two
        // from calling each other without end. Simulate also leaves the system paused and
        // unlisted, which is why playing is set again after it and AddToManager comes last.
        const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
        if (!settings.prewarm)
            state.delayT = settings.startDelay;
        else if (autoPrewarm && settings.looping)
            Simulate(0.0f, true);
        // needRestart stays set: a playing restarted system restarts again at the next Play.
        state.playing = true;
        state.t = 0.0f;
        state.numLoops = 0;
        state.accumulatedDt = 0.0f;
        state.invalidateProcedural = false;
        state.emissionState.Clear();
    }
    // An invisible system that can be caught up later goes back to the culled state instead of
    // taking up a place on the update list.
    if (state.culled && CanBeCulled())
    {
        Cull();
        return;
    }
    AddToManager();
}

// Ends emission but leaves playing set and the system listed, so live particles can finish.
// IsStopped therefore stays false until playing is cleared too, as Clear does. The next Play
// restarts from the beginning.
void ParticleSystem::Stop()
{
    m_State->needRestart = true;
    m_State->stopEmitting = true;
}

// Clearing needRestart is what sets a pause apart from a stop: with both flags false IsPaused is
// true, and Play resumes. The particles stay in the store.
void ParticleSystem::Pause()
{
    m_State->playing = false;
    m_State->needRestart = false;
    RemoveFromManager();
}

// With restart, the effect is rebuilt from its seeds and run up to time t; without it, the present
// particles are advanced by t. Both ways run with a fixed time step on the calling thread and
// normally end paused.
void ParticleSystem::Simulate(float t, bool restart)
{
    ParticleSystemState& state = *m_State;
    const bool fixedTimeStep = true;
    if (restart)
    {
        m_InitialModule.ResetSeed(*m_ReadOnlyState);
        m_ShapeModule.ResetSeed(*m_ReadOnlyState);
        // Both flags are set up for the next two calls: stopEmitting makes Clear end playback and
        // unlist the system, and needRestart sends Play into its restart branch.
        state.needRestart = true;
        state.stopEmitting = true;
        Clear(true);
        Play(false);
        if (state.delayT > 0.0f)
        {
            // The start delay uses up simulated time first. With a delay of 2 and t of 3, the
            // delay drops to 0 and 1 second is left to simulate; with t of 0.5, a delay of 1.5
            // remains and t becomes 0.
            const float delay = state.delayT;
            state.delayT = delay - t > 0.0f ? delay - t : 0.0f;
            t = t - delay > 0.0f ? t - delay : 0.0f;
        }
        float simulatedTime = 0.0f;
        // On failure the system ends stopped, not paused, so the next Play starts afresh.
        // stopEmitting has to be set again before Clear because Play has just reset it.
        if (!ComputePrewarmStartParameters(simulatedTime, t))
        {
            state.needRestart = true;
            state.stopEmitting = true;
            Clear(true);
            return;
        }
        // Asked only after Play, whose restart branch clears invalidateProcedural. Asked earlier,
        // an old settings change would still rule out the closed form.
        const bool useProcedural = CanBeCulled();
        // With recording off, sub-emitter particles go straight into the sub-emitters' staging
        // stores. Command recording is meant for updates that run as jobs.
        state.recordSubEmitterCommands = false;
        Update0(*this, *m_ReadOnlyState, state, simulatedTime, fixedTimeStep);
        Update1(*this, m_Particles, simulatedTime, fixedTimeStep, useProcedural, 0);
    }
    else
    {
        state.playing = true;
        state.recordSubEmitterCommands = false;
        Update0(*this, *m_ReadOnlyState, state, t, fixedTimeStep);
        Update1(*this, m_Particles, t, fixedTimeStep, false, 0);
    }
    Update2(*this, *m_ReadOnlyState, state);
    // These two flags together mean paused, so a later Play continues from the simulated moment
    // instead of restarting.
    state.playing = false;
    state.needRestart = false;
    RemoveFromManager();
}

// Empties both stores. A system that is still emitting keeps playing and fills up again; one whose
// emission has stopped has nothing left to do, so it also stops playing and leaves the list.
void ParticleSystem::Clear(bool updateBounds)
{
    m_Particles.array_resize(0);
    m_ParticlesStaging.array_resize(0);
    // The recorded emissions must go as well, because the procedural update rebuilds the store
    // from them and would bring the cleared particles back.
    m_State->emitReplay.clear();
    if (m_State->stopEmitting)
    {
        m_State->playing = false;
        RemoveFromManager();
    }
    if (updateBounds)
    {
        UpdateBounds(*this, m_Particles, *m_State);
        Update2(*this, *m_ReadOnlyState, *m_State);
    }
}

// Unlike Play, this leaves the system paused at the prewarmed state, as Simulate does.
void ParticleSystem::AutoPrewarm()
{
    if (m_ReadOnlyState->prewarm && m_ReadOnlyState->looping)
        Simulate(0.0f, true);
}

// Playing with stopEmitting set means that existing particles age and die while the system emits
// no new ones of its own. needRestart is left as it was.
void ParticleSystem::KeepUpdating()
{
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    m_State->playing = true;
    m_State->stopEmitting = true;
    AddToManager();
}

// Settings ---------------------------------------------------------------------------------------

void ParticleSystem::SetEnableEmission(bool value)
{
    // From here CanBeCulled answers false until Play restarts the system or AwakeFromLoad clears
    // the flag. The setters for rate, speed, lifetime and gravity do the same.
    m_State->invalidateProcedural = true;
    m_EmissionModule.SetEnabled(value);
}

void ParticleSystem::SetEmissionRate(float value)
{
    m_State->invalidateProcedural = true;
    m_EmissionModule.GetEmissionDataRef().rate.SetScalar(value);
}

void ParticleSystem::SetStartSpeed(float value)
{
    m_State->invalidateProcedural = true;
    m_InitialModule.GetSpeedCurve().SetScalar(value);
}

// Start size, rotation and colour leave invalidateProcedural alone, so changing them does not stop
// the system from being culled.
void ParticleSystem::SetStartSize(float value)
{
    m_InitialModule.GetSizeCurve().SetScalar(value);
}

void ParticleSystem::SetStartRotation(float value)
{
    m_InitialModule.GetRotationCurve().SetScalar(value);
}

void ParticleSystem::SetStartLifeTime(float value)
{
    m_State->invalidateProcedural = true;
    m_InitialModule.GetLifeTimeCurve().SetScalar(value);
}

// Reads back the stored bytes, so a value may differ slightly from the one set: 0.5 is stored as
// 128 and returns as about 0.502.
ColorRGBAf ParticleSystem::GetStartColor() const
{
    const ColorRGBA32 c = m_InitialModule.GetColor().maxColor;
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void ParticleSystem::SetStartColor(const ColorRGBAf& color)
{
    m_InitialModule.GetColor().maxColor =
        ColorRGBA32(ColorChannelToByte(color.r), ColorChannelToByte(color.g), ColorChannelToByte(color.b),
                    ColorChannelToByte(color.a));
}

void ParticleSystem::SetGravityModifier(float value)
{
    m_State->invalidateProcedural = true;
    m_InitialModule.SetGravityModifier(value);
}

// Caps a requested count at the particle maximum: with a maximum of 1000, a request for 1500 gives
// 1000 and one for 200 stays 200.
size_t ParticleSystem::LimitParticleCount(size_t n) const
{
    const size_t cap = (size_t)m_InitialModule.GetMaxNumParticles();
    return n < cap ? n : cap;
}

// Other operations -------------------------------------------------------------------------------

void ParticleSystem::GetNumTiles(int& x, int& y) const
{
    // With the UV module off, the whole texture counts as a single tile, so callers can divide by
    // x and y.
    x = y = 1;
    if (m_UVModule->GetEnabled())
        m_UVModule->GetNumTiles(x, y);
}

// Looks at the emission type alone; a disabled emission module of the distance type still answers
// true.
bool ParticleSystem::GetIsDistanceEmitter() const
{
    return m_EmissionModule.GetEmissionDataRef().type == EmissionModule::kEmissionTypeDistance;
}

// The live and staging stores get the same optional data. Each is tested separately, since one may
// have it already.
void ParticleSystem::SetUsesRotationalSpeed()
{
    if (!m_Particles.usesRotationalSpeed)
        m_Particles.SetUsesRotationalSpeed();
    if (!m_ParticlesStaging.usesRotationalSpeed)
        m_ParticlesStaging.SetUsesRotationalSpeed();
}

void ParticleSystem::SetUsesAxisOfRotation()
{
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.SetUsesAxisOfRotation();
    if (!m_ParticlesStaging.usesAxisOfRotation)
        m_ParticlesStaging.SetUsesAxisOfRotation();
}

void ParticleSystem::SetUsesEmitAccumulator(int count)
{
    // Raised only: a store keeps the accumulators it already has.
    if (m_Particles.numEmitAccumulators < count)
        m_Particles.SetUsesEmitAccumulator(count);
    if (m_ParticlesStaging.numEmitAccumulators < count)
        m_ParticlesStaging.SetUsesEmitAccumulator(count);
}

// Prepares the live store alone, with the axis of rotation and the largest number of emit
// accumulators. The staging store is not touched.
void ParticleSystem::AllocateAllStructuresOfArrays()
{
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.SetUsesAxisOfRotation();
    m_Particles.SetUsesEmitAccumulator(ParticleSystemParticles::kMaxNumEmitAccumulators);
}

void ParticleSystem::DidModifyMesh()
{
    m_ShapeModule.DidModifyMeshData();
}

void ParticleSystem::DidDeleteMesh()
{
    m_ShapeModule.DidDeleteMesh(this);
}

// Looked up afresh at each call, not cached, so the answer follows components being added or
// removed. Callers must handle null.
ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    Orvex::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

void ParticleSystem::AddParticleSystemRenderer()
{
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || GetRenderer() != nullptr)
        return;
    std::string error;
    Orvex::Component* added = AddComponent(*go, ParticleSystemRenderer::GetClassIDStatic(), nullptr, &error);
    // A failed add and a component of the wrong type both end up as null here, so one test covers
    // the two and logs the error text.
    ParticleSystemRenderer* renderer = dynamic_cast<ParticleSystemRenderer*>(added);
    if (renderer == nullptr)
    {
        LogString(error.c_str());
        return;
    }
    // The slot has to exist before an empty material can be put in slot 0. A renderer that already
    // has slots keeps its count.
    if (renderer->GetMaterialCount() < 1)
        renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Orvex::Material>(), 0);
}

// Object life ------------------------------------------------------------------------------------

void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_InitialModule.AwakeFromLoad(this, *m_ReadOnlyState);
    m_ShapeModule.AwakeFromLoad(this, *m_ReadOnlyState);
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || mode == kAwakeFromLoadDefault)
        return;
    if (Transform* transform = go->QueryComponentTransform())
    {
        // The matrix is taken without scale, and its inverse is stored beside it; the two must be
        // updated together so that world and local space agree.
        m_State->localToWorld = transform->GetLocalToWorldMatrixNoScale();
        Matrix4x4f::Invert_Full(m_State->localToWorld, m_State->worldToLocal);
        m_State->worldToLocalIsGeneralInverse = false;
    }
    m_State->maxSize = 0.0f;
    m_State->invalidateProcedural = false;
    // The mode is compared as an integer because the "without playing" value is a plain constant
    // declared apart from the enum.
    if (IsWorldPlaying() && m_ReadOnlyState->playOnAwake && (int)mode != kAwakeFromLoadWithoutPlaying)
        Play(true);
    // Covers systems that Play did not start, such as one that already holds particles while
    // playOnAwake is off. If Play has listed the system, this changes nothing.
    if (m_Particles.array_size() != 0 || m_State->playing)
        AddToManager();
}

void ParticleSystem::SmartReset()
{
    Super::SmartReset();
    AddParticleSystemRenderer();
}

void ParticleSystem::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // The update jobs work on these particles, so they must be finished before the flags change
    // and the stores are emptied.
    SyncJobs();
    m_State->needRestart = true;
    // Set before Clear so that it also ends playback. The system is then fully stopped, and a
    // later Play begins from zero.
    m_State->stopEmitting = true;
    Clear(false);
    RemoveFromManager();
}

// Serves reading, writing and reference remapping alike. The order of the blocks is the order of
// the stored data in the streamed formats, so moving or inserting one changes the layout. The
// consistency checks have no IsReading test, so they run in each direction, directly after the
// block they belong to.
template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    m_ReadOnlyState->Transfer(transfer);
    m_ReadOnlyState->CheckConsistency();
    m_State->Transfer(transfer);
    transfer.Transfer(m_InitialModule, "InitialModule");
    m_InitialModule.CheckConsistency();
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    m_ShapeModule.CheckConsistency();
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    m_EmissionModule.CheckConsistency();
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    m_UVModule->CheckConsistency();
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    m_ClampVelocityModule->CheckConsistency();
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    m_SizeBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    m_RotationBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    m_ColorBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    m_CollisionModule->CheckConsistency();
    transfer.Transfer(*m_SubModule, "SubModule");
    // Comes last because the answer depends on settings from the blocks above.
    // invalidateProcedural then stays set until AwakeFromLoad or a restart clears it, so freshly
    // read settings are not combined with older emissions in the closed form.
    if (transfer.IsReading())
    {
        m_State->supportsProcedural = DetermineSupportsProcedural(*this);
        m_State->invalidateProcedural = true;
    }
}

// Defines one VirtualRedirectTransfer override and instantiates Transfer for the same type. The
// template's body is in this source file, so code elsewhere can link only to the types listed
// here. The list must match the overrides declared in the class.
#define ORVEX_PARTICLESYSTEM_REDIRECT(TransferType)                                                          \
    void ParticleSystem::VirtualRedirectTransfer(TransferType& transfer)                                     \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ParticleSystem::Transfer<TransferType>(TransferType&);
ORVEX_PARTICLESYSTEM_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PARTICLESYSTEM_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PARTICLESYSTEM_REDIRECT(RemapPPtrTransfer)
ORVEX_PARTICLESYSTEM_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PARTICLESYSTEM_REDIRECT(SafeBinaryRead)
ORVEX_PARTICLESYSTEM_REDIRECT(ProxyTransfer)
#undef ORVEX_PARTICLESYSTEM_REDIRECT

void ParticleSystem::InitializeClass()
{
    // Mesh deletion is registered with the Mesh class ID as its parameter type, mesh modification
    // with no parameter. Both handlers ignore the message data and pass the call on to the shape
    // module.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidDeleteMesh, DidDeleteMeshHandler,
                                              Mesh::GetClassIDStatic());
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidModifyMesh, DidModifyMeshHandler,
                                              kMessageParameterNone);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(ParticleSystem, "ParticleSystem", false)

// Registration -----------------------------------------------------------------------------------

namespace
{
void RegisterClass_ParticleSystemReal()
{
    RegisterInitializeClassCallback(ParticleSystem::GetClassIDStatic(), ParticleSystem::RegisterClass,
                                    ParticleSystem::InitializeClass, nullptr, ParticleSystem::CleanupClass);
}

void RegisterClass_ParticleSystemRendererReal()
{
    RegisterInitializeClassCallback(ParticleSystemRenderer::GetClassIDStatic(),
                                    ParticleSystemRenderer::RegisterClass,
                                    ParticleSystemRenderer::InitializeClass, nullptr, nullptr);
}
} // namespace

// The two class registration pointers are set before the module function can run, since that
// function registers these classes. If the module manager has already loaded, storing the pointer
// is not enough, so the function is also called directly.
void InstallParticleSystemClasses()
{
    g_RegisterClassParticleSystem = RegisterClass_ParticleSystemReal;
    g_RegisterClassParticleSystemRenderer = RegisterClass_ParticleSystemRendererReal;
    // The module registers these classes and, at engine start, installs its interface and hooks.
    g_ParticleSystemModuleRegistration = RegisterModule_ParticleSystem;
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_ParticleSystem();
    // The legacy particles share this library.
    InstallParticlesLegacyModule();
}
