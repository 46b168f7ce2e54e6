// The particle system's script calls: its settings, play state, particle arrays and emission, its
// renderer's fields, and the collision events the managed extension methods read. Update jobs may
// still be writing a system when a script runs, so every particle-system call finishes them first;
// the renderer and event calls touch nothing the jobs write.
#include "artifacts/generated/common/modules/ParticleSystemModuleBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/ParticlesLegacy/ParticlesLegacyModule.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace
{
// Turns script calls into calls on the native particle system and its renderer. A receiver arrives
// in one of these wrappers; the particle-system functions pass it through Synced before touching
// the object, while the renderer functions use it directly. Two parallel tables pair a
// script-visible name with a function address by position, ExportParticleSystemBindings registers
// them together with the record layout check, and InstallParticleSystemModuleBindings hands that
// registrar to the module. Particle and event arrays are shared with scripts as raw memory, so
// native and managed records have to keep the same layout.
typedef ReadOnlyScriptingObjectOfType<ParticleSystem> SystemArgument;
typedef ReadOnlyScriptingObjectOfType<ParticleSystemRenderer> RendererArgument;
typedef ReadOnlyScriptingObjectOfType<Orvex::GameObject> GameObjectArgument;


// The receiver tested, the frame's update jobs finished, then the receiver fetched again (the
// finishing step may have destroyed it). Raises a message-less NullReferenceException when missing.
ParticleSystem& Synced(SystemArgument self)
{
    // Only the test matters here and the result is dropped: a missing receiver raises before any
    // time is spent waiting for the jobs.
    self.GetReference();
    ParticleSystem::SyncJobs();
    // Fetched afresh instead of kept from the first call, because a reference taken before
    // SyncJobs could point at an object which that step has destroyed.
    return self.GetReference();
}

// Turns an instance ID into the object scripts see. ID 0 stands for no object and comes back as
// null; other IDs go to the wrapper lookup.
MonoObject* WrapperOfReference(int instanceID)
{
    return instanceID != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceID) : nullptr;
}

// Properties: the engine's getter and setter after synchronising.
#define ORVEX_PS_GET(Property, Type, Getter)                                                                  \
    Type ParticleSystem_Get_##Property(SystemArgument self)                                                  \
    {                                                                                                        \
        return (Type)Synced(self).Getter();                                                                  \
    }
// The value reaches the engine's setter as the script gave it. No range is checked on this side,
// so any limit has to come from the setter itself.
#define ORVEX_PS_SET(Property, Type, Setter)                                                                  \
    void ParticleSystem_Set_##Property(SystemArgument self, Type value)                                      \
    {                                                                                                        \
        Synced(self).Setter(value);                                                                          \
    }
// For properties with both halves. A read-only one such as isPlaying uses ORVEX_PS_GET alone and
// therefore has a single row in each table below.
#define ORVEX_PS_PROPERTY(Property, Type, Getter, Setter)                                                     \
    ORVEX_PS_GET(Property, Type, Getter)                                                                      \
    ORVEX_PS_SET(Property, Type, Setter)

// Each line makes functions called ParticleSystem_Get_ or ParticleSystem_Set_ plus the property,
// and the tables below refer to them by that name. Script and engine names may differ: time goes
// through GetSecPosition, duration through GetLengthInSec. simulationSpace crosses as a plain int,
// and the cast in the getter allows for an engine getter that returns another type.
ORVEX_PS_PROPERTY(startDelay, float, GetStartDelay, SetStartDelay)
ORVEX_PS_GET(isPlaying, bool, IsPlaying)
ORVEX_PS_GET(isStopped, bool, IsStopped)
ORVEX_PS_GET(isPaused, bool, IsPaused)
ORVEX_PS_PROPERTY(loop, bool, GetLoop, SetLoop)
ORVEX_PS_PROPERTY(playOnAwake, bool, GetPlayOnAwake, SetPlayOnAwake)
ORVEX_PS_PROPERTY(time, float, GetSecPosition, SetSecPosition)
ORVEX_PS_GET(duration, float, GetLengthInSec)
ORVEX_PS_PROPERTY(playbackSpeed, float, GetPlaybackSpeed, SetPlaybackSpeed)
ORVEX_PS_GET(particleCount, int, GetParticleCount)
ORVEX_PS_PROPERTY(enableEmission, bool, GetEnableEmission, SetEnableEmission)
ORVEX_PS_PROPERTY(emissionRate, float, GetEmissionRate, SetEmissionRate)
ORVEX_PS_PROPERTY(startSpeed, float, GetStartSpeed, SetStartSpeed)
ORVEX_PS_PROPERTY(startSize, float, GetStartSize, SetStartSize)
ORVEX_PS_PROPERTY(startRotation, float, GetStartRotation, SetStartRotation)
ORVEX_PS_PROPERTY(startLifetime, float, GetStartLifeTime, SetStartLifeTime)
ORVEX_PS_PROPERTY(gravityModifier, float, GetGravityModifier, SetGravityModifier)
ORVEX_PS_PROPERTY(maxParticles, int, GetMaxNumParticles, SetMaxNumParticles)
ORVEX_PS_PROPERTY(simulationSpace, int, GetSimulationSpace, SetSimulationSpace)
ORVEX_PS_PROPERTY(randomSeed, UInt32, GetRandomSeed, SetRandomSeed)
#undef ORVEX_PS_PROPERTY
#undef ORVEX_PS_SET
#undef ORVEX_PS_GET

void ParticleSystem_CUSTOM_INTERNAL_get_startColor(SystemArgument self, ColorRGBAf* value)
{
    *value = Synced(self).GetStartColor();
}

// The colour crosses by pointer rather than by value, so this pair is written out instead of
// coming from the property macros, and it is registered under INTERNAL_ names.
void ParticleSystem_CUSTOM_INTERNAL_set_startColor(SystemArgument self, const ColorRGBAf* value)
{
    Synced(self).SetStartColor(*value);
}

// A size from 0 to the array's length is used as given; anything else means the whole array. With
// 10 elements, size 4 passes 4, size 0 passes none, and both -1 and 25 pass 10.
void ParticleSystem_CUSTOM_SetParticles(SystemArgument self, MonoArray* particles, int size)
{
    ParticleSystem& system = Synced(self);
    const int length = (int)ScriptingArrayLength(particles);
    const int count = size >= 0 && size <= length ? size : length;
    // The elements are handed over in place as ParticleSystemParticle, without conversion. That
    // works only while the managed and native records match, which CheckParticleRecordLayouts
    // compares.
    system.SetParticlesExternal(ScriptingArrayElements<ParticleSystemParticle>(particles), count);
}

// Fills the script's array from its start and returns the number of particles asked for, the
// smaller of live count and array length. With 100 live particles an array of 30 gives 30; with 12
// live it gives 12.
int ParticleSystem_CUSTOM_GetParticles(SystemArgument self, MonoArray* particles)
{
    ParticleSystem& system = Synced(self);
    const size_t length = ScriptingArrayLength(particles);
    // Read after Synced, so the count and the copy below describe the same finished state.
    const size_t live = system.GetParticleCount();
    const int count = (int)(live < length ? live : length);
    // With an empty array or no live particles there is nothing to copy, so the engine is not
    // asked and 0 is returned.
    if (count > 0)
        system.GetParticlesExternal(ScriptingArrayElements<ParticleSystemParticle>(particles), count);
    return count;
}

// The time step is passed on as it comes, zero and negative values included.
void ParticleSystem_CUSTOM_Internal_Simulate(SystemArgument self, float t, bool restart)
{
    Synced(self).Simulate(t, restart);
}

// The argument is fixed at true, as it is in Internal_Clear, so a script has no say in it through
// this call.
void ParticleSystem_CUSTOM_Internal_Play(SystemArgument self)
{
    Synced(self).Play(true);
}

void ParticleSystem_CUSTOM_Internal_Stop(SystemArgument self)
{
    Synced(self).Stop();
}

void ParticleSystem_CUSTOM_Internal_Pause(SystemArgument self)
{
    Synced(self).Pause();
}

void ParticleSystem_CUSTOM_Internal_Clear(SystemArgument self)
{
    Synced(self).Clear(true);
}

// Waits for the jobs although it only asks a question, since they may still be changing the state
// the answer depends on.
bool ParticleSystem_CUSTOM_Internal_IsAlive(SystemArgument self)
{
    return Synced(self).IsAlive();
}

// Takes just a number of particles, where Internal_Emit below takes a filled-in particle record.
void ParticleSystem_CUSTOM_INTERNAL_CALL_Emit(SystemArgument self, int count)
{
    Synced(self).Emit(count);
}

// The record is read through the pointer the script passed, so it depends on the same layout match
// as the particle arrays.
void ParticleSystem_CUSTOM_Internal_Emit(SystemArgument self, ParticleSystemParticle* particle)
{
    Synced(self).EmitParticleExternal(particle);
}

// The renderer's fields, read and written as they stand.
#define ORVEX_PSR_PROPERTY(Property, Type, Getter, Setter)                                                    \
    Type ParticleSystemRenderer_Get_##Property(RendererArgument self)                                        \
    {                                                                                                        \
        return self->Getter();                                                                               \
    }                                                                                                        \
    void ParticleSystemRenderer_Set_##Property(RendererArgument self, Type value)                            \
    {                                                                                                        \
        self->Setter(value);                                                                                 \
    }
// Unlike the particle-system getters, these have neither a job wait nor a cast. GetRenderMode
// therefore has to return something that converts to int by itself, and SetRenderMode has to
// accept an int.
ORVEX_PSR_PROPERTY(renderMode, int, GetRenderMode, SetRenderMode)
ORVEX_PSR_PROPERTY(lengthScale, float, GetLengthScale, SetLengthScale)
ORVEX_PSR_PROPERTY(velocityScale, float, GetVelocityScale, SetVelocityScale)
ORVEX_PSR_PROPERTY(cameraVelocityScale, float, GetCameraVelocityScale, SetCameraVelocityScale)
ORVEX_PSR_PROPERTY(maxParticleSize, float, GetMaxParticleSize, SetMaxParticleSize)
#undef ORVEX_PSR_PROPERTY

MonoObject* ParticleSystemRenderer_Get_mesh(RendererArgument self)
{
    // The property shows mesh slot 0 only. The slot is read as an instance ID, so a slot holding
    // ID 0 gives the script null.
    return WrapperOfReference(self->GetMeshSlot(0).GetInstanceID());
}

// Stores the mesh by its instance ID in slot 0, the slot the getter reads; no other slot is set
// here.
void ParticleSystemRenderer_Set_mesh(RendererArgument self, MonoObject* mesh)
{
    ParticleSystemRenderer& renderer = self.GetReference();
    renderer.SetMeshSlot(0, PPtr<Mesh>(Scripting::GetInstanceIDFromScriptingWrapper(mesh)));
    // Has to follow the slot change: run before it, the refresh would work from the previous
    // assignment.
    renderer.UpdateCachedMesh();
}

// A collision record carries its collider as an instance ID rather than a reference, and this call
// turns that ID into the object. No particle system is involved, so there is nothing to wait for.
MonoObject* ParticleCollisionEvent_CUSTOM_InstanceIDToCollider(int instanceID)
{
    return WrapperOfReference(instanceID);
}

// Waits for the jobs as GetCollisionEvents does, so the size speaks of events that have already
// been swapped in.
int ParticleSystemExtensionsImpl_CUSTOM_GetSafeCollisionEventSize(SystemArgument ps)
{
    return Synced(ps).GetSafeCollisionEventSize();
}

int ParticleSystemExtensionsImpl_CUSTOM_GetCollisionEvents(SystemArgument ps, GameObjectArgument go,
                                                          MonoArray* events)
{
    // The events are swapped in by the update's finishing step, so it is waited for like every member.
    const ParticleSystem& system = Synced(ps);
    // Events are looked up by the object's instance ID; the object itself goes no further.
    const int gameObjectID = go->GetInstanceID();
    const int length = (int)ScriptingArrayLength(events);
    // An empty array has room for nothing, so the engine is not asked. The 0 returned here does
    // not mean that no collision took place.
    if (length == 0)
        return 0;
    // At most the array's own length is written, in place.
    return system.GetCollisionEventsExternal(gameObjectID,
                                             ScriptingArrayElements<MonoParticleCollisionEvent>(events), length);
}

// Adjacent string literals merge, so ORVEX_PS_NAME("Internal_Play") becomes the single name
// OrvexEngine.ParticleSystem::Internal_Play.
#define ORVEX_PS_NAME(Member) "OrvexEngine.ParticleSystem::" Member
#define ORVEX_PSR_NAME(Member) "OrvexEngine.ParticleSystemRenderer::" Member
// Gives two table rows, getter first: loop becomes the names ending in get_loop and set_loop. The
// trailing comma belongs to the macro, so its uses in the table carry none.
#define ORVEX_PS_PROPERTY_NAMES(Property) ORVEX_PS_NAME("get_" #Property), ORVEX_PS_NAME("set_" #Property),
// Gives the matching two addresses in the same getter-first order. Changing the order in one of
// the two macros alone would bind every get_ name made this way to a setter.
#define ORVEX_PS_PROPERTY_FUNCS(Property)                                                                     \
    (const void*)&ParticleSystem_Get_##Property, (const void*)&ParticleSystem_Set_##Property,
#define ORVEX_PSR_PROPERTY_NAMES(Property) ORVEX_PSR_NAME("get_" #Property), ORVEX_PSR_NAME("set_" #Property),
#define ORVEX_PSR_PROPERTY_FUNCS(Property)                                                                    \
    (const void*)&ParticleSystemRenderer_Get_##Property, (const void*)&ParticleSystemRenderer_Set_##Property,

// Position decides which function a name reaches: row n here belongs to row n of
// s_ParticleSystemBindings_IcallFuncs. A row that is added, removed or moved needs the same change
// at the same place in both tables.
const char* const s_ParticleSystemBindings_IcallNames[] = {
    ORVEX_PS_PROPERTY_NAMES(startDelay)
    ORVEX_PS_NAME("get_isPlaying"),
    ORVEX_PS_NAME("get_isStopped"),
    ORVEX_PS_NAME("get_isPaused"),
    ORVEX_PS_PROPERTY_NAMES(loop)
    ORVEX_PS_PROPERTY_NAMES(playOnAwake)
    ORVEX_PS_PROPERTY_NAMES(time)
    ORVEX_PS_NAME("get_duration"),
    ORVEX_PS_PROPERTY_NAMES(playbackSpeed)
    ORVEX_PS_NAME("get_particleCount"),
    ORVEX_PS_PROPERTY_NAMES(enableEmission)
    ORVEX_PS_PROPERTY_NAMES(emissionRate)
    ORVEX_PS_PROPERTY_NAMES(startSpeed)
    ORVEX_PS_PROPERTY_NAMES(startSize)
    ORVEX_PS_NAME("INTERNAL_get_startColor"),
    ORVEX_PS_NAME("INTERNAL_set_startColor"),
    ORVEX_PS_PROPERTY_NAMES(startRotation)
    ORVEX_PS_PROPERTY_NAMES(startLifetime)
    ORVEX_PS_PROPERTY_NAMES(gravityModifier)
    ORVEX_PS_PROPERTY_NAMES(maxParticles)
    ORVEX_PS_PROPERTY_NAMES(simulationSpace)
    ORVEX_PS_PROPERTY_NAMES(randomSeed)
    ORVEX_PS_NAME("SetParticles"),
    ORVEX_PS_NAME("GetParticles"),
    ORVEX_PS_NAME("Internal_Simulate"),
    ORVEX_PS_NAME("Internal_Play"),
    ORVEX_PS_NAME("Internal_Stop"),
    ORVEX_PS_NAME("Internal_Pause"),
    ORVEX_PS_NAME("Internal_Clear"),
    ORVEX_PS_NAME("Internal_IsAlive"),
    ORVEX_PS_NAME("INTERNAL_CALL_Emit"),
    ORVEX_PS_NAME("Internal_Emit"),
    ORVEX_PSR_PROPERTY_NAMES(renderMode)
    ORVEX_PSR_PROPERTY_NAMES(lengthScale)
    ORVEX_PSR_PROPERTY_NAMES(velocityScale)
    ORVEX_PSR_PROPERTY_NAMES(cameraVelocityScale)
    ORVEX_PSR_PROPERTY_NAMES(maxParticleSize)
    ORVEX_PSR_PROPERTY_NAMES(mesh)
    "OrvexEngine.ParticleCollisionEvent::InstanceIDToCollider",
    "OrvexEngine.ParticleSystemExtensionsImpl::GetSafeCollisionEventSize",
    "OrvexEngine.ParticleSystemExtensionsImpl::GetCollisionEvents",
};
// Addresses are stored as const void*, so the compiler no longer knows the signatures. Two swapped
// rows, or a parameter list that disagrees with the managed declaration, would still build and go
// wrong only when a script makes the call.
const void* const s_ParticleSystemBindings_IcallFuncs[] = {
    ORVEX_PS_PROPERTY_FUNCS(startDelay)
    (const void*)&ParticleSystem_Get_isPlaying,
    (const void*)&ParticleSystem_Get_isStopped,
    (const void*)&ParticleSystem_Get_isPaused,
    ORVEX_PS_PROPERTY_FUNCS(loop)
    ORVEX_PS_PROPERTY_FUNCS(playOnAwake)
    ORVEX_PS_PROPERTY_FUNCS(time)
    (const void*)&ParticleSystem_Get_duration,
    ORVEX_PS_PROPERTY_FUNCS(playbackSpeed)
    (const void*)&ParticleSystem_Get_particleCount,
    ORVEX_PS_PROPERTY_FUNCS(enableEmission)
    ORVEX_PS_PROPERTY_FUNCS(emissionRate)
    ORVEX_PS_PROPERTY_FUNCS(startSpeed)
    ORVEX_PS_PROPERTY_FUNCS(startSize)
    (const void*)&ParticleSystem_CUSTOM_INTERNAL_get_startColor,
    (const void*)&ParticleSystem_CUSTOM_INTERNAL_set_startColor,
    ORVEX_PS_PROPERTY_FUNCS(startRotation)
    ORVEX_PS_PROPERTY_FUNCS(startLifetime)
    ORVEX_PS_PROPERTY_FUNCS(gravityModifier)
    ORVEX_PS_PROPERTY_FUNCS(maxParticles)
    ORVEX_PS_PROPERTY_FUNCS(simulationSpace)
    ORVEX_PS_PROPERTY_FUNCS(randomSeed)
    (const void*)&ParticleSystem_CUSTOM_SetParticles,
    (const void*)&ParticleSystem_CUSTOM_GetParticles,
    (const void*)&ParticleSystem_CUSTOM_Internal_Simulate,
    (const void*)&ParticleSystem_CUSTOM_Internal_Play,
    (const void*)&ParticleSystem_CUSTOM_Internal_Stop,
    (const void*)&ParticleSystem_CUSTOM_Internal_Pause,
    (const void*)&ParticleSystem_CUSTOM_Internal_Clear,
    (const void*)&ParticleSystem_CUSTOM_Internal_IsAlive,
    (const void*)&ParticleSystem_CUSTOM_INTERNAL_CALL_Emit,
    (const void*)&ParticleSystem_CUSTOM_Internal_Emit,
    ORVEX_PSR_PROPERTY_FUNCS(renderMode)
    ORVEX_PSR_PROPERTY_FUNCS(lengthScale)
    ORVEX_PSR_PROPERTY_FUNCS(velocityScale)
    ORVEX_PSR_PROPERTY_FUNCS(cameraVelocityScale)
    ORVEX_PSR_PROPERTY_FUNCS(maxParticleSize)
    ORVEX_PSR_PROPERTY_FUNCS(mesh)
    (const void*)&ParticleCollisionEvent_CUSTOM_InstanceIDToCollider,
    (const void*)&ParticleSystemExtensionsImpl_CUSTOM_GetSafeCollisionEventSize,
    (const void*)&ParticleSystemExtensionsImpl_CUSTOM_GetCollisionEvents,
};
#undef ORVEX_PSR_PROPERTY_FUNCS
#undef ORVEX_PSR_PROPERTY_NAMES
#undef ORVEX_PS_PROPERTY_FUNCS
#undef ORVEX_PS_PROPERTY_NAMES
#undef ORVEX_PSR_NAME
#undef ORVEX_PS_NAME
// Counted from the function table; the second assertion below holds the name table to the same
// length, so one count serves both at registration.
constexpr int kParticleSystemBindingCount =
    (int)(sizeof(s_ParticleSystemBindings_IcallFuncs) / sizeof(s_ParticleSystemBindings_IcallFuncs[0]));
// 47 calls for the system, 12 for the renderer and 3 for the collision events make 62. A new
// read-write property adds 2, and this number has to follow.
static_assert(kParticleSystemBindingCount == 62, "the particle system has 62 script calls");
// Compares lengths only: it catches a name without a function, but not rows in a different order.
static_assert(sizeof(s_ParticleSystemBindings_IcallNames) / sizeof(s_ParticleSystemBindings_IcallNames[0]) ==
                  (size_t)kParticleSystemBindingCount,
              "one function per name");

// Gives the load callback a function without a result. The bool can be dropped because the check
// logs the differences itself.
void CheckParticleRecordLayoutsOnLoad()
{
    CheckParticleRecordLayouts();
}
} // namespace

bool CheckParticleRecordLayouts()
{
    typedef ParticleSystemParticle P;
    typedef MonoParticleCollisionEvent E;
    // Pairs each managed field with the native offset it must have. Names may differ, as with
    // m_AngularVelocity and rotationalSpeed; the offset is what counts. The slash marks Particle
    // as a type nested in ParticleSystem. The two m_EmitAccumulator fields cover one native
    // member, the second starting 4 bytes into it.
    bool same = CheckManagedRecordLayout(kEngineNameSpace, "ParticleSystem/Particle",
                                         {{"m_Position", (int)offsetof(P, position)},
                                          {"m_Velocity", (int)offsetof(P, velocity)},
                                          {"m_AnimatedVelocity", (int)offsetof(P, animatedVelocity)},
                                          {"m_AxisOfRotation", (int)offsetof(P, axisOfRotation)},
                                          {"m_Rotation", (int)offsetof(P, rotation)},
                                          {"m_AngularVelocity", (int)offsetof(P, rotationalSpeed)},
                                          {"m_Size", (int)offsetof(P, size)},
                                          {"m_Color", (int)offsetof(P, color)},
                                          {"m_RandomSeed", (int)offsetof(P, randomSeed)},
                                          {"m_Lifetime", (int)offsetof(P, lifetime)},
                                          {"m_StartLifetime", (int)offsetof(P, startLifetime)},
                                          {"m_EmitAccumulator0", (int)offsetof(P, emitAccumulator)},
                                          {"m_EmitAccumulator1", (int)offsetof(P, emitAccumulator) + 4}});
    // The &= form still runs its right-hand side after an earlier mismatch, so one pass covers
    // both records instead of stopping at the first difference.
    same &= CheckManagedRecordLayout(kEngineNameSpace, "ParticleCollisionEvent",
                                     {{"m_Intersection", (int)offsetof(E, intersection)},
                                      {"m_Normal", (int)offsetof(E, normal)},
                                      {"m_Velocity", (int)offsetof(E, velocity)},
                                      {"m_ColliderInstanceID", (int)offsetof(E, colliderInstanceID)}});
    // Arrays are copied as raw memory, so the element sizes must agree as well as the fields.
    same &= CheckManagedRecordSize(kEngineNameSpace, "ParticleSystem/Particle", (int)sizeof(P));
    // Equal offsets would not reveal extra bytes at the end of a record: if one side were 4 bytes
    // longer, the second array element would be off by 4 and the third by 8.
    same &= CheckManagedRecordSize(kEngineNameSpace, "ParticleCollisionEvent", (int)sizeof(E));
    return same;
}

void ExportParticleSystemBindings()
{
    // Both tables go in with a single count, which is why they have to agree in length as well as
    // in order.
    RegisterInternalCalls(s_ParticleSystemBindings_IcallNames, s_ParticleSystemBindings_IcallFuncs,
                          kParticleSystemBindingCount);
    // Hands the check over instead of running it here, since the comparison needs the managed
    // types of the engine assembly.
    RegisterRecordLayoutCheck(&CheckParticleRecordLayoutsOnLoad);
}

// Passes the two registrars on without running them, so no script call is registered by this
// function itself. The legacy particles are set up here too, so the player needs one call for both
// particle families.
void InstallParticleSystemModuleBindings()
{
    SetParticleSystemBindingsRegistrar(ExportParticleSystemBindings);
    SetParticlesLegacyBindingsRegistrar(ExportParticlesLegacyBindings);
    InstallParticleSystemClasses();
}
