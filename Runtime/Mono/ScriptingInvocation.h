#pragma once

// Calls from native code into managed methods: a fixed-capacity argument list in the runtime's
// invoke form, and a prepared call (method, target, arguments) that checks itself, invokes, keeps
// the thrown exception and logs it against an engine object. The runtime work goes through
// g_ScriptingInvocationHooks, which the host fills when it starts, so that code outside the host
// can prepare calls; without a host nothing is found and nothing is called.

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstring>
#include <string>

struct ScriptingInvocationHooks
{
    ScriptingMethodMono (*getMethod)(const char* assembly, const char* nameSpace, const char* className,
                                     const char* name);
    ScriptingMethodMono (*getMethodFromClass)(MonoClass* klass, const char* name); // any parameter count
    ScriptingMethodMono (*produceMethod)(MonoMethod* method);
    MonoObject* (*invoke)(ScriptingMethodMono method, MonoObject* target, void** arguments,
                          MonoException** exception);
    void (*logException)(MonoException* exception, int instanceID);
    bool (*signatureIsInstance)(ScriptingMethodMono method); // read from the method's signature
    const char* (*methodName)(ScriptingMethodMono method);
    int (*parameterCount)(ScriptingMethodMono method);
    // The object's class is parameter i's class or derives from it.
    bool (*objectFitsParameter)(ScriptingMethodMono method, int index, MonoObject* object);
    MonoString* (*stringNew)(const char* utf8);
    bool (*boxedBoolIsTrue)(MonoObject* boxed); // the payload byte is not 0
};
// Zero-filled until the host sets it.
inline ScriptingInvocationHooks g_ScriptingInvocationHooks = {};
// The host's runtime work; installed when the runtime starts.
void FillScriptingInvocationHooks(ScriptingInvocationHooks& hooks);

enum ScriptingArgumentType
{
    kScriptingArgumentBoolean = 0,
    kScriptingArgumentInt = 1,
    kScriptingArgumentFloat = 2,
    kScriptingArgumentString = 3,
    kScriptingArgumentObject = 4,
    kScriptingArgumentStruct = 5,
    kScriptingArgumentArray = 6,
    kScriptingArgumentEnum = 7,
    kScriptingArgumentInt64 = 8,
};

// Value kinds pass a pointer to their own cell; references pass themselves; structs the address
// of their data. Callers never add more than kMaxArguments.
class ScriptingArguments
{
  public:
    enum
    {
        kMaxArguments = 10
    };

    ScriptingArguments() { memset(this, 0, sizeof(*this)); }

    void AddBoolean(bool value) { AddValue(kScriptingArgumentBoolean, &(cells[count].asInt = value ? 1 : 0)); }
    void AddInt(int value) { AddValue(kScriptingArgumentInt, &(cells[count].asInt = value)); }
    void AddFloat(float value) { AddValue(kScriptingArgumentFloat, &(cells[count].asFloat = value)); }
    void AddEnum(int value) { AddValue(kScriptingArgumentEnum, &(cells[count].asInt = value)); }
    void AddInt64(long long value) { AddValue(kScriptingArgumentInt64, &(cells[count].asInt64 = value)); }
    void AddString(const char* utf8)
    {
        AddReference(kScriptingArgumentString,
                     g_ScriptingInvocationHooks.stringNew ? g_ScriptingInvocationHooks.stringNew(utf8) : nullptr);
    }
    void AddString(const std::string& utf8) { AddString(utf8.c_str()); }
    void AddObject(MonoObject* object) { AddReference(kScriptingArgumentObject, object); }
    void AddStruct(void* data) { AddReference(kScriptingArgumentStruct, data); }
    void AddArray(MonoArray* array) { AddReference(kScriptingArgumentArray, array); }

    bool GetBooleanAt(int i) const { return cells[i].asInt == 1; }
    int GetIntAt(int i) const { return cells[i].asInt; }
    long long GetInt64At(int i) const { return cells[i].asInt64; }
    float GetFloatAt(int i) const { return cells[i].asFloat; }
    MonoObject* GetStringAt(int i) const { return static_cast<MonoObject*>(arguments[i]); }
    MonoObject* GetObjectAt(int i) const { return static_cast<MonoObject*>(arguments[i]); }
    int GetTypeAt(int i) const { return types[i]; }
    int GetCount() const { return count; }

    void** InMonoFormat() { return arguments; }

    // A longer list loses its surplus from the end; a shorter one is left as it is.
    void AdjustArgumentsToMatchMethod(ScriptingMethodMono method);
    // Count equal and every object argument of the parameter's class or a subclass (null passes).
    bool CheckArgumentsAgainstMethod(ScriptingMethodMono method) const;

  private:
    union Cell
    {
        int32_t asInt;
        float asFloat;
        long long asInt64;
    };

    void AddValue(int type, void* cell)
    {
        arguments[count] = cell;
        types[count++] = type;
    }
    void AddReference(int type, void* reference)
    {
        arguments[count] = reference;
        types[count++] = type;
    }

    Cell cells[kMaxArguments];
    void* arguments[kMaxArguments];
    int32_t types[kMaxArguments];
    int32_t count;
};

class ScriptingInvocationNoArgs
{
  public:
    ScriptingInvocationNoArgs() { SetDefaults(); }
    explicit ScriptingInvocationNoArgs(ScriptingMethodMono method)
    {
        SetDefaults();
        this->method = method;
    }
    virtual ~ScriptingInvocationNoArgs() = default;

    // The result; null for a void method, on an exception or when nothing was called.
    virtual MonoObject* Invoke(MonoException** exception);
    virtual bool Check();

    MonoObject* Invoke()
    {
        MonoException* exception = nullptr;
        return Invoke(&exception);
    }
    template <class T> T Invoke();
    template <class T> T Invoke(MonoException** exception);
    // Invoke only when Check passes.
    MonoObject* InvokeChecked()
    {
        if (!Check())
            return nullptr;
        MonoException* exception = nullptr;
        return Invoke(&exception);
    }
    void SetDefaults();

    ScriptingMethodMono method;
    MonoObject* target;
    int logContextInstanceID;
    bool logsExceptions;
    MonoException* lastException;
    MonoClass* classContext; // carried, not read by the invoke path
    bool secondFlag;         // carried, not read by the invoke path

  protected:
    MonoObject* InvokeWith(void** arguments, MonoException** exception);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
  public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethodMono method) : ScriptingInvocationNoArgs(method) {}
    ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
    {
        if (g_ScriptingInvocationHooks.getMethod)
            method = g_ScriptingInvocationHooks.getMethod(assembly, nameSpace, className, methodName);
    }
    ScriptingInvocation(MonoClass* klass, const char* methodName)
    {
        if (g_ScriptingInvocationHooks.getMethodFromClass)
            method = g_ScriptingInvocationHooks.getMethodFromClass(klass, methodName);
    }
    explicit ScriptingInvocation(MonoMethod* backendMethod)
    {
        if (g_ScriptingInvocationHooks.produceMethod)
            method = g_ScriptingInvocationHooks.produceMethod(backendMethod);
    }

    using ScriptingInvocationNoArgs::Invoke;
    MonoObject* Invoke(MonoException** exception) override
    {
        return InvokeWith(argumentList.InMonoFormat(), exception);
    }
    bool Check() override { return ScriptingInvocationNoArgs::Check() && argumentList.CheckArgumentsAgainstMethod(method); }
    void AdjustArgumentsToMatchMethod() { argumentList.AdjustArgumentsToMatchMethod(method); }

    ScriptingArguments argumentList;
};

// ---------------------------------------------------------------------------------------------

inline void ScriptingArguments::AdjustArgumentsToMatchMethod(ScriptingMethodMono method)
{
    if (method.method == nullptr || g_ScriptingInvocationHooks.parameterCount == nullptr)
        return;
    const int parameters = g_ScriptingInvocationHooks.parameterCount(method);
    if (count > parameters)
        count = parameters;
}

inline bool ScriptingArguments::CheckArgumentsAgainstMethod(ScriptingMethodMono method) const
{
    const ScriptingInvocationHooks& hooks = g_ScriptingInvocationHooks;
    if (method.method == nullptr || hooks.parameterCount == nullptr || hooks.parameterCount(method) != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (types[i] == kScriptingArgumentObject && arguments[i] != nullptr &&
            !hooks.objectFitsParameter(method, i, static_cast<MonoObject*>(arguments[i])))
            return false;
    return true;
}

inline void ScriptingInvocationNoArgs::SetDefaults()
{
    method = ScriptingMethodMono{nullptr, false};
    target = nullptr;
    logContextInstanceID = 0;
    logsExceptions = true;
    lastException = nullptr;
    classContext = nullptr;
    secondFlag = true;
}

inline MonoObject* ScriptingInvocationNoArgs::InvokeWith(void** arguments, MonoException** exception)
{
    *exception = nullptr;
    if (g_ScriptingInvocationHooks.invoke == nullptr)
        return nullptr;
    MonoObject* result = g_ScriptingInvocationHooks.invoke(method, target, arguments, exception);
    if (*exception == nullptr)
        return result;
    lastException = *exception;
    if (logsExceptions)
        g_ScriptingInvocationHooks.logException(*exception, logContextInstanceID);
    return nullptr;
}

inline MonoObject* ScriptingInvocationNoArgs::Invoke(MonoException** exception)
{
    return InvokeWith(nullptr, exception);
}

inline bool ScriptingInvocationNoArgs::Check()
{
    if (method.method == nullptr || g_ScriptingInvocationHooks.signatureIsInstance == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    const bool isInstance = g_ScriptingInvocationHooks.signatureIsInstance(method);
    if (isInstance == (target != nullptr))
        return true;
    std::string message = isInstance ? "Failed to call instance function " : "Failed to call static function ";
    message += g_ScriptingInvocationHooks.methodName(method);
    message += isInstance ? " because the no object was provided" : " because an object was provided";
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, logContextInstanceID);
    return false;
}

template <> inline MonoObject* ScriptingInvocationNoArgs::Invoke<MonoObject*>()
{
    return Invoke();
}
template <> inline MonoObject* ScriptingInvocationNoArgs::Invoke<MonoObject*>(MonoException** exception)
{
    return Invoke(exception);
}
// A boxed bool result: true only without an exception and with a non-zero payload.
template <> inline bool ScriptingInvocationNoArgs::Invoke<bool>(MonoException** exception)
{
    MonoObject* result = Invoke(exception);
    return *exception == nullptr && result != nullptr && g_ScriptingInvocationHooks.boxedBoolIsTrue(result);
}
template <> inline bool ScriptingInvocationNoArgs::Invoke<bool>()
{
    MonoException* exception = nullptr;
    return Invoke<bool>(&exception);
}

class Object;
namespace Scripting
{
// Calls the method without a target, with the object's wrapper as the one argument; the result is
// dropped and an exception logged against no object.
void CallVoidInstanceMethod(ScriptingMethodMono method, Object* object);
} // namespace Scripting

// Static methods found by name, called with the runtime's argument array and no target. Every
// failure is logged and answers null; a thread not attached to the runtime is refused.
MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments);
MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments,
                                 MonoException** exception);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments,
                                 MonoException** exception);
MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments);
MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments, MonoException** exception);
