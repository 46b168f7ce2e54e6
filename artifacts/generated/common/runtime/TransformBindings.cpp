// The transform's internal calls: local and world pose, the hierarchy, sibling order, search by
// path, space conversions and the changed flag.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArgument;

void Transform_CUSTOM_INTERNAL_get_position(TransformArgument self, Vector3f* value)
{
    *value = self->GetPosition();
}

void Transform_CUSTOM_INTERNAL_set_position(TransformArgument self, const Vector3f& value)
{
    self->SetPosition(value);
}

void Transform_CUSTOM_INTERNAL_get_localPosition(TransformArgument self, Vector3f* value)
{
    *value = self->GetLocalPosition();
}

void Transform_CUSTOM_INTERNAL_set_localPosition(TransformArgument self, const Vector3f& value)
{
    self->SetLocalPosition(value);
}

void Transform_CUSTOM_INTERNAL_get_localEulerAngles(TransformArgument self, Vector3f* value)
{
    *value = self->GetLocalEulerAngles();
}

void Transform_CUSTOM_INTERNAL_set_localEulerAngles(TransformArgument self, const Vector3f& value)
{
    self->SetLocalEulerAngles(value);
}

void Transform_CUSTOM_INTERNAL_get_rotation(TransformArgument self, Quaternionf* value)
{
    *value = self->GetRotation();
}

void Transform_CUSTOM_INTERNAL_set_rotation(TransformArgument self, const Quaternionf& value)
{
    self->SetRotationSafe(value);
}

void Transform_CUSTOM_INTERNAL_get_localRotation(TransformArgument self, Quaternionf* value)
{
    *value = self->GetLocalRotation();
}

void Transform_CUSTOM_INTERNAL_set_localRotation(TransformArgument self, const Quaternionf& value)
{
    self->SetLocalRotationSafe(value);
}

void Transform_CUSTOM_INTERNAL_get_localScale(TransformArgument self, Vector3f* value)
{
    *value = self->GetLocalScale();
}

void Transform_CUSTOM_INTERNAL_set_localScale(TransformArgument self, const Vector3f& value)
{
    self->SetLocalScale(value);
}

MonoObject* Transform_Get_Custom_PropParentInternal(TransformArgument self)
{
    return Scripting::ScriptingWrapperFor(self->GetParent());
}

void Transform_Set_Custom_PropParentInternal(TransformArgument self, TransformArgument parent)
{
    self->SetParent(parent.GetPtr(), kParentKeepWorldPose);
}

void Transform_CUSTOM_SetParent(TransformArgument self, TransformArgument parent, bool worldPositionStays)
{
    self->SetParent(parent.GetPtr(), worldPositionStays ? kParentKeepWorldPose : kParentKeepLocalValues);
}

void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(TransformArgument self, Matrix4x4f* value)
{
    *value = self->GetWorldToLocalMatrix();
}

void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(TransformArgument self, Matrix4x4f* value)
{
    *value = self->GetLocalToWorldMatrix();
}

// RotateAroundInternal and RotateAround: the same rotation about a world axis, in radians.
void Transform_CUSTOM_INTERNAL_CALL_RotateAround(TransformArgument self, const Vector3f& axis, float angle)
{
    self->RotateAroundSafe(axis, angle);
}

void Transform_CUSTOM_INTERNAL_CALL_RotateAroundInternal(TransformArgument self, const Vector3f& axis, float angle)
{
    Transform_CUSTOM_INTERNAL_CALL_RotateAround(self, axis, angle);
}

void Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal(TransformArgument self, const Vector3f& axis,
                                                      float angle)
{
    self->RotateAroundLocalSafe(axis, angle);
}

void Transform_CUSTOM_INTERNAL_CALL_LookAt(TransformArgument self, const Vector3f& worldPosition,
                                           const Vector3f& worldUp)
{
    const Vector3f direction = worldPosition - self->GetPosition();
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(direction, worldUp, &rotation))
    {
        const float length = Magnitude(direction);
        if (!(length > Vector3f::epsilon))
            return;
        Matrix3x3f fromTo;
        fromTo.SetFromToRotation(Vector3f::zAxis, direction / length);
        MatrixToQuaternion(fromTo, rotation);
    }
    self->SetRotationSafe(rotation);
}

Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformDirection(TransformArgument self, const Vector3f& direction)
{
    return self->TransformDirection(direction);
}

Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(TransformArgument self,
                                                                  const Vector3f& direction)
{
    return self->InverseTransformDirection(direction);
}

Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformVector(TransformArgument self, const Vector3f& vector)
{
    return self->TransformVector(vector);
}

Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformVector(TransformArgument self, const Vector3f& vector)
{
    return self->InverseTransformVector(vector);
}

Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformPoint(TransformArgument self, const Vector3f& position)
{
    return self->TransformPoint(position);
}

Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(TransformArgument self,
                                                              const Vector3f& position)
{
    return self->InverseTransformPoint(position);
}

MonoObject* Transform_Get_Custom_PropRoot(TransformArgument self)
{
    return Scripting::ScriptingWrapperFor(self->GetRoot());
}

int Transform_Get_Custom_PropChildCount(TransformArgument self)
{
    return self->GetChildrenCount();
}

int Transform_CUSTOM_GetChildCount(TransformArgument self)
{
    return Transform_Get_Custom_PropChildCount(self);
}

// Ends at the first child whose re-parenting is refused, which stays.
void Transform_CUSTOM_DetachChildren(TransformArgument self)
{
    Transform& transform = self.GetReference();
    while (transform.GetChildrenCount() > 0)
        if (!transform.GetChild(0).SetParent(nullptr, kParentKeepWorldPose))
            break;
}

void Transform_CUSTOM_SetAsFirstSibling(TransformArgument self)
{
    self->SetSiblingIndexInternal(0, true);
}

void Transform_CUSTOM_SetAsLastSibling(TransformArgument self)
{
    self->SetSiblingIndexInternal(2147483647, true);
}

// Below 0 is the first place: the engine's insertion reads a negative index as the last.
void Transform_CUSTOM_SetSiblingIndex(TransformArgument self, int index)
{
    self->SetSiblingIndexInternal(index < 0 ? 0 : index, true);
}

int Transform_CUSTOM_GetSiblingIndex(TransformArgument self)
{
    return self->GetOrder();
}

MonoObject* Transform_CUSTOM_Find(TransformArgument self, ICallString name)
{
    Transform& transform = self.GetReference();
    return Scripting::ScriptingWrapperFor(
        FindRelativeTransformWithPath(transform, name.AsUTF8().c_str(), false));
}

void Transform_CUSTOM_INTERNAL_get_lossyScale(TransformArgument self, Vector3f* value)
{
    *value = self->GetWorldScaleLossy();
}

bool Transform_CUSTOM_IsChildOf(TransformArgument self, TransformArgument parent)
{
    return IsChildOrSameTransform(self.GetReference(), parent.GetReference());
}

bool Transform_Get_Custom_PropHasChanged(TransformArgument self)
{
    return self->GetChangedFlag();
}

void Transform_Set_Custom_PropHasChanged(TransformArgument self, bool value)
{
    self->SetChangedFlag(value);
}

MonoObject* Transform_CUSTOM_GetChild(TransformArgument self, int index)
{
    Transform& transform = self.GetReference();
    if (index < 0 || index >= transform.GetChildrenCount())
        Scripting::RaiseMonoException("Transform child out of bounds");
    return Scripting::ScriptingWrapperFor(&transform.GetChild(index));
}

const char* const s_OrvexEngineTransform_IcallNames[] = {
    "OrvexEngine.Transform::INTERNAL_get_position",
    "OrvexEngine.Transform::INTERNAL_set_position",
    "OrvexEngine.Transform::INTERNAL_get_localPosition",
    "OrvexEngine.Transform::INTERNAL_set_localPosition",
    "OrvexEngine.Transform::INTERNAL_get_localEulerAngles",
    "OrvexEngine.Transform::INTERNAL_set_localEulerAngles",
    "OrvexEngine.Transform::INTERNAL_get_rotation",
    "OrvexEngine.Transform::INTERNAL_set_rotation",
    "OrvexEngine.Transform::INTERNAL_get_localRotation",
    "OrvexEngine.Transform::INTERNAL_set_localRotation",
    "OrvexEngine.Transform::INTERNAL_get_localScale",
    "OrvexEngine.Transform::INTERNAL_set_localScale",
    "OrvexEngine.Transform::get_parentInternal",
    "OrvexEngine.Transform::set_parentInternal",
    "OrvexEngine.Transform::SetParent",
    "OrvexEngine.Transform::INTERNAL_get_worldToLocalMatrix",
    "OrvexEngine.Transform::INTERNAL_get_localToWorldMatrix",
    "OrvexEngine.Transform::INTERNAL_CALL_RotateAroundInternal",
    "OrvexEngine.Transform::INTERNAL_CALL_LookAt",
    "OrvexEngine.Transform::INTERNAL_CALL_TransformDirection",
    "OrvexEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
    "OrvexEngine.Transform::INTERNAL_CALL_TransformVector",
    "OrvexEngine.Transform::INTERNAL_CALL_InverseTransformVector",
    "OrvexEngine.Transform::INTERNAL_CALL_TransformPoint",
    "OrvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
    "OrvexEngine.Transform::get_root",
    "OrvexEngine.Transform::get_childCount",
    "OrvexEngine.Transform::DetachChildren",
    "OrvexEngine.Transform::SetAsFirstSibling",
    "OrvexEngine.Transform::SetAsLastSibling",
    "OrvexEngine.Transform::SetSiblingIndex",
    "OrvexEngine.Transform::GetSiblingIndex",
    "OrvexEngine.Transform::Find",
    "OrvexEngine.Transform::INTERNAL_get_lossyScale",
    "OrvexEngine.Transform::IsChildOf",
    "OrvexEngine.Transform::get_hasChanged",
    "OrvexEngine.Transform::set_hasChanged",
    "OrvexEngine.Transform::INTERNAL_CALL_RotateAround",
    "OrvexEngine.Transform::INTERNAL_CALL_RotateAroundLocal",
    "OrvexEngine.Transform::GetChild",
    "OrvexEngine.Transform::GetChildCount",
    nullptr,
};

const void* const s_OrvexEngineTransform_IcallFuncs[] = {
    (const void*)&Transform_CUSTOM_INTERNAL_get_position,
    (const void*)&Transform_CUSTOM_INTERNAL_set_position,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localPosition,
    (const void*)&Transform_CUSTOM_INTERNAL_set_localPosition,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localEulerAngles,
    (const void*)&Transform_CUSTOM_INTERNAL_set_localEulerAngles,
    (const void*)&Transform_CUSTOM_INTERNAL_get_rotation,
    (const void*)&Transform_CUSTOM_INTERNAL_set_rotation,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localRotation,
    (const void*)&Transform_CUSTOM_INTERNAL_set_localRotation,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localScale,
    (const void*)&Transform_CUSTOM_INTERNAL_set_localScale,
    (const void*)&Transform_Get_Custom_PropParentInternal,
    (const void*)&Transform_Set_Custom_PropParentInternal,
    (const void*)&Transform_CUSTOM_SetParent,
    (const void*)&Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localToWorldMatrix,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_RotateAroundInternal,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_LookAt,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_TransformDirection,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_TransformVector,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_InverseTransformVector,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_TransformPoint,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint,
    (const void*)&Transform_Get_Custom_PropRoot,
    (const void*)&Transform_Get_Custom_PropChildCount,
    (const void*)&Transform_CUSTOM_DetachChildren,
    (const void*)&Transform_CUSTOM_SetAsFirstSibling,
    (const void*)&Transform_CUSTOM_SetAsLastSibling,
    (const void*)&Transform_CUSTOM_SetSiblingIndex,
    (const void*)&Transform_CUSTOM_GetSiblingIndex,
    (const void*)&Transform_CUSTOM_Find,
    (const void*)&Transform_CUSTOM_INTERNAL_get_lossyScale,
    (const void*)&Transform_CUSTOM_IsChildOf,
    (const void*)&Transform_Get_Custom_PropHasChanged,
    (const void*)&Transform_Set_Custom_PropHasChanged,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_RotateAround,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal,
    (const void*)&Transform_CUSTOM_GetChild,
    (const void*)&Transform_CUSTOM_GetChildCount,
};
static_assert(sizeof(s_OrvexEngineTransform_IcallNames) / sizeof(s_OrvexEngineTransform_IcallNames[0]) ==
                  sizeof(s_OrvexEngineTransform_IcallFuncs) / sizeof(s_OrvexEngineTransform_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

void ExportOrvexEngineTransform()
{
    RegisterInternalCalls(s_OrvexEngineTransform_IcallNames, s_OrvexEngineTransform_IcallFuncs,
                          sizeof(s_OrvexEngineTransform_IcallFuncs) /
                              sizeof(s_OrvexEngineTransform_IcallFuncs[0]));
}
