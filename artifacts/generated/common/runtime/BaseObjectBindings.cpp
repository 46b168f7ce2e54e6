// The object's internal calls: copying, destroying, finding by type, names and hide flags,
// keeping across level loads and the existence test by instance ID.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
// GetReference is taken before CloneObject runs, so the copy is made from a resolved native
// object. The copy goes back as the managed wrapper that belongs to it, not as a native pointer.
MonoObject* Object_CUSTOM_Internal_CloneSingle(ReadOnlyScriptingObjectOfType<Object> data)
{
    return Scripting::ScriptingWrapperFor(CloneObject(data.GetReference()));
}

// Placed variant of the clone call. Position and rotation go to InstantiateObject together with
// the source, so the caller needs no second call to move the copy.
MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(ReadOnlyScriptingObjectOfType<Object> data,
                                                                   const Vector3f& position,
                                                                   const Quaternionf& rotation)
{
    return Scripting::ScriptingWrapperFor(InstantiateObject(data.GetReference(), position, rotation));
}

// By the wrapper's own instance ID: a destroyed object is simply not found.
void Object_CUSTOM_Destroy(ScriptingObjectOfType<Object> object, float seconds)
{
    // Passes the instance ID and the delay on without ever turning the wrapper into a native
    // pointer. That is why this argument has a different type from the read-only one used by most
    // calls here.
    Scripting::DestroyObjectFromScripting(object.GetInstanceID(), seconds);
}

// Second script name for the same operation. It forwards to Object_CUSTOM_Destroy, so a change to
// the delayed destroy path reaches both names.
void Object_CUSTOM_DestroyObject(ScriptingObjectOfType<Object> object, float seconds)
{
    Object_CUSTOM_Destroy(object, seconds);
}

// Unlike the delayed form, this one resolves the wrapper now and hands over the pointer from
// GetPtr. A missing object therefore reaches the destroy routine as null, and
// allowDestroyingAssets is passed through undecided.
void Object_CUSTOM_DestroyImmediate(ReadOnlyScriptingObjectOfType<Object> object, bool allowDestroyingAssets)
{
    Scripting::DestroyObjectFromScriptingImmediate(object.GetPtr(), allowDestroyingAssets);
}

MonoArray* Object_CUSTOM_FindObjectsOfType(MonoObject* type)
{
    // The search mode is the one difference from the asset search further down; both end in
    // Scripting::FindObjectsOfType.
    return Scripting::FindObjectsOfType(type, Scripting::kFindActiveSceneObjects);
}

// Alias of FindObjectsOfType, kept as its own entry because the script side binds it under a
// separate name.
MonoArray* Object_CUSTOM_FindSceneObjectsOfType(MonoObject* type)
{
    return Object_CUSTOM_FindObjectsOfType(type);
}

MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoObject* type)
{
    return Scripting::FindObjectsOfType(type, Scripting::kFindAssets);
}

MonoString* Object_Get_Custom_PropName(ReadOnlyScriptingObjectOfType<Object> self)
{
    return scripting_string_new(self.GetReference().GetName());
}

void Object_Set_Custom_PropName(ReadOnlyScriptingObjectOfType<Object> self, ICallString value)
{
    Object& object = self.GetReference();
    // AsUTF8 yields a temporary that lives until the end of this statement, so the character
    // pointer is good for the duration of SetName and no longer. Splitting the line without
    // keeping the string in a variable would leave it dangling.
    object.SetName(value.AsUTF8().c_str());
}

void Object_CUSTOM_DontDestroyOnLoad(ReadOnlyScriptingObjectOfType<Object> target)
{
    Object* object = target.GetPtr();
    // A wrapper without a native object is skipped quietly here, while the name and hide flag
    // calls go through GetReference.
    if (object != nullptr)
        DontDestroyOnLoad(*object);
}

int Object_Get_Custom_PropHideFlags(ReadOnlyScriptingObjectOfType<Object> self)
{
    return self.GetReference().GetHideFlags();
}

// The flags travel as a plain int in both directions; no bit is checked or masked on the way to
// the object.
void Object_Set_Custom_PropHideFlags(ReadOnlyScriptingObjectOfType<Object> self, int flags)
{
    self.GetReference().SetHideFlags(flags);
}

MonoString* Object_CUSTOM_ToString(ReadOnlyScriptingObjectOfType<Object> object)
{
    // Uses GetPtr and not GetReference, so a missing object is also handed to OrvexObjectToString,
    // which decides the text for it.
    return scripting_string_new(OrvexObjectToString(object.GetPtr()).c_str());
}

bool Object_CUSTOM_DoesObjectWithInstanceIDExist(int instanceID)
{
    // Zero stands for no object, so it is answered before the lock is taken or any lookup is made.
    if (instanceID == 0)
        return false;
    LockObjectCreation();
    // The lookup runs under the object creation lock, and only the yes or no answer leaves it.
    // Keeping the pointer past the unlock would let it be used when the object may already be
    // gone.
    const bool loaded = Object::IDToPointer(instanceID) != nullptr;
    UnlockObjectCreation();
    // IsObjectAvailable is asked after the lock is released, and only when no object with that ID
    // was found in memory.
    return loaded || IsObjectAvailable(instanceID);
}

// Entry i here names the function at entry i of the table below, so rows must be added, moved or
// removed in both at once. The closing null has no partner there.
const char* const s_OrvexEngineObject_IcallNames[] = {
    "OrvexEngine.Object::Internal_CloneSingle",
    "OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
    "OrvexEngine.Object::Destroy",
    "OrvexEngine.Object::DestroyImmediate",
    "OrvexEngine.Object::FindObjectsOfType",
    "OrvexEngine.Object::get_name",
    "OrvexEngine.Object::set_name",
    "OrvexEngine.Object::DontDestroyOnLoad",
    "OrvexEngine.Object::get_hideFlags",
    "OrvexEngine.Object::set_hideFlags",
    "OrvexEngine.Object::DestroyObject",
    "OrvexEngine.Object::FindSceneObjectsOfType",
    "OrvexEngine.Object::FindObjectsOfTypeIncludingAssets",
    "OrvexEngine.Object::ToString",
    "OrvexEngine.Object::DoesObjectWithInstanceIDExist",
    nullptr,
};

// The casts to const void* drop the signatures, so the compiler cannot notice a function whose
// parameters differ from the managed declaration, nor two swapped rows.
const void* const s_OrvexEngineObject_IcallFuncs[] = {
    (const void*)&Object_CUSTOM_Internal_CloneSingle,
    (const void*)&Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle,
    (const void*)&Object_CUSTOM_Destroy,
    (const void*)&Object_CUSTOM_DestroyImmediate,
    (const void*)&Object_CUSTOM_FindObjectsOfType,
    (const void*)&Object_Get_Custom_PropName,
    (const void*)&Object_Set_Custom_PropName,
    (const void*)&Object_CUSTOM_DontDestroyOnLoad,
    (const void*)&Object_Get_Custom_PropHideFlags,
    (const void*)&Object_Set_Custom_PropHideFlags,
    (const void*)&Object_CUSTOM_DestroyObject,
    (const void*)&Object_CUSTOM_FindSceneObjectsOfType,
    (const void*)&Object_CUSTOM_FindObjectsOfTypeIncludingAssets,
    (const void*)&Object_CUSTOM_ToString,
    (const void*)&Object_CUSTOM_DoesObjectWithInstanceIDExist,
};
// With 15 functions the name table must hold 16 entries, the last one null. The check compares
// lengths only, not the order of the rows.
static_assert(sizeof(s_OrvexEngineObject_IcallNames) / sizeof(s_OrvexEngineObject_IcallNames[0]) ==
                  sizeof(s_OrvexEngineObject_IcallFuncs) / sizeof(s_OrvexEngineObject_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

void ExportOrvexEngineObject()
{
    // The count comes from the function table, so the null at the end of the names is not part of
    // it.
    RegisterInternalCalls(s_OrvexEngineObject_IcallNames, s_OrvexEngineObject_IcallFuncs,
                          sizeof(s_OrvexEngineObject_IcallFuncs) / sizeof(s_OrvexEngineObject_IcallFuncs[0]));
}
