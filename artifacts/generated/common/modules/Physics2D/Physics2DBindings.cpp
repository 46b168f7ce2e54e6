// The 2D physics module's internal calls: the rigidbody's sleep calls, the edge and polygon
// colliders' shapes and the ray cast of every hit.
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Physics2D/Collider2DShapes.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstddef>

namespace
{
typedef ReadOnlyScriptingObjectOfType<Rigidbody2D> Rigidbody2DArgument;
typedef ReadOnlyScriptingObjectOfType<EdgeCollider2D> EdgeCollider2DArgument;
typedef ReadOnlyScriptingObjectOfType<PolygonCollider2D> PolygonCollider2DArgument;

void Rigidbody2D_CUSTOM_Sleep(Rigidbody2DArgument self)
{
    self->SetSleeping(true);
}

void Rigidbody2D_CUSTOM_WakeUp(Rigidbody2DArgument self)
{
    self->SetSleeping(false);
}

bool Rigidbody2D_CUSTOM_IsAwake(Rigidbody2DArgument self)
{
    return !self->IsSleeping();
}

// A new managed Vector2 array holding the points.
MonoArray* Vector2Array(const Vector2f* points, size_t count)
{
    MonoArray* array =
        scripting_array_new(GetScriptingManager().GetCommonClasses().vector2, sizeof(Vector2f), count);
    if (count > 0)
        memcpy(ScriptingArrayElements<Vector2f>(array), points, count * sizeof(Vector2f));
    return array;
}

// Both read the managed array's own length, never a count a script passes beside it.
MonoArray* EdgeCollider2D_Get_Custom_PropPoints(EdgeCollider2DArgument self)
{
    const std::vector<Vector2f>& points = self->GetPoints();
    return Vector2Array(points.data(), points.size());
}

void EdgeCollider2D_Set_Custom_PropPoints(EdgeCollider2DArgument self, MonoArray* points)
{
    EdgeCollider2D& edge = self.GetReference();
    if (!edge.SetPoints(ScriptingArrayElements<Vector2f>(points), ScriptingArrayLength(points)))
        ErrorStringObject("Invalid points assigned to 2D edge collider.", &edge);
}

void PolygonCollider2D_CUSTOM_INTERNAL_CALL_CreatePrimitive(PolygonCollider2DArgument self, int sides,
                                                            const Vector2f& scale, const Vector2f& offset)
{
    PolygonCollider2D& polygon = self.GetReference();
    if (sides <= 2)
        ErrorStringObject("Cannot create a 2D polygon primitive collider with less than two sides.", &polygon);
    else if (!(scale.x > 0.0f) || !(scale.y > 0.0f))
        ErrorStringObject("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.",
                          &polygon);
    else
        polygon.CreatePrimitive(sides, scale, offset, true);
}

MonoArray* PolygonCollider2D_Get_Custom_PropPoints(PolygonCollider2DArgument self)
{
    Polygon2D& poly = self->GetPoly();
    if (poly.GetPathCount() == 0)
        return Vector2Array(nullptr, 0);
    return Vector2Array(poly.GetPath(0).data(), poly.GetPath(0).size());
}

void PolygonCollider2D_Set_Custom_PropPoints(PolygonCollider2DArgument self, MonoArray* points)
{
    PolygonCollider2D& polygon = self.GetReference();
    polygon.GetPoly().SetPoints(ScriptingArrayElements<Vector2f>(points), ScriptingArrayLength(points));
    polygon.RefreshPoly();
}

int PolygonCollider2D_Get_Custom_PropPathCount(PolygonCollider2DArgument self)
{
    return self->GetPoly().GetPathCount();
}

void PolygonCollider2D_Set_Custom_PropPathCount(PolygonCollider2DArgument self, int count)
{
    PolygonCollider2D& polygon = self.GetReference();
    polygon.GetPoly().SetPathCount(count);
    polygon.RefreshPoly();
}

MonoArray* PolygonCollider2D_CUSTOM_GetPath(PolygonCollider2DArgument self, int index)
{
    Polygon2D& poly = self->GetPoly();
    if (index < 0 || index >= poly.GetPathCount())
        Scripting::RaiseOutOfRangeException("Path %d does not exist.", index);
    return Vector2Array(poly.GetPath(index).data(), poly.GetPath(index).size());
}

void PolygonCollider2D_CUSTOM_SetPath(PolygonCollider2DArgument self, int index, MonoArray* points)
{
    PolygonCollider2D& polygon = self.GetReference();
    {
        Polygon2D::TPath path;
        const Vector2f* first = ScriptingArrayElements<Vector2f>(points);
        path.assign(first, first + ScriptingArrayLength(points));
        polygon.GetPoly().SetPath(index, path);
    }
    polygon.RefreshPoly();
}

// The native record and the managed one agree word for word, the collider pointer's word becoming
// the wrapper in place.
static_assert(sizeof(RaycastHit2D) == 40 && offsetof(RaycastHit2D, collider) == 32,
              "RaycastHit2D: six floats and two more, then a pointer-sized collider");

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance,
                                                     int layerMask, float minDepth, float maxDepth)
{
    MonoArray* result;
    {
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->RaycastAll(origin, direction, distance, layerMask, minDepth, maxDepth, &hits);
        result = scripting_array_new(GetScriptingManager().GetCommonClasses().raycastHit2D, sizeof(RaycastHit2D),
                                     hits.size());
        RaycastHit2D* out = ScriptingArrayElements<RaycastHit2D>(result);
        for (size_t i = 0; i < hits.size(); ++i)
        {
            out[i] = hits[i];
            out[i].collider = Scripting::ScriptingWrapperFor(static_cast<Collider2D*>(hits[i].collider));
        }
    }
    return result;
}

const char* const s_Physics2D_IcallNames[] = {
    "OrvexEngine.Rigidbody2D::Sleep",
    "OrvexEngine.Rigidbody2D::WakeUp",
    "OrvexEngine.Rigidbody2D::IsAwake",
    "OrvexEngine.EdgeCollider2D::get_points",
    "OrvexEngine.EdgeCollider2D::set_points",
    "OrvexEngine.PolygonCollider2D::INTERNAL_CALL_CreatePrimitive",
    "OrvexEngine.PolygonCollider2D::get_points",
    "OrvexEngine.PolygonCollider2D::set_points",
    "OrvexEngine.PolygonCollider2D::get_pathCount",
    "OrvexEngine.PolygonCollider2D::set_pathCount",
    "OrvexEngine.PolygonCollider2D::GetPath",
    "OrvexEngine.PolygonCollider2D::SetPath",
    "OrvexEngine.Physics2D::INTERNAL_CALL_RaycastAll",
};
const void* const s_Physics2D_IcallFuncs[] = {
    (const void*)&Rigidbody2D_CUSTOM_Sleep,
    (const void*)&Rigidbody2D_CUSTOM_WakeUp,
    (const void*)&Rigidbody2D_CUSTOM_IsAwake,
    (const void*)&EdgeCollider2D_Get_Custom_PropPoints,
    (const void*)&EdgeCollider2D_Set_Custom_PropPoints,
    (const void*)&PolygonCollider2D_CUSTOM_INTERNAL_CALL_CreatePrimitive,
    (const void*)&PolygonCollider2D_Get_Custom_PropPoints,
    (const void*)&PolygonCollider2D_Set_Custom_PropPoints,
    (const void*)&PolygonCollider2D_Get_Custom_PropPathCount,
    (const void*)&PolygonCollider2D_Set_Custom_PropPathCount,
    (const void*)&PolygonCollider2D_CUSTOM_GetPath,
    (const void*)&PolygonCollider2D_CUSTOM_SetPath,
    (const void*)&Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll,
};
static_assert(sizeof(s_Physics2D_IcallNames) / sizeof(s_Physics2D_IcallNames[0]) ==
                  sizeof(s_Physics2D_IcallFuncs) / sizeof(s_Physics2D_IcallFuncs[0]),
              "one function per name");
} // namespace

void ExportPhysics2DBindings()
{
    RegisterInternalCalls(s_Physics2D_IcallNames, s_Physics2D_IcallFuncs,
                          sizeof(s_Physics2D_IcallFuncs) / sizeof(s_Physics2D_IcallFuncs[0]));
}
