#include "Runtime/Dynamics/CharacterControllerHit.h"

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
struct HitLayout
{
    MonoClass* klass = nullptr;
    int controller = -1, collider = -1, point = -1, normal = -1, moveDirection = -1, moveLength = -1;
    bool valid = false;
};

int HitFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = scripting_class_get_field_from_name(klass, name);
    return field != nullptr ? scripting_field_get_offset(field) : -1;
}

const HitLayout& HitLayoutNow()
{
    static HitLayout layout;
    MonoClass* klass = GetBuiltinScriptingClass("ControllerColliderHit", true);
    if (klass == layout.klass)
        return layout;
    layout = HitLayout();
    layout.klass = klass;
    if (klass == nullptr)
        return layout;
    layout.controller = HitFieldOffset(klass, "m_Controller");
    layout.collider = HitFieldOffset(klass, "m_Collider");
    layout.point = HitFieldOffset(klass, "m_Point");
    layout.normal = HitFieldOffset(klass, "m_Normal");
    layout.moveDirection = HitFieldOffset(klass, "m_MoveDirection");
    layout.moveLength = HitFieldOffset(klass, "m_MoveLength");
    layout.valid = layout.controller >= 0 && layout.collider >= 0 && layout.point >= 0 && layout.normal >= 0 &&
                   layout.moveDirection >= 0 && layout.moveLength >= 0;
    if (!layout.valid)
        ErrorString("The managed ControllerColliderHit lacks a field the engine fills");
    return layout;
}

template <class T> void PutHitField(MonoObject* object, int offset, const T& value)
{
    memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}
} // namespace

MonoObject* MakeControllerColliderHit(CharacterController* controller, Collider* collider, const Vector3f& point,
                                      const Vector3f& normal, const Vector3f& moveDirection, float moveLength)
{
    const HitLayout& layout = HitLayoutNow();
    if (!layout.valid)
        return nullptr;
    MonoObject* hit = scripting_object_new(layout.klass);
    if (hit == nullptr)
        return nullptr;
    PutHitField(hit, layout.controller, Scripting::ScriptingWrapperFor(controller));
    PutHitField(hit, layout.collider, Scripting::ScriptingWrapperFor(collider));
    PutHitField(hit, layout.point, point);
    PutHitField(hit, layout.normal, normal);
    PutHitField(hit, layout.moveDirection, moveDirection);
    PutHitField(hit, layout.moveLength, moveLength);
    return hit;
}
