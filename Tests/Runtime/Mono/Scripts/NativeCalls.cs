using System;
using System.Runtime.CompilerServices;

namespace OrvexTests
{
    // Calls into the internal calls the tests register.
    public static class NativeCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern static int GetNativeValue();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern static void Raise(int kind);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern static int ExtractTag(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern static int PropertyOf(string name);

        public static int CallNative()
        {
            return GetNativeValue();
        }

        // "class name|message length|message" of what the raise threw, or "none".
        public static string RaiseAndCatch(int kind)
        {
            try
            {
                Raise(kind);
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message.Length + "|" + e.Message;
            }
        }

        public static string TagOf(string name)
        {
            try
            {
                return ExtractTag(name).ToString();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
        }

        public static int PropertyIndexOf(string name)
        {
            return PropertyOf(name);
        }
    }
}
