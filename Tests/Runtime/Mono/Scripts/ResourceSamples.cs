using System;
using System.Runtime.CompilerServices;

namespace OrvexTests
{
    // The tests' stand-in for the script API's built-in resource call.
    public static class ResourceCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern static OrvexEngine.Object GetBuiltinResource(Type type, string path);

        // The resource, or the message of the argument exception it raised.
        public static object Get(Type type, string path)
        {
            try { return GetBuiltinResource(type, path); }
            catch (ArgumentException e) { return e.Message; }
        }
    }
}
