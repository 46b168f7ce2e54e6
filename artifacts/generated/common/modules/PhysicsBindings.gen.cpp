// The 3D physics module's internal calls: so far the three ray calls of Physics.
#include "artifacts/generated/common/modules/PhysicsModuleBindings.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include <cmath>
#include <cstring>

namespace
{
// A direction too short to normalise casts nothing; false for it.
bool UnitRay(const Vector3f& origin, const Vector3f& direction, Ray& ray)
{
    const float length = Magnitude(direction);
    if (!(length > Vector3f::epsilon))
        return false;
    ray = Ray(origin, direction / length);
    return true;
}

ManagedRaycastHit ToManaged(const RaycastHit& hit)
{
    ManagedRaycastHit out;
    out.point = hit.point;
    out.normal = hit.normal;
    out.faceID = hit.faceID;
    out.distance = hit.distance;
    out.uv = hit.uv;
    out.collider = Scripting::ScriptingWrapperFor(static_cast<Object*>(hit.collider));
    return out;
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f& origin, const Vector3f& direction,
                                                   ManagedRaycastHit* hitInfo, float distance, int layerMask)
{
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    RaycastHit hit;
    if (manager == nullptr || !UnitRay(origin, direction, ray) || !manager->Raycast(ray, distance, hit, layerMask))
        return false;
    if (hitInfo != nullptr)
        *hitInfo = ToManaged(hit);
    return true;
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f& origin, const Vector3f& direction,
                                                       float distance, int layerMask)
{
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && UnitRay(origin, direction, ray) && manager->RaycastTest(ray, distance, layerMask);
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Ray& managedRay, float distance, int layerMask)
{
    static const std::vector<RaycastHit> kNone;
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr || !UnitRay(managedRay.GetOrigin(), managedRay.GetDirection(), ray))
        return ConvertNativeRaycastHitsToManaged(kNone);
    return ConvertNativeRaycastHitsToManaged(manager->RaycastAll(ray, distance, layerMask));
}

const char* const s_Physics_IcallNames[] = {
    "OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast",
    "OrvexEngine.Physics::INTERNAL_CALL_Internal_RaycastTest",
    "OrvexEngine.Physics::INTERNAL_CALL_RaycastAll",
};
const void* const s_Physics_IcallFuncs[] = {
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_RaycastAll,
};

void RegisterPhysicsBindings()
{
    RegisterInternalCalls(s_Physics_IcallNames, s_Physics_IcallFuncs,
                          sizeof(s_Physics_IcallFuncs) / sizeof(s_Physics_IcallFuncs[0]));
}
} // namespace

MonoArray* ConvertNativeRaycastHitsToManaged(const std::vector<RaycastHit>& hits)
{
    MonoClass* klass = GetBuiltinScriptingClass("RaycastHit", false);
    if (klass == nullptr)
        return nullptr;
    const int size = (int)sizeof(ManagedRaycastHit);
    MonoArray* array = scripting_array_new(klass, size, hits.size());
    for (size_t i = 0; array != nullptr && i < hits.size(); ++i)
    {
        const ManagedRaycastHit element = ToManaged(hits[i]);
        if (void* slot = scripting_array_element_ptr(array, (int)i, size))
            memcpy(slot, &element, sizeof(element));
    }
    return array;
}

void InstallPhysicsModuleBindings()
{
    g_ExportNewDynamicsBindings = RegisterPhysicsBindings;
    InstallPhysicsClasses();
}
