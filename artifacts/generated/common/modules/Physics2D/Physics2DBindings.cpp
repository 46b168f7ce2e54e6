// The 2D physics module's internal calls: the world's settings, pair filtering and queries of
// Physics2D, the rigidbody, the colliders and their shapes, the joints, the material, the constant
// force and the effectors.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Physics2D/Collider2DShapes.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effector2DKinds.h"
#include "Runtime/Physics2D/Joint2DKinds.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"
#include "artifacts/generated/common/runtime/ScriptingBindingTables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
// The native record and the managed one agree word for word, the collider pointer's word becoming
// the wrapper in place.
static_assert(sizeof(RaycastHit2D) == 40 && offsetof(RaycastHit2D, collider) == 32,
              "RaycastHit2D: six floats and two more, then a pointer-sized collider");
// ORVEX_RECORD copies these structs whole through a pointer into the caller's record. A native
// struct that grew by one field would write past the managed one in the getter and read past it in
// the setter, so a change of size has to stop the build here.
static_assert(sizeof(JointMotor2D) == 8 && sizeof(JointAngleLimits2D) == 8 &&
                  sizeof(JointTranslationLimits2D) == 8 && sizeof(JointSuspension2D) == 12,
              "the joint records cross by reference as their managed mirrors");

// These argument types stand for a managed object handed in by a script. The bindings choose how a
// null one is met: IsNull and GetPtr let the code look first, while the arrow and GetReference
// need a live native object behind the wrapper.
typedef ReadOnlyScriptingObjectOfType<Collider2D> Collider2DArgument;
typedef ReadOnlyScriptingObjectOfType<EdgeCollider2D> EdgeCollider2DArgument;
typedef ReadOnlyScriptingObjectOfType<PolygonCollider2D> PolygonCollider2DArgument;

// ---- Shared conversions ----

// A new managed Vector2 array holding the points.
MonoArray* Vector2Array(const Vector2f* points, size_t count)
{
    // A count of 0 still yields an array, an empty one, so scripts reading points never have to
    // deal with null.
    MonoArray* array =
        scripting_array_new(GetScriptingManager().GetCommonClasses().vector2, sizeof(Vector2f), count);
    // The polygon getter calls this with a null pointer and a count of 0. memcpy must not be given
    // a null source even for zero bytes, so the copy is skipped when there is nothing to copy.
    if (count > 0)
        memcpy(ScriptingArrayElements<Vector2f>(array), points, count * sizeof(Vector2f));
    return array;
}

// Word 8 of each record: the engine's collider pointer becomes the collider's wrapper.
void HitsToScripting(RaycastHit2D* hits, int count)
{
    // This must run exactly once over each record: before it the collider word holds a native
    // pointer, after it a wrapper, and a second pass would read that wrapper as a Collider2D. With
    // a count of 0, a miss, no record is touched.
    for (int i = 0; i < count; ++i)
        hits[i].collider = Scripting::ScriptingWrapperFor(static_cast<Collider2D*>(hits[i].collider));
}

// A new "RaycastHit2D" array of exactly the hits, their colliders as wrappers.
MonoArray* HitArray(const dynamic_array<RaycastHit2D>& hits)
{
    // The array is sized to the hits and not to any capacity: 3 hits give 3 elements of 40 bytes,
    // and no hits give an empty array rather than null.
    MonoArray* result = scripting_array_new(GetScriptingManager().GetCommonClasses().raycastHit2D,
                                            sizeof(RaycastHit2D), hits.size());
    // The element pointer is only taken when there is at least one element to point at.
    if (!hits.empty())
    {
        RaycastHit2D* out = ScriptingArrayElements<RaycastHit2D>(result);
        // The records are copied with their native collider pointers still inside, and the next
        // step rewrites those words in the managed copy. The two steps belong together: between
        // them the managed array holds pointers that are not managed objects. The source list is
        // const and keeps its native pointers.
        std::copy(hits.begin(), hits.end(), out);
        HitsToScripting(out, (int)hits.size());
    }
    return result;
}

// The caller's own elements, written by the engine up to the array's length (0 for null).
int HitsIntoArray(MonoArray* results, int found)
{
    // The engine has already filled the elements when this runs, because its call is the argument
    // that supplies the found count. That count was capped by the array length passed to the same
    // call, so the loop stays inside the array: with 4 elements, at most records 0 to 3 are
    // converted.
    HitsToScripting(ScriptingArrayElements<RaycastHit2D>(results), found);
    return found;
}

// The element class for collider arrays is looked up from the native class ID at each call instead
// of being taken from the common scripting classes, as Vector2 and RaycastHit2D are. It is the
// base class, so one array can hold wrappers of circles, boxes, edges and polygons together.
MonoClass* Collider2DClass()
{
    return GetScriptingManager().ClassIDToScriptingClass(Collider2D::GetClassIDStatic());
}

// A new array of the class registered for Collider2D holding the colliders' wrappers.
MonoArray* ColliderArray(const dynamic_array<Collider2D*>& colliders)
{
    // The elements are references, so the element size is that of an object pointer and not of a
    // collider.
    MonoArray* result = scripting_array_new(Collider2DClass(), sizeof(MonoObject*), colliders.size());
    // Unlike the arrays of plain values above, which are filled by copying memory, an array of
    // references is filled one element at a time through the scripting layer's element setter.
    for (size_t i = 0; i < colliders.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(result, (int)i,
                                                      Scripting::ScriptingWrapperFor(colliders[i]));
    // The order of the wrappers is the order in which the query delivered the colliders.
    return result;
}

// The first min(found, length) colliders into the caller's elements; the rest stay as they were.
int CollidersIntoArray(const dynamic_array<Collider2D*>& colliders, MonoArray* results)
{
    // With 5 colliders found and 3 elements, 3 are stored and 3 is returned. With 2 found and 8
    // elements, 2 are stored and elements 2 to 7 keep their old contents, so a script must read
    // only as many elements as the returned count says.
    const int stored = (int)std::min(colliders.size(), ScriptingArrayLength(results));
    for (int i = 0; i < stored; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(results, i,
                                                      Scripting::ScriptingWrapperFor(colliders[i]));
    // This is the number stored, not the number found. A result equal to the array's length can
    // therefore mean that more colliders were there.
    return stored;
}

// The wrapper of a stored reference: looked up by instance ID, else loaded; null for 0.
template <class T> MonoObject* WrapperOfReference(PPtr<T> reference)
{
    // The cast is what resolves the reference, so it happens at each read and the wrapper belongs
    // to whatever object the instance ID names at that moment.
    return Scripting::ScriptingWrapperFor(static_cast<T*>(reference));
}

// ---- Physics2D: settings ----
// A player always loads the settings; without them the getters answer zero and the setters do
// nothing.

#define ORVEX_SETTING(Prop, Type)                                                                            \
    Type Physics2D_Get_Custom_Prop##Prop()                                                                   \
    {                                                                                                        \
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();                                       \
        return settings != nullptr ? settings->Get##Prop() : Type();                                         \
    }                                                                                                        \
    void Physics2D_Set_Custom_Prop##Prop(Type value)                                                         \
    {                                                                                                        \
        if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())                                         \
            settings->Set##Prop(value);                                                                      \
    }
// Each row expands into a getter and a setter whose names end in the given property, such as
// Physics2D_Get_Custom_PropVelocityIterations, and the P row in the table at the end must spell
// that property the same way or the build fails. Type() supplies the answer when there are no
// settings: 0, false or 0.0f. The accessors Get and Set plus the property name must exist on
// Physics2DSettings with a matching type.
ORVEX_SETTING(VelocityIterations, int)
ORVEX_SETTING(PositionIterations, int)
ORVEX_SETTING(RaycastsHitTriggers, bool)
ORVEX_SETTING(RaycastsStartInColliders, bool)
ORVEX_SETTING(ChangeStopsCallbacks, bool)
ORVEX_SETTING(VelocityThreshold, float)
ORVEX_SETTING(MaxLinearCorrection, float)
ORVEX_SETTING(MaxAngularCorrection, float)
ORVEX_SETTING(MaxTranslationSpeed, float)
ORVEX_SETTING(MaxRotationSpeed, float)
ORVEX_SETTING(MinPenetrationForPenalty, float)
ORVEX_SETTING(BaumgarteScale, float)
ORVEX_SETTING(BaumgarteTOIScale, float)
ORVEX_SETTING(TimeToSleep, float)
ORVEX_SETTING(LinearSleepTolerance, float)
ORVEX_SETTING(AngularSleepTolerance, float)
#undef ORVEX_SETTING

// The older name of the same setting: there is no separate delete flag.
bool Physics2D_Get_Custom_PropDeleteStopsCallbacks()
{
    // The table registers both names, and both end in the same stored flag. If a script sets
    // changeStopsCallbacks to true, deleteStopsCallbacks reads true as well.
    return Physics2D_Get_Custom_PropChangeStopsCallbacks();
}

// Since there is only one flag, writing this property also changes what changeStopsCallbacks
// answers. Setting the two to different values leaves the one written last.
void Physics2D_Set_Custom_PropDeleteStopsCallbacks(bool value)
{
    // Going through the other setter keeps the handling of absent settings in one place.
    Physics2D_Set_Custom_PropChangeStopsCallbacks(value);
}

// Gravity is a struct, so it crosses through a pointer to the caller's vector instead of as a
// return value. The vector is written on both paths, with zeros when there are no settings, so the
// caller never sees its old contents.
void Physics2D_CUSTOM_INTERNAL_get_gravity(Vector2f* value)
{
    // The pointer is fetched again on each call and not kept, so these functions hold no state of
    // their own.
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    *value = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, 0.0f);
}

// The V row for gravity registers this setter together with the getter above, and the pair must
// keep the INTERNAL_get_ and INTERNAL_set_ names that the row builds.
void Physics2D_CUSTOM_INTERNAL_set_gravity(const Vector2f& value)
{
    // Without settings the new gravity is dropped, and the next read answers (0, 0).
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->SetGravity(value);
}

// Filtering by layer is kept in the settings, while filtering by a pair of colliders goes to the
// physics manager further down. The two are separate stores, so clearing one does not clear the
// other.
void Physics2D_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    // The same call both sets and clears the pair: ignore false makes the two layers collide again
    // as far as this filter goes.
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->IgnoreLayerCollision(layer1, layer2, ignore);
}

// This reads only the layer filter. A pair of colliders ignored one by one through IgnoreCollision
// does not show up here.
bool Physics2D_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // The test for the settings comes first, so without them the answer is false: no pair of
    // layers is reported as ignored.
    return settings != nullptr && settings->GetIgnoreLayerCollision(layer1, layer2);
}

// ---- Physics2D: pair filtering and contacts (null colliders change nothing and answer false) ----

void Physics2D_CUSTOM_IgnoreCollision(Collider2DArgument a, Collider2DArgument b, bool ignore)
{
    // No null test is made here, unlike in the contact functions below: both arguments go on to
    // the manager, which is the place that deals with a null collider. Without a manager the
    // request is dropped and not remembered for later.
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->IgnoreCollision(a, b, ignore);
}

// This is the counterpart of IgnoreCollision and asks the same manager, so it reports pairs set by
// collider and says nothing about the layer filter in the settings.
bool Physics2D_CUSTOM_GetIgnoreCollision(Collider2DArgument a, Collider2DArgument b)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    // Without a manager no pair can be ignored, so false is the answer.
    return manager != nullptr && manager->GetIgnoreCollision(a, b);
}

bool Physics2D_CUSTOM_IsTouching(Collider2DArgument a, Collider2DArgument b)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    // The order of the tests matters. The manager and both arguments are checked before the
    // arguments are converted to colliders, so a null argument ends in false and the engine call
    // is only reached with two live colliders.
    return manager != nullptr && !a.IsNull() && !b.IsNull() && manager->IsTouching(a, b);
}

// The static form takes the collider as an ordinary argument, so a null one answers false here.
// The instance method Collider2D_CUSTOM_IsTouchingLayers goes straight to the collider instead.
bool Physics2D_CUSTOM_IsTouchingLayers(Collider2DArgument collider, int layerMask)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    // The mask goes through unchanged as an integer, and the short-circuit keeps a null collider
    // away from the manager.
    return manager != nullptr && !collider.IsNull() && manager->IsTouchingLayers(collider, layerMask);
}

// ---- Physics2D: queries ----
// Each cast kind has three forms over one engine query: the single form writes at most one hit
// into the caller's record (left as passed on a miss), All returns a new array of exactly the
// hits, NonAlloc has the engine write straight into the caller's elements up to its length.

// The engine call of a cast kind, its arguments named by the binding around it.
#define ORVEX_CAST(Kind, Params, Args)                                                                       \
    void Physics2D_CUSTOM_INTERNAL_CALL_Internal_##Kind(ORVEX_EXPAND Params, RaycastHit2D* hit)              \
    {                                                                                                        \
        Physics2DManager* manager = GetPhysicsManager2D();                                                   \
        if (manager != nullptr)                                                                              \
            HitsToScripting(hit, manager->Kind(ORVEX_EXPAND Args, hit, 1));                                  \
    }                                                                                                        \
    MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_##Kind##All(ORVEX_EXPAND Params)                               \
    {                                                                                                        \
        MonoArray* result;                                                                                   \
        {                                                                                                    \
            dynamic_array<RaycastHit2D> hits(kMemTempAlloc);                                                 \
            if (Physics2DManager* manager = GetPhysicsManager2D())                                           \
                manager->Kind##All(ORVEX_EXPAND Args, &hits);                                                \
            result = HitArray(hits);                                                                         \
        }                                                                                                    \
        return result;                                                                                       \
    }
// A parameter list contains commas, so it is handed to the macros wrapped in parentheses as one
// argument, and this removes them again. ORVEX_EXPAND applied to (start, end, layerMask, minDepth,
// maxDepth) followed by hit and 1 becomes one plain argument list of seven. It may be defined
// after ORVEX_CAST because a macro body is only expanded where the macro is used, which is further
// down.
#define ORVEX_EXPAND(...) __VA_ARGS__

// Each row makes two functions, the single form and the All form, and the NonAlloc form is written
// by hand below. The single form offers the engine room for 1 record, so the count handed to
// HitsToScripting is 0 or 1 and a miss converts nothing. In the All form the inner block ends the
// life of the temporary hit list before the function returns. The last row takes a ray apart into
// origin and direction, because the engine query wants them separately.
ORVEX_CAST(Linecast,
           (const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth),
           (start, end, layerMask, minDepth, maxDepth))
ORVEX_CAST(Raycast,
           (const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
            float maxDepth),
           (origin, direction, distance, layerMask, minDepth, maxDepth))
ORVEX_CAST(CircleCast,
           (const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
            float minDepth, float maxDepth),
           (origin, radius, direction, distance, layerMask, minDepth, maxDepth))
ORVEX_CAST(BoxCast,
           (const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
            float distance, int layerMask, float minDepth, float maxDepth),
           (origin, size, angle, direction, distance, layerMask, minDepth, maxDepth))
ORVEX_CAST(GetRayIntersection, (const Ray& ray, float distance, int layerMask),
           (ray.GetOrigin(), ray.GetDirection(), distance, layerMask))
#undef ORVEX_CAST

int Physics2D_CUSTOM_INTERNAL_CALL_LinecastNonAlloc(const Vector2f& start, const Vector2f& end,
                                                    MonoArray* results, int layerMask, float minDepth,
                                                    float maxDepth)
{
    // The NonAlloc forms are not made by the macro because the results array sits in the middle of
    // the script's parameter list, at a different place for each cast, while the engine takes the
    // buffer and its length last.
    Physics2DManager* manager = GetPhysicsManager2D();
    // Without a manager nothing was written, so 0 is returned and the caller's elements are left
    // as they were.
    if (manager == nullptr)
        return 0;
    // The engine gets the address of the first managed element and the array's length as its
    // capacity, and writes the records in place with no temporary list. HitsIntoArray then swaps
    // the collider pointers for wrappers in just those records and passes the count on.
    return HitsIntoArray(results, manager->Linecast(start, end, layerMask, minDepth, maxDepth,
                                                    ScriptingArrayElements<RaycastHit2D>(results),
                                                    (int)ScriptingArrayLength(results)));
}

// In the script's order the array stands between direction and distance, so a change to one list
// must not be copied blindly into the other.
int Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(const Vector2f& origin, const Vector2f& direction,
                                                   MonoArray* results, float distance, int layerMask,
                                                   float minDepth, float maxDepth)
{
    // As in the other casts, the manager is looked up per call and its absence is an ordinary
    // outcome that reports no hits.
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return 0;
    // The length is passed as an int because the engine's capacity is an int, like the count it
    // returns. An array of length 0 leaves no room for a hit, so the conversion loop does not run.
    return HitsIntoArray(results, manager->Raycast(origin, direction, distance, layerMask, minDepth, maxDepth,
                                                   ScriptingArrayElements<RaycastHit2D>(results),
                                                   (int)ScriptingArrayLength(results)));
}

// The radius comes before the direction here and in the engine call, as in the CircleCast row
// above. The two orders only part at the results array.
int Physics2D_CUSTOM_INTERNAL_CALL_CircleCastNonAlloc(const Vector2f& origin, float radius,
                                                      const Vector2f& direction, MonoArray* results,
                                                      float distance, int layerMask, float minDepth,
                                                      float maxDepth)
{
    // The manager is tested before the array is looked at, so without one even the array's length
    // is not read.
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return 0;
    // Only the returned number of elements is fresh. If the array is reused between casts, the
    // elements behind that number still hold the hits of an earlier call.
    return HitsIntoArray(results,
                         manager->CircleCast(origin, radius, direction, distance, layerMask, minDepth,
                                             maxDepth, ScriptingArrayElements<RaycastHit2D>(results),
                                             (int)ScriptingArrayLength(results)));
}

// Angle and distance are both plain floats, and the direction separates them. The compiler would
// not notice if they were swapped in the call below, so the order deserves care.
int Physics2D_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(const Vector2f& origin, const Vector2f& size, float angle,
                                                   const Vector2f& direction, MonoArray* results,
                                                   float distance, int layerMask, float minDepth,
                                                   float maxDepth)
{
    // The manager pointer is needed as a local because the call below uses it inside the argument
    // list of HitsIntoArray.
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return 0;
    // The array pointer is used twice, once as the engine's output buffer and once by
    // HitsIntoArray. Both have to name the same array, or wrappers would be written over records
    // the engine never filled.
    return HitsIntoArray(results,
                         manager->BoxCast(origin, size, angle, direction, distance, layerMask, minDepth,
                                          maxDepth, ScriptingArrayElements<RaycastHit2D>(results),
                                          (int)ScriptingArrayLength(results)));
}

// This cast has no depth range in its parameters, in contrast to the four other kinds.
int Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionNonAlloc(const Ray& ray, MonoArray* results,
                                                              float distance, int layerMask)
{
    // Same rule as for the other casts: no manager means no hits and an untouched array.
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return 0;
    // The ray is split into origin and direction just as in the macro row for GetRayIntersection,
    // so all three forms run the same query with the same input.
    return HitsIntoArray(results,
                         manager->GetRayIntersection(ray.GetOrigin(), ray.GetDirection(), distance, layerMask,
                                                     ScriptingArrayElements<RaycastHit2D>(results),
                                                     (int)ScriptingArrayLength(results)));
}

// Overlaps: the single form answers the first collider after the engine's depth ordering; the
// All form a new array of every one; NonAlloc the first min(found, length) into the caller's array.
#define ORVEX_OVERLAP(Kind, Params, Args)                                                                    \
    MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_##Kind(ORVEX_EXPAND Params)                                   \
    {                                                                                                        \
        Physics2DManager* manager = GetPhysicsManager2D();                                                   \
        return manager != nullptr ? Scripting::ScriptingWrapperFor(manager->Kind(ORVEX_EXPAND Args))         \
                                  : nullptr;                                                                 \
    }                                                                                                        \
    MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_##Kind##All(ORVEX_EXPAND Params)                               \
    {                                                                                                        \
        MonoArray* result;                                                                                   \
        {                                                                                                    \
            dynamic_array<Collider2D*> colliders(kMemTempAlloc);                                             \
            if (Physics2DManager* manager = GetPhysicsManager2D())                                           \
                manager->Kind##All(ORVEX_EXPAND Args, &colliders);                                           \
            result = ColliderArray(colliders);                                                               \
        }                                                                                                    \
        return result;                                                                                       \
    }
// Each row makes the single and the All form. Without a manager the single form answers null,
// while the All form still answers an array, an empty one, because ColliderArray runs on the empty
// list. As with the casts, the list is gone before the function returns.
ORVEX_OVERLAP(OverlapPoint, (const Vector2f& point, int layerMask, float minDepth, float maxDepth),
              (point, layerMask, minDepth, maxDepth))
ORVEX_OVERLAP(OverlapCircle,
              (const Vector2f& point, float radius, int layerMask, float minDepth, float maxDepth),
              (point, radius, layerMask, minDepth, maxDepth))
ORVEX_OVERLAP(OverlapArea,
              (const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth, float maxDepth),
              (pointA, pointB, layerMask, minDepth, maxDepth))
#undef ORVEX_OVERLAP
#undef ORVEX_EXPAND

int Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointNonAlloc(const Vector2f& point, MonoArray* results,
                                                        int layerMask, float minDepth, float maxDepth)
{
    // The count is declared outside the block so that it outlives the temporary list, which is
    // destroyed at the closing brace before the return.
    int stored;
    {
        // The list takes its memory from the temporary allocator, so its life is kept to this
        // block.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        // Unlike the cast forms, the engine does not write into the caller's array here. It
        // delivers native pointers, and an array of references has to be filled with wrappers one
        // by one, so the colliders are collected first. Without a manager the list stays empty and
        // the result is 0.
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->OverlapPointAll(point, layerMask, minDepth, maxDepth, &colliders);
        // The query collects each overlapping collider and the cut happens here. If 10 colliders
        // cover the point and the array has 4 elements, the first 4 of the list are stored and 4
        // is returned.
        stored = CollidersIntoArray(colliders, results);
    }
    return stored;
}

// The name avoids garbage on the managed side only: the script supplies the array, while a native
// temporary list is still filled on each call.
int Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleNonAlloc(const Vector2f& point, float radius,
                                                         MonoArray* results, int layerMask, float minDepth,
                                                         float maxDepth)
{
    // Declared before the block for the same reason as in the point form: the value must survive
    // the list.
    int stored;
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        // Only the query differs from the point form. The radius goes right after the point, and
        // the results array is left out of the engine's argument list.
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->OverlapCircleAll(point, radius, layerMask, minDepth, maxDepth, &colliders);
        // This runs even when there was no manager. It then sees an empty list, stores nothing and
        // gives 0, so no separate early return is needed.
        stored = CollidersIntoArray(colliders, results);
    }
    return stored;
}

// The two corner points are passed on in the order given, without sorting them into a minimum and
// a maximum here.
int Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaNonAlloc(const Vector2f& pointA, const Vector2f& pointB,
                                                       MonoArray* results, int layerMask, float minDepth,
                                                       float maxDepth)
{
    int stored;
    {
        // One list per call and no shared buffer, so a call leaves nothing behind for the next
        // one.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->OverlapAreaAll(pointA, pointB, layerMask, minDepth, maxDepth, &colliders);
        // The elements are written in list order starting at 0, so the array has no gaps below the
        // returned count.
        stored = CollidersIntoArray(colliders, results);
    }
    return stored;
}

// ---- Components: stored values through the class's own accessors ----

// get_x / set_x through Get<X> and Set<X>; enumerations cross as integers.
#define ORVEX_FIELD(Class, Prop, Type, Native)                                                               \
    Type Class##_Get_Custom_Prop##Prop(ReadOnlyScriptingObjectOfType<Class> self)                            \
    {                                                                                                        \
        return (Type)self->Get##Prop();                                                                      \
    }                                                                                                        \
    void Class##_Set_Custom_Prop##Prop(ReadOnlyScriptingObjectOfType<Class> self, Type value)                \
    {                                                                                                        \
        self->Set##Prop((Native)value);                                                                      \
    }
// For values that scripts can only read. The last parameter is the whole call and not a property
// name, so an accessor that does not begin with Get fits too, as RequiresCollider() does further
// down. Such a property needs a G row in the table, because a P row would ask for a setter that
// does not exist.
#define ORVEX_GETTER(Class, Prop, Type, Call)                                                                \
    Type Class##_Get_Custom_Prop##Prop(ReadOnlyScriptingObjectOfType<Class> self)                            \
    {                                                                                                        \
        return (Type)self->Call;                                                                             \
    }
// INTERNAL_get_x / INTERNAL_set_x: the value through the caller's record.
#define ORVEX_RECORD(Class, prop, Prop, Type)                                                                \
    void Class##_CUSTOM_INTERNAL_get_##prop(ReadOnlyScriptingObjectOfType<Class> self, Type* value)          \
    {                                                                                                        \
        *value = self->Get##Prop();                                                                          \
    }                                                                                                        \
    void Class##_CUSTOM_INTERNAL_set_##prop(ReadOnlyScriptingObjectOfType<Class> self, const Type& value)    \
    {                                                                                                        \
        self->Set##Prop(value);                                                                              \
    }

// ---- Rigidbody2D ----
typedef ReadOnlyScriptingObjectOfType<Rigidbody2D> Rigidbody2DArgument;

// ORVEX_RECORD takes the name twice, in lower case for the exported function and in upper case for
// the accessor: position and Position give INTERNAL_get_position calling GetPosition. Structs use
// it and go through the caller's memory, and single values use ORVEX_FIELD and go by value. For
// the last three rows the getter casts the enumeration to int and the setter casts the int back,
// so the setter's final argument must name the enumeration that the accessor takes.
ORVEX_RECORD(Rigidbody2D, position, Position, Vector2f)
ORVEX_FIELD(Rigidbody2D, Rotation, float, float)
ORVEX_RECORD(Rigidbody2D, velocity, Velocity, Vector2f)
ORVEX_FIELD(Rigidbody2D, AngularVelocity, float, float)
ORVEX_FIELD(Rigidbody2D, Mass, float, float)
ORVEX_RECORD(Rigidbody2D, centerOfMass, CenterOfMass, Vector2f)
ORVEX_FIELD(Rigidbody2D, Inertia, float, float)
ORVEX_FIELD(Rigidbody2D, Drag, float, float)
ORVEX_FIELD(Rigidbody2D, AngularDrag, float, float)
ORVEX_FIELD(Rigidbody2D, GravityScale, float, float)
ORVEX_FIELD(Rigidbody2D, IsKinematic, bool, bool)
ORVEX_FIELD(Rigidbody2D, FixedAngle, bool, bool)
ORVEX_FIELD(Rigidbody2D, Simulated, bool, bool)
ORVEX_FIELD(Rigidbody2D, Interpolation, int, RigidbodyInterpolation2D)
ORVEX_FIELD(Rigidbody2D, SleepMode, int, RigidbodySleepMode2D)
ORVEX_FIELD(Rigidbody2D, CollisionDetectionMode, int, CollisionDetectionMode2D)

void Rigidbody2D_CUSTOM_INTERNAL_CALL_MovePosition(Rigidbody2DArgument self, const Vector2f& position)
{
    // This is a request to the body and a different call from the position setter, which goes
    // through SetPosition. The two are kept apart as separate script calls.
    self->MovePosition(position);
}

// A single float goes by value, although the name carries INTERNAL_CALL like the functions that
// take vectors by reference.
void Rigidbody2D_CUSTOM_INTERNAL_CALL_MoveRotation(Rigidbody2DArgument self, float angle)
{
    self->MoveRotation(angle);
}

// Exported as a lone getter. A V row would also demand an INTERNAL_set_ function, and there is
// none, so the table lists this one by its full name in a C row.
void Rigidbody2D_CUSTOM_INTERNAL_get_worldCenterOfMass(Rigidbody2DArgument self, Vector2f* value)
{
    *value = self->GetWorldCenterOfMass();
}

// This and IsAwake read the same state and are exact opposites, so for one body in one state
// exactly one of them is true.
bool Rigidbody2D_CUSTOM_IsSleeping(Rigidbody2DArgument self)
{
    return self->IsSleeping();
}

// True for a rigidbody without a body (its game object inactive): it is not sleeping.
bool Rigidbody2D_CUSTOM_IsAwake(Rigidbody2DArgument self)
{
    // Defined as the negation instead of through a query of its own, so the two answers cannot
    // drift apart.
    return !self->IsSleeping();
}

// Sleep and WakeUp are the two ends of a single engine call and differ only in the flag.
void Rigidbody2D_CUSTOM_Sleep(Rigidbody2DArgument self)
{
    self->SetSleeping(true);
}

void Rigidbody2D_CUSTOM_WakeUp(Rigidbody2DArgument self)
{
    // False here means awake, since the flag names the sleeping state.
    self->SetSleeping(false);
}

// The force comes by reference because it is a struct, and the mode as a plain integer because
// enumerations cross that way.
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForce(Rigidbody2DArgument self, const Vector2f& force, int mode)
{
    // The cast turns the script's integer into the engine's enumeration without changing its
    // value, so the managed and native enumerations have to number their members alike.
    self->AddForce(force, (ForceMode2D)mode);
}

void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddRelativeForce(Rigidbody2DArgument self, const Vector2f& force,
                                                       int mode)
{
    // The vector is handed over as it came. Any turning into world space is the work of the
    // engine's AddRelativeForce and must not be done here as well.
    self->AddRelativeForce(force, (ForceMode2D)mode);
}

// Force and position have the same type, so swapping them would compile. The script's order, force
// first, is also the engine's.
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForceAtPosition(Rigidbody2DArgument self, const Vector2f& force,
                                                         const Vector2f& position, int mode)
{
    self->AddForceAtPosition(force, position, (ForceMode2D)mode);
}

// The torque comes by value.
void Rigidbody2D_CUSTOM_AddTorque(Rigidbody2DArgument self, float torque, int mode)
{
    // A torque in two dimensions is a single number, so no reference is needed, and the table
    // lists the function under its plain name without the INTERNAL_CALL prefix.
    self->AddTorque(torque, (ForceMode2D)mode);
}

// The point and vector conversions: input by reference, the result through a second reference.
#define ORVEX_BODY_CONVERSION(Name)                                                                          \
    void Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_##Name(                                \
        Rigidbody2DArgument self, const Vector2f& input, Vector2f* value)                                    \
    {                                                                                                        \
        *value = self->Name(input);                                                                          \
    }
// The generated names contain the class twice, as in
// Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint. That looks like a slip
// but has to stay: the C rows in the table spell the same long name, and that name is what gets
// registered. Adding a conversion takes one row here and one there.
ORVEX_BODY_CONVERSION(GetPoint)
ORVEX_BODY_CONVERSION(GetRelativePoint)
ORVEX_BODY_CONVERSION(GetVector)
ORVEX_BODY_CONVERSION(GetRelativeVector)
ORVEX_BODY_CONVERSION(GetPointVelocity)
ORVEX_BODY_CONVERSION(GetRelativePointVelocity)
#undef ORVEX_BODY_CONVERSION

// ---- Collider2D and the shapes ----

ORVEX_FIELD(Collider2D, IsTrigger, bool, bool)
ORVEX_FIELD(Collider2D, UsedByEffector, bool, bool)
ORVEX_RECORD(Collider2D, offset, Offset, Vector2f)
ORVEX_GETTER(Collider2D, ShapeCount, int, GetShapeCount())
ORVEX_GETTER(Collider2D, ErrorState, int, GetErrorState())

MonoObject* Collider2D_Get_Custom_PropAttachedRigidbody(Collider2DArgument self)
{
    // The body is asked for at each read and only its wrapper is returned. There is no setter, so
    // the table uses a G row.
    return Scripting::ScriptingWrapperFor(self->GetRigidbody());
}

// Bounds are computed by the collider and can only be read, so there is a getter through the
// caller's record and no setter, listed with a C row like worldCenterOfMass.
void Collider2D_CUSTOM_INTERNAL_get_bounds(Collider2DArgument self, AABB* value)
{
    *value = self->GetBounds();
}

// This asks one collider about one point and needs no manager, layer mask or depth range. The
// static OverlapPoint of Physics2D asks the whole world instead.
bool Collider2D_CUSTOM_INTERNAL_CALL_OverlapPoint(Collider2DArgument self, const Vector2f& point)
{
    return self->OverlapPoint(point);
}

MonoObject* Collider2D_Get_Custom_PropSharedMaterial(Collider2DArgument self)
{
    // The material is held as a reference by instance ID and not as a pointer, so it has to be
    // resolved before a wrapper can be given. A reference of 0 reads as null.
    return WrapperOfReference(self->GetMaterial());
}

// Stored by instance ID: a destroyed material's wrapper still names it.
void Collider2D_Set_Custom_PropSharedMaterial(Collider2DArgument self,
                                              ReadOnlyScriptingObjectOfType<PhysicsMaterial2D> material)
{
    // The ID is taken from the wrapper without touching the native material, which is why this
    // works when the material no longer exists. Reading the pointer instead would lose the ID in
    // that case.
    self->SetMaterial(PPtr<PhysicsMaterial2D>(material.GetInstanceID()));
}

bool Collider2D_CUSTOM_IsTouching(Collider2DArgument self, Collider2DArgument other)
{
    // The instance is resolved first, so a bad self is met before the other argument is looked at.
    // With the two in one expression, a null other would answer false and hide it.
    Collider2D& collider = self.GetReference();
    // A null other collider touches nothing and answers false, as in the static form. The test
    // stands before the call so that a null is never converted for it.
    return !other.IsNull() && collider.IsTouching(other);
}

bool Collider2D_CUSTOM_IsTouchingLayers(Collider2DArgument self, int layerMask)
{
    // No null test here, in contrast to the static form: self is the instance the method was
    // called on, not an ordinary argument.
    return self->IsTouchingLayers(layerMask);
}

// The circle adds only its radius and the box only its size. Trigger flag, offset and material are
// registered once, under Collider2D.
ORVEX_FIELD(CircleCollider2D, Radius, float, float)
ORVEX_RECORD(BoxCollider2D, size, Size, Vector2f)

// The defaults, (-0.5, 0) and (0.5, 0), and the shape rebuilt from them.
void EdgeCollider2D_CUSTOM_Reset(EdgeCollider2DArgument self)
{
    // The instance is resolved once and then used for both steps.
    EdgeCollider2D& edge = self.GetReference();
    // The points must be put back before the shape is rebuilt. In the opposite order the shape
    // would still follow the old points while the getter already shows the defaults.
    edge.Reset();
    edge.RecreateCollider(true, nullptr);
}

int EdgeCollider2D_Get_Custom_PropEdgeCount(EdgeCollider2DArgument self)
{
    // The points form an open chain, so there is one edge fewer than points: the 2 default points
    // make 1 edge, and 5 points make 4. The size is cast to int before the subtraction, which
    // keeps the arithmetic signed.
    return (int)self->GetPoints().size() - 1;
}

int EdgeCollider2D_Get_Custom_PropPointCount(EdgeCollider2DArgument self)
{
    // The count is read from the stored points, so it always agrees with the length of the array
    // that the points getter returns.
    return (int)self->GetPoints().size();
}

// Both read the managed array's own length, never a count a script passes beside it.
MonoArray* EdgeCollider2D_Get_Custom_PropPoints(EdgeCollider2DArgument self)
{
    // The vector is held by reference and Vector2Array makes the only copy. A script that changes
    // an element of the returned array changes that copy, and the collider sees it only when the
    // array is assigned back.
    const std::vector<Vector2f>& points = self->GetPoints();
    return Vector2Array(points.data(), points.size());
}

void EdgeCollider2D_Set_Custom_PropPoints(EdgeCollider2DArgument self, MonoArray* points)
{
    // The reference is kept because it is needed twice, for the assignment and as the object named
    // in the error.
    EdgeCollider2D& edge = self.GetReference();
    // The collider decides whether the points are acceptable and says so with its result. A
    // refusal is logged with the collider as context and raises no exception, so the script
    // continues after the assignment.
    if (!edge.SetPoints(ScriptingArrayElements<Vector2f>(points), ScriptingArrayLength(points)))
        ErrorStringObject("Invalid points assigned to 2D edge collider.", &edge);
}

// A polygon can have several paths, and this property shows only the first. The others are reached
// through GetPath.
MonoArray* PolygonCollider2D_Get_Custom_PropPoints(PolygonCollider2DArgument self)
{
    // The polygon is taken by reference, so neither the outline nor the list of paths is copied
    // before the managed array is made.
    Polygon2D& poly = self->GetPoly();
    // With no paths there is no path 0 to read, so an empty array is returned before the access
    // below. A path count of 0 is allowed by the setter further down, so the case does occur.
    if (poly.GetPathCount() == 0)
        return Vector2Array(nullptr, 0);
    return Vector2Array(poly.GetPath(0).data(), poly.GetPath(0).size());
}

// The points go in as one plain list, without a path index. To change one path among several, a
// script uses SetPath.
void PolygonCollider2D_Set_Custom_PropPoints(PolygonCollider2DArgument self, MonoArray* points)
{
    PolygonCollider2D& polygon = self.GetReference();
    // This changes the stored outline only. The collider itself learns of it through the refresh
    // that follows.
    polygon.GetPoly().SetPoints(ScriptingArrayElements<Vector2f>(points), ScriptingArrayLength(points));
    // Each function here that edits the polygon directly ends with this call. Leaving it out would
    // keep the collider on the old outline while the getters report the new one.
    polygon.RefreshPoly();
}

// Shared by GetPath and SetPath so that both report a negative index in the same words. The %d is
// filled with the index passed beside it.
const char kNegativePathMessage[] = "Path %d does not exist; negative path index is invalid.";

MonoArray* PolygonCollider2D_CUSTOM_GetPath(PolygonCollider2DArgument self, int index)
{
    // The instance is used before the index is tested, the reverse of SetPath: on a null collider,
    // a negative index is not what gets reported here.
    Polygon2D& poly = self->GetPoly();
    // The negative case has a message of its own and is tested first. The code below relies on the
    // raise not returning, since nothing else keeps a bad index from the path access.
    if (index < 0)
        Scripting::RaiseArgumentException(kNegativePathMessage, index);
    // Valid indexes run from 0 to the path count minus 1. With 2 paths, index 1 passes and index 2
    // raises with "Path 2 does not exist."
    if (index >= poly.GetPathCount())
        Scripting::RaiseArgumentException("Path %d does not exist.", index);
    // The path is copied into a new managed array, so editing the result has no effect until it is
    // handed to SetPath.
    return Vector2Array(poly.GetPath(index).data(), poly.GetPath(index).size());
}

// The index is tested before the instance: a negative one raises even on a null collider.
void PolygonCollider2D_CUSTOM_SetPath(PolygonCollider2DArgument self, int index, MonoArray* points)
{
    // Only the lower bound is tested here. GetPath also tests the upper bound, while this function
    // passes any index from 0 upwards on to the polygon.
    if (index < 0)
        Scripting::RaiseArgumentException(kNegativePathMessage, index);
    PolygonCollider2D& polygon = self.GetReference();
    {
        // The inner block limits the life of this temporary path, so its memory is released before
        // the collider is refreshed.
        Polygon2D::TPath path;
        const Vector2f* first = ScriptingArrayElements<Vector2f>(points);
        // The first pointer and the pointer behind the last element mark the range: an array of 4
        // points copies first up to but not including first + 4. An array of length 0 gives an
        // empty range and so an empty path.
        path.assign(first, first + ScriptingArrayLength(points));
        // The path is handed over whole and replaces the points at that index. There is no call
        // for changing a single point.
        polygon.GetPoly().SetPath(index, path);
    }
    // The refresh comes after the block, once the polygon holds the new path.
    polygon.RefreshPoly();
}

int PolygonCollider2D_Get_Custom_PropPathCount(PolygonCollider2DArgument self)
{
    // Valid indexes for GetPath lie below this number.
    return self->GetPoly().GetPathCount();
}

// A negative count has no meaning for the polygon: it is refused and the paths stay.
void PolygonCollider2D_Set_Custom_PropPathCount(PolygonCollider2DArgument self, int count)
{
    // The instance is resolved before the count is tested, so on a null collider the instance is
    // the first thing to fail, whatever the count. SetPath does it the other way round.
    PolygonCollider2D& polygon = self.GetReference();
    // 0 passes this test. The raise leaves the function, so for a negative count neither the
    // polygon nor the collider is touched.
    if (count < 0)
        Scripting::RaiseArgumentException(
            "Path count %d is invalid; a polygon cannot have a negative number of paths.", count);
    // The count alone is changed here, and the refresh after it brings the collider into line as
    // with the other edits.
    polygon.GetPoly().SetPathCount(count);
    polygon.RefreshPoly();
}

int PolygonCollider2D_CUSTOM_GetTotalPointCount(PolygonCollider2DArgument self)
{
    // The total is converted to int because the script side receives an int, like the other
    // counts.
    return (int)self->GetPoly().GetTotalPointCount();
}

// The arguments are tested before the instance: bad ones on a null collider only log.
void PolygonCollider2D_CUSTOM_INTERNAL_CALL_CreatePrimitive(PolygonCollider2DArgument self, int sides,
                                                            const Vector2f& scale, const Vector2f& offset)
{
    // The smallest number of sides that passes is 3. GetPtr supplies the object for the log line
    // without requiring one, which keeps these branches usable on a null collider. The scale tests
    // are written as "not greater than zero" so that a NaN is refused too: a comparison with NaN
    // is false, and a test for "less than or equal" would let it through. Only the last branch
    // uses the instance.
    if (sides <= 2)
        ErrorStringObject("Cannot create a 2D polygon primitive collider with less than two sides.",
                          self.GetPtr());
    else if (!(scale.x > 0.0f) || !(scale.y > 0.0f))
        ErrorStringObject(
            "Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.",
            self.GetPtr());
    else
        self->CreatePrimitive(sides, scale, offset, true);
}

// ---- Joints ----

typedef ReadOnlyScriptingObjectOfType<Joint2D> Joint2DArgument;

// The getter and setter pair is written by hand because the value is an object reference, which
// has to be turned into a wrapper on the way out and into an instance ID on the way in.
// ORVEX_FIELD only casts.
MonoObject* Joint2D_Get_Custom_PropConnectedBody(Joint2DArgument self)
{
    // The reference is resolved at the time of the read, as with the shared material of a
    // collider.
    return WrapperOfReference(self->GetConnectedBody());
}

void Joint2D_Set_Custom_PropConnectedBody(Joint2DArgument self, Rigidbody2DArgument body)
{
    // As with the shared material, the body is recorded by its instance ID and not by its address,
    // so the native body is not needed for the assignment.
    self->SetConnectedBody(PPtr<Rigidbody2D>(body.GetInstanceID()));
}

// The settings common to all joints are bound to the class that declares them, and the anchors to
// AnchoredJoint2D. The concrete joints below add only what is their own.
ORVEX_FIELD(Joint2D, CollideConnected, bool, bool)
ORVEX_RECORD(AnchoredJoint2D, anchor, Anchor, Vector2f)
ORVEX_RECORD(AnchoredJoint2D, connectedAnchor, ConnectedAnchor, Vector2f)

// The reaction of a joint kind: force through the caller's vector, torque by value.
#define ORVEX_JOINT_REACTIONS(Class)                                                                         \
    void Class##_CUSTOM_##Class##_CUSTOM_INTERNAL_GetReactionForce(                                          \
        ReadOnlyScriptingObjectOfType<Class> self, float timeStep, Vector2f* value)                          \
    {                                                                                                        \
        *value = self->GetReactionForce(timeStep);                                                           \
    }                                                                                                        \
    float Class##_CUSTOM_INTERNAL_CALL_GetReactionTorque(ReadOnlyScriptingObjectOfType<Class> self,          \
                                                         float timeStep)                                     \
    {                                                                                                        \
        return self->GetReactionTorque(timeStep);                                                            \
    }

ORVEX_FIELD(SpringJoint2D, Distance, float, float)
ORVEX_FIELD(SpringJoint2D, DampingRatio, float, float)
ORVEX_FIELD(SpringJoint2D, Frequency, float, float)
ORVEX_JOINT_REACTIONS(SpringJoint2D)

ORVEX_FIELD(DistanceJoint2D, Distance, float, float)
ORVEX_FIELD(DistanceJoint2D, MaxDistanceOnly, bool, bool)
ORVEX_JOINT_REACTIONS(DistanceJoint2D)

ORVEX_FIELD(HingeJoint2D, UseMotor, bool, bool)
ORVEX_FIELD(HingeJoint2D, UseLimits, bool, bool)
ORVEX_RECORD(HingeJoint2D, motor, Motor, JointMotor2D)
ORVEX_RECORD(HingeJoint2D, limits, Limits, JointAngleLimits2D)
ORVEX_GETTER(HingeJoint2D, LimitState, int, GetLimitState())
ORVEX_GETTER(HingeJoint2D, ReferenceAngle, float, GetReferenceAngle())
ORVEX_GETTER(HingeJoint2D, JointAngle, float, GetJointAngle())
ORVEX_GETTER(HingeJoint2D, JointSpeed, float, GetJointSpeed())
ORVEX_JOINT_REACTIONS(HingeJoint2D)
#undef ORVEX_JOINT_REACTIONS

float HingeJoint2D_CUSTOM_INTERNAL_CALL_GetMotorTorque(ReadOnlyScriptingObjectOfType<HingeJoint2D> self,
                                                       float timeStep)
{
    // Takes the time step as the reaction functions do and returns the torque by value. It stands
    // outside ORVEX_JOINT_REACTIONS because only the joints with a motor have such a call, and the
    // slider answers a force instead.
    return self->GetMotorTorque(timeStep);
}

// The slider uses the same motor record as the hinge, but its limits are a different type,
// JointTranslationLimits2D instead of JointAngleLimits2D. Both are 8 bytes, so the size checks at
// the top cannot tell them apart and the type named in the row has to be right.
ORVEX_FIELD(SliderJoint2D, Angle, float, float)
ORVEX_FIELD(SliderJoint2D, UseMotor, bool, bool)
ORVEX_FIELD(SliderJoint2D, UseLimits, bool, bool)
ORVEX_RECORD(SliderJoint2D, motor, Motor, JointMotor2D)
ORVEX_RECORD(SliderJoint2D, limits, Limits, JointTranslationLimits2D)
ORVEX_GETTER(SliderJoint2D, LimitState, int, GetLimitState())
ORVEX_GETTER(SliderJoint2D, ReferenceAngle, float, GetReferenceAngle())
ORVEX_GETTER(SliderJoint2D, JointTranslation, float, GetJointTranslation())
ORVEX_GETTER(SliderJoint2D, JointSpeed, float, GetJointSpeed())

float SliderJoint2D_CUSTOM_INTERNAL_CALL_GetMotorForce(ReadOnlyScriptingObjectOfType<SliderJoint2D> self,
                                                       float timeStep)
{
    // The drive of a slider acts along a line, so the result is a force and the function is named
    // differently from its hinge and wheel counterparts. The table row must use this name.
    return self->GetMotorForce(timeStep);
}

// The suspension record is the 12-byte one among the joint records. The wheel has a motor but no
// rows for limits, a limit state or a reference angle.
ORVEX_RECORD(WheelJoint2D, suspension, Suspension, JointSuspension2D)
ORVEX_FIELD(WheelJoint2D, UseMotor, bool, bool)
ORVEX_RECORD(WheelJoint2D, motor, Motor, JointMotor2D)
ORVEX_GETTER(WheelJoint2D, JointTranslation, float, GetJointTranslation())
ORVEX_GETTER(WheelJoint2D, JointSpeed, float, GetJointSpeed())

float WheelJoint2D_CUSTOM_INTERNAL_CALL_GetMotorTorque(ReadOnlyScriptingObjectOfType<WheelJoint2D> self,
                                                       float timeStep)
{
    // Same shape as the hinge's call, yet a function of its own, since each script call is
    // registered under its class.
    return self->GetMotorTorque(timeStep);
}

// ---- PhysicsMaterial2D, ConstantForce2D and the effectors ----

// A new material for the managed object a script constructs, named as given.
void PhysicsMaterial2D_CUSTOM_Internal_Create(ScriptingObjectOfType<PhysicsMaterial2D> self, ICallString name)
{
    // The managed object already exists when this runs, since the script is inside its
    // constructor, and only the native half is missing. The label passed to the constructor is the
    // same one the memory is taken from, so the object knows where it belongs.
    PhysicsMaterial2D* material =
        ORVEX_NEW(PhysicsMaterial2D, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    // The instance ID is what references such as a collider's shared material store, so the
    // material needs one before it can be assigned anywhere.
    Object::AllocateAndAssignInstanceID(material);
    // The reset gives the new material its default values. It comes before the name so that it
    // cannot undo what the script asked for.
    SmartResetObject(*material);
    // The UTF-8 text is a temporary that lives until the end of this statement, so the pointer
    // from c_str is valid for the call and must not be kept beyond it.
    material->SetName(name.AsUTF8().c_str());
    // Connecting comes last, so the managed object is only tied to a material that already has its
    // ID, defaults and name. The argument type is the one without ReadOnly because the managed
    // object itself is changed here.
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), material);
}

// The remaining rows follow the same patterns. Properties of Effector2D are bound once on the base
// class, and the concrete effectors repeat names such as Drag or ForceMagnitude because each has
// its own accessor. ForceTarget, ForceSource and ForceMode are handed over as int on both sides,
// without the enumeration cast used for Rigidbody2D. The three read-only Effector2D rows call
// functions without a Get prefix, which is why ORVEX_GETTER takes the full call.
ORVEX_FIELD(PhysicsMaterial2D, Bounciness, float, float)
ORVEX_FIELD(PhysicsMaterial2D, Friction, float, float)

ORVEX_RECORD(ConstantForce2D, force, Force, Vector2f)
ORVEX_RECORD(ConstantForce2D, relativeForce, RelativeForce, Vector2f)
ORVEX_FIELD(ConstantForce2D, Torque, float, float)

ORVEX_FIELD(Effector2D, ColliderMask, int, int)
ORVEX_GETTER(Effector2D, RequiresCollider, bool, RequiresCollider())
ORVEX_GETTER(Effector2D, DesignedForTrigger, bool, DesignedForTrigger())
ORVEX_GETTER(Effector2D, DesignedForNonTrigger, bool, DesignedForNonTrigger())

ORVEX_FIELD(AreaEffector2D, ForceDirection, float, float)
ORVEX_FIELD(AreaEffector2D, ForceMagnitude, float, float)
ORVEX_FIELD(AreaEffector2D, ForceVariation, float, float)
ORVEX_FIELD(AreaEffector2D, Drag, float, float)
ORVEX_FIELD(AreaEffector2D, AngularDrag, float, float)
ORVEX_FIELD(AreaEffector2D, ForceTarget, int, int)

ORVEX_FIELD(PointEffector2D, ForceMagnitude, float, float)
ORVEX_FIELD(PointEffector2D, ForceVariation, float, float)
ORVEX_FIELD(PointEffector2D, DistanceScale, float, float)
ORVEX_FIELD(PointEffector2D, Drag, float, float)
ORVEX_FIELD(PointEffector2D, AngularDrag, float, float)
ORVEX_FIELD(PointEffector2D, ForceSource, int, int)
ORVEX_FIELD(PointEffector2D, ForceTarget, int, int)
ORVEX_FIELD(PointEffector2D, ForceMode, int, int)

ORVEX_FIELD(PlatformEffector2D, OneWay, bool, bool)
ORVEX_FIELD(PlatformEffector2D, SideFriction, bool, bool)
ORVEX_FIELD(PlatformEffector2D, SideBounce, bool, bool)
ORVEX_FIELD(PlatformEffector2D, SideAngleVariance, float, float)

ORVEX_FIELD(SurfaceEffector2D, Speed, float, float)
ORVEX_FIELD(SurfaceEffector2D, SpeedVariation, float, float)
#undef ORVEX_RECORD
#undef ORVEX_GETTER
#undef ORVEX_FIELD

// ---- The table (rows as ScriptingBindingTables.h describes them) ----
#define ORVEX_PHYSICS2D_CALLS(C, G, S, P, V)                                                                 \
    P(Physics2D, velocityIterations, VelocityIterations)                                                     \
    P(Physics2D, positionIterations, PositionIterations)                                                     \
    V(Physics2D, gravity)                                                                                    \
    P(Physics2D, raycastsHitTriggers, RaycastsHitTriggers)                                                   \
    P(Physics2D, raycastsStartInColliders, RaycastsStartInColliders)                                         \
    P(Physics2D, deleteStopsCallbacks, DeleteStopsCallbacks)                                                 \
    P(Physics2D, changeStopsCallbacks, ChangeStopsCallbacks)                                                 \
    P(Physics2D, velocityThreshold, VelocityThreshold)                                                       \
    P(Physics2D, maxLinearCorrection, MaxLinearCorrection)                                                   \
    P(Physics2D, maxAngularCorrection, MaxAngularCorrection)                                                 \
    P(Physics2D, maxTranslationSpeed, MaxTranslationSpeed)                                                   \
    P(Physics2D, maxRotationSpeed, MaxRotationSpeed)                                                         \
    P(Physics2D, minPenetrationForPenalty, MinPenetrationForPenalty)                                         \
    P(Physics2D, baumgarteScale, BaumgarteScale)                                                             \
    P(Physics2D, baumgarteTOIScale, BaumgarteTOIScale)                                                       \
    P(Physics2D, timeToSleep, TimeToSleep)                                                                   \
    P(Physics2D, linearSleepTolerance, LinearSleepTolerance)                                                 \
    P(Physics2D, angularSleepTolerance, AngularSleepTolerance)                                               \
    C(Physics2D, IgnoreCollision)                                                                            \
    C(Physics2D, GetIgnoreCollision)                                                                         \
    C(Physics2D, IgnoreLayerCollision)                                                                       \
    C(Physics2D, GetIgnoreLayerCollision)                                                                    \
    C(Physics2D, IsTouching)                                                                                 \
    C(Physics2D, IsTouchingLayers)                                                                           \
    C(Physics2D, INTERNAL_CALL_Internal_Linecast)                                                            \
    C(Physics2D, INTERNAL_CALL_LinecastAll)                                                                  \
    C(Physics2D, INTERNAL_CALL_LinecastNonAlloc)                                                             \
    C(Physics2D, INTERNAL_CALL_Internal_Raycast)                                                             \
    C(Physics2D, INTERNAL_CALL_RaycastAll)                                                                   \
    C(Physics2D, INTERNAL_CALL_RaycastNonAlloc)                                                              \
    C(Physics2D, INTERNAL_CALL_Internal_CircleCast)                                                          \
    C(Physics2D, INTERNAL_CALL_CircleCastAll)                                                                \
    C(Physics2D, INTERNAL_CALL_CircleCastNonAlloc)                                                           \
    C(Physics2D, INTERNAL_CALL_Internal_BoxCast)                                                             \
    C(Physics2D, INTERNAL_CALL_BoxCastAll)                                                                   \
    C(Physics2D, INTERNAL_CALL_BoxCastNonAlloc)                                                              \
    C(Physics2D, INTERNAL_CALL_Internal_GetRayIntersection)                                                  \
    C(Physics2D, INTERNAL_CALL_GetRayIntersectionAll)                                                        \
    C(Physics2D, INTERNAL_CALL_GetRayIntersectionNonAlloc)                                                   \
    C(Physics2D, INTERNAL_CALL_OverlapPoint)                                                                 \
    C(Physics2D, INTERNAL_CALL_OverlapPointAll)                                                              \
    C(Physics2D, INTERNAL_CALL_OverlapPointNonAlloc)                                                         \
    C(Physics2D, INTERNAL_CALL_OverlapCircle)                                                                \
    C(Physics2D, INTERNAL_CALL_OverlapCircleAll)                                                             \
    C(Physics2D, INTERNAL_CALL_OverlapCircleNonAlloc)                                                        \
    C(Physics2D, INTERNAL_CALL_OverlapArea)                                                                  \
    C(Physics2D, INTERNAL_CALL_OverlapAreaAll)                                                               \
    C(Physics2D, INTERNAL_CALL_OverlapAreaNonAlloc)                                                          \
    V(Rigidbody2D, position)                                                                                 \
    P(Rigidbody2D, rotation, Rotation)                                                                       \
    C(Rigidbody2D, INTERNAL_CALL_MovePosition)                                                               \
    C(Rigidbody2D, INTERNAL_CALL_MoveRotation)                                                               \
    V(Rigidbody2D, velocity)                                                                                 \
    P(Rigidbody2D, angularVelocity, AngularVelocity)                                                         \
    P(Rigidbody2D, mass, Mass)                                                                               \
    V(Rigidbody2D, centerOfMass)                                                                             \
    C(Rigidbody2D, INTERNAL_get_worldCenterOfMass)                                                           \
    P(Rigidbody2D, inertia, Inertia)                                                                         \
    P(Rigidbody2D, drag, Drag)                                                                               \
    P(Rigidbody2D, angularDrag, AngularDrag)                                                                 \
    P(Rigidbody2D, gravityScale, GravityScale)                                                               \
    P(Rigidbody2D, isKinematic, IsKinematic)                                                                 \
    P(Rigidbody2D, fixedAngle, FixedAngle)                                                                   \
    C(Rigidbody2D, IsSleeping)                                                                               \
    C(Rigidbody2D, IsAwake)                                                                                  \
    C(Rigidbody2D, Sleep)                                                                                    \
    C(Rigidbody2D, WakeUp)                                                                                   \
    P(Rigidbody2D, simulated, Simulated)                                                                     \
    P(Rigidbody2D, interpolation, Interpolation)                                                             \
    P(Rigidbody2D, sleepMode, SleepMode)                                                                     \
    P(Rigidbody2D, collisionDetectionMode, CollisionDetectionMode)                                           \
    C(Rigidbody2D, INTERNAL_CALL_AddForce)                                                                   \
    C(Rigidbody2D, INTERNAL_CALL_AddRelativeForce)                                                           \
    C(Rigidbody2D, INTERNAL_CALL_AddForceAtPosition)                                                         \
    C(Rigidbody2D, AddTorque)                                                                                \
    C(Rigidbody2D, INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint)                                       \
    C(Rigidbody2D, INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint)                               \
    C(Rigidbody2D, INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector)                                      \
    C(Rigidbody2D, INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector)                              \
    C(Rigidbody2D, INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity)                               \
    C(Rigidbody2D, INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity)                       \
    P(Collider2D, isTrigger, IsTrigger)                                                                      \
    P(Collider2D, usedByEffector, UsedByEffector)                                                            \
    V(Collider2D, offset)                                                                                    \
    G(Collider2D, attachedRigidbody, AttachedRigidbody)                                                      \
    G(Collider2D, shapeCount, ShapeCount)                                                                    \
    C(Collider2D, INTERNAL_get_bounds)                                                                       \
    G(Collider2D, errorState, ErrorState)                                                                    \
    C(Collider2D, INTERNAL_CALL_OverlapPoint)                                                                \
    P(Collider2D, sharedMaterial, SharedMaterial)                                                            \
    C(Collider2D, IsTouching)                                                                                \
    C(Collider2D, IsTouchingLayers)                                                                          \
    P(CircleCollider2D, radius, Radius)                                                                      \
    V(BoxCollider2D, size)                                                                                   \
    C(EdgeCollider2D, Reset)                                                                                 \
    G(EdgeCollider2D, edgeCount, EdgeCount)                                                                  \
    G(EdgeCollider2D, pointCount, PointCount)                                                                \
    P(EdgeCollider2D, points, Points)                                                                        \
    P(PolygonCollider2D, points, Points)                                                                     \
    C(PolygonCollider2D, GetPath)                                                                            \
    C(PolygonCollider2D, SetPath)                                                                            \
    P(PolygonCollider2D, pathCount, PathCount)                                                               \
    C(PolygonCollider2D, GetTotalPointCount)                                                                 \
    C(PolygonCollider2D, INTERNAL_CALL_CreatePrimitive)                                                      \
    P(Joint2D, connectedBody, ConnectedBody)                                                                 \
    P(Joint2D, collideConnected, CollideConnected)                                                           \
    V(AnchoredJoint2D, anchor)                                                                               \
    V(AnchoredJoint2D, connectedAnchor)                                                                      \
    P(SpringJoint2D, distance, Distance)                                                                     \
    P(SpringJoint2D, dampingRatio, DampingRatio)                                                             \
    P(SpringJoint2D, frequency, Frequency)                                                                   \
    C(SpringJoint2D, SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce)                                         \
    C(SpringJoint2D, INTERNAL_CALL_GetReactionTorque)                                                        \
    P(DistanceJoint2D, distance, Distance)                                                                   \
    P(DistanceJoint2D, maxDistanceOnly, MaxDistanceOnly)                                                     \
    C(DistanceJoint2D, DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce)                                     \
    C(DistanceJoint2D, INTERNAL_CALL_GetReactionTorque)                                                      \
    P(HingeJoint2D, useMotor, UseMotor)                                                                      \
    P(HingeJoint2D, useLimits, UseLimits)                                                                    \
    V(HingeJoint2D, motor)                                                                                   \
    V(HingeJoint2D, limits)                                                                                  \
    G(HingeJoint2D, limitState, LimitState)                                                                  \
    G(HingeJoint2D, referenceAngle, ReferenceAngle)                                                          \
    G(HingeJoint2D, jointAngle, JointAngle)                                                                  \
    G(HingeJoint2D, jointSpeed, JointSpeed)                                                                  \
    C(HingeJoint2D, HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce)                                           \
    C(HingeJoint2D, INTERNAL_CALL_GetReactionTorque)                                                         \
    C(HingeJoint2D, INTERNAL_CALL_GetMotorTorque)                                                            \
    P(SliderJoint2D, angle, Angle)                                                                           \
    P(SliderJoint2D, useMotor, UseMotor)                                                                     \
    P(SliderJoint2D, useLimits, UseLimits)                                                                   \
    V(SliderJoint2D, motor)                                                                                  \
    V(SliderJoint2D, limits)                                                                                 \
    G(SliderJoint2D, limitState, LimitState)                                                                 \
    G(SliderJoint2D, referenceAngle, ReferenceAngle)                                                         \
    G(SliderJoint2D, jointTranslation, JointTranslation)                                                     \
    G(SliderJoint2D, jointSpeed, JointSpeed)                                                                 \
    C(SliderJoint2D, INTERNAL_CALL_GetMotorForce)                                                            \
    V(WheelJoint2D, suspension)                                                                              \
    P(WheelJoint2D, useMotor, UseMotor)                                                                      \
    V(WheelJoint2D, motor)                                                                                   \
    G(WheelJoint2D, jointTranslation, JointTranslation)                                                      \
    G(WheelJoint2D, jointSpeed, JointSpeed)                                                                  \
    C(WheelJoint2D, INTERNAL_CALL_GetMotorTorque)                                                            \
    C(PhysicsMaterial2D, Internal_Create)                                                                    \
    P(PhysicsMaterial2D, bounciness, Bounciness)                                                             \
    P(PhysicsMaterial2D, friction, Friction)                                                                 \
    V(ConstantForce2D, force)                                                                                \
    V(ConstantForce2D, relativeForce)                                                                        \
    P(ConstantForce2D, torque, Torque)                                                                       \
    P(Effector2D, colliderMask, ColliderMask)                                                                \
    G(Effector2D, requiresCollider, RequiresCollider)                                                        \
    G(Effector2D, designedForTrigger, DesignedForTrigger)                                                    \
    G(Effector2D, designedForNonTrigger, DesignedForNonTrigger)                                              \
    P(AreaEffector2D, forceDirection, ForceDirection)                                                        \
    P(AreaEffector2D, forceMagnitude, ForceMagnitude)                                                        \
    P(AreaEffector2D, forceVariation, ForceVariation)                                                        \
    P(AreaEffector2D, drag, Drag)                                                                            \
    P(AreaEffector2D, angularDrag, AngularDrag)                                                              \
    P(AreaEffector2D, forceTarget, ForceTarget)                                                              \
    P(PointEffector2D, forceMagnitude, ForceMagnitude)                                                       \
    P(PointEffector2D, forceVariation, ForceVariation)                                                       \
    P(PointEffector2D, distanceScale, DistanceScale)                                                         \
    P(PointEffector2D, drag, Drag)                                                                           \
    P(PointEffector2D, angularDrag, AngularDrag)                                                             \
    P(PointEffector2D, forceSource, ForceSource)                                                             \
    P(PointEffector2D, forceTarget, ForceTarget)                                                             \
    P(PointEffector2D, forceMode, ForceMode)                                                                 \
    P(PlatformEffector2D, oneWay, OneWay)                                                                    \
    P(PlatformEffector2D, sideFriction, SideFriction)                                                        \
    P(PlatformEffector2D, sideBounce, SideBounce)                                                            \
    P(PlatformEffector2D, sideAngleVariance, SideAngleVariance)                                              \
    P(SurfaceEffector2D, speed, Speed)                                                                       \
    P(SurfaceEffector2D, speedVariation, SpeedVariation)

const char* const s_Physics2DBindings_IcallNames[] = {ORVEX_BINDING_NAMES(ORVEX_PHYSICS2D_CALLS) nullptr};
// Names and functions are both expanded from the one list above, so entry i of one array always
// belongs to entry i of the other. A new script call needs a function and a row, and a row without
// its function does not compile. Each array ends with a nullptr.
const void* const s_Physics2DBindings_IcallFuncs[] = {ORVEX_BINDING_FUNCS(ORVEX_PHYSICS2D_CALLS) nullptr};
#undef ORVEX_PHYSICS2D_CALLS

// One is subtracted for the closing nullptr: 265 entries give a count of 264.
constexpr int kPhysics2DBindingCount =
    (int)(sizeof(s_Physics2DBindings_IcallFuncs) / sizeof(s_Physics2DBindings_IcallFuncs[0])) - 1;
// A P or V row adds two calls, a getter and a setter, and a G or C row adds one. The 74 P, 16 V,
// 18 G and 66 C rows make 148 + 32 + 18 + 66 = 264. Adding or removing a row means changing this
// number too, which catches a row lost by accident.
static_assert(kPhysics2DBindingCount == 264, "the 2D physics module has 264 script calls");
// Both arrays hold plain data pointers of the same size, so equal byte sizes mean equal numbers of
// entries.
static_assert(sizeof(s_Physics2DBindings_IcallNames) == sizeof(s_Physics2DBindings_IcallFuncs),
              "one function per name");
} // namespace

// The one function here with external linkage: all the bindings sit in the unnamed namespace and
// are reached only through the pointers registered by this call. Until it has run, scripts cannot
// find any of them.
void ExportPhysics2DBindings()
{
    // The count excludes the closing nullptr, so the registration covers the 264 real pairs and
    // not the end marker. Both arrays are constants with static storage, so they stay valid after
    // this function returns.
    RegisterInternalCalls(s_Physics2DBindings_IcallNames, s_Physics2DBindings_IcallFuncs,
                          kPhysics2DBindingCount);
}
