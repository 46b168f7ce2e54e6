// The 3D physics module's internal calls (ExportNewDynamics): the Physics settings and queries,
// rigid bodies, joints, constant forces, colliders, materials, character controllers and cloths.
// Rows that follow the getter/setter rule come from one table; the others are written out below.
#include "artifacts/generated/common/modules/PhysicsModuleBindings.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/CapsuleCollider.h"
#include "Runtime/Dynamics/Dynamics3/CharacterJoint.h"
#include "Runtime/Dynamics/Dynamics3/Cloth.h"
#include "Runtime/Dynamics/Dynamics3/ConfigurableJoint.h"
#include "Runtime/Dynamics/Dynamics3/HingeJoint.h"
#include "Runtime/Dynamics/Dynamics3/MeshCollider.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/Dynamics3/SpringJoint.h"
#include "Runtime/Dynamics/Dynamics3/WheelCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cmath>
#include <cstddef>
#include <cstring>

using Orvex::SpringJoint;

namespace
{
// Mirrored records whose managed layout matched at the last load of the engine assembly; a call
// on one that did not refuses to copy it.
enum PhysicsRecord
{
    // The enumerators double as indexes into s_RecordMatches, so they run from 0 without gaps. A
    // new record needs an entry here, a start value in that array, a row in
    // CheckPhysicsRecordLayouts and a gate wherever the record is copied.
    kRecordRaycastHit,
    kRecordWheelHit,
    kRecordJointMotor,
    kRecordJointSpring,
    kRecordJointLimits,
    kRecordSoftJointLimit,
    kRecordJointDrive,
    kRecordWheelFrictionCurve,
    kRecordClothSkinningCoefficient,
    // Must stay last: following nine records it evaluates to 9, which is the length of
    // s_RecordMatches.
    kPhysicsRecordCount
};
// Everything starts as matching, so calls made before the first layout check copy their records.
// CheckPhysicsRecordLayouts then overwrites each entry on each run, so a record refused after one
// load can be accepted after the next. An entry left out of this initialiser would start false,
// since C++ zero-fills the remainder, and its record would be refused until the check had run.
bool s_RecordMatches[kPhysicsRecordCount] = {true, true, true, true, true, true, true, true, true};

// Lets the SGET and SSET rows ask at compile time, by their type alone, whether the record may be
// copied. The primary template answers for Vector3f, Quaternionf and AABB. A new mirrored record
// used as a row type needs its own specialisation ahead of the table's expansion; without one it
// silently falls through to this true.
template <class T> bool RecordUsable()
{
    return true; // the engine's math records are the core bindings' to check
}
// Governs HingeJoint.spring and WheelCollider.suspensionSpring together, because both rows carry
// this type. SpringJoint.spring is a plain float and is not affected.
template <> bool RecordUsable<JointSpring>()
{
    return s_RecordMatches[kRecordJointSpring];
}
// Of the rows in the table, HingeJoint.limits is the pair that carries this type; useLimits is a
// bool and keeps working when the record is refused.
template <> bool RecordUsable<JointLimits>()
{
    return s_RecordMatches[kRecordJointLimits];
}
// One flag covers nine properties: the four twist and swing limits of CharacterJoint and the five
// limits of ConfigurableJoint. A mismatch stops both reading and writing for all of them.
template <> bool RecordUsable<SoftJointLimit>()
{
    return s_RecordMatches[kRecordSoftJointLimit];
}
// Covers CharacterJoint.rotationDrive and the six drives of ConfigurableJoint.
template <> bool RecordUsable<JointDrive>()
{
    return s_RecordMatches[kRecordJointDrive];
}
// Covers the forward and the sideways friction of a wheel. The raycast hit, wheel hit, joint motor
// and cloth coefficient have no specialisation because no table row has them as its type; the
// functions that copy those read s_RecordMatches directly.
template <> bool RecordUsable<WheelFrictionCurve>()
{
    return s_RecordMatches[kRecordWheelFrictionCurve];
}

// The managed JointMotor: freeSpin is 16 bits there, 32 in the engine.
struct ManagedJointMotor
{
    // Field order and types are a contract with the script struct: CheckPhysicsRecordLayouts
    // compares these offsets by name. The fields take 4 + 4 + 2 = 10 bytes, and float alignment
    // rounds the size to 12, which is the size the check expects of the managed side.
    float targetVelocity;
    float force;
    // Because this width differs from the engine's, JointMotor can't be passed straight through as
    // an SGET/SSET row; the two motor functions convert it field by field.
    int16_t freeSpin;
};

// The managed WheelHit: the native record with the collider's script object in place of the
// collider.
struct ManagedWheelHit
{
    // These fields must repeat the order of the native WheelHit, since GetGroundHit fills
    // everything ahead of the collider with a single memcpy. Inserting or moving a field on one
    // side alone would shift every value after it.
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    // Has to stay the last field: the bulk copy stops at the collider's offset and this word is
    // then set separately. A native Collider pointer must never remain here, because the script
    // would take it for a managed object.
    MonoObject* collider;
};
// Compares total size only; a swap of two fields of equal size would pass. The offsets against the
// managed struct are compared by name at load, while agreement in order with the native record
// rests on keeping the two declarations alike.
static_assert(sizeof(ManagedWheelHit) == sizeof(WheelHit), "the managed wheel hit has the native layout");

// Fetched anew by each call instead of being cached, and it can be null, so every user below tests
// it. Queries then answer false or an empty array, property getters give a zero value and setters
// do nothing.
PhysicsManager* Manager()
{
    return GetPhysicsManagerPtr();
}

// A direction too short to normalise casts nothing; false for it.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    // The threshold applies to the length itself, not to its square. On false, unit is left
    // unwritten, so callers may read it only after a true result. For example (0, 0, 5) has length
    // 5 and gives (0, 0, 1).
    const float length = Magnitude(direction);
    // Written as a negated greater-than so that a NaN length is refused as well: each comparison
    // with NaN is false, and the negation makes that a rejection. The form length <= epsilon would
    // let NaN through to the division.
    if (!(length > Vector3f::epsilon))
        return false;
    // Casting with a unit vector keeps the distance argument in world units; with the raw
    // direction (0, 0, 5) a distance of 10 could be taken as five times as far.
    unit = direction / length;
    return true;
}

// Translates field by field, not by memcpy, because the collider changes kind on the way from a
// native pointer to a script object. A field added to ManagedRaycastHit has to be assigned here
// too, or it goes out to scripts uninitialised. All paths that hand a RaycastHit to a script go
// through this function.
ManagedRaycastHit ToManaged(const RaycastHit& hit)
{
    ManagedRaycastHit out;
    out.point = hit.point;
    out.normal = hit.normal;
    out.faceID = hit.faceID;
    out.distance = hit.distance;
    out.uv = hit.uv;
    // Cast to the base Object first, since the wrapper lookup is made for any engine object and
    // not for colliders in particular.
    out.collider = Scripting::ScriptingWrapperFor(static_cast<Object*>(hit.collider));
    return out;
}

// A closest-hit result for a script: the collider word cleared first, the rest written only for
// a hit.
void ClearHitCollider(ManagedRaycastHit* hitInfo)
{
    // Scripts may pass a hit record that still holds the result of an earlier query. Clearing just
    // this word means a miss can't leave the old collider looking like a fresh hit; the point,
    // normal and the rest keep their former values. Callers run it before any early return, and a
    // null record is allowed.
    if (hitInfo != nullptr)
        hitInfo->collider = nullptr;
}
// Shared end of the single-hit queries. The hit must come in by reference: callers write the query
// as the first argument and the hit it fills as the second in the same call, and C++ does not fix
// the order in which arguments are evaluated. Taken by value, the hit could be copied before the
// query had filled it.
bool DeliverHit(bool found, const RaycastHit& hit, ManagedRaycastHit* hitInfo)
{
    // All three conditions guard the write alone. With a null hitInfo or a mismatched record
    // layout the return value still reports whether something was hit, and the script's record
    // keeps the cleared collider.
    if (found && hitInfo != nullptr && s_RecordMatches[kRecordRaycastHit])
        *hitInfo = ToManaged(hit);
    return found;
}

// Gives the all-hits queries an empty array instead of null, so a script can loop over the result
// without testing it. It goes through the ordinary conversion, which keeps the element class the
// same as for a real result.
MonoArray* NoHits()
{
    // Built on first use and then shared by later calls, which is sound because it is const and
    // stays empty.
    static const std::vector<RaycastHit> kNone;
    return ConvertNativeRaycastHitsToManaged(kNone);
}

// Gives property getters one short way from a native object to what a script holds. The parameter
// is the base Object, so rigid bodies, materials, meshes and colliders all convert to it
// implicitly.
MonoObject* WrapperOf(Object* object)
{
    return Scripting::ScriptingWrapperFor(object);
}

// The rule-following rows. The self argument resolves by the null-object rule; the Physics rows
// address the physics manager and read zeros without one.
#define ORVEX_SELF(Class) ReadOnlyScriptingObjectOfType<Class> self
// Generates a getter that returns its value directly, used for bool, int and float properties;
// enum properties travel as int. Self is resolved before the expression, so it is resolved even in
// rows whose expression is a constant, such as Rigidbody.useConeFriction with false. In those rows
// o would be unused, which the void cast keeps from raising a warning.
#define GET(Class, Prop, prop, Type, expr)                                                                   \
    Type Class##_Get_Custom_Prop##Prop(ORVEX_SELF(Class))                                                    \
    {                                                                                                        \
        Class& o = self.GetReference();                                                                      \
        (void)o;                                                                                             \
        return expr;                                                                                         \
    }
// Setter counterpart of GET, taking the value by copy. Rows such as Rigidbody.sleepVelocity pass
// (void)v as the statement: the call stays registered and resolves self, but the value is dropped,
// and the matching getter returns 0.
#define SET(Class, Prop, prop, Type, stmt)                                                                   \
    void Class##_Set_Custom_Prop##Prop(ORVEX_SELF(Class), Type v)                                            \
    {                                                                                                        \
        Class& o = self.GetReference();                                                                      \
        (void)o;                                                                                             \
        stmt;                                                                                                \
    }
// Generates a getter for a struct, written through a pointer into the caller's storage instead of
// returned. The write covers sizeof(Type) bytes laid out the native way, so it is skipped when the
// managed record differs; the caller's value then stays as it was. Self is resolved first, so that
// happens whether or not the record is usable.
#define SGET(Class, Prop, prop, Type, expr)                                                                  \
    void Class##_CUSTOM_INTERNAL_get_##prop(ORVEX_SELF(Class), Type* value)                                  \
    {                                                                                                        \
        Class& o = self.GetReference();                                                                      \
        (void)o;                                                                                             \
        if (RecordUsable<Type>())                                                                            \
            *value = expr;                                                                                   \
    }
// Struct setter that reads the script's memory in place as a native Type. With differing layouts
// each field after the first difference would be read from the wrong offset, so the engine is then
// left unchanged. The statement must remain a single expression, as it forms the whole body of the
// if.
#define SSET(Class, Prop, prop, Type, stmt)                                                                  \
    void Class##_CUSTOM_INTERNAL_set_##prop(ORVEX_SELF(Class), const Type& v)                                \
    {                                                                                                        \
        Class& o = self.GetReference();                                                                      \
        (void)o;                                                                                             \
        if (RecordUsable<Type>())                                                                            \
            stmt;                                                                                            \
    }
// Getter for the static Physics properties, which take no self. The manager is bound to o so that
// rows read the same as instance rows. Without a manager, Type() gives 0 or false. Rows such as
// Physics.maxAngularVelocity return 0 even when a manager exists.
#define MGET(Class, Prop, prop, Type, expr)                                                                  \
    Type Class##_Get_Custom_Prop##Prop()                                                                     \
    {                                                                                                        \
        PhysicsManager* manager = Manager();                                                                 \
        if (manager == nullptr)                                                                              \
            return Type();                                                                                   \
        PhysicsManager& o = *manager;                                                                        \
        (void)o;                                                                                             \
        return expr;                                                                                         \
    }
// Without a manager the value is dropped and not kept for later, so a setting made then has no
// effect once a manager appears.
#define MSET(Class, Prop, prop, Type, stmt)                                                                  \
    void Class##_Set_Custom_Prop##Prop(Type v)                                                               \
    {                                                                                                        \
        if (PhysicsManager* manager = Manager())                                                             \
        {                                                                                                    \
            PhysicsManager& o = *manager;                                                                    \
            (void)o;                                                                                         \
            stmt;                                                                                            \
        }                                                                                                    \
    }
// Here the expression is applied to the manager directly, so rows give GetGravity() with no
// leading o., unlike the other kinds. There is also no RecordUsable test: gravity, a Vector3f, is
// the one property using this form, and a mirrored record put here would be copied without a
// layout check.
#define MSGET(Class, Prop, prop, Type, expr)                                                                 \
    void Class##_CUSTOM_INTERNAL_get_##prop(Type* value)                                                     \
    {                                                                                                        \
        PhysicsManager* manager = Manager();                                                                 \
        *value = manager != nullptr ? manager->expr : Type();                                                \
    }
// Follows MSGET in prefixing the row's text with the manager, so the row says SetGravity(v).
// Writing o.SetGravity(v) there would not compile.
#define MSSET(Class, Prop, prop, Type, stmt)                                                                 \
    void Class##_CUSTOM_INTERNAL_set_##prop(const Type& v)                                                   \
    {                                                                                                        \
        if (PhysicsManager* manager = Manager())                                                             \
            manager->stmt;                                                                                   \
    }
// Expands to nothing in this pass because these functions are written by hand below. The row still
// matters: the later passes take its name and its function's address, so a hand-written function
// without a row can't be reached from scripts.
#define CUSTOM(Class, member, native)

// Every row in registration order: the managed class, the property in both cases (or the member
// and its native function for the rows written out below), the native type, the engine access.
#define ORVEX_NEW_DYNAMICS_ROWS(GET, SET, SGET, SSET, MGET, MSET, MSGET, MSSET, CUSTOM) \
    MSGET(Physics, Gravity, gravity, Vector3f, GetGravity()) \
    MSSET(Physics, Gravity, gravity, Vector3f, SetGravity(v)) \
    MGET(Physics, MinPenetrationForPenalty, minPenetrationForPenalty, float, o.GetMinPenetrationForPenalty()) \
    MSET(Physics, MinPenetrationForPenalty, minPenetrationForPenalty, float, o.SetMinPenetrationForPenalty(v)) \
    MGET(Physics, BounceThreshold, bounceThreshold, float, o.GetBounceThreshold()) \
    MSET(Physics, BounceThreshold, bounceThreshold, float, o.SetBounceThreshold(v)) \
    MGET(Physics, SleepVelocity, sleepVelocity, float, o.GetSleepVelocity()) \
    MSET(Physics, SleepVelocity, sleepVelocity, float, o.SetSleepVelocity(v)) \
    MGET(Physics, SleepAngularVelocity, sleepAngularVelocity, float, o.GetSleepAngularVelocity()) \
    MSET(Physics, SleepAngularVelocity, sleepAngularVelocity, float, o.SetSleepAngularVelocity(v)) \
    MGET(Physics, MaxAngularVelocity, maxAngularVelocity, float, 0.0f) \
    MSET(Physics, MaxAngularVelocity, maxAngularVelocity, float, (void)v) \
    MGET(Physics, SolverIterationCount, solverIterationCount, int, o.GetSolverIterationCount()) \
    MSET(Physics, SolverIterationCount, solverIterationCount, int, o.SetSolverIterationCount(v)) \
    MGET(Physics, SleepThreshold, sleepThreshold, float, o.GetSleepThreshold()) \
    MSET(Physics, SleepThreshold, sleepThreshold, float, o.SetSleepThreshold(v)) \
    CUSTOM(Physics, INTERNAL_CALL_Internal_Raycast, Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast) \
    CUSTOM(Physics, INTERNAL_CALL_Internal_CapsuleCast, Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast) \
    CUSTOM(Physics, INTERNAL_CALL_Internal_RaycastTest, Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest) \
    CUSTOM(Physics, INTERNAL_CALL_RaycastAll, Physics_CUSTOM_INTERNAL_CALL_RaycastAll) \
    CUSTOM(Physics, INTERNAL_CALL_OverlapSphere, Physics_CUSTOM_INTERNAL_CALL_OverlapSphere) \
    CUSTOM(Physics, INTERNAL_CALL_CapsuleCastAll, Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll) \
    CUSTOM(Physics, INTERNAL_CALL_CheckSphere, Physics_CUSTOM_INTERNAL_CALL_CheckSphere) \
    CUSTOM(Physics, INTERNAL_CALL_CheckCapsule, Physics_CUSTOM_INTERNAL_CALL_CheckCapsule) \
    MGET(Physics, PenetrationPenaltyForce, penetrationPenaltyForce, float, 0.0f) \
    MSET(Physics, PenetrationPenaltyForce, penetrationPenaltyForce, float, (void)v) \
    CUSTOM(Physics, IgnoreCollision, Physics_CUSTOM_IgnoreCollision) \
    CUSTOM(Physics, IgnoreLayerCollision, Physics_CUSTOM_IgnoreLayerCollision) \
    CUSTOM(Physics, GetIgnoreLayerCollision, Physics_CUSTOM_GetIgnoreLayerCollision) \
    SGET(Rigidbody, Velocity, velocity, Vector3f, o.GetVelocity()) \
    SSET(Rigidbody, Velocity, velocity, Vector3f, o.SetVelocity(v)) \
    SGET(Rigidbody, AngularVelocity, angularVelocity, Vector3f, o.GetAngularVelocity()) \
    SSET(Rigidbody, AngularVelocity, angularVelocity, Vector3f, o.SetAngularVelocity(v)) \
    GET(Rigidbody, Drag, drag, float, o.GetDrag()) \
    SET(Rigidbody, Drag, drag, float, o.SetDrag(v)) \
    GET(Rigidbody, AngularDrag, angularDrag, float, o.GetAngularDrag()) \
    SET(Rigidbody, AngularDrag, angularDrag, float, o.SetAngularDrag(v)) \
    GET(Rigidbody, Mass, mass, float, o.GetMass()) \
    SET(Rigidbody, Mass, mass, float, o.SetMass(v)) \
    CUSTOM(Rigidbody, INTERNAL_CALL_SetDensity, Rigidbody_CUSTOM_INTERNAL_CALL_SetDensity) \
    GET(Rigidbody, UseGravity, useGravity, bool, o.GetUseGravity()) \
    SET(Rigidbody, UseGravity, useGravity, bool, o.SetUseGravity(v)) \
    GET(Rigidbody, MaxDepenetrationVelocity, maxDepenetrationVelocity, float, o.GetMaxDepenetrationVelocity()) \
    SET(Rigidbody, MaxDepenetrationVelocity, maxDepenetrationVelocity, float, o.SetMaxDepenetrationVelocity(v)) \
    GET(Rigidbody, IsKinematic, isKinematic, bool, o.GetIsKinematic()) \
    SET(Rigidbody, IsKinematic, isKinematic, bool, o.SetIsKinematic(v)) \
    GET(Rigidbody, FreezeRotation, freezeRotation, bool, o.GetFreezeRotation()) \
    SET(Rigidbody, FreezeRotation, freezeRotation, bool, o.SetFreezeRotation(v)) \
    GET(Rigidbody, Constraints, constraints, int, o.GetConstraints()) \
    SET(Rigidbody, Constraints, constraints, int, o.SetConstraints(v)) \
    GET(Rigidbody, CollisionDetectionMode, collisionDetectionMode, int, o.GetCollisionDetectionMode()) \
    SET(Rigidbody, CollisionDetectionMode, collisionDetectionMode, int, o.SetCollisionDetectionMode(v)) \
    CUSTOM(Rigidbody, INTERNAL_CALL_AddForce, Rigidbody_CUSTOM_INTERNAL_CALL_AddForce) \
    CUSTOM(Rigidbody, INTERNAL_CALL_AddRelativeForce, Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeForce) \
    CUSTOM(Rigidbody, INTERNAL_CALL_AddTorque, Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque) \
    CUSTOM(Rigidbody, INTERNAL_CALL_AddRelativeTorque, Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeTorque) \
    CUSTOM(Rigidbody, INTERNAL_CALL_AddForceAtPosition, Rigidbody_CUSTOM_INTERNAL_CALL_AddForceAtPosition) \
    CUSTOM(Rigidbody, INTERNAL_CALL_AddExplosionForce, Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce) \
    CUSTOM(Rigidbody, INTERNAL_CALL_ClosestPointOnBounds, Rigidbody_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds) \
    CUSTOM(Rigidbody, INTERNAL_CALL_GetRelativePointVelocity, Rigidbody_CUSTOM_INTERNAL_CALL_GetRelativePointVelocity) \
    CUSTOM(Rigidbody, INTERNAL_CALL_GetPointVelocity, Rigidbody_CUSTOM_INTERNAL_CALL_GetPointVelocity) \
    SGET(Rigidbody, CenterOfMass, centerOfMass, Vector3f, o.GetCenterOfMass()) \
    SSET(Rigidbody, CenterOfMass, centerOfMass, Vector3f, o.SetCenterOfMass(v)) \
    SGET(Rigidbody, WorldCenterOfMass, worldCenterOfMass, Vector3f, o.GetWorldCenterOfMass()) \
    SGET(Rigidbody, InertiaTensorRotation, inertiaTensorRotation, Quaternionf, o.GetInertiaTensorRotation()) \
    SSET(Rigidbody, InertiaTensorRotation, inertiaTensorRotation, Quaternionf, o.SetInertiaTensorRotation(v)) \
    SGET(Rigidbody, InertiaTensor, inertiaTensor, Vector3f, o.GetInertiaTensor()) \
    SSET(Rigidbody, InertiaTensor, inertiaTensor, Vector3f, o.SetInertiaTensor(v)) \
    GET(Rigidbody, DetectCollisions, detectCollisions, bool, o.GetDetectCollisions()) \
    SET(Rigidbody, DetectCollisions, detectCollisions, bool, o.SetDetectCollisions(v)) \
    GET(Rigidbody, UseConeFriction, useConeFriction, bool, false) \
    SET(Rigidbody, UseConeFriction, useConeFriction, bool, (void)v) \
    SGET(Rigidbody, Position, position, Vector3f, o.GetPosition()) \
    SSET(Rigidbody, Position, position, Vector3f, o.SetPosition(v)) \
    SGET(Rigidbody, Rotation, rotation, Quaternionf, o.GetRotation()) \
    SSET(Rigidbody, Rotation, rotation, Quaternionf, o.SetRotation(v)) \
    CUSTOM(Rigidbody, INTERNAL_CALL_MovePosition, Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition) \
    CUSTOM(Rigidbody, INTERNAL_CALL_MoveRotation, Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation) \
    GET(Rigidbody, Interpolation, interpolation, int, o.GetInterpolation()) \
    SET(Rigidbody, Interpolation, interpolation, int, o.SetInterpolation(v)) \
    CUSTOM(Rigidbody, INTERNAL_CALL_Sleep, Rigidbody_CUSTOM_INTERNAL_CALL_Sleep) \
    CUSTOM(Rigidbody, INTERNAL_CALL_IsSleeping, Rigidbody_CUSTOM_INTERNAL_CALL_IsSleeping) \
    CUSTOM(Rigidbody, INTERNAL_CALL_WakeUp, Rigidbody_CUSTOM_INTERNAL_CALL_WakeUp) \
    GET(Rigidbody, SolverIterationCount, solverIterationCount, int, o.GetSolverIterationCount()) \
    SET(Rigidbody, SolverIterationCount, solverIterationCount, int, o.SetSolverIterationCount(v)) \
    GET(Rigidbody, SleepVelocity, sleepVelocity, float, 0.0f) \
    SET(Rigidbody, SleepVelocity, sleepVelocity, float, (void)v) \
    GET(Rigidbody, SleepAngularVelocity, sleepAngularVelocity, float, 0.0f) \
    SET(Rigidbody, SleepAngularVelocity, sleepAngularVelocity, float, (void)v) \
    GET(Rigidbody, SleepThreshold, sleepThreshold, float, o.GetSleepThreshold()) \
    SET(Rigidbody, SleepThreshold, sleepThreshold, float, o.SetSleepThreshold(v)) \
    GET(Rigidbody, MaxAngularVelocity, maxAngularVelocity, float, o.GetMaxAngularVelocity()) \
    SET(Rigidbody, MaxAngularVelocity, maxAngularVelocity, float, o.SetMaxAngularVelocity(v)) \
    CUSTOM(Rigidbody, INTERNAL_CALL_SweepTest, Rigidbody_CUSTOM_INTERNAL_CALL_SweepTest) \
    CUSTOM(Rigidbody, INTERNAL_CALL_SweepTestAll, Rigidbody_CUSTOM_INTERNAL_CALL_SweepTestAll) \
    CUSTOM(Joint, get_connectedBody, Joint_Get_Custom_PropConnectedBody) \
    CUSTOM(Joint, set_connectedBody, Joint_Set_Custom_PropConnectedBody) \
    SGET(Joint, Axis, axis, Vector3f, o.GetAxis()) \
    SSET(Joint, Axis, axis, Vector3f, o.SetAxis(v)) \
    SGET(Joint, Anchor, anchor, Vector3f, o.GetAnchor()) \
    SSET(Joint, Anchor, anchor, Vector3f, o.SetAnchor(v)) \
    SGET(Joint, ConnectedAnchor, connectedAnchor, Vector3f, o.GetConnectedAnchor()) \
    SSET(Joint, ConnectedAnchor, connectedAnchor, Vector3f, o.SetConnectedAnchor(v)) \
    GET(Joint, AutoConfigureConnectedAnchor, autoConfigureConnectedAnchor, bool, o.GetAutoConfigureConnectedAnchor()) \
    SET(Joint, AutoConfigureConnectedAnchor, autoConfigureConnectedAnchor, bool, o.SetAutoConfigureConnectedAnchor(v)) \
    GET(Joint, BreakForce, breakForce, float, o.GetBreakForce()) \
    SET(Joint, BreakForce, breakForce, float, o.SetBreakForce(v)) \
    GET(Joint, BreakTorque, breakTorque, float, o.GetBreakTorque()) \
    SET(Joint, BreakTorque, breakTorque, float, o.SetBreakTorque(v)) \
    GET(Joint, EnableCollision, enableCollision, bool, o.GetEnableCollision()) \
    SET(Joint, EnableCollision, enableCollision, bool, o.SetEnableCollision(v)) \
    CUSTOM(HingeJoint, INTERNAL_get_motor, HingeJoint_CUSTOM_INTERNAL_get_motor) \
    CUSTOM(HingeJoint, INTERNAL_set_motor, HingeJoint_CUSTOM_INTERNAL_set_motor) \
    SGET(HingeJoint, Limits, limits, JointLimits, o.GetLimits()) \
    SSET(HingeJoint, Limits, limits, JointLimits, o.SetLimits(v)) \
    SGET(HingeJoint, Spring, spring, JointSpring, o.GetSpring()) \
    SSET(HingeJoint, Spring, spring, JointSpring, o.SetSpring(v)) \
    GET(HingeJoint, UseMotor, useMotor, bool, o.GetUseMotor()) \
    SET(HingeJoint, UseMotor, useMotor, bool, o.SetUseMotor(v)) \
    GET(HingeJoint, UseLimits, useLimits, bool, o.GetUseLimits()) \
    SET(HingeJoint, UseLimits, useLimits, bool, o.SetUseLimits(v)) \
    GET(HingeJoint, UseSpring, useSpring, bool, o.GetUseSpring()) \
    SET(HingeJoint, UseSpring, useSpring, bool, o.SetUseSpring(v)) \
    GET(HingeJoint, Velocity, velocity, float, o.GetVelocity()) \
    GET(HingeJoint, Angle, angle, float, o.GetAngle()) \
    GET(SpringJoint, Spring, spring, float, o.GetSpring()) \
    SET(SpringJoint, Spring, spring, float, o.SetSpring(v)) \
    GET(SpringJoint, Damper, damper, float, o.GetDamper()) \
    SET(SpringJoint, Damper, damper, float, o.SetDamper(v)) \
    GET(SpringJoint, MinDistance, minDistance, float, o.GetMinDistance()) \
    SET(SpringJoint, MinDistance, minDistance, float, o.SetMinDistance(v)) \
    GET(SpringJoint, MaxDistance, maxDistance, float, o.GetMaxDistance()) \
    SET(SpringJoint, MaxDistance, maxDistance, float, o.SetMaxDistance(v)) \
    SGET(CharacterJoint, SwingAxis, swingAxis, Vector3f, o.GetSwingAxis()) \
    SSET(CharacterJoint, SwingAxis, swingAxis, Vector3f, o.SetSwingAxis(v)) \
    SGET(CharacterJoint, LowTwistLimit, lowTwistLimit, SoftJointLimit, o.GetLowTwistLimit()) \
    SSET(CharacterJoint, LowTwistLimit, lowTwistLimit, SoftJointLimit, o.SetLowTwistLimit(v)) \
    SGET(CharacterJoint, HighTwistLimit, highTwistLimit, SoftJointLimit, o.GetHighTwistLimit()) \
    SSET(CharacterJoint, HighTwistLimit, highTwistLimit, SoftJointLimit, o.SetHighTwistLimit(v)) \
    SGET(CharacterJoint, Swing1Limit, swing1Limit, SoftJointLimit, o.GetSwing1Limit()) \
    SSET(CharacterJoint, Swing1Limit, swing1Limit, SoftJointLimit, o.SetSwing1Limit(v)) \
    SGET(CharacterJoint, Swing2Limit, swing2Limit, SoftJointLimit, o.GetSwing2Limit()) \
    SSET(CharacterJoint, Swing2Limit, swing2Limit, SoftJointLimit, o.SetSwing2Limit(v)) \
    SGET(CharacterJoint, TargetRotation, targetRotation, Quaternionf, o.GetTargetRotation()) \
    SSET(CharacterJoint, TargetRotation, targetRotation, Quaternionf, o.SetTargetRotation(v)) \
    SGET(CharacterJoint, TargetAngularVelocity, targetAngularVelocity, Vector3f, o.GetTargetAngularVelocity()) \
    SSET(CharacterJoint, TargetAngularVelocity, targetAngularVelocity, Vector3f, o.SetTargetAngularVelocity(v)) \
    SGET(CharacterJoint, RotationDrive, rotationDrive, JointDrive, o.GetRotationDrive()) \
    SSET(CharacterJoint, RotationDrive, rotationDrive, JointDrive, o.SetRotationDrive(v)) \
    SGET(ConfigurableJoint, SecondaryAxis, secondaryAxis, Vector3f, o.GetSecondaryAxis()) \
    SSET(ConfigurableJoint, SecondaryAxis, secondaryAxis, Vector3f, o.SetSecondaryAxis(v)) \
    GET(ConfigurableJoint, XMotion, xMotion, int, o.GetMotion(ConfigurableJoint::kXMotion)) \
    SET(ConfigurableJoint, XMotion, xMotion, int, o.SetXMotion(v)) \
    GET(ConfigurableJoint, YMotion, yMotion, int, o.GetMotion(ConfigurableJoint::kYMotion)) \
    SET(ConfigurableJoint, YMotion, yMotion, int, o.SetYMotion(v)) \
    GET(ConfigurableJoint, ZMotion, zMotion, int, o.GetMotion(ConfigurableJoint::kZMotion)) \
    SET(ConfigurableJoint, ZMotion, zMotion, int, o.SetZMotion(v)) \
    GET(ConfigurableJoint, AngularXMotion, angularXMotion, int, o.GetMotion(ConfigurableJoint::kAngularXMotion)) \
    SET(ConfigurableJoint, AngularXMotion, angularXMotion, int, o.SetAngularXMotion(v)) \
    GET(ConfigurableJoint, AngularYMotion, angularYMotion, int, o.GetMotion(ConfigurableJoint::kAngularYMotion)) \
    SET(ConfigurableJoint, AngularYMotion, angularYMotion, int, o.SetAngularYMotion(v)) \
    GET(ConfigurableJoint, AngularZMotion, angularZMotion, int, o.GetMotion(ConfigurableJoint::kAngularZMotion)) \
    SET(ConfigurableJoint, AngularZMotion, angularZMotion, int, o.SetAngularZMotion(v)) \
    SGET(ConfigurableJoint, LinearLimit, linearLimit, SoftJointLimit, o.GetLimit(ConfigurableJoint::kLinearLimit)) \
    SSET(ConfigurableJoint, LinearLimit, linearLimit, SoftJointLimit, o.SetLinearLimit(v)) \
    SGET(ConfigurableJoint, LowAngularXLimit, lowAngularXLimit, SoftJointLimit, o.GetLimit(ConfigurableJoint::kLowAngularXLimit)) \
    SSET(ConfigurableJoint, LowAngularXLimit, lowAngularXLimit, SoftJointLimit, o.SetLowAngularXLimit(v)) \
    SGET(ConfigurableJoint, HighAngularXLimit, highAngularXLimit, SoftJointLimit, o.GetLimit(ConfigurableJoint::kHighAngularXLimit)) \
    SSET(ConfigurableJoint, HighAngularXLimit, highAngularXLimit, SoftJointLimit, o.SetHighAngularXLimit(v)) \
    SGET(ConfigurableJoint, AngularYLimit, angularYLimit, SoftJointLimit, o.GetLimit(ConfigurableJoint::kAngularYLimit)) \
    SSET(ConfigurableJoint, AngularYLimit, angularYLimit, SoftJointLimit, o.SetAngularYLimit(v)) \
    SGET(ConfigurableJoint, AngularZLimit, angularZLimit, SoftJointLimit, o.GetLimit(ConfigurableJoint::kAngularZLimit)) \
    SSET(ConfigurableJoint, AngularZLimit, angularZLimit, SoftJointLimit, o.SetAngularZLimit(v)) \
    SGET(ConfigurableJoint, TargetPosition, targetPosition, Vector3f, o.GetTargetPosition()) \
    SSET(ConfigurableJoint, TargetPosition, targetPosition, Vector3f, o.SetTargetPosition(v)) \
    SGET(ConfigurableJoint, TargetVelocity, targetVelocity, Vector3f, o.GetTargetVelocity()) \
    SSET(ConfigurableJoint, TargetVelocity, targetVelocity, Vector3f, o.SetTargetVelocity(v)) \
    SGET(ConfigurableJoint, XDrive, xDrive, JointDrive, o.GetDrive(ConfigurableJoint::kXDrive)) \
    SSET(ConfigurableJoint, XDrive, xDrive, JointDrive, o.SetXDrive(v)) \
    SGET(ConfigurableJoint, YDrive, yDrive, JointDrive, o.GetDrive(ConfigurableJoint::kYDrive)) \
    SSET(ConfigurableJoint, YDrive, yDrive, JointDrive, o.SetYDrive(v)) \
    SGET(ConfigurableJoint, ZDrive, zDrive, JointDrive, o.GetDrive(ConfigurableJoint::kZDrive)) \
    SSET(ConfigurableJoint, ZDrive, zDrive, JointDrive, o.SetZDrive(v)) \
    SGET(ConfigurableJoint, TargetRotation, targetRotation, Quaternionf, o.GetTargetRotation()) \
    SSET(ConfigurableJoint, TargetRotation, targetRotation, Quaternionf, o.SetTargetRotation(v)) \
    SGET(ConfigurableJoint, TargetAngularVelocity, targetAngularVelocity, Vector3f, o.GetTargetAngularVelocity()) \
    SSET(ConfigurableJoint, TargetAngularVelocity, targetAngularVelocity, Vector3f, o.SetTargetAngularVelocity(v)) \
    GET(ConfigurableJoint, RotationDriveMode, rotationDriveMode, int, o.GetMotion(ConfigurableJoint::kRotationDriveMode)) \
    SET(ConfigurableJoint, RotationDriveMode, rotationDriveMode, int, o.SetRotationDriveMode(v)) \
    SGET(ConfigurableJoint, AngularXDrive, angularXDrive, JointDrive, o.GetDrive(ConfigurableJoint::kAngularXDrive)) \
    SSET(ConfigurableJoint, AngularXDrive, angularXDrive, JointDrive, o.SetAngularXDrive(v)) \
    SGET(ConfigurableJoint, AngularYZDrive, angularYZDrive, JointDrive, o.GetDrive(ConfigurableJoint::kAngularYZDrive)) \
    SSET(ConfigurableJoint, AngularYZDrive, angularYZDrive, JointDrive, o.SetAngularYZDrive(v)) \
    SGET(ConfigurableJoint, SlerpDrive, slerpDrive, JointDrive, o.GetDrive(ConfigurableJoint::kSlerpDrive)) \
    SSET(ConfigurableJoint, SlerpDrive, slerpDrive, JointDrive, o.SetSlerpDrive(v)) \
    GET(ConfigurableJoint, ProjectionMode, projectionMode, int, o.GetMotion(ConfigurableJoint::kProjectionMode)) \
    SET(ConfigurableJoint, ProjectionMode, projectionMode, int, o.SetProjectionMode(v)) \
    GET(ConfigurableJoint, ProjectionDistance, projectionDistance, float, o.GetProjectionDistance()) \
    SET(ConfigurableJoint, ProjectionDistance, projectionDistance, float, o.SetProjectionDistance(v)) \
    GET(ConfigurableJoint, ProjectionAngle, projectionAngle, float, o.GetProjectionAngle()) \
    SET(ConfigurableJoint, ProjectionAngle, projectionAngle, float, o.SetProjectionAngle(v)) \
    GET(ConfigurableJoint, ConfiguredInWorldSpace, configuredInWorldSpace, bool, o.GetConfiguredInWorldSpace()) \
    SET(ConfigurableJoint, ConfiguredInWorldSpace, configuredInWorldSpace, bool, o.SetConfiguredInWorldSpace(v)) \
    GET(ConfigurableJoint, SwapBodies, swapBodies, bool, o.GetSwapBodies()) \
    SET(ConfigurableJoint, SwapBodies, swapBodies, bool, o.SetSwapBodies(v)) \
    SGET(ConstantForce, Force, force, Vector3f, o.GetForce()) \
    SSET(ConstantForce, Force, force, Vector3f, o.SetForce(v)) \
    SGET(ConstantForce, RelativeForce, relativeForce, Vector3f, o.GetRelativeForce()) \
    SSET(ConstantForce, RelativeForce, relativeForce, Vector3f, o.SetRelativeForce(v)) \
    SGET(ConstantForce, Torque, torque, Vector3f, o.GetTorque()) \
    SSET(ConstantForce, Torque, torque, Vector3f, o.SetTorque(v)) \
    SGET(ConstantForce, RelativeTorque, relativeTorque, Vector3f, o.GetRelativeTorque()) \
    SSET(ConstantForce, RelativeTorque, relativeTorque, Vector3f, o.SetRelativeTorque(v)) \
    GET(Collider, Enabled, enabled, bool, o.GetEnabled()) \
    SET(Collider, Enabled, enabled, bool, o.SetEnabled(v)) \
    CUSTOM(Collider, get_attachedRigidbody, Collider_Get_Custom_PropAttachedRigidbody) \
    GET(Collider, IsTrigger, isTrigger, bool, o.GetIsTrigger()) \
    SET(Collider, IsTrigger, isTrigger, bool, o.SetIsTrigger(v)) \
    CUSTOM(Collider, get_material, Collider_Get_Custom_PropMaterial) \
    CUSTOM(Collider, set_material, Collider_Set_Custom_PropMaterial) \
    CUSTOM(Collider, INTERNAL_CALL_ClosestPointOnBounds, Collider_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds) \
    CUSTOM(Collider, get_sharedMaterial, Collider_Get_Custom_PropSharedMaterial) \
    CUSTOM(Collider, set_sharedMaterial, Collider_Set_Custom_PropSharedMaterial) \
    SGET(Collider, Bounds, bounds, AABB, o.GetBounds()) \
    CUSTOM(Collider, INTERNAL_CALL_Internal_Raycast, Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast) \
    SGET(BoxCollider, Center, center, Vector3f, o.GetCenter()) \
    SSET(BoxCollider, Center, center, Vector3f, o.SetCenter(v)) \
    SGET(BoxCollider, Size, size, Vector3f, o.GetSize()) \
    SSET(BoxCollider, Size, size, Vector3f, o.SetSize(v)) \
    SGET(SphereCollider, Center, center, Vector3f, o.GetCenter()) \
    SSET(SphereCollider, Center, center, Vector3f, o.SetCenter(v)) \
    GET(SphereCollider, Radius, radius, float, o.GetRadius()) \
    SET(SphereCollider, Radius, radius, float, o.SetRadius(v)) \
    CUSTOM(MeshCollider, get_sharedMesh, MeshCollider_Get_Custom_PropSharedMesh) \
    CUSTOM(MeshCollider, set_sharedMesh, MeshCollider_Set_Custom_PropSharedMesh) \
    GET(MeshCollider, Convex, convex, bool, o.GetConvex()) \
    SET(MeshCollider, Convex, convex, bool, o.SetConvex(v)) \
    SGET(CapsuleCollider, Center, center, Vector3f, o.GetCenter()) \
    SSET(CapsuleCollider, Center, center, Vector3f, o.SetCenter(v)) \
    GET(CapsuleCollider, Radius, radius, float, o.GetRadius()) \
    SET(CapsuleCollider, Radius, radius, float, o.SetRadius(v)) \
    GET(CapsuleCollider, Height, height, float, o.GetHeight()) \
    SET(CapsuleCollider, Height, height, float, o.SetHeight(v)) \
    GET(CapsuleCollider, Direction, direction, int, o.GetDirection()) \
    SET(CapsuleCollider, Direction, direction, int, o.SetDirection(v)) \
    SGET(WheelCollider, Center, center, Vector3f, o.GetCenter()) \
    SSET(WheelCollider, Center, center, Vector3f, o.SetCenter(v)) \
    GET(WheelCollider, Radius, radius, float, o.GetRadius()) \
    SET(WheelCollider, Radius, radius, float, o.SetRadius(v)) \
    GET(WheelCollider, SuspensionDistance, suspensionDistance, float, o.GetSuspensionDistance()) \
    SET(WheelCollider, SuspensionDistance, suspensionDistance, float, o.SetSuspensionDistance(v)) \
    SGET(WheelCollider, SuspensionSpring, suspensionSpring, JointSpring, o.GetSuspensionSpring()) \
    SSET(WheelCollider, SuspensionSpring, suspensionSpring, JointSpring, o.SetSuspensionSpring(v)) \
    GET(WheelCollider, ForceAppPointDistance, forceAppPointDistance, float, o.GetForceAppPointDistance()) \
    SET(WheelCollider, ForceAppPointDistance, forceAppPointDistance, float, o.SetForceAppPointDistance(v)) \
    GET(WheelCollider, Mass, mass, float, o.GetMass()) \
    SET(WheelCollider, Mass, mass, float, o.SetMass(v)) \
    GET(WheelCollider, WheelDampingRate, wheelDampingRate, float, o.GetWheelDampingRate()) \
    SET(WheelCollider, WheelDampingRate, wheelDampingRate, float, o.SetWheelDampingRate(v)) \
    SGET(WheelCollider, ForwardFriction, forwardFriction, WheelFrictionCurve, o.GetForwardFriction()) \
    SSET(WheelCollider, ForwardFriction, forwardFriction, WheelFrictionCurve, o.SetForwardFriction(v)) \
    SGET(WheelCollider, SidewaysFriction, sidewaysFriction, WheelFrictionCurve, o.GetSidewaysFriction()) \
    SSET(WheelCollider, SidewaysFriction, sidewaysFriction, WheelFrictionCurve, o.SetSidewaysFriction(v)) \
    GET(WheelCollider, MotorTorque, motorTorque, float, o.GetMotorTorque()) \
    SET(WheelCollider, MotorTorque, motorTorque, float, o.SetMotorTorque(v)) \
    GET(WheelCollider, BrakeTorque, brakeTorque, float, o.GetBrakeTorque()) \
    SET(WheelCollider, BrakeTorque, brakeTorque, float, o.SetBrakeTorque(v)) \
    GET(WheelCollider, SteerAngle, steerAngle, float, o.GetSteerAngle()) \
    SET(WheelCollider, SteerAngle, steerAngle, float, o.SetSteerAngle(v)) \
    GET(WheelCollider, IsGrounded, isGrounded, bool, o.IsGrounded()) \
    CUSTOM(WheelCollider, ConfigureVehicleSubsteps, WheelCollider_CUSTOM_ConfigureVehicleSubsteps) \
    CUSTOM(WheelCollider, GetGroundHit, WheelCollider_CUSTOM_GetGroundHit) \
    CUSTOM(WheelCollider, GetWorldPose, WheelCollider_CUSTOM_GetWorldPose) \
    GET(WheelCollider, Rpm, rpm, float, o.GetRpm()) \
    CUSTOM(RaycastHit, INTERNAL_CALL_CalculateRaycastTexCoord, RaycastHit_CUSTOM_INTERNAL_CALL_CalculateRaycastTexCoord) \
    CUSTOM(PhysicMaterial, Internal_CreateDynamicsMaterial, PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial) \
    GET(PhysicMaterial, DynamicFriction, dynamicFriction, float, o.GetDynamicFriction()) \
    SET(PhysicMaterial, DynamicFriction, dynamicFriction, float, o.SetDynamicFriction(v)) \
    GET(PhysicMaterial, StaticFriction, staticFriction, float, o.GetStaticFriction()) \
    SET(PhysicMaterial, StaticFriction, staticFriction, float, o.SetStaticFriction(v)) \
    GET(PhysicMaterial, Bounciness, bounciness, float, o.GetBounciness()) \
    SET(PhysicMaterial, Bounciness, bounciness, float, o.SetBounciness(v)) \
    SGET(PhysicMaterial, FrictionDirection2, frictionDirection2, Vector3f, o.GetFrictionDirection2()) \
    SSET(PhysicMaterial, FrictionDirection2, frictionDirection2, Vector3f, o.SetFrictionDirection2(v)) \
    GET(PhysicMaterial, DynamicFriction2, dynamicFriction2, float, o.GetDynamicFriction2()) \
    SET(PhysicMaterial, DynamicFriction2, dynamicFriction2, float, o.SetDynamicFriction2(v)) \
    GET(PhysicMaterial, StaticFriction2, staticFriction2, float, o.GetStaticFriction2()) \
    SET(PhysicMaterial, StaticFriction2, staticFriction2, float, o.SetStaticFriction2(v)) \
    GET(PhysicMaterial, FrictionCombine, frictionCombine, int, o.GetFrictionCombine()) \
    SET(PhysicMaterial, FrictionCombine, frictionCombine, int, o.SetFrictionCombine(v)) \
    GET(PhysicMaterial, BounceCombine, bounceCombine, int, o.GetBounceCombine()) \
    SET(PhysicMaterial, BounceCombine, bounceCombine, int, o.SetBounceCombine(v)) \
    CUSTOM(ContactPoint, ColliderFromInstanceId, ContactPoint_CUSTOM_ColliderFromInstanceId) \
    CUSTOM(CharacterController, INTERNAL_CALL_SimpleMove, CharacterController_CUSTOM_INTERNAL_CALL_SimpleMove) \
    CUSTOM(CharacterController, INTERNAL_CALL_Move, CharacterController_CUSTOM_INTERNAL_CALL_Move) \
    GET(CharacterController, IsGrounded, isGrounded, bool, o.IsGrounded()) \
    SGET(CharacterController, Velocity, velocity, Vector3f, o.GetVelocity()) \
    GET(CharacterController, CollisionFlags, collisionFlags, int, o.GetCollisionFlags()) \
    GET(CharacterController, Radius, radius, float, o.GetRadius()) \
    SET(CharacterController, Radius, radius, float, o.SetRadius(v)) \
    GET(CharacterController, Height, height, float, o.GetHeight()) \
    SET(CharacterController, Height, height, float, o.SetHeight(v)) \
    SGET(CharacterController, Center, center, Vector3f, o.GetCenter()) \
    SSET(CharacterController, Center, center, Vector3f, o.SetCenter(v)) \
    GET(CharacterController, SlopeLimit, slopeLimit, float, o.GetSlopeLimit()) \
    SET(CharacterController, SlopeLimit, slopeLimit, float, o.SetSlopeLimit(v)) \
    GET(CharacterController, StepOffset, stepOffset, float, o.GetStepOffset()) \
    SET(CharacterController, StepOffset, stepOffset, float, o.SetStepOffset(v)) \
    GET(CharacterController, DetectCollisions, detectCollisions, bool, o.GetDetectCollisions()) \
    SET(CharacterController, DetectCollisions, detectCollisions, bool, o.SetDetectCollisions(v)) \
    CUSTOM(Cloth, get_sleepThreshold, Cloth_Get_Custom_PropSleepThreshold) \
    CUSTOM(Cloth, set_sleepThreshold, Cloth_Set_Custom_PropSleepThreshold) \
    CUSTOM(Cloth, get_bendingStiffness, Cloth_Get_Custom_PropBendingStiffness) \
    CUSTOM(Cloth, set_bendingStiffness, Cloth_Set_Custom_PropBendingStiffness) \
    CUSTOM(Cloth, get_stretchingStiffness, Cloth_Get_Custom_PropStretchingStiffness) \
    CUSTOM(Cloth, set_stretchingStiffness, Cloth_Set_Custom_PropStretchingStiffness) \
    CUSTOM(Cloth, get_damping, Cloth_Get_Custom_PropDamping) \
    CUSTOM(Cloth, set_damping, Cloth_Set_Custom_PropDamping) \
    CUSTOM(Cloth, INTERNAL_get_externalAcceleration, Cloth_CUSTOM_INTERNAL_get_externalAcceleration) \
    CUSTOM(Cloth, INTERNAL_set_externalAcceleration, Cloth_CUSTOM_INTERNAL_set_externalAcceleration) \
    CUSTOM(Cloth, INTERNAL_get_randomAcceleration, Cloth_CUSTOM_INTERNAL_get_randomAcceleration) \
    CUSTOM(Cloth, INTERNAL_set_randomAcceleration, Cloth_CUSTOM_INTERNAL_set_randomAcceleration) \
    CUSTOM(Cloth, get_useGravity, Cloth_Get_Custom_PropUseGravity) \
    CUSTOM(Cloth, set_useGravity, Cloth_Set_Custom_PropUseGravity) \
    CUSTOM(Cloth, get_selfCollision, Cloth_Get_Custom_PropSelfCollision) \
    CUSTOM(Cloth, set_selfCollision, Cloth_Set_Custom_PropSelfCollision) \
    CUSTOM(Cloth, get_enabled, Cloth_Get_Custom_PropEnabled) \
    CUSTOM(Cloth, set_enabled, Cloth_Set_Custom_PropEnabled) \
    CUSTOM(Cloth, get_vertices, Cloth_Get_Custom_PropVertices) \
    CUSTOM(Cloth, get_normals, Cloth_Get_Custom_PropNormals) \
    CUSTOM(Cloth, get_friction, Cloth_Get_Custom_PropFriction) \
    CUSTOM(Cloth, set_friction, Cloth_Set_Custom_PropFriction) \
    CUSTOM(Cloth, get_collisionMassScale, Cloth_Get_Custom_PropCollisionMassScale) \
    CUSTOM(Cloth, set_collisionMassScale, Cloth_Set_Custom_PropCollisionMassScale) \
    CUSTOM(Cloth, get_useContinuousCollision, Cloth_Get_Custom_PropUseContinuousCollision) \
    CUSTOM(Cloth, set_useContinuousCollision, Cloth_Set_Custom_PropUseContinuousCollision) \
    CUSTOM(Cloth, get_useVirtualParticles, Cloth_Get_Custom_PropUseVirtualParticles) \
    CUSTOM(Cloth, set_useVirtualParticles, Cloth_Set_Custom_PropUseVirtualParticles) \
    CUSTOM(Cloth, INTERNAL_CALL_ClearTransformMotion, Cloth_CUSTOM_INTERNAL_CALL_ClearTransformMotion) \
    CUSTOM(Cloth, get_coefficients, Cloth_Get_Custom_PropCoefficients) \
    CUSTOM(Cloth, set_coefficients, Cloth_Set_Custom_PropCoefficients) \
    CUSTOM(Cloth, get_worldVelocityScale, Cloth_Get_Custom_PropWorldVelocityScale) \
    CUSTOM(Cloth, set_worldVelocityScale, Cloth_Set_Custom_PropWorldVelocityScale) \
    CUSTOM(Cloth, get_worldAccelerationScale, Cloth_Get_Custom_PropWorldAccelerationScale) \
    CUSTOM(Cloth, set_worldAccelerationScale, Cloth_Set_Custom_PropWorldAccelerationScale) \
    CUSTOM(Cloth, SetEnabledFading, Cloth_CUSTOM_SetEnabledFading) \
    CUSTOM(Cloth, get_solverFrequency, Cloth_Get_Custom_PropSolverFrequency) \
    CUSTOM(Cloth, set_solverFrequency, Cloth_Set_Custom_PropSolverFrequency)

// First of three expansions of the table, this one emitting function bodies. The Rigidbody drag
// row, for example, becomes Rigidbody_Get_Custom_PropDrag, which returns o.GetDrag(). The macro
// names can be passed as arguments because a function-like macro is expanded only when a
// parenthesis follows it. They are undefined straight afterwards, and the name and address passes
// pass in other macros for the same rows.
ORVEX_NEW_DYNAMICS_ROWS(GET, SET, SGET, SSET, MGET, MSET, MSGET, MSSET, CUSTOM)
#undef GET
#undef SET
#undef SGET
#undef SSET
#undef MGET
#undef MSET
#undef MSGET
#undef MSSET
#undef CUSTOM

// Physics queries. The collider word is cleared first; a too-short direction queries nothing.
bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f& origin, const Vector3f& direction,
                                                   ManagedRaycastHit* hitInfo, float distance, int layerMask)
{
    // Comes ahead of the manager and direction tests, so that even a query which never runs leaves
    // no stale collider in the script's record.
    ClearHitCollider(hitInfo);
    Vector3f unit;
    PhysicsManager* manager = Manager();
    // The order inside the condition doesn't matter for the result, but unit may be used only past
    // this point, since UnitDirection leaves it unset when it fails.
    if (manager == nullptr || !UnitDirection(direction, unit))
        return false;
    RaycastHit hit;
    // The raycast fills hit while the arguments are being evaluated; DeliverHit reads it through
    // its reference once that is done. Merging the two steps depends on that reference.
    return DeliverHit(manager->Raycast(Ray(origin, unit), distance, hit, layerMask), hit, hitInfo);
}

// Sweeps the capsule given by its two points and radius along the direction. Only the direction is
// checked here; the radius, the distance and the two points reach the manager as the script gave
// them.
bool Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius,
                                                       const Vector3f& direction, ManagedRaycastHit* hitInfo,
                                                       float distance, int layerMask)
{
    ClearHitCollider(hitInfo);
    Vector3f unit;
    PhysicsManager* manager = Manager();
    if (manager == nullptr || !UnitDirection(direction, unit))
        return false;
    RaycastHit hit;
    // The manager gets the normalised direction and the separate distance, in contrast with
    // Internal_Raycast, where origin and direction are wrapped in a Ray.
    return DeliverHit(manager->CapsuleCast(point1, point2, radius, unit, distance, hit, layerMask), hit, hitInfo);
}

// Yes-or-no form of the raycast, with no record to clear or fill. It therefore does not depend on
// the RaycastHit layout and answers the same when that record is refused.
bool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f& origin, const Vector3f& direction,
                                                       float distance, int layerMask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    // The short-circuit order is needed: the manager is dereferenced and unit is read only when
    // both earlier tests have passed, and unit holds nothing until UnitDirection has succeeded.
    return manager != nullptr && UnitDirection(direction, unit) &&
           manager->RaycastTest(Ray(origin, unit), distance, layerMask);
}

// Returns each hit as an element of a managed array. No manager, an unusable direction and a ray
// that meets nothing all yield an empty array, so a script can't tell these cases apart by the
// result.
MonoArray* Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                                   int layerMask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    if (manager == nullptr || !UnitDirection(direction, unit))
        return NoHits();
    // The conversion takes the native vector by const reference, so the temporary returned by the
    // query lives until the managed array has been built.
    return ConvertNativeRaycastHitsToManaged(manager->RaycastAll(Ray(origin, unit), distance, layerMask));
}

// Yields the colliders themselves and not hit records, so the RaycastHit layout flag plays no part
// here.
MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapSphere(const Vector3f& position, float radius, int layerMask)
{
    // Looked up before the manager test because both outcomes need it: the empty array too must
    // have Collider as its element class to fit what the script declares.
    MonoClass* colliderClass = GetScriptingManager().ClassIDToScriptingClass(Collider::GetClassIDStatic());
    PhysicsManager* manager = Manager();
    // The template argument is spelled out in this branch because an empty brace list gives the
    // compiler nothing to deduce the element type from.
    if (manager == nullptr)
        return ScriptingObjectArray<Collider>(colliderClass, {});
    return ScriptingObjectArray(colliderClass, manager->OverlapSphere(position, radius, layerMask));
}

// All-hits form of the capsule cast: the same direction rule as Internal_CapsuleCast and the same
// array conversion as RaycastAll.
MonoArray* Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                       const Vector3f& direction, float distance, int layerMask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    if (manager == nullptr || !UnitDirection(direction, unit))
        return NoHits();
    return ConvertNativeRaycastHitsToManaged(manager->CapsuleCastAll(point1, point2, radius, unit, distance, layerMask));
}

// Overlap test at a fixed place, so there is no direction to normalise and a zero vector is an
// ordinary position here. Without a manager nothing can overlap and the answer is false.
bool Physics_CUSTOM_INTERNAL_CALL_CheckSphere(const Vector3f& position, float radius, int layerMask)
{
    PhysicsManager* manager = Manager();
    return manager != nullptr && manager->SphereTest(position, radius, layerMask);
}

// The two points are passed on separately and never subtracted here, so equal points are not
// filtered out as a zero direction would be.
bool Physics_CUSTOM_INTERNAL_CALL_CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, int layerMask)
{
    PhysicsManager* manager = Manager();
    return manager != nullptr && manager->CapsuleTest(start, end, radius, layerMask);
}

// Turns collisions between two particular colliders off when ignore is true and back on when it is
// false. It shares the manager's overloaded IgnoreCollision with the layer version below; the
// argument types choose between them.
void Physics_CUSTOM_IgnoreCollision(ReadOnlyScriptingObjectOfType<Collider> collider1,
                                    ReadOnlyScriptingObjectOfType<Collider> collider2, bool ignore)
{
    // Both colliders are resolved ahead of the manager test, so a bad argument is dealt with in
    // the same way whether or not physics is available.
    Collider& first = collider1.GetReference();
    Collider& second = collider2.GetReference();
    if (PhysicsManager* manager = Manager())
        manager->IgnoreCollision(first, second, ignore);
}

// The integer overload of IgnoreCollision works on whole layers. The indexes go on unchecked from
// here, so any limit on their range is up to the manager.
void Physics_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (PhysicsManager* manager = Manager())
        manager->IgnoreCollision(layer1, layer2, ignore);
}

// Without a manager this reports false, that is, layers are not ignoring each other, whatever a
// script may have asked for while no manager was there.
bool Physics_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    PhysicsManager* manager = Manager();
    return manager != nullptr && manager->GetIgnoreCollision(layer1, layer2);
}

// Rigidbody.
typedef ReadOnlyScriptingObjectOfType<Rigidbody> RigidbodyArgument;

// This and the small functions after it only unwrap self and forward. They are written out because
// they are methods with arguments, which the getter/setter macros can't express, and each is tied
// to its script name by a CUSTOM row.
void Rigidbody_CUSTOM_INTERNAL_CALL_SetDensity(RigidbodyArgument self, float density)
{
    self->SetDensity(density);
}
// The force mode arrives as the integer value of the script's enum and is passed on as it is, here
// and in the other force and torque calls, so the numbering on both sides has to agree.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(RigidbodyArgument self, const Vector3f& force, int mode)
{
    self->AddForce(force, mode);
}
// Differs from AddForce solely in the engine method called. Nothing is rotated at this level, so
// the vector must be handed on exactly as the script gave it.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeForce(RigidbodyArgument self, const Vector3f& force, int mode)
{
    self->AddRelativeForce(force, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque(RigidbodyArgument self, const Vector3f& torque, int mode)
{
    self->AddTorque(torque, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeTorque(RigidbodyArgument self, const Vector3f& torque, int mode)
{
    self->AddRelativeTorque(torque, mode);
}
// Force comes before position in both the script's and the engine's argument list. The two have
// the same type, so swapping them would compile without complaint.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddForceAtPosition(RigidbodyArgument self, const Vector3f& force,
                                                       const Vector3f& position, int mode)
{
    self->AddForceAtPosition(force, position, mode);
}
// Three of the arguments are floats and convert freely into one another, so their order is the
// thing to keep when editing: force, then the position, then radius and upward modifier.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce(RigidbodyArgument self, float explosionForce,
                                                      const Vector3f& explosionPosition, float explosionRadius,
                                                      float upwardsModifier, int mode)
{
    self->AddExplosionForce(explosionForce, explosionPosition, explosionRadius, upwardsModifier, mode);
}
// The engine method reports through two output arguments, while the script wants just the point.
// Both start at zero so that the return value is defined even if the method writes nothing, and
// the squared distance is discarded.
Vector3f Rigidbody_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(RigidbodyArgument self, const Vector3f& position)
{
    Vector3f point(0, 0, 0);
    float sqrDistance = 0;
    self->ClosestPointOnBounds(position, point, sqrDistance);
    return point;
}
// Returns the vector by value, unlike the struct properties, which write through a pointer. The
// signature must match what the script side declares, since registration keeps only an untyped
// address.
Vector3f Rigidbody_CUSTOM_INTERNAL_CALL_GetRelativePointVelocity(RigidbodyArgument self, const Vector3f& relativePoint)
{
    return self->GetRelativePointVelocity(relativePoint);
}
Vector3f Rigidbody_CUSTOM_INTERNAL_CALL_GetPointVelocity(RigidbodyArgument self, const Vector3f& worldPoint)
{
    return self->GetPointVelocity(worldPoint);
}
// Distinct from the position property, which the table maps to SetPosition. The two engine methods
// are separate requests, so one must not be replaced by the other as a shortcut.
void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(RigidbodyArgument self, const Vector3f& position)
{
    self->MovePosition(position);
}
// As with MovePosition, this goes to its own engine method and not to the SetRotation behind the
// rotation property. The quaternion is not normalised here.
void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(RigidbodyArgument self, const Quaternionf& rotation)
{
    self->MoveRotation(rotation);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_Sleep(RigidbodyArgument self)
{
    self->Sleep();
}
bool Rigidbody_CUSTOM_INTERNAL_CALL_IsSleeping(RigidbodyArgument self)
{
    return self->IsSleeping();
}
void Rigidbody_CUSTOM_INTERNAL_CALL_WakeUp(RigidbodyArgument self)
{
    self->WakeUp();
}
// The direction is tested before self: a too-short one answers without looking at the body.
bool Rigidbody_CUSTOM_INTERNAL_CALL_SweepTest(RigidbodyArgument self, const Vector3f& direction,
                                              ManagedRaycastHit* hitInfo, float distance)
{
    // Done first for the same reason as in the Physics casts: both early exits below would
    // otherwise leave an earlier collider in the script's record.
    ClearHitCollider(hitInfo);
    Vector3f unit;
    if (!UnitDirection(direction, unit))
        return false;
    // From here on self is needed. No physics manager is consulted, because the sweep is asked of
    // the body itself.
    Rigidbody& body = self.GetReference();
    RaycastHit hit;
    return DeliverHit(body.SweepTest(unit, distance, hit), hit, hitInfo);
}
// The direction test comes ahead of self here as well, so a zero direction produces an empty array
// without the body being resolved.
MonoArray* Rigidbody_CUSTOM_INTERNAL_CALL_SweepTestAll(RigidbodyArgument self, const Vector3f& direction, float distance)
{
    Vector3f unit;
    if (!UnitDirection(direction, unit))
        return NoHits();
    return ConvertNativeRaycastHitsToManaged(self->SweepTestAll(unit, distance));
}

// Joint: the connected body is a stored reference.
MonoObject* Joint_Get_Custom_PropConnectedBody(ReadOnlyScriptingObjectOfType<Joint> self)
{
    // The wrapper is looked up from whatever body the joint's reference yields at this moment, so
    // nothing is cached on the binding side.
    return WrapperOf(self->GetConnectedBody());
}
void Joint_Set_Custom_PropConnectedBody(ReadOnlyScriptingObjectOfType<Joint> self,
                                        ReadOnlyScriptingObjectOfType<Rigidbody> body)
{
    // The reference is built from the instance ID, not from a resolved Rigidbody, so the argument
    // is never turned into a native object here. That suits a property which stores a link to an
    // object instead of using it at once.
    self->SetConnectedBody(PPtr<Rigidbody>(body.GetInstanceID()));
}

// HingeJoint.motor: freeSpin is 16 bits on the managed side, widened with its sign here.
void HingeJoint_CUSTOM_INTERNAL_get_motor(ReadOnlyScriptingObjectOfType<HingeJoint> self, ManagedJointMotor* value)
{
    // Read before the layout test so that self is resolved in either case, matching the order in
    // the generated getters.
    const JointMotor& motor = self->GetMotor();
    if (!s_RecordMatches[kRecordJointMotor])
        return;
    // Copied one field at a time because a block copy of the engine's record would write a 32-bit
    // freeSpin into a 16-bit field and its padding.
    value->targetVelocity = motor.targetVelocity;
    value->force = motor.force;
    // Keeps the low 16 bits: 1 stays 1 and 0 stays 0, whereas an engine value of 65536 would come
    // out as 0.
    value->freeSpin = (int16_t)motor.freeSpin;
}
void HingeJoint_CUSTOM_INTERNAL_set_motor(ReadOnlyScriptingObjectOfType<HingeJoint> self, const ManagedJointMotor& value)
{
    // Resolving self comes first, so the call handles its object the same way even when the record
    // is refused and the motor is left unchanged.
    HingeJoint& joint = self.GetReference();
    if (!s_RecordMatches[kRecordJointMotor])
        return;
    JointMotor motor;
    motor.targetVelocity = value.targetVelocity;
    motor.force = value.force;
    // Goes through a signed 16-bit type, so a script value of -1 arrives as -1 and not as 65535.
    motor.freeSpin = (int)value.freeSpin;
    // The motor is set as a whole after all three fields are filled in, so the joint never sees
    // one that is half updated.
    joint.SetMotor(motor);
}

// Collider.
typedef ReadOnlyScriptingObjectOfType<Collider> ColliderArgument;

// Read-only for scripts: the table has no setter row for it.
MonoObject* Collider_Get_Custom_PropAttachedRigidbody(ColliderArgument self)
{
    return WrapperOf(self->GetRigidbody());
}
// Hands out the material the collider refers to without making an instance of it, so changes a
// script makes through it reach every collider that uses the same one. The material property below
// differs in exactly this.
MonoObject* Collider_Get_Custom_PropSharedMaterial(ColliderArgument self)
{
    return WrapperOf(self->GetMaterial());
}
// Stores a reference by instance ID, as Joint.connectedBody does. Collider.material assigns
// through this function too, so a change here alters both properties.
void Collider_Set_Custom_PropSharedMaterial(ColliderArgument self, ReadOnlyScriptingObjectOfType<PhysicMaterial> material)
{
    self->SetMaterial(PPtr<PhysicMaterial>(material.GetInstanceID()));
}
// The collider's own material: a shared one (or none) is replaced by an instance, once.
MonoObject* Collider_Get_Custom_PropMaterial(ColliderArgument self)
{
    PhysicMaterial* shared = self.GetReference().GetMaterial(); // may load it
    // Receives the collider along with the material, so it can judge whether the material already
    // belongs to this collider. The result is a reference, hence there is always a material to
    // return, even when shared was null.
    PhysicMaterial& instance = PhysicMaterial::GetInstantiatedMaterial(shared, self.GetReference());
    // Reassigns only when a different object came back. On the first read the shared material M is
    // replaced by instance N; on the next read GetMaterial gives N, the addresses are equal and
    // nothing is set. Without the assignment the collider would go on using M while the script
    // changed N.
    if (&instance != shared)
        self.GetReference().SetMaterial(PPtr<PhysicMaterial>(&instance));
    // Wraps the instance and not the shared pointer, so the script edits the object that the
    // collider now uses.
    return WrapperOf(&instance);
}
void Collider_Set_Custom_PropMaterial(ColliderArgument self, ReadOnlyScriptingObjectOfType<PhysicMaterial> material)
{
    // Assigning makes no copy: the given material becomes the collider's reference as it is. If it
    // is a shared one, the instance is made by a later read of the material property.
    Collider_Set_Custom_PropSharedMaterial(self, material);
}
// Same pattern as the Rigidbody version, with zeroed outputs and the squared distance dropped, but
// asked of a single collider.
Vector3f Collider_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(ColliderArgument self, const Vector3f& position)
{
    Vector3f point(0, 0, 0);
    float sqrDistance = 0;
    self->ClosestPointOnBounds(position, point, sqrDistance);
    return point;
}
// The ray as given; the hit's collider is the calling wrapper itself.
bool Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast(ColliderArgument self, const Ray& ray, ManagedRaycastHit* hitInfo,
                                                    float distance)
{
    // Cleared before self is resolved, so the record holds no old collider whatever the rest of
    // the call does.
    ClearHitCollider(hitInfo);
    Collider& collider = self.GetReference();
    RaycastHit hit;
    // Tests this collider alone and bypasses the manager, so there is no layer mask. The direction
    // is not passed through UnitDirection either; the ray reaches the collider exactly as the
    // script built it.
    if (!collider.Raycast(ray, distance, hit))
        return false;
    // Repeats the guard of DeliverHit instead of calling it, because the collider word has to be
    // replaced after the conversion. The return value is true on a hit even when nothing could be
    // written.
    if (hitInfo != nullptr && s_RecordMatches[kRecordRaycastHit])
    {
        *hitInfo = ToManaged(hit);
        // Must follow the whole-record assignment, which sets this word as well. It makes the hit
        // refer to the very object the script called on, so a comparison of the two by reference
        // holds.
        hitInfo->collider = self.GetScriptingObject();
    }
    return true;
}

// MeshCollider.sharedMesh: a stored reference.
MonoObject* MeshCollider_Get_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<MeshCollider> self)
{
    // Returns the mesh the collider refers to, with no instancing step such as Collider.material
    // has.
    return WrapperOf(self->GetSharedMesh());
}
void MeshCollider_Set_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<MeshCollider> self,
                                            ReadOnlyScriptingObjectOfType<Mesh> mesh)
{
    // Passed on as a reference by ID; what follows from a changed collision mesh is left to the
    // collider's own setter.
    self->SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
}

// WheelCollider.
typedef ReadOnlyScriptingObjectOfType<WheelCollider> WheelArgument;

// The two step counts are both ints, so their order is a silent contract: first the count below
// the speed threshold, then the count above it.
void WheelCollider_CUSTOM_ConfigureVehicleSubsteps(WheelArgument self, float speedThreshold, int stepsBelowThreshold,
                                                   int stepsAboveThreshold)
{
    self->ConfigureVehicleSubsteps(speedThreshold, stepsBelowThreshold, stepsAboveThreshold);
}
// In the air the script's record is left as it was.
bool WheelCollider_CUSTOM_GetGroundHit(WheelArgument self, ManagedWheelHit* hit)
{
    // Zeroed first, so that no indeterminate bytes could reach the script if a field were left
    // unset by the query.
    WheelHit native = {};
    // The query stands first so that self is resolved in any case. False therefore has three
    // causes: the wheel has no ground hit, the script passed no record, or the record layout was
    // refused. Only past this line may hit be dereferenced.
    if (!self->GetGroundHit(native) || hit == nullptr || !s_RecordMatches[kRecordWheelHit])
        return false;
    // The layouts agree up to the collider (checked at load), whose word becomes the wrapper.
    std::memcpy(static_cast<void*>(hit), &native, offsetof(WheelHit, collider));
    // The copy above stopped short of this word, so it must be set on every successful path; until
    // now it still holds what the script had there.
    hit->collider = WrapperOf(native.collider);
    return true;
}
// Both outputs are filled by the wheel in a single call. They are math types that scripts hold in
// the engine's own layout, so no record flag is consulted.
void WheelCollider_CUSTOM_GetWorldPose(WheelArgument self, Vector3f* position, Quaternionf* rotation)
{
    self->GetWorldPose(position, rotation);
}

// RaycastHit and ContactPoint.
Vector2f RaycastHit_CUSTOM_INTERNAL_CALL_CalculateRaycastTexCoord(ReadOnlyScriptingObjectOfType<Collider> collider,
                                                                 const Vector2f& uv, const Vector3f& point, int faceID,
                                                                 int textureCoordinateChannel)
{
    // Hands over GetPtr() and not GetReference(), so the pointer is not required to be valid at
    // this level and the engine function receives whatever the lookup gives. The remaining
    // arguments are the stored parts of a hit, among them the faceID and uv that ToManaged copied
    // out.
    return CalculateRaycastTexcoord(collider.GetPtr(), uv, point, faceID, textureCoordinateChannel);
}
MonoObject* ContactPoint_CUSTOM_ColliderFromInstanceId(int instanceID)
{
    // An ID of 0 means no object, so the lookup is skipped and the script gets null.
    if (instanceID == 0)
        return nullptr;
    // The reference is typed as plain Object, which is enough for finding a wrapper; this function
    // does not check that the ID belongs to a collider.
    return WrapperOf(PPtr<Object>(instanceID));
}

// PhysicMaterial made by a script's constructor.
void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(ScriptingObjectOfType<PhysicMaterial> self, ICallString name)
{
    // Self is the half-made script object and has no native part yet, which is why it isn't
    // resolved here as it is elsewhere. The native material is created first and given an instance
    // ID, by which references such as the collider's sharedMaterial can then name it.
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::AllocateAndAssignInstanceID(
        ORVEX_NEW(PhysicMaterial, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal)));
    // Default values go in before the name, so that a reset can't undo it.
    material->SmartReset();
    // The converted UTF-8 string is a temporary that lives to the end of this statement, so the
    // pointer may be used only during the call and must not be stored in a local.
    material->SetName(name.AsUTF8().c_str());
    // Last step, so that the script object is tied to a material that is already reset and named.
    // From here on, calls on the script object can find their native counterpart.
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), material);
}

// CharacterController.
bool CharacterController_CUSTOM_INTERNAL_CALL_SimpleMove(ReadOnlyScriptingObjectOfType<CharacterController> self,
                                                         const Vector3f& speed)
{
    // The bool is whatever the controller answers. This call takes a speed, whereas Move takes a
    // displacement, so the two arguments are not interchangeable although they share a type.
    return self->SimpleMove(speed);
}
int CharacterController_CUSTOM_INTERNAL_CALL_Move(ReadOnlyScriptingObjectOfType<CharacterController> self,
                                                  const Vector3f& motion)
{
    // The result is an integer of collision flags, the same kind of value that the collisionFlags
    // property reads back from the controller.
    return self->Move(motion);
}

// Cloth.
typedef ReadOnlyScriptingObjectOfType<Orvex::Cloth> ClothArgument;
// Does for Cloth what GET and SET do elsewhere, with the accessor names pasted from the property
// name: Damping yields calls to GetDamping and SetDamping. The table can't generate these, as its
// cloth rows are CUSTOM, so each line below needs its two rows there with matching function names.
#define ORVEX_CLOTH_PROPERTY(Prop, Type)                                                                    \
    Type Cloth_Get_Custom_Prop##Prop(ClothArgument self)                                                     \
    {                                                                                                        \
        return self->Get##Prop();                                                                            \
    }                                                                                                        \
    void Cloth_Set_Custom_Prop##Prop(ClothArgument self, Type value)                                         \
    {                                                                                                        \
        self->Set##Prop(value);                                                                              \
    }
// Vectors travel by pointer and reference as in SGET and SSET, hence the two spellings: the
// capitalised one names the engine accessor and the other forms the function name. No layout flag
// is tested, since the type is fixed as Vector3f.
#define ORVEX_CLOTH_VECTOR(Prop, prop)                                                                       \
    void Cloth_CUSTOM_INTERNAL_get_##prop(ClothArgument self, Vector3f* value)                               \
    {                                                                                                        \
        *value = self->Get##Prop();                                                                          \
    }                                                                                                        \
    void Cloth_CUSTOM_INTERNAL_set_##prop(ClothArgument self, const Vector3f& value)                         \
    {                                                                                                        \
        self->Set##Prop(value);                                                                              \
    }
// Scripts see these two flags as floats: 1 or 0 out, any nonzero value in is true.
#define ORVEX_CLOTH_FLOAT_FLAG(Prop)                                                                         \
    float Cloth_Get_Custom_Prop##Prop(ClothArgument self)                                                    \
    {                                                                                                        \
        return self->Get##Prop() ? 1.0f : 0.0f;                                                              \
    }                                                                                                        \
    void Cloth_Set_Custom_Prop##Prop(ClothArgument self, float value)                                        \
    {                                                                                                        \
        self->Set##Prop(value != 0.0f);                                                                      \
    }
// A property missing from this list would leave its CUSTOM rows naming functions that do not
// exist, and the address table would fail to compile.
ORVEX_CLOTH_PROPERTY(SleepThreshold, float)
ORVEX_CLOTH_PROPERTY(BendingStiffness, float)
ORVEX_CLOTH_PROPERTY(StretchingStiffness, float)
ORVEX_CLOTH_PROPERTY(Damping, float)
ORVEX_CLOTH_VECTOR(ExternalAcceleration, externalAcceleration)
ORVEX_CLOTH_VECTOR(RandomAcceleration, randomAcceleration)
ORVEX_CLOTH_PROPERTY(UseGravity, bool)
ORVEX_CLOTH_PROPERTY(Enabled, bool)
ORVEX_CLOTH_PROPERTY(Friction, float)
ORVEX_CLOTH_PROPERTY(CollisionMassScale, float)
ORVEX_CLOTH_FLOAT_FLAG(UseContinuousCollision)
ORVEX_CLOTH_FLOAT_FLAG(UseVirtualParticles)
ORVEX_CLOTH_PROPERTY(WorldVelocityScale, float)
ORVEX_CLOTH_PROPERTY(WorldAccelerationScale, float)
#undef ORVEX_CLOTH_FLOAT_FLAG
#undef ORVEX_CLOTH_VECTOR
#undef ORVEX_CLOTH_PROPERTY

// Self-collision is not simulated in this physics version.
bool Cloth_Get_Custom_PropSelfCollision(ClothArgument self)
{
    // Called only for its effect of resolving self, so this call treats its object as every other
    // cloth property does. The answer is then false regardless of what was set.
    self.GetReference();
    return false;
}
void Cloth_Set_Custom_PropSelfCollision(ClothArgument self, bool)
{
    // The value has no name because it is dropped; self is still resolved, so the setter does not
    // ignore a bad object.
    self.GetReference();
}

MonoArray* Cloth_Get_Custom_PropVertices(ClothArgument self)
{
    // Held by reference to avoid copying the whole buffer just to read its address and length.
    const dynamic_array<Vector3f>& vertices = self->GetVertices();
    // The element size given here must equal that of the managed Vector3, as the array is filled
    // from raw native memory. The length comes from the cloth itself, so a cloth without vertices
    // produces an empty array.
    return ScriptingValueArray(GetBuiltinScriptingClass("Vector3", false), vertices.data(), vertices.size(),
                               (int)sizeof(Vector3f));
}
MonoArray* Cloth_Get_Custom_PropNormals(ClothArgument self)
{
    // Normals come from their own buffer and carry their own length; nothing here forces it to
    // equal the number of vertices.
    const dynamic_array<Vector3f>& normals = self->GetNormals();
    return ScriptingValueArray(GetBuiltinScriptingClass("Vector3", false), normals.data(), normals.size(),
                               (int)sizeof(Vector3f));
}
void Cloth_CUSTOM_INTERNAL_CALL_ClearTransformMotion(ClothArgument self)
{
    self->ClearTransformMotion();
}

// Shorthand for the native record that is shared with scripts without conversion: arrays of it are
// passed as raw memory in both directions by the two functions below.
typedef Orvex::Cloth::ClothConstrainCoefficients ClothCoefficient;
// Guards that raw sharing at compile time: 2 x 4 bytes. A third field or any padding would make
// the stride of the script's array wrong, so that element 1 would be read from the wrong place.
// The names and offsets are compared at load.
static_assert(sizeof(ClothCoefficient) == 8, "two floats, as scripts hold them");
MonoArray* Cloth_Get_Custom_PropCoefficients(ClothArgument self)
{
    const dynamic_array<ClothCoefficient>& coefficients = self->GetCoefficients();
    // Looked up by assembly, namespace and name, and done before the layout test because the empty
    // result needs the class as well.
    MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "ClothSkinningCoefficient");
    // With a differing layout the script gets an array of the right type and length 0 instead of
    // misread numbers.
    if (!s_RecordMatches[kRecordClothSkinningCoefficient])
        return ScriptingValueArray(klass, nullptr, 0, (int)sizeof(ClothCoefficient));
    return ScriptingValueArray(klass, coefficients.data(), coefficients.size(), (int)sizeof(ClothCoefficient));
}
// One coefficient per vertex: any other length is refused, the cloth's kept.
void Cloth_Set_Custom_PropCoefficients(ClothArgument self, MonoArray* coefficients)
{
    Orvex::Cloth& cloth = self.GetReference();
    // Counts elements and not bytes, so it compares directly with the number of coefficients the
    // cloth holds.
    const size_t count = ScriptingArrayLength(coefficients);
    // Checked before the layout flag, so a wrong length is logged even when the record is refused.
    // The required length is that of the current coefficients: for a cloth with 100, an array of
    // 99 or 101 changes nothing.
    if (count != cloth.GetCoefficients().size())
    {
        ErrorString("Number of coefficients must match number of vertices!");
        // Logging does not replace leaving: going on would let the cloth take an array that
        // doesn't line up with its vertices.
        return;
    }
    // Past this point count matches the cloth's. An empty array is left out because there would be
    // no elements to point at, and a refused record leaves the coefficients as they are with no
    // message here; the load-time check is what logs the difference.
    if (count > 0 && s_RecordMatches[kRecordClothSkinningCoefficient])
        cloth.SetCoefficients(ScriptingArrayElements<ClothCoefficient>(coefficients), count);
}
// A method with its own engine call, apart from the enabled property, which goes through
// SetEnabled and carries no time.
void Cloth_CUSTOM_SetEnabledFading(ClothArgument self, bool enabled, float interpolationTime)
{
    self->SetEnabledFading(enabled, interpolationTime);
}
// Scripts hold the frequency as eight bits.
uint32_t Cloth_Get_Custom_PropSolverFrequency(ClothArgument self)
{
    // Masks to the low byte, so that the 32-bit return value has no bits set above those the
    // script reads.
    return self->GetSolverFrequency() & 0xFFu;
}
void Cloth_Set_Custom_PropSolverFrequency(ClothArgument self, uint32_t value)
{
    // The cast keeps the low eight bits, so the usable range is 0 to 255: 120 passes unchanged,
    // while 300 would arrive as 300 - 256 = 44.
    self->SetSolverFrequency((uint8_t)value);
}

// The NAME macros turn a row into the string under which the script runtime looks up the call. The
// row for Rigidbody drag gives OrvexEngine.Rigidbody::get_drag. The trailing comma belongs to the
// macro, so that the rows can follow one another inside an array initialiser.
#define NAME_GET(Class, Prop, prop, Type, x) "OrvexEngine." #Class "::get_" #prop,
#define NAME_SET(Class, Prop, prop, Type, x) "OrvexEngine." #Class "::set_" #prop,
// Struct properties carry the INTERNAL_ prefix in their script name, so velocity on a Rigidbody is
// found as INTERNAL_get_velocity. Changing a row between GET and SGET thus changes both the call's
// name and its signature.
#define NAME_SGET(Class, Prop, prop, Type, x) "OrvexEngine." #Class "::INTERNAL_get_" #prop,
#define NAME_SSET(Class, Prop, prop, Type, x) "OrvexEngine." #Class "::INTERNAL_set_" #prop,
// Uses the member text as it stands, so a hand-written row must spell the full script name itself,
// prefix included: get_connectedBody or INTERNAL_CALL_AddForce.
#define NAME_CUSTOM(Class, member, native) "OrvexEngine." #Class "::" #member,
// The FUNC macros rebuild the names pasted together by the definition macros, so the two sets must
// change together. The cast to an untyped pointer drops the signature, which means the compiler
// can't notice if a function's parameters stop matching the script's declaration.
#define FUNC_GET(Class, Prop, prop, Type, x) (const void*)&Class##_Get_Custom_Prop##Prop,
#define FUNC_SET(Class, Prop, prop, Type, x) (const void*)&Class##_Set_Custom_Prop##Prop,
// Matches the function names of both SGET and MSGET, which are spelled alike although one takes a
// self argument and the other does not.
#define FUNC_SGET(Class, Prop, prop, Type, x) (const void*)&Class##_CUSTOM_INTERNAL_get_##prop,
#define FUNC_SSET(Class, Prop, prop, Type, x) (const void*)&Class##_CUSTOM_INTERNAL_set_##prop,
// Takes the address of the function named in the row and ignores the member, so a row pairing the
// wrong two would register without an error.
#define FUNC_CUSTOM(Class, member, native) (const void*)&native,

// Second expansion of the table. The manager kinds reuse the ordinary name macros, since a static
// property is named like an instance one. Every row ends in a comma, and the closing nullptr
// completes the list and ends the array.
const char* const s_NewDynamics_IcallNames[] = {
    ORVEX_NEW_DYNAMICS_ROWS(NAME_GET, NAME_SET, NAME_SGET, NAME_SSET, NAME_GET, NAME_SET, NAME_SGET, NAME_SSET,
                            NAME_CUSTOM) nullptr};
// Third expansion. Entry i here belongs to entry i of the name array, which holds because both
// come from the same rows in the same order; editing either array by hand would break the pairing
// for everything after that point.
const void* const s_NewDynamics_IcallFuncs[] = {
    ORVEX_NEW_DYNAMICS_ROWS(FUNC_GET, FUNC_SET, FUNC_SGET, FUNC_SSET, FUNC_GET, FUNC_SET, FUNC_SGET, FUNC_SSET,
                            FUNC_CUSTOM) nullptr};
#undef NAME_GET
#undef NAME_SET
#undef NAME_SGET
#undef NAME_SSET
#undef NAME_CUSTOM
#undef FUNC_GET
#undef FUNC_SET
#undef FUNC_SGET
#undef FUNC_SSET
#undef FUNC_CUSTOM
#undef ORVEX_NEW_DYNAMICS_ROWS
#undef ORVEX_SELF

// One less than the array length, so that the closing null entry isn't registered as a call.
constexpr int kNewDynamicsCount = (int)(sizeof(s_NewDynamics_IcallFuncs) / sizeof(s_NewDynamics_IcallFuncs[0])) - 1;
// Catches a row lost or added by accident. A deliberate change to the table has to change this
// number too: one new property with getter and setter makes it 350.
static_assert(kNewDynamicsCount == 348, "the 3D physics module has 348 script calls");
// Both arrays hold pointers, so equal byte sizes mean equal lengths. This compares the length
// only; the order is kept by the shared table.
static_assert(sizeof(s_NewDynamics_IcallNames) == sizeof(s_NewDynamics_IcallFuncs), "one function per name");

// Adapter for the registration, dropping the bool. Nothing is lost by that, since the check leaves
// its result for each record in s_RecordMatches, where the copying functions look.
void CheckPhysicsRecordLayoutsOnLoad()
{
    CheckPhysicsRecordLayouts();
}
} // namespace

// Compares each mirrored record with its managed struct and refreshes s_RecordMatches, on which
// the copying calls depend. A mismatch disables the calls that copy that record and no others. The
// function can be run repeatedly, as each run replaces the former answers.
bool CheckPhysicsRecordLayouts()
{
    struct Check
    {
        // Selects the flag to update. The rows are tied to it by value and not by position, so
        // their order here is free.
        PhysicsRecord record;
        // The managed struct's name without its namespace, which the loop supplies.
        const char* name;
        // Compared separately from the offsets, because a managed struct with an extra field at
        // the end would agree in every listed offset and still have another array stride.
        int size;
        // An initializer_list only refers to its elements; their storage lasts as long as the
        // checks array below. Copying a Check to somewhere that outlives this function would leave
        // its list dangling.
        std::initializer_list<ManagedRecordField> fields;
    };
    typedef ManagedRaycastHit H;
    typedef ManagedWheelHit W;
    // Each field pairs the managed member's name with the native offset it must have. Records that
    // need conversion are listed by their managed mirror, such as ManagedJointMotor, and the rest
    // by the engine's own type. A field added to a struct needs its entry here, or a shift in it
    // goes unnoticed unless the size changes.
    const Check checks[] = {
        {kRecordRaycastHit, "RaycastHit", (int)sizeof(H),
         {{"m_Point", (int)offsetof(H, point)}, {"m_Normal", (int)offsetof(H, normal)},
          {"m_FaceID", (int)offsetof(H, faceID)}, {"m_Distance", (int)offsetof(H, distance)},
          {"m_UV", (int)offsetof(H, uv)}, {"m_Collider", (int)offsetof(H, collider)}}},
        {kRecordWheelHit, "WheelHit", (int)sizeof(W),
         {{"m_Point", (int)offsetof(W, point)}, {"m_Normal", (int)offsetof(W, normal)},
          {"m_ForwardDir", (int)offsetof(W, forwardDir)}, {"m_SidewaysDir", (int)offsetof(W, sidewaysDir)},
          {"m_Force", (int)offsetof(W, force)}, {"m_ForwardSlip", (int)offsetof(W, forwardSlip)},
          {"m_SidewaysSlip", (int)offsetof(W, sidewaysSlip)}, {"m_Collider", (int)offsetof(W, collider)}}},
        {kRecordJointMotor, "JointMotor", (int)sizeof(ManagedJointMotor),
         {{"m_TargetVelocity", (int)offsetof(ManagedJointMotor, targetVelocity)},
          {"m_Force", (int)offsetof(ManagedJointMotor, force)},
          {"m_FreeSpin", (int)offsetof(ManagedJointMotor, freeSpin)}}},
        {kRecordJointSpring, "JointSpring", (int)sizeof(JointSpring),
         {{"m_Spring", (int)offsetof(JointSpring, spring)}, {"m_Damper", (int)offsetof(JointSpring, damper)},
          {"m_TargetPosition", (int)offsetof(JointSpring, targetPosition)}}},
        {kRecordJointLimits, "JointLimits", (int)sizeof(JointLimits),
         {{"m_Min", (int)offsetof(JointLimits, min)}, {"m_MinBounce", (int)offsetof(JointLimits, minBounce)},
          {"m_ReservedMin", (int)offsetof(JointLimits, reservedMin)}, {"m_Max", (int)offsetof(JointLimits, max)},
          {"m_MaxBounce", (int)offsetof(JointLimits, maxBounce)},
          {"m_ReservedMax", (int)offsetof(JointLimits, reservedMax)},
          {"m_ContactDistance", (int)offsetof(JointLimits, contactDistance)}}},
        {kRecordSoftJointLimit, "SoftJointLimit", (int)sizeof(SoftJointLimit),
         {{"m_Limit", (int)offsetof(SoftJointLimit, limit)},
          {"m_Bounciness", (int)offsetof(SoftJointLimit, bounciness)},
          {"m_Spring", (int)offsetof(SoftJointLimit, spring)}, {"m_Damper", (int)offsetof(SoftJointLimit, damper)},
          {"m_ContactDistance", (int)offsetof(SoftJointLimit, contactDistance)}}},
        {kRecordJointDrive, "JointDrive", (int)sizeof(JointDrive),
         {{"m_Mode", (int)offsetof(JointDrive, mode)},
          {"m_PositionSpring", (int)offsetof(JointDrive, positionSpring)},
          {"m_PositionDamper", (int)offsetof(JointDrive, positionDamper)},
          {"m_MaximumForce", (int)offsetof(JointDrive, maximumForce)}}},
        {kRecordWheelFrictionCurve, "WheelFrictionCurve", (int)sizeof(WheelFrictionCurve),
         {{"m_ExtremumSlip", (int)offsetof(WheelFrictionCurve, m_ExtremumSlip)},
          {"m_ExtremumValue", (int)offsetof(WheelFrictionCurve, m_ExtremumValue)},
          {"m_AsymptoteSlip", (int)offsetof(WheelFrictionCurve, m_AsymptoteSlip)},
          {"m_AsymptoteValue", (int)offsetof(WheelFrictionCurve, m_AsymptoteValue)},
          {"m_Stiffness", (int)offsetof(WheelFrictionCurve, m_Stiffness)}}},
        {kRecordClothSkinningCoefficient, "ClothSkinningCoefficient", (int)sizeof(Orvex::Cloth::ClothConstrainCoefficients),
         {{"m_MaxDistance", (int)offsetof(Orvex::Cloth::ClothConstrainCoefficients, maxDistance)},
          {"m_CollisionSphereDistance", (int)offsetof(Orvex::Cloth::ClothConstrainCoefficients, collisionSphereDistance)}}},
    };
    bool all = true;
    for (const Check& check : checks)
    {
        bool same = CheckManagedRecordLayout(kEngineNameSpace, check.name, check.fields);
        // The compound assignment always evaluates its right side, so the size is checked and
        // reported even when the offsets already failed. Using && would hide the second
        // difference.
        same &= CheckManagedRecordSize(kEngineNameSpace, check.name, check.size);
        // Written for success as well as failure, which is what allows a record to become usable
        // again after another load.
        s_RecordMatches[check.record] = same;
        // Only gathers the overall answer. The loop never stops early, so one bad record doesn't
        // keep those after it from being checked.
        all &= same;
    }
    return all;
}

// Builds the managed array behind the all-hits queries of Physics and Rigidbody, and the empty one
// from NoHits. Every element passes through ToManaged, so colliders appear as script objects and
// no native pointer reaches the array.
MonoArray* ConvertNativeRaycastHitsToManaged(const std::vector<RaycastHit>& hits)
{
    MonoClass* klass = GetBuiltinScriptingClass("RaycastHit", false);
    // An empty array is returned even when there were hits, because elements written with the
    // wrong layout would be worse than none. Unlike the single-hit queries, the script then has no
    // sign that something was hit.
    if (!s_RecordMatches[kRecordRaycastHit])
        return ScriptingValueArray(klass, nullptr, 0, (int)sizeof(ManagedRaycastHit));
    // The element size passed here has to be the same as the number of bytes the callback writes;
    // both are sizeof(ManagedRaycastHit), which the load-time check has matched against the
    // script's struct.
    return ScriptingAllResults(klass, (int)sizeof(ManagedRaycastHit), hits.data(), hits.size(),
                               [](const RaycastHit& hit, void* element)
                               {
                                   // Converted into a local first and then copied as bytes, since
                                   // the element arrives as an untyped pointer.
                                   const ManagedRaycastHit managed = ToManaged(hit);
                                   std::memcpy(element, &managed, sizeof(managed));
                               });
}

void ExportNewDynamics()
{
    // The count leaves out the closing null entry. Both arrays are static, so their addresses
    // remain valid after this function returns.
    RegisterInternalCalls(s_NewDynamics_IcallNames, s_NewDynamics_IcallFuncs, kNewDynamicsCount);
    // Registers the check instead of running it here, because the managed structs can be compared
    // only once the engine assembly is loaded.
    RegisterRecordLayoutCheck(&CheckPhysicsRecordLayoutsOnLoad);
}

void InstallPhysicsModuleBindings()
{
    // Sets up the module's classes only; the script calls are registered separately by
    // ExportNewDynamics.
    InstallPhysicsClasses();
}
