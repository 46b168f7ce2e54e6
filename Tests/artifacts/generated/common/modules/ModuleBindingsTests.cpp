// The modules' internal calls as the runtime registers them: the units in module order after the
// core calls, each unit's rows in its table order, and the module list loaded once.
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"
#include "artifacts/generated/common/modules/PhysicsModuleBindings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kPhysicsInstalled = (InstallPhysicsModuleBindings(), true);

// Turns claims about registration order into comparisons of positions in the dump from
// GetRegisteredInternalCalls(). FirstIndex maps a name or prefix to its index, and ExpectUnit
// walks a whole unit row by row from there. Both helpers are static and keep no state, so a test's
// result depends on what the runtime registered before it, not on an earlier call to a helper.
class ModuleBindingsTest : public ScriptingRuntimeTest
{
  protected:
    // The first row of the dump from index 'from' on whose name starts with the prefix; -1 for none.
    static int FirstIndex(const std::string& prefix, size_t from = 0)
    {
        // Names are matched by prefix, so the caller sets how strict the search is:
        // "OrvexEngine.Physics::" finds that class alone, because the two colons keep
        // "OrvexEngine.Physics2D::" out. A name shorter than the prefix compares unequal, and a
        // 'from' at or past the end skips the loop.
        const std::vector<RegisteredInternalCall>& calls = GetRegisteredInternalCalls();
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].name.compare(0, prefix.size(), prefix) == 0)
                return (int)i;
        // -1 lies below every real index, so callers can catch a missing name with the same
        // greater-than check that tests the order.
        return -1;
    }

    // One managed class with its rows. A unit is a list of these, and both the order of the
    // classes and the order of the members within each are part of what is checked.
    struct ClassRows
    {
        // The bare class name; ExpectUnit adds the "OrvexEngine." in front and the "::" behind.
        // The tables pass string literals, which live for the whole run, so plain pointers
        // suffice.
        const char* managedClass;
        // Members as registered, accessor prefixes included. The same member may appear under
        // several classes, as get_radius does for the sphere and capsule colliders; the class part
        // of the full name tells them apart.
        std::vector<const char*> members;
    };
    // The unit's rows must stand together in the dump, in this order, each with its own function.
    static void ExpectUnit(const std::vector<ClassRows>& table, size_t count)
    {
        // The nested table is flattened first, so that row i of the unit can be compared with dump
        // entry first + i, with no bookkeeping at class boundaries.
        std::vector<std::string> expected;
        // For example, class "Physics" and member "INTERNAL_get_gravity" give
        // "OrvexEngine.Physics::INTERNAL_get_gravity".
        for (const ClassRows& rows : table)
            for (const char* member : rows.members)
                expected.push_back(std::string("OrvexEngine.") + rows.managedClass + "::" + member);
        // The count is stated apart from the table, so a row dropped from or doubled in the table
        // shows up here rather than as a puzzling mismatch below. A nonzero count also guarantees
        // that expected[0] exists. A failed ASSERT leaves this helper only, not the test that
        // called it.
        ASSERT_EQ(count, expected.size());
        // The unit's position is found from its first row alone; the other rows are not searched
        // for but must follow at fixed offsets.
        const int first = FirstIndex(expected[0]);
        // This has to stop the helper: -1 added to an unsigned size below would wrap round instead
        // of staying negative.
        ASSERT_GE(first, 0) << expected[0];
        // The same dump that FirstIndex searched, so 'first' is a valid index into it.
        const std::vector<RegisteredInternalCall>& calls = GetRegisteredInternalCalls();
        // Keeps calls[first + i] in range for the whole loop. If the dump has 1000 entries and the
        // unit 78 rows, 'first' may be 922 at most.
        ASSERT_LE(first + expected.size(), calls.size());
        // Equal addresses collapse into one entry, so the final size is the number of distinct
        // functions.
        std::set<const void*> functions;
        // The checks inside are EXPECTs, so one run reports each differing row. A single row
        // inserted or missing early in the unit shifts the ones after it, so the first reported
        // row is the one to look at.
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // A full comparison, unlike the prefix search: a longer name that merely begins with
            // the expected one fails here.
            EXPECT_EQ(expected[i], calls[first + i].name) << "row " << i;
            // A row may carry the right name and still have nothing to call.
            EXPECT_NE(nullptr, calls[first + i].function) << expected[i];
            // Inserted whether or not the checks above passed, so the set reflects every row of
            // the unit.
            functions.insert(calls[first + i].function);
        }
        // With 348 rows and one function bound to two of them, the set holds 347. This catches a
        // row that was given its neighbour's function, which the name check can't see.
        EXPECT_EQ(expected.size(), functions.size()) << "a function serves two rows";
    }
};

// Samples one unit for each module instead of whole tables, which the tests below cover, and then
// checks that a repeated load changes nothing.
TEST_F(ModuleBindingsTest, TheModulesRegisterAfterTheCoreCallsInModuleOrder)
{
    // The second half of the test relies on this: the later Load() is a repeat only if the list is
    // loaded already.
    ASSERT_TRUE(ModuleManager::Get().IsLoaded());
    // The first call of one unit of each module, in module order: UI, Animation, the particle
    // system, legacy particles, Terrain, NavMesh, terrain physics, Physics, Physics2D, Audio, text.
    const char* const kUnits[] = {"OrvexEngine.CanvasGroup::",     "OrvexEngine.Animator::",
                                  "OrvexEngine.ParticleSystem::",  "OrvexEngine.ParticleEmitter::",
                                  "OrvexEngine.Terrain::",         "OrvexEngine.NavMesh::",
                                  "OrvexEngine.TerrainCollider::", "OrvexEngine.Physics::",
                                  "OrvexEngine.Physics2D::",       "OrvexEngine.AudioSettings::",
                                  "OrvexEngine.GUIText::"};
    // The core calls come first.
    const int core = FirstIndex("OrvexEngine.Object::");
    // Fatal, since a start value of -1 would let the first unit pass at any position, even ahead
    // of the core calls.
    ASSERT_GE(core, 0);
    // The highest position seen so far; each unit must lie beyond it.
    int previous = core;
    for (const char* unit : kUnits)
    {
        // Searches from the start of the dump each time. Starting at 'previous' would hide a unit
        // whose first call was registered too early.
        const int index = FirstIndex(unit);
        // Covers absence as well as order: a missing unit yields -1, which can't exceed
        // 'previous'.
        EXPECT_GT(index, previous) << unit;
        // The mark never moves back. If one unit stands at 500 and the next is missing, it stays
        // at 500; taking -1 instead would let the following unit pass wherever it stood.
        previous = std::max(previous, index);
    }

    // Loading again adds no module: the internal-call slots stay as they are.
    const auto slots = []
    {
        // Holds copies of the pointers, so the earlier snapshot can't change along with the
        // manager.
        std::vector<void (*)()> out;
        // The comparison covers slots 0 to 15.
        for (int i = 0; i < 16; ++i)
            out.push_back(ModuleManager::Get().m_ModuleRegisterICalls.GetCallback(i));
        return out;
    };
    // Must be taken before the second Load(), or both snapshots would show the state after it.
    const std::vector<void (*)()> before = slots();
    ModuleManager::Get().Load();
    // Both vectors have 16 entries, so a difference means that some slot's callback changed, was
    // added or was moved.
    EXPECT_EQ(before, slots());
}

// Checks the complete physics unit, from Physics to Cloth, against a table written out by hand. A
// call added to the unit needs its row at the same place here and a higher total at the end.
TEST_F(ModuleBindingsTest, NewDynamicsRegistersItsRowsInTableOrder)
{
    // The classes follow each other without a gap: Physics has 29 rows, so Rigidbody's first row
    // must stand exactly 29 entries after INTERNAL_get_gravity.
    ExpectUnit({
        {"Physics", {"INTERNAL_get_gravity", "INTERNAL_set_gravity", "get_minPenetrationForPenalty",
                "set_minPenetrationForPenalty", "get_bounceThreshold", "set_bounceThreshold", "get_sleepVelocity",
                "set_sleepVelocity", "get_sleepAngularVelocity", "set_sleepAngularVelocity",
                "get_maxAngularVelocity", "set_maxAngularVelocity", "get_solverIterationCount",
                "set_solverIterationCount", "get_sleepThreshold", "set_sleepThreshold",
                "INTERNAL_CALL_Internal_Raycast", "INTERNAL_CALL_Internal_CapsuleCast",
                "INTERNAL_CALL_Internal_RaycastTest", "INTERNAL_CALL_RaycastAll", "INTERNAL_CALL_OverlapSphere",
                "INTERNAL_CALL_CapsuleCastAll", "INTERNAL_CALL_CheckSphere", "INTERNAL_CALL_CheckCapsule",
                "get_penetrationPenaltyForce", "set_penetrationPenaltyForce", "IgnoreCollision",
                "IgnoreLayerCollision", "GetIgnoreLayerCollision"}},
        {"Rigidbody", {"INTERNAL_get_velocity", "INTERNAL_set_velocity", "INTERNAL_get_angularVelocity",
                "INTERNAL_set_angularVelocity", "get_drag", "set_drag", "get_angularDrag", "set_angularDrag",
                "get_mass", "set_mass", "INTERNAL_CALL_SetDensity", "get_useGravity", "set_useGravity",
                "get_maxDepenetrationVelocity", "set_maxDepenetrationVelocity", "get_isKinematic", "set_isKinematic",
                "get_freezeRotation", "set_freezeRotation", "get_constraints", "set_constraints",
                "get_collisionDetectionMode", "set_collisionDetectionMode", "INTERNAL_CALL_AddForce",
                "INTERNAL_CALL_AddRelativeForce", "INTERNAL_CALL_AddTorque", "INTERNAL_CALL_AddRelativeTorque",
                "INTERNAL_CALL_AddForceAtPosition", "INTERNAL_CALL_AddExplosionForce",
                "INTERNAL_CALL_ClosestPointOnBounds", "INTERNAL_CALL_GetRelativePointVelocity",
                "INTERNAL_CALL_GetPointVelocity", "INTERNAL_get_centerOfMass", "INTERNAL_set_centerOfMass",
                "INTERNAL_get_worldCenterOfMass", "INTERNAL_get_inertiaTensorRotation",
                "INTERNAL_set_inertiaTensorRotation", "INTERNAL_get_inertiaTensor", "INTERNAL_set_inertiaTensor",
                "get_detectCollisions", "set_detectCollisions", "get_useConeFriction", "set_useConeFriction",
                "INTERNAL_get_position", "INTERNAL_set_position", "INTERNAL_get_rotation", "INTERNAL_set_rotation",
                "INTERNAL_CALL_MovePosition", "INTERNAL_CALL_MoveRotation", "get_interpolation", "set_interpolation",
                "INTERNAL_CALL_Sleep", "INTERNAL_CALL_IsSleeping", "INTERNAL_CALL_WakeUp",
                "get_solverIterationCount", "set_solverIterationCount", "get_sleepVelocity", "set_sleepVelocity",
                "get_sleepAngularVelocity", "set_sleepAngularVelocity", "get_sleepThreshold", "set_sleepThreshold",
                "get_maxAngularVelocity", "set_maxAngularVelocity", "INTERNAL_CALL_SweepTest",
                "INTERNAL_CALL_SweepTestAll"}},
        {"Joint", {"get_connectedBody", "set_connectedBody", "INTERNAL_get_axis", "INTERNAL_set_axis",
                "INTERNAL_get_anchor", "INTERNAL_set_anchor", "INTERNAL_get_connectedAnchor",
                "INTERNAL_set_connectedAnchor", "get_autoConfigureConnectedAnchor",
                "set_autoConfigureConnectedAnchor", "get_breakForce", "set_breakForce", "get_breakTorque",
                "set_breakTorque", "get_enableCollision", "set_enableCollision"}},
        {"HingeJoint", {"INTERNAL_get_motor", "INTERNAL_set_motor", "INTERNAL_get_limits", "INTERNAL_set_limits",
                "INTERNAL_get_spring", "INTERNAL_set_spring", "get_useMotor", "set_useMotor", "get_useLimits",
                "set_useLimits", "get_useSpring", "set_useSpring", "get_velocity", "get_angle"}},
        {"SpringJoint", {"get_spring", "set_spring", "get_damper", "set_damper", "get_minDistance",
                "set_minDistance", "get_maxDistance", "set_maxDistance"}},
        {"CharacterJoint", {"INTERNAL_get_swingAxis", "INTERNAL_set_swingAxis", "INTERNAL_get_lowTwistLimit",
                "INTERNAL_set_lowTwistLimit", "INTERNAL_get_highTwistLimit", "INTERNAL_set_highTwistLimit",
                "INTERNAL_get_swing1Limit", "INTERNAL_set_swing1Limit", "INTERNAL_get_swing2Limit",
                "INTERNAL_set_swing2Limit", "INTERNAL_get_targetRotation", "INTERNAL_set_targetRotation",
                "INTERNAL_get_targetAngularVelocity", "INTERNAL_set_targetAngularVelocity",
                "INTERNAL_get_rotationDrive", "INTERNAL_set_rotationDrive"}},
        {"ConfigurableJoint", {"INTERNAL_get_secondaryAxis", "INTERNAL_set_secondaryAxis", "get_xMotion",
                "set_xMotion", "get_yMotion", "set_yMotion", "get_zMotion", "set_zMotion", "get_angularXMotion",
                "set_angularXMotion", "get_angularYMotion", "set_angularYMotion", "get_angularZMotion",
                "set_angularZMotion", "INTERNAL_get_linearLimit", "INTERNAL_set_linearLimit",
                "INTERNAL_get_lowAngularXLimit", "INTERNAL_set_lowAngularXLimit", "INTERNAL_get_highAngularXLimit",
                "INTERNAL_set_highAngularXLimit", "INTERNAL_get_angularYLimit", "INTERNAL_set_angularYLimit",
                "INTERNAL_get_angularZLimit", "INTERNAL_set_angularZLimit", "INTERNAL_get_targetPosition",
                "INTERNAL_set_targetPosition", "INTERNAL_get_targetVelocity", "INTERNAL_set_targetVelocity",
                "INTERNAL_get_xDrive", "INTERNAL_set_xDrive", "INTERNAL_get_yDrive", "INTERNAL_set_yDrive",
                "INTERNAL_get_zDrive", "INTERNAL_set_zDrive", "INTERNAL_get_targetRotation",
                "INTERNAL_set_targetRotation", "INTERNAL_get_targetAngularVelocity",
                "INTERNAL_set_targetAngularVelocity", "get_rotationDriveMode", "set_rotationDriveMode",
                "INTERNAL_get_angularXDrive", "INTERNAL_set_angularXDrive", "INTERNAL_get_angularYZDrive",
                "INTERNAL_set_angularYZDrive", "INTERNAL_get_slerpDrive", "INTERNAL_set_slerpDrive",
                "get_projectionMode", "set_projectionMode", "get_projectionDistance", "set_projectionDistance",
                "get_projectionAngle", "set_projectionAngle", "get_configuredInWorldSpace",
                "set_configuredInWorldSpace", "get_swapBodies", "set_swapBodies"}},
        {"ConstantForce", {"INTERNAL_get_force", "INTERNAL_set_force", "INTERNAL_get_relativeForce",
                "INTERNAL_set_relativeForce", "INTERNAL_get_torque", "INTERNAL_set_torque",
                "INTERNAL_get_relativeTorque", "INTERNAL_set_relativeTorque"}},
        {"Collider", {"get_enabled", "set_enabled", "get_attachedRigidbody", "get_isTrigger", "set_isTrigger",
                "get_material", "set_material", "INTERNAL_CALL_ClosestPointOnBounds", "get_sharedMaterial",
                "set_sharedMaterial", "INTERNAL_get_bounds", "INTERNAL_CALL_Internal_Raycast"}},
        {"BoxCollider", {"INTERNAL_get_center", "INTERNAL_set_center", "INTERNAL_get_size", "INTERNAL_set_size"}},
        {"SphereCollider", {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius"}},
        {"MeshCollider", {"get_sharedMesh", "set_sharedMesh", "get_convex", "set_convex"}},
        {"CapsuleCollider", {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius", "get_height",
                "set_height", "get_direction", "set_direction"}},
        {"WheelCollider", {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius",
                "get_suspensionDistance", "set_suspensionDistance", "INTERNAL_get_suspensionSpring",
                "INTERNAL_set_suspensionSpring", "get_forceAppPointDistance", "set_forceAppPointDistance",
                "get_mass", "set_mass", "get_wheelDampingRate", "set_wheelDampingRate",
                "INTERNAL_get_forwardFriction", "INTERNAL_set_forwardFriction", "INTERNAL_get_sidewaysFriction",
                "INTERNAL_set_sidewaysFriction", "get_motorTorque", "set_motorTorque", "get_brakeTorque",
                "set_brakeTorque", "get_steerAngle", "set_steerAngle", "get_isGrounded", "ConfigureVehicleSubsteps",
                "GetGroundHit", "GetWorldPose", "get_rpm"}},
        {"RaycastHit", {"INTERNAL_CALL_CalculateRaycastTexCoord"}},
        {"PhysicMaterial", {"Internal_CreateDynamicsMaterial", "get_dynamicFriction", "set_dynamicFriction",
                "get_staticFriction", "set_staticFriction", "get_bounciness", "set_bounciness",
                "INTERNAL_get_frictionDirection2", "INTERNAL_set_frictionDirection2", "get_dynamicFriction2",
                "set_dynamicFriction2", "get_staticFriction2", "set_staticFriction2", "get_frictionCombine",
                "set_frictionCombine", "get_bounceCombine", "set_bounceCombine"}},
        {"ContactPoint", {"ColliderFromInstanceId"}},
        {"CharacterController", {"INTERNAL_CALL_SimpleMove", "INTERNAL_CALL_Move", "get_isGrounded",
                "INTERNAL_get_velocity", "get_collisionFlags", "get_radius", "set_radius", "get_height",
                "set_height", "INTERNAL_get_center", "INTERNAL_set_center", "get_slopeLimit", "set_slopeLimit",
                "get_stepOffset", "set_stepOffset", "get_detectCollisions", "set_detectCollisions"}},
        {"Cloth", {"get_sleepThreshold", "set_sleepThreshold", "get_bendingStiffness", "set_bendingStiffness",
                "get_stretchingStiffness", "set_stretchingStiffness", "get_damping", "set_damping",
                "INTERNAL_get_externalAcceleration", "INTERNAL_set_externalAcceleration",
                "INTERNAL_get_randomAcceleration", "INTERNAL_set_randomAcceleration", "get_useGravity",
                "set_useGravity", "get_selfCollision", "set_selfCollision", "get_enabled", "set_enabled",
                "get_vertices", "get_normals", "get_friction", "set_friction", "get_collisionMassScale",
                "set_collisionMassScale", "get_useContinuousCollision", "set_useContinuousCollision",
                "get_useVirtualParticles", "set_useVirtualParticles", "INTERNAL_CALL_ClearTransformMotion",
                "get_coefficients", "set_coefficients", "get_worldVelocityScale", "set_worldVelocityScale",
                "get_worldAccelerationScale", "set_worldAccelerationScale", "SetEnabledFading",
                "get_solverFrequency", "set_solverFrequency"}},
    },
               348);
}
// The same check for the text unit: 24 GUIText rows, 24 TextMesh, 16 Font and 14 TextGenerator
// make the 78 passed as the count.
TEST_F(ModuleBindingsTest, TextRenderingRegistersItsRowsInTableOrder)
{
    ExpectUnit({
        {"GUIText", {"get_text", "set_text", "get_material", "set_material", "Internal_GetPixelOffset",
                "INTERNAL_CALL_Internal_SetPixelOffset", "get_font", "set_font", "get_alignment", "set_alignment",
                "get_anchor", "set_anchor", "get_lineSpacing", "set_lineSpacing", "get_tabSize", "set_tabSize",
                "get_fontSize", "set_fontSize", "get_fontStyle", "set_fontStyle", "get_richText", "set_richText",
                "INTERNAL_get_color", "INTERNAL_set_color"}},
        {"TextMesh", {"get_text", "set_text", "get_font", "set_font", "get_fontSize", "set_fontSize",
                "get_fontStyle", "set_fontStyle", "get_offsetZ", "set_offsetZ", "get_alignment", "set_alignment",
                "get_anchor", "set_anchor", "get_characterSize", "set_characterSize", "get_lineSpacing",
                "set_lineSpacing", "get_tabSize", "set_tabSize", "get_richText", "set_richText",
                "INTERNAL_get_color", "INTERNAL_set_color"}},
        {"Font", {"GetOSInstalledFontNames", "Internal_CreateFont", "Internal_CreateDynamicFont", "get_material",
                "set_material", "HasCharacter", "get_fontNames", "set_fontNames", "get_characterInfo",
                "set_characterInfo", "RequestCharactersInTexture", "GetCharacterInfo", "get_dynamic", "get_ascent",
                "get_lineHeight", "get_fontSize"}},
        {"TextGenerator", {"Init", "Dispose_cpp", "INTERNAL_CALL_Populate_Internal_cpp", "get_rectExtents",
                "get_vertexCount", "GetVerticesInternal", "GetVerticesArray", "get_characterCount",
                "GetCharactersInternal", "GetCharactersArray", "get_lineCount", "GetLinesInternal", "GetLinesArray",
                "get_fontSizeUsedForBestFit"}},
    },
               78);
}

// The animation module's eight units, in the order its registrar calls them, one after another:
// the runtime controller's call, the Animator's, the parameters' (none), the clips' and legacy
// animation's, the avatar builder's, the avatar's and the humanoid tables', the override
// controller's, then the hierarchy utility's two last.
TEST_F(ModuleBindingsTest, TheAnimationModulesUnitsRegisterInOrder)
{
    // The closing "::" matters here, since "OrvexEngine.Animator" alone would also match
    // AnimatorOverrideController and AnimatorUtility, and "OrvexEngine.Avatar" would match
    // AvatarBuilder. There are seven names for eight units because the parameters' unit has no
    // rows to find.
    const char* const kUnits[] = {"OrvexEngine.RuntimeAnimatorController::get_animationClips",
                                  "OrvexEngine.Animator::", "OrvexEngine.AnimationClip::",
                                  "OrvexEngine.AvatarBuilder::", "OrvexEngine.Avatar::",
                                  "OrvexEngine.AnimatorOverrideController::", "OrvexEngine.AnimatorUtility::"};
    // No core call serves as a lower bound here, so the first unit may stand at any index from 0
    // up.
    int previous = -1;
    for (const char* unit : kUnits)
    {
        const int index = FirstIndex(unit);
        // Stops at a missing unit, so 'previous' never takes the value -1 from a failed search.
        ASSERT_GE(index, 0) << unit;
        EXPECT_GT(index, previous) << unit;
        // Each unit is compared with the one just before it in the list.
        previous = index;
    }
    // Known to be found, as the loop has already asserted this same name.
    const int first = FirstIndex(kUnits[0]);
    // Looked up by its full name, because the range has to end on the module's last row, not on
    // the first row of its last class.
    const int last = FirstIndex("OrvexEngine.AnimatorUtility::DeoptimizeTransformHierarchy");
    // As 'first' is at least 0, this rejects both a missing last call and one registered ahead of
    // the first, and makes the index casts below valid.
    ASSERT_GE(last, first);
    // Nothing of another module lies between the module's first and last calls.
    const std::vector<RegisteredInternalCall>& calls = GetRegisteredInternalCalls();
    // Both ends are included, which is why the length below adds 1: a first call at 400 puts the
    // last at 657. The name search looks for NavMesh rows only; a stray row of another kind would
    // show as a length above 258.
    for (int i = first; i <= last; ++i)
        EXPECT_EQ(std::string::npos, calls[(size_t)i].name.find("NavMesh")) << calls[(size_t)i].name;
    // 1 + 128 + 0 + 95 + 2 + 21 + 9 + 2.
    EXPECT_EQ(258, last - first + 1);
}

} // namespace
