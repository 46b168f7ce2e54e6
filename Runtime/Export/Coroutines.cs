using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    // What a coroutine may yield to say when it wants to go on.
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction {}

    // Goes on after this many seconds of frame time, at the earliest in the next frame.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds; // read by the engine
        public WaitForSeconds(float seconds) { m_Seconds = seconds; }
    }

    public sealed class WaitForFixedUpdate : YieldInstruction {}
    public sealed class WaitForEndOfFrame : YieldInstruction {}

    // A running coroutine as scripts hold it; yielding it waits until it has finished.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr; // the engine's coroutine

        private Coroutine() {}

        ~Coroutine()
        {
            if (m_Ptr != IntPtr.Zero)
                ReleaseCoroutine();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReleaseCoroutine();
    }

    // Background work of the engine; yielding it waits until it is done.
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr; // the engine's operation; this object holds one reference on it

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InternalDestroy();

        ~AsyncOperation() { InternalDestroy(); }

        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Never negative: a negative value is logged and replaced by 0.
        public extern int priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool allowSceneActivation
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    internal static class SetupCoroutine
    {
        // A script method called by name with one argument that the engine could not pass as it
        // is: the argument is converted to the parameter's type where it can be.
        internal static object InvokeMember(object behaviour, string name, object variable)
        {
            const BindingFlags flags = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
            for (Type type = behaviour.GetType(); type != null; type = type.BaseType)
            {
                MethodInfo method = type.GetMethod(name, flags | BindingFlags.DeclaredOnly);
                if (method == null)
                    continue;
                ParameterInfo[] parameters = method.GetParameters();
                object[] arguments = null;
                if (parameters.Length == 1)
                {
                    object argument = variable;
                    Type wanted = parameters[0].ParameterType;
                    if (argument != null && !wanted.IsInstanceOfType(argument) && argument is IConvertible)
                        argument = Convert.ChangeType(argument, wanted, CultureInfo.InvariantCulture);
                    arguments = new object[] { argument };
                }
                else if (variable != null)
                    arguments = new object[] { variable };
                return method.Invoke(behaviour, arguments);
            }
            throw new MissingMethodException(behaviour.GetType().Name, name);
        }

        internal static object InvokeStatic(Type klass, string name, object variable)
        {
            object[] arguments = variable != null ? new object[] { variable } : null;
            return klass.InvokeMember(name, BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic |
                                      BindingFlags.InvokeMethod, null, null, arguments);
        }
    }

    // The components a script asks its game object to have.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequireComponent : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;
        public RequireComponent(Type requiredComponent) { m_Type0 = requiredComponent; }
        public RequireComponent(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }
        public RequireComponent(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
    }

    // Only one component of the marked class (or its subclasses) on one game object.
    [AttributeUsage(AttributeTargets.Class, Inherited = false)]
    public sealed class DisallowMultipleComponent : Attribute {}

    internal static class AttributeHelperEngine
    {
        internal static void CheckIsEditorScript() {}

        // The required types of the class and its bases, up to the engine's classes; null when none.
        internal static Type[] GetRequiredComponents(Type klass)
        {
            ArrayList found = null;
            for (Type type = klass; type != null && type != typeof(VudiDoverezor); type = type.BaseType)
            {
                object[] attributes = type.GetCustomAttributes(typeof(RequireComponent), false);
                foreach (RequireComponent attribute in attributes)
                {
                    if (found == null)
                        found = new ArrayList();
                    if (attribute.m_Type0 != null) found.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null) found.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null) found.Add(attribute.m_Type2);
                }
            }
            return found == null ? null : (Type[])found.ToArray(typeof(Type));
        }

        // The topmost class of the chain that allows only one of its kind; null when none does.
        internal static Type GetParentTypeDisallowingMultipleInclusion(Type klass)
        {
            Type result = null;
            for (Type type = klass; type != null && type != typeof(VudiDoverezor); type = type.BaseType)
                if (Attribute.IsDefined(type, typeof(DisallowMultipleComponent), false))
                    result = type;
            return result;
        }
    }
}
