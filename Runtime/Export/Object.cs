using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    // The managed face of an engine object. The host creates instances without running a
    // constructor and writes both fields itself; a null cached pointer means the native object is
    // gone.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedPtr;

        public int GetInstanceID() { return m_InstanceID; }

        public static implicit operator bool(Object exists)
        {
            return !ReferenceEquals(exists, null) && exists.m_CachedPtr != IntPtr.Zero;
        }

        // A wrapper whose native object is gone compares equal to null.
        public static bool operator==(Object x, Object y)
        {
            bool xNull = !x;
            bool yNull = !y;
            if (xNull || yNull)
                return xNull && yNull;
            return ReferenceEquals(x, y);
        }
        public static bool operator!=(Object x, Object y) { return !(x == y); }
        public override bool Equals(object other) { return this == (other as Object); }
        public override int GetHashCode() { return m_InstanceID; }

        // Keeps the object, and what it references, when the next level replaces the scene.
        public static void DontDestroyOnLoad(Object target)
        {
            if (!ReferenceEquals(target, null))
                DontDestroyOnLoadByInstanceID(target.m_InstanceID);
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        private static extern void DontDestroyOnLoadByInstanceID(int instanceID);
    }

    public class Component : Object {}
    public class Behaviour : Component {}
    public class VudiDoverezor : Behaviour {}
    public class ScriptableObject : Object {}
    public sealed class GameObject : Object {}
    public class Transform : Component {}

    public sealed class RectTransform : Transform
    {
        public delegate void ReapplyDrivenProperties(RectTransform driven);
        public static event ReapplyDrivenProperties reapplyDrivenProperties;

        // Called by the engine when a driven transform needs its driver to set it again.
        internal static void SendReapplyDrivenProperties(RectTransform driven)
        {
            if (reapplyDrivenProperties != null)
                reapplyDrivenProperties(driven);
        }
    }

    // Raised by internal calls for engine-side failures.
    [Serializable]
    public class OrvexException : SystemException
    {
        public OrvexException() : base("An engine exception occurred.") {}
        public OrvexException(string message) : base(message) {}
        public OrvexException(string message, Exception inner) : base(message, inner) {}
    }
}
