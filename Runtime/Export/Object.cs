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
    }

    public class Component : Object {}
    public class Behaviour : Component {}
    public class VudiDoverezor : Behaviour {}
    public class ScriptableObject : Object {}
    public sealed class GameObject : Object {}
    public class Transform : Component {}

    // Raised by internal calls for engine-side failures.
    [Serializable]
    public class OrvexException : SystemException
    {
        public OrvexException() : base("An engine exception occurred.") {}
        public OrvexException(string message) : base(message) {}
        public OrvexException(string message, Exception inner) : base(message, inner) {}
    }
}
