#pragma once

// Stand-in for the scripting host's calls of managed static methods found by assembly, namespace,
// class and method name. The host installs the function that performs them when it starts;
// without it nothing is called and every call returns null. The scripting host replaces this
// header.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <vector>

class ScriptingInvocation;
typedef MonoObject* ScriptingInvokeFunction(const ScriptingInvocation& invocation);
// Set by the host; null until then.
inline ScriptingInvokeFunction* g_ScriptingInvoke = nullptr;

class ScriptingInvocation
{
  public:
    ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className,
                        const char* method)
        : m_Assembly(assembly)
        , m_Namespace(nameSpace)
        , m_ClassName(className)
        , m_Method(method)
    {
    }

    struct Arguments
    {
        void AddObject(MonoObject* object) { objects.push_back(object); }
        std::vector<MonoObject*> objects;
    };
    Arguments arguments;

    // The method's result object; null without a host.
    MonoObject* Invoke() const { return g_ScriptingInvoke != nullptr ? g_ScriptingInvoke(*this) : nullptr; }

    const char* GetAssembly() const { return m_Assembly; }
    const char* GetNamespace() const { return m_Namespace; }
    const char* GetClassName() const { return m_ClassName; }
    const char* GetMethodName() const { return m_Method; }

  private:
    const char* m_Assembly;
    const char* m_Namespace;
    const char* m_ClassName;
    const char* m_Method;
};
