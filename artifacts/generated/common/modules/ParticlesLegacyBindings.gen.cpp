// The legacy particles' script calls: the emitter's settings, particle arrays, emission and
// stepping, the animator's settings and colour keys, the renderer's fields and texture sheet.
#include "artifacts/generated/common/modules/ParticleSystemModuleBindings.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/ParticlesLegacy/ParticlesLegacyModule.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace
{
// Turns script calls into calls on the legacy emitter, animator and renderer, whose receivers
// arrive in these wrappers. Plain settings come from macros that generate a getter and a setter;
// arrays, emission and colours are written by hand because they need copying, limits or
// conversion. Two parallel tables pair names with function addresses by position, and
// ExportParticlesLegacyBindings registers them along with the layout check. Particle, colour and
// rectangle arrays cross as raw elements, so native and managed records must agree.
typedef ReadOnlyScriptingObjectOfType<ParticleEmitter> LegacyEmitterArgument;
typedef ReadOnlyScriptingObjectOfType<ParticleAnimator> LegacyAnimatorArgument;
typedef ReadOnlyScriptingObjectOfType<ParticleRenderer> LegacyRendererArgument;

// The managed emission record of Emit3.
struct MonoInternalEmitParticleArguments
{
    // Members are read straight from the script's memory, so reordering or inserting one shifts
    // everything behind it. The offsets are 0, 12, 24, 28, 32, 48 and 52, and
    // CheckLegacyParticleRecordLayouts compares them with the managed type.
    Vector3f pos;
    Vector3f velocity;
    float size;
    float energy;
    // Four floats, whereas the emitter is given a byte colour; LegacyColorBytes converts between
    // the two.
    ColorRGBAf color;
    float rotation;
    float angularVelocity;
};
// Two vectors of 12 bytes, a colour of 16 and four floats of 4 make 56 without padding, so an
// added member or a gap stops the build.
static_assert(sizeof(MonoInternalEmitParticleArguments) == 56, "scripts pass 56-byte emission records");

// Converts a float colour to bytes one channel at a time, alpha treated like the others.
ColorRGBA32 LegacyColorBytes(const ColorRGBAf& c)
{
    // The value is limited to 0..1 first, because converting a float beyond a byte's range is
    // undefined. Adding 0.5 then makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5
    // = 128, 1.0 gives 255.5 and so 255, -2.0 gives 0 and 3.0 gives 255.
    const auto channel = [](float v) { return (UInt8)(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
    return ColorRGBA32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// Fields stored as they come, fields kept non-negative, flags, and vectors by reference.
#define ORVEX_LEGACY_FIELD(Class, Argument, Property, Type, Getter, Setter, Store)                           \
    Type Class##_Get_Custom_Prop##Property(Argument self) { return (Type)self->Getter(); }                    \
    void Class##_Set_Custom_Prop##Property(Argument self, Type value) { self->Setter(Store); }
// Vectors cross by pointer both ways: the getter fills the caller's memory and the setter reads
// from it. ORVEX_VECTOR_FUNCS further down rebuilds these function names, so the two patterns have
// to change together.
#define ORVEX_LEGACY_VECTOR(Class, Argument, Property, Getter, Setter)                                         \
    void Class##_CUSTOM_INTERNAL_get_##Property(Argument self, Vector3f* value) { *value = self->Getter(); }  \
    void Class##_CUSTOM_INTERNAL_set_##Property(Argument self, const Vector3f* value) { self->Setter(*value); }

// Store is an expression rather than a value: its text lands inside the generated setter, where
// value is the parameter. That lets each line below choose between a lower limit and a plain
// store. Name is the engine's spelling, from which the Get and Set method names are pasted.
#define ORVEX_EMITTER_FIELD(Property, Type, Name, Store)                                                     \
    ORVEX_LEGACY_FIELD(ParticleEmitter, LegacyEmitterArgument, Property, Type, Get##Name, Set##Name, Store)
// A negative size, energy or emission is stored as 0: -3 becomes 0 and 2.5 stays 2.5. std::max
// returns its first argument when the comparison fails, so with 0.0f in front a NaN becomes 0 too;
// swapping the arguments would let it through. angularVelocity and emitterVelocityScale may be
// negative and are stored unchanged.
ORVEX_EMITTER_FIELD(minSize, float, MinSize, std::max(0.0f, value))
ORVEX_EMITTER_FIELD(maxSize, float, MaxSize, std::max(0.0f, value))
ORVEX_EMITTER_FIELD(minEnergy, float, MinEnergy, std::max(0.0f, value))
ORVEX_EMITTER_FIELD(maxEnergy, float, MaxEnergy, std::max(0.0f, value))
ORVEX_EMITTER_FIELD(minEmission, float, MinEmission, std::max(0.0f, value))
ORVEX_EMITTER_FIELD(maxEmission, float, MaxEmission, std::max(0.0f, value))
ORVEX_EMITTER_FIELD(emitterVelocityScale, float, EmitterVelocityScale, value)
ORVEX_EMITTER_FIELD(useWorldSpace, bool, UseWorldSpace, value)
ORVEX_EMITTER_FIELD(rndRotation, bool, RndRotation, value)
ORVEX_EMITTER_FIELD(angularVelocity, float, AngularVelocity, value)
ORVEX_EMITTER_FIELD(rndAngularVelocity, float, RndAngularVelocity, std::max(0.0f, value))
ORVEX_EMITTER_FIELD(enabled, bool, Enabled, value)
#undef ORVEX_EMITTER_FIELD
ORVEX_LEGACY_VECTOR(ParticleEmitter, LegacyEmitterArgument, worldVelocity, GetWorldVelocity, SetWorldVelocity)
ORVEX_LEGACY_VECTOR(ParticleEmitter, LegacyEmitterArgument, localVelocity, GetLocalVelocity, SetLocalVelocity)
ORVEX_LEGACY_VECTOR(ParticleEmitter, LegacyEmitterArgument, rndVelocity, GetRndVelocity, SetRndVelocity)

bool ParticleEmitter_Get_Custom_Propemit(LegacyEmitterArgument self)
{
    // Written by hand because IsEmitting and SetEmit do not fit the pair that ORVEX_EMITTER_FIELD
    // builds from one name. The function names still follow the macro's pattern, so
    // ORVEX_PROPERTY_FUNCS can find them.
    return self->IsEmitting();
}

void ParticleEmitter_Set_Custom_Propemit(LegacyEmitterArgument self, bool value)
{
    self->SetEmit(value);
}

// Each read builds a new managed array from the current particles. Changing its elements does not
// touch the emitter until the array is assigned back through the setter.
MonoArray* ParticleEmitter_Get_Custom_PropParticles(LegacyEmitterArgument self)
{
    const ParticleEmitter& emitter = self.GetReference();
    const int count = emitter.GetParticleCount();
    // The class comes from the managed side and the element size from the native SimpleParticle,
    // so the two must describe the same record for the copy to land correctly. Without particles
    // the script receives an empty array, not null.
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().particle, sizeof(SimpleParticle),
                                           (size_t)count);
    // An empty array has no elements to point at, so the read is left out.
    if (count > 0)
        emitter.ReadParticles(ScriptingArrayElements<SimpleParticle>(array), 0, count);
    return array;
}

// The whole array is written; unlike SetParticles of the newer particle system, there is no
// separate size for the script to pass.
void ParticleEmitter_Set_Custom_PropParticles(LegacyEmitterArgument self, MonoArray* particles)
{
    ParticleEmitter& emitter = self.GetReference();
    const size_t length = ScriptingArrayLength(particles);
    // The count is an int, so the length is capped at 0x7FFFFFFF, the largest int, before the
    // cast; a longer one could otherwise turn negative.
    emitter.WriteParticles(ScriptingArrayElements<SimpleParticle>(particles),
                           (int)std::min<size_t>(length, (size_t)0x7FFFFFFF));
}

int ParticleEmitter_Get_Custom_PropParticleCount(LegacyEmitterArgument self)
{
    return self->GetParticleCount();
}

void ParticleEmitter_CUSTOM_INTERNAL_CALL_ClearParticles(LegacyEmitterArgument self)
{
    self->ClearParticles();
}

void ParticleEmitter_CUSTOM_Emit2(LegacyEmitterArgument self, int count)
{
    ParticleEmitter& emitter = self.GetReference();
    // Comes before the emission, which then works from the reset position. Emit3 skips this step,
    // as its record brings a position of its own.
    emitter.ResetEmitterPos();
    // Negative counts are raised to 0 before the cast, since -1 as a 32-bit unsigned number would
    // ask for 4294967295 particles.
    emitter.Emit((unsigned)std::max(count, 0), 0.0f);
}

// Emits from a record the script has filled in. Only the colour needs converting; the other
// members are passed on unchanged.
void ParticleEmitter_CUSTOM_Emit3(LegacyEmitterArgument self, const MonoInternalEmitParticleArguments* args)
{
    ParticleEmitter& emitter = self.GetReference();
    emitter.Emit(args->pos, args->velocity, args->size, args->energy, LegacyColorBytes(args->color), args->rotation,
                 args->angularVelocity);
}

void ParticleEmitter_CUSTOM_Simulate(LegacyEmitterArgument self, float deltaTime)
{
    self->UpdateParticleSystem(deltaTime);
}

// Store is fixed to value here, so the animator fields made this way are kept exactly as the
// script sends them.
#define ORVEX_ANIMATOR_FIELD(Property, Type, Name)                                                           \
    ORVEX_LEGACY_FIELD(ParticleAnimator, LegacyAnimatorArgument, Property, Type, Get##Name, Set##Name, value)
// autodestruct does not fit this short form and uses ORVEX_LEGACY_FIELD directly: its setter is
// called SetAutodestructState and is given 1 or 0, while the getter's cast to bool reads any
// non-zero state as true.
ORVEX_ANIMATOR_FIELD(doesAnimateColor, bool, DoesAnimateColor)
ORVEX_ANIMATOR_FIELD(sizeGrow, float, SizeGrow)
ORVEX_ANIMATOR_FIELD(damping, float, Damping)
ORVEX_LEGACY_FIELD(ParticleAnimator, LegacyAnimatorArgument, autodestruct, bool, GetAutodestruct, SetAutodestructState,
                   value ? 1 : 0)
#undef ORVEX_ANIMATOR_FIELD
ORVEX_LEGACY_VECTOR(ParticleAnimator, LegacyAnimatorArgument, worldRotationAxis, GetWorldRotationAxis, SetWorldRotationAxis)
ORVEX_LEGACY_VECTOR(ParticleAnimator, LegacyAnimatorArgument, localRotationAxis, GetLocalRotationAxis, SetLocalRotationAxis)
ORVEX_LEGACY_VECTOR(ParticleAnimator, LegacyAnimatorArgument, rndForce, GetRndForce, SetRndForce)
ORVEX_LEGACY_VECTOR(ParticleAnimator, LegacyAnimatorArgument, force, GetForce, SetForce)

MonoArray* ParticleAnimator_Get_Custom_PropColorAnimation(LegacyAnimatorArgument self)
{
    // Five is the fixed number of colour keys in both directions: the animator fills this native
    // array, the managed one below has the same length, and the setter refuses any other.
    ColorRGBAf colors[5];
    self->GetColorAnimation(colors);
    // The element size is that of ColorRGBAf, so the managed colour class has to hold the same
    // four floats for the raw copy to be right.
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().color, sizeof(ColorRGBAf), 5);
    std::copy(colors, colors + 5, ScriptingArrayElements<ColorRGBAf>(array));
    return array;
}

// The array is checked before the animator is touched, so a bad array is reported first. Null
// raises the null exception, while 4 or 6 elements raise the message about five colours.
void ParticleAnimator_Set_Custom_PropColorAnimation(LegacyAnimatorArgument self, MonoArray* colors)
{
    // This raise must not return, because the next test already reads the array's length.
    if (colors == nullptr)
        Scripting::RaiseNullException("(null)");
    if (ScriptingArrayLength(colors) != 5)
        Scripting::RaiseMonoException(" Array needs to contain exactly 5 Colors for colorAnimation.");
    // The keys leave managed memory first, and the animator is given this native copy. The length
    // test above is what makes copying a fixed five elements possible.
    ColorRGBAf copy[5];
    std::copy(ScriptingArrayElements<ColorRGBAf>(colors), ScriptingArrayElements<ColorRGBAf>(colors) + 5, copy);
    self->SetColorAnimation(copy);
}

// As with the animator, values are stored as they arrive; the setters add no limits on tile
// counts, cycles or sizes here.
#define ORVEX_RENDERER_FIELD(Property, Type, Name)                                                           \
    ORVEX_LEGACY_FIELD(ParticleRenderer, LegacyRendererArgument, Property, Type, Get##Name, Set##Name, value)
// The script's particleRenderMode is the engine's RenderMode. It crosses as an int, which the cast
// in the generated getter provides.
ORVEX_RENDERER_FIELD(particleRenderMode, int, RenderMode)
ORVEX_RENDERER_FIELD(lengthScale, float, LengthScale)
ORVEX_RENDERER_FIELD(velocityScale, float, VelocityScale)
ORVEX_RENDERER_FIELD(cameraVelocityScale, float, CameraVelocityScale)
ORVEX_RENDERER_FIELD(maxParticleSize, float, MaxParticleSize)
ORVEX_RENDERER_FIELD(uvAnimationXTile, int, UVAnimationXTile)
ORVEX_RENDERER_FIELD(uvAnimationYTile, int, UVAnimationYTile)
ORVEX_RENDERER_FIELD(uvAnimationCycles, float, UVAnimationCycles)
#undef ORVEX_RENDERER_FIELD
#undef ORVEX_LEGACY_VECTOR
#undef ORVEX_LEGACY_FIELD

MonoArray* ParticleRenderer_Get_Custom_PropUvTiles(LegacyRendererArgument self)
{
    const ParticleRenderer& renderer = self.GetReference();
    // The frame count sizes the managed array. With no frames the script gets an empty array and
    // the frame pointer is never read.
    const int count = renderer.GetNumUVFrames();
    MonoArray* array =
        scripting_array_new(GetScriptingManager().GetCommonClasses().rect, sizeof(Rectf), (size_t)count);
    if (count > 0)
        std::copy(renderer.GetUVFrames(), renderer.GetUVFrames() + count, ScriptingArrayElements<Rectf>(array));
    return array;
}

// Accepts any number of rectangles, unlike the colour keys with their fixed five, but null raises.
// The array is looked at before the renderer.
void ParticleRenderer_Set_Custom_PropUvTiles(LegacyRendererArgument self, MonoArray* rects)
{
    if (rects == nullptr)
        Scripting::RaiseNullException("(null)");
    const size_t length = ScriptingArrayLength(rects);
    // The frames are copied before anything can raise.
    std::vector<Rectf> frames(ScriptingArrayElements<Rectf>(rects), ScriptingArrayElements<Rectf>(rects) + length);
    // The vector ends with this function, so SetUVFrames must not hold on to the pointer. An empty
    // array arrives as a count of 0, and the length is capped because the count is an int.
    self->SetUVFrames(frames.data(), (int)std::min<size_t>(length, (size_t)0x7FFFFFFF));
}

#define ORVEX_PE(Member) "OrvexEngine.ParticleEmitter::" Member
#define ORVEX_PA(Member) "OrvexEngine.ParticleAnimator::" Member
#define ORVEX_PR(Member) "OrvexEngine.ParticleRenderer::" Member
// Prefix is itself the name of a macro and is expanded after substitution:
// ORVEX_PROPERTY_NAMES(ORVEX_PE, emit) yields OrvexEngine.ParticleEmitter::get_emit and then the
// matching set_emit.
#define ORVEX_PROPERTY_NAMES(Prefix, Property) Prefix("get_" #Property), Prefix("set_" #Property),
// Vector properties are registered under INTERNAL_ names, in step with their by-pointer functions.
#define ORVEX_VECTOR_NAMES(Prefix, Property) Prefix("INTERNAL_get_" #Property), Prefix("INTERNAL_set_" #Property),
// Row n is served by row n of s_ParticlesLegacyBindings_IcallFuncs, so both tables have to change
// together. These strings are the script-side spelling, which can differ in case from the native
// functions: particles here, PropParticles there.
const char* const s_ParticlesLegacyBindings_IcallNames[] = {
    ORVEX_PROPERTY_NAMES(ORVEX_PE, emit)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, minSize)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, maxSize)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, minEnergy)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, maxEnergy)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, minEmission)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, maxEmission)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, emitterVelocityScale)
    ORVEX_VECTOR_NAMES(ORVEX_PE, worldVelocity)
    ORVEX_VECTOR_NAMES(ORVEX_PE, localVelocity)
    ORVEX_VECTOR_NAMES(ORVEX_PE, rndVelocity)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, useWorldSpace)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, rndRotation)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, angularVelocity)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, rndAngularVelocity)
    ORVEX_PROPERTY_NAMES(ORVEX_PE, particles)
    ORVEX_PE("get_particleCount"),
    ORVEX_PE("INTERNAL_CALL_ClearParticles"),
    ORVEX_PE("Emit2"),
    ORVEX_PE("Emit3"),
    ORVEX_PE("Simulate"),
    ORVEX_PROPERTY_NAMES(ORVEX_PE, enabled)
    ORVEX_PROPERTY_NAMES(ORVEX_PA, doesAnimateColor)
    ORVEX_VECTOR_NAMES(ORVEX_PA, worldRotationAxis)
    ORVEX_VECTOR_NAMES(ORVEX_PA, localRotationAxis)
    ORVEX_PROPERTY_NAMES(ORVEX_PA, sizeGrow)
    ORVEX_VECTOR_NAMES(ORVEX_PA, rndForce)
    ORVEX_VECTOR_NAMES(ORVEX_PA, force)
    ORVEX_PROPERTY_NAMES(ORVEX_PA, damping)
    ORVEX_PROPERTY_NAMES(ORVEX_PA, autodestruct)
    ORVEX_PROPERTY_NAMES(ORVEX_PA, colorAnimation)
    ORVEX_PROPERTY_NAMES(ORVEX_PR, particleRenderMode)
    ORVEX_PROPERTY_NAMES(ORVEX_PR, lengthScale)
    ORVEX_PROPERTY_NAMES(ORVEX_PR, velocityScale)
    ORVEX_PROPERTY_NAMES(ORVEX_PR, cameraVelocityScale)
    ORVEX_PROPERTY_NAMES(ORVEX_PR, maxParticleSize)
    ORVEX_PROPERTY_NAMES(ORVEX_PR, uvAnimationXTile)
    ORVEX_PROPERTY_NAMES(ORVEX_PR, uvAnimationYTile)
    ORVEX_PROPERTY_NAMES(ORVEX_PR, uvAnimationCycles)
    ORVEX_PROPERTY_NAMES(ORVEX_PR, uvTiles)
};
#undef ORVEX_VECTOR_NAMES
#undef ORVEX_PROPERTY_NAMES
#undef ORVEX_PR
#undef ORVEX_PA
#undef ORVEX_PE

// Pastes the property into the function names, so it fits only where both sides spell it alike.
// particles, colorAnimation and uvTiles have a capital in their native names and are listed by
// hand in the table.
#define ORVEX_PROPERTY_FUNCS(Class, Property)                                                                \
    (const void*)&Class##_Get_Custom_Prop##Property, (const void*)&Class##_Set_Custom_Prop##Property,
// Getter first, as in ORVEX_VECTOR_NAMES. Both functions of a pair take a pointer, so a swapped
// pair would have a read reach the setter and leave the caller's vector unfilled.
#define ORVEX_VECTOR_FUNCS(Class, Property)                                                                  \
    (const void*)&Class##_CUSTOM_INTERNAL_get_##Property, (const void*)&Class##_CUSTOM_INTERNAL_set_##Property,
// Follows the name table row by row. The casts to const void* drop the signatures, so neither a
// misplaced row nor a wrong parameter list is noticed by the compiler.
const void* const s_ParticlesLegacyBindings_IcallFuncs[] = {
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, emit)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, minSize)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, maxSize)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, minEnergy)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, maxEnergy)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, minEmission)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, maxEmission)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, emitterVelocityScale)
    ORVEX_VECTOR_FUNCS(ParticleEmitter, worldVelocity)
    ORVEX_VECTOR_FUNCS(ParticleEmitter, localVelocity)
    ORVEX_VECTOR_FUNCS(ParticleEmitter, rndVelocity)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, useWorldSpace)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, rndRotation)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, angularVelocity)
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, rndAngularVelocity)
    (const void*)&ParticleEmitter_Get_Custom_PropParticles, (const void*)&ParticleEmitter_Set_Custom_PropParticles,
    (const void*)&ParticleEmitter_Get_Custom_PropParticleCount,
    (const void*)&ParticleEmitter_CUSTOM_INTERNAL_CALL_ClearParticles,
    (const void*)&ParticleEmitter_CUSTOM_Emit2,
    (const void*)&ParticleEmitter_CUSTOM_Emit3,
    (const void*)&ParticleEmitter_CUSTOM_Simulate,
    ORVEX_PROPERTY_FUNCS(ParticleEmitter, enabled)
    ORVEX_PROPERTY_FUNCS(ParticleAnimator, doesAnimateColor)
    ORVEX_VECTOR_FUNCS(ParticleAnimator, worldRotationAxis)
    ORVEX_VECTOR_FUNCS(ParticleAnimator, localRotationAxis)
    ORVEX_PROPERTY_FUNCS(ParticleAnimator, sizeGrow)
    ORVEX_VECTOR_FUNCS(ParticleAnimator, rndForce)
    ORVEX_VECTOR_FUNCS(ParticleAnimator, force)
    ORVEX_PROPERTY_FUNCS(ParticleAnimator, damping)
    ORVEX_PROPERTY_FUNCS(ParticleAnimator, autodestruct)
    (const void*)&ParticleAnimator_Get_Custom_PropColorAnimation,
    (const void*)&ParticleAnimator_Set_Custom_PropColorAnimation,
    ORVEX_PROPERTY_FUNCS(ParticleRenderer, particleRenderMode)
    ORVEX_PROPERTY_FUNCS(ParticleRenderer, lengthScale)
    ORVEX_PROPERTY_FUNCS(ParticleRenderer, velocityScale)
    ORVEX_PROPERTY_FUNCS(ParticleRenderer, cameraVelocityScale)
    ORVEX_PROPERTY_FUNCS(ParticleRenderer, maxParticleSize)
    ORVEX_PROPERTY_FUNCS(ParticleRenderer, uvAnimationXTile)
    ORVEX_PROPERTY_FUNCS(ParticleRenderer, uvAnimationYTile)
    ORVEX_PROPERTY_FUNCS(ParticleRenderer, uvAnimationCycles)
    (const void*)&ParticleRenderer_Get_Custom_PropUvTiles, (const void*)&ParticleRenderer_Set_Custom_PropUvTiles,
};
#undef ORVEX_VECTOR_FUNCS
#undef ORVEX_PROPERTY_FUNCS
// Derived from the function table and passed to the registration for both tables.
constexpr int kParticlesLegacyBindingCount =
    (int)(sizeof(s_ParticlesLegacyBindings_IcallFuncs) / sizeof(s_ParticlesLegacyBindings_IcallFuncs[0]));
// 39 calls for the emitter, 18 for the animator and 18 for the renderer make 75. Adding a property
// with both halves means two more rows in each table and 77 here.
static_assert(kParticlesLegacyBindingCount == 75, "the legacy particles have 75 script calls");
// Guards the length only; keeping the rows in the same order is left to whoever edits the tables.
static_assert(sizeof(s_ParticlesLegacyBindings_IcallNames) / sizeof(s_ParticlesLegacyBindings_IcallNames[0]) ==
                  (size_t)kParticlesLegacyBindingCount,
              "one function per name");

// Drops the result so that the check can serve as a load callback.
void CheckLegacyParticleRecordLayoutsOnLoad()
{
    CheckLegacyParticleRecordLayouts();
}
} // namespace

bool CheckLegacyParticleRecordLayouts()
{
    typedef SimpleParticle P;
    typedef MonoInternalEmitParticleArguments A;
    // These offsets guard the raw copies in the particle array getter and setter. If a field moved
    // on one side only, scripts would read one value as another, such as a size as a rotation,
    // without any error from the copy itself.
    bool same = CheckManagedRecordLayout(kEngineNameSpace, "Particle",
                                         {{"m_Position", (int)offsetof(P, position)},
                                          {"m_Velocity", (int)offsetof(P, velocity)},
                                          {"m_Size", (int)offsetof(P, size)},
                                          {"m_Rotation", (int)offsetof(P, rotation)},
                                          {"m_AngularVelocity", (int)offsetof(P, angularVelocity)},
                                          {"m_Energy", (int)offsetof(P, energy)},
                                          {"m_StartEnergy", (int)offsetof(P, startEnergy)},
                                          {"m_Color", (int)offsetof(P, color)}});
    // Covers the record Emit3 reads through a pointer. The &= form runs this comparison even when
    // the particle record has already failed, so both are examined in one pass.
    same &= CheckManagedRecordLayout(kEngineNameSpace, "InternalEmitParticleArguments",
                                     {{"pos", (int)offsetof(A, pos)},
                                      {"velocity", (int)offsetof(A, velocity)},
                                      {"size", (int)offsetof(A, size)},
                                      {"energy", (int)offsetof(A, energy)},
                                      {"color", (int)offsetof(A, color)},
                                      {"rotation", (int)offsetof(A, rotation)},
                                      {"angularVelocity", (int)offsetof(A, angularVelocity)}});
    return same;
}

// Given to the module as its legacy registrar by InstallParticleSystemModuleBindings.
void ExportParticlesLegacyBindings()
{
    RegisterInternalCalls(s_ParticlesLegacyBindings_IcallNames, s_ParticlesLegacyBindings_IcallFuncs,
                          kParticlesLegacyBindingCount);
    // The offsets are compared later through this callback, not while the calls are being
    // registered.
    RegisterRecordLayoutCheck(&CheckLegacyParticleRecordLayoutsOnLoad);
}
