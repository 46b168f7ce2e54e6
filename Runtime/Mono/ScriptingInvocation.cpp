/*
 * Supplies the runtime side of native-to-managed calls: the functions behind the invocation hooks,
 * and static calls by class or by name. Each static overload resolves a MonoMethod, logs an error
 * if there is none, and otherwise ends in InvokeFound, which runs the method and logs what it
 * throws. Prepared ScriptingInvocation objects go through the hook table instead, so it must be
 * filled before CallVoidInstanceMethod has any effect.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The target is null, so method must be static. A null result alone does not mean failure, because
// a void method gives null too. *exception tells a throw apart, but it also stays null when the
// thread was refused.
MonoObject* InvokeFound(MonoMethod* method, void** arguments, MonoException** exception)
{
    *exception = nullptr;
    if (scripting_thread_current() == nullptr)
    {
        DebugStringToFile("Thread is not attached to scripting runtime", 0, __FILE__, __LINE__, 0x40001);
        return nullptr;
    }
    // Passing the exception slot makes the runtime store a thrown exception there instead of
    // unwinding through native frames.
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, reinterpret_cast<MonoObject**>(exception));
    if (*exception == nullptr)
        return result;
    // Instance ID 0 ties the entry to no object. *exception stays set, so the caller can still
    // inspect what was already logged.
    Scripting::LogException(*exception, 0, "");
    return nullptr;
}

// object must not be null; CheckArgumentsAgainstMethod skips null arguments before it asks. The
// false below leaves interfaces out, so a match needs the parameter's own class or one derived
// from it.
bool ObjectFitsParameter(ScriptingMethodMono method, int index, MonoObject* object)
{
    MonoType* type = scripting_method_get_nth_argumenttype(method, index);
    MonoClass* parameter = type ? mono_class_from_mono_type(type) : nullptr;
    return parameter != nullptr &&
           mono_class_is_subclass_of(scripting_object_get_class(object), parameter, false) != 0;
}

bool SignatureIsInstance(ScriptingMethodMono method)
{
    MonoMethodSignature* signature = mono_method_signature(method.method);
    // A method without a signature counts as static.
    return signature != nullptr && mono_signature_is_instance(signature) != 0;
}
} // namespace

// The slots are plain function pointers, so the lambdas capture nothing. They adapt calls whose
// parameters or null handling differ from the slot's.
void FillScriptingInvocationHooks(ScriptingInvocationHooks& hooks)
{
    hooks.getMethod = [](const char* assembly, const char* nameSpace, const char* className, const char* name)
    { return Scripting::GetMethod(assembly, nameSpace, className, name); };
    // A null class gives the null method without reaching the lookup.
    hooks.getMethodFromClass = [](MonoClass* klass, const char* name)
    { return klass ? scripting_class_get_method_from_name(klass, name, -1) : ScriptingMethodMono::Null; };
    hooks.produceMethod = scripting_produce_method_from_backend;
    hooks.invoke = scripting_method_invoke;
    hooks.logException = [](MonoException* exception, int instanceID)
    { Scripting::LogException(exception, instanceID, ""); };
    hooks.signatureIsInstance = SignatureIsInstance;
    hooks.methodName = scripting_method_get_name;
    hooks.parameterCount = scripting_method_get_argument_count;
    hooks.objectFitsParameter = ObjectFitsParameter;
    hooks.stringNew = [](const char* utf8) { return MonoStringNew(utf8); };
    // The boolean is the first byte after the object header, at objectData. boxed must not be
    // null, which Invoke<bool> tests before calling.
    hooks.boxedBoolIsTrue = [](MonoObject* boxed)
    { return *(reinterpret_cast<const uint8_t*>(boxed) + g_ScriptingObjectLayout.objectData) != 0; };
}

namespace Scripting
{
void CallVoidInstanceMethod(ScriptingMethodMono method, Object* object)
{
    ScriptingInvocation invocation(method);
    invocation.argumentList.AddObject(ScriptingWrapperFor(object));
    // Uses Invoke, not InvokeChecked, so nothing compares the argument with the signature: the
    // caller must pass a static method that takes one object.
    invocation.Invoke();
}
} // namespace Scripting

MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments,
                                 MonoException** exception)
{
    *exception = nullptr;
    // The -1 accepts any parameter count, so the arguments array has to suit whichever method of
    // that name is found.
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s in class %s because it wasn't found.", methodName,
                           klass ? scripting_class_get_name(klass) : ""));
        return nullptr;
    }
    return InvokeFound(method, arguments, exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments,
                                 MonoException** exception)
{
    *exception = nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    // A missing manager ends in the same error as a missing class or method.
    MonoMethod* method = manager ? manager->FindStaticMonoMethod(className, methodName) : nullptr;
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s because the class %s or method couldn't be found.", methodName,
                           className));
        return nullptr;
    }
    return InvokeFound(method, arguments, exception);
}

namespace
{
// Shared by the two namespace overloads, which differ in their error text. missingFormat must
// contain two %s, filled with the method name and then the class name.
MonoObject* CallStaticInNamespace(const char* className, const char* nameSpace, const char* methodName,
                                  void** arguments, MonoException** exception, const char* missingFormat)
{
    *exception = nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    // The manager takes the namespace first, the reverse of this function's own parameter order.
    MonoMethod* method = manager ? manager->FindStaticMonoMethod(nameSpace, className, methodName) : nullptr;
    if (method == nullptr)
    {
        ErrorString(Format(missingFormat, methodName, className));
        return nullptr;
    }
    return InvokeFound(method, arguments, exception);
}
} // namespace

MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments, MonoException** exception)
{
    return CallStaticInNamespace(className, nameSpace, methodName, arguments, exception,
                                 "Couldn't call method %s because the class %s couldn't be found.");
}

MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments)
{
    // The exception is dropped on return, but InvokeFound has already logged it; callers that must
    // tell a throw from a null result need the overload with the exception parameter.
    MonoException* exception = nullptr;
    return CallStaticInNamespace(className, nameSpace, methodName, arguments, &exception,
                                 "Couldn't call method %s because the class %s or method couldn't be found.");
}

MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments)
{
    MonoException* exception = nullptr;
    return CallStaticMonoMethod(klass, methodName, arguments, &exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments)
{
    MonoException* exception = nullptr;
    return CallStaticMonoMethod(className, methodName, arguments, &exception);
}
