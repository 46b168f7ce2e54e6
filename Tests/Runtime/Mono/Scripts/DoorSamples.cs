using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using System.Text;
using OrvexEngine;

namespace OrvexTests
{
    // The engine assembly's internal calls, found by reflection.
    public static class DoorSamples
    {
        const BindingFlags kAll = BindingFlags.Instance | BindingFlags.Static | BindingFlags.Public |
                                  BindingFlags.NonPublic | BindingFlags.DeclaredOnly;

        static bool IsInternalCall(MethodBase method)
        {
            return (method.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) != 0;
        }

        static string RegisteredName(MethodBase method)
        {
            return method.DeclaringType.FullName.Replace('+', '/') + "::" + method.Name;
        }

        // Every declared internal call's registered name, a line each, sorted, without repeats.
        public static string DeclaredInternalCalls()
        {
            SortedDictionary<string, bool> names = new SortedDictionary<string, bool>(StringComparer.Ordinal);
            foreach (Type type in typeof(OrvexEngine.Object).Assembly.GetTypes())
            {
                foreach (MethodInfo method in type.GetMethods(kAll))
                    if (IsInternalCall(method))
                        names[RegisteredName(method)] = true;
                foreach (ConstructorInfo constructor in type.GetConstructors(kAll))
                    if (IsInternalCall(constructor))
                        names[RegisteredName(constructor)] = true;
            }
            return string.Join("\n", new List<string>(names.Keys).ToArray());
        }

        // The instance calls of the engine objects' classes: instance members, and the static ones
        // whose first parameter is the instance.
        static List<MethodInfo> InstanceCalls()
        {
            List<MethodInfo> calls = new List<MethodInfo>();
            foreach (Type type in typeof(OrvexEngine.Object).Assembly.GetTypes())
            {
                if (!typeof(OrvexEngine.Object).IsAssignableFrom(type) || type.IsAbstract)
                    continue;
                foreach (MethodInfo method in type.GetMethods(kAll))
                {
                    if (!IsInternalCall(method) || method.ContainsGenericParameters)
                        continue;
                    ParameterInfo[] parameters = method.GetParameters();
                    if (method.IsStatic &&
                        (parameters.Length == 0 || !parameters[0].ParameterType.IsAssignableFrom(type)))
                        continue;
                    calls.Add(method);
                }
            }
            calls.Sort(delegate(MethodInfo a, MethodInfo b) {
                return string.CompareOrdinal(RegisteredName(a) + a.GetParameters().Length,
                                             RegisteredName(b) + b.GetParameters().Length);
            });
            return calls;
        }

        static object DefaultOf(Type type)
        {
            if (type.IsByRef)
                type = type.GetElementType();
            return type.IsValueType ? Activator.CreateInstance(type) : null;
        }

        // Each instance call on a destroyed wrapper (never connected: cached pointer 0) with null and
        // zero arguments. The call's name is written first, so a crash names it.
        public static string KnockOnEveryDoor()
        {
            StringBuilder table = new StringBuilder();
            foreach (MethodInfo method in InstanceCalls())
            {
                string name = RegisteredName(method);
                Console.WriteLine("door " + name);
                Console.Out.Flush();
                object self = FormatterServices.GetUninitializedObject(method.DeclaringType);
                ParameterInfo[] parameters = method.GetParameters();
                object[] arguments = new object[parameters.Length];
                int first = 0;
                if (method.IsStatic)
                {
                    arguments[0] = self;
                    first = 1;
                }
                for (int i = first; i < parameters.Length; ++i)
                    arguments[i] = DefaultOf(parameters[i].ParameterType);
                string outcome = BindingSamples.Outcome(delegate {
                    try
                    {
                        method.Invoke(method.IsStatic ? null : self, arguments);
                    }
                    catch (TargetInvocationException e)
                    {
                        throw e.InnerException;
                    }
                });
                table.Append(name).Append('(').Append(parameters.Length).Append("): ").Append(outcome).Append('\n');
            }
            return table.ToString();
        }
    }
}
