#include "Runtime/Scripting/CommonScriptingClasses.h"

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
ScriptingMethodMono RequireMethod(const char* className, const char* methodName)
{
    ScriptingMethodMono method =
        Scripting::GetMethod(kEngineAssemblyName, kEngineNameSpace, className, methodName);
    if (method.method == nullptr)
        ErrorString(Format("Unable to find method %s in [%s]%s.%s", methodName, kEngineAssemblyName,
                           kEngineNameSpace, className));
    return method;
}

MonoClass* OptionalOrvexEngineType(const char* name)
{
    return scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, name);
}
} // namespace

MonoClass* RequireOrvexEngineType(const char* name)
{
    MonoClass* klass = OptionalOrvexEngineType(name);
    if (klass == nullptr)
        ErrorString(Format("Unable to find type [%s]%s.%s", kEngineAssemblyName, kEngineNameSpace, name));
    return klass;
}

void FillCommonScriptingClasses(CommonScriptingClasses& classes)
{
    classes.vudiDoverezor = RequireOrvexEngineType("VudiDoverezor");
    classes.collision = OptionalOrvexEngineType("Collision");
    classes.contactPoint = OptionalOrvexEngineType("ContactPoint");
    classes.orvexEngineObject = RequireOrvexEngineType("Object");
    classes.extractStackTrace = RequireMethod("StackTraceUtility", "ExtractStackTrace");
    classes.extractStringFromExceptionInternal =
        RequireMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    classes.postprocessStacktrace = RequireMethod("StackTraceUtility", "PostprocessStacktrace");
    classes.setProjectFolder = RequireMethod("StackTraceUtility", "SetProjectFolder");
}

void ClearCommonScriptingClasses(CommonScriptingClasses& classes)
{
    memset(&classes, 0, sizeof(classes));
}
