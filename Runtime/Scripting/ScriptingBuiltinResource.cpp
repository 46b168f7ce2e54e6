/*
 * Turns a managed type and a resource name into the managed wrapper of a built-in resource, with
 * the global manager as the default source.
 */
#include "Runtime/Scripting/ScriptingBuiltinResource.h"

#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

MonoObject* GetScriptingBuiltinResource(MonoObject* type, const ICallString& path)
{
    return GetScriptingBuiltinResourceFromManager(GetBuiltinResourceManager(), type, path);
}

MonoObject* GetScriptingBuiltinResourceFromManager(BuiltinResourceManager& manager, MonoObject* type,
                                                   const ICallString& path)
{
    // Raised before anything is owned: the raise does not return here.
    if (path.IsNull() || path.Length() == 0)
        Scripting::RaiseArgumentException("Invalid path");
    // Comes after the path check, so an empty path raises even when the type is null too.
    MonoClass* klass = type ? scripting_class_from_systemtypeinstance(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    Object* object = manager.GetResource(Scripting::GetClassIDFromScriptingClass(klass), path.AsUTF8());
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
    // The manager is asked by engine class ID, so the wrapper's class is compared with the managed
    // class that was requested.
    if (wrapper == nullptr || !scripting_class_is_subclass_of(scripting_object_get_class(wrapper), klass))
        return nullptr;
    return wrapper;
}
